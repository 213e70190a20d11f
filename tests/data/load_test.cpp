// Loading data sets: type inference, sidecars, missing values, malformed files.
#include <cmath>
#include <cstring>

#include "data_fixture.h"

using namespace minihost;
using data::DataError;
using data::OpenDataSet;
using data::VarType;

namespace {
// Compares the eight bytes of the double, not its value. A NaN is unequal even to itself, so ==
// could not tell one NaN pattern from another; here a value passes only with exactly the bits of
// kMissingBits.
bool isMissingPattern(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return bits == zor::kMissingBits;
}
}  // namespace

TEST_F(DataTest, InfersNumericAndCharacterColumns) {
    write("cars.csv",
          "Make,Price,Weight,Code\n"
          "Audi,30000,1.5e3,01\n"
          "BMW,,.,X\n"
          "\"Chevy, Inc\",12.5,-7,3\n");
    OpenDataSet* ds = open("cars");
    // ASSERT rather than EXPECT, as the lines below index columns 1 to 4 and must not run on a
    // smaller set. Column numbers start at 1, while row indexes such as text(0) start at 0.
    ASSERT_EQ(ds->variableCount(), 4);
    EXPECT_EQ(ds->observationCount(), 3);
    EXPECT_EQ(ds->column(1).type, VarType::Character);
    EXPECT_EQ(ds->column(1).length, 10);  // longest value "Chevy, Inc"
    EXPECT_EQ(ds->column(2).type, VarType::Numeric);
    EXPECT_EQ(ds->column(2).length, 8);
    EXPECT_EQ(ds->column(3).type, VarType::Numeric);
    // A column that turns out character after numeric rows keeps its texts as written.
    EXPECT_EQ(ds->column(4).type, VarType::Character);
    // "01" and "3" would read as numbers, but the "X" between them makes the column character. The
    // leading zero shows that the text was not rebuilt from a number 1.
    EXPECT_EQ(ds->column(4).text(0), "01");

    EXPECT_EQ(readNumbers(ds, 3)[0], 1500.0);
    // The second readNumbers has to start again at the first observation; the size check after it
    // would fail on a set still standing at its end.
    ds->rewind();
    auto price = readNumbers(ds, 2);
    ASSERT_EQ(price.size(), 3u);
    EXPECT_EQ(price[0], 30000.0);
    EXPECT_TRUE(isMissingPattern(price[1]));  // empty
    EXPECT_EQ(price[2], 12.5);
    EXPECT_TRUE(isMissingPattern(ds->column(3).number(1)));  // "."
}

TEST_F(DataTest, TextsThatAreNotNumbersMakeCharacterColumns) {
    // Each text makes its column character; "+5" and " 7 " are numbers, and "nan" (a missing
    // spelling of exported data) a missing one, never a NaN.
    write("t.csv", "a,b,c,d,e,f\n-nan,inf,1x,+5, 7 ,nan\n");
    OpenDataSet* ds = open("t");
    EXPECT_EQ(ds->column(6).type, VarType::Numeric);
    EXPECT_TRUE(isMissingPattern(ds->column(6).number(0)));
    // strtod would take "-nan" and "inf" as numbers and read the 1 of "1x", so these three pin a
    // stricter rule for what counts as a number.
    EXPECT_EQ(ds->column(1).type, VarType::Character);
    EXPECT_EQ(ds->column(2).type, VarType::Character);
    EXPECT_EQ(ds->column(3).type, VarType::Character);
    EXPECT_EQ(ds->column(4).type, VarType::Numeric);
    // A leading plus sign is accepted here, though std::from_chars would refuse one, and the
    // blanks around the 7 do not count.
    EXPECT_EQ(ds->column(4).number(0), 5.0);
    EXPECT_EQ(ds->column(5).number(0), 7.0);
}

