// Renders driven as the drivers drive them, and the records they leave.
#include "minihost/output/settings.h"
#include "output_harness.h"

namespace {

using namespace outtest;
using nlohmann::json;
namespace svc = minihost::svc;

// The three plots cover three outcomes: a plot drawn from the data's columns, one skipped because
// nosuch is not a column, and one that computes columns of its own. The dynamics are declared in
// capitals, and a test may leave some without a value.
const char* kPlotTemplate =
    "define statgraph qvplot;\n"
    "dynamic __BYLINE__ TITLE1 __VIEWMIN__ __VIEWMAX__;\n"
    "begingraph;\n"
    "EntryTitle TITLE1;\n"
    "EntryTitle __BYLINE__ / textattrs=(size=GraphLabelText:fontsize);\n"
    "EntryFootnote \"Source: \" __BYLINE__;\n"
    "layout overlay / yaxisopts=(type=linear linearopts=(viewmin=__VIEWMIN__ viewmax=__VIEWMAX__));\n"
    "ScatterPlot X=height Y=weight / name=\"sc\" markerattrs=GraphData3;\n"
    "ScatterPlot X=nosuch Y=weight;\n"
    "LoessPlot X=height Y=weight;\n"
    "DiscreteLegend \"sc\" / title=\"Legend\";\n"
    "endlayout;\n"
    "endgraph;\n"
    "end;\n";

struct Row {
    double height, weight;
};

// A test calls plotData once and renderRows for each output. The data object holds addresses into
// the test's row array, not values, so that array must outlive the renders, and the same array
// must be passed to renderRows and addRows.
class Renders : public OutputTest {
protected:
    // The driver's data object: two numeric columns bound to its own row buffer.
    zor::KxObject* plotData(zor::KxObject* m, double* row) {
        zor::KxObject* d = dataObject(m);
        const char* names[] = {"height", "weight"};
        for (int k = 0; k < 2; ++k) {
            // Column k is bound to row + k, so height is read from row[0] and weight from row[1];
            // addRows fills them in that order.
            std::vector<MethodArg> add{handle(h(names[k]), zor::A_nameText), i32(5, zor::A_valueType),
                                       address(row + k, zor::A_valueAddress)};
            EXPECT_EQ(wobmth(d, zor::M_addColumn, add), 0);
        }
        std::vector<MethodArg> none;
        EXPECT_EQ(wobmth(d, zor::M_endColumns, none), 0);
        return d;
    }
    // One raw-observation render (beginOutput with seven cells, addRow per observation, endRows,
    // endOutput with the handle); returns endOutput's status.
    int32_t renderRows(zor::KxObject* m, zor::KxObject* d, zor::KxObject* compiled, double* row,
                       const std::vector<Row>& rows, std::vector<MethodArg>& dyn) {
        std::vector<MethodArg> begin{object(nullptr),
                                     object(d, zor::A_dataItem),
                                     object(compiled, zor::A_templateRef),
                                     handle(h("QVPlot"), zor::A_nameText),
                                     handle(h("The QVPlot Procedure"), zor::A_labelText),
                                     i32(0, zor::A_inputDataInfo),
                                     cellsOf(dyn, zor::A_dynamics)};
        EXPECT_EQ(wobmth(m, zor::M_beginOutput, begin), 0);
        addRows(d, row, rows);
        // The first cell went in as a null object and beginOutput put the output's handle there.
        // endOutput needs that handle to know which output to finish, so the cell is copied after
        // the call and not before.
        std::vector<MethodArg> end{begin[0]};
        return wobmth(m, zor::M_endOutput, end);
    }
    // Adds `rows` through the data object's row buffer `row`, then ends them.
    void addRows(zor::KxObject* d, double* row, const std::vector<Row>& rows) {
        std::vector<MethodArg> none;
        for (const Row& r : rows) {
            // addRow takes no arguments and reads the bound addresses, so both values must be in
            // the buffer before the call.
            row[0] = r.height;
            row[1] = r.weight;
            EXPECT_EQ(wobmth(d, zor::M_addRow, none), 0);
        }
        std::vector<MethodArg> endRows{i32(1, zor::A_endOfRows), i32(0, zor::A_endStatus)};
        EXPECT_EQ(wobmth(d, zor::M_endRows, endRows), 0);
    }
    // Records are numbered from 1 in the order of the final renders of the step. Table outputs and
    // intermediate renders take no number, so k is not the count of outputs begun.
    json graph(int k) { return json::parse(readFile(stepDir() / ("graph" + std::to_string(k) + ".json"))); }
    // Counts over the messages logged so far, not those of the latest render, so a result of 1
    // after several renders shows that a report was not repeated.
    int messageCount(int set, int number) {
        int n = 0;
        for (const auto& m : minihost::messages())
            if (m.set == set && m.number == number) ++n;
        return n;
    }
};

TEST_F(Renders, RawObservationRenderPerGroupWritesAGraphRecord) {
    zor::KxObject* m = manager();
    zor::KxObject* compiled = compile(kPlotTemplate);
    ASSERT_NE(compiled, nullptr);
    std::vector<MethodArg> opt{i32(1, zor::A_templateOption)};
    ASSERT_EQ(setAttributes(compiled, opt), 0);
    double row[2] = {};
    zor::KxObject* d = plotData(m, row);
    // The driver's observation count on every column.
    for (int32_t j = 1; j <= 2; ++j) {
        // Column numbers start at 1. The count of 5 is the total over both groups, 3 rows plus 2,
        // so it differs from what each render sees: the first record must hold nobs 3 beside
        // inputNobs 5.
        std::vector<MethodArg> set{i32(j, zor::A_columnNumber), handle(h("___NOBS___"), zor::A_itemName),
                                   dbl(5.0, zor::A_itemValue)};
        ASSERT_EQ(wobmth(d, zor::M_setColumn, set), 0);
    }

    // The missing weight in the first group's second row separates the two counts of that record:
    // rowCount is 3, while the plot of weight by height uses 2 rows.
    const std::vector<std::vector<Row>> groups = {{{1.5, 0.1}, {2.0, missing()}, {3.0, 30.0}}, {{4.0, 40.0}, {5.0, 50.0}}};
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::string byline = "g=" + std::to_string(g + 1);
        // Names and values alternate, a name cell followed by its value cell. _panelnum_ is not
        // declared by the template, __VIEWMAX__ is declared but gets no value, and TITLE1 comes
        // twice in different case to show that names match case-blind and the later value holds.
        std::vector<MethodArg> dyn{handle(h("__BYLINE__"), zor::A_itemName), handle(h(byline.c_str()), zor::A_itemValue),
                                   handle(h("__VIEWMIN__"), zor::A_itemName), dbl(0.0, zor::A_itemValue),
                                   handle(h("_panelnum_"), zor::A_itemName), dbl(1.0, zor::A_itemValue),
                                   handle(h("TITLE1"), zor::A_itemName), handle(h("First title"), zor::A_itemValue),
                                   handle(h("title1"), zor::A_itemName), handle(h("Last title wins"), zor::A_itemValue)};
        ASSERT_EQ(renderRows(m, d, compiled, row, groups[g], dyn), 0);
    }
    // Both groups skip the plot of nosuch, so a report per render would make this 2.
    EXPECT_EQ(messageCount(990, 11), 1) << "the skipped plot is reported once per step";
    EXPECT_EQ(svc::qmttini(0)->settings->panelPageCount, 1);

