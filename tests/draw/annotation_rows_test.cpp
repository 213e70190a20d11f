// Annotation rows drawn as runs of polylines: many lines and arrows of one look one after the
// other are kept as the points of one op, and both back ends paint such a run exactly as they
// paint the same lines kept as an op each.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/check/text_check.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/table/output_table.h"
#include "minihost/output/template/template_compiler.h"
#include "tests/draw/draw_runner.h"
#include "tests/draw/painted_bytes.h"

namespace draw = minihost::output::draw;

namespace {

std::pair<std::string, std::string> painted(const draw::Figure& f, const std::string& name) {
    return draw_tests::paintedBytes(f, name);
}

// What a figure says it left out, one line each.
std::string notesOf(const draw::Figure& f) {
    std::string out;
    for (const auto& [what, of] : f.statementsNotDrawn) out += "statement not drawn: " + what + " / " + of + "\n";
    for (const auto& [what, of] : f.optionsNotDrawn) out += "option not drawn: " + what + " / " + of + "\n";
    // Statements left out as the log names them: once for each statement and reason, at the
    // first (rows of the graph in data values that fall in no plot area are kept once for each
    // keyword, not once a row).
    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& l : f.statementsLeftOut) {
        if (std::find(named.begin(), named.end(), std::pair(l.statement, l.why)) != named.end()) continue;
        named.emplace_back(l.statement, l.why);
        out += "statement left out: " + l.statement + " / " + l.why + " @" + std::to_string(l.at) + "\n";
    }
    for (const auto& l : f.optionsLeftOut) out += "option left out: " + draw::optionPathText(l.path) + "=" + l.value + " / " + l.statement + " @" + std::to_string(l.at) + "\n";
    for (const auto& l : f.optionsTaken) out += "option taken: " + draw::optionPathText(l.path) + "=" + l.value + " / " + l.statement + " @" + std::to_string(l.at) + "\n";
    return out;
}

// What one run of a program gave: its log, and for each figure its SVG text, PNG bytes, op
// count and notes.
struct Drawn {
    std::string log;
    std::vector<std::string> svgs, pngs, notes;
    std::vector<std::size_t> ops;
};

Drawn drawnBy(const std::string& program, bool compactRows) {
    minihost::tmpl::setCompactDrawRows(compactRows);
    Drawn d;
    draw_tests::runTakingFigures("annotation_row_forms", program, d.log, [&](const draw::Figure& f) {
        const auto [svg, png] = painted(f, "annotation_row_forms");
        d.svgs.push_back(svg);
        d.pngs.push_back(png);
        d.notes.push_back(notesOf(f));
        d.ops.push_back(f.ops.size());
    });
    minihost::tmpl::setCompactDrawRows(true);
    return d;
}

// A template compiled with its draw statements held as rows (or as statements) and drawn over
// an empty table; `see` looks at the picture.
void drawTemplate(const std::string& source, bool compactRows, const std::function<void(const draw::GraphPicture&)>& see) {
    minihost::tmpl::setCompactDrawRows(compactRows);
    const auto compiled = minihost::tmpl::compileTemplate(source);
    minihost::tmpl::setCompactDrawRows(true);
    ASSERT_TRUE(compiled);
    draw::GraphInput input;
    input.tree = &*compiled.tree;
    input.table = std::make_shared<const minihost::output::OutputTable>();
    const draw::GraphPicture picture(input);
    EXPECT_EQ(picture.failure(), "");
    see(picture);
}

draw::Paint look(uint32_t rgb, double width, const std::string& dash, double alpha) {
    draw::Paint p = draw::Paint::stroked(rgb, width, dash);
    p.strokeAlpha = alpha;
    return p;
}

}  // namespace

