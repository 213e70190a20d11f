/*
 * Builds QVPANEL's grammar descriptor by passing its table filler to the host.
 */
#include "panel/qvpanlg.h"

#include "host/grammar_descriptor.h"

namespace qvpanel {

zor::GrammarDescriptor* qvpanlg() { return zor::buildGrammarDescriptor(grammarTables); }

}  // namespace qvpanel
