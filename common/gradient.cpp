/*
 * Splits eight-character colour texts into hexadecimal channels, steps each channel linearly
 * between two colours and formats the result as a new colour text behind a handle. gradientStepper
 * drives this through getColorChannel, which reads its digits with hex2int. A separate routine
 * compares automatic symbols with fixed platform names and answers 1 or 0; the two halves share no
 * state.
 */
#include "common/gradient.h"

#include <cmath>
#include <cstring>

#include "common/attr_text.h"
#include "host/services.h"
#include "host/text.h"

namespace zor {

int32_t hex2int(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int32_t getColorChannel(const char* colour, char channel) {
    if (wzstndx(colour, kColourTextLength, "CX", 2) < 0) return -1;
    int32_t at;
    switch (channel) {
    case 'r': at = 2; break;
    case 'g': at = 4; break;
    case 'b': at = 6; break;
    default: return -1;
    }
    // The first digit weighs 16: in CXFF8000 channel 'g' starts at offset 4, so 8 * 16 + 0 = 128.
    return hex2int(colour[at]) * 16 + hex2int(colour[at + 1]);
}

TextHandle gradientStepper(const char* start, const char* end, int32_t steps, int32_t index) {
    if (steps == 1) return qmttxt(start, kColourTextLength);
    if (steps == 2) return qmttxt(index == 1 ? start : end, kColourTextLength);
    // From 0 to 255 in five colours, n = 4 and d = 63.75, so index 2 (k = 1) gives floor(63.75) =
    // 63; from 255 down to 0 it gives floor(191.25) = 191. An index of zero or less gives the
    // start colour.
    const double n = steps > 1 ? steps - 1 : 1;
    const double k = index > 0 ? index - 1 : 0;
    uint8_t rgb[3];
    const char channels[3] = {'r', 'g', 'b'};
    for (int i = 0; i < 3; ++i) {
        const int32_t s = getColorChannel(start, channels[i]);
        if (wzstndx(end, kColourTextLength, "CX", 2) < 0) return nullptr;
        const int32_t e = getColorChannel(end, channels[i]);
        if (s == -1 || e == -1) return nullptr;
        const double d = std::abs(e - s) / n;
        double value = s < e ? std::floor(s + k * d) : std::floor(s - k * d);
        // An index beyond the last step keeps the channel within a byte.
        if (value < 0.0) value = 0.0;
        if (value > 255.0) value = 255.0;
        rgb[i] = static_cast<uint8_t>(value);
    }
    char text[kColourTextLength];
    formatColourText(rgb[0], rgb[1], rgb[2], text);
    return qmttxt(text, kColourTextLength);
}

namespace {

// Value of an automatic symbol; the caller gives it back with xjsymfr.
bool readSymbol(void* anchor, const char* name, char** value, int32_t* length) {
    *value = nullptr;
    *length = 0;
    return xjsymgc(anchor, name, wzstlen(name), value, length, 89, 0) != 0;
}

// The length test comes first, so memcmp runs only over equally long texts and a mere prefix does
// not match.
bool equals(const char* value, int32_t length, const char* expected) {
    const int32_t n = wzstlen(expected);
    return length == n && std::memcmp(value, expected, static_cast<size_t>(n)) == 0;
}

}  // namespace

int32_t validCRenderPlatform() {
    void* anchor = xalanch();
    char* scp = nullptr;
    int32_t scpLength = 0;
    if (!readSymbol(anchor, "SYSSCP", &scp, &scpLength)) return 0;
    int32_t result = 0;
    if (equals(scp, scpLength, "LIN X64") || equals(scp, scpLength, "LX POWER")) {
        result = 1;
    } else if (equals(scp, scpLength, "WIN")) {
        char* scpl = nullptr;
        int32_t scplLength = 0;
        if (readSymbol(anchor, "SYSSCPL", &scpl, &scplLength)) {
            result = equals(scpl, scplLength, "X64") || equals(scpl, scplLength, "W64") ? 1 : 0;
            // Released only after a successful read and after the comparisons, which look straight
            // into the symbol's buffer.
            xjsymfr(scpl);
        }
    }
    xjsymfr(scp);
    return result;
}

}  // namespace zor
