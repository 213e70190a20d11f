#include "minihost/output/draw/fonts/text_measure.h"
#include "minihost/output/draw/fonts/text_reach.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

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

    // The face's own font in the measuring context (a new reference).
    PangoFont* measuringFont(double size, bool bold, bool italic, const std::string& family) {
        return pango_context_load_font(measure_, face(size, bold, italic, family));
    }
    // The face's own font for drawing on `cr` as it stands now (a new reference).
    PangoFont* drawingFont(cairo_t* cr, double size, bool bold, bool italic, const std::string& family) {
        pango_cairo_update_context(cr, drawing_);
        return pango_context_load_font(drawing_, face(size, bold, italic, family));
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

// What is measured of a text in a face: its advance, whether a character lacks a font, and how
// far its ink reaches above and below its baseline where it reaches beyond the face's line
// (marks stacked on a letter; 0 where it does not), in whole pixels.
struct Measured {
    double width = 0;
    bool lacking = false;
    uint16_t inkAbove = 0, inkBelow = 0;
};

// Whether some character of the text is a mark drawn on the one before it (an accent, which
// may stack on others without end): only then can its ink reach beyond its line.
bool holdsMarks(std::string_view text) {
    for (const char* p = text.data(); p < text.data() + text.size();) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            ++p;
            continue;
        }
        const gunichar u = g_utf8_get_char_validated(p, static_cast<gssize>(text.data() + text.size() - p));
        if (u == static_cast<gunichar>(-1) || u == static_cast<gunichar>(-2)) return false;
        if (g_unichar_ismark(u)) return true;
        p = g_utf8_next_char(p);
    }
    return false;
}

uint16_t wholePixels(double v) { return static_cast<uint16_t>(std::clamp(std::ceil(v), 0.0, 65535.0)); }

// The face a text is measured in.
struct Face {
    double size;
    bool bold, italic;
    std::string_view family;
};

// Measures, by face and text. A picture may hold a million texts (an annotation data set's),
// each measured where it is placed, checked and painted: so every text of a picture is kept,
// each in a few bytes beyond its own (the texts end to end in one buffer, an entry of 32 bytes
// and a slot of 4 in the table). The whole is emptied when it grows past a bound.
class MeasuredTexts {
public:
    // The measure kept for `text` in the face; false when none is.
    bool find(const Face& face, std::string_view text, Measured& out) {
        if (!findFace(face)) return false;
        const uint64_t h = hashOf(lastFace_, text);
        if (slots_.empty()) return false;
        for (std::size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const uint32_t k = slots_[i];
            if (k == kEmpty) return false;
            const Entry& e = entries_[k];
            if (e.hash == h && e.face == lastFace_ && textOf(e) == text) {
                out = {e.width, e.lacking, e.inkAbove, e.inkBelow};
                return true;
            }
        }
    }
    // Keeps the measure of `text` in the face (once).
    void keep(const Face& face, std::string_view text, const Measured& m) {
        if (text.size() > kLongestKept) return;
        if (entries_.size() >= kMostTexts || bytes_.size() + text.size() > kMostBytes) clear();
        if (!findFace(face)) {
            if (faces_.size() >= kMostFaces) clear();
            faces_.push_back({face.size, face.bold, face.italic, std::string(face.family)});
            lastFace_ = static_cast<uint32_t>(faces_.size() - 1);
        }
        if ((entries_.size() + 1) * 4 > slots_.size() * 3) grow();
        const uint64_t h = hashOf(lastFace_, text);
        std::size_t i = h & (slots_.size() - 1);
        for (; slots_[i] != kEmpty; i = (i + 1) & (slots_.size() - 1)) {
            const Entry& e = entries_[slots_[i]];
            if (e.hash == h && e.face == lastFace_ && textOf(e) == text) return;
        }
        slots_[i] = static_cast<uint32_t>(entries_.size());
        entries_.push_back(
            {h, static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(text.size()), lastFace_, m.lacking, m.inkAbove, m.inkBelow, m.width});
        bytes_.append(text);
    }

private:
    struct Entry {
        uint64_t hash;
        uint32_t at, length;  // the text in bytes_
        uint32_t face : 31;
        bool lacking : 1;
        uint16_t inkAbove, inkBelow;
        double width;
    };
    struct FaceKey {
        double size;
        bool bold, italic;
        std::string family;
    };
    static constexpr uint32_t kEmpty = 0xFFFFFFFF;
    // Bounds: far above the texts of any picture but a hostile one.
    static constexpr std::size_t kMostTexts = std::size_t{1} << 24;
    static constexpr std::size_t kMostBytes = std::size_t{1} << 28;
    static constexpr std::size_t kMostFaces = 512;
    static constexpr std::size_t kLongestKept = std::size_t{1} << 16;

