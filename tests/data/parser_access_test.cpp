// The parser's data access served by the data layer.
#include "data_fixture.h"
#include "minihost/parser/data_access.h"

using namespace minihost;

TEST_F(DataTest, ParserOpensDataSetsThroughTheDataLayer) {
    ParserDataAccess* access = parserDataAccess();
    ASSERT_NE(access, nullptr);
    write("p.csv", "a1,a2,a3,name\n1,2,3,x\n4,5,6,y\n");
    minihost::DataSetOptions options;
    // The a1-a2 entry is a numbered range that selects a1 and a2. With name as the third kept
    // variable, the count is 3 and a3 is left out.
    options.keep = {"a1-a2", "name"};
    options.skipRows = 1;
    std::string error;
    zor::DataSet* ds = access->openDataSet("work.P", options, error);
    ASSERT_NE(ds, nullptr) << error;
    EXPECT_EQ(access->variableCount(ds), 3);
    EXPECT_EQ(access->variableName(ds, 3), "name");
    EXPECT_TRUE(access->variableIsNumeric(ds, 2));
    EXPECT_FALSE(access->variableIsNumeric(ds, 3));
    // Lookup ignores case. Variable numbers start at 1, so 0 means not found, as for a3, which is
    // in the file but was not kept.
    EXPECT_EQ(access->findVariable(ds, "A2"), 2);
    EXPECT_EQ(access->findVariable(ds, "a3"), 0);
    EXPECT_EQ(data::findOpen(ds)->observationCount(), 1);

    EXPECT_EQ(access->openDataSet("nosuch", {}, error), nullptr);
    EXPECT_NE(error.find("nosuch.csv: no such file"), std::string::npos) << error;
    // Clearing the options removes the earlier keep list and row skip, so the unknown name in drop
    // is the only thing that can fail.
    options = {};
    options.drop = {"zz"};
    EXPECT_EQ(access->openDataSet("p", options, error), nullptr);
    EXPECT_EQ(error, "variable zz not found");
}

TEST_F(DataTest, ParserDefaultDataSetIsTheLastDataSet) {
    ParserDataAccess* access = parserDataAccess();
    std::string error;
    // With no last data set the result is null and error stays empty. A remembered name whose file
    // is missing also gives null, but with a message, so callers must look at both.
    EXPECT_EQ(access->defaultDataSet(error), nullptr);
    EXPECT_TRUE(error.empty());
    write("p.csv", "a\n1\n");
    data::setLastDataSet("WORK.P");
    zor::DataSet* ds = access->defaultDataSet(error);
    ASSERT_NE(ds, nullptr) << error;
    EXPECT_EQ(data::findOpen(ds)->name(), "WORK.P");
    data::setLastDataSet("WORK.GONE");
    EXPECT_EQ(access->defaultDataSet(error), nullptr);
    EXPECT_NE(error.find("GONE.csv: no such file"), std::string::npos) << error;
}

TEST_F(DataTest, ParserByGroupsReportTheOrderAndStayDefined) {
    write("g.csv", "k,v\n2,1\n1,2\n");
    ParserDataAccess* access = parserDataAccess();
    std::string error;
    zor::DataSet* ds = access->openDataSet("g", {}, error);
    // k falls from 2 to 1, so ascending order breaks at observation 2. The error is only a report:
    // the key stays defined. Key -1 asks for descending order, which 2, 1 satisfies, and the true
    // flag accepts the rows in whatever order they come.
    auto err = access->defineByGroups(ds, {1}, false);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->variable, "k");
    EXPECT_EQ(err->observation, 2);
    EXPECT_EQ(data::findOpen(ds)->byKeys(), std::vector<int32_t>{1});
    EXPECT_FALSE(access->defineByGroups(ds, {-1}, false));
    EXPECT_FALSE(access->defineByGroups(ds, {1}, true));
    EXPECT_TRUE(data::findOpen(ds)->byNotSorted());
}
