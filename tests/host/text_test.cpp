/*
 * Checks the counted-text routines of host/text.h, where lengths are passed beside the pointers
 * and results are lengths, offsets or signed orderings. Most tests run a table of cases over a
 * small buffer filled with a marker byte, so that a write outside the allowed field shows.
 * Routines that depend on the host's character tables run under a fixture holding a fake host,
 * which a test may alter before the call. The last test stands apart: it builds a raw context
 * block by hand and captures the call made through it.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "fake_host.h"
#include "host/text.h"

using namespace zor;

namespace {

// Takes exactly n bytes, so embedded NULs are kept and the buffer needs no terminator.
std::string field(const char* text, size_t n) { return std::string(text, n); }

// ---- wzstcat ----

struct CatCase {
    const char* name;
    // The magnitude is the field's width. A positive size fills the rest with blanks; a negative
    // one keeps a byte for a NUL and leaves what follows the NUL alone.
    int32_t size;
    // A byte to put between pieces, or -1 for none.
    int32_t separator;
    std::string expected;  // the bytes of the field after the call, fill or NUL included
    int32_t result;
};

class WzstcatTable : public ::testing::TestWithParam<CatCase> {};

TEST_P(WzstcatTable, ConcatenatesWithinTheField) {
    const CatCase& c = GetParam();
    char buf[16];
    std::memset(buf, '*', sizeof buf);
    // With size 8 and a comma the room goes 2 + 1 + 5, so the second piece is cut to CDEFG and the
    // result is 8. With -8 one byte is kept for the NUL, leaving CDEF and a result of 7, which
    // doesn't count the NUL.
    int32_t n = wzstcat(buf, c.size, c.separator, 2, "AB", 2, "CDEFGHIJ", 8);
    EXPECT_EQ(n, c.result);
    EXPECT_EQ(field(buf, c.expected.size()), c.expected);
    // The size of the expected text is also the index of the first byte that must be untouched. It
    // stays below 16 in all the cases, so the marker is there to read.
    EXPECT_EQ(buf[c.expected.size()], '*') << "wrote past the field";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WzstcatTable,
    ::testing::Values(CatCase{"separator fills the field", 8, ',', "AB,CDEFG", 8},
                      CatCase{"negative size leaves room for NUL", -8, ',', std::string("AB,CDEF\0", 8), 7},
                      CatCase{"no separator", 10, -1, "ABCDEFGHIJ", 10},
                      CatCase{"blank fill", 14, -1, "ABCDEFGHIJ    ", 10},
                      CatCase{"NUL after text", -14, ',', std::string("AB,CDEFGHIJ\0", 12), 11},
                      CatCase{"separator ends the room", 3, ',', "AB,", 3},
                      CatCase{"first piece cut", 1, ',', "A", 1},
                      CatCase{"size zero writes nothing", 0, ',', "", 0},
                      CatCase{"size -1 writes NUL only", -1, ',', std::string("\0", 1), 0}),
    [](const auto& info) {
        std::string s = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so blanks
        // and signs are replaced. Case names must still differ after that.
        for (char& ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

TEST(Wzstcat, CountLimitsThePairsUsed) {
    char buf[8];
    // One pair used means no separator: the second piece is ignored and blanks fill the field.
    EXPECT_EQ(wzstcat(buf, 8, '-', 1, "AB", 2, "CD", 2), 2);
    EXPECT_EQ(field(buf, 8), "AB      ");
    EXPECT_EQ(wzstcat(buf, 8, '-', 5, "AB", 2, "CD", 2), 5);  // never more pairs than passed
    EXPECT_EQ(field(buf, 8), "AB-CD   ");
}

TEST(Wzstcat, EmptyPiecesStillTakeSeparators) {
    char buf[6];
    // The empty middle piece adds no text but keeps its separator, so the length is 1 + 1 + 0 + 1
    // + 1 = 4.
    EXPECT_EQ(wzstcat(buf, 6, ',', 3, "A", 1, "", 0, "B", 1), 4);
    EXPECT_EQ(field(buf, 6), "A,,B  ");
}

TEST(Wzstcat, NegativePieceLengthCountsAsEmpty) {
    char buf[4];
    EXPECT_EQ(wzstcat(buf, 4, -1, 2, "XY", -5, "Z", 1), 1);
    EXPECT_EQ(field(buf, 4), "Z   ");
}

TEST(Wzstcat, SourceInsideDestinationIsMovedSafely) {
    char buf[12] = "abcdef";
    // The first move takes cdef to the front, giving cdefef. The second piece then reads cde from
    // the changed front, not the old abc, and lands at offset 4, for 7 bytes in all. Source and
    // destination overlap, so the order of the moves shows in the result.
    EXPECT_EQ(wzstcat(buf, -12, -1, 2, buf + 2, 4, buf, 3), 7);
    EXPECT_STREQ(buf, "cdefcde");  // the second piece reads the field after the first move
}

// ---- wzstcom ----

struct ComCase {
    const char* a;
    int32_t la;
    const char* b;
    int32_t lb;
    // Zero for equal, otherwise the 1-based position of the first differing byte, negative when
    // the first text sorts lower. ABD against ABC differs at the third byte, hence 3; AB against
    // ABC compares a blank with C there, hence -3. A null text counts as empty whatever its
    // length.
    int32_t expected;
};

TEST(Wzstcom, OrdersAsIfBlankPadded) {
    const ComCase cases[] = {
        {"ABC", 3, "ABC  ", 5, 0},
        {"ABD", 3, "ABC", 3, 3},
        {"AB", 2, "ABC", 3, -3},
        {"ABC", 3, "AB", 2, 3},
        {"ABC", 3, "ABD", 3, -3},
        {"ABC  ", 5, "ABC", 3, 0},
        {"AB  \t", 5, "AB", 2, -5},  // a byte below blank in the longer first text sorts first
        {"AB", 2, "AB  \t", 5, 5},
        {"A", 1, "B", 1, -1},
        {"\xE9", 1, "A", 1, 1},  // bytes compare unsigned
        {nullptr, 7, "  ", 2, 0},
        {nullptr, 0, "x", 1, -1},
        {"", 0, "", 0, 0},
    };
    for (const ComCase& c : cases)
        EXPECT_EQ(wzstcom(c.a, c.la, c.b, c.lb), c.expected)
            << (c.a ? c.a : "NULL") << " / " << c.b;
}

// ---- wzstjls ----

struct JlsCase {
    const char* before;
    char mode;
    const char* after;
    // The length without leading and trailing blanks; blanks inside the text count, so " a  b "
    // gives 4.
    int32_t trimmed;
    // Where the text starts after the call. An unknown mode moves nothing but still reports it.
    int32_t offset;
};

// Centring puts half of the spare blanks, rounded down, on the left: "ab   " has 3 spare, so 1
// goes left and 2 go right.
TEST(Wzstjls, JustifiesInPlace) {
    const JlsCase cases[] = {
        {"  ab    ", 'C', "   ab   ", 2, 3},
        {"  ab    ", 'c', "   ab   ", 2, 3},
        {"  ab    ", 'R', "      ab", 2, 6},
        {"  ab    ", 'L', "ab      ", 2, 0},
        {"  ab    ", 'l', "ab      ", 2, 0},
        {"  ab    ", 'x', "  ab    ", 2, 2},
        {"a b     ", 'r', "     a b", 3, 5},
        {"abc  ", 'C', " abc ", 3, 1},
        {"ab   ", 'C', " ab  ", 2, 1},  // odd blank to the right
        {" a  b ", 'C', " a  b ", 4, 1},
        {"abcdefgh", 'R', "abcdefgh", 8, 0},
        {"      ", 'C', "      ", 0, 0},
    };
    for (const JlsCase& c : cases) {
        std::string text = c.before;
        // No case expects -99, so an output left unset fails the comparison.
        int32_t trimmed = -99, offset = -99;
        wzstjls(text.data(), static_cast<int32_t>(text.size()), c.mode, &trimmed, &offset);
        EXPECT_EQ(text, c.after) << '"' << c.before << "\" " << c.mode;
        EXPECT_EQ(trimmed, c.trimmed) << c.before;
        EXPECT_EQ(offset, c.offset) << c.before;
    }
}

TEST(Wzstjls, OutputsAreOptionalAndEmptyFieldGivesZero) {
    char text[] = " 12";
    wzstjls(text, 3, 'l', nullptr, nullptr);
    EXPECT_STREQ(text, "12 ");
    // Starts from nonzero values to prove that a zero length still sets both outputs.
    int32_t trimmed = 5, offset = 5;
    wzstjls(text, 0, 'l', &trimmed, &offset);
    EXPECT_EQ(trimmed, 0);
    EXPECT_EQ(offset, 0);
}

// ---- wzstrpq ----

struct RpqCase {
    std::string before;
    std::string after;  // up to the NUL
    int32_t result;
};

// The first and last bytes are dropped and each doubled quote inside becomes one: 'it''s' has 7
// bytes, loses 2 outside and 1 inside, and leaves 4. Dropping the outer pair also makes room for
// the NUL within the old length.
TEST(Wzstrpq, UnquotesInPlace) {
    const RpqCase cases[] = {
        {"'it''s'", "it's", 4},
        {"\"say \"\"hi\"\"\"", "say \"hi\"", 8},
        {"''", "", 0},
        {"''''", "'", 1},
        {"'a'b'", "a'b", 3},  // a lone quote stays
        {"xabcx", "abc", 3},  // the quote is whatever the first byte is
    };
    for (const RpqCase& c : cases) {
        // The tail marks the bytes just after the text, which must survive.
        std::string buf = c.before + "###";
        EXPECT_EQ(wzstrpq(buf.data(), static_cast<int32_t>(c.before.size())), c.result) << c.before;
        EXPECT_EQ(std::string(buf.c_str()), c.after) << c.before;
        EXPECT_EQ(buf.substr(c.before.size()), "###") << "wrote past the text";
    }
}

TEST(Wzstrpq, LengthZeroAndOne) {
    char buf[2] = {'\'', '#'};
    EXPECT_EQ(wzstrpq(buf, 0), 0);
    EXPECT_EQ(buf[0], '\'');
    // A lone quote gives -1, not 0, while the text becomes empty; a caller can't take the result
    // as a length unchecked.
    EXPECT_EQ(wzstrpq(buf, 1), -1);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], '#');
}

// ---- wzcichr ----

TEST(Wzcichr, WritesDecimalDigits) {
    // INT_MIN is in the table because its magnitude doesn't fit in an int32_t.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0"}, {7, "7"}, {-7, "-7"}, {120, "120"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
    };
    for (const auto& [value, text] : cases) {
        // The longest text, that of INT_MIN, takes 11 bytes, which leaves one marker byte to check
        // even then.
        char out[12];
        std::memset(out, '#', sizeof out);
        int32_t n = wzcichr(value, out);
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), text);
        EXPECT_EQ(n, static_cast<int32_t>(std::strlen(text)));
        if (n < 12) {
            EXPECT_EQ(out[n], '#') << "no terminator is written";
        }
    }
}

// ---- searching ----

TEST(Wzstndx, FindsPatterns) {
    // Results are zero-based offsets, with -1 for not found.
    EXPECT_EQ(wzstndx("abcabc", 6, "ca", 2), 2);
    EXPECT_EQ(wzstndx("abcabc", 6, "abc", 3), 0);
    EXPECT_EQ(wzstndx("abcabc", 6, "bcd", 3), -1);
    // A pattern length of -1 means the pattern runs to its NUL; the text's own length still limits
    // the search.
    EXPECT_EQ(wzstndx("abcabc", 5, "bc", -1), 1);  // NUL-terminated pattern
    EXPECT_EQ(wzstndx("abcab", 5, "cab", -1), 2);
    EXPECT_EQ(wzstndx("abcabc", 4, "abc", 3), 0);
    // The match would start at 2 and end at 5, but only 4 bytes belong to the text.
    EXPECT_EQ(wzstndx("xxabc", 4, "abc", 3), -1);  // would end past the length
}

TEST(Wzstndx, EdgeLengths) {
    // An empty pattern is found at 0 whatever its pointer, while a null text is never matched by a
    // real pattern.
    EXPECT_EQ(wzstndx("abc", 3, "", 0), 0);
    EXPECT_EQ(wzstndx("abc", 3, "z", 0), 0);
    EXPECT_EQ(wzstndx("abc", 3, nullptr, -1), 0);
    EXPECT_EQ(wzstndx("abc", 3, "", -1), 0);
    EXPECT_EQ(wzstndx("abc", 3, "abcd", 4), -1);
    EXPECT_EQ(wzstndx("abc", 0, "a", 1), -1);
    EXPECT_EQ(wzstndx(nullptr, 3, "a", 1), -1);
}

TEST(CountedText, SearchesAndSpans) {
    EXPECT_EQ(wzstpos("a,b", 3, ','), 1);
    EXPECT_EQ(wzstpos("a,b", 1, ','), -1);
    EXPECT_EQ(wzstpos(nullptr, 3, ','), -1);
    EXPECT_EQ(zor_memchr("TITLE #BYVAL", '#', 12), 6);
    // The # stands at offset 6, so a length of 6 ends just before it.
    EXPECT_EQ(zor_memchr("TITLE #BYVAL", '#', 6), -1);
    // Where plain char is signed, byte 0xff reads as -1 and would not equal 255 unless compared as
    // unsigned.
    EXPECT_EQ(zor_memchr("\xff", 0xff, 1), 0);

    // wzstcsp finds the first byte that is in the set; wzstver below finds the first that is not.
    // With an empty set the latter therefore stops at offset 0, unless the text is empty too.
    EXPECT_EQ(wzstcsp("name(x)", 7, "()", 2), 4);
    EXPECT_EQ(wzstcsp("name", 4, "()", 2), -1);
    EXPECT_EQ(wzstcsp(nullptr, 4, "()", 2), -1);
    EXPECT_EQ(wzstcsp("name", 4, nullptr, 2), -1);
    EXPECT_EQ(wzstcsp("name", 0, "n", 1), -1);

    EXPECT_EQ(wzstver("  12x", 5, " 0123456789", 11), 4);
    EXPECT_EQ(wzstver("  12", 4, " 0123456789", 11), -1);
    EXPECT_EQ(wzstver("abc", 3, "", 0), 0);
    EXPECT_EQ(wzstver("", 0, "", 0), -1);

    EXPECT_EQ(wzstlen("abc"), 3);
    EXPECT_EQ(wzstlen(nullptr), 0);
}

TEST(CountedText, StripAndBlanks) {
    EXPECT_EQ(wzstrip("ab  ", 4), 2);
    // Only trailing blanks are dropped; the leading one counts towards the 4.
    EXPECT_EQ(wzstrip(" a b ", 5), 4);
    EXPECT_EQ(wzstrip("    ", 4), 0);
    EXPECT_EQ(wzstrip("ab", 0), 0);
    // A negative length comes back as it is, not as zero.
    EXPECT_EQ(wzstrip("ab", -3), -3);

    EXPECT_EQ(vzatl(' ', "   ", 3), 1);
    EXPECT_EQ(vzatl(' ', "  x", 3), 0);
    // With no bytes to look at, nothing differs from the blank, so the answer is 1.
    EXPECT_EQ(vzatl(' ', "x", 0), 1);
    EXPECT_EQ(vzatl(' ', "x", -2), 1);
}

TEST(CountedText, MoveWithBlankFill) {
    char dst[6];
    vzmp("abc", 3, dst, 6);
    EXPECT_EQ(field(dst, 6), "abc   ");
    vzmp("abcdefgh", 8, dst, 6);
    EXPECT_EQ(field(dst, 6), "abcdef");
    vzmp("zz", 0, dst, 6);
    EXPECT_EQ(field(dst, 6), "      ");
    char overlap[] = "xyabcd";
    // The move must be done before the blank fill: the fill covers offsets 4 and 5, which hold the
    // source's last two bytes.
    vzmp(overlap + 2, 4, overlap, 6);
    EXPECT_EQ(field(overlap, 6), "abcd  ");
}

TEST(CountedText, ByteReplacement) {
    char name[] = "my var name";
    // The new byte comes before the old one in the arguments.
    wzstrnc(name, 11, '_', ' ');
    EXPECT_STREQ(name, "my_var_name");
    // Six bytes reach only the first underscore, at offset 2; the second, at offset 6, stays.
    vzttl(name, 6, '-', '_');
    EXPECT_STREQ(name, "my-var_name");
    wzstrnc(nullptr, 5, '_', ' ');
    wzstrnc(name, 0, '*', 'm');
    EXPECT_STREQ(name, "my-var_name");
}

TEST(CountedText, MissingValuePattern) {
    // Copies the bits, since a cast would convert the integer's value instead.
    auto fromBits = [](uint64_t bits) {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    };
    EXPECT_EQ(wzmis(fromBits(kMissingBits)), 1);
    EXPECT_EQ(wzmis(fromBits(0xFFFF000000000000ull)), 1);
    // This pattern is a NaN as well, so a plain NaN test would not tell it from a missing value.
    EXPECT_EQ(wzmis(fromBits(0xFFFE000000000000ull)), 0);
    EXPECT_EQ(wzmis(-1.0), 0);
    EXPECT_EQ(wzmis(0.0), 0);
}

TEST(CountedText, EncodingQueriesAreAlwaysNo) {
    EXPECT_EQ(wztxdotr(), 0);
    EXPECT_EQ(wztxdods(), 0);
}

// ---- routines that read the host's tables ----

class HostTables : public ::testing::Test {
protected:
    // GoogleTest builds the fixture anew for each test, so a table replaced in one test needs no
    // restoring for the next.
    fakehost::FakeHost host;
};

TEST_F(HostTables, WzbcupComparesCaseBlind) {
    EXPECT_EQ(wzbcup("Colour", "COLOUR", 6), 0);
    EXPECT_EQ(wzbcup("abc", "abd", 3), 'C' - 'D');
    // The result is the difference of the upper-cased bytes at the first mismatch, here 23, and
    // not just a sign.
    EXPECT_EQ(wzbcup("abz", "ABC", 3), 'Z' - 'C');
    EXPECT_EQ(wzbcup("abz", "ABC", 2), 0);
    EXPECT_EQ(wzbcup("x", "y", 0), 0);
    EXPECT_EQ(wzbcup("x", "y", -1), 0);
}

TEST_F(HostTables, WzbcupUsesTheHostUpperTable) {
    // A host that folds '[' onto '{' makes them equal; the standard library would not.
    uint8_t upper[256];
    std::memcpy(upper, host.block()->upperTable, 256);
    upper[static_cast<unsigned char>('{')] = '[';
    // The block now points at a local array, which has to outlive the calls below.
    host.block()->upperTable = upper;
    EXPECT_EQ(wzbcup("a{", "A[", 2), 0);
    EXPECT_EQ(hostUpper('{'), '[');
}

TEST_F(HostTables, CharacterClasses) {
    EXPECT_NE(hostCharClass('f') & kClassHexDigit, 0);
    EXPECT_EQ(hostCharClass('g') & kClassHexDigit, 0);
}

TEST_F(HostTables, WztxxltSingleByteUsesTranslationTables) {
    char out[8];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(wztxxlt(2, "debug", out, 5), 0);
    // Reads one byte more than was translated, to show that the marker after it is intact.
    EXPECT_EQ(field(out, 6), "DEBUG#");
    EXPECT_EQ(wztxxlt(3, "ABC", out, 3), 0);
    EXPECT_EQ(field(out, 3), "abc");
    EXPECT_EQ(wztxxlt(0, "xY", out, 2), 0);
    EXPECT_EQ(field(out, 2), "xY");
    EXPECT_EQ(wztxxlt(4, "a", out, 1), 0);  // the fake's table 4 flips bit 0x20
    EXPECT_EQ(out[0], 'A');
    char inPlace[] = "MiXed";
    EXPECT_EQ(wztxxlt(3, inPlace, inPlace, 5), 0);
    EXPECT_STREQ(inPlace, "mixed");
    EXPECT_TRUE(fakehost::FakeHost::calls.empty());
}

TEST_F(HostTables, WztxxltRejectsUnknownIndexes) {
    // Values on both sides of the valid range 0 to 4; each must return the error code and leave
    // the destination alone.
    for (int32_t index : {5, 6, -1, INT_MIN}) {
        char out[4] = {'#', '#', '#', '#'};
        EXPECT_EQ(wztxxlt(index, "abcd", out, 4), static_cast<int32_t>(0x8000200Au)) << index;
        EXPECT_EQ(field(out, 4), "####") << index;
    }
}

TEST_F(HostTables, WztxxltNothingForEmptyLength) {
    char out[2] = {'#', '#'};
    EXPECT_EQ(wztxxlt(2, "ab", out, 0), 0);
    EXPECT_EQ(wztxxlt(2, "ab", out, -3), 0);
    EXPECT_EQ(field(out, 2), "##");
}

TEST_F(HostTables, WztxxltMultibyteGoesThroughHostServices) {
    host.setMultibyte(true);
    char out[4];
    // The ### here and the %%% below show that the fake's services wrote the output, since a table
    // could not turn abc into either.
    EXPECT_EQ(wztxxlt(0, "abc", out, 3), 0);
    EXPECT_EQ(field(out, 3), "###");
    EXPECT_EQ(wztxxlt(1, "abc", out, 3), 0);
    EXPECT_EQ(field(out, 3), "%%%");
    EXPECT_EQ(wztxxlt(2, "abc", out, 3), 0);
    EXPECT_EQ(field(out, 3), "ABC");
    EXPECT_EQ(wztxxlt(3, "ABC", out, 3), 0);
    EXPECT_EQ(field(out, 3), "abc");
    EXPECT_EQ(wztxxlt(4, "abc", out, 3), 0);  // index 4 always uses its table
    EXPECT_EQ(field(out, 3), "ABC");

    const auto& calls = fakehost::FakeHost::calls;
    // Five translations but four calls, as index 4 never reaches a service. The assertion also
    // guards the indexing that follows.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].name, "wzsxcch");
    EXPECT_EQ(calls[1].name, "wzsxrch");
    EXPECT_EQ(calls[2].name, "wzstrup");
    EXPECT_EQ(calls[2].text, "abc");  // copied before upper-casing in the destination
    EXPECT_EQ(calls[3].name, "wzstrlo");
    EXPECT_EQ(host.block()->vectorFlags[4], 0);
}

// ---- StringInit ----

struct InitCall {
    void* context;
    void* descriptor;
    intptr_t a, zero, b;
};
// Global because the routine is called through a plain function pointer and has no other place to
// leave its arguments.
InitCall lastInit;
void recordInit(void* context, void* descriptor, intptr_t a, intptr_t zero, intptr_t b) {
    lastInit = {context, descriptor, a, zero, b};
}

TEST(StringInitTest, ClearsThreeWordsAndCallsTheContextRoutine) {
    alignas(8) unsigned char context[160] = {};
    StringInitRoutine routine = recordInit;
    // The routine's address is expected at byte 152 of the context, so the block needs 160 bytes
    // where pointers take 8.
    std::memcpy(context + 152, &routine, sizeof routine);
    unsigned char descriptor[56];
    std::memset(descriptor, 0xAB, sizeof descriptor);

    EXPECT_EQ(StringInit(context, 11, 22, descriptor), 0);
    // Three 4-byte words, offsets 40 to 51, are cleared. The bytes before them and the last four
    // must keep the 0xAB pattern.
    for (int i = 0; i < 56; ++i) EXPECT_EQ(descriptor[i], (i >= 40 && i < 52) ? 0 : 0xAB) << i;
    EXPECT_EQ(lastInit.context, context);
    EXPECT_EQ(lastInit.descriptor, descriptor);
    EXPECT_EQ(lastInit.a, 11);
    EXPECT_EQ(lastInit.zero, 0);
    EXPECT_EQ(lastInit.b, 22);
}

}  // namespace
