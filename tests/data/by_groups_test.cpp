// BY groups: definition, the order check, reading bounded by groups, rewinds, BY line and
// the BY values in titles.
#include <cstring>

#include "data_fixture.h"
#include "tests/support/table_columns.h"

using namespace minihost;
using data::DataError;
using data::OpenDataSet;

namespace {

// Column v numbers the rows 10 to 14, so a list of v values shows exactly which rows were read. g
// is ascending, while h rises inside group a (1, 1, 2) and falls inside group b (2, 1), so no
// single direction of h is in order in both groups.
const char* kGroups =
    "g,h,v\n"
    "a,1,10\n"
    "a,1,11\n"
    "a,2,12\n"
    "b,2,13\n"
    "b,1,14\n";

// Observations of each group, read as a module reads them (xbynext, then xybyget until 1).
std::vector<std::vector<double>> readGroups(OpenDataSet* ds) {
    zor::TransferList* list = nullptr;
    svc::xvgeti()(ds, 1, &list);
    double v = 0;
    // The list keeps the address of the local `v`, and each xyvget below overwrites it, so the
    // value has to be copied out before the next read.
    svc::xvgetd()(list, ds->findVariable("v"), 0, &v, 8, 8, 0, 0);
    zor::ReadHolder holder{};
    holder.dataSet = ds;
    std::vector<std::vector<double>> groups;
    // Going back before the first group makes the result independent of any reading done on ds
    // earlier.
    svc::xbyrwnd()(ds, zor::kRewindFirstGroup);
    while (svc::xbynext()(ds, 0) != 0) {
        // The entry is added before any read, so a group without observations shows up as an empty
        // list instead of vanishing.
        groups.emplace_back();
        while (svc::xybyget()(&holder) == 0) {
            svc::xyvget()(list, 0);
            groups.back().push_back(v);
        }
        EXPECT_EQ(svc::xybyget()(&holder), 1);  // stays at the group's end
    }
    // Asking again after the last group must keep giving 0 and not start over.
    EXPECT_EQ(svc::xbynext()(ds, 0), 0);
    return groups;
}

using Groups = std::vector<std::vector<double>>;

}  // namespace

TEST_F(DataTest, ByGroupsAreRunsOfEqualKeys) {
    write("g.csv", kGroups);
    struct Case {
        std::vector<int32_t> keys;
        bool notSorted;
        Groups expected;
    };
    const Case cases[] = {
        {{1}, false, {{10, 11, 12}, {13, 14}}},
        {{1, -2}, false, {{10, 11}, {12}, {13}, {14}}},  // runs, whatever the order: xbydef does not check
        {{1, 2}, true, {{10, 11}, {12}, {13}, {14}}},
        {{-3}, false, {{10}, {11}, {12}, {13}, {14}}},
        {{}, false, {{10, 11, 12, 13, 14}}},
    };
    for (const auto& c : cases) {
        OpenDataSet* ds = open("g");
        // The check is off because {1, -2} and {-3} are out of order in this data and would throw.
        // Grouping alone is tested: the pairs (a,1), (a,1), (a,2), (b,2), (b,1) form four runs
        // whichever sign the key has.
        ds->defineBy(c.keys, c.notSorted, /*checkOrder=*/false);
        EXPECT_EQ(readGroups(ds), c.expected);
    }
}

TEST_F(DataTest, ByStatementChecksTheOrder) {
    write("g.csv", kGroups);
    struct Case {
        std::vector<int32_t> keys;
        bool notSorted;
        const char* variable;  // nullptr: in order
        // Counted from 1, this is the later row of the first pair out of order: for {1, 2} row 4
        // is (b,2) and row 5 is (b,1), so 5 is reported.
        int64_t observation;
    };
    const Case cases[] = {
        {{1}, false, nullptr, 0},
        {{-1}, false, "g", 4},     // b after a under DESCENDING g
        {{1, 2}, false, "h", 5},   // (b,1) after (b,2)
        {{1, -2}, false, "h", 3},  // (a,2) after (a,1) under DESCENDING h
        {{1, 2}, true, nullptr, 0},
        {{3}, false, nullptr, 0},
        {{-3}, false, "v", 2},
    };
    for (const auto& c : cases) {
        OpenDataSet* ds = open("g");
        try {
            ds->defineBy(c.keys, c.notSorted, /*checkOrder=*/true);
            EXPECT_EQ(c.variable, nullptr) << "no error for " << c.keys.size() << " keys";
        } catch (const DataError& e) {
            // This must stop the test case when an error was not expected, since the comparison
            // with the name below would otherwise build on a null pointer.
            ASSERT_NE(c.variable, nullptr) << e.what();
            EXPECT_EQ(e.number(), 8);
            EXPECT_EQ(std::get<std::string>(e.inserts().at(0)), c.variable);
            EXPECT_EQ(std::get<int64_t>(e.inserts().at(1)), c.observation);
        }
    }
}

