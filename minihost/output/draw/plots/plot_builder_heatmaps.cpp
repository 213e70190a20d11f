#include <algorithm>
#include <cmath>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/plots/colour_response.h"
#include "minihost/data/table.h"
#include "minihost/output/draw/plots/plot_builder.h"

namespace minihost::output::draw::plots {

// Cells of a grid given by the data: one per row at (x, y), as wide as the closest values of
// the whole graph (a category's band on a discrete axis), coloured by the response along the
// ramp or by the colour group in the group colours. The cells of every panel have the one
// size: the axes the panels share hold the cells of the rows of them all.
void HeatMapPlots::heatMapParm() {
    const int xc = ctx.roleColumn(s, "x"), yc = ctx.roleColumn(s, "y"), cr = ctx.roleColumn(s, "colorresponse");
    const int gc = cr < 0 ? ctx.roleColumn(s, "colorgroup") : -1;
    if (xc < 0 || yc < 0 || (cr < 0 && gc < 0) || (cr >= 0 && !ctx.numericColumn(cr))) return;
    heatCells(xc, yc, cr, ctx.numericColumn(xc) ? smallestGap(xc, false) : 0,
              ctx.numericColumn(yc) ? smallestGap(yc, false) : 0, gc);
    out.xLabel = columnTitle(xc);
    out.yLabel = columnTitle(yc);
}

void HeatMapPlots::heatMap() {
    const int xc = computed("X"), yc = computed("Y"), cr = computed("CR");
    if (xc < 0 || yc < 0 || cr < 0) return;
    // DISCRETEX=/DISCRETEY= bin a numeric axis by its values: a category band per value.
    auto discrete = [&](const char* option) { return upperText(ctx.word(ctx.option(s, option))) == "TRUE"; };
    heatCells(xc, yc, cr, binIncrement(cr, xc, "XBIN_INCREMENT", "xbinsize"),
              binIncrement(cr, yc, "YBIN_INCREMENT", "ybinsize"), -1, discrete("discretex"), discrete("discretey"));
    out.xLabel = columnTitle(ctx.roleColumn(s, "x"));
    out.yLabel = columnTitle(ctx.roleColumn(s, "y"));
}

// The bin width along one axis: the count column's increment, else the bin size the template
// gives, else the closest two bin centres of the whole graph (tables merged per panel carry no
// column attributes; the cells of every panel have the one size).
double HeatMapPlots::binIncrement(int cr, int centres, const char* attribute, const char* option) const {
    if (auto a = ctx.columnAttribute(cr, attribute); a && *a > 0) return *a;
    if (auto n = ctx.number(s, option); n && *n > 0) return *n;
    return smallestGap(centres, false);
}

void HeatMapPlots::heatCells(int xc, int yc, int cr, double dx, double dy, int gc, bool discreteX, bool discreteY) {
    ColourRamp ramp;
    // Binned counts take the count ramp; a colour response of the template the response ramp.
    ramp.colours = rampColours(ctx, s, s.keyword == Keyword::HeatMap && !ctx.option(s, "colorresponse"));
    ramp.ranges = responseRanges(ctx, s);
    ramp.format = ctx.columnFormat(cr);
    if (cr >= 0)
        for (int64_t r = 0; r < ctx.table().rows(); ++r) ramp.add(ctx.cellNumber(cr, r));
    const GroupKeys keys = cr < 0 ? groupKeys(gc) : GroupKeys();
    const bool numX = ctx.numericColumn(xc) && !discreteX, numY = ctx.numericColumn(yc) && !discreteY;
    // A cell's two corners along one axis: the value less and plus half a bin, or its category's band.
    auto ends = [&](int col, bool numeric, double d, int64_t r) -> std::pair<AxisValue, AxisValue> {
        if (!numeric) {
            const std::string c = ctx.cellText(col, r);
            return {AxisValue::cat(c, -0.5), AxisValue::cat(c, 0.5)};
        }
        const double v = ctx.cellNumber(col, r);
        return {AxisValue::numAt(v, -0.5, d), AxisValue::numAt(v, 0.5, d)};
    };
    std::vector<bool> drawn(keys.size(), false);  // the groups a cell is drawn for
    for (const int64_t r : taken()) {
        if (ctx.cellMissing(xc, r) || ctx.cellMissing(yc, r)) continue;
        const std::size_t g = cr >= 0 ? 0 : keys.indexOf(ctx.cellText(gc, r));
        if (cr >= 0 ? ctx.cellMissing(cr, r) : g == keys.size()) continue;
        if (g < drawn.size()) drawn[g] = true;
        const auto [x0, x1] = ends(xc, numX, dx, r);
        const auto [y0, y1] = ends(yc, numY, dy, r);
        Shape cell;
        cell.kind = Shape::Rect;
        cell.points = {{x0, y0}, {x1, y1}};
        if (cr >= 0) cell.style.fill = ramp.at(ctx.cellNumber(cr, r));
        else cell.style = styleFor(keys, ctx.cellText(gc, r), nullptr, true);
        cell.outlined = false;
        cell.role = ShapeRole::Heat;
        out.shapes.push_back(std::move(cell));
    }
    out.categoryX = out.categoryX || !numX;
    out.categoryY = out.categoryY || !numY;
    // xBinAxis=true, yBinAxis=true: that axis ticks at the cells' centres (xEndLabels=true:
    // at their edges).
    const auto binAxis = [&](const char* axis, int col, bool numeric, double d, std::vector<double>& ticks) {
        const std::string a(axis);
        if (!numeric || !(d > 0) || upperText(ctx.word(ctx.option(s, a + "binaxis"))) != "TRUE") return;
        std::vector<double> centres;
        for (const int64_t r : taken())
            if (!ctx.cellMissing(col, r)) centres.push_back(ctx.cellNumber(col, r));
        std::sort(centres.begin(), centres.end());
        centres.erase(std::unique(centres.begin(), centres.end()), centres.end());
        ticks = binTicks(centres, d, upperText(ctx.word(ctx.option(s, a + "endlabels"))) == "TRUE");
    };
    binAxis("x", xc, numX, dx, out.binTicksX);
    binAxis("y", yc, numY, dy, out.binTicksY);
    if (cr < 0) legendForGroups(keys, LegendEntry::FillSwatch, nullptr, true, &drawn);
    else if (ramp.any) out.legend.push_back(ramp.legend());
}

}  // namespace minihost::output::draw::plots
