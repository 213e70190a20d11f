// The computed-data read-back: an intermediate render found in the output store, its table
// walked with the table reader, re-emitted and removed.
#include "output_harness.h"
#include "minihost/output/data_object.h"

namespace {

using namespace outtest;
using nlohmann::json;
namespace svc = minihost::svc;

// The three dynamics have no value here; renderGroupRows supplies them when output begins. The
// histogram has no NAME option, so its computed columns get a numbered name such as
// BIN_HISTOGRAM1__Y, which the first test looks up.
const char* kHistogramTemplate =
    "define statgraph qvplot;dynamic _NBINS_ _BINSTART_ _BINWIDTH_;begingraph;layout overlay;"
    "Histogram x / nbins=_NBINS_ binstart=_BINSTART_ binwidth=_BINWIDTH_;"
    "endlayout;endgraph;end;";

// Built on the plain OutputTest, so no statistics hook is set and these tests follow the input
// rows alone. renderGroupRows leaves an item in the store and returns its path; outputStore and
// find get it back as a key, for removal, and an item, for reading.
class ReadBack : public OutputTest {
protected:
    struct Rendered {
        zor::TextHandle path = nullptr;
    };
    // Part of the uniform-histogram pass: one intermediate render of a group.
    zor::TextHandle renderGroupRows(zor::KxObject* m, zor::KxObject* d, zor::KxObject* compiled, double* x,
                                    std::vector<double> values) {
        // Name and value cells alternate, so each name must be followed directly by its value. The
        // begin cells point into this vector, which therefore has to stay alive until beginOutput
        // returns.
        std::vector<MethodArg> dyn{handle(h("_NBINS_"), zor::A_itemName), dbl(4, zor::A_itemValue),
                                   handle(h("_BINSTART_"), zor::A_itemName), dbl(0.5, zor::A_itemValue),
                                   handle(h("_BINWIDTH_"), zor::A_itemName), dbl(1, zor::A_itemValue)};
        // The leading empty cell receives the output item, and endOutput gets it back as its first
        // cell.
        std::vector<MethodArg> begin{object(nullptr),
                                     object(d, zor::A_dataItem),
                                     object(compiled, zor::A_templateRef),
                                     handle(h("QVPanel"), zor::A_nameText),
                                     handle(h("The QVPanel Procedure"), zor::A_labelText),
                                     object(svc::qmtgsm(), zor::A_stringManager),
                                     i32(1, zor::A_intermediateOutput),
                                     cellsOf(dyn, zor::A_dynamics)};
        EXPECT_EQ(wobmth(m, zor::M_beginOutput, begin), 0);
        std::vector<MethodArg> none;
        // x must be the address that was given to addColumn, because addRow reads the value from
        // there. An empty list adds no row but still runs the full begin and end sequence, giving
        // a stored table of zero rows.
        for (double v : values) {
            *x = v;
            EXPECT_EQ(wobmth(d, zor::M_addRow, none), 0);
        }
        std::vector<MethodArg> endRows{i32(1, zor::A_endOfRows), i32(0, zor::A_endStatus)};
        EXPECT_EQ(wobmth(d, zor::M_endRows, endRows), 0);
        zor::TextHandle path = nullptr;
        std::vector<MethodArg> end{begin[0], handleOut(&path, zor::A_outputPath)};
        EXPECT_EQ(wobmth(m, zor::M_endOutput, end), 0);
        return path;
    }
    // The store is reached through the holder in the global block, and not from the manager or the
    // root object.
    zor::KxObject* outputStore() {
        zor::OutputGlobalBlock* block = svc::qmtggcb(nullptr);
        std::vector<MethodArg> cells{object(nullptr, zor::A_outputStore)};
        EXPECT_EQ(getAttributes(block->outputStoreHolder, cells), 0);
        return static_cast<zor::KxObject*>(cells[0].value.p);
    }
    // findOutputItem with the path as counted text; returns status, key and item reference.
    int32_t find(zor::KxObject* store, zor::TextHandle path, int64_t& key, zor::KxObject*& item) {
        std::string copy = str(path);  // the modules copy the path into a work buffer
        MethodArg pathCell = cell(zor::A_itemPath, zor::MA_TEXT);
        pathCell.count = static_cast<int64_t>(copy.size());
        pathCell.pointer = copy.data();
        // The search writes the key to cell 0 and the item to cell 1. Both start empty.
        std::vector<MethodArg> cells{i64(0), object(nullptr), pathCell, object(svc::qmtgsm(), zor::A_stringManager)};
        // The status goes back unchecked, since a failed search is an expected result after a
        // removal. Note that key and item are overwritten in that case as well.
        const int32_t status = wobmth(store, zor::M_findOutputItem, cells);
        key = cells[0].value.i64;
        item = static_cast<zor::KxObject*>(cells[1].value.p);
        return status;
    }
    // The attribute comes back as a pointer to value cells, and the count is the double in the
    // first one. It is the column's own count, which need not equal the table's number of rows.
    double nobs(zor::HostColumnRecord* c) {
        std::vector<MethodArg> get{handle(h("___NOBS___")), cell(0, zor::MA_CELLS)};
        EXPECT_EQ(wobmth(c->attributes, zor::M_get, get), 0);
        return static_cast<const MethodArg*>(get[1].pointer)->value.d;
    }
};

// Follows one item through its whole life: rendered without drawing, found by path, read in both
// walking patterns, released and removed. The later checks depend on the state that the earlier
// ones leave, so the blocks can't be reordered.
TEST_F(ReadBack, IntermediateRenderIsFoundWalkedAndRemoved) {
    zor::KxObject* m = manager();
    zor::KxObject* compiled = compile(kHistogramTemplate);
    ASSERT_NE(compiled, nullptr);
    // The mode is set on the manager for the renders that follow, while intermediateOutput is a
    // cell of one beginOutput. The log shows the two as separate flags.
    std::vector<MethodArg> mode{i32(1, zor::A_intermediateMode)};
    ASSERT_EQ(wobmth(m, zor::M_setIntermediateMode, mode), 0);

    zor::KxObject* d = dataObject(m, "QVPanel");
    // The column keeps the address of this local and renderGroupRows writes through it.
    double x = 0;
    std::vector<MethodArg> add{handle(h("x"), zor::A_nameText), i32(5, zor::A_valueType), address(&x, zor::A_valueAddress)};
    ASSERT_EQ(wobmth(d, zor::M_addColumn, add), 0);
    std::vector<MethodArg> none;
    ASSERT_EQ(wobmth(d, zor::M_endColumns, none), 0);

    zor::TextHandle path = renderGroupRows(m, d, compiled, &x, {1.0, 2.5, 3.0});
    ASSERT_EQ(str(path), "QVPanel#1");
    EXPECT_FALSE(std::filesystem::exists(stepDir() / "graph1.json")) << "nothing is drawn for an intermediate render";
    // The whole file is parsed as one JSON value, which also proves that one render wrote one
    // line: a second line would make the parse throw.
    const json line = json::parse(readFile(stepDir() / "renders.jsonl"));
    EXPECT_EQ(line["path"], "QVPanel#1");
    EXPECT_EQ(line["template"], "qvplot");
    EXPECT_EQ(line["flags"]["intermediateOutput"], 1);
    EXPECT_EQ(line["flags"]["intermediateMode"], 1);
    EXPECT_EQ(line["dynamics"][0]["name"], "_NBINS_");
    EXPECT_EQ(line["columns"][0]["nobs"], 3.0);
    EXPECT_EQ(line["rowCount"], 3);

    // Locate the rendered item.
    zor::KxObject* store = outputStore();
    int64_t key = 0;
    zor::KxObject* item = nullptr;
    ASSERT_EQ(find(store, path, key, item), 0);
    ASSERT_NE(item, nullptr);
    // The attributes are picked by id, so their order in the vector is free, but the results are
    // then read back by that same index.
    std::vector<MethodArg> attrs{address(nullptr, zor::A_itemAddress), object(nullptr, zor::A_dataItem)};
    ASSERT_EQ(getAttributes(item, attrs), 0);
    void* itemAddress = attrs[0].value.p;
    zor::KxObject* table = static_cast<zor::KxObject*>(attrs[1].value.p);
    ASSERT_NE(itemAddress, nullptr);
    ASSERT_NE(table, nullptr);
    zor::HostColumnRecord* c = columns(table);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(str(c->name), "x");
    EXPECT_EQ(c->valueType, 5);
    EXPECT_EQ(nobs(c), 3.0) << "each column carries its own count";

    // The column map: the histogram's computed columns.
    std::vector<MethodArg> mapCell{object(nullptr, zor::A_columnMap)};
    // The map is asked of the compiled template and not of the table, so the computed names are
    // known even though no statistics ran here.
    ASSERT_EQ(wobmth(compiled, zor::M_getColumnMap, mapCell), 0);
    zor::KxObject* map = static_cast<zor::KxObject*>(mapCell[0].value.p);
    std::vector<MethodArg> contains{handle(h("BIN_HISTOGRAM1__Y")), i32(0)};
    // The status just says that the lookup worked; whether the key exists is the number put into
    // cell 1.
    ASSERT_EQ(wobmth(map, zor::M_containsKey, contains), 0);
    EXPECT_EQ(contains[1].value.i32, 1);

    // Walk the rows: open, next (fresh: stays on row 1), read, next ...
    zor::KxObject* reader = make("Qmt", "Table_helper");
    // Kept for later: the same cells are used again at the end to show that a removed table can't
    // be opened.
    std::vector<MethodArg> open{object(table, zor::A_dataItem), object(svc::qmtgsm(), zor::A_stringManager),
                                address(itemAddress, zor::A_itemAddress)};
    ASSERT_EQ(wobmth(reader, zor::M_openTable, open), 0);
    zor::HostColumnRecord* rc = columns(table);
    std::vector<double> seen;
    // The first next after opening stays on row 1, so three calls give 1.0, 2.5 and 3.0, and the
    // fourth one below reports the end.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(wobmth(reader, zor::M_next, none), 0);
        double v;
        std::memcpy(&v, rc->currentValue, sizeof v);
        seen.push_back(v);
    }
    EXPECT_EQ(seen, (std::vector<double>{1.0, 2.5, 3.0}));
    EXPECT_EQ(wobmth(reader, zor::M_next, none), zor::HOST_END_OF_ITERATION);
    double last;
    std::memcpy(&last, rc->currentValue, sizeof last);
    EXPECT_EQ(last, 3.0) << "the last row stays loaded";

