#include "minihost/runner/step_scope.h"

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "minihost/data/data_sets.h"
#include "minihost/data/table.h"
#include "minihost/objects/kx_layer.h"
#include "minihost/output/picture_writer.h"
#include "minihost/output/settings.h"
#include "minihost/parser/step_text.h"
#include "minihost/support/executor.h"
#include "minihost/runner/titles.h"
#include "minihost/supervisor/host.h"
#include "zor/step_exit.h"

namespace minihost::runner {
namespace {

// Waits for the step's pictures (written beside the run), then closes its files: true when every
// file of the step was written.
bool finishStepOutput() {
    output::finishPictures();
    return output::finishStepFiles();
}

}  // namespace

StepScope::StepScope(int number, const std::string& procedure) : number_(number), procedure_(procedure) {
    beginStep(number, procedure);
    objects::beginStep();
}

StepScope::~StepScope() { close(); }

void StepScope::setTitles(const TitleLines& titles) {
    setTitleStore(titles.build([](size_t bytes) { return allocateStepMemory(bytes); }));
}

void StepScope::setText(const std::string& text, int firstLine) { setStepText(text, firstLine, procedure_); }

namespace {

int callEntry(EntryFn entry) {
    try {
        entry();
        logMessage(msg::m990_18);
        return 0;
    } catch (const zor::StepExit& exit) {
        return exit.code;
    } catch (const std::bad_alloc&) {
        // The host ran out of memory under the step: its memory message and return code.
        logOutOfMemory(0);
        return 1016;
    } catch (const data::DataError& e) {
        // A data set that changed or broke while it was read: its own message.
        data::logError(e);
    } catch (const std::exception& e) {
        logMessage(msg::m990_122, {std::string(e.what())});
    } catch (...) {
        logMessage(msg::m990_122, {std::string("a failure that gives no reason")});
    }
    return 112;
}

// Logs what work beside the step threw with nothing waiting for it; true when there was any.
bool logUnclaimedErrors() {
    const std::vector<std::string> reasons = support::takeUnclaimedErrors();
    for (const std::string& reason : reasons) logMessage(msg::m990_135, {reason});
    return !reasons.empty();
}

}  // namespace

int StepScope::call(EntryFn entry) {
    // The threads the system lets the run start now bound the step's budget, so that the text
    // engine can always start its own: it cannot go on without them (the process would end). A
    // room too small for even one drawing thread is refused before the step writes anything.
    // The engine itself is started on the run's own thread when the step's first picture is laid
    // out (writeGraphPictures), not here: its libraries and fonts are not held while the data
    // are read, when a large step needs its most memory.
    if (const std::optional<int> room = support::fitBudgetToSystem(); room && *room < support::kLeastThreadRoom) {
        logMessage(msg::m990_197, {*room, support::kLeastThreadRoom});
        return 112;
    }
    int code = 0;
    {
        const output::PicturesInBackground background;
        code = callEntry(entry);
    }
    // A step whose own files could not all be written (990/45), or a file its module asked
    // for refused or not written (990/106, 990/29, 990/44), fails, whatever it returned; so
    // does one whose work beside it failed with nothing waiting for it (990/135).
    const bool written = finishStepOutput();
    const bool unclaimed = logUnclaimedErrors();
    // Memory refused anywhere under the step (reading, summarising, drawing, or the module's own
    // allocations) ends it with the memory message and its return code, whatever it returned.
    if (stepOutOfMemory()) {
        logOutOfMemory(0);
        return 1016;
    }
    return code == 0 && (!written || stepIncomplete() || unclaimed) ? 112 : code;
}

void StepScope::close() {
    if (!open_) return;
    open_ = false;
    finishStepOutput();
    if (const int freed = objects::endStep(); freed > 0) logMessage(msg::m990_16, {freed});
    data::closeStepDataSets();
    endStep();
}

}  // namespace minihost::runner
