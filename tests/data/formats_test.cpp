// Formats: look-up by name (case-blind), default widths, and the exact text written.
#include <cstring>

#include "data_fixture.h"
#include "minihost/data/formats.h"

using namespace minihost;

namespace {

// The table below is filled in before main runs, because this call is not a constant expression.
// The missing value therefore has to be available before any DataTest fixture has been set up.
double missing() { return data::missingValue(); }

// This is a Wednesday in a leap year, and the table adds days to it to reach other periods. Adding
// 30 gives 1 March, day 61 of the year (31 + 29 + 1). Adding 147 or 150 gives late June, in the
// second quarter, and adding 250 gives 7 October, in the fourth.
constexpr double kJan31_2024 = 19753;            // days since 1970-01-01
// Day 19723 is 30 days before the date above, and 86400 is the seconds in a day. The table adds a
// time of day in seconds: 37800 is 10:30:00, 37815 is 10:30:15 and 49815 is 13:50:15.
constexpr double kJan01_2024s = 19723.0 * 86400;  // seconds since 1970-01-01T00:00

// One value written by one format. A new row needs a width of at most 63, since the test's buffer
// holds 64 bytes and one byte after the field is checked too.
struct NumberCase {
    // Passed to the look-up as spelled here; some rows use lower case so that the case-blind
    // search is exercised along with the writing.
    const char* format;
    int width;
    int decimals;
    // The unit depends on the format: days for DATE and its kind, seconds for times and
    // date-times. TOD and NLTIME accept a time or a date-time and show the clock time, whereas
    // HHMM lets the hours run past a day, so 30 * 3600 + 60 gives 30:01.
    double value;
    // The whole field, leading blanks included, so its length must equal the width.
    const char* expected;
};

// The rows pin down rounding and what happens when a value does not fit. 2.5 with no decimals
// rounds up to 3, and -0.001 with two decimals loses its sign. BEST at width 5 cannot hold the six
// digits of 123456, so it turns to 1.2E5. PERCENTN multiplies by 100, so 12 needs "1200%" and gets
// stars at width 3. Day 2932897 is the first day of year 10000, one past the last date that can be
// written.
const NumberCase kNumberCases[] = {
    {"BEST", 12, 0, 1234, "        1234"},
    {"BEST", 12, 0, 1.0 / 3, "0.3333333333"},
    {"BEST", 5, 0, 123456, "1.2E5"},
    {"BEST", 12, 0, 1e-10, "       1E-10"},
    {"BEST", 6, 0, -2.5, "  -2.5"},
    {"BEST", 12, 0, 0.0, "           0"},
    {"BEST", 12, 0, missing(), "           ."},
    {"F", 8, 2, 3.14159, "    3.14"},
    {"F", 5, 2, 12345.678, "12346"},  // too wide for F: BEST
    {"F", 8, 2, -0.001, "    0.00"},
    {"f", 6, 0, 2.5, "     3"},
    {"PERCENTN", 6, 0, 0.25, "   25%"},
    {"percentn", 8, 1, -0.125, "  -12.5%"},
    {"PERCENTN", 3, 0, 12.0, "***"},
    // thousands grouped, with a dollar sign; what does not fit drops commas, then the sign
    {"COMMA", 10, 1, 6000, "   6,000.0"},
    {"comma", 9, 0, 1234567, "1,234,567"},
    {"comma", 8, 0, 1234567, " 1234567"},  // no room for the commas
    {"COMMA", 9, 2, -1234.5, "-1,234.50"},
    {"COMMA", 6, 0, 0.4, "     0"},
    {"DOLLAR", 10, 2, 800, "   $800.00"},
    {"dollar", 10, 2, 1000, " $1,000.00"},
    {"DOLLAR", 10, 2, -1234.5, "-$1,234.50"},
    {"DOLLAR", 8, 2, 1234.5, "$1234.50"},  // no room for the comma
    {"DOLLAR", 7, 2, 1234.5, "1234.50"},   // nor for the sign
    {"DOLLAR", 6, 0, 12.0, "   $12"},
    {"DOLLAR", 8, 2, missing(), "       ."},
    {"DATE", 9, 0, kJan31_2024, "31JAN2024"},
    {"DATE", 7, 0, kJan31_2024, "31JAN24"},
    {"DATE", 11, 0, 0, "  01JAN1970"},
    {"DATE", 9, 0, -1, "31DEC1969"},
    {"DATE", 4, 0, kJan31_2024, "****"},
    {"DATE", 9, 0, missing(), "        ."},
    // years before 1000 keep four digits; beyond 9999 the format's stars
    {"DATE", 9, 0, -506956, "01JAN0582"},
    {"YYMMDD", 10, 0, -506956, "0582-01-01"},
    {"DATETIME", 18, 0, -506956.0 * 86400, "01JAN0582:00:00:00"},
    {"DATE", 9, 0, 2932897, "*********"},
    {"DATETIME", 18, 0, kJan01_2024s + 37800, "01JAN2024:10:30:00"},
    {"DATETIME", 16, 0, kJan01_2024s + 37800, "01JAN24:10:30:00"},
    {"TIME", 8, 0, 37815, "10:30:15"},
    {"TIME", 8, 0, -60, "-0:01:00"},
    {"TIME", 5, 0, 37815, "10:30"},
    {"TIME", 10, 1, 37815.26, "10:30:15.3"},
    {"YYMMDD", 10, 0, kJan31_2024, "2024-01-31"},
    {"YYMMDD", 8, 0, kJan31_2024, "24-01-31"},
    {"MONYY", 7, 0, kJan31_2024, "JAN2024"},
    {"MONYY", 5, 0, kJan31_2024, "JAN24"},
    {"QTR", 1, 0, kJan31_2024, "1"},
    {"QTR", 1, 0, kJan31_2024 + 147, "2"},
    {"YEAR", 4, 0, kJan31_2024, "2024"},
    {"YEAR", 2, 0, kJan31_2024, "24"},
    // names of the classes written in their own forms, shortened where the width needs it
    {"YYQ", 6, 0, kJan31_2024 + 150, "2024Q2"},
    {"DTYYQC", 6, 0, kJan01_2024s, "2024:1"},
    {"DTYEAR", 4, 0, kJan01_2024s, "2024"},
    {"DTDATE", 18, 0, kJan01_2024s, "         01JAN2024"},
    // NLTIME: the clock time, hours in two digits, of a time or a date-time
    {"NLTIME", 8, 0, 3600, "01:00:00"},
    {"NLTIME", 8, 0, kJan01_2024s + 37815, "10:30:15"},
    {"NLTIME", 5, 0, 3600, "01:00"},
    {"MONNAME", 7, 0, kJan31_2024, "January"},
    {"MONNAME", 3, 0, kJan31_2024, "Jan"},
    {"DTMONYY", 7, 0, kJan01_2024s, "JAN2024"},
    {"WEEKDATE", 9, 0, kJan31_2024, "Wednesday"},
    {"WEEKDATE", 3, 0, kJan31_2024, "Wed"},
    {"WEEKDATE", 29, 0, kJan31_2024, "  Wednesday, January 31, 2024"},
    {"WEEKDATE", 17, 0, kJan31_2024, "Wed, Jan 31, 2024"},
    {"WEEKDATX", 26, 0, kJan31_2024, "Wednesday, 31 January 2024"},
    {"WORDDATE", 18, 0, kJan31_2024, "  January 31, 2024"},
    {"WORDDATE", 12, 0, kJan31_2024, "Jan 31, 2024"},
    {"WORDDATX", 15, 0, kJan31_2024, "31 January 2024"},
    {"mmddyy", 9, 0, kJan31_2024, " 01/31/24"},
    {"MMDDYY", 10, 0, kJan31_2024, "01/31/2024"},
    {"MMDDYY", 6, 0, kJan31_2024, "013124"},
    {"DDMMYY", 10, 0, kJan31_2024, "31/01/2024"},
    {"DDMMYY", 8, 0, kJan31_2024, "31/01/24"},
    {"DDMMYY", 5, 0, kJan31_2024, "31/01"},
    {"EURDFDD", 10, 0, kJan31_2024, "31.01.2024"},
    {"DAY", 2, 0, kJan31_2024, "31"},
    {"WEEKDAY", 1, 0, kJan31_2024, "4"},
    {"DOWNAME", 9, 0, kJan31_2024, "Wednesday"},
    {"JULIAN", 7, 0, kJan31_2024 + 30, "2024061"},
    {"JULDAY", 3, 0, kJan31_2024 + 30, " 61"},
    {"MONTH", 2, 0, kJan31_2024, " 1"},
    {"MMYY", 7, 0, kJan31_2024, "01M2024"},
    {"MMYYS", 7, 0, kJan31_2024, "01/2024"},
    {"YYMMD", 7, 0, kJan31_2024, "2024-01"},
    {"YYMON", 7, 0, kJan31_2024, "2024JAN"},
    {"YYQR", 6, 0, kJan31_2024 + 150, " 24QII"},
    {"YYQR", 8, 0, kJan31_2024 + 150, " 2024QII"},
    {"QTRR", 3, 0, kJan31_2024 + 250, " IV"},
    // era dates: the era's letter, the year of the era, month and day; none before the first era
    {"NENGO", 10, 0, kJan31_2024, "R.06/01/31"},
    {"NENGO", 9, 0, kJan31_2024, "R06/01/31"},
    {"NENGO", 7, 0, kJan31_2024, "R060131"},
    {"NENGO", 10, 0, 6946, "S.64/01/07"},   // 7 January 1989, the last day of its era
    {"NENGO", 10, 0, 6947, "H.01/01/08"},   // the first day of the next
    {"NENGO", 10, 0, 18016, "H.31/04/30"},
    {"NENGO", 10, 0, -37005, "**********"},  // before the first era
    // the date in words and the time of day, shorter where the width needs it
    {"NLDATM", 25, 0, kJan01_2024s + 37815, " January 1, 2024 10:30:15"},
    {"NLDATM", 20, 0, kJan01_2024s + 37815, "Jan 1, 2024 10:30:15"},
    {"NLDATM", 18, 0, kJan01_2024s + 37815, " Jan 1, 2024 10:30"},
    {"NLDATM", 12, 0, kJan01_2024s + 37815, " Jan 1, 2024"},
    {"NLDATMAP", 27, 0, kJan01_2024s + 49815, " January 1, 2024 1:50:15 PM"},
    {"NLDATMAP", 19, 0, kJan01_2024s + 49815, "Jan 1, 2024 1:50 PM"},
    {"NLDATMAP", 17, 0, kJan01_2024s + 49815, " Jan 1, 2024 1 PM"},
    // European names in English: the forms of DATE, DATETIME and MONYY
    {"EURDFDE", 9, 0, kJan31_2024, "31JAN2024"},
    {"EURFDT", 18, 0, kJan01_2024s + 37800, "01JAN2024:10:30:00"},
    {"EURDFMY", 7, 0, kJan31_2024, "JAN2024"},
    {"DTYEAR", 2, 0, kJan01_2024s, "24"},
    // TOD: the time of day, hours in two digits, of a time or a date-time
    {"TOD", 5, 0, 0, "00:00"},
    {"TOD", 8, 0, 8 * 3600 + 5, "08:00:05"},
    {"TOD", 5, 0, kJan01_2024s + 37800, "10:30"},
    {"HHMM", 5, 0, 30 * 3600 + 60, "30:01"},
    {"HOUR", 2, 0, 8 * 3600, " 8"},
    {"MMSS", 6, 0, 3725, " 62:05"},
    {"TIMEAMPM", 11, 0, 13 * 3600, " 1:00:00 PM"},
    {"TIMEAMPM", 5, 0, 0, "12 AM"},
};

}  // namespace

