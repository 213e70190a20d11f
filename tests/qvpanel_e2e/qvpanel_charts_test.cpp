// Summarised and computed panel steps run whole: the dynamics of bar charts, the response order
// of the categories, and the computed columns each panel keeps after the merge.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/qvpanel_e2e/panel_steps.h"

namespace {

using nlohmann::json;
using qvpanel_e2e::ids;
using qvpanel_e2e::objectsLeft;
using qvpanel_e2e::MessageId;
using qvpanel_e2e::runProgram;

// The one graph record of a one-step program that ended with 0 and no message.
json graphOf(const std::string& program) {
    minihost::RunResult result = runProgram(program);
    EXPECT_EQ(result.steps.size(), 1u) << result.log;
    if (result.steps.size() != 1u) return {};
    const minihost::StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    EXPECT_TRUE(ids(step).empty()) << step.log;
    EXPECT_EQ(step.renders.size(), 1u) << step.log;
    return step.renders.empty() ? json{} : json::parse(step.renders[0]);
}

// The value of a dynamic of the record, as text ("auto") or number; null when it is not set.
json dynamic(const json& graph, const std::string& name) {
    for (const json& d : graph["dynamics"])
        if (d["name"] == name) return d["value"];
    return nullptr;
}

int columnIndex(const json& graph, const std::string& name) {
    const json& columns = graph["data"]["columns"];
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i]["name"] == name) return static_cast<int>(i);
    ADD_FAILURE() << "no column " << name << " in " << columns.dump();
    return -1;
}

// A bar chart keeps its baseline in view: positive responses pull the response axis down to 0
// with no offset below, negative ones pull it up to 0 with no offset above.
TEST(PanelCharts, BarChartsKeepTheirBaselineInView) {
    struct Case {
        const char* response;
        const char* zeroOffset;
        const char* autoOffset;
        const char* viewEnd;
    };
    const Case cases[] = {{"Gain", "_offsetmin_", "_offsetmax_", "_yviewmin_"},
                          {"Loss", "_offsetmax_", "_offsetmin_", "_yviewmax_"}};
    for (const Case& c : cases) {
        const json graph =
            graphOf(std::string("proc qvpanel data=gains; panelby Group; vbar Item / response=") + c.response + "; run;");
        ASSERT_FALSE(graph.is_null()) << c.response;
        EXPECT_EQ(dynamic(graph, c.zeroOffset), 0) << c.response;
        EXPECT_EQ(dynamic(graph, c.autoOffset), "auto") << c.response;
        EXPECT_EQ(dynamic(graph, c.viewEnd), 0.0) << c.response;
    }
}

