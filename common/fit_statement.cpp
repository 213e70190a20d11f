// The last statement of a fit plot: RegressionPlot, LoessPlot or PBSplinePlot with its roles,
// line attributes, smoothing and model options, name and legend label, the names of its bands,
// its group role and its curve label.
#include <algorithm>

#include "common/fit_plots_internal.h"
#include "common/plot_sections.h"
#include "common/text_escape.h"
#include "host/services.h"
#include "host/text.h"

namespace zor::fit {

namespace {

// The style element a fit line takes by default under attribute cycling ("GraphFit",
// "GraphFit2" or "GraphData<n>"); empty for other codes. dataStyle tells that the thickness of
// the fit style goes with it.
std::string defaultLineStyle(const ProcedureState* st, bool& dataStyle) {
    // Cleared first so that the paths which do not choose a GraphData element report false.
    dataStyle = false;
    switch (st->autoCycleCode) {
        case 2:
        // There are only two fit styles: index 1 or less takes the first, and every higher index
        // shares the second.
        case 8: return st->styleIndex <= 1 ? "GraphFit" : "GraphFit2";
        case 3:
        // The index goes into the name unchanged, so 3 gives GraphData3.
        case 9: dataStyle = true; return "GraphData" + std::to_string(st->styleIndex);
        default: return {};
    }
}

// Combines the statement's own line settings with the cycled default. An ungrouped fit under code
// 9 with index 2 and only a colour set becomes Lineattrs=GraphData2( Color=...
// Thickness=GraphFit:lineThickness).
void writeLineAttributes(FitWork& w) {
    StatementNode* s = w.statement;
    const FitPlotCells& c = *w.c;
    KxObject* out = w.stream;
    const bool grouped = w.groupVariable != 0;
    const bool style = given(s, c.lineAttrs);
    const bool colour = given(s, c.lineColor);
    const bool pattern = given(s, c.linePattern);
    const bool thickness = given(s, c.lineThickness);
    bool dataStyle = false;
    // A grouped fit gets no default element, and dataStyle stays false for it, so neither a cycled
    // style nor the fit thickness is forced on the lines of its groups.
    const std::string fallback = grouped ? std::string() : defaultLineStyle(w.state, dataStyle);

    if (style || colour || pattern || thickness) {
        put(out, " Lineattrs=");
        if (style)
            put(out, cellText(s, c.lineAttrs));
        else
            put(out, fallback);
        // The thickness of the fit style belongs to the cycled GraphData element only. A style
        // element named by the statement brings its own thickness, and an explicit thickness wins
        // below.
        const bool defaultThickness = !style && dataStyle;
        if (colour || pattern || thickness) {
            put(out, "(");
            if (colour) {
                put(out, " Color=");
                putColour(out, cellText(s, c.lineColor));
            }
            if (pattern) {
                char digits[16];
                // The converter returns the number of digits it wrote, which sets the length of
                // the view; the buffer is not read as a terminated string.
                const int32_t n = wzcichr(cellCode(s, c.linePattern), digits);
                put(out, " Pattern=");
                put(out, std::string_view(digits, static_cast<size_t>(n)));
            }
            if (thickness) {
                put(out, " Thickness=");
                putNumber(out, cellNumber(s, c.lineThickness));
                put(out, unitText(cellCode(s, c.lineThicknessUnit)));
            } else if (defaultThickness) {
                put(out, " Thickness=GraphFit:lineThickness");
            }
            put(out, ")");
        }
        return;
    }
    // Nothing was set on the statement. A grouped fit, or a cycle code without a default, writes
    // no line attributes at all.
    if (fallback.empty()) return;
    put(out, " LineAttrs=");
    put(out, fallback);
    if (dataStyle) put(out, "(thickness=GraphFit:lineThickness)");
}

// Name, legend registration and legend label (skipped whole with NOLEGFIT).
void writeNameAndLegend(FitWork& w, const std::string& fitLegendLabel) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const FitPlotCells& c = *w.c;
    KxObject* out = w.stream;
    if (flag(w, c.flagNoLegFit)) return;
    const bool grouped = w.groupVariable != 0;

    // The name comes from NAME=, else from the generated name of a grouped fit, else from the
    // statement keyword. The value registered with it tells later readers whether the legend entry
    // stands for a grouped fit or a single one.
    std::string name;
    std::string_view value = kLegendEmpty;
    if (given(s, c.name)) {
        name = std::string(cellText(s, c.name));
        if (grouped) value = kLegendGroup;
    } else if (grouped) {
        name = w.generatedFitName;
        value = kLegendGroup;
    } else {
        char field[kNameFieldWidth];
        // The keyword is cut to at most 32 characters and put in a fixed-width field, because
        // defaultName works on such a field in place; the result is stripped before use.
        vzmp(w.keywordText.data(), static_cast<int32_t>(std::min<size_t>(w.keywordText.size(), 32)), field,
             kNameFieldWidth);
        defaultName(field, st);
        name.assign(field, static_cast<size_t>(wzstrip(field, kNameFieldWidth)));
    }
    // The name goes between double quotes, so it is escaped like every other outside text.
    put(out, " NAME=\"");
    putEscaped(out, name);
    put(out, "\"");
    // The registry gets the name as it is, not in its escaped form: escaping serves only the
    // quoted text on the stream.
    kx::mapAddHandles(st->legendRegistry, textHandle(name), textHandle(value));

