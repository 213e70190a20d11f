/*
 * Picks tick positions on calendar steps and turns tick values into text. A parsed ValueFormat
 * serves two functions: valueUnit finds what its numbers count, which is the unit calendarTicks
 * takes, and formattedValue writes one value through it. Plain numbers go through numberTickTexts,
 * which settles decimals, grouping and notation from the whole list before it writes the first
 * text. Datetime ranges too long for the steps in seconds are turned into days, given to dayTicks
 * and scaled back.
 */
#include "minihost/output/draw/axis_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "minihost/data/formats.h"
#include "minihost/parser/tokenizer.h"

namespace minihost::output::draw {

std::optional<ValueFormat> parseValueFormat(std::string_view text) {
    const auto parsed = data::parseFormatSpec(text);
    if (!parsed || !data::findFormat(parsed->name)) return std::nullopt;
    ValueFormat f;
    f.name = parsed->name;
    f.width = parsed->width;
    // "DATE9." and "DATE9" both leave the decimals to the format.
    f.decimals = text.find('.') != std::string_view::npos && text.back() != '.' ? parsed->decimals : -1;
    return f;
}

ValueUnit valueUnit(const ValueFormat& f) {
    const data::FormatDef* def = f.empty() ? nullptr : data::findFormat(f.name);
    if (!def || def->kind != zor::kFormatNumeric) return ValueUnit::None;
    switch (def->unit) {
        case data::FormUnit::Days: return ValueUnit::Days;
        case data::FormUnit::Seconds: return ValueUnit::Seconds;
        case data::FormUnit::SecondsOfDay: return ValueUnit::SecondsOfDay;
        default: return ValueUnit::None;
    }
}

std::string formattedValue(const ValueFormat& f, double v) {
    const data::FormatDef* def = data::findFormat(f.name);
    if (!def || def->kind != zor::kFormatNumeric) return {};
    const int width = f.width > 0 ? f.width : def->defaultWidth;
    // Decimals of 0 are a real request, so only a negative count falls back to the format's
    // default, while a width of 0 does mean "not given".
    const std::string s = data::formatNumber(def, width, f.decimals >= 0 ? f.decimals : def->defaultDecimals, v);
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

namespace {

// "1234567" -> "1,234,567" (a sign and decimals kept).
std::string grouped(const std::string& s) {
    const std::size_t start = s[0] == '-' ? 1 : 0;
    std::size_t end = s.find('.');
    if (end == std::string::npos) end = s.size();
    std::string out = s.substr(0, start);
    for (std::size_t i = start; i < end; ++i) {
        // A comma goes where the digits left before the point are a multiple of three: in
        // "1234567" before the 2 (six left) and the 5 (three left). The test on start keeps
        // "123456" from beginning with one.
        if (i > start && (end - i) % 3 == 0) out += ',';
        out += s[i];
    }
    return out + s.substr(end);
}

}  // namespace

std::vector<std::string> numberTickTexts(const std::vector<double>& values) {
    std::vector<std::string> out;
    double largest = 0;
    for (double v : values)
        if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
    std::vector<double> sorted;
    for (double v : values)
        if (std::isfinite(v)) sorted.push_back(v);
    std::sort(sorted.begin(), sorted.end());
    double gap = 0;
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (double d = sorted[i] - sorted[i - 1]; d > 0 && (gap == 0 || d < gap)) gap = d;
    // A single tick, or equal ticks, leave no gap, so the largest magnitude stands in for it; with
    // only zeros it is 1, which keeps the decimals loop from running on a gap of 0.
    if (gap == 0) gap = largest > 0 ? largest : 1;
    // Decimals enough to tell ticks apart at their spacing.
    int decimals = 0;
    while (decimals < 12 && gap * std::pow(10.0, decimals) < 0.999999) ++decimals;
    // And enough to write each tick exactly (a tick list may hold finer values than its spacing).
    for (double v : sorted)
        while (decimals < 12) {
            const double scaled = v * std::pow(10.0, decimals);
            // Ticks 0, 2.5, 5 have a gap of 2.5 and start at no decimals; 2.5 is not whole, so one
            // is added. The tolerance grows with the scaled value, so one third stops by seven
            // decimals.
            if (std::fabs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, std::fabs(scaled))) break;
            ++decimals;
        }
    const bool scientific = largest >= 1e15 || (largest > 0 && largest < 1e-5) || decimals >= 12;
    for (double v : values) {
        char buffer[64];
        if (!std::isfinite(v)) {
            // A value that is not finite still gets a text, so texts and values keep the same
            // positions.
            out.emplace_back(".");
            continue;
        }
        // Clears rounding residue: with a gap of 0.1, a tick of 1e-17 becomes 0 instead of showing
        // as "1e-17" in the %g branch.
        if (std::fabs(v) < gap * 1e-9) v = 0;
        if (scientific) {
            std::snprintf(buffer, sizeof buffer, "%g", v);
            out.emplace_back(buffer);
            continue;
        }
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
        std::string s = buffer;
        // Zeros are dropped only after a decimal point; without this test "100" would shrink to
        // "1".
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
        }
        // A tiny negative value can pass the residue test and still round to zero, such as -1e-8
        // beside a gap of 1.
        if (s == "-0") s = "0";
        // The largest magnitude decides for the whole axis, so 5000 beside 10000 is written
        // "5,000".
        out.push_back(largest >= 10000 ? grouped(s) : s);
    }
    return out;
}

