// Marker symbols as outlines: the one description of each symbol's shape that every back end
// (image, vector file) draws from.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "minihost/output/draw/base/point.h"
#include "minihost/output/draw/looks/style.h"

namespace minihost::output::draw {

// A marker's outline centred on (0, 0) for a radius of 1.
struct MarkerShape {
    bool circle = false;  // a circle of radius 1 (runs empty)
    bool closed = true;   // closed runs, filled when the marker is; false: strokes only
    std::vector<std::vector<Point>> runs;
};

// The symbol name without a "filled" ending; `filled` is set when it had one.
std::string_view baseSymbol(std::string_view symbol, bool& filled);

// The outline of a symbol (a base name as above); unknown names are circles.
const MarkerShape& markerShape(std::string_view base);

// Whether a base name (lower case) has an outline of its own.
bool isMarkerSymbol(std::string_view base);

// Every symbol name a marker is drawn by (lower case), each shape also with "filled" for those
// that fill.
std::vector<std::string> markerSymbolNames();

// The height a character drawn as a marker of that size takes (its scale applied, held to the
// largest marker size).
double glyphHeight(const StyleElement& st, double size);

// How far from its centre a marker of radius r reaches as drawn (a character drawn as the
// marker may reach past r).
double markerReach(const StyleElement& st, double r);

}  // namespace minihost::output::draw
