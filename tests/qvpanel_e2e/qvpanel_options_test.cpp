// QVPANEL's ELLIPSE statement and the plot options that came last: FREQ= on every plot that
// takes it, MISSING, the heat-map and basic-bar tip keywords and the arrow-head scale. End to end:
// the exact prototype text, messages and return code of each step; the ellipse's outline computed
// per panel and drawn in every panel; what FREQ= and MISSING change in the statistics.
#include <gtest/gtest.h>

#include <cairo.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "panel_steps.h"

namespace {

using nlohmann::json;

using minihost::RunResult;
using minihost::StepResult;
using qvpanel_e2e::ids;
using qvpanel_e2e::prototypeOf;
using qvpanel_e2e::MessageId;
using qvpanel_e2e::runProgram;

namespace fs = std::filesystem;

struct OptionCase {
    const char* name;
    std::string statements;  // after "panelby Sex;" over the people data
    std::string expected;    // the prototype's statements; empty when the step fails
    std::vector<MessageId> messages;
    int returnCode = 0;
};

class PanelOptions : public testing::TestWithParam<OptionCase> {};

// A step that translates ends with 0 and its template; a failed one ends with 112 and leaves no
// template behind.
TEST_P(PanelOptions, WriteTheirExactStatements) {
    const OptionCase& c = GetParam();
    RunResult result = runProgram("proc qvpanel data=people; panelby Sex; " + c.statements + " run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, c.returnCode) << step.log;
    EXPECT_EQ(ids(step), c.messages) << step.log;
    if (c.returnCode != 0) {
        EXPECT_TRUE(step.templates.empty()) << step.log;
        EXPECT_TRUE(step.renders.empty()) << step.log;
        return;
    }
    ASSERT_EQ(step.templates.size(), 1u) << step.log;
    EXPECT_EQ(prototypeOf(step.templates[0]), c.expected);
    EXPECT_FALSE(step.renders.empty()) << step.log;
}

const std::string kScatter = "ScatterPlot X=Height Y=Weight / subpixel=off primary=true LegendLabel=\"Weight\" NAME=\"SCATTER\";";
const std::string kPercent = "(*ESC*){unicode '0025'x}";

const OptionCase kCases[] = {
    // FREQ=: a role of the plots the renderer counts itself, a data column of the summarised ones.
    {"ScatterFrequencyIsARole", "scatter x=Height y=Weight / freq=Age;",
     "ScatterPlot X=Height Y=Weight / subpixel=off primary=true Freq=Age LegendLabel=\"Weight\" NAME=\"SCATTER\";", {}},
    {"ScatterCharacterFrequency", "scatter x=Height y=Weight / freq=Name;", "", {{860, 12}}, 112},
    {"BarFrequencyWritesNoRole", "vbar Name / freq=Age;",
     "BarChartParm X=Name Y=_FREQUENCY_ / primary=true LegendLabel=\"Frequency\" NAME=\"VBAR\";", {}},
    {"SecondFrequencyVariableIsIgnored", "vbar Name / freq=Age; vline Name / freq=Height;",
     "BarChartParm X=Name Y=_FREQUENCY_ / primary=true LegendLabel=\"Frequency\" NAME=\"VBAR\";"
     "SeriesPlot X=Name Y=_FREQUENCY_ / LegendLabel=\"Frequency\" NAME=\"VLINE\";",
     {{860, 61}, {860, 59}}},  // the statistics then say FREQ= weights every statistic
    {"DotCharacterFrequency", "dot Name / freq=Name;", "", {{860, 12}}, 112},
    {"BoxFrequencyIsARole", "vbox Weight / category=Age freq=Age;",
     "BoxPlot X=Age Y=Weight / primary=true Freq=Age LegendLabel=\"Weight\" NAME=\"VBOX\";", {{860, 50}}},

    // MISSING writes nothing; NOZEROBARS and the box's layout options keep their places.
    {"BarMissingAndNoZeroBars", "vbar Name / missing nozerobars;",
     "BarChartParm X=Name Y=_FREQUENCY_ / displayZeroLengthBar=false primary=true LegendLabel=\"Frequency\" "
     "NAME=\"VBAR\";",
     {}},
    {"HorizontalBoxOptions",
     "hbox Weight / category=Age missing weight=Height datalabel groupdisplay=cluster grouporder=descending "
     "clusterwidth=0.4 dataskin=matte;",
     "BoxPlot X=Age Y=Weight / primary=true orient=horizontal Weight=Height LegendLabel=\"Weight\" DataLabel=Weight "
     "NAME=\"HBOX\" groupdisplay=cluster grouporder=descending clusterwidth=0.4 dataskin=matte;",
     {{860, 50}}},

    // The arrow-head scale is taken and writes nothing.
    {"SeriesArrowHeadScale", "series x=Height y=Weight / arrowheadscale=1.5;",
     "SeriesPlot X=Height Y=Weight / primary=true LegendLabel=\"Weight\" NAME=\"SERIES\";", {}},
    {"SplineArrowScaleZero", "spline x=Height y=Weight / arrowscale=0;",
     "SeriesPlot X=Height Y=Weight / splineType=quadraticbezier primary=true LegendLabel=\"Weight\" NAME=\"SPLINE\";", {}},
    {"StepArrowHeadScaleWithPosition", "step x=Height y=Weight / arrowheadscale=2 arrowheadpos=end;",
     "StepPlot X=Height Y=Weight / primary=true ArrowHeadPosition=end LegendLabel=\"Weight\" NAME=\"STEP\";", {}},

    // Tip keywords of HEATMAP and the basic bars, with formats and labels by position.
    {"HeatMapTipKeywords", "heatmap x=Height y=Weight / tip=(x y colorresponse) tipformat=(auto 5.1) tiplabel=('a\"b' xyz);",
     "HeatMap X=Height Y=Weight / xBinAxis=false yBinAxis=false primary=true xbinsize=_xbinsize_ ybinsize=_ybinsize_ "
     "tip=( X Y COLORRESPONSE) tipformat=( Y=5.1) tiplabel=( X=\"a(*ESC*){unicode '0022'x}b\") NAME=\"HEATMAP\";",
     {{854, 94}}},
    {"BasicBarTipKeywords", "vbarbasic Name / tip=(category response group);",
     "BarChart X=Name / primary=true tip=( X Y GROUP) LegendLabel=\"Band\" NAME=\"VBARBASIC\";", {}},
    {"BasicBarTipItemsThatAreNoFormat", "hbarbasic Name / tip=(group) tipformat=(bad) tiplabel=(auto);",
     "BarChart X=Name / primary=true orient=horizontal tip=( GROUP) LegendLabel=\"Band\" NAME=\"HBARBASIC\";",
     {{854, 94}}},

    // ELLIPSE: clipped, its type and confidence level in the default legend label.
    {"EllipseDefaults", "scatter x=Height y=Weight; ellipse x=Height y=Weight;",
     kScatter + "Ellipse X=Height Y=Weight / clip=true Type=Predicted LegendLabel=\"95" + kPercent +
         " Predicted\" NAME=\"ELLIPSE\";",
     {}},
    {"EllipseAlphaTypeAndFrequency", "scatter x=Height y=Weight; ellipse x=Height y=Weight / alpha=0.1 type=mean freq=Age;",
     kScatter + "Ellipse X=Height Y=Weight / clip=true Alpha=0.1 Type=Mean Freq=Age LegendLabel=\"90" + kPercent +
         " Mean\" NAME=\"ELLIPSE\";",
     {}},
    {"TwoEllipsesCycleTheirStyles",
     "ellipse x=Height y=Weight / type=predicted; ellipse x=Height y=Weight / type=mean; scatter x=Height y=Weight;",
     "Ellipse X=Height Y=Weight / clip=true OutLineAttrs=GraphData1 Type=Predicted LegendLabel=\"95" + kPercent +
         " Predicted\" NAME=\"ELLIPSE\";Ellipse X=Height Y=Weight / clip=true OutLineAttrs=GraphData2 Type=Mean "
         "LegendLabel=\"95" +
         kPercent + " Mean\" NAME=\"ELLIPSE1\";" + kScatter,
     {}},
    {"EllipseAndEllipseParmCycleTogether",
     "scatter x=Height y=Weight; ellipse x=Height y=Weight; ellipseparm semimajor=2 semiminor=1 / xorigin=60 yorigin=100;",
     kScatter + "Ellipse X=Height Y=Weight / clip=true OutLineAttrs=GraphData1 Type=Predicted LegendLabel=\"95" + kPercent +
         " Predicted\" NAME=\"ELLIPSE\";EllipseParm slope=0 SemiMajor=2 SemiMinor=1 XOrigin=60 YOrigin=100 / "
         "clip=true OutLineAttrs=GraphData2 LegendLabel=\"EllipseParm\" NAME=\"ELLIPSEPARM\";",
     {}},
    {"EllipseFillOutlineAndQuotedTexts",
     "scatter x=Height y=Weight; ellipse x=Height y=Weight / group=Name fillattrs=(color=red) nofill legendlabel='a\"b' "
     "name='E\"1';",
     kScatter + "Ellipse X=Height Y=Weight / clip=true Group=Name Display=( Outline ) "
                "FillAttrs=GraphConfidence(Color=CXFF0000) Type=Predicted LegendLabel=\"a(*ESC*){unicode '0022'x}b\" "
                "NAME=\"E(*ESC*){unicode '0022'x}1\";",
     // Each group (a name) holds one observation: no ellipse, said once for the step.
     {{990, 70}}},
    {"EllipsePatternTransparencyAndLine",
     "scatter x=Height y=Weight; ellipse x=Height y=Weight / fillpattern fillpatternattrs=(pattern=R1) "
     "transparency=0.3 lineattrs=(thickness=2px) nomissinggroup;",
     kScatter + "Ellipse X=Height Y=Weight / clip=true includemissinggroup=false OutLineAttrs=( Thickness=2px) "
                "Display=( FillPattern Outline Fill ) DataTransparency=0.3 FillPatternAttrs=( Pattern=R1) "
                "Type=Predicted LegendLabel=\"95" +
         kPercent + " Predicted\" NAME=\"ELLIPSE\";",
     {}},
    {"EllipseCharacterFrequency", "scatter x=Height y=Weight; ellipse x=Height y=Weight / freq=Name;", "", {{860, 12}}, 112},
    {"OnlyEllipses", "ellipse x=Height y=Weight / type=mean;", "", {{860, 14}}, 112},
    {"EllipseBeforeEllipseParmOnly", "ellipse x=Height y=Weight; ellipseparm semimajor=2 semiminor=1;", "", {{860, 14}}, 112},
    {"EllipseOnABox", "vbox Weight / category=Age; ellipse x=Height y=Weight;", "", {{854, 24}}, 112},
};

INSTANTIATE_TEST_SUITE_P(Cases, PanelOptions, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// What the statistics and the renderer make of them
// ---------------------------------------------------------------------------------------------

int columnIndex(const json& record, const std::string& name) {
    const json& columns = record["data"]["columns"];
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i]["name"] == name) return static_cast<int>(i);
    return -1;
}

// The numeric values of a column of the page record, per value of the panel column.
std::map<std::string, std::vector<double>> valuesByPanel(const json& record, const std::string& panel,
                                                         const std::string& column) {
    const int p = columnIndex(record, panel), k = columnIndex(record, column);
    std::map<std::string, std::vector<double>> out;
    if (p < 0 || k < 0) return out;
    for (const json& row : record["data"]["rows"])
        if (row[k].is_number()) out[row[p].get<std::string>()].push_back(row[k].get<double>());
    return out;
}

// The (weighted) means of X and Y of the two clouds, from the data file.
struct Centre {
    double x, y;
};
std::map<std::string, Centre> cloudCentres(bool weighted) {
    const json record = json::parse(runProgram("proc qvpanel data=clouds; panelby P; scatter x=X y=Y / freq=W; run;")
                                        .steps.at(0)
                                        .renders.at(0));
    const auto xs = valuesByPanel(record, "P", "X"), ys = valuesByPanel(record, "P", "Y"), ws = valuesByPanel(record, "P", "W");
    std::map<std::string, Centre> out;
    for (const auto& [panel, x] : xs) {
        double sx = 0, sy = 0, sw = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            const double w = weighted ? ws.at(panel)[i] : 1;
            sx += w * x[i];
            sy += w * ys.at(panel)[i];
            sw += w;
        }
        out[panel] = {sx / sw, sy / sw};
    }
    return out;
}

