// Fill patterns of areas (Display=(FillPattern) with FillPatternAttrs=): parallel hatch lines
// clipped to the area, slanting right (R), left (L) or both (X); the digit after the letter
// (1-5) sets how close they lie.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "minihost/output/draw/figure.h"

namespace minihost::output::draw {

// The words of a Display= option, upper-cased ("FILLPATTERN", "OUTLINE", ...).
std::vector<std::string> displayWords(std::string_view text);

// The hatch of a polygon (picture units) in `pattern` (e.g. "R1", "L3", "X5"; unknown: "R1").
void drawFillPattern(Figure& fig, const std::vector<Point>& polygon, std::string_view pattern, uint32_t colour);

}  // namespace minihost::output::draw
