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

// Turns option cells into attribute text and wraps the host's stream and list calls for the
// statement translators. writeAttrGroup does most of the work, going through a member table and
// appending each given attribute to the stream. The stream helpers forward to the kx wrappers, and
// appendContent combines them to copy one finished stream into another that is still being
// written.
void putSizeWithUnit(KxObject* stream, const StatementNode* s, int cell, int unit) {
    putNumber(stream, cellNumber(s, cell));
    if (given(s, unit)) put(stream, unitText(cellCode(s, unit)));
}

// The lead text is written even when nothing is given, but the closing text only after an opened
// parenthesis. A styleCell of 0 means the group has no style element. With a Pattern of 4 as the
// sole member, the lead is followed by "( Pattern=4" and the closing text.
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
                // FillColor has no leading space, so it belongs first in the member table; after
                // another member nothing would separate the two.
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
                // The caller's field width applies to thickness only; sizes are always formatted
                // in 32.
                put(stream, formatNumberIn(cellNumber(s, m.cell), m.kind == AttrKind::Thickness ? thicknessField : 32));
                // A unitCell of 0 marks a member that has no unit cell.
                if (m.unitCell != 0 && given(s, m.unitCell)) put(stream, unitText(cellCode(s, m.unitCell)));
                break;
            case AttrKind::Pattern:
                put(stream, " Pattern=");
                // The cast drops any fraction, so 2.9 is written as 2.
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

KxObject* newOutputStream(KxObject* anyObject) { return kx::createStream(kx::rootOf(anyObject)); }

void openStream(KxObject* stream, char mode) { kx::open(stream, mode); }
void closeStream(KxObject* stream) { kx::close(stream); }
int64_t contentLength(KxObject* stream) { return kx::contentLength(stream); }

void appendContent(KxObject* from, KxObject* to) {
    // Mode 'I' reads from the start, so the source must be closed beforehand and its whole text is
    // copied on each call.
    kx::open(from, 'I');
    kx::appendStream(from, to);
    kx::close(from);
}

TextHandle listHandle(KxObject* list, int32_t position) {
    if (list == nullptr) return nullptr;
    MethodArg cells[] = {argInt(0, position), argHandleOut(0)};
    // The handle cell is read only after a successful call. A failed call gives the same null as a
    // missing list, so callers cannot tell the two apart.
    if (kxCall(list, M_get, cells) != kStatusOk) return nullptr;
    return cellHandle(cells[1]);
}

}  // namespace qvplot::other
