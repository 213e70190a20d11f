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

#include "tests/draw/step_texts.h"

namespace {

using draw_tests::Step;

std::vector<Step> runSteps(const std::string& program) { return draw_tests::runSteps(program, "draw_axis_format"); }
Step runOne(const std::string& program) { return draw_tests::runOne(program, "draw_axis_format"); }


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
    // A bar's label from a formatted variable, too (the rows of the one category stand over one
    // another: the longest, November's, is labelled).
    const Step bar = runOne("proc qvplot data=south; vbarparm category=Region response=Level / datalabel=Month; run;");
    EXPECT_TRUE(bar.svgHas("NOV2023"));
    EXPECT_EQ(bar.svg.find(">19662<"), std::string::npos);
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

// An axis along which a plot's limits run takes their variable's format: a high-low plot
// across (Y= and no X=) showed days as plain numbers along X, as a band did along Y; and a band
// across named its Y= variable under the X axis.
TEST(AxisFormats, AxesOfLimitsTakeTheLimitsFormat) {
    struct Case {
        const char* plot;
        const char* axis;   // where the limits run
        const char* other;  // the axis of the plot's X= or Y=
        const char* title;  // its title
    };
    const Case cases[] = {
        {"highlow y=Ticker high=Day low=Day / type=bar;", "axis x", "axis y", "Ticker"},
        {"highlow y=Ticker high=Day low=Day;", "axis x", "axis y", "Ticker"},
        {"highlow x=Ticker high=Day low=Day;", "axis y", "axis x", "Ticker"},
        {"band x=Close upper=Day lower=Day;", "axis y", "axis x", "Close"},
        {"band y=Close upper=Day lower=Day;", "axis x", "axis y", "Close"},
    };
    for (const char* proc : {"qvplot", "qvpanel"})
        for (const Case& c : cases) {
            const std::string panel = std::string(proc) == "qvpanel" ? "panelby Ticker; " : "";
            const std::string program = std::string("proc ") + proc + " data=acme; " + panel + c.plot + " run;";
            SCOPED_TRACE(program);
            const Step s = runOne(program);
            const std::vector<std::string> texts = s.textsOf(c.axis);
            ASSERT_FALSE(texts.empty());
            for (const std::string& t : texts) EXPECT_NE(t.find("MAR2024"), std::string::npos) << t;
            EXPECT_TRUE(s.shows(c.other, c.title)) << ::testing::PrintToString(s.textsOf(c.other));
        }
}
