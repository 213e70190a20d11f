// QVPLOT steps end to end through the in-process runner: each program gives its exact
// template, return code and messages; BY steps give one render per group with their rows and
// dynamic values; early ends and the clean-up after a failing translator leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "plot/qvplot_entry.h"
#include "tests/support/step_checks.h"

namespace {

namespace fs = std::filesystem;
using minihost::RunResult;
using minihost::StepResult;

using MessageId = std::pair<int, int>;

// A graph with texts cut, left out or overprinting each other fails the test unless `crowded`.
RunResult runProgram(const std::string& program, const fs::path& out = {}, bool crowded = false) {
    // The output classes are registered by the host's output family; the runner does not yet
    // do it itself.
    minihost::output::registerOutputClasses();
    // Each call gets its own runner, with the module registered and the data folder and clock set
    // before the program runs. The tests therefore need no shared fixture and can run in any
    // order.
    minihost::Runner runner;
    runner.registerModule("QVPLOT", &qvplot::mcn_main);
    runner.setData(QVPLOT_E2E_DATA);
    // A fixed clock keeps the time of day out of the results, so output compared as exact text
    // cannot change from one run to the next.
    runner.setClock("2024-05-01T10:00:00");
    // An empty path means the caller reads no files, and the runner keeps its own choice of output
    // folder. Tests that open written files pass a folder and remove it themselves.
    if (!out.empty()) runner.setOut(out);
    RunResult result = runner.run(program);
    // The two checks here run for every program in these tests, so a test that looks only at
    // messages or templates also fails on objects left behind or on cut texts. Each call below
    // leaves crowded at false.
    test_support::expectNoObjectsLeft(result);  // every step releases what it made
    test_support::expectWholeTexts(result, crowded);
    return result;
}

// The messages of a step, without the notes on what its pictures leave out (990/60, 990/61:
// the drawing tests hold them).
std::vector<MessageId> ids(const StepResult& step) {
    // Keeps the order and the duplicates of the step's messages, because callers compare the whole
    // list and not just its members.
    std::vector<MessageId> result;
    for (const auto& m : step.messages)
        if (m.set != 990 || (m.number != 60 && m.number != 61)) result.emplace_back(m.set, m.number);
    return result;
}

// Looks in the filtered list of ids(), so asking for 990/60 or 990/61 gives false even when the
// step logged them.
bool logged(const StepResult& step, MessageId id) {
    // The list is held in a variable because ids() returns a new vector on each call, and find
    // needs both iterators from the same one.
    auto all = ids(step);
    return std::find(all.begin(), all.end(), id) != all.end();
}

// The frame every one-overlay template without options shares.
std::string frame(const std::string& plots, const std::string& overlayOptions =
                                                 " / yaxisopts=(labelFitPolicy=Split) y2axisopts=(labelFitPolicy=Split)",
                  const std::string& begingraph = "", const std::string& beforeLayout = "",
                  const std::string& header = "") {
    // The pieces go in by position and bring their own separators. overlayOptions starts with " /
    // " and replaces the default text as a whole, so a case that adds an option repeats the
    // labelFitPolicy part. begingraph follows collation=binary, so " pad=5" gives "begingraph /
    // collation=binary pad=5;". header stands before begingraph and beforeLayout after it, each
    // with its own semicolons. Nothing can be put between endlayout and endgraph, which is why the
    // Footnotes case spells out its template.
    return "define statgraph qvplot;" + header + "begingraph / collation=binary" + begingraph + ";" + beforeLayout +
           "layout overlay" + overlayOptions + ";" + plots + "endlayout;endgraph;end;";
}

// The statement for a single scatter of Weight by Height. primary=true belongs to the first plot
// of an overlay only, and NAME falls back to the plot's keyword in capitals when the program gives
// no NAME=. It has to stay above kTemplateCases, whose entries read it while they are initialised:
// variables of one source file are initialised in the order of their definitions.
const std::string kScatter =
    "ScatterPlot X=Height Y=Weight / subpixel=off primary=true LegendLabel=\"Weight\" NAME=\"SCATTER\";";

// One program and the one template it has to give. The name becomes part of the test's name, so it
// must be unique in the table and hold only letters, digits and underscores.
struct TemplateCase {
    const char* name;
    std::string program;
    // Compared character by character, blanks and option order included. Title texts and plot
    // names stand here in their escaped form: an & is written as (*ESC*){unicode '0026'x} and a %
    // as (*ESC*){unicode '0025'x}.
    std::string expected;
};

// Carries no state of its own. It only ties the parameter type to the test body, which then runs
// once for each entry of kTemplateCases.
class QvplotTemplates : public testing::TestWithParam<TemplateCase> {};

TEST_P(QvplotTemplates, GiveTheirExactTemplate) {
    const TemplateCase& c = GetParam();
    RunResult result = runProgram(c.program);
    // The size checks are ASSERTs because the lines after them index the vectors. A failed one
    // leaves the test before an element that does not exist is read.
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.templates.size(), 1u) << step.log;
    EXPECT_EQ(step.templates[0], c.expected);
    // None of the programs in the table has a BY statement, so one template goes with exactly one
    // render.
    EXPECT_EQ(step.renders.size(), 1u);
}