// A missing value ranks below every number and equals another missing one. So ., ., 1, 2 is
// ascending and fails as descending, while 2, 1, . is descending.
TEST_F(DataTest, MissingValuesSortFirstInTheOrderCheck) {
    write("m.csv", "k\n.\n.\n1\n2\n");
    EXPECT_NO_THROW(open("m")->defineBy({1}, false, true));
    EXPECT_THROW(open("m")->defineBy({-1}, false, true), DataError);
    write("n.csv", "k\n2\n1\n.\n");
    EXPECT_NO_THROW(open("n")->defineBy({-1}, false, true));
}

TEST_F(DataTest, GroupsWithoutObservations) {
    write("e.csv", "k,v\n");
    OpenDataSet* ds = open("e");
    EXPECT_EQ(readGroups(ds), Groups{{}});  // no BY variables: one empty group
    ds->defineBy({1}, false, true);
    EXPECT_EQ(readGroups(ds), Groups{});  // BY variables and no observations: none
}

TEST_F(DataTest, ByVariableInformation) {
    write("g.csv", kGroups);
    OpenDataSet* ds = open("g");
    // The start values of -1 can't be mistaken for a result, so the 0 expected below proves that
    // the service wrote the count.
    int32_t count = -1, flag = -1;
    int32_t* keys = nullptr;
    ASSERT_EQ(svc::xbyvinf()(ds, &count, &keys, &flag, nullptr, nullptr, nullptr, 85), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(svc::xbyinit()(ds), 1);
    ds->defineBy({1, -2}, true, true);
    ASSERT_EQ(svc::xbyvinf()(ds, &count, &keys, &flag, nullptr, nullptr, nullptr, 85), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(keys[0], 1);
    EXPECT_EQ(keys[1], -2);
    EXPECT_EQ(flag, 1);
    const int32_t byG[] = {1};
    // A new definition replaces the earlier one rather than adding to it: the count drops from 2
    // to 1.
    ASSERT_EQ(svc::xbydef()(ds, 1, byG), 0);
    ASSERT_EQ(svc::xbyvinf()(ds, &count, &keys, nullptr, nullptr, nullptr, nullptr, 85), 0);
    EXPECT_EQ(count, 1);
    // The data set has three variables, so key 9 names none and the service answers with a
    // negative status.
    const int32_t bad[] = {9};
    EXPECT_LT(svc::xbydef()(ds, 1, bad), 0);
}

TEST_F(DataTest, ReadingBeforeTheFirstGroupRunsThroughAllGroups) {
    write("g.csv", kGroups);
    OpenDataSet* ds = open("g");
    ds->defineBy({1}, false, true);
    // No xbynext came before this, so reading is not bounded by a group and passes from a to b
    // without stopping.
    EXPECT_EQ(readNumbers(ds, 3), (std::vector<double>{10, 11, 12, 13, 14}));
    // After that pass the first xbynext still gives group 1.
    zor::ReadHolder holder{};
    holder.dataSet = ds;
    ASSERT_EQ(svc::xbynext()(ds, 0), 1);
    ASSERT_EQ(svc::xybyget()(&holder), 0);
    EXPECT_EQ(ds->number(3), 10);
    // xopnt2: before the first observation, no group current.
    ASSERT_EQ(svc::xopnt2()(ds), 0);
    EXPECT_EQ(readNumbers(ds, 3).size(), 5u);
}

TEST_F(DataTest, RewindToGroupStartAndToFirstGroup) {
    write("g.csv", kGroups);
    OpenDataSet* ds = open("g");
    ds->defineBy({1}, false, true);
    zor::ReadHolder holder{};
    holder.dataSet = ds;
    auto readOne = [&] {
        EXPECT_EQ(svc::xybyget()(&holder), 0);
        return ds->number(3);
    };
    ASSERT_EQ(svc::xbynext()(ds, 0), 1);
    // Group a is left without reading any of it; moving on must skip its unread rows, so the next
    // read gives 13 and not 10.
    ASSERT_EQ(svc::xbynext()(ds, 0), 1);  // group b
    EXPECT_EQ(readOne(), 13);
    EXPECT_EQ(readOne(), 14);
    EXPECT_EQ(svc::xybyget()(&holder), 1);
    ASSERT_EQ(svc::xbyrwnd()(ds, zor::kRewindGroupStart), 0);  // start of b, b stays current
    EXPECT_EQ(readOne(), 13);
    const char* line = nullptr;
    EXPECT_EQ(svc::xbyline()(ds, &line), 3);
    EXPECT_STREQ(line, "g=b");
    // Unlike the rewind to the group's start, this one leaves the position before the first group,
    // so xbynext has to follow before reading in group a.
    ASSERT_EQ(svc::xbyrwnd()(ds, zor::kRewindFirstGroup), 0);
    ASSERT_EQ(svc::xbynext()(ds, 0), 1);
    EXPECT_EQ(readOne(), 10);
    EXPECT_EQ(svc::xbyline()(ds, &line), 3);
    EXPECT_STREQ(line, "g=a");
}

TEST_F(DataTest, ByLineFormatsValues) {
    write("f.csv", "d,x,s,y\n2024-01-31,3.5,  hi  ,1\n");
    write("f.json", R"({"variables": [{"name": "d", "format": "DATE9."}]})");
    OpenDataSet* ds = open("f");
    const char* line = nullptr;
    ASSERT_EQ(svc::xbynext()(ds, 0), 1);
    EXPECT_EQ(svc::xbyline()(ds, &line), 0);  // no BY variables
    EXPECT_STREQ(line, "");
    // Defining BY variables comes before a new xbynext, which makes the first group current so
    // that the BY line has values to show. The date follows its DATE9. format and the blanks
    // around hi are dropped.
    ds->defineBy({1, 2, 3}, false, true);
    ASSERT_EQ(svc::xbynext()(ds, 0), 1);
    int32_t n = svc::xbyline()(ds, &line);
    EXPECT_STREQ(line, "d=31JAN2024 x=3.5 s=hi");
    EXPECT_EQ(n, static_cast<int32_t>(std::strlen(line)));
}

// A placeholder picks a BY variable by its position, counted from 1, or by name, in either letter
// case. Position 3 fails even though v is the third variable of the file, because only two are BY
// variables.
TEST_F(DataTest, TitleSubstitution) {
    write("t.csv", "Region,Year,v\nEast,2024,1\n");
    OpenDataSet* ds = open("t");
    ds->defineBy({1, 2}, false, true);
    ASSERT_EQ(svc::xbynext()(ds, 0), 1);
    struct Case {
        const char* in;
        const char* out;  // nullptr: unchanged
    };
    const Case cases[] = {
        {"Sales #VALUE1 in #value2", "Sales East in 2024"},
        {"#NAME1=#VALUE(year)", "Region=2024"},
        {"By #GROUPLINE!", "By Region=East Year=2024!"},
        {"#name(region)", "Region"},
        {"No placeholders", nullptr},
        {"#VALUE3 #VALUE(nosuch) #VALUE #NAME0", nullptr},  // unknown keys stay as written
        {"#VALUE(Region", nullptr},
    };
    for (const auto& c : cases) {
        char buf[256];
        std::memset(buf, 0, sizeof buf);
        std::strcpy(buf, c.in);
        // The length goes in and comes back through the same variable: "Sales #VALUE1 in #value2"
        // enters with 24 and leaves with 18.
        int32_t len = static_cast<int32_t>(std::strlen(c.in));
        int32_t changed = svc::xbytitl()(ds, buf, &len);
        const char* expected = c.out ? c.out : c.in;
        EXPECT_EQ(changed != 0, c.out != nullptr) << c.in;
        EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), expected) << c.in;
    }
}

