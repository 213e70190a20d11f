// What a text value of a column would be read as (the kinds a warning tells apart), and the
// reading of files that are not UTF-8: values close to each other's forms, where one character
// decides.
#include <gtest/gtest.h>

#include <string>

#include "minihost/data/text_encoding.h"
#include "minihost/data/value_kinds.h"

using namespace minihost::data;

namespace {

// Close pairs pin down where each form ends. A comma with three digits after it groups thousands
// (1,234), with one or two it is a decimal comma (1,5 and 1,23), and 12,34,567 fits neither. A
// date of the right shape that no calendar holds, such as 2023-02-29, keeps a kind of its own
// instead of falling to kOtherText.
TEST(ValueKinds, OneCharacterDecidesTheKind) {
    const struct {
        const char* value;
        TextKind kind;
    } cases[] = {
        {"12.5%", kPercentText},         {"1,234.5%", kPercentText},     {"12,5%", kOtherText},
        {"1,234", kGroupedText},         {"-12,345.5", kGroupedText},    {"1,5", kDecimalComma},
        {"1.234,5", kDecimalComma},      {"1,23", kDecimalComma},        {"12,34,567", kOtherText},
        {"$1.50", kDollarText},          {"-$1,250.00", kDollarText},    {"($30)", kDollarText},
        {"\xE2\x82\xAC" "3.40", kCurrencyText}, {"3.40 \xC2\xA3", kCurrencyText}, {"(30)", kParenText},
        {"(1,250.00)", kParenText},      {"(x)", kOtherText},            {"$", kOtherText},
        {"2024-03-01", kIsoDateText},    {"2024-03-01T10:30", kIsoDateTimeText},
        {"2025-11-20T10:30:00Z", kIsoDateTimeText}, {"2025-11-20 10:30:00+01:00", kIsoDateTimeText},
        {"2023-02-29", kBadDateText},    {"2024-13-01", kBadDateText},   {"2024-03-01Z", kOtherText},
        {"20/11/2025", kYearLastDate},   {"1.2.25", kYearLastDate},      {"31/02/2025", kBadDateText},
        {"12.3.4", kOtherText},          {"Nov 01 2025", kMonthFirstDate}, {"November 1, 2025", kMonthFirstDate},
        {"01 Nov 2025", kDayMonthNameDate}, {"01-Nov-2025", kDayMonthNameDate}, {"01NOV2025", kDayMonthNameDate},
        {"30 Feb 2025", kBadDateText},   {"November", kOtherText},       {"n.a.", kOtherText},
        {"13:45", kTimeOfDayText},       {"7:30", kTimeOfDayText},       {"06:15:30", kTimeOfDayText},
        {"23:59:59.5", kTimeOfDayText},  {"24:00", kOtherText},          {"13:60", kOtherText},
        {"13:5", kOtherText},            {"123:45", kOtherText},         {"13:45:", kOtherText},
        {"13:45.5", kOtherText},         {"3:1", kOtherText},            {"13:45:30:10", kOtherText},
        {"", kMissingText},
    };
    for (const auto& c : cases) EXPECT_EQ(textKindOfWord(c.value), c.kind) << "'" << c.value << "'";
}

// The two predicates are tried on overlapping words: n.a. and - are missing-like and not
// code-like, X and MT the other way round, and 12 kg is neither, so one answer cannot be derived
// by negating the other.
TEST(ValueKinds, MissingWordsAndCodes) {
    for (const char* w : {"n.a.", "-", "--", "?", "#N/A", "N.A.", "none", "#DIV/0!", "\xE2\x80\x94"})
        EXPECT_TRUE(missingLikeWord(w)) << w;
    for (const char* w : {"X", "MT", "oops", "12 kg", "North"}) EXPECT_FALSE(missingLikeWord(w)) << w;
    for (const char* w : {"X", "Y", "MT", "chr1"}) EXPECT_TRUE(codeLikeWord(w)) << w;
    for (const char* w : {"n.a.", "12 kg", "-", "a long word"}) EXPECT_FALSE(codeLikeWord(w)) << w;
}

// The other texts of a column tallied in pieces read apart add up as if read in one.
TEST(ValueKinds, TalliesOfPiecesAddUp) {
    KindTally whole, first, second;
    const struct {
        const char* text;
        TextKind kind;
        double number;
    } values[] = {{"1", kNumberText, 1},   {"n.a.", kOtherText, 0}, {"-", kOtherText, 0}, {"2", kNumberText, 2},
                  {"n.a.", kOtherText, 0}, {"2.5", kNumberText, 2.5}, {"oops", kOtherText, 0}};
    // Lines 10 to 16; the second piece counts its rows from 0.
    for (int k = 0; k < 7; ++k) {
        whole.add(values[k].kind, 10 + k, values[k].text, values[k].number);
        if (k < 3) first.add(values[k].kind, 10 + k, values[k].text, values[k].number);
        else second.add(values[k].kind, k - 3, values[k].text, values[k].number);
    }
    first.merge(second, 13);
    EXPECT_EQ(first.count, whole.count);
    EXPECT_EQ(first.at[kOtherText], whole.at[kOtherText]);
    // n.a. occurs in both pieces and must be joined into one entry with count 2; with - and oops
    // that makes three. The loop below indexes the entries, so a wrong size has to end the test
    // here.
    ASSERT_EQ(first.words.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(first.words[k].text, whole.words[k].text);
        EXPECT_EQ(first.words[k].count, whole.words[k].count);
        EXPECT_EQ(first.words[k].at, whole.words[k].at);
    }
    // The only fraction, 2.5, is in the second piece, so the flag is right only if merge carries
    // it over.
    EXPECT_FALSE(first.wholeNumbers);
}

TEST(TextEncoding, BytesThatAreNotUtf8AreReadAsWindows1252) {
    EXPECT_EQ(firstInvalidUtf8("plain ascii text, long enough for words"), std::string_view::npos);
    EXPECT_EQ(firstInvalidUtf8("Z\xC3\xBCrich"), std::string_view::npos);
    // The literal is split because a hex escape takes in every hex digit that follows, and d is
    // one.
    EXPECT_EQ(firstInvalidUtf8("S\xFC" "d"), 1u);
    // The offset is that of the lead byte whose sequence is incomplete, not the end of the text.
    EXPECT_EQ(firstInvalidUtf8("abcdefghij\xC3"), 10u);           // cut short
    EXPECT_EQ(firstInvalidUtf8("\xC0\xAF"), 0u);                  // overlong
    EXPECT_EQ(firstInvalidUtf8("\xED\xA0\x80"), 0u);              // a surrogate
    // These four bytes would decode to U+110000, the first value beyond the Unicode range.
    EXPECT_EQ(firstInvalidUtf8("\xF4\x90\x80\x80"), 0u);          // past U+10FFFF
    EXPECT_EQ(repairedAsWindows1252("S\xFC" "d"), "S\xC3\xBC" "d");
    EXPECT_EQ(repairedAsWindows1252("\x80" "3.40"), "\xE2\x82\xAC" "3.40");      // the euro sign
    // Windows-1252 assigns nothing to 0x81, so the byte becomes the code point of the same number,
    // U+0081, and is not dropped.
    EXPECT_EQ(repairedAsWindows1252("\x81"), "\xC2\x81");                       // no character in it
    // Repair works sequence by sequence: the valid two bytes of the first word stay as they are
    // and only the lone 0xF6 is converted. Converting every high byte would spoil the first word.
    EXPECT_EQ(repairedAsWindows1252("K\xC3\xB8" "benhavn, Malm\xF6"), "K\xC3\xB8" "benhavn, Malm\xC3\xB6");
    EXPECT_EQ(showInvalidBytes("S\xFC" "d \xC3\xBC"), "S\\xFCd \xC3\xBC");
    EXPECT_FALSE(hasHighBytes("plain ascii text of more than thirty-two bytes, read by words", 62));
    std::string high(100, 'a');
    // Index 77 is neither at the start nor at the end of an eight-byte word counted from the front
    // (72 to 79), so a test of single positions would miss it.
    high[77] = '\xE9';
    EXPECT_TRUE(hasHighBytes(high.data(), high.size()));
    // A length of 77 covers indexes 0 to 76. The high byte sits just past it and must not be seen,
    // even by a scan that reads several bytes at once.
    EXPECT_FALSE(hasHighBytes(high.data(), 77));
}

}  // namespace
