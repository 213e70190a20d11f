// The rule of which rows belong to a panel (see panel_rows.h).
#include "common/panel_rows.h"

#include <algorithm>
#include <cstring>

#include "common/bygroup.h"
#include "common/computed_readback.h"
#include "common/kx_calls.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "host/text.h"

namespace zor {

namespace {

// Decides whether delivered rows belong to a panel by looking at their class values in the data
// object. The constructor finds the class columns and keeps their addresses; holds() reads the
// current values through them after each delivery. No kept column means that no row is left out.
// groupInPanel applies the same test to the first row of a BY group.
bool isTextType(int32_t valueType) { return valueType == kColumnCharacter || valueType == 6; }

}  // namespace

PanelRows::PanelRows(const ProcedureState* state, KxObject* data) {
    if (state == nullptr || data == nullptr || state->panelMissingClass != 0 || state->inputDataSet == nullptr) return;
    const int32_t n = kx::elementCount(state->classVars);
    for (int32_t i = 1; i <= n; ++i) {
        VariableInfo* info = nullptr;
        xvname(state->inputDataSet, kx::listInt(state->classVars, i), &info);
        if (info == nullptr || info->name == nullptr) continue;
        const TextHandle name = qmttxt(info->name, info->nameLength);
        // The column is looked up by name in the data object, which answers with the address, type
        // and length of its value.
        MethodArg column[] = {argHandle(A_columnName, name), argAddressOut(A_valueAddress), argIntOut(A_valueType),
                              argIntOut(A_textLength)};
        if (kxCall(data, M_getColumn, column) < 0 || cellAddress(column[1]) == nullptr) continue;
        const bool text = isTextType(cellInt(column[2]));
        const int32_t length = text ? std::max(cellInt(column[3]), 0) : 8;
        // The address is read again on later calls of holds(), so the columns must stay in place
        // while this object is used.
        columns_.push_back({cellAddress(column[1]), text, length});
    }
}

bool PanelRows::holds() const {
    for (const Column& c : columns_) {
        if (c.text) {
            const auto* bytes = static_cast<const char*>(c.value);
            if (std::all_of(bytes, bytes + c.length, [](char b) { return b == ' ' || b == '\0'; })) return false;
        } else {
            double value;
            // Copied bytewise, so the address needs no alignment for a double.
            std::memcpy(&value, c.value, sizeof value);
            if (wzmis(value) != 0) return false;
        }
    }
    return true;
}

bool groupInPanel(DataSet* dataSet, TransferList* transfer, const PanelRows& rows) {
    if (!rows.leavesRowsOut()) return true;
    ReadHolder holder{};
    holder.dataSet = dataSet;
    const int32_t status = xybyget(&holder);
    // A non-zero status is accepted only when xofprc answers 1; otherwise the group is in no
    // panel.
    if (status != 0 && xofprc(&holder, status) != 1) return false;
    deliverRow(transfer);
    const bool held = rows.holds();
    // Rewinding after the test lets the next reader start again with the row consumed here.
    xbyrwnd(dataSet, kRewindGroupStart);
    return held;
}

}  // namespace zor
