// The sweep's command line and output folder: a bad argument is refused (with the reason) as the
// usage is, never taken as another number or left to abort the program; --out never names a
// folder holding a file the sweep did not write, and a second sweep removes only what the
// first wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/sweep/sweep_options.h"

namespace {

namespace fs = std::filesystem;

std::optional<sweep::Settings> read(const std::vector<std::string>& args, std::string& problem) {
    return sweep::readArguments(args, sweep::Settings{}, problem);
}

TEST(SweepArguments, BadValuesAreRefusedWithTheirReason) {
    const struct {
        std::vector<std::string> args;
        const char* reason;  // a part of the problem named
    } kCases[] = {
        {{"--jobs", "abc"}, "--jobs abc"},
        {{"--seed", "abc"}, "--seed abc"},
        {{"--per-statement", "x"}, "--per-statement x"},
        {{"--limit", "abc"}, "--limit abc"},
        {{"--jobs", "--out", "x"}, "--jobs needs a value"},
        {{"--jobs", "99999999999999999999"}, "--jobs 99999999999999999999"},
        {{"--seed", "18446744073709551616"}, "--seed 18446744073709551616"},
        {{"--timeout", "-5"}, "--timeout -5"},
        {{"--jobs", "-1"}, "--jobs -1"},
        {{"--jobs", "0"}, "--jobs 0"},
        {{"--timeout", "0"}, "--timeout 0"},
        {{"--jobs", "3x"}, "--jobs 3x"},
        {{"--jobs", " 3"}, "--jobs  3"},
        {{"--out"}, "--out needs a value"},
        {{"--out", ""}, "--out needs a value"},
        {{"--known"}, "--known needs a value"},
        {{"--programs"}, "--programs needs a folder"},
        {{"--bogus"}, "--bogus: not an option"},
    };
    for (const auto& c : kCases) {
        std::string problem;
        EXPECT_FALSE(read(c.args, problem)) << c.args.front();
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    }
}

TEST(SweepArguments, GoodValuesAreTaken) {
    std::string problem;
    const auto s = read({"--sample", "--jobs", "3", "--seed", "18446744073709551615", "--timeout", "86400", "--limit",
                         "0", "--out", "o", "--filter", "", "--programs", "a", "b", "--dump"},
                        problem);
    ASSERT_TRUE(s) << problem;
    EXPECT_TRUE(s->sample);
    EXPECT_EQ(s->jobs, 3u);
    EXPECT_EQ(s->seed, 18446744073709551615ull);
    EXPECT_EQ(s->timeout, 86400u);
    EXPECT_EQ(s->out, "o");
    EXPECT_EQ(s->programs, (std::vector<fs::path>{"a", "b"}));
    EXPECT_TRUE(s->dump);
}

class SweepOutFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("sweep-out-test-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    static void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    fs::path root_;
};

TEST_F(SweepOutFolder, AFolderWithAFileNoSweepWroteIsRefusedAndKept) {
    const fs::path out = root_ / "kept";
    write(out / "notes.txt", "my notes");
    write(out / ".sweep", "");  // an earlier sweep's mark, without the user's file in it
    const auto problem = sweep::outFolderProblem(out);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("notes.txt"), std::string::npos) << *problem;
    EXPECT_TRUE(fs::exists(out / "notes.txt"));
}

TEST_F(SweepOutFolder, AFileIsNoFolder) {
    write(root_ / "empty.txt", "");
    EXPECT_TRUE(sweep::outFolderProblem(root_ / "empty.txt"));
    EXPECT_TRUE(fs::is_regular_file(root_ / "empty.txt"));
}

TEST_F(SweepOutFolder, ANewOrEmptyFolderIsTaken) {
    EXPECT_FALSE(sweep::outFolderProblem(root_ / "new"));
    fs::create_directories(root_ / "empty");
    EXPECT_FALSE(sweep::outFolderProblem(root_ / "empty"));
}

TEST_F(SweepOutFolder, ASecondSweepRemovesOnlyWhatTheFirstWrote) {
    const fs::path out = root_ / "sweep";
    sweep::startOutList(out);
    sweep::writeOutFile(out, out / "data" / "a.csv", "x\n1\n");
    sweep::writeOutFile(out, out / "step-error" / "1" / "program.qv", "proc qvplot;\n");
    write(out / "work" / "w0" / "log.txt", "worker output");  // the workers' folder is the sweep's
    EXPECT_FALSE(sweep::outFolderProblem(out));
    sweep::clearOutFolder(out);
    EXPECT_FALSE(fs::exists(out / "data" / "a.csv"));
    EXPECT_FALSE(fs::exists(out / "work"));
    EXPECT_FALSE(fs::exists(out / "step-error"));

    // A file the user adds beside the sweep's is never removed: the folder is refused.
    sweep::startOutList(out);
    sweep::writeOutFile(out, out / "data" / "a.csv", "x\n1\n");
    write(out / "data" / "mine.csv", "kept");
    EXPECT_TRUE(sweep::outFolderProblem(out));
    EXPECT_TRUE(fs::exists(out / "data" / "mine.csv"));
}

}  // namespace
