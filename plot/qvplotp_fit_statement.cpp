// The last statement of a fit plot: RegressionPlot, LoessPlot or PBSplinePlot with its roles,
// line attributes, smoothing and model options, name and legend label, the names of its bands,
// its group role and its curve label.
#include <algorithm>

#include "common/text_escape.h"
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplotp_fit_internal.h"

namespace qvplot {

using namespace zor;

namespace {

// The style element a fit line takes by default under attribute cycling ("GraphFit",
// "GraphFit2" or "GraphData<n>"); empty for other codes. dataStyle tells that the thickness of
// the fit style goes with it.
std::string defaultLineStyle(const ProcedureState* st, bool& dataStyle) {
    // Set before the switch, so the caller has a defined answer for every code.
    dataStyle = false;
    switch (st->autoCycleCode) {
        case 2:
        // Index 0 or 1 gives GraphFit and anything higher GraphFit2, while codes 3 and 9 number
        // the style: index 3 gives GraphData3.
        case 8: return st->styleIndex <= 1 ? "GraphFit" : "GraphFit2";
        case 3:
        case 9: dataStyle = true; return "GraphData" + std::to_string(st->styleIndex);
        default: return {};
    }
}

// Writes the user's line attributes over a base style, or the cycled default alone, or nothing
// when there is neither.
void writeLineAttributes(FitWork& w) {
    StatementNode* s = w.statement;
    KxObject* out = w.stream;
    const bool grouped = w.groupVariable != 0;
    const bool style = given(s, fcell::LINEATTRS);
    const bool colour = given(s, fcell::LINEATTRS_COLOR);
    const bool pattern = given(s, fcell::LINEATTRS_PATTERN);
    const bool thickness = given(s, fcell::LINEATTRS_THICKNESS);
    bool dataStyle = false;
    // A grouped fit has no fallback style, and dataStyle then stays false, so the fixed thickness
    // is left out as well.
    const std::string fallback = grouped ? std::string() : defaultLineStyle(w.state, dataStyle);

    if (style || colour || pattern || thickness) {
        put(out, " Lineattrs=");
        if (style)
            put(out, cellText(s, fcell::LINEATTRS));
        else
            put(out, fallback);
        // The GraphFit thickness goes only with a cycled data style. A style named by the user
        // brings its own thickness, which must not be overridden.
        const bool defaultThickness = !style && dataStyle;
        // Without a user style at least one of these three is set, so the parentheses are always
        // opened when the default thickness is due. Code 3, index 2 and a colour give GraphData2
        // with that colour and the GraphFit thickness.
        if (colour || pattern || thickness) {
            put(out, "(");
            if (colour) {
                put(out, " Color=");
                putColour(out, cellText(s, fcell::LINEATTRS_COLOR));
            }
            if (pattern) {
                char digits[16];
                // The line pattern is a number, written as its decimal digits; the returned length
                // marks where they end.
                const int32_t n = wzcichr(cellCode(s, fcell::LINEATTRS_PATTERN), digits);
                put(out, " Pattern=");
                put(out, std::string_view(digits, static_cast<size_t>(n)));
            }
            if (thickness) {
                put(out, " Thickness=");
                putNumber(out, cellNumber(s, fcell::LINEATTRS_THICKNESS));
                put(out, unitText(cellCode(s, fcell::LINEATTRS_THICKNESS_UNIT)));
            } else if (defaultThickness) {
                put(out, " Thickness=GraphFit:lineThickness");
            }
            put(out, ")");
        }
        return;
    }
    if (fallback.empty()) return;
    put(out, " LineAttrs=");
    put(out, fallback);
    if (dataStyle) put(out, "(thickness=GraphFit:lineThickness)");
}

// Name, legend registration and legend label (skipped whole with NOLEGFIT).
void writeNameAndLegend(FitWork& w, const std::string& fitLegendLabel) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    KxObject* out = w.stream;
    // Leaving here also skips the registration, so the legend registry gets no entry for this fit.
    if (flag(st, fflag::NOLEGFIT)) return;
    const bool grouped = w.groupVariable != 0;

