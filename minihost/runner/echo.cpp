#include "minihost/runner/echo.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "minihost/runner/runner.h"

namespace minihost {
namespace runner {
namespace {

// A line shown longer than this many cells is shown as a window of kWindowCells around the
// caret: the echo of many messages on one long line stays about as large as the log.
constexpr size_t kWholeLineCells = 160;
constexpr size_t kWindowCells = 120;

// The character at s[k] (advancing k): its code point, or U+FFFD for a byte that starts no
// UTF-8 character.
char32_t nextCharacter(std::string_view s, size_t& k) {
    const auto c = static_cast<unsigned char>(s[k]);
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || k + n > s.size()) {
        ++k;
        return 0xFFFD;
    }
    char32_t code = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t j = 1; j < n; ++j) {
        const auto d = static_cast<unsigned char>(s[k + j]);
        if ((d & 0xC0) != 0x80) {
            ++k;
            return 0xFFFD;
        }
        code = (code << 6) | (d & 0x3F);
    }
    k += n;
    return code;
}

// The controls that reorder the text a terminal shows (embeddings, overrides, isolates, marks),
// and the line and paragraph separators, which some terminals take for line ends.
bool bidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

MessageEcho::MessageEcho(std::ostream& out, std::string programName, std::string_view programText)
    : out_(out), programName_(visibleText(programName, false)), lines_(programText) {}

const MessageEcho::ShownLine& MessageEcho::shownLine(int number) const {
    if (last_.number == number) return last_;
    static constexpr char kHex[] = "0123456789ABCDEF";
    ShownLine shown;
    shown.number = number;
    const std::string_view source = lines_.line(number);
    size_t cells = 0;
    for (size_t k = 0; k < source.size();) {
        shown.at.push_back(shown.text.size());
        shown.cells.push_back(cells);
        const char32_t c = nextCharacter(source, k);
        shown.tab.push_back(c == '\t');
        const size_t before = shown.text.size();
        if (c == '\t') {
            shown.text += '\t';
            cells += 1;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            shown.text += "\\x";
            shown.text += kHex[c >> 4];
            shown.text += kHex[c & 0xF];
        } else if ((c >= 0x80 && c < 0xA0) || bidiControl(c)) {
            shown.text += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) shown.text += kHex[(c >> shift) & 0xF];
        } else {
            appendUtf8(shown.text, c);
            cells += static_cast<size_t>(terminalCells(c));
            continue;
        }
        cells += shown.text.size() - before;  // an escape: one cell a byte
    }
    shown.at.push_back(shown.text.size());
    shown.cells.push_back(cells);
    shown.tab.push_back(0);
    last_ = std::move(shown);
    return last_;
}

namespace {

// The notes that say something asked for is not drawn (a step without observations or with
// nothing to draw, a plot statement not drawn or without values) or not drawn as written (an
// axis's MIN= above its MAX=, pictures going into a folder named like a picture): shown like
// warnings, so that nothing is left out of a picture or put elsewhere without a word on the
// terminal. A legend left without entries follows from its plots and is not shown.
bool nothingDrawnNote(const LoggedMessage& m) {
    if (m.set == 860 && m.number == 31) return true;
    if (m.set != 990) return false;
    if (m.number == 50 || m.number == 70 || m.number == 69 || m.number == 34) return true;
    if (m.number != 61) return false;
    const auto* statement = m.inserts.empty() ? nullptr : std::get_if<std::string>(&m.inserts[0]);
    return statement == nullptr || statement->find("Legend") == std::string::npos;
}

// Whether a step's folder holds a picture (graph<K>.png or .svg).
bool drewPicture(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        if (name.rfind("graph", 0) == 0 && (extension == ".png" || extension == ".svg")) return true;
    }
    return false;
}

}  // namespace