TEST_F(DataTest, TitleSubstitutionStaysWithin256Bytes) {
    write("t.csv", "k\nABCDEFGHIJKLMNOPQRSTUVWXYZ\n");
    OpenDataSet* ds = open("t");
    ds->defineBy({1}, false, true);
    ASSERT_EQ(svc::xbynext()(ds, 0), 1);
    std::string title;
    for (int i = 0; i < 30; ++i) title += "#VALUE1";  // 210 bytes in, 780 after substitution
    // The 16 bytes past the limit are filled with a marker to show any write beyond byte 256. The
    // title gets no terminating zero, so its end is known from len alone.
    char buf[256 + 16];
    std::memset(buf, '~', sizeof buf);
    std::memcpy(buf, title.data(), title.size());
    int32_t len = static_cast<int32_t>(title.size());
    EXPECT_NE(svc::xbytitl()(ds, buf, &len), 0);
    EXPECT_EQ(len, 256);
    std::string expected;
    // Ten alphabets make 260 bytes; the cut at 256 keeps nine whole ones (234 bytes) and 22
    // letters of the tenth, so a value may be split.
    for (int i = 0; i < 10; ++i) expected += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    EXPECT_EQ(std::string(buf, 256), expected.substr(0, 256));
    for (size_t i = 256; i < sizeof buf; ++i) EXPECT_EQ(buf[i], '~') << "byte " << i;
}

