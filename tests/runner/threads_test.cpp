// Real steps on any thread budget: the files of a run are the same byte for byte on one thread,
// on many and when no thread can be started; whatever writing a picture throws fails that
// picture (990/45, return code 112) and no other, in the order the pictures were drawn.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "minihost/support/executor.h"
#include "minihost/output/picture_writer.h"
#include "minihost/runner/runner.h"
#include "minihost/supervisor/files.h"
#include "tests/support/file_text.h"

#ifdef HAVE_PROCEDURE_MODULES
namespace {

namespace fs = std::filesystem;
using minihost::RunResult;

// Every file below `folder` (names relative to it) with its bytes.
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) out[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
    return out;
}

// Pages of panels (markers, lines over the rows each page shares, fits computed per page) and
// BY groups of single graphs, over a few hundred rows of four classes.
const char* const kProgram = R"(title1 'Points by class';
proc qvpanel data=points;
  panelby class / columns=2 rows=1;
  scatter x=x y=y / group=kind;
  series x=x y=y;
run;
proc qvpanel data=points;
  panelby class / columns=1 rows=1;
  reg x=x y=y / clm;
run;
proc qvplot data=points;
  by class;
  scatter x=x y=y / datalabel=kind;
run;
)";

class ThreadsTest : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("minihost-threads-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
        std::ofstream csv(folder / "data" / "points.csv");
        csv << "class,kind,x,y\n";
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 60; ++i)
                csv << "C" << c << "," << (i % 3 == 0 ? "a" : "b") << "," << i << ","
                    << std::lround(1000 * std::sin(i * 0.3 + c)) / 100.0 << "\n";
    }
    void TearDown() override {
        minihost::support::setThreadBudget(budget);
        minihost::support::setThreadStartFails(false);
        minihost::output::setPictureWriteObserver(nullptr);
        fs::remove_all(folder);
    }

    // Runs `program` into a fresh output folder on `threads` threads.
    RunResult run(const std::string& program, int threads, double resolution = 96) {
        minihost::support::setThreadBudget(threads);
        const fs::path out = folder / "out";
        fs::remove_all(out);
        minihost::Runner runner;
        runner.setModulePath("QVPLOT", QVPLOT_MODULE_FILE);
        runner.setModulePath("QVPANEL", QVPANEL_MODULE_FILE);
        runner.setData(folder / "data");
        runner.setOut(out);
        runner.setClock("2026-01-02T03:04:05");
        runner.setPictures(format_, resolution);
        return runner.run(program);
    }

    fs::path folder;
    const int budget = minihost::support::threadBudget();
    std::string format_ = "both";  // the pictures the runs write
};

TEST_F(ThreadsTest, TheFilesAreTheSameOnAnyNumberOfThreads) {
    // At 96 dots per inch the markers are placed once; at 144 every marker is read from the rows
    // as it is drawn, in the background while the next page is rendered.
    for (const double resolution : {96.0, 144.0}) {
        SCOPED_TRACE(resolution);
        const RunResult one = run(kProgram, 1, resolution);
        ASSERT_EQ(one.exitStatus, 0) << one.log;
        ASSERT_EQ(one.steps.size(), 3u);
        const auto expected = filesBelow(folder / "out");
        for (const char* picture : {"step1/graph2.png", "step1/graph2.svg", "step2/graph4.png", "step3/graph4.svg"})
            EXPECT_TRUE(expected.count(picture)) << picture;
        struct Case {
            const char* label;
            int threads;
            bool startFails;
        };
        for (const Case& c : {Case{"eight threads", 8, false}, Case{"three threads", 3, false},
                              Case{"no thread can be started", 8, true}}) {
            SCOPED_TRACE(c.label);
            minihost::support::setThreadStartFails(c.startFails);
            const RunResult r = run(kProgram, c.threads, resolution);
            minihost::support::setThreadStartFails(false);
            EXPECT_EQ(r.exitStatus, 0) << r.log;
            const auto files = filesBelow(folder / "out");
            ASSERT_EQ(files.size(), expected.size());
            for (const auto& [name, bytes] : expected) {
                ASSERT_TRUE(files.count(name)) << name;
                EXPECT_TRUE(files.at(name) == bytes) << name << " differs";
            }
            EXPECT_EQ(minihost::support::threadsWorking(), 0);
        }
    }
}

