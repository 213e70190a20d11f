/*
 * Checks how messages travel from a service call or from the host's own code to the message list,
 * log.txt and messages.jsonl, and that the catalogue behind them is complete. A message's set and
 * number pick a catalogue text, whose percent codes decide how the variable arguments are read.
 * The fixture opens a run with an output folder and then a step, because messages are recorded
 * with the step's number. The catalogue tests need neither run nor step; one of them scans the
 * module sources for message numbers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "call_service.h"

using namespace supervisor_test;

namespace {

using XpmlogFn = void (*)(int32_t, int32_t, ...);
using XpmstrFn = int32_t (*)(char*, int32_t, int32_t, int32_t);

// Binary mode keeps line ends as they were written, so the comparison is byte for byte.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a run of its own with an output folder, already inside step 3. The folder is
// emptied before the run starts and removed only after the run has ended.
struct LogFixture : ::testing::Test {
    std::filesystem::path out;
    void SetUp() override {
        // The test's name is part of the folder name, which keeps the tests of this fixture out of
        // each other's files.
        out = std::filesystem::temp_directory_path() /
              ("supervisor_log_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(out);
        minihost::beginProgramRun(out, {});
        minihost::beginStep(3, "QVPLOT");
    }
    void TearDown() override {
        minihost::endProgramRun();
        std::filesystem::remove_all(out);
    }
};

TEST_F(LogFixture, InsertsAreReadByTheMessageCodes) {
    auto xpmlog = service<XpmlogFn>("xpmlog");
    const char colour[] = "CXFF0000 trailing";
    // A %T takes two arguments, a length and a pointer: 8 characters of the text are kept and "
    // trailing" is left out.
    xpmlog(249, 121, int32_t(8), colour, int32_t(128));               // %T %I
    xpmlog(580, 1301, int32_t(5000), int64_t(1) << 40);               // %I %L
    xpmlog(854, 46, 0.05);                                            // %D
    // A length of 4 cuts "LOESS" to "LOES". A length of 0 still yields an insert, an empty one, so
    // the number of inserts follows the codes.
    xpmlog(854, 57, int32_t(4), "LOESS", int32_t(0), "");            // %T %T, the second empty
    const auto& m = minihost::messages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].inserts, (std::vector<minihost::Insert>{std::string("CXFF0000"), int32_t(128)}));
    EXPECT_EQ(m[1].inserts, (std::vector<minihost::Insert>{int32_t(5000), int64_t(1) << 40}));
    EXPECT_EQ(m[2].inserts, (std::vector<minihost::Insert>{0.05}));
    EXPECT_EQ(m[3].inserts, (std::vector<minihost::Insert>{std::string("LOES"), std::string()}));
    EXPECT_EQ(m[0].step, 3);
    EXPECT_EQ(m[0].level, 'N');
    EXPECT_EQ(m[1].level, 'W');
    EXPECT_NE(m[2].text.find("0.05"), std::string::npos);
}

TEST_F(LogFixture, LogLineFormatAndFiles) {
    // The second text is 3 characters with its leading blank. The blank stays in the recorded
    // insert, while the finished sentence shows a single blank before X=.
    service<XpmlogFn>("xpmlog")(854, 6, int32_t(5), "Group", int32_t(3), " X=");
    std::string expected = "ERROR 854/6: Variable Group is character, but X= takes a numeric variable.\n";
    EXPECT_EQ(minihost::logText(), expected);
    EXPECT_EQ(readFile(out / "log.txt"), expected);
    EXPECT_EQ(readFile(out / "messages.jsonl"),
              "{\"step\":3,\"set\":854,\"number\":6,\"level\":\"E\",\"inserts\":[\"Group\",\" X=\"],"
              "\"text\":\"Variable Group is character, but X= takes a numeric variable.\"}\n");
}

// A step's message says where it points: in the log line, and as fields of messages.jsonl.
TEST_F(LogFixture, StepMessagesCarryTheirPosition) {
    minihost::setStepPosition({4, 3});
    minihost::logMessage(minihost::msg::m854_5);
    minihost::setStatementPositionSource([] { return std::optional<minihost::SourcePosition>({7, 11}); });
    minihost::logMessage(minihost::msg::m990_2, {int32_t(7), int32_t(11), std::string("x"), std::string("it is ignored")});
    // The source is set through a free function and not through the fixture, so the test takes it
    // away again itself.
    minihost::setStatementPositionSource({});
    EXPECT_EQ(minihost::logText(),
              "WARNING 854/5 at line 4, column 3: LOGBASE= must be E, 2 or 10; 10 is used.\n"
              "ERROR 990/2: Syntax error at line 7, column 11 near \"x\": it is ignored.\n");
    const std::string lines = readFile(out / "messages.jsonl");
    EXPECT_NE(lines.find("{\"step\":3,\"line\":4,\"column\":3,\"set\":854,\"number\":5,"), std::string::npos) << lines;
    EXPECT_NE(lines.find("{\"step\":3,\"line\":7,\"column\":11,\"set\":990,\"number\":2,"), std::string::npos) << lines;
}

TEST_F(LogFixture, LevelsGiveTheirWords) {
    // The level letter of the catalogue becomes the first word of the line: 990/1 is a NOTE and
    // 854/5 a WARNING.
    minihost::logMessage(minihost::msg::m990_1, {int32_t(3), std::string("QVPLOT"), int32_t(0)});
    minihost::logMessage(minihost::msg::m854_5);
    EXPECT_EQ(minihost::logText(),
              "NOTE 990/1: Step 3 (QVPLOT) ended with return code 0.\n"
              "WARNING 854/5: LOGBASE= must be E, 2 or 10; 10 is used.\n");
}

TEST_F(LogFixture, UnknownMessageIsReportedAs990_21) {
    // Without a catalogue text there are no codes to tell how to read the further arguments. The
    // replacement message therefore holds only the set and number asked for, and 3 and "abc" do
    // not appear.
    service<XpmlogFn>("xpmlog")(854, 9999, int32_t(3), "abc");
    ASSERT_EQ(minihost::messages().size(), 1u);
    const auto& m = minihost::messages()[0];
    EXPECT_EQ(m.set, 990);
    EXPECT_EQ(m.number, 21);
    EXPECT_EQ(m.level, 'W');
    EXPECT_EQ(m.inserts, (std::vector<minihost::Insert>{int32_t(854), int32_t(9999)}));
    EXPECT_EQ(minihost::logText(), "WARNING 990/21: Message 854/9999 is not in the catalogue.\n");
}

TEST_F(LogFixture, StatusAndMemoryMessages) {
    // The two services take numbers, not texts: the status is turned into words for 990/23, and
    // the byte count into a phrase for 990/22.
    service<void (*)(int32_t, int32_t)>("xprrlog")(0, zor::HOST_SORT_FAILED);
    service<void (*)(int64_t)>("xmemmsg")(4096);
    const auto& m = minihost::messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].number, 23);
    EXPECT_EQ(m[0].inserts, (std::vector<minihost::Insert>{std::string("sort failed")}));
    EXPECT_EQ(m[1].number, 22);
    EXPECT_EQ(m[1].inserts, (std::vector<minihost::Insert>{std::string("4096 bytes requested")}));
}

// The memory message gives the size asked for where it is known, and says that it is not
// known where it is not (never a count of 0 bytes).
TEST_F(LogFixture, MemoryMessageGivesTheSizeWhereKnown) {
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {4096, "Out of memory (4096 bytes requested)."},
        {0, "Out of memory (size not known)."},
        {-1, "Out of memory (size not known)."},
    };
    // Every case begins a step of its own, numbered 11, 12 and 13, and looks only at the newest
    // message.
    int step = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        minihost::beginStep(++step, "QVPLOT");
        service<void (*)(int64_t)>("xmemmsg")(c.bytes);
        const auto& m = minihost::messages();
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(m.back().number, 22);
        EXPECT_EQ(m.back().text, c.text);
    }
}

// A failed request names what failed in words, never the internal status number (known
// statuses and unknown ones alike); memory refused is the memory message.
TEST_F(LogFixture, FailedRequestsNameNoStatusNumber) {
    // The two negative literals stand for statuses without words of their own, which share one
    // general phrase. Out of memory is the one row that ends in message 22 instead of 23.
    const struct {
        int32_t status;
        const char* words;
        int number;
    } cases[] = {
        {zor::HOST_SORT_FAILED, "sort failed", 23},
        {zor::HOST_RENDER_ERROR, "render error", 23},
        {zor::HOST_NOT_FOUND, "key, slot, item or variable not found", 23},
        {-12345, "the host could not do what was asked", 23},
        {-7, "the host could not do what was asked", 23},
        {zor::HOST_OUT_OF_MEMORY, "Out of memory", 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        service<void (*)(int32_t, int32_t)>("xprrlog")(0, c.status);
        const auto& m = minihost::messages();
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(m.back().number, c.number);
        const std::string log = minihost::logText();
        EXPECT_NE(log.find(c.words), std::string::npos) << log;
        // Neither the status in digits nor the word "status" may reach the reader of the log.
        EXPECT_EQ(log.find(std::to_string(c.status)), std::string::npos) << log;
        EXPECT_EQ(log.find("status"), std::string::npos) << log;
    }
}

TEST_F(LogFixture, DebugAndTextLinesAreWrittenAsGiven) {
    // The star counts characters here as well, so 3 takes "ABC" from "ABCDEF". xebug puts "DEBUG:
    // " in front, xpslog keeps the leading blanks as given, and both end the line.
    service<void (*)(const char*, ...)>("xebug")("value %d of %*s", 7, 3, "ABCDEF");
    service<void (*)(const char*, ...)>("xpslog")("  layout overlay / %s;", "x=1");
    EXPECT_EQ(minihost::logText(), "DEBUG: value 7 of ABC\n  layout overlay / x=1;\n");
    // These lines go to the log text only and are not recorded as messages.
    EXPECT_TRUE(minihost::messages().empty());
}

TEST_F(LogFixture, FetchedTextIsBlankFilledWithoutTerminator) {
    auto xpmstr = service<XpmstrFn>("xpmstr");
    char buf[12];
    // The buffer is longer than the field of 10, so the last two '#' show that nothing is written
    // behind it.
    std::memset(buf, '#', sizeof buf);
    // The result is the length of the text, 9 for "Frequency", and not of the field; the tenth
    // byte is a blank. In a field of 4 the text is cut to "Perc" and the result is 4.
    EXPECT_EQ(xpmstr(buf, 10, 854, 1), 9);
    EXPECT_EQ(std::string(buf, 12), "Frequency ##");
    EXPECT_EQ(xpmstr(buf, 4, 860, 108), 4);
    EXPECT_EQ(std::string(buf, 4), "Perc");
}

// Every fetched text fits the field the modules give it.
TEST(Catalogue, FetchedTextsFitTheirFields) {
    // Each row names the texts of one set that go into fields of the same size. A catalogue text
    // longer than max would be cut when fetched, so a longer wording must fail here first.
    struct Field {
        int set;
        std::vector<int> numbers;
        size_t max;
    } fields[] = {
        {854, {1, 2, 51, 52, 89, 92, 58}, 10},  {854, {132}, 256},
        {854, {28, 29, 30, 31, 32, 33, 34, 35, 36, 47, 48, 49, 50}, 32},
        {854, {59}, 40},  {854, {90}, 20},  {854, {104, 105}, 15},
        {860, {2, 6, 56, 57, 80, 86, 64}, 10},
        {860, {33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 52, 53, 54, 55}, 32},
        {860, {65}, 25},  {860, {81}, 20},  {860, {93, 94}, 15},  {860, {108}, 256},
    };
    for (const auto& f : fields) {
        for (int n : f.numbers) {
            auto text = minihost::catalogueText(f.set, n);
            ASSERT_TRUE(text) << f.set << "/" << n;
            // Texts that are fetched instead of logged have the level 'T'.
            EXPECT_EQ(minihost::catalogueLevel(f.set, n), 'T') << f.set << "/" << n;
            EXPECT_FALSE(text->empty());
            EXPECT_LE(text->size(), f.max) << f.set << "/" << n << ": " << *text;
        }
    }
}

// The codes, read from left to right, are the order and types in which a caller must pass the
// inserts. Rewording a message so that its codes change order breaks its callers, and this table
// shows it.
TEST(Catalogue, HostMessagesCarryTheirInsertCodes) {
    struct Case {
        int number;
        const char* codes;
    } cases[] = {{1, "ITI"}, {2, "IITT"}, {4, "TT"}, {8, "TL"}, {10, "IITT"}, {21, "II"},
                 {22, "T"},  {23, "T"},  {24, "TIT"}, {25, "T"}};
    for (const auto& c : cases) {
        auto text = minihost::catalogueText(990, c.number);
        ASSERT_TRUE(text) << c.number;
        std::string codes;
        // Stopping one short of the end keeps the look at the next character inside the text.
        // Adding the code also steps over it: "%T: procedure not built yet" gives "T".
        for (size_t i = 0; i + 1 < text->size(); ++i)
            if ((*text)[i] == '%' && std::string("TILD").find((*text)[i + 1]) != std::string::npos) codes += (*text)[++i];
        EXPECT_EQ(codes, c.codes) << c.number;
    }
    EXPECT_EQ(minihost::catalogueText(990, 25), "%T: procedure not built yet");
}

// The host's code names its messages by the names generated from the catalogue; the modules
// ask for theirs by number through the service tables. Every pair of numbers the modules' code
// writes out (xpmlog(854, 12, ...), a message table's {860, 45}) is one the catalogue holds.
TEST(Catalogue, EveryMessageTheModulesNameIsInIt) {
    // The first group is the set and the second the number: "xpmlog(854, 12," gives 854 and 12.
    // The word boundaries keep 854 from matching inside a longer number such as 1854.
    const std::regex pair(R"(\b(854|860|990),\s*([0-9]+)\b)");
    int named = 0;
    // A set keeps the report sorted and lists a pair repeated on one line only once.
    std::set<std::string> missing;
    for (const char* folder : {"plot", "panel", "common", "host", "annotation"}) {
        // The iterator throws when a folder does not exist, so a renamed folder fails the test
        // instead of being passed over.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(ZOR_SOURCE_DIR) / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            std::ifstream in(entry.path());
            std::string line;
            // Reading line by line gives the line number for the report, but a pair split over two
            // lines is not seen.
            for (int number = 1; std::getline(in, line); ++number) {
                // A line with none of the three set numbers cannot match, so the plain searches
                // spare it the costlier regular expression.
                if (line.find("854") == std::string::npos && line.find("860") == std::string::npos &&
                    line.find("990") == std::string::npos)
                    continue;
                for (std::sregex_iterator m(line.begin(), line.end(), pair), end; m != end; ++m) {
                    ++named;
                    if (!minihost::catalogueText(std::stoi((*m)[1]), std::stoi((*m)[2])))
                        missing.insert(entry.path().string() + ":" + std::to_string(number) + ": " + m->str());
                }
            }
        }
    }
    // Without a lower bound the test would pass when it found no pairs at all, since missing would
    // then be empty too.
    EXPECT_GT(named, 50) << "the modules' messages were not found where they are looked for";
    for (const std::string& m : missing) ADD_FAILURE() << "not in the catalogue: " << m;
}

}  // namespace
