// The one measure of text: the font's widths, the same from every thread and every call.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <cairo.h>

#include <cmath>
#include <cstdint>

#include "minihost/output/draw/fonts/text_measure.h"

namespace {

namespace draw = minihost::output::draw;

TEST(TextMeasure, MeasuresWithTheFontAlikeFromEveryThread) {
    // The font's widths, not a count of bytes: "iiii" is narrower than "WWWW", bold wider.
    EXPECT_LT(draw::textWidth("iiii", 10), draw::textWidth("WWWW", 10));
    EXPECT_GT(draw::textWidth("Weights of the patients", 12, true), draw::textWidth("Weights of the patients", 12));
    EXPECT_NEAR(draw::textWidth("Weight", 20), 2 * draw::textWidth("Weight", 10), 4);  // hinted widths
    EXPECT_EQ(draw::textWidth("", 10), 0);
    // Measured at once on eight threads (each with its own context, sharing the kept widths):
    // every thread finds the widths of one thread alone.
    std::vector<std::string> texts;
    for (int i = 0; i < 200; ++i) texts.push_back("Label " + std::to_string(i * 7919));
    std::vector<double> alone;
    for (const std::string& t : texts) alone.push_back(draw::textWidth(t, 9, true));
    std::vector<std::vector<double>> found(8);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < found.size(); ++k)
        threads.emplace_back([&, k] {
            for (const std::string& t : texts) found[k].push_back(draw::textWidth(t, 9, true));
            for (const std::string& t : texts) draw::textWidth(t + "x", 9 + static_cast<double>(k), false);
        });
    for (std::thread& t : threads) t.join();
    for (const auto& widths : found) EXPECT_EQ(widths, alone);
}

// The text as both pictures draw it (and the SVG holds it): every byte that does not begin a
// character of valid UTF-8, and the two characters XML does not allow, become U+FFFD; control
// characters are left out and tabs become blanks.
TEST(TextMeasure, DrawsTheReplacementCharacterForWhatIsNotACharacter) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    const std::pair<std::string, std::string> cases[] = {
        {"plain <&> text", "plain <&> text"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"<\xC0\xAF>", "<" + r + r + ">"},                    // an overlong '/'
        {"<\xE0\x80\xAF>", "<" + r + r + r + ">"},           // an overlong '/' in three bytes
        {"<\xED\xA0\x80>", "<" + r + r + r + ">"},           // a surrogate, U+D800
        {"<\xF4\x90\x80\x80>", "<" + r + r + r + r + ">"},  // above U+10FFFF
        {"<\xEF\xBF\xBE|\xEF\xBF\xBF>", "<" + r + "|" + r + ">"},  // U+FFFE, U+FFFF
        {"\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF", "\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF"},  // the edges
        {"<\x80|\xFF\xFE", "<" + r + "|" + r + r},
        {"<\xE2\x82", "<" + r + r},                           // cut short
        {"<\xF8\x88\x80\x80\x80", "<" + r + r + r + r + r},  // five bytes
        {"<\x01\x0B\x0C\t>", "< >"},
    };
    for (const auto& [text, drawn] : cases) EXPECT_EQ(draw::cleanUtf8(text), drawn) << text;
}

}  // namespace

namespace {

// Every text of a picture is measured once: a picture of a quarter of a million distinct texts
// (an annotation data set's) measures each where it is placed, checked and painted, and the
// second and later measures find the first. Faces are told apart: the same text in another
// size, weight, slant or family has its own width, and a text differing only past a NUL byte
// is another text.
TEST(TextMeasure, KeepsTheMeasureOfEveryTextOfAPicture) {
    constexpr int kTexts = 250000;
    std::vector<double> first;
    first.reserve(kTexts);
    for (int i = 0; i < kTexts; ++i) first.push_back(draw::textWidth("m" + std::to_string(i), 9));
    const std::size_t shaped = draw::textsShaped();
    for (int i = 0; i < kTexts; ++i) ASSERT_EQ(draw::textWidth("m" + std::to_string(i), 9), first[i]) << i;
    EXPECT_EQ(draw::textsShaped(), shaped);

    struct Face {
        double size;
        bool bold, italic;
        std::string family;
    };
    const Face faces[] = {{9, false, false, ""},  {10, false, false, ""},          {9, true, false, ""},
                          {9, false, true, ""},  {9, false, false, "DejaVu Serif"}, {9, true, true, "DejaVu Sans Mono"}};
    const std::string texts[] = {"Weight", "Weight (kg)", std::string("W\0i", 3), std::string("W\0WWWW", 6)};
    std::vector<double> widths;
    for (const Face& f : faces)
        for (const std::string& t : texts) widths.push_back(draw::textWidth(t, f.size, f.bold, f.italic, f.family));
    EXPECT_NE(widths[0], widths[4]);   // another size
    EXPECT_NE(widths[0], widths[8]);   // bold
    EXPECT_NE(widths[0], widths[16]);  // another family
    EXPECT_NE(widths[2], widths[3]);   // past the NUL byte
    // Asked again, in another order, after many other faces (more than are kept at once): the same.
    for (int k = 0; k < 600; ++k) draw::textWidth("Weight", 4 + k / 100.0);
    std::size_t at = widths.size();
    for (auto f = std::rbegin(faces); f != std::rend(faces); ++f)
        for (auto t = std::rbegin(texts); t != std::rend(texts); ++t)
            EXPECT_EQ(draw::textWidth(*t, f->size, f->bold, f->italic, f->family), widths[--at]) << *t << " " << f->size;
}

}  // namespace

