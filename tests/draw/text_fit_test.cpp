// Texts drawn whole and apart, end to end through the runner: bar labels, stack totals and box
// statistics inside the wall, panel headers naming every value, axis tables in columns and rows
// of their own; every figure also passes the text check of figure_check.h.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"
#include "tests/draw/figure_check.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;

// x and y keep the anchor the text was placed at, while box is the area textBox computes from that
// anchor, the words and the style. The tests compare anchors to prove alignment and boxes to prove
// containment or separation.
struct Text {
    std::string part, text;
    draw::TextBox box;
    double x = 0, y = 0;
};

// A figure as drawn: its texts, its plot areas (the clips), its bars, and the text check's faults.
struct Drawn {
    std::vector<Text> texts;
    // Both lists are filled from a drawing operation's two points: the first gives the corner, the
    // second goes into width and height and is read as a size, not as an opposite corner.
    std::vector<draw::TextBox> plots, bars;
    std::vector<std::string> faults;
    // Matches the whole text, not a piece of it, and an empty part accepts a text from anywhere in
    // the figure. The pointers refer into texts, so they hold only while this Drawn lives and its
    // list is not changed.
    std::vector<const Text*> find(const std::string& text, const std::string& part = "") const {
        std::vector<const Text*> out;
        for (const Text& t : texts)
            if (t.text == text && (part.empty() || t.part == part)) out.push_back(&t);
        return out;
    }
};

struct Drawing {
    std::vector<Drawn> figures;
    std::string log;
};

// Runs the program through a real runner and collects what it draws by way of the figure observer,
// which reduces each figure to its texts, clips, bars and faults. With ends0 false the return
// codes of the steps are not checked, though their logs are still gathered.
Drawing runProgram(const std::string& program, const fs::path& data = fs::path(DRAW_TEST_DATA) / "texts", bool ends0 = true) {
    Drawing run;
    // The observer holds a reference to the local run, so it has to be taken off again before this
    // function returns.
    draw::setFigureObserver([&](const draw::Figure& f) {
        Drawn d;
        d.faults = draw_tests::textFaults(f);
        for (const draw::FigureOp& op : f.ops) {
            if (op.kind == draw::FigureOp::Text)
                d.texts.push_back({op.part, op.text, draw::textBox(op.points[0].x, op.points[0].y, op.text, op.textStyle),
                                   op.points[0].x, op.points[0].y});
            if (op.kind == draw::FigureOp::ClipBegin)
                d.plots.push_back({op.points[0].x, op.points[0].y, op.points[1].x, op.points[1].y});
            // A prefix match: rfind with position 0 can only find the name at the very start, so
            // parts whose name goes on after it count as bars too.
            if (op.kind == draw::FigureOp::Rect && op.part.rfind("plot BARCHART", 0) == 0)
                d.bars.push_back({op.points[0].x, op.points[0].y, op.points[1].x, op.points[1].y});
        }
        run.figures.push_back(std::move(d));
    });
    minihost::output::registerOutputClasses();
    // The process id in the name keeps test processes running side by side out of each other's
    // output; the folder is emptied first in case an earlier process with the same id left one
    // behind.
    const fs::path out = fs::temp_directory_path() / ("draw_texts_" + std::to_string(::getpid()));
    fs::remove_all(out);
    {
        // The inner block ends the runner's life before the observer is removed and the output
        // folder deleted.
        minihost::Runner runner;
        draw_tests::prepareRunner(runner, out);
        runner.setData(data);
        EXPECT_TRUE(runner.setPictures("png", 96));
        const auto result = runner.run(program);
        for (const auto& step : result.steps) {
            if (ends0) {
                EXPECT_EQ(step.returnCode, 0) << step.log;
            }
            run.log += step.log;
        }
    }
    draw::setFigureObserver({});
    // With an error code passed, a folder that cannot be removed does not throw, so failed tidying
    // does not fail the test.
    std::error_code ec;
    fs::remove_all(out, ec);
    return run;
}

// Allows one unit of slack on each side. An inner box from -0.5 to 100.5 lies within an outer one
// from 0 to 100, since -0.5 >= -1 and 100.5 <= 101; one starting at -1.5 does not.
bool within(const draw::TextBox& inner, const draw::TextBox& outer) {
    return inner.x >= outer.x - 1 && inner.y >= outer.y - 1 && inner.x + inner.w <= outer.x + outer.w + 1 &&
           inner.y + inner.h <= outer.y + outer.h + 1;
}

