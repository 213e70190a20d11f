// Dates, times and date-times in a CSV file written as their sidecar format writes them
// (20/11/2025 under DDMMYY10.): each reads as its value, or the file is refused with the line and
// the forms the format reads; and a column of dates with the year last without a sidecar is
// warned of with the entry that reads it, day or month first as its values tell.
#include <cctype>
#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include "data_fixture.h"
#include "minihost/data/formats.h"
#include "minihost/support/text_util.h"

using namespace minihost;
using data::DataError;
using data::OpenDataSet;
using data::VarType;

namespace {

// Days since 1 January 1970, counted by the standard library.
double day(int y, unsigned m, unsigned d) {
    return std::chrono::sys_days{std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d}}
        .time_since_epoch()
        .count();
}
double at(int y, unsigned m, unsigned d, int h, int mi, double s) { return day(y, m, d) * 86400 + h * 3600 + mi * 60 + s; }

struct ReadCase {
    const char* format;  // the sidecar's format
    const char* text;    // the value in the file
    std::optional<double> value;  // nullopt: refused
    // The format written back in this width gives the text again (0: not checked).
    int width = 0;
};

const double kNov20 = day(2025, 11, 20);

const ReadCase kReads[] = {
    // Day, month and year, either order, with the separators the formats write or read.
    {"DDMMYY10.", "20/11/2025", kNov20, 10},
    {"DDMMYY10.", "20-11-2025", kNov20},
    {"DDMMYY10.", "20.11.2025", kNov20},
    {"DDMMYY8.", "20/11/25", kNov20, 8},
    {"DDMMYY10.", "1/2/2025", day(2025, 2, 1)},
    {"DDMMYY10.", " 29/02/2024 ", day(2024, 2, 29)},
    {"DDMMYY10.", "2025-11-20", kNov20},  // the ISO form besides
    {"DDMMYY10.", "20000", 20000.0},      // a number is the value stored
    {"DDMMYY10.", "31/02/2025", std::nullopt},
    {"DDMMYY10.", "29/02/2025", std::nullopt},
    {"DDMMYY10.", "00/11/2025", std::nullopt},
    {"DDMMYY10.", "11/20/2025", std::nullopt},
    {"DDMMYY10.", "20/11-2025", std::nullopt},
    {"DDMMYY10.", "20/11/202", std::nullopt},
    {"DDMMYY10.", "20NOV2025", std::nullopt},
    {"MMDDYY10.", "11/20/2025", kNov20, 10},
    {"MMDDYY8.", "11/20/25", kNov20, 8},
    {"MMDDYY10.", "20/11/2025", std::nullopt},
    {"EURDFDD10.", "20.11.2025", kNov20, 10},
    // Two-digit years fall in 1926 to 2025.
    {"DDMMYY8.", "01/01/26", day(1926, 1, 1)},
    {"DDMMYY8.", "31/12/99", day(1999, 12, 31)},
    {"DDMMYY8.", "01/01/00", day(2000, 1, 1)},
    {"DDMMYY8.", "31/12/25", day(2025, 12, 31)},
    // The main forms.
    {"DATE9.", "20NOV2025", kNov20, 9},
    {"DATE7.", "20nov25", kNov20},
    {"DATE9.", "31FEB2025", std::nullopt},
    {"DATE9.", "20NOX2025", std::nullopt},
    {"DATE9.", "20NOV", std::nullopt},
    {"DATETIME18.", "20NOV2025:10:30:00", at(2025, 11, 20, 10, 30, 0), 18},
    {"DATETIME16.", "20NOV25:10:30", at(2025, 11, 20, 10, 30, 0)},
    {"DATETIME22.2", "20NOV2025:10:30:00.25", at(2025, 11, 20, 10, 30, 0.25)},
    {"DATETIME18.", "20NOV2025", at(2025, 11, 20, 0, 0, 0)},
    {"DATETIME18.", "20NOV2025:24:00:00", std::nullopt},
    {"DATETIME18.", "20NOV2025:10:60:00", std::nullopt},
    {"MONYY7.", "NOV2025", day(2025, 11, 1), 7},
    {"MONYY5.", "NOV25", day(2025, 11, 1), 5},
    {"MONYY7.", "NOV2O25", std::nullopt},
    {"MONYY7.", "Nov 2025", day(2025, 11, 1)},
    {"MONYY7.", "November 2025", day(2025, 11, 1)},
    {"MONYY7.", "Nov-2025", day(2025, 11, 1)},
    {"MONYY7.", "nov-25", day(2025, 11, 1)},
    {"MONYY7.", "Nov 25", std::nullopt},
    {"YYMMDD8.", "25-11-20", kNov20, 8},
    {"TIME8.", "10:30:00", 37800.0, 8},
    {"TIME8.", "-1:00:00", -3600.0, 8},
    {"TIME10.", "100:00:00", 360000.0, 10},
    {"TIME8.", "10:61:00", std::nullopt},
    {"TOD8.", "10:30:00", 37800.0, 8},
    {"TOD8.", "10:30 PM", std::nullopt},
    {"HHMM5.", "8:30", 30600.0, 5},
    {"MMSS8.", "630:00", 37800.0, 6},
    {"TIMEAMPM11.", "10:30:00 AM", 37800.0, 11},
    {"TIMEAMPM11.", "12:00:00 AM", 0.0, 11},
    {"TIMEAMPM8.", "1:15 pm", 47700.0},
    {"TIMEAMPM11.", "12 PM", 43200.0},
    {"TIMEAMPM11.", "13:00 PM", std::nullopt},
    // Dates in words: the weekday must be the date's.
    {"WEEKDATE29.", "Thursday, November 20, 2025", kNov20, 29},
    {"WEEKDATE17.", "Thu, Nov 20, 2025", kNov20, 17},
    {"WEEKDATE29.", "Friday, November 20, 2025", std::nullopt},
    {"WEEKDATX29.", "Thursday, 20 November 2025", kNov20, 29},
    {"WORDDATE18.", "November 20, 2025", kNov20, 18},
    {"WORDDATE12.", "Nov 20, 2025", kNov20, 12},
    {"WORDDATX18.", "20 November 2025", kNov20, 18},
    {"NLDATM30.", "November 20, 2025 10:30:00", at(2025, 11, 20, 10, 30, 0), 30},
    {"NLDATMAP32.", "November 20, 2025 10:30:00 PM", at(2025, 11, 20, 22, 30, 0), 32},
    // Months, quarters and eras: their first day.
    {"MMYY7.", "11M2025", day(2025, 11, 1), 7},
    {"MMYYS7.", "11/2025", day(2025, 11, 1), 7},
    {"YYMMD7.", "2025-11", day(2025, 11, 1), 7},
    {"YYMMD7.", "2025-13", std::nullopt},
    {"YYMON7.", "2025NOV", day(2025, 11, 1), 7},
    {"YYQ6.", "2025Q4", day(2025, 10, 1), 6},
    {"YYQ6.", "2025Q5", std::nullopt},
    {"YYQR7.", "2025QIV", day(2025, 10, 1), 7},
    {"YYQRN6.", "2025II", day(2025, 4, 1), 6},
    {"NENGO10.", "R.07/11/20", kNov20, 10},
    {"NENGO10.", "H.31/04/30", day(2019, 4, 30), 10},
    {"NENGO10.", "H.31/05/01", std::nullopt},  // that day is of the next era
    // Date-time formats read the date at midnight or the period's first day in seconds.
    {"DTDATE9.", "20NOV2025", at(2025, 11, 20, 0, 0, 0), 9},
    {"DTMONYY7.", "NOV2025", at(2025, 11, 1, 0, 0, 0), 7},
    {"DTWKDATX29.", "Thursday, 20 November 2025", at(2025, 11, 20, 0, 0, 0), 29},
    {"DTYYQC6.", "2025:4", at(2025, 10, 1, 0, 0, 0), 6},
    // Dates written as digits alone: read by the formats whose parts are numbers, in their
    // order; refused by a format that would read them as a count of days or seconds.
    {"YYMMDD10.", "20251120", kNov20},
    {"YYMMDD6.", " 251120", kNov20},
    {"YYMMDD10.", "20251131", std::nullopt},
    {"YYMMDD10.", "20412", 20412.0},
    {"DDMMYY10.", "20112025", kNov20},
    {"DDMMYY6.", "201125", kNov20},
    {"MMDDYY10.", "11202025", kNov20},
    {"DATE9.", "20251120", std::nullopt},
    {"DATETIME18.", "20251120", std::nullopt},
    {"DATE9.", "2025112", 2025112.0},
    // Month names after the day with hyphens or blanks, before it without a comma.
    {"DATE11.", "20-Nov-2025", kNov20},
    {"DATE9.", "20-NOV-25", kNov20},
    {"DATE11.", "20 Nov 2025", kNov20},
    {"WORDDATE18.", "Nov 20 2025", kNov20},
    {"WORDDATE18.", "Nov 31 2025", std::nullopt},
    // Date-times with a zone: the instant in UTC.
    {"DATETIME18.", "2025-11-20T10:30:00Z", at(2025, 11, 20, 10, 30, 0)},
    {"DATETIME18.", "2025-11-20T10:30:00+01:00", at(2025, 11, 20, 9, 30, 0)},
    {"DATETIME18.", "2025-11-20 10:30-0500", at(2025, 11, 20, 15, 30, 0)},
    {"DATETIME18.", "2025-11-20T23:30:00.5-02", at(2025, 11, 21, 1, 30, 0.5)},
    {"DATETIME18.", "2025-11-20Z", std::nullopt},
    {"DATETIME18.", "2025-11-20T10:30:00+25:00", std::nullopt},
    // Amounts as the formats of numbers write them, and as exports write money.
    {"PERCENTN8.1", "1,234.5", 1234.5},
    {"PERCENTN8.1", "1,234.5%", 12.345},
    {"COMMA12.", "(30)", -30.0},
    {"COMMA12.2", "\xE2\x82\xAC" "3.40", 3.4},
    {"COMMA12.2", "3.40 \xE2\x82\xAC", 3.4},
    {"COMMA12.2", "(\xC2\xA3" "1,250.00)", -1250.0},
    {"DOLLAR12.2", "$1,250.00", 1250.0},
    {"DOLLAR12.2", "($1,250.00)", -1250.0},
    {"DOLLAR12.2", "-$5", -5.0},
    {"DOLLAR12.2", "$-5", -5.0},
    {"DOLLAR12.2", "\xE2\x82\xAC" "3.40", std::nullopt},
    {"DOLLAR12.2", "$", std::nullopt},
    {"DOLLAR12.2", "(30", std::nullopt},
    // What names no one day is not read: a weekday, a month's name alone.
    {"DOWNAME9.", "Thursday", std::nullopt},
    {"MONNAME9.", "November", std::nullopt},
};

