// What the overlay of a panel cell reads of the page it stands on: the cell's axes and the room
// they take, the rows fixing its ranges, what the page's cells share (their domain shapes and
// scales, their axis setups), the domain of summing plots, its inset and its header. A plain
// overlay has no page.
#pragma once
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "minihost/output/draw/axes/axis_drawer.h"
#include "minihost/output/draw/base/draw_box.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/legends/inset_drawer.h"

namespace minihost::output::draw::drawer {

// The rows an overlay takes; null: every row.
using Mask = std::shared_ptr<const RowSet>;

// The axes of a panel cell. The cells of a page share their axes: the plot areas are worked out
// over the whole page, and only the cells along its outer edge show tick texts and axis labels
// (x: the bottom cell of each column, x2: the top one, y: the first cell of each row, y2: the
// last).
struct PanelAxes {
    bool active = false;
    bool x = true, y = true, x2 = true, y2 = true;  // the sides whose texts this cell shows
    // The cell stands in an odd column (row) of its page, counted from 0: its X (Y) axes show
    // the parts altDisplay= and altDisplaySecondary= name.
    bool altColumn = false, altRow = false;
    // The cell to the left in the same row shows its X tick texts level with this cell's, its
    // plot area starting this far (picture x) before this one's.
    bool xTextsBesideLeft = false;
    double xBesideLeftPitch = 0;
    // How far left and right the turned X tick texts may run (picture x): not into the box of a
    // cell standing lower in a column beside, under which they would run when this cell has no
    // cell below (its header, drawn later, would cover them); else as far as the page's edge.
    double xTextsLeftEnd = -std::numeric_limits<double>::infinity();
    double xTextsRightEnd = std::numeric_limits<double>::infinity();
    Box plot;
};

// The room a cell's axes take on each side of its plot area (their tick texts and labels).
struct PanelRoom {
    double left = 0, bottom = 0, right = 0, top = 0;
};

// Whether an overlay whose cell has these axes shows the tick texts and label of that axis
// (outside a panel page: every one).
inline bool axisTexts(const PanelAxes& cell, bool isX, bool secondary) {
    if (!cell.active) return true;
    return isX ? (secondary ? cell.x2 : cell.x) : (secondary ? cell.y2 : cell.y);
}

// The cells of one panel page share the shapes over every row that fix their axes (when no row
// or column shares a range of its own): made for the first cell, reused by the others.
struct SharedDomain {
    const tmpl::Statement* layout = nullptr;
    std::vector<const tmpl::Statement*> statements;
    std::vector<PlotShapes> domain;
    Scale sx, sy, sx2, sy2;
};

class OverlayPage {
public:
    virtual ~OverlayPage() = default;

    // The axes of the cell.
    virtual const PanelAxes& axes() const = 0;
    // The rows fixing the cell's x and y ranges; null: as the page's cells share them.
    virtual const Mask& domainX() const = 0;
    virtual const Mask& domainY() const = 0;
    // The rows the ranges the page's cells share are taken over: those falling in a cell of
    // some page (a row whose class values have no cell, a missing class value left out, shows
    // in none); null: every row.
    virtual const Mask& domainRows() const = 0;
    // The rows of each cell of the page.
    virtual const std::vector<Mask>& cellRows() const = 0;
    // The domain the page's cells share (null until its first cell made it), and making it.
    virtual const SharedDomain* sharedDomain() const = 0;
    virtual void shareDomain(std::unique_ptr<SharedDomain> domain) = 0;
    // Whether a plot sums its rows (its domain is that of each cell's shapes together), and
    // that domain over the cells holding a row of `within` (null: every cell).
    virtual bool sumsRows(const tmpl::Statement& plot) const = 0;
    virtual PlotShapes sumDomain(const tmpl::Statement& plot, const RowSet* within, std::size_t rank, bool cycle,
                                 const std::vector<const tmpl::Statement*>& statements) = 0;
    // An axis's setup, read once a page.
    virtual AxisSetup axisSetup(const tmpl::Statement& layout, const char* axis, bool categoryWanted) = 0;
    // The cell's inset (drawn in its plot area), and its header drawn in the strip above it.
    virtual const InsetBox& inset() const = 0;
    virtual void drawHeader(const std::string& text, const Box& strip) = 0;
    // How deep the strip over the cell is (its header's lines).
    virtual double headerDepth() const = 0;
};

}  // namespace minihost::output::draw::drawer
