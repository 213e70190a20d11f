// The plot-statement translator against minihost's objects and data: hand-built statements of a
// small data set, the exact template text on a memory stream, the registered data columns, the
// summary requests and the legend registries.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/procedure_state.h"
#include "host/module_globals.h"
#include "minihost/data/data_sets.h"
#include "minihost/objects/collections.h"
#include "minihost/objects/kx_layer.h"
#include "minihost/objects/streams.h"
#include "minihost/output/data_object.h"
#include "minihost/output/manager.h"
#include "minihost/supervisor/host.h"
#include "plot/qvplotp.h"
#include "hand_statement.h"
#include "translate_fixture.h"
#include "zor/kx.h"
#include "zor/output.h"

namespace {

using namespace zor;

// Variables of the test data set, by number.
enum Var : int32_t { kName = 1, kSex, kAge, kHeight, kWeight, kRegion, kSales, kDay, kAmount };

using test_support::Statement;

// Cells of the plot statements used below.
constexpr int kX = 2, kY = 3, kSlope = 4, kLower = 5, kName9 = 9, kLegendLabel = 10, kGroup = 17, kAlpha = 34, kUrl = 62,
              kStat = 63, kLimits = 64, kLimitStat = 65, kNumStd = 66, kDiscreteOffset = 129, kCategoryOrder = 189;

// Google Test builds a new fixture object for each test, so nothing carries over between tests.
// Within one test the state does build up: used names, registered columns, the category variable
// and the summary requests of one statement affect the next, so the order of translate() calls is
// part of what a test checks.
class TranslateTest : public ::testing::Test {
protected:
    // The order matters: the data files must exist before the data set is opened, and the state is
    // cleared before its pointers are filled. A failing ASSERT here makes Google Test skip the
    // test body, though TearDown still runs.
    void SetUp() override {
        dir_ = test_support::beginRunWithWorkFolder("qvplot-translate-", false);
        // The header order has to match the Var numbers, which start at 1: Name is 1 and Amount is
        // 9. Name, Sex and Region hold text and the others hold numbers, and the tests for refused
        // roles and discrete axes depend on that split.
        writeFile("class.csv",
                  "Name,Sex,Age,Height,Weight,Region,Sales,Day,Amount\n"
                  "Alfred,M,14,69,112.5,East,10,2024-01-01,3\n"
                  "Alice,F,13,56.5,84,West,20,2024-01-02,4\n");
        // These attributes drive expected texts. The quotes in the Height label exercise escaping,
        // the Sales label replaces the variable name in legends, and the date9. format turns Day
        // into a time axis. Weight, Age and Region are left unlabelled so that legends fall back
        // to the name.
        writeFile("class.json", R"({"variables": [
            {"name": "Height", "label": "Height \"in\""},
            {"name": "Sales", "label": "Total Sales"},
            {"name": "Day", "format": "date9."},
            {"name": "Amount", "length": 4}]})");
        test_support::beginQvplotStep();