    std::string_view textOf(const Entry& e) const { return std::string_view(bytes_).substr(e.at, e.length); }
    static uint64_t hashOf(uint32_t face, std::string_view text) {
        return std::hash<std::string_view>{}(text) ^ (face * 0x9E3779B97F4A7C15ull);
    }
    // Sets lastFace_ to the face's index; false when the face is not kept.
    bool findFace(const Face& face) {
        const auto same = [&](const FaceKey& k) {
            return k.size == face.size && k.bold == face.bold && k.italic == face.italic && k.family == face.family;
        };
        if (lastFace_ < faces_.size() && same(faces_[lastFace_])) return true;
        for (std::size_t i = 0; i < faces_.size(); ++i)
            if (same(faces_[i])) {
                lastFace_ = static_cast<uint32_t>(i);
                return true;
            }
        return false;
    }
    void grow() {
        std::vector<uint32_t> slots(std::max<std::size_t>(1024, slots_.size() * 2), kEmpty);
        for (uint32_t k = 0; k < entries_.size(); ++k) {
            std::size_t i = entries_[k].hash & (slots.size() - 1);
            while (slots[i] != kEmpty) i = (i + 1) & (slots.size() - 1);
            slots[i] = k;
        }
        slots_ = std::move(slots);
    }
    void clear() {
        std::vector<uint32_t>().swap(slots_);
        std::vector<Entry>().swap(entries_);
        std::string().swap(bytes_);
        faces_.clear();
        lastFace_ = 0;
    }

    std::vector<uint32_t> slots_;
    std::vector<Entry> entries_;
    std::string bytes_;
    std::vector<FaceKey> faces_;
    uint32_t lastFace_ = 0;
};

// Widths of plain texts from their characters. In our faces a text of printable ASCII
// characters is exactly as wide, in the layout's units, as its characters' advances plus what
// each neighbouring pair adds (kerning), unless it holds "ff", "fi" or "fl", which the faces draw
// as one glyph (a ligature, kerned otherwise). So such a text is measured from a table of its
// face, filled as characters and pairs are met (each shaped once), and never shaped whole: a
// picture of a million distinct labels shapes a few thousand short texts, and keeps none of them.
class CharacterWidths {
public:
    static constexpr int32_t kUnknown = INT32_MIN;
    static constexpr int kCount = 95;  // ' ' to '~'

