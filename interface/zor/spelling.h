// The closest known word to a misspelt one, for the "Did you mean ...?" of a message. Both
// sides use it (the host for statements, options, data sets and files, the modules for colour
// names), so that one word gets one suggestion wherever it is misspelt. Standard library only.
#pragma once
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zor::spelling {

// Edit distance (insertions, deletions, replacements) of two words, case-blind; stops counting
// past `limit` (returns limit + 1).
inline int editDistance(std::string_view a, std::string_view b, int limit) {
    auto up = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    const std::size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    if (gap > static_cast<std::size_t>(limit)) return limit + 1;
    std::vector<int> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        int best = row[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (up(a[i - 1]) == up(b[j - 1]) ? 0 : 1)});
            diagonal = above;
            best = std::min(best, row[j]);
        }
        if (best > limit) return limit + 1;
    }
    return row[b.size()];
}

// The closest of `candidates` to `word` at an edit distance of 1 or 2 ("" when none; a
// candidate equal to the word, case-blind, is passed over); the first in order wins a tie.
template <class Candidates>
std::string closestWord(std::string_view word, const Candidates& candidates) {
    std::string best;
    int bestDistance = 3;
    for (const auto& candidate : candidates) {
        const std::string_view c(candidate);
        const int d = editDistance(word, c, 2);
        if (d >= 1 && d < bestDistance) {
            bestDistance = d;
            best = std::string(c);
        }
    }
    return best;
}

// " Did you mean X?" for the closest candidate, "" when none is close.
template <class Candidates>
std::string didYouMean(std::string_view word, const Candidates& candidates) {
    const std::string close = closestWord(word, candidates);
    return close.empty() ? std::string() : " Did you mean " + close + "?";
}

}  // namespace zor::spelling
