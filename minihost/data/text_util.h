// Text helpers of the data layer: case-blind names and blank trimming.
#pragma once
#include <string>
#include <string_view>

namespace minihost::data {

bool equalsCaseBlind(std::string_view a, std::string_view b);
std::string upperCase(std::string_view s);
std::string_view trimBlanks(std::string_view s);         // leading and trailing blanks
std::string_view trimTrailingBlanks(std::string_view s);

}  // namespace minihost::data