    // The label is chosen in this order: LEGENDLABEL=, the caption built by writeFitStatement
    // (with the smoothing value, if any), then NAME=. If none has text, the option is left out.
    if (given(s, c.legendLabel)) {
        put(out, " LegendLabel=\"");
        putEscaped(out, cellText(s, c.legendLabel));
        put(out, "\"");
    } else if (!fitLegendLabel.empty()) {
        put(out, " LegendLabel=\"");
        putEscaped(out, fitLegendLabel);
        put(out, "\"");
    } else if (given(s, c.name)) {
        put(out, " LegendLabel=\"");
        putEscaped(out, cellText(s, c.name));
        put(out, "\"");
    }
}

// Does nothing without the CURVELABEL flag. The text comes from the statement or, for an ungrouped
// fit, from the label of the response variable. A grouped fit without a text only logs a message,
// since one response label cannot tell its curves apart; the position and attribute options are
// still written.
void writeCurveLabel(FitWork& w) {
    StatementNode* s = w.statement;
    const FitPlotCells& c = *w.c;
    KxObject* out = w.stream;
    if (!flag(w, c.flagCurveLabel)) return;

    if (given(s, c.curveLabel)) {
        put(out, " CurveLabel=\"");
        putEscaped(out, cellText(s, c.curveLabel));
        put(out, "\"");
    } else if (!w.groupKeyName.empty()) {
        log(w.calls->messages.groupedCurveLabel);
    } else if (!w.responseLabel.empty()) {
        // The label of the response variable is outside text like any other.
        put(out, " CurveLabel=\"");
        putEscaped(out, w.responseLabel);
        put(out, "\"");
    }

    if (given(s, c.splitChar)) putSplitOptions(w, "CurveLabel");

    bool inside = false;
    // A procedure without this option has cell number 0, which cellGiven treats as not given, so
    // inside stays false and an automatic position below is written as Auto.
    if (const int location = w.calls->curveLabelLocationCell; cellGiven(s, location)) {
        inside = cellCode(s, location) == 1;
        put(out, " CurveLabelLocation=");
        put(out, inside ? "Inside" : "Outside");
    }
    if (given(s, c.curveLabelPos)) {
        put(out, " CurveLabelPosition=");
        switch (cellCode(s, c.curveLabelPos)) {
            case 1:
                // Automatic placement is not used inside the plot area: the position becomes End
                // and the message names that replacement.
                if (inside) {
                    logText(w.calls->messages.insideAutoPosition, "END");
                    put(out, "End");
                } else {
                    put(out, "Auto");
                }
                break;
            case 2: put(out, "Min"); break;
            case 3: put(out, "Max"); break;
            case 4: put(out, "Start"); break;
            default: put(out, "End"); break;
        }
    }

    const stmt::TextAttrCells attrs{c.curveLabelAttrs,  c.curveLabelColor,  c.curveLabelSize, c.curveLabelSizeUnit,
                                    c.curveLabelFamily, c.curveLabelWeight, c.curveLabelStyle};
    stmt::writeTextAttrGroup(out, s, " CurveLabelAttrs=", attrs, " )", w.calls->curveLabelFamilyBeforeSize);
}

}  // namespace

