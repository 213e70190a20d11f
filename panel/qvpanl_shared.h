// What the statement functions shared with QVPLOT take from QVPANEL: its own role writer. The
// QVPANEL grammar has no secondary-axis flags on its plot statements.
#pragma once
#include "common/shared_statements.h"
#include "panel/qvpanel_cells.h"
#include "panel/qvpanlp.h"

namespace qvpanel {

inline constexpr zor::ProcedureCalls kPanelCalls{&processVariable, 0, 0, ZOR_SHARED_CELLS(cells)};

}  // namespace qvpanel
