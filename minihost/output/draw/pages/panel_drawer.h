// Panel pages: the cells of a data panel or data lattice laid out in a grid, each an overlay of
// the prototype's plots over the rows of its class values, with the cells' shared axes along the
// page's edges and their headers (over each cell, or along the columns and rows of a lattice).
// The overlay of each cell reads the page through OverlayPage: a value made for the cell, holding
// its own axes, ranges and inset, and reading what the page's cells share from the page.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "minihost/output/draw/axes/axis_drawer.h"
#include "minihost/output/draw/base/draw_box.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/legends/inset_drawer.h"
#include "minihost/output/draw/pages/overlay_page.h"
#include "minihost/output/draw/context/panel_page.h"

namespace minihost::output::draw::drawer {

// The lines of a panel header as it fits `width`: whole on one line; else its values alone
// (kHeaderShorter) in a smaller size, down to a readable one; else those values on lines broken
// between words. `st.size` is set to the size drawn.
std::vector<std::string> headerLines(const std::string& text, TextStyle& st, double width);
// The smallest size a header is drawn in (px), and the step from line to line per px of size.
inline constexpr double kReadableHeader = 7, kHeaderLineStep = 1.15;
// The depth of a header strip holding `lines` lines of that size (one line: 13).
double headerStripDepth(std::size_t lines, double size);

class PanelDrawer {
public:
    // What a page needs of the other parts: the overlay of a cell (its prototype's statements
    // over its rows, in `box`, on this page), and the room the axes of that overlay take.
    struct Parts {
        std::function<void(const tmpl::Statement& proto, const std::vector<const tmpl::Statement*>& content,
                           const Box& box, const Mask& rows, const std::string& header, OverlayPage& page)>
            overlay;
        std::function<PanelRoom(const tmpl::Statement& proto, const std::vector<const tmpl::Statement*>& content,
                                const Box& box, const Mask& rows, const std::string& header, OverlayPage& page)>
            measure;
    };

    PanelDrawer(const DrawContext& ctx, Figure& fig, Parts parts) : ctx_(ctx), fig_(fig), parts_(std::move(parts)) {}

    // Draws the cells of the panel layout in `box`, as the renderer worked out its page (null:
    // none).
    void draw(const tmpl::Statement& layout, const Box& box, const PanelPage* panels);

private:
    const DrawContext& ctx_;
    Figure& fig_;
    Parts parts_;

    const tmpl::Statement* panelLayout_ = nullptr;  // the panel layout whose cells are being drawn
    // The domain the cells of the page being drawn share (see SharedDomain).
    std::unique_ptr<SharedDomain> panelDomain_;
    // The rows falling in a cell of some page of the panel being drawn (null: every row), and
    // them worked out from the class columns `cols` of `panels`.
    Mask domainRows_;
    Mask rowsInCells(const PanelPage& panels, const std::vector<int>& cols) const;
    // The axis setups of the panel page being drawn: every cell reads the same axis options
    // (a tick list of thousands of shared categories among them), so each is read once a page.
    struct PageAxisSetup {
        const tmpl::Statement* layout = nullptr;
        std::string axis;
        bool categoryWanted = false;
        AxisSetup setup;
    };
    std::vector<PageAxisSetup> pageAxisSetups_;
    // The rows of every panel cell drawn (set while a panel layout's cells are drawn), and the
    // domain shapes of summing plots worked out over them once per panel layout.
    std::vector<Mask> panelCells_;
    std::vector<std::pair<const tmpl::Statement*, PlotShapes>> panelSums_;
    // How panel headers look (headerLabelAttrs=, headerBackgroundColor=).
    TextStyle headerText_;
    double headerDepth_ = 14;  // of the strip over each cell of the page
    uint32_t headerFill_ = 0xE6E9EE;
    bool headerBorder_ = true;
    // `turned`: read downwards along a strip at the side (upwards with `upwards`).
    void panelHeader(const std::string& text, const Box& strip, bool turned, bool upwards = false);

    // What the page's cells share: the domain, the summing plots' domains, the axis setups.
    bool sumsRows(const tmpl::Statement& plot) const;
    PlotShapes sumDomain(const tmpl::Statement& plot, const RowSet* within, std::size_t rank, bool cycle,
                         const std::vector<const tmpl::Statement*>& statements);
    AxisSetup axisSetup(const tmpl::Statement& layout, const char* axis, bool categoryWanted);

