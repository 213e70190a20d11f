// Tick values and tick texts of numeric axes: numbers written as a person writes them (the same
// way for every tick of an axis), values shown through a variable's format, and calendar ticks
// (whole days, months, years; whole seconds, minutes, hours) for date, time and datetime formats.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// What a format's values count: nothing (plain numbers), days, seconds, or seconds of a day.
enum class ValueUnit { None, Days, Seconds, SecondsOfDay };
ValueUnit valueUnit(const ValueFormat& f);

// The value written through the format, without the blanks around it; "" for a format that
// does not apply to numbers.
std::string formattedValue(const ValueFormat& f, double v);

// Texts for the ticks of one numeric axis: as many decimals as the smallest gap between ticks
// needs (trailing zeros dropped), thousands grouped by commas once a tick reaches 10,000, and
// powers of ten for every tick when the values are too large or too small to write out.
std::vector<std::string> numberTickTexts(const std::vector<double>& values);

// Ticks at whole calendar steps (days counted from 1970-01-01, seconds from its midnight)
// between lo and hi, about `wanted` of them: 1, 2, 7 or 14 days, 1, 2, 3 or 6 months, whole
// years in steps of 1, 2, 5, 10 ...; for seconds also 1, 5, 15 or 30 seconds and minutes and
// 1, 2, 3, 6 or 12 hours.
std::vector<double> calendarTicks(double lo, double hi, ValueUnit unit, int wanted);

}  // namespace minihost::output::draw
