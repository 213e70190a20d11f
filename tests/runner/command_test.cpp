// The minihost command: same results as the in-process Runner, its exit statuses, info, help.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "minihost/runner/runner.h"
#include "minihost/supervisor/files.h"
#include "tests/runner/fake_module.h"
#include "tests/support/file_text.h"

namespace {

namespace fs = std::filesystem;

// Runs the minihost executable through a shell and checks its exit status, its terminal output and
// the files in its output folder. CommandTest gives each test a folder of its own, where
// writeProgram puts the program; the test then builds a command line from quoted parts and hands
// it to runCommand, which returns the status and the joined output. The parameterised test also
// runs its program through an in-process Runner and compares the files of both runs. The exit
// statuses are 0 for success, 1 for a failed step and 2 when nothing was run.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Command {
    // The exit status of the command, or -1 when the pipe could not be opened or the shell was
    // ended by a signal.
    int status;
    std::string output;  // standard output and error
};

Command runCommand(const std::string& arguments) {
    // The arguments are inserted as they are, so callers quote their own paths. The redirection at
    // the end sends error output into the same pipe, in the order it was written.
    const std::string line = quoted(MINIHOST_EXE) + " " + arguments + " 2>&1";
    Command c{-1, {}};
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) return c;
    char buf[4096];
    // Reads until the pipe is at its end. Closing it earlier could end the command in the middle
    // of its output, by a broken pipe. The count is passed to append because buf has no
    // terminating zero.
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) c.output.append(buf, n);
    const int raw = pclose(pipe);
    // pclose returns a wait status, not the exit status: an exit with 2 arrives as 512 on Linux,
    // and WEXITSTATUS takes the 2 out of it.
    c.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return c;
}

class CommandTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests apart that run at the same time. A
        // parameterised test has a slash in its name, which makes this a folder inside a folder;
        // create_directories below makes both levels.
        folder = fs::temp_directory_path() /
                 ("minihost-command-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process that was killed leaves its folder behind, and process ids are used again, so
        // old files are removed before the test starts.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The record belongs to the whole test process, so entries of an earlier test would still
        // be in it.
        fake::observed().clear();
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path writeProgram(const std::string& text) {
        // The name is fixed, so a second call in one test replaces the first program. The unnamed
        // stream below is closed at the end of its statement, and the command finds the text
        // complete.
        const fs::path path = folder / "program.prog";
        std::ofstream(path) << text;
        return path;
    }

    fs::path folder;
};

struct Program {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    const char* text;
    int exitStatus;
};

class CommandMatchesRunner : public CommandTest, public testing::WithParamInterface<Program> {};

TEST_P(CommandMatchesRunner, SameLogMessagesAndExitStatus) {
    const auto& c = GetParam();
    const fs::path program = writeProgram(c.text);
    const fs::path commandOut = folder / "command";
    const fs::path apiOut = folder / "api";

    // Both runs get the same program, data, option and clock; without a fixed clock, times in the
    // two logs could differ. Only the module arrives differently: the command loads it from a
    // file, the Runner is given its entry point.
    const Command command = runCommand("run " + quoted(program.string()) + " --data " + quoted(RUNNER_TEST_DATA) +
                                       " --out " + quoted(commandOut.string()) + " --module FAKE=" +
                                       quoted(FAKE_MODULE_FILE) + " --option MISSING=* --clock 2024-03-01T10:30");
    minihost::Runner runner;
    runner.registerModule("FAKE", &fake::mcn_main);
    runner.setData(RUNNER_TEST_DATA);
    runner.setOut(apiOut);
    runner.setOption("MISSING", "*");
    runner.setClock("2024-03-01T10:30");
    const minihost::RunResult api = runner.runFile(program);

    // Both statuses are compared with the table and not just with each other, so a mistake common
    // to both ways still fails.
    EXPECT_EQ(command.status, c.exitStatus) << command.output;
    EXPECT_EQ(api.exitStatus, c.exitStatus);
    const std::string log = readFile(commandOut / "log.txt");
    // Two empty logs would be equal as well, so that case is excluded before the comparison.
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log, readFile(apiOut / "log.txt"));
    EXPECT_EQ(readFile(commandOut / "messages.jsonl"), readFile(apiOut / "messages.jsonl"));
    for (size_t k = 1; k <= api.steps.size(); ++k)
        EXPECT_TRUE(fs::is_directory(commandOut / ("step" + std::to_string(k)))) << k;
    // Step folders count from 1: after a run with two steps, step1 and step2 must exist and step3
    // must not.
    EXPECT_FALSE(fs::exists(commandOut / ("step" + std::to_string(api.steps.size() + 1))));
}

