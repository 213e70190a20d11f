// Panels ordered by a statistic of the primary plot's response (PANELBY SORT= by mean, median or
// frequency): the statistic of every cell of the tagged work table (one combination of its
// class-index values within a BY group) from the summary engine, written back as one more
// class-index column that the second class sort takes as its first class key.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/kx_calls.h"
#include "common/prepared_data.h"
#include "common/summary_stats.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/pools.h"
#include "host/services.h"
#include "panel/qvpanl_driver.h"
#include "panel/qvpanl_translators.h"

namespace qvpanel {

namespace kx = zor::kx;
namespace sm = zor::summary;
using zor::MethodArg;

namespace {

// The first two constants are values of panelSortMode; the kEngine ones are the codes the summary
// engine takes for the same statistics, so the two sets must not be mixed. A sort mode other than
// 3 or 4 falls through to the count.
constexpr int32_t kSortByMean = 3;
constexpr int32_t kSortByMedian = 4;
constexpr int32_t kEngineMean = 13;
constexpr int32_t kEngineMedian = 35;
constexpr int32_t kEngineCount = 1;

// A cell: its BY group and its class-index values.
using CellKey = std::pair<int32_t, std::vector<double>>;

// Positions count from 1. Positions 1 to n name the class-index columns already in the work table,
// and n + 1 names the statistic column added here. The returned length is clamped to 0..20, so a
// failed format gives an empty name and a long one never reads past the buffer.
std::string tagName(int32_t position) {
    char name[24];
    const int32_t n = zor::xpsstr(name, 20, "%s%d__", zor::kTagColumnPrefix, position);
    return std::string(name, static_cast<size_t>(n < 0 ? 0 : n > 20 ? 20 : n));
}

// The statistic of every cell with a non-missing one; false when the engine failed.
bool cellStatistics(zor::DataSet* workTable, zor::ProcedureState* st, std::map<CellKey, double>& statistics) {
    const int32_t mode = st->panelSortMode;
    // primaryYVar is a variable number of the input data set, while the engine reads the work
    // table, so it has to be translated first. Sorting by frequency needs no response and passes
    // 0.
    const int32_t response = mode == kSortByMean || mode == kSortByMedian
                                 ? translateVarNum(st->inputDataSet, workTable, st->primaryYVar)
                                 : 0;
    const bool median = mode == kSortByMedian;
    const int32_t code = mode == kSortByMean ? kEngineMean : median ? kEngineMedian : kEngineCount;

    KxObject* engine = sm::create(kx::rootOf(st->classVars), "stat", "summary");
    if (engine == nullptr) return false;
    // The panels are ordered by the statistic the charts show: with their WEIGHT= and FREQ=.
    auto inWorkTable = [&](int32_t variable) {
        // Zero stands for an option that was not given and is passed on as it is, without a
        // lookup.
        return variable != 0 ? translateVarNum(st->inputDataSet, workTable, variable) : 0;
    };
    sm::engineInput(engine, workTable, inWorkTable(st->weightVarNum), inWorkTable(st->freqVarNum));
    const int32_t table = sm::engineAddTable(engine);
    const int32_t n = kx::elementCount(st->classFmtIndexVars);
    std::vector<int64_t> offsets;
    int64_t offset = 0;
    // Lays out the engine's result row: one slot for each class variable in list order, then the
    // statistic. The offsets are kept because the row is later decoded with them, and their order
    // fixes the order of the values in the cell key.
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t variable = kx::listInt(st->classFmtIndexVars, k);
        zor::VariableInfo* info = nullptr;
        zor::xvname(workTable, variable, &info);
        sm::engineAddClass(engine, table, variable, 1, st->panelMissingClass, offset);
        offsets.push_back(offset);
        offset = sm::slotEnd(offset, info != nullptr && info->type != zor::kVarNumeric ? info->storedLength : 8);
    }
    const int64_t statOffset = offset;
    // The median goes through the engine's percentile set; mean and count go through the analysis
    // set. Both write to statOffset, so the reading loop need not know which was used.
    if (median && response != 0) {
        const int32_t set = sm::engineNewSet(engine, zor::M_addPercentileSet);
        const int32_t id = sm::engineAddVariable(engine, zor::M_addPercentileVariable, set, response);
        sm::engineAddStatistic(engine, zor::M_addPercentileStatistic, set, kEngineMedian, id, statOffset);
        sm::engineSetToTable(engine, zor::M_addPercentileSetToTable, table, set);
    } else {
        // Without a response variable the median, like the count, is the cell's count.
        const int32_t set = sm::engineNewSet(engine, zor::M_addAnalysisSet);
        const int32_t id = sm::engineAddVariable(engine, zor::M_addAnalysisVariable, set, response);
        sm::engineAddStatistic(engine, zor::M_addStatistic, set, response != 0 ? code : kEngineCount, id, statOffset);
        sm::engineSetToTable(engine, zor::M_addAnalysisSetToTable, table, set);
    }
    // The extra 8 bytes hold the statistic, a double after the last class slot. A null buffer is
    // not handled at once: it sets failed below, which skips the loop but still rewinds the table
    // and releases the engine.
    auto* row = static_cast<char*>(zor::vmalcp_handler(engine->kxPool, statOffset + 8, sm::kRowBufferFlags));
    zor::kxCall(engine, zor::M_run);