    // Whether `text` is measured from the table: plain, in one of our faces, no ligature.
    static bool plain(std::string_view text, const std::string& family) {
        if (text.empty() || !(family.empty() || family == kFontFamily || family == "DejaVu Serif" || family == "DejaVu Sans Mono"))
            return false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c < 0x20 || c > 0x7E) return false;
            if (c == 'f' && i + 1 < text.size() && (text[i + 1] == 'f' || text[i + 1] == 'i' || text[i + 1] == 'l')) return false;
        }
        return true;
    }

    static constexpr uint32_t kNoGlyph = 0xFFFFFFFF;
    static constexpr int32_t kUneven = INT32_MIN + 1;
    struct Table {
        std::array<int32_t, kCount> single;
        // Each character's glyph in the face's own font; kNoGlyph when it is drawn otherwise
        // (from another font, or as more than one glyph).
        std::array<uint32_t, kCount> glyph;
        std::vector<int32_t> pair;  // kCount x kCount: what the pair adds to its two advances
        bool lacking = false;       // some character met is in no font
        // The baseline below a text's top (layout units), alike for every character met;
        // kUnknown before the first, kUneven when characters differ.
        int32_t baseline = kUnknown;
        Table() : pair(static_cast<std::size_t>(kCount) * kCount, kUnknown) {
            single.fill(kUnknown);
            glyph.fill(kNoGlyph);
        }
    };

    // The face's table (made empty when first met).
    Table& table(const Face& face) {
        for (std::size_t i = 0; i < faces_.size(); ++i) {
            const FaceKey& k = faces_[(last_ + i) % faces_.size()];
            if (k.size == face.size && k.bold == face.bold && k.italic == face.italic && k.family == face.family) {
                last_ = (last_ + i) % faces_.size();
                return *tables_[last_];
            }
        }
        // Faces met are few; a bound keeps a hostile run's in hand.
        if (faces_.size() >= 64) {
            faces_.clear();
            tables_.clear();
        }
        faces_.push_back({face.size, face.bold, face.italic, std::string(face.family)});
        tables_.push_back(std::make_unique<Table>());
        last_ = faces_.size() - 1;
        return *tables_.back();
    }

    // The width of a plain text in layout units from the table; false when a character or pair
    // of it is not in the table yet (`missing` then names the first such: a character, or a pair
    // as two).
    static bool sum(const Table& t, std::string_view text, int64_t& units, std::string& missing) {
        units = 0;
        int previous = -1;
        for (const char ch : text) {
            const int c = static_cast<unsigned char>(ch) - 0x20;
            if (t.single[c] == kUnknown) {
                missing.assign(1, ch);
                return false;
            }
            units += t.single[c];
            if (previous >= 0) {
                const int32_t kern = t.pair[previous * kCount + c];
                if (kern == kUnknown) {
                    missing = {static_cast<char>(previous + 0x20), ch};
                    return false;
                }
                units += kern;
            }
            previous = c;
        }
        return true;
    }

private:
    struct FaceKey {
        double size;
        bool bold, italic;
        std::string family;
    };
    std::vector<FaceKey> faces_;
    std::vector<std::unique_ptr<Table>> tables_;
    std::size_t last_ = 0;
};

std::atomic<std::size_t> shapedCount{0};
std::mutex widthsLock;
MeasuredTexts& widths() {
    static MeasuredTexts kept;
    return kept;
}
CharacterWidths& characterWidths() {
    static CharacterWidths kept;
    return kept;
}

// Shapes the whole text in the face: its measure, and where asked its logical width in layout
// units, its baseline below its top, and (`glyph`) its glyph when it is drawn as one glyph of the
// face's own font, else CharacterWidths::kNoGlyph.
Measured shape(const std::string& clean, double size, bool bold, bool italic, const std::string& family, int64_t* units = nullptr,
               uint32_t* glyph = nullptr, int32_t* baseline = nullptr) {
    Measured m;
    shapedCount.fetch_add(1, std::memory_order_relaxed);
    HeldFontSet fonts;
    PangoLayout* layout = fonts->measured(clean, size, bold, italic, family);
    PangoRectangle logical;
    if (holdsMarks(clean)) {
        // Marks may stack beyond the line: how far the ink reaches where it does.
        PangoRectangle ink;
        pango_layout_get_extents(layout, &ink, &logical);
        const double baseline = pango_layout_get_baseline(layout);
        const double above = (baseline - ink.y) / PANGO_SCALE, below = (ink.y + ink.height - baseline) / PANGO_SCALE;
        // An accent or two on a capital may touch the line's edge: only ink well beyond it counts.
        const double slack = 0.2 * boundedSize(size, kMaxTextSize) * PANGO_SCALE;
        if (ink.height > 0 && (ink.y < logical.y - slack || ink.y + ink.height > logical.y + logical.height + slack)) {
            m.inkAbove = wholePixels(above);
            m.inkBelow = wholePixels(below);
        }
    } else {
        pango_layout_get_extents(layout, nullptr, &logical);
    }
    m.width = static_cast<double>(logical.width) / PANGO_SCALE;
    m.lacking = pango_layout_get_unknown_glyphs_count(layout) > 0;
    if (units) *units = logical.width;
    if (baseline) *baseline = pango_layout_get_baseline(layout);
    if (glyph) {
        *glyph = CharacterWidths::kNoGlyph;
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
        if (line && line->runs && !line->runs->next) {
            const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
            PangoFont* own = fonts->measuringFont(size, bold, italic, family);
            if (run->glyphs->num_glyphs == 1 && run->item->analysis.font == own && !m.lacking)
                *glyph = run->glyphs->glyphs[0].glyph;
            if (own) g_object_unref(own);
        }
    }
    return m;
}

