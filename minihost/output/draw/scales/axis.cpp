#include "minihost/output/draw/scales/axis.h"

#include "minihost/data/category_order.h"
#include "minihost/output/draw/values/value_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace minihost::output::draw {

std::string numberText(double v) {
    if (!std::isfinite(v)) return ".";
    if (std::fabs(v) < 1e-12) v = 0;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

namespace {
// A number moved `shift` data units on, held to the finite doubles: an edge half a bin past
// the largest double stands at the axis end.
double shiftedNumber(const AxisValue& v) {
    constexpr double largest = std::numeric_limits<double>::max();
    return v.shift == 0 ? v.number : std::clamp(v.number + v.shift, -largest, largest);
}
}  // namespace

void Scale::add(const AxisValue& v) {
    if (v.category) {
        addCategory(v.text, v.word, v.pin);
        return;
    }
    addNumber(v.number);
    if (v.shift != 0 && std::isfinite(v.number)) addReach(shiftedNumber(v));
}

void Scale::addReach(double v) {
    if (!std::isfinite(v)) return;
    reachLo_ = anyReach_ ? std::min(reachLo_, v) : v;
    reachHi_ = anyReach_ ? std::max(reachHi_, v) : v;
    anyReach_ = true;
    if (v > 0) {
        posReachLo_ = anyPositiveReach_ ? std::min(posReachLo_, v) : v;
        posReachHi_ = anyPositiveReach_ ? std::max(posReachHi_, v) : v;
        anyPositiveReach_ = true;
    }
}

void Scale::addReachOf(const Scale& other) {
    if (other.anyReach_) {
        addReach(other.reachLo_);
        addReach(other.reachHi_);
    }
    if (other.anyPositiveReach_) {
        addReach(other.posReachLo_);
        addReach(other.posReachHi_);
    }
}

void Scale::addNumber(double v) {
    if (!std::isfinite(v)) return;
    if (numberCount_++ == 0) {
        numLo_ = numHi_ = v;
    } else {
        numLo_ = std::min(numLo_, v);
        numHi_ = std::max(numHi_, v);
    }
    if (v > 0) {
        posLo_ = anyPositive_ ? std::min(posLo_, v) : v;
        posHi_ = anyPositive_ ? std::max(posHi_, v) : v;
        anyPositive_ = true;
    }
    addDistinct(v);
}

void Scale::addDistinct(double v) {
    if (read().distinct.size() >= kMaxDistinct) return;
    Collected& c = collected();
    if (c.distinctSeen.insert(v == 0 ? 0.0 : v).second) c.distinct.push_back(v);
}

void Scale::addLater(const Scale& later) {
    const CopyOnWrite<Collected> values = later.collected_;  // shared: kept while this scale adds
    if (collected_.empty() && numberCount_ == 0) {
        // Nothing here yet: the later scale's values are this one's.
        collected_ = values;
        numberCount_ = later.numberCount_;
        numLo_ = later.numLo_;
        numHi_ = later.numHi_;
        posLo_ = later.posLo_;
        posHi_ = later.posHi_;
        anyPositive_ = later.anyPositive_;
        addReachOf(later);
        return;
    }
    addReachOf(later);
    addCategoriesOf(values.read());
    if (later.numberCount_ == 0) return;
    // Ranges keep the value met first among equal ones, as adding one by one does.
    numLo_ = numberCount_ == 0 ? later.numLo_ : std::min(numLo_, later.numLo_);
    numHi_ = numberCount_ == 0 ? later.numHi_ : std::max(numHi_, later.numHi_);
    numberCount_ += later.numberCount_;
    if (later.anyPositive_) {
        posLo_ = anyPositive_ ? std::min(posLo_, later.posLo_) : later.posLo_;
        posHi_ = anyPositive_ ? std::max(posHi_, later.posHi_) : later.posHi_;
        anyPositive_ = true;
    }
    // Each scale's distinct values are its first ones in order: enough for the first of both.
    for (double v : values.read().distinct) addDistinct(v);
}

void Scale::addCategory(const std::string& text, bool word, int8_t pin) {
    Collected& c = collected();
    if (c.seenIndex.insert(text).second) c.seen.push_back(text);
    if (word && !c.words.contains(text)) c.words.insert(text);
    if (pin != 0 && !c.pins.contains(text)) c.pins.emplace(text, pin);
}

void Scale::addCategoriesOf(const Collected& values) {
    for (const std::string& c : values.seen) {
        const auto pin = values.pins.find(c);
        addCategory(c, values.words.contains(c), pin == values.pins.end() ? 0 : pin->second);
    }
}

void Scale::merge(const Scale& other) {
    const CopyOnWrite<Collected> values = other.collected_;  // shared: kept while this scale adds
    addCategoriesOf(values.read());
    addReachOf(other);
    if (other.numberCount_ > 0) {
        // The other scale's range ends and distinct values stand for all its numbers.
        const std::size_t before = numberCount_;
        addNumber(other.numLo_);
        addNumber(other.numHi_);
        if (other.anyPositive_) {
            addNumber(other.posLo_);
            addNumber(other.posHi_);
        }
        for (double v : values.read().distinct) addNumber(v);
        numberCount_ = before + other.numberCount_;
    }
}

bool Scale::empty() const { return type_ == AxisType::Discrete ? categories().empty() : numberCount_ == 0; }

std::optional<double> wholeNumber(const std::string& t) {
    char* end = nullptr;
    const double v = t.empty() ? NAN : std::strtod(t.c_str(), &end);
    if (!std::isfinite(v) || !end || *end != '\0') return std::nullopt;
    return v;
}

namespace {

constexpr int kMaxTicks = 200;

// hi - lo, worked out in halves where it is beyond the largest double (the result is then
// half the span); `halved` says which.
double spanOf(double lo, double hi, bool& halved) {
    halved = !std::isfinite(hi - lo) && std::isfinite(lo) && std::isfinite(hi);
    return halved ? hi / 2 - lo / 2 : hi - lo;
}

// A step of 1, 2, 2.5 or 5 times a power of ten giving about `wanted` intervals over lo..hi
// (a span beyond the largest double too).
double niceStep(double lo, double hi, int wanted) {
    bool halved = false;
    const double range = spanOf(lo, hi, halved);
    if (!(range > 0) || !std::isfinite(range)) return 1;
    const double raw = range / (halved ? wanted / 2.0 : wanted);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    const double nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 2.5 ? 2.5 : f <= 5 ? 5 : 10;
    return nice * power;
}

// Whether calendar steps (of a thousand years at most) can mark lo..hi: days, or seconds, over
// less than 100,000 years. Beyond, the axis takes round steps of its numbers.
bool calendarReaches(double lo, double hi, ValueUnit unit) {
    bool halved = false;
    const double span = spanOf(lo, hi, halved) * (halved ? 2 : 1);
    const double days = unit == ValueUnit::Days ? span : span / 86400;
    return days <= 3.6525e7;
}

}  // namespace

void Scale::fit(AxisType type, double from, double to, std::optional<double> viewMin, std::optional<double> viewMax,
                double logBase, const CategoryRule& categoryOrder, bool includeZero) {
    type_ = type;
    from_ = from;
    to_ = to;
    logBase_ = logBase > 1 ? logBase : 10;
    ticks_.clear();
    if (type == AxisType::Discrete) {
        fitCategories(categoryOrder);
        return;
    }
    const auto [lo, hi] = dataView(type, viewMin, viewMax, includeZero);
    const bool lowGiven = viewMin.has_value(), highGiven = viewMax.has_value();
    // The ticks in the format asked for; a date or time format that cannot write them (too
    // narrow for a date-time, a time of day for every tick alike) gives way to the variable's
    // own format, then to itself at the narrowest width that writes the ends of the range, and
    // a time of day to a length of time. Only where none of them writes the ticks (dates beyond
    // the years formats write) are they written as numbers, as the format asked for leaves them.
    format_ = askedFormat_;
    const auto attempt = [&, lo = lo, hi = hi](const ValueFormat& f) {
        format_ = f;
        ticks_.clear();
        unshown_ = false;
        fitNumbers(lo, hi, lowGiven, highGiven);
        return !unshown_;
    };
    if (attempt(askedFormat_) || valueUnit(askedFormat_) == ValueUnit::None) return;
    const auto sameFormat = [](const ValueFormat& a, const ValueFormat& b) {
        return a.name == b.name && a.width == b.width && a.decimals == b.decimals;
    };
    if (valueUnit(dataFormat_) != ValueUnit::None && !sameFormat(dataFormat_, askedFormat_) && attempt(dataFormat_)) return;
    const data::FormatDef* def = data::findFormat(askedFormat_.name);
    const int asked = askedFormat_.width > 0 ? askedFormat_.width : def ? def->defaultWidth : 0;
    constexpr int kWidest = 64;
    int tried = 0;
    const double valueLo = type == AxisType::Log ? std::pow(logBase_, lo) : lo, valueHi = type == AxisType::Log ? std::pow(logBase_, hi) : hi;
    for (int w = asked + 1; w <= kWidest && tried < 4; ++w) {
        ValueFormat wider = askedFormat_;
        wider.width = w;
        format_ = wider;
        const auto writes = [&](double v) {
            const std::string t = shownValue(v);
            return !t.empty() && t.find_first_not_of('*') != std::string::npos;
        };
        if (!writes(valueLo) || !writes(valueHi)) continue;
        ++tried;
        if (attempt(wider)) return;
    }
    // A time of day over values beyond a day (a span of days, or times before the first
    // midnight) writes each day's ticks alike: they are written as the lengths of time they
    // are, hours counted on past a day and below zero, as the TIME format writes them.
    constexpr int kDurationWidth = 20;
    if (timeOfDayFormat(askedFormat_) && attempt(ValueFormat{"TIME", kDurationWidth, 0})) return;
    attempt(askedFormat_);
}

void Scale::fitNumbers(double lo, double hi, bool lowGiven, bool highGiven) {
    if (type_ == AxisType::Log) {
        if (!tickValues_.empty()) fitLogTicksGiven(lo, hi, lowGiven, highGiven);
        else fitLogSteps(lo, hi, lowGiven, highGiven);
        if (powerTexts_) writePowerTexts();
        return;
    }
    const ValueUnit unit = tickUnit();
    if (!tickValues_.empty()) fitTicksGiven(lo, hi, lowGiven, highGiven);
    else if (unit != ValueUnit::None && calendarReaches(lo, hi, unit)) fitCalendarSteps(lo, hi, unit, lowGiven, highGiven);
    else fitSteps(lo, hi, lowGiven, highGiven);
}

namespace {
// The base of a log axis as written before its powers: "10", "2", "e".
std::string baseText(double base) {
    if (std::fabs(base - std::exp(1.0)) < 1e-9) return "e";
    return numberText(base);
}

// A whole number in superscript digits (with a superscript minus).
std::string superscript(long long n) {
    static const char* const kDigits[] = {"\u2070", "\u00b9", "\u00b2", "\u00b3", "\u2074",
                                          "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
    const std::string plain = std::to_string(n);
    std::string out;
    for (char c : plain) out += c == '-' ? "\u207b" : kDigits[c - '0'];
    return out;
}
}  // namespace

// Ticks at whole powers written as the base raised to the power; a text given for a tick, and
// ticks between powers, keep theirs.
void Scale::writePowerTexts() {
    for (Tick& t : ticks_) {
        if (!(t.value > 0) || displayed(t.value)) continue;
        const double power = std::log(t.value) / std::log(logBase_);
        const double whole = std::round(power);
        if (std::fabs(power - whole) > 1e-9 || std::fabs(whole) > 1e6) continue;
        t.text = baseText(logBase_) + superscript(static_cast<long long>(whole));
    }
}

ValueUnit Scale::tickUnit() const {
    const ValueUnit shown = valueUnit(format_);
    // Date-time numbers keep date-time steps whatever part of them the format shows; days
    // written as date-times step by days.
    if (shown != ValueUnit::None && dataUnit_ != ValueUnit::None && dataUnit_ != shown) return dataUnit_;
    return shown;
}

std::string Scale::shownValue(double v) const {
    const ValueUnit shown = valueUnit(format_);
    if (dataUnit_ == ValueUnit::Seconds && shown == ValueUnit::Days) v = std::floor(v / 86400);
    else if (dataUnit_ == ValueUnit::Seconds && shown == ValueUnit::SecondsOfDay) v = v - std::floor(v / 86400) * 86400;
    else if (dataUnit_ == ValueUnit::Days && shown == ValueUnit::Seconds) v = v * 86400;
    return formattedValue(format_, v);
}

// A discrete axis: its categories settled, a tick at the middle of each one's band.
void Scale::fitCategories(const CategoryRule& rule) {
    categories_ = settleCategories(rule);
    ticks_.reserve(categories_->names.size());
    for (std::size_t i = 0; i < categories_->names.size(); ++i)
        ticks_.push_back({position(i, 0), categories_->texts[i], 0});
}

// The range a numeric axis shows before its ends are rounded: the data's (log units on a log
// axis; with zero when asked), each end the view gives instead, and widened about a single
// value.
std::pair<double, double> Scale::dataView(AxisType type, std::optional<double> viewMin, std::optional<double> viewMax,
                                          bool includeZero) const {
    double lo = 0, hi = 1;
    if (type == AxisType::Log) {
        // The positive values and the positive ends of their marks (a bin about 0 reaches
        // above it where its value cannot stand).
        if (anyPositive_ || anyPositiveReach_) {
            const double base = std::log(logBase_);
            lo = std::log(anyPositive_ ? posLo_ : posReachLo_) / base;
            hi = std::log(anyPositive_ ? posHi_ : posReachHi_) / base;
            if (anyPositiveReach_) {
                lo = std::min(lo, std::log(posReachLo_) / base);
                hi = std::max(hi, std::log(posReachHi_) / base);
            }
        }
    } else if (numberCount_ > 0) {
        lo = numLo_;
        hi = numHi_;
        // The ends of marks spanning the space around their values (bars, ticks, cells).
        if (anyReach_) {
            lo = std::min(lo, reachLo_);
            hi = std::max(hi, reachHi_);
        }
    }
    if (includeZero && type == AxisType::Linear) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    if (viewMin && std::isfinite(*viewMin)) lo = *viewMin;
    if (viewMax && std::isfinite(*viewMax)) hi = *viewMax;
    if (hi < lo) std::swap(lo, hi);
    if (hi == lo) {
        // Widened within the range of doubles (a single value at its end stays the view's end).
        const double pad = lo == 0 ? 1 : std::fabs(lo) * 0.1;
        constexpr double largest = std::numeric_limits<double>::max();
        lo = std::max(lo - pad, -largest);
        hi = std::min(hi + pad, largest);
    }
    return {lo, hi};
}

// A log axis over the ticks asked for (their positive ones); the axis reaches them unless
// its range is given.
void Scale::fitLogTicksGiven(double lo, double hi, bool lowGiven, bool highGiven) {
    const double base = std::log(logBase_);
    std::vector<double> values;
    for (double v : tickValues_)
        if (v > 0 && std::isfinite(v)) {
            if (!lowGiven) lo = std::min(lo, std::log(v) / base);
            if (!highGiven) hi = std::max(hi, std::log(v) / base);
        }
    setView(lo, hi);
    const double slack = (hi - lo) * 1e-9;
    for (double v : tickValues_)
        if (v > 0 && std::isfinite(v) && std::log(v) / base >= lo - slack && std::log(v) / base <= hi + slack &&
            values.size() <= static_cast<std::size_t>(kMaxTicks))
            values.push_back(v);
    writeTickTexts(values);
}

// A log axis's own ticks: one at each whole power over a decade or more, else round steps of
// the values themselves; an end not given is taken out to a tick.
void Scale::fitLogSteps(double lo, double hi, bool lowGiven, bool highGiven) {
    if (hi - lo >= 1) {
        // A decade or more: the axis spans whole powers, one tick each (shown as values, or
        // as their exponents), or round steps of the values across them.
        setView(lowGiven ? lo : std::floor(lo + 1e-9), highGiven ? hi : std::ceil(hi - 1e-9));
        const double first = std::ceil(lo_ - 1e-9);
        std::vector<double> values;
        if (logStyle_ == LogStyle::Linear) {
            const double vlo = std::pow(logBase_, lo_), vhi = std::pow(logBase_, hi_);
            const double step = niceStep(vlo, vhi, 5);
            for (int k = 1; k <= kMaxTicks && std::isfinite(step) && step > 0; ++k) {
                const double t = (std::floor(vlo / step) + k) * step;
                if (t > vhi * (1 + 1e-9)) break;
                if (t >= vlo) values.push_back(t);
            }
            writeTickTexts(values);
            return;
        }
        for (int k = 0; k <= kMaxTicks && first + k <= hi_ + 1e-9; ++k) values.push_back(std::pow(logBase_, first + k));
        writeTickTexts(values);
        if (logStyle_ == LogStyle::Exponent)
            for (Tick& t : ticks_) t.text = numberText(std::round(std::log(t.value) / std::log(logBase_)));
        return;
    }
    // Less than a decade: round steps of the values themselves.
    const double vlo = std::pow(logBase_, lo), vhi = std::pow(logBase_, hi);
    const double step = niceStep(vlo, vhi, 5);
    double tlo = std::floor(vlo / step + 1e-9) * step;
    if (tlo <= 0) tlo = vlo;
    const double thi = std::ceil(vhi / step - 1e-9) * step;
    const double viewLo = lowGiven ? lo : std::log(tlo) / std::log(logBase_);
    const double viewHi = highGiven ? hi : std::log(thi) / std::log(logBase_);
    setView(viewLo, viewHi > viewLo ? viewHi : viewLo + 1);
    const double first = std::ceil(tlo / step - 1e-9);
    std::vector<double> values;
    for (int k = 0; k <= kMaxTicks; ++k) {
        const double t = (first + k) * step;
        if (!(t <= thi + step * 1e-9)) break;
        if (t > 0) values.push_back(t);
    }
    writeTickTexts(values);
}

// A linear axis over the ticks asked for; the axis reaches them unless its range is given.
void Scale::fitTicksGiven(double lo, double hi, bool lowGiven, bool highGiven) {
    std::vector<double> values;
    const auto [tlo, thi] = std::minmax_element(tickValues_.begin(), tickValues_.end());
    if (!lowGiven && std::isfinite(*tlo)) lo = std::min(lo, *tlo);
    if (!highGiven && std::isfinite(*thi)) hi = std::max(hi, *thi);
    setView(lo, hi);
    bool halved = false;
    const double slack = spanOf(lo, hi, halved) * (halved ? 2e-9 : 1e-9);
    for (double v : tickValues_)
        if (v >= lo - slack && v <= hi + slack && values.size() <= static_cast<std::size_t>(kMaxTicks)) values.push_back(v);
    writeTickTexts(values);
}

// Dates and times: ticks on whole calendar steps inside the data's range, as many as their
// texts leave room for.
void Scale::fitCalendarSteps(double lo, double hi, ValueUnit unit, bool lowGiven, bool highGiven) {
    const double textWidth = static_cast<double>(std::max<std::size_t>(shownValue(lo).size(), 4)) * 5.5 + 24;
    const int wanted = std::clamp(static_cast<int>(std::fabs(to_ - from_) / textWidth), 2, 8);
    // Times of day of date-times, and those a time-of-day format writes, come again each day:
    // alike texts are theirs.
    const bool repeats = valueUnit(format_) == ValueUnit::SecondsOfDay && (unit == ValueUnit::Seconds || timeOfDayFormat(format_));
    // Ticks no finer than the format shows: a format of months (quarters, years) would write
    // two ticks of one month alike, so fewer ticks are asked for until none read alike (a text
    // that still comes twice stays at its first tick only: writeTickTexts).
    std::unordered_set<std::string> texts;
    const auto alike = [&](const std::vector<double>& values) {
        texts.clear();
        for (double v : values)
            if (!texts.insert(shownValue(v)).second) return true;
        return false;
    };
    const auto stepsOver = [&](double from, double to) {
        std::vector<double> ticks;
        for (int w = wanted; w >= 1; w /= 2) {
            ticks = calendarTicks(from, to, unit, w, interval_);
            if (interval_ != CalendarInterval::Auto || repeats || !alike(ticks)) break;
        }
        return ticks;
    };
    std::vector<double> ticks = stepsOver(lo, hi);
    // Values over less than two steps of the format (days of one month on a month axis,
    // seconds of one minute on a time axis) meet fewer than two ticks that read apart, and an
    // axis is read by two. The view widens, at ends no view range gives, to the steps next to
    // the values: the first step before them, or after them, then both. A single value keeps
    // its one tick (a bin or cell drawn about it spans less than a step).
    const auto readApart = [&](const std::vector<double>& values) {
        texts.clear();
        for (double v : values) texts.insert(shownValue(v));
        return texts.size();
    };
    if (numLo_ < numHi_ && !(lowGiven && highGiven) && readApart(ticks) < 2) {
        double wideLo = lo, wideHi = hi;
        for (int round = 0; round < 64; ++round) {
            const double span = std::max(wideHi - wideLo, unit == ValueUnit::Days ? 1.0 : 60.0);
            if (!lowGiven) wideLo -= span;
            if (!highGiven) wideHi += span;
            if (!std::isfinite(wideLo) || !std::isfinite(wideHi) || !calendarReaches(wideLo, wideHi, unit)) break;
            const std::vector<double> wide = stepsOver(wideLo, wideHi);
            std::vector<double> inside;
            std::optional<double> before, after;
            for (double t : wide) {
                if (t < lo) before = t;
                else if (t <= hi) inside.push_back(t);
                else if (!after) after = t;
            }
            double viewLo = lo, viewHi = hi;
            if (inside.size() == 1 && before && after) {
                // The nearer of the two steps about the value's tick.
                if (lo - *before <= *after - hi) viewLo = *before;
                else viewHi = *after;
            } else if (inside.size() == 1) {
                if (before) viewLo = *before;
                if (after) viewHi = *after;
            } else if (inside.empty()) {
                if (before) viewLo = *before;
                if (after) viewHi = *after;
            }
            std::vector<double> shown;
            for (double t : wide)
                if (t >= viewLo && t <= viewHi) shown.push_back(t);
            if (readApart(shown) < 2) continue;
            lo = viewLo;
            hi = viewHi;
            ticks = std::move(shown);
            break;
        }
        // Steps the format writes alike however far the view widens (times of day over many
        // days: each a midnight): round steps of the numbers, written as numbers, which read
        // apart and as their values.
        if (readApart(ticks) < 2) {
            const ValueFormat kept = std::move(format_);
            format_ = ValueFormat{};
            fitSteps(lo, hi, lowGiven, highGiven);
            format_ = kept;
            unshown_ = true;
            return;
        }
    }
    setView(lo, hi);
    writeTickTexts(ticks);
}

// A linear axis's own ticks: round steps (whole ones with integer ticks).
void Scale::fitSteps(double lo, double hi, bool lowGiven, bool highGiven) {
    std::vector<double> values;
    double step = niceStep(lo, hi, 5);
    if (integer_) step = std::max(1.0, std::ceil(step));
    // Without a view range, the axis extends to whole steps around the data, unless that would
    // leave more than an eighth of the data's span empty at that end (-1.3 is not taken to -50
    // for steps of 50: the first tick is 0), or go beyond the largest double.
    const double eighth = hi / 8 - lo / 8;
    if (!lowGiven) {
        const double whole = std::floor(lo / step + 1e-9) * step;
        if (std::isfinite(whole) && lo - whole <= eighth) lo = whole;
    }
    if (!highGiven) {
        const double whole = std::ceil(hi / step - 1e-9) * step;
        if (std::isfinite(whole) && whole - hi <= eighth) hi = whole;
    }
    setView(lo, hi);
    // Ticks counted in whole steps (a step below the values' precision cannot loop forever).
    const double first = std::ceil(lo / step - 1e-9);
    for (int k = 0; k <= kMaxTicks; ++k) {
        const double t = (first + k) * step;
        if (!(t <= hi + step * 1e-9)) break;
        values.push_back(t);
    }
    writeTickTexts(values);
}

// The categories of a discrete fit: those the last fit over the same values settled when
// nothing they come from has changed (the values only grow, so their counts tell), else
// worked out anew.
std::shared_ptr<const Scale::Categories> Scale::settleCategories(const CategoryRule& rule) const {
    const Collected& values = read();
    const auto sameFormat = [](const ValueFormat& a, const ValueFormat& b) {
        return a.name == b.name && a.width == b.width && a.decimals == b.decimals;
    };
    if (const std::shared_ptr<const Categories>& last = values.lastFit;
        last && last->seen == values.seen.size() && last->distinct == values.distinct.size() &&
        last->dataOrder == dataOrder_ && sameFormat(last->format, format_) && last->displayKeys == displayKeys_ &&
        last->displayTexts == displayTexts_ && last->order == rule)
        return last;
    auto made = std::make_shared<Categories>();
    made->order = rule;
    made->seen = values.seen.size();
    made->distinct = values.distinct.size();
    made->dataOrder = dataOrder_;
    made->format = format_;
    made->displayKeys = displayKeys_;
    made->displayTexts = displayTexts_;

    // Every category once: the tick list's, the texts collected, the numbers collected, each
    // with what it is ordered by. Numbers (and the texts of numbers, unless they are character
    // values) read through the format, and those that format alike are one category, in the
    // place of the first, standing for the smallest of them.
    struct Place {
        std::string name;
        std::string shown;  // the tick text before any text given for it
        bool number = false, formatted = false;
        double value = 0;
        std::size_t listAt = SIZE_MAX, dataAt = SIZE_MAX;
        int8_t pin = 0;
    };
    std::vector<Place> places;
    std::unordered_map<std::string, std::size_t> index;  // name -> place
    std::unordered_map<std::string, std::size_t> placeOfShown;
    const auto note = [](Place& p, std::optional<double> number, std::size_t listAt, std::size_t dataAt) {
        if (number && p.number && *number < p.value) p.value = *number;
        p.listAt = std::min(p.listAt, listAt);
        p.dataAt = std::min(p.dataAt, dataAt);
    };
    const auto addOnce = [&](const std::string& c, std::optional<double> number, std::size_t listAt, std::size_t dataAt,
                             bool readable) {
        if (const auto known = index.find(c); known != index.end()) {
            note(places[known->second], number, listAt, dataAt);
            return;
        }
        Place p;
        p.name = c;
        p.listAt = listAt;
        p.dataAt = dataAt;
        p.shown = c.empty() ? missingValueText() : c;
        if (number) {
            p.number = true;
            p.value = *number;
            std::string f = format_.empty() ? std::string() : shownValue(*number);
            // Values the format cannot show (its stars) each keep a place of their own, shown
            // as their exact numbers: stars would read as no value, and alike for them all.
            if (!f.empty() && f.find_first_not_of('*') == std::string::npos) {
                p.shown = c;
            } else if (!f.empty()) {
                if (const auto same = placeOfShown.find(f); same != placeOfShown.end()) {
                    index.emplace(c, same->second);
                    note(places[same->second], number, listAt, dataAt);
                    return;
                }
                placeOfShown.emplace(f, places.size());
                p.shown = std::move(f);
                p.formatted = true;
            } else if (readable) {
                p.shown = readableNumber(*number);
            }
        } else {
            p.formatted = true;  // a text is ordered by its own bytes
        }
        index.emplace(c, places.size());
        places.push_back(std::move(p));
    };
    const auto numberOf = [&](const std::string& t, bool word) { return word ? std::nullopt : wholeNumber(t); };
    for (std::size_t i = 0; i < rule.list.size(); ++i)
        addOnce(rule.list[i], numberOf(rule.list[i], i < rule.listWords.size() && rule.listWords[i]), i, SIZE_MAX, false);
    for (std::size_t i = 0; i < values.seen.size(); ++i) {
        const std::string& c = values.seen[i];
        addOnce(c, numberOf(c, values.words.contains(c)), SIZE_MAX, i, false);
        if (const auto pin = values.pins.find(c); pin != values.pins.end()) places[index.at(c)].pin = pin->second;
    }
    for (std::size_t i = 0; i < values.distinct.size(); ++i)
        addOnce(keyText(values.distinct[i]), values.distinct[i], SIZE_MAX, values.seen.size() + i, true);

    // Their order.
    CategorySort sort = rule.sort;
    if (sort == CategorySort::Default && dataOrder_) sort = CategorySort::Rows;
    const auto firstCome = [&](const Place& a, const Place& b) {
        if (sort == CategorySort::Rows) return a.dataAt != b.dataAt ? a.dataAt < b.dataAt : a.listAt < b.listAt;
        return a.listAt != b.listAt ? a.listAt < b.listAt : a.dataAt < b.dataAt;
    };
    const auto key = [](const Place& p) {
        data::CategoryKey k;
        k.missing = p.name.empty();
        k.number = p.number;
        k.formatted = p.formatted;
        k.value = p.value;
        k.text = p.name;
        k.shown = p.shown;
        return k;
    };
    const bool anyNumber = std::any_of(places.begin(), places.end(), [](const Place& p) { return p.number; });
    const auto before = [&](const Place& a, const Place& b) {
        if (rule.listFixed && (a.listAt != SIZE_MAX || b.listAt != SIZE_MAX)) return a.listAt < b.listAt;
        switch (sort) {
            case CategorySort::Formatted:
            case CategorySort::Unformatted: {
                const data::CategoryKey x = key(a), y = key(b);
                const data::CategoryOrder order =
                    sort == CategorySort::Formatted ? data::CategoryOrder::Formatted : data::CategoryOrder::Unformatted;
                if (data::categoryBefore(x, y, order)) return true;
                if (data::categoryBefore(y, x, order)) return false;
                return firstCome(a, b);
            }
            case CategorySort::Default: {
                // The missing category first where numbers are ordered by value, then the texts
                // as they come, then the numbers by value.
                const bool missA = a.name.empty() && anyNumber, missB = b.name.empty() && anyNumber;
                if (missA != missB) return missA;
                if (a.number != b.number) return b.number;
                if (a.number && a.value != b.value) return a.value < b.value;
                return firstCome(a, b);
            }
            default: return firstCome(a, b);
        }
    };
    std::vector<std::size_t> order(places.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return before(places[a], places[b]); });
    // Categories kept at an end: the first ones ahead of all, the last ones after all.
    std::stable_partition(order.begin(), order.end(), [&](std::size_t p) { return places[p].pin < 0; });
    std::stable_partition(order.begin(), order.end(), [&](std::size_t p) { return places[p].pin <= 0; });

    std::vector<std::size_t> placeOf(places.size());
    made->names.reserve(places.size());
    made->texts.reserve(places.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        placeOf[order[i]] = i;
        const Place& p = places[order[i]];
        const std::string* given = displayed(p.name);
        made->names.push_back(p.name);
        made->texts.push_back(given ? *given : p.shown);
    }
    for (const auto& [name, p] : index) made->index.emplace(name, placeOf[p]);
    if (!collected_.empty()) collected_.read().lastFit = made;  // shared by the copies, as meant
    return made;
}

const std::vector<std::string>& Scale::categories() const {
    static const std::vector<std::string> kNone;
    return categories_ ? categories_->names : kNone;
}

void Scale::writeTickTexts(const std::vector<double>& values) {
    std::vector<std::string> texts;
    if (!format_.empty()) {
        for (double v : values) texts.push_back(shownValue(v));
        // A value the format cannot show (a date beyond the years it writes) would read as
        // its stars: the axis then writes every tick as its number, as where the format
        // writes nothing, so that each tick reads as its value and all read alike.
        const auto unshown = [](const std::string& t) { return t.find_first_not_of('*') == std::string::npos; };
        if (std::any_of(texts.begin(), texts.end(), unshown)) {
            texts.clear();
            unshown_ = true;
        }
    }
    // Ticks that the format shows alike (the bins of a month format): the first of them only.
    std::unordered_set<std::string> written;
    const bool once = !texts.empty() && !(valueUnit(format_) == ValueUnit::SecondsOfDay &&
                                          (dataUnit_ == ValueUnit::Seconds || timeOfDayFormat(format_)));
    if (texts.empty()) texts = numberTickTexts(values, tickDecimals_);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string* given = displayed(values[i]);
        if (once && !given && !written.insert(texts[i]).second) continue;
        if (auto at = mapNumber(values[i])) ticks_.push_back({*at, given ? *given : texts[i], values[i]});
    }
}