// A run that drew nothing fails here, as it would otherwise have no faults to show and pass
// unnoticed.
void expectClean(const Drawing& run, const std::string& what) {
    ASSERT_FALSE(run.figures.empty()) << what;
    for (const Drawn& d : run.figures)
        for (const std::string& fault : d.faults) ADD_FAILURE() << what << ": " << fault;
}

// Each text is drawn once, whole, inside one plot area.
void expectWholeInside(const Drawn& d, const std::vector<std::string>& texts, const std::string& what) {
    for (const std::string& text : texts) {
        // No part is given, so a second copy of the text anywhere in the figure, such as on an
        // axis, also breaks the count of one. Expected texts must therefore differ from the other
        // texts of the figure.
        const auto found = d.find(text);
        ASSERT_EQ(found.size(), 1u) << what << ": " << text;
        // One single plot area has to hold the whole box: a label lying across two neighbouring
        // cells fails although both cells together would cover it.
        EXPECT_TRUE(std::any_of(d.plots.begin(), d.plots.end(), [&](const draw::TextBox& p) { return within(found[0]->box, p); }))
            << what << ": " << text << " leaves the plot area";
    }
}

TEST(TextFit, BarLabelsAndStackTotalsAreDrawnWholeInsideTheWall) {
    // The expected sums are of both signs, so labels of bars on either side of zero are covered.
    const Drawing labels = runProgram(
        "proc qvpanel data=bars; panelby qtr / columns=3; hbar cat / response=resp weight=wt stat=sum datalabel; run;");
    expectClean(labels, "panel bar labels");
    expectWholeInside(labels.figures[0], {"-89.76", "119.58", "118.84", "-105.19"}, "panel bar labels");
    const Drawing totals = runProgram("proc qvplot data=fruit; hbar Fruit / response=Tons group=Year seglabel datalabel; run;");
    expectClean(totals, "stack totals");
    expectWholeInside(totals.figures[0], {"148", "107", "83", "51"}, "stack totals");
}

TEST(TextFit, BoxStatisticsStandInLinesUnderTheBoxesInsideTheWall) {
    const Drawing run = runProgram(
        "proc qvpanel data=grid; panelby region / columns=2; vbox y / category=grp notches connect=mean displaystats=(mean n); run;");
    expectClean(run, "panel box statistics");
    const Drawn& d = run.figures[0];
    // Four cells of three boxes, each with its mean and its count, the count a line under the mean.
    std::vector<const Text*> means, counts;
    for (const Text& t : d.texts) {
        if (t.text.rfind("Mean = ", 0) == 0) means.push_back(&t);
        if (t.text.rfind("N = ", 0) == 0) counts.push_back(&t);
    }
    ASSERT_EQ(means.size(), 12u);
    ASSERT_EQ(counts.size(), 12u);
    // The i-th mean is paired with the i-th count, which relies on both being drawn in the same
    // order of boxes. Equal anchors show that a pair belongs to one box.
    for (std::size_t i = 0; i < means.size(); ++i) {
        EXPECT_NEAR(means[i]->x, counts[i]->x, 0.5);
        // y grows downwards, so the count's top edge must lie at or below the mean's bottom edge,
        // less one unit of slack.
        EXPECT_GE(counts[i]->box.y, means[i]->box.y + means[i]->box.h - 1);
        EXPECT_TRUE(std::any_of(d.plots.begin(), d.plots.end(), [&](const draw::TextBox& p) { return within(counts[i]->box, p); }));
    }
}

TEST(TextFit, StatisticsOfGroupedBoxesStandEachUnderItsOwnBox) {
    // The horizontal boxes of the second step are covered by the text check and the figure count;
    // the placement checks below look at the upright ones.
    const Drawing run = runProgram("proc qvplot data=grid; vbox y / category=grp group=season displaystats=(mean n); run;"
                               "proc qvplot data=grid; hbox y / category=grp group=season displaystats=(mean n); run;");
    expectClean(run, "grouped box statistics");
    ASSERT_EQ(run.figures.size(), 2u);
    // Upright boxes: the name once a category, then one value a box, the values of a line apart.
    const Drawn& d = run.figures[0];
    // These are exact matches, so a name joined to its value, as in "Mean = ...", would not be
    // counted. Three names against twelve values of 16 means four boxes to a category.
    EXPECT_EQ(d.find("Mean").size(), 3u);
    EXPECT_EQ(d.find("N").size(), 3u);
    EXPECT_EQ(d.find("16").size(), 12u);
    for (const Text* a : d.find("16"))
        for (const Text* b : d.find("16"))
            if (a != b) {
                // Both calls of find point into the same texts, so comparing pointers skips a text
                // paired with itself but keeps different texts that read alike.
                EXPECT_FALSE(a->box.overlaps(b->box)) << a->x << " / " << b->x;
            }
}

