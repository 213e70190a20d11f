/*
 * Recognizes how a word of a data file is written (number, amount, date, time, missing mark) and
 * turns the readable forms into doubles. Classification tries the parsers in a fixed order, and
 * the first that accepts the whole word decides, so moving a test can change a word's kind. The
 * tally then counts kinds over many rows and keeps a first place and sample for them. Tallies of
 * consecutive row ranges can be merged into one, provided they are joined in row order.
 */
#include "minihost/data/value_kinds.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "minihost/data/written_dates.h"
#include "minihost/support/text_util.h"

namespace minihost::data {

using support::trimBlanks;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "[+-]digits[.digits]" or "[+-].digits" as the general conversion reads it: the number, nullopt
// for any other text (missing-value spellings included).
std::optional<double> plainNumber(std::string_view s) {
    // from_chars takes no leading plus, so it is skipped here; "+-5" is refused at once, since the
    // rest would read as -5.
    const char* p = s.data();
    const char* e = p + s.size();
    if (p < e && *p == '+') {
        ++p;
        if (p < e && *p == '-') return std::nullopt;
    }
    const char* digits = p + (p < e && *p == '-' ? 1 : 0);
    // Keeps out "inf" and "nan", which from_chars would accept.
    if (digits >= e || !(isDigit(*digits) || *digits == '.')) return std::nullopt;
    double v;
    auto [end, ec] = std::from_chars(p, e, v);
    // The whole text must be used: "12abc" stops early and fails, and "1e999" is out of range.
    if (ec != std::errc() || end != e || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Reads n digits at s[i]; advances i.
bool digitsAt(std::string_view s, size_t& i, size_t n, int& out) {
    // On failure i stays where it was, though out may already hold some of the digits.
    if (i + n > s.size()) return false;
    out = 0;
    for (size_t k = 0; k < n; ++k) {
        const char c = s[i + k];
        if (!isDigit(c)) return false;
        out = out * 10 + (c - '0');
    }
    i += n;
    return true;
}

// yyyy-mm-dd at s[i]: the parts, whether or not they name a day.
bool isoDateParts(std::string_view s, size_t& i, int& y, int& m, int& d) {
    // The && order keeps each read inside the text. After a failure i may stand past the parts
    // that matched, so callers use it only on success.
    return digitsAt(s, i, 4, y) && i < s.size() && s[i++] == '-' && digitsAt(s, i, 2, m) && i < s.size() &&
           s[i++] == '-' && digitsAt(s, i, 2, d);
}

// Leaves i after the day without asking for the end of the text, so that parseIsoValue can go on
// with a time.
std::optional<double> parseIsoDate(std::string_view s, size_t& i) {
    int y, m, d;
    if (!isoDateParts(s, i, y, m, d) || !validDate(y, m, d)) return std::nullopt;
    return static_cast<double>(dayNumber(y, m, d));
}

// HH:MM[:SS[.fff]] from s[i] to the end.
std::optional<double> parseIsoTime(std::string_view s, size_t& i) {
    const size_t hstart = i;
    int64_t h = 0;
    while (i < s.size() && isDigit(s[i])) h = h * 10 + (s[i++] - '0');
    // One to six hour digits, with no limit of 23: "30:15" gives 30 * 3600 + 15 * 60 = 108900.
    if (i == hstart || i - hstart > 6) return std::nullopt;
    int m, sec = 0;
    if (i >= s.size() || s[i++] != ':' || !digitsAt(s, i, 2, m) || m > 59) return std::nullopt;
    double fraction = 0;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!digitsAt(s, i, 2, sec) || sec > 59) return std::nullopt;
        if (i < s.size() && s[i] == '.') {
            const size_t fs = i;
            ++i;
            while (i < s.size() && isDigit(s[i])) ++i;
            // The range begins at the point, so ".25" reads as 0.25; a point without digits makes
            // the conversion fail.
            auto [end, ec] = std::from_chars(s.data() + fs, s.data() + i, fraction);
            if (ec != std::errc() || end != s.data() + i) return std::nullopt;
        }
    }
    return static_cast<double>(h) * 3600.0 + m * 60.0 + sec + fraction;
}

// The currency sign at s[i] ($, €, £, ¥): its bytes, 0 when none stands there.
size_t currencySignAt(std::string_view s, size_t i, Amount::Sign& sign) {
    if (i >= s.size()) return 0;
    if (s[i] == '$') {
        sign = Amount::Dollar;
        return 1;
    }
    // The signs are compared as UTF-8 bytes, three for the euro and two for the others. Near the
    // end substr is shorter and simply doesn't match.
    const std::string_view rest = s.substr(i);
    for (std::string_view other : {std::string_view("\xE2\x82\xAC"), std::string_view("\xC2\xA3"), std::string_view("\xC2\xA5")})
        if (rest.substr(0, other.size()) == other) {
            sign = Amount::Other;
            return other.size();
        }
    return 0;
}

}  // namespace

