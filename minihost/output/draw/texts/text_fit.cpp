#include "minihost/output/draw/texts/text_fit.h"

#include <algorithm>

#include "minihost/output/draw/fonts/text_measure.h"

namespace minihost::output::draw::drawer {

std::string fitText(const std::string& text, double size, bool bold, double width) {
    TextStyle st;
    st.size = size;
    st.bold = bold;
    return fitText(text, st, width);
}

std::vector<std::string> wrapText(const std::string& text, double size, bool bold, double width) {
    TextStyle st;
    st.size = size;
    st.bold = bold;
    return wrapText(text, st, width);
}

std::string fitText(const std::string& text, const TextStyle& st, double width) {
    if (draw::textWidth(text, st) <= width) return text;
    static const std::string kEllipsis = "\u2026";
    // The first `bytes` bytes cut back to a whole UTF-8 character, without trailing blanks.
    auto prefix = [&text](std::size_t bytes) {
        while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
        while (bytes > 0 && text[bytes - 1] == ' ') --bytes;
        return text.substr(0, bytes);
    };
    auto fits = [&](std::size_t bytes) {
        const std::string cut = prefix(bytes);
        return cut.empty() || draw::textWidth(cut + kEllipsis, st) <= width;
    };
    // The longest prefix with the ellipsis that fits: found by doubling a length that fits, then
    // halving the step between one that fits and one that does not, so that a long text costs a
    // few measurements of about the width's length, never one per character.
    std::size_t good = 0, bad = 1;
    while (bad < text.size() && fits(bad)) good = bad, bad *= 2;
    bad = std::min(bad, text.size());
    while (bad - good > 1) {
        const std::size_t middle = good + (bad - good) / 2;
        (fits(middle) ? good : bad) = middle;
    }
    const std::string cut = prefix(good);
    return cut.empty() ? std::string() : cut + kEllipsis;
}

std::vector<std::string> wrapText(const std::string& text, const TextStyle& st, double width) {
    std::vector<std::string> lines;
    if (draw::textWidth(text, st) <= width) return {text};
    std::string current;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        const std::size_t end = std::min(text.find(' ', i), text.size());
        const std::string word = text.substr(i, end - i);
        i = end;
        const std::string joined = current.empty() ? word : current + " " + word;
        if (draw::textWidth(joined, st) <= width) {
            current = joined;
            continue;
        }
        if (!current.empty()) lines.push_back(current);
        current = draw::textWidth(word, st) <= width ? word : fitText(word, st, width);
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

}  // namespace minihost::output::draw::drawer