TEST_F(DataTest, QuotedFieldsCrlfAndTrailingEmptyLines) {
    // Doubled quotes inside a quoted value stand for one quote, and the LF inside "two\nlines"
    // belongs to the value and ends no row. The file closes with two empty lines, one ended by
    // CRLF and one by a bare LF; they add no rows, which leaves 2 observations.
    write("q.csv", "name,note\r\n\"a \"\"quoted\"\" one\",\"two\nlines\"\r\nb,plain\r\n\r\n\n");
    OpenDataSet* ds = open("q");
    ASSERT_EQ(ds->observationCount(), 2);
    // Texts come back padded with blanks to their column's length, so they are trimmed before the
    // comparison: "plain" has 5 characters in a column that also holds the 9 of "two\nlines".
    EXPECT_EQ(support::trimTrailingBlanks(ds->column(1).text(0)), "a \"quoted\" one");
    EXPECT_EQ(support::trimTrailingBlanks(ds->column(2).text(0)), "two\nlines");
    EXPECT_EQ(support::trimTrailingBlanks(ds->column(2).text(1)), "plain");
}

TEST_F(DataTest, HeaderOnlyGivesNoObservations) {
    write("empty.csv", "x,y\n");
    OpenDataSet* ds = open("empty");
    EXPECT_EQ(ds->variableCount(), 2);
    EXPECT_EQ(ds->observationCount(), 0);
    // With no value to rule numbers out, a column counts as numeric.
    EXPECT_EQ(ds->column(1).type, VarType::Numeric);
}

TEST_F(DataTest, SidecarGivesLabelsTypesLengthsFormatsAndFlags) {
    // By inference alone 007 and 8 would make id numeric and lose the zeros; the "char" in the
    // sidecar keeps them. The sidecar names the column ID where the header has id, so this also
    // covers matching without regard to case.
    write("s.csv", "id,when,amount,flag\n007,2024-01-31,0.25,1\n8,2023-12-01,1,0\n");
    write("s.json", R"({
  "label": "Sales",
  "variables": [
    {"name": "ID", "type": "char", "length": 5, "label": "Identifier"},
    {"name": "when", "format": "date9."},
    {"name": "amount", "format": "PERCENTN8.1", "length": 8},
    {"name": "flag", "type": "num", "length": 3, "unusable": true}
  ],
  "sortedBy": ["-when", "id"],
  "sideDataAllowed": false,
  "validateVariables": true
})");
    OpenDataSet* ds = open("s");
    EXPECT_EQ(ds->table().label, "Sales");
    const auto& id = ds->column(1);
    EXPECT_EQ(id.type, VarType::Character);
    EXPECT_EQ(id.length, 5);
    // Length 5 from the sidecar wins over the longest value: the 3 characters of "007" are
    // followed by 2 blanks.
    EXPECT_EQ(id.text(0), "007  ");
    EXPECT_EQ(id.label, "Identifier");
    const auto& when = ds->column(2);
    EXPECT_EQ(when.type, VarType::Numeric);
    // 2024-01-01 is day 19723, and 30 days more give 19753.
    EXPECT_EQ(when.number(0), 19753.0);  // ISO date through the DATE format: days since 1970
    EXPECT_EQ(when.format.name, "DATE");
    EXPECT_EQ(when.format.width, 9);
    EXPECT_EQ(ds->column(3).format.name, "PERCENTN");
    EXPECT_EQ(ds->column(3).format.decimals, 1);
    EXPECT_EQ(ds->column(4).length, 3);
    EXPECT_TRUE(ds->column(4).unusable);
    // A sort key is the column number counted from 1, negative for descending, in the order of
    // sortedBy: "-when" is column 2 and gives -2, "id" is column 1 and gives 1.
    EXPECT_EQ(ds->sortKeys(), (std::vector<int32_t>{-2, 1}));
    EXPECT_FALSE(ds->table().sideDataAllowed);
    EXPECT_TRUE(ds->table().validateVariables);
}

TEST_F(DataTest, IsoDateTimesAndTimesConvertThroughTheirFormat) {
    write("d.csv", "dt,t\n2024-01-01T10:30:00,10:30:15.5\n1970-01-02 00:00,00:01\n");
    write("d.json", R"({"variables": [{"name": "dt", "format": "DATETIME18."}, {"name": "t", "format": "TIME8."}]})");
    OpenDataSet* ds = open("d");
    // Day 19723 is 2024-01-01; its seconds plus those of 10:30 give 1704105000. The second row has
    // a blank in place of the T and no seconds, and is read the same way.
    EXPECT_EQ(ds->column(1).number(0), 19723.0 * 86400 + 10 * 3600 + 30 * 60);
    EXPECT_EQ(ds->column(1).number(1), 86400.0);
    EXPECT_EQ(ds->column(2).number(0), 10 * 3600 + 30 * 60 + 15.5);
    // Two parts are hours and minutes, not minutes and seconds: 00:01 is 60 seconds past midnight.
    EXPECT_EQ(ds->column(2).number(1), 60.0);
}

