// A program's text by lines, as its positions count them: a line ends at LF, CRLF or a CR
// alone. Columns are counted in characters (UTF-8 characters, each byte that is not part of one
// counting as one), as editors count them.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace minihost::runner {

class SourceLines {
public:
    explicit SourceLines(std::string_view text);

    // Number of lines.
    size_t count() const { return starts_.size(); }
    // Line `number` (1-based) without its line end; empty outside the text.
    std::string_view line(int number) const;
    // The character column of byte column `byteColumn` (both 1-based) of line `number`; a column
    // past the line's end stays as far past its last character. Outside the text: unchanged.
    int characterColumn(int number, int byteColumn) const;

private:
    std::string text_;
    std::vector<size_t> starts_;  // first byte of each line
    std::vector<size_t> ends_;    // one past its last byte (its line end left out)
};

// Cells a terminal gives a character (0 for combining and zero-width ones, 2 for wide ones).
int terminalCells(char32_t c);

}  // namespace minihost::runner
