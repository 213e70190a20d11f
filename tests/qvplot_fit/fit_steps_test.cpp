// Whole QVPLOT steps with fit plots through the in-process runner: the exact template text, the
// messages and return codes, and one render record per BY group.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "minihost/runner/runner.h"
#include "minihost/stats/statistics.h"
#include "plot/qvplot_entry.h"
#include "tests/support/step_checks.h"

namespace {

// The template around the plot statements of a step without BY, titles or axis statements.
const std::string kHead =
    "define statgraph qvplot;begingraph / collation=binary;layout overlay / yaxisopts=(labelFitPolicy=Split) "
    "y2axisopts=(labelFitPolicy=Split);";
// Closes what kHead opens, in reverse order: layout, graph, template. The whole template is
// compared as kHead, plot statements and kTail in one string, so a single changed blank in the
// driver's frame fails every case of that comparison.
const std::string kTail = "endlayout;endgraph;end;";
// The plain SCATTER statement the steps below put first, so that it and not the fit is the
// primary plot.
const std::string kScatter =
    "ScatterPlot X=Height Y=Weight / subpixel=off primary=true LegendLabel=\"Weight (*ESC*){unicode '0022'x}kg"
    "(*ESC*){unicode '0022'x} (*ESC*){unicode '0026'x} 100(*ESC*){unicode '0025'x}\" NAME=\"SCATTER\";";

// The log of the latest run is kept in log_ and replaced by the next one, so a failure message
// that prints it belongs to the program run just before.
class FitSteps : public ::testing::Test {
protected:
    // Every call builds its own Runner, so band names start over at GI46A9HO for each program.
    // Only the first step is returned; a program with two PROC steps would have its second step
    // ignored.
    minihost::StepResult run(const std::string& program) {
        minihost::Runner runner;
        runner.registerModule("QVPLOT", &qvplot::mcn_main);
        runner.setData(QVPLOT_FIT_DATA);
        // Band names depend on the clock: at this time the first band is GI46A9HO and the second
        // GI46A9HP. Another time would change every expected text that names a band.
        runner.setClock("2024-03-05T10:20:30");
        minihost::RunResult result = runner.run(program);
        test_support::expectNoObjectsLeft(result);  // every step releases what it made
        log_ = result.log;
        // Calling front() on an empty vector is undefined, so a program that yields no step gives
        // a default StepResult and leaves the verdict to the caller's checks.
        return result.steps.empty() ? minihost::StepResult{} : result.steps.front();
    }
    static std::string templateOf(const minihost::StepResult& step) {
        // A step without a template gives an empty string, which then fails the text comparison in
        // the normal way.
        return step.templates.empty() ? std::string() : step.templates.front();
    }
    // Joins set and number so that the content, order and count of the messages can be checked
    // with one vector comparison: set 854 number 60 becomes "854/60".
    static std::vector<std::string> messageIds(const minihost::StepResult& step) {
        std::vector<std::string> ids;
        for (const auto& m : step.messages) ids.push_back(std::to_string(m.set) + "/" + std::to_string(m.number));
        return ids;
    }
    std::string log_;
};

TEST_F(FitSteps, StepsWriteTheirFitStatements) {
    struct Case {
        const char* program;
        std::string plots;  // between the layout and its end
    };
    // The prediction band is written before the confidence band, and both before the fit that
    // refers to them by name. A REG of default degree is a straight line and gets Maxpoints=2, but
    // not with CLM or CLI, whose curved limits need more points. Unsorted groups are wrapped in
    // eval(sort(...)), while fitsorted keeps Group=Sex. In the tip lists AUTO leaves its position
    // out: 5.2 reaches _tipvar2_, and 'Extra', a third label for two tips, is dropped.
    const Case cases[] = {
        {"proc qvplot data=fit; scatter x=Height y=Weight; reg x=Height y=Weight / clm cli; run;",
         kScatter +
             "ModelBand \"GI46A9HO\" /  display=(outline) OutLineAttrs=GraphPredictionLimits Name=\"MODELBAND\" "
             "LegendLabel=\"95% Prediction Limits\";"
             "ModelBand \"GI46A9HP\" /  Name=\"MODELBAND1\" LegendLabel=\"95% Confidence Limits\";"
             "ScatterPlot X=Height Y=Weight /;"
             "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Regression\" clm=\"GI46A9HP\" cli=\"GI46A9HO\";"
             "DiscreteLegend \"SCATTER\" \"MODELBAND\" \"MODELBAND1\" \"REG\";"},
        {"proc qvplot data=fit; reg x=Height y=Weight / clm cli nomarkers; run;",
         "ModelBand \"GI46A9HO\" /  display=(outline) OutLineAttrs=GraphPredictionLimits Name=\"MODELBAND\" "
         "LegendLabel=\"95% Prediction Limits\";"
         "ModelBand \"GI46A9HP\" /  Name=\"MODELBAND1\" LegendLabel=\"95% Confidence Limits\";"
         "RegressionPlot X=Height Y=Weight / primary=true NAME=\"REG\" LegendLabel=\"Regression\" clm=\"GI46A9HP\" "
         "cli=\"GI46A9HO\";"
         "DiscreteLegend \"MODELBAND\" \"MODELBAND1\" \"REG\";"},
        {"proc qvplot data=fit; loess x=Age y=Height / smooth=0.3 nomarkers; run;",
         "LoessPlot X=Age Y=Height / primary=true Smooth=0.3 NAME=\"LOESS\" LegendLabel=\"Loess, Smooth=0.3\";"
         "DiscreteLegend \"LOESS\";"},
        {"proc qvplot data=fit; scatter x=Height y=Weight; pbspline x=Height y=Weight / nknots=4 clm; run;",
         kScatter + "ModelBand \"GI46A9HO\" /  Name=\"MODELBAND\" LegendLabel=\"95% Confidence Limits\";"
                    "ScatterPlot X=Height Y=Weight /;"
                    "PBSplinePlot X=Height Y=Weight / NAME=\"PBSPLINE\" LegendLabel=\"Penalized B-Spline\" "
                    "clm=\"GI46A9HO\" NKnots=4;"
                    "DiscreteLegend \"SCATTER\" \"MODELBAND\" \"PBSPLINE\";"},
        {"proc qvplot data=fit; scatter x=Height y=Weight; reg x=Height y=Weight / group=Kind; run;",
         kScatter + "ScatterPlot X=Height Y=Weight / Group=Kind;"
                    "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Regression\" "
                    "Group=eval(sort(Kind, RETAIN=ALL)) Maxpoints=2;"
                    "DiscreteLegend \"REG\"/ title=\"Kind\";"},
        {"proc qvplot data=fitsorted; reg x=Height y=Weight / group=Sex nomarkers; run;",
         "RegressionPlot X=Height Y=Weight / primary=true NAME=\"REG\" LegendLabel=\"Regression\" Group=Sex Maxpoints=2;"
         "DiscreteLegend \"REG\"/ title=\"Sex\";"},
        {"proc qvplot data=fit; reg x=Height y=Weight / nomarkers; reg x=Height y=Weight / degree=2 nomarkers; "
         "loess x=Height y=Weight / name=\"Smooth\" legendlabel=\"Smoothed\" nomarkers; run;",
         // Several plots: attribute cycling gives each fit the next data style.
         "RegressionPlot X=Height Y=Weight / primary=true LineAttrs=GraphData1(thickness=GraphFit:lineThickness) "
         "NAME=\"REG\" LegendLabel=\"Regression\" Maxpoints=2;"
         "RegressionPlot X=Height Y=Weight / LineAttrs=GraphData2(thickness=GraphFit:lineThickness) NAME=\"REG1\" "
         "LegendLabel=\"Regression\" Degree=2;"
         "LoessPlot X=Height Y=Weight / LineAttrs=GraphData3(thickness=GraphFit:lineThickness) NAME=\"Smooth\" "
         "LegendLabel=\"Smoothed\";"
         "DiscreteLegend \"REG\" \"REG1\" \"Smooth\";"},
        {"proc qvplot data=fit; scatter x=Height y=Weight; reg x=Height y=Weight / tip=(Name Age) "
         "tipformat=(AUTO 5.2) tiplabel=('Age' AUTO 'Extra') datalabel nolegfit; run;",
         kScatter + "ScatterPlot X=Height Y=Weight / rolename=( _tipvar1_=  Name _tipvar2_=  Age) "
                    "tip=( _tipvar1_ _tipvar2_) tipformat=( _tipvar2_=5.2) tiplabel=( _tipvar1_=\"Age\") DataLabel=Weight;"
                    "RegressionPlot X=Height Y=Weight / Maxpoints=2;"
                    "DiscreteLegend \"SCATTER\";"},
        {"proc qvplot data=fit; scatter x=Height y=Weight; reg x=Height y=Weight / datalabel=Name weight=Wt "
         "curvelabel nolegfit; run;",
         kScatter + "ScatterPlot X=Height Y=Weight / DataLabel=Name Freq=eval(ifn(Wt>0,1,0));"
                    "RegressionPlot X=Height Y=Weight / Weight=Wt CurveLabel=\"Weight (*ESC*){unicode '0022'x}kg"
                    "(*ESC*){unicode '0022'x} (*ESC*){unicode '0026'x} 100(*ESC*){unicode '0025'x}\" Maxpoints=2;"
                    "DiscreteLegend \"SCATTER\";"},
    };
    for (const Case& c : cases) {
        const minihost::StepResult step = run(c.program);
        EXPECT_EQ(step.returnCode, 0) << c.program << "\n" << log_;
        EXPECT_EQ(templateOf(step), kHead + c.plots + kTail) << c.program;
        // Without BY there is one group and so one render, even for the step with three fits.
        EXPECT_EQ(step.renders.size(), 1u) << c.program;
    }
}

// A fit with markers as the primary plot asks the driver for uniform group attributes; its
// observation scatter becomes the primary plot.
TEST_F(FitSteps, PrimaryFitWithMarkersWritesFourStatements) {
    const minihost::StepResult step = run("proc qvplot data=fit; reg x=Height y=Weight / clm cli; run;");
    EXPECT_EQ(step.returnCode, 0) << log_;
    const std::string t = templateOf(step);
    // Searching for the four statements as one piece fixes their order and that nothing stands
    // between them, while the text before and after stays open.
    EXPECT_NE(t.find("ModelBand \"GI46A9HO\" /  display=(outline) OutLineAttrs=GraphPredictionLimits Name=\"MODELBAND\" "
                     "LegendLabel=\"95% Prediction Limits\";"
                     "ModelBand \"GI46A9HP\" /  Name=\"MODELBAND1\" LegendLabel=\"95% Confidence Limits\";"
                     "ScatterPlot X=Height Y=Weight / primary=true;"
                     "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Regression\" clm=\"GI46A9HP\" "
                     "cli=\"GI46A9HO\";"),
              std::string::npos)
        << t;
}

TEST_F(FitSteps, OneGraphPerByGroupFromTheObservations) {
    const minihost::StepResult step = run("proc qvplot data=fitsorted; by Sex; reg x=Height y=Weight / clm nomarkers; run;");
    ASSERT_EQ(step.returnCode, 0) << log_;
    // This must be an ASSERT, because the checks below index renders 0 and 1.
    ASSERT_EQ(step.renders.size(), 2u);
    EXPECT_NE(templateOf(step).find("ModelBand \"GI46A9HO\" /  Name=\"MODELBAND\" LegendLabel=\"95% Confidence Limits\";"
                                    "RegressionPlot X=Height Y=Weight / primary=true NAME=\"REG\" LegendLabel=\"Regression\" "
                                    "clm=\"GI46A9HO\";"),
              std::string::npos)
        << templateOf(step);
    // Three rows per render show that each graph got its own group and not the whole data set. The
    // failure text is cut to 400 characters.
    for (const std::string& render : step.renders) EXPECT_NE(render.find("\"rowCount\":3"), std::string::npos) << render.substr(0, 400);
    // Height and Weight appear as one pair in a row, so a single observation is enough to tie a
    // render to its BY group and to fix the order of the groups.
    EXPECT_NE(step.renders[0].find("[56.5,84]"), std::string::npos);  // the first female observation
    EXPECT_NE(step.renders[1].find("[69,112.5]"), std::string::npos);  // the first male observation
}

TEST_F(FitSteps, RegressionOfLowDegreeOnALogAxisFails) {
    // The log scale is put on X, Y and X2 in turn. The last program needs the X2AXIS option on REG
    // as well, since only an axis the fit is drawn on counts. The first and third leave DEGREE=
    // out and fail like the second, so the default degree is 1.
    for (const char* program : {
             "proc qvplot data=fit; xaxis type=log; reg x=Height y=Weight / nomarkers; run;",
             "proc qvplot data=fit; yaxis type=log; reg x=Height y=Weight / degree=1 nomarkers; run;",
             "proc qvplot data=fit; x2axis type=log; reg x=Height y=Weight / x2axis nomarkers; run;",
         }) {
        const minihost::StepResult step = run(program);
        EXPECT_EQ(step.returnCode, 112) << program << "\n" << log_;
        // Message 990/1 also comes with steps that succeed, as the spline test below expects, so
        // 854/60 is the one that tells of the refusal.
        EXPECT_EQ(messageIds(step), (std::vector<std::string>{"854/60", "990/1"})) << program << "\n" << log_;
    }
}

// Degree 2 and the other fits may use a log axis.
TEST_F(FitSteps, OtherFitsOnALogAxisRun) {
    // The last program is the counterpart of the X2 case above: X2 is logarithmic, but REG without
    // X2AXIS is drawn against X, so degree 1 is accepted.
    for (const char* program : {
             "proc qvplot data=fit; xaxis type=log; reg x=Height y=Weight / degree=2 nomarkers; run;",
             "proc qvplot data=fit; xaxis type=log; loess x=Height y=Weight / nomarkers; run;",
             "proc qvplot data=fit; x2axis type=log; reg x=Height y=Weight / nomarkers; run;",
         }) {
        const minihost::StepResult step = run(program);
        EXPECT_EQ(step.returnCode, 0) << program << "\n" << log_;
    }
}

// PBSPLINE DEGREE= and SMOOTH= reach the template and the fit: the drawn curve is the spline of
// that degree at that smoothing value, not the default one.
TEST_F(FitSteps, SplineDegreeAndSmoothShapeTheCurve) {
    using nlohmann::json;
    // Runs one spline step with the extra options and returns the Y values of the drawn curve.
    // When data is not null, it also collects the observations from the same render, so that the
    // reference fit below works on exactly what the step read.
    auto curve = [&](const std::string& options, std::vector<minihost::stats::FitPoint>* data) {
        const minihost::StepResult step = run("proc qvplot data=fit; pbspline x=Height y=Weight / nomarkers maxpoints=7" + options + "; run;");
        EXPECT_EQ(step.returnCode, 0) << options << "\n" << log_;
        // A second message would mean that an option was changed or refused, which could explain a
        // curve that looks like the default one.
        EXPECT_TRUE(messageIds(step) == std::vector<std::string>{"990/1"}) << log_;
        std::vector<double> ys;
        // Without exactly one render there is nothing to parse; the empty result is then caught by
        // the size checks of the caller.
        if (step.renders.size() != 1) return ys;
        const json r = json::parse(step.renders[0]);
        for (const json& c : r["data"]["computed"])
            if (c["name"] == "PBSPLINE_PBSPLINE__Y")
                for (const json& v : c["values"]) ys.push_back(v.get<double>());
        if (data) {
            // Rows carry values without names, so the positions of Height and Weight are looked up
            // in the column list first. The test therefore does not depend on the column order.
            int h = -1, w = -1;
            for (std::size_t i = 0; i < r["data"]["columns"].size(); ++i) {
                if (r["data"]["columns"][i]["name"] == "Height") h = static_cast<int>(i);
                if (r["data"]["columns"][i]["name"] == "Weight") w = static_cast<int>(i);
            }
            for (const json& row : r["data"]["rows"]) data->push_back({row[h].get<double>(), row[w].get<double>()});
        }
        return ys;
    };
    std::vector<minihost::stats::FitPoint> data;
    // The observations are taken from the first run only; the other runs read the same data set.
    const std::vector<double> standard = curve("", &data), asked = curve(" degree=1 smooth=2", nullptr);
    const std::vector<double> degree = curve(" degree=1", nullptr), smooth = curve(" smooth=2", nullptr);
    // MAXPOINTS=7 must give seven values. The later comparisons with the default curve would mean
    // nothing if it were empty.
    ASSERT_EQ(standard.size(), 7u);
    minihost::stats::FitOptions o;
    o.points = 7;
    // The reference comes from calling the fit routine directly, with the same seven points and
    // with degree 1 and smoothing 2.0 to match " degree=1 smooth=2". This proves that the values
    // arrive unchanged, not merely that they have some effect.
    const minihost::stats::FitCurve expected = minihost::stats::penalizedSplineFit(data, 10, o, 1, 2.0);
    ASSERT_EQ(asked.size(), expected.y.size());
    for (std::size_t i = 0; i < asked.size(); ++i) EXPECT_DOUBLE_EQ(asked[i], expected.y[i]) << i;
    // Each option alone, and both together, must move the curve away from the default; an option
    // that reached the template but not the fit would leave it equal.
    for (const auto* other : {&asked, &degree, &smooth}) EXPECT_NE(*other, standard);
    // Different curves for the two options rule out that one is read in place of the other.
    EXPECT_NE(degree, smooth);
}

}  // namespace
