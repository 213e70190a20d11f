// QVPANEL pictures end to end: what the templates ask of error bars, fit bands, binned heat maps
// and colour responses shows in the panel cells of the drawn figure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/check/text_check.h"
#include "tests/qvpanel_e2e/panel_steps.h"

namespace {

namespace draw = minihost::output::draw;

// The ops of the last figure drawn by a program, caught while its table can be read.
struct Drawn {
    draw::FigureOps ops;
    std::vector<uint32_t> layerColours;  // marker layers' style colours
    std::vector<std::string> textFaults;  // texts cut by their region or overprinted
    std::string log;
    int returnCode = -1;

    draw::FigureOps of(const std::string& part, draw::FigureOp::Kind kind) const {
        draw::FigureOps out;
        for (const auto& op : ops)
            if (op.part == part && op.kind == kind) out.push_back(op);
        return out;
    }
    double headerTop() const {
        double y = 1e9;
        for (const auto& op : ops)
            if (op.part == "header") y = std::min(y, op.points[0].y);
        return y;
    }
};

Drawn drawProgram(const std::string& program) {
    Drawn d;
    draw::setFigureObserver([&](const draw::Figure& f) {
        d.ops = f.ops;
        d.textFaults = draw::textFaults(f);
        for (const auto& l : f.layers)
            for (const auto& st : l.styles) d.layerColours.push_back(st.color);
    });
    const auto result = qvpanel_e2e::runProgram(program);
    draw::setFigureObserver({});
    if (!result.steps.empty()) d.returnCode = result.steps.back().returnCode, d.log = result.steps.back().log;
    return d;
}

TEST(PanelDrawing, LimitsOfSummarisedBarsAreDrawnAsCappedErrorBars) {
    const Drawn d = drawProgram("proc qvpanel data=bysex; panelby Sex; vbar Age / response=Height stat=mean limits=both; run;");
    ASSERT_EQ(d.returnCode, 0);
    const auto bars = d.of("plot BARCHARTPARM", draw::FigureOp::Rect);
    const auto lines = d.of("plot BARCHARTPARM", draw::FigureOp::Line);
    ASSERT_FALSE(bars.empty());
    // Each bar of two or more rows has a stem and a cap on each side; its stems start at its top.
    EXPECT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.size() % 2, 0u);
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        const auto& stem = lines[i].points;
        EXPECT_NEAR(stem[0].x, stem[1].x, 1e-9);
        const bool onABar = std::any_of(bars.begin(), bars.end(), [&](const draw::FigureOp& b) {
            const double top = std::min(b.points[0].y, b.points[0].y + b.points[1].y);
            return std::fabs(b.points[0].x + b.points[1].x / 2 - stem[0].x) < 1e-6 && std::fabs(top - stem[0].y) < 1e-6;
        });
        EXPECT_TRUE(onABar) << i;
    }
}

TEST(PanelDrawing, FitBandsAreFilledInEveryCell) {
    const Drawn d = drawProgram("proc qvpanel data=clouds; panelby P; reg x=X y=Y / clm cli; run;");
    ASSERT_EQ(d.returnCode, 0);
    const std::size_t cells = d.of("header", draw::FigureOp::Text).size();
    ASSERT_GE(cells, 2u);
    EXPECT_EQ(d.of("plot MODELBAND", draw::FigureOp::Polygon).size(), cells);  // confidence, filled
    EXPECT_EQ(d.of("plot MODELBAND", draw::FigureOp::Path).size(), 2 * cells);  // prediction, outlined
}

TEST(PanelDrawing, BinnedHeatMapCellsShareTheBinSizeAcrossPanels) {
    const Drawn d = drawProgram("proc qvpanel data=bins; panelby P; heatmap x=X y=Y; run;");
    ASSERT_EQ(d.returnCode, 0);
    const auto cells = d.of("plot HEATMAP", draw::FigureOp::Rect);
    ASSERT_GE(cells.size(), 4u);
    std::set<long> widths;
    for (const auto& c : cells) widths.insert(std::lround(std::fabs(c.points[1].x) * 1000));
    EXPECT_EQ(widths.size(), 1u);  // one bin width in every panel
    // Cells side by side in a row touch and never overlap: each is as wide as a bin.
    const double w = std::fabs(cells[0].points[1].x);
    int touching = 0;
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (std::size_t j = i + 1; j < cells.size(); ++j) {
            const auto &a = cells[i].points[0], &b = cells[j].points[0];
            if (std::fabs(a.y - b.y) > 1e-6) continue;
            EXPECT_GE(std::fabs(a.x - b.x), w - 1e-6);
            touching += std::fabs(std::fabs(a.x - b.x) - w) < 1e-6;
        }
    EXPECT_GT(touching, 0);
}

// Box outliers keep their kind in panels as in a single graph: per panel (values 1 to 8, 18 and
// 40: Q1 3, Q3 8, fences 15.5 and, three IQR out, 23) 18 is an outlier, drawn as a circle, and
// 40 a far-out one, drawn as an asterisk.
TEST(PanelDrawing, FarOutBoxOutliersStayApartFromOrdinaryOnes) {
    const Drawn d = drawProgram("proc qvpanel data=farout; panelby P; vbox Y; run;");
    ASSERT_EQ(d.returnCode, 0);
    std::multiset<std::string> symbols;
    for (const auto& m : d.of("plot BOXPLOT", draw::FigureOp::Marker))
        if (m.marker->symbol != "diamond") symbols.insert(m.marker->symbol);  // not the means
    EXPECT_EQ(symbols, (std::multiset<std::string>{"asterisk", "asterisk", "circle", "circle"}));
}