TEST(TextFit, PanelHeadersOfTwoClassVariablesNameBothValues) {
    const Drawing run = runProgram("proc qvpanel data=gridmiss; panelby region season / sparse columns=4; scatter x=x y=y; run;");
    expectClean(run, "two-variable headers");
    // Headers are gathered from all figures of the run, as the panels may be spread over more than
    // one.
    std::vector<std::string> headers;
    for (const Drawn& d : run.figures)
        for (const Text& t : d.texts)
            if (t.part == "header") headers.push_back(t.text);
    ASSERT_FALSE(headers.empty());
    for (const std::string& h : headers) {
        // An ellipsis would mean the header was cut short, and the comma with a blank is what
        // joins the two values.
        EXPECT_EQ(h.find("\u2026"), std::string::npos) << h;
        EXPECT_NE(h.find(", "), std::string::npos) << h;
    }
    EXPECT_NE(std::find(headers.begin(), headers.end(), "North, Summer"), headers.end());
}

TEST(TextFit, TablesOfOneInnerMarginStandSideBySide) {
    const Drawing run = runProgram(
        "proc qvplot data=fruit24; hbarparm category=Fruit response=Tons / limitlower=Change limitupper=Tons datalabel; run;"
        "proc qvplot data=fruit24; hbarparm category=Fruit response=Tons; yaxistable Tons Change / location=inside position=right; run;");
    expectClean(run, "inner margin tables");
    for (const Drawn& d : run.figures) {
        // Apples: 31 tons, changed by 5.2; each in a column of its own, at one height.
        const auto tons = d.find("31"), change = d.find("5.2");
        // The first chart may write 31 in more than one place, so the number of copies is left
        // open, but each copy must share the height of 5.2 and keep clear of it.
        ASSERT_FALSE(tons.empty());
        ASSERT_EQ(change.size(), 1u);
        for (const Text* t : tons) {
            EXPECT_NEAR(t->y, change[0]->y, 0.5);
            EXPECT_FALSE(t->box.overlaps(change[0]->box));
        }
    }
    // Each column under its heading.
    const Drawn& d = run.figures[1];
    ASSERT_EQ(d.find("Tons", "axis table labels").size(), 1u);
    ASSERT_EQ(d.find("Change", "axis table labels").size(), 1u);
    // Heading and value are compared by their anchors, so the check holds for texts of different
    // widths.
    EXPECT_NEAR(d.find("Tons", "axis table labels")[0]->x, d.find("31")[0]->x, 0.5);
    EXPECT_NEAR(d.find("Change", "axis table labels")[0]->x, d.find("5.2")[0]->x, 0.5);
}

TEST(TextFit, ClusteredStatisticTablesPutEachValueUnderItsBarOutsideTheBars) {
    const Drawing run = runProgram(
        "proc qvplot data=clinic; vbar site / response=systolic stat=mean limits=upper group=sex groupdisplay=cluster "
        "categoryorder=respdesc datalabel; yaxis min=100 label='Mean systolic'; run;");
    expectClean(run, "clustered tables");
    const Drawn& d = run.figures[0];
    ASSERT_EQ(d.bars.size(), 8u);
    ASSERT_FALSE(d.plots.empty());
    std::vector<const Text*> values;
    for (const Text& t : d.texts)
        if (t.part == "margin AXISTABLE") values.push_back(&t);
    // Eight bars with two values each, one from either row of the table, make sixteen.
    ASSERT_EQ(values.size(), 16u);
    // Each value stands under one bar, between its sides; no bar reaches into the rows.
    for (const Text* v : values) {
        int under = 0;
        for (const draw::TextBox& b : d.bars)
            if (v->x > b.x && v->x < b.x + b.w) ++under;
        EXPECT_EQ(under, 1) << v->text;
    }
    // Starts above any real coordinate so that the first value replaces it; the loop leaves the
    // top edge of the highest table value.
    double top = 1e9;
    for (const Text* v : values) top = std::min(top, v->box.y);
    const draw::TextBox& clip = d.plots[0];
    // The plot's bottom edge must not come lower than that top edge, which keeps the bars, drawn
    // inside the clip, out of the table.
    EXPECT_LE(clip.y + clip.h, top + 1);
}

