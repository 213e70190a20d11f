// The control block of the host, its character tables, and the program-run and step
// lifecycle: task context, pools, slot contexts, title store, KX system and step root.
#include <fcntl.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "minihost/supervisor/files.h"
#include "minihost/supervisor/host.h"
#include "minihost/supervisor/log_state.h"
#include "minihost/supervisor/named_slots.h"
#include "minihost/supervisor/pools.h"
#include "minihost/supervisor/vector_tables.h"

namespace minihost {
namespace {

// Memory refused under the step: set from any thread that runs work of the step (pictures are
// drawn beside it), cleared when a step begins.
std::atomic<bool> memoryRefused{false};

// The translation table and the encoding anchor hold pointers into this same object, so it must
// stay where it was built; block() keeps it as a static.
struct CharacterTables {
    std::array<uint8_t, 256> upper{}, lower{}, classes{}, identity{};
    std::array<const uint8_t*, 8> translation{};
    zor::EncodingRecord encoding{};  // byte +72 = 0: single-byte encoding
    zor::EncodingAnchor encodingAnchor{};

    CharacterTables() {
        for (int c = 0; c < 256; ++c) {
            identity[c] = upper[c] = lower[c] = static_cast<uint8_t>(c);
            uint8_t k = 0;
            // The comma operator keeps both assignments under the one if: 'A' (65) gets the upper
            // class and lower[65] = 97. Bytes outside the ASCII letters keep themselves in both
            // case tables.
            if (c >= 'A' && c <= 'Z') k |= zor::kClassUpper, lower[c] = static_cast<uint8_t>(c + 32);
            if (c >= 'a' && c <= 'z') k |= zor::kClassLower, upper[c] = static_cast<uint8_t>(c - 32);
            if (c >= '0' && c <= '9') k |= zor::kClassDigit | zor::kClassHexDigit;
            if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) k |= zor::kClassHexDigit;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') k |= zor::kClassSeparator;
            classes[c] = k;
        }
        // Entry i+2 is translation table i: 0, 1 and 4 identity, 2 upper, 3 lower; the
        // entries outside that range are identity too.
        translation.fill(identity.data());
        translation[2 + 2] = upper.data();
        translation[2 + 3] = lower.data();
        encodingAnchor.encoding = &encoding;
    }
};

// State of the open step. Number 0 with open set is the task context that endProgramRun opens for
// the gates, which stepOpen() does not count as a step.
struct StepState {
    bool open = false;
    int number = 0;
    std::string procedure;
    zor::HostTaskContext* task = nullptr;
    zor::KxObject* root = nullptr;
    bool incomplete = false;  // part of what the step was asked for was not done (an ERROR logged)
};

// State of the program run. The options outlive endProgramRun, so a step begun with no run open
// can start one with the same options.
struct RunState {
    bool open = false;
    std::filesystem::path out;
    std::vector<std::string> ownOutputs;  // entries of the output folder, as given to protectRunOutputs
    std::vector<std::filesystem::path> inputFiles;    // as given to protectRunInputs, resolved
    std::vector<std::filesystem::path> inputFolders;  //   "
    std::shared_ptr<const files::Folder> outFolder;
    RunOptions options;
    slots::RunContexts contexts;
    zor::HostPool* heap = nullptr;
};

RunState& run() {
    static RunState r;
    return r;
}

StepState& step() {
    static StepState s;
    return s;
}

// The control block is built once and keeps raw pointers into the static tables. Its task, pool
// and kxSystem fields change with the run and the step; the rest stay as set here.
zor::HostControlBlock& block() {
    static CharacterTables tables;
    static zor::HostControlBlock cb = [] {
        zor::HostControlBlock b{};
        b.vectors = vectorTables();
        b.vectorFlags = vectorFlags();
        b.upperTable = tables.upper.data();
        b.lowerTable = tables.lower.data();
        b.classTable = tables.classes.data();
        b.encodingAnchor = &tables.encodingAnchor;
        b.translationTables = tables.translation.data();
        return b;
    }();
    return cb;
}

// Task context, records A and B, scratch stack and the step pools.
void openStepState(int number, std::string_view procedure) {
    using pools::Lifetime;
    // Needs the run's contexts to exist already, since the task takes its session environment from
    // them and the title store is a word in their slot table.
    StepState& s = step();
    s.open = true;
    s.number = number;
    s.procedure = std::string(procedure);
    s.root = nullptr;
    auto* task = static_cast<zor::HostTaskContext*>(pools::lifetimeMemory(Lifetime::Step, sizeof(zor::HostTaskContext)));
    task->anchorA = static_cast<zor::ParseAnchorA*>(pools::lifetimeMemory(Lifetime::Step, sizeof(zor::ParseAnchorA)));
    task->anchorA->b = static_cast<zor::ParseAnchorB*>(pools::lifetimeMemory(Lifetime::Step, sizeof(zor::ParseAnchorB)));
    // The scratch stack has to exist before the temporary pool below, which is made on top of it.
    task->scratch = pools::makeScratchStack();
    task->sessionEnv = run().contexts.env;
    s.task = task;
    zor::HostControlBlock& cb = block();
    cb.task = task;
    cb.defaultPool = pools::makePool(Lifetime::Step);
    cb.temporaryPool = pools::makeTemporaryPool(task->scratch);
    setTitleStore(nullptr);
}

void closeStepState() {
    StepState& s = step();
    if (!s.open) return;
    zor::HostControlBlock& cb = block();
    // The shared pointers are cleared first, so that none is left leading into the step's memory
    // once it is released.
    setTitleStore(nullptr);
    cb.task = nullptr;
    cb.defaultPool = nullptr;
    cb.temporaryPool = nullptr;
    // The task itself lies in the step's lifetime memory, so its scratch stack must be released
    // before that memory goes.
    pools::releaseScratchStack(s.task->scratch);
    pools::releasePools(pools::Lifetime::Step);
    pools::releaseLifetimeMemory(pools::Lifetime::Step);
    s = StepState{};
}

}  // namespace

