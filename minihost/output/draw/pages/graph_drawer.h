// Pictures of a final graph: the same render the graph record describes (template, resolved
// dynamics, the render's table with its computed columns) resolved once into a figure at
// designwidth x designheight (default 640 x 480), then written as PNG and SVG.
//
// The drawer of one graph (GraphDrawer) resolves the template's statements into that figure: it
// composes the drawer's parts (page texts, legends, overlays, panel pages, axes, table strips,
// insets and annotations) into the page. Its own members, in graph_drawer.cpp and
// graph_drawer_layout.cpp, lay out the page and its layouts' cells and give the parts what they
// read of the graph (the plots skipped, the legends' sources).
#pragma once
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "minihost/output/draw/plots/annotation_drawer.h"
#include "minihost/output/draw/axes/axis_drawer.h"
#include "minihost/output/draw/values/display_text.h"
#include "minihost/output/draw/base/draw_box.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/base/drawer_names.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/legends/inset_drawer.h"
#include "minihost/output/draw/legends/legend_drawer.h"
#include "minihost/output/draw/pages/not_drawn.h"
#include "minihost/output/draw/pages/overlay_drawer.h"
#include "minihost/output/draw/pages/overlay_page.h"
#include "minihost/output/draw/texts/page_texts.h"
#include "minihost/output/draw/pages/panel_cells.h"
#include "minihost/output/draw/pages/panel_drawer.h"
#include "minihost/output/draw/context/panel_page.h"
#include "minihost/output/draw/plots/shape_drawer.h"
#include "minihost/output/draw/axes/table_strips.h"
#include "minihost/output/draw/texts/text_fit.h"
#include "minihost/output/table/output_table.h"
#include "minihost/output/table/pending_output.h"
#include "minihost/output/template/template_compiler.h"

namespace minihost::output::draw {

struct GraphInput {
    const tmpl::TemplateTree* tree = nullptr;
    // The data columns followed by the computed columns the statistics added; the picture
    // keeps it (its marker and line layers read the rows as they are drawn).
    std::shared_ptr<const OutputTable> table;
    // The declared dynamics that have a value (any order; names case-blind).
    const std::vector<DynamicValue>* dynamics = nullptr;
    // The titles and footnotes as the renderer resolved them; null: none.
    const PageHeadings* headings = nullptr;
    // The page of the graph's panel layout as the renderer worked it out; null: none.
    const PanelPage* panels = nullptr;
    // The grids of the page's gridded and lattice layouts as the renderer worked them out.
    const std::vector<LayoutGrid>* grids = nullptr;
    // The plots the renderer skipped (a role's column missing or of the wrong type); null: none.
    const std::vector<const tmpl::Statement*>* skippedPlots = nullptr;
};

class DrawContext;

// The figure of one graph. It owns what it reads while it is drawn (the table, shared, and the
// dynamics): it may be drawn on another thread after the render has ended. The rest of the
// input is read only while it is made. Never throws: a render it cannot draw gives the empty
// frame, and failure() says why.
class GraphPicture {
public:
    explicit GraphPicture(const GraphInput& input);
    ~GraphPicture();
    GraphPicture(const GraphPicture&) = delete;
    GraphPicture& operator=(const GraphPicture&) = delete;

    const Figure& figure() const { return figure_; }
    // Why the graph could not be drawn (its figure is then the empty frame); empty: it was drawn.
    const std::string& failure() const { return failure_; }
    // Elements shown only as labelled placeholders (statement keywords, each once).
    const std::vector<std::string>& placeholders() const { return figure_.placeholders; }

private:
    std::unique_ptr<DrawContext> ctx_;
    GraphStyles styles_;  // the graph's data looks, which the context resolves looks against
    Figure figure_;
    std::string failure_;
};

// Called with every figure once it is resolved, while its table can still be read (for tests
// and the sweep, which check what a picture holds); empty: none. While one is set, each figure
// carries its audit (Figure::audit) for the picture check; without one, only its plot areas.
void setFigureObserver(std::function<void(const Figure&)> observer);

// For tests: called as the drawer starts on a graph, so that what it throws is a failure of the
// drawer's own; empty: none.
void setDrawerFault(std::function<void()> fault);

}  // namespace minihost::output::draw

