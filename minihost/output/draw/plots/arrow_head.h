// Arrow heads at the ends of lines: what a plot statement asks for, and the heads drawn. One
// routine draws the heads of series, splines, steps, vectors and annotation arrows.
#pragma once

#include <vector>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/figure/figure.h"

namespace minihost::output::draw {

// The heads a plot statement asks for. A vector plot: ArrowDirection=in (at its origin), out
// (at its tip, the default) or both, none with Arrowheads=false. A line (series, spline, step):
// ArrowHeadPosition=start, end or both, none without it. ArrowheadShape= (open by default) and
// ArrowheadScale= (1 by default) are read where a head is drawn.
ArrowHeads arrowHeadsOf(const DrawContext& ctx, const tmpl::Statement& s, bool vector);

// The length of a head of a line `thickness` pixels thick at `scale` times its default size:
// three pixels and twice the thickness (six for a data line of the default 1.5 pixels).
double arrowHeadLength(double thickness, double scale);

// A head `length` pixels long with its tip at `tip`, pointing the way from `from` to `tip`, in
// the line's paint `line` (its stroke colour, width, dashes and transparency): open (two
// strokes), closed (an outlined triangle), filled (a filled triangle) or barbed (filled, its back
// notched). An open head is kept among the figure's runs of polylines when `run` (the many arrows
// of one look an annotation data set draws). Nothing is drawn for a head under half a pixel, nor
// for one whose `from` lies under half a pixel from its tip (no direction).
void drawArrowHead(Figure& fig, Point tip, Point from, double length, HeadShape shape, const Paint& line,
                   bool run = false);

// The heads `heads` asks for at the ends of the polyline `pts`, each pointing along the
// polyline's last stretch of a pixel or more at its end (the last step of a step line, the
// tangent of a curve), sized from the paint's stroke width.
void drawLineHeads(Figure& fig, const std::vector<Point>& pts, const ArrowHeads& heads, const Paint& line);

// The heads of a line layer placed on its scales: at the ends of each piece of each group's
// line as the layer draws it (pieces a missing value breaks each take their own), in the
// group's look.
void drawLayerHeads(Figure& fig, const LineLayer& layer);

}  // namespace minihost::output::draw
