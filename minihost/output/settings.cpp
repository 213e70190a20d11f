#include "minihost/output/settings.h"

#include <charconv>
#include <filesystem>
#include <map>

#ifdef __GLIBC__
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#endif

#include "minihost/data/table.h"
#include "minihost/objects/kx_layer.h"
#include "minihost/objects/text_handles.h"
#include "minihost/output/data_object.h"
#include "minihost/supervisor/files.h"
#include "minihost/supervisor/host.h"

namespace minihost::output {
namespace {

// The output store (found through the global block's holder): items found by path, removed by
// key; item references hand out the item's address and its table. It lives with the step's output
// state, which makes it when the step opens.

using objects::Cells;
using objects::MethodArg;

// Holder of the store: attribute outputStore (2620).
class StoreHolder : public objects::HostObject {
public:
    explicit StoreHolder(zor::KxObject* store) : store_(store) {}
    int32_t getAttributes(Cells& cells) {
        for (MethodArg& cell : cells)
            if (cell.id == zor::A_outputStore) objects::writeOut(cell, objects::valueObject(store_));
        return zor::kStatusOk;
    }

private:
    zor::KxObject* store_;
};

// A reference to an item; releasing it keeps the item.
class ItemReference : public objects::HostObject {
public:
    explicit ItemReference(int64_t key) : key_(key) {}
    // 2414 itemAddress, 504 dataItem
    int32_t getAttributes(Cells& cells) {
        OutputItem* item = findItemByKey(key_);
        if (!item) return zor::HOST_NOT_FOUND;
        for (MethodArg& cell : cells) {
            if (cell.id == zor::A_itemAddress)
                objects::writeOut(cell, objects::valueData(&item->record));
            else if (cell.id == zor::A_dataItem)
                objects::writeOut(cell, objects::valueObject(itemTableObject(*item)));
        }
        return zor::kStatusOk;
    }

private:
    int64_t key_;
};

zor::KxClass* itemClass() {
    static zor::KxClass* cls =
        objects::ClassBuilder("qmt", "output_item").getAttributes(&ItemReference::getAttributes).build();
    return cls;
}

class OutputStore : public objects::HostObject {
public:
    // 2805 [key out, item out], 2423 path, 284
    int32_t findOutputItem(Cells& cells) {
        auto path = objects::readText(cells.find(zor::A_itemPath));
        if (!path) return zor::HOST_BAD_ARGUMENT;
        OutputItem* item = findItem(*path);
        if (!item) return zor::HOST_NOT_FOUND;
        zor::KxObject* ref = objects::makeObject(itemClass(), std::make_unique<ItemReference>(item->key));
        if (MethodArg* keyOut = cells.positional(0)) objects::writeOut(*keyOut, objects::valueInt64(item->key));
        if (MethodArg* itemOut = cells.positional(1)) objects::writeOut(*itemOut, objects::valueObject(ref));
        return zor::kStatusOk;
    }
    // 2424 [key]
    int32_t removeOutputItem(Cells& cells) {
        auto key = objects::readInteger(cells.positional(0));
        if (!key) return zor::HOST_BAD_ARGUMENT;
        return removeItem(*key) ? zor::kStatusOk : zor::HOST_NOT_FOUND;
    }
};

zor::KxObject* makeStoreObject() {
    static zor::KxClass* cls = objects::ClassBuilder("qmt", "output_store")
                                   .method(zor::M_findOutputItem, &OutputStore::findOutputItem)
                                   .method(zor::M_removeOutputItem, &OutputStore::removeOutputItem)
                                   .build();
    return objects::makeObject(cls, std::make_unique<OutputStore>(), objects::Owner::Host);
}

zor::KxObject* makeHolderObject(zor::KxObject* store) {
    static zor::KxClass* cls =
        objects::ClassBuilder("qmt", "output_holder").getAttributes(&StoreHolder::getAttributes).build();
    return objects::makeObject(cls, std::make_unique<StoreHolder>(store), objects::Owner::Host);
}


std::unique_ptr<OutputStep>& state() {
    static std::unique_ptr<OutputStep> s;
    return s;
}

#ifdef __GLIBC__
// The bytes of the process resident in memory now; 0 when the system does not say.
std::size_t residentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    unsigned long size = 0, resident = 0;
    const bool read = std::fscanf(f, "%lu %lu", &size, &resident) == 2;
    std::fclose(f);
    const long page = ::sysconf(_SC_PAGESIZE);
    return read && page > 0 ? resident * static_cast<std::size_t>(page) : 0;
}
#endif

}  // namespace