std::shared_ptr<const files::Folder> openRunFolder(const std::filesystem::path& outDir, std::string& problem) {
    std::error_code ec;
    // An error here is not reported by itself: the attempt to open the folder decides, and the
    // existence test then picks the wording of the problem.
    std::filesystem::create_directories(outDir, ec);
    std::string error;
    auto folder = files::Folder::open(outDir, error);
    if (!folder) {
        problem = std::filesystem::exists(outDir, ec) ? "it cannot be opened (" + error + ")" : std::string("the folder cannot be made");
        return nullptr;
    }
    // The lock belongs to the returned handle, so the caller must keep it for as long as the run
    // writes. A folder that is busy or cannot be locked gives null with the reason in problem.
    switch (folder->lock(error)) {
        case files::Folder::Lock::Taken: return folder;
        case files::Folder::Lock::Busy:
            problem = "another run is writing into it; one run at a time writes in an output folder";
            return nullptr;
        case files::Folder::Lock::Failed: problem = "it cannot be locked for the run (" + error + ")"; return nullptr;
    }
    return nullptr;
}

std::optional<std::string> beginProgramRun(const std::filesystem::path& outDir, RunOptions options) {
    std::shared_ptr<const files::Folder> out;
    std::optional<std::string> problem;
    if (!outDir.empty()) {
        std::string why;
        out = openRunFolder(outDir, why);
        if (!out) problem = why;
    }
    // The run begins even when the folder could not be had, but without an output folder; the
    // caller learns of it from the returned text. An empty outDir is no problem and gives a run
    // without a folder as well.
    beginProgramRunIn(std::move(out), std::move(options));
    return problem;
}

