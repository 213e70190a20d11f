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
                // A column of axis tables beside the plot of a one-row lattice: as wide as a
                // column of numbers.
                const bool tables = rows == 1 && layout.layoutKind == LayoutKind::Lattice && at[c] && TableStrips::tableOnly(*at[c]);
                if (legendsOnly && columns > 1) {
                    widths[c] = std::min(widest, box.w / 3);
                    fixedWidth += widths[c];
                    fixedColumn[c] = 1;
                } else if (tables && columns > 1) {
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
            // One column of overlays shares its x axis (range and left edge); rows holding
            // only axis tables take the height of a line of text.
            const bool shareX = columns == 1 && layout.layoutKind == LayoutKind::Lattice;
            std::vector<double> heights(rows, 0);
            std::size_t flexible = 0;
            double fixed = 0;
            for (std::size_t r = 0; r < rows; ++r) {
                // A row of legends only is as high as its legends.
                bool legendsOnly = rows > 1;
                double tallest = 0;
                for (std::size_t c = 0; c < columns; ++c) {
                    const Statement* cell = at[r * columns + c];
                    if (!cell) continue;
                    legendsOnly = legendsOnly && legend(cell);
                    if (legend(cell)) tallest = std::max(tallest, legendCellSize(*cell, widths[c]).second);
                }
                if (shareX && TableStrips::tableOnly(*at[r])) {
                    heights[r] = 4 + 14 * static_cast<double>(strips_.tableLines(*at[r])) + strips_.tableHeaderRoom(*at[r]).top;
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
            OverlayShare share;
            share.measure = true;
            if (shareX)
                for (const LayoutGrid::Cell& c : grid.cells) drawCell(layout, *c.statement, box, &share);
            share.measure = false;
            // The headers of columns of axis tables beside the plot of a one-row lattice stand
            // beyond their headings: every cell of the row leaves them that room.
            const bool besidePlot = rows == 1 && layout.layoutKind == LayoutKind::Lattice && !shareX;
            TableStrips::HeaderRoom heads;
            if (besidePlot)
                for (const LayoutGrid::Cell& place : grid.cells) {
                    if (!TableStrips::tableOnly(*place.statement)) continue;
                    const TableStrips::HeaderRoom r = strips_.tableHeaderRoom(*place.statement);
                    heads.top = std::max(heads.top, r.top);
                    heads.foot = std::max(heads.foot, r.foot);
                }
            // Each cell in its place: right of the columns and below the rows before it.
            const auto placed = [&](const LayoutGrid::Cell& place) {
                const auto r = static_cast<std::size_t>(place.row), across = static_cast<std::size_t>(place.column);
                double x = box.x, y = box.y;
                for (std::size_t c = 0; c < across; ++c) x += widths[c];
                for (std::size_t k = 0; k < r; ++k) y += heights[k];
                return besidePlot ? Box{x, y + heads.top, widths[across], heights[r] - heads.top - heads.foot}
                                  : Box{x, y, widths[across], heights[r]};
            };
            // Columns of axis tables beside the plot of a one-row lattice, on either side, are
            // drawn after it: their values stand at the heights of the plot's area and scale.
            const bool plotInRow = std::any_of(grid.cells.begin(), grid.cells.end(),
                                               [](const LayoutGrid::Cell& c) { return !TableStrips::tableOnly(*c.statement); });
            const auto column = [&](const LayoutGrid::Cell& place) {
                return besidePlot && plotInRow && TableStrips::tableOnly(*place.statement);
            };
            for (const LayoutGrid::Cell& place : grid.cells) {
                if (column(place)) continue;
                drawCell(layout, *place.statement, placed(place), shareX ? &share : nullptr);
            }
            for (const LayoutGrid::Cell& place : grid.cells) {
                if (!column(place)) continue;
                OverlayShare beside;
                beside.vertical = true;
                beside.top = overlay_.lastPlot().y;
                beside.height = overlay_.lastPlot().h;
                beside.plotY = &overlay_.lastPlotY();
                drawCell(layout, *place.statement, placed(place), &beside);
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

void GraphDrawer::drawCell(const Statement& lattice, const Statement& cell, const Box& box, OverlayShare* share) {
    if (cell.keyword == Keyword::DiscreteLegend || cell.keyword == Keyword::ContinuousLegend) {
        if (!share || !share->measure) drawLegendCell(cell, box);
    } else if (cell.keyword == Keyword::Layout && cell.layoutKind == LayoutKind::Overlay) {
        std::vector<const Statement*> plots;
        for (const Statement& c : cell.children) plots.push_back(&c);
        overlay_.draw(cell, plots, box, nullptr, "", share);
    } else if (cell.keyword == Keyword::Layout) {
        if (!share || !share->measure) drawLayout(cell, box);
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
    parts.graphDataNotes = [this]() -> const std::vector<const Statement*>& { return dataNotes_; };
    return parts;
}

}  // namespace minihost::output::draw::drawer
