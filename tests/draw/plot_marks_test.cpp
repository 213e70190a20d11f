// Marks the plot options ask for, end to end through the runner: texts placed and turned as
// TEXT asks, waterfall initial and final bars, notched and connected boxes with their statistics,
// data labels beside their markers and colours along a colour response; held as properties of
// the drawn figure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "minihost/output/draw/layers/marker_layout.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/layers/marker_label.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;

// A drawn figure's ops, the data labels of its marker layers beside their markers, and the
// step's log, return code and SVG text (when asked for).
struct Drawn {
    draw::FigureOps ops;
    std::vector<std::pair<draw::Point, draw::FigureOp>> labels;  // marker, its label
    std::vector<draw::Point> markers;                            // of marker layers, by part in `markerParts`
    std::vector<std::string> markerParts;
    int returnCode = -1;
    std::string log, svg;

    std::vector<const draw::FigureOp*> of(const std::string& part, draw::FigureOp::Kind kind) const {
        std::vector<const draw::FigureOp*> out;
        for (const draw::FigureOp& op : ops)
            if (op.part == part && op.kind == kind) out.push_back(&op);
        return out;
    }
    std::vector<draw::Point> markersOf(const std::string& part) const {
        std::vector<draw::Point> out;
        for (std::size_t i = 0; i < markers.size(); ++i)
            if (markerParts[i] == part) out.push_back(markers[i]);
        return out;
    }
};

Drawn runOne(const std::string& program, const std::string& format = "png") {
    std::vector<Drawn> drawn;
    draw::setFigureObserver([&](const draw::Figure& f) {
        Drawn d;
        d.ops = f.ops;
        for (const draw::FigureOp& op : f.ops) {
            if (op.kind != draw::FigureOp::Markers) continue;
            const draw::MarkerLayer& layer = f.layers[op.layer];
            draw::forEachMarker(f, layer, 1, [&](const draw::PlacedMarker& m) {
                d.markers.push_back({m.x, m.y});
                d.markerParts.push_back(op.part);
            });
            draw::forEachMarkerLabel(f, op.layer, [&](const draw::Point& m, const draw::FigureOp& label) {
                d.labels.push_back({{m.x, m.y}, label});
            });
        }
        drawn.push_back(std::move(d));
    });
    minihost::output::registerOutputClasses();
    const fs::path out = fs::temp_directory_path() / ("draw_marks_" + std::to_string(::getpid()));
    fs::remove_all(out);
    {
        minihost::Runner runner;
        draw_tests::prepareRunner(runner, out);
        EXPECT_TRUE(runner.setPictures(format, 96));
        const auto result = runner.run(program);
        EXPECT_EQ(drawn.size(), 1u) << program;
        if (!result.steps.empty() && !drawn.empty()) {
            drawn[0].returnCode = result.steps[0].returnCode;
            drawn[0].log = result.steps[0].log;
            std::ifstream in(fs::path(result.steps[0].folder) / "graph1.svg");
            std::stringstream text;
            text << in.rdbuf();
            drawn[0].svg = text.str();
        }
    }
    draw::setFigureObserver({});
    std::error_code ec;
    fs::remove_all(out, ec);
    if (drawn.empty()) return {};
    EXPECT_EQ(drawn[0].returnCode, 0) << drawn[0].log;
    return drawn[0];
}

// Where a text's anchor stands against its point, in the text's own frame (turned back).
draw::Point inTextFrame(const draw::Point& point, const draw::FigureOp& text) {
    const double a = -text.textStyle.rotate * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const double dx = text.points[0].x - point.x, dy = text.points[0].y - point.y;
    return {dx * c - dy * s, dx * s + dy * c};
}

// Checks a text stands on the side of its point a position names: the anchor beside the point
// on that side, the text running away from it.
void expectOnSide(const std::string& position, const draw::Point& point, const draw::FigureOp& text) {
    const draw::Point d = inTextFrame(point, text);
    const double size = text.textStyle.size;
    const bool left = position.find("left") != std::string::npos, right = position.find("right") != std::string::npos;
    const bool top = position.rfind("top", 0) == 0, bottom = position.rfind("bottom", 0) == 0;
    SCOPED_TRACE(position + " " + text.text);
    if (left) {
        EXPECT_LT(d.x, 0);
        EXPECT_EQ(text.textStyle.anchor, draw::Anchor::End);
    } else if (right) {
        EXPECT_GT(d.x, 0);
        EXPECT_EQ(text.textStyle.anchor, draw::Anchor::Start);
    } else {
        EXPECT_NEAR(d.x, 0, 1e-6);
        EXPECT_EQ(text.textStyle.anchor, draw::Anchor::Middle);
    }
    // The baseline: above the point (top), a whole text height below it (bottom), or through
    // the middle of the capitals (centred vertically).
    if (top) EXPECT_LT(d.y, 0);
    else if (bottom) EXPECT_GT(d.y, size * 0.7);
    else {
        EXPECT_GT(d.y, 0);
        EXPECT_LT(d.y, size * 0.5);
    }
}

const char* const kPositions[] = {"center", "top", "bottom", "left", "right", "topleft", "topright", "bottomleft", "bottomright"};

// ---------------------------------------------------------------- texts

