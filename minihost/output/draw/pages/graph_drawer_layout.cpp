#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "minihost/output/draw/axes/axis_table_look.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/pages/grid_layout.h"

namespace minihost::output::draw::drawer {

namespace {

// A cell of a grid as the grid engine measures it: what it holds, and for axis tables the depth
// of their lines and the room of their headers.
GridCell gridCell(const TableStrips& strips, const LayoutGrid::Cell& place) {
    GridCell cell;
    cell.column = static_cast<std::size_t>(place.column);
    cell.row = static_cast<std::size_t>(place.row);
    const tmpl::Statement& s = *place.statement;
    if (s.keyword == tmpl::Keyword::DiscreteLegend || s.keyword == tmpl::Keyword::ContinuousLegend) {
        cell.kind = GridCellKind::Legend;
    } else if (TableStrips::tableOnly(s)) {
        cell.kind = GridCellKind::Table;
        const TableStrips::HeaderRoom room = strips.tableHeaderRoom(s);
        cell.tableDepth = 4 + 14 * static_cast<double>(strips.tableLines(s)) + room.top;
        cell.headTop = room.top;
        cell.headFoot = room.foot;
    }
    return cell;
}

}  // namespace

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
            ctx_.noteItemsAsked(layout.items);
            if (described->columnsOption) ctx_.noteOptionRead(*described->columnsOption);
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
            // The cells measured as the grid engine reads them, then sized and placed by it.
            GridRequest request;
            request.box = box;
            request.columns = static_cast<std::size_t>(grid.columns);
            request.rows = static_cast<std::size_t>(grid.rows);
            request.lattice = layout.layoutKind == LayoutKind::Lattice;
            for (const LayoutGrid::Cell& c : grid.cells)
                request.cells.push_back(gridCell(strips_, c));
            request.legendSize = [&](std::size_t cell, double width) { return legendCellSize(*grid.cells[cell].statement, width); };
            const GridPlan plan = layOutGrid(request);
            std::vector<OverlayShare> shares(request.columns);
            for (const LayoutGrid::Cell& c : grid.cells)
                if (plan.shareX[static_cast<std::size_t>(c.column)])
                    measureShared(layout, *c.statement, box, shares[static_cast<std::size_t>(c.column)]);
            // Columns of axis tables beside the plot of a row of a lattice, on either side, are
            // drawn after it: their values stand at the heights of the plot's area and scale.
            std::vector<Box> rowPlot(request.rows);
            std::vector<Scale> rowY(request.rows);
            for (std::size_t i = 0; i < grid.cells.size(); ++i) {
                const GridCell& cell = request.cells[i];
                if (plan.drawnAfter(cell)) continue;
                drawCell(layout, *grid.cells[i].statement, plan.boxes[i], plan.shareX[cell.column] ? &shares[cell.column] : nullptr);
                if (plan.beside[cell.row] && cell.kind == GridCellKind::Plot) {
                    rowPlot[cell.row] = overlay_.lastPlot();
                    rowY[cell.row] = overlay_.lastPlotY();
                }
            }
            for (std::size_t i = 0; i < grid.cells.size(); ++i) {
                const GridCell& cell = request.cells[i];
                if (!plan.drawnAfter(cell)) continue;
                OverlayShare share;
                share.vertical = true;
                share.top = rowPlot[cell.row].y;
                share.height = rowPlot[cell.row].h;
                share.plotY = &rowY[cell.row];
                drawCell(layout, *grid.cells[i].statement, plan.boxes[i], &share);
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