TEST(TextFit, ClassRowsAndPanelRowLabelsOfAxisTablesNeverOverprint) {
    const Drawing run = runProgram(
        "proc qvpanel data=bars; panelby qtr / columns=3; vbar cat / response=resp stat=mean group=g groupdisplay=cluster;"
        " colaxistable resp / class=g stat=mean; run;"
        "proc qvpanel data=sales; panelby Region / columns=2; vbar Product / response=Sales stat=sum;"
        " colaxistable Sales Cost / stat=sum; run;"
        "proc qvpanel data=three; panelby a / columns=2; series x=x y=y / group=c; colaxistable y / class=c stat=mean colorgroup=c; run;");
    expectClean(run, "axis tables in panels");
    ASSERT_EQ(run.figures.size(), 3u);
    // The category chart's group gives the classes (and the log says CLASS= itself is not used).
    EXPECT_NE(run.log.find("854/97"), std::string::npos);
    EXPECT_NE(run.log.find("GROUP= variable gives the classes"), std::string::npos);
    // Q1 Alpha: u 11.29 and v 3.907 (a mean of 3.90667) in rows of their own, labelled by their class.
    const Drawn& bars = run.figures[0];
    ASSERT_EQ(bars.find("11.29").size(), 1u);
    ASSERT_EQ(bars.find("3.907").size(), 1u);
    // The difference is signed: v has to stand at least 10 units below u, so swapped rows fail as
    // well as overprinted ones.
    EXPECT_GE(bars.find("3.907")[0]->y - bars.find("11.29")[0]->y, 10);
    EXPECT_EQ(bars.find("u", "axis table labels").size(), 1u);
    EXPECT_EQ(bars.find("v", "axis table labels").size(), 1u);
    // Row labels only beside the first cell of a row.
    EXPECT_EQ(run.figures[1].find("Sales (Sum)", "axis table labels").size(), 2u);
    // Classes C1 and C2: one row each.
    const Drawn& three = run.figures[2];
    // The panel has several cells, yet a class label is expected once in the whole figure, not
    // once a cell.
    EXPECT_EQ(three.find("C1", "axis table labels").size(), 1u);
    EXPECT_EQ(three.find("C2", "axis table labels").size(), 1u);
}

// The text check over programs outside the tests (the examples of the source tree, and the
// folders QV_TEXT_CHECK names: each program with its data beside it, or *.prog with data/).
TEST(TextFit, ExamplesAndNamedPictureProgramsPassTheTextCheck) {
    std::vector<std::pair<fs::path, fs::path>> programs;  // program, data
    for (const auto& e : fs::directory_iterator(fs::path(DRAW_TEST_DATA) / ".." / ".." / ".." / "examples"))
        if (e.path().extension() == ".prog") programs.emplace_back(e.path(), e.path().parent_path());
    // The variable is optional and holds folders parted by colons, searched with their subfolders,
    // unlike the examples folder, of which only the top level is read.
    if (const char* named = std::getenv("QV_TEXT_CHECK")) {
        std::stringstream list(named);
        for (std::string folder; std::getline(list, folder, ':');) {
            for (const auto& e : fs::recursive_directory_iterator(folder)) {
                if (e.path().extension() == ".prog") programs.emplace_back(e.path(), e.path().parent_path() / "data");
                if (e.path().filename() == "program.qv") programs.emplace_back(e.path(), e.path().parent_path());
            }
        }
    }
    // Directory iteration comes in no set order; sorting makes the programs run, and failures
    // appear, in the same order each time.
    std::sort(programs.begin(), programs.end());
    ASSERT_FALSE(programs.empty());
    for (const auto& [program, data] : programs) {
        std::ifstream in(program);
        std::stringstream text;
        text << in.rdbuf();
        // Steps may end with a nonzero return code here, and a program that draws no figure
        // passes: only faults in drawn texts count.
        const Drawing run = runProgram(text.str(), data, false);
        std::size_t n = 0;
        for (const Drawn& d : run.figures) {
            for (const std::string& fault : d.faults) ADD_FAILURE() << program.string() << " figure " << n << ": " << fault;
            ++n;
        }
    }
}

}  // namespace
