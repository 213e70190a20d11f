/*
 * Turns step text into tokens, one for each call. reset must run first: it keeps a pointer to the
 * text, not a copy, so the text must outlive the reads, and it notes the line starts that lineCol
 * needs. read skips blanks and comments, then picks a reader by the first character. It remembers
 * no position: the caller passes where the last token ended, with the mode and the Sign. Text that
 * is no token comes back with class 0 and a message, sometimes with a class to read it as.
 */
#include "minihost/parser/tokenizer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "minihost/support/text_util.h"
#include "zor/parse.h"

namespace minihost::parser {
namespace {

// The cast is needed because the ctype functions are undefined for negative values, which bytes
// from 0x80 up give where char is signed.
bool isWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// ddMONyy[yy]
bool parseDate(const std::string& s, double& out) {
    static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // One or two digits are the day, the next three characters the month and the rest the year, so
    // 01MAR2024 and 1mar24 both give 19783, the days since 1970-01-01. out is written only on
    // success.
    size_t i = 0;
    while (i < s.size() && isDigit(s[i])) ++i;
    if (i == 0 || i > 2 || i + 3 > s.size()) return false;
    int day = std::atoi(s.substr(0, i).c_str());
    std::string mon = support::upperCase(s.substr(i, 3));
    int month = 0;
    for (int m = 0; m < 12; ++m)
        if (mon == months[m]) month = m + 1;
    std::string year = s.substr(i + 3);
    if (month == 0 || (year.size() != 2 && year.size() != 4) ||
        !std::all_of(year.begin(), year.end(), isDigit))
        return false;
    int y = std::atoi(year.c_str());
    // Two-digit years fall in 1940 to 2039: 39 gives 2039 and 40 gives 1940.
    if (year.size() == 2) y += y < 40 ? 2000 : 1900;
    // February is given 29 days here; the leap-year test below then refuses 29FEB2023.
    static const int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day < 1 || day > mdays[month - 1]) return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (month == 2 && day == 29 && !leap) return false;
    out = static_cast<double>(daysFromCivil(y, static_cast<unsigned>(month), static_cast<unsigned>(day)));
    return true;
}

// hh:mm[:ss[.f]]
bool parseTime(const std::string& s, double& out) {
    long h = 0, m = 0;  // kept as read: no narrowing of a long hour count
    double sec = 0;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an ERANGE left by earlier code would
    // refuse a good time.
    errno = 0;
    h = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || *end != ':' || errno == ERANGE) return false;
    const char* p = end + 1;
    m = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE) return false;
    if (*end == ':') {
        p = end + 1;
        sec = std::strtod(p, &end);
        if (end == p) return false;
    }
    // Hours have no upper limit, so 30:00 gives 108000 seconds. Minutes stop at 59, while seconds
    // may be anything below 61.
    if (*end != '\0' || h < 0 || m < 0 || m > 59 || sec < 0 || sec >= 61) return false;
    out = static_cast<double>(h) * 3600.0 + static_cast<double>(m) * 60.0 + sec;
    return true;
}

// For a constant written in the ISO form ("2024-03-01", "2024-03-01T10:30"): " (here
// '01MAR2024'd)", the same date in the form read; "" for anything else.
std::string isoDateHint(const std::string& content, bool withTime) {
    static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    if (content.size() < 10 || content[4] != '-' || content[7] != '-') return {};
    for (size_t k : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (!isDigit(content[k])) return {};
    const int month = std::atoi(content.substr(5, 2).c_str()), day = std::atoi(content.substr(8, 2).c_str());
    if (month < 1 || month > 12 || day < 1 || day > 31) return {};
    std::string shown = content.substr(8, 2) + months[month - 1] + content.substr(0, 4);
    if (withTime) {
        // The separator becomes the colon the date-time form needs: 2024-03-01T10:30 is shown as
        // '01MAR2024:10:30'dt. Sixteen characters are the least that hold a date and hh:mm.
        if (content.size() < 16 || (content[10] != 'T' && content[10] != ' ' && content[10] != ':')) return {};
        shown += ":" + content.substr(11);
        return " (here '" + shown + "'dt)";
    }
    if (content.size() != 10) return {};
    return " (here '" + shown + "'d)";
}

}  // namespace

