// What a run shows on the terminal: each error and warning as it is logged, the way a compiler
// shows them (`program.qv:2:13: error 990/3: ...`, then the source line with a caret under the
// column), and at the end one line per failed step and where the log is.
#pragma once
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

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
    std::ostream& out_;
    std::string programName_;
    std::vector<std::string> lines_;  // the program's lines, without their line ends
    int shownCount_ = 0;
};

}  // namespace runner
}  // namespace minihost