        // Zero is the starting value that tests rely on, for example an axis type of 0 for an axis
        // no statement has used. Clearing must come first, since it would wipe any pointer stored
        // earlier.
        std::memset(&state_, 0, sizeof state_);
        state_.inputDataSet = minihost::data::openDataSet("class");
        ASSERT_NE(state_.inputDataSet, nullptr);
        state_.dataObject = make("qmt", "data");
        // The registries are keyed by name, and the translator looks up and adds entries in them,
        // so each needs a real object before the first statement is translated.
        for (KxObject** map : {&state_.columnUsage, &state_.legendRegistry, &state_.colorRespRegistry, &state_.nameRegistry,
                               &state_.rangeAttrRefs, &state_.discreteAttrRefs, &state_.groupAttrVars, &state_.uniformClassVars})
            *map = make("collection", "associativearray");
        // The cat lists run in parallel: entry n of each describes the same summary request. They
        // start empty so that the first category chart becomes request 1.
        for (KxObject** list : {&state_.columnVarNums, &state_.dataLabelVars, &state_.catResponseVars, &state_.catResponseAxis,
                                &state_.catStatCodes, &state_.catLabelFlags, &state_.catLimits, &state_.urlVars,
                                &state_.barParmCatVars})
            *list = make("collection", "list");
        stream_ = make("qmt", "stream_memory");
        test_support::openForWriting(stream_);
    }

    void TearDown() override { test_support::endStepAndRun(dir_); }

    void writeFile(const std::string& name, const std::string& text) { test_support::writeFile(dir_, name, text); }

    static int32_t call(KxObject* object, int32_t method, MethodArg* cells, int32_t count) {
        return test_support::callMethod(object, method, cells, count);
    }

    KxObject* make(const char* package, const char* cls) {
        KxObject* made = test_support::makeObject(package, cls);
        EXPECT_NE(made, nullptr) << package << "/" << cls;
        return made;
    }

    // Translates one statement as the driver does: its flags copied into stmtFlags first.
    int32_t translate(Statement& s, int32_t isPrimary = 0) {
        // The translator changes these flags while it works, such as setting flag 40 for a
        // frequency count. Copying them afresh for each statement stops a flag left by the
        // previous one from leaking in, and lets a test inspect the result afterwards in state_.
        state_.stmtFlags = s.node()->flags;
        return qvplot::parsePlot(s.node(), &state_, stream_, isPrimary);
    }

    // Text appended to the plot stream since the last call.
    std::string text() { return test_support::freshText(stream_, consumed_); }

    std::vector<MethodArg> listCells(KxObject* list) { return test_support::listCells(list); }
    // Reads the integer member of each cell, so it suits lists of numbers and codes. catLimits
    // holds pointers instead, and its tests go through listCells and value.cp.
    std::vector<int32_t> ints(KxObject* list) {
        std::vector<int32_t> out;
        for (const MethodArg& c : listCells(list)) out.push_back(c.value.i32);
        return out;
    }

    // Registry entries as "key=value", in insertion order.
    std::vector<std::string> registry(KxObject* map) { return test_support::registryEntries(map); }

    std::vector<std::string> columnNames() { return test_support::dataColumnNames(state_.dataObject); }

    // Looks a column up by name and returns its axis bits, which sit in the third byte of an
    // 8-byte entry. 0xFF stands for a failed lookup or an entry of another length, and a test can
    // compare with it to show that a column has no entry.
    uint8_t usageBits(std::string_view name) {
        MethodArg cells[2] = {};
        cells[0].type = MA_TEXT;
        // The length is passed explicitly because a string_view need not end in a null byte.
        cells[0].count = static_cast<int64_t>(name.size());
        cells[0].pointer = const_cast<char*>(name.data());
        cells[1].type = MA_TEXT;
        // The lookup fills the second cell, so its length is read only after the call has returned
        // 0.
        if (call(state_.columnUsage, M_get, cells, 2) != 0 || cells[1].count != 8) return 0xFF;
        return static_cast<const uint8_t*>(cells[1].pointer)[2];
    }

    // Logged messages as "set/number".
    static std::vector<std::string> messageIds() { return test_support::messageIds(); }
    // Calling back() on an empty container is undefined, hence the check. The text serves as extra
    // detail when an expectation fails.
    static std::string lastMessageText() { return minihost::messages().empty() ? "" : minihost::messages().back().text; }

    std::filesystem::path dir_;
    // It has no initializer, so its contents are meaningful only after SetUp has cleared it.
    ProcedureState state_;
    KxObject* stream_ = nullptr;
    // How far into stream_ text() has already read. Because of it, each expectation sees the
    // output of the latest statement rather than everything written so far.
    size_t consumed_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Exact template text of single statements
// ---------------------------------------------------------------------------------------------

TEST_F(TranslateTest, LinePlotsWriteTheirTemplateStatement) {
    struct Case {
        const char* keyword;
        int32_t x, y;
        int32_t isPrimary;
        const char* expected;
    };
    // Each quote in the Height label becomes (*ESC*){unicode '0022'x}, while Weight has no label
    // and appears by name. SPLINE has no statement of its own in the output: it is written as a
    // SeriesPlot with a splineType option.
    const Case cases[] = {
        {"SCATTER", kHeight, kWeight, 0, "ScatterPlot X=Height Y=Weight / subpixel=off LegendLabel=\"Weight\" NAME=\"SCATTER\";"},
        {"SERIES", kDay, kSales, 1, "SeriesPlot X=Day Y=Sales / primary=true LegendLabel=\"Total Sales\" NAME=\"SERIES\";"},
        {"NEEDLE", kAge, kHeight, 0,
         "NeedlePlot X=Age Y=Height / LegendLabel=\"Height (*ESC*){unicode '0022'x}in(*ESC*){unicode '0022'x}\" "
         "NAME=\"NEEDLE\";"},
        {"STEP", kAge, kWeight, 0, "StepPlot X=Age Y=Weight / LegendLabel=\"Weight\" NAME=\"STEP\";"},
        {"SPLINE", kAge, kWeight, 0,
         "SeriesPlot X=Age Y=Weight / splineType=quadraticbezier LegendLabel=\"Weight\" NAME=\"SPLINE\";"},
    };
    // All cases share one state. The keywords differ, so each generated NAME stays the bare
    // keyword; repeating a keyword here would add a number to it.
    for (const Case& c : cases) {
        Statement s(c.keyword);
        s.var(kX, c.x).var(kY, c.y);
        EXPECT_EQ(translate(s, c.isPrimary), 0) << c.keyword;
        EXPECT_EQ(text(), c.expected);
    }
    EXPECT_TRUE(messageIds().empty());
}

