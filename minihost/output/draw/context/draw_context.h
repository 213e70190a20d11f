// What the drawing parts share: the render's table and dynamics, option and role lookups, and
// the shapes a plot statement turns into (in data coordinates, placed once the axes are known).
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

#include "minihost/support/large_buffer.h"
#include "minihost/output/draw/scales/axis.h"
#include "minihost/output/draw/looks/drawing_state.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/looks/style.h"
#include "minihost/output/table/output_table.h"
#include "minihost/output/table/pending_output.h"
#include "minihost/output/template/template_compiler.h"

namespace minihost::output::draw {

// Reads a column's numbers row by row without looking the column up for each cell: where its
// cells lie (a base, a stride and their count) is found once; missing for text columns, rows past
// the end and no column. Rows past the cells of a column shorter than the table (a computed
// column beside the data rows, or the data beside more computed rows) read its empty value.
class NumberColumn {
public:
    NumberColumn(const OutputTable& table, int col) : rows_(table.rows()) {
        const TableColumn* column =
            col >= 0 && static_cast<std::size_t>(col) < table.columns().size() ? &table.columns()[static_cast<std::size_t>(col)] : nullptr;
        numeric_ = column && isNumericType(column->type);
        if (!numeric_) return;
        type_ = column->type;
        length_ = column->length;
        plain_ = type_ == zor::kColumnDouble && length_ == 8;
        cells_ = table.cells(static_cast<std::size_t>(col));
        count_ = static_cast<uint64_t>(cells_.count);
        if (cells_.count < rows_) past_ = numericValue(cells_.empty, type_, length_);
    }
    bool numeric() const { return numeric_; }
    double operator()(int64_t row) const {
        if (static_cast<uint64_t>(row) >= count_) [[unlikely]]
            return numeric_ && row >= 0 && row < rows_ ? past_ : missingDouble();
        const char* cell = cells_.base + row * cells_.stride;
        if (!plain_) return numericValue(cell, type_, length_);
        double v;
        std::memcpy(&v, cell, sizeof v);
        return v;
    }

private:
    ColumnCells cells_;
    uint64_t count_ = 0;  // 0 for a column that is not numeric: every row reads as missing
    int64_t rows_ = 0;
    double past_ = missingDouble();
    int32_t type_ = 0, length_ = 0;
    bool numeric_ = false, plain_ = false;
};

// Distinct texts in the order they were added, found again without making a string; rows of one
// text often come in runs, so the text found last is tried first.
class TextIndex {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t find(std::string_view text) {
        if (last_ != npos && texts_[last_] == text) return last_;
        if (packedOnly_) {
            // A few short texts (the usual group values): compared as one number each.
            if (text.size() > kPackable) return npos;
            const uint64_t key = pack(text);
            for (std::size_t i = 0; i < packed_.size(); ++i)
                if (packed_[i] == key) return last_ = i;
            return npos;
        }
        auto it = index_.find(text);
        if (it == index_.end()) return npos;
        return last_ = it->second;
    }
    // The text's index, added at the end when new.
    std::size_t add(std::string_view text) {
        std::size_t at = find(text);
        if (at != npos) return at;
        at = texts_.size();
        texts_.emplace_back(text);
        index_.emplace(texts_.back(), at);
        packedOnly_ = packedOnly_ && text.size() <= kPackable && texts_.size() <= kMaxPacked;
        if (packedOnly_) packed_.push_back(pack(text));
        return last_ = at;
    }
    const std::vector<std::string>& texts() const { return texts_; }

private:
    static constexpr std::size_t kPackable = 7, kMaxPacked = 16;
    // Up to seven bytes and the length in one number.
    static uint64_t pack(std::string_view text) {
        char bytes[8] = {static_cast<char>(text.size())};
        std::memcpy(bytes + 1, text.data(), text.size());
        uint64_t key;
        std::memcpy(&key, bytes, sizeof key);
        return key;
    }
    std::vector<uint64_t> packed_;
    bool packedOnly_ = true;

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
    std::vector<std::string> texts_;
    std::size_t last_ = npos;
};

// Owns what a figure reads while it is drawn: the table (shared with the render, which may end
// before a picture written on another thread does) and the dynamics, and carries the drawing
// state (the graph's looks and the log of option reads) to every part. The template's
// statements are read only while the figure is resolved.
class DrawContext : public DrawingState {
public:
    DrawContext(std::shared_ptr<const OutputTable> table, std::vector<DynamicValue> dynamics)
        : table_(table ? std::move(table) : std::make_shared<const OutputTable>()), dynamics_(std::move(dynamics)) {}

