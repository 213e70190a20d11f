/*
 * Compares and upper-cases text byte by byte with toupper, and trims by narrowing a view, so
 * trimmed results point into the caller's text and last no longer than it.
 */
#include "minihost/data/text_util.h"

#include <cctype>

namespace minihost::data {

bool equalsCaseBlind(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string upperCase(std::string_view s) {
    std::string out(s);
    // The cast matters: toupper is undefined for a negative char other than EOF.
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// Tabs stay, unlike in trimBlanks.
std::string_view trimTrailingBlanks(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && s[e - 1] == ' ') --e;
    return s.substr(0, e);
}

}  // namespace minihost::data
