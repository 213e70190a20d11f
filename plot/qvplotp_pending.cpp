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

// TIP= lists (TIP=NONE is written with the axis switches).
int32_t writeDataTips(PlotWork& w) {
    return failWhen(w, firstGiven(w.statement, {{216, "TIP="}, {220, "TIP="}, {303, "TIP="}, {304, "TIP="}}));
}

// GROUP=, COLORGROUP= and the per-attribute group roles.
int32_t writeGroupRoles(PlotWork& w) {
    std::string_view option = firstGiven(w.statement, {{pcell::GROUP, w.kind.isWaterfall || w.kind.isHeatMapParm ? "COLORGROUP=" : "GROUP="},
                                                       {266, "GROUPLC="}, {267, "GROUPLP="}, {268, "GROUPMC="}, {269, "GROUPMS="}});
    // A category chart after a summarised one must agree about GROUP= with it.
    if (option.empty() && w.kind.followsCategoryChart && w.state->groupVarNum != 0) option = "GROUP=";
    return failWhen(w, option);
}

// Markers, marker characters and their attribute groups, with the cycled and DOT defaults.
int32_t writeMarkerOptions(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    if (flag(st, 1) && !k.isScatter) return notBuiltYet(w, "MARKERS");
    std::string_view option = firstGiven(s, {{27, "MARKERCHAR="}, {53, "MARKERATTRS="}, {11, "MARKERATTRS="}, {12, "MARKERATTRS="},
                                             {13, "MARKERATTRS="}});
    if (option.empty() && flag(st, 64) && (k.elementClass == 1 || (k.elementClass == 2 && flag(st, 1))))
        option = "FILLEDOUTLINEDMARKERS";
    if (option.empty() && st->autoCycleCode == 6 && k.isLineChart && st->groupVarNum == 0) option = "cycled marker styles";
    if (option.empty() && k.isDotChart && st->groupVarNum == 0 && !flag(st, 56)) option = "marker symbol";
    return failWhen(w, option);
}

// Line and outline attribute groups, with the cycled, fit and density defaults.
int32_t writeLineOptions(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    std::string_view option;
    if (k.elementClass >= 2)
        option = firstGiven(s, {{54, "LINEATTRS="}, {14, "LINEATTRS="}, {15, "LINEATTRS="}, {16, "LINEATTRS="}});
    if (option.empty() && k.elementClass == 3)
        option = firstGiven(s, {{208, "OUTLINEATTRS="}, {210, "OUTLINEATTRS="}, {211, "OUTLINEATTRS="}});
    if (option.empty() && ((st->autoCycleCode == 6 && k.isLineChart && st->groupVarNum == 0) ||
                           (st->autoCycleCode == 7 && (k.isEllipse || k.isEllipseParm))))
        option = "cycled line styles";
    if (option.empty() && k.isDensity) option = "density line style";
    return failWhen(w, option);
}

// Data-label position, segment labels and label text attributes.
int32_t writeDataLabelPlacement(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    std::string_view option = firstGiven(s, {{128, "DATALABELPOS="}, {277, "SEGLABELFITPOLICY="}, {111, "DATALABELATTRS="},
                                             {112, "DATALABELATTRS="}, {113, "DATALABELATTRS="}, {114, "DATALABELATTRS="},
                                             {115, "DATALABELATTRS="}, {116, "DATALABELATTRS="}, {270, "SEGLABELATTRS="},
                                             {271, "SEGLABELATTRS="}, {272, "SEGLABELATTRS="}, {274, "SEGLABELATTRS="},
                                             {275, "SEGLABELATTRS="}, {276, "SEGLABELATTRS="}});
    if (option.empty() && flag(st, 79)) option = "SEGLABEL";
    if (option.empty() && given(s, 205) &&
        (k.isLineChart || k.isDotChart || (flag(st, pflag::DATALABEL) && !k.isBoxPlot && !k.isBlock && !k.isBarChart)))
        option = "SPLITCHAR=";
    return failWhen(w, option);
}

// Label formats, label stripping, error variables, JUSTIFY= and curve labels.
int32_t writeLabelFormatsAndCurveLabels(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    std::string_view option = firstGiven(s, {{278, "SEGLABELFORMAT="}, {279, "DATALABELFORMAT="}, {19, "YERRORUPPER="},
                                             {20, "YERRORLOWER="}, {21, "XERRORUPPER="}, {22, "XERRORLOWER="},
                                             {117, "CURVELABELATTRS="}, {118, "CURVELABELATTRS="}, {119, "CURVELABELATTRS="},
                                             {120, "CURVELABELATTRS="}, {121, "CURVELABELATTRS="}, {122, "CURVELABELATTRS="},
                                             {87, "CURVELABELLOWER="}, {88, "CURVELABELUPPER="}});
    if (option.empty() && k.isStep && given(s, 25)) option = "JUSTIFY=";
    if (option.empty() && flag(st, 69) && (k.isText || (k.isScatter && (given(s, 27) || flag(st, pflag::DATALABEL)))))
        option = k.isText ? "STRIP" : "LABELSTRIP";
    if (option.empty() && flag(st, pflag::CURVELABEL) && !k.isPolygon) option = "CURVELABEL";
    return failWhen(w, option);
}

