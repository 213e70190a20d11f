// Driver pieces both procedures share: the PAD= writer over a procedure's cells, the dynamic
// values within their capacity, the graph description and the named data object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/driver_support.h"
#include "common/template_text.h"
#include "common_fixture.h"
#include "minihost/output/manager.h"

namespace zor::commontest {
namespace {

using DriverSupport = HostStep;

// A statement with 20 cells, all not given.
struct Statement {
    // The node points into this vector, so it must not be resized, and a copied Statement would
    // still point at the cells of the first.
    std::vector<OptionCell> cells = std::vector<OptionCell>(20);
    StatementNode node{};
    Statement() {
        node.cells = cells.data();
        node.cellCount = static_cast<int32_t>(cells.size());
    }
    void number(int k, double value) {
        cells[k].kind = OPTION_NUMBER;
        cells[k].value.number = value;
    }
};

TEST_F(DriverSupport, PadIsWrittenFromTheCallersCells) {
    // The overall pad is in cell 8 with its unit in 13, and the sides start at cell 9: left 9, top
    // 11, bottom 12. A unit lies five cells after its value, so the top's is in 16 and the
    // bottom's in 17. Unit 1 prints px, 3 cm and 6 pt; without a unit the number stands alone.
    const PadCells cells{8, 13, 9};
    struct Case {
        std::vector<std::pair<int, double>> given;
        std::string text;
    } cases[] = {
        {{}, ""},
        {{{8, 5}, {13, 1}}, " pad=5px"},
        {{{8, 0.5}}, " pad=0.5"},
        {{{9, 1}, {11, 2}, {16, 3}}, " pad=( left=1 top=2cm)"},
        {{{12, 4}, {17, 6}}, " pad=( bottom=4pt)"},
    };
    for (const Case& c : cases) {
        // A new statement and stream for each case keep earlier cells and text out of the
        // comparison.
        Statement s;
        for (auto [k, v] : c.given) s.number(k, v);
        KxObject* out = memoryStream();
        writePad(out, &s.node, cells);
        EXPECT_EQ(textOf(out), c.text);
        kxRelease(out);
    }
}

TEST_F(DriverSupport, DynamicValuesStopAtTheirCapacity) {
    DynamicEntry cells[2];
    DynamicValues values{cells, 2};
    values.addNumber("_a_", 1.5);
    values.addText("_b_", textHandle("x"));
    // The third value finds both entries taken and is dropped without an error, leaving the count
    // at 2.
    values.addNumber("_c_", 3);
    EXPECT_EQ(values.count, 2);
    EXPECT_EQ(handleText(cellHandle(cells[0].name)), "_a_");
    EXPECT_EQ(cells[0].value.id, A_itemValue);
    EXPECT_EQ(cellDouble(cells[0].value), 1.5);
    EXPECT_EQ(handleText(cellHandle(cells[1].value)), "x");
    const MethodArg whole = values.cell();
    EXPECT_EQ(whole.id, A_dynamics);
    // The entries are passed on as a flat run of cells, a name and a value each, so two entries
    // make four.
    EXPECT_EQ(cellCount(whole), 4);
}

TEST_F(DriverSupport, DescriptionFromTheOptionOrTheCatalogue) {
    OptionCell absent{};
    EXPECT_EQ(handleText(templateDescription(absent, 854, 59)), catalogueText(854, 59, 40));
    OptionCell given{};
    given.kind = OPTION_TEXT;
    given.data = const_cast<char*>("Sales");
    // The option's text is measured by this count, here the five letters of Sales.
    given.value.count = 5;
    EXPECT_EQ(handleText(templateDescription(given, 854, 59)), "Sales");
}

TEST_F(DriverSupport, ManagerStateIsSavedAndTheDataObjectNamedByTheCatalogue) {
    // Registered first so that the output manager's class can be created.
    minihost::output::registerOutputClasses();
    // Starting from -1 shows that the saved state of 0 was really written by the call.
    int32_t saved = -1;
    KxObject* manager = createOutputManager(root(), &saved);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(saved, 0);
    MethodArg state[] = {argFlagOut(A_managerState)};
    kxGetAttributes(manager, state);
    // Creating the manager switches its state on, after the old value has been saved for
    // restoreManagerState to put back.
    EXPECT_EQ(cellFlag(state[0]), 1);
    EXPECT_NE(createNamedDataObject(manager, 854, 58), nullptr);
    restoreManagerState(manager, saved);
    kxGetAttributes(manager, state);
    EXPECT_EQ(cellFlag(state[0]), 0);
}

}  // namespace
}  // namespace zor::commontest
