// QVPANEL steps whose plots the renderer computes (histograms, density curves, binned heat maps),
// end to end: the exact template, the values every panel shares, the per-panel tables the page
// renders draw from, the BY split, and the failures of the pre-pass with their return codes.
#include <gtest/gtest.h>

#include <cairo.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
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
using qvpanel_e2e::objectsLeft;
using qvpanel_e2e::MessageId;
using qvpanel_e2e::runProgram;

namespace fs = std::filesystem;

// The template of a panel step by Sex with histogram dynamics, around its plot statements.
std::string sexPanels(const std::string& plots, const std::string& afterPanels = "", const std::string& grid = "") {
    const std::string axes =
        " rowAxisOpts=( offsetmin=_offsetmin_ offsetmax=_offsetmax_ display=all altdisplay=all linearOpts=( "
        "viewmin=_yviewmin_ viewmax=_yviewmax_)) columnAxisOpts=( display=all altdisplay=all linearOpts=( "
        "viewmin=_xviewmin_ viewmax=_xviewmax_)) row2AxisOpts=( offsetmin=_offsetmin_ offsetmax=_offsetmax_ "
        "display=all altdisplay=all linearOpts=( viewmin=_y2viewmin_ viewmax=_y2viewmax_)) column2AxisOpts=( "
        "display=all altdisplay=all linearOpts=( viewmin=_x2viewmin_ viewmax=_x2viewmax_))";
    return "define statgraph qvpanel;dynamic _xviewmin_ _xviewmax_ _yviewmin_ _yviewmax_;dynamic _x2viewmin_ "
           "_x2viewmax_ _y2viewmin_ _y2viewmax_;dynamic _panelnumber_ __byline__;dynamic _offsetmin_ _offsetmax_;"
           "dynamic _nbins_ _binstart_ _binwidth_;begingraph / collation=binary;" +
           grid +
           "layout datapanel classvars=( Sex) / sparse=false includeMissingClass=false rowDataRange=unionall "
           "columnDataRange=unionall panelNumber=_panelnumber_ cellHeightMin=2px cellWidthMin=2px start=TopLeft "
           "columns=2 rows=1" +
           axes + ";layout prototype / __QVPROC wallDisplay=(fill outline);" + plots + "endlayout;endlayout;" +
           afterPanels + "endgraph;end;";
}

std::vector<json> lines(const std::vector<std::string>& records) {
    std::vector<json> out;
    for (const std::string& r : records) out.push_back(json::parse(r));
    return out;
}

// The intermediate renders of the panel template (not the tables the pre-pass writes).
std::vector<json> panelRenders(const StepResult& step) {
    std::vector<json> out;
    for (const json& l : lines(step.intermediateRenders))
        if (l["kind"] == "render") out.push_back(l);
    return out;
}

// A step that ended with 0, without messages and with nothing left for the host to release.
void expectClean(const StepResult& step) {
    EXPECT_EQ(step.returnCode, 0) << step.log;
    EXPECT_TRUE(ids(step).empty()) << step.log;
    EXPECT_FALSE(objectsLeft(step)) << step.log;
}

// The values of a named column of a final render record, per value of a class column.
std::map<std::string, std::set<double>> columnByClass(const json& record, const std::string& classColumn,
                                                      const std::string& column) {
    int c = -1, k = -1;
    for (size_t i = 0; i < record["data"]["columns"].size(); ++i) {
        if (record["data"]["columns"][i]["name"] == classColumn) c = static_cast<int>(i);
        if (record["data"]["columns"][i]["name"] == column) k = static_cast<int>(i);
    }
    std::map<std::string, std::set<double>> out;
    if (c < 0 || k < 0) return out;
    for (const json& row : record["data"]["rows"])
        if (row[k].is_number()) out[row[c].get<std::string>()].insert(row[k].get<double>());
    return out;
}

const std::string kHistogram =
    "ReferenceLine y=0 / lineattrs=GraphAxisLines;Histogram Height / primary=true nbins=_nbins_ "
    "binstart=_binstart_ binwidth=_binwidth_ binaxis=false LegendLabel=\"Height\";";

