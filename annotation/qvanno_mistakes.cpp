// The mistakes found in the rows of an annotation data set, each reported once for its kind and
// column with the count of rows and the first of them.
#include <charconv>
#include <string>
#include <string_view>

#include "annotation/qvanno_internal.h"
#include "host/services.h"

namespace zor::anno {

namespace {

constexpr int32_t kMessageSet = 854;
// 854/71 of a column that must hold numbers, read as text because of some values.
constexpr int32_t kTextOfNumbers = 162;

bool sameCaseBlind(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (up(a[i]) != up(b[i])) return false;
    }
    return true;
}

// What a character value of a column of numbers is: a number as written, a missing value as a
// data file writes one (blank, ".", NA, N/A, NaN, null), or neither.
enum class Written { Number, Missing, Other };

Written written(std::string_view value) {
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    if (value.empty()) return Written::Missing;
    for (std::string_view missing : {".", "NA", "N/A", "NAN", "NULL"})
        if (sameCaseBlind(value, missing)) return Written::Missing;
    if (value.front() == '+') value.remove_prefix(1);
    double number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    return error == std::errc() && end == value.data() + value.size() ? Written::Number : Written::Other;
}

// The place of a row as a message names it: its line, else its observation number.
std::string placeText(const Mistakes::Place& place) {
    return place.line > 0 ? "at line " + std::to_string(place.line) : "observation " + std::to_string(place.observation);
}

// Where a mistake was found, as the last insert of its message: " (at line 2)", or
// " (20000 rows, the first at line 2)"; nothing for a writer called on its own.
std::string whereText(int64_t rows, const Mistakes::Place& first) {
    if (first.observation <= 0) return {};
    const std::string at = placeText(first);
    return rows <= 1 ? " (" + at + ")" : " (" + std::to_string(rows) + " rows, the first " + at + ")";
}

int32_t length(const std::string& text) { return static_cast<int32_t>(text.size()); }

}  // namespace

Mistakes::Found& Mistakes::entry(int32_t number, std::string_view subject, std::string_view column, std::string_view value,
                                 const Place& place) {
    for (Found& f : found_)
        if (f.number == number && f.subject == subject && f.column == column) {
            ++f.rows;
            return f;
        }
    Found& f = found_.emplace_back();
    f.number = number;
    f.subject.assign(subject);
    f.column.assign(column);
    f.value.assign(value);
    f.rows = 1;
    f.first = place;
    return f;
}

void Mistakes::add(int32_t number, std::string_view subject, std::string_view column, std::string_view value,
                   const Place& place) {
    entry(number, subject, column, value, place);
}

void Mistakes::addTextOfNumbers(std::string_view column, std::string_view value, const Place& place) {
    Found& f = entry(71, column, {}, {}, place);
    switch (written(value)) {
        case Written::Number: ++f.numbers; break;
        case Written::Missing: break;
        case Written::Other:
            if (f.others++ == 0) {
                f.other.assign(value);
                while (!f.other.empty() && f.other.back() == ' ') f.other.pop_back();
                f.otherAt = place;
            }
            break;
    }
}

void Mistakes::report() {
    for (const Found& f : found_) {
        const std::string where = whereText(f.rows, f.first);
        switch (f.number) {
            case 70:
                xpmlog(kMessageSet, 70, length(f.subject), f.subject.data(), length(f.column), f.column.data(), length(where),
                       where.data());
                break;
            case 71:
                if (f.others > 0 && f.numbers > 0) {
                    // Some values are numbers: the ones that are not made the column text.
                    const std::string quoted = "'" + f.other + "'" + (f.otherAt.observation > 0 ? " " + placeText(f.otherAt) : "");
                    const std::string reason = f.others == 1 ? "the value " + quoted
                                                             : std::to_string(f.others) + " values that are not numbers, the first " + quoted;
                    xpmlog(kMessageSet, kTextOfNumbers, length(f.subject), f.subject.data(), length(reason), reason.data(),
                           length(where), where.data());
                } else {
                    xpmlog(kMessageSet, 71, length(f.subject), f.subject.data(), length(where), where.data());
                }
                break;
            case 72:
                xpmlog(kMessageSet, 72, length(f.value), f.value.data(), length(f.subject), f.subject.data(), length(where),
                       where.data());
                break;
            case 77:
                xpmlog(kMessageSet, 77, length(f.subject), f.subject.data(), length(f.value), f.value.data(), length(where),
                       where.data());
                break;
            case 74:
            case 75:
            case 76:
                xpmlog(kMessageSet, f.number, length(f.subject), f.subject.data(), length(where), where.data());
                break;
            default:  // 17, 69, 73: nothing named but the place
                xpmlog(kMessageSet, f.number, length(where), where.data());
                break;
        }
    }
    found_.clear();
}

}  // namespace zor::anno
