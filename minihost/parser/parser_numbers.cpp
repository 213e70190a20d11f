// The parser's numbers: whole numbers within an int32, numbers past a double, number lists with
// their steps (calendar steps too) and the grammar's range checks (see parser_walk.h).
#include "minihost/parser/parser_walk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "minihost/support/text_util.h"

namespace minihost::parser::walk {

// An INT token the grammar takes where no NBR is accepted is an integer option, which the
// modules read as an int32: it must lie in that range. Out of range: 990/40 naming the
// option (once per token, also when a range check of the grammar has refused it), parse
// error, nothing stored.
bool Parser::integerFits(const Token& t) {
    if (!finiteNumber(t)) return false;
    if (t.cls != zor::term::INT || t.word) return true;
    const int symbol = grammarSymbol();
    if (!g_.accepts(symbol, zor::term::INT) || g_.accepts(symbol, zor::term::NBR)) return true;
    constexpr double lowest = std::numeric_limits<int32_t>::min(), highest = std::numeric_limits<int32_t>::max();
    if (t.number >= lowest && t.number <= highest) return true;
    if (t.begin != rangeErrorAt_) {
        // The grammar's own bounds, where it checked this value, within those of an int32.
        const bool checked = checkedAt_ == t.begin;
        const double low = checked ? std::max(lowest, checkedMin_) : lowest;
        const double high = checked && checkedMax_ ? std::min(highest, *checkedMax_) : highest;
        logAt(t.begin, msg::m990_40, {t.text, optionName(), fmtNumber(low), fmtNumber(high)});
        rangeErrorAt_ = t.begin;
    }
    pc_->parseError = 1;
    return false;
}

// A number written beyond the range of a double reads as infinite: it is out of range
// wherever it stands (990/40 with the number as written, the option and its range: the
// grammar's where it checks the value, else that of a double; once per token, also when a
// range check of the grammar has refused it), parse error, nothing stored.
bool Parser::finiteNumber(const Token& t) {
    if ((t.cls != zor::term::INT && t.cls != zor::term::NBR) || t.word || std::isfinite(t.number)) return true;
    if (t.begin != rangeErrorAt_) {
        // A range with no upper end ends where a double does: the number is past it.
        constexpr double largest = std::numeric_limits<double>::max();
        const bool checked = checkedAt_ == t.begin;
        logAt(t.begin, msg::m990_40,
              {t.text, optionName(), fmtNumber(checked ? checkedMin_ : -largest),
               fmtNumber(checked && checkedMax_ ? *checkedMax_ : largest)});
        rangeErrorAt_ = t.begin;
    }
    pc_->parseError = 1;
    return false;
}

// The option a number list is given by, in words: "option VALUES=", or "the REFLINE
// statement" for the values a statement takes without an option word.
std::string Parser::listOption() const {
    const std::string option = optionName();
    return !option.empty() && option.back() == '=' ? "option " + option : "the " + statementName() + " statement";
}

// The option the value being read belongs to: the word before the statement's last "="
// (with the "="), else the statement's keyword.
std::string Parser::optionName() const {
    for (size_t k = consumed_.size(); k-- > 0;) {
        const Token& t = consumed_[k];
        if (t.cls == zor::term::ENDJB) break;
        if (t.cls == zor::term::EQUALS && k > 0) return support::upperCase(consumed_[k - 1].text) + "=";
    }
    return statementKeyword_;
}

void Parser::numberItem(int what, int detail) {
    int terminal = 0;
    switch (what) {
        case 1: {
            const Token& t = actionToken(terminal);
            num_ = NumItem{};
            finiteNumber(t);
            num_.start = numeric(t.cls) ? t.number : missingValue();
            num_.startText = t.text;
            num_.startAt = t.begin;
            break;
        }
        case 2: {
            const Token& t = actionToken(terminal);
            num_.hasEnd = true;
            finiteNumber(t);
            num_.end = numeric(t.cls) ? t.number : num_.start;
            num_.endText = t.text;
            num_.endAt = t.begin;
            break;
        }
        case 3: {
            const Token& t = actionToken(terminal);
            num_.stepKind = 1;
            finiteNumber(t);
            num_.step = numeric(t.cls) ? t.number : 1;
            num_.stepText = t.text;
            num_.stepAt = t.begin;
            break;
        }
        case 5:
            if (detail == 99) {
                num_.stepKind = 2;
            } else {
                const Token& t = actionToken(terminal);
                num_.stepKind = 3;
                num_.interval = t.word ? t.upper : support::upperCase(t.text);
            }
            break;
        case 4: closeNumberItem(); break;
        default: break;
    }
}

void Parser::closeNumberItem() {
    std::vector<double> values;
    const NumItem n = num_;
    num_ = NumItem{};
    if (std::isinf(n.start) || std::isinf(n.end) || std::isinf(n.step)) return;  // refused when read
    if (!n.hasEnd || n.stepKind == 2) {
        values.push_back(n.start);
        if (n.hasEnd) values.push_back(n.end);
    } else if (n.stepKind == 3 && isCalendar(n.interval)) {
        if (!(std::fabs(n.start) <= kMaxCalendarDays)) {  // no calendar there (also infinite or missing)
            logAt(n.startAt, msg::m990_6,
                  {n.startText, listOption(),
                   "a list stepped BY " + n.interval + " starts at a day from " + fmtNumber(-kMaxCalendarDays) + " to " +
                       fmtNumber(kMaxCalendarDays) + " (days since 1 January 1970)"});
            pc_->parseError = 1;
            return;
        }
        calendarSteps(n, values);
    } else {
        double step = n.stepKind == 1 ? n.step : intervalStep(n.interval);
        if (n.stepKind == 0 && n.end < n.start) step = -step;
        if (!std::isfinite(n.start) || !std::isfinite(n.end)) {
            const bool atStart = !std::isfinite(n.start);
            logAt(atStart ? n.startAt : n.endAt, msg::m990_6,
                  {atStart ? n.startText : n.endText, listOption(), "a list from one value TO another takes numbers at both ends"});
            pc_->parseError = 1;
            return;
        }
        if (step == 0 || !std::isfinite(step)) {
            logAt(n.stepKind == 1 ? n.stepAt : n.startAt, msg::m990_6,
                  {n.stepKind == 1 ? n.stepText : n.interval, listOption(), "the step after BY is a number other than 0"});
            pc_->parseError = 1;
            return;
        }
        double tol = 1e-9 * std::fabs(step);
        for (long k = 0;; ++k) {
            double v = n.start + static_cast<double>(k) * step;
            if (step > 0 ? v > n.end + tol : v < n.end - tol) break;
            if (k >= kMaxListValues) {
                values.push_back(0);  // over the limit: reported below
                break;
            }
            values.push_back(v);
        }
    }
    if (listCell_) addToNumberList(listCell_, values);
}

double Parser::intervalStep(const std::string& s) {
    if (s == "DAY") return 1;
    if (s == "WEEK") return 7;
    if (s == "HOUR") return 3600;
    if (s == "MINUTE") return 60;
    if (s == "SECOND") return 1;
    return 1;
}

void Parser::rangeCheck(const ActionRec& r) {
    int terminal = 0;
    const Token& t = actionToken(terminal);
    lastCheck_ = {t.begin, r};
    if (!numeric(t.cls) || t.cls == zor::term::MISSING) return;
    double v = t.number;
    checkedAt_ = t.begin;
    checkedMin_ = r.arg(0);
    checkedMax_ = r.args.size() > 1 ? std::optional<double>(r.args[1]) : std::nullopt;
    if (v < r.arg(0) || (r.args.size() > 1 && v > r.args[1])) {
        if (t.begin != rangeErrorAt_) {
            // The option and its range, as the user wrote them.
            if (checkedMax_)
                logAt(t.begin, msg::m990_40, {t.text, optionName(), fmtNumber(checkedMin_), fmtNumber(*checkedMax_)});
            else
                logAt(t.begin, msg::m990_65, {t.text, optionName(), fmtNumber(checkedMin_)});
        }
        pc_->parseError = 1;
        rangeErrorAt_ = t.begin;
    }
}

// MONTH, QTR, YEAR steps on day values: the same day of the month (or the month's last day).
void Parser::calendarSteps(const NumItem& n, std::vector<double>& values) const {
    int months = n.interval == "MONTH" ? 1 : n.interval == "QTR" ? 3 : 12;
    if (!std::isfinite(n.start) || !std::isfinite(n.end) || std::fabs(n.start) > kMaxCalendarDays) return;
    int64_t y;
    unsigned m, d;
    civilFromDays(static_cast<int64_t>(std::floor(n.start)), y, m, d);
    bool down = n.end < n.start;
    for (long k = 0; k <= kMaxListValues; ++k) {
        int64_t total = y * 12 + (m - 1) + (down ? -k : k) * months;
        int64_t yy = total >= 0 ? total / 12 : (total - 11) / 12;
        unsigned mm = static_cast<unsigned>(total - yy * 12) + 1;
        static const unsigned mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        unsigned last = mdays[mm - 1] + ((mm == 2 && ((yy % 4 == 0 && yy % 100 != 0) || yy % 400 == 0)) ? 1 : 0);
        double v = static_cast<double>(daysFromCivil(yy, mm, std::min(d, last)));
        if (down ? v < n.end : v > n.end) break;
        values.push_back(v);
    }
}

}  // namespace minihost::parser::walk
