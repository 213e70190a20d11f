// The primary plot's axis variables for the axis tables and the label fit: which variable
// lies on the X (column) and Y (row) side, on which axis, and how long their labels are.
#include "common/shared_statements.h"
#include "host/services.h"

namespace zor {

void getAxisTableInfo(const ProcedureCalls& calls, StatementNode* statement, ProcedureState* state) {
    // The keyword is compared by the literal's length, so HBARPARM counts as HBAR.
    const std::string_view keyword(statement->keyword, sizeof statement->keyword);
    const bool horizontal = keyword.starts_with("HBOX") || keyword.starts_with("HBAR") || keyword.starts_with("DOT") ||
                            keyword.starts_with("HLINE");
    // X= or the category variable, then Y= or the response variable.
    for (int cell : {calls.cells.plotX, calls.cells.plotY}) {
        const OptionCell& c = *statementCell(statement, cell);
        if (c.kind != OPTION_NAMES || c.data == nullptr || c.value.count < 1) continue;
        int32_t variable = static_cast<const int32_t*>(c.data)[0];
        VariableInfo* info = nullptr;
        if (xvname(state->inputDataSet, variable, &info) != 0 && info == nullptr) return;
        if (info == nullptr) return;
        TextHandle name = qmttxt(info->name, info->nameLength);
        bool columnSide = (cell == calls.cells.plotX) != horizontal;
        // The side of X= takes a nonzero label length as it is; the other side keeps the
        // larger length.
        if (columnSide) {
            state->axisTableColCat = name;
            if (cell == calls.cells.plotX ? info->labelLength != 0 : info->labelLength > state->maxLabelLenX)
                state->maxLabelLenX = info->labelLength;
        } else {
            state->axisTableRowCat = name;
            if (cell == calls.cells.plotX ? info->labelLength != 0 : info->labelLength > state->maxLabelLenY)
                state->maxLabelLenY = info->labelLength;
        }
    }
    state->axisTableColAxis = calls.x2AxisFlag != 0 && stateFlag(state, calls.x2AxisFlag) ? 2 : 1;
    state->axisTableRowAxis = calls.y2AxisFlag != 0 && stateFlag(state, calls.y2AxisFlag) ? 2 : 1;
}

}  // namespace zor
