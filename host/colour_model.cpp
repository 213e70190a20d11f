// Colour-model conversions. Hues: HLS on the circle with blue at 0, red at 120 and green at
// 240; HSV on the circle with red at 0. Every hue stored is a whole number of degrees.
#include "host/colour_model.h"

#include <algorithm>
#include <cmath>

#include "host/services.h"

namespace zor {
namespace {

constexpr double kNearFactor = 1.110223024625157e-13;  // 500 x double epsilon

// Hands back separate doubles, so a caller can write its result into c although the bytes of model
// 7 lie in the same storage.
void readRgb(const ColorSpec& colour, double& r, double& g, double& b) {
    if (colour.model == kModelRgbBytes) {
        r = colour.bytes()[0] / 255.0;
        g = colour.bytes()[1] / 255.0;
        b = colour.bytes()[2] / 255.0;
    } else {
        r = colour.c[0];
        g = colour.c[1];
        b = colour.c[2];
    }
}

void setComponents(ColorSpec& colour, uint32_t model, double a, double b, double c) {
    colour.model = model;
    colour.c[0] = a;
    colour.c[1] = b;
    colour.c[2] = c;
}

// The tolerance scales with x itself, so a tiny value is not zero: 1e-20 is compared with about
// 1e-33 and fails. Among finite values only 0 passes.
bool isZero(double x) { return std::fabs(x) <= std::fabs(x) * kNearFactor; }

// Drops the fraction: 359.7 becomes 359. The caller adds 360 to a negative hue first.
int wholeDegrees(double h) { return static_cast<int>(h) % 360; }

}  // namespace

bool colourNearEqual(double a, double b) {
    return std::fabs(a - b) <= std::max(std::fabs(a), std::fabs(b)) * kNearFactor;
}

// Wraps the hue once, which is enough for the -120..479 that hls2rgb passes. The channel rises
// over 0..60, stays at m2 up to 180 and falls back to m1 at 240; with m1 = 0 and m2 = 1, hue 30
// gives 0.5.
double rgb(double m1, double m2, double hue) {
    if (hue > 360.0) hue -= 360.0;
    if (hue < 0.0) hue += 360.0;
    if (hue < 60.0) return m1 + (m2 - m1) * hue / 60.0;
    if (hue < 180.0) return m2;
    if (hue < 240.0) return m1 + (m2 - m1) * (240.0 - hue) / 60.0;
    return m1;
}

void hls2rgb(ColorSpec& colour) {
    const double l = colour.c[1];
    const double s = colour.c[2];
    if (isZero(s)) {
        setComponents(colour, kModelRgb, l, l, l);
        return;
    }
    const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double m1 = 2.0 * l - m2;
    // Turns the blue-0 circle into a red-0 one. Hue 120 becomes 0, so with l = 0.5 and s = 1 the
    // channels are taken at 120, 0 and 240 and give 1, 0, 0, which is red.
    const double h = (static_cast<int>(colour.c[0]) + 240) % 360;
    setComponents(colour, kModelRgb, rgb(m1, m2, h + 120.0), rgb(m1, m2, h), rgb(m1, m2, h - 120.0));
}

void rgb2hls(ColorSpec& colour) {
    double r, g, b;
    readRgb(colour, r, g, b);
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double l = (mx + mn) / 2.0;
    double h = 0.0, s = 0.0;
    // Equal channels would make d zero and the divisions below invalid. A gray therefore keeps s =
    // 0 and is stored with hue 120, the shifted zero.
    if (!colourNearEqual(mx, mn)) {
        const double d = mx - mn;
        s = l <= 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
        const double rc = (mx - r) / d, gc = (mx - g) / d, bc = (mx - b) / d;
        if (colourNearEqual(r, mx))
            h = bc - gc;
        else if (colourNearEqual(g, mx))
            h = 2.0 + rc - bc;
        else if (colourNearEqual(b, mx))
            h = 4.0 + gc - rc;
        h *= 60.0;
        if (h < 0.0) h += 360.0;
    }
    // Shifts the red-0 hue back to the blue-0 circle: pure green has h = 120 and is stored as 240.
    setComponents(colour, kModelHls, (static_cast<int>(h) + 120) % 360, l, s);
}

void hsv2rgb(ColorSpec& colour) {
    const double s = colour.c[1];
    const double v = colour.c[2];
    if (isZero(s)) {
        setComponents(colour, kModelRgb, v, v, v);
        return;
    }
    // Splits the hue into a sector and the position in it. Hue 90 with s = v = 1 gives sector 1, f
    // = 0.5 and q = 0.5, so the result is 0.5, 1, 0. A hue outside 0..359 ends in the middle gray.
    const double h = colour.c[0] / 60.0;
    const double i = std::floor(h);
    const double f = h - i;
    const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
    switch (static_cast<int>(i)) {
    case 0: setComponents(colour, kModelRgb, v, t, p); break;
    case 1: setComponents(colour, kModelRgb, q, v, p); break;
    case 2: setComponents(colour, kModelRgb, p, v, t); break;
    case 3: setComponents(colour, kModelRgb, p, q, v); break;
    case 4: setComponents(colour, kModelRgb, t, p, v); break;
    case 5: setComponents(colour, kModelRgb, v, p, q); break;
    default: setComponents(colour, kModelRgb, 0.5, 0.5, 0.5); break;
    }
}

void rgb2hsv(ColorSpec& colour) {
    double r, g, b;
    readRgb(colour, r, g, b);
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double v = mx;
    const double s = isZero(mx) ? 0.0 : (mx - mn) / mx;
    double h = 0.0;
    if (!isZero(s)) {
        const double d = mx - mn;
        if (colourNearEqual(r, mx))
            h = (g - b) / d;
        else if (colourNearEqual(g, mx))
            h = 2.0 + (b - r) / d;
        else if (colourNearEqual(b, mx))
            h = 4.0 + (r - g) / d;
        h *= 60.0;
        // A red maximum with more blue than green gives a negative hue: 1, 0, 0.5 yields -30,
        // stored as 330.
        if (h < 0.0) h += 360.0;
    }
    setComponents(colour, kModelHsv, wholeDegrees(h), s, v);
}

void cmyk2cmy(ColorSpec& colour) {
    const double k = colour.c[3];
    // Adds black to the share of ink it does not cover: 0.5 with k = 0.2 becomes 0.2 + 0.8 * 0.5 =
    // 0.6.
    for (int i = 0; i < 3; ++i) colour.c[i] = std::min(k + (1.0 - k) * colour.c[i], 1.0);
    colour.model = kModelCmy;
}

void cmyk2rgb(ColorSpec& colour) {
    cmyk2cmy(colour);
    setComponents(colour, kModelRgb, 1.0 - colour.c[0], 1.0 - colour.c[1], 1.0 - colour.c[2]);
}

void rgb2cmy(ColorSpec& colour) {
    double r, g, b;
    readRgb(colour, r, g, b);
    setComponents(colour, kModelCmy, 1.0 - r, 1.0 - g, 1.0 - b);
}

void rgb2cmyk(ColorSpec& colour) {
    rgb2cmy(colour);
    // blackFactor must be set beforehand. RGB 0.2, 0.4, 0.6 gives CMY 0.8, 0.6, 0.4; factor 1
    // moves 0.4 to black and leaves 0.4, 0.2, 0, while factor 0 makes no black.
    const double k = std::min({colour.c[0], colour.c[1], colour.c[2]}) * colour.blackFactor;
    for (int i = 0; i < 3; ++i) colour.c[i] -= k;
    colour.c[3] = k;
    colour.model = kModelCmyk;
}

void gray2rgb(ColorSpec& colour) {
    colour.c[1] = colour.c[0];
    colour.c[2] = colour.c[0];
    colour.model = kModelRgb;
}

void rgb2gray(ColorSpec& colour, const char* text, int32_t length) {
    bool alreadyGray;
    if (colour.model == kModelRgbBytes) {
        const uint8_t* b = colour.bytes();
        alreadyGray = b[0] == b[1] && b[1] == b[2];
        double r, g, bl;
        readRgb(colour, r, g, bl);
        colour.c[0] = r;
        colour.c[1] = g;
        colour.c[2] = bl;
    } else {
        alreadyGray = colour.c[0] == colour.c[1] && colour.c[1] == colour.c[2];
    }
    // The weights add up to 1, so the small offset would push white to 1.0005 without the cap.
    // Pure red gives 0.3005, reported as level 76.
    const double gray = std::min(0.3 * colour.c[0] + 0.59 * colour.c[1] + 0.11 * colour.c[2] + 0.0005, 1.0);
    colour.c[0] = gray;
    colour.model = kModelGray;
    if (text != nullptr && !alreadyGray)
        xpmlog(249, 121, length, text, static_cast<int32_t>(gray * 255.0));
}

// The bytes arrive by value, so they may come from the very record being overwritten.
void colourFromBytes(ColorSpec& colour, uint8_t red, uint8_t green, uint8_t blue) {
    setComponents(colour, kModelRgb, red / 255.0, green / 255.0, blue / 255.0);
}

}  // namespace zor
