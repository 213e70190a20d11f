/*
 * Works on counted byte ranges in the caller's buffers, mostly by single scans that allocate
 * nothing. Trimming, justifying, padding and comparing treat only the blank as filler, so tabs and
 * NULs count as text. Case folding and translation read tables from the host control block and
 * need its anchor set beforehand; the other routines do not touch it.
 */
#include "host/text.h"

#include <cstring>

#include "zor/status.h"

namespace zor {

namespace {

constexpr char kBlank = ' ';

void replaceBytes(char* text, int32_t length, char replacement, char target) {
    for (int32_t i = 0; i < length; ++i)
        if (text[i] == target) text[i] = replacement;
}

// A null or empty set contains nothing, so wzstver then reports offset 0 for any nonempty text.
// The length test also keeps a negative length from becoming a huge size_t.
bool inSet(unsigned char c, const char* set, int32_t setLength) {
    return set != nullptr && setLength > 0 && std::memchr(set, c, static_cast<size_t>(setLength)) != nullptr;
}

bool multibyteEncoding() {
    const EncodingAnchor* anchor = controlBlock()->encodingAnchor;
    return anchor != nullptr && anchor->encoding != nullptr && anchor->encoding->multibyte != 0;
}

}  // namespace

int32_t vzatl(char byte, const char* text, int32_t length) {
    for (int32_t i = 0; i < length; ++i)
        if (text[i] != byte) return 0;
    return 1;
}

void vzmp(const char* src, int32_t srcLength, char* dst, int32_t dstLength) {
    if (dstLength <= 0) return;
    int32_t moved = srcLength < dstLength ? srcLength : dstLength;
    // A negative length or null source counts as empty text, leaving dst all blanks. "AB" moved
    // into 5 bytes gives "AB" and three blanks.
    if (moved < 0 || src == nullptr) moved = 0;
    if (moved > 0) std::memmove(dst, src, static_cast<size_t>(moved));
    std::memset(dst + moved, kBlank, static_cast<size_t>(dstLength - moved));
}

void vzttl(char* text, int32_t length, char replacement, char target) {
    replaceBytes(text, length, replacement, target);
}

int32_t wzbcup(const char* a, const char* b, int32_t n) {
    const uint8_t* upper = controlBlock()->upperTable;
    for (int32_t i = 0; i < n; ++i) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        if (ca == cb) continue;
        int32_t diff = static_cast<int32_t>(upper[ca]) - static_cast<int32_t>(upper[cb]);
        if (diff != 0) return diff;
    }
    return 0;
}

int32_t wzcichr(int32_t value, char* out) {
    // Widened so that the most negative value has a magnitude too.
    int64_t magnitude = value;
    int32_t n = 0;
    if (magnitude < 0) {
        out[n++] = '-';
        magnitude = -magnitude;
    }
    // Ten places suffice because the largest magnitude, 2147483648, has ten digits. They are
    // collected lowest first and then written in reverse: -105 stores 5, 0, 1 and comes out as
    // "-105". The do loop runs at least once, so zero gives "0".
    char digits[10];
    int32_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) out[n++] = digits[--count];
    return n;
}

int32_t wzmis(double value) {
    uint64_t bits;
    // The bit pattern is examined because a NaN compares unequal even to itself. A NaN whose top
    // 16 bits are not all ones gives 0 here.
    std::memcpy(&bits, &value, sizeof bits);
    return (bits >> 48) == 0xFFFFu ? 1 : 0;
}

int32_t wzstcatv(char* dst, int32_t size, int32_t separator, int32_t count, const TextPiece* pieces) {
    const bool terminate = size < 0;
    // Widening before the negation keeps the most negative size from overflowing. A size of -10
    // leaves 9 bytes for text and one for the NUL; -1 leaves room for the NUL alone.
    const int64_t capacity = terminate ? -static_cast<int64_t>(size) - 1 : size;
    int64_t written = 0;
    for (int32_t k = 0; k < count && written < capacity; ++k) {
        // An empty piece still gets its separator: "A", "" and "B" joined with a comma give
        // "A,,B". If the separator takes the last free byte, the loop stops before copying
        // anything of the piece.
        if (k > 0 && separator >= 0) {
            dst[written++] = static_cast<char>(separator);
            if (written == capacity) break;
        }
        int64_t length = pieces[k].length > 0 ? pieces[k].length : 0;
        if (length > capacity - written) length = capacity - written;
        if (length > 0) std::memmove(dst + written, pieces[k].text, static_cast<size_t>(length));
        written += length;
    }
    if (terminate)
        dst[written] = '\0';
    else
        std::memset(dst + written, kBlank, static_cast<size_t>(capacity - written));
    return static_cast<int32_t>(written);
}

int32_t wzstcom(const char* a, int32_t la, const char* b, int32_t lb) {
    if (a == nullptr || la < 0) la = 0;
    if (b == nullptr || lb < 0) lb = 0;
    const int32_t common = la < lb ? la : lb;
    for (int32_t i = 0; i < common; ++i) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        // Counting from 1 lets a difference in the first byte carry a sign. "abc" against "abd"
        // gives -3.
        if (ca != cb) return ca < cb ? -(i + 1) : i + 1;
    }
    // The longer text is compared with blanks: its first non-blank byte decides.
    for (int32_t i = common; i < la; ++i) {
        auto c = static_cast<unsigned char>(a[i]);
        if (c != kBlank) return c < kBlank ? -(i + 1) : i + 1;
    }
    // The sign is reversed here because the tail belongs to b: "AB" against "ABC" gives -3, while
    // "AB" against "AB " gives 0.
    for (int32_t i = common; i < lb; ++i) {
        auto c = static_cast<unsigned char>(b[i]);
        if (c != kBlank) return c > kBlank ? -(i + 1) : i + 1;
    }
    return 0;
}

