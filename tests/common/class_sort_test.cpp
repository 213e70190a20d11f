// Sorting into work data sets through minihost: sortData by one or two keys, and sortClassData
// over the kinds of class sort, checked by the rows read back, the work data set's name, the BY
// groups and the recorded sort order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/class_sort.h"
#include "common/kx_calls.h"
#include "common_fixture.h"
#include "minihost/data/data_sets.h"
#include "minihost/output/manager.h"

namespace zor::commontest {
namespace {

// Variables of the data set: 1 id, 2 by, 3 grp, 4 size.
constexpr int32_t kId = 1, kBy = 2, kGrp = 3, kSize = 4;

class ClassSort : public HostStep {
protected:
    void SetUp() override {
        HostStep::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("zor_classsort_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        minihost::data::resetProgramRun();
        minihost::data::defineLibrary("WORK", dir_);
        std::ofstream(dir_ / "rows.csv", std::ios::binary)
            << "id,by,grp,size\n1,2,B,10\n2,1,A,20\n3,2,A,30\n4,1,C,10\n5,2,B,5\n6,1,A,40\n";
        minihost::output::registerOutputClasses();
        state_ = newState();
        state_->inputDataSet = static_cast<DataSet*>(minihost::data::openDataSet("rows", std::string_view{}));
        state_->dataObject = create("qmt", "data");
        state_->outputManager = create("qmt", "manager");
    }
    void TearDown() override {
        minihost::data::closeStepDataSets();
        minihost::data::resetProgramRun();
        HostStep::TearDown();
        std::filesystem::remove_all(dir_);
    }
    KxObject* intList(std::initializer_list<int32_t> values) {
        KxObject* list = create("collection", "list");
        for (int32_t v : values) kx::listAddInt(list, v);
        return list;
    }
    // The ids of the rows in the order the data set delivers them.
    static std::vector<int32_t> ids(DataSet* dataSet) {
        TransferList* list = nullptr;
        xvgeti(dataSet, 1, &list);
        double value = 0;
        xvgetd(list, kId, 0, &value, 8, 8, 0, 0);
        xvgete(list);
        xopnt2(dataSet);
        ReadHolder holder{};
        holder.dataSet = dataSet;
        std::vector<int32_t> out;
        while (xybyget(&holder) == 0) {
            list->deliver(list, 0);
            out.push_back(static_cast<int32_t>(value));
        }
        return out;
    }
    static std::string nameOf(DataSet* dataSet) { return minihost::data::findOpen(dataSet)->name(); }
    std::vector<int32_t> recordedOrder() const {
        return std::vector<int32_t>(state_->sortInfo.keys, state_->sortInfo.keys + state_->sortInfo.keyCount);
    }

    std::filesystem::path dir_;
    ProcedureState* state_ = nullptr;
};

TEST_F(ClassSort, SortDataByOneOrTwoKeysEitherWay) {
    struct Case {
        int32_t key1, key2, descending;
        std::vector<int32_t> ids;
    } cases[] = {
        {kSize, 0, 0, {5, 1, 4, 2, 3, 6}},
        {kSize, 0, 1, {6, 3, 2, 1, 4, 5}},
        {kBy, kSize, 0, {4, 2, 6, 5, 1, 3}},
        {kBy, kSize, 1, {3, 1, 5, 6, 2, 4}},
    };
    for (const Case& c : cases) {
        DataSet* sorted = sortData(state_->inputDataSet, c.key1, c.key2, c.descending);
        ASSERT_NE(sorted, nullptr);
        EXPECT_EQ(nameOf(sorted), "_QVSRT4_");
        EXPECT_EQ(ids(sorted), c.ids) << c.key1 << "," << c.key2 << "," << c.descending;
        xoclose(sorted, kCloseDataSet);
    }
}

TEST_F(ClassSort, ClassSortKindsNameTheirWorkDataSetsAndRecordTheirOrder) {
    struct Case {
        const char* what;
        int32_t type;
        std::vector<int32_t> keys;
        int32_t sortMode;                  // panelSortMode
        std::vector<int32_t> sortOptions;  // panelSortOptions, empty: none
        std::string name;
        std::vector<int32_t> ids;
        std::vector<int32_t> recorded;     // sortInfo keys, empty: not recorded
    } cases[] = {
        {"sort only", kClassSortOnly, {kBy}, 0, {}, "_QVSORT_", {2, 6, 4, 3, 5, 1}, {}},
        {"by groups", kClassSortByGroups, {kBy}, 0, {}, "_QVSORT_", {2, 6, 4, 3, 5, 1}, {kBy, kGrp, kSize}},
        {"descending BY key", kClassSortByGroups, {-kBy}, 0, {}, "_QVSORT_", {3, 5, 1, 2, 6, 4}, {-kBy, kGrp, kSize}},
        {"no keys", kClassSortByGroups, {}, 0, {}, "_QVSORT_", {2, 3, 6, 5, 1, 4}, {kGrp, kSize}},
        // SORT= descending (option 4) on the second class variable, in force only with a sort mode.
        {"descending class", kClassSortByGroups, {kBy}, 1, {0, 4}, "_QVSORT_", {6, 2, 4, 3, 1, 5}, {kBy, kGrp, kSize}},
        {"descending class without mode", kClassSortByGroups, {kBy}, 0, {0, 4}, "_QVSORT_", {2, 6, 4, 3, 5, 1},
         {kBy, kGrp, kSize}},
        {"descending class, no keys", kClassSortByGroups, {}, 1, {4, 0}, "_QVSORT_", {4, 5, 1, 2, 3, 6}, {kGrp, kSize}},
        {"other positive kind", 3, {kBy}, 0, {}, "_QVSRT2_", {2, 6, 4, 3, 5, 1}, {kBy, kGrp, kSize}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state_->classVars = intList({kGrp, kSize});
        state_->classFmtIndexVars = nullptr;
        state_->panelSortMode = c.sortMode;
        state_->panelSortOptions = nullptr;
        if (!c.sortOptions.empty()) {
            state_->panelSortOptions = create("collection", "list");
            for (int32_t o : c.sortOptions) kx::listAddInt(state_->panelSortOptions, o);
        }
        state_->sortInfo = SortInfo{};
        DataSet* sorted = sortClassData(state_, c.keys.data(), static_cast<int32_t>(c.keys.size()), c.type);
        ASSERT_NE(sorted, nullptr);
        EXPECT_EQ(nameOf(sorted), c.name);
        EXPECT_EQ(ids(sorted), c.ids);
        EXPECT_EQ(recordedOrder(), c.recorded);
        xoclose(sorted, kCloseDataSet);
    }
}

TEST_F(ClassSort, TagColumnsOrderByTheFirstMetValuesAndBackTheSecondSort) {
    state_->classVars = intList({kGrp, kSize});
    const int32_t keys[] = {kBy};
    DataSet* tagged = sortClassData(state_, keys, 1, kClassSortAddTags);
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(nameOf(tagged), "_QVSRT2_");
    ASSERT_EQ(kx::elementCount(state_->classFmtIndexVars), 2);
    // grp numbered B=1, A=2, C=3 and size 10=1, 20=2, 30=3, 5=4, 40=5, in the order first met.
    EXPECT_EQ(ids(tagged), (std::vector<int32_t>{2, 6, 4, 1, 5, 3}));
    const int32_t tag1 = kx::listInt(state_->classFmtIndexVars, 1), tag2 = kx::listInt(state_->classFmtIndexVars, 2);
    EXPECT_EQ(recordedOrder(), (std::vector<int32_t>{kBy, tag1, tag2}));

    // By the tag columns, the first descending when the panels are ordered by a descending
    // statistic (option 8, 10 or 12).
    state_->inputDataSet = tagged;
    state_->panelSortOptions = intList({10});
    DataSet* byTags = sortClassData(state_, keys, 1, kClassSortByTags);
    ASSERT_NE(byTags, nullptr);
    EXPECT_EQ(nameOf(byTags), "_QVSRT3_");
    EXPECT_EQ(ids(byTags), (std::vector<int32_t>{4, 2, 6, 3, 1, 5}));
    EXPECT_EQ(recordedOrder(), (std::vector<int32_t>{kBy, tag1, tag2}));
}

TEST_F(ClassSort, FailuresAnswerNull) {
    state_->classVars = intList({kGrp});
    const int32_t keys[] = {kBy};
    EXPECT_EQ(sortClassData(state_, nullptr, 1, kClassSortByGroups), nullptr);
    EXPECT_EQ(sortClassData(state_, keys, -1, kClassSortByGroups), nullptr);
    // A key the data set does not have: the host's sort fails and its status is logged.
    const int32_t missing[] = {99};
    const std::size_t before = minihost::messages().size();
    EXPECT_EQ(sortClassData(state_, missing, 1, kClassSortByGroups), nullptr);
    EXPECT_GT(minihost::messages().size(), before);
    EXPECT_EQ(state_->sortInfo.keys, nullptr);
}

}  // namespace
}  // namespace zor::commontest
