// Texts of the template as they are shown on a picture.
#pragma once
#include <string>
#include <string_view>

namespace minihost::output::draw::drawer {

// Text as shown: escape groups "(*ESC*){unicode 'hhhh'x}" become their character, named ones
// "(*ESC*){unicode mu}" the character they name (Greek letters, marks over a letter), other
// groups "(*ESC*){word 'text'}" their quoted text.
std::string displayText(std::string_view text);

// A value of the data as the template writes it in a quoted string, as the data hold it: the
// escape groups "(*ESC*){unicode 'hhhh'x}" of the characters a quoted string cannot hold become
// those characters; the rest stays as written. Whatever meets a value of the data (attribute
// map values, category values, reference values) is compared in this form.
std::string dataText(std::string_view text);

}  // namespace minihost::output::draw::drawer
