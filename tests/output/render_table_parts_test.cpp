// A render's table whose plots computed columns holds them beside the data's rows, not joined to
// a copy of them: the data columns read the data's own rows, the computed ones their own rows,
// and a column's cells past its part's rows read its empty value (missing, blanks, 0). Whole
// rows are written out only on request (copyRows, inOnePart); a table of two parts hands out
// none, and what it keeps worked out belongs to the pair.
#include <cstring>
#include <stdexcept>
#include <string>

#include "minihost/data/table.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/settings.h"
#include "minihost/stats/computed_columns.h"
#include "output_harness.h"

namespace {

using namespace outtest;
using minihost::output::classRuns;
using minihost::output::inOnePart;
using minihost::output::isMissing;
using minihost::output::numericValue;
using minihost::output::OutputTable;
using minihost::output::TableBuilder;
using minihost::output::TableColumn;
using minihost::output::textValue;
using minihost::output::draw::NumberColumn;
using nlohmann::json;

void put(char* row, const TableColumn& c, double v) { std::memcpy(row + c.offset, &v, 8); }
void put(char* row, const TableColumn& c, int32_t v) { std::memcpy(row + c.offset, &v, 4); }
void put(char* row, const TableColumn& c, const std::string& text) { std::memcpy(row + c.offset, text.data(), text.size()); }

// Data rows: D (double), T (text of 4), N (int32); D = 10 * row, T = "r<row>", N = row + 1.
OutputTable dataTable(int rows) {
    TableBuilder b;
    b.addColumn(column("D", 5, 8));
    b.addColumn(column("T", 6, 4));
    b.addColumn(column("N", 3, 4));
    for (int i = 0; i < rows; ++i) {
        char* row = b.appendRow();
        put(row, b.columns()[0], 10.0 * i);
        put(row, b.columns()[1], "r" + std::to_string(i));
        put(row, b.columns()[2], int32_t{i + 1});
    }
    return std::move(b).build();
}

// The render's table: the data columns, then computed C (double), CT (text of 3), CN (int32) in
// rows of their own; C = 0.5 + row, CT = "k" for the first half of the rows and "m" after,
// CN = 100 + row.
OutputTable renderTable(const OutputTable& data, int computedRows) {
    TableBuilder b;
    b.setLayout(data.columns(), data.rowLength());
    const TableColumn c = b.addColumn(column("C", 5, 8));
    const TableColumn ct = b.addColumn(column("CT", 6, 3));
    const TableColumn cn = b.addColumn(column("CN", 3, 4));
    for (int i = 0; i < computedRows; ++i) {
        char* row = b.appendRow();
        put(row, c, 0.5 + i);
        put(row, ct, std::string(i < computedRows / 2 ? "k" : "m"));
        put(row, cn, int32_t{100 + i});
    }
    return std::move(b).buildBeside(data, data.columns().size());
}

// What row i of column k holds, as text: numbers by their value, "." missing.
std::string expectedCell(std::size_t k, int i, int dataRows, int computedRows) {
    const bool data = k < 3;
    if (i >= (data ? dataRows : computedRows)) return k == 0 || k == 3 ? "." : k == 1 || k == 4 ? "" : std::to_string(0.0);
    switch (k) {
        case 0: return std::to_string(10.0 * i);
        case 1: return "r" + std::to_string(i);
        case 2: return std::to_string(i + 1.0);
        case 3: return std::to_string(0.5 + i);
        case 4: return i < computedRows / 2 ? "k" : "m";
        default: return std::to_string(100.0 + i);
    }
}

std::string cellText(const char* v, const TableColumn& c) {
    if (c.type == 6) return textValue(v, c.type, c.length);
    const double d = numericValue(v, c.type, c.length);
    return isMissing(d) ? "." : std::to_string(d);
}

struct PartsCase {
    const char* name;
    int dataRows, computedRows;
};

class RenderTableParts : public ::testing::TestWithParam<PartsCase> {};

TEST_P(RenderTableParts, EveryReaderSeesTheDataAndComputedCellsPaddedWithEmptyValues) {
    const PartsCase& p = GetParam();
    const OutputTable data = dataTable(p.dataRows);
    const OutputTable t = renderTable(data, p.computedRows);
    ASSERT_FALSE(t.onePart());
    ASSERT_EQ(t.rows(), std::max(p.dataRows, p.computedRows));
    // The data's rows are the table's own, not a copy; the computed rows hold only theirs.
    EXPECT_EQ(t.sharedRows(), data.sharedRows());
    EXPECT_EQ(t.computedRows()->bytes.size(), static_cast<std::size_t>(p.computedRows * t.rowLength()));

    const std::shared_ptr<const OutputTable> one = inOnePart(std::make_shared<const OutputTable>(renderTable(data, p.computedRows)));
    ASSERT_TRUE(one->onePart());
    ASSERT_EQ(one->rows(), t.rows());
    std::vector<char> whole(static_cast<std::size_t>(t.rows() * t.rowLength()));
    t.copyRows(whole.data());
    EXPECT_EQ(0, std::memcmp(whole.data(), one->bytes().data(), whole.size()));

    const std::shared_ptr<minihost::data::Table> read = minihost::output::toDataTable(one, "parts");
    for (std::size_t k = 0; k < t.columns().size(); ++k) {
        const TableColumn& c = t.columns()[k];
        const NumberColumn numbers(t, static_cast<int>(k));
        const auto cells = t.cells(k);
        for (int i = 0; i < t.rows(); ++i) {
            const std::string want = expectedCell(k, i, p.dataRows, p.computedRows);
            EXPECT_EQ(cellText(t.cell(i, k), c), want) << c.name << " row " << i;
            EXPECT_EQ(cellText(t.cell(i, c), c), want) << c.name << " row " << i;
            EXPECT_EQ(cellText(cells.at(i), c), want) << c.name << " row " << i;
            EXPECT_EQ(cellText(one->row(i) + c.offset, c), want) << c.name << " row " << i;
            if (c.type != 6) {
                const double v = numbers(i);
                EXPECT_EQ(isMissing(v) ? std::string(".") : std::to_string(v), want) << c.name << " row " << i;
            }
        }
        EXPECT_TRUE(isMissing(numbers(t.rows()))) << "past the table's rows";
        EXPECT_TRUE(isMissing(numbers(-1)));
    }
    // The data layer's reading of the two parts, computed text column included.
    const std::shared_ptr<minihost::data::Table> direct =
        minihost::output::toDataTable(std::make_shared<const OutputTable>(renderTable(data, p.computedRows)), "parts");
    for (std::size_t k = 0; k < t.columns().size(); ++k) {
        direct->ensureValues(k);
        read->ensureValues(k);
        const auto& a = direct->columns[k].numbers;
        const auto& b = read->columns[k].numbers;  // missing values compared by their bits
        EXPECT_TRUE(a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0))
            << t.columns()[k].name;
        EXPECT_EQ(direct->columns[k].chars, read->columns[k].chars) << t.columns()[k].name;
    }
}

