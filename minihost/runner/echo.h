// What a run shows on the terminal: each error and warning as it is logged, the way a compiler
// shows them (`program.qv:2:13: error 990/3: ...`, then the source line with a caret under the
// column), and at the end one line per failed step and where the log is.
#pragma once
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

#include "minihost/runner/source_lines.h"
#include "minihost/supervisor/host.h"

namespace minihost {

struct RunResult;

namespace runner {

class MessageEcho {
public:
    // `programName`: as the user named the program; `programText`: its text, for the source
    // lines shown under a message (none: no source line is shown).
    MessageEcho(std::ostream& out, std::string programName, std::string_view programText);
    ~MessageEcho();
    MessageEcho(const MessageEcho&) = delete;
    MessageEcho& operator=(const MessageEcho&) = delete;

    // The stream is a terminal: a step that runs longer than kProgressAfter shows a progress
    // line (the step, how long it has run, the graphs written so far), rewritten every `tick`
    // and erased before anything else is shown and when the step ends. A tick of 0 starts no
    // clock (showProgress is then called by hand).
    void setTerminal(bool terminal, std::chrono::milliseconds tick = std::chrono::milliseconds(1000));
    void stepStarted(int number, const std::string& procedure, const std::filesystem::path& folder);
    void stepEnded();
    // Shows the progress line of the step running for `seconds` (nothing before kProgressAfter,
    // outside a step or off a terminal).
    void showProgress(long seconds);
    static constexpr long kProgressAfter = 2;

    // Shows one message: errors and warnings only.
    void message(const LoggedMessage& m);
    // The end of a run: a line per step that did not end with return code 0 (at its PROC
    // statement), then what became of the run and where its log is.
    void summary(const RunResult& result);

    // The lines of a message as shown (empty for a note).
    std::string shown(const LoggedMessage& m) const;

private:
    // A source line as shown: each character as the terminal is given it (a control character,
    // a bidi control or a byte that is not UTF-8 written as an escape, as the log writes it),
    // and where each begins in the text shown and in the terminal's cells.
    struct ShownLine {
        int number = 0;
        std::string text;
        std::vector<size_t> at;     // per character, then the end: offset in `text`
        std::vector<size_t> cells;  // per character, then the end: cells before it
        std::vector<char> tab;      // per character: a tab (kept, so that the caret lines up)
    };
    const ShownLine& shownLine(int number) const;

    void eraseProgress();  // with mutex_ held
    void clock();          // the progress thread

    std::ostream& out_;
    std::mutex mutex_;  // the stream: messages and the progress line
    bool terminal_ = false;
    std::chrono::milliseconds tick_{0};
    bool progressShown_ = false;
    bool inStep_ = false;
    bool stopping_ = false;
    int stepNumber_ = 0;
    std::string stepProcedure_;
    std::filesystem::path stepFolder_;
    std::chrono::steady_clock::time_point stepStart_;
    std::condition_variable wake_;
    std::thread clock_;
    std::string programName_;  // as shown: control characters written as escapes
    SourceLines lines_;
    mutable ShownLine last_;  // the line shown last (errors come by line)
    int shownCount_ = 0;
};

}  // namespace runner
}  // namespace minihost
