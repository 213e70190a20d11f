/*
 * Reads dates and times written as text by matching them against small patterns, and turns them
 * into days or seconds. A reader gets its patterns once, from its format; reading tries them in
 * order, gathers the fields of the first that fits and works out the value, with dates of digits
 * alone tried last. The free functions further down recognise written forms without a format,
 * using the same helpers. Text that does not fit gives an empty or false result, not an exception.
 * Every attempt starts with fresh fields, because a failed match may leave some filled.
 */
#include "minihost/data/written_dates.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <tuple>

#include "minihost/parser/tokenizer.h"
#include "minihost/support/text_util.h"

namespace minihost::data {

using support::trimBlanks;

// Puts the two digits into the hundred years that start at kTwoDigitYearFirst. Were that 1926, 26
// would give 1926 and 25 would give 2025. Expects 0 to 99.
int64_t yearOfTwoDigits(int twoDigits) {
    const int first = kTwoDigitYearFirst % 100;
    return twoDigits >= first ? kTwoDigitYearFirst - first + twoDigits : kTwoDigitYearFirst - first + 100 + twoDigits;
}

// Makes no check of its own: callers here run validDate first.
int64_t dayNumber(int64_t year, int month, int day) {
    return parser::daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

// February has 29 days in the table, and the leap-year rule takes that day off again: 29 February
// exists in 2000 but not in 1900. The month is tested before it indexes the table; the year has no
// range check.
bool validDate(int64_t year, int month, int day) {
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return !(month == 2 && day == 29 && !leap);
}

namespace {

// The first three letters of each name must differ from those of the others, because nameAt
// accepts them as the short form.
constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
// Starts at Sunday to agree with the weekday that valueOf computes from the day number.
constexpr const char* kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// A pattern is the text a format writes with its parts as codes: %d day (1 or 2 digits), %m month
// number (1 or 2), %Y year (4), %y year (2), %N month name (whole or its first three letters),
// %W weekday name (the same), %H hour of the day (1 or 2, below 24), %h hours counted on (1 to 6
// digits), %I hour of a half day (1 to 12), %M minutes (2, below 60), %u minutes counted on (1 to
// 8 digits), %S seconds (2, below 60, a fraction allowed), %q quarter (1 to 4), %R quarter in
// Roman numerals, %E era letter, %p AM or PM, %~ the separator of a date ('/', '-' or '.', the
// same each time), %- an optional minus sign. Any other character stands for itself (case-blind).
struct Parts {
    // Kept apart from twoDigit because two digits still need an era or the hundred-year window to
    // become a year.
    int64_t year = -1;   // four digits
    int twoDigit = -1;   // two digits
    char era = 0;
    // Month and quarter count from 1, so 0 can mean not given. A day of 0 can be read from the
    // text, so not given is -1 there; the 0 is refused later by validDate.
    int month = 0, day = -1, quarter = 0, weekday = -1;
    // Hours of -1 mean that the pattern gave no time, and valueOf then leaves the time of day at
    // zero.
    int64_t hours = -1, minutes = 0;
    double seconds = 0;
    int halfDay = -1;  // 0: AM, 1: PM
    bool negative = false;
    // Zero until the first "%~" is met; later ones must then repeat that character.
    char separator = 0;
};

bool sameLetter(char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// From lo to hi digits at s[i]; advances i.
bool digits(std::string_view s, size_t& i, size_t lo, size_t hi, int64_t& out) {
    // Takes as many digits as it may, and moves i even when there turn out to be too few, so a
    // caller has to give up on false.
    const size_t start = i;
    out = 0;
    while (i < s.size() && i - start < hi && std::isdigit(static_cast<unsigned char>(s[i]))) out = out * 10 + (s[i++] - '0');
    return i - start >= lo;
}

// A name of the list, whole or its first three letters (case-blind): its index, -1 for none.
int nameAt(std::string_view s, size_t& i, const char* const* names, int count) {
    // Takes the whole run of letters first, so "NOV2025" yields "NOV" while "Sept" is refused,
    // being neither three letters nor the full name.
    const size_t start = i;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    const std::string_view word = s.substr(start, i - start);
    for (int k = 0; k < count; ++k) {
        const std::string_view name(names[k]);
        const bool whole = word.size() == name.size();
        if ((whole || word.size() == 3) && word.size() <= name.size() &&
            std::equal(word.begin(), word.end(), name.begin(), sameLetter))
            return k;
    }
    return -1;
}

// One pass from left to right without backtracking: each code takes what it can, and the first
// misfit ends the attempt. A new code needs a case here and in example, and a new field needs
// handling in valueOf.
bool matches(std::string_view pattern, std::string_view s, Parts& p) {
    size_t i = 0;
    int64_t v = 0;
    for (size_t k = 0; k < pattern.size(); ++k) {
        if (pattern[k] != '%' || k + 1 == pattern.size()) {
            if (i >= s.size() || !sameLetter(s[i], pattern[k])) return false;
            ++i;
            continue;
        }
        switch (pattern[++k]) {
            case 'd':
                if (!digits(s, i, 1, 2, v)) return false;
                p.day = static_cast<int>(v);
                break;
            case 'm':
                if (!digits(s, i, 1, 2, v)) return false;
                // Up to 99 gets through here; valueOf refuses months above 12. So 20/13/2025 fits
                // the day-first pattern and then yields no value.
                p.month = static_cast<int>(v);
                if (p.month < 1) return false;
                break;
            case 'Y':
                if (!digits(s, i, 4, 4, p.year)) return false;
                break;
            case 'y':
                if (!digits(s, i, 2, 2, v)) return false;
                p.twoDigit = static_cast<int>(v);
                break;
            case 'N':
                // The +1 turns an index into a month number and the -1 for no name into 0.
                p.month = nameAt(s, i, kMonthNames, 12) + 1;
                if (p.month == 0) return false;
                break;
            case 'W':
                p.weekday = nameAt(s, i, kDayNames, 7);
                if (p.weekday < 0) return false;
                break;
            case 'H':
                if (!digits(s, i, 1, 2, p.hours) || p.hours > 23) return false;
                break;
            case 'h':
                if (!digits(s, i, 1, 6, p.hours)) return false;
                break;
            case 'I':
                if (!digits(s, i, 1, 2, p.hours) || p.hours < 1 || p.hours > 12) return false;
                break;
            case 'M':
                if (!digits(s, i, 2, 2, p.minutes) || p.minutes > 59) return false;
                // Marks that a time was given even if the pattern has no hours; otherwise valueOf
                // would ignore the minutes.
                if (p.hours < 0) p.hours = 0;
                break;
            case 'u':
                if (!digits(s, i, 1, 8, p.minutes)) return false;
                // The minutes carry the whole amount here: "630:00" is 630 * 60 = 37800 seconds.
                p.hours = 0;
                break;
            case 'S': {
                if (!digits(s, i, 2, 2, v) || v > 59) return false;
                p.seconds = static_cast<double>(v);
                // "06.5" gives 6.5. Up to nine decimals are read; a tenth is left over and fails
                // the match, as does a point with no digit after it.
                if (i < s.size() && s[i] == '.') {
                    double scale = 0.1;
                    const size_t start = ++i;
                    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i - start < 9; ++i, scale /= 10)
                        p.seconds += (s[i] - '0') * scale;
                    if (i == start) return false;
                }
                break;
            }
            case 'q':
                if (!digits(s, i, 1, 1, v) || v < 1 || v > 4) return false;
                p.quarter = static_cast<int>(v);
                break;
            case 'R': {
                // Longer numerals stand before their own beginnings: with "I" first, "IV" would
                // lose its "I" and fail on the "V" left behind.
                static constexpr std::string_view kRoman[] = {"IV", "III", "II", "I"};
                static constexpr int kQuarter[] = {4, 3, 2, 1};
                p.quarter = 0;
                for (int r = 0; r < 4 && p.quarter == 0; ++r) {
                    const std::string_view numeral = kRoman[r];
                    if (s.size() - i >= numeral.size() &&
                        std::equal(numeral.begin(), numeral.end(), s.begin() + static_cast<std::ptrdiff_t>(i), sameLetter))
                        p.quarter = kQuarter[r], i += numeral.size();
                }
                if (p.quarter == 0) return false;
                break;
            }
            case 'E':
                if (i >= s.size()) return false;
                for (const EraStart& e : kEras)
                    if (sameLetter(s[i], e.letter)) p.era = e.letter;
                // The table's own letter is stored, so a small letter in the text still finds its
                // era in valueOf.
                if (p.era == 0) return false;
                ++i;
                break;
            case 'p':
                // i never passes the end of s, so the subtraction cannot wrap.
                if (s.size() - i < 2 || !sameLetter(s[i + 1], 'M')) return false;
                if (sameLetter(s[i], 'A')) p.halfDay = 0;
                else if (sameLetter(s[i], 'P')) p.halfDay = 1;
                else return false;
                i += 2;
                break;
            case '~':
                if (i >= s.size() || (s[i] != '/' && s[i] != '-' && s[i] != '.')) return false;
                // Refuses mixed separators such as "20/11-2025".
                if (p.separator != 0 && s[i] != p.separator) return false;
                p.separator = s[i++];
                break;
            case '-':
                // Without a minus sign nothing is consumed and the match goes on.
                if (i < s.size() && s[i] == '-') p.negative = true, ++i;
                break;
            default:
                return false;
        }
    }
    // Text left over is no match: "20/11/2025" against "%d%~%m%~%y" reads 20 as the year and stops
    // before "25".
    return i == s.size();
}

// The value the parts name in the unit; nullopt for a date that does not exist.
std::optional<double> valueOf(const Parts& p, FormUnit unit) {
    // Seconds since midnight, built first because a time-of-day unit needs nothing else.
    double ofDay = 0;
    if (p.hours >= 0) {
        int64_t hours = p.hours;
        // The remainder brings 12 down to 0 before the half day is added: 12 AM is 0, 12 PM is 12,
        // 7 PM is 7 + 12 = 19.
        if (p.halfDay >= 0) hours = hours % 12 + 12 * p.halfDay;
        ofDay = static_cast<double>(hours) * 3600.0 + static_cast<double>(p.minutes) * 60.0 + p.seconds;
    }
    if (unit == FormUnit::SecondsOfDay) return p.negative ? -ofDay : ofDay;
    int64_t year = p.year;
    const EraStart* era = nullptr;
    if (p.era != 0) {
        for (const EraStart& e : kEras)
            if (e.letter == std::toupper(static_cast<unsigned char>(p.era))) era = &e;
        // Years of an era count from 1, so "00" names none.
        if (era == nullptr || p.twoDigit < 1) return std::nullopt;
        // The era's first year is its year 1: with a start in 2019, year 7 is 2019 + 7 - 1 = 2025.
        year = era->year + p.twoDigit - 1;
    } else if (p.twoDigit >= 0) {
        year = yearOfTwoDigits(p.twoDigit);
    }
    if (year < 0 || (p.month < 1 && p.quarter == 0)) return std::nullopt;
    // A quarter stands for its first month: 4 gives 3 * 4 - 2 = 10, October.
    const int month = p.quarter > 0 ? 3 * p.quarter - 2 : p.month;
    // A form without a day stands for the first of its month, so "Aug 2024" reads as 1 August
    // 2024.
    const int day = p.day >= 0 ? p.day : 1;
    if (!validDate(year, month, day)) return std::nullopt;
    const int64_t days = dayNumber(year, month, day);
    // Sunday is 0; day 0 (1 January 1970) was a Thursday.
    if (p.weekday >= 0 && p.weekday != static_cast<int>(((days + 4) % 7 + 7) % 7)) return std::nullopt;
    if (era != nullptr) {
        // The date falls in its era: on or after its first day, before the next era's.
        const auto on = std::tuple<int64_t, int, int>(year, month, day);
        if (on < std::tuple<int64_t, int, int>(era->year, era->month, era->day)) return std::nullopt;
        // Relies on kEras being in order of time: an era ends where the next entry begins, and the
        // last one is open.
        const EraStart* next = era + 1;
        if (next != std::end(kEras) && on >= std::tuple<int64_t, int, int>(next->year, next->month, next->day)) return std::nullopt;
    }
    // A unit of days drops any time that was read. Otherwise 2 January 1970 at 10:30 gives 86400 +
    // 37800 = 124200.
    if (unit == FormUnit::Days) return static_cast<double>(days);
    return static_cast<double>(days) * 86400.0 + ofDay;
}

// The forms of a format that name one value (the date forms under a date-time unit read the
// day at midnight). Forms of digits alone are left to the reading of numbers.
std::vector<std::string> patternsOf(const FormatDef& f) {
    using S = DateStyle;
    // Empty when the format has no separator; the styles that need one to part two numbers then
    // return no patterns.
    const std::string sep = f.separator ? std::string(1, f.separator) : std::string();
    const bool ofDay = f.unit == FormUnit::SecondsOfDay;
    // The order here is also the order in which examples lists the forms. Two- and four-digit
    // years do not compete, since a pattern must use up the whole text.
    switch (f.style) {
        case S::Class:
            switch (f.form) {
                case FormForm::Date: return {"%d%N%Y", "%d%N%y", "%d-%N-%Y", "%d-%N-%y", "%d %N %Y"};
                case FormForm::DateTime:
                    return {"%d%N%Y:%H:%M:%S", "%d%N%y:%H:%M:%S", "%d%N%Y:%H:%M", "%d%N%y:%H:%M", "%d%N%Y", "%d%N%y"};
                // "%h" counts on past 23, so "30:15:00" is read, and "-1:30:00" gives -5400.
                case FormForm::Time: return {"%-%h:%M:%S", "%-%h:%M"};
                case FormForm::YyMmDd: return {"%Y-%m-%d", "%y-%m-%d"};
                case FormForm::MonYy: return {"%N%Y", "%N%y", "%N %Y", "%N-%Y", "%N-%y"};
                default: return {};
            }
        case S::DayMonthYear: return {"%d%~%m%~%Y", "%d%~%m%~%y"};
        case S::MonthDayYear: return {"%m%~%d%~%Y", "%m%~%d%~%y"};
        case S::WeekDate: return {"%W, %N %d, %Y", "%W, %N %d, %y"};
        case S::WeekDateX: return {"%W, %d %N %Y", "%W, %d %N %y"};
        case S::WordDate: return {"%N %d, %Y", "%N %d %Y"};
        case S::WordDateX: return {"%d %N %Y"};
        case S::MonthYear:
            if (sep.empty()) return {};
            return {"%m" + sep + "%Y", "%m" + sep + "%y"};
        case S::YearMonth:
            if (sep.empty()) return {};
            return {"%Y" + sep + "%m", "%y" + sep + "%m"};
        case S::YearMonthName: return {"%Y%N", "%y%N"};
        case S::YearQuarter:
            if (sep.empty()) return {};
            return {"%Y" + sep + "%q", "%y" + sep + "%q"};
        // Works without a separator too, as the letters end the year: "2025IV".
        case S::YearQuarterRoman: return {"%Y" + sep + "%R", "%y" + sep + "%R"};
        case S::DatePart: return {"%d%N%Y", "%d%N%y", "%d-%N-%Y", "%d-%N-%y", "%d %N %Y"};
        case S::TimeOfDay:
            // These forms name no day, so under another unit no value could be worked out from
            // them.
            if (!ofDay) return {};
            return {"%H:%M:%S", "%H:%M"};
        case S::HourMinute:
            if (!ofDay) return {};
            return {"%h:%M"};
        case S::MinuteSecond:
            if (!ofDay) return {};
            return {"%u:%S"};
        case S::TimeAmPm:
            if (!ofDay) return {};
            return {"%I:%M:%S %p", "%I:%M %p", "%I %p"};
        case S::EraDate: return {"%E.%y/%m/%d", "%E%y/%m/%d"};
        // The last form has no time and reads as midnight.
        case S::WordDateTime: return {"%N %d, %Y %H:%M:%S", "%N %d, %Y %H:%M", "%N %d, %Y"};
        case S::WordDateTimeAmPm:
            return {"%N %d, %Y %I:%M:%S %p", "%N %d, %Y %I:%M %p", "%N %d, %Y %I %p", "%N %d, %Y"};
        default: return {};
    }
}

// A pattern written out for Thursday 20 November 2025 at 10:30:00 (era R, its seventh year).
std::string example(std::string_view pattern, char separator) {
    // Patterns with a blank are running text and get the full month name, "20 November 2025"; the
    // compact ones get "20NOV2025".
    const bool words = pattern.find(' ') != std::string_view::npos;
    const bool era = pattern.find("%E") != std::string_view::npos;
    std::string out;
    for (size_t k = 0; k < pattern.size(); ++k) {
        if (pattern[k] != '%' || k + 1 == pattern.size()) {
            out += pattern[k];
            continue;
        }
        switch (pattern[++k]) {
            case 'd': out += "20"; break;
            case 'm': out += "11"; break;
            case 'Y': out += "2025"; break;
            case 'y': out += era ? "07" : "25"; break;
            case 'N': out += words ? "November" : "NOV"; break;
            case 'W': out += "Thursday"; break;
            case 'H':
            case 'h':
            case 'I': out += "10"; break;
            case 'M': out += "30"; break;
            case 'u': out += "630"; break;
            case 'S': out += "00"; break;
            case 'q': out += "4"; break;
            case 'R': out += "IV"; break;
            case 'E': out += "R"; break;
            case 'p': out += "AM"; break;
            case '~': out += separator; break;
            // Codes without a sample of their own write nothing; "%-" ends here, so the optional
            // minus sign is not shown.
            default: break;
        }
    }
    return out;
}

}  // namespace

// The separator kept here serves the examples alone: in reading, "%~" accepts any of its three
// characters, whatever the format names.
WrittenDateReader::WrittenDateReader(const FormatDef& format)
    : patterns_(patternsOf(format)),
      unit_(format.unit),
      separator_(format.separator == '-' || format.separator == '.' ? format.separator : '/') {
    // The forms of a day whose parts are numbers also read those numbers written as digits alone.
    if (format.unit == FormUnit::Days) {
        if (format.form == FormForm::YyMmDd && format.style == DateStyle::Class) digitOrder_ = DigitOrder::YearMonthDay;
        else if (format.style == DateStyle::DayMonthYear) digitOrder_ = DigitOrder::DayMonthYear;
        else if (format.style == DateStyle::MonthDayYear) digitOrder_ = DigitOrder::MonthDayYear;
    }
}

std::optional<double> WrittenDateReader::read(std::string_view text) const {
    const std::string_view s = trimBlanks(text);
    // The length limit turns long text away before any pattern is tried.
    if (s.empty() || s.size() > 64) return std::nullopt;
    for (const std::string& pattern : patterns_) {
        Parts parts;
        // The first pattern that fits decides, even if its date does not exist: "31/02/2025" gives
        // nullopt here, and no later form is tried.
        if (matches(pattern, s, parts)) return valueOf(parts, unit_);
    }
    return readDigits(s);
}

// Looks at length and characters alone; the digits may still name no day.
bool WrittenDateReader::dateDigits(std::string_view text) {
    const std::string_view s = trimBlanks(text);
    return (s.size() == 6 || s.size() == 8) && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<double> WrittenDateReader::readDigits(std::string_view text) const {
    // The check on length also keeps the fixed offsets below inside the text.
    if (digitOrder_ == DigitOrder::None || !dateDigits(text)) return std::nullopt;
    const std::string_view s = trimBlanks(text);
    const auto number = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t k = 0; k < n; ++k) v = v * 10 + (s[at + k] - '0');
        return v;
    };
    // Month and day take four digits, which leaves 4 or 2 for the year.
    const size_t yearDigits = s.size() - 4;
    int64_t year;
    int month, day;
    if (digitOrder_ == DigitOrder::YearMonthDay) {
        // "20251120" splits into 2025, 11 and 20; "251120" into 25, 11 and 20.
        year = number(0, yearDigits);
        month = number(yearDigits, 2);
        day = number(yearDigits + 2, 2);
    } else {
        const int a = number(0, 2), b = number(2, 2);
        year = number(4, yearDigits);
        day = digitOrder_ == DigitOrder::DayMonthYear ? a : b;
        month = digitOrder_ == DigitOrder::DayMonthYear ? b : a;
    }
    // Goes by the number of digits, not the value: "0025" in an eight-digit date stays the year
    // 25.
    if (yearDigits == 2) year = yearOfTwoDigits(static_cast<int>(year));
    if (!validDate(year, month, day)) return std::nullopt;
    return static_cast<double>(dayNumber(year, month, day));
}

std::string WrittenDateReader::examples() const {
    std::vector<std::string> forms;
    for (const std::string& pattern : patterns_) {
        std::string form = example(pattern, separator_);
        if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(std::move(form));
    }
    // Digits alone, in the order of the parts.
    if (digitOrder_ == DigitOrder::YearMonthDay) forms.insert(forms.end(), {"20251120", "251120"});
    if (digitOrder_ == DigitOrder::DayMonthYear) forms.insert(forms.end(), {"20112025", "201125"});
    if (digitOrder_ == DigitOrder::MonthDayYear) forms.insert(forms.end(), {"11202025", "112025"});
    std::string out;
    // Joins with commas and a final "or": "a, b or c". A single form stands alone, and no forms
    // give an empty string.
    for (size_t k = 0; k < forms.size(); ++k) out += (k == 0 ? "" : k + 1 == forms.size() ? " or " : ", ") + forms[k];
    return out;
}

// Tells two failures apart: nullopt when the text has no such form, and exists = false when it has
// the form but names no day, as "30 Feb 2025" does.
std::optional<NamedMonthDate> namedMonthDate(std::string_view text) {
    const std::string_view s = trimBlanks(text);
    if (s.size() < 7 || s.size() > 40) return std::nullopt;
    static const std::vector<std::string_view> kMonthFirst = {"%N %d, %Y", "%N %d %Y"};
    static const std::vector<std::string_view> kDayFirst = {"%d %N %Y", "%d-%N-%Y", "%d-%N-%y", "%d%N%Y", "%d%N%y"};
    // A leading digit settles which order can fit, so one list is tried and not both.
    const bool monthFirst = !(s[0] >= '0' && s[0] <= '9');
    for (std::string_view pattern : monthFirst ? kMonthFirst : kDayFirst) {
        Parts parts;
        if (!matches(pattern, s, parts)) continue;
        NamedMonthDate d;
        d.monthFirst = monthFirst;
        d.exists = valueOf(parts, FormUnit::Days).has_value();
        return d;
    }
    return std::nullopt;
}

// Needs no call of valueOf, since a month name with a year names a real month. A two-digit year is
// taken only after a hyphen: "Aug-24", but not "Aug 24".
bool namedMonthYear(std::string_view text) {
    const std::string_view s = trimBlanks(text);
    // The limits are the shortest and longest forms: "Aug-24" has 6 characters and "September
    // 2025" has 14.
    if (s.size() < 6 || s.size() > 14) return false;
    for (std::string_view pattern : {"%N %Y", "%N%Y", "%N-%Y", "%N-%y"}) {
        Parts parts;
        if (matches(pattern, s, parts)) return true;
    }
    return false;
}

std::optional<int64_t> digitsOfADate(double value) {
    // Written as a negated range so that NaN is refused as well; the bounds also make the cast to
    // an integer well defined.
    if (!(value >= 18000101 && value <= 21991231) || value != std::floor(value)) return std::nullopt;
    const auto n = static_cast<int64_t>(value);
    // 20251120 gives 20251120 / 10000 = 2025, then 202511 % 100 = 11, and 20251120 % 100 = 20.
    const int64_t year = n / 10000;
    const int month = static_cast<int>(n / 100 % 100), day = static_cast<int>(n % 100);
    if (!validDate(year, month, day)) return std::nullopt;
    return dayNumber(year, month, day);
}

// Does not decide which number is the day, nor whether the date exists: 20/11/2025 returns 20, 11
// and 2025 for the caller to judge.
std::optional<YearLastDate> yearLastDate(std::string_view text) {
    const std::string_view s = trimBlanks(text);
    size_t i = 0;
    int64_t first = 0, second = 0, year = 0;
    if (!digits(s, i, 1, 2, first) || i >= s.size() || (s[i] != '/' && s[i] != '.')) return std::nullopt;
    const char separator = s[i++];
    // The second separator must repeat the first, so "20/11.2025" is refused.
    if (!digits(s, i, 1, 2, second) || i >= s.size() || s[i++] != separator) return std::nullopt;
    const size_t yearStart = i;
    // The digit count allows 2 to 4, so a year of three digits has to be ruled out separately.
    if (!digits(s, i, 2, 4, year) || i != s.size() || i - yearStart == 3) return std::nullopt;
    YearLastDate d;
    d.first = static_cast<int>(first);
    d.second = static_cast<int>(second);
    d.year = i - yearStart == 2 ? yearOfTwoDigits(static_cast<int>(year)) : year;
    return d;
}

}  // namespace minihost::data
