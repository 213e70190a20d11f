// QVPANEL's summarised category charts (VBAR, HBAR, VLINE, HLINE, DOT) and the option sections
// that came with them: the category, response and count columns, statistics and error limits
// with the limit scatter of line charts, weight, colour statistic and response, data labels, URL
// and the group layout. End to end: the exact prototype text and messages of each step. Through
// the translator on parsed statements: the per-request lists, the weight, sort and bar-pair
// bookkeeping the statistics read.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/category_sections.h"
#include "common/procedure_state.h"
#include "host/kx_args.h"
#include "host/module_globals.h"
#include "host/parse_glue.h"
#include "host/services.h"
#include "minihost/data/data_sets.h"
#include "minihost/data/parser_access.h"
#include "minihost/objects/collections.h"
#include "minihost/parser/step_text.h"
#include "minihost/supervisor/host.h"
#include "panel/qvpanlg.h"
#include "panel/qvpanlp.h"
#include "panel/qvpncst.h"
#include "panel_steps.h"
#include "translate_fixture.h"

namespace {

using minihost::RunResult;
using minihost::StepResult;
using qvpanel_e2e::ids;
using qvpanel_e2e::prototypeOf;
using qvpanel_e2e::MessageId;
using qvpanel_e2e::runProgram;

// ---------------------------------------------------------------------------------------------
// End to end
// ---------------------------------------------------------------------------------------------

struct SectionCase {
    // Also the suffix of the generated test name, so it has to be unique in the table and made of
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // The last statement needs its own semicolon, because the test appends only " run;" to this
    // text.
    std::string statements;  // after "panelby Sex;"
    std::string expected;    // the prototype; empty when the translation fails
    // In the order the step writes them, as message set and number: {860, 5} is message 5 of set
    // 860. Compared on both paths, so an empty list asserts that the step is silent.
    std::vector<MessageId> messages;
    // Comes last with a default so that the rows of successful steps can leave it out. It chooses
    // which half of the test body runs; expected is not read when it is true.
    bool translationFails = false;
};

// Holds no state of its own: a case is one complete program run, and what it needs arrives through
// GetParam().
class PanelSections : public testing::TestWithParam<SectionCase> {};

// A translated step goes on to the statistics of its summarised charts and ends with 0; their
// messages follow the translator's. A failed translation ends the step with 112 and writes no
// template.
TEST_P(PanelSections, WriteTheirExactStatements) {
    const SectionCase& c = GetParam();
    // PANELBY comes first in each program, so the charts are translated as panel content. The
    // cases therefore differ only in the plot statements placed between it and RUN.
    RunResult result = runProgram("proc qvpanel data=people; panelby Sex; " + c.statements + " run;");
    // ASSERT rather than EXPECT, because the next line takes a reference to the first step and
    // would index an empty vector if the program had produced none.
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    // Collected before the branch, since the messages are compared for a failed translation as
    // well as for a translated step.
    std::vector<MessageId> messages = ids(step);
    if (c.translationFails) {
        EXPECT_EQ(step.returnCode, 112) << step.log;
        EXPECT_TRUE(step.templates.empty()) << step.log;
        EXPECT_EQ(messages, c.messages) << step.log;
        // Leaves before the template checks below: there is no template to index, and the expected
        // text is empty.
        return;
    }
    // Holds for the cases with messages too. A request that is ignored, such as LIMITS= without
    // MEAN (860/5), is reported but does not raise the return code.
    EXPECT_EQ(step.returnCode, 0) << step.log;
    EXPECT_EQ(messages, c.messages) << step.log;
    // Guards the index below, and also asserts that several plot statements share one template
    // rather than getting one each.
    ASSERT_EQ(step.templates.size(), 1u) << step.log;
    // A comparison of the whole text, so spacing, the order of the options and even their letter
    // case count: errorBarAttrs and ErrorBarAttrs are different results here.
    EXPECT_EQ(prototypeOf(step.templates[0]), c.expected);
}

// The label text when no ALPHA= is given: 0.05 becomes 95. The percent sign is written as a
// Unicode escape, not as a plain character. This string must stay above kCases, whose rows
// concatenate it while they are initialised; within one source file, such objects are initialised
// in order of definition.
const std::string kConfidence = "95(*ESC*){unicode '0025'x} Confidence Limits";

// A summary column is named by statistic, running number and variable. The number counts summary
// columns, not statements: RESPONSE=Height with COLORRESPONSE=Weight takes _Sum1_Height_ and
// _Sum2_Weight_ in a single statement. Counts without a response use the fixed names _FREQUENCY_
// and _PERCENT_. Plot names are numbered separately and by chart type: a second VBAR is VBAR1,
// whereas a VLINE after a VBAR is still VLINE. PRIMARY=TRUE goes to the first plot alone. Where a
// row lists a message and still expects a template, the rejected option is dropped and the chart
// is kept.
const SectionCase kCases[] = {
    // Category, response and count columns.
    {"FrequencyWithoutResponse", "vbar Name;",
     "BarChartParm X=Name Y=_FREQUENCY_ / primary=true LegendLabel=\"Frequency\" NAME=\"VBAR\";", {}},
    {"PercentWithoutResponse", "vbar Name / stat=pct;",
     "BarChartParm X=Name Y=_PERCENT_ / primary=true LegendLabel=\"Percent\" NAME=\"VBAR\";", {}},
    {"SecondStatisticIsNumberedTwo", "vbar Name / response=Height; vbar Name / response=Weight stat=mean;",
     "BarChartParm X=Name Y=_Sum1_Height_ / primary=true LegendLabel=\"Height (Sum)\" NAME=\"VBAR\";"
     "BarChartParm X=Name Y=_Mean2_Weight_ / LegendLabel=\"Weight (Mean)\" NAME=\"VBAR1\";",
     {}},
    {"DotWritesItsCategoryOnY", "dot Name / response=Weight;",
     "ScatterPlot Y=Name X=_Sum1_Weight_ / primary=true Markerattrs=(symbol=circlefilled) LegendLabel=\"Weight (Sum)\" "
     "NAME=\"DOT\";",
     {}},
    {"OtherCategoryVariable", "vbar Name; vline Sex;", "", {{860, 22}}, true},
    {"NumericCategoryGetsBest6", "vbar Age / response=Weight;",
     "BarChartParm X=Age Y=_Sum1_Weight_ / primary=true LegendLabel=\"Weight (Sum)\" NAME=\"VBAR\";", {{860, 50}}},
    {"NoStatLabelKeepsThePlainLabel", "vbar Name / response=Weight nostatlabel;",
     "BarChartParm X=Name Y=_Sum1_Weight_ / primary=true LegendLabel=\"Weight\" NAME=\"VBAR\";", {}},
    {"FrequencyStatisticWithAResponseAndLimits", "vbar Name / response=Weight stat=freq limits=both;",
     "BarChartParm X=Name Y=_Frequency1_Weight_ / primary=true LegendLabel=\"Weight (Frequency)\" NAME=\"VBAR\";",
     {{860, 5}}},

    // Statistics and error limits.
    {"CountsTakeNoLimitsAndSayNothing", "vbar Name / limits=both;",
     "BarChartParm X=Name Y=_FREQUENCY_ / primary=true LegendLabel=\"Frequency\" NAME=\"VBAR\";", {}},
    {"LimitsWithoutMeanAreIgnored", "vbar Name / response=Weight limits=both;",
     "BarChartParm X=Name Y=_Sum1_Weight_ / primary=true LegendLabel=\"Weight (Sum)\" NAME=\"VBAR\";", {{860, 5}}},
    {"UpperLimitOfTheThirdStatement",
     "hbar Name / response=Height; hbar Name / response=Age; hbar Name / response=Weight stat=mean limits=upper;",
     "BarChartParm X=Name Y=_Sum1_Height_ / primary=true orient=horizontal LegendLabel=\"Height (Sum)\" NAME=\"HBAR\";"
     "BarChartParm X=Name Y=_Sum2_Age_ / orient=horizontal LegendLabel=\"Age (Sum)\" NAME=\"HBAR1\";"
     "BarChartParm X=Name Y=_Mean3_Weight_ / ErrorUpper=_ERRORUPPER3_ orient=horizontal LegendLabel=\"Weight (Mean), " +
         kConfidence + "\" NAME=\"HBAR2\";",
     {}},
    {"DotStandardErrorsWithoutCaps", "dot Name / response=Weight stat=mean limitstat=stderr numstd=2 nolimitcaps;",
     "ScatterPlot Y=Name X=_Mean1_Weight_ / primary=true ErrorBarCapShape=none XErrorUpper=_ERRORUPPER1_ "
     "XErrorLower=_ERRORLOWER1_ Markerattrs=(symbol=circlefilled) LegendLabel=\"Weight (Mean), 2 Standard Errors\" "
     "NAME=\"DOT\";",
     {}},
    {"TheFirstAlphaNamesEveryConfidenceLevel",
     "vbar Name / response=Weight stat=mean limits=both alpha=0.1; vbar Name / response=Height stat=mean limits=both alpha=0.2;",
     "BarChartParm X=Name Y=_Mean1_Weight_ / primary=true ErrorUpper=_ERRORUPPER1_ ErrorLower=_ERRORLOWER1_ "
     "LegendLabel=\"Weight (Mean), 90(*ESC*){unicode '0025'x} Confidence Limits\" NAME=\"VBAR\";"
     "BarChartParm X=Name Y=_Mean2_Height_ / ErrorUpper=_ERRORUPPER2_ ErrorLower=_ERRORLOWER2_ "
     "LegendLabel=\"Height (Mean), 90(*ESC*){unicode '0025'x} Confidence Limits\" NAME=\"VBAR1\";",
     {{860, 51}}},  // the statistics keep the first alpha

    // The limit scatter of line charts.
    {"VlineMeanWithBothLimits", "vline Name / response=Weight stat=mean limits=both;",
     "SeriesPlot X=Name Y=_Mean1_Weight_ / primary=true LegendLabel=\"Weight (Mean), " + kConfidence +
         "\" NAME=\"VLINE\"; Scatterplot X=Name Y=_Mean1_Weight_ / markerattrs=(size=0) YErrorUpper=_ERRORUPPER1_ "
         "YErrorLower=_ERRORLOWER1_;",
     {}},
    {"HlineUpperLimit", "hline Name / response=Weight stat=mean limits=upper;",
     "SeriesPlot X=Name Y=_Mean1_Weight_ / primary=true orient=horizontal LegendLabel=\"Weight (Mean), " + kConfidence +
         "\" NAME=\"HLINE\"; Scatterplot Y=Name X=_Mean1_Weight_ / markerattrs=(size=0) XErrorUpper=_ERRORUPPER1_;",
     {}},
    {"VlineWithSumHasNoLimitScatter", "vline Name / response=Weight limits=both;",
     "SeriesPlot X=Name Y=_Sum1_Weight_ / primary=true LegendLabel=\"Weight (Sum)\" NAME=\"VLINE\";", {{860, 5}}},
    {"LimitScatterRepeatsTheGroupLayout",
     "vline Name / response=Weight stat=mean limits=both group=Age groupdisplay=cluster clusterwidth=0.5;",
     "SeriesPlot X=Name Y=_Mean1_Weight_ / primary=true Group=Age LegendLabel=\"Weight (Mean), " + kConfidence +
         "\" NAME=\"VLINE\" groupdisplay=cluster clusterwidth=0.5; Scatterplot X=Name Y=_Mean1_Weight_ / "
         "markerattrs=(size=0) Group=Age groupdisplay=cluster clusterwidth=0.5 YErrorUpper=_ERRORUPPER1_ "
         "YErrorLower=_ERRORLOWER1_;",
     {}},
    {"LimitAttributesBeforeTheLineColour",
     "vline Name / response=Weight stat=mean limits=lower lineattrs=(color=red) limitattrs=(color=blue thickness=2px) "
     "transparency=0.3 limitcapscale=2;",
     "SeriesPlot X=Name Y=_Mean1_Weight_ / primary=true Lineattrs=( Color=CXFF0000) DataTransparency=0.3 "
     "errorBarCapScale=2 LegendLabel=\"Weight (Mean), " +
         kConfidence +
         "\" NAME=\"VLINE\"; Scatterplot X=Name Y=_Mean1_Weight_ / markerattrs=(size=0) ErrorBarAttrs=( Color=CX0000FF "
         "Thickness=2px) YErrorLower=_ERRORLOWER1_ DataTransparency=0.3 errorBarCapScale=2;",
     {}},
    {"LineColourColoursTheErrorBars", "vline Name / response=Weight stat=mean limits=both lineattrs=(color=red);",
     "SeriesPlot X=Name Y=_Mean1_Weight_ / primary=true Lineattrs=( Color=CXFF0000) LegendLabel=\"Weight (Mean), " +
         kConfidence +
         "\" NAME=\"VLINE\"; Scatterplot X=Name Y=_Mean1_Weight_ / markerattrs=(size=0) ErrorBarAttrs=(color=CXFF0000) "
         "YErrorUpper=_ERRORUPPER1_ YErrorLower=_ERRORLOWER1_;",
     {}},

    {"LineStyleColoursTheErrorBars", "vline Name / response=Weight stat=mean limits=both lineattrs=GraphData3;",
     "SeriesPlot X=Name Y=_Mean1_Weight_ / primary=true Lineattrs=GraphData3 LegendLabel=\"Weight (Mean), " + kConfidence +
         "\" NAME=\"VLINE\"; Scatterplot X=Name Y=_Mean1_Weight_ / markerattrs=(size=0) "
         "ErrorBarAttrs=(color=GraphData3:contrastcolor) YErrorUpper=_ERRORUPPER1_ YErrorLower=_ERRORLOWER1_;",
     {}},
    {"CycledLinesColourTheirOwnErrorBars",
     "vline Name / response=Weight stat=mean limits=both; vline Name / response=Height stat=mean limits=both;",
     "SeriesPlot X=Name Y=_Mean1_Weight_ / primary=true Markerattrs=GraphData1 Lineattrs=GraphData1 "
     "LegendLabel=\"Weight (Mean), " + kConfidence +
         "\" NAME=\"VLINE\"; Scatterplot X=Name Y=_Mean1_Weight_ / markerattrs=(size=0) "
         "errorBarAttrs=(color=GraphData1:contrastcolor) YErrorUpper=_ERRORUPPER1_ YErrorLower=_ERRORLOWER1_;"
         "SeriesPlot X=Name Y=_Mean2_Height_ / Markerattrs=GraphData2 Lineattrs=GraphData2 LegendLabel=\"Height (Mean), " +
         kConfidence +
         "\" NAME=\"VLINE1\"; Scatterplot X=Name Y=_Mean2_Height_ / markerattrs=(size=0) "
         "errorBarAttrs=(color=GraphData2:contrastcolor) YErrorUpper=_ERRORUPPER2_ YErrorLower=_ERRORLOWER2_;",
     {}},
    // A later category chart must agree with the first one's groups.
    {"LaterChartWithoutTheGroup", "vbar Name / response=Weight group=Age; vbar Name / response=Height;", "", {{860, 68}},
     true},

    // Weight.
    {"SecondWeightVariableKeepsTheFirst", "vbar Name / response=Weight weight=Age; vbar Name / response=Height weight=Height;",
     "BarChartParm X=Name Y=_Sum1_Weight_ / primary=true LegendLabel=\"Weight (Sum)\" NAME=\"VBAR\";"
     "BarChartParm X=Name Y=_Sum2_Height_ / LegendLabel=\"Height (Sum)\" NAME=\"VBAR1\";",
     {{860, 60}, {860, 58}}},  // the statistics weight every summarised statistic
    {"CharacterWeight", "vbar Name / weight=Sex;", "", {{860, 12}}, true},

    // Colour statistic and colour response.
    {"ColourResponseIsTheNextSummaryColumn", "vbar Name / response=Height colorresponse=Weight;",
     "BarChartParm X=Name Y=_Sum1_Height_ / primary=true LegendLabel=\"Height (Sum)\" ColorResponse=_Sum2_Weight_ "
     "NAME=\"VBAR\";",
     {}},
    {"PercentColourWithoutAVariable", "vbar Name / colorstat=pct;",
     "BarChartParm X=Name Y=_FREQUENCY_ / primary=true LegendLabel=\"Frequency\" ColorResponse=_PERCENT_ NAME=\"VBAR\";",
     {}},
    {"MeanColourNeedsAVariable", "vbar Name / colorstat=mean;",
     "BarChartParm X=Name Y=_FREQUENCY_ / primary=true LegendLabel=\"Frequency\" NAME=\"VBAR\";", {{860, 102}}},
    {"ScatterColourGradient", "scatter x=Height y=Weight / colorresponse=Age;",
     "ScatterPlot X=Height Y=Weight / subpixel=off primary=true LegendLabel=\"Weight\" MarkerColorGradient=Age "
     "NAME=\"SCATTER\";",
     {}},
    {"BasicBarColouredByFrequencyDropsTheResponse", "vbarbasic Name / colorstat=freq colorresponse=Age;",
     "BarChart X=Name / primary=true LegendLabel=\"Band\" colorstat=freq colorByFreq=true NAME=\"VBARBASIC\";",
     {{860, 105}}},
    {"CharacterColourResponse", "scatter x=Height y=Weight / colorresponse=Name;", "", {{860, 12}}, true},

    // Data labels and URL=.
    {"LineLabelNamesItsSummaryColumn", "vbar Name / response=Height; vline Name / response=Weight stat=mean datalabel;",
     "BarChartParm X=Name Y=_Sum1_Height_ / primary=true LegendLabel=\"Height (Sum)\" NAME=\"VBAR\";"
     "SeriesPlot X=Name Y=_Mean2_Weight_ / LegendLabel=\"Weight (Mean)\" DataLabel=_Mean2_Weight_ NAME=\"VLINE\";",
     {}},
    {"DotPercentLabel", "dot Name / stat=pct datalabel;",
     "ScatterPlot Y=Name X=_PERCENT_ / primary=true Markerattrs=(symbol=circlefilled) LegendLabel=\"Percent\" "
     "DataLabel=_PERCENT_ NAME=\"DOT\";",
     {}},
    {"BarLabelIsAutomatic", "vbar Name / response=Weight datalabel;",
     "BarChartParm X=Name Y=_Sum1_Weight_ / primary=true LegendLabel=\"Weight (Sum)\" DataLabelType=auto NAME=\"VBAR\";",
     {}},
    {"LabelOfTheColourColumn", "vbar Name / response=Weight colorresponse=Age colorstat=mean datalabel=Age;",
     "BarChartParm X=Name Y=_Sum1_Weight_ / primary=true LegendLabel=\"Weight (Sum)\" ColorResponse=_Mean2_Age_ "
     "DataLabel=_Mean2_Age_ NAME=\"VBAR\";",
     {}},
    {"ScatterSplitLabelGetsAPosition", "scatter x=Height y=Weight / datalabel splitchar='\"';",
     "ScatterPlot X=Height Y=Weight / subpixel=off primary=true LegendLabel=\"Weight\" DataLabel=Weight "
     "DataLabelSplit=true DataLabelSplitChar=\"(*ESC*){unicode '0022'x}\" dataLabelPosition=TopRight NAME=\"SCATTER\";",
     {{860, 91}}},
    {"BasicBarLabelAndFitPolicy", "hbarbasic Name / datalabel datalabelfitpolicy=insidepreferred;",
     "BarChart X=Name / primary=true orient=horizontal LegendLabel=\"Band\" barLabel=TRUE "
     "barLabelFitPolicy=InsidePreferred NAME=\"HBARBASIC\";",
     {}},
    {"Url", "scatter x=Height y=Weight / url=Name;",
     "ScatterPlot X=Height Y=Weight / subpixel=off primary=true URL=Name LegendLabel=\"Weight\" NAME=\"SCATTER\";", {}},

    // Group layout, baseline and bar appearance.
    {"BarLayoutAndAppearance",
     "vbar Name / response=Weight group=Age groupdisplay=cluster baseline=5 clusterwidth=0.5 dataskin=gloss "
     "barwidth=0.8 filltype=gradient fillendcolor=red displaybaseline=on grouporder=descending;",
     "BarChartParm X=Name Y=_Sum1_Weight_ / primary=true Group=Age barwidth=0.8 LegendLabel=\"Weight (Sum)\" "
     "NAME=\"VBAR\" groupdisplay=cluster BaselineIntercept=5 displayBaseline=on grouporder=descending clusterwidth=0.5 "
     "dataskin=gloss filltype=gradient fillEndColor=CXFF0000;",
     {}},
    {"BubbleScaling", "bubble x=Height y=Weight size=Age / proportional bradiusmin=5pct bradiusmax=20;",
     "BubblePlot X=Height Y=Weight SIZE=Age / primary=true LegendLabel=\"Weight\" NAME=\"BUBBLE\" "
     "relativeScaleType=Proportional bubbleradiusmin=5% bubbleradiusmax=20;",
     {}},
};

// The lambda replaces GoogleTest's default numeric suffixes with the case names, so that a failure
// or a filter shows the case by name, not by its position in the table.
INSTANTIATE_TEST_SUITE_P(Summarised, PanelSections, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SectionCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Through the translator: what the statistics read
// ---------------------------------------------------------------------------------------------

using namespace zor;

// Variables of the test data set, by number.
enum Var : int32_t { kName = 1, kSex, kAge, kHeight, kWeight, kRegion, kSales, kLong };

// Calls the translator without running a whole step, so that the state it leaves for the
// statistics can be read directly. The state lives as long as the test: a second run() in the same
// test continues the column numbering and the lists of the first.
class PanelTranslator : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because the data files below are written into the folder it returns, and
        // TearDown hands the same folder back.
        dir_ = test_support::beginRunWithWorkFolder("qvpanel-sections-", true);
        // The column order must match the Var enumeration, which numbers the variables from 1:
        // Name is 1, Sales is 7 and the long name is 8. A column inserted in the middle would
        // shift the numbers the tests compare.
        test_support::writeFile(dir_, "class.csv",
                                "Name,Sex,Age,Height,Weight,Region,Sales,AVeryLongResponseVariableName1\n"
                                "Alfred,M,14,69,112.5,East,10,1\n"
                                "Alice,F,13,56.5,84,West,20,2\n");
        // Gives Sales a label and leaves the other variables without one. The difference is what
        // the label flag checks of PerRequestListsStayAligned rely on.
        test_support::writeFile(dir_, "class.json", R"({"variables": [{"name": "Sales", "label": "Total Sales"}]})");
        test_support::beginQvplotStep();
        // Has to precede the assignments below, which it would otherwise wipe out. Clearing by
        // bytes requires ProcedureState to remain a plain structure; a member with a constructor,
        // such as a std::string, would be destroyed by it.
        std::memset(&state_, 0, sizeof state_);
        state_.inputDataSet = minihost::data::openDataSet("class");
        // Stops the set-up here, because a translation without an open data set could not look up
        // a single variable.
        ASSERT_NE(state_.inputDataSet, nullptr);
        state_.dataObject = test_support::makeObject("qmt", "data");
        // Goes through the addresses of the members, so that each one gets an associative array of
        // its own. A new map that the translator expects to find ready belongs in this list, since
        // the clearing above leaves it null.
        for (KxObject** map : {&state_.columnUsage, &state_.legendRegistry, &state_.colorRespRegistry, &state_.nameRegistry,
                               &state_.rangeAttrRefs, &state_.discreteAttrRefs, &state_.groupAttrVars,
                               &state_.uniformClassVars, &state_.discreteAttrIds, &state_.rangeAttrIds, &state_.groupVarSet})
            *map = test_support::makeObject("collection", "associativearray");
        // The same for the lists. catPlotKinds is not among them and is null at this point,
        // although the tests read values from it after a run, so it is created during translation.
        for (KxObject** list : {&state_.columnVarNums, &state_.dataLabelVars, &state_.catResponseVars,
                                &state_.catResponseAxis, &state_.catStatCodes, &state_.catLabelFlags, &state_.catLimits,
                                &state_.urlVars, &state_.barParmCatVars, &state_.classVars})
            *list = test_support::makeObject("collection", "list");
        // One memory stream serves all run() calls of a test and is never rewound between them;
        // consumed_ marks how much of it has been read.
        stream_ = test_support::makeObject("qmt", "stream_memory");
        test_support::openForWriting(stream_);
    }

