// The plot-statement translator's frame: the keyword dispatch that picks the template statement
// and the plot-kind properties, the attribute-map ID texts, and the fixed order of the sections
// that append the statement's roles and options; plus the helpers the sections share.
#include <cstring>

#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

using namespace zor;

// ---------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------

void drop(StatementNode* s, int cell) {
    if (OptionCell* c = writableCell(s, cell)) c->kind = OPTION_NOT_GIVEN;
}

int32_t cellVariable(const StatementNode* s, int cell) {
    const OptionCell* c = statementCell(s, cell);
    if (c->kind != OPTION_NAMES || c->value.count < 1 || c->data == nullptr) return 0;
    return static_cast<const int32_t*>(c->data)[0];
}

bool cellIsNumber(const StatementNode* s, int cell) { return statementCell(s, cell)->kind == OPTION_NUMBER; }

double cellNumber(const StatementNode* s, int cell) { return statementCell(s, cell)->value.number; }

int32_t cellCode(const StatementNode* s, int cell) {
    const OptionCell* c = statementCell(s, cell);
    return c->kind == OPTION_NUMBER ? static_cast<int32_t>(c->value.number) : 0;
}

std::string_view cellText(const StatementNode* s, int cell) {
    const OptionCell* c = statementCell(s, cell);
    if ((c->kind != OPTION_TEXT && c->kind != OPTION_NAMES) || c->data == nullptr || c->value.count <= 0) return {};
    return {static_cast<const char*>(c->data), static_cast<size_t>(c->value.count)};
}

bool flag(const ProcedureState* state, int n) { return stateFlag(state, n); }
void setFlagOn(ProcedureState* state, int n) { setStateFlag(state, n); }
void clearFlag(ProcedureState* state, int n) { clearStateFlag(state, n); }

VariableInfo* variableInfo(ProcedureState* state, int32_t variable) { return describeVariable(state, variable); }

std::string_view nameOf(const VariableInfo* info) { return variableName(info); }

std::string_view labelOf(const VariableInfo* info) { return variableLabel(info); }

std::string_view labelOrName(const VariableInfo* info) {
    std::string_view label = labelOf(info);
    return label.empty() ? nameOf(info) : label;
}

void logText(int32_t set, int32_t number, std::string_view insert) {
    xpmlog(set, number, static_cast<int32_t>(insert.size()), insert.data());
}

