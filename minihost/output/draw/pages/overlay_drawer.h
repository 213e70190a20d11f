// Overlays: the plots of one plot area drawn on shared axes. The overlay works out each plot's
// shapes, the axes and their scales, the room around the plot area for tick texts and labels,
// and fits the scales to the area; then draws the wall, the axes, the plots, the axis-table
// strips, the drawing statements, inside legends and insets, each by its own part.
// A panel cell's overlay reads its page through OverlayPage.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "minihost/output/draw/plots/annotation_drawer.h"
#include "minihost/output/draw/axes/axis_drawer.h"
#include "minihost/output/draw/base/draw_box.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/legends/inset_drawer.h"
#include "minihost/output/draw/pages/overlay_page.h"
#include "minihost/output/draw/axes/table_strips.h"

namespace minihost::output::draw::drawer {

// What the cells of a lattice column share: the x range and the room on either side.
struct OverlayShare {
    double left = 0, right = 0;
    Scale x;
    // The x values of the column's cells of axis tables, and whether a plot of the column
    // makes its x axis discrete: axis tables place their values at the plots' categories and
    // add none of their own to them.
    Scale tableX;
    bool plotsDiscrete = false;
    // A column of axis tables beside the plot of a one-row lattice: its values at the
    // heights of that plot's area (top, height).
    bool vertical = false;
    double top = 0, height = 0;
    // That plot's Y scale: the column's values stand at the heights of the plot's own values.
    const Scale* plotY = nullptr;
};

// Whether a plot takes a place among its overlay's data plots (their rank picks a plot's look
// when the overlay cycles its looks).
bool isDataPlot(const tmpl::Statement& s);

class OverlayDrawer {
public:
    using Statement = tmpl::Statement;
    using Statements = std::vector<const Statement*>;

    // What an overlay needs of the other parts of the drawer.
    struct Parts {
        // The legends placed inside a plot area, and the box of an element not drawn.
        std::function<void(const Statements& statements, const Box& plot)> drawInsideLegends;
        std::function<void(const std::string& name, double x, double y, bool fromRight)> placeholder;
        // Whether the renderer skipped a plot.
        std::function<bool(const Statement& plot)> skipped;
        // A plot drawn in a plot area: the legend entries of its shapes there and the ops from
        // `from` to before `to` it drew them with.
        std::function<void(const Statement& plot, const std::vector<LegendEntry>& legend, std::size_t from, std::size_t to)>
            drewPlot;
        // The graph's own drawing statements in data values: drawn in each plot area they fall in.
        std::function<const Statements&()> graphDataNotes;
    };

    // The parts an overlay draws with: `axes`, `strips` (the axis tables and blocks in strips),
    // `insets` (in a plot area) and `annotations` (the drawing statements).
    OverlayDrawer(const DrawContext& ctx, Figure& fig, AxisDrawer& axes, TableStrips& strips, InsetDrawer& insets,
                  AnnotationDrawer& annotations, Parts parts)
        : ctx_(ctx),
          fig_(fig),
          axes_(axes),
          strips_(strips),
          insets_(insets),
          annotations_(annotations),
          parts_(std::move(parts)) {}

    // Draws the `statements` of `layout` in `box` over the rows of `maskPtr` (null: every row),
    // `header` above them. `share`: what the cells of a lattice column share; `page`: the panel
    // page of a cell's overlay (null: none).
    void draw(const Statement& layout, const Statements& statements, const Box& box, const Mask& maskPtr,
              const std::string& header, OverlayShare* share = nullptr, OverlayPage* page = nullptr);
    // The room the axes of a panel cell's overlay take on each side of its plot area in `box`,
    // learned from the overlay prepared (not drawn) with every part its axes may show.
    PanelRoom measure(const Statement& layout, const Statements& statements, const Box& box, const Mask& maskPtr,
                      const std::string& header, OverlayPage& page);
    // Merges into `into` what a cell of a lattice column shares with the others (its x range,
    // the room its axes take on either side), from the overlay prepared (not drawn).
    void measureShared(const Statement& layout, const Statements& statements, const Box& box, OverlayShare& into);

    // The plot area of the overlay drawn last.
    const Box& lastPlot() const { return lastPlot_; }
    const Scale& lastPlotY() const { return lastPlotY_; }

private:
    const DrawContext& ctx_;
    Figure& fig_;
    AxisDrawer& axes_;
    TableStrips& strips_;
    InsetDrawer& insets_;
    AnnotationDrawer& annotations_;
    Parts parts_;
    Box lastPlot_;
    Scale lastPlotY_;

