// A text cut to the room it is drawn in.
#pragma once
#include <string>

namespace minihost::output::draw::drawer {

// The text as it fits `width` at that size: whole, or cut with an ellipsis ("" when not even
// that fits).
std::string fitText(const std::string& text, double size, bool bold, double width);

}  // namespace minihost::output::draw::drawer
