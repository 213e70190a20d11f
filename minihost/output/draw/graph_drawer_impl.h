// The drawer of one graph: resolves a template's statements into a figure. One class whose
// members are defined by element across the drawer_*.cpp units beside graph_drawer.cpp.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

#include "minihost/output/draw/annotation_drawer.h"
#include "minihost/output/draw/axis_drawer.h"
#include "minihost/output/draw/display_text.h"
#include "minihost/output/draw/draw_box.h"
#include "minihost/output/draw/draw_context.h"
#include "minihost/output/draw/figure.h"
#include "minihost/output/draw/graph_drawer.h"
#include "minihost/output/draw/inset_drawer.h"
#include "minihost/output/draw/legend_drawer.h"
#include "minihost/output/draw/not_drawn.h"
#include "minihost/output/draw/page_texts.h"
#include "minihost/output/draw/panel_cells.h"
#include "minihost/output/draw/shape_drawer.h"
#include "minihost/output/draw/table_strips.h"
#include "minihost/output/draw/text_fit.h"

namespace minihost::output::draw::drawer {

// Names every unit of the drawer uses.
using nlohmann::json;
using tmpl::Keyword;
using tmpl::LayoutKind;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;


// A panel header as it fits `width`: whole, else its values alone (kHeaderShorter) in a
// smaller size if need be and at last each shortened alike; `st` gets the size drawn.
std::string headerFit(const std::string& text, TextStyle& st, double width);
// Where a text shape whose point lies at `p` is drawn, and its look (`st`).
Point shapeTextAt(const Shape& s, Point p, TextStyle& st);

class GraphDrawer {
    using Keyword = tmpl::Keyword;
    using Statement = tmpl::Statement;
    using Value = tmpl::Value;

public:
    GraphDrawer(const GraphInput& in, const DrawContext& ctx, Figure& fig) : in_(in), ctx_(ctx), fig_(fig) {}

    void draw(const Statement& graph, double width, double height);

    static bool legendsOnly(const Statement& block);

    void placeholder(const std::string& name, double x, double y, bool fromRight);

    // After draw(): lists in the figure the options of the drawn statements that no part of the
    // drawing looked at (`reads`: what it did look at), the plot and drawing statements it did
    // not look at, and those drawn empty because their computed values are missing.
    void listNotDrawn(const Statement& graph, const tmpl::OptionReadLog& reads) {
        draw::drawer::listNotDrawn(ctx_, fig_, graph, reads, [this](const Statement& s) { return skipped(s); });
    }

private:
    const GraphInput& in_;
    const DrawContext& ctx_;
    Figure& fig_;
    const Statement* graph_ = nullptr;
    std::vector<const Statement*> skipped_;

    void mapSkips(const Statement& graph);
    bool skipped(const Statement& s) const;

    // The titles and footnotes, drawn by their own part.
    PageTexts texts_{ctx_, fig_};

    // ---- legends

    // The legends, drawn by their own part from the entries of the plots they name.
    LegendDrawer legends_{ctx_, fig_, legendSources()};
    LegendDrawer::Sources legendSources();

    const Statement* parentLayout(const Statement& plot) const;
    bool cycles(const Statement& plot) const;
    std::size_t plotRank(const Statement& plot) const;
    static bool isDataPlot(const Statement& s);

    void drawLegends(Box& area) { legends_.drawOutside(*graph_, area); }
    void drawInsideLegends(const std::vector<const Statement*>& statements, const Box& plot) {
        legends_.drawInside(*graph_, statements, plot);
    }
    void drawLegendCell(const Statement& legend, const Box& cell) { legends_.drawCell(*graph_, legend, cell); }
    std::pair<double, double> legendCellSize(const Statement& legend, double width) {
        return legends_.cellSize(*graph_, legend, width);
    }

    // ---- insets

    // The insets, read and drawn by their own part.
    InsetDrawer insets_{ctx_, fig_};

    // ---- annotations

    // The drawing statements, drawn by their own part.
    using Spaces = AnnotationDrawer::Spaces;
    AnnotationDrawer annotations_{ctx_, fig_};
    void drawAnnotations(const std::vector<const Statement*>& notes, const Spaces& sp) { annotations_.draw(notes, sp); }

    // ---- layouts

    void drawLayout(const Statement& layout, const Box& box);

    // What the cells of a lattice column share: the x range and the room on either side.
    struct OverlayShare {
        bool measure = false;
        double left = 0, right = 0;
        Scale x;
        // A column of axis tables beside the plot of a one-row lattice: its values at the
        // heights of that plot's area (top, height).
        bool vertical = false;
        double top = 0, height = 0;
    };

    void drawCell(const Statement& lattice, const Statement& cell, const Box& box, OverlayShare* share);

    // The rows an overlay takes; null: every row.
    using Mask = std::shared_ptr<const RowSet>;