    // The other pattern: reset, read, next.
    ASSERT_EQ(wobmth(reader, zor::M_reset, none), 0);
    // Reset has already loaded row 1, so the value is read before next is called. A loop that
    // calls next first after a reset would skip that row.
    double first;
    std::memcpy(&first, rc->currentValue, sizeof first);
    EXPECT_EQ(first, 1.0);
    ASSERT_EQ(wobmth(reader, zor::M_next, none), 0);
    std::memcpy(&first, rc->currentValue, sizeof first);
    EXPECT_EQ(first, 2.5) << "after reset next moves on";
    ASSERT_EQ(wobmth(reader, zor::M_closeTable, none), 0);

    // Release the reference (the item stays), remove the item.
    ASSERT_EQ(release(item), 0);
    // A successful find hands out a reference of its own, so this second one is released too.
    // Neither release takes the item out of the store.
    zor::KxObject* again = nullptr;
    ASSERT_EQ(find(store, path, key, again), 0);
    ASSERT_EQ(release(again), 0);
    std::vector<MethodArg> remove{i64(key)};
    // A weak pointer, so that the test doesn't keep the rows alive itself; the shared pointer from
    // snapshot ends with this statement. The check that it has not expired yet gives the later
    // expiry its meaning.
    const std::weak_ptr<const minihost::output::OutputTable> rows =
        minihost::objects::liveObject<minihost::output::DataObject>(table)->snapshot();
    ASSERT_FALSE(rows.expired());
    ASSERT_EQ(wobmth(store, zor::M_removeOutputItem, remove), 0);
    // This search overwrites key. The second removal is not affected, because the remove cell
    // holds its own copy of the old key.
    EXPECT_TRUE(zor::isNotFound(find(store, path, key, again)));
    EXPECT_TRUE(zor::isNotFound(wobmth(store, zor::M_removeOutputItem, remove)));
    // The removed item's rows go at once; its table's column records, still held, read an
    // empty row, and the table can no longer be opened.
    EXPECT_TRUE(rows.expired());
    // Starts at a number that is not missing, so the check can pass just when the copied bytes are
    // a missing value.
    double gone = 0;
    std::memcpy(&gone, rc->currentValue, sizeof gone);
    EXPECT_TRUE(minihost::output::isMissing(gone));
    EXPECT_NE(wobmth(reader, zor::M_openTable, open), 0);

