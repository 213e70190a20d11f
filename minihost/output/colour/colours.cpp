/*
 * Turns a colour written as text into red, green, blue and alpha bytes. parseColour upper-cases
 * and trims the text, tries the hexadecimal forms in turn through hex, then looks for an exact
 * match in the table of names. The first form that fits decides the result, which rgbColour packs
 * together with a mark for hexadecimal or name.
 */
#include "minihost/output/colour/colours.h"

#include <cctype>
#include <string>

#include "minihost/support/text_util.h"

namespace minihost::output {
namespace {

struct NamedColour {
    const char* name;
    uint32_t rgb;
};

constexpr NamedColour kNames[] = {
    {"BLACK", 0x000000},  {"WHITE", 0xFFFFFF},   {"GRAY", 0x808080},      {"GREY", 0x808080},
    {"LIGHTGRAY", 0xD3D3D3}, {"DARKGRAY", 0x404040}, {"RED", 0xFF0000},   {"DARKRED", 0x8B0000},
    {"GREEN", 0x008000},  {"DARKGREEN", 0x006400}, {"BLUE", 0x0000FF},    {"NAVY", 0x000080},
    {"LIGHTBLUE", 0xADD8E6}, {"YELLOW", 0xFFFF00}, {"ORANGE", 0xFFA500},  {"BROWN", 0xA52A2A},
    {"PURPLE", 0x800080}, {"VIOLET", 0xEE82EE},   {"PINK", 0xFFC0CB},     {"MAGENTA", 0xFF00FF},
    {"CYAN", 0x00FFFF},   {"TEAL", 0x008080},     {"OLIVE", 0x808000},    {"MAROON", 0x800000},
    {"LIME", 0x00FF00},   {"GOLD", 0xFFD700},     {"SILVER", 0xC0C0C0},   {"BEIGE", 0xF5F5DC},
    {"TAN", 0xD2B48C},
};

// Fails on an empty text or on the first character that is not a hexadecimal digit. Callers pass
// at most eight digits, which just fill the 32 bits; a ninth would push the first one out.
std::optional<uint32_t> hex(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    uint32_t v = 0;
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        v = v * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    return v;
}

Colour rgbColour(uint32_t rgb, uint8_t alpha, char form) {
    Colour c;
    c.r = static_cast<uint8_t>(rgb >> 16);
    c.g = static_cast<uint8_t>(rgb >> 8);
    c.b = static_cast<uint8_t>(rgb);
    c.alpha = alpha;
    c.form = form;
    return c;
}

}  // namespace

std::optional<Colour> parseColour(std::string_view text) {
    std::string u = support::upperCase(text);
    while (!u.empty() && u.back() == ' ') u.pop_back();
    while (!u.empty() && u.front() == ' ') u.erase(u.begin());
    // The length must match exactly, so a bare GRAY, with no digits behind it, falls through to
    // the names.
    auto prefixed = [&](std::string_view prefix, std::size_t digits) -> std::optional<uint32_t> {
        if (u.size() != prefix.size() + digits || u.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
        return hex(std::string_view(u).substr(prefix.size()));
    };
    if (auto v = prefixed("CX", 6)) return rgbColour(*v, 255, 'x');
    if (auto v = prefixed("#", 6)) return rgbColour(*v, 255, 'x');
    // Alpha is the last pair: RGBA11223380 gives rgb 0x112233 and alpha 0x80.
    if (auto v = prefixed("RGBA", 8)) return rgbColour(*v >> 8, static_cast<uint8_t>(*v), 'x');
    if (auto v = prefixed("A", 8)) return rgbColour(*v >> 8, static_cast<uint8_t>(*v), 'x');
    // Multiplying copies the one byte into all three channels: GRAY80 gives 0x80 * 0x010101 =
    // 0x808080.
    for (std::string_view gray : {"GRAY", "GREY"})
        if (auto v = prefixed(gray, 2)) return rgbColour(*v * 0x010101u, 255, 'x');
    for (const NamedColour& n : kNames)
        if (u == n.name) return rgbColour(n.rgb, 255, 'n');
    return std::nullopt;
}

}  // namespace minihost::output