    void TearDown() override { test_support::endStepAndRun(dir_); }

    // Parses the plot statements with the host parser and translates each in turn as the driver
    // does (its flags copied into the state first); returns the template text of the last one.
    std::string run(const std::string& statements) {
        // The option belongs to the host and outlives a single run, so it is set or removed each
        // time; otherwise a test with name literals would change how later statements are handled.
        // It must be in place before parsing begins.
        if (extraFlag_ == kFlagNameLiterals)
            minihost::runOptions().text["NAMERULE"] = "ANY";
        else
            minihost::runOptions().text.erase("NAMERULE");
        // The text starts with the rest of the PROC statement, which is why the first parsed node
        // is skipped below.
        minihost::setStepText(" DATA=class; " + statements, 1, "QVPANEL");
        // The order matters: the step text is set first, then the parser is initialised, and only
        // then is its control block fetched and given the grammar callback that xsparse needs.
        xinit();
        ParseControl* pc = currentParseControl();
        pc->grammarCallback = qvpanel::qvpncst;
        // EXPECT, since the fatal ASSERT macros return without a value and cannot be used in a
        // function that returns a string. After a failed parse the loop still visits whatever
        // statements were recorded.
        EXPECT_EQ(xsparse(qvpanel::qvpanlg(), nullptr), 0) << minihost::logText();
        std::string last;
        bool first = true;
        for (StatementNode* n = pc->firstStatement; n; n = n->next) {
            if (first) {  // the PROC statement
                first = false;
                continue;
            }
            // Overwrites the flags of the previous statement. After run() the field therefore
            // shows the last translated statement: its parsed flags plus those the translator
            // added, which is what the integer response checks read.
            state_.stmtFlags = n->flags;
            // Must follow the copy above, which would erase it.
            if (extraFlag_ != 0) setFlag(state_.stmtFlags, extraFlag_);
            rc_ = qvpanel::parsePlot(n, &state_, stream_, 0);
            // Read after each statement, even a failed one, so that the text of earlier statements
            // is consumed and does not end up in the result.
            last = test_support::freshText(stream_, consumed_);
            // Stops at the first failure, so rc_ keeps that statement's code and is not replaced
            // by the success of a later one.
            if (rc_ != 0) break;
        }
        return last;
    }

