// Annotation shapes of any size: an oval, a rectangle, a line, an arrow or a polygon reaching far
// beyond the picture (up to sizes of 1e308, whose places are infinite) is drawn as it shows,
// cut to the picture and a margin, never left out without a word nor drawn the wrong way.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/table/output_table.h"
#include "minihost/output/template/template_compiler.h"

namespace draw = minihost::output::draw;

namespace {

// The figure of a graph holding one drawing statement over an empty plot area.
draw::Figure figureOf(const std::string& statement) {
    const std::string source = "define statgraph g;begingraph;layout overlay;endlayout;" + statement + "endgraph;end;";
    const auto compiled = minihost::tmpl::compileTemplate(source);
    EXPECT_TRUE(compiled) << source;
    draw::GraphInput input;
    input.tree = &*compiled.tree;
    input.table = std::make_shared<const minihost::output::OutputTable>();
    const draw::GraphPicture picture(input);
    EXPECT_EQ(picture.failure(), "");
    return picture.figure();
}

struct Extent {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    std::size_t points = 0;
    void add(const draw::Point& p) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << p.x << ", " << p.y;
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        ++points;
    }
};

// Where the annotation's shapes reach: every point of its ops.
Extent annotationExtent(const draw::Figure& f) {
    Extent e;
    for (const draw::FigureOp& op : f.ops) {
        if (op.part != "annotation") continue;
        if (op.kind == draw::FigureOp::Rect) {
            e.add(op.points[0]);
            e.add({op.points[0].x + op.points[1].x, op.points[0].y + op.points[1].y});
        } else if (op.kind == draw::FigureOp::Polylines) {
            for (const draw::Point& p : f.polylineRuns[op.layer].points) e.add(p);
        } else {
            for (const draw::Point& p : op.points) e.add(p);
        }
    }
    return e;
}

struct ShapeCase {
    const char* name;
    const char* size;
};

class HugeShapes : public testing::TestWithParam<ShapeCase> {};

// An oval of that size in pixels and a rectangle of that size in percent, centred on the graph:
// each covers the whole picture, with points no further from it than a margin.
TEST_P(HugeShapes, CoverThePictureCutToIt) {
    const std::string size = GetParam().size;
    for (const std::string& shape : {"DrawOval X=50 Y=50 WIDTH=" + size + " HEIGHT=" + size +
                                        " / XSPACE=graphpercent YSPACE=graphpercent WIDTHUNIT=pixel HEIGHTUNIT=pixel DISPLAY=all;",
                                    "DrawRectangle X=50 Y=50 WIDTH=" + size + " HEIGHT=" + size +
                                        " / XSPACE=graphpercent YSPACE=graphpercent DISPLAY=(outline);"}) {
        SCOPED_TRACE(shape);
        const draw::Figure f = figureOf(shape);
        const Extent e = annotationExtent(f);
        ASSERT_GT(e.points, 0u);
        EXPECT_LE(e.x0, 0);
        EXPECT_LE(e.y0, 0);
        EXPECT_GE(e.x1, f.width);
        EXPECT_GE(e.y1, f.height);
        EXPECT_GE(e.x0, -5e6);
        EXPECT_LE(e.x1, f.width + 5e6);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, HugeShapes, testing::Values(ShapeCase{"Thousands", "3000"}, ShapeCase{"Million", "1e6"},
                                                            ShapeCase{"Googol", "1e100"}, ShapeCase{"Largest", "1e308"}),
                         [](const testing::TestParamInfo<ShapeCase>& i) { return std::string(i.param.name); });

// A flat oval of huge width is a band across the picture as high as the oval; one anchored at
// its left end far to the right shows nothing.
TEST(HugeShapes, AFlatOvalIsABandAcrossThePicture) {
    const draw::Figure f = figureOf(
        "DrawOval X=50 Y=50 WIDTH=1e308 HEIGHT=40 / XSPACE=graphpercent YSPACE=graphpercent WIDTHUNIT=pixel HEIGHTUNIT=pixel;");
    const Extent e = annotationExtent(f);
    ASSERT_GT(e.points, 0u);
    EXPECT_LE(e.x0, 0);
    EXPECT_GE(e.x1, f.width);
    EXPECT_NEAR(e.y0, f.height / 2 - 20, 0.5);
    EXPECT_NEAR(e.y1, f.height / 2 + 20, 0.5);
}

// Lines towards places of 1e308 percent run from their first point in the direction asked, cut
// at the picture's margin; an arrow's head at an end cut away is not drawn.
TEST(HugeShapes, LinesTowardsInfinityRunTheWayAsked) {
    const draw::Figure f = figureOf(
        "DrawLine X1=50 Y1=50 X2=1e308 Y2=1e308 / X1SPACE=graphpercent Y1SPACE=graphpercent X2SPACE=graphpercent "
        "Y2SPACE=graphpercent;");
    const Extent e = annotationExtent(f);
    ASSERT_EQ(e.points, 2u);
    // From the centre up and to the right (y counts down on the picture), at 45 degrees.
    EXPECT_NEAR(e.x0, f.width / 2, 1e-9);
    EXPECT_NEAR(e.y1, f.height / 2, 1e-9);
    EXPECT_LT(e.y0, 0);
    EXPECT_NEAR(e.x1 - e.x0, e.y1 - e.y0, 1e-6);
    const draw::Figure arrow = figureOf(
        "DrawArrow X1=50 Y1=50 X2=-1e300 Y2=50 / X1SPACE=graphpercent Y1SPACE=graphpercent X2SPACE=graphpercent "
        "Y2SPACE=graphpercent;");
    const Extent a = annotationExtent(arrow);
    EXPECT_EQ(a.points, 2u);  // the shaft alone
    EXPECT_LT(a.x0, 0);
    EXPECT_NEAR(a.y0, arrow.height / 2, 1e-9);
}

// A polygon through points far out is the part of it on the picture.
TEST(HugeShapes, APolygonReachingFarOutIsCutToThePicture) {
    const draw::Figure f = figureOf(
        "BeginPolygon X=50 Y=50 / XSPACE=graphpercent YSPACE=graphpercent DISPLAY=all;Draw X=1e300 Y=50 / XSPACE=graphpercent "
        "YSPACE=graphpercent;Draw X=50 Y=-1e300 / XSPACE=graphpercent YSPACE=graphpercent;EndPolygon;");
    const Extent e = annotationExtent(f);
    ASSERT_GE(e.points, 3u);
    EXPECT_NEAR(e.x0, f.width / 2, 1e-6);
    EXPECT_NEAR(e.y0, f.height / 2, 1e-6);
    EXPECT_GT(e.x1, f.width);
    EXPECT_GT(e.y1, f.height);
}

}  // namespace
