// The category sections QVPLOT shares with QVPANEL, with QVPLOT's cells, messages and ways: the
// summary-column role, the statistic and error-limit request, the limit scatter of line charts,
// the colour statistic and colour response, and the group layout and baseline options.
#include "common/category_sections.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

namespace {

// The table is filled by position, so the entries must stay in the order of the fields of
// zor::CategoryCalls; the names in comments are not checked. A pair such as {854, 8} names a
// message by its two numbers, as in the xpmlog calls.
const zor::CategoryCalls kCategoryCalls{
    processVariable,
    ZOR_CATEGORY_CELLS(cells),
    {/*limitsWithoutMean=*/{854, 8},
     {854, 47}, {854, 48}, {854, 49}, {854, 50}, {854, 32},
     /*colourStatNeedsVariable=*/{854, 116},
     /*colourByFrequencyDrops=*/{854, 127},
     /*characterColourResponse=*/{854, 6},
     {{854, 51}, {854, 52}, {854, 1}, {854, 2}, {854, 92}},
     /*otherColourCaption=*/{854, 1},
     {{854, 51}, {854, 52}, {854, 1}, {854, 89}, {854, 92}},
     /*otherStatCaption=*/{854, 51},
     /*frequencyLabel=*/{854, 1},
     /*percentLabel=*/{854, 132}},
    pflag::X2AXIS,
    pflag::Y2AXIS,
    "XAXISTABLE",
    "YAXISTABLE",
    /*limitScatterCategoryUnderHLimit=*/true,
    /*limitScatterRecordsKind=*/true,
    /*cycledStyleOffset=*/0,
    /*otherColourStatWord=*/"",
    /*freqStatIsIntegerResponse=*/false,
    /*colourResponseClearsHeatMapCount=*/false,
};

}  // namespace

// Builds a new section from the current state of w. It holds copies, so the group, line style and
// limit values must be set in w before the call, and each caller copies back the results it needs.
zor::CategorySection categoryOf(PlotWork& w) {
    const PlotKind& k = w.kind;
    zor::CategorySection c;
    c.calls = &kCategoryCalls;
    c.statement = w.statement;
    c.state = w.state;
    c.stream = w.stream;
    c.keyword = w.keyword;
    c.elementClass = k.elementClass;
    c.isHorizontal = k.isHorizontal;
    c.isBarChart = k.isBarChart;
    c.isBasicBar = k.isBasicBar;
    c.isPreSummarised = k.isPreSummarised;
    c.isSummarisedCategory = k.isSummarisedCategory;
    c.isLineChart = k.isLineChart;
    c.isDotChart = k.isDotChart;
    c.isBoxPlot = k.isBoxPlot;
    c.isHeatMap = k.isHeatMap;
    c.isScatter = k.isScatter;
    c.groupGiven = w.groupRoleGiven;
    c.cycledLineStyle = w.cycledLineStyle;
    c.frequencyResponse = w.frequencyResponse;
    c.responseLabel = w.responseLabel;
    c.rangeAttrIdText = w.rangeAttrIdText;
    // The response runs along X in a horizontal chart and along Y otherwise, so X2AXIS or Y2AXIS
    // tells whether it is on the secondary axis.
    c.onSecondaryResponseAxis = k.isHorizontal ? flag(w.state, pflag::X2AXIS) : flag(w.state, pflag::Y2AXIS);
    c.limits = w.limits;
    c.limitsPosition = w.limitsPosition;
    return c;
}

int32_t processCatRespVariable(KxObject* stream, int32_t variable, ProcedureState* state, const char* keyword,
                               int32_t statCode, int32_t columnIndex) {
    // Takes its arguments directly and needs no PlotWork, so callers that have only a stream and a
    // state can use it.
    return zor::writeCategoryResponse(kCategoryCalls, stream, variable, state, keyword, statCode, columnIndex);
}

int32_t writeCategoryStatistics(PlotWork& w) {
    zor::CategorySection c = categoryOf(w);
    zor::writeCategoryStatistics(c);
    // Limits and their position are kept in w for the sections built later: writeErrorBarOverlay
    // gets them through categoryOf, and writeStatisticsTables names the limit columns by the
    // position.
    w.limits = c.limits;
    w.limitsPosition = c.limitsPosition;
    // The legend text is taken over only with a limit request; otherwise the text already in w
    // stays.
    if (c.limits != nullptr) w.legendLabelText = std::move(c.legendLabelText);
    return 0;
}

int32_t writeErrorBarOverlay(PlotWork& w) {
    // The section carries the limits stored by writeCategoryStatistics, so that function has to
    // run first.
    zor::CategorySection c = categoryOf(w);
    return zor::writeLimitScatter(c);
}

int32_t writeColourResponse(PlotWork& w) {
    zor::CategorySection c = categoryOf(w);
    const int32_t rc = zor::writeColourResponse(c);
    w.colorStatCode = c.colorStatCode;
    w.colorByFrequency = c.colorByFrequency;
    // Only sets the mark and leaves an earlier true alone. writeHeatMapColourRoles starts by
    // clearing it, so calling that afterwards would lose the result.
    if (c.colourResponseDone) w.colorResponsePresent = true;
    return rc;
}

int32_t writeBubbleGroupBaseline(PlotWork& w) {
    // Nothing is copied back here: the group layout affects only the stream and the shared state,
    // and the function reports success in every case.
    zor::CategorySection c = categoryOf(w);
    zor::writeGroupLayout(c);
    return 0;
}

}  // namespace qvplot
