/*
 * Turns the "(*ESC*){...}" groups of template texts into UTF-8, in one form for drawing and
 * another for comparing with data. Both conversions walk the text from left to right and test for
 * a group at the current position; a group they can convert is appended as its result and skipped
 * past its closing brace, and otherwise one byte is copied and the walk goes on. The drawing form
 * takes hex codes, names and quoted texts, while the data form converts strictly formed hex codes
 * and nothing else. They share one UTF-8 encoder and keep no state between calls.
 */
#include "minihost/output/draw/values/display_text.h"

#include <cstdlib>

#include "minihost/output/template/vocabulary.h"

namespace minihost::output::draw::drawer {

namespace {

// The lead byte carries the highest bits and each following byte six more: 0x3BC gives 0xC0 | 0x0E
// = 0xCE, then 0x80 | 0x3C = 0xBC. A value of 0x110000 or more matches no branch and appends
// nothing.
void appendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x110000) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The character a named escape stands for ({unicode mu}): the Greek letters by their names,
// small when the name is written in small letters, capital when it starts with a capital
// (Sigma, SIGMA); the marks drawn over a letter by theirs. 0: no such name.
unsigned long namedCharacter(std::string_view name) {
    static constexpr std::pair<std::string_view, unsigned long> kGreek[] = {
        {"alpha", 0x3B1}, {"beta", 0x3B2},   {"gamma", 0x3B3}, {"delta", 0x3B4},   {"epsilon", 0x3B5}, {"zeta", 0x3B6},
        {"eta", 0x3B7},   {"theta", 0x3B8},  {"iota", 0x3B9},  {"kappa", 0x3BA},   {"lambda", 0x3BB},  {"mu", 0x3BC},
        {"nu", 0x3BD},    {"xi", 0x3BE},     {"omicron", 0x3BF}, {"pi", 0x3C0},    {"rho", 0x3C1},     {"sigma", 0x3C3},
        {"tau", 0x3C4},   {"upsilon", 0x3C5}, {"phi", 0x3C6},  {"chi", 0x3C7},     {"psi", 0x3C8},     {"omega", 0x3C9},
    };
    static constexpr std::pair<std::string_view, unsigned long> kMarks[] = {
        {"bar", 0x304}, {"bar2", 0x305}, {"hat", 0x302}, {"tilde", 0x303}, {"prime", 0x2032},
    };
    if (name.empty()) return 0;
    // Marks are looked up before the capital rule applies, so "BAR" and "bar" both give 0x304.
    for (const auto& [word, cp] : kMarks)
        if (tmpl::equalsIgnoreCase(name, word)) return cp;
    const bool capital = name[0] >= 'A' && name[0] <= 'Z';
    // For the letters of this table the capital lies 0x20 below the small letter: sigma 0x3C3
    // becomes 0x3A3.
    for (const auto& [word, cp] : kGreek)
        if (tmpl::equalsIgnoreCase(name, word)) return capital ? cp - 0x20 : cp;
    return 0;
}

}  // namespace

// Text as shown: escape groups "(*ESC*){unicode 'hhhh'x}" and "(*ESC*){unicode name}" become
// their character, other groups "(*ESC*){word 'text'}" their quoted text.
std::string displayText(std::string_view text) {
    static constexpr std::string_view kEsc = "(*ESC*){";
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.substr(i, kEsc.size()) == kEsc) {
            // Without a closing brace the opening is copied like ordinary text.
            const std::size_t close = text.find('}', i);
            if (close != std::string_view::npos) {
                const std::string_view inner = text.substr(i + kEsc.size(), close - i - kEsc.size());
                // The first and the last quote bound the text, so quotes between them are kept. A
                // lone quote makes q1 equal q2 and fails the test below.
                const std::size_t q1 = inner.find('\''), q2 = inner.rfind('\'');
                const std::string_view word = inner.substr(0, inner.find(' '));
                if (q1 != std::string_view::npos && q2 > q1) {
                    const std::string_view quoted = inner.substr(q1 + 1, q2 - q1 - 1);
                    const bool hex = q2 + 1 < inner.size() && (inner[q2 + 1] == 'x' || inner[q2 + 1] == 'X');
                    if (tmpl::equalsIgnoreCase(word, "UNICODE") && hex) {
                        const unsigned long cp = std::strtoul(std::string(quoted).c_str(), nullptr, 16);
                        // strtoul gives 0 when it finds no hex digits, so such a group shows a
                        // question mark.
                        appendUtf8(out, cp == 0 ? '?' : cp);
                    } else {
                        out.append(quoted);
                    }
                    i = close + 1;
                    continue;
                }
                // A named character: "(*ESC*){unicode mu}".
                const std::string_view name = inner.substr(std::min(inner.size(), word.size() + 1));
                // The start of the name is clamped to the end of the group, because substr throws
                // beyond it: "unicode" alone has 7 characters and would start at 8. The name is
                // then empty and finds no character.
                if (tmpl::equalsIgnoreCase(word, "UNICODE") && q1 == std::string_view::npos) {
                    if (const unsigned long cp = namedCharacter(name)) {
                        appendUtf8(out, cp);
                        i = close + 1;
                        continue;
                    }
                }
            }
        }
        // A group that was not converted also arrives here, and its remaining bytes are scanned as
        // text.
        out += text[i++];
    }
    return out;
}

std::string dataText(std::string_view text) {
    static constexpr std::string_view kEsc = "(*ESC*){";
    if (text.find(kEsc) == std::string_view::npos) return std::string(text);
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.substr(i, kEsc.size()) == kEsc) {
            const std::size_t close = text.find('}', i);
            if (close != std::string_view::npos) {
                const std::string_view inner = text.substr(i + kEsc.size(), close - i - kEsc.size());
                const std::size_t q1 = inner.find('\''), q2 = inner.rfind('\'');
                const std::string_view word = inner.substr(0, inner.find(' '));
                // The x must be the last character of the group, which also keeps inner[q2 + 1] in
                // range: in "unicode '3bc'x" q2 is 12 and the size 14.
                if (tmpl::equalsIgnoreCase(word, "UNICODE") && q1 != std::string_view::npos && q2 > q1 && q2 + 2 == inner.size() &&
                    (inner[q2 + 1] == 'x' || inner[q2 + 1] == 'X')) {
                    const std::string_view hex = inner.substr(q1 + 1, q2 - q1 - 1);
                    // The digits are checked first because strtoul would also accept leading
                    // blanks, a sign or "0x", and would stop quietly at a bad character.
                    if (!hex.empty() && hex.size() <= 6 && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos) {
                        const unsigned long cp = std::strtoul(std::string(hex).c_str(), nullptr, 16);
                        // Zero and codes beyond Unicode stay as written here, with no question
                        // mark put in their place.
                        if (cp > 0 && cp <= 0x10FFFF) {
                            appendUtf8(out, cp);
                            i = close + 1;
                            continue;
                        }
                    }
                }
            }
        }
        out += text[i++];
    }
    return out;
}

}  // namespace minihost::output::draw::drawer
