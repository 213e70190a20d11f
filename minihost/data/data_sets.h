// minihost's data sets: libraries (folders of CSV files with optional JSON sidecars), open
// data sets with their variables, observation reading, BY groups, work data sets and sorting.
// The runner, the parser and the output family call this API; the modules reach the same
// objects through the data services (services_data.cpp).
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "minihost/data/table.h"
#include "zor/data.h"
#include "zor/records.h"

namespace zor {
// The opaque handle the modules hold; minihost::data::OpenDataSet is the only kind.
struct DataSet {
    virtual ~DataSet() = default;
};
}  // namespace zor

namespace minihost::data {

// ---- variable lists ----

// One item of a variable list, in the nine forms the parser knows.
enum class VarListForm : int {
    Name = 1,         // a
    NumberedRange,    // a1-a5
    PositionRange,    // a--b (data-set order)
    NumericRange,     // a-NUMERIC-b
    CharacterRange,   // a-CHAR[ACTER]-b
    Prefix,           // prefix:
    AllNumeric,       // _NUMERIC_
    AllCharacter,     // _CHAR[ACTER]_
    All,              // _ALL_
};
struct VarListItem {
    VarListForm form = VarListForm::Name;
    std::string first;   // name, range start or prefix
    std::string second;  // range end
    std::string text() const;  // the item as written, for messages
};

// Splits "a b1-b3 c--d x-numeric-y p: _all_" into items; nullopt when the text is malformed.
std::optional<std::vector<VarListItem>> parseVariableList(std::string_view text);

// ---- data-set options ----

struct DataSetOptions {
    std::optional<int64_t> maxRows;
    int64_t skipRows = 0;
    std::vector<VarListItem> keep;  // empty with hasKeep: none kept
    std::vector<VarListItem> drop;
    bool hasKeep = false;
};
// Raw text inside "( )" after a data-set name: MAXROWS=n SKIPROWS=n KEEP=list DROP=list, names
// case-blind. Anything else: DataError 990/5 naming it.
DataSetOptions parseDataSetOptions(std::string_view text);

// ---- open data sets ----

class OpenDataSet;

// A transfer list: bindings of variables to caller areas, delivered from the current observation.
// What a delivery copies is worked out when the variable is bound: `copied` bytes of the
// observation's value (`stride` bytes an observation from `values`: the column's numbers or
// characters, past the bytes skipped), then `blanks` blanks. A column's values, once loaded, stay
// where they are for as long as its table lives (loading deferred columns fills only those), and
// the table outlives the binding (a sort into the data set, which replaces it, drops the bindings).
// A bound column of a sorted table is gathered in its order first: a module reads its rows again
// for each page, and reading them in order each time is cheaper than once through the order.
struct TransferBinding {
    char* dest;
    const char* values = nullptr;
    int32_t stride = 0;
    int32_t copied = 0;
    int32_t blanks = 0;
    bool wholeNumber = false;  // a double of 8 bytes: values is the column's numbers
};
struct TransferListImpl : zor::TransferList {
    OpenDataSet* owner = nullptr;
    std::vector<TransferBinding> bindings;
};

class OpenDataSet : public zor::DataSet {
public:
    // ---- identity ----
    const std::string& name() const { return name_; }  // "LIB.MEMBER", or the work name
    bool isWork() const { return work_; }
    const Table& table() const { return *table_; }

    // ---- variables (1-based numbers of this handle; KEEP=/DROP= applied) ----
    int32_t variableCount() const { return static_cast<int32_t>(vars_.size()); }
    // A variable with its values (deferred values are converted first; DataError 990/4 when
    // they cannot be).
    const Column& column(int32_t number) {
        table_->ensureValues(static_cast<size_t>(vars_[number - 1]));
        return table_->columns[vars_[number - 1]];
    }
    // A variable's values as a reader takes them: in place or through the table's row order
    // (loaded first, as column() does).
    ColumnView columnView(int32_t number) { return table_->view(static_cast<size_t>(vars_[number - 1])); }
    // The view of a variable whose values are readable now; nullopt when reading it would load.
    std::optional<ColumnView> loadedView(int32_t number) const {
        return table_->loadedView(static_cast<size_t>(vars_[number - 1]));
    }
    // A variable's name, type, length, label and format; its values may not be loaded yet.
    const Column& columnInfo(int32_t number) const { return table_->columns[vars_[number - 1]]; }
    int columnIndex(int32_t number) const { return vars_[number - 1]; }
    // Case-blind; 0 when absent.
    int32_t findVariable(std::string_view name) const;
    // The persistent, writable descriptor of a variable; nullptr for a bad number.
    zor::VariableInfo* variableInfo(int32_t number);
    void forgetVariableInfos() { infos_.clear(); }
    // Whether `info` is a descriptor this data set gave out.
    bool gave(const zor::VariableInfo* info) const;
    // Resolves one variable-list item; DataError 990/3 naming it when unknown or empty.
    std::vector<int32_t> resolve(const VarListItem& item) const;
    std::vector<int32_t> resolve(std::span<const VarListItem> items) const;

