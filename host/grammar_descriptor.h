// The grammar descriptor a procedure hands to xsparse, built over its generated parse tables.
#pragma once
#include "zor/parse.h"

namespace zor {

// The generated filler of a procedure's tables: copies the header record into the block and
// stores the table pointers.
using GrammarTablesFiller = GrammarDescriptor* (*)(void* block);

// Takes a descriptor block from the host's default pool and fills it with the tables. When the
// host's keyword text is translated, the keyword table is fixed up through xsfixsym. Without
// memory the step ends (exit 1016). Nothing frees the block.
GrammarDescriptor* buildGrammarDescriptor(GrammarTablesFiller fillTables);

}  // namespace zor
