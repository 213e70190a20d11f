#include "minihost/output/draw/text_measure.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace minihost::output::draw {

std::string cleanUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c >= 0x20 || c == '\t') out += static_cast<char>(c == '\t' ? ' ' : c);
            ++i;
            continue;
        }
        const int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= text.size();
        for (int k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0xC0) == 0x80;
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        out.append(text.substr(i, static_cast<std::size_t>(len)));
        i += static_cast<std::size_t>(len);
    }
    return out;
}

namespace {

// The fonts of one user at a time: a font map with its contexts, layouts and the descriptions
// of the faces asked for. The font map keeps each face's fonts, fallbacks included, once they
// are found, so a face's fallback is looked up once per set, never per text or glyph. Sets are
// handed from thread to thread through the pool (the library's objects may move between
// threads, never be used by two at once).
class FontSet {
public:
    FontSet() {
        options_ = cairo_font_options_create();
        // Advances are not fitted to device pixels: a text is as wide at any resolution as
        // it was measured, and the measure needs no surface.
        cairo_font_options_set_hint_metrics(options_, CAIRO_HINT_METRICS_OFF);
        // Glyphs fitted to the pixel grid up and down only: at fractional places across, glyphs
        // fitted across too would stand unevenly apart.
        cairo_font_options_set_hint_style(options_, CAIRO_HINT_STYLE_SLIGHT);
        map_ = pango_cairo_font_map_new();
        measure_ = newContext();
        drawing_ = newContext();
        measureLayout_ = pango_layout_new(measure_);
        drawLayout_ = pango_layout_new(drawing_);
    }
    ~FontSet() {
        for (auto& [key, desc] : faces_) pango_font_description_free(desc);
        g_object_unref(drawLayout_);
        g_object_unref(measureLayout_);
        g_object_unref(drawing_);
        g_object_unref(measure_);
        g_object_unref(map_);
        cairo_font_options_destroy(options_);
    }
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // The measuring layout holding `text` in the face.
    PangoLayout* measured(const std::string& text, double size, bool bold, bool italic, const std::string& family) {
        pango_layout_set_font_description(measureLayout_, face(size, bold, italic, family));
        pango_layout_set_text(measureLayout_, text.data(), static_cast<int>(text.size()));
        return measureLayout_;
    }
    // The drawing layout holding `text` in the face, for drawing on `cr` as it stands now.
    PangoLayout* drawn(cairo_t* cr, const std::string& text, double size, bool bold, bool italic, const std::string& family) {
        pango_cairo_update_context(cr, drawing_);
        pango_layout_context_changed(drawLayout_);
        pango_layout_set_font_description(drawLayout_, face(size, bold, italic, family));
        pango_layout_set_text(drawLayout_, text.data(), static_cast<int>(text.size()));
        return drawLayout_;
    }

private:
    PangoContext* newContext() {
        PangoContext* c = pango_font_map_create_context(map_);
        pango_cairo_context_set_font_options(c, options_);
        pango_context_set_round_glyph_positions(c, FALSE);
        return c;
    }
    const PangoFontDescription* face(double size, bool bold, bool italic, const std::string& family) {
        std::string key(sizeof size + 2, '\0');
        std::memcpy(key.data(), &size, sizeof size);
        key[sizeof size] = bold ? 'b' : 'n';
        key[sizeof size + 1] = italic ? 'i' : 'n';
        key += family;
        auto it = faces_.find(key);
        if (it != faces_.end()) return it->second;
        // Faces met are few (the looks of a run); a bound keeps a hostile run's faces in hand.
        if (faces_.size() >= 512) {
            for (auto& [k, desc] : faces_) pango_font_description_free(desc);
            faces_.clear();
        }
        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family(desc, family.empty() ? kFontFamily : family.c_str());
        pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(desc, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_font_description_set_absolute_size(desc, boundedSize(size, kMaxTextSize) * PANGO_SCALE);
        return faces_.emplace(std::move(key), desc).first->second;
    }

    cairo_font_options_t* options_ = nullptr;
    PangoFontMap* map_ = nullptr;
    PangoContext* measure_ = nullptr;
    PangoContext* drawing_ = nullptr;
    PangoLayout* measureLayout_ = nullptr;
    PangoLayout* drawLayout_ = nullptr;
    std::unordered_map<std::string, PangoFontDescription*> faces_;
};

// Font sets not in use; a caller takes one (or a new one) and gives it back.
std::mutex poolLock;
std::vector<std::unique_ptr<FontSet>>& pool() {
    static std::vector<std::unique_ptr<FontSet>> sets;
    return sets;
}

class HeldFontSet {
public:
    HeldFontSet() {
        {
            const std::lock_guard<std::mutex> hold(poolLock);
            if (!pool().empty()) {
                set_ = std::move(pool().back());
                pool().pop_back();
            }
        }
        if (!set_) set_ = std::make_unique<FontSet>();
    }
    ~HeldFontSet() {
        const std::lock_guard<std::mutex> hold(poolLock);
        pool().push_back(std::move(set_));
    }
    HeldFontSet(const HeldFontSet&) = delete;
    HeldFontSet& operator=(const HeldFontSet&) = delete;
    FontSet* operator->() { return set_.get(); }

private:
    std::unique_ptr<FontSet> set_;
};

// What is measured of a text in a face: its advance and whether a character lacks a font.
struct Measured {
    double width = 0;
    bool lacking = false;
};

// Measures, by face, size and text; emptied when it grows past a bound.
constexpr std::size_t kMostWidthsKept = 200000;
std::mutex widthsLock;
std::unordered_map<std::string, Measured>& widths() {
    static std::unordered_map<std::string, Measured> kept;
    return kept;
}

Measured measure(const std::string& text, double size, bool bold, bool italic, const std::string& family) {
    std::string key(sizeof size + 2, '\0');
    std::memcpy(key.data(), &size, sizeof size);
    key[sizeof size] = bold ? 'b' : 'n';
    key[sizeof size + 1] = italic ? 'i' : 'n';
    key += family;
    key += '\0';
    key += text;
    {
        const std::lock_guard<std::mutex> hold(widthsLock);
        if (const auto it = widths().find(key); it != widths().end()) return it->second;
    }
    Measured m;
    const std::string clean = cleanUtf8(text);
    if (!clean.empty() && size > 0) {
        HeldFontSet fonts;
        PangoLayout* layout = fonts->measured(clean, size, bold, italic, family);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        m.width = static_cast<double>(logical.width) / PANGO_SCALE;
        m.lacking = pango_layout_get_unknown_glyphs_count(layout) > 0;
    }
    const std::lock_guard<std::mutex> hold(widthsLock);
    if (widths().size() >= kMostWidthsKept) widths().clear();
    widths().emplace(std::move(key), m);
    return m;
}

}  // namespace

double textWidth(const std::string& text, double size, bool bold, bool italic, const std::string& family) {
    return measure(text, size, bold, italic, family).width;
}

bool textLacksGlyphs(const std::string& text, double size, bool bold, bool italic, const std::string& family) {
    return measure(text, size, bold, italic, family).lacking;
}

void drawTextAt(cairo_t* cr, const std::string& text, double size, bool bold, bool italic, const std::string& family, bool outline) {
    const std::string clean = cleanUtf8(text);
    if (clean.empty() || !(size > 0)) return;
    double x = 0, y = 0;
    cairo_get_current_point(cr, &x, &y);
    HeldFontSet fonts;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    PangoLayout* layout = fonts->drawn(cr, clean, size, bold, italic, family);
    cairo_move_to(cr, 0, -static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE);
    if (outline) pango_cairo_layout_path(cr, layout);
    else pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
}

InkBox textInk(const std::string& text, double size, bool bold, bool italic, const std::string& family) {
    const std::string clean = cleanUtf8(text);
    if (clean.empty() || !(size > 0)) return {};
    HeldFontSet fonts;
    PangoLayout* layout = fonts->measured(clean, size, bold, italic, family);
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    const double baseline = static_cast<double>(pango_layout_get_baseline(layout));
    return {ink.x / static_cast<double>(PANGO_SCALE), (ink.y - baseline) / PANGO_SCALE, ink.width / static_cast<double>(PANGO_SCALE),
            ink.height / static_cast<double>(PANGO_SCALE)};
}

}  // namespace minihost::output::draw
