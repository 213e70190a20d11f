// "qmt"/"data": output data objects. Columns mirror an input variable or are defined by name,
// label, type, length and format; each column's offset in the row buffer is assigned when it is
// added. Rows go to the output begun on the object. The same class serves the tables of output
// items (a frozen snapshot whose column records the table reader points into).
#pragma once
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "minihost/objects/kx_layer.h"
#include "minihost/output/table/output_table.h"
#include "minihost/output/table/pending_output.h"
#include "zor/output.h"

namespace minihost::data {
class OpenDataSet;
struct TransferListImpl;
}  // namespace minihost::data

namespace minihost::output {

class DataObject : public objects::HostObject {
public:
    explicit DataObject(const objects::CreateRequest& request);
    // A frozen table over a produced snapshot.
    explicit DataObject(std::shared_ptr<const OutputTable> snapshot);

    // ---- methods ----
    int32_t addColumn(objects::Cells& cells);      // 338
    int32_t endColumns(objects::Cells& cells);     // 298
    int32_t getColumn(objects::Cells& cells);      // 331
    int32_t setColumn(objects::Cells& cells);      // 346
    int32_t addRow(objects::Cells& cells);         // 329
    int32_t endRows(objects::Cells& cells);        // 299
    int32_t attachDataSet(objects::Cells& cells);  // 318
    int32_t nextGroup(objects::Cells& cells);      // 323
    int32_t getAttributes(objects::Cells& cells);  // 330, 331, 335, 4834
    // A table object let go (its item left the store) drops its rows; its column records, which
    // a module may still hold, read an empty row from then on.
    void onRelease() override;

    // ---- host side ----
    int columnCount() const { return static_cast<int>(records_.size()); }
    zor::HostColumnRecord* column(int k) { return &records_[static_cast<std::size_t>(k)]; }
    const zor::HostColumnRecord* column(int k) const { return &records_[static_cast<std::size_t>(k)]; }
    zor::HostColumnRecord* findColumn(std::string_view name);
    int32_t rowLength() const { return rowLength_; }
    bool frozen() const { return snapshot_ != nullptr; }
    const std::shared_ptr<const OutputTable>& snapshot() const { return snapshot_; }
    const std::string& name() const { return name_; }
    const std::string& label() const { return label_; }

    // The object's own attribute store (made on demand; parent of the column stores).
    zor::KxObject* store();
    // The column's store (made on demand, linked to the object's store).
    zor::KxObject* columnStore(zor::HostColumnRecord* column);

    // Column layout with attributes (no rows) as a produced table starts from.
    TableBuilder layout() const;
    // Appends the current row (each column from its bound address, or from buffer + offset) to
    // the output begun on this object.
    int32_t captureRow(const char* buffer);

    PendingOutput* currentOutput = nullptr;
    // The table of the rows the last output on this object took (see collectTable).
    std::weak_ptr<const OutputTable> lastTable;

private:
    zor::HostColumnRecord& newColumn(zor::TextHandle name, int32_t type, int32_t length);
    zor::HostColumnRecord* columnOf(objects::Cells& cells);
    // Fills the row buffer with every column's empty value and points the columns at it: every
    // column, or those bound to nothing.
    void pointAtEmptyRow(bool every);
    // Whether every column's current value (from buffer + offset, or its bound address) equals
    // its bytes in `previous`, a row of this layout; false when a column has no value.
    bool matchesRow(const char* buffer, const char* previous) const;
    // addRow with cells: the row from the buffer they give (A_valueAddress), if any.
    [[gnu::noinline]] int32_t addRowFrom(objects::Cells& cells);
    // Appends the current row to the output (captureRow's way for a row not matched).
    [[gnu::noinline]] int32_t appendRow(PendingOutput& out, const char* buffer);

    std::string name_;
    std::string label_;
    std::deque<zor::HostColumnRecord> records_;
    // The first column of each name (upper case): a step adding thousands of computed columns
    // checks each new name without a search of all of them.
    std::unordered_map<std::string, zor::HostColumnRecord*> columnNamed_;
    int32_t rowLength_ = 0;
    bool ended_ = false;
    std::vector<char> rowBuffer_;
    std::vector<char> rowScratch_;  // the row being captured
    // The columns as matchesRow reads them, listed as they are made (a column's offset and
    // length never change after): those of 8 bytes, and the others.
    struct RowColumn {
        const zor::HostColumnRecord* record;
        int32_t offset;
        int32_t length;
    };
    std::vector<RowColumn> numberColumns_;
    std::vector<RowColumn> otherColumns_;
    zor::KxObject* store_ = nullptr;
    data::OpenDataSet* attached_ = nullptr;
    data::TransferListImpl* transfer_ = nullptr;
    std::shared_ptr<const OutputTable> snapshot_;
};

// ---- the row path, called once per observation: defined here to be inlined ----


inline int32_t DataObject::addRow(objects::Cells& cells) {
    if (cells.size() == 0) return captureRow(nullptr);  // the usual call: each column from its bound address
    return addRowFrom(cells);
}

inline int32_t DataObject::captureRow(const char* buffer) {
    PendingOutput* out = currentOutput;
    if (!out || out->produced) return zor::HOST_BAD_STATE;
    // Compared with the last table's row column by column, in place: a row equal to it is only
    // counted. The last table's rows were captured here, in this layout, with zero padding, as
    // a captured row gets it: equal columns are equal rows. Anything else (a column without a
    // value included) takes the way below.
    if (const OutputTable* same = out->sameRowsAs.get(); same && out->rowCount < same->rows() &&
                                                          same->rowLength() == rowLength_ &&
                                                          matchesRow(buffer, same->row(out->rowCount))) {
        ++out->rowCount;
        return zor::kStatusOk;
    }
    return appendRow(*out, buffer);
}

inline bool DataObject::matchesRow(const char* buffer, const char* previous) const {
    // Each column from buffer + offset, or from its bound address.
    const auto source = [buffer](const RowColumn& c) {
        return buffer ? buffer + c.offset : static_cast<const char*>(c.record->currentValue);
    };
    uint64_t differs = 0;
    for (const RowColumn& c : numberColumns_) {
        const char* src = source(c);
        if (!src) return false;
        uint64_t a, b;
        std::memcpy(&a, src, 8);
        std::memcpy(&b, previous + c.offset, 8);
        differs |= a ^ b;
    }
    if (differs != 0) return false;
    for (const RowColumn& c : otherColumns_) {
        const char* src = source(c);
        if (!src || !sameValueBytes(src, previous + c.offset, static_cast<std::size_t>(c.length))) return false;
    }
    return true;
}

zor::KxClass* dataClass();
// Ends an output's comparison with the table it matched so far (PendingOutput::sameRowsAs):
// the rows it matched become captured rows.
void takeMatchedRows(PendingOutput& out);
// Has the pages of the output's row buffer made resident on another thread a stretch ahead of
// the rows appended (a buffer made for many rows only): the rows are then written into memory
// already found and cleared.
void keepResidentAhead(PendingOutput& out);
// A host-owned frozen table object over a snapshot.
zor::KxObject* makeTableObject(std::shared_ptr<const OutputTable> table);
// Every attribute of a store as (name, value), in store order, the parent link left out.
std::vector<Attribute> storeAttributes(zor::KxObject* store);
// Puts an attribute into a store.
void putAttribute(zor::KxObject* store, const Attribute& attribute);


}  // namespace minihost::output