// Neighbouring cases show how options combine. NOBORDER alone leaves walldisplay=(fill), NOWALL
// alone leaves (outline), and both together give none. In StyleAttrs the two statements add up and
// the later value wins: wallcolor=red and then blue gives WallColor=CX0000FF, which goes on the
// overlay while the other attributes go on begingraph. Two named scatters bring a DiscreteLegend
// and cycleattrs=true, and one named scatter brings neither.
const TemplateCase kTemplateCases[] = {
    {"OneScatter", "proc qvplot data=people; scatter x=Height y=Weight; run;", frame(kScatter)},
    {"Series", "proc qvplot data=people; series x=Height y=Weight; run;",
     frame("SeriesPlot X=Height Y=Weight / primary=true LegendLabel=\"Weight\" NAME=\"SERIES\";")},
    {"Needle", "proc qvplot data=people; needle x=Height y=Weight; run;",
     frame("NeedlePlot X=Height Y=Weight / primary=true LegendLabel=\"Weight\" NAME=\"NEEDLE\";")},
    {"Step", "proc qvplot data=people; step x=Height y=Weight; run;",
     frame("StepPlot X=Height Y=Weight / primary=true LegendLabel=\"Weight\" NAME=\"STEP\";")},
    {"NoBorderNoWallAspect", "proc qvplot data=people noborder nowall aspect=1.5; scatter x=Height y=Weight; run;",
     frame(kScatter,
           " / walldisplay=none aspectRatio=1.5 yaxisopts=(labelFitPolicy=Split) y2axisopts=(labelFitPolicy=Split)")},
    {"NoBorder", "proc qvplot data=people noborder; scatter x=Height y=Weight; run;",
     frame(kScatter, " / walldisplay=(fill) yaxisopts=(labelFitPolicy=Split) y2axisopts=(labelFitPolicy=Split)")},
    {"NoWall", "proc qvplot data=people nowall; scatter x=Height y=Weight; run;",
     frame(kScatter, " / walldisplay=(outline) yaxisopts=(labelFitPolicy=Split) y2axisopts=(labelFitPolicy=Split)")},
    {"PadValue", "proc qvplot data=people pad=5; scatter x=Height y=Weight; run;",
     frame(kScatter, " / yaxisopts=(labelFitPolicy=Split) y2axisopts=(labelFitPolicy=Split)", " pad=5")},
    {"PadSides", "proc qvplot data=people pad=(left=10px top=5); scatter x=Height y=Weight; run;",
     frame(kScatter, " / yaxisopts=(labelFitPolicy=Split) y2axisopts=(labelFitPolicy=Split)",
           " pad=( left=10px top=5)")},
    {"PadRightInches", "proc qvplot data=people pad=(right=2in); scatter x=Height y=Weight; run;",
     frame(kScatter, " / yaxisopts=(labelFitPolicy=Split) y2axisopts=(labelFitPolicy=Split)", " pad=( right=2in)")},
    {"StyleAttrs",
     "proc qvplot data=people; styleattrs datacolors=(red CX0000FF) datasymbols=(circle square) "
     "datalinepatterns=(1 2) axisextent=data axisbreak=spark backcolor=white wallcolor=red; "
     "styleattrs datafillpatterns=(L1 X5) wallcolor=blue; scatter x=Height y=Weight; run;",
     frame(kScatter,
           " / WallColor=CX0000FF yaxisopts=(labelFitPolicy=Split) y2axisopts=(labelFitPolicy=Split)",
           " dataColors=( CXFF0000 CX0000FF ) dataSymbols=( circle square ) dataLinePatterns=( 1 2 )"
           " axisLineExtent=data axisBreakType=axis axisBreakSymbol=Spark BackgroundColor=CXFFFFFF"
           " dataFillPatterns=( L1 X5 )")},
    {"TwoNamedScatters",
     "proc qvplot data=people; scatter x=Height y=Weight / name='a'; scatter x=Height y=Age / name='b'; run;",
     frame("ScatterPlot X=Height Y=Weight / subpixel=off primary=true LegendLabel=\"Weight\" NAME=\"a\";"
           "ScatterPlot X=Height Y=Age / subpixel=off LegendLabel=\"Age\" NAME=\"b\";"
           "DiscreteLegend \"a\" \"b\";",
           " / cycleattrs=true yaxisopts=(labelFitPolicy=Split) y2axisopts=(labelFitPolicy=Split)")},
    {"LegendNamesEscapedLikeThePlotNames",
     "proc qvplot data=people; scatter x=Height y=Weight / name='a&b'; scatter x=Height y=Age / name='c'; run;",
     frame("ScatterPlot X=Height Y=Weight / subpixel=off primary=true LegendLabel=\"Weight\""
           " NAME=\"a(*ESC*){unicode '0026'x}b\";"
           "ScatterPlot X=Height Y=Age / subpixel=off LegendLabel=\"Age\" NAME=\"c\";"
           "DiscreteLegend \"a(*ESC*){unicode '0026'x}b\" \"c\";",
           " / cycleattrs=true yaxisopts=(labelFitPolicy=Split) y2axisopts=(labelFitPolicy=Split)")},
    // A group variable but no plot registered as grouped (the grouped one has a colour
    // response): the automatic legend is a lone ";", an empty statement.
    {"AutomaticLegendWithoutAGroupedPlot",
     "proc qvplot data=people; scatter x=Height y=Weight / group=Sex colorresponse=Age; series x=Height y=Weight; run;",
     frame("ScatterPlot X=Height Y=Weight / subpixel=off primary=true Group=Sex LegendLabel=\"Weight\""
           " MarkerColorGradient=Age NAME=\"SCATTER\";"
           "SeriesPlot X=Height Y=Weight / LegendLabel=\"Weight\" NAME=\"SERIES\";;"
           "ContinuousLegend \"SCATTER\" / title=\"Age\";")},
    {"OneNamedScatterHasNoLegend", "proc qvplot data=people; scatter x=Height y=Weight / name='a'; run;",
     frame("ScatterPlot X=Height Y=Weight / subpixel=off primary=true LegendLabel=\"Weight\" NAME=\"a\";")},
    {"VboxAxisDefaults", "proc qvplot data=people; vbox Weight / category=Sex; run;",
     frame("BoxPlot X=Sex Y=Weight / primary=true LegendLabel=\"Weight\" NAME=\"VBOX\";",
           " / yaxisopts=(labelFitPolicy=Split) y2axisopts=(labelFitPolicy=Split)"
           " xaxisopts=(discreteOpts=(sortOrder=ascendingFormatted)) xaxisopts=(type=Discrete"
           " discreteOpts=(tickValueList=_ticklist_ tickvaluefitpolicy=SplitRotate tickValueListPolicy=Union))"
           " x2axisopts=(discreteOpts=(sortOrder=ascendingFormatted)) x2axisopts=(type=Discrete"
           " discreteOpts=(tickValueList=_ticklist_ tickvaluefitpolicy=SplitRotate tickValueListPolicy=Union))",
           "", "", "dynamic _ticklist_;")},
    // A waterfall's CATEGORY= gives its axis no type: the axis is automatic, and a list of texts
    // goes only where the axis is discrete, so it is written with TYPE=DISCRETE and not without.
    {"WaterfallValuesTextsOnAnAutomaticAxis",
     "proc qvplot data=people; waterfall category=Sex response=Weight; xaxis values=('M' 'F'); run;",
     frame("WaterfallChart Category=Sex Response=Weight / primary=true LegendLabel=\"Weight\" NAME=\"WATERFALL\";",
           " / xaxisopts=( type=auto discreteopts=( TickValueFitPolicy=SplitRotate ) )"
           " yaxisopts=(labelFitPolicy=Split) y2axisopts=(labelFitPolicy=Split)")},
    {"WaterfallValuesTextsOnADiscreteAxis",
     "proc qvplot data=people; waterfall category=Sex response=Weight; xaxis type=discrete values=('M' 'F'); run;",
     frame("WaterfallChart Category=Sex Response=Weight / primary=true LegendLabel=\"Weight\" NAME=\"WATERFALL\";",
           " / xaxisopts=( type=discrete discreteopts=( tickvaluelist=(  \"M\" \"F\") TickValueFitPolicy=SplitRotate ) )"
           " yaxisopts=(labelFitPolicy=Split) y2axisopts=(labelFitPolicy=Split)")},
    {"TitlesOneAndThree", "title1 'Heights & 100%'; title3 'Third'; proc qvplot data=people; scatter x=Height y=Weight; run;",
     frame(kScatter, " / yaxisopts=(labelFitPolicy=Split) y2axisopts=(labelFitPolicy=Split)", "",
           "EntryTitle \"Heights (*ESC*){unicode '0026'x} 100(*ESC*){unicode '0025'x}\";"
           "EntryTitle \"Third\" / textattrs=(size=GraphLabelText:fontsize);")},
    {"Footnotes", "footnote1 'One'; footnote2 'Two'; proc qvplot data=people; scatter x=Height y=Weight; run;",
     "define statgraph qvplot;begingraph / collation=binary;layout overlay / yaxisopts=(labelFitPolicy=Split) "
     "y2axisopts=(labelFitPolicy=Split);" + kScatter + "endlayout;EntryFootnote \"One\";EntryFootnote \"Two\";"
     "endgraph;end;"},
};

