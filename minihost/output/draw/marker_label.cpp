/*
 * Builds the text that labels a marker and hands each one, with its marker, to a callback.
 * forEachMarkerLabel takes the layer's clip box as the allowed area and walks the markers;
 * markerLabel then picks look and spot, shifts the text inside that area and asks the LabelRoom
 * for a free height. One LabelRoom serves the whole walk. An op with empty text means no label,
 * and the callback still receives it.
 */
#include "minihost/output/draw/marker_label.h"

#include <algorithm>

#include "minihost/output/draw/cairo_backend.h"
#include "minihost/output/draw/draw_context.h"
#include "minihost/output/draw/style.h"
#include "minihost/output/draw/svg_writer.h"

namespace minihost::output::draw {

FigureOp markerLabel(const MarkerLayer& layer, double x, double y, int64_t row, const TextBox& area, LabelRoom& room) {
    // Data labels sit above their markers.
    FigureOp op;
    op.kind = FigureOp::Text;
    // Markers are centred on y, which grows downward: size 7 at y 100 gives 100 - 3.5 - 2 = 94.5.
    // The layer must have at least one style.
    op.points = {{x, y - layer.styles[0].markerSize / 2 - 2}};
    if (layer.labelLook) op.textStyle = *layer.labelLook;
    else {
        op.textStyle.size = 8;
        op.textStyle.colour = styleElement("GraphDataText")->color;
    }
    op.textStyle.label = true;
    // Above the marker (or where DataLabelPosition= puts it): a label stepping aside steps away.
    const auto above = [](TextPlace p) { return p == TextPlace::Top || p == TextPlace::TopLeft || p == TextPlace::TopRight; };
    const auto below = [](TextPlace p) { return p == TextPlace::Bottom || p == TextPlace::BottomLeft || p == TextPlace::BottomRight; };
    // -1 steps up, 1 steps down, and 0 is for places neither above nor below the marker.
    op.textStyle.labelStep = !layer.labelPlace || above(*layer.labelPlace) ? -1 : below(*layer.labelPlace) ? 1 : 0;
    if (layer.labelPlace) op.points = {placedAt(x, y, op.textStyle, *layer.labelPlace, layer.styles[0].markerSize / 2 + 2)};
    if (x < area.x || x > area.x + area.w || y < area.y || y > area.y + area.h) return op;
    op.text = layer.ctx->labelText(layer.labelColumn, row);
    const TextBox box = textBox(op.points[0].x, op.points[0].y, op.text, op.textStyle);
    // Tested before the shift, since a box larger than the area would stick out again on the other
    // side.
    if (box.w > area.w || box.h > area.h) {
        op.text.clear();
        return op;
    }
    // The box fits by now, so at most one term is non-zero: a box from 90 to 110 in an area ending
    // at 100 moves left by 10.
    op.points[0].x += std::max(0.0, area.x - box.x) - std::max(0.0, box.x + box.w - (area.x + area.w));
    op.points[0].y += std::max(0.0, area.y - box.y) - std::max(0.0, box.y + box.h - (area.y + area.h));
    // Only the height is taken from the room's answer; x keeps the value shifted above.
    if (const std::optional<Point> clear = room.place(op.points[0].x, op.points[0].y, op.text, op.textStyle, area)) op.points[0].y = clear->y;
    else op.text.clear();
    return op;
}

void forEachMarkerLabel(const Figure& figure, std::size_t layer, const std::function<void(const PlacedMarker&, const FigureOp&)>& fn) {
    if (layer >= figure.layers.size() || figure.layers[layer].labelColumn < 0) return;
    const MarkerLayer& L = figure.layers[layer];
    const std::vector<std::optional<ClipBox>> clips = markerLayerClips(figure);
    if (layer >= clips.size() || !clips[layer]) return;
    const TextBox area{clips[layer]->x, clips[layer]->y, clips[layer]->w, clips[layer]->h};
    LabelRoom room;
    forEachMarker(figure, L, 1, [&](const PlacedMarker& m) {
        if (!L.ctx->cellMissing(L.labelColumn, m.row)) fn(m, markerLabel(L, m.x, m.y, m.row, area, room));
    });
}

}  // namespace minihost::output::draw