void giveBackFreeMemory() {
#ifdef __GLIBC__
    // Only when the process holds much more than after the last time: giving pages back costs
    // the whole machine a flush of its address translations, some milliseconds, which a program
    // of thousands of small steps would pay at each (and counting the free memory walks all of
    // it).
    constexpr std::size_t kTrimFrom = std::size_t{64} << 20;
    static std::size_t afterLastTrim = 0;
    const std::size_t resident = residentBytes();
    if (resident == 0 || resident >= afterLastTrim + kTrimFrom) {
        malloc_trim(0);
        afterLastTrim = residentBytes();
    }
#endif
}

namespace {

// Host-owned object of each step whose release (at the end of the step) drops the state.
struct StepAnchor : objects::HostObject {
    void onRelease() override {
        state().reset();
        // The step's tables can run to hundreds of megabytes: their pages go back now rather
        // than being kept for the rest of the run.
        giveBackFreeMemory();
    }
};

zor::KxClass* anchorClass() {
    static zor::KxClass* cls = objects::ClassBuilder("qmt", "output_state").build();
    return cls;
}

std::optional<int32_t> intOption(const char* name, int32_t least = 1) {
    if (!programRunOpen()) return std::nullopt;
    const auto& text = runOptions().text;
    auto it = text.find(name);
    if (it == text.end()) return std::nullopt;
    int32_t v = 0;
    const std::string& s = it->second;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < least) return std::nullopt;
    return v;
}

}  // namespace

OutputStep::OutputStep() {
    settings.observationLimit = intOption("OBSLIMIT").value_or(zor::kDefaultObservationLimit);
    settings.cellLimit = intOption("CELLLIMIT").value_or(zor::kDefaultCellLimit);
    settings.histogramBinLimit = intOption("BINLIMIT").value_or(zor::kDefaultHistogramBinLimit);
    recordRows = intOption("RECORDROWS", 0).value_or(kDefaultRecordRows);
    settings.subpixel = 0;
    if (programRunOpen()) {
        auto it = runOptions().text.find("SUBPIXEL");
        if (it != runOptions().text.end() && support::equalsCaseBlind(it->second, "ON")) settings.subpixel = 1;
    }
    settings.panelPageCount = 0;
    context.settings = &settings;
    context.escapeChar = '^';
    context.functionOpen = '{';
    context.functionClose = '}';
    block.settings = &settings;
    block.flags = 0;
}

bool outputStepActive() { return state() != nullptr; }

OutputStep& outputStep() {
    auto& s = state();
    // State made while no step was open is not carried into a step.
    if (s && !s->anchored && objects::stepOpen()) s.reset();
    if (!s) {
        s = std::make_unique<OutputStep>();
        if (objects::stepOpen()) {
            objects::makeObject(anchorClass(), std::make_unique<StepAnchor>(), objects::Owner::Host);
            s->anchored = true;
            const bool withStore = !(programRunOpen() && runOptions().noOutputStore);
            s->store = makeStoreObject();
            if (withStore) {
                s->holder = makeHolderObject(s->store);
                s->block.outputStoreHolder = s->holder;
            }
        }
    }
    return *s;
}

OutputItem* findItem(std::string_view path) {
    for (auto& item : outputStep().items)
        if (objects::handleText(item->path) == path) return item.get();
    return nullptr;
}

OutputItem* findItemByKey(int64_t key) {
    for (auto& item : outputStep().items)
        if (item->key == key) return item.get();
    return nullptr;
}

OutputItem* addItem(std::unique_ptr<OutputItem> item) {
    OutputStep& s = outputStep();
    item->key = s.nextKey++;
    item->record.key = item->key;
    item->record.path = item->path;
    item->record.item = item.get();
    s.items.push_back(std::move(item));
    return s.items.back().get();
}

bool removeItem(int64_t key) {
    auto& items = outputStep().items;
    for (auto it = items.begin(); it != items.end(); ++it) {
        if ((*it)->key != key) continue;
        if (outputStep().lastFinalGraph == key) outputStep().lastFinalGraph = 0;
        zor::KxObject* table = (*it)->tableObject;
        items.erase(it);
        // Nothing finds the item's rows any more: its table object lets them go now, not at the
        // end of the step (a procedure merging rendered tables removes each once merged).
        if (table) objects::releaseObject(table);
        return true;
    }
    return false;
}

zor::KxObject* itemTableObject(OutputItem& item) {
    if (!item.tableObject) item.tableObject = makeTableObject(item.table);
    return item.tableObject;
}

zor::TextHandle nextOutputPath(std::string_view name) {
    OutputStep& s = outputStep();
    ++s.outputCount;
    return objects::internText(std::string(name) + "#" + std::to_string(s.outputCount));
}

std::string stepFolder() {
    if (!programRunOpen() || !outputFolder()) return {};
    return (outputDirectory() / ("step" + std::to_string(currentStep()))).string();
}

