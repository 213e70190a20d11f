// The drawing back end: a resolved figure painted with cairo onto an image surface (PNG) or an
// SVG surface, text in DejaVu Sans through cairo's font support. It only walks the figure's ops
// and paints them; where markers and lines stand comes from the layers (layers/).
#pragma once
#include <cstdio>
#include <string>

#include "minihost/output/draw/figure/figure.h"

namespace minihost::output::draw {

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
