// The fit plots REG, LOESS and PBSPLINE: one statement becomes up to four template statements
// on the plot stream (the prediction and confidence bands, the observation scatter and the fit
// itself), with the group, name and legend registrations the rest of the run reads.
#pragma once
#include <cstdint>

#include "plot/qvplotp.h"
#include "zor/records.h"

namespace qvplot {

// Translates a REG, LOESS or PBSPLINE statement onto plotStream: the bands its CLM and CLI ask
// for, the scatter of its observations (unless NOMARKERS) and the RegressionPlot, LoessPlot or
// PBSplinePlot. The state's stmtFlags hold the statement's flags plus the driver's; isPrimary
// is nonzero when the statement is the step's primary plot. Returns 0, or the nonzero result of
// the role writer when it refused a variable (the text written so far stays on the stream and
// the running style index does not move).
int32_t translateFitPlot(StatementNode* statement, ProcedureState* state, KxObject* plotStream, int32_t isPrimary);

}  // namespace qvplot
