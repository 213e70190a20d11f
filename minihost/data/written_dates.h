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

    bool empty() const { return patterns_.empty(); }
    // The value `text` names; nullopt for a text of no form of the format or a date that does
    // not exist (31/02/2025, a weekday that is not the date's).
    std::optional<double> read(std::string_view text) const;
    // The forms read, as the format writes Thursday 20 November 2025 at 10:30:00 ("20/11/2025
    // or 20/11/25"); "" when there are none.
    std::string examples() const;

private:
    std::vector<std::string> patterns_;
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

}  // namespace minihost::data
