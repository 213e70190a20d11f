#include "minihost/runner/runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "minihost/data/data_sets.h"
#include "minihost/output/settings.h"
#include "minihost/supervisor/files.h"
#include "minihost/runner/echo.h"
#include "minihost/runner/source_lines.h"
#include "minihost/runner/host_classes.h"
#include "minihost/runner/options.h"
#include "minihost/runner/program.h"
#include "minihost/runner/step_scope.h"
#include "minihost/runner/by_placeholders.h"
#include "minihost/runner/titles.h"
#include "minihost/support/text_util.h"
#include "zor/spelling.h"

namespace minihost {

namespace fs = std::filesystem;
using runner::Directive;
using runner::ModuleFile;
using runner::Program;

namespace {

// --- files -----------------------------------------------------------------------------------

std::optional<std::string> readWholeFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    // Read in one piece into a string of the file's size: graph records of large data sets run
    // to tens of megabytes, which a string stream would copy and regrow several times.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    in.read(text.data(), size);
    if (in.bad()) return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// A program file: far beyond any real program (a million statements are some 13 MB). One of
// more bytes is refused by its size and not read.
constexpr std::size_t kMaxProgramBytes = std::size_t{64} << 20;

bool beyondProgramSize(const fs::path& path) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    return !ec && size > kMaxProgramBytes;
}

// The program file's text; nullopt when it cannot be read or is beyond kMaxProgramBytes (of
// which at most one byte more is read, should it grow meanwhile).
std::optional<std::string> readProgramFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || beyondProgramSize(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    const uintmax_t size = fs::file_size(path, ec);
    text.resize(ec ? kMaxProgramBytes + 1 : static_cast<std::size_t>(std::min<uintmax_t>(size, kMaxProgramBytes) + 1));
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

bool isNumber(const std::string& digits) {
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// graph1.json, graph2.json, ... in number order.
std::vector<std::string> numberedFiles(const fs::path& folder, const std::string& prefix, const std::string& suffix) {
    std::vector<std::pair<long, fs::path>> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (!isNumber(digits)) continue;
        found.emplace_back(std::strtol(digits.c_str(), nullptr, 10), entry.path());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (const auto& [number, path] : found)
        if (auto text = readWholeFile(path)) out.push_back(std::move(*text));
    return out;
}

void collectStepFiles(StepResult& step) {
    if (auto text = readWholeFile(step.folder / "template.txt")) step.templates.push_back(std::move(*text));
    step.renders = numberedFiles(step.folder, "graph", ".json");
    if (auto lines = readWholeFile(step.folder / "renders.jsonl")) {
        std::istringstream in(*lines);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) step.intermediateRenders.push_back(line);
    }
}

// The files minihost writes in a step folder: template.txt, renders.jsonl and graph<K>.json,
// .png and .svg, and the temporary names they are written under.
bool isStepFileName(const std::string& name) {
    if (auto target = files::temporaryTarget(name)) return isStepFileName(*target);
    if (name == "template.txt" || name == "renders.jsonl") return true;
    for (const char* suffix : {".json", ".png", ".svg"}) {
        const std::string s = suffix;
        if (name.size() > 5 + s.size() && name.compare(0, 5, "graph") == 0 &&
            name.compare(name.size() - s.size(), s.size(), s) == 0 &&
            isNumber(name.substr(5, name.size() - 5 - s.size())))
            return true;
    }
    return false;
}

// The step folders an earlier run left in `out` (step<N>, real folders), each with the files and
// symbolic links in it of a name minihost writes, and the first other entry when there is one.
struct StaleStepFolder {
    std::string name;
    std::shared_ptr<const files::Folder> folder;
    std::vector<std::string> own;
    std::optional<std::string> foreign;
    std::optional<std::string> foreignKind;  // what the foreign entry is, when it has a name minihost writes
};

bool isStepFolderName(const std::string& name) {
    return name.size() >= 5 && name.compare(0, 4, "step") == 0 && isNumber(name.substr(4)) && name[4] != '0';
}

std::vector<StaleStepFolder> staleStepFolders(const files::Folder& out) {
    std::vector<StaleStepFolder> found;
    auto names = out.entryNames();
    if (!names) return found;
    std::sort(names->begin(), names->end());
    for (const std::string& name : *names) {
        if (!isStepFolderName(name)) continue;
        auto folder = out.existingChild(name);  // a link there is not a step folder
        if (!folder) continue;
        StaleStepFolder stale{name, folder, {}, std::nullopt, std::nullopt};
        auto files = folder->entryNames();
        if (!files) {
            stale.foreign = "entries that cannot be listed";
        } else {
            std::sort(files->begin(), files->end());
            for (const std::string& file : *files) {
                // Only files and links of the names minihost writes are its own.
                const auto kind = files::foreignKindAt(folder->fd(), file);
                if (!kind && isStepFileName(file)) {
                    stale.own.push_back(file);
                } else if (!stale.foreign) {
                    stale.foreign = file;
                    if (isStepFileName(file)) stale.foreignKind = kind;
                }
            }
        }
        found.push_back(std::move(stale));
    }
    return found;
}

// Clears the step folders an earlier run left in `out`: every file or symbolic link of a name
// minihost writes goes (a link as a link, 990/47; what it points to is not touched), then the
// folder too when nothing else is in it. A folder that holds anything else is kept with that
// (990/30), so that no file of the earlier run stands beside this run's. Nothing outside the
// step folders is touched, and everything is reached through the folder's handle.
void removeStaleStepFolders(const files::Folder& out) {
    for (const auto& stale : staleStepFolders(out)) {
        for (const auto& name : stale.own) {
            if (files::isLinkAt(stale.folder->fd(), name)) logMessage(msg::m990_47, {(stale.folder->path() / name).string()});
            files::removeOwnFileAt(stale.folder->fd(), name);
        }
        if (stale.foreignKind) {
            logMessage(msg::m990_124, {stale.folder->path().string(), *stale.foreign, *stale.foreignKind});
            continue;
        }
        if (stale.foreign) {
            logMessage(msg::m990_30, {stale.folder->path().string(), *stale.foreign});
            continue;
        }
        ::unlinkat(out.fd(), stale.name.c_str(), AT_REMOVEDIR);
    }
}

// Why the run may not write its own files in `out`: a file the run writes or clears away (the
// log, the messages, a step folder's files) is one of its inputs: the program, or a data set
// or sidecar of one of `libraries`, by whatever name or link the run reaches it. Nothing is
// touched.
std::optional<std::string> ownFilesProblem(const files::Folder& out, const std::optional<fs::path>& programFile,
                                           const std::vector<fs::path>& libraries) {
    const auto inputs = files::InputFiles::of(programFile, libraries);
    struct Written {
        int dirFd;
        std::string name;
        fs::path shown;
    };
    const auto stale = staleStepFolders(out);
    std::vector<Written> written{{out.fd(), "log.txt", out.path() / "log.txt"},
                                 {out.fd(), "messages.jsonl", out.path() / "messages.jsonl"}};
    for (const auto& folder : stale)
        for (const auto& name : folder.own) written.push_back({folder.folder->fd(), name, folder.folder->path() / name});
    for (const auto& file : written) {
        // A link there is replaced as a link: what it points to is not touched.
        if (files::isLinkAt(file.dirFd, file.name)) continue;
        const auto id = files::fileIdAt(file.dirFd, file.name);
        if (!id) continue;
        auto what = inputs.whatIs(*id);
        // A member's name in a folder that is itself one of the libraries.
        if (!what && files::isMemberName(file.name))
            if (auto folder = files::fileIdAt(file.dirFd, "."); folder && inputs.folders.count(*folder))
                what = "a data set or sidecar the run reads";
        if (what) return file.shown.string() + " is " + *what + "; the run would replace or remove it";
    }
    return std::nullopt;
}

bool loggedInStep(int step, msg::Id id) {
    const auto& all = messages();
    for (auto m = all.rbegin(); m != all.rend() && m->step == step; ++m)
        if (m->set == id.set && m->number == id.number) return true;
    return false;
}

}  // namespace

void commandLineProblem(const std::string& option, std::string reason) {
    // The reason is a sentence (or two, with a hint after it).
    if (reason.empty() || (reason.back() != '.' && reason.back() != '?')) reason += '.';
    logMessage(msg::m990_66, {option, reason});
}

namespace {

// The messages of a step, logged from message `first` on.
std::vector<LoggedMessage> messagesOfStep(int step, std::size_t first) {
    std::vector<LoggedMessage> out;
    const std::vector<LoggedMessage>& all = messages();
    for (std::size_t k = first; k < all.size(); ++k)
        if (all[k].step == step) out.push_back(all[k]);
    return out;
}

}  // namespace

// The modules of a run: the module of every procedure the program names, loaded once, kept
// loaded until the run's clean-up gates have run.
class Runner::Modules {
public:
    // Finds the module of every procedure of `program`; false when one has none (990/13 for a
    // default module file not found, 990/15 for a procedure without a module).
    bool find(const Program& program, const Runner& runner) { return findSources(program, runner, sources_); }

