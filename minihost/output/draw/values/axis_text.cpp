#include "minihost/output/draw/values/axis_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <utility>

#include "minihost/data/formats.h"
#include "minihost/parser/tokenizer.h"
#include "minihost/support/text_util.h"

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

std::vector<std::tuple<std::string, std::string, std::size_t>> unknownValueFormats(const tmpl::Statement& graph) {
    std::vector<std::tuple<std::string, std::string, std::size_t>> out;
    std::function<void(const std::vector<tmpl::Item>&)> walk = [&](const std::vector<tmpl::Item>& items) {
        for (const tmpl::Item& item : items) {
            walk(item.value.items);
            const std::string_view name = item.name;
            constexpr std::string_view kEnding = "format";
            if (name.size() < kEnding.size() || !support::equalsCaseBlind(name.substr(name.size() - kEnding.size()), kEnding))
                continue;
            const tmpl::Value& v = item.value;
            if (v.kind != tmpl::ValueKind::Format && v.kind != tmpl::ValueKind::Identifier) continue;
            const auto parsed = data::parseFormatSpec(v.text);
            // Character formats ($CHAR8.) are not value formats of an axis: not named here.
            if (!parsed || parsed->name.empty() || parsed->name[0] == '$' || data::findFormat(parsed->name)) continue;
            if (std::any_of(out.begin(), out.end(), [&](const auto& o) { return std::get<0>(o) == v.text; })) continue;
            out.emplace_back(v.text, data::closestFormatName(parsed->name), item.offset);
        }
    };
    tmpl::forEachStatement(graph, [&](const tmpl::Statement& s) { walk(s.items); });
    return out;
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

bool timeOfDayFormat(const ValueFormat& f) {
    const data::FormatDef* def = f.empty() ? nullptr : data::findFormat(f.name);
    return def && (def->style == data::DateStyle::TimeOfDay || def->style == data::DateStyle::TimeAmPm);
}

std::string formattedValue(const ValueFormat& f, double v) {
    const data::FormatDef* def = data::findFormat(f.name);
    if (!def || def->kind != zor::kFormatNumeric) return {};
    const int width = f.width > 0 ? f.width : def->defaultWidth;
    const std::string s = data::formatNumber(def, width, f.decimals >= 0 ? f.decimals : def->defaultDecimals, v);
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string missingValueText() { return std::string(1, data::missingCharacter()); }

int decimalsOf(double v) {
    int decimals = 0;
    while (decimals < 12 && std::isfinite(v)) {
        const double scaled = v * std::pow(10.0, decimals);
        if (std::fabs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, std::fabs(scaled))) break;
        ++decimals;
    }
    return decimals;
}

std::vector<std::string> numberTickTexts(const std::vector<double>& values, int maxDecimals) {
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
    if (gap == 0) gap = largest > 0 ? largest : 1;
    // Decimals enough to tell ticks apart at their spacing.
    int decimals = 0;
    while (decimals < 12 && gap * std::pow(10.0, decimals) < 0.999999) ++decimals;
    // And enough to write each tick exactly (a tick list may hold finer values than its
    // spacing), up to the bound given.
    for (double v : sorted) decimals = std::max(decimals, decimalsOf(v));
    if (maxDecimals >= 0) decimals = std::min(decimals, maxDecimals);
    const bool scientific = largest >= 1e15 || (largest > 0 && largest < 1e-5) || decimals >= 12;
    for (double v : values) {
        char buffer[64];
        if (!std::isfinite(v)) {
            out.emplace_back(".");
            continue;
        }
        if (std::fabs(v) < gap * 1e-9) v = 0;
        if (scientific) {
            std::snprintf(buffer, sizeof buffer, "%g", v);
            out.emplace_back(buffer);
            continue;
        }
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
        std::string s = buffer;
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
        }
        if (s == "-0") s = "0";
        out.push_back(largest >= 10000 ? data::groupThousands(s) : s);
    }
    return out;
}

CalendarInterval calendarInterval(std::string_view name) {
    static constexpr std::pair<const char*, CalendarInterval> kNames[] = {
        {"SECOND", CalendarInterval::Second},       {"MINUTE", CalendarInterval::Minute},     {"HOUR", CalendarInterval::Hour},
        {"DAY", CalendarInterval::Day},             {"TENDAY", CalendarInterval::TenDay},     {"WEEK", CalendarInterval::Week},
        {"SEMIMONTH", CalendarInterval::SemiMonth}, {"MONTH", CalendarInterval::Month},       {"QUARTER", CalendarInterval::Quarter},
        {"SEMIYEAR", CalendarInterval::SemiYear},   {"YEAR", CalendarInterval::Year}};
    for (const auto& [text, interval] : kNames) {
        const std::string_view n(text);
        if (support::equalsCaseBlind(name, n))
            return interval;
    }
    return CalendarInterval::Auto;
}

