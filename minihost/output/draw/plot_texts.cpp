/*
 * Turns table rows into text shapes: one method draws a plot whose marks are the texts themselves,
 * the other adds data labels beside the points of a plot. Both look up their columns by role, walk
 * the rows from taken(), skip those with a missing coordinate and append to out.shapes. The label
 * method first searches out for labels already there, so it has to run after the plot has put its
 * own marker layers and shapes in.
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
#include "minihost/output/draw/text_look.h"

namespace minihost::output::draw::plots {

TextStyle TextPlots::textLook(const Value* attrs, uint32_t colour) const { return textLookOf(ctx, attrs, colour); }

void TextPlots::texts() {
    const int xc = ctx.roleColumn(s, "x"), yc = ctx.roleColumn(s, "y"), tc = ctx.roleColumn(s, "text");
    // Returns before out or base is changed, so a plot lacking one of the three columns leaves no
    // axis titles behind.
    if (xc < 0 || yc < 0 || tc < 0) return;
    out.xLabel = columnTitle(xc);
    out.yLabel = columnTitle(yc);
    const int gc = ctx.roleColumn(s, "group");
    const auto keys = groups(gc, false);
    const Value* attrs = s.option("textattrs");
    base = applyAttrs(*styleElement("GraphDataText"), attrs);
    // Each text at its place beside its point (centred on it unless Position= says), turned
    // anticlockwise by Rotate= degrees, in the colour of its group (a colour response recolours
    // it by its row).
    const TextPlace place = textPlaceOf(ctx.word(s.option("position"))).value_or(TextPlace::Center);
    const double turn = ctx.number(s, "rotate").value_or(0);
    // fmod keeps the turn within one circle and the minus makes it anticlockwise: 450 becomes 90,
    // then -90. An infinite or NaN turn counts as 0, since fmod would give NaN.
    const double rotate = std::isfinite(turn) ? -std::fmod(turn, 360.0) : 0;
    for (const int64_t r : taken()) {
        if (ctx.cellMissing(xc, r) || ctx.cellMissing(yc, r)) continue;
        Shape t;
        t.kind = Shape::Text;
        t.points = {{ctx.cellAxis(xc, r), ctx.cellAxis(yc, r)}};
        t.text = ctx.cellText(tc, r);
        t.style = styleFor(keys, gc >= 0 ? ctx.cellText(gc, r) : "", attrs);
        // Needs t.style set first, as the look takes its colour from there; the rotation is then
        // written into the look just made.
        t.look = textLook(attrs, t.style.color);
        t.look->rotate = rotate;
        t.place = place;
        t.cssClass = "text";
        t.row = r;
        out.shapes.push_back(std::move(t));
    }
    // Groups in a legend by their colours.
    if (!keys.empty()) legendForGroups(keys, LegendEntry::FillSwatch, attrs, true);
}

// The parameter `base` is a y value to compare with and hides the member style of the same name
// that texts() sets.
void TextPlots::pointLabels(int xc, int yc, std::optional<double> base) {
    const int lc = ctx.roleColumn(s, "datalabel");
    if (lc < 0 || xc < 0 || yc < 0) return;
    // Markers drawn with the plot carry the labels already (clustered ones as shapes).
    for (const MarkerLayer& layer : out.markerLayers)
        if (layer.labelColumn >= 0) return;
    for (const Shape& sh : out.shapes)
        if (sh.cssClass == "datalabel") return;
    const std::optional<TextPlace> given = textPlaceOf(ctx.word(s.option("datalabelposition")));
    const TextPlace place = given.value_or(TextPlace::Top);
    const StyleElement st = *styleElement("GraphDataText");
    // Clustered groups: each label at its group's slot of the discrete axis.
    const int gc = ctx.roleColumn(s, "group");
    const std::vector<std::string> keys = groups(gc, false);
    const std::vector<double> offsets = clusterOffsets(keys.size());
    // With both axes discrete the offsets go along x; with neither, the labels stay at the plain
    // positions.
    const bool onX = !ctx.numericColumn(xc), clustered = !offsets.empty() && (onX || !ctx.numericColumn(yc));
    for (const int64_t r : taken()) {
        if (ctx.cellMissing(xc, r) || ctx.cellMissing(yc, r) || ctx.cellMissing(lc, r)) continue;
        AxisValue x = ctx.cellAxis(xc, r), y = ctx.cellAxis(yc, r);
        if (clustered) {
            const auto g = static_cast<std::size_t>(std::find(keys.begin(), keys.end(), ctx.cellText(gc, r)) - keys.begin());
            // A group not among the keys gives g = keys.size(); with 3 keys and 3 offsets that is
            // 3, and the row is dropped instead of reading past the end.
            if (g >= offsets.size()) continue;
            (onX ? x : y).number = offsets[g];
        }
        Shape t;
        t.kind = Shape::Text;
        t.points = {{x, y}};
        t.text = ctx.shownText(lc, r);
        t.style = st;
        t.place = place;
        // Only an unset position lets a label flip: with base 0, y = -3 goes below its point,
        // while y = 0 stays on top.
        if (!given && base && !y.category && y.number < *base) t.place = TextPlace::Bottom;
        t.cssClass = "datalabel";
        out.shapes.push_back(std::move(t));
    }
}

}  // namespace minihost::output::draw::plots
