/*
 * Turns the command line into settings and guards the output folder with a list file kept inside
 * it. Parsing fills a copy of the defaults and gives up at the first bad argument. The folder
 * functions share no state in memory, only that list on disk: outFolderProblem reads it to tell
 * listed files from foreign ones, clearOutFolder deletes by it, startOutList begins it anew and
 * writeOutFile adds to it. They belong in that order, since clearing after startOutList would
 * delete the new list, and writing before it would leave names that it then wipes.
 */
#include "tests/sweep/sweep_options.h"

#include <charconv>
#include <fstream>
#include <limits>
#include <set>

namespace sweep {

namespace fs = std::filesystem;

namespace {

constexpr const char* kList = ".sweep";
// Must begin with '#': listed() skips such lines, and without it this text would be taken for a
// file name.
constexpr const char* kListHead = "# written by the sweep: the files it wrote here (removed by its next run)";
constexpr const char* kWork = "work";  // the workers' folders and records: every file in it is the sweep's

// A whole number from `lo` to `hi`, written in decimal digits only.
std::optional<std::uint64_t> wholeNumber(const std::string& text, std::uint64_t lo, std::uint64_t hi) {
    // Refuses empty text, signs, spaces and forms such as "1e3" before any conversion; leading
    // zeros pass, so "007" is 7.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // `ec` catches overflow: 18446744073709551616 is all digits but one past the largest 64-bit
    // value.
    if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

// The files an earlier sweep's list names (relative paths), and whether the folder has a list.
std::optional<std::set<std::string>> listed(const fs::path& out) {
    std::ifstream in(out / kList);
    // No list is not the same as a list without names: with nullopt every file in the folder
    // counts as foreign and clearOutFolder does nothing, while an empty set still covers the list
    // itself and the work folder.
    if (!in) return std::nullopt;
    std::set<std::string> names;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') names.insert(line);
    return names;
}

// Compares only the first path component, so "work/a/b" matches and "workers/a" does not.
bool underWork(const fs::path& relative) { return !relative.empty() && *relative.begin() == kWork; }

}  // namespace

const char* usageText() {
    return "usage: sweep [--sample] [--seed N] [--per-statement K] [--jobs N] [--out DIR] [--known FILE]\n"
           "             [--write-known FILE] [--timeout SECONDS] [--filter TEXT] [--limit N] [--list]\n"
           "       sweep --programs DIR... [--dump] [--out DIR]\n"
           "  N, K, SECONDS: whole numbers (--jobs 1 to 1024, --timeout 1 to 86400, --per-statement and\n"
           "  --limit 0 or more); --programs runs each folder's program.qv over the data beside it.\n";
}

std::optional<Settings> readArguments(const std::vector<std::string>& args, const Settings& defaults,
                                      std::string& problem) {
    Settings s = defaults;
    // A 32-bit ceiling, so the casts to std::size_t below lose nothing even where that type has 32
    // bits.
    constexpr std::uint64_t kMany = std::numeric_limits<std::uint32_t>::max();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The value of an option: the next argument, unless it is left out (none, or an option).
        const auto value = [&]() -> std::optional<std::string> {
            // Only a leading "--" marks an option, so "-1" is taken as a value here and refused
            // later by wholeNumber where a number is due.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                problem = a + " needs a value";
                return std::nullopt;
            }
            // Advances the loop's own index, so the value is not read again as an option; `a`
            // stays bound to the option's element and still names it in messages.
            return args[++i];
        };
        const auto number = [&](std::uint64_t lo, std::uint64_t hi) -> std::optional<std::uint64_t> {
            const std::optional<std::string> v = value();
            if (!v) return std::nullopt;
            const std::optional<std::uint64_t> n = wholeNumber(*v, lo, hi);
            if (!n)
                problem = a + " " + *v + ": not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
            return n;
        };
        if (a == "--sample") {
            s.sample = true;
        } else if (a == "--list") {
            s.list = true;
        } else if (a == "--dump") {
            s.dump = true;
        } else if (a == "--seed") {
            const auto n = number(0, std::numeric_limits<std::uint64_t>::max());
            if (!n) return std::nullopt;
            s.seed = *n;
        } else if (a == "--per-statement") {
            const auto n = number(0, kMany);
            if (!n) return std::nullopt;
            s.perStatement = static_cast<std::size_t>(*n);
        } else if (a == "--jobs") {
            const auto n = number(1, 1024);
            if (!n) return std::nullopt;
            s.jobs = static_cast<unsigned>(*n);
        } else if (a == "--timeout") {
            const auto n = number(1, 86400);
            if (!n) return std::nullopt;
            s.timeout = static_cast<unsigned>(*n);
        } else if (a == "--limit") {
            const auto n = number(0, kMany);
            if (!n) return std::nullopt;
            s.limit = static_cast<std::size_t>(*n);
        } else if (a == "--out" || a == "--known" || a == "--write-known" || a == "--filter" || a == "--root") {
            const std::optional<std::string> v = value();
            if (!v) return std::nullopt;
            // An empty path is refused like a missing one; an empty filter is a value of its own.
            if (v->empty() && a != "--filter") {
                problem = a + " needs a value";
                return std::nullopt;
            }
            if (a == "--out") s.out = *v;
            if (a == "--known") s.known = *v;
            if (a == "--write-known") s.writeKnown = *v;
            if (a == "--filter") s.filter = *v;
            if (a == "--root") s.root = *v;
        } else if (a == "--programs") {
            // The folders up to the next option.
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) s.programs.emplace_back(args[++i]);
            if (s.programs.empty()) {
                problem = a + " needs a folder";
                return std::nullopt;
            }
        } else {
            problem = a + ": not an option of the sweep";
            return std::nullopt;
        }
    }
    return s;
}