// The result is in the unit asked for. For Seconds, day number d with "T10:30+02:00" gives d *
// 86400 + 37800 - 7200, the moment in UTC. A unit without a branch here gives nullopt.
std::optional<double> parseIsoValue(std::string_view raw, FormUnit unit) {
    std::string_view s = trimBlanks(raw);
    size_t i = 0;
    std::optional<double> v;
    double offset = 0;
    if (unit == FormUnit::Days) {
        v = parseIsoDate(s, i);
    } else if (unit == FormUnit::SecondsOfDay) {
        v = parseIsoTime(s, i);
    } else if (unit == FormUnit::Seconds) {
        // s loses its zone here, so the end test below measures the text before the zone.
        if (auto zoned = isoZone(s)) offset = zoned->first, s = zoned->second;
        v = parseIsoDate(s, i);
        if (v) {
            *v *= 86400.0;
            if (i < s.size() && (s[i] == 'T' || s[i] == 't' || s[i] == ' ')) {
                ++i;
                auto t = parseIsoTime(s, i);
                if (!t) return std::nullopt;
                *v += *t;
            } else if (offset != 0 || s.size() != trimBlanks(raw).size()) {
                return std::nullopt;  // a zone after a date alone
            }
        }
    }
    // Anything left after the parsed part makes the whole value fail.
    if (!v || i != s.size()) return std::nullopt;
    return *v - offset;
}

std::optional<std::pair<double, std::string_view>> isoZone(std::string_view s) {
    // The zone follows a time: at least "yyyy-mm-ddThh:mm".
    if (s.size() < 17) return std::nullopt;
    // Only the last letter is looked at; whether a date and time stand before it is left to
    // parseIsoValue.
    if (s.back() == 'Z' || s.back() == 'z') return std::pair<double, std::string_view>(0.0, s.substr(0, s.size() - 1));
    // "+hh:mm", "+hhmm" or "+hh" after the time's last digit.
    for (size_t length : {size_t{6}, size_t{5}, size_t{3}}) {
        // 16 is the length of "yyyy-mm-ddThh:mm", the least that must stand before the zone; it
        // also keeps s[at - 1] in range.
        if (s.size() < 16 + length) continue;
        const size_t at = s.size() - length;
        const char sign = s[at];
        if ((sign != '+' && sign != '-') || !isDigit(s[at - 1])) continue;
        const std::string_view zone = s.substr(at + 1);
        size_t i = 0;
        int hours = 0, minutes = 0;
        if (!digitsAt(zone, i, 2, hours)) continue;
        // The zone's colon is stepped over before the minutes are read. A form that fails moves on
        // to the next shorter one.
        if (length == 6 && (zone[i++] != ':' || !digitsAt(zone, i, 2, minutes))) continue;
        if (length == 5 && !digitsAt(zone, i, 2, minutes)) continue;
        if (i != zone.size() || hours > 23 || minutes > 59) continue;
        // The text before must hold the time, so a date's own hyphen is never a zone.
        const std::string_view before = s.substr(0, at);
        if (before.find_first_of("Tt ") == std::string_view::npos) continue;
        // Zones ahead of UTC are positive, so the caller subtracts: "-03:30" gives -12600 and
        // moves the time later.
        const double offset = (hours * 3600.0 + minutes * 60.0) * (sign == '-' ? -1 : 1);
        return std::pair<double, std::string_view>(offset, before);
    }
    return std::nullopt;
}

