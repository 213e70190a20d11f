// QVPLOT statistics end to end through the in-process runner: summarised bar charts (sums,
// means with error limits, counts, percents, response order), uniform response axes over BY
// groups, common histogram bins and fit ranges. Each step is checked by its exact template,
// the data rows of its renders and the dynamic values the renders were given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "plot/qvplot_entry.h"
#include "tests/support/step_checks.h"

namespace {

using minihost::RunResult;
using minihost::StepResult;
using nlohmann::json;

StepResult runStep(const std::string& program) {
    minihost::output::registerOutputClasses();
    minihost::Runner runner;
    runner.registerModule("QVPLOT", &qvplot::mcn_main);
    runner.setData(QVPLOT_STATS_DATA);
    runner.setClock("2024-05-01T10:00:00");
    RunResult result = runner.run(program);
    test_support::expectNoObjectsLeft(result);  // every step releases what it made
    EXPECT_EQ(result.steps.size(), 1u) << result.log;
    return result.steps.empty() ? StepResult{} : result.steps[0];
}

bool logged(const StepResult& step, int set, int number) {
    return std::any_of(step.messages.begin(), step.messages.end(),
                       [&](const auto& m) { return m.set == set && m.number == number; });
}

json render(const StepResult& step, size_t k) { return json::parse(step.renders.at(k)); }

std::vector<std::string> columnNames(const json& r) {
    std::vector<std::string> names;
    for (const auto& c : r["data"]["columns"]) names.push_back(c["name"]);
    return names;
}

// The named dynamic of a render (null when it was not given).
json dynamic(const json& r, const std::string& name) {
    for (const auto& d : r["dynamics"])
        if (d["name"] == name) return d["value"];
    return nullptr;
}

// The frame of a one-category vertical bar chart without options.
std::string vbarTemplate(const std::string& plots, const std::string& responseAxis = "") {
    return "define statgraph qvplot;dynamic _NEGATIVE_;dynamic _ticklist_;"
           "begingraph / collation=binary;layout overlay / yaxisopts=(labelFitPolicy=Split) "
           "y2axisopts=(labelFitPolicy=Split) xaxisopts=(type=Discrete discreteOpts=(tickValueList=_ticklist_ "
           "tickvaluefitpolicy=SplitRotate tickValueListPolicy=Union)) x2axisopts=(type=Discrete "
           "discreteOpts=(tickValueList=_ticklist_ tickvaluefitpolicy=SplitRotate tickValueListPolicy=Union))" +
           responseAxis + ";" + plots + "endlayout;endgraph;end;";
}

// ---------------------------------------------------------------------------------------------
// Summaries without BY groups: one render from the summary table.
// ---------------------------------------------------------------------------------------------

struct SummaryCase {
    const char* name;
    std::string program;
    std::string plot;                  // the plot statements of the template
    std::string responseAxis;          // options of the response axis the chart adds
    std::vector<std::string> columns;  // columns of the rendered summary table
    json rows;
};

class SummaryCharts : public testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryCharts, RenderTheirSummaryRows) {
    const SummaryCase& c = GetParam();
    StepResult step = runStep(c.program);
    ASSERT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.templates.size(), 1u);
    EXPECT_EQ(step.templates[0], vbarTemplate(c.plot, c.responseAxis));
    ASSERT_EQ(step.renders.size(), 1u);
    json r = render(step, 0);
    EXPECT_EQ(columnNames(r), c.columns);
    EXPECT_EQ(r["data"]["rows"], c.rows);
    EXPECT_EQ(r["output"]["groupData"], "Summary#1");
    // The summary table is an intermediate output of its own.
    ASSERT_FALSE(step.intermediateRenders.empty());
    EXPECT_EQ(json::parse(step.intermediateRenders[0])["template"], "base.document.table");
}

