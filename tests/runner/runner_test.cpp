// Whole programs through the in-process Runner, with the stand-in module registered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "minihost/runner/runner.h"
#include "tests/runner/fake_module.h"
#include "tests/support/file_text.h"

namespace {

namespace fs = std::filesystem;
using minihost::RunResult;
using minihost::Runner;

// Tells whether a run made a step folder. It looks only at the direct children of `out` and
// matches the start of the name, so "step1" counts and "laststep" does not. The iterator throws
// when `out` is not there, so a refused run must still have created its output folder.
bool hasStepFolder(const fs::path& out) {
    for (const auto& entry : fs::directory_iterator(out))
        if (entry.path().filename().string().rfind("step", 0) == 0) return true;
    return false;
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    // The search goes on one character past the last hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Each test gets its own Runner, but the record of what the module read and the hook called during
// a step are reached through functions of `fake` and outlive a test. They are therefore reset
// around each one.
class RunnerTest : public testing::Test {
protected:
    void SetUp() override {
        fake::observed().clear();
        fake::duringStep() = nullptr;
        // Registered in lower case, while the results name the procedure FAKE.
        runner.registerModule("fake", &fake::mcn_main);
        runner.setData(RUNNER_TEST_DATA);
    }
    // Some tests hand over a hook that captures a local path by reference. It has to go before
    // another test runs a step, also when an ASSERT left the test body early.
    void TearDown() override { fake::duringStep() = nullptr; }
    Runner runner;
};

// Comments, OPTIONS, TITLE1/TITLE3 with attribute items, FOOTNOTE, LIBNAME and four steps
// ending in four ways.
const std::string kProgram = std::string(R"(/* Sales graphs; the first program */
options nobyline missing='-' debugmodules='qvplot qvpanel' namerule=any qmtlangchg=1 debug='exit=0';
libname mine ')") + RUNNER_TEST_DATA + R"(';
title1 'Sales' ' report';
title3 color=red height=12pt justify=left bold 'Region: ' font='Arial/b' 'North';
footnote 'Source: survey';
* the first step;
proc fake data=mine.sales;
run;
options debug='exit=4' byline;
title2 'Second';
proc fake;
  footnote2 bcolor=CX00FF00 box=2 lspace=1.5 cm 'inside';
run;
options debug='return' namerule=strict;
title;
proc fake; run;
options debug='throw';
proc fake; quit;
)";

TEST_F(RunnerTest, RunsEveryStepWithItsTitlesOptionsAndSettings) {
    const RunResult r = runner.run(kProgram);
    ASSERT_EQ(r.steps.size(), 4u) << r.log;
    // 1 means that the steps ran and at least one ended with a code other than zero; a program
    // refused before its first step gives 2.
    EXPECT_EQ(r.exitStatus, 1);

    // One code for each DEBUG setting in the program: exit=0, exit=4, a plain return (0) and a
    // throw (112).
    const int codes[] = {0, 4, 0, 112};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(r.steps[k].number, k + 1);
        EXPECT_EQ(r.steps[k].procedure, "FAKE");
        EXPECT_EQ(r.steps[k].returnCode, codes[k]) << k;
        EXPECT_TRUE(fs::is_directory(r.out / ("step" + std::to_string(k + 1))));
    }

    // What the module read, step by step.
    ASSERT_EQ(fake::observed().size(), 4u);
    // T@offset+length marks a piece of the joined text: 'Sales' has 5 characters and ' report' 7,
    // giving T@0+5 and T@5+7. In TITLE3 'Region: ' takes 8, so 'North' starts at 8. The footnote
    // is a single plain text and shows no items. The colour is padded with blanks to 16
    // characters.
    EXPECT_EQ(fake::observed()[0],
              "fake: title1 \"Sales report\" {T@0+5 T@5+7}"
              " title3 \"Region: North\" {C[red             ] H=12 I=T J=L E T@0+8 F=Arial/b T@8+5}"
              " footnote1 \"Source: survey\""
              " | DEBUG=[exit=0] MISSING=[-] BYLINE=0 QMTLANGCHG=1 4163=[qvplot qvpanel] 4429=[ANY]");
    // TITLE2 dropped TITLE3 but kept TITLE1. FOOTNOTE2 stands inside the step, before its RUN, and
    // already counts for it. Options that the second OPTIONS statement does not name, such as
    // MISSING, keep their values.
    EXPECT_EQ(fake::observed()[1],
              "fake: title1 \"Sales report\" {T@0+5 T@5+7} title2 \"Second\""
              " footnote1 \"Source: survey\" footnote2 \"inside\" {O[CX00FF00        ] B=2 S=1.5 I=C T@0+6}"
              " | DEBUG=[exit=4] MISSING=[-] BYLINE=1 QMTLANGCHG=1 4163=[qvplot qvpanel] 4429=[ANY]");
    // The bare TITLE cleared both titles and left the footnotes, including the one set inside the
    // step before.
    EXPECT_EQ(fake::observed()[2],
              "fake: footnote1 \"Source: survey\" footnote2 \"inside\" {O[CX00FF00        ] B=2 S=1.5 I=C T@0+6}"
              " | DEBUG=[return] MISSING=[-] BYLINE=1 QMTLANGCHG=1 4163=[qvplot qvpanel] 4429=[STRICT]");

    // Each step ends with NOTE 990/1 and the plain return-code line.
    for (int k = 0; k < 4; ++k) {
        const auto& messages = r.steps[k].messages;
        ASSERT_FALSE(messages.empty());
        const auto& last = messages.back();
        EXPECT_EQ(last.set, 990);
        EXPECT_EQ(last.number, 1);
        EXPECT_EQ(last.step, k + 1);
        ASSERT_EQ(last.inserts.size(), 3u);
        EXPECT_EQ(std::get<int32_t>(last.inserts[0]), k + 1);
        EXPECT_EQ(std::get<std::string>(last.inserts[1]), "FAKE");
        EXPECT_EQ(std::get<int32_t>(last.inserts[2]), codes[k]);
        // The tail includes the line end, so nothing may follow the return-code line in the log of
        // a step.
        const std::string tail = "return code " + std::to_string(codes[k]) + "\n";
        EXPECT_EQ(r.steps[k].log.substr(r.steps[k].log.size() - tail.size()), tail) << r.steps[k].log;
        EXPECT_NE(r.steps[k].log.find(last.text), std::string::npos);
    }
    // A normal return is warned about; the others are not.
    EXPECT_EQ(r.steps[2].messages.front().number, 18);
    // The first step also has code 0, so the return code cannot tell a plain return from exit=0;
    // only message 18 does.
    for (int k : {0, 1, 3})
        for (const auto& m : r.steps[k].messages) EXPECT_NE(m.number, 18);

    // The files of the run.
    const std::string log = readFile(r.out / "log.txt");
    EXPECT_EQ(log, r.log);
    // The leading line break limits the count to lines that begin with these words, leaving out a
    // message that has them further along.
    EXPECT_EQ(count(log, "\nreturn code "), 4);  // the plain lines, one per step
    // One line break for each message: a record that spread over two lines would break this count.
    EXPECT_EQ(count(readFile(r.out / "messages.jsonl"), "\n"), static_cast<int>(r.messages.size()));
}

TEST_F(RunnerTest, ExitStatusIsZeroWhenEveryStepEndsWithZero) {
    const RunResult r = runner.run("proc fake; run; proc fake; run;");
    EXPECT_EQ(r.exitStatus, 0);
    ASSERT_EQ(r.steps.size(), 2u);
    EXPECT_EQ(r.steps[1].returnCode, 0);
    // The defaults a module sees when nothing is set: no title lines, a period for MISSING, BYLINE
    // on and strict names.
    EXPECT_EQ(fake::observed().at(0), "fake: | DEBUG=[] MISSING=[.] BYLINE=1 QMTLANGCHG=0 4163=[] 4429=[STRICT]");
}

TEST_F(RunnerTest, OptionsSetBeforeTheProgramAreOverriddenByIt) {
    runner.setOption("NOBYLINE");
    runner.setOption("namerule", "any");
    runner.setOption("DEBUG", "exit=3");
    // The OPTIONS statement stands after the first RUN, so the first step still sees the outside
    // values (exit=3, ANY) and only the second sees the new ones. The program never mentions
    // BYLINE, so NOBYLINE holds for both steps.
    const RunResult r = runner.run("proc fake; run; options debug='exit=0' namerule=strict; proc fake; run;");
    ASSERT_EQ(r.steps.size(), 2u);
    EXPECT_EQ(r.steps[0].returnCode, 3);
    EXPECT_EQ(r.steps[1].returnCode, 0);
    EXPECT_EQ(fake::observed().at(0), "fake: | DEBUG=[exit=3] MISSING=[.] BYLINE=0 QMTLANGCHG=0 4163=[] 4429=[ANY]");
    EXPECT_EQ(fake::observed().at(1), "fake: | DEBUG=[exit=0] MISSING=[.] BYLINE=0 QMTLANGCHG=0 4163=[] 4429=[STRICT]");
}

TEST_F(RunnerTest, StepResultsCarryTheStepFiles) {
    // The process id keeps test processes running at the same time apart. Removing the folder
    // first clears what an earlier process with the same id may have left.
    fs::path out = fs::temp_directory_path() / ("minihost-runner-files-" + std::to_string(::getpid()));
    fs::remove_all(out);
    runner.setOut(out);
    // What the output family writes into the step folder, written while the step runs.
    fake::duringStep() = [&out] {
        // This needs the step folder to exist before the module is entered, since a stream does
        // not create folders. Each stream is a temporary and closes at the end of its statement,
        // so the files are complete before the step ends.
        std::ofstream(out / "step1" / "template.txt") << "define statgraph g; end;";
        std::ofstream(out / "step1" / "graph2.json") << "{\"k\":2}";
        std::ofstream(out / "step1" / "graph10.json") << "{\"k\":10}";
        std::ofstream(out / "step1" / "graph1.json") << "{\"k\":1}";
        std::ofstream(out / "step1" / "renders.jsonl") << "{\"r\":1}\n{\"r\":2}\n";
    };
    const RunResult r = runner.run("proc fake; run;");
    ASSERT_EQ(r.steps.size(), 1u);
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.steps[0].folder, out / "step1");
    EXPECT_EQ(r.steps[0].templates, std::vector<std::string>{"define statgraph g; end;"});
    // Ordered by the number in the name. The files were written as 2, 10, 1, and sorting by name
    // would give 1, 10, 2, so neither of those orders passes.
    EXPECT_EQ(r.steps[0].renders, (std::vector<std::string>{"{\"k\":1}", "{\"k\":2}", "{\"k\":10}"}));
    // One entry for each line, without its line break; the break at the end of the file adds no
    // empty entry.
    EXPECT_EQ(r.steps[0].intermediateRenders, (std::vector<std::string>{"{\"r\":1}", "{\"r\":2}"}));
    fs::remove_all(out);
}