// A plain text's measure from its face's character table, shaping the characters and pairs
// the table lacks; nullopt when a character of it is in no font (it is then shaped whole).
std::optional<Measured> measurePlain(const std::string& text, const Face& face, const std::string& family) {
    std::string missing;
    for (;;) {
        {
            const std::lock_guard<std::mutex> hold(widthsLock);
            CharacterWidths::Table& t = characterWidths().table(face);
            if (t.lacking) return std::nullopt;
            int64_t units = 0;
            if (CharacterWidths::sum(t, text, units, missing)) return Measured{static_cast<double>(units) / PANGO_SCALE, false};
        }
        // Shaped outside the lock: the character, or the pair and its two characters.
        int64_t whole = 0, first = 0, second = 0;
        uint32_t glyph = CharacterWidths::kNoGlyph, firstGlyph = glyph, secondGlyph = glyph;
        int32_t baseline = 0, firstBaseline = 0, secondBaseline = 0;
        bool lacking = shape(missing, face.size, face.bold, face.italic, family, &whole, &glyph, &baseline).lacking;
        if (missing.size() == 2) {
            lacking = shape(missing.substr(0, 1), face.size, face.bold, face.italic, family, &first, &firstGlyph, &firstBaseline).lacking ||
                      lacking;
            lacking =
                shape(missing.substr(1), face.size, face.bold, face.italic, family, &second, &secondGlyph, &secondBaseline).lacking || lacking;
        }
        const std::lock_guard<std::mutex> hold(widthsLock);
        CharacterWidths::Table& t = characterWidths().table(face);
        t.lacking = t.lacking || lacking;
        for (const int32_t b : {baseline, missing.size() == 2 ? firstBaseline : baseline, missing.size() == 2 ? secondBaseline : baseline})
            t.baseline = t.baseline == CharacterWidths::kUnknown || t.baseline == b ? b : CharacterWidths::kUneven;
        const int a = static_cast<unsigned char>(missing[0]) - 0x20;
        if (missing.size() == 1) {
            t.single[a] = static_cast<int32_t>(whole);
            t.glyph[a] = glyph;
        } else {
            const int b = static_cast<unsigned char>(missing[1]) - 0x20;
            t.single[a] = static_cast<int32_t>(first);
            t.single[b] = static_cast<int32_t>(second);
            t.glyph[a] = firstGlyph;
            t.glyph[b] = secondGlyph;
            t.pair[a * CharacterWidths::kCount + b] = static_cast<int32_t>(whole - first - second);
        }
    }
}

// The glyphs a plain text is drawn with in its face's own font, and their places: each glyph
// as far from the one before as its character's advance and what their pair adds, on the
// text's baseline below its top: what shaping the whole text gives. False when some character
// is drawn otherwise. The text's baseline starts at the current point's origin on `cr`; the
// glyphs' places are worked out from it as the layout drawing works them out, to the last bit.
bool plainGlyphs(const std::string& text, const Face& face, const std::string& family, cairo_t* cr, std::vector<cairo_glyph_t>& out) {
    if (!measurePlain(text, face, family)) return false;
    const std::lock_guard<std::mutex> hold(widthsLock);
    const CharacterWidths::Table& t = characterWidths().table(face);
    if (t.baseline == CharacterWidths::kUnknown || t.baseline == CharacterWidths::kUneven) return false;
    // The layout's top left goes where the text's baseline is less its baseline; the current
    // point keeps it as the surface does, and the glyphs stand the baseline below that.
    cairo_move_to(cr, 0, -static_cast<double>(t.baseline) / PANGO_SCALE);
    double left = 0, top = 0;
    cairo_get_current_point(cr, &left, &top);
    const double y = top + static_cast<double>(t.baseline) / PANGO_SCALE;
    out.assign(text.size(), cairo_glyph_t{});
    int64_t advance = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int c = static_cast<unsigned char>(text[i]) - 0x20;
        const int32_t kern =
            i + 1 < text.size() ? t.pair[c * CharacterWidths::kCount + (static_cast<unsigned char>(text[i + 1]) - 0x20)] : 0;
        // The table may have been emptied since the text was measured (faces beyond its bound).
        if (t.glyph[c] == CharacterWidths::kNoGlyph || t.single[c] == CharacterWidths::kUnknown || kern == CharacterWidths::kUnknown)
            return false;
        out[i].index = t.glyph[c];
        out[i].x = left + static_cast<double>(advance) / PANGO_SCALE;
        out[i].y = y;
        advance += t.single[c] + kern;
    }
    return true;
}

