// The colour parser against a running host: every notation, the session cache, the models a
// caller can ask for, and the registry and reporting helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "colour_host_fixture.h"
#include "host/colour.h"
#include "host/colour_slots.h"

namespace zor {
namespace {

using colourtest::HostStep;

// Drives the colour parser inside a host step. Text goes to ggcolor, which returns a code for the
// notation it recognised and fills a ColorSpec in the model the caller set beforehand. Results are
// kept in a cache chain for the session with the entry used last at its head, so several tests
// compare entry counts and the head as well as colours. The remaining tests cover the registry
// colour, the reporting and reverse-lookup helpers, and the release of the chain to its pool.
struct Bytes {
    int r, g, b;
    bool operator==(const Bytes&) const = default;
};

// GoogleTest uses this to print the three values when a comparison fails; otherwise it would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Bytes& b) { return out << b.r << "," << b.g << "," << b.b; }

class ColourParser : public HostStep {
protected:
    // The model set before the call is the caller's request, here bytes from 0 to 255. The colour
    // is copied out for unknown texts too, so their gray can be checked.
    int32_t parse(const std::string& text, Bytes* bytes = nullptr) {
        ColorSpec colour{};
        colour.model = kModelRgbBytes;
        const int32_t code = ggcolor(text.data(), static_cast<int32_t>(text.size()), &colour, 0);
        if (bytes != nullptr) *bytes = {colour.bytes()[0], colour.bytes()[1], colour.bytes()[2]};
        return code;
    }
    ColorSpec parseAs(const std::string& text, uint32_t model) {
        ColorSpec colour{};
        colour.model = model;
        ggcolor(text.data(), static_cast<int32_t>(text.size()), &colour, 0);
        return colour;
    }
    // Entries after the head of the cache chain.
    int cachedEntries() {
        int n = 0;
        // Counts the links between entries, so a chain of one entry and a missing chain both give
        // 0. The tests therefore compare counts before and after a step.
        for (ColourCacheEntry* e = ggccache(0); e != nullptr && e->next != nullptr; e = e->next) ++n;
        return n;
    }
};

struct FormCase {
    const char* text;
    int32_t code;
    Bytes bytes;
};

TEST_F(ColourParser, EveryNotationGivesItsCodeAndColour) {
    // In FF000080, cyan is full and black is 128/255, so red is 0 and the others are 255 - 128 =
    // 127. H07880FF has lightness 128/255 and saturation 1, so its lowest component is 2 * 128 -
    // 255 = 1. V07880FF has saturation 128/255 and value 1, so its lowest is 127. Phrase colours
    // are rounded to the nearest byte: GRAYISH BLUE gives 95.625 and 159.375, which become 96 and
    // 159.
    const FormCase cases[] = {
        {"cxff0000", kColourCx, {255, 0, 0}},
        {"CXFF0000", kColourCx, {255, 0, 0}},
        {"CX0A00fF", kColourCx, {10, 0, 255}},
        {"Red", kColourBasic, {255, 0, 0}},
        {"#FF0000", kColourHash, {255, 0, 0}},
        {"FF000080", kColourCmyk, {0, 127, 127}},          // cyan with black 0x80, not RGB
        {"CMYK000000FF", kColourCmyk, {0, 0, 0}},
        {"K00000000", kColourCmyk, {255, 255, 255}},
        {"RGBAFF000080", kColourRgba, {255, 0, 0}},
        {"AFF000080", kColourRgba, {255, 0, 0}},
        {"H07880FF", kColourHls, {255, 1, 1}},             // hue 0x078 = 120: red on the blue-0 circle
        {"V07880FF", kColourHsv, {127, 255, 127}},         // hue 120: green on the red-0 circle
        {"GRAY80", kColourGrayLevel, {128, 128, 128}},
        {"grey40", kColourGrayLevel, {64, 64, 64}},
        {"GRAY", kColourBasic, {128, 128, 128}},
        {"GRAYISH BLUE", kColourPhrase, {96, 96, 159}},
        {"CHARCOAL", kColourBasic, {0x4F, 0x4F, 0x4F}},
        {"DMRED", kColourDisplay, {255, 0, 0}},
        {"VIV", kColourAbbrev, {0x53, 0x09, 0x8C}},
        {"BL-R", kColourAbbrev, {0x7A, 0x1F, 0x2E}},
        {"_STYLE_", kColourRegistry, {0, 0, 0}},
        {"GREENISH BLUE", kColourPhrase, {0, 128, 255}},
        {"DARK", kColourUnknown, {105, 105, 105}},
        {"junk", kColourUnknown, {105, 105, 105}},
        {"GRAYBLUE", kColourUnknown, {105, 105, 105}},
        {"CMYK0000000", kColourUnknown, {105, 105, 105}},     // seven digits
        {"CMYK000000000", kColourUnknown, {105, 105, 105}},   // nine digits
        {"K000000000", kColourUnknown, {105, 105, 105}},
        {"CXFF00", kColourUnknown, {105, 105, 105}},
    };
    for (const FormCase& c : cases) {
        Bytes bytes{};
        // GRAY is a basic name, GRAY80 a gray level and GRAYISH BLUE a phrase, although they begin
        // alike. A wrong number of digits is no colour at all, and an unknown text still fills the
        // bytes, with 105 in each.
        EXPECT_EQ(parse(c.text, &bytes), c.code) << c.text;
        EXPECT_EQ(bytes, c.bytes) << c.text;
    }
}

TEST_F(ColourParser, SecondLookupIsServedByTheCache) {
    ASSERT_EQ(parse("cxff0000"), kColourCx);
    const int entries = cachedEntries();
    ColourCacheEntry* head = ggccache(0);
    ASSERT_NE(head, nullptr);
    // An entry keeps the name as it was written and, beside it, the canonical text padded with
    // blanks to 16 characters. A lookup may match either one, which is why the upper-case spelling
    // below adds no entry.
    EXPECT_EQ(std::string(head->name, static_cast<size_t>(head->nameLength)), "cxff0000");
    EXPECT_EQ(std::string(head->canonical, 16), "CXFF0000        ");

    EXPECT_EQ(parse("cxff0000"), kColourCx);
    EXPECT_EQ(parse("CXFF0000"), kColourCx);  // same canonical text
    EXPECT_EQ(cachedEntries(), entries);

    EXPECT_EQ(parse("Red"), kColourBasic);
    EXPECT_EQ(parse("blue"), kColourBasic);
    EXPECT_EQ(cachedEntries(), entries + 2);
    Bytes bytes{};
    EXPECT_EQ(parse("Red", &bytes), kColourBasic);  // found after the head
    EXPECT_EQ(bytes, (Bytes{255, 0, 0}));
    // Before this lookup "blue" was at the head. A hit further down moves its entry to the front
    // without adding one, so the count stays the same.
    EXPECT_EQ(std::string(ggccache(0)->name, 3), "Red");
    EXPECT_EQ(cachedEntries(), entries + 2);
}

TEST_F(ColourParser, TextsTheFieldCannotHoldAreNotColours) {
    Bytes bytes{};
    ASSERT_EQ(parse("Red", &bytes), kColourBasic);
    const int entries = cachedEntries();
    // Empty text and text of 81 characters get the unknown gray and leave the cache alone. Eighty
    // characters is the longest text stored, and it is stored even though it is not a colour.
    EXPECT_EQ(parse("", &bytes), kColourUnknown);
    EXPECT_EQ(bytes, (Bytes{105, 105, 105}));
    EXPECT_EQ(parse(std::string(81, 'A'), &bytes), kColourUnknown);
    EXPECT_EQ(bytes, (Bytes{105, 105, 105}));  // not the colour used last
    EXPECT_EQ(cachedEntries(), entries);
    EXPECT_EQ(parse(std::string(80, 'A'), &bytes), kColourUnknown);
    EXPECT_EQ(cachedEntries(), entries + 1);
    // A long text whose first 16 characters are a cached canonical text is still not that colour.
    EXPECT_EQ(parse("CXFF0000"), kColourCx);
    EXPECT_EQ(parse("CXFF0000        JUNK", &bytes), kColourUnknown);
    EXPECT_EQ(bytes, (Bytes{105, 105, 105}));
}

TEST_F(ColourParser, CallerChoosesTheModel) {
    ColorSpec hls = parseAs("Red", kModelHls);
    EXPECT_EQ(hls.model, kModelHls);
    EXPECT_EQ(hls.c[0], 120);
    EXPECT_DOUBLE_EQ(hls.c[1], 0.5);
    EXPECT_DOUBLE_EQ(hls.c[2], 1.0);

    ColorSpec hsv = parseAs("H07880FF", kModelHsv);
    EXPECT_EQ(hsv.model, kModelHsv);
    // The text gives hue 120 on the circle that starts at blue, which is red, and red is 0 on the
    // HSV circle.
    EXPECT_EQ(hsv.c[0], 0);

    ColorSpec rgb = parseAs("GRAY80", kModelRgb);
    EXPECT_EQ(rgb.model, kModelRgb);
    EXPECT_DOUBLE_EQ(rgb.c[2], 128 / 255.0);

    ColorSpec rgba = parseAs("RGBAFF000080", kModelRgba);
    EXPECT_EQ(rgba.model, kModelRgba);
    EXPECT_DOUBLE_EQ(rgba.c[3], 128 / 255.0);
    ColorSpec opaque = parseAs("Red", kModelRgba);
    // A notation without an alpha value counts as fully opaque.
    EXPECT_DOUBLE_EQ(opaque.c[3], 1.0);

    ColorSpec style = parseAs("_STYLE_", kModelRgb);
    EXPECT_EQ(style.model, kModelRgb);
    EXPECT_EQ(style.c[0], 0.0);

    // Gray: a colour that was not gray is noted with its level, a gray one is not.
    ColorSpec gray = parseAs("Red", kModelGray);
    EXPECT_EQ(gray.model, kModelGray);
    EXPECT_EQ(count(249, 121), 1);
    // The second insert carries the gray level of pure red, the same 76 that the colour-model
    // tests expect.
    EXPECT_EQ(std::get<int32_t>(minihost::messages().back().inserts.at(1)), 76);
    parseAs("GRAY80", kModelGray);
    EXPECT_EQ(count(249, 121), 1);
}

TEST_F(ColourParser, RegistryAbsentButStyleKnown) {
    ColorSpec colour{};
    // The name matches in either case but must match over its whole length, so _STYLE_X fails
    // although its first seven characters agree.
    EXPECT_EQ(regcolor("_style_", 7, &colour), 1);
    EXPECT_EQ(colour.model, kModelRgbBytes);
    EXPECT_EQ(colour.bytes()[3], 1);
    EXPECT_EQ(regcolor("RED", 3, &colour), 0);
    EXPECT_EQ(regcolor("_STYLE_X", 8, &colour), 0);
}

TEST_F(ColourParser, GetcolorGivesFourBytes) {
    // The fourth byte is alpha: the digits 80 give 128, and a colour without alpha gives 255. The
    // return codes are those of the parser.
    uint8_t rgba[4] = {};
    EXPECT_EQ(getcolor("RGBAFF000080", 12, rgba), kColourRgba);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[3], 128);
    EXPECT_EQ(getcolor("Red", 3, rgba), kColourBasic);
    EXPECT_EQ(rgba[3], 255);
    EXPECT_EQ(getcolor("junk", 4, rgba), kColourUnknown);
}

TEST_F(ColourParser, UnknownColourReportedOnceAsGray) {
    char out[16];
    std::string text = "mauvish";
    // The call turns the caller's text into upper case in place and fills 16 characters with no
    // terminator.
    ggc2rgb(text.data(), static_cast<int32_t>(text.size()), out);
    EXPECT_EQ(std::string(out, 16), "GRAY            ");
    EXPECT_EQ(text, "MAUVISH");
    EXPECT_EQ(count(280, 8), 1);
    // The first call changed the text, so the original spelling is restored to make the second
    // call a true repeat. It gives the same gray but logs nothing new.
    text = "mauvish";
    ggc2rgb(text.data(), static_cast<int32_t>(text.size()), out);
    EXPECT_EQ(std::string(out, 16), "GRAY            ");
    EXPECT_EQ(count(280, 8), 1);

    std::string red = "Red";
    ggc2rgb(red.data(), 3, out);
    EXPECT_EQ(std::string(out, 16), "CXFF0000        ");
}

TEST_F(ColourParser, CanonicalTextLeadsBackToTheName) {
    ASSERT_EQ(parse("cx00ff00"), kColourCx);
    char out[80];
    // The return value is the length of the text written. A canonical text in the cache gives the
    // name as first written; one that is not comes back unchanged, with its blanks, as the next
    // call shows.
    const int32_t n = ggrgb2c("CX00FF00        ", out, sizeof out);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "cx00ff00");
    const int32_t m = ggrgb2c("CX123456        ", out, sizeof out);
    EXPECT_EQ(std::string(out, static_cast<size_t>(m)), "CX123456        ");
}

