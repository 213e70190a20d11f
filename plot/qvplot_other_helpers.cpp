// Helpers of the translators of QVPLOT's statements other than plots.
#include <cstdio>
#include <cstring>

#include "common/attr_text.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "common/kx_calls.h"
#include "plot/qvplot_other_internal.h"

namespace qvplot::other {

using namespace zor;

std::string formatNumberIn(double value, int field) {
    if (field >= 32) return formatNumber(value);
    char buffer[40];
    for (int precision = 6; precision >= 1; --precision) {
        const int n = std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (n > 0 && n <= field) return std::string(buffer, static_cast<size_t>(n));
    }
    return formatNumber(value);
}

void writeTextAttrGroup(KxObject* stream, const StatementNode* s, std::string_view lead, const TextAttrCells& cells,
                        std::string_view closing) {
    if (!given(s, cells.style) && !given(s, cells.color) && !given(s, cells.size) && !given(s, cells.family) &&
        !given(s, cells.weight) && !given(s, cells.fontStyle))
        return;
    writeAttrGroup(stream, s, lead, cells.style,
                   {{AttrKind::Color, cells.color},
                    {AttrKind::Size, cells.size, cells.unit},
                    {AttrKind::Family, cells.family},
                    {AttrKind::Weight, cells.weight},
                    {AttrKind::Style, cells.fontStyle}},
                   closing);
}

void putSizeWithUnit(KxObject* stream, const StatementNode* s, int cell, int unit) {
    putNumber(stream, cellNumber(s, cell));
    if (given(s, unit)) put(stream, unitText(cellCode(s, unit)));
}

void writeAttrGroup(KxObject* stream, const StatementNode* s, std::string_view lead, int styleCell, AttrMembers members,
                    std::string_view closing, int thicknessField) {
    put(stream, lead);
    if (styleCell != 0 && given(s, styleCell)) put(stream, cellText(s, styleCell));
    if (!anyGiven(s, members)) return;
    put(stream, "(");
    for (const AttrMember& m : members) {
        if (!given(s, m.cell)) continue;
        switch (m.kind) {
            case AttrKind::Color:
            case AttrKind::FillColor: {
                put(stream, m.kind == AttrKind::Color ? " Color=" : "Color=");
                const std::string_view text = cellText(s, m.cell);
                char colour[kColourTextLength];
                process_color(text.data(), static_cast<int32_t>(text.size()), colour);
                put(stream, std::string_view(colour, kColourTextLength));
                break;
            }
            case AttrKind::Size:
            case AttrKind::Thickness:
                put(stream, m.kind == AttrKind::Size ? " Size=" : " Thickness=");
                put(stream, formatNumberIn(cellNumber(s, m.cell), m.kind == AttrKind::Thickness ? thicknessField : 32));
                if (m.unitCell != 0 && given(s, m.unitCell)) put(stream, unitText(cellCode(s, m.unitCell)));
                break;
            case AttrKind::Pattern:
                put(stream, " Pattern=");
                put(stream, std::to_string(static_cast<int32_t>(cellNumber(s, m.cell))));
                break;
            case AttrKind::Family:
                putQuotedAfter(stream, " Family=", cellText(s, m.cell));
                break;
            case AttrKind::Weight:
                put(stream, " Weight=");
                put(stream, cellCode(s, m.cell) == 2 ? "bold" : "normal");
                break;
            case AttrKind::Style:
                put(stream, " Style=");
                put(stream, cellCode(s, m.cell) == 2 ? "italic" : "normal");
                break;
            case AttrKind::Symbol:
                put(stream, " Symbol=");
                put(stream, cellText(s, m.cell));
                break;
        }
    }
    put(stream, closing);
}

int32_t textCount(const StatementNode* s, int cell) {
    OptionCell* c = statementCell(const_cast<StatementNode*>(s), cell);
    if (c->kind != OPTION_TEXT && c->kind != OPTION_NAMES) return 0;
    return zparmn(c);
}

std::string_view textItem(const StatementNode* s, int cell, int32_t index) {
    OptionCell* c = statementCell(const_cast<StatementNode*>(s), cell);
    int32_t length = 0;
    const char* text = zparm(c, index, &length);
    if (text == nullptr || length <= 0) return {};
    return {text, static_cast<size_t>(length)};
}

int32_t numberCount(const StatementNode* s, int cell) {
    const OptionCell* c = statementCell(const_cast<StatementNode*>(s), cell);
    if (c->kind != OPTION_NUMBER) return 0;
    return c->data == nullptr ? 1 : c->value.count;
}

double numberItem(const StatementNode* s, int cell, int32_t index) {
    const OptionCell* c = statementCell(const_cast<StatementNode*>(s), cell);
    if (c->data == nullptr) return c->value.number;
    return static_cast<const double*>(c->data)[index];
}

std::string_view terminatedText(const StatementNode* s, int cell) {
    const std::string_view text = cellText(s, cell);
    const size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

void putQuotedAfter(KxObject* stream, std::string_view lead, std::string_view text) {
    put(stream, lead);
    put(stream, "\"");
    if (!text.empty()) putEscaped(stream, text);
    put(stream, "\"");
}

KxObject* newOutputStream(KxObject* anyObject) { return kx::createStream(kx::rootOf(anyObject)); }

void openStream(KxObject* stream, char mode) { kx::open(stream, mode); }
void closeStream(KxObject* stream) { kx::close(stream); }
int64_t contentLength(KxObject* stream) { return kx::contentLength(stream); }

void appendContent(KxObject* from, KxObject* to) {
    kx::open(from, 'I');
    kx::appendStream(from, to);
    kx::close(from);
}

TextHandle listHandle(KxObject* list, int32_t position) {
    if (list == nullptr) return nullptr;
    MethodArg cells[] = {argInt(0, position), argHandleOut(0)};
    if (kxCall(list, M_get, cells) != kStatusOk) return nullptr;
    return cellHandle(cells[1]);
}

}  // namespace qvplot::other