const SummaryCase kSummaryCases[] = {
    {"Sum", "proc qvplot data=sales; vbar Region / response=Amount stat=sum; run;",
     "BarChartParm X=Region Y=_Sum1_Amount_ / primary=true LegendLabel=\"Amount (Sum)\" NAME=\"VBAR\";",
     "", {"Region", "_Sum1_Amount_"},
     json::parse(R"([["North",14],["South",11],["West",3]])")},
    {"SumIsTheDefaultStatistic", "proc qvplot data=sales; vbar Region / response=Amount; run;",
     "BarChartParm X=Region Y=_Sum1_Amount_ / primary=true LegendLabel=\"Amount (Sum)\" NAME=\"VBAR\";",
     "", {"Region", "_Sum1_Amount_"},
     json::parse(R"([["North",14],["South",11],["West",3]])")},
    // Counts without a response: "_FREQUENCY_" per category.
    {"Frequency", "proc qvplot data=sales; vbar Region; run;",
     "BarChartParm X=Region Y=_FREQUENCY_ / primary=true LegendLabel=\"Frequency\" NAME=\"VBAR\";",
     " yaxisopts=(linearopts=(Integer=true))", {"Region", "_FREQUENCY_"},
     json::parse(R"([["North",3],["South",3],["West",2]])")},
    // Percent of the observations: "_PERCENT_" before the count it is made from.
    {"PercentOfCounts", "proc qvplot data=sales; vbar Region / stat=pct; run;",
     "BarChartParm X=Region Y=_PERCENT_ / primary=true LegendLabel=\"Response Percent\" NAME=\"VBAR\";",
     "", {"Region", "_PERCENT_", "_FREQUENCY_"},
     json::parse(R"([["North",0.375,3],["South",0.375,3],["West",0.25,2]])")},
    // Percent of a response's sum: West's missing Units take no part (7 + 13 + 4 = 24).
    {"PercentOfResponse", "proc qvplot data=sales; vbar Region / response=Units stat=pct; run;",
     "BarChartParm X=Region Y=_Percent1_Units_ / primary=true LegendLabel=\"Units (Percent)\" NAME=\"VBAR\";",
     "", {"Region", "_Percent1_Units_"},
     json::array({json::array({"North", 7.0 / 24}), json::array({"South", 13.0 / 24}), json::array({"West", 4.0 / 24})})},
    {"Mean", "proc qvplot data=sales; vbar Region / response=Amount stat=mean; run;",
     "BarChartParm X=Region Y=_Mean1_Amount_ / primary=true LegendLabel=\"Amount (Mean)\" NAME=\"VBAR\";",
     "", {"Region", "_Mean1_Amount_"},
     json::array({json::array({"North", 14.0 / 3}), json::array({"South", 11.0 / 3}), json::array({"West", 1.5})})},
    // Grouped bars: one row per category and group value.
    {"Grouped", "proc qvplot data=sales; vbar Region / response=Amount group=Product; run;",
     "BarChartParm X=Region Y=_Sum1_Amount_ / primary=true Group=Product LegendLabel=\"Amount (Sum)\" "
     "NAME=\"VBAR\";DiscreteLegend \"VBAR\"/ title=\"Product\";",
     "", {"Region", "Product", "_GROUP_PLACE_", "_Sum1_Amount_"},
     json::parse(R"([["North","A",1,18],["North","B",2,-4],["South","A",1,8],["South","B",2,3],["West","A",1,4],["West","B",2,-1]])")},
};

INSTANTIATE_TEST_SUITE_P(Programs, SummaryCharts, testing::ValuesIn(kSummaryCases),
                         [](const testing::TestParamInfo<SummaryCase>& info) { return info.param.name; });

TEST(SummaryColumns, PercentColumnsCarryThePercentFormatWithChosenDecimals) {
    StepResult step = runStep("proc qvplot data=sales; vbar Region / stat=pct; run;");
    ASSERT_EQ(step.renders.size(), 1u) << step.log;
    json percent = render(step, 0)["data"]["columns"][1];
    EXPECT_EQ(percent["name"], "_PERCENT_");
    EXPECT_EQ(percent["label"], "Percent");
    EXPECT_EQ(percent["format"], "percentn");
    // Largest share 0.375 is at least 0.1: one decimal, width 1 + 6.
    EXPECT_EQ(percent["formatDecimals"], 1);
    EXPECT_EQ(percent["formatWidth"], 7);
}

