// Unique graph names: the date and hour characters, the count of tenths of a second within the
// hour, names made in the same tenth, and a long run of names that stays unique and printable.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "host/graph_names.h"
#include "host/module_globals.h"
#include "minihost/supervisor/host.h"

namespace {

class GraphNames : public ::testing::Test {
protected:
    void start(const std::string& clock) {
        minihost::RunOptions options;
        options.clock = clock;
        minihost::beginProgramRun({}, options);
        minihost::beginStep(1, "QVPLOT");
        v_global_gcb_anchor = minihost::controlBlock();
    }
    void TearDown() override {
        if (minihost::stepOpen()) minihost::endStep();
        if (minihost::programRunOpen()) minihost::endProgramRun();
    }
    static void setClock(const std::string& clock) { minihost::runOptions().clock = clock; }
    static std::string next() {
        char name[9] = {};
        zor::ggtd(name);
        return std::string(name, 8);
    }
};

TEST_F(GraphNames, DateHourAndTenthsOfASecond) {
    struct Case {
        const char* clock;
        const char* name;
    };
    // 2024 mod 34 = 18 (I), month 3 + 1, day 5 + 1, hour; then minute x 600 + second x 10 in base 36.
    const Case cases[] = {
        {"2024-03-05T10:00:00", "GI46A000"},
        {"2024-03-05T10:20:30", "GI46A9HO"},
        {"2024-03-05T10:59:59", "GI46ARRQ"},
        {"2024-12-31T23:00:01", "GIDWN00A"},
    };
    for (const Case& c : cases) {
        start(c.clock);
        EXPECT_EQ(next(), c.name) << c.clock;
        TearDown();
    }
}

TEST_F(GraphNames, NamesOfTheSameTenthCountOn) {
    start("2024-03-05T10:20:30");
    EXPECT_EQ(next(), "GI46A9HO");
    EXPECT_EQ(next(), "GI46A9HP");
    EXPECT_EQ(next(), "GI46A9HQ");
    // A later time within the hour that the count has not reached restarts from the time.
    setClock("2024-03-05T10:30:00");
    EXPECT_EQ(next(), "GI46ADW0");
    // A new hour or date restarts from its time, whatever the stored count.
    setClock("2024-03-05T11:00:00");
    EXPECT_EQ(next(), "GI46B000");
    setClock("2024-03-06T11:00:00");
    EXPECT_EQ(next(), "GI47B000");
}

TEST_F(GraphNames, ClockTurnedBackStillGivesNewNames) {
    start("2024-03-05T10:20:30");
    const std::string first = next();
    setClock("2024-03-05T09:20:30");
    const std::string second = next();
    EXPECT_NE(first, second);
    EXPECT_EQ(second, "GI46A9HP");
}

// More names in one hour than three base-36 digits hold: none repeats, none holds a byte
// outside the digits and upper-case letters (no terminator inside a name), and the count goes
// on into the hour character.
TEST_F(GraphNames, ManyNamesInOneHourStayUniqueAndPrintable) {
    start("2024-03-05T10:59:59");
    std::set<std::string> seen;
    std::string last;
    for (int k = 0; k < 20000; ++k) {
        last = next();
        for (char ch : last) ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(ch)) || std::isupper(static_cast<unsigned char>(ch))) << last;
        ASSERT_TRUE(seen.insert(last).second) << "repeated " << last << " at " << k;
    }
    EXPECT_EQ(last.substr(0, 5), "GI46B");
    // The next hour's own names come after them.
    setClock("2024-03-05T11:00:00");
    EXPECT_TRUE(seen.insert(next()).second);
}

}  // namespace
