#include <algorithm>
#include <cmath>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/data/table.h"
#include "minihost/output/draw/plots/plot_builder.h"
#include "minihost/output/draw/texts/text_look.h"

namespace minihost::output::draw::plots {

// One polygon per id= value through its rows' (x, y), in row order; label= puts the value of
// its first row at the polygon's centre, or by labelPosition= at the middle of a side of its
// bounding box, inside it or (labelLocation=outsideBBox) beyond it; labelLocation=outside puts
// it beyond the polygon's own outermost point on that side. A label outside with no side given
// stands above.
void PolygonPlots::polygons() {
    const int xc = ctx.roleColumn(s, "x"), yc = ctx.roleColumn(s, "y"), ic = ctx.roleColumn(s, "id");
    if (xc < 0 || yc < 0 || ic < 0) return;
    out.xLabel = columnTitle(xc);
    out.yLabel = columnTitle(yc);
    // A character X or Y puts the points on a discrete axis, each value a category.
    out.categoryX = !ctx.numericColumn(xc);
    out.categoryY = !ctx.numericColumn(yc);
    const std::string display = ctx.option(s, "display") ? upperText(tmpl::toText(*ctx.option(s, "display"))) : "";
    const bool fill = display.find("FILL") != std::string::npos || display.find("ALL") != std::string::npos;
    const auto ids = groups(ic, true);
    const int gc = ctx.roleColumn(s, "group");
    const GroupKeys keys = groupKeys(gc);
    const int lc = ctx.roleColumn(s, "label");
    const std::string location = upperText(ctx.word(ctx.option(s, "labellocation")));
    const bool outside = location.rfind("OUTSIDE", 0) == 0, beyondPoint = location == "OUTSIDE";
    std::string position = upperText(ctx.word(ctx.option(s, "labelposition")));
    if (outside && position != "XMIN" && position != "XMAX" && position != "YMIN" && position != "YMAX") position = "YMAX";
    std::vector<Shape> labels;
    // LabelAttrs=: the labels' look over that of the graph's data texts.
    std::optional<TextStyle> labelLook;
    if (lc >= 0)
        if (const Value* attrs = ctx.option(s, "labelattrs")) {
            TextStyle base;
            base.size = 8;
            base.colour = styleElement(ctx, "GraphDataText")->color;
            labelLook = textLookOver(ctx, attrs, base);
        }
    std::vector<bool> drawn(keys.size(), false);  // the groups a polygon is drawn for
    for (const std::string& id : ids) {
        Shape a;
        a.kind = Shape::Area;
        std::string group, label;
        for (const int64_t r : taken()) {
            if (ctx.cellText(ic, r) != id || ctx.cellMissing(xc, r) || ctx.cellMissing(yc, r)) continue;
            a.points.push_back({ctx.cellAxis(xc, r), ctx.cellAxis(yc, r)});
            if (a.row < 0) a.row = r;
            if (gc >= 0 && group.empty()) group = ctx.cellText(gc, r);
            if (lc >= 0 && label.empty()) label = shownText(lc, r);
        }
        if (a.points.empty()) continue;
        // A group left out (missing values under includeMissingGroup=false) draws no polygon.
        if (gc >= 0 && keys.indexOf(group) == keys.size()) continue;
        // A polygon of one point has no outline or inside to draw, but its point is data: it
        // widens the axes (its category stands on a discrete one) as every other row's does.
        if (a.points.size() < 2) {
            a.filled = a.outlined = false;
            a.opacity = 0;
            out.shapes.push_back(std::move(a));
            continue;
        }
        if (gc >= 0) drawn[keys.indexOf(group)] = true;
        a.style = styleFor(keys, group, ctx.option(s, "fillattrs"), true);
        a.filled = fill;
        a.opacity = fill ? 1 : 0;
        a.outlined = display.empty() || display.find("OUTLINE") != std::string::npos || display.find("ALL") != std::string::npos;
        if (!label.empty() && ctx.numericColumn(xc) && ctx.numericColumn(yc)) {
            // The bounding box of the polygon's points, and the points at its sides.
            const auto& first = a.points[0];
            double x0 = first.first.number, x1 = x0, y0 = first.second.number, y1 = y0;
            double atX0 = y0, atX1 = y0, atY0 = x0, atY1 = x0;
            for (const auto& [x, y] : a.points) {
                if (x.number < x0) x0 = x.number, atX0 = y.number;
                if (x.number > x1) x1 = x.number, atX1 = y.number;
                if (y.number < y0) y0 = y.number, atY0 = x.number;
                if (y.number > y1) y1 = y.number, atY1 = x.number;
            }
            Shape t;
            t.kind = Shape::Label;
            t.text = std::move(label);
            t.style = *styleElement(ctx, "GraphDataText");
            t.look = labelLook;
            double x = (x0 + x1) / 2, y = (y0 + y1) / 2;
            if (position == "XMIN" || position == "XMAX") {
                x = position == "XMIN" ? x0 : x1;
                if (beyondPoint) y = position == "XMIN" ? atX0 : atX1;
                t.anchor = (position == "XMIN") == outside ? Anchor::End : Anchor::Start;
            } else if (position == "YMIN" || position == "YMAX") {
                y = position == "YMIN" ? y0 : y1;
                if (beyondPoint) x = position == "YMIN" ? atY0 : atY1;
                t.markerSize = (position == "YMIN") == outside ? 6 : -6;
            }
            t.points = {{AxisValue::num(x), AxisValue::num(y)}};
            t.role = ShapeRole::PolygonLabel;
            labels.push_back(std::move(t));
        }
        out.shapes.push_back(std::move(a));
    }
    // Labels over every polygon.
    for (Shape& t : labels) out.shapes.push_back(std::move(t));
    legendForGroups(keys, LegendEntry::FillSwatch, ctx.option(s, "fillattrs"), true, &drawn);
}

}  // namespace minihost::output::draw::plots
