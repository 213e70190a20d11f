// The table of date and time format names with their classes.
#include "common/datetime_class.h"

#include <cstring>

#include "host/services.h"

namespace zor {
namespace {

// One format name with its class. The length counts the characters before the padding, so the
// blanks take no part in the comparison.
struct DateTimeFormat {
    char name[9];  // upper case, blank-padded to 8, NUL after
    int32_t length;
    int32_t kind;
};

// Each name occurs once, so the order of the entries does not affect the result. A length that
// disagrees with its name would keep the entry from matching.
constexpr DateTimeFormat kFormats[] = {
    // day, time or datetime
    {"DATE    ", 4, 1}, {"DATETIME", 8, 1}, {"DAY     ", 3, 1}, {"DDMMYY  ", 6, 1}, {"DOWNAME ", 7, 1},
    {"DTDATE  ", 6, 1}, {"DTWKDATX", 8, 1}, {"HHMM    ", 4, 1}, {"HOUR    ", 4, 1}, {"JULDAY  ", 6, 1},
    {"JULIAN  ", 6, 1}, {"MMDDYY  ", 6, 1}, {"MMDDYYS ", 7, 1}, {"MMSS    ", 4, 1}, {"NENGO   ", 5, 1},
    {"TIME    ", 4, 1}, {"TIMEAMPM", 8, 1}, {"TOD     ", 3, 1}, {"WEEKDATE", 8, 1}, {"WEEKDATX", 8, 1},
    {"WEEKDAY ", 7, 1}, {"WORDDATE", 8, 1}, {"WORDDATX", 8, 1}, {"YYMMDD  ", 6, 1}, {"EURDFDD ", 7, 1},
    {"EURDFDE ", 7, 1}, {"EURDFDN ", 7, 1}, {"EURFDT  ", 6, 1}, {"EURDFDWN", 8, 1}, {"EURDFWDX", 8, 1},
    {"EURDFWKX", 8, 1}, {"NLDATE  ", 6, 1}, {"NLDATEMN", 8, 1}, {"NLDATEW ", 7, 1}, {"NLDATEWN", 8, 1},
    {"NLDATM  ", 6, 1}, {"NLDATMAP", 8, 1}, {"NLDATMTM", 8, 1}, {"NLDATMW ", 7, 1}, {"NLTIME  ", 6, 1},
    {"NLTIMAP ", 7, 1},
    // month
    {"DTMONYY ", 7, 2}, {"MMYY    ", 4, 2}, {"MMYYC   ", 5, 2}, {"MMYYD   ", 5, 2}, {"MMYYN   ", 5, 2},
    {"MMYYP   ", 5, 2}, {"MMYYS   ", 5, 2}, {"MONNAME ", 7, 2}, {"MONTH   ", 5, 2}, {"MONYY   ", 5, 2},
    {"YYMM    ", 4, 2}, {"YYMMC   ", 5, 2}, {"YYMMD   ", 5, 2}, {"YYMMN   ", 5, 2}, {"YYMMP   ", 5, 2},
    {"YYMMS   ", 5, 2}, {"YYMON   ", 5, 2}, {"EURDFMN ", 7, 2}, {"EURDFMY ", 7, 2},
    // quarter
    {"DTYYQC  ", 6, 3}, {"QTR     ", 3, 3}, {"QTRR    ", 4, 3}, {"YYQ     ", 3, 3}, {"YYQC    ", 4, 3},
    {"YYQD    ", 4, 3}, {"YYQN    ", 4, 3}, {"YYQP    ", 4, 3}, {"YYQR    ", 4, 3}, {"YYQRC   ", 5, 3},
    {"YYQRD   ", 5, 3}, {"YYQRN   ", 5, 3}, {"YYQRP   ", 5, 3}, {"YYQRS   ", 5, 3}, {"YYQS    ", 4, 3},
    // year
    {"DTYEAR  ", 6, 4}, {"YEAR    ", 4, 4},
};
// The entries are 41 for days and times, 19 for months, 15 for quarters and 2 for years; adding or
// dropping a name means changing this number too.
static_assert(sizeof kFormats / sizeof kFormats[0] == 77);

}  // namespace

int32_t isDateTime(const char* name, int32_t length) {
    // The shortest names have 3 characters (DAY, QTR) and the longest 8. The upper limit also
    // keeps the copy below within its buffer.
    if (name == nullptr || length < 3 || length > 8) return kDateTimeNone;
    char upper[8];
    std::memcpy(upper, name, static_cast<size_t>(length));
    // The upper-casing works in place, hence the copy. "monyy" with length 5 becomes MONYY and
    // gives 2; with length 4 it is MONY and matches nothing.
    wzstrup(upper, length);
    for (const DateTimeFormat& f : kFormats)
        if (f.length == length && std::memcmp(f.name, upper, static_cast<size_t>(length)) == 0) return f.kind;
    return kDateTimeNone;
}

}  // namespace zor
