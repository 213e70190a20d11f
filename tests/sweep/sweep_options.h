// The sweep's command line and its output folder: arguments read strictly (a value that is not
// a whole number in range, or a value left out, is refused with the usage), and an output
// folder the sweep writes into only when it is new, empty, or holds nothing but what an earlier
// sweep wrote there (the list `.sweep` names every file of it).
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sweep {

struct Settings {
    bool sample = false;
    std::uint64_t seed = 20261216;
    std::size_t perStatement = 60;
    unsigned jobs = 0;
    std::filesystem::path out;
    std::filesystem::path known;
    std::filesystem::path writeKnown;
    unsigned timeout = 120;
    std::string filter;
    std::size_t limit = 0;
    bool list = false;
    std::string root;
    // Program folders (program.qv beside its data) run through the picture check and the
    // expectation model instead of the generated programs; `dump` lists what each figure shows.
    std::vector<std::filesystem::path> programs;
    bool dump = false;
};

// The usage text.
const char* usageText();

// The settings the arguments give (`defaults` for those they leave out); nullopt, with the
// argument at fault and why in `problem`, for an unknown option, a value left out, or a value
// that is not a whole number in the option's range.
std::optional<Settings> readArguments(const std::vector<std::string>& args, const Settings& defaults,
                                      std::string& problem);

// Why the sweep may not write into `out`: it names something other than a folder, or a folder
// holding a file no earlier sweep wrote (not in its list); nullopt when it may.
std::optional<std::string> outFolderProblem(const std::filesystem::path& out);

// Removes what an earlier sweep wrote into `out` (the files its list names, the workers' folder
// and the folders left empty), never anything else.
void clearOutFolder(const std::filesystem::path& out);

// Starts the list of what the sweep writes into `out` (an empty folder by now).
void startOutList(const std::filesystem::path& out);

// Writes `text` into the file `path` below `out`, named in the list first.
void writeOutFile(const std::filesystem::path& out, const std::filesystem::path& path, const std::string& text);

}  // namespace sweep
