// Option sections of the plot-statement translator that say what of a plot is drawn and from
// what: the display list, the fill and fill-pattern attributes and the ellipse type; weight,
// frequency, box sizes and the histogram and density options; the box-plot display, statistics
// and attribute groups; and the bubble sizes, group display, baseline, group order, cluster
// width and data skin.
#include <string>

#include "common/attr_text.h"
#include "common/box_options.h"
#include "common/distribution_sections.h"
#include "common/text_escape.h"
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

using namespace zor;

// QVPLOT's cells and messages of the distribution sections.
const zor::DistributionCells kDistributionCells{pcell::NBINS,          pcell::BINSTART,       pcell::BINWIDTH,
                                           pcell::SCALE_HISTOGRAM, pcell::BOUNDARY,       pcell::TYPE_DENSITY_C,
                                           pcell::TYPE_DENSITY_WEIGHT, pcell::TYPE_DENSITY_MU, pcell::TYPE_DENSITY_SIGMA,
                                           pflag::KERNEL};
namespace {
const DistributionMessages kDistributionMessages{{854, 30}, {854, 31}, {854, 13}, {854, 14}, {854, 10}, {854, 161}};
}  // namespace

namespace {

const zor::BoxOptionCells kBoxCells = ZOR_BOX_OPTION_CELLS(cells);

void putOption(PlotWork& w, std::string_view option, double value) {
    put(w.stream, option);
    putNumber(w.stream, value);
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
        logCharacterInNumericRole(854, 6, info, role);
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
            if (k.isDistribution) zor::markRowFilter(st, variable, zor::kUsageWeightFilter);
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
            if (rc == 0 && k.isDistribution) zor::markRowFilter(st, variable, zor::kUsageFreqFilter);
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
    zor::writeBoxStatisticOptions(w.stream, s, st, kBoxCells);

    // MODELNAME= of BAND: the name of a fit plot of the step, quoted like the NAME= it refers to.
    if (given(s, pcell::MODELNAME)) {
        put(w.stream, " modelName=");
        putQuoted(w.stream, cellText(s, pcell::MODELNAME));
    }

    // Histogram and density options.
    writeScaleAndBoundary(s, st, w.stream, k.isDensity, kDistributionCells, kDistributionMessages);
    if (k.isHistogram) {
        zor::noteBinWidthNotPositive(s, kDistributionCells, kDistributionMessages);
        if (given(s, pcell::NBINS)) putOption(w, " nbins=", cellNumber(s, pcell::NBINS));
        if (given(s, pcell::BINSTART)) putOption(w, " binstart=", cellNumber(s, pcell::BINSTART));
        if (given(s, pcell::BINWIDTH)) putOption(w, " binwidth=", cellNumber(s, pcell::BINWIDTH));
    }

    // The density curve, described in the legend label too.
    if (k.isDensity) writeDensityCurve(s, st, w.stream, kDistributionCells, kDistributionMessages, w.legendLabelText);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Box-plot display list, statistics and attribute groups
// ---------------------------------------------------------------------------------------------

int32_t writeBoxOptions(PlotWork& w) {
    if (!w.kind.isBoxPlot) return 0;
    return zor::writeBoxDisplayOptions(w.stream, w.statement, w.state, kBoxCells, w.boxNoCaps);
}

}  // namespace qvplot