TEST_P(RenderTableParts, HandsOutNoWholeRowsAndKeepsWhatItWorksOutApartFromTheData) {
    const PartsCase& p = GetParam();
    const OutputTable data = dataTable(p.dataRows);
    const OutputTable t = renderTable(data, p.computedRows);
    EXPECT_THROW(t.row(0), std::logic_error);
    EXPECT_THROW(t.bytes(), std::logic_error);
    const TableColumn stranger = t.columns()[0];
    EXPECT_THROW(t.cell(0, stranger), std::logic_error) << "a copy of a column is not the table's";

    // Runs over the computed text column: "k" rows, "m" rows, then the blanks past them.
    const auto runs = classRuns(t, {4});
    const int64_t half = p.computedRows / 2;
    std::vector<int64_t> starts;
    for (const auto& r : runs->runs) starts.push_back(r.first);
    std::vector<int64_t> want;
    if (half > 0) want.push_back(0);
    want.push_back(half);
    if (t.rows() > p.computedRows) want.push_back(p.computedRows);
    EXPECT_EQ(starts, want);
    // Kept with the pair: the data's own table has none of it, a table sharing the pair has it.
    EXPECT_NE(&t.memo(), &data.memo());
    EXPECT_EQ(data.memo().size(), 0u);
    TableBuilder same;
    same.setLayout(t.columns(), t.rowLength());
    const OutputTable shared = std::move(same).buildSharing(t);
    EXPECT_EQ(&shared.memo(), &t.memo());
    EXPECT_EQ(classRuns(shared, {4}), runs);
    EXPECT_EQ(shared.rows(), t.rows());
    EXPECT_EQ(cellText(shared.cell(shared.rows() - 1, 3), shared.columns()[3]),
              expectedCell(3, static_cast<int>(shared.rows() - 1), p.dataRows, p.computedRows));
}

