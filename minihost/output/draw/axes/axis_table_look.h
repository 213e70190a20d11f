// How an axis table asks its texts to look and stand: read once per table, so that room and
// drawing follow the same options.
#pragma once
#include <optional>

#include "minihost/output/draw/context/draw_context.h"

namespace minihost::output::draw {

struct AxisTableLook {
    TextStyle label;                     // labelAttrs= over GraphLabelText (8 px)
    Anchor valueAlign = Anchor::Middle;  // valueHAlign= of the values in a column
    std::optional<Anchor> valueJustify;  // valueJustify=: how the values line up among themselves
    Anchor labelAlign = Anchor::Middle;  // labelHAlign= of a column's heading
    bool labelAtMax = false;             // labelPosition=max: at the axis's high end
    bool dropOnMissing = false;          // dropOnMissing=true: a table without values takes no room
    // headerLabel= where display= shows the header ("" otherwise), in the look of
    // headerLabelAttrs= (bold unless it gives a weight), aligned by titleHAlign= in its column.
    std::string header;
    TextStyle headerLook;
    Anchor headerAlign = Anchor::Middle;
    // The depth of the header's line (0 without one).
    double headerDepth() const { return header.empty() ? 0 : headerLook.size + 3; }
};

AxisTableLook axisTableLook(const DrawContext& ctx, const tmpl::Statement& table);

// The look of one value of a table (8 px in its colour, weight and style unless valueAttrs=
// gave it a whole look), anchored at its middle.
TextStyle axisTableValueStyle(const Shape& value);

// Whether a table's shapes hold no value at all.
bool axisTableEmpty(const PlotShapes& shapes);

}  // namespace minihost::output::draw
