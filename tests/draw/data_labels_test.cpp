// Labels of the data: placed once by the drawer as text ops, which the SVG writer, the image and
// the text check all read; a label with no room is left out and named by its plot's statement.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/layers/marker_label.h"
#include "minihost/output/draw/check/text_check.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;

// What one figure of a run shows of its labels of the data.
struct Labels {
    std::vector<std::string> layerLabels;    // the label ops of marker layers, in drawing order
    std::vector<std::string> checked;        // those the text check holds to their regions
    std::vector<std::string> textFaults;
    std::vector<draw::Figure::LabelLeftOut> leftOut;
    std::vector<std::string> plotLabels;     // every text op marked a label of the data
};

struct LabelRun {
    std::vector<Labels> figures;
    std::vector<std::string> svgs;  // each step's graph1.svg
    std::vector<std::vector<std::string>> notes;  // each step's 990/73 notes
    std::string log;
};

LabelRun runLabels(const std::string& name, const std::string& program) {
    LabelRun run;
    draw::setFigureObserver([&](const draw::Figure& f) {
        Labels l;
        for (const draw::FigureOp& op : f.ops)
            if (op.kind == draw::FigureOp::Text && op.textStyle.label) l.plotLabels.push_back(op.text);
        for (std::size_t k = 0; k < f.layers.size(); ++k)
            draw::forEachMarkerLabel(f, k, [&](const draw::Point&, const draw::FigureOp& op) { l.layerLabels.push_back(op.text); });
        for (const draw::FigureOp* op : draw::checkedTexts(f))
            if (op->layerLabel) l.checked.push_back(op->text);
        l.textFaults = draw::textFaults(f, 100);
        l.leftOut = f.labelsLeftOut;
        run.figures.push_back(std::move(l));
    });
    minihost::output::registerOutputClasses();
    const fs::path out = fs::temp_directory_path() / ("draw_labels_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(out);
    {
        minihost::Runner runner;
        draw_tests::prepareRunner(runner, out);
        EXPECT_TRUE(runner.setPictures("svg", 96));
        for (const auto& step : runner.run(program).steps) {
            EXPECT_EQ(step.returnCode, 0) << step.log;
            run.log += step.log;
            std::ifstream in(fs::path(step.folder) / "graph1.svg");
            std::stringstream svg;
            svg << in.rdbuf();
            run.svgs.push_back(svg.str());
            std::vector<std::string> notes;
            for (const auto& m : step.messages)
                if (m.set == 990 && m.number == 73) notes.push_back(m.text);
            run.notes.push_back(notes);
        }
    }
    draw::setFigureObserver({});
    std::error_code ec;
    fs::remove_all(out, ec);
    return run;
}

// The texts the SVG writes inside the groups of its marker layers (clip ids "mkclip").
std::vector<std::string> svgLayerTexts(const std::string& svg) {
    std::vector<std::string> out;
    for (std::size_t at = svg.find("url(#mkclip"); at != std::string::npos; at = svg.find("url(#mkclip", at + 1)) {
        const std::size_t end = svg.find("</g>", at);
        for (std::size_t t = svg.find("<text", at); t < end; t = svg.find("<text", t + 1)) {
            const std::size_t open = svg.find('>', t), close = svg.find("</text>", t);
            out.push_back(svg.substr(open + 1, close - open - 1));
        }
    }
    return out;
}

TEST(DataLabels, ACrowdedScatterPlacesItsLabelsOnceForEveryPictureAndTheCheck) {
    // 160 points over a square, each with a label wider than the room between them: many are
    // left out, the rest stand clear of one another.
    const LabelRun run = runLabels("crowd", "proc qvplot data=labelcrowd; scatter x=x y=y / datalabel=name; run;");
    ASSERT_EQ(run.figures.size(), 1u);
    ASSERT_EQ(run.svgs.size(), 1u);
    const Labels& l = run.figures[0];
    ASSERT_GT(l.layerLabels.size(), 20u);
    EXPECT_EQ(svgLayerTexts(run.svgs[0]), l.layerLabels);
    EXPECT_EQ(l.checked, l.layerLabels);
    EXPECT_TRUE(l.textFaults.empty()) << l.textFaults[0];
    // Those left out are named by the statement, once; the graph is not called crowded.
    ASSERT_FALSE(l.leftOut.empty());
    EXPECT_EQ(l.layerLabels.size() + l.leftOut.size(), 160u);
    for (const auto& t : l.leftOut) EXPECT_TRUE(t.at.has_value()) << t.what;
    ASSERT_EQ(run.notes.size(), 1u);
    ASSERT_EQ(run.notes[0].size(), 1u) << run.log;
    EXPECT_NE(run.notes[0][0].find("plot SCATTER"), std::string::npos) << run.notes[0][0];
    EXPECT_NE(run.log.find("990/73 at line 1"), std::string::npos) << run.log;
}

TEST(DataLabels, LabelsOfTwoLayersNeverOverprintOneAnother) {
    // The same points labelled by two statements: the second's labels step aside or are left
    // out, never drawn over the first's.
    const LabelRun run = runLabels("layers",
                              "proc qvplot data=marks; scatter x=x y=y / datalabel=lbl; scatter x=x y=y / datalabel=level; run;");
    ASSERT_EQ(run.figures.size(), 1u);
    const Labels& l = run.figures[0];
    EXPECT_TRUE(l.textFaults.empty()) << l.textFaults[0];
    EXPECT_EQ(svgLayerTexts(run.svgs[0]), l.layerLabels);
}

TEST(DataLabels, LabelsOfTiedPointsStepEitherWayAndThoseLeftOutAreNamed) {
    // Seven labelled rows at one point: the labels step a line or two the way they go, then the
    // other way; the rest are left out and the statement is named once.
    struct Case {
        std::string statement, keyword;
    };
    const Case cases[] = {
        {"scatter x=x y=y / datalabel=lbl", "SCATTER"},
        {"series x=x y=y / datalabel=lbl", "SERIES"},
        {"step x=x y=y / datalabel=lbl", "STEP"},
        {"needle x=x y=y / datalabel=lbl", "NEEDLE"},
        {"vector x=x y=y / datalabel=lbl", "VECTOR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const LabelRun run = runLabels("ties", "proc qvplot data=tiedlabels; " + c.statement + "; run;");
        ASSERT_EQ(run.figures.size(), 1u);
        const Labels& l = run.figures[0];
        EXPECT_TRUE(l.textFaults.empty()) << l.textFaults[0];
        std::size_t tied = 0;
        for (const std::string& t : l.plotLabels) tied += t.size() == 1 && t[0] >= 'A' && t[0] <= 'G';
        EXPECT_GE(tied, 3u);
        EXPECT_EQ(tied + l.leftOut.size(), 7u);
        for (const auto& t : l.leftOut) EXPECT_TRUE(t.at.has_value()) << t.what;
        ASSERT_EQ(run.notes.size(), 1u);
        if (l.leftOut.empty()) {
            EXPECT_TRUE(run.notes[0].empty()) << run.log;
        } else {
            ASSERT_EQ(run.notes[0].size(), 1u) << run.log;
            EXPECT_NE(run.notes[0][0].find("plot " + c.keyword), std::string::npos) << run.notes[0][0];
        }
    }
}

TEST(DataLabels, CurveLabelsOfLinesEndingTogetherAtAnEdgeAllStand) {
    // Three lines at the lowest y and three at the highest end together at the plot area's
    // bottom and top edges: their labels stand a line apart, inside the area, none left out.
    const LabelRun run = runLabels("edges", "proc qvplot data=edgelines; scatter x=x y=y; "
                                       "lineparm x=x y=y slope=s / curvelabel group=g; run;");
    ASSERT_EQ(run.figures.size(), 1u);
    const Labels& l = run.figures[0];
    EXPECT_TRUE(l.textFaults.empty()) << l.textFaults[0];
    EXPECT_TRUE(l.leftOut.empty()) << l.leftOut[0].what;
    EXPECT_EQ(l.plotLabels.size(), 7u);
    EXPECT_TRUE(run.notes[0].empty()) << run.log;
}

}  // namespace

namespace {

// The bars (filled rectangles drawn inside the plot area, the page and wall left aside) and the
// labels of the data of a figure.
struct BarsAndLabels {
    std::vector<draw::TextBox> bars;
    std::vector<std::pair<std::string, draw::TextBox>> labels;
};

BarsAndLabels barsAndLabels(const draw::Figure& f) {
    BarsAndLabels out;
    for (const draw::FigureOp& op : f.ops) {
        if (op.kind == draw::FigureOp::Rect && op.paint.fill) {
            const draw::TextBox r{std::min(op.points[0].x, op.points[0].x + op.points[1].x),
                                  std::min(op.points[0].y, op.points[0].y + op.points[1].y), std::abs(op.points[1].x),
                                  std::abs(op.points[1].y)};
            if (r.w * r.h < 0.25 * f.width * f.height) out.bars.push_back(r);
        } else if (op.kind == draw::FigureOp::Text && op.textStyle.label) {
            out.labels.emplace_back(op.text, draw::textBox(op.points[0].x, op.points[0].y, op.text, op.textStyle));
        }
    }
    return out;
}

}  // namespace

// A bar's label stands beyond its end, a gap away, level with the bar's middle, on whichever
// side of zero the bar lies: a negative horizontal bar's label ended on the bar's end (its last
// digit on the outline) and stood a third of its height above the middle.
TEST(DataLabels, BarLabelsStandAGapBeyondTheirBarsEndOnEitherSide) {
    struct Case {
        const char* what;
        const char* program;
        bool horizontal;
    };
    const Case cases[] = {
        {"hbar", "proc qvplot data=ledger; hbar account / response=amount datalabel; run;", true},
        {"hbar clustered", "proc qvplot data=ledger; hbar account / response=amount group=quarter groupdisplay=cluster datalabel; run;", true},
        {"hbarparm", "proc qvplot data=ledger; hbarparm category=quarter response=amount / group=account groupdisplay=cluster datalabel; run;", true},
        {"panel hbar", "proc qvpanel data=ledger; panelby quarter; hbar account / response=amount datalabel; run;", true},
        {"vbar", "proc qvplot data=ledger; vbar account / response=amount group=quarter groupdisplay=cluster datalabel; run;", false},
        {"panel vbar", "proc qvpanel data=ledger; panelby quarter; vbar account / response=amount datalabel; run;", false},
    };
    for (const Case& c : cases) {
        std::vector<BarsAndLabels> figures;
        std::string log;
        draw_tests::runTakingFigures("bar_label_sides", c.program, log,
                                     [&](const draw::Figure& f) { figures.push_back(barsAndLabels(f)); });
        ASSERT_EQ(figures.size(), 1u) << c.what;
        std::size_t negative = 0;
        for (const auto& [text, box] : figures[0].labels) {
            // Its bar: the one whose end it stands beside.
            const double middle = c.horizontal ? box.y + box.h / 2 : box.x + box.w / 2;
            const draw::TextBox* bar = nullptr;
            for (const draw::TextBox& b : figures[0].bars)
                if (c.horizontal ? middle > b.y && middle < b.y + b.h : middle > b.x && middle < b.x + b.w)
                    if (!bar || (c.horizontal ? std::min(std::abs(box.x - b.x - b.w), std::abs(b.x - box.x - box.w)) <
                                                    std::min(std::abs(box.x - bar->x - bar->w), std::abs(bar->x - box.x - box.w))
                                              : std::min(std::abs(box.y - b.y - b.h), std::abs(b.y - box.y - box.h)) <
                                                    std::min(std::abs(box.y - bar->y - bar->h), std::abs(bar->y - box.y - box.h))))
                        bar = &b;
            ASSERT_NE(bar, nullptr) << c.what << ": " << text;
            negative += text[0] == '-';
            for (const draw::TextBox& b : figures[0].bars) EXPECT_FALSE(box.overlaps(b, 0.5)) << c.what << ": " << text;
            if (c.horizontal) {
                const double gap = text[0] == '-' ? bar->x - (box.x + box.w) : box.x - (bar->x + bar->w);
                EXPECT_GE(gap, 2) << c.what << ": " << text;
                EXPECT_LE(gap, 5) << c.what << ": " << text;
                EXPECT_NEAR(middle, bar->y + bar->h / 2, 1.5) << c.what << ": " << text;
            } else {
                const double gap = text[0] == '-' ? box.y - (bar->y + bar->h) : bar->y - (box.y + box.h);
                EXPECT_GE(gap, 0.5) << c.what << ": " << text;
                EXPECT_NEAR(middle, bar->x + bar->w / 2, 1.5) << c.what << ": " << text;
            }
        }
        EXPECT_GE(negative, 2u) << c.what;
    }
}

namespace {

// The texts of a figure whose look is `px` pixels high, with their boxes, and the wall.
struct SizedTexts {
    std::vector<std::pair<std::string, draw::TextBox>> texts;
    std::vector<draw::TextBox> others;  // every other text (axis values, labels, legend)
    std::vector<draw::TextBox> walls;  // each cell's
    std::vector<draw::TextBox> bars;   // the filled rectangles inside the walls
    double width = 0, height = 0;
};

}  // namespace

// Labels in a larger look (14 and 24 points) take their look and still stand whole in the
// picture, clear of every other text: the room beside a bar's end, a stack's total, a curve's
// end and beyond the wall is measured with the label's own look. Each as the brief asks:
// with the list and without it.
TEST(DataLabels, LabelsInALargerLookStandWholeAndClear) {
    struct Case {
        const char* what;
        const char* program;  // "{}" where the list goes
        const char* option;
        bool outside;  // the label stands beyond the wall
    };
    const Case cases[] = {
        {"vbar", "proc qvplot data=ledger; vbar account / response=amount datalabel {}; run;", "datalabelattrs", false},
        {"hbar", "proc qvplot data=ledger; hbar account / response=amount datalabel {}; run;", "datalabelattrs", false},
        {"stack", "proc qvplot data=ledger; vbar quarter / response=amount group=account datalabel seglabel {}; run;",
         "datalabelattrs", false},
        {"segments", "proc qvplot data=ledger; hbar quarter / response=amount group=account seglabel {}; run;",
         "seglabelattrs", false},
        {"waterfall", "proc qvplot data=ledger; waterfall category=account response=amount / datalabel {}; run;",
         "datalabelattrs", false},
        {"series", "proc qvplot data=curves; series x=x y=y / group=wave curvelabel {}; run;", "curvelabelattrs", false},
        {"series outside", "proc qvplot data=curves; series x=x y=y / group=wave curvelabel curvelabelloc=outside {}; run;",
         "curvelabelattrs", true},
        {"panel vbar", "proc qvpanel data=ledger; panelby quarter; vbar account / response=amount datalabel {}; run;",
         "datalabelattrs", false},
        {"panel series", "proc qvpanel data=curves; panelby wave; series x=x y=y / curvelabel='Wave' {}; run;",
         "curvelabelattrs", false},
    };
    for (const Case& c : cases)
        for (const double points : {0.0, 14.0, 24.0}) {
            const std::string list = points > 0 ? std::string(c.option) + "=(size=" + std::to_string(static_cast<int>(points)) +
                                                      "pt color=red)"
                                                : std::string();
            std::string program = c.program;
            program.replace(program.find("{}"), 2, list);
            const double px = points > 0 ? points * 96 / 72 : 8;
            SCOPED_TRACE(program);
            std::vector<SizedTexts> figures;
            std::string log;
            draw_tests::runTakingFigures("larger_labels", program, log, [&](const draw::Figure& f) {
                SizedTexts t;
                t.width = f.width;
                t.height = f.height;
                for (const draw::FigureOp& op : f.ops) {
                    if (op.kind == draw::FigureOp::Rect && op.part == "wall" && op.paint.stroke)
                        t.walls.push_back({op.points[0].x, op.points[0].y, op.points[1].x, op.points[1].y});
                    if (op.kind == draw::FigureOp::Rect && op.paint.fill && op.part.rfind("plot", 0) == 0)
                        t.bars.push_back({std::min(op.points[0].x, op.points[0].x + op.points[1].x),
                                          std::min(op.points[0].y, op.points[0].y + op.points[1].y), std::abs(op.points[1].x),
                                          std::abs(op.points[1].y)});
                    if (op.kind != draw::FigureOp::Text || op.text.empty()) continue;
                    const draw::TextBox box = draw::textBox(op.points[0].x, op.points[0].y, op.text, op.textStyle);
                    const bool ours = op.textStyle.label && std::abs(op.textStyle.size - px) <= 0.5 &&
                                      (points == 0 || op.textStyle.colour == 0xFF0000u);
                    if (ours) t.texts.emplace_back(op.text, box);
                    else t.others.push_back(box);
                }
                figures.push_back(std::move(t));
            });
            ASSERT_FALSE(figures.empty());
            EXPECT_EQ(log.find("990/60"), std::string::npos) << log;
            for (const SizedTexts& f : figures) {
                ASSERT_FALSE(f.texts.empty()) << c.what << ": no label of " << px << " px";
                for (const auto& [text, box] : f.texts) {
                    EXPECT_GE(box.x, -0.5) << c.what << ": " << text;
                    EXPECT_GE(box.y, -0.5) << c.what << ": " << text;
                    EXPECT_LE(box.x + box.w, f.width + 0.5) << c.what << ": " << text;
                    EXPECT_LE(box.y + box.h, f.height + 0.5) << c.what << ": " << text;
                    // Inside a wall (beyond the one it stands right of, outside), across.
                    const bool placed = std::any_of(f.walls.begin(), f.walls.end(), [&](const draw::TextBox& w) {
                        return c.outside ? box.x >= w.x + w.w - 0.5 && box.y < w.y + w.h && box.y + box.h > w.y
                                         : box.x >= w.x - 0.5 && box.x + box.w <= w.x + w.w + 0.5;
                    });
                    EXPECT_TRUE(placed) << c.what << ": " << text;
                    for (const draw::TextBox& other : f.others) EXPECT_FALSE(box.overlaps(other, 0.5)) << c.what << ": " << text;
                    // A label beyond a bar's end keeps clear of the bars it stands beyond (a
                    // stack's total below a stack reaching down stood over the stack at 24
                    // points; in cells narrower than a 24-point label, one with no room the way
                    // it steps stepped back over its own bar); one wider than its category may
                    // reach over its neighbours.
                    const bool across = std::string(c.what) == "hbar";
                    if (std::string(c.option) == "datalabelattrs" && points > 0)
                        for (const draw::TextBox& bar : f.bars) {
                            const double middle = across ? box.y + box.h / 2 : box.x + box.w / 2;
                            const bool beyond = across ? middle > bar.y && middle < bar.y + bar.h : middle > bar.x && middle < bar.x + bar.w;
                            if (beyond) {
                                EXPECT_FALSE(box.overlaps(bar, 0.5)) << c.what << ": " << text;
                            }
                        }
                }
                for (std::size_t i = 0; i < f.texts.size(); ++i)
                    for (std::size_t j = i + 1; j < f.texts.size(); ++j)
                        EXPECT_FALSE(f.texts[i].second.overlaps(f.texts[j].second, 0.5))
                            << c.what << ": " << f.texts[i].first << " and " << f.texts[j].first;
            }
        }
}

// A bar's label in a cell too narrow for it (24 points) stands beyond its bar's end or is left
// out with the note labels without room get, never stepped or moved back over its own bar: in
// a panel cell narrower than the label, one with no room the way it steps stepped the other way,
// over the bar it labels; on a reversed axis every label stood over its own bar.
TEST(DataLabels, BarLabelsWithoutRoomNeverStandOverTheirOwnBar) {
    struct Case {
        const char* what;
        const char* program;
        bool across;  // bars across (labels beside their ends)
    };
    const Case cases[] = {
        {"panel vbar", "proc qvpanel data=ledger; panelby quarter; vbar account / response=amount datalabel {}; run;", false},
        {"panel hbar", "proc qvpanel data=ledger; panelby quarter / rows=2 columns=1; hbar account / response=amount datalabel {}; run;",
         true},
        {"panel vbarparm", "proc qvpanel data=barrows; panelby Panel Grp; vbarparm category=Cat response=Amt / datalabel {}; run;",
         false},
        {"panel hbarparm", "proc qvpanel data=barrows; panelby Panel Grp / rows=4 columns=1; hbarparm category=Cat response=Amt / datalabel {}; run;",
         true},
        {"panel clusters",
         "proc qvpanel data=barrows; panelby Panel; vbarparm category=Cat response=Amt / group=Grp groupdisplay=cluster datalabel {}; run;",
         false},
        {"panel stacks", "proc qvpanel data=barrows; panelby Panel Grp; vbar Cat / response=Amt group=Grp datalabel {}; run;", false},
        {"vbar", "proc qvplot data=barrows; vbar Cat / response=Amt group=Panel groupdisplay=cluster datalabel {}; run;", false},
        {"waterfall", "proc qvplot data=barrows; waterfall category=Cat response=Amt / datalabel {}; run;", false},
        // On a reversed axis a bar runs the other way in the picture: its label turns with it.
        {"reversed vbar", "proc qvplot data=barrows; vbar Cat / response=Amt group=Panel groupdisplay=cluster datalabel {}; yaxis reverse; run;",
         false},
        {"reversed hbar", "proc qvplot data=ledger; hbar account / response=amount datalabel {}; xaxis reverse; run;", true},
        {"panel reversed", "proc qvpanel data=barrows; panelby Panel; vbarparm category=Cat response=Amt / datalabel {}; rowaxis reverse; run;",
         false},
        {"reversed waterfall", "proc qvplot data=barrows; waterfall category=Cat response=Amt / datalabel {}; yaxis reverse; run;", false},
    };
    for (const Case& c : cases)
        for (const int points : {18, 24}) {
            std::string program = c.program;
            program.replace(program.find("{}"), 2, "datalabelattrs=(size=" + std::to_string(points) + "pt)");
            SCOPED_TRACE(program);
            std::vector<BarsAndLabels> figures;
            std::vector<std::size_t> leftOut;
            std::string log;
            draw_tests::runTakingFigures("own_bar_labels", program, log, [&](const draw::Figure& f) {
                BarsAndLabels seen = barsAndLabels(f);
                // The bars of the plots only (a cell's wall or header is no bar).
                seen.bars.clear();
                for (const draw::FigureOp& op : f.ops)
                    if (op.kind == draw::FigureOp::Rect && op.paint.fill && op.part.rfind("plot", 0) == 0)
                        seen.bars.push_back({std::min(op.points[0].x, op.points[0].x + op.points[1].x),
                                             std::min(op.points[0].y, op.points[0].y + op.points[1].y), std::abs(op.points[1].x),
                                             std::abs(op.points[1].y)});
                figures.push_back(std::move(seen));
                leftOut.push_back(f.labelsLeftOut.size());
            });
            ASSERT_FALSE(figures.empty());
            std::size_t drawn = 0;
            for (std::size_t k = 0; k < figures.size(); ++k) {
                drawn += figures[k].labels.size();
                for (const auto& [text, box] : figures[k].labels)
                    for (const draw::TextBox& bar : figures[k].bars) {
                        // The bars it stands beyond: those across whose width its middle stands.
                        const double middle = c.across ? box.y + box.h / 2 : box.x + box.w / 2;
                        const bool beyond = c.across ? middle > bar.y && middle < bar.y + bar.h : middle > bar.x && middle < bar.x + bar.w;
                        if (beyond) {
                            EXPECT_FALSE(box.overlaps(bar, 0.5)) << c.what << ": " << text;
                        }
                    }
                if (leftOut[k] > 0) EXPECT_NE(log.find("990/73"), std::string::npos) << c.what << "\n" << log;
            }
            EXPECT_GT(drawn, 0u) << c.what;
        }
}
