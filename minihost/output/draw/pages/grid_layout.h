// Grid layouts as sizes and boxes alone: the cells of a gridded or lattice layout measured (what
// each asks of its column and its row), the tracks (columns and rows) sized, then every cell
// placed; and the even tracks of a panel page (cells of one size, gaps between them, the room of
// the axes once along the edges). Nothing here draws or reads a statement: the drawer measures
// the cells and draws them in the boxes given back.
#pragma once
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "minihost/output/draw/base/draw_box.h"

namespace minihost::output::draw::drawer {

// What a cell of a grid holds, as far as its column and row are concerned.
enum class GridCellKind {
    Plot,    // an overlay, or a layout nested in the cell: it shares the room left
    Legend,  // a legend: a column (row) of legends only is as wide (high) as its legends
    Table,   // axis tables only: in a lattice, a column (row) of them stands beside (below) the plots
};

struct GridCell {
    std::size_t column = 0, row = 0;
    GridCellKind kind = GridCellKind::Plot;
    // A table cell: the depth of its lines of text with its headers, and the room its headers
    // take above and below its values when it stands beside a plot.
    double tableDepth = 0;
    double headTop = 0, headFoot = 0;
};

struct GridRequest {
    Box box;
    std::size_t columns = 1, rows = 1;
    bool lattice = false;
    std::vector<GridCell> cells;
    // The size (width, height) legend cell `cell` takes within `width`. Asked for every legend
    // cell column by column (the width), then row by row (the height within its column).
    std::function<std::pair<double, double>(std::size_t cell, double width)> legendSize;
};

struct GridPlan {
    std::vector<double> widths, heights;  // of the columns and rows
    // Per column: its overlays share their x axis (range and room at the sides).
    std::vector<char> shareX;
    // Per row: a lattice row holding plots and columns of axis tables beside them (the tables
    // are drawn after the row's plot, at the heights of its plot area).
    std::vector<char> beside;
    std::vector<Box> boxes;  // of each cell, in the order of the request's cells
    // Whether a cell is drawn after the other cells of its row (a table beside a plot).
    bool drawnAfter(const GridCell& cell) const { return beside[cell.row] && cell.kind == GridCellKind::Table; }
};

// Sizes the tracks of the grid and places its cells. Columns of legends only take the width of
// their widest legend (at most a third of the box); in a lattice of several columns a column of
// axis tables only takes the width of a column of numbers; the other columns share the rest
// alike. Rows likewise: rows of legends only as high as their legends, lattice rows of tables
// only as deep as their lines; the other rows share the rest.
GridPlan layOutGrid(const GridRequest& request);

// `count` tracks of one size along `extent` from `origin`: `before` and `after` kept at the two
// ends, `gap` between neighbours (never more than the extent allows).
struct EvenTracks {
    double start = 0, size = 0, gap = 0;
    double at(std::size_t i) const { return start + static_cast<double>(i) * (size + gap); }
};
EvenTracks evenTracks(double origin, double extent, std::size_t count, double gap, double before, double after);

}  // namespace minihost::output::draw::drawer
