#include <algorithm>
#include <cmath>

#include "minihost/output/draw/draw_context.h"
#include "minihost/data/table.h"
#include "minihost/output/draw/plot_builder.h"

namespace minihost::output::draw::plots {

// One polygon per id= value through its rows' (x, y), in row order; label= puts the value of
// its first row at the polygon's centre, or by labelPosition= at the middle of a side of its
// bounding box, inside it or (labelLocation=outside...) beyond it.
void PolygonPlots::polygons() {
    const int xc = ctx.roleColumn(s, "x"), yc = ctx.roleColumn(s, "y"), ic = ctx.roleColumn(s, "id");
    if (xc < 0 || yc < 0 || ic < 0) return;
    out.xLabel = columnTitle(xc);
    out.yLabel = columnTitle(yc);
    const std::string display = s.option("display") ? upperText(tmpl::toText(*s.option("display"))) : "";
    const bool fill = display.find("FILL") != std::string::npos || display.find("ALL") != std::string::npos;
    const auto ids = groups(ic, true);
    const int gc = ctx.roleColumn(s, "group");
    const GroupKeys keys = groupKeys(gc);
    const int lc = ctx.roleColumn(s, "label");
    const std::string position = upperText(ctx.word(s.option("labelposition")));
    const bool outside = upperText(ctx.word(s.option("labellocation"))).rfind("OUTSIDE", 0) == 0;
    std::vector<Shape> labels;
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
        if (a.points.size() < 2) continue;
        // A group left out (missing values under includeMissingGroup=false) draws no polygon.
        if (gc >= 0 && keys.indexOf(group) == keys.size()) continue;
        a.style = styleFor(keys, group, s.option("fillattrs"), true);
        a.filled = fill;
        a.opacity = fill ? 1 : 0;
        a.outlined = display.empty() || display.find("OUTLINE") != std::string::npos || display.find("ALL") != std::string::npos;
        if (!label.empty() && ctx.numericColumn(xc) && ctx.numericColumn(yc)) {
            // The bounding box of the polygon's points.
            double x0 = a.points[0].first.number, x1 = x0, y0 = a.points[0].second.number, y1 = y0;
            for (const auto& [x, y] : a.points) {
                x0 = std::min(x0, x.number), x1 = std::max(x1, x.number);
                y0 = std::min(y0, y.number), y1 = std::max(y1, y.number);
            }
            Shape t;
            t.kind = Shape::Label;
            t.text = std::move(label);
            t.style = *styleElement("GraphDataText");
            double x = (x0 + x1) / 2, y = (y0 + y1) / 2;
            if (position == "XMIN" || position == "XMAX") {
                x = position == "XMIN" ? x0 : x1;
                t.anchor = (position == "XMIN") == outside ? Anchor::End : Anchor::Start;
            } else if (position == "YMIN" || position == "YMAX") {
                y = position == "YMIN" ? y0 : y1;
                t.markerSize = (position == "YMIN") == outside ? 6 : -6;
            }
            t.points = {{AxisValue::num(x), AxisValue::num(y)}};
            t.cssClass = "polygon-label";
            labels.push_back(std::move(t));
        }
        out.shapes.push_back(std::move(a));
    }
    // Labels over every polygon.
    for (Shape& t : labels) out.shapes.push_back(std::move(t));
    legendForGroups(keys, LegendEntry::FillSwatch, s.option("fillattrs"), true);
}

}  // namespace minihost::output::draw::plots