// One program for each exit status. In the second, the debug option makes the last step end with
// 8, which the command reports as 1. In the third, an unknown option refuses the program although
// its first step is valid. The lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandMatchesRunner,
    testing::Values(
        Program{"AllSucceed", "title 'T' bold 'U';\nproc fake; run;\nproc fake; run;\n", 0},
        Program{"OneFails", "libname here '.';\nproc fake; run;\noptions debug='exit=8';\nproc fake; run;\n", 1},
        Program{"Refused", "proc fake; run;\noptions nosuch;\n", 2}),
    [](const testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

TEST_F(CommandTest, DataDefaultsToTheProgramFolder) {
    // No --data is given below, so '.' in the libname statement has to mean the folder that holds
    // the program and this copy.
    fs::copy_file(fs::path(RUNNER_TEST_DATA) / "sales.csv", folder / "sales.csv");
    const fs::path program = writeProgram("libname here '.'; proc fake; run;");
    const Command c = runCommand("run " + quoted(program.string()) + " --out " + quoted((folder / "out").string()) +
                                 " --module FAKE=" + quoted(FAKE_MODULE_FILE));
    EXPECT_EQ(c.status, 0) << c.output;
    EXPECT_NE(readFile(folder / "out" / "log.txt").find("return code 0"), std::string::npos);
}

TEST_F(CommandTest, RefusedProgramsSayWhereTheLogIs) {
    // No --module option names this procedure, so the program is refused before a step starts, and
    // no step1 folder may appear.
    const fs::path program = writeProgram("proc nosuch; run;");
    const fs::path out = folder / "out";
    const Command c = runCommand("run " + quoted(program.string()) + " --out " + quoted(out.string()));
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.output.find((out / "log.txt").string()), std::string::npos) << c.output;
    // The log gives the place as line and column; the terminal check below expects the same place
    // as file:1:1, followed by the source line.
    EXPECT_NE(readFile(out / "log.txt").find("ERROR 990/15 at line 1, column 1: No module for procedure NOSUCH."),
              std::string::npos);
    // Shown on the terminal too, with the line it is about.
    EXPECT_NE(c.output.find(program.string() + ":1:1: error 990/15: No module for procedure NOSUCH.\n"
                                               "   1 | proc nosuch; run;\n"),
              std::string::npos)
        << c.output;
    EXPECT_FALSE(fs::exists(out / "step1"));
}

struct Usage {
    // Goes to the shell as written, so a path in it must already be quoted, and '' stands for an
    // empty argument.
    std::string arguments;
    int status;
    std::string output;  // part of the output
};

