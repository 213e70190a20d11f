// Statistics that need the renderer's own computations: common histogram bins over all BY
// groups (each group rendered once in intermediate mode, its computed columns read back,
// re-emitted as a table and the Y range widened by the bin heights), and the Y range of fit
// lines and their limits over all BY groups (the same read-back without re-emission).
#include <cmath>
#include <cstring>
#include <string_view>

#include "common/computed_readback.h"
#include "host/hist_bins.h"
#include "host/output_helpers.h"
#include "host/pools.h"
#include "plot/qvplot_driver.h"
#include "plot/qvplot_translators.h"
#include "plot/qvplotc_internal.h"
#include "zor/output.h"

namespace qvplot {

using namespace statc;
using zor::HostColumnRecord;
using zor::MethodArg;
using zor::TextHandle;

namespace {

zor::TextHandle text(std::string_view value) {
    return zor::qmttxt(value.data(), static_cast<int32_t>(value.size()));
}
// Reads the first four bytes behind a handle as its id, so walkRow can compare column names
// without comparing text. A null handle gives 0, so two null handles count as equal.
uint32_t handleId(TextHandle handle) {
    if (handle == nullptr) return 0;
    uint32_t id;
    std::memcpy(&id, handle, sizeof id);
    return id;
}
// These three type codes are the ones writeDefault fills with blanks; walkRow uses the test to
// decide whether a short value needs blank padding.
bool isText(int32_t type) { return type == 1 || type == 6 || type == 20; }

// The default value of a re-emission column when no rendered value can be copied into it.
void writeDefault(char* row, const HostColumnRecord* column) {
    // rowOffset is the column's place in the row buffer that locate allocates, so every write here
    // stays inside that column's slot.
    char* at = row + column->rowOffset;
    switch (column->valueType) {
        case 1: case 6: case 20:
            std::memset(at, ' ', static_cast<size_t>(column->valueLength));
            // The terminator goes one byte past valueLength, so the slot of such a column must
            // hold valueLength + 1 bytes.
            if (column->nulTerminated != 0) at[column->valueLength] = '\0';
            break;
        case 2: std::memset(at, 0, 2); break;
        case 3: std::memset(at, 0, 4); break;
        case 4: case 66: std::memset(at, 0, 8); break;
        // A missing value rather than zero, so an absent number is not taken for a real
        // observation of 0.
        case 5: writeDouble(at, 0, missingValue()); break;
        // Other types are left alone: the slot keeps the zeros from the allocation or the bytes of
        // an earlier row.
        default: break;
    }
}

// The read-back of rendered BY groups shared by the histogram and fit-range passes.
struct ReadBack {
    KxObject* manager = nullptr;
    KxObject* compiledTemplate = nullptr;
    zor::ProcedureState* st = nullptr;
    zor::AxisRanges* r = nullptr;
    bool histogram = true;  // false: fit ranges (no re-emission, no message without a store)

    KxObject* stringManager = nullptr;
    zor::OutputGlobalBlock* global = nullptr;
    KxObject* reemit = nullptr;       // re-emission data object (also the column matcher)
    KxObject* valueColumns = nullptr; // names of the columns that widen the Y range
    KxObject* reader = nullptr;       // "Qmt"/"Table_helper"
    char* row = nullptr;
    // Set once from the layout of reemit. end() works out the size to free from it, so it must not
    // change while row is allocated.
    int32_t rowLength = 0;
    // True until locate has read one group to the end. The columns of that group fix the columns,
    // row layout and value columns used for the later groups.
    bool firstGroup = true;
    HostColumnRecord* reemitColumns = nullptr;

    // Render state of the current group.
    KxObject* store = nullptr;
    // Kept beside store so that run can remove the rendered item after closeItem has released
    // item.
    int64_t itemKey = 0;
    KxObject* item = nullptr;
    KxObject* itemTable = nullptr;

