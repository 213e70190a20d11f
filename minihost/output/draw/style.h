// Look of the drawn graphs: the built-in style elements (GraphData1-12, fits, bands, axes,
// texts, background, walls, outlines) with our own palette, and the attribute options of the
// template statements (markerattrs=, lineattrs=, fillattrs=, ...) resolved against them.
#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "minihost/output/template_compiler.h"

namespace minihost::output::draw {

// The largest sizes drawn, in pixels: a marker, a line or a text asked for larger is drawn at
// the largest, so that no size an option gives can make a picture cost without bound.
constexpr double kMaxMarkerSize = 256;
constexpr double kMaxLineWidth = 64;
constexpr double kMaxTextSize = 256;

// A size as drawn: held to [0, maximum]; not a number gives 0.
inline double boundedSize(double size, double maximum) { return size > 0 ? std::min(size, maximum) : 0; }

struct StyleElement {
    uint32_t color = 0x000000;          // lines, markers, text
    uint32_t fill = 0xFFFFFF;           // areas
    std::string symbol = "circle";
    double markerSize = 7;              // px
    double thickness = 1;               // px
    std::string dash;                   // stroke-dasharray, "" solid
};

// The element of that name (case-blind), GraphDataN for N past 12 cycling; nullopt unknown.
std::optional<StyleElement> styleElement(std::string_view name);
// GraphData<1 + (index mod 12)> for a zero-based group or plot index.
StyleElement groupStyle(std::size_t index);

// "#rrggbb".
std::string svgColour(uint32_t rgb);

// Colour of a value: CXrrggbb, #rrggbb and the other host colour forms, colour names, and
// Element:attr style references (color, contrastcolor, fillcolor ...). nullopt when none.
std::optional<uint32_t> colourOf(const tmpl::Value& value);

// A stroke-dasharray for a line pattern (number or name); "" for solid.
std::string dashOf(const tmpl::Value& value);

// Resolves an attribute option (e.g. markerattrs=GraphData2(size=9px) or lineattrs=(color=red
// pattern=2)) on top of `base`: a style element gives its values, overrides and list members
// replace single attributes. `colourKey` picks which colour a `color=` sets (line or fill).
StyleElement applyAttrs(StyleElement base, const tmpl::Value* attrs, bool colourIsFill = false);

// A length in pixels: px and no unit as given, in/cm/mm/pt converted at 96 per inch.
double pixels(const tmpl::Value& value, double fallback);

}  // namespace minihost::output::draw