// The command line is read by CLI11: its usual texts, help per command, exit status 2 for every
// command-line error.
TEST_F(CommandTest, CommandLineUsage) {
    // Serves as a file where an output folder is wanted, and as a program named without its
    // command. Its text is read again at the end, to show that no refused run wrote over it.
    const std::string file = (folder / "results.txt").string();
    std::ofstream(file) << "keep me";
    // The test creates no a.prog, so these rows also show that a command-line mistake is reported
    // ahead of a missing program. nan has its own row because comparisons with it are false: a
    // check for "below 24 or above 1200" would let it pass.
    const Usage cases[] = {
        {"--help", 0, "Subcommands:\n  run"},
        {"--help", 0, "Each command has its own --help."},
        {"run --help", 0, "Usage: minihost run [OPTIONS] PROGRAM"},
        {"run --help", 0, "--module PROC=PATH"},
        {"run --help", 0, "2 nothing was run"},
        {"info --help", 0, "Usage: minihost info [OPTIONS] MODULE"},
        {"", 2,
         "minihost: error 990/66: Command line: minihost: no command given; the commands are run (runs a program) and "
         "info (shows a module's image information)."},
        {"frobnicate", 2,
         "minihost: error 990/66: Command line: frobnicate: not a command; the commands are run (runs a program) and "
         "info (shows a module's image information)."},
        {"rnu a.prog", 2, "the commands are run (runs a program) and info (shows a module's image information). Did "
                          "you mean run?"},
        {"--version", 0, "minihost 1.0\n"},
        {"run", 2, "minihost: error 990/66: Command line: run: PROGRAM is required."},
        {"run a.prog b.prog", 2, "Command line: b.prog: not expected: the run command runs one program."},
        {"run a.prog --out", 2, "Command line: --out: 1 required DIR missing."},
        {"run a.prog --lib nodir", 2, "--lib: takes NAME=VALUE, not 'nodir'"},
        {"run a.prog --lib =dir", 2, "--lib: takes NAME=VALUE, not '=dir'"},
        {"run a.prog --module QVPLOT", 2, "--module: takes NAME=VALUE, not 'QVPLOT'"},
        {"run a.prog --module QVPLOT=", 2, "--module: takes NAME=VALUE, not 'QVPLOT='"},
        {"run a.prog --verbose", 2, "Command line: --verbose: not an option of the run command."},
        {"run a.prog --fromat png", 2, "Command line: --fromat: not an option of the run command. Did you mean --format?"},
        {"run a.prog --format gif", 2, "Command line: --format: gif not in {png,svg,both}."},
        {"run a.prog --out ''", 2, "The output folder  cannot be used: the folder name is empty."},
        {"run a.prog --out " + quoted(file), 2,
         "error 990/28: The output folder " + file + " cannot be used: '" + file + "' is not a folder."},
        {"run a.prog --resolution nan", 2, "--resolution: Value nan not in range 24 to 1200"},
        {"run a.prog --resolution inf", 2, "--resolution: Value inf not in range 24 to 1200"},
        {"run a.prog --resolution 0", 2, "--resolution: Value 0 not in range 24 to 1200"},
        {"info", 2, "MODULE is required"},
        {"info a.so b.so", 2, "The following argument was not expected: b.so"},
        {"info /no/such/module.so", 2, "cannot be loaded"},
        {"run a.prog --data " + quoted((folder / "nodir").string()), 2,
         "Command line: --data: folder '" + (folder / "nodir").string() + "' not found."},
        // A program named without its command: the command that runs it.
        {quoted(file), 2,
         "Command line: " + file + ": not a command; the commands are run (runs a program) and info (shows a module's "
         "image information). To run the program " + file + ": minihost run " + file + "."},
    };
    for (const auto& u : cases) {
        const Command c = runCommand(u.arguments);
        EXPECT_EQ(c.status, u.status) << u.arguments << "\n" << c.output;
        // The expected text may stand anywhere in the output, so a row fixes just the part it is
        // about. The arguments are added to the failure text because the rows share this one
        // check.
        EXPECT_NE(c.output.find(u.output), std::string::npos) << u.arguments << "\n" << c.output;
    }
    EXPECT_EQ(readFile(file), "keep me");
}

// Where a folder is wanted, what stands there instead is named: a FIFO, a link that loops or
// leads nowhere, as a missing folder is.
TEST_F(CommandTest, WhatStandsWhereAFolderIsWantedIsNamed) {
    const fs::path program = writeProgram("proc fake; run;");
    // A plain open of a FIFO for reading waits until a writer comes, and there is none, so a
    // command that tried it would hang here.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    // The link's target is its own name, looked up in the folder where it stands, so following it
    // never arrives and the system gives ELOOP.
    fs::create_symlink("loop", folder / "loop");
    // Nothing called "gone" is created, so the link itself exists but what it points to does not.
    fs::create_symlink("gone", folder / "dangling");
    struct Case {
        const char* data;
        std::string said;
    };
    // The system's wording for ELOOP is fetched with reasonText instead of being written out, so
    // the test does not depend on it.
    const Case cases[] = {
        {"fifo", "is a FIFO, not a folder."},
        {"loop", "is a symbolic link that loops (" + minihost::files::reasonText(ELOOP) + "), not a folder."},
        {"dangling", "is a symbolic link to 'gone', which does not exist, not a folder."},
    };
    for (const Case& c : cases) {
        const std::string data = (folder / c.data).string();
        // Program, output folder and module are all usable, which leaves --data as the one thing
        // to refuse.
        const Command run = runCommand("run " + quoted(program.string()) + " --out " + quoted((folder / "out").string()) +
                                       " --module FAKE=" + quoted(FAKE_MODULE_FILE) + " --data " + quoted(data));
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find("Command line: --data: '" + data + "' " + c.said), std::string::npos) << run.output;
    }
}