TEST(PlotMarks, TextsStandAtTheirPositionTurnedWithTheirAttributes) {
    struct Case {
        std::string position;
        double rotate;
    };
    std::vector<Case> cases;
    for (const char* p : kPositions) cases.push_back({p, 0});
    for (const char* p : {"right", "topleft", "center"}) cases.push_back({p, 30});
    cases.push_back({"bottom", -90});
    for (const Case& c : cases) {
        const std::string rotate = c.rotate != 0 ? " rotate=" + std::to_string(static_cast<int>(c.rotate)) : "";
        const Drawn d = runOne("proc qvplot data=marks; scatter x=x y=y; text x=x y=y text=lbl / position=" + c.position + rotate +
                               " textattrs=(color=red size=14pt weight=bold style=italic family='Courier New'); run;");
        const auto texts = d.of("plot TEXTPLOT", draw::FigureOp::Text);
        const auto points = d.markersOf("plot SCATTERPLOT");
        ASSERT_EQ(texts.size(), 30u);
        ASSERT_EQ(points.size(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const draw::TextStyle& st = texts[i]->textStyle;
            EXPECT_EQ(texts[i]->text, "T" + std::to_string(i));
            EXPECT_DOUBLE_EQ(st.rotate, -c.rotate);  // anticlockwise on the page
            EXPECT_NEAR(st.size, 14 * 96 / 72.0, 1e-9);
            EXPECT_TRUE(st.bold && st.italic);
            EXPECT_EQ(st.colour, 0xFF0000u);
            EXPECT_EQ(st.family, "DejaVu Sans Mono");
            expectOnSide(c.position, points[i], *texts[i]);
        }
        EXPECT_EQ(d.log.find("990/60"), std::string::npos) << d.log;
    }
    // SVG texts carry the turn around their anchor and the face.
    const Drawn svg = runOne("proc qvplot data=marks; text x=x y=y text=lbl / rotate=45 textattrs=(family='Times'); run;", "svg");
    const auto texts = svg.of("plot TEXTPLOT", draw::FigureOp::Text);
    ASSERT_FALSE(texts.empty());
    std::ostringstream expected;
    expected << "transform=\"rotate(-45 ";
    EXPECT_NE(svg.svg.find(expected.str()), std::string::npos);
    EXPECT_NE(svg.svg.find("font-family=\"DejaVu Serif\""), std::string::npos);
}

// ---------------------------------------------------------------- waterfall

TEST(PlotMarks, WaterfallInitialAndFinalBarsStandOnZeroAndShowTheTotal) {
    struct Case {
        std::string options;
        std::size_t bars;
        double initial;
        bool final;
    };
    // The sums of marks.csv's three levels are read from it below.
    const Case cases[] = {
        {"", 3, 0, false},
        {"initialbarvalue=100 initialbartickvalue='Start' finalbartickvalue='Net' datalabel", 5, 100, true},
        {"finalbartickvalue='Net'", 4, 0, true},
        {"initialbarvalue=-40", 4, -40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const Drawn d = runOne("proc qvplot data=marks; waterfall category=level response=val / " + c.options + "; run;");
        const auto bars = d.of("plot WATERFALLCHART", draw::FigureOp::Rect);
        ASSERT_EQ(bars.size(), c.bars);
        EXPECT_EQ(d.log.find("990/60"), std::string::npos) << d.log;
        // Pixels per unit from the category bars: each is as tall as its sum.
        const auto height = [](const draw::FigureOp* r) { return std::fabs(r->points[1].y); };
        const auto top = [](const draw::FigureOp* r) { return std::min(r->points[0].y, r->points[0].y + r->points[1].y); };
        const auto bottom = [](const draw::FigureOp* r) { return std::max(r->points[0].y, r->points[0].y + r->points[1].y); };
        const std::size_t first = c.initial != 0 ? 1 : 0;
        double sum = 0, pixels = 0;
        // The level sums of marks.csv.
        std::map<std::string, double> level;
        {
            std::ifstream in(fs::path(DRAW_TEST_DATA) / "marks.csv");
            std::string line;
            std::getline(in, line);
            while (std::getline(in, line)) {
                const auto comma = line.find(',');
                level[line.substr(0, comma)] += std::stod(line.substr(comma + 1));
            }
        }
        for (const char* l : {"Low", "Mid", "High"}) sum += level[l];
        pixels = height(bars[first]) / level["Low"];
        if (c.initial != 0) {
            // From zero to the initial value, the next bar (rising: every level sums above 0)
            // starting where it ends.
            EXPECT_NEAR(height(bars[0]), std::fabs(c.initial) * pixels, 0.5);
            const bool up = c.initial > 0;
            EXPECT_NEAR(up ? top(bars[0]) : bottom(bars[0]), bottom(bars[1]), 0.5);
        }
        if (c.final) {
            const auto* last = bars.back();
            EXPECT_NEAR(height(last), (sum + c.initial) * pixels, 0.5);
            // Standing on zero: its foot level with the first category bar's.
            EXPECT_NEAR(bottom(last), c.initial != 0 ? bottom(bars[0]) : bottom(bars[first]), 0.5);
        }
        if (c.options.find("datalabel") != std::string::npos) {
            std::set<std::string> labels;
            for (const auto* t : d.of("plot WATERFALLCHART", draw::FigureOp::Text)) labels.insert(t->text);
            EXPECT_TRUE(labels.count("100"));
            EXPECT_TRUE(labels.count(draw::numberText(sum + 100))) << sum + 100;
        }
        std::set<std::string> ticks;
        for (const auto* t : d.of("axis x", draw::FigureOp::Text)) ticks.insert(t->text);
        if (c.options.find("'Start'") != std::string::npos) { EXPECT_TRUE(ticks.count("Start")); }
        if (c.final) { EXPECT_TRUE(ticks.count("Net")); }
    }
}

// ---------------------------------------------------------------- boxes

TEST(PlotMarks, NotchedBoxesConnectTheirMeansAndWriteTheirStatisticsInLine) {
    for (const bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal ? "hbox" : "vbox");
        const Drawn d = runOne(std::string("proc qvplot data=marks; ") + (horizontal ? "hbox" : "vbox") +
                               " val / category=level notches connect=mean displaystats=(n mean iqr); run;");
        EXPECT_EQ(d.log.find("990/60"), std::string::npos) << d.log;
        const auto bodies = d.of("plot BOXPLOT", draw::FigureOp::Polygon);
        ASSERT_EQ(bodies.size(), 3u);
        // Across the box (x for upright boxes): the notch narrows the box at the median.
        auto across = [&](const draw::Point& p) { return horizontal ? p.y : p.x; };
        auto along = [&](const draw::Point& p) { return horizontal ? p.x : p.y; };
        std::vector<double> centres;
        for (const auto* b : bodies) {
            ASSERT_EQ(b->points.size(), 10u);
            const auto& p = b->points;
            const double hinge = std::fabs(across(p[9]) - across(p[0])), waist = std::fabs(across(p[7]) - across(p[2]));
            EXPECT_GT(hinge, 0);
            EXPECT_NEAR(waist, hinge / 2, 1e-6);
            // The waist at the median, between the notch ends, all within the hinges.
            const double q1 = along(p[0]), q3 = along(p[4]);
            for (int k : {1, 2, 3}) EXPECT_TRUE(std::min(q1, q3) <= along(p[k]) && along(p[k]) <= std::max(q1, q3));
            centres.push_back((across(p[0]) + across(p[9])) / 2);
        }
        // The connect line runs through the mean markers (diamonds), in axis order.
        std::vector<draw::Point> means;
        for (const auto* m : d.of("plot BOXPLOT", draw::FigureOp::Marker))
            if (m->marker->symbol == "diamond") means.push_back(m->points[0]);
        ASSERT_EQ(means.size(), 3u);
        std::vector<draw::Point> connect;
        for (const auto* l : d.of("plot BOXPLOT", draw::FigureOp::Path))
            if (l->points.size() == 3) connect = l->points;
        ASSERT_EQ(connect.size(), 3u);
        for (std::size_t i = 0; i + 1 < connect.size(); ++i) EXPECT_LT(across(connect[i]), across(connect[i + 1]));
        for (const draw::Point& p : connect)
            EXPECT_TRUE(std::any_of(means.begin(), means.end(),
                                    [&](const draw::Point& m) { return std::hypot(m.x - p.x, m.y - p.y) < 1e-6; }));
        // Statistics: each named once per box, in a line with the same statistic of the other
        // boxes, at its box.
        std::map<std::string, std::vector<const draw::FigureOp*>> byName;
        for (const auto* t : d.of("plot BOXPLOT", draw::FigureOp::Text))
            byName[t->text.substr(0, t->text.find(" = "))].push_back(t);
        ASSERT_EQ(byName.size(), 3u);
        for (const char* name : {"N", "Mean", "IQR"}) {
            const auto& row = byName[name];
            ASSERT_EQ(row.size(), 3u) << name;
            for (std::size_t i = 0; i < row.size(); ++i) {
                EXPECT_NEAR(along(row[i]->points[0]), along(row[0]->points[0]), 1e-6) << name;
                const double at = across(row[i]->points[0]);
                // Beside its own box: nearer to it than to any other.
                const auto nearest = std::min_element(centres.begin(), centres.end(), [&](double a, double b) {
                    return std::fabs(a - at) < std::fabs(b - at);
                });
                EXPECT_EQ(static_cast<std::size_t>(nearest - centres.begin()), i) << name;
            }
            if (std::string(name) == "N") {
                for (const auto* t : row) EXPECT_EQ(t->text, "N = 10");
            }
        }
        // Beyond the data: under the lowest whisker (beside the highest for horizontal boxes).
        const draw::Point stat = byName["N"][0]->points[0];
        for (const auto* b : bodies)
            for (const draw::Point& p : b->points) {
                if (horizontal) EXPECT_LT(p.x, stat.x);
                else EXPECT_LT(p.y, stat.y);
            }
    }
    // Display= names the parts: without the mean and caps, no mean marker.
    const Drawn plain = runOne("proc qvplot data=marks; vbox val / category=level nomean nocaps; run;");
    for (const auto* m : plain.of("plot BOXPLOT", draw::FigureOp::Marker)) EXPECT_NE(m->marker->symbol, "diamond");
    EXPECT_EQ(plain.of("plot BOXPLOT", draw::FigureOp::Polygon).size(), 0u);
    EXPECT_EQ(plain.of("plot BOXPLOT", draw::FigureOp::Rect).size(), 3u);
}

// ---------------------------------------------------------------- data labels

TEST(PlotMarks, DataLabelsStandBesideTheirMarkersWhereThePositionSays) {
    for (const char* position : kPositions) {
        const Drawn d = runOne(std::string("proc qvplot data=marks; scatter x=x y=y / datalabel=lbl datalabelpos=") + position + "; run;");
        ASSERT_EQ(d.labels.size(), 30u) << position;
        // A label that would reach past the plot area is moved in along its edge, whole: those
        // touching an edge stand inside the area, the others on their side of the marker.
        const auto clip = std::find_if(d.ops.begin(), d.ops.end(), [](const draw::FigureOp& op) { return op.kind == draw::FigureOp::ClipBegin; });
        ASSERT_NE(clip, d.ops.end());
        const draw::TextBox area{clip->points[0].x, clip->points[0].y, clip->points[1].x, clip->points[1].y};
        for (const auto& [marker, label] : d.labels) {
            const draw::TextBox box = draw::textBox(label.points[0].x, label.points[0].y, label.text, label.textStyle);
            const bool atEdge = std::fabs(box.x - area.x) < 0.6 || std::fabs(box.x + box.w - area.x - area.w) < 0.6 ||
                                std::fabs(box.y - area.y) < 0.6 || std::fabs(box.y + box.h - area.y - area.h) < 0.6;
            EXPECT_TRUE(box.x >= area.x - 0.6 && box.x + box.w <= area.x + area.w + 0.6 && box.y >= area.y - 0.6 &&
                        box.y + box.h <= area.y + area.h + 0.6)
                << position << " " << label.text;
            if (!atEdge) expectOnSide(position, marker, label);
        }
        EXPECT_EQ(d.log.find("990/60"), std::string::npos) << d.log;
    }
    // Plots without markers: the labels at their points (the overlaid scatter's markers).
    struct Case {
        std::string statement, part, position;
    };
    const Case cases[] = {
        {"series x=x y=y", "plot SERIESPLOT", "top"},        {"step x=x y=y", "plot STEPPLOT", "left"},
        {"needle x=x y=y", "plot NEEDLEPLOT", "bottomright"}, {"vector x=x y=y", "plot VECTORPLOT", "center"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const Drawn d = runOne("proc qvplot data=marks; scatter x=x y=y; " + c.statement + " / datalabel=lbl datalabelpos=" +
                               c.position + "; run;");
        const auto texts = d.of(c.part, draw::FigureOp::Text);
        const auto points = d.markersOf("plot SCATTERPLOT");
        ASSERT_EQ(texts.size(), 30u);
        ASSERT_EQ(points.size(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i]->text, "T" + std::to_string(i));
            expectOnSide(c.position, points[i], *texts[i]);
        }
        EXPECT_EQ(d.log.find("990/60"), std::string::npos) << d.log;
    }
    // Without a position: above the marker, centred.
    const Drawn d = runOne("proc qvplot data=marks; scatter x=x y=y / datalabel=lbl; run;");
    ASSERT_FALSE(d.labels.empty());
    // (A label at the plot area's left or right edge is moved in along it, whole.)
    const auto clip = std::find_if(d.ops.begin(), d.ops.end(), [](const draw::FigureOp& op) { return op.kind == draw::FigureOp::ClipBegin; });
    ASSERT_NE(clip, d.ops.end());
    for (const auto& [marker, label] : d.labels) {
        EXPECT_LT(label.points[0].y, marker.y);
        const draw::TextBox box = draw::textBox(label.points[0].x, label.points[0].y, label.text, label.textStyle);
        if (std::fabs(box.x - clip->points[0].x) < 0.6 || std::fabs(box.x + box.w - clip->points[0].x - clip->points[1].x) < 0.6) continue;
        EXPECT_EQ(label.points[0].x, marker.x);
    }
}

// ---------------------------------------------------------------- colour response

TEST(PlotMarks, TextsAndVectorsTakeTheColourOfTheirResponseWithARampLegend) {
    struct Case {
        std::string statement, part;
        draw::FigureOp::Kind kind;
    };
    const Case cases[] = {
        {"text x=x y=y text=lbl / colorresponse=z", "plot TEXTPLOT", draw::FigureOp::Text},
        {"vector x=x y=y / xorigin=5 yorigin=5 colorresponse=z", "plot VECTORPLOT", draw::FigureOp::Line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const Drawn d = runOne("proc qvplot data=marks; " + c.statement + "; run;");
        const auto ops = d.of(c.part, c.kind);
        ASSERT_EQ(ops.size(), 30u);
        auto colour = [&](const draw::FigureOp* op) { return c.kind == draw::FigureOp::Text ? op->textStyle.colour : op->paint.strokeColour; };
        // marks.csv: Z = 1 + 1.5 ((11 i) mod 30), row 0 the lowest, row 19 (29 * 1.5 + 1) the highest.
        EXPECT_EQ(colour(ops[0]), 0x2A5CAAu);
        EXPECT_EQ(colour(ops[19]), 0xC0392Bu);
        std::set<uint32_t> colours;
        for (const auto* op : ops) colours.insert(colour(op));
        EXPECT_GT(colours.size(), 20u);
        // The legend is the ramp (many steps), not one swatch.
        EXPECT_GT(d.of("legend", draw::FigureOp::Rect).size(), 10u);
        EXPECT_EQ(d.log.find("990/60"), std::string::npos) << d.log;
    }
}

}  // namespace

// ---------------------------------------------------------------- fits in panels

// Each panel draws the fit line, confidence band and band of its own rows (panel A's data rise,
// panel B's fall); a band takes exactly the rows holding both limits, whether they lie together
// (every row of A) or apart (every other row of B).
TEST(PlotMarks, EachPanelDrawsTheFitsAndBandsOfItsOwnRows) {
    const Drawn reg = runOne("proc qvpanel data=fits; panelby p / columns=2 rows=1; reg x=x y=y / clm; run;");
    const auto lines = reg.of("plot REGRESSIONPLOT", draw::FigureOp::Path);
    const auto bands = reg.of("plot MODELBAND", draw::FigureOp::Polygon);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(bands.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "panel A" : "panel B");
        const std::vector<draw::Point>& line = lines[k]->points;
        ASSERT_GT(line.size(), 2u);
        // Up the page for A, down for B (the page's y grows downwards).
        if (k == 0) EXPECT_LT(line.back().y, line.front().y - 100);
        else EXPECT_GT(line.back().y, line.front().y + 100);
        // The band goes out along the fit's points and back.
        EXPECT_EQ(bands[k]->points.size(), 2 * line.size());
        for (const draw::Point& p : bands[k]->points) {
            EXPECT_GE(p.x, line.front().x - 1e-6);
            EXPECT_LE(p.x, line.back().x + 1e-6);
        }
    }
    EXPECT_LT(lines[0]->points.back().x, lines[1]->points.front().x) << "A stands left of B";

    const Drawn band = runOne("proc qvpanel data=fits; panelby p / columns=2 rows=1; band x=x lower=lo upper=hi; run;");
    const auto areas = band.of("plot BANDPLOT", draw::FigureOp::Polygon);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0]->points.size(), 2u * 40) << "all 40 rows of A";
    EXPECT_EQ(areas[1]->points.size(), 2u * 100) << "the 100 of B's 200 rows with an upper limit";
}