// Each row goes through the two service calls in turn: the look-up by name yields a format handle,
// and the numeric writer takes that handle with the width and decimals. A failed call ends the
// test at once, while a wrong text is reported and the remaining rows still run.
TEST_F(DataTest, FormatsWriteExactlyTheWidth) {
    for (const auto& c : kNumberCases) {
        zor::FormatInfo info{};
        zor::HostFormat* f = nullptr;
        ASSERT_EQ(svc::xfrname()(nullptr, c.format, static_cast<int32_t>(std::strlen(c.format)), 70, &info, &f), 0)
            << c.format;
        char buf[64];
        // No expected text contains '#', so any byte still holding it was not written.
        std::memset(buf, '#', sizeof buf);
        ASSERT_EQ(svc::xfxpn()(c.width, c.decimals, f, buf, c.value), 0);
        // The string is built from an explicit length because the writer fills a fixed-width field
        // and leaves no terminating null.
        EXPECT_EQ(std::string(buf, static_cast<size_t>(c.width)), c.expected)
            << c.format << c.width << "." << c.decimals << " of " << c.value;
        // Catches a writer that adds a terminating null as well as one that runs over with text.
        EXPECT_EQ(buf[c.width], '#') << "wrote past the width";
    }
}

TEST_F(DataTest, FormatDefaultsAndUnknownNames) {
    struct Case {
        const char* name;
        // The look-up reports 2 for the character format "$" and 1 for the numeric ones, dates and
        // times included.
        int32_t kind;
        int16_t width;
    };
    // The last entry carries trailing blanks, and strlen counts them in the length passed, so the
    // look-up itself has to ignore them to find DATE.
    const Case cases[] = {{"$", 2, 8},         {"BEST", 1, 12},    {"F", 1, 8},      {"PERCENTN", 1, 6},
                          {"DATE", 1, 9},      {"DATETIME", 1, 18}, {"TIME", 1, 8},  {"YYMMDD", 1, 10},
                          {"MONYY", 1, 7},     {"QTR", 1, 1},      {"YEAR", 1, 4},   {"DTDATE", 1, 18},
                          {"HHMM", 1, 8},      {"JULIAN", 1, 9},   {"YYMON", 1, 7},  {"YYQRS", 1, 6},
                          {"COMMA", 1, 6},     {"dollar", 1, 6},   {"date   ", 1, 9}};
    for (const auto& c : cases) {
        zor::FormatInfo info{};
        zor::HostFormat* f = nullptr;
        ASSERT_EQ(svc::xfrname()(nullptr, c.name, static_cast<int32_t>(std::strlen(c.name)), 70, &info, &f), 0) << c.name;
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(info.kind, c.kind) << c.name;
        EXPECT_EQ(info.defaultWidth, c.width) << c.name;
        EXPECT_EQ(info.defaultDecimals, 0);
    }
    zor::FormatInfo info{};
    // The handle starts as a non-null address that is never followed. That way the null check
    // after the failed look-up proves that the call cleared it, rather than that it was null all
    // along.
    zor::HostFormat* f = reinterpret_cast<zor::HostFormat*>(&info);
    EXPECT_TRUE(zor::isNotFound(svc::xfrname()(nullptr, "WORDS", 5, 70, &info, &f)));
    EXPECT_EQ(f, nullptr);
    // Only the given length counts.
    EXPECT_EQ(svc::xfrname()(nullptr, "DATEXYZ", 4, 70, &info, &f), 0);
}

