// The page around the plots, end to end through the runner: legends where the template puts
// them, axis offsets, formatted and listed ticks, category order, panel headers and crowded
// tick texts, held as properties of the drawn figure; SVG texts as text elements.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

#include "minihost/output/draw/layers/marker_layout.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/looks/style.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"
#include "tests/draw/figure_check.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    bool holds(double px, double py, double margin = 0) const {
        return px >= x + margin && px <= x + w - margin && py >= y + margin && py <= y + h - margin;
    }
};

// What a drawn figure holds: texts with their places and sizes, rectangles, marker centres and
// the plot areas (the clips the plots are drawn in), by part.
struct Page {
    struct Text {
        std::string part, text;
        double x, y, size;
        draw::Anchor anchor;
        double rotate;
        uint32_t colour = 0;
        bool bold = false, italic = false;
        // Its horizontal extent as drawn (turned texts: along the turn).
        double left() const { return anchor == draw::Anchor::Start ? x : anchor == draw::Anchor::End ? x - width() : x - width() / 2; }
        double right() const { return left() + width(); }
        double width() const { return draw::textWidth(text, size, bold); }
    };
    struct Mark {
        std::string part;
        double x, y;
    };
    double width = 0, height = 0;
    std::vector<Text> texts;
    std::vector<Mark> marks;
    std::vector<std::pair<std::string, Box>> rects;
    // Every rectangle with its paint: fill (when filled) and outline.
    struct Painted {
        std::string part;
        Box box;
        bool filled, stroked;
        uint32_t fill, stroke;
    };
    std::vector<Painted> painted;
    // Every straight line with its colour.
    std::vector<std::pair<std::string, uint32_t>> lineColours;
    struct Line {
        std::string part;
        double x1, y1, x2, y2;
    };
    std::vector<Line> lines;
    std::vector<std::pair<std::string, std::vector<draw::Point>>> paths;  // part, points
    std::vector<Box> plots;
    int returnCode = -1;
    std::string log;
    std::string record;  // the step's graph1.json

    std::vector<Text> textsOf(const std::string& part) const {
        std::vector<Text> out;
        for (const Text& t : texts)
            if (t.part == part) out.push_back(t);
        return out;
    }
    std::vector<std::string> words(const std::string& part) const {
        std::vector<std::string> out;
        for (const Text& t : textsOf(part)) out.push_back(t.text);
        return out;
    }
};

std::vector<Page> runPages(const std::string& program, const std::string& format = "png") {
    std::vector<Page> pages;
    draw::setFigureObserver([&](const draw::Figure& f) {
        // Every page drawn here also passes the text check.
        for (const std::string& fault : draw_tests::textFaults(f)) ADD_FAILURE() << program << ": " << fault;
        Page p;
        p.width = f.width;
        p.height = f.height;
        for (const draw::FigureOp& op : f.ops) {
            switch (op.kind) {
                case draw::FigureOp::Text:
                    p.texts.push_back({op.part, op.text, op.points[0].x, op.points[0].y, op.textStyle.size, op.textStyle.anchor,
                                       op.textStyle.rotate, op.textStyle.colour, op.textStyle.bold, op.textStyle.italic});
                    break;
                case draw::FigureOp::Rect:
                    p.rects.push_back({op.part, {op.points[0].x, op.points[0].y, op.points[1].x, op.points[1].y}});
                    p.painted.push_back({op.part,
                                         {op.points[0].x, op.points[0].y, op.points[1].x, op.points[1].y},
                                         op.paint.fill,
                                         op.paint.stroke,
                                         op.paint.fillColour,
                                         op.paint.strokeColour});
                    break;
                case draw::FigureOp::Marker: p.marks.push_back({op.part, op.points[0].x, op.points[0].y}); break;
                case draw::FigureOp::Line:
                    p.lines.push_back({op.part, op.points[0].x, op.points[0].y, op.points[1].x, op.points[1].y});
                    p.lineColours.emplace_back(op.part, op.paint.strokeColour);
                    break;
                case draw::FigureOp::Path: p.paths.push_back({op.part, op.points}); break;
                case draw::FigureOp::ClipBegin:
                    p.plots.push_back({op.points[0].x, op.points[0].y, op.points[1].x, op.points[1].y});
                    break;
                case draw::FigureOp::Markers:
                    draw::forEachMarker(f, f.layers[op.layer], 1,
                                        [&](const draw::PlacedMarker& m) { p.marks.push_back({op.part, m.x, m.y}); });
                    break;
                default: break;
            }
        }
        pages.push_back(std::move(p));
    });
    minihost::output::registerOutputClasses();
    const fs::path out = fs::temp_directory_path() / ("draw_layout_" + std::to_string(::getpid()));
    fs::remove_all(out);
    {
        minihost::Runner runner;
        draw_tests::prepareRunner(runner, out);
        EXPECT_TRUE(runner.setPictures(format, 96));
        const auto result = runner.run(program);
        for (std::size_t i = 0; i < result.steps.size() && i < pages.size(); ++i) {
            pages[i].returnCode = result.steps[i].returnCode;
            pages[i].log = result.steps[i].log;
            std::ifstream in(fs::path(result.steps[i].folder) / "graph1.json");
            std::stringstream text;
            text << in.rdbuf();
            pages[i].record = text.str();
        }
        if (format == "svg" && !result.steps.empty()) {
            std::ifstream in(fs::path(result.steps[0].folder) / "graph1.svg");
            std::stringstream text;
            text << in.rdbuf();
            if (!pages.empty()) pages[0].log = text.str();
        }
    }
    draw::setFigureObserver({});
    std::error_code ec;
    fs::remove_all(out, ec);
    return pages;
}

Page runPage(const std::string& program, const std::string& format = "png") {
    auto pages = runPages(program, format);
    EXPECT_EQ(pages.size(), 1u) << program;
    if (pages.empty()) return {};
    EXPECT_EQ(pages[0].returnCode, 0) << pages[0].log;
    return pages[0];
}

// ---------------------------------------------------------------- legends

TEST(PageLayout, LegendsStandWhereTheyArePlaced) {
    const std::string scatter = "proc qvplot data=people; scatter x=Weight y=Height / group=Sex name='s'; ";
    {
        // Inside, top right: every legend text inside the plot area, in its top right quarter.
        const Page p = runPage(scatter + "keylegend 's' / location=inside position=topright title='Sex'; run;");
        ASSERT_EQ(p.plots.size(), 1u);
        const Box plot = p.plots[0];
        const auto legend = p.textsOf("legend");
        ASSERT_EQ(legend.size(), 3u);  // the title and two entries
        for (const auto& t : legend) {
            EXPECT_TRUE(plot.holds(t.left(), t.y)) << t.text;
            EXPECT_GT(t.left(), plot.x + plot.w / 2) << t.text;
            EXPECT_LT(t.y, plot.y + plot.h / 2) << t.text;
        }
    }
    {
        // Outside: left of the plot area, above it; each legend in its own place.
        const Page p = runPage(scatter + "keylegend 's' / position=left title='Left'; keylegend 's' / position=top title='Top'; run;");
        ASSERT_EQ(p.plots.size(), 1u);
        const Box plot = p.plots[0];
        bool left = false, top = false;
        for (const auto& t : p.textsOf("legend")) {
            if (t.text == "Left") left = true;
            if (t.text == "Top") top = true;
        }
        ASSERT_TRUE(left && top);
        const auto legend = p.textsOf("legend");
        // Left legend: title and two entries one under another, all left of the plot area.
        const auto at = std::find_if(legend.begin(), legend.end(), [](const auto& t) { return t.text == "Left"; });
        for (auto it = at; it != at + 3; ++it) EXPECT_LT(it->right(), plot.x) << it->text;
        EXPECT_LT(at[0].y, at[1].y);
        EXPECT_LT(at[1].y, at[2].y);
        const auto above = std::find_if(legend.begin(), legend.end(), [](const auto& t) { return t.text == "Top"; });
        for (auto it = above; it != above + 3; ++it) EXPECT_LT(it->y, plot.y) << it->text;
    }
    {
        // A legend item of its own, named by a legend.
        const Page p = runPage(scatter + "legenditem type=marker name='a' / label='Item A' markerattrs=(color=red); "
                                         "keylegend 'a' / position=right; run;");
        EXPECT_EQ(p.words("legend"), (std::vector<std::string>{"Item A"}));
        ASSERT_EQ(p.plots.size(), 1u);
        EXPECT_GT(p.textsOf("legend")[0].x, p.plots[0].x + p.plots[0].w);
    }
}

TEST(PageLayout, PanelLegendAtTheRightTakesItsOwnWidth) {
    const Page p = runPage(
        "proc qvpanel data=cells; panelby Region / columns=3; scatter x=X y=Y / group=Kind name='k'; "
        "keylegend 'k' / position=right; run;");
    ASSERT_EQ(p.plots.size(), 3u);
    const Box last = p.plots.back();
    // The panels fill the page but for the legend's column.
    EXPECT_GT(last.x + last.w, p.width * 0.8);
    const auto legend = p.textsOf("legend");
    ASSERT_EQ(legend.size(), 2u);
    for (const auto& t : legend) EXPECT_GT(t.left(), last.x + last.w) << t.text;
    EXPECT_LT(legend[0].y, legend[1].y);  // one entry under the other
}

// ---------------------------------------------------------------- grids

// The grids of a record's gridded and lattice layouts as text: each one's kind, columns x rows,
// then each cell's statement (a layout: its kind) at its row,column.
std::string gridsText(const std::string& record) {
    const auto rec = nlohmann::json::parse(record);
    if (!rec.contains("grids")) return "none";
    std::string out;
    for (const auto& g : rec["grids"]) {
        out += g["layout"].get<std::string>() + " " + std::to_string(g["columns"].get<int>()) + "x" +
               std::to_string(g["rows"].get<int>()) + ":";
        for (const auto& c : g["cells"])
            out += " " + (c.contains("layout") ? c["layout"].get<std::string>() : c["statement"].get<std::string>()) + "@" +
                   std::to_string(c["row"].get<int>()) + "," + std::to_string(c["column"].get<int>());
        out += "; ";
    }
    return out;
}

