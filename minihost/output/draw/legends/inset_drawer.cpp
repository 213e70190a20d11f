#include "minihost/output/draw/legends/inset_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "minihost/output/draw/legends/auto_align.h"
#include "minihost/output/draw/values/display_text.h"
#include "minihost/output/draw/looks/style.h"
#include "minihost/output/draw/fonts/text_measure.h"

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
        if (e.info().cls == tmpl::StatementClass::Plot && e.keyword != Keyword::Entry &&
            e.keyword != Keyword::DiscreteLegend && e.keyword != Keyword::ContinuousLegend)
            plotsInside = true;
        if (e.keyword != Keyword::Entry) return;
        TextLine l;
        for (const tmpl::Item& item : e.items)  // the pieces in one pass
            if (!item.isOption() && (item.value.kind == ValueKind::String || item.value.dynamicRef))
                l.text += ctx_.word(&item.value);
        l.halign = upperText(ctx_.word(ctx_.option(e, "halign")));
        if (ctx_.option(e, "textattrs")) lineAttrs(ctx_, l, e);
        const bool title = !box.title && box.lines.empty() &&
                           std::any_of(inset.children.begin(), inset.children.end(), [&](const Statement& c) { return &c == &e; });
        if (title) {
            if (!l.bold) l.bold = true;
            box.title = std::move(l);
        } else {
            box.lines.push_back(std::move(l));
        }
    });
    // A gridded layout inside the box lays its entries out in rows of its columns= (a label
    // and its value side by side).
    for (const Statement& c : inset.children)
        if (c.layoutKind == tmpl::LayoutKind::Gridded)
            if (const auto n = ctx_.number(c, "columns"); n && *n >= 1) box.columns = static_cast<int>(std::min(*n, 16.0));
    box.halign = upperText(ctx_.word(ctx_.option(inset, "halign")));
    box.valign = upperText(ctx_.word(ctx_.option(inset, "valign")));
    box.autoAlign = ctx_.option(inset, "autoalign");
    box.border = upperText(ctx_.word(ctx_.option(inset, "border"))) == "TRUE";
    box.opaque = upperText(ctx_.word(ctx_.option(inset, "opaque"))) == "TRUE";
    if (const Value* back = ctx_.option(inset, "backgroundcolor")) box.background = colourOf(ctx_, *back);
    return box;
}

void InsetDrawer::draw(const InsetBox& inset, const Box& plot) {
    if (inset.lines.empty() && !inset.title) return;
    TextStyle base;
    base.size = 8.5;
    base.colour = styleElement(ctx_, "GraphValueText")->color;
    std::vector<InsetLine> lines;
    if (inset.title) lines.push_back({inset.title->text, inset.title->halign, lineStyle(*inset.title, base)});
    for (const TextLine& l : inset.lines) lines.push_back({l.text, l.halign, lineStyle(l, base)});
    drawInsetLines(ctx_, fig_, lines, inset.title.has_value(),
                   {inset.halign, inset.valign, inset.autoAlign, inset.border, inset.opaque, inset.background, inset.columns}, plot);
}

