/*
 * Draws small boxes of text over the plot area. drawInset gathers the entries of an inset layout
 * into pairs of text and alignment, and drawInsetBox measures them, sizes the box to fit, places
 * it and writes the lines. Keywords are compared in upper case, so drawInset converts the option
 * values first and another caller of drawInsetBox has to do the same.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "minihost/output/draw/graph_drawer_impl.h"

namespace minihost::output::draw::drawer {

// A layout inside an overlay: its entries' texts in a box placed by halign= and valign=
// (right and top by default) inside the plot area.
void GraphDrawer::drawInset(const Statement& inset, const Box& plot) {
    struct Line {
        std::string text;
        std::string halign;
    };
    std::vector<Line> lines;
    bool plotsInside = false;
    tmpl::forEachStatement(inset, [&](const Statement& e) {
        // Plots inside an inset are not drawn but announced by one placeholder, however many there
        // are; the entries beside them still appear.
        if (e.info().cls == tmpl::StatementClass::Plot && e.keyword != Keyword::Entry &&
            e.keyword != Keyword::DiscreteLegend && e.keyword != Keyword::ContinuousLegend)
            plotsInside = true;
        if (e.keyword != Keyword::Entry) return;
        Line l;
        // String literals and dynamic references are joined without a separator; values of another
        // kind are passed over.
        for (std::size_t k = 0; k < e.positionalCount(); ++k)
            if (const Value* v = e.positional(k); v && (v->kind == ValueKind::String || v->dynamicRef)) l.text += ctx_.word(v);
        l.halign = upperText(ctx_.word(e.option("halign")));
        lines.push_back(std::move(l));
    });
    if (plotsInside) placeholder("Inset layout", plot.x + plot.w - 4, plot.y + plot.h - 18, true);
    std::vector<std::pair<std::string, std::string>> texts;
    for (Line& l : lines) texts.emplace_back(std::move(l.text), std::move(l.halign));
    drawInsetBox(texts, upperText(ctx_.word(inset.option("halign"))), upperText(ctx_.word(inset.option("valign"))),
                 upperText(ctx_.word(inset.option("border"))) == "TRUE", plot);
}

// A box of text lines (text, horizontal alignment) placed by ha and va inside the plot area.
void GraphDrawer::drawInsetBox(const std::vector<std::pair<std::string, std::string>>& lines, const std::string& ha,
                               const std::string& va, bool border, const Box& plot) {
    // Leaving before fig_.part changes means there is nothing to restore; past this point the
    // function has to run to its last line.
    if (lines.empty()) return;
    const std::string saved = fig_.part;
    fig_.part = "inset";
    const double size = 8.5, lineHeight = 12;
    double w = 0;
    for (const auto& l : lines) w = std::max(w, textWidth(displayText(l.first), size));
    // Four units of padding on each side, matching the x + 4 and x + w - 4 used for the text
    // below.
    w += 8;
    const double h = lineHeight * static_cast<double>(lines.size()) + 4;
    // An empty or unknown keyword falls through to the right edge, and in the next choice to the
    // top.
    const double x = ha == "LEFT" ? plot.x + 4 : ha == "CENTER" ? plot.x + (plot.w - w) / 2 : plot.x + plot.w - w - 4;
    const double y = va == "BOTTOM" ? plot.y + plot.h - h - 4 : va == "CENTER" ? plot.y + (plot.h - h) / 2 : plot.y + 4;
    // The filled box goes down before the text, which it would otherwise cover; without a border
    // there is no background either.
    if (border) {
        Paint p = Paint::stroked(styleElement("GraphOutlines")->color);
        p.fill = true;
        p.fillColour = styleElement("GraphWalls")->fill;
        fig_.rect(x, y, w, h, p);
    }
    TextStyle st;
    st.size = size;
    st.colour = styleElement("GraphValueText")->color;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Baselines lie 12 apart, the first at y + 11 and the second at y + 23.
        const double ty = y + 2 + lineHeight * (static_cast<double>(i) + 1) - 3;
        // Lines that ask for neither LEFT nor RIGHT are centred.
        st.anchor = lines[i].second == "LEFT" ? Anchor::Start : lines[i].second == "RIGHT" ? Anchor::End : Anchor::Middle;
        const double tx = st.anchor == Anchor::Start ? x + 4 : st.anchor == Anchor::End ? x + w - 4 : x + w / 2;
        fig_.text(tx, ty, displayText(lines[i].first), st);
    }
    fig_.part = saved;
}

}  // namespace minihost::output::draw::drawer