// Checks the commas while copying all else to `plain`, which plainNumber then converts:
// "1,234,567.8" becomes "1234567.8". With needComma an ungrouped "1234" is refused, so callers can
// tell the two forms apart.
std::optional<double> groupedNumber(std::string_view s, bool needComma) {
    std::string plain;
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) plain += s[i++];
    size_t group = 0, groups = 0;
    for (; i < s.size() && s[i] != '.'; ++i) {
        if (s[i] == ',') {
            // A comma closes a group: the first may have one to three digits, later ones exactly
            // three. "1234,567" fails on its first group.
            if (group == 0 || (groups > 0 && group != 3) || (groups == 0 && group > 3)) return std::nullopt;
            ++groups, group = 0;
        } else if (isDigit(s[i])) {
            plain += s[i], ++group;
        } else {
            return std::nullopt;
        }
    }
    // The last group has no comma after it, so it is checked here: "12,34" fails with two digits,
    // and ".5" with none.
    if (group == 0 || (groups > 0 && group != 3) || (needComma && groups == 0)) return std::nullopt;
    if (i < s.size()) {
        plain += '.';
        for (++i; i < s.size(); ++i) {
            if (!isDigit(s[i])) return std::nullopt;
            plain += s[i];
        }
    }
    return plainNumber(plain);
}

// Peels off parentheses, a minus and a currency sign from the outside in, then reads the number
// left. "-$5", "$-5" and "($5)" all give -5. A second mark of negation, as in "(-5)", is left in
// place and refused by the digit test.
std::optional<Amount> amountOf(std::string_view raw) {
    std::string_view s = trimBlanks(raw);
    Amount a;
    bool negative = false;
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        a.parentheses = negative = true;
        s = trimBlanks(s.substr(1, s.size() - 2));
    }
    if (!s.empty() && s.front() == '-' && !negative) negative = true, s.remove_prefix(1);
    if (size_t n = currencySignAt(s, 0, a.sign)) {
        s = trimBlanks(s.substr(n));
        if (!s.empty() && s.front() == '-' && !negative) negative = true, s.remove_prefix(1);
    } else {
        // A sign after the number ("12.50 €").
        for (size_t k = s.size() > 3 ? s.size() - 3 : 0; k < s.size(); ++k) {
            // The search begins three bytes from the end because the longest sign, the euro, has
            // three. The sign must also end the text.
            Amount::Sign sign = Amount::None;
            const size_t n = currencySignAt(s, k, sign);
            if (n > 0 && k + n == s.size()) {
                a.sign = sign;
                s = trimBlanks(s.substr(0, k));
                break;
            }
        }
    }
    // A bare number is not an amount: it takes a currency sign or parentheses to be one.
    if (s.empty() || !(isDigit(s.front()) || s.front() == '.') || (a.sign == Amount::None && !a.parentheses)) return std::nullopt;
    std::optional<double> v = plainNumber(s);
    // plainNumber stops at a comma, so "1,234" is left to this second reading.
    if (!v) v = groupedNumber(s, true);
    if (!v) return std::nullopt;
    a.value = negative ? -*v : *v;
    return a;
}

std::optional<double> writtenNumber(std::string_view raw, FormForm form) {
    std::string_view s = trimBlanks(raw);
    if (form == FormForm::PercentN) {
        // Without a percent sign only a number with commas is taken, and it is not divided:
        // "1,250" is 1250, while "1,250%" is 12.5.
        if (s.empty() || s.back() != '%') return groupedNumber(s, true);
        s = trimBlanks(s.substr(0, s.size() - 1));
        std::optional<double> v = plainNumber(s);
        if (!v) v = groupedNumber(s, true);
        if (!v) return std::nullopt;
        return *v / 100.0;
    }
    if (form == FormForm::Dollar || form == FormForm::Comma) {
        if (std::optional<double> v = groupedNumber(s, true)) return v;
        const std::optional<Amount> a = amountOf(s);
        // Dollar refuses the other currencies; Comma takes them. Both read "(1,234)" as -1234.
        if (!a || (form == FormForm::Dollar && a->sign == Amount::Other)) return std::nullopt;
        return a->value;
    }
    return std::nullopt;
}

