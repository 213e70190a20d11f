// Values shown and grouped as their formats say, end to end through the runner: labels of bars,
// segments, totals, waterfalls, lines, dots, boxes and axis tables; percent axes of horizontal
// and vertical charts; panels and categories of formatted values (one per formatted value, the
// same slot in every panel, headed and sorted by the formatted text); dates on computed axes;
// date-time values that keep their seconds in the template. Held as the texts of the drawn
// figure and of the SVG.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/draw/step_texts.h"

namespace {

using draw_tests::Step;

const std::filesystem::path kFormats = std::filesystem::path(DRAW_TEST_DATA) / "formats";

std::vector<Step> runSteps(const std::string& program) { return draw_tests::runSteps(program, "draw_value_format", kFormats); }
Step runOne(const std::string& program) { return draw_tests::runOne(program, "draw_value_format", kFormats); }

// Sales: Amount in DOLLAR12., Share in PERCENTN7.1, three regions.
TEST(ValueFormats, BarAndWaterfallLabelsReadInTheResponsesFormat) {
    const std::vector<Step> steps = runSteps(
        "proc qvplot data=fsales; vbar Region / response=Amount datalabel; run;"
        "proc qvplot data=fsales; vbar Region / response=Share datalabel; run;"
        "proc qvplot data=fsales; waterfall category=Region response=Amount / datalabel; run;"
        "proc qvplot data=fsales; hbar Region / response=Amount stat=mean datalabel; run;"
        "proc qvpanel data=fsales; panelby Region / columns=3; vbar Region / response=Amount datalabel; run;");
    ASSERT_EQ(steps.size(), 5u);
    for (const char* t : {"$56,443,489", "$34,490,599", "$52,412,731"}) {
        EXPECT_TRUE(steps[0].svgHas(t)) << t;
        EXPECT_TRUE(steps[2].svgHas(t)) << t;
        EXPECT_TRUE(steps[3].svgHas(t)) << t;
        EXPECT_TRUE(steps[4].svgHas(t)) << t;
    }
    for (const char* t : {"22.1%", "42.2%", "35.7%"}) EXPECT_TRUE(steps[1].svgHas(t)) << t;
    for (const Step& s : steps) {
        EXPECT_EQ(s.svg.find("e+07"), std::string::npos);
        EXPECT_EQ(s.svg.find(">0.2213<"), std::string::npos);
    }
    // The horizontal chart's response axis (along X) reads in dollars too.
    EXPECT_TRUE(steps[3].shows("axis x", "$20,000,000")) << ::testing::PrintToString(steps[3].textsOf("axis x"));
    EXPECT_TRUE(steps[2].shows("axis y", "$50,000,000")) << ::testing::PrintToString(steps[2].textsOf("axis y"));
}

// Stacked segments and their totals, clustered bars, and computed means without a format: the
// format of the response when it has one, else four significant digits.
TEST(ValueFormats, SegmentsTotalsAndComputedMeans) {
    const std::vector<Step> steps = runSteps(
        "proc qvplot data=fcategory; vbar site / response=y group=visit seglabel datalabel; run;"
        "proc qvplot data=fcategory; vbar site / response=y stat=mean datalabel; run;"
        "proc qvplot data=fcategory; hline site / response=y stat=mean datalabel; run;"
        "proc qvplot data=fcategory; dot site / response=y stat=mean datalabel; run;");
    ASSERT_EQ(steps.size(), 4u);
    // The group variable is a date in MONYY7.: three segments a stack, named by month.
    for (const char* m : {"JAN2024", "FEB2024", "MAR2024"}) EXPECT_TRUE(steps[0].shows("legend", m)) << m;
    EXPECT_EQ(steps[0].rectsOf("plot BARCHARTPARM") + steps[0].rectsOf("plot BARCHART"), 6u);
    // Sums of data of one decimal read as such; means of them to four significant digits.
    for (const Step& s : steps)
        for (const auto& [part, text] : s.texts) {
            const auto point = text.find('.');
            if (part.rfind("plot", 0) == 0 && point != std::string::npos) {
                EXPECT_LE(text.size() - point - 1, 2u) << part << ": " << text;
            }
        }
}

// A formatted numeric class: one panel per formatted value for every plot kind, headed with the
// formatted text, ordered by it under SORT=ASCFORMAT and DESCFORMAT.
TEST(ValueFormats, PanelsOfFormattedClassesAreOnePerFormattedValue) {
    const std::vector<Step> steps = runSteps(
        "proc qvpanel data=fvisits; panelby month / columns=3; scatter x=x y=y; run;"
        "proc qvpanel data=fvisits; panelby month / columns=3; vbar x / response=y stat=mean; run;"
        "proc qvpanel data=fvisits; panelby rate / layout=rowlattice; scatter x=x y=y; run;"
        "proc qvpanel data=fvisits; panelby rate / sort=ascformat columns=3; scatter x=x y=y; run;"
        "proc qvpanel data=fvisits; panelby rate / sort=descformat columns=3; scatter x=x y=y; run;"
        "proc qvpanel data=fvisits; panelby month / columns=3; histogram y; run;");
    ASSERT_EQ(steps.size(), 6u);  // one page each: three panels, not six
    for (std::size_t i : {0u, 1u, 5u}) {
        EXPECT_EQ(steps[i].textsOf("header"), (std::vector<std::string>{"month = JAN2024", "month = FEB2024", "month = MAR2024"}))
            << "step " << i + 1;
        EXPECT_EQ(steps[i].svg.find("19725"), std::string::npos) << "step " << i + 1;
    }
    for (const char* h : {"rate = 5%", "rate = 10%", "rate = 20%"}) EXPECT_TRUE(steps[2].svgHas(h)) << h;
    EXPECT_EQ(steps[3].textsOf("header"), (std::vector<std::string>{"rate = 10%", "rate = 20%", "rate = 5%"}));
    EXPECT_EQ(steps[4].textsOf("header"), (std::vector<std::string>{"rate = 5%", "rate = 20%", "rate = 10%"}));
}

// A formatted numeric on a category axis: one slot per formatted value, the same in every
// panel (North's days and South's differ), one bar and one box per month and panel.
TEST(ValueFormats, FormattedCategoriesShareOneSlotInEveryPanel) {
    const std::vector<Step> steps = runSteps(
        "proc qvpanel data=fcategory; panelby site / columns=2; vbar visit / response=y stat=mean datalabel; run;"
        "proc qvpanel data=fcategory; panelby site / columns=2; vbox y / category=visit; run;"
        "proc qvplot data=fcategory; vbox y / category=visit; run;"
        "proc qvplot data=fcategory; vbarbasic visit / response=y; run;");
    ASSERT_EQ(steps.size(), 4u);
    const std::vector<std::string> months = {"JAN2024", "FEB2024", "MAR2024"};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        std::vector<std::string> ticks;
        for (const std::string& t : steps[i].textsOf("axis x"))
            if (t != "visit") ticks.push_back(t);
        // Two panels share the axis, or each draws it: the months once a panel, in order.
        ASSERT_FALSE(ticks.empty()) << "step " << i + 1;
        for (std::size_t k = 0; k < ticks.size(); ++k) EXPECT_EQ(ticks[k], months[k % 3]) << "step " << i + 1;
        EXPECT_EQ(ticks.size() % 3, 0u) << "step " << i + 1;
    }
    EXPECT_EQ(steps[0].rectsOf("plot BARCHARTPARM"), 6u);  // a bar a month in each of two panels
    EXPECT_EQ(steps[3].rectsOf("plot BARCHART"), 3u);      // the days of a month summed into one bar
}