// Writes the fit itself as the last statement of the plot. The bands must already have been
// written, because their generated names are quoted here, and so must the scatter, if there is
// one, because it supplies the response label. A nonzero result from a role ends the statement
// where it stands, without its semicolon.
int32_t writeFitStatement(FitWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const FitPlotCells& c = *w.c;
    const FitPlotMessages& m = w.calls->messages;
    KxObject* out = w.stream;

    std::string fitLegendLabel;
    bool isRegression = false;
    if (keywordStarts(w.keyword, "LOESS")) {
        put(out, "LoessPlot");
        fitLegendLabel = catalogueText(m.loessText.set, m.loessText.number, 32);
    } else if (keywordStarts(w.keyword, "REG")) {
        put(out, "RegressionPlot");
        fitLegendLabel = catalogueText(m.regressionText.set, m.regressionText.number, 32);
        isRegression = true;
    } else if (keywordStarts(w.keyword, "PBSPLINE")) {
        put(out, "PBSplinePlot");
        fitLegendLabel = catalogueText(m.splineText.set, m.splineText.number, 32);
    }

    if (int32_t x = cellVariable(s, c.x); x != 0) {
        if (int32_t rc = w.role(" X=", 3, x, w.keyword); rc != 0) return rc;
        // Only an empty slot is filled, so a variable recorded earlier in the run stays the
        // primary one; the same holds for Y below.
        if (w.calls->fitRecordsPrimaryVars && st->primaryXVar == 0) st->primaryXVar = x;
    }
    if (int32_t y = cellVariable(s, c.y); y != 0) {
        if (int32_t rc = w.role(" Y=", 3, y, w.keyword); rc != 0) return rc;
        if (w.calls->fitRecordsPrimaryVars && st->primaryYVar == 0) st->primaryYVar = y;
        // Under NOMARKERS no scatter statement has run, so the name and label of Y that the curve
        // label needs are collected here instead.
        if (flag(w, c.flagNoMarkers))
            if (const VariableInfo* info = describeVariable(st, y)) {
                w.yVarName = std::string(variableName(info));
                const std::string_view label = variableLabel(info);
                w.responseLabel = std::string(label.empty() ? variableName(info) : label);
            }
    }
    put(out, " /");
    // With no scatter to carry it, the primary mark moves to the fit statement.
    if (flag(w, c.flagNoMarkers) && w.isPrimary != 0) put(out, " primary=true");
    putAxes(w);
    if (given(s, c.transparency)) {
        put(out, " DataTransparency=");
        putNumber(out, cellNumber(s, c.transparency));
    }
    const bool grouped = w.groupVariable != 0;
    // The group role is written once, either here or after the interpolation option. Both places
    // come before writeCurveLabel, which looks at the group key name.
    if (grouped && w.calls->groupRoleBeforeLineAttrs)
        if (int32_t rc = writeFitGroupRole(w); rc != 0) return rc;
    writeLineAttributes(w);
    // The same formatted number goes into the option and the legend caption, so the two agree: a
    // value of 0.5 adds a comma, the catalogue text and "=0.5" to the caption. This has to happen
    // before writeNameAndLegend uses the caption.
    if (given(s, c.smooth)) {
        const std::string smooth = formatG(cellNumber(s, c.smooth));
        put(out, " Smooth=");
        put(out, smooth);
        fitLegendLabel += ", " + catalogueText(m.smoothText.set, m.smoothText.number, 32) + "=" + smooth;
    }
    writeNameAndLegend(w, fitLegendLabel);
    // Ties the fit to the band statement through the band's graph name. That name is exactly 8
    // characters with no terminator, so the view gets its length explicitly. The prediction band
    // below works the same way.
    if (flag(w, c.flagClm)) {
        put(out, " clm=\"");
        put(out, std::string_view(w.confidenceBandName, 8));
        put(out, "\"");
    }
    if (flag(w, c.flagCli)) {
        put(out, " cli=\"");
        put(out, std::string_view(w.predictionBandName, 8));
        put(out, "\"");
    }
    if (given(s, c.alpha)) {
        put(out, " Alpha=");
        putNumber(out, cellNumber(s, c.alpha));
    }
    // Stays 0 when DEGREE= is absent, which the Maxpoints test further down treats like a straight
    // line. A fractional value is cut to its whole part.
    int32_t degree = 0;
    if (given(s, c.degree)) {
        degree = static_cast<int32_t>(cellNumber(s, c.degree));
        put(out, " Degree=");
        putDecimal(out, degree);
    }
    // Unlike the scatter, which turns the weight into a filter or frequency, the fit passes it on
    // as a real Weight role.
    if (int32_t weight = cellVariable(s, c.weight); weight != 0)
        if (int32_t rc = w.role(" Weight=", 8, weight); rc != 0) return rc;
    if (given(s, c.reweight)) {
        put(out, " Reweight=");
        putDecimal(out, static_cast<int64_t>(cellNumber(s, c.reweight)));
    }
    if (given(s, c.interpolation)) {
        put(out, " Interpolation=");
        // Code 2 is Linear; every other code gives Cubic.
        put(out, cellCode(s, c.interpolation) == 2 ? "Linear" : "Cubic");
    }
    if (grouped && !w.calls->groupRoleBeforeLineAttrs)
        if (int32_t rc = writeFitGroupRole(w); rc != 0) return rc;
    writeCurveLabel(w);
    if (given(s, c.maxPoints)) {
        put(out, " Maxpoints=");
        putDecimal(out, static_cast<int64_t>(cellNumber(s, c.maxPoints)));
    } else if (isRegression && degree < 2 && !flag(w, c.flagClm) && !flag(w, c.flagCli)) {
        put(out, " Maxpoints=2");
    }
    if (int32_t freq = cellVariable(s, c.freq); freq != 0)
        if (int32_t rc = w.role(" Freq=", 6, freq); rc != 0) return rc;
    if (given(s, c.nKnots)) {
        put(out, " NKnots=");
        putDecimal(out, static_cast<int64_t>(cellNumber(s, c.nKnots)));
    }
    put(out, ";");
    return 0;
}

}  // namespace zor::fit
