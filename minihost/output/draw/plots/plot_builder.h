// The units building one plot statement's shapes, one per family of plots (plot_builder_*.cpp), each
// taking the plot's input and adding its shapes and legend entries to the shapes produced;
// plot_builder_shapes.cpp picks the unit of a statement.
#pragma once
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "minihost/output/draw/context/draw_context.h"

namespace minihost::output::draw::plots {

// Names every unit of the plot builder uses.
using tmpl::Keyword;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;

// Rows of columns looked at by one thread at least.
constexpr int64_t kRowsPerScalePart = int64_t{1} << 16;

// What every plot unit takes: the statement, the drawing context, the rows the plot takes
// and the look it starts from (its rank's data colour, or a style element of its own).
struct PlotInput {
    const DrawContext& ctx;
    const Statement& s;
    const RowSet& mask;
    StyleElement base;
};

// The ticks of a bin axis: the bins' centres (ascending, distinct), or with `edges` the edges
// of bins `width` wide around them.
std::vector<double> binTicks(const std::vector<double>& centres, double width, bool edges);
// The edge of a bin `offset` away from its centre, held to the range of doubles: the outer
// bins of data at the ends of that range reach past it, and are drawn to the axis's end.
double binEdge(double centre, double offset);

// The groups of a plot in their order: each one's text (a missing value's is the empty text),
// found again by its text without a search, and the place each takes in the cycle of data
// looks (its place in the order, unless an attribute map cycling the looks over its entries
// gives it its entry's place).
class GroupKeys {
public:
    GroupKeys() = default;
    explicit GroupKeys(std::vector<std::string> texts, std::vector<std::size_t> cyclePlaces = {});
    bool empty() const { return texts_.empty(); }
    std::size_t size() const { return texts_.size(); }
    const std::string& operator[](std::size_t g) const { return texts_[g]; }
    std::vector<std::string>::const_iterator begin() const { return texts_.begin(); }
    std::vector<std::string>::const_iterator end() const { return texts_.end(); }
    const std::vector<std::string>& texts() const { return texts_; }
    // The place of a group's text among them; size() when it is none of them.
    std::size_t indexOf(std::string_view text) const;
    // Group g's place in the cycle of data looks.
    std::size_t cyclePlace(std::size_t g) const { return g < cycle_.size() ? cycle_[g] : g; }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<std::string> texts_;
    std::vector<std::size_t> cycle_;
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
};

// A group's text as a legend shows it: the missing value's as missing values are shown.
std::string groupLabel(const std::string& key);

// Whether Display= asks for the outline and not the fill.
bool displayOutlineOnly(const DrawingState& ctx, const tmpl::Statement& s);

// The helpers every plot unit shares: the rows taken, the columns' titles and shown texts, the
// groups and their looks, legend entries per group, value labels. A unit reads its input and
// adds to the shapes being produced (`out`), which the caller hands it.
class PlotUnit {
public:
    PlotUnit(const PlotInput& in, PlotShapes& shapes) : ctx(in.ctx), s(in.s), mask(in.mask), base(in.base), out(shapes) {}

protected:
    using Keyword = tmpl::Keyword;
    using Statement = tmpl::Statement;
    using Value = tmpl::Value;
    using ValueKind = tmpl::ValueKind;

    const DrawContext& ctx;
    const Statement& s;
    const RowSet& mask;
    StyleElement base;
    PlotShapes& out;

    // This unit's input, for another unit drawing part of the same plot.
    PlotInput input() const { return {ctx, s, mask, base}; }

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
    // The analysed data column: X=, or the first positional value of histograms and density plots.
    int analysedColumn() const;
    // The column of the statement's computed results in `role`; -1 when absent.
    int computed(const std::string& role) const;
    // The smallest gap between distinct values of a numeric column (1 without two values).
    double smallestGap(int col, bool rowsTaken = true) const;
    double gapOf(int col, const RowSet& rows) const;
    // Whether an option asking for labels is on (a type other than none, or true).
    bool labelsAsked(const char* typeOption, const char* flagOption) const;

