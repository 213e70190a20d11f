// LEGENDITEM: a legend entry that belongs to no plot, written as a LegendItem statement and
// registered by name so that legend statements can list it.
#pragma once
#include <cstdint>

#include "common/procedure_state.h"

namespace zor {

// Writes the LegendItem statement of the LEGENDITEM statement to the stream and registers its
// NAME= in the state's legend registry with the value "<Empty>". Returns 0; a negative status
// when the registration failed (the statement is then left unfinished); 1 after message 990/27
// when a text that must stand bare in the template (TYPE=, a marker symbol) is not a name.
int32_t parseLegendItemStmt(StatementNode* statement, ProcedureState* state, KxObject* stream);

}  // namespace zor