    // Must come before run, which needs reader, reemit and the string manager. The list passed in
    // serves only to reach the root object that creates the helpers.
    void setUp(KxObject* anyList) {
        stringManager = zor::qmtgsm();
        global = zor::qmtggcb(nullptr);
        KxObject* root = rootOf(anyList);
        {
            MethodArg cells[] = {zor::argText(zor::A_packageName, "qmt"), zor::argText(zor::A_className, "data"),
                                 zor::argObjectOut(zor::A_createdObject), zor::argObject(zor::A_stringManager, stringManager),
                                 zor::argInt(zor::A_createOption, -1), zor::argHandle(zor::A_nameText, text("QVPanel")),
                                 zor::argHandle(zor::A_labelText, text("The QVPanel Procedure"))};
            if (root != nullptr) zor::kxCall(root, zor::M_create, cells);
            reemit = zor::cellObject(cells[2]);
        }
        valueColumns = create(root, "collection", "list");
        reader = create(root, "Qmt", "Table_helper");
        // Stays on for the whole read-back; end() switches it off again.
        setIntermediateMode(manager, 1);
    }

    // The accepted names depend on the pass, because the second argument is true only for fit
    // ranges.
    bool takesValue(std::string_view name) const { return zor::isFitValueColumn(name, !histogram); }

    // Renders the current BY group into an intermediate item; the output path.
    TextHandle render(MethodArg dynamics) {
        return zor::renderIntermediate(manager, compiledTemplate, st->inputDataSet, st->dataObject, st->varGetHandle,
                                       stringManager, dynamics);
    }

