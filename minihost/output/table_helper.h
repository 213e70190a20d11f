// "Qmt"/"Table_helper": walks the rows of an output item's table, pointing each column
// record's current value (+64) into the current row.
//
// openTable loads row 1 and marks the reader fresh; next on a fresh reader only clears the
// mark (so both "open, next, read, next..." and "open, reset, read, next..." read row 1
// first); reset goes to row 1 without the mark; past the last row next answers
// 0x8000800A and the last row stays loaded.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "minihost/objects/kx_layer.h"
#include "minihost/output/table/output_table.h"

namespace minihost::output {

class DataObject;

class TableHelper : public objects::HostObject {
public:
    TableHelper() = default;
    explicit TableHelper(const objects::CreateRequest&) {}

    int32_t openTable(objects::Cells& cells);   // 194: 504 table, 284, 2414
    int32_t next(objects::Cells& cells);        // 195
    int32_t reset(objects::Cells& cells);       // 196
    int32_t closeTable(objects::Cells& cells);  // 242

    int64_t currentRow() const { return row_; }
    bool fresh() const { return fresh_; }

private:
    void load(int64_t row);

    DataObject* table_ = nullptr;
    std::vector<zor::HostColumnRecord*> records_;  // the table's column records, read per row
    std::shared_ptr<const OutputTable> rows_;
    std::vector<char> emptyRow_;
    // Where each column's cells lie, for a table of two parts (a render's table with computed
    // columns), whose rows are read cell by cell; empty for a table of one part.
    std::vector<ColumnCells> cells_;
    int64_t row_ = 0;
    bool fresh_ = false;
};

zor::KxClass* tableHelperClass();

}  // namespace minihost::output