// ---------------------------------------------------------------------------------------------
// Keyword dispatch
// ---------------------------------------------------------------------------------------------
namespace {

// The plot kind of the statement whose keyword is `w.keyword`: its template statement name and
// kind properties. The literals are tested in this order, each as a prefix of the blank-padded
// keyword, so VBARBASIC is taken before VBAR, ELLIPSEPARM before ELLIPSE and HEATMAPPARM before
// HEATMAP; each group below says whether the keyword was one of its own.

// A later SCATTER or SERIES beside the first scatter's X variable.
void noteLaterScatter(ProcedureState* st) {
    if (st->firstScatterXVar != 0) st->laterScatterSeen = 1;
}

// Lines and areas are drawn on the subpixel grid unless the user chose otherwise.
void preferSubpixelGrid(ProcedureState* st) {
    if (st->subpixelMode == kSubpixelNone) st->subpixelMode = kSubpixelPreferred;
}

// Plots of X and Y values: points, lines, bands, bubbles, ellipses, high-low and heat maps.
bool setXyPlotKind(PlotWork& w) {
    ProcedureState* st = w.state;
    PlotKind& k = w.kind;
    auto starts = [kw = w.keyword](std::string_view p) { return keywordStarts(kw, p); };
    if (starts("SCATTER")) {
        w.templateName = "ScatterPlot";
        k.elementClass = 1;
        k.isScatter = true;
        noteLaterScatter(st);
    } else if (starts("SERIES")) {
        w.templateName = "SeriesPlot";
        k.elementClass = 2;
        k.isSeries = true;
        preferSubpixelGrid(st);
        noteLaterScatter(st);
    } else if (starts("SPLINE")) {
        w.templateName = "SeriesPlot";
        k.elementClass = 2;
        k.isSpline = true;
        preferSubpixelGrid(st);
    } else if (starts("NEEDLE")) {
        w.templateName = "NeedlePlot";
        k.elementClass = 2;
    } else if (starts("STEP")) {
        w.templateName = "StepPlot";
        k.elementClass = 2;
        k.isStep = true;
    } else if (starts("VECTOR")) {
        w.templateName = "VectorPlot";
        k.elementClass = 2;
        k.isVector = true;
    } else if (starts("BAND")) {
        w.templateName = "BandPlot";
        k.elementClass = 3;
        k.fillStyleKind = 2;
        k.isBand = true;
        preferSubpixelGrid(st);
    } else if (starts("BUBBLE")) {
        w.templateName = "BubblePlot";
        k.elementClass = 3;
    } else if (starts("ELLIPSEPARM")) {
        w.templateName = "EllipseParm";
        k.elementClass = 3;
        k.isEllipseParm = true;
    } else if (starts("ELLIPSE")) {
        w.templateName = "Ellipse";
        k.elementClass = 3;
        k.isEllipse = true;
    } else if (starts("HIGHLOW")) {
        w.templateName = "HighLowPlot";
        k.elementClass = 2;
        k.isHighLow = true;
    } else if (starts("HEATMAPPARM")) {
        w.templateName = "HeatMapParm";
        k.elementClass = 3;
        k.isHeatMapParm = true;
    } else if (starts("HEATMAP")) {
        w.templateName = "HeatMap";
        k.elementClass = 3;
        k.isHeatMap = true;
        st->hasHeatMap = 1;
    } else {
        return false;
    }
    return true;
}

// Plots of a category: bars, line charts, dot charts and box plots.
bool setCategoryPlotKind(PlotWork& w) {
    ProcedureState* st = w.state;
    PlotKind& k = w.kind;
    auto starts = [kw = w.keyword](std::string_view p) { return keywordStarts(kw, p); };
    auto categoryFollows = [&] { k.followsCategoryChart = st->catVarNum != 0; };
    if (starts("VBARBASIC") || starts("HBARBASIC")) {
        w.templateName = "BarChart";
        k.elementClass = 3;
        k.isHorizontal = starts("HBAR");
        k.isPreSummarised = true;
        k.isBarChart = true;
        k.isBasicBar = true;
    } else if (starts("VBAR") || starts("HBAR") || starts("VBARPARM") || starts("HBARPARM")) {
        w.templateName = "BarChartParm";
        k.elementClass = 3;
        k.isHorizontal = starts("HBAR");
        k.isBarChart = true;
        if (starts("VBARPARM") || starts("HBARPARM"))
            k.isPreSummarised = true;
        else
            k.isSummarisedCategory = true;
        categoryFollows();
    } else if (starts("VLINE") || starts("HLINE")) {
        w.templateName = "SeriesPlot";
        k.elementClass = 2;
        k.isLineChart = true;
        k.isSummarisedCategory = true;
        if (starts("HLINE")) {
            k.isHorizontal = true;
            if (flag(st, pflag::Y2AXIS))
                st->axisTypeY2 = kAxisTypeDiscrete;
            else
                st->axisTypeY = kAxisTypeDiscrete;
        }
        categoryFollows();
    } else if (starts("DOT")) {
        w.templateName = "ScatterPlot";
        k.elementClass = 1;
        k.isDotChart = true;
        k.isHorizontal = true;
        k.isSummarisedCategory = true;
        categoryFollows();
    } else if (starts("VBOX") || starts("HBOX")) {
        w.templateName = "BoxPlot";
        k.elementClass = 3;
        k.isBoxPlot = true;
        k.isHorizontal = starts("HBOX");
        // NOCAPS of a box plot shares flag 40 with INTEGER; the driver reads that flag as
        // "integer response" after the call, so the box section takes it from here.
        w.boxNoCaps = flag(st, pflag::NOCAPS);
        clearFlag(st, pflag::NOCAPS);
    } else {
        return false;
    }
    return true;
}

// Distributions (histogram, density), and the plots that stand alone: LINEPARM, WATERFALL,
// FRINGE, POLYGON, TEXT. A density that asks for its hidden histogram writes it first (`rc`).
bool setOtherPlotKind(PlotWork& w, int32_t& rc) {
    ProcedureState* st = w.state;
    PlotKind& k = w.kind;
    auto starts = [kw = w.keyword](std::string_view p) { return keywordStarts(kw, p); };
    if (starts("HISTOGRAM")) {
        w.templateName = "Histogram";
        k.elementClass = 3;
        k.isDistribution = true;
        k.isHistogram = true;
    } else if (starts("LINEPARM")) {
        w.templateName = "LineParm";
        k.elementClass = 2;
        k.isLineParm = true;
    } else if (starts("DENSITY")) {
        w.templateName = "DensityPlot";
        k.elementClass = 2;
        k.isDistribution = true;
        k.isDensity = true;
        preferSubpixelGrid(st);
        if (flag(st, zor::kFlagHiddenHistogram)) {
            rc = genHiddenHist(w);
        }
    } else if (starts("WATERFALL")) {
        w.templateName = "WaterfallChart";
        k.elementClass = 3;
        k.isWaterfall = true;
    } else if (starts("FRINGE")) {
        w.templateName = "FringePlot";
        k.elementClass = 2;
        k.isFringe = true;
    } else if (starts("POLYGON")) {
        w.templateName = "PolygonPlot";
        k.elementClass = 3;
        k.isPolygon = true;
    } else if (starts("TEXT")) {
        w.templateName = "TextPlot";
        k.elementClass = 3;
        k.isText = true;
    } else {
        return false;
    }
    return true;
}

// BLOCK: in an inner margin when POSITION= says so, with its display flags completed.
bool setBlockPlotKind(PlotWork& w) {
    ProcedureState* st = w.state;
    PlotKind& k = w.kind;
    auto starts = [kw = w.keyword](std::string_view p) { return keywordStarts(kw, p); };
    if (!starts("BLOCK")) return false;
    w.templateName = "BlockPlot";
    k.elementClass = 3;
    k.isBlock = true;
    const int32_t position =
        given(w.statement, pcell::POSITION_BLOCK) ? cellCode(w.statement, pcell::POSITION_BLOCK) : 0;
    if (position == 1) {
        put(w.stream, "InnerMargin / align=top; ");
        k.inInnerMargin = true;
    } else if (position == 2) {
        put(w.stream, "InnerMargin / align=bottom; ");
        k.inInnerMargin = true;
    }
    // Complete the display flags as if the user had written them.
    if (!flag(st, pflag::NOFILL)) setFlagOn(st, pflag::FILL);
    if (!flag(st, pflag::NOOUTLINE)) setFlagOn(st, pflag::OUTLINE);
    if (!flag(st, pflag::NOVALUES)) setFlagOn(st, pflag::VALUES);
    if (k.inInnerMargin && !flag(st, pflag::NOLABEL)) setFlagOn(st, pflag::LABEL_BLOCK);
    return true;
}

// Writes the template statement name and sets the plot-kind properties.
int32_t dispatchKeyword(PlotWork& w) {
    int32_t rc = 0;
    if (!setXyPlotKind(w) && !setCategoryPlotKind(w) && !setOtherPlotKind(w, rc)) setBlockPlotKind(w);
    if (rc != 0) return rc;
    put(w.stream, w.templateName);
    return 0;
}

// Keeps ATTRID= and RATTRID= when the run's attribute-map data sets are usable.
void keepAttributeMapIds(PlotWork& w) {
    if (w.state->hasDiscreteAttrMap && given(w.statement, pcell::ATTRID))
        w.attrIdText = std::string(cellText(w.statement, pcell::ATTRID));
    if (w.state->hasRangeAttrMap && given(w.statement, pcell::RATTRID))
        w.rangeAttrIdText = std::string(cellText(w.statement, pcell::RATTRID));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The translator
// ---------------------------------------------------------------------------------------------

int32_t parsePlot(StatementNode* statement, ProcedureState* state, KxObject* plotStream, int32_t isPrimary) {
    PlotWork w;
    w.statement = statement;
    w.state = state;
    w.stream = plotStream;
    w.isPrimary = isPrimary;
    w.keyword = statement->keyword;

    if (int32_t rc = dispatchKeyword(w); rc != 0) return rc;
    keepAttributeMapIds(w);

    // Sections in the order they append to the statement; the first failure ends it.
    using Section = int32_t (*)(PlotWork&);
    static constexpr Section kRoleSections[] = {writeRoleVariables, writeKindRoles, writeHeatMapColourRoles};
    for (Section section : kRoleSections)
        if (int32_t rc = section(w); rc != 0) return rc;

    put(plotStream, " /");

    static constexpr Section kOptionSections[] = {
        writeKindOptions,
        writeCategoryStatistics,
        writeAxesAndSwitches,
        writeDataTips,
        writeGroupRoles,
        writeMarkerOptions,
        writeLineOptions,
        writeDataLabelPlacement,
        writeLabelFormatsAndCurveLabels,
        writeDisplayTransparencyAndFill,
        writeWeightFreqDistribution,
        writeUrlToLegendLabel,
        writeColourResponse,
        writeDataLabels,
        writePlotName,
        writeBoxOptions,
        writeBubbleGroupBaseline,
        writeHighLowBarFillWaterfall,
        writeBlockFringePolygon,
        writeBaselineBubbleText,
    };
    for (Section section : kOptionSections)
        if (int32_t rc = section(w); rc != 0) return rc;

    put(plotStream, ";");
    if (w.kind.isBlock && w.kind.inInnerMargin) put(plotStream, " EndInnerMargin;");

    if (int32_t rc = writeErrorBarOverlay(w); rc != 0) return rc;
    advanceStyleIndex(w);
    return writeStatisticsTables(w);
}

}  // namespace qvplot
