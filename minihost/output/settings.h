// Output-delivery state of one step: the output context with its settings block, the global
// block, the output store with its items, the counters that name outputs and graph records,
// and the recorded manager mode. Made on first use in a step and dropped when the step's
// objects are released.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "minihost/output/table/output_table.h"
#include "zor/kx.h"
#include "zor/output.h"

namespace minihost::data {
struct Table;
}
namespace minihost::files {
class Folder;
}

namespace minihost::output {

struct OutputItem;

// The host item record handed out as itemAddress (2414); the modules pass it back unread.
struct ItemRecord {
    int64_t key;
    zor::TextHandle path;
    OutputItem* item;
};

// One produced output kept in the store.
struct OutputItem {
    int64_t key = 0;
    zor::TextHandle path = nullptr;
    std::string name;
    std::string label;
    std::string templateName;  // compiled template's name, or the table template as given
    bool render = false;       // made by a compiled template
    bool intermediate = false;
    std::shared_ptr<const OutputTable> table;
    std::shared_ptr<data::Table> dataTable;  // the table as the data layer reads it (made on first open)
    zor::KxObject* tableObject = nullptr;    // "qmt"/"data" object over `table` (made on first use)
    ItemRecord record{};
};

// Data rows a graph record holds when the run does not set RECORDROWS= (the record always
// says how many rows it holds and how many the graph has).
inline constexpr int64_t kDefaultRecordRows = 1000;

struct OutputStep {
    OutputStep();

    zor::OutputSettings settings{};
    zor::OutputContext context{};
    zor::OutputGlobalBlock block{};
    int64_t recordRows = kDefaultRecordRows;  // data rows written into a graph record
    zor::KxObject* holder = nullptr;  // attribute outputStore
    zor::KxObject* store = nullptr;
    bool anchored = false;  // made inside a step of the object layer (dropped with its objects)

    std::vector<std::unique_ptr<OutputItem>> items;  // production order
    int64_t nextKey = 1;
    int outputCount = 0;       // names outputs <name>#<n>
    int finalGraphCount = 0;   // graph<K>.json
    int64_t lastFinalGraph = 0;  // key of the item "___graph___" names, 0 none
    int32_t intermediateMode = 0;
    int32_t managerState = 0;
    std::set<std::pair<std::string, std::string>> reportedSkips;  // (statement, column) of 990/11
    std::set<std::string> reportedStyles;                          // elements of 990/12
    std::set<std::string> reportedPlaceholders;                    // what 990/31, 990/48, 990/60 and 990/61 named
    // The user's options the step's graphs leave out (NOTE 990/60), named when the step ends
    // unless a graph of the step drew them: a page or BY group without the part an option
    // changes (an empty lattice page and its inset) does not make the option one not drawn.
    struct OptionLeftOut {
        std::string key;    // the option at its statement
        std::string whole;  // the whole option a part of it belongs to ("" for a whole option)
        int line = 0, column = 0;
        std::string shown, keyword;
    };
    std::vector<OptionLeftOut> optionsLeftOut;
    std::set<std::string> optionsTaken;  // keys of the options some graph of the step drew
    // The statements the step's graphs leave out (NOTE 990/61), named when the step ends, each
    // once, unless a graph of the step drew them (a statement on a secondary axis one graph has).
    struct StatementLeftOut {
        std::string key;  // the statement as named and why
        int line = 0, column = 0;
        std::string shown, why;
    };
    std::vector<StatementLeftOut> statementsLeftOut;  // each key once, in the order first met
    std::set<std::string> statementsListed;           // the keys in statementsLeftOut
    std::set<std::string> statementsTaken;  // keys of the statements some graph of the step drew
};

// The current step's output state (made on first use; needs an open step of the object layer).
OutputStep& outputStep();
// True when the state of the current step exists.
bool outputStepActive();

// Store access.
OutputItem* findItem(std::string_view path);
OutputItem* findItemByKey(int64_t key);
OutputItem* addItem(std::unique_ptr<OutputItem> item);
bool removeItem(int64_t key);
// The item's table as a "qmt"/"data" object (made once, owned by the host).
zor::KxObject* itemTableObject(OutputItem& item);

// Path text of the next output named `name`: "<name>#<n>".
zor::TextHandle nextOutputPath(std::string_view name);

// Folder of this step's records (<out>/step<N>), empty when the run writes no files.
std::string stepFolder();
// Makes the folder of step `step` in the run's output folder, through the folder's handle (a
// symbolic link there is removed, 990/47), and opens it once: the step's files are written
// through that handle. The reason when it cannot be; nothing when the run writes no files.
std::optional<std::string> makeStepFolder(int step);
// The current step's folder as made by makeStepFolder (made now when it is not yet); nullptr
// and the reason when it cannot be had.
std::shared_ptr<const files::Folder> stepFolderHandle(std::string& problem);
// Writes a file in the step folder (made as needed) under a temporary name, renamed into place
// when complete; an appended file (renders.jsonl) is a new file made at its first line and
// closed when the step ends (finishStepFiles). False when it cannot be written: then nothing of
// it is kept, 990/45 is logged and the step fails. Nothing is written when the run writes no
// files.
bool writeStepFile(const std::string& fileName, std::string_view content, bool append = false);
// Records that one of the step's own files (at `path`) cannot be written, for `reason`: logs
// 990/45; the step fails.
void stepFileFailed(const std::string& path, const std::string& reason);
// Records that one of the step's pictures could not be drawn (its file holds the empty frame):
// logs 990/130 naming the graph and the reason; the step fails.
void stepPictureFailed(const std::string& graph, const std::string& reason);
// Hands the heap's free pages back to the system when the process holds much more than after the
// last time it did (the step's reading and summarising leave tens of megabytes free in a large
// step, resident until then): before a step draws its pictures, and when it ends.
void giveBackFreeMemory();
// Closes the step's appended files; true when every file of the step was written.
// Called once the step's procedure has ended and its pictures are written (finishPictures);
// the next step starts afresh.
bool finishStepFiles();
// Names the options the step's graphs left out and none of them drew (NOTE 990/60), once each.
void noteOptionsLeftOut();

}  // namespace minihost::output
