// The sections of the QVPANEL plot-statement translator that belong to the box plots VBOX and
// HBOX: their category, the percentile and width options, and the display list with the part
// attributes.
#pragma once
#include <cstdint>

#include "common/procedure_state.h"
#include "zor/kx.h"
#include "zor/parse.h"

namespace qvpanel {

// The category (CATEGORY=) of a VBOX or HBOX must be the one category variable of the step's box
// and summarised statements. Returns 0, or 1 after 860/75; 0 for other statements.
int32_t checkBoxCategory(const zor::StatementNode* statement, const zor::ProcedureState* state);

// After the roles: a box plot's category becomes the step's category variable (its name and
// type recorded; a numeric one without a format is shown with BEST6, note 860/50).
void recordBoxCategory(const zor::StatementNode* statement, zor::ProcedureState* state, zor::KxObject* stream);

// PERCENTILE=, EXTREME, SPREAD, MISSING, LABELFAR, BOXWIDTH= and INTBOXWIDTH= (the options
// that follow FREQ=).
void writeBoxStatistics(const zor::StatementNode* statement, zor::ProcedureState* state, zor::KxObject* stream);

// After the plot name, for VBOX and HBOX: the display list, CONNECT=, DISPLAYSTATS, the part
// attributes, WHISKERPCT= and CAPSHAPE=, and the clustered groups of a grouped box. NOCAPS is
// taken off the statement's flag 40, which the driver reads afterwards as "integer response".
// Returns 0, or 1 after 990/27.
int32_t writeBoxDisplay(zor::StatementNode* statement, zor::ProcedureState* state, zor::KxObject* stream);

}  // namespace qvpanel
