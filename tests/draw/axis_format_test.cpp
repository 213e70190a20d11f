// Values shown as the user formatted them, end to end through the runner: tick value formats on
// linear, log and reversed axes, tick display texts, formatted values as categories and in data
// labels, bin-axis ticks to the bin width's precision and calendar intervals; held as the texts
// of the drawn figure and of the SVG.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "minihost/output/draw/cairo_backend.h"
#include "minihost/output/draw/graph_drawer.h"
#include "minihost/output/draw/marker_label.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;

// One step's picture: the texts of its figure by part, its data labels, its SVG text and log.
struct Step {
    std::vector<std::pair<std::string, std::string>> texts;  // part, text
    std::vector<std::string> dataLabels;
    std::string svg, log;
    int returnCode = -1;

    std::vector<std::string> textsOf(const std::string& part) const {
        std::vector<std::string> out;
        for (const auto& [p, t] : texts)
            if (p == part) out.push_back(t);
        return out;
    }
    bool shows(const std::string& part, const std::string& text) const {
        const auto all = textsOf(part);
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // The SVG draws the text as a whole text element.
    bool svgHas(const std::string& text) const { return svg.find(">" + text + "</text>") != std::string::npos; }
};

std::vector<Step> runSteps(const std::string& program) {
    std::vector<Step> steps;
    draw::setFigureObserver([&](const draw::Figure& f) {
        Step s;
        for (const draw::FigureOp& op : f.ops) {
            if (op.kind == draw::FigureOp::Text) s.texts.emplace_back(op.part, op.text);
            if (op.kind != draw::FigureOp::Markers) continue;
            draw::forEachMarkerLabel(f, op.layer, [&](const draw::PlacedMarker&, const draw::FigureOp& label) {
                s.dataLabels.push_back(label.text);
            });
        }
        steps.push_back(std::move(s));
    });
    minihost::output::registerOutputClasses();
    const fs::path out = fs::temp_directory_path() / ("draw_axis_format_" + std::to_string(::getpid()));
    fs::remove_all(out);
    {
        minihost::Runner runner;
        draw_tests::prepareRunner(runner, out);
        EXPECT_TRUE(runner.setPictures("svg", 96));
        const auto result = runner.run(program);
        EXPECT_EQ(steps.size(), result.steps.size()) << program;
        for (std::size_t i = 0; i < result.steps.size() && i < steps.size(); ++i) {
            steps[i].returnCode = result.steps[i].returnCode;
            steps[i].log = result.steps[i].log;
            std::ifstream in(fs::path(result.steps[i].folder) / "graph1.svg");
            std::stringstream text;
            text << in.rdbuf();
            steps[i].svg = text.str();
            EXPECT_EQ(steps[i].returnCode, 0) << steps[i].log;
        }
    }
    draw::setFigureObserver({});
    std::error_code ec;
    fs::remove_all(out, ec);
    return steps;
}

Step runOne(const std::string& program) {
    std::vector<Step> steps = runSteps(program);
    EXPECT_EQ(steps.size(), 1u) << program;
    return steps.empty() ? Step{} : steps[0];
}

// VALUESFORMAT= with each format the host knows, on a linear, a log and a reversed axis: every
// tick of the list reads through the format, none as the plain number (COMMAw. of whole numbers
// below a thousand is the plain number: the reproducer's test holds it).
TEST(AxisFormats, EveryFormatOnLinearLogAndReversedAxes) {
    struct Case {
        const char* format;
        std::vector<std::string> texts;  // of the ticks 250, 500, 750, 1000
    };
    const Case cases[] = {
        {"dollar10.2", {"$250.00", "$500.00", "$750.00", "$1,000.00"}},
        {"comma10.1", {"250.0", "500.0", "750.0", "1,000.0"}},
        {"percentn10.1", {"25000.0%", "50000.0%", "75000.0%", "100000.0%"}},
        {"date9.", {"08SEP1970", "16MAY1971", "21JAN1972", "27SEP1972"}},
        {"yymmdd10.", {"1970-09-08", "1971-05-16", "1972-01-21", "1972-09-27"}},
        {"6.2", {"250.00", "500.00", "750.00", "1000"}},
    };
    const char* kinds[] = {"", "type=log", "reverse"};
    for (const Case& c : cases)
        for (const char* kind : kinds) {
            const std::string program = std::string("proc qvplot data=skew; scatter x=Pop y=Gdp; yaxis ") + kind +
                                        " values=(250 500 750 1000) valuesformat=" + c.format + "; run;";
            SCOPED_TRACE(program);
            const Step s = runOne(program);
            for (const std::string& t : c.texts) {
                EXPECT_TRUE(s.shows("axis y", t)) << t << " in " << ::testing::PrintToString(s.textsOf("axis y"));
                EXPECT_TRUE(s.svgHas(t)) << t;
            }
            EXPECT_FALSE(s.shows("axis y", "750"));  // no tick as the plain number
        }
}

// The reproducer's three steps: dollars and commas on linear axes, commas on a reversed one.
TEST(AxisFormats, DollarAndCommaTicksOfTheReproducer) {
    const std::vector<Step> steps = runSteps(
        "proc qvplot data=skew; scatter x=Pop y=Gdp; yaxis valuesformat=dollar10.2; xaxis valuesformat=comma10.1; run;"
        "proc qvplot data=skew; scatter x=Pop y=Gdp; yaxis values=(0 to 1000 by 250) valuesformat=dollar10.2; run;"
        "proc qvplot data=skew; scatter x=Pop y=Gdp; xaxis type=log values=(1 10 100 1000 10000);"
        "  yaxis reverse values=(0 to 1000 by 250) valuesformat=comma8.; run;");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_TRUE(steps[0].svgHas("$800.00"));
    EXPECT_TRUE(steps[0].svgHas("6,000.0"));
    EXPECT_FALSE(steps[0].shows("axis y", "800"));
    EXPECT_EQ(steps[1].textsOf("axis y").size(), 6u);  // five ticks and the label
    for (const char* t : {"$0.00", "$250.00", "$500.00", "$750.00", "$1,000.00"}) EXPECT_TRUE(steps[1].svgHas(t)) << t;
    for (const char* t : {"0", "250", "500", "750", "1,000"}) EXPECT_TRUE(steps[2].shows("axis y", t)) << t;
    for (const char* t : {"1", "10", "100", "1,000", "10,000"}) EXPECT_TRUE(steps[2].shows("axis x", t)) << t;
}

// VALUESDISPLAY= puts its texts at the ticks of VALUES=, on a numeric axis and a discrete one.
TEST(AxisFormats, DisplayTextsReplaceTheTickTexts) {
    const Step numbers =
        runOne("proc qvplot data=people; scatter x=Age y=Height; xaxis values=(11 13 15) valuesdisplay=('eleven' 'thirteen' 'fifteen'); run;");
    for (const char* t : {"eleven", "thirteen", "fifteen"}) EXPECT_TRUE(numbers.svgHas(t)) << t;
    for (const char* t : {"11", "13", "15"}) EXPECT_FALSE(numbers.shows("axis x", t)) << t;

    const Step categories =
        runOne("proc qvplot data=people; vbar Sex; xaxis values=('F' 'M') valuesdisplay=('Female' 'Male'); run;");
    for (const char* t : {"Female", "Male"}) EXPECT_TRUE(categories.shows("axis x", t)) << t;
    for (const char* t : {"F", "M"}) EXPECT_FALSE(categories.shows("axis x", t)) << t;
}

// A date variable with a format reads as dates on a category axis (bars of months, a bar chart
// with a line on the second axis) and in data labels, not as day numbers.
TEST(AxisFormats, FormattedDatesAsCategoriesAndDataLabels) {
    const std::vector<Step> steps = runSteps(
        "proc qvplot data=south; vbar Month / response=Level; run;"
        "proc qvplot data=south; vbarbasic Month / response=Level; series x=Month y=Err / y2axis markers; run;"
        "proc qvplot data=acme; scatter x=Day y=Close / datalabel=Day; run;");
    ASSERT_EQ(steps.size(), 3u);
    const char* months[] = {"JAN2023", "FEB2023", "MAR2023", "APR2023", "MAY2023", "JUN2023",
                            "JUL2023", "AUG2023", "SEP2023", "OCT2023", "NOV2023", "DEC2023"};
    for (std::size_t i = 0; i < 2; ++i) {
        for (const char* m : months) EXPECT_TRUE(steps[i].svgHas(m)) << "step " << i + 1 << " " << m;
        EXPECT_FALSE(steps[i].shows("axis x", "19358")) << "step " << i + 1;
    }
    ASSERT_EQ(steps[2].dataLabels.size(), 15u);
    EXPECT_EQ(steps[2].dataLabels[0], "01MAR2024");
    EXPECT_EQ(steps[2].dataLabels[14], "15MAR2024");
    EXPECT_TRUE(steps[2].svgHas("01MAR2024"));
    EXPECT_EQ(steps[2].svg.find(">19783<"), std::string::npos);
    // A bar's label from a formatted variable, too.
    const Step bar = runOne("proc qvplot data=south; vbarparm category=Region response=Level / datalabel=Month; run;");
    EXPECT_TRUE(bar.svgHas("DEC2023"));
    EXPECT_EQ(bar.svg.find(">19692<"), std::string::npos);
    // Labels of a variable without a format stay plain numbers.
    const Step plain = runOne("proc qvplot data=acme; scatter x=Day y=Close / datalabel=Volume; run;");
    ASSERT_FALSE(plain.dataLabels.empty());
    EXPECT_EQ(plain.dataLabels[0], "6210");
}

// Bin-axis ticks: the midpoints to the precision of the bin width, or through the axis format.
TEST(AxisFormats, BinTicksToTheBinWidthsPrecision) {
    const Step bins = runOne("proc qvplot data=people; histogram Height / showbins binwidth=2.5 binstart=50.2125; run;");
    const auto texts = bins.textsOf("axis x");
    ASSERT_GE(texts.size(), 3u);
    for (const std::string& t : texts) {
        if (t == "Height") continue;
        const auto point = t.find('.');
        EXPECT_TRUE(point == std::string::npos || t.size() - point - 1 <= 1) << t;
    }
    EXPECT_TRUE(bins.shows("axis x", "55.2")) << ::testing::PrintToString(texts);
    const Step formatted =
        runOne("proc qvplot data=people; histogram Height / showbins binwidth=2.5 binstart=50.2125; xaxis valuesformat=dollar10.2; run;");
    EXPECT_TRUE(formatted.shows("axis x", "$55.21")) << ::testing::PrintToString(formatted.textsOf("axis x"));
}

// INTERVAL=WEEK gives ticks on Mondays a week apart; a fifteen-day axis without an interval gets
// more than two ticks.
TEST(AxisFormats, WeeklyTicksAndShortDateRanges) {
    const Step weekly = runOne(
        "proc qvplot data=acme; series x=Day y=Close; xaxis min='03MAR2024'd max='14MAR2024'd interval=week valuesformat=date9.; run;");
    const auto texts = weekly.textsOf("axis x");
    EXPECT_TRUE(weekly.shows("axis x", "04MAR2024")) << ::testing::PrintToString(texts);
    EXPECT_TRUE(weekly.shows("axis x", "11MAR2024")) << ::testing::PrintToString(texts);
    EXPECT_FALSE(weekly.shows("axis x", "06MAR2024")) << ::testing::PrintToString(texts);

    const Step days = runOne("proc qvplot data=acme; series x=Day y=Close; xaxis min='01MAR2024'd max='16MAR2024'd; run;");
    std::size_t dates = 0;
    for (const std::string& t : days.textsOf("axis x")) dates += t.size() == 9 && t.find("MAR2024") == 2;
    EXPECT_GT(dates, 2u) << ::testing::PrintToString(days.textsOf("axis x"));
}

}  // namespace
