// Class-data ordering and panels per graph of a QVPANEL step: whether the input is already in
// panel order within its BY groups, the sort into a work data set when it is not, the count of
// the panels of every BY group through the summary engine, the output system's cell limit, and
// the columns and rows of panels one graph page gets.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/kx_calls.h"
#include "common/prepared_data.h"
#include "common/barparm.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/page_layout.h"
#include "host/pools.h"
#include "host/services.h"
#include "panel/qvpanl_driver.h"
#include "panel/qvpanl_translators.h"
#include "common/class_sort.h"
#include "zor/data.h"

namespace qvpanel {

namespace kx = zor::kx;

namespace {

constexpr int32_t kMsgSortNoInfo = 18;
constexpr int32_t kMsgSortKeys = 19;
constexpr int32_t kMsgSortByKeys = 25;
constexpr int32_t kMsgLatticeCountCut = 21;
constexpr int32_t kMsgCellLimit = 109;
constexpr int32_t kMsgManyCells = 110;
constexpr int32_t kManyCells = 1000;
constexpr int32_t kMsgNoPanel = 50;  // set 990
constexpr int32_t kStatFreq = 3;

// Sort types of sortClassData.
constexpr int32_t kSortByClasses = zor::kClassSortByGroups;
constexpr int32_t kSortByClassesNoBy = zor::kClassSortOnly;
constexpr int32_t kSortByTags = zor::kClassSortAddTags;
constexpr int32_t kSortByStatistic = zor::kClassSortByTags;

// Whether the input's sort keys already give the panel order: the BY variables first (as the
// BY flag says), then every class variable in PANELBY order in either direction.
bool inputInPanelOrder(Run& run, int32_t byCount, const int32_t* byVariables, int32_t byFlag, int32_t& message) {
    zor::ProcedureState& st = run.state;
    const zor::SortInfo& info = st.sortInfo;
    const int32_t classes = kx::elementCount(st.classVars);
    if ((info.flags & zor::kSortInfoValid) == 0 || info.keyCount == 0 || info.keys == nullptr || classes > info.keyCount)
        return false;
    const bool by = statementFlag(run.procStatement, cells::proc::flag::BY);
    message = by && byFlag == 0 ? kMsgSortByKeys : kMsgSortKeys;
    int32_t k = 0;
    if (by) {
        if (byFlag == 0) {
            for (int32_t i = 0; i < byCount; ++i) {
                if (k >= info.keyCount || byVariables == nullptr || info.keys[k] != byVariables[i]) return false;
                ++k;
            }
        } else {
            const int32_t extra = info.keyCount - classes;
            if (extra > 0) {
                const int32_t start = byCount - extra;
                if (start < 0 || byVariables == nullptr) return false;
                for (int32_t i = 0; i < extra; ++i) {
                    if (k >= info.keyCount || std::abs(info.keys[k]) != std::abs(byVariables[start + i])) return false;
                    ++k;
                }
            }
        }
        if (k >= info.keyCount) return false;
    }
    for (int32_t i = 1; i <= classes; ++i) {
        if (k >= info.keyCount) return false;
        if (std::abs(info.keys[k]) != kx::listInt(st.classVars, i)) return false;
        ++k;
    }
    return true;
}

bool replaceInput(Run& run, zor::DataSet* sorted, int32_t message) {
    if (sorted == nullptr) {
        zor::xpmlog(kMessageSet, message);
        return false;
    }
    run.state.inputDataSet = sorted;
    return true;
}

int32_t largestCellCount(const zor::ProcedureState& st);

int32_t cellLimit(const Run& run) {
    return run.outputSettings != nullptr ? run.outputSettings->cellLimit : zor::kDefaultCellLimit;
}

// The cells of every graph (computeCells on the current input). False, after the message, when
// the panels of every combination of the class values (SPARSE, LATTICE) would pass the output
// cell limit: their count, the product of the level counts, is known before any of them is made.
bool countCells(Run& run) {
    PanelCensus& c = run.census;
    const int32_t byFlag = statementFlag(run.procStatement, cells::proc::flag::BY) ? 1 : 0;
    const int32_t lattice = c.panelLayout == kLayoutLattice ? 1 : 0;
    const bool everyCombination = c.sparse != 0 || lattice;
    if (everyCombination) {
        const int64_t cells = everyCombinationCells(&run.state);
        if (cells > cellLimit(run)) {
            zor::xpmlog(kMessageSet, kMsgCellLimit, static_cast<int32_t>(std::min<int64_t>(cells, INT32_MAX)));
            return false;
        }
    }
    // Cells the engine could not summarise end the step (the host has said why).
    return computeCells(run.manager, &run.state, lattice, &c.latticeColumns, &c.latticeRows, byFlag,
                        everyCombination ? 1 : 0);
}

// False, after the message, when a graph has more cells than the output cell limit.
bool cellsWithinLimit(Run& run) {
    const zor::ProcedureState& st = run.state;
    if (kx::elementCount(st.cellsPerGraph) == 0) return true;
    const int32_t cells = largestCellCount(st);
    if (cellLimit(run) >= cells) return true;
    zor::xpmlog(kMessageSet, kMsgCellLimit, cells);
    return false;
}

// Sorts the input into panel order where it is not. `counted` is set when the cells were
// counted on the input before sorting it.
bool orderInput(Run& run, bool& counted) {
    zor::ProcedureState& st = run.state;
    int32_t message = kMsgSortNoInfo;
    int32_t byCount = 0;
    int32_t* byVariables = nullptr;
    int32_t byFlag = 0;
    if (statementFlag(run.procStatement, cells::proc::flag::BY))
        zor::xbyvinf(st.inputDataSet, &byCount, &byVariables, &byFlag, nullptr, nullptr, nullptr, zor::kByVariableInfo);
    const bool formatted = zor::isClassFormatted(&st) != 0;
    st.sortInfo = zor::SortInfo{};
    zor::xoinfo(st.inputDataSet, zor::kInfoSortInfo, &st.sortInfo);
    // BY ... NOTSORTED: each run of equal BY values is a group of its own, in data order.
    auto sortBy = [&](int32_t type) { return zor::sortClassData(&st, byVariables, byCount, type, byFlag != 0); };
    const bool ordered = inputInPanelOrder(run, byCount, byVariables, byFlag, message) && st.panelSortMode <= 0;

    if (ordered) {
        if (formatted) return replaceInput(run, sortBy(kSortByTags), message);
        return true;
    }
    if (st.panelSortMode == 2) return replaceInput(run, sortBy(kSortByTags), message);
    if (st.panelSortMode >= 3) {
        zor::DataSet* tagged = sortBy(kSortByTags);
        if (tagged == nullptr) return replaceInput(run, nullptr, message);
        if (!replaceInput(run, calcSortStatistics(run.manager, tagged, &st), message)) return false;
        return replaceInput(run, sortBy(kSortByStatistic), message);
    }
    // Without BY groups and formats the cell counts do not depend on the order of the rows:
    // they are counted first, and a step over more cells than the limit ends without sorting.
    if (!formatted && byCount == 0) {
        counted = true;
        if (!countCells(run) || !cellsWithinLimit(run)) return false;
    }
    zor::DataSet* sorted = sortBy(formatted ? kSortByClassesNoBy : kSortByClasses);
    if (!replaceInput(run, sorted, message)) return false;
    if (formatted) {
        zor::DataSet* tagged = sortBy(kSortByTags);
        zor::xoclose(sorted, zor::kCloseDataSet);
        return replaceInput(run, tagged, message);
    }
    return true;
}

int32_t largestCellCount(const zor::ProcedureState& st) {
    int32_t largest = 0;
    const int32_t n = kx::elementCount(st.cellsPerGraph);
    for (int32_t i = 1; i <= n; ++i) largest = std::max(largest, kx::listInt(st.cellsPerGraph, i));
    return largest;
}

}  // namespace

void choosePanelPage(PanelCensus& c, int32_t cells) {
    const zor::PageGrid page = zor::pageGrid(cells, c.panelRows, c.panelColumns, zor::PageFill::Pages);
    c.panelRows = static_cast<int32_t>(page.rows);
    c.panelColumns = static_cast<int32_t>(page.columns);
}

void settleOnePanelDesign(PanelCensus& c, int32_t cells) {
    c.designKind = 0;
    if (c.panelLayout == kLayoutLattice) return;
    // Neither count given: the template gives the columns of the square that holds every panel,
    // and the host gives it the rows they need (one panel: no count, a page of one).
    if (c.panelColumns <= 0 && c.panelRows <= 0) {
        if (cells < 2) return;
        c.panelColumns = static_cast<int32_t>(zor::pageGrid(cells, 0, 0, zor::PageFill::OnePage).columns);
    }
    // The page the host lays out for the count the template gives: square, or taller than wide.
    const zor::PageGrid page = zor::pageGrid(cells, c.panelRows, c.panelColumns, zor::PageFill::OnePage);
    c.designKind = page.rows == page.columns ? 3 : page.rows > page.columns ? 1 : 0;
}

int32_t calcLatticeCellsPerGraph(int32_t latticeRows, int32_t latticeColumns, int32_t* rows, int32_t* columns) {
    bool cut = false;
    const int32_t cells = zor::latticePageGrid(latticeRows, latticeColumns, rows, columns, &cut);
    if (cut) zor::xpmlog(kMessageSet, kMsgLatticeCountCut);
    return cells;
}

namespace {

// A summary engine over the input's class variables with one table of them, run: every
// combination of the levels present in each BY group (tableOption 1) or those with
// observations. Each row copied into `row` holds the class values at the slots' offsets.
struct ClassTable {
    struct Slot {
        bool numeric;
        int32_t length;
        int64_t offset;
    };
    KxObject* engine = nullptr;
    int32_t table = 0;
    std::vector<Slot> slots;
    char* row = nullptr;
};

ClassTable runClassTable(zor::ProcedureState* state, int32_t tableOption) {
    ClassTable t;
    KxObject* root = kx::rootOf(state->classVars);
    t.engine = kx::create(root, "stat", "summary");
    if (t.engine == nullptr) return t;
    KxObject* engine = t.engine;
    zor::MethodArg input[] = {zor::argAddress(zor::A_inputData, state->inputDataSet)};
    zor::kxSetAttributes(engine, input);
    zor::MethodArg tableCells[] = {zor::argIntOut(0)};
    zor::kxCall(engine, zor::M_addTable, tableCells);
    t.table = zor::cellInt(tableCells[0]);
    const int32_t table = t.table;

    int64_t offset = 0;
    const int32_t classes = kx::elementCount(state->classVars);
    for (int32_t i = 1; i <= classes; ++i) {
        zor::VariableInfo* info = nullptr;
        zor::xvname(state->inputDataSet, kx::listInt(state->classVars, i), &info);
        if (info == nullptr) continue;
        const bool numeric = info->type == zor::kVarNumeric;
        // A numeric class value arrives as a full double whatever its stored length.
        const int32_t length = numeric ? 8 : info->storedLength;
        zor::MethodArg add[] = {zor::argInt64(0, info->number), zor::argIntOut(0), zor::argInt64(zor::A_levelOrder, 3),
                                zor::argFlag(zor::A_classFlag, state->panelMissingClass != 0 ? 1 : 0)};
        zor::kxCall(engine, zor::M_addClassVariable, add);
        const int32_t id = zor::cellInt(add[1]);
        zor::MethodArg at[] = {zor::argInt(0, id), zor::argInt64(0, offset)};
        zor::kxCall(engine, zor::M_setClassOffset, at);
        zor::MethodArg toTable[] = {zor::argInt(0, table), zor::argInt(0, id)};
        zor::kxCall(engine, zor::M_addClassToTable, toTable);
        t.slots.push_back({numeric, length, offset});
        offset = (offset + length + 7) / 8 * 8;
    }
    t.row = static_cast<char*>(zor::vmalcp_handler(engine->kxPool, offset > 0 ? offset : 8, 0x2000));
    if (tableOption == 1) {
        zor::MethodArg option[] = {zor::argInt(0, table), zor::argInt(0, 1)};
        zor::kxCall(engine, zor::M_setTableOption, option);
    }
    zor::kxCall(engine, zor::M_run);
    return t;
}

// Adds the class value of a slot in a copied row to a map of values.
void addKey(KxObject* map, const ClassTable::Slot& slot, const char* rowBytes) {
    zor::MethodArg key = slot.numeric ? zor::argDouble(0, *reinterpret_cast<const double*>(rowBytes + slot.offset))
                                      : zor::argHandle(0, zor::qmttxt(rowBytes + slot.offset, slot.length));
    zor::MethodArg cells[] = {key, zor::argInt(0, 1)};
    zor::kxCall(map, zor::M_add, cells);
}

// Walks the rows of the table in every BY group: row(copied row) for each, then group() at the
// group's end.
template <class Row, class Group>
bool walkClassTable(zor::ProcedureState* state, const ClassTable& t, const Row& row, const Group& group) {
    bool summarised = true;
    while (zor::xbynext(state->inputDataSet, 0) != 0) {
        // An engine that could not summarise (memory refused) has no group: nothing to walk.
        if (zor::kxCall(t.engine, zor::M_nextGroup) < 0) {
            summarised = false;
            break;
        }
        zor::MethodArg select[] = {zor::argInt(0, t.table)};
        zor::kxCall(t.engine, zor::M_selectTable, select);
        double rowValue = 0;
        zor::MethodArg first[] = {zor::argInt(0, t.table), zor::argIntOut(0), zor::argBuffer(zor::A_rowValue, &rowValue)};
        // A row step that fails leaves its end flag unwritten: the walk ends there too.
        bool more = zor::kxCall(t.engine, zor::M_firstRow, first) == zor::kStatusOk && zor::cellInt(first[1]) == 0;
        while (more && t.row != nullptr) {
            zor::MethodArg copy[] = {zor::argInt(0, t.table), zor::argBuffer(0, t.row)};
            zor::kxCall(t.engine, zor::M_copyRow, copy);
            row(t.row);
            zor::MethodArg next[] = {zor::argInt(0, t.table), zor::argIntOut(0), zor::argBuffer(zor::A_rowValue, &rowValue)};
            more = zor::kxCall(t.engine, zor::M_nextRow, next) == zor::kStatusOk && zor::cellInt(next[1]) == 0;
        }
        group();
        zor::kxCall(t.engine, zor::M_endGroup);
    }
    zor::xbyrwnd(state->inputDataSet, zor::kRewindFirstGroup);
    return summarised;
}

}  // namespace

int64_t everyCombinationCells(zor::ProcedureState* state) {
    ClassTable t = runClassTable(state, 0);
    if (t.engine == nullptr) return 0;
    KxObject* root = kx::rootOf(state->classVars);
    std::vector<KxObject*> levels;  // the values of each class variable in the group
    for (std::size_t k = 0; k < t.slots.size(); ++k) levels.push_back(kx::createMap(root));
    int64_t largest = 0;
    bool any = false;
    walkClassTable(
        state, t,
        [&](const char* row) {
            any = true;
            for (std::size_t k = 0; k < t.slots.size(); ++k) addKey(levels[k], t.slots[k], row);
        },
        [&] {
            int64_t product = any ? 1 : 0;
            for (KxObject* map : levels) {
                const int64_t count = kx::elementCount(map);
                product = count > 0 && product > INT64_MAX / count ? INT64_MAX : product * count;
                kx::clear(map);
            }
            largest = std::max(largest, product);
            any = false;
        });
    kx::release(t.engine);
    for (KxObject* map : levels) kx::clearAndRelease(map);
    return largest;
}

bool computeCells(KxObject*, zor::ProcedureState* state, int32_t lattice, int32_t* columnCount, int32_t* rowCount,
                  int32_t, int32_t tableOption) {
    KxObject* root = kx::rootOf(state->classVars);
    ClassTable t = runClassTable(state, tableOption);
    if (t.engine == nullptr) return true;
    KxObject* firstAll = nullptr;
    KxObject* firstGroup = nullptr;
    KxObject* secondAll = nullptr;
    KxObject* secondGroup = nullptr;
    if (lattice) {
        firstAll = kx::createMap(root);
        firstGroup = kx::createMap(root);
        secondAll = kx::createMap(root);
        secondGroup = kx::createMap(root);
        state->latticeRowValues = kx::createList(root);
        state->latticeColValues = kx::createList(root);
    }
    const bool latticePair = lattice && t.slots.size() >= 2 && t.row != nullptr;
    int32_t rows = 0;
    const bool summarised = walkClassTable(
        state, t,
        [&](const char* row) {
            if (latticePair) {
                addKey(firstAll, t.slots.front(), row);
                addKey(firstGroup, t.slots.front(), row);
                addKey(secondAll, t.slots.back(), row);
                addKey(secondGroup, t.slots.back(), row);
            }
            ++rows;
        },
        [&] {
            if (lattice) {
                kx::listAddInt(state->latticeRowValues, kx::elementCount(secondGroup));
                kx::listAddInt(state->latticeColValues, kx::elementCount(firstGroup));
                kx::clear(firstGroup);
                kx::clear(secondGroup);
            }
            kx::listAddInt(state->cellsPerGraph, rows);
            rows = 0;
        });
    if (lattice) {
        *rowCount = kx::elementCount(secondAll);
        *columnCount = kx::elementCount(firstAll);
    }
    kx::release(t.engine);
    kx::release(firstGroup);
    kx::release(secondGroup);
    kx::clearAndRelease(firstAll);
    kx::clearAndRelease(secondAll);
    return summarised;
}

bool orderClassData(Run& run) {
    PanelCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    bool counted = false;
    if (!orderInput(run, counted)) return false;
    if (st.stackedBarParm != 0) zor::calcBarParmRange(&st, &run.ranges, 2);
    if (!counted && !countCells(run)) return false;

    if (largestCellCount(st) == 0) {
        // Every observation has a missing class value and MISSING was not given: no panel.
        zor::xpmlog(990, kMsgNoPanel);
        run.returnCode = kReturnDone;
        return false;
    }
    if (kx::elementCount(st.cellsPerGraph) > 0) {
        const int32_t cells = largestCellCount(st);
        const int32_t limit = cellLimit(run);
        if (!cellsWithinLimit(run)) return false;
        if (cells >= kManyCells && limit >= kManyCells) zor::xpmlog(kMessageSet, kMsgManyCells);
        if (c.panelLayout == kLayoutRowLattice) c.panelColumns = 1;
        if (c.panelLayout == kLayoutColumnLattice) c.panelRows = 1;
        if (!c.onePanel) {
            if (c.panelLayout == kLayoutLattice)
                calcLatticeCellsPerGraph(c.latticeRows, c.latticeColumns, &c.panelRows, &c.panelColumns);
            else
                choosePanelPage(c, cells);
            c.designKind = 0;
        } else {
            settleOnePanelDesign(c, cells);
        }
    }
    if (c.hasSummarisedCategory) {
        bool allFrequency = true;
        const int32_t n = kx::elementCount(st.catStatCodes);
        for (int32_t i = 1; i <= n; ++i) allFrequency = allFrequency && kx::listInt(st.catStatCodes, i) == kStatFreq;
        if (allFrequency) zor::setStateFlag(&st, zor::kFlagIntegerResponse);
    }
    return true;
}

}  // namespace qvpanel