    ASSERT_EQ(release(reader, {object(nullptr, zor::A_outputItem)}), 0);
}

// Copies a stored table into a new one: the column description first, then the rows through a
// buffer, while the new output is open. The source item is removed once the copy has ended, and
// the copy must still be readable after that.
TEST_F(ReadBack, ReEmittedTableIsMadeFromTheReaderRows) {
    zor::KxObject* m = manager();
    zor::KxObject* compiled = compile(kHistogramTemplate);
    ASSERT_NE(compiled, nullptr);
    zor::KxObject* d = dataObject(m, "QVPanel");
    double x = 0;
    std::vector<MethodArg> add{handle(h("x"), zor::A_nameText), i32(5, zor::A_valueType), address(&x, zor::A_valueAddress)};
    ASSERT_EQ(wobmth(d, zor::M_addColumn, add), 0);
    std::vector<MethodArg> none;
    ASSERT_EQ(wobmth(d, zor::M_endColumns, none), 0);
    zor::TextHandle path = renderGroupRows(m, d, compiled, &x, {4.0, 5.0});

    int64_t key = 0;
    zor::KxObject* item = nullptr;
    ASSERT_EQ(find(outputStore(), path, key, item), 0);
    std::vector<MethodArg> attrs{address(nullptr, zor::A_itemAddress), object(nullptr, zor::A_dataItem)};
    ASSERT_EQ(getAttributes(item, attrs), 0);
    zor::KxObject* table = static_cast<zor::KxObject*>(attrs[1].value.p);
    zor::HostColumnRecord* rendered = columns(table);

    // The re-emission object copies the rendered column's description.
    zor::KxObject* re = make("qmt", "data", {object(svc::qmtgsm(), zor::A_stringManager), i32(-1, zor::A_createOption),
                                             handle(h("QVPanel"), zor::A_nameText)});
    // No value address is given here, because the row buffer can't be sized yet. The column is
    // bound to it later through setColumn.
    std::vector<MethodArg> copy{handle(rendered->name, zor::A_nameText), handle(rendered->label, zor::A_labelText),
                                i32(rendered->valueType, zor::A_valueType), handle(rendered->formatName, zor::A_formatName),
                                i32(rendered->valueLength, zor::A_textLength), i32(rendered->formatWidth, zor::A_formatWidth),
                                i32(rendered->formatDecimals, zor::A_formatDecimals), i32(rendered->columnFlags, zor::A_columnFlags)};
    ASSERT_EQ(wobmth(re, zor::M_addColumn, copy), 0);
    zor::KxObject* reader = make("Qmt", "Table_helper");
    std::vector<MethodArg> open{object(table, zor::A_dataItem), object(svc::qmtgsm(), zor::A_stringManager),
                                address(attrs[0].value.p, zor::A_itemAddress)};
    ASSERT_EQ(wobmth(reader, zor::M_openTable, open), 0);
    // The row length is asked for once the columns are closed, and the buffer is made from it. The
    // buffer must not be resized after that, since setColumn binds its address.
    ASSERT_EQ(wobmth(re, zor::M_endColumns, none), 0);
    std::vector<char> buffer(static_cast<std::size_t>(intAttribute(re, zor::A_rowLength)));
    std::vector<MethodArg> bind{i32(1, zor::A_columnNumber), address(buffer.data(), zor::A_valueAddress)};
    ASSERT_EQ(wobmth(re, zor::M_setColumn, bind), 0);

    zor::TextHandle rePath = nullptr;
    // The template is a name here and not a compiled object, and the path is requested at the
    // beginning; the histogram renders ask for it in endOutput.
    std::vector<MethodArg> begin{object(nullptr), object(re, zor::A_dataItem), handle(h("Base.Document.Table"), zor::A_templateRef),
                                 flag(1, zor::A_intermediateOutput), object(svc::qmtgsm(), zor::A_stringManager),
                                 handleOut(&rePath, zor::A_outputPath)};
    ASSERT_EQ(wobmth(m, zor::M_beginOutput, begin), 0);
    // The first next after opening loads row 1, the value 4.0, so the loop copies first and moves
    // on afterwards.
    ASSERT_EQ(wobmth(reader, zor::M_next, none), 0);
    zor::HostColumnRecord* rc = columns(table);
    for (int i = 0; i < 2; ++i) {
        std::memcpy(buffer.data(), rc->currentValue, 8);
        // This addRow names the row buffer explicitly, where renderGroupRows passes no cells and
        // relies on the bound address.
        std::vector<MethodArg> addRow{address(buffer.data(), zor::A_valueAddress)};
        ASSERT_EQ(wobmth(re, zor::M_addRow, addRow), 0);
        // In the second pass this runs into the end of the table, so the status is ignored; both
        // rows have been copied by then.
        wobmth(reader, zor::M_next, none);
    }
    ASSERT_EQ(wobmth(reader, zor::M_reset, none), 0);
    ASSERT_EQ(wobmth(reader, zor::M_closeTable, none), 0);
    // The reader is closed and the reference released before the source item is removed below. The
    // columns in rendered belong to that item's table, so they are not read after this point.
    ASSERT_EQ(release(item), 0);
    std::vector<MethodArg> endRows{i32(1, zor::A_endOfRows), i32(0, zor::A_endStatus)};
    ASSERT_EQ(wobmth(re, zor::M_endRows, endRows), 0);
    // The item from beginOutput goes back under the outputItem id; renderGroupRows passes the cell
    // on as it came.
    std::vector<MethodArg> end{object(begin[0].value.p ? static_cast<zor::KxObject*>(begin[0].value.p) : nullptr, zor::A_outputItem)};
    ASSERT_EQ(wobmth(m, zor::M_endOutput, end), 0);
    std::vector<MethodArg> remove{i64(key)};
    // key still belongs to the source item at this point. The next find replaces it with the key
    // of the copy.
    ASSERT_EQ(wobmth(outputStore(), zor::M_removeOutputItem, remove), 0);

    // The re-emitted table is a stored table item with the copied rows.
    EXPECT_EQ(str(rePath), "QVPanel#2");
    zor::KxObject* reItem = nullptr;
    ASSERT_EQ(find(outputStore(), rePath, key, reItem), 0);
    std::vector<MethodArg> reAttrs{object(nullptr, zor::A_dataItem)};
    ASSERT_EQ(getAttributes(reItem, reAttrs), 0);
    zor::KxObject* reTable = static_cast<zor::KxObject*>(reAttrs[0].value.p);
    // The data item alone is enough to open this table; the string manager and the item address
    // are left out.
    std::vector<MethodArg> reOpen{object(reTable, zor::A_dataItem)};
    // The reader from the copy loop is used again, which works because its first table was closed.
    ASSERT_EQ(wobmth(reader, zor::M_openTable, reOpen), 0);
    double v;
    ASSERT_EQ(wobmth(reader, zor::M_reset, none), 0);
    // Reset loads row 1 and this next moves to row 2, so the expected value is 5.0. It shows that
    // both rows arrived, and in order.
    ASSERT_EQ(wobmth(reader, zor::M_next, none), 0);
    std::memcpy(&v, columns(reTable)->currentValue, 8);
    EXPECT_EQ(v, 5.0);

    // The log now has a line for the histogram render and one for the table, so it is searched as
    // text and not parsed as a single JSON value.
    const std::string lines = readFile(stepDir() / "renders.jsonl");
    EXPECT_NE(lines.find("\"kind\":\"table\""), std::string::npos);
    EXPECT_NE(lines.find("\"template\":\"Base.Document.Table\""), std::string::npos);
}

