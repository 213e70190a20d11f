#include "minihost/data/data_sets.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>

#include "minihost/data/formats.h"
#include "minihost/support/in_parts.h"
#include "minihost/data/parser_access.h"
#include "minihost/data/value_codes.h"
#include "minihost/parser/step_text.h"
#include "minihost/supervisor/files.h"
#include "zor/spelling.h"
#include "zor/status.h"

namespace minihost::data {

using support::LargeArray;
using support::UnclearedVector;
using support::equalsCaseBlind;
using support::firstItemWhere;
using support::inParts;
using support::itemsWhere;
using support::makeLargeArray;
using support::partsFor;
using support::trimBlanks;
using support::trimTrailingBlanks;
using support::upperCase;

namespace fs = std::filesystem;

// ---- the program run's state ----

struct DataSetAccess {
    static OpenDataSet* create() { return new OpenDataSet(); }
};

namespace {

struct Registry {
    std::map<std::string, fs::path> libraries;                   // upper-case name -> folder
    std::map<std::string, std::shared_ptr<Table>> loaded;  // file -> contents
    std::vector<std::unique_ptr<OpenDataSet>> open;
    std::optional<std::string> last;
    std::map<const Table*, int> notedInStep;  // loaded table -> the step that last logged its notes
};

void forgetFound() {
    detail::foundHandle = nullptr;
    detail::foundOpen = nullptr;
}

Registry& registry() {
    static Registry r;
    return r;
}

bool isName(std::string_view s) {
    if (s.empty() || s.size() > 32) return false;
    if (!(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// A file of the folder whose name equals stem + extension without regard to case.
std::optional<fs::path> findFile(const fs::path& folder, std::string_view stem, std::string_view extension) {
    fs::path exact = folder / (std::string(stem) + std::string(extension));
    std::error_code ec;
    if (fs::is_regular_file(exact, ec)) return exact;
    std::optional<fs::path> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string file = it->path().filename().string();
        if (equalsCaseBlind(file, std::string(stem) + std::string(extension)) && it->is_regular_file(ec))
            if (!found || file < found->filename().string()) found = it->path();
    }
    return found;
}

TransferListImpl* asImpl(zor::TransferList* list) { return static_cast<TransferListImpl*>(list); }

// Copies n bytes, for sizeof(Word) <= n <= 2 * sizeof(Word): the first and the last word.
template <class Word>
inline void copyEnds(char* dest, const char* src, size_t n) {
    Word head, tail;
    std::memcpy(&head, src, sizeof(Word));
    std::memcpy(&tail, src + n - sizeof(Word), sizeof(Word));
    std::memcpy(dest + n - sizeof(Word), &tail, sizeof(Word));
    std::memcpy(dest, &head, sizeof(Word));
}

// Copies n bytes; values of 4 to 16 bytes (numbers, short texts) without a call.
inline void copyValue(char* dest, const char* src, size_t n) {
    if (n >= 8 && n <= 16)
        copyEnds<uint64_t>(dest, src, n);
    else if (n >= 4 && n < 8)
        copyEnds<uint32_t>(dest, src, n);
    else
        std::memcpy(dest, src, n);
}

// Delivers table row `row` into every bound area of the list.
inline void deliverRow(const TransferListImpl& list, size_t row) {
    for (const TransferBinding& b : list.bindings) {
        if (b.wholeNumber) {
            std::memcpy(b.dest, reinterpret_cast<const double*>(b.values) + row, 8);
            continue;
        }
        copyValue(b.dest, b.values + row * static_cast<size_t>(b.stride), static_cast<size_t>(b.copied));
        if (b.blanks > 0) std::memset(b.dest + b.copied, ' ', static_cast<size_t>(b.blanks));
    }
}

// The routine a module calls through the list: OpenDataSet::deliver.
int32_t deliverRoutine(zor::TransferList* list, int32_t) {
    const auto* impl = asImpl(list);
    const int64_t row = impl->owner->currentRow();
    if (row < 0) return zor::HOST_END_OF_ITERATION;
    deliverRow(*impl, static_cast<size_t>(row));
    return zor::kStatusOk;
}

}  // namespace

void resetProgramRun() {
    Registry& r = registry();
    forgetFound();
    r.open.clear();
    r.loaded.clear();
    r.notedInStep.clear();
    r.libraries.clear();
    r.last.reset();
    setMissingCharacter('.');
    installParserDataAccess();
}

void defineLibrary(std::string_view name, const fs::path& folder) { registry().libraries[upperCase(name)] = folder; }

std::optional<fs::path> libraryFolder(std::string_view name) {
    auto it = registry().libraries.find(upperCase(name));
    if (it == registry().libraries.end()) return std::nullopt;
    return it->second;
}

std::string canonicalName(std::string_view name) {
    name = trimBlanks(name);
    auto dot = name.find('.');
    if (dot == std::string_view::npos) return "WORK." + upperCase(name);
    return upperCase(name);
}

namespace {

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Columns the current step's text names (the name as a whole word, case-blind): the values a
// step converts when it loads a file. A column reached another way (a variable list, another
// step) is converted when it is first read. No step text: every column.
ColumnFilter namedInStep() {
    const std::string& text = stepText();
    if (text.empty()) return nullptr;
    return [upper = upperCase(text)](std::string_view name) {
        const std::string wanted = upperCase(name);
        for (size_t at = upper.find(wanted); at != std::string::npos; at = upper.find(wanted, at + 1)) {
            const size_t end = at + wanted.size();
            if ((at == 0 || !isNameChar(upper[at - 1])) && (end == upper.size() || !isNameChar(upper[end]))) return true;
        }
        return false;
    };
}

// A hint as a sentence of its own after a reason ("" when there is none).
std::string withHint(const std::string& hint) { return hint.empty() ? hint : "." + hint; }

// " Did you mean X?" for the data set of `folder` spelt closest to `member` ("" when none).
std::string closeMember(const fs::path& folder, std::string_view member) {
    std::vector<std::string> members;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& p = entry.path();
        std::string extension = p.extension().string();
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension == ".csv") members.push_back(p.stem().string());
        if (members.size() >= 10000) break;  // a folder of many files: the first ones
    }
    std::sort(members.begin(), members.end());
    return zor::spelling::didYouMean(member, members);
}

// A file of the folder named as the member with another extension (units.tsv for data=units):
// what it is and how it is read, "" when there is none.
std::string otherFileOfMember(const fs::path& folder, std::string_view member) {
    std::error_code ec;
    std::vector<std::string> found;
    size_t looked = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end && looked < 10000; it.increment(ec), ++looked) {
        const fs::path& p = it->path();
        // Any other file of the member's name but its sidecar (units.json).
        const std::string extension = p.extension().string();
        if (equalsCaseBlind(p.stem().string(), member) && !extension.empty() && !equalsCaseBlind(extension, ".csv") &&
            !equalsCaseBlind(extension, ".json"))
            found.push_back(p.filename().string());
    }
    if (found.empty()) return {};
    std::sort(found.begin(), found.end());
    const std::string& file = found.front();
    std::string extension = upperCase(fs::path(file).extension().string());
    const std::string csv = std::string(member) + ".csv";
    std::string how;
    if (extension == ".TSV" || extension == ".TAB")
        how = "a file of values separated by tabs; save it with commas between values as " + csv;
    else if (extension == ".TXT" || extension == ".DAT")
        how = "a text file; if its values are separated by commas, name it " + csv + ", else save it so as " + csv;
    else
        how = "a file of a kind the reader does not take; save its data as CSV (values separated by commas, UTF-8) as " + csv;
    return "the folder holds " + file + ", " + how;
}

std::shared_ptr<Table> loadMember(std::string_view name) {
    std::string canonical = canonicalName(name);
    auto dot = canonical.find('.');
    std::string lib = canonical.substr(0, dot), member = canonical.substr(dot + 1);
    if (!isName(lib) || !isName(member) || member.find('.') != std::string::npos)
        failDataSet(std::string(trimBlanks(name)), "not a valid data-set name");
    auto folder = libraryFolder(lib);
    if (!folder) {
        std::vector<std::string> defined;
        for (const auto& [name, where] : registry().libraries) defined.push_back(name);
        // "data=people.csv": the file's name where the data set's is wanted.
        if (member == "CSV" || member == "JSON") {
            const std::string named(trimBlanks(name).substr(0, trimBlanks(name).find('.')));
            failDataSet(std::string(trimBlanks(name)), "a data set is named without its file's extension: data=" + named +
                                                           " reads " + named + ".csv (data=" + std::string(trimBlanks(name)) +
                                                           " names library " + lib + ", which is not defined)");
        }
        failDataSet(canonical, "library " + lib + " is not defined" + withHint(zor::spelling::didYouMean(lib, defined)));
    }
    std::string memberAsWritten(trimBlanks(name).substr(trimBlanks(name).find('.') == std::string_view::npos
                                                            ? 0
                                                            : trimBlanks(name).find('.') + 1));
    auto csv = findFile(*folder, memberAsWritten, ".csv");
    if (!csv) {
        // Something that is not a file under the name (a FIFO, a device, a folder) is not read.
        const fs::path named = *folder / (memberAsWritten + ".csv");
        const auto kind = files::foreignKind(named, true);
        const auto link = kind ? std::nullopt : files::brokenLink(named);
        if (!kind && !link)
            if (const std::string other = otherFileOfMember(*folder, memberAsWritten); !other.empty())
                failDataSet(canonical, named.string() + ": no such file; " + other);
        failDataSet(canonical, named.string() + (kind   ? ": the file is " + *kind + ", not a regular file"
                                                 : link ? ": the file is " + *link
                                                        : ": no such file" + withHint(closeMember(*folder, memberAsWritten))));
    }
    std::error_code ec;
    std::string key = fs::weakly_canonical(*csv, ec).string();
    if (ec) key = csv->string();
    Registry& r = registry();
    auto it = r.loaded.find(key);
    if (it != r.loaded.end()) return it->second;
    std::shared_ptr<Table> table = loadCsv(*csv, canonical, namedInStep());
    r.loaded[key] = table;
    return table;
}

// The notes on how a loaded file's columns were read, for the columns the step names (all of
// them outside a step's text): once a step for each table.
void logColumnNotes(const Table& table) {
    if (table.notes.empty()) return;
    Registry& r = registry();
    const int step = currentStep();
    auto [it, first] = r.notedInStep.emplace(&table, step);
    if (!first && it->second == step) return;
    it->second = step;
    // A column the step names as a value: the name as a whole word, not an option's name
    // (followed by "=").
    const std::string text = upperCase(stepText());
    auto named = [&text](std::string_view name) {
        if (text.empty()) return true;
        const std::string wanted = upperCase(name);
        for (size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) {
            size_t end = at + wanted.size();
            if ((at > 0 && isNameChar(text[at - 1])) || (end < text.size() && isNameChar(text[end]))) continue;
            while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end]))) ++end;
            if (end == text.size() || text[end] != '=') return true;
        }
        return false;
    };
    for (const Table::ColumnNote& note : table.notes)
        if (note.column == Table::kWholeTable || named(table.columns[note.column].name)) logMessage(note.id, note.inserts);
}

