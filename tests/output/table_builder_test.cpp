// Tables are made by a builder and read only once built: a built table has no member that changes
// it (checked at compile time), its copies share its columns, attributes and rows, and the
// builder hands everything over.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "minihost/output/table/output_table.h"
#include "output_harness.h"

namespace {

using minihost::output::Attribute;
using minihost::output::AttributeValue;
using minihost::output::OutputTable;
using minihost::output::RowBytes;
using minihost::output::SharedRows;
using minihost::output::TableBuilder;
using minihost::output::TableColumn;
using outtest::column;

// ---- what may be done to a table, asked of a type ----
template <class T> concept AddsColumns = requires(T& t, TableColumn c) { t.addColumn(c); };
template <class T> concept AppendsRows = requires(T& t) { t.appendRow(); };
template <class T> concept WritesRows = requires(T& t) { t.writeRow(0); };
template <class T> concept SetsRows = requires(T& t, RowBytes b) { t.setRows(0, std::move(b)); };
template <class T> concept SetsLayout = requires(T& t, std::vector<TableColumn> c) { t.setLayout(c, 8); };
template <class T> concept SetsAttributes = requires(T& t, Attribute a) { t.attributes.push_back(a); };
template <class T> concept AddsAttributesThroughTheReader = requires(T& t, Attribute a) { t.attributes().push_back(a); };
template <class T> concept ChangesAColumn = requires(T& t) { t.columns()[0].name = "x"; };
template <class T> concept WritesThroughARow = requires(T& t) { t.row(0)[0] = 'x'; };
template <class T> concept WritesTheBytes = requires(T& t) { t.bytes()[0] = 'x'; };
template <class T> concept WritesTheSharedRows = requires(T& t) { t.sharedRows()->bytes[0] = 'x'; };
template <class T> concept Seals = requires(T& t) { t.seal(); };
template <class T> concept TakesOthersRows = requires(T& t, const OutputTable& o) { t.shareRowsOf(o); };
template <class T> concept Builds = requires(T t, const OutputTable& o) {
    { std::move(t).build() } -> std::same_as<OutputTable>;
    { std::move(t).buildSharing(o) } -> std::same_as<OutputTable>;
};

// The builder does all of it (so that the checks below ask about the right members).
static_assert(AddsColumns<TableBuilder> && AppendsRows<TableBuilder> && WritesRows<TableBuilder> &&
              SetsRows<TableBuilder> && SetsLayout<TableBuilder> && SetsAttributes<TableBuilder> && Builds<TableBuilder>);
// A built table none of it: not its columns, attributes or rows, nor through what it hands out.
static_assert(!AddsColumns<OutputTable> && !AppendsRows<OutputTable> && !WritesRows<OutputTable> &&
              !SetsRows<OutputTable> && !SetsLayout<OutputTable> && !SetsAttributes<OutputTable>);
static_assert(!AddsAttributesThroughTheReader<OutputTable> && !ChangesAColumn<OutputTable> &&
              !WritesThroughARow<OutputTable> && !WritesTheBytes<OutputTable> && !WritesTheSharedRows<OutputTable>);
static_assert(!Seals<OutputTable> && !TakesOthersRows<OutputTable> && !Builds<OutputTable>);
// Nor is a table replaced in place by another: it is made once.
static_assert(!std::is_copy_assignable_v<OutputTable> && !std::is_move_assignable_v<OutputTable>);
static_assert(std::is_copy_constructible_v<OutputTable> && std::is_nothrow_move_constructible_v<OutputTable>);
static_assert(std::is_same_v<decltype(std::declval<const OutputTable&>().row(0)), const char*>);
static_assert(std::is_same_v<decltype(std::declval<OutputTable&>().sharedRows()), std::shared_ptr<const SharedRows>>);

// A table of a text column "g" and a number "x": rows ("a", 1), ("b", 2), ...
TableBuilder groupsAndNumbers(int rows) {
    TableBuilder t;
    t.attributes.push_back({"TITLE", AttributeValue(std::string("t"))});
    t.addColumn(column("g", 6, 8));
    TableColumn x = column("x", 5, 8);
    x.attributes.push_back({"___NOBS___", AttributeValue(static_cast<double>(rows))});
    t.addColumn(x);
    for (int i = 0; i < rows; ++i) {
        char* r = t.appendRow();
        r[t.columns()[0].offset] = static_cast<char>('a' + i);
        const double v = i + 1;
        std::memcpy(r + t.columns()[1].offset, &v, sizeof v);
    }
    return t;
}

double numberAt(const OutputTable& t, int64_t row, int col) {
    double v;
    std::memcpy(&v, t.row(row) + t.columns()[static_cast<std::size_t>(col)].offset, sizeof v);
    return v;
}

TEST(TableBuilder, BuildingHandsTheColumnsAttributesAndRowsOverAndLeavesTheBuilderEmpty) {
    TableBuilder b = groupsAndNumbers(3);
    const char* rows = b.bytes().data();
    const OutputTable t = std::move(b).build();
    EXPECT_EQ(t.bytes().data(), rows) << "the rows are taken, not copied";
    ASSERT_EQ(t.columns().size(), 2u);
    EXPECT_EQ(t.rows(), 3);
    EXPECT_EQ(t.rowLength(), 16);
    ASSERT_EQ(t.attributes().size(), 1u);
    EXPECT_EQ(t.attributes()[0].name, "TITLE");
    EXPECT_EQ(t.row(2)[0], 'c');
    EXPECT_EQ(numberAt(t, 1, 1), 2.0);
    EXPECT_EQ(t.findColumn("X"), 1);
    EXPECT_EQ(t.findColumn("y"), -1);
    EXPECT_TRUE(b.columns().empty());
    EXPECT_TRUE(b.attributes.empty());
    EXPECT_EQ(b.rows(), 0);
    EXPECT_EQ(b.rowLength(), 0);
    EXPECT_TRUE(b.bytes().empty());
    // The emptied builder makes a table again, of what is given to it then.
    b.addColumn(column("z", 5, 8));
    b.appendRow();
    const OutputTable again = std::move(b).build();
    EXPECT_EQ(again.columns().size(), 1u);
    EXPECT_EQ(again.rows(), 1);
    EXPECT_EQ(t.rows(), 3) << "the first table is as it was";
}

// A copy holds the very bytes, columns and attributes of the table it copies: nothing is copied,
// and a copy of a copy, or one moved from, is no different.
TEST(TableBuilder, ABuiltTableSharesItsBytesWithItsCopies) {
    const OutputTable t = groupsAndNumbers(4).build();
    const OutputTable copy = t;
    OutputTable source = t;
    const OutputTable moved = std::move(source);
    const auto shared = std::make_shared<const OutputTable>(copy);
    for (const OutputTable* other : std::initializer_list<const OutputTable*>{&copy, &moved, &source, shared.get()}) {
        EXPECT_EQ(other->bytes().data(), t.bytes().data());
        EXPECT_EQ(other->sharedRows(), t.sharedRows());
        EXPECT_EQ(&other->columns(), &t.columns());
        EXPECT_EQ(&other->attributes(), &t.attributes());
        EXPECT_EQ(&other->memo(), &t.memo());
        EXPECT_EQ(other->rows(), 4);
        EXPECT_EQ(other->findColumn("g"), 0);
    }
}

// A render's table: columns of its own (here with other attributes) over the rows of another.
TEST(TableBuilder, ATableBuiltOverAnothersRowsSharesThemAndKeepsItsOwnColumns) {
    const OutputTable data = groupsAndNumbers(3).build();
    TableBuilder render;
    std::vector<TableColumn> columns = data.columns();
    columns[1].attributes.clear();
    columns[1].label = "X values";
    render.setLayout(columns, data.rowLength());
    const OutputTable t = std::move(render).buildSharing(data);
    EXPECT_EQ(t.bytes().data(), data.bytes().data());
    EXPECT_EQ(t.rows(), 3);
    EXPECT_EQ(t.columns()[1].label, "X values");
    EXPECT_TRUE(t.columns()[1].attributes.empty());
    EXPECT_EQ(data.columns()[1].attributes.size(), 1u) << "the data's columns are their own";
    EXPECT_EQ(numberAt(t, 2, 1), 3.0);
}

// Rows are shared only between tables whose values lie at the same places: anything else would
// read one column's bytes as another's.
TEST(TableBuilder, RowsAreNotSharedBetweenTablesWhoseColumnsLieApart) {
    const OutputTable data = groupsAndNumbers(2).build();
    struct Case {
        const char* what;
        std::vector<TableColumn> columns;
        int32_t rowLength;
    };
    std::vector<TableColumn> moved = data.columns(), retyped = data.columns(), longer = data.columns();
    moved[1].offset = 0;
    retyped[1].type = 4;
    longer[0].length = 16;
    const std::vector<Case> cases = {
        {"a column fewer", {data.columns()[0]}, data.rowLength()},
        {"another row length", data.columns(), data.rowLength() + 8},
        {"a value elsewhere", moved, data.rowLength()},
        {"a value of another type", retyped, data.rowLength()},
        {"a text of another length", longer, data.rowLength()},
    };
    for (const Case& c : cases) {
        TableBuilder b;
        b.setLayout(c.columns, c.rowLength);
        EXPECT_THROW((void)std::move(b).buildSharing(data), std::invalid_argument) << c.what;
    }
}

// Adding columns to a table of rows keeps every value and gives the new column its empty value,
// whether the rows grow or the column fits the room they have.
TEST(TableBuilder, ColumnsAddedToRowsKeepTheValuesAndStartEmpty) {
    TableBuilder b = groupsAndNumbers(2);
    b.addColumn(column("t", 6, 3));
    b.addColumn(column("y", 5, 8));
    const OutputTable t = std::move(b).build();
    ASSERT_EQ(t.columns().size(), 4u);
    for (int64_t r = 0; r < 2; ++r) {
        EXPECT_EQ(t.row(r)[0], static_cast<char>('a' + r));
        EXPECT_EQ(numberAt(t, r, 1), static_cast<double>(r + 1));
        EXPECT_EQ(std::string(t.row(r) + t.columns()[2].offset, 3), "   ");
        EXPECT_TRUE(minihost::output::isMissing(numberAt(t, r, 3)));
    }
}

#ifndef NDEBUG
// Where assertions are on, a row read past the end stops the program.
TEST(TableBuilderDeathTest, ARowIsNotReadPastTheEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const OutputTable t = groupsAndNumbers(3).build();
    EXPECT_DEATH((void)t.row(4), "past the end");
}
#endif

}  // namespace