TEST(SummaryColumns, HorizontalFrequencyBars) {
    StepResult step = runStep("proc qvplot data=sales; hbar Region; run;");
    ASSERT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.templates.size(), 1u);
    EXPECT_EQ(step.templates[0],
              "define statgraph qvplot;dynamic _NEGATIVE_;dynamic _ticklist_;begingraph / collation=binary;"
              "layout overlay / yaxisopts=(labelFitPolicy=Split) y2axisopts=(labelFitPolicy=Split) "
              "yaxisopts=(type=Discrete reverse=true discreteOpts=(tickValueList=_ticklist_ tickValueListPolicy=Union)) "
              "y2axisopts=(type=Discrete reverse=true discreteOpts=(tickValueList=_ticklist_ tickValueListPolicy=Union)) "
              "xaxisopts=(linearopts=(Integer=true));BarChartParm X=Region Y=_FREQUENCY_ / primary=true "
              "orient=horizontal LegendLabel=\"Frequency\" NAME=\"HBAR\";endlayout;endgraph;end;");
    ASSERT_EQ(step.renders.size(), 1u);
    json r = render(step, 0);
    EXPECT_EQ(r["data"]["rows"], json::parse(R"([["North",3],["South",3],["West",2]])"));
    EXPECT_EQ(r["data"]["columns"][1]["label"], "Frequency");
}

// ---------------------------------------------------------------------------------------------
// Error limits
// ---------------------------------------------------------------------------------------------

struct Moments {
    double mean, stdErr;
};
Moments moments(const std::vector<double>& v) {
    double n = static_cast<double>(v.size()), sum = 0, squares = 0;
    for (double x : v) sum += x;
    const double mean = sum / n;
    for (double x : v) squares += (x - mean) * (x - mean);
    return {mean, std::sqrt(squares / (n - 1)) / std::sqrt(n)};
}

TEST(ErrorLimits, StandardErrorsTimesNumstdOnBothSides) {
    StepResult step = runStep(
        "proc qvplot data=sales; vbar Region / response=Amount stat=mean limits=both limitstat=stderr numstd=2; run;");
    ASSERT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.templates.size(), 1u);
    EXPECT_EQ(step.templates[0],
              vbarTemplate("BarChartParm X=Region Y=_Mean1_Amount_ / primary=true ErrorUpper=_ERRORUPPER1_ "
                           "ErrorLower=_ERRORLOWER1_ LegendLabel=\"Amount (Mean), 2 Standard Errors\" NAME=\"VBAR\";"
                           "DiscreteLegend \"VBAR\";"));
    ASSERT_EQ(step.renders.size(), 1u);
    json r = render(step, 0);
    EXPECT_EQ(columnNames(r), (std::vector<std::string>{"Region", "_Mean1_Amount_", "_ERRORUPPER1_", "_ERRORLOWER1_"}));
    EXPECT_EQ(r["data"]["columns"][2]["label"], "Upper Limit");
    EXPECT_EQ(r["data"]["columns"][3]["label"], "Lower Limit");
    const std::vector<std::vector<double>> values = {{10, -4, 8}, {6, 2, 3}, {-1, 4}};
    ASSERT_EQ(r["data"]["rows"].size(), 3u);
    for (size_t i = 0; i < values.size(); ++i) {
        const Moments m = moments(values[i]);
        const json& row = r["data"]["rows"][i];
        EXPECT_NEAR(row[1].get<double>(), m.mean, 1e-12);
        EXPECT_NEAR(row[2].get<double>(), m.mean + 2 * m.stdErr, 1e-12);
        EXPECT_NEAR(row[3].get<double>(), m.mean - 2 * m.stdErr, 1e-12);
    }
}

TEST(ErrorLimits, UpperConfidenceLimitOnly) {
    StepResult step = runStep("proc qvplot data=sales; vbar Region / response=Amount stat=mean limits=upper; run;");
    ASSERT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.renders.size(), 1u);
    json r = render(step, 0);
    EXPECT_EQ(columnNames(r), (std::vector<std::string>{"Region", "_Mean1_Amount_", "_ERRORUPPER1_"}));
    // West (-1, 4): mean 1.5, standard error 2.5, one-sided t(0.95; 1) = 6.313751514675.
    EXPECT_NEAR(r["data"]["rows"][2][2].get<double>(), 1.5 + 6.313751514675043 * 2.5, 1e-8);
}