// An output folder named like a picture is a folder all the same: a note says where the
// pictures go, on the terminal too.
TEST_F(CommandTest, AnOutputFolderNamedLikeAPictureGetsANote) {
    const fs::path program = writeProgram("proc fake; run;");
    // Lower and upper case endings, to show that the recognition ignores case.
    for (const char* name : {"graph.png", "graph.SVG"}) {
        const fs::path out = folder / name;
        const Command c = runCommand("run " + quoted(program.string()) + " --out " + quoted(out.string()) +
                                     " --module FAKE=" + quoted(FAKE_MODULE_FILE));
        // The note must not change the result: the run goes on and succeeds.
        EXPECT_EQ(c.status, 0) << c.output;
        // The text that terminal and log have in common. The checks below put "minihost: note "
        // before it for the terminal and "NOTE " for the log.
        const std::string note = "990/34: Command line: --out names the output folder, " + out.string() +
                                 ": the run writes its pictures inside it (step1/graph1.png, step1/graph1.svg ...), "
                                 "not into a file of that name.";
        EXPECT_NE(c.output.find("minihost: note " + note), std::string::npos) << c.output;
        EXPECT_NE(readFile(out / "log.txt").find("NOTE " + note), std::string::npos);
        EXPECT_TRUE(fs::is_directory(out));
    }
}

// --format takes its value in any case.
TEST_F(CommandTest, TheFormatIsCaseBlind) {
    const fs::path program = writeProgram("proc fake; run;");
    // The three runs share one output folder, so the second and third also show that a folder left
    // by an earlier run is accepted.
    for (const char* format : {"PNG", "Svg", "BOTH"}) {
        const Command c = runCommand("run " + quoted(program.string()) + " --out " + quoted((folder / "out").string()) +
                                     " --module FAKE=" + quoted(FAKE_MODULE_FILE) + " --format " + format);
        EXPECT_EQ(c.status, 0) << format << "\n" << c.output;
    }
}

// What the command line's parser refuses is the run's mistake: logged (990/66) in the output
// folder it names, with the exit status 2 and nothing run.
TEST_F(CommandTest, ACommandLineMistakeIsLoggedInTheOutputFolder) {
    const fs::path program = writeProgram("proc fake; run;");
    const fs::path out = folder / "out";
    // Everything except the misspelt last option is valid, so the refusal can come from that
    // alone.
    const Command c = runCommand("run " + quoted(program.string()) + " --out " + quoted(out.string()) +
                                 " --module FAKE=" + quoted(FAKE_MODULE_FILE) + " --fromat png");
    EXPECT_EQ(c.status, 2) << c.output;
    EXPECT_NE(readFile(out / "log.txt")
                  .find("ERROR 990/66: Command line: --fromat: not an option of the run command. Did you mean --format?"),
              std::string::npos)
        << readFile(out / "log.txt");
    // The message file is searched for the number by itself; the wording was already checked in
    // the log.
    EXPECT_NE(readFile(out / "messages.jsonl").find("\"number\":66"), std::string::npos);
    EXPECT_TRUE(fake::observed().empty());
    EXPECT_FALSE(fs::exists(out / "step1"));
    // The terminal has to say where the log is, because the run leaves no other result to look at.
    EXPECT_NE(c.output.find("minihost: the program was not run; the log is " + (out / "log.txt").string()),
              std::string::npos)
        << c.output;
}