// Percent statistics read in percent on the response axis and in the labels, horizontal and
// vertical.
TEST(ValueFormats, PercentStatisticsReadInPercent) {
    const std::vector<Step> steps = runSteps(
        "proc qvpanel data=fsurvey pctlevel=cell; panelby dept / columns=2; hbar q / group=answer stat=pct; run;"
        "proc qvpanel data=fsurvey; panelby dept / columns=2; vbar answer / stat=pct datalabel; run;"
        "proc qvplot data=fsurvey; hbar answer / stat=pct datalabel; run;");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_TRUE(steps[0].shows("axis x", "30.0%")) << ::testing::PrintToString(steps[0].textsOf("axis x"));
    EXPECT_FALSE(steps[0].shows("axis x", "0.3"));
    EXPECT_TRUE(steps[1].svgHas("5.9%"));
    EXPECT_TRUE(steps[1].svgHas("31.4%"));
    EXPECT_EQ(steps[1].svg.find(">0.0588"), std::string::npos);
    EXPECT_TRUE(steps[2].shows("axis x", "20.0%")) << ::testing::PrintToString(steps[2].textsOf("axis x"));
}

// A histogram, density and fringe of a date variable: the axis in the variable's format, never
// raw day counts.
TEST(ValueFormats, DatesOnComputedAxes) {
    const std::vector<Step> steps = runSteps(
        "proc qvplot data=fdates; histogram Visit; run;"
        "proc qvplot data=fdates; density Visit; fringe Visit; run;"
        "proc qvplot data=fcategory; histogram visit / showbins; run;");
    ASSERT_EQ(steps.size(), 3u);
    for (const char* t : {"01JAN2022", "01JAN2023", "01JAN2024"}) {
        EXPECT_TRUE(steps[0].shows("axis x", t)) << t << ::testing::PrintToString(steps[0].textsOf("axis x"));
        EXPECT_TRUE(steps[1].shows("axis x", t)) << t << ::testing::PrintToString(steps[1].textsOf("axis x"));
    }
    // A month format, ticks at the bins: each month once.
    std::vector<std::string> ticks;
    for (const std::string& t : steps[2].textsOf("axis x"))
        if (t != "visit") ticks.push_back(t);
    EXPECT_FALSE(ticks.empty());
    for (std::size_t k = 1; k < ticks.size(); ++k) EXPECT_NE(ticks[k], ticks[k - 1]) << ::testing::PrintToString(ticks);
    for (const Step& s : steps) EXPECT_EQ(s.svg.find("19,"), std::string::npos);
}

