// The minihost command: runs a program, or shows what a module's image record holds.
// Command line: `minihost run PROGRAM [options]`, `minihost info MODULE`, `--help` on the
// command and on each subcommand. Exit status 0 success, 1 a step did not end with 0,
// 2 nothing was run (bad command line, program, option, output folder or module).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "minihost/support/executor.h"
#include "minihost/runner/echo.h"
#include "minihost/runner/modules.h"
#include "minihost/runner/runner.h"
#include "zor/records.h"
#include "zor/spelling.h"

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
        ->transform(CLI::IsMember({"png", "svg", "both"}, CLI::ignore_case))
        ->type_name("png|svg|both");
    run.add_option("--resolution", a.resolution, "Dots per inch of the PNG pictures (default: 96, the design size)")
        ->check(kResolution)
        ->type_name("DPI");
    run.add_option("--threads", a.threads,
                   "Threads working at once (default: the machine's cores; 1: everything on one thread)")
        ->check(CLI::Range(1, minihost::support::kMostThreads))
        ->type_name("N");
    run.footer(
        "Writes OUT/log.txt, OUT/messages.jsonl and OUT/step<N>/ for each step.\n"
        "Exit status: 0 every step ended with return code 0, 1 a step did not,\n"
        "2 nothing was run (bad command line, program, option, output folder or module).");
}

// What the command line's parser refused, as one mistake: the option (or word) at fault and
// why.
struct CommandLineMistake {
    std::string option;
    std::string reason;
};

int commandRun(const RunArguments& a, const std::optional<CommandLineMistake>& mistake = std::nullopt) {
    minihost::Runner runner;
    runner.setCollectStepFiles(false);  // the files are the command's output; nothing is read back
    runner.setEcho(&std::cerr);
    runner.setEchoTerminal(::isatty(STDERR_FILENO) == 1);
    if (mistake) runner.addCommandLineProblem(mistake->option, mistake->reason);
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
        minihost::support::setThreadBudget(*a.threads);
    } else {
        // Read here rather than as the option's default, so that a mistake names the variable.
        const auto named = minihost::support::environmentThreadBudget();
        if (named.threads)
            minihost::support::setThreadBudget(*named.threads);
        else if (!named.mistake.empty())
            runner.refuse(std::string(minihost::support::kThreadsVariable), named.mistake);
    }
    runner.setPictures(a.format, a.resolution);  // both checked when the command line was read
    const fs::path folder = fs::path(a.program).parent_path();
    runner.setData(a.data ? fs::path(*a.data) : folder.empty() ? fs::path(".") : folder);
    runner.setOut(a.out);
    // Errors, warnings and the outcome are shown on stderr as the run goes.
    const auto result = a.program.empty() ? runner.runNothing() : runner.runFile(a.program);
    return result.exitStatus;
}

// A mistake the command line's parser found in `minihost run ...`, in words.
CommandLineMistake mistakeOf(const CLI::ParseError& e, const CLI::App& run) {
    std::string what = e.what();
    // The parser names an option in its text ("--resolution: Value 5 not in range ..."): it is
    // the option at fault.
    for (const CLI::Option* option : run.get_options()) {
        for (const std::string& name : option->get_lnames()) {
            const std::string flag = "--" + name;
            if (what.compare(0, flag.size() + 1, flag + ":") == 0)
                return {flag, what.substr(flag.size() + 1 + (what.size() > flag.size() + 1 && what[flag.size() + 1] == ' '))};
        }
    }
    // Words the command does not take: an option it does not know (the closest one it knows is
    // named), or a second program.
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
        const std::vector<std::string> extras = run.remaining();
        for (const std::string& word : extras) {
            if (word.empty() || word[0] != '-') continue;
            std::vector<std::string> known;
            for (const CLI::Option* option : run.get_options())
                for (const std::string& name : option->get_lnames()) known.push_back("--" + name);
            const std::string hint = zor::spelling::didYouMean(word.substr(0, word.find('=')), known);
            return {word, "not an option of the run command" + (hint.empty() ? std::string() : "." + hint)};
        }
        if (!extras.empty()) return {extras.front(), "not expected: the run command runs one program"};
    }
    // "Value 5 not in range ...": a sentence that goes on after "Command line: run: ".
    if (what.size() > 1 && std::islower(static_cast<unsigned char>(what[1])))
        what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
    return {"run", what};
}

