/*
 * Reads the look of a text from template attributes and finds options in nested option lists.
 * textLookOf starts from defaults and replaces a setting when the attribute list has a member for
 * it. member looks at one level only, whereas optionWithin descends into the values. Both return
 * pointers into the caller's value tree, which must outlive them.
 */
#include "minihost/output/draw/text_look.h"

#include <algorithm>

#include "minihost/output/draw/style.h"

namespace minihost::output::draw {

namespace {

// Sizes a text attribute may ask for, in pixels.
constexpr double kSmallestText = 4, kLargestText = 72;

// A member of an attribute list (TextAttrs=(Size=14pt ...) or TextAttrs=GraphDataText(...)).
const tmpl::Value* member(const tmpl::Value* attrs, std::string_view name) {
    if (!attrs || (attrs->kind != tmpl::ValueKind::List && attrs->kind != tmpl::ValueKind::Call)) return nullptr;
    const tmpl::Value* found = nullptr;
    for (const tmpl::Item& item : attrs->items)
        if (item.isOption() && tmpl::equalsIgnoreCase(item.name, name)) found = &item.value;
    // The last of several members with the same name wins.
    return found;
}

}  // namespace

TextStyle textLookOf(const DrawContext& ctx, const tmpl::Value* attrs, uint32_t colour) {
    TextStyle st;
    st.size = 8;
    st.colour = colour;
    if (const tmpl::Value* size = member(attrs, "size")) {
        // The fallback 0 marks a size without a pixel length, such as a percentage, and keeps the
        // default 8. Otherwise 18pt gives 24, and 100 is held to 72.
        const double px = pixels(*size, 0);
        if (px > 0) st.size = std::clamp(px, kSmallestText, kLargestText);
    }
    if (const tmpl::Value* w = member(attrs, "weight")) st.bold = upperText(ctx.word(w)) == "BOLD";
    if (const tmpl::Value* slant = member(attrs, "style")) st.italic = upperText(ctx.word(slant)) == "ITALIC";
    if (const tmpl::Value* family = member(attrs, "family")) st.family = fontFace(ctx.word(family));
    return st;
}

const tmpl::Value* optionWithin(const tmpl::Value* opts, std::string_view name) {
    if (!opts) return nullptr;
    const tmpl::Value* found = nullptr;
    for (const tmpl::Item& item : opts->items) {
        // A matching option is taken whole and its value is not searched. The last match in
        // reading order wins, even if it is nested deeper than an earlier one.
        if (item.isOption() && tmpl::equalsIgnoreCase(item.name, name)) found = &item.value;
        else if (const tmpl::Value* inner = optionWithin(&item.value, name)) found = inner;
    }
    return found;
}

}  // namespace minihost::output::draw
