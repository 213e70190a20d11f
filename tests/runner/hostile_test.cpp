// Hostile and careless input to the runner: output folders that cannot be used, output folders
// used before, module files named over the run's own outputs, text that is not UTF-8. Each
// case holds the reproducer of a fault once found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "minihost/data/table.h"
#include "minihost/runner/runner.h"
#include "minihost/runner/step_scope.h"
#include "minihost/supervisor/host.h"
#include "minihost/support/executor.h"
#include "tests/runner/fake_module.h"
#include "tests/support/file_text.h"

namespace {

namespace fs = std::filesystem;
using minihost::Runner;
using minihost::RunResult;

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The strict JSON writer refuses any text that is not valid UTF-8.
bool isUtf8(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

bool everyJsonLineParses(const std::string& lines) {
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);)
        if (!nlohmann::json::accept(line)) return false;  // refuses strings that are not UTF-8
    return true;
}

bool logged(const RunResult& r, int number) {
    for (const auto& m : r.messages)
        if (m.set == 990 && m.number == number) return true;
    return false;
}

class HostileTest : public testing::Test {
protected:
    void SetUp() override {
        fake::observed().clear();
        fake::duringStep() = nullptr;
        runner.registerModule("fake", &fake::mcn_main);
        runner.setData(RUNNER_TEST_DATA);
        folder = fs::temp_directory_path() / ("minihost-hostile-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        out = folder / "out";
    }
    void TearDown() override {
        fake::duringStep() = nullptr;
        fs::remove_all(folder);
    }

    Runner runner;
    fs::path folder;
    fs::path out;
};

// ---- output folders that cannot be used ------------------------------------------------------

TEST_F(HostileTest, AnOutputFolderThatCannotBeUsedEndsTheRunWithStatus2) {
    writeFile(folder / "results.txt", "keep me");
    writeFile(folder / "plain", "a file");
    struct Case {
        const char* label;
        fs::path out;
        const char* reason;
    };
    const Case cases[] = {
        {"an existing file", folder / "results.txt", "is not a folder"},
        {"empty", fs::path(), "the folder name is empty"},
        {"below a file", folder / "plain" / "sub", "the folder cannot be made"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake::observed().clear();
        runner.setOut(c.out);
        const RunResult r = runner.run("proc fake; run;");
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_TRUE(r.steps.empty());
        EXPECT_TRUE(fake::observed().empty());
        ASSERT_FALSE(r.messages.empty());
        EXPECT_EQ(r.messages.front().number, 28);
        EXPECT_NE(r.log.find("ERROR 990/28: The output folder " + c.out.string() + " cannot be used: "),
                  std::string::npos)
            << r.log;
        EXPECT_NE(r.log.find(c.reason), std::string::npos) << r.log;
    }
    EXPECT_EQ(readFile(folder / "results.txt"), "keep me");
    EXPECT_EQ(readFile(folder / "plain"), "a file");
}

TEST(OutputFolderProblem, NamesWhatIsWrong) {
    EXPECT_EQ(Runner::outputFolderProblem(""), "the folder name is empty");
    EXPECT_EQ(Runner::outputFolderProblem("/dev/null"), "'/dev/null' is not a folder");
    EXPECT_EQ(Runner::outputFolderProblem(fs::temp_directory_path()), std::nullopt);
    EXPECT_EQ(Runner::outputFolderProblem("/no/such/folder/yet"), std::nullopt);
}

// ---- an output folder used before ------------------------------------------------------------

TEST_F(HostileTest, StepFoldersOfAnEarlierRunAreRemoved) {
    runner.setOut(out);
    fake::duringStep() = [this] {
        const auto step = std::to_string(minihost::currentStep());
        writeFile(out / ("step" + step) / "template.txt", "template of step " + step);
        writeFile(out / ("step" + step) / "graph1.json", "{}");
        writeFile(out / ("step" + step) / "graph1.svg", "<svg/>");
        writeFile(out / ("step" + step) / "graph12.png", "png");
        writeFile(out / ("step" + step) / "renders.jsonl", "{}\n");
    };
    ASSERT_EQ(runner.run("proc fake; run; proc fake; run; proc fake; run;").exitStatus, 0);
    ASSERT_TRUE(fs::exists(out / "step3" / "template.txt"));

    // Things of the user's in the same folder, which the next run must leave alone.
    writeFile(out / "notes.txt", "mine");
    fs::create_directories(out / "step07");  // not minihost's naming
    fs::create_directories(out / "stepx");
    fs::create_directories(out / "steps");
    writeFile(out / "step4", "a file named like a step folder");
    fs::create_directories(out / "step5" / "sub");      // holds a folder
    writeFile(out / "step2" / "my-notes.txt", "mine");  // a foreign file in an old step folder
    fs::create_directories(folder / "target");
    writeFile(folder / "target" / "template.txt", "not in the output folder");
    fs::create_directory_symlink(folder / "target", out / "step6");

    fake::duringStep() = nullptr;
    const RunResult r = runner.run("proc fake; run;");
    ASSERT_EQ(r.exitStatus, 0) << r.log;
    EXPECT_TRUE(fs::is_directory(out / "step1"));
    EXPECT_FALSE(fs::exists(out / "step1" / "template.txt")) << "the earlier run's template is gone";
    EXPECT_TRUE(r.steps[0].templates.empty());
    EXPECT_FALSE(fs::exists(out / "step3"));
    // Left in place: the user's things, and step2 with a file minihost does not write (a
    // warning), which keeps only that file: the earlier run's files are gone from it.
    EXPECT_EQ(readFile(out / "notes.txt"), "mine");
    for (const char* kept : {"step07", "stepx", "steps", "step4", "step5/sub", "step6"})
        EXPECT_TRUE(fs::exists(out / kept)) << kept;
    EXPECT_EQ(readFile(out / "step2" / "my-notes.txt"), "mine");
    for (const char* gone : {"template.txt", "graph1.json", "graph1.svg", "graph12.png", "renders.jsonl"})
        EXPECT_FALSE(fs::exists(out / "step2" / gone)) << gone;
    EXPECT_EQ(readFile(folder / "target" / "template.txt"), "not in the output folder");
    EXPECT_NE(r.log.find("WARNING 990/30: Folder " + (out / "step2").string() +
                         " is kept: it holds my-notes.txt, which minihost does not write. The earlier run's files "
                         "of the names minihost writes are removed from it; the rest is left as it is."),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("WARNING 990/30: Folder " + (out / "step5").string()), std::string::npos) << r.log;
}

// A run that runs nothing (exit status 2) clears nothing away: the step folders of the run
// before it stay byte for byte as they were, beside the refused run's own log.
TEST_F(HostileTest, ARefusedRunLeavesAnEarlierRunsOutputsAsTheyAre) {
    struct Case {
        const char* label;
        std::function<RunResult(Runner&)> run;
        int number;  // the 990 message that says why
    };
    const fs::path program = folder / "program.prog";
    const Case cases[] = {
        {"a program file that is not there", [&](Runner& r) { return r.runFile(folder / "nosuch.prog"); }, 66},
        {"a quote not closed", [](Runner& r) { return r.run("proc fake;\ntitle 'open;\nrun;"); }, 24},
        {"a WORK folder that is not there",
         [&](Runner& r) {
             r.setData(folder / "nodata");
             return r.run("proc fake; run;");
         },
         66},
        {"an option refused",
         [](Runner& r) {
             r.setOption("NOSUCH", "1");
             return r.run("proc fake; run;");
         },
         66},
        {"a procedure without a module", [](Runner& r) { return r.run("proc fake; run; proc nosuch; run;"); }, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(out);
        fake::duringStep() = [this] {
            const auto step = std::to_string(minihost::currentStep());
            writeFile(out / ("step" + step) / "template.txt", "template of step " + step);
            writeFile(out / ("step" + step) / "graph1.json", "{}");
        };
        runner.setOut(out);
        ASSERT_EQ(runner.run("proc fake; run; proc fake; run;").exitStatus, 0);
        fake::duringStep() = nullptr;
        writeFile(out / "step2" / "notes.txt", "mine");
        std::map<std::string, std::string> before;
        for (const auto& entry : fs::recursive_directory_iterator(out))
            if (entry.is_regular_file() && entry.path().parent_path() != out)
                before[fs::relative(entry.path(), out).string()] = readFile(entry.path());

        Runner refused;
        refused.registerModule("fake", &fake::mcn_main);
        refused.setData(RUNNER_TEST_DATA);
        refused.setOut(out);
        const RunResult r = c.run(refused);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_TRUE(logged(r, c.number)) << r.log;
        std::map<std::string, std::string> after;
        for (const auto& entry : fs::recursive_directory_iterator(out))
            if (entry.is_regular_file() && entry.path().parent_path() != out)
                after[fs::relative(entry.path(), out).string()] = readFile(entry.path());
        EXPECT_EQ(after, before);
        EXPECT_EQ(readFile(out / "log.txt"), r.log);
    }
}

// ---- module files named over the run's own outputs -------------------------------------------

TEST_F(HostileTest, AModuleFileNeverReplacesTheRunsOwnOutputs) {
    runner.setOut(out);
    // Step 1 writes its template; step 2 names a file; step 3 follows, so its folder is the
    // run's too.
    fake::duringStep() = [this] {
        if (minihost::currentStep() == 1) writeFile(out / "step1" / "template.txt", "step 1 template");
    };
    const std::string refused[] = {
        "log.txt",           "messages.jsonl",           "./log.txt",
        "step1/../log.txt",  (out / "log.txt").string(), "step1/template.txt",
        "step1/graph1.json", "step3/template.txt",       "step2/anything.txt",
    };
    for (const auto& name : refused) {
        SCOPED_TRACE(name);
        const RunResult r =
            runner.run("proc fake; run; options debug='file=" + name + "'; proc fake; run; proc fake; run;");
        ASSERT_EQ(r.steps.size(), 3u) << r.log;
        // The steps that asked for the file (the option holds from step 2 on) did not get it:
        // they fail, the first does not.
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.steps[0].returnCode, 0);
        EXPECT_EQ(r.steps[1].returnCode, 112);
        EXPECT_EQ(r.steps[2].returnCode, 112);
        const std::string log = readFile(out / "log.txt");
        EXPECT_EQ(log, r.log) << "the log on disk is the whole log";
        EXPECT_NE(log.find("ERROR 990/29 at line 1, column "), std::string::npos) << log;
        EXPECT_NE(log.find("is one of the run's own outputs; it is not written and the step fails."), std::string::npos)
            << log;
        EXPECT_NE(log.find("file: open -2147450875 write -2147450877"), std::string::npos) << log;
        EXPECT_EQ(log.find("written by the module"), std::string::npos);
        EXPECT_TRUE(everyJsonLineParses(readFile(out / "messages.jsonl")));
        EXPECT_EQ(readFile(out / "step1" / "template.txt"), "step 1 template");
        EXPECT_EQ(r.steps[1].templates.size(), 0u);
    }
}

TEST_F(HostileTest, AModuleFileGoesWhereTheUserNamesIt) {
    runner.setOut(out);
    const std::string allowed[] = {"mine.txt", "log.txt.bak", (folder / "beside.txt").string()};
    for (const auto& name : allowed) {
        SCOPED_TRACE(name);
        const RunResult r = runner.run("options debug='file=" + name + "'; proc fake; run;");
        EXPECT_EQ(r.exitStatus, 0) << r.log;
        EXPECT_NE(r.log.find("file: open 0 write 0"), std::string::npos) << r.log;
        const fs::path written = fs::path(name).is_absolute() ? fs::path(name) : out / name;
        EXPECT_EQ(readFile(written), "written by the module\n");
        EXPECT_EQ(r.log.find("990/29"), std::string::npos);
    }
}

// ---- text that is not UTF-8 ------------------------------------------------------------------

TEST_F(HostileTest, TextThatIsNotUtf8IsWrittenAsUtf8) {
    runner.setOut(out);
    struct Case {
        const char* label;
        std::string program;
        std::string logged;  // part of log.txt
    };
    const Case cases[] = {
        {"Latin-1 title", "title 'Caf\xE9';\nproc fake; run;", "Caf" + kReplacement},
        {"UTF-8 title kept", "title 'Caf\xC3\xA9 \xE2\x82\xAC';\nproc fake; run;", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"cut character in an option", "options debug='exit=0 \xE2\x82';\nproc fake; run;",
         "DEBUG=[exit=0 " + kReplacement + "]"},
        {"Latin-1 in a refused statement", "opt\xE9ons x;\nproc fake; run;",
         "statement 'opt" + kReplacement + "ons' is not valid outside a PROC step"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const RunResult r = runner.run(c.program);
        const std::string log = readFile(out / "log.txt");
        const std::string jsonl = readFile(out / "messages.jsonl");
        EXPECT_TRUE(isUtf8(log)) << log;
        EXPECT_TRUE(isUtf8(jsonl)) << jsonl;
        EXPECT_TRUE(everyJsonLineParses(jsonl));
        EXPECT_TRUE(isUtf8(r.log));
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(log.find("host failure"), std::string::npos) << log;
    }
}

#ifdef HAVE_PROCEDURE_MODULES
// Through the real QVPLOT module: a Latin-1 title and data value once stopped the step with a
// host failure when the graph record was written.
TEST_F(HostileTest, QvplotCarriesTextThatIsNotUtf8) {
    runner.setOut(out);
    runner.setModulePath("QVPLOT", QVPLOT_MODULE_FILE);
    runner.setData(folder);
    writeFile(folder / "cities.csv",
              "city,size\nZ\xFC"
              "rich,3\nMalm\xF6,2\nK\xC3\xB8"
              "benhavn,4\n");
    struct Case {
        const char* label;
        std::string program;
        int returnCode;
    };
    const Case cases[] = {
        {"Latin-1 title", "title 'Caf\xE9 sizes';\nproc qvplot data=cities; vbar city / response=size; run;", 0},
        {"Latin-1 axis label", "proc qvplot data=cities; vbar city / response=size; xaxis label='Stadt \xFC'; run;", 0},
        {"non-ASCII outside a string", "proc qvplot data=cities; vbar city \xC3\xA9 / response=size; run;", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const RunResult r = runner.run(c.program);
        ASSERT_EQ(r.steps.size(), 1u) << r.log;
        if (c.returnCode >= 0) {
            EXPECT_EQ(r.steps[0].returnCode, c.returnCode) << r.log;
        }
        EXPECT_EQ(r.log.find("host failure"), std::string::npos) << r.log;
        EXPECT_TRUE(isUtf8(readFile(out / "log.txt")));
        EXPECT_TRUE(everyJsonLineParses(readFile(out / "messages.jsonl")));
        for (const auto& record : r.steps[0].renders) {
            EXPECT_TRUE(isUtf8(record));
            EXPECT_TRUE(nlohmann::json::accept(record));
        }
        if (c.returnCode == 0) {
            ASSERT_EQ(r.steps[0].renders.size(), 1u) << r.log;
            // The file is not UTF-8: its bytes that are not are read as Windows-1252 (named in a
            // warning), its UTF-8 characters as they are.
            EXPECT_NE(r.steps[0].renders[0].find("Z\xC3\xBC"
                                                 "rich"),
                      std::string::npos);
            EXPECT_NE(r.log.find("WARNING 990/194"), std::string::npos) << r.log;
            EXPECT_NE(r.steps[0].renders[0].find("K\xC3\xB8"
                                                 "benhavn"),
                      std::string::npos);
        }
    }
    // A character outside ASCII in the statements is quoted whole in the message.
    const RunResult r = runner.run(cases[2].program);
    EXPECT_NE(r.log.find("\xC3\xA9"), std::string::npos) << r.log;
}

TEST_F(HostileTest, QvplotTemplateFileIsRefusedOverTheLog) {
    runner.setOut(out);
    runner.setModulePath("QVPLOT", QVPLOT_MODULE_FILE);
    runner.setData(RUNNER_TEST_DATA);
    const RunResult r = runner.run("proc qvplot data=sales tmplout='log.txt'; vbar region / response=amount; run;");
    ASSERT_EQ(r.steps.size(), 1u) << r.log;
    const std::string log = readFile(out / "log.txt");
    EXPECT_EQ(log, r.log);
    // Said at the option that names the file.
    EXPECT_NE(log.find("ERROR 990/29 at line 1, column 24: File " + (out / "log.txt").string()), std::string::npos) << log;
    EXPECT_EQ(r.steps[0].returnCode, 112) << "the template file asked for was not written";
    EXPECT_EQ(log.find("proc template;"), std::string::npos) << log;
    EXPECT_EQ(r.steps[0].renders.size(), 1u) << "the graph is still drawn";
}
#endif

// ---- the step scope, as a test fixture uses it ------------------------------------------------

TEST(StepScope, RunsAnEntryAsTheRunnerDoes) {
    minihost::beginProgramRun({}, {});
    struct Case {
        const char* label;
        minihost::runner::EntryFn entry;
        int returnCode;
        const char* logged;
    };
    const Case cases[] = {
        {"returns", [] {}, 0, "WARNING 990/18"},
        {"throws", [] { throw std::runtime_error("boom"); }, 112, "ERROR 990/122: The step stopped on a failure of the host: boom."},
        {"runs out of memory", [] { throw std::bad_alloc(); }, 1016, "ERROR 990/22: Out of memory"},
        {"reads a data set that changed",
         [] {
             throw minihost::data::DataError(
                 minihost::msg::m990_4, {std::string("WORK.BIG"), std::string("big.csv, line 47: 3 values where the header row names 4")});
         },
         112, "ERROR 990/4: Data set WORK.BIG cannot be used: big.csv, line 47: 3 values where the header row names 4"},
        {"throws what names no reason", [] { throw 7; }, 112, "ERROR 990/122: The step stopped on a failure of the host: a failure"},
        {"leaves work that failed with nothing waiting for it",
         [] { minihost::support::Task::start([] { throw std::runtime_error("lost beside"); }); }, 112,
         "ERROR 990/135: Work done beside the step failed with nothing waiting for it: lost beside. The step fails."},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const size_t start = minihost::logText().size();
        minihost::runner::StepScope scope(++number, "FAKE");
        EXPECT_TRUE(minihost::stepOpen());
        EXPECT_EQ(minihost::currentStep(), number);
        EXPECT_EQ(scope.call(c.entry), c.returnCode);
        EXPECT_NE(minihost::logText().find(c.logged, start), std::string::npos) << minihost::logText();
        // What the step logs as an error is a catalogue message of the step.
        if (c.returnCode != 0) {
            ASSERT_FALSE(minihost::messages().empty());
            EXPECT_EQ(minihost::messages().back().step, number);
            EXPECT_EQ(minihost::messages().back().level, 'E');
        }
        scope.close();
        EXPECT_FALSE(minihost::stepOpen());
        scope.close();  // a second close does nothing
    }
    { minihost::runner::StepScope scope(9, "FAKE"); }  // closed when it goes out of scope
    EXPECT_FALSE(minihost::stepOpen());
    minihost::endProgramRun();
}

}  // namespace