int32_t wzstcsp(const char* text, int32_t length, const char* set, int32_t setLength) {
    if (text == nullptr || set == nullptr || length <= 0) return -1;
    for (int32_t i = 0; i < length; ++i)
        if (inSet(static_cast<unsigned char>(text[i]), set, setLength)) return i;
    return -1;
}

void wzstjls(char* text, int32_t length, char mode, int32_t* trimmed, int32_t* offset) {
    int32_t first = 0;
    while (first < length && text[first] == kBlank) ++first;
    // An empty or all-blank field has nothing to move, so both outputs become 0 whatever the mode.
    if (first >= length) {
        if (trimmed != nullptr) *trimmed = 0;
        if (offset != nullptr) *offset = 0;
        return;
    }
    int32_t end = length;
    while (end > first && text[end - 1] == kBlank) --end;
    const int32_t t = end - first;

    int32_t target = first;
    switch (mode) {
        case 'L': case 'l': target = 0; break;
        case 'R': case 'r': target = length - t; break;
        // For 3 bytes of text in a field of 8, (8 - 3) / 2 puts the text at offset 2, with 2
        // blanks before it and 3 after.
        case 'C': case 'c': target = (length - t) / 2; break;
        default: break;
    }
    if (target != first) {
        // The move must precede the blank fills, which could otherwise erase text not yet moved;
        // old and new positions may overlap, hence memmove.
        std::memmove(text + target, text + first, static_cast<size_t>(t));
        // Everything outside the moved text was blank before the move or has been vacated.
        std::memset(text, kBlank, static_cast<size_t>(target));
        std::memset(text + target + t, kBlank, static_cast<size_t>(length - target - t));
    }
    if (trimmed != nullptr) *trimmed = t;
    if (offset != nullptr) *offset = target;
}

int32_t wzstlen(const char* text) {
    return text == nullptr ? 0 : static_cast<int32_t>(std::strlen(text));
}

int32_t wzstndx(const char* text, int32_t length, const char* pattern, int32_t patternLength) {
    if (patternLength < 0) {
        if (pattern == nullptr) return 0;
        patternLength = wzstlen(pattern);
    }
    // This is decided before the text is checked, so an empty pattern matches at 0 even in a null
    // or empty text.
    if (patternLength == 0) return 0;
    if (text == nullptr || pattern == nullptr || length <= 0 || patternLength > length) return -1;
    const char first = pattern[0];
    for (int32_t i = 0; i + patternLength <= length; ++i)
        if (text[i] == first && std::memcmp(text + i, pattern, static_cast<size_t>(patternLength)) == 0) return i;
    return -1;
}

int32_t wzstpos(const char* text, int32_t length, char byte) {
    return text == nullptr ? -1 : zor_memchr(text, static_cast<unsigned char>(byte), length);
}

int32_t wzstrip(const char* text, int32_t length) {
    if (length <= 0) return length;
    if (text == nullptr) return 0;
    while (length > 0 && text[length - 1] == kBlank) --length;
    return length;
}

void wzstrnc(char* text, int32_t length, char replacement, char target) {
    if (text == nullptr) return;
    replaceBytes(text, length, replacement, target);
}

int32_t wzstrpq(char* buffer, int32_t length) {
    if (length <= 0) return 0;
    const char quote = buffer[0];
    // The last byte is overwritten without checking that it is a quote. For a length of 1 that is
    // also the opening byte, so the buffer ends up empty.
    buffer[length - 1] = '\0';
    if (length == 1) return -1;
    int32_t out = 0;
    // The write index stays behind the read index, so buffer[i] is still the input byte when it is
    // tested. For 'it''s' (length 7) the second of the inner quotes is skipped, leaving it's and a
    // result of 4. A lone inner quote is kept.
    for (int32_t i = 1; i < length - 1; ++i) {
        buffer[out++] = buffer[i];
        if (buffer[i] == quote && i + 1 < length - 1 && buffer[i + 1] == quote) ++i;
    }
    buffer[out] = '\0';
    return out;
}

int32_t wzstver(const char* text, int32_t length, const char* set, int32_t setLength) {
    if (text == nullptr) return -1;
    for (int32_t i = 0; i < length; ++i)
        if (!inSet(static_cast<unsigned char>(text[i]), set, setLength)) return i;
    return -1;
}

int32_t wztxdotr() { return 0; }
int32_t wztxdods() { return 0; }

int32_t wztxxlt(int32_t index, const char* src, char* dst, int32_t length) {
    // The index is checked before the length, so a bad index is reported even for empty text.
    if (index < 0 || index > 4) return HOST_BAD_INDEX;
    if (length <= 0) return 0;
    // With a multibyte encoding, indexes 0 to 3 go to host services instead of a byte table; index
    // 4 uses its table in either case.
    if (index < 4 && multibyteEncoding()) {
        switch (index) {
            case 0: wzsxcch(src, length, dst, length, 1); break;
            case 1: wzsxrch(src, length, dst, length, 1); break;
            case 2: std::memmove(dst, src, static_cast<size_t>(length)); wzstrup(dst, length); break;
            case 3: std::memmove(dst, src, static_cast<size_t>(length)); wzstrlo(dst, length); break;
        }
        return 0;
    }
    // The tables for this routine start at entry 2, so index 0 reads entry 2 and index 4 reads
    // entry 6.
    const uint8_t* table = controlBlock()->translationTables[index + 2];
    for (int32_t i = 0; i < length; ++i) dst[i] = static_cast<char>(table[static_cast<unsigned char>(src[i])]);
    return 0;
}

}  // namespace zor
