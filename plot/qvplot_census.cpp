// The statement census of a QVPLOT step: one walk over the statements before any is
// translated, to find the primary plot, place the gradient legends, note the axis types,
// orders and reversals the axis statements ask for, and set the presence flags that decide
// later defaults. Keywords are compared as prefixes, so the order of the tests matters.
#include <cstring>

#include "common/overlay_checks.h"
#include "host/services.h"
#include "plot/qvplot_driver.h"
#include "common/kx_calls.h"
#include "common/template_text.h"
#include "plot/qvplot_translators.h"

namespace qvplot {

namespace {

// Gradient legend positions (POSITION= cell 2 ordinals).
constexpr int kPosTop = 1;
constexpr int kPosTopRight = 2;
constexpr int kPosRight = 3;
constexpr int kPosBottomRight = 4;
constexpr int kPosBottom = 5;
constexpr int kPosBottomLeft = 6;
constexpr int kPosLeft = 7;
constexpr int kPosTopLeft = 8;

// Positions index gradientPositions directly with no range check, so callers must pass values from
// 1 to 8; placeGradientLegend range-checks the user's value before it gets here.
void markTaken(StatementCensus& c, std::initializer_list<int> positions) {
    for (int p : positions) c.gradientPositions[p] = 1;
}

// Places one accepted gradient legend and writes the chosen position into its cell 2.
void placeGradientLegend(StatementCensus& c, StatementNode* statement) {
    // Zero stands for no POSITION option, which goes straight to automatic placement.
    int position = cellGiven(statement, cells::gradlegend::cell::POSITION)
                       ? cellOrdinal(statement, cells::gradlegend::cell::POSITION)
                       : 0;
    // A requested position is honoured only while it is free. Top and bottom also use up their
    // corners, but a corner uses up only itself. For example, a legend at 1 marks 1, 2 and 8, so a
    // later request for 2 fails this test and is placed automatically. The cell already holds the
    // right value here, so nothing is written back.
    if (position >= 1 && position <= 8 && c.gradientPositions[position] == 0) {
        markTaken(c, {position});
        if (position == kPosTop) markTaken(c, {kPosTopRight, kPosTopLeft});
        if (position == kPosBottom) markTaken(c, {kPosBottomRight, kPosBottomLeft});
        return;
    }
    // Logged only when a position was asked for and refused; an omitted one is placed silently.
    if (position != 0) zor::xpmlog(854, 115);
    // Automatic order is right, bottom, top, left, so four legends without POSITION get 3, 5, 1
    // and 7. Left needs no test: takeCensus places at most four legends and each uses up at most
    // one of 1, 3, 5 and 7, so when the other three are gone the fourth finds left free.
    if (c.gradientPositions[kPosRight] == 0) {
        position = kPosRight;
        markTaken(c, {kPosRight});
    } else if (c.gradientPositions[kPosBottom] == 0) {
        position = kPosBottom;
        markTaken(c, {kPosBottomRight, kPosBottom, kPosBottomLeft});
    } else if (c.gradientPositions[kPosTop] == 0) {
        position = kPosTop;
        markTaken(c, {kPosTop, kPosTopRight, kPosTopLeft});
    } else {
        position = kPosLeft;
        markTaken(c, {kPosLeft});
    }
    zor::setCellNumber(statement, cells::gradlegend::cell::POSITION, position);
}

// The comparison is strict, so among plots of equal level the first statement keeps the lead. With
// SCATTER (4), SERIES (3) and VBAR (9) in that order, SCATTER leads until VBAR replaces it.
void becomePrimary(StatementCensus& c, int level, int index) {
    if (level > c.primaryLevel) {
        c.primaryLevel = level;
        c.primaryIndex = index;
    }
}

// Flipping rather than setting lets reversals cancel: HBAR turns reverseY from 0 to 1, and a YAXIS
// statement with REVERSE turns it back to 0.
void toggle(int32_t& value) { value = value != 0 ? 0 : 1; }

// The category-chart tests (VBAR, HBAR, DOT, VLINE, HLINE and their kinds).
void censusCategoryChart(Run& run, StatementNode* s, int index) {
    StatementCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    // Only the lead depends on the level; the rest of this function runs for every category chart,
    // even under a higher-level primary.
    if (c.primaryLevel < 9) becomePrimary(c, 9, index);
    // The outcome depends on statement order. VBARPARM followed by VLINE sets only parmBar, while
    // VLINE followed by VBARPARM leaves both flags set. takeCensus uses the pair to decide which
    // lists to create.
    if (keywordIs(s, "VBARPARM") || keywordIs(s, "HBARPARM") || keywordIs(s, "VBARBASIC") ||
        keywordIs(s, "HBARBASIC")) {
        c.parmBar = 1;
    } else if (c.parmBar == 0) {
        c.summarisedCategory = 1;
    }
    if (cellOf(s, cells::plot::cell::LIMITS).kind == zor::OPTION_NUMBER ||
        cellOf(s, cells::plot::cell::LIMITSTAT).kind == zor::OPTION_NUMBER)
        c.limitsRequested = 1;
    bool dot = keywordIs(s, "DOT");
    // As a prefix, HBAR also covers HBARPARM and HBARBASIC, so those flip the axis too.
    if (keywordIs(s, "HBAR") || dot || keywordIs(s, "HLINE")) {
        c.horizontalChart = 1;
        if (dot) c.dotChart = 1;
        toggle(statementFlag(s, cells::plot::flag::Y2AXIS) ? st.reverseY2 : st.reverseY);
    }
    bool vbar = keywordIs(s, "VBAR");
    if (vbar || keywordIs(s, "HBAR")) c.barChart = 1;
    if (vbar || keywordIs(s, "VLINE")) c.verticalCategoryCount += 1;
    if (cellGiven(s, cells::plot::cell::CATEGORYORDER)) {
        // An order above 3 is already held, so this is a repeated request. The message appears
        // once per step, but the later CATEGORYORDER still replaces the earlier one below.
        if (st.catOrder > 3) {
            if (c.catOrderNoted == 0) {
                zor::xpmlog(854, 86);
                c.catOrderNoted = 1;
            }
            const zor::OptionCell& category = cellOf(s, cells::plot::cell::CATEGORY);
            if (category.kind == zor::OPTION_NAMES && category.data != nullptr && category.value.count > 0) {
                // Starting from null means a lookup that yields nothing leaves primaryXType as it
                // was.
                zor::VariableInfo* info = nullptr;
                zor::xvname(st.inputDataSet, static_cast<const int32_t*>(category.data)[0], &info);
                if (info != nullptr) st.primaryXType = info->type;
            }
        }
        st.catOrder = cellOrdinal(s, cells::plot::cell::CATEGORYORDER);
        // horizontalChart must already include this statement, which is why it is set earlier in
        // the function. It also stays set from any earlier horizontal chart.
        st.catOrderAxis =
            c.horizontalChart == 0
                ? (statementFlag(s, cells::plot::flag::X2AXIS) ? zor::kCatOrderAxisX2 : zor::kCatOrderAxisX)
                : (statementFlag(s, cells::plot::flag::Y2AXIS) ? zor::kCatOrderAxisY2 : zor::kCatOrderAxisY);
    }
}

// Axis keyword literal and axis number (1 X, 2 Y, 3 X2, 4 Y2) of the axis statements.
struct AxisWord {
    std::string_view keyword;
    int32_t axis;
};
constexpr AxisWord kAxisWords[] = {{"YAXIS", 2}, {"XAXIS", 1}, {"Y2AXIS", 4}, {"X2AXIS", 3}};
// Indexed by axis number; the empty slot 0 serves for a held axis outside 1 to 4.
constexpr std::string_view kAxisNames[] = {"", "XAXIS", "YAXIS", "X2AXIS", "Y2AXIS"};

// The axis must be 1 to 4, because it indexes the pointer arrays below, whose slot 0 is null.
void censusAxisStatement(Run& run, StatementNode* s, int32_t axis) {
    StatementCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    bool ySide = axis == 2 || axis == 4;
    if (cellGiven(s, cells::axis::cell::LABEL)) {
        const zor::OptionCell& label = cellOf(s, cells::axis::cell::LABEL);
        int32_t length = 0;
        // strnlen stops at the first null byte or at the stored count, so the text need not be
        // terminated. Missing text counts as length 0 and never raises the maximum, which X shares
        // with X2 and Y with Y2.
        if (label.data != nullptr)
            length = static_cast<int32_t>(strnlen(static_cast<const char*>(label.data), label.value.count));
        int32_t& longest = ySide ? st.maxLabelLenY : st.maxLabelLenX;
        if (length > longest) longest = length;
    }
    if (cellOrdinal(s, cells::axis::cell::COLORBANDS) > 1) (ySide ? st.colorBandsY : st.colorBandsX) = 1;
    if (cellGiven(s, cells::axis::cell::TYPE)) {
        int32_t type;
        switch (cellOrdinal(s, cells::axis::cell::TYPE)) {
            case 2: type = zor::kAxisTypeLog; break;
            case 3: type = zor::kAxisTypeTime; break;
            case 4: type = zor::kAxisTypeDiscrete; break;
            default: type = zor::kAxisTypeLinear; break;
        }
        // A later statement for the same axis overwrites the type, but only if it gives TYPE
        // itself.
        int32_t* fields[] = {nullptr, &st.axisTypeX, &st.axisTypeY, &st.axisTypeX2, &st.axisTypeY2};
        *fields[axis] = type;
    }
    if (statementFlag(s, cells::axis::flag::REVERSE)) {
        int32_t* fields[] = {nullptr, &st.reverseX, &st.reverseY, &st.reverseX2, &st.reverseY2};
        toggle(*fields[axis]);
    }
    // An order of 4 or more shuts out DISCRETEORDER without a message.
    if (cellGiven(s, cells::axis::cell::DISCRETEORDER) && st.catOrder < 4) {
        int32_t order = cellOrdinal(s, cells::axis::cell::DISCRETEORDER);
        if (st.catOrder == 0) {
            st.catOrder = order;
            st.catOrderAxis = axis;
        } else {
            // When two orders compete, the one held on the category axis wins, and message 102
            // names the loser. If XAXIS holds the order after an HBAR, a YAXIS order replaces it
            // and XAXIS is named. Only charts already walked count towards horizontalChart, and
            // the kCatOrderAxis constants must match the axis numbers because both are stored in
            // catOrderAxis.
            int32_t categoryAxis = c.horizontalChart ? zor::kCatOrderAxisY : zor::kCatOrderAxisX;
            if (st.catOrderAxis == categoryAxis) {
                std::string_view keyword = zor::keywordOf(s);
                zor::xpmlog(854, 102, static_cast<int32_t>(keyword.size()), keyword.data());
            } else {
                std::string_view held = kAxisNames[st.catOrderAxis >= 1 && st.catOrderAxis <= 4 ? st.catOrderAxis : 0];
                zor::xpmlog(854, 102, static_cast<int32_t>(held.size()), held.data());
                st.catOrder = order;
                st.catOrderAxis = axis;
            }
        }
    }
}

}  // namespace

void takeCensus(Run& run) {
    StatementCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    // No statement has index -1, so the match at the end of the loop fails until a plot takes the
    // lead.
    c.primaryIndex = -1;
    c.autoLegend = 1;
    int index = 0;
    // The index counts from the statement after the procedure statement and advances on every
    // continue, so primaryIndex is a true position in the chain.
    for (StatementNode* s = run.procStatement->next; s != nullptr; s = s->next, ++index) {
        if (keywordIs(s, "STYLEATTRS") || keywordIs(s, "SYMBOL")) continue;
        bool legendOrAxis = false;
        if (keywordIs(s, "GRADLEGEND") || keywordIs(s, "DISCRETELEGEND") || keywordIs(s, "KEYLEGEND")) {
            legendOrAxis = true;
            if (!keywordIs(s, "GRADLEGEND")) {
                c.legendStatementCount += 1;
                // A fifth gradient legend is logged and skipped before placement, so its POSITION
                // cell stays untouched.
                c.autoLegend = 0;
            } else if (c.gradientLegendCount == 4) {
                zor::xpmlog(854, 114);
                c.autoLegend = 0;
                continue;
            } else {
                placeGradientLegend(c, s);
                c.gradientLegendCount += 1;
                c.autoLegend = 0;
            }
        }

        // Levels rise from 1 here to 13 for heat maps, and the highest level seen becomes primary.
        if (keywordIs(s, "POLYGON") || keywordIs(s, "TEXT")) {
            becomePrimary(c, 1, index);
        } else if (keywordIs(s, "LOESS") || keywordIs(s, "REG") || keywordIs(s, "PBSPLINE")) {
            // The group mode changes only when a fit plot takes the lead, so a REG after a SCATTER
            // leaves it alone. A later, higher plot does not undo it.
            if (c.primaryLevel < 2) {
                becomePrimary(c, 2, index);
                if (!statementFlag(s, zor::kFlagNoMarkers) && st.uniformGroupMode == 0)
                    st.uniformGroupMode = zor::kUniformGroupFitMarkers;
            }
        } else if (keywordIs(s, "SERIES") || keywordIs(s, "SPLINE") || keywordIs(s, "VECTOR")) {
            becomePrimary(c, 3, index);
        } else if (keywordIs(s, "SCATTER")) {
            becomePrimary(c, 4, index);
        } else if (keywordIs(s, "NEEDLE")) {
            becomePrimary(c, 5, index);
        } else if (keywordIs(s, "STEP")) {
            becomePrimary(c, 6, index);
        } else if (keywordIs(s, "HIGHLOW")) {
            becomePrimary(c, 7, index);
        } else if (keywordIs(s, "BUBBLE")) {
            becomePrimary(c, 8, index);
        } else if (keywordIs(s, "VBAR") || keywordIs(s, "HBAR") || keywordIs(s, "DOT") || keywordIs(s, "VLINE") ||
                   keywordIs(s, "HLINE")) {
            // The prefix test also brings in VBARPARM, HBARPARM and the BASIC kinds, which the
            // callee tells apart.
            censusCategoryChart(run, s, index);
        } else if (keywordIs(s, "VBOX") || keywordIs(s, "HBOX")) {
            // Box settings are taken only from the box that gains the lead, so a second box cannot
            // flip the axis back.
            if (c.primaryLevel < 10) {
                // Saved before HBOX sets horizontalChart, since the secondary axis choice below
                // needs the earlier state. A VBOX with no horizontal chart before it reads Y2AXIS;
                // an HBOX, or a VBOX after an HBAR, reads X2AXIS.
                bool horizontalBefore = c.horizontalChart != 0;
                st.hasBoxPlot = 1;
                becomePrimary(c, 10, index);
                c.boxPrimary = 1;
                if (keywordIs(s, "HBOX")) {
                    toggle(statementFlag(s, cells::plot::flag::Y2AXIS) ? st.reverseY2 : st.reverseY);
                    c.horizontalChart = 1;
                }
                bool vbox = keywordIs(s, "VBOX");
                c.boxSecondaryAxis = (vbox && !horizontalBefore) ? statementFlag(s, cells::plot::flag::Y2AXIS)
                                                                 : statementFlag(s, cells::plot::flag::X2AXIS);
            }
        } else if (keywordIs(s, "HISTOGRAM")) {
            if (c.primaryLevel < 11) becomePrimary(c, 11, index);
            c.histogramCount += 1;
            c.histogramOrDensity = 1;
        } else if (keywordIs(s, "DENSITY")) {
            if (c.primaryLevel < 11) becomePrimary(c, 11, index);
            c.histogramOrDensity = 1;
        } else if (keywordIs(s, "WATERFALL")) {
            becomePrimary(c, 12, index);
        } else if (keywordIs(s, "HEATMAPPARM") || keywordIs(s, "HEATMAP")) {
            // HEATMAP is a prefix of HEATMAPPARM, so the longer keyword has to decide.
            bool binned = !keywordIs(s, "HEATMAPPARM");
            if (c.primaryLevel < 13) {
                becomePrimary(c, 13, index);
                c.heatMapPrimary = 1;
                if (binned) c.binnedHeatMap = 1;
            }
            if (binned && c.uniformScaling &&
                (statementFlag(s, cells::plot::flag::SHOWXBINS) || statementFlag(s, cells::plot::flag::SHOWYBINS))) {
                zor::xpmlog(854, 129);
                // Flags are packed highest bit first: flag 10 would be byte 1, mask 0x20. Both
                // bits are cleared in the statement itself, before its flags can be copied to
                // stmtFlags below.
                s->flags.bytes[cells::plot::flag::SHOWXBINS / 8] &=
                    static_cast<uint8_t>(~(0x80u >> (cells::plot::flag::SHOWXBINS % 8)));
                s->flags.bytes[cells::plot::flag::SHOWYBINS / 8] &=
                    static_cast<uint8_t>(~(0x80u >> (cells::plot::flag::SHOWYBINS % 8)));
            }
        } else if (keywordIs(s, "XAXISTABLE") || keywordIs(s, "YAXISTABLE")) {
            // This branch must precede the axis words, since XAXISTABLE also begins with XAXIS. A
            // missing LOCATION counts as outside.
            if (!cellGiven(s, cells::axistable::cell::LOCATION) ||
                cellOrdinal(s, cells::axistable::cell::LOCATION) == 2)
                c.axisTableOutside = 1;
        } else {
            for (const AxisWord& word : kAxisWords) {
                if (keywordIs(s, word.keyword)) {
                    legendOrAxis = true;
                    censusAxisStatement(run, s, word.axis);
                    break;
                }
            }
        }

        // True only for a statement that has just taken the lead, so the copy is repeated at each
        // change and ends with the final primary's flags.
        if (!legendOrAxis && index == c.primaryIndex) {
            st.stmtFlags = s->flags;
            getAxisTableInfo(s, &st);
        }
    }

    // Parameter bars alone need two lists; any summarised chart adds the other three. Creation
    // waits until the walk is over because either flag may be set by the last statement.
    if (c.parmBar || c.summarisedCategory) {
        st.catResponseVars = kx::createList(run.kxRoot);
        st.catResponseAxis = kx::createList(run.kxRoot);
        if (c.summarisedCategory) {
            st.catStatCodes = kx::createList(run.kxRoot);
            st.catLabelFlags = kx::createList(run.kxRoot);
            st.catLimits = kx::createList(run.kxRoot);
        }
    }
    if (!statementFlag(run.procStatement, cells::proc::flag::NOCYCLEATTRS)) {
        st.autoCycleCode = zor::checkAutoCycle(run.procStatement);
        st.styleIndex = 1;
    }
}

}  // namespace qvplot
