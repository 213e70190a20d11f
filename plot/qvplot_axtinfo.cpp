// The primary plot's axis variables for the axis tables and the label fit: which variable
// lies on the X (column) and Y (row) side, on which axis, and how long their labels are.
#include "host/services.h"
#include "plot/qvplot_driver.h"
#include "plot/qvplot_translators.h"

namespace qvplot {

void getAxisTableInfo(StatementNode* statement, zor::ProcedureState* state) {
    bool horizontal = keywordIs(statement, "HBOX") || keywordIs(statement, "HBAR") || keywordIs(statement, "DOT") ||
                      keywordIs(statement, "HLINE");
    // Cell 2 is the X or category variable, cell 3 the Y or response variable.
    for (int cell = 2; cell <= 3; ++cell) {
        const zor::OptionCell& c = statement->cells[cell];
        if (c.kind != zor::OPTION_NAMES || c.data == nullptr || c.value.count < 1) continue;
        int32_t variable = static_cast<const int32_t*>(c.data)[0];
        zor::VariableInfo* info = nullptr;
        if (zor::xvname(state->inputDataSet, variable, &info) != 0 && info == nullptr) return;
        if (info == nullptr) return;
        zor::TextHandle name = zor::qmttxt(info->name, info->nameLength);
        bool columnSide = (cell == 2) != horizontal;
        // The side of cell 2 takes a nonzero label length as it is; the other side keeps the
        // larger length.
        if (columnSide) {
            state->axisTableColCat = name;
            if (cell == 2 ? info->labelLength != 0 : info->labelLength > state->maxLabelLenX)
                state->maxLabelLenX = info->labelLength;
        } else {
            state->axisTableRowCat = name;
            if (cell == 2 ? info->labelLength != 0 : info->labelLength > state->maxLabelLenY)
                state->maxLabelLenY = info->labelLength;
        }
    }
    state->axisTableColAxis = zor::stateFlag(state, 18) ? 2 : 1;
    state->axisTableRowAxis = zor::stateFlag(state, 19) ? 2 : 1;
}

}  // namespace qvplot
