#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/data/table.h"
#include "minihost/output/draw/plots/fill_pattern.h"
#include "minihost/output/draw/plots/plot_builder.h"
#include "minihost/output/draw/texts/text_look.h"
#include "minihost/output/draw/values/value_text.h"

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

// One box: its category and group, its statistics by name, its outliers.
struct BoxPlots::Box {
    std::string cat, group;
    std::map<std::string, double> stats;
    std::vector<std::pair<double, bool>> outliers;  // value, far out
    std::vector<int64_t> outlierRows;               // the computed row of each outlier

    std::optional<double> get(const std::string& k) const {
        auto it = stats.find(k);
        if (it == stats.end() || isMissing(it->second)) return std::nullopt;
        return it->second;
    }
};

// What is drawn of every box, and where.
struct BoxPlots::Look {
    bool horiz = false;
    GroupKeys keys;
    std::string only;  // the category of boxes without one: the analysed column's title
    double width = 0;
    std::size_t ng = 1;
    const Value* attrs = nullptr;
    bool notches = false, caps = false, showMean = false, showMedian = false, fill = false, showOutliers = false;
    // Display=(fillpattern): each box hatched in its group's pattern (FillPatternAttrs= over it).
    bool pattern = false;
    const Value* patternAttrs = nullptr;
    std::string connectStat;
    std::vector<ShownStatistic> statsShown;
    bool weighted = false;
    // Where statistics are written: beyond the data on the value axis.
    double dataLow = 0, dataHigh = 0;
    // DataLabel=: each outlier labelled with the value its row carries (-1: no labels).
    int labelColumn = -1;
    std::optional<TextStyle> labelLook;
    bool labelFarOnly = false;  // LabelFar=true: only the far-out ones labelled
};

// A box's slot within its category: its centre, half its width, the share of the category.
struct BoxPlots::Slot {
    std::string cat;
    bool word = false;  // the category is a character value (or the analysed column's title)
    double slot = 0, centre = 0, half = 0;
    bool horiz = false;

    // The category's place `offset` category widths on.
    AxisValue along(double offset) const {
        return word ? AxisValue::wordCat(cat, offset) : AxisValue::cat(cat, offset);
    }
    std::pair<AxisValue, AxisValue> at(double off, double v) const {
        AxisValue c = along(centre + off), n = AxisValue::num(v);
        return horiz ? std::make_pair(n, c) : std::make_pair(c, n);
    }
};

void BoxPlots::boxes() {
    const int st = computed("ST"), yc = computed("Y"), xc = computed("X"), gc = computed("GP");
    if (st < 0 || yc < 0) return;
    const std::vector<Box> boxes = readBoxes(st, yc, xc, gc);
    const Look look = lookOf(groupKeys(gc), boxes);
    std::vector<bool> drawn(look.keys.size(), false);  // the groups a box is drawn for
    for (const Box& b : boxes) {
        if (!b.get("Q1") || !b.get("Q3")) continue;
        const std::size_t g = look.keys.empty() ? 0 : look.keys.indexOf(b.group);
        // A group left out (missing values under includeMissingGroup=false) draws no box.
        if (g >= look.ng) continue;
        if (g < drawn.size()) drawn[g] = true;
        Slot slot;
        slot.slot = look.width / static_cast<double>(look.ng);
        slot.centre = -look.width / 2 + slot.slot * (static_cast<double>(g) + 0.5);
        slot.half = slot.slot * 0.4;
        slot.cat = xc >= 0 ? b.cat : look.only;
        slot.word = xc < 0 || !ctx.numericColumn(xc);
        slot.horiz = look.horiz;
        const StyleElement style = styleFor(look.keys, b.group, look.attrs, true);
        box(b, look, slot, style);
        if (!look.connectStat.empty())
            if (const auto v = b.get(look.connectStat)) {
                Shape& c = connects[b.group];
                c.points.push_back(slot.at(0, *v));
                c.style = applyAttrs(ctx, style, ctx.option(s, "connectattrs"));
            }
        statistics(b, look, slot);
    }
    for (auto& [group, c] : connects) {
        if (c.points.size() < 2) continue;
        c.kind = Shape::Line;
        c.joinAlong = look.horiz ? 2 : 1;
        c.role = ShapeRole::BoxConnect;
        out.shapes.push_back(std::move(c));
    }
    (look.horiz ? out.categoryY : out.categoryX) = true;
    const int cc = ctx.roleColumn(s, ctx.option(s, "category") ? "category" : "x");
    (look.horiz ? out.yLabel : out.xLabel) = columnTitle(cc);
    (look.horiz ? out.xLabel : out.yLabel) = look.only;
    const std::size_t firstEntry = out.legend.size();
    legendForGroups(look.keys, LegendEntry::FillSwatch, look.attrs, true, &drawn);
    // A swatch shows its boxes' hatch, so that groups told apart by it are told apart there.
    if (look.pattern)
        for (std::size_t k = firstEntry; k < out.legend.size(); ++k) {
            LegendEntry& e = out.legend[k];
            const FillPatternLook hatch = fillPatternLook(ctx, look.patternAttrs, e.style);
            e.pattern = hatch.pattern;
            e.patternColour = hatch.colour;
        }
}