OpenDataSet* adopt(OpenDataSet* ds) {
    registry().open.emplace_back(ds);
    return ds;
}

}  // namespace

OpenDataSet* openTable(std::shared_ptr<Table> table, std::string_view name) {
    std::unique_ptr<OpenDataSet> ds(DataSetAccess::create());
    ds->name_ = std::string(name);
    ds->table_ = std::move(table);
    ds->vars_.resize(ds->table_->columns.size());
    std::iota(ds->vars_.begin(), ds->vars_.end(), 0);
    for (int32_t key : ds->table_->sortedBy) ds->sortKeys_.push_back(key);
    ds->resetView(0, std::nullopt);
    return adopt(ds.release());
}

OpenDataSet* openDataSet(std::string_view name, const DataSetOptions& options) {
    std::shared_ptr<Table> table = loadMember(name);
    logColumnNotes(*table);
    std::unique_ptr<OpenDataSet> ds(DataSetAccess::create());
    ds->name_ = canonicalName(name);
    ds->table_ = table;
    ds->vars_.resize(table->columns.size());
    std::iota(ds->vars_.begin(), ds->vars_.end(), 0);
    if (options.hasKeep || !options.drop.empty()) {
        std::vector<char> keep(table->columns.size(), options.hasKeep ? 0 : 1);
        for (int32_t n : ds->resolve(options.keep)) keep[ds->vars_[n - 1]] = 1;
        for (int32_t n : ds->resolve(options.drop)) keep[ds->vars_[n - 1]] = 0;
        std::vector<int> vars;
        for (int c : ds->vars_)
            if (keep[c]) vars.push_back(c);
        ds->vars_ = std::move(vars);
    }
    // The recorded order holds as far as its keys are still variables of this handle.
    for (int32_t key : table->sortedBy) {
        int column = std::abs(key) - 1;
        auto it = std::find(ds->vars_.begin(), ds->vars_.end(), column);
        if (it == ds->vars_.end()) break;
        int32_t number = static_cast<int32_t>(it - ds->vars_.begin()) + 1;
        ds->sortKeys_.push_back(key < 0 ? -number : number);
    }
    ds->resetView(options.skipRows, options.maxRows);
    return adopt(ds.release());
}