    // Reads the integer member of each cell, so it suits only lists of numbers. A list that was
    // never created reads as empty and fails a comparison instead of crashing the test.
    std::vector<int32_t> ints(KxObject* list) {
        std::vector<int32_t> out;
        if (list == nullptr) return out;
        for (const MethodArg& c : test_support::listCells(list)) out.push_back(c.value.i32);
        return out;
    }
    // Returns one entry per summary column, null where the column has no limits, so an index here
    // means the same column as in the integer lists. The pointers are borrowed from the state's
    // list and are not freed here.
    std::vector<const LimitsSpec*> limits() {
        std::vector<const LimitsSpec*> out;
        for (const MethodArg& c : test_support::listCells(state_.catLimits))
            out.push_back(static_cast<const LimitsSpec*>(c.value.cp));
        return out;
    }
    // Returns only the messages issued since the previous call and moves the mark forward, so
    // asking twice without a run in between gives an empty list the second time. Entries have the
    // form "860/102".
    std::vector<std::string> messages() {
        std::vector<std::string> found = test_support::messageIds(seen_);
        seen_ = minihost::messages().size();
        return found;
    }
    static std::string handle(TextHandle h) { return h ? std::string(h->text, static_cast<size_t>(h->length)) : "<none>"; }

    std::filesystem::path dir_;
    // Indeterminate until SetUp clears it, and then shared by the run() calls of one test.
    ProcedureState state_;
    KxObject* stream_ = nullptr;
    // Position in stream_ up to which the template text has already been returned.
    size_t consumed_ = 0;
    // Number of host messages already handed out by messages().
    size_t seen_ = 0;
    // Return code of the last statement translated by run(); it stays 0 if there was none, so a
    // parse error shows through the check inside run() and not here.
    int32_t rc_ = 0;
    // A flag added to every plot statement of the following run() calls, or 0 for none. It stays
    // in force until the test changes it.
    int extraFlag_ = 0;
};