// CATEGORYORDER=RESPDESC: the category axis takes the summary table's order, and within each
// panel the categories come by descending response.
TEST(PanelCharts, ResponseOrderIsTheTableOrder) {
    minihost::RunResult result =
        runProgram("proc qvpanel data=gains; panelby Group; hbar Item / response=Gain categoryorder=respdesc; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    const minihost::StepResult& step = result.steps[0];
    ASSERT_EQ(step.templates.size(), 1u) << step.log;
    EXPECT_NE(step.templates[0].find("sortOrder=_InternalData"), std::string::npos) << step.templates[0];
    ASSERT_EQ(step.renders.size(), 1u);
    const json graph = json::parse(step.renders[0]);
    const int group = columnIndex(graph, "Group"), item = columnIndex(graph, "Item"),
              sum = columnIndex(graph, "_Sum1_Gain_");
    ASSERT_GE(sum, 0);
    std::vector<std::string> order;
    for (const json& row : graph["data"]["rows"]) order.push_back(row[group].get<std::string>() + row[item].get<std::string>());
    EXPECT_EQ(order, (std::vector<std::string>{"Pb", "Pa", "Pc", "Qc", "Qa", "Qb"}));
}

// Box panels: the merge keeps each panel's outliers as rows of their own, beside the box
// statistics, so a far value in one arm is drawn in that arm's panel only.
TEST(PanelCharts, BoxPanelsKeepTheirOutliers) {
    const json graph = graphOf("proc qvpanel data=boxes; panelby Arm; vbox Value / category=Sex; run;");
    ASSERT_FALSE(graph.is_null());
    const int arm = columnIndex(graph, "Arm");
    int statColumn = -1, valueColumn = -1;
    const json& columns = graph["data"]["columns"];
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::string name = columns[i]["name"];
        if (name.rfind("BOX_", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == "__ST") statColumn = int(i);
        if (name.rfind("BOX_", 0) == 0 && name.size() > 3 && name.substr(name.size() - 3) == "__Y") valueColumn = int(i);
    }
    ASSERT_GE(statColumn, 0) << columns.dump();
    ASSERT_GE(valueColumn, 0) << columns.dump();
    std::vector<std::pair<std::string, double>> outliers;
    for (const json& row : graph["data"]["rows"]) {
        if (!row[statColumn].is_string()) continue;
        const std::string stat = row[statColumn];
        // Both lie beyond three IQR, yet the merge writes every point beyond the whiskers as
        // OUTLIER: the drawer tells the far-out ones from the box statistics.
        EXPECT_EQ(stat.find("FAROUT"), std::string::npos) << row.dump();
        if (stat.find("OUTLIER") != std::string::npos && row[valueColumn].is_number()) {
            outliers.emplace_back(row[arm].get<std::string>(), row[valueColumn].get<double>());
            EXPECT_EQ(stat, "OUTLIER") << row.dump();
        }
    }
    std::sort(outliers.begin(), outliers.end());
    EXPECT_EQ(outliers, (std::vector<std::pair<std::string, double>>{{"A", 40}, {"B", -10}})) << graph["data"].dump();
}

// A fit in panels: every panel carries its own curve with its confidence limits, and the
// response axis takes in the limits of all panels.
TEST(PanelCharts, FitPanelsCarryTheirCurvesAndLimits) {
    const json graph = graphOf("proc qvpanel data=boxes; panelby Arm; reg x=Value y=Value / clm; run;");
    ASSERT_FALSE(graph.is_null());
    const int arm = columnIndex(graph, "Arm");
    int lower = -1;
    const json& columns = graph["data"]["columns"];
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::string name = columns[i]["name"];
        if (name.size() > 7 && name.substr(name.size() - 7) == "__CLMLL") lower = int(i);
    }
    ASSERT_GE(lower, 0) << columns.dump();
    std::vector<std::string> panelsWithLimits;
    for (const json& row : graph["data"]["rows"])
        if (row[lower].is_number()) panelsWithLimits.push_back(row[arm]);
    panelsWithLimits.erase(std::unique(panelsWithLimits.begin(), panelsWithLimits.end()), panelsWithLimits.end());
    EXPECT_EQ(panelsWithLimits, (std::vector<std::string>{"A", "B"}));
}

// Panels ordered by data order or by a statistic go through a tagged work table; the step frees
// every object it made (the host names any it had to free itself with 990/16).
TEST(PanelCharts, OrderedPanelsLeaveNoObjectBehind) {
    for (const char* sort : {"data", "ascmean", "descfreq"}) {
        minihost::RunResult result = runProgram(std::string("proc qvpanel data=gains; panelby Group / sort=") + sort +
                                                "; scatter x=Gain y=Loss; run;");
        ASSERT_EQ(result.steps.size(), 1u);
        const minihost::StepResult& step = result.steps[0];
        EXPECT_EQ(step.returnCode, 0) << step.log;
        EXPECT_FALSE(objectsLeft(step)) << sort << ": " << step.log;
    }
}

// Two density curves without attributes take the two fit line styles in turn, so they are told
// apart; three take the data styles with the fit line thickness.
TEST(PanelCharts, DensityCurvesCycleTheirLineStyles) {
    struct Case {
        std::string statements;
        std::vector<std::string> styles;
    };
    const Case cases[] = {
        {"density Gain; density Gain / type=kernel;", {"Lineattrs=GraphFit ", "Lineattrs=GraphFit2 "}},
        {"density Gain; density Gain / type=kernel; density Loss;",
         {"Lineattrs=GraphData1(thickness=GraphFit:lineThickness)", "Lineattrs=GraphData2(thickness=GraphFit:lineThickness)",
          "Lineattrs=GraphData3(thickness=GraphFit:lineThickness)"}},
    };
    for (const Case& c : cases) {
        minihost::RunResult result = runProgram("proc qvpanel data=gains; panelby Group; " + c.statements + " run;");
        ASSERT_EQ(result.steps.size(), 1u);
        const minihost::StepResult& step = result.steps[0];
        EXPECT_EQ(step.returnCode, 0) << step.log;
        ASSERT_EQ(step.templates.size(), 1u) << step.log;
        size_t from = 0;
        for (const std::string& style : c.styles) {
            const size_t at = step.templates[0].find("DensityPlot", from);
            ASSERT_NE(at, std::string::npos) << step.templates[0];
            const size_t end = step.templates[0].find(';', at);
            EXPECT_NE(step.templates[0].substr(at, end - at).find(style), std::string::npos)
                << style << " in " << step.templates[0].substr(at, end - at);
            from = end;
        }
    }
}

}  // namespace
