// Produced tables: the snapshot an output item holds (columns with their attributes, rows of
// fixed layout) and the value rules of output columns.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

struct OutputTable;

// The runs of a table's rows over `columns` (indexes into table.columns; negative ones are
// left out), worked out once per table, rows count and set of columns and kept with the table:
// every page of a panel graph reads the same runs.
std::shared_ptr<const ClassRuns> classRuns(const OutputTable& table, const std::vector<int>& columns);

// A value worked out from a table's rows once and kept with the table under `key` (which names
// what was worked out and from which columns): every page of a panel graph drawn from the same
// rows reads it again. `make` must not ask the table's memo itself.
std::shared_ptr<const void> memoised(const OutputTable& table, const std::string& key,
                                     const std::function<std::shared_ptr<const void>()>& make);

// What a table keeps worked out from its rows. A copy of a table starts without any.
struct TableMemo {
    TableMemo() = default;
    TableMemo(const TableMemo&) {}
    TableMemo& operator=(const TableMemo&) { return *this; }
    // Takes over what `other` keeps, for a table over the same rows in the same column layout
    // (its entries hold only for the rows they were worked out from).
    void share(const TableMemo& other);
    struct Entries;
    mutable std::shared_ptr<Entries> entries;
    mutable std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
};

// One table: rows of rowLength bytes, each column's value at its offset.
struct OutputTable {
    std::vector<TableColumn> columns;
    int32_t rowLength = 0;
    int64_t rows = 0;
    std::vector<char> bytes;  // rows * rowLength
    // Attributes of the table itself (the parent store of the columns' stores).
    std::vector<Attribute> attributes;

    const char* row(int64_t i) const { return bytes.data() + i * rowLength; }
    char* row(int64_t i) { return bytes.data() + i * rowLength; }
    // Case-blind; -1 when absent.
    int findColumn(std::string_view name) const;
    // Appends a column at the next offset (aligned to 8), growing every row.
    TableColumn& addColumn(TableColumn column);
    // Appends a row holding every column's empty value; returns it.
    char* appendRow();
    TableMemo memo;
};

// A column attribute as a number: the last one of that name (case-blind) that holds a number;
// nullopt when there is none.
std::optional<double> attributeNumber(const TableColumn& column, std::string_view name);

// ---- value rules ----

// Bytes of a value of this type (text types: the given length).
int32_t valueLength(int32_t type, int32_t textLength);
bool isTextType(int32_t type);     // 1, 6, 20
bool isNumericType(int32_t type);  // 2, 3, 4, 5
double missingDouble();
// Inline: read once for every value of every row drawn.
inline bool isMissing(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits >> 48) == 0xFFFFu;
}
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