// An unknown option before the program is the one mistake: the word after it is its value, not
// the program.
TEST_F(CommandTest, AnUnknownOptionBeforeTheProgramIsOneMistake) {
    const fs::path program = writeProgram("proc fake; run;");
    const fs::path out = folder / "out";
    // The output folder is named after the mistake, so the parser has to read on past --fromat to
    // know where the log belongs. Were png taken for the program, the real path would count as a
    // second program and give a second error.
    const Command c = runCommand("run --fromat png " + quoted(program.string()) + " --out " + quoted(out.string()) +
                                 " --module FAKE=" + quoted(FAKE_MODULE_FILE));
    EXPECT_EQ(c.status, 2) << c.output;
    const std::string log = readFile(out / "log.txt");
    EXPECT_NE(log.find("ERROR 990/66: Command line: --fromat: not an option of the run command. Did you mean --format?"),
              std::string::npos)
        << log;
    // The first and the last "ERROR" at the same position mean that there is exactly one; the
    // check before has shown that there is at least one.
    EXPECT_EQ(log.find("ERROR"), log.rfind("ERROR")) << log;
    EXPECT_TRUE(fake::observed().empty());
}

// Each repeatable option takes one value, so the program may follow it; options keep their order.
TEST_F(CommandTest, RepeatedOptionsTakeOneValueEach) {
    const fs::path program = writeProgram("proc fake; run;");
    const fs::path out = folder / "out";
    // DEBUG=exit=1 is split at its first equals sign, so the value is exit=1. DEBUG is given twice
    // and the later value must win. The program path follows --lib directly, and would be lost if
    // that option took more than one value.
    const Command c = runCommand("run --module FAKE=" + quoted(FAKE_MODULE_FILE) + " --option DEBUG=exit=1" +
                                 " --option DEBUG=exit=3 --lib MINE=" + quoted(RUNNER_TEST_DATA) + " " +
                                 quoted(program.string()) + " --out " + quoted(out.string()));
    // The step's return code 3 appears in the log, while the command itself ends with 1 for a
    // failed step.
    EXPECT_EQ(c.status, 1) << c.output;
    EXPECT_NE(readFile(out / "log.txt").find("return code 3"), std::string::npos) << readFile(out / "log.txt");
}

// The thread budget from --threads or MINIHOST_THREADS (the option wins): a whole number from 1
// to 1024, anything else a bad command line.
TEST_F(CommandTest, TheThreadBudgetIsAWholeNumberFromTheOptionOrTheEnvironment) {
    const fs::path program = writeProgram("proc fake; run;");
    struct Case {
        const char* option;
        const char* environment;  // null: unset
        int status;
        // The empty default is found in any output, so a case without a text checks the status
        // alone.
        const char* said = "";    // part of the output
    };
    const char* const named = "Command line: MINIHOST_THREADS: 'many' is not a whole number from 1 to 1024.";
    // 0 and 1025 lie just outside the range. With --threads 8 the unusable "x" in the environment
    // does no harm, since the option wins and the variable is not an error then.
    for (const Case& c : {Case{"--threads 1", nullptr, 0}, Case{"--threads 8", "x", 0}, Case{"", "3", 0},
                          Case{"--threads 0", nullptr, 2}, Case{"--threads 1025", nullptr, 2},
                          Case{"--threads two", nullptr, 2}, Case{"", "0", 2}, Case{"", "many", 2, named}}) {
        SCOPED_TRACE(std::string(c.option) + " MINIHOST_THREADS=" + (c.environment ? c.environment : "(unset)"));
        // The command inherits the environment of this process, so the variable is set here and
        // removed again after the run; otherwise it would reach later tests.
        if (c.environment)
            ::setenv("MINIHOST_THREADS", c.environment, 1);
        else
            ::unsetenv("MINIHOST_THREADS");
        const Command r = runCommand("run " + quoted(program.string()) + " --out " + quoted((folder / "out").string()) +
                                     " --module FAKE=" + quoted(FAKE_MODULE_FILE) + " " + c.option);
        ::unsetenv("MINIHOST_THREADS");
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    }
}

TEST_F(CommandTest, InfoShowsTheImageRecord) {
    const Command c = runCommand(std::string("info ") + quoted(FAKE_MODULE_FILE));
    EXPECT_EQ(c.status, 0) << c.output;
    // The searched texts include the padding after the label and the line end, so a change in the
    // column layout fails too.
    EXPECT_NE(c.output.find("record version:  8\n"), std::string::npos) << c.output;
    EXPECT_NE(c.output.find("procedure:       fakeproc\n"), std::string::npos) << c.output;
}

