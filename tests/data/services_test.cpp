// The observation-read sequence of a module: transfer list, bound areas, the read holder.
#include <cstring>

#include "data_fixture.h"

using namespace minihost;

TEST_F(DataTest, TransferDeliversIntoBoundAreas) {
    write("r.csv", "x,name,y\n1.5,ab,.\n-2,abcdef,3\n");
    zor::DataSet* ds = open("r");
    ASSERT_EQ(svc::xvsele()(ds), 0);
    zor::TransferList* list = nullptr;
    ASSERT_EQ(svc::xvgeti()(ds, 4, &list), 0);
    ASSERT_NE(list->deliver, nullptr);
    struct Row {
        double x;
        char top4[4];
        char shortName[3];
        char longName[9];
        double y;
        char wide[12];  // a number bound to more than 8 bytes: the rest is left alone
    } row{};
    std::memset(row.wide, 'z', sizeof row.wide);
    ASSERT_EQ(svc::xvgetd()(list, 1, 0, &row.x, 8, 8, 0, 0), 0);
    ASSERT_EQ(svc::xvgetd()(list, 1, 0, row.top4, 4, 8, 0, 0), 0);
    ASSERT_EQ(svc::xvgetd()(list, 2, 0, row.shortName, 3, 8, 0, 0), 0);
    ASSERT_EQ(svc::xvgetd()(list, 2, 0, row.longName, 9, 8, 0, 0), 0);
    ASSERT_EQ(svc::xvgetd()(list, 3, 0, &row.y, 8, 8, 0, 0), 0);
    ASSERT_EQ(svc::xvgetd()(list, 1, 0, row.wide, 12, 8, 0, 0), 0);
    EXPECT_TRUE(zor::isNotFound(svc::xvgetd()(list, 4, 0, &row.y, 8, 8, 0, 0)));
    ASSERT_EQ(svc::xvgete()(list), 0);
    ASSERT_EQ(svc::xffile()(ds, 70, nullptr, 0), 0);

    EXPECT_LT(svc::xyvget()(list, 0), 0);  // no observation read yet

    zor::ReadHolder holder{};
    holder.dataSet = ds;
    ASSERT_EQ(svc::xybyget()(&holder), 0);
    ASSERT_EQ(list->deliver(list, 0), 0);  // the list's own routine
    EXPECT_EQ(row.x, 1.5);
    double top = 0;
    std::memcpy(reinterpret_cast<char*>(&top) + 4, row.top4, 4);  // top 4 bytes of the double
    EXPECT_EQ(top, 1.5);
    EXPECT_EQ(std::string(row.shortName, 3), "ab ");
    EXPECT_EQ(std::string(row.longName, 9), "ab       ");
    EXPECT_TRUE(data::isMissing(row.y));
    double wide = 0;
    std::memcpy(&wide, row.wide, 8);
    EXPECT_EQ(wide, 1.5);
    EXPECT_EQ(std::string(row.wide + 8, 4), "zzzz");

    ASSERT_EQ(svc::xybyget()(&holder), 0);
    ASSERT_EQ(svc::xyvget()(list, 0), 0);
    EXPECT_EQ(row.x, -2);
    EXPECT_EQ(std::string(row.shortName, 3), "abc");
    EXPECT_EQ(std::string(row.longName, 9), "abcdef   ");
    EXPECT_EQ(row.y, 3);
    EXPECT_EQ(svc::xybyget()(&holder), 1);
    EXPECT_EQ(svc::xofprc()(&holder, 1), 0);
    ASSERT_EQ(svc::xvgett()(list), 0);
}

TEST_F(DataTest, HandlesEndAtCloseAndAtStepEnd) {
    write("r.csv", "x\n1\n");
    zor::DataSet* a = open("r");
    zor::DataSet* b = open("r");
    zor::TransferList* list = nullptr;
    ASSERT_EQ(svc::xvgeti()(b, 1, &list), 0);
    int32_t count = 0;
    ASSERT_EQ(svc::xvallvr()(a, &count), 0);  // the handle asked about last
    ASSERT_EQ(svc::xoclose()(a, 1), 0);
    EXPECT_LT(svc::xvallvr()(a, &count), 0);
    EXPECT_EQ(svc::xbyinit()(a), 0);
    EXPECT_EQ(svc::xvallvr()(b, &count), 0);
    data::closeStepDataSets();
    EXPECT_LT(svc::xvallvr()(b, &count), 0);
    EXPECT_LT(svc::xyvget()(list, 0), 0);
    zor::ReadHolder holder{};
    holder.dataSet = b;
    EXPECT_LT(svc::xybyget()(&holder), 0);
}

// A file's contents stay loaded while a data set reads them; closing the last one lets them go
// (an annotation data set closed once it is template text gives its memory back before the
// drawing), and the next data set of the file reads it again, as it is now.
TEST_F(DataTest, LastCloseLetsTheFileContentsGo) {
    write("r.csv", "x\n1\n");
    data::OpenDataSet* a = open("r");
    data::OpenDataSet* b = open("r");
    const data::Table* first = &a->table();
    ASSERT_EQ(svc::xoclose()(a, 1), 0);
    write("r.csv", "x\n1\n2\n");
    data::OpenDataSet* c = open("r");  // b still reads the contents: shared, not read again
    EXPECT_EQ(&c->table(), first);
    EXPECT_EQ(c->observationCount(), 1);
    ASSERT_EQ(svc::xoclose()(b, 1), 0);
    EXPECT_EQ(c->observationCount(), 1);  // still readable through c
    ASSERT_EQ(svc::xoclose()(c, 1), 0);
    data::OpenDataSet* d = open("r");
    EXPECT_EQ(d->observationCount(), 2);
    EXPECT_EQ(d->columnView(1).number(1), 2);
}

TEST_F(DataTest, LastDataSetIsRemembered) {
    EXPECT_FALSE(data::lastDataSet());
    data::setLastDataSet(data::canonicalName("lib.Cars"));
    EXPECT_EQ(data::lastDataSet(), "LIB.CARS");
    EXPECT_EQ(data::canonicalName("cars"), "WORK.CARS");
    data::resetProgramRun();
    EXPECT_FALSE(data::lastDataSet());
}

TEST_F(DataTest, ErrorsAreLoggedAs990Messages) {
    try {
        open("absent");
    } catch (const data::DataError& e) {
        data::logError(e);
    }
    auto ids = messageIds();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.back(), "990/4");
    EXPECT_NE(messages().back().text.find("WORK.ABSENT"), std::string::npos) << messages().back().text;
}
