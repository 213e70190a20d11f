// The grid engine on boxes alone: cells of given kinds and sizes in a grid of columns and rows
// give the tracks' sizes and every cell's box; even tracks give the cells of a panel page. End to
// end: every cell of a lattice or panel page is drawn once, in a place of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/pages/grid_layout.h"
#include "tests/draw/draw_runner.h"

namespace {

using minihost::output::draw::drawer::Box;
using minihost::output::draw::drawer::evenTracks;
using minihost::output::draw::drawer::EvenTracks;
using minihost::output::draw::drawer::GridCell;
using minihost::output::draw::drawer::GridCellKind;
using minihost::output::draw::drawer::GridPlan;
using minihost::output::draw::drawer::GridRequest;
using minihost::output::draw::drawer::layOutGrid;

// One-letter names keep each cell of the case table short enough to read as a row. T is also
// compared against in plan() and TracksFillTheBox, so renaming it touches more than the table.
constexpr auto P = GridCellKind::Plot;
constexpr auto L = GridCellKind::Legend;
constexpr auto T = GridCellKind::Table;

// A cell as a case gives it: its place, what it holds, and the size it asks (a legend: width and
// height; a table: the depth of its lines and its headers' room above and below).
struct CellIn {
    // Both count from zero, column first: {1, 0, P} is the second column of the first row.
    std::size_t column, row;
    GridCellKind kind;
    // A legend's w and h are what the size callback answers. For a table only h is passed on, as
    // its depth, so table rows in the cases write 0 for w. A plot leaves both at zero.
    double w = 0, h = 0;
    double headTop = 0, headFoot = 0;
};

// One layout and what is expected of it: the fields down to `cells` are the input, the rest is
// compared with the plan. Rows are filled by position, so a new field belongs at the end or every
// case has to change.
struct GridCase {
    std::string name;
    Box box;
    std::size_t columns, rows;
    // Tables get tracks of their own only when this is set: the same plot and table in a box 400
    // wide come out as 320 and 80 with it, and as 200 and 200 without.
    bool lattice;
    std::vector<CellIn> cells;
    std::vector<double> widths, heights;
    // One box per cell, in the order of `cells` and not in grid order; an empty place in the grid
    // has no entry.
    std::vector<Box> boxes;
    // Flags of 0 or 1: shareX has one per column, beside one per row. A plot over a table in
    // column 0 of a two by two lattice gives shareX {1, 0}, and the table beside a plot in row 1
    // gives beside {0, 1}.
    std::vector<char> shareX, beside;
};

// Turns a case into a request and lays it out. With `asked` given, each question put to a legend
// is recorded as cell index and offered width, in the order asked; without it nothing is kept.
GridPlan plan(const GridCase& c, std::vector<std::pair<std::size_t, double>>* asked = nullptr) {
    GridRequest request;
    request.box = c.box;
    request.columns = c.columns;
    request.rows = c.rows;
    request.lattice = c.lattice;
    for (const CellIn& in : c.cells) {
        GridCell cell;
        cell.column = in.column;
        cell.row = in.row;
        cell.kind = in.kind;
        // A legend's size is not set on its cell: it reaches the engine through the callback
        // alone.
        if (in.kind == T) cell.tableDepth = in.h;
        cell.headTop = in.headTop;
        cell.headFoot = in.headFoot;
        request.cells.push_back(cell);
    }
    // The index the engine passes is valid for c.cells because the request's cells were pushed in
    // that same order, none left out. The answer ignores the offered width, so a legend of 250
    // still says 250 and the cap to 150 in the cases is the engine's own work.
    request.legendSize = [&c, asked](std::size_t cell, double width) {
        if (asked) asked->emplace_back(cell, width);
        return std::make_pair(c.cells[cell].w, c.cells[cell].h);
    };
    return layOutGrid(request);
}

const std::vector<GridCase>& gridCases() {
    // The sizes can be followed by hand. A legend 30 high gets a row of 34, a gap of 4 included,
    // which leaves 300 - 34 = 266 for the plot, and the legend's box starts at 20 + 266 = 286. A
    // table's headers of 10 above and 5 below cut every box of that lattice row to 300 - 15 = 285,
    // the plot's too, so that their rows line up.
    static const std::vector<GridCase> cases = {
        {"two plots side by side share the width", {0, 0, 400, 300}, 2, 1, false,
         {{0, 0, P}, {1, 0, P}}, {200, 200}, {300},
         {{0, 0, 200, 300}, {200, 0, 200, 300}}, {0, 0}, {0}},
        {"a column of legends takes its widest legend", {0, 0, 400, 300}, 2, 1, false,
         {{0, 0, P}, {1, 0, L, 60, 40}}, {340, 60}, {300},
         {{0, 0, 340, 300}, {340, 0, 60, 300}}, {0, 0}, {0}},
        {"a legend column takes at most half the box", {0, 0, 300, 300}, 2, 1, false,
         {{0, 0, P}, {1, 0, L, 250, 40}}, {150, 150}, {300},
         {{0, 0, 150, 300}, {150, 0, 150, 300}}, {0, 0}, {0}},
        {"a row of legends is as high as its legend and a gap", {10, 20, 400, 300}, 1, 2, false,
         {{0, 0, P}, {0, 1, L, 100, 30}}, {400}, {266, 34},
         {{10, 20, 400, 266}, {10, 286, 400, 34}}, {0}, {0, 0}},
        {"a row of legends takes at most a third of the box", {0, 0, 400, 300}, 1, 2, false,
         {{0, 0, P}, {0, 1, L, 100, 200}}, {400}, {200, 100},
         {{0, 0, 400, 200}, {0, 200, 400, 100}}, {0}, {0, 0}},
        {"a single legend in one column shares like a plot", {0, 0, 400, 300}, 1, 1, false,
         {{0, 0, L, 50, 20}}, {400}, {300}, {{0, 0, 400, 300}}, {0}, {0}},
        {"an empty place leaves its room empty", {0, 0, 400, 300}, 2, 2, false,
         {{0, 0, P}, {1, 0, P}, {0, 1, P}}, {200, 200}, {150, 150},
         {{0, 0, 200, 150}, {200, 0, 200, 150}, {0, 150, 200, 150}}, {0, 0}, {0, 0}},
        {"a lattice column of tables beside a plot: a column of numbers", {0, 0, 400, 300}, 2, 1, true,
         {{0, 0, P}, {1, 0, T, 0, 30, 10, 5}}, {320, 80}, {300},
         {{0, 10, 320, 285}, {320, 10, 80, 285}}, {0, 0}, {1}},
        {"a narrow lattice gives its table column a quarter", {0, 0, 200, 300}, 2, 1, true,
         {{0, 0, T, 0, 30}, {1, 0, P}}, {50, 150}, {300},
         {{0, 0, 50, 300}, {50, 0, 150, 300}}, {0, 0}, {1}},
        {"a gridded layout gives a table cell no width of its own", {0, 0, 400, 300}, 2, 1, false,
         {{0, 0, P}, {1, 0, T, 0, 30, 10, 5}}, {200, 200}, {300},
         {{0, 0, 200, 300}, {200, 0, 200, 300}}, {0, 0}, {0}},
        {"a lattice row of tables below a plot: the depth of its lines", {0, 0, 400, 300}, 1, 2, true,
         {{0, 0, P}, {0, 1, T, 0, 46}}, {400}, {254, 46},
         {{0, 0, 400, 254}, {0, 254, 400, 46}}, {1}, {0, 0}},
        {"a lattice column of a plot over tables shares its x axis", {0, 0, 400, 300}, 2, 2, true,
         {{0, 0, P}, {1, 0, P}, {0, 1, T, 0, 32}, {1, 1, P}}, {200, 200}, {150, 150},
         {{0, 0, 200, 150}, {200, 0, 200, 150}, {0, 150, 200, 150}, {200, 150, 200, 150}}, {1, 0}, {0, 1}},
        {"tables only in a lattice of one row: no place beside", {0, 0, 400, 300}, 2, 1, true,
         {{0, 0, T, 0, 40}, {1, 0, T, 0, 60}}, {80, 80}, {300},
         {{0, 0, 80, 300}, {80, 0, 80, 300}}, {0, 0}, {0}},
    };
    return cases;
}

TEST(GridLayout, CellsSizedAndPlaced) {
    for (const GridCase& c : gridCases()) {
        SCOPED_TRACE(c.name);
        const GridPlan p = plan(c);
        // The sizes are asserted before the loops because these index both vectors; a wrong count
        // ends the whole test, and later cases are not run.
        ASSERT_EQ(p.widths.size(), c.widths.size());
        for (std::size_t i = 0; i < c.widths.size(); ++i) EXPECT_NEAR(p.widths[i], c.widths[i], 1e-9) << "column " << i;
        ASSERT_EQ(p.heights.size(), c.heights.size());
        for (std::size_t i = 0; i < c.heights.size(); ++i) EXPECT_NEAR(p.heights[i], c.heights[i], 1e-9) << "row " << i;
        ASSERT_EQ(p.boxes.size(), c.boxes.size());
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            SCOPED_TRACE("cell " + std::to_string(i));
            EXPECT_NEAR(p.boxes[i].x, c.boxes[i].x, 1e-9);
            EXPECT_NEAR(p.boxes[i].y, c.boxes[i].y, 1e-9);
            EXPECT_NEAR(p.boxes[i].w, c.boxes[i].w, 1e-9);
            EXPECT_NEAR(p.boxes[i].h, c.boxes[i].h, 1e-9);
        }
        EXPECT_EQ(p.shareX, c.shareX);
        EXPECT_EQ(p.beside, c.beside);
    }
}

