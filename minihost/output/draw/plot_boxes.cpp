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

void Builder::boxes() {
    const int st = computed("ST"), yc = computed("Y"), xc = computed("X"), gc = computed("GP");
    if (st < 0 || yc < 0) return;
    const bool horiz = horizontal();
    const auto keys = groups(gc, false);
    struct Box {
        std::string cat, group;
        std::map<std::string, double> stats;
        std::vector<std::pair<double, bool>> outliers;  // value, far out
    };
    std::vector<Box> boxes;
    for (int64_t r = 0; r < ctx.table().rows; ++r) {
        if (!rowIn(r)) continue;
        std::string status = ctx.cellText(st, r);
        if (status.empty() || ctx.cellMissing(yc, r)) continue;
        const std::string cat = xc >= 0 ? ctx.cellText(xc, r) : std::string();
        const std::string grp = gc >= 0 ? ctx.cellText(gc, r) : std::string();
        auto it = std::find_if(boxes.begin(), boxes.end(), [&](const Box& b) { return b.cat == cat && b.group == grp; });
        if (it == boxes.end()) it = boxes.insert(boxes.end(), Box{cat, grp, {}, {}});
        const double v = ctx.cellNumber(yc, r);
        // Outliers: a status led by a blank (as computed) or reading OUTLIER or FAROUT (as
        // merged from panels); FAROUT marks the far-out ones.
        const std::string kind = upperText(status);
        if (status[0] == ' ' || kind.rfind("OUTLIER", 0) == 0 || kind.rfind("FAROUT", 0) == 0)
            it->outliers.push_back({v, kind.find("FAROUT") != std::string::npos});
        else it->stats[kind] = v;
    }
    const std::string only = ctx.roleColumn(s, "y") >= 0 ? columnTitle(ctx.roleColumn(s, "y")) : "";
    const double width = std::clamp(ctx.number(s, "boxwidth").value_or(0.6), 0.05, 1.0);
    const std::size_t ng = std::max<std::size_t>(keys.size(), 1);
    const Value* attrs = s.option("fillattrs");
    for (const Box& b : boxes) {
        auto get = [&](const char* k) -> std::optional<double> {
            auto it = b.stats.find(k);
            if (it == b.stats.end() || isMissing(it->second)) return std::nullopt;
            return it->second;
        };
        const auto q1 = get("Q1"), q3 = get("Q3"), med = get("MEDIAN"), mean = get("MEAN"), lo = get("MIN"), hi = get("MAX");
        if (!q1 || !q3) continue;
        const std::size_t g = keys.empty() ? 0 : static_cast<std::size_t>(std::find(keys.begin(), keys.end(), b.group) - keys.begin());
        const double slot = width / static_cast<double>(ng);
        const double centre = -width / 2 + slot * (static_cast<double>(g) + 0.5);
        const double half = slot * 0.4;
        const std::string cat = xc >= 0 ? b.cat : only;
        auto at = [&](double off, double v) {
            AxisValue c = AxisValue::cat(cat, centre + off), n = AxisValue::num(v);
            return horiz ? std::make_pair(n, c) : std::make_pair(c, n);
        };
        StyleElement style = styleFor(keys, b.group, attrs, true);
        Shape body;
        body.kind = Shape::Rect;
        body.points = {at(-half, *q1), at(half, *q3)};
        body.style = style;
        body.opacity = keys.empty() ? 0.8 : 0.7;
        body.cssClass = "box";
        out.shapes.push_back(body);
        auto line = [&](std::pair<AxisValue, AxisValue> a, std::pair<AxisValue, AxisValue> z, const char* cls) {
            Shape l;
            l.kind = Shape::Line;
            l.points = {a, z};
            l.style = style;
            l.style.thickness = 1;
            l.cssClass = cls;
            out.shapes.push_back(std::move(l));
        };
        if (med) line(at(-half, *med), at(half, *med), "box-median");
        if (lo) {
            line(at(0, *lo), at(0, *q1), "box-whisker");
            line(at(-half / 2, *lo), at(half / 2, *lo), "box-whisker");
        }
        if (hi) {
            line(at(0, *q3), at(0, *hi), "box-whisker");
            line(at(-half / 2, *hi), at(half / 2, *hi), "box-whisker");
        }
        if (mean) {
            Shape m;
            m.kind = Shape::Marker;
            m.points = {at(0, *mean)};
            m.style = style;
            m.style.symbol = "diamond";
            m.filled = false;
            m.cssClass = "box-mean";
            out.shapes.push_back(std::move(m));
        }
        for (const auto& [v, far] : b.outliers) {
            Shape m;
            m.kind = Shape::Marker;
            m.points = {at(0, v)};
            m.style = style;
            m.style.symbol = far ? "asterisk" : "circle";
            m.filled = false;
            m.cssClass = "box-outlier";
            out.shapes.push_back(std::move(m));
        }
    }
    (horiz ? out.categoryY : out.categoryX) = true;
    const int cc = ctx.roleColumn(s, s.option("category") ? "category" : "x");
    (horiz ? out.yLabel : out.xLabel) = columnTitle(cc);
    (horiz ? out.xLabel : out.yLabel) = only;
    legendForGroups(keys, LegendEntry::FillSwatch, attrs, true);
}

}  // namespace minihost::output::draw::plots
