#include "minihost/output/draw/plots/colour_response.h"

#include "minihost/output/draw/values/value_text.h"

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

uint32_t rampColour(const std::vector<uint32_t>& colours, double t) {
    if (colours.empty()) return 0;
    if (colours.size() == 1 || !(t > 0)) return colours.front();
    if (t >= 1) return colours.back();
    const double at = t * static_cast<double>(colours.size() - 1);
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

void ColourRamp::add(double v) {
    if (isMissing(v) || !std::isfinite(v)) return;
    low = any ? std::min(low, v) : v;
    high = any ? std::max(high, v) : v;
    any = true;
}

namespace {
// A band end given as a word, from the range of the values.
double bandEnd(const std::string& word, double given, double low, double high) {
    const double maxAbs = std::max(std::fabs(low), std::fabs(high));
    if (word.empty()) return given;
    if (word == "MIN") return low;
    if (word == "MAX") return high;
    if (word == "MAXABS") return maxAbs;
    if (word == "NEGMAX") return -high;
    if (word == "NEGMAXABS") return -maxAbs;
    return given;
}
}  // namespace

uint32_t ColourRamp::at(double v) const {
    if (ranges) {
        bool below = true, above = true;
        for (const DrawContext::RangeBand& band : ranges->bands) {
            const double lo = bandEnd(band.lowWord, band.low, low, high), hi = bandEnd(band.highWord, band.high, low, high);
            below = below && v < lo;
            above = above && v > hi;
            const bool in = (band.excludeLow ? v > lo : v >= lo) && (band.excludeHigh ? v < hi : v <= hi);
            if (!in) continue;
            const std::vector<uint32_t>& c = band.colours.empty() ? colours : band.colours;
            return rampColour(c, hi > lo ? (v - lo) / (hi - lo) : 0);
        }
        if (below && ranges->under) return *ranges->under;
        if (above && ranges->over) return *ranges->over;
        if (ranges->other) return *ranges->other;
    }
    // One value throughout: the high end, the ramp's strongest colour.
    return rampColour(colours, high > low ? (v - low) / (high - low) : 1);
}

LegendEntry ColourRamp::legend() const {
    LegendEntry e;
    e.kind = LegendEntry::Ramp;
    e.label = high > low ? valueText(format, low) + " - " + valueText(format, high) : valueText(format, low);
    e.format = format;
    e.ramp = colours;
    if (ranges && high > low) {
        // The bands' colours sampled along the value range, so the legend shows each band.
        static constexpr int kSamples = 96;
        e.ramp.clear();
        for (int i = 0; i <= kSamples; ++i) e.ramp.push_back(at(low + (high - low) * i / kSamples));
    }
    e.low = low;
    e.high = high;
    e.style.color = colours.front();
    e.style.fill = high > low ? colours.back() : at(low);
    return e;
}

std::vector<uint32_t> rampColours(const DrawContext& ctx, const tmpl::Statement& s, bool counts) {
    std::vector<uint32_t> out;
    if (const tmpl::Value* model = ctx.option(s, "colormodel"); model && model->kind == tmpl::ValueKind::List)
        for (const tmpl::Item& item : model->items)
            if (auto c = colourOf(ctx, item.value)) out.push_back(*c);
    if (out.empty()) out = counts ? kCountRamp : kResponseRamp;
    return out;
}

int colourResponseColumn(const DrawContext& ctx, const tmpl::Statement& s) {
    for (const char* role : {"markercolorgradient", "colorresponse"}) {
        const int col = ctx.roleColumn(s, role);
        if (col >= 0) return ctx.numericColumn(col) ? col : -1;
    }
    return -1;
}

const DrawContext::RangeMap* responseRanges(const DrawContext& ctx, const tmpl::Statement& s) {
    for (const char* role : {"markercolorgradient", "colorresponse"})
        if (const DrawContext::RangeMap* map = ctx.rangeMap(s, role)) return map;
    return nullptr;
}

ColourRamp responseRamp(const DrawContext& ctx, const tmpl::Statement& s, int column) {
    ColourRamp ramp;
    ramp.colours = rampColours(ctx, s, false);
    ramp.ranges = responseRanges(ctx, s);
    ramp.format = ctx.columnFormat(column);
    for (int64_t r = 0; r < ctx.table().rows(); ++r) ramp.add(ctx.cellNumber(column, r));
    return ramp;
}

std::optional<Shape> layerMarker(const DrawContext& ctx, const MarkerLayer& layer, int64_t r, std::size_t style) {
    const std::optional<AxisValue> x = ctx.axisPlace(layer.xColumn, r), y = ctx.axisPlace(layer.yColumn, r);
    if (!x || !y) return std::nullopt;
    Shape m;
    m.kind = Shape::Marker;
    m.points = {{*x, *y}};
    m.style = layer.styles[std::min(style, layer.styles.size() - 1)];
    m.filled = layer.filled;
    m.opacity = layer.opacity;
    if (layer.sizeColumn >= 0) {
        const double size = ctx.cellNumber(layer.sizeColumn, r);
        if (isMissing(size) || layer.sizeMax <= 0) return std::nullopt;
        m.markerSize = bubbleDiameter(size, layer.sizeMax);
    }
    m.row = r;
    return m;
}

std::optional<Shape> layerLabel(const DrawContext& ctx, const MarkerLayer& layer, const Shape& marker, int64_t r) {
    if (layer.labelColumn < 0 || ctx.cellMissing(layer.labelColumn, r)) return std::nullopt;
    // The data label above its marker, or where DataLabelPosition= puts it.
    Shape t;
    t.kind = Shape::Text;
    t.points = marker.points;
    t.text = ctx.shownText(layer.labelColumn, r);
    t.style = *styleElement(ctx, "GraphDataText");
    t.markerSize = -(marker.markerSize > 0 ? marker.markerSize : marker.style.markerSize);
    t.role = ShapeRole::DataLabel;
    t.place = layer.labelPlace;
    t.placeGap = -t.markerSize / 2 + 2;
    t.look = layer.labelLook;
    return t;
}

void colourMarkersByResponse(const DrawContext& ctx, const tmpl::Statement& s, const RowSet& mask,
                             PlotShapes& out) {
    const int cc = colourResponseColumn(ctx, s);
    if (cc < 0) return;
    // Markers made one shape per row already (clustered groups) take their row's colour.
    if (out.markerLayers.empty()) return colourShapesByResponse(ctx, s, out);
    const MarkerLayer layer = std::move(out.markerLayers.back());
    out.markerLayers.pop_back();
    const ColourRamp ramp = responseRamp(ctx, s, cc);
    for (const int64_t r : mask.within(0, ctx.table().rows())) {
        if (ctx.cellMissing(cc, r)) continue;
        // Each marker in its group's symbol (a row of no group the layer draws, none).
        std::size_t style = 0;
        if (layer.groupColumn >= 0) {
            const std::string key = ctx.cellText(layer.groupColumn, r);
            style = static_cast<std::size_t>(std::find(layer.groupKeys.begin(), layer.groupKeys.end(), key) - layer.groupKeys.begin());
            if (style >= layer.groupKeys.size() || style >= layer.styles.size()) continue;
        }
        std::optional<Shape> m = layerMarker(ctx, layer, r, style);
        if (!m) continue;
        // Filled markers of groups (bubbles) take the response in their fill and keep their
        // group's outline; others take it whole.
        const uint32_t colour = ramp.at(ctx.cellNumber(cc, r));
        if (layer.groupColumn >= 0 && layer.filled) m->style.fill = colour;
        else m->style.color = m->style.fill = colour;
        m->role = ShapeRole::Gradient;
        std::optional<Shape> label = layerLabel(ctx, layer, *m, r);
        out.shapes.push_back(std::move(*m));
        if (label) out.shapes.push_back(std::move(*label));
    }
    responseLegend(ctx, s, ramp, out);
}

void responseLegend(const DrawContext& ctx, const tmpl::Statement& s, const ColourRamp& ramp, PlotShapes& out) {
    std::vector<LegendEntry> entries;
    if (ctx.roleColumn(s, "group") >= 0) {
        // Swatches in the colour of the graph's value texts, the fills of areas a light grey:
        // no colour of the ramp or of a group stands for them.
        const uint32_t neutral = styleElement(ctx, "GraphValueText")->color;
        constexpr uint32_t kNeutralFill = 0xD9D9D9;
        for (LegendEntry& e : out.legend) {
            if (e.kind != LegendEntry::MarkerSwatch && e.kind != LegendEntry::LineSwatch && e.kind != LegendEntry::FillSwatch) continue;
            // Areas and filled markers keep their group's outline.
            if (e.kind == LegendEntry::FillSwatch) e.style.fill = kNeutralFill;
            else if (e.kind == LegendEntry::MarkerSwatch && e.filled) e.style.fill = kNeutralFill;
            else e.style.color = e.style.fill = neutral;
            if (e.marker) e.marker->color = e.marker->fill = neutral;
            e.byResponse = true;
            entries.push_back(std::move(e));
        }
    }
    out.legend = std::move(entries);
    if (ramp.any) out.legend.push_back(ramp.legend());
}

double ThicknessScale::at(double v) const {
    if (isMissing(v) || !std::isfinite(v)) return thin;
    const double t = highValue > lowValue ? std::clamp((v - lowValue) / (highValue - lowValue), 0.0, 1.0) : (v >= highValue ? 1.0 : 0.0);
    return thin + (thick - thin) * t;
}

int thicknessResponseColumn(const DrawContext& ctx, const tmpl::Statement& s) {
    const int col = ctx.roleColumn(s, "linethicknessresponse");
    return col >= 0 && ctx.numericColumn(col) ? col : -1;
}

ThicknessScale thicknessScale(const DrawContext& ctx, const tmpl::Statement& s, int column, double lineThickness) {
    ThicknessScale out;
    out.thin = lineThickness;
    if (const tmpl::Value* given = ctx.option(s, "linethicknessmax")) out.thick = boundedSize(pixels(*given, out.thick), kMaxLineWidth);
    // The responses of every row, so that every panel's cells share the scale.
    bool any = false;
    double largest = 0;
    for (int64_t r = 0; r < ctx.table().rows(); ++r) {
        const double v = ctx.cellNumber(column, r);
        if (isMissing(v) || !std::isfinite(v)) continue;
        out.lowValue = std::min(out.lowValue, v);
        largest = any ? std::max(largest, v) : v;
        any = true;
    }
    out.highValue = ctx.number(s, "linethicknessmaxresponse").value_or(largest);
    return out;
}

void thickenShapesByResponse(const DrawContext& ctx, const tmpl::Statement& s, PlotShapes& out) {
    const int tc = thicknessResponseColumn(ctx, s);
    if (tc < 0) return;
    ThicknessScale scale = thicknessScale(ctx, s, tc, 1);
    for (Shape& shape : out.shapes) {
        if (shape.row < 0 || (shape.kind != Shape::Line && shape.kind != Shape::Arrow)) continue;
        scale.thin = shape.style.thickness;
        shape.style.thickness = scale.at(ctx.cellNumber(tc, shape.row));
    }
}

void linesByResponse(const DrawContext& ctx, const tmpl::Statement& s, const RowSet& mask, PlotShapes& out) {
    const int cc = colourResponseColumn(ctx, s), tc = thicknessResponseColumn(ctx, s);
    if ((cc < 0 && tc < 0) || out.lineLayers.empty()) return;
    const LineLayer layer = std::move(out.lineLayers.back());
    out.lineLayers.pop_back();
    const ColourRamp ramp = cc >= 0 ? responseRamp(ctx, s, cc) : ColourRamp{};
    std::vector<ThicknessScale> thickness;  // per style: from the style's own thickness up
    if (tc >= 0) {
        const ThicknessScale scale = thicknessScale(ctx, s, tc, 1);
        for (const StyleElement& st : layer.styles) {
            thickness.push_back(scale);
            thickness.back().thin = st.thickness;
        }
    }
    // A segment's thickness: by the mean response of its ends, or of the one end that has one
    // (none: the line's own thickness).
    auto thicknessOf = [&](std::size_t style, double a, double b) {
        const ThicknessScale& scale = thickness[std::min(style, thickness.size() - 1)];
        const bool hasA = !isMissing(a) && std::isfinite(a), hasB = !isMissing(b) && std::isfinite(b);
        return hasA && hasB ? scale.at((a + b) / 2) : hasA ? scale.at(a) : hasB ? scale.at(b) : scale.thin;
    };
    // Each group's points in row order; a segment takes the mean response of its two ends.
    struct End {
        std::pair<AxisValue, AxisValue> point;
        double colour = 0, thick = 0;
    };
    const std::size_t groups = std::max<std::size_t>(layer.groupKeys.size(), 1);
    std::vector<std::optional<End>> last(groups);
    // Each group's first and last segment: they take the line's arrow heads.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> firstSegment(groups, kNone), lastSegment(groups, kNone);
    for (const int64_t r : mask.within(0, ctx.table().rows())) {
        if (ctx.cellMissing(layer.xColumn, r) || ctx.cellMissing(layer.yColumn, r) || (cc >= 0 && ctx.cellMissing(cc, r))) continue;
        std::size_t g = 0;
        if (!layer.groupKeys.empty()) {
            const std::string key = ctx.cellText(layer.groupColumn, r);
            g = static_cast<std::size_t>(std::find(layer.groupKeys.begin(), layer.groupKeys.end(), key) - layer.groupKeys.begin());
            if (g >= groups) continue;
        }
        const std::pair<AxisValue, AxisValue> point{ctx.cellAxis(layer.xColumn, r), ctx.cellAxis(layer.yColumn, r)};
        const double v = cc >= 0 ? ctx.cellNumber(cc, r) : 0, w = tc >= 0 ? ctx.cellNumber(tc, r) : 0;
        if (layer.needleBase) {
            // A needle from the base to its point, in the colour of its own response.
            Shape needle;
            needle.kind = Shape::Line;
            needle.points = {{point.first, AxisValue::num(*layer.needleBase)}, point};
            needle.style = layer.styles[std::min(g, layer.styles.size() - 1)];
            if (cc >= 0) needle.style.color = ramp.at(v);
            if (tc >= 0) needle.style.thickness = thicknessOf(g, w, w);
            needle.role = ShapeRole::Gradient;
            needle.standsOnBase = true;  // from the low end of a log axis when the base is 0
            out.shapes.push_back(std::move(needle));
            continue;
        }
        if (last[g]) {
            Shape seg;
            seg.kind = Shape::Line;
            seg.points = {last[g]->point, point};
            // Steps: level to the next x, then up or down.
            if (layer.step) seg.points.insert(seg.points.begin() + 1, std::make_pair(point.first, last[g]->point.second));
            seg.style = layer.styles[std::min(g, layer.styles.size() - 1)];
            if (cc >= 0) seg.style.color = ramp.at((last[g]->colour + v) / 2);
            if (tc >= 0) seg.style.thickness = thicknessOf(g, last[g]->thick, w);
            seg.role = cc >= 0 ? ShapeRole::Gradient : ShapeRole::Thickness;
            if (firstSegment[g] == kNone) firstSegment[g] = out.shapes.size();
            lastSegment[g] = out.shapes.size();
            out.shapes.push_back(std::move(seg));
        }
        last[g] = End{point, v, w};
    }
    for (std::size_t g = 0; g < groups; ++g) {
        if (firstSegment[g] == kNone) continue;
        out.shapes[firstSegment[g]].heads.atStart = layer.heads.atStart;
        out.shapes[lastSegment[g]].heads.atEnd = layer.heads.atEnd;
        for (const std::size_t k : {firstSegment[g], lastSegment[g]}) {
            out.shapes[k].heads.shape = layer.heads.shape;
            out.shapes[k].heads.scale = layer.heads.scale;
        }
    }
    // A colour ramp stands for the lines in the legend (after their groups' entries); lines
    // only thickened keep their entries.
    if (cc < 0) return;
    responseLegend(ctx, s, ramp, out);
}

void colourShapesByResponse(const DrawContext& ctx, const tmpl::Statement& s, PlotShapes& out) {
    const int cc = colourResponseColumn(ctx, s);
    if (cc < 0) return;
    const ColourRamp ramp = responseRamp(ctx, s, cc);
    for (Shape& shape : out.shapes) {
        if (shape.row < 0 || ctx.cellMissing(cc, shape.row)) continue;
        const uint32_t colour = ramp.at(ctx.cellNumber(cc, shape.row));
        switch (shape.kind) {
            case Shape::Marker:
            case Shape::Rect: shape.style.color = shape.style.fill = colour; break;
            case Shape::Line:
            case Shape::Arrow: shape.style.color = colour; break;
            case Shape::Text:
                shape.style.color = colour;
                if (shape.look) shape.look->colour = colour;
                break;
            case Shape::Area:
                // A filled polygon keeps its outline; one drawn as an outline takes the colour there.
                (shape.filled && shape.opacity > 0 ? shape.style.fill : shape.style.color) = colour;
                break;
            default: break;
        }
    }
    responseLegend(ctx, s, ramp, out);
}

}  // namespace minihost::output::draw
