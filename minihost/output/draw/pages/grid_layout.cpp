#include "minihost/output/draw/pages/grid_layout.h"

#include <algorithm>

namespace minihost::output::draw::drawer {

namespace {

// The cells by their places, row by row (none where no cell stands).
class GridPlaces {
public:
    explicit GridPlaces(const GridRequest& request) : columns_(request.columns), rows_(request.rows), at_(columns_ * rows_, -1) {
        for (std::size_t i = 0; i < request.cells.size(); ++i) {
            const GridCell& c = request.cells[i];
            if (c.column < columns_ && c.row < rows_) at_[c.row * columns_ + c.column] = static_cast<long>(i);
        }
    }
    // The index of the cell at a place (-1: none).
    long at(std::size_t column, std::size_t row) const { return at_[row * columns_ + column]; }
    // Whether a column (`inColumn`) or a row holds a cell of `kind`.
    bool holds(const GridRequest& request, bool inColumn, std::size_t k, GridCellKind kind) const {
        for (std::size_t i = 0; i < (inColumn ? rows_ : columns_); ++i) {
            const long cell = inColumn ? at(k, i) : at(i, k);
            if (cell >= 0 && request.cells[static_cast<std::size_t>(cell)].kind == kind) return true;
        }
        return false;
    }

private:
    std::size_t columns_, rows_;
    std::vector<long> at_;
};

// The columns: legends only and (in a lattice) tables only take their own widths, the others
// share what is left alike.
std::vector<double> columnWidths(const GridRequest& request, const GridPlaces& places) {
    const Box& box = request.box;
    const std::size_t columns = request.columns, rows = request.rows;
    std::vector<double> widths(columns, 0);
    std::vector<char> fixedColumn(columns, 0);  // a width of its own (a legend with no entries: 0)
    std::size_t flexibleColumns = 0;
    double fixedWidth = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        bool legendsOnly = true;
        double widest = 0;
        for (std::size_t r = 0; r < rows; ++r) {
            const long cell = places.at(c, r);
            if (cell < 0) continue;
            const bool legend = request.cells[static_cast<std::size_t>(cell)].kind == GridCellKind::Legend;
            legendsOnly = legendsOnly && legend;
            if (legend) widest = std::max(widest, request.legendSize(static_cast<std::size_t>(cell), box.w / 3).first);
            // A legend laid out in set columns (DOWN=, ACROSS=) is as wide as they are: it takes
            // up to half the width, the cells beside it made narrower, so that it stands whole.
        }
        const bool tablesOnly = request.lattice && places.holds(request, true, c, GridCellKind::Table) &&
                                !places.holds(request, true, c, GridCellKind::Plot);
        if (legendsOnly && columns > 1) {
            widths[c] = std::min(widest, box.w / 2);
            fixedWidth += widths[c];
            fixedColumn[c] = 1;
        } else if (tablesOnly && columns > 1) {
            // A column of axis tables beside the plots: as wide as a column of numbers.
            widths[c] = std::min(80.0, box.w / 4);
            fixedWidth += widths[c];
            fixedColumn[c] = 1;
        } else {
            ++flexibleColumns;
        }
    }
    for (std::size_t c = 0; c < columns; ++c)
        if (!fixedColumn[c])
            widths[c] = std::max(0.0, box.w - fixedWidth) / static_cast<double>(std::max<std::size_t>(flexibleColumns, 1));
    return widths;
}

// The rows: legends only as high as their legends, (in a lattice) tables only as deep as their
// lines of text; the others share what is left alike.
std::vector<double> rowHeights(const GridRequest& request, const GridPlaces& places, const std::vector<double>& widths) {
    const Box& box = request.box;
    const std::size_t columns = request.columns, rows = request.rows;
    std::vector<double> heights(rows, 0);
    std::size_t flexible = 0;
    double fixed = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        bool legendsOnly = rows > 1;
        double tallest = 0, tableDepth = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            const long at = places.at(c, r);
            if (at < 0) continue;
            const GridCell& cell = request.cells[static_cast<std::size_t>(at)];
            const bool legend = cell.kind == GridCellKind::Legend;
            legendsOnly = legendsOnly && legend;
            if (legend) tallest = std::max(tallest, request.legendSize(static_cast<std::size_t>(at), widths[c]).second);
            if (cell.kind == GridCellKind::Table) tableDepth = std::max(tableDepth, cell.tableDepth);
        }
        const bool tablesOnly = request.lattice && places.holds(request, false, r, GridCellKind::Table) &&
                                !places.holds(request, false, r, GridCellKind::Plot);
        if (tablesOnly && (rows > 1 || columns == 1)) {
            heights[r] = tableDepth;
            fixed += heights[r];
        } else if (legendsOnly) {
            heights[r] = std::max(1.0, std::min(tallest + 4, box.h / 3));
            fixed += heights[r];
        } else {
            ++flexible;
        }
    }
    const double each = flexible ? std::max(0.0, box.h - fixed) / static_cast<double>(flexible) : 0;
    for (double& h : heights)
        if (h == 0) h = flexible ? each : box.h / static_cast<double>(rows);
    return heights;
}

}  // namespace

