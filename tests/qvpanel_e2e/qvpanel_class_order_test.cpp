// The order of BY groups and panels: BY ... NOTSORTED makes a group of each run of equal BY
// values in data order, and PANELBY SORT= orders every class variable as asked, also values of
// a later class variable that the first groups lack.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/qvpanel_e2e/panel_steps.h"

namespace {

using json = nlohmann::json;
using minihost::RunResult;
using minihost::StepResult;
using qvpanel_e2e::ids;
using qvpanel_e2e::runProgram;

// Per graph: the title lines and the panels' class values.
struct Graph {
    std::vector<std::string> titles;
    json cells;
};

std::vector<Graph> graphsOf(const StepResult& step) {
    std::vector<Graph> out;
    for (const std::string& r : step.renders) {
        const json record = json::parse(r);
        Graph g;
        for (const json& t : record["titles"]) g.titles.push_back(t["text"].get<std::string>());
        g.cells = record["panels"]["cells"];
        out.push_back(std::move(g));
    }
    return out;
}

// ---- BY ... NOTSORTED ----

struct ByCase {
    const char* name;
    std::string program;
    std::vector<std::string> byLines;  // per graph, in drawing order
    std::vector<int> rowsUsed;         // per graph: the rows its scatter draws
};

class QvpanelByNotSorted : public testing::TestWithParam<ByCase> {};

// shopruns: Zeta (rows 1-2), Alpha (rows 3-4), Zeta (rows 5-6), each run with classes a and b.
TEST_P(QvpanelByNotSorted, MakesAGroupOfEachRunInDataOrder) {
    const ByCase& c = GetParam();
    RunResult result = runProgram(c.program);
    ASSERT_EQ(result.steps.size(), 1u);
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    EXPECT_TRUE(ids(step).empty()) << step.log;
    const std::vector<Graph> graphs = graphsOf(step);
    ASSERT_EQ(graphs.size(), c.byLines.size()) << step.log;
    for (std::size_t k = 0; k < graphs.size(); ++k) {
        EXPECT_NE(std::find(graphs[k].titles.begin(), graphs[k].titles.end(), c.byLines[k]), graphs[k].titles.end())
            << "graph " << k + 1;
        const json record = json::parse(step.renders[k]);
        EXPECT_EQ(record["plots"][0]["rowsUsed"].get<int>(), c.rowsUsed[k]) << "graph " << k + 1;
    }
}

const ByCase kByCases[] = {
    {"Runs", "proc qvpanel data=shopruns; by shop notsorted; panelby cls; scatter x=x y=y; run;",
     {"shop=Zeta", "shop=Alpha", "shop=Zeta"}, {2, 2, 2}},
    // A class variable in a format (x, 5.1): the panels are ordered through their formatted values.
    {"FormattedClass", "proc qvpanel data=shopruns; by shop notsorted; panelby x; scatter x=x y=y; run;",
     {"shop=Zeta", "shop=Alpha", "shop=Zeta"}, {2, 2, 2}},
    {"SortedClasses", "proc qvpanel data=shopruns; by shop notsorted; panelby cls / sort=descending; scatter x=x y=y; run;",
     {"shop=Zeta", "shop=Alpha", "shop=Zeta"}, {2, 2, 2}},
    {"DataOrder", "proc qvpanel data=shopruns; by shop notsorted; panelby cls / sort=data; scatter x=x y=y; run;",
     {"shop=Zeta", "shop=Alpha", "shop=Zeta"}, {2, 2, 2}},
    {"StatisticOrder", "proc qvpanel data=shopruns; by shop notsorted; panelby cls / sort=descmean; scatter x=x y=y; run;",
     {"shop=Zeta", "shop=Alpha", "shop=Zeta"}, {2, 2, 2}},
    // Two BY variables: a run ends where either value changes.
    {"TwoByVariables", "proc qvpanel data=shopruns; by shop y notsorted; panelby cls; scatter x=x y=y; run;",
     {"shop=Zeta y=1", "shop=Zeta y=2", "shop=Alpha y=5", "shop=Alpha y=6", "shop=Zeta y=9"}, {1, 1, 1, 1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Steps, QvpanelByNotSorted, testing::ValuesIn(kByCases),
                         [](const testing::TestParamInfo<ByCase>& info) { return info.param.name; });

// ---- two and more class variables ----

struct OrderCase {
    const char* name;
    std::string panelby;
    json cells;
};

class QvpanelClassOrder : public testing::TestWithParam<OrderCase> {};

// schools (rows unsorted): Alpha has 7A, 8B, 9A; Beta 7A, 8A, 8B, 9A; terms T1, and T2 for
// Beta's 8A and 8B only.
TEST_P(QvpanelClassOrder, OrdersEveryClassVariableAsAsked) {
    const OrderCase& c = GetParam();
    RunResult result = runProgram("proc qvpanel data=schools; panelby " + c.panelby +
                                  " columns=4 rows=4; vbar class / response=score stat=mean; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    const std::vector<Graph> graphs = graphsOf(step);
    ASSERT_EQ(graphs.size(), 1u) << step.log;
    EXPECT_EQ(graphs[0].cells, c.cells);
}

const OrderCase kOrderCases[] = {
    {"NoSort", "school class /",
     json::parse(R"([["Alpha","7A"],["Alpha","8B"],["Alpha","9A"],["Beta","7A"],["Beta","8A"],["Beta","8B"],["Beta","9A"]])")},
    {"Ascending", "school class / sort=ascending",
     json::parse(R"([["Alpha","7A"],["Alpha","8B"],["Alpha","9A"],["Beta","7A"],["Beta","8A"],["Beta","8B"],["Beta","9A"]])")},
    {"Auto", "school class / sort=auto",
     json::parse(R"([["Alpha","7A"],["Alpha","8B"],["Alpha","9A"],["Beta","7A"],["Beta","8A"],["Beta","8B"],["Beta","9A"]])")},
    // A statistic order with two class variables falls back to AUTO (860/85).
    {"StatisticFallsBack", "school class / sort=ascmean",
     json::parse(R"([["Alpha","7A"],["Alpha","8B"],["Alpha","9A"],["Beta","7A"],["Beta","8A"],["Beta","8B"],["Beta","9A"]])")},
    {"Descending", "school class / sort=descending",
     json::parse(R"([["Beta","9A"],["Beta","8B"],["Beta","8A"],["Beta","7A"],["Alpha","9A"],["Alpha","8B"],["Alpha","7A"]])")},
    {"AscendingThenDescending", "school class / sort=(ascending descending)",
     json::parse(R"([["Alpha","9A"],["Alpha","8B"],["Alpha","7A"],["Beta","9A"],["Beta","8B"],["Beta","8A"],["Beta","7A"]])")},
    // Every crossing of the values, each variable's in its order.
    {"SparseAscending", "school class / sort=ascending sparse",
     json::parse(R"([["Alpha","7A"],["Alpha","8A"],["Alpha","8B"],["Alpha","9A"],["Beta","7A"],["Beta","8A"],["Beta","8B"],["Beta","9A"]])")},
    {"SparseDescending", "school class / sort=descending sparse",
     json::parse(R"([["Beta","9A"],["Beta","8B"],["Beta","8A"],["Beta","7A"],["Alpha","9A"],["Alpha","8B"],["Alpha","8A"],["Alpha","7A"]])")},
    // Three variables: T2 first comes in Beta 8A.
    {"ThreeVariables", "school class term / sort=ascending",
     json::parse(R"([["Alpha","7A","T1"],["Alpha","8B","T1"],["Alpha","9A","T1"],["Beta","7A","T1"],["Beta","8A","T2"],["Beta","8B","T2"],["Beta","9A","T1"]])")},
    {"ThreeVariablesSparse", "term school class / sort=descending sparse",
     json::parse(R"([["T2","Beta","9A"],["T2","Beta","8B"],["T2","Beta","8A"],["T2","Beta","7A"],["T2","Alpha","9A"],["T2","Alpha","8B"],["T2","Alpha","8A"],["T2","Alpha","7A"],["T1","Beta","9A"],["T1","Beta","8B"],["T1","Beta","8A"],["T1","Beta","7A"],["T1","Alpha","9A"],["T1","Alpha","8B"],["T1","Alpha","8A"],["T1","Alpha","7A"]])")},
};

INSTANTIATE_TEST_SUITE_P(Steps, QvpanelClassOrder, testing::ValuesIn(kOrderCases),
                         [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

}  // namespace
