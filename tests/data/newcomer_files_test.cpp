// Data as people have it, through the real procedures in process. The five files a newcomer
// tries first (tests/data/newcomer/) are each run, and every message they get is followed as it
// is written (the sidecar entry it gives added, the lines and values it names changed) until the
// picture wanted is drawn; and a table of the traps in values and files, each with its one
// message, and the run once its advice is followed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "minihost/runner/runner.h"

#if HAVE_PROCEDURE_MODULES
namespace {

namespace fs = std::filesystem;
using minihost::LoggedMessage;
using minihost::RunResult;
using minihost::Runner;
using nlohmann::json;

// Days since 1 January 1970, and seconds.
double day(int y, unsigned m, unsigned d) {
    // The count of days of a sys_days is the day number itself: day(2025, 1, 1) is 20089. No time
    // zone enters into it.
    return std::chrono::sys_days{std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d}}.time_since_epoch().count();
}
// Seconds since the start of 1970, with the clock time taken as UTC: at(1970, 1, 2, 0, 0) is
// 86400.
double at(int y, unsigned m, unsigned d, int h, int mi) { return day(y, m, d) * 86400 + h * 3600 + mi * 60; }

// Binary mode keeps carriage returns and other bytes as they are. A file that cannot be opened
// gives an empty string, not an error.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// Replaces what the file held. The stream is a temporary, closed at the end of the statement, so
// the next run finds the whole text on disk. The length comes from the string, so NUL bytes, as in
// the UTF-16 trap, are written too.
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Gives the form the expectations are written in, such as "990/105 W: " followed by the text.
std::string shown(const LoggedMessage& m) {
    return std::to_string(m.set) + "/" + std::to_string(m.number) + " " + std::string(1, m.level) + ": " + m.text;
}

// The errors and warnings of a run.
std::vector<LoggedMessage> told(const RunResult& r) {
    std::vector<LoggedMessage> out;
    for (const auto& m : r.messages)
        if (m.level == 'W' || m.level == 'E') out.push_back(m);
    return out;
}

// Looks at messages of any level, so it also finds notes, which told leaves out.
bool logs(const RunResult& r, int number) {
    return std::any_of(r.messages.begin(), r.messages.end(), [&](const LoggedMessage& m) { return m.set == 990 && m.number == number; });
}

// The first sidecar entry a message gives: the object from `{"name": ` to its closing brace.
json adviceEntry(const std::string& text) {
    // Walks from the opening brace and counts depth, so that nested objects stay inside the entry.
    // Braces within quoted strings are not counted: a "missing" list may hold any text. When a
    // message offers two entries, as for dates that read either way, the first one is taken.
    const size_t from = text.find("{\"name\": ");
    // The null value returned here is no object, so follow fails its first check instead of
    // writing a sidecar.
    if (from == std::string::npos) return json();
    int depth = 0;
    bool quoted = false;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string.
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return json::parse(text.substr(from, i - from + 1));
        }
    }
    return json();
}

// The values a message says must be changed, each with its line: "'31/02/2025' (line 102".
std::vector<std::pair<std::string, int>> valuesToChange(const std::string& text) {
    std::vector<std::pair<std::string, int>> out;
    // Only what follows this phrase is searched. The words that the "missing" list reads are
    // quoted with their lines as well, but they stand before it and must not be emptied.
    const size_t from = text.find("must be changed (or written empty) for the column to be read: ");
    if (from == std::string::npos) return out;
    static const std::regex kNamed("'([^']*)' \\(line ([0-9]+)");
    // The regex iterators point into this string, so it has to be a named variable that outlives
    // the loop.
    const std::string rest = text.substr(from);
    for (std::sregex_iterator it(rest.begin(), rest.end(), kNamed), end; it != end; ++it)
        out.emplace_back((*it)[1].str(), std::stoi((*it)[2].str()));
    return out;
}