// Each case: polylines (two points: a line; three: an arrow head) in one paint, drawn on the
// page or inside a clip, with a text before and texts after them. The run must give the same
// SVG text and PNG pixels as the same polylines kept as Line and Path ops.
TEST(AnnotationRows, RunsPaintAsTheirLines) {
    using P = std::vector<draw::Point>;
    const std::vector<P> shapes{
        {{10, 10}, {100, 50}},
        {{0.5, 0.5}, {639.5, 479.5}},
        {{100.00390625, 20.001953125}, {33.3333333, 66.6666666}},  // halves of 1/256: to even
        {{0.01, 0.05}, {0.0039, 0.099}},                           // below 0.1: more decimals
        {{-0.001, -0.0}, {-12.5, -3.25}},                          // signs and a negative zero
        {{50, 50}, {50, 50}},                                      // a point
        {{200, 200}, {210, 210}, {220, 220}},                      // going on straight
        {{200, 200}, {210, 210}, {205, 205}},                      // turning back
        {{300, 100}, {300, 100}, {320, 140}},                      // a repeated first point
        {{300, 100}, {320, 140}, {320, 140}},                      // a repeated last point
        {{400, 300}, {410, 290}, {400, 280}},                      // an arrow head
        {{1e6, -1e6}, {-2e6, 3e6}},                                // far off the page
        {{123.456789, 987.654321}, {0.123456, 479.999}},
    };
    const std::vector<draw::Paint> paints{look(0x303030, 1, "", 1), look(0xFF0000, 2.5, "4 2", 1), look(0x0000FF, 1, "", 0.4),
                                          look(0x00FF00, 0, "", 1), look(0x123456, 3, "", 0)};
    for (const bool clipped : {false, true}) {
        for (std::size_t k = 0; k < paints.size(); ++k) {
            SCOPED_TRACE("paint " + std::to_string(k) + (clipped ? " in a clip" : " on the page"));
            draw::Figure asOps, asRun;
            for (draw::Figure* f : {&asOps, &asRun}) {
                f->part = "annotation";
                draw::TextStyle st;
                f->text(320, 20, "before", st);
                if (clipped) f->clip(40, 40, 500, 380);
            }
            for (const P& s : shapes) {
                if (s.size() == 2) {
                    asOps.line(s[0].x, s[0].y, s[1].x, s[1].y, paints[k]);
                    asRun.runLine(s[0].x, s[0].y, s[1].x, s[1].y, paints[k]);
                } else {
                    asOps.path(s, paints[k]);
                    asRun.runPath(s, paints[k]);
                }
            }
            for (draw::Figure* f : {&asOps, &asRun}) {
                if (clipped) f->endClip();
                draw::TextStyle st;
                f->text(100, 460, "after", st);
                f->text(300, 460, "and after", st);
            }
            ASSERT_EQ(asRun.polylineRuns.size(), 1u);
            EXPECT_EQ(asRun.polylineRuns[0].count(), shapes.size());
            const auto [opsSvg, opsPng] = painted(asOps, "annotation_rows_ops");
            const auto [runSvg, runPng] = painted(asRun, "annotation_rows_run");
            EXPECT_EQ(runSvg, opsSvg);
            EXPECT_TRUE(runPng == opsPng);
        }
    }
}

// Lines of one look one after the other share an op; a line of another look, or one of another
// part, starts a new one.
TEST(AnnotationRows, OneRunPerLookInOrder) {
    draw::Figure f;
    f.part = "annotation";
    const draw::Paint grey = look(0x303030, 1, "", 1), red = look(0xFF0000, 1, "", 1);
    for (int i = 0; i < 5; ++i) f.runLine(i, i, i + 1, i + 1, grey);
    for (int i = 0; i < 3; ++i) f.runLine(i, i, i + 1, i + 1, red);
    f.runLine(0, 0, 1, 1, grey);
    f.part = "other";
    f.runLine(0, 0, 1, 1, grey);
    ASSERT_EQ(f.ops.size(), 4u);
    const std::vector<std::size_t> counts{5, 3, 1, 1};
    for (std::size_t k = 0; k < f.ops.size(); ++k) {
        EXPECT_EQ(f.ops[k].kind, draw::FigureOp::Polylines);
        EXPECT_EQ(f.polylineRuns[f.ops[k].layer].count(), counts[k]) << k;
    }
}

