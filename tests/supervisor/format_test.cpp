/*
 * Checks two text services fetched by name, xpsstr and xpils, through typed function pointers.
 * xpsstr formats like C for the ordinary conversions, but a width on hex pads with zeros and a
 * star width on text counts the characters to take. Its result is the number of characters
 * written, without the NUL, and its size argument bounds what may be touched. xpils fills a fixed
 * field with a number and adds no terminator.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "call_service.h"

using namespace supervisor_test;

namespace {

using XpsstrFn = int32_t (*)(char*, int32_t, const char*, ...);
using XpilsFn = int32_t (*)(int64_t, int32_t, char*);

XpsstrFn xpsstr() { return service<XpsstrFn>("xpsstr"); }

TEST(Xpsstr, ConversionsFollowC) {
    char buf[128];
    // Each row formats into buf and then, after the comma, copies buf into got. The rows are
    // initialized in order, so they can share the one buffer.
    struct Case {
        std::string got;
        const char* want;
    } cases[] = {
        {(xpsstr()(buf, sizeof buf, "%d|%i|%u", -5, 42, 7u), buf), "-5|42|7"},
        {(xpsstr()(buf, sizeof buf, "%ld|%lld", 1L << 40, -(1LL << 50)), buf), "1099511627776|-1125899906842624"},
        {(xpsstr()(buf, sizeof buf, "%5d|%-5d|%05d|%+d|% d", 42, 42, 42, 42, 42), buf), "   42|42   |00042|+42| 42"},
        {(xpsstr()(buf, sizeof buf, "%*d|%.3f", 6, 12, 2.5), buf), "    12|2.500"},
        {(xpsstr()(buf, sizeof buf, "%g|%e|%.2g", 0.5, 1500.0, 123.0), buf), "0.5|1.500000e+03|1.2e+02"},
        {(xpsstr()(buf, sizeof buf, "%c%c|%s|%-4s|%.2s|100%%", 'o', 'k', "text", "ab", "xyz"), buf),
         "ok|text|ab  |xy|100%"},
        {(xpsstr()(buf, sizeof buf, "%x|%X|%4x", 255u, 255u, 10u), buf), "ff|FF|000a"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Xpsstr, HexWithAWidthIsZeroPadded) {
    char buf[16];
    // C would pad with blanks here. Two digits each for 10, 0 and 255 give 0A, 00 and FF, so the
    // count is 2 + 3 * 2 = 8.
    EXPECT_EQ(xpsstr()(buf, sizeof buf, "CX%2X%2X%2X", 10, 0, 255), 8);
    EXPECT_STREQ(buf, "CX0A00FF");
}

TEST(Xpsstr, StarWidthOnTextIsCountedText) {
    char buf[64];
    const char text[] = "HEIGHTxxxx";  // not terminated after the counted part
    // The star is the length of the text, not a minimum width: 6 characters, the underscore and 2
    // of "ABC" make 9.
    EXPECT_EQ(xpsstr()(buf, sizeof buf, "%*s_%*s", 6, text, 2, "ABC"), 9);
    EXPECT_STREQ(buf, "HEIGHT_AB");
    // A negative count takes no text, and a count of 0 takes none either, even with a null
    // pointer.
    EXPECT_EQ(xpsstr()(buf, sizeof buf, "[%*s]", -3, text), 2);
    EXPECT_STREQ(buf, "[]");
    EXPECT_EQ(xpsstr()(buf, sizeof buf, "[%*s]", 0, nullptr), 2);
    EXPECT_STREQ(buf, "[]");
    EXPECT_EQ(xpsstr()(buf, sizeof buf, "_%*s%d_%*s_", 3, "BAR", 2, 4, "STAT"), 11);
    EXPECT_STREQ(buf, "_BAR2_STAT_");
}

TEST(Xpsstr, NeverWritesPastTheBufferAndTerminatesOnlyWhenThereIsRoom) {
    struct Case {
        int32_t size;
        int32_t written;
        const char* text;  // expected bytes in the buffer
        bool terminated;
    } cases[] = {
        {5, 5, "abcde", false},   // exactly full: no NUL
        {4, 4, "abcd", false},    // truncated
        {6, 5, "abcde", true},    // room for the NUL
        {0, 0, "", false},        // nothing at all
    };
    for (const auto& c : cases) {
        char buf[16];
        // The filler shows which bytes the call touched: the NUL may stand only at the first byte
        // after the text, and the rest must still be '#'.
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(xpsstr()(buf, c.size, "%s", "abcde"), c.written) << c.size;
        EXPECT_EQ(std::string(buf, std::strlen(c.text)), c.text) << c.size;
        size_t after = std::strlen(c.text);
        EXPECT_EQ(buf[after], c.terminated ? '\0' : '#') << c.size;
        for (size_t i = after + 1; i < sizeof buf; ++i) ASSERT_EQ(buf[i], '#') << c.size;
    }
}

TEST(Xpsstr, UnknownConversionIsCopiedAsWritten) {
    char buf[32];
    // 'q' is no conversion, so the percent sign and the letter both stay in the output.
    xpsstr()(buf, sizeof buf, "a%qb");
    EXPECT_STREQ(buf, "a%qb");
}

TEST(Xpils, RightAlignsOrFillsWithStars) {
    auto xpils = service<XpilsFn>("xpils");
    // The field gets no NUL, so the comparisons name its length. A value as wide as the field
    // still fits, but -123456 needs 7 places and becomes five stars.
    char field[8];
    EXPECT_EQ(xpils(42, 5, field), 5);
    EXPECT_EQ(std::string(field, 5), "   42");
    EXPECT_EQ(xpils(-123456, 5, field), 5);
    EXPECT_EQ(std::string(field, 5), "*****");
    EXPECT_EQ(xpils(12345, 5, field), 5);
    EXPECT_EQ(std::string(field, 5), "12345");
}

}  // namespace
