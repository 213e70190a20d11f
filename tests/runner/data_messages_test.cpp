// Data as spreadsheets and other tools export them, through the real procedures in process, in
// files over 1,024 rows: a column read as text gets one warning that names the variable, how
// many values make it text, the first with its line, and what reads them, however many there
// are and wherever the first stands; missing-value spellings read as missing; a file separated
// by semicolons is named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "minihost/runner/runner.h"

#if HAVE_PROCEDURE_MODULES
namespace {

namespace fs = std::filesystem;
using minihost::LoggedMessage;
using minihost::RunResult;
using minihost::Runner;

// One row of the table that drives OneWarningSaysWhyAndWhatReadsThem: the test writes b.csv from
// rows and value, adds the sidecar if there is one, runs program, and compares the first warning
// or error with first, parts, line and column. A new form of data needs only a new row, because
// the test body holds nothing specific to a case.
struct DataCase {
    const char* name;
    int rows;
    std::string (*value)(int row);  // the value of y in row `row` (0-based), as written in the file
    const char* sidecar;            // b.json, "" for none
    const char* program;
    // An empty string means that the step must give no warning and no error; parts, line and
    // column are then not looked at.
    const char* first;  // "SET/NUMBER LEVEL: " and the start of the step's first message; "" for none
    // Each part is searched from where the one before it was found, so the order in the table has
    // to follow the order in the message.
    std::vector<std::string> parts;  // in that message's text, in order
    int line, column;
    // The step's own code. The histogram cases that warn expect 112, since no numbers are left to
    // plot, while the series cases expect 0: there a text column brings the warning alone.
    int returnCode;
};

// Whole numbers from 0 to 96, repeating: row 0 gives "0", row 98 gives "1". Cases built on it are
// numeric except for the values they replace.
std::string number(int row) { return std::to_string(row % 97); }
// Pads to two digits, 7 to "07" and 12 to "12", for days and months.
std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
// Day first: 01/01/2025, 02/02/2025 ... 13/01/2025 in row 12.
std::string dayFirst(int row) { return two(1 + row % 28) + "/" + two(1 + row % 12) + "/2025"; }

// Needs y as a number, so a y read as text stops the step from succeeding.
const char* const kHistogram = "proc qvplot data=b;\n  histogram y;\nrun;\n";
// Puts y, the column under test, on the x axis, and the row number x on the y axis.
const char* const kSeries = "proc qvplot data=b;\n  series x=y y=x;\nrun;\n";

const DataCase kCases[] = {
    {"FirstRowOfALargeFile", 1025, [](int r) { return r == 0 ? std::string("oops0") : number(r); }, "", kHistogram,
     "990/105 W: Variable y of ", {"(1 of them, the first at line 2: 'oops0'); 1024 of its values are numbers"}, 1, 18,
     112},
    {"ElevenValues", 1500, [](int r) { return r >= 11 && r <= 21 ? "oops" + std::to_string(r) : number(r); }, "",
     kHistogram, "990/105 W: Variable y of ", {"(11 of them, the first at line 13: 'oops11'); 1489 of its values"}, 1,
     18, 112},
    {"ManyValuesFirstInTheLastRow", 3000, [](int r) { return r % 7 == 6 || r == 2999 ? "n.a." : number(r); }, "",
     kHistogram, "990/105 W: Variable y of ", {"(429 of them, the first at line 8: 'n.a.')"}, 1, 18, 112},
    {"OneValueInTheLastRow", 5000, [](int r) { return r == 4999 ? std::string("?") : number(r); }, "", kHistogram,
     "990/105 W: Variable y of ", {"(1 of them, the first at line 5001: '?'); 4999 of its values are numbers"}, 1, 18,
     112},
    // The missing-value spellings of exported data are missing numbers: no warning at all.
    {"MissingSpellings", 2000,
     [](int r) {
         // Every fifth row takes the next spelling: row 0 the empty field, row 5 ".", row 10 "NA",
         // and row 40 starts over. Over 2000 rows that is 400 missing values, 50 of each spelling,
         // among 1600 numbers.
         static const char* kMissing[] = {"", ".", "NA", "N/A", "NaN", "null", "na", "NULL"};
         return r % 5 == 0 ? std::string(kMissing[(r / 5) % 8]) : number(r);
     },
     "", kHistogram, "", {}, 0, 0, 0},
    {"PercentSigns", 1200, [](int r) { return number(r) + ".5%"; }, "", kHistogram, "990/171 W: Variable y of ",
     {"1200 of its values end in a percent sign (the first at line 2: '0.5%')",
      "{\"name\": \"y\", \"format\": \"PERCENTN8.1\"}", "(a new file"},
     1, 18, 112},
    {"PercentSignsReadByTheSidecar", 1200, [](int r) { return number(r) + ".5%"; },
     R"({"variables": [{"name": "y", "format": "PERCENTN8.1"}]})", kHistogram, "", {}, 0, 0, 0},
    {"ThousandsSeparators", 1100, [](int r) { return "\"" + std::to_string(1 + r % 9) + ",234.5\""; }, "", kHistogram,
     "990/172 W: Variable y of ", {"1100 of its values group their digits with commas (the first at line 2: '1,234.5')",
      "{\"name\": \"y\", \"format\": \"COMMA12.\"}"},
     1, 18, 112},
    {"ThousandsReadByTheSidecar", 1100, [](int r) { return "\"" + std::to_string(1 + r % 9) + ",234.5\""; },
     R"({"variables": [{"name": "y", "format": "COMMA12."}]})", kHistogram, "", {}, 0, 0, 0},
    {"DecimalCommas", 1100, [](int r) { return "\"" + number(r) + ",5\""; }, "", kHistogram, "990/173 W: Variable y of ",
     {"1100 of its values are written with a decimal comma (the first at line 2: '0,5')", "(1,5 as 1.5)"}, 1, 18, 112},
    {"BlankGroupedDigits", 1100, [](int r) { return std::to_string(1 + r % 9) + (r % 2 ? "\xC2\xA0" : " ") + "234"; }, "",
     kHistogram, "990/200 W: Variable y of ",
     {"1100 of its values group their digits with blanks (the first at line 2: '1 234')", "(1 234 as 1234)"}, 1, 18, 112},
    {"IsoDates", 1100,
     [](int r) { return "2024-" + std::string(r % 12 < 9 ? "0" : "") + std::to_string(1 + r % 12) + "-1" + std::to_string(r % 10); },
     "", kSeries, "990/174 W: Variable y of ",
     {"holds dates in the ISO form (1100 of them, the first at line 2: '2024-01-10')",
      "{\"name\": \"y\", \"format\": \"YYMMDD10.\"}"},
     1, 18, 0},
    {"IsoDateTimes", 1100, [](int r) { return "2024-03-01T1" + std::to_string(r % 10) + ":30"; }, "", kSeries,
     "990/174 W: Variable y of ", {"holds dates with times in the ISO form", "\"format\": \"DATETIME18.\""}, 1, 18, 0},
    {"IsoDatesReadByTheSidecar", 1100, [](int r) { return "2024-03-1" + std::to_string(r % 10); },
     R"({"variables": [{"name": "y", "format": "YYMMDD10."}]})", kSeries, "", {}, 0, 0, 0},
    // Dates with the year last: the order day and month stand in is the one no value rules out.
    {"DayFirstDates", 1100, dayFirst, "", kSeries, "990/177 W: Variable y of ",
     {"holds dates with the year last (1100 of them, the first at line 2: '01/01/2025')",
      "They are written day first ('13/01/2025' at line 14 is not a date read month first)",
      "{\"name\": \"y\", \"format\": \"DDMMYY10.\"}", "(a new file"},
     1, 18, 0},
    {"MonthFirstDatesWithDots", 1100, [](int r) { return two(1 + r % 12) + "." + two(1 + r % 28) + ".25"; }, "", kSeries,
     "990/177 W: Variable y of ",
     {"(1100 of them, the first at line 2: '01.01.25')", "They are written month first ('01.13.25' at line 14 is not a date read day first)",
      "{\"name\": \"y\", \"format\": \"MMDDYY10.\"}"},
     1, 18, 0},
    {"DatesEitherWay", 1100, [](int r) { return two(1 + r % 12) + "/" + two(1 + r % 11) + "/2025"; }, "", kSeries,
     "990/178 W: Variable y of ",
     {"Each of them is a date read day first and read month first", "\"DDMMYY10.\"} reads them as dates written day first",
      "\"MMDDYY10.\"} as dates written month first"},
     1, 18, 0},
    {"DayFirstDatesReadByTheSidecar", 1100, dayFirst, R"({"variables": [{"name": "y", "format": "DDMMYY10."}]})", kSeries,
     "", {}, 0, 0, 0},
    // Texts are texts: nothing to warn of.
    {"Texts", 1100, [](int r) { return "name" + std::to_string(r); }, "", kSeries, "", {}, 0, 0, 0},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DataCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const DataCase& c, std::ostream* os) { *os << c.name; }

// Gives each test a runner and an empty data folder of its own. The TEST_F tests below share the
// fixture but have no parameter, so they must not call GetParam().
class ExportedData : public testing::TestWithParam<DataCase> {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders. Tests within one process get the same path again, which works because they run
        // one after another and TearDown removes it.
        dir = fs::temp_directory_path() / ("minihost-exported-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(testing::UnitTest::GetInstance()->random_seed()));
        // Clears what an aborted run with the same id may have left, such as a b.json that would
        // change how b.csv is read. A path that does not exist is no error here.
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        runner.setModulePath("QVPLOT", QVPLOT_MODULE_FILE);
        runner.setModulePath("QVPANEL", QVPANEL_MODULE_FILE);
        runner.setData(dir / "data");
        runner.setOut(dir / "out");
    }
    // Runs after a failed ASSERT as well, so a failing test leaves no folder behind.
    void TearDown() override { fs::remove_all(dir); }
    Runner runner;
    fs::path dir;
};

// Writes a message as "990/105 W: Variable y of ...", the form that the expected texts are written
// in, so that set, number, level and text are compared in one string.
std::string shown(const LoggedMessage& m) {
    return std::to_string(m.set) + "/" + std::to_string(m.number) + " " + std::string(1, m.level) + ": " + m.text;
}

TEST_P(ExportedData, OneWarningSaysWhyAndWhatReadsThem) {
    const DataCase& c = GetParam();
    {
        // The inner block closes the stream, which flushes the file before the runner reads it.
        std::ofstream csv(dir / "data" / "b.csv");
        csv << "x,y\n";
        for (int r = 0; r < c.rows; ++r) csv << r << "," << c.value(r) << "\n";
    }
    // The temporary stream is closed at the end of this statement, so the sidecar too is complete
    // before the run.
    if (*c.sidecar) std::ofstream(dir / "data" / "b.json") << c.sidecar;
    const RunResult r = runner.run(c.program);
    ASSERT_EQ(r.steps.size(), 1u) << r.log;
    // Keeps warnings and errors in the order they were given. Messages of other levels may come
    // before or between them without failing a case.
    std::vector<LoggedMessage> told;
    for (const auto& m : r.messages)
        if (m.level == 'W' || m.level == 'E') told.push_back(m);
    EXPECT_EQ(r.steps[0].returnCode, c.returnCode) << r.log;
    // For the silent cases an empty list is the whole expectation, and told[0] below must not be
    // reached.
    if (*c.first == '\0') {
        EXPECT_TRUE(told.empty()) << r.log;
        return;
    }
    ASSERT_FALSE(told.empty()) << r.log;
    const std::string first = shown(told[0]);
    EXPECT_EQ(first.substr(0, std::string(c.first).size()), c.first) << r.log;
    size_t at = 0;
    for (const std::string& part : c.parts) {
        // A part that is not found leaves at as npos, so the parts after it are reported as
        // lacking too; the first failure is the one to read.
        at = first.find(part, at);
        EXPECT_NE(at, std::string::npos) << first << "\nlacks: " << part;
    }
    EXPECT_EQ(told[0].line, c.line);
    EXPECT_EQ(told[0].column, c.column);
    // One warning about the column.
    int warnings = 0;
    // Counts warnings of set 990 whatever their number, so a second one about the same column
    // under another number, say 172 beside 105, fails the case as well.
    for (const auto& m : told) warnings += m.set == 990 && m.level == 'W';
    EXPECT_EQ(warnings, 1) << r.log;
}

// The case names become part of the test names, so they must be unique and hold letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Data, ExportedData, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DataCase>& info) { return std::string(info.param.name); });

// The warning is given by each step that names the column, and by no other.
TEST_F(ExportedData, EachStepThatNamesTheColumnIsWarned) {
    {
        std::ofstream csv(dir / "data" / "b.csv");
        csv << "x,y,z\n";
        // One text in the first row is enough to make y a text column, while x and z stay numeric
        // in all 1500 rows.
        for (int r = 0; r < 1500; ++r) csv << r << "," << (r == 0 ? "oops" : std::to_string(r)) << "," << r << "\n";
    }
    // Three steps in one program: y is the y variable of the first, absent from the second and the
    // x variable of the third.
    const RunResult r = runner.run("proc qvplot data=b;\n  scatter x=x y=y;\nrun;\n"
                                   "proc qvplot data=b;\n  scatter x=x y=z;\nrun;\n"
                                   "proc qvplot data=b;\n  scatter x=y y=z;\nrun;\n");
    ASSERT_EQ(r.steps.size(), 3u) << r.log;
    std::vector<int> warnedSteps;
    for (const auto& m : r.messages)
        if (m.set == 990 && m.number == 105) warnedSteps.push_back(m.step);
    // Steps are numbered from 1. The list keeps repeats, so a step that warned twice would give
    // {1, 1, 3} and fail.
    EXPECT_EQ(warnedSteps, (std::vector<int>{1, 3})) << r.log;
}

// Dates written as their sidecar format writes them are dates: a series over them gets the
// days as numbers, in that format.
TEST_F(ExportedData, DatesWrittenAsTheirFormatWritesThemAreDates) {
    // The three dates differ in form: two-digit parts with slashes, a day without its leading
    // zero, and dots instead of slashes. DDMMYY10. has to read all of them day first.
    std::ofstream(dir / "data" / "b.csv") << "Visit,Weight\n20/11/2025,70\n1/12/2025,71.5\n15.01.2026,72\n";
    std::ofstream(dir / "data" / "b.json") << R"({"variables": [{"name": "Visit", "format": "DDMMYY10."}]})";
    const RunResult r = runner.run("proc qvplot data=b;\n  series x=Visit y=Weight;\nrun;\n");
    ASSERT_EQ(r.steps.size(), 1u) << r.log;
    EXPECT_EQ(r.steps[0].returnCode, 0) << r.log;
    for (const auto& m : r.messages) EXPECT_NE(m.level, 'W') << m.text;
    // 20 November 2025 is day 20412, 1 December 20423, 15 January 2026 day 20468.
    ASSERT_EQ(r.steps[0].renders.size(), 1u) << r.log;
    const std::string& render = r.steps[0].renders[0];
    // Days are counted from 1 January 1970: 1 January 2025 is day 20089, and 20 November lies 323
    // days later, at 20412.
    EXPECT_NE(render.find("\"rows\":[[20412,70],[20423,71.5],[20468,72]]"), std::string::npos) << render.substr(0, 900);
    // The sidecar's DDMMYY10. arrives in the render split into name, decimals and width.
    EXPECT_NE(render.find("\"format\":\"DDMMYY\",\"formatDecimals\":0,\"formatWidth\":10"), std::string::npos);
}

// A file whose values are separated by semicolons (or tabs) is named as such.
TEST_F(ExportedData, AnotherSeparatorIsNamed) {
    // The character at index 1 of the header is the separator, and the rows and the expected text
    // are derived from it. A further header must keep that shape, with a one-letter first name.
    for (const char* header : {"x;y", "x\ty"}) {
        SCOPED_TRACE(header);
        {
            std::ofstream csv(dir / "data" / "b.csv");
            csv << header << "\n";
            // Rows such as "0;0,5" carry a decimal comma, so each data line holds a comma as well
            // as the real separator. The message must still name the semicolon or the tab.
            for (int r = 0; r < 1100; ++r) csv << r << header[1] << r % 7 << ",5\n";
        }
        const RunResult r = runner.run(kHistogram);
        ASSERT_EQ(r.steps.size(), 1u) << r.log;
        ASSERT_FALSE(r.messages.empty());
        const std::string first = shown(r.messages[0]);
        // 36 is the length of the expected prefix, including the blank after the colon; change
        // both together.
        EXPECT_EQ(first.substr(0, 36), "990/4 E: Data set b cannot be used: ") << first;
        EXPECT_NE(first.find(header[1] == ';' ? "b.csv, line 1: its values are separated by semicolons (;), not commas"
                                              : "b.csv, line 1: its values are separated by tabs, not commas"),
                  std::string::npos)
            << first;
        EXPECT_NE(r.steps[0].returnCode, 0);
    }
}

// Mistakes about the data files name their cause and what to write instead.
TEST_F(ExportedData, DataFileMistakesNameTheCause) {
    std::string visits = "x,Visit\n";
    for (int r = 0; r < 1100; ++r) visits += std::to_string(r) + "," + (r == 1050 ? "03/01/2024" : "2024-03-01") + "\n";
    std::string shares = "x,Share\n";
    for (int r = 0; r < 1100; ++r) shares += std::to_string(r) + "," + (r == 7 ? "\"12,5%\"" : "12.5%") + "\n";
    std::string utf16;
    // Each ASCII character followed by a zero byte is UTF-16 in little-endian order. It is built
    // as a std::string because a C string would end at the first zero.
    for (char ch : std::string("proc qvplot data=b;\n  histogram y;\nrun;\n")) utf16 += std::string(1, ch) + '\0';
    // Unlike DataCase, a case here brings whole files and is judged by the run's exit status and
    // by the first message of any level. Its parts are matched against the text from shown, so
    // they may begin with set, number and level.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // in the data folder
        std::string program;
        const char* dataFile;  // --data names this file of the data folder ("" for the folder)
        std::vector<std::string> parts;  // in the first message's text, in order
        int line, column, exitStatus;
    };
    // Positions inside the messages are those of the data files and depend on the line breaks in
    // the texts below. In InvalidJson the second line is ' "format": "5.1"]}', where the stray
    // bracket is character 17.
    const Case cases[] = {
        {"FileNameForDataSetName", {{"b.csv", "x,y\n1,2\n"}}, "proc qvplot data=b.csv;\n  histogram y;\nrun;\n", "",
         {"990/4 E: Data set b.csv cannot be used: a data set is named without its file's extension: data=b reads b.csv"},
         1, 18, 1},
        {"DataOptionNamesAFile", {{"b.csv", "x,y\n1,2\n"}}, "proc qvplot data=b;\n  histogram y;\nrun;\n", "b.csv",
         {"990/66 E: Command line: --data: '", "b.csv' is a file; --data names the folder of the data sets: --data ",
          " reads it as data=b."},
         0, 0, 2},
        {"DateNotInTheIsoForm",
         {{"b.csv", visits}, {"b.json", "{\"variables\": [\n  {\"name\": \"Visit\", \"format\": \"DATE9.\"}\n]}"}},
         "proc qvplot data=b;\n  scatter x=Visit y=x;\nrun;\n", "",
         {"b.csv, line 1052: value '03/01/2024' of numeric variable Visit is not a number; the entry of Visit in ",
          "b.json (line 2) makes it numeric by its format DATE, which reads numbers and dates written as 2024-03-01"},
         1, 18, 1},
        {"PercentFormatOnAnotherForm", {{"b.csv", shares}, {"b.json", R"({"variables": [{"name": "Share", "format": "PERCENTN8.1"}]})"}},
         "proc qvplot data=b;\n  histogram Share;\nrun;\n", "",
         {"b.csv, line 9: value '12,5%' of numeric variable Share is not a number; the entry of Share in ",
          "makes it numeric by its format PERCENTN, which reads numbers such as 12.5, 1,234.5 and 12.5%"},
         1, 18, 1},
        {"TypeNumOnAText", {{"b.csv", "x,y\n1,2\n2,abc\n"}, {"b.json", R"({"variables": [{"name": "y", "type": "num"}]})"}},
         "proc qvplot data=b;\n  histogram y;\nrun;\n", "",
         {"b.csv, line 3: value 'abc' of numeric variable y is not a number; the entry of y in ", "(line 1) makes it numeric (\"type\": \"num\")"},
         1, 18, 1},
        // A sidecar naming a variable the file does not have: its line, and the column meant.
        {"SidecarVariableMisspelt",
         {{"b.csv", "x,Height\n1,2\n"},
          {"b.json", "{\"variables\": [\n  {\"name\": \"x\"},\n  {\"name\": \"Heigth\", \"format\": \"5.1\"}\n]}"}},
         "proc qvplot data=b;\n  histogram Height;\nrun;\n", "",
         {"b.json, line 3: variable Heigth is not a column of ", "b.csv. Did you mean Height?"}, 1, 18, 1},
        {"SidecarSortKeyMisspelt",
         {{"b.csv", "x,Height\n1,2\n"}, {"b.json", R"({"sortedBy": ["-Hieght"]})"}},
         "proc qvplot data=b;\n  histogram Height;\nrun;\n", "",
         {"b.json: sortedBy names Hieght, not a column of ", "b.csv. Did you mean Height?"}, 1, 18, 1},
        {"SidecarVariableNothingClose",
         {{"b.csv", "x,Height\n1,2\n"}, {"b.json", R"({"variables": [{"name": "Age"}]})"}},
         "proc qvplot data=b;\n  histogram Height;\nrun;\n", "",
         {"b.json, line 1: variable Age is not a column of ", "b.csv"}, 1, 18, 1},
        {"InvalidJson", {{"b.csv", "x,y\n1,2\n"}, {"b.json", "{\"variables\": [{\"name\": \"y\",\n \"format\": \"5.1\"]}"}},
         "proc qvplot data=b;\n  histogram y;\nrun;\n", "",
         {"b.json, line 2, column 17: not valid JSON (object - unexpected ']'; expected '}')"}, 1, 18, 1},
        {"Utf16Program", {{"b.csv", "x,y\n1,2\n"}}, "\xFF\xFE" + utf16, "",
         {"990/24 E: Program (program text), line 1: the program is saved as UTF-16; minihost reads programs saved as "
          "UTF-8"},
         1, 0, 2},
        {"Utf16ProgramWithoutAMark", {{"b.csv", "x,y\n1,2\n"}}, utf16, "", {"the program is saved as UTF-16"}, 1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run within one test, so SetUp does not clean up between them. Without this,
        // the b.json of one case would still describe the b.csv of the next.
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        // Binary mode writes the bytes as given, so that line ends are not translated.
        for (const auto& [file, text] : c.files) std::ofstream(dir / "data" / file, std::ios::binary) << text;
        runner.setData(*c.dataFile ? dir / "data" / c.dataFile : dir / "data");
        std::ostringstream echoed;
        runner.setEcho(&echoed);
        const RunResult r = runner.run(c.program);
        // Detaches the stream before it goes out of scope at the end of the round, and before the
        // ASSERT below can leave the test early.
        runner.setEcho(nullptr);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.log;
        ASSERT_FALSE(r.messages.empty()) << r.log;
        const std::string first = shown(r.messages[0]);
        size_t at = 0;
        for (const std::string& part : c.parts) {
            at = first.find(part, at);
            EXPECT_NE(at, std::string::npos) << first << "\nlacks: " << part;
        }
        EXPECT_EQ(r.messages[0].line, c.line);
        EXPECT_EQ(r.messages[0].column, c.column);
        // Nothing of a UTF-16 program reaches the terminal raw: no zero byte.
        EXPECT_EQ(echoed.str().find('\0'), std::string::npos);
    }
    runner.setData(dir / "data");
}

}  // namespace
#endif
