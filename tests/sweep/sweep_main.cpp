// The sweep: runs the generated programs (sweep_generator.h) through the in-process runner,
// holds every figure drawn to the picture check and to the expectation model (expect/model.h:
// what the program and its data say the figure must show) and reports what breaks them, per
// invariant (the model's checks as "model-<check>"), each violation with its program saved so
// that `minihost run` runs it again. A step that fails, a failure of the host or of the
// drawing, a crash, a program that does not end and a program that draws no figure without a
// message saying why count as violations of their own kinds; so does a check of the model that
// compared nothing in the whole run.
//
//   sweep [--sample] [--seed N] [--per-statement K] [--jobs N] [--out DIR] [--known FILE]
//         [--write-known FILE] [--timeout SECONDS] [--filter TEXT] [--limit N] [--list]
//   sweep --programs DIR... [--dump] [--out DIR]
//
// --programs runs the program.qv of each folder over the data beside it through the same
// checks and prints, per folder, the checks that flag it (--dump: what each figure shows).
//
// The programs run in worker processes (--jobs), one program after another in each, so that a
// crash or a program that hangs loses only itself: the worker is started again after it. The
// last line is `sweep: N programs, M figures, K violations`; the exit status is 0 only when K
// is 0, or, with --known, when every violation is one the file lists (one key a line:
// invariant, statement, program id; `#` starts a comment). --write-known writes the keys found
// into such a file (its comment lines kept).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/check/picture_check.h"
#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "minihost/support/executor.h"
#include "panel/qvpanl_entry.h"
#include "plot/qvplot_entry.h"
#include "tests/sweep/expect/model.h"
#include "tests/sweep/expect/seen.h"
#include "tests/sweep/sweep_generator.h"
#include "tests/sweep/sweep_options.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;

using sweep::Settings;

