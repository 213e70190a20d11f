// The log of option reads set on the calling thread (template_compiler.h, setOptionReadLog), for
// code that hands it on to the threads doing parts of the same work.
#pragma once

namespace minihost::tmpl {

struct OptionReadLog;
// The log set on this thread (null: none).
OptionReadLog* optionReadLog();
void setOptionReadLog(OptionReadLog* reads);

// While one lives, `reads` is the log of this thread; then what it was.
class OptionReadLogOn {
public:
    explicit OptionReadLogOn(OptionReadLog* reads) : previous_(optionReadLog()) { setOptionReadLog(reads); }
    ~OptionReadLogOn() { setOptionReadLog(previous_); }
    OptionReadLogOn(const OptionReadLogOn&) = delete;
    OptionReadLogOn& operator=(const OptionReadLogOn&) = delete;

private:
    OptionReadLog* previous_;
};

}  // namespace minihost::tmpl