    // What the overlay of one cell reads of the page: the cell's own axes, the rows fixing its
    // x and y ranges (null: as the page's cells share them) and its inset, and through the page
    // what its cells share.
    class CellPage : public OverlayPage {
    public:
        CellPage(PanelDrawer& page, PanelAxes axes, Mask domainX, Mask domainY, InsetBox inset)
            : page_(page), axes_(axes), domainX_(std::move(domainX)), domainY_(std::move(domainY)), inset_(std::move(inset)) {}
        const PanelAxes& axes() const override { return axes_; }
        const Mask& domainX() const override { return domainX_; }
        const Mask& domainY() const override { return domainY_; }
        const Mask& domainRows() const override { return page_.domainRows_; }
        const SharedDomain* sharedDomain() const override { return page_.panelDomain_.get(); }
        void shareDomain(std::unique_ptr<SharedDomain> domain) override { page_.panelDomain_ = std::move(domain); }
        bool sumsRows(const tmpl::Statement& plot) const override { return page_.sumsRows(plot); }
        PlotShapes sumDomain(const tmpl::Statement& plot, const RowSet* within, std::size_t rank, bool cycle,
                             const std::vector<const tmpl::Statement*>& statements) override {
            return page_.sumDomain(plot, within, rank, cycle, statements);
        }
        AxisSetup axisSetup(const tmpl::Statement& layout, const char* axis, bool categoryWanted) override {
            return page_.axisSetup(layout, axis, categoryWanted);
        }
        const InsetBox& inset() const override { return inset_; }
        void drawHeader(const std::string& text, const Box& strip) override { page_.panelHeader(text, strip, false); }
        double headerDepth() const override { return page_.headerDepth_; }

    private:
        PanelDrawer& page_;
        PanelAxes axes_;
        Mask domainX_, domainY_;
        InsetBox inset_;
    };

    struct PanelCell {
        Mask mask;
        std::string header;
        int64_t column = 0, row = 0;
        // A lattice cell's places among the page's column and row values, and the rows whose
        // ranges its x and y axes share (null: as the layout's data ranges say).
        int64_t latticeColumn = 0, latticeRow = 0;
        Mask domainX, domainY;
        Box box;  // the room of the cell's overlay, its axes' texts included
        PanelAxes axes;
    };
    // Which cells show which axes, and the room of those axes (measured on the cells showing
    // them; `rowsOfRanges` gives the rows fixing a cell's x and y ranges). With a header over
    // each cell, every cell shows its own x2 axis.
    PanelRoom panelAxesRoom(const tmpl::Statement& proto, const std::vector<const tmpl::Statement*>& content,
                            std::vector<PanelCell>& cells, const Box& measureBox, bool cellHeaders,
                            const std::function<std::pair<Mask, Mask>(const PanelCell&)>& rowsOfRanges);
    // Places the cells in a grid of `columns` x `rows` inside `grid`: plot areas of one size,
    // the axes' room once along the outer edges, `cellHeader` above each plot area.
    // `columnGap` and `rowGap` apart.
    static constexpr double kPanelGap = 10;
    static void placePanelCells(std::vector<PanelCell>& cells, const Box& grid, int64_t columns, int64_t rows,
                                double cellHeader, const PanelRoom& room, double columnGap, double rowGap);

    // The headers of a lattice: along its columns (columnHeaders= top, the default, bottom or
    // both) and its rows (rowHeaders= right, the default, left or both), in strips at the edges
    // of the layout.
    struct LatticeHeaders {
        bool lattice = false;
        int columnVar = -1, rowVar = -1;  // the class variables' places among a cell's values
        bool top = false, bottom = false, left = false, right = false;
        double columnStrip = 14, rowStrip = 14;  // depths of the strips (more lines: deeper)
        Box grid(const Box& box) const;  // the room the strips leave the cells
    };
    static LatticeHeaders latticeHeaders(const tmpl::Statement& layout, std::size_t classVars, bool noHeaders,
                                         const DrawContext& ctx);
    void drawLatticeHeaders(const LatticeHeaders& heads, const std::vector<PanelCell>& cells, const Box& box,
                            const std::vector<std::string>& names, bool valuesOnly,
                            const std::vector<std::string>& columnValues, const std::vector<std::string>& rowValues);

    // The cells of a page, and the values of a lattice's columns and rows in the order met.
    struct PageCells {
        std::vector<PanelCell> cells;
        std::vector<std::string> latticeColumns, latticeRows;
    };
    PageCells pageCells(const PanelPage& panels, const std::vector<int>& cols, const std::vector<std::string>& names,
                        const LatticeHeaders& heads, bool valuesOnly, bool noHeaders) const;
    void readHeaderLook(const tmpl::Statement& layout);
    // In a lattice a row or column shares the range of the whole lattice row or column (with
    // rowDataRange= or columnDataRange=union): each cell's domainY or domainX.
    void shareLatticeRanges(std::vector<PanelCell>& cells, const LatticeHeaders& heads, const std::vector<int>& cols,
                            const std::vector<std::string>& latticeColumns, const std::vector<std::string>& latticeRows,
                            bool rowUnion, bool columnUnion) const;

    InsetBox panelInset(const tmpl::Statement& layout, const RowSet& mask) const;
    int64_t firstRow(const RowSet& cell) const;
    // Each drawn cell's runs of rows (cellOfRow: a row's cell, -1 none).
    std::vector<std::vector<RowSet::Run>> panelRows(const std::vector<int>& cols,
                                                     const std::function<int64_t(int64_t)>& cellOfRow,
                                                     std::size_t cells) const;
};

}  // namespace minihost::output::draw::drawer
