// Axis tables and blocks in strips: the inner margins of an overlay (strips inside the wall
// along its top or bottom, rows of values at their x positions, or at its sides, columns of
// values at their y positions) and the rows of a cell holding axis tables only, with their row
// labels and headings. Measured first (the room each strip takes), then drawn in that room.
#pragma once
#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "minihost/output/draw/scales/axis.h"
#include "minihost/output/draw/base/draw_box.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/base/row_set.h"
#include "minihost/output/draw/plots/plot_builder.h"

namespace minihost::output::draw::drawer {

// A strip inside the wall holding axis tables or blocks.
struct InnerMargin {
    bool top = false, side = false, left = false;
    std::vector<std::pair<const tmpl::Statement*, PlotShapes>> plots;
    // Each plot's column (strips at the side: the plots stand side by side) and its rows
    // (strips along the top or bottom: one row, or one a class value of an axis table).
    std::vector<double> widths;
    // Strips at the side: the least width of each column, where its values (and class values)
    // stand whole; narrower, they would run out of it over the axis's ticks.
    std::vector<double> valueWidths;
    // And the width where its values and the class values heading its columns stand whole (a
    // column split by class=); a class value is cut to a narrower column.
    std::vector<double> wantWidths;
    std::vector<std::vector<std::string>> classes;
    std::vector<std::size_t> depths;  // the lines of each class row
    double height = 0, width = 0;
    double gap = 0;  // between the data and the rows of axis tables along the top or bottom
};
struct InnerMargins {
    std::vector<InnerMargin> margins;
    double topStrip = 0, bottomStrip = 0, leftStrip = 0, rightStrip = 0;
    // The widths of the columns at the left and right where their values (and the class values
    // heading them) stand whole.
    double leftNeed = 0, rightNeed = 0;
    // The room a strip at a side takes of a plot area `plotWidth` wide: what it asks, at most a
    // third of the plot area, or the room its values need up to half of it.
    static double sideRoom(double width, double need, double plotWidth) {
        return std::min(width, std::max(plotWidth / 3, std::min(need, plotWidth / 2)));
    }
    // The widest row labels of the axis tables in strips along the top or bottom, left of
    // their rows or, with labelPosition=max, right of them.
    double rowLabelsLeft = 0, rowLabelsRight = 0;
    // The lines the columns at the sides take beyond their headings (headers, class values)
    // at the top or the foot of the plot area: the data keep out of them.
    double headTop = 0, headBottom = 0;
};

class TableStrips {
public:
    TableStrips(const DrawContext& ctx, Figure& fig) : ctx_(ctx), fig_(fig) {}

    // The rows of the graph an overlay stands in: of every cell (null: every row), and of each
    // cell of its page (none outside a panel page).
    struct GraphRows {
        std::shared_ptr<const RowSet> all;
        const std::vector<std::shared_ptr<const RowSet>>* cells = nullptr;
    };
    // The inner margins among an overlay's `statements` over the rows of `mask`, measured; the
    // x values of strips along the top or bottom go into `sx` (`yReversed`: the overlay's y
    // axis runs downwards). An axis table split by class= has a row (column) for each class
    // value met over the graph's rows, so that the cells of a panel page hold the same rows in
    // the same order and room; where each cell holds one class value at most (the class that
    // makes the panels), a cell's table has its own row only.
    // On a discrete x axis (`discreteX`) where the overlay's plots put values, axis tables
    // add no categories: they stand at the plots' categories.
    InnerMargins innerMargins(const std::vector<const tmpl::Statement*>& statements, const RowSet& mask,
                              const GraphRows& graph, Scale& sx, bool yReversed, bool discreteX = false) const;
    // Notes each axis table whose values stand at x values that the fitted discrete axis `sx`
    // has no category for (those values are not drawn): among `plots` (a cell of tables, each
    // with its shapes in `shapes`) and in the strips of `margins`.
    void noteValuesOffAxis(const std::vector<const tmpl::Statement*>& plots, const std::vector<PlotShapes>& shapes,
                           const InnerMargins& margins, const Scale& sx) const;
    // Which sides of a plot area show the row labels of axis tables (a panel cell inside the
    // page shows none: they would cover the values of the cell beside).
    struct LabelSides {
        bool left = true, right = true;
    };
    // Draws the strips inside `plot`, on the overlay's scales (`yReversed`: its y axis runs
    // downwards).
    void drawInnerMargins(const InnerMargins& margins, const Box& plot, const Scale& sx, const Scale& sy,
                          bool yReversed, LabelSides labels);

