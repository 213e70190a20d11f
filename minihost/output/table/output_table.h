// Produced tables: the snapshot an output item holds (columns with their attributes, rows of
// fixed layout) and the value rules of output columns.
#pragma once
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "minihost/support/large_buffer.h"
#include "minihost/data/missing_value.h"
#include "zor/output.h"
#include "zor/records.h"

namespace minihost::data {
struct Table;
}

namespace minihost::output {

// The attribute holding a column's own count of rows.
inline constexpr std::string_view kNobsAttribute = "___NOBS___";

// Value of a named column attribute, kept independently of the store it came from.
using AttributeValue = std::variant<double, int64_t, int32_t, zor::TextHandle, std::string>;

struct Attribute {
    std::string name;
    AttributeValue value;
};

struct TableColumn {
    std::string name;
    std::string label;            // "" none
    std::string format;           // format name, "" none
    int32_t type = zor::kColumnDouble;
    int32_t length = 8;           // value bytes
    int32_t width = 0;
    int32_t decimals = -1;
    int32_t flags = 0;
    int32_t offset = 0;           // in a row
    std::vector<Attribute> attributes;  // in the order they were set
};

// A table's rows in runs of equal class values: consecutive rows whose values of some columns
// have the same bytes make one run (rows come sorted by their class values, so a class is
// mostly one run); each distinct byte string is a key, numbered in the order its first row
// comes.
struct ClassRuns {
    struct Run {
        int64_t first = 0, past = 0;  // rows [first, past)
        int32_t key = 0;
    };
    std::vector<Run> runs;
    std::vector<int64_t> keyFirstRow;  // per key: the first row holding it
};

// What a table keeps worked out from its rows, so that every page of a panel graph drawn from the
// same rows reads it again instead of working it out. Entries are of kinds: a kind is a type
// naming the Key its entries are found by (ordered) and the Value they hold, so entries of one kind
// are found by keys of their own type and give values of their own type. The memo lives with the
// rows (OutputTable's SharedRows): the rows of a built table never change, so an entry holds as
// long as they live.
class TableMemo {
public:
    TableMemo() : store_(std::make_unique<Store>()) {}