namespace {

// "[+-]d+,d+" that is not groups of three, or "[+-]d{1,3}(.ddd)+,d+": a decimal comma.
bool decimalCommaText(std::string_view s) {
    // "1,234" would pass here too, so textKindOfWord must ask groupedNumber first. "1.234,5"
    // passes; "12.34,5" fails because its second group has two digits.
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    const size_t comma = s.find(',', i);
    if (comma == std::string_view::npos || comma == i || comma + 1 == s.size()) return false;
    for (size_t k = comma + 1; k < s.size(); ++k)
        if (!isDigit(s[k])) return false;
    // Before the comma: digits, or digits grouped by points.
    size_t group = 0, groups = 0;
    for (size_t k = i; k < comma; ++k) {
        if (s[k] == '.') {
            if (group == 0 || (groups > 0 && group != 3) || (groups == 0 && group > 3)) return false;
            ++groups, group = 0;
        } else if (isDigit(s[k])) {
            ++group;
        } else {
            return false;
        }
    }
    return group > 0 && (groups == 0 || group == 3);
}

// The blank a grouped number may stand between groups of digits at s[k]: a space, a no-break
// space or a narrow no-break space; its length in bytes, 0 for none.
size_t groupBlankAt(std::string_view s, size_t k) {
    if (s[k] == ' ') return 1;
    if (s.substr(k, 2) == "\xC2\xA0") return 2;
    // The second sequence is the thin space, U+2009.
    if (s.substr(k, 3) == "\xE2\x80\xAF" || s.substr(k, 3) == "\xE2\x80\x89") return 3;
    return 0;
}

// "[+-]d{1,3}( ddd)+" with a decimal part after a point or a comma: digits grouped by blanks.
bool blankGroupedNumber(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t group = 0, groups = 0;
    for (; i < s.size(); ++i) {
        if (isDigit(s[i])) {
            ++group;
        } else if (const size_t blank = groupBlankAt(s, i)) {
            // The rule of groupedNumber with blanks for commas: one to three digits first, then
            // threes.
            if (group == 0 || (groups == 0 && group > 3) || (groups > 0 && group != 3)) return false;
            ++groups, group = 0;
            // The loop's own ++i steps over the blank's last byte.
            i += blank - 1;
        } else {
            break;
        }
    }
    // At least one blank is needed, and the last group must be full: "12 345" passes, "12 34" does
    // not.
    if (groups == 0 || group != 3) return false;
    if (i == s.size()) return true;
    if ((s[i] != '.' && s[i] != ',') || i + 1 == s.size()) return false;
    for (++i; i < s.size(); ++i)
        if (!isDigit(s[i])) return false;
    return true;
}

// A year and a month written the ISO way, "2024-03": four digits, a hyphen, a month 01 to 12.
bool isoMonth(std::string_view v) {
    // The length is tested first, which makes the fixed indexes below valid.
    if (v.size() != 7 || v[4] != '-') return false;
    for (size_t k : {0, 1, 2, 3, 5, 6})
        if (!isDigit(v[k])) return false;
    const int month = (v[5] - '0') * 10 + (v[6] - '0');
    return month >= 1 && month <= 12;
}

// A time of day as clocks and exports write it: "13:45", "7:30", "06:15:30", "06:15:30.5": an hour
// 0 to 23 in one or two digits, minutes and seconds in two, seconds maybe with a fraction.
bool timeOfDay(std::string_view v) {
    const size_t colon = v.find(':');
    if (colon == 0 || colon > 2 || colon == std::string_view::npos) return false;
    int hour = 0;
    for (size_t k = 0; k < colon; ++k) {
        if (!isDigit(v[k])) return false;
        hour = hour * 10 + (v[k] - '0');
    }
    if (hour > 23) return false;
    // Each pass takes a colon and two digits. The first always runs, since v[colon] is a colon, so
    // "7:" fails for want of minutes.
    size_t i = colon;
    for (int part = 0; part < 2 && i < v.size(); ++part) {
        if (v[i] != ':' || i + 3 > v.size() || !isDigit(v[i + 1]) || !isDigit(v[i + 2]) || v[i + 1] > '5') return false;
        i += 3;
    }
    // i is colon + 6 only when minutes and seconds were both read, so "13:45.5" is refused.
    if (i < v.size() && v[i] == '.' && colon + 6 == i) {
        if (++i == v.size()) return false;
        while (i < v.size() && isDigit(v[i])) ++i;
    }
    return i == v.size();
}

}  // namespace