// The command words and what each does.
constexpr std::pair<const char*, const char*> kCommands[] = {
    {"run", "runs a program"},
    {"info", "shows a module's image information"},
};

// A mistake on a command line that names neither a program nor an output folder: shown, and
// no folder is made for its log.
int refuse(const std::string& option, const std::string& reason) {
    minihost::runner::MessageEcho echo(std::cerr, "minihost", {});
    minihost::setMessageEcho([&echo](const minihost::LoggedMessage& m) { echo.message(m); });
    minihost::commandLineProblem(option, reason);
    minihost::setMessageEcho({});
    return kNotRun;
}

// A first word that is no command (or none at all): says so, with the commands there are.
int unknownCommand(const std::string& word) {
    std::vector<std::string_view> names;
    std::string listed;
    for (size_t k = 0; k < std::size(kCommands); ++k) {
        const auto& [name, meaning] = kCommands[k];
        names.emplace_back(name);
        listed += std::string(k == 0 ? "" : k + 1 == std::size(kCommands) ? " and " : ", ") + name + " (" + meaning + ")";
    }
    if (word.empty()) return refuse("minihost", "no command given; the commands are " + listed);
    // A program named without its command: the command that runs it.
    std::error_code ec;
    if (fs::is_regular_file(word, ec))
        return refuse(word, "not a command; the commands are " + listed + ". To run the program " + word +
                                ": minihost run " + word);
    const std::string hint = zor::spelling::didYouMean(word, names);
    return refuse(word, "not a command; the commands are " + listed + (hint.empty() ? "." : "." + hint));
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
    app.set_version_flag("--version", std::string("minihost ") + MINIHOST_VERSION);
    app.footer("Each command has its own --help.");

    RunArguments runArguments;
    CLI::App* run = app.add_subcommand("run", "Runs a program");
    addRunOptions(*run, runArguments);

    std::string modulePath;
    CLI::App* info = app.add_subcommand("info", "Loads a module and prints its image information and procedures");
    info->add_option("MODULE", modulePath, "The module file")->required()->type_name("FILE");

    // A first word that is not an option must name a command.
    if (argc == 1) return unknownCommand("");
    if (argc > 1 && argv[1][0] != '-') {
        const std::string word = argv[1];
        const bool known = std::any_of(std::begin(kCommands), std::end(kCommands),
                                       [&](const auto& command) { return word == command.first; });
        if (!known) return unknownCommand(word);
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and the version are a success. A mistake in `minihost run ...` is the run's: it
        // is logged (990/66) in the output folder when that can be used, and nothing runs.
        if (e.get_exit_code() == 0 || !run->parsed()) return app.exit(e) == 0 ? 0 : kNotRun;
        // What was given is taken as written (the parser may have stopped before storing it), so
        // that the refused run names the same folders and modules a run would.
        const CommandLineMistake mistake = mistakeOf(e, *run);
        auto given = [&](const char* name) -> std::vector<std::string> {
            const CLI::Option* option = run->get_option(name);
            if (option->count() == 0 || mistake.option == name) return {};
            return option->results();
        };
        RunArguments& a = runArguments;
        if (auto v = given("PROGRAM"); !v.empty()) a.program = v.back();
        // An option the command does not know took the word after it as the program
        // (`--frmat png prog.qv`): that word is the option's value, and the program is the word
        // left over.
        if (!mistake.option.empty() && mistake.option[0] == '-' && mistake.option.find('=') == std::string::npos) {
            for (int k = 1; k + 1 < argc; ++k) {
                if (argv[k] != mistake.option || argv[k + 1] != a.program) continue;
                for (const std::string& word : run->remaining())
                    if (!word.empty() && word[0] != '-') {
                        a.program = word;
                        break;
                    }
                break;
            }
        }
        if (auto v = given("--out"); !v.empty()) a.out = v.back();
        if (auto v = given("--data"); !v.empty()) a.data = v.back();
        if (auto v = given("--clock"); !v.empty()) a.clock = v.back();
        a.libraries = given("--lib");
        a.modules = given("--module");
        a.options = given("--option");
        a.threads.reset();
        // A log needs a folder the user named (or the program's run would use): none when the
        // command line names no program and no folder, or when the folder is what it refuses.
        if ((a.program.empty() && run->get_option("--out")->count() == 0) || mistake.option == "--out")
            return refuse(mistake.option, mistake.reason);
        return commandRun(a, mistake);
    }
    if (run->parsed()) return commandRun(runArguments);
    return commandInfo(modulePath);
}
