/*
 * Reads colour names in four notations and turns them into colours in two steps: an is_ function
 * maps the text to an integer, and its id2clr partner maps that integer to a ColorSpec. The
 * integer is a table row, a packed phrase code or a byte position. Rows and positions are used as
 * indexes without a range check, so they must come from a successful match. The basic, display and
 * code tables are searched with zlkupc2 and must stay sorted in its comparison order, while phrase
 * words and code parts are tried in list order through a Cursor.
 */
#include "host/colour_names.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host/colour_slots.h"
#include "host/debug_modules.h"
#include "host/services.h"
#include "zor/spelling.h"

namespace zor {
namespace colour_tables {
#include "host/colour_tables.inc"
}  // namespace colour_tables

namespace ct = colour_tables;

static_assert(std::size(ct::kBasicColours) == kBasicColourCount);
static_assert(std::size(ct::kDisplayColours) == kDisplayColourCount);
// This table is a flat byte array, so the check counts bytes: 266 rows of 5 make 1330.
static_assert(std::size(ct::kCodeColours) == kCodeColourCount * 5);

const BasicColourRow* basicColourTable() { return ct::kBasicColours; }

std::string closestColourName(const char* text, int32_t length) {
    if (text == nullptr || length <= 0) return {};
    std::string names[kBasicColourCount];
    int32_t count = 0;
    for (const BasicColourRow& row : ct::kBasicColours) {
        // The name field is padded with blanks to seven characters, so the read stops there and
        // the padding is dropped before spellings are compared.
        std::string name(row.name, ::strnlen(row.name, 7));
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (name.size() >= 3) names[count++] = name;
    }
    std::string written(text, static_cast<size_t>(length));
    while (!written.empty() && written.back() == ' ') written.pop_back();
    return spelling::closestWord(written, std::vector<std::string>(names, names + count));
}
const DisplayColourRow* displayColourTable() { return ct::kDisplayColours; }
const uint8_t* codeColourTable() { return ct::kCodeColours; }

namespace {

// Cursor over a counted text.
struct Cursor {
    const char* text;
    int32_t length;
    int32_t pos = 0;