OpenDataSet* openDataSet(std::string_view name, std::string_view optionsText) {
    return openDataSet(name, parseDataSetOptions(optionsText));
}

OpenDataSet* openWorkDataSet(std::string_view name) {
    auto table = std::make_shared<Table>();
    std::unique_ptr<OpenDataSet> ds(DataSetAccess::create());
    ds->name_ = upperCase(trimBlanks(name));
    ds->work_ = true;
    ds->table_ = table;
    ds->resetView(0, std::nullopt);
    return adopt(ds.release());
}

const zor::DataSet* detail::foundHandle = nullptr;
OpenDataSet* detail::foundOpen = nullptr;

OpenDataSet* detail::findListed(const zor::DataSet* handle) {
    if (handle == nullptr) return nullptr;
    for (const auto& ds : registry().open) {
        if (static_cast<const zor::DataSet*>(ds.get()) == handle) {
            foundHandle = handle;
            foundOpen = ds.get();
            return foundOpen;
        }
    }
    return nullptr;
}

TransferListImpl* findTransferList(const zor::TransferList* handle) {
    if (handle == nullptr) return nullptr;
    for (const auto& ds : registry().open)
        if (TransferListImpl* list = ds->ownTransferList(handle)) return list;
    return nullptr;
}

void closeDataSet(OpenDataSet* ds) {
    forgetFound();
    Registry& r = registry();
    auto& open = r.open;
    auto it = std::find_if(open.begin(), open.end(), [&](const auto& p) { return p.get() == ds; });
    if (it == open.end()) return;
    const Table* table = &(*it)->table();
    open.erase(it);
    // A file's contents that no open data set and no other table reads any more are let go
    // (only the loaded files still hold them): a step that closes the data set once it
    // has read it (an annotation data set turned into template text) gives its memory back
    // before it draws, and a later step reads the file again.
    for (auto loaded = r.loaded.begin(); loaded != r.loaded.end(); ++loaded) {
        if (loaded->second.get() != table) continue;
        if (loaded->second.use_count() == 1) {
            r.notedInStep.erase(table);
            r.loaded.erase(loaded);
            // What reading the file left free in the heap goes back to the system with it.
            ::malloc_trim(0);
        }
        break;
    }
}

