// Text helpers of the data layer: case-blind names, blank trimming and close spellings.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace minihost::support {

bool equalsCaseBlind(std::string_view a, std::string_view b);
std::string upperCase(std::string_view s);
std::string_view trimBlanks(std::string_view s);         // leading and trailing blanks
std::string_view trimTrailingBlanks(std::string_view s);

// Edit distance (insertions, deletions, replacements) of two words, case-blind; stops counting
// past `limit` (returns limit + 1).
int editDistance(const std::string& a, const std::string& b, int limit);
// The closest of `candidates` to `word` at an edit distance of 1 or 2 ("" when none); the
// first in order wins a tie.
std::string closestWord(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace minihost::support
