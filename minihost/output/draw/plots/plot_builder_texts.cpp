#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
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

namespace minihost::output::draw::plots {

TextStyle TextPlots::textLook(const Value* attrs, uint32_t colour) const { return textLookOf(ctx, attrs, colour); }

void TextPlots::texts() {
    const int xc = ctx.roleColumn(s, "x"), yc = ctx.roleColumn(s, "y"), tc = ctx.roleColumn(s, "text");
    if (xc < 0 || yc < 0 || tc < 0) return;
    out.xLabel = columnTitle(xc);
    out.yLabel = columnTitle(yc);
    // A character X or Y puts its values on a discrete axis, each text in its category.
    out.categoryX = !ctx.numericColumn(xc);
    out.categoryY = !ctx.numericColumn(yc);
    const int gc = ctx.roleColumn(s, "group");
    const GroupKeys keys = groupKeys(gc);
    const Value* attrs = ctx.option(s, "textattrs");
    base = applyAttrs(ctx, *styleElement(ctx, "GraphDataText"), attrs);
    // Each text at its place beside its point (centred on it unless Position= says), turned
    // anticlockwise by Rotate= degrees, in the colour of its group (a colour response recolours
    // it by its row).
    const TextPlace place = textPlaceOf(ctx.word(ctx.option(s, "position"))).value_or(TextPlace::Center);
    std::vector<bool> drawn(keys.size(), false);  // the groups a text shows
    // Display=(Fill Outline): a box behind each text, filled as FillAttrs= says (the text
    // element's fill by default), outlined as OutlineAttrs= says (in the text's colour by
    // default). The attribute options are read only for the part that is drawn.
    const Value* displayList = ctx.option(s, "display");
    const std::string display = displayList ? upperText(tmpl::toText(*displayList)) : "";
    const bool boxFilled = display.find("FILL") != std::string::npos, boxOutlined = display.find("OUTLINE") != std::string::npos;
    const StyleElement boxFill = boxFilled ? applyAttrs(ctx, *styleElement(ctx, "GraphDataText"), ctx.option(s, "fillattrs"), true) : StyleElement{};
    const double turn = ctx.number(s, "rotate").value_or(0);
    const double rotate = std::isfinite(turn) ? -std::fmod(turn, 360.0) : 0;
    for (const int64_t r : taken()) {
        const std::optional<AxisValue> px = ctx.axisPlace(xc, r), py = ctx.axisPlace(yc, r);
        if (!px || !py) continue;
        const std::string group = gc >= 0 ? ctx.cellText(gc, r) : "";
        const std::size_t g = gc >= 0 ? keys.indexOf(group) : 0;
        if (gc >= 0 && g == keys.size()) continue;  // a group left out
        Shape t;
        t.kind = Shape::Text;
        t.points = {{*px, *py}};
        t.text = ctx.shownText(tc, r);
        // A blank text shows nothing of its group.
        if (gc >= 0 && t.text.find_first_not_of(' ') != std::string::npos) drawn[g] = true;
        t.style = styleFor(keys, group, attrs);
        t.look = textLook(attrs, t.style.color);
        // The text attributes of the group's attribute-map entry (TextColor, TextWeight,
        // TextStyle, TextFamily) win over the plot's.
        if (const DrawContext::AttrLook* mapped = gc >= 0 ? ctx.attrLook(s, "group", group) : nullptr; mapped && mapped->text) {
            if (optionWithin(ctx, mapped->text, "color")) t.look->colour = applyAttrs(ctx, t.style, mapped->text).color;
            if (const Value* w = optionWithin(ctx, mapped->text, "weight")) t.look->bold = upperText(ctx.word(w)) == "BOLD";
            if (const Value* slant = optionWithin(ctx, mapped->text, "style")) t.look->italic = upperText(ctx.word(slant)) == "ITALIC";
            if (const Value* family = optionWithin(ctx, mapped->text, "family")) t.look->family = fontFace(ctx.word(family));
        }
        t.look->rotate = rotate;
        if (boxFilled || boxOutlined) {
            Paint box;
            box.fill = boxFilled;
            box.fillColour = boxFill.fill;
            box.fillAlpha = boxFill.fillAlpha;
            if (boxOutlined) {
                StyleElement line = t.style;
                line.thickness = 1;
                line.dash.clear();
                line = applyAttrs(ctx, line, ctx.option(s, "outlineattrs"));
                box.stroke = true;
                box.strokeColour = line.color;
                box.strokeWidth = line.thickness;
                box.dash = line.dash;
                box.strokeAlpha = line.alpha;
            }
            t.box = box;
        }
        t.place = place;
        t.role = ShapeRole::Text;
        t.row = r;
        out.shapes.push_back(std::move(t));
    }
    // Groups in a legend by their colours.
    if (!keys.empty()) legendForGroups(keys, LegendEntry::FillSwatch, attrs, true, &drawn);
}

void TextPlots::pointLabels(int xc, int yc, std::optional<double> base) {
    const int lc = ctx.roleColumn(s, "datalabel");
    if (lc < 0 || xc < 0 || yc < 0) return;
    // Markers drawn with the plot carry the labels already (clustered ones as shapes).
    for (const MarkerLayer& layer : out.markerLayers)
        if (layer.labelColumn >= 0) return;
    for (const Shape& sh : out.shapes)
        if (sh.role == ShapeRole::DataLabel) return;
    const std::optional<TextPlace> given = textPlaceOf(ctx.word(ctx.option(s, "datalabelposition")));
    const TextPlace place = given.value_or(TextPlace::Top);
    const StyleElement st = *styleElement(ctx, "GraphDataText");
    const std::optional<TextStyle> look = dataLabelLook(ctx, s);
    // Clustered groups: each label at its group's slot of the discrete axis.
    const int gc = ctx.roleColumn(s, "group");
    const GroupKeys keys = groupKeys(gc);
    const std::vector<double> offsets = clusterOffsets(keys.size());
    const bool xNumeric = ctx.numericColumn(xc), yNumeric = ctx.numericColumn(yc), clustered = !offsets.empty();
    for (const int64_t r : taken()) {
        const std::optional<AxisValue> px = ctx.axisPlace(xc, r), py = ctx.axisPlace(yc, r);
        if (!px || !py || ctx.cellMissing(lc, r)) continue;
        if (gc >= 0 && keys.indexOf(ctx.cellText(gc, r)) == keys.size()) continue;  // a group left out
        std::pair<AxisValue, AxisValue> point{*px, *py};
        if (clustered) {
            const std::size_t g = keys.indexOf(ctx.cellText(gc, r));
            if (g >= offsets.size()) continue;
            toClusterSlot(point, xNumeric, yNumeric, offsets[g]);
        }
        Shape t;
        t.kind = Shape::Text;
        t.points = {std::move(point)};
        t.text = ctx.labelText(lc, r);
        t.style = st;
        t.place = place;
        if (!given && base && !t.points[0].second.category && t.points[0].second.number < *base) t.place = TextPlace::Bottom;
        t.role = ShapeRole::DataLabel;
        t.look = look;
        out.shapes.push_back(std::move(t));
    }
}

}  // namespace minihost::output::draw::plots
