// "qmt"/"data": columns, row layout, column attributes and rows taken from a data set.
#include <array>
#include <functional>

#include "minihost/data/data_sets.h"
#include "minihost/output/table/output_table.h"
#include "minihost/output/settings.h"
#include "output_harness.h"

namespace {

using namespace outtest;

// Drives data objects and output managers through wobmth method calls, as a module does, and
// checks the column layout, the attributes and the tables that result. Columns are added first and
// closed with endColumns; rows are then accepted only between beginOutput and endRows, and
// endOutput completes the item whose table is read back. Values reach a row through addresses
// bound to the columns, through a caller's row buffer, or from an attached data set. The later
// tests compare table pointers to see whether an output shares the last output's rows. A separate
// test at the end covers the runs of equal class values worked out from a table.
class DataObjects : public OutputTest {
protected:
    // Leaves the length and address cells out when they are 0 or null, so the column then gets its
    // defaults. The status is returned unchecked because some callers expect the column to be
    // refused.
    int32_t addDefined(zor::KxObject* d, const char* name, int32_t type, int32_t textLength = 0, void* bound = nullptr) {
        std::vector<MethodArg> cells{handle(h(name), zor::A_nameText), handle(h("a label"), zor::A_labelText),
                                     i32(type, zor::A_valueType)};
        if (textLength) cells.push_back(i32(textLength, zor::A_textLength));
        if (bound) cells.push_back(address(bound, zor::A_valueAddress));
        return wobmth(d, zor::M_addColumn, cells);
    }
    // One table output of data object d through manager m: a row per value, each added by
    // addRow with the cells `row` gives after setting the row up; the table the output took.
    std::shared_ptr<const minihost::output::OutputTable> outputRows(
        zor::KxObject* m, zor::KxObject* d, const std::vector<double>& values,
        const std::function<std::vector<MethodArg>(double)>& row) {
        zor::TextHandle path = nullptr;
        // The first cell goes in null and is handed to endOutput as beginOutput left it, which is
        // how the two calls are tied to the same output. The path is written straight into `path`.
        std::vector<MethodArg> begin{object(nullptr), object(d, zor::A_dataItem),
                                     handle(h("base.datastep.table"), zor::A_templateRef),
                                     handle(h("Pages"), zor::A_nameText), handleOut(&path, zor::A_outputPath)};
        EXPECT_EQ(wobmth(m, zor::M_beginOutput, begin), 0);
        for (double v : values) {
            // The callback runs before addRow, so any bound variables it sets are in place when
            // addRow reads them. The cells it returns are empty for bound rows and carry a buffer
            // address otherwise.
            std::vector<MethodArg> add = row(v);
            EXPECT_EQ(wobmth(d, zor::M_addRow, add), 0);
        }
        std::vector<MethodArg> none;
        EXPECT_EQ(wobmth(d, zor::M_endRows, none), 0);
        std::vector<MethodArg> end{begin[0]};
        EXPECT_EQ(wobmth(m, zor::M_endOutput, end), 0);
        // The item is found by the path beginOutput gave. Returning its shared pointer keeps the
        // table alive, so a later output can be compared with it by address.
        const minihost::output::OutputItem* item = minihost::output::findItem(str(path));
        return item ? item->table : nullptr;
    }
    // A data object of m with its columns ended: a number v bound to `value` and a text t of
    // three characters bound to `text`; null when a column cannot be added.
    zor::KxObject* numberAndText(zor::KxObject* m, double& value, char (&text)[3]) {
        zor::KxObject* d = dataObject(m, "Pages");
        // The order matters: readers of the tables take the number from columns()[0] and the text
        // from columns()[1]. Both variables are bound by address, so they must outlive each addRow
        // on the object.
        if (addDefined(d, "v", 5, 0, &value) != 0 || addDefined(d, "t", 6, 3, text) != 0) return nullptr;
        std::vector<MethodArg> none;
        EXPECT_EQ(wobmth(d, zor::M_endColumns, none), 0);
        return d;
    }
    // A climbing attribute lookup as the modules' qmtscvl does it: get with a cell array out,
    // then through the "^P_S_T^" parent link.
    std::optional<MethodArg> lookup(zor::KxObject* store, const char* name) {
        // Goes up one store per turn. Only a "not found" status leads on to the parent; a
        // different failure, or a store without a parent link, ends the search with no value.
        while (store) {
            std::vector<MethodArg> get{handle(h(name)), cell(0, zor::MA_CELLS)};
            const int32_t status = wobmth(store, zor::M_get, get);
            // The status 0 means the cell array pointer has been filled in, and its first cell is
            // copied out for the caller.
            if (status == 0) return *static_cast<const MethodArg*>(get[1].pointer);
            if (!zor::isNotFound(status)) return std::nullopt;
            std::vector<MethodArg> parent{text("^P_S_T^"), cell(0, zor::MA_CELLS)};
            if (wobmth(store, zor::M_get, parent) != 0) return std::nullopt;
            store = static_cast<zor::KxObject*>(static_cast<const MethodArg*>(parent[1].pointer)->value.p);
        }
        return std::nullopt;
    }
};

TEST_F(DataObjects, OffsetsAreAssignedAsColumnsAreAdded) {
    zor::KxObject* d = dataObject(root_);
    // Mirror of a character variable of 13 bytes and a numeric one stored in 3 bytes.
    zor::VariableInfo city{};
    city.name = "City";
    city.nameLength = 4;
    city.label = "Home town";
    city.labelLength = 9;
    city.type = zor::kVarCharacter;
    city.storedLength = 13;
    city.formatName = "$CHAR";
    city.formatNameLength = 5;
    city.formatWidth = 13;
    zor::VariableInfo weight{};
    weight.name = "Weight";
    weight.nameLength = 6;
    weight.type = zor::kVarNumeric;
    weight.storedLength = 3;
    std::vector<MethodArg> a{address(&city, zor::A_variableInfo, zor::MA_ADDRESS)};
    ASSERT_EQ(wobmth(d, zor::M_addColumn, a), 0);
    std::vector<MethodArg> b{address(&weight, zor::A_variableInfo, zor::MA_ADDRESS)};
    ASSERT_EQ(wobmth(d, zor::M_addColumn, b), 0);

    // Layout readable before endColumns: a module binds its row buffer, then adds one more column.
    EXPECT_EQ(intAttribute(d, zor::A_rowLength), 24);
    EXPECT_EQ(intAttribute(d, zor::A_columnCount), 2);
    std::vector<char> moduleRow(24);
    zor::HostColumnRecord* c = columns(d);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(str(c->name), "City");
    EXPECT_EQ(str(c->label), "Home town");
    EXPECT_EQ(str(c->formatName), "$CHAR");
    // A character variable taken from a data set gives type 20, with exactly its stored 13 bytes
    // and no terminating NUL, unlike the text columns of type 6 that addDefined makes elsewhere.
    EXPECT_EQ(c->valueType, 20);
    EXPECT_EQ(c->valueLength, 13);
    EXPECT_EQ(c->rowOffset, 0);
    EXPECT_EQ(c->formatWidth, 13);
    EXPECT_EQ(c->nulTerminated, 0);
    ASSERT_NE(c->next, nullptr);
    EXPECT_EQ(c->next->valueType, 5);
    EXPECT_EQ(c->next->valueLength, 8) << "numeric columns are 8 bytes whatever the stored length";
    // The text ends at byte 13, and the 8-byte number starts at the next multiple of 8, which is
    // 16. It ends at 24, the row length checked above.
    EXPECT_EQ(c->next->rowOffset, 16);

    double statistic = 7.5;
    // The records reached through c are used again after this call, so adding a column must
    // neither move them nor change their offsets. The new number starts where the row ended
    // before, at 24.
    ASSERT_EQ(addDefined(d, "Stat", 5, 0, &statistic), 0);
    EXPECT_EQ(c->next->next->rowOffset, 24) << "offsets never move";
    ASSERT_EQ(addDefined(d, "city", 6, -40), 0) << "an existing name (case-blind) is ignored";
    EXPECT_EQ(intAttribute(d, zor::A_columnCount), 3);

    std::vector<MethodArg> none;
    ASSERT_EQ(wobmth(d, zor::M_endColumns, none), 0);
    // endColumns fixes the layout; a column added afterwards is refused and not appended, since
    // rows are built to that layout.
    EXPECT_EQ(addDefined(d, "Late", 5), zor::HOST_BAD_STATE);
    EXPECT_EQ(c->next->next->currentValue, &statistic) << "a bound column keeps its address";
    EXPECT_NE(c->currentValue, nullptr) << "unbound columns bind to the object's row buffer";
}

TEST_F(DataObjects, DefinedTextTakesTheMaximumLengthAndGetColumnReadsBack) {
    zor::KxObject* d = dataObject(root_);
    // The length is given as -32 and read back below as 32: a negative length states the maximum
    // for the text.
    ASSERT_EQ(addDefined(d, "Name", 6, -32), 0);
    ASSERT_EQ(addDefined(d, "Count", 3), 0);
    // 9 is not an accepted value type. The refused column must leave nothing behind, which the
    // lookup of column 3 below confirms.
    std::vector<MethodArg> bad{handle(h("X"), zor::A_nameText), i32(9, zor::A_valueType)};
    EXPECT_EQ(wobmth(d, zor::M_addColumn, bad), zor::HOST_BAD_ARGUMENT);

    // The first cell is the key and the others are outputs, each filled in place for the attribute
    // it names. The key "NAME" finds the column added as "Name", since the search ignores case,
    // and the name comes back in its original spelling.
    std::vector<MethodArg> get{text("NAME", zor::A_columnName), i32(0, zor::A_valueType), i32(0, zor::A_textLength),
                               handle(nullptr, zor::A_nameText), handle(nullptr, zor::A_labelText),
                               i32(0, zor::A_formatDecimals), address(nullptr, zor::A_valueAddress, zor::MA_ADDRESS)};
    ASSERT_EQ(wobmth(d, zor::M_getColumn, get), 0);
    EXPECT_EQ(get[1].value.i32, 6);
    EXPECT_EQ(get[2].value.i32, 32);
    EXPECT_EQ(str(get[3].value.cp ? static_cast<zor::TextHandle>(get[3].value.cp) : nullptr), "Name");
    EXPECT_EQ(str(static_cast<zor::TextHandle>(get[4].value.cp)), "a label");
    // No format was given for this column, and -1 says so, which keeps it apart from a format with
    // 0 decimals.
    EXPECT_EQ(get[5].value.i32, -1);

    // Column numbers start at 1, so 2 is "Count".
    std::vector<MethodArg> byNumber{i32(2, zor::A_columnNumber), i32(0, zor::A_textLength)};
    ASSERT_EQ(wobmth(d, zor::M_getColumn, byNumber), 0);
    EXPECT_EQ(byNumber[1].value.i32, 4) << "an int32 value takes 4 bytes";
    // Two columns were accepted, so number 3 gives a "not found" status rather than a bad
    // argument.
    std::vector<MethodArg> absent{i32(3, zor::A_columnNumber), i32(0, zor::A_valueType)};
    EXPECT_TRUE(zor::isNotFound(wobmth(d, zor::M_getColumn, absent)));

    std::vector<MethodArg> relabel{i32(1, zor::A_columnNumber), text("New label", zor::A_labelText)};
    ASSERT_EQ(wobmth(d, zor::M_setColumn, relabel), 0);
    EXPECT_EQ(str(columns(d)->label), "New label");
}

TEST_F(DataObjects, NamedAttributesAreFoundThroughTheParentStore) {
    zor::KxObject* d = dataObject(root_);
    ASSERT_EQ(addDefined(d, "A", 5), 0);
    ASSERT_EQ(addDefined(d, "B", 5), 0);
    zor::HostColumnRecord* c = columns(d);
    EXPECT_EQ(c->attributes, nullptr) << "stores are made on demand";
    // The drivers' ___NOBS___ walk: setColumn by number with a named value.
    for (int32_t j = 1; j <= 2; ++j) {
        // A name and value pair that is not one of the column's own fields goes into the column's
        // attribute store, which this first set creates.
        std::vector<MethodArg> set{i32(j, zor::A_columnNumber), handle(h("___NOBS___"), zor::A_itemName),
                                   dbl(40.0, zor::A_itemValue)};
        ASSERT_EQ(wobmth(d, zor::M_setColumn, set), 0);
    }
    std::vector<MethodArg> again{i32(1, zor::A_columnNumber), handle(h("___NOBS___"), zor::A_itemName),
                                 dbl(41.0, zor::A_itemValue)};
    ASSERT_EQ(wobmth(d, zor::M_setColumn, again), 0);
    ASSERT_NE(c->attributes, nullptr);
    // The value is found in the column's own store here; the absent name further down makes the
    // lookup climb the parent links until they end.
    auto nobs = lookup(c->attributes, "___NOBS___");
    ASSERT_TRUE(nobs);
    EXPECT_EQ(nobs->type, zor::MA_DOUBLE);
    EXPECT_EQ(nobs->value.d, 41.0) << "setting again replaces the value";
    EXPECT_FALSE(lookup(c->attributes, "XBIN_INCREMENT")) << "absent up to the top store";
    EXPECT_NE(c->attributes, c->next->attributes) << "each column has its own store";
}

TEST_F(DataObjects, AttachedDataSetEmitsTheRemainingRowsOfTheGroup) {
    auto table = std::make_shared<minihost::data::Table>();
    minihost::data::Column x;
    x.name = "x";
    x.numbers = {1, 2, 3};
    minihost::data::Column s;
    s.name = "s";
    s.type = minihost::data::VarType::Character;
    s.length = 2;
    // Character values lie end to end, two bytes for each row and padded with blanks: "a ", "bb",
    // "c ".
    s.chars = {'a', ' ', 'b', 'b', 'c', ' '};
    table->columns = {x, s};
    table->rows = 3;
    minihost::data::OpenDataSet* ds = minihost::data::openTable(table, "WORK.SORTED");

    zor::KxObject* m = manager();
    zor::KxObject* d = dataObject(m, "Internal");
    std::vector<MethodArg> attach{address(static_cast<zor::DataSet*>(ds), zor::A_dataSet)};
    // Attaching the data set defines the columns from its variables, so neither addColumn nor
    // endColumns is called in this test.
    ASSERT_EQ(wobmth(d, zor::M_attachDataSet, attach), 0);
    EXPECT_EQ(intAttribute(d, zor::A_columnCount), 2);
    EXPECT_EQ(columns(d)->next->valueType, 20);
    std::vector<MethodArg> info{address(nullptr, zor::A_dataInfo, zor::MA_ADDRESS)};
    ASSERT_EQ(getAttributes(d, info), 0);
    ASSERT_NE(info[0].value.p, nullptr) << "the transfer list of the attached data set";

    zor::TextHandle path = nullptr;
    std::vector<MethodArg> begin{object(nullptr), object(d, zor::A_dataItem), handle(h("base.datastep.table"), zor::A_templateRef),
                                 handle(h("Internal"), zor::A_nameText), handleOut(&path, zor::A_outputPath),
                                 i32(1, zor::A_intermediateOutput)};
    ASSERT_EQ(wobmth(m, zor::M_beginOutput, begin), 0);
    std::vector<MethodArg> none;
    // Takes the rows from the attached data set itself: no addRow is called, yet all three rows
    // are read back below.
    ASSERT_EQ(wobmth(d, zor::M_nextGroup, none), 0);
    ASSERT_EQ(wobmth(d, zor::M_endRows, none), 0);
    std::vector<MethodArg> end{begin[0]};
    ASSERT_EQ(wobmth(m, zor::M_endOutput, end), 0);
    // The path is the output's name with a number after it, and it is the key by which the item is
    // opened again.
    EXPECT_EQ(str(path), "Internal#1");

    // Read back through the data layer.
    minihost::data::OpenDataSet* back = nullptr;
    // The manager opens the finished output as a data set. The address cell goes in null and comes
    // back holding the opened set.
    std::vector<MethodArg> open{handle(path, zor::A_outputPath), address(nullptr, zor::A_dataSet), i32(1, zor::A_openOption)};
    ASSERT_EQ(wobmth(m, zor::M_open, open), 0);
    back = minihost::data::findOpen(static_cast<zor::DataSet*>(open[1].value.p));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->observationCount(), 3);
    std::vector<std::string> seen;
    while (back->next()) seen.push_back(std::to_string(static_cast<int>(back->number(1))) + std::string(back->text(2)));
    EXPECT_EQ(seen, (std::vector<std::string>{"1a ", "2bb", "3c "}));
    std::vector<MethodArg> close{address(static_cast<zor::DataSet*>(back), zor::A_dataSet)};
    EXPECT_EQ(wobmth(m, zor::M_close, close), 0);
    // The first close ends the data set's registration, so the same address is no longer a valid
    // argument.
    EXPECT_EQ(wobmth(m, zor::M_close, close), zor::HOST_BAD_ARGUMENT);
}

