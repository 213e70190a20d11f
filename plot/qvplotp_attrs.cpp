// Option sections of the plot-statement translator that split a plot into groups and style its
// elements: the group roles, the marker options and the line and outline options through the
// shared plot-statement sections with QVPLOT's cells and messages, and the data-label placement
// with the label text attributes.
#include <cctype>
#include <string>

#include "common/attr_text.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "common/template_text.h"
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

using namespace zor;

// ---------------------------------------------------------------------------------------------
// Attribute groups
// ---------------------------------------------------------------------------------------------

int32_t notAName(std::string_view value, std::string_view option) {
    // Each text is passed with its length in front, because a string_view need not end in a null
    // character. The fixed return of 1 lets a caller log the problem and return the error code in
    // one statement.
    xpmlog(990, 27, static_cast<int32_t>(value.size()), value.data(), static_cast<int32_t>(option.size()), option.data());
    return 1;
}

// Every variable name that may need quoting should be written through here. With kFlagNameLiterals
// set it becomes a name literal, otherwise the plain text goes out, which only suits ordinary
// names.
void writeVariableName(PlotWork& w, std::string_view name) {
    if (flag(w.state, zor::kFlagNameLiterals))
        writeNameLiteral(w.stream, name.data(), static_cast<int32_t>(name.size()));
    else
        put(w.stream, name);
}

namespace {

// QVPLOT's cells, messages and ways for the shared plot-statement sections.
const PlotSectionCalls kSectionCalls{
    processVariable,
    ZOR_PLOT_SECTION_CELLS(cells),
    {{854, 61}, {854, 95}, {854, 103}, {854, 80}, {854, 81}, {854, 25}, {854, 106}, {854, 7}, {854, 28}, {854, 29},
     {854, 94}, {854, 94}, {854, 6}},
    /*groupVarSetHoldsGroup=*/false,
    /*lineSectionAdvancesStyle=*/false,
    /*cycledEllipseFill=*/true,
    /*markerOutlineThicknessField=*/32,
};

}  // namespace

// Copies the plot's kind and pointers into a new section for the shared functions. Stream and
// state are the same objects as in w, but results the shared code stores in the section itself are
// lost unless the caller copies them back, as writeGroupRoles, writeMarkerOptions and
// writeLineOptions do.
zor::PlotSection sectionOf(PlotWork& w) {
    const PlotKind& k = w.kind;
    zor::PlotSection p;
    p.calls = &kSectionCalls;
    p.statement = w.statement;
    p.state = w.state;
    p.stream = w.stream;
    p.elementClass = k.elementClass;
    p.fillStyleKind = k.fillStyleKind;
    p.isLineChart = k.isLineChart;
    p.isDotChart = k.isDotChart;
    p.isDensity = k.isDensity;
    p.isEllipse = k.isEllipse;
    // The shared code takes one flag for both ellipse kinds, next to isEllipse for the computed
    // one alone.
    p.isEllipseOrParm = k.isEllipse || k.isEllipseParm;
    p.isHighLow = k.isHighLow;
    p.isBoxPlot = k.isBoxPlot;
    p.isBlock = k.isBlock;
    p.inInnerMargin = k.inInnerMargin;
    p.isSummarisedCategory = k.isSummarisedCategory;
    p.followsCategoryChart = k.followsCategoryChart;
    p.isWaterfall = k.isWaterfall;
    p.attrIdText = w.attrIdText;
    return p;
}

// ---------------------------------------------------------------------------------------------
// Group roles
// ---------------------------------------------------------------------------------------------

int32_t writeGroupRoles(PlotWork& w) {
    zor::PlotSection p = sectionOf(w);
    const int32_t rc = zor::writeGroupRoles(p);
    // Copied back before the return code is looked at. categoryOf later passes it on as
    // groupGiven, so the group roles have to be written before the category sections that depend
    // on it.
    w.groupRoleGiven = p.groupGiven;
    return rc;
}

// ---------------------------------------------------------------------------------------------
// Marker options
// ---------------------------------------------------------------------------------------------