// The boxes of the rows taken, by category and group, in the order they first appear.
std::vector<BoxPlots::Box> BoxPlots::readBoxes(int st, int yc, int xc, int gc) const {
    std::vector<Box> boxes;
    std::map<std::pair<std::string, std::string>, std::size_t> boxOf;  // (category, group) -> its box
    for (const int64_t r : taken()) {
        std::string status = ctx.cellText(st, r);
        if (status.empty() || ctx.cellMissing(yc, r)) continue;
        const std::optional<std::string> category = xc >= 0 ? ctx.categoryOf(xc, r) : std::string();
        if (!category) continue;
        const std::string& cat = *category;
        const std::string grp = gc >= 0 ? ctx.cellText(gc, r) : std::string();
        const auto [known, fresh] = boxOf.try_emplace({cat, grp}, boxes.size());
        if (fresh) boxes.push_back(Box{cat, grp, {}, {}, {}});
        Box* it = &boxes[known->second];
        const double v = ctx.cellNumber(yc, r);
        // Outliers: a status led by a blank (as computed) or reading OUTLIER (as merged from
        // panels); a computed FAROUT marks the far-out ones.
        const std::string kind = upperText(status);
        if (status[0] == ' ' || kind.rfind("OUTLIER", 0) == 0 || kind.rfind("FAROUT", 0) == 0) {
            it->outliers.push_back({v, kind.find("FAROUT") != std::string::npos});
            it->outlierRows.push_back(r);
        } else if (auto [at, fresh] = it->stats.try_emplace(kind, v); !fresh)
            // A box met again is another panel's (the whole graph read at once, as for the
            // shared axis range): its whiskers' ends widen the box's, so the range holds them all.
            at->second = kind == "MIN" ? std::min(at->second, v) : kind == "MAX" ? std::max(at->second, v) : v;
    }
    return boxes;
}

BoxPlots::Look BoxPlots::lookOf(const GroupKeys& keys, const std::vector<Box>& boxes) const {
    Look look;
    look.horiz = horizontal();
    look.keys = keys;
    look.only = ctx.roleColumn(s, "y") >= 0 ? columnTitle(ctx.roleColumn(s, "y")) : "";
    look.width = std::clamp(ctx.number(s, "boxwidth").value_or(0.6), 0.05, 1.0);
    look.ng = std::max<std::size_t>(keys.size(), 1);
    look.attrs = ctx.option(s, "fillattrs");
    // Display=(...) names the parts drawn; without it: caps, mean, median, fill and outliers.
    const Value* display = ctx.option(s, "display");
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
    look.notches = displays("NOTCHES");
    look.caps = displays("CAPS");
    look.showMean = displays("MEAN");
    look.showMedian = displays("MEDIAN");
    look.fill = displays("FILL");
    look.pattern = displays("FILLPATTERN");
    look.patternAttrs = look.pattern ? ctx.option(s, "fillpatternattrs") : nullptr;
    look.showOutliers = displays("OUTLIERS");
    // Connect=: a line per group through that statistic of its boxes (Display=(connect) alone:
    // through the means).
    const Value* connectOption = ctx.option(s, "connect");
    look.connectStat = connectOption ? upperText(ctx.word(connectOption)) : displays("CONNECT") ? "MEAN" : "";
    look.statsShown = shownStatistics(ctx, ctx.option(s, "displaystats"));
    look.weighted = ctx.roleColumn(s, "weight") >= 0;
    // DataLabel= (the analysed variable, or another): the statistics carry each outlier's value
    // of it. Labels are asked even where no box has outliers: none is then the whole answer.
    // Without those values (a label column the statistics could not read) the option stays
    // unread, and the notes say it is not drawn.
    if (tmpl::peekOption(s.items, "datalabel") && computed("DL") >= 0) {
        ctx.option(s, "datalabel");
        look.labelColumn = computed("DL");
        look.labelLook = dataLabelLook(ctx, s);
    }
    // LabelFar=true keeps the labels to the far-out points; without labels it is not read (and
    // the notes say so).
    if (look.labelColumn >= 0) look.labelFarOnly = upperText(ctx.word(ctx.option(s, "labelfar"))) == "TRUE";
    bool anyData = false;
    for (const Box& b : boxes) {
        auto take = [&](double v) {
            if (isMissing(v)) return;
            look.dataLow = anyData ? std::min(look.dataLow, v) : v;
            look.dataHigh = anyData ? std::max(look.dataHigh, v) : v;
            anyData = true;
        };
        for (const auto& [k, v] : b.stats)
            if (k != "N" && k != "STD") take(v);
        for (const auto& [v, far] : b.outliers) take(v);
    }
    return look;
}

