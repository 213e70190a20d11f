// The ID sets of attribute-map data sets and the BY-variable presence check, called from the
// module side inside an open minihost step on data sets of a temporary WORK library.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/attr_maps.h"
#include "common/procedure_state.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/module_globals.h"
#include "host/services.h"
#include "minihost/data/data_sets.h"
#include "minihost/objects/kx_layer.h"
#include "minihost/supervisor/host.h"

namespace zor {
namespace {

// Runs the ID-set and BY-variable calls inside an open minihost step, on data sets that are
// written as CSV files into a temporary directory bound to WORK. An ID test writes its data with
// dataSet(), makes an empty collection with map(), hands both to initAttrMapIDLookup and reads the
// result back with keys(). The BY tests need no collection: byGroups() declares BY variables on
// one data set and checkForByVars looks for them in another. IdSets and ByVariables are two names
// for this one fixture, so a change to its set-up or teardown order affects both groups.
class HostStep : public ::testing::Test {
protected:
    void SetUp() override {
        minihost::beginProgramRun({}, {});
        minihost::beginStep(1, "QVPLOT");
        minihost::objects::beginStep();
        // The module-side calls reach the host through this pointer, so it is set once the run and
        // step are open, and TearDown clears it.
        v_global_gcb_anchor = minihost::controlBlock();
        // The process id keeps two test programs running at once apart. Tests within one process
        // share the path, so TearDown has to empty it for the next.
        dir_ = std::filesystem::temp_directory_path() / ("zor_attrmaps_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        minihost::data::resetProgramRun();
        minihost::data::defineLibrary("WORK", dir_);
        std::memset(&state_, 0, sizeof state_);
    }
    void TearDown() override {
        // Closing goes from the inside out: data sets, object layer, step, run. The open checks
        // let this also work after a set-up that stopped halfway.
        minihost::data::closeStepDataSets();
        minihost::data::resetProgramRun();
        if (minihost::objects::stepOpen()) minihost::objects::endStep();
        if (minihost::stepOpen()) minihost::endStep();
        if (minihost::programRunOpen()) minihost::endProgramRun();
        v_global_gcb_anchor = nullptr;
        std::filesystem::remove_all(dir_);
    }

    DataSet* dataSet(const std::string& name, const std::string& csv) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before openDataSet reads it.
        std::ofstream(dir_ / (name + ".csv"), std::ios::binary) << csv;
        return static_cast<DataSet*>(minihost::data::openDataSet(name, std::string_view{}));
    }
    KxObject* map() {
        MethodArg cells[] = {argText(A_packageName, "collection"), argText(A_className, "associativearray"),
                             argObjectOut(A_createdObject)};
        EXPECT_EQ(kxCall(xobgscm(), M_create, cells), 0);
        return cellObject(cells[2]);
    }
    static std::vector<std::string> keys(KxObject* set) {
        std::vector<std::string> out;
        MethodArg countCell[] = {argIntOut(A_elementCount)};
        kxGetAttributes(set, countCell);
        MethodArg make[] = {argObjectOut(0)};
        kxCall(set, M_iterator, make);
        KxObject* iterator = cellObject(make[0]);
        // The iterator is read before it is moved, so a new one already stands on its first entry.
        // The element count alone ends the loop.
        for (int32_t i = 0; i < cellInt(countCell[0]); ++i) {
            MethodArg entry[] = {argHandleOut(A_currentKey), argIntOut(A_currentValue)};
            kxGetAttributes(iterator, entry);
            EXPECT_EQ(cellInt(entry[1]), 1);
            const char* p = nullptr;
            int32_t n = 0;
            qmtgstr(nullptr, cellHandle(entry[0]), &p, &n);
            out.emplace_back(p ? p : "", static_cast<size_t>(n));
            kxCall(iterator, M_next);
        }
        kxRelease(iterator);
        return out;
    }
    // Keys are variable numbers counted from 1, and a negative number asks for descending order.
    // The vector is taken by value because xbydef is given a writable pointer.
    static void byGroups(DataSet* ds, std::vector<int32_t> keys) {
        ASSERT_EQ(xbyinit(ds), 1);
        xbydef(ds, static_cast<int32_t>(keys.size()), keys.data());
    }

