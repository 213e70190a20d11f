// Values at the ends of what a double holds, bins too small to count, and memory refused, end to
// end through both procedures: every bin and band the record holds is drawn at its place (its
// edges held to the axis ends) or named as not drawn; a bin width that would pass the bin limit
// gives the limit's bins over the data, every value counted; and a step that runs out of memory
// anywhere ends with the host's memory message and return code 1016, never a status number.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "panel/qvpanl_entry.h"
#include "plot/qvplot_entry.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;
using minihost::RunResult;
using minihost::StepResult;

// Values at both ends of the doubles, and four small ones; g puts them all in one panel.
constexpr const char* kExtremes =
    "x,y,g\n0,1.7976931348623157e308,a\n1,-1.7976931348623157e308,a\n2,0,a\n3,1,a\n4,2,a\n5,3,a\n";

// The figures a run draws, gathered by the drawer's observer (pictures are drawn beside the step).
struct Figures {
    std::mutex lock;
    std::vector<draw::Figure> all;
};

class RangeEnds : public testing::Test {
protected:
    void SetUp() override {
        minihost::output::registerOutputClasses();
        folder = test_support::freshScratchFolder("minihost-range-ends", "data");
        fs::copy_file(fs::path(HOSTILE_E2E_DATA) / "people.csv", folder / "data" / "people.csv");
        std::ofstream(folder / "data" / "mx.csv") << kExtremes;
        draw::setFigureObserver([this](const draw::Figure& f) {
            const std::lock_guard<std::mutex> hold(figures.lock);
            figures.all.push_back(f);
        });
    }
    void TearDown() override {
        draw::setFigureObserver({});
        draw::setDrawerFault({});
        fs::remove_all(folder);
    }

    RunResult run(const std::string& program, const std::string& failAlloc = "") {
        minihost::Runner runner;
        runner.registerModule("QVPLOT", &qvplot::mcn_main);
        runner.registerModule("QVPANEL", &qvpanel::mcn_main);
        runner.setData(folder / "data");
        runner.setOut(folder / "out");
        runner.setPictures("svg");
        runner.setClock("2024-05-01T10:00:00");
        if (!failAlloc.empty()) runner.setOption("FAILALLOC", failAlloc);
        return runner.run(program);
    }

    fs::path folder;
    Figures figures;
};

std::vector<std::string> ids(const StepResult& step) {
    std::vector<std::string> out;
    for (const auto& m : step.messages) out.push_back(std::to_string(m.set) + "/" + std::to_string(m.number));
    return out;
}

bool logged(const StepResult& step, const std::string& id) {
    const auto all = ids(step);
    return std::find(all.begin(), all.end(), id) != all.end();
}

// The drawn rectangles of the plots of a figure whose part names `keyword` (upper case).
std::vector<const draw::FigureOp*> plotOps(const draw::Figure& f, const std::string& keyword, draw::FigureOp::Kind kind) {
    std::vector<const draw::FigureOp*> out;
    for (const draw::FigureOp& op : f.ops)
        if (op.kind == kind && op.part.find(keyword) != std::string::npos) out.push_back(&op);
    return out;
}

// A computed column of a graph record by the end of its name.
std::vector<double> computed(const std::string& render, const std::string& suffix) {
    const nlohmann::json record = nlohmann::json::parse(render);
    for (const auto& column : record["data"]["computed"]) {
        const std::string name = column["name"];
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            std::vector<double> values;
            for (const auto& v : column["values"]) values.push_back(v.is_number() ? v.get<double>() : NAN);
            return values;
        }
    }
    return {};
}