    // When missing class values are kept, a count is taken from the value the row step hands back
    // and not from the statistic slot. The second test covers mean and median without a response:
    // mode 4 with primaryYVar 0 has code 35, yet what it delivers is a count.
    const bool perRowValue = st->panelMissingClass != 0 && (code == kEngineCount || st->primaryYVar == 0);
    bool failed = row == nullptr;
    int32_t group = 0;
    while (!failed && zor::xbynext(workTable, 0) != 0) {
        // Groups are numbered from 1 in reading order. calcSortStatistics numbers them the same
        // way in its own pass, and the two must agree for the keys to match.
        ++group;
        if (zor::kxCall(engine, zor::M_nextGroup) < 0) {
            failed = true;
            break;
        }
        sm::engineSelectTable(engine, table);
        double rowValue = 0;
        for (bool more = sm::engineRowStep(engine, zor::M_firstRow, table, &rowValue) == 0; more;
             more = sm::engineRowStep(engine, zor::M_nextRow, table, &rowValue) == 0) {
            sm::engineCopyRow(engine, table, row);
            const double value = perRowValue ? rowValue : sm::readDouble(row, statOffset);
            // A cell with a missing statistic gets no entry, so the later lookup fails and its
            // observations receive a missing value.
            if (sm::isMissing(value)) continue;
            CellKey key{group, {}};
            for (int64_t at : offsets) key.second.push_back(sm::readDouble(row, at));
            statistics[key] = value;
        }
        zor::kxCall(engine, zor::M_endGroup);
    }
    // The caller reads the work table again from its first BY group, or hands it back after a
    // failure, so it is rewound on both outcomes.
    zor::xbyrwnd(workTable, 70);
    kx::release(engine);
    return !failed;
}

// The value address of the named column of a data object; null when it has none.
double* columnValue(KxObject* object, const std::string& name) {
    MethodArg cells[] = {zor::argHandle(zor::A_columnName, zor::textHandle(name)), zor::argAddressOut(zor::A_valueAddress)};
    if (zor::kxCall(object, zor::M_getColumn, cells) < 0) return nullptr;
    return static_cast<double*>(zor::cellAddress(cells[1]));
}

}  // namespace

