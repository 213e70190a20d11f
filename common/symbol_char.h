// The CHAR= value of a SYMBOLCHAR statement, checked from the grammar callback of either
// procedure: the quoted value followed by its one-letter suffix, four hexadecimal digits between
// the quotes. Each procedure logs the failures from its own message set.
#pragma once

#include <cstdint>

#include "zor/parse.h"

namespace zor {

// Message numbers, in the procedure's message set, of the two CHAR= failures.
struct SymbolCharMessages {
    int32_t set;
    int32_t notHexadecimal;     // not a quoted value, or a character that is no hexadecimal digit
    int32_t notFourCharacters;  // the quoted value is not four characters long
};

// Checks the token and, when sound, keeps the whole token in lower case as the cell's text
// (kind 3, from the temporary pool). Otherwise logs the message and marks the parse failed; a
// failed allocation marks the parse failed without a message.
void checkSymbolChar(ParseControl* pc, const ParseToken* token, OptionCell* cell, const SymbolCharMessages& messages);

}  // namespace zor
