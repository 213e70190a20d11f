// Smooth curves through points: a natural cubic spline through each point in turn.
#pragma once
#include <vector>

#include "minihost/output/draw/figure.h"

namespace minihost::output::draw {

// Points along a natural cubic spline through `pts` (picture units), every given point among
// them in order. Where one coordinate strictly rises (or falls) from point to point the curve is
// a function of it; otherwise both coordinates follow the length along the polyline. Points
// closer than two pixels are joined straight, and each piece is cut into at most 32 parts.
std::vector<Point> smoothThrough(const std::vector<Point>& pts);

}  // namespace minihost::output::draw
