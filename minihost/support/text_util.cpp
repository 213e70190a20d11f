/*
 * Compares, trims and upper-cases text byte by byte and finds near spellings. closestWord runs
 * editDistance on each candidate, and editDistance upper-cases both words first, so a difference
 * in case costs nothing.
 */
#include "minihost/support/text_util.h"

#include <algorithm>
#include <cctype>

namespace minihost::support {

bool equalsCaseBlind(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string upperCase(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

std::string_view trimTrailingBlanks(std::string_view s) {
    // Only spaces go here; a tab at the end stops the trimming, unlike in trimBlanks.
    size_t e = s.size();
    while (e > 0 && s[e - 1] == ' ') --e;
    return s.substr(0, e);
}

int editDistance(const std::string& a, const std::string& b, int limit) {
    const std::string x = upperCase(a), y = upperCase(b);
    // Each insertion or deletion changes the length by one, so lengths 3 and 6 with limit 2 return
    // 3 without filling the table.
    if (static_cast<int>(x.size() > y.size() ? x.size() - y.size() : y.size() - x.size()) > limit) return limit + 1;
    std::vector<int> row(y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j) row[j] = static_cast<int>(j);
    for (size_t i = 1; i <= x.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        int best = row[0];
        for (size_t j = 1; j <= y.size(); ++j) {
            // One row serves for the whole table: the old value is kept before it is overwritten,
            // as the next column's diagonal.
            const int above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
            best = std::min(best, row[j]);
        }
        // Later rows cannot fall below this row's smallest value.
        if (best > limit) return limit + 1;
    }
    return row[y.size()];
}

std::string closestWord(const std::string& word, const std::vector<std::string>& candidates) {
    std::string best;
    int bestDistance = 3;
    for (const std::string& c : candidates) {
        const int d = editDistance(word, c, 2);
        // Distance 0 is the same word but for case, which is no suggestion.
        if (d >= 1 && d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

}  // namespace minihost::support
