// Named colours: basic names, display-manager names, colour-naming phrases and abbreviated
// colour codes. Every lookup works on upper-case text (the colour parser's work field).
#pragma once
#include <cstdint>
#include <string>

#include "host/colour_model.h"

namespace zor {

struct BasicColourRow {
    char name[8];  // 7 characters blank-padded, then a zero byte
    uint8_t rgb[3];
};
static_assert(sizeof(BasicColourRow) == 11);

struct DisplayColourRow {
    char name[12];     // 8 characters blank-padded, then four zero bytes
    int32_t display;   // colour number of the host display
    int32_t fallback;  // row of the basic table when no display is available
};
static_assert(sizeof(DisplayColourRow) == 20);

struct PhraseWord {
    const char* word;
    int32_t code;
    double value;
};

inline constexpr int32_t kBasicColourCount = 43;
inline constexpr int32_t kDisplayColourCount = 15;
inline constexpr int32_t kCodeColourCount = 266;

const BasicColourRow* basicColourTable();
const DisplayColourRow* displayColourTable();
const uint8_t* codeColourTable();  // kCodeColourCount rows of 5 bytes

// Basic name: the first seven characters of the text (all when shorter). 1 and the row, or 0.
int32_t is_BASIC_clr(const char* text, int32_t length, int32_t* row);
void BASIC_id2clr(int32_t row, ColorSpec& colour);

// Display-manager name: the whole text. 1 and the row, or 0.
int32_t is_DM_clr(const char* text, int32_t length, int32_t* row);
// The display's colour when the host has one, else the row's basic fallback colour.
void DM_id2clr(int32_t row, ColorSpec& colour);

// Colour-naming phrase. Turns every "-" and "_" of the text into a blank first (in place).
// 1 and the phrase code, or 0.
int32_t is_CNS_clr(char* text, int32_t length, int32_t* code);
void CNS_id2clr(int32_t code, ColorSpec& colour);

// Abbreviated colour code. 1 and the byte position of the row's red byte (row * 5 + 2), or 0.
int32_t is_VOLDAPH_clr(const char* text, int32_t length, int32_t* position);
void VOLDAPH_id2clr(int32_t position, ColorSpec& colour);

// The basic colour name spelt closest to a text the colour parser does not read (names of
// three letters or more; "" when none is close): what a message suggests instead.
std::string closestColourName(const char* text, int32_t length);

// Matches, after leading blanks, the first of `rows` table entries (each `width` characters,
// blank-padded; an entry is its text without trailing blanks) that is a prefix of the text.
// Returns its 1-based row and consumes the blanks and the matched characters; rows + 1 (text
// unchanged) when none matches.
int32_t ggclkup(const char** text, int32_t* length, const char* table, int32_t width, int32_t rows);

}  // namespace zor
