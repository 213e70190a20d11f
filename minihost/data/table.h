// In-memory data set contents: one column per variable, values held column by column so a
// pass over the observations touches only the bound columns, never re-parses text.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "minihost/support/large_buffer.h"
#include "minihost/data/missing_value.h"
#include "minihost/support/text_util.h"
#include "minihost/supervisor/host.h"
#include "zor/records.h"

namespace minihost::data {

// An error of the data layer: catalogue message 990/<number> with its inserts. Raised inside
// minihost only; the services and the parser adapter turn it into a log message and a status.
class DataError : public std::runtime_error {
public:
    DataError(msg::Id id, std::vector<Insert> inserts);
    msg::Id id() const { return id_; }
    int number() const { return id_.number; }
    const std::vector<Insert>& inserts() const { return inserts_; }

private:
    msg::Id id_;
    std::vector<Insert> inserts_;
};

// Writes the error's message to the log (message set 990).
void logError(const DataError& error);

// 990/4: data set or file not found, not readable or malformed.
[[noreturn]] void failDataSet(std::string_view what, std::string reason);

enum class VarType : uint8_t { Numeric = zor::kVarNumeric, Character = zor::kVarCharacter };

// A variable's format as written "name w.d": name upper case ("" none, "F" for "8.2",
// "$" for "$10."), width and decimals 0 when not given.
struct FormatSpec {
    std::string name;
    int16_t width = 0;
    int16_t decimals = 0;
    bool empty() const { return name.empty(); }
};

// Column values live in large buffers (see large_buffer.h): filling a column of a million
// observations takes a few page faults instead of thousands.
using NumberValues = support::UnclearedVector<double>;
using TextValues = support::UnclearedVector<char>;

struct Column {
    std::string name;
    std::string label;
    bool hasLabel = false;
    VarType type = VarType::Numeric;
    int32_t length = 8;  // stored length: numeric 3..8, character bytes
    FormatSpec format;
    bool unusable = false;
    // The flags of the output column a data set made from an output item's table holds
    // (zor::kColumnFlag* bits): kept by tables made from it, given back to a data object the
    // data set is attached to. 0 for data read from files.
    int32_t columnFlags = 0;
    // Type and length known, values not converted yet (see Table::ensureValues).
    bool deferred = false;
    // Set when converting the deferred values failed (the file changed, say): the column stays
    // deferred without values and every later attempt to read it fails with this error.
    std::shared_ptr<const DataError> loadFailure;
    NumberValues numbers;  // numeric values, one per observation
    TextValues chars;      // character values, `length` blank-padded bytes per observation

    bool numeric() const { return type == VarType::Numeric; }
    double number(size_t row) const { return numbers[row]; }
    std::string_view text(size_t row) const { return {chars.data() + row * length, static_cast<size_t>(length)}; }
    // Whether two rows hold one text: values are blank-padded to one length, so their stored
    // bytes are equal exactly when the texts without trailing blanks are.
    bool sameText(size_t a, size_t b) const {
        return std::memcmp(chars.data() + a * length, chars.data() + b * length, static_cast<size_t>(length)) == 0;
    }
};

struct Table;

// How a table made from another one in another order (a sorted work data set) reads a column it
// has not gathered yet: its row r is row first + order[r] of column vars[c] of the source. The
// source's deferred columns are loaded through it, so it is held as a table that can change.
struct RowOrder {
    std::shared_ptr<Table> source;
    std::vector<int> vars;
    size_t first = 0;
    support::UnclearedVector<uint32_t> order;
};

// The values of a loaded column as a reader takes them: in place, or through a row order. Only a
// table hands one out, and only for a column whose values are there: a reader holding a view
// reads and never loads (so parts run side by side may share views). Name, type, length and
// format are those of the column read.
class ColumnView {
public:
    ColumnView() = default;  // no column: for a variable a reader does not have

    bool valid() const { return column_ != nullptr; }
    const Column& info() const { return *column_; }
    const uint32_t* order() const { return order_; }  // row r is row offset() + order()[r]; none: row r
    size_t offset() const { return offset_; }

    size_t at(size_t r) const { return order_ ? offset_ + order_[r] : r; }
    bool numeric() const { return column_->numeric(); }
    double number(size_t r) const { return column_->numbers[at(r)]; }
    std::string_view text(size_t r) const { return column_->text(at(r)); }
    bool sameText(size_t a, size_t b) const { return column_->sameText(at(a), at(b)); }

private:
    friend struct Table;
    explicit ColumnView(const Column* column, const uint32_t* order = nullptr, size_t offset = 0)
        : column_(column), order_(order), offset_(offset) {}
    const Column* column_ = nullptr;
    const uint32_t* order_ = nullptr;
    size_t offset_ = 0;
};

struct Table {
    std::string source;  // file the contents came from, for messages ("" for work data)
    std::string label;
    std::vector<Column> columns;
    size_t rows = 0;
    std::vector<int32_t> sortedBy;  // signed 1-based column numbers, negative descending
    bool sideDataAllowed = true;
    bool validateVariables = false;
    // A warning about how a column was read (a column read as text although most of its values
    // are numbers or dates): logged by each step that names the column.
    struct ColumnNote {
        size_t column = 0;
        msg::Id id{0, 0};
        std::vector<Insert> inserts;
    };
    std::vector<ColumnNote> notes;

    // Index of a column by name, case-blind; -1 when absent.
    int findColumn(std::string_view name) const;

    // Where the rows of a file begin: row `first` on line `line`, each row after it on the next
    // line until the next entry (a record whose quoted value holds a line break takes more).
    // Empty for a table of no file.
    struct LineStart {
        size_t first = 0;
        int64_t line = 0;
    };
    std::vector<LineStart> lineStarts;
    // The line of the file row `row` begins on; 0 when not known.
    int64_t lineOf(size_t row) const;
    // Notes that row `row`, the next after those noted, begins on line `line`.
    void noteLine(size_t row, int64_t line) {
        if (lineStarts.empty() || lineStarts.back().line + static_cast<int64_t>(row - lineStarts.back().first) != line)
            lineStarts.push_back({row, line});
    }

    // A loaded file converts the values of the columns its first step names; the others are
    // checked (type, length, errors) but their values are converted only when a step first
    // reads one of them, all such columns in one more read of the file. The loader fills the
    // columns it converts and clears their `deferred`; it throws DataError when the file can no
    // longer be read as it was, leaving every column as it found it.
    std::function<void(Table&)> loadDeferred;
    // A table made from another one (a sorted work data set) converts its columns one at a
    // time instead, each when a step first reads it.
    std::function<void(Table&, size_t)> loadColumn;
    // Set for a table in another order of another one: its columns can be read through the order
    // (view) without being gathered.
    std::shared_ptr<const RowOrder> reordered;

    // Makes the values of column `index` readable. DataError 990/4 when the file can no longer
    // be read as it was: the columns that load would have filled are marked failed (loadFailure)
    // and every later call for one of them throws that error again. Any other failure (memory)
    // leaves them deferred, to be loaded by a later call.
    void ensureValues(size_t index);
    // Column `index` to read: through the row order while it is not gathered (when its source
    // column is read in place), else its own values, made readable first.
    ColumnView view(size_t index);
    // The view of column `index` when its values are readable now; nullopt when reading it would
    // load something. Loads nothing, changes nothing.
    std::optional<ColumnView> loadedView(size_t index) const;
    bool readable(size_t index) const { return loadedView(index).has_value(); }

private:
    // Runs the whole-file loader; marks the columns it leaves deferred failed when it throws
    // DataError.
    void loadDeferredColumns();
};

}  // namespace minihost::data
