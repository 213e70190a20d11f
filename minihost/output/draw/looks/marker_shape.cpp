/*
 * Keeps one table of marker outlines, built on first use and shared by the lookups after it, and
 * answers from it which outline a name has, whether it has one at all, and which names exist. The
 * table is keyed by lower-case base names, so callers lower the case and strip a "filled" ending
 * with baseSymbol before they look a name up. The two size functions at the end leave the table
 * alone: they work from a style's glyph, the character drawn in place of an outline.
 */
#include "minihost/output/draw/looks/marker_shape.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

namespace minihost::output::draw {

// The view returned points into the caller's text and must not outlive it. `filled` is set but
// never cleared, so the caller starts it at false. "circlefilled" gives "circle"; "filled" alone
// is no ending and comes back whole.
std::string_view baseSymbol(std::string_view sym, bool& filled) {
    if (sym.size() > 6 && sym.substr(sym.size() - 6) == "filled") {
        filled = true;
        sym.remove_suffix(6);
    }
    return sym;
}

namespace {

// A five-pointed star, its first point straight up.
std::vector<Point> starOutline() {
    std::vector<Point> run;
    for (int k = 0; k < 10; ++k) {
        // Ten corners 36 degrees apart, alternating between radius 1 and 0.4. y grows downwards,
        // so the start at -90 degrees puts the first point at (0, -1), the top.
        const double a = -M_PI / 2 + k * M_PI / 5, r = k % 2 == 0 ? 1 : 0.4;
        run.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return run;
}

const std::unordered_map<std::string_view, MarkerShape>& shapes() {
    using Run = std::vector<Point>;
    static const Run kAcross{{-1, 0}, {1, 0}}, kUp{{0, -1}, {0, 1}};
    static const Run kFall{{-0.7, -0.7}, {0.7, 0.7}}, kRise{{-0.7, 0.7}, {0.7, -0.7}};
    static const std::unordered_map<std::string_view, MarkerShape> kShapes = {
        {"circle", {true, true, {}}},
        {"square", {false, true, {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}}}},
        {"triangle", {false, true, {{{0, -1}, {1, 0.8}, {-1, 0.8}}}}},
        {"triangledown", {false, true, {{{0, 1}, {1, -0.8}, {-1, -0.8}}}}},
        {"triangleleft", {false, true, {{{-1, 0}, {0.8, -1}, {0.8, 1}}}}},
        {"triangleright", {false, true, {{{1, 0}, {-0.8, -1}, {-0.8, 1}}}}},
        {"diamond", {false, true, {{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}}}},
        {"star", {false, true, {starOutline()}}},
        {"homedown", {false, true, {{{-0.8, -1}, {0.8, -1}, {0.8, 0.2}, {0, 1}, {-0.8, 0.2}}}}},
        {"plus", {false, false, {kAcross, kUp}}},
        {"x", {false, false, {kFall, kRise}}},
        {"asterisk", {false, false, {kAcross, kUp, kFall, kRise}}},
        {"hash", {false, false, {{{-1, -0.4}, {1, -0.4}}, {{-1, 0.4}, {1, 0.4}}, {{-0.4, -1}, {-0.4, 1}}, {{0.4, -1}, {0.4, 1}}}}},
        {"union", {false, false, {{{-0.8, -1}, {-0.8, 0.3}, {-0.6, 0.8}, {0, 1}, {0.6, 0.8}, {0.8, 0.3}, {0.8, -1}}}}},
        {"tack", {false, false, {{{0, -1}, {0, 1}}, {{-1, 1}, {1, 1}}}}},
        {"ibeam", {false, false, {{{0, -1}, {0, 1}}, {{-0.5, -1}, {0.5, -1}}, {{-0.5, 1}, {0.5, 1}}}}},
        {"arrowdown", {false, false, {{{0, -1}, {0, 1}}, {{-0.6, 0.4}, {0, 1}, {0.6, 0.4}}}}},
        {"greaterthan", {false, false, {{{-0.8, -1}, {0.8, 0}, {-0.8, 1}}}}},
        {"lessthan", {false, false, {{{0.8, -1}, {-0.8, 0}, {0.8, 1}}}}},
        {"tilde", {false, false, {{{-1, 0.2}, {-0.6, -0.3}, {-0.2, -0.1}, {0.2, 0.1}, {0.6, 0.3}, {1, -0.2}}}}},
        {"y", {false, false, {{{-0.8, -1}, {0, 0}, {0.8, -1}}, {{0, 0}, {0, 1}}}}},
        {"z", {false, false, {{{-0.8, -1}, {0.8, -1}, {-0.8, 1}, {0.8, 1}}}}},
    };
    return kShapes;
}

}  // namespace

const MarkerShape& markerShape(std::string_view base) {
    const auto& all = shapes();
    auto it = all.find(base);
    // The table is static, so the reference stays valid. The "circle" entry must stay in it:
    // without it, at() would throw for an unknown name.
    return it != all.end() ? it->second : all.at("circle");
}

bool isMarkerSymbol(std::string_view base) { return shapes().count(base) > 0; }

std::vector<std::string> markerSymbolNames() {
    std::vector<std::string> names;
    for (const auto& [name, shape] : shapes()) {
        names.emplace_back(name);
        if (shape.closed) names.push_back(std::string(name) + "filled");
    }
    std::sort(names.begin(), names.end());  // the table's order is no order
    return names;
}

double glyphHeight(const StyleElement& st, double size) {
    return boundedSize(size * (st.glyph ? st.glyph->scale : 1), kMaxMarkerSize);
}

double markerReach(const StyleElement& st, double r) {
    if (!st.glyph) return r;
    // A character a little wider than its height at most, shifted by its offsets, turned anyhow.
    const SymbolGlyph& g = *st.glyph;
    // With scale 1 and no offsets, r = 5 gives 10 * 0.75 = 7.5; a vertical offset of 0.5 makes it
    // 12.5.
    return glyphHeight(st, 2 * r) * (0.75 + std::max(std::fabs(g.hOffset), std::fabs(g.vOffset)));
}

}  // namespace minihost::output::draw
