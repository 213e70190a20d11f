// QVPANEL end to end through the in-process runner: row and column axis tables (their exact
// inner margins, options and messages) and panels ordered by a statistic of the response, with
// and without BY groups.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "panel_steps.h"

namespace {

using minihost::RunResult;
using minihost::StepResult;
using nlohmann::json;
using qvpanel_e2e::ids;
using qvpanel_e2e::MessageId;
using qvpanel_e2e::runProgram;

// The whole template of a PANELBY A step over the grid data with one scatter plot of Y by X,
// followed by the given text in the prototype.
std::string gridTemplate(const std::string& afterPlot) {
    // The result is compared as a whole string, so every space and semicolon counts. The adjacent
    // literals join into one with no line breaks, and afterPlot lands between the semicolon that
    // ends the ScatterPlot statement and the first endlayout. Callers pass complete statements,
    // closing semicolon included.
    return "define statgraph qvpanel;dynamic _xviewmin_ _xviewmax_ _yviewmin_ _yviewmax_;"
           "dynamic _x2viewmin_ _x2viewmax_ _y2viewmin_ _y2viewmax_;dynamic _panelnumber_ __byline__;"
           "begingraph / collation=binary;layout datapanel classvars=( A) / sparse=false includeMissingClass=false "
           "rowDataRange=unionall columnDataRange=unionall panelNumber=_panelnumber_ cellHeightMin=2px "
           "cellWidthMin=2px start=TopLeft columns=2 rows=1"
           " rowAxisOpts=( display=all altdisplay=all linearOpts=( viewmin=_yviewmin_ viewmax=_yviewmax_))"
           " columnAxisOpts=( display=all altdisplay=all linearOpts=( viewmin=_xviewmin_ viewmax=_xviewmax_))"
           " row2AxisOpts=( display=all altdisplay=all linearOpts=( viewmin=_y2viewmin_ viewmax=_y2viewmax_))"
           " column2AxisOpts=( display=all altdisplay=all linearOpts=( viewmin=_x2viewmin_ viewmax=_x2viewmax_));"
           "layout prototype / __QVPROC wallDisplay=(fill outline);"
           "ScatterPlot X=X Y=Y / subpixel=off primary=true LegendLabel=\"Y\" NAME=\"SCATTER\";" +
           afterPlot + "endlayout;endlayout;endgraph;end;";
}

// The text of the template from the first inner margin to the end of the last.
std::string margins(const std::string& text) {
    // The search runs forward for the opening and backward for the closing, so several margins
    // come back as one string together with whatever stands between them. "EndInnerMargin" also
    // contains the searched word, but an opening always comes before its own closing, so the first
    // hit is the opening.
    const size_t from = text.find("InnerMargin");
    const size_t to = text.rfind("EndInnerMargin;");
    // A template without margins gives an empty string, which then fails the comparison in the
    // test. Without this check, substr would throw when the start is npos.
    if (from == std::string::npos || to == std::string::npos) return {};
    // 15 is the length of "EndInnerMargin;", semicolon included. substr takes a length rather than
    // an end position, hence the subtraction of from.
    return text.substr(from, to + 15 - from);
}

// The reference returned points into the result passed in, so callers must keep the RunResult in a
// named variable; passing a temporary would leave the reference dangling.
const StepResult& onlyStep(const RunResult& result) {
    // Static, because the reference to it outlives the call when the run produced no step.
    static const StepResult none{};
    // An EXPECT, since the ASSERT macros return without a value and do not compile in a function
    // that returns one. With two or more steps the check fails, but the first step is still handed
    // back.
    EXPECT_EQ(result.steps.size(), 1u) << result.log;
    return result.steps.empty() ? none : result.steps[0];
}

// Two variables in one statement share a single InnerMargin and get one AxisTable each, in the
// order listed. The X= role of both is the x variable of the scatter plot. The whole template is
// compared here, while the parameterized cases below look at the margins alone.
TEST(QvpanelAxisTables, ColumnTableOfTwoVariablesWithoutOptions) {
    RunResult result = runProgram("proc qvpanel data=grid; panelby A; scatter x=X y=Y; colaxistable A B; run;");
    const StepResult& step = onlyStep(result);
    EXPECT_EQ(step.returnCode, 0) << step.log;
    EXPECT_TRUE(ids(step).empty()) << step.log;
    // ASSERT stops the test before templates[0] is read from an empty list.
    ASSERT_EQ(step.templates.size(), 1u);
    EXPECT_EQ(step.templates[0],
              gridTemplate("InnerMargin / align=bottom opaque=true; "
                           " AxisTable Value=A X=X / labelPosition=min Display=(Label);"
                           " AxisTable Value=B X=X / labelPosition=min Display=(Label);"
                           " EndInnerMargin;"));
    EXPECT_EQ(step.renders.size(), 1u);
}

struct TableCase {
    // Becomes the last part of the test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::string statements;  // after "panelby A; scatter x=X y=Y;"
    std::string margin;      // the inner margins written
    // The complete list expected, in order; an empty list means that the step may log no message
    // that ids() reports.
    std::vector<MessageId> messages;
};

class QvpanelAxisTableOptions : public testing::TestWithParam<TableCase> {};

TEST_P(QvpanelAxisTableOptions, WriteTheirInnerMargin) {
    const TableCase& c = GetParam();
    // The statements go in ahead of " run;", so each case has to end its own text with a
    // semicolon.
    RunResult result = runProgram("proc qvpanel data=grid; panelby A; scatter x=X y=Y; " + c.statements + " run;");
    const StepResult& step = onlyStep(result);
    // Holds for the cases that expect messages too: a replaced statistic or a dropped option is
    // reported, yet the step still succeeds.
    EXPECT_EQ(step.returnCode, 0) << step.log;
    EXPECT_EQ(ids(step), c.messages) << step.log;
    ASSERT_EQ(step.templates.size(), 1u);
    // Only the margins are compared, so differences elsewhere in the template do not fail these
    // cases.
    EXPECT_EQ(margins(step.templates[0]), c.margin);
}

// Column tables go to the bottom with an X= role and row tables to the right with a Y= role,
// unless POSITION= moves them. Display starts as (Label); NOLABEL turns it into (Values), and a
// title adds Header, so "label title" gives ( Header Label Values). Separate statements open
// separate margins, as the last case shows with its bottom and left ones.
const TableCase kTableCases[] = {
    {"RowTableOnTheRight", "rowaxistable X;",
     "InnerMargin / align=right opaque=true;  AxisTable Value=X Y=Y / labelPosition=min Display=(Label); EndInnerMargin;",
     {}},
    {"SeparatorAfterOpaque", "colaxistable Y / separator;",
     "InnerMargin / align=bottom opaque=true Separator=true;  AxisTable Value=Y X=X / labelPosition=min "
     "Display=(Label); EndInnerMargin;",
     {}},
    {"PositionTop", "colaxistable Y / position=top;",
     "InnerMargin / align=top opaque=true;  AxisTable Value=Y X=X / labelPosition=min Display=(Label); EndInnerMargin;",
     {}},
    {"ReversedColumnAxisPutsTheLabelAtMax", "colaxis reverse; colaxistable Y;",
     "InnerMargin / align=bottom opaque=true;  AxisTable Value=Y X=X / labelPosition=max Display=(Label); "
     "EndInnerMargin;",
     {}},
    {"LabelPositionTop", "rowaxistable Y / labelpos=top;",
     "InnerMargin / align=right opaque=true;  AxisTable Value=Y Y=Y / labelPosition=max Display=(Label); EndInnerMargin;",
     {}},
    {"NoLabelShowsValues", "colaxistable Y / nolabel;",
     "InnerMargin / align=bottom opaque=true;  AxisTable Value=Y X=X / labelPosition=min Display=(Values); "
     "EndInnerMargin;",
     {}},
    {"NoLabelWithTitle", "colaxistable Y / nolabel title=\"T\";",
     "InnerMargin / align=bottom opaque=true;  AxisTable Value=Y X=X / HeaderLabel=\"T\" labelPosition=min "
     "Display=( Header Values); EndInnerMargin;",
     {}},
    {"LabelWithTitle", "colaxistable Y / label title=\"T\";",
     "InnerMargin / align=bottom opaque=true;  AxisTable Value=Y X=X / HeaderLabel=\"T\" labelPosition=min "
     "Display=( Header Label Values); EndInnerMargin;",
     {}},
    // Quoted user texts are cleaned: a double quote cannot end the template string.
    {"QuotedTextsAreCleaned", "colaxistable Y / title='a\"b' name='n\"1' label='c\"d';",
     "InnerMargin / align=bottom opaque=true;  AxisTable Value=Y X=X / HeaderLabel=\"a(*ESC*){unicode '0022'x}b\" "
     "labelPosition=min NAME=\"n(*ESC*){unicode '0022'x}1\" Display=( Header Label Values) "
     "Label=\"c(*ESC*){unicode '0022'x}d\"; EndInnerMargin;",
     {}},
    {"PadSidesAndAlignmentsOfARowTable", "rowaxistable Y / pad=(left=5px right=2) labeljustify=left valuehalign=center;",
     "InnerMargin / align=right opaque=true;  AxisTable Value=Y Y=Y / labelPosition=min ValueHalign=Center "
     "LabelJustify=Left pad=( left=5px right=2) Display=(Label); EndInnerMargin;",
     {}},
    {"ClassWithItsOrderAndAMean", "colaxistable Y / class=B classorder=reversedata stat=mean;",
     "InnerMargin / align=bottom opaque=true;  AxisTable Value=Y X=X / labelPosition=min Class=B "
     "classorder=reversedata stat=mean Display=(Label); EndInnerMargin;",
     {}},
    {"FrequencyOfAPlainTableIsASum", "colaxistable Y / stat=freq;",
     "InnerMargin / align=bottom opaque=true;  AxisTable Value=Y X=X / labelPosition=min stat=sum Display=(Label); "
     "EndInnerMargin;",
     {{854, 101}}},
    {"ColourGroupWithoutMapIsARole", "colaxistable Y / colorgroup=B;",
     "InnerMargin / align=bottom opaque=true;  AxisTable Value=Y X=X / labelPosition=min colorGroup=B "
     "Display=(Label); EndInnerMargin;",
     {}},
    {"TextGroupWithoutMapIsDropped", "colaxistable Y / textgroup=B;",
     "InnerMargin / align=bottom opaque=true;  AxisTable Value=Y X=X / labelPosition=min Display=(Label); "
     "EndInnerMargin;",
     {{854, 109}}},
    {"EmptyVariableListClosesAtOnce", "colaxistable Y; rowaxistable X / position=left;",
     "InnerMargin / align=bottom opaque=true;  AxisTable Value=Y X=X / labelPosition=min Display=(Label); "
     "EndInnerMargin;InnerMargin / align=left opaque=true;  AxisTable Value=X Y=Y / labelPosition=min "
     "Display=(Label); EndInnerMargin;",
     {}},
};

INSTANTIATE_TEST_SUITE_P(Statements, QvpanelAxisTableOptions, testing::ValuesIn(kTableCases),
                         [](const testing::TestParamInfo<TableCase>& info) { return info.param.name; });

// ---- panels ordered by a statistic ----

// The class values of the panels of each graph, in drawing order.
std::vector<json> panelCells(const StepResult& step) {
    std::vector<json> cells;
    // One entry per render, so a step with BY groups gives one per group. A missing key yields a
    // JSON null here, which shows up as a failed comparison rather than an exception.
    for (const std::string& r : step.renders) cells.push_back(json::parse(r)["panels"]["cells"]);
    return cells;
}

struct SortCase {
    const char* name;
    std::string program;
    // Each entry is a list of panels and each panel a list of its class values:
    // [["b"],["c"],["a"]] is one graph with three panels of one class variable.
    std::vector<json> cells;  // per graph
};

class QvpanelStatisticOrder : public testing::TestWithParam<SortCase> {};

TEST_P(QvpanelStatisticOrder, DrawsThePanelsInStatisticOrder) {
    const SortCase& c = GetParam();
    RunResult result = runProgram(c.program);
    const StepResult& step = onlyStep(result);
    EXPECT_EQ(step.returnCode, 0) << step.log;
    EXPECT_TRUE(ids(step).empty()) << step.log;
    // One template serves all graphs of the step: the BY case expects two sets of cells but still
    // a single template.
    ASSERT_EQ(step.templates.size(), 1u);
    // The same clause is expected for each statistic and direction, so it cannot reveal a wrong
    // order; the comparison of the cells does that.
    EXPECT_NE(step.templates[0].find("sortorder=(_cls_1=_InternalData )"), std::string::npos) << step.templates[0];
    // The number of graphs is compared along with the panel order, so a missing or extra BY group
    // fails as well.
    EXPECT_EQ(panelCells(step), c.cells);
}

// Teams: a has scores 4, 6, 8 (mean 6, median 6), b 1, 1, 1, 2 (mean 1.25, median 1),
// c 2, 4, 0 (mean 2, median 2); region N: a 5, b 1, c 3; region S: a 8, b 1.5, c 0.
const SortCase kSortCases[] = {
    {"AscendingMean", "proc qvpanel data=teams; panelby Team / sort=ascmean; scatter x=X y=Score; run;",
     {json::parse(R"([["b"],["c"],["a"]])")}},
    {"DescendingMean", "proc qvpanel data=teams; panelby Team / sort=descmean; scatter x=X y=Score; run;",
     {json::parse(R"([["a"],["c"],["b"]])")}},
    {"DescendingMedian", "proc qvpanel data=teams; panelby Team / sort=descmedian; scatter x=X y=Score; run;",
     {json::parse(R"([["a"],["c"],["b"]])")}},
    // Equal counts keep the ascending order of the classes.
    {"AscendingFrequency", "proc qvpanel data=teams; panelby Team / sort=ascfreq; scatter x=X y=Score; run;",
     {json::parse(R"([["a"],["c"],["b"]])")}},
    {"DescendingFrequency", "proc qvpanel data=teams; panelby Team / sort=descfreq; scatter x=X y=Score; run;",
     {json::parse(R"([["b"],["a"],["c"]])")}},
    // Each BY group orders its own panels by its own means.
    {"MeanWithinEachByGroup", "proc qvpanel data=teams; by Region; panelby Team / sort=ascmean; scatter x=X y=Score; run;",
     {json::parse(R"([["b"],["c"],["a"]])"), json::parse(R"([["c"],["b"],["a"]])")}},
    // The statistic the bars show, with their WEIGHT= and FREQ=. wteams: a 1 and 9 (mean 5), b 2
    // weighing 3 and 10 (mean 6, weighted 4), c 5.5.
    {"MeanOfTheBars", "proc qvpanel data=wteams; panelby Team / sort=descmean; vbar Q / response=Score stat=mean; run;",
     {json::parse(R"([["b"],["c"],["a"]])")}},
    {"WeightedMean", "proc qvpanel data=wteams; panelby Team / sort=descmean; vbar Q / response=Score stat=mean weight=W; run;",
     {json::parse(R"([["c"],["a"],["b"]])")}},
    {"MeanWithFrequencies", "proc qvpanel data=wteams; panelby Team / sort=descmean; vbar Q / response=Score stat=mean freq=F; run;",
     {json::parse(R"([["c"],["a"],["b"]])")}},
    // Counts with FREQ=: a 2, b 4, c 1 (without it a and b tie at 2).
    {"FrequencyWithFrequencies", "proc qvpanel data=wteams; panelby Team / sort=descfreq; vbar Q / response=Score freq=F; run;",
     {json::parse(R"([["b"],["a"],["c"]])")}},
};

// Ties and weights decide several of these orders. Teams a and c both count 3 against 4 for b, so
// ascending gives a, c, b and descending b, a, c: the tie stays ascending in both directions. For
// wteams the plain mean puts b first with 6, but its weighted mean (2*3 + 10*1) / 4 = 4 drops it
// behind c with 5.5 and a with 5.
INSTANTIATE_TEST_SUITE_P(Steps, QvpanelStatisticOrder, testing::ValuesIn(kSortCases),
                         [](const testing::TestParamInfo<SortCase>& info) { return info.param.name; });

}  // namespace