TEST_F(DataObjects, RowsNeedABegunOutput) {
    zor::KxObject* d = dataObject(root_);
    ASSERT_EQ(addDefined(d, "A", 5), 0);
    std::vector<MethodArg> none;
    // The object has a column but no beginOutput was called, so both row methods refuse by state.
    // A method this object does not have gives a different status, as the last check shows.
    EXPECT_EQ(wobmth(d, zor::M_addRow, none), zor::HOST_BAD_STATE);
    EXPECT_EQ(wobmth(d, zor::M_endRows, none), zor::HOST_BAD_STATE);
    EXPECT_EQ(wobmth(d, zor::M_addMatrix, none), zor::KX_METHOD_NOT_FOUND);
}

// A procedure drawing pages of panels hands the same rows over for every page: an output whose
// rows equal the last output's shares that table; one that differs anywhere (a row changed,
// fewer or more rows) gets a table of exactly its own rows.
TEST_F(DataObjects, RepeatedRowsShareTheLastTableAndDifferentRowsGetTheirOwn) {
    zor::KxObject* m = manager();
    double value = 0;
    char text[3];
    zor::KxObject* d = numberAndText(m, value, text);
    ASSERT_NE(d, nullptr);
    const auto output = [&](const std::vector<double>& rows) {
        return outputRows(m, d, rows, [&](double v) {
            value = v;
            // The text is derived from the number, so the two cells of a row change together: 4
            // gives "04 ". All three bytes are written because the column is three characters long
            // and has no NUL.
            const int n = static_cast<int>(v) % 100;
            text[0] = static_cast<char>('0' + n / 10);
            text[1] = static_cast<char>('0' + n % 10);
            text[2] = ' ';
            // No cells are given, so addRow takes the row from the bound `value` and `text`.
            return std::vector<MethodArg>{};
        });
    };
    const auto values = [](const minihost::output::OutputTable& t) {
        std::vector<std::string> out;
        for (int64_t r = 0; r < t.rows(); ++r) {
            double v;
            // Rows are plain bytes, so the number is copied out at its column's offset instead of
            // being read through a cast pointer.
            std::memcpy(&v, t.row(r) + t.columns()[0].offset, 8);
            out.push_back(std::to_string(static_cast<int>(v)) + "/" + std::string(t.row(r) + t.columns()[1].offset, 3));
        }
        return out;
    };
    const auto first = output({1, 2, 3});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(output({1, 2, 3}), first) << "the same rows again: the same table";
    struct Case {
        std::vector<double> rows;
        std::vector<std::string> expected;
    };
    // The order of the cases matters, since each output is compared with the one just before it.
    // {1, 2} is a beginning of {1, 2, 4}, and {1, 2, 5, 6} then starts with {1, 2}, so rows match
    // for a while before the tables part.
    const Case cases[] = {
        {{1, 2, 4}, {"1/01 ", "2/02 ", "4/04 "}},   // the last row differs
        {{1, 2}, {"1/01 ", "2/02 "}},                // fewer rows
        {{1, 2, 5, 6}, {"1/01 ", "2/02 ", "5/05 ", "6/06 "}},  // more rows after the matched ones
        {{7, 2, 5, 6}, {"7/07 ", "2/02 ", "5/05 ", "6/06 "}},  // the first row differs
        {{}, {}},
        {{8}, {"8/08 "}},
    };
    auto last = first;
    for (const Case& c : cases) {
        const auto table = output(c.rows);
        ASSERT_NE(table, nullptr);
        EXPECT_NE(table, last);
        // The previous table is checked as well, because making the new one from matched rows must
        // not cut or extend the old one. With no rows, both sides are 0.
        for (const auto& t : {table, last})
            EXPECT_EQ(static_cast<std::size_t>(t->rows()) * static_cast<std::size_t>(t->rowLength()), t->bytes().size());
        EXPECT_EQ(values(*table), c.expected);
        last = table;
    }
    // After the last case the same single row comes once more, so sharing still works after tables
    // that differed and one that was empty.
    EXPECT_EQ(output({8}), last);
}

