/*
 * Builds, combines, reads and converts tables whose rows are packed bytes, each column lying at a
 * fixed offset with a type code that decides how its bytes are read. A builder gathers the layout
 * first and the rows after it; its build calls then move both into shared, constant parts and
 * leave the builder empty. Data rows can be shared between tables, with computed columns held in a
 * second block beside them, which copyRows and inOnePart merge into whole rows. The data layer
 * gets a view that converts a fixed-length column only when it is first read and keeps the source
 * table alive until then.
 */
#include "minihost/output/table/output_table.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "minihost/data/table.h"
#include "minihost/objects/text_handles.h"

namespace minihost::output {

// Rounds up to the next multiple of 8: 9 gives 16, while 8 and 0 stay as they are.
int32_t alignTo8(int32_t n) { return (n + 7) / 8 * 8; }

namespace {

// Splits the rows into runs of equal class values and numbers the distinct keys in the order they
// first appear. A key that comes back later starts a new run under its old number: rows A A B A
// give the runs 0 to 2 with key 0, 2 to 3 with key 1 and 3 to 4 with key 0, and keyFirstRow holds
// 0 and 2. Without usable columns all rows form one run; without rows there are no runs.
std::shared_ptr<const ClassRuns> findRuns(const OutputTable& table, const std::vector<int>& columns) {
    std::vector<std::pair<ColumnCells, int32_t>> parts;  // cells and length of each class value
    for (int c : columns) {
        // Column numbers outside the table are passed over, so a class variable that was not found
        // does not split the rows.
        if (c < 0 || c >= static_cast<int>(table.columns().size())) continue;
        const TableColumn& column = table.columns()[static_cast<std::size_t>(c)];
        // The length is held to what is left of the row after the column's offset, so comparing
        // and copying never run past the row's end.
        const int32_t length = std::min(valueLength(column.type, column.length), table.rowLength() - column.offset);
        if (length > 0) parts.emplace_back(table.cells(static_cast<std::size_t>(c)), length);
    }
    auto out = std::make_shared<ClassRuns>();
    std::unordered_map<std::string, int32_t> keys;
    std::string key;
    // A row continues the run when its class values are the bytes of the run's first row; the
    // key text is made only where a run starts.
    const auto sameKey = [&](int64_t a, int64_t b) {
        for (const auto& [cells, length] : parts)
            if (!sameValueBytes(cells.at(a), cells.at(b), static_cast<std::size_t>(length))) return false;
        return true;
    };
    for (int64_t r = 0; r < table.rows(); ++r) {
        if (r > 0 && sameKey(r, out->runs.back().first)) {
            out->runs.back().past = r + 1;
            continue;
        }
        key.clear();
        // Each part has the same length in every row, so the joined bytes need no separator to
        // keep two different keys apart.
        for (const auto& [cells, length] : parts) key.append(cells.at(r), static_cast<std::size_t>(length));
        // The number offered is the count of keys so far; try_emplace ignores it when the key is
        // known, and the run then takes the number stored earlier.
        auto [it, added] = keys.try_emplace(key, static_cast<int32_t>(out->keyFirstRow.size()));
        if (added) out->keyFirstRow.push_back(r);
        out->runs.push_back({r, r + 1, it->second});
    }
    return out;
}

}  // namespace

// The lock is held over the whole sum, since the entries of each kind are counted one after
// another.
std::size_t TableMemo::size() const {
    std::lock_guard<std::mutex> hold(store_->lock);
    std::size_t n = 0;
    for (const auto& [kind, entries] : store_->kinds) n += entries->size();
    return n;
}

// The runs are remembered with the table under the list of columns, and findRuns is the work done
// when they are not there yet. The order of the columns is part of what is asked for.
std::shared_ptr<const ClassRuns> classRuns(const OutputTable& table, const std::vector<int>& columns) {
    return memoised<ClassRunsKind>(table, columns, [&] { return findRuns(table, columns); });
}

// Even an empty table gets a real shape and real row storage, because the other methods follow
// both pointers without testing them.
OutputTable::OutputTable() : OutputTable(std::make_shared<const TableShape>(), std::make_shared<const SharedRows>(), 0) {}

// The column is found by its address, not its name, so it must be a reference into this table's
// own column list. A copy of a column, or the same column of another table, throws.
std::size_t OutputTable::indexOf(const TableColumn& column) const {
    const std::vector<TableColumn>& columns = shape_->columns;
    if (columns.empty() || &column < columns.data() || &column >= columns.data() + columns.size())
        throw std::logic_error("a cell read by a column the table does not hold");
    return static_cast<std::size_t>(&column - columns.data());
}

void OutputTable::noWholeRows() {
    throw std::logic_error("whole rows read from a table whose computed columns lie apart from its data rows");
}

// Writes all rows one after another; dest must have room for the number of rows times the row
// length.
void OutputTable::copyRows(char* dest) const {
    const auto length = static_cast<std::size_t>(shape_->rowLength);
    if (!computed_) {
        if (rows_ > 0) std::memcpy(dest, shared_->bytes.data(), static_cast<std::size_t>(rows_) * length);
        return;
    }
    // Each row: the data part's bytes (the data row, or every data column's empty value past the
    // data rows), then the computed part's bytes after them (its row, or the computed columns'
    // empty values past its rows).
    const ComputedRows& computed = *computed_;
    const auto first = static_cast<std::size_t>(firstLength_);
    const char* empty = computed.emptyRow.data();
    for (int64_t i = 0; i < rows_; ++i) {
        char* row = dest + static_cast<std::size_t>(i) * length;
        std::memcpy(row, i < firstRows_ ? shared_->bytes.data() + static_cast<std::size_t>(i) * first : empty, first);
        // A computed row is stored at the full row length, but just its bytes from the data part's
        // end onward count. With data rows of 16 bytes and whole rows of 24, bytes 0 to 15 come
        // from the data and bytes 16 to 23 from the same place in the computed row.
        const char* tail = i < computed.rows ? computed.bytes.data() + static_cast<std::size_t>(i) * length : empty;
        std::memcpy(row + first, tail + first, length - first);
    }
}

// A null table, or one already in one part, comes back as the same pointer; otherwise a new table
// with its own copy of the rows is made. The layout has to be set before the rows, since setLayout
// expects no rows and setRows measures the bytes by the row length.
std::shared_ptr<const OutputTable> inOnePart(std::shared_ptr<const OutputTable> table) {
    if (!table || table->onePart()) return table;
    TableBuilder one;
    one.attributes = table->attributes();
    one.setLayout(table->columns(), table->rowLength());
    const int64_t count = table->rows();
    RowBytes bytes;
    bytes.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(table->rowLength()));  // every byte written below
    table->copyRows(bytes.data());
    one.setRows(count, std::move(bytes));
    return std::make_shared<const OutputTable>(std::move(one).build());
}

