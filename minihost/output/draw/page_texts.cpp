/*
 * Gathers a graph's titles and footnotes and writes them at the top and bottom of the picture. The
 * lines come from the record when it has them, else from the template's statements, and each
 * line's own settings are laid over a base look. Titles take their height from the top of the area
 * and footnotes from the bottom, both by changing the caller's box, so what is laid out afterwards
 * gets only the remainder.
 */
#include "minihost/output/draw/page_texts.h"

#include <algorithm>

#include "minihost/output/draw/display_text.h"
#include "minihost/output/draw/style.h"
#include "minihost/output/draw/text_fit.h"
#include "minihost/output/draw/text_look.h"

namespace minihost::output::draw::drawer {

using nlohmann::json;
using tmpl::Keyword;
using tmpl::Statement;
using tmpl::Value;

std::vector<TextLine> PageTexts::recordTexts(const Statement& graph, const json* record, const char* key,
                                             Keyword keyword) const {
    std::vector<TextLine> lines;
    // An array in the record wins even when it is empty: the statements' texts are then not used.
    if (record && record->contains(key) && (*record)[key].is_array()) {
        for (const json& t : (*record)[key]) {
            TextLine l;
            if (t.contains("text") && t["text"].is_string()) l.text = t["text"].get<std::string>();
            if (t.contains("options") && t["options"].contains("halign") && t["options"]["halign"].is_string())
                l.halign = upperText(t["options"]["halign"].get<std::string>());
            lines.push_back(std::move(l));
        }
        // The look comes from the statements (the record keeps one textattrs= of each).
        std::size_t k = 0;
        // Looks are paired by position, the first statement of this keyword with the first
        // recorded line. Surplus statements are ignored, and surplus lines keep the base look.
        tmpl::forEachStatement(graph, [&](const Statement& s) {
            if (s.keyword == keyword && k < lines.size()) lineAttrs(ctx_, lines[k++], s);
        });
        return lines;
    }
    tmpl::forEachStatement(graph, [&](const Statement& s) {
        if (s.keyword != keyword) return;
        TextLine l;
        // Only items before the slash are text; they are joined with nothing added between them.
        const std::size_t end = s.hasSlash() ? s.slashAt : s.items.size();
        for (std::size_t k = 0; k < end; ++k)
            if (!s.items[k].isOption()) l.text += ctx_.word(&s.items[k].value);
        // Upper case because placeText compares with "LEFT" and "RIGHT".
        l.halign = upperText(ctx_.word(s.option("halign")));
        lineAttrs(ctx_, l, s);
        lines.push_back(std::move(l));
    });
    return lines;
}

// Every textattrs= of a title or footnote statement (before its text and after the slash), the
// later ones over the earlier: color=, weight=, style=, size= and family=.
void lineAttrs(const DrawContext& ctx, TextLine& line, const Statement& s) {
    for (const tmpl::Item& item : s.items) {
        if (!item.isOption() || !tmpl::equalsIgnoreCase(item.name, "textattrs")) continue;
        tmpl::noteOptionRead(item);
        textAttrsInto(ctx, line, &item.value);
    }
}

void textAttrsInto(const DrawContext& ctx, TextLine& line, const Value* attrs) {
    if (!attrs) return;
    if (const Value* c = optionWithin(attrs, "color"))
        if (auto rgb = colourOf(*c)) line.colour = *rgb;
    // Any other weight stores false rather than leaving the field unset, so it also turns off the
    // bold of the first title.
    if (const Value* w = optionWithin(attrs, "weight")) line.bold = upperText(ctx.word(w)) == "BOLD";
    if (const Value* st = optionWithin(attrs, "style")) line.italic = upperText(ctx.word(st)) == "ITALIC";
    if (const Value* size = optionWithin(attrs, "size")) {
        const double px = pixels(*size, 0);
        // A size of zero or one that gives no length keeps the earlier setting; 2 px becomes 4 and
        // 100 px becomes 48.
        if (px > 0) line.size = std::clamp(px, 4.0, 48.0);
    }
    if (const Value* family = optionWithin(attrs, "family")) line.family = fontFace(ctx.word(family));
}

// An unset field means the line asked for nothing, so the base value stays.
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
    // Any alignment other than left or right, including none, is centred on the area with the
    // base's anchor.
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

void PageTexts::drawTitles(const Statement& graph, const json* record, Box& area) {
    fig_.part = "titles";
    const auto lines = recordTexts(graph, record, "titles", Keyword::EntryTitle);
    if (lines.empty()) return;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TextStyle st;
        // The first title is larger and bold by default; its textattrs= can still override both.
        st.size = i == 0 ? 14 : 11;
        st.bold = i == 0;
        st.colour = styleElement("GraphLabelText")->color;
        st = lineStyle(lines[i], st);
        // A title wider than the graph wraps between words.
        const std::string text = displayText(lines[i].text);
        for (const std::string& piece : wrapText(text, st, area.w)) {
            // The top moves down as the height shrinks, so the bottom edge stays put. At size 14 a
            // piece takes 18.9 px and its text sits 4.2 px above the new top.
            area.y += st.size * 1.35;
            area.h -= st.size * 1.35;
            // The piece carries no settings of its own because st already includes the line's.
            if (!piece.empty()) placeText({piece, lines[i].halign, {}, {}, {}, {}, {}}, area, area.y - st.size * 0.3, st);
        }
        if (text.empty()) {
            area.y += st.size * 1.35;
            area.h -= st.size * 1.35;
        }
    }
    area.y += 4;
    area.h -= 4;
}

void PageTexts::drawFootnotes(const Statement& graph, const json* record, Box& area) {
    fig_.part = "footnotes";
    const auto lines = recordTexts(graph, record, "footnotes", Keyword::EntryFootnote);
    if (lines.empty()) return;
    TextStyle base;
    base.size = 9;
    base.colour = styleElement("GraphValueText")->color;
    double y = area.y + area.h;
    // Lines, and the pieces within each, are walked last to first because y climbs from the bottom
    // edge; they still read in order from the top.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const TextStyle st = lineStyle(*it, base);
        const std::string text = displayText(it->text);
        // An empty footnote becomes one empty piece, so it draws nothing but still takes a line's
        // height.
        const std::vector<std::string> pieces = text.empty() ? std::vector<std::string>{""} : wrapText(text, st, area.w);
        for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
            if (!piece->empty()) placeText({*piece, it->halign, {}, {}, {}, {}, {}}, area, y - 2, st);
            y -= st.size * 1.4;
        }
    }
    // With the area at y 0 and 300 high, one footnote of size 9 is written at 298, y climbs 12.6
    // to 287.4, and 285.4 px of height remain.
    area.h = y - area.y - 2;
}

}  // namespace minihost::output::draw::drawer
