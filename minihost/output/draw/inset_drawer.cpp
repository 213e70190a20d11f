/*
 * Turns a layout nested in an overlay into a small text box and paints it inside the plot area.
 * The work has two stages: the nested statements are first reduced to an optional title, text
 * lines and frame options, and that result is later styled and handed to a free function that
 * measures, places and paints it. Sizes are settled before anything is painted, because the
 * position and the frame both depend on the full width and height of the text.
 */
#include "minihost/output/draw/inset_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "minihost/output/draw/auto_align.h"
#include "minihost/output/draw/display_text.h"
#include "minihost/output/draw/style.h"
#include "minihost/output/draw/text_measure.h"

namespace minihost::output::draw::drawer {

using tmpl::Keyword;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;

// A layout inside an overlay: its entries' texts in a box inside the plot area. An entry of the
// outer layout itself (not of a layout inside it) is the box's title.
InsetBox InsetDrawer::fromLayout(const Statement& inset, bool& plotsInside) const {
    InsetBox box;
    plotsInside = false;
    tmpl::forEachStatement(inset, [&](const Statement& e) {
        // Entries and legends don't count as plots here, so a layout holding just those leaves the
        // flag false for the caller.
        if (e.info().cls == tmpl::StatementClass::Plot && e.keyword != Keyword::Entry &&
            e.keyword != Keyword::DiscreteLegend && e.keyword != Keyword::ContinuousLegend)
            plotsInside = true;
        if (e.keyword != Keyword::Entry) return;
        TextLine l;
        // String and dynamic positionals are joined with no separator; other kinds of value are
        // passed over.
        for (std::size_t k = 0; k < e.positionalCount(); ++k)
            if (const Value* v = e.positional(k); v && (v->kind == ValueKind::String || v->dynamicRef)) l.text += ctx_.word(v);
        l.halign = upperText(ctx_.word(e.option("halign")));
        if (e.option("textattrs")) lineAttrs(ctx_, l, e);
        // Only the first entry collected can be the title: one nested deeper that comes earlier
        // fills the lines and rules out a title for the whole box.
        const bool title = !box.title && box.lines.empty() &&
                           std::any_of(inset.children.begin(), inset.children.end(), [&](const Statement& c) { return &c == &e; });
        if (title) {
            if (!l.bold) l.bold = true;
            box.title = std::move(l);
        } else {
            box.lines.push_back(std::move(l));
        }
    });
    box.halign = upperText(ctx_.word(inset.option("halign")));
    box.valign = upperText(ctx_.word(inset.option("valign")));
    box.autoAlign = inset.option("autoalign");
    box.border = upperText(ctx_.word(inset.option("border"))) == "TRUE";
    box.opaque = upperText(ctx_.word(inset.option("opaque"))) == "TRUE";
    if (const Value* back = inset.option("backgroundcolor")) box.background = colourOf(*back);
    return box;
}

void InsetDrawer::draw(const InsetBox& inset, const Box& plot) {
    if (inset.lines.empty() && !inset.title) return;
    TextStyle base;
    base.size = 8.5;
    base.colour = styleElement("GraphValueText")->color;
    std::vector<InsetLine> lines;
    if (inset.title) lines.push_back({inset.title->text, inset.title->halign, lineStyle(*inset.title, base)});
    for (const TextLine& l : inset.lines) lines.push_back({l.text, l.halign, lineStyle(l, base)});
    drawInsetLines(ctx_, fig_, lines, inset.title.has_value(),
                   {inset.halign, inset.valign, inset.autoAlign, inset.border, inset.opaque, inset.background}, plot);
}

void drawInsetLines(const DrawContext& ctx, Figure& fig, const std::vector<InsetLine>& lines, bool titled,
                    const InsetFrame& inset, const Box& plot) {
    const std::string saved = fig.part;
    fig.part = "inset";
    // The height starts at 4 for the padding. At size 8.5 a line takes max(12, 8.5 + 3.5) = 12, so
    // three lines give 4 + 36 = 40.
    double w = 0, h = 4;
    std::vector<double> heights;
    for (const InsetLine& l : lines) {
        const TextStyle& st = l.style;
        w = std::max(w, textWidth(displayText(l.text), st));
        heights.push_back(std::max(12.0, st.size + 3.5));
        h += heights.back();
    }
    // Leaves 4 on either side, matching the offsets of left and right anchored text below.
    w += 8;
    // Any value other than LEFT or CENTER, including none, puts the box at the right; likewise the
    // top is the fallback vertically. This corner also stands when automatic placement finds no
    // place.
    double x = inset.halign == "LEFT"     ? plot.x + 4
               : inset.halign == "CENTER" ? plot.x + (plot.w - w) / 2
                                          : plot.x + plot.w - w - 4;
    double y = inset.valign == "BOTTOM" ? plot.y + plot.h - h - 4 : inset.valign == "CENTER" ? plot.y + (plot.h - h) / 2 : plot.y + 4;
    // Not placed: the first listed place where it covers the fewest of the marks drawn.
    if (inset.halign.empty() && inset.valign.empty()) {
        std::optional<std::vector<Box>> marks;
        if (const std::optional<Point> at = autoAlignPlace(ctx, fig, inset.autoAlign, plot, w, h, marks, {})) {
            x = at->x;
            y = at->y;
        }
    }
    if (inset.border || inset.opaque) {
        Paint p;
        if (inset.opaque) {
            p.fill = true;
            p.fillColour = inset.background.value_or(styleElement("GraphBackground")->fill);
        } else {
            // A border without opaque still fills the box, with the wall colour, so marks already
            // drawn beneath it are covered.
            p.fill = true;
            p.fillColour = styleElement("GraphWalls")->fill;
        }
        p.stroke = inset.border;
        p.strokeColour = styleElement("GraphOutlines")->color;
        fig.rect(x, y, w, h, p);
    }
    double ty = y + 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TextStyle st = lines[i].style;
        // The title is centred over the lines unless it says otherwise.
        const std::string ha = lines[i].halign.empty() && i == 0 && titled ? std::string("CENTER") : lines[i].halign;
        // An empty or unknown alignment centres the line.
        st.anchor = ha == "LEFT" ? Anchor::Start : ha == "RIGHT" ? Anchor::End : Anchor::Middle;
        const double tx = st.anchor == Anchor::Start ? x + 4 : st.anchor == Anchor::End ? x + w - 4 : x + w / 2;
        // The height is added before drawing because the text sits 3 above the bottom of its row:
        // with 12-high rows the first is drawn at y + 11, the second at y + 23.
        ty += heights[i];
        fig.text(tx, ty - 3, displayText(lines[i].text), st);
    }
    fig.part = saved;
}

}  // namespace minihost::output::draw::drawer