void TableBuilder::setLayout(std::vector<TableColumn> columns, int32_t rowLength) {
    assert(rows_ == 0 && "a layout set for rows already there");
    columns_ = std::move(columns);
    rowLength_ = rowLength;
    // Zero means that no free room is known in the rows, so the next addColumn starts at the end
    // of the given row length.
    laidOut_ = columnsEnd_ = 0;
    bytes_.clear();
}

// The pointer goes straight into the row storage and is good only until a later addColumn,
// appendRow, setRows or build call moves or replaces the bytes.
char* TableBuilder::writeRow(int64_t i) {
    assert(i >= 0 && i < rows_ && "a row written past the end of the table");
    return bytes_.data() + i * rowLength_;
}

// Takes over the buffer as it is, so the bytes must already follow the layout set before,
// including the empty values of cells without data.
void TableBuilder::setRows(int64_t count, RowBytes bytes) {
    assert(count >= 0 && bytes.size() >= static_cast<std::size_t>(count) * static_cast<std::size_t>(rowLength_) &&
           "fewer bytes than the rows given");
    bytes_ = std::move(bytes);
    rows_ = count;
}

// Moves the attributes, columns and name index out and resets the builder's counts. A caller that
// needs the row count, row length or columns must read them before this call.
std::shared_ptr<const TableShape> TableBuilder::takeShape() {
    auto shape = std::make_shared<TableShape>();
    shape->attributes = std::move(attributes);
    shape->columns = std::move(columns_);
    shape->rowLength = rowLength_;
    shape->index = std::move(columnIndex_);
    attributes.clear();
    columns_.clear();
    rowLength_ = 0;
    rows_ = 0;
    laidOut_ = columnsEnd_ = 0;
    return shape;
}

