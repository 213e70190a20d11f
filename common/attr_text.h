// Colour and line/fill attribute text of the template: colours as "CX" and six hexadecimal
// digits, and the outline and fill options of band statements.
#pragma once
#include <cstdint>

#include "zor/kx.h"

namespace zor {
struct StatementNode;

// Length of a template colour text.
inline constexpr int32_t kColourTextLength = 8;
// The colour text written for a colour the parser does not recognise.
inline constexpr char kUnknownColourText[] = "CX808080";

// Writes the colour text of a user's colour into out (8 characters, no terminator). An
// unrecognised colour is reported (854/79) and written as CX808080. Always returns 0.
int32_t process_color(const char* text, int32_t length, char out[8]);

// Formats three bytes as "CX" and six upper-case hexadecimal digits (8 characters).
void formatColourText(uint8_t red, uint8_t green, uint8_t blue, char out[8]);

// Writes the outline and fill attribute options of a band statement to the stream, from the
// statement's cells: S one style element for both, L outline style element (L+1 colour, L+2
// thickness, L+3 pattern, L+4 fill style element, L+5 fill colour), U thickness unit, F fill
// transparency. Returns 1 when it wrote anything, else 0.
int32_t parseLineFillAttrs(const StatementNode* statement, KxObject* stream, int32_t styleCell, int32_t lineCell,
                           int32_t unitCell, int32_t transparencyCell);

}  // namespace zor