// The boxes of the cells tile the grid's box whatever the cells hold: no room lost between
// tracks, none taken twice.
TEST(GridLayout, TracksFillTheBox) {
    for (const GridCase& c : gridCases()) {
        SCOPED_TRACE(c.name);
        const GridPlan p = plan(c);
        double across = 0, down = 0;
        // The tracks are summed, not the cells' boxes: with header room a box may be 285 high in a
        // row track of 300.
        for (double w : p.widths) across += w;
        for (double h : p.heights) down += h;
        // The one layout that leaves width over is a single lattice row holding nothing but
        // tables: no plot is there to take the rest, so two columns of 80 fill 160 of 400. A new
        // case of that kind is exempted here by its shape, not by its name.
        const bool widthFixed = c.columns > 1 && c.lattice && c.cells.size() == c.columns &&
                                std::all_of(c.cells.begin(), c.cells.end(), [](const CellIn& in) { return in.kind == T; });
        if (!widthFixed) {
            EXPECT_NEAR(across, c.box.w, 1e-9);
        }
        // Cases of a single row are left out of this sum; CellsSizedAndPlaced compares their one
        // height directly.
        if (c.rows > 1) {
            EXPECT_NEAR(down, c.box.h, 1e-9);
        }
    }
}

// A legend is asked its width within a third of the box, then its height within its column.
TEST(GridLayout, LegendsAskedWidthThenHeight) {
    // The expected fields stay empty since only the questions and one width are checked. Legends
    // are cells 1 and 3, both in the second column.
    const GridCase c{"", {0, 0, 600, 300}, 2, 2, false, {{0, 0, P}, {1, 0, L, 90, 20}, {0, 1, P}, {1, 1, L, 120, 40}}, {}, {}, {}, {}, {}};
    std::vector<std::pair<std::size_t, double>> asked;
    const GridPlan p = plan(c, &asked);
    // Both widths are asked before either height, because the column's width is known only once
    // its widest legend is: 600 / 3 = 200 is offered first, the answers 90 and 120 make the column
    // 120, and that is offered to both. Plots are not asked.
    const std::vector<std::pair<std::size_t, double>> expected = {{1, 200}, {3, 200}, {1, 120}, {3, 120}};
    EXPECT_EQ(asked, expected);
    EXPECT_NEAR(p.widths[1], 120, 1e-9);
}