// The renderer describes the grid of each gridded or lattice layout once in the record (its
// columns, as many rows as its cells need, the cells row by row), and the drawer puts each cell
// where the description places it.
TEST(PageLayout, GridCellsStandWhereTheRecordPlacesThem) {
    const auto textsOf = [](const Page& p, const std::string& text) {
        std::vector<Page::Text> out;
        for (const Page::Text& t : p.texts)
            if (t.text == text) out.push_back(t);
        return out;
    };
    // The titles of two legends "One" and "Two", the second under the first.
    const auto oneOverTwo = [&](const Page& p) {
        const auto one = textsOf(p, "One"), two = textsOf(p, "Two");
        EXPECT_EQ(one.size(), 1u);
        EXPECT_EQ(two.size(), 1u);
        const Page::Text first = one.empty() ? Page::Text{} : one[0], second = two.empty() ? Page::Text{} : two[0];
        EXPECT_GT(second.y, first.y);
        return std::pair{first, second};
    };
    // The values of two axis tables of two categories each, in the order drawn (cell by cell):
    // all beyond the plot, the second table's beyond the first's (`across`: to the right, else
    // below).
    const auto tablesAfterPlot = [](const Page& p, bool across) {
        std::vector<Page::Text> values;
        for (const Page::Text& t : p.texts)
            if (t.part == "plot AXISTABLE") values.push_back(t);
        ASSERT_FALSE(p.plots.empty());
        ASSERT_EQ(values.size(), 4u);
        const Box& plot = p.plots[0];
        for (const auto& v : values) EXPECT_GT(across ? v.left() : v.y, across ? plot.x + plot.w : plot.y + plot.h) << v.text;
        EXPECT_GT(across ? values.back().left() : values.back().y, across ? values.front().right() : values.front().y);
    };
    struct Case {
        std::string program, grids;
        std::function<void(const Page&)> placed;
    };
    const std::string scatter = "proc qvplot data=people; scatter x=Weight y=Height / group=Sex name='s'; ";
    const Case cases[] = {
        // columns=3 over six cells: two rows; the panel between the legends of the second row.
        {"proc qvpanel data=cells; panelby Region / columns=3; scatter x=X y=Y / group=Kind name='k'; "
         "keylegend 'k' / position=left title='L'; keylegend 'k' / position=right title='R'; run;",
         "gridded 3x2: DiscreteLegend@1,1 DiscreteLegend@1,2 DiscreteLegend@1,3 DiscreteLegend@2,1 datapanel@2,2 "
         "DiscreteLegend@2,3; ",
         [&](const Page& p) {
             ASSERT_EQ(p.plots.size(), 3u);
             ASSERT_EQ(textsOf(p, "L").size(), 1u);
             ASSERT_EQ(textsOf(p, "R").size(), 1u);
             for (const Box& plot : p.plots) {
                 EXPECT_LT(textsOf(p, "L")[0].right(), plot.x);
                 EXPECT_GT(textsOf(p, "R")[0].left(), plot.x + plot.w);
             }
         }},
        // No columns=: one column, a row for each cell, top to bottom.
        {scatter + "keylegend 's' / position=bottom title='One'; keylegend 's' / position=bottom title='Two'; run;",
         "gridded 1x3: overlay@1,1 DiscreteLegend@2,1 DiscreteLegend@3,1; ",
         [&](const Page& p) {
             ASSERT_EQ(p.plots.size(), 1u);
             const auto [one, two] = oneOverTwo(p);
             EXPECT_GT(one.y, p.plots[0].y + p.plots[0].h);
         }},
        // A grid in a cell of another: the legends' column left of the plot, one legend over the other.
        {scatter + "keylegend 's' / position=left title='One'; keylegend 's' / position=left title='Two'; run;",
         "gridded 2x1: gridded@1,1 overlay@1,2; gridded 1x2: DiscreteLegend@1,1 DiscreteLegend@2,1; ",
         [&](const Page& p) {
             ASSERT_EQ(p.plots.size(), 1u);
             const auto [one, two] = oneOverTwo(p);
             EXPECT_LT(one.right(), p.plots[0].x);
             EXPECT_LT(two.right(), p.plots[0].x);
         }},
        // A lattice of one row: the tables' columns right of the plot, in their order.
        {"proc qvplot data=people; dot Sex / response=Height stat=mean; yaxistable Height Weight / stat=mean position=right; run;",
         "lattice 3x1: overlay@1,1 overlay@1,2 overlay@1,3; ",
         [&](const Page& p) { tablesAfterPlot(p, true); }},
        // A lattice of one column: the tables' rows under the plot, in their order.
        {"proc qvplot data=people; vbar Sex / response=Height; xaxistable Height Weight / stat=mean; run;",
         "lattice 1x3: overlay@1,1 overlay@2,1 overlay@3,1; ",
         [&](const Page& p) { tablesAfterPlot(p, false); }},
        // A graph without such layouts has no grids in its record.
        {scatter + "run;", "none", [](const Page&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Page p = runPage(c.program);
        EXPECT_EQ(gridsText(p.record), c.grids);
        c.placed(p);
    }
}

// Cells that take no room close up in a grid of one row or one column only; the others keep
// their places.
TEST(LayoutGrid, CellsWithoutRoomCloseUpInASingleRowOrColumn) {
    std::vector<minihost::tmpl::Statement> statements(4);
    struct Case {
        int64_t columns;
        std::vector<std::size_t> gone;  // cells taking no room
        std::string places;             // what stays: cell@row,column, from 0
    };
    const Case cases[] = {
        {1, {1}, "0@0,0 2@1,0 3@2,0 rows 3"},
        {4, {0, 2}, "1@0,0 3@0,1 rows 1"},
        {2, {1}, "0@0,0 1@0,1 2@1,0 3@1,1 rows 2"},
        {3, {}, "0@0,0 1@0,1 2@0,2 3@1,0 rows 2"},
        {4, {0, 1, 2, 3}, "rows 0"},
    };
    for (const Case& c : cases) {
        draw::LayoutGrid grid;
        for (const auto& s : statements) grid.cells.push_back({&s});
        grid.columns = c.columns;
        grid.place();
        const draw::LayoutGrid drawn = grid.closedUp([&](const minihost::tmpl::Statement& s) {
            return std::find(c.gone.begin(), c.gone.end(), static_cast<std::size_t>(&s - statements.data())) != c.gone.end();
        });
        std::string places;
        for (const auto& cell : drawn.cells)
            places += std::to_string(cell.statement - statements.data()) + "@" + std::to_string(cell.row) + "," +
                      std::to_string(cell.column) + " ";
        EXPECT_EQ(places + "rows " + std::to_string(drawn.rows), c.places) << c.columns;
    }
}

// ---------------------------------------------------------------- axes

TEST(PageLayout, OffsetsKeepEveryMarkerCentreOffTheFrame) {
    const std::string programs[] = {
        "proc qvplot data=people; scatter x=Weight y=Height; run;",
        "proc qvplot data=people; bubble x=Weight y=Height size=Age; run;",
        "proc qvplot data=cells; scatter x=X y=Y / datalabel=Kind; run;",
        "proc qvplot data=cells; scatter x=X y=Y; xaxis offsetmin=0.1 offsetmax=0.2; run;",
    };
    for (const std::string& program : programs) {
        const Page p = runPage(program);
        ASSERT_EQ(p.plots.size(), 1u) << program;
        const Box plot = p.plots[0];
        ASSERT_FALSE(p.marks.empty()) << program;
        for (const auto& m : p.marks) EXPECT_TRUE(plot.holds(m.x, m.y, 3)) << program << " " << m.x << "," << m.y;
    }
    // Given offsets are parts of the axis length.
    const Page p = runPage(programs[3]);
    double lo = 1e9, hi = -1e9;
    for (const auto& m : p.marks) {
        lo = std::min(lo, m.x);
        hi = std::max(hi, m.x);
    }
    EXPECT_NEAR(lo - p.plots[0].x, 0.1 * p.plots[0].w, 1);
    EXPECT_NEAR(p.plots[0].x + p.plots[0].w - hi, 0.2 * p.plots[0].w, 1);
}

TEST(PageLayout, TickTextsShowFormatsListsAndNumbersAsWritten) {
    // A DATE9. variable shows dates on its axis.
    const Page dates = runPage("proc qvplot data=prices; series x=Date y=Price; run;");
    const auto xTicks = dates.words("axis x");
    ASSERT_GE(xTicks.size(), 3u);
    const std::regex date9("[0-9]{2}(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC)[0-9]{4}");
    std::size_t dated = 0;
    for (const std::string& t : xTicks) dated += std::regex_match(t, date9);
    EXPECT_GE(dated, 3u) << ::testing::PrintToString(xTicks);

    // VALUES= are the ticks drawn.
    const Page listed = runPage("proc qvplot data=people; scatter x=Weight y=Height; xaxis min=0 max=120 values=(0 to 120 by 10); run;");
    std::vector<std::string> expected;
    for (int v = 0; v <= 120; v += 10) expected.push_back(std::to_string(v));
    std::vector<std::string> shown;
    for (const std::string& t : listed.words("axis x"))
        if (std::find(expected.begin(), expected.end(), t) != expected.end()) shown.push_back(t);
    EXPECT_EQ(shown, expected);

    // Numbers in the millions are written out, the same way on every tick.
    const Page big = runPage("proc qvplot data=cells; scatter x=X y=Y; yaxis values=(0 2000000 4000000); run;");
    for (const std::string& t : big.words("axis y")) EXPECT_EQ(t.find("e+"), std::string::npos) << t;
    EXPECT_NE(std::find(big.words("axis y").begin(), big.words("axis y").end(), "4,000,000"), big.words("axis y").end());
}

TEST(PageLayout, NumericCategoriesSharedByPanelsComeInAscendingOrder) {
    const Page p = runPage("proc qvpanel data=cells; panelby Region / columns=3; vbar Week / response=Y; run;");
    ASSERT_EQ(p.plots.size(), 3u);
    // The x tick texts of the first panel, left to right.
    std::vector<Page::Text> ticks = p.textsOf("axis x");
    std::vector<Page::Text> first;
    for (const auto& t : ticks)
        if (t.x < p.plots[0].x + p.plots[0].w) first.push_back(t);
    std::sort(first.begin(), first.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    std::vector<std::string> order;
    for (const auto& t : first)
        if (t.text != "Week") order.push_back(t.text);
    EXPECT_EQ(order, (std::vector<std::string>{"11", "12", "13", "14", "15", "16"}));
}

// ---------------------------------------------------------------- SVG

TEST(PageLayout, SvgHoldsItsTextsAsTextElements) {
    const Page p = runPage("title 'Heights & <Weights>'; proc qvplot data=people; scatter x=Weight y=Height / datalabel=Name; run;", "svg");
    const std::string& svg = p.log;
    EXPECT_NE(svg.find(">Heights &amp; &lt;Weights&gt;</text>"), std::string::npos);
    EXPECT_NE(svg.find(">Weight</text>"), std::string::npos);  // the axis label
    EXPECT_NE(svg.find(">Alice</text>"), std::string::npos);   // a data label
    EXPECT_NE(svg.find("font-family=\"DejaVu Sans\""), std::string::npos);
    EXPECT_EQ(svg.find("glyph"), std::string::npos);  // no text drawn as outlines
    EXPECT_NE(svg.find("<use xlink:href=\"#mk"), std::string::npos);  // markers stay references
}

}  // namespace

// ---------------------------------------------------------------- panel headers

// Many one-row panel classes over one shared category axis (a page of 100 cells, each over
// hundreds of categories): every cell of a page draws its x axis alike, shifted to its place, and only the
// bottom row of cells shows the tick texts.
TEST(PageLayout, CellsOfAPageOverManySharedCategoriesDrawOneAxisAlike) {
    const std::vector<Page> pages =
        runPages("proc qvpanel data=classes; panelby id / columns=10 rows=10; vbar id / response=x; run;");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].returnCode, 0) << pages[0].log;
    for (const Page& p : pages) {
        ASSERT_FALSE(p.plots.empty());
        // The x tick marks of each cell, as offsets from its plot area's left edge.
        std::vector<std::vector<double>> offsets(p.plots.size());
        for (const auto& l : p.lines) {
            if (l.part != "axis x" || l.x1 != l.x2 || l.y2 <= l.y1) continue;
            for (std::size_t c = 0; c < p.plots.size(); ++c)
                if (std::fabs(l.y1 - (p.plots[c].y + p.plots[c].h)) < 0.01 && l.x1 >= p.plots[c].x - 0.5 &&
                    l.x1 <= p.plots[c].x + p.plots[c].w + 0.5)
                    offsets[c].push_back(l.x1 - p.plots[c].x);
        }
        ASSERT_FALSE(offsets[0].empty());
        for (std::size_t c = 1; c < offsets.size(); ++c) {
            ASSERT_EQ(offsets[c].size(), offsets[0].size()) << c;
            for (std::size_t k = 0; k < offsets[c].size(); ++k) EXPECT_NEAR(offsets[c][k], offsets[0][k], 1e-6) << c;
        }
        // Tick texts along the bottom edge of the page only.
        double lowestPlot = 0;
        for (const Box& b : p.plots) lowestPlot = std::max(lowestPlot, b.y);
        for (const auto& t : p.textsOf("axis x"))
            if (t.text != "id") {
                EXPECT_GT(t.y, lowestPlot) << t.text;
            }
    }
}

