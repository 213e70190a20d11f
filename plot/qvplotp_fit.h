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

// The label of a band: a 16-bit length and up to 270 characters. The translator puts the level
// text ("95% ") in it; the band writer appends its band text.
struct BandLabel {
    int16_t length = 0;
    char text[270] = {};
};
inline constexpr int32_t kBandLabelCapacity = 270;

// Write one ModelBand statement of the fit statement: the confidence band (CLM) and the
// prediction band (CLI). Each appends its band text to label, fills name with a new unique
// 8-character graph name, and, unless its legend is suppressed, registers a unique legend name
// ("MODELBAND", "MODELBAND1", ...) in legendRegistry mapped to fitName (or "<Empty>" when the
// fit statement has no name). The result is the status of the last write.
int32_t scriptCLM(ProcedureState* state, StatementNode* statement, KxObject* plotStream, BandLabel* label, char* name,
                  zor::TextHandle fitName);
int32_t scriptCLI(ProcedureState* state, StatementNode* statement, KxObject* plotStream, BandLabel* label, char* name,
                  zor::TextHandle fitName);

}  // namespace qvplot
