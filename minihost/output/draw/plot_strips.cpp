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

// A row of texts (value=) at the positions of x= (or y=, a column of texts at those y).
void Builder::axisTable() {
    const bool vertical = !s.option("x") && s.option("y");
    const int pc = ctx.roleColumn(s, vertical ? "y" : "x"), vc = ctx.roleColumn(s, "value");
    if (pc < 0 || vc < 0) return;
    (vertical ? out.categoryY : out.categoryX) = !ctx.numericColumn(pc);
    (vertical ? out.yLabel : out.xLabel) = columnTitle(pc);
    // class=: a row (column) of its own for each class value, across the table's other axis.
    const int cc = ctx.roleColumn(s, "class");
    if (cc >= 0) (vertical ? out.categoryX : out.categoryY) = true;
    for (int64_t r = 0; r < ctx.table().rows; ++r) {
        if (!rowIn(r) || ctx.cellMissing(pc, r) || ctx.cellMissing(vc, r)) continue;
        Shape t;
        t.kind = Shape::Text;
        const AxisValue across = cc >= 0 ? AxisValue::cat(ctx.cellText(cc, r)) : AxisValue::num(0);
        t.points = {vertical ? std::make_pair(across, ctx.cellAxis(pc, r)) : std::make_pair(ctx.cellAxis(pc, r), across)};
        t.text = shownText(vc, r);  // in its variable's format when it has one
        t.style = *styleElement("GraphValueText");
        t.cssClass = "axistable";
        out.shapes.push_back(std::move(t));
    }
}

// Runs of equal block= values along x as bands of alternating shades, each labelled.
void Builder::blocks() {
    const int xc = ctx.roleColumn(s, "x"), bc = ctx.roleColumn(s, "block");
    if (xc < 0 || bc < 0) return;
    out.xLabel = columnTitle(xc);
    out.categoryX = !ctx.numericColumn(xc);
    const bool numeric = ctx.numericColumn(xc);
    struct Run {
        AxisValue start, end;
        std::string value;
    };
    std::vector<Run> runs;
    for (int64_t r = 0; r < ctx.table().rows; ++r) {
        if (!rowIn(r) || ctx.cellMissing(xc, r)) continue;
        const std::string v = ctx.cellText(bc, r);
        const AxisValue x = ctx.cellAxis(xc, r);
        if (runs.empty() || runs.back().value != v) {
            if (!runs.empty() && numeric) runs.back().end = x;  // a band reaches the next one's start
            runs.push_back({x, x, v});
        } else if (!numeric || runs.back().end.number < x.number) {
            runs.back().end = x;
        }
    }
    // The last band reaches as far beyond its last x as the closest two x values lie apart.
    if (numeric && !runs.empty()) {
        double step = 0, prev = 0;
        bool first = true;
        for (int64_t r = 0; r < ctx.table().rows; ++r) {
            if (!rowIn(r) || ctx.cellMissing(xc, r)) continue;
            const double x = ctx.cellNumber(xc, r);
            if (!first && x > prev && (step == 0 || x - prev < step)) step = x - prev;
            prev = x;
            first = false;
        }
        runs.back().end.number += step;
    }
    const bool labels = !s.option("display") || upperText(tmpl::toText(*s.option("display"))).find("VALUES") != std::string::npos;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        Shape band;
        band.kind = Shape::XBand;
        AxisValue a = runs[i].start, z = runs[i].end;
        if (!numeric) {
            a = AxisValue::cat(a.text, -0.5);
            z = AxisValue::cat(z.text, 0.5);
        }
        band.points = {{a, AxisValue::num(0)}, {z, AxisValue::num(0)}};
        band.style = base;
        band.style.fill = i % 2 == 0 ? 0xE3E8F0 : 0xF4F6F9;
        band.style.color = styleElement("GraphValueText")->color;
        if (labels) band.text = runs[i].value;
        out.shapes.push_back(std::move(band));
    }
}

}  // namespace minihost::output::draw::plots