int32_t writeMarkerOptions(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;

    // A scatter plot consists of markers already, so only other plots have to ask for them.
    if (flag(st, pflag::MARKERS) && !k.isScatter) {
        put(w.stream, " display=(markers)");
        // Raises the mode only while it is below kSubpixelRequested, so a mode at or above that
        // value is not overwritten.
        if (st->subpixelMode < kSubpixelRequested) st->subpixelMode = kSubpixelFirstScatter;
    }

    // One section serves both marker calls of this function, so writeFilledOutlinedMarkers works
    // on what writeMarkerAttributes left in it. On an error the function returns before
    // markerCharacters is updated.
    zor::PlotSection p = sectionOf(w);
    if (int32_t rc = zor::writeMarkerAttributes(p); rc != 0) return rc;
    w.markerCharacters = p.markerCharGiven;

    const AttrMembers charMembers = {{AttrKind::Color, pcell::MARKERCHARATTRS_COLOR},
                                     {AttrKind::Family, pcell::MARKERCHARATTRS_FAMILY},
                                     {AttrKind::Size, pcell::MARKERCHARATTRS_SIZE, pcell::MARKERCHARATTRS_SIZE_UNIT},
                                     {AttrKind::Weight, pcell::MARKERCHARATTRS_WEIGHT},
                                     {AttrKind::Style, pcell::MARKERCHARATTRS_STYLE}};
    // The character attributes make sense only when a marker character is in use, so they depend
    // on the result just copied from the section as well as on the element class.
    if (k.elementClass == 1 && w.markerCharacters && attrGroupGiven(s, pcell::MARKERCHARATTRS, charMembers))
        if (int32_t rc = writeAttrGroup(w, " MarkerCharacterAttrs=", pcell::MARKERCHARATTRS, charMembers, ")"); rc != 0)
            return rc;

    zor::writeFilledOutlinedMarkers(p);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Line and outline options
// ---------------------------------------------------------------------------------------------

int32_t writeLineOptions(PlotWork& w) {
    // Keeps the cycled line style the shared section chose. categoryOf reads it from w, so a
    // category section built before this call would carry the older value.
    zor::PlotSection p = sectionOf(w);
    zor::writeLineAttributes(p);
    w.cycledLineStyle = p.cycledLineStyle;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Data-label placement and label text attributes
// ---------------------------------------------------------------------------------------------

int32_t writeDataLabelPlacement(PlotWork& w) {
    // Settles where data labels go, in one of two ways. Bar, line and dot charts mostly record a
    // position in w, which writeStatisticsTables later turns into a margin; other plots get a
    // dataLabelPosition option at once. The segment label options and the text attributes follow
    // for both.
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;

    const bool dataLabels = flag(st, pflag::DATALABEL);
    if (k.isBarChart || k.isLineChart || k.isDotChart) {
        // True only for labels that name a variable. writeStatisticsTables then leaves out the
        // limit tables.
        w.dataLabelVariable = dataLabels && cellVariable(s, pcell::DATALABEL) != 0;
        const int32_t statistic = given(s, pcell::STAT) ? cellCode(s, pcell::STAT) : 1;
        // A bar chart with limits needs its labels in a margin. That holds for statistic 2 with
        // LIMITS or LIMITSTAT, and for pre-summarised data with at least one limit variable. Line
        // and dot charts are not forced.
        const bool forcedByLimits =
            k.isBarChart && ((statistic == 2 && (given(s, pcell::LIMITS) || given(s, pcell::LIMITSTAT))) ||
                             (k.isPreSummarised && (given(s, pcell::LIMITUPPER) || given(s, pcell::LIMITLOWER))));
        // The side that runs along the category axis: 5, right, for horizontal bars and 3, bottom,
        // for vertical ones.
        const int32_t forced = k.isHorizontal ? 5 : 3;
        if (given(s, pcell::DATALABELPOS)) {
            const int32_t position = cellCode(s, pcell::DATALABELPOS);
            // Positions below 2 are not margins. A vertical bar chart with STAT code 2, LIMITS and
            // position 1 logs 854/66 and gets position 3; with position 2 the request stands and
            // the labels go to the top.
            if (forcedByLimits && position < 2) {
                xpmlog(854, 66, position, statistic);
                w.dataLabelPosition = forced;
            } else {
                w.dataLabelPosition = position;
            }
        } else {
            // Without a position option 0 is recorded, which writeStatisticsTables treats as no
            // margin.
            w.dataLabelPosition = forcedByLimits ? forced : 0;
        }
        // A split character goes with labels in the plot area, so labels outside a margin are
        // placed at TopRight and the log says so.
        if ((k.isLineChart || k.isDotChart) && given(s, pcell::SPLITCHAR) && w.dataLabelPosition < 2) {
            put(w.stream, " dataLabelPosition=TopRight");
            xpmlog(854, 100);
        }
    } else if (given(s, pcell::DATALABELPOS)) {
        static constexpr std::string_view kPositions[] = {"Top",      "Bottom",     "Left",        "Right", "TopLeft",
                                                          "TopRight", "BottomLeft", "BottomRight", "Center"};
        const int32_t position = cellCode(s, pcell::DATALABELPOS);
        // DATA is where the labels go by default: nothing is written for it.
        if (position >= 2 && position <= 10) {
            // The table starts at code 2: code 2 gives kPositions[0], Top, and code 10 gives
            // kPositions[8], Center. The range test above keeps other codes from reading outside
            // the array.
            put(w.stream, " dataLabelPosition=");
            put(w.stream, kPositions[position - 2]);
        }
    } else if (given(s, pcell::SPLITCHAR) && dataLabels && !k.isBoxPlot && !k.isBlock) {
        put(w.stream, " dataLabelPosition=TopRight");
        xpmlog(854, 100);
    }

    // A basic bar takes a plain switch for segment labels, the other plots a label type.
    if (flag(st, pflag::SEGLABEL)) put(w.stream, k.isBasicBar ? " SegmentLabel=true" : " SegmentLabelType=auto");

    if (given(s, pcell::SEGLABELFITPOLICY)) {
        static constexpr std::string_view kPolicies[] = {"Thin", "None", "NoClip"};
        // Codes 1 to 3 select Thin, None and NoClip; any other code falls back to Thin, which also
        // keeps the index inside the array.
        const int32_t policy = cellCode(s, pcell::SEGLABELFITPOLICY);
        put(w.stream, " segmentLabelFitPolicy=");
        put(w.stream, policy >= 1 && policy <= 3 ? kPolicies[policy - 1] : kPolicies[0]);
    }

    const AttrMembers labelMembers = {{AttrKind::Color, pcell::DATALABELATTRS_COLOR},
                                      {AttrKind::Family, pcell::DATALABELATTRS_FAMILY},
                                      {AttrKind::Size, pcell::DATALABELATTRS_SIZE, pcell::DATALABELATTRS_SIZE_UNIT},
                                      {AttrKind::Weight, pcell::DATALABELATTRS_WEIGHT},
                                      {AttrKind::Style, pcell::DATALABELATTRS_STYLE}};
    if (attrGroupGiven(s, pcell::DATALABELATTRS, labelMembers)) {
        // The same DATALABELATTRS cells go out under the keyword the target statement knows. The
        // first match decides, so waterfall and basic bar come before block and text, and the rest
        // use DataLabelAttrs.
        const std::string_view keyword = k.isWaterfall || k.isBasicBar ? " BarLabelAttrs="
                                         : k.isBlock                  ? " ValueAttrs="
                                         : k.isText                   ? " TextAttrs="
                                                                      : " DataLabelAttrs=";
        writeAttrGroup(w, keyword, pcell::DATALABELATTRS, labelMembers, " )");
    }
    // Segment labels have cells of their own, so their attributes are independent of the data
    // label attributes written above.
    const AttrMembers segmentMembers = {{AttrKind::Color, pcell::SEGLABELATTRS_COLOR},
                                        {AttrKind::Size, pcell::SEGLABELATTRS_SIZE, pcell::SEGLABELATTRS_SIZE_UNIT},
                                        {AttrKind::Family, pcell::SEGLABELATTRS_FAMILY},
                                        {AttrKind::Weight, pcell::SEGLABELATTRS_WEIGHT},
                                        {AttrKind::Style, pcell::SEGLABELATTRS_STYLE}};
    if (attrGroupGiven(s, pcell::SEGLABELATTRS, segmentMembers))
        writeAttrGroup(w, " SegmentLabelAttrs=", pcell::SEGLABELATTRS, segmentMembers, " )");
    return 0;
}

}  // namespace qvplot
