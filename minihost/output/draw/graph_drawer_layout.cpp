#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "minihost/output/draw/axis_table_look.h"
#include "minihost/output/draw/graph_drawer.h"

namespace minihost::output::draw::drawer {

void GraphDrawer::drawLayout(const Statement& layout, const Box& box) {
    switch (layout.layoutKind) {
        case LayoutKind::DataPanel:
        case LayoutKind::DataLattice:
            panels_.draw(layout, box, in_.panels);
            return;
        case LayoutKind::Lattice:
        case LayoutKind::Gridded: {
            // The grid as the renderer described it.
            const LayoutGrid* described = nullptr;
            if (in_.grids)
                for (const LayoutGrid& g : *in_.grids)
                    if (g.layout == &layout) described = &g;
            if (!described) throw std::logic_error("the grid of a " + std::string(tmpl::layoutKindName(layout.layoutKind)) + " layout is not described");
            if (described->cells.empty()) return;
            // The grid honours the layout's columns=: looked at, as the layout's other options are.
            tmpl::noteItemsAsked(layout.items);
            if (described->columnsOption) tmpl::noteOptionRead(*described->columnsOption);
            // A cell of axis tables that all drop on missing values and hold none takes no room:
            // in a single column or a single row the other cells share its place.
            const auto dropped = [&](const Statement& c) {
                if (!TableStrips::tableOnly(c)) return false;
                for (const Statement& t : c.children)
                    if (t.keyword == Keyword::AxisTable && (!axisTableLook(ctx_, t).dropOnMissing || !strips_.tableHoldsNoValue(t)))
                        return false;
                return true;
            };
            const LayoutGrid grid = described->closedUp(dropped);
            if (grid.cells.empty()) return;
            const auto columns = static_cast<std::size_t>(grid.columns);
            const auto rows = static_cast<std::size_t>(grid.rows);
            // The cells by their places, row by row (none after the last cell of the last row).
            std::vector<const Statement*> at(columns * rows, nullptr);
            for (const LayoutGrid::Cell& c : grid.cells)
                at[static_cast<std::size_t>(c.row) * columns + static_cast<std::size_t>(c.column)] = c.statement;
            // A column of legends only is as wide as its legends; the other columns share the rest.
            const auto legend = [](const Statement* c) {
                return c->keyword == Keyword::DiscreteLegend || c->keyword == Keyword::ContinuousLegend;
            };
            // Axis tables in a lattice: a column (or row) of its grid holding tables and no plot
            // stands beside (or below) the plots of the lattice.
            const bool lattice = layout.layoutKind == LayoutKind::Lattice;
            const auto tableCell = [](const Statement* c) { return c && TableStrips::tableOnly(*c); };
            const auto plotCell = [&](const Statement* c) { return c && !legend(c) && !TableStrips::tableOnly(*c); };
            const auto cellAt = [&](bool inColumn, std::size_t k, std::size_t i) {
                return inColumn ? at[i * columns + k] : at[k * columns + i];
            };
            const auto holds = [&](bool inColumn, std::size_t k, auto&& kind) {
                for (std::size_t i = 0; i < (inColumn ? rows : columns); ++i)
                    if (kind(cellAt(inColumn, k, i))) return true;
                return false;
            };
            const auto tablesOnly = [&](bool inColumn, std::size_t k) {
                return lattice && holds(inColumn, k, tableCell) && !holds(inColumn, k, plotCell);
            };
            std::vector<double> widths(columns, 0);
            std::vector<char> fixedColumn(columns, 0);  // a width of its own (a legend with no entries: 0)
            std::size_t flexibleColumns = 0;
            double fixedWidth = 0;
            for (std::size_t c = 0; c < columns; ++c) {
                bool legendsOnly = true;
                double widest = 0;
                for (std::size_t r = 0; r < rows; ++r) {
                    const Statement* cell = at[r * columns + c];
                    if (!cell) continue;
                    legendsOnly = legendsOnly && legend(cell);
                    if (legend(cell)) widest = std::max(widest, legendCellSize(*cell, box.w / 3).first);
                }
                // A column of axis tables beside the plots: as wide as a column of numbers.
                if (legendsOnly && columns > 1) {
                    widths[c] = std::min(widest, box.w / 3);
                    fixedWidth += widths[c];
                    fixedColumn[c] = 1;
                } else if (tablesOnly(true, c) && columns > 1) {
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
            // The overlays of a column share their x axis (range and left edge) in a lattice of
            // one column, and where rows of axis tables stand below a column's plot; rows holding
            // only axis tables take the height of their lines of text.
            std::vector<char> shareX(columns, 0);
            for (std::size_t c = 0; c < columns; ++c)
                shareX[c] = lattice && (columns == 1 || (holds(true, c, plotCell) && holds(true, c, tableCell)));
            std::vector<double> heights(rows, 0);
            std::size_t flexible = 0;
            double fixed = 0;
            for (std::size_t r = 0; r < rows; ++r) {
                // A row of legends only is as high as its legends.
                bool legendsOnly = rows > 1;
                double tallest = 0, tableDepth = 0;
                for (std::size_t c = 0; c < columns; ++c) {
                    const Statement* cell = at[r * columns + c];
                    if (!cell) continue;
                    legendsOnly = legendsOnly && legend(cell);
                    if (legend(cell)) tallest = std::max(tallest, legendCellSize(*cell, widths[c]).second);
                    if (tableCell(cell))
                        tableDepth = std::max(tableDepth, 4 + 14 * static_cast<double>(strips_.tableLines(*cell)) +
                                                              strips_.tableHeaderRoom(*cell).top);
                }
                if (tablesOnly(false, r) && (rows > 1 || columns == 1)) {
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
            std::vector<OverlayShare> shares(columns);
            for (const LayoutGrid::Cell& c : grid.cells)
                if (shareX[static_cast<std::size_t>(c.column)])
                    measureShared(layout, *c.statement, box, shares[static_cast<std::size_t>(c.column)]);
            // Columns of axis tables beside the plot of a row of a lattice, on either side, are
            // drawn after it: their values stand at the heights of the plot's area and scale.
            // Their headers stand beyond their headings: every cell of the row leaves them room.
            std::vector<char> beside(rows, 0);
            std::vector<TableStrips::HeaderRoom> heads(rows);
            for (std::size_t r = 0; r < rows; ++r) {
                beside[r] = lattice && columns > 1 && holds(false, r, plotCell) && holds(false, r, tableCell);
                for (std::size_t c = 0; beside[r] && c < columns; ++c)
                    if (tableCell(at[r * columns + c])) {
                        const TableStrips::HeaderRoom room = strips_.tableHeaderRoom(*at[r * columns + c]);
                        heads[r].top = std::max(heads[r].top, room.top);
                        heads[r].foot = std::max(heads[r].foot, room.foot);
                    }
            }
            // Each cell in its place: right of the columns and below the rows before it.
            const auto placed = [&](const LayoutGrid::Cell& place) {
                const auto r = static_cast<std::size_t>(place.row), across = static_cast<std::size_t>(place.column);
                double x = box.x, y = box.y;
                for (std::size_t c = 0; c < across; ++c) x += widths[c];
                for (std::size_t k = 0; k < r; ++k) y += heights[k];
                return Box{x, y + heads[r].top, widths[across], heights[r] - heads[r].top - heads[r].foot};
            };
            const auto column = [&](const LayoutGrid::Cell& place) {
                return beside[static_cast<std::size_t>(place.row)] && tableCell(place.statement);
            };
            std::vector<Box> rowPlot(rows);
            std::vector<Scale> rowY(rows);
            for (const LayoutGrid::Cell& place : grid.cells) {
                if (column(place)) continue;
                const auto c = static_cast<std::size_t>(place.column), r = static_cast<std::size_t>(place.row);
                drawCell(layout, *place.statement, placed(place), shareX[c] ? &shares[c] : nullptr);
                if (beside[r] && plotCell(place.statement)) {
                    rowPlot[r] = overlay_.lastPlot();
                    rowY[r] = overlay_.lastPlotY();
                }
            }
            for (const LayoutGrid::Cell& place : grid.cells) {
                if (!column(place)) continue;
                const auto r = static_cast<std::size_t>(place.row);
                OverlayShare share;
                share.vertical = true;
                share.top = rowPlot[r].y;
                share.height = rowPlot[r].h;
                share.plotY = &rowY[r];
                drawCell(layout, *place.statement, placed(place), &share);
            }
            return;
        }
        default: {
            std::vector<const Statement*> plots;
            for (const Statement& c : layout.children) plots.push_back(&c);
            overlay_.draw(layout, plots, box, nullptr, "");
        }
    }
}

void GraphDrawer::measureShared(const Statement& lattice, const Statement& cell, const Box& box, OverlayShare& into) {
    if (cell.keyword == Keyword::DiscreteLegend || cell.keyword == Keyword::ContinuousLegend) return;
    if (cell.keyword == Keyword::Layout && cell.layoutKind == LayoutKind::Overlay) {
        std::vector<const Statement*> plots;
        for (const Statement& c : cell.children) plots.push_back(&c);
        overlay_.measureShared(cell, plots, box, into);
    } else if (cell.keyword != Keyword::Layout) {
        overlay_.measureShared(lattice, {&cell}, box, into);
    }
}

void GraphDrawer::drawCell(const Statement& lattice, const Statement& cell, const Box& box, OverlayShare* share) {
    if (cell.keyword == Keyword::DiscreteLegend || cell.keyword == Keyword::ContinuousLegend) {
        drawLegendCell(cell, box);
    } else if (cell.keyword == Keyword::Layout && cell.layoutKind == LayoutKind::Overlay) {
        std::vector<const Statement*> plots;
        for (const Statement& c : cell.children) plots.push_back(&c);
        overlay_.draw(cell, plots, box, nullptr, "", share);
    } else if (cell.keyword == Keyword::Layout) {
        drawLayout(cell, box);
    } else {
        overlay_.draw(lattice, {&cell}, box, nullptr, "", share);
    }
}

// A panel page draws each cell's overlay, and measures the room of its axes, on the cell's page.
PanelDrawer::Parts GraphDrawer::panelParts() {
    PanelDrawer::Parts parts;
    parts.overlay = [this](const Statement& proto, const std::vector<const Statement*>& content, const Box& box,
                           const Mask& rows, const std::string& header, OverlayPage& page) {
        overlay_.draw(proto, content, box, rows, header, nullptr, &page);
    };
    parts.measure = [this](const Statement& proto, const std::vector<const Statement*>& content, const Box& box,
                           const Mask& rows, const std::string& header, OverlayPage& page) {
        return overlay_.measure(proto, content, box, rows, header, page);
    };
    return parts;
}

// An overlay draws its inside legends and the boxes of elements not drawn by the parts here,
// and leaves out the plots the renderer skipped.
OverlayDrawer::Parts GraphDrawer::overlayParts() {
    OverlayDrawer::Parts parts;
    parts.drawInsideLegends = [this](const std::vector<const Statement*>& statements, const Box& plot) {
        drawInsideLegends(statements, plot);
    };
    parts.placeholder = [this](const std::string& name, double x, double y, bool fromRight) {
        placeholder(name, x, y, fromRight);
    };
    parts.skipped = [this](const Statement& plot) { return skipped(plot); };
    parts.drewPlot = [this](const Statement& plot, const std::vector<LegendEntry>& legend, std::size_t from, std::size_t to) {
        drawnPlots_[&plot].push_back({legend, from, to});
    };
    parts.graphDataNotes = [this]() -> const std::vector<const Statement*>& { return dataNotes_; };
    return parts;
}

}  // namespace minihost::output::draw::drawer
