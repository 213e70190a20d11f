// URL=, bar width, arrowheads, caps, error-bar attributes and the legend label of a plot
// statement, and its NAME= with the legend registries the legends read later.
#include "common/attr_text.h"
#include "common/text_escape.h"
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

using namespace zor;

namespace {

// Writes the word for a code that counts from 1. With the words in, out and both, code 3 writes
// both, while 0 or 4 writes the text passed as otherwise.
void putCode(PlotWork& w, int32_t code, std::initializer_list<std::string_view> words, std::string_view otherwise) {
    if (code >= 1 && code <= static_cast<int32_t>(words.size()))
        put(w.stream, *(words.begin() + (code - 1)));
    else
        put(w.stream, otherwise);
}

}  // namespace

// Appends the options in a fixed order and skips those not given. A nonzero result can come only
// from the URL variable; all later steps end with 0.
int32_t writeUrlToLegendLabel(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;

    if (int32_t variable = cellVariable(s, pcell::URL); variable != 0) {
        if (int32_t rc = processVariable(w.stream, " URL=", 5, variable, st, nullptr); rc != 0) return rc;
        // The variable is recorded for the procedure only once its role was written without an
        // error.
        listAddInt(st->urlVars, variable);
    }

    if (given(s, pcell::BARWIDTH)) {
        put(w.stream, " barwidth=");
        putNumber(w.stream, cellNumber(s, pcell::BARWIDTH));
    }

    // NOARROWHEADS overrules the other arrow options: a shape or direction given with it is not
    // written.
    if (flag(st, pflag::NOARROWHEADS)) {
        put(w.stream, " Arrowheads=false");
    } else {
        if (given(s, pcell::ARROWHEADSHAPE_VECTOR)) {
            static constexpr std::string_view kShapes[] = {" ArrowheadShape=open", " ArrowheadShape=closed",
                                                           " ArrowheadShape=filled", " ArrowheadShape=barbed"};
            const int32_t shape = cellCode(s, pcell::ARROWHEADSHAPE_VECTOR);
            // A shape code outside 1 to 4 writes no option at all, unlike a direction code, for
            // which putCode falls back to none.
            if (shape >= 1 && shape <= 4) put(w.stream, kShapes[shape - 1]);
        }
        if (given(s, pcell::ARROWDIRECTION)) {
            const int32_t code = cellCode(s, pcell::ARROWDIRECTION);
            // One option has two vocabularies. Code 1 is in for a vector but start for a series,
            // spline or step, under a different keyword; other kinds ignore it.
            if (k.isVector) {
                put(w.stream, " ArrowDirection=");
                putCode(w, code, {"in", "out", "both"}, "none");
            } else if (k.isSeries || k.isSpline || k.isStep) {
                put(w.stream, " ArrowHeadPosition=");
                putCode(w, code, {"start", "end", "both"}, "none");
            }
        }
    }

    if (given(s, pcell::CAPSCALE)) {
        put(w.stream, k.isBoxPlot ? " capScale=" : " errorBarCapScale=");
        putNumber(w.stream, cellNumber(s, pcell::CAPSCALE));
    }

    // Error-bar attributes; those of VLINE and HLINE belong to their error-bar overlay.
    if (!k.isLineChart) {
        // The first cell holds a style text, the others single attributes. Any one of the four is
        // enough to write the option.
        const bool style = given(s, pcell::ERRORBARATTRS);
        const bool colour = given(s, pcell::ERRORBARATTRS_COLOR);
        const bool thickness = given(s, pcell::ERRORBARATTRS_THICKNESS);
        const bool pattern = given(s, pcell::ERRORBARATTRS_PATTERN);
        if (style || colour || thickness || pattern) {
            put(w.stream, " ErrorBarAttrs=");
            if (style) put(w.stream, cellText(s, pcell::ERRORBARATTRS));
            // The style comes first and the single attributes follow in parentheses. With a style
            // alone there are no parentheses; with a colour alone the list starts right after the
            // equals sign.
            if (colour || thickness || pattern) {
                put(w.stream, "(");
                if (colour) {
                    const std::string_view text = cellText(s, pcell::ERRORBARATTRS_COLOR);
                    char code[kColourTextLength];
                    process_color(text.data(), static_cast<int32_t>(text.size()), code);
                    put(w.stream, " Color=");
                    // The colour text has a fixed width, so the view is built from that length and
                    // does not look for a terminator.
                    put(w.stream, std::string_view(code, kColourTextLength));
                }
                if (pattern) {
                    char digits[16];
                    const int32_t n = wzcichr(cellCode(s, pcell::ERRORBARATTRS_PATTERN), digits);
                    put(w.stream, " Pattern=");
                    put(w.stream, std::string_view(digits, static_cast<size_t>(n)));
                }
                if (thickness) {
                    put(w.stream, " Thickness=");
                    putNumber(w.stream, cellNumber(s, pcell::ERRORBARATTRS_THICKNESS));
                    // The unit follows the number directly, with no blank between them.
                    put(w.stream, unitText(cellCode(s, pcell::ERRORBARATTRS_THICKNESS_UNIT)));
                }
                put(w.stream, ")");
            }
        }
    }

    // Legend label.
    if (k.isHeatMap || k.isHeatMapParm) return 0;
    // The label in the statement wins over the prepared legendLabelText, and both win over the
    // default built below. The text is escaped because it stands between double quotes.
    if (given(s, pcell::LEGENDLABEL)) {
        put(w.stream, " LegendLabel=\"");
        putEscaped(w.stream, cellText(s, pcell::LEGENDLABEL));
        put(w.stream, "\"");
    } else if (!w.legendLabelText.empty()) {
        put(w.stream, " LegendLabel=\"");
        putEscaped(w.stream, w.legendLabelText);
        put(w.stream, "\"");
    } else if (!k.isBlock) {
        // BLOCK gets a legend label only when one of the two sources above supplied it.
        put(w.stream, " LegendLabel=\"");
        // The analysis label is preferred to the response label. If both are empty a fixed word
        // for the kind is written, with Band for every kind not named, so the quotes are not left
        // empty.
        const std::string_view label = !w.analysisLabel.empty() ? std::string_view(w.analysisLabel) : std::string_view(w.responseLabel);
        if (!label.empty())
            putEscaped(w.stream, label);
        else
            put(w.stream, k.isLineParm ? "LineParm" : k.isHighLow ? "HighLow" : k.isEllipseParm ? "EllipseParm" : "Band");
        put(w.stream, "\"");
    }
    return 0;
}

