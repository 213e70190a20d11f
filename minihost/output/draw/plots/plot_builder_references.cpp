#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/data/table.h"
#include "minihost/output/draw/plots/plot_builder.h"
#include "minihost/output/draw/texts/text_look.h"

namespace minihost::output::draw::plots {

void ReferencePlots::referenceLines() {
    std::optional<StyleElement> entryLook;  // the look of the first lines, for a legend naming them
    for (const char* axis : {"x", "y"}) {
        const Value* v = ctx.option(s, axis);
        if (!v) continue;
        std::vector<AxisValue> values;
        const int col = ctx.roleColumn(s, axis);
        if (col >= 0) {
            for (const int64_t r : taken())
                if (!ctx.cellMissing(col, r)) values.push_back(ctx.cellAxis(col, r));
        } else if (auto n = ctx.number(*v)) {
            values.push_back(AxisValue::num(*n));
        } else if (v->kind == ValueKind::String) {
            values.push_back(AxisValue::wordCat(ctx.dataWord(v)));
        }
        StyleElement st = applyAttrs(ctx, *styleElement(ctx, "GraphReference"), ctx.option(s, "lineattrs"));
        // CurveLabel=: a text, or a column: each line labelled with its row's value as shown.
        const Value* curveLabel = ctx.option(s, "curvelabel");
        const int lc = col >= 0 && curveLabel && curveLabel->kind != ValueKind::String ? ctx.roleColumn(s, "curvelabel") : -1;
        const std::string label = lc < 0 ? ctx.word(curveLabel) : std::string();
        std::vector<std::string> rowLabels;
        if (lc >= 0)
            for (const int64_t r : taken())
                if (!ctx.cellMissing(col, r)) rowLabels.push_back(shownText(lc, r));
        // A label that writes the line's own number is that value as the axis shows its values.
        char* end = nullptr;
        const double labelNumber = label.empty() ? 0 : std::strtod(label.c_str(), &end);
        const bool labelIsNumber = !label.empty() && end && *end == '\0' && std::isfinite(labelNumber);
        // Clip=true: the line is drawn where the other plots' axes reach; its value does not widen them.
        const bool clipped = upperText(ctx.word(ctx.option(s, "clip"))) == "TRUE";
        // CurveLabelAttrs=: the look of its labels over that of the graph's value texts (read only
    // where there are labels to draw in it).
        const std::optional<TextStyle> labelLook = curveLabel ? lineLabelLook("curvelabelattrs") : std::nullopt;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const AxisValue& a = values[i];
            Shape l;
            l.scaled = !clipped;
            l.text = i < rowLabels.size() ? rowLabels[i] : label;
            l.labelIsValue = labelIsNumber && !a.category &&
                             std::fabs(labelNumber - a.number) <= 1e-6 * std::max(1.0, std::fabs(a.number));
            l.kind = axis[0] == 'x' ? Shape::RefX : Shape::RefY;
            l.points = {{a, a}};
            l.style = st;
            l.look = labelLook;
            l.role = ShapeRole::RefLine;
            out.shapes.push_back(std::move(l));
        }
        if (!entryLook) entryLook = st;
    }
    // A legend naming the lines shows their look with the legend label.
    if (entryLook) out.legend.push_back({LegendEntry::LineSwatch, legendLabel(), *entryLook});
}

std::optional<TextStyle> ReferencePlots::lineLabelLook(const char* option) const {
    const Value* attrs = ctx.option(s, option);
    if (!attrs) return std::nullopt;
    TextStyle base;
    base.size = 8;
    base.colour = styleElement(ctx, "GraphValueText")->color;
    base.label = true;
    return textLookOver(ctx, attrs, base);
}