    // Loads each module found once and checks its image record; false when one does not load
    // (990/13) or fails the check (990/14).
    bool load() {
        bool ok = true;
        std::map<std::string, Loaded*> byKey;  // one load per file or registered entry
        for (const auto& [procedure, source] : sources_) {
            std::error_code ec;
            const std::string key = source.mcnMain
                                        ? "fn:" + std::to_string(reinterpret_cast<uintptr_t>(source.mcnMain))
                                        : "file:" + fs::absolute(source.path, ec).lexically_normal().string();
            if (auto k = byKey.find(key); k != byKey.end()) {
                moduleOf_[procedure] = k->second;
                continue;
            }
            auto module = std::make_unique<Loaded>();
            const bool loaded = loadOne(procedure, source, *module);
            if (loaded) {
                byKey[key] = module.get();
                moduleOf_[procedure] = module.get();
            }
            ok = ok && loaded;
            if (loaded || module->file) loaded_.push_back(std::move(module));  // unloaded after the run
        }
        return ok;
    }

    runner::EntryFn entry(const std::string& procedure) const { return moduleOf_.at(procedure)->entry; }

private:
    // Where the module of one procedure comes from.
    struct Source {
        runner::McnMainFn mcnMain = nullptr;  // registered in process
        fs::path path;                        // or a module file
    };
    // A module made ready for the run: its file (if any), identity block and entry.
    struct Loaded {
        std::unique_ptr<ModuleFile> file;
        std::unique_ptr<zor::ProcedureIdentity> identity;
        runner::ImageInfo image;
        runner::EntryFn entry = nullptr;
    };

