// The shapes of a plot drawn onto the figure: markers, lines, areas, bars, arrows, reference
// lines, bands, drop lines, error bars and their texts, at their places on the plot's scales.
#pragma once

#include <optional>

#include "minihost/output/draw/base/draw_box.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/figure/figure.h"

namespace minihost::output::draw::drawer {

// Draws one shape of a plot in the plot area `plot` by the scales `sx` and `sy`.
void drawShape(const DrawingState& state, Figure& fig, const Shape& s, const Scale& sx, const Scale& sy, const Box& plot);

// Whether a bar (a shape standing on its base) is left out because its value lies at or below
// zero on a log axis, which shows values above zero only.
bool offLogAxis(const Shape& s, const Scale& sx, const Scale& sy);
// Whether a mark (a marker, a line's vertex, a text, a box or bar not standing on a base) is
// left out, or drawn without some of its points, because it stands at 0 or below on a log axis.
bool leftOffLogAxis(const Shape& s, const Scale& sx, const Scale& sy);
// Whether a shape has points at 0 or below on a log axis that it draws at the axis's lower end.
bool atLogStart(const Shape& s, const Scale& sx, const Scale& sy);

// Where a text shape whose point lies at `p` is drawn, and its look (`st`).
Point shapeTextAt(const Shape& s, Point p, TextStyle& st);
// A label beyond a bar's end (Shape::beyondBarEnd) as it stands on these scales: on an axis
// drawn reversed the bar runs the other way in the picture, so the label turns to the other
// side of its point (nullopt: it stands as made).
std::optional<Shape> labelTurnedWithAxis(const Shape& s, const Scale& sx, const Scale& sy);

}  // namespace minihost::output::draw::drawer
