// Colour values of the output system: CXrrggbb, #rrggbb, RGBArrggbbaa, Arrggbbaa,
// GRAY/GREY followed by two hexadecimal digits, and the host's colour names.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace minihost::output {

struct Colour {
    uint8_t r = 0, g = 0, b = 0, alpha = 255;
    char form = 'x';  // 'x' hexadecimal form, 'n' name
};

// Case-blind; nullopt when the text is not a colour.
std::optional<Colour> parseColour(std::string_view text);

}  // namespace minihost::output
