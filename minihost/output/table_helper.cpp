/*
 * Steps through a frozen data object's rows for a caller that reads values through the column
 * records. openTable takes the snapshot, load repoints every record, and next and reset choose the
 * row load is given. With no table open, next and reset answer HOST_BAD_STATE.
 */
#include "minihost/output/table_helper.h"

#include "minihost/output/data_object.h"

namespace minihost::output {

using objects::Cells;

int32_t TableHelper::openTable(Cells& cells) {
    auto object = objects::readObject(cells.find(zor::A_dataItem));
    if (!object) return zor::HOST_BAD_ARGUMENT;
    DataObject* table = objects::liveObject<DataObject>(*object);
    // Refused before any member changes, so a table opened earlier stays open.
    if (!table || !table->frozen()) return zor::HOST_BAD_ARGUMENT;
    table_ = table;
    records_.clear();
    for (int k = 0; k < table->columnCount(); ++k) records_.push_back(table->column(k));
    // Holding the snapshot keeps alive the bytes that currentValue points into.
    rows_ = table->snapshot();
    emptyRow_.assign(static_cast<std::size_t>(std::max(rows_->rowLength(), 8)), 0);
    for (const TableColumn& c : rows_->columns()) writeEmptyValue(emptyRow_.data() + c.offset, c.type, c.length);
    cells_.clear();
    // Filled only for two parts, where row() would throw; equal counts let load use one index for
    // both lists.
    if (!rows_->onePart() && records_.size() == rows_->columns().size())
        for (std::size_t k = 0; k < records_.size(); ++k) cells_.push_back(rows_->cells(k));
    load(0);
    fresh_ = true;
    return zor::kStatusOk;
}

void TableHelper::load(int64_t row) {
    row_ = row;
    if (!cells_.empty()) {
        // Row 0 of an empty table is past the end, so the records then point at empty values.
        for (std::size_t k = 0; k < records_.size(); ++k)
            records_[k]->currentValue =
                const_cast<char*>(row < rows_->rows() ? cells_[k].at(row) : emptyRow_.data() + records_[k]->rowOffset);
        return;
    }
    const char* base = row < rows_->rows() ? rows_->row(row) : emptyRow_.data();
    for (zor::HostColumnRecord* r : records_) r->currentValue = const_cast<char*>(base + r->rowOffset);
}

int32_t TableHelper::next(Cells&) {
    if (!table_) return zor::HOST_BAD_STATE;
    if (fresh_) {
        fresh_ = false;
        return rows_->rows() > 0 ? zor::kStatusOk : zor::HOST_END_OF_ITERATION;
    }
    // row_ stays put at the end, so further calls answer the same. With 3 rows, a fresh reader
    // succeeds three times (rows 0, 1, 2), then 2 + 1 >= 3 ends it.
    if (row_ + 1 >= rows_->rows()) return zor::HOST_END_OF_ITERATION;
    load(row_ + 1);
    return zor::kStatusOk;
}

int32_t TableHelper::reset(Cells&) {
    if (!table_) return zor::HOST_BAD_STATE;
    load(0);
    fresh_ = false;
    return zor::kStatusOk;
}

int32_t TableHelper::closeTable(Cells&) {
    table_ = nullptr;
    records_.clear();
    rows_.reset();
    cells_.clear();
    fresh_ = false;
    row_ = 0;
    return zor::kStatusOk;
}

zor::KxClass* tableHelperClass() {
    static zor::KxClass* cls = objects::ClassBuilder("Qmt", "Table_helper")
                                   .method(zor::M_openTable, &TableHelper::openTable)
                                   .method<&TableHelper::next>(zor::M_next)
                                   .method(zor::M_reset, &TableHelper::reset)
                                   .method(zor::M_closeTable, &TableHelper::closeTable)
                                   .build();
    return cls;
}

}  // namespace minihost::output
