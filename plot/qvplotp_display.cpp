// Option sections of the plot-statement translator that say what of a plot is drawn and from
// what: the display list, the fill and fill-pattern attributes and the ellipse type; weight,
// frequency, box sizes and the histogram and density options; the box-plot display, statistics
// and attribute groups; and the bubble sizes, group display, baseline, group order, cluster
// width and data skin.
#include <string>

#include "common/attr_text.h"
#include "common/text_escape.h"
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

using namespace zor;

namespace {

void putOption(PlotWork& w, std::string_view option, double value) {
    put(w.stream, option);
    putNumber(w.stream, value);
}

void appendFormatted(std::string& text, const char* format, double value) {
    char buffer[32];
    const int32_t n = xpsstr(buffer, 32, format, value);
    text.append(buffer, static_cast<size_t>(n < 0 ? 0 : (n > 32 ? 32 : n)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Display list, transparency, ALPHA=, fill attributes and the ellipse type (shared sections)
// ---------------------------------------------------------------------------------------------

int32_t writeDisplayTransparencyAndFill(PlotWork& w) {
    zor::PlotSection p = sectionOf(w);
    p.limitsAlpha = w.limits != nullptr ? &w.limits->alpha : nullptr;
    p.legendLabelText = std::move(w.legendLabelText);
    const int32_t rc = zor::writeDisplayTransparencyAndFill(p);
    w.legendLabelText = std::move(p.legendLabelText);
    return rc;
}

// ---------------------------------------------------------------------------------------------
// Weight, frequency, box sizes, MODELNAME=, histogram and density options
// ---------------------------------------------------------------------------------------------
namespace {

// Looks the variable up, refuses a character one and registers its column. Returns 0 or 1.
int32_t registerNumericColumn(PlotWork& w, int32_t variable, std::string_view role) {
    VariableInfo* info = variableInfo(w.state, variable);
    if (info == nullptr) return 1;
    if (info->type == kVarCharacter) {
        logText(854, 6, role);
        return 1;
    }
    return processVariable(w.stream, " ", 1, variable, w.state, nullptr);
}

}  // namespace

int32_t writeWeightFreqDistribution(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;

    // WEIGHT=: a role of the plot, or an input of the summary statistics.
    if (const int32_t variable = cellVariable(s, pcell::WEIGHT); variable != 0) {
        if (int32_t rc = registerNumericColumn(w, variable, " WEIGHT="); rc != 0) return rc;
        if (k.isSummarisedCategory) {
            if (st->weightVarNum != 0 && st->weightVarNum != variable)
                xpmlog(854, 55);
            else
                st->weightVarNum = variable;
        } else {
            put(w.stream, " Weight=");
            writeVariableName(w, nameOf(variableInfo(st, variable)));
        }
    }

    // FREQ=.
    if (const int32_t variable = cellVariable(s, pcell::FREQ); variable != 0) {
        int32_t rc = 0;
        if (k.isBarChart || k.isLineChart || k.isDotChart) {
            if (int32_t refused = registerNumericColumn(w, variable, " FREQ="); refused != 0) return refused;
        } else {
            rc = processVariable(w.stream, " Freq=", 6, variable, st, nullptr);
        }
        if (k.isSummarisedCategory) {
            if (st->freqVarNum != 0 && st->freqVarNum != variable)
                xpmlog(854, 56);
            else
                st->freqVarNum = variable;
        }
        if (rc != 0) return rc;
    }

    // Box options; MISSING also asks the category charts for missing categories.
    if (given(s, pcell::PERCENTILE)) {
        put(w.stream, " Percentile=");
        put(w.stream, std::to_string(static_cast<int32_t>(cellNumber(s, pcell::PERCENTILE))));
    }
    if (flag(st, pflag::EXTREME)) put(w.stream, " extreme=true");
    if (flag(st, pflag::SPREAD)) put(w.stream, " spread=true");
    if (flag(st, pflag::MISSING)) st->catIncludeMissing = 1;
    if (flag(st, pflag::LABELFAR)) put(w.stream, " labelFar=true");
    if (given(s, pcell::BOXWIDTH)) putOption(w, " boxWidth=", cellNumber(s, pcell::BOXWIDTH));
    if (given(s, pcell::INTBOXWIDTH)) {
        putOption(w, " intervalBoxWidth=", cellNumber(s, pcell::INTBOXWIDTH));
        if (given(s, pcell::INTBOXWIDTH_UNIT)) put(w.stream, unitText(cellCode(s, pcell::INTBOXWIDTH_UNIT)));
    }

    // MODELNAME= of BAND: the name of a fit plot of the step, quoted like the NAME= it refers to.
    if (given(s, pcell::MODELNAME)) {
        put(w.stream, " modelName=");
        putQuoted(w.stream, cellText(s, pcell::MODELNAME));
    }

    // Histogram and density options.
    if (given(s, pcell::SCALE_HISTOGRAM)) {
        if (!k.isDensity) {
            const int32_t scale = cellCode(s, pcell::SCALE_HISTOGRAM);
            if (scale == 1) put(w.stream, " scale=percent");
            if (scale == 2) {
                put(w.stream, " scale=count");
                setFlagOn(st, zor::kFlagIntegerResponse);
            }
            if (scale == 3) put(w.stream, " scale=proportion");
        } else if (flag(st, zor::kFlagManyHistograms) && !flag(st, zor::kFlagHiddenHistogram)) {
            xpmlog(854, 10);
        }
    }
    if (given(s, pcell::BOUNDARY))
        put(w.stream, cellCode(s, pcell::BOUNDARY) == 2 ? " boundary=lower" : " boundary=upper");
    if (k.isHistogram) {
        if (given(s, pcell::NBINS)) putOption(w, " nbins=", cellNumber(s, pcell::NBINS));
        if (given(s, pcell::BINSTART)) putOption(w, " binstart=", cellNumber(s, pcell::BINSTART));
        if (given(s, pcell::BINWIDTH)) putOption(w, " binwidth=", cellNumber(s, pcell::BINWIDTH));
    }

    // The density curve, described in the legend label too.
    if (k.isDensity) {
        if (flag(st, pflag::KERNEL)) {
            w.legendLabelText += catalogueText(854, 30, 32);
            put(w.stream, " kernel(");
            if (given(s, pcell::TYPE_DENSITY_C)) {
                const double c = cellNumber(s, pcell::TYPE_DENSITY_C);
                if (!(c > 0) || c > 100) {
                    xpmlog(854, 13);
                } else {
                    putOption(w, " c=", c);
                    appendFormatted(w.legendLabelText, ", c=%g", c);
                }
            }
            if (given(s, pcell::TYPE_DENSITY_WEIGHT)) {
                const int32_t weight = cellCode(s, pcell::TYPE_DENSITY_WEIGHT);
                put(w.stream, weight == 2 ? " weightFunction=quadratic"
                              : weight == 3 ? " weightFunction=triangular"
                                            : " weightFunction=normal");
            }
            put(w.stream, ")");
        } else {
            w.legendLabelText += catalogueText(854, 31, 32);
            put(w.stream, " normal(");
            if (given(s, pcell::TYPE_DENSITY_MU)) {
                const double mu = cellNumber(s, pcell::TYPE_DENSITY_MU);
                putOption(w, " mu=", mu);
                appendFormatted(w.legendLabelText, ", (*ESC*){unicode mu}=%g", mu);
            }
            if (given(s, pcell::TYPE_DENSITY_SIGMA)) {
                const double sigma = cellNumber(s, pcell::TYPE_DENSITY_SIGMA);
                if (!(sigma > 0)) {
                    xpmlog(854, 14);
                } else {
                    putOption(w, " sigma=", sigma);
                    appendFormatted(w.legendLabelText, ", (*ESC*){unicode sigma}=%g", sigma);
                }
            }
            put(w.stream, ")");
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Box-plot display list, statistics and attribute groups
// ---------------------------------------------------------------------------------------------

int32_t writeBoxOptions(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    if (!w.kind.isBoxPlot) return 0;

    bool noCaps = w.boxNoCaps;
    const bool notches = flag(st, pflag::NOTCHES), noMean = flag(st, pflag::NOMEAN),
               noMedian = flag(st, pflag::NOMEDIAN);
    const bool fill = flag(st, pflag::FILL), noFill = flag(st, pflag::NOFILL), pattern = flag(st, pflag::FILLPATTERN);
    const bool noOutliers = flag(st, pflag::NOOUTLIERS);
    if (notches || noCaps || noMean || noMedian || fill || noFill || pattern || noOutliers ||
        given(s, pcell::CONNECT)) {
        // A list that would show nothing keeps its caps.
        if (!notches && !fill && !pattern && noCaps && noMean && noMedian && noFill && noOutliers) {
            noCaps = false;
            w.boxNoCaps = false;
        }
        put(w.stream, " display=(");
        if (notches) put(w.stream, " notches");
        if (!noCaps) put(w.stream, " caps");
        if (!noMean) put(w.stream, " mean");
        if (!noMedian) put(w.stream, " median");
        if (fill || !noFill) put(w.stream, " fill");
        if (pattern) put(w.stream, " fillpattern");
        if (!noOutliers) put(w.stream, " outliers");
        if (given(s, pcell::CONNECT)) put(w.stream, " connect");
        put(w.stream, ")");
    }
    if (given(s, pcell::CONNECT)) {
        static constexpr std::string_view kConnects[] = {"mean", "median", "q1", "q3", "min", "max"};
        const int32_t connect = cellCode(s, pcell::CONNECT);
        put(w.stream, " connect=");
        put(w.stream, connect >= 1 && connect <= 6 ? kConnects[connect - 1] : kConnects[0]);
    }

    if (flag(st, pflag::DISPLAYSTATS)) {
        OptionCell* items = statementCell(s, pcell::DISPLAYSTATS);
        const int32_t count = given(s, pcell::DISPLAYSTATS) ? zparmn(items) : 0;
        if (count < 1) {
            put(w.stream, " DisplayStats=Standard");
        } else {
            put(w.stream, " DisplayStats=");
            int32_t length = 0;
            const char* first = zparm(items, 0, &length);
            const bool all = first != nullptr && length == 3 && std::string_view(first, 3) == "ALL";
            if (!all) put(w.stream, "(");
            for (int32_t i = 0; i < count; ++i) {
                length = 0;
                const char* item = zparm(items, i, &length);
                if (i > 0) put(w.stream, " ");
                if (item != nullptr && length > 0) put(w.stream, std::string_view(item, static_cast<size_t>(length)));
            }
            if (!all) put(w.stream, ")");
        }
    }

    auto markerGroup = [&](std::string_view keyword, int style) {
        const AttrMembers members = {{AttrKind::Color, style + 1}, {AttrKind::Symbol, style + 2}, {AttrKind::Size, style + 3, style + 4}};
        return attrGroupGiven(s, style, members) ? writeAttrGroup(w, keyword, style, members, ")") : 0;
    };
    // Line groups of boxes: COLOR, THICKNESS, PATTERN (the unit cell follows the pattern cell).
    auto lineGroup = [&](std::string_view keyword, int style) {
        const AttrMembers members = {{AttrKind::Color, style + 1}, {AttrKind::Thickness, style + 2, style + 4},
                                     {AttrKind::Pattern, style + 3}};
        return attrGroupGiven(s, style, members) ? writeAttrGroup(w, keyword, style, members, ")") : 0;
    };
    if (int32_t rc = markerGroup(" Meanattrs=", 134); rc != 0) return rc;
    if (int32_t rc = markerGroup(" Outlierattrs=", 139); rc != 0) return rc;
    lineGroup(" Connectattrs=", 144);
    lineGroup(" Medianattrs=", 149);
    if (given(s, pcell::WHISKERPCT)) putOption(w, " whiskerpercentile=", cellNumber(s, pcell::WHISKERPCT));
    lineGroup(" Whiskerattrs=", 154);

    if (given(s, pcell::CAPSHAPE)) {
        static constexpr std::string_view kShapes[] = {"SERIF", "LINE", "BRACKET", "NONE"};
        const int32_t shape = cellCode(s, pcell::CAPSHAPE);
        put(w.stream, " Capshape=");
        put(w.stream, shape >= 1 && shape <= 4 ? kShapes[shape - 1] : kShapes[0]);
    }
    return 0;
}

}  // namespace qvplot
