// How wide a text is in the font the picture is drawn with: the one measure every layout
// decision and the back ends share, so that the room laid out is the room the text takes.
// Texts are shaped and drawn through the system's font configuration: a character the chosen
// face lacks comes from an installed font that has it, in the measure as in the drawing.
#pragma once
#include <algorithm>
#include <cstddef>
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

// Width in design pixels of `text` at `size` px in the face that draws it (the picture's font
// or `family`, bold, italic, with fallback for characters it lacks). Widths are kept per face,
// size and text; any thread may ask.
double textWidth(const std::string& text, double size, bool bold = false, bool italic = false, const std::string& family = {});

// The width of `text` shaped whole, never taken from the widths kept or from its characters:
// what textWidth gives, found the slow way.
double shapedTextWidth(const std::string& text, double size, bool bold = false, bool italic = false,
                       const std::string& family = {});

// Sets the text engine up on the calling thread, once in a process: its fonts are found while
// the threads it starts for them can be had, before any work beside the run's own thread.
void startTextEngine();

// How many texts have been shaped to be measured so far: a text measured before in its face is
// found among those kept (every text of a picture is kept) and not shaped again.
std::size_t textsShaped();

// Whether some character of `text` is in no installed font (it would be drawn as a box).
bool textLacksGlyphs(const std::string& text, double size, bool bold = false, bool italic = false,
                     const std::string& family = {});

// Draws `text` on `cr` with its left end at the current point's x and its baseline at its y,
// in the face the measure uses, in the current source colour. `outline`: the glyphs are added
// to the path instead of being shown. Any thread may draw on its own context.
void drawTextAt(cairo_t* cr, const std::string& text, double size, bool bold, bool italic, const std::string& family,
                bool outline = false);

// As drawTextAt, the text always shaped whole: what drawTextAt draws, found the slow way.
void drawShapedTextAt(cairo_t* cr, const std::string& text, double size, bool bold, bool italic, const std::string& family,
                      bool outline = false);

// The box of the glyphs' ink of `text` as drawTextAt draws it from (0, 0): left, top, width,
// height (design pixels; top negative above the baseline).
struct InkBox {
    double x = 0, y = 0, w = 0, h = 0;
};
InkBox textInk(const std::string& text, double size, bool bold, bool italic, const std::string& family);

}  // namespace minihost::output::draw
