#include "minihost/output/draw/check/text_check.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <set>
#include <sstream>

#include "minihost/output/draw/context/draw_context.h"

namespace minihost::output::draw {

bool overlapChecked(const std::string& part) {
    static const char* const kParts[] = {"header", "legend", "axis x", "axis y", "axis table labels", "margin ",
                                         "plot AXISTABLE", "plot BOXPLOT"};
    for (const char* p : kParts)
        if (part.rfind(p, 0) == 0) return true;
    return false;
}

namespace {

struct Placed {
    const FigureOp* op = nullptr;
    TextBox box;
    // Turned texts: the angle, and the box in the frame turned with them (two texts turned
    // alike overprint only where those boxes do).
    double rotate = 0;
    TextBox turned;
};

std::string describe(const FigureOp& op, const TextBox& box) {
    std::ostringstream s;
    s << op.part << " \"" << op.text << "\" at (" << box.x << ", " << box.y << ", " << box.w << " x " << box.h << ")";
    return s.str();
}

Placed placed(const FigureOp& op) {
    Placed t{&op, textBox(op.points[0].x, op.points[0].y, op.text, op.textStyle), op.textStyle.rotate, {}};
    if (t.rotate != 0) {
        const double a = -t.rotate * M_PI / 180, c = std::cos(a), s = std::sin(a);
        TextStyle upright = op.textStyle;
        upright.rotate = 0;
        t.turned = textBox(op.points[0].x * c - op.points[0].y * s, op.points[0].x * s + op.points[0].y * c, op.text, upright);
    }
    return t;
}

bool overprint(const Placed& a, const Placed& b) {
    return a.rotate == b.rotate && a.rotate != 0 ? a.turned.overlaps(b.turned, 0.5) : a.box.overlaps(b.box, 0.5);
}

bool shown(const FigureOp& op) { return op.kind == FigureOp::Text && !op.text.empty(); }

}  // namespace

std::vector<const FigureOp*> checkedTexts(const Figure& f) {
    std::vector<const FigureOp*> out;
    for (const FigureOp& op : f.ops)
        if (shown(op)) out.push_back(&op);
    return out;
}

std::vector<std::string> textFaults(const Figure& f, std::size_t most) {
    std::vector<Placed> texts;
    std::vector<std::string> faults;
    std::vector<TextBox> clips;
    constexpr double kSlack = 1;
    const auto full = [&] { return faults.size() >= most; };
    const auto within = [](const TextBox& t, const TextBox& r) {
        return t.x >= r.x - kSlack && t.y >= r.y - kSlack && t.x + t.w <= r.x + r.w + kSlack && t.y + t.h <= r.y + r.h + kSlack;
    };
    for (const std::string& t : f.textsLeftOut)
        if (!full()) faults.push_back("left out, no room whole in its region: " + t);
    // Labels of the data left out are named by their plot's statement; one no plot claims is not.
    for (const Figure::LabelLeftOut& t : f.labelsLeftOut)
        if (!t.at && !full()) faults.push_back("left out, no room whole in its region: " + t.what);
    for (const FigureOp& op : f.ops) {
        if (op.kind == FigureOp::ClipBegin) clips.push_back({op.points[0].x, op.points[0].y, op.points[1].x, op.points[1].y});
        if (op.kind == FigureOp::ClipEnd && !clips.empty()) clips.pop_back();
        if (!shown(op) || full()) continue;
        Placed t = placed(op);
        if (!within(t.box, {0, 0, f.width, f.height})) faults.push_back("off the page: " + describe(op, t.box));
        else if (!clips.empty() && !within(t.box, clips.back())) faults.push_back("cut by its region: " + describe(op, t.box));
        if (overlapChecked(op.part) || op.textStyle.label) texts.push_back(t);
    }
    // One sweep from left to right: the texts whose boxes reach past the current left edge are
    // open. Those of a usual height stand in a set ordered by their tops, and a new text is
    // compared only with those whose top lies within that height above its bottom; the few
    // taller ones (long turned texts) are compared with every open text they reach. So the check
    // costs n log n plus the pairs that do overprint, and it stops once `most` faults are said.
    std::sort(texts.begin(), texts.end(), [](const Placed& a, const Placed& b) {
        return a.box.x < b.box.x || (a.box.x == b.box.x && a.op < b.op);
    });
    constexpr double kUsualHeight = 48;
    using Top = std::pair<double, std::size_t>;  // top of a box, index in texts
    std::set<Top> open;
    std::vector<std::size_t> openTall;
    std::priority_queue<std::pair<double, std::size_t>, std::vector<std::pair<double, std::size_t>>, std::greater<>> ends;
    const auto compare = [&](std::size_t a, std::size_t b) {
        if (!full() && overprint(texts[a], texts[b]))
            faults.push_back("overprint: " + describe(*texts[a].op, texts[a].box) + " / " + describe(*texts[b].op, texts[b].box));
    };
    for (std::size_t i = 0; i < texts.size() && !full(); ++i) {
        const Placed& t = texts[i];
        while (!ends.empty() && ends.top().first < t.box.x - 1) {
            const std::size_t k = ends.top().second;
            ends.pop();
            if (texts[k].box.h > kUsualHeight) openTall.erase(std::find(openTall.begin(), openTall.end(), k));
            else open.erase({texts[k].box.y, k});
        }
        const bool tall = t.box.h > kUsualHeight;
        for (auto it = open.lower_bound({t.box.y - kUsualHeight - 1, 0}); it != open.end() && it->first <= t.box.y + t.box.h + 1 && !full(); ++it)
            compare(it->second, i);
        for (const std::size_t k : openTall) compare(k, i);
        if (tall) openTall.push_back(i);
        else open.insert({t.box.y, i});
        ends.push({t.box.x + t.box.w, i});
    }
    return faults;
}

std::string textWithoutGlyphs(const Figure& f) {
    for (const FigureOp& op : f.ops)
        if (op.kind == FigureOp::Text && !op.text.empty() &&
            textLacksGlyphs(op.text, op.textStyle.size, op.textStyle.bold, op.textStyle.italic, op.textStyle.family))
            return cleanUtf8(op.text);
    return {};
}

}  // namespace minihost::output::draw