namespace {

// The folder of one step, made and opened once through the run's output folder: the step's
// files are written through this handle.
struct StepFolder {
    std::weak_ptr<const files::Folder> parent;  // the run's output folder it lies in
    int step = 0;
    std::shared_ptr<const files::Folder> folder;
    std::string problem;  // why there is none
};

StepFolder& stepFolderState() {
    static StepFolder state;
    return state;
}

// The files of the current step being written: the appended ones (renders.jsonl) stay open
// until the step ends.
struct StepFiles {
    int step = 0;
    std::map<std::string, std::unique_ptr<files::PendingFile>> appended;  // path -> its file
};

StepFiles& stepFiles() {
    static StepFiles files;
    const int step = currentStep();
    if (files.step != step) {
        files.appended.clear();  // a step that never finished: its files are dropped
        files.step = step;
    }
    return files;
}

}  // namespace

void stepFileFailed(const std::string& path, const std::string& reason) {
    markStepFileFailed();
    logMessage(msg::m990_45, {path, reason});
}

void stepPictureFailed(const std::string& graph, const std::string& reason) {
    markStepFileFailed();
    logMessage(msg::m990_130, {graph, reason});
}

std::optional<std::string> makeStepFolder(int step) {
    StepFolder& state = stepFolderState();
    const std::shared_ptr<const files::Folder> out = programRunOpen() ? outputFolder() : nullptr;
    if (!out) return std::nullopt;  // the run writes no files
    if (state.step == step && state.parent.lock() == out) {
        if (state.folder) return std::nullopt;
        return state.problem;
    }
    state = StepFolder{out, step, nullptr, {}};
    const std::string name = "step" + std::to_string(step);
    bool linkRemoved = false;
    state.folder = out->child(name, linkRemoved, state.problem);
    if (linkRemoved) logMessage(msg::m990_47, {(out->path() / name).string()});
    if (state.folder) return std::nullopt;
    return state.problem;
}

std::shared_ptr<const files::Folder> stepFolderHandle(std::string& problem) {
    if (auto failed = makeStepFolder(currentStep())) {
        problem = *failed;
        return nullptr;
    }
    return stepFolderState().folder;
}

bool writeStepFile(const std::string& fileName, std::string_view content, bool append) {
    const std::string folder = stepFolder();
    if (folder.empty()) return true;
    const std::filesystem::path path = std::filesystem::path(folder) / fileName;
    std::string problem;
    const auto handle = stepFolderHandle(problem);
    if (!handle) {
        stepFileFailed(path.string(), "folder " + folder + ": " + problem);
        return false;
    }
    if (!append) {
        if (auto failed = files::writeWhole(handle, fileName, content)) {
            stepFileFailed(path.string(), *failed);
            return false;
        }
        return true;
    }
    // Keyed by the whole path: a later step (or a caller that changes the step folder without
    // finishing the files) must not append to the file of an earlier folder.
    StepFiles& state = stepFiles();
    auto& file = state.appended[path.string()];
    if (!file) {
        file = std::make_unique<files::PendingFile>(handle, fileName, files::PendingFile::Way::Grow);
        if (!file->open()) {
            stepFileFailed(path.string(), file->error());
            return false;
        }
    }
    if (file->failed() || !file->isOpen()) return false;  // reported once
    if (!file->write(content)) {
        stepFileFailed(path.string(), file->error());
        file->discard();
        return false;
    }
    return true;
}

void noteOptionsLeftOut() {
    if (!outputStepActive()) return;
    OutputStep& step = outputStep();
    for (const OutputStep::OptionLeftOut& o : step.optionsLeftOut) {
        if (step.optionsTaken.count(o.key) || (!o.whole.empty() && step.optionsTaken.count(o.whole))) continue;
        if (step.reportedPlaceholders.insert(o.key).second)
            logMessageAt({o.line, o.column}, msg::m990_60, {o.shown, o.keyword});
    }
    step.optionsLeftOut.clear();
    step.optionsTaken.clear();
    for (const OutputStep::StatementLeftOut& o : step.statementsLeftOut) {
        if (step.statementsTaken.count(o.key)) continue;
        if (step.reportedPlaceholders.insert(o.key).second) logMessageAt({o.line, o.column}, msg::m990_61, {o.shown, o.why});
    }
    step.statementsLeftOut.clear();
    step.statementsListed.clear();
    step.statementsTaken.clear();
}

bool finishStepFiles() {
    noteOptionsLeftOut();
    StepFiles& state = stepFiles();
    for (auto& [name, file] : state.appended)
        if (file->isOpen() && !file->commit()) stepFileFailed(file->target().string(), file->error());
    state.appended.clear();
    return !takeStepFileFailed();
}

}  // namespace minihost::output
