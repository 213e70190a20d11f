// Tick values and texts of numeric axes: number style, formats, calendar steps, tick lists and
// the outward rounding of the view range.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "minihost/output/draw/axis.h"
#include "minihost/output/draw/axis_text.h"

namespace {

namespace draw = minihost::output::draw;

std::vector<std::string> tickTexts(const draw::Scale& s) {
    std::vector<std::string> out;
    for (const draw::Tick& t : s.ticks()) out.push_back(t.text);
    return out;
}

TEST(TickTexts, NumbersWrittenOutTheSameWayForEveryTick) {
    struct Case {
        std::vector<double> values;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {{0, 2e6, 4e6, 6e6, 8e6}, {"0", "2,000,000", "4,000,000", "6,000,000", "8,000,000"}},
        {{1, 10, 100, 1000, 10000, 100000, 1e6}, {"1", "10", "100", "1,000", "10,000", "100,000", "1,000,000"}},
        {{55, 57.5, 60}, {"55", "57.5", "60"}},
        {{0.01, 0.1, 1}, {"0.01", "0.1", "1"}},
        {{-0.2, 0, 0.2}, {"-0.2", "0", "0.2"}},
        {{1998, 2000, 2002}, {"1998", "2000", "2002"}},  // years are not grouped
        {{-20000, 0, 20000}, {"-20,000", "0", "20,000"}},
        {{1e20, 2e20}, {"1e+20", "2e+20"}},  // too long to write out: powers for all
    };
    for (const Case& c : cases) EXPECT_EQ(draw::numberTickTexts(c.values), c.texts);
}

TEST(TickTexts, FormatsAndCalendarSteps) {
    const auto date9 = draw::parseValueFormat("DATE9.");
    ASSERT_TRUE(date9);
    EXPECT_EQ(draw::valueUnit(*date9), draw::ValueUnit::Days);
    EXPECT_EQ(draw::formattedValue(*date9, 19358), "01JAN2023");
    EXPECT_FALSE(draw::parseValueFormat("NOSUCHFORMAT9."));
    const auto dollar = draw::parseValueFormat("8.2");
    ASSERT_TRUE(dollar);
    EXPECT_EQ(draw::formattedValue(*dollar, 3.5), "3.50");

    // About three years of days: ticks on the first days of years or half years.
    const auto days = draw::calendarTicks(19358, 20454, draw::ValueUnit::Days, 6);
    ASSERT_FALSE(days.empty());
    for (double d : days) EXPECT_EQ(draw::formattedValue(*date9, d).substr(0, 2), "01") << d;
    // A month of days: weekly ticks on Mondays (day 4 was one).
    const auto weeks = draw::calendarTicks(19358, 19389, draw::ValueUnit::Days, 6);
    ASSERT_GE(weeks.size(), 4u);
    for (double d : weeks) EXPECT_EQ((static_cast<long>(d) - 4) % 7, 0) << d;
    // Seconds of a day: whole hours.
    const auto hours = draw::calendarTicks(3600, 36000, draw::ValueUnit::SecondsOfDay, 6);
    ASSERT_FALSE(hours.empty());
    for (double s : hours) EXPECT_EQ(static_cast<long>(s) % 3600, 0) << s;
    EXPECT_LE(draw::calendarTicks(-1e12, 1e12, draw::ValueUnit::Seconds, 6).size(), 200u);
}

TEST(Scales, DateFormattedAxisShowsDatesOnCalendarTicks) {
    draw::Scale s;
    for (double v : {19358.0, 20300.0}) s.addNumber(v);
    s.setFormat(*draw::parseValueFormat("DATE9."));
    s.fit(draw::AxisType::Linear, 0, 560, std::nullopt, std::nullopt);
    const auto texts = tickTexts(s);
    ASSERT_GE(texts.size(), 2u);
    for (const std::string& t : texts) {
        EXPECT_EQ(t.size(), 9u) << t;
        EXPECT_EQ(t.substr(0, 2), "01") << t;
    }
    // The dates stay inside the axis, the axis inside the data's range.
    for (const draw::Tick& t : s.ticks()) {
        EXPECT_GE(t.position, 0);
        EXPECT_LE(t.position, 560);
    }
}

TEST(Scales, TickListAndBoundedOutwardRounding) {
    draw::Scale listed;
    listed.addNumber(37);
    listed.addNumber(98);
    std::vector<double> values;
    for (int v = 0; v <= 120; v += 10) values.push_back(v);
    listed.setTickValues(values);
    listed.fit(draw::AxisType::Linear, 0, 120, std::nullopt, std::nullopt);
    ASSERT_EQ(listed.ticks().size(), 13u);
    EXPECT_EQ(listed.ticks().front().text, "0");
    EXPECT_EQ(listed.ticks().back().text, "120");
    EXPECT_DOUBLE_EQ(*listed.mapNumber(60), 60);

    // -1.3 .. 199 in steps of 50: the axis does not reach down to -50.
    draw::Scale wide;
    wide.addNumber(-1.3);
    wide.addNumber(199);
    wide.fit(draw::AxisType::Linear, 0, 1000, std::nullopt, std::nullopt);
    EXPECT_EQ(tickTexts(wide), (std::vector<std::string>{"0", "50", "100", "150", "200"}));
    EXPECT_NEAR(*wide.mapNumber(-1.3), 0, 1e-9);

    // A log axis up to a million writes every power out in the same style.
    draw::Scale log;
    log.addNumber(1);
    log.addNumber(1e6);
    log.fit(draw::AxisType::Log, 0, 100, std::nullopt, std::nullopt);
    EXPECT_EQ(tickTexts(log).back(), "1,000,000");
    EXPECT_EQ(tickTexts(log)[4], "10,000");
}

}  // namespace
