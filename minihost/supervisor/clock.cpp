// The host clock (local time, or the fixed time of --clock) and the services of vector 5.
#include <cmath>
#include <ctime>

#include "minihost/supervisor/host.h"
#include "minihost/supervisor/services_decl.h"

namespace minihost {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t y, int m, int d) {
    // The year is counted from March, so a leap day falls at its end, and January and February
    // belong to the year before. 1970-01-01 becomes year 1969: era 4, yoe 369, doy 306, doe
    // 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes the leap days out of the day of the era before dividing, so the last day of a leap
    // year does not spill into the next year.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

double positiveMod(double t, double m) {
    // fmod keeps the sign of t, so a time before 1970 needs the shift: -1 with m = 86400 gives
    // 86399.
    double r = std::fmod(t, m);
    return r < 0 ? r + m : r;
}

}  // namespace

std::optional<double> parseClock(std::string_view iso) {
    auto digits = [&](size_t at, size_t n, int& out) {
        if (at + n > iso.size()) return false;
        out = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (iso[i] < '0' || iso[i] > '9') return false;
            out = out * 10 + (iso[i] - '0');
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, s = 0;
    // The length test stands before the reads of iso[4] and iso[7], which a shorter text would not
    // have.
    if (!digits(0, 4, y) || iso.size() < 10 || iso[4] != '-' || !digits(5, 2, mo) || iso[7] != '-' ||
        !digits(8, 2, d))
        return std::nullopt;
    if (iso.size() > 10) {
        if ((iso[10] != 'T' && iso[10] != ' ') || !digits(11, 2, h) || iso.size() < 16 || iso[13] != ':' ||
            !digits(14, 2, mi))
            return std::nullopt;
        // After the minutes the text either ends (16 characters) or carries ":SS" (19); other
        // lengths are refused.
        if (iso.size() > 16 && (iso.size() != 19 || iso[16] != ':' || !digits(17, 2, s))) return std::nullopt;
    }
    static const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February passes with 29 days here; the leap-year test below refuses the 29th in other years.
    if (mo < 1 || mo > 12 || d < 1 || d > monthDays[mo - 1] || h > 23 || mi > 59 || s > 59) return std::nullopt;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (mo == 2 && d == 29 && !leap) return std::nullopt;
    return static_cast<double>(daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s);
}

double nowLocalSeconds() {
    if (programRunOpen() && runOptions().clock) {
        // A fixed clock does not advance during the run. A text that parseClock refuses falls
        // through to the system clock.
        if (auto fixed = parseClock(*runOptions().clock)) return *fixed;
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Built from the local calendar fields, so the count is of local seconds, not UTC.
    return static_cast<double>(daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) * 86400 +
                               local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

namespace svc {

void zdate(int32_t* month, int32_t* day, int32_t* year) {
    int64_t y;
    int m, d;
    // floor, not truncation, puts a time before 1970 on its own day: -1 second is day -1,
    // 1969-12-31.
    civilFromDays(static_cast<int64_t>(std::floor(nowLocalSeconds() / 86400)), y, m, d);
    if (month) *month = m;
    if (day) *day = d;
    if (year) *year = static_cast<int32_t>(y);
}

double ztime() { return nowLocalSeconds(); }
double zhour(double t) { return std::floor(positiveMod(t, 86400) / 3600); }
double zminute(double t) { return std::floor(positiveMod(t, 3600) / 60); }
double zsecond(double t) { return std::floor(positiveMod(t, 60)); }

}  // namespace svc
}  // namespace minihost
