// The user's files around a run: a module's file (TMPLOUT=) never replaces the run's inputs,
// a failed write of one of the run's own files fails its step or the run and leaves no part of
// the file, no symbolic link inside the output folder is written through, and a step folder
// kept for a user's file keeps nothing of an earlier run. Every case runs on a scratch folder
// the test makes; failed writes come from a file-size limit (RLIMIT_FSIZE, with SIGXFSZ
// ignored) set in a child process, which stops root as well as anyone else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "minihost/output/settings.h"
#include "minihost/runner/runner.h"
#include "minihost/supervisor/files.h"
#include "minihost/supervisor/host.h"
#include "tests/runner/fake_module.h"
#include "tests/support/file_text.h"

namespace {

namespace fs = std::filesystem;
using minihost::Runner;
using minihost::RunResult;

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool logged(const RunResult& r, int number, const std::string& insert = {}) {
    for (const auto& m : r.messages)
        if (m.set == 990 && m.number == number && m.text.find(insert) != std::string::npos) return true;
    return false;
}

// Every entry below `folder` (names relative to it), links not followed.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        out.insert(fs::relative(it->path(), folder).string());
    return out;
}

// What a run in a child process reports back through a pipe.
struct ChildRun {
    int exitStatus = -1;
    std::vector<int> returnCodes;
    std::vector<std::pair<int, std::string>> messages;  // 990 messages: number, text
    std::string log;
};