TEST_F(TranslateTest, ScatterRegistersColumnsAxesAndItsName) {
    Statement s("SCATTER");
    s.var(kX, kHeight).var(kY, kWeight);
    ASSERT_EQ(translate(s), 0);
    // Columns are listed in the order in which roles first used them, X before Y.
    EXPECT_EQ(ints(state_.columnVarNums), (std::vector<int32_t>{kHeight, kWeight}));
    EXPECT_EQ(columnNames(), (std::vector<std::string>{"Height", "Weight"}));
    EXPECT_EQ(usageBits("Height"), qvplot::kUsageX);
    EXPECT_EQ(usageBits("Weight"), qvplot::kUsageY);
    EXPECT_EQ(state_.axisTypeX, kAxisTypeLinear);
    EXPECT_EQ(state_.axisTypeY, kAxisTypeLinear);
    // The plot name is the key, and <Empty> shows that no value has been attached to it yet.
    EXPECT_EQ(registry(state_.legendRegistry), (std::vector<std::string>{"SCATTER=<Empty>"}));
    EXPECT_EQ(state_.firstScatterXVar, kHeight);
    EXPECT_EQ(state_.firstScatterYVar, kWeight);
}

TEST_F(TranslateTest, DateVariableMakesATimeAxisAndSeriesPrefersSubpixel) {
    Statement s("SERIES");
    s.var(kX, kDay).var(kY, kSales);
    ASSERT_EQ(translate(s), 0);
    EXPECT_EQ(state_.axisTypeX, kAxisTypeTime);
    // The string is built from the stored length rather than up to a null byte. Only the format
    // name is kept here, so date9. gives DATE without its width.
    EXPECT_EQ(std::string(state_.axisFormatX.text, static_cast<size_t>(state_.axisFormatX.length)), "DATE");
    EXPECT_NE(state_.axisTimeKindX, 0);
    EXPECT_EQ(state_.subpixelMode, kSubpixelPreferred);
}

TEST_F(TranslateTest, SecondaryAxesAndNumbersInRoles) {
    Statement s("SCATTER");
    // Flags 18 and 19 move the plot to the second X and Y axes. Y is a constant, so there is no
    // response variable to take a label from, and the legend text comes out as Band.
    s.var(kX, kHeight).num(kY, 2.5).flag(18).flag(19);
    ASSERT_EQ(translate(s), 0);
    EXPECT_EQ(text(), "ScatterPlot X=Height Y=2.5 / subpixel=off xaxis=x2 yaxis=y2 LegendLabel=\"Band\" NAME=\"SCATTER\";");
    EXPECT_EQ(state_.axisTypeX2, kAxisTypeLinear);
    // Using X2 must leave the primary X axis untouched, so its type is still the zero from SetUp.
    EXPECT_EQ(state_.axisTypeX, 0);
    EXPECT_EQ(usageBits("Height"), qvplot::kUsageX2);
}