TEST_F(ThreadsTest, WhatWritingAPictureThrowsFailsThatPicture) {
    const std::string program =
        "proc qvpanel data=points; panelby class / columns=1 rows=1; series x=x y=y; scatter x=x y=y; run;\n"
        "proc qvpanel data=points; panelby class / columns=1 rows=1; scatter x=x y=y; run;\n";
    const fs::path step1 = folder / "out" / "step1", step2 = folder / "out" / "step2";
    minihost::output::setPictureWriteObserver([&](const std::string& file) {
        if (file == (step1 / "graph2.png").string() || file == (step2 / "graph3.png").string())
            throw std::runtime_error("the drawing stopped");
        if (file == (step1 / "graph3.svg").string() || file == (step2 / "graph1.svg").string()) throw std::bad_alloc();
    });
    for (const int threads : {8, 1}) {
        SCOPED_TRACE(threads);
        const RunResult r = run(program, threads);
        ASSERT_EQ(r.steps.size(), 2u) << r.log;
        // Each step has a picture that ran out of memory: the step ends with the memory message
        // and its return code, after the failures of its files.
        for (const auto& step : r.steps) {
            EXPECT_EQ(step.returnCode, 1016) << r.log;
            ASSERT_GE(step.messages.size(), 2u) << r.log;
            EXPECT_EQ(step.messages[step.messages.size() - 2].number, 22) << r.log;
        }
        EXPECT_EQ(r.exitStatus, 1);
        // The failures of each step in the order of its pictures, each naming its file and why.
        std::vector<std::string> failed;
        for (const auto& m : r.messages)
            if (m.set == 990 && m.number == 45) failed.push_back(m.text);
        const std::string outOfMemory = minihost::files::reasonText(ENOMEM);
        const std::vector<std::pair<fs::path, std::string>> expected = {
            {step1 / "graph2.png", "the drawing stopped"},
            {step1 / "graph3.svg", outOfMemory},
            {step2 / "graph1.svg", outOfMemory},
            {step2 / "graph3.png", "the drawing stopped"}};
        ASSERT_EQ(failed.size(), expected.size()) << r.log;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_NE(failed[k].find(expected[k].first.string()), std::string::npos) << failed[k];
            EXPECT_NE(failed[k].find(expected[k].second), std::string::npos) << failed[k];
        }
        // Every other picture is whole; no failed or temporary file is left.
        const auto files = filesBelow(folder / "out");
        for (const char* step : {"step1", "step2"})
            for (int k = 1; k <= 4; ++k)
                for (const char* type : {".png", ".svg"}) {
                    const std::string name = std::string(step) + "/graph" + std::to_string(k) + type;
                    const bool fails = std::any_of(expected.begin(), expected.end(), [&](const auto& e) {
                        return e.first == folder / "out" / name;
                    });
                    EXPECT_EQ(files.count(name), fails ? 0u : 1u) << name;
                }
        for (const auto& [name, bytes] : files) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    }
}

