// What a table keeps worked out from its rows: entries of each kind under keys of their own type,
// held for the version of the rows they came from, dropped with the table or once its rows
// change; rows lent to another table take them along. The rule that a lender holds no rows
// while they are lent is checked where assertions are on.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "minihost/output/output_table.h"

namespace {

using minihost::output::memoised;
using minihost::output::OutputTable;
using minihost::output::TableColumn;

struct CountKind {
    using Key = std::vector<int>;
    using Value = int64_t;
};
struct NameKind {
    using Key = std::vector<int>;
    using Value = std::string;
};

// A table of one 8-byte text column holding `rows` values "a", "b", ...
OutputTable lettersTable(int rows) {
    OutputTable t;
    TableColumn c;
    c.name = "c";
    c.type = 6;
    c.length = 8;
    t.addColumn(c);
    for (int i = 0; i < rows; ++i) t.appendRow()[0] = static_cast<char>('a' + i);
    return t;
}

TEST(TableMemo, EachKindKeepsItsOwnValuesByItsOwnKeys) {
    const OutputTable t = lettersTable(3);
    int made = 0;
    const auto count = [&] {
        ++made;
        return std::make_shared<const int64_t>(t.rows);
    };
    EXPECT_EQ(*memoised<CountKind>(t, {0}, count), 3);
    EXPECT_EQ(*memoised<CountKind>(t, {0}, count), 3);
    EXPECT_EQ(made, 1) << "worked out once";
    // The same key in another kind is another entry, of its own value type.
    const auto name = memoised<NameKind>(t, {0}, [] { return std::make_shared<const std::string>("n"); });
    EXPECT_EQ(*name, "n");
    memoised<CountKind>(t, {1}, count);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(t.memo().size(), 3u);
    // An empty value is kept as such.
    int emptyMade = 0;
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(memoised<NameKind>(t, {7}, [&] {
                      ++emptyMade;
                      return std::shared_ptr<const std::string>();
                  }),
                  nullptr);
    EXPECT_EQ(emptyMade, 1);
}

// Rows changed in place keep their address and count: the version tells the entries are stale.
TEST(TableMemo, EveryChangeOfTheRowsDropsTheEntries) {
    OutputTable t = lettersTable(3);
    const auto first = [&] { return std::make_shared<const std::string>(std::as_const(t).row(0), 1); };
    EXPECT_EQ(*memoised<NameKind>(std::as_const(t), {0}, first), "a");
    const char* before = t.bytes().data();
    t.row(0)[0] = 'z';
    ASSERT_EQ(t.bytes().data(), before);
    EXPECT_EQ(*memoised<NameKind>(std::as_const(t), {0}, first), "z");
    t.changeBytes()[0] = 'y';
    EXPECT_EQ(*memoised<NameKind>(std::as_const(t), {0}, first), "y");
    t.appendRow();
    memoised<CountKind>(std::as_const(t), {0}, [&] { return std::make_shared<const int64_t>(t.rows); });
    EXPECT_EQ(t.memo().size(), 1u) << "stale entries dropped";
    TableColumn more;
    more.name = "d";
    t.addColumn(more);
    EXPECT_EQ(*memoised<CountKind>(std::as_const(t), {0}, [&] { return std::make_shared<const int64_t>(-1); }), -1);
}

TEST(TableMemo, NoLockIsHeldWhileAValueIsWorkedOut) {
    const OutputTable t = lettersTable(2);
    // Working out one entry asks for another of the same table (a lock held would never return).
    const auto outer = memoised<NameKind>(t, {0}, [&] {
        const auto inner = memoised<CountKind>(t, {0}, [&] { return std::make_shared<const int64_t>(t.rows); });
        return std::make_shared<const std::string>(std::to_string(*inner));
    });
    EXPECT_EQ(*outer, "2");
    EXPECT_EQ(t.memo().size(), 2u);
}

TEST(TableMemo, EntriesGoWithTheTableAndCopiesStartWithout) {
    std::weak_ptr<const std::string> kept;
    {
        auto t = std::make_unique<OutputTable>(lettersTable(2));
        const auto value = memoised<NameKind>(*t, {0}, [] { return std::make_shared<const std::string>("v"); });
        kept = value;
        const OutputTable copy = *t;
        EXPECT_EQ(copy.memo().size(), 0u);
        OutputTable moved = std::move(*t);
        EXPECT_EQ(moved.memo().size(), 1u);
    }
    EXPECT_TRUE(kept.expired()) << "dropped with the table";
}

// A render borrows a table's rows instead of copying them: the entries go along and come back
// with what was worked out meanwhile.
TEST(TableMemo, LentRowsTakeTheirEntriesAlong) {
    OutputTable lender = lettersTable(3);
    memoised<CountKind>(lender, {0}, [] { return std::make_shared<const int64_t>(3); });
    OutputTable borrower;
    borrower.columns = lender.columns;
    borrower.rowLength = lender.rowLength;
    borrower.rows = lender.rows;
    lender.lendRowsTo(borrower);
    EXPECT_TRUE(lender.rowsLent());
    EXPECT_TRUE(lender.bytes().empty());
    EXPECT_EQ(lender.rows, 3) << "still counts its rows";
    int made = 0;
    memoised<CountKind>(borrower, {0}, [&] {
        ++made;
        return std::make_shared<const int64_t>(0);
    });
    EXPECT_EQ(made, 0);
    memoised<NameKind>(borrower, {0}, [] { return std::make_shared<const std::string>("b"); });
    lender.takeRowsBackFrom(borrower);
    EXPECT_FALSE(lender.rowsLent());
    EXPECT_EQ(std::string(std::as_const(lender).row(2), 1), "c");
    EXPECT_EQ(*memoised<NameKind>(lender, {0}, [] { return std::make_shared<const std::string>("x"); }), "b");
    EXPECT_TRUE(borrower.bytes().empty());
}

#ifndef NDEBUG
// Where assertions are on, reading a row of a table whose rows are lent stops the program, as
// does lending them twice or lending rows the table does not hold.
TEST(TableMemoDeathTest, ALenderIsNotReadWhileItsRowsAreLent) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OutputTable lender = lettersTable(3);
    OutputTable borrower;
    borrower.rows = 3;
    borrower.rowLength = lender.rowLength;
    lender.lendRowsTo(borrower);
    EXPECT_DEATH((void)std::as_const(lender).row(0), "does not hold it");
    OutputTable again;
    EXPECT_DEATH(lender.lendRowsTo(again), "lent twice");
    OutputTable shortRows = lettersTable(2);
    shortRows.rows = 5;
    OutputTable other;
    EXPECT_DEATH(shortRows.lendRowsTo(other), "does not hold");
}
#endif

}  // namespace
