// The UNIFORM= step: the decision table, the axis option texts of setAxisRanges, the widening by
// reference values, and the whole step over a small data set with BY groups.
#include <memory>
#include <string>
#include <vector>

#include "plot/qvplot_axisranges.h"
#include "plot/qvplot_translators.h"
#include "ranges_fixture.h"

namespace zor::rangetest {
namespace {

using qvplot::AxisStatements;
using PlotRun = qvplot::Run;
using qvplot::UniformPlan;
namespace uniform = qvplot::uniform;
namespace axismode = qvplot::axismode;

// These constants belong to two separate number spaces. kUniformCell, kAxisMin and kAxisMax index
// Statement::cells and must stay below its 64 entries, while kByFlag, kGridFlag and kReverseFlag
// are flag numbers for setFlag and stateFlag.
constexpr int kUniformCell = 2;
constexpr int kByFlag = 7;
constexpr int kAxisMin = 9;
constexpr int kAxisMax = 10;
constexpr int kGridFlag = 17;
constexpr int kReverseFlag = 54;

// A statement with zeroed cells.
struct Statement {
    StatementNode node{};
    std::vector<OptionCell> cells = std::vector<OptionCell>(64);
    Statement() {
        // The node points into this object's own vector, so a copied Statement would still refer
        // to the cells of the one it was copied from. Tests therefore keep statements as locals or
        // behind unique_ptr.
        node.cells = cells.data();
        node.cellCount = static_cast<int32_t>(cells.size());
    }
    // Sets the kind together with the value, because a cell left at its zero kind counts as
    // OPTION_NOT_GIVEN whatever its value is. The index k is not range checked.
    void number(int k, double v) {
        cells[k].kind = OPTION_NUMBER;
        cells[k].value.number = v;
    }
};

// Shared fixture for the plan, the option texts and the whole step. It owns the runs and their
// procedure statements until the test ends, so references from newRun and the procStatement
// pointers inside the runs stay valid.
class Uniform : public HostStep {
protected:
    // Builds a run as if the procedure statement had been parsed. A uniformCode of 0 leaves the
    // UNIFORM= cell not given, which is how a test expresses that the option is absent. The caller
    // then shapes the census and state before planning or running the step.
    PlotRun& newRun(bool by, int32_t uniformCode) {
        runs_.push_back(std::make_unique<PlotRun>());
        // The reference survives later calls because the vector holds pointers: when it grows, the
        // pointers move but the Run does not.
        PlotRun& run = *runs_.back();
        procs_.push_back(std::make_unique<Statement>());
        Statement& proc = *procs_.back();
        if (by) setFlag(proc.node.flags, kByFlag);
        if (uniformCode != 0) proc.number(kUniformCell, uniformCode);
        run.procStatement = &proc.node;
        // Derived by hand because no parser runs here: without BY the field stays false even when
        // a UNIFORM= code is given.
        run.census.uniformScaling = by && uniformCode > 1;
        run.kxRoot = root();
        run.streams.axisOptionStream = memoryStream();
        return run;
    }
    // Each call writes to a new stream, so the result holds the text of that call alone even when
    // a state is reused. The axes are passed by value, but the statement nodes behind them are
    // shared, so cells filled in by setAxisRanges are visible to the caller.
    std::string axisText(ProcedureState* state, AxisRanges* ranges, AxisStatements axes, int32_t mode,
                         int32_t integerResponse = 0, int32_t linearBox = 0, int32_t tableOutside = 0) {
        KxObject* out = memoryStream();
        qvplot::setAxisRanges(state, ranges, &axes, out, mode, integerResponse, linearBox, tableOutside);
        return textOf(out);
    }
    // Starts the four pairs so that rangeUnseen holds for them; a test then sets both ends of just
    // the pairs it wants treated as having data.
    static AxisRanges unseen() {
        AxisRanges r{};
        startRange(r.xMin, r.xMax);
        startRange(r.yMin, r.yMax);
        startRange(r.x2Min, r.x2Max);
        startRange(r.y2Min, r.y2Max);
        return r;
    }
    std::vector<std::unique_ptr<PlotRun>> runs_;
    std::vector<std::unique_ptr<Statement>> procs_;
};

// ---- the decision table ----

struct PlanCase {
    const char* what;
    bool by;
    int32_t code;
    // Applied after newRun and before planning, so it may override anything newRun has set.
    void (*shape)(PlotRun&);
    // When true, the expectations after it are not compared, and the zeros in such a row say
    // nothing about the plan.
    bool skip;
    // The code expected in the plan, which can differ from the one given: SCALE (2) becomes 3 when
    // the Y axis has to be dropped.
    int32_t uniformCode;
    // A bit set: 1 collects class values, 2 collects axis ranges. GROUP gives 1, SCALE gives 2,
    // and ALL, or SCALE with group values, gives 3.
    int32_t prePassMode;
    int32_t axisMode;
    bool clearCategories;
    // The axis whose scaling is given up because its categories are ordered by the response;
    // nullptr where no such conflict is expected.
    const char* reducedAxis;
    int32_t linearBox = 0;
};

void scatter(PlotRun&) {}
void verticalBar(PlotRun& r) {
    r.census.summarisedCategory = 1;
    r.census.barChart = 1;
}
// On a vertical bar chart X carries the categories, so ordering them by the response conflicts
// with sharing X. ALL (7) then falls back to 6, while XSCALEGROUP keeps code 4 but is left with
// its class value pass alone: pre-pass mode 1, axis mode 0.
void verticalBarRespX(PlotRun& r) {
    verticalBar(r);
    r.state.catOrder = kCatOrderRespDesc;
    r.state.catOrderAxis = kCatOrderAxisX;
}
// The mirror image of the X case: a horizontal chart has its categories on Y. SCALE falls back
// from 2 to 3, and YSCALE has nothing left to do, so both its modes are 0.
void horizontalBarRespY(PlotRun& r) {
    verticalBar(r);
    r.census.horizontalChart = 1;
    r.state.catOrder = kCatOrderRespAsc;
    r.state.catOrderAxis = kCatOrderAxisY;
}
// Covers group values without UNIFORM=: the code stays 0, yet the step is not skipped and both
// pre-pass bits are set.
void histogramWithGroups(PlotRun& r) {
    r.census.histogramOrDensity = 1;
    r.state.uniformGroupMode = kUniformGroupValues;
}
void fitWithMarkers(PlotRun& r) { r.state.uniformGroupMode = kUniformGroupFitMarkers; }
void groupedScatter(PlotRun& r) { r.state.uniformGroupMode = kUniformGroupValues; }
void dot(PlotRun& r) { r.census.dotChart = 1; }
void fit(PlotRun& r) { r.census.fitSeen = 1; }
// The chart is horizontal, so the linear type on Y applies to the box plot's category axis. The
// plan reports this through horizontalLinearBox and uses axis mode 0.
void horizontalLinearBox(PlotRun& r) {
    r.census.boxPrimary = 1;
    r.census.horizontalChart = 1;
    r.census.linearTypeY = 1;
}
// The box sits on X2, so the linear type on X must not count and the plan keeps axis mode 4.
void verticalBoxOnX2(PlotRun& r) {
    r.census.boxPrimary = 1;
    r.census.boxSecondaryAxis = 1;
    r.census.linearTypeX = 1;  // not the axis the box uses
}
void parmBar(PlotRun& r) { r.census.parmBar = 1; }

// Checks planUniformStep by itself, with no data set or pre-pass, so a failure here lies in the
// decision and not in the collected ranges. Expected codes and modes are plain numbers, so
// renumbering the constants shows up as a failure.
TEST_F(Uniform, PlansOfTheUniformStep) {
    const std::vector<PlanCase> cases = {
        {"no BY, no group values", false, 0, scatter, true, 0, 0, 0, false, nullptr},
        {"BY with GROUP on a bar chart", true, uniform::kGroup, verticalBar, false, 1, 1, 0, true, nullptr},
        {"BY with SCALE on a scatter plot", true, uniform::kScale, scatter, false, 2, 2, 0, false, nullptr},
        {"BY with SCALE and group values", true, uniform::kScale, groupedScatter, false, 2, 3, 0, false, nullptr},
        {"BY with ALL on a vertical bar chart", true, uniform::kAll, verticalBar, false, 7, 3, 4, false, nullptr},
        {"ALL with X ordered by the response", true, uniform::kAll, verticalBarRespX, false, 6, 3, 4, true, "X"},
        {"XSCALEGROUP with X ordered by the response", true, uniform::kXScaleGroup, verticalBarRespX, false, 4, 1, 0,
         false, "X"},
        {"SCALE on a horizontal chart ordered on Y", true, uniform::kScale, horizontalBarRespY, false, 3, 2, 3, true,
         "Y"},
        {"YSCALE on a horizontal chart ordered on Y", true, uniform::kYScale, horizontalBarRespY, false, 5, 0, 0,
         false, "Y"},
        {"YSCALEGROUP on a horizontal chart ordered on Y", true, uniform::kYScaleGroup, horizontalBarRespY, false, 6,
         1, 0, false, "Y"},
        {"YSCALE on a vertical bar chart", true, uniform::kYScale, verticalBar, false, 5, 2, 4, true, nullptr},
        {"XSCALE on a vertical bar chart", true, uniform::kXScale, verticalBar, false, 3, 2, 4, false, nullptr},
        {"no UNIFORM=, histogram with group values", true, 0, histogramWithGroups, false, 0, 3, 1, false, nullptr},
        {"no UNIFORM=, fit with markers", true, 0, fitWithMarkers, false, 0, 1, 0, false, nullptr},
        {"UNIFORM= without BY and group values", false, uniform::kScale, groupedScatter, false, 2, 3, 0, false,
         nullptr},
        {"UNIFORM= without BY and no group values", false, uniform::kScale, scatter, true, 0, 0, 0, false, nullptr},
        {"a DOT plot", true, uniform::kScale, dot, false, 2, 2, 2, false, nullptr},
        {"a fit plot", true, uniform::kAll, fit, false, 7, 3, 1, false, nullptr},
        {"a parameter bar chart", true, uniform::kScale, parmBar, false, 2, 2, 4, false, nullptr},
        {"a horizontal box plot with a linear category axis", true, uniform::kScale, horizontalLinearBox, false, 2, 2,
         0, false, nullptr, 1},
        {"a vertical box plot on X2 whose X is linear", true, uniform::kScale, verticalBoxOnX2, false, 2, 2, 4, false,
         nullptr},
    };
    for (const PlanCase& c : cases) {
        // A new run per row keeps the census and state changes of one shape from reaching the
        // next.
        PlotRun& run = newRun(c.by, c.code);
        c.shape(run);
        const UniformPlan plan = qvplot::planUniformStep(run);
        EXPECT_EQ(plan.skip, c.skip) << c.what;
        if (c.skip) continue;
        EXPECT_EQ(plan.uniformCode, c.uniformCode) << c.what;
        EXPECT_EQ(plan.prePassMode, c.prePassMode) << c.what;
        EXPECT_EQ(plan.uniformAxisMode, c.axisMode) << c.what;
        EXPECT_EQ(plan.clearCategories, c.clearCategories) << c.what;
        EXPECT_EQ(plan.horizontalLinearBox, c.linearBox) << c.what;
        if (c.reducedAxis == nullptr) {
            EXPECT_EQ(plan.reducedAxis, nullptr) << c.what;
        } else {
            // ASSERT leaves the whole test, so a missing axis name here also stops the rows that
            // follow from being checked.
            ASSERT_NE(plan.reducedAxis, nullptr) << c.what;
            EXPECT_STREQ(plan.reducedAxis, c.reducedAxis) << c.what;
        }
    }
}

// ---- axis option texts ----

TEST_F(Uniform, FixedViewRangesWithoutAxisStatements) {
    ProcedureState* state = newState();
    AxisRanges r = unseen();
    r.xMin = 1;
    r.xMax = 5;
    r.yMin = -3;
    r.yMax = 20.25;
    // Both ends are printed with six decimals, and the unseen X2 and Y2 pairs add no text.
    EXPECT_EQ(axisText(state, &r, {}, axismode::kNone),
              " xaxisopts=( type=linear linearopts=( viewmin=1.000000 viewmax=5.000000))"
              " yaxisopts=( type=linear linearopts=( viewmin=-3.000000 viewmax=20.250000))");
    // The text goes to two places: the output stream gets the axes joined together, and the state
    // keeps a stream per axis that was written.
    EXPECT_NE(state->axisOptStreamX, nullptr);
    EXPECT_NE(state->axisOptStreamY, nullptr);
    EXPECT_EQ(state->axisOptStreamX2, nullptr);  // no range, no statement, no dynamic axis: nothing
    EXPECT_EQ(textOf(state->axisOptStreamX), " xaxisopts=( type=linear linearopts=( viewmin=1.000000 viewmax=5.000000))");

    // time values (seconds) on X2 are written the same way
    AxisRanges t = unseen();
    t.x2Min = 1704067200;
    t.x2Max = 1706745600;
    EXPECT_EQ(axisText(newState(), &t, {}, axismode::kNone),
              " x2axisopts=( type=linear linearopts=( viewmin=1704067200.000000 viewmax=1706745600.000000))");
}

// In these modes the limits are the names __VIEWMIN__ and __VIEWMAX__, with a 2 added for the
// secondary axis, instead of numbers. Texts come in the order X, Y, X2, Y2, and spacing is
// compared exactly.
TEST_F(Uniform, DynamicAxesByMode) {
    struct Case {
        const char* what;
        int32_t mode;
        int32_t integer;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"vertical category axis", axismode::kVertical, 0,
         " xaxisopts=( type=discrete discreteopts=(tickvaluefitpolicy=SplitRotate tickValueList=_ticklist_ "
         "tickValueListPolicy=Union))"
         " yaxisopts=( type=linear linearopts=( viewmin=__VIEWMIN__ viewmax=__VIEWMAX__))"
         " x2axisopts=( type=discrete discreteopts=(tickvaluefitpolicy=SplitRotate tickValueList=_ticklist_ "
         "tickValueListPolicy=Union))"
         " y2axisopts=( type=linear linearopts=( viewmin=__VIEWMIN2__ viewmax=__VIEWMAX2__))"},
        {"response on Y with an integer response", axismode::kResponse, 1,
         " yaxisopts=( type=linear linearopts=( Integer=true viewmin=__VIEWMIN__ viewmax=__VIEWMAX__))"
         " y2axisopts=( type=linear linearopts=( Integer=true viewmin=__VIEWMIN2__ viewmax=__VIEWMAX2__))"},
        {"DOT plot", axismode::kDot, 0,
         " xaxisopts=( type=linear linearopts=( viewmin=__VIEWMIN__ viewmax=__VIEWMAX__))"
         " yaxisopts=( type=discrete discreteopts=( tickValueList=_ticklist_ tickValueListPolicy=Union) reverse=true "
         "griddisplay=on)"
         " x2axisopts=( type=linear linearopts=( viewmin=__VIEWMIN2__ viewmax=__VIEWMAX2__))"
         " y2axisopts=( type=discrete discreteopts=( tickValueList=_ticklist_ tickValueListPolicy=Union) reverse=true "
         "griddisplay=on)"},
        {"horizontal category axis", axismode::kHorizontal, 0,
         " xaxisopts=( type=linear linearopts=( viewmin=__VIEWMIN__ viewmax=__VIEWMAX__))"
         " yaxisopts=( type=discrete discreteopts=( tickValueList=_ticklist_ tickValueListPolicy=Union) reverse=true)"
         " x2axisopts=( type=linear linearopts=( viewmin=__VIEWMIN2__ viewmax=__VIEWMAX2__))"
         " y2axisopts=( type=discrete discreteopts=( tickValueList=_ticklist_ tickValueListPolicy=Union) "
         "reverse=true)"},
    };
    for (const Case& c : cases) {
        AxisRanges r = unseen();
        EXPECT_EQ(axisText(newState(), &r, {}, c.mode, c.integer), c.expected) << c.what;
    }
    // a known range makes no difference to a dynamic axis
    AxisRanges r = unseen();
    // The 0 to 9 range must not appear in the text, since the response mode writes the limit names
    // even when the pair is known.
    r.yMin = 0;
    r.yMax = 9;
    ProcedureState* state = newState();
    EXPECT_EQ(axisText(state, &r, {}, axismode::kResponse),
              " yaxisopts=( type=linear linearopts=( viewmin=__VIEWMIN__ viewmax=__VIEWMAX__))"
              " y2axisopts=( type=linear linearopts=( viewmin=__VIEWMIN2__ viewmax=__VIEWMAX2__))");
    // The response mode leaves X alone, and X has neither a range nor a statement here, so no
    // stream is created for it.
    EXPECT_EQ(state->axisOptStreamX, nullptr);
}

TEST_F(Uniform, ResponseOrderAndLabelFitTexts) {
    // Category order and label fit are independent additions: the order goes to the axis in
    // catOrderAxis and comes first, and the split policy goes to the axis of the axis table.
    ProcedureState* state = newState();
    state->catOrder = kCatOrderRespDesc;
    state->catOrderAxis = kCatOrderAxisX2;
    state->axisTableColAxis = 1;
    state->maxLabelLenX = 12;
    state->maxLabelLenY = 3;
    AxisRanges r = unseen();
    EXPECT_EQ(axisText(state, &r, {}, axismode::kNone),
              " x2axisopts=(discreteOpts=(sortOrder=_InternalData)) xaxisopts=(labelFitPolicy=Split)");
    // an axis table in a cell of its own: no label fit
    EXPECT_EQ(axisText(state, &r, {}, axismode::kNone, 0, 0, 1), " x2axisopts=(discreteOpts=(sortOrder=_InternalData))");

    // A second state without a category order shows the label fit text alone, here for a row axis
    // table on Y2 and with equal label lengths.
    ProcedureState* rows = newState();
    rows->axisTableRowAxis = 2;
    rows->maxLabelLenX = 4;
    rows->maxLabelLenY = 4;
    EXPECT_EQ(axisText(rows, &r, {}, axismode::kNone), " y2axisopts=(labelFitPolicy=Split)");
}

TEST_F(Uniform, AxisStatementsTakeTheSharedRangeWhereTheyGiveNone) {
    ProcedureState* state = newState();
    Statement xaxis;
    xaxis.number(kAxisMin, 0);
    setFlag(xaxis.node.flags, kReverseFlag);
    Statement yaxis;
    AxisRanges r = unseen();
    r.xMin = 2;
    r.xMax = 8;
    // The returned text is ignored; what matters is what the call leaves behind in the statement
    // cells and in the state's flags.
    axisText(state, &r, {&xaxis.node, &yaxis.node, nullptr, nullptr}, axismode::kDot);
    EXPECT_EQ(xaxis.cells[kAxisMin].value.number, 0);  // its own MIN= stays
    EXPECT_EQ(xaxis.cells[kAxisMax].kind, OPTION_NUMBER);
    // MAX= was not given, so it takes the upper end of the shared range, 8, while the lower end,
    // 2, gives way to the statement's own 0.
    EXPECT_EQ(xaxis.cells[kAxisMax].value.number, 8);
    EXPECT_EQ(yaxis.cells[kAxisMin].kind, OPTION_NOT_GIVEN);  // no range: nothing filled
    // the flags of the last statement stay in the copy: GRID set for the DOT plot's Y axis, REVERSE
    // flipped for the translation and then restored
    EXPECT_TRUE(stateFlag(state, kGridFlag));
    EXPECT_FALSE(stateFlag(state, kReverseFlag));
}

// Reference values stretch a pair at both ends: 7 and -2 turn 0 to 5 into -2 to 7. The Y value 100
// checks that a pair must already have a data range to be widened.
TEST_F(Uniform, ReferenceValuesWidenThePairs) {
    ProcedureState* state = newState();
    state->refValuesX = list();
    addDouble(state->refValuesX, 7);
    addDouble(state->refValuesX, -2);
    state->refValuesY = list();
    addDouble(state->refValuesY, 100);
    AxisRanges r = unseen();
    r.xMin = 0;
    r.xMax = 5;
    qvplot::evalRefValues(state, &r);
    EXPECT_EQ(r.xMin, -2);
    EXPECT_EQ(r.xMax, 7);
    // A pair without a data range gets none from reference values alone.
    EXPECT_TRUE(rangeUnseen(r.yMin, r.yMax));
    EXPECT_TRUE(rangeUnseen(r.x2Min, r.x2Max));
}

// ---- the whole step ----

class UniformStep : public Uniform {
protected:
    // Two BY groups by region, with x feeding the X pair (0x08) and y the Y pair (0x04). Neither
    // group holds both ends of x: East covers 1 to 2 and West 3 to 5, so a correct shared range
    // proves that the groups were combined. The category column is bound but not yet chosen as
    // category variable.
    PlotRun& salesRun(int32_t code) {
        write("sales.csv",
              "region,x,y,cat\n"
              "East,1,10,B\n"
              "East,2,4,A\n"
              "West,5,-3,B\n"
              "West,3,20,C\n");
        PlotRun& run = newRun(true, code);
        ProcedureState* state = &run.state;
        state->inputDataSet = open("sales");
        byGroups(state->inputDataSet, {1});
        bindColumns(state, {2, 3, 4});
        usage(state, "x", 0x08);
        usage(state, "y", 0x04);
        return run;
    }
};

// The limits span both groups: x runs from East's 1 to West's 5, while y takes both -3 and 20 from
// West.
TEST_F(UniformStep, ScaleOnAScatterPlotWritesFixedRanges) {
    PlotRun& run = salesRun(uniform::kScale);
    ASSERT_TRUE(qvplot::runUniformStep(run));
    EXPECT_EQ(run.census.uniformCode, uniform::kScale);
    EXPECT_EQ(run.census.uniformAxisMode, axismode::kNone);
    EXPECT_EQ(run.ranges.byGroupCount, 2);
    EXPECT_EQ(textOf(run.streams.axisOptionStream),
              " xaxisopts=( type=linear linearopts=( viewmin=1.000000 viewmax=5.000000))"
              " yaxisopts=( type=linear linearopts=( viewmin=-3.000000 viewmax=20.000000))");
}

TEST_F(UniformStep, YScaleOnAVerticalBarChartSharesOnlyTheResponseAxis) {
    PlotRun& run = salesRun(uniform::kYScale);
    run.census.summarisedCategory = 1;
    // The number and the name identify the same column, so they have to be changed together.
    run.state.catVarNum = 4;
    run.state.catVarName = handle("cat");
    ASSERT_TRUE(qvplot::runUniformStep(run));
    EXPECT_EQ(run.census.uniformAxisMode, axismode::kVertical);
    ASSERT_NE(run.state.catValuesChar, nullptr);
    // The list must exist but be empty, which is why the pointer is asserted before it is counted.
    EXPECT_EQ(count(run.state.catValuesChar), 0);  // the categories are not shared
    // the summary statistics fill the pairs later; the options are the dynamic ones
    EXPECT_TRUE(rangeUnseen(run.ranges.yMin, run.ranges.yMax));
    EXPECT_EQ(textOf(run.streams.axisOptionStream),
              " xaxisopts=( type=discrete discreteopts=(tickvaluefitpolicy=SplitRotate tickValueList=_ticklist_ "
              "tickValueListPolicy=Union))"
              " yaxisopts=( type=linear linearopts=( viewmin=__VIEWMIN__ viewmax=__VIEWMAX__))"
              " x2axisopts=( type=discrete discreteopts=(tickvaluefitpolicy=SplitRotate tickValueList=_ticklist_ "
              "tickValueListPolicy=Union))"
              " y2axisopts=( type=linear linearopts=( viewmin=__VIEWMIN2__ viewmax=__VIEWMAX2__))");
}

// SCALE asks for both axes, but X is ordered by the response, so the step reports the conflict
// once and carries on with YSCALE instead of failing.
TEST_F(UniformStep, XScaleKeepsTheCategoriesAndAConflictIsReported) {
    PlotRun& run = salesRun(uniform::kScale);
    run.census.summarisedCategory = 1;
    run.state.catVarNum = 4;
    run.state.catVarName = handle("cat");
    run.state.catOrder = kCatOrderRespDesc;
    run.state.catOrderAxis = kCatOrderAxisX;
    ASSERT_TRUE(qvplot::runUniformStep(run));
    EXPECT_EQ(messages(854, 85), 1);
    EXPECT_EQ(run.census.uniformCode, uniform::kYScale);
    EXPECT_EQ(count(run.state.catValuesChar), 0);  // YSCALE on a vertical chart
    const std::string text = textOf(run.streams.axisOptionStream);
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test:
    // the sort order text has to come before the other axis options.
    EXPECT_EQ(text.rfind(" xaxisopts=(discreteOpts=(sortOrder=_InternalData))", 0), 0u) << text;
}

// The pre-pass still runs for GROUP, as the group count of 2 shows, but no axis text results and
// the category list ends up empty.
TEST_F(UniformStep, GroupOnlyCollectsAndWritesNoAxisOptions) {
    PlotRun& run = salesRun(uniform::kGroup);
    run.census.uniformScaling = 0;  // UNIFORM=GROUP is not uniform scaling
    run.census.summarisedCategory = 1;
    run.state.catVarNum = 4;
    run.state.catVarName = handle("cat");
    ASSERT_TRUE(qvplot::runUniformStep(run));
    EXPECT_EQ(textOf(run.streams.axisOptionStream), "");
    EXPECT_EQ(count(run.state.catValuesChar), 0);
    EXPECT_EQ(run.ranges.byGroupCount, 2);
}

}  // namespace
}  // namespace zor::rangetest