// Legend entries, insets and axis tables of formatted values.
TEST(ValueFormats, LegendsInsetsAndAxisTablesReadInTheFormat) {
    const std::vector<Step> steps = runSteps(
        "proc qvplot data=fvisits; scatter x=x y=y / group=rate; run;"
        "proc qvpanel data=fvisits; panelby rate / columns=3; scatter x=x y=y; inset month; run;"
        "proc qvplot data=fcategory; scatter x=site y=y; xaxistable visit / class=site; run;");
    ASSERT_EQ(steps.size(), 3u);
    for (const char* t : {"5%", "10%", "20%"}) EXPECT_TRUE(steps[0].shows("legend", t)) << t;
    EXPECT_TRUE(steps[1].svgHas("month = JAN2024"));
    EXPECT_TRUE(steps[2].svgHas("JAN2024"));
    EXPECT_EQ(steps[2].svg.find(">19723<"), std::string::npos);
}

// Confidence limits are values of the statistic: the table of a bar chart with limits and data
// labels reads them in the response's format, as it reads the means (Amount in DOLLAR10.2), and
// the summary columns of both procedures carry that format.
TEST(ValueFormats, LimitsReadInTheFormatOfTheirStatistic) {
    const std::vector<Step> steps = runSteps(
        "proc qvplot data=fledger; hbar Region / response=Amount stat=mean limits=both datalabel; run;"
        "proc qvplot data=fledger; vbar Region / response=Amount stat=mean limits=both datalabel; run;");
    ASSERT_EQ(steps.size(), 2u);
    for (const Step& s : steps) {
        // North: 100.25, 120.5, 90.75 (mean 103.83, s 15.20, t(0.975, 2) 4.303); South: 200,
        // 180.5, 230.25 (mean 203.58).
        for (const char* t : {"$103.83", "$203.58", "$66.09", "$141.58", "$141.31", "$265.86"}) EXPECT_TRUE(s.svgHas(t)) << t;
        EXPECT_FALSE(s.svgHas("66.09"));
        EXPECT_FALSE(s.svgHas("141.6"));
    }
}

