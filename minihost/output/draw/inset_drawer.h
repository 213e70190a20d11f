// Insets: a box of text lines inside a plot area, placed at a side or corner or where it covers
// the fewest of the plots' marks.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "minihost/output/draw/draw_box.h"
#include "minihost/output/draw/draw_context.h"
#include "minihost/output/draw/figure.h"

namespace minihost::output::draw::drawer {

// One line of an inset in its look; halign= "LEFT", "RIGHT", "CENTER" or "" (centred).
struct InsetLine {
    std::string text;
    std::string halign;
    TextStyle style;
};

// How an inset is placed and framed: by halign= and valign= (right and top by default) or, with
// neither, where autoAlign= finds it covers the fewest marks; outlined with border=true, filled
// with opaque=true (in its background colour, else the graph's background).
struct InsetFrame {
    std::string halign, valign;
    const tmpl::Value* autoAlign = nullptr;
    bool border = false, opaque = false;
    std::optional<uint32_t> background;
};

// Draws the lines (a title first when `titled`: centred unless it says otherwise) in a box
// inside `plot`.
void drawInsetLines(const DrawContext& ctx, Figure& fig, const std::vector<InsetLine>& lines, bool titled,
                    const InsetFrame& frame, const Box& plot);

}  // namespace minihost::output::draw::drawer