// An annotation data set of 120 lines in two looks, six arrows (three with a head at each end)
// and a line of no length: the figure keeps them as three runs of their points, every row drawn.
TEST(AnnotationRows, RowsOfADataSetDrawnAsRunsOfTheirLook) {
    for (const char* program : {"proc qvplot data=people qvanno=manylines; scatter x=height y=weight; run;",
                                "proc qvpanel data=people qvanno=manylines; panelby sex; scatter x=height y=weight; run;"}) {
        SCOPED_TRACE(program);
        std::string log;
        std::vector<std::size_t> runs;
        std::size_t annotationOps = 0;
        draw_tests::runTakingFigures("annotation_rows", program, log, [&](const draw::Figure& f) {
            for (const draw::FigureOp& op : f.ops) {
                if (op.part != "annotation") continue;
                ++annotationOps;
                if (op.kind == draw::FigureOp::Polylines) runs.push_back(f.polylineRuns[op.layer].count());
            }
        });
        // 60 grey lines; 60 red lines and the arrows (each a shaft and one or two heads); the
        // grey line of no length.
        EXPECT_EQ(runs, (std::vector<std::size_t>{60, 60 + 6 + 3 * 1 + 3 * 2, 1}));
        EXPECT_EQ(annotationOps, 3u);
        EXPECT_EQ(log.find("not drawn"), std::string::npos) << log;
    }
}

// Drawing statements of lines, arrows and texts held as rows of the statement before them draw,
// and are left out, exactly as the same statements held one by one: the same SVG text and PNG
// pixels, the same notes (an option the picture does not draw, a statement in data values) and
// the same log. The data sets mix rows of the row form with statements that are not (other
// looks, heads at both ends, a continued text, a rectangle between runs), rows placed by the
// axes in data values with rows on the wall.
TEST(AnnotationRows, RowsDrawAsTheStatementsTheyStandFor) {
    const char* programs[] = {
        "proc qvplot data=people qvanno=rowforms; scatter x=height y=weight; run;",
        "proc qvpanel data=people qvanno=rowforms; panelby sex; scatter x=height y=weight; run;",
        "proc qvplot data=people qvanno=manylines; scatter x=height y=weight; run;",
        "proc qvplot data=people qvanno=annospaces; scatter x=height y=weight; run;",
        "proc qvpanel data=people qvanno=annospaces; panelby sex; scatter x=height y=weight; run;",
        // Rows in data values (one below zero on a log axis, one far beyond the axis's range)
        // among rows on the wall.
        "proc qvplot data=people qvanno=datarows; scatter x=height y=weight; run;",
        "proc qvplot data=people qvanno=datarows; scatter x=height y=weight; yaxis type=log; run;",
        "proc qvpanel data=people qvanno=datarows; panelby sex; scatter x=height y=weight; run;",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        const Drawn rows = drawnBy(program, true), statements = drawnBy(program, false);
        ASSERT_EQ(rows.svgs.size(), 1u) << rows.log;
        EXPECT_EQ(rows.log, statements.log);
        EXPECT_EQ(rows.notes, statements.notes);
        EXPECT_EQ(rows.ops, statements.ops);
        EXPECT_EQ(rows.svgs, statements.svgs);
        EXPECT_TRUE(rows.pngs == statements.pngs);
    }
    // The mixed data set draws its texts and notes the option it cannot draw.
    const Drawn mixed = drawnBy(programs[0], true);
    ASSERT_EQ(mixed.svgs.size(), 1u);
    for (const char* text : {">first<", ">left<", ">turned<", ">last<", "a \"quoted\" &lt;text&gt; &amp; more"})
        EXPECT_NE(mixed.svgs[0].find(text), std::string::npos) << text;
    EXPECT_NE(mixed.notes[0].find("option not drawn: LAYER"), std::string::npos) << mixed.notes[0];
}

