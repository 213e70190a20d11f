// Counted text: a pointer and a signed 32-bit length, no terminator; fixed-width fields are
// left-aligned and padded with blanks. Positions are 0-based, -1 means not found. Routines that
// replace bytes take (text, length, replacement, target).
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "host/services.h"

namespace zor {

// Offset of the first `byte` in the first `length` bytes of `buffer`, or -1.
inline int32_t zor_memchr(const void* buffer, int byte, int32_t length) {
    if (buffer == nullptr || length <= 0) return -1;
    const void* hit = std::memchr(buffer, byte, static_cast<size_t>(length));
    return hit == nullptr ? -1 : static_cast<int32_t>(static_cast<const char*>(hit) - static_cast<const char*>(buffer));
}

// Initialises a host string descriptor: clears its words at +40, +44 and +48 and hands it to
// the initialiser the context holds at +152, as (context, descriptor, a, 0, b).
using StringInitRoutine = void (*)(void* context, void* descriptor, intptr_t a, intptr_t zero, intptr_t b);
inline int32_t StringInit(void* context, intptr_t a, intptr_t b, void* descriptor) {
    auto* bytes = static_cast<unsigned char*>(descriptor);
    std::memset(bytes + 40, 0, 12);
    StringInitRoutine routine;
    std::memcpy(&routine, static_cast<unsigned char*>(context) + 152, sizeof routine);
    routine(context, descriptor, a, 0, b);
    return 0;
}

// The host's character tables.
inline uint8_t hostUpper(unsigned char c) { return controlBlock()->upperTable[c]; }
inline uint8_t hostCharClass(unsigned char c) { return controlBlock()->classTable[c]; }

// 1 when each of the `length` bytes equals `byte` (also for length <= 0), else 0.
int32_t vzatl(char byte, const char* text, int32_t length);
// Moves min(srcLength, dstLength) bytes (areas may overlap) and blank-fills the rest of dst.
void vzmp(const char* src, int32_t srcLength, char* dst, int32_t dstLength);
// Replaces every `target` byte by `replacement`.
void vzttl(char* text, int32_t length, char replacement, char target);
// Case-blind comparison of n bytes through the host upper-case table: 0 when they agree, else
// upper(a[i]) - upper(b[i]) at the first pair that differs.
int32_t wzbcup(const char* a, const char* b, int32_t n);
// Decimal digits of value, "-" first when negative, no terminator; returns the count (<= 11).
int32_t wzcichr(int32_t value, char* out);
// 1 when the top 16 bits of the double are all ones (the host's missing values), else 0.
int32_t wzmis(double value);

// One (text, length) piece of wzstcat.
struct TextPiece {
    const char* text;
    int32_t length;
};
// Bounded concatenation into dst. size >= 0: at most size bytes, blank-filled to size;
// size < 0: at most -size - 1 bytes followed by a NUL. separator >= 0 is written before every
// piece after the first and takes one byte of the room. Returns the bytes written, separators
// included, fill and NUL excluded.
int32_t wzstcatv(char* dst, int32_t size, int32_t separator, int32_t count, const TextPiece* pieces);
// The same with the pieces given as (text, length) argument pairs:
//     wzstcat(field, 100, -1, 2, name, nameLength, digits, digitsLength);
// Uses the first `count` pairs (never more than were passed).
namespace detail {
inline void fillPieces(TextPiece*) {}
template <class Length, class... Rest>
inline void fillPieces(TextPiece* out, const char* text, Length length, Rest... rest) {
    static_assert(std::is_integral_v<Length>, "wzstcat takes (text, length) pairs");
    out->text = text;
    out->length = static_cast<int32_t>(length);
    fillPieces(out + 1, rest...);
}
}  // namespace detail
template <class... Pairs>
inline int32_t wzstcat(char* dst, int32_t size, int32_t separator, int32_t count, Pairs... pairs) {
    static_assert(sizeof...(Pairs) % 2 == 0, "wzstcat takes (text, length) pairs");
    constexpr int32_t kPairs = static_cast<int32_t>(sizeof...(Pairs) / 2);
    if constexpr (kPairs == 0) {
        return wzstcatv(dst, size, separator, 0, nullptr);
    } else {
        TextPiece pieces[kPairs];
        detail::fillPieces(pieces, pairs...);
        return wzstcatv(dst, size, separator, count < kPairs ? count : kPairs, pieces);
    }
}

// Compares a and b as if the shorter were padded with blanks. 0 when equal; otherwise -i or +i
// where i is the 1-based position of the first difference and the sign orders the texts. A NULL
// text counts as length 0.
int32_t wzstcom(const char* a, int32_t la, const char* b, int32_t lb);
// Offset of the first byte of text that occurs in set, or -1.
int32_t wzstcsp(const char* text, int32_t length, const char* set, int32_t setLength);
// Justifies the text of a blank-padded field in place: mode 'L'/'l' left, 'R'/'r' right,
// 'C'/'c' centre (the odd blank to the right), anything else leaves it. Outputs (optional): the
// text length without surrounding blanks and the offset of its first byte after the move.
void wzstjls(char* text, int32_t length, char mode, int32_t* trimmed, int32_t* offset);
// Length of a NUL-terminated text, 0 for NULL.
int32_t wzstlen(const char* text);
// Offset of the first occurrence of pattern in text, or -1. A negative pattern length means a
// NUL-terminated pattern; an empty pattern (or a NULL one with negative length) gives 0.
int32_t wzstndx(const char* text, int32_t length, const char* pattern, int32_t patternLength);
// Offset of the first `byte`, or -1.
int32_t wzstpos(const char* text, int32_t length, char byte);
// Length without trailing blanks; a length <= 0 comes back unchanged.
int32_t wzstrip(const char* text, int32_t length);
// Replaces every `target` byte by `replacement`; wzstrnc(name, n, '_', ' ') turns blanks into
// underscores.
void wzstrnc(char* text, int32_t length, char replacement, char target);
// Unquotes in place: the first byte is the quote, the last is dropped, doubled quotes become
// one, a NUL follows the result. Returns the characters left (-1 for a length of 1).
int32_t wzstrpq(char* buffer, int32_t length);
// Offset of the first byte of text not in set, or -1 when all are.
int32_t wzstver(const char* text, int32_t length, const char* set, int32_t setLength);
// Whether the grammar tables or data sets need translating for the host encoding: never.
int32_t wztxdotr();
int32_t wztxdods();
// Translates `length` bytes from src to dst (may be the same buffer) with translation table
// `index` 0..4; index 2 upper-cases, 3 lower-cases. HOST_BAD_INDEX for any other index.
int32_t wztxxlt(int32_t index, const char* src, char* dst, int32_t length);

}  // namespace zor
