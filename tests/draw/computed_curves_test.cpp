// Curves the drawing works out (smooth curves through series, fits, densities, ellipses) held
// to the picture check end to end: a smooth curve swinging beyond its points stays inside the
// plot area on every kind of axis and in panel cells, and a curve worked out over numbers never
// puts its points on a discrete axis as categories of their own.
#include <algorithm>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "minihost/output/draw/layers/line_geometry.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/check/picture_check.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace draw = minihost::output::draw;

struct Drawn {
    std::size_t figures = 0;
    std::vector<std::string> faults;  // each as "invariant: text"
    std::string log;
    std::size_t curvePoints = 0;      // line vertices drawn by line layers
    std::optional<std::pair<double, double>> yRange;  // the numbers the first y axis holds
};

Drawn drawProgram(const std::string& program) {
    Drawn d;
    draw_tests::runTakingFigures("computed_curves", program, d.log, [&](const draw::Figure& f) {
        ++d.figures;
        for (const auto& a : f.audit.axes)
            if (a.name == "y" && !d.yRange) d.yRange = a.scale.numberRange();
        for (const draw::PictureFault& p : draw::pictureFaults(f)) d.faults.push_back(p.invariant + ": " + p.text());
        for (const draw::FigureOp& op : f.ops)
            if (op.kind == draw::FigureOp::Lines)
                draw::forEachLinePath(f.lineLayers[op.layer],
                                      [&](std::size_t, const std::vector<draw::Point>& pts) { d.curvePoints += pts.size(); });
    });
    return d;
}

std::string faultsOf(const Drawn& d, const std::string& invariant) {
    std::string out;
    for (const std::string& f : d.faults)
        if (f.rfind(invariant + ":", 0) == 0) out += f + "\n";
    return out;
}

// The data rise in one step (1 to 9) and fall back: the smooth curve through them swings below the lowest
// value and above the highest, which the axes must take in, whatever their kind, in a plain
// plot and in each panel cell (a cell's curve runs through its own points only).
TEST(ComputedCurves, SmoothCurveStaysInsideThePlotArea) {
    const char* const programs[] = {
        "proc qvplot data=swing; spline x=X y=Y; run;",
        "proc qvplot data=swing; spline x=X y=Y / group=Grp curvelabel; run;",
        "proc qvplot data=swing; spline x=X y=Y; yaxis type=log; run;",
        "proc qvplot data=swing; spline x=X y=Y; yaxis reverse; run;",
        "proc qvplot data=swing; spline x=Day y=Y / group=Grp; run;",
        "proc qvplot data=swing; spline x=Num y=Y; xaxis type=discrete; run;",
        "proc qvplot data=swing; spline x=Y y=X; run;",
        "proc qvpanel data=swing; panelby Cell; spline x=X y=Y; run;",
        "proc qvpanel data=swing; panelby Grp Cell / layout=lattice; spline x=X y=Y; run;",
        "proc qvpanel data=swing; panelby Cell; spline x=Num y=Y; colaxis type=discrete; run;",
        "proc qvpanel data=swing; panelby Cell; spline x=Day y=Y / group=Grp; rowaxis type=log; run;",
    };
    for (const char* program : programs) {
        const Drawn d = drawProgram(program);
        EXPECT_GE(d.figures, 1u) << program;
        EXPECT_GT(d.curvePoints, 12u) << program << ": the curve has points between the data's";
        EXPECT_EQ(faultsOf(d, "mark-outside"), "") << program;
        EXPECT_EQ(faultsOf(d, "non-finite"), "") << program;
        EXPECT_EQ(faultsOf(d, "category-axis"), "") << program;
    }
    // The curve swings beyond the data (1 to 9): the y axis holds those numbers.
    const Drawn plain = drawProgram(programs[0]);
    ASSERT_TRUE(plain.yRange);
    EXPECT_LT(plain.yRange->first, 0.95);
    EXPECT_GT(plain.yRange->second, 9.1);
}

// Fits standing on a few far-apart points in each panel cell of a log X axis (three or six
// points a cell, x from 1 to 2,000): a quadratic through three points, and a loess whose windows
// hold two or three points, swing past their data as their polynomials must; the picture check
// takes them as drawn right (the plain plot's fit over all twelve points stays near its data).
TEST(ComputedCurves, FitsOnFewPointsAreNotHeldToTheirDatasRange) {
    const char* const programs[] = {
        "proc qvpanel data=fewlog; panelby p1 p2; reg x=x y=y / degree=2; colaxis type=log; run;",
        "proc qvpanel data=fewlog; panelby p1; loess x=x y=y; colaxis type=log; run;",
        "proc qvplot data=fewlog; reg x=x y=y / degree=2; xaxis type=log; run;",
    };
    for (const char* program : programs) {
        const Drawn d = drawProgram(program);
        EXPECT_GE(d.figures, 1u) << program;
        EXPECT_EQ(faultsOf(d, "curve-envelope"), "") << program;
        EXPECT_EQ(faultsOf(d, "mark-outside"), "") << program;
    }
}