void beginProgramRunIn(std::shared_ptr<const files::Folder> out, RunOptions options) {
    // Runs do not nest: one still open is ended completely, gates included, before its state is
    // overwritten.
    if (run().open) endProgramRun();
    RunState& r = run();
    r.open = true;
    // The path is read before the next line moves the handle away.
    r.out = out ? out->path() : std::filesystem::path();
    r.outFolder = std::move(out);
    // The protected outputs and inputs of an earlier run are dropped, so protectRunOutputs and
    // protectRunInputs have to be called after the run has begun.
    r.ownOutputs.clear();
    r.inputFiles.clear();
    r.inputFolders.clear();
    r.options = std::move(options);
    pools::resetAllocationCount(r.options.failAllocAfter);
    logstate::open(r.outFolder);
    r.contexts = slots::createRunContexts();
    r.heap = pools::makePool(pools::Lifetime::Run);
}

void endProgramRun() {
    RunState& r = run();
    if (!r.open) return;
    // An open step is closed before the gates get their context, because openStepState would
    // overwrite its task and pools without releasing them.
    if (step().open) endStep();
    // The gates run inside a task context of their own, so they can use every service.
    openStepState(0, "");
    slots::runGatesAndForget();
    closeStepState();
    // The gates have run by now, so the KX system pointer can be cleared and the memory of the
    // run's lifetime released.
    block().kxSystem = nullptr;
    pools::releasePools(pools::Lifetime::Run);
    pools::releaseLifetimeMemory(pools::Lifetime::Run);
    logstate::close();
    r.outFolder.reset();  // the folder's lock goes with its last handle
    r.open = false;
    r.contexts = {};
    r.heap = nullptr;
}

void beginStep(int stepNumber, std::string_view procedureName) {
    // A step may begin without a run: one is opened with no output folder and the options kept
    // from before.
    if (!run().open) beginProgramRun(std::filesystem::path(), run().options);
    if (step().open) endStep();
    openStepState(stepNumber, procedureName);
    // Cleared after the previous step has ended, so a refusal in that step does not count against
    // this one.
    memoryRefused.store(false, std::memory_order_relaxed);
    setStepPosition({});
}

void endStep() { closeStepState(); }

void markStepOutOfMemory() { memoryRefused.store(true, std::memory_order_relaxed); }
// The flag itself survives the end of a step, so the open test is what makes the answer false
// between steps.
bool stepOutOfMemory() { return step().open && memoryRefused.load(std::memory_order_relaxed); }

std::string outOfMemorySize(int64_t bytes) {
    return bytes > 0 ? std::to_string(bytes) + " bytes requested" : std::string("size not known");
}

void logOutOfMemory(int64_t bytes) {
    markStepOutOfMemory();
    // Work outside a step is logged under number 0, the same number currentStep() gives there.
    const int number = step().open ? step().number : 0;
    const auto& all = messages();
    // Reads the log backwards through the latest messages of this step and stops at the first one
    // from another step. If the message is already among them, nothing is logged, so repeated
    // refusals in one step give a single line.
    for (auto m = all.rbegin(); m != all.rend() && m->step == number; ++m)
        if (m->set == msg::m990_22.set && m->number == msg::m990_22.number) return;
    logMessage(msg::m990_22, {outOfMemorySize(bytes)});
}

void markStepIncomplete() {
    // Without an open step the mark is dropped; closing the step resets it.
    if (step().open) step().incomplete = true;
}
bool stepIncomplete() { return step().open && step().incomplete; }

namespace {

// Whether a file of the step numbered `step` failed; a mark left by a step that never finished
// its files does not reach the next one.
struct StepFileMark {
    int step = 0;
    bool failed = false;
};

StepFileMark& stepFileMark() {
    static StepFileMark mark;
    const int number = currentStep();
    // A different step number starts a fresh mark: a failure marked in step 3 and never taken
    // reads as false once step 4 asks.
    if (mark.step != number) mark = StepFileMark{number, false};
    return mark;
}

}  // namespace

void markStepFileFailed() { stepFileMark().failed = true; }

bool takeStepFileFailed() {
    StepFileMark& mark = stepFileMark();
    // Reading clears the mark, so a second call in the same step gives false unless another file
    // has failed in between.
    return std::exchange(mark.failed, false);
}

bool programRunOpen() { return run().open; }
// Number 0 is excluded, so this is false while the gates run in their own task context, though
// step().open is true then.
bool stepOpen() { return step().open && step().number > 0; }
RunOptions& runOptions() { return run().options; }
const std::filesystem::path& outputDirectory() { return run().out; }
std::shared_ptr<const files::Folder> outputFolder() { return run().outFolder; }