    // The distinct texts of a column in the order they first appear over every row, or the rows
    // taken; a blank text (with `blanks`) and a missing number (with `missingNumbers`) as the
    // empty text.
    std::vector<std::string> distinctTexts(int col, bool useMask, bool blanks, bool missingNumbers) const;
    // The distinct texts of a group column as the rows bring them: in a data panel read panel by
    // panel in the panels' order (the order the procedure hands its rows in: each panel's rows
    // together, the panels as they are drawn), else as distinctTexts gives them; the empty text
    // for a missing value with `withMissing`.
    std::vector<std::string> groupTexts(int col, bool useMask, bool withMissing) const;
    // groupTexts over every row of a data panel, read in the panels' order.
    std::vector<std::string> panelGroupTexts(int col, bool withMissing) const;
    // The distinct texts of a column (ids, classes): blank texts are none.
    std::vector<std::string> groups(int col, bool useMask) const;
    // The groups of the plot's group column `col` over every row, or the rows taken: the
    // missing value is a group unless includeMissingGroup=false leaves its rows out; in the
    // order of the attribute map that cycles their looks, else as they first appear.
    GroupKeys groupKeys(int col, bool useMask = false) const;
    // The groups `texts` (as they first come in column `col`) in the order the plot takes them:
    // the data's (a summary's rows: the order the summary ranks them in), or as GroupOrder= asks.
    std::vector<std::string> orderedGroups(int col, std::vector<std::string> texts) const;
    // The rows of `rows` group by group, in the order of `keys` (one bucket holding them all
    // without a group column `gc`); a row of no group (left out) is in none.
    std::vector<std::vector<int64_t>> rowsByGroup(const GroupKeys& keys, int gc, RowSet::Rows rows) const;
    // The look of a group of `keys` (the base look without groups): its place's data look, the
    // colours `attrs` lists, then the look its attribute map gives it.
    StyleElement styleFor(const GroupKeys& keys, std::string_view key, const Value* attrs, bool fill = false) const;
    // The look of a group's line: as styleFor, with its attribute-map entry's line look over its
    // marker look.
    StyleElement lineStyleFor(const GroupKeys& keys, std::string_view key, const Value* attrs) const;
    // `st` with the fill the group's attribute-map entry gives (FillColor, FillTransparency), for
    // markers whose inside is filled; unchanged without one.
    StyleElement mapFill(std::string_view key, StyleElement st) const;
    // One legend entry per group of `keys` in its look; with `drawn` (a flag per group), only
    // the groups the plot drew a mark for: a legend lists no look that nothing shows. A map
    // asking for its own entries in the legend lists its values instead. `entryKeys` gets the
    // group value of each entry added.
    void legendForGroups(const GroupKeys& keys, LegendEntry::Kind kind, const Value* attrs, bool fill = false,
                         const std::vector<bool>* drawn = nullptr, std::vector<std::string>* entryKeys = nullptr);
    // The groups of `keys` (in column `gc`) with at least `least` rows taken holding a place on
    // both axes (x in `xc`, y in `yc`): the groups a layer read from the rows draws a mark for
    // (a marker or needle needs one point, a line two; a bubble its size in `sizeColumn` too).
    std::vector<bool> groupsWithPoints(const GroupKeys& keys, int gc, int xc, int yc, std::size_t least = 1,
                                       int sizeColumn = -1) const;
    // GROUPDISPLAY=CLUSTER with more than one group: each group's offset within a category
    // (the middles of the slots of clusterWidth=); empty when the groups overlay each other.
    std::vector<double> clusterOffsets(std::size_t groupCount) const;
    // Moves a point of a clustered group to its slot `offset` along the discrete axis: the axis
    // of the character column (x when both are), or, where both columns are numeric, whichever
    // axis shows its numbers as categories (a numeric axis draws the point where it is).
    void toClusterSlot(std::pair<AxisValue, AxisValue>& point, bool xNumeric, bool yNumeric, double offset) const;

