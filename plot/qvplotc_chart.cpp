// Two passes of the summary engine that run before the summary of a category chart, through the
// shared statistics core: the percent denominators of one Percent entry (with the choice of
// percent decimals), and the per-BY-group category sort values of response-ordered categories.
#include <cmath>
#include <cstring>
#include <vector>

#include "host/pools.h"
#include "host/text.h"
#include "plot/qvplotc_internal.h"

namespace qvplot {

using namespace statc;
using zor::MethodArg;

int32_t calcChartStatistics(KxObject*, zor::ProcedureState* st, int32_t engineCode, int32_t responseVar,
                            int32_t pctLevel, KxObject* totals) {
    PercentTotals running(st->pctDecimalsGiven != 0);
    CategoryRun run;
    const int32_t status =
        percentDenominators(summaryProcedure(), st, st->inputDataSet, engineCode, responseVar, pctLevel, totals, running, run);
    if (status >= 0) {
        if (pctLevel == 1 || pctLevel == 4) running.flush(totals);
        if (st->pctDecimalsGiven == 0) st->pctDecimals = running.decimals();
    }
    return status;
}

int32_t calcCatStatistics(KxObject*, zor::DataSet* dataSet, zor::ProcedureState* st) {
    categorySortMaps(summaryProcedure(), st, dataSet);
    return 0;
}

}  // namespace qvplot