OutputTable TableBuilder::build() && {
    // Read before takeShape, which sets the count to zero.
    const int64_t count = rows_;
    auto rows = std::make_shared<SharedRows>();
    rows->bytes = std::move(bytes_);
    bytes_ = {};
    return OutputTable(takeShape(), std::move(rows), count);
}

// Gives the builder's columns and attributes to the rows of another table without copying them.
// Names, labels and formats may differ, but offset, type and length must agree column by column,
// since the shared bytes are read through the new columns. Rows the builder holds itself are
// dropped, and computed rows of the other table are shared too.
OutputTable TableBuilder::buildSharing(const OutputTable& from) && {
    const bool alike = from.rowLength() == rowLength_ && from.columns().size() == columns_.size() &&
                       std::equal(columns_.begin(), columns_.end(), from.columns().begin(),
                                  [](const TableColumn& a, const TableColumn& b) {
                                      return a.offset == b.offset && a.type == b.type && a.length == b.length;
                                  });
    if (!alike) throw std::invalid_argument("rows shared between tables whose columns lie apart");
    bytes_ = {};
    return OutputTable(takeShape(), from.shared_, from.firstRows_, from.firstLength_, from.computed_);
}

// Sets the builder's rows beside the data rows of another table. The builder's columns must begin
// with all the data columns, in the same places and wholly inside the data row, because each
// merged row is cut at the data's row length. The two parts may differ in their number of rows;
// the shorter one is filled up with empty values.
OutputTable TableBuilder::buildBeside(const OutputTable& data, std::size_t dataColumns) && {
    // The column counts are compared first, so the element comparison after them cannot read past
    // the end of the builder's columns.
    const bool alike = data.onePart() && dataColumns == data.columns().size() && dataColumns <= columns_.size() &&
                       data.rowLength() <= rowLength_ &&
                       std::equal(data.columns().begin(), data.columns().end(), columns_.begin(),
                                  [&](const TableColumn& a, const TableColumn& b) {
                                      return a.offset == b.offset && a.type == b.type && a.length == b.length &&
                                             a.offset + valueLength(a.type, a.length) <= data.rowLength();
                                  });
    if (!alike) throw std::invalid_argument("computed rows set beside data rows whose columns lie apart");
    auto computed = std::make_shared<ComputedRows>();
    computed->rows = rows_;
    computed->rowLength = rowLength_;
    computed->firstColumn = dataColumns;
    computed->bytes = std::move(bytes_);
    bytes_ = {};
    computed->emptyRow.assign(static_cast<std::size_t>(std::max(rowLength_, 8)), 0);
    // All columns get their empty value here, the data columns too, because copyRows takes the
    // data part of rows past the last data row from this same row.
    for (const TableColumn& c : columns_) writeEmptyValue(computed->emptyRow.data() + c.offset, c.type, c.length);
    return OutputTable(takeShape(), data.shared_, data.rows(), data.rowLength(), std::move(computed));
}

// Case-blind lookup that indexes the columns added since the last call before it searches. Only
// the count is compared, so names already taken in must not change. Returns -1 when the name is
// not there.
int ColumnIndex::find(const std::vector<TableColumn>& columns, std::string_view name) const {
    std::lock_guard<std::mutex> hold(store_->lock);
    Store& s = *store_;
    if (s.indexed > columns.size()) {  // not the columns indexed: taken in again
        s.first.clear();
        s.indexed = 0;
    }
    // emplace keeps an entry that exists, so of several columns with the same name the first one
    // is found.
    for (; s.indexed < columns.size(); ++s.indexed)
        s.first.emplace(support::upperCase(columns[s.indexed].name), static_cast<int>(s.indexed));
    const auto it = s.first.find(support::upperCase(name));
    return it == s.first.end() ? -1 : it->second;
}

