// The drawing back end: a resolved figure drawn with cairo onto an image surface (PNG) or an
// SVG surface, text in DejaVu Sans through cairo's font support.
#pragma once
#include <cstdio>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/fonts/text_measure.h"

namespace minihost::output::draw {

// The font every text is drawn in.


// Resolution limits: below or above, the nearer one is used.
inline constexpr double kMinResolution = 24;
inline constexpr double kMaxResolution = 1200;
// An image surface holds at most this many pixels; a larger request is drawn at the highest
// resolution that fits.
inline constexpr double kMaxImagePixels = 100e6;
// ... and at most this many on a side.
inline constexpr double kMaxImageSide = 32000;

// Device pixels per design pixel for a resolution in dots per inch (96 = design size), bounded
// as above for a figure of that design size.
double deviceScale(const Figure& figure, double resolution);

// The markers a layer draws at `scale` device pixels per design pixel, in drawing order, after
// the reduction to one opaque marker per device pixel and style.
void forEachMarker(const Figure& figure, const MarkerLayer& layer, double scale,
                   const std::function<void(const PlacedMarker&)>& fn);

// Works out once the markers of every layer that is reduced at the design scale (opaque
// markers of one size), so that the PNG and the SVG of the figure both draw from that list.
void placeMarkers(Figure& figure);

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

// Writes the figure as a PNG file at `resolution` dots per inch; false when it cannot be
// written.
bool writePng(const Figure& figure, const std::string& path, double resolution);
// The same into an open file (left open; false when a write failed).
bool writePng(const Figure& figure, std::FILE* file, double resolution);
// Writes the figure as an SVG file (design pixels as its units, which are also the grid its
// markers are reduced on; `resolution` is the image's only). False when it cannot be written.
bool writeSvg(const Figure& figure, const std::string& path, double resolution);
bool writeSvg(const Figure& figure, std::FILE* file, double resolution);

}  // namespace minihost::output::draw
