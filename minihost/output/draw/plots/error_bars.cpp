/*
 * Turns limit columns into error-bar shapes and later strokes them on the figure. The limit
 * columns and one look per group are settled first, then each plottable row adds up to four stems
 * to the plot's shapes. Drawing happens separately, once scales exist to map both ends of a stem.
 * The two halves share a convention: a shape's first point is the plotted value, its second the
 * limit, and its marker size carries the cap width.
 */
#include "minihost/output/draw/plots/error_bars.h"

#include <algorithm>
#include <cmath>


namespace minihost::output::draw {

namespace {
// Cap width at errorBarCapScale=1.
constexpr double kCapWidth = 10;
}  // namespace

ErrorBarLook errorBarLook(const DrawContext& ctx, const tmpl::Statement& s, StyleElement base) {
    ErrorBarLook look;
    // Cleared before the attributes are applied, so a group's dashed or thick line does not carry
    // over, yet ErrorBarAttrs= can still set both.
    base.dash.clear();
    base.thickness = 1;
    look.style = applyAttrs(ctx, base, ctx.option(s, "errorbarattrs"));
    const bool none = upperText(ctx.word(ctx.option(s, "errorbarcapshape"))) == "NONE";
    const double scale = std::clamp(ctx.number(s, "errorbarcapscale").value_or(1), 0.0, 5.0);
    // A scale of 2.5 gives a cap 25 wide; the clamp keeps it within 0 to 50.
    look.cap = none ? 0 : kCapWidth * scale;
    return look;
}

std::pair<int, int> errorColumns(const DrawContext& ctx, const tmpl::Statement& s, std::string_view lowerOption,
                                 std::string_view upperOption) {
    // A column that is not numeric counts as absent, so callers need only test for -1.
    auto numeric = [&](int col) { return ctx.numericColumn(col) ? col : -1; };
    return {numeric(ctx.roleColumn(s, lowerOption)), numeric(ctx.roleColumn(s, upperOption))};
}

void addErrorBars(PlotShapes& out, const ErrorBarLook& look, const AxisValue& at, double value, double lower,
                  double upper, bool alongX) {
    if (isMissing(value)) return;
    for (const double limit : {lower, upper}) {
        // A limit equal to the value would give a stem of no length. Value 5 with limits 5 and 8
        // yields one shape.
        if (isMissing(limit) || limit == value) continue;
        Shape bar;
        bar.kind = Shape::ErrorBar;
        auto point = [&](double v) { return alongX ? std::make_pair(AxisValue::num(v), at) : std::make_pair(at, AxisValue::num(v)); };
        bar.points = {point(value), point(limit)};
        bar.style = look.style;
        bar.markerSize = look.cap;
        bar.role = ShapeRole::ErrorBar;
        out.shapes.push_back(std::move(bar));
    }
}

void addScatterErrorBars(const DrawContext& ctx, const tmpl::Statement& s, const RowSet& mask,
                         PlotShapes& out) {
    const auto [yLow, yHigh] = errorColumns(ctx, s, "yerrorlower", "yerrorupper");
    const auto [xLow, xHigh] = errorColumns(ctx, s, "xerrorlower", "xerrorupper");
    if (yLow < 0 && yHigh < 0 && xLow < 0 && xHigh < 0) return;
    if (out.markerLayers.empty()) return;
    // Stays valid through the loop because only `out.shapes` grows; adding a marker layer there
    // could invalidate it.
    const MarkerLayer& layer = out.markerLayers.back();
    const int xc = layer.xColumn, yc = layer.yColumn;
    // Without ErrorBarAttrs= the bars of a group take its colour; ungrouped ones the error style.
    std::vector<ErrorBarLook> looks;
    if (layer.groupKeys.empty()) looks.push_back(errorBarLook(ctx, s, *styleElement(ctx, "GraphError")));
    else
        for (const StyleElement& st : layer.styles) looks.push_back(errorBarLook(ctx, s, st));
    auto limit = [&](int col, int64_t r) { return col >= 0 ? ctx.cellNumber(col, r) : missingDouble(); };
    for (const int64_t r : mask.within(0, ctx.table().rows())) {
        if (ctx.cellMissing(xc, r) || ctx.cellMissing(yc, r)) continue;
        std::size_t k = 0;
        if (!layer.groupKeys.empty()) {
            const std::string g = ctx.cellText(layer.groupColumn, r);
            // `looks` follows the order of the layer's styles, so a key's position picks its look;
            // a text found in no key is clamped to the last one.
            k = static_cast<std::size_t>(std::find(layer.groupKeys.begin(), layer.groupKeys.end(), g) - layer.groupKeys.begin());
            k = std::min(k, looks.size() - 1);
        }
        if (yLow >= 0 || yHigh >= 0)
            addErrorBars(out, looks[k], ctx.cellAxis(xc, r), ctx.cellNumber(yc, r), limit(yLow, r), limit(yHigh, r), false);
        if (xLow >= 0 || xHigh >= 0)
            addErrorBars(out, looks[k], ctx.cellAxis(yc, r), ctx.cellNumber(xc, r), limit(xLow, r), limit(xHigh, r), true);
    }
}

void drawErrorBar(Figure& fig, const Shape& s, const Scale& sx, const Scale& sy) {
    if (s.points.size() < 2) return;
    const auto x0 = sx.map(s.points[0].first), y0 = sy.map(s.points[0].second);
    const auto x1 = sx.map(s.points[1].first), y1 = sy.map(s.points[1].second);
    // One end without a place on its axis drops the whole bar.
    if (!x0 || !y0 || !x1 || !y1) return;
    const Paint p = Paint::stroked(s.style.color, s.style.thickness, s.style.dash);
    fig.line(*x0, *y0, *x1, *y1, p);
    const double len = std::hypot(*x1 - *x0, *y1 - *y0);
    if (s.markerSize <= 0 || len <= 0) return;
    // The cap: across the stem at the limit.
    const double half = s.markerSize / 2, ux = -(*y1 - *y0) / len, uy = (*x1 - *x0) / len;
    fig.line(*x1 - ux * half, *y1 - uy * half, *x1 + ux * half, *y1 + uy * half, Paint::stroked(s.style.color, s.style.thickness));
}

}  // namespace minihost::output::draw