    void drawOverlay(const Statement& layout, const std::vector<const Statement*>& statements, const Box& box,
                     const Mask& maskPtr, const std::string& header, OverlayShare* share = nullptr);
    // The steps of drawing an overlay, each taking what it needs and returning what it made.
    // The plots an overlay draws (a panel leaves out those over columns computed on every row).
    std::vector<const Statement*> overlayPlots(const std::vector<const Statement*>& statements, bool inPanel) const;
    // Each plot's shapes: over the rows fixing the axes (`own`; a panel page's shared ones when
    // `reused`), over the rows fixing the y axis of a split range, and over the rows drawn.
    struct OverlayShapes {
        bool split = false, shareDomain = false, reused = false;
        std::vector<PlotShapes> own, domainY, shown;
    };
    OverlayShapes overlayShapes(const Statement& layout, const std::vector<const Statement*>& statements,
                                const std::vector<const Statement*>& plots, const RowSet& mask, bool inPanel);
    const std::vector<PlotShapes>& overlayDomain(const OverlayShapes& shapes) const {
        return shapes.reused ? panelDomain_->domain : shapes.own;
    }
    // The axes: which plots stand on the secondary ones, each axis's setup and label, and
    // whether its plots hold zero.
    struct OverlayAxes {
        std::vector<bool> onX2, onY2;
        bool useX2 = false, useY2 = false;
        AxisSetup ax, ay, ax2, ay2;
        std::string xLabel, yLabel, x2Label, y2Label;
        bool zeroX = false, zeroY = false, zeroX2 = false, zeroY2 = false;
    };
    OverlayAxes overlayAxes(const Statement& layout, const std::vector<const Statement*>& plots,
                            const std::vector<PlotShapes>& domain, bool table, const OverlayShare* share);
    struct OverlayScales {
        Scale sx, sy, sx2, sy2;
    };
    OverlayScales overlayScales(const Statement& layout, const std::vector<const Statement*>& statements,
                                OverlayShapes& shapes, const OverlayAxes& axes);
    // The axis tables and blocks in strips (inner margins, cells of axis tables only), measured
    // and drawn by their own part.
    TableStrips strips_{ctx_, fig_};
    // Room at the data's ends: for markers, data labels, and labels after, before or outside.
    struct DataRoom {
        double marker = 6, label = 0, after = 0, before = 0, outside = 0;
    };
    DataRoom dataRoom(const std::vector<PlotShapes>& shown) const;
    struct AxesRoom {
        double left = 0, right = 0, top = 0, bottom = 0;
    };
    AxesRoom axesRoom(const OverlayAxes& axes, const OverlayScales& scales, const InnerMargins& margins, const Box& plot,
                      const Box& box, double outside) const;
    Box overlayPlotArea(Box plot, const AxesRoom& around, const Box& box, bool table, const OverlayShare* share) const;
    // The top and bottom of the data inside the plot area.
    struct DataSpan {
        double top = 0, bottom = 0;
    };
    struct ScaleEnds {
        double xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
    };
    DataSpan fitOverlayScales(OverlayScales& scales, const OverlayAxes& axes, const std::vector<PlotShapes>& domain,
                              const InnerMargins& margins, const DataRoom& room, const Box& plot);
    void keepTextsInside(OverlayScales& scales, const OverlayAxes& axes, const std::vector<PlotShapes>& domain,
                         const InnerMargins& margins, const Box& plot, ScaleEnds& ends);
    void drawOverlayPlots(const std::vector<const Statement*>& plots, const std::vector<PlotShapes>& shown,
                          const OverlayAxes& axes, const OverlayScales& scales, const Box& plot, bool column,
                          const Mask& maskPtr);

    void drawWall(const Statement& layout, const Box& plot, bool fillPass);

    // The axes, drawn by their own part.
    AxisDrawer axes_;

    void drawShape(const Shape& s, const Scale& sx, const Scale& sy, const Box& plot) {
        draw::drawer::drawShape(fig_, s, sx, sy, plot);
    }

    // ---- panels

