// The merge of one panel's rendered output into one table of merged rows. The rendered table
// holds the panel's observation columns and the computed columns, each with as many valid rows
// as it has; the merge lays them side by side up to the longest, fills the rows a shorter column
// does not reach (keeping the previous value, or taking the renderer's own), marks box-plot
// outliers, and widens the Y range by the fitted and density values. The first panel with data
// fixes the merged columns.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/computed_readback.h"
#include "common/kx_calls.h"
#include "common/template_text.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "host/text.h"
#include "panel/qvpanl_computed.h"
#include "panel/qvpanlp.h"

namespace qvpanel::computed {

namespace kx = zor::kx;

namespace {

// Every point beyond the whiskers is merged as "OUTLIER"; the drawer tells the far-out ones
// from the merged box statistics.
constexpr std::string_view kOutlier = "OUTLIER   ";
constexpr uint64_t kMissingPattern = 0xFFFFFE0000000000ull;
// Axis-role bits of the secondary axes in a column's usage record.
constexpr uint8_t kUsageX2Bit = 0x20;
constexpr uint8_t kUsageY2Bit = 0x10;

// The same three codes are blank-filled in resetRow. A new text type has to be added in both
// places, or its slots would be padded in copy() but not cleared for a new panel.
bool isText(int32_t type) { return type == 1 || type == 6 || type == 20; }

std::string_view nameOf(const zor::HostColumnRecord* c) { return zor::handleText(c->name); }

// Each origin attribute (a text value named "..._OX" or "...OGP") of a column's attribute map.
template <class Visit>
void forEachOriginAttribute(KxObject* attributes, Visit visit) {
    // The iterator gives only the keys; each value is then fetched by its key, and one that does
    // not come back as a handle is passed over. Past this null test the release is reached on
    // every path.
    if (attributes == nullptr) return;
    KxObject* it = kx::iterator(attributes);
    const int32_t n = kx::elementCount(attributes);
    for (int32_t i = 0; i < n && it != nullptr; ++i, kx::next(it)) {
        const zor::TextHandle key = zor::cellHandle(kx::current(it, zor::A_currentKey, zor::argHandleOut(0)));
        if (!zor::isOriginAttribute(zor::handleText(key))) continue;
        zor::MethodArg any[] = {zor::argHandle(0, key), zor::argNone(0)};
        zor::kxCall(attributes, zor::M_getAny, any);
        if (any[1].type == zor::MA_HANDLE) visit(key, any[1]);
    }
    kx::release(it);
}

// The work on one panel. mergePanel makes a new Merge for each call, so counts, flags and plans
// start fresh, while the merged columns, the row buffer and firstPass sit in the PrePass and carry
// over from panel to panel. run() sets the order: census, then opening the reader, then fixColumns
// on the first pass, then the rows.
struct Merge {
    Merge(PrePass& prePass, zor::TextHandle tablePath, KxObject* map) : p(prePass), path(tablePath), columnMap(map) {}

    PrePass& p;
    zor::TextHandle path;
    KxObject* columnMap;
    zor::RenderedItem item;
    // Longest row count among the columns that are not PANELBY variables, and so the number of
    // merged rows. anyRows also counts the PANELBY columns, so maxRows 0 with anyRows true means a
    // table that holds only class values.
    int64_t maxRows = 0;
    bool anyRows = false;
    bool exhausted[zor::kHeldFamilyCount] = {};
    // Both flags are raised by a status column and used up by a box column later in the same row,
    // so they depend on the status column coming first in the table.
    bool outlierX = false;
    bool outlierGroup = false;
    bool fitWidening = false;

    bool skipped(const zor::HostColumnRecord* c) const {
        const zor::ColumnMapEntry* entry = zor::columnMapEntry(columnMap, c->name);
        return entry != nullptr && entry->mark == 0;
    }
    // Null also when the name is known but has no record yet, which is the state between
    // defineOriginColumn and fixColumns.
    MergedColumn* merged(std::string_view name) {
        auto it = p.mergedColumns.find(std::string(name));
        return it == p.mergedColumns.end() || it->second.record == nullptr ? nullptr : &it->second;
    }
    // Points into the row buffer whose addresses fixColumns has bound to the merged table, so the
    // buffer must not be resized after that.
    char* slotOf(const MergedColumn& m) { return p.row.data() + m.record->rowOffset; }