std::optional<double> attributeNumber(const TableColumn& c, std::string_view name) {
    // Searched from the back, so the attribute set last wins. One of that name holding no number
    // is passed over, and an earlier numeric one can still answer.
    for (auto it = c.attributes.rbegin(); it != c.attributes.rend(); ++it) {
        if (!support::equalsCaseBlind(it->name, name)) continue;
        if (auto d = std::get_if<double>(&it->value)) return *d;
        if (auto i = std::get_if<int64_t>(&it->value)) return static_cast<double>(*i);
        if (auto i = std::get_if<int32_t>(&it->value)) return *i;
    }
    return std::nullopt;
}

// Adds a column and gives every existing row its empty value there. The reference returned points
// into the column list and may be lost with the next addColumn.
const TableColumn& TableBuilder::addColumn(TableColumn column) {
    // Rows this long (512 numbers) or longer grow with room for more columns.
    constexpr int32_t kRoomFrom = 4096;
    RowBytes& bytes = bytes_;
    // Free room inside the rows is known only while the row length is still the one recorded in
    // laidOut_; then the column goes behind the last one, otherwise at the row's end.
    const int32_t end = laidOut_ > 0 && rowLength_ == laidOut_ ? columnsEnd_ : rowLength_;
    column.offset = end;
    // Rounding up keeps the next offset a multiple of 8 and gives a short column a full 8-byte
    // slot: a 3-byte column at offset 16 makes 24.
    const int32_t needed = alignTo8(end + std::max(column.length, 1));
    if (needed <= rowLength_) {  // within the room of every row
        for (int64_t i = 0; i < rows_; ++i) writeEmptyValue(bytes.data() + i * rowLength_ + column.offset, column.type, column.length);
        laidOut_ = rowLength_;
        columnsEnd_ = needed;
        columns_.push_back(std::move(column));
        return columns_.back();
    }
    // Long rows grow by half so that not every further column copies the whole table. At 4096
    // bytes an 8-byte column needs 4104, but the rows become 6144, and the next column goes to
    // offset 4104 without a copy. The sum is made in 64 bits and capped so that rounding up cannot
    // overflow. Without rows there is nothing to copy, and the length stays exact.
    const int32_t newLength = rows_ > 0 && needed >= kRoomFrom
                                  ? std::max(needed, alignTo8(static_cast<int32_t>(std::min<int64_t>(
                                                         int64_t{rowLength_} + rowLength_ / 2, INT32_MAX - 8))))
                                  : needed;
    if (rows_ > 0) {
        RowBytes grown(static_cast<std::size_t>(rows_ * newLength), 0);
        for (int64_t i = 0; i < rows_; ++i) {
            std::memcpy(grown.data() + i * newLength, bytes.data() + i * rowLength_, static_cast<std::size_t>(rowLength_));
            writeEmptyValue(grown.data() + i * newLength + column.offset, column.type, column.length);
        }
        bytes = std::move(grown);
    }
    rowLength_ = newLength;
    laidOut_ = newLength;
    columnsEnd_ = needed;
    columns_.push_back(std::move(column));
    return columns_.back();
}

// The new row starts as zero bytes, so gaps between columns are defined, and then gets each
// column's empty value. The pointer returned is good until the storage next moves, for instance
// with another appendRow.
char* TableBuilder::appendRow() {
    RowBytes& bytes = bytes_;
    bytes.resize(static_cast<std::size_t>((rows_ + 1) * rowLength_), 0);
    char* r = bytes.data() + rows_ * rowLength_;
    for (const TableColumn& c : columns_) writeEmptyValue(r + c.offset, c.type, c.length);
    ++rows_;
    return r;
}

// Types 2, 3 and 4 are integers of 2, 4 and 8 bytes, 5 is a double and 66 a text handle. Any other
// type takes the length given, at least 1.
int32_t valueLength(int32_t type, int32_t textLength) {
    switch (type) {
        case 2: return 2;
        case 3: return 4;
        case 4:
        case 5:
        case 66: return 8;
        default: return textLength > 0 ? textLength : 1;
    }
}

bool isTextType(int32_t type) { return type == 1 || type == 6 || type == 20; }
bool isNumericType(int32_t type) { return type >= 2 && type <= 5; }

