// How wide a text is in the font the picture is drawn with: the one measure every layout
// decision and the back ends share, so that the room laid out is the room the text takes.
#pragma once
#include <algorithm>
#include <string>
#include <string_view>

typedef struct _cairo cairo_t;

namespace minihost::output::draw {

inline constexpr const char* kFontFamily = "DejaVu Sans";
// The largest text size drawn (px), so that no size an option gives can make a picture cost
// without bound.
constexpr double kMaxTextSize = 256;

// A size as drawn: held to [0, maximum]; not a number gives 0.
inline double boundedSize(double size, double maximum) { return size > 0 ? std::min(size, maximum) : 0; }

// The text as the fonts draw it and the SVG holds it: control characters left out, tabs as
// blanks, and U+FFFD (the replacement character) for each byte that does not begin a character
// of valid UTF-8 (overlong forms, surrogates and code points above U+10FFFF included) and for
// the two characters an XML document may not hold, U+FFFE and U+FFFF.
std::string cleanUtf8(std::string_view text);

// Width in design pixels of `text` at `size` px, bold or not, in the picture's font. Widths are
// kept per font, size, weight and text; any thread may ask.
double textWidth(const std::string& text, double size, bool bold = false);

// Selects the picture's font (or `face`) on a context: the drawing and the measure alike.
void selectFont(cairo_t* cr, double size, bool bold, bool italic = false, const std::string& face = {});

}  // namespace minihost::output::draw
