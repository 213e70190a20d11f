// A run of many lines of one look (an annotation data set's) paints a line whose ends fall on
// the pixels of an earlier line's ends once: redrawn, the same line only blurs wider and darker
// at its edges, as repeated rows drew it before.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "minihost/output/draw/figure/figure.h"
#include "tests/draw/painted_bytes.h"

namespace draw = minihost::output::draw;

namespace {

struct Line {
    double x1, y1, x2, y2;
};

}  // namespace

// Three lines each given 300 times (some a fraction of a pixel off) paint exactly as the three
// lines given once, in both pictures.
TEST(ShownLines, RepeatedOpaqueLinesPaintAsOnce) {
    const std::vector<Line> three{{10.2, 10.2, 600.5, 400.5}, {20, 400, 500, 30}, {320, 10, 330, 470}};
    for (const draw::Paint& paint : {draw::Paint::stroked(0x303030), draw::Paint::stroked(0xFF0000, 2.5, "4 2")}) {
        draw::Figure once, repeated;
        for (draw::Figure* f : {&once, &repeated}) f->part = "annotation";
        for (const Line& l : three) once.runLine(l.x1, l.y1, l.x2, l.y2, paint);
        for (int k = 0; k < 300; ++k)
            for (const Line& l : three) {
                const double off = k % 2 ? 0.3 : 0;  // within the same pixels
                repeated.runLine(l.x1 + off, l.y1 + off, l.x2 + off, l.y2 + off, paint);
            }
        ASSERT_EQ(repeated.polylineRuns.at(0).count(), 900u);
        const auto [onceSvg, oncePng] = draw_tests::paintedBytes(once, "shown_lines_once");
        const auto [repeatedSvg, repeatedPng] = draw_tests::paintedBytes(repeated, "shown_lines_repeated");
        EXPECT_EQ(repeatedSvg, onceSvg);
        EXPECT_TRUE(repeatedPng == oncePng);
    }
}

// Which lines of a run are painted: a repeat only of an opaque straight line with both ends on
// the pixels (at the picture's scale) of an earlier one's, in the same direction.
TEST(ShownLines, OnlyOpaqueLinesOnTheSamePixelsAreLeftOut) {
    const draw::Paint opaque = draw::Paint::stroked(0x000000), faded = [] {
        draw::Paint p = draw::Paint::stroked(0x000000);
        p.strokeAlpha = 0.5;
        return p;
    }();
    const std::vector<Line> lines{
        {10, 10, 50, 50},      // 0
        {10.9, 10.9, 50, 50},  // 1: the same pixels as 0
        {11.1, 10, 50, 50},    // 2: one pixel over
        {50, 50, 10, 10},      // 3: the other way round
        {-5, 10, 50, 50},      // 4: off the picture: painted
        {-5, 10, 50, 50},      // 5: off the picture: painted
        {10, 10.5, 50, 50},    // 6: the same pixels as 0
    };
    struct Case {
        draw::Paint paint;
        double scale;
        std::vector<std::size_t> shown;
    };
    const Case cases[] = {
        {opaque, 1, {0, 2, 3, 4, 5}},
        {opaque, 2, {0, 1, 2, 3, 4, 5, 6}},  // at twice the pixels, 1 and 6 end apart from 0
        {faded, 1, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " alpha " + std::to_string(c.paint.strokeAlpha));
        draw::Figure f;
        for (const Line& l : lines) f.runLine(l.x1, l.y1, l.x2, l.y2, c.paint);
        const draw::PolylineRun& run = f.polylineRuns.at(0);
        std::vector<std::size_t> shown;
        draw::forEachShownPolyline(run, c.scale, [&](const draw::Point* first, std::size_t n) {
            EXPECT_EQ(n, 2u);
            shown.push_back(static_cast<std::size_t>(first - run.points.data()) / 2);
        });
        EXPECT_EQ(shown, c.shown);
    }
}