    // The value of a table column into its merged slot, bounded by the slot's length.
    void copy(const MergedColumn& m, const zor::HostColumnRecord* source) {
        char* slot = slotOf(m);
        const int32_t length = m.record->valueLength;
        // With no current value the slot is left alone and so keeps what was put there before.
        if (source->currentValue == nullptr || length <= 0) return;
        if (source->valueType == zor::kColumnDouble && m.record->valueType == zor::kColumnDouble) {
            const double value = zor::storedNumber(source->currentValue, source->valueLength);
            std::memcpy(slot, &value, static_cast<size_t>(std::min<int32_t>(length, 8)));
            return;
        }
        // Other values are copied as bytes up to the shorter of the two lengths. A text of 3 in a
        // slot of 8 is followed by 5 blanks, so nothing of a longer earlier value remains.
        const int32_t n = std::min(source->valueLength, length);
        std::memcpy(slot, source->currentValue, static_cast<size_t>(n));
        if (isText(m.record->valueType) && n < length) std::memset(slot + n, ' ', static_cast<size_t>(length - n));
    }
    // The outlier status of a merged row, blank-padded or cut to the slot.
    void markOutlier(const MergedColumn& m) {
        char* slot = slotOf(m);
        const size_t length = static_cast<size_t>(std::max(m.record->valueLength, 0));
        // A slot of 12 ends up with the 7 letters and 5 blanks, a slot of 4 with OUTL.
        std::memset(slot, ' ', length);
        std::memcpy(slot, kOutlier.data(), std::min(length, kOutlier.size()));
    }
    // The same name and type (a mirrored text matches a defined one of the same length).
    static bool sameKind(const MergedColumn& m, const zor::HostColumnRecord* c) {
        return m.record->valueType == c->valueType ||
               (m.record->valueType == zor::kColumnTextDefined && c->valueType == zor::kColumnTextMirrored &&
                m.record->valueLength == c->valueLength);
    }
    static bool beginsBlank(const zor::HostColumnRecord* c) {
        return c->currentValue != nullptr && c->valueLength > 0 && static_cast<const char*>(c->currentValue)[0] == ' ';
    }

    // A column with mark 0 is taken back into the merge when it carries an origin attribute: its
    // mark becomes 1, so skipped() lets it through afterwards. The mergedColumns entry made here
    // has no record until fixColumns supplies one.
    void defineOriginColumn(const zor::HostColumnRecord* c, zor::ColumnMapEntry* entry) {
        bool defined = false;
        forEachOriginAttribute(c->attributes, [&](zor::TextHandle, const zor::MethodArg&) {
            if (!defined) p.mergedColumns.emplace(std::string(nameOf(c)), MergedColumn{});
            defined = true;
            zor::MethodArg add[] = {zor::argInt(zor::A_valueType, c->valueType),
                                    zor::argInt(zor::A_textLength, c->valueLength),
                                    zor::argHandle(zor::A_nameText, c->name),
                                    zor::argHandle(zor::A_labelText, c->label),
                                    zor::argHandle(zor::A_formatName, c->formatName),
                                    zor::argInt(zor::A_formatDecimals, c->formatDecimals),
                                    zor::argInt(zor::A_formatWidth, c->formatWidth),
                                    zor::argInt(zor::A_columnFlags, c->columnFlags)};
            zor::kxCall(p.mergedData, zor::M_addColumn, add);
            entry->mark = 1;
        });
    }

