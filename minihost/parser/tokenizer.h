// Tokenizer of step text. It reads one token at a position in a mode; whether a word is a
// keyword, and whether "w.d" is a format, is decided by the parser from what its stack accepts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace minihost::parser {

struct Token {
    int16_t cls = 0;          // terminal code of the class (NAMEX for words); 0 = not a token
    bool word = false;        // a word: a keyword where the parser accepts one
    bool formatShaped = false;  // a number written w. or w.d: a format where only FMT is accepted
    std::string text;         // as written
    std::string upper;        // text in upper case (words)
    double number = 0;        // INT, NBR, DATE, TIME, DATETIME, MISSING
    size_t begin = 0, end = 0;
    std::string error;        // cls 0: why the text is not a token
    int16_t recoverAs = 0;    // cls 0: the class read in its place once the error is reported (0: none)
};

// Whether a "-" before a digit may begin a number, by the token before it.
enum class Sign : uint8_t {
    Allowed,     // after punctuation, a keyword or at the start
    Blocked,     // after a name or ")": "-" is punctuation
    AfterBlank,  // after a number: "60 -5" is two numbers, "60-5" is not
};

struct LexMode {
    bool dataSetName = false;  // the next token is a data-set name (COMPOUND allowed)
    bool minusPunct = false;   // "-" is always punctuation, numbers unsigned
};

class Tokenizer {
public:
    void reset(const std::string* text, int16_t endCode);
    // Token at pos (blanks and comments skipped). sign: whether a "-" before a digit may begin
    // a number, by the token that ended at pos.
    Token read(size_t pos, LexMode mode, Sign sign) const;
    // Line and column (1-based, line relative to the text) of a position.
    std::pair<int, int> lineCol(size_t pos) const;

private:
    const std::string* text_ = nullptr;
    int16_t endCode_ = 0;
    std::vector<size_t> lineStarts_;
};

// Whether a "-" after this token may begin a number.
Sign signAfter(const Token& t);

// Day number (since 1970-01-01) of a civil date, and its inverse.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d);
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d);

// The host's missing value.
double missingValue();

}  // namespace minihost::parser
