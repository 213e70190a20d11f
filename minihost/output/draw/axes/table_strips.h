// Axis tables and blocks in strips: the inner margins of an overlay (strips inside the wall
// along its top or bottom, rows of values at their x positions, or at its sides, columns of
// values at their y positions) and the rows of a cell holding axis tables only, with their row
// labels and headings. Measured first (the room each strip takes), then drawn in that room.
#pragma once
#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "minihost/output/draw/scales/axis.h"
#include "minihost/output/draw/base/draw_box.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/base/row_set.h"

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
    std::vector<std::vector<std::string>> classes;
    std::vector<std::size_t> depths;  // the lines of each class row
    double height = 0, width = 0;
    double gap = 0;  // between the data and the rows of axis tables along the top or bottom
};
struct InnerMargins {
    std::vector<InnerMargin> margins;
    double topStrip = 0, bottomStrip = 0, leftStrip = 0, rightStrip = 0;
    // The least widths of the columns at the left and right, where their values stand whole.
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

    // The inner margins among an overlay's `statements` over the rows of `mask`, measured; the
    // x values of strips along the top or bottom go into `sx` (`yReversed`: the overlay's y
    // axis runs downwards).
    InnerMargins innerMargins(const std::vector<const tmpl::Statement*>& statements, const RowSet& mask, Scale& sx,
                              bool yReversed) const;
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

private:
    const DrawContext& ctx_;
    Figure& fig_;

    // A margin at a side of the plot area: columns of values at their y positions, taken from
    // the inner edge `leftAt` or `rightAt` (moved past it). A margin along the top or bottom:
    // rows of values at their x positions, taken from `above` or `below` (moved past it).
    void drawSideMargin(const InnerMargin& m, const Box& plot, const Scale& sy, bool yReversed, double& leftAt,
                        double& rightAt);
    void drawRowMargin(const InnerMargin& m, const Box& plot, const Scale& sx, const Scale& sy, LabelSides labels,
                       double& above, double& below);
};

}  // namespace minihost::output::draw::drawer
