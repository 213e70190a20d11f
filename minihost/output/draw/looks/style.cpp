/*
 * Turns the style options of a graph template into the StyleElement values that the drawing works
 * with. readGraphStyles comes first and gathers the graph's own colours, symbols, patterns and
 * character markers; once a DrawingState points at the result, groupStyle and styleElement give
 * looks that take it into account. applyAttrs and applyAttrMembers then lay a statement's
 * attribute list over such a look and note the members they use in the state's log. A look carries
 * both a symbol name and the glyph found for it, so resolveSymbol has to run after each change of
 * the name. unknownMarkerSymbols stands apart: it only checks the names a graph uses.
 */
#include "minihost/output/draw/looks/style.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <functional>

#include "minihost/output/colour/colours.h"
#include "minihost/output/draw/values/display_text.h"
#include "minihost/output/draw/looks/drawing_state.h"
#include "minihost/output/draw/looks/marker_shape.h"
#include "minihost/support/text_util.h"
#include "zor/spelling.h"

namespace minihost::output::draw {

namespace {

std::string upper(std::string_view s) { return support::upperCase(s); }

// Our palette for GraphData1-12: colour of lines and markers, a lighter fill of the same hue,
// and the marker symbol each group takes.
struct DataEntry {
    uint32_t color;
    uint32_t fill;
    const char* symbol;
};
// The symbols repeat after seven entries, so groups 1 and 8 are both circles and only their
// colours tell them apart.
constexpr DataEntry kData[12] = {
    {0x2A5CAA, 0x8FAADC, "circle"},   {0xC0392B, 0xE59A92, "plus"},      {0x2E8B57, 0x8FCBA8, "x"},
    {0x7D3C98, 0xC3A0D3, "triangle"}, {0xD4880F, 0xF0C584, "square"},    {0x1B9AAA, 0x8DCFD7, "asterisk"},
    {0x7F6A4D, 0xC4B59F, "diamond"},  {0xC2457F, 0xE6A6C4, "circle"},    {0x4D5D6E, 0xA7B1BC, "plus"},
    {0x8C8C1A, 0xCFCF86, "x"},        {0x3B3B98, 0x9D9DD0, "triangle"},  {0xB5651D, 0xDDB28C, "square"},
};

// Names are held in upper case, because styleElement compares them with an upper-cased name.
struct NamedElement {
    const char* name;
    StyleElement style;
};

// A named element's look: colours, line thickness and pattern (circles of 7 pixels).
StyleElement element(uint32_t color, uint32_t fill, double thickness, const char* dash) {
    StyleElement e;
    e.color = color;
    e.fill = fill;
    e.thickness = thickness;
    e.dash = dash;
    return e;
}

const NamedElement* namedElements(std::size_t& count) {
    static const NamedElement kNamed[] = {
        {"GRAPHFIT", element(0x1F3A68, 0x1F3A68, 2, "")},
        {"GRAPHFIT2", element(0x8B1A1A, 0x8B1A1A, 2, "6 3")},
        {"GRAPHCONFIDENCE", element(0x7F9CC8, 0xBFD0E8, 1, "")},
        {"GRAPHCONFIDENCE2", element(0xC89A7F, 0xE8D3BF, 1, "")},
        {"GRAPHPREDICTIONLIMITS", element(0x5A6F8C, 0xDDE4EE, 1, "6 3")},
        {"GRAPHAXISLINES", element(0x404040, 0xFFFFFF, 1, "")},
        {"GRAPHVALUETEXT", element(0x303030, 0xFFFFFF, 1, "")},
        {"GRAPHLABELTEXT", element(0x202020, 0xFFFFFF, 1, "")},
        {"GRAPHDATATEXT", element(0x303030, 0xFFFFFF, 1, "")},
        {"GRAPHBACKGROUND", element(0xFFFFFF, 0xFFFFFF, 1, "")},
        {"GRAPHWALLS", element(0x404040, 0xF3F5F8, 1, "")},
        {"GRAPHOUTLINES", element(0x404040, 0xFFFFFF, 1, "")},
        {"GRAPHREFERENCE", element(0x808080, 0xFFFFFF, 1, "")},
        {"GRAPHGRIDLINES", element(0xC9CED6, 0xFFFFFF, 1, "")},
        {"GRAPHMINORGRIDLINES", element(0xE0E3E8, 0xFFFFFF, 1, "")},
        {"GRAPHERROR", element(0x202020, 0x202020, 1, "")},
    };
    count = sizeof kNamed / sizeof kNamed[0];
    return kNamed;
}

// The hatch each group takes when the graph gives none.
constexpr const char* kFillPatterns[] = {"R1", "X1", "L1", "R3", "X3", "L3"};

// Null for an empty list, which lets the caller keep its default. Otherwise the list wraps round:
// index 5 in a list of three gives entry 2. The pointer is into the list and holds only while the
// list is unchanged.
template <typename T>
const T* cycled(const std::vector<T>& list, std::size_t index) {
    return list.empty() ? nullptr : &list[index % list.size()];
}

// Lengths become pixels at 96 to the inch, so 12pt is 16. A number in another unit or in none
// passes through as it is, which is why pixels() sorts out percentages beforehand.
double lengthIn(double v, tmpl::Unit unit) {
    switch (unit) {
        case tmpl::Unit::In: return v * 96;
        case tmpl::Unit::Cm: return v * 96 / 2.54;
        case tmpl::Unit::Mm: return v * 96 / 25.4;
        case tmpl::Unit::Pt: return v * 96 / 72;
        default: return v;
    }
}

}  // namespace

// `index` counts from 0 and wraps at 12, so group 12 looks like group 0 unless the graph's lists
// say otherwise. Each list of the graph wraps at its own length: two colours and three symbols
// give six different pairs before the looks repeat.
StyleElement groupStyle(const DrawingState& state, std::size_t index) {
    const DataEntry& e = kData[index % 12];
    StyleElement s;
    s.color = e.color;
    s.fill = e.fill;
    s.symbol = e.symbol;
    s.thickness = 1.5;
    s.fillPattern = kFillPatterns[index % std::size(kFillPatterns)];
    if (const GraphStyles* g = state.graphStyles()) {
        // The graph's data colours replace the fill, its contrast colours the colour of lines and
        // markers. A graph that gives only one of the lists keeps the built-in palette for the
        // other.
        if (auto c = cycled(g->colors, index)) s.fill = *c;
        if (auto c = cycled(g->contrastColors, index)) s.color = *c;
        if (auto v = cycled(g->symbols, index)) s.symbol = *v;
        if (auto v = cycled(g->dashes, index)) s.dash = *v;
        if (auto v = cycled(g->fillPatterns, index)) s.fillPattern = *v;
        // Has to follow the choice of symbol above. A built-in symbol is looked up as well, since
        // the graph may define a character under that same name.
        resolveSymbol(state, s);
    }
    return s;
}

std::optional<StyleElement> styleElement(const DrawingState& state, std::string_view name) {
    const std::string u = upper(name);
    // One to three characters must follow "GRAPHDATA", which also keeps k small. GraphData13 gives
    // k = 13, index 12, and so the first palette entry again. Longer names fall through to the
    // table below and are not found there.
    if (u.rfind("GRAPHDATA", 0) == 0 && u.size() > 9 && u.size() < 13) {
        int k = 0;
        for (char c : u.substr(9)) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            k = k * 10 + (c - '0');
        }
        // Zero is refused because k - 1 would wrap to a huge index once converted to an unsigned
        // size.
        if (k < 1) return std::nullopt;
        return groupStyle(state, static_cast<std::size_t>(k - 1));
    }
    std::size_t count = 0;
    const NamedElement* named = namedElements(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (u != named[i].name) continue;
        StyleElement e = named[i].style;
        const GraphStyles* g = state.graphStyles();
        // Both colours change, so the background comes out the same whichever of the two a caller
        // reads.
        if (u == "GRAPHBACKGROUND" && g && g->background) e.fill = e.color = *g->background;
        return e;
    }
    return std::nullopt;
}

