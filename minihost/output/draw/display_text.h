// Texts of the template as they are shown on a picture.
#pragma once
#include <string>
#include <string_view>

namespace minihost::output::draw::drawer {

// Text as shown: escape groups "(*ESC*){unicode 'hhhh'x}" become their character, named ones
// "(*ESC*){unicode mu}" the character they name (Greek letters, marks over a letter), other
// groups "(*ESC*){word 'text'}" their quoted text.
std::string displayText(std::string_view text);

}  // namespace minihost::output::draw::drawer