TEST(GridLayout, CellsOutsideTheGridTakeNoPlace) {
    // The second cell names column 3 and row 2 of a grid that has one of each.
    const GridCase c{"", {0, 0, 400, 300}, 1, 1, false, {{0, 0, P}, {3, 2, P}}, {}, {}, {}, {}, {}};
    const GridPlan p = plan(c);
    // The cell without a place still has an entry, so boxes keep the same indexes as the cells;
    // its size is zero and the plot keeps the full width.
    ASSERT_EQ(p.boxes.size(), 2u);
    EXPECT_NEAR(p.boxes[0].w, 400, 1e-9);
    EXPECT_EQ(p.boxes[1].w, 0);
    EXPECT_EQ(p.boxes[1].h, 0);
}

// Input up to `after`, then the results. The start is origin + before, the size is what the extent
// leaves after both ends and the gaps, divided by the count. `gapOut` is the gap really used,
// which may differ from the one asked.
struct EvenCase {
    std::string name;
    double origin, extent;
    std::size_t count;
    double gap, before, after;
    double start, size, gapOut, last;  // `last`: where the last track starts
};

TEST(GridLayout, EvenTracks) {
    // For room at both ends: the start is 5 + 20 = 25, the size (100 - 20 - 10 - 10) / 2 = 30, the
    // last track 25 + 30 + 10 = 65. A gap of 50 in an extent of 20 is cut to 20 / 2 = 10, which
    // leaves the three tracks no size.
    const std::vector<EvenCase> cases = {
        {"three tracks with gaps", 0, 320, 3, 10, 0, 0, 0, 100, 10, 220},
        {"room kept at both ends", 5, 100, 2, 10, 20, 10, 25, 30, 10, 65},
        {"one track takes no gap", 0, 100, 1, 10, 5, 5, 5, 90, 0, 5},
        {"no track counts as one", 0, 100, 0, 10, 0, 0, 0, 100, 0, 0},
        {"a gap never wider than the extent allows", 0, 20, 3, 50, 0, 0, 0, 0, 10, 20},
        {"a negative gap is none", 0, 90, 3, -4, 0, 0, 0, 30, 0, 60},
        {"room larger than the extent leaves tracks of no size", 0, 50, 2, 0, 40, 30, 40, 0, 0, 40},
    };
    for (const EvenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EvenTracks t = evenTracks(c.origin, c.extent, c.count, c.gap, c.before, c.after);
        EXPECT_NEAR(t.start, c.start, 1e-9);
        EXPECT_NEAR(t.size, c.size, 1e-9);
        EXPECT_NEAR(t.gap, c.gapOut, 1e-9);
        // The count is unsigned, so a count of zero has to be caught before subtracting one; it is
        // treated as a single track at index 0.
        EXPECT_NEAR(t.at(c.count > 0 ? c.count - 1 : 0), c.last, 1e-9);
    }
}

