/*
 * Recolours the markers and lines of a plot by the value of a response column. The two public
 * recolouring functions take the last layer off a PlotShapes and rebuild it as single shapes, each
 * coloured through a ColourRamp. The ramp is first fed with the response of the whole table and
 * only then asked for colours, since its low and high ends must be final before a value is placed
 * between them. The plot's legend entries then give way to the ramp's own.
 */
#include "minihost/output/draw/colour_response.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace minihost::output::draw {

namespace {
// Our ramps: counts from a pale to a deep blue; a colour response from blue through a sand
// yellow to red, so every marker stays visible on the wall.
const std::vector<uint32_t> kCountRamp = {0xC6D7EE, 0x1A3A8C};
const std::vector<uint32_t> kResponseRamp = {0x2A5CAA, 0xD9B44A, 0xC0392B};
}  // namespace

// Blends between the two neighbours of t on evenly spaced colours. With the three response colours
// and t = 0.25, at is 0.5, so k = 0 and f = 0.5, and the channels mix halfway to 0x82887A.
uint32_t rampColour(const std::vector<uint32_t>& colours, double t) {
    if (colours.empty()) return 0;
    // Written as !(t > 0) so that a NaN also ends at the first colour instead of reaching the
    // index cast below.
    if (colours.size() == 1 || !(t > 0)) return colours.front();
    if (t >= 1) return colours.back();
    const double at = t * static_cast<double>(colours.size() - 1);
    // t is below 1 here, so k stops short of the last colour and k + 1 is a valid index.
    const std::size_t k = static_cast<std::size_t>(at);
    const double f = at - static_cast<double>(k);
    const uint32_t a = colours[k], b = colours[k + 1];
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * f)) << shift;
    }
    return out;
}

// The first finite value sets both ends; low and high mean nothing while any is false.
void ColourRamp::add(double v) {
    if (isMissing(v) || !std::isfinite(v)) return;
    low = any ? std::min(low, v) : v;
    high = any ? std::max(high, v) : v;
    any = true;
}

// With a single distinct value high equals low, and the first colour is taken rather than dividing
// by zero. Values beyond the ends get the end colours from rampColour.
uint32_t ColourRamp::at(double v) const { return rampColour(colours, high > low ? (v - low) / (high - low) : 0); }

// Needs a non-empty colours list for front() and back(), which rampColours provides.
LegendEntry ColourRamp::legend() const {
    LegendEntry e;
    e.kind = LegendEntry::Ramp;
    e.label = numberText(low) + " - " + numberText(high);
    e.ramp = colours;
    e.low = low;
    e.high = high;
    e.style.color = colours.front();
    e.style.fill = colours.back();
    return e;
}

std::vector<uint32_t> rampColours(const DrawContext&, const tmpl::Statement& s, bool counts) {
    std::vector<uint32_t> out;
    if (const tmpl::Value* model = s.option("colormodel"); model && model->kind == tmpl::ValueKind::List)
        for (const tmpl::Item& item : model->items)
            if (auto c = colourOf(item.value)) out.push_back(*c);
    // Also reached when colormodel is no list or none of its items resolves to a colour, so the
    // result is never empty.
    if (out.empty()) out = counts ? kCountRamp : kResponseRamp;
    return out;
}

// The first role that names a column decides: if that column is text the answer is -1, and the
// second role is not tried.
int colourResponseColumn(const DrawContext& ctx, const tmpl::Statement& s) {
    for (const char* role : {"markercolorgradient", "colorresponse"}) {
        const int col = ctx.roleColumn(s, role);
        if (col >= 0) return ctx.numericColumn(col) ? col : -1;
    }
    return -1;
}

// The ramp of a colour response over every row, so that every panel's cells share it.
ColourRamp responseRamp(const DrawContext& ctx, const tmpl::Statement& s, int column) {
    ColourRamp ramp;
    ramp.colours = rampColours(ctx, s, false);
    for (int64_t r = 0; r < ctx.table().rows; ++r) ramp.add(ctx.cellNumber(column, r));
    return ramp;
}

