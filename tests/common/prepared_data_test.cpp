// Prepared data columns bound to a minihost data set, and the sort and format tests.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/prepared_data.h"
#include "common_fixture.h"
#include "minihost/data/data_sets.h"
#include "minihost/output/manager.h"

namespace zor::commontest {
namespace {

// Gives each test a folder holding two small data sets: "people", with a declared sort order and
// one format, and "plain", with neither. Variables are numbered from 1 in file order, so in
// "people" name is 1, height is 2 and weight is 3.
class PreparedData : public HostStep {
protected:
    void SetUp() override {
        HostStep::SetUp();
        // The process id in the folder name keeps test programs that run at the same time out of
        // each other's files.
        dir_ = std::filesystem::temp_directory_path() / ("zor_prepared_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        minihost::data::resetProgramRun();
        minihost::data::defineLibrary("WORK", dir_);
        write("people.csv", "name,height,weight\nAnn,1.6,60\nBob,1.8,80\nCid,1.7,70\n");
        // The order is only declared here: the weights in the rows run 60, 80, 70. A test that
        // finds the data sorted by weight therefore relies on this entry and not on the values.
        write("people.json", R"({"variables": [{"name": "height", "format": "F5.2"}], "sortedBy": ["-weight", "name"]})");
        write("plain.csv", "a,b\n1,2\n");
    }
    // Data sets are closed before the folder is removed, so no file is still open when it is
    // deleted.
    void TearDown() override {
        minihost::data::closeStepDataSets();
        minihost::data::resetProgramRun();
        HostStep::TearDown();
        std::filesystem::remove_all(dir_);
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file, so it can be opened by name straight away.
    void write(const std::string& file, const std::string& text) {
        std::ofstream(dir_ / file, std::ios::binary) << text;
    }
    DataSet* open(const std::string& name) {
        return static_cast<DataSet*>(minihost::data::openDataSet(name, std::string_view{}));
    }
    // Adds the values one call at a time, keeping their order. An empty argument gives an empty
    // list object and not a null pointer, which the class format test uses.
    KxObject* intList(std::initializer_list<int32_t> values) {
        KxObject* list = create("collection", "list");
        for (int32_t v : values) {
            MethodArg add[] = {argInt(0, v)};
            kxCall(list, M_add, add);
        }
        return list;
    }
    std::filesystem::path dir_;
};

// Only the leading key counts. Weight (3) is first and descending, and still answers 1; name (1)
// is a sort key but second, so it answers 0; height (2) is no key at all.
TEST_F(PreparedData, GroupSortedOnlyForTheFirstSortKeyInEitherDirection) {
    ProcedureState* state = newState();
    state->inputDataSet = open("people");
    EXPECT_EQ(isGroupSorted(state, 3), 1);  // -weight
    EXPECT_EQ(isGroupSorted(state, 1), 0);  // second key
    EXPECT_EQ(isGroupSorted(state, 2), 0);
    state->inputDataSet = open("plain");
    EXPECT_EQ(isGroupSorted(state, 1), 0);
}

// Height (2) is the one variable with a format. The list {1, 3} therefore gives 0, {1, 2} gives 1
// through its second entry, and an empty list gives 0.
TEST_F(PreparedData, ClassFormattedWhenSomeClassVariableHasAFormat) {
    ProcedureState* state = newState();
    state->inputDataSet = open("people");
    state->classVars = intList({1, 3});
    EXPECT_EQ(isClassFormatted(state), 0);
    state->classVars = intList({1, 2});
    EXPECT_EQ(isClassFormatted(state), 1);
    state->classVars = intList({});
    EXPECT_EQ(isClassFormatted(state), 0);
}

// Values travel in two steps: xybyget reads an observation, then deliver moves the bound variables
// into the data object's row buffer, where M_getColumn finds them.
TEST_F(PreparedData, ObservationsLandInTheRowBufferOfTheDataObject) {
    ProcedureState* state = newState();
    state->inputDataSet = open("people");
    state->columnVarNums = intList({3, 2});
    minihost::output::registerOutputClasses();
    state->dataObject = create("qmt", "data");
    // Same order as columnVarNums, so column 1 of the data object is weight and column 2 is
    // height, the reverse of their order in the file.
    for (int32_t v : {3, 2}) {
        VariableInfo* info = nullptr;
        ASSERT_EQ(xvname(state->inputDataSet, v, &info), 0);
        MethodArg add[] = {argAddress(A_variableInfo, info)};
        ASSERT_EQ(kxCall(state->dataObject, M_addColumn, add), 0);
    }
    TransferList* list = setupDataIDColumns(state->inputDataSet, state->dataObject, state, kBindDataColumns);
    ASSERT_NE(list, nullptr);

    // Reads a column of the current row through the address the data object hands out. The next
    // deliver replaces the row, so the result is returned as a copy.
    auto valueOf = [&](int32_t column) {
        MethodArg get[] = {argInt(A_columnNumber, column), argAddressOut(A_valueAddress)};
        EXPECT_EQ(kxCall(state->dataObject, M_getColumn, get), 0);
        double v = 0;
        std::memcpy(&v, cellAddress(get[1]), sizeof v);
        return v;
    };
    ReadHolder holder{};
    holder.dataSet = state->inputDataSet;
    std::vector<std::pair<double, double>> rows;
    // A nonzero return ends the loop. Both values are taken right after deliver, before the next
    // observation overwrites them.
    while (xybyget(&holder) == 0) {
        list->deliver(list, 0);
        rows.emplace_back(valueOf(1), valueOf(2));
    }
    const std::vector<std::pair<double, double>> expected = {{60, 1.6}, {80, 1.8}, {70, 1.7}};
    EXPECT_EQ(rows, expected);
}

}  // namespace
}  // namespace zor::commontest

namespace zor::commontest {
namespace {

// Tag numbers follow first appearance and not sort order: B is met before A, so B is 1 and A is 2.
// A value met again gets its old number, and each class variable counts on its own.
TEST_F(PreparedData, TagColumnsNumberClassValuesInTheOrderFirstMet) {
    write("classes.csv", "id,grp,size\n1,B,10\n2,A,20\n3,B,30\n4,C,10\n");
    minihost::output::registerOutputClasses();
    ProcedureState* state = newState();
    state->inputDataSet = open("classes");
    state->classVars = intList({2, 3});
    state->dataObject = create("qmt", "data");
    state->outputManager = create("qmt", "manager");

    DataSet* tagged = addTagColumns(state, 2);
    ASSERT_NE(tagged, nullptr);
    ASSERT_NE(state->classFmtIndexVars, nullptr);
    // One index variable is expected for each of the two class variables.
    MethodArg n[] = {argIntOut(A_elementCount)};
    kxGetAttributes(state->classFmtIndexVars, n);
    ASSERT_EQ(cellInt(n[0]), 2);

    // Looks up the variable number stored at the given position, counted from 1, then reads that
    // variable from every observation of the tagged data set.
    auto column = [&](int32_t position) {
        MethodArg get[] = {argInt(0, position), argIntOut(0)};
        kxCall(state->classFmtIndexVars, M_get, get);
        TransferList* list = nullptr;
        xvgeti(tagged, 1, &list);
        double value = 0;
        // The list keeps the address of value, and each deliver writes there. So value must
        // outlive the read loop and be saved on each pass.
        xvgetd(list, cellInt(get[1]), 0, &value, 8, 8, 0, 0);
        xvgete(list);
        // Each call needs a pass from the first observation: column(2) reads all four rows after
        // column(1) has already reached the end.
        xopnt2(tagged);
        ReadHolder holder{};
        holder.dataSet = tagged;
        std::vector<double> values;
        while (xybyget(&holder) == 0) {
            list->deliver(list, 0);
            values.push_back(value);
        }
        return values;
    };
    EXPECT_EQ(column(1), (std::vector<double>{1, 2, 1, 3}));  // B, A, B, C
    EXPECT_EQ(column(2), (std::vector<double>{1, 2, 3, 1}));  // 10, 20, 30, 10
}

}  // namespace
}  // namespace zor::commontest
