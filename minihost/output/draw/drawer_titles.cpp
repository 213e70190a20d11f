/*
 * Puts the title lines at the top of a drawing area and the footnote lines at its bottom,
 * shrinking the caller's box by the room they take. Both get their lines from recordTexts, then
 * hand each non-empty one to placeText, which turns its alignment into an anchor and an x. Titles
 * move the top edge and leave the bottom where it was, so the two can run in either order, but
 * what is laid out in the rest of the box must come after both.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "minihost/output/draw/graph_drawer_impl.h"

namespace minihost::output::draw::drawer {

using nlohmann::json;
using tmpl::Keyword;
using tmpl::LayoutKind;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;

std::vector<GraphDrawer::Line> GraphDrawer::recordTexts(const char* key, Keyword keyword) const {
    std::vector<Line> lines;
    // An array in the record wins even when empty: the template's statements are then not
    // consulted.
    if (in_.record && in_.record->contains(key) && (*in_.record)[key].is_array()) {
        for (const json& t : (*in_.record)[key]) {
            Line l;
            if (t.contains("text") && t["text"].is_string()) l.text = t["text"].get<std::string>();
            if (t.contains("options") && t["options"].contains("halign") && t["options"]["halign"].is_string())
                l.halign = upperText(t["options"]["halign"].get<std::string>());
            // An entry without a string text is kept as an empty line, so it still takes up its
            // row.
            lines.push_back(std::move(l));
        }
        return lines;
    }
    tmpl::forEachStatement(*graph_, [&](const Statement& s) {
        if (s.keyword != keyword) return;
        Line l;
        // Only items before the slash make up the text, joined with nothing added between them.
        const std::size_t end = s.hasSlash() ? s.slashAt : s.items.size();
        for (std::size_t k = 0; k < end; ++k)
            if (!s.items[k].isOption()) l.text += ctx_.word(&s.items[k].value);
        l.halign = upperText(ctx_.word(s.option("halign")));
        lines.push_back(std::move(l));
    });
    return lines;
}

void GraphDrawer::placeText(const Line& l, const Box& area, double y, const TextStyle& base) {
    TextStyle st = base;
    // Any other alignment, or none, centres x and keeps the anchor of `base`, which must then be
    // the middle one.
    double x = area.x + area.w / 2;
    if (l.halign == "LEFT") {
        st.anchor = Anchor::Start;
        x = area.x;
    } else if (l.halign == "RIGHT") {
        st.anchor = Anchor::End;
        x = area.x + area.w;
    }
    fig_.text(x, y, displayText(l.text), st);
}

void GraphDrawer::drawTitles(Box& area) {
    fig_.part = "titles";
    const auto lines = recordTexts("titles", Keyword::EntryTitle);
    if (lines.empty()) return;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TextStyle st;
        st.size = i == 0 ? 14 : 11;
        st.bold = i == 0;
        st.colour = styleElement("GraphLabelText")->color;
        // The first line takes 14 * 1.35 = 18.9 px, and its baseline stands 14 * 0.3 = 4.2 px
        // above the new top edge.
        area.y += st.size * 1.35;
        area.h -= st.size * 1.35;
        if (!lines[i].text.empty()) placeText(lines[i], area, area.y - st.size * 0.3, st);
    }
    area.y += 4;
    area.h -= 4;
}

void GraphDrawer::drawFootnotes(Box& area) {
    fig_.part = "footnotes";
    const auto lines = recordTexts("footnotes", Keyword::EntryFootnote);
    if (lines.empty()) return;
    TextStyle st;
    st.size = 9;
    st.colour = styleElement("GraphValueText")->color;
    double y = area.y + area.h;
    // Stacked upwards from the bottom edge, so the last footnote is placed first and the reading
    // order holds.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (!it->text.empty()) placeText(*it, area, y - 2, st);
        y -= st.size * 1.4;
    }
    // Two footnotes take 2 * 12.6 + 2 = 27.2 px off the height.
    area.h = y - area.y - 2;
}

}  // namespace minihost::output::draw::drawer
