/*
 * Divides a box among the parts of a layout and passes each part on to be drawn. drawLayout picks
 * the scheme by layout kind: panels, a grid of cells, or one overlay of the children. Grid cells
 * go through drawCell, which calls drawLayout again for nested layouts, so layouts can be nested.
 * A lattice of one column visits its cells twice, first to measure the shared x axis and then to
 * draw, with one OverlayShare carrying the findings between the passes.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "minihost/output/draw/graph_drawer_impl.h"

namespace minihost::output::draw::drawer {

using nlohmann::json;
using tmpl::Keyword;
using tmpl::LayoutKind;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;

void GraphDrawer::drawLayout(const Statement& layout, const Box& box) {
    switch (layout.layoutKind) {
        case LayoutKind::DataPanel:
        case LayoutKind::DataLattice: drawPanels(layout, box); return;
        case LayoutKind::Lattice:
        case LayoutKind::Gridded: {
            std::vector<const Statement*> cells;
            std::vector<const Statement*> loose;
            for (const Statement& c : layout.children) {
                // Nested layouts and plots take a grid place each; other children, discrete
                // legends among them, take none.
                if (c.keyword == Keyword::Layout) cells.push_back(&c);
                else if (c.info().cls == tmpl::StatementClass::Plot && c.keyword != Keyword::DiscreteLegend)
                    cells.push_back(&c);
            }
            if (cells.empty()) return;
            // At least one column, as the divisions below need; rows round up, so 5 cells in 2
            // columns give 3 rows.
            const std::size_t columns =
                static_cast<std::size_t>(std::max(1.0, ctx_.number(layout, "columns").value_or(1)));
            const std::size_t rows = (cells.size() + columns - 1) / columns;
            const double w = box.w / static_cast<double>(columns);
            // One column of overlays shares its x axis (range and left edge); rows holding
            // only axis tables take the height of a line of text.
            const bool shareX = columns == 1 && layout.layoutKind == LayoutKind::Lattice;
            // Zero marks a row whose height is not fixed yet; the loop after the count fills it
            // in.
            std::vector<double> heights(rows, 0);
            std::size_t flexible = 0;
            double fixed = 0;
            for (std::size_t r = 0; r < rows; ++r) {
                // Indexing cells by row holds here because shareX implies a single column.
                if (shareX && tableOnly(*cells[r])) {
                    heights[r] = 18;
                    fixed += 18;
                } else {
                    ++flexible;
                }
            }
            // With a box 300 high and one table row among three, the other two get (300 - 18) / 2
            // = 141 each. The floor at zero keeps heights from going negative in a very low box.
            const double each = flexible ? std::max(0.0, box.h - fixed) / static_cast<double>(flexible) : 0;
            for (double& h : heights)
                if (h == 0) h = flexible ? each : box.h / static_cast<double>(rows);
            OverlayShare share;
            // Every cell has to be measured before the first is drawn, since a lower cell may
            // widen the range or the left edge the upper ones must use.
            share.measure = true;
            if (shareX)
                for (const Statement* c : cells) drawCell(layout, *c, box, &share);
            share.measure = false;
            double y = box.y;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const std::size_t r = i / columns;
                const Box cell{box.x + w * static_cast<double>(i % columns), y, w, heights[r]};
                drawCell(layout, *cells[i], cell, shareX ? &share : nullptr);
                // The top edge moves down after the last column only, so cells of one row share
                // it.
                if (i % columns == columns - 1) y += heights[r];
            }
            return;
        }
        default: {
            std::vector<const Statement*> plots;
            for (const Statement& c : layout.children) plots.push_back(&c);
            drawOverlay(layout, plots, box, nullptr, "");
        }
    }
}

// True for an overlay holding axis tables and nothing else drawn.
bool GraphDrawer::tableOnly(const Statement& cell) {
    // Children that are not plots don't count either way, and an overlay without any plot gives
    // false, so it keeps a flexible height.
    if (cell.keyword != Keyword::Layout || cell.layoutKind != LayoutKind::Overlay) return false;
    bool any = false;
    for (const Statement& c : cell.children) {
        if (c.info().cls != tmpl::StatementClass::Plot) continue;
        if (c.keyword != Keyword::AxisTable) return false;
        any = true;
    }
    return any;
}

// A bare plot is drawn as an overlay of its own, with the lattice standing in as the layout its
// options are read from.
void GraphDrawer::drawCell(const Statement& lattice, const Statement& cell, const Box& box, OverlayShare* share) {
    if (cell.keyword == Keyword::Layout && cell.layoutKind == LayoutKind::Overlay) {
        std::vector<const Statement*> plots;
        for (const Statement& c : cell.children) plots.push_back(&c);
        drawOverlay(cell, plots, box, nullptr, "", share);
    } else if (cell.keyword == Keyword::Layout) {
        // Nested layouts take no part in the shared axis. Drawing them in the measuring pass as
        // well would put them on the picture twice.
        if (!share || !share->measure) drawLayout(cell, box);
    } else {
        drawOverlay(lattice, {&cell}, box, nullptr, "", share);
    }
}

}  // namespace minihost::output::draw::drawer