void closeStepDataSets() {
    forgetFound();
    registry().open.clear();
}

namespace {
std::atomic<int64_t> sorts{0};
}  // namespace

void countSort() { ++sorts; }
int64_t sortsMade() { return sorts; }

int64_t rowsLeftToRead() {
    for (const auto& ds : registry().open)
        if (ds.get() == OpenDataSet::readLast()) return ds->rowsLeft();
    return 0;
}

void setLastDataSet(std::string name) { registry().last = std::move(name); }
std::optional<std::string> lastDataSet() { return registry().last; }

// ---- OpenDataSet ----

void OpenDataSet::resetView(int64_t skip, std::optional<int64_t> maxRows) {
    const auto rows = static_cast<int64_t>(table_->rows);
    skip = std::clamp<int64_t>(skip, 0, rows);
    first_ = static_cast<size_t>(skip);
    afterSkip_ = rows - skip;
    maxRows_ = maxRows ? std::max<int64_t>(*maxRows, 0) : -1;
    count_ = maxRows ? std::min(afterSkip_, maxRows_) : afterSkip_;
    byKeys_.clear();
    byNotSorted_ = false;
    computeGroups();
    rewind();
}

int32_t OpenDataSet::findVariable(std::string_view name) const {
    name = trimTrailingBlanks(name);
    for (size_t i = 0; i < vars_.size(); ++i)
        if (equalsCaseBlind(table_->columns[vars_[i]].name, name)) return static_cast<int32_t>(i) + 1;
    return 0;
}

zor::VariableInfo* OpenDataSet::variableInfo(int32_t number) {
    if (number < 1 || number > variableCount()) return nullptr;
    auto& slot = infos_[number];
    if (slot) return slot.get();
    slot = std::make_unique<zor::VariableInfo>();
    zor::VariableInfo* v = slot.get();
    const Column& c = columnInfo(number);
    v->formatWidth = c.format.width;
    v->formatDecimals = c.format.decimals;
    v->storedLength = c.length;
    v->nameLength = static_cast<int16_t>(c.name.size());
    v->labelLength = c.hasLabel ? static_cast<int16_t>(std::min<size_t>(c.label.size(), 32767)) : 0;
    v->type = static_cast<uint8_t>(c.type);
    v->number = number;
    v->name = c.name.c_str();
    v->label = c.hasLabel ? c.label.c_str() : nullptr;
    v->formatName = c.format.name.c_str();
    v->formatNameLength = static_cast<int16_t>(c.format.name.size());
    return v;
}

bool OpenDataSet::gave(const zor::VariableInfo* info) const {
    const auto it = infos_.find(info->number);
    return it != infos_.end() && it->second.get() == info;
}

