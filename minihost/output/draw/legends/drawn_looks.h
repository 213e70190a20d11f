// The looks a run of a figure's ops draws its data in, by colour: what a legend entry of a plot
// is matched against, so that a legend lists the looks its plots drew and nothing else.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "minihost/output/draw/figure/figure.h"

namespace minihost::output::draw {

// The colours a legend swatch of `kind` (a LegendEntry::Kind) shows its look by: none for a
// title or a ramp, which stand for no one look.
std::vector<uint32_t> swatchColours(int kind, const StyleElement& style, const std::optional<StyleElement>& marker);

// The styles of a layer that draw a mark: a group whose rows all miss a value, or fall where
// the axes show nothing, draws nothing (nor does a line through one point), so its look is not
// drawn though the layer holds it. A layer without groups stands for its plot: its one look
// counts as drawn.
std::vector<bool> layerStylesDrawn(const Figure& f, const MarkerLayer& layer);
std::vector<bool> layerStylesDrawn(const LineLayer& layer);
// The colours of the styles above that draw a mark.
std::vector<uint32_t> layerColours(const Figure& f, const MarkerLayer& layer);
std::vector<uint32_t> layerColours(const LineLayer& layer);

// The colours of the data the ops from `from` to before `to` draw: markers, lines, filled
// areas and texts (markers and lines of layers only in the styles that draw a mark).
void drawnColours(const Figure& f, std::size_t from, std::size_t to, std::set<uint32_t>& out);

}  // namespace minihost::output::draw
