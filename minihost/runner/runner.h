// The program runner: reads a program, loads the module of every procedure it names, runs its
// steps one after the other and reports what each step did. The `minihost run` command and
// the in-process tests both go through it, so they give the same results.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "minihost/runner/modules.h"
#include "minihost/runner/program.h"
#include "minihost/supervisor/host.h"

namespace minihost {

namespace runner {
class MessageEcho;
}

struct StepResult {
    int number = 0;                        // 1-based
    std::string procedure;                 // upper case
    int line = 0;                          // the program line of its PROC statement
    int returnCode = 0;
    std::vector<LoggedMessage> messages;   // logged while the step ran (set, number, inserts, text)
    std::vector<std::string> templates;    // the step's template.txt, when one was written
    std::vector<std::string> renders;      // graph<K>.json records, K = 1, 2, ...
    std::vector<std::string> intermediateRenders;  // lines of renders.jsonl
    std::string log;                       // the log lines written while the step ran
    std::filesystem::path folder;          // <out>/step<N>
};

struct RunResult {
    // 0 every step ended with 0; 1 a step did not (one whose own files could not all be written
    // ends with 112), or the run's log files could not be written; 2 the program was not run
    // (bad program, option, module or output folder; no step ran).
    int exitStatus = 0;
    std::vector<StepResult> steps;
    std::vector<LoggedMessage> messages;  // the whole run, in order
    std::string log;                      // the whole log
    std::filesystem::path out;            // the output folder used
    bool logWritten = false;              // the log is in <out>/log.txt (else only in `log`)
};

// Logs a mistake on the command line (990/66): the option (or word) and why it is refused.
void commandLineProblem(const std::string& option, std::string reason);

class Runner {
public:
    Runner();
    ~Runner();  // removes the temporary output folders it made
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // A module linked into the running program, for procedure `procedure`.
    void registerModule(const std::string& procedure, runner::McnMainFn mcnMain);
    // A module file for procedure `procedure` (the command line's --module PROC=PATH).
    void setModulePath(const std::string& procedure, const std::filesystem::path& path);
    // The WORK library (default: the current folder).
    void setData(const std::filesystem::path& folder);
    // The output folder (default: a fresh temporary folder for each run). A run into a folder
    // that names a file, or an empty name, is not run (exit status 2, 990/28).
    void setOut(const std::filesystem::path& folder);
    // Why `folder` cannot be an output folder (empty, or names something that is not a
    // folder); nullopt when it can.
    static std::optional<std::string> outputFolderProblem(const std::filesystem::path& folder);
    // A library besides those the program defines (the command line's --lib NAME=DIR).
    void addLibrary(const std::string& name, const std::filesystem::path& folder);
    // An OPTIONS item set before the program's own OPTIONS statements: a bare item
    // (NOBYLINE, FAILGATES) or NAME=value.
    void setOption(const std::string& name);
    void setOption(const std::string& name, const std::string& value);
    // Which pictures final graphs get ("png", "svg" or "both", the default) and their
    // resolution in dots per inch (96, the default, gives the design size). False for a format
    // it does not know or a resolution outside 24..1200.
    bool setPictures(const std::string& format, double resolution = 96);
    // A setting from outside the program (the command line, the environment) that is not
    // usable: `what` names it. The run is refused (990/66, exit status 2).
    void refuse(const std::string& what, const std::string& reason) { refusals_.emplace_back(what, reason); }
    // A fixed clock, "YYYY-MM-DD[THH:MM[:SS]]".
    void setClock(const std::string& isoDateTime);
    // Whether each StepResult reads back the step's files (template, graph records, renders.jsonl
    // lines); on by default. Off, a run keeps nothing of a step once its files are written.
    void setCollectStepFiles(bool collect) { collectStepFiles_ = collect; }
    // Where each error and warning is shown as it is logged, with the program's source line,
    // and the run's outcome at its end (the command's stderr); none (the default): nowhere.
    void setEcho(std::ostream* stream) { echo_ = stream; }
    // The echo's stream is a terminal: a long step shows a progress line there.
    void setEchoTerminal(bool terminal) { echoTerminal_ = terminal; }

    // A mistake the command line's parser found: logged (990/66) as the run begins, and the
    // run is refused (exit status 2).
    void addCommandLineProblem(const std::string& option, const std::string& reason) {
        refuse(option, reason);
    }
    // Runs a program given as text (relative LIBNAME folders are taken from the current folder).
    RunResult run(std::string_view programText);
    // A run without a program (the command line named none): only what was refused is logged.
    RunResult runNothing();
    // Runs a program file (relative LIBNAME folders are taken from the program's folder).
    RunResult runFile(const std::filesystem::path& program);

private:
    class Modules;

    // `programFile`: the program's file, none for program text.
    RunResult runProgram(const std::optional<std::string>& text, const std::string& programName,
                         const std::filesystem::path& programFolder,
                         const std::optional<std::filesystem::path>& programFile);
    // Chooses the output folder of the next run, makes it, opens it (`folder`) and locks it for
    // the run; the reason when it is unusable (another run holding its lock among them).
    std::optional<std::string> prepareOutputFolder(std::filesystem::path& out,
                                                   std::shared_ptr<const files::Folder>& folder);
    // The command line's options and clock applied to fresh run settings; a reason per bad item.
    RunOptions checkedOptions(std::vector<std::pair<std::string, std::string>>& problems) const;
    // WORK and the command line's libraries defined; false (logged) when a folder is missing.
    bool defineLibraries(const RunOptions& options);
    // Every library folder of the run: WORK, the command line's and the program's LIBNAMEs.
    std::vector<std::filesystem::path> libraryFolders(const runner::Program& program) const;
    // Runs the program's steps one after the other.
    void runSteps(const runner::Program& program, const Modules& modules, RunResult& result);

    std::map<std::string, runner::McnMainFn> registered_;
    std::map<std::string, std::filesystem::path> modulePaths_;
    std::optional<std::filesystem::path> data_;
    std::optional<std::filesystem::path> out_;
    std::vector<std::pair<std::string, std::filesystem::path>> libraries_;
    std::vector<std::pair<std::string, std::optional<std::string>>> options_;
    std::optional<std::string> clock_;
    std::vector<std::pair<std::string, std::string>> refusals_;  // what, why
    bool collectStepFiles_ = true;
    std::ostream* echo_ = nullptr;
    bool echoTerminal_ = false;
    runner::MessageEcho* currentEcho_ = nullptr;  // the run's echo while it runs
    bool png_ = true, svg_ = true;
    double resolution_ = 96;
    std::vector<std::filesystem::path> temporaryFolders_;
};

}  // namespace minihost