    // Finds the rendered item, takes its columns and returns the observation count c; -1 when
    // there is no output store.
    double locate(TextHandle path) {
        // The two early results differ: -1 means no store, 0 means that no rendered item was found
        // or that it has no rows. run stops on both but logs differently.
        store = zor::outputStoreOf(global);
        if (store == nullptr) return -1;
        zor::RenderedItem found;
        zor::findRenderedItem(store, path, stringManager, found);
        itemKey = found.key;
        item = found.item;
        if (item == nullptr) return 0;
        void* itemAddress = found.address;
        itemTable = found.table;
        auto* column = zor::columnsOf(itemTable);
        MethodArg mapCell[] = {zor::argObjectOut(zor::A_columnMap)};
        zor::kxCall(compiledTemplate, zor::M_getColumnMap, mapCell);
        KxObject* columnMap = zor::cellObject(mapCell[0]);
        const TextHandle nobs = zor::qmtstxt(stringManager, "___NOBS___", 10);

        double count = 0;
        for (; column != nullptr; column = column->next) {
            const zor::ColumnMapEntry* entry = zor::columnMapEntry(columnMap, column->name);
            // Only a column that has a map entry with an empty role is skipped; a column without
            // an entry is kept.
            if (entry != nullptr && handleText(entry->role).empty()) continue;
            if (firstGroup) {
                if (histogram) {
                    // Type 20 is declared as type 6 here. walkRow relies on that pairing and
                    // accepts it when both lengths agree.
                    MethodArg add[] = {zor::argHandle(zor::A_nameText, column->name),
                                       zor::argHandle(zor::A_labelText, column->label),
                                       zor::argInt(zor::A_valueType, column->valueType == 20 ? 6 : column->valueType),
                                       zor::argHandle(zor::A_formatName, column->formatName),
                                       zor::argInt(zor::A_textLength, column->valueLength),
                                       zor::argInt(zor::A_formatWidth, column->formatWidth),
                                       zor::argInt(zor::A_formatDecimals, column->formatDecimals),
                                       zor::argInt(zor::A_columnFlags, column->columnFlags)};
                    if (reemit != nullptr) zor::kxCall(reemit, zor::M_addColumn, add);
                } else if (reemit != nullptr) {
                    // Nothing is written out in this mode, so name, type and length are enough to
                    // match and copy values.
                    MethodArg add[] = {zor::argHandle(zor::A_nameText, column->name),
                                       zor::argInt(zor::A_valueType, column->valueType == 20 ? 6 : column->valueType),
                                       zor::argInt(zor::A_textLength, column->valueLength)};
                    zor::kxCall(reemit, zor::M_addColumn, add);
                }
                // The names are collected once, from the first group, and walkRow looks them up
                // for every row of every group.
                if (takesValue(handleText(column->name))) listAdd(valueColumns, zor::argHandle(0, column->name));
            }
            // The longest column decides the count: with columns of 10 and 200 rows the result is
            // 200.
            const double observations = zor::columnRowCount(column, nobs);
            if (observations > count) count = observations;
        }

        MethodArg open[] = {zor::argObject(zor::A_dataItem, itemTable), zor::argObject(zor::A_stringManager, stringManager),
                            zor::argData(zor::A_itemAddress, itemAddress)};
        zor::kxCall(reader, zor::M_openTable, open);

        if (firstGroup && reemit != nullptr) {
            // The columns must be closed before the layout is asked for, since the row length and
            // offsets depend on the full set.
            zor::kxCall(reemit, zor::M_endColumns);
            MethodArg layout[] = {zor::argIntOut(zor::A_rowLength), zor::argAddressOut(zor::A_columns)};
            zor::kxGetAttributes(reemit, layout);
            rowLength = zor::cellInt(layout[0]);
            zor::HostPool* pool = zor::controlBlock()->temporaryPool;
            // Eight spare bytes are added, so a row length of 40 allocates 48, and a length of
            // zero still gives a buffer of 8.
            row = static_cast<char*>(zor::vmalcp_handler(pool, rowLength > 0 ? rowLength + 8 : 8, 0x3006));
            if (row != nullptr) std::memset(row, 0, static_cast<size_t>(rowLength > 0 ? rowLength + 8 : 8));
            auto* own = static_cast<HostColumnRecord*>(zor::cellAddress(layout[1]));
            for (int32_t j = 1; own != nullptr && row != nullptr; ++j, own = own->next) {
                // Each column is bound once, by a number counted from 1, to its fixed place in
                // row. walkRow then only overwrites the buffer, so row must keep its address until
                // end().
                MethodArg bind[] = {zor::argInt(zor::A_columnNumber, j),
                                    zor::argData(zor::A_valueAddress, row + own->rowOffset)};
                zor::kxCall(reemit, zor::M_setColumn, bind);
            }
            MethodArg again[] = {zor::argAddressOut(zor::A_columns)};
            zor::kxGetAttributes(reemit, again);
            reemitColumns = static_cast<HostColumnRecord*>(zor::cellAddress(again[0]));
        }
        firstGroup = false;
        return count;
    }

    // One row of the table reader into the row buffer; values of the value columns widen Y.
    void walkRow() {
        // Both lists are walked together and target moves on only after a match, so the
        // re-emission columns must be in the order of the source columns. With sources A, B, C and
        // targets A, C, source B is passed over and C still meets C.
        HostColumnRecord* target = reemitColumns;
        for (HostColumnRecord* source = zor::columnsOf(itemTable); source != nullptr && target != nullptr; source = source->next) {
            if (handleId(source->name) != handleId(target->name)) continue;
            const bool compatible = source->valueType == target->valueType ||
                                    (source->valueType == 20 && target->valueType == 6 &&
                                     source->valueLength == target->valueLength);
            if (compatible && source->currentValue != nullptr) {
                char* at = row + target->rowOffset;
                // The shorter length limits the copy. A text of 8 bytes going into a slot of 12
                // copies 8 and blanks the last 4.
                const int32_t length = source->valueLength < target->valueLength ? source->valueLength : target->valueLength;
                std::memcpy(at, source->currentValue, static_cast<size_t>(length));
                if (isText(target->valueType) && length < target->valueLength)
                    std::memset(at + length, ' ', static_cast<size_t>(target->valueLength - length));
                // Only doubles listed in valueColumns touch the Y range; other columns are just
                // copied.
                if (target->valueType == zor::kColumnDouble &&
                    indexOf(valueColumns, zor::argHandle(0, target->name)) != 0) {
                    const double value = readDouble(at, 0);
                    if (!isMissing(value)) {
                        // The limits only grow, so after the last group they cover all groups.
                        // With a range of 2 to 5, a value of 7 moves yMax to 7 and leaves yMin at
                        // 2.
                        if (value < r->yMin) r->yMin = value;
                        if (value > r->yMax) r->yMax = value;
                    }
                }
            } else {
                writeDefault(row, target);
            }
            target = target->next;
        }
        // Targets left without a source get defaults, so they do not repeat values from the row
        // before.
        for (; target != nullptr; target = target->next) writeDefault(row, target);
    }

