// What a table keeps worked out from its rows: entries of each kind under keys of their own type,
// kept with the rows and dropped with them; tables sharing rows share them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "minihost/output/table/output_table.h"

namespace {

using minihost::output::memoised;
using minihost::output::OutputTable;
using minihost::output::RowBytes;
using minihost::output::TableBuilder;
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
TableBuilder lettersBuilder(int rows) {
    TableBuilder t;
    TableColumn c;
    c.name = "c";
    c.type = 6;
    c.length = 8;
    t.addColumn(c);
    for (int i = 0; i < rows; ++i) t.appendRow()[0] = static_cast<char>('a' + i);
    return t;
}
OutputTable lettersTable(int rows) { return lettersBuilder(rows).build(); }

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

// Rows written anew make a table of their own: it starts without the entries of the table built
// before, even where the rows are as many and the bytes equal.
TEST(TableMemo, ATableBuiltAgainStartsWithoutEntries) {
    const OutputTable first = lettersTable(3);
    const auto letter = [](const OutputTable& t) {
        return memoised<NameKind>(t, {0}, [&] { return std::make_shared<const std::string>(t.row(0), 1); });
    };
    EXPECT_EQ(*letter(first), "a");
    TableBuilder again = lettersBuilder(3);
    again.writeRow(0)[0] = 'z';
    const OutputTable second = std::move(again).build();
    EXPECT_EQ(second.memo().size(), 0u);
    EXPECT_EQ(*letter(second), "z");
    EXPECT_EQ(*letter(first), "a") << "the first table's entries are its own";
    const OutputTable same = lettersTable(3);
    EXPECT_EQ(same.memo().size(), 0u);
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

TEST(TableMemo, EntriesGoWithTheRowsAndCopiesShareThem) {
    std::weak_ptr<const std::string> kept;
    {
        auto t = std::make_unique<OutputTable>(lettersTable(2));
        const auto value = memoised<NameKind>(*t, {0}, [] { return std::make_shared<const std::string>("v"); });
        kept = value;
        const OutputTable copy = *t;
        EXPECT_EQ(copy.memo().size(), 1u);
        EXPECT_EQ(copy.bytes().data(), t->bytes().data()) << "the same rows";
        const OutputTable moved = std::move(*t);
        EXPECT_EQ(moved.memo().size(), 1u);
        t.reset();
        EXPECT_FALSE(kept.expired()) << "held by the copies";
    }
    EXPECT_TRUE(kept.expired()) << "dropped with the last table holding the rows";
}

// Rows are shared by every table made from them (a render's table, a copy): what one works out
// the others read, and the rows live as long as any of them.
TEST(TableMemo, SharedRowsAndTheirEntriesAreShared) {
    auto lender = std::make_shared<const OutputTable>(lettersTable(3));
    memoised<CountKind>(*lender, {0}, [] { return std::make_shared<const int64_t>(3); });
    TableBuilder columns;
    columns.setLayout(lender->columns(), lender->rowLength());
    const OutputTable render = std::move(columns).buildSharing(*lender);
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

}  // namespace