// Every histogram bin the record holds is drawn, in both procedures: the outer bins of values at
// the ends of the doubles reach past the largest double and are drawn to the axis's ends.
TEST_F(RangeEnds, HistogramBinsAtTheEndsOfTheDoublesAreAllDrawn) {
    struct Case {
        const char* program;
        std::size_t bars;  // drawn bars: one per bin the record holds, in each panel
    } cases[] = {
        {"proc qvplot data=mx; histogram y; run;", 4},
        {"proc qvpanel data=mx; panelby g; histogram y; run;", 4},
        {"proc qvplot data=mx; heatmap x=x y=y; run;", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        figures.all.clear();
        const RunResult r = run(c.program);
        ASSERT_EQ(r.steps.size(), 1u) << r.log;
        EXPECT_EQ(r.steps[0].returnCode, 0) << r.log;
        ASSERT_EQ(figures.all.size(), 1u);
        const draw::Figure& f = figures.all[0];
        const bool heat = std::string(c.program).find("heatmap") != std::string::npos;
        const auto bars = plotOps(f, heat ? "HEATMAP" : "HISTOGRAM", draw::FigureOp::Rect);
        EXPECT_EQ(bars.size(), c.bars) << r.log;
        for (const draw::FigureOp* op : bars)
            for (const draw::Point& p : op->points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        // Nothing is left out without a word.
        EXPECT_TRUE(f.statementsNotDrawn.empty()) << r.log;
    }
}

// A confidence band over values at the ends of the doubles: drawn where its limits are known, or
// named as not drawn and left out of the legend, never listed in the legend without a band.
TEST_F(RangeEnds, ConfidenceBandAtTheEndsOfTheDoublesIsDrawnOrNoted) {
    const char* programs[] = {
        "proc qvplot data=mx; scatter x=x y=y; reg x=x y=y / clm; run;",
        "proc qvpanel data=mx; panelby g; scatter x=x y=y; reg x=x y=y / clm; run;",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        figures.all.clear();
        const RunResult r = run(program);
        ASSERT_EQ(r.steps.size(), 1u) << r.log;
        EXPECT_EQ(r.steps[0].returnCode, 0) << r.log;
        ASSERT_EQ(figures.all.size(), 1u);
        const draw::Figure& f = figures.all[0];
        const bool band = !plotOps(f, "REG", draw::FigureOp::Polygon).empty() || !plotOps(f, "REG", draw::FigureOp::Path).empty();
        bool listed = false;
        for (const draw::FigureOp& op : f.ops)
            if (op.kind == draw::FigureOp::Text && op.text.find("Confidence Limits") != std::string::npos) listed = true;
        if (!band) {
            EXPECT_FALSE(listed) << "a band in the legend that is not drawn\n" << r.log;
            EXPECT_TRUE(logged(r.steps[0], "990/98")) << r.log;
        }
    }
}

// A bin width so small that the bins would pass the bin limit (or below the smallest normal
// double) gives the limit's bins over the range of the data, every value counted, with 990/117;
// the same in both procedures and for a count past the limit.
TEST_F(RangeEnds, TinyBinWidthsAreHeldToTheBinLimitOverTheData) {
    struct Case {
        std::string program;
        std::size_t bins;  // per render
        const char* note;  // a part of the 990/117 text
    } cases[] = {
        {"proc qvplot data=people; histogram Weight / binwidth=1e-100; run;", 5000, "BINWIDTH=1e-100 of statement HISTOGRAM"},
        {"proc qvplot data=people; histogram Weight / binwidth=1e-310; run;", 5000, "puts the data in more than 1e308 bins"},
        {"proc qvplot data=people; histogram Weight / binwidth=4.9e-324; run;", 5000, "puts the data in more than 1e308 bins"},
        {"proc qvpanel data=people; panelby Sex; histogram Weight / binwidth=1e-100; run;", 5000,
         "BINWIDTH=1e-100 of statement HISTOGRAM"},
        {"proc qvpanel data=people; panelby Sex; histogram Weight / binwidth=1e-310; run;", 5000, "more than 1e308 bins"},
        {"options binlimit=3; proc qvplot data=people; histogram Weight / nbins=50; run;", 3,
         "NBINS=50 of statement HISTOGRAM puts the data in 50 bins; the output's bin limit (OPTIONS BINLIMIT=) gives them 3 "
         "bins over the range of the data"},
        {"proc qvplot data=people; histogram Weight / binstart=-1e9; run;", 5000, "BINSTART=-1000000000 of statement HISTOGRAM puts the data in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        figures.all.clear();
        const RunResult r = run(c.program);
        ASSERT_EQ(r.steps.size(), 1u) << r.log;
        const StepResult& step = r.steps[0];
        EXPECT_EQ(step.returnCode, 0) << step.log;
        EXPECT_TRUE(logged(step, "990/117")) << step.log;
        EXPECT_FALSE(logged(step, "990/56")) << step.log;
        EXPECT_FALSE(logged(step, "990/57")) << step.log;  // every value counted
        EXPECT_NE(step.log.find(c.note), std::string::npos) << step.log;
        ASSERT_FALSE(step.renders.empty()) << step.log;
        const std::vector<double> heights = computed(step.renders[0], "__Y");
        EXPECT_EQ(heights.size() % c.bins, 0u) << heights.size();
        // The percents of each panel's bins add up to 100 for every panel drawn.
        const double sum = std::accumulate(heights.begin(), heights.end(), 0.0, [](double a, double h) { return std::isnan(h) ? a : a + h; });
        EXPECT_NEAR(std::fmod(sum + 1e-6, 100.0), 0, 1e-5) << sum;
        // The bars are as wide as the bins they stand for, not the width asked for.
        ASSERT_FALSE(figures.all.empty());
        const auto bars = plotOps(figures.all[0], "HISTOGRAM", draw::FigureOp::Rect);
        double widest = 0;
        for (const draw::FigureOp* op : bars) widest = std::max(widest, std::fabs(op->points[1].x));
        EXPECT_GT(widest, 0.01) << "bars of no width";
    }
}

// BINWIDTH= at or below zero gives no bins: the bins are chosen without it, and a note of the
// procedure's own set names the value, in both procedures; a width above zero gives no note.
TEST_F(RangeEnds, BinWidthAtOrBelowZeroIsNamedInANote) {
    struct Case {
        std::string program;
        const char* note;  // the message's number, or "" for none
        const char* text;  // a part of its text
    } cases[] = {
        {"proc qvplot data=people; histogram Weight / binwidth=0; run;", "854/161", "BINWIDTH=0 is not above zero"},
        {"proc qvplot data=people; histogram Weight / binwidth=-2.5; run;", "854/161", "BINWIDTH=-2.5 is not above zero"},
        {"proc qvplot data=people; histogram Weight / binwidth=-2.5 nbins=4; run;", "854/161", "BINWIDTH=-2.5 is not above zero"},
        {"proc qvpanel data=people; panelby Sex; histogram Weight / binwidth=0; run;", "860/113", "BINWIDTH=0 is not above zero"},
        {"proc qvpanel data=people; panelby Sex; histogram Weight / binwidth=-7; run;", "860/113", "BINWIDTH=-7 is not above zero"},
        {"proc qvplot data=people; histogram Weight / binwidth=10; run;", "", ""},
        {"proc qvpanel data=people; panelby Sex; histogram Weight / binwidth=10; run;", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const RunResult r = run(c.program);
        ASSERT_EQ(r.steps.size(), 1u) << r.log;
        const StepResult& step = r.steps[0];
        EXPECT_EQ(step.returnCode, 0) << step.log;
        EXPECT_FALSE(step.renders.empty()) << step.log;
        if (*c.note) {
            EXPECT_TRUE(logged(step, c.note)) << step.log;
            EXPECT_NE(step.log.find(c.text), std::string::npos) << step.log;
        } else {
            EXPECT_FALSE(logged(step, "854/161") || logged(step, "860/113")) << step.log;
        }
    }
}

// The run out of memory at every stage a step goes through (the n-th and later allocations of
// the run refused, as FAILALLOC= does, or the drawing refused its memory): each step that fails
// ends with 990/22 and return code 1016, never an internal status, in both procedures.
TEST_F(RangeEnds, EveryOutOfMemoryPathGivesTheMemoryMessageAndCode) {
    const std::string program =
        "proc qvplot data=people qvanno=an; scatter x=Height y=Weight; reg x=Height y=Weight / clm; run;\n"
        "proc qvplot data=people; histogram Weight / binwidth=1e-100; run;\n"
        "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; loess x=Height y=Weight; run;\n";
    std::ofstream(folder / "data" / "an.csv") << "function,label,x1,y1,x1space,y1space\nTEXT,a,50,50,wallpercent,wallpercent\n";
    auto check = [&](const RunResult& r, const std::string& what) {
        for (const StepResult& step : r.steps) {
            for (const auto& m : step.messages) {
                EXPECT_EQ(m.text.find("status"), std::string::npos) << what << ": " << m.text;
                EXPECT_FALSE(m.set == 990 && m.number == 23) << what << ": " << m.text;
            }
            if (step.returnCode == 0) continue;
            EXPECT_EQ(step.returnCode, 1016) << what << "\n" << step.log;
            EXPECT_TRUE(logged(step, "990/22")) << what << "\n" << step.log;
        }
    };
    // Where the allocations of a whole run fall: refused from the first on, then from ever later
    // ones, through reading, summarising, assembling the template and drawing.
    int failed = 0;
    for (const int n : {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987, 1597, 2584, 4181, 6765, 10946}) {
        const RunResult r = run(program, std::to_string(n));
        ASSERT_EQ(r.steps.size(), 3u) << r.log;
        check(r, "FAILALLOC=" + std::to_string(n));
        failed += static_cast<int>(std::count_if(r.steps.begin(), r.steps.end(), [](const StepResult& s) { return s.returnCode != 0; }));
    }
    EXPECT_GT(failed, 0);
    // The drawing refused its memory (in the pictures drawn beside the step).
    draw::setDrawerFault([] { throw std::bad_alloc(); });
    const RunResult drawing = run(program);
    draw::setDrawerFault({});
    ASSERT_EQ(drawing.steps.size(), 3u) << drawing.log;
    check(drawing, "drawing");
    for (const StepResult& step : drawing.steps) EXPECT_EQ(step.returnCode, 1016) << step.log;
}

// An annotation data set of more rows than the output limit of observations is left out with a
// warning naming both counts; the graph is drawn. Within the limit every row is drawn. The same in
// both procedures.
TEST_F(RangeEnds, AnnotationRowsAreBoundedByTheObservationLimit) {
    std::string rows = "function,label,x1,y1,x1space,y1space\n";
    for (int i = 0; i < 10; ++i) rows += "TEXT,t" + std::to_string(i) + ",50," + std::to_string(5 + 9 * i) + ",wallpercent,wallpercent\n";
    std::ofstream(folder / "data" / "an.csv") << rows;
    struct Case {
        const char* program;
        bool refused;
    } cases[] = {
        {"options obslimit=8; proc qvplot data=people qvanno=an; scatter x=Height y=Weight; run;", true},
        {"options obslimit=8; proc qvpanel data=people qvanno=an; panelby Sex; scatter x=Height y=Weight; run;", true},
        {"options obslimit=10; proc qvplot data=people qvanno=an; scatter x=Height y=Weight; run;", false},
        {"options obslimit=10; proc qvpanel data=people qvanno=an; panelby Sex; scatter x=Height y=Weight; run;", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        figures.all.clear();
        const RunResult r = run(c.program);
        ASSERT_EQ(r.steps.size(), 1u) << r.log;
        const StepResult& step = r.steps[0];
        EXPECT_EQ(step.returnCode, 0) << step.log;
        EXPECT_EQ(logged(step, "854/78"), c.refused) << step.log;
        if (c.refused) {
            EXPECT_NE(step.log.find("The annotation data set holds 10 rows, more than the output limit of 8 observations"),
                      std::string::npos)
                << step.log;
        }
        ASSERT_EQ(figures.all.size(), 1u);
        int texts = 0;
        for (const draw::FigureOp& op : figures.all[0].ops)
            if (op.kind == draw::FigureOp::Text && op.text.size() >= 2 && op.text.size() <= 3 && op.text[0] == 't' && std::isdigit(static_cast<unsigned char>(op.text[1]))) ++texts;
        EXPECT_EQ(texts, c.refused ? 0 : 10);
    }
}

}  // namespace