TEST_F(TranslateTest, TwoScattersWithNamesAreEscapedAndRegistered) {
    Statement first("SCATTER");
    first.var(kX, kHeight).var(kY, kWeight).text(kName9, "Heights");
    Statement second("SCATTER");
    // The characters &, % and the double quote all need escaping in the template text, and this
    // statement puts them in both the name and the legend label.
    second.var(kX, kHeight).var(kY, kWeight).text(kName9, "Wt&Age").text(kLegendLabel, "100% \"raw\"");
    ASSERT_EQ(translate(first, 1), 0);
    EXPECT_EQ(text(), "ScatterPlot X=Height Y=Weight / subpixel=off primary=true LegendLabel=\"Weight\" NAME=\"Heights\";");
    ASSERT_EQ(translate(second), 0);
    EXPECT_EQ(text(),
              "ScatterPlot X=Height Y=Weight / subpixel=off LegendLabel=\"100(*ESC*){unicode '0025'x} "
              "(*ESC*){unicode '0022'x}raw(*ESC*){unicode '0022'x}\" NAME=\"Wt(*ESC*){unicode '0026'x}Age\";");
    // The registry keeps the name as it was given, Wt&Age, while the template text carries the
    // escaped form. A lookup by name therefore has to use the raw spelling.
    EXPECT_EQ(registry(state_.legendRegistry), (std::vector<std::string>{"Heights=<Empty>", "Wt&Age=<Empty>"}));
    // The same X and Y twice in a row: the graph is drawn without subpixel rendering.
    EXPECT_EQ(state_.subpixelMode, -1);
    EXPECT_EQ(state_.laterScatterSeen, 0);
    // The second statement uses the same two variables, and they are not added again.
    EXPECT_EQ(ints(state_.columnVarNums), (std::vector<int32_t>{kHeight, kWeight}));
}

TEST_F(TranslateTest, GeneratedNamesCountUp) {
    for (const char* expected : {"SCATTER", "SCATTER1", "SCATTER2"}) {
        Statement s("SCATTER");
        s.var(kX, kHeight).var(kY, kAge);
        ASSERT_EQ(translate(s), 0);
        // The closing quote and semicolon are part of the search text, so looking for SCATTER
        // cannot succeed by matching SCATTER1.
        EXPECT_NE(text().find(std::string(" NAME=\"") + expected + "\";"), std::string::npos) << expected;
    }
    EXPECT_EQ(registry(state_.legendRegistry),
              (std::vector<std::string>{"SCATTER=<Empty>", "SCATTER1=<Empty>", "SCATTER2=<Empty>"}));
}

TEST_F(TranslateTest, KindRolesAndKindOptions) {
    // Made from its exact bit pattern so that it is recognised as a missing value. The LINEPARM
    // case expects it to be written as a single period.
    const double missing = std::bit_cast<double>(kMissingBits);
    struct Case {
        const char* keyword;
        std::function<void(Statement&)> build;
        const char* expected;
    };
    // Run in this order on one state, so the second BAND is named BAND1. Cell numbers can be
    // traced by their values: in the first case 264 gives width=0.3, 84 gives Thickness=2 and 85
    // gives Pattern=20. In the BAND cases, constant limits give extend=true, and the second case's
    // cell 131 gives type=step.
    const Case cases[] = {
        {"SCATTER",
         [](Statement& s) {
             s.var(kX, kHeight).var(kY, kWeight).flag(65).flag(92).num(264, 0.3).num(314, 0.5).num(84, 2).num(85, 20);
         },
         "ScatterPlot X=Height Y=Weight / subpixel=off jitter=auto jitteropts=(width=0.3 uniform=true) "
         "errorBarCapScale=0.5 ErrorBarAttrs=( Pattern=20 Thickness=2) LegendLabel=\"Weight\" NAME=\"SCATTER\";"},
        {"VECTOR", [](Statement& s) { s.var(kX, kHeight).var(kY, kWeight).flag(30).num(78, 3); },
         "VectorPlot X=Height Y=Weight XOrigin=0 YOrigin=0 / Arrowheads=false LegendLabel=\"Weight\" NAME=\"VECTOR\";"},
        {"BAND", [](Statement& s) { s.var(kX, kAge).num(kSlope, 10).num(kLower, 0); },
         "BandPlot X=Age LimitUpper=10 LimitLower=0 / extend=true LegendLabel=\"Band\" NAME=\"BAND\";"},
        {"BAND", [](Statement& s) { s.var(kY, kAge).var(kSlope, kHeight).num(kLower, 0).num(131, 2); },
         "BandPlot Y=Age LimitUpper=Height LimitLower=0 / type=step LegendLabel=\"Age\" NAME=\"BAND1\";"},
        {"LINEPARM", [missing](Statement& s) { s.num(kX, 0).num(kY, 1.5).num(kSlope, missing); },
         "LineParm X=0 Y=1.5 slope=. / extend=true clip=false LegendLabel=\"LineParm\" NAME=\"LINEPARM\";"},
        {"SERIES", [](Statement& s) { s.var(kX, kAge).var(kY, kWeight).flag(53).flag(44).var(kUrl, kName).num(79, 3); },
         "SeriesPlot X=Age Y=Weight / smoothconnect=true break=true URL=Name ArrowHeadPosition=both "
         "LegendLabel=\"Weight\" NAME=\"SERIES\";"},
    };
    for (const Case& c : cases) {
        Statement s(c.keyword);
        c.build(s);
        EXPECT_EQ(translate(s), 0) << c.keyword << ": " << lastMessageText();
        EXPECT_EQ(text(), c.expected);
    }
    // Of all the cases only SERIES sets a URL variable, so the list holds that one entry.
    EXPECT_EQ(ints(state_.urlVars), (std::vector<int32_t>{kName}));
    // BAND's limits on the Y side without Y=, on the X side with it.
    EXPECT_EQ(usageBits("Height") & qvplot::kUsageX, qvplot::kUsageX);
}