    // The reader was opened on this item's table, so it is reset and closed before the item is
    // released.
    void closeItem() {
        zor::kxCall(reader, zor::M_reset);
        zor::kxCall(reader, zor::M_closeTable);
        release(item);
    }

    // Every BY group: render, read back and (histograms) re-emit.
    void run(MethodArg dynamics, KxObject* outputList) {
        const TextHandle tableTemplate = text("Base.Document.Table");
        while (zor::xbynext(st->inputDataSet, 0) != 0) {
            const TextHandle path = render(dynamics);
            const double c = locate(path);
            if (c < 0) {
                if (histogram) zor::xpmlog(854, 39);
                break;
            }
            // Covers an empty or unfound item and a row buffer that could not be allocated. It
            // ends the whole loop, so later BY groups are not processed either.
            if (c == 0 || row == nullptr) {
                zor::xpmlog(854, 39);
                if (item != nullptr) closeItem();
                break;
            }
            // The output calls get the address of this handle, so it must outlive both
            // M_beginOutput and M_endOutput.
            TextHandle reemitted = nullptr;
            KxObject* output = nullptr;
            if (histogram) {
                MethodArg begin[] = {zor::argObjectOut(0),
                                     zor::argObject(zor::A_dataItem, reemit),
                                     zor::argHandle(zor::A_templateRef, tableTemplate),
                                     zor::argFlag(zor::A_intermediateOutput, 1),
                                     zor::argObject(zor::A_stringManager, stringManager),
                                     zor::argHandleAt(zor::A_outputPath, &reemitted)};
                zor::kxCall(manager, zor::M_beginOutput, begin);
                output = zor::cellObject(begin[0]);
            }
            // The read-back also stops when the table has fewer rows than its columns report.
            int32_t status = zor::kxCall(reader, zor::M_next);
            // Two limits apply, the count c and the reader's status. With c = 3 and enough rows,
            // walkRow runs three times and M_next four times, the first before the loop.
            for (int64_t i = 0; i < static_cast<int64_t>(c) && status >= 0; ++i) {
                walkRow();
                if (histogram) {
                    MethodArg add[] = {zor::argData(zor::A_valueAddress, row)};
                    zor::kxCall(reemit, zor::M_addRow, add);
                }
                status = zor::kxCall(reader, zor::M_next);
            }
            closeItem();
            if (histogram) {
                MethodArg end[] = {zor::argInt(zor::A_endOfRows, 1), zor::argInt(zor::A_endStatus, 0)};
                zor::kxCall(reemit, zor::M_endRows, end);
                MethodArg finish[] = {zor::argObject(zor::A_outputItem, output),
                                      zor::argHandleAt(zor::A_outputPath, &reemitted)};
                zor::kxCall(manager, zor::M_endOutput, finish);
                // One path is appended per BY group, in the order xbynext delivers the groups.
                listAdd(outputList, zor::argHandle(0, reemitted));
            }
            // The rows have been read by now, so the intermediate item is removed from the store,
            // found by the store and key that locate saved.
            zor::RenderedItem rendered;
            rendered.store = store;
            rendered.key = itemKey;
            zor::removeItem(rendered);
        }
    }

