// Summary statistics of QVPANEL's summarised category charts: the shared summary table, one
// output per panel. Without a BY statement one pass runs over the sorted input, whose BY
// variables are the panel class variables; with one, a pass runs over each BY group's split
// table and counts that graph's panels. The percent denominators walk the same passes first.
#include <vector>

#include "common/kx_calls.h"
#include "common/summary_stats.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "panel/qvpanl_driver.h"
#include "panel/qvpanl_summary.h"
#include "panel/qvpanl_translators.h"

namespace qvpanel {

namespace kx = zor::kx;
using zor::MethodArg;

namespace {

// Member pointers, not values, so the shared code can read these fields from whichever
// ProcedureState it is given. panelSummaryProcedure stores the vector's address, so the vector
// must stay at namespace scope and keep its lifetime.
const std::vector<KxObject* zor::ProcedureState::*> kCarried = {
    &zor::ProcedureState::urlVars,      &zor::ProcedureState::dataLabelVars, &zor::ProcedureState::reflineVars,
    &zor::ProcedureState::reflineLabelVars, &zor::ProcedureState::droplineVars, &zor::ProcedureState::insetVars,
    &zor::ProcedureState::tipVars,      &zor::ProcedureState::axisTableVars};

// Stored as a function pointer in the procedure record. It answers 0 when the target data set has
// no variable of that name, so a caller must not take the result for a valid number unchecked.
int32_t translate(zor::DataSet* from, zor::DataSet* to, int32_t variable) { return translateVarNum(from, to, variable); }

}  // namespace

// The record is built once, on the first call, and every caller gets the same object. The message
// numbers are matched by position, so inserting or reordering one changes the meaning of those
// after it.
const zor::summary::Procedure& panelSummaryProcedure() {
    static const zor::summary::Procedure procedure{
        {kMessageSet, 56, 57, 2, 80, 86, 81, 93, 94, 58, 59, 83, 82, 26, 51}, &kCarried, 3, true, true, &translate};
    return procedure;
}

zor::DataSet* openSplitTable(KxObject* manager, const zor::ProcedureState* st, int32_t k) {
    // The path comes back in the out argument of listGet, and k counts from 1. A null path ends
    // the attempt before the manager is called.
    const zor::TextHandle path = zor::cellHandle(kx::listGet(st->panelSplitData, k, zor::argHandleOut(0)));
    if (path == nullptr) return nullptr;
    MethodArg open[] = {zor::argHandle(zor::A_outputPath, path), zor::argAddressOut(zor::A_dataSet),
                        zor::argInt(zor::A_openOption, 1)};
    zor::kxCall(manager, zor::M_open, open);
    // open[1] is an output cell that the open call fills, so it can be read only after kxCall has
    // returned.
    return static_cast<zor::DataSet*>(zor::cellAddress(open[1]));
}

void closeSplitTable(KxObject* manager, zor::DataSet* dataSet) {
    // Null is accepted, so a caller may pass on the result of an open that failed.
    if (dataSet == nullptr) return;
    MethodArg close[] = {zor::argData(zor::A_dataSet, dataSet)};
    zor::kxCall(manager, zor::M_close, close);
}

int32_t calcPanelStatistics(KxObject* manager, zor::ProcedureState* st, int32_t engineCode, int32_t response,
                            int32_t level, KxObject* list) {
    const zor::summary::Procedure& procedure = panelSummaryProcedure();
    const int32_t splits = kx::elementCount(st->panelSplitData);
    zor::summary::PercentTotals totals(st->pctDecimalsGiven != 0);
    zor::summary::CategoryRun run;
    int32_t status = 0;
    // Without split tables the bound becomes 1, and the single pass reads inputDataSet, which is
    // neither opened nor closed here. With three split tables the loop opens, walks and closes
    // each of the three in turn.
    for (int32_t k = 1; k <= (splits > 0 ? splits : 1); ++k) {
        zor::DataSet* dataSet = st->inputDataSet;
        if (splits > 0) {
            dataSet = openSplitTable(manager, st, k);
            if (dataSet == nullptr) return -1;
            setupPanelVars(dataSet, st);
        }
        status = zor::summary::percentDenominators(procedure, st, dataSet, engineCode, response, level, list, totals, run);
        if (splits > 0) closeSplitTable(manager, dataSet);
        if (status < 0) return status;
        // Level 2 totals belong to one graph, so they are flushed after every table; levels 1 and
        // 4 keep accumulating and are flushed once after the loop. With three tables that is three
        // flushes against one.
        if (level == 2) totals.flush(list);
    }
    if (level == 1 || level == 4) totals.flush(list);
    if (st->pctDecimalsGiven == 0) st->pctDecimals = totals.decimals();
    return status;
}

void computeSummary(KxObject* manager, KxObject*, zor::ProcedureState* state, zor::AxisRanges* ranges,
                    KxObject* outputList, int32_t* count) {
    zor::ProcedureState* st = state;
    const int32_t splits = kx::elementCount(st->panelSplitData);
    zor::summary::SummaryTable summary(panelSummaryProcedure(), manager, st, ranges, outputList, true);
    summary.prepare(splits > 0, &calcPanelStatistics);
    // Sorting by a statistic needs a group variable that differs from the category variable,
    // besides the sort column and a category order above 3.
    const bool sortStatistics = st->catOrder > 3 && st->sortStatColumn != nullptr && st->groupVarNum != 0 &&
                                st->groupVarNum != st->catVarNum;

    *count = 0;
    for (int32_t k = 1; k <= (splits > 0 ? splits : 1); ++k) {
        zor::DataSet* dataSet = st->inputDataSet;
        if (splits > 0) {
            dataSet = openSplitTable(manager, st, k);
            if (dataSet == nullptr) {
                *count = 0;
                return;
            }
            setupPanelVars(dataSet, st);
            if (st->pctLevel == 2) summary.nextDenominator();
        }
        if (sortStatistics) {
            summary.sortStatistics(dataSet);
            if (splits > 0) {
                // The sort statistics walked the split table's BY groups: open it afresh.
                closeSplitTable(manager, dataSet);
                dataSet = openSplitTable(manager, st, k);
                if (dataSet == nullptr) {
                    *count = 0;
                    return;
                }
                setupPanelVars(dataSet, st);
            }
        }
        bool failed = !summary.beginPass(dataSet, splits == 0);
        int32_t panels = 0;
        // Each BY group is one panel. A group that fails stops the loop without being counted, and
        // the data set is still closed or rewound before the failure is answered with a count of
        // 0.
        while (!failed && zor::xbynext(dataSet, 0) != 0) {
            if (!summary.group()) failed = true;
            else ++panels;
        }
        if (splits > 0) closeSplitTable(manager, dataSet);
        else zor::xbyrwnd(dataSet, 70);
        if (failed) {
            *count = 0;
            return;
        }
        // With split tables the panel counts go to cellsPerGraph, one entry per graph, and *count
        // ends as 1. Two tables with 4 and 3 panels give the entries 4 and 3. An existing entry k
        // is overwritten, otherwise one is appended.
        if (splits > 0) {
            if (k <= kx::elementCount(st->cellsPerGraph)) kx::listSetInt(st->cellsPerGraph, k, panels);
            else kx::listAddInt(st->cellsPerGraph, panels);
        } else {
            *count = panels;
        }
        summary.endPass();
    }
    if (splits > 0) *count = 1;
}

}  // namespace qvpanel