TEST(PageLayout, LatticeHeadersStandOverColumnsAndBesideRows) {
    const Page p = runPage("proc qvpanel data=cells; panelby Region Kind / layout=lattice columns=3 rows=2; scatter x=X y=Y; run;");
    ASSERT_EQ(p.plots.size(), 6u);
    std::vector<Page::Text> top, side;
    for (const auto& t : p.textsOf("header")) (t.rotate != 0 ? side : top).push_back(t);
    // One header a column above the first row, one a row at the right of the last column.
    ASSERT_EQ(top.size(), 3u);
    ASSERT_EQ(side.size(), 2u);
    double firstRowTop = 1e9, lastColumnRight = 0;
    for (const Box& b : p.plots) {
        firstRowTop = std::min(firstRowTop, b.y);
        lastColumnRight = std::max(lastColumnRight, b.x + b.w);
    }
    for (const auto& t : top) {
        EXPECT_LT(t.y, firstRowTop) << t.text;
        EXPECT_EQ(t.text.rfind("Region = ", 0), 0u) << t.text;
    }
    for (const auto& t : side) {
        EXPECT_GT(t.x, lastColumnRight) << t.text;
        EXPECT_EQ(t.text.rfind("Kind = ", 0), 0u) << t.text;
    }
    EXPECT_LT(side[0].y, side[1].y);
}

TEST(PageLayout, PanelHeadersShowValuesInTheirLookAndFitTheirStrip) {
    const Page p = runPage(
        "proc qvpanel data=cells; panelby Region Kind / novarname columns=6 rows=1 headerattrs=(color=red weight=bold) "
        "headerbackcolor=lightyellow; scatter x=X y=Y; run;");
    const auto headers = p.textsOf("header");
    ASSERT_FALSE(headers.empty());
    for (const auto& t : headers) EXPECT_EQ(t.text.find(" = "), std::string::npos) << t.text;
    // Every header inside its strip (shortened with an ellipsis where it does not fit).
    std::vector<Box> strips;
    for (const auto& [part, b] : p.rects)
        if (part == "header") strips.push_back(b);
    ASSERT_EQ(strips.size(), headers.size());
    for (std::size_t i = 0; i < headers.size(); ++i) {
        EXPECT_GE(headers[i].left(), strips[i].x - 0.5) << headers[i].text;
        EXPECT_LE(headers[i].right(), strips[i].x + strips[i].w + 0.5) << headers[i].text;
    }
}

// ---------------------------------------------------------------- titles

TEST(PageLayout, TitlesWrapAndTakeTheirAttributes) {
    const Page p = runPage(
        "title1 'A very long title that keeps going and going well past the width of the graph area to check wrapping'; "
        "title2 justify=right color=red bold 'Right red bold'; footnote1 justify=left italic 'Left italic'; "
        "proc qvplot data=people; scatter x=Weight y=Height; run;");
    const auto titles = p.textsOf("titles");
    ASSERT_GE(titles.size(), 3u);  // the first title in two lines or more, then the second
    for (const auto& t : titles) {
        EXPECT_GE(t.left(), 0) << t.text;
        EXPECT_LE(t.right(), p.width) << t.text;
    }
    EXPECT_LT(titles[0].y, titles[1].y);
    const auto& second = titles.back();
    EXPECT_EQ(second.text, "Right red bold");
    EXPECT_EQ(second.anchor, draw::Anchor::End);
    EXPECT_EQ(second.colour, 0xFF0000u);
    EXPECT_TRUE(second.bold);
    const auto footnotes = p.textsOf("footnotes");
    ASSERT_EQ(footnotes.size(), 1u);
    EXPECT_EQ(footnotes[0].anchor, draw::Anchor::Start);
    EXPECT_TRUE(footnotes[0].italic);
}

// ---------------------------------------------------------------- crowded pages

// True when two tick texts of an axis overprint: along the axis for level texts, across their
// common turn for turned ones.
bool overprint(const Page::Text& a, const Page::Text& b) {
    if (a.rotate == 0 && b.rotate == 0) return a.left() < b.right() - 0.5 && b.left() < a.right() - 0.5;
    const double apart = std::fabs(a.x - b.x) * 0.71;  // the distance between two turned lines
    return apart < a.size * 1.1;
}

TEST(PageLayout, CrowdedTickTextsNeverOverprintOrRunOff) {
    const std::string programs[] = {
        "proc qvplot data=many; vbar Name / response=Value; run;",
        "proc qvpanel data=many; panelby Grp / columns=3; vbar Name / response=Value; run;",
        "proc qvpanel data=units; panelby Unit / onepanel; scatter x=X y=Y; run;",
    };
    for (const std::string& program : programs) {
        const Page p = runPage(program);
        ASSERT_FALSE(p.plots.empty()) << program;
        for (const char* axis : {"axis x", "axis y"}) {
            std::vector<Page::Text> ticks;
            for (const auto& t : p.textsOf(axis))
                if (t.rotate != -90) ticks.push_back(t);  // not the axis label
            for (std::size_t i = 0; i < ticks.size(); ++i) {
                // A turned text ends at its tick and runs down to the left.
                const double leftmost = ticks[i].rotate != 0 ? ticks[i].x - ticks[i].width() * 0.71 : ticks[i].left();
                EXPECT_GE(leftmost, -0.5) << program << " " << ticks[i].text;
                for (std::size_t j = i + 1; j < ticks.size(); ++j) {
                    const bool sameAxis = std::string(axis) == "axis x" ? std::fabs(ticks[i].y - ticks[j].y) < 0.5
                                                                        : std::fabs(ticks[i].x - ticks[j].x) < 0.5;
                    if (!sameAxis) continue;
                    if (std::string(axis) == "axis y") {
                        EXPECT_GE(std::fabs(ticks[i].y - ticks[j].y), ticks[i].size) << program << " " << ticks[i].text;
                    } else if (std::fabs(ticks[i].x - ticks[j].x) < 400) {
                        // Texts of one axis (texts of different cells of a row stand far apart or
                        // are checked by their own pair).
                        if (overprint(ticks[i], ticks[j]) && std::fabs(ticks[i].x - ticks[j].x) > 0.5)
                            ADD_FAILURE() << program << ": " << ticks[i].text << " / " << ticks[j].text;
                    }
                }
            }
        }
    }
}

// An upright tick text moved in at the end of a cell's axis (to stay clear of the cell beside)
// is left out where it would now overprint its neighbour: every page of a lattice whose
// currency ticks only just fit their spacing.
TEST(PageLayout, TickTextsMovedInAtAnAxisEndNeverOverprintTheirNeighbour) {
    const std::string program =
        "proc qvpanel data=loanrates; panelby rate term / layout=lattice; scatter x=loan y=yield; "
        "colaxis valuesformat=dollar10.; run;";
    const std::vector<Page> pages = runPages(program);
    ASSERT_FALSE(pages.empty());
    for (const Page& p : pages) {
        std::vector<Page::Text> ticks;
        for (const auto& t : p.textsOf("axis x"))
            if (t.text.starts_with("$")) ticks.push_back(t);
        ASSERT_FALSE(ticks.empty()) << program;
        for (std::size_t i = 0; i < ticks.size(); ++i)
            for (std::size_t j = i + 1; j < ticks.size(); ++j)
                if (std::fabs(ticks[i].y - ticks[j].y) < 0.5 && overprint(ticks[i], ticks[j]))
                    ADD_FAILURE() << ticks[i].text << " at " << ticks[i].x << " / " << ticks[j].text << " at " << ticks[j].x;
    }
}

TEST(PageLayout, PageTooSmallForItsCellsIsDrawnLarger) {
    const Page p = runPage("proc qvpanel data=units; panelby Unit / columns=16 rows=8; scatter x=X y=Y; run;");
    ASSERT_EQ(p.plots.size(), 128u);
    // 90 by 80 pixels a cell, and the page's margins.
    EXPECT_EQ(p.width, 1480);
    EXPECT_EQ(p.height, 720);
    for (const Box& b : p.plots) {
        EXPECT_GE(b.w, 20) << b.x;
        EXPECT_GE(b.h, 20) << b.y;
    }
    const std::string note = "NOTE 990/48 at line 1, column 1: Drawing: the graph is enlarged to 1480 by 720 pixels to give its panel cells room.\n";
    EXPECT_NE(p.log.find(note), std::string::npos) << p.log;
    // Two pages of one step, both enlarged: the note once, with the size of the first.
    const auto pages = runPages("proc qvpanel data=units; panelby Unit / columns=16 rows=4; scatter x=X y=Y; run;");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].width, 1480);
    EXPECT_EQ(pages[0].height, 480);
    const std::string& log = pages[0].log;
    const std::size_t at = log.find("990/48");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("990/48", at + 1), std::string::npos) << log;
    EXPECT_NE(log.find("enlarged to 1480 by 480 pixels"), std::string::npos) << log;
    // A page its cells fit: no note.
    const Page fits = runPage("proc qvpanel data=cells; panelby Region / columns=3; scatter x=X y=Y; run;");
    EXPECT_EQ(fits.log.find("990/48"), std::string::npos) << fits.log;
}

