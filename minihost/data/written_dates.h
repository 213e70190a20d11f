// Dates, times and date-times read back from the texts the host's date and time formats write
// ("20/11/2025" under DDMMYY, "20NOV2025" under DATE, "10:30 AM" under TIMEAMPM), and the
// dates with the year last that a column without a sidecar may hold ("20/11/2025", "1.2.25").
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "minihost/data/formats.h"

namespace minihost::data {

// Two-digit years are read in a fixed window of a hundred years, 1926 to 2025: 26 to 99 are
// 1926 to 1999, 00 to 25 are 2000 to 2025. The host has no option that moves it.
inline constexpr int kTwoDigitYearFirst = 1926;
int64_t yearOfTwoDigits(int twoDigits);

// The day number (0 = 1 January 1970) of a date that exists (validDate), as the program's date
// constants count it.
int64_t dayNumber(int64_t year, int month, int day);
// True when the day is one of the month's in that year (31/02 and 29/02/2025 are not).
bool validDate(int64_t year, int month, int day);

// Reads the texts a date, time or date-time format writes that name one value, in the
// format's unit (days, seconds or seconds of the day). A format whose texts name no single value
// (a weekday, a month name alone, a quarter) or are digits alone (read as numbers) reads none.
class WrittenDateReader {
public:
    WrittenDateReader() = default;
    explicit WrittenDateReader(const FormatDef& format);

    bool empty() const { return patterns_.empty() && digitOrder_ == DigitOrder::None; }
    // The value `text` names; nullopt for a text of no form of the format or a date that does
    // not exist (31/02/2025, a weekday that is not the date's).
    std::optional<double> read(std::string_view text) const;
    // Whether the format reads dates written as digits alone (20251120 under YYMMDD, 20112025
    // under DDMMYY): six or eight digits in the order of its parts, the year in two or four.
    bool readsDigits() const { return digitOrder_ != DigitOrder::None; }
    // The date such digits name (blanks around allowed); nullopt for any other text or a date
    // that does not exist.
    std::optional<double> readDigits(std::string_view text) const;
    // Whether a text (blanks around allowed) is six or eight digits.
    static bool dateDigits(std::string_view text);
    // The forms read, as the format writes Thursday 20 November 2025 at 10:30:00 ("20/11/2025
    // or 20/11/25"); "" when there are none.
    std::string examples() const;

private:
    enum class DigitOrder : uint8_t { None, YearMonthDay, DayMonthYear, MonthDayYear };
    std::vector<std::string> patterns_;
    DigitOrder digitOrder_ = DigitOrder::None;
    FormUnit unit_ = FormUnit::None;
    char separator_ = '/';
};

// A date written with the year last and slashes or dots between its parts ("20/11/2025",
// "1.2.25"): its two leading fields (day and month in one order or the other) and its year.
struct YearLastDate {
    int first = 0, second = 0;
    int64_t year = 0;
};
std::optional<YearLastDate> yearLastDate(std::string_view text);

// A date with its month named and no format given: month first ("Nov 01 2025", "November 1,
// 2025", as WORDDATE reads them) or day first ("01 Nov 2025", "01-Nov-2025", "01NOV2025", as
// DATE reads them); `exists` false for a day the month does not have (30 Feb 2025).
struct NamedMonthDate {
    bool monthFirst = false;
    bool exists = true;
};
std::optional<NamedMonthDate> namedMonthDate(std::string_view text);

// A month named with its year and no day ("Aug 2024", "August 2024", "AUG2024", "Aug-24"), as
// spreadsheets write a month: MONYY reads it.
bool namedMonthYear(std::string_view text);

// A whole number that reads as a date written as digits, year first (20251120): the day the
// digits name; nullopt when it is no such date from 1800 to 2199.
std::optional<int64_t> digitsOfADate(double value);

}  // namespace minihost::data
