// Legends that show what the plots draw (colour ramps, bubble, line-with-marker and see-through
// swatches), groups clustered side by side in their category, and inside legends placed by
// autoAlign= or laid out in down= rows: QVPLOT programs end to end through the runner, held as
// properties of the drawn figure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "minihost/output/draw/check/picture_check.h"
#include "tests/draw/draw_runner.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/fonts/text_measure.h"
#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "plot/qvplot_entry.h"
#include "tests/draw/figure_check.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;
using Op = draw::FigureOp;

// A drawn figure: its ops in drawing order, the markers of its layers each as a marker op of
// their own; and the step's log.
struct Drawn {
    draw::FigureOps ops;
    std::string log;
    std::vector<std::string> faults;  // what the picture check finds in the figure

    std::vector<Op> of(const std::string& part, Op::Kind kind) const {
        std::vector<Op> out;
        for (const Op& op : ops)
            if (op.part == part && op.kind == kind) out.push_back(op);
        return out;
    }
    // The plot area: the first clip (corner, size).
    const Op& clip() const {
        static const Op none = [] {
            Op op;
            op.kind = Op::ClipBegin;
            op.points = {{0, 0}, {0, 0}};
            return op;
        }();
        for (const Op& op : ops)
            if (op.kind == Op::ClipBegin) return op;
        return none;
    }
    // Where a text of a part stands (x, y); nullopt when it is not there.
    std::optional<draw::Point> text(const std::string& part, const std::string& content) const {
        for (const Op& op : ops)
            if (op.kind == Op::Text && op.part == part && op.text == content) return op.points[0];
        return std::nullopt;
    }
};

// Runs a QVPLOT step over `data` (a CSV file of the test data) and returns its one figure.
Drawn draw1(const std::string& data, const std::string& statements) {
    std::vector<Drawn> drawn;
    draw::setFigureObserver([&](const draw::Figure& f) {
        Drawn d;
        d.ops = draw_tests::opsWithMarkers(f);
        for (const draw::PictureFault& p : draw::pictureFaults(f)) d.faults.push_back(p.text());
        drawn.push_back(std::move(d));
    });
    minihost::output::registerOutputClasses();
    const fs::path out = fs::temp_directory_path() / ("draw_legend_" + std::to_string(::getpid()));
    fs::remove_all(out);
    {
        minihost::Runner runner;
        runner.registerModule("QVPLOT", &qvplot::mcn_main);
        runner.setData(DRAW_TEST_DATA);
        runner.setOut(out);
        EXPECT_TRUE(runner.setPictures("png", 96));
        const auto result = runner.run("proc qvplot data=" + data + ";" + statements + "run;");
        EXPECT_EQ(result.steps.size(), 1u) << statements;
        if (!result.steps.empty()) {
            EXPECT_EQ(result.steps[0].returnCode, 0) << result.steps[0].log;
            if (!drawn.empty()) drawn[0].log = result.steps[0].log;
        }
    }
    draw::setFigureObserver({});
    std::error_code ec;
    fs::remove_all(out, ec);
    EXPECT_EQ(drawn.size(), 1u) << statements;
    return drawn.empty() ? Drawn{} : drawn[0];
}

bool inside(const draw::Point& p, const Op& rect) {
    return p.x >= rect.points[0].x && p.x <= rect.points[0].x + rect.points[1].x && p.y >= rect.points[0].y &&
           p.y <= rect.points[0].y + rect.points[1].y;
}

// ---------------------------------------------------------------- what a legend entry shows