namespace minihost::output::draw::drawer {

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
    // A legend whose plots give it no entries, and a drawing statement of the graph in data
    // values that falls in no plot area, are named as not drawn, their options not one by one.
    void listNotDrawn(const Statement& graph, const tmpl::OptionReadLog& reads) {
        auto note = [&](const Statement& s, const char* why) {
            const std::pair<std::string, std::string> entry{std::string(s.info().name), why};
            if (std::find(fig_.statementsNotDrawn.begin(), fig_.statementsNotDrawn.end(), entry) == fig_.statementsNotDrawn.end())
                fig_.statementsNotDrawn.push_back(entry);
            fig_.statementsLeftOut.push_back({entry.first, entry.second, s.offset});
        };
        tmpl::forEachStatement(graph, [&](const Statement& s) {
            if (legends_.withoutEntries(s)) note(s, "the plots it names give it no entries");
        });
        for (const Statement* s : dataNotes_) {
            if (!annotations_.drewAnything(*s) && !annotations_.namedAbsentAxis(*s)) note(*s, "its data values lie in no plot area");
            if (!s->drawRows) continue;
            for (const AnnotationDrawer::RowLeftOut& row : annotations_.rowsNotDrawn(*s->drawRows)) {
                const std::pair<std::string, std::string> entry{std::string(tmpl::keywordInfo(row.keyword).name),
                                                                "its data values lie in no plot area"};
                if (std::find(fig_.statementsNotDrawn.begin(), fig_.statementsNotDrawn.end(), entry) == fig_.statementsNotDrawn.end())
                    fig_.statementsNotDrawn.push_back(entry);
                fig_.statementsLeftOut.push_back({entry.first, entry.second, row.offset});
            }
        }
        const std::unordered_set<const Statement*> inData(dataNotes_.begin(), dataNotes_.end());
        draw::drawer::listNotDrawn(ctx_, fig_, graph, reads, [&](const Statement& s) {
            return skipped(s) || legends_.withoutEntries(s) || (inData.count(&s) && !annotations_.drewAnything(s));
        });
    }

private:
    const GraphInput& in_;
    const DrawContext& ctx_;
    Figure& fig_;
    const Statement* graph_ = nullptr;
    mutable std::unordered_map<const Statement*, std::size_t> ranks_;  // plotRank, by layout
    // The rows the cells of the panel page take (worked out once, for the legends of the plots
    // in its cells); null: the plot stands in no panel layout.
    std::optional<RowSet> panelRows_;
    const RowSet* legendRows(const Statement& plot);

    bool skipped(const Statement& s) const;

    // The titles and footnotes, drawn by their own part.
    PageTexts texts_{ctx_, fig_};

    // ---- legends

    // The legends, drawn by their own part from the entries of the plots they name.
    LegendDrawer legends_{ctx_, fig_, legendSources()};
    LegendDrawer::Sources legendSources();
    // Each plot's drawings in plot areas (a panel page: one a cell), for the legends.
    std::unordered_map<const Statement*, std::vector<LegendDrawer::DrawnPlot>> drawnPlots_;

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

    // The insets, read and drawn by their own part.
    InsetDrawer insets_{ctx_, fig_};

    // ---- annotations

    // The drawing statements, drawn by their own part.
    using Spaces = AnnotationDrawer::Spaces;
    AnnotationDrawer annotations_{ctx_, fig_};
    // The graph's own drawing statements in data values, drawn in its plot areas.
    std::vector<const Statement*> dataNotes_;
    void drawAnnotations(const std::vector<const Statement*>& notes, const Spaces& sp) { annotations_.draw(notes, sp); }

    // ---- layouts

    void drawLayout(const Statement& layout, const Box& box);

    void drawCell(const Statement& lattice, const Statement& cell, const Box& box, OverlayShare* share);
    // What a cell of a lattice column shares with the others, merged into `into` (legends and
    // nested layouts share nothing).
    void measureShared(const Statement& lattice, const Statement& cell, const Box& box, OverlayShare& into);

    // The axis tables and blocks in strips (inner margins, cells of axis tables only), measured
    // and drawn by their own part.
    TableStrips strips_{ctx_, fig_};

    // The axes, drawn by their own part.
    AxisDrawer axes_{ctx_};

    // Overlays, drawn by their own part with the axes, table strips, insets and annotations, and
    // the inside legends drawn here.
    OverlayDrawer overlay_{ctx_, fig_, axes_, strips_, insets_, annotations_, overlayParts()};
    OverlayDrawer::Parts overlayParts();

    // ---- panels

    // Panel pages, drawn by their own part: each cell an overlay on its page.
    PanelDrawer panels_{ctx_, fig_, panelParts()};
    PanelDrawer::Parts panelParts();
};

}  // namespace minihost::output::draw::drawer
