// How values become text on pictures: readable numbers without a format, exact keys of numeric
// categories, values through their formats (and a format's own fallback), and the levels of a
// formatted column: values that format alike are one value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "minihost/output/draw/scales/axis.h"
#include "minihost/output/draw/values/value_text.h"
#include "minihost/output/table/output_table.h"

namespace {

namespace draw = minihost::output::draw;
using minihost::output::OutputTable;
using minihost::output::TableColumn;

TEST(ValueText, ReadableNumbersKeepTheDataAndRoundWhatIsComputed) {
    const std::pair<double, const char*> cases[] = {
        // as typed
        {10.74, "10.74"},
        {0.05, "0.05"},
        {56443489, "56443489"},
        {-0.25, "-0.25"},
        {1234.5, "1234.5"},
        {0.00012, "0.00012"},
        {1234.567, "1234.567"},
        {0, "0"},
        {-0.0, "0"},
        // sums of such values with their rounding noise
        {118.83999999999999, "118.84"},
        {27.680000000000007, "27.68"},
        {0.1 + 0.2, "0.3"},
        // computed: four significant digits, the whole part kept, a rounded zero kept
        {12.268333333333333, "12.27"},
        {100.82666666666667, "100.8"},
        {11.24475, "11.24"},  // exact, but more decimals than data of seven digits show
        {0.036564, "0.03656"},
        {14.996666666666666, "15.00"},
        {0.2222222222222222, "0.2222"},
        {4449802.083333333, "4449802"},
        {-3.5033333333333334, "-3.503"},
        // beyond what is written out
        {1e20, "1E20"},
        {1.5e-7, "1.5E-7"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(draw::readableNumber(v), text) << v;
    EXPECT_EQ(draw::readableNumber(minihost::output::missingDouble()), ".");
}

// Statistics worked out from the data: as written only within four significant digits.
TEST(ValueText, ComputedStatisticsRoundBeyondFourDigits) {
    const std::pair<double, const char*> cases[] = {
        {12.8475, "12.85"}, {26.1475, "26.15"}, {21.5, "21.5"},     {6.7543, "6.754"},
        {16, "16"},         {0.00123, "0.00123"}, {4449802.083333333, "4449802"}, {-3.50333, "-3.503"},
        // Halves round away from zero from their decimal digits, not from their binary neighbour
        // (216.85 is stored a little below, 208.85 a little above).
        {650.55 / 3, "216.9"}, {216.85, "216.9"}, {208.85, "208.9"}, {-216.85, "-216.9"}, {99.995, "100.00"},
        {9.99951, "10.000"},    {0.0123456, "0.01235"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(draw::computedNumber(v), text) << v;
    EXPECT_EQ(draw::readableNumber(12.8475), "12.8475");  // data as typed keeps its digits
}

TEST(ValueText, KeysReadBackExactly) {
    for (double v : {0.1, 1704196800.0, 1704196801.5, 12.268333333333333, 1e-7, 1e20, -56443489.0, 19723.0}) {
        const std::string key = draw::keyText(v);
        EXPECT_EQ(std::strtod(key.c_str(), nullptr), v) << key;
    }
    // Written out where that is short; distinct values keep distinct keys where "%g" made one.
    EXPECT_EQ(draw::keyText(1704196800), "1704196800");
    EXPECT_EQ(draw::keyText(0.1), "0.1");
    EXPECT_NE(draw::keyText(1234567), draw::keyText(1234568));
    EXPECT_EQ(draw::keyText(minihost::output::missingDouble()), "");
}

TEST(ValueText, FormatsAndTheirOwnFallbacks) {
    const auto format = [](const char* text) { return *draw::parseValueFormat(text); };
    EXPECT_EQ(draw::valueText(format("DOLLAR12."), 56443489), "$56,443,489");
    EXPECT_EQ(draw::valueText(format("PERCENTN7.1"), 0.2213), "22.1%");
    EXPECT_EQ(draw::valueText(format("PERCENTN5."), 0.05), "5%");
    EXPECT_EQ(draw::valueText(format("MONYY7."), 19725), "JAN2024");
    EXPECT_EQ(draw::valueText(format("DATETIME18."), 1704196800), "02JAN2024:12:00:00");
    // A value the format cannot show: its stars, never an empty text.
    EXPECT_EQ(draw::valueText(format("DATE9."), 1e9), "*********");
    EXPECT_EQ(draw::valueText(format("YEAR4."), -1e7), "****");
    EXPECT_EQ(draw::valueText(format("DOLLAR4."), 56443489), "6E7");  // too wide: the number in the width
    // No format: readable; missing: the missing character.
    EXPECT_EQ(draw::valueText({}, 12.268333333333333), "12.27");
    EXPECT_EQ(draw::valueText(format("DATE9."), minihost::output::missingDouble()), ".");
}

// A table of one numeric column holding `values` in the format given.
OutputTable formattedColumn(const std::vector<double>& values, const char* format, int width) {
    minihost::output::TableBuilder t;
    TableColumn c;
    c.name = "v";
    c.format = format;
    c.width = width;
    t.addColumn(c);
    for (double v : values) {
        char* row = t.appendRow();
        std::memcpy(row + t.columns()[0].offset, &v, sizeof v);
    }
    return std::move(t).build();
}

// Six days in three months are three levels, each standing for its first day; the formatted
// texts are worked out once a distinct value.
TEST(FormattedLevels, ValuesThatFormatAlikeAreOneValue) {
    const double missing = minihost::output::missingDouble();
    // 2024-01-03, 2024-01-20, 2024-02-05, 2024-02-25, 2024-03-10, 2024-03-28, twice over.
    const std::vector<double> days = {19725, 19742, 19758, 19778, 19792, 19810, 19742, 19725, missing};
    const OutputTable t = formattedColumn(days, "MONYY", 7);
    const auto levels = draw::formattedLevels(t, 0);
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->texts, (std::vector<std::string>{"JAN2024", "FEB2024", "MAR2024"}));
    EXPECT_EQ(levels->smallest, (std::vector<double>{19725, 19758, 19792}));
    EXPECT_EQ(levels->representative(19742), 19725);
    EXPECT_EQ(levels->representative(19810), 19792);
    EXPECT_EQ(levels->level(19778), 1u);
    // A value the column does not hold stands for itself.
    EXPECT_EQ(levels->representative(12345), 12345);
    // The same table and column: worked out once.
    EXPECT_EQ(draw::formattedLevels(t, 0).get(), levels.get());
    // Percentages of one text are one level too.
    const OutputTable rates = formattedColumn({0.05, 0.1, 0.049, 0.2}, "PERCENTN", 5);
    const auto rateLevels = draw::formattedLevels(rates, 0);
    ASSERT_TRUE(rateLevels);
    EXPECT_EQ(rateLevels->texts, (std::vector<std::string>{"5%", "10%", "20%"}));
    EXPECT_EQ(rateLevels->representative(0.05), 0.049);
}

// Values the format cannot show all read as its stars, yet are not one value: each keeps a
// level and a category place of its own.
TEST(FormattedLevels, ValuesShownAsStarsStayApart) {
    const OutputTable t = formattedColumn({1e9, 2e9, 19725, 1e9}, "DATE", 9);
    const auto levels = draw::formattedLevels(t, 0);
    ASSERT_TRUE(levels);
    ASSERT_EQ(levels->texts.size(), 3u);
    EXPECT_NE(levels->level(1e9), levels->level(2e9));
    EXPECT_EQ(levels->representative(2e9), 2e9);

    draw::Scale s;
    for (double v : {1e9, 2e9, 19725.0}) s.addNumber(v);
    s.setFormat(*draw::parseValueFormat("DATE9."));
    s.fit(draw::AxisType::Discrete, 0, 300, std::nullopt, std::nullopt);
    EXPECT_EQ(s.ticks().size(), 3u);
    EXPECT_NE(s.map(draw::AxisValue::num(1e9)), s.map(draw::AxisValue::num(2e9)));
}

TEST(FormattedLevels, NoneWithoutAKnownNumericFormat) {
    EXPECT_FALSE(draw::formattedLevels(formattedColumn({1, 2}, "", 0), 0));
    EXPECT_FALSE(draw::formattedLevels(formattedColumn({1, 2}, "NOSUCHFMT", 8), 0));
    EXPECT_FALSE(draw::formattedLevels(formattedColumn({1, 2}, "DATE", 9), 3));
}

// A discrete axis of numbers in a format: values that format alike take one place, the first
// in ascending order, shown as their formatted text; numbers without a format read as numbers.
TEST(FormattedLevels, ACategoryAxisGivesOnePlaceAFormattedValue) {
    draw::Scale s;
    for (double v : {19742.0, 19725.0, 19758.0, 19810.0, 19792.0}) s.addNumber(v);
    s.addCategory("19724");  // a summarised plot's category: the number as its text
    s.setFormat(*draw::parseValueFormat("MONYY7."));
    s.fit(draw::AxisType::Discrete, 0, 300, std::nullopt, std::nullopt);
    std::vector<std::string> texts;
    for (const draw::Tick& t : s.ticks()) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"JAN2024", "FEB2024", "MAR2024"}));
    EXPECT_EQ(s.map(draw::AxisValue::num(19742)), s.map(draw::AxisValue::num(19725)));
    EXPECT_EQ(s.map(draw::AxisValue::cat("19724")), s.map(draw::AxisValue::num(19725)));
    EXPECT_NE(s.map(draw::AxisValue::num(19758)), s.map(draw::AxisValue::num(19725)));

    draw::Scale plain;
    for (double v : {1234567.0, 1234568.0, 0.1}) plain.addNumber(v);
    plain.fit(draw::AxisType::Discrete, 0, 300, std::nullopt, std::nullopt);
    texts.clear();
    for (const draw::Tick& t : plain.ticks()) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"0.1", "1234567", "1234568"}));
}

}  // namespace
