// The host's formats: names looked up case-blind, values written into exactly w characters.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

struct FormatDef {
    const char* name;
    FormForm form;
    FormUnit unit;
    int16_t defaultWidth;
    int16_t defaultDecimals;
    int32_t kind;  // zor::kFormatNumeric / zor::kFormatCharacter
};

// The format of that name (case-blind, trailing blanks ignored); nullptr when unknown.
const FormatDef* findFormat(std::string_view name);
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

inline zor::HostFormat* toHandle(const FormatDef* f) {
    return reinterpret_cast<zor::HostFormat*>(const_cast<FormatDef*>(f));
}
inline const FormatDef* fromHandle(const zor::HostFormat* f) { return reinterpret_cast<const FormatDef*>(f); }

}  // namespace minihost::data