const std::string* Scale::displayed(const std::string& category) const {
    for (std::size_t i = 0; i < displayKeys_.size() && i < displayTexts_.size(); ++i)
        if (displayKeys_[i] == category) return &displayTexts_[i];
    return nullptr;
}

const std::string* Scale::displayed(double value) const {
    for (std::size_t i = 0; i < displayKeys_.size() && i < displayTexts_.size(); ++i) {
        const std::optional<double> v = wholeNumber(displayKeys_[i]);
        if (v && std::fabs(*v - value) <= 1e-9 * std::max(1.0, std::fabs(value))) return &displayTexts_[i];
    }
    return nullptr;
}

std::optional<double> Scale::map(const AxisValue& v) const {
    if (type_ == AxisType::Discrete) {
        if (!categories_) return std::nullopt;
        auto it = categories_->index.find(v.category ? v.text : keyText(v.number));
        if (it == categories_->index.end()) return std::nullopt;
        return position(it->second, v.category ? v.number : v.offset);
    }
    if (v.category) return std::nullopt;
    return mapNumber(shiftedNumber(v));
}

double Scale::bandWidth() const {
    if (type_ != AxisType::Discrete) return std::fabs(to_ - from_) / 10;
    return std::fabs(to_ - from_) / static_cast<double>(std::max<std::size_t>(categories().size(), 1));
}

double Scale::position(std::size_t index, double offset) const {
    return from_ + (to_ - from_ >= 0 ? 1 : -1) * bandWidth() * (static_cast<double>(index) + 0.5 + offset);
}

double Scale::span(double dataWidth) const {
    if (type_ == AxisType::Discrete) return bandWidth() * dataWidth;
    return std::fabs(dataWidth * viewUnit_ / viewSpanScaled_ * (to_ - from_));
}

void Scale::setView(double lo, double hi) {
    lo_ = lo;
    hi_ = hi;
    bool halved = false;
    viewSpanScaled_ = spanOf(lo, hi, halved);
    viewUnit_ = halved ? 0.5 : 1;
    viewLowScaled_ = lo * viewUnit_;
}

double Scale::baseline() const {
    if (type_ == AxisType::Log) return std::pow(logBase_, lo_);
    if (lo_ <= 0 && hi_ >= 0) return 0;
    return lo_ > 0 ? lo_ : hi_;
}

}  // namespace minihost::output::draw
