// What a table keeps worked out from its rows: entries of each kind under keys of their own type,
// kept with the rows, dropped with them or once a table being built changes them; tables sharing
// sealed rows share them. A sealed table is not changed, which is checked where assertions are on.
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
using minihost::output::RowBytes;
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
        return std::make_shared<const int64_t>(t.rows());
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

// Rows changed in place keep their address and count: the entries go all the same.
TEST(TableMemo, EveryChangeOfTheRowsDropsTheEntries) {
    OutputTable t = lettersTable(3);
    const auto first = [&] { return std::make_shared<const std::string>(std::as_const(t).row(0), 1); };
    EXPECT_EQ(*memoised<NameKind>(std::as_const(t), {0}, first), "a");
    const char* before = t.bytes().data();
    t.writeRow(0)[0] = 'z';
    ASSERT_EQ(t.bytes().data(), before);
    EXPECT_EQ(*memoised<NameKind>(std::as_const(t), {0}, first), "z");
    RowBytes rows(t.bytes().begin(), t.bytes().end());
    rows[0] = 'y';
    t.setRows(t.rows(), std::move(rows));
    EXPECT_EQ(*memoised<NameKind>(std::as_const(t), {0}, first), "y");
    t.appendRow();
    memoised<CountKind>(std::as_const(t), {0}, [&] { return std::make_shared<const int64_t>(t.rows()); });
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
        const auto inner = memoised<CountKind>(t, {0}, [&] { return std::make_shared<const int64_t>(t.rows()); });
        return std::make_shared<const std::string>(std::to_string(*inner));
    });
    EXPECT_EQ(*outer, "2");
    EXPECT_EQ(t.memo().size(), 2u);
}

TEST(TableMemo, EntriesGoWithTheRowsAndCopiesOfATableBeingBuiltStartWithout) {
    std::weak_ptr<const std::string> kept;
    {
        auto t = std::make_unique<OutputTable>(lettersTable(2));
        const auto value = memoised<NameKind>(*t, {0}, [] { return std::make_shared<const std::string>("v"); });
        kept = value;
        const OutputTable copy = *t;
        EXPECT_EQ(copy.memo().size(), 0u);
        EXPECT_NE(copy.bytes().data(), t->bytes().data()) << "rows of its own";
        OutputTable moved = std::move(*t);
        EXPECT_EQ(moved.memo().size(), 1u);
    }
    EXPECT_TRUE(kept.expired()) << "dropped with the table";
}

// Sealed rows are shared by every table made from them (a render's table, a copy): what one
// works out the others read, and the rows live as long as any of them.
TEST(TableMemo, SealedRowsAndTheirEntriesAreShared) {
    auto lender = std::make_shared<OutputTable>(lettersTable(3));
    lender->seal();
    memoised<CountKind>(*lender, {0}, [] { return std::make_shared<const int64_t>(3); });
    OutputTable render;
    render.setLayout(lender->columns(), lender->rowLength());
    render.shareRowsOf(*lender);
    EXPECT_TRUE(render.sealed());
    EXPECT_EQ(render.rows(), 3);
    EXPECT_EQ(render.bytes().data(), lender->bytes().data());
    int made = 0;
    memoised<CountKind>(render, {0}, [&] {
        ++made;
        return std::make_shared<const int64_t>(0);
    });
    EXPECT_EQ(made, 0);
    memoised<NameKind>(render, {0}, [] { return std::make_shared<const std::string>("b"); });
    EXPECT_EQ(*memoised<NameKind>(*lender, {0}, [] { return std::make_shared<const std::string>("x"); }), "b");
    const OutputTable copy = *lender;
    EXPECT_EQ(copy.bytes().data(), lender->bytes().data());
    EXPECT_EQ(copy.memo().size(), 2u);
    // The lender gone, the rows stay with the tables made from them.
    lender.reset();
    EXPECT_EQ(std::string(render.row(2), 1), "c");
    EXPECT_EQ(std::string(copy.row(1), 1), "b");
}

#ifndef NDEBUG
// Where assertions are on, changing a sealed table, sharing rows of a table still being built or
// into a table whose columns lie elsewhere stops the program.
TEST(TableMemoDeathTest, SealedTablesAreNotChanged) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OutputTable sealed = lettersTable(3);
    sealed.seal();
    EXPECT_DEATH(sealed.appendRow(), "sealed");
    EXPECT_DEATH(sealed.writeRow(0), "sealed");
    TableColumn more;
    more.name = "d";
    EXPECT_DEATH(sealed.addColumn(more), "sealed");
    OutputTable building = lettersTable(2);
    OutputTable other;
    other.setLayout(building.columns(), building.rowLength());
    EXPECT_DEATH(other.shareRowsOf(building), "still being built");
    OutputTable apart;
    apart.addColumn(more);
    apart.addColumn(more);
    EXPECT_DEATH(apart.shareRowsOf(sealed), "lie apart");
    EXPECT_DEATH((void)sealed.row(4), "past the end");
}
#endif

}  // namespace
