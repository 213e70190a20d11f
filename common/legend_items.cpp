/*
 * Turns the parsed option cells of one statement into template text, written piece by piece to a
 * stream. Writer wraps the statement and the stream, so the parser only names cell numbers while
 * the helpers fetch, format and emit the values. Texts that must be plain names are checked first,
 * then the name is written and registered, and after it come the fill, line, marker and text
 * options. The option groups share one pattern: a style name may stand alone, and parentheses
 * appear only when an attribute is set beside it.
 */
#include "common/legend_items.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "common/attr_text.h"
#include "common/template_text.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"

namespace zor {

namespace {

// Cells of LEGENDITEM.
constexpr int kType = 1, kName = 2;
constexpr int kFillStyle = 3, kFillColor = 4, kFillTransparency = 5;
// Each constant is the first of five consecutive cells that lineGroup reaches by offset. For
// kLine, style is cell 6, colour 7, thickness 8, unit 9 and pattern 10, so moving a cell breaks
// the whole group.
constexpr int kLine = 6, kOutline = 11;  // style, colour, thickness, unit, pattern
constexpr int kMarkerStyle = 16, kMarkerColor = 17, kMarkerSymbol = 18, kMarkerSize = 19, kMarkerUnit = 20;
// First of seven consecutive cells read by textGroup: kText covers 21 to 27 and kLabel 28 to 34.
constexpr int kText = 21, kLabel = 28;  // style, colour, size, unit, family, weight, style
constexpr int kLabelText = 35, kItemText = 36;
// These number bits in the statement's flags, not option cells, and are read with testFlag.
constexpr int kFlagNoOutline = 47, kFlagNoFill = 49, kFlagFilledOutlined = 64;

// Holds borrowed pointers only, so it must not outlive the statement or the stream. The accessors
// that read a cell use the pointer from statementCell without a null check.
struct Writer {
    const StatementNode* s;
    KxObject* out;

    void put(std::string_view text) const { zor::put(out, text); }
    bool given(int k) const { return zor::given(s, k); }
    int kind(int k) const { return statementCell(s, k)->kind; }
    double number(int k) const { return statementCell(s, k)->value.number; }
    int32_t code(int k) const { return static_cast<int32_t>(number(k)); }
    // Returns a view into the cell's own data, not a copy, and an empty view when there is no data
    // or the count is zero or negative. The view carries its length, so no terminator is assumed.
    std::string_view text(int k) const {
        const OptionCell* c = statementCell(s, k);
        if (c->data == nullptr || c->value.count <= 0) return {};
        return {static_cast<const char*>(c->data), static_cast<size_t>(c->value.count)};
    }
    void numberText(double value) const { put(formatG(value)); }
    // Without a unit cell nothing is added, and the number before it stands bare.
    void unit(int k) const {
        if (given(k)) put(unitText(code(k)));
    }
    // The result fills a fixed buffer of kColourTextLength characters and is written by that
    // length, so it needs no terminator.
    void colour(int k) const {
        const std::string_view t = text(k);
        char c[kColourTextLength];
        process_color(t.data(), static_cast<int32_t>(t.size()), c);
        put(std::string_view(c, kColourTextLength));
    }
    void quoted(std::string_view value) const { putQuoted(out, value); }

    // Line and outline: style, colour, thickness, unit, pattern from `first`.
    void lineGroup(std::string_view lead, int first) const {
        // The unit is left out of this test because it only qualifies a thickness; a unit by
        // itself writes nothing. With only pattern 2 in cell 10, the kLine group comes out as "
        // Lineattrs=( Pattern=2)".
        if (given(first + 1) || given(first + 2) || given(first + 4)) {
            put(lead);
            if (given(first)) put(text(first));
            put("(");
            if (given(first + 1)) {
                put(" Color=");
                colour(first + 1);
            }
            if (given(first + 2)) {
                put(" Thickness=");
                numberText(number(first + 2));
                unit(first + 3);
            }
            if (given(first + 4)) {
                put(" Pattern=");
                put(std::to_string(code(first + 4)));
            }
            put(")");
        } else if (given(first)) {
            // A style alone is written without parentheses; when no cell of the group is given,
            // even the lead is left out.
            put(lead);
            put(text(first));
        }
    }