    // ---- observations ----
    int64_t observationCount() const { return count_; }  // readable: SKIPROWS= and MAXROWS= applied
    int64_t countAfterSkip() const { return afterSkip_; } // information items 3 and 24
    int64_t maxRows() const { return maxRows_; }          // -1 when none
    int64_t observationLength() const;                    // sum of the stored lengths
    // Next observation of the current BY group (of the whole data set when no group is
    // current); false at the end.
    bool next() {
        readLast_ = this;
        if (cursor_ < readEnd_) {
            current_ = cursor_++;
            return true;
        }
        current_ = -1;
        return false;
    }
    // The data set whose next() ran last (it may have been closed since: compare, never read).
    static const OpenDataSet* readLast() { return readLast_; }
    // The observations next() can still give.
    int64_t rowsLeft() const { return std::max<int64_t>(0, readEnd_ - cursor_); }
    // Before the first observation; no BY group current.
    void rewind();
    // Table row of the current observation; -1 when none.
    int64_t currentRow() const { return current_ < 0 ? -1 : static_cast<int64_t>(first_) + current_; }
    double number(int32_t variable) { return columnView(variable).number(static_cast<size_t>(currentRow())); }
    std::string_view text(int32_t variable) { return columnView(variable).text(static_cast<size_t>(currentRow())); }

    // ---- transfer lists ----
    TransferListImpl* newTransferList();
    // The transfer list behind a handle when this data set made it; nullptr otherwise. The
    // handle is only compared, never read, so a stale one is safe to ask about.
    TransferListImpl* ownTransferList(const zor::TransferList* handle) const;
    // Binds a variable to an area: numeric 8 bytes the double, fewer its top bytes;
    // character min(length, stored) bytes blank-padded to length. False for a bad number.
    bool bind(TransferListImpl* list, int32_t variable, void* dest, int32_t length);
    // Delivers the current observation into every bound area; false when none is current.
    bool deliver(const TransferListImpl* list) const;

    // ---- sort information ----
    bool sortValid() const { return !sortKeys_.empty(); }
    const std::vector<int32_t>& sortKeys() const { return sortKeys_; }

    // ---- BY groups ----
    // Defines the BY variables (signed numbers, negative descending) and positions before
    // group 1. With checkOrder and not notSorted, DataError 990/8 naming the variable and
    // observation when the data are not in that order.
    void defineBy(std::vector<int32_t> keys, bool notSorted, bool checkOrder);
    const std::vector<int32_t>& byKeys() const { return byKeys_; }
    bool byNotSorted() const { return byNotSorted_; }
    // Next group; false when none is left.
    bool nextGroup();
    // kRewindFirstGroup: before group 1. kRewindGroupStart: start of the current group.
    void rewindGroups(int32_t code);
    int64_t groupCount() const { return static_cast<int64_t>(groupStarts_.size()); }
    bool groupCurrent() const { return group_ >= 0 && group_ < groupCount(); }
    // "name=value ..." of the current group ("" with no BY variables or no group current).
    const std::string& byLine();
    // Replaces #VALUEn, #VALUE(name), #NAMEn, #NAME(name), #GROUPLINE in text[0, length);
    // the result is at most `capacity` bytes. True when the text changed.
    bool substituteTitle(char* text, int32_t& length, int32_t capacity);

    // ---- work data sets ----
    // Replaces the contents of a work data set with the observations of `input` sorted stably
    // by the entries (variable numbers of input; kSortDescendingMarker makes the next one
    // descending; numeric missing first, text by bytes). False when an entry is bad or this is
    // not a work data set.
    bool sortFrom(OpenDataSet& input, std::span<const int32_t> entries);

private:
    // Past the last observation next() gives: the end of the current BY group, or of the
    // readable observations when no group is current. Worked out into readEnd_ whenever the
    // group or the observations change (rewind, nextGroup; resetView and defineBy rewind).
    int64_t groupEnd() const;
    friend struct DataSetAccess;
    friend OpenDataSet* openDataSet(std::string_view name, const DataSetOptions& options);
    friend OpenDataSet* openTable(std::shared_ptr<Table> table, std::string_view name);
    friend OpenDataSet* openWorkDataSet(std::string_view name);
    OpenDataSet() = default;
    void resetView(int64_t skip, std::optional<int64_t> maxRows);
    void computeGroups();
    std::vector<ColumnView> keyViews(const std::vector<int32_t>& keys);  // one a signed key

