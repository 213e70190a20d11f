// A check of a drawn figure's texts, for any test that draws: every text lies on the page and
// inside the region it is drawn in (the plot area it is clipped to), and no two texts of tables,
// headers, box statistics, axes (tick values and labels) or legends overprint each other.
#pragma once
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "minihost/output/draw/figure.h"

namespace draw_tests {

// Parts whose texts must never overprint one another.
inline bool overlapChecked(const std::string& part) {
    static const char* const kParts[] = {"header", "legend", "axis x", "axis y", "axis table labels", "margin ",
                                         "plot AXISTABLE", "plot BOXPLOT"};
    for (const char* p : kParts)
        if (part.rfind(p, 0) == 0) return true;
    return false;
}

// One line per fault found (none: the figure passes).
inline std::vector<std::string> textFaults(const minihost::output::draw::Figure& f) {
    namespace draw = minihost::output::draw;
    struct Placed {
        std::string part, text;
        draw::TextBox box;
        // Turned texts: the angle, and the box in the frame turned with them (two texts turned
        // alike overprint only where those boxes do).
        double rotate = 0;
        draw::TextBox turned;
    };
    std::vector<Placed> texts;
    std::vector<std::string> faults;
    std::vector<draw::TextBox> clips;
    const auto describe = [](const Placed& t) {
        std::ostringstream s;
        s << t.part << " \"" << t.text << "\" at (" << t.box.x << ", " << t.box.y << ", " << t.box.w << " x " << t.box.h << ")";
        return s.str();
    };
    constexpr double kSlack = 1;
    for (const draw::FigureOp& op : f.ops) {
        if (op.kind == draw::FigureOp::ClipBegin) clips.push_back({op.points[0].x, op.points[0].y, op.points[1].x, op.points[1].y});
        if (op.kind == draw::FigureOp::ClipEnd && !clips.empty()) clips.pop_back();
        if (op.kind != draw::FigureOp::Text || op.text.empty()) continue;
        Placed t{op.part, op.text, draw::textBox(op.points[0].x, op.points[0].y, op.text, op.textStyle), op.textStyle.rotate, {}};
        if (t.rotate != 0) {
            const double a = -t.rotate * M_PI / 180, c = std::cos(a), s = std::sin(a);
            draw::TextStyle upright = op.textStyle;
            upright.rotate = 0;
            t.turned = draw::textBox(op.points[0].x * c - op.points[0].y * s, op.points[0].x * s + op.points[0].y * c, op.text, upright);
        }
        const auto inside = [&](const draw::TextBox& r) {
            return t.box.x >= r.x - kSlack && t.box.y >= r.y - kSlack && t.box.x + t.box.w <= r.x + r.w + kSlack &&
                   t.box.y + t.box.h <= r.y + r.h + kSlack;
        };
        if (!inside({0, 0, f.width, f.height})) faults.push_back("off the page: " + describe(t));
        else if (!clips.empty() && !inside(clips.back())) faults.push_back("cut by its region: " + describe(t));
        if (overlapChecked(t.part)) texts.push_back(std::move(t));
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            if (texts[i].rotate == texts[j].rotate && texts[i].rotate != 0 ? texts[i].turned.overlaps(texts[j].turned, 0.5)
                                                                             : texts[i].box.overlaps(texts[j].box, 0.5))
                faults.push_back("overprint: " + describe(texts[i]) + " / " + describe(texts[j]));
    return faults;
}

}  // namespace draw_tests