    // Text and label: style, colour, size, unit, family, weight, style from `first`.
    void textGroup(std::string_view lead, int first) const {
        // Same scheme as lineGroup, with the unit again not counted. Weight and style are codes
        // where 2 means bold or italic and other values mean normal: a weight of 2 alone in cell
        // 26 gives " TextAttrs=( Weight=bold )".
        if (given(first + 1) || given(first + 2) || given(first + 4) || given(first + 5) || given(first + 6)) {
            put(lead);
            if (given(first)) put(text(first));
            put("(");
            if (given(first + 1)) {
                put(" Color=");
                colour(first + 1);
            }
            if (given(first + 2)) {
                put(" Size=");
                numberText(number(first + 2));
                unit(first + 3);
            }
            if (given(first + 4)) {
                put(" Family=");
                quoted(text(first + 4));
            }
            if (given(first + 5)) put(code(first + 5) == 2 ? " Weight=bold" : " Weight=normal");
            if (given(first + 6)) put(code(first + 6) == 2 ? " Style=italic" : " Style=normal");
            put(" )");
        } else if (given(first)) {
            put(lead);
            put(text(first));
        }
    }
};

// Returns 1 so that the caller can tell a refused text from a failed registration, which is
// negative. Each length goes before its pointer because the views need not end in a zero.
int32_t refuse(std::string_view value, std::string_view option) {
    xpmlog(990, 27, static_cast<int32_t>(value.size()), value.data(), static_cast<int32_t>(option.size()), option.data());
    return 1;
}

}  // namespace

int32_t parseLegendItemStmt(StatementNode* statement, ProcedureState* state, KxObject* stream) {
    const Writer w{statement, stream};
    // Texts that stand bare in the template are checked before anything is written.
    if (w.kind(kType) == OPTION_TEXT && !isPlainName(w.text(kType))) return refuse(w.text(kType), "TYPE=");
    if (w.given(kMarkerSymbol) && !isPlainName(w.text(kMarkerSymbol))) return refuse(w.text(kMarkerSymbol), "SYMBOL=");

    w.put("LegendItem");
    if (w.kind(kType) == OPTION_TEXT) {
        w.put(" TYPE=");
        w.put(w.text(kType));
    }
    if (w.kind(kName) == OPTION_TEXT) {
        const std::string_view name = w.text(kName);
        w.put(" NAME=");
        w.quoted(name);
        // Without a registry the name is still written, but not recorded. Only a negative status
        // stops the statement, and by then its opening text and name are already in the stream.
        if (state->legendRegistry != nullptr) {
            MethodArg cells[] = {argHandle(0, qmttxt(name.data(), static_cast<int32_t>(name.size()))),
                                 argHandle(0, qmttxt(kLegendEmpty, -1))};
            if (const int32_t status = kxCall(state->legendRegistry, M_add, cells); status < 0) return status;
        }
    }
    w.put(" /");
    if (w.given(kFillStyle) || w.given(kFillColor) || w.given(kFillTransparency)) {
        w.put(" FillAttrs=");
        if (w.given(kFillStyle)) w.put(w.text(kFillStyle));
        // The style name, if there is one, comes before the parentheses, which open only for a
        // colour or a transparency.
        if (w.given(kFillColor) || w.given(kFillTransparency)) {
            w.put("(");
            if (w.given(kFillColor)) {
                w.put("Color=");
                w.colour(kFillColor);
            }
            if (w.kind(kFillTransparency) == OPTION_NUMBER) {
                w.put(" Transparency=");
                w.numberText(w.number(kFillTransparency));
            }
            w.put(")");
        }
    }
    w.lineGroup(" Lineattrs=", kLine);
    w.lineGroup(" outlineAttrs=", kOutline);
    // Follows the rule of lineGroup: colour, symbol or size opens the parentheses, a lone style
    // goes without them, and a lone unit is ignored.
    if (w.given(kMarkerColor) || w.given(kMarkerSymbol) || w.given(kMarkerSize)) {
        w.put(" Markerattrs=");
        if (w.given(kMarkerStyle)) w.put(w.text(kMarkerStyle));
        w.put("(");
        if (w.given(kMarkerColor)) {
            w.put(" Color=");
            w.colour(kMarkerColor);
        }
        if (w.given(kMarkerSymbol)) {
            w.put(" Symbol=");
            w.put(w.text(kMarkerSymbol));
        }
        if (w.given(kMarkerSize)) {
            w.put(" Size=");
            w.numberText(w.number(kMarkerSize));
            w.unit(kMarkerUnit);
        }
        w.put(")");
    } else if (w.given(kMarkerStyle)) {
        w.put(" Markerattrs=");
        w.put(w.text(kMarkerStyle));
    }
    w.textGroup(" TextAttrs=", kText);
    w.textGroup(" LabelAttrs=", kLabel);
    if (w.given(kLabelText)) {
        w.put(" LABEL=");
        w.quoted(w.text(kLabelText));
    }
    if (w.given(kItemText)) {
        w.put(" TEXT=");
        w.quoted(w.text(kItemText));
    }
    const bool noOutline = testFlag(statement->flags, kFlagNoOutline);
    const bool noFill = testFlag(statement->flags, kFlagNoFill);
    // Written only when exactly one of the two parts is switched off. With no-fill alone the text
    // is " FillDisplay=( Outline)"; with neither flag, or with both, the option is left out.
    if (noOutline != noFill) {
        w.put(" FillDisplay=(");
        if (!noFill) w.put(" Fill");
        if (!noOutline) w.put(" Outline");
        w.put(")");
    }
    if (testFlag(statement->flags, kFlagFilledOutlined)) w.put(" filledOutlinedMarker=true");
    w.put(";");
    return 0;
}

}  // namespace zor
