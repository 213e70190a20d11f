/*
 * Turns one plot statement into shapes, layers and legend entries, and grows axis scales from
 * table columns. plotShapes sets up a Builder with the statement, its row mask and a base style,
 * runs the members its keyword calls for, then applies fill patterns and transparency. The Builder
 * members defined here are helpers shared by the plot families: which rows and groups count, how a
 * group looks, which column plays a role. Some scans are memoised with the table, and long ones
 * are split into parts whose results are joined in row order.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_set>

#include "minihost/output/draw/draw_context.h"
#include "minihost/output/draw/colour_response.h"
#include "minihost/output/draw/error_bars.h"
#include "minihost/output/draw/fill_pattern.h"
#include "minihost/output/draw/parallel.h"
#include "minihost/data/table.h"
#include "minihost/output/render_record.h"
#include "minihost/output/draw/plot_builder.h"

namespace minihost::output::draw {

// Rows of columns added to scales by one thread at least.
constexpr int64_t kRowsPerScalePart = int64_t{1} << 16;

using tmpl::Keyword;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;

// ---------------------------------------------------------------- plots

const Statement* bandFit(const Statement& band, const std::vector<const Statement*>& siblings, std::string* limits) {
    const Value* ref = band.positional(0);
    if (!ref) return nullptr;
    // The first fit whose clm= or cli= text equals the band's first positional value, ignoring
    // case, is taken. clm is tried before cli, so a fit using one name for both reports CLM.
    // `limits` is left untouched when nothing matches.
    for (const Statement* fit : siblings) {
        if (fit->keyword != Keyword::RegressionPlot && fit->keyword != Keyword::LoessPlot &&
            fit->keyword != Keyword::PBSplinePlot)
            continue;
        for (const char* opt : {"clm", "cli"}) {
            const Value* v = fit->option(opt);
            if (!v || !tmpl::equalsIgnoreCase(v->text, ref->text)) continue;
            if (limits) *limits = upperText(opt);
            return fit;
        }
    }
    return nullptr;
}

// A model band counts whatever computedColumns gives for it, because it draws the limits of
// another statement's fit.
bool usesComputedColumns(const Statement& s) { return !computedColumns(s).empty() || s.keyword == Keyword::ModelBand; }

// True only when every computed column is already in the table. A statement that has none gives
// false too, so false alone does not mean a column is absent. The recursion goes one level deep,
// since bandFit returns only regression, loess and spline fits, never another band.
bool computedColumnsInTable(const DrawContext& ctx, const Statement& s, const std::vector<const Statement*>& siblings) {
    // A band draws the limits of the fit that names it (clm="name" or cli="name").
    if (s.keyword == Keyword::ModelBand) {
        const Statement* fit = bandFit(s, siblings);
        return fit && computedColumnsInTable(ctx, *fit, siblings);
    }
    const std::vector<ComputedColumn> columns = computedColumns(s);
    if (columns.empty()) return false;
    for (const ComputedColumn& c : columns)
        if (ctx.columnNamed(c.name) < 0) return false;
    return true;
}

namespace {

// The rows of a mask below some row whose values of some columns are all present (none when
// they lie scattered), by the columns, the row they lie below and the mask's runs (none: every
// row).
struct RowsWithValuesKey {
    // Order counts: the same columns listed another way make a different key.
    std::vector<int> columns;
    int64_t past = 0;
    // When this is set `runs` stays empty; the flag tells a mask of every row from a mask without
    // any runs.
    bool every = false;
    std::vector<std::pair<int64_t, int64_t>> runs;
    // Compares member by member, so separate masks with equal runs lead to the same kept result.
    auto operator<=>(const RowsWithValuesKey&) const = default;
};
struct RowsWithValuesKind {
    using Key = RowsWithValuesKey;
    using Value = RowSet;
};

// The scales of every row of two numeric columns, by the columns.
struct ColumnScalesKind {
    using Key = std::pair<int, int>;
    using Value = std::pair<Scale, Scale>;
};

}  // namespace

namespace plots {

RowSet::Rows Builder::taken() const { return mask.within(0, ctx.table().rows); }
RowSet::Rows Builder::taken(int64_t past) const { return mask.within(0, past); }

std::shared_ptr<const RowSet> Builder::rowsWithValues(const std::vector<int>& columns, int64_t past) const {
    RowsWithValuesKey key{columns, past, mask.every(), {}};
    if (!key.every)
        for (const RowSet::Run& run : mask.runs()) key.runs.emplace_back(run.first, run.past);
    return memoised<RowsWithValuesKind>(ctx.table(), key, [&]() -> std::shared_ptr<const RowSet> {
        std::vector<NumberColumn> read;
        read.reserve(columns.size());
        for (const int c : columns) read.emplace_back(ctx.table(), c);
        // Many rows are looked at in parts at once, each part keeping at most a run for every
        // 16 of its rows: more would keep more than a scan costs.
        const std::vector<int64_t> bounds = partBounds(mask, past, kRowsPerScalePart);
        std::vector<std::vector<RowSet::Run>> partRuns(bounds.size() - 1);
        // Chars rather than vector<bool>: parts set their flags at the same time, and packed bits
        // would share bytes between them.
        std::vector<char> scattered(bounds.size() - 1, 0);
        inParts(bounds, [&](int part, int64_t from, int64_t to) {
            // The floor of 1024 rows lets even a small part keep 64 runs (1024 / 16); a part with
            // 65536 taken rows may keep 4096.
            const int64_t most = std::max<int64_t>(mask.countBelow(to) - mask.countBelow(from), 1024) / 16;
            std::vector<RowSet::Run>& runs = partRuns[static_cast<std::size_t>(part)];
            for (const int64_t r : mask.within(from, to)) {
                if (std::any_of(read.begin(), read.end(), [r](const NumberColumn& n) { return isMissing(n(r)); })) continue;
                // Neighbouring rows extend the last run, whose `past` is exclusive: rows 0 to 5
                // with a missing value in row 2 give {0, 2} and {3, 6}.
                if (!runs.empty() && runs.back().past == r) {
                    ++runs.back().past;
                    continue;
                }
                // Only this part stops early. One flagged part is enough to give up the whole
                // result, because a set lacking some of its rows would lose data silently.
                if (static_cast<int64_t>(runs.size()) >= most) {
                    scattered[static_cast<std::size_t>(part)] = 1;
                    return;
                }
                runs.push_back({r, r + 1});
            }
        });
        if (std::find(scattered.begin(), scattered.end(), 1) != scattered.end()) return nullptr;
        std::vector<RowSet::Run> runs;
        // Joining in part order keeps the runs ascending. A run that crosses a part boundary
        // reaches ofRuns as two touching pieces.
        for (auto& part : partRuns) runs.insert(runs.end(), part.begin(), part.end());
        return std::make_shared<const RowSet>(RowSet::ofRuns(std::move(runs)));
    });
}

std::string Builder::columnTitle(int col) const {
    if (col < 0) return {};
    const TableColumn& c = ctx.table().columns[static_cast<std::size_t>(col)];
    return c.label.empty() ? c.name : c.label;
}

std::string Builder::legendLabel() const {
    if (const Value* v = s.option("legendlabel")) return ctx.word(v);
    // Y= is asked before name=, so a named plot is still labelled by its column's title.
    if (const int y = ctx.roleColumn(s, "y"); y >= 0) return columnTitle(y);
    if (const Value* v = s.option("name")) return ctx.word(v);
    return std::string(s.info().name);
}

bool Builder::horizontal() const { return upperText(ctx.word(s.option("orient"))) == "HORIZONTAL"; }

// Group order (first appearance) of a column over the rows taken; blank texts are no group.
                         std::vector<std::string> Builder::groups(int col, bool useMask) const {
    // No column gives no keys, which styleFor and legendForGroups read as an ungrouped plot drawn
    // in the base style.
    if (col < 0) return {};
    if (const DrawContext::TextColumnIndex* index = ctx.textIndex(col)) {
        if (!useMask || mask.every()) return index->texts;
        // The texts of the rows taken, in the order they first appear.
        std::vector<std::string> keys;
        // The index numbers its texts, so one flag per text replaces a string lookup per row.
        std::vector<bool> seen(index->texts.size(), false);
        for (const int64_t r : taken(static_cast<int64_t>(index->rowText.size()))) {
            const uint16_t k = index->rowText[static_cast<std::size_t>(r)];
            // kNoText has to be tested first, since it stands for no entry of `seen`.
            if (k == DrawContext::TextColumnIndex::kNoText || seen[k]) continue;
            seen[k] = true;
            keys.push_back(index->texts[k]);
        }
        return keys;
    }
    TextIndex keys;
    for (const int64_t r : (useMask ? mask : RowSet::all()).within(0, ctx.rowsOf(col))) {
        if (auto view = ctx.textView(col, r)) {
            if (!view->empty()) keys.add(*view);
            continue;
        }
        // Only non-numeric columns skip a missing cell here; a missing number goes on to form a
        // group under its cell text.
        if (ctx.cellMissing(col, r) && !ctx.numericColumn(col)) continue;
        keys.add(ctx.cellText(col, r));
    }
    return keys.texts();
}

// Settles the look in layers: base or group style, then the attribute list, then the attribute
// map. The group style is chosen by the key's position in `keys`, so with {A, B} the key B takes
// groupStyle(1), and a key not in the list takes groupStyle(2), one past the last. Shapes and
// legend must therefore be given the same list.
StyleElement Builder::styleFor(const std::vector<std::string>& keys, const std::string& key, const Value* attrs,
                               bool fill) const {
    auto it = std::find(keys.begin(), keys.end(), key);
    StyleElement st = keys.empty() ? base : groupStyle(static_cast<std::size_t>(it - keys.begin()));
    // Groups differ by their style, but line thickness stays that of the plot's base.
    if (!keys.empty()) st.thickness = base.thickness;
    // A group colour wins over a style element; explicit colours in a list still apply.
    if (keys.empty()) return applyAttrs(st, attrs, fill);
    if (attrs && attrs->kind == ValueKind::List) st = applyAttrs(st, attrs, fill);
    // An attribute map's look for the value wins over both.
    if (const auto* looks = ctx.attrLooks(s, "group"))
        for (const DrawContext::AttrLook& look : *looks)
            if (look.value == key) {
                if (fill) return applyAttrs(applyAttrs(st, look.line), look.fill, true);
                return applyAttrs(applyAttrs(st, look.line), look.marker);
            }
    return st;
}

// Callers pass the same keys, attrs and fill that styled their shapes, or the swatches would no
// longer match the drawing. An ungrouped plot gets a single entry under its own label.
void Builder::legendForGroups(const std::vector<std::string>& keys, LegendEntry::Kind kind, const Value* attrs, bool fill) {
    if (keys.empty()) {
        out.legend.push_back({kind, legendLabel(), applyAttrs(base, attrs, fill)});
        return;
    }
    for (const std::string& k : keys) out.legend.push_back({kind, k, styleFor(keys, k, attrs, fill)});
}

// The analysed data column: X=, or the first positional value of histograms and density plots.
int Builder::analysedColumn() const {
    if (const int x = ctx.roleColumn(s, "x"); x >= 0) return x;
    const Value* v = s.positional(0);
    // Any other kind of value, such as a number, names no column and falls through to -1.
    if (v && (v->kind == ValueKind::Identifier || v->kind == ValueKind::NameLiteral))
        return ctx.columnNamed(v->kind == ValueKind::Identifier ? ctx.word(v) : v->text);
    return -1;
}

// Negative in two cases: the statement has no computed column for the role, or it has one that the
// table does not hold.
int Builder::computed(const std::string& role) const {
    for (const ComputedColumn& c : computedColumns(s))
        if (c.role == role) return ctx.columnNamed(c.name);
    return -1;
}

// The smallest gap between distinct values of a numeric column (1 without two values).
double Builder::smallestGap(int col, bool rowsTaken) const {
    std::vector<double> v;
    for (const int64_t r : (rowsTaken ? mask : RowSet::all()).within(0, ctx.table().rows))
        if (!ctx.cellMissing(col, r)) v.push_back(ctx.cellNumber(col, r));
    // Once sorted, the smallest gap lies between neighbours: 7, 1, 3, 3 becomes 1, 3, 3, 7 with
    // steps 2, 0 and 4. The zero step of the duplicate is passed over and the result is 2. A `gap`
    // of 0 means none has been found yet.
    std::sort(v.begin(), v.end());
    double gap = 0;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (v[i] > v[i - 1] && (gap == 0 || v[i] - v[i - 1] < gap)) gap = v[i] - v[i - 1];
    return gap > 0 ? gap : 1;
}

// The option's whole text is searched, so OUTLINE alone is true, while OUTLINE with FILL in either
// order, ALL, or no display= at all is false.
bool Builder::displayOutlineOnly() const {
    const Value* d = s.option("display");
    if (!d) return false;
    std::string all = upperText(tmpl::toText(*d));
    return all.find("OUTLINE") != std::string::npos && all.find("FILL") == std::string::npos;
}

}  // namespace plots

void addToScales(const MarkerLayer& layer, Scale& sx, Scale& sy) {
    addToScales(*layer.ctx, layer.mask.get(), layer.xColumn, layer.yColumn, sx, sy);
}

void addToScales(const LineLayer& layer, Scale& sx, Scale& sy) {
    addToScales(*layer.ctx, layer.mask.get(), layer.xColumn, layer.yColumn, sx, sy);
    // Needles start from the base, a value that need not occur in any row; without it the y scale
    // could stop short of their feet.
    if (layer.needleBase) sy.addNumber(*layer.needleBase);
}

void addToScales(const DrawContext& ctx, const RowSet* rows, int xColumn, int yColumn, Scale& sx, Scale& sy) {
    const RowSet& taken = RowSet::orAll(rows);
    const NumberColumn xs(ctx.table(), xColumn), ys(ctx.table(), yColumn);
    const bool numX = xs.numeric(), numY = ys.numeric();
    auto collect = [&](int64_t from, int64_t to, Scale& x, Scale& y) {
        for (const int64_t r : taken.within(from, to)) {
            if (numX && numY) {
                const double vx = xs(r), vy = ys(r);
                // A row lacking either value stretches neither axis, as it has no point to draw: x
                // = 500 with y missing leaves the x scale alone.
                if (isMissing(vx) || isMissing(vy)) continue;
                x.addNumber(vx);
                y.addNumber(vy);
                continue;
            }
            if (ctx.cellMissing(xColumn, r) || ctx.cellMissing(yColumn, r)) continue;
            x.add(ctx.cellAxis(xColumn, r));
            y.add(ctx.cellAxis(yColumn, r));
        }
    };
    const int64_t count = ctx.table().rows;
    const std::vector<int64_t> bounds = partBounds(taken, count, kRowsPerScalePart);
    // Two bounds make one part, which adds straight to the caller's scales without threads, copies
    // or the memo.
    if (bounds.size() == 2) {
        collect(0, count, sx, sy);
        return;
    }
    // Many rows are collected in parts at once, each into scales of its own.
    const auto collectInParts = [&] {
        const std::size_t parts = bounds.size() - 1;
        std::vector<Scale> partX(parts), partY(parts);
        inParts(bounds, [&](int part, int64_t from, int64_t to) {
            Scale x, y;  // a part's own: scales side by side would share cache lines
            collect(from, to, x, y);
            partX[static_cast<std::size_t>(part)] = std::move(x);
            partY[static_cast<std::size_t>(part)] = std::move(y);
        });
        auto both = std::make_shared<std::pair<Scale, Scale>>();
        // Parts are merged in row order, whichever thread finished first, so the scales come out
        // the same each time.
        for (std::size_t part = 0; part < parts; ++part) {
            both->first.addLater(partX[part]);
            both->second.addLater(partY[part]);
        }
        return both;
    };
    // Every row of two numeric columns: the same for every page drawn from these rows.
    std::shared_ptr<const std::pair<Scale, Scale>> both;
    // The key holds only the two columns, so a masked subset must stay out of the memo: its scales
    // would be handed to callers asking for every row.
    if (taken.every() && numX && numY)
        both = memoised<ColumnScalesKind>(ctx.table(), {xColumn, yColumn}, collectInParts);
    else
        both = collectInParts();
    // The pair may be shared through the memo and is only read here; the caller's scales can
    // already hold values from other layers.
    sx.addLater(both->first);
    sy.addLater(both->second);
}

// Order within a case matters, because the later helpers work on what the earlier calls left in
// b.out.
PlotShapes plotShapes(const DrawContext& ctx, const Statement& s, const RowSet& mask, std::size_t plotIndex,
                      bool cycle, const std::vector<const Statement*>& siblings) {
    // The Builder holds references to ctx, s and mask, so it must not outlive them. plotIndex
    // counts only when cycling: index 2 takes groupStyle(2) then, and groupStyle(0) otherwise.
    plots::Builder b{ctx, s, mask, groupStyle(cycle ? plotIndex : 0), {}};
    switch (s.keyword) {
        case Keyword::ScatterPlot:
        case Keyword::BubblePlot:
            b.points("x", "y");
            addScatterErrorBars(ctx, s, mask, b.out);
            colourMarkersByResponse(ctx, s, mask, b.out);
            break;
        case Keyword::SeriesPlot:
        case Keyword::StepPlot: {
            // orient=horizontal: the Y= values run along x, the X= values along y.
            int xc = ctx.roleColumn(s, "x"), yc = ctx.roleColumn(s, "y");
            // Swapping the columns once is enough: the titles, category flags, lines, curve labels
            // and point labels below all use the swapped pair.
            if (b.horizontal()) std::swap(xc, yc);
            b.out.xLabel = b.columnTitle(xc);
            b.out.yLabel = b.columnTitle(yc);
            b.out.categoryX = xc >= 0 && !ctx.numericColumn(xc);
            b.out.categoryY = yc >= 0 && !ctx.numericColumn(yc);
            b.lineLayer(xc, yc, ctx.roleColumn(s, "group"), s.option("lineattrs"), s.keyword == Keyword::StepPlot);
            // splineType=: a smooth curve through each group's points.
            if (s.option("splinetype") && !b.out.lineLayers.empty()) b.out.lineLayers.back().spline = true;
            b.curveLabels(xc, yc, ctx.roleColumn(s, "group"), s.option("lineattrs"));
            colourLinesByResponse(ctx, s, mask, b.out);
            b.displayedMarkers();
            b.pointLabels(xc, yc);
            break;
        }
        case Keyword::NeedlePlot:
            b.needles();
            b.displayedMarkers();
            b.pointLabels(ctx.roleColumn(s, "x"), ctx.roleColumn(s, "y"));
            break;
        case Keyword::BarChart: b.bars(false); break;
        case Keyword::BarChartParm: b.bars(true); break;
        case Keyword::Histogram: b.histogram(); break;
        case Keyword::BoxPlot: b.boxes(); break;
        case Keyword::DensityPlot:
            // The base has to be replaced before the drawing call, since styleFor and
            // legendForGroups start from it.
            b.base = *styleElement("GraphFit");
            b.computedLine("density", false);
            break;
        case Keyword::RegressionPlot:
        case Keyword::LoessPlot:
        case Keyword::PBSplinePlot:
            b.base = *styleElement("GraphFit");
            b.computedLine("fit", false);
            break;
        case Keyword::Ellipse:
            // Cycling attributes, an ellipse takes its rank's data colour as the other plots do.
            b.base = cycle ? groupStyle(plotIndex) : *styleElement("GraphFit");
            b.ellipse();
            break;
        case Keyword::ModelBand:
            b.base = *styleElement("GraphConfidence");
            if (b.displayOutlineOnly()) b.base = *styleElement("GraphPredictionLimits");
            b.modelBand(siblings);
            break;
        case Keyword::BandPlot:
            b.base = cycle ? groupStyle(plotIndex) : *styleElement("GraphConfidence");
            b.bandPlot();
            break;
        case Keyword::ReferenceLine: b.referenceLines(); break;
        case Keyword::HeatMap: b.heatMap(); break;
        case Keyword::HighLowPlot: b.highLow(); break;
        case Keyword::TextPlot:
            b.texts();
            colourShapesByResponse(ctx, s, b.out);
            break;
        case Keyword::VectorPlot:
            b.vectors();
            colourShapesByResponse(ctx, s, b.out);
            break;
        case Keyword::FringePlot: b.fringe(); break;
        case Keyword::Dropline: b.droplines(); break;
        case Keyword::AxisTable: b.axisTable(); break;
        case Keyword::BlockPlot: b.blocks(); break;
        case Keyword::WaterfallChart: b.waterfall(); break;
        case Keyword::PolygonPlot:
            b.polygons();
            colourShapesByResponse(ctx, s, b.out);
            break;
        case Keyword::LineParm: b.lineParm(); break;
        case Keyword::HeatMapParm: b.heatMapParm(); break;
        case Keyword::EllipseParm:
            b.base = *styleElement("GraphFit");
            b.ellipseParm();
            break;
        // Listed so that they draw no shapes without being marked as placeholders by the default
        // case.
        case Keyword::DiscreteLegend:
        case Keyword::ContinuousLegend:
        case Keyword::Entry: break;
        default: b.out.placeholder = true; break;
    }
    // Both run after the switch, so they apply whichever plot family filled b.out.
    applyFillPatterns(s, b.out);
    applyDataTransparency(ctx, s, b.out);
    // A member is not moved implicitly on return; without std::move all the shapes would be
    // copied.
    return std::move(b.out);
}

}  // namespace minihost::output::draw