std::optional<std::string> outFolderProblem(const fs::path& out) {
    std::error_code ec;
    // Does not follow links, so an `out` that is itself a link to a folder is refused below as not
    // being a folder.
    const fs::file_status st = fs::symlink_status(out, ec);
    if (ec || !fs::exists(st)) return std::nullopt;
    if (!fs::is_directory(st)) return out.string() + " is not a folder; name another --out";
    const std::optional<std::set<std::string>> names = listed(out);
    for (auto it = fs::recursive_directory_iterator(out, fs::directory_options::none, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Plain folders never count as foreign, even empty ones. A link to a folder is checked
        // like a file, because the walk does not descend into it.
        if (it->is_directory() && !it->is_symlink()) continue;
        const fs::path relative = fs::relative(it->path(), out);
        if (relative == kList && names) continue;
        if (names && (names->count(relative.generic_string()) || underWork(relative))) continue;
        // The first foreign file ends the walk. The text looked up here has no '#', so a list
        // holding it as a line yields it as a name, which selects the longer message.
        return out.string() + " holds files the sweep did not write (" + relative.generic_string() + ")" +
               (names && names->count("written by the sweep; removed by its next run")
                    ? ": it was written by an older sweep that kept no list of its files; remove it by hand or"
                    : ";") +
               " name another --out";
    }
    // A failed open or step also ends the loop, so it has to be told apart from a finished walk;
    // otherwise an unreadable folder would be accepted.
    if (ec) return "cannot read " + out.string() + ": " + ec.message();
    return std::nullopt;
}

void clearOutFolder(const fs::path& out) {
    std::error_code ec;
    const std::optional<std::set<std::string>> names = listed(out);
    if (!names) return;
    fs::remove_all(out / kWork, ec);
    // Errors land in `ec` and are ignored, so a listed file that is already gone does not stop the
    // others from being removed.
    for (const std::string& n : *names) fs::remove(out / n, ec);
    // Goes after the files it names, so a clearing cut short before this point can be repeated
    // from the same list.
    fs::remove(out / kList, ec);
    // The folders left empty, deepest first.
    std::vector<fs::path> folders;
    // Collected first and removed afterwards, so that the walk does not run over folders that are
    // disappearing.
    for (auto it = fs::recursive_directory_iterator(out, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_directory() && !it->is_symlink()) folders.push_back(it->path());
    // The walk gives a folder before its contents, so the reverse order reaches "a/b" before "a",
    // and "a" can go once "a/b" has left it empty. `out` itself is not an entry of the walk and
    // stays.
    for (auto f = folders.rbegin(); f != folders.rend(); ++f)
        if (fs::is_empty(*f, ec)) fs::remove(*f, ec);
}

void startOutList(const fs::path& out) {
    std::error_code ec;
    fs::create_directories(out, ec);
    // Opening without append drops whatever an existing list held.
    std::ofstream(out / kList) << kListHead << "\n";
}

void writeOutFile(const fs::path& out, const fs::path& path, const std::string& text) {
    std::error_code ec;
    const fs::path relative = fs::relative(path, out, ec);
    // Listed before the file is created, so an interrupted write leaves a listed name rather than
    // a foreign file that would block the next run. Files under the work folder are left out
    // because that folder is removed whole. Writing the same path twice repeats its line, which
    // the set in listed() merges.
    if (!ec && !underWork(relative)) std::ofstream(out / kList, std::ios::app) << relative.generic_string() << "\n";
    fs::create_directories(path.parent_path(), ec);
    std::ofstream o(path, std::ios::binary);
    o << text;
}

}  // namespace sweep