TEST(ErrorLimits, GroupedStackedBarsGetNoLimits) {
    StepResult step = runStep(
        "proc qvplot data=sales; vbar Region / response=Amount stat=mean group=Product limits=both; run;");
    EXPECT_TRUE(logged(step, 854, 26)) << step.log;
    ASSERT_EQ(step.renders.size(), 1u) << step.log;
    EXPECT_EQ(columnNames(render(step, 0)), (std::vector<std::string>{"Region", "Product", "_GROUP_PLACE_", "_Mean1_Amount_"}));
}

// ---------------------------------------------------------------------------------------------
// Categories ordered by the response
// ---------------------------------------------------------------------------------------------

TEST(ResponseOrder, GroupedTableIsResortedByCategoryTotalThenStatistic) {
    StepResult step =
        runStep("proc qvplot data=sales; vbar Region / response=Amount group=Product categoryorder=respdesc; run;");
    ASSERT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.templates.size(), 1u);
    EXPECT_NE(step.templates[0].find("xaxisopts=(discreteOpts=(sortOrder=_InternalData))"), std::string::npos);
    ASSERT_EQ(step.renders.size(), 1u);
    json r = render(step, 0);
    EXPECT_EQ(columnNames(r), (std::vector<std::string>{"Region", "Product", "_GROUP_PLACE_", "_Sum1_Amount_", "_CAT_SORT_"}));
    // "_CAT_SORT_" holds each category's sum over both products; both keys descend.
    EXPECT_EQ(r["data"]["rows"],
              json::parse(R"([["North","A",1,18,14],["North","B",2,-4,14],["South","A",1,8,11],["South","B",2,3,11],)"
                          R"(["West","A",1,4,3],["West","B",2,-1,3]])"));
    // The render draws from the re-sorted copy of the summary table.
    EXPECT_EQ(r["output"]["groupData"], "Internal#2");
}

// The order statistic is what the chart shows for a category: its bars (one per group) on the
// rows they use. loosegroups: x has 5 in g1 and 100 with no group, y 10 in g1 and 1 in g2.
TEST(ResponseOrder, CategoryStatisticIsTheTotalOfTheBarsShown) {
    struct Case {
        const char* what;
        std::string options;
        json rows;
    } cases[] = {
        // Without MISSING the bars leave the row of no group out, and so does the order: x 5, y 11.
        {"sum", "", json::parse(R"([["y","g1",10,11],["y","g2",1,11],["x","g1",5,5]])")},
        {"sum, MISSING", " missing",
         json::parse(R"([["x","",100,105],["x","g1",5,105],["y","g1",10,11],["y","g2",1,11]])")},
        // Means: x shows 5, y's stack 10 + 1 (the mean over x's rows, 52.5, is shown nowhere).
        {"mean", " stat=mean", json::parse(R"([["y","g1",10,11],["y","g2",1,11],["x","g1",5,5]])")},
        {"frequency", " stat=freq", json::parse(R"([["y","g1",1,2],["y","g2",1,2],["x","g1",1,1]])")},
    };
    for (const Case& c : cases) {
        StepResult step = runStep("proc qvplot data=loosegroups; vbar Cat / response=V group=G categoryorder=respdesc" +
                                  c.options + "; run;");
        ASSERT_EQ(step.returnCode, 0) << c.what << step.log;
        ASSERT_EQ(step.renders.size(), 1u) << c.what;
        const json r = render(step, 0);
        json rows = json::array();
        for (const json& row : r["data"]["rows"]) rows.push_back(json::array({row[0], row[1], row[3], row.back()}));  // past the group place
        EXPECT_EQ(rows, c.rows) << c.what << " " << r["data"].dump();
    }
}

TEST(ResponseOrder, UngroupedCategoriesSortByTheirStatistic) {
    StepResult step = runStep("proc qvplot data=sales; vbar Region / response=Amount categoryorder=respasc; run;");
    ASSERT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.renders.size(), 1u);
    json r = render(step, 0);
    EXPECT_EQ(columnNames(r), (std::vector<std::string>{"Region", "_Sum1_Amount_"}));
    EXPECT_EQ(r["data"]["rows"], json::parse(R"([["West",3],["South",11],["North",14]])"));
}

// ---------------------------------------------------------------------------------------------
// BY groups
// ---------------------------------------------------------------------------------------------