// Panel cells whose groups hold one point each draw no curve, yet their axes hold the data of
// every cell (the shapes of cells drawing nothing, met first, once left only the last cell's).
TEST(ComputedCurves, CellsDrawingNoCurveKeepEveryCellsDataOnTheAxes) {
    for (const char* program : {"proc qvpanel data=onepercell; panelby Cell; spline x=X y=Y / group=Grp; run;",
                                "proc qvpanel data=onepercell; panelby Cell; series x=X y=Y / group=Grp; run;"}) {
        const Drawn d = drawProgram(program);
        ASSERT_TRUE(d.yRange) << program;
        EXPECT_LE(d.yRange->first, 1) << program;
        EXPECT_GE(d.yRange->second, 9) << program;
        EXPECT_EQ(faultsOf(d, "mark-outside"), "") << program;
    }
}

// A curve worked out over numbers (a fit and its limits, a density, an ellipse) has no place on
// a discrete axis: it is left out with a note, and the axis shows the data's categories only.
TEST(ComputedCurves, CurvesOverNumbersAreLeftOutOnDiscreteAxes) {
    struct Case {
        const char* statement;
        const char* keyword;  // as the note names it
    };
    const Case cases[] = {
        {"reg x=Num y=Y;", "REG"},
        {"reg x=Num y=Y / clm;", "REG"},
        {"loess x=Num y=Y;", "LOESS"},
        {"pbspline x=Num y=Y;", "PBSPLINE"},
        {"ellipse x=Num y=Y;", "ELLIPSE"},
        {"ellipseparm semimajor=Hi semiminor=Lo / xorigin=3 yorigin=5;", "ELLIPSEPARM"},
    };
    for (const char* proc : {"qvplot", "qvpanel"}) {
        for (const Case& c : cases) {
            const bool panel = std::string(proc) == "qvpanel";
            const std::string program = std::string("proc ") + proc + " data=swing; " + (panel ? "panelby Cell; " : "") +
                                        "scatter x=Num y=Y; " + c.statement + (panel ? " colaxis" : " xaxis") +
                                        " type=discrete; run;";
            const Drawn d = drawProgram(program);
            EXPECT_GE(d.figures, 1u) << program;
            EXPECT_EQ(faultsOf(d, "category-axis"), "") << program;
            EXPECT_NE(d.log.find(std::string("statement ") + c.keyword +
                                 " is not drawn: its computed curve has no place on a discrete axis"),
                      std::string::npos)
                << program << "\n" << d.log;
        }
    }
}

// Lines and areas through categories (polygons, bands, clustered lines) pass through every
// category of their points: the check sees them all, not only a shape's first two points.
TEST(ComputedCurves, ShapesThroughCategoriesShowOnlyTheirData) {
    const char* const programs[] = {
        "proc qvplot data=swing; polygon x=Num y=Y id=Cell; xaxis type=discrete; run;",
        "proc qvplot data=swing; band x=Day upper=Hi lower=Lo / group=Cell; xaxis type=discrete; run;",
        "proc qvplot data=swing; series x=Day y=Y / group=Cell groupdisplay=cluster; xaxis type=discrete; run;",
        "proc qvplot data=swing; vline Day / response=Y group=Cell groupdisplay=cluster; run;",
        "proc qvplot data=swing; hline Num / response=Y group=Cell groupdisplay=cluster; run;",
    };
    for (const char* program : programs) {
        const Drawn d = drawProgram(program);
        EXPECT_GE(d.figures, 1u) << program;
        EXPECT_EQ(faultsOf(d, "category-axis"), "") << program;
        EXPECT_EQ(faultsOf(d, "category-slot"), "") << program;
    }
}

// Lines by a point and a slope ending close together at the plot area's edge (on a log axis
// over data holding zero, three lines of one group end within 20 pixels): each keeps its curve
// label, the one whose place over its line's end is taken standing below it (beside the top or
// bottom edge: a line or two further in), none left out.
TEST(ComputedCurves, CurveLabelsOfLinesEndingCloseTogetherAllShow) {
    const char* const programs[] = {
        "proc qvplot data=slopeends; scatter x=x y=y; lineparm x=x y=y slope=n / curvelabel group=g; xaxis type=log; run;",
        "proc qvplot data=slopeends; lineparm x=x y=y slope=n / curvelabel group=g; xaxis type=log; run;",
        // Lines leaving the plot area through its top close together: labelled where they leave.
        "proc qvplot data=slopecross; scatter x=x y=y; lineparm x=x y=y slope=n / curvelabel group=g; xaxis reverse; run;",
    };
    for (const char* program : programs) {
        std::size_t g3 = 0;
        std::string log;
        std::vector<std::string> faults;
        draw_tests::runTakingFigures("curve_labels", program, log, [&](const draw::Figure& f) {
            for (const draw::PictureFault& p : draw::pictureFaults(f)) faults.push_back(p.invariant + ": " + p.text());
            for (const draw::FigureOp& op : f.ops)
                if (op.kind == draw::FigureOp::Text && op.text == "G3") ++g3;
        });
        Drawn d;
        d.faults = faults;
        EXPECT_EQ(faultsOf(d, "text-cut"), "") << program;
        EXPECT_EQ(faultsOf(d, "text-overlap"), "") << program;
        // Four lines of G3, each labelled (a legend's entry is one more text).
        EXPECT_GE(g3, 4u) << program << "\n" << log;
    }
}

}  // namespace