namespace {

// A plain text (printable ASCII) is measured from its characters and their pairs, not shaped
// whole: the width is exactly the one shaping the whole text gives, in every face and size,
// blanks, punctuation and the letters the faces join (ff, fi, fl) included.
TEST(TextMeasure, PlainTextsMeasureExactlyAsShapedWhole) {
    struct Face {
        double size;
        bool bold, italic;
        std::string family;
    };
    const Face faces[] = {{8.5, false, false, ""},          {10, true, false, ""},
                          {7, false, true, "DejaVu Sans"},  {13.7, true, true, ""},
                          {9, false, false, "DejaVu Serif"}, {31, true, false, "DejaVu Sans Mono"}};
    std::vector<std::string> texts = {"Afi", "AflJ", "Pffi=", "office", "T.", "AV", " x ", "Weight (kg)", "t999999", "f", "ff"};
    uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 3000; ++i) {
        std::string t;
        const int length = 1 + static_cast<int>(next() >> 28);
        for (int k = 0; k < length; ++k) t += static_cast<char>(k % 3 == 0 && next() % 4 == 0 ? 'f' : 0x20 + (next() >> 8) % 95);
        texts.push_back(t);
    }
    for (const Face& f : faces)
        for (const std::string& t : texts)
            ASSERT_EQ(draw::textWidth(t, f.size, f.bold, f.italic, f.family), draw::shapedTextWidth(t, f.size, f.bold, f.italic, f.family))
                << "[" << t << "] " << f.size << " " << f.family;
}

}  // namespace

namespace {

// The pixels of texts drawn on an image, `shaped`: each shaped whole, else as drawTextAt draws it.
std::vector<unsigned char> drawnPixels(const std::vector<std::string>& texts, double size, bool bold, bool italic,
                                       const std::string& family, double scale, double turn, bool outline, bool shaped) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    cairo_set_source_rgba(cr, 0.1, 0.2, 0.6, 0.8);
    double y = 3.37;
    for (const std::string& t : texts) {
        cairo_save(cr);
        cairo_translate(cr, 5.25 + std::fmod(y * 7.3, 40), y);
        cairo_rotate(cr, turn);
        cairo_move_to(cr, 0.4, 0);
        if (shaped) draw::drawShapedTextAt(cr, t, size, bold, italic, family, outline);
        else draw::drawTextAt(cr, t, size, bold, italic, family, outline);
        if (outline) cairo_fill(cr);
        cairo_new_path(cr);
        cairo_restore(cr);
        y = std::fmod(y + 11.713, 290);
    }
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> out(data, data + static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * 300);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

// A plain text is drawn from its characters' glyphs at the places the table of its face gives,
// not shaped whole: the same pixels as shaping it whole, as outlines and as glyphs, level and
// turned, at the design size and enlarged, in every face.
TEST(TextMeasure, PlainTextsDrawExactlyAsShapedWhole) {
    std::vector<std::string> texts = {"t999999", "Weight (kg)", "AV To.", "Afi", "office", " x ", "-12,345.678", "Q4 2025"};
    uint32_t seed = 777;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 150; ++i) {
        std::string t;
        const int length = 1 + static_cast<int>(next() >> 28);
        for (int k = 0; k < length; ++k) t += static_cast<char>(0x20 + (next() >> 8) % 95);
        texts.push_back(t);
    }
    struct Case {
        double size;
        bool bold, italic;
        std::string family;
        double scale, turn;
        bool outline;
    };
    const Case cases[] = {
        {8.5, false, false, "", 1, 0, false},          {8.5, false, false, "", 1, 0, true},
        {10, true, false, "", 2, 0, false},            {10, false, true, "DejaVu Serif", 1, -M_PI / 2, true},
        {12, true, true, "DejaVu Sans Mono", 1, 0.5, false}, {7, false, false, "DejaVu Sans", 1.5, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + c.family + " scale " + std::to_string(c.scale) + " turn " +
                     std::to_string(c.turn) + (c.outline ? " outline" : ""));
        EXPECT_TRUE(drawnPixels(texts, c.size, c.bold, c.italic, c.family, c.scale, c.turn, c.outline, false) ==
                    drawnPixels(texts, c.size, c.bold, c.italic, c.family, c.scale, c.turn, c.outline, true));
    }
}

}  // namespace