TEST(PageLayout, BoxWhiskersOfEveryPanelStayInsideTheSharedRange) {
    // Kind P holds the extremes (-1.3 and 199) and comes first: its whisker ends, at the ends of
    // the shared range, keep their room inside the plot area like the other panel's.
    const Page p = runPage("proc qvpanel data=cells; panelby Kind / columns=2 rows=1; vbox Y; run;");
    ASSERT_EQ(p.plots.size(), 2u);
    const Box& plot = p.plots[0];
    std::size_t lines = 0;
    for (const auto& [part, points] : p.paths) {
        if (part.rfind("plot", 0) != 0) continue;
        ++lines;
        for (const draw::Point& at : points) {
            EXPECT_GE(at.y, plot.y + 2) << part;
            EXPECT_LE(at.y, plot.y + plot.h - 2) << part;
        }
    }
    EXPECT_GE(lines, 8u);  // two whiskers with their caps in each panel
}

TEST(PageLayout, OnePanelWithColumnsOnlyHasTheRowsItsCellsNeed) {
    // 128 cells in 12 columns: 11 rows on one page, not a square of 12 with a blank last row.
    const auto pages = runPages("proc qvpanel data=units; panelby Unit / onepanel columns=12; scatter x=X y=Y; run;");
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].plots.size(), 128u);
    std::set<long> rows;
    for (const Box& b : pages[0].plots) rows.insert(std::lround(b.y));
    EXPECT_EQ(rows.size(), 11u);
    double bottom = 0;
    for (const Box& b : pages[0].plots) bottom = std::max(bottom, b.y + b.h);
    EXPECT_GT(bottom, pages[0].height * 0.8);  // the last row near the page's foot, none blank below it
}

// ---------------------------------------------------------------- axis tables

TEST(PageLayout, AxisTableValuesLineUpWithTheirCategoriesUnderRowLabels) {
    {
        const Page p = runPage("proc qvplot data=people; vbar Sex / response=Height; xaxistable Height Weight / stat=mean; run;");
        const auto ticks = p.textsOf("axis x");
        std::vector<Page::Text> values;
        for (const auto& t : p.texts)
            if (t.part.rfind("plot AXISTABLE", 0) == 0) values.push_back(t);
        ASSERT_EQ(values.size(), 4u);  // two rows of two categories
        for (const auto& v : values) {
            // Under the tick of its category.
            bool under = false;
            for (const auto& t : ticks) under = under || (std::fabs(t.x - v.x) < 0.5 && (t.text == "F" || t.text == "M"));
            EXPECT_TRUE(under) << v.text << " at " << v.x;
        }
        const auto labels = p.textsOf("axis table labels");
        ASSERT_EQ(labels.size(), 2u);
        for (const auto& l : labels) {
            EXPECT_LT(l.x, values[0].x) << l.text;
            EXPECT_GE(l.left(), 0) << l.text;
        }
        EXPECT_NE(labels[0].y, labels[1].y);
    }
    {
        // class=: one row per class, labelled, values not overprinted.
        const Page p = runPage("proc qvplot data=msales; series x=Month y=Amount / group=Region; xaxistable Amount / class=Region x=Month; run;");
        std::vector<Page::Text> values;
        for (const auto& t : p.texts)
            if (t.part.rfind("plot AXISTABLE", 0) == 0) values.push_back(t);
        ASSERT_EQ(values.size(), 6u);
        for (std::size_t i = 0; i < values.size(); ++i)
            for (std::size_t j = i + 1; j < values.size(); ++j)
                EXPECT_FALSE(std::fabs(values[i].x - values[j].x) < 1 && std::fabs(values[i].y - values[j].y) < 1)
                    << values[i].text << " over " << values[j].text;
        EXPECT_EQ(p.words("axis table labels"), (std::vector<std::string>{"East", "West"}));
    }
}

TEST(PageLayout, InnerMarginAxisTablesHaveRowLabelsLeftOfTheirRows) {
    struct Case {
        std::string program;
        std::vector<std::string> labels;  // top to bottom
        bool top;
    };
    const Case cases[] = {
        {"proc qvplot data=people; vbar Sex / response=Height; xaxistable Height Weight / location=inside stat=mean; run;",
         {"Height (Mean)", "Weight (Mean)"}, false},
        {"proc qvplot data=msales; series x=Month y=Amount / group=Region; xaxistable Amount / location=inside position=top; run;",
         {"Amount"}, true},
        {"proc qvplot data=msales; series x=Month y=Amount / group=Region; "
         "xaxistable Amount / location=inside label='Sold in the month'; run;",
         {"Sold in the month"}, false},
    };
    for (const Case& c : cases) {
        const Page p = runPage(c.program);
        ASSERT_EQ(p.plots.size(), 1u) << c.program;
        const Box plot = p.plots[0];
        const auto labels = p.textsOf("axis table labels");
        ASSERT_EQ(p.words("axis table labels"), c.labels) << c.program;
        for (std::size_t i = 1; i < labels.size(); ++i) EXPECT_GT(labels[i].y, labels[i - 1].y) << labels[i].text;
        const auto values = p.textsOf("margin AXISTABLE");
        ASSERT_FALSE(values.empty()) << c.program;
        for (const auto& l : labels) {
            // Left of the row, on the page, on the line of its row's values, in the margin's half.
            EXPECT_LE(l.right(), plot.x) << l.text;
            EXPECT_GE(l.left(), 0) << l.text;
            bool onRow = false;
            for (const auto& v : values) onRow = onRow || std::fabs(v.y - l.y) < 0.5;
            EXPECT_TRUE(onRow) << l.text;
            EXPECT_EQ(l.y < plot.y + plot.h / 2, c.top) << l.text;
            // Clear of the Y axis's tick texts.
            for (const auto& t : p.textsOf("axis y"))
                if (t.size < 9) { EXPECT_FALSE(std::fabs(t.y - l.y) < l.size && t.left() < l.right() && l.left() < t.right()) << l.text << " / " << t.text; }
        }
    }
}

TEST(PageLayout, AxisTableValuesTakeTheLookOfTheirGroups) {
    const uint32_t east = draw::groupStyle(draw::DrawingState{}, 0).color, west = draw::groupStyle(draw::DrawingState{}, 1).color;
    struct Look {
        uint32_t colour;
        bool bold, italic;
    };
    struct Case {
        std::string program, part;
        Look eastLook, westLook;
    };
    const std::string series = "proc qvplot data=msales dattrmap=textmap; series x=Month y=Amount / group=Region; ";
    const Case cases[] = {
        // The group's data colour (the colour of its series).
        {series + "xaxistable Amount / class=Region colorgroup=Region; run;", "plot AXISTABLE", {east, false, false}, {west, false, false}},
        {series + "xaxistable Amount / location=inside colorgroup=Region; run;", "margin AXISTABLE", {east, false, false}, {west, false, false}},
        // A text group's look from its attribute map: colour, weight and style.
        {series + "xaxistable Amount / class=Region textgroup=Region textgroupid=reg; run;", "plot AXISTABLE",
         {0xFF0000, true, false}, {0x00FF00, false, true}},
        // Both: the colour group decides the colour, the text group the weight and style.
        {series + "xaxistable Amount / class=Region textgroup=Region textgroupid=reg colorgroup=Region; run;", "plot AXISTABLE",
         {east, true, false}, {west, false, true}},
    };
    for (const Case& c : cases) {
        const Page p = runPage(c.program);
        const auto values = p.textsOf(c.part);
        ASSERT_EQ(values.size(), 6u) << c.program;
        // msales: East sells 120 135 128, West 75 88 97.
        for (const auto& v : values) {
            const bool isEast = v.text == "120" || v.text == "135" || v.text == "128";
            const Look& want = isEast ? c.eastLook : c.westLook;
            EXPECT_EQ(v.colour, want.colour) << c.program << " " << v.text;
            EXPECT_EQ(v.bold, want.bold) << c.program << " " << v.text;
            EXPECT_EQ(v.italic, want.italic) << c.program << " " << v.text;
        }
    }
    // Without groups the values keep the table's own colour.
    const Page plain = runPage(series + "xaxistable Amount / class=Region; run;");
    for (const auto& v : plain.textsOf("plot AXISTABLE")) EXPECT_EQ(v.colour, draw::styleElement(draw::DrawingState{}, "GraphValueText")->color) << v.text;
}

// A table of its own lattice cell below the plot that drops on missing values and holds none
// takes no room: the plot is as high as without the table.
// Insets and legends inside the plot area stand where the data do: never over the rows of an
// axis table along the top or bottom of the plot area, in either procedure.
TEST(PageLayout, InsetsAndInsideLegendsKeepClearOfAxisTables) {
    struct Case {
        std::string program;
        std::string part;  // the texts that must keep clear of the table's
    };
    const Case cases[] = {
        {"proc qvplot data=people; scatter x=Height y=Weight; xaxistable Age / location=inside; "
         "inset 'Class of 19' 'Weights in pounds' / position=bottomright border; run;",
         "inset"},
        {"proc qvplot data=people; scatter x=Height y=Weight; xaxistable Age / location=inside position=top; "
         "inset 'Class of 19' / position=topleft; run;",
         "inset"},
        {"proc qvplot data=people; scatter x=Height y=Weight / group=Sex name='s'; xaxistable Age / location=inside; "
         "keylegend 's' / location=inside position=bottomleft; run;",
         "legend"},
        {"proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; colaxistable Age Weight; "
         "inset Sex / position=bottomright border; run;",
         "inset"},
    };
    for (const Case& c : cases) {
        const Page p = runPage(c.program);
        const auto values = p.textsOf("margin AXISTABLE");
        const auto boxed = p.textsOf(c.part);
        ASSERT_FALSE(values.empty()) << c.program;
        ASSERT_FALSE(boxed.empty()) << c.program;
        for (const auto& t : boxed)
            for (const auto& v : values) {
                const bool sameRow = std::fabs(t.y - v.y) < std::max(t.size, v.size);
                const bool across = t.left() < v.right() && v.left() < t.right();
                EXPECT_FALSE(sameRow && across) << c.program << ": \"" << t.text << "\" over \"" << v.text << "\"";
            }
    }
}