#ifdef HAVE_PROCEDURE_MODULES
// QVPLOT and QVPANEL load from "modules" beside the command whatever the current folder; the
// steps run (what they draw is the procedures' business, not the runner's).
TEST_F(CommandTest, ProcedureModulesAreFoundBesideTheCommand) {
    fs::copy_file(fs::path(RUNNER_TEST_DATA) / "sales.csv", folder / "sales.csv");
    // No --module option is passed below, so both procedures have to be found through their
    // default module files.
    const fs::path program = writeProgram("proc qvplot data=sales; run;\nproc qvpanel data=sales; run;\n");
    const fs::path out = folder / "out";
    const Command c = runCommand("run " + quoted(program.string()) + " --out " + quoted(out.string()));
    // Status 1 is allowed, because a step may fail for reasons of its own; 2 would mean that the
    // program was refused and no step ran.
    EXPECT_NE(c.status, 2) << c.output;
    const std::string log = readFile(out / "log.txt");
    EXPECT_NE(log.find("990/1: Step 1 (QVPLOT)"), std::string::npos) << log;
    EXPECT_NE(log.find("990/1: Step 2 (QVPANEL)"), std::string::npos) << log;
    // 990/13 reports a module that cannot be loaded and 990/15 a procedure without a module, so
    // none of these numbers may be in the log.
    for (const char* refused : {"990/13", "990/14", "990/15"}) EXPECT_EQ(log.find(refused), std::string::npos) << log;
}

// A file-size limit (ulimit -f, 4 KiB: the picture is larger) makes a write past it fail like a
// full disk: the step fails with 990/45, the log and messages are written, no temporary file is
// left, and the command is not killed by the limit's signal.
TEST_F(CommandTest, AFileSizeLimitIsAFailedWriteNotAKilledRun) {
    fs::copy_file(fs::path(RUNNER_TEST_DATA) / "sales.csv", folder / "sales.csv");
    const fs::path program = writeProgram("proc qvplot data=sales; vbar region / response=amount; run;\n");
    const fs::path out = folder / "out";
    // bash is named because its ulimit -f counts in units of 1024 bytes, where other shells may
    // count 512. exec puts the command into bash's own process, which already has the limit.
    const std::string line = "ulimit -f 4; exec " + quoted(MINIHOST_EXE) + " run " + quoted(program.string()) +
                             " --format png --out " + quoted(out.string());
    // The line already contains quoted paths and is quoted once more as a whole, so the outer
    // shell passes it to bash unchanged. The output goes to /dev/null, to which the file-size
    // limit does not apply.
    const int raw = std::system(("bash -c " + quoted(line) + " >/dev/null 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
    // 1 stands for a step that failed; the program itself was accepted and run.
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    const std::string log = readFile(out / "log.txt");
    EXPECT_NE(log.find(": File " + (out / "step1" / "graph1.png").string() + " cannot be written (File too large)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("return code 112"), std::string::npos) << log;
    EXPECT_NE(readFile(out / "messages.jsonl").find("\"number\":45"), std::string::npos);
    // Searches the step folders too, since the picture belongs in step1. Together with the last
    // check this shows that neither a temporary file nor a cut-off picture stays behind.
    for (const auto& entry : fs::recursive_directory_iterator(out))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    EXPECT_FALSE(fs::exists(out / "step1" / "graph1.png"));
}
#endif

// A program elsewhere, run in process from a folder without the module files: the default
// module file of QVPLOT is looked for and reported missing.
TEST_F(CommandTest, MissingDefaultModuleFileIsReported) {
    // The current folder belongs to the whole process, so it is put back before the checks; later
    // tests and the removal of the folder in TearDown do not run from inside it.
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    minihost::Runner runner;
    const auto r = runner.run("proc qvplot; run;");
    fs::current_path(before);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.log.find("ERROR 990/13: Module zorqvplo.so cannot be loaded: not found in "), std::string::npos) << r.log;
    // The temporary folder may be reached through a symbolic link, while the log gives the
    // resolved path, so the expected path is resolved as well.
    EXPECT_NE(r.log.find(fs::canonical(folder).string()), std::string::npos) << r.log;
}

}  // namespace
