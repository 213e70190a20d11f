// What the supervisor writes is valid UTF-8 whatever bytes the modules hand it, and the run's
// own outputs are told apart from the files a module may write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "call_service.h"
#include "minihost/supervisor/files.h"
#include "minihost/supervisor/host.h"

using namespace supervisor_test;

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    // Copies the whole buffer as raw bytes. A file that is empty or cannot be opened gives an
    // empty string, not an error.
    s << in.rdbuf();
    return s.str();
}

// The strict JSON writer refuses any text that is not valid UTF-8.
bool isUtf8(const std::string& text) {
    // Building the json value does not check the text; dump() does, and its default handler throws
    // on a bad byte. The dumped text is dropped, since only the throw matters.
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The texts are std::string rather than char pointers so that a case can hold a NUL in its middle.
struct Utf8Case {
    const char* label;
    std::string text;
    std::string expected;
};

TEST(ValidUtf8, ReplacesWhatIsNotUtf8AndKeepsTheRest) {
    // The number of replacements depends on how far a sequence was well formed. E2 82 is a good
    // start of a three-byte character, so the pair gives one U+FFFD. C0 can never start a
    // character and AF cannot stand alone, so they give two. After ED only 80 to 9F may follow, so
    // ED A0 80 gives three. A byte that breaks a sequence off, such as the space after C3, is
    // kept.
    const Utf8Case cases[] = {
        {"plain ASCII", "Sales 2024", "Sales 2024"},
        {"UTF-8 kept", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x88", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x88"},
        {"Latin-1 byte", "Caf\xE9", "Caf" + kReplacement},
        {"lone continuation byte", "a\x80z", "a" + kReplacement + "z"},
        {"sequence cut short at the end", "ab\xE2\x82", "ab" + kReplacement},
        {"sequence cut short inside", "\xC3 x", kReplacement + " x"},
        {"overlong form", "\xC0\xAF", kReplacement + kReplacement},
        {"surrogate half", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
        {"control characters kept", std::string("a\tb\x01", 4), std::string("a\tb\x01", 4)},
        {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string out = minihost::validUtf8(c.text);
        EXPECT_TRUE(isUtf8(out));
        EXPECT_EQ(out, c.expected);
    }
}

// Opens a run with one step in a folder of its own for each test. The process id and the test name
// in the folder's name keep parallel test programs apart.
struct LogFiles : ::testing::Test {
    fs::path out;
    void SetUp() override {
        out = fs::temp_directory_path() / ("supervisor_text_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an earlier process could have the same name.
        fs::remove_all(out);
        minihost::beginProgramRun(out, {});
        minihost::beginStep(1, "QVPLOT");
    }
    void TearDown() override {
        // The test below ends the run itself before it reads the files, so there this is a second
        // call.
        minihost::endProgramRun();
        fs::remove_all(out);
    }
};

// Texts a module hands over with bytes that are not UTF-8: message inserts, raw log lines.
TEST_F(LogFiles, EveryFileAndCopyIsUtf8) {
    using XpmlogFn = void (*)(int32_t, int32_t, ...);
    const char latin1[] = "Caf\xE9";
    const char cut[] = "\xE2\x82";
    // Each text insert is a length followed by a pointer. Variadic arguments are not converted to
    // the service's types, so the lengths are cast to the exact width. The lengths leave out the
    // terminator: 4 for Caf plus E9, 2 for the cut sequence.
    service<XpmlogFn>("xpmlog")(854, 57, int32_t(4), latin1, int32_t(2), cut);  // %T %T
    minihost::logMessage(minihost::msg::m990_20, {std::string("near \"\xC3\"")});
    minihost::logLine("raw line \xFF\xFE");
    // The run is ended first so that the files are read in their final state.
    minihost::endProgramRun();

    const std::string log = readFile(out / "log.txt");
    const std::string jsonl = readFile(out / "messages.jsonl");
    EXPECT_TRUE(isUtf8(log)) << log;
    EXPECT_TRUE(isUtf8(jsonl)) << jsonl;
    EXPECT_NE(log.find("Caf" + kReplacement), std::string::npos) << log;
    EXPECT_NE(log.find("raw line " + kReplacement + kReplacement), std::string::npos) << log;
    EXPECT_TRUE(isUtf8(minihost::logText()));

    std::istringstream lines(jsonl);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        // A throw here fails the test, so each line has to be a complete JSON document by itself.
        const auto record = nlohmann::json::parse(line);  // throws on invalid UTF-8
        EXPECT_TRUE(record.contains("text"));
    }
    // The two records are the xpmlog message and the 990/20 message. The raw line is expected in
    // log.txt but adds no record.
    EXPECT_EQ(count, 2);
    for (const auto& m : minihost::messages()) {
        EXPECT_TRUE(isUtf8(m.text)) << m.text;
        for (const auto& insert : m.inserts) {
            // An insert can hold other types than text; get_if gives null for those and they are
            // skipped.
            if (auto* s = std::get_if<std::string>(&insert)) {
                EXPECT_TRUE(isUtf8(*s));
            }
        }
    }
}

TEST(RunOutputs, AreToldApartFromOtherFiles) {
    const fs::path out = fs::temp_directory_path() / ("supervisor_outputs_test_" + std::to_string(::getpid()));
    fs::remove_all(out);
    fs::create_directories(out / "step1");
    fs::create_directories(out / "elsewhere");
    std::ofstream(out / "log.txt") << "log";
    std::ofstream(out / "step1" / "template.txt") << "t";
    // A symbolic link stores a path, so it leads to whichever log.txt is there when it is
    // followed, including the one the run makes later.
    fs::create_symlink(out / "log.txt", out / "link-to-log");
    fs::create_directory_symlink(out / "step1", out / "elsewhere" / "step-link");

    minihost::beginProgramRun(out, {});
    // The run's log is a new file (an earlier file's second name is not it): linked once made.
    fs::create_hard_link(out / "log.txt", out / "hard-link-to-log");
    struct Case {
        fs::path path;
        bool own;
    };
    // The cases rule out simple text comparison: step10 and log.txt.bak merely begin with a
    // protected name, and elsewhere/log.txt has the right name in the wrong folder. step1/new.txt
    // does not exist, so a path is judged before its file is made.
    const Case cases[] = {
        {out / "log.txt", true},
        {out / "messages.jsonl", true},
        {out / "." / "log.txt", true},
        {out / "step1" / ".." / "log.txt", true},
        {out / "step1", true},
        {out / "step1" / "template.txt", true},
        {out / "step1" / "new.txt", true},
        {out / "link-to-log", true},
        {out / "hard-link-to-log", true},
        {out / "elsewhere" / "step-link" / "template.txt", true},
        {out / "step2" / "template.txt", false},  // not a step of this run
        {out / "log.txt.bak", false},
        {out / "step10", false},
        {out / "elsewhere" / "log.txt", false},
        {out / "mine.txt", false},
    };
    EXPECT_FALSE(minihost::isRunOutput(out / "log.txt")) << "nothing is protected before the runner says so";
    // Names are relative to the run's output folder, and naming a folder covers what lies below
    // it.
    minihost::protectRunOutputs({"log.txt", "messages.jsonl", "step1"});
    for (const auto& c : cases) EXPECT_EQ(minihost::isRunOutput(c.path), c.own) << c.path;

    // Names taken from the output folder's handle are compared there, whatever its path leads
    // to: here the folder has moved, and its old path is another folder.
    const fs::path moved = out.string() + ".moved";
    // A rename onto a folder that still has files in it would fail.
    fs::remove_all(moved);
    fs::rename(out, moved);
    fs::create_directories(out / "step1");
    std::ofstream(out / "log.txt") << "another folder's log";
    // An open descriptor stays with the folder itself through a rename, so it now refers to the
    // moved one.
    const int handle = minihost::outputFolder()->fd();
    const Case byHandle[] = {
        {"log.txt", true},
        {"./log.txt", true},
        {"step1/../log.txt", true},
        {"step1/new.txt", true},
        {"step1", true},
        {".log.txt.a1b2c3.part", true},  // the temporary name of the log
        {fs::path("..") / moved.filename() / "log.txt", true},
        {fs::path("..") / out.filename() / "log.txt", false},  // the other folder's
        {"mine.txt", false},
        {"step2/template.txt", false},
    };
    for (const auto& c : byHandle) EXPECT_EQ(minihost::isRunOutputAt(handle, c.path), c.own) << c.path;
    EXPECT_FALSE(minihost::isRunOutput(out / "log.txt")) << "the old path leads to another folder";
    EXPECT_TRUE(minihost::isRunOutput(moved / "step1" / "template.txt"));
    fs::remove_all(out);
    fs::rename(moved, out);

    // Relative paths are taken from the current folder.
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process, so it must be restored before this folder
    // is deleted. The checks between are EXPECT, so a failed one still reaches the restoring line.
    fs::current_path(out);
    EXPECT_TRUE(minihost::isRunOutput("log.txt"));
    EXPECT_TRUE(minihost::isRunOutput("step1/x"));
    EXPECT_FALSE(minihost::isRunOutput("other.txt"));
    fs::current_path(before);

    minihost::endProgramRun();
    minihost::beginProgramRun(out, {});
    EXPECT_FALSE(minihost::isRunOutput(out / "log.txt")) << "a new run starts with nothing protected";
    minihost::endProgramRun();
    fs::remove_all(out);
}

}  // namespace
