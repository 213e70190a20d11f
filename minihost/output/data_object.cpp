/*
 * Builds the columns and rows of an output table for a module, and presents a finished table
 * through the same column records. Columns are defined one by one or taken from an open data set
 * until ended_ closes the list; from then on every record that had no value address points into
 * rowBuffer_. Rows are put together from a caller's buffer or from the addresses in the records,
 * and go to a PendingOutput, which may for a while only count rows equal to those of an earlier
 * table. layout() turns the records and their attribute stores into a TableBuilder.
 */
#include "minihost/output/data_object.h"

#include <algorithm>
#include <cstring>

#include "minihost/data/data_sets.h"
#include "minihost/support/resident_memory.h"
#include "minihost/support/text_util.h"
#include "minihost/objects/collections.h"
#include "minihost/objects/text_handles.h"

namespace minihost::output {

using objects::Cells;
using objects::MethodArg;

namespace {

std::string textOf(const MethodArg* cell) {
    auto t = objects::readText(cell);
    return t ? std::string(*t) : std::string();
}

// An unreadable cell and a cell holding a null handle give the same null, so a caller that must
// tell an absent cell apart has to test cells.find itself, as addColumn does for the label.
zor::TextHandle handleOrNull(const MethodArg* cell) {
    auto h = objects::readHandle(cell);
    return h ? *h : nullptr;
}

std::string_view view(const char* text, int length) {
    if (!text || length <= 0) return {};
    return std::string_view(text, static_cast<std::size_t>(length));
}

}  // namespace

DataObject::DataObject(const objects::CreateRequest& request) {
    name_ = textOf(request.nameText);
    label_ = textOf(request.labelText);
}

// An object made from a finished table starts with its columns ended, so addColumn and
// attachDataSet refuse to change it.
DataObject::DataObject(std::shared_ptr<const OutputTable> snapshot) : snapshot_(std::move(snapshot)) {
    ended_ = true;
    rowLength_ = snapshot_->rowLength();
    for (const TableColumn& c : snapshot_->columns()) {
        zor::HostColumnRecord& r = newColumn(objects::internText(c.name), c.type, c.length);
        r.label = objects::internText(c.label);
        r.formatName = objects::internText(c.format);
        r.formatWidth = c.width;
        r.formatDecimals = c.decimals;
        r.columnFlags = c.flags;
        // newColumn placed the record by its own count, which here starts behind a whole row; the
        // table's offset replaces that.
        r.rowOffset = c.offset;
        // The address leads straight into the table's first row, so it holds only as long as
        // snapshot_ keeps that table. A table without rows leaves the null set by newColumn.
        if (snapshot_->rows() > 0) r.currentValue = const_cast<char*>(snapshot_->cell(0, c));
    }
    // Each newColumn call moved rowLength_ on, so the table's own length is put back.
    rowLength_ = snapshot_->rowLength();
}

// Lets go of the table's rows but keeps its columns and attributes, so the object can still be
// asked about them. The records must be turned to rowBuffer_ before snapshot_ is replaced, because
// until then they point into the old table, which may die with that assignment.
void DataObject::onRelease() {
    if (!snapshot_ || snapshot_->rows() == 0) return;
    TableBuilder empty;
    empty.setLayout(snapshot_->columns(), snapshot_->rowLength());
    empty.attributes = snapshot_->attributes();
    pointAtEmptyRow(true);
    snapshot_ = std::make_shared<const OutputTable>(std::move(empty).build());
}

// Refills rowBuffer_ with one row of empty values and points records at it. With `every` false,
// addresses the module has bound stay as they are; with it true, all records are redirected. The
// buffer has at least 8 bytes even when there are no columns.
void DataObject::pointAtEmptyRow(bool every) {
    rowBuffer_.assign(static_cast<std::size_t>(std::max(rowLength_, 8)), 0);
    for (auto& r : records_) {
        writeEmptyValue(rowBuffer_.data() + r.rowOffset, r.valueType, r.valueLength);
        if (every || !r.currentValue) r.currentValue = rowBuffer_.data() + r.rowOffset;
    }
}

// Appends a record behind the columns so far and links it to the one before. Its address is kept
// in `next`, in the row column lists and in columnNamed_, so records_ must not move its elements
// as it grows.
zor::HostColumnRecord& DataObject::newColumn(zor::TextHandle name, int32_t type, int32_t length) {
    zor::HostColumnRecord& r = records_.emplace_back();
    std::memset(&r, 0, sizeof r);
    if (records_.size() > 1) records_[records_.size() - 2].next = &r;
    r.name = name;
    r.valueType = type;
    r.valueLength = valueLength(type, length);
    r.formatDecimals = -1;
    r.columnNumber = static_cast<int32_t>(records_.size());
    // The column begins where the row ended so far, and the new end is rounded up to a multiple of
    // 8: a 3-byte text at offset 8 ends at 11, so the next column begins at 16.
    r.rowOffset = rowLength_;
    rowLength_ = alignTo8(rowLength_ + r.valueLength);
    (r.valueLength == 8 ? numberColumns_ : otherColumns_).push_back(RowColumn{&r, r.rowOffset, r.valueLength});
    // Upper-cased keys make the lookup case-blind. try_emplace keeps the first column when two
    // share a name; the later one can then be reached by number only.
    columnNamed_.try_emplace(support::upperCase(objects::handleText(name)), &r);
    return r;
}

zor::HostColumnRecord* DataObject::findColumn(std::string_view name) {
    const auto it = columnNamed_.find(support::upperCase(name));
    return it == columnNamed_.end() ? nullptr : it->second;
}

// Numbers count from 1 and win over a name. A number out of range gives null at once, even when
// the cells also hold a valid name.
zor::HostColumnRecord* DataObject::columnOf(Cells& cells) {
    if (auto number = objects::readInteger(cells.find(zor::A_columnNumber))) {
        if (*number < 1 || *number > columnCount()) return nullptr;
        return column(static_cast<int>(*number - 1));
    }
    if (auto name = objects::readText(cells.find(zor::A_columnName))) return findColumn(*name);
    return nullptr;
}

// Created at the first request and then kept. For an object made from a finished table the new
// store is filled with that table's attributes.
zor::KxObject* DataObject::store() {
    if (!store_) {
        store_ = objects::newMap(objects::Owner::Host);
        if (snapshot_)
            for (const Attribute& a : snapshot_->attributes()) putAttribute(store_, a);
    }
    return store_;
}

// Each column's store is also made on demand and holds a link to the table's store under
// kParentStoreKey, so asking for a column's store creates the table's store too. storeAttributes
// leaves this link out.
zor::KxObject* DataObject::columnStore(zor::HostColumnRecord* column) {
    if (!column->attributes) {
        zor::KxObject* s = objects::newMap(objects::Owner::Host);
        auto* map = objects::liveObject<objects::MapObject>(s);
        map->put(objects::valueText(objects::kParentStoreKey.data(), static_cast<int64_t>(objects::kParentStoreKey.size())),
                 objects::valueObject(store()));
        column->attributes = s;
    }
    return column->attributes;
}

// Takes a column in one of two ways: from a variable's description, where only the name, label and
// flags cells can override it, or wholly from the cells, where a name is required. A null
// description address counts as none.
int32_t DataObject::addColumn(Cells& cells) {
    if (ended_) return zor::HOST_BAD_STATE;
    zor::TextHandle name = nullptr;
    zor::TextHandle label = nullptr;
    zor::TextHandle format = nullptr;
    int32_t type = zor::kColumnDouble;
    int32_t length = 8;
    int32_t width = 0;
    int32_t decimals = -1;
    int32_t flags = 0;
    void* bound = nullptr;

    if (auto info = objects::readAddress(cells.find(zor::A_variableInfo)); info && *info) {
        const auto* v = static_cast<const zor::VariableInfo*>(*info);
        name = objects::internText(view(v->name, v->nameLength));
        if (v->labelLength > 0) label = objects::internText(view(v->label, v->labelLength));
        if (v->type == zor::kVarCharacter) {
            type = zor::kColumnTextMirrored;
            // A text column takes at least one byte, even if the variable's stored length is 0.
            length = std::max(v->storedLength, 1);
        }
        if (v->formatNameLength > 0) format = objects::internText(view(v->formatName, v->formatNameLength));
        width = v->formatWidth;
        decimals = v->formatDecimals;
        flags = data::columnFlagsOf(v);  // a statistic read back from an item stays one
        if (auto h = handleOrNull(cells.find(zor::A_nameText))) name = h;
        // A label cell that is present replaces the variable's label even when its handle is null,
        // which removes the label. A null name handle, by contrast, leaves the variable's name in
        // place.
        if (cells.find(zor::A_labelText)) label = handleOrNull(cells.find(zor::A_labelText));
        if (auto f = objects::readInteger(cells.find(zor::A_columnFlags))) flags = static_cast<int32_t>(*f);
    } else {
        name = handleOrNull(cells.find(zor::A_nameText));
        if (!name) return zor::HOST_BAD_ARGUMENT;
        label = handleOrNull(cells.find(zor::A_labelText));
        if (auto t = objects::readInteger(cells.find(zor::A_valueType))) {
            type = static_cast<int32_t>(*t);
            if (type != 3 && type != 4 && type != 5 && type != 6 && type != 20 && type != 66)
                return zor::HOST_BAD_ARGUMENT;
        }
        // Only text types read a length. None or 0 means 8, and the sign is dropped: -12 gives 12
        // bytes.
        if (isTextType(type)) {
            length = 8;
            if (auto l = objects::readInteger(cells.find(zor::A_textLength)); l && *l != 0)
                length = static_cast<int32_t>(*l < 0 ? -*l : *l);
        }
        format = handleOrNull(cells.find(zor::A_formatName));
        if (auto w = objects::readInteger(cells.find(zor::A_formatWidth))) width = static_cast<int32_t>(*w);
        if (auto d = objects::readInteger(cells.find(zor::A_formatDecimals))) decimals = static_cast<int32_t>(*d);
        if (auto f = objects::readInteger(cells.find(zor::A_columnFlags))) flags = static_cast<int32_t>(*f);
        if (auto a = objects::readAddress(cells.find(zor::A_valueAddress))) bound = *a;
    }
    // The comparison ignores case, so adding AGE after age changes nothing, takes no room in the
    // row and still reports success.
    if (findColumn(objects::handleText(name))) return zor::kStatusOk;  // an existing name is ignored
    zor::HostColumnRecord& r = newColumn(name, type, length);
    r.label = label;
    r.formatName = format;
    r.formatWidth = width;
    r.formatDecimals = decimals;
    r.columnFlags = flags;
    // Null here means no address was given; endColumns then points the column at its place in
    // rowBuffer_.
    r.currentValue = bound;
    return zor::kStatusOk;
}

// Closes the column list, which also fixes rowLength_, since addColumn refuses from here on.
// Calling it again does nothing.
int32_t DataObject::endColumns(Cells&) {
    if (ended_) return zor::kStatusOk;
    ended_ = true;
    pointAtEmptyRow(false);
    return zor::kStatusOk;
}

int32_t DataObject::getColumn(Cells& cells) {
    zor::HostColumnRecord* c = columnOf(cells);
    if (!c) return zor::HOST_NOT_FOUND;
    // The same cells carry the question and the answers: columnOf has read the number or name, and
    // this pass fills in the cells that ask for a property. Other cells are left alone.
    for (MethodArg& cell : cells) {
        switch (cell.id) {
            case zor::A_valueType: objects::writeOut(cell, objects::valueInt32(c->valueType)); break;
            case zor::A_valueAddress: objects::writeOut(cell, objects::valueAddress(c->currentValue)); break;
            case zor::A_textLength: objects::writeOut(cell, objects::valueInt32(c->valueLength)); break;
            case zor::A_formatName: objects::writeOut(cell, objects::valueHandle(c->formatName)); break;
            case zor::A_formatDecimals: objects::writeOut(cell, objects::valueInt32(c->formatDecimals)); break;
            case zor::A_formatWidth: objects::writeOut(cell, objects::valueInt32(c->formatWidth)); break;
            case zor::A_nameText: objects::writeOut(cell, objects::valueHandle(c->name)); break;
            case zor::A_labelText: objects::writeOut(cell, objects::valueHandle(c->label)); break;
            default: break;
        }
    }
    return zor::kStatusOk;
}

// Changes a column even after endColumns, but not its type or length, since the offsets of the
// columns behind it depend on them.
int32_t DataObject::setColumn(Cells& cells) {
    zor::HostColumnRecord* c = columnOf(cells);
    if (!c) return zor::HOST_NOT_FOUND;
    // With an item name the call only stores an attribute: it returns before any label, address or
    // format cell is looked at.
    if (MethodArg* item = cells.find(zor::A_itemName)) {
        MethodArg* value = cells.find(zor::A_itemValue);
        zor::TextHandle key = handleOrNull(item);
        if (!key || !value) return zor::HOST_BAD_ARGUMENT;
        auto* map = objects::liveObject<objects::MapObject>(columnStore(c));
        map->put(objects::valueHandle(key), *value);
        return zor::kStatusOk;
    }
    // A label or format name cell with a null handle clears the property, while an absent cell
    // leaves it unchanged.
    if (MethodArg* l = cells.find(zor::A_labelText)) c->label = handleOrNull(l);
    if (auto a = objects::readAddress(cells.find(zor::A_valueAddress))) c->currentValue = *a;
    if (MethodArg* f = cells.find(zor::A_formatName)) c->formatName = handleOrNull(f);
    if (auto w = objects::readInteger(cells.find(zor::A_formatWidth))) c->formatWidth = static_cast<int32_t>(*w);
    if (auto d = objects::readInteger(cells.find(zor::A_formatDecimals))) c->formatDecimals = static_cast<int32_t>(*d);
    return zor::kStatusOk;
}

// Takes the values from `buffer`, which must use the offsets of this object's own row, or, when it
// is null, from the address in each record. A record with no address gives an empty value.
int32_t DataObject::appendRow(PendingOutput& out, const char* buffer) {
    // The row is put together in a buffer of its own (its padding stays zero) and appended.
    if (rowScratch_.size() != static_cast<std::size_t>(rowLength_)) rowScratch_.assign(static_cast<std::size_t>(rowLength_), 0);
    char* row = rowScratch_.data();
    // numberColumns_ holds all 8-byte columns, texts of that length included, so the first pass
    // does only copies of a constant size.
    for (const std::vector<RowColumn>* columns : {&numberColumns_, &otherColumns_}) {
        for (const RowColumn& c : *columns) {
            char* dest = row + c.offset;
            const char* src = buffer ? buffer + c.offset : static_cast<const char*>(c.record->currentValue);
            if (!src)
                writeEmptyValue(dest, c.record->valueType, c.length);
            else if (c.length == 8)
                std::memcpy(dest, src, 8);
            else
                std::memcpy(dest, src, static_cast<std::size_t>(c.length));
        }
    }
    // As long as each row equals the one at the same place in the earlier table, it is only
    // counted and no bytes are stored. Whole rows are compared, padding included, which is why the
    // padding must stay zero.
    if (const OutputTable* same = out.sameRowsAs.get()) {
        if (out.rowCount < same->rows() && same->rowLength() == rowLength_ &&
            std::memcmp(row, same->row(out.rowCount), static_cast<std::size_t>(rowLength_)) == 0) {
            ++out.rowCount;
            return zor::kStatusOk;
        }
        // The first row that differs, or one past the end of the earlier table, ends the matching.
        // If rows 0 to 4 matched, those five are copied now and the current row follows as the
        // sixth.
        takeMatchedRows(out);
    }
    // Rows usually come one by one from the data set being read: room for the rest of them at
    // once saves copying and touching fresh memory each time the buffer would grow.
    if (out.rowBytes.capacity() == 0) out.makeRoom(rowLength_, out.rowCount + 1 + data::rowsLeftToRead());
    out.appendRow(row, rowLength_);
    keepResidentAhead(out);
    return zor::kStatusOk;
}

// Has the memory ahead of the rows made resident in the background, so that appending does not
// have to wait for fresh pages.
void keepResidentAhead(PendingOutput& out) {
    // A stretch at a time, two ahead of the rows, in a buffer made for many rows only, and only
    // as far as the rows expected when it was made: room a growing buffer doubled into may never
    // be used.
    constexpr std::size_t kStretch = std::size_t{16} << 20;
    const std::size_t limit = std::min(out.rowBytes.capacity(), out.expectedBytes);
    // Buffers with room for less than 64 MB of expected rows are not worth the work.
    if (limit < 4 * kStretch || out.rowBytes.size() >= limit) return;
    // A different base means the buffer is new or has moved, so what was prepared before no longer
    // counts and the work starts again at the end of the rows.
    if (out.residentBase != out.rowBytes.data()) {
        out.residentBase = out.rowBytes.data();
        out.residentTo = out.rowBytes.size();
    }
    // From an empty buffer the first call prepares up to 32 MB. The next one waits until the rows
    // reach 16 MB and goes on to 64 MB, the one after waits for 48 MB, and so on up to the limit.
    if (out.residentTo > out.rowBytes.size() + kStretch) return;
    const std::size_t to = std::min(limit, out.residentTo + 2 * kStretch);
    out.resident = support::makeResidentInBackground(out.rowBytes.data() + out.residentTo, to - out.residentTo);
    out.residentTo = to;
}

// Gives up the matching with the earlier table and copies the rows counted so far, so that
// rowBytes really holds them. sameRowsAs is cleared in any case, so later rows are no longer
// compared. With nothing matched yet, no room is made here and appendRow does it.
void takeMatchedRows(PendingOutput& out) {
    std::shared_ptr<const OutputTable> same = std::move(out.sameRowsAs);
    out.sameRowsAs.reset();
    const int64_t matched = out.rowCount;
    if (!same || matched == 0) return;
    out.rowCount = 0;
    // Room for the matched rows, the row now waiting in appendRow and those still to be read, so
    // that one allocation should do.
    out.makeRoom(same->rowLength(), matched + 1 + data::rowsLeftToRead());
    out.rowRuns.push_back(PendingOutput::RowRun{0, 0, same->rowLength()});
    // One copy is enough because the table's rows lie one behind another from row 0: five rows of
    // 24 bytes are 120 bytes.
    support::appendValues(out.rowBytes, same->row(0), static_cast<std::size_t>(matched * same->rowLength()));
    out.rowCount = matched;
}

// Without an address the buffer stays null, as in nextGroup.
int32_t DataObject::addRowFrom(Cells& cells) {
    const char* buffer = nullptr;
    if (auto a = objects::readAddress(cells.find(zor::A_valueAddress))) buffer = static_cast<const char*>(*a);
    return captureRow(buffer);
}

int32_t DataObject::endRows(Cells&) {
    if (!currentOutput || currentOutput->produced) return zor::HOST_BAD_STATE;
    currentOutput->rowsEnded = true;
    return zor::kStatusOk;
}

// Defines one column per variable of an open data set, ends the columns and binds their values to
// a transfer list. It works once, and only while the columns are still open.
int32_t DataObject::attachDataSet(Cells& cells) {
    auto handle = objects::readAddress(cells.find(zor::A_dataSet));
    if (!handle || !*handle) return zor::HOST_BAD_ARGUMENT;
    data::OpenDataSet* ds = data::findOpen(static_cast<const zor::DataSet*>(*handle));
    if (!ds) return zor::HOST_BAD_ARGUMENT;
    if (ended_ || attached_) return zor::HOST_BAD_STATE;
    for (int32_t v = 1; v <= ds->variableCount(); ++v) {
        const data::Column& col = ds->column(v);
        const bool text = !col.numeric();
        zor::HostColumnRecord& r = newColumn(objects::internText(col.name),
                                             text ? zor::kColumnTextMirrored : zor::kColumnDouble,
                                             text ? std::max(col.length, 1) : 8);
        if (col.hasLabel) r.label = objects::internText(col.label);
        if (!col.format.empty()) r.formatName = objects::internText(col.format.name);
        r.formatWidth = col.format.width;
        // Decimals of -1 stand for none given, as in newColumn.
        r.formatDecimals = col.format.empty() ? -1 : col.format.decimals;
        r.columnFlags = col.columnFlags;
    }
    Cells none(nullptr, 0);
    // Must come before the binding below: newColumn leaves currentValue null, and only this call
    // gives the records the places in rowBuffer_ that bind is handed.
    endColumns(none);
    attached_ = ds;
    transfer_ = ds->newTransferList();
    int32_t v = 1;
    for (auto& r : records_) ds->bind(transfer_, v++, static_cast<char*>(r.currentValue), r.valueLength);
    return zor::kStatusOk;
}

// Reads the attached data set until next() reports no more, delivering each row to the bound
// places before captureRow picks it up. A negative status stops the loop and is passed on, with
// the remaining rows unread.
int32_t DataObject::nextGroup(Cells&) {
    if (!attached_) return zor::HOST_BAD_STATE;
    if (!currentOutput || currentOutput->produced) return zor::HOST_BAD_STATE;
    while (attached_->next()) {
        attached_->deliver(transfer_);
        const int32_t status = captureRow(nullptr);
        if (status < 0) return status;
    }
    return zor::kStatusOk;
}

int32_t DataObject::getAttributes(Cells& cells) {
    for (MethodArg& cell : cells) {
        switch (cell.id) {
            case zor::A_columnCount: objects::writeOut(cell, objects::valueInt32(columnCount())); break;
            // Only the first record's address is handed out; the others are reached through
            // `next`, in column order. Without columns it is null.
            case zor::A_columns:
                objects::writeOut(cell, objects::valueAddress(records_.empty() ? nullptr : &records_.front()));
                break;
            case zor::A_rowLength: objects::writeOut(cell, objects::valueInt32(rowLength_)); break;
            // After attachDataSet this is the transfer list, otherwise the first column record, so
            // the kind of address depends on how the columns were made.
            case zor::A_dataInfo:
                if (transfer_)
                    objects::writeOut(cell, objects::valueAddress(static_cast<zor::TransferList*>(transfer_)));
                else
                    objects::writeOut(cell, objects::valueAddress(records_.empty() ? nullptr : &records_.front()));
                break;
            default: break;
        }
    }
    return zor::kStatusOk;
}

// Copies names, labels and formats out of their handles into strings, and attributes out of the
// stores, so later changes to the records do not reach the builder.
TableBuilder DataObject::layout() const {
    TableBuilder t;
    if (store_) t.attributes = storeAttributes(store_);
    std::vector<TableColumn> columns;
    for (const auto& r : records_) {
        TableColumn c;
        c.name = std::string(objects::handleText(r.name));
        c.label = std::string(objects::handleText(r.label));
        c.format = std::string(objects::handleText(r.formatName));
        c.type = r.valueType;
        c.length = r.valueLength;
        c.width = r.formatWidth;
        c.decimals = r.formatDecimals;
        c.flags = r.columnFlags;
        c.offset = r.rowOffset;
        if (r.attributes) c.attributes = storeAttributes(r.attributes);
        columns.push_back(std::move(c));
    }
    t.setLayout(std::move(columns), rowLength_);
    return t;
}

// ---- attribute stores ----

std::vector<Attribute> storeAttributes(zor::KxObject* store) {
    // Entries come out in the map's order. A store that is no longer live gives an empty list.
    std::vector<Attribute> out;
    auto* map = objects::liveObject<objects::MapObject>(store);
    if (!map) return out;
    for (std::size_t k = 0; k < map->size(); ++k) {
        const MethodArg* fixed = nullptr;
        const MethodArg key = map->keyAt(k, &fixed);
        auto name = objects::readText(&key);
        // The link to the table's store is no attribute of the column, and a key that cannot be
        // read as text has no name to go by.
        if (!name || *name == objects::kParentStoreKey) continue;
        const MethodArg& v = map->valueAt(k);
        Attribute a{std::string(*name), 0.0};
        switch (v.type) {
            case zor::MA_DOUBLE: a.value = v.value.d; break;
            case zor::MA_INT32: a.value = v.value.i32; break;
            case zor::MA_INT64:
            case zor::MA_INT64_INT: a.value = v.value.i64; break;
            // A flag carries its value in `count`, not in the value union.
            case zor::MA_FLAG: a.value = v.count; break;
            case zor::MA_HANDLE: a.value = static_cast<zor::TextHandle>(v.value.cp); break;
            case zor::MA_TEXT:
                // The bytes are copied, so the attribute does not depend on the store's text; a
                // negative count gives an empty text.
                a.value = std::string(static_cast<const char*>(v.pointer), static_cast<std::size_t>(std::max<int64_t>(v.count, 0)));
                break;
            // Leaves the switch and goes on to the next entry, so values of other types, such as
            // objects, are dropped without an error.
            default: continue;
        }
        out.push_back(std::move(a));
    }
    return out;
}

// The way back from storeAttributes: picks the cell type from the type held in the variant. A
// store that is not live is left alone without an error.
void putAttribute(zor::KxObject* store, const Attribute& attribute) {
    auto* map = objects::liveObject<objects::MapObject>(store);
    if (!map) return;
    MethodArg value = std::visit(
        [](const auto& v) -> MethodArg {
            using T = std::decay_t<decltype(v)>;
            // `v` refers into `attribute` itself, so the pointer handed to valueText stays good
            // until put has run.
            if constexpr (std::is_same_v<T, double>) return objects::valueDouble(v);
            else if constexpr (std::is_same_v<T, int64_t>) return objects::valueInt64(v);
            else if constexpr (std::is_same_v<T, int32_t>) return objects::valueInt32(v);
            else if constexpr (std::is_same_v<T, zor::TextHandle>) return objects::valueHandle(v);
            else return objects::valueText(v.data(), static_cast<int64_t>(v.size()));
        },
        attribute.value);
    map->put(objects::valueHandle(objects::internText(attribute.name)), value);
}

// ---- class ----

zor::KxClass* dataClass() {
    // Built at the first call and shared by all data objects afterwards.
    static zor::KxClass* cls = objects::ClassBuilder("qmt", "data")
                                   .method(zor::M_addColumn, &DataObject::addColumn)
                                   .method(zor::M_endColumns, &DataObject::endColumns)
                                   .method(zor::M_getColumn, &DataObject::getColumn)
                                   .method(zor::M_setColumn, &DataObject::setColumn)
                                   .method<&DataObject::addRow>(zor::M_addRow)
                                   .method(zor::M_endRows, &DataObject::endRows)
                                   .method(zor::M_attachDataSet, &DataObject::attachDataSet)
                                   .method(zor::M_nextGroup, &DataObject::nextGroup)
                                   .getAttributes(&DataObject::getAttributes)
                                   .build();
    return cls;
}

// Wraps a finished table in an object owned by the host. `self` still points to the object after
// the move, since only its ownership changes hands.
zor::KxObject* makeTableObject(std::shared_ptr<const OutputTable> table) {
    auto object = std::make_unique<DataObject>(table);
    DataObject* self = object.get();
    zor::KxObject* record = objects::makeObject(dataClass(), std::move(object), objects::Owner::Host);
    // Stores: each column's attributes under the table's own store.
    for (std::size_t k = 0; k < table->columns().size(); ++k) {
        // The constructor made the records in the table's column order, so index k names the same
        // column in both.
        const TableColumn& c = table->columns()[k];
        // Columns without attributes get no store here; columnStore makes one if it is asked for
        // later.
        if (c.attributes.empty()) continue;
        zor::KxObject* s = self->columnStore(self->column(static_cast<int>(k)));
        for (const Attribute& a : c.attributes) putAttribute(s, a);
    }
    return record;
}

}  // namespace minihost::output