// A box's body (notched when asked), median, whiskers and caps, mean and outliers.
void BoxPlots::box(const Box& b, const Look& look, const Slot& slot, const StyleElement& style) {
    const auto q1 = b.get("Q1"), q3 = b.get("Q3"), med = b.get("MEDIAN"), mean = b.get("MEAN"), lo = b.get("MIN"), hi = b.get("MAX");
    const double half = slot.half;
    auto at = [&](double off, double v) { return slot.at(off, v); };
    // Notches: the box narrows to half its width at the median, from median -+ 1.58 IQR / sqrt(n)
    // (held within the box).
    const auto n = b.get("N");
    const bool notched = look.notches && med && n && *n > 0;
    double inset = 0;
    Shape body;
    body.style = style;
    body.filled = look.fill;
    if (look.pattern) {
        const FillPatternLook hatch = fillPatternLook(ctx, look.patternAttrs, style);
        body.pattern = hatch.pattern;
        body.patternColour = hatch.colour;
    }
    body.opacity = look.keys.empty() ? 0.8 : 0.7;
    body.role = ShapeRole::Box;
    // Quartiles and whisker ends at 0 or below stand at the low end of a log axis.
    body.toLogStart = true;
    if (notched) {
        const double reach = 1.58 * (*q3 - *q1) / std::sqrt(*n);
        const double low = std::max(*q1, *med - reach), high = std::min(*q3, *med + reach);
        inset = half / 2;
        body.kind = Shape::Area;
        body.points = {at(-half, *q1), at(-half, low), at(-half + inset, *med), at(-half, high), at(-half, *q3),
                       at(half, *q3),  at(half, high), at(half - inset, *med),  at(half, low),   at(half, *q1)};
        body.role = ShapeRole::BoxNotched;
    } else {
        body.kind = Shape::Rect;
        body.points = {at(-half, *q1), at(half, *q3)};
    }
    out.shapes.push_back(body);
    auto line = [&](std::pair<AxisValue, AxisValue> a, std::pair<AxisValue, AxisValue> z, ShapeRole role) {
        Shape l;
        l.kind = Shape::Line;
        l.points = {a, z};
        l.style = style;
        l.style.thickness = 1;
        l.role = role;
        l.toLogStart = true;
        out.shapes.push_back(std::move(l));
    };
    if (med && look.showMedian) line(at(-half + inset, *med), at(half - inset, *med), ShapeRole::BoxMedian);
    if (lo) {
        line(at(0, *lo), at(0, *q1), ShapeRole::BoxWhisker);
        if (look.caps) line(at(-half / 2, *lo), at(half / 2, *lo), ShapeRole::BoxWhisker);
    }
    if (hi) {
        line(at(0, *q3), at(0, *hi), ShapeRole::BoxWhisker);
        if (look.caps) line(at(-half / 2, *hi), at(half / 2, *hi), ShapeRole::BoxWhisker);
    }
    if (mean && look.showMean) {
        Shape m;
        m.kind = Shape::Marker;
        m.points = {at(0, *mean)};
        m.style = style;
        m.style.symbol = "diamond";
        m.filled = false;
        m.role = ShapeRole::BoxMean;
        out.shapes.push_back(std::move(m));
    }
    // A far-out point lies beyond 3 IQR from the box: marked so when computed, or told from the
    // box's own statistics when merged from panels (where every such point reads OUTLIER).
    const double farReach = 3 * (*q3 - *q1);
    for (std::size_t k = 0; k < b.outliers.size(); ++k) {
        const auto& [v, marked] = b.outliers[k];
        if (!look.showOutliers) break;
        const bool far = marked || v < *q1 - farReach || v > *q3 + farReach;
        Shape m;
        m.kind = Shape::Marker;
        m.points = {at(0, v)};
        m.style = style;
        m.style.symbol = far ? "asterisk" : "circle";
        m.filled = false;
        m.role = ShapeRole::BoxOutlier;
        const double markerSize = m.style.markerSize;
        out.shapes.push_back(std::move(m));
        if (look.labelColumn >= 0 && k < b.outlierRows.size() && (far || !look.labelFarOnly))
            outlierLabel(look, slot, v, b.outlierRows[k], markerSize);
    }
}