// Millions of rows (a row buffer grown past the size where its pages are made resident ahead of
// the rows, on another thread) are captured whole, and matched whole when they come again.
TEST_F(DataObjects, MillionsOfRowsAreCapturedAndMatchedWhole) {
    zor::KxObject* m = manager();
    double value = 0;
    char text[3];
    zor::KxObject* d = numberAndText(m, value, text);
    ASSERT_NE(d, nullptr);
    constexpr int kRows = 5'000'000;
    std::vector<double> rows(kRows);
    // Each value is its own row number, so a lost, repeated or moved row shows up when the table
    // is read.
    for (int i = 0; i < kRows; ++i) rows[static_cast<std::size_t>(i)] = i;
    const auto output = [&](const std::vector<double>& values) {
        return outputRows(m, d, values, [&](double v) {
            value = v;
            const int n = static_cast<int>(v);
            // The letters are the row number's base 26 digits, lowest first: 703 is 1 + 1*26 +
            // 1*676, giving "bbb".
            text[0] = static_cast<char>('a' + n % 26);
            text[1] = static_cast<char>('a' + n / 26 % 26);
            text[2] = static_cast<char>('a' + n / 676 % 26);
            return std::vector<MethodArg>{};
        });
    };
    // Returns a single bool instead of making an expectation for each row, so a table that is
    // wrong throughout gives one failure and not millions. The value of the last row is a
    // parameter because the changed output replaces it.
    const auto whole = [&](const minihost::output::OutputTable& t, double last) {
        if (t.rows() != kRows) return false;
        for (int64_t r = 0; r < t.rows(); ++r) {
            double v;
            std::memcpy(&v, t.row(r) + t.columns()[0].offset, 8);
            const char* c = t.row(r) + t.columns()[1].offset;
            const double expected = r + 1 == kRows ? last : static_cast<double>(r);
            const int n = static_cast<int>(expected);
            // This repeats the arithmetic that filled the text, which also holds for the changed
            // value: -1 % 26 is -1, so the first letter is the character just before 'a', and the
            // other two are 'a'.
            if (v != expected || c[0] != 'a' + n % 26 ||
                c[1] != 'a' + n / 26 % 26 || c[2] != 'a' + n / 676 % 26)
                return false;
        }
        return true;
    };
    const auto first = output(rows);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(whole(*first, kRows - 1));
    EXPECT_EQ(output(rows), first) << "the same rows again: the same table";
    rows.back() = -1;  // the last row differs: every row before it is taken over
    const auto changed = output(rows);
    ASSERT_NE(changed, nullptr);
    EXPECT_NE(changed, first);
    EXPECT_TRUE(whole(*changed, -1));
    EXPECT_TRUE(whole(*first, kRows - 1)) << "the first table keeps its rows";
}