class WrittenDates : public DataTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(WrittenDates, ReadAsTheFormatWritesThemOrRefusedWithTheLine) {
    const ReadCase& c = GetParam();
    write("d.csv", std::string("n,d\n1,0\n2,\"") + c.text + "\"\n");
    write("d.json", std::string("{\"variables\": [\n  {\"name\": \"d\", \"format\": \"") + c.format + "\"}\n]}");
    if (!c.value) {
        try {
            open("d");
            FAIL() << c.format << " read '" << c.text << "'";
        } catch (const DataError& e) {
            EXPECT_EQ(e.number(), 4);
            const auto& reason = std::get<std::string>(e.inserts()[1]);
            EXPECT_NE(reason.find("d.csv, line 3: value '"), std::string::npos) << reason;
            EXPECT_NE(reason.find("d.json (line 2) makes it numeric by its format"), std::string::npos) << reason;
        }
        return;
    }
    OpenDataSet* ds = open("d");
    ASSERT_NE(ds, nullptr);
    ASSERT_EQ(ds->column(2).type, VarType::Numeric);
    EXPECT_DOUBLE_EQ(ds->column(2).number(1), *c.value) << c.format << " " << c.text;
    if (c.width > 0) {
        const auto parsed = data::parseFormatSpec(c.format);
        ASSERT_TRUE(parsed);
        const std::string written = data::formatNumber(data::findFormat(parsed->name), c.width, parsed->decimals, *c.value);
        EXPECT_EQ(std::string(support::trimBlanks(written)), std::string(support::trimBlanks(c.text)));
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, WrittenDates, ::testing::ValuesIn(kReads), [](const auto& info) {
    std::string n = std::string(info.param.format) + "_" + info.param.text + "_" + std::to_string(info.index);
    for (auto& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// A refused value names the forms its format reads, as that format writes them.
TEST_F(DataTest, ARefusedDateNamesTheFormsItsFormatReads) {
    const struct {
        const char* format;
        const char* text;
        const char* forms;
    } cases[] = {
        {"DDMMYY10.", "31/02/2025", "which reads numbers and dates written as 2024-03-01, 20/11/2025, 20/11/25, 20112025 or 201125"},
        {"EURDFDD10.", "31.02.2025", "which reads numbers and dates written as 2024-03-01, 20.11.2025, 20.11.25, 20112025 or 201125"},
        {"DATE9.", "03/01/2024",
         "which reads numbers and dates written as 2024-03-01, 20NOV2025, 20NOV25, 20-NOV-2025, 20-NOV-25 or 20 November 2025"},
        {"YYMMDD10.", "2025/11/20", "which reads numbers and dates written as 2024-03-01, 2025-11-20, 25-11-20, 20251120 or 251120"},
        {"DATETIME18.", "x",
         "which reads numbers and dates with times written as 2024-03-01T10:30:00, 20NOV2025:10:30:00, 20NOV25:10:30:00, "
         "20NOV2025:10:30, 20NOV25:10:30, 20NOV2025 or 20NOV25"},
        {"TIMEAMPM11.", "x", "which reads numbers and times written as 10:30:00, 10:30:00 AM, 10:30 AM or 10 AM"},
        {"WEEKDATE29.", "x", "2024-03-01, Thursday, November 20, 2025 or Thursday, November 20, 25"},
        {"NENGO10.", "x", "2024-03-01, R.07/11/20 or R07/11/20"},
        {"DOWNAME9.", "Thursday", "which reads numbers and dates written as 2024-03-01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        write("d.csv", std::string("d\n") + c.text + "\n");
        write("d.json", std::string("{\"variables\": [{\"name\": \"d\", \"format\": \"") + c.format + "\"}]}");
        try {
            open("d");
            ADD_FAILURE() << "read";
        } catch (const DataError& e) {
            const auto& reason = std::get<std::string>(e.inserts()[1]);
            EXPECT_NE(reason.find(std::string("line 2: value '") + c.text + "'"), std::string::npos) << reason;
            EXPECT_NE(reason.find(c.forms), std::string::npos) << reason;
        }
    }
}

// Without a sidecar, a column of dates with the year last is text with one warning: the first
// value and its line, and the sidecar entry that reads it, day first or month first as the
// values rule out the other order, both where they do not, and what rules out both.
TEST_F(DataTest, DatesWithTheYearLastAreWarnedOfWithTheEntryThatReadsThem) {
    const struct {
        const char* name;
        const char* values;  // one a line after the header "d"
        int number;          // 990/number; 0: no warning
        std::vector<std::string> parts;
    } cases[] = {
        {"dayfirst", "01/02/2025\n20/11/2025\n03/04/25\n", 177,
         {"Variable d of ", "holds dates with the year last (3 of them, the first at line 2: '01/02/2025')",
          "They are written day first ('20/11/2025' at line 3 is not a date read month first)",
          "{\"name\": \"d\", \"format\": \"DDMMYY10.\"}", "(a new file: {\"variables\": [{\"name\": \"d\", \"format\": \"DDMMYY10.\"}]})"}},
        {"monthfirst", "01/02/2025\n11/20/2025\n", 177,
         {"They are written month first ('11/20/2025' at line 3 is not a date read day first)",
          "{\"name\": \"d\", \"format\": \"MMDDYY10.\"}"}},
        {"dots", "20.11.2025\n1.2.2025\n", 177, {"the first at line 2: '20.11.2025'", "DDMMYY10."}},
        {"february", "29/02/2024\n02/29/2024\n30/01/2024\n", 178,
         {"Neither order reads them all: '02/29/2024' (line 3) is not a date read day first, '29/02/2024' (line 2) not one read "
          "month first",
          "{\"name\": \"d\", \"format\": \"DDMMYY10.\"} reads them as dates written day first, {\"name\": \"d\", \"format\": "
          "\"MMDDYY10.\"} as dates written month first"}},
        {"either", "01/02/2025\n12/11/2025\n05.06.07\n", 178,
         {"(3 of them, the first at line 2: '01/02/2025')",
          "Each of them is a date read day first and read month first: the values do not tell which is meant.",
          "DDMMYY10.", "MMDDYY10."}},
        // A few such values among numbers.
        {"amongnumbers", "1\n2\n20/11/2025\n", 177, {"(1 of them, the first at line 4: '20/11/2025')"}},
        // Not dates: a one-digit year, a day and month that are no date either way.
        {"notdates", "12.3.4\n1\n2\n", 105, {"'12.3.4'"}},
        {"nodate", "31/31/2025\n1\n2\n", 105, {"'31/31/2025'"}},
        {"texts", "a\nb\n20/11/2025\n", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(std::string(c.name) + ".csv", std::string("d\n") + c.values);
        const size_t before = messages().size();
        OpenDataSet* ds = open(c.name);
        ASSERT_NE(ds, nullptr);
        EXPECT_EQ(ds->column(1).type, VarType::Character);
        std::vector<LoggedMessage> warned;
        for (size_t k = before; k < messages().size(); ++k)
            if (messages()[k].level == 'W') warned.push_back(messages()[k]);
        if (c.number == 0) {
            EXPECT_TRUE(warned.empty()) << warned.front().text;
            continue;
        }
        ASSERT_EQ(warned.size(), 1u);
        EXPECT_EQ(warned[0].set, 990);
        EXPECT_EQ(warned[0].number, c.number) << warned[0].text;
        size_t from = 0;
        for (const std::string& part : c.parts) {
            from = warned[0].text.find(part, from);
            EXPECT_NE(from, std::string::npos) << warned[0].text << "\nlacks: " << part;
            if (from == std::string::npos) break;
        }
    }
}

// The entry the warning names reads the column: with it the dates are numbers, and no warning.
TEST_F(DataTest, TheEntryTheWarningNamesReadsTheColumn) {
    write("v.csv", "d\n01/02/2025\n20/11/2025\n");
    write("v.json", R"({"variables": [{"name": "d", "format": "DDMMYY10."}]})");
    const size_t before = messages().size();
    OpenDataSet* ds = open("v");
    ASSERT_EQ(ds->column(1).type, VarType::Numeric);
    EXPECT_EQ(ds->column(1).number(0), day(2025, 2, 1));
    EXPECT_EQ(ds->column(1).number(1), kNov20);
    EXPECT_EQ(messages().size(), before);
}

}  // namespace
