// QVPANEL's statements besides plots, end to end through the in-process runner: the text each
// writes into the prototype layout or the panel layout, its messages and return code.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <filesystem>

#include <unistd.h>

#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "panel/qvpanl_entry.h"
#include "panel_steps.h"

namespace {

using minihost::RunResult;
using minihost::StepResult;
using qvpanel_e2e::ids;
using qvpanel_e2e::prototypeOf;
using qvpanel_e2e::MessageId;
using qvpanel_e2e::runProgram;

// Runs a step that must end 0 with the given messages and at least one render; its template.
std::string finishedTemplate(const std::string& program, const std::vector<MessageId>& messages) {
    // The third argument of runProgram is derived from the expected messages, so a case that lists
    // 990/73, such as TickValuesOnAnUnsetAxisTwiceAndHint, sets it without needing a field of its
    // own. Every other case passes false.
    const bool crowded = std::find(messages.begin(), messages.end(), MessageId{990, 73}) != messages.end();
    RunResult result = runProgram(program, {}, crowded);
    // ASSERT macros can only be used in a function returning void, so a wrong step count is
    // recorded with ADD_FAILURE and an empty template goes back. The caller then carries on and
    // compares against that empty text.
    if (result.steps.size() != 1u) {
        ADD_FAILURE() << result.log;
        return {};
    }
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    // The whole list is compared, order included, so an unexpected note or one given twice fails
    // the case. RefLineLabelVariableWithNumbersNotedOnce relies on this: two values, but 860/87
    // once.
    EXPECT_EQ(ids(step), messages) << step.log;
    EXPECT_GE(step.renders.size(), 1u);
    // Exactly one template is required, because the callers compare a single text and could not
    // tell which of several it came from.
    if (step.templates.size() != 1u) {
        ADD_FAILURE() << step.log;
        return {};
    }
    return step.templates[0];
}

// The text that the common scatter statement becomes. PanelLines puts it in front of each expected
// text, so a change to how scatter plots are written is made here and not in the cases.
const std::string kScatter =
    "ScatterPlot X=Height Y=Weight / subpixel=off primary=true LegendLabel=\"Weight\" NAME=\"SCATTER\";";

// Statements written into the prototype after the scatter plot, with the messages they give.
struct LineCase {
    // Becomes the last part of the gtest name, so it must be unique within its array and hold only
    // letters, digits and underscores.
    const char* name;
    // The place of these statements depends on the suite: PanelLines, PanelLegends and PanelInsets
    // run them after the scatter plot, whereas PanelGradientLegends runs them before it.
    std::string statements;  // after "scatter x=Height y=Weight;"
    // What this is compared with also depends on the suite: the rest of the prototype in
    // PanelLines, the DiscreteLegend statements in PanelLegends, the inset options in PanelInsets
    // and the side bars in PanelGradientLegends.
    std::string expected;    // the prototype after the scatter plot
    // In the order the step gives them; an empty list demands a step without messages.
    std::vector<MessageId> messages;
};

// The fixture holds no state and exists to give the suite its name and parameter type. The plain
// TEST cases of the same name do not clash with it, since the parameterized ones are registered
// under Statements/PanelLines.
class PanelLines : public testing::TestWithParam<LineCase> {};

TEST_P(PanelLines, WriteTheirStatements) {
    const LineCase& c = GetParam();
    const std::string t = finishedTemplate("proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; " + c.statements + " run;", c.messages);
    // Equality over the whole prototype also proves that nothing else was written after the
    // scatter plot, which a search for the expected text would not show.
    EXPECT_EQ(prototypeOf(t), kScatter + c.expected);
}

// Each REFLINE value becomes a ReferenceLine of its own, on y unless axis=x is given, and
// clip=true stands unless NOCLIP is given. Numbers are written bare and texts quoted, with an
// inner double quote turned into the unicode escape. A label list is matched by position: values 1
// 2 3 with label=('a') give "a", "" and "". Options come out in the writer's fixed order, not the
// program's, which is why Family precedes Size although size was given first.
const LineCase kLineCases[] = {
    {"RefLinesOnXWithNoClipAndLabel", "refline 10 20 / axis=x noclip label;",
     "ReferenceLine x=10 / clip=false CURVELABEL=\"10\";ReferenceLine x=20 / clip=false CURVELABEL=\"20\";", {}},
    {"RefLineOnYClipped", "refline 90;", "ReferenceLine y=90 / clip=true;", {}},
    {"RefLineTextsOnY", "refline 'a' 'b\"c';",
     "ReferenceLine y= \"a\" / clip=true;ReferenceLine y= \"b(*ESC*){unicode '0022'x}c\" / clip=true;", {}},
    {"RefLineVariableOnXLabelledByItsName", "refline Age / axis=x label;",
     "ReferenceLine X=Age / clip=true CURVELABEL=Age;", {}},
    {"RefLineNamedGetsTheDefaultLegendLabel", "refline 90 / name='ref';",
     "ReferenceLine y=90 / clip=true NAME=\"ref\" LegendLabel=\"Reference Line\";", {}},
    {"RefLineOffsetBoundsThicknessAndSkin",
     "refline 90 / discreteoffset=0.5 discretethickness=0.3 dataskin=sheen transparency=0.2;"
     "refline 91 / discreteoffset=-0.5;",
     "ReferenceLine y=90 / discreteOffset=0.5 clip=true useDiscreteThickness=true discreteLineThickness=0.3"
     " dataskin=sheen DataTransparency=0.2;ReferenceLine y=91 / discreteOffset=-0.5 clip=true;",
     {}},
    {"RefLineLabelListShorterThanTheValues", "refline 1 2 3 / label=('a');",
     "ReferenceLine y=1 / clip=true CURVELABEL=\"a\";ReferenceLine y=2 / clip=true CURVELABEL=\"\";"
     "ReferenceLine y=3 / clip=true CURVELABEL=\"\";",
     {}},
    {"RefLineLabelVariableWithNumbersNotedOnce", "refline 1 2 / label=Age;",
     "ReferenceLine y=1 / clip=true CURVELABEL=\"1\";ReferenceLine y=2 / clip=true CURVELABEL=\"2\";",
     {{860, 87}}},  // clipped: lines beyond the data's axes are not drawn
    {"RefLineLineAttrsAndLabelAttrsFamilyBeforeSize",
     "refline 90 / lineattrs=(thickness=2px) label labelattrs=(size=8pt family='Serif' style=italic) labelpos=min;"
     "refline 91 / lineattrs=GraphData1;",
     "ReferenceLine y=90 / clip=true Lineattrs=( Thickness=2px) CURVELABEL=\"90\""
     " CurveLabelAttrs=( Family=\"Serif\" Size=8pt Style=italic ) CurveLabelPosition=Min;"
     "ReferenceLine y=91 / clip=true Lineattrs=GraphData1;",
     {}},
    {"RefLineSplitOptionsOnlyWithSplitChar",
     "refline 90 / splitjustify=left splitcharnodrop; refline 91 / splitchar='/' splitcharnodrop splitjustify=center;",
     "ReferenceLine y=90 / clip=true;ReferenceLine y=91 / clip=true CurveLabelSplit=true CurveLabelSplitChar=\"/\""
     " CurveLabelSplitCharDrop=false CurveLabelSplitJustify=Center;",
     {}},
    {"DropLineNoClip", "dropline x=5 y=7 / noclip;", "Dropline X=5 Y=7 / clip=false;", {}},
    {"DropLineVariableTextAndOptions",
     "dropline x=Height y='a' / dropto=both dataskin=gloss discreteoffset=-0.5 label='L\"' "
     "labelattrs=(style=italic) legendlabel='Drop' lineattrs=(pattern=dash thickness=2) name='d';",
     "Dropline X=Height Y= \"a\" / clip=true DataSkin=gloss DiscreteOffset=-0.5 DropTo=both"
     " Label=\"L(*ESC*){unicode '0022'x}\" LabelAttrs=( Style=italic ) LegendLabel=\"Drop\""
     " Lineattrs=( Pattern=20 Thickness=2 ) Name=\"d\";",
     {}},
};

// The lambda replaces gtest's running index with the case name, giving for instance
// Statements/PanelLines.WriteTheirStatements/RefLineOnYClipped, so a filter on one case keeps
// working when others are added before it.
INSTANTIATE_TEST_SUITE_P(Statements, PanelLines, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// The DiscreteLegend statements of a template, in order.
std::string legendsOf(const std::string& t) {
    // The search is case-sensitive, so the lower-case discretelegend placeholder that fills an
    // unused side is not collected.
    std::string out;
    // Starting again one character past the last hit keeps the loop moving on to the next
    // statement and ends it when none is left.
    for (size_t at = t.find("DiscreteLegend"); at != std::string::npos; at = t.find("DiscreteLegend", at + 1))
        out += t.substr(at, t.find(';', at) + 1 - at);
    return out;
}

// Legend statements after the scatter plot (registered as SCATTER): their DiscreteLegend text.
class PanelLegends : public testing::TestWithParam<LineCase> {};

TEST_P(PanelLegends, WriteTheirStatements) {
    const LineCase& c = GetParam();
    const std::string t = finishedTemplate("proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; " + c.statements + " run;", c.messages);
    // Only the legends are compared, so a case can add a REFLINE to register a second name without
    // having to expect its ReferenceLine text.
    EXPECT_EQ(legendsOf(t), c.expected);
}

// A legend without names lists the plots registered so far, in order: "SCATTER" and then "ref".
// Names that are given are written even when unregistered, as 'nosuch' is, with note 860/120.
// ACROSS=0 drops DOWN as well, while down=3 alone also brings order=columnMajor. When BORDER and
// NOBORDER both appear the result is Border=true. FILLASPECT=0 leaves an empty itemsize group and
// gives 860/104.
const LineCase kLegendCases[] = {
    {"EveryRegisteredPlotWithTitleAndAcross", "refline 90 / name='ref'; keylegend / title='T \"1\"' across=2;",
     "DiscreteLegend \"SCATTER\" \"ref\" / across=2 Title=\"T (*ESC*){unicode '0022'x}1(*ESC*){unicode '0022'x}\";",
     {}},
    {"NamedPlotsEvenUnregistered", "discretelegend 'SCATTER' 'nosuch' / type=marker sortorder=descending;",
     "DiscreteLegend \"SCATTER\" \"nosuch\" / type=marker sortorder=descendingFormatted;", {{860, 120}}},
    {"AcrossZeroIgnoresDown", "keylegend / across=0 down=2;", "DiscreteLegend \"SCATTER\" /;", {}},
    {"DownWritesColumnMajor", "keylegend / down=3;", "DiscreteLegend \"SCATTER\" / down=3 order=columnMajor;", {}},
    {"ItemSizeGoldenOuterPadSidesBorderWins",
     "keylegend / fillaspect=golden linelength=20px outerpad=(top=5px bottom=2) border noborder autoitemsize;",
     "DiscreteLegend \"SCATTER\" / itemsize=( linelength=20px fillAspectRatio=golden)"
     " outerpad=( top=5px bottom=2) Border=true AutoItemSize=true;",
     {}},
    {"FillAspectZeroNoted", "keylegend / fillaspect=0;", "DiscreteLegend \"SCATTER\" / itemsize=();", {{860, 104}}},
    {"TitleAndValueAttrsExclude",
     "keylegend / titleattrs=(weight=bold) valueattrs=GraphValueText exclude=('a' 'b') autooutline;",
     "DiscreteLegend \"SCATTER\" / TitleAttrs=( Weight=bold) ValueAttrs=GraphValueText Exclude=( \"a\" \"b\")"
     " fillItemOutline=auto;",
     {}},
};

INSTANTIATE_TEST_SUITE_P(Statements, PanelLegends, testing::ValuesIn(kLegendCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// A legend on the left side opens the legend grid before the panels: the legend, then the panel
// layout, the placeholder of the other side, and the bottom legend.
TEST(PanelLegends, LeftLegendOpensTheLegendGrid) {
    // The legend at the left gives no entries (a reference line has none), so its column takes
    // no room and the panels keep the page's width.
    RunResult result = runProgram(
        "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; refline 90 / name='ref'; "
        "keylegend / title='T'; keylegend 'ref' / position=left; run;",
        {});
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.templates.size(), 1u);
    const std::string& t = step.templates[0];
    // One unbroken search text covers the grid's opening, the left legend and the start of the
    // panel layout, so it also proves that nothing is written between them.
    const size_t grid = t.find("layout gridded / columns=2 rowgutter=5 columngutter=5;DiscreteLegend \"ref\" /;"
                               "layout datapanel");
    EXPECT_NE(grid, std::string::npos) << t;
    // The two endlayouts close the panels before the placeholder follows. The bottom legend names
    // no plot and so lists both registered names, even though "ref" already has the left legend to
    // itself.
    EXPECT_NE(t.find("endlayout;endlayout;discretelegend \"_placeholder_\" / border=false;"
                     "DiscreteLegend \"SCATTER\" \"ref\" / Title=\"T\";endlayout;endgraph;"),
              std::string::npos)
        << t;
}

// A legend that names nothing when no plot registered a name writes nothing.
TEST(PanelLegends, NothingRegisteredNothingNamedWritesNoLegend) {
    // KEYLEGEND stands before the scatter statement on purpose: names are registered in statement
    // order, so at this point there is none to list. Moving it behind the scatter plot would
    // produce a legend for "SCATTER".
    RunResult result = runProgram("proc qvpanel data=people; panelby Sex; keylegend; scatter x=Height y=Weight; run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    ASSERT_EQ(result.steps[0].templates.size(), 1u) << result.steps[0].log;
    EXPECT_EQ(legendsOf(result.steps[0].templates[0]), "");
}

// The inset options of the panel layout statement: from " inset=(" up to the driver's " columns=".
std::string insetOf(const std::string& t) {
    // An empty result means that the layout has no inset at all, which differs from an inset
    // written without options.
    const size_t from = t.find(" inset=(");
    if (from == std::string::npos) return {};
    // The end is searched from the inset onwards, so a columns= option earlier in the template,
    // such as that of a legend grid, cannot be taken for it.
    return t.substr(from, t.find(" columns=", from) - from);
}

class PanelInsets : public testing::TestWithParam<LineCase> {};

TEST_P(PanelInsets, WriteTheLayoutOptions) {
    const LineCase& c = GetParam();
    const std::string t = finishedTemplate("proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; " + c.statements + " run;", c.messages);
    // The compared text starts with the blank before inset=, so each expected value must begin
    // with that blank too.
    EXPECT_EQ(insetOf(t), c.expected);
}

// Without POSITION the inset gets the autoAlign list; with it, a fixed pair is written instead, ne
// giving right and top, w giving left and center. A second INSET is dropped with 860/84 and the
// first stays. BACKCOLOR brings opaque=true without OPAQUE being asked for, NOLABEL becomes
// contentDisplay=VALUE, and BORDER with NOBORDER ends as Border=true. The PANELBY variable Sex may
// be listed like any other.
const LineCase kInsetCases[] = {
    {"TwoVariablesNoOptions", "inset Age Name;",
     " inset=(Age Name ) insetOpts=( dataScheme=matched"
     " autoAlign=(TopRight TopLeft BottomRight BottomLeft Bottom Top Right Left))",
     {}},
    {"SecondInsetIgnored", "inset Age; inset Name / position=n;",
     " inset=(Age ) insetOpts=( dataScheme=matched autoAlign=(TopRight TopLeft BottomRight BottomLeft Bottom Top"
     " Right Left))",
     {{860, 84}}},
    {"PositionBackColorTitleSeparatorBorderWins",
     "inset Height / position=ne backcolor=red title='A \"b\"' separator=':' border noborder nolabel;",
     " inset=(Height ) insetOpts=( dataScheme=matched halign=right valign=top BackgroundColor=CXFF0000"
     " Title=\"A (*ESC*){unicode '0022'x}b(*ESC*){unicode '0022'x}\" separator=\":\" opaque=true"
     " contentDisplay=VALUE Border=true)",
     {}},
    {"OpaqueAloneAndTextAttrs", "inset Age / opaque position=w textattrs=(size=9pt) titleattrs=GraphTitleText;",
     " inset=(Age ) insetOpts=( dataScheme=matched halign=left valign=center TitleAttrs=GraphTitleText"
     " TextAttrs=( Size=9pt) opaque=true)",
     {}},
    {"PanelClassVariableListedAgain", "inset Sex Weight;",
     " inset=(Sex Weight ) insetOpts=( dataScheme=matched"
     " autoAlign=(TopRight TopLeft BottomRight BottomLeft Bottom Top Right Left))",
     {}},
};

INSTANTIATE_TEST_SUITE_P(Statements, PanelInsets, testing::ValuesIn(kInsetCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// The inset's variables are data columns of the graph.
TEST(PanelInsets, VariablesBecomeDataColumns) {
    RunResult result = runProgram("proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; inset Age Name; run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    ASSERT_FALSE(result.steps[0].renders.empty()) << result.steps[0].log;
    // The record is searched as plain text. The quotes keep a longer name from matching, and the
    // case-sensitive search keeps the record's own "name" keys from counting as the variable Name.
    const std::string& record = result.steps[0].renders[0];
    EXPECT_NE(record.find("\"Age\""), std::string::npos);
    EXPECT_NE(record.find("\"Name\""), std::string::npos);
}

// The axis option group of a COLAXIS (up to the driver's secondary groups) or ROWAXIS (up to the
// column group) statement.
std::string axisGroupOf(const std::string& t, bool column) {
    // The leading blank is part of the searched text and of the result, so the expected groups
    // begin with it as well.
    const std::string head = column ? " columnAxisOpts=(" : " rowAxisOpts=(";
    const size_t from = t.find(head);
    if (from == std::string::npos) return {};
    // Each group ends where the next one starts, which relies on the layout writing the row group,
    // then the column group, then the secondary row group. If that order changes, these end marks
    // must change with it.
    return t.substr(from, t.find(column ? " row2AxisOpts=(" : " columnAxisOpts=(", from) - from);
}

// Unlike LineCase, the plots are kept apart from the statement under test, because the axis text
// itself decides which option group is examined.
struct AxisCase {
    const char* name;
    std::string plots;  // plot statements after PANELBY
    // Must begin with lower-case colaxis to be checked against the column group; text that begins
    // otherwise is checked against the row group.
    std::string axis;   // the axis statement
    std::string expected;
    std::vector<MessageId> messages;
};

class PanelAxes : public testing::TestWithParam<AxisCase> {};

TEST_P(PanelAxes, WriteTheirOptionGroup) {
    const AxisCase& c = GetParam();
    const std::string t = finishedTemplate("proc qvpanel data=people; panelby Sex; " + c.plots + " " + c.axis + " run;", c.messages);
    // Calling rfind with position 0 can match only at the very start, so this is a starts-with
    // test: "colaxis grid" gives 0 and selects the column group, while "rowaxis reverse" gives
    // npos and selects the row group.
    EXPECT_EQ(axisGroupOf(t, c.axis.rfind("colaxis", 0) == 0), c.expected);
}

// Must stay above kAxisCases, whose elements copy it: objects of one source file are initialized
// in the order of their definitions, so a later definition would be copied before it was
// constructed.
const std::string kScatterPlot = "scatter x=Height y=Weight;";

// An axis without TYPE is written as type=auto with both discrete and linear options; a column
// axis also gets TickValueFitPolicy=SplitRotate there, a row axis does not. The view range is
// taken from the dynamics such as _xviewmin_ unless the statement supplies it: min=0 max=200 does
// so directly, and values=(0 25 50 75 100) gives 0 and 100. With VALUESHINT the dynamics remain
// although values are listed. Log base 3 falls back to Base=10 with 860/10, and COLORBANDS leaves
// GRID unwritten.
const AxisCase kAxisCases[] = {
    {"LabelAndGridOnALinearColumnAxis", kScatterPlot, "colaxis label=\"Weight\" grid type=linear;",
     " columnAxisOpts=( display=all altdisplay=all Label=\"Weight\" type=linear"
     " linearopts=( viewmin=_xviewmin_ viewmax=_xviewmax_ ) griddisplay=on )",
     {}},
    {"UnsetTypeGetsBothGroupsAndTheColumnFitPolicy", kScatterPlot, "colaxis grid gridattrs=(color=red thickness=2px);",
     " columnAxisOpts=( display=all altdisplay=all type=auto discreteopts=( TickValueFitPolicy=SplitRotate )"
     " linearopts=( viewmin=_xviewmin_ viewmax=_xviewmax_ ) griddisplay=on GridAttrs=( Color=CXFF0000 Thickness=2px) )",
     {}},
    {"RowAxisHasNoDefaultFitPolicy", kScatterPlot, "rowaxis reverse min=0 max=200 label='W \"kg\"';",
     " rowAxisOpts=( reverse=true display=all altdisplay=all Label=\"W (*ESC*){unicode '0022'x}kg(*ESC*){unicode '0022'x}\""
     " type=auto linearopts=( viewmin=0 viewmax=200 ) )",
     {}},
    {"NoTicksNoValuesNoLabelBlankLabel", kScatterPlot, "colaxis display=(noticks novalues nolabel) type=linear;",
     " columnAxisOpts=( display=( line label ) altdisplay=( line label ) Label=\" \" type=linear"
     " linearopts=( viewmin=_xviewmin_ viewmax=_xviewmax_ ) )",
     {}},
    {"NoLabelWithAlternate", kScatterPlot, "rowaxis display=(nolabel) alternate type=linear;",
     " rowAxisOpts=( display=( ticks tickvalues line ) altdisplay=( ticks line ) displaysecondary=( ticks line )"
     " altdisplaysecondary=( ticks tickvalues line ) type=linear linearopts=( viewmin=_yviewmin_ viewmax=_yviewmax_ ) )",
     {}},
    {"DisplayNoneAndRefTicks", kScatterPlot, "colaxis display=none refticks=(values) type=linear;",
     " columnAxisOpts=( display=none altdisplay=none displaysecondary=(line ticks tickvalues)"
     " altdisplaysecondary=(line ticks tickvalues) type=linear linearopts=( viewmin=_xviewmin_ viewmax=_xviewmax_ ) )",
     {}},
    {"TickValuesGiveTheViewRange", kScatterPlot, "colaxis values=(0 25 50 75 100) type=linear;",
     " columnAxisOpts=( display=all altdisplay=all type=linear"
     " linearopts=( tickvaluelist=( 0 25 50 75 100 ) viewmin=0 viewmax=100 ) )",
     {}},
    {"TickValuesOnAnUnsetAxisTwiceAndHint", kScatterPlot, "colaxis values=(1 2) valueshint valuesdisplay=('a' 'b');",
     " columnAxisOpts=( display=all altdisplay=all type=auto discreteopts=( tickvaluelist=( \"1\" \"2\" )"
     " tickdisplaylist=( \"a\" \"b\") TickValueFitPolicy=SplitRotate ) linearopts=( tickvaluelist=( 1 2 )"
     " tickdisplaylist=( \"a\" \"b\") viewmin=_xviewmin_ viewmax=_xviewmax_ ) )",
     // The two texts stand a unit apart on an axis of the heights: no thinning keeps two of
     // them clear, and the graph is noted as too crowded.
     {{990, 73}}},
    {"LogAxisExponentBaseAndStyle", kScatterPlot,
     "rowaxis type=log logbase=2 logvtype=exponent logstyle=logexpand minor minorcount=3 thresholdmax=0.5;",
     " rowAxisOpts=( display=all altdisplay=all type=log logopts=( viewmin=_yviewmin_ viewmax=_yviewmax_"
     " thresholdmax=0.5 valuesType=Exponent Base=2 TickIntervalStyle=LogExpand MinorTicks=true MinorTickCount=3 ) )",
     {}},
    {"LogBaseOtherThanTwoTenOrE", kScatterPlot, "rowaxis type=log logbase=3;",
     " rowAxisOpts=( display=all altdisplay=all type=log logopts=( viewmin=_yviewmin_ viewmax=_yviewmax_ Base=10 ) )",
     {{860, 10}}},
    {"DiscreteAxisColourBandsSuppressTheGrid", kScatterPlot,
     "colaxis type=discrete colorbands=odd colorbandsattrs=(transparency=0.5) grid splitchar='/' discreteorder=data;",
     " columnAxisOpts=( display=all altdisplay=all type=discrete discreteopts=( TickValueFitPolicy=SplitRotate"
     " colorbands=odd colorBandsAttrs=( Transparency=0.5) TickValueSplitChar=\"/\" sortOrder=data ) )",
     {}},
    {"FitPolicyAndRotation", kScatterPlot, "colaxis fitpolicy=split valuesrotate=vertical integer;",
     " columnAxisOpts=( display=all altdisplay=all type=auto discreteopts=( TickValueFitPolicy=Split"
     " TickValueRotation=Vertical ) linearopts=( viewmin=_xviewmin_ viewmax=_xviewmax_ Integer=true"
     " TickValueRotation=Vertical ) )",
     {}},
    {"FormatsByKind", kScatterPlot, "colaxis valuesformat=$char8. labelpos=right offsetmin=0.1 offsetmax=0;",
     " columnAxisOpts=( display=all altdisplay=all offsetmin=0.1 offsetmax=0 LabelPosition=Right type=auto"
     " discreteopts=( TickValueFitPolicy=SplitRotate TickValueFormat=$char8. ) linearopts=( viewmin=_xviewmin_"
     " viewmax=_xviewmax_ ) )",
     {}},
};

INSTANTIATE_TEST_SUITE_P(Statements, PanelAxes, testing::ValuesIn(kAxisCases),
                         [](const testing::TestParamInfo<AxisCase>& info) { return info.param.name; });

// The side bars of the gradient legends, from the first to the last.
std::string sideBarsOf(const std::string& t) {
    const size_t from = t.find(" Sidebar / ");
    if (from == std::string::npos) return {};
    const std::string end = " EndSideBar;";
    // Taking the first start and the last end returns everything in between, so any text written
    // between two side bars shows up in the comparison.
    return t.substr(from, t.rfind(end) + end.size() - from);
}

// A suite apart from PanelLegends, because the statements must run before the scatter plot and the
// side bars land outside the panel layout.
class PanelGradientLegends : public testing::TestWithParam<LineCase> {};

TEST_P(PanelGradientLegends, WriteTheirSideBars) {
    const LineCase& c = GetParam();
    // The case's statements come before the common scatter plot, so that plot has registered
    // nothing when GRADLEGEND is read. This is what makes a bare gradlegend write nothing, and a
    // case that needs a registered plot brings its own scatter statement.
    RunResult result = runProgram("proc qvpanel data=people; panelby Sex; " + c.statements + " scatter x=Height y=Weight; run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    EXPECT_EQ(ids(step), c.messages) << step.log;
    ASSERT_EQ(step.templates.size(), 1u) << step.log;
    EXPECT_EQ(sideBarsOf(step.templates[0]), c.expected);
    // This pins the place of the side bars: after an inner layout closes and before the outermost
    // one does. For the case with no expected text it demands that the two closings follow each
    // other directly.
    EXPECT_NE(step.templates[0].find("endlayout;" + c.expected + "endlayout;endgraph;"), std::string::npos)
        << step.templates[0];
    EXPECT_GE(step.renders.size(), 1u);
}

// A legend whose side is taken moves to the next free one. Five legends without POSITION fill
// right, bottom, top and left in that order, and the fifth is dropped with 860/100. Moving is
// noted with 860/101 when the side was asked for, but not when it was the default. Bars at the top
// or bottom are horizontal and get 5px of padding on the edge facing the panels, so top has
// bottom=5px and bottom has top=5px.
const LineCase kGradientLegendCases[] = {
    {"NothingRegisteredNothingNamed", "gradlegend;", "", {}},
    // A plot coloured by a response registers its name and the response's label for the legend.
    {"RegisteredColourResponseWithItsLabel", "scatter x=Height y=Weight / colorresponse=Age name='c'; gradlegend;",
     " Sidebar / align=right;ContinuousLegend \"c\" / title=\"Age\"; EndSideBar;", {}},
    {"NamedUnregisteredPlotAtTheTopWithTitle", "gradlegend 's' / position=top title='T' notitle;",
     " Sidebar / align=top;ContinuousLegend \"s\" / orient=horizontal Title=\"T\" outerpad=(bottom=5px); EndSideBar;",
     {}},
    {"DefaultSideIsTheRight", "gradlegend 's' / titleattrs=(size=8pt);",
     " Sidebar / align=right;ContinuousLegend \"s\" / TitleAttrs=( Size=8pt); EndSideBar;", {}},
    {"BottomLeftAndTheirOptions",
     "gradlegend 's' / position=bottom extractscale=scientific; "
     "gradlegend 'u' / position=left outerpad=10 extractscale integer border noborder;",
     " Sidebar / align=bottom;ContinuousLegend \"s\" / orient=horizontal extractscale=true"
     " extractscaletype=scientific outerpad=(top=5px); EndSideBar; Sidebar / align=left;ContinuousLegend \"u\" /"
     " extractscale=true outerpad=10 Integer=true Border=true; EndSideBar;",
     {}},
    {"SecondOnTheRightMovesToTheBottom", "gradlegend 'a' / position=right; gradlegend 'b' / position=right;",
     " Sidebar / align=right;ContinuousLegend \"a\" /; EndSideBar; Sidebar / align=bottom;ContinuousLegend \"b\" /"
     " orient=horizontal outerpad=(top=5px); EndSideBar;",
     {{860, 101}}},
    {"FifthIsNotTranslated",
     "gradlegend 'a'; gradlegend 'b'; gradlegend 'c'; gradlegend 'd'; gradlegend 'e';",
     " Sidebar / align=right;ContinuousLegend \"a\" /; EndSideBar; Sidebar / align=bottom;ContinuousLegend \"b\" /"
     " orient=horizontal outerpad=(top=5px); EndSideBar; Sidebar / align=top;ContinuousLegend \"c\" /"
     " orient=horizontal outerpad=(bottom=5px); EndSideBar; Sidebar / align=left;ContinuousLegend \"d\" /;"
     " EndSideBar;",
     {{860, 100}}},
};

INSTANTIATE_TEST_SUITE_P(Statements, PanelGradientLegends, testing::ValuesIn(kGradientLegendCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// Titles and footnotes: a BY step always carries its BY-line entry, and only with BY does a line
// holding '#' become a dynamic resolved per BY group.
TEST(PanelTitles, ByLineAndPlaceholderLines) {
    struct Case {
        // The whole program and not just a fragment, since TITLE statements have to stand before
        // the PROC step.
        const char* program;
        std::string titles;  // from the first EntryTitle or EntryFootnote to the panel layout
    };
    // The second program has both a '#' line and BY, so its second title is written as the dynamic
    // TITLE2, followed by the BY-line entry. The third has neither, so the title is quoted as it
    // stands and no BY-line entry appears. The first title carries no text attributes, while the
    // second does.
    const Case cases[] = {
        {"proc qvpanel data=people; by Sex; panelby Age; scatter x=Height y=Weight; run;",
         " EntryTitle __byline__ / textattrs=(size=GraphLabelText:fontsize);"},
        {"title 'One'; title2 'Two #VALUE(Sex)'; proc qvpanel data=people; by Sex; panelby Age; "
         "scatter x=Height y=Weight; run;",
         "EntryTitle \"One\";EntryTitle TITLE2 / textattrs=(size=GraphLabelText:fontsize);"
         " EntryTitle __byline__ / textattrs=(size=GraphLabelText:fontsize);"},
        {"title 'One'; title2 'Two'; proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; run;",
         "EntryTitle \"One\";EntryTitle \"Two\" / textattrs=(size=GraphLabelText:fontsize);"},
    };
    for (const Case& c : cases) {
        RunResult result = runProgram(c.program);
        ASSERT_EQ(result.steps.size(), 1u) << result.log;
        const StepResult& step = result.steps[0];
        EXPECT_EQ(step.returnCode, 0) << step.log;
        ASSERT_EQ(step.templates.size(), 1u) << step.log;
        const std::string& t = step.templates[0];
        // The 30 is the length of the searched text, so the piece starts just behind its
        // semicolon. If the text is edited, the number has to follow.
        const size_t from = t.find("begingraph / collation=binary;") + 30;
        // Everything up to the panel layout is compared, so a title entry too many, or one in the
        // wrong order, fails as well.
        EXPECT_EQ(t.substr(from, t.find("layout datapanel", from) - from), c.titles) << c.program;
    }
    // Without BY a footnote's '#' is text.
    RunResult result = runProgram("footnote 'See #1'; proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    ASSERT_EQ(result.steps[0].templates.size(), 1u);
    // The closing endgraph in the searched text shows that the footnote is the last statement of
    // the graph and carries no options.
    EXPECT_NE(result.steps[0].templates[0].find("EntryFootnote \"See #1\";endgraph;"), std::string::npos)
        << result.steps[0].templates[0];
}

// The picture of a panel step with an inset, reference and drop lines and a column axis label:
// every panel draws the inset with its own value, the lines and the label of the COLAXIS.
TEST(PanelPictures, InsetReferenceLinesAndAxisLabelInEveryPanel) {
    namespace draw = minihost::output::draw;
    // The process id keeps test processes running at the same time from writing into each other's
    // directory.
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("qvpanel_statements_picture_" + std::to_string(::getpid()));
    // Process ids are reused, so a directory left by an earlier run that was cut off may still be
    // there.
    std::filesystem::remove_all(out);
    std::vector<std::string> insetTexts;
    std::vector<std::string> texts;
    size_t referenceLines = 0;
    size_t dropLineOps = 0;
    // The observer holds references to the locals above, so it may stay installed only as long as
    // they live.
    draw::setFigureObserver([&](const draw::Figure& f) {
        for (const draw::FigureOp& op : f.ops) {
            // Inset texts are collected apart so that they can be compared as a complete list,
            // without axis and header texts among them.
            if (op.kind == draw::FigureOp::Text) (op.part == "inset" ? insetTexts : texts).push_back(op.text);
            // Only line operations count, so a text drawn for a reference line would not raise the
            // number.
            if (op.part.find("REFERENCELINE") != std::string::npos && op.kind == draw::FigureOp::Line) ++referenceLines;
            // Here anything except text counts, so the check does not depend on which kind of
            // drawing operation a drop line uses.
            if (op.part.find("DROPLINE") != std::string::npos && op.kind != draw::FigureOp::Text) ++dropLineOps;
        }
    });
    // All the positions lie within the data, which span Height 56.5 to 69 and Weight 83 to 112.5.
    // Clipped lines beyond the axes are not drawn, so values outside would spoil the counts below.
    RunResult result = runProgram(
        "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; refline 90; refline 60 / axis=x; "
        "dropline x=64 y=105 / dropto=both; inset Age / position=ne border; colaxis label='Height (in)'; run;",
        out);
    // Cleared before the first ASSERT, because a failing ASSERT returns from the test at once and
    // would leave an observer pointing at dead locals.
    draw::setFigureObserver({});
    std::filesystem::remove_all(out);
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    EXPECT_EQ(result.steps[0].returnCode, 0) << result.steps[0].log;
    // One text per panel, in drawing order; the differing ages show that each panel takes the
    // value from its own observations.
    EXPECT_EQ(insetTexts, (std::vector<std::string>{"Age = 13", "Age = 14"}));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Height (in)"), 2);
    // Two REFLINE statements in two panels make four lines. The check is a lower bound, so a line
    // drawn in several strokes still passes.
    EXPECT_GE(referenceLines, 4u);
    EXPECT_GE(dropLineOps, 2u);  // in both panels
}

// columnDataRange=union (UNISCALE=ROW): each column of panels takes the x range of its own cells,
// while the y range stays shared; by default every panel shares both. The panels stand in one
// row: each shows its x axis's texts, the first alone those of the shared y axis.
TEST(PanelPictures, ColumnUnionGivesEachColumnItsOwnXRange) {
    namespace draw = minihost::output::draw;
    struct Case {
        const char* panelby;
        long seventy;        // panels whose x axis reaches 70 (the boys' tallest is 69)
        long hundredTen;  // y axes reaching 110 (the heaviest is 112.5) drawn with their texts
    };
    // By default both panels share the x range, so 70 appears under each, giving 2. With
    // UNISCALE=ROW only the boys' column reaches it, giving 1. The count for 110 stays 1 in both
    // cases, because the panels share one y axis whose texts are drawn once.
    const Case cases[] = {{"panelby Sex;", 2, 1}, {"panelby Sex / uniscale=row;", 1, 1}};
    for (const Case& c : cases) {
        const std::filesystem::path out =
            std::filesystem::temp_directory_path() / ("qvpanel_ranges_picture_" + std::to_string(::getpid()));
        // Both rounds of the loop use the same path, so the directory has to be empty before each
        // run.
        std::filesystem::remove_all(out);
        std::vector<std::string> texts;
        draw::setFigureObserver([&](const draw::Figure& f) {
            for (const draw::FigureOp& op : f.ops)
                if (op.kind == draw::FigureOp::Text) texts.push_back(op.text);
        });
        RunResult result =
            runProgram(std::string("proc qvpanel data=people; ") + c.panelby + " scatter x=Height y=Weight; run;", out);
        // Must come before the ASSERT and before the end of the round, since the texts vector it
        // refers to is created anew for each case.
        draw::setFigureObserver({});
        std::filesystem::remove_all(out);
        ASSERT_EQ(result.steps.size(), 1u) << result.log;
        EXPECT_EQ(result.steps[0].returnCode, 0);
        // Whole texts are compared, so a tick such as 170 would not count. Weight runs from 83 to
        // 112.5 and Height ends at 69, so 70 is looked for as an x value and 110 as a y value.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "70"), c.seventy) << c.panelby;
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "110"), c.hundredTen) << c.panelby;
    }
}

// SkipEmptyCells: a sparse panel cell without observations is not drawn.
TEST(PanelPictures, SkipEmptyCellsLeavesOutCellsWithoutData) {
    namespace draw = minihost::output::draw;
    // The number is how often the header of the crossing A = q, B = w is drawn. That crossing has
    // no observations: SPARSE alone still draws its cell, SKIPEMPTYCELLS leaves it out.
    const std::pair<const char*, long> cases[] = {{"panelby A B / sparse;", 1}, {"panelby A B / sparse skipemptycells;", 0}};
    for (const auto& [panelby, emptyHeaders] : cases) {
        const std::filesystem::path out =
            std::filesystem::temp_directory_path() / ("qvpanel_skip_picture_" + std::to_string(::getpid()));
        std::filesystem::remove_all(out);
        std::vector<std::string> texts;
        draw::setFigureObserver([&](const draw::Figure& f) {
            for (const draw::FigureOp& op : f.ops)
                if (op.kind == draw::FigureOp::Text) texts.push_back(op.text);
        });
        RunResult result = runProgram(std::string("proc qvpanel data=grid; ") + panelby + " scatter x=X y=Y; run;", out);
        draw::setFigureObserver({});
        std::filesystem::remove_all(out);
        ASSERT_EQ(result.steps.size(), 1u) << result.log;
        EXPECT_EQ(result.steps[0].returnCode, 0);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "A = q, B = w"), emptyHeaders) << panelby;
        // The counterpart with data must be drawn in both cases; otherwise a picture without any
        // cells would pass the check above.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "A = p, B = w"), 1) << panelby;
    }
}

// Options of PANELBY that the page honours (which cells, how many on a page, missing classes)
// are never named as not drawn: the renderer reads them when it works out the page, not the
// drawer. Each case also changes the cells drawn, so the option is seen to be drawn.
TEST(PanelPictures, PageOptionsAreNotNamedAsNotDrawn) {
    struct Case {
        const char* panelby;
        // Zero or one: the value shows whether MISSING added a cell, so an option that is accepted
        // but has no effect is noticed.
        long missingHeaders;  // cells headed with B missing
    };
    // Only the cases with MISSING expect a header for a missing B. SPARSE by itself adds none, and
    // SKIPEMPTYCELLS does not remove the one MISSING brings, as the fifth case shows, because that
    // cell has observations.
    const Case cases[] = {{"panelby A B;", 0},
                          {"panelby A B / missing;", 1},
                          {"panelby A B / sparse;", 0},
                          {"panelby A B / sparse skipemptycells;", 0},
                          {"panelby A B / sparse missing skipemptycells;", 1},
                          {"panelby A B / layout=lattice missing;", 1},
                          {"panelby A B / onepanel columns=2 rows=2;", 0}};
    for (const Case& c : cases) {
        namespace draw = minihost::output::draw;
        std::vector<std::string> texts;
        // Set before the run, as the observer sees only figures drawn while it is installed.
        draw::setFigureObserver([&](const draw::Figure& f) {
            for (const draw::FigureOp& op : f.ops)
                if (op.kind == draw::FigureOp::Text) texts.push_back(op.text);
        });
        const std::filesystem::path out =
            std::filesystem::temp_directory_path() / ("qvpanel_page_notes_" + std::to_string(::getpid()));
        std::filesystem::remove_all(out);
        RunResult result = runProgram(std::string("proc qvpanel data=grid; ") + c.panelby + " scatter x=X y=Y; run;", out);
        draw::setFigureObserver({});
        std::filesystem::remove_all(out);
        ASSERT_EQ(result.steps.size(), 1u) << result.log;
        EXPECT_EQ(result.steps[0].returnCode, 0);
        // The note is looked for in the text of the whole log, not in the step's message list, so
        // it is found wherever it is written. The search depends on the log showing the message as
        // number/number.
        EXPECT_EQ(result.log.find("990/60"), std::string::npos) << c.panelby << "\n" << result.log;
        // The header has two forms: a cell naming both classes reads "A = q, B = .", while the
        // lattice layout heads rows and columns with one variable each and gives "B = .".
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [](const std::string& t) { return t == "A = q, B = ." || t == "B = ."; }),
                  c.missingHeaders)
            << c.panelby;
    }
}

// The graph record keeps how the panels share their data ranges and whether empty cells are
// skipped.
TEST(PanelRecords, DataRangesAndSkipEmptyCells) {
    struct Case {
        const char* panelby;
        const char* rowRange;
        const char* columnRange;
        bool skip;
    };
    // UNISCALE names the direction that stays shared, so the other range changes: uniscale=column
    // turns the row range into union, and uniscale=row does so for the column range. Without the
    // option both are unionall.
    const Case cases[] = {{"panelby Sex;", "unionall", "unionall", false},
                          {"panelby Sex / skipemptycells uniscale=column;", "union", "unionall", true},
                          {"panelby Sex / uniscale=row;", "unionall", "union", false}};
    for (const Case& c : cases) {
        RunResult result =
            runProgram(std::string("proc qvpanel data=people; ") + c.panelby + " scatter x=Height y=Weight; run;");
        ASSERT_EQ(result.steps.size(), 1u) << result.log;
        ASSERT_FALSE(result.steps[0].renders.empty()) << result.steps[0].log;
        // The first record is enough, since these settings belong to the panel layout as a whole
        // and not to a single cell.
        const nlohmann::json panels = nlohmann::json::parse(result.steps[0].renders[0])["panels"];
        EXPECT_EQ(panels["rowDataRange"], c.rowRange) << c.panelby;
        EXPECT_EQ(panels["columnDataRange"], c.columnRange) << c.panelby;
        EXPECT_EQ(panels["skipEmptyCells"], c.skip) << c.panelby;
    }
}

// Statements that fail the step with their message.
struct Failure {
    // Used as part of the test name, under the same limits as the name of a LineCase.
    const char* name;
    std::string statements;
    std::vector<MessageId> messages;
};

// Kept apart from PanelLines because finishedTemplate demands return code 0 and a render, the
// opposite of what these cases expect.
class PanelStatementFailures : public testing::TestWithParam<Failure> {};

TEST_P(PanelStatementFailures, FailTheStep) {
    const Failure& c = GetParam();
    RunResult result = runProgram("proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; " + c.statements + " run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    // The exact code is checked and not merely a nonzero one, so a step that fails for some other
    // reason does not pass.
    EXPECT_EQ(step.returnCode, 112) << step.log;
    EXPECT_EQ(ids(step), c.messages) << step.log;
    // The error has to stop the step before it draws, so no picture is left from a rejected
    // statement.
    EXPECT_TRUE(step.renders.empty());
}

// The offset limits are inclusive: 0.5 and -0.5 pass in kLineCases, while 0.50001 and -0.6 fail
// here. REFLINE and DROPLINE report the same kind of error with different messages, 860/71 and
// 854/67.
const Failure kFailures[] = {
    {"RefLineOffsetAboveHalf", "refline 90 / discreteoffset=0.50001;", {{860, 71}}},
    {"DropLineOffsetBelowHalf", "dropline x=5 y=7 / discreteoffset=-0.6;", {{854, 67}}},
};

INSTANTIATE_TEST_SUITE_P(Statements, PanelStatementFailures, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return info.param.name; });

// The value of a dynamic in a render record, or null when the record has none of that name.
nlohmann::json dynamicValue(const std::string& record, const std::string& name) {
    // The record is parsed again on each call, and text that is not valid JSON makes parse throw,
    // which gtest reports as a failure of the test.
    const nlohmann::json parsed = nlohmann::json::parse(record);
    for (const auto& d : parsed["dynamics"])
        if (d["name"] == name) return d["value"];
    // A dynamic that is present with a null value gives the same result, so callers cannot tell it
    // from an absent one.
    return nullptr;
}

// NOCLIP reference and drop-line values widen the view ranges; clipped ones do not.
TEST(PanelLines, NoClipValuesWidenTheViewRange) {
    struct Case {
        const char* statements;
        // Held as JSON so that one field can be either a number or null, null meaning that the
        // dynamic is not set. JSON numbers compare by value, so an expected 5 equals a recorded
        // 5.0.
        nlohmann::json yMin, yMax, xMin, xMax;
    };
    // The data span Height 56.5 to 69 and Weight 83 to 112.5: the values widen that range and
    // never replace it, also without BY (where no other pass measures the data).
    const Case cases[] = {
        {"refline 5 500 / noclip;", 5, 500, 56.5, 69},
        {"refline 5 500;", nullptr, nullptr, nullptr, nullptr},
        {"refline 50 5 / noclip; refline 80 / axis=x noclip; dropline x=70 y=60 / noclip;", 5, 112.5, 56.5, 80},
        {"refline 55 60 / axis=x noclip;", 83, 112.5, 55, 69},
        {"refline 90 100 / noclip;", 83, 112.5, 56.5, 69},
    };
    // In the third case the y values 50, 5 and 60 join the data's 83 to 112.5 and give 5 to 112.5,
    // while the x values 80 and 70 join 56.5 to 69 and give 56.5 to 80. One NOCLIP statement is
    // enough to set all four dynamics: in the fourth case only x has lines, yet y is recorded with
    // its plain data range.
    for (const Case& c : cases) {
        RunResult result =
            runProgram(std::string("proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; ") + c.statements + " run;");
        ASSERT_EQ(result.steps.size(), 1u) << result.log;
        const StepResult& step = result.steps[0];
        // Fatal, because the values below are read from the first render, which a failed step
        // might not have.
        ASSERT_EQ(step.returnCode, 0) << step.log;
        ASSERT_FALSE(step.renders.empty());
        EXPECT_EQ(dynamicValue(step.renders[0], "_yviewmin_"), c.yMin) << c.statements;
        EXPECT_EQ(dynamicValue(step.renders[0], "_yviewmax_"), c.yMax) << c.statements;
        EXPECT_EQ(dynamicValue(step.renders[0], "_xviewmin_"), c.xMin) << c.statements;
        EXPECT_EQ(dynamicValue(step.renders[0], "_xviewmax_"), c.xMax) << c.statements;
    }
}

}  // namespace