// A frequency of a response is a count of its values, not one of them: its labels, axis and
// axis-table values are whole numbers, never in the response's format (Amount in DOLLAR10.2
// would read $3.00), in both procedures.
TEST(ValueFormats, CountsOfAResponseAreWholeNumbers) {
    const std::vector<Step> steps = runSteps(
        "proc qvplot data=fledger; vbar Region / response=Amount stat=freq datalabel; run;"
        "proc qvpanel data=fledger; panelby Region; vbar Region / response=Amount stat=freq datalabel; run;"
        "proc qvplot data=fledger; vbar Region / response=Amount stat=mean; xaxistable Amount / stat=freq; run;");
    ASSERT_EQ(steps.size(), 3u);
    for (const Step& s : steps) {
        EXPECT_TRUE(s.svgHas("3"));
        EXPECT_FALSE(s.svgHas("$3.00"));
        EXPECT_FALSE(s.svgHas("$1.00"));
    }
    EXPECT_TRUE(steps[0].svgHas("1"));  // the response axis counts
    EXPECT_TRUE(steps[2].svgHas("$100.00"));  // the means keep the format
}

// A mean that happens to be exact in three decimals (54, 55, 55, 54.5: 54.625) reads to four
// significant digits, its half rounded away from zero (54.63), on the markers of lines and dots,
// as on bars and in axis tables.
TEST(ValueFormats, MeansOnMarkersReadToFourDigits) {
    const std::vector<Step> steps = runSteps(
        "proc qvplot data=fmeans; vline Cat / response=Y stat=mean datalabel; run;"
        "proc qvplot data=fmeans; hline Cat / response=Y stat=mean datalabel; run;"
        "proc qvplot data=fmeans; dot Cat / response=Y stat=mean datalabel; run;"
        "proc qvplot data=fmeans; vbar Cat / response=Y stat=mean datalabel; run;");
    ASSERT_EQ(steps.size(), 4u);
    for (const Step& s : steps) {
        EXPECT_TRUE(s.svgHas("54.63"));
        EXPECT_FALSE(s.svgHas("54.625"));
        EXPECT_TRUE(s.svgHas("10.5"));
    }
}

// A statistic is known by what the procedure says of the column it adds, not by its name: a
// column of the data named as the procedure names its means (_MEAN1_X_: 1234.567 and 2.0625
// among zeros) shows its values as written, on labels of markers and bars and in axis tables,
// in both procedures; means worked out per category (54.625, 10.5) read to four digits.
TEST(ValueFormats, AColumnNamedLikeAStatisticKeepsItsOwnDigits) {
    struct Case {
        const char* what;
        const char* program;
        std::vector<const char*> shown, notShown;
    };
    const std::vector<Case> cases = {
        {"marker labels", "proc qvplot data=fstatnamed; scatter x=Y y=_MEAN1_X_ / datalabel=_MEAN1_X_; run;",
         {"1234.567", "2.0625"}, {"1235", "2.063"}},
        {"bar labels", "proc qvplot data=fstatnamed; vbarbasic Cat / response=_MEAN1_X_ datalabel; run;",
         {"1234.567", "2.0625"}, {"1235", "2.063"}},
        {"axis table", "proc qvplot data=fstatnamed; scatter x=Cat y=Y; xaxistable _MEAN1_X_; run;",
         {"1234.567", "2.0625"}, {"1235", "2.063"}},
        {"panel marker labels",
         "proc qvpanel data=fstatnamed; panelby Cat / columns=2; scatter x=Y y=_MEAN1_X_ / datalabel=_MEAN1_X_; run;",
         {"1234.567", "2.0625"}, {"1235", "2.063"}},
        {"means on bars", "proc qvplot data=fstatnamed; vbar Cat / response=Y stat=mean datalabel; run;",
         {"54.63", "10.5"}, {"54.625"}},
        {"means on markers", "proc qvplot data=fstatnamed; vline Cat / response=Y stat=mean datalabel; run;",
         {"54.63", "10.5"}, {"54.625"}},
        {"means in an axis table sorted by them",
         "proc qvplot data=fstatnamed; vbar Cat / response=Y stat=mean limits=upper group=Cat groupdisplay=cluster "
         "categoryorder=respdesc datalabel; run;",
         {"54.63", "10.5"}, {"54.625"}},
        {"panel means on markers",
         "proc qvpanel data=fstatnamed; panelby Cat / columns=2; vline Cat / response=Y stat=mean datalabel; run;",
         {"54.63", "10.5"}, {"54.625"}},
        {"panel means on bars",
         "proc qvpanel data=fstatnamed; panelby Cat / columns=2; vbar Cat / response=Y stat=mean datalabel; run;",
         {"54.63", "10.5"}, {"54.625"}},
    };
    for (const Case& c : cases) {
        const Step s = runOne(c.program);
        for (const char* text : c.shown) EXPECT_TRUE(s.svgHas(text)) << c.what << ": " << text;
        for (const char* text : c.notShown) EXPECT_FALSE(s.svgHas(text)) << c.what << ": " << text;
    }
}

