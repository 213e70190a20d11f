#include <algorithm>
#include <cmath>

#include "minihost/output/draw/plots/arrow_head.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/plots/colour_response.h"
#include "minihost/data/table.h"
#include "minihost/output/draw/plots/plot_builder.h"
#include "minihost/output/draw/texts/text_look.h"

namespace minihost::output::draw::plots {

// A line (type=line) or a bar (type=bar) from each row's low to its high, with a tick at the
// open= value to the left and one at the close= value to the right, and the texts of
// highlabel= and lowlabel= beyond the ends. A colour response colours each by its row's
// response along the ramp.
void SegmentPlots::highLow() {
    const bool horiz = !ctx.option(s, "x");
    const int xc = ctx.roleColumn(s, horiz ? "y" : "x");
    const int hc = ctx.roleColumn(s, "high"), lc = ctx.roleColumn(s, "low");
    if (xc < 0 || hc < 0 || lc < 0) return;
    (horiz ? out.categoryY : out.categoryX) = !ctx.numericColumn(xc);
    (horiz ? out.yLabel : out.xLabel) = columnTitle(xc);
    const int oc = ctx.roleColumn(s, "open"), cc = ctx.roleColumn(s, "close");
    const int highText = ctx.roleColumn(s, "highlabel"), lowText = ctx.roleColumn(s, "lowlabel");
    const bool bar = upperText(ctx.word(ctx.option(s, "type"))) == "BAR";
    // Bars and ticks span a share of a category, or of the closest two positions of the whole
    // graph (a number keeps its own category where its axis shows categories): the cells of a
    // panel draw them as wide as the axes they share were made to hold.
    const bool numeric = ctx.numericColumn(xc);
    const double width = std::clamp(ctx.number(s, "barwidth").value_or(0.6), 0.05, 1.0);
    const double gap = numeric ? smallestGap(xc, false) : 1;
    auto along = [&](const AxisValue& x, double share) {
        if (numeric) return AxisValue::numAt(x.number, share, gap);
        AxisValue at = x;
        at.number = share;
        return at;
    };
    auto point = [&](const AxisValue& x, double v) {
        return horiz ? std::make_pair(AxisValue::num(v), x) : std::make_pair(x, AxisValue::num(v));
    };
    const int gc = ctx.roleColumn(s, "group");
    const GroupKeys keys = groupKeys(gc);
    const Value* attrs = ctx.option(s, "lineattrs");
    const Value* fillAttrs = ctx.option(s, "fillattrs");
    std::vector<bool> drawn(keys.size(), false);  // the groups a line or bar is drawn for
    // groupDisplay=cluster: each group in its own slot of the category (clusterWidth= of it),
    // its bar or line and ticks as wide a share of the slot as they would take of a category.
    // LabelAttrs=: the look of the high and low labels over that of the graph's data texts.
    const Value* labelAttrs = highText >= 0 || lowText >= 0 ? ctx.option(s, "labelattrs") : nullptr;
    const auto label = [&](const AxisValue& at, double from, double to, std::string text) {
        barLabel(at, from, to, horiz, std::move(text), false);
        if (!labelAttrs) return;
        Shape& t = out.shapes.back();
        TextStyle base;
        base.size = 8;
        base.colour = t.style.color;
        base.anchor = t.anchor;
        t.look = textLookOver(ctx, labelAttrs, base);
    };
    const std::vector<double> offsets = clusterOffsets(keys.size());
    const double slot = offsets.size() > 1 ? offsets[1] - offsets[0] : 1;
    for (const int64_t r : taken()) {
        if (ctx.cellMissing(xc, r) || ctx.cellMissing(hc, r) || ctx.cellMissing(lc, r)) continue;
        const std::string key = gc >= 0 ? ctx.cellText(gc, r) : "";
        const std::size_t g = gc >= 0 ? keys.indexOf(key) : 0;
        if (gc >= 0 && g == keys.size()) continue;  // a group left out
        if (g < drawn.size()) drawn[g] = true;
        const double centre = g < offsets.size() ? offsets[g] : 0;
        const auto at = [&](const AxisValue& v, double share) { return along(v, centre + share * slot); };
        StyleElement st = styleFor(keys, key, attrs);
        if (bar) {
            const StyleElement fill = styleFor(keys, key, fillAttrs, true);
            st.fill = fill.fill;
            st.fillAlpha = fill.fillAlpha;
        }
        const AxisValue x = ctx.cellAxis(xc, r);
        const double low = ctx.cellNumber(lc, r), high = ctx.cellNumber(hc, r);
        Shape l;
        l.kind = bar ? Shape::Rect : Shape::Line;
        l.points = bar ? std::vector<std::pair<AxisValue, AxisValue>>{point(at(x, -width / 2), low), point(at(x, width / 2), high)}
                       : std::vector<std::pair<AxisValue, AxisValue>>{point(at(x, 0), low), point(at(x, 0), high)};
        l.style = st;
        l.row = r;
        l.role = ShapeRole::HighLow;
        out.shapes.push_back(std::move(l));
        // The ticks: from the line half the width out, or from the bar's sides a quarter out.
        for (const auto& [col, side] : {std::pair{oc, -1.0}, std::pair{cc, 1.0}}) {
            if (col < 0 || ctx.cellMissing(col, r)) continue;
            const double v = ctx.cellNumber(col, r);
            const double from = bar ? side * width / 2 : 0, to = bar ? side * width * 0.75 : side * width / 2;
            Shape tick;
            tick.kind = Shape::Line;
            tick.points = {point(at(x, from), v), point(at(x, to), v)};
            tick.style = st;
            tick.row = r;
            tick.role = side < 0 ? ShapeRole::HighLowOpen : ShapeRole::HighLowClose;
            out.shapes.push_back(std::move(tick));
        }
        if (highText >= 0 && !ctx.cellMissing(highText, r)) label(at(x, 0), low, high, shownText(highText, r));
        if (lowText >= 0 && !ctx.cellMissing(lowText, r)) label(at(x, 0), high, low, shownText(lowText, r));
    }
    legendForGroups(keys, bar ? LegendEntry::FillSwatch : LegendEntry::LineSwatch, bar ? fillAttrs : attrs, bar, &drawn);
    colourShapesByResponse(ctx, s, out);
}

// Arrows from an origin (xorigin=/yorigin=, 0 by default) to each (x, y), a look per group.
void SegmentPlots::vectors() {
    const int xc = ctx.roleColumn(s, "x"), yc = ctx.roleColumn(s, "y");
    if (xc < 0 || yc < 0) return;
    out.xLabel = columnTitle(xc);
    out.yLabel = columnTitle(yc);
    // A character X or Y asks for a discrete axis, where a vector has no place: the overlay
    // leaves the plot out there and says why.
    out.categoryX = !ctx.numericColumn(xc);
    out.categoryY = !ctx.numericColumn(yc);
    if (out.categoryX || out.categoryY) return;
    const int oxc = ctx.roleColumn(s, "xorigin"), oyc = ctx.roleColumn(s, "yorigin");
    const double ox0 = oxc < 0 ? ctx.number(s, "xorigin").value_or(0) : 0;
    const double oy0 = oyc < 0 ? ctx.number(s, "yorigin").value_or(0) : 0;
    // Each group of GROUP= in its own look, as the high-low plot's segments are.
    const int gc = ctx.roleColumn(s, "group");
    const GroupKeys keys = groupKeys(gc);
    const Value* attrs = ctx.option(s, "lineattrs");
    const ArrowHeads heads = arrowHeadsOf(ctx, s, true);
    for (const int64_t r : taken()) {
        if (ctx.cellMissing(xc, r) || ctx.cellMissing(yc, r)) continue;
        const double ox = oxc >= 0 ? ctx.cellNumber(oxc, r) : ox0, oy = oyc >= 0 ? ctx.cellNumber(oyc, r) : oy0;
        if (isMissing(ox) || isMissing(oy)) continue;
        const std::string key = gc >= 0 ? ctx.cellText(gc, r) : "";
        if (gc >= 0 && keys.indexOf(key) == keys.size()) continue;  // a group left out
        Shape l;
        l.kind = Shape::Arrow;
        l.points = {{AxisValue::num(ox), AxisValue::num(oy)}, {AxisValue::num(ctx.cellNumber(xc, r)), AxisValue::num(ctx.cellNumber(yc, r))}};
        l.style = styleFor(keys, key, attrs);
        l.heads = heads;
        l.row = r;
        out.shapes.push_back(std::move(l));
    }
    TextPlots(input(), out).pointLabels(xc, yc);
    legendForGroups(keys, LegendEntry::LineSwatch, attrs);
}

}  // namespace minihost::output::draw::plots
