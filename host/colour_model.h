// Colour records and the conversions between the nine colour models.
#pragma once
#include <cstdint>

#include "zor/layout.h"

namespace zor {

// Colour models of ColorSpec::model.
enum ColourModel : uint32_t {
    kModelRgb = 0,       // red, green, blue, each 0..1
    kModelCmy = 1,       // cyan, magenta, yellow, 0..1
    kModelCmyk = 2,      // cyan, magenta, yellow, black, 0..1
    kModelHls = 3,       // hue 0..359 (blue 0, red 120, green 240), lightness, saturation
    kModelHsv = 4,       // hue 0..359 (red 0), saturation, value
    kModelHsv2 = 5,      // same as 4
    kModelGray = 6,      // gray level in c1
    kModelRgbBytes = 7,  // red, green, blue bytes 0..255 in the first three bytes of c
    kModelRgba = 8,      // red, green, blue, alpha, 0..1
};

// One colour in one model. For model 7 the first three bytes of the component area hold
// the red, green and blue bytes (a fourth byte may carry a flag) instead of doubles.
struct ColorSpec {
    uint32_t model;
    uint32_t pad4;
    double blackFactor;  // part of the common component moved to black by rgb2cmyk
    double c[4];

    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(c); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(c); }
};
ZOR_CHECK_SIZE(ColorSpec, 48);
ZOR_CHECK_OFFSET(ColorSpec, blackFactor, 8);
ZOR_CHECK_OFFSET(ColorSpec, c, 16);

// Near-equality of the conversions: |a - b| <= max(|a|, |b|) * 500 * epsilon.
bool colourNearEqual(double a, double b);

// One channel of hls2rgb for a hue in degrees (blue-0 circle shifted as hls2rgb does).
double rgb(double m1, double m2, double hue);

// Each conversion rewrites the colour in place. Where one reads RGB it takes the bytes / 255
// for model 7 and the doubles otherwise.
void hls2rgb(ColorSpec& colour);
void rgb2hls(ColorSpec& colour);
void hsv2rgb(ColorSpec& colour);
void rgb2hsv(ColorSpec& colour);
void cmyk2cmy(ColorSpec& colour);
void cmyk2rgb(ColorSpec& colour);
void rgb2cmy(ColorSpec& colour);
void rgb2cmyk(ColorSpec& colour);
void gray2rgb(ColorSpec& colour);
// Gray level into c1 (model 6). With a text, a colour that was not already gray is reported
// with message 249/121 (text, level 0..255).
void rgb2gray(ColorSpec& colour, const char* text, int32_t length);

// Model 0 colour from three bytes (each / 255).
void colourFromBytes(ColorSpec& colour, uint8_t red, uint8_t green, uint8_t blue);

}  // namespace zor