    // The value of kind Kind under `key`: worked out by `make` (which gives a
    // std::shared_ptr<const Kind::Value>, possibly empty) when there is none. No lock is held
    // while `make` runs, so it may read other entries; two threads asking at once may both work a
    // value out, and the first kept is given to both.
    template <class Kind, class Make>
    std::shared_ptr<const typename Kind::Value> find(const typename Kind::Key& key, Make&& make) const;
    // Entries held now, of every kind.
    std::size_t size() const;

private:
    struct KindEntries {
        virtual ~KindEntries() = default;
        virtual std::size_t size() const = 0;
    };
    template <class Kind>
    struct Entries : KindEntries {
        std::map<typename Kind::Key, std::shared_ptr<const typename Kind::Value>> byKey;
        std::size_t size() const override { return byKey.size(); }
    };
    struct Store {
        std::mutex lock;
        std::unordered_map<std::type_index, std::unique_ptr<KindEntries>> kinds;
    };
    // The entries of a kind (held under its lock).
    template <class Kind>
    Entries<Kind>& entriesOf() const {
        std::unique_ptr<KindEntries>& kind = store_->kinds[std::type_index(typeid(Kind))];
        if (!kind) kind = std::make_unique<Entries<Kind>>();
        return static_cast<Entries<Kind>&>(*kind);  // held under typeid(Kind) only
    }
    std::unique_ptr<Store> store_;
};

// The positions of a table's columns by their names in upper case, made as names are looked
// for (columns are only ever added: those added since the last look are taken in then), so a
// look-up costs the same however many columns the table has. Copying one copies none (the
// copy's index is made again); moving it moves it.
class ColumnIndex {
public:
    ColumnIndex() : store_(std::make_unique<Store>()) {}
    ColumnIndex(const ColumnIndex&) : ColumnIndex() {}
    ColumnIndex(ColumnIndex&& other) noexcept : store_(std::exchange(other.store_, std::make_unique<Store>())) {}
    ColumnIndex& operator=(const ColumnIndex& other) {
        if (&other != this) store_ = std::make_unique<Store>();
        return *this;
    }
    ColumnIndex& operator=(ColumnIndex&& other) noexcept {
        if (&other != this) store_ = std::exchange(other.store_, std::make_unique<Store>());
        return *this;
    }
    // The first of `columns` named `name` (case-blind); -1 when none.
    int find(const std::vector<TableColumn>& columns, std::string_view name) const;

private:
    struct Store {
        std::mutex lock;
        std::unordered_map<std::string, int> first;  // upper-case name -> its first column
        std::size_t indexed = 0;                     // columns taken in
    };
    std::unique_ptr<Store> store_;
};

// Rows of a table (values made by resize are unset: every resize gives the value to fill with).
using RowBytes = support::UnclearedVector<char>;

// The rows of a built table and what is kept worked out from them. They never change, and every
// table made from them (an output item's, a render's, a picture's) holds the same bytes: nothing
// is copied, lent or given back.
struct SharedRows {
    RowBytes bytes;
    TableMemo memo;
};

// The rows of a render's computed columns, kept beside the data's rows instead of joined to them:
// rows of their own (mostly few: fit points, bins, statistics) holding the table's columns from
// `firstColumn` on, at the offsets the table gives them. What is kept worked out from a table of
// both parts lives here: an entry may read a computed column, so it belongs to the pair, never to
// the data's rows alone.
struct ComputedRows {
    RowBytes bytes;
    int64_t rows = 0;
    int32_t rowLength = 0;
    std::size_t firstColumn = 0;
    std::vector<char> emptyRow;  // every column's empty value at its offset (rowLength bytes)
    TableMemo memo;
};

// Where the cells of one column lie: row i's value at base + i * stride while i < count; from
// count up to the table's rows, the column's empty value at `empty` (only in a table of two
// parts, whose shorter part's columns are padded so).
struct ColumnCells {
    const char* base = nullptr;
    int64_t stride = 0;
    int64_t count = 0;
    const char* empty = nullptr;
    const char* at(int64_t i) const { return i < count ? base + i * stride : empty; }
};

// The columns of a built table, its own attributes and its row length: shared by its copies, never
// changed.
struct TableShape {
    std::vector<Attribute> attributes;  // of the table itself (the parent store of the columns' stores)
    std::vector<TableColumn> columns;
    int32_t rowLength = 0;
    ColumnIndex index;  // found names, kept as they are looked for
};

class TableBuilder;

// One built table: rows of rowLength() bytes, each column's value at its offset. Everything it
// holds is read only: a table has no member that changes it, and cannot be assigned to. Copies
// share its columns, attributes and rows (and what is kept worked out from them). Tables are made
// by a TableBuilder.
//
// A render's table whose plots computed columns has two parts: the data's rows, shared, hold the
// data columns, and rows of its own (ComputedRows) hold the computed ones; a column's cells past
// its part's rows are its empty value. Such a table is read cell by cell (cell(), cells()): it
// has no whole rows to hand out, and row() and bytes() throw.
class OutputTable {
public:
    // No columns, no rows.
    OutputTable();
    OutputTable(const OutputTable&) = default;
    OutputTable& operator=(const OutputTable&) = delete;