TEST(PageLayout, AxisTableCellWithoutValuesTakesNoRoom) {
    // tabgap: Gap is missing on every row.
    const std::string series = "proc qvplot data=tabgap; series x=Month y=Amount; ";
    const Page none = runPage(series + "run;");
    const Page dropped = runPage(series + "xaxistable Gap / droponmissing; run;");
    const Page kept = runPage(series + "xaxistable Gap; run;");
    ASSERT_EQ(none.plots.size(), 1u);
    ASSERT_EQ(dropped.plots.size(), 1u);
    ASSERT_EQ(kept.plots.size(), 1u);
    EXPECT_TRUE(dropped.words("axis table labels").empty());
    EXPECT_NEAR(dropped.plots[0].h, none.plots[0].h, 1e-9);
    EXPECT_NEAR(dropped.plots[0].y, none.plots[0].y, 1e-9);
    EXPECT_LT(kept.plots[0].h, none.plots[0].h - 5);
}

// The options the procedures write into an axis table are drawn: a table without a value
// dropped with dropOnMissing=, valueAttrs= and labelAttrs= as the values' and the label's
// look, valueHAlign= in the column, labelPosition= at the foot of a column; none named as left
// out in the log.
TEST(PageLayout, AxisTableOptionsAreDrawn) {
    // tabgap: Gap is missing on every row.
    const std::string series = "proc qvplot data=tabgap; series x=Month y=Amount; ";
    const Page dropped = runPage(series + "xaxistable Amount Gap / location=inside droponmissing; run;");
    EXPECT_EQ(dropped.words("axis table labels"), std::vector<std::string>{"Amount"});
    const Page kept = runPage(series + "xaxistable Amount Gap / location=inside; run;");
    EXPECT_EQ(kept.words("axis table labels"), (std::vector<std::string>{"Amount", "Gap"}));
    // The dropped row leaves no room: the Amount row moves down to the margin's edge.
    ASSERT_EQ(dropped.plots.size(), 1u);
    ASSERT_EQ(kept.plots.size(), 1u);
    double lowestDropped = 0, lowestKept = 0;
    for (const auto& t : dropped.textsOf("margin AXISTABLE")) lowestDropped = std::max(lowestDropped, t.y);
    for (const auto& t : kept.textsOf("margin AXISTABLE")) lowestKept = std::max(lowestKept, t.y);
    EXPECT_GT(lowestDropped, lowestKept + 10);

    const std::string column = "proc qvplot data=msales; series x=Month y=Amount; yaxistable Amount / location=inside position=right ";
    const Page looks = runPage(column + "valuehalign=left valueattrs=(size=10pt weight=bold color=red) "
                                       "labelattrs=(style=italic color=blue) labelpos=bottom; run;");
    const auto values = looks.textsOf("margin AXISTABLE");
    ASSERT_EQ(values.size(), 6u);
    for (const auto& v : values) {
        EXPECT_EQ(v.colour, 0xFF0000u) << v.text;
        EXPECT_TRUE(v.bold) << v.text;
        EXPECT_NEAR(v.size, 10 * 96.0 / 72, 0.01) << v.text;
        EXPECT_EQ(v.anchor, draw::Anchor::Start) << v.text;
        EXPECT_NEAR(v.x, values[0].x, 1e-9) << v.text;  // one left edge
    }
    const auto label = looks.textsOf("axis table labels");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].colour, 0x0000FFu);
    EXPECT_TRUE(label[0].italic);
    // At the foot of its column, below every value.
    for (const auto& v : values) EXPECT_GT(label[0].y - label[0].size, v.y) << v.text;
    const Page right = runPage(column + "valuehalign=right; run;");
    const auto rightValues = right.textsOf("margin AXISTABLE");
    ASSERT_EQ(rightValues.size(), 6u);
    for (const auto& v : rightValues) EXPECT_EQ(v.anchor, draw::Anchor::End) << v.text;
    // By default the label heads its column.
    const Page plain = runPage(column + "; run;");
    const auto head = plain.textsOf("axis table labels");
    ASSERT_EQ(head.size(), 1u);
    for (const auto& v : plain.textsOf("margin AXISTABLE")) EXPECT_LT(head[0].y, v.y - v.size) << v.text;
    for (const Page* p : {&dropped, &kept, &looks, &right, &plain})
        for (const char* option : {"LABELATTRS=", "VALUEATTRS=", "VALUEHALIGN=", "DROPONMISSING=", "LABELPOSITION="})
            EXPECT_EQ(p->log.find(std::string("option ") + option), std::string::npos) << p->log;
}

// Turned texts of a text plot at the data's edges are drawn whole inside the plot area: the
// axes leave them the room their turned extent takes (the picture check's r09 step 3).
TEST(PageLayout, TurnedTextsOfATextPlotStayInsideThePlotArea) {
    for (const char* program :
         {"proc qvplot data=people; scatter x=Weight y=Height; "
          "text x=Weight y=Height text=Name / position=right rotate=30 textattrs=(color=red size=14pt weight=bold); run;",
          "proc qvplot data=people; text x=Weight y=Height text=Name / position=left rotate=-60 textattrs=(size=12pt); run;"}) {
        const Page p = runPage(program);
        ASSERT_EQ(p.plots.size(), 1u) << program;
        const Box plot = p.plots[0];
        const auto texts = p.textsOf("plot TEXTPLOT");
        ASSERT_EQ(texts.size(), 6u) << program;  // the six people
        for (const auto& t : texts) {
            draw::TextStyle st;
            st.size = t.size;
            st.anchor = t.anchor;
            st.bold = t.bold;
            st.rotate = t.rotate;
            EXPECT_NE(t.rotate, 0) << t.text;
            const draw::TextBox b = draw::textBox(t.x, t.y, t.text, st);
            EXPECT_GE(b.x, plot.x - 0.5) << program << " " << t.text;
            EXPECT_LE(b.x + b.w, plot.x + plot.w + 0.5) << program << " " << t.text;
            EXPECT_GE(b.y, plot.y - 0.5) << program << " " << t.text;
            EXPECT_LE(b.y + b.h, plot.y + plot.h + 0.5) << program << " " << t.text;
        }
    }
}

// A long tick text at the right end of an axis is moved in to stay whole on the page.
TEST(PageLayout, TickTextsAtTheEndsOfAnAxisStayOnThePage) {
    const Page p = runPage("proc qvplot data=people; histogram Weight / binstart=-1e9; run;");
    const auto ticks = p.textsOf("axis x");
    ASSERT_GE(ticks.size(), 2u);
    for (const auto& t : ticks) {
        EXPECT_GE(t.left(), 0) << t.text;
        EXPECT_LE(t.right(), p.width) << t.text;
    }
    EXPECT_EQ(p.log.find("990/73"), std::string::npos) << p.log;
}

TEST(PageLayout, RowAxisTableOfPanelsStandsInAStripBesideTheData) {
    const Page p = runPage("proc qvpanel data=msales; panelby Region / columns=2; series x=Month y=Amount / markers; "
                           "rowaxistable Amount / stat=sum; run;");
    ASSERT_EQ(p.plots.size(), 2u);
    // The x axis spans the months only (no tick at 0 for the table's values).
    for (const std::string& t : p.words("axis x")) EXPECT_NE(t, "0");
    const auto values = p.textsOf("margin AXISTABLE");
    ASSERT_EQ(values.size(), 6u);
    for (const auto& v : values) {
        const Box& cell = v.x < p.plots[1].x ? p.plots[0] : p.plots[1];
        double lastMarker = 0;
        for (const auto& m : p.marks)
            if (cell.holds(m.x, m.y)) lastMarker = std::max(lastMarker, m.x);
        EXPECT_GT(v.left(), lastMarker) << v.text;
        EXPECT_LE(v.right(), cell.x + cell.w + 0.5) << v.text;
    }
}

// ---------------------------------------------------------------- panel pages

namespace {

// The places of a page's plot areas in their grid: column and row by the distinct left edges
// and tops.
struct GridPlace {
    std::size_t column, row;
};
std::vector<GridPlace> gridPlaces(const std::vector<Box>& plots) {
    std::vector<double> lefts, tops;
    for (const Box& b : plots) {
        lefts.push_back(b.x);
        tops.push_back(b.y);
    }
    for (auto* v : {&lefts, &tops}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end(), [](double a, double b) { return std::fabs(a - b) < 0.5; }), v->end());
    }
    const auto rank = [](const std::vector<double>& v, double at) {
        return static_cast<std::size_t>(std::find_if(v.begin(), v.end(), [&](double e) { return std::fabs(e - at) < 0.5; }) -
                                        v.begin());
    };
    std::vector<GridPlace> out;
    for (const Box& b : plots) out.push_back({rank(lefts, b.x), rank(tops, b.y)});
    return out;
}

// The tick marks of a cell along its x axis (offsets from the plot area's left edge) or its
// y axis (offsets from its top).
std::vector<double> tickOffsets(const Page& p, const Box& plot, bool isX) {
    std::vector<double> out;
    for (const Page::Line& l : p.lines) {
        if (isX && l.part == "axis x" && l.x1 == l.x2 && std::fabs(l.y1 - (plot.y + plot.h)) < 0.01 && l.x1 >= plot.x - 0.5 &&
            l.x1 <= plot.x + plot.w + 0.5)
            out.push_back(l.x1 - plot.x);
        if (!isX && l.part == "axis y" && l.y1 == l.y2 && std::fabs(l.x2 - plot.x) < 0.01 && l.y1 >= plot.y - 0.5 &&
            l.y1 <= plot.y + plot.h + 0.5)
            out.push_back(l.y1 - plot.y);
    }
    return out;
}

// Two lists of tick offsets alike to a hundredth of a pixel.
bool sameOffsets(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i] - b[i]) > 0.01) return false;
    return true;
}

// The tick texts of an axis (its label left out) drawn along a cell: under its plot area (x)
// or left of it (y).
std::vector<Page::Text> tickTextsOf(const Page& p, const Box& plot, bool isX) {
    std::vector<Page::Text> out;
    for (const Page::Text& t : p.textsOf(isX ? "axis x" : "axis y")) {
        if (t.text == "X" || t.text == "Y") continue;
        if (isX ? t.x >= plot.x - 0.5 && t.x <= plot.x + plot.w + 0.5 && t.y > plot.y + plot.h && t.y < plot.y + plot.h + 30
                : t.right() <= plot.x && t.right() > plot.x - 60 && t.y >= plot.y - 6 && t.y <= plot.y + plot.h + 6)
            out.push_back(t);
    }
    return out;
}

}  // namespace