    const OutputTable& table() const { return *table_; }
    const DynamicValue* dynamic(std::string_view name) const;

    // An option as a number (dynamics resolved); nullopt when absent, unset or not a number.
    std::optional<double> number(const tmpl::Statement& s, std::string_view option) const;
    std::optional<double> number(const tmpl::Value& v) const;
    // An option as a word or text (dynamics resolved, upper-cased for words when asked).
    std::string word(const tmpl::Value* v) const;
    // An option that holds a value of the data (an attribute map's value, a category, a
    // reference value) as the data hold it: the template's escapes of characters undone
    // (drawer::dataText), so that it is compared with the data as the user wrote them.
    std::string dataWord(const tmpl::Value* v) const;
    // The data column a role option names (identifier, name literal, string, dynamic text or
    // eval(sort(column ...))); -1 when none.
    int roleColumn(const tmpl::Statement& s, std::string_view option) const;
    int columnNamed(const std::string& name) const { return table_->findColumn(name); }

    bool numericColumn(int col) const;
    double cellNumber(int col, int64_t row) const;  // missing for text
    // A cell's value as the key of its category or group: the text of a text cell, the exact
    // text of a number (keyText; the number standing for its level when the column's format
    // makes several values one); "" for missing.
    std::string cellText(int col, int64_t row) const;
    bool cellMissing(int col, int64_t row) const;
    // The format a numeric column's values are shown in: its own, with its width and decimals;
    // empty for text columns and columns without a format the host knows.
    ValueFormat columnFormat(int col) const;
    // A cell as the user sees it: a number through its column's format, else readable
    // (valueText); a text as cellText; "" for missing.
    std::string shownText(int col, int64_t row) const;
    // A cell as a data label shows it: a statistic the procedure worked out (a mean) without a
    // format to four significant digits, as other statistics read; any other as shownText.
    std::string labelText(int col, int64_t row) const;
    // A key of the column (cellText) as the user sees it: a number through the column's format
    // (the missing character for the empty key of a missing number); a text as it is.
    std::string keyShown(int col, const std::string& key) const;
    // The text of a text-typed cell without trailing blanks, read in place; nullopt for other
    // column types.
    std::optional<std::string_view> textView(int col, int64_t row) const;
    // Numeric columns as numbers, text columns as categories.
    AxisValue cellAxis(int col, int64_t row) const;
    // Missing categories: with includeMissingDiscrete=true on the graph a blank text, or a
    // missing number read as a category, is a category of its own, the empty text (shown as
    // missingValueText()); without it a row whose category is missing is left out.
    void showMissingCategories(bool on) { missingCategories_ = on; }
    bool missingCategoriesShown() const { return missingCategories_; }
    // A row's place along an axis reading the column: its number, its text, or the missing
    // category when that is shown (a linear axis places no category); nullopt when it has none.
    std::optional<AxisValue> axisPlace(int col, int64_t row) const;
    // A row's category read from the column: its text ("" for a missing value); nullopt when
    // the value is missing and missing categories are not shown.
    std::optional<std::string> categoryOf(int col, int64_t row) const;
    // The place of category `key` (as categoryOf reads it from column `col`), `offset` category
    // widths on: a character value's category, or a number's (its text the number's key).
    AxisValue categoryAt(int col, std::string key, double offset = 0) const {
        return numericColumn(col) || key.empty() ? AxisValue::cat(std::move(key), offset)
                                                 : AxisValue::wordCat(std::move(key), offset);
    }
    // A column attribute as a number.
    std::optional<double> columnAttribute(int col, std::string_view name) const;
    // The rows a column holds: its own row count (___NOBS___, computed columns hold a few
    // hundred rows of a table that may have millions) or else the table's; past them every
    // value of the column is missing.
    int64_t rowsOf(int col) const;