double missingValue() {
    // These bits are an IEEE NaN, so the value compares unequal even to itself and == cannot find
    // it. Copying the bytes sets the exact pattern.
    uint64_t bits = 0xFFFFFE0000000000ULL;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last; January and February therefore
    // belong to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March is month 0 and February month 11. Adding -3 to an unsigned month wraps round to the
    // right value.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 2024-03-01, era is 5, yoe 24, doy 0 and doe 8766, so the result is 730485 + 8766 -
    // 719468 = 19783.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    // Back to the March-based count: 19783 becomes 739251, which gives era 5, doe 8766, yoe 24,
    // doy 0 and mp 0, hence 2024-03-01.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The leap days are taken out before the division. For 29 February 2024, doe is 8765 and yoe
    // must be 23; a plain 8765 / 365 would give 24.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

Sign signAfter(const Token& t) {
    if (t.cls == zor::term::INT || t.cls == zor::term::NBR) return Sign::AfterBlank;
    // The token alone does not tell a keyword from a name, so any word blocks the sign here.
    if (t.word || t.cls == zor::term::NAMEX || t.cls == zor::term::RPAREN || t.cls == zor::term::VLITERAL ||
        t.cls == zor::term::COMPOUND)
        return Sign::Blocked;
    return Sign::Allowed;
}

void Tokenizer::reset(const std::string* text, int16_t endCode) {
    text_ = text;
    endCode_ = endCode;
    lineStarts_.assign(1, 0);
    for (size_t i = 0; i < text->size(); ++i)
        if ((*text)[i] == '\n') lineStarts_.push_back(i + 1);
}

std::pair<int, int> Tokenizer::lineCol(size_t pos) const {
    auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), pos);
    size_t line = static_cast<size_t>(it - lineStarts_.begin());
    return {static_cast<int>(line), static_cast<int>(pos - lineStarts_[line - 1] + 1)};
}

