// Translators of QVPLOT's statements other than plots: reference and drop lines, legends, the
// inset, axes and axis tables; and the statistics passes the driver runs before rendering.
#pragma once
#include <cstdint>

#include "common/procedure_state.h"
#include "common/shared_statements.h"
#include "plot/qvplot_driver.h"
#include "plot/qvplotp.h"

namespace qvplot {

int32_t parseRefline(StatementNode* statement, zor::ProcedureState* state, KxObject* plotStream);
int32_t parseDropline(StatementNode* statement, zor::ProcedureState* state, KxObject* plotStream);
int32_t parseLegend(StatementNode* statement, zor::ProcedureState* state, KxObject* legendStream,
                    int32_t legendStatementCount, int32_t outsideIndex);
int32_t parseGradLegend(StatementNode* statement, zor::ProcedureState* state, KxObject* stream,
                        int32_t acceptedCount, int32_t index);
int32_t parseInset(StatementNode* statement, zor::ProcedureState* state, KxObject* plotStream);
using zor::parseSymbolStmt;
int32_t parseAxes(StatementNode* statement, zor::ProcedureState* state, KxObject* axisOptionStream, int32_t mode);
// parseAxes with the statement's REVERSE flag read the other way (the axis a horizontal chart
// draws its categories or response along), then set back as the statement gave it.
int32_t parseAxesReversed(StatementNode* statement, zor::ProcedureState* state, KxObject* axisOptionStream, int32_t mode);
void parseAxisTable(StatementNode* statement, zor::ProcedureState* state, KxObject* plotStream,
                    KxObject* cellStreams, int32_t categoryChart, int32_t horizontal, int32_t* leftCount,
                    int32_t* rightCount);

// The shared axis-table pre-pass and axis-table information with QVPLOT's processVariable and
// secondary-axis flags.
inline void parseAxisTableVars(KxObject* kxRoot, StatementNode* statement, zor::ProcedureState* state,
                               int32_t categoryChart, int32_t horizontal) {
    zor::parseAxisTableVars(kQvplotCalls, kxRoot, statement, state, categoryChart, horizontal);
}
inline void getAxisTableInfo(StatementNode* statement, zor::ProcedureState* state) {
    zor::getAxisTableInfo(kQvplotCalls, statement, state);
}

// Statistics passes (qvplotc*.cpp).
void computeSummary(KxObject* manager, KxObject* compiledTemplate, zor::ProcedureState* state,
                    zor::AxisRanges* ranges, KxObject* outputList, int32_t rangeFlag);
void computeUniformHist(KxObject* manager, KxObject* compiledTemplate, zor::ProcedureState* state,
                        zor::AxisRanges* ranges, KxObject* outputList, int32_t binsFlag);
void computeFitRange(KxObject* manager, KxObject* compiledTemplate, zor::ProcedureState* state,
                     zor::AxisRanges* ranges, KxObject* list);

}  // namespace qvplot