TEST(PanelDrawing, ColourResponseMarkersAndTheirRampInTheSideBar) {
    const Drawn d = drawProgram(
        "proc qvpanel data=clouds; panelby P; scatter x=X y=Y / colorresponse=W name='pts'; "
        "gradlegend 'pts' / position=top; run;");
    ASSERT_EQ(d.returnCode, 0);
    std::set<uint32_t> colours;
    for (const auto& m : d.of("plot SCATTERPLOT", draw::FigureOp::Marker)) colours.insert(m.marker->color);
    EXPECT_GT(colours.size(), 2u);
    EXPECT_TRUE(d.layerColours.empty());  // no single-coloured marker layer
    const auto ramp = d.of("legend", draw::FigureOp::Rect);
    ASSERT_EQ(ramp.size(), 61u);  // the continuous ramp's steps and its outline
    EXPECT_LT(ramp[0].points[0].y, d.headerTop());  // above the panels
    EXPECT_NE(ramp[0].paint.fillColour, ramp[59].paint.fillColour);
}

// The pages of a summarised panel graph render one stored table: every page's record lists all
// the cells, and each page draws the headers of its own cells; the next step, over other
// classes, gets its own cells.
TEST(PanelDrawing, EachPageDrawsItsOwnCellsAndItsRecordListsThemAll) {
    std::vector<std::vector<std::string>> headers;  // per figure drawn
    draw::setFigureObserver([&](const draw::Figure& f) {
        headers.emplace_back();
        for (const auto& op : f.ops)
            if (op.part == "header" && op.kind == draw::FigureOp::Text) headers.back().push_back(op.text);
    });
    const auto result = qvpanel_e2e::runProgram(
        "proc qvpanel data=ten; panelby K / columns=2 rows=2; vbar X / response=Y stat=mean; run;"
        "proc qvpanel data=teams; panelby Team / columns=2 rows=1; vbar Region / response=Score stat=mean; run;");
    draw::setFigureObserver({});
    ASSERT_EQ(result.steps.size(), 2u);
    const std::vector<std::vector<std::string>> expected = {
        {"K = 1", "K = 2", "K = 3", "K = 4"}, {"K = 5", "K = 6", "K = 7", "K = 8"}, {"K = 9", "K = 10"},
        {"Team = a", "Team = b"}, {"Team = c"}};
    EXPECT_EQ(headers, expected);
    const std::vector<std::pair<std::string, std::vector<std::string>>> records = {
        {"[[1],[2],[3],[4],[5],[6],[7],[8],[9],[10]]", {"[1,2,3,4]", "[5,6,7,8]", "[9,10]"}},
        {R"([["a"],["b"],["c"]])", {"[1,2]", "[3]"}}};
    for (std::size_t s = 0; s < records.size(); ++s) {
        const auto& step = result.steps[s];
        EXPECT_EQ(step.returnCode, 0) << step.log;
        ASSERT_EQ(step.renders.size(), records[s].second.size()) << step.log;
        for (std::size_t page = 0; page < step.renders.size(); ++page) {
            const std::string& r = step.renders[page];
            EXPECT_NE(r.find("\"cells\":" + records[s].first + ",\"cellsDrawn\":" + records[s].second[page]),
                      std::string::npos)
                << r;
        }
    }
}

// Texts drawn whole inside the plot area they belong to: a line's curve label where the line
// leaves the plot area at its top moves in, and a block's value is drawn whole in the part of its
// band the cell shows, or left out. The host notes no crowded graph.
struct WholeText {
    const char* name;
    const char* program;
    const char* part;   // the plot whose texts are looked at
    const char* text;   // one of them that must be drawn ("" for any)
};

class PanelWholeTexts : public testing::TestWithParam<WholeText> {};

TEST_P(PanelWholeTexts, StayInsideTheirPlotArea) {
    const WholeText& c = GetParam();
    const Drawn d = drawProgram(c.program);
    ASSERT_EQ(d.returnCode, 0);
    EXPECT_TRUE(d.textFaults.empty()) << testing::PrintToString(d.textFaults);
    EXPECT_EQ(d.log.find("990/73"), std::string::npos) << d.log;
    std::size_t drawn = 0;
    for (const auto& op : d.of(c.part, draw::FigureOp::Text))
        if (std::string(c.text).empty() || op.text == c.text) ++drawn;
    // One in each of the two cells at least.
    EXPECT_GE(drawn, 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PanelWholeTexts,
    testing::Values(WholeText{"SteepLineLabel",
                              "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; "
                              "lineparm x=0 y=0 slope=2 / curvelabel; run;",
                              "plot LINEPARM", "slope=2"},
                    WholeText{"LineLabelAtItsLeftEnd",
                              "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; "
                              "lineparm x=0 y=0 slope=2 / curvelabel curvelabelpos=min; run;",
                              "plot LINEPARM", "slope=2"},
                    WholeText{"BlockValues", "proc qvpanel data=people; panelby Sex; block x=Height block=Age; run;",
                              "plot BLOCKPLOT", ""}),
    [](const testing::TestParamInfo<WholeText>& i) { return std::string(i.param.name); });

}  // namespace
