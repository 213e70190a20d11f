// The texts of a page: titles along the top and footnotes along the bottom, as the renderer
// resolved them, each line in the look its statement's textattrs= gives. Also the line type and its look that insets share.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "minihost/output/draw/base/draw_box.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/context/panel_page.h"

namespace minihost::output::draw::drawer {

// One line of text: what it says, its halign= ("LEFT", "RIGHT", "CENTER" or "") and what the
// textattrs= of its statement set of its look.
struct TextLine {
    std::string text;
    std::string halign;
    std::optional<uint32_t> colour;
    std::optional<bool> bold, italic;
    std::optional<double> size;
    std::optional<std::string> family;  // one of our faces (fontFace)
    std::optional<uint32_t> background;  // a title's or footnote's backgroundcolor=: a band behind it
};

// Reads every textattrs= of `s` into `line` (the later ones over the earlier): color=,
// weight=, style=, size= and family=.
void lineAttrs(const DrawContext& ctx, TextLine& line, const tmpl::Statement& s);
// Reads one text attribute list (TextAttrs=(Color=red Size=9pt)) into `line`.
void textAttrsInto(const DrawContext& ctx, TextLine& line, const tmpl::Value* attrs);
// `base` with what the line sets of its look.
TextStyle lineStyle(const TextLine& line, TextStyle base);

class PageTexts {
public:
    PageTexts(const DrawContext& ctx, Figure& fig) : ctx_(ctx), fig_(fig) {}

    // The titles along the top of `area` (wrapped between words where wider), and the
    // footnotes along the bottom; `area` loses the room they take. `headings` null: none.
    void drawTitles(const PageHeadings* headings, Box& area);
    void drawFootnotes(const PageHeadings* headings, Box& area);

private:
    const DrawContext& ctx_;
    Figure& fig_;

    std::vector<TextLine> headingLines(const std::vector<PageHeading>& headings) const;
    void placeText(const TextLine& l, const Box& area, double y, const TextStyle& base);
};

}  // namespace minihost::output::draw::drawer
