// The confidence band (CLM) and the prediction band (CLI) of a fit plot: one ModelBand statement
// each, named with a unique graph name that the fit statement refers to, with its attributes,
// display and legend entry.
#include <algorithm>
#include <cstring>

#include "common/attr_text.h"
#include "common/fit_plots_internal.h"
#include "common/text_escape.h"
#include "host/graph_names.h"
#include "host/services.h"
#include "host/text.h"

namespace zor::fit {

namespace {

// What tells the two bands apart.
struct BandKind {
    MessageRef text;                                      // the band's caption
    int textCell;                                         // CLM= / CLI= legend text
    // A nonzero result from parseLineFillAttrs with these cells counts as attributes written, and
    // writeBand then leaves out the default ones.
    int styleCell, lineCell, unitCell, transparencyCell;  // handed to parseLineFillAttrs
    int outline, noOutline, fill, noFill;                 // display flags
    // writeBands sets this flag for both bands of a grouped fit, so putLegendEntry returns at once
    // for them.
    int noLegend;
    // Picks the option order in writeBand, the default attributes, and the outline-only fallback
    // in putDisplay.
    bool prediction;
};

// The values are matched to BandKind by position, and nearly all are plain ints, so a swapped pair
// would still compile; keep the order of the members.
BandKind confidenceKind(const FitWork& w) {
    const FitPlotCells& c = *w.c;
    return {w.calls->messages.confidenceBandText,
            c.clm,
            c.clmAttrs,
            c.clmLineAttrs,
            c.clmThicknessUnit,
            c.clmFillTransparency,
            c.flagClmOutline,
            c.flagClmNoOutline,
            c.flagClmFill,
            c.flagClmNoFill,
            c.flagNoLegClm,
            false};
}

BandKind predictionKind(const FitWork& w) {
    const FitPlotCells& c = *w.c;
    return {w.calls->messages.predictionBandText,
            c.cli,
            c.cliAttrs,
            c.cliLineAttrs,
            c.cliThicknessUnit,
            c.cliFillTransparency,
            c.flagCliOutline,
            c.flagCliNoOutline,
            c.flagCliFill,
            c.flagCliNoFill,
            c.flagNoLegCli,
            true};
}

// Attributes under attribute cycling, for a band of an ungrouped fit whose own options wrote none.
void putDefaultAttributes(const BandKind& kind, const ProcedureState* st, KxObject* out) {
    switch (st->autoCycleCode) {
        case 2:
        case 8: {
            // translateFitPlot raises styleIndex by one after each fit it completes: values up to
            // 1 take GraphConfidence, 2 and above GraphConfidence2.
            const std::string_view gc = st->styleIndex <= 1 ? "GraphConfidence" : "GraphConfidence2";
            put(out, " OutLineAttrs=");
            put(out, gc);
            if (!kind.prediction) {
                put(out, " FillAttrs=");
                put(out, gc);
            }
            break;
        }
        case 3:
        case 9: {
            // With styleIndex 3 the outline becomes
            // GraphData3(thickness=GraphConfidence:lineThickness), and a confidence band is also
            // filled with GraphData3.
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
        default:
            if (kind.prediction) put(out, " OutLineAttrs=GraphPredictionLimits");
            break;
    }
}

void putDisplay(const BandKind& kind, const FitWork& w) {
    KxObject* out = w.stream;
    const bool outline = flag(w, kind.outline);
    const bool noOutline = flag(w, kind.noOutline);
    const bool fill = flag(w, kind.fill);
    const bool noFill = flag(w, kind.noFill);
    // Refusing both parts logs a message but does not drop the band: a prediction band falls back
    // to its outline, a confidence band is written with no display option.
    if (noOutline && noFill) {
        log(w.calls->messages.bandDrawsNothing);
        if (kind.prediction) put(out, " display=(outline)");
        return;
    }
    if (!outline && !noOutline && !fill && !noFill) {
        if (kind.prediction) put(out, " display=(outline)");
        return;
    }
    put(out, " display=(");
    // Refusing one part asks for the other: noFill alone gives "display=( Outline)", noOutline
    // alone "display=( Fill)". The two returns above ensure that at least one word lands between
    // the parentheses.
    if (outline || noFill) put(out, " Outline");
    if (fill || noOutline) put(out, " Fill");
    put(out, ")");
}

void putLegendEntry(const BandKind& kind, FitWork& w, const BandLabel& label) {
    ProcedureState* st = w.state;
    KxObject* out = w.stream;
    if (flag(w, kind.noLegend)) return;
    const std::string_view text = cellText(w.statement, kind.textCell);
    if (text.empty() && label.length <= 0) return;
    char field[kNameFieldWidth];
    // The legend name is built separately from the graph name that ggtd supplies; the field has a
    // fixed width, so wzstrip supplies the length in use.
    vzmp("MODELBAND", 9, field, kNameFieldWidth);
    defaultName(field, st);
    const std::string_view legendName(field, static_cast<size_t>(wzstrip(field, kNameFieldWidth)));
    // Ties the legend name to the fit's name, which chooseFitName has set before any band is
    // written; an ungrouped fit without NAME= has none and is recorded with kLegendEmpty.
    kx::mapAddHandles(st->legendRegistry, textHandle(legendName),
                      w.fitName != nullptr ? w.fitName : textHandle(kLegendEmpty));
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

void writeBand(const BandKind& kind, FitWork& w, BandLabel* label, char* name) {
    StatementNode* s = w.statement;
    KxObject* out = w.stream;
    const std::string bandText = catalogueText(kind.text.set, kind.text.number, 32);
    // The label already holds the level text from startBandLabels, so the caption follows it:
    // after "95% " it starts at offset 4. What exceeds kBandLabelCapacity is cut off, and no
    // terminator is added, so readers must go by length.
    const auto room = static_cast<size_t>(kBandLabelCapacity - std::max<int16_t>(label->length, 0));
    const size_t n = std::min(room, bandText.size());
    std::memcpy(label->text + label->length, bandText.data(), n);
    label->length = static_cast<int16_t>(label->length + static_cast<int16_t>(n));

    // The name goes into the caller's buffer in FitWork, where it outlives this call for the fit
    // statement to refer to.
    ggtd(name);
    put(out, "ModelBand \"");
    put(out, std::string_view(name, kGraphNameLength));
    put(out, "\" / ");

    // A GROUP= refused by checkGroupAgreement has been marked as not given by now, so such a fit
    // counts as ungrouped and can get default attributes.
    const bool grouped = given(s, w.c->group);
    if (kind.prediction) {
        putAxes(w);
        // The call itself writes to the stream, so it has to come before the defaults, which
        // depend on its result.
        const bool wrote =
            parseLineFillAttrs(s, out, kind.styleCell, kind.lineCell, kind.unitCell, kind.transparencyCell) != 0;
        putDisplay(kind, w);
        if (!wrote && !grouped) putDefaultAttributes(kind, w.state, out);
        putLegendEntry(kind, w, *label);
    } else {
        const bool wrote =
            parseLineFillAttrs(s, out, kind.styleCell, kind.lineCell, kind.unitCell, kind.transparencyCell) != 0;
        if (!wrote && !grouped) putDefaultAttributes(kind, w.state, out);
        // Needs the caption already appended to the label above, since that text is the legend
        // label when the user gave none.
        putLegendEntry(kind, w, *label);
        putAxes(w);
        if (given(s, w.c->clmTransparency)) {
            put(out, " DataTransparency=");
            putNumber(out, cellNumber(s, w.c->clmTransparency));
        }
        putDisplay(kind, w);
    }
    put(out, ";");
}

}  // namespace

void writeConfidenceBand(FitWork& w) { writeBand(confidenceKind(w), w, &w.confidenceBandLabel, w.confidenceBandName); }

void writePredictionBand(FitWork& w) { writeBand(predictionKind(w), w, &w.predictionBandLabel, w.predictionBandName); }

}  // namespace zor::fit