// Rows handed over in a buffer of the row layout (addRow with an address), and a column bound to
// no value (its empty value is taken), are compared with the last output's rows as bound rows
// are: the same rows again share that table, a changed value gets a table of its own.
TEST_F(DataObjects, RowsFromABufferOrWithoutAValueAreComparedLikeBoundRows) {
    zor::KxObject* m = manager();
    zor::KxObject* d = dataObject(m, "Pages");
    double value = 0;
    ASSERT_EQ(addDefined(d, "v", 5, 0, &value), 0);
    // This column gets no address, so it stays on the object's own row buffer, and its text is
    // three blanks in the bound rows.
    ASSERT_EQ(addDefined(d, "t", 6, 3), 0);
    ASSERT_EQ(addDefined(d, "w", 5), 0);
    std::vector<MethodArg> none;
    ASSERT_EQ(wobmth(d, zor::M_endColumns, none), 0);
    // endColumns binds a column without an address to the row buffer. Setting a null address after
    // that call is what leaves w with no value at all, so its cells come out missing.
    std::vector<MethodArg> unbind{i32(3, zor::A_columnNumber), address(nullptr, zor::A_valueAddress)};
    ASSERT_EQ(wobmth(d, zor::M_setColumn, unbind), 0);
    const zor::HostColumnRecord* col = columns(d);
    // The same offsets serve for filling the buffer and for reading the finished tables, since
    // both follow the object's row layout.
    const int32_t vAt = col->rowOffset, tAt = col->next->rowOffset, wAt = col->next->next->rowOffset;
    std::vector<char> buffer(static_cast<std::size_t>(intAttribute(d, zor::A_rowLength)), 0);

    // One output of the values, bound (from `value`, w without one) or in the buffer.
    const auto output = [&](const std::vector<double>& rows, bool inBuffer) {
        return outputRows(m, d, rows, [&](double v) {
            std::vector<MethodArg> add;
            if (inBuffer) {
                std::memcpy(buffer.data() + vAt, &v, 8);
                std::memcpy(buffer.data() + tAt, "abc", 3);
                // w is twice v, so a cell taken from the buffer can't be mistaken for the missing
                // value a bound row gives.
                const double w = 2 * v;
                std::memcpy(buffer.data() + wAt, &w, 8);
                add.push_back(address(buffer.data(), zor::A_valueAddress));
            } else {
                value = v;
            }
            return add;
        });
    };
    const auto values = [&](const minihost::output::OutputTable& t) {
        std::vector<std::string> out;
        for (int64_t r = 0; r < t.rows(); ++r) {
            double v, w;
            std::memcpy(&v, t.row(r) + vAt, 8);
            std::memcpy(&w, t.row(r) + wAt, 8);
            // The test for missing comes first because converting a NaN to int is undefined.
            out.push_back(std::to_string(static_cast<int>(v)) + "/" + std::string(t.row(r) + tAt, 3) + "/" +
                          (std::isnan(w) ? std::string("missing") : std::to_string(static_cast<int>(w))));
        }
        return out;
    };

    const auto bound = output({1, 2}, false);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(values(*bound), (std::vector<std::string>{"1/   /missing", "2/   /missing"}));
    EXPECT_EQ(output({1, 2}, false), bound);
    const auto changed = output({1, 3}, false);
    ASSERT_NE(changed, nullptr);
    EXPECT_NE(changed, bound);
    EXPECT_EQ(values(*changed), (std::vector<std::string>{"1/   /missing", "3/   /missing"}));

    const auto given = output({1, 2}, true);
    ASSERT_NE(given, nullptr);
    // The last output held {1, 3} from bound values, so the buffer rows differ from it in the
    // texts and in w as well as in the second v.
    EXPECT_NE(given, changed);
    EXPECT_EQ(values(*given), (std::vector<std::string>{"1/abc/2", "2/abc/4"}));
    EXPECT_EQ(output({1, 2}, true), given);
    // The first two rows match the last output and one more follows, so the new table must hold
    // three rows while `given` stays a table of its own.
    const auto givenChanged = output({1, 2, 5}, true);
    ASSERT_NE(givenChanged, nullptr);
    EXPECT_NE(givenChanged, given);
    EXPECT_EQ(values(*givenChanged), (std::vector<std::string>{"1/abc/2", "2/abc/4", "5/abc/10"}));
}

}  // namespace

