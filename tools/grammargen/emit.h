// Writes the tables as C++ source: the fifteen tables, the 336-byte header record and a builder.
#pragma once
#include <ostream>
#include <string>

#include "grammar.h"

namespace grammargen {

// symbol: the builder's qualified name, e.g. "qvplot::grammarTables". The source defines
//   const zor::GrammarDescriptor& <name>Header();        the header record, pointers zero
//   zor::GrammarDescriptor* <name>(void* block);         copies the header into block (336 bytes,
//       or a static block when NULL), stores the table pointers and returns it
void emitSource(const Tables& tables, const std::string& symbol, const std::string& descriptionName,
                std::ostream& out);

}  // namespace grammargen