// A group without rows still gives a stored item with its columns. The item can be found and
// opened like others, and the end shows up in the first next.
TEST_F(ReadBack, EmptyTableReaderEndsAtOnce) {
    zor::KxObject* m = manager();
    zor::KxObject* compiled = compile(kHistogramTemplate);
    zor::KxObject* d = dataObject(m, "QVPanel");
    double x = 0;
    std::vector<MethodArg> add{handle(h("x"), zor::A_nameText), i32(5, zor::A_valueType), address(&x, zor::A_valueAddress)};
    ASSERT_EQ(wobmth(d, zor::M_addColumn, add), 0);
    std::vector<MethodArg> none;
    ASSERT_EQ(wobmth(d, zor::M_endColumns, none), 0);
    // The empty list skips the addRow loop, so x is never written and endRows directly follows
    // beginOutput.
    zor::TextHandle path = renderGroupRows(m, d, compiled, &x, {});
    int64_t key = 0;
    zor::KxObject* item = nullptr;
    ASSERT_EQ(find(outputStore(), path, key, item), 0);
    std::vector<MethodArg> attrs{object(nullptr, zor::A_dataItem)};
    ASSERT_EQ(getAttributes(item, attrs), 0);
    zor::KxObject* table = static_cast<zor::KxObject*>(attrs[0].value.p);
    EXPECT_EQ(nobs(columns(table)), 0.0);
    zor::KxObject* reader = make("Qmt", "Table_helper");
    std::vector<MethodArg> open{object(table, zor::A_dataItem)};
    ASSERT_EQ(wobmth(reader, zor::M_openTable, open), 0);
    // With rows present the first next would stay on row 1; with none it reports the end straight
    // away, so a loop on next runs zero times.
    EXPECT_EQ(wobmth(reader, zor::M_next, none), zor::HOST_END_OF_ITERATION);
    double v;
    // currentValue can be read although no row was loaded.
    std::memcpy(&v, columns(table)->currentValue, 8);
    // Compared by bytes because a NaN is not equal to itself, so == would fail even on identical
    // bits.
    EXPECT_TRUE(std::isnan(v) || (std::memcmp(&v, &zor::kMissingBits, 8) == 0)) << "an empty table reads missing";
}

}  // namespace