    // A cell as it is shown: numbers in their variable's format when it has one.
    std::string shownText(int col, int64_t r) const;
    // A number (a value of the column, or one computed from its values) in the column's format,
    // else readable (valueText); no column (-1): readable.
    std::string shownNumber(int col, double v) const;
    // A value's text beside the end of a bar (beyond it; below a bar reaching down), or in the
    // middle of a segment, in the look its attribute list gives it (none: the data text's).
    void barLabel(const AxisValue& at, double from, double to, bool horiz, std::string text, bool inside,
                  const std::optional<TextStyle>& look = std::nullopt);
};

// A value's text beside the end of a bar or in the middle of a segment, in `style`'s colour, or
// in `look` where its attribute list gives one (the shape PlotUnit::barLabel adds).
Shape barLabelShape(const AxisValue& at, double from, double to, bool horiz, std::string text, bool inside,
                    const StyleElement& style, const std::optional<TextStyle>& look = std::nullopt);

// Markers, series and step lines, needles: layers read from the columns when drawn, or shapes
// when their groups stand clustered.
class PointPlots : public PlotUnit {
public:
    using PlotUnit::PlotUnit;
    void points(std::string_view xOpt, std::string_view yOpt);
    // A series or step plot: its lines, curve labels, markers and data labels.
    void series();
    // A needle plot: its needles, markers and data labels.
    void needlePlot();
    // Lines through (x, y) per group: series, step and fit-like lines.
    void lines(int xc, int yc, int gc, const Value* attrs, bool step, bool sortByX, ShapeRole role);

private:
    void lineLayer(int xc, int yc, int gc, const Value* attrs, bool step);
    void displayedMarkers();
    void needles();
    // A clustered layer drawn as shapes at its groups' offsets along its discrete axis: markers
    // (with their data labels), needles from `needleBase`, or lines through each group's slots.
    // False, and nothing made, when the layer is not clustered.
    bool clusterMarkers(const MarkerLayer& layer);
    bool clusterNeedles(const LineLayer& layer, double needleBase);
    bool clusterLines(const LineLayer& layer);
};

// Computed curves (fits, densities), ellipses, bands and lines given by parameters.
class FitPlots : public PlotUnit {
public:
    using PlotUnit::PlotUnit;
    // CurveLabel= at the chosen end of each group's curve through (x, y).
    void curveLabels(int xc, int yc, int gc, const Value* attrs);
    void computedLine(ShapeRole role, bool closed);
    void ellipse();
    void modelBand(const std::vector<const Statement*>& siblings);
    void bandPlot();
    void ellipseParm();
    void lineParm();

private:
    // The parts of a band Display= asks for: its fill (alone by default), its limit lines, or both.
    struct BandParts {
        bool fill = true, outline = false;
    };
    BandParts bandParts() const;
    // The parts of an ellipse Display= asks for: its outline (alone by default), fill, pattern.
    struct EllipseParts {
        bool fill = false, pattern = false, outline = true;
    };
    EllipseParts ellipseParts() const;
    void band(int xc, int lc, int uc, int gc, BandParts parts, const Value* fillAttrs, const Value* lineAttrs,
              std::optional<double> lowConst, std::optional<double> highConst, bool horiz);
};

// Bar charts, histograms and waterfalls.
class BarPlots : public PlotUnit {
public:
    using PlotUnit::PlotUnit;
    void bars(bool parm);
    void histogram();
    void waterfall();

private:
    struct BarColumns;
    struct BarTotals;
    // The rows taken added up bar by bar (category and group): each bar's value, its limits
    // and its colour response, and the categories in the order they first appear.
    BarTotals totalBars(const BarColumns& cols, const GroupKeys& keys) const;
    // The data labels of the bars from shape `from` on where DataLabelPosition= puts them.
    void placeBarLabels(std::size_t from, bool horiz);
};

// Box plots from their computed statistics.
class BoxPlots : public PlotUnit {
public:
    using PlotUnit::PlotUnit;
    void boxes();

private:
    struct Box;
    struct Look;
    struct Slot;
    std::vector<Box> readBoxes(int st, int yc, int xc, int gc) const;
    Look lookOf(const GroupKeys& keys, const std::vector<Box>& boxes) const;
    void box(const Box& b, const Look& look, const Slot& slot, const StyleElement& style);
    void outlierLabel(const Look& look, const Slot& slot, double v, int64_t row, double markerSize);
    void statistics(const Box& b, const Look& look, const Slot& slot);