// Fixture that gives each test its own folder with a data and an out part, and a Runner set up on
// them. A test runs a program, changes the files as the message says through follow,
// changeNamedValues or its own edits, and runs again; column and columnNames then read the graph
// record of the last result.
class Newcomer : public testing::Test {
protected:
    void SetUp() override {
        // The process number and the test name keep tests that run side by side apart. The name of
        // a parameterized test contains a slash, which adds a folder level, so create_directories
        // is needed below.
        dir = fs::temp_directory_path() / ("minihost-newcomer-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(data());
        runner.setModulePath("QVPLOT", QVPLOT_MODULE_FILE);
        runner.setModulePath("QVPANEL", QVPANEL_MODULE_FILE);
        runner.setData(data());
        runner.setOut(dir / "out");
        runner.setPictures("svg");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path data() const { return dir / "data"; }
    // The tests edit their files, so they work on a copy and leave the originals as they are.
    void fixture(const std::string& file) { fs::copy_file(fs::path(NEWCOMER_FILES) / file, data() / file); }

    // Adds a sidecar entry to the member's sidecar (made when there is none), in place of an
    // entry of the same variable.
    void follow(const std::string& member, const json& entry) {
        // A failed ASSERT leaves only this helper; the test that called it goes on and will fail
        // again at its next run.
        ASSERT_TRUE(entry.is_object()) << "no entry to follow";
        const fs::path file = data() / (member + ".json");
        // Starts from {"variables": []} when the member has no sidecar yet; otherwise the other
        // entries and keys of the document are kept.
        json doc = fs::exists(file) ? json::parse(read(file)) : json{{"variables", json::array()}};
        auto& vars = doc["variables"];
        // The old entry has to go first, or the variable would be listed twice. In the
        // DigitDatesUnderADateFormat trap the DATE9. entry of v makes way for YYMMDD10. The erase
        // invalidates the iterator, hence the break right after it.
        for (auto it = vars.begin(); it != vars.end(); ++it)
            if ((*it)["name"] == entry["name"]) {
                vars.erase(it);
                break;
            }
        vars.push_back(entry);
        write(file, doc.dump(2));
    }
    // Writes empty each value the message names with its line.
    void changeNamedValues(const std::string& member, const std::string& text) {
        // Values are emptied in place and no line is added or removed, so the line numbers of the
        // message stay right while several values are changed.
        const fs::path file = data() / (member + ".csv");
        std::vector<std::string> lines;
        std::istringstream in(read(file));
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        for (const auto& [value, line] : valuesToChange(text)) {
            // Line numbers count from 1 and the vector from 0. The check guards against a message
            // that names a line past the end of the file.
            ASSERT_LE(static_cast<size_t>(line), lines.size());
            std::string& l = lines[static_cast<size_t>(line - 1)];
            // The quoted form is tried first, so that the quotes go with the value: 3,"1,234"
            // becomes 3 and a comma, with nothing after it.
            for (const std::string& written : {"\"" + value + "\"", value}) {
                // Searches from the right, because the tested column comes last in these files and
                // the row number before it might hold the same digits.
                const size_t at = l.rfind(written);
                if (at != std::string::npos) {
                    l.erase(at, written.size());
                    break;
                }
            }
        }
        std::string out;
        for (const auto& l : lines) out += l + "\n";
        write(file, out);
    }

    // The values of column `name` in the step's first graph record.
    static std::vector<json> column(const RunResult& r, const std::string& name) {
        // A run that drew nothing gives an empty vector, as does a name that is no column, so
        // callers either compare whole vectors or use at(). A missing value comes out as JSON
        // null, which the tests write as nullptr.
        std::vector<json> out;
        if (r.steps.empty() || r.steps[0].renders.empty()) return out;
        const json record = json::parse(r.steps[0].renders[0]);
        const auto& columns = record["data"]["columns"];
        // A row is an array in the order of the columns, so the position found by name is the
        // index into each row.
        for (size_t c = 0; c < columns.size(); ++c)
            if (columns[c]["name"] == name)
                for (const auto& row : record["data"]["rows"]) out.push_back(row[c]);
        return out;
    }
    static std::vector<std::string> columnNames(const RunResult& r) {
        std::vector<std::string> out;
        // Unlike column, this throws through at() when there is no record, which fails the test.
        const json record = json::parse(r.steps.at(0).renders.at(0));
        for (const auto& c : record["data"]["columns"]) out.push_back(c["name"]);
        return out;
    }

    RunResult run(const std::string& program) { return runner.run(program); }

    // One Runner serves the repeated runs of a test, so a run has to read the data folder afresh
    // to see the edits made since the one before.
    Runner runner;
    fs::path dir;
};

// Checks that the parts occur in the given order. Each search begins where the last part began,
// not behind it, so parts may overlap, and two equal parts would be satisfied by one occurrence.
// It stops at the first part lacking.
void expectParts(const std::string& text, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& part : parts) {
        at = text.find(part, at);
        EXPECT_NE(at, std::string::npos) << text << "\nlacks: " << part;
        if (at == std::string::npos) return;
    }
}

// A spreadsheet export: a title row above the header, "n.a." and "-" for counts not known, the
// region written once above blanks (cells merged), ISO dates.
TEST_F(Newcomer, SpreadsheetExportReachesItsPicture) {
    fixture("sales.csv");
    const std::string program = "proc qvplot data=sales;\n  series x=Month y=Units / group=Region;\nrun;\n";
    // Four runs follow: refused for the title row, warned of for Month and Units, drawn with only
    // the note on blank regions, and drawn with nothing left to say.
    RunResult r = run(program);
    ASSERT_EQ(told(r).size(), 1u) << r.log;
    EXPECT_EQ(r.steps.at(0).returnCode, 112);
    expectParts(shown(told(r)[0]), {"990/4 E: Data set sales cannot be used: ", "sales.csv, line 1: the first line holds "
                                    "'Quarterly sales 2025' alone, and line 2 names 4 columns (Region, Month, Units, Revenue)",
                                    "Delete them"});
    // Followed: the lines above line 2 deleted.
    std::string text = read(data() / "sales.csv");
    write(data() / "sales.csv", text.substr(text.find('\n') + 1));

    r = run(program);
    std::vector<LoggedMessage> warned = told(r);
    ASSERT_EQ(warned.size(), 2u) << r.log;
    EXPECT_TRUE(logs(r, 195)) << r.log;  // the blanks of Region are missing values
    // Both warnings carry an entry, and each call of follow adds its own to the same sidecar, so
    // the order of the two does not matter.
    for (const LoggedMessage& m : warned) {
        EXPECT_EQ(m.level, 'W');
        follow("sales", adviceEntry(m.text));
    }
    expectParts(shown(warned[0]) + shown(warned[1]), {"Variable Month of ", "{\"name\": \"Month\", \"format\": \"YYMMDD10.\"}"});
    // Nothing fixes which of the two warnings comes first, so the one on Units is picked by its
    // text. The check above joins both for the same reason.
    const std::string units = warned[0].text.find("Units") != std::string::npos ? warned[0].text : warned[1].text;
    expectParts(units, {"{\"name\": \"Units\", \"missing\": [\"n.a.\", \"-\"]}", "reads 'n.a.' (line 3", "'-' (line 6"});

    r = run(program);
    EXPECT_TRUE(told(r).empty()) << r.log;
    // The sidecar settles dates and missing words but cannot fill blanks, so the note stays until
    // the file itself is changed.
    ASSERT_TRUE(logs(r, 195)) << r.log;
    // Followed: each blank of Region filled with the value above it.
    std::istringstream lines(read(data() / "sales.csv"));
    std::string filled, region;
    for (std::string l; std::getline(lines, l);) {
        // A line that starts with a comma has an empty first field, Region, and gets the last
        // region seen put before it. The header line takes the else branch and sets region to
        // "Region", which the first data row replaces.
        if (l[0] == ',') l = region + l;
        else region = l.substr(0, l.find(','));
        filled += l + "\n";
    }
    write(data() / "sales.csv", filled);

    r = run(program);
    EXPECT_TRUE(told(r).empty()) << r.log;
    EXPECT_FALSE(logs(r, 195)) << r.log;
    EXPECT_EQ(r.steps.at(0).returnCode, 0);
    EXPECT_EQ(column(r, "Month").at(0), day(2025, 1, 1));
    // The nulls are the places of "n.a." and "-", now read as missing; the rows themselves are
    // kept, three for each region.
    EXPECT_EQ(column(r, "Units"), (std::vector<json>{120, nullptr, 135, 90, nullptr, 101, 77, 80, nullptr}));
    EXPECT_EQ(column(r, "Region"),
              (std::vector<json>{"North", "North", "North", "South", "South", "South", "East", "East", "East"}));
}

// Semicolons between values and decimal commas, as an export with a comma decimal separator.
TEST_F(Newcomer, SemicolonsAndDecimalCommasReachTheirPicture) {
    fixture("heights.csv");
    const std::string program = "proc qvplot data=heights;\n  scatter x=Height y=Weight;\nrun;\n";
    RunResult r = run(program);
    ASSERT_EQ(told(r).size(), 1u) << r.log;
    expectParts(shown(told(r)[0]), {"990/4 E: ", "its values are separated by semicolons (;), not commas",
                                    "replace each semicolon by a comma, and each decimal comma by a point"});
    // Followed: decimal commas to points, then semicolons to commas.
    std::string text = read(data() / "heights.csv");
    // The order matters. A row 1,62;55,3 becomes 1.62;55.3 and then 1.62,55.3. With the semicolons
    // replaced first it would be 1,62,55,3, and separators could no longer be told from decimal
    // commas.
    text = std::regex_replace(text, std::regex("([0-9]),([0-9])"), "$1.$2");
    std::replace(text.begin(), text.end(), ';', ',');
    write(data() / "heights.csv", text);
    r = run(program);
    EXPECT_TRUE(told(r).empty()) << r.log;
    EXPECT_EQ(column(r, "Height"), (std::vector<json>{1.62, 1.8, 1.71, 1.75, 1.58}));
    EXPECT_EQ(column(r, "Weight").at(0), 55.3);
}

// A tab-separated file with dates written with the month's name.
TEST_F(Newcomer, TabsAndMonthNamesReachTheirPicture) {
    fixture("weather.tsv");
    const std::string program = "proc qvplot data=weather;\n  series x=Day y=Temp / group=City;\nrun;\n";
    RunResult r = run(program);
    ASSERT_EQ(told(r).size(), 1u) << r.log;
    expectParts(shown(told(r)[0]), {"990/4 E: Data set weather cannot be used: ", "weather.csv: no such file; the folder "
                                    "holds weather.tsv, a file of values separated by tabs; save it with commas between values as "
                                    "weather.csv"});
    // The text is saved under the .csv name the message gives, next to the .tsv file, which stays
    // in the folder.
    std::string text = read(data() / "weather.tsv");
    std::replace(text.begin(), text.end(), '\t', ',');
    write(data() / "weather.csv", text);
    r = run(program);
    // The refusal hid a second matter: only now that the file can be read does the run see that
    // Day holds dates as text.
    ASSERT_EQ(told(r).size(), 1u) << r.log;
    expectParts(shown(told(r)[0]), {"990/192 W: Variable Day of ", "holds dates with the month named (6 of them, the first at "
                                    "line 2: 'Nov 01 2025')", "{\"name\": \"Day\", \"format\": \"WORDDATE18.\"}"});
    follow("weather", adviceEntry(told(r)[0].text));
    r = run(program);
    EXPECT_TRUE(told(r).empty()) << r.log;
    EXPECT_EQ(column(r, "Day").at(0), day(2025, 11, 1));
    EXPECT_EQ(column(r, "Day").at(5), day(2025, 11, 3));
}

// A byte-order mark, CRLF line ends and date-times with zones.
TEST_F(Newcomer, ByteOrderMarkCrlfAndZonesReachTheirPicture) {
    fixture("sensor.csv");
    const std::string program = "proc qvplot data=sensor;\n  series x=Time y=Value / group=Sensor;\nrun;\n";
    RunResult r = run(program);
    ASSERT_EQ(told(r).size(), 1u) << r.log;
    expectParts(shown(told(r)[0]), {"990/174 W: Variable Time of ", "holds dates with times in the ISO form (6 of them, the first "
                                    "at line 2: '2025-11-20T10:30:00Z')", "{\"name\": \"Time\", \"format\": \"DATETIME18.\"}",
                                    "reads them as date-times, each with its zone as the instant in UTC"});
    follow("sensor", adviceEntry(told(r)[0].text));
    r = run(program);
    EXPECT_TRUE(told(r).empty()) << r.log;
    // The expected instants are in UTC whatever zone a value is written in, and both sensors share
    // the same three.
    EXPECT_EQ(column(r, "Time"), (std::vector<json>{at(2025, 11, 20, 10, 30), at(2025, 11, 20, 11, 30), at(2025, 11, 20, 12, 30),
                                                   at(2025, 11, 20, 10, 30), at(2025, 11, 20, 11, 30), at(2025, 11, 20, 12, 30)}));
    EXPECT_EQ(column(r, "Sensor").at(0), "A");
}

// Every line ending with a comma: the empty last column is left out with a note.
TEST_F(Newcomer, TrailingEmptyColumnIsLeftOut) {
    fixture("yearly.csv");
    // A single run is enough: the matter is only a note, so there is no advice to follow and the
    // picture is drawn at once.
    const RunResult r = run("proc qvplot data=yearly;\n  series x=Year y=Sales;\nrun;\n");
    EXPECT_TRUE(told(r).empty()) << r.log;
    ASSERT_TRUE(logs(r, 196)) << r.log;
    EXPECT_EQ(r.steps.at(0).returnCode, 0);
    // Exactly two names, so the empty third column is missing from the record and not merely
    // blank.
    EXPECT_EQ(columnNames(r), (std::vector<std::string>{"Year", "Sales"}));
    EXPECT_EQ(column(r, "Sales"), (std::vector<json>{100, 120, 90, 135}));
}

// ---- the traps, one a row ----

struct Trap {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // in the data folder: name, bytes
    const char* expected;             // "NUMBER LEVEL" of the one message (990/NUMBER)
    std::vector<std::string> parts;   // in its text, in order
    // Follows the advice (nullptr: the sidecar entry the message gives, and the values it says
    // must be changed written empty).
    std::function<void(class Traps&, const LoggedMessage&)> fix;
    // Only as many values as are listed here are compared, from the first row on; nullptr stands
    // for a missing value.
    std::vector<json> after;  // the first values of the column once followed
    const char* program = nullptr;       // default: a scatter of v over n, data=b
    const char* afterProgram = nullptr;  // the program once followed (default: the same)
    const char* column = "v";            // the column `after` holds
};

// Value i gets n = i + 1 and stands on line i + 2, which is how the line numbers expected in the
// table come about. Nothing is quoted here: a value with a comma has to bring its own quotes.
std::string rows(const std::vector<std::string>& values) {
    std::string out = "n,v\n";
    for (size_t i = 0; i < values.size(); ++i) out += std::to_string(i + 1) + "," + values[i] + "\n";
    return out;
}

// Makes these members of the fixture public, because the fix functions in the table are plain
// lambdas outside the class and reach the folder through a Traps reference.
class Traps : public Newcomer, public testing::WithParamInterface<Trap> {
public:
    using Newcomer::changeNamedValues;
    using Newcomer::data;
    using Newcomer::follow;
};

const char* const kScatter = "proc qvplot data=b;\n  scatter x=n y=v;\nrun;\n";

// The fault reproducers of advice that led into a refusal: 100 good values and one or three
// that spoil the advice.
std::vector<std::string> ambiguous() {
    std::vector<std::string> v;
    char b[16];
    for (int i = 0; i < 100; ++i) std::snprintf(b, sizeof b, "%02d/%02d/2025", 1 + i % 12, 1 + (i * 5) % 12), v.push_back(b);
    v.push_back("31/02/2025");
    return v;
}
std::vector<std::string> dayFirst() {
    // The first field runs from 13 to 27: too large for a month, so the order is certain, and
    // small enough to exist in each month.
    std::vector<std::string> v;
    char b[16];
    for (int i = 0; i < 100; ++i) std::snprintf(b, sizeof b, "%02d/%02d/2025", 13 + i % 15, 1 + i % 12), v.push_back(b);
    v.push_back("31/02/2025");
    return v;
}
std::vector<std::string> isoDates() {
    // Days stop at 28, so the 100 dates from 2024 exist. The last value does not, since 2023 has
    // no 29 February.
    std::vector<std::string> v;
    char b[16];
    for (int i = 0; i < 100; ++i) std::snprintf(b, sizeof b, "2024-%02d-%02d", 1 + i % 12, 1 + i % 28), v.push_back(b);
    v.push_back("2023-02-29");
    return v;
}
std::vector<std::string> numbersAnd(std::vector<std::string> extra) {
    std::vector<std::string> v;
    for (int i = 0; i < 100; ++i) v.push_back(std::to_string(i));
    v.insert(v.end(), extra.begin(), extra.end());
    return v;
}
// Three rounds of 1 to 22, X and Y give 66 whole numbers and 6 texts. The texts repeat and are
// codes, so the advice is to read the column as character and not to treat X and Y as missing.
std::vector<std::string> chromosomes() {
    std::vector<std::string> v;
    for (int k = 0; k < 3; ++k) {
        for (int c = 1; c <= 22; ++c) v.push_back(std::to_string(c));
        v.push_back("X");
        v.push_back("Y");
    }
    return v;
}

// Some byte strings are written in pieces so that an escape does not swallow the next character:
// "\xFC" "d" is two characters, while \xFCd would be one overlong escape, and "\0" "1" would
// otherwise be octal 01. The UTF-16 file has its length, 18, given because it holds NUL bytes. As
// an example of a worked value, 2025-11-20 10:30-0500 is five hours behind UTC and is expected as
// 15:30.
const Trap kTraps[] = {
    {"PercentSigns", {{"b.csv", rows({"12.5%", "7%", "3.25%", "1"})}}, "171 W",
     {"3 of its values end in a percent sign (the first at line 2: '12.5%'); 1 of its values are plain numbers",
      "{\"name\": \"v\", \"format\": \"PERCENTN8.1\"}"}, nullptr, {0.125, 0.07, 0.0325, 1}},
    {"ThousandsSeparators", {{"b.csv", rows({"\"1,234.5\"", "\"12,000\"", "7"})}}, "172 W",
     {"{\"name\": \"v\", \"format\": \"COMMA12.\"}"}, nullptr, {1234.5, 12000, 7}},
    {"DollarAmounts", {{"b.csv", rows({"$1.50", "\"$1,250.00\"", "(30)", "-$5", "5"})}}, "191 W",
     {"4 of its values are amounts of money written with a currency sign or in accounting parentheses (the first at line 2: "
      "'$1.50')", "{\"name\": \"v\", \"format\": \"DOLLAR12.2\"}"},
     nullptr, {1.5, 1250, -30, -5, 5}},
    {"EuroAmounts", {{"b.csv", rows({"€3.40", "\"€1,250.00\"", "2.50 €", "2"})}}, "191 W",
     {"written with a currency sign", "{\"name\": \"v\", \"format\": \"COMMA12.2\"}"}, nullptr, {3.4, 1250, 2.5, 2}},
    {"AccountingNegatives", {{"b.csv", rows({"(30)", "12", "(1.5)", "4"})}}, "191 W",
     {"in accounting parentheses", "{\"name\": \"v\", \"format\": \"COMMA12.\"}"}, nullptr, {-30, 12, -1.5, 4}},
    {"ZonedDateTimes", {{"b.csv", rows({"2025-11-20T10:30:00Z", "2025-11-20T10:30:00+01:00", "2025-11-20 10:30-0500"})}},
     "174 W", {"holds dates with times", "\"DATETIME18.\"", "each with its zone as the instant in UTC"}, nullptr,
     {at(2025, 11, 20, 10, 30), at(2025, 11, 20, 9, 30), at(2025, 11, 20, 15, 30)}},
    // Advice that names every value the entry refuses (each written empty when followed).
    {"IsoDatesAndOneThatIsNoDay", {{"b.csv", rows(isoDates())}}, "174 W",
     {"(100 of them", "\"YYMMDD10.\"", "The entry refuses 1 value", "'2023-02-29' (line 102: no such day)"}, nullptr,
     {day(2024, 1, 1)}},
    {"IsoDatesAndAThousandsValue", {{"b.csv", rows({"2024-01-10", "2024-02-10", "\"1,234\"", "2024-03-10", "n.a."})}}, "174 W",
     {"(3 of them", "{\"name\": \"v\", \"format\": \"YYMMDD10.\", \"missing\": [\"n.a.\"]}",
      "Its \"missing\" list reads 'n.a.' (line 6) as missing values", "The entry refuses 1 value",
      "'1,234' (line 4: digits grouped by commas)"},
     nullptr, {day(2024, 1, 10), day(2024, 2, 10), nullptr, day(2024, 3, 10), nullptr}},
    {"DatesEitherWayAndOneThatIsNoDay", {{"b.csv", rows(ambiguous())}}, "178 W",
     {"Each of them is a date read day first and read month first", "Either entry refuses 1 value",
      "'31/02/2025' (line 102: no such day)"},
     nullptr, {day(2025, 1, 1), day(2025, 6, 2)}},
    {"DayFirstDatesAndOneThatIsNoDay", {{"b.csv", rows(dayFirst())}}, "177 W",
     {"written day first", "\"DDMMYY10.\"", "'31/02/2025' (line 102: no such day)"}, nullptr, {day(2025, 1, 13)}},
    {"NumbersPercentDecimalCommaAndMissingWord", {{"b.csv", rows(numbersAnd({"12.5%", "\"1,5\"", "n.a."}))}}, "171 W",
     {"{\"name\": \"v\", \"format\": \"PERCENTN8.1\", \"missing\": [\"n.a.\"]}", "Its \"missing\" list reads 'n.a.' (line 104)",
      "The entry refuses 1 value", "'1,5' (line 103: a decimal comma"},
     nullptr, {0, 1}},
    {"NumbersPercentAndThousands", {{"b.csv", rows(numbersAnd({"12.5%", "\"1,234.5\""}))}}, "171 W",
     {"\"PERCENTN8.1\"}"}, nullptr, {0, 1}},
    {"MissingWords", {{"b.csv", rows(numbersAnd({"n.a.", "-", "n.a."}))}}, "105 W",
     {"(3 of them, the first at line 102: 'n.a.')", "{\"name\": \"v\", \"missing\": [\"n.a.\", \"-\"]}",
      "'n.a.' (line 102, 2 such values) and '-' (line 103) as missing values"},
     nullptr, {0, 1}},
    {"ChromosomeNames", {{"b.csv", rows(chromosomes())}}, "105 W",
     {"They are codes beside whole numbers", "{\"name\": \"v\", \"type\": \"char\"}"}, nullptr, {"1", "2"}},
    {"StrayTexts", {{"b.csv", rows(numbersAnd({"oops", "12 kg"}))}}, "105 W",
     {"Change each to a number", "'oops' (line 102) and '12 kg' (line 103)"},
     [](Traps& t, const LoggedMessage& m) {
         // This message offers no sidecar entry, so the file is edited by hand: "oops" leaves an
         // empty value and "12 kg" becomes 12.
         std::string text = read(t.data() / "b.csv");
         text = std::regex_replace(text, std::regex("oops"), "");
         text = std::regex_replace(text, std::regex("12 kg"), "12");
         write(t.data() / "b.csv", text);
         (void)m;
     },
     {0, 1}},
    {"MonthNamedFirst", {{"b.csv", rows({"\"November 1, 2025\"", "Nov 02 2025", "\"Dec 24, 2025\""})}}, "192 W",
     {"holds dates with the month named (3 of them", "{\"name\": \"v\", \"format\": \"WORDDATE18.\"}"}, nullptr,
     {day(2025, 11, 1), day(2025, 11, 2), day(2025, 12, 24)}},
    {"MonthNamedAfterTheDay", {{"b.csv", rows({"01-Nov-2025", "02 Nov 2025", "03NOV2025"})}}, "192 W",
     {"{\"name\": \"v\", \"format\": \"DATE9.\"}"}, nullptr, {day(2025, 11, 1), day(2025, 11, 2), day(2025, 11, 3)}},
    {"IsoMonths", {{"b.csv", rows({"2024-03", "2024-01", "2024-11"})}}, "174 W",
     {"holds months in the ISO form (3 of them", "{\"name\": \"v\", \"format\": \"YYMMD7.\"}",
      "reads them as dates, each the first day of its month"},
     nullptr, {day(2024, 3, 1), day(2024, 1, 1), day(2024, 11, 1)}},
    {"TimesOfDay", {{"b.csv", rows({"13:45", "7:30", "06:15"})}}, "174 W",
     {"holds times of day in the ISO form (3 of them, the first at line 2: '13:45')", "not placed by its time",
      "{\"name\": \"v\", \"format\": \"TIME5.\"}", "reads them as times, in seconds from midnight"},
     nullptr, {13 * 3600 + 45 * 60, 7 * 3600 + 30 * 60, 6 * 3600 + 15 * 60}},
    {"TimesOfDayWithSeconds", {{"b.csv", rows({"06:15:30", "23:59:59.5", "0:00"})}}, "174 W",
     {"{\"name\": \"v\", \"format\": \"TIME8.\"}"}, nullptr, {6 * 3600 + 15 * 60 + 30, 86399.5, 0}},
    {"MonthAndYearNamed", {{"b.csv", rows({"Aug 2024", "August 2024", "Sep-24", "OCT2024"})}}, "192 W",
     {"holds dates with the month named (4 of them", "{\"name\": \"v\", \"format\": \"MONYY7.\"}"}, nullptr,
     {day(2024, 8, 1), day(2024, 8, 1), day(2024, 9, 1), day(2024, 10, 1)}},
    {"DigitDatesUnderADateFormat",
     {{"b.csv", rows({"20251120", "20251121"})}, {"b.json", R"({"variables": [{"name": "v", "format": "DATE9."}]})"}}, "4 E",
     {"line 2: value '20251120' of numeric variable v is a date written as digits (2025-11-20)",
      "{\"name\": \"v\", \"format\": \"YYMMDD10.\"}"},
     nullptr, {day(2025, 11, 20), day(2025, 11, 21)}},
    {"SerialDaysUnderADateFormat",
     {{"b.csv", rows({"45000", "45010"})}, {"b.json", R"({"variables": [{"name": "v", "format": "DATE9."}]})"}}, "193 W",
     {"its format DATE9. reads as days counted from 1 January 1970, which puts every one of them from 2093-03-16 to 2093-03-26",
      "serial day numbers", "45000 is 2023-03-15", "save the column with its dates written out"},
     [](Traps& t, const LoggedMessage&) { write(t.data() / "b.csv", rows({"2023-03-15", "2023-03-25"})); },
     {day(2023, 3, 15), day(2023, 3, 25)}},
    {"Latin1File", {{"b.csv", "n,v\n1,S\xFC" "d\n2,Nord\n"}}, "194 W",
     {"is not saved as UTF-8: line 2 holds 'S\\xFCd'", "which makes it 'S\xC3\xBC" "d'", "Save the file as UTF-8"},
     [](Traps& t, const LoggedMessage&) { write(t.data() / "b.csv", "n,v\n1,S\xC3\xBC" "d\n2,Nord\n"); },
     {"S\xC3\xBC" "d", "Nord"}},
    {"Utf16File", {{"b.csv", std::string("\xFF\xFEn\0,\0v\0\n\0" "1\0,\0" "2\0\n\0", 18)}}, "4 E",
     {"the file is saved as UTF-16", "save it as CSV in UTF-8"},
     [](Traps& t, const LoggedMessage&) { write(t.data() / "b.csv", "n,v\n1,2\n"); }, {2}},
    {"TitleRow", {{"b.csv", "My data\n\nn,v\n1,2\n2,3\n"}}, "4 E",
     {"line 1: the first line holds 'My data' alone, and line 3 names 2 columns (n, v): the lines above line 3 are a title"},
     [](Traps& t, const LoggedMessage&) { write(t.data() / "b.csv", "n,v\n1,2\n2,3\n"); }, {2, 3}},
    {"ColumnWithoutAName", {{"b.csv", "n,,v\n1,a,2\n"}}, "4 E",
     {"line 1: the header row names no variable for column 2, after n: give each column a name"},
     [](Traps& t, const LoggedMessage&) { write(t.data() / "b.csv", "n,w,v\n1,a,2\n"); }, {2}},
    {"ValueInAColumnWithoutAName", {{"b.csv", "n,v,\n1,2,\n2,3,x\n"}}, "4 E",
     {"line 3: the header row names no variable for column 3, but this row has a value there ('x')"},
     [](Traps& t, const LoggedMessage&) { write(t.data() / "b.csv", "n,v,\n1,2,\n2,3,\n"); }, {2, 3}},
    {"TabSeparatedFileOnly", {{"b.tsv", "n\tv\n1\t2\n"}}, "4 E",
     {"b.csv: no such file; the folder holds b.tsv, a file of values separated by tabs"},
     [](Traps& t, const LoggedMessage&) { write(t.data() / "b.csv", "n,v\n1,2\n"); }, {2}},
    {"NameWithAUnit", {{"b.csv", "n,Revenue (\xE2\x82\xAC)\n1,2\n"}}, "199 E",
     {"Variable Revenue not found in data set WORK.B; it has a variable Revenue (\xE2\x82\xAC)",
      "write it as 'Revenue (\xE2\x82\xAC)'n, with OPTIONS NAMERULE=ANY;"},
     [](Traps&, const LoggedMessage&) {}, {2}, "proc qvplot data=b;\n  scatter x=n y=Revenue;\nrun;\n",
     "options namerule=any;\nproc qvplot data=b;\n  scatter x=n y='Revenue (\xE2\x82\xAC)'n;\nrun;\n", "Revenue (\xE2\x82\xAC)"},
    {"MergedCells", {{"b.csv", "n,v\n1,North\n2,\n3,\n4,South\n5,\n6,\n"}}, "195 N",
     {"has 4 blank values in runs each below a value (the first at line 3, below 'North' at line 2)",
      "Fill each blank with the value above it"},
     [](Traps& t, const LoggedMessage&) { write(t.data() / "b.csv", "n,v\n1,North\n2,North\n3,North\n4,South\n5,South\n6,South\n"); },
     {"North", "North"}},
};

// GoogleTest finds this by argument type and prints the trap's name in a failure, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Trap& t, std::ostream* os) { *os << t.name; }

TEST_P(Traps, OneMessageAndAFixThatWorksWhenFollowed) {
    const Trap& trap = GetParam();
    // One trap can bring several files, for example the CSV and the sidecar that causes its
    // message.
    for (const auto& [file, bytes] : trap.files) write(data() / file, bytes);
    const std::string program = trap.program ? trap.program : kScatter;
    RunResult r = run(program);
    // stoi stops at the blank, so "171 W" gives 171, and the last character gives the level.
    const int number = std::stoi(trap.expected);
    const char level = trap.expected[std::string(trap.expected).size() - 1];
    const std::vector<LoggedMessage> warned = told(r);
    LoggedMessage message;
    // told leaves out notes, so a trap that expects one is looked up among the run's messages, and
    // no warning or error may stand beside it.
    if (level == 'N') {
        EXPECT_TRUE(warned.empty()) << r.log;
        const auto it = std::find_if(r.messages.begin(), r.messages.end(), [&](const auto& m) { return m.number == number; });
        ASSERT_NE(it, r.messages.end()) << r.log;
        message = *it;
    } else {
        ASSERT_EQ(warned.size(), 1u) << r.log;
        message = warned[0];
    }
    EXPECT_EQ(message.set, 990);
    EXPECT_EQ(message.number, number) << shown(message);
    EXPECT_EQ(message.level, level);
    expectParts(message.text, trap.parts);

    // A row without its own fix takes the advice literally: the entry in the message goes into the
    // sidecar, then the values it says the entry refuses are emptied. Where it names none, the
    // second step changes no value.
    if (trap.fix) {
        trap.fix(*this, message);
    } else {
        follow("b", adviceEntry(message.text));
        changeNamedValues("b", message.text);
    }
    r = run(trap.afterProgram ? trap.afterProgram : program);
    EXPECT_TRUE(told(r).empty()) << r.log;
    // Needed besides the line above for traps that expect a note, as told would not show that the
    // note is still there.
    EXPECT_FALSE(logs(r, message.number)) << r.log;
    ASSERT_EQ(r.steps.size(), 1u);
    EXPECT_EQ(r.steps[0].returnCode, 0) << r.log;
    const std::vector<json> values = column(r, trap.column);
    // Guards the indexing below, and also catches a run that drew nothing, for which column gives
    // an empty vector.
    ASSERT_GE(values.size(), trap.after.size()) << r.log;
    for (size_t k = 0; k < trap.after.size(); ++k) EXPECT_EQ(values[k], trap.after[k]) << "value " << k;
}

INSTANTIATE_TEST_SUITE_P(Data, Traps, testing::ValuesIn(kTraps),
                         [](const testing::TestParamInfo<Trap>& info) { return std::string(info.param.name); });

// The traps in files of more rows than the first rows read one by one (a file's rest is read by
// several threads at once): each message names the line where it stands.
TEST_F(Newcomer, TrapsInLargeFilesNameTheirLines) {
    auto file = [](std::string header, const std::function<std::string(int)>& row) {
        for (int i = 0; i < 5000; ++i) header += row(i);
        return header;
    };
    const struct {
        const char* name;
        std::string csv;
        const char* sidecar;
        std::string message;  // "SET/NUMBER L: " and parts of the text, in order
        std::vector<std::string> parts;
    } cases[] = {
        {"latin", file("n,v\n", [](int i) { return std::to_string(i) + (i == 3000 ? ",S\xFC" "d\n" : ",Nord\n"); }), "",
         "990/194 W: ", {"line 3002 holds 'S\\xFCd'", "which makes it 'S\xC3\xBC" "d'"}},
        {"trailing", file("n,v,\n", [](int i) { return std::to_string(i) + "," + std::to_string(i % 7) + ",\n"; }), "",
         "990/196 N: ", {"column 3"}},
        {"merged", file("n,v\n", [](int i) { return std::to_string(i) + "," + (i % 5 ? "" : "R" + std::to_string(i / 5)) + "\n"; }),
         "", "990/195 N: ", {"has 4000 blank values", "(the first at line 3, below 'R0' at line 2)"}},
        {"digits", file("n,v\n", [](int i) { return std::to_string(i) + "," + (i == 4000 ? "20251120" : std::to_string(20000 + i)) + "\n"; }),
         R"({"variables": [{"name": "v", "format": "DATE9."}]})", "990/4 E: ", {"line 4002: value '20251120'", "YYMMDD10."}},
        {"words", file("n,v\n", [](int i) { return std::to_string(i) + "," + (i == 4500 ? "n.a." : i == 10 ? "-" : std::to_string(i % 9)) + "\n"; }),
         "", "990/105 W: ", {"(2 of them, the first at line 12: '-'); 4998 of its values are numbers", "\"missing\": [\"-\", \"n.a.\"]",
                             "'-' (line 12) and 'n.a.' (line 4502)"}},
        // The words its sidecar lists are missing values: nothing to say.
        {"listed", file("n,v\n", [](int i) { return std::to_string(i) + "," + (i % 100 == 7 ? "n.a." : std::to_string(i % 9)) + "\n"; }),
         R"({"variables": [{"name": "v", "missing": ["N.A."]}]})", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(data() / (std::string(c.name) + ".csv"), c.csv);
        if (*c.sidecar) write(data() / (std::string(c.name) + ".json"), c.sidecar);
        const RunResult r = run("proc qvplot data=" + std::string(c.name) + ";\n  scatter x=n y=v;\nrun;\n");
        std::vector<LoggedMessage> shownHere;
        // Warnings and errors count whatever their number, notes only from 190 on, so that other
        // notes of an ordinary run do not disturb the count of one.
        for (const auto& m : r.messages)
            if (m.level != 'N' || m.number >= 190) shownHere.push_back(m);
        if (c.message.empty()) {
            EXPECT_TRUE(shownHere.empty()) << r.log;
            // Row 7 is the first that holds "n.a.". The sidecar lists it as "N.A.", so the match
            // ignores case.
            EXPECT_EQ(column(r, "v").at(7), nullptr);
            continue;
        }
        ASSERT_EQ(shownHere.size(), 1u) << r.log;
        const std::string text = shown(shownHere[0]);
        EXPECT_EQ(text.substr(0, c.message.size()), c.message) << text;
        expectParts(text, c.parts);
    }
}

// A value its date format refuses (digits that name no day under YYMMDD) refuses the data set
// wherever it stands, also in a column the step does not load: among the first rows read one
// by one as in the rest read by several threads at once.
TEST_F(Newcomer, RefusedDigitDatesAnywhereInAColumnNotLoaded) {
    // Row 40 lies among the first rows and row 4000 in the rest, so both ways of reading are
    // covered.
    for (const int at : {40, 4000}) {
        SCOPED_TRACE(at);
        std::string csv = "n,v,d\n";
        for (int i = 0; i < 5000; ++i) {
            char date[16];
            // Months run from 1 to 12 and days from 1 to 28, so each generated date exists and
            // 20251399, with month 13, is the only one refused.
            std::snprintf(date, sizeof date, "2025%02d%02d", i % 12 + 1, i % 28 + 1);
            csv += std::to_string(i) + "," + std::to_string(i % 7) + "," + (i == at ? std::string("20251399") : date) + "\n";
        }
        write(data() / "t.csv", csv);
        write(data() / "t.json", R"({"variables": [{"name": "d", "format": "YYMMDD10."}]})");
        // The program uses n and v alone; d is named only in the sidecar, and the refusal must
        // come all the same.
        const RunResult r = run("proc qvplot data=t;\n  scatter x=n y=v;\nrun;\n");
        ASSERT_EQ(told(r).size(), 1u) << r.log;
        expectParts(shown(told(r)[0]), {"990/4 E: Data set t cannot be used: ", "line " + std::to_string(at + 2) +
                                                                                   ": value '20251399' of numeric variable d is not a number"});
        EXPECT_EQ(r.exitStatus, 1);
    }
}

// A sidecar that is a symbolic link leading nowhere, or to itself, is refused as a sidecar that
// cannot be read; restored, it is read.
TEST_F(Newcomer, BrokenSidecarLinksAreRefused) {
    write(data() / "b.csv", "n,v\n1,2\n2,3\n");
    const struct {
        const char* target;
        const char* why;
    } links[] = {{"../shared/moved-away.json", "b.json: the sidecar cannot be read: it is a symbolic link to "
                                                "'../shared/moved-away.json', which is not there"},
                 {"b.json", "b.json: the sidecar cannot be read: it is a symbolic link in a loop"}};
    for (const auto& link : links) {
        SCOPED_TRACE(link.target);
        // Removes the link itself and not what it points to, so it works for a broken link too; in
        // the first round there is nothing to remove.
        fs::remove(data() / "b.json");
        // A relative target is resolved from the folder that holds the link: ../shared leads to
        // the shared folder beside data, which does not exist yet, and b.json leads back to the
        // link itself.
        fs::create_symlink(link.target, data() / "b.json");
        const RunResult r = run(kScatter);
        ASSERT_EQ(told(r).size(), 1u) << r.log;
        expectParts(shown(told(r)[0]), {"990/4 E: Data set b cannot be used: ", link.why});
        EXPECT_EQ(r.exitStatus, 1);
    }
    fs::create_directories(dir / "shared");
    // The raw string needs a delimiter of its own, because the label ends in a parenthesis
    // followed by a quote, which would close a plain one.
    write(dir / "shared" / "moved-away.json", R"json({"variables": [{"name": "v", "label": "Weight (kg)"}]})json");
    fs::remove(data() / "b.json");
    fs::create_symlink("../shared/moved-away.json", data() / "b.json");
    const RunResult r = run(kScatter);
    EXPECT_TRUE(told(r).empty()) << r.log;
    // The label is found only in the sidecar, so its presence in the graph record shows that the
    // file was read through the link.
    EXPECT_NE(r.steps.at(0).renders.at(0).find("Weight (kg)"), std::string::npos);
}

}  // namespace
#endif