// Each panel's ellipse is the renderer's outline of that panel's own observations: centred on
// the panel's means, or on its weighted means with FREQ=.
TEST(PanelEllipse, EveryPanelHasItsOwnOutline) {
    for (const bool weighted : {false, true}) {
        const std::string program = std::string("proc qvpanel data=clouds; panelby P; scatter x=X y=Y; ellipse x=X y=Y / ") +
                                    (weighted ? "type=mean freq=W;" : "type=mean;") + " run;";
        const RunResult result = runProgram(program);
        ASSERT_EQ(result.steps.size(), 1u) << result.log;
        const StepResult& step = result.steps[0];
        ASSERT_EQ(step.returnCode, 0) << step.log;
        EXPECT_TRUE(ids(step).empty()) << step.log;
        ASSERT_EQ(step.renders.size(), 1u);
        const json record = json::parse(step.renders[0]);
        EXPECT_EQ(record["panels"]["cells"], json::parse(R"([["left"],["right"]])"));
        const auto xs = valuesByPanel(record, "P", "ELLIPSE_ELLIPSE__X");
        const auto ys = valuesByPanel(record, "P", "ELLIPSE_ELLIPSE__Y");
        ASSERT_EQ(xs.size(), 2u) << record["data"]["columns"];
        const std::map<std::string, Centre> centres = cloudCentres(weighted);
        for (const auto& [panel, centre] : centres) {
            const auto [xMin, xMax] = std::minmax_element(xs.at(panel).begin(), xs.at(panel).end());
            const auto [yMin, yMax] = std::minmax_element(ys.at(panel).begin(), ys.at(panel).end());
            EXPECT_GT(xs.at(panel).size(), 100u) << panel;
            EXPECT_NEAR((*xMin + *xMax) / 2, centre.x, 0.01) << panel << (weighted ? " weighted" : "");
            EXPECT_NEAR((*yMin + *yMax) / 2, centre.y, 0.01) << panel << (weighted ? " weighted" : "");
            EXPECT_GT(*xMax - *xMin, 0.1) << panel;
        }
    }
}