namespace {

constexpr int kMaxCalendarTicks = 200;

// Ticks over a range of days.
std::vector<double> dayTicks(double lo, double hi, int wanted) {
    std::vector<double> out;
    const double range = hi - lo;
    struct Step {
        int days, months, years;
    };
    static const Step steps[] = {{1, 0, 0},  {2, 0, 0},  {7, 0, 0},  {14, 0, 0}, {0, 1, 0},  {0, 2, 0},   {0, 3, 0},
                                 {0, 6, 0},  {0, 0, 1},  {0, 0, 2},  {0, 0, 5},  {0, 0, 10}, {0, 0, 20},  {0, 0, 50},
                                 {0, 0, 100}, {0, 0, 200}, {0, 0, 500}, {0, 0, 1000}};
    Step chosen = steps[std::size(steps) - 1];
    for (const Step& s : steps) {
        const double length = s.days + s.months * 30.44 + s.years * 365.25;
        // The first step that fits wins, so the table must run from short to long. For 90 days and
        // 6 wanted, 14 days gives 6.4 and is passed over; one month gives about 3 and is taken.
        if (range / length <= wanted) {
            chosen = s;
            break;
        }
    }
    // The negated comparison also turns away NaN, and the bounds keep the integer conversions
    // below in range.
    if (!(range >= 0) || !std::isfinite(lo) || !std::isfinite(hi) || std::fabs(lo) > 1e9 || std::fabs(hi) > 1e9) return out;
    if (chosen.days > 0) {
        // Weeks start on Mondays (day 4 was one).
        const int64_t origin = chosen.days >= 7 ? 4 : 0;
        // Counting from a fixed origin keeps ticks on the same days when lo moves: with lo 10 and
        // weekly steps, the first is 11, a Monday.
        int64_t first = static_cast<int64_t>(std::ceil((lo - origin) / chosen.days)) * chosen.days + origin;
        for (int k = 0; k < kMaxCalendarTicks && first + int64_t{chosen.days} * k <= hi; ++k)
            out.push_back(static_cast<double>(first + int64_t{chosen.days} * k));
        return out;
    }
    int64_t y;
    unsigned m, d;
    parser::civilFromDays(static_cast<int64_t>(std::floor(lo)), y, m, d);
    const int stepMonths = chosen.months > 0 ? chosen.months : chosen.years * 12;
    int64_t index = y * 12 + static_cast<int64_t>(m) - 1;
    // Rounds down to a whole step: from February 1970 with three-month steps it starts at January,
    // which may lie before lo, so the loop drops days below lo.
    index = (index / stepMonths) * stepMonths;
    for (int k = 0; k < kMaxCalendarTicks * 4 && static_cast<int>(out.size()) < kMaxCalendarTicks; ++k, index += stepMonths) {
        const int64_t yy = index / 12;
        const unsigned mm = static_cast<unsigned>(index % 12) + 1;
        const double day = static_cast<double>(parser::daysFromCivil(yy, mm, 1));
        if (day > hi) break;
        if (day >= lo) out.push_back(day);
    }
    return out;
}

}  // namespace

std::vector<double> calendarTicks(double lo, double hi, ValueUnit unit, int wanted) {
    if (unit == ValueUnit::Days) return dayTicks(lo, hi, wanted);
    std::vector<double> out;
    if (unit == ValueUnit::None || !(hi >= lo) || !std::isfinite(lo) || !std::isfinite(hi)) return out;
    static const double steps[] = {1, 5, 15, 30, 60, 300, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    double step = 0;
    for (double s : steps)
        if ((hi - lo) / s <= wanted) {
            step = s;
            break;
        }
    if (step == 0) {
        // Times of day have no months or years, so the step becomes whole days: ten days with 4
        // wanted gives three-day steps.
        if (unit == ValueUnit::SecondsOfDay) step = 86400 * std::ceil((hi - lo) / 86400 / wanted);
        else {
            for (double day : dayTicks(lo / 86400, hi / 86400, wanted)) out.push_back(day * 86400);
            return out;
        }
    }
    // The small allowance keeps a tick at lo when division lands just above a whole number. From
    // 5000 to 9000 with 5 wanted, the step is 900 and the first tick 5400.
    const double first = std::ceil(lo / step - 1e-9) * step;
    for (int k = 0; k < kMaxCalendarTicks && first + step * k <= hi + 1e-9; ++k) out.push_back(first + step * k);
    return out;
}

}  // namespace minihost::output::draw