    const std::string text = readFile(stepDir() / "graph1.json");
    // A search back from position 0 can match at the very start alone, so 0 means that the record
    // opens with its axes key, the first in sorted order.
    EXPECT_EQ(text.rfind("{\"axes\":", 0), 0u) << "keys sorted";
    EXPECT_NE(text.find("[1.5,0.1]"), std::string::npos) << "doubles in the shortest text that reads back exactly";
    const json g1 = json::parse(text);
    EXPECT_EQ(g1["step"], 1);
    EXPECT_EQ(g1["procedure"], "QVPLOT");
    EXPECT_EQ(g1["output"]["name"], "QVPlot");
    EXPECT_EQ(g1["output"]["label"], "The QVPlot Procedure");
    EXPECT_EQ(g1["output"]["path"], "QVPlot#1");
    EXPECT_EQ(g1["template"]["name"], "qvplot");
    EXPECT_EQ(g1["template"]["statgraph"], "qvplot");
    EXPECT_EQ(g1["template"]["file"], "template.txt");
    EXPECT_EQ(g1["flags"]["templateOption"], 1);
    EXPECT_EQ(g1["flags"]["inputDataInfo"], 0);
    // The beginOutput call had no cell for this flag, and the record writes null for it.
    // inputDataInfo was passed as 0 and is written as 0, so a reader can tell an absent flag from
    // a zero one.
    EXPECT_TRUE(g1["flags"]["intermediateOutput"].is_null());