TEST(PageLayout, PanelCellsShowSharedAxesAlongTheOuterEdgeOnly) {
    // Five cells on a page of three columns and two rows: the third column holds a cell in
    // the first row only.
    const Page p = runPage("proc qvpanel data=lattice; panelby Col Row / columns=3 rows=2; scatter x=X y=Y; run;");
    ASSERT_EQ(p.plots.size(), 5u);
    const std::vector<GridPlace> at = gridPlaces(p.plots);
    for (const Box& b : p.plots) {
        EXPECT_NEAR(b.w, p.plots[0].w, 1e-9);
        EXPECT_NEAR(b.h, p.plots[0].h, 1e-9);
    }
    std::size_t xTexts = 0, yTexts = 0;
    for (std::size_t i = 0; i < p.plots.size(); ++i) {
        const Box& b = p.plots[i];
        // The lowest cell of its column shows the x tick texts, the first cell of its row the y ones.
        const bool lowest = at[i].row == 1 || at[i].column == 2, first = at[i].column == 0;
        const auto xs = tickTextsOf(p, b, true), ys = tickTextsOf(p, b, false);
        EXPECT_EQ(!xs.empty(), lowest) << "cell " << i;
        EXPECT_EQ(!ys.empty(), first) << "cell " << i;
        xTexts += xs.size();
        yTexts += ys.size();
        // Every cell keeps its tick marks, on the same range as the others.
        EXPECT_GE(tickOffsets(p, b, true).size(), 3u) << "cell " << i;
        EXPECT_TRUE(sameOffsets(tickOffsets(p, b, true), tickOffsets(p, p.plots[0], true))) << "cell " << i;
        EXPECT_TRUE(sameOffsets(tickOffsets(p, b, false), tickOffsets(p, p.plots[0], false))) << "cell " << i;
    }
    // No tick text anywhere else; the labels once a column and once a row.
    EXPECT_EQ(p.textsOf("axis x").size(), xTexts + 3);
    EXPECT_EQ(p.textsOf("axis y").size(), yTexts + 2);
}

TEST(PageLayout, SharedAxesShowTheRangeOfTheirColumnOrRow) {
    struct Case {
        const char* uniscale;
        bool columnsDiffer, rowsDiffer;  // x ranges of different columns, y ranges of different rows
    };
    const Case cases[] = {{"", false, false}, {" uniscale=all", false, false}, {" uniscale=row", true, false},
                          {" uniscale=column", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uniscale);
        const Page p = runPage(std::string("proc qvpanel data=lattice; panelby Col Row / layout=lattice columns=3 rows=2") +
                               c.uniscale + "; scatter x=X y=Y; run;");
        ASSERT_EQ(p.plots.size(), 6u);
        const std::vector<GridPlace> at = gridPlaces(p.plots);
        std::size_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;  // the first cell of each row, of each column
        for (std::size_t i = 0; i < at.size(); ++i) {
            if (at[i].column == 0 && at[i].row == 0) r0 = c0 = i;
            if (at[i].column == 0 && at[i].row == 1) r1 = i;
            if (at[i].column == 1 && at[i].row == 0) c1 = i;
        }
        for (std::size_t i = 0; i < at.size(); ++i) {
            // One x range down each column, one y range along each row.
            for (std::size_t j = 0; j < at.size(); ++j) {
                if (at[i].column == at[j].column) {
                    EXPECT_TRUE(sameOffsets(tickOffsets(p, p.plots[i], true), tickOffsets(p, p.plots[j], true))) << i << " " << j;
                }
                if (at[i].row == at[j].row) {
                    EXPECT_TRUE(sameOffsets(tickOffsets(p, p.plots[i], false), tickOffsets(p, p.plots[j], false))) << i << " " << j;
                }
            }
        }
        const auto texts = [](const std::vector<Page::Text>& ts) {
            std::vector<std::string> out;
            for (const auto& t : ts) out.push_back(t.text);
            return out;
        };
        // The bottom row's x texts (the C column's cell in the second row is empty, with the
        // column's range) and the first column's y texts.
        std::size_t bottom0 = 0, bottom1 = 0;
        for (std::size_t i = 0; i < at.size(); ++i) {
            if (at[i].row == 1 && at[i].column == 0) bottom0 = i;
            if (at[i].row == 1 && at[i].column == 1) bottom1 = i;
        }
        EXPECT_EQ(texts(tickTextsOf(p, p.plots[bottom0], true)) != texts(tickTextsOf(p, p.plots[bottom1], true)),
                  c.columnsDiffer);
        EXPECT_EQ(texts(tickTextsOf(p, p.plots[r0], false)) != texts(tickTextsOf(p, p.plots[r1], false)), c.rowsDiffer);
        EXPECT_EQ(!sameOffsets(tickOffsets(p, p.plots[c0], true), tickOffsets(p, p.plots[c1], true)), c.columnsDiffer);
        EXPECT_EQ(!sameOffsets(tickOffsets(p, p.plots[r0], false), tickOffsets(p, p.plots[r1], false)), c.rowsDiffer);
        EXPECT_TRUE(tickTextsOf(p, p.plots[c1], false).empty());
    }
}

TEST(PageLayout, LatticeHeadersStandOnTheSidesTheyAreAskedFor) {
    struct Case {
        const char* panelby;
        std::size_t top, bottom, left, right;
    };
    const Case cases[] = {
        {"Col Row / layout=lattice columns=3 rows=2", 3, 0, 0, 2},
        {"Col Row / layout=lattice columns=3 rows=2 colheaderpos=top rowheaderpos=right", 3, 0, 0, 2},
        {"Col Row / layout=lattice columns=3 rows=2 colheaderpos=bottom rowheaderpos=left", 0, 3, 2, 0},
        {"Col Row / layout=lattice columns=3 rows=2 colheaderpos=both rowheaderpos=both", 3, 3, 2, 2},
        {"Col Row / layout=lattice columns=3 rows=2 noheader", 0, 0, 0, 0},
        {"Col / layout=columnlattice columns=3", 3, 0, 0, 0},
        {"Col / layout=columnlattice columns=3 colheaderpos=bottom", 0, 3, 0, 0},
        {"Row / layout=rowlattice rows=2", 0, 0, 0, 2},
        {"Row / layout=rowlattice rows=2 rowheaderpos=left", 0, 0, 2, 0},
        {"Row / layout=rowlattice rows=2 rowheaderpos=both", 0, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panelby);
        const Page p = runPage(std::string("proc qvpanel data=lattice; panelby ") + c.panelby + "; scatter x=X y=Y; run;");
        ASSERT_FALSE(p.plots.empty());
        double top = 1e9, bottom = 0, left = 1e9, right = 0;
        for (const Box& b : p.plots) {
            top = std::min(top, b.y);
            bottom = std::max(bottom, b.y + b.h);
            left = std::min(left, b.x);
            right = std::max(right, b.x + b.w);
        }
        std::vector<Page::Text> above, below, before, after;
        for (const Page::Text& t : p.textsOf("header")) {
            if (t.rotate == 0) {
                (t.y < top ? above : below).push_back(t);
                // Centred over the plot areas of its column.
                bool centred = false;
                for (const Box& b : p.plots) centred = centred || std::fabs(t.x - (b.x + b.w / 2)) < 0.5;
                EXPECT_TRUE(centred) << t.text;
                EXPECT_EQ(t.text.rfind("Col = ", 0), 0u) << t.text;
            } else {
                (t.x < left ? before : after).push_back(t);
                bool centred = false;
                for (const Box& b : p.plots) centred = centred || std::fabs(t.y - (b.y + b.h / 2)) < 0.5;
                EXPECT_TRUE(centred) << t.text;
                EXPECT_EQ(t.text.rfind("Row = ", 0), 0u) << t.text;
            }
        }
        EXPECT_EQ(above.size(), c.top);
        EXPECT_EQ(below.size(), c.bottom);
        EXPECT_EQ(before.size(), c.left);
        EXPECT_EQ(after.size(), c.right);
        // Headers stand outside the axes: under the x texts, left of the y texts and label.
        for (const auto& h : below) {
            EXPECT_GT(h.y, bottom) << h.text;
            for (const auto& t : p.textsOf("axis x")) EXPECT_GT(h.y - h.size, t.y) << h.text << " / " << t.text;
        }
        for (const auto& h : before)
            for (const auto& t : p.textsOf("axis y")) EXPECT_LT(h.x + h.size / 2, t.rotate != 0 ? t.x - t.size : t.left()) << h.text << " / " << t.text;
        for (const auto& h : after) {
            EXPECT_GT(h.x, right) << h.text;
            EXPECT_EQ(h.rotate, 90) << h.text;  // read downwards
        }
        for (const auto& h : before) EXPECT_EQ(h.rotate, -90) << h.text;  // read upwards
        // In the order of their values: columns left to right, rows top down.
        for (auto* list : {&above, &below})
            for (std::size_t i = 1; i < list->size(); ++i) EXPECT_LT((*list)[i - 1].x, (*list)[i].x);
        for (auto* list : {&before, &after})
            for (std::size_t i = 1; i < list->size(); ++i) EXPECT_LT((*list)[i - 1].y, (*list)[i].y);
        if (!above.empty()) { EXPECT_EQ(above[0].text, "Col = A"); }
        if (!after.empty()) { EXPECT_EQ(after[0].text, "Row = R1"); }
    }
}

// ---------------------------------------------------------------- bin axes

