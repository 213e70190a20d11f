// Colour response: plots that colour their markers, bars or cells by the value of a column
// (MarkerColorGradient= on scatter plots, ColorResponse= on bars and heat maps) through a colour
// ramp (ColorModel=: a list of colours, or our default ramp), with the ramp's legend entry.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "minihost/output/draw/context/draw_context.h"

namespace minihost::output::draw {

struct ColourRamp {
    std::vector<uint32_t> colours;  // low to high, at least one
    double low = 0, high = 0;
    bool any = false;  // a value was seen
    // A range attribute map, when the response is an attribute variable bound to one: its bands
    // colour the values they hold; the others take the Other (Under, Over) colour or the ramp's.
    const DrawContext::RangeMap* ranges = nullptr;
    ValueFormat format;  // of the response: the legend's values read through it

    void add(double v);
    // The colour of a value (the high end when the range holds one value).
    uint32_t at(double v) const;
    // The legend entry: the ramp with its value range.
    LegendEntry legend() const;
};

// The colour at t in [0, 1] along colours spaced evenly from low to high.
uint32_t rampColour(const std::vector<uint32_t>& colours, double t);

// The colours of a plot's ramp: ColorModel= as a list of colours, else our ramp for counts (heat
// maps) or for a colour response.
std::vector<uint32_t> rampColours(const DrawContext& ctx, const tmpl::Statement& s, bool counts);

// The numeric column a plot colours its markers or bars by; -1 when none.
int colourResponseColumn(const DrawContext& ctx, const tmpl::Statement& s);
// The range attribute map of a plot's colour response; null when it has none.
const DrawContext::RangeMap* responseRanges(const DrawContext& ctx, const tmpl::Statement& s);

// Markers coloured by their row's colour response: the plot's marker layer becomes one marker
// per row in the ramp's colour and its group's symbol, and its legend the ramp (with the
// groups' entries, responseLegend). No effect without a colour response.
void colourMarkersByResponse(const DrawContext& ctx, const tmpl::Statement& s, const RowSet& mask,
                             PlotShapes& out);

// Lines coloured by their points' colour response, thickened by their thickness response
// (LineThicknessResponse=), or both: the plot's line layer becomes one segment (a step: level,
// then up or down) per pair of consecutive points of a group, in the ramp's colour and the
// scale's thickness of their mean responses; a layer of needles one needle per point by its
// own. No effect without either response.
void linesByResponse(const DrawContext& ctx, const tmpl::Statement& s, const RowSet& mask, PlotShapes& out);

// Line thickness by a response: from the line's own thickness at the low end (0, or the smallest
// response when one lies below 0) in proportion up to LineThicknessMax= (8 px by default) at
// LineThicknessMaxResponse= (the largest response by default), and no thicker beyond it.
struct ThicknessScale {
    double lowValue = 0, highValue = 0;
    double thin = 1, thick = 8;  // px
    // The thickness of a response value (a missing one: `thin`).
    double at(double v) const;
};
// The numeric column of a plot's LineThicknessResponse=; -1 when none.
int thicknessResponseColumn(const DrawContext& ctx, const tmpl::Statement& s);
// The scale of that column over every row, from a line `lineThickness` pixels thick.
ThicknessScale thicknessScale(const DrawContext& ctx, const tmpl::Statement& s, int column, double lineThickness);
// Lines and arrows that each stand for a row (a vector plot's) as thick as their row's
// thickness response says. No effect without one.
void thickenShapesByResponse(const DrawContext& ctx, const tmpl::Statement& s, PlotShapes& out);

// The legend of a plot coloured by a response: the ramp, after the entries of its groups when it
// has a group variable. The groups keep their entries (the colour of their marks being the
// response's, each shows its group's other looks in a neutral colour: byResponse).
void responseLegend(const DrawContext& ctx, const tmpl::Statement& s, const ColourRamp& ramp, PlotShapes& out);

// The ramp of a colour response over every row, so that every panel's cells share it.
ColourRamp responseRamp(const DrawContext& ctx, const tmpl::Statement& s, int column);
// Row r of a marker layer as a marker shape in the layer's style `style` (bubbles at their
// size); nullopt when the row has no place or no size.
std::optional<Shape> layerMarker(const DrawContext& ctx, const MarkerLayer& layer, int64_t r, std::size_t style);
// The data label of row `r` beside its `marker` (none without a label column or a label).
std::optional<Shape> layerLabel(const DrawContext& ctx, const MarkerLayer& layer, const Shape& marker, int64_t r);

// Shapes that each stand for a row (arrows of a vector plot, polygons, clustered markers and
// needles, high-low lines, bars and ticks, texts) in the ramp's colour of their row's colour response,
// and the ramp as their legend.
// No effect without a colour response.
void colourShapesByResponse(const DrawContext& ctx, const tmpl::Statement& s, PlotShapes& out);

}  // namespace minihost::output::draw
