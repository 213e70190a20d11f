// REFLINE and DROPLINE of both procedures: one ReferenceLine statement per reference value and
// one Dropline statement per drop line, on the plot stream. Numeric positions of lines that must
// stay in view are kept for the axis ranges, position and label variables for the data, and a
// named reference line is entered in the legend registry. The procedures write the same text
// but for a few options, which their LineStatementCalls record states.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/procedure_state.h"
#include "common/shared_statements.h"
#include "zor/kx.h"
#include "zor/parse.h"

namespace zor {

// The cells and flags of the two statements, each procedure's from its generated names.
struct LineStatementCells {
    int values, axis, discreteOffset, discreteThickness, dataSkin, name, legendLabel, transparency;
    int label, labelList, labelLoc, labelPos, splitChar, splitJustify;  // labelLoc 0: no such option
    int refLabelStyle, dropLabelStyle, labelColor, labelSize, labelSizeUnit, labelFamily, labelWeight, labelStyle;
    int lineStyle, lineColor, linePattern, lineThickness, lineThicknessUnit;
    int x, y, dropTo, dropLabel;
    int flagNoClip, flagLabel, flagSplitNoDrop, flagX2Axis, flagY2Axis;  // flags 0: no such flag
};

// What the two translators take from the procedure that calls them.
struct LineStatementCalls {
    ProcessVariableFn processVariable;
    LineStatementCells cells;
    int32_t firstXAxisCode;          // AXIS= codes from this one on put a reference line on the X side
    int32_t y2AxisCode, x2AxisCode;  // AXIS= codes of the secondary axes; 0: none
    std::string_view dataSkinLead;   // the reference line's data-skin option text
    bool labelFamilyBeforeSize;      // order of the reference line's curve-label attributes
    MessageRef offsetOutOfRange;     // a reference line's DISCRETEOFFSET= outside [-0.5, 0.5]
    MessageRef labelVariableIgnored; // LABEL= a variable with constant reference values
};

// One ReferenceLine statement per value of the REFLINE statement. Returns 0, or 1 after the
// offset message (the text of the current line up to " /" stays in the stream).
int32_t parseReferenceLine(const LineStatementCalls& calls, StatementNode* statement, ProcedureState* state,
                           KxObject* plotStream);

// One Dropline statement. Returns 0; the nonzero result of a failing processVariable; 1 after
// message 854/67 for DISCRETEOFFSET= outside [-0.5, 0.5].
int32_t parseDropLine(const LineStatementCalls& calls, StatementNode* statement, ProcedureState* state,
                      KxObject* plotStream);

// Whether a NOCLIP reference value was recorded for any axis.
bool holdsRefValues(const ProcedureState* state);
// Widens each axis pair of the ranges so that every recorded reference value stays in view.
// A missing value changes nothing; a pair that holds no data range is left as it is.
void widenByRefValues(const ProcedureState* state, AxisRanges* ranges);

}  // namespace zor