namespace {

std::filesystem::path resolved(const std::filesystem::path& path) { return files::resolvedPath(path); }

}  // namespace

void protectRunOutputs(std::vector<std::string> entries) { run().ownOutputs = std::move(entries); }

bool isRunOutputAt(int dirFd, const std::filesystem::path& name) {
    const RunState& r = run();
    // Without an output folder nothing counts as a run output.
    return r.outFolder && files::isEntryOfAt(*r.outFolder, r.ownOutputs, dirFd, name);
}

// AT_FDCWD makes a relative path count from the current working directory.
bool isRunOutput(const std::filesystem::path& path) { return isRunOutputAt(AT_FDCWD, path); }

void protectRunInputs(const std::vector<std::filesystem::path>& files, const std::vector<std::filesystem::path>& folders) {
    RunState& r = run();
    // Each call replaces both lists; it does not add to them.
    r.inputFiles.clear();
    r.inputFolders.clear();
    // Paths are stored resolved, and isRunInput resolves its argument the same way, so a file
    // reached through a link or another spelling still matches.
    for (const auto& file : files) r.inputFiles.push_back(resolved(file));
    for (const auto& folder : folders) {
        r.inputFolders.push_back(resolved(folder));
        // A member that is a link leads to the data's own file, wherever it lies (in the output
        // folder, say): replacing that file would replace the data.
        std::error_code ec;
        // With the error code given, a folder that cannot be opened yields no entries here instead
        // of throwing; the folder itself is already in the list.
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.is_symlink(ec) && files::isMemberName(entry.path().filename().string()))
                r.inputFiles.push_back(resolved(entry.path()));
    }
}

bool isRunInput(const std::filesystem::path& path) {
    const RunState& r = run();
    // With nothing protected the answer is known without resolving the path.
    if (r.inputFiles.empty() && r.inputFolders.empty()) return false;
    return files::isInputFile(resolved(path), r.inputFiles, r.inputFolders);
}

int currentStep() { return step().open ? step().number : 0; }
// The pointer leads into the step's own string, so it must not be kept past the beginning or end
// of a step. Between steps the text is empty.
const char* currentProcedure() { return step().procedure.c_str(); }

zor::HostControlBlock* controlBlock() { return &block(); }
zor::HostTaskContext* taskContext() { return block().task; }
zor::HostPool* defaultPool() { return block().defaultPool; }
zor::HostPool* temporaryPool() { return block().temporaryPool; }
zor::SlotContext* sessionEnvironment() { return run().contexts.env; }
zor::SlotContext* namedSlotTable() { return run().contexts.table; }
zor::HostPool* taskHeap() { return run().heap; }

zor::TitleStore* titleStore() {
    // The title store lives in a word of the run's slot table, not in the control block. Without
    // such a word the getter gives null and the setter below does nothing.
    void** word = slots::slotWord(run().contexts.table, slots::kTitleStoreIndex);
    return word ? static_cast<zor::TitleStore*>(*word) : nullptr;
}

void setTitleStore(zor::TitleStore* store) {
    if (void** word = slots::slotWord(run().contexts.table, slots::kTitleStoreIndex)) *word = store;
}

void setKxSystem(void* system) { block().kxSystem = system; }
// Only the pointer is kept here; opening or closing a step sets it back to null.
void setStepRoot(zor::KxObject* root) { step().root = root; }
zor::KxObject* stepRoot() { return step().root; }

// Memory from here, like the pools of makeObjectPool, has the step's lifetime: closeStepState
// releases it all at once, so no pointer to it may outlive the step.
void* allocateStepMemory(size_t bytes) { return pools::lifetimeMemory(pools::Lifetime::Step, bytes); }
zor::HostPool* makeObjectPool() { return pools::makePool(pools::Lifetime::Step); }
int64_t poolBytesHeld(zor::HostPool* pool) { return pools::bytesHeld(pool); }

}  // namespace minihost
