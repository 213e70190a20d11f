// Tick values and tick texts of numeric axes: numbers written as a person writes them (the same
// way for every tick of an axis), values shown through a variable's format, and calendar ticks
// (whole days, months, years; whole seconds, minutes, hours) for date, time and datetime formats.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "minihost/output/template/template_compiler.h"

namespace minihost::output::draw {

// A format a variable or an axis gives its values: name (upper case, "DATE"), width and decimals
// (0 and -1 when not given).
struct ValueFormat {
    std::string name;
    int width = 0;
    int decimals = -1;
    bool empty() const { return name.empty(); }
};

// "DATE9.", "comma10.2", "8.1": nullopt when the text is not a format or names none known.
std::optional<ValueFormat> parseValueFormat(std::string_view text);

// The formats a graph's template names (the values of its options named ...FORMAT) that are not
// known: each once, as written, with the known format spelt closest ("" when none is close) and
// where in the template it is first named. Their values are shown without a format.
std::vector<std::tuple<std::string, std::string, std::size_t>> unknownValueFormats(const tmpl::Statement& graph);

// What a format's values count: nothing (plain numbers), days, seconds, or seconds of a day.
enum class ValueUnit { None, Days, Seconds, SecondsOfDay };
ValueUnit valueUnit(const ValueFormat& f);
// Whether a format writes the time of day of its value, the same text again each day (TOD,
// TIMEAMPM): its ticks over more than a day repeat their texts.
bool timeOfDayFormat(const ValueFormat& f);

// The value written through the format, without the blanks around it; "" for a format that
// does not apply to numbers.
std::string formattedValue(const ValueFormat& f, double v);

// How a missing value is shown wherever a value's text stands (tick, legend entry, panel
// header): the run's missing-value character. Blank texts and missing numbers read as
// categories, groups or class values all show it.
std::string missingValueText();

// Texts for the ticks of one numeric axis: as many decimals as the smallest gap between ticks
// needs (trailing zeros dropped), thousands grouped by commas once a tick reaches 10,000, and
// powers of ten for every tick when the values are too large or too small to write out. Ticks
// finer than their spacing are written exactly unless `maxDecimals` (>= 0) bounds the decimals
// (bin midpoints are shown to the precision of the bin width).
std::vector<std::string> numberTickTexts(const std::vector<double>& values, int maxDecimals = -1);

// Decimals needed to write v exactly (at most 12): 2.5 -> 1, 0.125 -> 3, 10 -> 0.
int decimalsOf(double v);

// The step an axis asks its calendar ticks to take (Interval=); Auto lets the range decide.
enum class CalendarInterval { Auto, Second, Minute, Hour, Day, TenDay, Week, SemiMonth, Month, Quarter, SemiYear, Year };
// "WEEK", "month" ...: the interval of that name; Auto for any other text.
CalendarInterval calendarInterval(std::string_view name);

// Ticks at whole calendar steps (days counted from 1970-01-01, seconds from its midnight)
// between lo and hi, about `wanted` of them: 1, 2, 7 or 14 days, 1, 2, 3 or 6 months, whole
// years in steps of 1, 2, 5, 10 ...; for seconds also 1, 5, 15 or 30 seconds and minutes and
// 1, 2, 3, 6 or 12 hours. A range that would get fewer than three day ticks takes finer steps
// while they give no more than twice `wanted`. An interval other than Auto fixes the step (weeks
// from Mondays, ten-day steps on the 1st, 11th and 21st, half months on the 1st and 16th; a
// count of days steps at least a day, a time of day at most a day) unless that would give more
// than 200 ticks: the range decides then.
std::vector<double> calendarTicks(double lo, double hi, ValueUnit unit, int wanted,
                                  CalendarInterval interval = CalendarInterval::Auto);

}  // namespace minihost::output::draw
