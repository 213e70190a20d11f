// Look of the drawn graphs: the built-in style elements (GraphData1-12, fits, bands, axes,
// texts, background, walls, outlines) with our own palette, and the attribute options of the
// template statements (markerattrs=, lineattrs=, fillattrs=, ...) resolved against them.
#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "minihost/output/draw/looks/drawing_state.h"
#include "minihost/output/draw/fonts/text_measure.h"
#include "minihost/output/template/template_compiler.h"

namespace minihost::output::draw {

// The largest sizes drawn, in pixels: a marker, a line or a text asked for larger is drawn at
// the largest, so that no size an option gives can make a picture cost without bound.
constexpr double kMaxMarkerSize = 256;
constexpr double kMaxLineWidth = 64;


// A character drawn as a marker (a SymbolChar definition): its UTF-8 text, its size as a part
// of the marker size, its turn in degrees, its shift in parts of its size, and its font look.
struct SymbolGlyph {
    std::string text;
    double scale = 1;
    double rotate = 0;
    double hOffset = 0, vOffset = 0;
    bool bold = false, italic = false;
    std::string family;  // one of our faces (fontFace); "" the usual one
    bool operator==(const SymbolGlyph&) const = default;
};

// The face drawn for a font family asked for: ours in its serif or fixed-width cut when the
// family names one ("serif", "times", "mono", "courier" ...), else "" (the usual face).
std::string fontFace(std::string_view family);

struct StyleElement {
    uint32_t color = 0x000000;          // lines, markers, text
    uint32_t fill = 0xFFFFFF;           // areas
    std::string symbol = "circle";
    double markerSize = 7;              // px
    double thickness = 1;               // px
    std::string dash;                   // stroke-dasharray, "" solid
    double alpha = 1;                   // 1 - transparency= of markers and lines: all drawn in this look
    std::string fillPattern = "R1";     // the hatch Display=(FillPattern) draws (fill_pattern.h)
    std::optional<SymbolGlyph> glyph;   // set when `symbol` names a SymbolChar of the graph
    double fillAlpha = 1;               // 1 - transparency= of fills: the fill only (and its hatch)
    // A marker's outline: its width in px and its dashes ("" solid); bubbles take them from
    // their OutlineAttrs=, every other marker keeps one solid pixel.
    double markerOutline = 1;
    std::string markerDash;
    bool operator==(const StyleElement&) const = default;
};

// Each look below is resolved against the graph's data looks the drawing state holds (the
// built-in ones when it holds none).

// The element of that name (case-blind), GraphDataN for N past 12 cycling; nullopt unknown.
std::optional<StyleElement> styleElement(const DrawingState& state, std::string_view name);
// GraphData<1 + (index mod 12)> for a zero-based group or plot index.
StyleElement groupStyle(const DrawingState& state, std::size_t index);

// "#rrggbb".
std::string svgColour(uint32_t rgb);

// Colour of a value: CXrrggbb, #rrggbb and the other host colour forms, colour names, and
// Element:attr style references (color, contrastcolor, fillcolor ...). nullopt when none.
std::optional<uint32_t> colourOf(const DrawingState& state, const tmpl::Value& value);

// A stroke-dasharray for a line pattern (number or name); "" for solid.
std::string dashOf(const DrawingState& state, const tmpl::Value& value);

// Resolves an attribute option (e.g. markerattrs=GraphData2(size=9px) or lineattrs=(color=red
// pattern=2)) on top of `base`: a style element gives its values, overrides and list members
// replace single attributes. `colourIsFill` picks which colour a `color=` sets (line or fill) and
// whether a `transparency=` fades the fill only or all drawn in the look.
StyleElement applyAttrs(const DrawingState& state, StyleElement base, const tmpl::Value* attrs, bool colourIsFill = false);
// Only the members a list gives (Color=, Transparency= ...), of a list or of a style element with
// a list: the element itself gives nothing (a group's look stands in for it).
StyleElement applyAttrMembers(const DrawingState& state, StyleElement base, const tmpl::Value* attrs, bool colourIsFill = false);

// A length in pixels: px and no unit as given, in/cm/mm/pt converted at 96 per inch.
double pixels(const tmpl::Value& value, double fallback);

// ---- the looks a graph gives its data

// What the graph statement sets of its data's looks (dataColors=, dataContrastColors=,
// dataSymbols=, dataLinePatterns=, dataFillPatterns=, BackgroundColor=) and the marker
// symbols its SymbolChar and SymbolImage statements define. An empty list leaves the built-in
// cycle as it is; each given list cycles on its own.
// An option a picture leaves out, where it stands in the template: the names of the options
// it lies in and its own (upper case, outermost first), its value as written, its statement
// and the byte where it begins.
struct OptionLeftOut {
    std::vector<std::string> path;
    std::string value, statement;
    std::size_t at = 0;
    // A member of a list of options left out whole: the depth in `path` of that list (the
    // list is named, not its member); `path.size()`: none.
    std::size_t whole = 0;
};

// An option's path as a note names it: "A=(B=)" for the path A, B.
inline std::string optionPathText(const std::vector<std::string>& path) {
    std::string out;
    for (std::size_t k = 0; k < path.size(); ++k) out += path[k] + (k + 1 < path.size() ? "=(" : "=");
    out.append(path.empty() ? 0 : path.size() - 1, ')');
    return out;
}

struct GraphStyles {
    std::vector<uint32_t> colors;          // fills of GraphData1, 2, ...
    std::vector<uint32_t> contrastColors;  // lines and markers of GraphData1, 2, ...
    std::vector<std::string> symbols;      // lower case
    std::vector<std::string> dashes;       // stroke-dasharrays ("" solid)
    std::vector<std::string> fillPatterns; // upper case
    std::optional<uint32_t> background;
    std::vector<std::pair<std::string, SymbolGlyph>> glyphs;  // SymbolChar NAME= (upper case) and its character
    std::vector<std::string> images;                           // SymbolImage NAME= values (upper case)
    // Options of the symbol statements the markers leave out: (option, statement), each once.
    std::vector<std::pair<std::string, std::string>> optionsNotDrawn;
    std::vector<OptionLeftOut> optionsLeftOut;
};

// The data looks of a graph statement (begingraph) and its symbol statements, its option reads
// noted in `reading`'s log.
GraphStyles readGraphStyles(const DrawingState& reading, const tmpl::Statement& graph);


// The character of a SymbolChar statement's char= value (a Greek letter name, as alpha or
// alpha_u, or four hexadecimal digits); "" when it names none.
std::string symbolCharText(const tmpl::Value& value);

// Sets st.glyph from the graph's SymbolChar of st.symbol's name (cleared when none).
void resolveSymbol(const DrawingState& state, StyleElement& st);

// The marker symbols a graph names (SYMBOL= of its attribute lists, its data symbols) that no
// marker draws (neither a shape, filled or not, nor a symbol statement's NAME=): each once, as
// written, with the closest name that draws ("" when none is close) and where in the template it
// is first named. They are drawn as circles.
std::vector<std::tuple<std::string, std::string, std::size_t>> unknownMarkerSymbols(const tmpl::Statement& graph);

}  // namespace minihost::output::draw