// An outlier's data label: beside its marker, up and to the right of upright boxes (clear of
// the outliers above and below it on the box's line), above it beside lying boxes. Labels
// meeting another step away, or are left out (and named) where no room is found.
void BoxPlots::outlierLabel(const Look& look, const Slot& slot, double v, int64_t row, double markerSize) {
    if (ctx.cellMissing(look.labelColumn, row)) return;
    std::string text = ctx.shownText(look.labelColumn, row);
    if (text.empty()) return;
    Shape t;
    t.kind = Shape::Text;
    t.points = {slot.at(0, v)};
    t.text = std::move(text);
    t.style = *styleElement(ctx, "GraphDataText");
    t.look = look.labelLook;
    t.place = look.horiz ? TextPlace::Top : TextPlace::TopRight;
    t.placeGap = markerSize / 2 + 1;
    t.role = ShapeRole::DataLabel;
    out.shapes.push_back(std::move(t));
}

// The statistics asked for: one row each under the boxes (beside them, horizontal boxes).
void BoxPlots::statistics(const Box& b, const Look& look, const Slot& slot) {
    const auto q1 = b.get("Q1"), q3 = b.get("Q3"), lo = b.get("MIN"), hi = b.get("MAX");
    const std::vector<ShownStatistic>& statsShown = look.statsShown;
    for (std::size_t k = 0; k < statsShown.size(); ++k) {
        const std::string key = statsShown[k].keyword;
        std::optional<double> v = b.get(key);
        if (key == "RANGE" && lo && hi) v = *hi - *lo;
        if (key == "IQR") v = *q3 - *q1;
        if (key == "DATAMIN" || key == "DATAMAX") {
            v = key == "DATAMIN" ? lo : hi;
            for (const auto& [o, far] : b.outliers)
                v = v ? (key == "DATAMIN" ? std::min(*v, o) : std::max(*v, o)) : o;
        }
        // Without weights the sum of the weights is the count.
        if (key == "SUMWGT" && !look.weighted) v = b.get("N");
        if (!v) continue;
        // Below the lowest data of all boxes, a line each (beside the highest, horizontal
        // boxes: one above the other within the box's slot), so that no whisker, cap or
        // outlier crosses them; the axis leaves them room inside the wall. Under boxes of
        // several groups the name takes a line of its own once under the category, and each
        // box's value stands under that box.
        // Values of the analysis variable read in its format; spreads too, unless it is a date
        // or time format (a spread of days is no date); counts as numbers.
        const bool count = key == "N" || key == "SUMWGT";
        const bool spread = key == "STD" || key == "RANGE" || key == "IQR";
        const int yc = ctx.roleColumn(s, "y");
        const ValueFormat format = count || (spread && valueUnit(ctx.columnFormat(yc)) != ValueUnit::None) ? ValueFormat{}
                                                                                                           : ctx.columnFormat(yc);
        // A statistic without a format is rounded as worked out (a mean of 12.8475 reads 12.85).
        const std::string value = format.empty() && !count ? computedNumber(*v) : valueText(format, *v);
        const bool split = !look.horiz && look.ng > 1;
        const auto statText = [&](std::string text, double line, bool named = false) {
            Shape t;
            t.kind = Shape::Text;
            if (look.horiz)
                t.points = {{AxisValue::num(look.dataHigh),
                             slot.along(slot.centre - slot.half + slot.slot * 0.8 * (line + 0.5) / static_cast<double>(statsShown.size()))}};
            else if (named) t.points = {{slot.along(0), AxisValue::num(look.dataLow)}};
            else t.points = {slot.at(0, look.dataLow)};
            t.text = std::move(text);
            t.style = *styleElement(ctx, "GraphDataText");
            t.place = look.horiz ? TextPlace::Right : TextPlace::Bottom;
            t.placeGap = look.horiz ? 6 : 8 + kStatLine * line;
            t.role = ShapeRole::BoxStatistic;
            out.shapes.push_back(std::move(t));
        };
        const double line = static_cast<double>(k) * (split ? 2 : 1);
        if (split) {
            if (named.insert({slot.cat, k}).second) statText(statsShown[k].name, line, true);
            statText(value, line + 1);
        } else {
            statText(std::string(statsShown[k].name) + " = " + value, line);
        }
    }
}

}  // namespace minihost::output::draw::plots