std::string svgColour(uint32_t rgb) {
    char buffer[16];
    // The mask keeps the result to six digits; bits above the lowest 24 would otherwise lengthen
    // it.
    std::snprintf(buffer, sizeof buffer, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return buffer;
}

std::optional<uint32_t> colourOf(const DrawingState& state, const tmpl::Value& value) {
    using tmpl::ValueKind;
    switch (value.kind) {
        case ValueKind::Colour: return value.rgb;
        case ValueKind::Identifier:
        case ValueKind::String: {
            if (auto c = parseColour(value.text)) return (uint32_t(c->r) << 16) | (uint32_t(c->g) << 8) | c->b;
            // A bare word is tried as a colour first and as a style element second, so a colour
            // name wins over an element. A quoted string is only ever a colour.
            if (value.kind == ValueKind::Identifier)
                if (auto e = styleElement(state, value.text)) return e->color;
            return std::nullopt;
        }
        case ValueKind::StyleRef: {
            auto e = styleElement(state, value.text);
            if (!e) return std::nullopt;
            // The part of the reference that names the attribute decides: with "FILL" anywhere in
            // it the element's fill is taken, otherwise its line colour.
            const std::string attr = upper(value.aux);
            if (attr.find("FILL") != std::string::npos) return e->fill;
            return e->color;
        }
        case ValueKind::Call:
            if (auto e = styleElement(state, value.text)) return e->color;
            return std::nullopt;
        default: return std::nullopt;
    }
}

namespace {

// The line patterns with names, by the number that stands for each, as dash arrays.
struct NamedPattern {
    int number;
    const char* name;
    const char* dash;
};
constexpr NamedPattern kNamedPatterns[] = {
    {1, "SOLID", ""},
    {2, "SHORTDASH", "4 3"},
    {4, "MEDIUMDASH", "8 4"},
    {5, "LONGDASH", "14 5"},
    {8, "MEDIUMDASHSHORTDASH", "8 3 4 3"},
    {14, "DASHDASHDOT", "8 3 8 3 2 3"},
    {15, "DASHDOTDOT", "6 3 2 3 2 3"},
    {20, "DASH", "6 3"},
    {26, "LONGDASHSHORTDASH", "14 4 4 4"},
    {34, "DOT", "2 3"},
    {35, "THINDOT", "1 2"},
    {41, "SHORTDASHDOT", "4 3 2 3"},
    {42, "MEDIUMDASHDOTDOT", "8 3 2 3 2 3"},
};

}  // namespace

// An empty result means a solid line. Numbers are cut to whole ones first, so 4.7 counts as 4, and
// those up to 1 are solid.
std::string dashOf(const DrawingState& state, const tmpl::Value& value) {
    if (value.kind == tmpl::ValueKind::Number) {
        const int k = static_cast<int>(value.number);
        if (k <= 1) return "";
        for (const NamedPattern& p : kNamedPatterns)
            if (p.number == k) return p.dash;
        // The numbers without a name: dashes of their own, cycled.
        static const char* const kDashes[] = {"6 3", "2 2", "8 3 2 3", "10 4", "4 4", "8 2 2 2 2 2"};
        // k is at least 2 here, so the index cannot be negative. For example, 3 gives entry 1, "2
        // 2", and 6 gives entry 4, "4 4".
        return kDashes[(k - 2) % 6];
    }
    if (value.kind == tmpl::ValueKind::StyleRef) {
        if (auto e = styleElement(state, value.text)) return e->dash;
        return "";
    }
    const std::string u = upper(value.text);
    if (u.empty()) return "";
    for (const NamedPattern& p : kNamedPatterns)
        if (u == p.name) return p.dash;
    // A word that is not in the table still gets a broken line: dotted if it contains "DOT",
    // dashed otherwise.
    if (u.find("DOT") != std::string::npos) return "2 3";
    return "6 3";
}

double pixels(const tmpl::Value& value, double fallback) {
    if (value.kind == tmpl::ValueKind::Number) {
        // There is no length here to take a percentage of, so the fallback stands, as it does for
        // values that are not numbers.
        if (value.unit == tmpl::Unit::Pct || value.unit == tmpl::Unit::Percent) return fallback;
        return lengthIn(value.number, value.unit);
    }
    return fallback;
}

namespace {

// The members of an attribute list (Color=, Symbol=, Transparency= ...) on top of `base`.
StyleElement applyMembers(const DrawingState& state, StyleElement base, const std::vector<tmpl::Item>& items, bool colourIsFill) {
    using tmpl::ValueKind;
    // Members are applied in the order written, so a later one overrides an earlier one of the
    // same name. A value that cannot be used leaves the base's setting alone.
    for (const tmpl::Item& item : items) {
        if (!item.isOption()) continue;
        const std::string n = upper(item.name);
        const tmpl::Value& v = item.value;
        if (n == "COLOR") {
            // `colourIsFill` sends Color= to the fill, for shapes that are areas; Transparency=
            // below follows the same switch. ContrastColor= goes to the line colour either way.
            if (auto c = colourOf(state, v)) (colourIsFill ? base.fill : base.color) = *c;
        } else if (n == "CONTRASTCOLOR") {
            if (auto c = colourOf(state, v)) base.color = *c;
        } else if (n == "SYMBOL") {
            if (v.kind == ValueKind::Identifier || v.kind == ValueKind::String) {
                std::string s = v.text;
                for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                base.symbol = s;
                // The glyph in `base` belongs to the symbol it had before; without this the old
                // character would be drawn under the new name.
                resolveSymbol(state, base);
            }
        } else if (n == "TRANSPARENCY") {
            // Opacity is stored, not transparency: 0.3 becomes an alpha of 0.7, and values outside
            // 0 to 1 are held to that range.
            if (v.kind == ValueKind::Number) (colourIsFill ? base.fillAlpha : base.alpha) = 1 - std::clamp(v.number, 0.0, 1.0);
        } else if (n == "SIZE") {
            // The base's size is the fallback, so a percentage leaves it as it was apart from the
            // bound.
            if (v.kind == ValueKind::Number) base.markerSize = boundedSize(pixels(v, base.markerSize), kMaxMarkerSize);
            else if (v.kind == ValueKind::StyleRef)
                if (auto e = styleElement(state, v.text)) base.markerSize = e->markerSize;
        } else if (n == "THICKNESS") {
            if (v.kind == ValueKind::Number) base.thickness = boundedSize(pixels(v, base.thickness), kMaxLineWidth);
            else if (v.kind == ValueKind::StyleRef)
                if (auto e = styleElement(state, v.text)) base.thickness = e->thickness;
        } else if (n == "PATTERN") {
            base.dash = dashOf(state, v);
        } else {
            // Skips the note below, so a member unknown here stays unread in the log. A known
            // member is noted even when its value was of no use.
            continue;
        }
        state.noteOptionRead(item);
    }
    return base;
}

}  // namespace

// Takes three forms: the name of a style element, which replaces the whole of `base`; an element
// with members in brackets, which are applied on top of it; and a plain list, applied to `base`
// itself. Null attributes or an unknown element name leave `base` as it is, though the members of
// a call still apply.
StyleElement applyAttrs(const DrawingState& state, StyleElement base, const tmpl::Value* attrs, bool colourIsFill) {
    if (!attrs) return base;
    using tmpl::ValueKind;
    const std::vector<tmpl::Item>* items = nullptr;
    if (attrs->kind == ValueKind::Identifier || attrs->kind == ValueKind::Call || attrs->kind == ValueKind::StyleRef) {
        if (auto e = styleElement(state, attrs->text)) {
            // The copy is kept because a reference to one attribute must change just that
            // attribute, while the line below overwrites everything.
            const StyleElement keep = base;
            base = *e;
            if (attrs->kind == ValueKind::StyleRef) {
                // One attribute of an element given for the whole set (e.g. lineattrs=GraphFit:...).
                base = keep;
                if (upper(attrs->aux).find("THICK") != std::string::npos) base.thickness = e->thickness;
                else if (upper(attrs->aux).find("PATTERN") != std::string::npos) base.dash = e->dash;
                else base.color = e->color;
            }
        }
        if (attrs->kind == ValueKind::Call) items = &attrs->items;
    } else if (attrs->kind == ValueKind::List) {
        items = &attrs->items;
    }
    // A bare name or a reference has no members and is finished here.
    if (!items) return base;
    return applyMembers(state, std::move(base), *items, colourIsFill);
}

// Unlike applyAttrs, this ignores the element a call names and applies just its members, so `base`
// is never replaced as a whole. Attributes given as a bare name or a reference change nothing.
StyleElement applyAttrMembers(const DrawingState& state, StyleElement base, const tmpl::Value* attrs, bool colourIsFill) {
    if (!attrs || (attrs->kind != tmpl::ValueKind::List && attrs->kind != tmpl::ValueKind::Call)) return base;
    return applyMembers(state, std::move(base), attrs->items, colourIsFill);
}

// Both forms, a hex string or a Greek letter's name, are brought to hex digits and then turned
// into text by the same escape that display texts use. The result is empty when the value names no
// character, and readGraphStyles then drops the marker.
std::string symbolCharText(const tmpl::Value& value) {
    std::string hex;
    if (value.kind == tmpl::ValueKind::HexString) {
        hex = value.text;
    } else if (value.kind == tmpl::ValueKind::Identifier) {
        // Greek letters in alphabet order; a "_u" ending asks for the capital.
        static constexpr const char* kLetters[] = {"ALPHA", "BETA",    "GAMMA", "DELTA", "EPSILON", "ZETA",
                                                   "ETA",   "THETA",   "IOTA",  "KAPPA", "LAMBDA",  "MU",
                                                   "NU",    "XI",      "OMICRON", "PI",  "RHO",     "SIGMA",
                                                   "TAU",   "UPSILON", "PHI",   "CHI",   "PSI",     "OMEGA"};
        std::string name = upper(value.text);
        // Something must stand before the ending, so "_u" alone is not cut to an empty name.
        const bool capital = name.size() > 2 && name.compare(name.size() - 2, 2, "_U") == 0;
        if (capital) name.resize(name.size() - 2);
        // `i` is the letter's place counted from 0. Sigma is 17, past the gap, so its code is
        // 0x3B1 + 17 + 1 = 0x3C3, and the capital is 0x391 + 18 = 0x3A3.
        for (std::size_t i = 0; i < std::size(kLetters); ++i) {
            if (name != kLetters[i]) continue;
            // The letters after rho skip the final sigma's place (and its empty capital one).
            const unsigned code = (capital ? 0x391u : 0x3B1u) + static_cast<unsigned>(i) + (i >= 17 ? 1u : 0u);
            char digits[8];
            std::snprintf(digits, sizeof digits, "%04X", code);
            hex = digits;
        }
    }
    // The digits are pasted into an escape directive, where a quote or brace would end it early,
    // so nothing but one to six hex digits goes through.
    if (hex.empty() || hex.size() > 6 || !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return {};
    const std::string text = drawer::displayText("(*ESC*){unicode '" + hex + "'x}");
    // A "?" that comes from a code of zeros is no character and gives an empty text. With other
    // digits it is kept, since 003F really is a question mark.
    return text == "?" && hex.find_first_not_of('0') == std::string::npos ? std::string() : text;
}

// Clears the old glyph first, so a symbol without a character of its own goes back to its outline.
// The loop runs to the end, so of two definitions with the same name the later one wins.
void resolveSymbol(const DrawingState& state, StyleElement& st) {
    st.glyph.reset();
    const GraphStyles* g = state.graphStyles();
    if (!g) return;
    const std::string name = upper(st.symbol);
    for (const auto& [glyphName, glyph] : g->glyphs)
        if (glyphName == name) st.glyph = glyph;
}

// Returns, for each unknown name, the name as written, the closest known one in upper case, and
// the offset where it was first met.
std::vector<std::tuple<std::string, std::string, std::size_t>> unknownMarkerSymbols(const tmpl::Statement& graph) {
    std::vector<std::string> known;  // lower case
    std::vector<std::pair<std::string, std::size_t>> named;  // as written, and where
    for (const tmpl::Statement& c : graph.children)
        if (c.keyword == tmpl::Keyword::SymbolChar || c.keyword == tmpl::Keyword::SymbolImage)
            if (const tmpl::Value* name = c.option("name"); name && !name->text.empty()) known.push_back(name->text);
    for (std::string& k : known)
        for (char& ch : k) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    auto take = [&](const tmpl::Value& v, std::size_t at) {
        if ((v.kind == tmpl::ValueKind::Identifier || v.kind == tmpl::ValueKind::String) && !v.text.empty())
            named.emplace_back(v.text, at);
    };
    // SYMBOL= anywhere in an attribute list, however deep.
    std::function<void(const std::vector<tmpl::Item>&)> walk = [&](const std::vector<tmpl::Item>& items) {
        // Goes into the values of all items, options or not, because a SYMBOL= may sit in a list
        // inside another list.
        for (const tmpl::Item& item : items) {
            if (item.isOption() && upper(item.name) == "SYMBOL") take(item.value, item.offset);
            walk(item.value.items);
        }
    };
    tmpl::forEachStatement(graph, [&](const tmpl::Statement& s) { walk(s.items); });
    // No log is passed, so this check does not count as the drawing having read the option.
    if (const tmpl::Item* symbols = tmpl::findOption(graph.items, "datasymbols")) {
        const tmpl::Value& v = symbols->value;
        if (v.kind == tmpl::ValueKind::List) {
            // Names in the list are all reported at the offset of the option itself.
            for (const tmpl::Item& item : v.items)
                if (!item.isOption()) take(item.value, symbols->offset);
        } else {
            take(v, symbols->offset);
        }
    }
    // The candidates for a suggestion include the graph's own symbols, so a slip in one of those
    // names is matched too.
    std::vector<std::string> drawn = markerSymbolNames();
    drawn.insert(drawn.end(), known.begin(), known.end());
    std::vector<std::tuple<std::string, std::string, std::size_t>> out;
    for (const auto& [name, at] : named) {
        std::string lower = name;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        bool filled = false;
        // The view baseSymbol returns points into `lower`, which therefore has to be a named
        // string that lives through the test. The graph's own names are compared whole, with any
        // "filled" ending left on.
        if (isMarkerSymbol(baseSymbol(lower, filled)) || std::find(known.begin(), known.end(), lower) != known.end())
            continue;
        // A lambda could not capture a structured binding before C++20, hence the plain reference.
        // Names are compared as written, so two spellings that differ in case are listed
        // separately.
        const std::string& asked = name;
        if (std::any_of(out.begin(), out.end(), [&](const auto& o) { return std::get<0>(o) == asked; })) continue;
        out.emplace_back(name, upper(zor::spelling::closestWord(lower, drawn)), at);
    }
    return out;
}

// `reading` finds the options and logs them, while the plain state below gives names their
// meaning. A data colour written as GraphData2 is thus the built-in 0xC0392B, even if the graph
// redefines its second group.
GraphStyles readGraphStyles(const DrawingState& reading, const tmpl::Statement& graph) {
    // The graph's own looks are read against the built-in ones.
    const DrawingState state;
    GraphStyles g;
    // A single value is treated as a list of one. A missing option leaves the list empty, and
    // groupStyle then keeps its own default.
    auto each = [&](const char* option, auto&& take) {
        const tmpl::Value* v = reading.option(graph, option);
        if (!v) return;
        if (v->kind != tmpl::ValueKind::List) return take(*v);
        for (const tmpl::Item& item : v->items)
            if (!item.isOption()) take(item.value);
    };
    each("datacolors", [&](const tmpl::Value& v) {
        // Colours that cannot be read are dropped and the rest move up: if the second of three is
        // unreadable, the second group takes the third colour.
        if (auto c = colourOf(state, v)) g.colors.push_back(*c);
    });
    each("datacontrastcolors", [&](const tmpl::Value& v) {
        if (auto c = colourOf(state, v)) g.contrastColors.push_back(*c);
    });
    each("datasymbols", [&](const tmpl::Value& v) {
        std::string name = v.text;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!name.empty()) g.symbols.push_back(std::move(name));
    });
    each("datalinepatterns", [&](const tmpl::Value& v) { g.dashes.push_back(dashOf(state, v)); });
    each("datafillpatterns", [&](const tmpl::Value& v) {
        if (!v.text.empty()) g.fillPatterns.push_back(upper(v.text));
    });
    if (const tmpl::Value* v = reading.option(graph, "backgroundcolor")) g.background = colourOf(state, *v);
    for (const tmpl::Statement& c : graph.children) {
        const tmpl::Value* name = reading.option(c, "name");
        if (!name || name->text.empty()) continue;
        // The pair of option and statement is recorded once for the graph, but the option's text
        // and place are recorded at each call that finds it. The "=" is cut off because options
        // are looked up by their bare name.
        auto notDrawn = [&](const char* option, const char* statement) {
            const std::pair<std::string, std::string> entry{option, statement};
            if (std::find(g.optionsNotDrawn.begin(), g.optionsNotDrawn.end(), entry) == g.optionsNotDrawn.end())
                g.optionsNotDrawn.push_back(entry);
            std::string name(option);
            if (!name.empty() && name.back() == '=') name.pop_back();
            const tmpl::Item* item = reading.findOption(c, name);
            if (item) g.optionsLeftOut.push_back({{name}, tmpl::toText(item->value), statement, item->offset});
        };
        // Markers from image files are drawn as circles.
        if (c.keyword == tmpl::Keyword::SymbolImage) {
            // No glyph is stored for an image, so resolveSymbol finds none under its name.
            g.images.push_back(upper(name->text));
            notDrawn("IMAGE=", "SymbolImage");
        }
        if (c.keyword != tmpl::Keyword::SymbolChar || !reading.option(c, "char")) continue;
        SymbolGlyph glyph;
        glyph.text = symbolCharText(*reading.option(c, "char"));
        if (glyph.text.empty()) continue;
        auto number = [&](const char* option, double fallback) {
            // Infinite and NaN values are turned away here because std::clamp would let a NaN
            // through.
            const tmpl::Value* v = reading.option(c, option);
            return v && v->kind == tmpl::ValueKind::Number && std::isfinite(v->number) ? v->number : fallback;
        };
        // Bounded so that no option makes a marker cost without bound (kMaxMarkerSize holds the size).
        glyph.scale = std::clamp(number("scale", 1), 0.0, 16.0);
        // The remainder keeps its sign: 450 becomes 90 and -450 becomes -90.
        glyph.rotate = std::fmod(number("rotate", 0), 360.0);
        // Offsets are fractions of the character's height, as markerReach multiplies them by it,
        // so the shift is at most one height each way.
        glyph.hOffset = std::clamp(number("hoffset", 0), -1.0, 1.0);
        glyph.vOffset = std::clamp(number("voffset", 0), -1.0, 1.0);
        const tmpl::Value* t = reading.option(c, "textattrs");
        // A style element's look (its size and colour) is left out: the character takes the marker's.
        if (t && t->kind != tmpl::ValueKind::List) notDrawn("TEXTATTRS=", "SymbolChar");
        if (t && (t->kind == tmpl::ValueKind::List || t->kind == tmpl::ValueKind::Call))
            for (const tmpl::Item& item : t->items) {
                if (!item.isOption()) continue;
                const std::string key = upper(item.name), value = upper(item.value.text);
                // Any weight other than bold, or style other than italic, switches the setting off
                // again, so the last one given counts.
                if (key == "WEIGHT") glyph.bold = value == "BOLD";
                else if (key == "STYLE") glyph.italic = value == "ITALIC";
                else if (key == "FAMILY") glyph.family = fontFace(item.value.text);
                else notDrawn("TEXTATTRS=", "SymbolChar");
                // Keys that are not drawn are noted as well, since notDrawn has already recorded
                // the option for them.
                reading.noteOptionRead(item);
            }
        // The upper-case name is what resolveSymbol compares with. The glyph is moved away here,
        // so nothing may use it afterwards.
        g.glyphs.emplace_back(upper(name->text), std::move(glyph));
    }
    return g;
}

}  // namespace minihost::output::draw