    std::filesystem::path dir_;
    ProcedureState state_;
};

using IdSets = HostStep;

TEST_F(IdSets, KeepLetterCaseAndLeadingBlanksAndSkipBlankIds) {
    // The header "iD" shows that the column is found whatever its case. Of the five rows, the
    // fourth has a blank ID and the fifth repeats "a", which leaves three entries in the order
    // first met.
    DataSet* ds = dataSet("ids", "Value,iD\n1,a\n2,A\n3,\" a\"\n4,\n5,a\n");
    KxObject* set = map();
    EXPECT_GE(initAttrMapIDLookup(xobgscm(), ds, &state_, set), 0);
    EXPECT_EQ(keys(set), (std::vector<std::string>{"a", "A", " a"}));
}

TEST_F(IdSets, WithoutAnIdColumnGiveOneAndStayEmpty) {
    // IDX begins with ID but must not be taken for it, so the result is 1 and the set stays empty.
    DataSet* ds = dataSet("noid", "IDX,VALUE\na,1\n");
    KxObject* set = map();
    EXPECT_EQ(initAttrMapIDLookup(xobgscm(), ds, &state_, set), 1);
    EXPECT_TRUE(keys(set).empty());
}

TEST_F(IdSets, LeaveTheDataSetAtItsFirstObservation) {
    DataSet* ds = dataSet("again", "ID,VALUE\nfirst,1\nsecond,2\n");
    KxObject* set = map();
    initAttrMapIDLookup(xobgscm(), ds, &state_, set);
    int32_t count = 0;
    ASSERT_EQ(xvallvr(ds, &count), 0);
    TransferList* transfer = nullptr;
    xvsele(ds);
    xvgeti(ds, count, &transfer);
    char id[6] = {};
    // Variable 1 is ID. Five bytes are exactly the length of "first", so a read that began at the
    // second observation would not compare equal.
    xvgetd(transfer, 1, 0, id, 5, 8, 0, 0);
    xvgete(transfer);
    ReadHolder holder{};
    holder.dataSet = ds;
    ASSERT_EQ(xybyget(&holder), 0);
    xyvget(transfer, 0);
    EXPECT_EQ(std::string(id, 5), "first");
}

TEST_F(IdSets, OfAnEmptyDataSetStayEmpty) {
    DataSet* ds = dataSet("emptyids", "ID,VALUE\n");
    KxObject* set = map();
    EXPECT_GE(initAttrMapIDLookup(xobgscm(), ds, &state_, set), 0);
    EXPECT_TRUE(keys(set).empty());
}

using ByVariables = HostStep;

TEST_F(ByVariables, AreFoundByNameInTheOtherDataSet) {
    DataSet* first = dataSet("first", "A,B,C\n1,2,3\n");
    DataSet* both = dataSet("both", "b,x,a\n1,2,3\n");
    DataSet* onlyA = dataSet("onlya", "A,C\n1,2\n");
    EXPECT_EQ(checkForByVars(first, onlyA), 1);  // no BY variables yet
    // Variables 1 and 2 are A and B. The second data set holds them in lower case and in another
    // order and still passes; the third lacks B and gives 0.
    byGroups(first, {1, 2});
    EXPECT_EQ(checkForByVars(first, both), 1);
    EXPECT_EQ(checkForByVars(first, onlyA), 0);
}

TEST_F(ByVariables, DescendingKeysAreLookedUpByTheirVariable) {
    DataSet* first = dataSet("desc", "A,B,C\n1,2,3\n");
    DataSet* other = dataSet("other", "C\n1\n");
    // The number -3 stands for variable 3, C, in descending order; the sign must be dropped before
    // the name is looked up.
    byGroups(first, {-3});
    EXPECT_EQ(checkForByVars(first, other), 1);
}

}  // namespace
}  // namespace zor