// Lines from each (x, y) to the x axis (dropto=x, the default), the y axis (dropto=y) or both,
// labelled with label= (a text, or a column's value for each row) at the axis end of the line
// (of the line to the x axis when there are two).
void ReferencePlots::droplines() {
    const Value* xv = ctx.option(s, "x");
    const Value* yv = ctx.option(s, "y");
    if (!xv || !yv) return;
    const auto xn = ctx.number(*xv), yn = ctx.number(*yv);
    const int xc = xn ? -1 : ctx.roleColumn(s, "x"), yc = yn ? -1 : ctx.roleColumn(s, "y");
    const std::string to = upperText(ctx.word(ctx.option(s, "dropto")));
    const bool toX = to != "Y", toY = to == "Y" || to == "BOTH";
    const StyleElement st = applyAttrs(ctx, *styleElement(ctx, "GraphReference"), ctx.option(s, "lineattrs"));
    // A legend naming the lines shows their look with the legend label.
    out.legend.push_back({LegendEntry::LineSwatch, legendLabel(), st});
    // Clip=true: the lines are drawn where the other plots' axes reach; their ends do not widen them.
    const bool clipped = upperText(ctx.word(ctx.option(s, "clip"))) == "TRUE";
    const Value* label = ctx.option(s, "label");
    const int lc = label && label->kind != ValueKind::String ? ctx.roleColumn(s, "label") : -1;
    const std::string labelText = label && lc < 0 ? ctx.word(label) : std::string();
    // LabelAttrs=: the look of its labels over that of the graph's value texts (read only where
    // there are labels to draw in it).
    const std::optional<TextStyle> labelLook = label ? lineLabelLook("labelattrs") : std::nullopt;
    auto one = [&](AxisValue x, AxisValue y, std::string text) {
        for (const bool down : {true, false}) {
            if (!(down ? toX : toY)) continue;
            Shape l;
            l.kind = down ? Shape::DropX : Shape::DropY;
            l.points = {{x, y}};
            l.style = st;
            l.scaled = !clipped;
            if (down || !toX) l.text = std::move(text);
            l.look = labelLook;
            out.shapes.push_back(std::move(l));
        }
    };
    if (xc < 0 && yc < 0) {
        if (xn && yn) one(AxisValue::num(*xn), AxisValue::num(*yn), labelText);
        return;
    }
    for (const int64_t r : taken()) {
        if ((xc >= 0 && ctx.cellMissing(xc, r)) || (yc >= 0 && ctx.cellMissing(yc, r))) continue;
        one(xc >= 0 ? ctx.cellAxis(xc, r) : AxisValue::num(*xn), yc >= 0 ? ctx.cellAxis(yc, r) : AxisValue::num(*yn),
            lc >= 0 ? shownText(lc, r) : labelText);
    }
}

// Short ticks along the bottom of the plot area, one per x value.
void ReferencePlots::fringe() {
    const int xc = analysedColumn();
    if (xc < 0) return;
    out.xLabel = columnTitle(xc);
    out.categoryX = !ctx.numericColumn(xc);
    const Value* attrs = ctx.option(s, "lineattrs");
    // Each group of GROUP= in its own look.
    const int gc = ctx.roleColumn(s, "group");
    const GroupKeys keys = groupKeys(gc);
    // FringeHeight=: pixels (or inches, centimetres ...), or a percentage of the plot area's height.
    double height = 0;
    if (const Value* h = ctx.option(s, "fringeheight"); h && h->kind == tmpl::ValueKind::Number && std::isfinite(h->number) && h->number > 0)
        height = h->unit == tmpl::Unit::Pct || h->unit == tmpl::Unit::Percent ? -std::min(h->number, 100.0) / 100 : pixels(*h, 0);
    std::vector<bool> drawn(keys.size(), false);  // the groups a tick is drawn for
    for (const int64_t r : taken()) {
        if (ctx.cellMissing(xc, r)) continue;
        const std::string key = gc >= 0 ? ctx.cellText(gc, r) : std::string();
        const std::size_t g = gc >= 0 ? keys.indexOf(key) : 0;
        if (gc >= 0 && g == keys.size()) continue;  // a group left out
        if (g < drawn.size()) drawn[g] = true;
        Shape l;
        l.kind = Shape::Fringe;
        l.markerSize = height;
        l.points = {{ctx.cellAxis(xc, r), AxisValue::num(0)}};
        l.style = styleFor(keys, key, attrs);
        out.shapes.push_back(std::move(l));
    }
    // Its legend entries: a line in the look of its ticks (a group's each).
    legendForGroups(keys, LegendEntry::LineSwatch, attrs, false, &drawn);
}

}  // namespace minihost::output::draw::plots
