// Tick values and texts of numeric axes: number style, formats, calendar steps, tick lists and
// the outward rounding of the view range.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "minihost/output/draw/scales/axis.h"
#include "minihost/output/draw/values/axis_text.h"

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

// Every format the host knows shows the tick values of linear, log and reversed axes, and
// texts given for the ticks replace them.
TEST(Scales, TickFormatsOnEveryKindOfNumericAxis) {
    struct Case {
        const char* format;
        std::vector<std::string> texts;  // of the ticks 1, 10, 100, 1000
    };
    const Case cases[] = {
        {"dollar10.2", {"$1.00", "$10.00", "$100.00", "$1,000.00"}},
        {"COMMA10.1", {"1.0", "10.0", "100.0", "1,000.0"}},
        {"comma8.", {"1", "10", "100", "1,000"}},
        {"percentn10.1", {"100.0%", "1000.0%", "10000.0%", "100000.0%"}},
        {"date9.", {"02JAN1970", "11JAN1970", "11APR1970", "27SEP1972"}},
        {"8.2", {"1.00", "10.00", "100.00", "1000.00"}},
    };
    struct Kind {
        const char* name;
        draw::AxisType type;
        double from, to;
    };
    const Kind kinds[] = {{"linear", draw::AxisType::Linear, 0, 500},
                          {"log", draw::AxisType::Log, 0, 500},
                          {"reversed", draw::AxisType::Linear, 500, 0}};
    for (const Case& c : cases)
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(c.format) + " on a " + k.name + " axis");
            draw::Scale s;
            s.addNumber(2);
            s.addNumber(900);
            const auto format = draw::parseValueFormat(c.format);
            ASSERT_TRUE(format);
            s.setFormat(*format);
            s.setTickValues({1, 10, 100, 1000});
            s.fit(k.type, k.from, k.to, std::nullopt, std::nullopt);
            EXPECT_EQ(tickTexts(s), c.texts);
            // Ascending values run the axis's way.
            ASSERT_EQ(s.ticks().size(), 4u);
            EXPECT_EQ(s.ticks()[0].position < s.ticks()[3].position, k.from < k.to);
        }

    // Display texts by tick value on a numeric axis, by category on a discrete one; the rest keep
    // their own texts.
    draw::Scale numbers;
    numbers.addNumber(12);
    numbers.setTickValues({11, 13, 15});
    numbers.setTickDisplay({"11", "15"}, {"eleven", "fifteen"});
    numbers.fit(draw::AxisType::Linear, 0, 100, std::nullopt, std::nullopt);
    EXPECT_EQ(tickTexts(numbers), (std::vector<std::string>{"eleven", "13", "fifteen"}));
    draw::Scale categories;
    for (const char* c : {"F", "M"}) categories.addCategory(c);
    categories.setTickDisplay({"M", "F"}, {"Male", "Female"});
    categories.fit(draw::AxisType::Discrete, 0, 100, std::nullopt, std::nullopt);
    EXPECT_EQ(tickTexts(categories), (std::vector<std::string>{"Female", "Male"}));
}

// Numbers shown as categories through their format; bin midpoints rounded to the bin width.
TEST(Scales, FormattedCategoriesAndBinTicksToTheirPrecision) {
    draw::Scale months;
    for (double d : {19358.0, 19389.0, 19417.0}) months.addNumber(d);
    months.setFormat(*draw::parseValueFormat("MONYY7."));
    months.fit(draw::AxisType::Discrete, 0, 300, std::nullopt, std::nullopt);
    EXPECT_EQ(tickTexts(months), (std::vector<std::string>{"JAN2023", "FEB2023", "MAR2023"}));

    draw::Scale bins;
    bins.addNumber(100.2125);
    bins.addNumber(107.7125);
    bins.setTickValues({100.2125, 102.7125, 105.2125, 107.7125});
    bins.setTickDecimals(draw::decimalsOf(2.5));
    bins.fit(draw::AxisType::Linear, 0, 300, std::nullopt, std::nullopt);
    EXPECT_EQ(tickTexts(bins), (std::vector<std::string>{"100.2", "102.7", "105.2", "107.7"}));
    EXPECT_EQ(draw::decimalsOf(0.125), 3);
    EXPECT_EQ(draw::decimalsOf(10), 0);
}

// An interval asked for fixes the calendar step; without one, a short range still gets enough
// ticks to read.
TEST(TickTexts, CalendarIntervals) {
    const double mar1 = 19783;  // 01MAR2024, a Friday
    using I = draw::CalendarInterval;
    EXPECT_EQ(draw::calendarInterval("week"), I::Week);
    EXPECT_EQ(draw::calendarInterval("AUTO"), I::Auto);
    EXPECT_EQ(draw::calendarInterval("fortnight"), I::Auto);
    const auto date9 = *draw::parseValueFormat("DATE9.");
    const auto texts = [&](const std::vector<double>& days) {
        std::vector<std::string> out;
        for (double d : days) out.push_back(draw::formattedValue(date9, d));
        return out;
    };
    struct Case {
        I interval;
        double lo, hi;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {I::Week, mar1 + 2, mar1 + 13, {"04MAR2024", "11MAR2024"}},
        {I::Day, mar1, mar1 + 3, {"01MAR2024", "02MAR2024", "03MAR2024", "04MAR2024"}},
        {I::Hour, mar1, mar1 + 1, {"01MAR2024", "02MAR2024"}},  // days count no hours
        {I::TenDay, mar1, mar1 + 31, {"01MAR2024", "11MAR2024", "21MAR2024", "01APR2024"}},
        {I::SemiMonth, mar1, mar1 + 31, {"01MAR2024", "16MAR2024", "01APR2024"}},
        {I::Month, mar1 - 1, mar1 + 61, {"01MAR2024", "01APR2024", "01MAY2024"}},
        {I::Quarter, mar1, mar1 + 200, {"01APR2024", "01JUL2024"}},
        {I::SemiYear, mar1 - 70, mar1 + 400, {"01JAN2024", "01JUL2024", "01JAN2025"}},
        {I::Year, mar1, mar1 + 700, {"01JAN2025", "01JAN2026"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(draw::calendarTicks(c.lo, c.hi, draw::ValueUnit::Days, 6, c.interval)), c.texts)
            << static_cast<int>(c.interval);
    // Seconds: minutes step by 60; a datetime axis by weeks steps by whole weeks of seconds.
    EXPECT_EQ(draw::calendarTicks(30, 200, draw::ValueUnit::Seconds, 6, I::Minute), (std::vector<double>{60, 120, 180}));
    for (double s : draw::calendarTicks(mar1 * 86400, (mar1 + 30) * 86400, draw::ValueUnit::Seconds, 6, I::Week))
        EXPECT_EQ((static_cast<long>(s / 86400) - 4) % 7, 0) << s;
    // An interval that would give more ticks than an axis holds is left to the range.
    EXPECT_LE(draw::calendarTicks(0, 36500, draw::ValueUnit::Days, 6, I::Day).size(), 12u);

    // Fifteen days with room for four texts or more: more than the two Mondays weekly ticks give.
    for (int wanted = 4; wanted <= 8; ++wanted)
        EXPECT_GE(draw::calendarTicks(mar1, mar1 + 15, draw::ValueUnit::Days, wanted).size(), 3u) << wanted;
}

}  // namespace
