// Groups of computed plots keep their places, and plots over a discrete axis put their data on
// it, end to end through both procedures:
// - a group a computed plot draws nothing for (too few rows for an ellipse or a fit, one value
//   for a density, no value at all) keeps its place among the groups in the order of the data,
//   so the groups after it keep the looks of their places, and the legend lists the groups
//   drawn in that order; a group whose ellipse is not drawn is said in the log;
// - a polygon over a character X stands on a discrete axis holding its categories, and a
//   polygon of one point still widens the axes to its data;
// - a vector, running between numbers, is left out of a discrete axis with a note.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/figure/figure.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace draw = minihost::output::draw;

struct Entry {
    std::string label;
    uint32_t colour = 0;  // the line's or marker's colour, or a fill swatch's fill
};

struct Drawn {
    std::size_t figures = 0;
    std::string log;
    std::vector<Entry> entries;  // the legend entries of the first figure's plots with a legend
    std::vector<std::string> xCategories;  // the first figure's first x axis
    bool xDiscrete = false;
    std::optional<std::pair<double, double>> yRange;
};

Drawn drawProgram(const std::string& program) {
    Drawn d;
    draw_tests::runTakingFigures("group_places", program, d.log, [&](const draw::Figure& f) {
        if (d.figures++ > 0) return;
        for (const auto& p : f.audit.plots)
            for (const auto& e : p.legend)
                d.entries.push_back({e.label, e.kind == draw::LegendEntry::FillSwatch ? e.style.fill : e.style.color});
        for (const auto& a : f.audit.axes) {
            if (a.name == "x" && d.xCategories.empty()) {
                d.xDiscrete = a.kind == draw::FigureAudit::AxisKind::Discrete;
                d.xCategories = a.scale.categories();
            }
            if (a.name == "y" && !d.yRange) d.yRange = a.scale.numberRange();
        }
    });
    return d;
}

// The entries of the groups (other plots of the graph, a histogram's base line, aside).
std::string labels(const Drawn& d) {
    std::string out;
    for (const Entry& e : d.entries)
        if (e.label == "A" || e.label == "B" || e.label == "C") out += (out.empty() ? "" : ",") + e.label;
    return out;
}

// The data's groups come A, B, C; with X, group A has two rows at one X value (too few for an
// ellipse or a fit, one value for a density); with X2 it has no value at all. B and C take the
// second and third colours of the STYLEATTRS lists whatever is drawn for A.
TEST(GroupPlaces, ComputedPlotsKeepTheLooksOfTheirGroupsPlaces) {
    const std::string looks =
        "styleattrs datacolors=(CX110000 CX002200 CX000033) datacontrastcolors=(CX110000 CX002200 CX000033); ";
    struct Case {
        std::string plot;
        std::string legend;  // the entries the plot's legend lists
        bool ellipseNote;    // the log says a group's ellipse is not drawn
    };
    // A fit shows its observations too (in every group), and QVPANEL draws an ellipse over a
    // plot of the same data only: the markers come first in the legend, then the curves drawn.
    const Case cases[] = {
        {"scatter x=X y=Y / group=G; ellipse x=X y=Y / group=G;", "A,B,C,B,C", true},
        {"scatter x=X2 y=Y / group=G; ellipse x=X2 y=Y / group=G;", "B,C,B,C", false},
        {"reg x=X y=Y / group=G;", "A,B,C,B,C", false},
        {"reg x=X2 y=Y / group=G;", "B,C,B,C", false},
        {"loess x=X y=Y / group=G;", "A,B,C,B,C", false},
        {"pbspline x=X y=Y / group=G;", "A,B,C,B,C", false},
        {"density X / group=G;", "B,C", false},
        {"density X2 / group=G;", "B,C", false},
        {"histogram X2 / group=G;", "B,C", false},
    };
    for (const char* proc : {"proc qvplot data=groupplaces; ", "proc qvpanel data=groupplaces; panelby P; "}) {
        for (const Case& c : cases) {
            const std::string program = proc + looks + c.plot + " run;";
            const Drawn d = drawProgram(program);
            ASSERT_GE(d.figures, 1u) << program;
            EXPECT_EQ(labels(d), c.legend) << program;
            for (const Entry& e : d.entries) {
                if (e.label == "B") {
                    EXPECT_EQ(e.colour, 0x002200u) << program;
                }
                if (e.label == "C") {
                    EXPECT_EQ(e.colour, 0x000033u) << program;
                }
            }
            EXPECT_EQ(d.log.find("ELLIPSE is not drawn: an ellipse needs 3 observations and the data of a group have 2") !=
                          std::string::npos,
                      c.ellipseNote)
                << program << "\n" << d.log;
        }
    }
}

TEST(GroupPlaces, PolygonsStandOnTheirCategoriesAndWidenTheAxes) {
    for (const char* proc : {"proc qvplot data=groupplaces; ", "proc qvpanel data=groupplaces; panelby P; "}) {
        // A character X: its values are the categories of a discrete axis.
        const Drawn text = drawProgram(std::string(proc) + "polygon x=G y=Y id=G; run;");
        EXPECT_TRUE(text.xDiscrete) << proc;
        EXPECT_EQ(text.xCategories, (std::vector<std::string>{"A", "B", "C"})) << proc;
        // A polygon of each row (one point each): nothing to outline, yet its point is data.
        const Drawn single = drawProgram(std::string(proc) + "polygon x=X y=Y id=Id; run;");
        ASSERT_TRUE(single.yRange) << proc;
        EXPECT_LE(single.yRange->first, 1) << proc;
        EXPECT_GE(single.yRange->second, 6) << proc;
        const Drawn numbers = drawProgram(std::string(proc) + "polygon x=X y=Y id=Id; " +
                                          (std::string(proc).find("qvpanel") != std::string::npos ? "colaxis" : "xaxis") +
                                          " type=discrete; run;");
        EXPECT_EQ(numbers.xCategories.size(), 5u) << proc;
    }
}

TEST(GroupPlaces, VectorsAreLeftOutOfADiscreteAxisWithANote) {
    const char* const programs[] = {
        "proc qvplot data=groupplaces; vector x=G y=Y; run;",
        "proc qvplot data=groupplaces; vector x=X y=Y; xaxis type=discrete; run;",
        "proc qvpanel data=groupplaces; panelby P; vector x=G y=Y / group=G; run;",
    };
    for (const char* program : programs) {
        const Drawn d = drawProgram(program);
        EXPECT_NE(d.log.find("statement VECTOR is not drawn: its arrows run between numbers"), std::string::npos)
            << program << "\n" << d.log;
        EXPECT_TRUE(d.entries.empty()) << program;
    }
    // Over numbers, vectors are drawn as before.
    const Drawn plain = drawProgram("proc qvplot data=groupplaces; vector x=X y=Y / group=G; run;");
    EXPECT_EQ(plain.log.find("VECTOR is not drawn"), std::string::npos) << plain.log;
    EXPECT_EQ(labels(plain), "A,B,C");
}

}  // namespace
