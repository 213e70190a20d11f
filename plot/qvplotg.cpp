/*
 * Builds the grammar descriptor from grammarTables through the shared builder.
 */
#include "plot/qvplotg.h"

#include "host/grammar_descriptor.h"

namespace qvplot {

zor::GrammarDescriptor* qvplotg() { return zor::buildGrammarDescriptor(grammarTables); }

}  // namespace qvplot