    // Attributes of the table itself (the parent store of the columns' stores).
    const std::vector<Attribute>& attributes() const { return shape_->attributes; }
    const std::vector<TableColumn>& columns() const { return shape_->columns; }
    int32_t rowLength() const { return shape_->rowLength; }
    int64_t rows() const { return rows_; }
    // Whether every column lies in one run of rows (not a render's table of two parts).
    bool onePart() const { return !computed_; }
    // rows() * rowLength() bytes; only of a table of one part.
    const RowBytes& bytes() const {
        if (computed_) noWholeRows();
        return shared_->bytes;
    }
    // Row i; only of a table of one part.
    const char* row(int64_t i) const {
        assert(i >= 0 && i <= rows_ && "a row read past the end of the table");
        if (computed_) noWholeRows();
        return shared_->bytes.data() + i * shape_->rowLength;
    }
    // Where the cells of column k (an index into columns()) lie.
    ColumnCells cells(std::size_t k) const {
        assert(k < shape_->columns.size() && "cells of a column the table does not have");
        const int32_t offset = shape_->columns[k].offset;
        if (computed_ && k >= computed_->firstColumn)
            return {computed_->bytes.data() + offset, computed_->rowLength, computed_->rows, computed_->emptyRow.data() + offset};
        return {shared_->bytes.data() + offset, firstLength_, firstRows_,
                computed_ ? computed_->emptyRow.data() + offset : nullptr};
    }
    // The value of column k in row i (i < rows()).
    const char* cell(int64_t i, std::size_t k) const {
        assert(i >= 0 && i < rows_ && "a cell read past the end of the table");
        if (!computed_) return shared_->bytes.data() + i * shape_->rowLength + shape_->columns[k].offset;
        return cells(k).at(i);
    }
    // The value of `column` (one of columns(), not a copy) in row i.
    const char* cell(int64_t i, const TableColumn& column) const { return cell(i, indexOf(column)); }
    // Writes the table's rows whole, rows() * rowLength() bytes at `dest`, as a table of one part
    // would hold them (the only way to have whole rows of a table of two parts).
    void copyRows(char* dest) const;
    // Case-blind; -1 when absent.
    int findColumn(std::string_view name) const { return shape_->index.find(shape_->columns, name); }
    // What is kept worked out from the rows (shared by every table holding them; for a table of
    // two parts, by every table holding both).
    const TableMemo& memo() const { return computed_ ? computed_->memo : shared_->memo; }
    // The rows of the first part (every row of a table of one part), shared.
    std::shared_ptr<const SharedRows> sharedRows() const { return shared_; }
    // The computed rows of a table of two parts; empty for a table of one.
    std::shared_ptr<const ComputedRows> computedRows() const { return computed_; }

private:
    friend class TableBuilder;
    OutputTable(std::shared_ptr<const TableShape> shape, std::shared_ptr<const SharedRows> rows, int64_t count)
        : shape_(std::move(shape)), shared_(std::move(rows)), rows_(count), firstRows_(count),
          firstLength_(shape_->rowLength) {}
    OutputTable(std::shared_ptr<const TableShape> shape, std::shared_ptr<const SharedRows> rows, int64_t firstRows,
                int32_t firstLength, std::shared_ptr<const ComputedRows> computed)
        : shape_(std::move(shape)), shared_(std::move(rows)),
          rows_(computed ? std::max(firstRows, computed->rows) : firstRows), firstRows_(firstRows),
          firstLength_(firstLength), computed_(std::move(computed)) {}
    std::size_t indexOf(const TableColumn& column) const;
    [[noreturn]] static void noWholeRows();

    const std::shared_ptr<const TableShape> shape_;
    const std::shared_ptr<const SharedRows> shared_;
    const int64_t rows_ = 0;
    // The rows of the first part and their length.
    const int64_t firstRows_ = 0;
    const int32_t firstLength_ = 0;
    const std::shared_ptr<const ComputedRows> computed_;
};

// The same table in one part (a copy of its rows) when it has two; else the table itself.
std::shared_ptr<const OutputTable> inOnePart(std::shared_ptr<const OutputTable> table);

// A table being made: columns added, rows appended, set or written, attributes set. Building gives
// the table, read only from then on; the builder is left empty.
class TableBuilder {
public:
    TableBuilder() = default;

    // Attributes of the table itself.
    std::vector<Attribute> attributes;

    const std::vector<TableColumn>& columns() const { return columns_; }
    int32_t rowLength() const { return rowLength_; }
    int64_t rows() const { return rows_; }
    // rows() * rowLength() bytes.
    const RowBytes& bytes() const { return bytes_; }
    const char* row(int64_t i) const {
        assert(i >= 0 && i <= rows_ && "a row read past the end of the table");
        return bytes_.data() + i * rowLength_;
    }
    // Case-blind; -1 when absent.
    int findColumn(std::string_view name) const { return columnIndex_.find(columns_, name); }

    // Columns at the offsets they give, in rows of `rowLength` bytes (a table without rows).
    void setLayout(std::vector<TableColumn> columns, int32_t rowLength);
    // Appends a column at the next offset (aligned to 8), growing every row. Rows of many
    // columns grow by half again at a time (the bytes beyond the last column are zero), so
    // adding columns one by one to a table of rows costs time in proportion to what it holds.
    const TableColumn& addColumn(TableColumn column);
    // Appends a row holding every column's empty value; returns it.
    char* appendRow();
    // Row i, to be written.
    char* writeRow(int64_t i);
    // Takes `bytes` (at least count * rowLength() of them) as the table's `count` rows.
    void setRows(int64_t count, RowBytes bytes);

    // The table of the columns, attributes and rows given.
    OutputTable build() &&;
    // The table of the columns and attributes given, holding the rows of `from` (and what is
    // kept worked out from them): its columns must lie where this one's do. Rows given here are
    // not kept.
    OutputTable buildSharing(const OutputTable& from) &&;
    // The table of the columns and attributes given in two parts: the first `dataColumns` columns
    // read the rows of `data` (a table of one part whose columns lie where these do), shared; the
    // others the rows given here. Rows: the larger count of the two.
    OutputTable buildBeside(const OutputTable& data, std::size_t dataColumns) &&;

private:
    std::shared_ptr<const TableShape> takeShape();