    // A text column's distinct non-empty texts over the rows it holds, in order of first
    // appearance, with each row's index among them (kNoText for an empty one): worked out once
    // per column, for group columns read many times. Null for other columns, or for more texts
    // than fit the index.
    struct TextColumnIndex {
        static constexpr uint16_t kNoText = 0xFFFF;
        std::vector<std::string> texts;
        support::LargeVector<uint16_t> rowText;
        // The first row whose text is empty (-1: none), and how many texts appear before it.
        int64_t firstEmpty = -1;
        std::size_t emptyPlace = 0;
    };
    const TextColumnIndex* textIndex(int col) const;

    // The order a data panel's rows are read in for the order the groups come in: runs of rows
    // [first, past), the cells' rows panel by panel in the panels' order (the rows of a cell as
    // the table holds them), then those of no cell. Null: the table's own order (no panels, or
    // the panels' order is the table's).
    using RowRuns = std::vector<std::pair<int64_t, int64_t>>;
    const RowRuns* panelReadingOrder() const { return panelReading_.get(); }
    void readPanelsInOrder(std::shared_ptr<const RowRuns> runs) { panelReading_ = std::move(runs); }

    // The template's attribute variables (DiscreteAttrVar attrvar= var= attrmap=): a role naming
    // one reads the column it stands for, and its map's Value entries give group values their
    // looks (markerattrs=, lineattrs=, fillattrs=, textattrs=).
    struct AttrLook {
        std::vector<std::string> values;  // the entry's values, without trailing blanks
        const tmpl::Value* marker = nullptr;
        const tmpl::Value* line = nullptr;
        const tmpl::Value* fill = nullptr;
        const tmpl::Value* text = nullptr;  // textattrs=
        bool other = false;                 // Value Other: the look of every value not listed
    };
    void readAttrVars(const tmpl::Statement& graph);
    // The entry of the map of the attribute variable a role option names that gives a group
    // value its look (the first listing it; a blank value and the missing-value text stand for
    // the missing value, whose text is ""; any case when the map ignores case; the Other entry
    // for a value no entry lists), with its place among the map's entries; null when there is
    // none.
    const AttrLook* attrLook(const tmpl::Statement& s, std::string_view option, std::string_view value,
                             std::size_t* entry = nullptr) const;
    // The values a legend lists for a role whose map asks for its own entries in the legend
    // (discreteLegendEntryPolicy=attrmap): each entry's first value in the map's order, those
    // without data too, Other left out. Null when the map does not ask it, or there is none.
    const std::vector<std::string>* mapLegendValues(const tmpl::Statement& s, std::string_view option) const;
    // Every entry of the discrete map of the attribute variable a role's value names (null: none).
    const std::vector<AttrLook>* attrLooks(const tmpl::Value* role) const;
    // How many entries the map has when they cycle the data looks in their order
    // (autocycleattrs=): a value then takes the look of its entry's place, whatever order a
    // graph meets the values in. 0 for any other map, or none.
    std::size_t cyclingEntries(const tmpl::Statement& s, std::string_view option) const;

    // A range attribute map (RangeAttrMap with its Range entries, bound to a column by
    // RangeAttrVar): a colour response value takes the colour of the band holding it.
    struct RangeBand {
        double low = 0, high = 0;
        std::string lowWord, highWord;  // MIN, MAX, MAXABS, NEGMAX, NEGMAXABS: from the data's range
        bool excludeLow = false, excludeHigh = false;
        std::vector<uint32_t> colours;  // rangeColor= (one) or rangeColorModel= (a ramp across the band)
    };
    struct RangeMap {
        std::vector<RangeBand> bands;
        std::optional<uint32_t> other, under, over;  // the Other, Under and Over entries' colours
    };
    // The range map of the attribute variable a role option names; null when it names none.
    const RangeMap* rangeMap(const tmpl::Statement& s, std::string_view option) const;