// One histogram over two panels: the zero reference line comes first, the bins are dynamics, and
// every panel is rendered with the one bin set the pre-pass chose over all the data.
TEST(QvpanelComputed, HistogramPanelsShareOneBinSet) {
    const RunResult result = runProgram("proc qvpanel data=people; panelby Sex; histogram Height; run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    expectClean(step);
    ASSERT_EQ(step.templates.size(), 1u);
    EXPECT_EQ(step.templates[0], sexPanels(kHistogram));

    const std::vector<json> renders = panelRenders(step);
    ASSERT_EQ(renders.size(), 2u) << "one intermediate render per panel";
    const json bins = json::parse(R"([{"ignored":false,"name":"_nbins_","type":"double","value":4},
        {"ignored":false,"name":"_binstart_","type":"double","value":56},
        {"ignored":false,"name":"_binwidth_","type":"double","value":4}])");
    for (const json& r : renders) EXPECT_EQ(r["dynamics"], bins) << r;

    ASSERT_EQ(step.renders.size(), 1u);
    const json record = json::parse(step.renders[0]);
    // The page is drawn from the two merged panel tables combined; both carry the same bins.
    EXPECT_EQ(record["panels"]["cells"], json::parse(R"([["F"],["M"]])"));
    const auto midpoints = columnByClass(record, "Sex", "BIN_HISTOGRAM1__X");
    ASSERT_EQ(midpoints.size(), 2u);
    EXPECT_EQ(midpoints.at("F"), (std::set<double>{56, 60, 64, 68}));
    EXPECT_EQ(midpoints.at("M"), midpoints.at("F"));
    // Each panel's heights are its own: two of three girls fall in the bin at 64.
    EXPECT_EQ(columnByClass(record, "Sex", "BIN_HISTOGRAM1__Y").at("F").count(200.0 / 3), 1u);
    // A histogram on a panel layout starts the row axis at the zero line.
    EXPECT_EQ(record["dynamics"][0], json::parse(R"({"ignored":false,"name":"_offsetmin_","type":"int32","value":0})"));
}

