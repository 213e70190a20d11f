/*
 * Builds filled or outlined areas from table rows: rows that share an id text become the corners
 * of one shape, joined in table order. Ids and corners come from the masked rows, while the group
 * list is read from the whole table, so a group keeps its colour whichever rows are taken. Shapes
 * and legend entries are left in the builder's output for the dispatcher.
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

// One polygon per id= value through its rows' (x, y), in row order.
void Builder::polygons() {
    const int xc = ctx.roleColumn(s, "x"), yc = ctx.roleColumn(s, "y"), ic = ctx.roleColumn(s, "id");
    if (xc < 0 || yc < 0 || ic < 0) return;
    out.xLabel = columnTitle(xc);
    out.yLabel = columnTitle(yc);
    const std::string display = s.option("display") ? upperText(tmpl::toText(*s.option("display"))) : "";
    const bool fill = display.find("FILL") != std::string::npos || display.find("ALL") != std::string::npos;
    const auto ids = groups(ic, true);
    const int gc = ctx.roleColumn(s, "group");
    const auto keys = groups(gc, false);
    for (const std::string& id : ids) {
        Shape a;
        a.kind = Shape::Area;
        std::string group;
        for (int64_t r = 0; r < ctx.table().rows; ++r) {
            if (!rowIn(r) || ctx.cellText(ic, r) != id || ctx.cellMissing(xc, r) || ctx.cellMissing(yc, r)) continue;
            a.points.push_back({ctx.cellAxis(xc, r), ctx.cellAxis(yc, r)});
            if (a.row < 0) a.row = r;
            if (gc >= 0 && group.empty()) group = ctx.cellText(gc, r);
        }
        // An id with fewer than two usable corners draws nothing, though its group still gets a
        // legend swatch below.
        if (a.points.size() < 2) continue;
        a.style = styleFor(keys, group, s.option("fillattrs"), true);
        a.filled = fill;
        a.opacity = fill ? 1 : 0;
        // Without display= the polygon is outlined only: the empty text turns the outline on and
        // leaves the fill off.
        a.outlined = display.empty() || display.find("OUTLINE") != std::string::npos || display.find("ALL") != std::string::npos;
        out.shapes.push_back(std::move(a));
    }
    legendForGroups(keys, LegendEntry::FillSwatch, s.option("fillattrs"), true);
}

}  // namespace minihost::output::draw::plots