// Every summary column, the colour columns included, holds one position in every per-request
// list; the limit scatter of a line chart adds none.
TEST_F(PanelTranslator, PerRequestListsStayAligned) {
    // Four statements make six columns: Sales and its colour column Weight, then Height, then the
    // frequency and its percent colour column, and last Age. The MEAN colour of the fourth
    // statement adds nothing because no variable is named for it.
    run("VBAR Region / RESPONSE=Sales COLORRESPONSE=Weight;"
        "VLINE Region / RESPONSE=Height STAT=MEAN LIMITS=BOTH;"
        "VBAR Region / COLORSTAT=PCT;"
        "VBAR Region / RESPONSE=Age COLORSTAT=MEAN;");
    EXPECT_EQ(rc_, 0) << minihost::logText();
    // The two zeros are the frequency and the percent of the third statement: they have no
    // variable, but they still take a position.
    EXPECT_EQ(ints(state_.catResponseVars), (std::vector<int32_t>{kSales, kWeight, kHeight, 0, 0, kAge}));
    // Sum, mean and frequency are 1, 2 and 3. The colour columns have codes of their own: 11 for
    // the sum of Weight, 14 for the percentage.
    EXPECT_EQ(ints(state_.catStatCodes), (std::vector<int32_t>{1, 11, 2, 3, 14, 1}));
    // Sales has a label of its own: no statistic in its axis label.
    EXPECT_EQ(ints(state_.catLabelFlags), (std::vector<int32_t>{0, 0, 1, 0, 0, 1}));
    // 1 marks a column drawn on the response axis and 0 a colour column, so the second and fifth
    // positions are the ones that must not affect that axis.
    EXPECT_EQ(ints(state_.catResponseAxis), (std::vector<int32_t>{1, 0, 1, 1, 0, 1}));
    // A colour column takes the kind of the chart it colours: the Weight and percent columns have
    // 1 like their bars, and the line has 2.
    EXPECT_EQ(ints(state_.catPlotKinds), (std::vector<int32_t>{1, 1, 2, 1, 1, 1}));
    const std::vector<const LimitsSpec*> specs = limits();
    ASSERT_EQ(specs.size(), 6u);
    // Bars without LIMITS= and colour columns store a null pointer rather than nothing. If they
    // were skipped, the limits of Height would sit at index 0 and be read as those of Sales.
    for (size_t k : {0u, 1u, 3u, 4u, 5u}) EXPECT_EQ(specs[k], nullptr) << k;
    ASSERT_NE(specs[2], nullptr);
    EXPECT_EQ(specs[2]->side, kLimitsBoth);
    EXPECT_EQ(specs[2]->statistic, kLimitStatClm);
    // The value when NUMSTD= is not given.
    EXPECT_EQ(specs[2]->multiplier, 1.0);
    EXPECT_EQ(specs[2]->alpha, 0.05);  // the first request of the run without ALPHA=
    EXPECT_EQ(state_.limitsAlpha, 0.05);
    // A MEAN colour statistic needs a variable: dropped with its message, nothing recorded.
    EXPECT_EQ(messages(), (std::vector<std::string>{"860/102"}));
}