// A run that does not collect keeps nothing of a step once its files are written (the command
// runs that way: graph records of every step once stayed in memory until the run ended).
TEST_F(RunnerTest, WithoutCollectingStepResultsCarryNoStepFiles) {
    fs::path out = fs::temp_directory_path() / ("minihost-runner-nofiles-" + std::to_string(::getpid()));
    fs::remove_all(out);
    runner.setOut(out);
    runner.setCollectStepFiles(false);
    fake::duringStep() = [&out] {
        std::ofstream(out / "step1" / "template.txt") << "define statgraph g; end;";
        std::ofstream(out / "step1" / "graph1.json") << "{\"k\":1}";
        std::ofstream(out / "step1" / "renders.jsonl") << "{\"r\":1}\n";
    };
    const RunResult r = runner.run("proc fake; run;");
    ASSERT_EQ(r.steps.size(), 1u);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.steps[0].templates.empty());
    EXPECT_TRUE(r.steps[0].renders.empty());
    EXPECT_TRUE(r.steps[0].intermediateRenders.empty());
    EXPECT_TRUE(fs::exists(out / "step1" / "graph1.json")) << "the files stay where they were written";
    fs::remove_all(out);
}

TEST_F(RunnerTest, EachRunGetsAFreshOutputFolderByDefault) {
    const RunResult a = runner.run("proc fake; run;");
    // The same Runner runs twice without setOut, so the new folder must come from the run and not
    // from building the Runner.
    const RunResult b = runner.run("proc fake; run;");
    EXPECT_NE(a.out, b.out);
    EXPECT_TRUE(fs::exists(a.out / "log.txt"));
    EXPECT_TRUE(fs::exists(b.out / "log.txt"));
}