    static bool findSources(const Program& program, const Runner& runner, std::map<std::string, Source>& sources) {
        bool ok = true;
        for (const auto& step : program.steps) {
            if (sources.count(step.procedure)) continue;
            Source source;
            if (auto r = runner.registered_.find(step.procedure); r != runner.registered_.end()) {
                source.mcnMain = r->second;
            } else if (auto p = runner.modulePaths_.find(step.procedure); p != runner.modulePaths_.end()) {
                source.path = p->second;
            } else if (const auto file = runner::defaultModuleFile(step.procedure); !file.empty()) {
                const auto found = runner::findModuleFile(file);
                if (!found) {
                    std::string folders;
                    for (const auto& folder : runner::moduleSearchFolders())
                        folders += (folders.empty() ? "" : ", ") + folder.string();
                    logMessage(msg::m990_13, {file, "not found in " + folders});
                    ok = false;
                    continue;
                }
                source.path = *found;
            } else {
                // The procedures there are a module for, and the closest to the name written.
                std::vector<std::string> known = runner::defaultProcedures();
                for (const auto& [name, fn] : runner.registered_) known.push_back(name);
                for (const auto& [name, path] : runner.modulePaths_) known.push_back(name);
                logMessageAt({step.line, step.column}, msg::m990_15,
                             {step.procedure, zor::spelling::didYouMean(step.procedure, known)});
                ok = false;
                continue;
            }
            sources[step.procedure] = source;
        }
        return ok;
    }

