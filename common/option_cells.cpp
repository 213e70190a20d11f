// Readers of option cells and small writers shared by the statement translators.
#include "common/option_cells.h"

#include <algorithm>
#include <cstdio>

#include "common/attr_text.h"
#include "common/template_text.h"
#include "host/services.h"

namespace zor::stmt {

// Reads the option cells of a parsed statement and writes the attribute text that the statement
// translators have in common. Most readers test the kind of the cell and answer an empty text or 0
// when it does not fit, but cellNumber, numberItem and textItem do not, so their callers test
// given() or the count first. The group writers build on these readers and write nothing when no
// attribute or style is given. The text returned here points into the cell's own data and is valid
// only as long as that data.
std::string_view cellText(const StatementNode* s, int cell) {
    const OptionCell* c = statementCell(s, cell);
    if ((c->kind != OPTION_TEXT && c->kind != OPTION_NAMES) || c->data == nullptr || c->value.count <= 0) return {};
    return {static_cast<const char*>(c->data), static_cast<size_t>(c->value.count)};
}

// The fraction is cut off. The result 0 covers both a cell that is not given and a given 0, so
// callers treat 0 as no choice.
int32_t cellCode(const StatementNode* s, int cell) {
    const OptionCell* c = statementCell(s, cell);
    return c->kind == OPTION_NUMBER ? static_cast<int32_t>(c->value.number) : 0;
}

double cellNumber(const StatementNode* s, int cell) { return statementCell(s, cell)->value.number; }

// Takes the first of the variable numbers and ignores further ones. cellText reads the same kind
// as characters, so the caller has to know what a cell carries.
int32_t cellVariable(const StatementNode* s, int cell) {
    const OptionCell* c = statementCell(s, cell);
    if (c->kind != OPTION_NAMES || c->value.count < 1 || c->data == nullptr) return 0;
    return static_cast<const int32_t*>(c->data)[0];
}

int32_t textCount(const StatementNode* s, int cell) {
    const OptionCell* c = statementCell(s, cell);
    if (c->kind != OPTION_TEXT && c->kind != OPTION_NAMES) return 0;
    return zparmn(c);
}

// The index starts at 0. A missing item and an empty one both come back as empty text.
std::string_view textItem(const StatementNode* s, int cell, int32_t index) {
    const OptionCell* c = statementCell(s, cell);
    int32_t length = 0;
    const char* text = zparm(c, index, &length);
    if (text == nullptr || length <= 0) return {};
    return {text, static_cast<size_t>(length)};
}

// A single number sits in the cell itself with no data array, hence the count of 1; a list has its
// values in data.
int32_t numberCount(const StatementNode* s, int cell) {
    const OptionCell* c = statementCell(s, cell);
    if (c->kind != OPTION_NUMBER) return 0;
    return c->data == nullptr ? 1 : c->value.count;
}

// For a single number the index is ignored. For a list it is not checked and must stay below
// numberCount: with 10, 20, 30, index 2 gives 30.
double numberItem(const StatementNode* s, int cell, int32_t index) {
    const OptionCell* c = statementCell(s, cell);
    if (c->data == nullptr) return c->value.number;
    return static_cast<const double*>(c->data)[index];
}

// The stored length can run past the end of the text: "AB" followed by two NULs has length 4 and
// comes back as "AB".
std::string_view terminatedText(const StatementNode* s, int cell) {
    const std::string_view text = cellText(s, cell);
    const size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

// Empty text still writes the pair of quotes, so the option keeps a value.
void putQuotedAfter(KxObject* stream, std::string_view lead, std::string_view text) {
    put(stream, lead);
    put(stream, "\"");
    if (!text.empty()) putEscaped(stream, text);
    put(stream, "\"");
}

// Fields wider than 32 are cut to 32.
std::string formatNumberIn(double value, int field) { return formatG(value, std::min(field, 32)); }

void putColourOption(KxObject* stream, const StatementNode* s, int cell) {
    put(stream, " Color=");
    const std::string_view text = cellText(s, cell);
    char colour[kColourTextLength];
    process_color(text.data(), static_cast<int32_t>(text.size()), colour);
    // The whole fixed-length buffer is written, without looking for a terminator.
    put(stream, std::string_view(colour, kColourTextLength));
}

void putSizeIn(KxObject* stream, const StatementNode* s, int cell, int unit, int field) {
    put(stream, formatNumberIn(cellNumber(s, cell), field));
    // Without a unit cell, or with the unit not given, the number stands alone.
    if (unit != 0 && given(s, unit)) put(stream, unitText(cellCode(s, unit)));
}

void writeTextAttrGroup(KxObject* stream, const StatementNode* s, std::string_view lead, const TextAttrCells& cells,
                        std::string_view closing, bool familyBeforeSize) {
    // A unit without its size does not count as an attribute, so it cannot open an empty pair of
    // parentheses.
    const bool member = given(s, cells.color) || given(s, cells.size) || given(s, cells.family) ||
                        given(s, cells.weight) || given(s, cells.fontStyle);
    const bool styled = cells.style != 0 && given(s, cells.style);
    if (!member && !styled) return;
    put(stream, lead);
    if (styled) put(stream, cellText(s, cells.style));
    if (!member) return;
    put(stream, "(");
    if (given(s, cells.color)) putColourOption(stream, s, cells.color);
    const auto family = [&] {
        if (given(s, cells.family)) putQuotedAfter(stream, " Family=", cellText(s, cells.family));
    };
    // The flag moves only the family, before or after the size; the rest of the order is fixed.
    if (familyBeforeSize) family();
    if (given(s, cells.size)) {
        put(stream, " Size=");
        putSizeIn(stream, s, cells.size, cells.unit);
    }
    if (!familyBeforeSize) family();
    if (given(s, cells.weight)) {
        put(stream, " Weight=");
        put(stream, cellCode(s, cells.weight) == 2 ? "bold" : "normal");
    }
    if (given(s, cells.fontStyle)) {
        put(stream, " Style=");
        put(stream, cellCode(s, cells.fontStyle) == 2 ? "italic" : "normal");
    }
    put(stream, closing);
}

void writeGridLineGroup(KxObject* stream, const StatementNode* s, std::string_view lead, const GridLineCells& cells) {
    // Follows the same scheme as the text attributes: a style alone is written without
    // parentheses, and they appear only with a colour, thickness or pattern.
    const bool member = given(s, cells.color) || given(s, cells.thickness) || given(s, cells.pattern);
    if (!member && !given(s, cells.style)) return;
    put(stream, lead);
    if (given(s, cells.style)) put(stream, cellText(s, cells.style));
    if (!member) return;
    put(stream, "(");
    if (given(s, cells.color)) putColourOption(stream, s, cells.color);
    if (given(s, cells.thickness)) {
        put(stream, " Thickness=");
        putSizeIn(stream, s, cells.thickness, cells.unit);
    }
    if (given(s, cells.pattern)) {
        put(stream, " Pattern=");
        put(stream, std::to_string(static_cast<int32_t>(cellNumber(s, cells.pattern))));
    }
    put(stream, ")");
}

// Checks the characters, not the form: "$8." passes, but so does "...". The explicit ranges keep
// the answer independent of the locale, and empty text is refused.
bool isFormatName(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
              c == '$'))
            return false;
    return true;
}

}  // namespace zor::stmt
