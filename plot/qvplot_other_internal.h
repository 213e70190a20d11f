// Shared by the translators of QVPLOT's statements other than plots (reference and drop lines,
// legends, the inset, axes and axis tables): the attribute groups they write and small readers
// of text lists and list-valued cells.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "plot/qvplotp_internal.h"

namespace qvplot::other {

// One attribute group: the option text, then the style element name when given, then, when a
// member is given, "(", the given members in order and the closing text. Family texts are
// quoted and escaped; colours go through the colour converter. thicknessField is the width of
// the field the thickness number is formatted in (8 for the reference line's line attributes).
void writeAttrGroup(KxObject* stream, const StatementNode* s, std::string_view lead, int styleCell, AttrMembers members,
                    std::string_view closing, int thicknessField = 32);

// The cells of a text attribute group.
struct TextAttrCells {
    int style;  // style element name
    int color, size, unit, family, weight, fontStyle;
};
// A text attribute group (style element, colour, size with its unit, family, weight, style),
// written by writeAttrGroup when the style or any member but the unit is given; nothing otherwise.
void writeTextAttrGroup(KxObject* stream, const StatementNode* s, std::string_view lead, const TextAttrCells& cells,
                        std::string_view closing);

// A number followed by its unit when the unit is given.
void putSizeWithUnit(KxObject* stream, const StatementNode* s, int cell, int unit);

// "%g" of the number in a field of `field` characters; a text that would not fit is made with
// fewer significant digits instead of being cut.
std::string formatNumberIn(double value, int field);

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

using zor::kx::rootOf;
// A new "qmt"/"stream_memory" stream opened for writing, made through the root of anyObject.
KxObject* newOutputStream(KxObject* anyObject);
// Opens a stream in the mode ('O' write, 'I' read), closes it, and its content length.
void openStream(KxObject* stream, char mode);
void closeStream(KxObject* stream);
int64_t contentLength(KxObject* stream);
// Appends the whole text of `from` (closed) to `to` (open for writing); from stays closed.
void appendContent(KxObject* from, KxObject* to);

// Text handles of a collection: the element at a 1-based list position; none when absent.
zor::TextHandle listHandle(KxObject* list, int32_t position);

}  // namespace qvplot::other
