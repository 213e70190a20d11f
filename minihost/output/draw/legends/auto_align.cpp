/*
 * Scores the listed places for a box in a plot area by what it would cover there and returns the
 * cheapest. Two collectors turn the ops recorded so far into rectangles, one for data marks and
 * one for legends, so they see only what was drawn before the call. The mark boxes stay in the
 * caller's optional, so later boxes in the same plot reuse a list that is not refreshed.
 */
#include "minihost/output/draw/legends/auto_align.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "minihost/output/draw/layers/marker_layout.h"

namespace minihost::output::draw::drawer {

std::vector<Box> drawnMarks(const Figure& fig, const Box& plot) {
    std::vector<Box> marks;
    auto keep = [&](const Box& b) {
        // Strict comparisons drop a box that only touches the plot's edge; one reaching in is kept
        // whole, not clipped.
        if (b.x < plot.x + plot.w && plot.x < b.x + b.w && b.y < plot.y + plot.h && plot.y < b.y + b.h) marks.push_back(b);
    };
    auto around = [&](double x, double y, double size) { keep({x - size / 2, y - size / 2, size, size}); };
    for (const FigureOp& op : fig.ops) {
        // The prefix must stand at position 0, so legend and inset ops do not count as data.
        if (op.part.rfind("plot ", 0) != 0) continue;
        if (op.kind == FigureOp::Marker) {
            around(op.points[0].x, op.points[0].y, op.marker->size > 0 ? op.marker->size : op.marker->markerSize);
        } else if (op.kind == FigureOp::Rect && op.paint.fill) {
            // A bar, whichever way it was drawn from its corner.
            const Point& at = op.points[0];
            const Point& size = op.points[1];
            // Sizes may be negative: from y 100 with height -30 the box starts at 70 and is 30
            // high.
            keep({std::min(at.x, at.x + size.x), std::min(at.y, at.y + size.y), std::fabs(size.x), std::fabs(size.y)});
        } else if (op.kind == FigureOp::Markers && op.layer < fig.layers.size()) {
            const MarkerLayer& layer = fig.layers[op.layer];
            forEachMarker(fig, layer, 1, [&](const PlacedMarker& m) {
                around(m.x, m.y, m.size > 0 ? m.size : layer.styles[std::min(m.style, layer.styles.size() - 1)].markerSize);
            });
        }
    }
    return marks;
}

std::vector<Box> drawnLegends(const Figure& fig, const Box& plot) {
    std::vector<Box> boxes;
    for (const FigureOp& op : fig.ops) {
        if (op.part != "legend" || op.kind != FigureOp::Rect) continue;
        const Point& at = op.points[0];
        const Point& size = op.points[1];
        const Box b{std::min(at.x, at.x + size.x), std::min(at.y, at.y + size.y), std::fabs(size.x), std::fabs(size.y)};
        // Unlike a mark, a legend must lie wholly inside, give or take half a pixel, so one beside
        // the plot is left out.
        if (b.x >= plot.x - 0.5 && b.y >= plot.y - 0.5 && b.x + b.w <= plot.x + plot.w + 0.5 && b.y + b.h <= plot.y + plot.h + 0.5)
            boxes.push_back(b);
    }
    return boxes;
}

std::optional<Point> autoAlignPlace(const DrawContext& ctx, const Figure& fig, const tmpl::Value* list, const Box& plot,
                                    double w, double h, std::optional<std::vector<Box>>& marks,
                                    const std::vector<Box>& taken) {
    if (!list) return std::nullopt;
    std::vector<std::string> names;
    if (list->kind == tmpl::ValueKind::List)
        for (const tmpl::Item& item : list->items) names.push_back(upperText(ctx.word(&item.value)));
    else
        names.push_back(upperText(ctx.word(list)));
    // With plot.x 50, plot.w 200 and w 60, left is 54, right 186 and middleX 120.
    const double left = plot.x + 4, right = plot.x + plot.w - w - 4, middleX = plot.x + (plot.w - w) / 2;
    const double top = plot.y + 4, bottom = plot.y + plot.h - h - 4, middleY = plot.y + (plot.h - h) / 2;
    auto overlaps = [](const Box& a, const Box& b) { return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h; };
    std::optional<Point> best;
    std::size_t fewest = 0;
    for (const std::string& name : names) {
        std::optional<Point> at;
        if (name == "TOPLEFT") at = Point{left, top};
        else if (name == "TOPRIGHT") at = Point{right, top};
        else if (name == "BOTTOMLEFT") at = Point{left, bottom};
        else if (name == "BOTTOMRIGHT") at = Point{right, bottom};
        else if (name == "TOP") at = Point{middleX, top};
        else if (name == "BOTTOM") at = Point{middleX, bottom};
        else if (name == "LEFT") at = Point{left, middleY};
        else if (name == "RIGHT") at = Point{right, middleY};
        else if (name == "CENTER") at = Point{middleX, middleY};
        // An unknown word is skipped; if no word is known, the marks are not collected and the
        // result is nullopt.
        if (!at) continue;
        if (!marks) marks = drawnMarks(fig, plot);
        const Box box{at->x, at->y, w, h};
        // A legend placed before counts for more than every mark: legends never cover each other
        // where a free place is listed.
        std::size_t covered = 0;
        // With 10 marks, covering one legend costs at least 11, while covering all the marks and
        // no legend costs 10.
        for (const Box& b : taken)
            if (overlaps(box, b)) covered += marks->size() + 1;
        for (const Box& b : *marks)
            if (overlaps(box, b)) ++covered;
        // The strict comparison lets the place listed earlier win a tie.
        if (!best || covered < fewest) {
            best = at;
            fewest = covered;
        }
        if (fewest == 0) break;
    }
    return best;
}

}  // namespace minihost::output::draw::drawer
