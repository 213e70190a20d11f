// Texts fitted to a width: cut with an ellipsis, or broken into lines between words. Both
// measure with the picture's font, so that what fits here is what the drawing shows.
#pragma once
#include <string>
#include <vector>

#include "minihost/output/draw/figure/figure.h"

namespace minihost::output::draw::drawer {

// The text as it fits `width` at that size: whole, or cut with an ellipsis ("" when not even
// that fits).
std::string fitText(const std::string& text, double size, bool bold, double width);
// The text in lines that fit `width` at that size, broken between words (a word longer than
// the width is shortened with an ellipsis).
std::vector<std::string> wrapText(const std::string& text, double size, bool bold, double width);

// The same in a text look's face (family, weight, style and size).
std::string fitText(const std::string& text, const TextStyle& st, double width);
std::vector<std::string> wrapText(const std::string& text, const TextStyle& st, double width);

}  // namespace minihost::output::draw::drawer
