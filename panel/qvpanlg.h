// QVPANEL's grammar builder: the descriptor over the procedure's parse tables, handed to xsparse.
#pragma once
#include "zor/parse.h"

namespace qvpanel {

// The generated tables (qvpanel.grammar): the header record with zero pointers, and the filler
// that copies it into a 336-byte block and stores the fifteen table pointers.
const zor::GrammarDescriptor& grammarTablesHeader();
zor::GrammarDescriptor* grammarTables(void* block);

// Takes 336 bytes from the host's default pool, fills them with the descriptor and returns it.
// Without memory the step ends (exit 1016). Nothing frees the block.
zor::GrammarDescriptor* qvpanlg();

}  // namespace qvpanel
