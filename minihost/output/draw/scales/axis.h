// Axes of a drawn overlay: a linear, logarithmic or discrete (category) scale from data values
// to picture positions, with its tick positions and tick texts.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "minihost/output/draw/base/copy_on_write.h"
#include "minihost/output/draw/values/axis_text.h"

namespace minihost::output::draw {

// A position along an axis: a number, or a category plus an offset in category widths
// (-0.5 .. 0.5 spans the category's band). A number shown as a category on a discrete axis
// stands `offset` category widths from its category's middle (a clustered group's slot); a
// numeric axis draws it `shift` data units beyond the number (0 by default: at the number).
// The number itself is what the axis collects as a category, so a mark spanning a share of
// the space around a value (a bar, a tick, a cell) keeps that value's category.
struct AxisValue {
    bool category = false;
    std::string text;
    double number = 0;  // the number, or the offset within the category
    double offset = 0;  // numbers on a discrete axis: the offset within their category
    double shift = 0;   // numbers on a numeric axis: data units on from the number
    // A category that is a character value: its text is never read as a number, even one that
    // writes a number (a category given as the text of a number is that number's category).
    bool word = false;
    // A category kept at an end of its axis whatever the axis's order (-1 first, 1 last): a
    // waterfall's initial and final bars.
    int8_t pin = 0;

    static AxisValue num(double v) { return {false, {}, v}; }
    static AxisValue cat(std::string t, double offset = 0) { return {true, std::move(t), offset}; }
    // A character value's category.
    static AxisValue wordCat(std::string t, double offset = 0) {
        AxisValue v{true, std::move(t), offset};
        v.word = true;
        return v;
    }
    // The number v, `share` of a category's width on from it on a discrete axis, or `share`
    // times `unit` data units on from it on a numeric axis.
    static AxisValue numAt(double v, double share, double unit) { return numOn(v, share, share * unit); }
    // The number v, `offset` of a category's width on from it on a discrete axis, `shift` data
    // units on from it on a numeric axis.
    static AxisValue numOn(double v, double offset, double shift) { return {false, {}, v, offset, shift}; }
};

// How a discrete axis orders its categories. Default: texts as they come (a tick list's
// first), numbers by value; Data: as they come, a tick list's first (a procedure's list is the
// order of the whole data); Formatted, Unformatted: sorted as the category order rule says
// (data/category_order.h); Rows: as the rows bring them, a tick list's others after.
enum class CategorySort { Default, Data, Formatted, Unformatted, Rows };

// A discrete axis's order: the sort, and a tick list (its entries quoted as texts in `listWords`),
// which comes first in its own order when `listFixed` (a list given in full, VALUES=), else
// takes its place by the sort.
struct CategoryRule {
    CategorySort sort = CategorySort::Default;
    std::vector<std::string> list;
    std::vector<bool> listWords;
    bool listFixed = false;
    CategoryRule() = default;
    // A fixed list (the categories named first, the others as they come).
    CategoryRule(std::vector<std::string> given) : list(std::move(given)), listFixed(true) {}
    CategoryRule(std::initializer_list<std::string> given) : list(given), listFixed(true) {}
    bool operator==(const CategoryRule&) const = default;
};

struct Tick {
    double position = 0;  // in the picture
    std::string text;
    double value = 0;     // the number it marks on a numeric axis (0 on a discrete one)
};

enum class AxisType { Linear, Log, Discrete };

// How a log axis marks its values: at whole powers shown as values (1, 10, 100), at whole
// powers shown as their exponents (0, 1, 2), or at round steps of the values (200, 400 ...).
enum class LogStyle { Expand, Exponent, Linear };

class Scale {
public:
    // Collects values before fit().
    void add(const AxisValue& v);
    void addNumber(double v);
    void addCategory(const std::string& text, bool word = false, int8_t pin = 0);
    // Whether any value was added (before fit()).
    bool collectedAny() const { return numberCount_ > 0 || !read().seen.empty(); }
    // Adds everything another scale has collected (axes shared between cells).
    void merge(const Scale& other);
    // Adds what another scale collected as adding its values one by one after this one's would
    // (a long column collected in parts at once).
    void addLater(const Scale& later);