// ---------------------------------------------------------------------------------------------
// Category charts and their summary requests
// ---------------------------------------------------------------------------------------------

TEST_F(TranslateTest, VbarMeanWithBothLimits) {
    Statement s("VBAR");
    // Statistic 2 is the mean and limits code 1 asks for both sides. As the first request it gets
    // number 1 in its column names: _Mean1_Sales_, _ERRORUPPER1_ and _ERRORLOWER1_. No alpha is
    // given, so 0.05 applies and the legend says 95 percent.
    s.var(kX, kRegion).var(kY, kSales).num(kStat, 2).num(kLimits, 1);
    ASSERT_EQ(translate(s), 0);
    EXPECT_EQ(text(),
              "BarChartParm X=Region Y=_Mean1_Sales_ / ErrorUpper=_ERRORUPPER1_ ErrorLower=_ERRORLOWER1_ "
              "LegendLabel=\"Total Sales, 95(*ESC*){unicode '0025'x} Confidence Limits\" NAME=\"VBAR\";");
    EXPECT_EQ(state_.catVarNum, kRegion);
    EXPECT_EQ(state_.axisTypeX, kAxisTypeDiscrete);
    EXPECT_EQ(ints(state_.catResponseVars), (std::vector<int32_t>{kSales}));
    EXPECT_EQ(ints(state_.catResponseAxis), (std::vector<int32_t>{1}));
    EXPECT_EQ(ints(state_.catStatCodes), (std::vector<int32_t>{2}));
    EXPECT_EQ(ints(state_.catLabelFlags), (std::vector<int32_t>{0}));  // a labelled response: NOSTATLABEL
    EXPECT_EQ(ints(state_.catPlotKinds), (std::vector<int32_t>{kCatPlotBar}));
    const std::vector<MethodArg> limits = listCells(state_.catLimits);
    // Must stop the test on failure, because the next statement indexes the first entry.
    ASSERT_EQ(limits.size(), 1u);
    const auto* limitsSpec = static_cast<const qvplot::LimitsSpec*>(limits[0].value.cp);
    ASSERT_NE(limitsSpec, nullptr);
    EXPECT_EQ(limitsSpec->side, qvplot::kLimitsBoth);
    EXPECT_EQ(limitsSpec->statistic, qvplot::kLimitStatClm);
    EXPECT_EQ(limitsSpec->multiplier, 1.0);
    EXPECT_EQ(limitsSpec->alpha, 0.05);
    EXPECT_EQ(limitsSpec->upperOffset, 0);
    EXPECT_EQ(state_.limitsAlpha, 0.05);
    // The source variables are registered as data columns, not the summary columns named in the
    // template.
    EXPECT_EQ(ints(state_.columnVarNums), (std::vector<int32_t>{kRegion, kSales}));
    EXPECT_EQ(usageBits("Sales"), qvplot::kUsageY);
    EXPECT_FALSE(testFlag(state_.stmtFlags, 40));
}