    const json& dyn = g1["dynamics"];
    // Both spellings of the title's name are kept as entries of their own, which makes five,
    // although just the later value reaches the title.
    ASSERT_EQ(dyn.size(), 5u) << "in the order given";
    EXPECT_EQ(dyn[0]["name"], "__BYLINE__");
    EXPECT_EQ(dyn[0]["value"], "g=1");
    EXPECT_EQ(dyn[1]["type"], "double");
    EXPECT_EQ(dyn[2]["name"], "_panelnum_");
    EXPECT_EQ(dyn[2]["ignored"], true) << "undeclared names are ignored and recorded";
    EXPECT_EQ(dyn[3]["ignored"], false);

    const json& data = g1["data"];
    EXPECT_EQ(data["rowCount"], 3);
    ASSERT_EQ(data["columns"].size(), 2u);
    EXPECT_EQ(data["columns"][0]["name"], "height");
    EXPECT_EQ(data["columns"][0]["nobs"], 3.0) << "the renderer's own count";
    EXPECT_EQ(data["columns"][0]["inputNobs"], 5.0) << "the input's count is recorded only";
    EXPECT_EQ(data["rows"][1][0], 2.0);
    EXPECT_TRUE(data["rows"][1][1].is_null()) << "missing values";

    ASSERT_EQ(g1["titles"].size(), 2u);
    EXPECT_EQ(g1["titles"][0]["text"], "Last title wins");
    // The by-line differs between the groups, so this title shows that dynamics are put in afresh
    // for each render: "g=1" here and "g=2" in the second record.
    EXPECT_EQ(g1["titles"][1]["text"], "g=1");
    EXPECT_EQ(g1["footnotes"][0]["text"], "Source: g=1");

    ASSERT_EQ(g1["axes"].size(), 1u);
    EXPECT_EQ(g1["axes"][0]["axis"], "y");
    EXPECT_EQ(g1["axes"][0]["type"], "linear");
    EXPECT_EQ(g1["axes"][0]["viewmin"], 0.0);
    EXPECT_TRUE(g1["axes"][0]["viewmax"].is_null()) << "a dynamic without a value counts as absent";

    const json& plots = g1["plots"];
    // The skipped plot keeps its place in the list, so positions here match the order of the
    // template's plot statements. The legend is recorded apart from the plots.
    ASSERT_EQ(plots.size(), 3u);
    EXPECT_EQ(plots[0]["statement"], "ScatterPlot");
    EXPECT_EQ(plots[0]["name"], "sc");
    EXPECT_EQ(plots[0]["roles"]["X"]["column"], "height");
    EXPECT_EQ(plots[0]["rowsUsed"], 2) << "the row with a missing Y is not drawn";
    EXPECT_EQ(plots[0]["options"]["markerattrs"], "GraphData3");
    EXPECT_TRUE(plots[0]["skipped"].is_null());
    EXPECT_EQ(plots[1]["skipped"], "column nosuch not found");
    // The role stays in the record with a null column, so the record still shows which role could
    // not be resolved.
    EXPECT_TRUE(plots[1]["roles"]["X"]["column"].is_null());
    EXPECT_EQ(plots[2]["computedColumns"][0], "LOESS_LOESSPLOT1__X");
    EXPECT_EQ(plots[2]["reused"], false);
    ASSERT_EQ(g1["legends"].size(), 1u);
    EXPECT_EQ(g1["legends"][0]["entries"][0], "sc");
    EXPECT_EQ(g1["page"], 1);
    EXPECT_EQ(g1["panelPageCount"], 1);

