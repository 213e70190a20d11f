#include "minihost/output/draw/values/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "minihost/data/formats.h"
#include "minihost/support/text_util.h"

namespace minihost::output::draw {

namespace {

// Numbers written out between these magnitudes; beyond them in exponent form.
constexpr double kWrittenOutBelow = 1e15;
constexpr double kReadableFrom = 1e-4;
constexpr double kKeyFrom = 1e-5;
// Digits a number shows as it is written (more: a computed value, rounded).
constexpr int kDigitsAsWritten = 7;
constexpr int kDigitsRounded = 4;
// Decimals a number with more than kDigitsRounded digits shows as it is written.
constexpr int kDecimalsAsWritten = 4;
// The relative difference taken for the rounding noise of a computed sum.
constexpr double kNoise = 1e-9;

std::string shortest(double v, std::chars_format form) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, form);
    if (result.ec != std::errc()) return {};
    return std::string(buffer, result.ptr);
}

uint64_t bitsOf(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// `v` rounded to `places` decimals from the shortest decimal text that reads back as it, half
// away from zero: a mean of 216.85 reads 216.9 and one of 208.85 reads 208.9, whichever binary
// neighbour of the decimal value each is.
std::string roundedDecimal(double v, int places) {
    std::string text = shortest(std::fabs(v), std::chars_format::fixed);
    const std::size_t dot = text.find('.');
    std::string digits = dot == std::string::npos ? text : text.substr(0, dot) + text.substr(dot + 1);
    std::size_t whole = dot == std::string::npos ? text.size() : dot;
    const std::size_t keep = whole + static_cast<std::size_t>(places);
    const bool up = digits.size() > keep && digits[keep] >= '5';
    digits.resize(keep, '0');
    if (up) {
        std::size_t i = keep;
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            ++whole;
        } else {
            ++digits[i - 1];
        }
    }
    std::string out = digits.substr(0, whole);
    if (places > 0) out += '.' + digits.substr(whole);
    return (v < 0 ? "-" : "") + out;
}

struct FormattedLevelsKind {
    using Key = int;
    using Value = FormattedLevels;
};

// A number as it is written with up to `asWritten` significant digits (within the noise of
// sums), else rounded to kDigitsRounded.
std::string numberText(double v, int asWritten) {
    if (isMissing(v)) return std::string(1, data::missingCharacter());
    if (!std::isfinite(v)) return ".";
    if (v == 0) return "0";
    const double a = std::fabs(v);
    if (a >= kWrittenOutBelow || a < kReadableFrom)
        return std::string(support::trimBlanks(data::formatNumber(nullptr, 12, 0, v)));
    if (v == std::floor(v)) return shortest(v, std::chars_format::fixed);
    const int magnitude = static_cast<int>(std::floor(std::log10(a)));  // 2 for 123.4, -2 for 0.0365
    const auto decimals = [&](int digits) { return std::max(0, digits - 1 - magnitude); };
    const auto written = [&](int digits) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals(digits), v);
        return std::string(buffer);
    };
    const auto tidy = [](std::string s) {
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
        }
        return s == "-0" ? std::string("0") : s;
    };
    // A value a few digits write (up to the noise of sums of such values: 118.83999999999999
    // is 118.84), with few decimals, is written so; any other is computed (a mean of 11.24475),
    // and rounded, its last digit kept when it is a zero (a mean of 14.9967 reads 15.00, beside
    // 15.04).
    for (int digits = 1; digits <= asWritten; ++digits) {
        if (digits > kDigitsRounded && decimals(digits) > kDecimalsAsWritten) break;
        const std::string s = written(digits);
        if (std::fabs(std::strtod(s.c_str(), nullptr) - v) <= kNoise * a) return tidy(s);
    }
    const std::string rounded = roundedDecimal(v, decimals(kDigitsRounded));
    return rounded.find_first_not_of("-0.") == std::string::npos ? std::string("0") : rounded;
}

}  // namespace

std::string readableNumber(double v) { return numberText(v, kDigitsAsWritten); }

std::string computedNumber(double v) { return numberText(v, kDigitsRounded); }

bool workedOutStatistic(const TableColumn& column) { return (column.flags & zor::kColumnFlagStatistic) != 0; }

std::string keyText(double v) {
    if (isMissing(v)) return {};
    if (v == 0) return "0";
    const double a = std::fabs(v);
    return shortest(v, a >= kKeyFrom && a < kWrittenOutBelow ? std::chars_format::fixed : std::chars_format::general);
}

std::string valueText(const ValueFormat& format, double v) {
    if (!format.empty())
        if (std::string f = formattedValue(format, v); !f.empty()) return f;
    return readableNumber(v);
}

ValueFormat tableColumnFormat(const TableColumn& c) {
    if (c.format.empty() || !isNumericType(c.type)) return {};
    std::optional<ValueFormat> f = parseValueFormat(c.format);
    if (!f) return {};
    if (c.width > 0) f->width = c.width;
    if (c.decimals > 0) f->decimals = c.decimals;
    return *f;
}

uint32_t FormattedLevels::level(double v) const { return index.find(v).value_or(npos); }

std::shared_ptr<const FormattedLevels> formattedLevels(const OutputTable& table, int col) {
    if (col < 0 || static_cast<std::size_t>(col) >= table.columns().size()) return nullptr;
    const TableColumn& c = table.columns()[static_cast<std::size_t>(col)];
    if (c.format.empty() || !isNumericType(c.type)) return nullptr;
    return memoised<FormattedLevelsKind>(table, col, [&]() -> std::shared_ptr<const FormattedLevels> {
        const ValueFormat format = tableColumnFormat(c);
        if (format.empty() || formattedValue(format, 0).empty()) return nullptr;
        auto levels = std::make_shared<FormattedLevels>();
        uint64_t last = 0;
        bool any = false;
        const ColumnCells cells = table.cells(static_cast<std::size_t>(col));
        for (int64_t r = 0; r < table.rows(); ++r) {
            const double v = numericValue(cells.at(r), c.type, c.length);
            if (isMissing(v)) continue;
            const uint64_t bits = bitsOf(v);
            if (any && bits == last) continue;  // runs of one value: looked up once
            any = true;
            last = bits;
            std::string text;
            const auto [level, fresh] = levels->index.levelOf(v, [&] { return text = formattedValue(format, v); });
            if (fresh) {
                levels->texts.push_back(std::move(text));
                levels->smallest.push_back(v);
            }
            levels->smallest[level] = std::min(levels->smallest[level], v);
        }
        return levels;
    });
}

}  // namespace minihost::output::draw