    std::string name;
    // The registered value tells a grouped fit from a plain one: it starts as the empty marker and
    // becomes the group marker whenever a group is in use, with a user's name or a generated one.
    std::string_view value = kLegendEmpty;
    if (given(s, fcell::NAME)) {
        name = std::string(cellText(s, fcell::NAME));
        if (grouped) value = kLegendGroup;
    } else if (grouped) {
        name = w.generatedFitName;
        value = kLegendGroup;
    } else {
        char field[kNameFieldWidth];
        vzmp(w.keywordText.data(), static_cast<int32_t>(std::min<size_t>(w.keywordText.size(), 32)), field,
             kNameFieldWidth);
        // A plain fit without NAME= gets a name based on its keyword. As with the bands, the
        // padded field is completed first and stripped afterwards.
        defaultName(field, st);
        name.assign(field, static_cast<size_t>(wzstrip(field, kNameFieldWidth)));
    }
    // The name goes between double quotes, so it is escaped like every other outside text.
    put(out, " NAME=\"");
    putEscaped(out, name);
    put(out, "\"");
    // The registry gets the name as it is, without the escaping used on the stream, so lookups
    // must use the unescaped text.
    mapAddHandles(st->legendRegistry, textHandle(name), textHandle(value));

    // The user's legend label wins, then the label built by writeFitStatement, and the NAME= text
    // serves only when both are empty.
    if (given(s, fcell::LEGENDLABEL)) {
        put(out, " LegendLabel=\"");
        putEscaped(out, cellText(s, fcell::LEGENDLABEL));
        put(out, "\"");
    } else if (!fitLegendLabel.empty()) {
        put(out, " LegendLabel=\"");
        putEscaped(out, fitLegendLabel);
        put(out, "\"");
    } else if (given(s, fcell::NAME)) {
        put(out, " LegendLabel=\"");
        putEscaped(out, cellText(s, fcell::NAME));
        put(out, "\"");
    }
}

// Runs after the group role and the response label are settled, because the choice of a default
// text depends on both.
void writeCurveLabel(FitWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    KxObject* out = w.stream;
    if (!flag(st, fflag::CURVELABEL)) return;

    if (given(s, fcell::CURVELABEL)) {
        put(out, " CurveLabel=\"");
        putEscaped(out, cellText(s, fcell::CURVELABEL));
        put(out, "\"");
    } else if (!w.groupKeyName.empty()) {
        // The response label would be the same on the curve of every group, so it is not used and
        // a message is logged. The split, position and font options below are still written.
        xpmlog(854, 15);
    } else if (!w.responseLabel.empty()) {
        // The label of the response variable is outside text like any other.
        put(out, " CurveLabel=\"");
        putEscaped(out, w.responseLabel);
        put(out, "\"");
    }

    // The data labels of the scatter read the same split cells, so one SPLITCHAR= governs both
    // kinds of label.
    if (given(s, fcell::SPLITCHAR)) {
        put(out, " CurveLabelSplit=true");
        put(out, " CurveLabelSplitChar=\"");
        putEscaped(out, cellText(s, fcell::SPLITCHAR));
        put(out, "\"");
        if (flag(st, fflag::SPLITCHARNODROP)) put(out, " CurveLabelSplitCharDrop=false");
        if (given(s, fcell::SPLITJUSTIFY)) {
            put(out, " CurveLabelSplitJustify=");
            put(out, justifyWord(cellCode(s, fcell::SPLITJUSTIFY)));
        }
    }

    // Stays false when no location is given, so an automatic position is then written as Auto.
    bool inside = false;
    if (given(s, fcell::CURVELABELLOC)) {
        inside = cellCode(s, fcell::CURVELABELLOC) == 1;
        put(out, " CurveLabelLocation=");
        put(out, inside ? "Inside" : "Outside");
    }
    if (given(s, fcell::CURVELABELPOS)) {
        put(out, " CurveLabelPosition=");
        switch (cellCode(s, fcell::CURVELABELPOS)) {
            case 1:
                // An automatic position is not passed on for a label inside the plot: End is
                // written in its place and the message names it. The other codes are the same
                // inside and outside.
                if (inside) {
                    logText(854, 82, "END");
                    put(out, "End");
                } else {
                    put(out, "Auto");
                }
                break;
            case 2: put(out, "Min"); break;
            case 3: put(out, "Max"); break;
            case 4: put(out, "Start"); break;
            case 5: put(out, "End"); break;
            default: break;
        }
    }

    const bool style = given(s, fcell::CURVELABELATTRS);
    const bool colour = given(s, fcell::CURVELABELATTRS_COLOR);
    const bool size = given(s, fcell::CURVELABELATTRS_SIZE);
    const bool family = given(s, fcell::CURVELABELATTRS_FAMILY);
    const bool weight = given(s, fcell::CURVELABELATTRS_WEIGHT);
    const bool fontStyle = given(s, fcell::CURVELABELATTRS_STYLE);
    if (style || colour || size || family || weight || fontStyle) {
        put(out, " CurveLabelAttrs=");
        if (style) put(out, cellText(s, fcell::CURVELABELATTRS));
        if (colour || size || family || weight || fontStyle) {
            put(out, "(");
            if (colour) {
                put(out, " Color=");
                putColour(out, cellText(s, fcell::CURVELABELATTRS_COLOR));
            }
            // Size comes before family here, the reverse of the data label attributes in the
            // scatter.
            if (size) {
                put(out, " Size=");
                putNumber(out, cellNumber(s, fcell::CURVELABELATTRS_SIZE));
                put(out, unitText(cellCode(s, fcell::CURVELABELATTRS_SIZE_UNIT)));
            }
            if (family) {
                put(out, " Family=\"");
                putEscaped(out, cellText(s, fcell::CURVELABELATTRS_FAMILY));
                put(out, "\"");
            }
            if (weight) {
                put(out, " Weight=");
                put(out, fontWeightWord(cellCode(s, fcell::CURVELABELATTRS_WEIGHT)));
            }
            if (fontStyle) {
                put(out, " Style=");
                put(out, fontStyleWord(cellCode(s, fcell::CURVELABELATTRS_STYLE)));
            }
            put(out, " )");
        }
    }
}

}  // namespace

