// Option sections of the plot-statement translator that follow the " /": the options that belong
// to plot kinds, the statistic and error-limit request of summarised category charts, the
// secondary axes and plot-wide switches, and the data transparency and ALPHA=.
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"
#include "common/attr_text.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

using namespace zor;

namespace {

// The option text must bring its own equals sign and any leading blank, since only the number is
// added after it.
void putOption(PlotWork& w, std::string_view option, double value) {
    put(w.stream, option);
    putNumber(w.stream, value);
}

// Any code other than 2 or 3, including 1 and 0, gives midpoints.
std::string_view valuePositionWord(int32_t code) {
    switch (code) {
        case 2: return "leftpoints";
        case 3: return "rightpoints";
        default: return "midpoints";
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Per-kind plot options
// ---------------------------------------------------------------------------------------------

int32_t writeKindOptions(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    // The reference is not const because a high-low plot drawn as bars changes its element class
    // further down.
    PlotKind& k = w.kind;

    if (k.isHeatMapParm || k.isHeatMap) {
        if (flag(st, pflag::SHOWXBINS)) {
            put(w.stream, " xBinAxis=true");
            // End labels belong to the bin axis, so XENDLABELS has no effect unless the bins are
            // shown. The Y side works the same way.
            if (flag(st, pflag::XENDLABELS)) put(w.stream, " xEndLabels=true");
        } else {
            put(w.stream, " xBinAxis=false");
        }
        if (flag(st, pflag::SHOWYBINS)) {
            put(w.stream, " yBinAxis=true");
            if (flag(st, pflag::YENDLABELS)) put(w.stream, " yEndLabels=true");
        } else {
            put(w.stream, " yBinAxis=false");
        }
        if (flag(st, pflag::NOMISSINGGROUP)) {
            put(w.stream, " includemissingcolor=false");
            // Heat maps have their own option for missing values. Clearing the flag keeps the
            // general NOMISSINGGROUP test below from writing includemissinggroup as well.
            clearFlag(st, pflag::NOMISSINGGROUP);
        }
        if (given(s, pcell::XVALUES)) {
            put(w.stream, " xValues=");
            put(w.stream, valuePositionWord(cellCode(s, pcell::XVALUES)));
        }
        if (given(s, pcell::YVALUES)) {
            put(w.stream, " yValues=");
            put(w.stream, valuePositionWord(cellCode(s, pcell::YVALUES)));
        }
    }

    // The connect order names the axis in the words of each kind: axis for a band, xaxis for
    // series and step, yaxis for a horizontal line chart. A vertical line chart gets none.
    if (st->dataSetInfo159 != 0) {
        if (k.isBand)
            put(w.stream, " connectorder=axis");
        else if (k.isSeries || k.isStep)
            put(w.stream, " connectorder=xaxis");
        else if (k.isLineChart && k.isHorizontal)
            put(w.stream, " connectorder=yaxis");
    }

    // Scatter plots turn subpixel rendering off unless the state holds the explicit request for
    // it.
    if (k.isScatter && st->subpixelMode != kSubpixelRequested) put(w.stream, " subpixel=off");

    if (k.isPreSummarised) {
        // The two limits are independent, so one alone is written. The number after each literal
        // is its length, 12 characters with the leading blank and equals sign, and must change
        // along with the text.
        if (int32_t variable = cellVariable(s, pcell::LIMITUPPER); variable != 0)
            if (int32_t rc = processVariable(w.stream, " ErrorUpper=", 12, variable, st, nullptr); rc != 0) return rc;
        if (int32_t variable = cellVariable(s, pcell::LIMITLOWER); variable != 0)
            if (int32_t rc = processVariable(w.stream, " ErrorLower=", 12, variable, st, nullptr); rc != 0) return rc;
    }

    // A named colour model wins over a colour list; the list is read only when no name was given.
    if (given(s, pcell::COLORMODEL)) {
        put(w.stream, " ColorModel=");
        put(w.stream, cellText(s, pcell::COLORMODEL));
    } else if (given(s, pcell::COLORMODEL_LIST)) {
        const OptionCell* list = statementCell(s, pcell::COLORMODEL_LIST);
        put(w.stream, " ColorModel=(");
        const int32_t count = zparmn(list);
        for (int32_t i = 0; i < count; ++i) {
            int32_t length = 0;
            const char* item = zparm(list, i, &length);
            char colour[kColourTextLength];
            // A nonzero result means the colour could not be processed. That item is left out and
            // the rest of the list goes on.
            if (process_color(item, length, colour) != 0) continue;
            put(w.stream, std::string_view(colour, kColourTextLength));
            put(w.stream, " ");
        }
        put(w.stream, ")");
    }

    if (k.isHighLow && cellCode(s, pcell::TYPE_HIGHLOW) == 2) {
        put(w.stream, " type=bar");
        // The type change is kept in the shared work record as well as in the stream, so code that
        // reads the element class or highLowBar afterwards treats the plot as bars. Such code has
        // to run after this section.
        k.elementClass = 3;
        w.highLowBar = true;
    }

    // Heat maps do not get here with the flag set, as their branch above cleared it. BLOCK speaks
    // of classes where the other kinds speak of groups.
    if (flag(st, pflag::NOMISSINGGROUP))
        put(w.stream, k.isBlock ? " includemissingclass=false" : " includemissinggroup=false");
    if (flag(st, pflag::SMOOTHCONNECT)) put(w.stream, " smoothconnect=true");
    if (given(s, pcell::SEGPOINTS)) putOption(w, " SplinePoints=", cellNumber(s, pcell::SEGPOINTS));
    if (k.isSpline) put(w.stream, " splineType=quadraticbezier");

    // Uniform jitter implies jitter: it writes jitter=auto without the JITTER flag and opens the
    // option list even if no width was given.
    const bool uniformJitter = flag(st, pflag::JITTER_SCATTER_UNIFORM);
    if (flag(st, pflag::JITTER) || uniformJitter) put(w.stream, " jitter=auto");
    if (given(s, pcell::JITTERWIDTH) || uniformJitter) {
        put(w.stream, " jitteropts=(");
        if (given(s, pcell::JITTERWIDTH)) {
            putOption(w, "width=", cellNumber(s, pcell::JITTERWIDTH));
            // The blank is needed only between the two entries. With both present the list reads
            // width= and its number, a blank, then uniform=true.
            if (uniformJitter) put(w.stream, " ");
        }
        if (uniformJitter) put(w.stream, "uniform=true");
        put(w.stream, ")");
    }

    // Extending applies to a band whose two limits are both constants, and to LINEPARM; NOEXTEND
    // turns it off. One constant limit is not enough.
    if (((w.upperLimitConstant && w.lowerLimitConstant) || k.isLineParm) && !flag(st, pflag::NOEXTEND))
        put(w.stream, " extend=true");
    if (w.isPrimary) put(w.stream, " primary=true");
    if (flag(st, pflag::BREAK)) put(w.stream, " break=true");

    if (given(s, pcell::DISCRETEOFFSET)) {
        const double offset = cellNumber(s, pcell::DISCRETEOFFSET);
        // The range is inclusive: 0.5 and -0.5 pass, while 0.6 logs a message and ends the section
        // with 1. The check comes before the write, so no rejected offset gets into the stream.
        if (offset > 0.5 || offset < -0.5) {
            xpmlog(854, 67);
            return 1;
        }
        putOption(w, " discreteOffset=", offset);
    }

    if (k.isHistogram) {
        // Under uniform scaling the bins come from the shared writer, and SHOWBINS is not looked
        // at here. Otherwise the bin axis is shown only on request and only for a single
        // histogram; with several it is written as false.
        if (flag(st, zor::kFlagUniformScaling)) {
            zor::writeSharedHistogramBins(s, st, w.stream, kDistributionCells);
        } else {
            put(w.stream,
                flag(st, pflag::SHOWBINS) && !flag(st, zor::kFlagManyHistograms) ? " binaxis=true" : " binaxis=false");
        }
    }

    if (k.isHeatMap) {
        static constexpr struct {
            int cell;
            std::string_view option;
        } kBins[] = {{pcell::NXBINS, " nxbins="},       {pcell::XBINSTART, " xbinstart="}, {pcell::XBINSIZE, " xbinsize="},
                     {pcell::NYBINS, " nybins="},       {pcell::YBINSTART, " ybinstart="}, {pcell::YBINSIZE, " ybinsize="}};
        // Each bin setting is independent and tested by presence, not by value, so a given start
        // of 0 is still written.
        for (const auto& bin : kBins)
            if (given(s, bin.cell)) putOption(w, bin.option, cellNumber(s, bin.cell));
    }

    // Uniform scaling forces clipping on ellipses even without CLIP, and the log message is issued
    // whenever it is in force.
    if ((k.isEllipse || k.isEllipseParm) && (flag(st, pflag::CLIP) || flag(st, zor::kFlagUniformScaling))) {
        put(w.stream, " clip=true");
        if (flag(st, zor::kFlagUniformScaling)) xpmlog(854, 9);
    }
    // LINEPARM states its clipping either way, while ellipses write the option only to turn it on.
    if (k.isLineParm) put(w.stream, flag(st, pflag::CLIP) ? " clip=true" : " clip=false");
    if (k.isBand && cellCode(s, pcell::TYPE_BAND) == 2) put(w.stream, " type=step");
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Category statistics, error limits and error-bar roles
// ---------------------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------------
// Secondary axes, orientation and plot-wide switches
// ---------------------------------------------------------------------------------------------

int32_t writeAxesAndSwitches(PlotWork& w) {
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    // These switches depend on flags alone, apart from the orientation, and each adds its option
    // independently of the others. Nothing here can fail.
    if (flag(st, pflag::X2AXIS)) put(w.stream, " xaxis=x2");
    if (flag(st, pflag::Y2AXIS)) put(w.stream, " yaxis=y2");
    if (flag(st, pflag::NOZEROBARS)) put(w.stream, " displayZeroLengthBar=false");
    // Only bar, box and line charts take an orientation, and only the horizontal one is written.
    if (k.isHorizontal && (k.isBarChart || k.isBoxPlot || k.isLineChart)) put(w.stream, " orient=horizontal");
    if (flag(st, pflag::TIP_NONE)) put(w.stream, " tip=none");
    if (flag(st, pflag::DISCRETEX)) put(w.stream, " discretex=true");
    if (flag(st, pflag::DISCRETEY)) put(w.stream, " discretey=true");
    return 0;
}

// Advances the cycled style number after a statement of a cycled set.
void advanceStyleIndex(PlotWork& w) {
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    // The cycle code decides which kinds move the style on: 6 line charts without a group
    // variable, 7 ellipses, 4 and 5 densities. The index grows by at most one per call, and other
    // combinations leave it as it is, so a grouped line chart under code 6 uses up no style.
    if ((st->autoCycleCode == 6 && k.isLineChart && st->groupVarNum == 0) ||
        (st->autoCycleCode == 7 && (k.isEllipse || k.isEllipseParm)) ||
        ((st->autoCycleCode == 4 || st->autoCycleCode == 5) && k.isDensity))
        ++st->styleIndex;
}

}  // namespace qvplot