TEST(LegendEntries, ColourResponseOfVectorsAndPolygonsGivesTheirRampAndColoursTheirShapes) {
    struct Case {
        const char* statements;
        const char* part;
        Op::Kind shape;
    };
    const Case cases[] = {
        {"vector x=X y=Y / colorresponse=Mag name='v'; gradlegend 'v' / title='Mag';", "plot VECTORPLOT", Op::Line},
        {"polygon x=X y=Y id=Id / colorresponse=Mag fill name='p'; gradlegend 'p';", "plot POLYGONPLOT", Op::Polygon},
    };
    for (const Case& c : cases) {
        const Drawn d = draw1("shapes", c.statements);
        // The legend is the ramp with its ticks: a bar of filled steps, no swatch of a line or marker.
        EXPECT_GE(d.of("legend", Op::Rect).size(), 60u) << c.statements;
        // (The legend stands at the right: an upright ramp, its ticks across it.)
        for (const Op& line : d.of("legend", Op::Line)) {
            EXPECT_EQ(line.points[0].y, line.points[1].y) << "a tick, not a swatch";
            EXPECT_LE(std::fabs(line.points[1].x - line.points[0].x), 4) << "a tick, not a swatch";
        }
        EXPECT_TRUE(d.of("legend", Op::Marker).empty()) << c.statements;
        EXPECT_TRUE(d.text("legend", "10")) << c.statements;  // a tick value between 2.5 and 12
        // Three magnitudes, three colours of the ramp.
        std::set<uint32_t> colours;
        for (const Op& op : d.of(c.part, c.shape)) colours.insert(c.shape == Op::Polygon ? op.paint.fillColour : op.paint.strokeColour);
        EXPECT_EQ(colours.size(), 3u) << c.statements;
        EXPECT_EQ(d.log.find("COLORRESPONSE="), std::string::npos) << d.log;
    }
}

// A lying ramp's values in a long format (DOLLAR12.2) stand apart: no two overprint, so fewer
// of them are shown than short values would allow.
TEST(LegendEntries, RampValuesInALongFormatStandApart) {
    const Drawn d = draw1("bridge", "hbarparm category=Step response=Change / colorresponse=Change;");
    std::vector<Op> values;
    for (const Op& op : d.of("legend", Op::Text))
        if (op.text.rfind("$", 0) == 0 || op.text.rfind("-$", 0) == 0) values.push_back(op);
    ASSERT_GE(values.size(), 2u);
    std::sort(values.begin(), values.end(), [](const Op& a, const Op& b) { return a.points[0].x < b.points[0].x; });
    for (std::size_t i = 1; i < values.size(); ++i) {
        const double half = (draw::textWidth(values[i - 1].text, values[i - 1].textStyle.size) +
                             draw::textWidth(values[i].text, values[i].textStyle.size)) / 2;
        EXPECT_GE(values[i].points[0].x - values[i - 1].points[0].x, half) << values[i - 1].text << " / " << values[i].text;
    }
    EXPECT_EQ(d.log.find("990/73"), std::string::npos) << d.log;
}

TEST(LegendEntries, SwatchesShowMarkersLinesAndFillsAsThePlotDrawsThem) {
    {  // Bubbles: filled see-through circles in the legend as in the plot, whatever the group's symbol.
        const Drawn d = draw1("shapes", "bubble x=X y=Y size=Mag / group=Grp name='b'; keylegend 'b';");
        const auto swatches = d.of("legend", Op::Marker);
        ASSERT_EQ(swatches.size(), 2u);
        const auto bubbles = d.of("plot BUBBLEPLOT", Op::Marker);
        ASSERT_FALSE(bubbles.empty());
        for (const Op& s : swatches) {
            EXPECT_EQ(s.marker->symbol, "circle");
            EXPECT_TRUE(s.marker->filled);
            EXPECT_EQ(s.marker->opacity, bubbles[0].marker->opacity);
            EXPECT_LT(s.marker->opacity, 1);
        }
        EXPECT_NE(swatches[0].marker->color, swatches[1].marker->color);
    }
    {  // Scatter markers stay as drawn: outlined, opaque, each group its own symbol.
        const Drawn d = draw1("shapes", "scatter x=X y=Y / group=Grp name='s'; keylegend 's';");
        const auto swatches = d.of("legend", Op::Marker);
        ASSERT_EQ(swatches.size(), 2u);
        EXPECT_NE(swatches[0].marker->symbol, swatches[1].marker->symbol);
        for (const Op& s : swatches) {
            EXPECT_FALSE(s.marker->filled);
            EXPECT_EQ(s.marker->opacity, 1);
        }
    }
    {  // A series with markers: each group's line swatch carries the group's marker on its middle.
        const Drawn d = draw1("shapes", "series x=X y=Y / group=Grp markers name='s'; keylegend 's';");
        const auto lines = d.of("legend", Op::Line), marks = d.of("legend", Op::Marker);
        ASSERT_EQ(lines.size(), 2u);
        ASSERT_EQ(marks.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_DOUBLE_EQ(marks[i].points[0].x, (lines[i].points[0].x + lines[i].points[1].x) / 2);
            EXPECT_DOUBLE_EQ(marks[i].points[0].y, lines[i].points[0].y);
            EXPECT_EQ(marks[i].marker->color, lines[i].paint.strokeColour);
        }
        EXPECT_NE(marks[0].marker->symbol, marks[1].marker->symbol);
        // Without markers on the lines, none on their swatches.
        EXPECT_TRUE(draw1("shapes", "series x=X y=Y / group=Grp name='s'; keylegend 's';").of("legend", Op::Marker).empty());
    }
    {  // A see-through ellipse fill: its swatch as see-through as the ellipse.
        const Drawn d = draw1("shapes", "ellipse x=X y=Y / fill transparency=0.6 name='e'; keylegend 'e';");
        const auto swatches = d.of("legend", Op::Rect);
        ASSERT_EQ(swatches.size(), 1u);
        EXPECT_NEAR(swatches[0].paint.fillAlpha, 0.4, 1e-9);
        const auto fills = d.of("plot ELLIPSE", Op::Polygon);
        ASSERT_FALSE(fills.empty());
        EXPECT_NEAR(fills[0].paint.fillAlpha, 0.4, 1e-9);
        EXPECT_EQ(swatches[0].paint.fillColour, fills[0].paint.fillColour);
    }
}