// ---------------------------------------------------------------- groups, limits and ends

namespace {

// The plot area: the clip the plot's marks are drawn in (made just before them).
draw::Point plotCorner(const Drawn& d, const std::string& part, draw::Point* size) {
    const draw::FigureOp* clip = nullptr;
    for (const draw::FigureOp& op : d.ops) {
        if (op.kind == draw::FigureOp::ClipBegin) clip = &op;
        if (op.part == part && clip) {
            *size = clip->points[1];
            return clip->points[0];
        }
    }
    ADD_FAILURE() << "no plot area for " << part;
    return {};
}

}  // namespace

// A grouped fit without markers draws one curve per group, each in its group's colour with its
// legend entry, as with markers; no note says the fit is not drawn.
TEST(PlotMarks, GroupedFitsWithoutMarkersDrawACurvePerGroup) {
    struct Case {
        const char* program;
        const char* part;
        std::set<std::string> entries;
    } cases[] = {
        {"proc qvplot data=clinic; loess x=age y=systolic / group=arm nomarkers; run;", "plot LOESSPLOT", {"A", "B"}},
        {"proc qvplot data=clinic; pbspline x=age y=systolic / group=sex nomarkers; run;", "plot PBSPLINEPLOT", {"F", "M"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Drawn d = runOne(c.program);
        std::set<uint32_t> colours;
        for (const auto* path : d.of(c.part, draw::FigureOp::Path)) colours.insert(path->paint.strokeColour);
        EXPECT_EQ(colours.size(), 2u);
        std::set<std::string> legend;
        for (const auto* t : d.of("legend", draw::FigureOp::Text)) legend.insert(t->text);
        for (const std::string& entry : c.entries) EXPECT_EQ(legend.count(entry), 1u) << entry;
        EXPECT_EQ(d.log.find("990/61"), std::string::npos) << d.log;
    }
}

// GroupDisplay=Cluster: every data label once, above its own needle or marker at its group's
// slot; a line chart's lines run through their own markers.
TEST(PlotMarks, ClusteredGroupsLabelEachPointOnceAndJoinTheirOwnMarkers) {
    const Drawn needles =
        runOne("proc qvplot data=fruit; needle x=Fruit y=Change / group=Year groupdisplay=cluster markers datalabel; run;");
    const auto labels = needles.of("plot NEEDLEPLOT", draw::FigureOp::Text);
    const auto stems = needles.of("plot NEEDLEPLOT", draw::FigureOp::Path);
    EXPECT_EQ(labels.size(), 12u);
    EXPECT_EQ(stems.size(), 12u);
    for (const auto* t : labels) {
        const bool atAStem = std::any_of(stems.begin(), stems.end(),
                                         [&](const draw::FigureOp* l) { return std::fabs(l->points[0].x - t->points[0].x) < 1; });
        EXPECT_TRUE(atAStem) << t->text << " at " << t->points[0].x;
    }

    const Drawn lines =
        runOne("proc qvplot data=fruit; vline Fruit / response=Tons group=Year groupdisplay=cluster markers datalabel; run;");
    EXPECT_EQ(lines.of("plot SERIESPLOT", draw::FigureOp::Text).size(), 12u);
    std::vector<draw::Point> vertices;
    for (const auto* l : lines.of("plot SERIESPLOT", draw::FigureOp::Path))
        vertices.insert(vertices.end(), l->points.begin(), l->points.end());
    EXPECT_EQ(vertices.size(), 12u);
    const auto markers = lines.of("plot SERIESPLOT", draw::FigureOp::Marker);
    EXPECT_EQ(markers.size(), 12u);
    for (const auto* m : markers) {
        const bool onALine = std::any_of(vertices.begin(), vertices.end(), [&](const draw::Point& p) {
            return std::hypot(p.x - m->points[0].x, p.y - m->points[0].y) < 0.5;
        });
        EXPECT_TRUE(onALine) << m->points[0].x << "," << m->points[0].y;
    }
    EXPECT_EQ(lines.log.find("990/72"), std::string::npos) << lines.log;

    // Over a numeric X the groups stay overlaid, which the log says once.
    const Drawn numeric = runOne("proc qvplot data=fruit; needle x=Tons y=Change / group=Year groupdisplay=cluster; run;");
    const std::size_t note = numeric.log.find("990/72");
    EXPECT_NE(note, std::string::npos) << numeric.log;
    EXPECT_EQ(numeric.log.find("990/72", note + 1), std::string::npos) << numeric.log;
}

// Clustered dots with limits draw each limit bar at its dot's slot, and the response axis takes
// the limits in (East A: 118.7 to 132.9).
TEST(PlotMarks, ClusteredDotsDrawTheirLimits) {
    const Drawn d =
        runOne("proc qvplot data=clinic; dot site / response=systolic stat=mean limits=both group=arm groupdisplay=cluster; run;");
    const auto bars = d.of("plot SCATTERPLOT", draw::FigureOp::Line);
    EXPECT_GE(bars.size(), 16u);  // 8 dots, a stem each way (and their caps)
    std::set<std::string> ticks;
    for (const auto* t : d.of("axis x", draw::FigureOp::Text)) ticks.insert(t->text);
    EXPECT_EQ(ticks.count("120"), 1u) << ::testing::PrintToString(ticks);
    // Each stem runs along its dot's height.
    const auto dots = d.of("plot SCATTERPLOT", draw::FigureOp::Marker);
    ASSERT_EQ(dots.size(), 8u);
    for (const auto* b : bars) {
        if (std::fabs(b->points[0].y - b->points[1].y) > 1e-6) continue;  // a cap
        const bool atADot = std::any_of(dots.begin(), dots.end(),
                                        [&](const draw::FigureOp* m) { return std::fabs(m->points[0].y - b->points[0].y) < 0.5; });
        EXPECT_TRUE(atADot) << b->points[0].y;
    }
}

// LINEPARM with a missing slope: a vertical line through X=, whatever Y= is.
TEST(PlotMarks, LineparmWithAMissingSlopeIsVertical) {
    const Drawn d = runOne(
        "proc qvplot data=curves noautolegend; series x=X y=Y / group=Wave; "
        "lineparm x=0 y=0 slope=. / lineattrs=(color=black thickness=2); lineparm x=3 y=5 slope=.; "
        "lineparm x=0 y=0 slope=0.1; run;");
    const auto lines = d.of("plot LINEPARM", draw::FigureOp::Line);
    ASSERT_EQ(lines.size(), 3u);
    int vertical = 0;
    for (const auto* l : lines)
        vertical += std::fabs(l->points[0].x - l->points[1].x) < 1e-9 && std::fabs(l->points[0].y - l->points[1].y) > 100;
    EXPECT_EQ(vertical, 2);
    // Three units apart on the x axis; the one with a slope runs across.
    EXPECT_GT(std::fabs(lines[1]->points[0].x - lines[0]->points[0].x), 100);
    EXPECT_GT(std::fabs(lines[2]->points[1].x - lines[2]->points[0].x), 100);
}

// Curve labels at the start or end of curves whose first or last point lies outside the view
// MIN=/MAX= set stand inside the plot area, on the visible part of their curve.
TEST(PlotMarks, CurveLabelsStandOnTheVisiblePartOfTheirCurve) {
    const char* programs[] = {
        "proc qvplot data=stocks; series x=Day y=Close / group=Ticker curvelabel curvelabelpos=start; "
        "xaxis min='03MAR2024'd max='14MAR2024'd; run;",
        "proc qvplot data=stocks; series x=Day y=Close / group=Ticker curvelabel curvelabelpos=end; xaxis max='10MAR2024'd; run;",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        const Drawn d = runOne(program);
        draw::Point size;
        const draw::Point corner = plotCorner(d, "plot SERIESPLOT", &size);
        std::set<std::string> shown;
        for (const auto* t : d.of("plot SERIESPLOT", draw::FigureOp::Text)) {
            shown.insert(t->text);
            EXPECT_GE(t->points[0].x, corner.x - 4) << t->text;
            EXPECT_LE(t->points[0].x, corner.x + size.x + 4) << t->text;
            EXPECT_GE(t->points[0].y, corner.y) << t->text;
            EXPECT_LE(t->points[0].y, corner.y + size.y + 12) << t->text;
        }
        EXPECT_EQ(shown, (std::set<std::string>{"ACME", "BOLT"}));
    }
}

// Bars given by parameters over a numeric category, in panels: the response axis is numeric with
// ticks of its own; the category tick list serves the category axis only.
TEST(PlotMarks, ParameterBarsKeepTheirResponseTicks) {
    struct Case {
        const char* program;
        const char* responseAxis;
        const char* categoryAxis;
    } cases[] = {
        {"proc qvpanel data=rsales; panelby region / columns=2; vbarparm category=month response=amount; run;", "axis y", "axis x"},
        {"proc qvpanel data=rsales; panelby region / columns=2; hbarparm category=month response=amount; run;", "axis x", "axis y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Drawn d = runOne(c.program);
        std::set<std::string> response, category;
        for (const auto* t : d.of(c.responseAxis, draw::FigureOp::Text)) response.insert(t->text);
        for (const auto* t : d.of(c.categoryAxis, draw::FigureOp::Text)) category.insert(t->text);
        for (const char* tick : {"0", "50", "100", "150"})
            EXPECT_EQ(response.count(tick), 1u) << tick << ::testing::PrintToString(response);
        for (const char* tick : {"1", "2", "3"}) EXPECT_EQ(category.count(tick), 1u) << tick << ::testing::PrintToString(category);
    }
}

// ---------------------------------------------------------------- bars on a log axis

// Bars on a log response axis rise from the axis's lower end, where 0 cannot be shown; with a
// baseline they run from it to their value, up or down.
TEST(PlotMarks, BarsOnALogAxisStandOnItsEndOrTheirBaseline) {
    struct Case {
        std::string program;
        bool horizontal;
        bool baseline;  // baseline=1
    };
    const Case cases[] = {
        {"vbarparm category=Term response=HR; yaxis type=log;", false, false},
        {"vbar Term / response=HR; yaxis type=log logbase=2;", false, false},
        {"hbar Term / response=HR; xaxis type=log;", true, false},
        {"hbarparm category=Term response=HR; xaxis type=log;", true, false},
        {"vbarparm category=Term response=HR / baseline=1; yaxis type=log;", false, true},
        {"hbar Term / response=HR baseline=1;", true, true},
    };
    const double values[] = {0.94, 1.10, 1.75, 0.71};  // hazards.csv in its order
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Drawn d = runOne("proc qvplot data=hazards; " + c.program + " run;");
        EXPECT_EQ(d.log.find("990/6"), std::string::npos) << d.log;
        const auto bars = d.of("plot BARCHARTPARM", draw::FigureOp::Rect);
        ASSERT_EQ(bars.size(), 4u);
        // Each bar's ends along the response axis, lower value first (y grows downwards).
        std::vector<std::pair<double, double>> ends;
        for (const draw::FigureOp* r : bars) {
            const double a = c.horizontal ? r->points[0].x : r->points[0].y;
            const double b = a + (c.horizontal ? r->points[1].x : r->points[1].y);
            EXPECT_GT(std::fabs(b - a), 1) << "every bar is drawn";
            ends.push_back(c.horizontal ? std::pair{std::min(a, b), std::max(a, b)} : std::pair{std::max(a, b), std::min(a, b)});
        }
        if (!c.baseline) {
            // All stand on one place (the axis end), and their lengths are in the values' order.
            for (const auto& e : ends) EXPECT_NEAR(e.first, ends[0].first, 1e-6);
            for (std::size_t i = 0; i < 4; ++i)
                for (std::size_t j = 0; j < 4; ++j) {
                    if (values[i] < values[j]) {
                        EXPECT_LT(std::fabs(ends[i].second - ends[i].first), std::fabs(ends[j].second - ends[j].first));
                    }
                }
        } else {
            // Bars above 1 (Sex, Smoker) start where bars below it (Age, Statin) end.
            EXPECT_NEAR(ends[1].first, ends[0].second, 1e-6);
            EXPECT_NEAR(ends[2].first, ends[0].second, 1e-6);
            EXPECT_NEAR(ends[3].second, ends[0].second, 1e-6);
        }
    }
}

// ---------------------------------------------------------------- curve labels

// A curve label leaves the category order of the axis as the curve sets it: the same with and
// without the label, on horizontal and vertical line charts.
TEST(PlotMarks, CurveLabelsKeepTheCategoryOrder) {
    const char* const charts[] = {"hline Cat / response=V", "vline Cat / response=V"};
    for (const char* chart : charts) {
        SCOPED_TRACE(chart);
        std::vector<std::vector<std::string>> orders;
        for (const char* label : {"", " curvelabel='Total'"}) {
            const Drawn d = runOne(std::string("proc qvplot data=shuffled; ") + chart + label + "; run;");
            const bool horizontal = chart[0] == 'h';
            std::vector<std::pair<double, std::string>> ticks;
            for (const auto* t : d.of(horizontal ? "axis y" : "axis x", draw::FigureOp::Text))
                if (t->text.size() > 3) ticks.push_back({horizontal ? t->points[0].y : t->points[0].x, t->text});
            std::sort(ticks.begin(), ticks.end());
            std::vector<std::string> order;
            for (const auto& [at, text] : ticks) order.push_back(text);
            orders.push_back(order);
        }
        EXPECT_EQ(orders[0], (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Delta"}));
        EXPECT_EQ(orders[1], orders[0]);
    }
}

// GroupDisplay=Cluster over a numeric category on a category axis sets the groups side by side
// as clustered bars do, without a note; over numeric X and Y on numeric axes the groups stay
// overlaid and the log says so once.
TEST(PlotMarks, NumericCategoriesClusterTheirGroups) {
    struct Case {
        const char* program;
        bool horizontal;
        std::size_t places;  // distinct marker places along the category axis
        bool note;
    };
    const Case cases[] = {
        {"vline Hours / response=Score stat=mean group=Gender markers groupdisplay=cluster;", false, 6, false},
        {"hline Hours / response=Score stat=mean group=Gender markers groupdisplay=cluster;", true, 6, false},
        {"vline Hours / response=Score stat=mean group=Gender markers;", false, 3, false},
        {"scatter x=Hours y=Score / group=Gender groupdisplay=cluster;", false, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Drawn d = runOne(std::string("proc qvplot data=hours; ") + c.program + " run;");
        std::set<long> places;
        for (const draw::FigureOp& op : d.ops)
            if (op.kind == draw::FigureOp::Marker && op.part.rfind("plot ", 0) == 0)
                places.insert(std::lround(c.horizontal ? op.points[0].y : op.points[0].x));
        for (const draw::Point& m : d.markers) places.insert(std::lround(c.horizontal ? m.y : m.x));
        EXPECT_EQ(places.size(), c.places);
        const std::size_t note = d.log.find("990/72");
        EXPECT_EQ(note != std::string::npos, c.note) << d.log;
        if (note != std::string::npos) {
            EXPECT_EQ(d.log.find("990/72", note + 1), std::string::npos) << d.log;
        }
    }
}

// ---------------------------------------------------------------- annotations on panels

// Annotation texts in data values are drawn in every panel whose plot area holds their point
// (and nowhere for a point beyond the axes), in their own look; graph-percent texts once.
TEST(PlotMarks, DataValueAnnotationsStandInThePanelsTheyFallIn) {
    struct Case {
        std::string program;
        std::size_t targets;
        bool panels;
    };
    const Case cases[] = {
        {"proc qvpanel data=sbptrial qvanno=sbpanno; panelby arm / columns=2; scatter x=week y=sbp; run;", 2, true},
        {"proc qvplot data=sbptrial qvanno=sbpanno; scatter x=week y=sbp; run;", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Drawn d = runOne(c.program);
        std::map<std::string, std::vector<const draw::FigureOp*>> texts;
        for (const auto* t : d.of("annotation", draw::FigureOp::Text)) texts[t->text].push_back(t);
        ASSERT_EQ(texts["Target zone"].size(), c.targets);
        EXPECT_EQ(texts["DRAFT"].size(), 1u);
        for (const auto* t : texts["Target zone"]) EXPECT_EQ(t->textStyle.colour, 0xFF0000u);
        EXPECT_EQ(d.log.find("990/60"), std::string::npos) << d.log;
        // A point beyond the axes of every panel is drawn in none, which the log says.
        if (c.panels) {
            EXPECT_EQ(texts.count("Far away"), 0u);
            EXPECT_NE(d.log.find("990/61"), std::string::npos) << d.log;
        }
    }
    // Two panels side by side: the texts stand at the same height, one in each half.
    const Drawn d = runOne(cases[0].program);
    const auto targets = d.of("annotation", draw::FigureOp::Text);
    std::vector<double> xs, ys;
    for (const auto* t : targets)
        if (t->text == "Target zone") {
            xs.push_back(t->points[0].x);
            ys.push_back(t->points[0].y);
        }
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_NEAR(ys[0], ys[1], 0.5);
    EXPECT_GT(std::fabs(xs[0] - xs[1]), 100);
}

// LINEPARM reaches the plot area's edges; NOEXTEND stops it where the data along x end.
TEST(PlotMarks, LineparmWithoutExtendSpansTheDataOnly) {
    for (const bool extend : {true, false}) {
        SCOPED_TRACE(extend ? "extended" : "NOEXTEND");
        const Drawn d = runOne(std::string("proc qvplot data=pairs noautolegend; scatter x=x y=y; lineparm x=1 y=2 slope=0.5 / ") +
                               (extend ? "" : "noextend") + "; run;");
        const auto lines = d.of("plot LINEPARM", draw::FigureOp::Line);
        ASSERT_EQ(lines.size(), 1u);
        const std::vector<draw::Point> markers = d.markersOf("plot SCATTERPLOT");
        ASSERT_EQ(markers.size(), 15u);
        double first = markers[0].x, last = markers[0].x;
        for (const draw::Point& m : markers) {
            first = std::min(first, m.x);
            last = std::max(last, m.x);
        }
        draw::Point size;
        const draw::Point corner = plotCorner(d, "plot LINEPARM", &size);
        const double left = std::min(lines[0]->points[0].x, lines[0]->points[1].x);
        const double right = std::max(lines[0]->points[0].x, lines[0]->points[1].x);
        EXPECT_NEAR(left, extend ? corner.x : first, 0.5);
        EXPECT_NEAR(right, extend ? corner.x + size.x : last, 0.5);
        if (extend) {
            EXPECT_LT(left, first - 2);
        }
    }
}

// DataLabelAttrs= sets the look of data labels, whichever way the plot draws them: beside the
// markers of a marker layer, as shapes of markers coloured by a response, or as texts at needles.
TEST(PlotMarks, DataLabelsTakeTheirAttributes) {
    struct Case {
        const char* statement;
        const char* part;
    };
    const Case cases[] = {
        {"bubble x=x y=y size=z / datalabel=t", "plot BUBBLEPLOT"},
        {"bubble x=x y=y size=z / datalabel=t colorresponse=z", "plot BUBBLEPLOT"},
        {"scatter x=x y=y / datalabel=t", "plot SCATTERPLOT"},
        {"needle x=x y=y / datalabel=t", "plot NEEDLEPLOT"},
    };
    for (const Case& c : cases) {
        for (const bool attrs : {false, true}) {
            SCOPED_TRACE(std::string(c.statement) + (attrs ? " with attributes" : ""));
            const Drawn d = runOne(std::string("proc qvplot data=pairs noautolegend; ") + c.statement +
                                   (attrs ? " datalabelattrs=(size=14pt color=red weight=bold)" : "") + "; run;");
            std::vector<draw::TextStyle> looks;
            for (const auto& label : d.labels)
                if (!label.second.text.empty()) looks.push_back(label.second.textStyle);
            for (const auto* t : d.of(c.part, draw::FigureOp::Text))
                if (t->text.rfind("L", 0) == 0) looks.push_back(t->textStyle);
            ASSERT_GE(looks.size(), 10u);
            for (const draw::TextStyle& st : looks) {
                EXPECT_EQ(st.size > 12, attrs) << st.size;
                EXPECT_EQ(st.colour == 0xFF0000u, attrs);
                EXPECT_EQ(st.bold, attrs);
            }
            EXPECT_EQ(d.log.find("990/60"), std::string::npos) << d.log;
        }
    }
}

// A polygon's label: centred in its bounding box, above the box (labelLocation=outsideBBox with
// no side given), or above the polygon's own highest point (outside).
TEST(PlotMarks, PolygonLabelsStandWhereTheirLocationSays) {
    // Polygon P's rows: x 1 to 14, y 3 to 25, its highest point at x 14; the scatter marks
    // (1, 3) and (14, 25).
    std::map<std::string, draw::Point> at, low, high;  // location -> where label P stands, the marks
    for (const char* location : {"", "insidebbox", "outsidebbox", "outside"}) {
        SCOPED_TRACE(location);
        const Drawn d = runOne(std::string("proc qvplot data=pairs noautolegend; polygon x=x y=y id=g / fill label=g") +
                               (*location ? std::string(" labelloc=") + location : std::string()) + "; scatter x=x y=y; run;");
        for (const auto* t : d.of("plot POLYGONPLOT", draw::FigureOp::Text))
            if (t->text == "P") at[location] = t->points[0];
        ASSERT_TRUE(at.count(location));
        const std::vector<draw::Point> m = d.markersOf("plot SCATTERPLOT");
        ASSERT_EQ(m.size(), 15u);
        low[location] = m[0];
        high[location] = m[13];
        EXPECT_EQ(d.log.find("990/60"), std::string::npos) << d.log;
    }
    EXPECT_NEAR(at["insidebbox"].y, at[""].y, 0.01);
    EXPECT_NEAR(at["insidebbox"].x, (low[""].x + high[""].x) / 2, 8);
    EXPECT_GT(at["insidebbox"].y, high[""].y + 20);
    EXPECT_NEAR(at["outsidebbox"].x, (low["outsidebbox"].x + high["outsidebbox"].x) / 2, 8);
    EXPECT_LT(at["outsidebbox"].y, high["outsidebbox"].y);
    EXPECT_NEAR(at["outside"].x, high["outside"].x, 8);
    EXPECT_LT(at["outside"].y, high["outside"].y);
}

// A waterfall's ColorResponse= colours each category's bar by its rows' summed response, with
// the ramp as its legend and no note.
TEST(PlotMarks, WaterfallBarsTakeTheColourOfTheirResponse) {
    const Drawn plain = runOne("proc qvplot data=pairs; waterfall category=c response=y; run;");
    const Drawn d = runOne("proc qvplot data=pairs; waterfall category=c response=y / colorresponse=z; run;");
    const auto bars = d.of("plot WATERFALLCHART", draw::FigureOp::Rect);
    ASSERT_EQ(bars.size(), 5u);  // A to E
    std::set<uint32_t> colours;
    for (const auto* b : bars) colours.insert(b->paint.fillColour);
    EXPECT_EQ(colours.size(), 5u);
    // Category B holds the largest sum of z (8 + 9 + 1 + 5): the ramp's high end.
    EXPECT_EQ(bars[1]->paint.fillColour, 0xC0392Bu);
    for (const auto* b : plain.of("plot WATERFALLCHART", draw::FigureOp::Rect)) EXPECT_EQ(colours.count(b->paint.fillColour), 0u);
    EXPECT_GT(d.of("legend", draw::FigureOp::Rect).size(), 10u);
    EXPECT_EQ(d.log.find("990/60"), std::string::npos) << d.log;
}

// A prediction band drawn as its outline only draws no fill: CLIFILLATTRS= is named as not drawn,
// at the statement; with FILL it is drawn and not named.
TEST(PlotMarks, AnOutlinedBandNamesItsFillAsNotDrawn) {
    const Drawn outline = runOne("proc qvplot data=pairs; reg x=x y=y / cli cliattrs=(clifillattrs=(color=red)); run;");
    EXPECT_NE(outline.log.find("990/60 at line 1"), std::string::npos) << outline.log;
    EXPECT_NE(outline.log.find("option CLIATTRS="), std::string::npos) << outline.log;
    const Drawn filled = runOne("proc qvplot data=pairs; reg x=x y=y / cli cliattrs=(clifillattrs=(color=red) fill); run;");
    EXPECT_EQ(filled.log.find("990/60"), std::string::npos) << filled.log;
    bool red = false;
    for (const auto* p : filled.of("plot MODELBAND", draw::FigureOp::Polygon)) red = red || p->paint.fillColour == 0xFF0000u;
    EXPECT_TRUE(red);
}

// Transparencies a plot's look asks for fade what they name: a text plot's texts, a high-low
// bar's fill, the fills of a grouped band (a style element with a list: its members apply).
TEST(PlotMarks, TransparenciesFadeWhatTheyName) {
    struct Case {
        const char* statement;
        const char* part;
        draw::FigureOp::Kind kind;
        double most;  // the opacity at most (grouped bands are faded to 0.4 already)
    };
    const Case cases[] = {
        {"text x=x y=y text=t / transparency=0.6", "plot TEXTPLOT", draw::FigureOp::Text, 0.45},
        {"highlow x=c high=hi low=lo / type=bar fillattrs=(transparency=0.6)", "plot HIGHLOWPLOT", draw::FigureOp::Rect, 0.45},
        {"band x=x upper=hi lower=lo / group=g fillattrs=(transparency=0.6)", "plot BANDPLOT", draw::FigureOp::Polygon, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const Drawn d = runOne(std::string("proc qvplot data=pairs; ") + c.statement + "; run;", "svg");
        const auto ops = d.of(c.part, c.kind);
        ASSERT_FALSE(ops.empty());
        for (const auto* op : ops) {
            const double alpha = c.kind == draw::FigureOp::Text ? op->textStyle.alpha : op->paint.fillAlpha;
            EXPECT_LT(alpha, c.most) << op->text;
        }
        if (c.kind == draw::FigureOp::Text) {
            EXPECT_NE(d.svg.find("fill-opacity=\"0.4\""), std::string::npos);
        }
        EXPECT_EQ(d.log.find("990/60"), std::string::npos) << d.log;
    }
}

// The texts of a plot are drawn over all of its bars: the label beyond a short bar is never
// covered by the taller bar of the next group or bin, whatever order the bars come in.
TEST(PlotMarks, DataLabelsStandOverEveryBarOfTheirPlot) {
    const char* const statements[] = {
        "vbar Fruit / response=Tons group=Year groupdisplay=cluster datalabel",
        "hbarparm category=Fruit response=Tons / group=Year groupdisplay=cluster datalabel",
        "vbar Fruit / response=Tons group=Year seglabel",
        "histogram Tons / nbins=6 datalabel",
        "waterfall category=Year response=Change / datalabel",
    };
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        const Drawn d = runOne(std::string("proc qvplot data=fruit; ") + statement + "; run;", "svg");
        std::map<std::string, std::pair<std::size_t, std::size_t>> lastRectFirstText;  // by plot part
        for (std::size_t i = 0; i < d.ops.size(); ++i) {
            const draw::FigureOp& op = d.ops[i];
            if (op.part.rfind("plot ", 0) != 0) continue;
            auto& [lastRect, firstText] = lastRectFirstText.try_emplace(op.part, 0, SIZE_MAX).first->second;
            if (op.kind == draw::FigureOp::Rect) lastRect = i;
            else if (op.kind == draw::FigureOp::Text) firstText = std::min(firstText, i);
        }
        ASSERT_FALSE(lastRectFirstText.empty());
        bool labelled = false;
        for (const auto& [part, at] : lastRectFirstText) {
            if (at.second == SIZE_MAX) continue;
            labelled = true;
            EXPECT_LT(at.first, at.second) << part;
        }
        EXPECT_TRUE(labelled);
    }
}