    // Settles the scale for the pixel range [from, to] (to may be below from, as for Y).
    // Numbers on a discrete axis become categories by their text.
    // A discrete axis puts its categories in the order `categories` asks.
    void fit(AxisType type, double from, double to, std::optional<double> viewMin, std::optional<double> viewMax,
             double logBase = 10, const CategoryRule& categories = {}, bool includeZero = false);

    // Ticks on whole numbers only (linear axes).
    void setIntegerTicks(bool on) { integer_ = on; }
    // Tick texts through this format; a date, time or datetime format puts the ticks on whole
    // calendar steps (numeric axes).
    void setFormat(ValueFormat format) {
        askedFormat_ = format;
        format_ = std::move(format);
    }
    // The format of the axis's variable. What its numbers count is its unit: a format counting
    // another unit writes each number converted (a date format on date-time values writes the
    // day, a time-of-day format its time of day), and calendar ticks step in the numbers' unit.
    // A date or time format that cannot write the ticks of a numeric axis (too narrow for
    // them) gives way to this one, then to itself at the narrowest width that writes them: the
    // ticks read as dates and times, never as the numbers behind them.
    void setDataFormat(ValueFormat format) {
        dataUnit_ = valueUnit(format);
        dataFormat_ = std::move(format);
    }
    // The format the ticks are written in: the one asked for, or what stood in for it at the
    // last fit.
    const ValueFormat& format() const { return format_; }
    // The text the axis's format writes for a number (converted to the unit the format counts);
    // its stars when the format cannot write it.
    std::string shownValue(double v) const;
    // The ticks drawn, instead of steps worked out (numeric axes); without a view range the axis
    // reaches the first and the last.
    void setTickValues(std::vector<double> values) { tickValues_ = std::move(values); }
    // Texts shown instead of the tick texts: texts[i] at the tick that keys[i] names (a category's
    // text, or a number on a numeric axis); ticks not named keep their own texts.
    void setTickDisplay(std::vector<std::string> keys, std::vector<std::string> texts) {
        displayKeys_ = std::move(keys);
        displayTexts_ = std::move(texts);
    }
    // Tick texts written with at most this many decimals (-1: as many as a tick needs).
    void setTickDecimals(int decimals) { tickDecimals_ = decimals; }
    // The calendar step of ticks on a date, time or datetime axis.
    void setInterval(CalendarInterval interval) { interval_ = interval; }
    // Categories keep the order they came in (as CategorySort::Rows) where the fit asks no
    // other order.
    void setDataOrder(bool on) { dataOrder_ = on; }
    // How a log axis marks its values.
    void setLogStyle(LogStyle style) { logStyle_ = style; }
    // A log axis writes its ticks at whole powers as the base raised to the power (10³, 2¹⁸)
    // instead of the values in full.
    void setPowerTexts(bool on) { powerTexts_ = on; }

