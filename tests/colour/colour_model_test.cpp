// Colour-model conversions: known colours and round trips.
#include <gtest/gtest.h>

#include "host/colour_model.h"

namespace zor {
namespace {

// Checks the conversions between colour models, which work in place: a call replaces both the
// model tag and the components of the ColorSpec it is given. Inputs come from make(), and
// expectRgb() checks the tag along with the three components. Known colours pin down where the hue
// circles start, round trips show which conversions undo each other, and the remaining tests
// compare fractions worked out by hand.
ColorSpec make(uint32_t model, double a, double b, double c, double d = 0.0) {
    ColorSpec colour{};
    colour.model = model;
    colour.c[0] = a;
    colour.c[1] = b;
    colour.c[2] = c;
    colour.c[3] = d;
    return colour;
}

void expectRgb(const ColorSpec& colour, double r, double g, double b, double tolerance = 1e-12) {
    EXPECT_EQ(colour.model, kModelRgb);
    EXPECT_NEAR(colour.c[0], r, tolerance);
    EXPECT_NEAR(colour.c[1], g, tolerance);
    EXPECT_NEAR(colour.c[2], b, tolerance);
}

TEST(ColourModels, HlsHuesStartAtBlue) {
    // Hue 0 is blue here, so red is at 120 and green at 240, and the hues halfway between them mix
    // two full components. Lightness 0.5 with saturation 1 gives the pure colour.
    struct Case {
        int hue;
        double r, g, b;
    } cases[] = {{0, 0, 0, 1}, {120, 1, 0, 0}, {240, 0, 1, 0}, {60, 1, 0, 1}, {180, 1, 1, 0}, {300, 0, 1, 1}};
    for (const auto& c : cases) {
        ColorSpec colour = make(kModelHls, c.hue, 0.5, 1.0);
        hls2rgb(colour);
        expectRgb(colour, c.r, c.g, c.b);
    }
    // With saturation 0 the hue of 200 has no effect and each component equals the lightness.
    ColorSpec gray = make(kModelHls, 200, 0.3, 0.0);
    hls2rgb(gray);
    expectRgb(gray, 0.3, 0.3, 0.3);
}

TEST(ColourModels, HsvHuesStartAtRed) {
    struct Case {
        int hue;
        double r, g, b;
    } cases[] = {{0, 1, 0, 0}, {120, 0, 1, 0}, {240, 0, 0, 1}, {60, 1, 1, 0}, {300, 1, 0, 1}};
    for (const auto& c : cases) {
        ColorSpec colour = make(kModelHsv, c.hue, 1.0, 1.0);
        hsv2rgb(colour);
        expectRgb(colour, c.r, c.g, c.b);
    }
}

// Colours whose hue lands on a whole degree survive a trip through every model.
TEST(ColourModels, RoundTripsThroughEveryModel) {
    // For example, (0.75, 0.25, 0.5) has hue 330 on the circle that starts at red and 90 on the
    // one that starts at blue, both whole degrees.
    const double colours[][3] = {{1, 0, 0}, {0, 0.5, 1}, {0.2, 0.2, 0.2}, {1, 1, 0}, {0, 0, 0}, {1, 1, 1}, {0.75, 0.25, 0.5}};
    for (const auto& rgbIn : colours) {
        const ColorSpec start = make(kModelRgb, rgbIn[0], rgbIn[1], rgbIn[2]);
        ColorSpec hls = start;
        rgb2hls(hls);
        EXPECT_EQ(hls.model, kModelHls);
        hls2rgb(hls);
        expectRgb(hls, rgbIn[0], rgbIn[1], rgbIn[2], 1e-9);

        ColorSpec hsv = start;
        rgb2hsv(hsv);
        EXPECT_EQ(hsv.model, kModelHsv);
        hsv2rgb(hsv);
        expectRgb(hsv, rgbIn[0], rgbIn[1], rgbIn[2], 1e-9);

        ColorSpec cmy = start;
        rgb2cmy(cmy);
        EXPECT_EQ(cmy.model, kModelCmy);
        EXPECT_NEAR(cmy.c[0], 1.0 - rgbIn[0], 1e-12);

        ColorSpec cmyk = start;
        cmyk.blackFactor = 0.0;
        rgb2cmyk(cmyk);
        EXPECT_EQ(cmyk.model, kModelCmyk);
        EXPECT_EQ(cmyk.c[3], 0.0);
        cmyk2rgb(cmyk);
        expectRgb(cmyk, rgbIn[0], rgbIn[1], rgbIn[2], 1e-9);
    }
}

TEST(ColourModels, BytesAreReadAsFractionsOf255) {
    ColorSpec bytes{};
    bytes.model = kModelRgbBytes;
    bytes.bytes()[0] = 255;
    bytes.bytes()[1] = 0;
    bytes.bytes()[2] = 0;
    ColorSpec hls = bytes;
    rgb2hls(hls);
    EXPECT_EQ(hls.c[0], 120);
    EXPECT_DOUBLE_EQ(hls.c[1], 0.5);
    EXPECT_DOUBLE_EQ(hls.c[2], 1.0);
    ColorSpec gray = bytes;
    rgb2gray(gray, nullptr, 0);
    EXPECT_EQ(gray.model, kModelGray);
    // The cast drops the fraction, so a level from 76/255 up to just below 77/255 passes.
    EXPECT_EQ(static_cast<int>(gray.c[0] * 255), 76);
}

// The black factor moves that part of the common component to black; the way back adds the
// black to each remaining component's share of the rest (so only factor 0 is an exact inverse).
TEST(ColourModels, BlackFactorMovesTheCommonPartToBlack) {
    // As cyan, magenta and yellow this is 0.25, 0.75, 0.5. The common part is 0.25 and factor 0.5
    // moves half of it, 0.125, to black, leaving 0.125, 0.625 and 0.375. On the way back red
    // becomes 1 - (0.125 + 0.875 * 0.125) = 0.765625, not the 0.75 it started from.
    ColorSpec colour = make(kModelRgb, 0.75, 0.25, 0.5);
    colour.blackFactor = 0.5;
    rgb2cmyk(colour);
    EXPECT_DOUBLE_EQ(colour.c[3], 0.125);
    EXPECT_DOUBLE_EQ(colour.c[0], 0.125);
    EXPECT_DOUBLE_EQ(colour.c[1], 0.625);
    EXPECT_DOUBLE_EQ(colour.c[2], 0.375);
    cmyk2rgb(colour);
    expectRgb(colour, 1.0 - (0.125 + 0.875 * 0.125), 1.0 - (0.125 + 0.875 * 0.625), 1.0 - (0.125 + 0.875 * 0.375));
}

TEST(ColourModels, CmykCapsAtOneAndGrayCopiesTheLevel) {
    // Black is added to the part of each component that is still free: 0.5 + 0.5 * 0.5 = 0.75,
    // while a component already at 1 stays at 1.
    ColorSpec cmyk = make(kModelCmyk, 1.0, 0.5, 0.0, 0.5);
    cmyk2cmy(cmyk);
    EXPECT_EQ(cmyk.model, kModelCmy);
    EXPECT_DOUBLE_EQ(cmyk.c[0], 1.0);
    EXPECT_DOUBLE_EQ(cmyk.c[1], 0.75);
    EXPECT_DOUBLE_EQ(cmyk.c[2], 0.5);
    // The two nines must be overwritten; a gray colour carries its level in the first component.
    ColorSpec gray = make(kModelGray, 0.25, 9, 9);
    gray2rgb(gray);
    expectRgb(gray, 0.25, 0.25, 0.25);
}

TEST(ColourModels, ChannelFunctionWrapsTheHue) {
    // The channel rises from hue 0 to 60, so 30 is halfway up. 390 wraps to 30, and -150 wraps to
    // 210, halfway down between 180 and 240.
    EXPECT_DOUBLE_EQ(rgb(0.0, 1.0, 30.0), 0.5);
    EXPECT_DOUBLE_EQ(rgb(0.0, 1.0, 390.0), 0.5);
    EXPECT_DOUBLE_EQ(rgb(0.0, 1.0, -150.0), 0.5);  // 210: on the falling edge
    EXPECT_DOUBLE_EQ(rgb(0.0, 1.0, 360.0), 0.0);
    // The tolerance goes with the size of the values: near 1 a difference of 1e-14 passes, while
    // next to 0 even 1e-300 counts as different.
    EXPECT_TRUE(colourNearEqual(1.0, 1.0 + 1e-14));
    EXPECT_FALSE(colourNearEqual(1.0, 1.0 + 1e-10));
    EXPECT_FALSE(colourNearEqual(0.0, 1e-300));
}

}  // namespace
}  // namespace zor
