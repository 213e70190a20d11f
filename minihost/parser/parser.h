// minihost's statement parser: reads a module's grammar tables (and nothing else about its
// grammar), tokenizes the step text, runs the grammar's actions and builds the StatementNode
// list in the module's ParseControl.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "minihost/supervisor/host.h"
#include "zor/parse.h"

namespace minihost::parser {

using minihost::SourcePosition;

// Parses the current step text (step_text.h). trace: 2 syntax trace, 1 action trace.
// Returns 0, or 1 when parseError ends nonzero.
int parseStep(zor::GrammarDescriptor* descriptor, zor::ParseControl* control, int32_t trace);

// The parse-table lookup: production number for nonterminal index i and terminal t, or -1.
int lookupProduction(const zor::GrammarDescriptor& d, int nonterminal, int terminal);

// Frees the statements, cells and texts of the last parse (they live until the next parse).
void releaseParsedStatements();

// Where the option of the last parse whose value is `text` (a quoted text or a name, as
// stored) is written: its keyword's line and column; nullopt when no option holds that text.
// What a module does with an option's value (a file it names, say) is reported there.
std::optional<SourcePosition> optionWithText(std::string_view text);

// Text lists of option cells (zparmn / zparm).
int32_t textListCount(const zor::OptionCell* cell);
const char* textListItem(const zor::OptionCell* cell, int32_t index, int32_t* length);

}  // namespace minihost::parser