void drawInsetLines(const DrawContext& ctx, Figure& fig, const std::vector<InsetLine>& lines, bool titled,
                    const InsetFrame& inset, const Box& plot) {
    const std::string saved = fig.part;
    fig.part = "inset";
    // Rows of texts: the title alone, then the lines `columns` to a row; each column as wide
    // as its widest text (the title spans them all), each row as high as its tallest.
    const std::size_t first = titled && !lines.empty() ? 1 : 0;
    const std::size_t across = static_cast<std::size_t>(std::max(1, inset.columns));
    constexpr double kColumnGap = 12;
    std::vector<double> widths(across, 0.0);
    std::vector<double> heights;  // per row
    std::vector<std::pair<std::size_t, std::size_t>> at;  // per line: its row and column
    double titleWidth = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TextStyle& st = lines[i].style;
        const double tw = textWidth(displayText(lines[i].text), st);
        const double lh = std::max(12.0, st.size + 3.5);
        const std::size_t column = i < first ? 0 : (i - first) % across;
        if (i < first) titleWidth = tw;
        else widths[column] = std::max(widths[column], tw);
        if (i < first || column == 0) heights.push_back(lh);
        else heights.back() = std::max(heights.back(), lh);
        at.push_back({heights.size() - 1, column});
    }
    double w = 0, h = 4;
    for (double cw : widths) w += cw;
    w += kColumnGap * static_cast<double>(across - 1);
    w = std::max(w, titleWidth);
    for (double rh : heights) h += rh;
    w += 8;
    // A box larger than the plot area would run into the next cell or off the page: its texts
    // are left out, each named (the graph is noted as one whose texts have no room).
    if (w > plot.w + 0.5 || h > plot.h + 0.5) {
        for (const InsetLine& l : lines) fig.textsLeftOut.push_back(leftOutName(fig.part, displayText(l.text)));
        fig.part = saved;
        return;
    }
    // One direction given alone (valign=top for a side) leaves the other at the middle; neither
    // places the box at the top right.
    const bool midX = inset.halign == "CENTER" || (inset.halign.empty() && !inset.valign.empty());
    const bool midY = inset.valign == "CENTER" || (inset.valign.empty() && !inset.halign.empty());
    double x = inset.halign == "LEFT" ? plot.x + 4 : midX ? plot.x + (plot.w - w) / 2 : plot.x + plot.w - w - 4;
    double y = inset.valign == "BOTTOM" ? plot.y + plot.h - h - 4 : midY ? plot.y + (plot.h - h) / 2 : plot.y + 4;
    // Not placed: the first listed place where it covers the fewest of the marks drawn, and none
    // of the legends inside the plot area.
    if (inset.halign.empty() && inset.valign.empty()) {
        std::optional<std::vector<Box>> marks;
        if (const std::optional<Point> at = autoAlignPlace(ctx, fig, inset.autoAlign, plot, w, h, marks, drawnLegends(fig, plot))) {
            x = at->x;
            y = at->y;
        }
    }
    // Transparent unless opaque: a border alone hides none of the marks under the box.
    if (inset.border || inset.opaque) {
        Paint p;
        p.fill = inset.opaque;
        if (inset.opaque) p.fillColour = inset.background.value_or(styleElement(ctx, "GraphBackground")->fill);
        p.stroke = inset.border;
        p.strokeColour = styleElement(ctx, "GraphOutlines")->color;
        fig.rect(x, y, w, h, p);
    }
    // The bottom of each row, and the left edge and width of each column (one column, or the
    // title: the whole box).
    std::vector<double> bottoms;
    for (double ty = y + 2; const double rh : heights) bottoms.push_back(ty += rh);
    std::vector<double> lefts(across, x + 4);
    for (std::size_t c = 1; c < across; ++c) lefts[c] = lefts[c - 1] + widths[c - 1] + kColumnGap;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TextStyle st = lines[i].style;
        // The title is centred over the lines unless it says otherwise.
        const std::string ha = lines[i].halign.empty() && i == 0 && titled ? std::string("CENTER") : lines[i].halign;
        st.anchor = ha == "LEFT" ? Anchor::Start : ha == "RIGHT" ? Anchor::End : Anchor::Middle;
        const bool whole = i < first || across == 1;
        const double left = whole ? x + 4 : lefts[at[i].second];
        const double width = whole ? w - 8 : widths[at[i].second];
        const double tx = st.anchor == Anchor::Start ? left : st.anchor == Anchor::End ? left + width : left + width / 2;
        fig.text(tx, bottoms[at[i].first] - 3, displayText(lines[i].text), st);
    }
    fig.part = saved;
}

}  // namespace minihost::output::draw::drawer
