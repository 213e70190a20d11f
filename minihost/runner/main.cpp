// The minihost command: runs a program, or shows what a module's image record holds.
// Command line: `minihost run PROGRAM [options]`, `minihost info MODULE`, `--help` on the
// command and on each subcommand. Exit status 0 success, 1 a step did not end with 0,
// 2 nothing was run (bad command line, program, option, output folder or module).
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "minihost/data/executor.h"
#include "minihost/runner/modules.h"
#include "minihost/runner/runner.h"
#include "zor/records.h"

namespace fs = std::filesystem;

namespace {

constexpr int kNotRun = 2;

// "NAME=VALUE" with neither side empty.
const CLI::Validator kNameValue(
    [](std::string& text) -> std::string {
        const auto eq = text.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) return "takes NAME=VALUE, not '" + text + "'";
        return {};
    },
    "");

// A resolution in dots per inch: a number from 24 to 1200 (not a number is none of them).
const CLI::Validator kResolution(
    [](std::string& text) -> std::string {
        double value = 0;
        if (!CLI::detail::lexical_cast(text, value) || !(value >= 24 && value <= 1200))
            return "Value " + text + " not in range 24 to 1200";
        return {};
    },
    "");

// What `minihost run` was given. A new option is a field here, one add_option line in
// addRunOptions and its use in commandRun.
struct RunArguments {
    std::string program;
    std::optional<std::string> data;
    std::string out = "out";
    std::vector<std::string> libraries;  // NAME=DIR
    std::vector<std::string> modules;    // PROC=PATH
    std::vector<std::string> options;    // NAME=VALUE or NAME
    std::optional<std::string> clock;
    std::string format = "both";  // pictures of final graphs: png, svg or both
    double resolution = 96;       // dots per inch of the PNG; 96 is the design size
    std::optional<int> threads;   // the thread budget; none: MINIHOST_THREADS or the machine's cores
};

// Each repeatable option takes one value per occurrence, so that the program file may follow it.
void addRunOptions(CLI::App& run, RunArguments& a) {
    run.add_option("PROGRAM", a.program, "The program file")->required()->type_name("FILE");
    run.add_option("--data", a.data, "The WORK library (default: the program's folder)")->type_name("DIR");
    // An --out that cannot be a folder is the run's to refuse (990/28), with its log.
    run.add_option("--out", a.out, "The output folder (default: out)")->type_name("DIR");
    run.add_option("--lib", a.libraries, "A library")
        ->check(kNameValue)
        ->type_name("NAME=DIR")
        ->allow_extra_args(false);
    run.add_option("--module", a.modules, "The module file of a procedure")
        ->check(kNameValue)
        ->type_name("PROC=PATH")
        ->allow_extra_args(false);
    run.add_option("--option", a.options, "An OPTIONS item: NAME=VALUE, or NAME alone for NOBYLINE and the like")
        ->type_name("NAME[=VALUE]")
        ->allow_extra_args(false);
    run.add_option("--clock", a.clock, "A fixed date and time")->type_name("YYYY-MM-DD[THH:MM[:SS]]");
    run.add_option("--format", a.format, "The pictures of final graphs (default: both)")
        ->check(CLI::IsMember({"png", "svg", "both"}))
        ->type_name("png|svg|both");
    run.add_option("--resolution", a.resolution, "Dots per inch of the PNG pictures (default: 96, the design size)")
        ->check(kResolution)
        ->type_name("DPI");
    run.add_option("--threads", a.threads,
                   "Threads working at once (default: the machine's cores; 1: everything on one thread)")
        ->check(CLI::Range(1, minihost::data::kMostThreads))
        ->type_name("N");
    run.footer(
        "Writes OUT/log.txt, OUT/messages.jsonl and OUT/step<N>/ for each step.\n"
        "Exit status: 0 every step ended with return code 0, 1 a step did not,\n"
        "2 nothing was run (bad command line, program, option, output folder or module).");
}

