/*
 * Resolves an axis table's options into alignments, flags and text looks, and answers from its
 * built shapes how a value's text looks, for measuring and drawing alike, and whether there is
 * anything to show.
 */
#include "minihost/output/draw/axes/axis_table_look.h"

#include "minihost/output/draw/values/display_text.h"
#include "minihost/output/draw/looks/style.h"
#include "minihost/output/draw/texts/text_look.h"

namespace minihost::output::draw {

AxisTableLook axisTableLook(const DrawContext& ctx, const tmpl::Statement& table) {
    AxisTableLook look;
    const tmpl::Value* attrs = ctx.option(table, "labelattrs");
    look.label = textLookOf(ctx, attrs, applyAttrs(ctx, *styleElement(ctx, "GraphLabelText"), attrs).color);
    const auto anchorOf = [&](const char* option) {
        const std::string align = upperText(ctx.word(ctx.option(table, option)));
        return align == "LEFT" || align == "START" ? Anchor::Start : align == "RIGHT" ? Anchor::End : Anchor::Middle;
    };
    look.valueAlign = anchorOf("valuehalign");
    // Set only when the option is given, as anchorOf has no result for "not given"; unset, side
    // columns place each value by valueAlign alone.
    if (ctx.option(table, "valuejustify")) look.valueJustify = anchorOf("valuejustify");
    look.labelAlign = anchorOf("labelhalign");
    look.labelAtMax = upperText(ctx.word(ctx.option(table, "labelposition"))) == "MAX";
    look.dropOnMissing = upperText(ctx.word(ctx.option(table, "droponmissing"))) == "TRUE";
    const tmpl::Value* display = ctx.option(table, "display");
    // Without HEADER in the display text the header stays empty, so headerDepth() is 0 and no line
    // is kept for it.
    if (display && upperText(tmpl::toText(*display)).find("HEADER") != std::string::npos)
        if (const tmpl::Value* header = ctx.option(table, "headerlabel")) {
            look.header = drawer::displayText(ctx.word(header));
            const tmpl::Value* headerAttrs = ctx.option(table, "headerlabelattrs");
            look.headerLook = textLookOf(ctx, headerAttrs, applyAttrs(ctx, *styleElement(ctx, "GraphLabelText"), headerAttrs).color);
            if (!optionWithin(ctx, headerAttrs, "weight")) look.headerLook.bold = true;
            look.headerAlign = anchorOf("titlehalign");
        }
    return look;
}

TextStyle axisTableValueStyle(const Shape& value) {
    TextStyle st;
    st.size = 8;
    st.colour = value.style.color;
    st.bold = value.bold;
    st.italic = value.italic;
    // Replaces everything set above, so anchor and rotation must follow: a look of size 10 turned
    // by 90 comes out at size 10, upright and centred.
    if (value.look) st = *value.look;
    st.anchor = Anchor::Middle;
    st.rotate = 0;
    return st;
}

bool axisTableEmpty(const PlotShapes& shapes) {
    // Empty texts and shapes of other kinds do not count as values; a table without shapes is
    // empty too.
    for (const Shape& sh : shapes.shapes)
        if (sh.kind == Shape::Text && !sh.text.empty()) return false;
    return true;
}

}  // namespace minihost::output::draw
