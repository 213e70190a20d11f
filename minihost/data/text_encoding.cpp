/*
 * Tells plain ASCII from other text, finds where UTF-8 breaks, and rebuilds text around the bytes
 * that break it. One private test decides what a whole character is for both the search and the
 * rebuilding, so the first offset found is also the first byte replaced. The two rebuilding
 * functions share one loop and differ in what they append for a bad byte. No state is kept between
 * calls.
 */
#include "minihost/data/text_encoding.h"

#include <cstring>

namespace minihost::data {

namespace {

// memcpy reads the eight bytes at any alignment; a cast pointer would need p aligned.
uint64_t wordAt(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

}  // namespace

bool hasHighBytes(const char* p, size_t n) {
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    uint64_t any = 0;
    size_t i = 0;
    // Eight words a step, each or-ed in from memory; the high bits looked at once a page.
    for (; i + 64 <= n; i += 64) {
        any |= (wordAt(p + i) | wordAt(p + i + 8)) | (wordAt(p + i + 16) | wordAt(p + i + 24)) |
               (wordAt(p + i + 32) | wordAt(p + i + 40)) | (wordAt(p + i + 48) | wordAt(p + i + 56));
        // True at i = 0, 4096, 8192 and so on. A high byte at offset 100 is gathered at i = 64 and
        // noticed at 4096, or after the loops in a shorter text.
        if ((i & 4095) == 0 && (any & kHigh) != 0) return true;
    }
    for (; i + 8 <= n; i += 8) any |= wordAt(p + i);
    if ((any & kHigh) != 0) return true;
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) > 0x7F) return true;
    return false;
}

namespace {

// The length of the well-formed UTF-8 character at text[i], 0 when none starts there.
size_t characterAt(std::string_view text, size_t i) {
    // Past the end this gives 0, which is no continuation byte, so a character cut off by the end
    // of the text fails without a length check.
    const auto byte = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const unsigned c = byte(i);
    if (c < 0x80) return 1;
    const auto tail = [&](size_t k) { return (byte(k) & 0xC0u) == 0x80u; };
    // 0xC0 and 0xC1 could only start overlong forms; they fall through to the final 0, as do stray
    // continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) return tail(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned d = byte(i + 1);
        if (c == 0xE0 && d < 0xA0) return 0;  // overlong
        if (c == 0xED && d > 0x9F) return 0;  // surrogates
        return tail(i + 1) && tail(i + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned d = byte(i + 1);
        if (c == 0xF0 && d < 0x90) return 0;  // overlong
        if (c == 0xF4 && d > 0x8F) return 0;  // past U+10FFFF
        return tail(i + 1) && tail(i + 2) && tail(i + 3) ? 4 : 0;
    }
    return 0;
}

// The code points Windows-1252 gives the bytes 0x80..0x9F (0: none, read as the Latin-1 control).
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Three bytes are enough because the callers' values fit in 16 bits. 0xFC becomes 0xC3 0xBC: 0xFC
// >> 6 is 3, and the low six bits are 0x3C.
void appendCodePoint(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

size_t firstInvalidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        // Eight plain bytes at once.
        if (i + 8 <= text.size()) {
            uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        // A word with a high byte advances by one character, then the eight-byte test is tried
        // again from there.
        const size_t n = characterAt(text, i);
        if (n == 0) return i;
        i += n;
    }
    return std::string_view::npos;
}

namespace {

// The text with each whole UTF-8 character kept and each byte that starts none replaced by what
// `replace` appends for it.
template <class Replace>
std::string replaceInvalidBytes(std::string_view text, std::size_t reserve, Replace replace) {
    std::string out;
    out.reserve(reserve);
    for (size_t i = 0; i < text.size();) {
        const size_t n = characterAt(text, i);
        if (n > 0) {
            out.append(text.data() + i, n);
            i += n;
            continue;
        }
        // One byte is consumed, not the whole broken sequence, so an ASCII letter after a cut-off
        // lead byte is kept.
        replace(out, static_cast<unsigned char>(text[i++]));
    }
    return out;
}

}  // namespace

std::string repairedAsWindows1252(std::string_view text) {
    // The extra quarter is room for growth, not a limit: 0x80 alone becomes the three bytes of
    // U+20AC.
    return replaceInvalidBytes(text, text.size() + text.size() / 4, [](std::string& out, unsigned c) {
        const unsigned cp = c >= 0x80 && c <= 0x9F && kHighControls[c - 0x80] != 0 ? kHighControls[c - 0x80] : c;
        appendCodePoint(out, cp);
    });
}

std::string showInvalidBytes(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    return replaceInvalidBytes(text, text.size(), [](std::string& out, unsigned c) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    });
}

}  // namespace minihost::data