int commandRun(const RunArguments& a) {
    minihost::Runner runner;
    runner.setCollectStepFiles(false);  // the files are the command's output; nothing is read back
    for (const auto& item : a.options) {
        const auto eq = item.find('=');
        if (eq == std::string::npos)
            runner.setOption(item);
        else
            runner.setOption(item.substr(0, eq), item.substr(eq + 1));
    }
    for (const auto& pair : a.libraries) {
        const auto eq = pair.find('=');
        runner.addLibrary(pair.substr(0, eq), pair.substr(eq + 1));
    }
    for (const auto& pair : a.modules) {
        const auto eq = pair.find('=');
        runner.setModulePath(pair.substr(0, eq), pair.substr(eq + 1));
    }
    if (a.clock) runner.setClock(*a.clock);
    if (a.threads) {
        minihost::data::setThreadBudget(*a.threads);
    } else if (const char* text = std::getenv("MINIHOST_THREADS")) {
        // Read here rather than as the option's default, so that a mistake names the variable.
        if (auto threads = minihost::data::threadBudgetFrom(text))
            minihost::data::setThreadBudget(*threads);
        else
            runner.refuse("MINIHOST_THREADS", "'" + std::string(text) + "' is not a whole number from 1 to " +
                                                  std::to_string(minihost::data::kMostThreads));
    }
    runner.setPictures(a.format, a.resolution);  // both checked when the command line was read
    const fs::path folder = fs::path(a.program).parent_path();
    runner.setData(a.data ? fs::path(*a.data) : folder.empty() ? fs::path(".") : folder);
    runner.setOut(a.out);
    const auto result = runner.runFile(a.program);
    const bool logWritten = result.logWritten;
    if (result.exitStatus == kNotRun) {
        // What kept the program from running (a command-line mistake, say) is shown here too.
        std::cerr << "minihost: the program was not run:\n";
        for (const auto& m : result.messages)
            if (m.level == 'E') std::cerr << "  " << m.text << "\n";
        if (logWritten)
            std::cerr << "minihost: see " << (result.out / "log.txt").string() << "\n";
        else
            std::cerr << result.log;
    } else if (!logWritten) {
        std::cerr << "minihost: the log cannot be written; it follows:\n" << result.log;
    }
    return result.exitStatus;
}

int commandInfo(const std::string& path) {
    std::string error;
    auto module = minihost::runner::ModuleFile::open(path, error);
    if (!module) {
        std::cerr << "minihost: module " << path << " cannot be loaded: " << error << "\n";
        return kNotRun;
    }
    // mcn_main only keeps its anchors and copies one word of the control block, so a zeroed
    // block serves here: no program runs.
    static zor::HostControlBlock block{};
    static zor::ProcedureIdentity identity{};
    identity.moduleHandle = module->handle();
    const void* record = module->mcnMain()(&block, &identity);
    minihost::runner::ImageInfo image;
    if (auto invalid = minihost::runner::readImageInformation(record, image)) {
        std::cerr << "minihost: module " << path << ": image record is not valid: " << *invalid << "\n";
        return kNotRun;
    }
    std::cout << "module:          " << path << "\n"
              << "record version:  " << image.formatVersion << "\n"
              << "product version: " << image.productVersion << "\n"
              << "release:         " << image.release << "\n"
              << "build date:      " << image.buildDate << "\n"
              << "notice:          " << image.notice << "\n";
    for (const auto& procedure : image.procedures) {
        std::cout << "procedure:       " << procedure.entryName;
        for (const char* name : {"QVPLOT", "QVPANEL"})
            if (minihost::runner::defaultModuleFile(name) == procedure.entryName + ".so")
                std::cout << " (PROC " << name << ")";
        std::cout << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit makes a write past it fail (EFBIG) like a full disk, reported as a file
    // that cannot be written, instead of ending the process with no log.
    std::signal(SIGXFSZ, SIG_IGN);
    CLI::App app("Runs programs of graph procedures on their modules.", "minihost");
    app.require_subcommand(1);
    app.footer("Each command has its own --help.");

    RunArguments runArguments;
    CLI::App* run = app.add_subcommand("run", "Runs a program");
    addRunOptions(*run, runArguments);

    std::string modulePath;
    CLI::App* info = app.add_subcommand("info", "Loads a module and prints its image information and procedures");
    info->add_option("MODULE", modulePath, "The module file")->required()->type_name("FILE");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help is a success; every other error is a bad command line.
        return app.exit(e) == 0 ? 0 : kNotRun;
    }
    if (run->parsed()) return commandRun(runArguments);
    return commandInfo(modulePath);
}