    // The graph's statements indexed once before it is drawn, so that a statement's layout and a
    // band's fit are found without a walk of every statement (a graph may hold thousands):
    // each statement's place in the order the graph is walked, the statement holding it, and
    // the fits naming each band by clm= or cli=. Until then the look-ups below give nothing.
    void indexStatements(const tmpl::Statement& graph);
    bool statementsIndexed() const { return indexed_; }
    // The statement holding `s` (null for the graph and for statements outside it).
    const tmpl::Statement* parentOf(const tmpl::Statement& s) const;
    // Where `s` stands in `statements` (-1: not there); found by its place in the graph when
    // `statements` follow the graph's order, as lists of statements do.
    std::ptrdiff_t placeAmong(const tmpl::Statement& s, const std::vector<const tmpl::Statement*>& statements) const;
    // The fit plots naming a band (`name` as the band gives it, case-blind), in the graph's
    // order, each with the option naming it ("CLM" or "CLI"; clm= first when both do); null
    // when the statements are not indexed.
    struct NamingFit {
        const tmpl::Statement* fit = nullptr;
        const char* limits = "";
    };
    const std::vector<NamingFit>* fitsNaming(std::string_view name) const;

private:
    // A discrete map's entries, each value's entry found without a search.
    struct DiscreteMap {
        std::vector<AttrLook> looks;
        std::unordered_map<std::string, std::size_t> entryOf;  // upper case when ignoreCase
        std::optional<std::size_t> other;                      // the Value Other entry
        std::vector<std::string> legendValues;
        bool cycles = false;
        bool ignoreCase = false;      // ignoreCase=true: values matched in any case
        bool legendListsMap = false;  // discreteLegendEntryPolicy=attrmap
    };
    struct AttrVar {
        std::string name;  // upper case
        std::string column;
        std::shared_ptr<const DiscreteMap> looks;
        std::shared_ptr<const RangeMap> ranges;
    };
    const AttrVar* attrVar(const tmpl::Value* v) const;
    void readRangeAttrVars(const tmpl::Statement& graph);
    std::vector<AttrVar> attrVars_;
    bool missingCategories_ = false;
    std::shared_ptr<const RowRuns> panelReading_;
    std::shared_ptr<const OutputTable> table_;
    std::vector<DynamicValue> dynamics_;
    mutable std::mutex indexLock_;  // pictures drawn at the same time may ask at once
    mutable std::unordered_map<int, std::unique_ptr<TextColumnIndex>> textIndexes_;
    bool indexed_ = false;
    std::unordered_map<const tmpl::Statement*, std::size_t> placeOf_;
    std::unordered_map<const tmpl::Statement*, const tmpl::Statement*> parentOf_;
    std::unordered_map<std::string, std::vector<NamingFit>> fitsNaming_;  // by the band's name in upper case
};

struct Shape {
    // Arrow: a line from its first point to its second, with the heads `heads` asks for; Fringe:
    // a short tick up from the bottom of the plot area at x; DropX/DropY: a line from (x, y)
    // down to the x axis / across to the y axis.
    // XBand: a band from its first to its second x over the whole height, labelled with its text;
    // Slope: the line through its point rising by `slope` per x unit, across the plot area.
    // ErrorBar: a stem from its first to its second point, capped there `markerSize` wide.
    // Label: a text beside its point: after it (anchor Start), before it (End) or on it
    // (Middle), centred on it upright unless `markerSize` lifts it (negative) or lowers it
    // (positive) by half that; a label that would leave the plot area goes to the point's other
    // side; `outside`: beyond the plot area's right edge at the point's height.
    enum Kind { Marker, Line, Area, Rect, Text, RefX, RefY, Arrow, Fringe, DropX, DropY, XBand, Slope, ErrorBar, Label } kind = Marker;
    double slope = 0;
    std::vector<std::pair<AxisValue, AxisValue>> points;  // (x, y); Rect: two corners
    StyleElement style;
    bool filled = true;       // Rect/Area: fill; Marker: filled symbol
    bool outlined = true;     // Rect/Area: outline
    double opacity = 1;
    double markerSize = 0;    // Marker: 0 = the style's size; Text: minus the height to rise by;
                              // Fringe: its height in pixels, minus a fraction of the plot area's (0: as by default)
    std::string text;         // Text
    Anchor anchor = Anchor::Middle;  // Text: Start sets it just right of its point
    ShapeRole role = ShapeRole::None;  // what the shape stands for in its plot
    std::string pattern;      // Rect/Area: this fill pattern drawn over the fill (fill_pattern.h), "" none
    // Text: where it stands against its point, `placeGap` pixels off (nullopt: as `anchor` and
    // `markerSize` say), and its whole look (nullopt: 8 px in the style's colour).
    std::optional<TextPlace> place;
    double placeGap = 3;
    std::optional<TextStyle> look;
    // Text: a box drawn behind it in this paint (filled, outlined or both), a little wider than
    // the text and turned with it.
    std::optional<Paint> box;
    // Line: its points joined in their order across the picture (1: left to right, 2: top to
    // bottom) rather than as given: a line across categories follows the axis order. Area: a
    // band, its first half of points joined that way and its second half back.
    int joinAlong = 0;
    bool outside = false;     // Label: beyond the plot area
    bool bold = false, italic = false;  // Text: its weight and style
    int64_t row = -1;         // the row a shape stands for (per-row shapes that a colour response recolours)
    std::optional<uint32_t> patternColour;  // the pattern's lines (none: style.color)
    // Rect/Area: the outline's width in pixels (0: one pixel) and its dashes ("" solid), as
    // OutlineAttrs= gives them.
    double outlineWidth = 0;
    std::string outlineDash;
    bool scaled = true;       // its points widen the axes (false: drawn within what the others set)
    // Rect: a bar standing on its first corner (Line: a needle from its first point); a base a
    // log axis cannot show (0 or below) is taken at the axis's lower end, so the bar rises from
    // there.
    bool standsOnBase = false;
    // Every point a log axis cannot show (0 or below) stands at the axis's lower end (the parts
    // of a box whose statistics hold zeros).
    bool toLogStart = false;
    bool labelIsValue = false;  // RefX/RefY: its text is its number, shown as the axis shows its values
    // Text: a label beyond a bar's end, on the side away from the bar's base by its value; on
    // an axis drawn reversed it stands on the other side in the picture, still away from the bar.
    bool beyondBarEnd = false;
    bool extend = true;         // Slope: across the plot area (false: over the x axis's data range only)
    ArrowHeads heads;           // Arrow, Line: heads at its first or last point
};

struct LegendEntry {
    // Title: the legend's title; Ramp: a colour ramp from style.color (low) to style.fill (high)
    // with the label giving the range.
    enum Kind { MarkerSwatch, LineSwatch, FillSwatch, Title, Ramp } kind = MarkerSwatch;
    LegendEntry() = default;
    LegendEntry(Kind k, std::string text, StyleElement st) : kind(k), label(std::move(text)), style(std::move(st)) {}
    std::string label;
    StyleElement style;
    std::vector<uint32_t> ramp;  // Ramp: its colours from low to high (empty: style.color to style.fill)
    double low = 0, high = 0;    // Ramp: the values at its ends (equal: none known)
    ValueFormat format;          // Ramp: the format its values are shown in (empty: none)
    double opacity = 1;          // the swatch drawn as transparent as the plot draws its data
    bool filled = false;         // MarkerSwatch (or the marker of a line): a filled symbol
    // LineSwatch: the marker the plot draws at the line's points, shown on the line's middle.
    std::optional<StyleElement> marker;
    bool integerTicks = false;  // Ramp: ticks at whole numbers only
    // FillSwatch: outlined (the plot outlines its areas, or the legend outlines every swatch).
    bool outlined = true;
    bool vertical = false;      // Ramp: a bar upwards from its low value, values beside it
    // A group of a plot coloured by a response: its marks take the ramp's colours, so the swatch
    // shows the group's other looks (its marker symbol, line pattern, outline) in a neutral
    // colour. A discrete legend lists such entries; a continuous one shows the ramp only.
    bool byResponse = false;
    // FillSwatch: the hatch the plot draws over its areas ("" none), in its colour.
    std::string pattern;
    uint32_t patternColour = 0;
    // Listed by an attribute map that asks for its own entries in the legend: shown whether
    // the plot drew its look or not.
    bool byMap = false;
    // A LEGENDITEM's own look of its label (LabelAttrs=), over the legend's look of its values
    // (nullopt: the legend's); and a text item's text, drawn where a swatch stands, in the look
    // its TextAttrs= give over the legend's look of its values.
    std::optional<TextStyle> look;
    std::string mark;
    std::optional<TextStyle> markLook;
};

// A waterfall's bars: each step's response as a bar from the running total on to the new total,
// the total running along the categories in the order their axis shows them (worked out once the
// axis has its categories). An initial bar from 0 starts the total, a final bar from 0 to the
// total closes it; each may stand at either end of the axis (their categories are kept there).
struct WaterfallChain {
    struct Step {
        AxisValue at;        // the step's category
        double value = 0;    // what it adds to the total (the initial bar: where the total starts)
        StyleElement look;
        ShapeRole role = ShapeRole::Bar;
        std::string label;   // the data label's text (none: no label)
    };
    std::vector<Step> steps;  // in the order the rows bring them
    std::optional<Step> initial, final;
    double width = 0.7;
    bool filled = true, outlined = true;
    bool connect = false;     // a line at the running total from one bar's end to the next one's start
    StyleElement joinLook, labelStyle;
    std::optional<TextStyle> labelLook;  // the data labels' look where their attribute list gives one
    // The shapes of the plot that are the chain's: [first, first + count).
    std::size_t first = 0, count = 0;
    // The chain's shapes with its steps taken in `order` (places in `steps`).
    std::vector<Shape> shapes(const std::vector<std::size_t>& order) const;
};

struct PlotShapes {
    std::vector<Shape> shapes;
    // A waterfall: its bars are laid out again once the category axis's order is known.
    std::shared_ptr<const WaterfallChain> chain;
    // Markers read from the columns when drawn (scales and rows filled in by the drawer).
    std::vector<MarkerLayer> markerLayers;
    std::vector<LineLayer> lineLayers;
    // The statement has a picture the drawer does not make yet: a labelled placeholder shows it.
    bool placeholder = false;
    bool zeroOnY = false;
    bool zeroOnX = false;
    // Bars of rows given by parameters that do not stack: the rows of a category stand over one
    // another, each from the base (no stack of segments).
    bool rowsOverlaid = false;
    std::string xLabel, yLabel;   // axis labels the plot suggests
    std::vector<LegendEntry> legend;  // what a legend naming this plot shows
    bool categoryX = false, categoryY = false;  // the plot wants a discrete axis
    // A bin axis (binaxis=true, xBinAxis=true ...): the ticks its X or Y axis takes, at the
    // bins' midpoints or at their edges (ascending; empty: none asked).
    std::vector<double> binTicksX, binTicksY;
    // Places the axes take in ahead of the shapes', drawing nothing: a clustered line chart
    // draws its lines one group after another, while its categories come in the order of its
    // rows (a category no earlier group holds keeps its place among the others).
    std::vector<std::pair<AxisValue, AxisValue>> placesFirst;
};

// The shapes of one plot statement over the rows `mask` takes.
// Statements without a picture give nothing. `plotIndex` is the plot's rank among the data
// plots of its overlay (the colour it takes when attributes cycle); `siblings` are the
// overlay's statements (for bands that draw limits of a fit plot).
PlotShapes plotShapes(const DrawContext& ctx, const tmpl::Statement& s, const RowSet& mask,
                      std::size_t plotIndex, bool cycle, const std::vector<const tmpl::Statement*>& siblings);

// Adds the positions of a marker layer's rows to the scales.
void addToScales(const MarkerLayer& layer, Scale& sx, Scale& sy);
void addToScales(const LineLayer& layer, Scale& sx, Scale& sy);
// The rows `rows` takes (null: every row).
void addToScales(const DrawContext& ctx, const RowSet* rows, int xColumn, int yColumn, Scale& sx, Scale& sy);

// True for statements whose shapes come from computed columns.
bool usesComputedColumns(const DrawingState& ctx, const tmpl::Statement& s);
// Every computed column of the plot is a column of the drawn table (precomputed, as in merged
// per-panel tables); a band's are those of the fit among `siblings` that names it.
bool computedColumnsInTable(const DrawContext& ctx, const tmpl::Statement& s,
                            const std::vector<const tmpl::Statement*>& siblings);
// The computed values a plot draws (its Y column; a band's limit columns of its fit) are in the
// table and none of them holds a value: the plot draws nothing and its legend entries are left out.
bool computedValuesAllMissing(const DrawContext& ctx, const tmpl::Statement& s,
                              const std::vector<const tmpl::Statement*>& siblings);
// The fit plot among `siblings` naming a ModelBand by clm= or cli= (nullptr: none); `limits`
// gets "CLM" or "CLI".
const tmpl::Statement* bandFit(const DrawContext& ctx, const tmpl::Statement& band,
                               const std::vector<const tmpl::Statement*>& siblings, std::string* limits = nullptr);

std::string upperText(std::string_view s);

// DataTransparency= of a plot statement on all it draws: markers and lines, the fills and
// outlines of its areas (not its texts).
void applyDataTransparency(const DrawContext& ctx, const tmpl::Statement& s, PlotShapes& shapes);

}  // namespace minihost::output::draw
