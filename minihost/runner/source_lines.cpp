/*
 * Splits its own copy of a text into lines once, at construction, and keeps two parallel lists of
 * byte offsets into it. Later lookups check a line number against those lists, and a byte column
 * becomes a character column by walking the line's UTF-8. A separate range lookup gives terminal
 * cell widths.
 */
#include "minihost/runner/source_lines.h"

#include <algorithm>

namespace minihost::runner {

SourceLines::SourceLines(std::string_view text) : text_(text) {
    size_t start = 0;
    for (size_t k = 0; k < text_.size(); ++k) {
        const char c = text_[k];
        if (c != '\n' && c != '\r') continue;
        starts_.push_back(start);
        ends_.push_back(k);
        // CRLF is one line end, so its LF is skipped here; otherwise it would add an empty line.
        if (c == '\r' && k + 1 < text_.size() && text_[k + 1] == '\n') ++k;
        start = k + 1;
    }
    // Text after the last line end is a line too: "a\nb" has two lines, "a\n" one, an empty text
    // none.
    if (start < text_.size()) {
        starts_.push_back(start);
        ends_.push_back(text_.size());
    }
}

std::string_view SourceLines::line(int number) const {
    if (number < 1 || static_cast<size_t>(number) > starts_.size()) return {};
    const auto k = static_cast<size_t>(number - 1);
    // The view points into text_, so it must not outlive this object.
    return std::string_view(text_).substr(starts_[k], ends_[k] - starts_[k]);
}

int SourceLines::characterColumn(int number, int byteColumn) const {
    if (number < 1 || static_cast<size_t>(number) > starts_.size() || byteColumn < 1) return byteColumn;
    const std::string_view s = line(number);
    const auto before = static_cast<size_t>(byteColumn - 1);
    const size_t within = std::min(before, s.size());
    int characters = 0;
    for (size_t k = 0; k < within;) {
        const auto c = static_cast<unsigned char>(s[k]);
        // The length of a UTF-8 character starting here, 1 for a byte that starts none.
        size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        if (k + n > s.size()) n = 1;
        // A missing continuation byte sets n to 1, which also ends this loop, so a broken sequence
        // advances by one byte.
        for (size_t j = 1; j < n; ++j)
            if ((static_cast<unsigned char>(s[k + j]) & 0xC0) != 0x80) n = 1;
        k += n;
        ++characters;
    }
    // In a line of one two-byte character, byte column 5 gives 1 + (4 - 2) + 1 = 4.
    return characters + static_cast<int>(before - within) + 1;
}

int terminalCells(char32_t c) {
    struct Range {
        char32_t from, to;
    };
    static constexpr Range kZero[] = {{0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},
                                      {0x064B, 0x065F}, {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F},
                                      {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF}};
    static constexpr Range kWide[] = {{0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
                                      {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
                                      {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},
                                      {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
                                      {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};
    // Both ends of a range belong to it; a character in neither table takes one cell.
    for (const Range& r : kZero)
        if (c >= r.from && c <= r.to) return 0;
    for (const Range& r : kWide)
        if (c >= r.from && c <= r.to) return 2;
    return 1;
}

}  // namespace minihost::runner
