// The statement census of a QVPANEL step: one walk over the statements before any is
// translated, to find the primary plot, the chart's orientation and the plot families present,
// place the gradient legends, and note the category order and the axis settings the axis
// statements ask for. Keywords are compared as prefixes, so the order of the tests matters.
#include "common/overlay_checks.h"
#include "common/kx_calls.h"
#include "common/template_text.h"
#include "host/services.h"
#include "panel/qvpanl_driver.h"
#include "panel/qvpanl_translators.h"
#include "panel/qvpanl_shared.h"

namespace qvpanel {

namespace kx = zor::kx;
namespace pl = cells::plot;

namespace {

// All four messages are logged and the walk goes on; the census itself has no way to end the step.
constexpr int32_t kMsgSecondCategoryOrder = 76;
constexpr int32_t kMsgSecondDiscreteOrder = 92;
constexpr int32_t kMsgFifthGradientLegend = 100;
constexpr int32_t kMsgGradientPositionTaken = 101;

// Precedence level of a plot keyword as primary plot; 0 for statements that cannot be primary.
int32_t primaryLevelOf(const StatementNode* s) {
    struct Level {
        std::string_view keyword;
        int32_t level;
    };
    static constexpr Level kLevels[] = {
        {"POLYGON", 1},  {"TEXT", 1},     {"LOESS", 2},     {"REG", 2},       {"PBSPLINE", 2},   {"SERIES", 3},
        {"SPLINE", 3},   {"VECTOR", 3},   {"SCATTER", 4},   {"NEEDLE", 5},    {"STEP", 6},       {"HIGHLOW", 7},
        {"BUBBLE", 8},   {"VBAR", 9},     {"HBAR", 9},      {"VLINE", 9},     {"HLINE", 9},      {"DOT", 9},
        {"VBOX", 10},    {"HBOX", 10},    {"HISTOGRAM", 11}, {"DENSITY", 11}, {"HEATMAP", 12}};
    // The first matching prefix decides, so HEATMAPPARM also gets level 12 through the HEATMAP
    // entry, and VBARPARM gets level 9 through VBAR.
    for (const Level& l : kLevels)
        if (keywordIs(s, l.keyword)) return l.level;
    return 0;
}

// Flipping rather than setting lets a REVERSE option and the turn for horizontal charts cancel
// each other out.
void toggle(int32_t& value) { value = value != 0 ? 0 : 1; }

void censusCategoryChart(Run& run, StatementNode* s) {
    PanelCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    // The longer keywords are tested first because a plain VBAR or HBAR test would match them too.
    // A summarised chart is noted only while no such bar has been seen, so a VBAR that follows a
    // VBARPARM does not set hasSummarisedCategory.
    if (keywordIs(s, "VBARPARM") || keywordIs(s, "HBARPARM") || keywordIs(s, "VBARBASIC") ||
        keywordIs(s, "HBARBASIC")) {
        c.hasParmBar = 1;
        if (keywordIs(s, "VBARBASIC") || keywordIs(s, "HBARBASIC")) c.hasBasicBar = 1;
    } else if (c.hasParmBar == 0) {
        c.hasSummarisedCategory = 1;
    }
    if (cellOf(s, pl::cell::LIMITS).kind == zor::OPTION_NUMBER || cellOf(s, pl::cell::LIMITSTAT).kind == zor::OPTION_NUMBER)
        c.hasCategoryLimits = 1;
    const bool dot = keywordIs(s, "DOT");
    // Set before the category order below is read, since the order's axis is derived from the
    // orientation.
    if (keywordIs(s, "HBAR") || keywordIs(s, "HLINE") || dot) c.horizontal = 1;
    if (dot) c.hasDot = 1;
    if (keywordIs(s, "VBAR") || keywordIs(s, "HBAR")) c.hasBar = 1;
    if (keywordIs(s, "VLINE") || keywordIs(s, "HLINE")) c.hasLineChart = 1;
    if (cellGiven(s, pl::cell::CATEGORYORDER)) {
        // A recorded value above 3 is treated as an earlier chart's order. The message appears
        // once at most, but every later chart that gives an order still replaces the recorded one.
        if (st.catOrder > 3 && c.catOrderNoted == 0) {
            zor::xpmlog(kMessageSet, kMsgSecondCategoryOrder);
            c.catOrderNoted = 1;
        }
        st.catOrder = cellOrdinal(s, pl::cell::CATEGORYORDER);
        st.catOrderAxis = c.horizontal ? zor::kCatOrderAxisY : zor::kCatOrderAxisX;
    }
}

// Places one gradient legend and writes the chosen position into its cell.
void placeGradientLegend(PanelCensus& c, StatementNode* s) {
    // The count equals the number of taken positions, so below four at least one of them is still
    // free.
    if (c.gradientLegendCount >= 4) {
        zor::xpmlog(kMessageSet, kMsgFifthGradientLegend);
        return;
    }
    int32_t position = cellGiven(s, cells::legend::cell::POSITION) ? cellOrdinal(s, cells::legend::cell::POSITION) : 0;
    if (position >= kPositionTop && position <= kPositionLeft) {
        // The cell already holds this position, so nothing has to be written back.
        if (c.gradientPositions[position] == 0) {
            c.gradientPositions[position] = 1;
            c.gradientLegendCount += 1;
            return;
        }
        zor::xpmlog(kMessageSet, kMsgGradientPositionTaken);
    }
    // Fallback order is right, bottom, top, left. If two legends both ask for the right, the first
    // gets it and the second is reported and moved to the bottom. Left needs no test because the
    // count check above guarantees a free place.
    if (c.gradientPositions[kPositionRight] == 0)
        position = kPositionRight;
    else if (c.gradientPositions[kPositionBottom] == 0)
        position = kPositionBottom;
    else if (c.gradientPositions[kPositionTop] == 0)
        position = kPositionTop;
    else
        position = kPositionLeft;
    zor::setCellNumber(s, cells::legend::cell::POSITION, position);
    c.gradientPositions[position] = 1;
    c.gradientLegendCount += 1;
}

void censusAxis(Run& run, StatementNode* s, bool row) {
    PanelCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    // A chart's own order (4 or more) takes precedence, so the axis option is then passed over
    // without a message.
    if (cellGiven(s, cells::axis::cell::DISCRETEORDER) && st.catOrder < 4) {
        const int32_t order = cellOrdinal(s, cells::axis::cell::DISCRETEORDER);
        const int32_t axis = row ? zor::kCatOrderAxisY : zor::kCatOrderAxisX;
        if (st.catOrder == 0) {
            st.catOrder = order;
            st.catOrderAxis = axis;
        } else {
            // Of two axis orders, the one on the category axis is kept, judged by the orientation
            // found so far. With a vertical chart, ROWAXIS followed by COLAXIS reports ROWAXIS and
            // records the COLAXIS order; with the two reversed, the recorded COLAXIS order stays
            // and ROWAXIS is reported.
            const int32_t categoryAxis = c.horizontal ? zor::kCatOrderAxisY : zor::kCatOrderAxisX;
            if (st.catOrderAxis == categoryAxis) {
                const std::string_view keyword = zor::keywordOf(s);
                zor::xpmlog(kMessageSet, kMsgSecondDiscreteOrder, static_cast<int32_t>(keyword.size()), keyword.data());
            } else {
                const std::string_view recorded = st.catOrderAxis == zor::kCatOrderAxisX ? "COLAXIS" : "ROWAXIS";
                zor::xpmlog(kMessageSet, kMsgSecondDiscreteOrder, static_cast<int32_t>(recorded.size()),
                            recorded.data());
                st.catOrder = order;
                st.catOrderAxis = axis;
            }
        }
    }
    const int32_t bands = cellOrdinal(s, cells::axis::cell::COLORBANDS);
    if (bands == 2 || bands == 3) (row ? st.colorBandsY : st.colorBandsX) = 1;
    if (statementFlag(s, cells::axis::flag::REVERSE)) toggle(row ? st.reverseY : st.reverseX);
}

}  // namespace

void takeCensus(Run& run) {
    PanelCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    // The output settings may be absent, in which case only the PROC option can request subpixel
    // mode.
    const bool settingOn = run.outputSettings != nullptr && run.outputSettings->subpixel == 1;
    if (settingOn || statementFlag(run.procStatement, cells::proc::flag::SUBPIXEL))
        st.subpixelMode = zor::kSubpixelRequested;

    int32_t position = 0;
    // Skipped statements still advance position, because dispatchStatements counts in the same way
    // and finds the primary plot by this number.
    for (StatementNode* s = run.procStatement->next; s != nullptr; s = s->next, ++position) {
        if (keywordIs(s, "STYLEATTRS") || keywordIs(s, "SYMBOL")) continue;
        const int32_t level = primaryLevelOf(s);
        bool becamePrimary = false;
        // The strict comparison lets the first statement of the highest level win: SERIES,
        // SCATTER, SCATTER gives levels 3, 4, 4, and the primary plot is the first SCATTER.
        if (level > c.primaryLevel) {
            c.primaryLevel = level;
            c.primaryPosition = position;
            becamePrimary = true;
            // An existing group mode is left alone, and a later plot of a higher level does not
            // undo the mode set here.
            if ((keywordIs(s, "LOESS") || keywordIs(s, "REG") || keywordIs(s, "PBSPLINE")) &&
                st.uniformGroupMode == 0 && !statementFlag(s, pl::flag::NOMARKERS))
                st.uniformGroupMode = zor::kUniformGroupFitMarkers;
        }
        if (keywordIs(s, "VBAR") || keywordIs(s, "HBAR") || keywordIs(s, "DOT") || keywordIs(s, "VLINE") ||
            keywordIs(s, "HLINE")) {
            censusCategoryChart(run, s);
        } else if (keywordIs(s, "VBOX") || keywordIs(s, "HBOX")) {
            c.hasBox = 1;
            st.hasBoxPlot = 1;
            if (keywordIs(s, "HBOX")) c.horizontal = 1;
        } else if (keywordIs(s, "HISTOGRAM") || keywordIs(s, "DENSITY")) {
            c.hasHistogram = 1;
            if (keywordIs(s, "HISTOGRAM")) c.histogramCount += 1;
        } else if (keywordIs(s, "HEATMAPPARM")) {
            c.heatMapSeen = 1;
        } else if (keywordIs(s, "HEATMAP")) {
            c.heatMapSeen = 1;
            // Level 12 is the highest in the table, so no later statement can take the primary
            // place away and make this flag stale.
            if (becamePrimary) c.binnedHeatMapPrimary = 1;
        } else if (keywordIs(s, "GRADLEGEND")) {
            placeGradientLegend(c, s);
        } else if ((keywordIs(s, "COLAXIS") || keywordIs(s, "ROWAXIS")) && !keywordIs(s, "COLAXISTABLE") &&
                   !keywordIs(s, "ROWAXISTABLE")) {
            censusAxis(run, s, keywordIs(s, "ROWAXIS"));
        }
        // This runs each time a statement takes the lead, so the last call is the one for the
        // final primary plot.
        if (becamePrimary) {
            st.stmtFlags = s->flags;
            zor::getAxisTableInfo(kPanelCalls, s, &st);
        }
    }

    // Has to wait for the end of the walk, when orientation and chart families are settled. A
    // REVERSE on the row axis has made reverseY 1 by now, and this turns it back to 0.
    if (c.horizontal && (c.hasBox || c.hasSummarisedCategory)) {
        toggle(st.reverseY);
        toggle(st.reverseY2);
    }
    // A chart's category order on its own category axis forces the scale sharing; dispatchPanelBy
    // later writes this value over the one given in PANELBY. Orders taken from an axis statement,
    // below 4, force nothing.
    if (c.hasSummarisedCategory && st.catOrder > 3) {
        if (st.catOrderAxis == zor::kCatOrderAxisX && !c.horizontal) c.forcedUniscale = 1;
        else if (st.catOrderAxis == zor::kCatOrderAxisY && c.horizontal) c.forcedUniscale = 2;
    }
    // The lists exist only for summarised charts, so code that reads them must check for null
    // first, as dispatchStatements does for catStatCodes.
    if (c.hasSummarisedCategory) {
        st.catResponseVars = kx::createList(run.kxRoot);
        st.catStatCodes = kx::createList(run.kxRoot);
        st.catLabelFlags = kx::createList(run.kxRoot);
        st.catLimits = kx::createList(run.kxRoot);
    }
    // dispatchStatements turns attribute cycling on when this code is 1, even without CYCLEATTRS.
    if (!statementFlag(run.procStatement, cells::proc::flag::NOCYCLEATTRS)) {
        st.autoCycleCode = zor::checkAutoCycle(run.procStatement);
        st.styleIndex = 1;
    }
}

}  // namespace qvpanel