// ---------------------------------------------------------------- groups clustered

TEST(Clusters, ScatterAndNeedleGroupsStandSideBySideWithinTheirCategory) {
    struct Case {
        const char* statement;
        const char* part;
        double offset;  // of each of the two groups from the category's middle, in bands
    };
    const Case cases[] = {
        {"scatter x=Region y=Y / group=Kind groupdisplay=cluster;", "plot SCATTERPLOT", 0.2},
        {"scatter x=Region y=Y / group=Kind groupdisplay=cluster clusterwidth=0.5;", "plot SCATTERPLOT", 0.125},
        {"needle x=Region y=Y / group=Kind groupdisplay=cluster;", "plot NEEDLEPLOT", 0.2},
        {"scatter x=Region y=Y / group=Kind;", "plot SCATTERPLOT", 0},  // overlaid: at the middle
    };
    for (const Case& c : cases) {
        const Drawn d = draw1("cells", c.statement);
        std::map<std::string, double> middles;
        for (const char* region : {"East", "West", "North"})
            if (auto at = d.text("axis x", region)) middles[region] = at->x;
        ASSERT_EQ(middles.size(), 3u) << c.statement;
        const double band = std::fabs(middles["West"] - middles["East"]);
        // Each mark's x and colour (the group), beside the middle of its category.
        std::vector<std::pair<double, uint32_t>> marks;
        for (const Op& op : d.ops) {
            if (op.part != c.part) continue;
            if (op.kind == Op::Marker) marks.push_back({op.points[0].x, op.marker->color});
            if (op.kind == Op::Path || op.kind == Op::Line) marks.push_back({op.points[0].x, op.paint.strokeColour});
        }
        ASSERT_EQ(marks.size(), 8u) << c.statement;  // a mark per row
        std::map<uint32_t, std::set<long>> offsets;  // per group, in 1/1000 of a band
        for (const auto& [x, colour] : marks) {
            double nearest = 1e9;
            for (const auto& [region, middle] : middles)
                if (std::fabs(x - middle) < std::fabs(nearest)) nearest = x - middle;
            EXPECT_LT(std::fabs(nearest), band / 2) << c.statement;  // within its category
            offsets[colour].insert(std::lround(nearest / band * 1000));
        }
        ASSERT_EQ(offsets.size(), 2u) << c.statement;
        // Each group one offset in every category, the first group left of the second.
        const std::set<long> first = offsets.begin()->second, second = std::next(offsets.begin())->second;
        ASSERT_EQ(first.size(), 1u) << c.statement;
        ASSERT_EQ(second.size(), 1u) << c.statement;
        EXPECT_NEAR(std::fabs(*first.begin()) / 1000, c.offset, 0.002) << c.statement;
        EXPECT_NEAR(*first.begin() + *second.begin(), 0, 2) << c.statement;
        EXPECT_EQ(d.log.find("GROUPDISPLAY="), std::string::npos) << d.log;
        EXPECT_EQ(d.log.find("CLUSTERWIDTH="), std::string::npos) << d.log;
    }
    {  // Data labels go with their clustered markers, above them.
        const Drawn d = draw1("cells", "scatter x=Region y=Y / group=Kind groupdisplay=cluster datalabel=Week;");
        const auto marks = d.of("plot SCATTERPLOT", Op::Marker), labels = d.of("plot SCATTERPLOT", Op::Text);
        ASSERT_EQ(labels.size(), 8u);
        for (const Op& label : labels)
            EXPECT_TRUE(std::any_of(marks.begin(), marks.end(), [&](const Op& m) {
                return m.points[0].x == label.points[0].x && m.points[0].y > label.points[0].y;
            })) << label.text;
    }
    // Scatter group P (first in the data) on the left of Q.
    const Drawn d = draw1("cells", cases[0].statement);
    const auto marks = d.of("plot SCATTERPLOT", Op::Marker);
    const auto east = d.text("axis x", "East");
    ASSERT_TRUE(east);
    for (const Op& m : marks) {
        if (std::fabs(m.points[0].x - east->x) < 60) {
            EXPECT_EQ(m.points[0].x < east->x, m.marker->color == marks[0].marker->color);
        }
    }
}