// Writes NAME= and enters the name in a legend registry. Where it returns early, neither happens.
// It reads curveLabelWritten, so writeLabelFormatsAndCurveLabels has to run first.
int32_t writePlotName(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;

    std::string name;
    if (given(s, pcell::NAME)) {
        name = std::string(cellText(s, pcell::NAME));
    } else {
        // These exits apply to default names only; a NAME= in the statement is written and
        // registered even for a plot with a curve label. A plot that carries its curve label, or a
        // BLOCK, gets no default name.
        if (w.curveLabelWritten || k.isBlock) return 0;
        // A lone histogram without groups needs no default name; several histograms or a group
        // role do.
        if (k.isHistogram && !flag(st, zor::kFlagManyHistograms) && !w.groupRoleGiven) return 0;
        char field[kNameFieldWidth];
        const std::string_view keyword = keywordOf(s);
        // The default name starts from the statement keyword in a fixed-width field. defaultName
        // then works on that field with the state, and the length from wzstrip decides how much of
        // it is kept.
        vzmp(keyword.data(), static_cast<int32_t>(keyword.size()), field, kNameFieldWidth);
        defaultName(field, st);
        name.assign(field, static_cast<size_t>(wzstrip(field, kNameFieldWidth)));
    }
    // The name goes between double quotes, so it is escaped like every other outside text.
    put(w.stream, " NAME=\"");
    putEscaped(w.stream, name);
    put(w.stream, "\"");

    // The key is the name as given, not the escaped form in the stream.
    const TextHandle key = textHandle(name);
    // A colour response takes precedence over a group role: such a plot goes to the colour
    // registry with the response's label, or its name if it has no label. Other plots go to
    // legendRegistry, with a value that tells grouped plots from ungrouped ones.
    if (w.groupRoleGiven && !w.colorResponsePresent) {
        mapAddHandles(st->legendRegistry, key, textHandle(kLegendGroup));
    } else if (w.colorResponsePresent) {
        mapAddHandles(st->colorRespRegistry, key, st->colorResponseLabel ? st->colorResponseLabel : st->colorResponseName);
    } else {
        mapAddHandles(st->legendRegistry, key, textHandle(kLegendEmpty));
    }
    return 0;
}

}  // namespace qvplot