std::string MessageEcho::shown(const LoggedMessage& m) const {
    if (m.level != 'E' && m.level != 'W' && !(m.level == 'N' && nothingDrawnNote(m))) return {};
    std::string text;
    if (m.line > 0) {
        text = programName_ + ":" + std::to_string(m.line) + ":";
        if (m.column > 0) text += std::to_string(m.column) + ":";
    } else {
        text = "minihost:";
    }
    text += std::string(m.level == 'E' ? " error " : m.level == 'W' ? " warning " : " note ") + std::to_string(m.set) + "/" +
            std::to_string(m.number) + ": " + visibleText(m.text, false) + "\n";
    if (m.line > 0 && static_cast<size_t>(m.line) <= lines_.count()) {
        const ShownLine& line = shownLine(m.line);
        const size_t characters = line.at.size() - 1;
        // The character the column names (the end of the line for a column past it).
        const size_t caret = std::min(static_cast<size_t>(std::max(m.column, 1) - 1), characters);
        // The characters shown: the whole line, or a window around the caret.
        size_t from = 0, to = characters;
        const size_t total = line.cells[characters];
        if (total > kWholeLineCells) {
            const size_t caretCell = line.cells[caret];
            const size_t startCell = caretCell > kWindowCells / 2 ? caretCell - kWindowCells / 2 : 0;
            const size_t endCell = std::min(total, startCell + kWindowCells);
            from = static_cast<size_t>(std::lower_bound(line.cells.begin(), line.cells.begin() + static_cast<std::ptrdiff_t>(characters),
                                                        startCell) - line.cells.begin());
            to = static_cast<size_t>(std::upper_bound(line.cells.begin(), line.cells.begin() + static_cast<std::ptrdiff_t>(characters) + 1,
                                                      endCell) - line.cells.begin()) - 1;
            to = std::max(to, std::min(caret + 1, characters));
            from = std::min(from, caret);
        }
        const std::string before = from > 0 ? "..." : "";
        const std::string after = to < characters ? "..." : "";
        const std::string number = std::to_string(m.line);
        const std::string margin(std::max<size_t>(number.size(), 4), ' ');
        text += margin.substr(number.size()) + number + " | " + before +
                line.text.substr(line.at[from], line.at[to] - line.at[from]) + after + "\n";
        if (m.column > 0) {
            std::string pad(before.size(), ' ');
            for (size_t k = from; k < caret; ++k) {
                if (line.tab[k]) pad += '\t';
                else pad.append(line.cells[k + 1] - line.cells[k], ' ');
            }
            text += margin + " | " + pad + "^\n";
        }
    }
    return text;
}

void MessageEcho::message(const LoggedMessage& m) {
    const std::string text = shown(m);
    if (text.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    eraseProgress();
    out_ << text << std::flush;
    ++shownCount_;
}

MessageEcho::~MessageEcho() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        eraseProgress();
    }
    wake_.notify_all();
    if (clock_.joinable()) clock_.join();
}

void MessageEcho::setTerminal(bool terminal, std::chrono::milliseconds tick) {
    std::lock_guard<std::mutex> lock(mutex_);
    terminal_ = terminal;
    tick_ = tick;
}

void MessageEcho::stepStarted(int number, const std::string& procedure, const std::filesystem::path& folder) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        eraseProgress();
        inStep_ = true;
        stepNumber_ = number;
        stepProcedure_ = procedure;
        stepFolder_ = folder;
        stepStart_ = std::chrono::steady_clock::now();
        if (!terminal_ || tick_.count() <= 0 || clock_.joinable()) return;
    }
    clock_ = std::thread([this] { clock(); });
}

void MessageEcho::stepEnded() {
    std::lock_guard<std::mutex> lock(mutex_);
    eraseProgress();
    inStep_ = false;
}

void MessageEcho::eraseProgress() {
    if (!progressShown_) return;
    out_ << "\r\x1B[K" << std::flush;
    progressShown_ = false;
}

void MessageEcho::showProgress(long seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!terminal_ || !inStep_ || seconds < kProgressAfter) return;
    // The graphs the step has written so far: one a page or BY group.
    size_t graphs = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(stepFolder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("graph", 0) == 0 && entry.path().extension() == ".json") ++graphs;
    }
    out_ << "\rminihost: step " << stepNumber_ << " (PROC " << stepProcedure_ << ") running for " << seconds << " s, "
         << graphs << (graphs == 1 ? " graph" : " graphs") << " written\x1B[K" << std::flush;
    progressShown_ = true;
}

void MessageEcho::clock() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, tick_);
        if (stopping_) break;
        if (!inStep_) continue;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - stepStart_).count();
        lock.unlock();
        showProgress(static_cast<long>(seconds));
        lock.lock();
    }
}

void MessageEcho::summary(const RunResult& result) {
    std::lock_guard<std::mutex> lock(mutex_);
    eraseProgress();
    int failed = 0;
    for (const auto& step : result.steps) {
        if (step.returnCode == 0) {
            // A step that ended well without a picture says so: the notes shown above say why.
            if (!drewPicture(step.folder)) {
                out_ << programName_ << ":" << step.line << ": step " << step.number << " (PROC " << step.procedure
                     << ") drew no picture\n";
                ++shownCount_;
            }
            continue;
        }
        ++failed;
        out_ << programName_ << ":" << step.line << ": step " << step.number << " (PROC " << step.procedure
             << ") ended with return code " << step.returnCode << "\n";
    }
    const std::string log = visibleText((result.out / "log.txt").string(), false);
    if (result.exitStatus == 2) {
        out_ << "minihost: the program was not run";
        if (result.logWritten) out_ << "; the log is " << log;
        out_ << "\n";
    } else if (!result.logWritten) {
        out_ << "minihost: the log cannot be written; it follows:\n" << result.log;
    } else if (failed > 0) {
        out_ << "minihost: " << failed << " of " << result.steps.size() << " step" << (result.steps.size() == 1 ? "" : "s")
             << " did not end with return code 0; the log is " << log << "\n";
    } else if (shownCount_ > 0) {
        out_ << "minihost: the log is " << log << "\n";
    }
    out_ << std::flush;
}

}  // namespace runner
}  // namespace minihost