TEST_F(TranslateTest, SummaryRequestsStayAlignedOnePerStatement) {
    // A frequency chart, a SUM chart whose LIMITS= is refused, and a MEAN chart with limits from
    // standard errors; each adds exactly one entry to every request list.
    Statement frequency("VBAR");
    frequency.var(kX, kRegion);
    Statement sum("HBAR");
    // LIMITS= without STAT=MEAN is not fatal: the chart is still translated as a sum, with a
    // message logged and a null entry stored for its limits.
    sum.var(kX, kRegion).var(kY, kAge).num(kLimits, 2);
    Statement mean("DOT");
    // No limits side is given, yet the limit statistic and its multiplier lead to both an upper
    // and a lower error column. Code 2 selects standard errors, and the 2 in kNumStd becomes the
    // multiplier and the "2 Standard Errors" in the legend.
    mean.var(kX, kRegion).var(kY, kWeight).num(kStat, 2).num(kLimitStat, 2).num(kNumStd, 2).flag(68).flag(56);
    ASSERT_EQ(translate(frequency), 0);
    EXPECT_EQ(text(), "BarChartParm X=Region Y=_FREQUENCY_ / LegendLabel=\"Frequency\" NAME=\"VBAR\";");
    EXPECT_TRUE(testFlag(state_.stmtFlags, 40));  // counts: integer response
    ASSERT_EQ(translate(sum), 0);
    EXPECT_EQ(text(), "BarChartParm X=Region Y=_Sum2_Age_ / orient=horizontal LegendLabel=\"Age (Sum)\" NAME=\"HBAR\";");
    ASSERT_EQ(translate(mean), 0);
    // DOT puts the category on Y and the summary on X, so the error columns become XErrorUpper and
    // XErrorLower. The 3 in the names is the position of the request among all three statements,
    // not a count of means.
    EXPECT_EQ(text(),
              "ScatterPlot Y=Region X=_Mean3_Weight_ / ErrorBarCapShape=none XErrorUpper=_ERRORUPPER3_ "
              "XErrorLower=_ERRORLOWER3_ LegendLabel=\"Weight (Mean), 2 Standard Errors\" NAME=\"DOT\";");
    // A frequency chart has no response variable, so 0 holds its place and keeps the lists
    // aligned.
    EXPECT_EQ(ints(state_.catResponseVars), (std::vector<int32_t>{0, kAge, kWeight}));
    EXPECT_EQ(ints(state_.catResponseAxis), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(ints(state_.catStatCodes), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(ints(state_.catLabelFlags), (std::vector<int32_t>{0, 1, 1}));
    EXPECT_EQ(ints(state_.catPlotKinds), (std::vector<int32_t>{kCatPlotBar, kCatPlotBar, kCatPlotDot}));
    const std::vector<MethodArg> limits = listCells(state_.catLimits);
    ASSERT_EQ(limits.size(), 3u);
    // Null means a request without limits. Leaving the entry out would shift the limits of the
    // third chart onto the wrong request.
    EXPECT_EQ(limits[0].value.cp, nullptr);
    EXPECT_EQ(limits[1].value.cp, nullptr);
    const auto* limitsSpec = static_cast<const qvplot::LimitsSpec*>(limits[2].value.cp);
    ASSERT_NE(limitsSpec, nullptr);
    EXPECT_EQ(limitsSpec->statistic, qvplot::kLimitStatStdErr);
    EXPECT_EQ(limitsSpec->multiplier, 2.0);
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/8"}));  // HBAR: LIMITS= without STAT=MEAN
    EXPECT_EQ(state_.axisTypeY, kAxisTypeDiscrete);
}

TEST_F(TranslateTest, CategoryVariableMustAgreeAcrossCharts) {
    Statement first("VBAR");
    first.var(kX, kRegion).var(kY, kSales);
    Statement second("VBAR");
    second.var(kX, kSex).var(kY, kSales);
    ASSERT_EQ(translate(first), 0);
    // Discards the first chart's text so that the check below sees only what the second one wrote.
    text();
    // The first chart fixed Region as the category, so Sex is refused. The role is already on the
    // stream by then, and the failed statement leaves that fragment behind.
    EXPECT_EQ(translate(second), 1);
    EXPECT_EQ(text(), "BarChartParm X=Sex");  // nothing after the category role
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/27"}));
}

TEST_F(TranslateTest, NumericCategoryGetsBest6) {
    Statement s("VBAR");
    s.var(kX, kAge).var(kY, kSales);
    ASSERT_EQ(translate(s), 0);
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/45"}));
    // The format is set on the variable's own description in the open data set, so it is read back
    // from there and not from the state.
    VariableInfo* info = static_cast<minihost::data::OpenDataSet*>(state_.inputDataSet)->variableInfo(kAge);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::string(info->formatName, static_cast<size_t>(info->formatNameLength)), "BEST");
    EXPECT_EQ(info->formatWidth, 6);
    EXPECT_EQ(usageBits("Age"), qvplot::kUsageX);  // a numeric category column still carries its axis bit
}

TEST_F(TranslateTest, AlphaOfTheFirstConfidenceRequestIsQuoted) {
    Statement first("VBAR");
    // Alpha 0.1 gives 100 * (1 - 0.1) = 90 percent in the legend. This first value is kept in
    // limitsAlpha and is quoted for later charts too.
    first.var(kX, kRegion).var(kY, kSales).num(kStat, 2).num(kLimits, 1).num(kAlpha, 0.1);
    Statement second("VBAR");
    // Limits code 2 asks for the upper side alone, so no ErrorLower column may appear. Its alpha
    // of 0.2 is stored with its own request, although the legend still quotes 90.
    second.var(kX, kRegion).var(kY, kWeight).num(kStat, 2).num(kLimits, 2).num(kAlpha, 0.2);
    ASSERT_EQ(translate(first), 0);
    EXPECT_NE(text().find("LegendLabel=\"Total Sales, 90(*ESC*){unicode '0025'x} Confidence Limits\""), std::string::npos);
    ASSERT_EQ(translate(second), 0);
    const std::string t = text();
    EXPECT_NE(t.find(" ErrorUpper=_ERRORUPPER2_ LegendLabel=\"Weight (Mean), 90(*ESC*){unicode '0025'x}"), std::string::npos) << t;
    EXPECT_EQ(t.find("ErrorLower"), std::string::npos);
    const std::vector<MethodArg> limits = listCells(state_.catLimits);
    ASSERT_EQ(limits.size(), 2u);
    EXPECT_EQ(static_cast<const qvplot::LimitsSpec*>(limits[1].value.cp)->alpha, 0.2);
    EXPECT_EQ(state_.limitsAlpha, 0.1);
}

// ---------------------------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------------------------

TEST_F(TranslateTest, CharacterVariableInANumericRoleFails) {
    struct Case {
        const char* keyword;
        int xCell;
        int32_t x;
        int yCell;
        int32_t y;
        const char* role;  // the 854/6 role insert (after the variable's name)
    };
    // A yCell of 0 means that the case sets one variable only. Name is the text variable being
    // refused in each case, and the other variable is acceptable in its role.
    const Case cases[] = {
        {"HISTOGRAM", kX, kName, 0, 0, " HISTOGRAM"},  // its variable has no role name: the statement's
        {"VBOX", kX, kRegion, kY, kName, " VBOX"},
        {"VBAR", kX, kRegion, kY, kName, " RESPONSE="},
        {"BAND", kX, kAge, kLower, kName, " LimitLower="},
    };
    for (const Case& c : cases) {
        Statement s(c.keyword);
        s.var(c.xCell, c.x);
        if (c.yCell) s.var(c.yCell, c.y);
        // Forgets the category variable of the previous case, so that a case can only fail for the
        // role it tests and not for a category mismatch.
        state_.catVarNum = 0;
        // Messages pile up across the loop, so each case checks that exactly one was added.
        const size_t before = minihost::messages().size();
        EXPECT_EQ(translate(s), 1) << c.keyword;
        ASSERT_EQ(minihost::messages().size(), before + 1) << c.keyword;
        const auto& m = minihost::messages().back();
        EXPECT_EQ(m.set, 854);
        EXPECT_EQ(m.number, 6);
        // Checked with ASSERT because the lines below index both inserts.
        ASSERT_EQ(m.inserts.size(), 2u);
        EXPECT_EQ(std::get<std::string>(m.inserts[0]), "Name") << c.keyword;
        EXPECT_EQ(std::get<std::string>(m.inserts[1]), c.role) << c.keyword;
        text();
    }
    // A refused variable is not registered.
    const std::vector<int32_t> columns = ints(state_.columnVarNums);
    EXPECT_EQ(std::count(columns.begin(), columns.end(), kName), 0);
}

TEST_F(TranslateTest, DiscreteOffsetOutOfRangeFails) {
    Statement fine("SCATTER");
    // -0.5 lies on the edge of the accepted range and must pass, while 0.51 below is just outside
    // and must fail.
    fine.var(kX, kHeight).var(kY, kWeight).num(kDiscreteOffset, -0.5);
    ASSERT_EQ(translate(fine), 0);
    EXPECT_NE(text().find(" discreteOffset=-0.5"), std::string::npos);
    Statement wrong("SCATTER");
    wrong.var(kX, kHeight).var(kY, kWeight).num(kDiscreteOffset, 0.51);
    EXPECT_EQ(translate(wrong), 1);
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/67"}));
}

TEST_F(TranslateTest, CharacterColourResponseFails) {
    Statement s("SCATTER");
    // Cell 241 is the colour response, which needs a numeric variable; Sex holds text.
    s.var(kX, kHeight).var(kY, kWeight).var(241, kSex);
    EXPECT_EQ(translate(s), 1);
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/6"}));
    text();
}

TEST_F(TranslateTest, BoxPlotNocapsIsNotAnIntegerResponse) {
    Statement plain("VBOX");
    plain.var(kX, kRegion).var(kY, kHeight);
    ASSERT_EQ(translate(plain), 0);
    EXPECT_EQ(text(),
              "BoxPlot X=Region Y=Height / LegendLabel=\"Height (*ESC*){unicode '0022'x}in(*ESC*){unicode '0022'x}\" "
              "NAME=\"VBOX\";");
    EXPECT_EQ(state_.catVarNum, kRegion);
    Statement nocaps("HBOX");
    // Flag 40 has two meanings: on a box plot statement it is NOCAPS, while after translating a
    // chart it marks an integer response. It must be cleared for a box plot, or the response would
    // be taken for a count.
    nocaps.var(kX, kRegion).var(kY, kHeight).flag(40);
    translate(nocaps);  // NOCAPS belongs to the box options, which report it
    EXPECT_FALSE(testFlag(state_.stmtFlags, 40));
}

// ---------------------------------------------------------------------------------------------
// Role writer details
// ---------------------------------------------------------------------------------------------

TEST_F(TranslateTest, RoleWriterUsageAndNameLiterals) {
    // X= then Y= for one variable: one column with both bits.
    ASSERT_EQ(qvplot::processVariable(stream_, " X=", 3, kAge, &state_, "SCATTER                         "), 0);
    ASSERT_EQ(qvplot::processVariable(stream_, " Y=", 3, kAge, &state_, "SCATTER                         "), 0);
    EXPECT_EQ(usageBits("Age"), qvplot::kUsageX | qvplot::kUsageY);
    // The blank role registers only; a short numeric column is still registered.
    ASSERT_EQ(qvplot::processVariable(stream_, " ", 1, kAmount, &state_, nullptr), 0);
    EXPECT_EQ(ints(state_.columnVarNums), (std::vector<int32_t>{kAge, kAmount}));
    // Name literals and the one-shot filter.
    setFlag(state_.stmtFlags, 55);
    // With a filter variable set, the next role is written as an expression that gives Age where
    // Weight is above 0 and a missing value elsewhere. Flag 55 makes both names appear as name
    // literals.
    state_.filterVarNum = kWeight;
    ASSERT_EQ(qvplot::processVariable(stream_, " Freq=", 6, kAge, &state_, nullptr), 0);
    EXPECT_EQ(state_.filterVarNum, 0);
    // Covers all the calls above in one string; the blank role between Y= and Freq= added nothing
    // to it.
    EXPECT_EQ(text(), " X=Age Y=Age Freq=eval(ifn('Weight'n>0,'Age'n,.))");
    // Character variable on a category role of VBOX is discrete and gets no usage entry.
    ASSERT_EQ(qvplot::processVariable(stream_, " X=", 3, kSex, &state_, "VBOX                            "), 0);
    EXPECT_EQ(usageBits("Sex"), 0xFF);
}

TEST_F(TranslateTest, SummaryColumnNamesAreCut) {
    // With an order by response, the summary column is also remembered as the sort column,
    // together with its statistic code.
    state_.catOrder = kCatOrderRespAsc;
    // The last two arguments are the statistic and the request number: 4 gives Percent and 2
    // follows it in the name, making _Percent2_Sales_.
    ASSERT_EQ(qvplot::processCatRespVariable(stream_, kSales, &state_, "VLINE                           ", 4, 2), 0);
    EXPECT_EQ(text(), " Y=_Percent2_Sales_");
    EXPECT_EQ(std::string(state_.lastStatColumn->text), "_Percent2_Sales_");
    EXPECT_EQ(std::string(state_.sortStatColumn->text), "_Percent2_Sales_");
    EXPECT_EQ(state_.sortStatCode, 4);
    ASSERT_EQ(qvplot::processCatRespVariable(stream_, kSales, &state_, "XAXISTABLE                      ", 0, 3), 0);
    EXPECT_EQ(text(), " VALUE=_Sum3_Sales_");
    // An axis table writes its own VALUE= column but must not replace the column remembered from
    // the chart.
    EXPECT_EQ(std::string(state_.lastStatColumn->text), "_Percent2_Sales_");
}

}  // namespace