TEST(ByGroups, OneSummaryTablePerGroup) {
    StepResult step = runStep("proc qvplot data=sales; by Year; vbar Region / response=Amount; run;");
    ASSERT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.renders.size(), 2u);
    json first = render(step, 0), second = render(step, 1);
    EXPECT_EQ(first["data"]["rows"], json::parse(R"([["North",6],["South",8],["West",3]])"));
    EXPECT_EQ(second["data"]["rows"], json::parse(R"([["North",8],["South",3]])"));
    EXPECT_EQ(dynamic(first, "__BYLINE__"), "Year=1");
    EXPECT_EQ(dynamic(second, "__BYLINE__"), "Year=2");
    // Without UNIFORM= the response axis is not fixed across groups.
    EXPECT_TRUE(dynamic(first, "__VIEWMIN__").is_null());
}

TEST(ByGroups, UniformResponseAxisSpansAllGroupsAndTheBaseline) {
    StepResult step = runStep("proc qvplot data=sales uniform=all; by Year; vbar Region / response=Amount; run;");
    ASSERT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.renders.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        json r = render(step, k);
        // Sums run from 3 to 8; the bars start at 0.
        EXPECT_EQ(dynamic(r, "__VIEWMIN__"), 0.0);
        EXPECT_EQ(dynamic(r, "__VIEWMAX__"), 8.0);
        EXPECT_TRUE(dynamic(r, "__VIEWMIN2__").is_null());
        EXPECT_EQ(dynamic(r, "_ticklist_"), "\"North\" \"South\" \"West\" ");
    }
}

// Stacked groups: a category's negative and positive parts are summed apart, so West (-1, 4)
// reaches 4, not 3, and -1 below the baseline.
TEST(ByGroups, StackedGroupsWidenByTheirPositiveAndNegativeSums) {
    StepResult step = runStep("proc qvplot data=stack uniform=all; by Year; vbar Region / response=Amount group=Part; run;");
    ASSERT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.renders.size(), 1u);
    json r = render(step, 0);
    EXPECT_EQ(dynamic(r, "__VIEWMIN__"), -1.0);
    EXPECT_EQ(dynamic(r, "__VIEWMAX__"), 5.0);
}

// A BY group whose categories are all missing has no summary rows: no table, a note, and the
// groups after it are still drawn. With PCTLEVEL=BY it still takes its own (empty) total.
TEST(ByGroups, GroupWithoutSummaryRowsIsNotedAndSkipped) {
    StepResult step = runStep("proc qvplot data=gaps pctlevel=by; by Year; vbar Region / stat=pct; run;");
    ASSERT_EQ(step.returnCode, 0) << step.log;
    EXPECT_TRUE(logged(step, 854, 40)) << step.log;
    ASSERT_EQ(step.renders.size(), 2u);
    EXPECT_EQ(render(step, 0)["data"]["rows"], json::parse(R"([["North",0.5,1],["South",0.5,1]])"));
    EXPECT_EQ(dynamic(render(step, 1), "__BYLINE__"), "Year=3");
    EXPECT_EQ(render(step, 1)["data"]["rows"], json::parse(R"([["North",1,1]])"));
}

TEST(ByGroups, PercentOfEachByGroup) {
    StepResult step = runStep("proc qvplot data=sales pctlevel=by; by Year; vbar Region / stat=pct; run;");
    ASSERT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.renders.size(), 2u);
    EXPECT_EQ(render(step, 0)["data"]["rows"],
              (json{json::array({"North", 2.0 / 6, 2}), json::array({"South", 2.0 / 6, 2}),
                    json::array({"West", 2.0 / 6, 2})}));
    EXPECT_EQ(render(step, 1)["data"]["rows"], json::parse(R"([["North",0.5,1],["South",0.5,1]])"));
}

TEST(ByGroups, PercentOfEachCategoryRunAcrossGroups) {
    StepResult step =
        runStep("proc qvplot data=sales pctlevel=group; vbar Region / response=Amount group=Product stat=pct; run;");
    ASSERT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.renders.size(), 1u);
    // Totals are sums of absolute values per category: North 22, South 11, West 5.
    EXPECT_EQ(render(step, 0)["data"]["rows"],
              (json{json::array({"North", "A", 1, 18.0 / 22}), json::array({"North", "B", 2, -4.0 / 22}),
                    json::array({"South", "A", 1, 8.0 / 11}), json::array({"South", "B", 2, 3.0 / 11}),
                    json::array({"West", "A", 1, 4.0 / 5}), json::array({"West", "B", 2, -1.0 / 5})}));
}