    std::string name_;
    // The contents read: shared with every data set opened on the same file (and with tables
    // sorted from it), which only ever fill in the values of deferred columns.
    std::shared_ptr<Table> table_;
    bool work_ = false;  // a work data set (sortFrom replaces its contents)
    std::vector<int> vars_;
    size_t first_ = 0;       // first readable table row
    int64_t count_ = 0;      // readable rows
    int64_t afterSkip_ = 0;
    int64_t maxRows_ = -1;
    int64_t cursor_ = 0;     // next observation, relative to first_
    int64_t current_ = -1;   // current observation, relative to first_
    int64_t readEnd_ = 0;    // groupEnd() of the current group
    static inline const OpenDataSet* readLast_ = nullptr;
    std::vector<int32_t> sortKeys_;
    std::vector<int32_t> byKeys_;
    bool byNotSorted_ = false;
    std::vector<int64_t> groupStarts_;  // relative to first_
    int64_t group_ = -1;                 // -1 before group 1; groupCount() after the last
    std::string byLine_;
    std::map<int32_t, std::unique_ptr<zor::VariableInfo>> infos_;
    std::vector<std::unique_ptr<TransferListImpl>> transfers_;
};

// Columns loaded before parts read them side by side: each a view of values already there, so
// a part holding them reads and never loads (loading changes the table every part reads).
class LoadedColumns {
public:
    // Loads `variable` (a number of `ds`; 0: none) on the calling thread. DataError as
    // OpenDataSet::column.
    void add(OpenDataSet& ds, int32_t variable) {
        if (variable != 0 && !views_.count(variable)) views_.emplace(variable, ds.columnView(variable));
    }
    // The view of a variable added before; std::logic_error for any other.
    const ColumnView& operator[](int32_t variable) const {
        const auto it = views_.find(variable);
        if (it == views_.end()) throw std::logic_error("a column read side by side before it was loaded");
        return it->second;
    }

private:
    std::map<int32_t, ColumnView> views_;
};

// ---- the program run's libraries and open data sets ----

// Forgets libraries, loaded files, open data sets and the last DATA= (start of a program run).
void resetProgramRun();
// Library name (case-blind) -> folder. WORK is the library of one-level names.
void defineLibrary(std::string_view name, const std::filesystem::path& folder);
std::optional<std::filesystem::path> libraryFolder(std::string_view name);

// "lib.member" or "member" (WORK) in upper case: the name as the host knows it.
std::string canonicalName(std::string_view name);

// Opens a data set for reading. The file is loaded once per program run. Errors: DataError
// 990/4 (unknown library or member, malformed file: naming the file and line), 990/3 (a
// KEEP=/DROP= variable), nothing of a malformed file is used.
OpenDataSet* openDataSet(std::string_view name, const DataSetOptions& options = {});
OpenDataSet* openDataSet(std::string_view name, std::string_view optionsText);
// Opens an in-memory table (e.g. a produced output table) as a data set.
OpenDataSet* openTable(std::shared_ptr<Table> table, std::string_view name);
// A new empty work data set (private namespace: never a library member; two opens of one
// name are two data sets).
OpenDataSet* openWorkDataSet(std::string_view name);
namespace detail {
// The open data set findOpen found last: a procedure asks for the one it reads at every
// observation. Both forgotten (null) whenever a data set is closed.
extern const zor::DataSet* foundHandle;
extern OpenDataSet* foundOpen;
// findOpen by the list of open data sets (remembered as found last).
OpenDataSet* findListed(const zor::DataSet* handle);
}  // namespace detail

// The open data set behind a handle; nullptr when the handle is not open.
inline OpenDataSet* findOpen(const zor::DataSet* handle) {
    if (handle == detail::foundHandle) return detail::foundOpen;
    return detail::findListed(handle);
}
// The live transfer list behind a handle; nullptr when its data set was closed (which frees
// its lists) or the handle was never a transfer list.
TransferListImpl* findTransferList(const zor::TransferList* handle);
void closeDataSet(OpenDataSet* ds);
// The column flags (Column::columnFlags) of the variable a descriptor describes, when an open data
// set gave it out; 0 for any other.
int32_t columnFlagsOf(const zor::VariableInfo* info);
// Closes every data set still open (end of a step).
void closeStepDataSets();
// The rows not read yet of the BY group (or of the whole data set when no group is current) of
// the open data set read last; 0 when no open data set has been read.
int64_t rowsLeftToRead();
// How many sorts of a data set into another the host has made since the program started.
int64_t sortsMade();
void countSort();  // by the sort service, for each sort it starts

// The last DATA= of an earlier step (or OPTIONS LAST=), for a PROC without DATA=.
void setLastDataSet(std::string name);
std::optional<std::string> lastDataSet();

// Which columns of a file to convert when it is loaded (by name); the others are deferred.
using ColumnFilter = std::function<bool(std::string_view name)>;
// Loads a CSV file with an optional sidecar (exposed for tests and the benchmark). Without a
// filter every column is converted.
std::shared_ptr<Table> loadCsv(const std::filesystem::path& csv, std::string_view dataSetName,
                               ColumnFilter wanted = nullptr);

}  // namespace minihost::data