namespace {

// The token [t.begin, end) of class `cls`.
Token finished(Token t, const std::string& s, size_t end, int16_t cls) {
    t.end = end;
    t.cls = cls;
    t.text = s.substr(t.begin, end - t.begin);
    return t;
}

// Not a token: the text from t.begin up to `end` (one character at least), and why.
Token refused(Token t, const std::string& s, size_t end, std::string why) {
    // At least one character is taken, so a caller that goes on from end moves forward.
    t.end = std::max(end, t.begin + 1);
    t.cls = 0;
    t.text = s.substr(t.begin, t.end - t.begin);
    t.error = std::move(why);
    return t;
}

// Past the blanks and comments from `pos`.
size_t skipBlanksAndComments(const std::string& s, size_t pos) {
    const size_t n = s.size();
    for (;;) {
        while (pos < n && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
        if (pos + 1 < n && s[pos] == '/' && s[pos + 1] == '*') {
            size_t close = s.find("*/", pos + 2);
            pos = close == std::string::npos ? n : close + 2;
            continue;
        }
        return pos;
    }
}

// A quoted string at t.begin (its quote doubled inside it), and the constant its suffix makes
// of it: date-time (dt), date (d), time (t), name literal (n), hexadecimal (x).
Token readQuoted(Token t, const std::string& s) {
    const size_t n = s.size();
    const char c = s[t.begin];
    size_t i = t.begin + 1;
    std::string content;
    for (;;) {
        if (i >= n) return refused(t, s, n, "unterminated quoted string");
        if (s[i] == c) {
            // Only the quote that opened the string can be doubled: 'It''s' has the content It's,
            // and a " inside it is plain text.
            if (i + 1 < n && s[i + 1] == c) { content += c; i += 2; continue; }
            break;
        }
        content += s[i++];
    }
    ++i;  // closing quote
    auto suffix = [&](const char* sfx) {
        size_t len = std::strlen(sfx);
        if (i + len > n || !support::equalsCaseBlind(std::string_view(s).substr(i, len), sfx)) return false;
        // The suffix must end the word: in 'a'data the d is no date suffix, and the string ends at
        // its quote.
        return i + len >= n || !isWordChar(s[i + len]);
    };
    // A constant not read: named, with the form that is, and read as missing.
    auto badConstant = [&](size_t end, std::string why, int16_t cls) {
        // The refused token covers the suffix too, so reading goes on after the whole constant;
        // recoverAs lets the parser treat it as the class intended.
        Token b = refused(t, s, end, std::move(why));
        b.recoverAs = cls;
        b.number = missingValue();
        return b;
    };
    if (suffix("dt")) {
        // The first colon parts date from time: '01MAR2024:10:30:00'dt gives 19783 * 86400 + 37800
        // = 1709289000 seconds.
        size_t colon = content.find(':');
        double d = 0, tm = 0;
        if (colon == std::string::npos || !parseDate(content.substr(0, colon), d) ||
            !parseTime(content.substr(colon + 1), tm))
            return badConstant(i + 2, "invalid date-time constant: a date-time is written '01MAR2024:10:30:00'dt" +
                                          isoDateHint(content, true), zor::term::DATETIME);
        t.number = d * 86400.0 + tm;
        return finished(t, s, i + 2, zor::term::DATETIME);
    }
    if (suffix("d")) {
        if (!parseDate(content, t.number))
            return badConstant(i + 1, "invalid date constant: a date is written '01MAR2024'd" + isoDateHint(content, false),
                               zor::term::DATE);
        return finished(t, s, i + 1, zor::term::DATE);
    }
    if (suffix("t")) {
        if (!parseTime(content, t.number))
            return badConstant(i + 1, "invalid time constant: a time is written '10:30't or '10:30:00't", zor::term::TIME);
        return finished(t, s, i + 1, zor::term::TIME);
    }
    if (suffix("n")) return finished(t, s, i + 1, zor::term::VLITERAL);
    // The content is neither checked nor decoded here; the token's text keeps the quotes and the
    // x.
    if (suffix("x")) return finished(t, s, i + 1, zor::term::QS);
    return finished(t, s, i, zor::term::QS);
}

// A number at t.begin (after its minus sign when `signedNumber`): INT, or NBR with a point or
// an exponent.
Token readNumber(Token t, const std::string& s, bool signedNumber) {
    const size_t n = s.size();
    const size_t pos = t.begin;
    size_t i = pos + (signedNumber ? 1 : 0);
    bool dot = false, exponent = false;
    while (i < n && isDigit(s[i])) ++i;
    if (i < n && s[i] == '.') {
        dot = true;
        ++i;
        while (i < n && isDigit(s[i])) ++i;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        // The exponent is taken only if a digit follows: 2E3 is one number, while 5E is the number
        // 5 and then a word.
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < n && isDigit(s[j])) {
            exponent = true;
            i = j;
            while (i < n && isDigit(s[i])) ++i;
        }
    }
    // Only the characters scanned above are converted; given the rest of the text, strtod would
    // read 0x1A as hexadecimal.
    t.number = std::strtod(s.substr(pos, i - pos).c_str(), nullptr);
    // 8. and 8.2 may turn out to be formats; .5, -8.2 and 8.2E1 may not.
    t.formatShaped = dot && !exponent && !signedNumber && isDigit(s[pos]);
    return finished(t, s, i, (dot || exponent) ? zor::term::NBR : zor::term::INT);
}

// A word at t.begin: a name (NAMEX), a format name (name. or name.w), or, where a data-set name
// is read, a two-level name (COMPOUND).
Token readWord(Token t, const std::string& s, LexMode mode) {
    const size_t n = s.size();
    size_t i = t.begin;
    while (i < n && isWordChar(s[i])) ++i;
    if (i < n && s[i] == '.') {
        // WORK.SALES is one COMPOUND only in this mode; otherwise WORK. is read as a format and
        // SALES is left for the next read.
        if (mode.dataSetName && i + 1 < n && isWordStart(s[i + 1])) {
            size_t j = i + 1;
            while (j < n && isWordChar(s[j])) ++j;
            return finished(t, s, j, zor::term::COMPOUND);
        }
        size_t j = i + 1;
        while (j < n && isDigit(s[j])) ++j;
        return finished(t, s, j, zor::term::FMT);
    }
    t = finished(t, s, i, zor::term::NAMEX);
    // Only plain names get word and upper, which the parser needs to match keywords; formats and
    // two-level names do not.
    t.word = true;
    t.upper = support::upperCase(t.text);
    return t;
}

// The character at t.begin that begins no other token: punctuation, else not a token (named by
// its code when it is a control character).
Token readOther(Token t, const std::string& s) {
    const size_t n = s.size();
    const size_t pos = t.begin;
    const char c = s[pos];
    switch (c) {
        case '%': return finished(t, s, pos + 1, zor::term::PERCENT);
        case '(': return finished(t, s, pos + 1, zor::term::LPAREN);
        case ')': return finished(t, s, pos + 1, zor::term::RPAREN);
        case ',': return finished(t, s, pos + 1, zor::term::COMMA);
        case '-': return finished(t, s, pos + 1, zor::term::MINUS);
        case '/': return finished(t, s, pos + 1, zor::term::SLASH);
        case ':': return finished(t, s, pos + 1, zor::term::COLON);
        case '=': return finished(t, s, pos + 1, zor::term::EQUALS);
        default: break;
    }
    // A colour written #rrggbb (or #rrggbbaa) bare: named with the forms that are read, then read
    // as the quoted text it stands for.
    if (c == '#') {
        size_t end = pos + 1;
        while (end < n && std::isxdigit(static_cast<unsigned char>(s[end]))) ++end;
        // The length counts the #, so 7 and 9 mean six and eight digits. Other lengths, or a word
        // character straight after, fall through to the unexpected-character message.
        if ((end - pos == 7 || end - pos == 9) && (end == n || !isWordChar(s[end]))) {
            const std::string written = s.substr(pos, end - pos);
            // The CX form holds six digits, so the last two of eight are dropped: #FF000080 is
            // suggested as CXFF0000.
            Token b = refused(t, s, end, "a colour " + written + " is not read bare: write it quoted ('" + written +
                                             "') or as CX" + written.substr(1, 6));
            b.recoverAs = zor::term::QS;
            return b;
        }
    }
    // A character outside ASCII is taken whole, with the continuation bytes of its UTF-8 form, so
    // that the message quotes the character rather than one byte of it.
    size_t end = pos + 1;
    if (static_cast<unsigned char>(c) >= 0xC0)
        while (end < n && end < pos + 4 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
    const auto byte = static_cast<unsigned char>(c);
    // A control character is named by its code, never quoted raw.
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (byte < 0x20 || byte == 0x7F)
        return refused(t, s, end, std::string("unexpected character 0x") + kHex[byte >> 4] + kHex[byte & 0xF]);
    // After a 0xC2 lead byte the second byte equals the code point, so C2 85 is named U+0085.
    // Those below 0xA0 are control characters too.
    if (byte == 0xC2 && end == pos + 2 && static_cast<unsigned char>(s[pos + 1]) < 0xA0) {
        const auto code = static_cast<unsigned char>(s[pos + 1]);
        return refused(t, s, end, std::string("unexpected character U+00") + kHex[code >> 4] + kHex[code & 0xF]);
    }
    return refused(t, s, end, "unexpected character '" + std::string(s.substr(pos, end - pos)) + "'");
}

}  // namespace

Token Tokenizer::read(size_t pos, LexMode mode, Sign sign) const {
    const std::string& s = *text_;
    const size_t n = s.size();
    // Kept to tell whether anything was skipped, which is what Sign::AfterBlank asks about.
    const size_t from = pos;
    pos = skipBlanksAndComments(s, pos);
    Token t;
    t.begin = pos;
    // The end is an empty token of class endCode_, and this test must come before s[pos] is looked
    // at.
    if (pos >= n) {
        t.end = pos;
        t.cls = endCode_;
        return t;
    }
    const char c = s[pos];
    if (c == ';') return finished(t, s, pos + 1, zor::term::ENDJB);
    if (c == '\'' || c == '"') return readQuoted(t, s);

    // After the 60 in "60 -5" a blank was skipped, so -5 is a number; in "60-5" nothing was, so
    // the minus stands alone. A comment counts as a blank.
    const bool signAllowed = sign == Sign::Allowed || (sign == Sign::AfterBlank && pos > from);
    const bool signedNumber = c == '-' && signAllowed && !mode.minusPunct && pos + 1 < n &&
                              (isDigit(s[pos + 1]) || (s[pos + 1] == '.' && pos + 2 < n && isDigit(s[pos + 2])));
    // Numbers are tried before the lone point below, so .5 is a number and only a point with no
    // digit after it is the missing value.
    if (isDigit(c) || (c == '.' && pos + 1 < n && isDigit(s[pos + 1])) || signedNumber) return readNumber(t, s, signedNumber);
    if (c == '.') {
        t.number = missingValue();
        return finished(t, s, pos + 1, zor::term::MISSING);
    }
    if (c == '$') {
        size_t i = pos + 1;
        if (i >= n || !isWordStart(s[i])) return refused(t, s, pos + 1, "unexpected character '$'");
        while (i < n && isWordChar(s[i])) ++i;
        // $CHAR8. is a format; $CHAR8 without its period is refused as a whole, so the message
        // covers the full name.
        if (i >= n || s[i] != '.') return refused(t, s, i, "a format name ends with a period");
        ++i;
        while (i < n && isDigit(s[i])) ++i;
        return finished(t, s, i, zor::term::FMT);
    }
    if (isWordStart(c)) return readWord(t, s, mode);
    return readOther(t, s);
}

}  // namespace minihost::parser