TEST(ByGroups, PercentByGroupWithoutAGroupVariableFallsBackToTheGraph) {
    StepResult step = runStep("proc qvplot data=sales pctlevel=group; vbar Region / stat=pct; run;");
    EXPECT_TRUE(logged(step, 854, 91)) << step.log;
    ASSERT_EQ(step.renders.size(), 1u);
    EXPECT_EQ(render(step, 0)["data"]["rows"], json::parse(R"([["North",0.375,3],["South",0.375,3],["West",0.25,2]])"));
}

// ---------------------------------------------------------------------------------------------
// Histograms and fits over uniform BY groups
// ---------------------------------------------------------------------------------------------

TEST(UniformHistogram, EveryGroupUsesTheBinsOfAllData) {
    StepResult step = runStep("proc qvplot data=sales uniform=all; by Year; histogram Amount; run;");
    ASSERT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.templates.size(), 1u);
    EXPECT_EQ(step.templates[0],
              "define statgraph qvplot;dynamic __BYLINE__;dynamic __VIEWMIN__ __VIEWMAX__;dynamic __VIEWMIN2__ "
              "__VIEWMAX2__;dynamic _NBINS_ _BINSTART_ _BINWIDTH_;begingraph / collation=binary;EntryTitle __BYLINE__ / "
              "textattrs=(size=GraphLabelText:fontsize);layout overlay / yaxisopts=(labelFitPolicy=Split) "
              "yaxisopts=( type=linear linearopts=( viewmin=__VIEWMIN__ viewmax=__VIEWMAX__)) y2axisopts=( type=linear "
              "linearopts=( viewmin=__VIEWMIN2__ viewmax=__VIEWMAX2__));Histogram Amount / primary=true nbins=_nbins_ "
              "binstart=_binstart_ binwidth=_binwidth_ binaxis=false LegendLabel=\"Amount\";endlayout;endgraph;end;");
    // Each group is rendered once in intermediate mode with the common bins (8 values from -4 to
    // 10: 4 bins of width 4 from midpoint -2), then re-emitted as a table.
    std::vector<json> renders, tables;
    for (const auto& line : step.intermediateRenders) {
        json j = json::parse(line);
        (j["kind"] == "render" ? renders : tables).push_back(j);
    }
    ASSERT_EQ(renders.size(), 2u);
    ASSERT_EQ(tables.size(), 2u);
    for (const json& r : renders) {
        EXPECT_EQ(r["dynamics"], json::parse(R"([{"ignored":false,"name":"_NBINS_","type":"double","value":4},)"
                                             R"({"ignored":false,"name":"_BINSTART_","type":"double","value":-2},)"
                                             R"({"ignored":false,"name":"_BINWIDTH_","type":"double","value":4}])"));
    }
    EXPECT_EQ(tables[0]["template"], "Base.Document.Table");
    ASSERT_EQ(step.renders.size(), 2u);
    json second = render(step, 1);
    EXPECT_EQ(second["output"]["groupData"], tables[1]["path"]);
    EXPECT_EQ(columnNames(second), (std::vector<std::string>{"Amount", "BIN_HISTOGRAM1__X", "BIN_HISTOGRAM1__Y"}));
    // Year 2 (8 and 3): half of its values in each of the bins at 2 and 10; Amount is padded.
    EXPECT_EQ(second["data"]["rows"], json::parse(R"([[8,-2,0],[3,2,50],[null,6,0],[null,10,50]])"));
    // The tallest bar of any group (50 %) and the lowest (0) fix the response axis of both.
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(dynamic(render(step, k), "__VIEWMIN__"), 0.0);
        EXPECT_EQ(dynamic(render(step, k), "__VIEWMAX__"), 50.0);
    }
}

