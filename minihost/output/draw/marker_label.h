// The data label of a marker: the text both back ends draw beside a marker of a layer with a
// label column.
#pragma once
#include <cstdint>
#include <functional>

#include "minihost/output/draw/figure.h"

namespace minihost::output::draw {

// The data label of a marker of a layer with a label column, as a text op, whole inside `area`
// (the part of the picture the layer shows in): a label that would reach past its edge is moved
// in along it. A marker outside the area, or a label wider or taller than the area, gets no
// text.
FigureOp markerLabel(const MarkerLayer& layer, double x, double y, int64_t row, const TextBox& area);

// The data labels of layer `layer` of a figure as its pictures draw them (markers that show and
// have a label value), each with its marker.
void forEachMarkerLabel(const Figure& figure, std::size_t layer, const std::function<void(const PlacedMarker&, const FigureOp&)>& fn);

}  // namespace minihost::output::draw