    void skipBlanks() {
        while (pos < length && text[pos] == ' ') ++pos;
    }
    bool startsWith(const char* word) const {
        // The length test comes first, so memcmp never reads past the counted text.
        const auto n = static_cast<int32_t>(std::strlen(word));
        return n <= length - pos && std::memcmp(text + pos, word, static_cast<size_t>(n)) == 0;
    }
};

// Skips blanks, then matches the first word of the list at the position; 0 when none.
template <size_t N>
const PhraseWord* matchWord(Cursor& cursor, const PhraseWord (&list)[N]) {
    // These blanks stay consumed even when no word matches; the next matcher skips blanks anyway,
    // so each part of a phrase can be left out.
    cursor.skipBlanks();
    // The first hit wins and no word end is required, so a word that begins with another listed
    // word must stand before it.
    for (const PhraseWord& w : list) {
        if (cursor.startsWith(w.word)) {
            cursor.pos += static_cast<int32_t>(std::strlen(w.word));
            return &w;
        }
    }
    return nullptr;
}

// Skips blanks, then matches the first code of the list; its 1-based index, 0 when none.
// Blanks are consumed only together with a match.
template <size_t N>
int32_t matchCode(Cursor& cursor, const char* const (&list)[N]) {
    Cursor probe = cursor;
    probe.skipBlanks();
    for (size_t i = 0; i < N; ++i) {
        if (probe.startsWith(list[i])) {
            cursor.pos = probe.pos + static_cast<int32_t>(std::strlen(list[i]));
            return static_cast<int32_t>(i + 1);
        }
    }
    return 0;
}

const PhraseWord* wordOfCode(const PhraseWord* list, size_t n, int32_t code) {
    for (size_t i = 0; i < n; ++i)
        if (list[i].code == code) return &list[i];
    return nullptr;
}

// Hue codes that CNS_id2clr singles out, because a mixture of these two must count blue as 360.
constexpr int32_t kBlueCode = 1;
constexpr int32_t kGreenCode = 7;

}  // namespace

int32_t is_BASIC_clr(const char* text, int32_t length, int32_t* row) {
    // The key is cut to the name width, since a nonblank eighth character would otherwise make the
    // comparison fail.
    const int32_t found = zlkupc2(text, length < 7 ? length : 7, ct::kBasicColours, kBasicColourCount, 7,
                                  sizeof(BasicColourRow));
    if (found < 0) return 0;
    if (row != nullptr) *row = found;
    return 1;
}

void BASIC_id2clr(int32_t row, ColorSpec& colour) {
    const uint8_t* rgb = ct::kBasicColours[row].rgb;
    colourFromBytes(colour, rgb[0], rgb[1], rgb[2]);
}

int32_t is_DM_clr(const char* text, int32_t length, int32_t* row) {
    // The key is not cut here, so a nonblank character after the eighth prevents a match.
    const int32_t found =
        zlkupc2(text, length, ct::kDisplayColours, kDisplayColourCount, 8, sizeof(DisplayColourRow));
    if (found < 0) return 0;
    if (row != nullptr) *row = found;
    return 1;
}

void DM_id2clr(int32_t row, ColorSpec& colour) {
    const DisplayColourRow& entry = ct::kDisplayColours[row];
    // Leaves the colour untouched when the query fails, so the fallback below can still fill it.
    auto fromDisplay = [&]() {
        uint16_t rgb16[3] = {0, 0, 0};
        if (wuggdmc(entry.display, rgb16) != 0) return false;
        colour.model = kModelRgb;
        // Scales 16-bit channels to the range 0 to 1, so 65535 becomes 1.0.
        for (int i = 0; i < 3; ++i) colour.c[i] = rgb16[i] / 65535.0;
        return true;
    };
    SlotContext* env = sessionEnv();
    // With a display handle already present, a failed query goes straight to the fallback; the
    // other branch opens a display just for the query.
    if (env != nullptr && env->displayHandle != nullptr) {
        if (fromDisplay()) return;
    } else if (env != nullptr) {
        void* runMode = nullptr;
        // The slot's pointer value is read as a set of bits and not followed; the bit of value 2
        // must be on before a display is opened.
        if (findNamedSlot(env, "__EXECUTIVE_RUNMODE", &runMode) &&
            (reinterpret_cast<uintptr_t>(runMode) & 2) != 0) {
            void* display = xuropen(env, 1);
            if (display != nullptr) {
                const bool ok = fromDisplay();
                // Closed before the result is tested, so both outcomes release the display.
                xurclos(display);
                if (ok) return;
            }
        }
    }
    BASIC_id2clr(entry.fallback, colour);
}

int32_t is_CNS_clr(char* text, int32_t length, int32_t* code) {
    // Runs before any matching, so the text is changed even when the answer is 0.
    for (int32_t i = 0; i < length; ++i)
        if (text[i] == '-' || text[i] == '_') text[i] = ' ';
    Cursor cursor{text, length};
    const PhraseWord* lightness = matchWord(cursor, ct::kLightnessWords);
    const PhraseWord* saturation = matchWord(cursor, ct::kSaturationWords);
    const PhraseWord* ish = matchWord(cursor, ct::kIshWords);
    const PhraseWord* hue1 = matchWord(cursor, ct::kHueWords);
    const int32_t l = lightness ? lightness->code : 0;
    const int32_t s = saturation ? saturation->code : 0;
    const int32_t h1 = hue1 ? hue1->code : 0;
    int32_t result;
    if (ish != nullptr) {
        result = l | s << 4 | ish->code << 8 | h1 << 12;
    } else {
        const PhraseWord* hue2 = matchWord(cursor, ct::kHueWords);
        const int32_t h2 = hue2 ? hue2->code : 0;
        // Without a hue or an ish word, only lightness code 1 or 7 or saturation code 2 can stand
        // as a phrase.
        if (h1 == 0 && h2 == 0 && l != 1 && l != 7 && s != 2) return 0;
        // Each part takes four bits: lightness from bit 0, saturation from 4, the ish word from 8
        // and the hues from 12 and 16. Lightness 1, saturation 2 and first hue 7 give 1 + 32 +
        // 28672 = 28705.
        result = l | s << 4 | h1 << 12 | h2 << 16;
    }
    if (code != nullptr) *code = result;
    return 1;
}

void CNS_id2clr(int32_t code, ColorSpec& colour) {
    const int32_t l = code & 15, s = code >> 4 & 15, ish = code >> 8 & 15, h1 = code >> 12 & 15,
                  h2 = code >> 16 & 15;
    const PhraseWord* lw = wordOfCode(ct::kLightnessWords, std::size(ct::kLightnessWords), l);
    const PhraseWord* sw = wordOfCode(ct::kSaturationWords, std::size(ct::kSaturationWords), s);
    auto hueOf = [](int32_t c) {
        const PhraseWord* w = wordOfCode(ct::kHueWords, std::size(ct::kHueWords), c);
        return w ? w->value : 0.0;
    };
    // Parts left out of the phrase take middle lightness and full saturation.
    const double lightness = lw ? lw->value : 0.5;
    const double saturation = sw ? sw->value : 1.0;
    double hue;
    if (h1 == 0) {
        hue = ish != 0 ? 0.25 * hueOf(ish) : 0.0;
    } else if (h2 != 0) {
        double a = hueOf(h1), b = hueOf(h2);
        if ((h1 == kBlueCode && h2 == kGreenCode) || (h1 == kGreenCode && h2 == kBlueCode)) {
            // Blue moves to the 360 end of the hue circle, so the average falls between it and
            // green on that side.
            if (h1 == kBlueCode) a = 360.0;
            if (h2 == kBlueCode) b = 360.0;
        }
        hue = (a + b) / 2.0;
    } else if (ish != 0) {
        double main = hueOf(h1), toward = hueOf(ish);
        if (ish == kGreenCode && h1 == kBlueCode) main = 360.0;
        if (ish == kBlueCode && h1 == kGreenCode) toward = 360.0;
        // Goes a quarter of the way towards the ish hue: from 120 towards 180 gives 135.
        hue = main - (main - toward) * 0.25;
        if (hue < 0.0) hue += 360.0;
    } else {
        hue = hueOf(h1);
    }
    colour.model = kModelHls;
    // The fraction is dropped and 360 wraps to 0.
    colour.c[0] = static_cast<int>(hue) % 360;
    colour.c[1] = lightness;
    colour.c[2] = saturation;
    hls2rgb(colour);
}

int32_t is_VOLDAPH_clr(const char* text, int32_t length, int32_t* position) {
    Cursor cursor{text, length};
    cursor.skipBlanks();
    // The key packs four 4-bit parts, the prefix and up to three hues, each a 1-based list index
    // with 0 for absent. Prefix 2 with hues 3 and 5 gives the bytes 0x23 and 0x50.
    uint8_t key[2] = {0, 0};
    key[0] = static_cast<uint8_t>(matchCode(cursor, ct::kCodePrefixes) * 16);
    for (int n = 0; n < 3; ++n) {
        const int32_t hue = matchCode(cursor, ct::kCodeHues);
        if (hue == 0) break;
        if (n == 0) key[0] = static_cast<uint8_t>(key[0] + hue);
        if (n == 1) key[1] = static_cast<uint8_t>(hue * 16);
        if (n == 2) key[1] = static_cast<uint8_t>(key[1] + hue);
    }
    // The code must be followed by a blank, a zero byte or the end of the text; any other leftover
    // character rejects it.
    if (cursor.pos < length && text[cursor.pos] != ' ' && text[cursor.pos] != '\0') return 0;
    const int32_t row = zlkupc2(reinterpret_cast<const char*>(key), 2, ct::kCodeColours, kCodeColourCount, 2, 5);
    if (row < 0) return 0;
    // A row is two key bytes, then red, green and blue, so row 3 gives position 17.
    if (position != nullptr) *position = row * 5 + 2;
    return 1;
}

void VOLDAPH_id2clr(int32_t position, ColorSpec& colour) {
    const uint8_t* rgb = ct::kCodeColours + position;
    colourFromBytes(colour, rgb[0], rgb[1], rgb[2]);
}

int32_t ggclkup(const char** text, int32_t* length, const char* table, int32_t width, int32_t rows) {
    Cursor cursor{*text, *length};
    cursor.skipBlanks();
    for (int32_t row = 0; row < rows; ++row) {
        const char* entry = table + static_cast<int64_t>(row) * width;
        // Trailing blanks are padding; an entry of blanks alone shrinks to length zero and matches
        // any text.
        int32_t n = width;
        while (n > 0 && entry[n - 1] == ' ') --n;
        if (n <= cursor.length - cursor.pos && std::memcmp(cursor.text + cursor.pos, entry, static_cast<size_t>(n)) == 0) {
            *text += cursor.pos + n;
            *length -= cursor.pos + n;
            // For two blanks and "RED=" against the entry RED, five characters have been consumed
            // and "=" remains.
            return row + 1;
        }
    }
    return rows + 1;
}

}  // namespace zor
