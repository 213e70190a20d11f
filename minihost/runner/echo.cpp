#include "minihost/runner/echo.h"

#include <algorithm>
#include <utility>

#include "minihost/runner/runner.h"

namespace minihost {
namespace runner {
namespace {

// The blanks that put a caret under byte `column` (1-based) of `line`: a tab stays a tab, so
// the caret lines up however the terminal sets its tabs, and the continuation bytes of a UTF-8
// character take no room.
std::string caretPadding(const std::string& line, int column) {
    std::string pad;
    const size_t upTo = std::min(line.size(), static_cast<size_t>(std::max(column - 1, 0)));
    for (size_t k = 0; k < upTo; ++k) {
        const auto c = static_cast<unsigned char>(line[k]);
        if (c == '\t') pad += '\t';
        else if ((c & 0xC0) != 0x80) pad += ' ';
    }
    return pad;
}

}  // namespace

MessageEcho::MessageEcho(std::ostream& out, std::string programName, std::string_view programText)
    : out_(out), programName_(std::move(programName)) {
    size_t start = 0;
    while (start < programText.size()) {
        size_t end = programText.find('\n', start);
        if (end == std::string_view::npos) end = programText.size();
        std::string line(programText.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(validUtf8(line));
        start = end + 1;
    }
}

std::string MessageEcho::shown(const LoggedMessage& m) const {
    if (m.level != 'E' && m.level != 'W') return {};
    std::string text;
    if (m.line > 0) {
        text = programName_ + ":" + std::to_string(m.line) + ":";
        if (m.column > 0) text += std::to_string(m.column) + ":";
    } else {
        text = "minihost:";
    }
    text += std::string(m.level == 'E' ? " error " : " warning ") + std::to_string(m.set) + "/" +
            std::to_string(m.number) + ": " + m.text + "\n";
    if (m.line > 0 && static_cast<size_t>(m.line) <= lines_.size()) {
        const std::string& source = lines_[static_cast<size_t>(m.line) - 1];
        const std::string number = std::to_string(m.line);
        const std::string margin(std::max<size_t>(number.size(), 4), ' ');
        text += margin.substr(number.size()) + number + " | " + source + "\n";
        if (m.column > 0) text += margin + " | " + caretPadding(source, m.column) + "^\n";
    }
    return text;
}

void MessageEcho::message(const LoggedMessage& m) {
    const std::string text = shown(m);
    if (text.empty()) return;
    out_ << text << std::flush;
    ++shownCount_;
}

void MessageEcho::summary(const RunResult& result) {
    int failed = 0;
    for (const auto& step : result.steps) {
        if (step.returnCode == 0) continue;
        ++failed;
        out_ << programName_ << ":" << step.line << ": step " << step.number << " (PROC " << step.procedure
             << ") ended with return code " << step.returnCode << "\n";
    }
    const std::string log = (result.out / "log.txt").string();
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
