// The look of a text from a text attribute list (TextAttrs=, LabelAttrs=, ValueAttrs=).
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "minihost/output/draw/context/draw_context.h"

namespace minihost::output::draw {

// What the members of `attrs` (TextAttrs=(Size=14pt ...) or LabelAttrs=GraphDataText(...)) set
// of a text in `colour` (the caller resolves the colour, element and Color= alike): its size
// (8 px unless Size= says, bounded), weight, style and family. Null attrs: 8 px in `colour`.
TextStyle textLookOf(const DrawContext& ctx, const tmpl::Value* attrs, uint32_t colour);

// The look `attrs` gives a text drawn in `base` without it: each member given (a style
// element's colour or Color=, Size=, Weight=, Style=, Family=) replaces that of `base`; the rest
// of `base` (its anchor, its place as a label) stays. Null attrs: `base`.
TextStyle textLookOver(const DrawContext& ctx, const tmpl::Value* attrs, TextStyle base);

// The look the text attribute list `option` of statement `s` gives the texts it is for (its
// colour, else `base`'s: the data text's, or a curve's own colour), or nullopt when the
// statement sets none.
std::optional<TextStyle> labelLookOf(const DrawContext& ctx, const tmpl::Statement& s, std::string_view option,
                                     const StyleElement& base);

// The look DataLabelAttrs= of statement `s` gives its data labels (BarLabelAttrs= of bars of
// the data as given and of waterfalls; its colour, else the data text's), or nullopt when the
// statement sets none.
std::optional<TextStyle> dataLabelLook(const DrawContext& ctx, const tmpl::Statement& s);

// The look SegmentLabelAttrs= gives the labels inside a bar's segments (its colour, else the
// data text's), or nullopt when the statement sets none.
std::optional<TextStyle> segmentLabelLook(const DrawContext& ctx, const tmpl::Statement& s);

// The option `name` among `opts` or inside any option list it holds, the last one met (null:
// none): TextAttrs=(Color=red) or InsetOpts=(Title="..." ...).
const tmpl::Value* optionWithin(const DrawingState& ctx, const tmpl::Value* opts, std::string_view name);

}  // namespace minihost::output::draw
