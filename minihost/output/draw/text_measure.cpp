#include "minihost/output/draw/text_measure.h"

#include <cairo.h>

#include <cstring>
#include <mutex>
#include <unordered_map>


namespace minihost::output::draw {

std::string cleanUtf8(std::string_view text) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = byte(i);
        if (c < 0x80) {
            if (c >= 0x20 || c == '\t') out += static_cast<char>(c == '\t' ? ' ' : c);
            ++i;
            continue;
        }
        const std::size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        bool ok = len > 0 && i + len <= text.size();
        for (std::size_t k = 1; ok && k < len; ++k) ok = (byte(i + k) & 0xC0) == 0x80;
        if (ok && len >= 3) {
            // The second byte's range that is neither an overlong form, a surrogate nor beyond U+10FFFF.
            const unsigned char second = byte(i + 1);
            ok = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second >= 0xA0) && !(c == 0xF0 && second < 0x90) &&
                 !(c == 0xF4 && second >= 0x90);
        }
        if (!ok) {
            out += kReplacement;
            ++i;
            continue;
        }
        // U+FFFE and U+FFFF are valid UTF-8 but no characters of an XML document.
        if (len == 3 && c == 0xEF && byte(i + 1) == 0xBF && byte(i + 2) >= 0xBE)
            out += kReplacement;
        else
            out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

void selectFont(cairo_t* cr, double size, bool bold, bool italic, const std::string& face) {
    cairo_select_font_face(cr, face.empty() ? kFontFamily : face.c_str(), italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, boundedSize(size, kMaxTextSize));
}

namespace {

// A context of this thread to measure on (contexts are not shared between threads), on the
// same kind of surface as the first the fonts are asked for, so that widths are those drawn.
cairo_t* measuringContext() {
    struct Context {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cairo_t* cr = cairo_create(surface);
        ~Context() {
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
    };
    thread_local Context context;
    return context.cr;
}

// Widths measured, by size, weight and text; emptied when it grows past a bound.
constexpr std::size_t kMostWidthsKept = 200000;
std::mutex widthsLock;
std::unordered_map<std::string, double>& widths() {
    static std::unordered_map<std::string, double> kept;
    return kept;
}

}  // namespace

double textWidth(const std::string& text, double size, bool bold) {
    std::string key(sizeof size + 1, '\0');
    std::memcpy(key.data(), &size, sizeof size);
    key[sizeof size] = bold ? 'b' : 'n';
    key += text;
    {
        const std::lock_guard<std::mutex> hold(widthsLock);
        if (const auto it = widths().find(key); it != widths().end()) return it->second;
    }
    cairo_t* cr = measuringContext();
    selectFont(cr, size, bold);
    cairo_text_extents_t ext;
    const std::string clean = cleanUtf8(text);
    cairo_text_extents(cr, clean.c_str(), &ext);
    const std::lock_guard<std::mutex> hold(widthsLock);
    if (widths().size() >= kMostWidthsKept) widths().clear();
    widths().emplace(std::move(key), ext.x_advance);
    return ext.x_advance;
}

}  // namespace minihost::output::draw
