/*
 * Turns numbers, dates, times and text into fixed-width strings, driven by the static table
 * kFormats, whose rows give each name its form, unit, default width and, for some, a style. A
 * format text such as "DATE9." is split by parseFormatSpec, its name is looked up by findFormat,
 * and the row goes with a value to formatNumber or formatText; formatForDisplay does the last two
 * steps for one table cell. formatNumber hands plain numbers to bestText, fixedText or
 * groupedText, and the rest to dateValueText, which passes rows with their own style to
 * styledText. The date and time writers return an empty string for what they cannot show, and
 * formatNumber turns that into asterisks. The only state that changes is the missing character.
 */
#include "minihost/data/formats.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <tuple>
#include <vector>

#include "zor/spelling.h"

namespace minihost::data {

using support::equalsCaseBlind;
using support::trimBlanks;
using support::trimTrailingBlanks;
using support::upperCase;

// "-1234567.5" -> "-1,234,567.5".
std::string groupThousands(const std::string& s) {
    // A leading minus is kept out of the grouping, so "-123" does not become "-,123".
    const size_t start = !s.empty() && s[0] == '-' ? 1 : 0;
    size_t end = s.find('.');
    if (end == std::string::npos) end = s.size();
    std::string out = s.substr(0, start);
    for (size_t i = start; i < end; ++i) {
        // The count runs from the decimal point backwards: a comma goes in wherever a multiple of
        // three digits is left. In "1234567" the digits 2 and 5 have 6 and 3 left, giving
        // "1,234,567".
        if (i > start && (end - i) % 3 == 0) out += ',';
        out += s[i];
    }
    return out + s.substr(end);
}

namespace {

using F = FormForm;
using U = FormUnit;
using S = DateStyle;
constexpr int32_t N = zor::kFormatNumeric;

// Every format the host knows. Date and time names outside the main ones take the default width
// of their class (day: DATE, DATETIME or TIME by unit; month: MONYY; quarter: 2024Q1; year:
// YEAR) and write their own form (DateStyle), or, without one, the form of their class.
constexpr FormatDef kFormats[] = {
    {"$", F::Character, U::None, 8, 0, zor::kFormatCharacter},
    {"BEST", F::Best, U::None, 12, 0, N},
    {"F", F::Fixed, U::None, 8, 0, N},
    {"PERCENTN", F::PercentN, U::None, 6, 0, N},
    {"COMMA", F::Comma, U::None, 6, 0, N},
    {"DOLLAR", F::Dollar, U::None, 6, 0, N},
    {"DATE", F::Date, U::Days, 9, 0, N},
    {"DATETIME", F::DateTime, U::Seconds, 18, 0, N},
    {"TIME", F::Time, U::SecondsOfDay, 8, 0, N},
    {"YYMMDD", F::YyMmDd, U::Days, 10, 0, N},
    {"MONYY", F::MonYy, U::Days, 7, 0, N},
    {"QTR", F::Quarter, U::Days, 1, 0, N},
    {"YEAR", F::Year, U::Days, 4, 0, N},
    // Day class: each writes its own form (below), in the width of its class.
    {"DAY", F::Date, U::Days, 9, 0, N, S::DayOfMonth},
    {"DDMMYY", F::Date, U::Days, 9, 0, N, S::DayMonthYear, '/'},
    {"DOWNAME", F::Date, U::Days, 9, 0, N, S::WeekdayName},
    {"DTDATE", F::DateTime, U::Seconds, 18, 0, N, S::DatePart},
    {"DTWKDATX", F::DateTime, U::Seconds, 18, 0, N, S::WeekDateX},
    {"HHMM", F::Time, U::SecondsOfDay, 8, 0, N, S::HourMinute},
    {"HOUR", F::Time, U::SecondsOfDay, 8, 0, N, S::Hour},
    {"JULDAY", F::Date, U::Days, 9, 0, N, S::DayOfYear},
    {"JULIAN", F::Date, U::Days, 9, 0, N, S::Julian},
    {"MMDDYY", F::Date, U::Days, 9, 0, N, S::MonthDayYear, '/'},
    {"MMDDYYS", F::Date, U::Days, 9, 0, N, S::MonthDayYear, '/'},
    {"MMSS", F::Time, U::SecondsOfDay, 8, 0, N, S::MinuteSecond},
    {"NENGO", F::Date, U::Days, 9, 0, N, S::EraDate},
    {"TIMEAMPM", F::Time, U::SecondsOfDay, 8, 0, N, S::TimeAmPm},
    {"TOD", F::Time, U::SecondsOfDay, 8, 0, N, S::TimeOfDay},
    {"WEEKDATE", F::Date, U::Days, 9, 0, N, S::WeekDate},
    {"WEEKDATX", F::Date, U::Days, 9, 0, N, S::WeekDateX},
    {"WEEKDAY", F::Date, U::Days, 9, 0, N, S::WeekdayNumber},
    {"WORDDATE", F::Date, U::Days, 9, 0, N, S::WordDate},
    {"WORDDATX", F::Date, U::Days, 9, 0, N, S::WordDateX},
    // European and national-language names write the English forms of their kind (the host has
    // no other language): EURDFDE writes the day, month and year as DATE does, EURFDT a date-time
    // as DATETIME does, EURDFMY the month and year as MONYY does.
    {"EURDFDD", F::Date, U::Days, 9, 0, N, S::DayMonthYear, '.'},
    {"EURDFDE", F::Date, U::Days, 9, 0, N},
    {"EURDFDN", F::Date, U::Days, 9, 0, N, S::WeekdayNumber},
    {"EURFDT", F::DateTime, U::Seconds, 18, 0, N},
    {"EURDFDWN", F::Date, U::Days, 9, 0, N, S::WeekdayName},
    {"EURDFWDX", F::Date, U::Days, 9, 0, N, S::WordDateX},
    {"EURDFWKX", F::Date, U::Days, 9, 0, N, S::WeekDateX},
    {"NLDATE", F::Date, U::Days, 9, 0, N, S::WordDate},
    {"NLDATEMN", F::Date, U::Days, 9, 0, N, S::MonthName},
    {"NLDATEW", F::Date, U::Days, 9, 0, N, S::WeekDate},
    {"NLDATEWN", F::Date, U::Days, 9, 0, N, S::WeekdayName},
    {"NLDATM", F::DateTime, U::Seconds, 18, 0, N, S::WordDateTime},
    {"NLDATMAP", F::DateTime, U::Seconds, 18, 0, N, S::WordDateTimeAmPm},
    {"NLDATMTM", F::DateTime, U::Seconds, 18, 0, N, S::TimeOfDay},
    {"NLDATMW", F::DateTime, U::Seconds, 18, 0, N, S::WeekDate},
    {"NLTIME", F::Time, U::SecondsOfDay, 8, 0, N, S::TimeOfDay},
    {"NLTIMAP", F::Time, U::SecondsOfDay, 8, 0, N, S::TimeAmPm},
    // month class (DTMONYY: the month and year of a date-time, as MONYY writes them)
    {"DTMONYY", F::MonYy, U::Seconds, 7, 0, N},
    {"MMYY", F::MonYy, U::Days, 7, 0, N, S::MonthYear, 'M'},
    {"MMYYC", F::MonYy, U::Days, 7, 0, N, S::MonthYear, ':'},
    {"MMYYD", F::MonYy, U::Days, 7, 0, N, S::MonthYear, '-'},
    {"MMYYN", F::MonYy, U::Days, 7, 0, N, S::MonthYear},
    {"MMYYP", F::MonYy, U::Days, 7, 0, N, S::MonthYear, '.'},
    {"MMYYS", F::MonYy, U::Days, 7, 0, N, S::MonthYear, '/'},
    {"MONNAME", F::MonYy, U::Days, 7, 0, N, S::MonthName},
    {"MONTH", F::MonYy, U::Days, 7, 0, N, S::MonthNumber},
    {"YYMM", F::MonYy, U::Days, 7, 0, N, S::YearMonth, 'M'},
    {"YYMMC", F::MonYy, U::Days, 7, 0, N, S::YearMonth, ':'},
    {"YYMMD", F::MonYy, U::Days, 7, 0, N, S::YearMonth, '-'},
    {"YYMMN", F::MonYy, U::Days, 7, 0, N, S::YearMonth},
    {"YYMMP", F::MonYy, U::Days, 7, 0, N, S::YearMonth, '.'},
    {"YYMMS", F::MonYy, U::Days, 7, 0, N, S::YearMonth, '/'},
    {"YYMON", F::MonYy, U::Days, 7, 0, N, S::YearMonthName},
    {"EURDFMN", F::MonYy, U::Days, 7, 0, N, S::MonthName},
    {"EURDFMY", F::MonYy, U::Days, 7, 0, N},
    // quarter class
    {"DTYYQC", F::YearQuarter, U::Seconds, 6, 0, N, S::YearQuarter, ':'},
    {"QTRR", F::YearQuarter, U::Days, 6, 0, N, S::QuarterRoman},
    {"YYQ", F::YearQuarter, U::Days, 6, 0, N, S::YearQuarter, 'Q'},
    {"YYQC", F::YearQuarter, U::Days, 6, 0, N, S::YearQuarter, ':'},
    {"YYQD", F::YearQuarter, U::Days, 6, 0, N, S::YearQuarter, '-'},
    {"YYQN", F::YearQuarter, U::Days, 6, 0, N, S::YearQuarter},
    {"YYQP", F::YearQuarter, U::Days, 6, 0, N, S::YearQuarter, '.'},
    {"YYQR", F::YearQuarter, U::Days, 6, 0, N, S::YearQuarterRoman, 'Q'},
    {"YYQRC", F::YearQuarter, U::Days, 6, 0, N, S::YearQuarterRoman, ':'},
    {"YYQRD", F::YearQuarter, U::Days, 6, 0, N, S::YearQuarterRoman, '-'},
    {"YYQRN", F::YearQuarter, U::Days, 6, 0, N, S::YearQuarterRoman},
    {"YYQRP", F::YearQuarter, U::Days, 6, 0, N, S::YearQuarterRoman, '.'},
    {"YYQRS", F::YearQuarter, U::Days, 6, 0, N, S::YearQuarterRoman, '/'},
    {"YYQS", F::YearQuarter, U::Days, 6, 0, N, S::YearQuarter, '/'},
    // year class (DTYEAR: the year of a date-time)
    {"DTYEAR", F::Year, U::Seconds, 4, 0, N},
};

// Written by setMissingCharacter and read by missingCharacter, which prefers a non-empty MISSING
// option while a program run is open.
char gMissingCharacter = '.';

constexpr const char* kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// A calendar date. The year is 64 bits wide because dateValueText lets day counts up to 1e13
// through, which is about 27 billion years; the writers then turn away years outside 0 to 9999.
struct Civil {
    int64_t year;
    int month;  // 1..12
    int day;    // 1..31
};

// Day number (0 = 1970-01-01) to the proleptic Gregorian calendar.
Civil civilFromDays(int64_t z) {
    // Moves day 0 to 1 March of year 0. With years starting in March the leap day is the last day
    // of the year, so the month arithmetic below needs no leap-year case.
    z += 719468;
    // The calendar repeats every 400 years, or 146097 days. Integer division truncates towards
    // zero, so negative counts are shifted first to round down; this keeps doe within 0..146096
    // for dates before the shifted origin too.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out of the day count before dividing by 365. For 1970-01-01, doe is
    // 135080, and (135080 - 92 + 3 - 0) / 365 gives year 369 of its era.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // From March on, each run of five months has 153 days, so this linear formula finds the month,
    // 0 being March. Day 306 of the shifted year gives (1530 + 2) / 153 = 10, which is January.
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the shifted year but belong to the next calendar year, hence the
    // added 1: 369 + 4 * 400 + 1 = 1970.
    return {yoe + era * 400 + (month <= 2), month, day};
}

// Fills a field whose value cannot be shown. FormattedLevelIndex recognises such all-star texts
// and keeps their values apart.
std::string stars(int width) { return std::string(static_cast<size_t>(width), '*'); }

// Text that is too long is replaced by stars, never cut, because a number with digits missing
// would read as a different number.
std::string rightAlign(const std::string& s, int width) {
    if (static_cast<int>(s.size()) > width) return stars(width);
    return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

// Formats one double with a precision passed through "*", so fmt must take exactly an int and then
// a double.
std::string printf1(const char* fmt, int a, double v) {
    char buf[400];
    int n = std::snprintf(buf, sizeof buf, fmt, a, v);
    if (n < 0) return {};
    // snprintf returns the length it wanted, not what it stored, so the count is capped at what
    // the buffer holds.
    return std::string(buf, static_cast<size_t>(std::min<int>(n, sizeof buf - 1)));
}

// "1.5e-07" -> "1.5E-7", "1e+20" -> "1E20".
std::string tidyExponent(std::string s) {
    auto e = s.find('e');
    if (e == std::string::npos) return s;
    std::string mantissa = s.substr(0, e);
    std::string exponent = s.substr(e + 1);
    bool negative = !exponent.empty() && exponent[0] == '-';
    // Skips the sign and then the leading zeros, but the loop stops before the last digit so that
    // the exponent is never left empty.
    size_t i = (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) ? 1 : 0;
    while (i + 1 < exponent.size() && exponent[i] == '0') ++i;
    return mantissa + "E" + (negative ? "-" : "") + exponent.substr(i);
}

// Writes the most precise text that fits: whole numbers in full where possible, otherwise as many
// significant digits as the width allows. Infinities and NaN also come here, from fixedText and
// groupedText, and take the text printf gives them.
std::string bestText(double v, int width) {
    // Also catches negative zero, which would otherwise print as "-0".
    if (v == 0) return "0";
    if (v == std::floor(v) && std::fabs(v) < 1e16) {
        std::string s = printf1("%.*f", 0, v);
        if (static_cast<int>(s.size()) <= width) return s;
    }
    // Drops one significant digit at a time, starting at no more than 17, which is enough to
    // identify any double. 1234567 in width 5 fails as "1.2346E6", "1.235E6" and "1.23E6" and is
    // written as "1.2E6". The length has to be measured on each pass, since sign, point and
    // exponent take room too.
    for (int p = std::min(width, 17); p >= 1; --p) {
        std::string s = tidyExponent(printf1("%.*g", p, v));
        if (static_cast<int>(s.size()) <= width) return s;
    }
    return stars(width);
}

// Rounds half away from zero at d decimals, as values are shown (printf alone rounds ties to even).
double roundHalfAway(double v, int d) {
    double scale = std::pow(10.0, d);
    double scaled = v * scale;
    // Near 1e15 a double has only about three bits left for a fraction, so scaling gains nothing;
    // the value goes back as it came and printf rounds it. A product that overflowed to infinity
    // takes the same way out. Below the limit, 0.125 at two decimals becomes 12.5, then 13, then
    // 0.13.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 1e15) return v;
    return std::round(scaled) / scale;
}

// Writes v with a fixed number of decimals, giving up those decimals before giving up the value:
// 123456.789 with three decimals needs 10 characters, so in width 8 bestText writes "123456.8".
std::string fixedText(double v, int width, int decimals) {
    if (!std::isfinite(v)) return bestText(v, width);
    decimals = std::clamp(decimals, 0, 99);
    std::string s = printf1("%.*f", decimals, roundHalfAway(v, decimals));
    // The sign is removed after rounding, because a value such as -0.004 at two decimals only
    // becomes zero there.
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);  // no "-0.00"
    if (static_cast<int>(s.size()) <= width) return s;
    return bestText(v, width);
}

// A grouped number, with a dollar sign after any minus sign when asked. What does not fit the
// width drops the commas, then the dollar sign, then is written as F w.d writes it.
std::string groupedText(double v, int width, int decimals, bool dollar) {
    if (!std::isfinite(v)) return bestText(v, width);
    decimals = std::clamp(decimals, 0, 99);
    std::string plain = printf1("%.*f", decimals, roundHalfAway(v, decimals));
    if (plain.find_first_not_of("-0.") == std::string::npos && plain[0] == '-') plain.erase(0, 1);  // no "-0.00"
    const auto withDollar = [&](const std::string& number) {
        return number[0] == '-' ? "-$" + number.substr(1) : "$" + number;
    };
    std::vector<std::string> tries;
    if (dollar) tries = {withDollar(groupThousands(plain)), withDollar(plain)};
    else tries = {groupThousands(plain)};
    for (const std::string& s : tries)
        if (static_cast<int>(s.size()) <= width) return s;
    return fixedText(v, width, decimals);
}

// The last two digits of v, zero-padded: 2024 gives "24" and 5 gives "05". Adding 100 before the
// second remainder keeps the result within 0..99 for negative input.
std::string two(int64_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", static_cast<int>(((v % 100) + 100) % 100));
    return b;
}

// A year in four digits (0582), zero-padded like the other parts of a date.
std::string fourDigits(int64_t year) {
    char b[8];
    std::snprintf(b, sizeof b, "%04d", static_cast<int>(year));
    return b;
}

// Four digits from width 4 on, two digits in width 2 or 3, and an empty string for a narrower
// field or a year outside 0..9999.
std::string yearText(int64_t year, int width) {
    if (year < 0 || year > 9999) return {};
    if (width >= 4) return fourDigits(year);
    if (width >= 2) return two(year);
    return {};
}

// "h:mm:ss[.ddd]" for a count of seconds (negative with a sign), shortened to "h:mm" when
// the width needs it.
std::string timeText(double seconds, int width, int decimals) {
    bool negative = seconds < 0;
    double a = std::fabs(seconds);
    int64_t whole = static_cast<int64_t>(std::floor(a));
    int64_t h = whole / 3600, m = (whole / 60) % 60, s = whole % 60;
    std::string hm(negative ? "-" : "");
    hm += std::to_string(h);
    hm += ':';
    hm += two(m);
    std::string full = hm + ":" + two(s);
    if (decimals > 0) {
        std::string frac = printf1("%.*f", decimals, roundHalfAway(a - static_cast<double>(whole), decimals));
        std::string withFraction = full + frac.substr(frac.find('.'));
        // The fraction is rounded separately from the whole seconds. If it rounds up to 1, its
        // first digit is no longer 0 and the time is written without a fraction, since the carry
        // has not been added to the seconds.
        if (static_cast<int>(withFraction.size()) <= width && frac[0] == '0') return withFraction;
    }
    if (static_cast<int>(full.size()) <= width) return full;
    if (static_cast<int>(hm.size()) <= width) return hm;
    return {};
}

// Width 9 gives "15JAN2024", width 7 "15JAN24" and width 5 "15JAN"; anything narrower is empty.
// Also used for the date part of date-times, by dateTimeText and by the DatePart style.
std::string dateText(const Civil& c, int width) {
    if (c.year < 0 || c.year > 9999) return {};
    std::string dd = two(c.day), mon = kMonths[c.month - 1];
    if (width >= 9) return dd + mon + fourDigits(c.year);
    if (width >= 7) return dd + mon + two(c.year);
    if (width >= 5) return dd + mon;
    return {};
}

std::string dateTimeText(double seconds, int width, int decimals) {
    // Rounding down, not towards zero, puts moments before 1970 on the right day: -1 second is day
    // -1 with 86399 seconds gone, so 31DEC1969:23:59:59.
    double days = std::floor(seconds / 86400.0);
    Civil c = civilFromDays(static_cast<int64_t>(days));
    if (c.year < 0 || c.year > 9999) return {};
    const auto ofDay = static_cast<int64_t>(std::floor(seconds - days * 86400.0));
    std::string hm = two(ofDay / 3600) + ":" + two((ofDay / 60) % 60);
    std::string hms = hm + ":" + two(ofDay % 60);
    if (decimals > 0) {
        std::string frac = printf1("%.*f", decimals, seconds - std::floor(seconds));
        // Drops the leading "0" and keeps ".ddd". A fraction that rounded up to 1 is left off, as
        // in timeText.
        if (frac[0] == '0') hms += frac.substr(1);
    }
    const std::string dd = two(c.day) + kMonths[c.month - 1];
    // The longest of: four-digit year with seconds, two-digit year with seconds, then the same
    // without seconds.
    for (const std::string* time : {&hms, &hm})
        for (std::string date : {dd + fourDigits(c.year), dd + two(c.year)}) {
            std::string s = date + ":" + *time;
            if (static_cast<int>(s.size()) <= width) return s;
        }
    // Too narrow for a time of day: the date part, as DATE of that width writes it.
    return dateText(c, width);
}

constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The longest text that fits the width; "" when none does.
std::string longestFitting(std::initializer_list<std::string> forms, int width) {
    for (const std::string& s : forms)
        if (!s.empty() && static_cast<int>(s.size()) <= width) return s;
    return {};
}

// The clamp keeps the index inside the four-entry table.
std::string roman(int quarter) {
    static constexpr const char* kRoman[4] = {"I", "II", "III", "IV"};
    return kRoman[std::clamp(quarter, 1, 4) - 1];
}

// The era a day falls in; nullptr before the first.
const EraStart* eraOf(const Civil& c) {
    const EraStart* found = nullptr;
    for (const EraStart& e : kEras)
        if (std::tie(c.year, c.month, c.day) >= std::tuple<int64_t, int, int>(e.year, e.month, e.day)) found = &e;
    return found;
}

// A value in a date or time format's own style (not Class), in at most `width` characters; ""
// when it does not fit.
std::string styledText(const FormatDef& f, double value, int width) {
    const double seconds = f.unit == U::Days ? value * 86400.0 : value;
    // A time of day has no date and is placed on day 0, so that the calendar parts below are still
    // defined.
    const double days = f.unit == U::Seconds ? std::floor(value / 86400.0) : f.unit == U::Days ? std::floor(value) : 0.0;
    const Civil c = civilFromDays(static_cast<int64_t>(days));
    // Must come before fourDigits below, which relies on the range.
    if (c.year < 0 || c.year > 9999) return {};
    const std::string dd = two(c.day), mm = two(c.month), yyyy = fourDigits(c.year), yy = two(c.year);
    const std::string sep = f.separator ? std::string(1, f.separator) : std::string();
    // Sunday is 1; day 0 (1 January 1970) was a Thursday.
    const int weekday = static_cast<int>(((static_cast<int64_t>(days) + 4) % 7 + 7) % 7);
    const std::string dayName = kDayNames[weekday], dayShort = dayName.substr(0, 3);
    const std::string month = kMonthNames[c.month - 1], monthShort = month.substr(0, 3);
    const std::string day = std::to_string(c.day);
    static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (c.year % 4 == 0 && c.year % 100 != 0) || c.year % 400 == 0;
    // kBefore counts the days before each month in a common year, and the leap day is added only
    // from March on: 1 March 2024 is 59 + 1 + 1 = 61.
    const int dayOfYear = kBefore[c.month - 1] + c.day + (leap && c.month > 2 ? 1 : 0);
    char julianDay[8];
    // Three digits are needed because the Julian style joins the day to the year with no
    // separator: 15 January 2024 is 2024015.
    std::snprintf(julianDay, sizeof julianDay, "%03d", dayOfYear);
    const int quarter = (c.month - 1) / 3 + 1;
    // Times: whole seconds since midnight, or since the start of the count for MMSS.
    const double ofDay = seconds - std::floor(seconds / 86400.0) * 86400.0;
    const auto whole = static_cast<int64_t>(std::floor(ofDay));
    const int64_t h = whole / 3600, mi = (whole / 60) % 60, se = whole % 60;
    switch (f.style) {
        case S::Class: return {};
        case S::DayMonthYear:
        case S::MonthDayYear: {
            const std::string first = f.style == S::DayMonthYear ? dd : mm, second = f.style == S::DayMonthYear ? mm : dd;
            // The form without separators comes before day and month alone: in width 6 the year is
            // kept and the separators go, "150124" rather than "15/01".
            return longestFitting({first + sep + second + sep + yyyy, first + sep + second + sep + yy, first + second + yy,
                                   first + sep + second, first},
                                  width);
        }
        case S::DayOfMonth: return longestFitting({day}, width);
        case S::WeekdayNumber: return longestFitting({std::to_string(weekday + 1)}, width);
        // Names are cut to the width instead of being dropped, but not below three letters:
        // "Monday" in width 4 is "Mond".
        case S::WeekdayName: return width >= 3 ? dayName.substr(0, static_cast<std::size_t>(width)) : std::string();
        case S::WeekDate:
            return longestFitting({dayName + ", " + month + " " + day + ", " + yyyy, dayName + ", " + monthShort + " " + day + ", " + yyyy,
                                   dayShort + ", " + monthShort + " " + day + ", " + yyyy, dayShort + ", " + monthShort + " " + day + ", " + yy,
                                   dayName, dayShort},
                                  width);
        case S::WeekDateX:
            return longestFitting({dayName + ", " + day + " " + month + " " + yyyy, dayName + ", " + day + " " + monthShort + " " + yyyy,
                                   dayShort + ", " + day + " " + monthShort + " " + yyyy, dayShort + ", " + day + " " + monthShort + " " + yy,
                                   dayName, dayShort},
                                  width);
        case S::WordDate:
            return longestFitting({month + " " + day + ", " + yyyy, monthShort + " " + day + ", " + yyyy, month, monthShort}, width);
        case S::WordDateX:
            return longestFitting({day + " " + month + " " + yyyy, day + " " + monthShort + " " + yyyy, day + " " + monthShort}, width);
        case S::MonthName: return width >= 3 ? month.substr(0, static_cast<std::size_t>(width)) : std::string();
        case S::MonthNumber: return longestFitting({std::to_string(c.month)}, width);
        case S::MonthYear: return longestFitting({mm + sep + yyyy, mm + sep + yy}, width);
        case S::YearMonth: return longestFitting({yyyy + sep + mm, yy + sep + mm}, width);
        case S::YearMonthName: return longestFitting({yyyy + kMonths[c.month - 1], yy + kMonths[c.month - 1]}, width);
        case S::YearQuarter:
            return longestFitting({yyyy + sep + std::to_string(quarter), yy + sep + std::to_string(quarter)}, width);
        case S::YearQuarterRoman: return longestFitting({yyyy + sep + roman(quarter), yy + sep + roman(quarter)}, width);
        case S::QuarterRoman: return longestFitting({roman(quarter)}, width);
        case S::Julian: return longestFitting({yyyy + julianDay, yy + julianDay}, width);
        case S::DayOfYear: return longestFitting({std::to_string(dayOfYear)}, width);
        case S::DatePart: return dateText(c, width);
        case S::TimeOfDay: return longestFitting({two(h) + ":" + two(mi) + ":" + two(se), two(h) + ":" + two(mi), two(h)}, width);
        case S::HourMinute:
        case S::Hour: {
            // A time counts its hours on past a day; a date-time's are those of its day.
            if (value < 0) return {};
            // For a time of 90000 seconds this gives 25, where h, already reduced to the day,
            // would give 1.
            const int64_t hours = f.unit == U::SecondsOfDay ? static_cast<int64_t>(std::floor(value)) / 3600 : h;
            if (f.style == S::Hour) return longestFitting({std::to_string(hours)}, width);
            return longestFitting({std::to_string(hours) + ":" + two(mi)}, width);
        }
        case S::MinuteSecond: {
            if (value < 0) return {};
            // Minutes are counted from the whole value and not from the time of day, so 30600
            // seconds is "510:00".
            const auto all = static_cast<int64_t>(std::floor(value));
            return longestFitting({std::to_string(all / 60) + ":" + two(all % 60)}, width);
        }
        case S::TimeAmPm: {
            const std::string half = h < 12 ? " AM" : " PM";
            // Hours 0 and 12 both show as 12, and hour 13 as 1.
            const std::string hour = std::to_string(h % 12 == 0 ? 12 : h % 12);
            return longestFitting({hour + ":" + two(mi) + ":" + two(se) + half, hour + ":" + two(mi) + half, hour + half, hour}, width);
        }
        case S::EraDate: {
            const EraStart* era = eraOf(c);
            if (era == nullptr) return {};
            // The first year of an era is year 1, hence the added 1: 2024 in the era that starts
            // in 2019 is 06. Width 10 gives "R.06/01/15" and width 9 drops the point.
            const std::string e(1, era->letter), ey = two(c.year - era->year + 1);
            return longestFitting({e + "." + ey + "/" + mm + "/" + dd, e + ey + "/" + mm + "/" + dd, e + ey + mm + dd, e + ey}, width);
        }
        case S::WordDateTime: {
            const std::string date = month + " " + day + ", " + yyyy, shortDate = monthShort + " " + day + ", " + yyyy;
            const std::string hm = two(h) + ":" + two(mi), hms = hm + ":" + two(se);
            return longestFitting({date + " " + hms, shortDate + " " + hms, shortDate + " " + hm, shortDate}, width);
        }
        case S::WordDateTimeAmPm: {
            const std::string date = month + " " + day + ", " + yyyy, shortDate = monthShort + " " + day + ", " + yyyy;
            const std::string half = h < 12 ? " AM" : " PM";
            const std::string hour = std::to_string(h % 12 == 0 ? 12 : h % 12);
            const std::string hm = hour + ":" + two(mi), hms = hm + ":" + two(se);
            return longestFitting({date + " " + hms + half, shortDate + " " + hms + half, shortDate + " " + hm + half,
                                   shortDate + " " + hour + half, shortDate},
                                  width);
        }
    }
    return {};
}

// Chooses the writer for a date or time row. The order matters: a row with its own style must
// leave before its form is looked at, because its form only names the class it belongs to.
std::string dateValueText(const FormatDef& f, double value, int width, int decimals) {
    // Checked before any conversion to int64_t, which is undefined for NaN, infinity or a value
    // out of range. Even 1e13 days times 86400 is 8.64e17 seconds, which still fits.
    if (!std::isfinite(value) || std::fabs(value) > 1e13) return {};
    if (f.style != S::Class) return styledText(f, value, width);
    if (f.form == F::Time) return timeText(value, width, decimals);
    if (f.form == F::DateTime) {
        double seconds = f.unit == U::Days ? value * 86400.0 : value;
        return dateTimeText(seconds, width, decimals);
    }
    // Rows such as DTMONYY and DTYEAR count seconds but need only the date. The floor on the next
    // line then keeps moments before 1970 on their own day.
    double days = f.unit == U::Seconds ? value / 86400.0 : f.unit == U::SecondsOfDay ? 0.0 : value;
    Civil c = civilFromDays(static_cast<int64_t>(std::floor(days)));
    switch (f.form) {
    case F::Date:
        return dateText(c, width);
    case F::YyMmDd:
        if (c.year < 0 || c.year > 9999) return {};
        if (width >= 10) return fourDigits(c.year) + "-" + two(c.month) + "-" + two(c.day);
        if (width >= 8) return two(c.year) + "-" + two(c.month) + "-" + two(c.day);
        if (width >= 6) return two(c.year) + two(c.month) + two(c.day);
        return {};
    case F::MonYy: {
        if (width < 5) return {};
        // Three letters and a four-digit year need width 7; widths 5 and 6 get two digits,
        // "JAN24". An empty year text means the year is out of range, and the month is then left
        // out too.
        std::string y = yearText(c.year, width >= 7 ? 4 : 2);
        return y.empty() ? y : kMonths[c.month - 1] + y;
    }
    case F::Quarter:
        return std::to_string((c.month - 1) / 3 + 1);
    case F::Year:
        return yearText(c.year, width);
    case F::YearQuarter: {
        if (width < 4) return {};
        std::string y = yearText(c.year, width >= 6 ? 4 : 2);
        return y.empty() ? y : y + "Q" + std::to_string((c.month - 1) / 3 + 1);
    }
    default:
        return {};
    }
}

}  // namespace

// A linear search that returns a pointer into kFormats, valid for the whole run and not owned by
// the caller. An empty or blank name finds nothing.
const FormatDef* findFormat(std::string_view name) {
    name = trimTrailingBlanks(name);
    if (name.empty()) return nullptr;
    for (const auto& f : kFormats)
        if (equalsCaseBlind(name, f.name)) return &f;
    return nullptr;
}

std::vector<std::string> formatNames() {
    std::vector<std::string> names;
    for (const auto& f : kFormats) names.emplace_back(f.name);
    return names;
}

// Leaves one-character names out of the candidates.
std::string closestFormatName(std::string_view name) {
    std::vector<std::string_view> names;
    for (const auto& f : kFormats)
        if (std::string_view(f.name).size() > 1) names.emplace_back(f.name);  // not "$" or "F"
    return zor::spelling::closestWord(name, names);
}

// Starts with a full stop and a blank so that it can be appended straight to a message, and is
// empty when there is nothing to suggest.
std::string closeFormatName(std::string_view name) {
    const std::string close = closestFormatName(name);
    return close.empty() ? std::string() : ". Did you mean " + close + "?";
}

// Reads from left to right: an optional "$", letters and underscores, a width, then a point with
// optional decimals. A name ends at its first digit, so "MMDDYY10." is MMDDYY with width 10, and
// "$CHAR5." is the name $CHAR with width 5.
std::optional<FormatSpec> parseFormatSpec(std::string_view text) {
    text = trimBlanks(text);
    FormatSpec parsedFormat;
    size_t i = 0;
    if (i < text.size() && text[i] == '$') parsedFormat.name = "$", ++i;
    size_t nameStart = i;
    while (i < text.size() && (std::isalpha(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
    std::string letters = upperCase(text.substr(nameStart, i - nameStart));
    if (!letters.empty()) parsedFormat.name = parsedFormat.name == "$" ? "$" + letters : letters;
    // Digits into out; false when the number does not fit an int16.
    auto readNumber = [&](int16_t& out) {
        int value = 0;
        // Stops as soon as the value passes 32767, so it reaches at most 327679 and int cannot
        // overflow however many digits follow. With no digits the result is 0 and counts as
        // success.
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value <= 32767)
            value = value * 10 + (text[i++] - '0');
        if (value > 32767) return false;
        out = static_cast<int16_t>(value);
        return true;
    };
    size_t widthStart = i;
    if (!readNumber(parsedFormat.width)) return std::nullopt;
    // Tells an absent width from a written 0, which the number alone cannot do.
    bool hasWidth = i > widthStart;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!readNumber(parsedFormat.decimals)) return std::nullopt;
    }
    // Anything left over makes the whole text invalid, as in "DATE9.x".
    if (i != text.size()) return std::nullopt;
    if (parsedFormat.name.empty()) {
        // Without a name only a width makes a format: "8.2" is F, but "." and ".2" are refused.
        if (!hasWidth) return std::nullopt;
        parsedFormat.name.assign(1, 'F');
    }
    return parsedFormat;
}

void setMissingCharacter(char c) { gMissingCharacter = c; }

char missingCharacter() {
    // The MISSING option of the program run, when given; else the character set here.
    if (programRunOpen()) {
        const auto& text = runOptions().text;
        auto it = text.find("MISSING");
        // Only the first character of the option counts; an empty option falls back to the
        // character set here.
        if (it != text.end() && !it->second.empty()) return it->second[0];
    }
    return gMissingCharacter;
}

std::string formatNumber(const FormatDef* format, int width, int decimals, double value) {
    // A null or character format is replaced by BEST. The result is used unchecked, so the BEST
    // row has to stay in kFormats.
    if (format == nullptr || format->kind != zor::kFormatNumeric) format = findFormat("BEST");
    if (width <= 0) width = format->defaultWidth;
    if (decimals < 0) decimals = 0;
    // Missing values leave before the form is chosen, so they look the same under every format:
    // one character at the right edge.
    if (isMissing(value)) return rightAlign(std::string(1, missingCharacter()), width);
    std::string s;
    switch (format->form) {
    case F::Best:
        s = bestText(value, width);
        break;
    case F::Fixed:
        s = fixedText(value, width, decimals);
        break;
    case F::Comma:
    case F::Dollar:
        s = groupedText(value, width, decimals, format->form == F::Dollar);
        break;
    case F::PercentN: {
        // The very large width stops fixedText from shortening the number to fit; a percentage too
        // wide for the field therefore becomes stars in rightAlign. 0.1234 with one decimal is
        // "12.3%".
        s = fixedText(value * 100.0, 1 << 20, decimals) + "%";
        if (s == "-0%") s = "0%";
        break;
    }
    default:
        // The date and time forms. Character rows do not get here, since they were replaced by
        // BEST above.
        s = dateValueText(*format, value, width, decimals);
        break;
    }
    if (s.empty()) return stars(width);
    return rightAlign(s, width);
}

// The format is ignored, as text is written the same way under each one: cut or blank-filled on
// the right to width bytes. "hello" in width 3 is "hel". Without a width the value's own length
// less trailing blanks is taken, so a blank value gives an empty string.
std::string formatText(const FormatDef*, std::string_view value, int width) {
    if (width <= 0) width = static_cast<int>(trimTrailingBlanks(value).size());
    std::string out(static_cast<size_t>(width), ' ');
    std::copy_n(value.begin(), std::min(value.size(), out.size()), out.begin());
    return out;
}

std::string formatForDisplay(const Column& column, size_t row) {
    const FormatDef* f = column.format.empty() ? nullptr : findFormat(column.format.name);
    if (column.numeric()) {
        // A numeric column with no format, an unknown one or a character one is shown as BEST12.;
        // the blanks from right-alignment are trimmed off.
        if (f == nullptr || f->kind != zor::kFormatNumeric)
            return std::string(trimBlanks(formatNumber(nullptr, 12, 0, column.number(row))));
        return std::string(trimBlanks(formatNumber(f, column.format.width, column.format.decimals, column.number(row))));
    }
    std::string_view v = column.text(row);
    // Without a format width the full column length is used, so the stored text is not cut short.
    int width = column.format.width > 0 ? column.format.width : column.length;
    return std::string(trimBlanks(formatText(f, v, width)));
}

}  // namespace minihost::data
