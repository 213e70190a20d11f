/*
 * Turns a marker symbol's name into the shape to draw, in units of about -1 to 1 around the
 * marker's centre with y downward. The shapes are built once, on the first call, and handed out by
 * reference.
 */
#include "minihost/output/draw/marker_shape.h"

namespace minihost::output::draw {

std::string_view baseSymbol(std::string_view sym, bool& filled) {
    // "squarefilled" gives "square", while the bare word "filled" stays whole. The flag is only
    // ever set, so the caller must start it at false.
    if (sym.size() > 6 && sym.substr(sym.size() - 6) == "filled") {
        filled = true;
        sym.remove_suffix(6);
    }
    return sym;
}

const MarkerShape& markerShape(std::string_view base) {
    static const MarkerShape kCircle{true, true, {}};
    static const MarkerShape kSquare{false, true, {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}}};
    static const MarkerShape kTriangle{false, true, {{{0, -1}, {1, 0.8}, {-1, 0.8}}}};
    static const MarkerShape kDiamond{false, true, {{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}}};
    static const std::vector<Point> kAcross{{-1, 0}, {1, 0}}, kUp{{0, -1}, {0, 1}};
    // Diagonals end at 0.7 because 0.7 times the square root of 2 is about 0.99, which matches the
    // upright strokes' reach of 1.
    static const std::vector<Point> kFall{{-0.7, -0.7}, {0.7, 0.7}}, kRise{{-0.7, 0.7}, {0.7, -0.7}};
    static const MarkerShape kPlus{false, false, {kAcross, kUp}};
    static const MarkerShape kX{false, false, {kFall, kRise}};
    static const MarkerShape kStar{false, false, {kAcross, kUp, kFall, kRise}};
    if (base == "square") return kSquare;
    if (base == "triangle") return kTriangle;
    if (base == "diamond") return kDiamond;
    if (base == "plus") return kPlus;
    if (base == "x") return kX;
    if (base == "asterisk" || base == "star") return kStar;
    // Unknown and empty names end here along with "circle".
    return kCircle;
}

}  // namespace minihost::output::draw
