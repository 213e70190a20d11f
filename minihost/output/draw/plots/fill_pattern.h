// Fill patterns of areas (Display=(FillPattern) with FillPatternAttrs=): parallel hatch lines
// clipped to the area, slanting right (R), left (L) or both (X); the digit after the letter
// (1-5) sets how close they lie.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/looks/style.h"
#include "minihost/output/template/template_compiler.h"

namespace minihost::output::draw {

struct PlotShapes;

// The words of a Display= option, upper-cased ("FILLPATTERN", "OUTLINE", ...).
std::vector<std::string> displayWords(std::string_view text);

// The hatch of a polygon (picture units) in `pattern` (e.g. "R1", "L3", "X5"; unknown: "R1"),
// its lines at `alpha`.
void drawFillPattern(Figure& fig, const std::vector<Point>& polygon, std::string_view pattern, uint32_t colour,
                     double alpha = 1);

// An area as `paint` asks (its fill, then `pattern` over it when one is given, then its outline).
void drawPatternedArea(Figure& fig, const std::vector<Point>& polygon, const Paint& paint, std::string_view pattern,
                       uint32_t patternColour, double patternAlpha);

// The hatch FillPatternAttrs= gives an area of `style`: its pattern= (else that of the style
// element it names, else the area's own) and its color= (else the area's line colour).
struct FillPatternLook {
    std::string pattern;
    uint32_t colour = 0;
};
FillPatternLook fillPatternLook(const DrawingState& state, const tmpl::Value* attrs, const StyleElement& style);

// Display=(FillPattern ...) of a plot that fills bars or areas: each of its bars and areas gets
// the hatch of its group (FillPatternAttrs= over it); a Display= list naming what it shows also
// sets whether the fill (and, for bars, the outline) is drawn.
void applyFillPatterns(const DrawingState& state, const tmpl::Statement& s, PlotShapes& shapes);

}  // namespace minihost::output::draw
