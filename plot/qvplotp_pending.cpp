// Sections of the plot-statement translator that are not built yet, and the fit-plot translator.
// Each looks for what it would have to write or record for the statement: the options it reads
// and the plot kinds for which it writes defaults. When it has something to do it reports the
// statement and that option (990/26, "<keyword> <option>: not supported yet") and fails the translation, so that no step ends with
// incomplete or made-up template text; with nothing to do it passes.
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

using namespace zor;

int32_t notBuiltYet(const PlotWork& w, std::string_view option) {
    const std::string_view keyword = keywordOf(w.statement);
    xpmlog(990, 26, static_cast<int32_t>(keyword.size()), keyword.data(), static_cast<int32_t>(option.size()), option.data());
    return 1;
}

namespace {

struct Trigger {
    int cell;
    std::string_view option;
};

// The first of the cells that the statement gives, or an empty text.
std::string_view firstGiven(const StatementNode* s, std::initializer_list<Trigger> cells) {
    for (const Trigger& t : cells)
        if (given(s, t.cell)) return t.option;
    return {};
}

int32_t failWhen(const PlotWork& w, std::string_view option) { return option.empty() ? 0 : notBuiltYet(w, option); }

}  // namespace

// Hidden histogram beneath a density plot (flag 52).
int32_t genHiddenHist(PlotWork& w) { return notBuiltYet(w, "hidden histogram"); }

// Colour roles of HEATMAPPARM.
int32_t writeHeatMapColourRoles(PlotWork& w) {
    if (!w.kind.isHeatMapParm) return 0;
    return failWhen(w, firstGiven(w.statement, {{pcell::COLORRESPONSE, "COLORRESPONSE="}, {pcell::GROUP, "COLORGROUP="}}));
}

// Colour statistic and colour response.
int32_t writeColourResponse(PlotWork& w) {
    std::string_view option =
        firstGiven(w.statement, {{285, "COLORSTAT="}, {291, "COLORSTAT="}, {pcell::COLORRESPONSE, "COLORRESPONSE="}});
    if (option.empty() && w.kind.isHeatMap) option = "colour response";
    return failWhen(w, option);
}

// High-low values and caps, bar fill type, STAT= of the basic bars and waterfall options.
int32_t writeHighLowBarFillWaterfall(PlotWork& w) {
    StatementNode* s = w.statement;
    const PlotKind& k = w.kind;
    std::string_view option;
    if (k.isHighLow) {
        option = firstGiven(s, {{171, "OPEN="}, {172, "CLOSE="}, {173, "HIGHLABEL="}, {174, "LOWLABEL="}, {175, "HIGHCAP="},
                                {176, "LOWCAP="}});
        if (option.empty() && flag(w.state, 71)) option = "CLIPCAP";
    }
    if (option.empty())
        option = firstGiven(s, {{265, "FILLTYPE="}, {307, "FILLENDCOLOR="}, {178, "INTERVALBARWIDTH="}, {181, "STAT="},
                                {186, "INITIALBARVALUE="}, {187, "INITIALBARTICKVALUE="}, {188, "FINALBARTICKVALUE="}});
    if (option.empty() && k.isWaterfall)
        option = firstGiven(s, {{182, "INITIALBARATTRS="}, {183, "INITIALBARATTRS="}, {184, "FINALBARATTRS="}, {185, "FINALBARATTRS="}});
    return failWhen(w, option);
}

// Block values and labels, fringe height, polygon labels and offsets, ROTATE=.
int32_t writeBlockFringePolygon(PlotWork& w) {
    StatementNode* s = w.statement;
    const PlotKind& k = w.kind;
    if (k.isBlock) return notBuiltYet(w, "value options");
    std::string_view option;
    if (k.isFringe) option = firstGiven(s, {{222, "HEIGHT="}});
    if (option.empty() && k.isPolygon) {
        option = firstGiven(s, {{226, "XOFFSET="}, {227, "YOFFSET="}, {229, "LABELLOC="}, {228, "LABELPOS="}, {234, "ROTATELABEL="},
                                {205, "SPLITCHAR="}});
        if (option.empty() && flag(w.state, pflag::CURVELABEL)) option = "LABEL";
    }
    if (option.empty()) option = firstGiven(s, {{232, "ROTATE="}, {233, "ROTATE="}});
    return failWhen(w, option);
}

// Baseline attributes, bubble scaling and order, backlight and the text-plot options.
int32_t writeBaselineBubbleText(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    std::string_view option = firstGiven(s, {{235, "BASELINEATTRS="}, {236, "BASELINEATTRS="}, {237, "BASELINEATTRS="},
                                             {238, "BASELINEATTRS="}, {245, "PAD="}, {246, "PAD="}, {247, "PAD="}, {248, "PAD="},
                                             {249, "PAD="}, {255, "CONTRIBUTEOFFSETS="}, {256, "CONTRIBUTEOFFSETS="},
                                             {288, "DRAWORDER="}, {259, "SPLITWIDTH="}, {260, "VCENTER="}, {281, "SIZERESPONSE="},
                                             {282, "SIZEMIN="}, {283, "SIZEMAX="}, {284, "SIZEMAXRESPONSE="}, {262, "CLUSTERAXIS="}});
    if (option.empty() && k.isText) option = firstGiven(s, {{258, "POSITION="}, {261, "SPLITPOLICY="}});
    if (option.empty()) {
        if (flag(st, 80)) option = "ABSSCALE";
        else if (flag(st, 76)) option = "BACKLIGHT";
        else if (k.isText && flag(st, pflag::OUTLINE)) option = "OUTLINE";
        else if (k.isText && flag(st, pflag::FILL)) option = "BACKFILL";
    }
    return failWhen(w, option);
}

// The invisible error-bar plot after a summarised line chart with limits.
int32_t writeErrorBarOverlay(PlotWork& w) {
    if (w.kind.isLineChart && w.limits != nullptr) return notBuiltYet(w, "LIMITS= error-bar overlay");
    return 0;
}

// Statistics tables in inner margins beside category charts with side data labels.
int32_t writeStatisticsTables(PlotWork& w) {
    const PlotKind& k = w.kind;
    // Only labels placed at a side of the plot area (TOP, BOTTOM, LEFT, RIGHT) become tables.
    if (flag(w.state, pflag::DATALABEL) && (k.isBarChart || k.isLineChart || k.isDotChart) && w.dataLabelPosition >= 2 &&
        w.dataLabelPosition <= 5)
        return notBuiltYet(w, "DATALABEL statistics tables");
    return 0;
}

}  // namespace qvplot