    void census() {
        zor::ProcedureState& st = *p.st;
        for (const zor::HostColumnRecord* c = zor::columnsOf(item.table); c != nullptr; c = c->next) {
            const std::string_view name = nameOf(c);
            auto* entry = const_cast<zor::ColumnMapEntry*>(zor::columnMapEntry(columnMap, c->name));
            if (entry != nullptr && entry->mark == 0) {
                if (p.firstPass) defineOriginColumn(c, entry);
                continue;
            }
            const double rows = zor::columnRowCount(c, p.nobsName);
            if (st.groupVarName != nullptr) {
                bool family = false;
                if (zor::isGroupColumn(name)) {
                    if (zor::startsWith(name, zor::kBoxFamily)) {
                        p.familyRows[0] = rows;
                        family = true;
                    }
                    // Slot 0 of familyRows is the box family and slot 1 + f is held family f;
                    // run() and column() read them by the same rule.
                    for (int f = 0; f < zor::kHeldFamilyCount; ++f)
                        if (zor::startsWith(name, zor::kHeldFamilies[f])) {
                            p.familyRows[1 + f] = rows;
                            family = true;
                        }
                }
                // A group column outside those families has its row count stored in groupVarSet,
                // but only if its name is already there. That membership is what
                // takesRendererValue falls back on.
                if (!family && kx::mapContains(st.groupVarSet, c->name)) {
                    zor::MethodArg set[] = {zor::argHandle(0, c->name), zor::argInt(0, static_cast<int32_t>(rows))};
                    zor::kxCall(st.groupVarSet, zor::M_set, set);
                }
            }
            if (rows > 0) anyRows = true;
            if (!p.isClassVariable(name)) maxRows = std::max(maxRows, static_cast<int64_t>(rows));
        }
    }

    // Fixes the merged columns and binds each to its slot in the row buffer.
    void fixColumns() {
        zor::ProcedureState& st = *p.st;
        // The columns must be ended before the row length is asked for, and the buffer must have
        // its final size before the loop hands out addresses into it.
        zor::kxCall(p.mergedData, zor::M_endColumns);
        zor::MethodArg layout[] = {zor::argIntOut(zor::A_rowLength)};
        zor::kxGetAttributes(p.mergedData, layout);
        const int32_t rowLength = std::max(zor::cellInt(layout[0]), 0);
        const int32_t extra = st.uniformGroupMode != 0 && st.groupVarName != nullptr ? 8 : 0;
        p.row.assign(static_cast<size_t>(rowLength + extra), 0);
        int32_t number = 1;
        for (zor::HostColumnRecord* m = zor::columnsOf(p.mergedData); m != nullptr; m = m->next, ++number) {
            p.mergedColumns[std::string(nameOf(m))].record = m;
            zor::MethodArg bind[] = {zor::argInt(zor::A_columnNumber, number),
                                     zor::argData(zor::A_valueAddress, p.row.data() + m->rowOffset)};
            zor::kxCall(p.mergedData, zor::M_setColumn, bind);
        }
        for (const zor::HostColumnRecord* c = zor::columnsOf(item.table); c != nullptr; c = c->next) {
            if (p.mergedColumns.count(std::string(nameOf(c))) == 0) continue;
            forEachOriginAttribute(c->attributes, [&](zor::TextHandle key, const zor::MethodArg& value) {
                zor::MethodArg set[] = {zor::argHandle(zor::A_columnName, c->name), zor::argHandle(zor::A_itemName, key),
                                        zor::argHandle(zor::A_itemValue, zor::cellHandle(value))};
                zor::kxCall(p.mergedData, zor::M_setColumn, set);
            });
        }
    }

    // Gives the slots the empty value of their type; a type not listed is left as it is. run()
    // calls this once per panel and not per row: values of the panel before are cleared, yet
    // within a panel a slot keeps its last value.
    void resetRow() {
        for (const zor::HostColumnRecord* m = zor::columnsOf(p.mergedData); m != nullptr; m = m->next) {
            char* slot = p.row.data() + m->rowOffset;
            const size_t length = static_cast<size_t>(std::max(m->valueLength, 0));
            if (zor::isStatusColumn(nameOf(m))) {
                markOutlier(MergedColumn{const_cast<zor::HostColumnRecord*>(m)});
                continue;
            }
            switch (m->valueType) {
                case 1: case 6: case 20:
                    std::memset(slot, ' ', length);
                    // The terminator goes one byte past the value, so it is written only while
                    // that byte is still inside the buffer.
                    if (m->nulTerminated != 0 && slot + length < p.row.data() + p.row.size()) slot[length] = '\0';
                    break;
                case 2: std::memset(slot, 0, std::min<size_t>(length, 2)); break;
                case 3: std::memset(slot, 0, std::min<size_t>(length, 4)); break;
                case 4: case 66: std::memset(slot, 0, std::min<size_t>(length, 8)); break;
                case 5: std::memcpy(slot, &kMissingPattern, std::min<size_t>(length, 8)); break;
                default: break;
            }
        }
    }

