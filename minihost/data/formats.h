// The host's formats: names looked up case-blind, values written into exactly w characters.
#pragma once
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "minihost/data/table.h"
#include "zor/data.h"

namespace minihost::data {

// How a format writes its value.
enum class FormForm : uint8_t {
    Character,    // $: the stored bytes, left-aligned
    Best,         // BEST: integers exact, else the most significant digits that fit
    Fixed,        // F w.d
    PercentN,     // v x 100 with d decimals and "%"
    Comma,        // 1,234.50: thousands grouped by commas
    Dollar,       // $1,234.50: a dollar sign before the grouped number
    Date,         // 01JAN2024
    DateTime,     // 01JAN2024:10:30:00
    Time,         // 10:30:00
    YyMmDd,       // 2024-01-31
    MonYy,        // JAN2024
    Quarter,      // 1
    Year,         // 2024
    YearQuarter,  // 2024Q1
};

// What a date or time value counts.
enum class FormUnit : uint8_t { None, Days, Seconds, SecondsOfDay };

// How a date or time format that is not one of the main forms writes its value; Class: in the
// form of its class (FormForm), the main forms' own way.
enum class DateStyle : uint8_t {
    Class,
    DayMonthYear,   // 15/01/2024, 15/01/24, 150124, 15/01 (the separator given)
    MonthDayYear,   // 01/15/2024, 01/15/24, 011524, 01/15
    DayOfMonth,     // 15
    WeekdayNumber,  // 2 (Sunday is 1)
    WeekdayName,    // Monday
    WeekDate,       // Monday, January 15, 2024 (shorter forms where the width needs them)
    WeekDateX,      // Monday, 15 January 2024
    WordDate,       // January 15, 2024
    WordDateX,      // 15 January 2024
    MonthName,      // January
    MonthNumber,    // 1
    MonthYear,      // 01M2024 (the separator given; none: 012024)
    YearMonth,      // 2024M01
    YearMonthName,  // 2024JAN
    YearQuarter,    // 2024Q1 (the separator given)
    YearQuarterRoman,  // 2024QI
    QuarterRoman,   // I
    Julian,         // 2024015
    DayOfYear,      // 15
    DatePart,       // the date of a date-time, as DATE writes it
    TimeOfDay,      // 08:30:00: the time of day of a time or a date-time, hours in two digits
    HourMinute,     // 8:30
    Hour,           // 8
    MinuteSecond,   // 510:00 (minutes counted from the start)
    TimeAmPm,       // 8:30:00 AM
    EraDate,        // R.06/01/15: the era's letter, the year of the era, month and day
    WordDateTime,   // January 15, 2024 10:30:00: the date in words and the time of day
    WordDateTimeAmPm,  // January 15, 2024 10:30:00 AM: as WordDateTime, the hours counted to 12
};

struct FormatDef {
    const char* name;
    FormForm form;
    FormUnit unit;
    int16_t defaultWidth;
    int16_t defaultDecimals;
    int32_t kind;  // zor::kFormatNumeric / zor::kFormatCharacter
    DateStyle style = DateStyle::Class;
    char separator = 0;  // between the parts of styles that take one
};

// The first day of each era an era date (NENGO) counts its years from, earliest first.
struct EraStart {
    char letter;
    int year, month, day;
};
inline constexpr EraStart kEras[] = {{'M', 1868, 9, 8}, {'T', 1912, 7, 30}, {'S', 1926, 12, 25}, {'H', 1989, 1, 8}, {'R', 2019, 5, 1}};

// The format of that name (case-blind, trailing blanks ignored); nullptr when unknown.
const FormatDef* findFormat(std::string_view name);
// The names of every format the host knows, in the order it lists them.
std::vector<std::string> formatNames();
// The known format spelt closest to `name` ("" when none is close), and ". Did you mean X?" for it.
std::string closestFormatName(std::string_view name);
std::string closeFormatName(std::string_view name);

// "DATE9.", "8.2" (name F), "$10." (name $), "percentn8.1", "BEST": name upper case, width and
// decimals 0 when absent. nullopt when the text is not of that shape (the name is not checked).
std::optional<FormatSpec> parseFormatSpec(std::string_view text);

// Character written for a missing numeric value: the MISSING option of the program run when
// given, else the character set here ('.' by default).
void setMissingCharacter(char c);
char missingCharacter();

// Writes exactly `width` characters: numbers right-aligned, text left-aligned, blank-filled.
// A null format is BEST for numbers and $ for text. A width <= 0 takes the format's default.
std::string formatNumber(const FormatDef* format, int width, int decimals, double value);
std::string formatText(const FormatDef* format, std::string_view value, int width);

// "-1234567.5" -> "-1,234,567.5": the digits before the point grouped in threes.
std::string groupThousands(const std::string& number);

// A variable's value as shown in BY lines and titles: its own format (else BEST12. / as
// stored), leading and trailing blanks removed.
std::string formatForDisplay(const Column& column, size_t row);

// Values that format alike share a level: each distinct value (by its bits) is formatted once,
// and the values of one text are one level, levels numbered from 0 in the order their texts
// are first met; values the format cannot show (stars) stay apart. Classes of formatted
// numbers, wherever they are counted, group through it.
class FormattedLevelIndex {
public:
    // The level of `v` and whether it is new; `shown()` gives v's formatted text, asked for only
    // when v has not been met before.
    template <class Shown>
    std::pair<uint32_t, bool> levelOf(double v, Shown&& shown) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        auto [it, added] = byBits_.try_emplace(bits, 0);
        if (!added) return {it->second, false};
        std::string key = shown();
        // Values the format cannot show (its stars) are not one value: each is its own level.
        if (!key.empty() && key.find_first_not_of('*') == std::string::npos)
            key.append(reinterpret_cast<const char*>(&bits), sizeof bits);
        auto [text, fresh] = byText_.try_emplace(std::move(key), static_cast<uint32_t>(byText_.size()));
        it->second = text->second;
        return {text->second, fresh};
    }
    // The level of a value met before; nullopt for one that was not.
    std::optional<uint32_t> find(double v) const {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        const auto it = byBits_.find(bits);
        if (it == byBits_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::unordered_map<uint64_t, uint32_t> byBits_;
    std::unordered_map<std::string, uint32_t> byText_;
};

inline zor::HostFormat* toHandle(const FormatDef* f) {
    return reinterpret_cast<zor::HostFormat*>(const_cast<FormatDef*>(f));
}
inline const FormatDef* fromHandle(const zor::HostFormat* f) { return reinterpret_cast<const FormatDef*>(f); }

}  // namespace minihost::data
