// The data label of a marker: the text both back ends draw beside a marker of a layer with a
// label column.
#pragma once
#include <cstdint>

#include "minihost/output/draw/figure.h"

namespace minihost::output::draw {

// The data label of a marker of a layer with a label column, as a text op.
FigureOp markerLabel(const MarkerLayer& layer, double x, double y, int64_t row);

}  // namespace minihost::output::draw
