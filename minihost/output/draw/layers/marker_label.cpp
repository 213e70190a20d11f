#include "minihost/output/draw/layers/marker_label.h"

#include <algorithm>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/layers/marker_layout.h"
#include "minihost/output/draw/looks/style.h"

namespace minihost::output::draw {

namespace {

// The label of the marker at (x, y) of row `row`: its text empty when the marker stands outside
// `area` or the label has no room there (`leftOut` set then when it had a text to show).
FigureOp markerLabel(const MarkerLayer& layer, double x, double y, int64_t row, const TextBox& area, LabelRoom& room, bool& leftOut) {
    // Data labels sit above their markers.
    FigureOp op;
    op.kind = FigureOp::Text;
    op.points = {{x, y - layer.styles[0].markerSize / 2 - 2}};
    if (layer.labelLook) op.textStyle = *layer.labelLook;
    else {
        op.textStyle.size = 8;
        op.textStyle.colour = styleElement(*layer.ctx, "GraphDataText")->color;
    }
    op.textStyle.label = true;
    // Above the marker (or where DataLabelPosition= puts it): a label stepping aside steps away.
    op.textStyle.labelStep = labelStepAway(layer.labelPlace);
    if (layer.labelPlace) op.points = {placedAt(x, y, op.textStyle, *layer.labelPlace, layer.styles[0].markerSize / 2 + 2)};
    leftOut = false;
    if (x < area.x || x > area.x + area.w || y < area.y || y > area.y + area.h) return op;
    op.text = layer.ctx->labelText(layer.labelColumn, row);
    const TextBox box = textBox(op.points[0].x, op.points[0].y, op.text, op.textStyle);
    if (box.w > area.w || box.h > area.h) {
        leftOut = !op.text.empty();
        op.text.clear();
        return op;
    }
    op.points[0].x += std::max(0.0, area.x - box.x) - std::max(0.0, box.x + box.w - (area.x + area.w));
    op.points[0].y += std::max(0.0, area.y - box.y) - std::max(0.0, box.y + box.h - (area.y + area.h));
    if (const std::optional<Point> clear = room.place(op.points[0].x, op.points[0].y, op.text, op.textStyle, area)) op.points[0].y = clear->y;
    else {
        leftOut = !op.text.empty();
        op.text.clear();
    }
    return op;
}

}  // namespace

int labelStepAway(std::optional<TextPlace> place) {
    const auto above = [](TextPlace p) { return p == TextPlace::Top || p == TextPlace::TopLeft || p == TextPlace::TopRight; };
    const auto below = [](TextPlace p) { return p == TextPlace::Bottom || p == TextPlace::BottomLeft || p == TextPlace::BottomRight; };
    return !place || above(*place) ? -1 : below(*place) ? 1 : 0;
}

void placeMarkerLabels(Figure& figure, std::size_t layer, const TextBox& area) {
    if (layer >= figure.layers.size() || figure.layers[layer].labelColumn < 0) return;
    const MarkerLayer& L = figure.layers[layer];
    const std::string part = figure.part;
    // Clear of every label of the data placed before, of this layer and of the others.
    LabelRoom& room = figure.labelsPlaced;
    std::vector<FigureOp> labels;
    constexpr std::size_t kLeftOutKept = 100;
    std::size_t leftOutCount = 0;
    forEachMarker(figure, L, 1, [&](const PlacedMarker& m) {
        if (L.ctx->cellMissing(L.labelColumn, m.row)) return;
        bool leftOut = false;
        FigureOp op = markerLabel(L, m.x, m.y, m.row, area, room, leftOut);
        // Those left out are named by the layer's statement: a few of them kept say enough (a
        // layer of a million rows leaves out most of its labels).
        if (leftOut && ++leftOutCount <= kLeftOutKept)
            figure.labelsLeftOut.push_back({part + " data label \"" + L.ctx->shownText(L.labelColumn, m.row) + "\"", {}, {}});
        if (op.text.empty()) return;
        op.part = part;
        op.layer = layer;
        op.layerLabel = true;
        op.points.push_back({m.x, m.y});
        labels.push_back(std::move(op));
    });
    figure.ops.insert(figure.ops.end(), std::make_move_iterator(labels.begin()), std::make_move_iterator(labels.end()));
}

void addMarkers(Figure& figure, MarkerLayer layer) {
    figure.markers(std::move(layer));
    // Its data labels, where the layer shows (nowhere: none).
    const std::optional<TextBox> area =
        figure.clipsShown.empty() ? std::optional<TextBox>(TextBox{0, 0, figure.width, figure.height}) : figure.clipsShown.back();
    if (area && figure.layers.back().labelColumn >= 0) placeMarkerLabels(figure, figure.layers.size() - 1, *area);
}

void forEachMarkerLabel(const Figure& figure, std::size_t layer, const std::function<void(const Point&, const FigureOp&)>& fn) {
    for (const FigureOp& op : figure.ops)
        if (op.kind == FigureOp::Text && op.layerLabel && op.layer == layer && op.points.size() >= 2) fn(op.points[1], op);
}

}  // namespace minihost::output::draw
