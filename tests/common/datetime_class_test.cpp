// Date and time classes of format names.
#include <gtest/gtest.h>

#include <string>

#include "common/datetime_class.h"
#include "common_fixture.h"

namespace zor::commontest {
namespace {

using DateTimeClass = HostStep;  // isDateTime upper-cases through the host

// Checks the kind isDateTime gives a format name, whatever its case: 1 for days and times, 2 for
// months, 3 for quarters, 4 for years and 0 for the rest, including partial names and names with a
// width such as MONYY7.
TEST_F(DateTimeClass, ClassesOfFormatNames) {
    struct Case {
        std::string name;
        int32_t kind;
    } cases[] = {
        {"DATE", 1},     {"date", 1},    {"DaTeTiMe", 1}, {"DTDATE", 1},  {"TOD", 1},     {"NLTIMAP", 1},
        {"YYMMDD", 1},   {"YYMM", 2},    {"MONYY", 2},    {"EURDFMY", 2}, {"YYQ", 3},     {"YYQRS", 3},
        {"QTR", 3},      {"YEAR", 4},    {"dtyear", 4},   {"BEST", 0},    {"", 0},        {"F", 0},
        {"DA", 0},       {"DATETIMES", 0}, {"MONYY7", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isDateTime(c.name.data(), static_cast<int32_t>(c.name.size())), c.kind) << c.name;
}

TEST_F(DateTimeClass, LengthMustBeTheNamesOwn) {
    EXPECT_EQ(isDateTime("DATE ", 5), 0);
    // Only the first four characters count, so the name needs no terminator; a blank within the
    // length spoils the match.
    EXPECT_EQ(isDateTime("DATEXX", 4), 1);
    EXPECT_EQ(isDateTime(nullptr, 0), 0);
}

}  // namespace
}  // namespace zor::commontest