// The missing value is one particular bit pattern, so its bits are copied rather than converted
// from a number.
double missingDouble() {
    double d;
    std::memcpy(&d, &zor::kMissingBits, sizeof d);
    return d;
}

// Text becomes blanks, a double the missing value, and the other types zero bytes. A double is
// written with all 8 bytes whatever length says, so its slot must have them.
void writeEmptyValue(char* dest, int32_t type, int32_t length) {
    if (isTextType(type)) {
        std::memset(dest, ' ', static_cast<std::size_t>(std::max(length, 0)));
    } else if (type == 5) {
        const double m = missingDouble();
        std::memcpy(dest, &m, sizeof m);
    } else {
        std::memset(dest, 0, static_cast<std::size_t>(valueLength(type, length)));
    }
}

// Values are copied out with memcpy because a cell need not be aligned for its type. A type that
// is not numeric gives the missing value.
double numericValue(const char* src, int32_t type, int32_t length) {
    switch (type) {
        case 2: {
            int16_t v;
            std::memcpy(&v, src, sizeof v);
            return v;
        }
        case 3: {
            int32_t v;
            std::memcpy(&v, src, sizeof v);
            return v;
        }
        case 4: {
            int64_t v;
            std::memcpy(&v, src, sizeof v);
            return static_cast<double>(v);
        }
        case 5: {
            // A double stored in fewer bytes keeps its leading bytes.
            uint64_t bits = 0;
            const int32_t n = std::clamp(length, 1, 8);
            // The bytes go to the high end and the low ones stay zero: with length 3, they fill
            // bytes 5 to 7 of the eight, where a little-endian double has its sign and exponent.
            std::memcpy(reinterpret_cast<char*>(&bits) + (8 - n), src, static_cast<std::size_t>(n));
            double v;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        }
        default: return missingDouble();
    }
}

// A handle gives its text as it stands, fixed-length text loses its trailing blanks, and a numeric
// type gives an empty string.
std::string textValue(const char* src, int32_t type, int32_t length) {
    if (type == 66) {
        zor::TextHandle h;
        std::memcpy(&h, src, sizeof h);
        return std::string(objects::handleText(h));
    }
    if (!isTextType(type)) return {};
    return std::string(support::trimTrailingBlanks(std::string_view(src, static_cast<std::size_t>(std::max(length, 0)))));
}

void convertValue(char* dest, int32_t destType, int32_t destLength, const char* src, int32_t srcType,
                  int32_t srcLength) {
    // The same type needs no conversion, but text of another length must go on to be padded or cut
    // below.
    if (destType == srcType && (!isTextType(destType) || destLength == srcLength)) {
        std::memcpy(dest, src, static_cast<std::size_t>(valueLength(destType, destLength)));
        return;
    }
    if (isNumericType(destType) && isNumericType(srcType)) {
        const double v = numericValue(src, srcType, srcLength);
        switch (destType) {
            case 5: std::memcpy(dest, &v, sizeof v); return;
            case 4: {
                // Integers have no missing value, so it becomes 0, tested before the cast because
                // a NaN has no integer value. The cast drops the fraction: 2.7 gives 2 and -2.7
                // gives -2.
                const int64_t i = isMissing(v) ? 0 : static_cast<int64_t>(v);
                std::memcpy(dest, &i, sizeof i);
                return;
            }
            case 3: {
                const int32_t i = isMissing(v) ? 0 : static_cast<int32_t>(v);
                std::memcpy(dest, &i, sizeof i);
                return;
            }
            default: {
                const int16_t i = isMissing(v) ? 0 : static_cast<int16_t>(v);
                std::memcpy(dest, &i, sizeof i);
                return;
            }
        }
    }
    if (isTextType(destType) && (isTextType(srcType) || srcType == 66)) {
        // The source is copied before dest is blanked. The text is then cut or padded to the new
        // length: ABC becomes AB in 2 bytes, and ABC with two blanks in 5.
        const std::string t = srcType == 66 ? textValue(src, srcType, srcLength)
                                            : std::string(src, static_cast<std::size_t>(std::max(srcLength, 0)));
        std::memset(dest, ' ', static_cast<std::size_t>(std::max(destLength, 0)));
        std::memcpy(dest, t.data(), std::min(t.size(), static_cast<std::size_t>(std::max(destLength, 0))));
        return;
    }
    if (destType == 66 && isTextType(srcType)) {
        // The padding is dropped before the text is interned, so the same word from columns of
        // different lengths is interned as the same text.
        const zor::TextHandle h = objects::internText(support::trimTrailingBlanks(
            std::string_view(src, static_cast<std::size_t>(std::max(srcLength, 0)))));
        std::memcpy(dest, &h, sizeof h);
        return;
    }
    // Pairs without a conversion, such as a number into text, leave the empty value instead of old
    // bytes.
    writeEmptyValue(dest, destType, destLength);
}

