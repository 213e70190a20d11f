// Hostile input end to end through the in-process runner with QVPLOT linked in: a CSV column
// name that would add template statements, integer options beyond the int32 range, fits on
// too few points, and histogram bins that would be too many or leave values out. Each program
// gives its return code, messages and template text or computed columns.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "plot/qvplot_entry.h"

namespace {

namespace fs = std::filesystem;
using minihost::RunResult;
using minihost::StepResult;

const char* kHostileName = "Height;ReferenceLine y=55 / CURVELABEL=\"X\";ScatterPlot X=Height";

class HostileInput : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance();
        dir_ = fs::temp_directory_path() /
               ("hostile_input_" + std::to_string(test->random_seed()) + "_" + test->current_test_info()->name());
        fs::create_directories(dir_);
        // The hostile name is one quoted CSV field; its quotes are doubled there.
        write("hostile.csv", "\"Height;ReferenceLine y=55 / CURVELABEL=\"\"X\"\";ScatterPlot X=Height\",Weight,O'Hara\n"
                             "56.5,84,1\n65.3,98,2\n62.8,102.5,3\n");
        write("people.csv", "Name,Height,Weight\nA,56.5,84\nB,65.3,98\nC,62.8,102.5\nD,69,112.5\n");
        write("two.csv", "Height,Weight\n56.5,84\n65.3,98\n");
        write("huge.csv", "v\n1\n2\n1e308\n");
        write("dropped.csv", "G,Y,F\nA,1,1\nA,2,1\nA,2.5,2\nA,3,1\nB,1.5,1\nB,2,1\nB,3,1\nB,100,0\n");
        // The density reproducer: one value near the largest double among small ones.
        write("big.csv", "y\n1\n2\n3\n2.5\n1e308\n");
        write("flat.csv", "v,w\n5,.\n5,.\n5,.\n");
        // Two x values, four points each: a local linear fit over one x alone is singular.
        write("bx.csv", "c,y\nA,1\nA,2\nA,3\nB,6\nB,7\n,4\n,5\n");
        write("ties.csv", "x,y\n1,1\n1,2\n1,3\n1,4\n2,5\n2,6\n2,7\n2,8\n");
        write("one.csv", "x,y\n1,2\n");
        write("line.csv", "x,y\n0,1\n1,3\n2,5\n3,7\n4,9\n");
        write("nobox.csv", "g,y\nb,.\na,.\nb,.\n");
        write("eleven.csv", "x,y\n0,0\n1,1\n2,2\n3,0\n4,1\n5,2\n6,0\n7,1\n8,2\n9,0\n10,1\n");
        write("heavy.csv", "x,w\n0,1e308\n1,1e308\n1,1e308\n2,1e308\n");
        write("heavier.csv", "x,w\n5,1e308\n5,1e308\n5,1e308\n");
        write("ends.csv", "b\n-1.7976931348623157e308\n1.7976931348623157e308\n0\n");
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

    RunResult run(const std::string& program) {
        minihost::output::registerOutputClasses();
        minihost::Runner runner;
        runner.registerModule("QVPLOT", &qvplot::mcn_main);
        runner.setData(dir_);
        runner.setClock("2024-05-01T10:00:00");
        return runner.run(program);
    }
    // The one step of a program, checked to end with return code 0 and the messages given.
    StepResult checkedStep(const std::string& program, const std::vector<std::string>& messages) {
        const RunResult result = run(program);
        EXPECT_EQ(result.steps.size(), 1u) << program << result.log;
        if (result.steps.empty()) return {};
        const StepResult& step = result.steps[0];
        EXPECT_EQ(step.returnCode, 0) << program << step.log;
        EXPECT_EQ(ids(step), messages) << program << step.log;
        return step;
    }
    static std::vector<std::string> ids(const StepResult& step) {
        std::vector<std::string> out;
        for (const auto& m : step.messages)
            // 990/1 ends every step; 990/16 (objects the host freed) is not about the input.
            if (!(m.set == 990 && (m.number == 1 || m.number == 16)))
                out.push_back(std::to_string(m.set) + "/" + std::to_string(m.number));
        return out;
    }

    fs::path dir_;
};