    // Opens the module, calls its mcn_main once and checks the image record it returns.
    static bool loadOne(const std::string& procedure, const Source& source, Loaded& module) {
        const std::string shownName = source.mcnMain ? procedure + " (registered)" : source.path.string();
        runner::McnMainFn mcnMain = source.mcnMain;
        if (!mcnMain) {
            std::string error;
            module.file = ModuleFile::open(source.path, error);
            if (!module.file) {
                logMessage(msg::m990_13, {source.path.string(), error});
                return false;
            }
            mcnMain = module.file->mcnMain();
        }
        module.identity = std::make_unique<zor::ProcedureIdentity>();
        procedure.copy(module.identity->name, sizeof module.identity->name);
        module.identity->moduleHandle = module.file ? module.file->handle() : reinterpret_cast<void*>(source.mcnMain);
        const void* record = mcnMain(controlBlock(), module.identity.get());
        auto error = runner::readImageInformation(record, module.image);
        if (!error && module.file) {
            // An entry the module also exports by name must be that same function.
            const auto& first = module.image.procedures.front();
            void* named = module.file->symbol(first.entryName);
            if (named != nullptr && named != reinterpret_cast<void*>(first.entry))
                error = "the entry of procedure record " + first.entryName + " is not the exported " + first.entryName;
        }
        if (error) {
            logMessage(msg::m990_14, {shownName + ": " + *error});
            return false;
        }
        module.entry = module.image.procedures.front().entry;
        return true;
    }