// Returns a new data set with the statistic column, or the given work table when the statistics,
// the data object or the reopening fail. On those fallback paths classFmtIndexVars is unchanged,
// so the panels keep their former class order.
zor::DataSet* calcSortStatistics(KxObject*, zor::DataSet* workTable, zor::ProcedureState* state) {
    zor::ProcedureState* st = state;
    KxObject* manager = st->outputManager;
    std::map<CellKey, double> statistics;
    if (!cellStatistics(workTable, st, statistics)) return workTable;

    const int32_t n = kx::elementCount(st->classFmtIndexVars);
    const std::string name = tagName(n + 1);
    const zor::TextHandle nameText = zor::textHandle(name);

    // The new work table: every variable of the tagged one and the cell statistic.
    KxObject* object = nullptr;
    {
        MethodArg cells[] = {zor::argText(zor::A_packageName, "qmt"), zor::argText(zor::A_className, "data"),
                             zor::argObjectOut(zor::A_createdObject), zor::argInt(zor::A_createOption, -1),
                             zor::argHandle(zor::A_nameText, zor::textHandle("tempdata")),
                             zor::argHandle(zor::A_labelText, zor::textHandle("tempdata"))};
        if (manager != nullptr) zor::kxCall(manager, zor::M_create, cells);
        object = zor::cellObject(cells[2]);
    }
    if (object == nullptr) return workTable;
    int32_t variables = 0;
    zor::xvallvr(workTable, &variables);
    // Columns are added in variable order. The class-index list keeps its work table numbers and
    // is later used with the new table, so changing this order would make those numbers point at
    // other columns.
    for (int32_t v = 1; v <= variables; ++v) {
        zor::VariableInfo* info = nullptr;
        zor::xvname(workTable, v, &info);
        MethodArg column[] = {zor::argAddress(zor::A_variableInfo, info)};
        zor::kxCall(object, zor::M_addColumn, column);
    }
    zor::TransferList* transfer = zor::setupDataIDColumns(workTable, object, st, zor::kBindDataColumns);
    double current = 0;
    {
        // The column is bound to the address of current, which is why that variable is declared
        // outside this block: it must live until the last row is added.
        MethodArg column[] = {zor::argHandle(zor::A_nameText, nameText), zor::argHandle(zor::A_labelText, nameText),
                              zor::argInt(zor::A_valueType, 5), zor::argData(zor::A_valueAddress, &current)};
        zor::kxCall(object, zor::M_addColumn, column);
        MethodArg prepared[] = {zor::argHandle(zor::A_nameText, nameText), zor::argHandle(zor::A_labelText, nameText),
                                zor::argInt(zor::A_valueType, 5)};
        if (st->dataObject != nullptr) zor::kxCall(st->dataObject, zor::M_addColumn, prepared);
    }
    zor::kxCall(object, zor::M_endColumns);
    std::vector<const double*> tags;
    // With two class-index variables this looks up positions 1 and 2; position 3 is the new
    // statistic and is not part of the key.
    for (int32_t k = 1; k <= n; ++k) tags.push_back(columnValue(object, tagName(k)));

    zor::TextHandle path = nullptr;
    MethodArg begin[] = {zor::argObjectOut(0),
                         zor::argObject(zor::A_dataItem, object),
                         zor::argHandle(zor::A_templateRef, zor::textHandle("base.datastep.table")),
                         zor::argHandle(zor::A_nameText, zor::textHandle("tempdata")),
                         zor::argHandle(zor::A_labelText, zor::textHandle("tempdata")),
                         zor::argHandleAt(zor::A_outputPath, &path),
                         zor::argInt(zor::A_intermediateOutput, 1)};
    zor::kxCall(manager, zor::M_beginOutput, begin);
    zor::ReadHolder holder{};
    holder.dataSet = workTable;
    int32_t group = 0;
    while (transfer != nullptr && zor::xbynext(workTable, 0) != 0) {
        ++group;
        for (;;) {
            const int32_t status = zor::xybyget(&holder);
            // A nonzero status ends the group unless xofprc answers 1 for it; then the observation
            // is still written.
            if (status != 0 && zor::xofprc(&holder, status) != 1) break;
            // The delivery has to come before the key is built, since the tag pointers show the
            // values of the observation just delivered.
            if (transfer->deliver != nullptr)
                transfer->deliver(transfer, 0);
            else
                zor::xyvget(transfer, 0);
            // Every observation carries the statistic of its own cell.
            CellKey key{group, {}};
            // Group number and tag values must equal those stored by cellStatistics, in the same
            // order: group 2 with tags 1 and 3 looks up {2, {1, 3}}. A tag column that was not
            // found counts as 0.
            for (const double* tag : tags) key.second.push_back(tag != nullptr ? *tag : 0.0);
            const auto found = statistics.find(key);
            current = found != statistics.end() ? found->second : sm::missingValue();
            zor::kxCall(object, zor::M_addRow);
        }
    }
    // The rows are ended, the output closed and the object released before the table is opened
    // again through the path that the output calls filled in.
    zor::kxCall(object, zor::M_endRows);
    MethodArg end[] = {zor::argObject(0, zor::cellObject(begin[0])), zor::argHandleAt(zor::A_outputPath, &path)};
    zor::kxCall(manager, zor::M_endOutput, end);
    kx::release(object);
    zor::xbyrwnd(workTable, 70);

    MethodArg open[] = {zor::argHandle(zor::A_outputPath, path), zor::argAddressOut(zor::A_dataSet),
                        zor::argInt(zor::A_openOption, 1)};
    zor::kxCall(manager, zor::M_open, open);
    auto* result = static_cast<zor::DataSet*>(zor::cellAddress(open[1]));
    if (result == nullptr) return workTable;
    int32_t number = 0;
    // If the column cannot be found in the new table, that table is still returned, but the
    // class-index list gains no key.
    if (zor::xvfind(result, name.data(), static_cast<int32_t>(name.size()), &number, 0) == 0 && number != 0 &&
        st->classFmtIndexVars != nullptr) {
        // The number is appended at position n + 1 and then moved to the front, making the
        // statistic the leading sort key: a list 4, 5 with new column 9 becomes 4, 5, 9 and then
        // 9, 4, 5.
        kx::listAddInt(st->classFmtIndexVars, number);
        MethodArg move[] = {zor::argInt(0, n + 1), zor::argInt(0, 1)};
        zor::kxCall(st->classFmtIndexVars, zor::M_move, move);
    }
    zor::xbyrwnd(result, 70);
    return result;
}

}  // namespace qvpanel