TEST_F(ColourParser, CleanUpReturnsTheChainToThePool) {
    SlotContext* table = sessionEnv()->link->link;
    // Measured before the first parse, so the memory of the whole chain, its head included, must
    // be returned for the last comparison to hold.
    const int64_t before = minihost::poolBytesHeld(table->pool);
    for (const char* text : {"Red", "cxff0000", "junk", "GREENISH BLUE", "VIV"}) parse(text);
    EXPECT_GT(minihost::poolBytesHeld(table->pool), before);
    void* value = nullptr;
    ASSERT_TRUE(findNamedSlot(table, kColourCacheSlot, &value));
    ggcchln(table, value);
    EXPECT_EQ(minihost::poolBytesHeld(table->pool), before);
    // The host calls the gate again at the end of the run: leave it an empty slot.
    int32_t index = 0;
    ASSERT_TRUE(findNamedSlot(table, kColourCacheSlot, &value, &index));
    wtrsset(table, index, nullptr);
}

// Replaces the usual SetUp so that the run starts with clean-up gates failing. The inherited
// TearDown still closes it.
class ColourParserWithoutGates : public ColourParser {
protected:
    void SetUp() override {
        minihost::RunOptions options;
        options.failGates = true;
        start(options);
    }
};

// Without a clean-up gate the cache cannot be made: nothing is recognised, nothing is kept.
TEST_F(ColourParserWithoutGates, NoCacheNoColour) {
    EXPECT_EQ(parse("Red"), kColourUnknown);
    EXPECT_EQ(ggccache(0), nullptr);
}

}  // namespace
}  // namespace zor
