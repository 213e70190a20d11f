// QVPLOT's grammar callback: work the parse tables' own actions cannot do. INSET label/value
// pairs are collected into a list (cell 4), SYMBOLCHAR CHAR= text is checked and kept (cell 2),
// and the low-high pairs of an axis's RANGES= are collected into a map (cell 47).
#pragma once
#include <cstdint>

#include "zor/parse.h"

namespace qvplot {

// Action kinds the grammar places for the callback.
inline constexpr int16_t kCallbackInsetPair = 41;
inline constexpr int16_t kCallbackSymbolChar = 42;
inline constexpr int16_t kCallbackAxisRange = 43;

// Called by the host parser only (stored in ParseControl::grammarCallback). Returns 0; a
// rejected value sets ParseControl::parseError to CALLBACK_PARSE_ERROR, after which every later
// call of the step does nothing.
int32_t qvplcst(void* unused, zor::ParseToken* token, zor::ParseAction* action);

// Releases the collections the callback made in the cells of a step's statements (the host
// parser owns the statements, not these objects). Called once at the end of the run.
void releaseCallbackObjects(zor::StatementNode* first);

}  // namespace qvplot