TEST_F(DataTest, EveryDateTimeNameIsKnown) {
    const char* names[] = {
        "DATE", "DATETIME", "DAY", "DDMMYY", "DOWNAME", "DTDATE", "DTWKDATX", "HHMM", "HOUR", "JULDAY", "JULIAN",
        "MMDDYY", "MMDDYYS", "MMSS", "NENGO", "TIME", "TIMEAMPM", "TOD", "WEEKDATE", "WEEKDATX", "WEEKDAY",
        "WORDDATE", "WORDDATX", "YYMMDD", "EURDFDD", "EURDFDE", "EURDFDN", "EURFDT", "EURDFDWN", "EURDFWDX",
        "EURDFWKX", "NLDATE", "NLDATEMN", "NLDATEW", "NLDATEWN", "NLDATM", "NLDATMAP", "NLDATMTM", "NLDATMW",
        "NLTIME", "NLTIMAP", "DTMONYY", "MMYY", "MMYYC", "MMYYD", "MMYYN", "MMYYP", "MMYYS", "MONNAME", "MONTH",
        "MONYY", "YYMM", "YYMMC", "YYMMD", "YYMMN", "YYMMP", "YYMMS", "YYMON", "EURDFMN", "EURDFMY", "DTYYQC",
        "QTR", "QTRR", "YYQ", "YYQC", "YYQD", "YYQN", "YYQP", "YYQR", "YYQRC", "YYQRD", "YYQRN", "YYQRP",
        "YYQRS", "YYQS", "DTYEAR", "YEAR"};
    // Guards the list against a name being dropped by accident; adding or removing one means
    // changing this count too.
    EXPECT_EQ(std::size(names), 77u);
    for (const char* n : names) {
        const data::FormatDef* f = data::findFormat(support::upperCase(n));
        ASSERT_NE(f, nullptr) << n;
        // Width 0 stands for no width given, and the result must still hold something other than
        // blanks. The same number serves every name: a date format reads it as 31 January 2024, a
        // date-time format as 19753 seconds, which is 05:29:13 on 1 January 1970.
        EXPECT_NE(data::formatNumber(f, 0, 0, kJan31_2024).find_first_not_of(' '), std::string::npos) << n;
        std::string lower(n);
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, and plain char may be signed.
        for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Comparing pointers shows that both spellings reach the very same definition, not merely
        // an equal one.
        EXPECT_EQ(data::findFormat(lower), f) << n;
    }
}

