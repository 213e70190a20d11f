// Shared by the translators of QVPLOT's statements other than plots (reference and drop lines,
// legends, the inset, axes and axis tables): the attribute groups they write and small readers
// of text lists and list-valued cells.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/option_cells.h"
#include "plot/qvplotp_internal.h"

namespace qvplot::other {

// One attribute group: the option text, then the style element name when given, then, when a
// member is given, "(", the given members in order and the closing text. Family texts are
// quoted and escaped; colours go through the colour converter. thicknessField is the width of
// the field the thickness number is formatted in (8 for the reference line's line attributes).
void writeAttrGroup(KxObject* stream, const StatementNode* s, std::string_view lead, int styleCell, AttrMembers members,
                    std::string_view closing, int thicknessField = 32);

using zor::stmt::TextAttrCells;
using zor::stmt::writeTextAttrGroup;

// A number followed by its unit when the unit is given.
void putSizeWithUnit(KxObject* stream, const StatementNode* s, int cell, int unit);

// The readers of list-valued cells and the quoted-text and short-number writers are shared.
using zor::stmt::formatNumberIn;
using zor::stmt::numberCount;
using zor::stmt::numberItem;
using zor::stmt::putQuotedAfter;
using zor::stmt::terminatedText;
using zor::stmt::textCount;
using zor::stmt::textItem;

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