    const json g2 = graph(2);
    EXPECT_EQ(g2["output"]["path"], "QVPlot#2");
    EXPECT_EQ(g2["data"]["rowCount"], 2);
    EXPECT_EQ(g2["titles"][1]["text"], "g=2");

    // The step's last final graph is "___graph___".
    EXPECT_EQ(svc::qmtdels("___graph___", 11), 0);
    // Two graphs were rendered, yet one removal empties the name: it stands for the last graph and
    // does not uncover the one before.
    EXPECT_TRUE(zor::isNotFound(svc::qmtdels("___graph___", 11)));
}

// Pages of panels render the same rows again and share their table: each plot's count of rows
// whose values are all present is its own on every page, and a table of other rows is counted
// anew.
TEST_F(Renders, RowsUsedAreCountedPerPlotOnEveryPageOfTheSameRows) {
    const char* tmpl =
        "define statgraph qvplot;\n"
        "begingraph;\n"
        "layout overlay;\n"
        "ScatterPlot X=height Y=weight;\n"
        "ScatterPlot X=height Y=height;\n"
        "endlayout;\n"
        "endgraph;\n"
        "end;\n";
    zor::KxObject* m = manager();
    zor::KxObject* compiled = compile(tmpl);
    ASSERT_NE(compiled, nullptr);
    double row[2] = {};
    zor::KxObject* d = plotData(m, row);
    // Each of the first two rows lacks a different value, so the plots must disagree on them: the
    // one that reads height alone can use the first row, the one that needs both values cannot.
    const std::vector<Row> rows = {{1, missing()}, {missing(), 2}, {3, 3}};
    std::vector<Row> more = rows;
    more.push_back({4, 4});
    std::vector<MethodArg> dyn;
    ASSERT_EQ(renderRows(m, d, compiled, row, rows, dyn), 0);
    // The same rows a second time stand for the next page. A count kept with the shared table must
    // be kept for each plot's set of columns, or one plot would get the other's number here.
    ASSERT_EQ(renderRows(m, d, compiled, row, rows, dyn), 0);
    ASSERT_EQ(renderRows(m, d, compiled, row, more, dyn), 0);
    // Of the rows (1, missing), (missing, 2) and (3, 3), the first plot can use the last, giving
    // 1, and the second plot the first and last, giving 2. The added (4, 4) raises these to 2 and
    // 3, which a count held over from the earlier pages would miss.
    const int expected[][2] = {{1, 2}, {1, 2}, {2, 3}};
    for (int k = 0; k < 3; ++k) {
        const json plots = graph(k + 1)["plots"];
        ASSERT_EQ(plots.size(), 2u) << k;
        EXPECT_EQ(plots[0]["rowsUsed"], expected[k][0]) << "graph " << k + 1;
        EXPECT_EQ(plots[1]["rowsUsed"], expected[k][1]) << "graph " << k + 1;
    }
}

TEST_F(Renders, UnknownStyleElementsAreReportedOnce) {
    zor::KxObject* m = manager();
    zor::KxObject* compiled = compile(
        "define statgraph t;begingraph;layout overlay;"
        "ScatterPlot X=height Y=weight / markerattrs=(color=GraphMystery:color) lineattrs=GraphFit:color;"
        "SeriesPlot X=height Y=weight / lineattrs=(color=GraphMystery:contrastcolor);"
        "endlayout;endgraph;end;");
    ASSERT_NE(compiled, nullptr);
    double row[2] = {};
    zor::KxObject* d = plotData(m, row);
    std::vector<MethodArg> none;
    ASSERT_EQ(renderRows(m, d, compiled, row, {{1, 2}}, none), 0);
    // GraphMystery is referred to from two plots and for two different attributes, so a report per
    // reference would give 2. A report for GraphFit would raise the count as well.
    EXPECT_EQ(messageCount(990, 12), 1);
}