// ---------------------------------------------------------------- inside legends placed and laid out

TEST(LegendPlacement, AutoAlignTakesTheFirstListedPlaceCoveringTheFewestMarksAndBars) {
    struct Case {
        const char* statement;
        const char* place;  // where the legend frame stands in the plot area
    };
    // The list: TopLeft TopRight BottomRight BottomLeft Bottom Top Right Left.
    const Case cases[] = {
        {"scatter x=X y=Rise / name='p';", "TOPLEFT"},       // data from bottom left to top right
        {"scatter x=X y=Fall / name='p';", "TOPRIGHT"},      // top left to bottom right
        {"scatter x=X y=U / name='p';", "BOTTOMRIGHT"},      // high at both ends
        {"vbar X / response=U name='p';", "TOP"},          // tall bars at both ends, every bottom covered
    };
    for (const Case& c : cases) {
        const Drawn d = draw1("corners", std::string(c.statement) + "keylegend 'p' / location=inside;");
        const Op& clip = d.clip();
        const double px = clip.points[0].x, py = clip.points[0].y, pw = clip.points[1].x, ph = clip.points[1].y;
        const auto rects = d.of("legend", Op::Rect);
        ASSERT_FALSE(rects.empty()) << c.statement;
        const Op& frame = rects[0];
        const double fx = frame.points[0].x, fy = frame.points[0].y, fw = frame.points[1].x, fh = frame.points[1].y;
        const std::string place = c.place;
        const bool top = place.rfind("TOP", 0) == 0, bottom = place.rfind("BOTTOM", 0) == 0;
        const bool left = place.find("LEFT") != std::string::npos, right = place.find("RIGHT") != std::string::npos;
        // The frame's edges 4 pixels in from the sides the place names, else in the middle.
        const double fromTop = fy - py, fromBottom = py + ph - (fy + fh), fromLeft = fx - px, fromRight = px + pw - (fx + fw);
        EXPECT_NEAR(top ? fromTop : bottom ? fromBottom : fromTop - fromBottom, top || bottom ? 4 : 0, 0.5) << c.statement;
        EXPECT_NEAR(left ? fromLeft : right ? fromRight : fromLeft - fromRight, left || right ? 4 : 0, 0.5) << c.statement;
        for (const Op& m : d.of("plot SCATTERPLOT", Op::Marker)) EXPECT_FALSE(inside(m.points[0], frame)) << c.statement;
        for (const Op& bar : d.of("plot BARCHARTPARM", Op::Rect)) {
            const double top = std::min(bar.points[0].y, bar.points[0].y + bar.points[1].y);
            const bool across = bar.points[0].x < fx + fw && fx < bar.points[0].x + bar.points[1].x;
            EXPECT_FALSE(across && top < fy + fh) << c.statement;
        }
        EXPECT_EQ(d.log.find("AUTOALIGN="), std::string::npos) << d.log;
    }
    // POSITION= wins over the free places: top right, over the data.
    const Drawn d = draw1("corners", "scatter x=X y=Rise / name='p'; keylegend 'p' / location=inside position=topright;");
    const Op frame = d.of("legend", Op::Rect).at(0);
    EXPECT_NEAR(frame.points[0].x + frame.points[1].x, d.clip().points[0].x + d.clip().points[1].x - 4, 0.5);
}

