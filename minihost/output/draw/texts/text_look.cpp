#include "minihost/output/draw/texts/text_look.h"

#include <algorithm>
#include <vector>

#include "minihost/output/draw/looks/style.h"

namespace minihost::output::draw {

namespace {

// Sizes a text attribute may ask for, in pixels.
constexpr double kSmallestText = 4, kLargestText = 72;

// A member of an attribute list (TextAttrs=(Size=14pt ...) or TextAttrs=GraphDataText(...)).
const tmpl::Value* member(const DrawingState& ctx, const tmpl::Value* attrs, std::string_view name) {
    if (!attrs || (attrs->kind != tmpl::ValueKind::List && attrs->kind != tmpl::ValueKind::Call)) return nullptr;
    const tmpl::Item* found = ctx.findOption(attrs->items, name);
    return found ? &found->value : nullptr;
}

// The last option `name` met among `items` and the lists they hold, with the lists it was
// found in (outermost first).
const tmpl::Item* within(const std::vector<tmpl::Item>& items, std::string_view name,
                         std::vector<const std::vector<tmpl::Item>*>& path) {
    const tmpl::Item* found = nullptr;
    std::vector<const std::vector<tmpl::Item>*> inner;
    for (const tmpl::Item& item : items) {
        if (item.isOption() && tmpl::equalsIgnoreCase(item.name, name)) {
            found = &item;
            path.clear();
        } else if (const tmpl::Item* deeper = within(item.value.items, name, inner)) {
            found = deeper;
            path = inner;
        }
        inner.clear();
    }
    if (found) path.insert(path.begin(), &items);
    return found;
}

// Sets on `st` what the members of `attrs` give: Size= (bounded), Weight=, Style= and Family=.
void applyTextMembers(const DrawContext& ctx, const tmpl::Value* attrs, TextStyle& st) {
    if (const tmpl::Value* size = member(ctx, attrs, "size")) {
        const double px = pixels(*size, 0);
        if (px > 0) st.size = std::clamp(px, kSmallestText, kLargestText);
    }
    if (const tmpl::Value* w = member(ctx, attrs, "weight")) st.bold = upperText(ctx.word(w)) == "BOLD";
    if (const tmpl::Value* slant = member(ctx, attrs, "style")) st.italic = upperText(ctx.word(slant)) == "ITALIC";
    if (const tmpl::Value* family = member(ctx, attrs, "family")) st.family = fontFace(ctx.word(family));
}

}  // namespace

TextStyle textLookOf(const DrawContext& ctx, const tmpl::Value* attrs, uint32_t colour) {
    TextStyle st;
    st.size = 8;
    st.colour = colour;
    applyTextMembers(ctx, attrs, st);
    return st;
}

TextStyle textLookOver(const DrawContext& ctx, const tmpl::Value* attrs, TextStyle base) {
    if (!attrs) return base;
    StyleElement colour;
    colour.color = base.colour;
    base.colour = applyAttrs(ctx, colour, attrs).color;
    applyTextMembers(ctx, attrs, base);
    return base;
}

std::optional<TextStyle> labelLookOf(const DrawContext& ctx, const tmpl::Statement& s, std::string_view option,
                                     const StyleElement& base) {
    const tmpl::Value* attrs = ctx.option(s, option);
    if (!attrs) return std::nullopt;
    return textLookOf(ctx, attrs, applyAttrs(ctx, base, attrs).color);
}

std::optional<TextStyle> dataLabelLook(const DrawContext& ctx, const tmpl::Statement& s) {
    const StyleElement text = *styleElement(ctx, "GraphDataText");
    if (std::optional<TextStyle> look = labelLookOf(ctx, s, "datalabelattrs", text)) return look;
    return labelLookOf(ctx, s, "barlabelattrs", text);
}

std::optional<TextStyle> segmentLabelLook(const DrawContext& ctx, const tmpl::Statement& s) {
    return labelLookOf(ctx, s, "segmentlabelattrs", *styleElement(ctx, "GraphDataText"));
}

const tmpl::Value* optionWithin(const DrawingState& ctx, const tmpl::Value* opts, std::string_view name) {
    if (!opts) return nullptr;
    // The lists looked into and the option taken are noted for what the drawing leaves out.
    ctx.noteItemsAsked(opts->items);
    std::vector<const std::vector<tmpl::Item>*> path;
    const tmpl::Item* found = within(opts->items, name, path);
    if (!found) return nullptr;
    for (const std::vector<tmpl::Item>* list : path) ctx.noteItemsAsked(*list);
    ctx.noteOptionRead(*found);
    return &found->value;
}

}  // namespace minihost::output::draw