namespace {

// The runs of equal class values a panel graph reads for every page: consecutive rows with the
// same class bytes make one run, each distinct value a key; worked out once per table and rows.
TEST(ClassRuns, RunsAndKeysOfTheClassColumnsAreWorkedOutOncePerRows) {
    using minihost::output::OutputTable;
    using minihost::output::TableBuilder;
    using minihost::output::TableColumn;
    TableBuilder b;
    TableColumn g;
    g.name = "g";
    g.type = 6;
    g.length = 1;
    b.addColumn(g);
    TableColumn x;
    x.name = "x";
    b.addColumn(x);
    // The first character of each item is the class value g and the digit is x, so "b3" twice
    // makes two wholly equal rows.
    for (const char* row : {"a1", "a2", "b3", "b3", "a4", "c5"}) {
        char* r = b.appendRow();
        r[b.columns()[0].offset] = row[0];
        const double v = row[1] - '0';
        std::memcpy(r + b.columns()[1].offset, &v, 8);
    }
    // Copied before b is moved into its table, so that the same six rows can be extended later
    // without touching t.
    TableBuilder more = b;
    const OutputTable t = std::move(b).build();
    const auto byG = minihost::output::classRuns(t, {0});
    std::vector<std::array<int64_t, 3>> runs;
    for (const auto& run : byG->runs) runs.push_back({run.first, run.past, run.key});
    // Each triple is first row, row past the end, and key. The single a in row 4 starts a run of
    // its own but takes key 0 again, since keys number the distinct values in order of first
    // appearance.
    EXPECT_EQ(runs, (std::vector<std::array<int64_t, 3>>{{0, 2, 0}, {2, 4, 1}, {4, 5, 0}, {5, 6, 2}}));
    // The rows where a, b and c first appear. The second run of a adds no entry.
    EXPECT_EQ(byG->keyFirstRow, (std::vector<int64_t>{0, 2, 5}));
    EXPECT_EQ(minihost::output::classRuns(t, {0}), byG) << "kept with the table";
    // The -1 does not affect the grouping. By g and x the rows split into a1, a2, b3 b3, a4 and
    // c5, and as no pair comes back later there are as many keys as runs.
    const auto byGX = minihost::output::classRuns(t, {0, 1, -1});
    EXPECT_EQ(byGX->runs.size(), 5u) << "rows 2 and 3 alone are equal in both";
    EXPECT_EQ(byGX->keyFirstRow.size(), 5u);
    // A table built from rows of its own works them out anew; every table sharing its rows (a
    // render's, a copy) reads the same runs.
    more.appendRow()[more.columns()[0].offset] = 'c';
    const OutputTable grownTable = std::move(more).build();
    const auto grown = minihost::output::classRuns(grownTable, {0});
    EXPECT_NE(grown, byG);
    // The added row 6 is another c, so it lengthens the last run from {5, 6} to {5, 7} and brings
    // no new key.
    EXPECT_EQ(grown->runs.back().past, 7);
    TableBuilder columns;
    // This builder takes only the layout and no rows of its own; the rows come from the table
    // passed to buildSharing, so the layout has to match theirs.
    columns.setLayout(grownTable.columns(), grownTable.rowLength());
    const OutputTable render = std::move(columns).buildSharing(grownTable);
    EXPECT_EQ(render.bytes().data(), grownTable.bytes().data()) << "the rows are not copied";
    EXPECT_EQ(minihost::output::classRuns(render, {0}), grown);
    // Asked for first through the render, then through a copy and the table itself. All give the
    // same pointer, so the runs belong to the shared rows and not to one table object.
    const auto byX = minihost::output::classRuns(render, {1});
    const OutputTable copy = grownTable;
    EXPECT_EQ(minihost::output::classRuns(copy, {1}), byX);
    EXPECT_EQ(minihost::output::classRuns(grownTable, {1}), byX);
    EXPECT_EQ(grown->keyFirstRow.size(), 3u);
}

}  // namespace
