/*
 * Checks where a figure's texts fall and describes each fault in a line. textFaults walks the
 * drawing operations once, keeping a stack of clip regions and testing each text against the page
 * and the innermost region. Texts of the parts chosen by overlapChecked are collected on the way,
 * then sorted and compared in pairs. Placement faults therefore come first, in drawing order, and
 * overprints after them.
 */
#include "minihost/output/draw/text_check.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace minihost::output::draw {

bool overlapChecked(const std::string& part) {
    static const char* const kParts[] = {"header", "legend", "axis x", "axis y", "axis table labels", "margin ",
                                         "plot AXISTABLE", "plot BOXPLOT"};
    for (const char* p : kParts)
        if (part.rfind(p, 0) == 0) return true;
    return false;
}

std::vector<std::string> textFaults(const Figure& f) {
    struct Placed {
        std::string part, text;
        TextBox box;
        // Turned texts: the angle, and the box in the frame turned with them (two texts turned
        // alike overprint only where those boxes do).
        double rotate = 0;
        TextBox turned;
    };
    std::vector<Placed> texts;
    std::vector<std::string> faults;
    std::vector<TextBox> clips;
    const auto describe = [](const Placed& t) {
        std::ostringstream s;
        s << t.part << " \"" << t.text << "\" at (" << t.box.x << ", " << t.box.y << ", " << t.box.w << " x " << t.box.h << ")";
        return s.str();
    };
    constexpr double kSlack = 1;
    for (const FigureOp& op : f.ops) {
        // The first point of a clip is its corner and the second holds width and height.
        if (op.kind == FigureOp::ClipBegin) clips.push_back({op.points[0].x, op.points[0].y, op.points[1].x, op.points[1].y});
        if (op.kind == FigureOp::ClipEnd && !clips.empty()) clips.pop_back();
        if (op.kind != FigureOp::Text || op.text.empty()) continue;
        Placed t{op.part, op.text, textBox(op.points[0].x, op.points[0].y, op.text, op.textStyle), op.textStyle.rotate, {}};
        if (t.rotate != 0) {
            // Turns the anchor back around the origin by the text's angle. At -90 degrees the
            // point (20, 100) goes to (-100, 20); texts of the same angle then share a frame in
            // which their boxes are upright.
            const double a = -t.rotate * M_PI / 180, c = std::cos(a), s = std::sin(a);
            TextStyle upright = op.textStyle;
            upright.rotate = 0;
            t.turned = textBox(op.points[0].x * c - op.points[0].y * s, op.points[0].x * s + op.points[0].y * c, op.text, upright);
        }
        const auto inside = [&](const TextBox& r) {
            // With a slack of 1, a box ending at 640.8 passes on a page 640 wide and one ending at
            // 641.5 does not.
            return t.box.x >= r.x - kSlack && t.box.y >= r.y - kSlack && t.box.x + t.box.w <= r.x + r.w + kSlack &&
                   t.box.y + t.box.h <= r.y + r.h + kSlack;
        };
        if (!inside({0, 0, f.width, f.height})) faults.push_back("off the page: " + describe(t));
        else if (!clips.empty() && !inside(clips.back())) faults.push_back("cut by its region: " + describe(t));
        // The move empties t, so it has to come after the descriptions above.
        if (overlapChecked(t.part)) texts.push_back(std::move(t));
    }
    // Pairs from left to right: a text is compared only with those starting before it ends (texts
    // that overprint, turned or not, overlap in their boxes on the page).
    std::stable_sort(texts.begin(), texts.end(), [](const Placed& a, const Placed& b) { return a.box.x < b.box.x; });
    // The texts are sorted by left edge, so the first one starting beyond the right edge of text i
    // ends its search. Texts at different angles have no common frame and are compared by their
    // page boxes.
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size() && texts[j].box.x <= texts[i].box.x + texts[i].box.w + 1; ++j)
            if (texts[i].rotate == texts[j].rotate && texts[i].rotate != 0 ? texts[i].turned.overlaps(texts[j].turned, 0.5)
                                                                             : texts[i].box.overlaps(texts[j].box, 0.5))
                faults.push_back("overprint: " + describe(texts[i]) + " / " + describe(texts[j]));
    return faults;
}

}  // namespace minihost::output::draw
