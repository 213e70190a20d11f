/*
 * Draws straight segments, one for each usable row: lines between a low and a high value, and
 * arrows from an origin to a point. Both members walk the rows the mask takes, push their shapes
 * into the builder's output and finish with the legend. High-low lines are styled by group, while
 * arrows share one style that the dispatcher may recolour by response.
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

namespace minihost::output::draw::plots {

// With X= the line stands at x, from (x, low) to (x, high). Without it the Y= column is used and
// the line lies flat: low 2 and high 9 at y 5 give (2, 5) to (9, 5).
void Builder::highLow() {
    const int xc = ctx.roleColumn(s, s.option("x") ? "x" : "y");
    const int hc = ctx.roleColumn(s, "high"), lc = ctx.roleColumn(s, "low");
    if (xc < 0 || hc < 0 || lc < 0) return;
    const bool horiz = !s.option("x");
    (horiz ? out.categoryY : out.categoryX) = !ctx.numericColumn(xc);
    (horiz ? out.yLabel : out.xLabel) = columnTitle(xc);
    const int gc = ctx.roleColumn(s, "group");
    const auto keys = groups(gc, false);
    const Value* attrs = s.option("lineattrs");
    for (int64_t r = 0; r < ctx.table().rows; ++r) {
        if (!rowIn(r) || ctx.cellMissing(xc, r) || ctx.cellMissing(hc, r) || ctx.cellMissing(lc, r)) continue;
        Shape l;
        l.kind = Shape::Line;
        AxisValue x = ctx.cellAxis(xc, r), a = AxisValue::num(ctx.cellNumber(lc, r)), b = AxisValue::num(ctx.cellNumber(hc, r));
        l.points = horiz ? std::vector<std::pair<AxisValue, AxisValue>>{{a, x}, {b, x}}
                         : std::vector<std::pair<AxisValue, AxisValue>>{{x, a}, {x, b}};
        l.style = styleFor(keys, gc >= 0 ? ctx.cellText(gc, r) : "", attrs);
        l.cssClass = "highlow";
        out.shapes.push_back(std::move(l));
    }
    legendForGroups(keys, LegendEntry::LineSwatch, attrs);
}

// Arrows from an origin (xorigin=/yorigin=, 0 by default) to each (x, y).
void Builder::vectors() {
    const int xc = ctx.roleColumn(s, "x"), yc = ctx.roleColumn(s, "y");
    if (xc < 0 || yc < 0 || !ctx.numericColumn(xc) || !ctx.numericColumn(yc)) return;
    out.xLabel = columnTitle(xc);
    out.yLabel = columnTitle(yc);
    const int oxc = ctx.roleColumn(s, "xorigin"), oyc = ctx.roleColumn(s, "yorigin");
    // A constant origin counts only when no origin column is given. The two axes are settled
    // separately, so a column may supply one and a number the other.
    const double ox0 = oxc < 0 ? ctx.number(s, "xorigin").value_or(0) : 0;
    const double oy0 = oyc < 0 ? ctx.number(s, "yorigin").value_or(0) : 0;
    const StyleElement st = applyAttrs(base, s.option("lineattrs"));
    for (int64_t r = 0; r < ctx.table().rows; ++r) {
        if (!rowIn(r) || ctx.cellMissing(xc, r) || ctx.cellMissing(yc, r)) continue;
        const double ox = oxc >= 0 ? ctx.cellNumber(oxc, r) : ox0, oy = oyc >= 0 ? ctx.cellNumber(oyc, r) : oy0;
        // A missing origin cell drops the arrow; the default of 0 does not stand in for it.
        if (isMissing(ox) || isMissing(oy)) continue;
        Shape l;
        l.kind = Shape::Arrow;
        l.points = {{AxisValue::num(ox), AxisValue::num(oy)}, {AxisValue::num(ctx.cellNumber(xc, r)), AxisValue::num(ctx.cellNumber(yc, r))}};
        l.style = st;
        l.row = r;
        out.shapes.push_back(std::move(l));
    }
    pointLabels(xc, yc);
    out.legend.push_back({LegendEntry::LineSwatch, legendLabel(), st});
}

}  // namespace minihost::output::draw::plots
