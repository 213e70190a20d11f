// Which rows a panel holds, end to end: panels ordered by a statistic keep two classes that tie
// on it apart, whatever plot the step computes; a row whose class value is missing (without
// MISSING) is in no panel and changes nothing of the picture, its messages or its orders; a
// histogram's bins count a row as often as FREQ= says, as the rows written out would count.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/qvpanel_e2e/panel_steps.h"
#include "tests/support/scratch_folder.h"

namespace {

using json = nlohmann::json;
using minihost::RunResult;
using minihost::StepResult;
using qvpanel_e2e::ids;
using qvpanel_e2e::runProgram;
namespace fs = std::filesystem;

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The column of a record's data by name (-1: none).
int columnOf(const json& record, const std::string& name) {
    const json& columns = record["data"]["columns"];
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i]["name"] == name) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> cellsOf(const json& record) {
    std::vector<std::string> out;
    for (const json& c : record["panels"]["cells"]) out.push_back(c[0].get<std::string>());
    return out;
}

// ---- classes that tie on the statistic ordering the panels ----

struct TieCase {
    const char* name;
    std::string plot;
    // A column counting the panel's rows: per class the sum of `countColumn` over the rows
    // whose `statColumn` (when given) reads `statValue`; none: the panels alone are checked.
    std::string countColumn, statColumn, statValue;
    // The messages the step gives: on Gamma's two points a local fit is singular (990/71) and an
    // ellipse is not computed (990/70).
    std::vector<qvpanel_e2e::MessageId> messages = {};
};

void PrintTo(const TieCase& c, std::ostream* os) { *os << c.name; }

class PanelTies : public testing::TestWithParam<std::tuple<TieCase, std::string>> {};