// Text is set to the left and padded on the right, while numbers are set to the right, as the "
// -" and "   42" below show.
TEST_F(DataTest, CharacterFormatPadsAndCuts) {
    zor::FormatInfo info{};
    zor::HostFormat* dollar = nullptr;
    ASSERT_EQ(svc::xfrname()(nullptr, "$", 1, 70, &info, &dollar), 0);
    char buf[16] = {};
    ASSERT_EQ(svc::xfxpc()("ab", 2, dollar, buf, 5), 0);
    EXPECT_EQ(std::string(buf, 5), "ab   ");
    // A null character format is accepted too: the first three of the eight bytes are kept and the
    // call still returns 0, so cutting text is not an error.
    ASSERT_EQ(svc::xfxpc()("abcdefgh", 8, nullptr, buf, 3), 0);
    EXPECT_EQ(std::string(buf, 3), "abc");
    // A null numeric format is BEST; the MISSING character is used for missing values.
    data::setMissingCharacter('-');
    ASSERT_EQ(svc::xfxpn()(5, 0, nullptr, buf, missing()), 0);
    EXPECT_EQ(std::string(buf, 5), "    -");
    ASSERT_EQ(svc::xfxpn()(5, 0, nullptr, buf, 42), 0);
    EXPECT_EQ(std::string(buf, 5), "   42");
    // No width: nothing is written.
    buf[0] = '#';
    // Width 0 is refused with a negative return code here, unlike in formatNumber, which accepts
    // it. The marker set just before shows that the buffer was left untouched.
    EXPECT_LT(svc::xfxpn()(0, 0, nullptr, buf, 42), 0);
    EXPECT_EQ(buf[0], '#');
}