// One line of a worker's record: no tabs or line ends inside a field.
std::string field(std::string s) {
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

// ---------------------------------------------------------------- one program

// What running one program found: the figures drawn, the faults (invariant, what) and how many
// things each check of the model compared.
struct Checked {
    std::size_t figures = 0;
    std::vector<std::pair<std::string, std::string>> faults;
    std::map<std::string, std::size_t> compared;
    std::vector<expect::Seen> seen;
};

// A message as the log shows it: set/number and text.
std::string messageText(const minihost::LoggedMessage& m) {
    return std::to_string(m.set) + "/" + std::to_string(m.number) + " " + m.text;
}

// Runs a program in process, every figure held to the picture check and the program's figures
// to the expectation model.
// `oneStep`: the program has one step, whose figures are all those drawn (the step's files are
// not read back).
Checked runChecked(const std::string& text, const fs::path& data, const fs::path& scratch, bool keepSeen, bool oneStep) {
    Checked out;
    std::mutex lock;
    draw::setFigureObserver([&](const draw::Figure& f) {
        std::vector<draw::PictureFault> found = draw::pictureFaults(f, 20);
        expect::Seen seen = expect::readFigure(f);
        std::lock_guard<std::mutex> hold(lock);
        ++out.figures;
        out.seen.push_back(std::move(seen));
        for (const draw::PictureFault& fault : found) out.faults.emplace_back(fault.invariant, fault.text());
    });
    std::vector<expect::StepOutcome> steps;
    bool ran = false;
    try {
        minihost::Runner runner;
        runner.registerModule("QVPLOT", &qvplot::mcn_main);
        runner.registerModule("QVPANEL", &qvpanel::mcn_main);
        runner.setData(data);
        runner.setClock("2024-05-01T10:00:00");
        runner.setOut(scratch);
        runner.setPictures("svg", 96);
        // The graph records tell the figures of the steps apart (one record a figure drawn).
        runner.setCollectStepFiles(!oneStep);
        const minihost::RunResult result = runner.run(text);
        if (result.exitStatus == 2) {
            std::string first;
            for (const auto& m : result.messages)
                if (m.level == 'E') {
                    first = messageText(m);
                    break;
                }
            out.faults.emplace_back("program-refused", "the program was not run: " + first);
        }
        for (const minihost::StepResult& step : result.steps) {
            bool host = false;
            for (const auto& m : step.messages) {
                if (m.set != 990) continue;
                if (m.number == 122 || m.number == 135) out.faults.emplace_back("host-failure", messageText(m)), host = true;
                if (m.number == 130) out.faults.emplace_back("draw-failure", messageText(m)), host = true;
            }
            if (step.returnCode != 0 && !host) {
                std::string first;
                for (const auto& m : step.messages)
                    if (m.level == 'E') {
                        first = messageText(m);
                        break;
                    }
                out.faults.emplace_back("step-error", "return code " + std::to_string(step.returnCode) + ": " + first);
            }
            steps.push_back({step.returnCode, step.messages, oneStep ? out.figures : step.renders.size()});
        }
        ran = result.exitStatus != 2;
    } catch (const std::exception& e) {
        out.faults.emplace_back("host-exception", e.what());
    }
    draw::setFigureObserver({});
    if (ran) {
        const expect::Report report = expect::checkProgram(text, data, out.seen, steps);
        for (const expect::Fault& f : report.faults) out.faults.emplace_back("model-" + f.check, f.what);
        out.compared = report.compared;
    }
    if (!keepSeen) out.seen.clear();
    return out;
}

// ---------------------------------------------------------------- a worker

void runProgram(const sweep::Program& program, const fs::path& data, const fs::path& scratch, std::FILE* record,
                std::size_t index) {
    const Checked c = runChecked(program.text, data, scratch, false, true);
    std::fprintf(record, "F\t%zu\t%zu\n", index, c.figures);
    if (!c.compared.empty()) {
        // One line: check=count, ...
        std::string counts;
        for (const auto& [check, n] : c.compared) counts += (counts.empty() ? "" : ",") + check + "=" + std::to_string(n);
        std::fprintf(record, "C\t%zu\t%s\n", index, counts.c_str());
    }
    for (const auto& [invariant, what] : c.faults)
        std::fprintf(record, "V\t%zu\t%s\t%s\n", index, field(invariant).c_str(), field(what).c_str());
    std::fprintf(record, "E\t%zu\n", index);
    std::fflush(record);
}

// Runs the programs of worker `w` of `jobs` (every jobs-th from w), from its `from`-th on.
[[noreturn]] void worker(const std::vector<sweep::Program>& programs, unsigned w, unsigned jobs, std::size_t from,
                         const fs::path& out, unsigned timeout) {
    const fs::path scratch = out / "work" / ("w" + std::to_string(w));
    std::FILE* record = std::fopen((out / "work" / ("w" + std::to_string(w) + ".txt")).c_str(), "a");
    if (!record) std::_Exit(3);
    minihost::output::registerOutputClasses();
    // One thread: each figure is drawn, and checked, on the worker's own thread.
    minihost::support::setThreadBudget(1);
    std::size_t k = 0;
    for (std::size_t i = w; i < programs.size(); i += jobs, ++k) {
        if (k < from) continue;
        std::fprintf(record, "B\t%zu\n", i);
        std::fflush(record);
        alarm(timeout);
        runProgram(programs[i], out / "data", scratch, record, i);
        alarm(0);
    }
    std::fclose(record);
    std::_Exit(0);
}

// ---------------------------------------------------------------- the parent

struct Outcome {
    std::size_t figures = 0;
    bool ended = false;
    std::vector<std::pair<std::string, std::string>> faults;
    std::map<std::string, std::size_t> compared;  // the model's checks: things compared
};

// What the worker records say of each program.
void readRecord(const fs::path& file, std::vector<Outcome>& outcomes, std::size_t* unfinished) {
    std::ifstream in(file);
    std::string line;
    bool open = false;
    std::size_t current = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> parts;
        std::size_t at = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', at);
            parts.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        if (parts.size() < 2) continue;
        const std::size_t i = std::stoul(parts[1]);
        if (i >= outcomes.size()) continue;
        if (parts[0] == "B")
            open = true, current = i;
        else if (parts[0] == "F" && parts.size() >= 3)
            outcomes[i].figures = std::stoul(parts[2]);
        else if (parts[0] == "V" && parts.size() >= 4)
            outcomes[i].faults.emplace_back(parts[2], parts[3]);
        else if (parts[0] == "C" && parts.size() >= 3)
            for (std::size_t at = 0; at < parts[2].size();) {
                std::size_t end = parts[2].find(',', at);
                if (end == std::string::npos) end = parts[2].size();
                const std::string item = parts[2].substr(at, end - at);
                const std::size_t eq = item.find('=');
                if (eq != std::string::npos) outcomes[i].compared[item.substr(0, eq)] += std::strtoul(item.c_str() + eq + 1, nullptr, 10);
                at = end + 1;
            }
        else if (parts[0] == "E")
            open = false, outcomes[i].ended = true;
    }
    if (unfinished) *unfinished = open ? current : static_cast<std::size_t>(-1);
}