// NBINS= over uniform BY groups: that many bins from the smallest value of all groups to the
// largest, so every value of every group is counted (its percents add up to 100).
TEST(UniformHistogram, AskedBinCountSpansAllData) {
    StepResult step = runStep("proc qvplot data=sales uniform=all; by Year; histogram Amount / nbins=4; run;");
    ASSERT_EQ(step.returnCode, 0) << step.log;
    EXPECT_FALSE(logged(step, 990, 57)) << step.log;
    for (const auto& line : step.intermediateRenders) {
        const json r = json::parse(line);
        if (r["kind"] != "render") continue;
        EXPECT_EQ(dynamic(r, "_NBINS_"), 4.0);
        EXPECT_EQ(dynamic(r, "_BINSTART_"), -2.25);  // 8 values from -4 to 10
        EXPECT_EQ(dynamic(r, "_BINWIDTH_"), 3.5);
    }
    ASSERT_EQ(step.renders.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        const json r = render(step, k);
        double total = 0;
        for (const json& row : r["data"]["rows"])
            if (row[2].is_number()) total += row[2].get<double>();
        EXPECT_NEAR(total, 100, 1e-9) << k;
    }
}

TEST(UniformHistogram, WithoutUniformScalingEachGroupBinsItself) {
    StepResult step = runStep("proc qvplot data=sales; by Year; histogram Amount; run;");
    ASSERT_EQ(step.returnCode, 0) << step.log;
    EXPECT_TRUE(step.intermediateRenders.empty());
    ASSERT_EQ(step.renders.size(), 2u);
    EXPECT_EQ(render(step, 0)["output"]["groupData"], nullptr);
}

TEST(FitRange, ConfidenceLimitsWidenTheResponseAxisOfEveryGroup) {
    StepResult step = runStep("proc qvplot data=sales uniform=all; by Year; reg x=Units y=Amount / clm; run;");
    ASSERT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.renders.size(), 2u);
    // The fit of each group is computed once in intermediate mode; nothing else is emitted.
    ASSERT_EQ(step.intermediateRenders.size(), 2u);
    EXPECT_EQ(json::parse(step.intermediateRenders[0])["kind"], "render");
    // The confidence band of year 1 reaches beyond the data (-4 .. 10): the range takes it in.
    json first = render(step, 0), second = render(step, 1);
    const double lo = dynamic(first, "__VIEWMIN__").get<double>();
    const double hi = dynamic(first, "__VIEWMAX__").get<double>();
    EXPECT_LT(lo, -4.0);
    EXPECT_GT(hi, 10.0);
    EXPECT_EQ(dynamic(second, "__VIEWMIN__"), lo);
    EXPECT_EQ(dynamic(second, "__VIEWMAX__"), hi);
}

// Values at the ends of a double give a graph with finite dynamics and a template that
// compiles: bins over a width that overflows, view ranges written in full.
TEST(ExtremeValues, GiveAGraphWithFiniteDynamics) {
    const char* programs[] = {
        "proc qvplot data=huge; histogram H; run;",
        "proc qvplot data=huge uniform=all; by G; histogram H; run;",
        "proc qvplot data=huge uniform=scale; by G; scatter x=X y=Y; run;",
        "proc qvplot data=huge uniform=all; by G; scatter x=X y=Y; run;",
        "proc qvplot data=huge; vbar G / response=Y; run;",
    };
    for (const char* program : programs) {
        StepResult step = runStep(program);
        EXPECT_EQ(step.returnCode, 0) << program << "\n" << step.log;
        EXPECT_FALSE(logged(step, 990, 10)) << program << "\n" << step.log;
        EXPECT_FALSE(step.renders.empty()) << program;
        for (const std::string& t : step.templates) EXPECT_EQ(t.find("nan"), std::string::npos) << t;
        for (const std::string& r : step.renders) {
            const json record = json::parse(r);
            for (const auto& d : record["dynamics"]) {
                const std::string name = d["name"];
                if (name.find("VIEW") != std::string::npos || name.find("BIN") != std::string::npos) {
                    EXPECT_TRUE(d["value"].is_number()) << program << " " << d;  // NaN is written as null
                }
                if (d["value"].is_number()) {
                    EXPECT_TRUE(std::isfinite(d["value"].get<double>())) << program << " " << d;
                }
            }
        }
    }
}

}  // namespace