TEST_F(HostileInput, AColumnNameThatIsNotAPlainNameNeverReachesTheTemplateBare) {
    const std::string literal = std::string("'") + kHostileName + "'n";
    struct Case {
        const char* options;
        std::string plot;
        int returnCode;
        std::vector<std::string> messages;
        std::string inTemplate;  // empty: no template
    } cases[] = {
        {"", "scatter x=" + literal + " y=Weight;", 1, {"990/43"}, ""},
        {"options namerule=strict;", "scatter x=" + literal + " y=Weight;", 1, {"990/43"}, ""},
        {"", "scatter x=Weight y='O''Hara'n;", 1, {"990/43"}, ""},
        {"", "vbox Weight / category=" + literal + ";", 1, {"990/43"}, ""},
        // Under ANY every name is a name literal, its quotes doubled.
        {"options namerule=any;", "scatter x=" + literal + " y=Weight;", 0, {},
         std::string("ScatterPlot X='") + kHostileName + "'n Y='Weight'n"},
        {"options namerule=any;", "scatter x=Weight y='O''Hara'n;", 0, {}, "ScatterPlot X='Weight'n Y='O''Hara'n"},
    };
    for (const Case& c : cases) {
        const std::string program = std::string(c.options) + "proc qvplot data=hostile; " + c.plot + " run;";
        const RunResult result = run(program);
        ASSERT_EQ(result.steps.size(), 1u) << program << result.log;
        const StepResult& step = result.steps[0];
        EXPECT_EQ(step.returnCode != 0, c.returnCode != 0) << program << step.log;
        EXPECT_EQ(ids(step), c.messages) << program << step.log;
        if (c.inTemplate.empty()) {
            EXPECT_TRUE(step.templates.empty()) << program;
            continue;
        }
        ASSERT_EQ(step.templates.size(), 1u) << program << step.log;
        EXPECT_NE(step.templates[0].find(c.inTemplate), std::string::npos) << step.templates[0];
        if (step.templates[0].find(kHostileName) != std::string::npos) {
            EXPECT_EQ(step.templates[0].find("ReferenceLine"), step.templates[0].find(kHostileName) + 7)
                << "the statement text stays inside the name literal: " << step.templates[0];
        }
    }
    // The message names the variable.
    const RunResult strict = run("proc qvplot data=hostile; scatter x=" + literal + " y=Weight; run;");
    ASSERT_FALSE(strict.steps.empty());
    bool named = false;
    for (const auto& m : strict.steps[0].messages) named = named || m.text.find(kHostileName) != std::string::npos;
    EXPECT_TRUE(named) << strict.log;
}

TEST_F(HostileInput, IntegerOptionsBeyondInt32AreRefusedByName) {
    struct Case {
        const char* statements;
        const char* option;
    } cases[] = {
        {"xaxis minorcount=2147483648; scatter x=Height y=Weight;", "MINORCOUNT"},
        {"reg x=Height y=Weight / maxpoints=99999999999999999999;", "MAXPOINTS"},
        {"styleattrs datalinepatterns=(1 2147483648); scatter x=Height y=Weight;", "DATALINEPATTERNS"},
        {"reg x=Height y=Weight / maxpoints=-2147483649;", "MAXPOINTS"},
    };
    for (const Case& c : cases) {
        const std::string program = std::string("proc qvplot data=people; ") + c.statements + " run;";
        const RunResult result = run(program);
        ASSERT_EQ(result.steps.size(), 1u) << program << result.log;
        const StepResult& step = result.steps[0];
        EXPECT_NE(step.returnCode, 0) << program;
        std::string text;
        for (const auto& m : step.messages)
            if (m.set == 990 && m.number == 40) text = m.text;
        EXPECT_NE(text.find(std::string("of option ") + c.option), std::string::npos) << program << step.log;
        for (const std::string& t : step.templates) EXPECT_EQ(t.find("-2147483648"), std::string::npos) << t;
    }
    // The largest int32 is taken.
    const RunResult fine = run("proc qvplot data=people; xaxis minorcount=2147483647; scatter x=Height y=Weight; run;");
    ASSERT_EQ(fine.steps.size(), 1u);
    for (const auto& m : fine.steps[0].messages) EXPECT_FALSE(m.set == 990 && m.number == 40) << m.text;
}

