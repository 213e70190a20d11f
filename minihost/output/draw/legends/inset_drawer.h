// Insets: a box of text lines inside a plot area, placed at a side or corner or where it covers
// the fewest of the plots' marks.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "minihost/output/draw/base/draw_box.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/texts/page_texts.h"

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
    // The lines after the title stand in rows of this many (a label beside its value), each
    // column as wide as its widest text.
    int columns = 1;
};

// Draws the lines (a title first when `titled`: centred unless it says otherwise) in a box
// inside `plot`.
void drawInsetLines(const DrawContext& ctx, Figure& fig, const std::vector<InsetLine>& lines, bool titled,
                    const InsetFrame& frame, const Box& plot);

// A box of text lines inside a plot area: an optional title over its lines, placed by
// halign= and valign= (right and top by default) or, with neither, where autoAlign= finds
// it covers the fewest marks; outlined with border=true, filled with opaque=true (in its
// background colour, else the graph's background).
struct InsetBox {
    std::vector<TextLine> lines;
    std::optional<TextLine> title;
    std::string halign, valign;
    const tmpl::Value* autoAlign = nullptr;
    bool border = false, opaque = false;
    std::optional<uint32_t> background;
    int columns = 1;  // the lines stand in rows of this many (columns= of the layout holding them)
};

// Insets of a graph: a layout inside an overlay read into a box of lines, and a box drawn in
// its looks inside a plot area.
class InsetDrawer {
public:
    InsetDrawer(const DrawContext& ctx, Figure& fig) : ctx_(ctx), fig_(fig) {}

    // A layout inside an overlay as an inset: its entries' texts, the first entry of the layout
    // itself (not of a layout inside it) as the box's title. `plotsInside`: whether it holds
    // plots too (an inset does not draw them).
    InsetBox fromLayout(const tmpl::Statement& inset, bool& plotsInside) const;
    // The box's lines in their looks (8.5 px in the graph's value text colour unless they say
    // otherwise); nothing for a box without lines or title.
    void draw(const InsetBox& inset, const Box& plot);

private:
    const DrawContext& ctx_;
    Figure& fig_;
};

}  // namespace minihost::output::draw::drawer