    AxisType type() const { return type_; }
    bool empty() const;
    // Picture position; nullopt when the value is outside what the scale knows (an unknown
    // category, or a non-positive number on a log axis).
    std::optional<double> map(const AxisValue& v) const;
    std::optional<double> mapNumber(double v) const {
        if (type_ == AxisType::Discrete) return map(AxisValue::num(v));
        if (!std::isfinite(v)) return std::nullopt;
        if (type_ == AxisType::Log) {
            if (!(v > 0)) return std::nullopt;
            v = std::log(v) / std::log(logBase_);
        }
        // A value far beyond the view stands far beyond its end, at most kFar pixels on (the
        // drawing clips it): never at an infinite place, whatever the numbers' size.
        const double at = from_ + (v * viewUnit_ - viewLowScaled_) / viewSpanScaled_ * (to_ - from_);
        const double low = std::min(from_, to_) - kFar, high = std::max(from_, to_) + kFar;
        return at >= low ? (at <= high ? at : high) : low;
    }
    // The number at a picture position of a numeric axis (the inverse of mapNumber within the
    // view).
    double unmapNumber(double position) const {
        const double along = to_ == from_ ? 0 : (position - from_) / (to_ - from_);
        const double v = (viewLowScaled_ + along * viewSpanScaled_) / viewUnit_;
        return type_ == AxisType::Log ? std::pow(logBase_, v) : v;
    }
    // How far beyond an axis's ends a position may stand (pixels).
    static constexpr double kFar = 1e6;
    // Picture width of one category (discrete) or of `span` data units (numeric).
    double bandWidth() const;
    double span(double dataWidth) const;
    const std::vector<Tick>& ticks() const { return ticks_; }
    const std::vector<std::string>& categories() const;
    // What a discrete fit's tick texts come from: scales sharing it show the same texts (null
    // for other scales).
    std::shared_ptr<const void> tickTextsSource() const {
        return type_ == AxisType::Discrete ? std::shared_ptr<const void>(categories_) : nullptr;
    }
    // The range of the numbers added and of the ends of their marks (none: nullopt).
    std::optional<std::pair<double, double>> numberRange() const {
        if (numberCount_ == 0) return std::nullopt;
        if (anyReach_) return std::make_pair(std::min(numLo_, reachLo_), std::max(numHi_, reachHi_));
        return std::make_pair(numLo_, numHi_);
    }
    // The range of the numbers added, without the ends of their marks (none: nullopt): one
    // value where a bar, bin or cell stands at a single value, however wide it is drawn.
    std::optional<std::pair<double, double>> valueRange() const {
        if (numberCount_ == 0) return std::nullopt;
        return std::make_pair(numLo_, numHi_);
    }
    // The view range (log units on a log axis) once fitted.
    double viewLow() const { return lo_; }
    double viewHigh() const { return hi_; }
    double from() const { return from_; }
    double to() const { return to_; }
    // The value at the axis base for bars: 0 when inside the view, else the nearer end.
    double baseline() const;

private:
    void addDistinct(double v);
    // Widens the range the numbers reach without adding a value (a mark's end beyond its value).
    void addReach(double v);
    // Adds the reach of another scale's marks.
    void addReachOf(const Scale& other);
    // The range the ends of marks reach beyond their values (numeric axes), when any does.
    double reachLo_ = 0, reachHi_ = 0;
    bool anyReach_ = false;
    // The same of the positive ends only (log axes: a cell about a value near zero reaching
    // below it does not take away the reach of the others).
    double posReachLo_ = 0, posReachHi_ = 0;
    bool anyPositiveReach_ = false;
    // What fit() needs of the numbers added, kept without holding them: their range, the range
    // of the positive ones (log axes) and, for numbers shown as categories, the distinct values
    // in order of first appearance (up to kMaxDistinct).
    static constexpr std::size_t kMaxDistinct = 10000;
    std::size_t numberCount_ = 0;
    double numLo_ = 0, numHi_ = 0;
    double posLo_ = 0, posHi_ = 0;
    bool anyPositive_ = false;
    // The distinct numbers and the texts collected, shared between copies of a scale until one
    // of them adds a value (copies of a scale over many values stay cheap).
    struct Categories;
    struct Collected {
        std::vector<double> distinct;
        std::unordered_set<double> distinctSeen;
        std::vector<std::string> seen;
        std::unordered_set<std::string> seenIndex;  // the texts of seen, for a look-up a value
        std::unordered_set<std::string> words;      // texts of seen that are character values
        std::unordered_map<std::string, int8_t> pins;  // texts of seen kept at an end
        // The categories the last discrete fit over these values settled: the cells of a panel
        // page fit copies of one scale again and again, over thousands of shared categories.
        // Written by fit() on the drawing thread only.
        mutable std::shared_ptr<const Categories> lastFit;
    };
    CopyOnWrite<Collected> collected_;
    // Adds the texts another scale collected, as character values and kept at ends as there.
    void addCategoriesOf(const Collected& values);
    // This scale's own values, to add to.
    Collected& collected() { return collected_.write(); }
    const Collected& read() const { return collected_.read(); }
    // A discrete axis's categories in order, with their places and tick texts, and what they
    // were worked out from (to tell when a later fit can take them as they are).
    struct Categories {
        std::vector<std::string> names;
        std::unordered_map<std::string, std::size_t> index;  // text -> place in names
        std::vector<std::string> texts;                      // the tick text of each
        CategoryRule order;
        std::size_t seen = 0, distinct = 0;
        bool dataOrder = false;
        ValueFormat format;
        std::vector<std::string> displayKeys, displayTexts;
    };
    std::shared_ptr<const Categories> categories_;  // shared by copies of a fitted scale
    std::shared_ptr<const Categories> settleCategories(const CategoryRule& rule) const;
    // The picture position of a place among the categories, `offset` category widths on.
    double position(std::size_t index, double offset) const;
    // The steps of fit(): a discrete axis's ticks, the range a numeric one shows before its
    // ends are rounded, and its ticks (those asked for, round steps or calendar steps) with
    // the view they settle; `lowGiven`, `highGiven`: the view gives that end.
    void fitCategories(const CategoryRule& rule);
    std::pair<double, double> dataView(AxisType type, std::optional<double> viewMin, std::optional<double> viewMax,
                                       bool includeZero) const;
    void fitLogTicksGiven(double lo, double hi, bool lowGiven, bool highGiven);
    void fitLogSteps(double lo, double hi, bool lowGiven, bool highGiven);
    void fitTicksGiven(double lo, double hi, bool lowGiven, bool highGiven);
    void fitCalendarSteps(double lo, double hi, ValueUnit unit, bool lowGiven, bool highGiven);
    void fitSteps(double lo, double hi, bool lowGiven, bool highGiven);
    std::vector<Tick> ticks_;
    AxisType type_ = AxisType::Linear;
    double lo_ = 0, hi_ = 1;  // view range (log units on a log axis)
    // The view range as positions are worked out from it: in units of one (viewUnit_ 1), or of
    // two where the span is beyond the largest double (viewUnit_ 0.5: ends near both ends of the
    // range of doubles), so that the span is always a number.
    double viewUnit_ = 1, viewLowScaled_ = 0, viewSpanScaled_ = 1;
    void setView(double lo, double hi);
    double from_ = 0, to_ = 1;
    double logBase_ = 10;
    bool integer_ = false;
    bool dataOrder_ = false;
    LogStyle logStyle_ = LogStyle::Expand;
    bool powerTexts_ = false;
    ValueUnit dataUnit_ = ValueUnit::None;
    // The unit calendar ticks step in.
    ValueUnit tickUnit() const;
    // The format asked for, the one the ticks are written in, and the variable's own.
    ValueFormat askedFormat_, format_, dataFormat_;
    // Set by a fit whose format could not write its ticks: they were written as numbers.
    bool unshown_ = false;
    // A numeric axis's ticks in the format format_ holds.
    void fitNumbers(double lo, double hi, bool lowGiven, bool highGiven);
    std::vector<double> tickValues_;
    std::vector<std::string> displayKeys_, displayTexts_;
    int tickDecimals_ = -1;
    CalendarInterval interval_ = CalendarInterval::Auto;
    // The text given for a tick by setTickDisplay, if any.
    const std::string* displayed(const std::string& category) const;
    const std::string* displayed(double value) const;
    // Sets the tick texts of ticks_ (positions filled in) from their values.
    void writeTickTexts(const std::vector<double>& values);
    void writePowerTexts();
};

// Text of a number as axis ticks and legends show it: %g with six significant digits.
std::string numberText(double v);

// The number a whole text writes ("12.5", a numeric category's key); nullopt for any other text.
std::optional<double> wholeNumber(const std::string& t);

}  // namespace minihost::output::draw