// Parsing works on the text alone, so this test does without the DataTest fixture.
TEST(FormatSpec, ParsesNameWidthDecimals) {
    struct Case {
        const char* text;
        const char* name;
        int width, decimals;
    };
    // A spec that starts with digits has no name and becomes F, so "8.2" is F with width 8 and 2
    // decimals. The closing point may be left out, and a width that is not given comes back as 0.
    const Case cases[] = {{"DATE9.", "DATE", 9, 0}, {"8.2", "F", 8, 2},         {"$10.", "$", 10, 0},
                          {"best.", "BEST", 0, 0},  {"percentn8.1", "PERCENTN", 8, 1}, {"YEAR", "YEAR", 0, 0},
                          {"12", "F", 12, 0}};
    for (const auto& c : cases) {
        auto parsedFormat = data::parseFormatSpec(c.text);
        ASSERT_TRUE(parsedFormat) << c.text;
        EXPECT_EQ(parsedFormat->name, c.name) << c.text;
        EXPECT_EQ(parsedFormat->width, c.width) << c.text;
        EXPECT_EQ(parsedFormat->decimals, c.decimals) << c.text;
    }
    // A refused spec gives an empty result, not a default format. Among those refused are a point
    // with neither name nor width, a letter where decimals belong, a second point after the
    // decimals, and a width as large as 99999.
    for (const char* bad : {"", ".", "9.x", "DATE9.2.", "a-b", "99999."}) EXPECT_FALSE(data::parseFormatSpec(bad)) << bad;
}

// The option is changed straight in the run options with no other call in between, so formatting
// has to pick up its current value. Erasing the entry brings back the point.
TEST_F(DataTest, MissingOptionGivesTheMissingCharacter) {
    runOptions().text["MISSING"] = "*";
    EXPECT_EQ(data::formatNumber(nullptr, 4, 0, data::missingValue()), "   *");
    runOptions().text.erase("MISSING");
    EXPECT_EQ(data::formatNumber(nullptr, 4, 0, data::missingValue()), "   .");
}