    // Connect=: each group's line through its boxes; the (category, statistic) pairs already
    // named under grouped boxes.
    std::map<std::string, Shape> connects;
    std::set<std::pair<std::string, std::size_t>> named;
};

// Heat maps of binned counts or of cells given by the data.
class HeatMapPlots : public PlotUnit {
public:
    using PlotUnit::PlotUnit;
    void heatMapParm();
    void heatMap();

private:
    double binIncrement(int cr, int centres, const char* attribute, const char* option) const;
    void heatCells(int xc, int yc, int cr, double dx, double dy, int gc = -1, bool discreteX = false, bool discreteY = false);
};

// Reference lines, drop lines and fringes: lines tied to the axes.
class ReferencePlots : public PlotUnit {
public:
    using PlotUnit::PlotUnit;
    void referenceLines();
    void droplines();
    void fringe();

private:
    // The look the attribute list `option` gives the lines' labels (nullopt: not given, the
    // usual look of a line's label).
    std::optional<TextStyle> lineLabelLook(const char* option) const;
};

// High-low segments and vectors: one shape per row between two points.
class SegmentPlots : public PlotUnit {
public:
    using PlotUnit::PlotUnit;
    void highLow();
    void vectors();
};

// Polygons by their id= values.
class PolygonPlots : public PlotUnit {
public:
    using PlotUnit::PlotUnit;
    void polygons();
};

// Rows of texts along an axis and bands of blocks.
class StripPlots : public PlotUnit {
public:
    using PlotUnit::PlotUnit;
    void axisTable();
    void blocks();
};

// Texts at points, and data labels at the points of a plot.
class TextPlots : public PlotUnit {
public:
    using PlotUnit::PlotUnit;
    void texts();
    // DataLabel= texts at the points (x, y) of the rows taken, where DataLabelPosition= puts
    // them (above by default); nothing when the plot's markers carry them.
    // `base`: a needle's base, under which a label without DataLabelPosition= stands under its
    // point (on its side of the base).
    void pointLabels(int xc, int yc, std::optional<double> base = std::nullopt);

private:
    // The look TextAttrs= (or another text attribute list) gives a text in `colour`: size,
    // weight, slant and face.
    TextStyle textLook(const Value* attrs, uint32_t colour) const;
};

// The label of a block (display=(label)): label=, else its block variable's label or name, in
// the look its labelAttrs= give, at the start of its row or (labelPosition=right) its end; no
// text when it has none. A block in a margin has it beside its row, one in the plot area in a
// corner of the area.
struct BlockLabel {
    std::string text;
    TextStyle look;
    bool atEnd = false;
};
BlockLabel blockLabelOf(const DrawContext& ctx, const tmpl::Statement& block);

// Slot g of `groups` side by side across `width` (a part of a category's band, centred on the
// category): its left and right offsets.
inline std::pair<double, double> clusterSlot(double width, std::size_t groups, std::size_t g) {
    const double each = width / static_cast<double>(std::max<std::size_t>(groups, 1));
    const double left = -width / 2 + each * static_cast<double>(g);
    return {left, left + each};
}

}  // namespace minihost::output::draw::plots