// Two points leave the spline no residual degrees of freedom: the step draws the fit (the
// limits are missing, checked with the statistics) and ends 0 without messages.
TEST_F(HostileInput, SplineOnTwoPointsIsDrawn) {
    const RunResult result = run("proc qvplot data=two; pbspline x=Height y=Weight / clm cli; run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    EXPECT_TRUE(ids(step).empty()) << step.log;
    ASSERT_EQ(step.renders.size(), 1u) << step.log;
    const nlohmann::json record = nlohmann::json::parse(step.renders[0]);
    bool drawn = false;
    for (const auto& plot : record["plots"])
        if (plot["statement"] == "PBSplinePlot") drawn = plot["skipped"].is_null() && plot["computed"].size() == 6;
    EXPECT_TRUE(drawn) << step.renders[0];
}

TEST_F(HostileInput, RegressionOfAHigherDegreeThanThePointsAllowIsNamed) {
    const RunResult three = run("proc qvplot data=people; reg x=Height y=Weight / degree=3; run;");
    ASSERT_EQ(three.steps.size(), 1u);
    EXPECT_EQ(three.steps[0].returnCode, 0) << three.steps[0].log;
    EXPECT_TRUE(ids(three.steps[0]).empty()) << three.steps[0].log;
    const RunResult tooHigh = run("proc qvplot data=people; reg x=Height y=Weight / degree=5; run;");
    ASSERT_EQ(tooHigh.steps.size(), 1u);
    const StepResult& step = tooHigh.steps[0];
    EXPECT_EQ(ids(step), (std::vector<std::string>{"990/41"})) << step.log;
    EXPECT_NE(step.log.find("a polynomial of degree 5 needs 6 distinct X values and the data have 4"), std::string::npos)
        << step.log;
}

// Histogram bins: a range up to 1e308 still bins every value; bins asked by BINSTART=, BINWIDTH=
// or NBINS= past the output's bin limit are held to the limit's bins over the range of the data
// (a note), every value counted; values outside bins asked within the limit are named in a note
// with their count. Heights are percents of all the values the histogram uses.
TEST_F(HostileInput, HistogramBinsAreBoundedAndValuesLeftOutAreNoted) {
    struct Case {
        std::string program;
        std::vector<std::string> messages;
        std::size_t bins;
        std::vector<double> firstHeights;  // the first bins' heights
        std::string noted;                 // a text of the log
    } cases[] = {
        // 1 and 2 in the first bin, 1e308 in the last: 2/3 and 1/3.
        {"proc qvplot data=huge; histogram v; run;", {}, 3, {200.0 / 3, 0, 100.0 / 3}, ""},
        // 10^9 / (width 12) bins from -1e9 would pass the limit: 5000 over 84 .. 112.5 instead.
        {"proc qvplot data=people; histogram Weight / binstart=-1e9; run;", {"990/117"}, 5000, {25, 0},
         "BINSTART=-1000000000 of statement HISTOGRAM puts the data in 83333344 bins"},
        // Width 1 from 84 would give 29 bins: 3 of 9.5 instead, 84 | 98 102.5 | 112.5.
        {"options binlimit=3; proc qvplot data=people; histogram Weight / binwidth=1; run;", {"990/117"}, 3,
         {25, 50, 25}, "BINWIDTH=1 of statement HISTOGRAM puts the data in 29 bins"},
        {"options binlimit=3; proc qvplot data=people; histogram Weight / nbins=5; run;", {"990/117"}, 3,
         {25, 50, 25}, "NBINS=5 of statement HISTOGRAM puts the data in 5 bins; the output's bin limit (OPTIONS BINLIMIT=) gives them 3 bins over the range of the data"},
        // 85-95, 95-105, 105-115: 98 and 102.5, then 112.5; 84 is left out.
        {"proc qvplot data=people; histogram Weight / binstart=90 binwidth=10; run;", {"990/57"}, 3, {0, 50, 25},
         "1 values of Weight"},
    };
    for (const Case& c : cases) {
        const StepResult step = checkedStep(c.program, c.messages);
        EXPECT_NE(step.log.find(c.noted), std::string::npos) << c.program << step.log;
        ASSERT_EQ(step.renders.size(), 1u) << c.program << step.log;
        const nlohmann::json record = nlohmann::json::parse(step.renders[0]);
        std::vector<double> heights;
        for (const auto& column : record["data"]["computed"])
            if (column["name"] == "BIN_HISTOGRAM1__Y") heights = column["values"].get<std::vector<double>>();
        ASSERT_EQ(heights.size(), c.bins) << c.program;
        for (std::size_t k = 0; k < c.firstHeights.size(); ++k) EXPECT_NEAR(heights[k], c.firstHeights[k], 1e-12) << c.program << k;
    }
}

// Bins shared by the BY groups hold only the rows the histogram uses: the row at Y=100 has
// FREQ 0, so the bins span 1 to 3 (7 rows: width 0.6 from 1.2), not one bar per group.
// A: 1, 2, 2.5 (twice), 3 of 5; B: 1.5 and 2, then 3, of 3.
TEST_F(HostileInput, UniformHistogramBinsLeaveOutTheRowsFreqDrops) {
    const RunResult result = run("proc qvplot data=dropped uniform=all; by G; histogram Y / freq=F; run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    EXPECT_TRUE(ids(step).empty()) << step.log;
    ASSERT_EQ(step.renders.size(), 2u) << step.log;
    const std::vector<double> expected[] = {{20, 20, 40, 20}, {0, 200.0 / 3, 0, 100.0 / 3}};
    for (std::size_t g = 0; g < 2; ++g) {
        const nlohmann::json record = nlohmann::json::parse(step.renders[g]);
        const auto& columns = record["data"]["columns"];
        ASSERT_EQ(columns.size(), 4u) << columns;
        ASSERT_EQ(columns[2]["name"], "BIN_HISTOGRAM1__X");
        ASSERT_EQ(columns[3]["name"], "BIN_HISTOGRAM1__Y");
        const auto& rows = record["data"]["rows"];
        ASSERT_GE(rows.size(), expected[g].size());
        for (std::size_t k = 0; k < expected[g].size(); ++k) {
            EXPECT_NEAR(rows[k][2].get<double>(), 1.2 + 0.6 * static_cast<double>(k), 1e-9) << g << " " << k;
            EXPECT_NEAR(rows[k][3].get<double>(), expected[g][k], 1e-9) << g << " " << k;
        }
    }
}

// Computed plots that would give nothing say why; a density over values near the largest
// double is computed on scaled values, every point finite.
TEST_F(HostileInput, ComputedPlotsThatYieldNothingSayWhy) {
    struct Case {
        const char* program;
        std::vector<std::string> messages;
        const char* noted;     // in the log ("" none)
        const char* column;    // a computed column ...
        std::size_t finite;    // ... and how many finite values it holds
    } cases[] = {
        {"proc qvplot data=big; density y; run;", {}, "", "NORMLD_DENSITY__Y", 201},
        {"proc qvplot data=big; density y; run;", {}, "", "NORMLD_DENSITY__X", 201},
        {"proc qvplot data=big; density y / type=kernel; run;", {}, "", "KERNEL_DENSITY__Y", 201},
        {"proc qvplot data=flat; density v; run;", {"990/70"}, "the values are all equal (5)", "NORMLD_DENSITY__Y", 0},
        {"proc qvplot data=flat; density v / weight=w; run;", {"990/70"}, "non-positive w", "NORMLD_DENSITY__Y", 0},
        {"proc qvplot data=flat; reg x=v y=v / weight=w nomarkers; run;", {"990/70"}, "non-positive w", "", 0},
        // At 1 and 2 the local line over one x falls back to the mean; between them the window's
        // points all lie at its edge, where the weights are 0: no fit.
        {"proc qvplot data=ties; loess x=x y=y / smooth=0.3; run;", {"990/71"},
         "singular at 201 of the 201 curve points; there the local fit is of a lower degree than 1, or the curve is missing",
         "LOESS_LOESS__Y", 2},
        // Fits over nothing to fit: a warning names why, and no curve is computed.
        {"proc qvplot data=people; loess x=Height y=Weight / smooth=0 clm; run;", {"990/41"},
         "SMOOTH=0 takes no observations into a local fit", "LOESS_LOESS__Y", 0},
        {"proc qvplot data=people; loess x=Height y=Weight / smooth=-1; run;", {"990/41"}, "SMOOTH=-1", "LOESS_LOESS__Y", 0},
        {"proc qvplot data=one; pbspline x=x y=y; run;", {"990/41"}, "a spline needs 2 distinct X values and the data have 1",
         "", 0},
        {"proc qvplot data=one; loess x=x y=y; run;", {"990/41"}, "a local fit needs 2 distinct X values", "", 0},
        {"proc qvplot data=flat; loess x=v y=v; run;", {"990/41"}, "a local fit needs 2 distinct X values", "", 0},
        {"proc qvplot data=flat; pbspline x=v y=v; run;", {"990/41"}, "a spline needs 2 distinct X values", "", 0},
        // Ellipses of points on a line, or of two points; a box of no values.
        {"proc qvplot data=line; ellipse x=x y=y; run;", {"990/70"}, "lie on one line", "", 0},
        {"proc qvplot data=line; ellipse x=x y=y / type=mean; run;", {"990/70"}, "lie on one line", "", 0},
        {"proc qvplot data=two; ellipse x=Height y=Weight; run;", {"990/70"},
         "an ellipse needs 3 observations and the data have 2", "", 0},
        {"proc qvplot data=nobox; vbox y / category=g; run;", {"990/70"}, "no observation has a value of y", "", 0},
        // Limits of a fit that leaves no residual degrees of freedom: the curve, and a note.
        {"proc qvplot data=eleven; reg x=x y=y / degree=10 clm cli; run;", {"990/98"},
         "the fit of 11 parameters to 11 observations leaves no residual degrees of freedom", "REGRESSION_REG__Y", 201},
        // Weights whose sum overflows: the shares of the bins are still computed; counts that a
        // double cannot hold are missing and said.
        {"proc qvplot data=heavy; histogram x / weight=w; run;", {}, "", "BIN_HISTOGRAM1__Y", 3},
        {"proc qvplot data=heavy; histogram x / weight=w scale=count; run;", {"990/99"}, "1 of the bins of statement HISTOGRAM",
         "BIN_HISTOGRAM1__Y", 2},
        {"proc qvplot data=heavier; histogram x / weight=w scale=count; run;", {"990/70"}, "beyond what a double holds",
         "BIN_HISTOGRAM1__Y", 0},
        // Values at both ends of the double range: every bin's midpoint and the density over the
        // percent bars are finite.
        {"proc qvplot data=ends; histogram b; density b; run;", {}, "", "BIN_HISTOGRAM1__X", 3},
        {"proc qvplot data=ends; histogram b; density b; run;", {}, "", "NORMLD_DENSITY__Y", 201},
    };
    for (const Case& c : cases) {
        const StepResult step = checkedStep(c.program, c.messages);
        if (*c.noted) {
            EXPECT_NE(step.log.find(c.noted), std::string::npos) << c.program << step.log;
        }
        if (!*c.column) continue;
        ASSERT_EQ(step.renders.size(), 1u) << c.program << step.log;
        const nlohmann::json record = nlohmann::json::parse(step.renders[0]);
        bool found = false;
        for (const auto& column : record["data"]["computed"]) {
            if (column["name"] != c.column) continue;
            found = true;
            std::size_t finite = 0;
            for (const auto& v : column["values"]) finite += v.is_number() && std::isfinite(v.get<double>());
            EXPECT_EQ(finite, c.finite) << c.program << " " << column["values"].dump();
        }
        EXPECT_TRUE(found || c.finite == 0) << c.program << record["data"]["computed"].dump();
    }
}

// Every computed column of the record holds its row count of values: the box of the blank
// category (a category of its own under MISSING), last, keeps its blank texts (8 statistics of
// each of three boxes).
TEST_F(HostileInput, ComputedColumnsKeepTheirTrailingBlankTexts) {
    const RunResult result = run("proc qvplot data=bx; vbox y / category=c missing; run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    ASSERT_EQ(result.steps[0].renders.size(), 1u) << result.log;
    const nlohmann::json record = nlohmann::json::parse(result.steps[0].renders[0]);
    std::map<std::string, nlohmann::json> columns;
    for (const auto& column : record["data"]["computed"]) columns[column["name"]] = column["values"];
    for (const char* name : {"BOX_VBOX__X", "BOX_VBOX__ST", "BOX_VBOX__Y"}) {
        ASSERT_EQ(columns.count(name), 1u) << record["data"]["computed"].dump();
        EXPECT_EQ(columns[name].size(), 24u) << name << " " << columns[name].dump();
    }
    for (std::size_t k = 16; k < 24 && k < columns["BOX_VBOX__X"].size(); ++k) EXPECT_EQ(columns["BOX_VBOX__X"][k], "") << k;
}

}  // namespace
