// The colour parser: every colour notation a statement, title or attribute map may use,
// parsed once and kept in a session cache (named slot "__CCH_GRAPH") that outlives the step.
#pragma once
#include <cstdint>

#include "host/colour_model.h"
#include "zor/layout.h"

namespace zor {

// Result codes of ggcolor: the notation recognised.
enum ColourCode : int32_t {
    kColourUnknown = 0,     // not recognised: gray 0.411764
    kColourCx = 1,          // CXrrggbb
    kColourHls = 2,         // Hhhhllss
    kColourGrayLevel = 3,   // GRAYll, GREYll
    kColourCmyk = 4,        // ccmmyykk, CMYKccmmyykk, Kccmmyykk
    kColourHsv = 5,         // Vhhhssvv
    kColourPhrase = 6,      // colour-naming phrase
    kColourDisplay = 7,     // display-manager name
    kColourBasic = 8,       // basic colour name
    kColourAbbrev = 9,      // abbreviated colour code
    kColourHash = 10,       // #rrggbb
    kColourRegistry = 11,   // host registry colour, or _STYLE_
    kColourRgba = 12,       // RGBArrggbbaa, Arrggbbaa
};

// Longest colour text the parser reads; longer texts are not recognised.
inline constexpr int32_t kColourFieldWidth = 80;
inline constexpr char kColourCacheSlot[] = "__CCH_GRAPH";

// One cache entry per distinct colour text; the head holds a copy of the entry used last.
struct ColourCacheEntry {
    int64_t nameSize;     // bytes allocated for the name
    int64_t nameLength;   // length of the caller's text
    char* name;           // the caller's text, case kept
    ColorSpec colour;     // the colour in the model the parse produced
    int32_t code;         // ColourCode
    int32_t pad76;
    ColourCacheEntry* next;
    int32_t reported;     // an unrecognised colour was reported by ggc2rgb
    char canonical[16];   // blank-padded canonical text (CX text, RGBA text, short registry name)
    uint8_t pad108[36];
};
ZOR_CHECK_SIZE(ColourCacheEntry, 144);
ZOR_CHECK_OFFSET(ColourCacheEntry, colour, 24);
ZOR_CHECK_OFFSET(ColourCacheEntry, code, 72);
ZOR_CHECK_OFFSET(ColourCacheEntry, next, 80);
ZOR_CHECK_OFFSET(ColourCacheEntry, reported, 88);
ZOR_CHECK_OFFSET(ColourCacheEntry, canonical, 92);

// Parses a colour text (length without trailing blanks; case does not matter). With a colour
// record, its model names the model wanted and on return it holds the colour in that model.
// Returns the ColourCode; 0 also for an empty text, a text longer than kColourFieldWidth and
// when the cache cannot be made (the record then holds the unrecognised gray, or is left
// untouched when memory ran out).
int32_t ggcolor(const char* text, int32_t length, ColorSpec* colour, int32_t flag);

// 1 when the text names a colour of the host registry or is _STYLE_ (colour: model 7), else 0.
int32_t regcolor(const char* text, int32_t length, ColorSpec* colour);

// Result code, with red, green, blue, alpha bytes.
int32_t getcolor(const char* text, int32_t length, uint8_t rgba[4]);

// The cache head, made on first use when create is nonzero; NULL when absent or not made.
ColourCacheEntry* ggccache(int32_t create);

// Clean-up routine of the cache slot: frees the chain to the pool of the table holding it.
void ggcchln(void* slotTable, void* slotValue);

// 16-character CX text of a colour; an unrecognised colour gives "GRAY" and, the first time,
// message 280/8 (the caller's text is upper-cased in place then).
void ggc2rgb(char* text, int32_t length, char out[16]);

// Resets the reported marks ("$RESET$$"), or finds the text of the first cached colour whose
// canonical text is the 16-character code. Writes at most outSize bytes; returns the length.
int32_t ggrgb2c(const char code[16], char* out, int32_t outSize);

}  // namespace zor
