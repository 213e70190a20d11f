// The paths of a line layer: each group's points read through the layer's scales, joined
// straight, in steps, as needles or along a smooth curve, and reduced to what shows. Both back
// ends, the arrow heads, the legends and the checks read a layer's lines here.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "minihost/output/draw/figure/figure.h"

namespace minihost::output::draw {

// The polylines of a line layer, one per group that has points, in group order.
void forEachLinePath(const LineLayer& layer, const std::function<void(std::size_t, const std::vector<Point>&)>& fn);

// The smooth curves of a spline line layer over `rows`, in axis terms (LineCurves), worked out
// where its axes are resolved: each group's points in row order, the curve through them taken
// where the axes run evenly (numbers along a linear axis, their logarithms along a log one,
// category places along a discrete one), each axis's span of the group counting as one. `tx`,
// `ty`: the axes' types; `sx`, `sy`: their scales, fitted when discrete (read for the order of
// the categories only).
std::shared_ptr<const LineCurves> lineCurves(const LineLayer& layer, const RowSet& rows, AxisType tx, const Scale& sx,
                                             AxisType ty, const Scale& sy);

}  // namespace minihost::output::draw