// Display list, fill and fill-pattern attributes and the ellipse type (TRANSPARENCY= and ALPHA=
// are written by writeTransparencyAndAlpha).
int32_t writeDisplayAndFill(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    if (!k.isBoxPlot) {
        static constexpr struct {
            int flagNumber;
            std::string_view option;
        } kDisplay[] = {{pflag::OUTLINE, "OUTLINE"}, {pflag::NOOUTLINE, "NOOUTLINE"}, {pflag::FILL, "FILL"},
                        {pflag::NOFILL, "NOFILL"},   {91, "FILLPATTERN"},             {pflag::VALUES, "VALUES"},
                        {pflag::NOVALUES, "NOVALUES"}, {pflag::LABEL, "LABEL"},      {pflag::NOLABEL, "NOLABEL"}};
        for (const auto& d : kDisplay)
            if (flag(st, d.flagNumber)) return notBuiltYet(w, d.option);
    }
    if (k.elementClass == 3) {
        std::string_view option = firstGiven(s, {{55, "FILLATTRS="}, {35, "FILLATTRS="}, {190, "FILLATTRS="},
                                                 {311, "FILLPATTERNATTRS="}, {312, "FILLPATTERNATTRS="}, {313, "FILLPATTERNATTRS="}});
        if (!option.empty()) return notBuiltYet(w, option);
    }
    if (k.isEllipse) return notBuiltYet(w, "ellipse type");
    if (st->autoCycleCode == 7 && k.isEllipseParm) return notBuiltYet(w, "cycled fill styles");
    return 0;
}

// WEIGHT=, FREQ=, box-plot sizes, MODELNAME=, histogram and density options.
int32_t writeWeightFreqDistribution(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    std::string_view option = firstGiven(s, {{39, "WEIGHT="}, {43, "FREQ="}, {49, "PERCENTILE="}, {51, "BOXWIDTH="},
                                             {214, "INTBOXWIDTH="}, {52, "MODELNAME="}, {56, "SCALE="}, {57, "BOUNDARY="}});
    if (option.empty() && k.isHistogram) option = firstGiven(s, {{pcell::NBINS, "NBINS="}, {pcell::BINSTART, "BINSTART="},
                                                                 {pcell::BINWIDTH, "BINWIDTH="}});
    if (option.empty()) {
        if (flag(st, 36)) option = "EXTREME";
        else if (flag(st, 37)) option = "SPREAD";
        else if (flag(st, 38)) option = "MISSING";
        else if (flag(st, 39)) option = "LABELFAR";
    }
    if (option.empty() && k.isDensity) option = "density curve";
    return failWhen(w, option);
}

// Colour statistic and colour response.
int32_t writeColourResponse(PlotWork& w) {
    std::string_view option =
        firstGiven(w.statement, {{285, "COLORSTAT="}, {291, "COLORSTAT="}, {pcell::COLORRESPONSE, "COLORRESPONSE="}});
    if (option.empty() && w.kind.isHeatMap) option = "colour response";
    return failWhen(w, option);
}

// Data labels and label fit policies.
int32_t writeDataLabels(PlotWork& w) {
    if (flag(w.state, pflag::DATALABEL)) return notBuiltYet(w, "DATALABEL");
    return failWhen(w, firstGiven(w.statement, {{221, "DATALABELFITPOLICY="}}));
}

// Box-plot display list, statistics and attributes.
int32_t writeBoxOptions(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    if (!w.kind.isBoxPlot) return 0;
    if (w.boxNoCaps) return notBuiltYet(w, "NOCAPS");
    static constexpr struct {
        int flagNumber;
        std::string_view option;
    } kFlags[] = {{35, "NOTCHES"}, {43, "NOMEAN"}, {45, "NOMEDIAN"}, {pflag::FILL, "FILL"}, {pflag::NOFILL, "NOFILL"},
                  {91, "FILLPATTERN"}, {54, "NOOUTLIERS"}, {90, "DISPLAYSTATS"}};
    for (const auto& f : kFlags)
        if (flag(st, f.flagNumber)) return notBuiltYet(w, f.option);
    return failWhen(w, firstGiven(s, {{126, "CONNECT="}, {134, "MEANATTRS="}, {135, "MEANATTRS="}, {136, "MEANATTRS="},
                                      {137, "MEANATTRS="}, {139, "OUTLIERATTRS="}, {140, "OUTLIERATTRS="}, {141, "OUTLIERATTRS="},
                                      {142, "OUTLIERATTRS="}, {144, "CONNECTATTRS="}, {145, "CONNECTATTRS="}, {146, "CONNECTATTRS="},
                                      {147, "CONNECTATTRS="}, {149, "MEDIANATTRS="}, {150, "MEDIANATTRS="}, {151, "MEDIANATTRS="},
                                      {152, "MEDIANATTRS="}, {240, "WHISKERPCT="}, {154, "WHISKERATTRS="}, {155, "WHISKERATTRS="},
                                      {156, "WHISKERATTRS="}, {157, "WHISKERATTRS="}, {159, "CAPSHAPE="}}));
}

// Bubble sizes, group display, baseline, group order, cluster width and data skin.
int32_t writeBubbleGroupBaseline(PlotWork& w) {
    if (flag(w.state, 89)) return notBuiltYet(w, "PROPORTIONAL");
    return failWhen(w, firstGiven(w.statement, {{161, "BRADIUSMIN="}, {163, "BRADIUSMAX="}, {165, "GROUPDISPLAY="},
                                                {30, "BASELINE="}, {308, "DISPLAYBASELINE="}, {166, "GROUPORDER="},
                                                {167, "CLUSTERWIDTH="}, {170, "DATASKIN="}}));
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
    if (flag(w.state, pflag::DATALABEL) && (k.isBarChart || k.isLineChart || k.isDotChart))
        return notBuiltYet(w, "DATALABEL statistics tables");
    return 0;
}

int32_t parseComposite(StatementNode* statement, ProcedureState*, KxObject*, int32_t) {
    const std::string_view keyword = keywordOf(statement);
    static constexpr std::string_view kWhat = "fit plot";
    xpmlog(990, 26, static_cast<int32_t>(keyword.size()), keyword.data(), static_cast<int32_t>(kWhat.size()), kWhat.data());
    return 1;
}

}  // namespace qvplot