    void closeReader() {
        // The reader works on item.table, so it is closed before the item is released.
        zor::kxCall(p.tableReader, zor::M_reset);
        zor::kxCall(p.tableReader, zor::M_closeTable);
        zor::releaseItem(item);
    }

    // Whether the first row's PANELBY values are all present; false with `ok` cleared when a
    // PANELBY variable cannot be described.
    bool classValuesPresent(bool& ok) {
        zor::ProcedureState& st = *p.st;
        // With panelMissingClass set, missing class values count as present and no variable is
        // looked up.
        if (st.panelMissingClass != 0) return true;
        bool present = true;
        for (size_t i = 0; i < p.classVarNames.size(); ++i) {
            const zor::HostColumnRecord* c = zor::columnsOf(item.table);
            while (c != nullptr && nameOf(c) != p.classVarNames[i]) c = c->next;
            // A class column that is not in the table or has no current value is not counted as
            // missing.
            if (c == nullptr || c->currentValue == nullptr) continue;
            zor::VariableInfo* info = nullptr;
            // The list is read from 1 while the names are indexed from 0, hence i + 1.
            zor::xvname(st.inputDataSet, kx::listInt(st.classVars, static_cast<int32_t>(i + 1)), &info);
            if (info == nullptr) {
                ok = false;
                return false;
            }
            if (info->type == zor::kVarCharacter) {
                // Blanks over the shorter of the two lengths mean missing. A length of 0 does so
                // too, as all_of is true for an empty range.
                const int32_t length = std::min(info->storedLength, c->valueLength);
                const char* value = static_cast<const char*>(c->currentValue);
                if (std::all_of(value, value + std::max(length, 0), [](char ch) { return ch == ' '; })) present = false;
            } else if (zor::wzmis(zor::storedNumber(c->currentValue, c->valueLength)) != 0) {
                present = false;
            }
        }
        return present;
    }

    // A double column past its own rows: the renderer's value for a response, else the last one.
    bool takesRendererValue(const zor::HostColumnRecord* c) {
        zor::ProcedureState& st = *p.st;
        zor::MethodArg get[] = {zor::argHandle(0, c->name), zor::argText(0, nullptr, 0)};
        if (st.columnUsage != nullptr && zor::kxCall(st.columnUsage, zor::M_get, get) == zor::kStatusOk &&
            zor::cellText(get[1]) != nullptr && zor::cellCount(get[1]) >= static_cast<int64_t>(sizeof(ColumnUsage))) {
            ColumnUsage usage{};
            std::memcpy(&usage, zor::cellText(get[1]), sizeof usage);
            // With horizontal set the response lies on X or X2, otherwise on Y or Y2.
            const uint8_t response = p.horizontal != 0 ? (kUsageX | kUsageX2Bit) : (kUsageY | kUsageY2Bit);
            // A record holding only row filters (FREQ=, WEIGHT=) says nothing about axes.
            if (usage.axisBits != 0) return (usage.axisBits & response) != 0;
        }
        // Without axis information a column takes the renderer's value, unless it is in
        // groupVarSet and so keeps its last one.
        return !kx::mapContains(st.groupVarSet, c->name);
    }

    // What the row loop needs of one table column, worked out once per panel.
    struct Plan {
        const zor::HostColumnRecord* column;
        bool skipped;
        MergedColumn* merged;
        bool fitColumn;
        bool classVariable;
        bool heldGroup[zor::kHeldFamilyCount];
        bool status;
        bool boxCategory;
        bool boxGroup;
        int64_t rows;  // -1: the column has no attributes
        bool rendererValue;  // past its rows the column takes the renderer's value, not its last one
    };
    std::vector<Plan> plans;

