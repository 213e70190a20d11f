// QVPANEL's grammar callback: the one check the parse tables leave to the module, the
// hexadecimal form of SYMBOLCHAR CHAR= ('hhhh'x), kept in the statement's cell 2.
#pragma once
#include <cstdint>

#include "zor/parse.h"

namespace qvpanel {

// The action kind the grammar places before a CHAR= value that is not a Greek letter's name;
// its argument is the cell that receives the value.
inline constexpr int16_t kCallbackSymbolChar = 41;

// Called by the host parser only (stored in ParseControl::grammarCallback). Always returns 0.
// A value that is not quoted or whose four characters are not hexadecimal digits logs 860/96,
// one of another length 860/97; either sets ParseControl::parseError to CALLBACK_PARSE_ERROR,
// after which every later call of the step does nothing.
int32_t qvpncst(void* unused, zor::ParseToken* token, zor::ParseAction* action);

}  // namespace qvpanel
