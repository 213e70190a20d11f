// Intermediate renders of a panel template, one per panel's rows, as the panel statistics make
// them: each render computes the box statistics, the fit curve with its limits and the 2-D bins
// with their increments from that panel's rows alone, and every column carries its own row count.
#include <algorithm>
#include <string>
#include <vector>

#include "minihost/stats/computed_columns.h"
#include "output_harness.h"

namespace {

using namespace outtest;
using nlohmann::json;
namespace svc = minihost::svc;

// The NAME options B, R and H reappear in the computed column names, as in BOX_B__Y,
// REGRESSION_R__X and BIN2D_H__CR, so renaming a plot here breaks the expected list in the test.
// The clm and cli options bring the CLM and CLI limit columns.
const char* kPanelTemplate =
    "define statgraph qvpanel;begingraph;layout datapanel classvars=( g) / columns=2 rows=1;"
    "layout prototype / __QVPROC;BoxPlot Y=y / NAME=\"B\";RegressionPlot X=x Y=y / clm=\"CLM\" cli=\"CLI\" NAME=\"R\";"
    "HeatMap X=x Y=y / NAME=\"H\";endlayout;endlayout;endgraph;end;";

// Built on ComputingOutputTest because the checks need the statistics hook. renderPanel makes a
// stored item and returns its path, itemTable turns that path back into a table, and attribute
// reads what a column of that table says about itself.
class PanelReadBack : public ComputingOutputTest {
protected:
    struct Row {
        double g, x, y;
    };
    // One intermediate render of the rows of one panel; its output path.
    zor::TextHandle renderPanel(zor::KxObject* m, zor::KxObject* d, zor::KxObject* compiled, double* values,
                                const std::vector<Row>& rows) {
        // Cell 0 is an output slot: beginOutput puts the output item there, and the same cell is
        // handed back to endOutput below.
        std::vector<MethodArg> begin{object(nullptr),
                                     object(d, zor::A_dataItem),
                                     object(compiled, zor::A_templateRef),
                                     handle(h("QVPanel"), zor::A_nameText),
                                     handle(h("The QVPanel Procedure"), zor::A_labelText),
                                     object(svc::qmtgsm(), zor::A_stringManager),
                                     i32(1, zor::A_intermediateOutput)};
        EXPECT_EQ(wobmth(m, zor::M_beginOutput, begin), 0);
        std::vector<MethodArg> none;
        // addRow gets no cells. It takes the row from the addresses bound by addColumn, so the
        // three values must be stored before the call, in the g, x, y order of the columns.
        for (const Row& r : rows) {
            values[0] = r.g;
            values[1] = r.x;
            values[2] = r.y;
            EXPECT_EQ(wobmth(d, zor::M_addRow, none), 0);
        }
        // The rows are closed before endOutput, which leaves the data object ready for the next
        // panel's render.
        std::vector<MethodArg> endRows{i32(1, zor::A_endOfRows), i32(0, zor::A_endStatus)};
        EXPECT_EQ(wobmth(d, zor::M_endRows, endRows), 0);
        zor::TextHandle path = nullptr;
        std::vector<MethodArg> end{begin[0], handleOut(&path, zor::A_outputPath)};
        EXPECT_EQ(wobmth(m, zor::M_endOutput, end), 0);
        return path;
    }
    // Goes from the global block to the store, finds the item by its path and asks it for its
    // table. The item address is returned as well, because the table reader is opened with both.
    zor::KxObject* itemTable(zor::TextHandle path, void** itemAddress) {
        zor::OutputGlobalBlock* block = svc::qmtggcb(nullptr);
        std::vector<MethodArg> storeCell{object(nullptr, zor::A_outputStore)};
        EXPECT_EQ(getAttributes(block->outputStoreHolder, storeCell), 0);
        auto* store = static_cast<zor::KxObject*>(storeCell[0].value.p);
        // The cell needs a writable pointer and a length; the local copy supplies both and lives
        // until the search has returned.
        std::string copy = str(path);
        MethodArg pathCell = cell(zor::A_itemPath, zor::MA_TEXT);
        pathCell.count = static_cast<int64_t>(copy.size());
        pathCell.pointer = copy.data();
        // Cells 0 and 1 are outputs picked by position, the key and the item. The key is of no use
        // here, as nothing is removed.
        std::vector<MethodArg> find{i64(0), object(nullptr), pathCell, object(svc::qmtgsm(), zor::A_stringManager)};
        EXPECT_EQ(wobmth(store, zor::M_findOutputItem, find), 0);
        auto* item = static_cast<zor::KxObject*>(find[1].value.p);
        std::vector<MethodArg> attrs{object(nullptr, zor::A_dataItem), address(nullptr, zor::A_itemAddress)};
        EXPECT_EQ(getAttributes(item, attrs), 0);
        *itemAddress = attrs[1].value.p;
        return static_cast<zor::KxObject*>(attrs[0].value.p);
    }
    // The get method answers with a pointer to value cells, of which the first holds the number.
    // An absent attribute gives -1, which fails the lower bounds that the test puts on counts and
    // increments.
    double attribute(zor::HostColumnRecord* c, const char* name) {
        std::vector<MethodArg> get{handle(h(name)), cell(0, zor::MA_CELLS)};
        if (wobmth(c->attributes, zor::M_get, get) != 0) return -1;
        return static_cast<const MethodArg*>(get[1].pointer)->value.d;
    }
};

TEST_F(PanelReadBack, EachPanelRenderComputesItsOwnColumns) {
    zor::KxObject* m = manager();
    zor::KxObject* compiled = compile(kPanelTemplate);
    ASSERT_NE(compiled, nullptr);
    zor::KxObject* d = dataObject(m, "QVPanel");
    double values[3] = {0, 0, 0};
    const char* names[] = {"g", "x", "y"};
    // The columns keep the addresses of the three array elements, so values must stay in place
    // through both renders.
    for (int k = 0; k < 3; ++k) {
        std::vector<MethodArg> add{handle(h(names[k]), zor::A_nameText), i32(5, zor::A_valueType),
                                   address(&values[k], zor::A_valueAddress)};
        ASSERT_EQ(wobmth(d, zor::M_addColumn, add), 0);
    }
    std::vector<MethodArg> none;
    // The columns are closed once and serve both renders; just the rows differ.
    ASSERT_EQ(wobmth(d, zor::M_endColumns, none), 0);

    // Panel 1 on X from 1 to 6 (one outlier of Y), panel 2 on X from 10 to 13 with a coarser Y.
    const std::vector<Row> first{{1, 1, 2}, {1, 2, 3}, {1, 3, 3}, {1, 4, 5}, {1, 5, 4}, {1, 6, 40}};
    const std::vector<Row> second{{2, 10, 100}, {2, 11, 300}, {2, 12, 200}, {2, 13, 500}};
    // A braced list is evaluated from left to right, so panel 1 renders first and index p means
    // the same panel in paths, in the render lines and in panelX.
    const zor::TextHandle paths[] = {renderPanel(m, d, compiled, values, first),
                                     renderPanel(m, d, compiled, values, second)};

    std::vector<json> lines;
    {
        // The log holds one JSON object per line, so it is parsed line by line; the two renders
        // must give exactly two lines.
        std::istringstream in(readFile(stepDir() / "renders.jsonl"));
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    }
    ASSERT_EQ(lines.size(), 2u);
    // The three input columns come first, then the computed ones in the order of the plots in the
    // template. The comparison is of whole vectors, so an extra, lost or moved column fails too.
    const std::vector<std::string> expected{"g",         "x",         "y",          "BOX_B__ST", "BOX_B__Y",  "REGRESSION_R__X",
                                            "REGRESSION_R__Y", "REGRESSION_R__CLMLL", "REGRESSION_R__CLMLU",
                                            "REGRESSION_R__CLILL", "REGRESSION_R__CLILU", "BIN2D_H__X", "BIN2D_H__Y",
                                            "BIN2D_H__CR"};
    for (std::size_t p = 0; p < 2; ++p) {
        std::vector<std::string> seen;
        for (const json& c : lines[p]["columns"]) {
            seen.push_back(c["name"]);
            EXPECT_TRUE(c["nobs"].is_number()) << c;  // every column carries its own count
        }
        EXPECT_EQ(seen, expected) << lines[p];
        // The input columns count the panel's own rows.
        EXPECT_EQ(lines[p]["columns"][0]["nobs"], p == 0 ? 6.0 : 4.0);
    }

    // The lowest and highest X of the two row sets above; both must change together.
    const double panelX[2][2] = {{1, 6}, {10, 13}};
    // Starts at 0 so that a table without a bin column fails the checks after the loop.
    double increments[2] = {0, 0};
    for (std::size_t p = 0; p < 2; ++p) {
        void* itemAddress = nullptr;
        zor::KxObject* table = itemTable(paths[p], &itemAddress);
        ASSERT_NE(table, nullptr);
        zor::HostColumnRecord* fitX = nullptr;
        for (zor::HostColumnRecord* c = columns(table); c != nullptr; c = c->next) {
            const std::string name = str(c->name);
            if (name == "BOX_B__ST") {
                EXPECT_GE(attribute(c, "___NOBS___"), 8) << "MIN to STD and any outliers";
            }
            if (name == "BIN2D_H__CR") {
                increments[p] = attribute(c, "XBIN_INCREMENT");
                EXPECT_GT(attribute(c, "YBIN_INCREMENT"), 0);
            }
            // Taken before the table is opened. The record stays valid, and its currentValue
            // follows the reader once rows are loaded.
            if (name == "REGRESSION_R__X") fitX = c;
        }
        ASSERT_NE(fitX, nullptr);
        const double fitRows = attribute(fitX, "___NOBS___");
        ASSERT_GT(fitRows, 1);
        // The fitted X values of a panel lie within that panel's own X values.
        zor::KxObject* reader = make("Qmt", "Table_helper");
        // The reader gets the table together with the item address from itemTable.
        std::vector<MethodArg> open{object(table, zor::A_dataItem), object(svc::qmtgsm(), zor::A_stringManager),
                                    address(itemAddress, zor::A_itemAddress)};
        ASSERT_EQ(wobmth(reader, zor::M_openTable, open), 0);
        std::vector<MethodArg> none;
        // Reset loads row 1, so the loop below reads first and moves afterwards.
        ASSERT_EQ(wobmth(reader, zor::M_reset, none), 0);
        // Bounded by the column's own count and not by the end of the table: the columns share one
        // table but differ in length, and rows past a column's count hold no values of it.
        for (int64_t i = 0; i < static_cast<int64_t>(fitRows); ++i) {
            double v = 0;
            std::memcpy(&v, fitX->currentValue, sizeof v);
            EXPECT_GE(v, panelX[p][0]);
            EXPECT_LE(v, panelX[p][1]);
            // The last call may step past the final row, so its status is not checked.
            wobmth(reader, zor::M_next, none);
        }
        wobmth(reader, zor::M_closeTable, none);
    }
    EXPECT_GT(increments[0], 0);
    EXPECT_GT(increments[1], 0);
    // X spans 5 in panel 1 and 3 in panel 2. Equal increments would point to both panels being
    // binned over one common range.
    EXPECT_NE(increments[0], increments[1]) << "each panel bins its own range";
}

}  // namespace