// SEGLABELFORMAT= and DATALABELFORMAT= write the labels of segments and bars in their format; a
// format the host does not know is noted as not drawn, the labels in the response's format.
TEST(ValueFormats, LabelFormatsOfBarCharts) {
    const std::vector<Step> steps = runSteps(
        "proc qvplot data=fsales; vbar Region / response=Amount group=Region seglabel seglabelformat=dollar16.2; run;"
        "proc qvplot data=fsales; vbarbasic Region / response=Amount datalabel datalabelformat=comma14.1; run;"
        "proc qvplot data=fsales; vbar Region / response=Amount group=Region seglabel seglabelformat=nosuch8.; run;");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_TRUE(steps[0].svgHas("$56,443,489.00"));
    EXPECT_TRUE(steps[1].svgHas("56,443,489.0"));
    EXPECT_TRUE(steps[2].svgHas("$56,443,489"));
    EXPECT_EQ(steps[0].log.find("990/60"), std::string::npos) << steps[0].log;
    EXPECT_EQ(steps[1].log.find("990/60"), std::string::npos) << steps[1].log;
    EXPECT_NE(steps[2].log.find("option SEGLABELFORMAT= of statement VBAR is not drawn"), std::string::npos)
        << steps[2].log;
}

// A reference line labelled with its own value reads as the axis reads its values; one whose
// values come from a variable is labelled with each value in the label variable's format.
TEST(ValueFormats, ReferenceLineLabelsOfValues) {
    const std::vector<Step> steps = runSteps(
        "proc qvplot data=fdates; histogram Visit; refline '15JUN2023'd / axis=x label; run;"
        "proc qvplot data=fsales; vbar Region / response=Amount; refline 40000000 / label; run;"
        "proc qvplot data=fticks; series x=Time y=Price; refline Time / axis=x label; run;");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_TRUE(steps[0].svgHas("15JUN2023"));
    EXPECT_TRUE(steps[1].svgHas("$40,000,000"));
    EXPECT_TRUE(steps[2].svgHas("02JAN2024:09:30:00"));
    EXPECT_EQ(std::count(steps[2].texts.begin(), steps[2].texts.end(), std::make_pair(std::string("axis x"), std::string("Time"))), 1);
    EXPECT_EQ(steps[2].svg.find(">Time<"), steps[2].svg.rfind(">Time<"));  // the axis label only, no line named Time
}

// Date-time values keep their seconds in the template: the reference line at noon and the view
// from 09:00 to 17:00 are drawn there.
TEST(ValueFormats, DateTimeValuesKeepTheirValueInTheTemplate) {
    const std::vector<Step> steps = runSteps(
        "proc qvplot data=fticks; series x=Time y=Price / markers; refline '02JAN2024:12:00:00'dt / axis=x label='Noon'; run;"
        "proc qvplot data=fticks; series x=Time y=Price / markers; xaxis min='02JAN2024:09:00:00'dt max='02JAN2024:17:00:00'dt interval=hour; run;");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_NE(steps[0].templateText.find("ReferenceLine x=1.7041968e+09 "), std::string::npos) << steps[0].templateText;
    EXPECT_NE(steps[1].templateText.find("viewmin=1.704186e+09 viewmax=1.7042148e+09"), std::string::npos) << steps[1].templateText;
    EXPECT_TRUE(steps[1].shows("axis x", "02JAN2024:09:00:00")) << ::testing::PrintToString(steps[1].textsOf("axis x"));
    EXPECT_TRUE(steps[1].shows("axis x", "02JAN2024:17:00:00")) << ::testing::PrintToString(steps[1].textsOf("axis x"));
}

}  // namespace
