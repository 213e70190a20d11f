/*
 * Builds an SVG document as text. Shape calls append finished elements to the body in call order,
 * which is also their painting order, while clip rectangles collect in a separate definitions
 * string. Numbers go through fmtNumber and caller-supplied strings through escapeXml before they
 * reach the output. finish closes the groups still open and joins header, definitions and body, so
 * it belongs after the last drawing call.
 */
#include "minihost/output/draw/svg_writer.h"

#include <cmath>
#include <cstdio>

namespace minihost::output::draw {

std::string fmtNumber(double v) {
    // SVG has no notation for infinity or not-a-number, so both are written as 0.
    if (!std::isfinite(v)) return "0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    std::string s(buffer);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        // 3.10 becomes 3.1, and 5.00 loses its zeros and then the bare point to become 5. The
        // zeros are stripped only when there is a point, so 100.00 ends as 100 and not as 1.
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // A small negative such as -0.001 rounds to -0.00 and is stripped to -0.
    if (s == "-0") s = "0";
    return s;
}

std::string escapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                case '\'': out += "&apos;"; break;
                default:
                    // Line breaks are dropped with the other control characters, so "a", newline,
                    // "b" comes out as "ab".
                    if (c >= 0x20 || c == '\t') out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // A UTF-8 sequence is copied whole when it is well formed.
        std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // Length 0 marks a byte that cannot start a sequence. The bound is tested first so that
        // the loop below never reads past the end.
        bool ok = len > 0 && i + len <= text.size();
        for (std::size_t k = 1; ok && k < len; ++k)
            ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            out += '?';
            // Only one byte is skipped, so the next is judged afresh: a lone 0xC3 followed by A
            // gives "?A".
            ++i;
        }
    }
    return out;
}

SvgWriter::SvgWriter(double width, double height) : width_(width), height_(height) {}

void SvgWriter::paintAttributes(const Paint& paint) {
    // SVG fills a shape black when the attribute is absent, so an empty fill has to be written as
    // none. An absent stroke already means none and is left out.
    body_ += " fill=\"" + escapeXml(paint.fill.empty() ? "none" : paint.fill) + "\"";
    if (paint.fillOpacity < 1) body_ += " fill-opacity=\"" + fmtNumber(paint.fillOpacity) + "\"";
    if (!paint.stroke.empty()) {
        body_ += " stroke=\"" + escapeXml(paint.stroke) + "\" stroke-width=\"" + fmtNumber(paint.strokeWidth) + "\"";
        if (!paint.dash.empty()) body_ += " stroke-dasharray=\"" + escapeXml(paint.dash) + "\"";
    }
}

void SvgWriter::rect(double x, double y, double w, double h, const Paint& paint) {
    // SVG does not allow a negative width or height, so the corner moves instead: x 10 with width
    // -4 becomes x 6 with width 4.
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    body_ += "<rect x=\"" + fmtNumber(x) + "\" y=\"" + fmtNumber(y) + "\" width=\"" + fmtNumber(w) + "\" height=\"" +
             fmtNumber(h) + "\"";
    paintAttributes(paint);
    body_ += "/>\n";
}

void SvgWriter::line(double x1, double y1, double x2, double y2, const Paint& paint) {
    body_ += "<line x1=\"" + fmtNumber(x1) + "\" y1=\"" + fmtNumber(y1) + "\" x2=\"" + fmtNumber(x2) + "\" y2=\"" +
             fmtNumber(y2) + "\"";
    paintAttributes(paint);
    body_ += "/>\n";
}

namespace {
// Gives pairs such as "0,0 10,5.5", a comma within a point and a blank between points.
std::string pointList(const std::vector<Point>& points) {
    std::string s;
    for (const Point& p : points) {
        if (!s.empty()) s += ' ';
        s += fmtNumber(p.x) + "," + fmtNumber(p.y);
    }
    return s;
}
}  // namespace

void SvgWriter::polyline(const std::vector<Point>& points, const Paint& paint) {
    // Fewer than two points make no line, so nothing is written.
    if (points.size() < 2) return;
    body_ += "<polyline points=\"" + pointList(points) + "\"";
    paintAttributes(paint);
    body_ += "/>\n";
}

void SvgWriter::polygon(const std::vector<Point>& points, const Paint& paint) {
    if (points.size() < 3) return;
    body_ += "<polygon points=\"" + pointList(points) + "\"";
    paintAttributes(paint);
    body_ += "/>\n";
}

void SvgWriter::circle(double cx, double cy, double r, const Paint& paint) {
    body_ += "<circle cx=\"" + fmtNumber(cx) + "\" cy=\"" + fmtNumber(cy) + "\" r=\"" + fmtNumber(r) + "\"";
    paintAttributes(paint);
    body_ += "/>\n";
}

void SvgWriter::text(double x, double y, std::string_view content, const TextStyle& style) {
    body_ += "<text x=\"" + fmtNumber(x) + "\" y=\"" + fmtNumber(y) + "\" font-size=\"" + fmtNumber(style.size) +
             "\" fill=\"" + escapeXml(style.colour) + "\" text-anchor=\"" + escapeXml(style.anchor) + "\"";
    if (style.bold) body_ += " font-weight=\"bold\"";
    // The rotation names the text's own position as centre; without it SVG would turn the text
    // around the origin of the picture.
    if (style.rotate != 0)
        body_ += " transform=\"rotate(" + fmtNumber(style.rotate) + " " + fmtNumber(x) + " " + fmtNumber(y) + ")\"";
    body_ += ">" + escapeXml(content) + "</text>\n";
}

void SvgWriter::beginGroup(std::string_view cssClass) {
    body_ += "<g class=\"" + escapeXml(cssClass) + "\">\n";
    ++open_;
}

void SvgWriter::beginClippedGroup(std::string_view cssClass, double x, double y, double w, double h) {
    // The counter only goes up, so each clip rectangle in a document has its own id: clip1, clip2
    // and so on.
    const std::string id = "clip" + std::to_string(++clips_);
    defs_ += "<clipPath id=\"" + id + "\"><rect x=\"" + fmtNumber(x) + "\" y=\"" + fmtNumber(y) + "\" width=\"" +
             fmtNumber(w) + "\" height=\"" + fmtNumber(h) + "\"/></clipPath>\n";
    body_ += "<g class=\"" + escapeXml(cssClass) + "\" clip-path=\"url(#" + id + ")\">\n";
    ++open_;
}

void SvgWriter::endGroup() {
    // An end without a matching begin is ignored, which keeps a stray closing tag out of the
    // document.
    if (open_ == 0) return;
    body_ += "</g>\n";
    --open_;
}

// A second call without drawing in between gives the same text, since the groups are already
// closed and the body is kept.
std::string SvgWriter::finish() {
    while (open_ > 0) endGroup();
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The viewBox equals the width and height, so one drawing unit is one pixel at the picture's
    // own size.
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + fmtNumber(width_) + "\" height=\"" +
           fmtNumber(height_) + "\" viewBox=\"0 0 " + fmtNumber(width_) + " " + fmtNumber(height_) +
           "\" font-family=\"sans-serif\">\n";
    if (!defs_.empty()) out += "<defs>\n" + defs_ + "</defs>\n";
    out += body_;
    out += "</svg>\n";
    return out;
}

}  // namespace minihost::output::draw
