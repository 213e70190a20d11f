#include "minihost/output/draw/text_fit.h"

#include "minihost/output/draw/text_measure.h"

namespace minihost::output::draw::drawer {

std::string fitText(const std::string& text, double size, bool bold, double width) {
    if (draw::textWidth(text, size, bold) <= width) return text;
    static const std::string kEllipsis = "\u2026";
    // The first `bytes` bytes cut back to a whole UTF-8 character, without trailing blanks.
    auto prefix = [&text](std::size_t bytes) {
        while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
        while (bytes > 0 && text[bytes - 1] == ' ') --bytes;
        return text.substr(0, bytes);
    };
    auto fits = [&](std::size_t bytes) {
        const std::string cut = prefix(bytes);
        return cut.empty() || draw::textWidth(cut + kEllipsis, size, bold) <= width;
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

}  // namespace minihost::output::draw::drawer