// Writes the fit itself, after its bands and scatter, since it quotes the band names and may use
// texts the scatter stored. A refused role ends it early with the nonzero result and no semicolon.
int32_t writeFitStatement(FitWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    KxObject* out = w.stream;

    std::string fitLegendLabel;
    bool isRegression = false;
    // The keyword decides the template statement and the base of the legend label; only REG also
    // sets the flag for the point limit near the end.
    if (keywordStarts(w.keyword, "LOESS")) {
        put(out, "LoessPlot");
        fitLegendLabel = catalogueText(854, 34, 32);
    } else if (keywordStarts(w.keyword, "REG")) {
        put(out, "RegressionPlot");
        fitLegendLabel = catalogueText(854, 35, 32);
        isRegression = true;
    } else if (keywordStarts(w.keyword, "PBSPLINE")) {
        put(out, "PBSplinePlot");
        fitLegendLabel = catalogueText(854, 36, 32);
    }

    if (int32_t x = cellVariable(s, fcell::X); x != 0)
        if (int32_t rc = processVariable(out, " X=", 3, x, st, w.keyword); rc != 0) return rc;
    if (int32_t y = cellVariable(s, fcell::Y); y != 0) {
        if (int32_t rc = processVariable(out, " Y=", 3, y, st, w.keyword); rc != 0) return rc;
        // With markers the scatter has already stored these texts. Without it they must be
        // collected here, or the curve label would have no default.
        if (flag(st, fflag::NOMARKERS))
            if (const VariableInfo* info = variableInfo(st, y)) {
                w.yVarName = std::string(nameOf(info));
                w.responseLabel = std::string(labelOrName(info));
            }
    }
    put(out, " /");
    // Without markers there is no scatter to be the primary plot, so the fit takes that part.
    if (flag(st, fflag::NOMARKERS) && w.isPrimary != 0) put(out, " primary=true");
    if (flag(st, fflag::X2AXIS)) put(out, " xaxis=x2");
    if (flag(st, fflag::Y2AXIS)) put(out, " yaxis=y2");
    if (given(s, fcell::TRANSPARENCY)) {
        put(out, " DataTransparency=");
        putNumber(out, cellNumber(s, fcell::TRANSPARENCY));
    }
    writeLineAttributes(w);
    if (given(s, fcell::SMOOTH)) {
        // Formatted once, so the option and the legend label show the same digits: a value of 0.4
        // adds a comma, the catalogue word and "=0.4" to the label.
        const std::string smooth = formatNumber(cellNumber(s, fcell::SMOOTH));
        put(out, " Smooth=");
        put(out, smooth);
        fitLegendLabel += ", " + catalogueText(860, 42, 32) + "=" + smooth;
    }
    // Must follow the smoothing option, which may still extend the label.
    writeNameAndLegend(w, fitLegendLabel);
    if (flag(st, fflag::CLM)) {
        put(out, " clm=\"");
        // The name is exactly 8 characters without a terminator, so the length is given. The
        // buffer starts as blanks, so the band must be written before this statement.
        put(out, std::string_view(w.confidenceBandName, 8));
        put(out, "\"");
    }
    if (flag(st, fflag::CLI)) {
        put(out, " cli=\"");
        put(out, std::string_view(w.predictionBandName, 8));
        put(out, "\"");
    }
    if (given(s, fcell::ALPHA)) {
        put(out, " Alpha=");
        putNumber(out, cellNumber(s, fcell::ALPHA));
    }
    // Stays 0 when DEGREE= is absent, which the point limit below treats like a straight line.
    int32_t degree = 0;
    if (given(s, fcell::DEGREE_REG)) {
        degree = static_cast<int32_t>(cellNumber(s, fcell::DEGREE_REG));
        put(out, " Degree=");
        putDecimal(out, degree);
    }
    // Here the weight is a true role of the fit, whereas the scatter uses the same variable only
    // to filter its observations.
    if (int32_t weight = cellVariable(s, fcell::WEIGHT); weight != 0)
        if (int32_t rc = processVariable(out, " Weight=", 8, weight, st, nullptr); rc != 0) return rc;
    if (given(s, fcell::REWEIGHT)) {
        put(out, " Reweight=");
        putDecimal(out, static_cast<int64_t>(cellNumber(s, fcell::REWEIGHT)));
    }
    if (given(s, fcell::INTERPOLATION)) {
        put(out, " Interpolation=");
        // Only code 2 means Linear; any other code gives Cubic.
        put(out, cellCode(s, fcell::INTERPOLATION) == 2 ? "Linear" : "Cubic");
    }
    // Comes before the curve label, which checks the group name to decide whether a default text
    // is possible.
    if (w.groupVariable != 0)
        if (int32_t rc = writeFitGroupRole(w); rc != 0) return rc;
    writeCurveLabel(w);
    if (given(s, fcell::MAXPOINTS)) {
        put(out, " Maxpoints=");
        putDecimal(out, static_cast<int64_t>(cellNumber(s, fcell::MAXPOINTS)));
    } else if (isRegression && degree < 2 && !flag(st, fflag::CLM) && !flag(st, fflag::CLI)) {
        // A straight line needs only its two end points. Degree 2 bends the curve, and the limits
        // of CLM and CLI are curved even around a straight line, so in those cases the template's
        // own number of points is kept.
        put(out, " Maxpoints=2");
    }
    if (int32_t freq = cellVariable(s, fcell::FREQ); freq != 0)
        if (int32_t rc = processVariable(out, " Freq=", 6, freq, st, nullptr); rc != 0) return rc;
    if (given(s, fcell::NKNOTS)) {
        put(out, " NKnots=");
        putDecimal(out, static_cast<int64_t>(cellNumber(s, fcell::NKNOTS)));
    }
    put(out, ";");
    return 0;
}

}  // namespace qvplot