// A basic bar coloured by the frequency of its bars has no summary column: the lists stay as the
// summarised charts leave them.
TEST_F(PanelTranslator, BasicBarColouredByFrequencyAddsNoRequest) {
    // The basic bar comes first on purpose: a request recorded for it by mistake would stand ahead
    // of Sales in all four lists and show up in each comparison.
    run("VBARBASIC Region / COLORSTAT=PCT; VBAR Region / RESPONSE=Sales;");
    EXPECT_EQ(rc_, 0) << minihost::logText();
    EXPECT_EQ(ints(state_.catResponseVars), (std::vector<int32_t>{kSales}));
    EXPECT_EQ(ints(state_.catResponseAxis), (std::vector<int32_t>{1}));
    EXPECT_EQ(ints(state_.catStatCodes), (std::vector<int32_t>{1}));
    EXPECT_EQ(ints(state_.catPlotKinds), (std::vector<int32_t>{1}));
}

TEST_F(PanelTranslator, LimitsRequestFields) {
    // The first statement gives no LIMITS= at all: LIMITSTAT= alone is enough to request limits,
    // and they go to both sides. The second narrows them to the lower side.
    run("DOT Region / RESPONSE=Weight STAT=MEAN LIMITSTAT=STDERR NUMSTD=2;"
        "DOT Region / RESPONSE=Height STAT=MEAN LIMITS=LOWER LIMITSTAT=STDDEV ALPHA=0.2;");
    EXPECT_EQ(rc_, 0) << minihost::logText();
    const std::vector<const LimitsSpec*> specs = limits();
    // Checked before indexing; the two null checks below likewise protect the accesses through the
    // pointers.
    ASSERT_EQ(specs.size(), 2u);
    ASSERT_NE(specs[0], nullptr);
    EXPECT_EQ(specs[0]->side, kLimitsBoth);
    EXPECT_EQ(specs[0]->statistic, kLimitStatStdErr);
    EXPECT_EQ(specs[0]->multiplier, 2.0);
    ASSERT_NE(specs[1], nullptr);
    EXPECT_EQ(specs[1]->side, kLimitsLower);
    EXPECT_EQ(specs[1]->statistic, kLimitStatStdDev);
    // The statement's own ALPHA= is stored in its request even though the limits are standard
    // deviations, not confidence limits.
    EXPECT_EQ(specs[1]->alpha, 0.2);
}