    const Statement* panelLayout_ = nullptr;  // the panel layout whose cells are being drawn
    // The rows that fix the x and y ranges of the panel cell being drawn; null: every row.
    Mask panelDomainX_, panelDomainY_;
    // The cells of one panel page share the shapes over every row that fix their axes (when no
    // row or column shares a range of its own): made for the first cell, reused by the others.
    struct SharedDomain {
        const Statement* layout = nullptr;
        std::vector<const Statement*> statements;
        std::vector<PlotShapes> domain;
        Scale sx, sy, sx2, sy2;
    };
    std::unique_ptr<SharedDomain> panelDomain_;
    bool sharePanelDomain_ = false;
    // The axis setups of the panel page being drawn: every cell reads the same axis options
    // (a tick list of thousands of shared categories among them), so each is read once a page.
    struct PageAxisSetup {
        const Statement* layout = nullptr;
        std::string axis;
        bool categoryWanted = false;
        AxisSetup setup;
    };
    std::vector<PageAxisSetup> pageAxisSetups_;
    AxisSetup pageAxisSetup(const Statement& layout, const char* axis, bool categoryWanted);
    // The inset drawn in the panel cell being drawn.
    InsetBox panelInset_;
    // The rows of every panel cell drawn (set while a panel layout's cells are drawn), and the
    // domain shapes of summing plots worked out over them once per panel layout.
    std::vector<Mask> panelCells_;
    std::vector<std::pair<const Statement*, PlotShapes>> panelSums_;
    static bool sumsRows(const Statement& s);
    PlotShapes panelSumDomain(const Statement& s, const RowSet* within, std::size_t rank, bool cycle,
                              const std::vector<const Statement*>& statements);
    // How panel headers look (headerLabelAttrs=, headerBackgroundColor=), and the plot area of
    // the overlay drawn last (lattice headers line up with it).
    TextStyle headerText_;
    uint32_t headerFill_ = 0xE6E9EE;
    bool headerBorder_ = true;
    Box lastPlot_;
    // `turned`: read downwards along a strip at the side (upwards with `upwards`).
    void panelHeader(const std::string& text, const Box& strip, bool turned, bool upwards = false);

    // The axes of the panel cell being drawn. The cells of a page share their axes: the plot
    // areas are worked out over the whole page, and only the cells along its outer edge show
    // tick texts and axis labels (x: the bottom cell of each column, x2: the top one, y: the
    // first cell of each row, y2: the last). A measuring pass only takes the room the
    // overlay's axes need on each side.
    struct PanelAxes {
        bool active = false, measure = false;
        bool x = true, y = true, x2 = true, y2 = true;  // the sides whose texts this cell shows
        Box plot;
        double left = 0, bottom = 0, right = 0, top = 0;  // measured room
    };
    PanelAxes panelAxes_;
    // Whether the overlay being drawn shows the tick texts and label of that axis.
    bool axisTexts(bool isX, bool secondary) const;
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
    // them; `prepare` sets up a cell's data ranges). With a header over each cell, every cell
    // shows its own x2 axis.
    PanelAxes panelAxesRoom(const Statement& proto, const std::vector<const Statement*>& content,
                            std::vector<PanelCell>& cells, const Box& measureBox, bool cellHeaders,
                            const std::function<void(const PanelCell&)>& prepare);
    // Places the cells in a grid of `columns` x `rows` inside `grid`: plot areas of one size,
    // the axes' room once along the outer edges, `cellHeader` above each plot area.
    // `columnGap` and `rowGap` apart.
    static constexpr double kPanelGap = 10;
    static void placePanelCells(std::vector<PanelCell>& cells, const Box& grid, int64_t columns, int64_t rows,
                                double cellHeader, const PanelAxes& room, double columnGap, double rowGap);

    // The headers of a lattice: along its columns (columnHeaders= top, the default, bottom or
    // both) and its rows (rowHeaders= right, the default, left or both), in strips at the edges
    // of the layout.
    struct LatticeHeaders {
        bool lattice = false;
        int columnVar = -1, rowVar = -1;  // the class variables' places among a cell's values
        bool top = false, bottom = false, left = false, right = false;
        static constexpr double kStrip = 14;
        Box grid(const Box& box) const;  // the room the strips leave the cells
    };
    static LatticeHeaders latticeHeaders(const Statement& layout, std::size_t classVars, bool noHeaders,
                                         const DrawContext& ctx);
    void drawLatticeHeaders(const LatticeHeaders& heads, const std::vector<PanelCell>& cells, const Box& box,
                            const std::vector<std::string>& names, bool valuesOnly,
                            const std::vector<std::string>& columnValues, const std::vector<std::string>& rowValues);

    void drawPanels(const Statement& layout, const Box& box);
    void readHeaderLook(const Statement& layout);
    // In a lattice a row or column shares the range of the whole lattice row or column (with
    // rowDataRange= or columnDataRange=union): each cell's domainY or domainX.
    void shareLatticeRanges(std::vector<PanelCell>& cells, const LatticeHeaders& heads, const std::vector<int>& cols,
                            const std::vector<std::string>& latticeColumns, const std::vector<std::string>& latticeRows,
                            bool rowUnion, bool columnUnion) const;

    InsetBox panelInset(const Statement& layout, const RowSet& mask) const;
    int64_t firstRow(const RowSet& cell) const;
    // Each drawn cell's runs of rows (cellOfRow: a row's cell, -1 none).
    std::vector<std::vector<RowSet::Run>> panelRows(const std::vector<int>& cols,
                                                     const std::function<int64_t(int64_t)>& cellOfRow,
                                                     std::size_t cells) const;
};

}  // namespace minihost::output::draw::drawer
