// One step's life, from fresh state to freed memory. Opening a scope starts the step (task
// context with records A/B, scratch stack, step pools, KX system and root, output settings and
// store, title store slot cleared); call() runs a procedure's entry with the exit service's
// exception caught; close() releases the objects the module left (990/16 when any), closes the
// step's data sets and frees its pools. The runner runs every step through one, and test
// fixtures use it to drive module code in the same state the runner gives.
#pragma once
#include <string>

#include "minihost/runner/modules.h"

namespace minihost::runner {

class TitleLines;

class StepScope {
public:
    // Starts step `number` (1-based) of procedure `procedure` (upper case). A program run must
    // be open for the step's messages to reach the run's log (beginStep starts an implicit one).
    StepScope(int number, const std::string& procedure);
    ~StepScope();  // closes the step when still open
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

    // The title and footnote lines the step's modules read.
    void setTitles(const TitleLines& titles);
    // The text the procedure's parser reads; `firstLine` is the line number of its first line.
    void setText(const std::string& text, int firstLine);

    // Calls the entry and gives the step's return code: the exit service's code; 0 with
    // 990/18 when the entry returns without calling it; 112 when host code throws, and 112 for
    // a step that ended 0 but one of whose own files could not be written (990/45). The step's
    // appended files are put into place here.
    int call(EntryFn entry);

    // Releases what the step left and ends it; later calls do nothing.
    void close();
    bool open() const { return open_; }
    int number() const { return number_; }

private:
    int number_;
    std::string procedure_;
    bool open_ = true;
};

}  // namespace minihost::runner