    std::map<std::string, Source> sources_;
    std::vector<std::unique_ptr<Loaded>> loaded_;
    std::map<std::string, Loaded*> moduleOf_;  // procedure -> its module
};

Runner::Runner() = default;

Runner::~Runner() {
    for (const auto& folder : temporaryFolders_) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
}

void Runner::registerModule(const std::string& procedure, runner::McnMainFn mcnMain) {
    const std::string name = support::upperCase(procedure);
    registered_[name] = mcnMain;
}

void Runner::setModulePath(const std::string& procedure, const fs::path& path) {
    const std::string name = support::upperCase(procedure);
    modulePaths_[name] = path;
}

void Runner::setData(const fs::path& folder) { data_ = folder; }
void Runner::setOut(const fs::path& folder) { out_ = folder; }
void Runner::addLibrary(const std::string& name, const fs::path& folder) { libraries_.emplace_back(name, folder); }
void Runner::setOption(const std::string& name) { options_.emplace_back(name, std::nullopt); }
void Runner::setOption(const std::string& name, const std::string& value) { options_.emplace_back(name, value); }
void Runner::setClock(const std::string& isoDateTime) { clock_ = isoDateTime; }

std::optional<std::string> Runner::outputFolderProblem(const fs::path& folder) {
    if (folder.empty()) return std::string("the folder name is empty");
    std::error_code ec;
    const auto status = fs::status(folder, ec);
    if (fs::exists(status) && !fs::is_directory(status)) return "'" + folder.string() + "' is not a folder";
    return std::nullopt;
}

bool Runner::setPictures(const std::string& format, double resolution) {
    if (format != "png" && format != "svg" && format != "both") return false;
    if (!(resolution >= 24 && resolution <= 1200)) return false;
    png_ = format != "svg";
    svg_ = format != "png";
    resolution_ = resolution;
    return true;
}

RunResult Runner::run(std::string_view programText) {
    std::error_code ec;
    return runProgram(std::string(programText), "(program text)", fs::current_path(ec), std::nullopt);
}

RunResult Runner::runNothing() {
    std::error_code ec;
    return runProgram(std::string(), "minihost", fs::current_path(ec), std::nullopt);
}

RunResult Runner::runFile(const fs::path& program) {
    fs::path folder = program.parent_path();
    if (folder.empty()) folder = ".";
    return runProgram(readProgramFile(program), program.string(), folder, program);
}

std::optional<std::string> Runner::prepareOutputFolder(fs::path& out, std::shared_ptr<const files::Folder>& folder) {
    std::error_code ec;
    if (out_) {
        out = *out_;
    } else {
        std::string pattern = (fs::temp_directory_path(ec) / "minihost-run-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return "no temporary folder can be made";
        out = pattern;
        temporaryFolders_.push_back(out);
    }
    if (auto problem = outputFolderProblem(out)) return problem;
    // Opened once and locked: every file of the run is made through this handle from here on.
    std::string problem;
    folder = openRunFolder(out, problem);
    if (!folder) return problem;
    // The log and the messages never take the place of what is not a file.
    for (const char* name : {"log.txt", "messages.jsonl"})
        if (auto kind = files::foreignKindAt(folder->fd(), name))
            return (out / name).string() + " is " + *kind + ", not a regular file, where the run writes its " +
                   (std::string(name) == "log.txt" ? "log" : "messages");
    // A file is made there (and removed) the way the run's files are, before any step runs.
    files::PendingFile probe(folder, "log.txt");
    if (!probe.open()) return "no file can be written in it (" + probe.error() + ")";
    probe.discard();
    return std::nullopt;
}

RunOptions Runner::checkedOptions(std::vector<std::pair<std::string, std::string>>& problems) const {
    RunOptions options;
    problems = refusals_;
    for (const auto& [name, value] : options_) {
        runner::OptionItem item;
        item.name = support::upperCase(name);
        item.hasValue = value.has_value();
        item.value = value.value_or("");
        if (auto error = runner::applyOption(options, item)) problems.emplace_back("--option", *error);
    }
    options.writePng = png_;
    options.writeSvg = svg_;
    options.resolution = resolution_;
    if (clock_) {
        if (parseClock(*clock_))
            options.clock = *clock_;
        else
            problems.emplace_back("--clock", "'" + *clock_ + "' is not a date-time YYYY-MM-DD[THH:MM[:SS]]");
    }
    return options;
}

bool Runner::defineLibraries(const RunOptions& options) {
    bool ok = true;
    std::error_code ec;
    const fs::path work = data_.value_or(fs::current_path(ec));
    if (!fs::is_directory(work, ec)) {
        // A data file named where its folder is wanted: the folder and the data set's name.
        if (fs::is_regular_file(work, ec)) {
            const fs::path folder = work.has_parent_path() ? work.parent_path() : fs::path(".");
            commandLineProblem("--data", "'" + work.string() + "' is a file; --data names the folder of the data sets: --data " +
                                             folder.string() + " reads it as data=" + work.stem().string());
        } else {
            commandLineProblem("--data", files::notAFolder(work));
        }
        ok = false;
    }
    data::resetProgramRun();
    data::defineLibrary("WORK", work);
    if (auto last = options.text.find("LAST"); last != options.text.end())
        data::setLastDataSet(data::canonicalName(last->second));
    for (const auto& [name, folder] : libraries_) {
        if (!fs::is_directory(folder, ec)) {
            commandLineProblem("--lib", "library " + name + ": " + files::notAFolder(folder));
            ok = false;
        } else {
            data::defineLibrary(name, folder);
        }
    }
    return ok;
}

std::vector<fs::path> Runner::libraryFolders(const Program& program) const {
    std::error_code ec;
    std::vector<fs::path> folders{data_.value_or(fs::current_path(ec))};
    for (const auto& [name, folder] : libraries_) folders.push_back(folder);
    auto add = [&](const std::vector<Directive>& directives) {
        for (const auto& directive : directives)
            if (auto* l = std::get_if<runner::LibnameStatement>(&directive)) folders.push_back(l->folder);
    };
    for (const auto& step : program.steps) add(step.before);
    add(program.trailing);
    return folders;
}

namespace {

// Whether a program's text is UTF-16 (a byte-order mark of UTF-16, or a zero byte beside each
// of its first ASCII characters): it is named as such, never read or shown as UTF-8.
bool utf16Text(std::string_view text) {
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return true;
    if (text.size() < 8) return false;
    int zeroes = 0;
    for (size_t k = 0; k < 8; ++k) zeroes += text[k] == '\0';
    return zeroes == 4 && (text[0] == '\0' || text[1] == '\0');
}

}  // namespace

RunResult Runner::runProgram(const std::optional<std::string>& text, const std::string& programName,
                             const fs::path& programFolder, const std::optional<fs::path>& programFile) {
    RunResult result;
    std::optional<runner::MessageEcho> echo;
    const bool utf16 = text && utf16Text(*text);
    if (echo_) {
        echo.emplace(*echo_, programName, text && !utf16 ? files::withoutByteOrderMarks(*text) : std::string_view());
        setMessageEcho([&echo](const LoggedMessage& m) { echo->message(m); });
        echo->setTerminal(echoTerminal_);
        currentEcho_ = &*echo;
    }
    // Columns are logged in characters of the program's lines, as the echo shows them.
    auto lines = std::make_shared<runner::SourceLines>(text && !utf16 ? files::withoutByteOrderMarks(*text) : std::string_view());
    setColumnCounter([lines](int line, int byteColumn) { return lines->characterColumn(line, byteColumn); });
    struct EchoEnd {
        Runner* runner;
        ~EchoEnd() {
            setMessageEcho({});
            setColumnCounter({});
            runner->currentEcho_ = nullptr;
        }
    } echoEnd{this};
    // The checks before any step: everything wrong is logged, then the run ends with status 2.
    std::vector<std::pair<std::string, std::string>> problems;  // 990/66 inserts
    RunOptions options = checkedOptions(problems);

    std::shared_ptr<const files::Folder> out;  // holds the folder's lock until the run is over
    auto outProblem = prepareOutputFolder(result.out, out);
    // The program is read before the log is opened: the files the run writes are checked
    // against it (and its libraries) before anything in the output folder is touched.
    Program program;
    std::optional<runner::ProgramError> programError;
    const bool tooLarge = text ? text->size() > kMaxProgramBytes : programFile && beyondProgramSize(*programFile);
    if (!text || tooLarge) {
        programError = runner::ProgramError{0, "the file cannot be read"};
    } else if (utf16) {
        programError = runner::ProgramError{1, "the program is saved as UTF-16; minihost reads programs saved as UTF-8 "
                                               "(or ASCII): save it again as UTF-8", 0};
    } else {
        auto read = runner::readProgram(*text, programFolder);
        if (read.error)
            programError = read.error;
        else
            program = std::move(read.program);
    }
    if (!outProblem) outProblem = ownFilesProblem(*out, programFile, libraryFolders(program));
    if (outProblem) out.reset();
    beginProgramRunIn(out, options);  // an unusable folder: log in memory
    registerHostClasses();
    bool bad = false;
    if (outProblem) {
        logMessage(msg::m990_28, {result.out.string(), *outProblem});
        bad = true;
    }
    for (auto& [option, reason] : problems) commandLineProblem(option, reason);
    bad = !problems.empty() || bad;
    // An output folder named like a picture file: the pictures go inside it.
    if (const std::string extension = support::upperCase(result.out.extension().string());
        extension == ".PNG" || extension == ".SVG")
        logMessage(msg::m990_34, {result.out.string()});
    bad = !defineLibraries(options) || bad;
    if (programError) {
        if (tooLarge)
            commandLineProblem(programName, "the program file has more than the " + std::to_string(kMaxProgramBytes) +
                                                " bytes a program may have");
        else if (!text)
            commandLineProblem(programName, "the program file cannot be read");
        else
            logMessageAt({programError->line, programError->column}, msg::m990_24,
                         {programName, programError->line, programError->reason});
        bad = true;
    } else if (program.steps.empty() && !bad) {
        logMessage(msg::m990_67);
    }

    Modules modules;  // unloaded when the run is over
    if (!modules.find(program, *this)) bad = true;
    if (!bad && !modules.load()) bad = true;
    if (bad) {
        // Nothing runs, so nothing of an earlier run is cleared away: its step folders stay as
        // they are beside this run's log.
        result.exitStatus = 2;
    } else {
        removeStaleStepFolders(*out);
        // No file a module writes may replace the run's log or a step folder's files.
        std::vector<std::string> own{"log.txt", "messages.jsonl"};
        for (size_t k = 1; k <= program.steps.size(); ++k) own.push_back("step" + std::to_string(k));
        protectRunOutputs(std::move(own));
        protectRunInputs(programFile ? std::vector<fs::path>{*programFile} : std::vector<fs::path>{},
                         libraryFolders(program));
        runSteps(program, modules, result);
    }

    endProgramRun();  // runs the slot clean-up gates while the modules are still loaded
    if (runLogFailed() && result.exitStatus == 0) result.exitStatus = 1;
    result.logWritten = !outProblem && !runLogFailed();
    result.messages = messages();
    result.log = logText();
    if (echo) echo->summary(result);
    return result;
}

void Runner::runSteps(const Program& program, const Modules& modules, RunResult& result) {
    runner::TitleLines titles;
    auto apply = [&](const Directive& directive) {
        if (auto* o = std::get_if<runner::OptionsStatement>(&directive)) {
            for (const auto& item : o->items) {
                runner::applyOption(runOptions(), item);  // checked when read
                if (item.name == "LAST") data::setLastDataSet(data::canonicalName(item.value));
            }
        } else if (auto* t = std::get_if<runner::TitleStatement>(&directive)) {
            titles.apply(*t);
        } else if (auto* l = std::get_if<runner::LibnameStatement>(&directive)) {
            data::defineLibrary(l->name, l->folder);
        }
    };

    int number = 0;
    for (const auto& step : program.steps) {
        ++number;
        for (const auto& directive : step.before) apply(directive);

        StepResult sr;
        sr.number = number;
        sr.procedure = step.procedure;
        sr.line = step.line;
        sr.folder = result.out / ("step" + std::to_string(number));
        output::makeStepFolder(number);  // a step that cannot write its folder fails when it writes
        const size_t logStart = logSize(), firstMessage = messages().size();

        if (currentEcho_) currentEcho_->stepStarted(number, step.procedure, sr.folder);
        struct ProgressEnd {
            runner::MessageEcho* echo;
            ~ProgressEnd() {
                if (echo) echo->stepEnded();
            }
        } progressEnd{currentEcho_};
        runner::StepScope scope(number, step.procedure);
        scope.setTitles(titles);
        // Once the step is read: its BY placeholders that will stand as written.
        parser::setStepReadObserver([&titles](const std::deque<parser::UserStatement>& statements) {
            runner::checkByPlaceholders(titles, statements);
        });
        scope.setText(step.text, step.firstLine);
        setStepPosition({step.line, step.column});
        const int returnCode = scope.call(modules.entry(step.procedure));
        // A step that ends out of memory says so, whatever part of it ran out.
        if (returnCode == 1016 && !loggedInStep(number, msg::m990_22)) logMessage(msg::m990_22, {outOfMemorySize(0)});
        // The step's end note names the step itself, not a statement it was reading.
        setStatementPositionSource({});
        setValuePositionSource({});
        parser::setStepReadObserver({});
        setStepPosition({});
        logMessage(msg::m990_1, {number, step.procedure, returnCode});
        logLine("return code " + std::to_string(returnCode));
        scope.close();

        sr.returnCode = returnCode;
        sr.messages = messagesOfStep(number, firstMessage);
        sr.log = logTextFrom(logStart);
        if (collectStepFiles_) collectStepFiles(sr);
        if (returnCode != 0) result.exitStatus = 1;
        result.steps.push_back(std::move(sr));
    }
    for (const auto& directive : program.trailing) apply(directive);
}

}  // namespace minihost