// Never returns kNumberText: a caller that wants plain numbers told apart must find them before
// this call.
TextKind textKindOfWord(std::string_view raw) {
    const std::string_view v = trimBlanks(raw);
    if (v.empty()) return kMissingText;
    const char first = v[0];
    const bool numberLike = isDigit(first) || first == '-' || first == '+' || first == '.';
    if (numberLike) {
        if (v.back() == '%') return writtenNumber(v, FormForm::PercentN) ? kPercentText : kOtherText;
        // Text with a dollar sign, parentheses or a last byte above 0x7F, such as the end of a
        // euro sign, is kept for amountOf below.
        if (v.find(',') != std::string_view::npos && v.find_first_of("$()") == std::string_view::npos &&
            static_cast<unsigned char>(v.back()) < 0x80) {
            if (groupedNumber(v, true)) return kGroupedText;
            return decimalCommaText(v) ? kDecimalComma : kOtherText;
        }
        // Days must come before Seconds, which also accepts a date alone and would call
        // "2024-03-05" a date-time.
        if (parseIsoValue(v, FormUnit::Days)) return kIsoDateText;
        if (parseIsoValue(v, FormUnit::Seconds)) return kIsoDateTimeText;
        if (std::optional<YearLastDate> d = yearLastDate(v))
            return validDate(d->year, d->second, d->first) || validDate(d->year, d->first, d->second) ? kYearLastDate
                                                                                                       : kBadDateText;
        size_t i = 0;
        int y, m, d;
        // The ISO readings have failed by now, so the shape is right but the content is not:
        // "2024-02-30", or a good date with an unreadable time.
        if (isoDateParts(v, i, y, m, d) && (i == v.size() || v[i] == 'T' || v[i] == ' ')) return kBadDateText;
        if (isoMonth(v)) return kIsoMonthText;
        if (timeOfDay(v)) return kTimeOfDayText;
        if (blankGroupedNumber(v)) return kBlankGrouped;
    }
    // amountOf gives no sign only for an amount in parentheses, hence the last choice.
    if (std::optional<Amount> a = amountOf(v))
        return a->sign == Amount::Dollar ? kDollarText : a->sign == Amount::Other ? kCurrencyText : kParenText;
    if (isDigit(first) || isLetter(first)) {
        if (std::optional<NamedMonthDate> d = namedMonthDate(v))
            return !d->exists ? kBadDateText : d->monthFirst ? kMonthFirstDate : kDayMonthNameDate;
        if (namedMonthYear(v)) return kMonthYearText;
    }
    return kOtherText;
}

bool missingLikeWord(std::string_view raw) {
    const std::string_view w = trimBlanks(raw);
    if (w.empty()) return true;
    // Marks without a letter or a digit: "-", "--", "?", "*", "—".
    if (std::none_of(w.begin(), w.end(), [](char c) { return isLetter(c) || isDigit(c); }) && w.size() <= 6) return true;
    // The word is lowered before comparing, so entries of kWords must be in lower case.
    std::string low;
    for (char c : w) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const char* const kWords[] = {"n.a.",   "n.a",   "na.",     "n/a.",    "n.v.",    "k.a.",   "#n/a",
                                         "#na",    "none",  "missing", "unknown", "nil",     "empty",  "#value!",
                                         "#div/0!", "#ref!", "#num!",   "#null!",  "#name?",  "not available"};
    return std::any_of(std::begin(kWords), std::end(kWords), [&](const char* k) { return low == k; });
}

// Short ASCII words with at least one letter: "A12" passes, "12" and "none" do not.
bool codeLikeWord(std::string_view raw) {
    const std::string_view w = trimBlanks(raw);
    return !w.empty() && w.size() <= 8 && std::any_of(w.begin(), w.end(), isLetter) &&
           std::all_of(w.begin(), w.end(), [](char c) { return isLetter(c) || isDigit(c); }) && !missingLikeWord(w);
}