TEST_F(PanelTranslator, FrequencyFlagAndCountOrdering) {
    // Set directly in the state before translation, so the first statement is ordered by response
    // without a CATEGORYORDER= option of its own.
    state_.catOrder = kCatOrderRespDesc;
    // MEAN has no variable to work on here, so the chart falls back to the frequency: code 3 is
    // recorded, not the 2 of a mean, and the response is flagged as an integer.
    run("VBAR Region / STAT=MEAN;");
    EXPECT_EQ(rc_, 0) << minihost::logText();
    EXPECT_TRUE(testFlag(state_.stmtFlags, kFlagIntegerResponse));
    EXPECT_EQ(ints(state_.catStatCodes), (std::vector<int32_t>{3}));
    // The ordering statistic is the one the column holds.
    EXPECT_EQ(handle(state_.sortStatColumn), "_FREQUENCY_");
    EXPECT_EQ(state_.sortStatCode, 3);

    // A later CATEGORYORDER= takes the ordering for its own response.
    run("VBAR Region / RESPONSE=Sales STAT=MEAN CATEGORYORDER=RESPASC;");
    // Number 2, because the frequency column of the first run already holds position 1, although
    // its name shows no number.
    EXPECT_EQ(handle(state_.sortStatColumn), "_Mean2_Sales_");
    EXPECT_EQ(handle(state_.sortStatVarName), "Sales");
    EXPECT_EQ(state_.sortStatCode, 2);
    EXPECT_EQ(handle(state_.lastStatColumn), "_Mean2_Sales_");

    // STAT=FREQ of a response is a count too.
    run("VBAR Region / RESPONSE=Sales STAT=FREQ;");
    EXPECT_TRUE(testFlag(state_.stmtFlags, kFlagIntegerResponse));
}

