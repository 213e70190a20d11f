// Summary statistics of QVPLOT's summarised category charts (bar, line and dot charts whose
// response is a statistic of the data): the shared summary table over the input data, one
// output per BY group, with QVPLOT's messages and carried variables.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/class_sort.h"
#include "host/pools.h"
#include "host/text.h"
#include "plot/qvplot_translators.h"
#include "plot/qvplotc_internal.h"
#include "plot/qvplotp.h"

namespace qvplot {

using namespace statc;

namespace {

// QVPLOT's side of the shared summary: its catalogue messages and carried variables.
const std::vector<KxObject* zor::ProcedureState::*> kCarried = {
    &zor::ProcedureState::urlVars,     &zor::ProcedureState::dataLabelVars, &zor::ProcedureState::reflineVars,
    &zor::ProcedureState::reflineLabelVars, &zor::ProcedureState::droplineVars, &zor::ProcedureState::tipVars,
    &zor::ProcedureState::axisTableVars};

}  // namespace

const zor::summary::Procedure& summaryProcedure() {
    static const zor::summary::Procedure procedure{
        {854, 51, 52, 1, 89, 92, 90, 104, 105, 53, 54, 91, 0, 26, 46}, &kCarried, 2, false, false, nullptr};
    return procedure;
}

void computeSummary(KxObject* manager, KxObject*, zor::ProcedureState* state, zor::AxisRanges* ranges,
                    KxObject* outputList, int32_t rangeFlag) {
    zor::summary::SummaryTable summary(summaryProcedure(), manager, state, ranges, outputList, rangeFlag != 0);
    summary.prepare(false, &calcChartStatistics);
    summary.sortStatistics(state->inputDataSet);
    if (summary.beginPass(state->inputDataSet, ranges->byGroupCount == 0)) {
        setIntermediateMode(manager, 1);
        while (zor::xbynext(state->inputDataSet, 0) != 0)
            if (!summary.group()) break;
    }
    setIntermediateMode(manager, 0);
}

}  // namespace qvplot