TEST_F(Renders, DataPanelsSetThePageCount) {
    zor::KxObject* m = manager();
    zor::KxObject* compiled = compile(
        "define statgraph qvpanel;dynamic _panelnumber_;begingraph;"
        "layout datapanel classvars=(g) / columns=1 rows=2 panelnumber=_panelnumber_;"
        "layout prototype;ScatterPlot X=x Y=y;endlayout;endlayout;endgraph;end;");
    ASSERT_NE(compiled, nullptr);
    zor::KxObject* d = dataObject(m, "QVPanel");
    char g[4];
    double xy[2];
    // A text column has type 6 and gives its length as a negative number, here 4 characters. The
    // buffer g holds exactly those four bytes with no terminator, so values are copied in padded
    // with blanks to the full width.
    std::vector<MethodArg> addG{handle(h("g"), zor::A_nameText), i32(6, zor::A_valueType), i32(-4, zor::A_textLength),
                                address(g, zor::A_valueAddress)};
    ASSERT_EQ(wobmth(d, zor::M_addColumn, addG), 0);
    for (int k = 0; k < 2; ++k) {
        std::vector<MethodArg> add{handle(h(k ? "y" : "x"), zor::A_nameText), i32(5, zor::A_valueType),
                                   address(xy + k, zor::A_valueAddress)};
        ASSERT_EQ(wobmth(d, zor::M_addColumn, add), 0);
    }
    std::vector<MethodArg> none;
    ASSERT_EQ(wobmth(d, zor::M_endColumns, none), 0);

    // Both pages use one data object and feed it all the rows again; the page number passed as a
    // dynamic decides which cells are drawn.
    for (double page : {1.0, 2.0}) {
        // The count is spoiled before each page, so the 2 checked below must come from this render
        // and cannot be left over from the page before.
        svc::qmttini(0)->settings->panelPageCount = -99;
        std::vector<MethodArg> dyn{handle(h("_panelnumber_"), zor::A_itemName), dbl(page, zor::A_itemValue)};
        std::vector<MethodArg> begin{object(nullptr), object(d, zor::A_dataItem), object(compiled, zor::A_templateRef),
                                     handle(h("QVPanel"), zor::A_nameText), address(nullptr, zor::A_memoryPool),
                                     i32(0, zor::A_inputDataInfo), cellsOf(dyn, zor::A_dynamics)};
        ASSERT_EQ(wobmth(m, zor::M_beginOutput, begin), 0);
        // The values come unsorted and with b twice, so the record has to find three distinct
        // cells and put them in order itself.
        for (const char* v : {"b   ", "a   ", "c   ", "b   "}) {
            std::memcpy(g, v, 4);
            xy[0] = 1;
            xy[1] = 2;
            ASSERT_EQ(wobmth(d, zor::M_addRow, none), 0);
        }
        ASSERT_EQ(wobmth(d, zor::M_endRows, none), 0);
        std::vector<MethodArg> end{begin[0]};
        ASSERT_EQ(wobmth(m, zor::M_endOutput, end), 0);
        // One column by two rows gives two cells a page, and three cells then need two pages. The
        // count covers the whole panel and is the same on both pages: page 1 draws cells 1 and 2,
        // page 2 cell 3.
        EXPECT_EQ(svc::qmttini(0)->settings->panelPageCount, 2) << "three cells, two per page";
    }
    const json g1 = graph(1), g2 = graph(2);
    EXPECT_EQ(g1["panels"]["cells"], json::parse(R"([["a"],["b"],["c"]])")) << "class-value order";
    EXPECT_EQ(g1["panels"]["cellsDrawn"], json::parse("[1,2]"));
    EXPECT_EQ(g2["page"], 2);
    EXPECT_EQ(g2["panels"]["cellsDrawn"], json::parse("[3]"));
    // The cell was passed with a null address and the flag is still true, so it records that the
    // cell was given, not that a pool exists.
    EXPECT_EQ(g2["flags"]["memoryPool"], true);
}

