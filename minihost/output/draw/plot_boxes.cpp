#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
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

namespace {

// A statistic DisplayStats= may list: its keyword and the name written beside its value.
struct ShownStatistic {
    const char* keyword;
    const char* name;
};
// The height of a line of box statistics (8 px texts).
constexpr double kStatLine = 10;

constexpr ShownStatistic kShownStatistics[] = {
    {"N", "N"},         {"MEAN", "Mean"},        {"STD", "Std"},           {"MEDIAN", "Median"},   {"MIN", "Min"},
    {"MAX", "Max"},     {"Q1", "Q1"},            {"Q3", "Q3"},             {"RANGE", "Range"},     {"IQR", "IQR"},
    {"DATAMIN", "Data Min"}, {"DATAMAX", "Data Max"}, {"SUMWGT", "Sum Wgt"},
};

// The statistics DisplayStats= lists in their order: Standard (N, mean and standard deviation),
// ALL, or the keywords named.
std::vector<ShownStatistic> shownStatistics(const DrawContext& ctx, const tmpl::Value* v) {
    std::vector<ShownStatistic> out;
    if (!v) return out;
    auto add = [&](std::string_view word) {
        const std::string w = upperText(word);
        for (const ShownStatistic& st : kShownStatistics)
            if (w == st.keyword && std::none_of(out.begin(), out.end(), [&](const ShownStatistic& o) { return o.keyword == st.keyword; }))
                out.push_back(st);
    };
    if (v->kind == tmpl::ValueKind::List) {
        for (const tmpl::Item& item : v->items)
            if (!item.isOption()) add(ctx.word(&item.value));
        return out;
    }
    const std::string w = upperText(ctx.word(v));
    if (w == "ALL") out.assign(std::begin(kShownStatistics), std::end(kShownStatistics));
    else if (w == "STANDARD") out = {kShownStatistics[0], kShownStatistics[1], kShownStatistics[2]};
    else add(w);
    return out;
}

}  // namespace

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
    for (const int64_t r : taken()) {
        std::string status = ctx.cellText(st, r);
        if (status.empty() || ctx.cellMissing(yc, r)) continue;
        const std::string cat = xc >= 0 ? ctx.cellText(xc, r) : std::string();
        const std::string grp = gc >= 0 ? ctx.cellText(gc, r) : std::string();
        auto it = std::find_if(boxes.begin(), boxes.end(), [&](const Box& b) { return b.cat == cat && b.group == grp; });
        if (it == boxes.end()) it = boxes.insert(boxes.end(), Box{cat, grp, {}, {}});
        const double v = ctx.cellNumber(yc, r);
        // Outliers: a status led by a blank (as computed) or reading OUTLIER (as merged from
        // panels); a computed FAROUT marks the far-out ones.
        const std::string kind = upperText(status);
        if (status[0] == ' ' || kind.rfind("OUTLIER", 0) == 0 || kind.rfind("FAROUT", 0) == 0)
            it->outliers.push_back({v, kind.find("FAROUT") != std::string::npos});
        else if (auto [at, fresh] = it->stats.try_emplace(kind, v); !fresh)
            // A box met again is another panel's (the whole graph read at once, as for the
            // shared axis range): its whiskers' ends widen the box's, so the range holds them all.
            at->second = kind == "MIN" ? std::min(at->second, v) : kind == "MAX" ? std::max(at->second, v) : v;
    }
    const std::string only = ctx.roleColumn(s, "y") >= 0 ? columnTitle(ctx.roleColumn(s, "y")) : "";
    const double width = std::clamp(ctx.number(s, "boxwidth").value_or(0.6), 0.05, 1.0);
    const std::size_t ng = std::max<std::size_t>(keys.size(), 1);
    const Value* attrs = s.option("fillattrs");
    // Display=(...) names the parts drawn; without it: caps, mean, median, fill and outliers.
    const Value* display = s.option("display");
    const std::string shown = display ? upperText(tmpl::toText(*display)) : "CAPS MEAN MEDIAN FILL OUTLIERS";
    auto displays = [&](std::string_view part) {
        std::size_t at = 0;
        while ((at = shown.find(part, at)) != std::string::npos) {
            const std::size_t end = at + part.size();
            const bool whole = (at == 0 || !std::isalpha(static_cast<unsigned char>(shown[at - 1]))) &&
                               (end == shown.size() || !std::isalpha(static_cast<unsigned char>(shown[end])));
            if (whole) return true;
            at = end;
        }
        return false;
    };
    const bool notches = displays("NOTCHES"), caps = displays("CAPS"), showMean = displays("MEAN"),
               showMedian = displays("MEDIAN"), fill = displays("FILL"), showOutliers = displays("OUTLIERS");
    // Connect=: a line per group through that statistic of its boxes (Display=(connect) alone:
    // through the means).
    const Value* connectOption = s.option("connect");
    const std::string connectStat = connectOption ? upperText(ctx.word(connectOption)) : displays("CONNECT") ? "MEAN" : "";
    std::map<std::string, Shape> connects;
    const std::vector<ShownStatistic> statsShown = shownStatistics(ctx, s.option("displaystats"));
    const bool weighted = ctx.roleColumn(s, "weight") >= 0;
    std::set<std::pair<std::string, std::size_t>> named;  // (category, statistic) named under grouped boxes
    // Where statistics are written: beyond the data on the value axis.
    double dataLow = 0, dataHigh = 0;
    bool anyData = false;
    for (const Box& b : boxes) {
        auto take = [&](double v) {
            if (isMissing(v)) return;
            dataLow = anyData ? std::min(dataLow, v) : v;
            dataHigh = anyData ? std::max(dataHigh, v) : v;
            anyData = true;
        };
        for (const auto& [k, v] : b.stats)
            if (k != "N" && k != "STD") take(v);
        for (const auto& [v, far] : b.outliers) take(v);
    }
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
        // Notches: the box narrows to half its width at the median, from median -+ 1.58 IQR / sqrt(n)
        // (held within the box).
        const auto n = get("N");
        const bool notched = notches && med && n && *n > 0;
        double inset = 0;
        Shape body;
        body.style = style;
        body.filled = fill;
        body.opacity = keys.empty() ? 0.8 : 0.7;
        body.cssClass = "box";
        if (notched) {
            const double reach = 1.58 * (*q3 - *q1) / std::sqrt(*n);
            const double low = std::max(*q1, *med - reach), high = std::min(*q3, *med + reach);
            inset = half / 2;
            body.kind = Shape::Area;
            body.points = {at(-half, *q1), at(-half, low), at(-half + inset, *med), at(-half, high), at(-half, *q3),
                           at(half, *q3),  at(half, high), at(half - inset, *med),  at(half, low),   at(half, *q1)};
            body.cssClass = "box-notched";
        } else {
            body.kind = Shape::Rect;
            body.points = {at(-half, *q1), at(half, *q3)};
        }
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
        if (med && showMedian) line(at(-half + inset, *med), at(half - inset, *med), "box-median");
        if (lo) {
            line(at(0, *lo), at(0, *q1), "box-whisker");
            if (caps) line(at(-half / 2, *lo), at(half / 2, *lo), "box-whisker");
        }
        if (hi) {
            line(at(0, *q3), at(0, *hi), "box-whisker");
            if (caps) line(at(-half / 2, *hi), at(half / 2, *hi), "box-whisker");
        }
        if (mean && showMean) {
            Shape m;
            m.kind = Shape::Marker;
            m.points = {at(0, *mean)};
            m.style = style;
            m.style.symbol = "diamond";
            m.filled = false;
            m.cssClass = "box-mean";
            out.shapes.push_back(std::move(m));
        }
        // A far-out point lies beyond 3 IQR from the box: marked so when computed, or told from the
        // box's own statistics when merged from panels (where every such point reads OUTLIER).
        const double farReach = 3 * (*q3 - *q1);
        for (const auto& [v, marked] : b.outliers) {
            if (!showOutliers) break;
            const bool far = marked || v < *q1 - farReach || v > *q3 + farReach;
            Shape m;
            m.kind = Shape::Marker;
            m.points = {at(0, v)};
            m.style = style;
            m.style.symbol = far ? "asterisk" : "circle";
            m.filled = false;
            m.cssClass = "box-outlier";
            out.shapes.push_back(std::move(m));
        }
        if (!connectStat.empty())
            if (const auto v = get(connectStat.c_str())) {
                Shape& c = connects[b.group];
                c.points.push_back(at(0, *v));
                c.style = applyAttrs(style, s.option("connectattrs"));
            }
        // The statistics asked for: one row each under the boxes (beside them, horizontal boxes).
        for (std::size_t k = 0; k < statsShown.size(); ++k) {
            const std::string key = statsShown[k].keyword;
            std::optional<double> v = get(key.c_str());
            if (key == "RANGE" && lo && hi) v = *hi - *lo;
            if (key == "IQR") v = *q3 - *q1;
            if (key == "DATAMIN" || key == "DATAMAX") {
                v = key == "DATAMIN" ? lo : hi;
                for (const auto& [o, far] : b.outliers)
                    v = v ? (key == "DATAMIN" ? std::min(*v, o) : std::max(*v, o)) : o;
            }
            // Without weights the sum of the weights is the count.
            if (key == "SUMWGT" && !weighted) v = get("N");
            if (!v) continue;
            // Below the lowest data of all boxes, a line each (beside the highest, horizontal
            // boxes: one above the other within the box's slot), so that no whisker, cap or
            // outlier crosses them; the axis leaves them room inside the wall. Under boxes of
            // several groups the name takes a line of its own once under the category, and each
            // box's value stands under that box.
            const std::string value = numberText(std::round(*v * 100) / 100);
            const bool split = !horiz && ng > 1;
            const auto statText = [&](std::string text, double line, bool named = false) {
                Shape t;
                t.kind = Shape::Text;
                if (horiz) t.points = {{AxisValue::num(dataHigh), AxisValue::cat(cat, centre - half + slot * 0.8 * (line + 0.5) / static_cast<double>(statsShown.size()))}};
                else if (named) t.points = {{AxisValue::cat(cat, 0), AxisValue::num(dataLow)}};
                else t.points = {at(0, dataLow)};
                t.text = std::move(text);
                t.style = *styleElement("GraphDataText");
                t.place = horiz ? TextPlace::Right : TextPlace::Bottom;
                t.placeGap = horiz ? 6 : 8 + kStatLine * line;
                t.cssClass = "box-stat";
                out.shapes.push_back(std::move(t));
            };
            const double line = static_cast<double>(k) * (split ? 2 : 1);
            if (split) {
                if (named.insert({cat, k}).second) statText(statsShown[k].name, line, true);
                statText(value, line + 1);
            } else {
                statText(std::string(statsShown[k].name) + " = " + value, line);
            }
        }
    }
    for (auto& [group, c] : connects) {
        if (c.points.size() < 2) continue;
        c.kind = Shape::Line;
        c.joinAlong = horiz ? 2 : 1;
        c.cssClass = "box-connect";
        out.shapes.push_back(std::move(c));
    }
    (horiz ? out.categoryY : out.categoryX) = true;
    const int cc = ctx.roleColumn(s, s.option("category") ? "category" : "x");
    (horiz ? out.yLabel : out.xLabel) = columnTitle(cc);
    (horiz ? out.xLabel : out.yLabel) = only;
    legendForGroups(keys, LegendEntry::FillSwatch, attrs, true);
}

}  // namespace minihost::output::draw::plots