// Each overlay of a grid or panel page is drawn once (one plot area each, whatever room its axes
// were asked first), and no two plot areas cover one another.
TEST(GridLayout, EveryCellDrawnOnceInAPlaceOfItsOwn) {
    struct Case {
        const char* name;
        const char* program;
        std::size_t areas;
    };
    // An axis table counts as an area of its own, hence 2 for a plot with one. Three cells in a
    // two by two panel give 3, as the empty place draws no area.
    const std::vector<Case> cases = {
        {"plot over a row of axis tables", "proc qvplot data=msales; scatter x=month y=amount; xaxistable amount / stat=sum; run;", 2},
        {"plot beside a column of axis tables",
         "proc qvplot data=msales; scatter x=amount y=region; yaxistable amount / stat=sum title='Totals'; run;", 2},
        {"panel of three cells in two columns", "proc qvpanel data=cells; panelby Region / columns=2 rows=2; scatter x=X y=Y; run;", 3},
        {"panel of three cells in one row", "proc qvpanel data=cells; panelby Region / columns=3; scatter x=X y=Y; run;", 3},
        {"lattice of two columns and three rows",
         "proc qvpanel data=cells; panelby Kind Region / layout=lattice columns=2 rows=3; scatter x=X y=Y; run;", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<minihost::output::draw::FigureAudit::Area> areas;
        double width = 0, height = 0;
        std::size_t figures = 0;
        std::string log;
        draw_tests::runTakingFigures("grid_cells", c.program, log, [&](const minihost::output::draw::Figure& f) {
            ++figures;
            // Copied out for the checks after the run. A second figure would overwrite these,
            // which is why the count of figures is asserted to be one before the areas are looked
            // at.
            areas = f.audit.areas;
            width = f.width;
            height = f.height;
        });
        ASSERT_EQ(figures, 1u) << log;
        ASSERT_EQ(areas.size(), c.areas) << log;
        for (std::size_t i = 0; i < areas.size(); ++i) {
            const auto& a = areas[i];
            EXPECT_GT(a.w, 10);
            EXPECT_GT(a.h, 10);
            EXPECT_GE(a.x, 0);
            EXPECT_GE(a.y, 0);
            EXPECT_LE(a.x + a.w, width);
            EXPECT_LE(a.y + a.h, height);
            // Comparing with earlier areas only takes each pair once and never an area with
            // itself.
            for (std::size_t j = 0; j < i; ++j) {
                const auto& b = areas[j];
                // Being clear of each other in one direction is enough. Half a unit of overlap is
                // allowed for: an area ending at 100.4 passes beside one starting at 100, one
                // ending at 101 does not unless they are apart the other way.
                const bool apart = a.x + a.w <= b.x + 0.5 || b.x + b.w <= a.x + 0.5 || a.y + a.h <= b.y + 0.5 || b.y + b.h <= a.y + 0.5;
                EXPECT_TRUE(apart) << "plot areas " << j << " and " << i << " overlap";
            }
        }
    }
}

}  // namespace
