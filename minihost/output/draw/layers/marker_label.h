// The data labels of a marker layer: the texts beside the markers of a layer with a label
// column, placed once by the drawer as text ops of the figure; the pictures and the text check
// read those ops.
#pragma once
#include <cstddef>
#include <functional>

#include "minihost/output/draw/figure/figure.h"

namespace minihost::output::draw {

// The way a data label standing at `place` beside its point (nullopt: above it) steps aside
// from one it would overprint (TextStyle::labelStep): away from the point, up for those above
// it, down for those below; 0 (it may not) for those level with it.
int labelStepAway(std::optional<TextPlace> place);

// Adds the data labels of marker layer `layer` (a layer with a label column) to the end of the
// figure's ops, whole inside `area` (the part of the picture the layer shows in): a label that
// would reach past its edge is moved in along it. A marker outside the area gets no label; a
// label wider or taller than the area, or one that would overprint a label of the data placed
// before it (Figure::labelsPlaced; a layer's labels in the order of its markers) and finds no
// room a line or two aside, is left out (Figure::labelsLeftOut names the first hundred).
void placeMarkerLabels(Figure& figure, std::size_t layer, const TextBox& area);

// Adds a marker layer to the figure (Figure::markers), then its data labels where the layer
// shows (within the clips open around it).
void addMarkers(Figure& figure, MarkerLayer layer);

// The data labels of marker layer `layer` as placed, each with the place of its marker.
void forEachMarkerLabel(const Figure& figure, std::size_t layer, const std::function<void(const Point&, const FigureOp&)>& fn);

}  // namespace minihost::output::draw