TEST(PageLayout, BinAxesTickAtTheBinsInTheAxisFormat) {
    // The centres of the drawn bins, left to right.
    const auto binCentres = [](const Page& p) {
        std::vector<double> out;
        for (const auto& [part, r] : p.rects)
            if (part == "plot HISTOGRAM") out.push_back(r.x + r.w / 2);
        std::sort(out.begin(), out.end());
        return out;
    };
    // The tick texts of the X axis (the axis label is larger).
    const auto tickTexts = [](const Page& p) {
        std::vector<Page::Text> out;
        for (const auto& t : p.textsOf("axis x"))
            if (t.size < 9) out.push_back(t);
        return out;
    };
    const auto tickXs = [&](const Page& p) {
        std::vector<double> out;
        for (const auto& t : tickTexts(p)) out.push_back(t.x);
        return out;
    };
    const auto tickWords = [&](const Page& p) {
        std::vector<std::string> out;
        for (const auto& t : tickTexts(p)) out.push_back(t.text);
        return out;
    };
    const Page bins = runPage("proc qvplot data=people; histogram Weight / showbins; run;");
    EXPECT_EQ(bins.log.find("BINAXIS"), std::string::npos) << bins.log;  // drawn, so not named as left out
    const std::vector<double> centres = binCentres(bins), ticks = tickXs(bins);
    ASSERT_GE(centres.size(), 3u);
    ASSERT_EQ(ticks.size(), centres.size()) << ::testing::PrintToString(tickWords(bins));
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], centres[i], 0.5) << tickWords(bins)[i];
    // Labelled with the bin values: equal steps between the midpoints' texts.
    const auto texts = tickWords(bins);
    const double step = std::stod(texts[1]) - std::stod(texts[0]);
    for (std::size_t i = 1; i < texts.size(); ++i) EXPECT_NEAR(std::stod(texts[i]) - std::stod(texts[i - 1]), step, 1e-9);

    // VALUESFORMAT= writes the bin values through the format.
    const Page formatted = runPage("proc qvplot data=people; histogram Weight / showbins; xaxis valuesformat=8.2; run;");
    ASSERT_EQ(tickWords(formatted).size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        char want[32];
        std::snprintf(want, sizeof want, "%.2f", std::stod(texts[i]));
        EXPECT_EQ(tickWords(formatted)[i], want);
    }

    // Without SHOWBINS the ticks stay on round numbers, not at the midpoints.
    const Page plain = runPage("proc qvplot data=people; histogram Weight; run;");
    std::size_t atCentre = 0;
    for (double x : tickXs(plain))
        for (double c : binCentres(plain)) atCentre += std::fabs(x - c) < 0.5;
    EXPECT_LT(atCentre, binCentres(plain).size()) << ::testing::PrintToString(tickWords(plain));

    // A heat map's bin axis with end labels: ticks at the cells' edges.
    const Page heat = runPage("proc qvplot data=people; heatmap x=Weight y=Height / showxbins xendlabels nxbins=4; run;");
    std::vector<double> edges;
    for (const auto& [part, r] : heat.rects)
        if (part == "plot HEATMAP") {
            edges.push_back(r.x);
            edges.push_back(r.x + r.w);
        }
    ASSERT_FALSE(edges.empty());
    for (const auto& t : tickTexts(heat)) {
        bool onEdge = false;
        for (double e : edges) onEdge = onEdge || std::fabs(e - t.x) < 0.5;
        EXPECT_TRUE(onEdge) << t.text << " at " << t.x;
    }
}

// ---------------------------------------------------------------- axis labels

TEST(PageLayout, LongAxisLabelsWrapBetweenWordsWithinTheirAxis) {
    const std::string xLabel =
        "A very long label for the horizontal axis that goes on and on well past the width of the plot area, and then "
        "some more words to be sure that it cannot fit on one line";
    const std::string yLabel = "A long label for the vertical axis that also keeps going well past the height of the plot area";
    const std::string shortLabel = "Weight in pounds";
    struct Case {
        std::string program, part, label;
        double rotate;
        bool wraps;
    };
    const std::string scatter = "proc qvplot data=people; scatter x=Weight y=Height; ";
    const Case cases[] = {
        {scatter + "xaxis label='" + xLabel + "'; run;", "axis x", xLabel, 0, true},
        {scatter + "yaxis label='" + yLabel + "'; run;", "axis y", yLabel, -90, true},
        {scatter + "xaxis label='" + shortLabel + "'; run;", "axis x", shortLabel, 0, false},
        {"proc qvplot data=people; scatter x=Weight y=Height; scatter x=Age y=Weight / x2axis y2axis; "
         "x2axis label='" + xLabel + "'; y2axis label='" + yLabel + "'; run;", "axis x2", xLabel, 0, true},
        {"proc qvplot data=people; scatter x=Weight y=Height; scatter x=Age y=Weight / x2axis y2axis; "
         "x2axis label='" + xLabel + "'; y2axis label='" + yLabel + "'; run;", "axis y2", yLabel, 90, true},
    };
    for (const Case& c : cases) {
        const Page p = runPage(c.program);
        ASSERT_EQ(p.plots.size(), 1u) << c.part;
        const Box plot = p.plots[0];
        const double length = c.rotate == 0 ? plot.w : plot.h;
        // The label's lines: the texts of the axis at the label's size.
        std::vector<Page::Text> lines;
        for (const auto& t : p.textsOf(c.part))
            if (t.size == 10) lines.push_back(t);
        ASSERT_EQ(lines.size() > 1, c.wraps) << c.part << " " << ::testing::PrintToString(p.words(c.part));
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& l = lines[i];
            joined += (i ? " " : "") + l.text;
            EXPECT_EQ(l.rotate, c.rotate) << l.text;
            EXPECT_LE(l.width(), length + 0.5) << l.text;
            // On the page, each line apart from the one before.
            if (c.rotate == 0) {
                EXPECT_GE(l.left(), 0) << l.text;
                EXPECT_LE(l.right(), p.width) << l.text;
                EXPECT_GE(l.y - l.size, 0) << l.text;
                EXPECT_LE(l.y, p.height) << l.text;
                if (i) { EXPECT_GE(std::fabs(l.y - lines[i - 1].y), l.size) << l.text; }
            } else {
                EXPECT_GE(l.x - l.size, 0) << l.text;
                EXPECT_LE(l.x + l.size, p.width) << l.text;
                if (i) { EXPECT_GE(std::fabs(l.x - lines[i - 1].x), l.size) << l.text; }
            }
        }
        EXPECT_EQ(joined, c.label);
        // The tick texts keep clear of the label: the plot area leaves them their room.
        for (const auto& t : p.textsOf(c.part))
            if (t.size < 10)
                for (const auto& l : lines) {
                    if (c.rotate == 0) EXPECT_GT(std::fabs(t.y - l.y), t.size) << t.text << " / " << l.text;
                    else EXPECT_GT(std::fabs(t.x - l.x), l.size * 0.9) << t.text << " / " << l.text;
                }
    }
}

// ---------------------------------------------------------------- lattice pages and panel spacing

namespace {

// The texts of a part, each once, sorted.
std::vector<std::string> sortedWords(const Page& p, const std::string& part) {
    std::vector<std::string> w = p.words(part);
    std::sort(w.begin(), w.end());
    w.erase(std::unique(w.begin(), w.end()), w.end());
    return w;
}

}  // namespace

TEST(PageLayout, LatticePagesAreBlocksOfTheLayoutsColumnsAndRows) {
    // A 4 x 4 lattice paged 2 by 2: four pages, each two columns by two rows of cells, the
    // blocks across first.
    const auto pages = runPages("proc qvpanel data=s4grid; panelby region season / layout=lattice rows=2 columns=2;"
                                " scatter x=x y=y; run;");
    ASSERT_EQ(pages.size(), 4u);
    const std::vector<std::vector<std::string>> headers = {
        {"region = East", "region = North", "season = Autumn", "season = Spring"},
        {"region = South", "region = West", "season = Autumn", "season = Spring"},
        {"region = East", "region = North", "season = Summer", "season = Winter"},
        {"region = South", "region = West", "season = Summer", "season = Winter"}};
    for (std::size_t k = 0; k < pages.size(); ++k) {
        SCOPED_TRACE(k);
        const Page& p = pages[k];
        ASSERT_EQ(p.plots.size(), 4u);
        std::set<std::size_t> columns, rows;
        for (const GridPlace& g : gridPlaces(p.plots)) {
            columns.insert(g.column);
            rows.insert(g.row);
        }
        EXPECT_EQ(columns.size(), 2u);
        EXPECT_EQ(rows.size(), 2u);
        EXPECT_EQ(sortedWords(p, "header"), headers[k]);
    }
}

TEST(PageLayout, LatticeRowsShareOneRangeOnEveryPage) {
    // uniscale=column: one y range per lattice row, over the whole row (every page alike),
    // and the rows differ from each other.
    const auto pages = runPages("proc qvpanel data=s4grid; panelby region season / layout=lattice uniscale=column"
                                " rows=2 columns=2; scatter x=x y=y; run;");
    ASSERT_EQ(pages.size(), 4u);
    // The y tick texts of the first cell of each row of a page, top row first.
    const auto rowTexts = [](const Page& p) {
        std::vector<std::vector<std::string>> out(2);
        const std::vector<GridPlace> at = gridPlaces(p.plots);
        for (std::size_t i = 0; i < at.size(); ++i)
            if (at[i].column == 0 && at[i].row < 2)
                for (const Page::Text& t : tickTextsOf(p, p.plots[i], false)) out[at[i].row].push_back(t.text);
        return out;
    };
    const auto first = rowTexts(pages[0]), second = rowTexts(pages[1]);
    ASSERT_FALSE(first[0].empty());
    EXPECT_EQ(first, second);  // Autumn and Spring: the same ranges on the page of South and West
    EXPECT_NE(first[0], first[1]);
    // Autumn reaches 70 (West), Spring stays below 40.
    EXPECT_NE(std::find(first[0].begin(), first[0].end(), "60"), first[0].end());
    EXPECT_EQ(std::find(first[1].begin(), first[1].end(), "60"), first[1].end());
}

TEST(PageLayout, PanelSpacingStartAndHeaderBorderAreDrawn) {
    const auto gaps = [](const Page& p) {
        std::set<long> out;
        for (const Box& a : p.plots)
            for (const Box& b : p.plots)
                if (std::fabs(a.y - b.y) < 0.5 && b.x > a.x + a.w) out.insert(std::lround(b.x - (a.x + a.w)));
        return out;
    };
    {
        const Page p = runPage("proc qvpanel data=s4grid; panelby region / spacing=20 rows=2 columns=2; scatter x=x y=y; run;");
        EXPECT_EQ(gaps(p), (std::set<long>{20}));
        const Page plain = runPage("proc qvpanel data=s4grid; panelby region / rows=2 columns=2; scatter x=x y=y; run;");
        EXPECT_EQ(gaps(plain), (std::set<long>{10}));
    }
    {
        // start=bottomleft: the first cell (East) bottom left, the third (South) above it.
        const Page p = runPage("proc qvpanel data=s4grid; panelby region / start=bottomleft columns=2 rows=2;"
                               " scatter x=x y=y; run;");
        double eastY = 0, eastX = 0, southY = 0;
        for (const Page::Text& t : p.textsOf("header")) {
            if (t.text == "region = East") std::tie(eastX, eastY) = std::pair{t.x, t.y};
            if (t.text == "region = South") southY = t.y;
        }
        EXPECT_GT(eastY, southY);
        EXPECT_LT(eastX, p.width / 2);
    }
    for (const bool border : {true, false}) {
        const Page p = runPage(std::string("proc qvpanel data=s4longn; panelby yr / ") + (border ? "" : "noheaderborder") +
                               "; hbar company / response=rev; run;");
        std::size_t strips = 0;
        for (const auto& r : p.painted)
            if (r.part == "header") {
                ++strips;
                EXPECT_EQ(r.stroked, border);
                EXPECT_TRUE(r.filled);
            }
        EXPECT_EQ(strips, 2u);
    }
}

