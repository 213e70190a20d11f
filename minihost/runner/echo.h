// What a run shows on the terminal: each error and warning as it is logged, the way a compiler
// shows them (`program.qv:2:13: error 990/3: ...`, then the source line with a caret under the
// column), and at the end one line per failed step and where the log is.
#pragma once
#include <ostream>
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

    std::ostream& out_;
    std::string programName_;  // as shown: control characters written as escapes
    SourceLines lines_;
    mutable ShownLine last_;  // the line shown last (errors come by line)
    int shownCount_ = 0;
};

}  // namespace runner
}  // namespace minihost