GridPlan layOutGrid(const GridRequest& request) {
    GridPlan plan;
    const std::size_t columns = request.columns, rows = request.rows;
    if (columns == 0 || rows == 0) return plan;
    const GridPlaces places(request);
    plan.widths = columnWidths(request, places);
    plan.heights = rowHeights(request, places, plan.widths);
    // The overlays of a column share their x axis in a lattice of one column, and where rows of
    // axis tables stand below a column's plot.
    plan.shareX.assign(columns, 0);
    for (std::size_t c = 0; c < columns; ++c)
        plan.shareX[c] = request.lattice && (columns == 1 || (places.holds(request, true, c, GridCellKind::Plot) &&
                                                           places.holds(request, true, c, GridCellKind::Table)));
    // Columns of axis tables beside the plot of a lattice row: their headers stand beyond their
    // headings, and every cell of the row leaves them room.
    plan.beside.assign(rows, 0);
    std::vector<double> headTop(rows, 0), headFoot(rows, 0);
    for (std::size_t r = 0; r < rows; ++r) {
        plan.beside[r] = request.lattice && columns > 1 && places.holds(request, false, r, GridCellKind::Plot) &&
                         places.holds(request, false, r, GridCellKind::Table);
        for (std::size_t c = 0; plan.beside[r] && c < columns; ++c) {
            const long at = places.at(c, r);
            if (at < 0 || request.cells[static_cast<std::size_t>(at)].kind != GridCellKind::Table) continue;
            const GridCell& cell = request.cells[static_cast<std::size_t>(at)];
            headTop[r] = std::max(headTop[r], cell.headTop);
            headFoot[r] = std::max(headFoot[r], cell.headFoot);
        }
    }
    // Each cell in its place: right of the columns and below the rows before it.
    for (const GridCell& cell : request.cells) {
        if (cell.column >= columns || cell.row >= rows) {
            plan.boxes.push_back({});
            continue;
        }
        double x = request.box.x, y = request.box.y;
        for (std::size_t c = 0; c < cell.column; ++c) x += plan.widths[c];
        for (std::size_t k = 0; k < cell.row; ++k) y += plan.heights[k];
        plan.boxes.push_back(
            {x, y + headTop[cell.row], plan.widths[cell.column], plan.heights[cell.row] - headTop[cell.row] - headFoot[cell.row]});
    }
    return plan;
}

EvenTracks evenTracks(double origin, double extent, std::size_t count, double gap, double before, double after) {
    const auto n = static_cast<double>(std::max<std::size_t>(count, 1));
    EvenTracks t;
    // Gaps never take more than the extent.
    t.gap = n > 1 ? std::clamp(gap, 0.0, std::max(0.0, extent / (n - 1))) : 0;
    t.size = std::max(0.0, (extent - before - after - t.gap * (n - 1)) / n);
    t.start = origin + before;
    return t;
}

}  // namespace minihost::output::draw::drawer
