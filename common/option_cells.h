// Readers of a statement's option cells shared by the statement translators of both procedures:
// single values (text, enumerated code, number, variable), the items of list-valued cells, and
// a few writers of quoted texts and short numbers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "zor/kx.h"
#include "zor/parse.h"

namespace zor::stmt {

// The text or name value of a cell; empty when the cell holds none.
std::string_view cellText(const StatementNode* s, int cell);
// An enumerated code (0 when the cell holds no number).
int32_t cellCode(const StatementNode* s, int cell);
double cellNumber(const StatementNode* s, int cell);
// The first variable number of a variable cell, 0 when none.
int32_t cellVariable(const StatementNode* s, int cell);

// Items of a text list cell (or of a single text), by the parser's list reader.
int32_t textCount(const StatementNode* s, int cell);
std::string_view textItem(const StatementNode* s, int cell, int32_t index);

// The numbers of a number-list cell: count and the value at an index (a single number counts 1).
int32_t numberCount(const StatementNode* s, int cell);
double numberItem(const StatementNode* s, int cell, int32_t index);

// The text of a zero-terminated single text cell, measured to its zero byte (at most the cell's
// stored length).
std::string_view terminatedText(const StatementNode* s, int cell);

// Writes `"text"` with the text escaped for a quoted template string, after a lead text.
void putQuotedAfter(KxObject* stream, std::string_view lead, std::string_view text);

// "%g" of the number in a field of `field` characters; a text that would not fit is made with
// fewer significant digits instead of being cut.
std::string formatNumberIn(double value, int field);

// The cells of a text attribute group.
struct TextAttrCells {
    int style;  // style element name
    int color, size, unit, family, weight, fontStyle;
};
// A text attribute group, when its style element or any attribute is given: lead, the style
// element name when given, and, when an attribute is given, "(", " Color=" with the colour text,
// " Size=" with its unit, " Family=" quoted, " Weight=" and " Style=" (the family before the size
// when familyBeforeSize), and the closing text.
void writeTextAttrGroup(KxObject* stream, const StatementNode* s, std::string_view lead, const TextAttrCells& cells,
                        std::string_view closing, bool familyBeforeSize = false);

// " Color=" and the eight characters of the colour text of the cell's colour.
void putColourOption(KxObject* stream, const StatementNode* s, int cell);

// The number of the cell in a field of `field` characters, followed by its unit when given.
void putSizeIn(KxObject* stream, const StatementNode* s, int cell, int unit, int field = 32);

// The cells of a grid line attribute group: style element, colour, thickness with its unit,
// pattern.
struct GridLineCells {
    int style, color, thickness, unit, pattern;
};
// A grid line attribute group, when its style element or any attribute is given: lead, the
// style element name when given, and, when an attribute is given, "(", " Color=",
// " Thickness=" with its unit and " Pattern=" with the pattern number, and ")".
void writeGridLineGroup(KxObject* stream, const StatementNode* s, std::string_view lead, const GridLineCells& cells);

// A format name is written bare, so it may hold only letters, digits, underscores, a '$' and
// the period of its width and decimals.
bool isFormatName(std::string_view text);

}  // namespace zor::stmt
