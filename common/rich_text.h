// Texts with inline escape functions of the output system (the escape character or the literal
// "(*ESC*)" notation, followed by a brace group): written to template source as quoted plain
// pieces with the functions bare between them, and the test for a combining-mark function that
// needs the unicode font.
#pragma once
#include <cstdint>

#include "zor/kx.h"
#include "zor/output.h"

namespace zor {

// Writes the text as quoted pieces (a blank, a double quote, the characters, a double quote)
// with the escape functions it holds written bare between them. The plain pieces are escaped
// for a quoted template string; a function holding a character that cannot stand bare in
// template source (a double quote, a semicolon, an opening brace, a control character) is kept
// in the plain text instead. A function without its closing character stays plain text and
// logs 854/17, or, when `unclosed` is given, sets it instead (the caller reports it). An empty
// text writes nothing.
void parseRichText(const OutputContext* context, KxObject* stream, const char* text, int32_t length,
                   bool* unclosed = nullptr);

// 1 when the text holds a unicode escape function for a combining mark (drawn over the previous
// character), else 0.
int32_t checkForDia(const OutputContext* context, const char* text, int32_t length);

}  // namespace zor