// A picture file that memory ran out for while other pictures were drawn beside it is drawn
// again once they are written, alone: the step ends whole, with the same files as a run where
// memory never ran short (PNG and SVG, and PNG only; on many threads and on one).
TEST_F(ThreadsTest, APictureMemoryRanOutForIsDrawnAgainAlone) {
    const std::string program = "proc qvpanel data=points; panelby class / columns=1 rows=1; scatter x=x y=y; run;\n";
    for (const char* format : {"both", "png"}) {
        format_ = format;
        const RunResult clean = run(program, 1);
        ASSERT_EQ(clean.exitStatus, 0) << clean.log;
        const auto expected = filesBelow(folder / "out");
        for (const int threads : {8, 1}) {
            SCOPED_TRACE(std::string(format) + " on " + std::to_string(threads));
            std::mutex mutex;
            std::set<std::string> refused;
            // The first drawing of every PNG finds no memory for its page.
            minihost::output::setPictureWriteObserver([&](const std::string& file) {
                const std::lock_guard<std::mutex> lock(mutex);
                if (file.ends_with(".png") && refused.insert(file).second) throw std::bad_alloc();
            });
            const RunResult r = run(program, threads);
            minihost::output::setPictureWriteObserver(nullptr);
            EXPECT_EQ(r.exitStatus, 0) << r.log;
            EXPECT_EQ(refused.size(), 4u);
            for (const auto& m : r.messages) EXPECT_NE(m.level, 'E') << m.text;
            const auto files = filesBelow(folder / "out");
            ASSERT_EQ(files.size(), expected.size());
            for (const auto& [name, bytes] : expected) {
                ASSERT_TRUE(files.count(name)) << name;
                EXPECT_TRUE(files.at(name) == bytes) << name << " differs";
            }
        }
    }
    format_ = "both";
}

// Under a process limit near the thread budget (a container's or a shared machine's), a run goes
// on with the threads it can have, the text engine's own included, or fails its steps with a
// message: it never ends by a signal and never leaves a temporary file, however many threads its
// data were read by before the text engine started. The run is a child process under the limit;
// the limit binds no process of the system's first user, so as that user the child takes the
// user nobody first.
TEST(ThreadLimit, ARunUnderAProcessLimitEndsWithAStatusAndNoTemporaryFile) {
    constexpr unsigned kNobody = 65534;
    const bool root = ::geteuid() == 0;
    const unsigned user = root ? kNobody : ::getuid();
    const fs::path folder = fs::temp_directory_path() / ("minihost-thread-limit-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        std::ofstream csv(folder / "cls.csv");
        csv << "c,x,y\n";
        for (int i = 0; i < 4000; ++i) csv << "c" << i % 200 << "," << i % 10 << "," << (i * 7) % 10 << "\n";
        // A file large enough to be read by several threads at once: the text engine starts
        // after the load, when the load's threads have been had.
        std::ofstream big(folder / "big.csv");
        big << "g,x,y\n";
        for (int i = 0; i < 300000; ++i) big << "g" << i % 10 << "," << i % 997 << "." << i % 89 << "," << (i * 7) % 1000 << "\n";
        std::ofstream(folder / "program.qv") << "proc qvpanel data=cls; panelby c / columns=10 rows=10; scatter x=x y=y; run;\n"
                                                "proc qvplot data=big; vbar g / response=y stat=mean; run;\n";
    }
    fs::permissions(folder, fs::perms::all);
    struct Case {
        int beyond;  // processes the limit lets the user run beyond those it runs now
        std::vector<std::string> options;
    } cases[] = {{8, {}}, {6, {}}, {8, {"--threads", "64"}}, {2, {"--threads", "1", "--format", "svg"}},
                 {1, {"--threads", "1"}}, {4, {"--threads", "1"}}, {16, {}}};
    for (const Case& c : cases) {
        const fs::path out = folder / ("out" + std::to_string(&c - cases));
        std::vector<std::string> args = {MINIHOST_EXE, "run", (folder / "program.qv").string(), "--data", folder.string(),
                                         "--out", out.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE("limit " + std::to_string(c.beyond) + " beyond the user's processes, " +
                     (c.options.empty() ? std::string("default threads") : c.options[1]));
        const long long running = minihost::support::threadsOfUser(user);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(120);
            const rlimit limit{static_cast<rlim_t>(running + c.beyond), static_cast<rlim_t>(running + c.beyond)};
            if (::setrlimit(RLIMIT_NPROC, &limit) != 0) ::_exit(121);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(122);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_LT(WEXITSTATUS(status), 2) << "exit status " << WEXITSTATUS(status);
        // The run itself and the text engine's set-up need kLeastThreadRoom beyond it: with
        // that, every step runs.
        if (c.beyond > minihost::support::kLeastThreadRoom) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        for (const auto& entry : fs::recursive_directory_iterator(out))
            EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
    }
    fs::remove_all(folder);
}

}  // namespace
#endif