// Programs refused before any step: exit status 2, 990/24 (or 990/13-15) logged, log.txt
// written, no step folder, the module never entered.
struct Refused {
    // Becomes part of the test name and of the output folder name, so it must be unique and hold
    // only letters, digits or underscores.
    const char* name;
    const char* program;
    int number;           // 990/number
    const char* insert;   // part of the logged text
};

class RunnerRefuses : public RunnerTest, public testing::WithParamInterface<Refused> {};

TEST_P(RunnerRefuses, BeforeAnyStep) {
    const auto& c = GetParam();
    fs::path out = fs::temp_directory_path() / ("minihost-refused-" + std::to_string(::getpid()) + "-" + c.name);
    fs::remove_all(out);
    runner.setOut(out);
    // Both bad paths are set for every case, but only the programs that name these procedures
    // expect 990/13.
    runner.setModulePath("BROKEN", "/no/such/module.so");
    runner.setModulePath("NOTAMODULE", RUNNER_TEST_DATA "/sales.csv");
    const RunResult r = runner.run(c.program);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_TRUE(r.steps.empty());
    // Most of the programs begin with a valid step. An empty record shows that the whole program
    // and its modules are checked before the first step starts.
    EXPECT_TRUE(fake::observed().empty());
    EXPECT_FALSE(hasStepFolder(out));
    const std::string log = readFile(out / "log.txt");
    // A message about the PROC statement (its procedure) says where it stands.
    const std::string id = "ERROR 990/" + std::to_string(c.number);
    // What follows the number is matched too, so that a longer number beginning with the same
    // digits cannot pass.
    EXPECT_TRUE(log.find(id + ":") != std::string::npos || log.find(id + " at line ") != std::string::npos) << log;
    EXPECT_NE(log.find(c.insert), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(out / "messages.jsonl"));
    fs::remove_all(out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerRefuses,
    testing::Values(
        Refused{"comment", "proc fake; run;\n/* open", 24, "line 2: comment '/*' not closed"},
        Refused{"string", "proc fake;\ntitle 'open;\nrun;", 24, "line 2: string not closed"},
        Refused{"statement", "proc fake; run;\nproc fake", 24, "line 2: statement not ended by ';'"},
        Refused{"option", "options nobyline colour=red;\nproc fake; run;", 24, "line 1: OPTIONS: unknown option COLOUR"},
        Refused{"procedure", "proc fake; run; proc nosuch; run;", 15, "No module for procedure NOSUCH"},
        Refused{"missingfile", "proc fake; run; proc broken; run;", 13, "/no/such/module.so"},
        Refused{"notamodule", "proc notamodule; run;", 13, "sales.csv"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

TEST_F(RunnerTest, RefusesBadSettingsFromOutside) {
    runner.setOption("NOSUCH", "1");
    runner.setClock("yesterday");
    // Both bad settings must appear in the log of one run, so checking may not stop at the first.
    const RunResult r = runner.run("proc fake; run;");
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_TRUE(fake::observed().empty());
    EXPECT_NE(r.log.find("ERROR 990/66: Command line: --option: unknown option NOSUCH"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("ERROR 990/66: Command line: --clock: 'yesterday'"), std::string::npos) << r.log;
}

const void* badImage(void*, void*) {
    // Static, because the caller reads the record after the function has returned. The bytes after
    // the text are zero.
    static const char junk[120] = "NOT_Image_Information=";
    return junk;
}

TEST_F(RunnerTest, RefusesAModuleWithABadImageRecord) {
    runner.registerModule("BAD", &badImage);
    // The good step comes first, yet it must not run: the image record of each procedure is
    // checked before any step.
    const RunResult r = runner.run("proc fake; run; proc bad; run;");
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_TRUE(fake::observed().empty());
    ASSERT_FALSE(r.messages.empty());
    EXPECT_EQ(r.messages.back().number, 14);
    EXPECT_NE(r.messages.back().text.find("BAD (registered): key"), std::string::npos) << r.messages.back().text;
}

TEST_F(RunnerTest, UnreadableProgramFile) {
    // A file that cannot be read gives an ordinary result with status 2 and a logged message, not
    // an exception.
    const RunResult r = runner.runFile("/no/such/program.prog");
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.log.find("ERROR 990/66: Command line: /no/such/program.prog: the program file cannot be read."), std::string::npos) << r.log;
}

TEST_F(RunnerTest, TheModuleFileIsLoadedOncePerRun) {
    runner.setModulePath("FILEFAKE", FAKE_MODULE_FILE);
    const RunResult r = runner.run("proc filefake; run; options debug='exit=2'; proc filefake; run;");
    ASSERT_EQ(r.steps.size(), 2u) << r.log;
    EXPECT_EQ(r.steps[0].returnCode, 0);
    EXPECT_EQ(r.steps[1].returnCode, 2);
    EXPECT_EQ(r.exitStatus, 1);
    // The file's entry ran (it keeps its own record of steps); the in-process copy did not.
    EXPECT_TRUE(fake::observed().empty());
    // The record kept by the loaded file is out of reach from here, so its two steps are counted
    // by the lines they left in the log.
    EXPECT_EQ(count(r.log, "fake: | DEBUG="), 2);
}

}  // namespace