TEST(LegendPlacement, DownLaysEntriesOutInThatManyRowsFilledDownTheColumns) {
    struct Case {
        const char* options;
        std::size_t rows;
    };
    for (const Case c : {Case{"down=2", 2}, Case{"down=1", 1}, Case{"down=5", 3}, Case{"location=inside down=2", 2}}) {
        const Drawn d = draw1("shapes", std::string("scatter x=X y=Y / group=Id name='s'; keylegend 's' / title='Id' ") +
                                            c.options + ";");
        const auto a = d.text("legend", "A"), b = d.text("legend", "B"), cc = d.text("legend", "C"), title = d.text("legend", "Id");
        ASSERT_TRUE(a && b && cc && title) << c.options;
        std::set<double> ys{a->y, b->y, cc->y}, xs{a->x, b->x, cc->x};
        EXPECT_EQ(ys.size(), c.rows) << c.options;
        EXPECT_EQ(xs.size(), (3 + c.rows - 1) / c.rows) << c.options;
        EXPECT_LT(title->y, std::min({a->y, b->y, cc->y})) << c.options;  // the title above
        if (c.rows == 2) {
            // A and B down the first column, C at the top of the second.
            EXPECT_EQ(a->x, b->x);
            EXPECT_LT(a->y, b->y);
            EXPECT_EQ(cc->y, a->y);
            EXPECT_GT(cc->x, a->x);
        }
        EXPECT_EQ(d.log.find("DOWN="), std::string::npos) << d.log;
        EXPECT_EQ(d.log.find("ORDER="), std::string::npos) << d.log;
    }
}

}  // namespace

// ---------------------------------------------------------------- block plots in a legend

// A legend naming a block plot shows each block value with its fill; where alternating shades
// draw one value in both, the value stands once beside each shade it is drawn in.
TEST(LegendEntries, BlockPlotsNameTheirValuesWithTheFillsTheyAreDrawnIn) {
    struct Case {
        const char* block;
        const char* options;
        std::vector<std::string> entries;  // the legend's texts after its title
        std::size_t fills;                 // the distinct fills of their swatches
    };
    const Case cases[] = {
        {"Phase", "", {"A", "B"}, 2},
        {"Phase", "filltype=multicolor", {"A", "B"}, 2},
        {"Mixed", "filltype=multicolor", {"A", "B", "C"}, 3},
        // Runs A B C A B in alternating shades: A and B are drawn in both.
        {"Mixed", "", {"A", "B", "C", "A", "B"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.block) + " " + c.options);
        const Drawn d = draw1("phases", std::string(" block x=X block=") + c.block + " / name='ph' " + c.options +
                                            "; series x=X y=Y; keylegend 'ph' / title='Phase';");
        std::vector<std::string> texts;
        for (const Op& t : d.of("legend", Op::Text)) texts.push_back(t.text);
        EXPECT_EQ(d.log.find("TITLE="), std::string::npos) << d.log;
        std::vector<std::string> expected{"Phase"};
        expected.insert(expected.end(), c.entries.begin(), c.entries.end());
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(d.log.find("990/61"), std::string::npos) << d.log;
        // Each entry's swatch has the fill of its value's blocks.
        std::set<uint32_t> fills;
        for (const Op& r : d.of("legend", Op::Rect))
            if (r.paint.fill) fills.insert(r.paint.fillColour);
        EXPECT_EQ(fills.size(), c.fills);
        EXPECT_TRUE(d.faults.empty()) << d.faults.front();
    }
}

// An inset placed by autoAlign= counts an inside legend drawn before it as taken: it takes the
// next free place of its list and neither box covers the other, whoever takes the corner first.
TEST(LegendPlacement, InsetsKeepClearOfInsideLegends) {
    const char* const legends[] = {"keylegend / location=inside title='Group';",
                                   "keylegend / location=inside position=bottomleft title='Group';",
                                   "keylegend / location=inside position=bottom title='Group';"};
    for (const char* legend : legends) {
        SCOPED_TRACE(legend);
        const Drawn d = draw1("corners3", std::string(" scatter x=X y=Y / group=G markerattrs=(size=9); ") + legend +
                                              " inset 'empty corner?' / border;");
        const auto frames = d.of("legend", Op::Rect);
        const auto insets = d.of("inset", Op::Rect);
        ASSERT_FALSE(frames.empty());
        ASSERT_EQ(insets.size(), 1u);
        const Op& a = frames[0];
        const Op& b = insets[0];
        const bool overlap = a.points[0].x < b.points[0].x + b.points[1].x && b.points[0].x < a.points[0].x + a.points[1].x &&
                             a.points[0].y < b.points[0].y + b.points[1].y && b.points[0].y < a.points[0].y + a.points[1].y;
        EXPECT_FALSE(overlap);
        // No marker under the inset either.
        for (const Op& m : d.of("plot SCATTERPLOT", Op::Marker)) EXPECT_FALSE(inside(m.points[0], b));
        EXPECT_TRUE(d.text("legend", "Group").has_value());
        EXPECT_TRUE(d.text("inset", "empty corner?").has_value());
    }
}