std::string signalName(int status) {
    if (WIFSIGNALED(status)) {
        const int s = WTERMSIG(status);
        if (s == SIGALRM) return "did not end within the time allowed";
        return std::string("crashed: signal ") + std::to_string(s) + " (" + strsignal(s) + ")";
    }
    return "the worker ended with status " + std::to_string(WEXITSTATUS(status));
}

std::string folderName(const std::string& s) {
    std::string out;
    for (char c : s) out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    return out.empty() ? "unnamed" : out;
}

void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream o(p, std::ios::binary);
    o << text;
}

int usage(const std::string& problem) {
    if (!problem.empty()) std::fprintf(stderr, "sweep: %s\n", problem.c_str());
    std::fprintf(stderr, "%s", sweep::usageText());
    return 2;
}

// Runs each program folder through the checks and prints, per folder, the checks that flag it.
int runFolders(const Settings& s) {
    minihost::output::registerOutputClasses();
    minihost::support::setThreadBudget(1);
    std::size_t flagged = 0;
    std::map<std::string, std::size_t> compared;
    for (const fs::path& folder : s.programs) {
        std::ifstream in(folder / "program.qv", std::ios::binary);
        if (!in) {
            std::printf("%s: no program.qv\n", folder.c_str());
            continue;
        }
        std::stringstream text;
        text << in.rdbuf();
        const fs::path scratch = s.out / "work" / folderName(folder.filename().string());
        const Checked c = runChecked(text.str(), folder, scratch, s.dump, false);
        for (const auto& [check, n] : c.compared) compared[check] += n;
        std::map<std::string, std::vector<std::string>> byCheck;
        for (const auto& [invariant, what] : c.faults) byCheck[invariant].push_back(what);
        std::printf("%s: %zu figures, %s\n", folder.filename().c_str(), c.figures,
                    byCheck.empty() ? "not flagged" : "flagged");
        if (!byCheck.empty()) ++flagged;
        for (const auto& [invariant, list] : byCheck) {
            std::printf("  %s (%zu)\n", invariant.c_str(), list.size());
            for (std::size_t i = 0; i < list.size() && i < 6; ++i) std::printf("      %s\n", list[i].c_str());
        }
        if (s.dump)
            for (std::size_t i = 0; i < c.seen.size(); ++i)
                std::printf("---- figure %zu\n%s", i + 1, expect::describe(c.seen[i]).c_str());
    }
    std::printf("compared:");
    for (const auto& [check, n] : compared) std::printf(" %s %zu", check.c_str(), n);
    std::printf("\nprograms: %zu folders, %zu flagged\n", s.programs.size(), flagged);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Settings defaults;
    defaults.root = SWEEP_SOURCE_ROOT;
    std::string problem;
    const std::optional<Settings> read =
        sweep::readArguments(std::vector<std::string>(argv + 1, argv + argc), defaults, problem);
    if (!read) return usage(problem);
    Settings s = *read;
    if (s.jobs == 0) s.jobs = std::max(1u, std::thread::hardware_concurrency());
    if (s.out.empty()) s.out = !s.programs.empty() ? "out/sweep-programs" : s.sample ? "out/sweep-sample" : "out/sweep";
    if (!s.list) {
        // The output folder: made afresh; only what an earlier sweep wrote there is removed.
        if (const auto why = sweep::outFolderProblem(s.out)) {
            std::fprintf(stderr, "sweep: %s\n", why->c_str());
            return 2;
        }
        sweep::clearOutFolder(s.out);
        sweep::startOutList(s.out);
    }
    if (!s.programs.empty()) return runFolders(s);

    const sweep::Sweep whole = sweep::generateSweep(s.root);
    std::vector<sweep::Program> programs =
        s.sample ? sweep::sampleOf(whole.programs, s.perStatement, s.seed) : whole.programs;
    if (!s.filter.empty())
        programs.erase(
            std::remove_if(programs.begin(), programs.end(),
                           [&](const sweep::Program& p) { return p.id.find(s.filter) == std::string::npos; }),
            programs.end());
    if (s.limit > 0 && programs.size() > s.limit) programs.resize(s.limit);
    if (s.list) {
        for (const sweep::Program& p : programs) std::printf("%s\n%s\n", p.id.c_str(), p.text.c_str());
        return 0;
    }

    fs::create_directories(s.out / "data");
    fs::create_directories(s.out / "work");
    std::set<std::string> used;
    for (const sweep::Program& p : programs) {
        used.insert(p.data);
        if (!p.map.empty()) used.insert(p.map);
        if (!p.anno.empty()) used.insert(p.anno);
    }
    for (const std::string& name : used) {
        const sweep::DataSet& d = whole.data.at(name);
        sweep::writeOutFile(s.out, s.out / "data" / (name + ".csv"), d.csv);
        sweep::writeOutFile(s.out, s.out / "data" / (name + ".json"), d.json);
    }

    // The workers: each runs its share; one that dies is started again after the program it
    // died in, which is recorded as a violation.
    const auto started = std::chrono::steady_clock::now();
    const unsigned jobs =
        static_cast<unsigned>(std::min<std::size_t>(s.jobs, std::max<std::size_t>(1, programs.size())));
    std::vector<Outcome> outcomes(programs.size());
    std::map<pid_t, unsigned> running;
    std::vector<std::size_t> position(jobs, 0);  // where each worker starts again
    const auto start = [&](unsigned w) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("sweep: fork");
            std::exit(2);
        }
        if (pid == 0) worker(programs, w, jobs, position[w], s.out, s.timeout);
        running[pid] = w;
    };
    for (unsigned w = 0; w < jobs; ++w) start(w);
    std::vector<std::pair<std::size_t, std::string>> died;  // program, how
    auto lastNote = std::chrono::steady_clock::now();
    while (!running.empty()) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (std::chrono::steady_clock::now() - lastNote > std::chrono::seconds(60)) {
                lastNote = std::chrono::steady_clock::now();
                std::vector<Outcome> progress(programs.size());
                for (unsigned w = 0; w < jobs; ++w)
                    readRecord(s.out / "work" / ("w" + std::to_string(w) + ".txt"), progress, nullptr);
                const auto done =
                    std::count_if(progress.begin(), progress.end(), [](const Outcome& o) { return o.ended; });
                std::fprintf(stderr, "sweep: %ld of %zu programs run\n", static_cast<long>(done), programs.size());
            }
            continue;
        }
        auto it = running.find(pid);
        if (it == running.end()) continue;
        const unsigned w = it->second;
        running.erase(it);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;
        std::vector<Outcome> mine(programs.size());
        std::size_t unfinished = static_cast<std::size_t>(-1);
        readRecord(s.out / "work" / ("w" + std::to_string(w) + ".txt"), mine, &unfinished);
        if (unfinished == static_cast<std::size_t>(-1)) {
            std::fprintf(stderr, "sweep: worker %u %s between programs\n", w, signalName(status).c_str());
            died.emplace_back(programs.size(), signalName(status));
            continue;
        }
        died.emplace_back(unfinished, signalName(status));
        position[w] = (unfinished - w) / jobs + 1;
        if (unfinished + jobs < programs.size()) start(w);
    }
    for (unsigned w = 0; w < jobs; ++w)
        readRecord(s.out / "work" / ("w" + std::to_string(w) + ".txt"), outcomes, nullptr);
    for (const auto& [i, how] : died)
        if (i < outcomes.size()) {
            outcomes[i].faults.emplace_back(how.rfind("did not end", 0) == 0 ? "timeout" : "crash", how);
            outcomes[i].ended = true;
        }

    // The violations: one per program and invariant, with the faults found.
    struct Violation {
        std::string key;
        std::size_t program;
        std::vector<std::string> what;
        fs::path folder;
    };
    std::map<std::string, std::vector<Violation>> byInvariant;
    std::size_t figures = 0, count = 0;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        figures += outcomes[i].figures;
        std::map<std::string, std::vector<std::string>> mine;
        for (const auto& [invariant, what] : outcomes[i].faults) mine[invariant].push_back(what);
        if (!outcomes[i].ended) mine["not-run"].push_back("the worker never reached the program");
        for (auto& [invariant, what] : mine) {
            byInvariant[invariant].push_back(
                {invariant + " " + programs[i].statement + " " + programs[i].id, i, std::move(what), {}});
            ++count;
        }
    }
    for (const std::string& p : whole.problems) {
        byInvariant["generator"].push_back({"generator - " + field(p), programs.size(), {p}, {}});
        ++count;
    }
    // Each check of the model compared something over the run: the whole sweep or the sample
    // (a run narrowed by --filter, --limit or a smaller sample may leave some without programs
    // to compare).
    std::map<std::string, std::size_t> compared;
    for (const Outcome& o : outcomes)
        for (const auto& [check, n] : o.compared) compared[check] += n;
    if (s.filter.empty() && s.limit == 0 && (!s.sample || s.perStatement >= Settings{}.perStatement))
        for (const std::string& check : expect::checkNames())
            if (compared[check] == 0) {
                const std::string what = "the check " + check + " of the model compared nothing in the whole run";
                byInvariant["model-idle"].push_back({"model-idle - " + check, programs.size(), {what}, {}});
                ++count;
            }

    // Each violation's program saved beside its data, to be run again.
    for (auto& [invariant, list] : byInvariant) {
        std::size_t n = 0;
        for (Violation& v : list) {
            if (v.program >= programs.size()) continue;
            const sweep::Program& p = programs[v.program];
            v.folder = s.out / folderName(invariant) / std::to_string(++n);
            fs::create_directories(v.folder);
            sweep::writeOutFile(s.out, v.folder / "program.qv", p.text);
            for (const std::string& name : {p.data, p.map, p.anno}) {
                if (name.empty()) continue;
                const sweep::DataSet& d = whole.data.at(name);
                sweep::writeOutFile(s.out, v.folder / (d.name + ".csv"), d.csv);
                sweep::writeOutFile(s.out, v.folder / (d.name + ".json"), d.json);
            }
            std::string faults = v.key + "\n";
            for (const std::string& w : v.what) faults += "  " + w + "\n";
            faults +=
                "run again: build/minihost run " + (v.folder / "program.qv").string() + " --out /tmp/sweep-again\n";
            sweep::writeOutFile(s.out, v.folder / "faults.txt", faults);
        }
    }

    std::vector<std::string> all;
    for (const auto& [invariant, list] : byInvariant) {
        std::printf("== %s: %zu violations\n", invariant.c_str(), list.size());
        for (const Violation& v : list) {
            std::printf("  %s\n      %s%s\n", v.key.c_str(), v.what.empty() ? "" : v.what.front().c_str(),
                        v.what.size() > 1 ? (" (and " + std::to_string(v.what.size() - 1) + " more)").c_str() : "");
            if (!v.folder.empty()) std::printf("      program: %s\n", v.folder.c_str());
            all.push_back(v.key);
        }
    }

    int status = count == 0 ? 0 : 1;
    if (!s.known.empty()) {
        std::ifstream in(s.known);
        if (!in) {
            std::fprintf(stderr, "sweep: cannot read %s\n", s.known.c_str());
            return 2;
        }
        std::set<std::string> known;
        std::string line;
        while (std::getline(in, line)) {
            const std::size_t hash = line.find('#');
            if (hash != std::string::npos) line.erase(hash);
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.erase(0, 1);
            if (!line.empty()) known.insert(line);
        }
        std::set<std::string> ran;
        for (const sweep::Program& p : programs) ran.insert(p.id);
        std::vector<std::string> open, fresh, gone;
        for (const std::string& k : all) (known.count(k) ? open : fresh).push_back(k);
        const std::set<std::string> found(all.begin(), all.end());
        for (const std::string& k : known) {
            const std::size_t last = k.rfind(' ');
            if (!found.count(k) && last != std::string::npos && ran.count(k.substr(last + 1))) gone.push_back(k);
        }
        std::printf("known: %zu listed violations still open:\n", open.size());
        for (const std::string& k : open) std::printf("  %s\n", k.c_str());
        if (!gone.empty()) {
            std::printf("known: %zu listed violations no longer found (their programs ran): remove them from %s\n",
                        gone.size(), s.known.c_str());
            for (const std::string& k : gone) std::printf("  %s\n", k.c_str());
        }
        std::printf("known: %zu violations not in the list%s\n", fresh.size(), fresh.empty() ? "" : ":");
        for (const std::string& k : fresh) std::printf("  %s\n", k.c_str());
        status = fresh.empty() ? 0 : 1;
    }
    if (!s.writeKnown.empty()) {
        // The list of known violations made anew: its comment lines kept, then every key found.
        std::string text;
        {
            std::ifstream in(s.writeKnown);
            std::string line;
            while (std::getline(in, line))
                if (!line.empty() && line[0] == '#') text += line + "\n";
        }
        std::vector<std::string> keys = all;
        std::sort(keys.begin(), keys.end());
        for (const std::string& k : keys) text += k + "\n";
        writeFile(s.writeKnown, text);
        std::printf("known: %zu violations written to %s\n", keys.size(), s.writeKnown.c_str());
    }
    std::printf("model: compared");
    for (const auto& [check, n] : compared) std::printf(" %s %zu", check.c_str(), n);
    std::printf("\n");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("elapsed: %.0f s on %u workers; programs and their data in %s\n", seconds, jobs, s.out.c_str());
    std::printf("sweep: %zu programs, %zu figures, %zu violations\n", programs.size(), figures, count);
    return status;
}