    std::vector<TableColumn> columns_;
    int32_t rowLength_ = 0;
    int64_t rows_ = 0;
    RowBytes bytes_;
    ColumnIndex columnIndex_;
    // The row length addColumn left and the end of its columns then (room for columns after it
    // up to rowLength while rowLength is still that).
    int32_t laidOut_ = 0, columnsEnd_ = 0;
};

template <class Kind, class Make>
std::shared_ptr<const typename Kind::Value> TableMemo::find(const typename Kind::Key& key, Make&& make) const {
    {
        std::lock_guard<std::mutex> hold(store_->lock);
        auto& entries = entriesOf<Kind>().byKey;
        if (auto it = entries.find(key); it != entries.end()) return it->second;
    }
    std::shared_ptr<const typename Kind::Value> value = make();
    std::lock_guard<std::mutex> hold(store_->lock);
    return entriesOf<Kind>().byKey.try_emplace(key, std::move(value)).first->second;
}

// The value of kind Kind worked out from `table`'s rows under `key`: kept with the rows (for
// every table sharing them) until they go.
template <class Kind, class Make>
std::shared_ptr<const typename Kind::Value> memoised(const OutputTable& table, const typename Kind::Key& key,
                                                     Make&& make) {
    return table.memo().find<Kind>(key, std::forward<Make>(make));
}

// The runs of a table's rows by their class values over some columns (indexes into
// table.columns; negative ones are left out).
struct ClassRunsKind {
    using Key = std::vector<int>;
    using Value = ClassRuns;
};
// The runs of a table's rows over `columns`, worked out once per table and set of columns and
// kept with the table: every page of a panel graph reads the same runs.
std::shared_ptr<const ClassRuns> classRuns(const OutputTable& table, const std::vector<int>& columns);

// A column attribute as a number: the last one of that name (case-blind) that holds a number;
// nullopt when there is none.
std::optional<double> attributeNumber(const TableColumn& column, std::string_view name);

// ---- value rules ----

// Bytes of a value of this type (text types: the given length).
int32_t valueLength(int32_t type, int32_t textLength);
bool isTextType(int32_t type);     // 1, 6, 20
bool isNumericType(int32_t type);  // 2, 3, 4, 5
double missingDouble();
using data::isMissing;  // the one test of a missing double (data/missing_value.h)
// Writes the empty value of a column: blanks for text, missing for doubles, 0 otherwise.
void writeEmptyValue(char* dest, int32_t type, int32_t length);
// Numeric value of a column value (missing for text and handles).
double numericValue(const char* src, int32_t type, int32_t length);
// Text of a column value: text types without trailing blanks, handles their text.
std::string textValue(const char* src, int32_t type, int32_t length);
// Copies a value between columns: same kind numeric converts, text pads or cuts, handles
// give their text; anything else writes the destination's empty value.
void convertValue(char* dest, int32_t destType, int32_t destLength, const char* src, int32_t srcType,
                  int32_t srcLength);

// The item table as a data set of the data layer: numeric types numeric of length 8,
// character types character of the column length, handles character of the longest text;
// labels and formats kept.
std::shared_ptr<data::Table> toDataTable(const std::shared_ptr<const OutputTable>& table, std::string_view source);

int32_t alignTo8(int32_t n);

namespace detail {
// Whether n bytes at a and b are equal, for sizeof(Word) <= n <= 2 * sizeof(Word): the first
// and the last word of each, compared at once.
template <class Word>
inline bool sameEnds(const char* a, const char* b, std::size_t n) {
    Word a0, b0, a1, b1;
    std::memcpy(&a0, a, sizeof(Word));
    std::memcpy(&b0, b, sizeof(Word));
    std::memcpy(&a1, a + n - sizeof(Word), sizeof(Word));
    std::memcpy(&b1, b + n - sizeof(Word), sizeof(Word));
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}
}  // namespace detail

// Whether n bytes of two values are equal; values of up to 16 bytes (numbers, short texts) are
// compared in place, without a call (read for every row of a table).
inline bool sameValueBytes(const char* a, const char* b, std::size_t n) {
    if (n >= 8 && n <= 16) return detail::sameEnds<uint64_t>(a, b, n);
    if (n >= 4 && n < 8) return detail::sameEnds<uint32_t>(a, b, n);
    if (n < 4) {
        unsigned differs = 0;
        for (std::size_t i = 0; i < n; ++i) differs |= static_cast<unsigned char>(a[i] ^ b[i]);
        return differs == 0;
    }
    return std::memcmp(a, b, n) == 0;
}

}  // namespace minihost::output