// Without a numeric response column or a marker layer, shapes and legend stay untouched. Otherwise
// the layer becomes one Marker shape for each drawable row.
void colourMarkersByResponse(const DrawContext& ctx, const tmpl::Statement& s, const std::vector<bool>& mask,
                             PlotShapes& out) {
    const int cc = colourResponseColumn(ctx, s);
    if (cc < 0 || out.markerLayers.empty()) return;
    // The layer is taken out of the list, or its points would be drawn a second time under the
    // coloured ones.
    const MarkerLayer layer = std::move(out.markerLayers.back());
    out.markerLayers.pop_back();
    const ColourRamp ramp = responseRamp(ctx, s, cc);
    for (int64_t r = 0; r < ctx.table().rows; ++r) {
        if (!rowTaken(mask, r)) continue;
        if (ctx.cellMissing(layer.xColumn, r) || ctx.cellMissing(layer.yColumn, r) || ctx.cellMissing(cc, r)) continue;
        Shape m;
        m.kind = Shape::Marker;
        m.points = {{ctx.cellAxis(layer.xColumn, r), ctx.cellAxis(layer.yColumn, r)}};
        // The layer's first style serves all markers, so only the response tells them apart by
        // colour.
        m.style = layer.styles.front();
        m.style.color = m.style.fill = ramp.at(ctx.cellNumber(cc, r));
        m.filled = layer.filled;
        m.opacity = layer.opacity;
        if (layer.sizeColumn >= 0) {
            const double size = ctx.cellNumber(layer.sizeColumn, r);
            // A bubble without a size is left out altogether, not drawn at a default size.
            if (isMissing(size) || layer.sizeMax <= 0) continue;
            m.markerSize = bubbleDiameter(size, layer.sizeMax);
        }
        m.cssClass = "gradient";
        out.shapes.push_back(std::move(m));
    }
    // The old entries no longer match the colours drawn. The ramp ignores the mask, so its entry
    // appears even when this mask takes no row, and is absent only when the response has no finite
    // value.
    out.legend.clear();
    if (ramp.any) out.legend.push_back(ramp.legend());
}

void colourLinesByResponse(const DrawContext& ctx, const tmpl::Statement& s, const std::vector<bool>& mask,
                           PlotShapes& out) {
    const int cc = colourResponseColumn(ctx, s);
    if (cc < 0 || out.lineLayers.empty()) return;
    const LineLayer layer = std::move(out.lineLayers.back());
    out.lineLayers.pop_back();
    const ColourRamp ramp = responseRamp(ctx, s, cc);
    // Each group's points in row order; a segment takes the mean response of its two ends.
    const std::size_t groups = std::max<std::size_t>(layer.groupKeys.size(), 1);
    // The previous point of each group with its response; empty until the group's first usable
    // row, so a group of one point draws no segment.
    std::vector<std::optional<std::pair<std::pair<AxisValue, AxisValue>, double>>> last(groups);
    for (int64_t r = 0; r < ctx.table().rows; ++r) {
        if (!rowTaken(mask, r)) continue;
        if (ctx.cellMissing(layer.xColumn, r) || ctx.cellMissing(layer.yColumn, r) || ctx.cellMissing(cc, r)) continue;
        std::size_t g = 0;
        if (!layer.groupKeys.empty()) {
            const std::string key = ctx.cellText(layer.groupColumn, r);
            g = static_cast<std::size_t>(std::find(layer.groupKeys.begin(), layer.groupKeys.end(), key) - layer.groupKeys.begin());
            // A key not among groupKeys gives g equal to groups, one past the end of last.
            if (g >= groups) continue;
        }
        const std::pair<AxisValue, AxisValue> point{ctx.cellAxis(layer.xColumn, r), ctx.cellAxis(layer.yColumn, r)};
        const double v = ctx.cellNumber(cc, r);
        if (last[g]) {
            Shape seg;
            seg.kind = Shape::Line;
            seg.points = {last[g]->first, point};
            seg.style = layer.styles[std::min(g, layer.styles.size() - 1)];
            // Ends with responses 2 and 6 take the colour of 4; on a ramp from 0 to 10 that is t =
            // 0.4.
            seg.style.color = ramp.at((last[g]->second + v) / 2);
            seg.cssClass = "gradient";
            out.shapes.push_back(std::move(seg));
        }
        // Rows skipped above do not reach this line, so the next segment joins the usable points
        // on either side of a missing one.
        last[g] = {point, v};
    }
    out.legend.clear();
    if (ramp.any) out.legend.push_back(ramp.legend());
}

}  // namespace minihost::output::draw