    // The steps of drawing an overlay, each taking what it needs and returning what it made.
    // The plots an overlay draws (a panel leaves out those over columns computed on every row).
    Statements overlayPlots(const Statements& statements, bool inPanel) const;
    // Each plot's shapes: over the rows fixing the axes (`own`; a panel page's shared ones when
    // `reused`), over the rows fixing the y axis of a split range, and over the rows drawn.
    struct OverlayShapes {
        bool split = false, shareDomain = false, reused = false;
        bool shownAreOwn = false;  // outside panels the shapes drawn are those over every row
        std::vector<PlotShapes> own, domainY, shown;
        const std::vector<PlotShapes>& drawn() const { return shownAreOwn ? own : shown; }
    };
    OverlayShapes overlayShapes(const Statement& layout, const Statements& statements, const Statements& plots,
                                const RowSet& mask, bool inPanel, OverlayPage* page, bool measuring);
    static const std::vector<PlotShapes>& overlayDomain(const OverlayShapes& shapes, const OverlayPage* page) {
        return shapes.reused ? page->sharedDomain()->domain : shapes.own;
    }
    // The axes: which plots stand on the secondary ones, each axis's setup and label, and
    // whether its plots hold zero.
    struct OverlayAxes {
        std::vector<bool> onX2, onY2;
        bool useX2 = false, useY2 = false;
        // No secondary axis stands there, and the primary axis asks for its parts along the
        // opposite edge: ax2 (ay2) is the primary axis drawn there by its scale.
        bool mirrorX = false, mirrorY = false;
        bool showX2() const { return (useX2 || mirrorX) && !ax2.hidden; }
        bool showY2() const { return (useY2 || mirrorY) && !ay2.hidden; }
        AxisSetup ax, ay, ax2, ay2;
        std::string xLabel, yLabel, x2Label, y2Label;
        bool zeroX = false, zeroY = false, zeroX2 = false, zeroY2 = false;
    };
    OverlayAxes overlayAxes(const Statement& layout, const Statements& plots, const std::vector<PlotShapes>& domain,
                            bool table, const OverlayShare* share, OverlayPage* page);
    // Records in the figure the clustered plots whose groups stay overlaid on numeric axes.
    void noteClustersOverlaid(const Statements& plots, const OverlayAxes& axes);
    struct OverlayScales {
        Scale sx, sy, sx2, sy2;
    };
    // `rows`: the rows this overlay draws (the smooth curves of the shapes shown are theirs).
    OverlayScales overlayScales(const Statement& layout, const Statements& statements, OverlayShapes& shapes,
                                const OverlayAxes& axes, OverlayPage* page, const RowSet& rows);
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
    Box overlayPlotArea(Box plot, const AxesRoom& around, const Box& box, bool table, const OverlayShare* share,
                        const PanelAxes& cell) const;
    // The top and bottom of the data inside the plot area.
    // The part of the plot area the data take: inside the strips of inner margins (axis tables)
    // along its sides.
    struct DataSpan {
        double top = 0, bottom = 0, left = 0, right = 0;
    };
    struct ScaleEnds {
        double xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
    };
    DataSpan fitOverlayScales(OverlayScales& scales, const OverlayAxes& axes, const std::vector<PlotShapes>& domain,
                              const InnerMargins& margins, const DataRoom& room, const Box& plot);
    void keepTextsInside(OverlayScales& scales, const OverlayAxes& axes, const std::vector<PlotShapes>& domain,
                         const InnerMargins& margins, const Box& plot, ScaleEnds& ends);
    void drawOverlayPlots(const Statements& plots, const std::vector<PlotShapes>& shown, const OverlayAxes& axes,
                          const OverlayScales& scales, const Box& plot, bool column, const Mask& maskPtr);
    void drawWall(const Statement& layout, const Box& plot, bool fillPass);
    // What the picture check reads of the overlay (Figure::audit): the plot area and its axes,
    // each plot with a sample of its marks.
    void auditOverlay(const Box& plot, const DataSpan& data, const OverlayAxes& axes, const OverlayScales& scales,
                      const PanelAxes& cell, const std::array<std::size_t, 4>& spans, bool table, bool shared);
    FigureAudit::Plot& auditPlot(const Statement& s, const PlotShapes& shapes, bool onX2, bool onY2, const Mask& maskPtr);
    static void auditMark(FigureAudit& audit, FigureAudit::Plot& plot, const Shape& s, FigureAudit::Span ops);
    int peekColumn(const Statement& s, const char* role) const;
    std::array<int, 4> auditAxes_{-1, -1, -1, -1};  // the overlay's x, y, x2, y2 in the audit

    // What an overlay is resolved to before anything is drawn: its plots, their shapes, the
    // axes and their scales (prepared, not yet fitted to the plot area), the axis tables'
    // strips, the room its data ask at their ends, and the room its axes take around the box
    // less its header (`plot`). Drawing reads it and adds nothing to it but the fitting.
    struct Prepared {
        Statements plots;
        bool table = false;  // a cell of axis tables only in a lattice
        OverlayShapes shapes;
        OverlayAxes axes;
        OverlayScales scales;
        InnerMargins margins;
        DataRoom room;
        Box plot;
        double headerDepth = 14;
        AxesRoom around;
    };
    // What an overlay is prepared for: to be drawn, to tell a panel page the room its axes take
    // (every part an axis may show in some cell counted, the shapes shown left out), or to
    // gather the x range of its lattice column into the column's share.
    enum class Purpose { Draw, PageRoom, ShareColumn };
    Prepared prepare(const Statement& layout, const Statements& statements, const Box& box, const Mask& maskPtr,
                     const std::string& header, OverlayShare* share, OverlayPage* page, Purpose purpose);
    // Draws a prepared overlay in `box`: the scales fitted to its plot area, then the wall, the
    // axes, the plots, the strips, the drawing statements, inside legends and insets.
    void drawPrepared(Prepared& prepared, const Statement& layout, const Statements& statements, const Box& box,
                      const Mask& maskPtr, const std::string& header, OverlayShare* share, OverlayPage* page);
};

}  // namespace minihost::output::draw::drawer
