/*
 * Turns one plot statement into shapes and legend entries, and gathers the x and y scales that
 * layers of rows need. plotShapes picks the builder by keyword, lets it fill one PlotShapes, then
 * runs the fill pattern, outline and transparency passes over the result, so those passes see
 * finished shapes. A model band has no computed columns of its own to draw: bandFit finds the fit
 * whose limits it names, and the checks on computed columns go through that fit. The scale
 * functions all end in one overload, which reads rows directly or in parts and keeps the larger
 * results with the table.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <compare>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/plots/colour_response.h"
#include "minihost/output/draw/plots/error_bars.h"
#include "minihost/output/draw/plots/fill_pattern.h"
#include "minihost/output/draw/base/parallel.h"
#include "minihost/data/table.h"
#include "minihost/output/table/computed_names.h"
#include "minihost/output/draw/plots/plot_builder.h"

namespace minihost::output::draw {

using tmpl::Keyword;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;

// ---------------------------------------------------------------- plots

const Statement* bandFit(const DrawContext& ctx, const Statement& band, const std::vector<const Statement*>& siblings,
                        std::string* limits) {
    // The band's first positional value is the name that a fit gives in its clm= or cli=; a band
    // without one matches no fit.
    const Value* ref = band.positional(0);
    if (!ref) return nullptr;
    // Indexed: the first among `siblings` of the fits naming the band, read as a search reads it.
    if (const std::vector<DrawContext::NamingFit>* fits = ctx.fitsNaming(ref->text)) {
        const DrawContext::NamingFit* first = nullptr;
        std::ptrdiff_t firstAt = -1;
        // The index need not follow the order of `siblings`, so the lowest place wins and fits
        // with a negative place are passed over. With places 3, -1 and 1 the third fit is taken;
        // on a tie the earlier one stays.
        for (const DrawContext::NamingFit& f : *fits) {
            const std::ptrdiff_t at = ctx.placeAmong(*f.fit, siblings);
            if (at >= 0 && (firstAt < 0 || at < firstAt)) {
                first = &f;
                firstAt = at;
            }
        }
        if (!first) return nullptr;
        // The values are dropped on purpose: asking for an option counts as reading it, and an
        // option left unread is logged as not drawn. As in the search below, cli= is read only
        // when clm= was not the match.
        ctx.option(*first->fit, "clm");
        if (std::string_view(first->limits) == "CLI") ctx.option(*first->fit, "cli");
        if (limits) *limits = first->limits;
        return first->fit;
    }
    for (const Statement* fit : siblings) {
        if (fit->keyword != Keyword::RegressionPlot && fit->keyword != Keyword::LoessPlot &&
            fit->keyword != Keyword::PBSplinePlot)
            continue;
        // clm is tried before cli, so a fit that gives the same name to both yields the CLM
        // limits. Names match without regard to case.
        for (const char* opt : {"clm", "cli"}) {
            const Value* v = ctx.option(*fit, opt);
            if (!v || !tmpl::equalsIgnoreCase(v->text, ref->text)) continue;
            if (limits) *limits = upperText(opt);
            return fit;
        }
    }
    return nullptr;
}

// A model band counts even when computedColumns has nothing for it, since what it draws are the
// limits computed for another statement.
bool usesComputedColumns(const DrawingState& ctx, const Statement& s) { return !computedColumns(s, ctx.optionReads()).empty() || s.keyword == Keyword::ModelBand; }

bool computedColumnsInTable(const DrawContext& ctx, const Statement& s, const std::vector<const Statement*>& siblings) {
    // A band draws the limits of the fit that names it (clm="name" or cli="name").
    if (s.keyword == Keyword::ModelBand) {
        const Statement* fit = bandFit(ctx, s, siblings);
        return fit && computedColumnsInTable(ctx, *fit, siblings);
    }
    const std::vector<ComputedColumn> columns = computedColumns(s, ctx.optionReads());
    // False therefore has two meanings for a caller: the statement has no computed columns, or at
    // least one of them is not in the table.
    if (columns.empty()) return false;
    for (const ComputedColumn& c : columns)
        if (ctx.columnNamed(c.name) < 0) return false;
    return true;
}

// True needs at least one column to look at, each of them found in the table, and no value in any
// row. The whole column is read, not a plot's mask, and columns without rows count as all missing.
bool computedValuesAllMissing(const DrawContext& ctx, const Statement& s, const std::vector<const Statement*>& siblings) {
    std::vector<int> columns;
    if (s.keyword == Keyword::ModelBand) {
        std::string limits;
        const Statement* fit = bandFit(ctx, s, siblings, &limits);
        if (!fit) return false;
        // The role is the kind of limits plus its end: limits of "CLM" select "CLMLL" and "CLMLU",
        // so the fit's other columns, its line included, don't affect the answer for a band.
        for (const ComputedColumn& c : computedColumns(*fit, ctx.optionReads()))
            if (c.role == limits + "LL" || c.role == limits + "LU") columns.push_back(ctx.columnNamed(c.name));
    } else {
        for (const ComputedColumn& c : computedColumns(s, ctx.optionReads()))
            if (c.role == "Y") columns.push_back(ctx.columnNamed(c.name));
    }
    if (columns.empty()) return false;
    for (const int col : columns) {
        // A column that is absent is not the same as one whose values are all missing, so the
        // answer is no.
        if (col < 0) return false;
        for (int64_t r = 0; r < ctx.rowsOf(col); ++r)
            if (!ctx.cellMissing(col, r)) return false;
    }
    return true;
}

namespace {

// The scales of two numeric columns over a set of rows, by the columns, the rows (every row, or
// the runs of a set) and whether rows missing a value add the missing category.
struct ColumnScalesKey {
    int x = -1, y = -1;
    bool every = true;
    std::vector<std::pair<int64_t, int64_t>> runs;
    bool missingShown = false;
    // Compares member by member in the order declared, so a field added to the key takes part
    // without further code. Anything that changes the collected scales has to be a member.
    auto operator<=>(const ColumnScalesKey&) const = default;
};
struct ColumnScalesKind {
    using Key = ColumnScalesKey;
    using Value = std::pair<Scale, Scale>;
};

}  // namespace

void addToScales(const MarkerLayer& layer, Scale& sx, Scale& sy) {
    addToScales(*layer.ctx, layer.mask.get(), layer.xColumn, layer.yColumn, sx, sy);
}

void addToScales(const LineLayer& layer, Scale& sx, Scale& sy) {
    addToScales(*layer.ctx, layer.mask.get(), layer.xColumn, layer.yColumn, sx, sy);
    // The needles' feet stand at the base, which may lie outside the range of the y values, so the
    // y scale has to take it in as well.
    if (layer.needleBase) sy.addNumber(*layer.needleBase);
}

// Adds to what sx and sy already hold, so several layers can be gathered into the same pair. A row
// counts for both scales or for neither.
void addToScales(const DrawContext& ctx, const RowSet* rows, int xColumn, int yColumn, Scale& sx, Scale& sy) {
    const RowSet& taken = RowSet::orAll(rows);
    const NumberColumn xs(ctx.table(), xColumn), ys(ctx.table(), yColumn);
    const bool numX = xs.numeric(), numY = ys.numeric();
    auto collect = [&](int64_t from, int64_t to, Scale& x, Scale& y) {
        for (const int64_t r : taken.within(from, to)) {
            if (numX && numY) {
                const double vx = xs(r), vy = ys(r);
                if (isMissing(vx) || isMissing(vy)) {
                    // With the missing category shown, the row falls through to axisPlace below,
                    // which decides whether it has a place; otherwise it is dropped here.
                    if (!ctx.missingCategoriesShown()) continue;
                } else {
                    x.addNumber(vx);
                    y.addNumber(vy);
                    continue;
                }
            }
            const std::optional<AxisValue> px = ctx.axisPlace(xColumn, r), py = ctx.axisPlace(yColumn, r);
            // A row with a place on one axis only isn't drawn, so it must not widen the other axis
            // either.
            if (!px || !py) continue;
            x.add(*px);
            y.add(*py);
        }
    };
    const int64_t count = ctx.table().rows();
    // The bounds are the edges of the parts, one more than there are parts: four bounds make three
    // parts, and two mean that a single part covers all the rows.
    const std::vector<int64_t> bounds = partBounds(taken, count, plots::kRowsPerScalePart);
    // Every row of two numeric columns, or many rows of them: the same for every page drawn from
    // these rows (the ranges the cells of every page of a panel share are taken over the same
    // rows), collected once and kept with them.
    const bool kept = numX && numY && (taken.every() || bounds.size() > 2);
    if (!kept && bounds.size() == 2) {
        collect(0, count, sx, sy);
        return;
    }
    // Many rows are collected in parts at once, each into scales of its own.
    const auto collectInParts = [&] {
        const std::size_t parts = bounds.size() - 1;
        // Sized before the parts start, so each part writes to its own element and the vectors
        // never grow while others use them.
        std::vector<Scale> partX(parts), partY(parts);
        inParts(bounds, [&](int part, int64_t from, int64_t to) {
            Scale x, y;  // a part's own: scales side by side would share cache lines
            collect(from, to, x, y);
            partX[static_cast<std::size_t>(part)] = std::move(x);
            partY[static_cast<std::size_t>(part)] = std::move(y);
        });
        auto both = std::make_shared<std::pair<Scale, Scale>>();
        // Joined in part order, whichever part finished first, so the result follows the rows as a
        // single pass would.
        for (std::size_t part = 0; part < parts; ++part) {
            both->first.addLater(partX[part]);
            both->second.addLater(partY[part]);
        }
        return both;
    };
    std::shared_ptr<const std::pair<Scale, Scale>> both;
    if (kept) {
        // The rows are keyed by their runs rather than by the RowSet object, so two sets built
        // apart with the same runs share one result.
        ColumnScalesKey key{xColumn, yColumn, taken.every(), {}, ctx.missingCategoriesShown()};
        for (const RowSet::Run& run : taken.runs()) key.runs.emplace_back(run.first, run.past);
        both = memoised<ColumnScalesKind>(ctx.table(), key, collectInParts);
    } else {
        both = collectInParts();
    }
    // The kept pair is shared and const: it is merged into the caller's scales and must not be
    // changed itself.
    sx.addLater(both->first);
    sy.addLater(both->second);
}

// OutlineAttrs= of a plot whose bars, boxes or areas are outlined: the outlines take its colour,
// thickness and pattern, and so do the outlines of the plot's swatches in a legend. A plot that
// draws no outline leaves the option unread, so the log names it as not drawn. Plots that draw
// their outlines as lines of their own (bands, ellipses) read it where they draw them.
void applyOutlineAttrs(const DrawingState& state, const Statement& s, PlotShapes& shapes) {
    // Peeking does not count as reading, which is what lets the option stay unread when no
    // outlined shape is found below.
    if (!tmpl::peekOption(s.items, "outlineattrs")) return;
    const bool outlined = std::any_of(shapes.shapes.begin(), shapes.shapes.end(), [](const Shape& sh) {
        return (sh.kind == Shape::Rect || sh.kind == Shape::Area) && sh.outlined;
    });
    if (!outlined) return;
    const Value* attrs = state.option(s, "outlineattrs");
    for (Shape& sh : shapes.shapes) {
        if ((sh.kind != Shape::Rect && sh.kind != Shape::Area) || !sh.outlined) continue;
        // The attributes are laid over the shape's own style, and just the outline's parts are
        // taken back, so the fill stays as the builder or the pattern pass left it.
        const StyleElement look = applyAttrs(state, sh.style, attrs);
        sh.style.color = look.color;
        // A thickness equal to the shape's own leaves outlineWidth as the builder set it.
        if (look.thickness != sh.style.thickness) sh.outlineWidth = look.thickness;
        sh.outlineDash = look.dash;
    }
    for (LegendEntry& e : shapes.legend)
        if (e.kind == LegendEntry::FillSwatch) e.style.color = applyAttrs(state, e.style, attrs).color;
}

PlotShapes plotShapes(const DrawContext& ctx, const Statement& s, const RowSet& mask, std::size_t plotIndex,
                      bool cycle, const std::vector<const Statement*>& siblings) {
    using namespace plots;
    // Without cycling, each plot starts from the style of rank 0; with it, plotIndex 2 starts from
    // that of rank 2. Cases that replace in.base must do so before their builder runs.
    PlotInput in{ctx, s, mask, groupStyle(ctx, cycle ? plotIndex : 0)};
    PlotShapes out;
    switch (s.keyword) {
        case Keyword::ScatterPlot:
        case Keyword::BubblePlot:
            PointPlots(in, out).points("x", "y");
            // Error bars and response colours work on the output of points(), so they have to
            // follow it.
            addScatterErrorBars(ctx, s, mask, out);
            colourMarkersByResponse(ctx, s, mask, out);
            break;
        case Keyword::SeriesPlot:
        case Keyword::StepPlot: PointPlots(in, out).series(); break;
        case Keyword::NeedlePlot: PointPlots(in, out).needlePlot(); break;
        case Keyword::BarChart: BarPlots(in, out).bars(false); break;
        case Keyword::BarChartParm: BarPlots(in, out).bars(true); break;
        case Keyword::Histogram: BarPlots(in, out).histogram(); break;
        case Keyword::BoxPlot: BoxPlots(in, out).boxes(); break;
        case Keyword::DensityPlot:
            // Replaces the ranked style, so a density curve looks the same whatever its plotIndex
            // and whether or not attributes cycle.
            in.base = *styleElement(ctx, "GraphFit");
            FitPlots(in, out).computedLine(ShapeRole::Density, false);
            break;
        case Keyword::RegressionPlot:
        case Keyword::LoessPlot:
        case Keyword::PBSplinePlot:
            in.base = *styleElement(ctx, "GraphFit");
            FitPlots(in, out).computedLine(ShapeRole::Fit, false);
            break;
        case Keyword::Ellipse:
            // Cycling attributes, an ellipse takes its rank's data colour as the other plots do.
            in.base = cycle ? groupStyle(ctx, plotIndex) : *styleElement(ctx, "GraphFit");
            FitPlots(in, out).ellipse();
            break;
        case Keyword::ModelBand:
            in.base = *styleElement(ctx, displayOutlineOnly(ctx, s) ? "GraphPredictionLimits" : "GraphConfidence");
            // The one builder here that needs the siblings, because the band's limits belong to a
            // fit among them.
            FitPlots(in, out).modelBand(siblings);
            break;
        case Keyword::BandPlot:
            in.base = cycle ? groupStyle(ctx, plotIndex) : *styleElement(ctx, "GraphConfidence");
            FitPlots(in, out).bandPlot();
            break;
        case Keyword::ReferenceLine: ReferencePlots(in, out).referenceLines(); break;
        case Keyword::HeatMap: HeatMapPlots(in, out).heatMap(); break;
        // highLow() ends by colouring its shapes by response itself, so no such call follows here,
        // unlike for texts, vectors and polygons.
        case Keyword::HighLowPlot: SegmentPlots(in, out).highLow(); break;
        case Keyword::TextPlot:
            TextPlots(in, out).texts();
            colourShapesByResponse(ctx, s, out);
            break;
        case Keyword::VectorPlot:
            SegmentPlots(in, out).vectors();
            colourShapesByResponse(ctx, s, out);
            thickenShapesByResponse(ctx, s, out);
            break;
        case Keyword::FringePlot: ReferencePlots(in, out).fringe(); break;
        case Keyword::Dropline: ReferencePlots(in, out).droplines(); break;
        case Keyword::AxisTable: StripPlots(in, out).axisTable(); break;
        case Keyword::BlockPlot: StripPlots(in, out).blocks(); break;
        case Keyword::WaterfallChart: BarPlots(in, out).waterfall(); break;
        case Keyword::PolygonPlot:
            PolygonPlots(in, out).polygons();
            colourShapesByResponse(ctx, s, out);
            break;
        case Keyword::LineParm: FitPlots(in, out).lineParm(); break;
        case Keyword::HeatMapParm: HeatMapPlots(in, out).heatMapParm(); break;
        case Keyword::EllipseParm:
            in.base = *styleElement(ctx, "GraphFit");
            FitPlots(in, out).ellipseParm();
            break;
        case Keyword::DiscreteLegend:
        case Keyword::ContinuousLegend:
        // Legends and entries are known statements that add no shapes here; they must not reach
        // the default, which marks the plot as a placeholder.
        case Keyword::Entry: break;
        default: out.placeholder = true; break;
    }
    // These run for each keyword, also when a builder returned early and left no shapes. The
    // outline pass looks at each shape's kind and outlined flag, so it can't run before the
    // builder.
    applyFillPatterns(ctx, s, out);
    applyOutlineAttrs(ctx, s, out);
    applyDataTransparency(ctx, s, out);
    return out;
}

}  // namespace minihost::output::draw
