// Small writers and readers of template text shared by every translator: writing a piece of
// text, numbers in "%g" form, size units, plain names written bare, given option cells, the
// statement keyword without its padding, and catalogue message texts.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <initializer_list>
#include <string_view>

#include "common/text_escape.h"
#include "zor/kx.h"
#include "zor/parse.h"

namespace zor {

// Characters of a host text handle (empty for none), and a handle of a text.
std::string_view handleText(TextHandle handle);
TextHandle textHandle(std::string_view text);
// Whether two handles stand for the same text (by their identity words; none is 0).
inline bool sameText(TextHandle a, TextHandle b) { return (a ? a->id : 0u) == (b ? b->id : 0u); }

// Upper case through the host's service (a copy).
std::string upperCase(std::string_view text);

// Writes the text to an open stream.
inline void put(KxObject* stream, std::string_view text) { writeText(stream, text); }

// Writes the text escaped for a quoted template string (CleanChars); nothing for an empty text.
void putEscaped(KxObject* stream, std::string_view text);
// Writes the text escaped for a quoted template string between double quotes.
void putQuoted(KxObject* stream, std::string_view text);

// "%g" of the value through the host's formatter in a field of `field` bytes, or, when that
// text would not read back as the value, the shortest "%g"-style text that does (1704196800 is
// "1.7041968e+09", not "1.7042e+09"); a text that would not fit is made with fewer significant
// digits instead of being cut.
std::string formatG(double value, int32_t field = 32);
inline void putNumber(KxObject* stream, double value, int32_t field = 32) { put(stream, formatG(value, field)); }

// Unit text of a size unit code: px in cm mm % pt for 1..6, else empty.
std::string_view unitText(int32_t unit);

// A text that is written bare into the template must be a plain name: an ASCII letter or
// underscore, then letters, digits and underscores.
bool isPlainName(std::string_view text);
// The text made a plain name the way attribute-map references are: every character a name
// cannot hold, a leading digit included, becomes an underscore ("my id_SEX" gives "my_id_SEX").
std::string plainNameForm(std::string_view text);

// Whether the option cell was given in the statement.
inline bool given(const StatementNode* s, int cell) { return statementCell(s, cell)->kind != OPTION_NOT_GIVEN; }

// The statement keyword without its trailing blanks (or zero bytes).
std::string_view keywordOf(const StatementNode* s);
// Whether a statement keyword (blank-padded, or NULL) begins with the prefix, or with one of them.
inline bool keywordStarts(const char* keyword, std::string_view prefix) {
    return keyword != nullptr && std::strncmp(keyword, prefix.data(), prefix.size()) == 0;
}
inline bool startsAny(const char* keyword, std::initializer_list<std::string_view> prefixes) {
    for (std::string_view p : prefixes)
        if (keywordStarts(keyword, p)) return true;
    return false;
}

// Text of catalogue message set/number fetched into a field of `field` bytes, trailing blanks cut.
std::string catalogueText(int32_t set, int32_t number, int32_t field);

}  // namespace zor