// Drawing statements in a block the drawer does not draw (an inner margin's own statements) are
// named as not drawn one by one, with their first bytes, whether held as rows or as statements;
// in a block it does draw (the graph itself) nothing is named.
TEST(AnnotationRows, RowsOfAStatementNotDrawnAreNamedWithIt) {
    const std::string rows =
        "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=wallpercent Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=wallpercent;"
        "DrawLine X1=5 Y1=6 X2=7 Y2=8 / X1SPACE=graphpercent Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=wallpercent;"
        "DrawText \"t\" / X=10 Y=20 XSPACE=layoutpercent YSPACE=layoutpercent;";
    struct Case {
        std::string source;
        std::size_t leftOut;
    } cases[] = {
        {"define statgraph g;begingraph;layout overlay;ScatterPlot X=a Y=b;innermargin;" + rows + "endinnermargin;endlayout;endgraph;end;", 3},
        {"define statgraph g;begingraph;layout overlay;endlayout;" + rows + "endgraph;end;", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::vector<std::string> notes;
        std::vector<std::size_t> leftOut;
        for (const bool compact : {true, false})
            drawTemplate(c.source, compact, [&](const draw::GraphPicture& picture) {
                notes.push_back(notesOf(picture.figure()));
                std::size_t n = 0;
                for (const auto& l : picture.figure().statementsLeftOut)
                    if (l.statement.rfind("Draw", 0) == 0) {
                        ++n;
                        EXPECT_EQ(c.source.substr(l.at, 4), "Draw");
                    }
                leftOut.push_back(n);
            });
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0], notes[1]);
        EXPECT_EQ(leftOut, (std::vector<std::size_t>{c.leftOut, c.leftOut}));
        EXPECT_EQ(notes[0].find("statement not drawn: DrawText") != std::string::npos, c.leftOut > 0) << notes[0];
    }
}

// Long texts of annotation rows too wide for the picture are left out, each named once by its
// start and its length (held as rows or as statements alike): the figure keeps no second copy
// of them, and the check names each.
TEST(AnnotationRows, LongTextsLeftOutAreNamedByTheirStart) {
    constexpr int kRows = 40;
    constexpr std::size_t kLength = 3000;
    std::string source = "define statgraph g;begingraph;layout overlay;ScatterPlot X=a Y=b;endlayout;";
    std::vector<std::string> starts;
    for (int i = 0; i < kRows; ++i) {
        std::string text = "w" + std::to_string(i) + " ";
        while (text.size() < kLength) text += "abcdefghij";
        text.resize(kLength);
        starts.push_back(text.substr(0, draw::kLeftOutShown));
        source += "DrawText \"" + text + "\" / X=" + std::to_string(i % 100) + " Y=" + std::to_string(i * 7 % 100) +
                  " XSPACE=wallpercent YSPACE=wallpercent;";
    }
    source += "endgraph;end;";
    for (const bool compact : {true, false}) {
        SCOPED_TRACE(compact);
        drawTemplate(source, compact, [&](const draw::GraphPicture& picture) {
            const draw::Figure& f = picture.figure();
            for (const draw::FigureOp& op : f.ops) EXPECT_FALSE(op.kind == draw::FigureOp::Text && op.text.size() >= kLength);
            ASSERT_EQ(f.textsLeftOut.size(), static_cast<std::size_t>(kRows));
            for (int i = 0; i < kRows; ++i) {
                const std::string& name = f.textsLeftOut[static_cast<std::size_t>(i)];
                EXPECT_LT(name.size(), draw::kLeftOutShown + 64);
                EXPECT_NE(name.find("\"" + starts[static_cast<std::size_t>(i)] + "...\" (3000 bytes)"), std::string::npos) << name;
            }
            EXPECT_EQ(draw::textFaults(f, 100).size(), static_cast<std::size_t>(kRows));
        });
    }
}