TEST_F(Renders, RenderGroupAndRenderPagesWorkOnStoredItems) {
    zor::KxObject* m = manager();
    zor::KxObject* compiled = compile(kPlotTemplate);
    ASSERT_NE(compiled, nullptr);
    double row[2] = {};
    zor::KxObject* d = plotData(m, row);

    // Two summary tables, as the statistics leave them.
    std::vector<zor::TextHandle> paths;
    for (int t = 0; t < 2; ++t) {
        zor::TextHandle path = nullptr;
        // A table output names its template by text where a render passes a compiled object. The
        // path comes back through the handleOut cell and is what later calls use to find the
        // stored item.
        std::vector<MethodArg> begin{object(nullptr), object(d, zor::A_dataItem), handle(h("base.document.table"), zor::A_templateRef),
                                     handle(h("Summary"), zor::A_nameText), handle(h("Summary Data"), zor::A_labelText),
                                     handleOut(&path, zor::A_outputPath), i32(1, zor::A_intermediateOutput)};
        ASSERT_EQ(wobmth(m, zor::M_beginOutput, begin), 0);
        // Each table gets one row, (0, 0) for the first and (1, 10) for the second, so the order
        // of the combined rows can be told from their values.
        row[0] = t;
        row[1] = 10 * t;
        std::vector<MethodArg> none;
        ASSERT_EQ(wobmth(d, zor::M_addRow, none), 0);
        ASSERT_EQ(wobmth(d, zor::M_endRows, none), 0);
        std::vector<MethodArg> end{begin[0]};
        ASSERT_EQ(wobmth(m, zor::M_endOutput, end), 0);
        paths.push_back(path);
    }
    EXPECT_EQ(str(paths[1]), "Summary#2");

    std::vector<MethodArg> dyn;
    // The path has the form of a stored item's but names none, and the render must be refused with
    // the status for a missing item. It writes no record, which is why the later render is graph
    // 1.
    std::vector<MethodArg> unknown{object(compiled, zor::A_templateRef), handle(h("QVPlot"), zor::A_nameText),
                                   handle(h("x"), zor::A_labelText), handle(h("nowhere#9"), zor::A_groupData),
                                   i32(0, zor::A_intermediateOutput), cellsOf(dyn, zor::A_dynamics)};
    EXPECT_EQ(wobmth(m, zor::M_renderGroup, unknown), zor::HOST_NO_OUTPUT_ITEM);

    // Combine both tables (NULL entries skipped), then render the combination.
    zor::TextHandle items[3] = {paths[0], nullptr, paths[1]};
    zor::TextHandle combined = nullptr;
    MethodArg group = cell(zor::A_groupData, zor::MA_VALUES);
    // The count covers the array's entries, nulls included. The cell holds a pointer to the array
    // and not its contents, so items must stay alive until the call returns.
    group.count = 3;
    group.pointer = items;
    std::vector<MethodArg> pages{handle(h("QVPanel"), zor::A_nameText), handle(h("desc"), zor::A_labelText), group,
                                 handleOut(&combined, zor::A_outputPath), i32(0, zor::A_pageOption)};
    ASSERT_EQ(wobmth(m, zor::M_renderPages, pages), 0);
    ASSERT_NE(combined, nullptr);

    std::vector<MethodArg> render{object(compiled, zor::A_templateRef), handle(h("QVPlot"), zor::A_nameText),
                                  handle(h("desc"), zor::A_labelText), handle(combined, zor::A_groupData),
                                  i32(0, zor::A_intermediateOutput), cellsOf(dyn, zor::A_dynamics)};
    ASSERT_EQ(wobmth(m, zor::M_renderGroup, render), 0);
    const json g1 = graph(1);
    EXPECT_EQ(g1["output"]["groupData"], str(combined));
    EXPECT_EQ(g1["data"]["rowCount"], 2);
    // Row 1 is the second table's row, so the tables are joined in the order of the list.
    EXPECT_EQ(g1["data"]["rows"][1], json::parse("[1.0,10.0]"));

    zor::TextHandle none[2] = {nullptr, nullptr};
    group.count = 2;
    group.pointer = none;
    // The handle starts out non-null so that the check below proves that the failing call clears
    // it. A caller can then not mistake an old path for the result.
    combined = h("stale");
    std::vector<MethodArg> empty{handle(h("QVPanel"), zor::A_nameText), group, handleOut(&combined, zor::A_outputPath)};
    EXPECT_EQ(wobmth(m, zor::M_renderPages, empty), zor::HOST_NO_OUTPUT_ITEM);
    EXPECT_EQ(combined, nullptr);

    // Table outputs and renderPages are intermediate outputs: one line each.
    const std::string lines = readFile(stepDir() / "renders.jsonl");
    // The two tables and the successful renderPages make the three lines. The refused calls and
    // the final render add none.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3);
}