// ---------------------------------------------------------------- insets

TEST(PageLayout, InsetsTakeTheirBackgroundTitleAndFreeCorner) {
    {
        // backcolor= fills the box (opaque) in its colour.
        const Page p = runPage("proc qvplot data=people; scatter x=Height y=Weight;"
                               " inset 'n = 19' 'r = 0.88' / position=topleft backcolor=lightyellow border; run;");
        std::vector<uint32_t> fills;
        for (const auto& r : p.painted)
            if (r.part == "inset" && r.filled) fills.push_back(r.fill);
        EXPECT_EQ(fills, (std::vector<uint32_t>{0xFFFF57}));
    }
    {
        // Without position=: the corner the autoAlign= list names first among those covering
        // no marker (the bottom left one here).
        const Page p = runPage("proc qvplot data=s4corners noautolegend; scatter x=X y=Y / group=G markerattrs=(size=9);"
                               " inset 'empty corner?' 'second line' / border; run;");
        ASSERT_EQ(p.plots.size(), 1u);
        const auto texts = p.textsOf("inset");
        ASSERT_EQ(texts.size(), 2u);
        const Box plot = p.plots[0];
        EXPECT_LT(texts[0].x, plot.x + plot.w / 2);
        EXPECT_GT(texts[0].y, plot.y + plot.h / 2);
        Box box;
        for (const auto& r : p.painted)
            if (r.part == "inset") box = r.box;
        for (const Page::Mark& m : p.marks) EXPECT_FALSE(box.holds(m.x, m.y)) << m.x << " " << m.y;
    }
    {
        // A panel inset: its title over its lines and its background colour.
        const Page p = runPage("proc qvpanel data=s4trees; panelby species / columns=3; scatter x=girth y=height;"
                               " inset site girth / position=bottomright title='Info' backcolor=lightgray border; run;");
        const auto texts = p.textsOf("inset");
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const auto& t) { return t.text == "Info" && t.bold; }), 3);
        std::size_t grey = 0;
        for (const auto& r : p.painted)
            if (r.part == "inset" && r.filled && r.fill == 0xABABAB && r.stroked) ++grey;
        EXPECT_EQ(grey, 3u);
        EXPECT_EQ(p.log.find("990/60"), std::string::npos) << p.log;
    }
}

// ---------------------------------------------------------------- legends that say what is drawn

TEST(PageLayout, LegendsNameWhatThePlotsDraw) {
    {
        // WATERFALL colorgroup=: bars by group, one legend entry a group.
        const Page p = runPage("proc qvplot data=s4pnl; waterfall category=Item response=Amount / initialbarvalue=500"
                               " colorgroup=Kind; run;");
        EXPECT_EQ(p.words("legend"), (std::vector<std::string>{"Kind", "in", "out"}));
        std::set<uint32_t> swatches, bars;
        for (const auto& r : p.painted) {
            if (r.part == "legend" && r.filled) swatches.insert(r.fill);
            if (r.part == "plot WATERFALLCHART" && r.filled) bars.insert(r.fill);
        }
        EXPECT_EQ(swatches.size(), 2u);
        for (uint32_t c : swatches) EXPECT_TRUE(bars.count(c)) << std::hex << c;
        EXPECT_EQ(p.log.find("990/60"), std::string::npos) << p.log;
    }
    {
        // The FRINGE entry the legend lists.
        const Page p = runPage("proc qvplot data=s4clinic; histogram systolic / nbins=8; density systolic / type=normal;"
                               " density systolic / type=kernel; fringe systolic; run;");
        EXPECT_EQ(p.words("legend"), (std::vector<std::string>{"Normal", "Kernel", "systolic"}));
    }
    {
        // cycleattrs: bands and vectors take successive data colours.
        const Page bands = runPage("proc qvplot data=s4grid cycleattrs; band x=x upper=y lower=amt; band x=x upper=amt"
                                   " lower=y; run;");
        std::set<uint32_t> fills;
        for (const auto& r : bands.painted)
            if (r.part == "legend" && r.filled) fills.insert(r.fill);
        EXPECT_EQ(fills.size(), 2u);
        const Page vectors = runPage("proc qvplot data=s4grid cycleattrs; vector x=x y=y; vector x=y y=x; run;");
        std::set<uint32_t> lines;
        for (const auto& [part, colour] : vectors.lineColours)
            if (part == "legend") lines.insert(colour);
        EXPECT_EQ(lines.size(), 2u);
    }
}

TEST(PageLayout, GradientLegendsAlongASideStandUpright) {
    struct Case {
        const char* position;
        bool upright;
    };
    for (const Case c : {Case{"right", true}, Case{"left", true}, Case{"bottom", false}, Case{"top", false}}) {
        SCOPED_TRACE(c.position);
        const Page p = runPage(std::string("proc qvplot data=s4grid; scatter x=x y=y / colorresponse=amt;"
                                           " gradlegend / position=") + c.position + "; run;");
        // The ramp's outline: the largest rectangle of the legend.
        Box ramp;
        for (const auto& r : p.painted)
            if (r.part == "legend" && !r.filled && r.box.w * r.box.h > ramp.w * ramp.h) ramp = r.box;
        EXPECT_GE(std::max(ramp.w, ramp.h), 100);
        EXPECT_EQ(ramp.h > ramp.w, c.upright);
        ASSERT_EQ(p.plots.size(), 1u);
        // Beside the plot area, taking a narrow column of the page.
        if (c.upright) {
            EXPECT_GT(p.plots[0].w, p.width * 0.7);
        }
        EXPECT_EQ(p.log.find("990/60"), std::string::npos) << p.log;
    }
}

// ---------------------------------------------------------------- options named as left out

namespace {

// What a page draws, as text: its shapes' places (texts left out), to tell two pictures apart.
std::string shapesOf(const Page& p) {
    std::ostringstream out;
    for (const auto& r : p.painted) out << r.part << ' ' << r.box.x << ',' << r.box.y << ',' << r.box.w << ',' << r.box.h << ';';
    for (const auto& l : p.lines) out << l.part << ' ' << l.x1 << ',' << l.y1 << ',' << l.x2 << ',' << l.y2 << ';';
    for (const auto& m : p.marks) out << m.part << ' ' << m.x << ',' << m.y << ';';
    for (const auto& [part, points] : p.paths) {
        out << part;
        for (const auto& pt : points) out << ' ' << pt.x << ',' << pt.y;
        out << ';';
    }
    return out.str();
}

}  // namespace

TEST(PageLayout, OptionsThePictureChangesWithAreNeverNamedAsLeftOut) {
    // Two steps differing in one option: the pictures differ, and no note names the option as
    // not drawn, whichever stage honours it (the statistics or the drawing).
    struct Case {
        const char* with;
        const char* without;
        const char* note;  // the text such a false note would hold
    };
    const Case cases[] = {
        // read by the statistics: the whiskers reach the extremes, the ellipse of the mean
        {"proc qvplot data=s4meas; hbox Value / category=Site group=Arm extreme boxwidth=0.5; run;",
         "proc qvplot data=s4meas; hbox Value / category=Site group=Arm boxwidth=0.5; run;", "EXTREME="},
        {"proc qvplot data=s4grid; scatter x=x y=y; ellipse x=x y=y / type=mean; run;",
         "proc qvplot data=s4grid; scatter x=x y=y; ellipse x=x y=y; run;", "TYPE="},
        {"proc qvpanel data=s4grid; panelby region / columns=2; scatter x=x y=y; ellipse x=x y=y / type=mean; run;",
         "proc qvpanel data=s4grid; panelby region / columns=2; scatter x=x y=y; ellipse x=x y=y; run;", "TYPE="},
        // read by the drawing: a gradient legend's orientation, grouped boxes side by side
        {"proc qvplot data=s4grid; scatter x=x y=y / colorresponse=amt; gradlegend / position=bottom; run;",
         "proc qvplot data=s4grid; scatter x=x y=y / colorresponse=amt; gradlegend / position=right; run;", "ORIENT="},
        {"proc qvplot data=s4meas; hbox Value / category=Site group=Arm; run;",
         "proc qvplot data=s4meas; hbox Value / category=Site; run;", "GROUPDISPLAY="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.with);
        const auto pages = runPages(std::string(c.with) + c.without);
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_NE(shapesOf(pages[0]), shapesOf(pages[1]));
        for (const Page& p : pages) {
            EXPECT_EQ(p.returnCode, 0) << p.log;
            EXPECT_EQ(p.log.find(std::string("option ") + c.note), std::string::npos) << p.log;
        }
    }
}
namespace {

// Many one-row panel classes over pages, each cell's axis over every class (the cut-down
// reproducer of a graph whose pages grew with cells x shared categories): tick marks less
// than a pixel apart are thinned with their texts, so a cell draws a few dozen marks, not one
// per category, and every tick text still stands on a mark.
TEST(PageLayout, TickMarksOfManySharedCategoriesAreThinnedWithTheirTexts) {
    const std::vector<Page> pages =
        runPages("proc qvpanel data=classes; panelby id / columns=10 rows=10; vbar id / response=x; run;");
    ASSERT_EQ(pages.size(), 3u);
    for (const Page& p : pages) {
        ASSERT_EQ(p.plots.size(), 100u);
        std::vector<Page::Line> marks;
        for (const Page::Line& l : p.lines)
            if (l.part == "axis x" && std::fabs(l.x1 - l.x2) < 1e-9 && std::fabs(l.y2 - l.y1 - 4) < 1e-9) marks.push_back(l);
        // Without thinning: 300 a cell.
        EXPECT_LT(marks.size(), 100u * 40u);
        EXPECT_GE(marks.size(), 100u);
        for (std::size_t i = 0; i < marks.size(); ++i)
            for (std::size_t j = i + 1; j < marks.size(); ++j)
                if (std::fabs(marks[i].y1 - marks[j].y1) < 1e-9) {
                    EXPECT_GE(std::fabs(marks[i].x1 - marks[j].x1), 1.0) << "marks closer than a pixel";
                }
        for (const Page::Text& t : p.textsOf("axis x")) {
            if (t.rotate == 0) continue;  // the axis label
            const bool onMark = std::any_of(marks.begin(), marks.end(),
                                            [&](const Page::Line& l) { return std::fabs(l.x1 - t.x) < 1e-6; });
            EXPECT_TRUE(onMark) << t.text;
        }
    }
}

}  // namespace
