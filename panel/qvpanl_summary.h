// QVPANEL's side of the shared summary statistics: its record (messages, carried variables,
// variable numbers carried into split tables), the split tables of a step with a BY statement,
// and the percent denominators over the passes of the summary.
#pragma once
#include <cstdint>

#include "common/procedure_state.h"
#include "common/summary_stats.h"
#include "panel/qvpanl_driver.h"

namespace qvpanel {

const zor::summary::Procedure& panelSummaryProcedure();

// Split table k (1-based) of st->panelSplitData opened as a data set; null when it cannot be.
zor::DataSet* openSplitTable(KxObject* manager, const zor::ProcedureState* st, int32_t k);
void closeSplitTable(KxObject* manager, zor::DataSet* dataSet);

// The denominators of one percent statistic (engine statistic 8 with a response, 1 without) at
// percent level `level`, appended to `list` in the order the summary meets them; sets the
// percent decimals unless PCTNDEC= gave them. Answers the status of the engine's last nextGroup.
int32_t calcPanelStatistics(KxObject* manager, zor::ProcedureState* st, int32_t engineCode, int32_t response,
                            int32_t level, KxObject* list);

}  // namespace qvpanel