INSTANTIATE_TEST_SUITE_P(Counts, RenderTableParts,
                         ::testing::Values(PartsCase{"FewerComputedRows", 7, 2}, PartsCase{"MoreComputedRows", 3, 8},
                                           PartsCase{"AsManyRows", 4, 4}, PartsCase{"NoDataRows", 0, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderTableParts, ComputedRowsSetBesideDataOfAnotherLayoutAreRefused) {
    const OutputTable data = dataTable(2);
    TableBuilder b;
    b.addColumn(column("D", 5, 8));
    b.addColumn(column("C", 5, 8));
    b.appendRow();
    EXPECT_THROW(std::move(b).buildBeside(data, data.columns().size()), std::invalid_argument);
}

// Renders through the output manager as a driver does, with the statistics computing columns.
class RenderedParts : public ComputingOutputTest {
protected:
    // One render of `rows` rows of x through a data object; the item's path.
    zor::TextHandle renderX(zor::KxObject* m, zor::KxObject* compiled, int rows, bool intermediate) {
        zor::KxObject* d = dataObject(m);
        double row[1] = {};
        std::vector<MethodArg> add{handle(h("x"), zor::A_nameText), i32(5, zor::A_valueType), address(row, zor::A_valueAddress)};
        EXPECT_EQ(wobmth(d, zor::M_addColumn, add), 0);
        std::vector<MethodArg> none;
        EXPECT_EQ(wobmth(d, zor::M_endColumns, none), 0);
        zor::TextHandle path = nullptr;
        std::vector<MethodArg> dyn;
        std::vector<MethodArg> begin{object(nullptr), object(d, zor::A_dataItem), object(compiled, zor::A_templateRef),
                                     handle(h("QVPlot"), zor::A_nameText), handleOut(&path, zor::A_outputPath),
                                     i32(intermediate ? 1 : 0, zor::A_intermediateOutput), cellsOf(dyn, zor::A_dynamics)};
        EXPECT_EQ(wobmth(m, zor::M_beginOutput, begin), 0);
        for (int i = 0; i < rows; ++i) {
            row[0] = (i * 37) % 1000;
            EXPECT_EQ(wobmth(d, zor::M_addRow, none), 0);
        }
        EXPECT_EQ(wobmth(d, zor::M_endRows, none), 0);
        std::vector<MethodArg> end{begin[0]};
        EXPECT_EQ(wobmth(m, zor::M_endOutput, end), 0);
        return path;
    }
};

// A histogram over many rows: the render's table holds the data's rows once (8 bytes a row here)
// and the bins in rows of their own, not every data row again with the bins' columns beside it.
TEST_F(RenderedParts, AHistogramOverManyRowsHoldsTheDataRowsOnce) {
    constexpr int kRows = 200000;
    zor::KxObject* m = manager();
    zor::KxObject* compiled = compile("define statgraph t;begingraph;layout overlay;Histogram x;endlayout;endgraph;end;");
    ASSERT_NE(compiled, nullptr);
    const zor::TextHandle path = renderX(m, compiled, kRows, true);
    const minihost::output::OutputItem* item = minihost::output::findItem(str(path));
    ASSERT_TRUE(item && item->table);
    const OutputTable& t = *item->table;
    ASSERT_FALSE(t.onePart()) << "the histogram computed its bins";
    EXPECT_EQ(t.rows(), kRows);
    EXPECT_EQ(t.sharedRows()->bytes.size(), static_cast<std::size_t>(kRows) * 8);
    ASSERT_GT(t.computedRows()->rows, 0);
    EXPECT_LT(t.computedRows()->rows, 1000);
    EXPECT_LT(t.computedRows()->bytes.size(), 64u * 1024) << "the bins alone, not a row for every data row";
    EXPECT_GT(t.rowLength(), 8) << "the table's rows are longer than the data's";

    // A render of that item (its computed columns are then data) draws the same record of bins,
    // and every row of x.
    std::vector<MethodArg> dyn;
    std::vector<MethodArg> group{object(compiled, zor::A_templateRef), handle(h("QVPlot"), zor::A_nameText),
                                 handle(path, zor::A_groupData), i32(0, zor::A_intermediateOutput),
                                 cellsOf(dyn, zor::A_dynamics)};
    ASSERT_EQ(wobmth(m, zor::M_renderGroup, group), 0);
    const json g = json::parse(readFile(stepDir() / "graph1.json"));
    EXPECT_EQ(g["data"]["rowCount"], kRows);
    EXPECT_EQ(g["data"]["rows"][999][0], (999 * 37) % 1000);
    EXPECT_EQ(g["plots"][0]["reused"], true);
}

// A procedure reads an intermediate render's table back row by row (a panel merging its cells'
// computed columns does): its table object and the table helper give every row's data values and
// computed values, each part's values padded with its empty ones past its own rows.
TEST_F(RenderedParts, ATableObjectOverTheTwoPartsReadsEveryRowWhole) {
    zor::KxObject* m = manager();
    zor::KxObject* compiled = compile("define statgraph t;begingraph;layout overlay;Histogram x;endlayout;endgraph;end;");
    ASSERT_NE(compiled, nullptr);
    for (const int rows : {3, 40}) {
        const zor::TextHandle path = renderX(m, compiled, rows, true);
        minihost::output::OutputItem* item = minihost::output::findItem(str(path));
        ASSERT_TRUE(item && item->table);
        const OutputTable& t = *item->table;
        ASSERT_FALSE(t.onePart());
        const int64_t bins = t.computedRows()->rows;
        ASSERT_GT(bins, 0);
        ASSERT_EQ(t.rows(), std::max<int64_t>(rows, bins));
        zor::KxObject* table = minihost::output::itemTableObject(*item);
        ASSERT_NE(table, nullptr);
        std::vector<zor::HostColumnRecord*> records;
        for (zor::HostColumnRecord* r = columns(table); r; r = r->next) records.push_back(r);
        ASSERT_EQ(records.size(), t.columns().size());
        zor::KxObject* reader = make("Qmt", "Table_helper");
        std::vector<MethodArg> open{object(table, zor::A_dataItem)};
        ASSERT_EQ(wobmth(reader, zor::M_openTable, open), 0);
        std::vector<MethodArg> none;
        for (int64_t i = 0; i < t.rows(); ++i) {
            ASSERT_EQ(wobmth(reader, zor::M_next, none), 0) << "row " << i;
            for (std::size_t k = 0; k < records.size(); ++k) {
                double v, want;
                std::memcpy(&v, records[k]->currentValue, 8);
                std::memcpy(&want, t.cell(i, k), 8);
                EXPECT_EQ(std::memcmp(&v, &want, 8), 0) << t.columns()[k].name << " row " << i;
                const bool past = i >= (k == 0 ? rows : bins);
                EXPECT_EQ(isMissing(v), past) << t.columns()[k].name << " row " << i;
            }
            double x;
            std::memcpy(&x, records[0]->currentValue, 8);
            if (i < rows) EXPECT_EQ(x, (i * 37) % 1000);
        }
        EXPECT_EQ(wobmth(reader, zor::M_next, none), zor::HOST_END_OF_ITERATION);
        ASSERT_EQ(wobmth(reader, zor::M_closeTable, none), 0);
    }
}

}  // namespace
