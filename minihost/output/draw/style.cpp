/*
 * Resolves the style parts of template values into a concrete look: colour, fill, marker symbol,
 * sizes and dash. Element names go through styleElement, which finds either a numbered group in a
 * twelve-entry palette or an entry in a fixed table of names. The colour, dash and attribute
 * functions all call it when a value names an element. applyAttrs ties them together: it starts
 * from the caller's look, lays a named element over it, then applies the listed options in order.
 * The tables are constant, so no call affects a later one.
 */
#include "minihost/output/draw/style.h"

#include <cctype>
#include <cstdio>

#include "minihost/output/colours.h"

namespace minihost::output::draw {

namespace {

// Names are compared in upper case, so the literals they are tested against must be upper case
// too. The cast to unsigned char is needed because std::toupper is undefined for negative char
// values.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Our palette for GraphData1-12: colour of lines and markers, a lighter fill of the same hue,
// and the marker symbol each group takes.
struct DataEntry {
    uint32_t color;
    uint32_t fill;
    const char* symbol;
};
// The length 12 is repeated as the modulus in groupStyle, so the two must change together. Symbols
// come round sooner than colours: the first and eighth entries are both circles and differ only in
// colour.
constexpr DataEntry kData[12] = {
    {0x2A5CAA, 0x8FAADC, "circle"},   {0xC0392B, 0xE59A92, "plus"},      {0x2E8B57, 0x8FCBA8, "x"},
    {0x7D3C98, 0xC3A0D3, "triangle"}, {0xD4880F, 0xF0C584, "square"},    {0x1B9AAA, 0x8DCFD7, "asterisk"},
    {0x7F6A4D, 0xC4B59F, "diamond"},  {0xC2457F, 0xE6A6C4, "circle"},    {0x4D5D6E, 0xA7B1BC, "plus"},
    {0x8C8C1A, 0xCFCF86, "x"},        {0x3B3B98, 0x9D9DD0, "triangle"},  {0xB5651D, 0xDDB28C, "square"},
};

struct NamedElement {
    const char* name;
    StyleElement style;
};

// Each style lists line colour, fill, symbol, marker size, thickness and dash, in the order of
// StyleElement's fields. The table is a function-local static, so the returned pointer stays valid
// after the call.
const NamedElement* namedElements(std::size_t& count) {
    static const NamedElement kNamed[] = {
        {"GRAPHFIT", {0x1F3A68, 0x1F3A68, "circle", 7, 2, ""}},
        {"GRAPHFIT2", {0x8B1A1A, 0x8B1A1A, "circle", 7, 2, "6 3"}},
        {"GRAPHCONFIDENCE", {0x7F9CC8, 0xBFD0E8, "circle", 7, 1, ""}},
        {"GRAPHCONFIDENCE2", {0xC89A7F, 0xE8D3BF, "circle", 7, 1, ""}},
        {"GRAPHPREDICTIONLIMITS", {0x5A6F8C, 0xDDE4EE, "circle", 7, 1, "6 3"}},
        {"GRAPHAXISLINES", {0x404040, 0xFFFFFF, "circle", 7, 1, ""}},
        {"GRAPHVALUETEXT", {0x303030, 0xFFFFFF, "circle", 7, 1, ""}},
        {"GRAPHLABELTEXT", {0x202020, 0xFFFFFF, "circle", 7, 1, ""}},
        {"GRAPHDATATEXT", {0x303030, 0xFFFFFF, "circle", 7, 1, ""}},
        {"GRAPHBACKGROUND", {0xFFFFFF, 0xFFFFFF, "circle", 7, 1, ""}},
        {"GRAPHWALLS", {0x404040, 0xF3F5F8, "circle", 7, 1, ""}},
        {"GRAPHOUTLINES", {0x404040, 0xFFFFFF, "circle", 7, 1, ""}},
        {"GRAPHREFERENCE", {0x808080, 0xFFFFFF, "circle", 7, 1, ""}},
        {"GRAPHGRIDLINES", {0xC9CED6, 0xFFFFFF, "circle", 7, 1, ""}},
        {"GRAPHMINORGRIDLINES", {0xE0E3E8, 0xFFFFFF, "circle", 7, 1, ""}},
        {"GRAPHERROR", {0x202020, 0x202020, "circle", 7, 1, ""}},
    };
    count = sizeof kNamed / sizeof kNamed[0];
    return kNamed;
}

// At 96 pixels to the inch, 1in and 2.54cm both give 96 and 18pt gives 24. Other units come back
// unchanged, so percentages have to be turned away before this is called, as pixels does.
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

// Marker size and dash are not in the palette and keep the StyleElement defaults, 7 pixels and
// solid. Index 12 wraps to entry 0.
StyleElement groupStyle(std::size_t index) {
    const DataEntry& e = kData[index % 12];
    StyleElement s;
    s.color = e.color;
    s.fill = e.fill;
    s.symbol = e.symbol;
    s.thickness = 1.5;
    return s;
}

std::optional<StyleElement> styleElement(std::string_view name) {
    const std::string u = upper(name);
    // The length test allows one to three characters after the nine of GRAPHDATA. GRAPHDATATEXT
    // has thirteen characters, so it skips this branch and is found in the named table.
    if (u.rfind("GRAPHDATA", 0) == 0 && u.size() > 9 && u.size() < 13) {
        int k = 0;
        for (char c : u.substr(9)) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            // Three digits at most, so k cannot overflow. GRAPHDATA14 gives k = 14, index 13 and,
            // after the modulus, the look of GraphData2.
            k = k * 10 + (c - '0');
        }
        // Groups are numbered from 1; without this test 0 would turn into a huge unsigned index.
        if (k < 1) return std::nullopt;
        return groupStyle(static_cast<std::size_t>(k - 1));
    }
    std::size_t count = 0;
    const NamedElement* named = namedElements(count);
    for (std::size_t i = 0; i < count; ++i)
        if (u == named[i].name) return named[i].style;
    return std::nullopt;
}

std::string svgColour(uint32_t rgb) {
    // The mask keeps the number to six hex digits, so the text is seven characters plus the
    // terminator. 0xFF becomes #0000FF.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return buffer;
}

std::optional<uint32_t> colourOf(const tmpl::Value& value) {
    using tmpl::ValueKind;
    switch (value.kind) {
        case ValueKind::Colour: return value.rgb;
        case ValueKind::Identifier:
        case ValueKind::String: {
            // A colour reading is tried before an element name, so a word that is both counts as
            // the colour. Only an unquoted identifier falls back to an element; a quoted string
            // that is no colour gives nullopt.
            if (auto c = parseColour(value.text)) return (uint32_t(c->r) << 16) | (uint32_t(c->g) << 8) | c->b;
            if (value.kind == ValueKind::Identifier)
                if (auto e = styleElement(value.text)) return e->color;
            return std::nullopt;
        }
        case ValueKind::StyleRef: {
            auto e = styleElement(value.text);
            if (!e) return std::nullopt;
            const std::string attr = upper(value.aux);
            // Any attribute with FILL in its name picks the area colour; every other attribute
            // gives the line colour.
            if (attr.find("FILL") != std::string::npos) return e->fill;
            return e->color;
        }
        // Only the element named by the call counts here; the options in its parentheses are not
        // looked at.
        case ValueKind::Call:
            if (auto e = styleElement(value.text)) return e->color;
            return std::nullopt;
        default: return std::nullopt;
    }
}

std::string dashOf(const tmpl::Value& value) {
    if (value.kind == tmpl::ValueKind::Number) {
        // Patterns 0 and 1 are solid, 2 is the first dash in the table, and numbers past 7 cycle:
        // 8 gives (8 - 2) % 6 = 0, the same dash as 2.
        const int k = static_cast<int>(value.number);
        if (k <= 1) return "";
        static const char* const kDashes[] = {"6 3", "2 2", "8 3 2 3", "10 4", "4 4", "8 2 2 2 2 2"};
        return kDashes[(k - 2) % 6];
    }
    if (value.kind == tmpl::ValueKind::StyleRef) {
        if (auto e = styleElement(value.text)) return e->dash;
        return "";
    }
    const std::string u = upper(value.text);
    if (u.empty() || u == "SOLID") return "";
    // DOT is looked for first, so DASHDOT is drawn dotted; any other name that is not SOLID gets
    // the plain dash.
    if (u.find("DOT") != std::string::npos) return "2 2";
    return "6 3";
}

double pixels(const tmpl::Value& value, double fallback) {
    if (value.kind == tmpl::ValueKind::Number) {
        // A percentage has no length to refer to here, so the caller's fallback stands, as it does
        // for a value that is not a number.
        if (value.unit == tmpl::Unit::Pct || value.unit == tmpl::Unit::Percent) return fallback;
        return lengthIn(value.number, value.unit);
    }
    return fallback;
}

// With no attributes the base comes back unchanged. An unknown element name also leaves the base,
// but the options of a call are still applied on top of it.
StyleElement applyAttrs(StyleElement base, const tmpl::Value* attrs, bool colourIsFill) {
    if (!attrs) return base;
    using tmpl::ValueKind;
    const std::vector<tmpl::Item>* items = nullptr;
    if (attrs->kind == ValueKind::Identifier || attrs->kind == ValueKind::Call || attrs->kind == ValueKind::StyleRef) {
        if (auto e = styleElement(attrs->text)) {
            const StyleElement keep = base;
            base = *e;
            if (attrs->kind == ValueKind::StyleRef) {
                // One attribute of an element given for the whole set (e.g. lineattrs=GraphFit:...).
                base = keep;
                // Only one attribute is taken from the element, chosen by the words THICK or
                // PATTERN in the reference, with the line colour as the remaining case.
                if (upper(attrs->aux).find("THICK") != std::string::npos) base.thickness = e->thickness;
                else if (upper(attrs->aux).find("PATTERN") != std::string::npos) base.dash = e->dash;
                else base.color = e->color;
            }
        }
        if (attrs->kind == ValueKind::Call) items = &attrs->items;
    } else if (attrs->kind == ValueKind::List) {
        items = &attrs->items;
    }
    if (!items) return base;
    // Options are applied in order, so the later of two with the same name wins.
    for (const tmpl::Item& item : *items) {
        if (!item.isOption()) continue;
        const std::string n = upper(item.name);
        const tmpl::Value& v = item.value;
        if (n == "COLOR") {
            // A colour that cannot be resolved leaves the one already there.
            if (auto c = colourOf(v)) (colourIsFill ? base.fill : base.color) = *c;
        } else if (n == "CONTRASTCOLOR") {
            if (auto c = colourOf(v)) base.color = *c;
        } else if (n == "SYMBOL") {
            if (v.kind == ValueKind::Identifier || v.kind == ValueKind::String) {
                std::string s = v.text;
                for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                base.symbol = s;
            }
        } else if (n == "SIZE") {
            // The current size is the fallback, so a percentage changes nothing. A number is held
            // to the largest drawn size: 300 gives 256.
            if (v.kind == ValueKind::Number) base.markerSize = boundedSize(pixels(v, base.markerSize), kMaxMarkerSize);
            else if (v.kind == ValueKind::StyleRef)
                if (auto e = styleElement(v.text)) base.markerSize = e->markerSize;
        } else if (n == "THICKNESS") {
            if (v.kind == ValueKind::Number) base.thickness = boundedSize(pixels(v, base.thickness), kMaxLineWidth);
            else if (v.kind == ValueKind::StyleRef)
                if (auto e = styleElement(v.text)) base.thickness = e->thickness;
        } else if (n == "PATTERN") {
            base.dash = dashOf(v);
        }
    }
    return base;
}

}  // namespace minihost::output::draw