// One data object's rows go to several outputs in turn: a table output or a final render, then
// an intermediate render, then a final render, then a render of the first output's item. The
// same rows each time make one table whose rows every item, render and picture shares: each
// output and the item rendered last read them whole.
struct SharedRowsCase {
    const char* first;  // "table": a table output first; "render": a final render first
};

class RowsSharedByOutputs : public Renders, public ::testing::WithParamInterface<SharedRowsCase> {};

TEST_P(RowsSharedByOutputs, EveryOutputOfTheSameRowsReadsThemWhole) {
    const bool tableFirst = std::string(GetParam().first) == "table";
    zor::KxObject* m = manager();
    zor::KxObject* compiled =
        compile("define statgraph t;begingraph;layout overlay;ScatterPlot X=height Y=weight;endlayout;endgraph;end;");
    ASSERT_NE(compiled, nullptr);
    double row[2] = {};
    zor::KxObject* d = plotData(m, row);
    const std::vector<Row> rows = {{1, 10}, {2, 20}, {3, 30}};
    const json expected = json::parse("[[1.0,10.0],[2.0,20.0],[3.0,30.0]]");
    // One output of the rows: a table output, or a render (intermediate or final); its path.
    const auto output = [&](bool table, bool intermediate) {
        zor::TextHandle path = nullptr;
        std::vector<MethodArg> dyn;
        std::vector<MethodArg> begin{object(nullptr), object(d, zor::A_dataItem),
                                     table ? handle(h("base.document.table"), zor::A_templateRef)
                                           : object(compiled, zor::A_templateRef),
                                     handle(h("QVPlot"), zor::A_nameText), handleOut(&path, zor::A_outputPath),
                                     i32(intermediate ? 1 : 0, zor::A_intermediateOutput), cellsOf(dyn, zor::A_dynamics)};
        EXPECT_EQ(wobmth(m, zor::M_beginOutput, begin), 0);
        addRows(d, row, rows);
        std::vector<MethodArg> end{begin[0]};
        EXPECT_EQ(wobmth(m, zor::M_endOutput, end), 0);
        return path;
    };
    // The rows of an item's table as the record writes them.
    const auto itemRows = [&](zor::TextHandle path) {
        const minihost::output::OutputItem* item = minihost::output::findItem(str(path));
        // A missing item or table gives a null value, which differs from the expected rows, so the
        // caller's comparison fails with the path in its message instead of following a null
        // pointer.
        if (!item || !item->table) return json();
        const minihost::output::OutputTable& t = *item->table;
        // The byte size must be exactly rows times row length, which shows that the item's rows
        // lie in one block and that later outputs of the same rows added nothing to it.
        EXPECT_EQ(t.bytes().size(), static_cast<std::size_t>(t.rows() * t.rowLength())) << str(path);
        json out = json::array();
        for (int64_t r = 0; r < t.rows(); ++r) {
            json values = json::array();
            for (int k = 0; k < 2; ++k) {
                double v;
                // The value is copied out by its column's offset, since a row is plain bytes and
                // need not be aligned for a double.
                std::memcpy(&v, t.row(r) + t.columns()[static_cast<std::size_t>(k)].offset, 8);
                values.push_back(v);
            }
            out.push_back(std::move(values));
        }
        return out;
    };

    int graphs = 0;
    // A table output is also an intermediate one, so the same flag serves for both arguments. When
    // the first output is a render it is final and writes a record.
    const zor::TextHandle first = output(tableFirst, tableFirst);
    if (!tableFirst) {
        // graphs moves on for final renders alone. With a table first the records checked are 1
        // and 2, with a render first 1, 2 and 3.
        EXPECT_EQ(graph(++graphs)["data"]["rows"], expected);
    }
    const zor::TextHandle intermediate = output(false, true);
    const zor::TextHandle third = output(false, false);
    EXPECT_EQ(graph(++graphs)["data"]["rows"], expected) << "the output after the intermediate render";
    // The items are read after all three outputs have ended, so an output that took over or
    // changed the shared rows would show up in an earlier item.
    for (const zor::TextHandle path : {first, intermediate, third}) EXPECT_EQ(itemRows(path), expected) << str(path);

    std::vector<MethodArg> dyn;
    std::vector<MethodArg> group{object(compiled, zor::A_templateRef), handle(h("QVPlot"), zor::A_nameText),
                                 handle(first, zor::A_groupData), i32(0, zor::A_intermediateOutput),
                                 cellsOf(dyn, zor::A_dynamics)};
    ASSERT_EQ(wobmth(m, zor::M_renderGroup, group), 0);
    const json grouped = graph(++graphs);
    EXPECT_EQ(grouped["output"]["groupData"], str(first));
    EXPECT_EQ(grouped["data"]["rows"], expected) << "a render of the first output's item";
    // The first item is read once more because the render just made drew from its table and must
    // leave its rows as they were.
    EXPECT_EQ(itemRows(first), expected);
}