// `number` is used only with kNumberText. For kYearLastDate, v must be text that yearLastDate
// reads, as its result is used without a test.
void KindTally::add(TextKind kind, int64_t where, std::string_view v, double number) {
    if (kind != kNumberText && kind != kMissingText) {
        // A word of a range attribute map's open ends (_MIN_, _MAX_ ...).
        if (rangeEndsOnly) {
            static const char* const kEnds[] = {"_MIN_", "_MAX_", "_NEGMAX_", "_NEGMAXABS_", "_MAXABS_",
                                                "_OTHER_", "_UNDER_", "_OVER_", "_MISSING_"};
            const std::string_view t = trimBlanks(v);
            // Only the text is upper-cased, so kEnds must hold capitals. The first word that
            // matches none turns the flag off for good.
            rangeEndsOnly = std::any_of(std::begin(kEnds), std::end(kEnds), [&](const char* k) {
                const std::string_view end(k);
                return t.size() == end.size() && std::equal(t.begin(), t.end(), end.begin(), [](char a, char b) {
                           return std::toupper(static_cast<unsigned char>(a)) == b;
                       });
            });
        }
    }
    if (kind == kNumberText && wholeNumbers && number != std::floor(number)) wholeNumbers = false;
    record(kind, where, v);
    if (kind == kYearLastDate) {
        const std::optional<YearLastDate> d = yearLastDate(v);
        // These slots are counted besides kYearLastDate. With first 3 and second 25, day-first
        // would need a month 25, so kNotDayFirst goes up.
        if (!validDate(d->year, d->second, d->first)) record(kNotDayFirst, where, v);
        if (!validDate(d->year, d->first, d->second)) record(kNotMonthFirst, where, v);
    } else if (kind == kIsoDateTimeText && isoZone(trimBlanks(v))) {
        record(kZonedDateTime, where, v);
    } else if (kind == kOtherText) {
        // Words are compared and stored by their first 80 bytes, so longer texts that agree that
        // far share an entry. Once kMaxWords entries exist, new words only set moreWords.
        const std::string_view t = trimBlanks(v).substr(0, 80);
        auto it = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == t; });
        if (it != words.end()) ++it->count;
        else if (words.size() < kMaxWords) words.push_back(Word{std::string(t), 1, where});
        else moreWords = true;
    }
}

void KindTally::record(int slot, int64_t where, std::string_view v) {
    // The first occurrence alone sets place and sample; plain numbers and missing values are just
    // counted.
    if (count[slot]++ == 0 && slot != kNumberText && slot != kMissingText) {
        at[slot] = where;
        value[slot] = std::string(trimBlanks(v).substr(0, 80));
    }
}

// `later` must cover rows after this tally's, because a place already held here is kept as the
// first. `shift` moves its places into this numbering: place 5 with a shift of 1000 becomes 1005.
void KindTally::merge(const KindTally& later, int64_t shift) {
    rangeEndsOnly = rangeEndsOnly && later.rangeEndsOnly;
    wholeNumbers = wholeNumbers && later.wholeNumbers;
    for (size_t k = 0; k < kTallySlots; ++k) {
        if (later.count[k] == 0) continue;
        if (count[k] == 0) {
            at[k] = later.at[k] + shift;
            value[k] = later.value[k];
        }
        count[k] += later.count[k];
    }
    for (const Word& w : later.words) {
        auto it = std::find_if(words.begin(), words.end(), [&](const Word& x) { return x.text == w.text; });
        if (it != words.end()) it->count += w.count;
        else if (words.size() < kMaxWords) words.push_back(Word{w.text, w.count, w.at + shift});
        else moreWords = true;
    }
    moreWords = moreWords || later.moreWords;
}

// Bad dates, other words and missing values are left out. So are the extra slots such as
// kZonedDateTime, whose words are already counted under their main kind.
int64_t KindTally::valued() const {
    int64_t n = 0;
    for (TextKind k : {kNumberText, kPercentText, kGroupedText, kDecimalComma, kBlankGrouped, kDollarText, kCurrencyText, kParenText,
                       kIsoDateText, kIsoDateTimeText, kIsoMonthText, kYearLastDate, kMonthFirstDate, kDayMonthNameDate, kMonthYearText,
                       kTimeOfDayText})
        n += count[k];
    return n;
}

}  // namespace minihost::data