// With GROUP= every group of every panel gets its own outline, its group value held beside it.
TEST(PanelEllipse, GroupedOutlinesKeepTheirGroups) {
    const RunResult result = runProgram(
        "options recordrows=5000; proc qvpanel data=clouds; panelby P; scatter x=X y=Y / group=W; "
        "ellipse x=X y=Y / type=mean group=W; run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    ASSERT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.renders.size(), 1u);
    const json record = json::parse(step.renders[0]);
    const int p = columnIndex(record, "P"), x = columnIndex(record, "ELLIPSE_ELLIPSE__X"),
              g = columnIndex(record, "ELLIPSE_ELLIPSE__GP");
    ASSERT_TRUE(p >= 0 && x >= 0 && g >= 0) << record["data"]["columns"];
    std::map<std::pair<std::string, double>, int> points;
    for (const json& row : record["data"]["rows"])
        if (row[x].is_number()) ++points[{row[p].get<std::string>(), row[g].get<double>()}];
    ASSERT_EQ(points.size(), 6u) << "three groups in each of two panels";
    for (const auto& [key, count] : points) EXPECT_GT(count, 100) << key.first << " " << key.second;
}

// Pixels that differ between two pictures of one size, in the left and the right half.
std::pair<long, long> changedPixels(const fs::path& a, const fs::path& b) {
    cairo_surface_t* first = cairo_image_surface_create_from_png(a.c_str());
    cairo_surface_t* second = cairo_image_surface_create_from_png(b.c_str());
    std::pair<long, long> changed{-1, -1};
    if (cairo_surface_status(first) == CAIRO_STATUS_SUCCESS && cairo_surface_status(second) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(first) == cairo_image_surface_get_width(second) &&
        cairo_image_surface_get_height(first) == cairo_image_surface_get_height(second)) {
        cairo_surface_flush(first);
        cairo_surface_flush(second);
        const int width = cairo_image_surface_get_width(first), height = cairo_image_surface_get_height(first);
        const int stride = cairo_image_surface_get_stride(first);
        const unsigned char* p = cairo_image_surface_get_data(first);
        const unsigned char* q = cairo_image_surface_get_data(second);
        changed = {0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (std::memcmp(p + y * stride + 4 * x, q + y * stride + 4 * x, 4) != 0)
                    ++(x < width / 2 ? changed.first : changed.second);
    }
    cairo_surface_destroy(first);
    cairo_surface_destroy(second);
    return changed;
}

// The picture: adding the ellipse to the scatter draws a closed line in both panels (the legend is
// left out, so only the panels can change).
TEST(PanelEllipse, PictureDrawsAnOutlineInEveryPanel) {
    const fs::path out = fs::temp_directory_path() / ("qvpanel_options_picture_" + std::to_string(::getpid()));
    fs::remove_all(out);
    const RunResult result = runProgram(
        "proc qvpanel data=clouds noautolegend; panelby P; scatter x=X y=Y; run;"
        "proc qvpanel data=clouds noautolegend; panelby P; scatter x=X y=Y; ellipse x=X y=Y / type=mean; run;",
        out);
    ASSERT_EQ(result.steps.size(), 2u) << result.log;
    ASSERT_EQ(result.steps[0].returnCode, 0) << result.steps[0].log;
    ASSERT_EQ(result.steps[1].returnCode, 0) << result.steps[1].log;
    const auto [left, right] = changedPixels(out / "step1" / "graph1.png", out / "step2" / "graph1.png");
    EXPECT_GT(left, 100) << "the left panel draws its ellipse";
    EXPECT_GT(right, 100) << "the right panel draws its ellipse";
    fs::remove_all(out);
}

// FREQ= on a summarised chart weights the counts; MISSING keeps the observations whose category
// is missing as a category of their own.
TEST(PanelOptionsStatistics, FrequencyAndMissingReachTheSummary) {
    struct Expect {
        const char* options;
        std::map<std::string, double> leftCounts;  // category -> _FREQUENCY_ of the left panel
    };
    const Expect cases[] = {
        {"", {{"a", 10}, {"b", 10}, {"c", 5}}},
        {"/ freq=W", {{"a", 15}, {"b", 25}, {"c", 5}}},
        {"/ missing", {{"", 5}, {"a", 10}, {"b", 10}, {"c", 5}}},
        {"/ freq=W missing", {{"", 15}, {"a", 15}, {"b", 25}, {"c", 5}}},
    };
    for (const Expect& e : cases) {
        const RunResult result =
            runProgram(std::string("proc qvpanel data=clouds; panelby P; vbar C ") + e.options + "; run;");
        ASSERT_EQ(result.steps.size(), 1u) << result.log;
        const StepResult& step = result.steps[0];
        ASSERT_EQ(step.returnCode, 0) << step.log;
        ASSERT_EQ(step.renders.size(), 1u);
        const json record = json::parse(step.renders[0]);
        const int p = columnIndex(record, "P"), c = columnIndex(record, "C"), f = columnIndex(record, "_FREQUENCY_");
        ASSERT_TRUE(p >= 0 && c >= 0 && f >= 0) << record["data"]["columns"];
        std::map<std::string, double> left;
        for (const json& row : record["data"]["rows"])
            if (row[p] == "left" && row[f].is_number()) left[row[c].get<std::string>()] = row[f].get<double>();
        EXPECT_EQ(left, e.leftCounts) << e.options;
    }
}

}  // namespace