    void planColumns() {
        // Must run after fixColumns has bound the records, since merged() gives null for a column
        // without one and column() then ends the pass.
        for (const zor::HostColumnRecord* c = zor::columnsOf(item.table); c != nullptr; c = c->next) {
            const std::string_view name = nameOf(c);
            Plan plan{};
            plan.column = c;
            plan.skipped = skipped(c);
            plan.merged = merged(name);
            plan.fitColumn = c->valueType == zor::kColumnDouble && p.isFitColumn(name);
            plan.classVariable = p.isClassVariable(name);
            for (int f = 0; f < zor::kHeldFamilyCount; ++f)
                plan.heldGroup[f] = zor::startsWith(name, zor::kHeldFamilies[f]) && zor::isGroupColumn(name);
            plan.status = zor::isStatusColumn(name);
            plan.boxCategory = zor::startsWith(name, zor::kBoxFamily) && zor::endsWith(name, "__X", 3);
            plan.boxGroup = zor::startsWith(name, zor::kBoxFamily) && zor::isGroupColumn(name);
            plan.rows = c->attributes != nullptr ? static_cast<int64_t>(zor::columnRowCount(c, p.nobsName)) : -1;
            plan.rendererValue = c->valueType == zor::kColumnDouble && takesRendererValue(c);
            plans.push_back(plan);
        }
    }

    // One column of row i; false when the pass must end.
    bool column(const Plan& plan, int64_t i) {
        // Returning true without a copy leaves the slot with the value of the row before. That is
        // how a short column is filled, so the order of these tests decides which rule applies
        // first.
        const zor::HostColumnRecord* c = plan.column;
        if (plan.skipped) return true;
        MergedColumn* m = plan.merged;
        if (m == nullptr) return false;
        // Comes before the early returns below, so the Y range takes in the value of each merged
        // row, the first one and those past the column's own count included. Missing values do not
        // widen it.
        if (fitWidening && plan.fitColumn) {
            const double value = zor::storedNumber(c->currentValue, c->valueLength);
            if (zor::wzmis(value) == 0) {
                p.r->yMin = std::min(p.r->yMin, value);
                p.r->yMax = std::max(p.r->yMax, value);
            }
        }
        // The first row has no earlier value to hold, so a column is simply copied, and a status
        // is taken as it is without the outlier marking.
        if (i == 0) {
            copy(*m, c);
            return true;
        }
        if (plan.classVariable) return true;
        for (int f = 0; f < zor::kHeldFamilyCount; ++f)
            if (exhausted[f] && plan.heldGroup[f]) return true;
        if (plan.status) {
            // A status that begins blank means an outlier here. The group flag is raised only if
            // the box family's group column has rows.
            if (beginsBlank(c)) {
                markOutlier(*m);
                outlierX = true;
                outlierGroup = p.familyRows[0] > 0;
            } else {
                copy(*m, c);
                outlierX = outlierGroup = false;
            }
            return true;
        }
        // On an outlier row the category keeps the value of the row before. Clearing the flag
        // limits this to the first box category column after the status; a second one goes on to
        // the tests below.
        if (outlierX && plan.boxCategory) {
            outlierX = false;
            return true;
        }
        if (outlierGroup && plan.boxGroup) {
            outlierGroup = false;
            return true;
        }
        // With 3 rows of its own a column is copied for i = 0 to 2 and holds the value of row 2
        // from i = 3 on, unless rendererValue is set. A count of -1 never holds.
        if (plan.rows >= 0 && plan.rows <= i && !plan.rendererValue) return true;
        copy(*m, c);
        return true;
    }

    void addRow() {
        zor::MethodArg add[] = {zor::argData(zor::A_valueAddress, p.row.data())};
        zor::kxCall(p.mergedData, zor::M_addRow, add);
    }

    // The one row of a table that holds only PANELBY values.
    void classRow() {
        for (const zor::HostColumnRecord* c = zor::columnsOf(item.table); c != nullptr; c = c->next) {
            const std::string_view name = nameOf(c);
            MergedColumn* m = merged(name);
            // Unlike in the row loop, a column without a matching merged one is passed over
            // instead of ending the panel.
            if (m == nullptr || !sameKind(*m, c)) continue;
            if (p.isClassVariable(name))
                copy(*m, c);
            else if (zor::isStatusColumn(name) && beginsBlank(c))
                markOutlier(*m);
        }
        addRow();
    }