// The lambda names each test after its case, as in Programs/QvplotTemplates.OneScatter, so a
// failure shows the case by name instead of by index and one case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Programs, QvplotTemplates, testing::ValuesIn(kTemplateCases),
                         [](const testing::TestParamInfo<TemplateCase>& info) { return info.param.name; });

// A VBAR gets the category-axis defaults and its frequencies.
TEST(QvplotSteps, VbarAxisDefaultsAndFrequencies) {
    // With no RESPONSE= the bar's height is the number of rows per category. The step computes it
    // into the column _FREQUENCY_, which the template must name and the render must carry.
    RunResult result = runProgram("proc qvplot data=people; vbar Sex; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.templates.size(), 1u) << step.log;
    const std::string& t = step.templates[0];
    // rfind with position 0 can match only at the start of the text, so this tests a prefix. Both
    // dynamics have to be declared before begingraph, _NEGATIVE_ first.
    EXPECT_EQ(t.rfind("define statgraph qvplot;dynamic _NEGATIVE_;dynamic _ticklist_;begingraph / collation=binary;", 0),
              0u)
        << t;
    // yaxisopts appears twice on purpose: once with the label policy each overlay gets, and once
    // with Integer=true, which suits an axis of counts. The text runs on into the BarChartParm
    // statement, so the options must stand directly before the plot.
    EXPECT_NE(t.find("layout overlay / yaxisopts=(labelFitPolicy=Split) y2axisopts=(labelFitPolicy=Split)"
                     " xaxisopts=(type=Discrete discreteOpts=(tickValueList=_ticklist_ tickvaluefitpolicy=SplitRotate"
                     " tickValueListPolicy=Union)) x2axisopts=(type=Discrete discreteOpts=(tickValueList=_ticklist_"
                     " tickvaluefitpolicy=SplitRotate tickValueListPolicy=Union)) yaxisopts=(linearopts=(Integer=true));"
                     "BarChartParm X=Sex Y=_FREQUENCY_ / primary=true LegendLabel=\"Frequency\" NAME=\"VBAR\";"),
              std::string::npos)
        << t;
    ASSERT_EQ(step.renders.size(), 1u);
    // The quotes are part of the search, so only the complete quoted name matches and not a longer
    // name that contains it.
    EXPECT_NE(step.renders[0].find("\"_FREQUENCY_\""), std::string::npos);
}

// The title's text differs between the groups while the template is shared. The template therefore
// holds the name TITLE1, and each render brings the value: "Group F" for the first group and
// "Group M" for the second.
TEST(QvplotSteps, ByTitleWithPlaceholderBecomesADynamicResolvedPerGroup) {
    RunResult result =
        runProgram("title 'Group #VALUE(Sex)'; proc qvplot data=people; by Sex; scatter x=Height y=Weight; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.templates.size(), 1u);
    // The dynamics are declared with __BYLINE__ first, but the entries are written with TITLE1
    // first and the BY line below it in the smaller label size. Swapping either pair breaks the
    // comparison.
    EXPECT_EQ(step.templates[0],
              frame(kScatter, " / yaxisopts=(labelFitPolicy=Split) y2axisopts=(labelFitPolicy=Split)", "",
                    "EntryTitle TITLE1;EntryTitle __BYLINE__ / textattrs=(size=GraphLabelText:fontsize);",
                    "dynamic __BYLINE__;dynamic TITLE1;"));
    // One template and two renders: the step writes the template once and draws it again for each
    // value of Sex, F before M.
    ASSERT_EQ(step.renders.size(), 2u);
    // One render per group, each with its own rows and dynamics.
    EXPECT_NE(step.renders[0].find("\"rowCount\":3"), std::string::npos) << step.renders[0];
    EXPECT_NE(step.renders[0].find("Sex=F"), std::string::npos) << step.renders[0];
    EXPECT_NE(step.renders[0].find("Group F"), std::string::npos) << step.renders[0];
    // The pair 56.5 and 84 comes from a row of group F, and 69 and 112.5 from a row of group M.
    // Looking for the second pair in both renders shows that the rows are split by group and that
    // M's do not leak into F's graph.
    EXPECT_NE(step.renders[0].find("[56.5,84]"), std::string::npos);
    EXPECT_EQ(step.renders[0].find("[69,112.5]"), std::string::npos);
    EXPECT_NE(step.renders[1].find("\"rowCount\":3"), std::string::npos) << step.renders[1];
    EXPECT_NE(step.renders[1].find("Sex=M"), std::string::npos);
    EXPECT_NE(step.renders[1].find("Group M"), std::string::npos);
    EXPECT_NE(step.renders[1].find("[69,112.5]"), std::string::npos);
}

// The groups are still drawn one by one when the BY line is switched off. Only the BY line's value
// is missing, so its name must not occur anywhere in the first group's render.
TEST(QvplotSteps, ByWithoutBylineDeclaresButDoesNotGiveTheByLine) {
    RunResult result = runProgram("options nobyline; proc qvplot data=people; by Sex; scatter x=Height y=Weight; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.renders.size(), 2u);
    EXPECT_EQ(step.renders[0].find("__BYLINE__"), std::string::npos) << step.renders[0];
}

TEST(QvplotSteps, TemplateFileHoldsTheTemplateAsASourceStep) {
    fs::path out = fs::temp_directory_path() / "qvplot_e2e_tmplout";
    // A graph.tpl left by an earlier run would satisfy the checks below even if this step wrote
    // nothing, so the folder is cleared first.
    fs::remove_all(out);
    RunResult result = runProgram("proc qvplot data=people tmplout='graph.tpl'; scatter x=Height y=Weight; run;", out);
    ASSERT_EQ(result.steps.size(), 1u);
    EXPECT_EQ(result.steps[0].returnCode, 0) << result.log;
    // The relative name in TMPLOUT= ends up in the runner's output folder. If the file is not
    // there, the stream reads as an empty text and the prefix check fails.
    std::ifstream in(out / "graph.tpl");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The file has to start with the PROC TEMPLATE statement and contain a RUN, so that it can be
    // submitted as a step. The template itself is checked only in parts, since its exact text is
    // held by the template cases.
    EXPECT_EQ(text.rfind("proc template;\n", 0), 0u) << text;
    EXPECT_NE(text.find("define statgraph qvplot;"), std::string::npos) << text;
    EXPECT_NE(text.find("ScatterPlot X=Height Y=Weight"), std::string::npos) << text;
    EXPECT_NE(text.find("run;"), std::string::npos) << text;
    fs::remove_all(out);
}

TEST(QvplotSteps, DebugModulesEchoesTheTemplateToTheLog) {
    // The run without the option is the control. It shows that the template is normally absent
    // from the log, so finding it in the second run is the effect of DEBUGMODULES.
    RunResult quiet = runProgram("proc qvplot data=people; scatter x=Height y=Weight; run;");
    RunResult echoed =
        runProgram("options debugmodules='zorqvplo'; proc qvplot data=people; scatter x=Height y=Weight; run;");
    ASSERT_EQ(echoed.steps.size(), 1u);
    EXPECT_EQ(quiet.log.find(frame(kScatter)), std::string::npos);
    EXPECT_NE(echoed.log.find(frame(kScatter)), std::string::npos) << echoed.log;
}

// A program that stops before drawing, with the code and messages it must end with. A return code
// of 112 marks an error, while the empty data set in NoObservations ends with 0 and a message.
struct EarlyEnd {
    const char* name;
    std::string program;
    int returnCode;
    // The order counts, and so do repeats: a message logged twice fails the case. In the table the
    // outer braces are the list and the inner ones a single set and number.
    std::vector<MessageId> messages;  // exactly the step's messages besides the host's 990/1
};

class QvplotEarlyEnds : public testing::TestWithParam<EarlyEnd> {};

TEST_P(QvplotEarlyEnds, EndWithTheirCodeAndMessages) {
    const EarlyEnd& c = GetParam();
    RunResult result = runProgram(c.program);
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, c.returnCode) << step.log;
    // 990/1 is dropped whether or not the step logged it, so a case neither needs to list it nor
    // can test for it. 990/60 and 990/61 are already gone through ids().
    std::vector<MessageId> seen;
    for (MessageId id : ids(step))
        if (id != MessageId{990, 1}) seen.push_back(id);
    EXPECT_EQ(seen, c.messages) << step.log;
    // Whatever the return code, an early end must not have drawn anything.
    EXPECT_TRUE(step.renders.empty());
}

// An axis statement does not count as a plot: NoPlot ends with the same 854/12 as a step holding
// nothing but the PROC statement. NoVariables drops all five columns of people and so gets its own
// message, 854/18, before the missing plot is reported.
const EarlyEnd kEarlyEnds[] = {
    {"OnlyTheProcStatement", "proc qvplot data=people; run;", 112, {{854, 12}}},
    {"NoObservations", "proc qvplot data=empty; scatter x=Height y=Height; run;", 0, {{860, 31}}},
    {"NoVariables", "proc qvplot data=people(drop=Name Sex Age Height Weight); run;", 112, {{854, 18}}},
    {"ForbiddenOverlay", "proc qvplot data=people; vbar Sex; hbar Sex; run;", 112, {{854, 22}}},
    {"NoPlot", "proc qvplot data=people; xaxis; run;", 112, {{854, 12}}},
    {"BadSymbolName", "proc qvplot data=people; styleattrs datasymbols=('a;b'); scatter x=Height y=Weight; run;",
     112, {{990, 27}}},
    // The parser's repair ends an axis statement and opens one for the keyword it then reads:
    // each statement has the cells of its own keyword, and the clean-up reads no other.
    {"RepairedAxisStatement", "proc qvplot data=people; scatter x=Height y=Weight; yaxis grid inset; run;", 112,
     {{990, 2}}},
    {"RepairedAxisLabel", "proc qvplot data=people; scatter x=Height y=Weight; xaxis label='x' inset 'a'; run;", 112,
     {{990, 2}}},
};

// Named in the same way as the template cases, so the names in this table must also be unique and
// free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Programs, QvplotEarlyEnds, testing::ValuesIn(kEarlyEnds),
                         [](const testing::TestParamInfo<EarlyEnd>& info) { return info.param.name; });

// A zero aspect is no error. The step logs 854/126, goes on with return code 0 and writes the same
// template as without the option, where aspect=1.5 would add aspectRatio=1.5 to the overlay.
TEST(QvplotSteps, AspectZeroIsNotedAndLeftOut) {
    RunResult result = runProgram("proc qvplot data=people aspect=0; scatter x=Height y=Weight; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0);
    EXPECT_TRUE(logged(step, {854, 126}));
    ASSERT_EQ(step.templates.size(), 1u);
    EXPECT_EQ(step.templates[0], frame(kScatter));
}

// A failing first translator ends the step with 112; the clean-up releases every object made
// so far, so the host finds none left at the end of the step.
TEST(QvplotSteps, FailureInTheFirstTranslatorLeavesNoObjects) {
    // Name is a text column, which a histogram cannot bin, so the step fails while the plot is
    // being translated and before a template exists.
    RunResult result = runProgram("proc qvplot data=people; histogram Name; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 112) << step.log;
    // Comes on top of the check for leftover objects that runProgram has already made on the same
    // result.
    EXPECT_FALSE(logged(step, {990, 16})) << step.log;
    EXPECT_TRUE(step.templates.empty());
}

// A finished step releases everything it made, the compiled template and the collections the
// grammar callback made for INSET pairs and RANGES= included: the host finds nothing left.
TEST(QvplotSteps, FinishedStepLeavesNoObjects) {
    // The programs are chosen to take different paths through the step: a plain plot, INSET and
    // RANGES= lists, a computed statistic with labels, categories ordered by response within BY
    // groups, and UNIFORM=ALL with a histogram and with a grouped scatter. A feature that makes
    // objects of a new kind needs a program of its own here.
    for (const char* program : {"proc qvplot data=people; scatter x=Height y=Weight; run;",
                                "proc qvplot data=people; scatter x=Height y=Weight; inset ('N'='6' 'Mean'='62'); "
                                "xaxis ranges=(50-60 65-70); yaxis ranges=(80-90 100-MAX); run;",
                                "proc qvplot data=people; vbar Sex / response=Weight stat=mean datalabel; run;",
                                "proc qvplot data=people; by Sex; vbar Age / response=Weight categoryorder=respdesc; "
                                "run;",
                                "proc qvplot data=people uniform=all; by Sex; histogram Height; run;",
                                "proc qvplot data=people uniform=all; by Sex; scatter x=Height y=Weight / group=Age; "
                                "run;"}) {
        RunResult result = runProgram(program);
        ASSERT_EQ(result.steps.size(), 1u);
        const StepResult& step = result.steps[0];
        EXPECT_EQ(step.returnCode, 0) << step.log;
        // The program is printed with the failure because the loop runs them all inside one test,
        // whose name does not tell them apart.
        EXPECT_FALSE(logged(step, {990, 16})) << program << "\n" << step.log;
    }
}

// BY groups sharing a histogram's bins (UNIFORM=ALL) count a row as often as its FREQ= says,
// as the renderer counts the rows of one graph: freqonce (each row with F = 2) and freqtwice
// (each row written twice with F = 1) are the same data and draw the same pictures.
TEST(QvplotSteps, SharedHistogramBinsCountRowsAsFreqSays) {
    namespace fs = std::filesystem;
    // The second plot asks for counts, where the frequency shows directly in the bar's height. One
    // row with F = 2 must count 2, as two rows with F = 1 do; counting rows without their
    // frequency would give 1 against 2.
    for (const std::string plot : {"histogram Y / freq=F;", "histogram Y / freq=F scale=count;"}) {
        std::vector<std::string> pictures;
        // A std::string and not a char pointer, because the program and the folder name are put
        // together with +. The first round runs "proc qvplot data=freqonce uniform=all; by P;
        // histogram Y / freq=F; run;".
        for (const std::string data : {"freqonce", "freqtwice"}) {
            // The process id keeps test processes running at the same time out of each other's
            // folders, and the data name separates the two runs. The second plot uses the same two
            // paths again, which is why they are removed both before and after use.
            const fs::path out = fs::temp_directory_path() / ("qvplot-freq-" + std::to_string(::getpid()) + "-" + data);
            fs::remove_all(out);
            const RunResult result = runProgram("proc qvplot data=" + data + " uniform=all; by P; " + plot + " run;", out);
            ASSERT_EQ(result.steps.size(), 1u);
            const StepResult& step = result.steps[0];
            EXPECT_EQ(step.returnCode, 0) << step.log;
            // The step must log 990/1 once and nothing else, apart from the two notes that ids()
            // leaves out, so a warning about the frequencies would fail here.
            EXPECT_EQ(ids(step), (std::vector<MessageId>{{990, 1}})) << step.log;
            // P has two values in either data set, hence two renders and the two picture files
            // read below.
            ASSERT_EQ(step.renders.size(), 2u) << step.log;
            // The pictures of both groups are joined in group order, so a single comparison covers
            // the two of them.
            std::string both;
            for (const char* graph : {"graph1.svg", "graph2.svg"}) {
                std::ifstream in(step.folder / graph, std::ios::binary);
                both += std::string(std::istreambuf_iterator<char>(in), {});
            }
            pictures.push_back(both);
            fs::remove_all(out);
        }
        // The runs are compared with each other and not with a stored picture, so a change in
        // drawing style does not touch this test. Both entries exist at this point, because a
        // failed ASSERT in the inner loop would have left the test.
        EXPECT_EQ(pictures[0], pictures[1]) << plot;
    }
}

}  // namespace