// An inset of label = value pairs shows each pair on one row, the label left and the value
// right in columns of their own, under the title; the box holds every text whole.
TEST(LegendPlacement, InsetPairsStandSideBySide) {
    const Drawn d = draw1("corners3", " scatter x=X y=Y; inset ('Stations' = '5' 'Months of the year' = '12') / "
                                      "border title='Summary' position=topleft;");
    const auto frames = d.of("inset", Op::Rect);
    ASSERT_EQ(frames.size(), 1u);
    const Op& box = frames[0];
    const auto title = d.text("inset", "Summary"), a = d.text("inset", "Stations"), av = d.text("inset", "5"),
               b = d.text("inset", "Months of the year"), bv = d.text("inset", "12");
    ASSERT_TRUE(title && a && av && b && bv);
    EXPECT_EQ(a->y, av->y);
    EXPECT_EQ(b->y, bv->y);
    EXPECT_LT(title->y, a->y);
    EXPECT_LT(a->y, b->y);
    // The values in a column right of the longest label, ending at one edge.
    EXPECT_GT(av->x, a->x + draw::textWidth("Months of the year", 8.5));
    EXPECT_EQ(av->x, bv->x);
    EXPECT_LE(av->x, box.points[0].x + box.points[1].x);
    EXPECT_EQ(d.log.find("990/73"), std::string::npos) << d.log;
}

// ---------------------------------------------------------------- plots that draw nothing

// A legend leaves out the plots that draw nothing (their computed values all missing): limits
// of a fit without residual degrees of freedom, ellipses of points on a line, a local fit of
// no observations; the legend of only such plots is not drawn, without a note of its own.
TEST(LegendEntries, PlotsThatDrawNothingAreLeftOut) {
    struct Case {
        const char* data;
        const char* statements;
        std::vector<std::string> texts;  // the legend's texts
    };
    const Case cases[] = {
        {"eleven", " reg x=x y=y / degree=10 clm cli;", {"Regression"}},
        {"line", " scatter x=x y=y; ellipse x=x y=y; ellipse x=x y=y / type=mean;", {"y"}},
        {"line", " loess x=x y=y / smooth=0 clm;", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statements);
        const Drawn d = draw1(c.data, c.statements);
        std::vector<std::string> texts;
        for (const Op& t : d.of("legend", Op::Text)) texts.push_back(t.text);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(d.log.find("DiscreteLegend"), std::string::npos) << d.log;
    }
}

// ---------------------------------------------------------------- entries for what is drawn

