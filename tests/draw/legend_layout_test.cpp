// The legend part's layouts and the marks autoAlign= avoids, as pure results: entries flowing in
// rows, one a row in a column, across= entries a row, down= rows filled down or across their
// columns, and the boxes of what the plots drew.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "minihost/output/draw/legends/auto_align.h"
#include "minihost/output/draw/legends/legend_drawer.h"

namespace {

namespace draw = minihost::output::draw;
using draw::LegendEntry;
using draw::drawer::LegendDrawer;
using Rows = std::vector<std::vector<std::size_t>>;

std::vector<LegendEntry> entries(std::size_t n, bool title = false) {
    std::vector<LegendEntry> out;
    if (title) out.emplace_back(LegendEntry::Title, "Groups", draw::StyleElement{});
    for (std::size_t i = 0; i < n; ++i) out.emplace_back(LegendEntry::MarkerSwatch, "g" + std::to_string(i), draw::StyleElement{});
    return out;
}

TEST(LegendLayout, FlowsInRowsColumnsAndAcross) {
    const auto five = entries(5);
    const double each = LegendDrawer::legendEntryWidth(five[0]);
    struct Case {
        const char* name;
        double maxWidth;
        int perRow;
        bool column;
        Rows rows;
    } cases[] = {
        {"all fit in one row", 10 * each, 0, false, {{0, 1, 2, 3, 4}}},
        {"two fit a row", 2.5 * each, 0, false, {{0, 1}, {2, 3}, {4}}},
        {"across=3", 10 * each, 3, false, {{0, 1, 2}, {3, 4}}},
        {"a column", 10 * each, 0, true, {{0}, {1}, {2}, {3}, {4}}},
        {"too narrow for one: still one a row", each / 2, 0, false, {{0}, {1}, {2}, {3}, {4}}},
    };
    for (const Case& c : cases) {
        const auto lay = LegendDrawer::layoutLegend(five, c.maxWidth, c.perRow, c.column);
        EXPECT_EQ(lay.rows, c.rows) << c.name;
        EXPECT_TRUE(lay.at.empty()) << c.name;
        EXPECT_DOUBLE_EQ(lay.height, 8 + LegendDrawer::kLegendRow * static_cast<double>(c.rows.size())) << c.name;
        EXPECT_NEAR(lay.width, each * static_cast<double>(c.rows[0].size()), 1e-9) << c.name;
    }
}

TEST(LegendLayout, TitleStandsOnItsOwnRowOverAColumn) {
    const auto lay = LegendDrawer::layoutLegend(entries(2, true), 1000, 0, true);
    EXPECT_EQ(lay.rows, (Rows{{0}, {1}, {2}}));
}

TEST(LegendLayout, GridFillsDownOrAcrossItsColumns) {
    const auto five = entries(5, true);  // a title, then five entries
    const double each = LegendDrawer::legendEntryWidth(five[1]);
    // down=2: entry k in row k mod 2 and column k / 2, under the title's row.
    const auto down = LegendDrawer::legendGrid(five, 2, false);
    EXPECT_EQ(down.rows, (Rows{{0}, {1, 3, 5}, {2, 4}}));
    ASSERT_EQ(down.at.size(), five.size());
    EXPECT_DOUBLE_EQ(down.at[1], 0);
    EXPECT_DOUBLE_EQ(down.at[3], each);
    EXPECT_DOUBLE_EQ(down.at[5], 2 * each);
    EXPECT_NEAR(down.width, 3 * each, 1e-9);
    // order=rowMajor: across a row first.
    const auto across = LegendDrawer::legendGrid(five, 2, true);
    EXPECT_EQ(across.rows, (Rows{{0}, {1, 2, 3}, {4, 5}}));
    EXPECT_DOUBLE_EQ(across.at[4], 0);
    EXPECT_DOUBLE_EQ(across.at[5], each);
}

TEST(LegendLayout, DrawnMarksAreThePlotsMarkersAndFilledBarsInTheArea) {
    draw::Figure fig;
    fig.part = "plot scatter";
    fig.marker(50, 50, draw::StyleElement{}, 10, true, 1);
    fig.rect(60, 90, 20, -30, draw::Paint::filled(0xFF0000));  // drawn upwards from its corner
    fig.rect(10, 10, 5, 5, draw::Paint::stroked(0));            // an outline is no mark
    fig.marker(500, 500, draw::StyleElement{}, 10, true, 1);    // outside the plot area
    fig.part = "legend";
    fig.marker(40, 40, draw::StyleElement{}, 10, true, 1);  // not a plot's
    const auto marks = draw::drawer::drawnMarks(fig, {0, 0, 200, 200});
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_DOUBLE_EQ(marks[0].x, 45);
    EXPECT_DOUBLE_EQ(marks[0].w, 10);
    EXPECT_DOUBLE_EQ(marks[1].x, 60);
    EXPECT_DOUBLE_EQ(marks[1].y, 60);
    EXPECT_DOUBLE_EQ(marks[1].h, 30);
}

}  // namespace
