// What the values of a column read as text would be read as: numbers written as an export
// writes them (percent signs, thousands separators, currency signs, accounting parentheses,
// decimal commas), dates and date-times in their usual written forms, missing-value words and
// other texts; counted so that a warning can say why the column is text and what reads it.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "minihost/data/formats.h"

namespace minihost::data {

// An ISO date (2024-03-01), date-time (2024-03-01T10:30:00, a blank for the T, with a zone:
// "Z" or "+01:00", read as the instant in UTC) or time (10:30) in the unit of a date or time
// format; nullopt for any other text.
std::optional<double> parseIsoValue(std::string_view raw, FormUnit unit);

// A number written as a format of its sidecar writes it: "12.5%" under PERCENTN (0.125),
// "1,234.5" under COMMA, "$1,234.50" and "($30)" under DOLLAR, an amount with any currency sign
// under COMMA; each of them also reads numbers grouped by commas. nullopt for any other text.
std::optional<double> writtenNumber(std::string_view raw, FormForm form);

// The kinds a warning tells apart.
enum TextKind : uint8_t {
    kNumberText,        // a number as the file gives numbers
    kMissingText,       // a missing value
    kPercentText,       // a number followed by "%"
    kGroupedText,       // a number with commas between groups of three digits
    kDecimalComma,      // a number with a decimal comma ("1,5", "1.234,5")
    kBlankGrouped,      // a number with blanks between groups of three digits ("1 234", "12 345,5")
    kDollarText,        // an amount with a dollar sign ("$1,250.00", "-$5", "($30)")
    kCurrencyText,      // an amount with another currency sign ("€3.40", "12 £")
    kParenText,         // an accounting negative without a sign ("(30)", "(1,250.00)")
    kIsoDateText,       // an ISO date (2024-03-01)
    kIsoDateTimeText,   // an ISO date and time (2024-03-01T10:30, with a blank, with a zone)
    kIsoMonthText,      // an ISO month, its year and month alone (2024-03)
    kYearLastDate,      // a date with the year last and slashes or dots (20/11/2025, 1.2.25)
    kMonthFirstDate,    // a date with the month named first (Nov 01 2025, November 1, 2025)
    kDayMonthNameDate,  // a date with the day first and the month named (01 Nov 2025, 01NOV2025)
    kMonthYearText,     // a month named and its year, no day (Aug 2024, August 2024, AUG2024, Aug-24)
    kTimeOfDayText,     // a time of day, hours 0 to 23 and minutes, seconds maybe (13:45, 7:30, 06:15:30)
    kBadDateText,       // a date's form naming no day (31/02/2025, 2023-02-29, 30 Feb 2025)
    kOtherText,         // anything else
    kTextKinds,
    // Not kinds of values but what some of them tell: the first date with the year last that
    // is no date read day first, the first that is none read month first, the first date-time
    // with a zone.
    kNotDayFirst = kTextKinds,
    kNotMonthFirst,
    kZonedDateTime,
    kTallySlots
};

// The kind of a value (blanks around taken off) that is neither a number nor a missing value
// as its column reads them.
TextKind textKindOfWord(std::string_view value);

// "[+-]digits" with commas between groups of three ("1,234,567", "-12,345.5"): the number,
// nullopt for any other text. `needComma`: a text without a comma is not taken.
std::optional<double> groupedNumber(std::string_view s, bool needComma);

// An amount of money: a plain or grouped number with a minus sign or in accounting parentheses
// for a negative, and a currency sign ($, €, £, ¥) before or after it.
struct Amount {
    double value = 0;
    enum Sign : uint8_t { None, Dollar, Other } sign = None;
    bool parentheses = false;
};
std::optional<Amount> amountOf(std::string_view s);

// A date-time written as an ISO text ends in a zone: "Z", "+01:00", "-0500", "+01".
// The zone's offset from UTC in seconds and the text before it; nullopt when it has none.
std::optional<std::pair<double, std::string_view>> isoZone(std::string_view s);

// A word that stands for a value not known ("n.a.", "-", "#N/A", "none"): one a sidecar's
// "missing" list would be given for.
bool missingLikeWord(std::string_view word);
// A word of letters and digits (X, MT, chr1): a code among numbers, as chromosome names are.
bool codeLikeWord(std::string_view word);

// How many values of each kind a column read as text holds, the first of each kind (its line,
// or in a piece read apart its row there, and its text), and the distinct other texts.
struct KindTally {
    std::array<int64_t, kTallySlots> count{};
    std::array<int64_t, kTallySlots> at{};
    std::array<std::string, kTallySlots> value;
    // The other texts (kOtherText) as written, each with its count and first line, up to
    // kMaxWords of them; `moreWords` when there are others beyond those.
    struct Word {
        std::string text;
        int64_t count = 0;
        int64_t at = 0;
    };
    static constexpr size_t kMaxWords = 8;
    std::vector<Word> words;
    bool moreWords = false;
    // Every number is a whole number.
    bool wholeNumbers = true;
    // Every value that is not a number is a word of a range attribute map's open ends (_MIN_,
    // _MAX_ ...): the column is such a map's bound, text by design, not a mistake.
    bool rangeEndsOnly = true;

    // One value of the kind given (`number`: its value when it is one).
    void add(TextKind kind, int64_t where, std::string_view v, double number = 0);
    // Adds what another tally counted after this one's values, its places moved by `shift`.
    void merge(const KindTally& later, int64_t shift);
    // Values that would read as numbers, dates or date-times, and values of no such kind.
    int64_t valued() const;
    int64_t total() const { return valued() + count[kOtherText] + count[kBadDateText] + count[kMissingText]; }

private:
    void record(int slot, int64_t where, std::string_view v);
};

}  // namespace minihost::data