    // Counterpart of setUp, called once after run, however the loop ended. The row buffer is freed
    // with the same size formula that allocated it.
    void end() {
        setIntermediateMode(manager, 0);
        release(reader);
        release(reemit);
        clearAndRelease(valueColumns);
        if (row != nullptr)
            zor::vmfree_handler(zor::controlBlock()->temporaryPool, row, rowLength > 0 ? rowLength + 8 : 8, 0);
        row = nullptr;
    }
};

}  // namespace

// Fixes one set of bins from the X range and observation count of all the data, then passes it to
// the rendering of every BY group so that their histograms share the same bins.
void computeUniformHist(KxObject* manager, KxObject* compiledTemplate, zor::ProcedureState* state,
                        zor::AxisRanges* ranges, KxObject* outputList, int32_t) {
    // Six cells hold three name and value pairs.
    auto* cells = static_cast<MethodArg*>(zor::vmalcp_handler(outputList->kxPool, 6 * sizeof(MethodArg), 0x3006));
    // xMin still has its starting value, so no X value was seen and there is nothing to bin.
    if (ranges->xMin == kLargest) {
        zor::xpmlog(854, 21);
        setIntermediateMode(manager, 0);
        return;
    }
    int32_t count = 0;
    // With a binOption of -1 no bins are requested, count stays 0 and the template is rendered
    // without these dynamics.
    if (state->binOption != -1 && cells != nullptr) {
        double out[2] = {0, 0};
        const int32_t bins = zor::zhistRequest(out, state->binOption, ranges->observationCount, ranges->xMin, ranges->xMax);
        const double values[3] = {static_cast<double>(bins), out[0], out[1]};
        const char* names[3] = {"_NBINS_", "_BINSTART_", "_BINWIDTH_"};
        for (int32_t i = 0; i < 3; ++i) {
            // Names take the even cells and values the odd ones: for i = 1, _BINSTART_ goes to
            // cell 2 and out[0] to cell 3.
            cells[2 * i] = zor::argHandle(zor::A_itemName, text(names[i]));
            cells[2 * i + 1] = zor::argDouble(zor::A_itemValue, values[i]);
        }
        count = 6;
    }
    // Has to follow zhistRequest, which reads xMin and xMax, and to precede the read-back, which
    // widens yMin and yMax.
    zor::startRange(ranges->xMin, ranges->xMax);
    zor::startRange(ranges->yMin, ranges->yMax);
    zor::startRange(ranges->x2Min, ranges->x2Max);
    zor::startRange(ranges->y2Min, ranges->y2Max);

    ReadBack readBack;
    readBack.manager = manager;
    readBack.compiledTemplate = compiledTemplate;
    readBack.st = state;
    readBack.r = ranges;
    readBack.histogram = true;
    readBack.setUp(outputList);
    readBack.run(zor::argCells(zor::A_dynamics, count > 0 ? cells : nullptr, count), outputList);
    readBack.end();
}

// Unlike the histogram pass it passes no dynamics and does not call startRange, so the fit values
// widen the Y range the caller already has. The X limits are not touched, and list is used only to
// reach the root object.
void computeFitRange(KxObject* manager, KxObject* compiledTemplate, zor::ProcedureState* state,
                     zor::AxisRanges* ranges, KxObject* list) {
    ReadBack readBack;
    readBack.manager = manager;
    readBack.compiledTemplate = compiledTemplate;
    readBack.st = state;
    readBack.r = ranges;
    readBack.histogram = false;
    readBack.setUp(list);
    readBack.run(zor::argCells(zor::A_dynamics, nullptr, 0), nullptr);
    readBack.end();
}

}  // namespace qvplot
