// Where the markers of a marker layer stand: each row taken read through the layer's scales,
// and a layer of opaque markers of one size reduced to one marker per device pixel and style.
// Both back ends, the data labels, the legends and the checks read a layer's markers here.
#pragma once
#include <functional>
#include <vector>

#include "minihost/output/draw/figure/figure.h"

namespace minihost::output::draw {

// The markers a layer draws at `scale` device pixels per design pixel, in drawing order, after
// the reduction to one opaque marker per device pixel and style.
void forEachMarker(const Figure& figure, const MarkerLayer& layer, double scale,
                   const std::function<void(const PlacedMarker&)>& fn);

// Which of a layer's styles draw at least one marker. The reduction to one marker per pixel
// keeps the first of each style on each pixel, so a style drawn at all is one that some row
// taken gives a marker: the rows are read until every style has shown one.
std::vector<bool> stylesWithMarkers(const MarkerLayer& layer);

// Works out once the markers of every layer that is reduced at the design scale (opaque
// markers of one size), so that the PNG and the SVG of the figure both draw from that list.
void placeMarkers(Figure& figure);

}  // namespace minihost::output::draw
