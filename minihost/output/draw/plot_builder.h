// The builder of one plot statement's shapes: one struct whose members are defined by plot
// family across the plot_*.cpp units beside plot_shapes.cpp.
#pragma once
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "minihost/output/draw/draw_context.h"

namespace minihost::output::draw::plots {

// Names every unit of the plot builder uses.
using tmpl::Keyword;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;

struct Builder {
    using Keyword = tmpl::Keyword;
    using Statement = tmpl::Statement;
    using Value = tmpl::Value;
    using ValueKind = tmpl::ValueKind;

    const DrawContext& ctx;
    const Statement& s;
    const RowSet& mask;
    StyleElement base;
    PlotShapes out;

    // The rows the plot takes, in order (below `past`).
    RowSet::Rows taken() const;
    RowSet::Rows taken(int64_t past) const;
    // The rows taken below `past` where each of the numeric `columns` holds a value. Kept with
    // the table for this mask: a graph of panels builds each cell's plots more than once (room
    // for the axes, the drawing, the legend). Null when the rows are too scattered to keep.
    std::shared_ptr<const RowSet> rowsWithValues(const std::vector<int>& columns, int64_t past) const;

    std::string columnTitle(int col) const;
    std::string legendLabel() const;
    bool horizontal() const;

    std::vector<std::string> groups(int col, bool useMask) const;
    StyleElement styleFor(const std::vector<std::string>& keys, const std::string& key, const Value* attrs,
                          bool fill = false) const;
    void legendForGroups(const std::vector<std::string>& keys, LegendEntry::Kind kind, const Value* attrs, bool fill = false);

    void points(std::string_view xOpt, std::string_view yOpt);

    void lines(int xc, int yc, int gc, const Value* attrs, bool step, bool sortByX, const char* cls);

    void lineLayer(int xc, int yc, int gc, const Value* attrs, bool step);

    void displayedMarkers();

    void needles();

    void bars(bool parm);
    // A value's text beside the end of a bar (beyond it; below a bar reaching down), or in the
    // middle of a segment.
    void barLabel(const AxisValue& at, double from, double to, bool horiz, std::string text, bool inside);
    // Whether an option asking for labels is on (a type other than none, or true).
    bool labelsAsked(const char* typeOption, const char* flagOption) const;

    int analysedColumn() const;

    int computed(const std::string& role) const;

    void histogram();

    void boxes();

    void computedLine(const char* cls, bool closed);

    void ellipse();

    void band(int xc, int lc, int uc, int gc, bool outline, const Value* fillAttrs, const Value* lineAttrs,
              std::optional<double> lowConst, std::optional<double> highConst, bool horiz);

    bool displayOutlineOnly() const;

    void modelBand(const std::vector<const Statement*>& siblings);

    void bandPlot();

    void referenceLines();

    double smallestGap(int col, bool rowsTaken = true) const;

    void heatMapParm();

    void ellipseParm();

    void heatMap();

    double binIncrement(int cr, int centres, const char* attribute, const char* option) const;

    void heatCells(int xc, int yc, int cr, double dx, double dy, int gc = -1, bool discreteX = false, bool discreteY = false);

    void highLow();

    void vectors();

    void fringe();

    void droplines();

    void axisTable();

    void blocks();

    void waterfall();

    void polygons();

    void lineParm();

    void texts();
    // The look TextAttrs= (or another text attribute list) gives a text in `colour`: size,
    // weight, slant and face.
    TextStyle textLook(const Value* attrs, uint32_t colour) const;
    // The data labels of the bars from shape `from` on where DataLabelPosition= puts them.
    void placeBarLabels(std::size_t from, bool horiz);
    // DataLabel= texts at the points (x, y) of the rows taken, where DataLabelPosition= puts
    // them (above by default); nothing when the plot's markers carry them.
    void pointLabels(int xc, int yc);

    // A cell as it is shown: numbers in their variable's format when it has one.
    std::string shownText(int col, int64_t r) const;
    // A number in the column's format, or as numbers are written.
    std::string shownNumber(int col, double v) const;

    // CurveLabel= at the chosen end of each group's curve through (x, y).
    void curveLabels(int xc, int yc, int gc, const Value* attrs);
    // The ticks of a bin axis: the bins' centres (ascending, distinct), or with `edges` the
    // edges of bins `width` wide around them.
    static std::vector<double> binTicks(const std::vector<double>& centres, double width, bool edges);
    // GROUPDISPLAY=CLUSTER with more than one group: each group's offset within a category
    // (the middles of the slots of clusterWidth=); empty when the groups overlay each other.
    std::vector<double> clusterOffsets(std::size_t groupCount) const;
    // A clustered layer drawn as shapes at its groups' offsets along its discrete axis: markers
    // (with their data labels), or needles from `needleBase`. False, and nothing made, when the
    // layer is not clustered.
    bool clusterMarkers(const MarkerLayer& layer);
    bool clusterNeedles(const LineLayer& layer, double needleBase);
};

// Slot g of `groups` side by side across `width` (a part of a category's band, centred on the
// category): its left and right offsets.
inline std::pair<double, double> clusterSlot(double width, std::size_t groups, std::size_t g) {
    const double each = width / static_cast<double>(std::max<std::size_t>(groups, 1));
    const double left = -width / 2 + each * static_cast<double>(g);
    return {left, left + each};
}

}  // namespace minihost::output::draw::plots