TEST_F(DataTest, ShortNumericsKeepTheTopBytes) {
    write("n.csv", "x\n0.1\n");
    write("n.json", R"({"variables": [{"name": "x", "length": 4}]})");
    OpenDataSet* ds = open("n");
    double full = 0.1;
    uint64_t bits;
    std::memcpy(&bits, &full, 8);
    // Length 4 keeps the upper 4 of the 8 bytes and sets the rest to zero: 0.1 is
    // 0x3FB999999999999A and becomes 0x3FB9999900000000, slightly below 0.1. The cut is exact, so
    // the comparison below needs no tolerance.
    bits &= 0xFFFFFFFF00000000ull;
    double expected;
    std::memcpy(&expected, &bits, 8);
    EXPECT_EQ(ds->column(1).number(0), expected);
}

TEST_F(DataTest, LoadsOncePerProgramRun) {
    write("once.csv", "x\n1\n");
    OpenDataSet* a = open("once");
    write("once.csv", "x\n2\n3\n");  // changed on disk: the loaded contents stay
    // A name without a library means WORK, so both opens reach the same member. Each open gives
    // its own OpenDataSet, but the two share one loaded table, which is why the addresses differ
    // for the sets and agree for the tables.
    OpenDataSet* b = open("WORK.ONCE");
    EXPECT_NE(a, b);
    EXPECT_EQ(&a->table(), &b->table());
    EXPECT_EQ(b->observationCount(), 1);
    // After the reset the library is defined again before the name is used, and the next open
    // reads the disk: the rewritten file has two observations. The pointers a and b are not used
    // from here on.
    data::resetProgramRun();
    data::defineLibrary("work", dir_);
    EXPECT_EQ(open("once")->observationCount(), 2);
}

TEST_F(DataTest, NamesMatchCaseBlindAndLibrariesAreFolders) {
    std::filesystem::create_directories(dir_ / "lib2");
    // Both the stem and the extension of the file differ in case from what is asked for, while
    // name() gives the library and the member in capitals.
    write("lib2/Mixed.CSV", "v\n1\n");
    data::defineLibrary("mylib", dir_ / "lib2");
    OpenDataSet* ds = open("MYLIB.mixed");
    EXPECT_EQ(ds->name(), "MYLIB.MIXED");
    EXPECT_EQ(ds->observationCount(), 1);
}

// Every malformed file is a 990/4 error that names the file and, where there is one, the line.
struct MalformedCase {
    // Labels failures and, with other characters turned into underscores, names the test, so two
    // cases must differ in their letters or digits.
    const char* what;
    const char* csv;
    const char* sidecar;  // nullptr: none
    const char* reasonPart;
    const char* file = nullptr;  // file the reason names; nullptr: the sidecar when there is one
};

