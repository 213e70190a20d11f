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
#include "minihost/output/draw/axis_setup.h"
#include "minihost/output/draw/display_text.h"
#include "minihost/output/draw/draw_box.h"
#include "minihost/output/draw/draw_context.h"
#include "minihost/output/draw/figure.h"
#include "minihost/output/draw/graph_drawer.h"
#include "minihost/output/draw/inner_margins.h"
#include "minihost/output/draw/inset_drawer.h"
#include "minihost/output/draw/legend_drawer.h"
#include "minihost/output/draw/not_drawn.h"
#include "minihost/output/draw/overlay_drawer.h"
#include "minihost/output/draw/overlay_page.h"
#include "minihost/output/draw/panel_cells.h"
#include "minihost/output/draw/panel_drawer.h"
#include "minihost/output/draw/shape_drawer.h"
#include "minihost/output/draw/text_fit.h"

namespace minihost::output::draw::drawer {

// Names every unit of the drawer uses.
using nlohmann::json;
using tmpl::Keyword;
using tmpl::LayoutKind;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;


// The text in lines that fit `width` at that size, broken between words (a word longer than
// the width is shortened with an ellipsis).
std::vector<std::string> wrapText(const std::string& text, double size, bool bold, double width);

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

    struct Line {
        std::string text;
        std::string halign;
        // textattrs= of the statement: what it sets of the text's look.
        std::optional<uint32_t> colour;
        std::optional<bool> bold, italic;
        std::optional<double> size;
    };
    void lineAttrs(Line& line, const Statement& s) const;
    TextStyle lineStyle(const Line& line, TextStyle base) const;
    std::vector<Line> recordTexts(const char* key, Keyword keyword) const;

    void placeText(const Line& l, const Box& area, double y, const TextStyle& base);

    void drawTitles(Box& area);

    void drawFootnotes(Box& area);

    // ---- legends

    // The legends, drawn by their own part from the entries of the plots they name.
    LegendDrawer legends_{ctx_, fig_, legendSources()};
    LegendDrawer::Sources legendSources();

    const Statement* parentLayout(const Statement& plot) const;
    bool cycles(const Statement& plot) const;
    std::size_t plotRank(const Statement& plot) const;

    void drawLegends(Box& area) { legends_.drawOutside(*graph_, area); }
    void drawInsideLegends(const std::vector<const Statement*>& statements, const Box& plot) {
        legends_.drawInside(*graph_, statements, plot);
    }
    void drawLegendCell(const Statement& legend, const Box& cell) { legends_.drawCell(*graph_, legend, cell); }
    std::pair<double, double> legendCellSize(const Statement& legend, double width) {
        return legends_.cellSize(*graph_, legend, width);
    }

    // ---- insets

    void drawInset(const Statement& inset, const Box& plot);

    // A box of text lines inside a plot area: an optional title over its lines, placed by
    // halign= and valign= (right and top by default) or, with neither, where autoAlign= finds
    // it covers the fewest marks; outlined with border=true, filled with opaque=true (in its
    // background colour, else the graph's background).
    struct InsetBox {
        std::vector<Line> lines;
        std::optional<Line> title;
        std::string halign, valign;
        const Value* autoAlign = nullptr;
        bool border = false, opaque = false;
        std::optional<uint32_t> background;
    };
    void drawInsetBox(const InsetBox& inset, const Box& plot);

    // ---- annotations

    // The drawing statements, drawn by their own part.
    using Spaces = AnnotationDrawer::Spaces;
    AnnotationDrawer annotations_{ctx_, fig_};
    void drawAnnotations(const std::vector<const Statement*>& notes, const Spaces& sp) { annotations_.draw(notes, sp); }

    // ---- layouts

    void drawLayout(const Statement& layout, const Box& box);

    static bool tableOnly(const Statement& cell);

    void drawCell(const Statement& lattice, const Statement& cell, const Box& box, OverlayShare* share);

    const Value* axisOpts(const Statement& layout, const char* axis, const Statement* panelLayout) const;
    const Value* axisOption(const Value* opts, std::string_view name) const;
    std::vector<std::string> tickList(const Value* v) const;

    using AxisSetup = drawer::AxisSetup;
    // The axis's tick values, format and category order given to its scale.
    static void prepareScale(Scale& scale, const AxisSetup& a);
    AxisSetup axisSetup(const Statement& layout, const char* axis, bool categoryWanted,
                        const Statement* panelLayout) const;

    // Overlays, drawn by their own part from the axes, tables, insets, annotations and
    // legends drawn here.
    OverlayDrawer overlay_{ctx_, fig_, overlayParts()};
    OverlayDrawer::Parts overlayParts();

    using InnerMargin = drawer::InnerMargin;
    using InnerMargins = drawer::InnerMargins;
    InnerMargins innerMargins(const std::vector<const Statement*>& statements, const RowSet& mask, Scale& sx);
    static std::vector<std::string> categoryOrder(const AxisSetup& a, const Scale& probe, AxisType t);
    void drawInnerMargins(const InnerMargins& margins, const Box& plot, const Scale& sx, const Scale& sy, bool yReversed,
                          const PanelAxes& cell);

    void drawTableLabels(const std::vector<const Statement*>& plots, const Box& row, const Scale& sy, bool yReversed);
    double tableLabelWidth(const std::vector<const Statement*>& plots) const;
    // The row label of an axis table: label=, else its value's label or name; "" when
    // display= leaves labels out.
    std::string tableRowLabel(const Statement& table) const;
    // Whether every row of a table's value column is missing (dropOnMissing= drops it).
    bool tableHoldsNoValue(const Statement& table) const;
    // The lines a row of axis tables needs: one, or one per class value (at most 20).
    std::size_t tableLines(const Statement& cell) const;

    void drawGrid(const Box& plot, const Scale& scale, const AxisSetup& a, bool isX);

    // The widest tick text of a scale as drawn at `size`: measured once for all scales sharing
    // their category texts (the cells of a panel page over thousands of categories).
    double widestTick(const Scale& scale, double size);
    struct TickWidth {
        std::shared_ptr<const void> source;
        double size = 0, widest = 0;
    };
    std::vector<TickWidth> tickWidths_;

    void drawGridAndAxes(const Box& plot, const Scale& sx, const Scale& sy, const AxisSetup& ax, const AxisSetup& ay,
                         const std::string& xLabel, const std::string& yLabel, double tickSize, double labelSize,
                         const Box& box, const PanelAxes& cell);

    void drawSecondaryAxis(const Box& plot, const Scale& scale, bool isX, const std::string& label, double tickSize,
                           double labelSize, const PanelAxes& cell);

    void drawShape(const Shape& s, const Scale& sx, const Scale& sy, const Box& plot) {
        draw::drawer::drawShape(fig_, s, sx, sy, plot);
    }

    // ---- panels

    // Panel pages, drawn by their own part: each cell an overlay on its page.
    PanelDrawer panels_{ctx_, fig_, panelParts()};
    PanelDrawer::Parts panelParts();
};

}  // namespace minihost::output::draw::drawer
