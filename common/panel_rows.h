// Which rows belong to a panel. Without MISSING on PANELBY, a row whose class value is missing
// (a missing number, a text that is blank over its length) is in no panel: it feeds no cell,
// no computed plot, no axis range, no category or group order and no message. Every pass that
// reads the rows and hands them on (the pre-pass of ranges and categories, the renders of the
// panels, the split by BY group, the render of the observations) asks this one rule, over the
// data object it delivers the rows into. A procedure without class variables keeps every row.
#pragma once
#include <cstdint>
#include <vector>

#include "common/procedure_state.h"
#include "zor/data.h"
#include "zor/kx.h"

namespace zor {

class PanelRows {
public:
    // Keeps every row.
    PanelRows() = default;
    // The rule for rows delivered into `data`: the class variables of `state` (their columns in
    // `data`, found by name), unless MISSING keeps rows with a missing class value.
    PanelRows(const ProcedureState* state, KxObject* data);

    // Whether some row can be left out (there are class columns and MISSING was not given).
    bool leavesRowsOut() const { return !columns_.empty(); }
    // Whether the row last delivered into the data object is in a panel.
    bool holds() const;

private:
    struct Column {
        const void* value;
        bool text;
        int32_t length;
    };
    std::vector<Column> columns_;
};

// Whether the data set's current BY group, whose rows share their class values (the data is
// split by the panel classes), is in a panel: its first row is read and delivered through the
// transfer handle, and the group rewound to its start. A group without rows is in none.
bool groupInPanel(DataSet* dataSet, TransferList* transfer, const PanelRows& rows);

}  // namespace zor