    // A cell holding axis tables only: the row labels of its tables beside `row`, and the
    // widest of them (the room they need).
    void drawTableLabels(const std::vector<const tmpl::Statement*>& plots, const Box& row, const Scale& sx, const Scale& sy,
                         bool yReversed);
    double tableLabelWidth(const std::vector<const tmpl::Statement*>& plots) const;
    // The room the headers of a cell's axis tables take: a line above their rows (a row of
    // tables), or beyond the heading of their column at its top or foot (a column of tables,
    // its heading where labelPosition= puts it), with a line of class values
    // for a column split by class.
    struct HeaderRoom {
        double top = 0, foot = 0;
    };
    HeaderRoom tableHeaderRoom(const tmpl::Statement& cell) const;
    // The row label of an axis table: label=, else its value's label or name; "" when
    // display= leaves labels out.
    std::string tableRowLabel(const tmpl::Statement& table) const;
    // Whether every row of a table's value column is missing (dropOnMissing= drops it).
    bool tableHoldsNoValue(const tmpl::Statement& table) const;
    // The lines a row of axis tables needs: one, or one per class value (at most 20).
    std::size_t tableLines(const tmpl::Statement& cell) const;
    // True for an overlay holding axis tables and nothing else drawn.
    static bool tableOnly(const tmpl::Statement& cell);
    // The label of a block in a margin (display=(label)): label=, else its block variable's
    // label or name, in the look its labelAttrs= give, beside the start of its row or (by
    // labelPosition=right) its end; no text when it has none.
    using BlockLabel = plots::BlockLabel;
    BlockLabel blockLabel(const tmpl::Statement& block) const;
    // The height of a block's row: room for its values and its label in their looks.
    static double blockRowHeight(const PlotShapes& shapes, const BlockLabel& label);

private:
    const DrawContext& ctx_;
    Figure& fig_;
    // A class value of an axis table as its row (column) is labelled.
    std::string classText(int classColumn, const std::string& key) const;
    // An axis table split by class= (without classDisplay=cluster) over the rows of every cell
    // of the graph: its class values in the order met, those of its values drawn (a value and a
    // place; a missing class value unless includeMissingClass=false leaves it out), at the side
    // (`side`) the classes of its columns, else of its rows; whether each cell of the page holds
    // one of them at most; and at the side the width of its widest value. Worked out once a
    // graph (the cells of a page ask for the same), the rows held with it.
    struct GraphTable {
        std::shared_ptr<const RowSet> rows;
        std::vector<std::string> classes;
        double widest = 0;
        bool onePerCell = false;  // no cell of the page holds two class values
    };
    mutable std::map<std::pair<const tmpl::Statement*, const RowSet*>, GraphTable> graphTables_;
    const GraphTable& graphTable(const tmpl::Statement& table, const GraphRows& graph, bool side,
                                 const std::vector<const tmpl::Statement*>& statements) const;

    // A margin at a side of the plot area: columns of values at their y positions, taken from
    // the inner edge `leftAt` or `rightAt` (moved past it). A margin along the top or bottom:
    // rows of values at their x positions, taken from `above` or `below` (moved past it).
    void drawSideMargin(const InnerMargin& m, const Box& plot, const Scale& sy, bool yReversed, double& leftAt,
                        double& rightAt);
    void drawRowMargin(const InnerMargin& m, const Box& plot, const Scale& sx, const Scale& sy, LabelSides labels,
                       double& above, double& below);
};

}  // namespace minihost::output::draw::drawer