INSTANTIATE_TEST_SUITE_P(FirstOutputs, RowsSharedByOutputs,
                         ::testing::Values(SharedRowsCase{"table"}, SharedRowsCase{"render"}),
                         [](const auto& info) { return std::string(info.param.first); });

TEST_F(Renders, UnknownTemplateNamesAndObjectsAreRefused) {
    zor::KxObject* m = manager();
    double row[2] = {};
    zor::KxObject* d = plotData(m, row);
    // The name is given here as a text cell and in mixed case, while other tests pass a handle in
    // small letters; both forms must find the table template.
    std::vector<MethodArg> byName{object(nullptr), object(d, zor::A_dataItem), text("Base.Document.Table", zor::A_templateRef)};
    EXPECT_EQ(wobmth(m, zor::M_beginOutput, byName), 0) << "table template names are case-blind";
    std::vector<MethodArg> unknown{object(nullptr), object(d, zor::A_dataItem), handle(h("base.other.table"), zor::A_templateRef)};
    EXPECT_EQ(wobmth(m, zor::M_beginOutput, unknown), zor::HOST_BAD_ARGUMENT);
    // A data object is a valid object but no template, so the kind of the object has to be checked
    // and not just that the cell holds one.
    std::vector<MethodArg> notTemplate{object(nullptr), object(d, zor::A_dataItem), object(d, zor::A_templateRef)};
    EXPECT_EQ(wobmth(m, zor::M_beginOutput, notTemplate), zor::HOST_BAD_ARGUMENT);

    std::vector<MethodArg> state{flag(0, zor::A_managerState)};
    ASSERT_EQ(getAttributes(m, state), 0);
    // A flag cell carries its value in count, not in the value field the other cells use.
    EXPECT_EQ(state[0].count, 0);
    std::vector<MethodArg> set{flag(1, zor::A_managerState)};
    ASSERT_EQ(setAttributes(m, set), 0);
    // The cell still holds the 0 of the first read, so a 1 afterwards must have come from the
    // manager.
    ASSERT_EQ(getAttributes(m, state), 0);
    EXPECT_EQ(state[0].count, 1);
}

}  // namespace