Measured measure(const std::string& text, double size, bool bold, bool italic, const std::string& family) {
    const Face face{size, bold, italic, family};
    if (size > 0 && CharacterWidths::plain(text, family))
        if (const std::optional<Measured> m = measurePlain(text, face, family)) return *m;
    Measured m;
    {
        const std::lock_guard<std::mutex> hold(widthsLock);
        if (widths().find(face, text, m)) return m;
    }
    const std::string clean = cleanUtf8(text);
    if (!clean.empty() && size > 0) m = shape(clean, size, bold, italic, family);
    const std::lock_guard<std::mutex> hold(widthsLock);
    widths().keep(face, text, m);
    return m;
}

}  // namespace

std::size_t textsShaped() { return shapedCount.load(std::memory_order_relaxed); }

double textWidth(const std::string& text, double size, bool bold, bool italic, const std::string& family) {
    return measure(text, size, bold, italic, family).width;
}

void startTextEngine() {
    static std::once_flag started;
    std::call_once(started, [] { shapedTextWidth("0", 12); });
}

double shapedTextWidth(const std::string& text, double size, bool bold, bool italic, const std::string& family) {
    const std::string clean = cleanUtf8(text);
    return clean.empty() || !(size > 0) ? 0 : shape(clean, size, bold, italic, family).width;
}

bool textLacksGlyphs(const std::string& text, double size, bool bold, bool italic, const std::string& family) {
    return measure(text, size, bold, italic, family).lacking;
}

TextReach textReach(const std::string& text, double size, bool bold, bool italic, const std::string& family) {
    const Measured m = measure(text, size, bold, italic, family);
    return {m.width, static_cast<double>(m.inkAbove), static_cast<double>(m.inkBelow)};
}

namespace {

// Draws a clean text shaped whole (drawShapedTextAt).
void drawShapedClean(cairo_t* cr, const std::string& clean, double size, bool bold, bool italic, const std::string& family, bool outline) {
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

// Draws a clean plain text on an image from its glyphs at the places shaping the whole text
// gives them, without shaping it (a page may hold a million texts); false, drawing nothing,
// when the table cannot give them.
bool drawPlainOnImage(cairo_t* cr, const std::string& clean, double size, bool bold, bool italic, const std::string& family,
                      bool outline) {
    double x = 0, y = 0;
    cairo_get_current_point(cr, &x, &y);
    thread_local std::vector<cairo_glyph_t> glyphs;
    HeldFontSet fonts;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    PangoFont* font = nullptr;
    const bool drawn = plainGlyphs(clean, Face{size, bold, italic, family}, family, cr, glyphs) &&
                       (font = fonts->drawingFont(cr, size, bold, italic, family)) != nullptr;
    if (drawn) {
        cairo_set_scaled_font(cr, pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)));
        if (outline) cairo_glyph_path(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        else cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        g_object_unref(font);
    } else {
        cairo_new_path(cr);
    }
    cairo_restore(cr);
    if (!drawn) cairo_move_to(cr, x, y);
    return drawn;
}

}  // namespace

void drawTextAt(cairo_t* cr, const std::string& text, double size, bool bold, bool italic, const std::string& family, bool outline) {
    const std::string clean = cleanUtf8(text);
    if (clean.empty() || !(size > 0)) return;
    if (cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE && CharacterWidths::plain(clean, family) &&
        drawPlainOnImage(cr, clean, size, bold, italic, family, outline))
        return;
    drawShapedClean(cr, clean, size, bold, italic, family, outline);
}

void drawShapedTextAt(cairo_t* cr, const std::string& text, double size, bool bold, bool italic, const std::string& family, bool outline) {
    const std::string clean = cleanUtf8(text);
    if (clean.empty() || !(size > 0)) return;
    drawShapedClean(cr, clean, size, bold, italic, family, outline);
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
