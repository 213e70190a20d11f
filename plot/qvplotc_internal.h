// Shared pieces of the QVPLOT statistics passes (qvplotc*.cpp): the summary engine's method
// calls, list and map access by position or key, missing values and the row-offset rule.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/kx_calls.h"
#include "common/summary_stats.h"
#include "common/procedure_state.h"
#include "common/template_text.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "zor/kx.h"

namespace qvplot {

// Percent totals of one Percent entry (sums of absolute values per PCTLEVEL= unit) and the
// choice of percent decimals.
int32_t calcChartStatistics(zor::KxObject* manager, zor::ProcedureState* state, int32_t engineCode,
                            int32_t responseVar, int32_t pctLevel, zor::KxObject* totals);
// Per BY group, a map from category value to the sort statistic over the whole category.
int32_t calcCatStatistics(zor::KxObject* manager, zor::DataSet* dataSet, zor::ProcedureState* state);

// QVPLOT's record for the shared summary statistics.
const zor::summary::Procedure& summaryProcedure();

namespace statc {
using namespace zor::summary;
}  // namespace statc
}  // namespace qvplot