// The picture: each panel draws its own bars (the girls' and the boys' heights).
TEST(QvpanelComputed, HistogramPictureDrawsBarsInEveryPanel) {
    const fs::path out = fs::temp_directory_path() / ("qvpanel_computed_picture_" + std::to_string(::getpid()));
    fs::remove_all(out);
    const RunResult result = runProgram("proc qvpanel data=people; panelby Sex; histogram Height; run;", out);
    ASSERT_EQ(result.steps.size(), 1u);
    ASSERT_EQ(result.steps[0].returnCode, 0) << result.steps[0].log;
    cairo_surface_t* png = cairo_image_surface_create_from_png((out / "step1" / "graph1.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    cairo_surface_flush(png);
    const int width = cairo_image_surface_get_width(png), height = cairo_image_surface_get_height(png);
    const int stride = cairo_image_surface_get_stride(png);
    const unsigned char* data = cairo_image_surface_get_data(png);
    // Bar fill: clearly blue (the walls and the page are grey or white).
    long bars[2] = {0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = data + y * stride + 4 * x;  // B, G, R, A
            if (p[0] > p[2] + 60) ++bars[x < width / 2 ? 0 : 1];
        }
    cairo_surface_destroy(png);
    EXPECT_GT(bars[0], 2000) << "the left panel draws its bars";
    EXPECT_GT(bars[1], 2000) << "the right panel draws its bars";
    fs::remove_all(out);
}

TEST(QvpanelComputed, TooManyBinsReportsTheCount) {
    RunResult result = runProgram("options binlimit=2; proc qvpanel data=people; panelby Sex; histogram Height; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    const auto& m = result.steps[0].messages;
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m[0].text, "The histogram needs too many bins (4).");
}

// The normal curve with its parameters, and the legend text made from them.
TEST(QvpanelComputed, DensityWritesNormalOptionsAndLegendText) {
    RunResult result =
        runProgram("proc qvpanel data=people; panelby Sex; density Height / type=normal(mu=170 sigma=8); run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    expectClean(step);
    ASSERT_EQ(step.templates.size(), 1u);
    EXPECT_EQ(step.templates[0],
              sexPanels("DensityPlot Height / primary=true LineAttrs=(thickness=GraphFit:lineThickness) normal( mu=170 sigma=8) LegendLabel=\"Normal, "
                        "(*ESC*){unicode mu}=170, (*ESC*){unicode sigma}=8\" NAME=\"DENSITY\";",
                        "DiscreteLegend \"DENSITY\";endlayout;", "layout gridded / rowgutter=5;"));
    EXPECT_EQ(step.renders.size(), 1u);
}

struct PlotTextCase {
    const char* name;
    std::string statements;
    std::string expected;  // the plot statements of the prototype layout
    std::vector<MessageId> messages;
};

class QvpanelDistributionText : public testing::TestWithParam<PlotTextCase> {};

TEST_P(QvpanelDistributionText, WritesItsPlotStatements) {
    const PlotTextCase& c = GetParam();
    RunResult result = runProgram("proc qvpanel data=people; panelby Sex; " + c.statements + " run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    EXPECT_EQ(ids(step), c.messages) << step.log;
    ASSERT_EQ(step.templates.size(), 1u);
    const std::string& t = step.templates[0];
    const std::string head = "wallDisplay=(fill outline);";
    const size_t from = t.find(head);
    ASSERT_NE(from, std::string::npos) << t;
    const size_t to = t.find("endlayout;", from);
    EXPECT_EQ(t.substr(from + head.size(), to - from - head.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QvpanelDistributionText,
    testing::Values(
        // A lone density with SCALE=COUNT brings its hidden histogram; the curve's label is the
        // normal caption alone.
        PlotTextCase{"HiddenHistogram", "density Height / scale=count;",
                     "Histogram Height / dataTransparency=1 nbins=_nbins_ binstart=_binstart_ binwidth=_binwidth_ "
                     "binaxis=false scale=count;DensityPlot Height / primary=true LineAttrs=(thickness=GraphFit:lineThickness) normal() LegendLabel=\"Normal\" "
                     "NAME=\"DENSITY\";",
                     {}},
        // After a histogram the density gets no hidden histogram; its SCALE= is noted and dropped,
        // C=0 is refused.
        PlotTextCase{"KernelAfterHistogram", "histogram Height; density Height / type=kernel(c=0) scale=count;",
                     kHistogram + "DensityPlot Height / LineAttrs=(thickness=GraphFit:lineThickness) kernel() LegendLabel=\"Kernel\" NAME=\"DENSITY\";",
                     {{860, 13}, {860, 16}}},
        PlotTextCase{"KernelWithItsOptions", "density Height / type=kernel(c=100 weight=quadratic);",
                     "DensityPlot Height / primary=true LineAttrs=(thickness=GraphFit:lineThickness) kernel( c=100 weightFunction=quadratic) LegendLabel=\"Kernel, "
                     "c=100\" NAME=\"DENSITY\";",
                     {}},
        PlotTextCase{"SigmaNotPositive", "density Height / type=normal(sigma=0);",
                     "DensityPlot Height / primary=true LineAttrs=(thickness=GraphFit:lineThickness) normal() LegendLabel=\"Normal\" NAME=\"DENSITY\";", {{860, 17}}},
        // Given bins are written as numbers; BINSTART= alone asks for no shared bins.
        PlotTextCase{"GivenBins", "histogram Height / nbins=3 binstart=50 scale=proportion boundary=lower;",
                     "ReferenceLine y=0 / lineattrs=GraphAxisLines;Histogram Height / primary=true nbins=3 binstart=50 "
                     "binwidth=_binwidth_ binaxis=false scale=proportion boundary=lower LegendLabel=\"Height\";",
                     // Three bins from 50 of the shared width reach 62.5: two heights of each panel
                     // are left out, each panel's render says so.
                     {{990, 57}, {990, 57}}},
        // Given heat-map bin sizes leave nothing to the statistics.
        PlotTextCase{"HeatMapGivenBinSizes", "heatmap x=Height y=Weight / xbinsize=2 ybinsize=3 showxbins;",
                     "HeatMap X=Height Y=Weight / xBinAxis=true yBinAxis=false primary=true xbinsize=2 ybinsize=3 "
                     "NAME=\"HEATMAP\";",
                     {}},
        PlotTextCase{"FrequencyRole", "histogram Height / freq=Age;",
                     "ReferenceLine y=0 / lineattrs=GraphAxisLines;Histogram Height / primary=true nbins=_nbins_ "
                     "binstart=_binstart_ binwidth=_binwidth_ binaxis=false Freq=Age LegendLabel=\"Height\";",
                     {}}),
    [](const testing::TestParamInfo<PlotTextCase>& info) { return std::string(info.param.name); });

struct UniscaleCase {
    const char* name;
    std::string uniscale;
    std::vector<std::string> panelDynamics;  // of each panel's intermediate render
    std::vector<std::string> pageDynamics;   // of the page render
};

class QvpanelHistogramScales : public testing::TestWithParam<UniscaleCase> {};

// Histograms alone: UNISCALE=ROW shares no bins but lets the bin heights set the common Y
// range; COLUMN shares the bins and leaves Y to each panel; ALL (the default) does both.
TEST_P(QvpanelHistogramScales, ShareWhatTheirScaleAsks) {
    const UniscaleCase& c = GetParam();
    const RunResult result =
        runProgram("proc qvpanel data=people; panelby Sex / uniscale=" + c.uniscale + "; histogram Height; run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    expectClean(step);
    auto names = [](const json& dynamics) {
        std::vector<std::string> out;
        for (const json& d : dynamics) out.push_back(d["name"]);
        return out;
    };
    const std::vector<json> renders = panelRenders(step);
    ASSERT_EQ(renders.size(), 2u);
    for (const json& r : renders) EXPECT_EQ(names(r["dynamics"]), c.panelDynamics);
    ASSERT_EQ(step.renders.size(), 1u);
    EXPECT_EQ(names(json::parse(step.renders[0])["dynamics"]), c.pageDynamics);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QvpanelHistogramScales,
    testing::Values(UniscaleCase{"Row", "row", {}, {"_offsetmin_", "_yviewmin_", "_yviewmax_", "_panelnum_"}},
                    UniscaleCase{"Column", "column", {"_nbins_", "_binstart_", "_binwidth_"}, {"_offsetmin_", "_panelnum_"}},
                    UniscaleCase{"All", "all", {"_nbins_", "_binstart_", "_binwidth_"},
                                 {"_offsetmin_", "_yviewmin_", "_yviewmax_", "_panelnum_"}}),
    [](const testing::TestParamInfo<UniscaleCase>& info) { return std::string(info.param.name); });

// NBINS= over panels: that many bins from the smallest value over the panels to the largest, so
// no value is left out and each panel's percent bars add up to 100.
TEST(QvpanelComputed, AskedBinCountCoversEveryPanelsValues) {
    const RunResult result = runProgram("proc qvpanel data=people; panelby Sex; histogram Height / nbins=3; run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    expectClean(step);
    for (const json& r : panelRenders(step)) {
        ASSERT_EQ(r["dynamics"].size(), 3u) << r;
        EXPECT_EQ(r["dynamics"][0]["value"], 3) << r;
    }
    ASSERT_EQ(step.renders.size(), 1u);
    const json record = json::parse(step.renders[0]);
    int sex = -1, y = -1;
    for (size_t i = 0; i < record["data"]["columns"].size(); ++i) {
        if (record["data"]["columns"][i]["name"] == "Sex") sex = static_cast<int>(i);
        if (record["data"]["columns"][i]["name"] == "BIN_HISTOGRAM1__Y") y = static_cast<int>(i);
    }
    ASSERT_GE(sex, 0);
    ASSERT_GE(y, 0);
    std::map<std::string, double> totals;
    for (const json& row : record["data"]["rows"])
        if (row[y].is_number()) totals[row[sex].get<std::string>()] += row[y].get<double>();
    ASSERT_EQ(totals.size(), 2u);
    for (const auto& [panel, total] : totals) EXPECT_NEAR(total, 100, 1e-9) << panel;
}

// A grouped histogram: the merged rows past the family's own rows keep its last group value
// (so every row belongs to a group), while the bins past their end are missing.
TEST(QvpanelComputed, GroupedHistogramHoldsItsGroupPastItsRows) {
    const RunResult result = runProgram("proc qvpanel data=bins; panelby P; histogram X / group=G nbins=3; run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    // The three shared bins run from the smallest X over the panels to the largest: every value
    // is counted, nothing is noted.
    EXPECT_EQ(step.returnCode, 0) << step.log;
    EXPECT_EQ(ids(step), (std::vector<qvpanel_e2e::MessageId>{})) << step.log;
    EXPECT_FALSE(objectsLeft(step)) << step.log;
    ASSERT_EQ(step.renders.size(), 1u);
    const json record = json::parse(step.renders[0]);
    std::vector<std::string> names;
    for (const json& c : record["data"]["columns"]) names.push_back(c["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"P", "X", "G", "BIN_HISTOGRAM__X", "BIN_HISTOGRAM__Y", "BIN_HISTOGRAM__GP"}));
    // Panel "far": 20 rows, two groups of three bins.
    const json& rows = record["data"]["rows"];
    ASSERT_EQ(rows.size(), 40u);
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(rows[i][0], "far");
        EXPECT_EQ(rows[i][5], i < 3 ? "a" : "b") << i;
        EXPECT_EQ(rows[i][3].is_null(), i >= 6) << i;
    }
}

// Shared bins hold only the rows the histogram uses: the row at Y=100 has FREQ 0 (and WEIGHT
// 0), so the bins span 1 to 3 (7 rows: width 0.6 from 1.2) and are not one bar per panel.
// Panel A: 1, 2, 2.5 (twice), 3 of 5; panel B: 1.5 and 2, then 3, of 3.
TEST(QvpanelComputed, SharedBinsLeaveOutTheRowsTheHistogramDrops) {
    for (const char* option : {"freq=F", "weight=W"}) {
        const std::string program = std::string("proc qvpanel data=dropped; panelby G; histogram Y / ") + option + "; run;";
        const RunResult result = runProgram(program);
        ASSERT_EQ(result.steps.size(), 1u) << result.log;
        const StepResult& step = result.steps[0];
        expectClean(step);
        ASSERT_EQ(step.renders.size(), 1u) << program;
        const json record = json::parse(step.renders[0]);
        int g = -1, x = -1, y = -1;
        for (size_t i = 0; i < record["data"]["columns"].size(); ++i) {
            const std::string name = record["data"]["columns"][i]["name"];
            if (name == "G") g = static_cast<int>(i);
            if (name == "BIN_HISTOGRAM1__X") x = static_cast<int>(i);
            if (name == "BIN_HISTOGRAM1__Y") y = static_cast<int>(i);
        }
        ASSERT_TRUE(g >= 0 && x >= 0 && y >= 0) << record["data"]["columns"];
        std::map<std::string, std::vector<double>> mids, heights;
        for (const json& row : record["data"]["rows"]) {
            if (row[static_cast<size_t>(y)].is_null()) continue;
            mids[row[static_cast<size_t>(g)]].push_back(row[static_cast<size_t>(x)]);
            heights[row[static_cast<size_t>(g)]].push_back(row[static_cast<size_t>(y)]);
        }
        const std::string weighted = option;
        // With WEIGHT=, A's 2.5 counts once: 1, 2, 2.5, 3 of 4.
        const std::map<std::string, std::vector<double>> expected{
            {"A", weighted == "freq=F" ? std::vector<double>{20, 20, 40, 20} : std::vector<double>{25, 25, 25, 25}},
            {"B", {0, 200.0 / 3, 0, 100.0 / 3}}};
        for (const auto& [panel, values] : expected) {
            ASSERT_EQ(heights[panel].size(), values.size()) << program << panel;
            for (size_t k = 0; k < values.size(); ++k) {
                EXPECT_NEAR(heights[panel][k], values[k], 1e-9) << program << panel << k;
                EXPECT_NEAR(mids[panel][k], 1.2 + 0.6 * static_cast<double>(k), 1e-9) << program << panel << k;
            }
        }
    }
}

// A binned heat map as primary plot: its bin sizes are left to the statistics, which take the
// smallest increments the panels' own bins have (the "near" panel's X from 0 to 10 and Y from 0
// to 9 in 20 bins each: 0.5 and 0.45; the "far" panel's are ten and five times larger).
TEST(QvpanelComputed, BinnedHeatMapUsesTheSmallestIncrements) {
    RunResult result = runProgram("proc qvpanel data=bins; panelby P; heatmap x=X y=Y; run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    expectClean(step);
    ASSERT_EQ(step.templates.size(), 1u);
    const std::string& t = step.templates[0];
    EXPECT_NE(t.find("dynamic _xbinsize_ _ybinsize_;"), std::string::npos) << t;
    EXPECT_NE(t.find("HeatMap X=X Y=Y / xBinAxis=false yBinAxis=false primary=true xbinsize=_xbinsize_ "
                     "ybinsize=_ybinsize_ NAME=\"HEATMAP\";"),
              std::string::npos)
        << t;

    const std::vector<json> renders = panelRenders(step);
    ASSERT_EQ(renders.size(), 4u) << "the bin-size pass and the merge pass render each panel once";
    for (size_t k = 0; k < 2; ++k) EXPECT_TRUE(renders[k]["dynamics"].empty()) << renders[k];
    const json sizes = json::parse(R"([{"ignored":false,"name":"_xbinsize_","type":"double","value":0.5},
        {"ignored":false,"name":"_ybinsize_","type":"double","value":0.45}])");
    for (size_t k = 2; k < 4; ++k) EXPECT_EQ(renders[k]["dynamics"], sizes) << renders[k];
    EXPECT_EQ(step.renders.size(), 1u);
}

// Binned heat maps over panels: one grid for the graph, and the graph is given every bin-size
// dynamic its template names (with one size given, the other one the pre-pass found). The
// bins of both panels are whole multiples of their size from 0, so the cells line up.
TEST(QvpanelComputed, BinnedHeatMapPanelsShareOneGridAndTheGraphItsSizes) {
    struct Case {
        const char* options;
        const char* written;
        double xSize, ySize;
    } cases[] = {
        {"", "xbinsize=_xbinsize_ ybinsize=_ybinsize_", 0.5, 0.45},
        {" / xbinsize=2", "xbinsize=2 ybinsize=_ybinsize_", 2, 0.45},
    };
    for (const Case& c : cases) {
        const RunResult result = runProgram(std::string("proc qvpanel data=bins; panelby P; heatmap x=X y=Y") + c.options + "; run;");
        ASSERT_EQ(result.steps.size(), 1u) << result.log;
        const StepResult& step = result.steps[0];
        expectClean(step);
        ASSERT_EQ(step.templates.size(), 1u);
        EXPECT_NE(step.templates[0].find(c.written), std::string::npos) << step.templates[0];
        ASSERT_EQ(step.renders.size(), 1u);
        const json record = json::parse(step.renders[0]);
        std::map<std::string, double> dynamics;
        for (const json& d : record["dynamics"])
            if (d["value"].is_number() && !d["ignored"].get<bool>()) dynamics[d["name"]] = d["value"].get<double>();
        EXPECT_NEAR(dynamics["_xbinsize_"], c.xSize, 1e-12) << c.options << record["dynamics"];
        EXPECT_NEAR(dynamics["_ybinsize_"], c.ySize, 1e-12) << c.options << record["dynamics"];
        const auto xs = columnByClass(record, "P", "BIN2D_HEATMAP__X");
        const auto ys = columnByClass(record, "P", "BIN2D_HEATMAP__Y");
        ASSERT_EQ(xs.size(), 2u) << c.options;
        for (const auto* byPanel : {&xs, &ys})
            for (const auto& [panel, centres] : *byPanel) {
                const double size = byPanel == &xs ? c.xSize : c.ySize;
                for (double centre : centres)
                    EXPECT_NEAR(std::remainder(centre / size - 0.5, 1.0), 0, 1e-9) << c.options << " " << panel << " " << centre;
            }
    }
}

// The BY split: each BY group's observations go into a table of their own, whose panels the
// pre-pass renders and merges; each graph then draws its own group's panels.
TEST(QvpanelComputed, ByGroupsSplitIntoTablesAndDrawTheirOwnPanels) {
    const RunResult result = runProgram("proc qvpanel data=bins; by G; panelby P; histogram X; run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    expectClean(step);

    int splitTables = 0;
    for (const json& l : lines(step.intermediateRenders))
        if (l["kind"] == "table" && l["path"].get<std::string>().rfind("ByData#", 0) == 0) ++splitTables;
    EXPECT_EQ(splitTables, 2);

    ASSERT_EQ(step.renders.size(), 2u);
    const std::string byLines[] = {"G=a", "G=b"};
    // Group a: 12 "far" and 12 "near" rows; group b: 8 of each.
    const size_t heights[] = {12, 8};
    for (size_t g = 0; g < 2; ++g) {
        const json record = json::parse(step.renders[g]);
        EXPECT_EQ(record["titles"][0]["text"], byLines[g]);
        EXPECT_EQ(record["panels"]["cells"], json::parse(R"([["far"],["near"]])"));
        const auto xs = columnByClass(record, "P", "X");
        ASSERT_EQ(xs.size(), 2u) << record["data"];
        // The merged rows keep each panel's own observations.
        EXPECT_EQ(xs.at("near").size(), heights[g]);
        EXPECT_EQ(columnByClass(record, "P", "BIN_HISTOGRAM1__X").size(), 2u);
    }
}

}  // namespace
