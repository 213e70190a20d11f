/*
 * Feeds the rows of one BY group to a data object, has them rendered once to an intermediate
 * output, and reads the computed columns back from it. renderIntermediate ends with a path, and
 * that path either opens the output as a data set through the manager or finds its item in the
 * output store. From the item the way goes to its table and on to the table's column records. A
 * RenderedItem carries the store, the key and the item reference between finding, releasing and
 * removing. The name tests at the end are case-sensitive and work on the text alone.
 */
#include "common/computed_readback.h"

#include <cstring>
#include <string>

#include "common/template_text.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/output_helpers.h"
#include "host/services.h"

namespace zor {

int64_t addGroupRows(DataSet* dataSet, TransferList* transfer, KxObject* data, const PanelRows& rows) {
    ReadHolder holder{};
    holder.dataSet = dataSet;
    int64_t added = 0;
    for (;;) {
        const int32_t status = xybyget(&holder);
        // A nonzero status ends the group unless xofprc answers 1 for it; then the row is
        // delivered and counted like any other.
        if (status != 0 && xofprc(&holder, status) != 1) break;
        deliverRow(transfer);
        // A row outside the panels has already been delivered and is skipped only here, so the
        // result can be smaller than the number of rows read.
        if (!rows.holds()) continue;
        kxCall(data, M_addRow);
        ++added;
    }
    return added;
}

TextHandle renderIntermediate(KxObject* manager, KxObject* compiledTemplate, DataSet* dataSet, KxObject* data,
                              TransferList* transfer, KxObject* stringManager, MethodArg dynamics,
                              const PanelRows& rows) {
    TextHandle path = nullptr;
    MethodArg begin[] = {argObjectOut(0),
                         argObject(A_dataItem, data),
                         argObject(A_templateRef, compiledTemplate),
                         argHandle(A_nameText, textHandle("QVPanel")),
                         argHandle(A_labelText, textHandle("The QVPanel Procedure")),
                         argObject(A_stringManager, stringManager),
                         argInt(A_intermediateOutput, 1),
                         dynamics};
    kxCall(manager, M_beginOutput, begin);
    addGroupRows(dataSet, transfer, data, rows);
    MethodArg end[] = {argInt(A_endOfRows, 1), argInt(A_endStatus, 0)};
    kxCall(data, M_endRows, end);
    // begin[0] was filled by M_beginOutput with the object for this output. M_endOutput takes it
    // back and fills the path, which stays null when the call sets none.
    MethodArg finish[] = {argObject(0, cellObject(begin[0])), argHandleAt(A_outputPath, &path)};
    kxCall(manager, M_endOutput, finish);
    return path;
}

DataSet* openOutputDataSet(KxObject* manager, TextHandle path) {
    MethodArg open[] = {argHandle(A_outputPath, path), argAddressOut(A_dataSet), argInt(A_openOption, 1)};
    kxCall(manager, M_open, open);
    return static_cast<DataSet*>(cellAddress(open[1]));
}

void closeOutputDataSet(KxObject* manager, DataSet* dataSet) {
    if (dataSet == nullptr) return;
    MethodArg close[] = {argData(A_dataSet, dataSet)};
    kxCall(manager, M_close, close);
}

KxObject* outputStoreOf(OutputGlobalBlock* global) {
    if (global == nullptr || global->outputStoreHolder == nullptr) return nullptr;
    MethodArg cells[] = {argObjectOut(A_outputStore)};
    kxGetAttributes(global->outputStoreHolder, cells);
    return cellObject(cells[0]);
}

bool findRenderedItem(KxObject* store, TextHandle path, KxObject* stringManager, RenderedItem& out) {
    out = RenderedItem{};
    // The store is recorded before the search can fail, and removeItem tests only the store, so
    // callers must go by the return value before they remove anything.
    out.store = store;
    const std::string_view pathText = handleText(path);
    if (store == nullptr || pathText.empty()) return false;
    // The path goes to the store as a counted text of its own.
    const std::string copy(pathText);
    MethodArg find[] = {argInt64(0, 0), argObjectOut(0), argText(A_itemPath, copy),
                        argObject(A_stringManager, stringManager)};
    kxCall(store, M_findOutputItem, find);
    out.key = cellInt64(find[0]);
    out.item = cellObject(find[1]);
    if (out.item == nullptr) return false;
    MethodArg itemCells[] = {argAddressOut(A_itemAddress), argObjectOut(A_dataItem)};
    kxGetAttributes(out.item, itemCells);
    out.address = cellAddress(itemCells[0]);
    out.table = cellObject(itemCells[1]);
    return true;
}

HostColumnRecord* columnsOf(KxObject* tableOrData) {
    if (tableOrData == nullptr) return nullptr;
    MethodArg cells[] = {argAddressOut(A_columns)};
    kxGetAttributes(tableOrData, cells);
    return static_cast<HostColumnRecord*>(cellAddress(cells[0]));
}

void releaseItem(RenderedItem& item) {
    if (item.item != nullptr) kxRelease(item.item);
    // Clearing the reference makes a second release do nothing. Store and key stay as they are, so
    // removeItem still works after the release.
    item.item = nullptr;
}

void removeItem(const RenderedItem& item) {
    if (item.store == nullptr) return;
    MethodArg remove[] = {argInt64(0, item.key)};
    kxCall(item.store, M_removeOutputItem, remove);
}

double columnAttributeNumber(const HostColumnRecord* column, TextHandle name) {
    if (column == nullptr || column->attributes == nullptr) return 0;
    MethodArg value{};
    qmtscvl(&value, column->attributes, name, 1);
    // A number may arrive in three types. Anything else reads as 0, so callers cannot tell an
    // absent attribute from a stored zero.
    switch (value.type) {
        case MA_DOUBLE: return value.value.d;
        case MA_INT32: return value.value.i32;
        case MA_INT64: return static_cast<double>(value.value.i64);
        default: return 0;
    }
}

double columnRowCount(const HostColumnRecord* column, TextHandle nobsName) {
    return columnAttributeNumber(column, nobsName);
}

const ColumnMapEntry* columnMapEntry(KxObject* columnMap, TextHandle name) {
    if (columnMap == nullptr) return nullptr;
    MethodArg get[] = {argHandle(0, name), argAddressOut(0)};
    kxCall(columnMap, M_get, get);
    return static_cast<const ColumnMapEntry*>(cellAddress(get[1]));
}

double storedNumber(const void* value, int32_t length) {
    double d = 0;
    if (value == nullptr) return d;
    // Exactly 8 bytes are copied even when length is larger, and memcpy puts no alignment demand
    // on value. A length of zero or less leaves the result at 0.
    if (length >= 8) {
        std::memcpy(&d, value, sizeof d);
    } else if (length > 0) {
        wzrftrc(value, length, &d);
    }
    return d;
}

// substr stops at the end of a short name, so "BIN" against "BIN_" is simply unequal.
bool startsWith(std::string_view name, std::string_view head) { return name.substr(0, head.size()) == head; }

bool endsWith(std::string_view name, std::string_view tail, size_t minLength) {
    // The tail size is tested before the subtraction because an unsigned difference would wrap and
    // substr would throw. With tail "LL" and minLength 4, "ALL" fails on its length while "A_LL"
    // passes.
    return name.size() >= minLength && name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
}

bool isFitValueColumn(std::string_view name, bool withLimits) {
    if (endsWith(name, "__Y", 3)) return true;
    return withLimits && (endsWith(name, "LL", 4) || endsWith(name, "LU", 4));
}

bool isGroupColumn(std::string_view name) { return endsWith(name, "_GP", 3); }
bool isStatusColumn(std::string_view name) { return endsWith(name, "_ST", 3); }
bool isOriginAttribute(std::string_view name) { return endsWith(name, "_OX", 4) || endsWith(name, "OGP", 4); }

// These names do not fall into the "BIN_" family, since their fourth character is "2" and not an
// underscore.
bool isBin2DCountColumn(std::string_view name) { return startsWith(name, "BIN2D_") && endsWith(name, "_CR", 3); }

}  // namespace zor
