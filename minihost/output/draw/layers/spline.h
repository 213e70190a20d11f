// Smooth curves through points: a natural cubic spline through each point in turn.
#pragma once
#include <cstddef>
#include <vector>

#include "minihost/output/draw/figure/figure.h"

namespace minihost::output::draw {

// Points along a natural cubic spline through `pts` (picture units), every given point among
// them in order. Where one coordinate strictly rises (or falls) from point to point the curve is
// a function of it; otherwise both coordinates follow the length along the polyline. Points
// closer than two pixels are joined straight, and each piece is cut into at most 32 parts.
std::vector<Point> smoothThrough(const std::vector<Point>& pts);

// The same curve through points in any units: each piece cut into parts about `partLength`
// long (at most 32), the whole into at most `maxPoints` points besides the given ones.
std::vector<Point> smoothThrough(const std::vector<Point>& pts, double partLength, std::size_t maxPoints);

}  // namespace minihost::output::draw
