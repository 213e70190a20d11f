// A small SVG text writer: shapes and text written with fixed number formatting (at most two
// decimals, no trailing zeros) so that the same drawing always gives the same bytes, and every
// text or attribute value escaped for XML.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace minihost::output::draw {

// Coordinates and sizes in the picture: "%.2f" without trailing zeros, "-0" as "0".
std::string fmtNumber(double v);
// Text made safe for XML content and attribute values: & < > " ' escaped, control characters
// other than tab dropped, invalid UTF-8 bytes replaced by '?'.
std::string escapeXml(std::string_view text);

struct Point {
    double x = 0;
    double y = 0;
};

// Paint of one shape; empty strings are left out ("none" where SVG needs it).
struct Paint {
    std::string fill = "none";
    std::string stroke;
    double strokeWidth = 1;
    std::string dash;        // stroke-dasharray, "" solid
    double fillOpacity = 1;  // written only below 1
};

struct TextStyle {
    double size = 10;
    std::string colour = "#000000";
    std::string anchor = "middle";  // start, middle, end
    bool bold = false;
    double rotate = 0;              // degrees around the anchor point
};

class SvgWriter {
public:
    SvgWriter(double width, double height);

    void rect(double x, double y, double w, double h, const Paint& paint);
    void line(double x1, double y1, double x2, double y2, const Paint& paint);
    void polyline(const std::vector<Point>& points, const Paint& paint);
    void polygon(const std::vector<Point>& points, const Paint& paint);
    void circle(double cx, double cy, double r, const Paint& paint);
    void text(double x, double y, std::string_view content, const TextStyle& style);
    // A group with a class name (for readers and tests) and an optional clip rectangle.
    void beginGroup(std::string_view cssClass);
    void beginClippedGroup(std::string_view cssClass, double x, double y, double w, double h);
    void endGroup();
    // The whole document.
    std::string finish();

private:
    void paintAttributes(const Paint& paint);
    std::string body_;
    std::string defs_;
    double width_, height_;
    int clips_ = 0;
    int open_ = 0;
};

}  // namespace minihost::output::draw
