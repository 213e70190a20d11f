// The figure op kept small (a picture may hold a million texts): its points in place, the marker
// look apart and shared, and texts written into an SVG file as they were.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "minihost/output/draw/backends/cairo_backend.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/backends/svg_writer.h"

namespace draw = minihost::output::draw;

namespace {

std::vector<draw::Point> pointsOf(const draw::PointList& list) { return {list.begin(), list.end()}; }

std::vector<draw::Point> firstPoints(std::size_t n) {
    std::vector<draw::Point> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back({static_cast<double>(i), -static_cast<double>(i) / 2});
    return out;
}

bool samePoints(const std::vector<draw::Point>& a, const std::vector<draw::Point>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

}  // namespace

// A list of each length around the two points kept in place: made from a vector, grown a point
// at a time, copied, moved, assigned over a longer and a shorter list, and appended to itself.
TEST(FigureOp, PointListsHoldTheirPointsInPlaceAndOnTheHeap) {
    for (const std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 17u, 300u}) {
        SCOPED_TRACE(n);
        const std::vector<draw::Point> want = firstPoints(n);
        const draw::PointList made(want);
        EXPECT_EQ(made.size(), n);
        EXPECT_EQ(made.empty(), n == 0);
        EXPECT_TRUE(samePoints(pointsOf(made), want));
        draw::PointList grown;
        for (const draw::Point& p : want) grown.push_back(p);
        EXPECT_TRUE(samePoints(pointsOf(grown), want));
        draw::PointList copied(grown);
        EXPECT_TRUE(samePoints(pointsOf(copied), want));
        draw::PointList moved(std::move(copied));
        EXPECT_TRUE(samePoints(pointsOf(moved), want));
        EXPECT_TRUE(copied.empty());
        for (const std::size_t before : {0u, 1u, 2u, 3u, 50u}) {
            draw::PointList over(firstPoints(before + 7));
            over = made;
            EXPECT_TRUE(samePoints(pointsOf(over), want)) << "copied over " << before + 7;
            draw::PointList movedOver(firstPoints(before));
            movedOver = draw::PointList(want);
            EXPECT_TRUE(samePoints(pointsOf(movedOver), want)) << "moved over " << before;
        }
        draw::PointList twice(want);
        twice.assign(twice.begin(), twice.end());
        EXPECT_TRUE(samePoints(pointsOf(twice), want));
        if (n > 0) {
            EXPECT_EQ(made.front().x, want.front().x);
            EXPECT_EQ(made.back().y, want.back().y);
        }
        const std::vector<draw::Point> back = made;
        EXPECT_TRUE(samePoints(back, want));
    }
    draw::PointList listed = {{1, 2}, {3, 4}, {5, 6}};
    EXPECT_EQ(listed.size(), 3u);
    listed = {{7, 8}};
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].x, 7);
    EXPECT_EQ(listed[0].y, 8);
}

// A text op is a quarter kilobyte (its marker look is not in it); markers drawn one after the
// other in one look share it, and each reads its own look.
TEST(FigureOp, TextsCarryNoMarkerLookAndMarkersShareTheirs) {
    EXPECT_LE(sizeof(draw::FigureOp), 272u);
    draw::Figure fig;
    draw::TextStyle st;
    fig.text(100, 100, "a text", st);
    ASSERT_EQ(fig.ops.size(), 1u);
    EXPECT_FALSE(fig.ops[0].marker.has());
    EXPECT_EQ(fig.ops[0].marker->opacity, 1);
    draw::StyleElement red;
    red.color = 0xFF0000;
    red.symbol = "square";
    draw::StyleElement blue = red;
    blue.color = 0x0000FF;
    fig.marker(10, 10, red, 0, true, 1);
    fig.marker(20, 10, red, 0, true, 1);
    fig.marker(30, 10, red, 9, true, 1);
    fig.marker(40, 10, blue, 0, false, 0.5);
    fig.marker(50, 10, red, 0, true, 1);
    ASSERT_EQ(fig.ops.size(), 6u);
    const auto look = [&](std::size_t i) { return &*fig.ops[i].marker; };
    EXPECT_EQ(look(1), look(2));
    EXPECT_NE(look(2), look(3));
    EXPECT_EQ(look(5), look(1));
    EXPECT_EQ(fig.ops[3].marker->size, 9);
    EXPECT_EQ(fig.ops[4].marker->color, 0x0000FFu);
    EXPECT_FALSE(fig.ops[4].marker->filled);
    EXPECT_EQ(fig.ops[4].marker->opacity, 0.5);
    EXPECT_EQ(fig.ops[5].marker->symbol, "square");
    // A copied op keeps its look.
    const draw::FigureOp copy = fig.ops[4];
    EXPECT_EQ(copy.marker->color, 0x0000FFu);
}

// Each text as its element says it: printable ones as they are, escaped; control characters
// dropped, a tab a blank, bad bytes replaced, UTF-8 kept.
TEST(FigureOp, TextElementsWriteTheirTextsAsTheFontsDrawThem) {
    struct Case {
        std::string text, written;
    };
    const std::vector<Case> cases = {
        {"plain 12.5", "plain 12.5"},
        {"a&b<c>\"d\"'", "a&amp;b&lt;c&gt;\"d\"'"},
        {"tab\there", "tab here"},
        {"bell\x07 and\x01 nul", "bell and nul"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
        {"half \xC3", "half \xEF\xBF\xBD"},
        {"\x7F", "\x7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        draw::FigureOp op;
        op.kind = draw::FigureOp::Text;
        op.points = {{10, 20}};
        op.text = c.text;
        op.textStyle.family = "A&B \"face\"";
        std::string out;
        draw::appendTextElement(out, op);
        EXPECT_EQ(out, "<text x=\"10\" y=\"20\" font-family=\"A&amp;B &quot;face&quot;\" font-size=\"10\" text-anchor=\"middle\" "
                       "fill=\"#000000\" xml:space=\"preserve\">" +
                           c.written + "</text>\n");
    }
    // A text of control characters only shows nothing: it has no place in the file.
    draw::Figure fig;
    fig.text(100, 100, "\x01\x02", draw::TextStyle{});
    fig.text(100, 120, "\t", draw::TextStyle{});
    ASSERT_EQ(fig.ops.size(), 2u);
    const auto clips = draw::textClips(fig);
    EXPECT_FALSE(clips[0]);
    EXPECT_TRUE(clips[1]);
}

// Many texts one after the other (more than one buffer's worth) are all written, in order.
TEST(FigureOp, ALongRunOfTextsIsWrittenWholeAndInOrder) {
    draw::Figure fig;
    fig.width = 800;
    fig.height = 600;
    constexpr int kTexts = 4000;
    for (int i = 0; i < kTexts; ++i) fig.text(100 + i % 500, 100 + i % 300, "t" + std::to_string(i), draw::TextStyle{});
    ASSERT_EQ(fig.ops.size(), static_cast<std::size_t>(kTexts));
    const std::filesystem::path svg =
        std::filesystem::temp_directory_path() / ("figure_op_texts_" + std::to_string(::getpid()) + ".svg");
    ASSERT_TRUE(draw::writeSvg(fig, svg.string(), 96));
    std::ifstream in(svg, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::filesystem::remove(svg);
    const std::string text = bytes.str();
    std::size_t from = 0;
    for (int i = 0; i < kTexts; ++i) {
        const std::size_t at = text.find(">t" + std::to_string(i) + "</text>", from);
        ASSERT_NE(at, std::string::npos) << i;
        from = at + 1;
    }
    EXPECT_NE(text.find("</svg>", from), std::string::npos);
}