// Many observations are looked at in parts side by side, both for the group starts and for the
// order check: groups starting at and next to the parts' bounds (for two, three and four parts)
// are found, and of two rows out of order in different parts the first is reported.
TEST_F(DataTest, ManyObservationsAreLookedAtInParts) {
    const int64_t rows = 3'000'000;
    // Two parts meet at 1,500,000, three at 1,000,000 and 2,000,000, four at 750,000, 1,500,000
    // and 2,250,000. Rows 0, 1,000,000 and 2,999,999 are groups of a single row.
    const std::vector<int64_t> starts = {0, 1, 750'000, 1'000'000, 1'000'001, 1'500'000, 2'000'000, 2'250'000, 2'999'999};
    auto table = [&](const std::vector<int64_t>& descents) {
        std::vector<double> key(static_cast<size_t>(rows));
        double k = 0;
        // `next` begins at 1 because row 0 already has key 0; the key then grows by one at each
        // later start.
        for (int64_t r = 0, next = 1; r < rows; ++r) {
            if (next < static_cast<int64_t>(starts.size()) && r == starts[static_cast<size_t>(next)]) ++k, ++next;
            key[static_cast<size_t>(r)] = k;
        }
        // -1 is below every other key, so the order breaks exactly at this row, and the row after
        // it rises again.
        for (int64_t r : descents) key[static_cast<size_t>(r)] = -1;
        auto t = std::make_shared<data::Table>();
        t->columns.push_back(test_support::numeric("k", std::move(key)));
        t->rows = static_cast<size_t>(rows);
        return t;
    };
    OpenDataSet* ds = data::openTable(table({}), "WORK.MANY");
    ds->defineBy({1}, false, true);
    // Taken before any row of the group is read, rowsLeft is the group's full size.
    std::vector<int64_t> sizes;
    while (ds->nextGroup()) sizes.push_back(ds->rowsLeft());
    std::vector<int64_t> expected;
    for (size_t g = 0; g < starts.size(); ++g) expected.push_back((g + 1 < starts.size() ? starts[g + 1] : rows) - starts[g]);
    EXPECT_EQ(sizes, expected);

    // The two rows fall into different parts whether there are two, three or four, so a part that
    // finishes early with the later row must not win.
    ds = data::openTable(table({1'200'000, 2'999'990}), "WORK.LATE");
    try {
        ds->defineBy({1}, false, true);
        ADD_FAILURE() << "no error for rows out of order";
    } catch (const DataError& e) {
        EXPECT_EQ(e.number(), 8);
        // Row 1,200,000 counted from 0 is observation 1,200,001.
        EXPECT_EQ(std::get<int64_t>(e.inserts().at(1)), 1'200'001);
    }
}