    bool run() {
        zor::KxObject* store = zor::outputStoreOf(p.global);
        // The reader has not been opened yet, so this failure returns without closing it.
        if (!zor::findRenderedItem(store, path, p.stringManager, item)) {
            zor::xpmlog(kMessageSet, p.familyMessage());
            return false;
        }
        census();
        zor::MethodArg open[] = {zor::argObject(zor::A_dataItem, item.table), zor::argObject(zor::A_stringManager, p.stringManager),
                                 zor::argData(zor::A_itemAddress, item.address)};
        zor::kxCall(p.tableReader, zor::M_openTable, open);
        if (p.firstPass) fixColumns();
        if (maxRows == 0 && !anyRows) {
            zor::xpmlog(kMessageSet, p.familyMessage());
            closeReader();
            return false;
        }
        p.firstPass = false;

        // Passed by address to both beginOutput and endOutput; the value is read only after
        // endOutput.
        zor::TextHandle merged = nullptr;
        zor::MethodArg begin[] = {zor::argObjectOut(0),
                                  zor::argObject(zor::A_dataItem, p.mergedData),
                                  zor::argHandle(zor::A_templateRef, p.tableTemplate),
                                  zor::argFlag(zor::A_intermediateOutput, 1),
                                  zor::argObject(zor::A_stringManager, p.stringManager),
                                  zor::argHandleAt(zor::A_outputPath, &merged)};
        zor::kxCall(p.manager, zor::M_beginOutput, begin);
        KxObject* output = zor::cellObject(begin[0]);
        zor::kxCall(p.tableReader, zor::M_reset);
        resetRow();
        zor::MethodArg endRows[] = {zor::argInt(zor::A_endOfRows, 1), zor::argInt(zor::A_endStatus, 0)};
        zor::MethodArg endOutput[] = {zor::argObject(zor::A_outputItem, output), zor::argHandleAt(zor::A_outputPath, &merged)};

        if (maxRows == 0) {
            classRow();
        } else {
            bool ok = true;
            const bool present = classValuesPresent(ok);
            if (!ok) {
                // Closes in the same order as a finished merge. The path is still recorded in
                // mergedPaths but not added to outputList, which gets finished merges only.
                closeReader();
                zor::kxCall(p.mergedData, zor::M_endRows, endRows);
                zor::kxCall(p.manager, zor::M_endOutput, endOutput);
                p.mergedPaths.push_back(merged);
                return false;
            }
            // Fit values widen the Y range only in these two scale modes, and not for a panel
            // whose class values are not all present.
            fitWidening = present && (p.scaleMode == kScaleFitY || p.scaleMode == kScaleBinsFitY);
            planColumns();
            for (int64_t i = 0; i < maxRows; ++i) {
                // A held family with 4 rows is exhausted from i = 4 on; one with no rows never is,
                // so its columns fall through to the later tests.
                for (int f = 0; f < zor::kHeldFamilyCount; ++f)
                    exhausted[f] = p.familyRows[1 + f] > 0 && static_cast<double>(i) >= p.familyRows[1 + f];
                // Reset per row, so that an outlier flag no column used up does not reach into the
                // next row.
                outlierX = outlierGroup = false;
                for (const Plan& plan : plans) {
                    if (column(plan, i)) continue;
                    zor::xpmlog(kMessageSet, p.familyMessage());
                    closeReader();
                    zor::kxCall(p.mergedData, zor::M_endRows, endRows);
                    zor::kxCall(p.manager, zor::M_endOutput, endOutput);
                    p.mergedPaths.push_back(merged);
                    return false;
                }
                addRow();
                // Moves on only after the row is added: row 0 is what the reader stands on after
                // the reset.
                zor::kxCall(p.tableReader, zor::M_next);
            }
        }
        closeReader();
        zor::kxCall(p.mergedData, zor::M_endRows, endRows);
        zor::kxCall(p.manager, zor::M_endOutput, endOutput);
        kx::listAdd(p.outputList, zor::argHandle(0, merged));
        p.mergedPaths.push_back(merged);
        return true;
    }
};

}  // namespace

// A false return adds nothing to outputList, though mergedPaths may have gained the path of an
// output that was begun.
bool mergePanel(PrePass& p, zor::TextHandle path, KxObject* columnMap) {
    Merge m(p, path, columnMap);
    return m.run();
}

}  // namespace qvpanel::computed