TEST_F(PanelTranslator, WeightOfTheSummarisedCharts) {
    // Two chart types on purpose: the weight is shared by all summarised charts of the step, so
    // the HBAR cannot bring a second one. The first is kept and 860/60 is issued, without failing
    // the statement.
    run("VBAR Region / WEIGHT=Age; HBAR Region / WEIGHT=Height;");
    EXPECT_EQ(rc_, 0) << minihost::logText();
    EXPECT_EQ(state_.weightVarNum, kAge);
    EXPECT_EQ(messages(), (std::vector<std::string>{"860/60"}));
    // The refused weight variable is still recorded among the columns the step uses; only
    // weightVarNum ignores it.
    const std::vector<int32_t> columns = ints(state_.columnVarNums);
    EXPECT_NE(std::find(columns.begin(), columns.end(), kHeight), columns.end());
}

// A given-value bar without a response keeps its category and response pair, so that the pairs
// of later charts are read as theirs.
TEST_F(PanelTranslator, BarPairsStayPairs) {
    // The list is flat, with category and response alternating. Without the 0 for the missing
    // response it would be Region, Region, Sales, and the first pair would read as Region with
    // Region.
    run("VBARBASIC Region; VBARPARM CATEGORY=Region RESPONSE=Sales;");
    EXPECT_EQ(rc_, 0) << minihost::logText();
    EXPECT_EQ(ints(state_.barParmCatVars), (std::vector<int32_t>{kRegion, 0, kRegion, kSales}));
}