namespace {

// The values of a numeric or fixed-length text column of an output table as a data set column.
void fillColumn(const OutputTable& table, const TableColumn& c, data::Column& col) {
    // The index comes from the column's address, so c must be an element of this table's own
    // column list.
    const ColumnCells cells = table.cells(static_cast<std::size_t>(&c - table.columns().data()));
    if (isNumericType(c.type)) {
        col.numbers.resize(static_cast<std::size_t>(table.rows()));
        for (int64_t i = 0; i < table.rows(); ++i)
            col.numbers[static_cast<std::size_t>(i)] = numericValue(cells.at(i), c.type, c.length);
    } else {
        // Text of a fixed length: copied as it is, row by row.
        col.chars.assign(static_cast<std::size_t>(table.rows() * col.length), ' ');
        // A column of length 0 copies nothing and keeps the single blank per row that its data
        // column, at least 1 long, was filled with.
        const auto length = static_cast<std::size_t>(std::max(c.length, 0));
        for (int64_t i = 0; i < table.rows(); ++i) std::memcpy(col.chars.data() + i * col.length, cells.at(i), length);
    }
    col.deferred = false;
}

}  // namespace

// Makes the data layer's table with the same columns in the same order. Numbers and fixed-length
// texts get only their description now and are marked deferred; texts behind handles are read at
// once. The source must not be null.
std::shared_ptr<data::Table> toDataTable(const std::shared_ptr<const OutputTable>& source, std::string_view name) {
    const OutputTable& table = *source;
    auto out = std::make_shared<data::Table>();
    out->source = std::string(name);
    out->rows = static_cast<std::size_t>(table.rows());
    for (const TableColumn& c : table.columns()) {
        data::Column col;
        col.name = c.name;
        col.label = c.label;
        col.hasLabel = !c.label.empty();
        col.columnFlags = c.flags;
        col.format.name = support::upperCase(c.format);
        col.format.width = static_cast<int16_t>(std::max(c.width, 0));
        col.format.decimals = static_cast<int16_t>(std::max(c.decimals, 0));
        if (isNumericType(c.type)) {
            col.type = data::VarType::Numeric;
            col.length = 8;
            col.deferred = true;
        } else if (c.type != 66) {
            col.type = data::VarType::Character;
            col.length = std::max(c.length, 1);
            col.deferred = true;
        } else {
            // Texts of handles: the longest sets the column's length, so they are read now.
            col.type = data::VarType::Character;
            std::vector<std::string> texts;
            texts.reserve(static_cast<std::size_t>(table.rows()));
            int32_t longest = 1;
            for (int64_t i = 0; i < table.rows(); ++i) {
                texts.push_back(textValue(table.cell(i, c), c.type, c.length));
                longest = std::max(longest, static_cast<int32_t>(texts.back().size()));
            }
            col.length = longest;
            col.chars.assign(static_cast<std::size_t>(table.rows() * col.length), ' ');
            for (std::size_t i = 0; i < texts.size(); ++i)
                std::memcpy(col.chars.data() + i * col.length, texts[i].data(),
                            std::min(texts[i].size(), static_cast<std::size_t>(col.length)));
        }
        out->columns.push_back(std::move(col));
    }
    // A procedure reading an output back reads a few of its columns: each is converted when
    // first read.
    out->loadColumn = [source](data::Table& t, std::size_t c) {
        if (c < source->columns().size() && c < t.columns.size()) fillColumn(*source, source->columns()[c], t.columns[c]);
    };
    return out;
}

}  // namespace minihost::output
