#include "minihost/output/draw/marker_label.h"

#include "minihost/output/draw/draw_context.h"
#include "minihost/output/draw/style.h"

namespace minihost::output::draw {

FigureOp markerLabel(const MarkerLayer& layer, double x, double y, int64_t row) {
    // Data labels sit above their markers.
    FigureOp op;
    op.kind = FigureOp::Text;
    op.points = {{x, y - layer.styles[0].markerSize / 2 - 2}};
    op.text = layer.ctx->shownText(layer.labelColumn, row);
    op.textStyle.size = 8;
    op.textStyle.colour = styleElement("GraphDataText")->color;
    if (layer.labelPlace) op.points = {placedAt(x, y, op.textStyle, *layer.labelPlace, layer.styles[0].markerSize / 2 + 2)};
    return op;
}

}  // namespace minihost::output::draw
