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

void Builder::texts() {
    const int xc = ctx.roleColumn(s, "x"), yc = ctx.roleColumn(s, "y"), tc = ctx.roleColumn(s, "text");
    if (xc < 0 || yc < 0 || tc < 0) return;
    out.xLabel = columnTitle(xc);
    out.yLabel = columnTitle(yc);
    const int gc = ctx.roleColumn(s, "group");
    const auto keys = groups(gc, false);
    const Value* attrs = s.option("textattrs");
    base = applyAttrs(*styleElement("GraphDataText"), attrs);
    for (int64_t r = 0; r < ctx.table().rows; ++r) {
        if (!rowIn(r) || ctx.cellMissing(xc, r) || ctx.cellMissing(yc, r)) continue;
        Shape t;
        t.kind = Shape::Text;
        t.points = {{ctx.cellAxis(xc, r), ctx.cellAxis(yc, r)}};
        t.text = ctx.cellText(tc, r);
        t.style = styleFor(keys, gc >= 0 ? ctx.cellText(gc, r) : "", attrs);
        t.cssClass = "text";
        out.shapes.push_back(std::move(t));
    }
    // Groups in a legend by their colours.
    if (!keys.empty()) legendForGroups(keys, LegendEntry::FillSwatch, attrs, true);
}

}  // namespace minihost::output::draw::plots
