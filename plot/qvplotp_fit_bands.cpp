// The confidence band (CLM) and the prediction band (CLI) of a fit plot: one ModelBand statement
// each, named with a unique graph name that the fit statement refers to, with its attributes,
// display and legend entry.
#include <algorithm>
#include <cstring>

#include "common/attr_text.h"
#include "common/text_escape.h"
#include "host/graph_names.h"
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplotp_fit_internal.h"

namespace qvplot {

using namespace zor;

namespace {

// What tells the two bands apart.
struct BandKind {
    int32_t textMessage;  // 854/32 confidence, 854/33 prediction
    int textCell;         // CLM= / CLI= legend text
    int styleCell, lineCell, unitCell, transparencyCell;  // handed to parseLineFillAttrs
    int outline, noOutline, fill, noFill;                  // display flags
    int noLegend;
    // Chooses the order of the options in writeBand and the outline-only defaults in
    // putDefaultAttributes and putDisplay.
    bool prediction;
};

// The values are matched to BandKind by position and nearly all are plain integers, so two swapped
// entries would still compile. Change the field order and both tables together.
constexpr BandKind kConfidence{32,
                               fcell::CLM,
                               fcell::CLMATTRS,
                               fcell::CLMATTRS_CLMLINEATTRS,
                               fcell::CLMATTRS_CLMLINEATTRS_THICKNESS_UNIT,
                               fcell::CLMFILLATTRS_TRANSPARENCY,
                               fflag::CLMATTRS_OUTLINE,
                               fflag::CLMATTRS_NOOUTLINE,
                               fflag::CLMATTRS_FILL,
                               fflag::CLMATTRS_NOFILL,
                               fflag::NOLEGCLM,
                               false};
constexpr BandKind kPrediction{33,
                               fcell::CLI,
                               fcell::CLIATTRS,
                               fcell::CLIATTRS_CLILINEATTRS,
                               fcell::CLIATTRS_CLILINEATTRS_THICKNESS_UNIT,
                               fcell::CLIFILLATTRS_TRANSPARENCY,
                               fflag::CLIATTRS_OUTLINE,
                               fflag::CLIATTRS_NOOUTLINE,
                               fflag::CLIATTRS_FILL,
                               fflag::CLIATTRS_NOFILL,
                               fflag::NOLEGCLI,
                               true};

// Tests the same two flags as the scatter and the fit statement, which keeps the band on the axes
// of the curve it surrounds.
void putAxes(const ProcedureState* st, KxObject* out) {
    if (flag(st, fflag::X2AXIS)) put(out, " xaxis=x2");
    if (flag(st, fflag::Y2AXIS)) put(out, " yaxis=y2");
}

// Attributes under attribute cycling, for a band of an ungrouped fit whose own options wrote none.
void putDefaultAttributes(const BandKind& kind, const ProcedureState* st, KxObject* out) {
    // For example, code 3 with style index 4 gives a confidence band OutLineAttrs=GraphData4 with
    // the GraphConfidence thickness, then FillAttrs=GraphData4. A prediction band gets the outline
    // part alone.
    switch (st->autoCycleCode) {
        case 2:
        case 8: {
            // Only two confidence styles are used here: an index of 0 or 1 takes the first, and
            // every higher index shares the second.
            const std::string_view gc = st->styleIndex <= 1 ? "GraphConfidence" : "GraphConfidence2";
            put(out, " OutLineAttrs=");
            put(out, gc);
            // The prediction band is drawn as an outline unless its display flags say otherwise,
            // so no fill style is written for it.
            if (!kind.prediction) {
                put(out, " FillAttrs=");
                put(out, gc);
            }
            break;
        }
        case 3:
        case 9: {
            const std::string gd = "GraphData" + std::to_string(st->styleIndex);
            put(out, " OutLineAttrs=");
            put(out, gd);
            put(out, "(thickness=GraphConfidence:lineThickness)");
            if (!kind.prediction) {
                put(out, " FillAttrs=");
                put(out, gd);
            }
            break;
        }
        // Without cycling the confidence band writes nothing and keeps the template's own default.
        default:
            if (kind.prediction) put(out, " OutLineAttrs=GraphPredictionLimits");
            break;
    }
}

void putDisplay(const BandKind& kind, const ProcedureState* st, KxObject* out) {
    const bool outline = flag(st, kind.outline);
    const bool noOutline = flag(st, kind.noOutline);
    const bool fill = flag(st, kind.fill);
    const bool noFill = flag(st, kind.noFill);
    // Switching off both parts would leave nothing to draw. The message is logged, the prediction
    // band falls back to its outline and the confidence band writes no display option.
    if (noOutline && noFill) {
        xpmlog(854, 7);
        if (kind.prediction) put(out, " display=(outline)");
        return;
    }
    if (!outline && !noOutline && !fill && !noFill) {
        if (kind.prediction) put(out, " display=(outline)");
        return;
    }
    put(out, " display=(");
    // Switching one part off asks for the other: NOFILL alone gives "( Outline)" and NOOUTLINE
    // alone gives "( Fill)".
    if (outline || noFill) put(out, " Outline");
    if (fill || noOutline) put(out, " Fill");
    put(out, ")");
}

void putLegendEntry(const BandKind& kind, ProcedureState* st, StatementNode* s, KxObject* out, const BandLabel& label,
                    TextHandle fitName) {
    if (flag(st, kind.noLegend)) return;
    const std::string_view text = cellText(s, kind.textCell);
    // With neither a user text nor a catalogue text the band gets no name and no registry entry,
    // so nothing in the legend can refer to it.
    if (text.empty() && label.length <= 0) return;
    char field[kNameFieldWidth];
    vzmp("MODELBAND", 9, field, kNameFieldWidth);
    // Works on the blank-padded field in place, so it must run after the base name is stored and
    // before the trailing blanks are stripped.
    defaultName(field, st);
    const std::string_view legendName(field, static_cast<size_t>(wzstrip(field, kNameFieldWidth)));
    // Ties the band's legend name to the fit's name; without a fit name the entry holds the empty
    // marker instead.
    mapAddHandles(st->legendRegistry, textHandle(legendName),
                  fitName != nullptr ? fitName : textHandle(kLegendEmpty));
    put(out, " Name=\"");
    put(out, legendName);
    put(out, "\"");
    put(out, " LegendLabel=\"");
    if (!text.empty())
        putEscaped(out, text);  // the user's text
    else
        put(out, std::string_view(label.text, static_cast<size_t>(label.length)));
    put(out, "\"");
}

int32_t writeBand(const BandKind& kind, ProcedureState* st, StatementNode* s, KxObject* out, BandLabel* label,
                  char* name, TextHandle fitName) {
    const std::string bandText = catalogueText(854, kind.textMessage, 32);
    // The label is a counted buffer without a terminator. With 5 characters of room and a
    // 20-character text, only the first 5 are copied and the length grows by 5.
    const auto room = static_cast<size_t>(kBandLabelCapacity - std::max<int16_t>(label->length, 0));
    const size_t n = std::min(room, bandText.size());
    std::memcpy(label->text + label->length, bandText.data(), n);
    label->length = static_cast<int16_t>(label->length + static_cast<int16_t>(n));

    // Fills the caller's buffer with the generated graph name. The fit statement must later quote
    // the same characters in clm= or cli=, so this has to run before it.
    ggtd(name);
    put(out, "ModelBand \"");
    put(out, std::string_view(name, kGraphNameLength));
    put(out, "\" / ");

    const bool grouped = given(s, fcell::GROUP);
    // Both branches write much the same options but in a different order, and only the confidence
    // band has a transparency of its own.
    if (kind.prediction) {
        putAxes(st, out);
        // A nonzero result means the user's options already wrote attributes. The defaults are
        // then left out, as they are for a grouped fit.
        const bool wrote = parseLineFillAttrs(s, out, kind.styleCell, kind.lineCell, kind.unitCell, kind.transparencyCell) != 0;
        putDisplay(kind, st, out);
        if (!wrote && !grouped) putDefaultAttributes(kind, st, out);
        putLegendEntry(kind, st, s, out, *label, fitName);
    } else {
        const bool wrote = parseLineFillAttrs(s, out, kind.styleCell, kind.lineCell, kind.unitCell, kind.transparencyCell) != 0;
        if (!wrote && !grouped) putDefaultAttributes(kind, st, out);
        putLegendEntry(kind, st, s, out, *label, fitName);
        putAxes(st, out);
        if (given(s, fcell::CLMTRANSPARENCY)) {
            put(out, " DataTransparency=");
            putNumber(out, cellNumber(s, fcell::CLMTRANSPARENCY));
        }
        putDisplay(kind, st, out);
    }
    // The result is that of writing the closing semicolon; the writes before it are not checked.
    return writeText(out, ";");
}

}  // namespace

int32_t scriptCLM(ProcedureState* state, StatementNode* statement, KxObject* plotStream, BandLabel* label, char* name,
                  TextHandle fitName) {
    return writeBand(kConfidence, state, statement, plotStream, label, name, fitName);
}

int32_t scriptCLI(ProcedureState* state, StatementNode* statement, KxObject* plotStream, BandLabel* label, char* name,
                  TextHandle fitName) {
    return writeBand(kPrediction, state, statement, plotStream, label, name, fitName);
}

}  // namespace qvplot
