/*
 * Turns template text into the string a picture shows. displayText scans once from left to right,
 * copies plain bytes and replaces the escape groups it can read, handing hexadecimal code points
 * to appendUtf8. Neither function keeps state, so measuring a text and drawing it work on the same
 * result.
 */
#include "minihost/output/draw/display_text.h"

#include <cstdlib>

#include "minihost/output/template/vocabulary.h"

namespace minihost::output::draw::drawer {

namespace {

// The lead byte carries the top bits and each following byte six more: 0x3BC becomes 0xCE 0xBC. A
// value of 0x110000 or above appends nothing.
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

}  // namespace

// Text as shown: escape groups "(*ESC*){unicode 'hhhh'x}" become their character, other
// groups "(*ESC*){word 'text'}" their quoted text.
std::string displayText(std::string_view text) {
    static constexpr std::string_view kEsc = "(*ESC*){";
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.substr(i, kEsc.size()) == kEsc) {
            const std::size_t close = text.find('}', i);
            if (close != std::string_view::npos) {
                const std::string_view inner = text.substr(i + kEsc.size(), close - i - kEsc.size());
                // Taking the first and the last quote keeps an apostrophe inside the text; a lone
                // quote fails the q2 > q1 test below.
                const std::size_t q1 = inner.find('\''), q2 = inner.rfind('\'');
                const std::string_view word = inner.substr(0, inner.find(' '));
                if (q1 != std::string_view::npos && q2 > q1) {
                    const std::string_view quoted = inner.substr(q1 + 1, q2 - q1 - 1);
                    const bool hex = q2 + 1 < inner.size() && (inner[q2 + 1] == 'x' || inner[q2 + 1] == 'X');
                    if (tmpl::equalsIgnoreCase(word, "UNICODE") && hex) {
                        const unsigned long cp = std::strtoul(std::string(quoted).c_str(), nullptr, 16);
                        // strtoul gives 0 when the text starts with no hex digits; the question
                        // mark also keeps a NUL byte out of the string.
                        appendUtf8(out, cp == 0 ? '?' : cp);
                    } else {
                        out.append(quoted);
                    }
                    i = close + 1;
                    continue;
                }
            }
        }
        // A group without a closing brace or a quoted text ends up here too and is copied byte by
        // byte, as it stands.
        out += text[i++];
    }
    return out;
}

}  // namespace minihost::output::draw::drawer
