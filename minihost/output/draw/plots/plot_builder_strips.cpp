#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/plots/colour_response.h"
#include "minihost/output/draw/plots/error_bars.h"
#include "minihost/output/draw/plots/fill_pattern.h"
#include "minihost/output/draw/base/parallel.h"
#include "minihost/data/table.h"
#include "minihost/output/table/computed_names.h"
#include "minihost/output/draw/plots/plot_builder.h"
#include "minihost/output/draw/texts/text_look.h"
#include "minihost/output/draw/values/display_text.h"
#include "minihost/output/draw/values/value_text.h"

namespace minihost::output::draw::plots {

namespace {

// The weight and style a textattrs= list gives, each when given.
void takeWeightAndStyle(const DrawContext& ctx, const tmpl::Value* attrs, Shape& t) {
    if (!attrs || (attrs->kind != tmpl::ValueKind::List && attrs->kind != tmpl::ValueKind::Call)) return;
    for (const tmpl::Item& item : attrs->items) {
        if (!item.isOption()) continue;
        const std::string name = upperText(item.name), value = upperText(ctx.word(&item.value));
        if (name == "WEIGHT") t.bold = value == "BOLD";
        else if (name == "STYLE") t.italic = value == "ITALIC";
    }
}


}  // namespace

// A row of texts (value=) at the positions of x= (or y=, a column of texts at those y).
void StripPlots::axisTable() {
    const bool vertical = !ctx.option(s, "x") && ctx.option(s, "y");
    const int pc = ctx.roleColumn(s, vertical ? "y" : "x"), vc = ctx.roleColumn(s, "value");
    if (pc < 0 || vc < 0) return;
    (vertical ? out.categoryY : out.categoryX) = !ctx.numericColumn(pc);
    (vertical ? out.yLabel : out.xLabel) = columnTitle(pc);
    // class=: a row (column) of its own for each class value, across the table's other axis.
    const int cc = ctx.roleColumn(s, "class");
    // classDisplay=cluster: the classes share one row, each class's value at its group's place
    // in the cluster of a category (as clustered bars stand).
    const bool clustered = cc >= 0 && upperText(ctx.word(ctx.option(s, "classdisplay"))) == "CLUSTER";
    const std::vector<std::string> classKeys = clustered ? groups(cc, false) : std::vector<std::string>{};
    if (cc >= 0 && !clustered) (vertical ? out.categoryX : out.categoryY) = true;
    // A value whose class value is missing (a blank text, a missing number) has a row of its own,
    // shown as the missing mark, unless includeMissingClass=false leaves it out.
    const bool withMissingClass = upperText(ctx.word(ctx.option(s, "includemissingclass"))) != "FALSE";
    // colorGroup=: each value in its group's data colour, or the colour its attribute map gives
    // the group; textGroup=: the text look its map gives the group (colour, weight, style),
    // else the group's data colour. A colour group decides the colour over a text group.
    const int cg = ctx.roleColumn(s, "colorgroup"), tg = ctx.roleColumn(s, "textgroup");
    const std::vector<std::string> colourKeys = groups(cg, false), textKeys = groups(tg, false);
    const auto groupLook = [&](const std::vector<std::string>& keys, const char* role, const std::string& key,
                               bool colourOnly, Shape& t) {
        if (const auto it = std::find(keys.begin(), keys.end(), key); it != keys.end())
            t.style.color = groupStyle(ctx, static_cast<std::size_t>(it - keys.begin())).color;
        if (const DrawContext::AttrLook* look = ctx.attrLook(s, role, key)) {
            if (look->text || !colourOnly) t.style.color = applyAttrs(ctx, t.style, look->text).color;
            else t.style.color = applyAttrs(ctx, applyAttrs(ctx, t.style, look->line), look->marker).color;
            if (!colourOnly) takeWeightAndStyle(ctx, look->text, t);
        }
    };
    // valueAttrs=: the look of every value (a style element, members, or both), under the looks
    // of the groups above.
    const Value* valueAttrs = ctx.option(s, "valueattrs");
    const StyleElement valueStyle = applyAttrs(ctx, *styleElement(ctx, "GraphValueText"), valueAttrs);
    const TextStyle valueLook = textLookOf(ctx, valueAttrs, valueStyle.color);
    // stat=sum or mean: one value per place (axis value and class), the sum or mean of the
    // values there, in the look of the place's first row; else each row's own value.
    const std::string stat = upperText(ctx.word(ctx.option(s, "stat")));
    const bool summed = (stat == "SUM" || stat == "MEAN") && ctx.numericColumn(vc);
    struct Place {
        std::size_t shape;
        double sum = 0;
        int64_t count = 0;
    };
    std::unordered_map<std::string, Place> places;
    std::vector<Place*> order;
    // A mean (or median, percent) without a format is rounded as other statistics are; values
    // as written keep their digits.
    const bool unformatted = ctx.numericColumn(vc) && ctx.columnFormat(vc).empty();
    const bool workedOut = unformatted && workedOutStatistic(ctx.table().columns()[static_cast<std::size_t>(vc)]);
    for (const int64_t r : taken()) {
        // A row of the missing category stands in its slot where the graph shows that category.
        const std::optional<AxisValue> place = ctx.axisPlace(pc, r);
        if (!place || ctx.cellMissing(vc, r)) continue;
        if (cc >= 0 && !withMissingClass && ctx.cellMissing(cc, r)) continue;
        if (summed) {
            const std::string key = ctx.cellText(pc, r) + '\x1f' + (cc >= 0 ? ctx.cellText(cc, r) : std::string());
            auto [it, fresh] = places.try_emplace(key, Place{out.shapes.size()});
            it->second.sum += ctx.cellNumber(vc, r);
            ++it->second.count;
            if (!fresh) continue;
            order.push_back(&it->second);
        }
        Shape t;
        t.kind = Shape::Text;
        const AxisValue across = cc >= 0 && !clustered ? ctx.categoryAt(cc, ctx.cellText(cc, r)) : AxisValue::num(0);
        AxisValue at = *place;
        if (clustered && at.category && classKeys.size() > 1) {
            const auto g = static_cast<std::size_t>(std::find(classKeys.begin(), classKeys.end(), ctx.cellText(cc, r)) - classKeys.begin());
            const auto [left, right] = clusterSlot(0.8, classKeys.size(), std::min(g, classKeys.size() - 1));
            at.number = (left + right) / 2;
        }
        t.points = {vertical ? std::make_pair(across, at) : std::make_pair(at, across)};
        t.text = workedOut ? computedNumber(ctx.cellNumber(vc, r)) : shownText(vc, r);  // in its variable's format when it has one
        t.style = valueStyle;
        t.bold = valueLook.bold;
        t.italic = valueLook.italic;
        if (tg >= 0) groupLook(textKeys, "textgroup", ctx.cellText(tg, r), false, t);
        if (cg >= 0) groupLook(colourKeys, "colorgroup", ctx.cellText(cg, r), true, t);
        if (valueAttrs) {
            t.look = valueLook;
            t.look->colour = t.style.color;
            t.look->bold = t.bold;
            t.look->italic = t.italic;
        }
        t.role = ShapeRole::AxisTable;
        out.shapes.push_back(std::move(t));
    }
    for (const Place* place : order) {
        const double v = stat == "SUM" ? place->sum : place->sum / static_cast<double>(place->count);
        out.shapes[place->shape].text = stat == "MEAN" && unformatted ? computedNumber(v) : shownNumber(vc, v);
    }
}

BlockLabel blockLabelOf(const DrawContext& ctx, const tmpl::Statement& block) {
    BlockLabel out;
    const Value* display = ctx.option(block, "display");
    if (!display || upperText(tmpl::toText(*display)).find("LABEL") == std::string::npos) return out;
    if (const Value* given = ctx.option(block, "label")) {
        out.text = drawer::displayText(ctx.word(given));
    } else if (const int bc = ctx.roleColumn(block, "block"); bc >= 0) {
        const TableColumn& c = ctx.table().columns()[static_cast<std::size_t>(bc)];
        out.text = drawer::displayText(c.label.empty() ? c.name : c.label);
    }
    if (out.text.empty()) return out;
    out.atEnd = upperText(ctx.word(ctx.option(block, "labelposition"))) == "RIGHT";
    TextStyle base;
    base.size = 8;
    base.colour = styleElement(ctx, "GraphLabelText")->color;
    out.look = textLookOver(ctx, ctx.option(block, "labelattrs"), base);
    return out;
}

// Runs of equal block= values along x as bands of alternating shades, each labelled.
void StripPlots::blocks() {
    const int xc = ctx.roleColumn(s, "x"), bc = ctx.roleColumn(s, "block");
    if (xc < 0 || bc < 0) return;
    out.xLabel = columnTitle(xc);
    out.categoryX = !ctx.numericColumn(xc);
    const bool numeric = ctx.numericColumn(xc);
    // A run's band: from its first x to its last; numbers reach on to the next run's start.
    struct Run {
        AxisValue start, end;
        std::string value;
        double reach = 0;  // numbers: where the band ends along a numeric axis
    };
    std::vector<Run> runs;
    // A missing block value (a blank text, or a missing number) makes a block of its own, shown
    // as the missing mark, unless includeMissingClass=false leaves its rows out.
    const bool withMissing = upperText(ctx.word(ctx.option(s, "includemissingclass"))) != "FALSE";
    for (const int64_t r : taken()) {
        if (ctx.cellMissing(xc, r) || (!withMissing && ctx.cellMissing(bc, r))) continue;
        const std::string v = ctx.cellText(bc, r);
        const AxisValue x = ctx.cellAxis(xc, r);
        if (runs.empty() || runs.back().value != v) {
            if (!runs.empty() && numeric) runs.back().reach = x.number;  // a band reaches the next one's start
            runs.push_back({x, x, v, x.number});
        } else if (!numeric || runs.back().end.number < x.number) {
            runs.back().end = x;
        }
    }
    // A run standing at one x only, where the next run starts too (two block values at one x),
    // has no room of its own: the next run's band takes its place, so it draws neither a band
    // nor a label (its label would stand under the next band).
    const auto sameX = [numeric](const AxisValue& a, const AxisValue& b) { return numeric ? a.number == b.number : a.text == b.text; };
    for (std::size_t i = 0; i + 1 < runs.size();) {
        if (sameX(runs[i].start, runs[i].end) && sameX(runs[i].end, runs[i + 1].start)) runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i));
        else ++i;
    }
    // The last band reaches as far beyond its last x as the closest two x values lie apart.
    if (numeric && !runs.empty()) {
        double step = 0, prev = 0;
        bool first = true;
        for (const int64_t r : taken()) {
            if (ctx.cellMissing(xc, r)) continue;
            const double x = ctx.cellNumber(xc, r);
            if (!first && x > prev && (step == 0 || x - prev < step)) step = x - prev;
            prev = x;
            first = false;
        }
        runs.back().reach = runs.back().end.number + step;
    }
    const bool labels = !ctx.option(s, "display") || upperText(tmpl::toText(*ctx.option(s, "display"))).find("VALUES") != std::string::npos;
    // labelPosition=: the label at the left or right end of its band's top, or centred at its top
    // (the default) or bottom.
    const std::string position = upperText(ctx.word(ctx.option(s, "labelposition")));
    const TextPlace labelPlace = position == "LEFT"     ? TextPlace::TopLeft
                                 : position == "RIGHT"  ? TextPlace::TopRight
                                 : position == "BOTTOM" ? TextPlace::Bottom
                                                        : TextPlace::Top;
    // fillType=multicolor: each block value in its own data colour (FillAttrs= over them all);
    // otherwise the bands alternate two shades, FillAttrs= and AltFillAttrs= giving them.
    const Value* attrs = ctx.option(s, "fillattrs");
    const bool multicolor = upperText(ctx.word(ctx.option(s, "filltype"))) == "MULTICOLOR";
    // valueAttrs=: the look of the block values over that of the graph's value texts.
    std::optional<TextStyle> valueLook;
    if (labels)
        if (const Value* given = ctx.option(s, "valueattrs")) {
            TextStyle st;
            st.size = 8;
            st.colour = styleElement(ctx, "GraphValueText")->color;
            valueLook = textLookOver(ctx, given, st);
        }
    std::vector<std::string> values;  // the block values in order of first appearance
    std::unordered_set<std::string_view> seen;
    for (const Run& run : runs)
        if (seen.insert(run.value).second) values.push_back(run.value);
    const GroupKeys valueKeys(values);
    StyleElement shades[2] = {base, base};
    shades[0].fill = 0xE3E8F0;
    shades[1].fill = 0xF4F6F9;
    if (!multicolor) {
        shades[0] = applyAttrs(ctx, shades[0], attrs, true);
        shades[1] = applyAttrs(ctx, shades[1], ctx.option(s, "altfillattrs"), true);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        Shape band;
        band.kind = Shape::XBand;
        AxisValue a = runs[i].start, z = runs[i].end;
        if (!numeric) {
            a.number = -0.5;
            z.number = 0.5;
        } else {
            // On a discrete axis the band covers its values' categories whole.
            a = AxisValue::numOn(a.number, -0.5, 0);
            z = AxisValue::numOn(z.number, 0.5, runs[i].reach - z.number);
        }
        band.points = {{a, AxisValue::num(0)}, {z, AxisValue::num(0)}};
        band.style = multicolor ? styleFor(valueKeys, runs[i].value, attrs, true) : shades[i % 2];
        band.style.color = styleElement(ctx, "GraphValueText")->color;
        if (labels) band.text = groupLabel(ctx.keyShown(bc, runs[i].value));
        band.place = labelPlace;
        band.look = valueLook;
        out.shapes.push_back(std::move(band));
    }
    // The block's label in the plot area (a block in a margin has it beside its row): in the
    // corner of the area at the start of the axis (labelPosition=right: its end), on the line
    // the values leave free (the foot of the area under values at the top, else the top).
    const tmpl::Statement* parent = ctx.parentOf(s);
    if (!runs.empty() && !(parent && parent->keyword == Keyword::InnerMargin))
        if (BlockLabel label = blockLabelOf(ctx, s); !label.text.empty()) {
            Shape t = out.shapes.back();
            t.role = ShapeRole::BlockLabel;
            t.text = std::move(label.text);
            t.look = label.look;
            t.anchor = label.atEnd ? Anchor::End : Anchor::Start;
            t.place = labelPlace == TextPlace::Bottom ? TextPlace::Top : TextPlace::Bottom;
            out.shapes.push_back(std::move(t));
        }
    // Legend entries: the block values with the fills their bands are drawn in, in order of
    // first appearance. With multicolor fills each value has its own colour; with alternating
    // shades a value drawn in both shades is listed once per shade, so that every band's fill
    // stands in the legend beside its value.
    if (multicolor) {
        legendForGroups(valueKeys, LegendEntry::FillSwatch, attrs, true);
        return;
    }
    std::set<std::pair<std::size_t, std::size_t>> listed;  // value, shade
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::pair<std::size_t, std::size_t> entry{valueKeys.indexOf(runs[i].value), i % 2};
        if (!listed.insert(entry).second) continue;
        out.legend.push_back({LegendEntry::FillSwatch, groupLabel(ctx.keyShown(bc, values[entry.first])), shades[entry.second]});
    }
}

}  // namespace minihost::output::draw::plots
