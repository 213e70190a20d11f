// Colour vocabularies: table order, lookups, phrases and abbreviated codes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "host/colour_names.h"
#include "host/debug_modules.h"

namespace zor {
namespace {

// Checks the colour vocabularies and the searches beneath them: basic names, display names,
// phrases and abbreviated codes. A lookup reports whether the text matches and hands back a row,
// code or position, which the matching conversion function then turns into a colour; several tests
// follow both steps. The order of the tables is tested by itself, because a binary search over
// unsorted rows would miss names without any other sign. One test reads the table's data file as
// text and compares its comments with what the lookup finds.
std::string rowName(const char* name, int width) { return std::string(name, static_cast<size_t>(width)); }

TEST(ColourTables, NameTablesAreSortedForBinarySearch) {
    // The comparison is strict, so a duplicate name fails as well as a misplaced one. The index in
    // the message is that of the later row of the pair.
    for (int i = 1; i < kBasicColourCount; ++i)
        EXPECT_LT(rowName(basicColourTable()[i - 1].name, 7), rowName(basicColourTable()[i].name, 7)) << i;
    for (int i = 1; i < kDisplayColourCount; ++i)
        EXPECT_LT(rowName(displayColourTable()[i - 1].name, 8), rowName(displayColourTable()[i].name, 8)) << i;
    // A row takes five bytes: two key bytes, then red, green and blue. The keys are joined with
    // the first byte on top, so 0x04 0x90 becomes 0x0490 and sorts before 0x04B0.
    const uint8_t* code = codeColourTable();
    for (int i = 1; i < kCodeColourCount; ++i) {
        const int previous = code[(i - 1) * 5] << 8 | code[(i - 1) * 5 + 1];
        const int current = code[i * 5] << 8 | code[i * 5 + 1];
        EXPECT_LT(previous, current) << "row " << i;
    }
}

TEST(ColourTables, DisplayFallbacksNameTheirBasicColour) {
    struct Case {
        const char* display;
        const char* basic;
    } cases[] = {{"DMBLACK", "BLACK"}, {"DMMAGENT", "MAGENTA"}, {"DMORANGE", "ORANGE"}, {"SYSBACK", "WHITE"},
                 {"SYSFORE", "BLACK"}, {"SYSSECB", "GRAY"}};
    for (const Case& c : cases) {
        int32_t row = -1;
        ASSERT_EQ(is_DM_clr(c.display, static_cast<int32_t>(std::strlen(c.display)), &row), 1) << c.display;
        // The fallback is a row index into the basic table, so inserting or moving a basic colour
        // means renumbering the fallbacks in the display table.
        const BasicColourRow& basic = basicColourTable()[displayColourTable()[row].fallback];
        // Table names are padded with blanks to seven characters, so the expected name is padded
        // and cut the same way before comparing.
        EXPECT_EQ(rowName(basic.name, 7), (std::string(c.basic) + "       ").substr(0, 7)) << c.display;
    }
}

struct NameCase {
    const char* text;
    bool basic;
    uint8_t r, g, b;
};

TEST(ColourTables, BasicNamesMatchOnTheirFirstSevenCharacters) {
    // CHARCOAL is cut to CHARCOA and finds the same row as the seven-letter spelling. CHARCO and
    // REDS fail because the rest of a shorter name has to be blank on both sides.
    const NameCase cases[] = {
        {"RED", true, 0xFF, 0x00, 0x00},      {"CHARCOAL", true, 0x4F, 0x4F, 0x4F},
        {"CHARCOA", true, 0x4F, 0x4F, 0x4F},  {"GRAY", true, 0x80, 0x80, 0x80},
        {"BL", true, 0x00, 0x00, 0x00},       {"STEEL", true, 0x38, 0x83, 0xA8},
        {"CHARCO", false, 0, 0, 0},           {"REDS", false, 0, 0, 0},
        {"ZZZ", false, 0, 0, 0},
    };
    for (const NameCase& c : cases) {
        int32_t row = -1;
        const int32_t found = is_BASIC_clr(c.text, static_cast<int32_t>(std::strlen(c.text)), &row);
        ASSERT_EQ(found == 1, c.basic) << c.text;
        if (!c.basic) continue;
        ColorSpec colour{};
        BASIC_id2clr(row, colour);
        EXPECT_EQ(colour.model, kModelRgb);
        EXPECT_DOUBLE_EQ(colour.c[0], c.r / 255.0) << c.text;
        EXPECT_DOUBLE_EQ(colour.c[1], c.g / 255.0) << c.text;
        EXPECT_DOUBLE_EQ(colour.c[2], c.b / 255.0) << c.text;
    }
}

TEST(ColourTables, DisplayNamesMatchWholeText) {
    int32_t row = -1;
    EXPECT_EQ(is_DM_clr("DMMAGENT", 8, &row), 1);
    // Nine letters are not cut to the eight of DMMAGENT, unlike the basic names, where extra
    // letters after the seventh are ignored.
    EXPECT_EQ(is_DM_clr("DMMAGENTA", 9, &row), 0);
    // This lookup also leaves row on DMRED, which the conversion below depends on.
    EXPECT_EQ(is_DM_clr("DMRED", 5, &row), 1);
    // Without a host display the fallback basic colour is used.
    ColorSpec colour{};
    DM_id2clr(row, colour);
    EXPECT_EQ(colour.model, kModelRgb);
    EXPECT_DOUBLE_EQ(colour.c[0], 1.0);
    EXPECT_DOUBLE_EQ(colour.c[1], 0.0);
}

// The colour a phrase must give: hue on the blue-0 circle, lightness, saturation.
ColorSpec hlsColour(int hue, double lightness, double saturation) {
    ColorSpec colour{};
    colour.model = kModelHls;
    colour.c[0] = hue;
    colour.c[1] = lightness;
    colour.c[2] = saturation;
    hls2rgb(colour);
    return colour;
}

struct PhraseCase {
    const char* text;
    bool colour;
    int hue;
    double lightness;
    double saturation;
};

TEST(ColourPhrases, PhrasesGiveTheirHueLightnessAndSaturation) {
    // With blue at 0, purple at 60, red at 120, yellow at 180 and green at 240, an "-ISH" word
    // pulls the main hue a quarter of the way towards itself: GREENISH BLUE is 360 - 120 / 4 = 330
    // and REDDISH PURPLE is 60 + 60 / 4 = 75. Two plain hues meet in the middle, so BLUE GREEN is
    // 300 in either order. REDDISH alone starts from 0 and gives 30. A lightness word without a
    // hue, such as DARK, is not a colour.
    const PhraseCase cases[] = {
        {"GREENISH BLUE", true, 330, 0.5, 1.0},
        {"BLUISH GREEN", true, 270, 0.5, 1.0},
        {"REDDISH PURPLE", true, 75, 0.5, 1.0},
        {"BLUE GREEN", true, 300, 0.5, 1.0},
        {"GREEN BLUE", true, 300, 0.5, 1.0},
        {"GRAYISH BLUE", true, 0, 0.5, 0.25},
        {"VERY LIGHT GRAY", true, 0, 0.83, 0.0},
        {"VERYLIGHT-GRAY", true, 0, 0.83, 0.0},
        {"DARK_STRONG_RED", true, 120, 0.37, 0.75},
        {"LIGHT VIVID YELLOWISH GREEN", true, 225, 0.67, 1.0},
        {"BLACK", true, 0, 0.0, 1.0},
        {"WHITE", true, 0, 1.0, 1.0},
        {"GRAY", true, 0, 0.5, 0.0},
        {"REDDISH", true, 30, 0.5, 1.0},
        {"DARK", false, 0, 0, 0},
        {"MODERATE", false, 0, 0, 0},
        {"PLAID", false, 0, 0, 0},
    };
    for (const PhraseCase& c : cases) {
        // The lookup writes into its text, so it gets a copy and not the string literal of the
        // table.
        std::string text = c.text;
        int32_t code = 0;
        const int32_t found = is_CNS_clr(text.data(), static_cast<int32_t>(text.size()), &code);
        ASSERT_EQ(found == 1, c.colour) << c.text;
        if (!c.colour) continue;
        ColorSpec colour{};
        CNS_id2clr(code, colour);
        const ColorSpec expected = hlsColour(c.hue, c.lightness, c.saturation);
        EXPECT_EQ(colour.model, kModelRgb) << c.text;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(colour.c[i], expected.c[i], 1e-12) << c.text << " component " << i;
    }
}

TEST(ColourPhrases, HyphensAndUnderscoresBecomeBlanksInTheCallersText) {
    // The replacement happens in the caller's own buffer and keeps the length. A caller that still
    // needs the original spelling must copy it first.
    std::string text = "VERY-DARK_RED";
    int32_t code = 0;
    ASSERT_EQ(is_CNS_clr(text.data(), static_cast<int32_t>(text.size()), &code), 1);
    EXPECT_EQ(text, "VERY DARK RED");
}

TEST(ColourCodes, PrefixAndHueCodesWithOptionalBlanks) {
    struct Case {
        const char* text;
        bool code;
    } cases[] = {{"VIV", true}, {"VI V", true}, {"VI V  ", true}, {"V", false}, {"BLR", true},
                 {"BL R", true}, {"BL-R", false}, {"VIVX", false}, {"DARK", false}, {"VPAB", true}};
    // Blanks may stand between the prefix and the hue and after them, but a hyphen is not accepted
    // as a blank here. Both parts must use up the text: V is too short, and VIVX has a letter left
    // over.
    for (const Case& c : cases) {
        int32_t position = 0;
        EXPECT_EQ(is_VOLDAPH_clr(c.text, static_cast<int32_t>(std::strlen(c.text)), &position) == 1, c.code)
            << c.text;
    }
    int32_t a = 0, b = 0;
    ASSERT_EQ(is_VOLDAPH_clr("VIV", 3, &a), 1);
    ASSERT_EQ(is_VOLDAPH_clr("VI V", 4, &b), 1);
    // Blanks must not change the result, so both spellings give the same position.
    EXPECT_EQ(a, b);
}

TEST(ColourCodes, TellingRowsHaveTheirColours) {
    struct Case {
        const char* code;
        uint8_t key1, key2, r, g, b;
    } cases[] = {
        {"BL", 0x01, 0x00, 0x00, 0x00, 0x00},   {"WH", 0x02, 0x00, 0xFF, 0xFF, 0xFF},
        {"GRR", 0x04, 0x90, 0x73, 0x54, 0x5A},  {"GRY", 0x04, 0xB0, 0xB5, 0xBF, 0x93},
        {"VPAB", 0x1D, 0x00, 0xAE, 0xAD, 0xD9}, {"PAP", 0x5E, 0x00, 0xA1, 0x85, 0xA6},
        {"BIY", 0x6B, 0x00, 0xC6, 0xE5, 0x5C},  {"LIB", 0x7D, 0x00, 0x5A, 0x58, 0xA6},
        {"MOR", 0x89, 0x00, 0x73, 0x2E, 0x3A},  {"MEGR", 0x94, 0x00, 0x8C, 0x8C, 0x8C},
        {"STR", 0xA9, 0x00, 0x73, 0x17, 0x27},  {"DAR", 0xB9, 0x00, 0x40, 0x26, 0x2B},
        {"DAB", 0xBD, 0x00, 0x1B, 0x1B, 0x26},  {"VIR", 0xD9, 0x00, 0x33, 0x07, 0x0F},
        {"VIY", 0xDB, 0x00, 0x99, 0xBF, 0x1A},  {"VIG", 0xDC, 0x00, 0x11, 0x80, 0x44},
        {"VIB", 0xDD, 0x00, 0x09, 0x07, 0x66},  {"VIV", 0xDF, 0x00, 0x53, 0x09, 0x8C},
    };
    for (const auto& c : cases) {
        int32_t position = 0;
        ASSERT_EQ(is_VOLDAPH_clr(c.code, static_cast<int32_t>(std::strlen(c.code)), &position), 1) << c.code;
        // The position is the byte offset of the row's red value, which follows the two key bytes,
        // so the row itself starts two bytes earlier.
        const uint8_t* row = codeColourTable() + position - 2;
        EXPECT_EQ(row[0], c.key1) << c.code;
        EXPECT_EQ(row[1], c.key2) << c.code;
        ColorSpec colour{};
        VOLDAPH_id2clr(position, colour);
        EXPECT_DOUBLE_EQ(colour.c[0], c.r / 255.0) << c.code;
        EXPECT_DOUBLE_EQ(colour.c[1], c.g / 255.0) << c.code;
        EXPECT_DOUBLE_EQ(colour.c[2], c.b / 255.0) << c.code;
    }
}

// Every row of the code table, read back from the data file: the code its comment names
// parses to that very row.
TEST(ColourCodes, EveryRowNameFindsItsRow) {
    std::ifstream file(COLOUR_TABLES_FILE);
    ASSERT_TRUE(file) << COLOUR_TABLES_FILE;
    // Takes the row number and the code from the comment after a row's key bytes. It expects
    // upper-case hex digits and a decimal number followed by the code, so the data file has to
    // keep that layout.
    const std::regex row(R"(^\s+0x[0-9A-F]{2}, 0x[0-9A-F]{2},.*//\s+(\d+) ([A-Z]+)\s)");
    std::string line;
    int rows = 0;
    while (std::getline(file, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, row)) continue;
        const int number = std::stoi(m[1]);
        const std::string code = m[2];
        int32_t position = 0;
        ASSERT_EQ(is_VOLDAPH_clr(code.c_str(), static_cast<int32_t>(code.size()), &position), 1) << code;
        // Rows are five bytes long and the position skips two key bytes, so row 3 must give 3 * 5
        // + 2 = 17.
        EXPECT_EQ(position, number * 5 + 2) << code;
        ++rows;
    }
    // Rows that the pattern no longer recognises are skipped silently above; this count is what
    // reveals them.
    EXPECT_EQ(rows, kCodeColourCount);
}

TEST(NameTableSearch, BinarySearchAndInsertionPoint) {
    // Names are seven characters wide in steps of eight bytes, which are the last two arguments of
    // the search.
    const char table[2][8] = {"ALPHA  ", "GAMMA  "};
    // A miss gives -(insertion row) - 1, which cannot be mistaken for row 0: BETA belongs at row 1
    // and gives -2, ZETA belongs after the last row and gives -3, and an empty table gives -1.
    EXPECT_EQ(zlkupc2("BETA", 4, table, 2, 7, 8), -2);
    EXPECT_EQ(zlkupc2("ALPHA", 5, table, 2, 7, 8), 0);
    EXPECT_EQ(zlkupc2("GAMMA", 5, table, 2, 7, 8), 1);
    EXPECT_EQ(zlkupc2("ZETA", 4, table, 2, 7, 8), -3);
    EXPECT_EQ(zlkupc2("AARDVARK", 8, table, 2, 7, 8), -1);
    EXPECT_EQ(zlkupc2("ALPHA", 5, table, 0, 7, 8), -1);
    // Negative width: NUL-terminated names.
    const char named[3][8] = {"ALPHA", "BETA", "GAMMA"};
    EXPECT_EQ(zlkupc2("BETA", 4, named, 3, -1, 8), 1);
    EXPECT_EQ(zlkupc2("DELTA", 5, named, 3, -1, 8), -3);
}

TEST(NameTableSearch, PrefixTableLookupConsumesTheMatch) {
    // Three rows of three characters: "VPA", "VLI" and "PA ", the last padded with a blank.
    const char table[] = "VPAVLIPA ";
    const char* text = "  PAB";
    int32_t length = 5;
    // Rows count from 1. The match skips the leading blanks and moves the text pointer and length
    // past PA, leaving "B".
    EXPECT_EQ(ggclkup(&text, &length, table, 3, 3), 3);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "B");
    // A miss gives the number of rows plus one, here 4, and leaves the length as it was.
    EXPECT_EQ(ggclkup(&text, &length, table, 3, 3), 4);
    EXPECT_EQ(length, 1);
}

}  // namespace
}  // namespace zor