// A legend lists a group only where its plot draws a mark in the group's look, and every look
// drawn has its entry: a group whose texts are all blank, whose rows make no polygon, whose line
// has one point, or whose rows stand in no panel cell (a missing class value) gets no entry; a
// waterfall's bars of either sign take the look its entry shows; a block plot named by a legend
// gives it its values. Each program's figures pass the picture check's legend invariants.
TEST(LegendEntries, EveryEntryHasAMarkDrawnInItsLook) {
    struct Case {
        const char* program;
        std::vector<std::string> shown, notShown;  // legend texts there and not there
    };
    const Case cases[] = {
        {"proc qvplot data=legendgaps; text x=X y=Y text=T / group=G name='t'; keylegend 't';", {"G1", "G3", "."}, {"G2"}},
        {"proc qvplot data=legendgaps; polygon x=X y=Y id=G / group=G fill name='p'; keylegend 'p';",
         {"G1", "G2"}, {"."}},
        {"proc qvplot data=legendgaps; spline x=X y=Y / group=G name='s'; keylegend 's';", {"G1", "G2"}, {".", "G3"}},
        {"proc qvplot data=legendgaps; series x=X y=Y / group=G name='s'; keylegend 's';", {"G1", "G2"}, {".", "G3"}},
        {"proc qvplot data=legendgaps; series x=X y=Y / group=G markers name='s'; keylegend 's';",
         {"G1", "G2", ".", "G3"}, {}},
        {"proc qvplot data=legendgaps; lineparm x=X y=Y slope=V / group=G name='l'; keylegend 'l';", {"G1", "G2", "."}, {}},
        {"proc qvplot data=legendgaps; waterfall category=X response=V / name='w'; keylegend 'w';", {"V"}, {}},
        {"proc qvpanel data=legendgaps; panelby P; histogram X / group=G;", {"G1", "G2"}, {"G3"}},
        {"proc qvpanel data=legendgaps; panelby P; vbar X / response=Y group=G;", {"G1", "G2"}, {"G3"}},
        {"proc qvpanel data=legendgaps; panelby P; scatter x=X y=Y / group=G;", {"G1", "G2"}, {"G3"}},
        {"proc qvplot data=legendgaps; block x=X block=B / name='b'; keylegend 'b';", {"A", "B"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::string log;
        std::set<std::string> texts;
        std::vector<std::string> faults;
        int figures = 0;
        draw_tests::runTakingFigures("legend_gaps", std::string(c.program) + " run;", log, [&](const draw::Figure& f) {
            ++figures;
            for (const Op& t : draw_tests::opsWithMarkers(f))
                if (t.part == "legend" && t.kind == Op::Text) texts.insert(t.text);
            for (const draw::PictureFault& p : draw::pictureFaults(f))
                if (p.invariant.rfind("legend", 0) == 0) faults.push_back(p.text());
        });
        EXPECT_EQ(figures, 1);
        for (const std::string& t : c.shown) EXPECT_TRUE(texts.count(t)) << t << "\n" << log;
        for (const std::string& t : c.notShown) EXPECT_FALSE(texts.count(t)) << t;
        EXPECT_TRUE(faults.empty()) << faults.front();
    }
}

// A legend lists the looks its plots drew once their axes are resolved, each panel cell's
// drawing counted: bars a log axis cannot show (a group of zeros and negatives) leave their
// group out; blocks that alternate their shades over the runs of each cell list each value in
// the shade its cells draw it in; lines drawn in no look of a group, splines whose group holds
// one point a cell, and an ellipse of missing axes leave their entries out. `swatches`: the
// fill each listed value's swatch shows.
TEST(LegendEntries, ListTheLooksThePlotsDrewOnResolvedAxes) {
    struct Case {
        const char* program;
        std::vector<std::string> shown, notShown;  // legend texts there and not there
        std::map<std::string, uint32_t> swatches;
    };
    const Case cases[] = {
        {"proc qvplot data=legendlooks; hbar C / response=Y group=G name='b'; xaxis type=log; keylegend 'b';", {"G2"}, {"G1"}, {}},
        {"proc qvplot data=legendlooks; vbarbasic C / response=Y group=G name='b'; yaxis type=log; keylegend 'b';",
         {"G2"}, {"G1"}, {}},
        {"proc qvplot data=legendlooks; hbarparm category=C response=Y / group=G groupdisplay=cluster name='b'; xaxis type=log; "
         "keylegend 'b';",
         {"G2"}, {"G1"}, {}},
        {"proc qvpanel data=legendlooks; panelby P; hbarbasic C / response=Y group=G name='b'; colaxis type=log; keylegend 'b';",
         {"G2"}, {"G1"}, {}},
        {"proc qvpanel data=legendlooks; panelby P; vbar C / response=Y group=G; rowaxis type=log;", {"G2"}, {"G1"}, {}},
        {"proc qvpanel data=legendlooks; panelby P; block x=X block=B / name='k'; keylegend 'k';", {"K1", "K2", "K3"}, {},
         {{"K1", 0xE3E8F0}, {"K2", 0xE3E8F0}, {"K3", 0xF4F6F9}}},
        {"proc qvplot data=legendlooks; block x=X block=B / name='k'; keylegend 'k';", {"K1", "K2", "K3"}, {}, {}},
        {"proc qvpanel data=legendlooks; panelby P; spline x=X y=Y / group=G name='s'; keylegend 's';", {"G2"}, {"G1"}, {}},
        {"proc qvplot data=legendlooks; scatter x=X y=Y / name='p' legendlabel='Points'; ellipseparm semimajor=M semiminor=M / "
         "xorigin=3 yorigin=2 name='e' legendlabel='Ellipse'; keylegend 'p' 'e';",
         {"Points"}, {"Ellipse"}, {}},
        {"proc qvplot data=numbermissing; scatter x=cn y=y; lineparm x=cn y=y slope=n / curvelabel group=g name='l'; "
         "xaxis type=discrete; keylegend 'l';",
         {}, {"G1", "G2", "."}, {}},
        {"proc qvpanel data=numbermissing; panelby p1 / sort=descending; scatter x=cn y=y; lineparm x=cn y=y slope=n / "
         "group=g name='l'; colaxis type=discrete; keylegend 'l';",
         {}, {"G1", "G2", "."}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::string log;
        std::set<std::string> texts;
        std::map<std::string, std::set<uint32_t>> fills;  // each legend text: the fills of the swatches beside it
        std::vector<std::string> faults;
        draw_tests::runTakingFigures("legend_looks", std::string(c.program) + " run;", log, [&](const draw::Figure& f) {
            std::optional<uint32_t> fill;
            for (const Op& op : draw_tests::opsWithMarkers(f)) {
                if (op.part != "legend") continue;
                if (op.kind == Op::Rect && op.paint.fill) fill = op.paint.fillColour;
                if (op.kind != Op::Text) continue;
                texts.insert(op.text);
                if (fill) fills[op.text].insert(*fill);
                fill.reset();
            }
            for (const draw::PictureFault& p : draw::pictureFaults(f))
                if (p.invariant.rfind("legend", 0) == 0) faults.push_back(p.text());
        });
        for (const std::string& t : c.shown) EXPECT_TRUE(texts.count(t)) << t << "\n" << log;
        for (const std::string& t : c.notShown) EXPECT_FALSE(texts.count(t)) << t;
        for (const auto& [label, fill] : c.swatches) EXPECT_EQ(fills[label], std::set<uint32_t>{fill}) << label;
        EXPECT_TRUE(faults.empty()) << faults.front();
    }
}

// SORTORDER= lays the entries out by their texts, up or down, or turns the plots' order round,
// in both procedures (it was named as not drawn and the entries kept the plots' order).
TEST(LegendEntries, SortOrderSortsTheEntriesByTheirTexts) {
    const auto program = [](const char* proc, const char* order) {
        const std::string panel = std::string(proc) == "qvpanel" ? "panelby quarter; " : "";
        return std::string("proc ") + proc + " data=ledger; " + panel +
               "vbar quarter / response=amount group=account name='b'; keylegend 'b'" +
               (*order ? std::string(" / sortorder=") + order : std::string()) + "; run;";
    };
    for (const char* proc : {"qvplot", "qvpanel"}) {
        std::map<std::string, std::vector<std::string>> shown;
        for (const char* order : {"", "ascending", "descending", "reverseauto"}) {
            std::string log;
            std::vector<std::vector<std::string>> legends;
            draw_tests::runTakingFigures("legend_sortorder", program(proc, order), log, [&](const draw::Figure& f) {
                std::vector<std::pair<draw::Point, std::string>> texts;
                for (const Op& op : f.ops)
                    if (op.kind == Op::Text && op.part == "legend") texts.emplace_back(op.points[0], op.text);
                std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) {
                    return a.first.y != b.first.y ? a.first.y < b.first.y : a.first.x < b.first.x;
                });
                std::vector<std::string> entries;
                for (const auto& [at, t] : texts)
                    if (t == "Payroll" || t == "Revenue" || t == "Tax") entries.push_back(t);
                legends.push_back(entries);
            });
            ASSERT_FALSE(legends.empty()) << proc << " " << order;
            shown[order] = legends[0];
            EXPECT_EQ(log.find("SORTORDER="), std::string::npos) << log;
        }
        std::vector<std::string> reversed = shown[""];
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(shown[""].size(), 3u) << proc;
        EXPECT_EQ(shown["ascending"], (std::vector<std::string>{"Payroll", "Revenue", "Tax"})) << proc;
        EXPECT_EQ(shown["descending"], (std::vector<std::string>{"Tax", "Revenue", "Payroll"})) << proc;
        EXPECT_EQ(shown["reverseauto"], reversed) << proc;
        EXPECT_NE(shown["reverseauto"], shown["ascending"]) << proc << ": the plots' order is the sorted one";
    }
}
