// BREAK on line plots end to end, both procedures: a missing value ends its group's line and the
// next point starts a new one (series, steps, splines and summarised lines); without BREAK the
// line joins the points on either side. Over gaps.csv: group a misses its Y at X=4, group b
// misses nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "minihost/output/draw/layers/line_geometry.h"
#include "minihost/output/draw/figure/figure.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace draw = minihost::output::draw;

// The pieces each group's line is drawn in, by group index, over every line layer of the
// figures a program draws; and the log.
struct Pieces {
    std::map<std::size_t, int> byGroup;
    std::string log;
};

Pieces linePieces(const std::string& program) {
    Pieces out;
    draw_tests::runTakingFigures("draw_breaks", program, out.log, [&](const draw::Figure& f) {
        for (const draw::LineLayer& layer : f.lineLayers)
            draw::forEachLinePath(layer, [&](std::size_t g, const std::vector<draw::Point>& pts) {
                if (pts.size() > 1) ++out.byGroup[g];
            });
    });
    return out;
}

TEST(LineBreaks, MissingValueEndsTheLineOnlyWithBreak) {
    const char* const statements[] = {
        "series x=X y=Y / group=G",
        "step x=X y=Y / group=G",
        "spline x=X y=Y / group=G",
        "vline X / response=Y stat=mean group=G",
    };
    for (const bool panel : {false, true})
        for (const char* statement : statements)
            for (const bool breaks : {false, true}) {
                const std::string program = std::string(panel ? "proc qvpanel data=gaps; panelby P;" : "proc qvplot data=gaps;") +
                                            " " + statement + (breaks ? " break" : "") + "; run;";
                Pieces p = linePieces(program);
                // Group a (first met) is drawn in two pieces with BREAK, else in one; group b in one.
                EXPECT_EQ(p.byGroup[0], breaks ? 2 : 1) << program << p.log;
                EXPECT_EQ(p.byGroup[1], 1) << program << p.log;
                EXPECT_EQ(p.log.find("990/60"), std::string::npos) << program << p.log;
            }
}

}  // namespace