class MalformedTest : public DataTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedTest, IsAnErrorNamingFileAndLine) {
    const auto& c = GetParam();
    write("bad.csv", c.csv);
    if (c.sidecar) write("bad.json", c.sidecar);
    try {
        open("bad");
        // FAIL returns from the test, so the reload at the end is reached only after a DataError.
        FAIL() << c.what << ": no error";
    } catch (const DataError& e) {
        EXPECT_EQ(e.number(), 4);
        // The inserts are the data set's full name and the reason, in that order. The ASSERT keeps
        // the two indexes below in range.
        ASSERT_EQ(e.inserts().size(), 2u);
        EXPECT_EQ(std::get<std::string>(e.inserts()[0]), "WORK.BAD");
        const auto& reason = std::get<std::string>(e.inserts()[1]);
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << c.what << ": " << reason;
        // An explicit file wins, then the sidecar if the case has one, then the CSV. "text in a
        // numeric variable" needs the first: it has a sidecar, but the value at fault stands in
        // bad.csv.
        const char* file = c.file ? c.file : c.sidecar ? "bad.json" : "bad.csv";
        EXPECT_NE(reason.find(file), std::string::npos) << reason;
    }
    // Nothing of the file was kept: a corrected file loads.
    write("bad.csv", "a\n1\n");
    // A sidecar left behind would still apply to the corrected file. remove just returns false
    // where the case wrote none.
    std::filesystem::remove(dir_ / "bad.json");
    EXPECT_EQ(open("bad")->observationCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedTest,
    ::testing::Values(
        MalformedCase{"ragged row", "a,b\n1,2\n3\n4,5\n", nullptr, "line 3: 1 values where the header row names 2"},
        MalformedCase{"too many values", "a,b\n1,2,3\n", nullptr, "line 2: 3 values"},
        MalformedCase{"empty line inside", "a,b\n1,2\n\n4,5\n", nullptr, "line 3: an empty line"},
        MalformedCase{"line after quoted break", "a,b\n\"x\ny\",2\n3\n", nullptr, "line 4:"},
        MalformedCase{"unclosed quote", "a,b\n1,\"2\n", nullptr, "line 2: a quoted value is not closed"},
        MalformedCase{"duplicate name", "a,A\n1,2\n", nullptr, "line 1: variable A is named twice"},
        MalformedCase{"empty name", "a,,c\n1,2,3\n", nullptr, "line 1: the header row names no variable for column 2, after a"},
        MalformedCase{"empty first name", "\n1\n", nullptr, "line 1: an empty variable name"},
        MalformedCase{"no header", "", nullptr, "line 1: no header row"},
        MalformedCase{"text in a numeric variable", "a\n1\nx\n", R"({"variables":[{"name":"a","type":"num"}]})",
                      "line 3: value 'x' of numeric variable a", "bad.csv"},
        MalformedCase{"invalid JSON", "a\n1\n", "{\n  \"label\": \"x\",\n  oops\n}", "line 3, column 3: not valid JSON (object key - invalid literal"},
        MalformedCase{"unknown format", "a\n1\n", "{\"variables\": [\n  {\"name\": \"a\", \"format\": \"NOSUCH8.\"}\n]}",
                      "line 2: variable a: unknown format NOSUCH; the formats known are $, BEST, F, PERCENTN, COMMA, DOLLAR, DATE,"},
        MalformedCase{"misspelt format", "a\n1\n", R"({"variables":[{"name":"a","format":"DOLAR12."}]})",
                      "unknown format DOLAR. Did you mean DOLLAR?"},
        MalformedCase{"unknown key", "a\n1\n", "{\"labels\": \"x\"}", "unknown key \"labels\""},
        MalformedCase{"unknown variable", "a\n1\n", R"({"variables":[{"name":"zz"}]})", "variable zz is not a column"},
        MalformedCase{"bad type", "a\n1\n", R"({"variables":[{"name":"a","type":"date"}]})", "\"type\" must be"},
        MalformedCase{"bad numeric length", "a\n1\n", R"({"variables":[{"name":"a","type":"num","length":2}]})",
                      "numeric length must be 3 to 8"},
        MalformedCase{"format of the wrong kind", "a\n1\n", R"({"variables":[{"name":"a","type":"char","format":"DATE9."}]})",
                      "does not suit a character variable"},
        MalformedCase{"sortedBy unknown", "a\n1\n", R"({"sortedBy":["b"]})", "sortedBy names b"}),
    [](const auto& info) {
        // GoogleTest takes no blanks or punctuation in a parameter name, so "ragged row" becomes
        // "ragged_row". The cast matters because isalnum is undefined for negative char values.
        std::string n = info.param.what;
        for (auto& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(DataTest, UnknownLibraryOrMemberIs990_4) {
    // Gives the reason of the refusal, or "no error" when the open succeeds, a text that none of
    // the searches below finds.
    auto reasonOf = [&](const std::string& name) {
        try {
            open(name);
        } catch (const DataError& e) {
            EXPECT_EQ(e.number(), 4);
            return std::get<std::string>(e.inserts()[1]);
        }
        return std::string("no error");
    };
    EXPECT_NE(reasonOf("nolib.x").find("library NOLIB is not defined"), std::string::npos);
    EXPECT_NE(reasonOf("absent").find("absent.csv: no such file"), std::string::npos);
    // The name itself is refused, before it could be taken as a path that leaves the library's
    // folder.
    EXPECT_NE(reasonOf("../etc").find("not a valid data-set name"), std::string::npos);
}

// A column read as text only because of a few values that are not numbers (more of its values
// are numbers) gets one warning (990/105): its file, the first such value and its line, how
// many there are. A column of texts gets none, nor one its sidecar types.
TEST_F(DataTest, AFewTextsInANumberColumnAreWarnedOf) {
    std::string big = "id,score,name\n";
    for (int i = 0; i < 3000; ++i)
        big += std::to_string(i) + "," + (i == 2500 ? "12.3.4" : i == 2600 ? "n.a." : std::to_string(i % 97)) + ",n" +
               std::to_string(i) + "\n";
    write("big.csv", big);
    // In column a the empty value counts neither as text nor as number: 1 text stands against 2
    // numbers, so it is warned of.
    write("first.csv", "a,b\nx,1\n2,2\n,3\n4,4\n");
    // Two texts against two numbers: the numbers are not more, so no warning is due.
    write("texts.csv", "c\nfoo\n1\nbar\n2\n");
    write("typed.csv", "a,b\nx,1\n2,2\n3,3\n");
    write("typed.json", R"({"variables": [{"name": "a", "type": "char"}]})");
    struct Case {
        const char* name;
        const char* variable;  // "" when no warning is wanted
        int64_t texts, line;
        const char* value;
        int64_t numbers;
        std::vector<std::string> advice;  // in the advice that ends the warning, in order
    };
    for (const Case& c : {Case{"big", "score", 2, 2502, "12.3.4", 2998,
                               {"The sidecar entry {\"name\": \"score\", \"missing\": [\"n.a.\"]} in ",
                                "reads 'n.a.' (line 2602) as missing values. The entry refuses 1 value, which must be changed "
                                "(or written empty) for the column to be read: '12.3.4' (line 2502)."}},
                          Case{"first", "a", 1, 2, "x", 2,
                               {"Change it to a number, or write it empty or as '.', NA, N/A, NaN or null, which read as "
                                "missing: 'x' (line 2)."}},
                          Case{"texts", "", 0, 0, "", 0, {}}, Case{"typed", "", 0, 0, "", 0, {}}}) {
        SCOPED_TRACE(c.name);
        // The messages of the earlier cases are still in the list, so only those added by this
        // open are looked at.
        const size_t before = messages().size();
        OpenDataSet* ds = open(c.name);
        ASSERT_NE(ds, nullptr);
        std::vector<LoggedMessage> warned;
        for (size_t k = before; k < messages().size(); ++k)
            if (messages()[k].number == 105) warned.push_back(messages()[k]);
        if (*c.variable == '\0') {
            // The streamed part is evaluated only when the check fails, so front() is not called
            // on an empty vector.
            EXPECT_TRUE(warned.empty()) << warned.front().text;
            continue;
        }
        ASSERT_EQ(warned.size(), 1u);
        const auto& in = warned[0].inserts;
        ASSERT_EQ(in.size(), 7u);
        EXPECT_EQ(std::get<std::string>(in[0]), c.variable);
        EXPECT_EQ(std::get<std::string>(in[1]), (dir_ / (std::string(c.name) + ".csv")).string());
        EXPECT_EQ(std::get<int64_t>(in[2]), c.texts);
        EXPECT_EQ(std::get<int64_t>(in[3]), c.line);
        EXPECT_EQ(std::get<std::string>(in[4]), c.value);
        EXPECT_EQ(std::get<int64_t>(in[5]), c.numbers);
        size_t from = 0;
        for (const std::string& part : c.advice) {
            // The search goes on from where the last part began, which enforces the order. After a
            // miss, from is npos and the later parts fail too.
            from = std::get<std::string>(in[6]).find(part, from);
            EXPECT_NE(from, std::string::npos) << std::get<std::string>(in[6]) << "\nlacks: " << part;
        }
        EXPECT_EQ(warned[0].level, 'W');
    }
}