int32_t columnFlagsOf(const zor::VariableInfo* info) {
    if (info == nullptr) return 0;
    for (const auto& ds : registry().open)
        if (ds->gave(info)) return ds->columnInfo(info->number).columnFlags;
    return 0;
}

int64_t OpenDataSet::observationLength() const {
    int64_t total = 0;
    for (int c : vars_) total += table_->columns[c].length;
    return total;
}

int64_t OpenDataSet::groupEnd() const {
    if (groupCurrent()) return group_ + 1 < groupCount() ? groupStarts_[group_ + 1] : count_;
    return count_;
}

void OpenDataSet::rewind() {
    group_ = -1;
    cursor_ = 0;
    current_ = -1;
    readEnd_ = groupEnd();
}

TransferListImpl* OpenDataSet::newTransferList() {
    auto list = std::make_unique<TransferListImpl>();
    list->deliver = &deliverRoutine;
    list->owner = this;
    transfers_.push_back(std::move(list));
    return transfers_.back().get();
}

TransferListImpl* OpenDataSet::ownTransferList(const zor::TransferList* handle) const {
    for (const auto& list : transfers_)
        if (static_cast<const zor::TransferList*>(list.get()) == handle) return list.get();
    return nullptr;
}

bool OpenDataSet::bind(TransferListImpl* list, int32_t variable, void* dest, int32_t length) {
    if (variable < 1 || variable > variableCount() || dest == nullptr || length <= 0) return false;
    const int column = vars_[variable - 1];
    table_->ensureValues(static_cast<size_t>(column));
    const Column& col = table_->columns[column];
    TransferBinding b{static_cast<char*>(dest)};
    if (col.numeric()) {
        // The double's top bytes (on this little-endian layout, its last ones) when fewer than 8.
        b.stride = 8;
        b.copied = std::min(length, 8);
        b.values = reinterpret_cast<const char*>(col.numbers.data()) + (8 - b.copied);
        b.wholeNumber = b.copied == 8;
    } else {
        b.values = col.chars.data();
        b.stride = col.length;
        b.copied = std::min(length, col.length);
        b.blanks = length - b.copied;
    }
    list->bindings.push_back(b);
    return true;
}

bool OpenDataSet::deliver(const TransferListImpl* list) const {
    const int64_t row = currentRow();
    if (row < 0) return false;
    deliverRow(*list, static_cast<size_t>(row));
    return true;
}

// ---- BY groups ----