TEST_F(PanelTranslator, BaselineRecordedOnlyOutsideStacks) {
    // CLUSTER places the groups side by side, so this baseline is recorded in the state as well as
    // written to the template.
    run("VBAR Region / RESPONSE=Sales GROUP=Sex GROUPDISPLAY=CLUSTER BASELINE=5;");
    EXPECT_EQ(state_.baseline, 5);
    // The second grouped bar chart stacks again: its baseline is written but not recorded.
    const std::string second = run("VBAR Region / RESPONSE=Weight GROUP=Sex BASELINE=2;");
    EXPECT_NE(second.find(" BaselineIntercept=2"), std::string::npos) << second;
    EXPECT_EQ(state_.groupDisplay, kGroupDisplayStack);
    EXPECT_EQ(state_.baseline, 5);
    // Still set from the first chart; the stacked one neither clears it nor replaces the value.
    EXPECT_EQ(state_.baselineSet, 1);
}

TEST_F(PanelTranslator, ColumnNamesCutAndWrittenAsNameLiterals) {
    // 30 characters under "Mean": the name keeps 27 - 4 = 23 of them.
    const std::string cut = run("VBAR Region / RESPONSE=AVeryLongResponseVariableName1 STAT=MEAN;");
    EXPECT_NE(cut.find(" Y=_Mean1_AVeryLongResponseVariab_ "), std::string::npos) << cut << minihost::logText();
    // Set after the first run, so that the cut name above is written plainly and only the next
    // statement uses literals.
    extraFlag_ = kFlagNameLiterals;
    // DATALABEL names the summary column a second time, which checks that both places quote it.
    // The number is 2 because the state still counts the column of the first run.
    const std::string literal = run("VLINE Region / RESPONSE=Sales STAT=MEAN DATALABEL;");
    EXPECT_NE(literal.find(" Y='_Mean2_Sales_'n"), std::string::npos) << literal;
    EXPECT_NE(literal.find(" DataLabel='_Mean2_Sales_'n"), std::string::npos) << literal;
}

}  // namespace