// tieshops: Alpha 4 5 6 and Beta 6 5 4 (3 rows each, mean and median 5), Gamma 2 3.
TEST_P(PanelTies, KeepEachClassInAPanelOfItsOwn) {
    const auto& [c, sort] = GetParam();
    const RunResult result = runProgram("proc qvpanel data=tieshops; panelby shop / sort=" + sort +
                                        " columns=3 rows=1; " + c.plot + "; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    EXPECT_EQ(ids(step), c.messages) << step.log;
    ASSERT_EQ(step.renders.size(), 1u) << step.log;
    const json record = json::parse(step.renders[0]);
    const std::vector<std::string> cells = cellsOf(record);
    ASSERT_EQ(cells.size(), 3u) << record["panels"].dump();
    EXPECT_EQ(std::set<std::string>(cells.begin(), cells.end()), (std::set<std::string>{"Alpha", "Beta", "Gamma"}));
    // Gamma (two rows, the smallest values) comes first in an ascending order and last in a
    // descending one; Alpha and Beta tie, in either order.
    EXPECT_EQ(sort.rfind("asc", 0) == 0 ? cells.front() : cells.back(), "Gamma");
    if (c.countColumn.empty()) return;
    const int shop = columnOf(record, "shop"), count = columnOf(record, c.countColumn);
    const int stat = c.statColumn.empty() ? -1 : columnOf(record, c.statColumn);
    ASSERT_GE(shop, 0);
    ASSERT_GE(count, 0) << c.countColumn;
    std::map<std::string, double> counted;
    for (const json& row : record["data"]["rows"]) {
        if (row[count].is_null() || (stat >= 0 && row[stat] != c.statValue)) continue;
        counted[row[shop].get<std::string>()] += row[count].get<double>();
    }
    EXPECT_EQ(counted, (std::map<std::string, double>{{"Alpha", 3}, {"Beta", 3}, {"Gamma", 2}}));
}

const TieCase kTieCases[] = {
    {"Histogram", "histogram units / scale=count", "BIN_HISTOGRAM1__Y", "", ""},
    {"Density", "density units", "", "", ""},
    {"VerticalBox", "vbox units", "BOX_VBOX__Y", "BOX_VBOX__ST", "N"},
    {"HorizontalBox", "hbox units", "BOX_HBOX__Y", "BOX_HBOX__ST", "N"},
    {"Regression", "reg x=price y=units", "", "", ""},
    {"Loess", "loess x=price y=units", "", "", "", {{990, 71}}},
    {"Spline", "pbspline x=price y=units", "", "", ""},
    {"Ellipse", "scatter x=price y=units; ellipse x=price y=units", "", "", "", {{990, 70}}},
    {"SummarisedBars", "vbar shop / response=units", "", "", ""},
    {"Scatter", "scatter x=price y=units", "", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Steps, PanelTies,
                         testing::Combine(testing::ValuesIn(kTieCases),
                                          testing::Values("ascfreq", "descfreq", "ascmean", "descmean", "ascmedian",
                                                          "descmedian")),
                         [](const testing::TestParamInfo<PanelTies::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

// ---- rows in no panel ----

struct NoPanelCase {
    const char* name;
    std::string statements;
    std::string withRow, withoutRow;  // data sets: with a row whose class value is missing, without it
    std::string panelby;
};

void PrintTo(const NoPanelCase& c, std::ostream* os) { *os << c.name; }

class RowsInNoPanel : public testing::TestWithParam<NoPanelCase> {};

// The pictures of a program over data with a row in no panel and over the same data without it.
struct Pictures {
    std::vector<std::string> svg;
    std::vector<qvpanel_e2e::MessageId> messages;
    std::vector<json> records;
    int returnCode = -1;
};

Pictures picturesOf(const std::string& program, const std::string& sub) {
    const fs::path out = test_support::freshScratchFolder("qvpanel-rows", sub) / sub;
    const RunResult result = runProgram(program, out);
    Pictures p;
    if (result.steps.size() != 1) return p;
    const StepResult& step = result.steps[0];
    p.returnCode = step.returnCode;
    p.messages = ids(step);
    for (std::size_t k = 1; k <= step.renders.size(); ++k) {
        p.svg.push_back(fileText(step.folder / ("graph" + std::to_string(k) + ".svg")));
        p.records.push_back(json::parse(step.renders[k - 1]));
    }
    return p;
}

// crashes: Android and iOS with rates 2 to 8 and, third, a row with a blank os (version 3.10.0,
// rate 95); crashesin: the same without it. grprowsplus: grprows and a first row with a blank
// P (group Beta).
TEST_P(RowsInNoPanel, ChangeNothingOfThePicture) {
    const NoPanelCase& c = GetParam();
    const auto program = [&](const std::string& data, const std::string& options) {
        return "proc qvpanel data=" + data + "; panelby " + c.panelby + " / columns=3 rows=1" + options + "; " +
               c.statements + " run;";
    };
    const Pictures with = picturesOf(program(c.withRow, ""), "with");
    const Pictures without = picturesOf(program(c.withoutRow, ""), "without");
    EXPECT_EQ(with.returnCode, 0);
    // The same messages (none of them about the row in no panel).
    EXPECT_EQ(with.messages, without.messages);
    ASSERT_EQ(with.svg.size(), 1u);
    ASSERT_EQ(without.svg.size(), 1u);
    EXPECT_EQ(with.svg[0], without.svg[0]);
    EXPECT_EQ(with.records[0]["panels"]["cells"], without.records[0]["panels"]["cells"]);
    // With MISSING the row makes a panel of its own.
    const Pictures shown = picturesOf(program(c.withRow, " missing"), "missing");
    ASSERT_EQ(shown.records.size(), 1u);
    const std::vector<std::string> cells = cellsOf(shown.records[0]);
    EXPECT_EQ(cells.size(), cellsOf(without.records[0]).size() + 1);
    EXPECT_EQ(cells.front(), "");
}

const NoPanelCase kNoPanelCases[] = {
    {"Histogram", "histogram rate;", "crashes", "crashesin", "os"},
    {"HistogramCounts", "histogram rate / scale=count;", "crashes", "crashesin", "os"},
    {"Density", "density rate;", "crashes", "crashesin", "os"},
    {"VerticalBox", "vbox rate / category=version;", "crashes", "crashesin", "os"},
    {"HorizontalBox", "hbox rate;", "crashes", "crashesin", "os"},
    {"Regression", "reg x=rate y=rate;", "crashes", "crashesin", "os"},
    {"Loess", "loess x=rate y=rate;", "crashes", "crashesin", "os"},
    {"Spline", "pbspline x=rate y=rate;", "crashes", "crashesin", "os"},
    {"Ellipse", "scatter x=rate y=rate; ellipse x=rate y=rate;", "crashes", "crashesin", "os"},
    // The categories in data order: the order of the panels' rows.
    {"BarsInDataOrder", "vbar version / response=rate stat=mean; colaxis discreteorder=data;", "crashes", "crashesin", "os"},
    {"LinesInDataOrder", "vline version / response=rate; colaxis discreteorder=data;", "crashes", "crashesin", "os"},
    {"Dots", "dot version / response=rate;", "crashes", "crashesin", "os"},
    {"StackedParameterBars", "vbarparm category=version response=rate / group=version;", "crashes", "crashesin", "os"},
    {"Scatter", "scatter x=version y=rate;", "crashes", "crashesin", "os"},
    // The groups in data order, with their looks: the row in no panel comes first in the data.
    {"ScatterGroups", "scatter x=C y=Y / group=G;", "grprowsplus", "grprows", "P"},
    {"SeriesGroups", "series x=C y=Y / group=G;", "grprowsplus", "grprows", "P"},
};

INSTANTIATE_TEST_SUITE_P(Steps, RowsInNoPanel, testing::ValuesIn(kNoPanelCases),
                         [](const testing::TestParamInfo<NoPanelCase>& info) { return info.param.name; });

// With a BY statement the row in no panel is left out of its BY group's table too; a BY group
// whose rows are all in no panel draws nothing (860/46) and takes nothing from the others.
// crashesby: BY group A as crashes, B two rows and one with a blank os, C only a blank os;
// crashesbyin: the same without the blank os rows of A and B.
TEST(RowsInNoPanelByGroups, ChangeNothingOfTheGroupsPictures) {
    for (const std::string plot : {"histogram rate;", "reg x=rate y=rate;", "vbar version / response=rate;",
                                   "vbox rate;", "scatter x=rate y=rate;"}) {
        const auto program = [&](const std::string& data) {
            return "proc qvpanel data=" + data + "; by g; panelby os / columns=2 rows=1; " + plot + " run;";
        };
        const Pictures with = picturesOf(program("crashesby"), "with");
        const Pictures without = picturesOf(program("crashesbyin"), "without");
        EXPECT_EQ(with.returnCode, 0) << plot;
        EXPECT_EQ(with.messages, (std::vector<qvpanel_e2e::MessageId>{{860, 46}})) << plot;
        EXPECT_EQ(without.messages, (std::vector<qvpanel_e2e::MessageId>{{860, 46}})) << plot;
        ASSERT_EQ(with.svg.size(), 2u) << plot;
        ASSERT_EQ(without.svg.size(), 2u) << plot;
        EXPECT_EQ(with.svg[0], without.svg[0]) << plot;
        EXPECT_EQ(with.svg[1], without.svg[1]) << plot;
    }
}

// Every page of panels reads its BY group's rows again: the rows in no panel stay out of every
// page, wherever they stand. spreadout: classes k1 to k3 (two pages of two cells) with rows of a
// blank class far from the others first, two side by side, and last, in each of BY groups A and
// B; spreadoutin: the same without them.
TEST(RowsInNoPanelOnEveryPage, ChangeNothingOfAnyPage) {
    for (const std::string by : {"", "by g; "}) {
        const auto program = [&](const std::string& data) {
            return "proc qvpanel data=" + data + "; " + by + "panelby c / columns=2 rows=1; scatter x=x y=y; run;";
        };
        const Pictures with = picturesOf(program("spreadout"), "with");
        const Pictures without = picturesOf(program("spreadoutin"), "without");
        EXPECT_EQ(with.returnCode, 0) << by;
        EXPECT_EQ(with.messages, without.messages) << by;
        ASSERT_EQ(with.svg.size(), by.empty() ? 2u : 4u) << by;
        ASSERT_EQ(without.svg.size(), with.svg.size()) << by;
        for (std::size_t k = 0; k < with.svg.size(); ++k) {
            EXPECT_EQ(with.svg[k], without.svg[k]) << by << "page " << k + 1;
            EXPECT_EQ(with.records[k]["data"]["rowCount"], without.records[k]["data"]["rowCount"]) << by << "page " << k + 1;
        }
    }
}

// ---- FREQ= and the histogram's bins ----

// freqonce: 24 rows in two panels, each with F = 2; freqtwice: each of those rows written twice
// with F = 1. The two are the same data: the same bins, heights and axes.
TEST(PanelHistogramFreq, CountsARowAsOftenAsItsFrequency) {
    for (const std::string plot : {"histogram Y / freq=F;", "histogram Y / freq=F scale=count;",
                                   "histogram Y / freq=F; density Y / freq=F;"}) {
        const auto program = [&](const std::string& data) {
            return "proc qvpanel data=" + data + "; panelby P / columns=2 rows=1; " + plot + " run;";
        };
        const Pictures once = picturesOf(program("freqonce"), "once");
        const Pictures twice = picturesOf(program("freqtwice"), "twice");
        EXPECT_EQ(once.returnCode, 0) << plot;
        EXPECT_TRUE(once.messages.empty()) << plot;
        ASSERT_EQ(once.svg.size(), 1u) << plot;
        ASSERT_EQ(twice.svg.size(), 1u) << plot;
        EXPECT_EQ(once.svg[0], twice.svg[0]) << plot;
        EXPECT_EQ(once.records[0]["dynamics"], twice.records[0]["dynamics"]) << plot;
    }
}

}  // namespace