namespace {
// Order of two rows of a column: <0 when a comes first, >0 when b does (numeric missing values
// first, text by its bytes with trailing blanks left out).
int compareViewRows(const ColumnView& col, size_t a, size_t b) {
    if (col.numeric()) {
        const double x = col.number(a), y = col.number(b);
        const bool mx = isMissing(x), my = isMissing(y);
        if (mx || my) return mx && my ? 0 : mx ? -1 : 1;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const int c = trimTrailingBlanks(col.text(a)).compare(trimTrailingBlanks(col.text(b)));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}
}  // namespace

std::vector<ColumnView> OpenDataSet::keyViews(const std::vector<int32_t>& keys) {
    std::vector<ColumnView> views;
    for (int32_t key : keys) views.push_back(table_->view(static_cast<size_t>(vars_[std::abs(key) - 1])));
    return views;
}

void OpenDataSet::computeGroups() {
    groupStarts_.clear();
    if (byKeys_.empty()) {
        groupStarts_.push_back(0);  // one group, empty when there are no observations
        return;
    }
    // A group starts where a key's value changes: texts are blank-padded to one length, so
    // equal bytes are equal values.
    const std::vector<ColumnView> views = keyViews(byKeys_);
    groupStarts_ = itemsWhere(count_, [&](int64_t i) {
        if (i == 0) return true;
        const size_t a = first_ + i - 1, b = first_ + i;
        for (const ColumnView& v : views)
            if (v.numeric() ? compareViewRows(v, a, b) != 0 : !v.sameText(a, b)) return true;
        return false;
    });
}

void OpenDataSet::defineBy(std::vector<int32_t> keys, bool notSorted, bool checkOrder) {
    for (int32_t key : keys)
        if (key == 0 || std::abs(key) > variableCount())
            throw DataError(msg::m990_3, {std::string("variable number ") + std::to_string(key)});
    const std::vector<ColumnView> views = keyViews(keys);
    if (checkOrder && !notSorted) {
        // The key out of order at row i, if any (0 when the row follows the one before).
        auto outOfOrder = [&](int64_t i) -> int32_t {
            for (size_t k = 0; k < keys.size(); ++k) {
                const int32_t key = keys[k];
                const int ascending = compareViewRows(views[k], first_ + i - 1, first_ + i);
                const int c = key < 0 ? -ascending : ascending;
                if (c < 0) return 0;
                if (c > 0) return key;
            }
            return 0;
        };
        const int64_t late = firstItemWhere(count_, [&](int64_t i) { return i > 0 && outOfOrder(i) != 0; });
        if (late > 0)
            throw DataError(msg::m990_8, {columnInfo(std::abs(outOfOrder(late))).name, static_cast<int64_t>(first_) + late + 1});
    }
    byKeys_ = std::move(keys);
    byNotSorted_ = notSorted;
    computeGroups();
    rewind();
}

bool OpenDataSet::nextGroup() {
    if (group_ + 1 < groupCount()) {
        ++group_;
        cursor_ = groupStarts_[group_];
        current_ = -1;
        readEnd_ = groupEnd();
        return true;
    }
    group_ = groupCount();
    cursor_ = count_;
    current_ = -1;
    readEnd_ = groupEnd();
    return false;
}

void OpenDataSet::rewindGroups(int32_t code) {
    if (code == zor::kRewindGroupStart) {
        if (groupCurrent()) cursor_ = groupStarts_[group_], current_ = -1;
        else if (group_ < 0) cursor_ = 0, current_ = -1;
        return;
    }
    rewind();
}

const std::string& OpenDataSet::byLine() {
    byLine_.clear();
    if (byKeys_.empty() || !groupCurrent()) return byLine_;
    const size_t row = first_ + static_cast<size_t>(groupStarts_[group_]);
    for (int32_t key : byKeys_) {
        const Column& col = column(std::abs(key));
        if (!byLine_.empty()) byLine_ += ' ';
        byLine_ += col.name + "=" + formatForDisplay(col, row);
    }
    return byLine_;
}

bool OpenDataSet::substituteTitle(char* text, int32_t& length, int32_t capacity) {
    if (text == nullptr || length <= 0 || byKeys_.empty() || !groupCurrent()) return false;
    const std::string_view in(text, static_cast<size_t>(length));
    const size_t row = first_ + static_cast<size_t>(groupStarts_[group_]);
    auto keyIndexByName = [&](std::string_view name) -> int {
        for (size_t k = 0; k < byKeys_.size(); ++k)
            if (equalsCaseBlind(column(std::abs(byKeys_[k])).name, trimBlanks(name))) return static_cast<int>(k);
        return -1;
    };
    auto startsWith = [&](size_t at, std::string_view word) {
        return in.size() - at >= word.size() && equalsCaseBlind(in.substr(at, word.size()), word);
    };
    // A placeholder at `at`: its text into out and its length; 0 when there is none.
    auto placeholder = [&](size_t at, std::string& out) -> size_t {
        if (startsWith(at, "#GROUPLINE")) {
            out += byLine();
            return 10;
        }
        for (std::string_view word : {std::string_view("#VALUE"), std::string_view("#NAME")}) {
            if (!startsWith(at, word)) continue;
            size_t j = at + word.size();
            int key = -1;
            if (j < in.size() && std::isdigit(static_cast<unsigned char>(in[j]))) {
                int n = 0;
                while (j < in.size() && std::isdigit(static_cast<unsigned char>(in[j])) && n < 100000)
                    n = n * 10 + (in[j++] - '0');
                if (n >= 1 && n <= static_cast<int>(byKeys_.size())) key = n - 1;
            } else if (j < in.size() && in[j] == '(') {
                size_t close = in.find(')', j);
                if (close != std::string_view::npos) {
                    key = keyIndexByName(in.substr(j + 1, close - j - 1));
                    j = close + 1;
                }
            }
            if (key < 0) return 0;
            const Column& col = column(std::abs(byKeys_[key]));
            out += word == "#VALUE" ? formatForDisplay(col, row) : col.name;
            return j - at;
        }
        return 0;
    };
    std::string out;
    bool changed = false;
    for (size_t i = 0; i < in.size();) {
        size_t used = in[i] == '#' ? placeholder(i, out) : 0;
        if (used > 0) {
            i += used;
            changed = true;
        } else {
            out += in[i++];
        }
    }
    if (!changed) return false;
    const auto n = static_cast<int32_t>(std::min<size_t>(out.size(), static_cast<size_t>(std::max(capacity, 0))));
    std::memcpy(text, out.data(), static_cast<size_t>(n));
    length = n;
    return true;
}

// ---- sorting into a work data set ----

namespace {

// One rank a row, for the rows of one sort key (not cleared before it is written).
using RowRanks = LargeArray<uint32_t>;

// Rank of each of `n` codes: the codes in the order `before` gives, equal ones (`same`) one rank.
// `distinct` receives the number of ranks.
template <class Before, class Same>
std::vector<uint32_t> rankCodes(size_t n, Before before, Same same, size_t& distinct) {
    std::vector<uint32_t> byValue(n);
    std::iota(byValue.begin(), byValue.end(), 0u);
    std::sort(byValue.begin(), byValue.end(), before);
    std::vector<uint32_t> rankOf(n);
    uint32_t rank = 0;
    for (size_t k = 0; k < n; ++k) {
        if (k > 0 && !same(byValue[k - 1], byValue[k])) ++rank;
        rankOf[byValue[k]] = rank;
    }
    distinct = n == 0 ? 0 : rank + 1;
    return rankOf;
}

// Each row's rank among the distinct values of one sort key (rows first .. first + count of the
// column), equal values one rank: numeric missing values first (every missing value one rank, -0
// the same as 0), text by its bytes with trailing blanks left out; descending reverses the ranks.
// `distinct` receives the number of ranks. The rows are coded by their stored bytes first; only
// the distinct values are then compared.
RowRanks keyRanks(const ColumnView& col, size_t first, size_t count, bool descending, size_t& distinct) {
    RowRanks codes = makeLargeArray<uint32_t>(count);
    const std::vector<size_t> firstRows = codeColumn(col, first, count, codes.get());
    std::vector<uint32_t> rankOf;
    if (col.numeric()) {
        auto number = [&](uint32_t c) { return col.number(first + firstRows[c]); };
        auto before = [&](uint32_t a, uint32_t b) {
            const double x = number(a), y = number(b);
            const bool mx = isMissing(x), my = isMissing(y);
            if (mx || my) return mx && !my;
            const bool nx = std::isnan(x), ny = std::isnan(y);
            if (nx || ny) return ny && !nx;
            return x < y;
        };
        auto same = [&](uint32_t a, uint32_t b) {
            const double x = number(a), y = number(b);
            if (isMissing(x) || isMissing(y)) return isMissing(x) && isMissing(y);
            if (x == y) return true;                    // -0 and 0 too
            return std::memcmp(&x, &y, sizeof x) == 0;  // a not-a-number value: its bits
        };
        rankOf = rankCodes(firstRows.size(), before, same, distinct);
    } else {
        auto text = [&](uint32_t c) { return trimTrailingBlanks(col.text(first + firstRows[c])); };
        rankOf = rankCodes(firstRows.size(), [&](uint32_t a, uint32_t b) { return text(a) < text(b); },
                           [&](uint32_t a, uint32_t b) { return text(a) == text(b); }, distinct);
    }
    for (size_t r = 0; r < count; ++r)
        codes[r] = descending ? static_cast<uint32_t>(distinct - 1 - rankOf[codes[r]]) : rankOf[codes[r]];
    return codes;
}

// Each row's rank as the number of the run of equal values it belongs to, runs counted in row
// order from 0; `distinct` receives the number of runs.
RowRanks runRanks(const ColumnView& col, size_t first, size_t count, size_t& distinct) {
    RowRanks codes = makeLargeArray<uint32_t>(count);
    uint32_t run = 0;
    for (size_t r = 0; r < count; ++r) {
        if (r > 0 && (col.numeric() ? compareViewRows(col, first + r - 1, first + r) != 0
                                    : !col.sameText(first + r - 1, first + r)))
            ++run;
        codes[r] = run;
    }
    distinct = count == 0 ? 0 : size_t{run} + 1;
    return codes;
}

// Row numbers (relative to the first readable row) in the order of the ranked keys, stable: one
// counting sort a key, the last key first.
template <class Index>
UnclearedVector<Index> sortedOrder(const std::vector<RowRanks>& ranks, const std::vector<size_t>& distinct,
                                   size_t count) {
    UnclearedVector<Index> order(count), next(ranks.empty() ? 0 : count);
    std::iota(order.begin(), order.end(), Index{0});
    std::vector<size_t> starts;
    for (size_t k = ranks.size(); k-- > 0;) {
        const uint32_t* rank = ranks[k].get();
        starts.assign(distinct[k] + 1, 0);
        for (Index r : order) ++starts[rank[r] + 1];
        for (size_t v = 1; v < starts.size(); ++v) starts[v] += starts[v - 1];
        for (Index r : order) next[starts[rank[r]]++] = r;
        order.swap(next);
    }
    return order;
}

// Column `c` of `out` from column `source` of `input`, row r of out being row first + order[r].
template <class Index>
void gatherColumn(Table& input, int source, size_t first, const UnclearedVector<Index>& order, Table& out,
                  size_t c) {
    input.ensureValues(static_cast<size_t>(source));
    const Column& src = input.columns[static_cast<size_t>(source)];
    Column& col = out.columns[c];
    const auto rows = static_cast<int64_t>(order.size());
    const int parts = partsFor(rows, int64_t{1} << 20);
    if (src.numeric()) {
        col.numbers.resize(order.size());
        inParts(0, rows, parts, [&](int, int64_t from, int64_t to) {
            for (auto r = static_cast<size_t>(from); r < static_cast<size_t>(to); ++r)
                col.numbers[r] = src.numbers[first + order[r]];
        });
    } else {
        const auto len = static_cast<size_t>(src.length);
        col.chars.resize(order.size() * len);
        inParts(0, rows, parts, [&](int, int64_t from, int64_t to) {
            for (auto r = static_cast<size_t>(from); r < static_cast<size_t>(to); ++r)
                std::memcpy(col.chars.data() + r * len, src.chars.data() + (first + order[r]) * len, len);
        });
    }
    col.deferred = false;
}

}  // namespace

// The sort orders row numbers, never rows: each key's values become small integer ranks, the
// rows are ordered by counting sorts over the ranks, and each column of the sorted data set is
// gathered through that order only when a step first reads it.
bool OpenDataSet::sortFrom(OpenDataSet& input, std::span<const int32_t> entries) {
    if (!isWork()) return false;
    std::vector<int32_t> keys;
    std::vector<bool> byRuns;
    bool descending = false, runs = false;
    for (int32_t e : entries) {
        if (e == zor::kSortDescendingMarker || e == zor::kSortRunsMarker) {
            (e == zor::kSortRunsMarker ? runs : descending) = true;
            continue;
        }
        if (e < 1 || e > input.variableCount()) return false;
        keys.push_back(descending ? -e : e);
        byRuns.push_back(runs);
        descending = runs = false;
    }
    if (descending || runs) return false;  // a marker with no variable after it

    const auto count = static_cast<size_t>(input.count_);
    std::vector<RowRanks> ranks;
    std::vector<size_t> distinct;
    for (size_t k = 0; k < keys.size(); ++k) {
        size_t n = 0;
        const ColumnView view = input.columnView(std::abs(keys[k]));
        ranks.push_back(byRuns[k] ? runRanks(view, input.first_, count, n)
                                  : keyRanks(view, input.first_, count, keys[k] < 0, n));
        distinct.push_back(n);
    }
    // The data are sorted by the keys before the first one ordered by its runs.
    const auto sortedKeys = std::find(byRuns.begin(), byRuns.end(), true) - byRuns.begin();
    keys.resize(static_cast<size_t>(sortedKeys));

    auto out = std::make_shared<Table>();
    out->label = input.table_->label;
    out->rows = count;
    out->sideDataAllowed = input.table_->sideDataAllowed;
    out->validateVariables = input.table_->validateVariables;
    out->sortedBy = keys;
    out->columns.reserve(input.vars_.size());
    for (int c : input.vars_) {
        const Column& src = input.table_->columns[c];
        Column col;
        col.name = src.name;
        col.label = src.label;
        col.hasLabel = src.hasLabel;
        col.type = src.type;
        col.length = src.length;
        col.format = src.format;
        col.unusable = src.unusable;
        col.columnFlags = src.columnFlags;
        col.deferred = true;
        out->columns.push_back(std::move(col));
    }
    // The sorted table keeps the input's table and the order: its columns are read through the
    // order (Table::view), or gathered when a reader needs a column of its own.
    if (count <= std::numeric_limits<uint32_t>::max()) {
        auto reordered = std::make_shared<RowOrder>();
        reordered->source = input.table_;
        reordered->vars = input.vars_;
        reordered->first = input.first_;
        reordered->order = sortedOrder<uint32_t>(ranks, distinct, count);
        out->reordered = reordered;
        out->loadColumn = [reordered](Table& t, size_t c) {
            gatherColumn(*reordered->source, reordered->vars[c], reordered->first, reordered->order, t, c);
        };
    } else {
        out->loadColumn = [source = input.table_, vars = input.vars_, first = input.first_,
                           order = std::make_shared<const UnclearedVector<uint64_t>>(
                               sortedOrder<uint64_t>(ranks, distinct, count))](Table& t, size_t c) {
            gatherColumn(*source, vars[c], first, *order, t, c);
        };
    }

    infos_.clear();
    for (auto& list : transfers_) list->bindings.clear();  // bound to the former contents
    work_ = true;
    table_ = out;
    vars_.resize(out->columns.size());
    std::iota(vars_.begin(), vars_.end(), 0);
    sortKeys_ = keys;
    resetView(0, std::nullopt);
    return true;
}

}  // namespace minihost::data