// Runs `run` in a child process that can write no file longer than `limit` bytes: a write past
// the limit fails with EFBIG (SIGXFSZ is ignored) for root too.
ChildRun runLimited(rlim_t limit, const std::function<RunResult()>& run) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit bound{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &bound);
        const RunResult r = run();
        nlohmann::json j;
        j["exitStatus"] = r.exitStatus;
        j["returnCodes"] = nlohmann::json::array();
        for (const auto& step : r.steps) j["returnCodes"].push_back(step.returnCode);
        j["messages"] = nlohmann::json::array();
        for (const auto& m : r.messages)
            if (m.set == 990) j["messages"].push_back({m.number, m.text});
        j["log"] = r.log;
        const std::string text = j.dump();
        for (size_t at = 0; at < text.size();) {
            const ssize_t n = ::write(fds[1], text.data() + at, text.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildRun out;
    if (!nlohmann::json::accept(text)) return out;
    const auto j = nlohmann::json::parse(text);
    out.exitStatus = j["exitStatus"];
    for (const auto& code : j["returnCodes"]) out.returnCodes.push_back(code);
    for (const auto& m : j["messages"]) out.messages.emplace_back(m[0].get<int>(), m[1].get<std::string>());
    out.log = j["log"];
    return out;
}

bool logged(const ChildRun& r, int number, const std::string& insert = {}) {
    for (const auto& [n, text] : r.messages)
        if (n == number && text.find(insert) != std::string::npos) return true;
    return false;
}

class FilesTest : public testing::Test {
protected:
    void SetUp() override {
        fake::observed().clear();
        fake::duringStep() = nullptr;
        runner.registerModule("fake", &fake::mcn_main);
        folder = fs::temp_directory_path() / ("minihost-files-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
        fs::create_directories(folder / "lib2");
        fs::copy_file(fs::path(RUNNER_TEST_DATA) / "sales.csv", folder / "data" / "sales.csv");
        writeFile(folder / "data" / "sales.json", "{}");
        writeFile(folder / "lib2" / "other.csv", "a\n1\n");
        runner.setData(folder / "data");
        out = folder / "out";
        runner.setOut(out);
    }
    void TearDown() override {
        fake::duringStep() = nullptr;
        fs::remove_all(folder);
    }

    // Runs `text` as the program file folder/program.prog.
    RunResult runProgram(const std::string& text) {
        writeFile(folder / "program.prog", text);
        return runner.runFile(folder / "program.prog");
    }
    // Runs `text` as the program file in a child process under a file-size limit (the program
    // file is written before the limit applies).
    ChildRun runProgramLimited(const std::string& text, rlim_t limit) {
        writeFile(folder / "program.prog", text);
        return runLimited(limit, [this] { return runner.runFile(folder / "program.prog"); });
    }

    Runner runner;
    fs::path folder;
    fs::path out;
};

// ---- a module's file never replaces the run's inputs -------------------------------------------

TEST_F(FilesTest, AModuleFileNeverReplacesTheRunsInputs) {
    fs::create_directories(out);
    fs::create_directory_symlink(folder / "data", out / "datalink");
    // A library member that is a link to a file in the output folder: that file is the data.
    writeFile(out / "kept.txt", "a,b\n1,2\n");
    fs::create_symlink(out / "kept.txt", folder / "lib2" / "linked.csv");
    struct Case {
        const char* label;
        std::string name;    // the file the module names (relative: from the output folder)
        fs::path guarded;    // the input that must stay as it is
    };
    const Case cases[] = {
        {"the program file", (folder / "program.prog").string(), folder / "program.prog"},
        {"the program, relative", "../program.prog", folder / "program.prog"},
        {"a data set", (folder / "data" / "sales.csv").string(), folder / "data" / "sales.csv"},
        {"a data set, relative", "../data/sales.csv", folder / "data" / "sales.csv"},
        {"a sidecar", "../data/sales.json", folder / "data" / "sales.json"},
        {"a data set in another case", "../data/SALES.CSV", folder / "data" / "sales.csv"},
        {"a data set not opened yet", "../data/next.csv", folder / "data" / "sales.csv"},
        {"through a linked folder", "datalink/sales.csv", folder / "data" / "sales.csv"},
        {"a LIBNAME library's member", "../lib2/other.csv", folder / "lib2" / "other.csv"},
        {"the file a library's link leads to", "kept.txt", out / "kept.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string before = readFile(c.guarded);
        const std::string program = "libname lib2 'lib2';\noptions debug='file=" + c.name + "';\nproc fake; run;\n";
        const RunResult r = runProgram(program);
        ASSERT_EQ(r.steps.size(), 1u) << r.log;
        EXPECT_TRUE(logged(r, 44, " is one of the run's inputs")) << r.log;
        EXPECT_NE(r.log.find("file: open -2147450875 write -2147450877"), std::string::npos) << r.log;
        const std::string guarded = c.guarded == folder / "program.prog" ? program : before;
        EXPECT_EQ(readFile(c.guarded), guarded);
        EXPECT_FALSE(fs::exists(folder / "data" / "next.csv"));
        EXPECT_EQ(entries(folder / "data"), (std::set<std::string>{"sales.csv", "sales.json"}));
    }
}

TEST_F(FilesTest, AModuleFileBesideTheInputsIsWrittenWhole) {
    fs::create_directories(out);
    fs::create_hard_link(folder / "data" / "sales.csv", out / "linked.txt");
    writeFile(folder / "data" / "notes.txt", "an older text that is longer than the new one\n");
    struct Case {
        const char* label;
        std::string name;
        fs::path written;
    };
    const Case cases[] = {
        {"a text file in the data folder", "../data/notes.txt", folder / "data" / "notes.txt"},
        {"a second name of a data set's file", "linked.txt", out / "linked.txt"},
    };
    const std::string sales = readFile(folder / "data" / "sales.csv");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const RunResult r = runProgram("options debug='file=" + c.name + "'; proc fake; run;");
        EXPECT_EQ(r.exitStatus, 0) << r.log;
        EXPECT_NE(r.log.find("file: open 0 write 0"), std::string::npos) << r.log;
        EXPECT_EQ(readFile(c.written), "written by the module\n");
        EXPECT_EQ(readFile(folder / "data" / "sales.csv"), sales) << "the new file replaces the name, not the file";
    }
}

// A module file that cannot be written whole leaves the file it would replace as it was.
TEST_F(FilesTest, AModuleFileThatFailsLeavesTheOldFileWhole) {
    fs::create_directories(out);
    writeFile(out / "mine.txt", "kept\n");
    const ChildRun r = runProgramLimited("options debug='file=mine.txt'; proc fake; run;", 10);
    EXPECT_TRUE(logged(r, 106, (out / "mine.txt").string() + " cannot be written (File too large)")) << r.log;
    EXPECT_EQ(readFile(out / "mine.txt"), "kept\n");
    EXPECT_EQ(entries(out).count("mine.txt"), 1u);
    for (const auto& name : entries(out)) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
}

#ifdef HAVE_PROCEDURE_MODULES
// The reproducer of the issue: TMPLOUT= naming the program itself, or the data set read.
TEST_F(FilesTest, QvplotTemplateFileNeverReplacesTheProgramOrItsData) {
    runner.setModulePath("QVPLOT", QVPLOT_MODULE_FILE);
    for (const std::string& target : {std::string("../program.prog"), (folder / "data" / "sales.csv").string()}) {
        SCOPED_TRACE(target);
        const std::string sales = readFile(folder / "data" / "sales.csv");
        const std::string program =
            "proc qvplot data=sales tmplout='" + target + "'; vbar region / response=amount; run;\n";
        const RunResult r = runProgram(program);
        ASSERT_EQ(r.steps.size(), 1u) << r.log;
        EXPECT_TRUE(logged(r, 44)) << r.log;
        EXPECT_EQ(readFile(folder / "program.prog"), program);
        EXPECT_EQ(readFile(folder / "data" / "sales.csv"), sales);
        EXPECT_EQ(r.steps[0].renders.size(), 1u) << "the graph is still drawn";
    }
}
#endif

// ---- failed writes ----------------------------------------------------------------------------

TEST_F(FilesTest, AnOutputFolderThatCannotBeWrittenIsRefusedBeforeAnyStep) {
    // Nothing can make a file here, root included.
    runner.setOut("/proc/self");
    const RunResult r = runProgram("proc fake; run;");
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_TRUE(fake::observed().empty());
    EXPECT_TRUE(logged(r, 28, "no file can be written in it")) << r.log;
}

// The step's own files as the host's output family writes them, through a limit: each file is
// either whole or absent (990/45), the step fails, and no temporary file is left.
TEST_F(FilesTest, AStepFileThatCannotBeWrittenFailsTheStep) {
    const std::string big(3000, 'x');
    fake::duringStep() = [&big] {
        minihost::output::writeStepFile("template.txt", "small\n");
        minihost::output::writeStepFile("graph1.json", big);
        minihost::output::writeStepFile("renders.jsonl", "{\"a\":1}\n", true);
        minihost::output::writeStepFile("renders.jsonl", big + "\n", true);
    };
    struct Case {
        const char* label;
        rlim_t limit;
        std::vector<std::string> written;  // of the step's files
        std::vector<std::string> failed;
        bool logFailed;
    };
    const Case cases[] = {
        {"no limit", RLIM_INFINITY, {"template.txt", "graph1.json", "renders.jsonl"}, {}, false},
        {"big files fail", 2500, {"template.txt"}, {"graph1.json", "renders.jsonl"}, false},
        {"every file fails", 0, {}, {"template.txt", "graph1.json", "renders.jsonl"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ChildRun r = runProgramLimited("proc fake; run; proc fake; run;", c.limit);
        ASSERT_EQ(r.returnCodes.size(), 2u) << r.log;
        const bool fails = !c.failed.empty();
        EXPECT_EQ(r.returnCodes, std::vector<int>(2, fails ? 112 : 0)) << r.log;
        EXPECT_EQ(r.exitStatus, fails || c.logFailed ? 1 : 0);
        for (const char* step : {"step1", "step2"}) {
            std::set<std::string> expected;
            for (const auto& name : c.written) expected.insert(name);
            EXPECT_EQ(entries(out / step), expected) << "whole files only, no temporary file";
            for (const auto& name : c.failed) EXPECT_TRUE(logged(r, 45, (out / step / name).string())) << r.log;
        }
        if (!c.written.empty()) { EXPECT_EQ(readFile(out / "step1" / "template.txt"), "small\n"); }
        if (std::find(c.written.begin(), c.written.end(), "renders.jsonl") != c.written.end()) {
            EXPECT_EQ(readFile(out / "step1" / "renders.jsonl"), "{\"a\":1}\n" + big + "\n");
        }
        EXPECT_EQ(logged(r, 46), c.logFailed) << r.log;
        EXPECT_EQ(fs::exists(out / "log.txt"), !c.logFailed);
        EXPECT_EQ(fs::exists(out / "messages.jsonl"), !c.logFailed);
        if (!c.logFailed) { EXPECT_EQ(readFile(out / "log.txt"), r.log); }
    }
}

// A log that fails leaves no log of an earlier run behind that could pass for this run's.
TEST_F(FilesTest, ALogThatCannotBeWrittenFailsTheRun) {
    ASSERT_EQ(runProgram("proc fake; run;").exitStatus, 0);
    ASSERT_TRUE(fs::exists(out / "log.txt"));
    const ChildRun r = runProgramLimited("proc fake; run;", 40);
    EXPECT_EQ(r.returnCodes, std::vector<int>{0});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(logged(r, 46, (out / "log.txt").string())) << r.log;
    EXPECT_FALSE(fs::exists(out / "log.txt"));
    EXPECT_FALSE(fs::exists(out / "messages.jsonl"));
    EXPECT_EQ(entries(out), (std::set<std::string>{"step1"}));
}

#ifdef HAVE_PROCEDURE_MODULES
// A real step's files (template, graph record, pictures, intermediate outputs) through limits
// just below each file's size: each file is whole or absent and named by 990/45.
TEST_F(FilesTest, ProcedureFilesAreWholeOrAbsent) {
    runner.setModulePath("QVPLOT", QVPLOT_MODULE_FILE);
    runner.setModulePath("QVPANEL", QVPANEL_MODULE_FILE);
    // One graph, and pages of panels whose pictures are written while the next page is drawn.
    for (const std::string program : {"proc qvplot data=sales; vbar region / response=amount; run;",
                                      "proc qvpanel data=sales; panelby month / columns=1 rows=1; "
                                      "vbar region / response=amount; run;"}) {
        SCOPED_TRACE(program);
        const RunResult full = runProgram(program);
        ASSERT_EQ(full.exitStatus, 0) << full.log;
        std::map<std::string, std::string> complete;  // step file -> its content
        for (const auto& name : entries(out / "step1")) complete[name] = readFile(out / "step1" / name);
        ASSERT_GE(complete.size(), 5u);
        std::set<uintmax_t> limits;
        for (const auto& [name, text] : complete) limits.insert(text.size() - 1);
        for (const uintmax_t limit : limits) {
            SCOPED_TRACE("limit " + std::to_string(limit));
            const ChildRun r = runProgramLimited(program, limit);
            ASSERT_EQ(r.returnCodes.size(), 1u) << r.log;
            EXPECT_EQ(r.returnCodes[0], 112) << r.log;
            EXPECT_NE(r.exitStatus, 0);
            for (const auto& [name, text] : complete) {
                const fs::path path = out / "step1" / name;
                if (text.size() > limit) {
                    EXPECT_FALSE(fs::exists(path)) << name;
                    EXPECT_TRUE(logged(r, 45, path.string())) << name << "\n" << r.log;
                } else if (fs::exists(path)) {
                    EXPECT_EQ(readFile(path), text) << name;
                }
            }
            for (const auto& name : entries(out / "step1")) EXPECT_TRUE(complete.count(name)) << name;
        }
    }
}
#endif

// The command says so when the log cannot be written, and exits with a nonzero status.
TEST_F(FilesTest, TheCommandReportsALogThatCannotBeWritten) {
    writeFile(folder / "program.prog", "proc fake; run;");
    const std::string line = "trap '' XFSZ; ulimit -f 0; '" + std::string(MINIHOST_EXE) + "' run '" +
                             (folder / "program.prog").string() + "' --module FAKE=" + FAKE_MODULE_FILE +
                             " --out '" + out.string() + "' 2>&1";
    FILE* pipe = ::popen(line.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find("minihost: the log cannot be written"), std::string::npos) << output;
    EXPECT_NE(output.find(": The run's file " + (out / "log.txt").string()), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(out / "log.txt"));
}

// ---- symbolic links inside the output folder ----------------------------------------------------

TEST_F(FilesTest, NoLinkInsideTheOutputFolderIsWrittenThrough) {
    fake::duringStep() = [] {
        minihost::output::writeStepFile("template.txt", "this run\n");
        minihost::output::writeStepFile("graph1.json", "{}");
        minihost::output::writeStepFile("renders.jsonl", "{}\n", true);
    };
    struct Case {
        const char* label;
        std::function<void(const fs::path& out, const fs::path& precious)> arrange;
        std::string link;  // the link's place, relative to the output folder
        bool warned;       // 990/47 names it
    };
    const Case cases[] = {
        {"a step folder", [](const fs::path& o, const fs::path& p) { fs::create_directory_symlink(p.parent_path() / "victim", o / "step1"); },
         "step1", true},
        {"a step file", [](const fs::path& o, const fs::path& p) {
             fs::create_directories(o / "step1");
             fs::create_symlink(p, o / "step1" / "graph1.json");
         },
         "step1/graph1.json", true},
        {"a step file beside a user's file", [](const fs::path& o, const fs::path& p) {
             fs::create_directories(o / "step1");
             writeFile(o / "step1" / "notes.txt", "mine");
             fs::create_symlink(p, o / "step1" / "template.txt");
         },
         "step1/template.txt", true},
        {"the log", [](const fs::path& o, const fs::path& p) { fs::create_symlink(p, o / "log.txt"); }, "log.txt", true},
        {"the messages", [](const fs::path& o, const fs::path& p) { fs::create_symlink(p, o / "messages.jsonl"); },
         "messages.jsonl", true},
        {"a second name of the user's file as the log",
         [](const fs::path& o, const fs::path& p) { fs::create_hard_link(p, o / "log.txt"); }, "log.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(out);
        fs::remove_all(folder / "victim");
        fs::create_directories(out);
        fs::create_directories(folder / "victim");
        writeFile(folder / "precious.txt", "precious");
        c.arrange(out, folder / "precious.txt");
        const RunResult r = runProgram("proc fake; run;");
        EXPECT_EQ(r.exitStatus, 0) << r.log;
        EXPECT_EQ(readFile(folder / "precious.txt"), "precious");
        EXPECT_TRUE(fs::is_empty(folder / "victim"));
        EXPECT_FALSE(minihost::files::isLink(out / c.link));
        EXPECT_EQ(logged(r, 47, (out / c.link).string()), c.warned) << r.log;
        EXPECT_EQ(readFile(out / "step1" / "template.txt"), "this run\n");
        EXPECT_EQ(readFile(out / "log.txt"), r.log);
    }
}

// A link made while the step runs, where the step's file then goes, is replaced, not followed.
TEST_F(FilesTest, ALinkMadeDuringTheStepIsNotFollowed) {
    writeFile(folder / "precious.txt", "precious");
    fake::duringStep() = [this] {
        for (const char* name : {"template.txt", "renders.jsonl"})
            fs::create_symlink(folder / "precious.txt", out / "step1" / name);
        minihost::output::writeStepFile("template.txt", "this run\n");
        minihost::output::writeStepFile("renders.jsonl", "{}\n", true);
    };
    const RunResult r = runProgram("proc fake; run;");
    EXPECT_EQ(r.exitStatus, 0) << r.log;
    EXPECT_EQ(readFile(folder / "precious.txt"), "precious");
    EXPECT_EQ(readFile(out / "step1" / "template.txt"), "this run\n");
    EXPECT_EQ(readFile(out / "step1" / "renders.jsonl"), "{}\n");
    EXPECT_FALSE(minihost::files::isLink(out / "step1" / "renders.jsonl"));
}

// ---- one run per output folder, and the folder opened once ----------------------------------

// Every entry below `folder` with what it holds (a file's bytes, a link's target, "folder").
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string name = fs::relative(it->path(), folder).string();
        if (it->is_symlink())
            out[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            out[name] = "folder";
        else
            out[name] = readFile(it->path());
    }
    return out;
}

// A process that holds the lock of a folder, as a run does while it goes on, until it is killed.
class LockHolder {
public:
    explicit LockHolder(const fs::path& folder) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only system calls here: the lock is taken and held until the process ends.
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            const char taken = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            if (::write(ready[1], &taken, 1) != 1) ::_exit(1);
            for (;;) ::pause();
        }
        char taken = 'n';
        if (::read(ready[0], &taken, 1) != 1) taken = 'n';
        held_ = taken == 'y';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~LockHolder() { kill(); }
    bool held() const { return held_; }
    // Ends the process without a word: the kernel frees its lock.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// A second run into a folder that another run is writing into is refused at once (exit status
// 2, the folder named) and touches nothing there; the lock goes with the process that held it.
TEST_F(FilesTest, OneRunAtATimeWritesInAnOutputFolder) {
    fake::duringStep() = [] { minihost::output::writeStepFile("template.txt", "first run\n"); };
    ASSERT_EQ(runProgram("proc fake; run; proc fake; run;").exitStatus, 0);
    const auto before = contents(out);
    fake::observed().clear();

    LockHolder other(out);
    ASSERT_TRUE(other.held());
    fake::duringStep() = [] { minihost::output::writeStepFile("template.txt", "second run\n"); };
    const RunResult refused = runProgram("proc fake; run;");
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_TRUE(fake::observed().empty());
    EXPECT_FALSE(refused.logWritten);
    EXPECT_TRUE(logged(refused, 28, "The output folder " + out.string() + " cannot be used: another run is writing"))
        << refused.log;
    EXPECT_EQ(contents(out), before);

    other.kill();
    const RunResult again = runProgram("proc fake; run;");
    EXPECT_EQ(again.exitStatus, 0) << again.log;
    EXPECT_EQ(readFile(out / "step1" / "template.txt"), "second run\n");
    EXPECT_FALSE(fs::exists(out / "step2"));
}

// The same in one process: a folder another handle holds for its run refuses a run begun by the
// runner and one begun by path, each with its reason; once freed, it is used.
TEST_F(FilesTest, AFolderHeldInThisProcessRefusesASecondRun) {
    std::string problem;
    auto held = minihost::openRunFolder(out, problem);
    ASSERT_NE(held, nullptr) << problem;
    const RunResult refused = runProgram("proc fake; run;");
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_TRUE(fake::observed().empty());
    EXPECT_TRUE(logged(refused, 28, "The output folder " + out.string() + " cannot be used: another run is writing"))
        << refused.log;
    EXPECT_FALSE(fs::exists(out / "log.txt"));

    const auto byPath = minihost::beginProgramRun(out, {});
    ASSERT_TRUE(byPath.has_value());
    EXPECT_NE(byPath->find("another run is writing into it"), std::string::npos) << *byPath;
    EXPECT_EQ(minihost::outputFolder(), nullptr) << "the run begun by path writes no files";
    minihost::endProgramRun();

    held.reset();
    EXPECT_FALSE(minihost::beginProgramRun(out, {}).has_value());
    EXPECT_NE(minihost::outputFolder(), nullptr);
    minihost::endProgramRun();
    const RunResult again = runProgram("proc fake; run;");
    EXPECT_EQ(again.exitStatus, 0) << again.log;
}

// A module's file named relative to the output folder is continued, and checked against the
// run's own files, through the folder's handle. The folder is renamed while the step runs and
// another folder with a file of the same name is put under its old name: the text continued is
// the run's folder's file, and a name that leads back into the renamed folder reaches the run's
// own files, which are refused.
TEST_F(FilesTest, AContinuedModuleFileIsReadAndCheckedThroughTheFolder) {
    const fs::path moved = folder / "out.moved";
    fake::duringStep() = [this, moved] {
        fs::rename(out, moved);
        fs::create_directories(out);
        writeFile(out / "mine.txt", "impostor\n");
    };
    struct Case {
        const char* label;
        std::string name;
        bool own;  // refused: one of the run's own outputs
    };
    const Case cases[] = {
        {"a file of the user's", "mine.txt", false},
        {"the log, by the folder's new name", "../out.moved/log.txt", true},
        {"the log, by a spelling through a step folder", "step1/../log.txt", true},
        {"a step's file, by the folder's new name", "../out.moved/step1/x.txt", true},
        {"the messages, by a link beside the folder", "../link/messages.jsonl", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(out);
        fs::remove_all(moved);
        fs::remove(folder / "link");
        fs::create_directories(out);
        writeFile(out / "mine.txt", "kept\n");
        fs::create_directory_symlink(moved, folder / "link");
        const RunResult r = runProgram("options debug='append=" + c.name + "'; proc fake; run;");
        ASSERT_EQ(r.steps.size(), 1u) << r.log;
        EXPECT_EQ(readFile(out / "mine.txt"), "impostor\n") << "the folder under the old name is not the run's";
        EXPECT_EQ(logged(r, 29), c.own) << r.log;
        if (c.own) {
            EXPECT_EQ(readFile(moved / "mine.txt"), "kept\n");
            EXPECT_EQ(readFile(moved / "log.txt").find("appended by the module"), std::string::npos);
            EXPECT_EQ(readFile(moved / "messages.jsonl").find("appended by the module"), std::string::npos);
            EXPECT_FALSE(fs::exists(moved / "step1" / "x.txt"));
        } else {
            EXPECT_EQ(r.exitStatus, 0) << r.log;
            EXPECT_EQ(readFile(moved / "mine.txt"), "kept\nappended by the module\n");
        }
    }
}

// The output folder replaced by a link to another folder while the run goes on: the run goes on
// writing into the folder it checked (its steps, pictures, log and module files alike), and
// nothing reaches the folder the link leads to.
TEST_F(FilesTest, TheFolderCheckedIsTheFolderWritten) {
    const fs::path victim = folder / "victim";
    fs::create_directories(victim / "step2");
    writeFile(victim / "log.txt", "the user's log");
    writeFile(victim / "step2" / "graph1.json", "{\"mine\":1}");
    const auto victimBefore = contents(victim);
    const fs::path real = folder / "out.real";
    fake::duringStep() = [&] {
        const int step = minihost::currentStep();
        minihost::output::writeStepFile("template.txt", "step " + std::to_string(step));
        if (step == 1) {
            fs::rename(out, real);
            fs::create_directory_symlink(victim, out);
        }
        minihost::output::writeStepFile("graph1.json", "{}");
        minihost::output::writeStepFile("renders.jsonl", "{}\n", true);
    };
    const RunResult r = runProgram("proc fake; run; proc fake; run;\noptions debug='file=module.txt';\nproc fake; run;");
    EXPECT_EQ(r.exitStatus, 0) << r.log;
    EXPECT_EQ(contents(victim), victimBefore);
    EXPECT_TRUE(fs::is_symlink(out));
    for (const char* step : {"step1", "step2", "step3"}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(readFile(real / step / "template.txt"), std::string("step ") + step[4]);
        EXPECT_EQ(readFile(real / step / "graph1.json"), "{}");
        EXPECT_EQ(readFile(real / step / "renders.jsonl"), "{}\n");
    }
    EXPECT_TRUE(fs::exists(real / "module.txt"));
    EXPECT_EQ(readFile(real / "log.txt"), r.log);
}

// A data set, sidecar or program reached through a link whose file is one of the run's own
// files in the output folder is refused (990/28) before anything is removed or written.
TEST_F(FilesTest, InputsAreComparedAsFilesNotAsPaths) {
    fake::duringStep() = [] {
        minihost::output::writeStepFile("template.txt", "template");
        minihost::output::writeStepFile("graph1.json", "{}");
    };
    struct Case {
        const char* label;
        std::string ownFile;  // in the output folder: what the link leads to
        std::string input;    // the link, in the program's folder
        const char* what;
    };
    const Case cases[] = {
        {"a data set", "step1/graph1.json", "data/sales.csv", "a data set or sidecar the run reads"},
        {"a sidecar", "step1/graph1.json", "data/sales.json", "a data set or sidecar the run reads"},
        {"a member of a LIBNAME library", "step1/graph1.json", "lib2/other.csv", "a data set or sidecar the run reads"},
        {"the program", "step1/template.txt", "linked.prog", "the program being run"},
    };
    const std::string program = "libname two 'lib2';\nproc fake; run;\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(out);
        ASSERT_EQ(runProgram(program).exitStatus, 0);
        const std::string precious = c.input == "linked.prog" ? program : readFile(folder / c.input);
        writeFile(out / c.ownFile, precious);
        const fs::path input = folder / c.input;
        fs::remove(input);
        fs::create_symlink(out / c.ownFile, input);
        fake::observed().clear();
        const RunResult r = runner.runFile(c.input == "linked.prog" ? input : folder / "program.prog");
        fs::remove(input);
        writeFile(input, precious);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_TRUE(fake::observed().empty());
        EXPECT_TRUE(logged(r, 28, (out / c.ownFile).string() + " is " + c.what)) << r.log;
        EXPECT_EQ(readFile(out / c.ownFile), precious);
    }
}

// ---- a kept step folder ---------------------------------------------------------------------

TEST_F(FilesTest, AKeptStepFolderHoldsOnlyTheUsersFilesAndThisRunsFiles) {
    int graphs = 2;
    fake::duringStep() = [&graphs] {
        minihost::output::writeStepFile("template.txt", "graphs " + std::to_string(graphs));
        for (int k = 1; k <= graphs; ++k)
            for (const char* kind : {".json", ".png", ".svg"})
                minihost::output::writeStepFile("graph" + std::to_string(k) + kind, "run with " + std::to_string(graphs));
    };
    ASSERT_EQ(runProgram("proc fake; run;").exitStatus, 0);
    writeFile(out / "step1" / "notes.txt", "mine");
    writeFile(out / "step1" / ".graph3.png.ab12cd.part", "left by an interrupted run");
    graphs = 1;
    const RunResult r = runProgram("proc fake; run;");
    EXPECT_EQ(r.exitStatus, 0) << r.log;
    EXPECT_TRUE(logged(r, 30, "notes.txt")) << r.log;
    EXPECT_EQ(entries(out / "step1"),
              (std::set<std::string>{"notes.txt", "template.txt", "graph1.json", "graph1.png", "graph1.svg"}));
    EXPECT_EQ(readFile(out / "step1" / "notes.txt"), "mine");
    ASSERT_EQ(r.steps[0].renders.size(), 1u);
    EXPECT_EQ(r.steps[0].renders[0], "run with 1");
}

TEST(TemporaryNames, NameTheFileTheyStandFor) {
    EXPECT_EQ(minihost::files::temporaryTarget(".graph1.png.ab12cd.part"), "graph1.png");
    EXPECT_EQ(minihost::files::temporaryTarget(".log.txt.000000.part"), "log.txt");
    for (const char* other : {"graph1.png", ".graph1.png.ab12c.part", ".graph1.png.AB12CD.part", "graph1.png.ab12cd.part",
                              ".ab12cd.part", ".x.ab12cd.parts"})
        EXPECT_EQ(minihost::files::temporaryTarget(other), std::nullopt) << other;
}

}  // namespace
