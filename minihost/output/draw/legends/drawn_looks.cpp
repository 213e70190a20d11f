/*
 * Reduces a run of figure ops to the set of colours they draw in, and a legend swatch to the
 * colours it shows, so that the two can be compared. Ops with their own paint or style give their
 * colours directly; ops that stand for a layer go through layerColours, which asks
 * layerStylesDrawn which groups show a mark.
 */
#include "minihost/output/draw/legends/drawn_looks.h"

#include "minihost/output/draw/layers/line_geometry.h"
#include "minihost/output/draw/layers/marker_layout.h"
#include "minihost/output/draw/context/draw_context.h"

namespace minihost::output::draw {

std::vector<uint32_t> swatchColours(int kind, const StyleElement& style, const std::optional<StyleElement>& marker) {
    switch (static_cast<LegendEntry::Kind>(kind)) {
        case LegendEntry::MarkerSwatch: return {style.color};
        // The line's colour comes first and the marker's second: legend entries are compared by
        // these lists, so the order matters.
        case LegendEntry::LineSwatch: {
            std::vector<uint32_t> c{style.color};
            if (marker) c.push_back(marker->color);
            return c;
        }
        case LegendEntry::FillSwatch: return {style.fill, style.color};
        // An empty list means no colour to match, and entriesDrawn then keeps the entry.
        default: return {};
    }
}

std::vector<bool> layerStylesDrawn(const Figure&, const MarkerLayer& layer) {
    if (layer.groupColumn < 0) return std::vector<bool>(layer.styles.size(), true);
    return stylesWithMarkers(layer);
}

std::vector<bool> layerStylesDrawn(const LineLayer& layer) {
    // Without groups each style starts as shown and the paths need not be read; with groups each
    // starts hidden until a path proves it.
    std::vector<bool> shown(layer.styles.size(), layer.groupColumn < 0);
    if (layer.groupColumn < 0) return shown;
    // A line of one point shows nothing (a needle is always two).
    forEachLinePath(layer, [&](std::size_t g, const std::vector<Point>& path) {
        // One path of two points is enough for a group, even if its other paths are single points.
        if (g < shown.size() && path.size() > 1) shown[g] = true;
    });
    return shown;
}

std::vector<uint32_t> layerColours(const Figure& f, const MarkerLayer& layer) {
    std::vector<uint32_t> out;
    const std::vector<bool> shown = layerStylesDrawn(f, layer);
    for (std::size_t g = 0; g < shown.size(); ++g)
        if (shown[g]) out.push_back(layer.styles[g].color);
    return out;
}

std::vector<uint32_t> layerColours(const LineLayer& layer) {
    std::vector<uint32_t> out;
    const std::vector<bool> shown = layerStylesDrawn(layer);
    for (std::size_t g = 0; g < shown.size(); ++g)
        if (shown[g]) out.push_back(layer.styles[g].color);
    return out;
}

void drawnColours(const Figure& f, std::size_t from, std::size_t to, std::set<uint32_t>& out) {
    // The range is half open and cut at the end of the ops; colours are added to what `out`
    // already holds.
    for (std::size_t k = from; k < to && k < f.ops.size(); ++k) {
        const FigureOp& op = f.ops[k];
        switch (op.kind) {
            case FigureOp::Marker: out.insert(op.marker->color); break;
            case FigureOp::Rect:
            case FigureOp::Polygon:
                if (op.paint.fill) out.insert(op.paint.fillColour);
                if (op.paint.stroke) out.insert(op.paint.strokeColour);
                break;
            case FigureOp::Line:
            case FigureOp::Path:
                if (op.paint.stroke) out.insert(op.paint.strokeColour);
                break;
            case FigureOp::Text: out.insert(op.textStyle.colour); break;
            case FigureOp::Markers:
                // For markers op.layer indexes f.layers, for lines f.lineLayers; the set drops
                // colours that styles share.
                for (const uint32_t c : layerColours(f, f.layers[op.layer])) out.insert(c);
                break;
            case FigureOp::Lines:
                for (const uint32_t c : layerColours(f.lineLayers[op.layer])) out.insert(c);
                break;
            default: break;
        }
    }
}

}  // namespace minihost::output::draw
