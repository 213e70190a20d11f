#include "minihost/output/draw/texts/page_texts.h"

#include <algorithm>

#include "minihost/output/draw/values/display_text.h"
#include "minihost/output/draw/looks/style.h"
#include "minihost/output/draw/texts/text_fit.h"
#include "minihost/output/draw/texts/text_look.h"

namespace minihost::output::draw::drawer {

using tmpl::Keyword;
using tmpl::Statement;
using tmpl::Value;

namespace {
// The background colour of a title or footnote line, drawn behind it unless the line is not
// opaque.
void lineBackground(const DrawContext& ctx, TextLine& line, const Statement& s) {
    const tmpl::Item* background = nullptr;
    bool opaque = true;
    for (const tmpl::Item& item : s.items) {
        if (!item.isOption()) continue;
        if (tmpl::equalsIgnoreCase(item.name, "backgroundcolor")) {
            ctx.noteOptionRead(item);
            background = &item;
        } else if (tmpl::equalsIgnoreCase(item.name, "opaque")) {
            ctx.noteOptionRead(item);
            opaque = upperText(ctx.word(&item.value)) != "FALSE";
        }
    }
    if (background && opaque)
        if (auto rgb = colourOf(ctx, background->value)) line.background = *rgb;
}

// One wrapped piece of a title or footnote: its text and alignment, the look given apart.
TextLine plainLine(const std::string& text, const std::string& halign) {
    TextLine line;
    line.text = text;
    line.halign = halign;
    return line;
}
}  // namespace

std::vector<TextLine> PageTexts::headingLines(const std::vector<PageHeading>& headings) const {
    std::vector<TextLine> lines;
    for (const PageHeading& h : headings) {
        TextLine l;
        l.text = h.text;
        l.halign = upperText(h.halign);
        if (h.statement) {
            lineAttrs(ctx_, l, *h.statement);
            lineBackground(ctx_, l, *h.statement);
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

// Every textattrs= of a title or footnote statement (before its text and after the slash), the
// later ones over the earlier: color=, weight=, style=, size= and family=.
void lineAttrs(const DrawContext& ctx, TextLine& line, const Statement& s) {
    for (const tmpl::Item& item : s.items) {
        if (!item.isOption() || !tmpl::equalsIgnoreCase(item.name, "textattrs")) continue;
        ctx.noteOptionRead(item);
        textAttrsInto(ctx, line, &item.value);
    }
}

void textAttrsInto(const DrawContext& ctx, TextLine& line, const Value* attrs) {
    if (!attrs) return;
    if (const Value* c = optionWithin(ctx, attrs, "color"))
        if (auto rgb = colourOf(ctx, *c)) line.colour = *rgb;
    if (const Value* w = optionWithin(ctx, attrs, "weight")) line.bold = upperText(ctx.word(w)) == "BOLD";
    if (const Value* st = optionWithin(ctx, attrs, "style")) line.italic = upperText(ctx.word(st)) == "ITALIC";
    if (const Value* size = optionWithin(ctx, attrs, "size")) {
        const double px = pixels(*size, 0);
        if (px > 0) line.size = std::clamp(px, 4.0, 48.0);
    }
    if (const Value* family = optionWithin(ctx, attrs, "family")) line.family = fontFace(ctx.word(family));
}

TextStyle lineStyle(const TextLine& line, TextStyle base) {
    if (line.colour) base.colour = *line.colour;
    if (line.bold) base.bold = *line.bold;
    if (line.italic) base.italic = *line.italic;
    if (line.size) base.size = *line.size;
    if (line.family) base.family = *line.family;
    return base;
}

void PageTexts::placeText(const TextLine& l, const Box& area, double y, const TextStyle& base) {
    TextStyle st = base;
    double x = area.x + area.w / 2;
    if (l.halign == "LEFT") {
        st.anchor = Anchor::Start;
        x = area.x;
    } else if (l.halign == "RIGHT") {
        st.anchor = Anchor::End;
        x = area.x + area.w;
    }
    fig_.text(x, y, l.text, st);  // shown as given (escape groups decoded by the caller)
}

void PageTexts::drawTitles(const PageHeadings* headings, Box& area) {
    fig_.part = "titles";
    const auto lines = headings ? headingLines(headings->titles) : std::vector<TextLine>{};
    if (lines.empty()) return;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TextStyle st;
        st.size = i == 0 ? 14 : 11;
        st.bold = i == 0;
        st.colour = styleElement(ctx_, "GraphLabelText")->color;
        st = lineStyle(lines[i], st);
        // A title wider than the graph wraps between words; a background colour fills a band
        // across the graph behind each of its lines.
        const std::string text = displayText(lines[i].text);
        for (const std::string& piece : wrapText(text, st, area.w)) {
            if (lines[i].background) fig_.rect(area.x, area.y, area.w, st.size * 1.35, Paint::filled(*lines[i].background));
            area.y += st.size * 1.35;
            area.h -= st.size * 1.35;
            if (!piece.empty()) placeText(plainLine(piece, lines[i].halign), area, area.y - st.size * 0.3, st);
        }
        if (text.empty()) {
            if (lines[i].background) fig_.rect(area.x, area.y, area.w, st.size * 1.35, Paint::filled(*lines[i].background));
            area.y += st.size * 1.35;
            area.h -= st.size * 1.35;
        }
    }
    area.y += 4;
    area.h -= 4;
}

void PageTexts::drawFootnotes(const PageHeadings* headings, Box& area) {
    fig_.part = "footnotes";
    const auto lines = headings ? headingLines(headings->footnotes) : std::vector<TextLine>{};
    if (lines.empty()) return;
    TextStyle base;
    base.size = 9;
    base.colour = styleElement(ctx_, "GraphValueText")->color;
    double y = area.y + area.h;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const TextStyle st = lineStyle(*it, base);
        const std::string text = displayText(it->text);
        const std::vector<std::string> pieces = text.empty() ? std::vector<std::string>{""} : wrapText(text, st, area.w);
        for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
            if (it->background) fig_.rect(area.x, y - st.size * 1.4 + 1, area.w, st.size * 1.4, Paint::filled(*it->background));
            if (!piece->empty()) placeText(plainLine(*piece, it->halign), area, y - 2, st);
            y -= st.size * 1.4;
        }
    }
    area.h = y - area.y - 2;
}

}  // namespace minihost::output::draw::drawer
