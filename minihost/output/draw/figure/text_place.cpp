// Texts placed against a point: the side or corner a plot asks for, turned around the point.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/figure/text_ink.h"
#include "minihost/output/draw/fonts/text_reach.h"
#include "minihost/support/text_util.h"

namespace minihost::output::draw {

namespace {

// Heights of our face per pixel of size: above the baseline (capitals) and below it.
constexpr double kAscent = 0.72, kDescent = 0.22;

}  // namespace

std::optional<TextPlace> textPlaceOf(std::string_view word) {
    static const std::array<std::pair<const char*, TextPlace>, 9> kNames{{
        {"CENTER", TextPlace::Center},
        {"TOP", TextPlace::Top},
        {"BOTTOM", TextPlace::Bottom},
        {"LEFT", TextPlace::Left},
        {"RIGHT", TextPlace::Right},
        {"TOPLEFT", TextPlace::TopLeft},
        {"TOPRIGHT", TextPlace::TopRight},
        {"BOTTOMLEFT", TextPlace::BottomLeft},
        {"BOTTOMRIGHT", TextPlace::BottomRight},
    }};
    const std::string w = support::upperCase(word);
    for (const auto& [name, place] : kNames)
        if (w == name) return place;
    return std::nullopt;
}

Point placedAt(double x, double y, TextStyle& st, TextPlace place, double gap) {
    const bool left = place == TextPlace::Left || place == TextPlace::TopLeft || place == TextPlace::BottomLeft;
    const bool right = place == TextPlace::Right || place == TextPlace::TopRight || place == TextPlace::BottomRight;
    const bool top = place == TextPlace::Top || place == TextPlace::TopLeft || place == TextPlace::TopRight;
    const bool bottom = place == TextPlace::Bottom || place == TextPlace::BottomLeft || place == TextPlace::BottomRight;
    st.anchor = left ? Anchor::End : right ? Anchor::Start : Anchor::Middle;
    // The anchor point in the text's own frame (y down): beside the point by the gap, the
    // baseline under the point's side, or through the middle of the capitals.
    const double ox = left ? -gap : right ? gap : 0;
    const double oy = top ? -gap - kDescent * st.size : bottom ? gap + kAscent * st.size : kAscent * st.size / 2;
    const double a = st.rotate * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return {x + ox * c - oy * s, y + ox * s + oy * c};
}

void placeText(Figure& fig, double x, double y, std::string content, TextStyle st, TextPlace place, double gap) {
    const Point at = placedAt(x, y, st, place, gap);
    fig.text(at.x, at.y, std::move(content), st);
}

std::array<Point, 4> textCorners(double x, double y, const std::string& content, const TextStyle& st, double pad) {
    // The text's box: its width, and the face's line, or the ink where marks stacked on its
    // letters reach beyond that line.
    const TextReach reach = textReach(content, st.size, st.bold, st.italic, st.family);
    const double w = reach.width;
    const double left = st.anchor == Anchor::Middle ? -w / 2 : st.anchor == Anchor::End ? -w : 0;
    const double top = -std::max(kAscent * st.size, reach.inkAbove), bottom = std::max(kDescent * st.size, reach.inkBelow);
    // The corners in the text's own frame (baseline at 0, y down), turned around the point.
    const double a = st.rotate * M_PI / 180, c = std::cos(a), s = std::sin(a);
    std::array<Point, 4> out;
    const double xs[] = {left - pad, left + w + pad, left + w + pad, left - pad};
    const double ys[] = {top - pad, top - pad, bottom + pad, bottom + pad};
    for (std::size_t k = 0; k < 4; ++k) out[k] = {x + xs[k] * c - ys[k] * s, y + xs[k] * s + ys[k] * c};
    return out;
}

bool inkBeyondLine(const std::string& content, const TextStyle& st) {
    const TextReach reach = textReach(content, st.size, st.bold, st.italic, st.family);
    return reach.inkAbove > kAscent * st.size || reach.inkBelow > kDescent * st.size;
}

TextBox textBox(double x, double y, const std::string& content, const TextStyle& st) {
    const std::array<Point, 4> corners = textCorners(x, y, content, st, 0);
    double x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

std::string fontFace(std::string_view family) {
    const std::string f = support::upperCase(family);
    if (f.find("MONO") != std::string::npos || f.find("COURIER") != std::string::npos ||
        f.find("FIXED") != std::string::npos)
        return "DejaVu Sans Mono";
    if ((f.find("SERIF") != std::string::npos && f.find("SANS") == std::string::npos) ||
        f.find("TIMES") != std::string::npos || f.find("ROMAN") != std::string::npos)
        return "DejaVu Serif";
    return "";
}

}  // namespace minihost::output::draw

namespace minihost::output::draw {

bool LabelRoom::take(const TextBox& box) {
    if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.w) || !std::isfinite(box.h)) return true;
    const auto cell = [](double v) { return static_cast<int64_t>(std::floor(v / kCell)); };
    const int64_t x0 = cell(box.x), x1 = cell(box.x + box.w), y0 = cell(box.y), y1 = cell(box.y + box.h);
    const auto key = [](int64_t cx, int64_t cy) { return cx * 1000003 + cy; };
    for (int64_t cx = x0; cx <= x1; ++cx)
        for (int64_t cy = y0; cy <= y1; ++cy)
            if (const auto it = cells_.find(key(cx, cy)); it != cells_.end())
                for (const std::size_t k : it->second)
                    if (boxes_[k].overlaps(box, 0.5)) return false;
    for (int64_t cx = x0; cx <= x1; ++cx)
        for (int64_t cy = y0; cy <= y1; ++cy) cells_[key(cx, cy)].push_back(boxes_.size());
    boxes_.push_back(box);
    return true;
}

std::optional<Point> LabelRoom::place(double x, double y, const std::string& content, const TextStyle& st, const TextBox& region) {
    const TextBox at = textBox(x, y, content, st);
    if (take(at)) return Point{x, y};
    // A line or two the way it steps; where that finds no room (labels of ties, or of lines
    // ending together at the region's edge), a line or two the other way, unless that way
    // leads back over the bar it stands beyond.
    for (const int way : {static_cast<int>(st.labelStep), st.awayOnly ? 0 : -static_cast<int>(st.labelStep)}) {
        for (int k = 1; k <= (way != 0 ? 2 : 0); ++k) {
            const double dy = k * way * (at.h + 1);
            const TextBox b{at.x, at.y + dy, at.w, at.h};
            if (b.y < region.y - 0.5 || b.y + b.h > region.y + region.h + 0.5) break;
            if (take(b)) return Point{x, y + dy};
        }
    }
    return std::nullopt;
}

}  // namespace minihost::output::draw