namespace {

constexpr int kMaxCalendarTicks = 200;

// A step of days: `days` days from a day of the week (weeks), else `months` months (or years)
// with ticks on the given days of each month.
struct DayStep {
    int days = 0, months = 0;
    std::vector<unsigned> monthDays{1};
    double length() const { return days > 0 ? days : months * 30.44 / static_cast<double>(monthDays.size()); }
};

// Day ticks of one step between lo and hi.
std::vector<double> dayStepTicks(double lo, double hi, const DayStep& step) {
    std::vector<double> out;
    if (!(hi >= lo) || !std::isfinite(lo) || !std::isfinite(hi) || std::fabs(lo) > 1e9 || std::fabs(hi) > 1e9) return out;
    if (step.days > 0) {
        // Weeks start on Mondays (day 4 was one).
        const int64_t origin = step.days >= 7 ? 4 : 0;
        int64_t first = static_cast<int64_t>(std::ceil((lo - origin) / step.days)) * step.days + origin;
        for (int k = 0; k < kMaxCalendarTicks && first + int64_t{step.days} * k <= hi; ++k)
            out.push_back(static_cast<double>(first + int64_t{step.days} * k));
        return out;
    }
    int64_t y;
    unsigned m, d;
    parser::civilFromDays(static_cast<int64_t>(std::floor(lo)), y, m, d);
    int64_t index = y * 12 + static_cast<int64_t>(m) - 1;
    index = (index >= 0 ? index / step.months : (index - step.months + 1) / step.months) * step.months;
    for (int k = 0; k < kMaxCalendarTicks * 4 && static_cast<int>(out.size()) < kMaxCalendarTicks; ++k, index += step.months) {
        const int64_t yy = index >= 0 ? index / 12 : (index - 11) / 12;
        const unsigned mm = static_cast<unsigned>(index - yy * 12) + 1;
        const double start = static_cast<double>(parser::daysFromCivil(yy, mm, 1));
        if (start > hi) break;
        for (unsigned dd : step.monthDays) {
            const double day = start + dd - 1;
            if (day >= lo && day <= hi && static_cast<int>(out.size()) < kMaxCalendarTicks) out.push_back(day);
        }
    }
    return out;
}

// Ticks over a range of days: about `wanted` of them, or at the interval asked for.
std::vector<double> dayTicks(double lo, double hi, int wanted, CalendarInterval interval) {
    const double range = hi - lo;
    if (interval != CalendarInterval::Auto) {
        DayStep step;
        switch (interval) {
            case CalendarInterval::TenDay: step = {0, 1, {1, 11, 21}}; break;
            case CalendarInterval::Week: step.days = 7; break;
            case CalendarInterval::SemiMonth: step = {0, 1, {1, 16}}; break;
            case CalendarInterval::Month: step.months = 1; break;
            case CalendarInterval::Quarter: step.months = 3; break;
            case CalendarInterval::SemiYear: step.months = 6; break;
            case CalendarInterval::Year: step.months = 12; break;
            default: step.days = 1; break;  // a day is the finest step of a count of days
        }
        if (range / step.length() <= kMaxCalendarTicks) return dayStepTicks(lo, hi, step);
    }
    static const DayStep steps[] = {{1, 0},   {2, 0},   {7, 0},   {14, 0},   {0, 1},    {0, 2},    {0, 3},     {0, 6},    {0, 12},
                                    {0, 24},  {0, 60},  {0, 120}, {0, 240},  {0, 600},  {0, 1200}, {0, 2400},  {0, 6000}, {0, 12000}};
    std::size_t chosen = std::size(steps) - 1;
    for (std::size_t i = 0; i < std::size(steps); ++i)
        if (range / steps[i].length() <= wanted) {
            chosen = i;
            break;
        }
    std::vector<double> out = dayStepTicks(lo, hi, steps[chosen]);
    // Too few ticks to read the axis by (15 days by weeks): a finer step, if not too many.
    while (out.size() < 3 && chosen > 0) {
        std::vector<double> finer = dayStepTicks(lo, hi, steps[--chosen]);
        if (finer.size() > static_cast<std::size_t>(2 * std::max(wanted, 1))) break;
        out = std::move(finer);
    }
    return out;
}

}  // namespace

std::vector<double> calendarTicks(double lo, double hi, ValueUnit unit, int wanted, CalendarInterval interval) {
    if (unit == ValueUnit::Days) return dayTicks(lo, hi, wanted, interval);
    std::vector<double> out;
    if (unit == ValueUnit::None || !(hi >= lo) || !std::isfinite(lo) || !std::isfinite(hi)) return out;
    const auto stepTicks = [&](double step) {
        const double first = std::ceil(lo / step - 1e-9) * step;
        for (int k = 0; k < kMaxCalendarTicks && first + step * k <= hi + 1e-9; ++k) out.push_back(first + step * k);
        return out;
    };
    // An interval asked for: seconds, minutes and hours step by their length; days and longer
    // steps of datetimes as of days; a time of day takes nothing longer than a day.
    const double given = interval == CalendarInterval::Second ? 1
                         : interval == CalendarInterval::Minute ? 60
                         : interval == CalendarInterval::Hour ? 3600
                         : interval != CalendarInterval::Auto && unit == ValueUnit::SecondsOfDay ? 86400
                                                                                                  : 0;
    if (given > 0 && (hi - lo) / given <= kMaxCalendarTicks) return stepTicks(given);
    if (given == 0 && interval != CalendarInterval::Auto && unit == ValueUnit::Seconds) {
        for (double day : dayTicks(lo / 86400, hi / 86400, wanted, interval)) out.push_back(day * 86400);
        return out;
    }
    static const double steps[] = {1, 5, 15, 30, 60, 300, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    double step = 0;
    for (double s : steps)
        if ((hi - lo) / s <= wanted) {
            step = s;
            break;
        }
    if (step == 0) {
        if (unit == ValueUnit::SecondsOfDay) step = 86400 * std::ceil((hi - lo) / 86400 / wanted);
        else {
            for (double day : dayTicks(lo / 86400, hi / 86400, wanted, CalendarInterval::Auto)) out.push_back(day * 86400);
            return out;
        }
    }
    return stepTicks(step);
}

}  // namespace minihost::output::draw
