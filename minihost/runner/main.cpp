// The minihost command: runs a program, or shows what a module's image record holds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "minihost/runner/modules.h"
#include "minihost/runner/runner.h"
#include "zor/records.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "usage:\n"
    "  minihost run PROGRAM [--data DIR] [--out DIR] [--lib NAME=DIR]... [--module PROC=PATH]...\n"
    "                       [--option NAME=VALUE]... [--clock ISO-DATETIME]\n"
    "                       [--format png|svg|both] [--resolution DPI]\n"
    "      Runs a program. --data: the WORK library (default: the program's folder);\n"
    "      --out: the output folder (default: out); --lib: a library; --module: the module file\n"
    "      of a procedure; --option: an OPTIONS item (NAME=VALUE, or NAME alone for NOBYLINE and\n"
    "      the like); --clock: a fixed date and time, YYYY-MM-DD[THH:MM[:SS]].\n"
    "      --format: the pictures of final graphs (default both); --resolution: their dots per\n"
    "      inch, 24 to 1200 (default 96, the design size).\n"
    "      Writes OUT/log.txt, OUT/messages.jsonl and OUT/step<N>/ for each step.\n"
    "      Exit status: 0 every step ended with return code 0, 1 a step did not,\n"
    "      2 nothing was run (bad command line, program, option or module).\n"
    "  minihost info MODULE\n"
    "      Loads a module and prints its image information and procedures.\n"
    "  minihost --help\n"
    "      Shows this text.\n";

int usageError(const std::string& message) {
    std::cerr << "minihost: " << message << "\n" << kUsage;
    return 2;
}

// "NAME=VALUE" -> (NAME, VALUE); nullopt without '=' or with an empty side.
std::optional<std::pair<std::string, std::string>> splitPair(const std::string& text) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) return std::nullopt;
    return std::make_pair(text.substr(0, eq), text.substr(eq + 1));
}

int commandRun(const std::vector<std::string>& args) {
    std::optional<std::string> program;
    std::optional<fs::path> data;
    fs::path out = "out";
    minihost::Runner runner;
    std::string format = "both";
    double resolution = 96;
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        auto value = [&]() -> std::optional<std::string> {
            if (k + 1 >= args.size()) return std::nullopt;
            return args[++k];
        };
        if (arg == "--data" || arg == "--out" || arg == "--lib" || arg == "--module" || arg == "--option" ||
            arg == "--clock" || arg == "--format" || arg == "--resolution") {
            const auto v = value();
            if (!v) return usageError(arg + " needs a value");
            if (arg == "--data") {
                data = *v;
            } else if (arg == "--out") {
                out = *v;
            } else if (arg == "--format") {
                format = *v;
            } else if (arg == "--resolution") {
                char* end = nullptr;
                resolution = std::strtod(v->c_str(), &end);
                if (end == v->c_str() || *end != '\0') return usageError("--resolution takes a number, not '" + *v + "'");
            } else if (arg == "--clock") {
                runner.setClock(*v);
            } else if (arg == "--option") {
                const auto eq = v->find('=');
                if (eq == std::string::npos)
                    runner.setOption(*v);
                else
                    runner.setOption(v->substr(0, eq), v->substr(eq + 1));
            } else {
                const auto pair = splitPair(*v);
                if (!pair) return usageError(arg + " takes NAME=VALUE, not '" + *v + "'");
                if (arg == "--lib")
                    runner.addLibrary(pair->first, pair->second);
                else
                    runner.setModulePath(pair->first, pair->second);
            }
        } else if (arg.rfind("--", 0) == 0) {
            return usageError("unknown option " + arg);
        } else if (program) {
            return usageError("more than one program given ('" + *program + "', '" + arg + "')");
        } else {
            program = arg;
        }
    }
    if (!program) return usageError("run needs a program file");
    if (!runner.setPictures(format, resolution))
        return usageError("--format takes png, svg or both and --resolution 24 to 1200");
    fs::path folder = fs::path(*program).parent_path();
    runner.setData(data.value_or(folder.empty() ? fs::path(".") : folder));
    runner.setOut(out);
    const auto result = runner.runFile(*program);
    if (result.exitStatus == 2)
        std::cerr << "minihost: the program was not run; see " << (result.out / "log.txt").string() << "\n";
    return result.exitStatus;
}

int commandInfo(const std::vector<std::string>& args) {
    if (args.size() != 1) return usageError("info needs exactly one module file");
    std::string error;
    auto module = minihost::runner::ModuleFile::open(args[0], error);
    if (!module) {
        std::cerr << "minihost: module " << args[0] << " cannot be loaded: " << error << "\n";
        return 2;
    }
    // mcn_main only keeps its anchors and copies one word of the control block, so a zeroed
    // block serves here: no program runs.
    static zor::HostControlBlock block{};
    static zor::ProcedureIdentity identity{};
    identity.moduleHandle = module->handle();
    const void* record = module->mcnMain()(&block, &identity);
    minihost::runner::ImageInfo image;
    if (auto invalid = minihost::runner::readImageInformation(record, image)) {
        std::cerr << "minihost: module " << args[0] << ": image record is not valid: " << *invalid << "\n";
        return 2;
    }
    std::cout << "module:          " << args[0] << "\n"
              << "record version:  " << image.formatVersion << "\n"
              << "product version: " << image.productVersion << "\n"
              << "release:         " << image.release << "\n"
              << "build date:      " << image.buildDate << "\n"
              << "notice:          " << image.notice << "\n";
    for (const auto& procedure : image.procedures) {
        std::cout << "procedure:       " << procedure.entryName;
        for (const char* name : {"QVPLOT", "QVPANEL"})
            if (minihost::runner::defaultModuleFile(name) == procedure.entryName + ".so") std::cout << " (PROC " << name << ")";
        std::cout << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usageError("no command given");
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "run") return commandRun(args);
    if (command == "info") return commandInfo(args);
    return usageError("unknown command '" + command + "'");
}
