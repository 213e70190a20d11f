// A file loaded in a step converts the values of the columns the step's text names; the other
// columns are checked as they are read (type, length, errors) and converted when first read.
// Whatever is deferred, every value read back equals a load that converts everything.
#include <cstring>

#include "data_fixture.h"
#include "minihost/parser/step_text.h"

using namespace minihost;
using data::OpenDataSet;
using data::VarType;

namespace {

class DeferredLoad : public DataTest {
protected:
    void TearDown() override {
        setStepText("", 1);
        DataTest::TearDown();
    }
    // Opens `member` in a program run of its own while `stepText` is the step's text.
    OpenDataSet* openIn(const std::string& stepText, const std::string& member) {
        data::closeStepDataSets();
        data::resetProgramRun();
        data::defineLibrary("WORK", dir_);
        setStepText(stepText, 1, "QVPLOT");
        return open(member);
    }
    static std::vector<bool> deferred(const OpenDataSet* ds) {
        std::vector<bool> out;
        for (const auto& c : ds->table().columns) out.push_back(c.deferred);
        return out;
    }
    // Every variable as (type, length, values as text), read through column().
    static std::vector<std::string> contents(const OpenDataSet* ds) {
        std::vector<std::string> out;
        for (int32_t v = 1; v <= ds->variableCount(); ++v) {
            const auto& c = ds->column(v);
            std::string s = std::to_string(static_cast<int>(c.type)) + "/" + std::to_string(c.length) + ":";
            for (size_t r = 0; r < ds->table().rows; ++r) {
                if (c.numeric()) {
                    uint64_t bits;
                    const double x = c.number(r);
                    std::memcpy(&bits, &x, 8);
                    s += std::to_string(bits) + " ";
                } else {
                    s += std::string(c.text(r)) + "|";
                }
            }
            out.push_back(s);
        }
        return out;
    }
};

const char* kCars =
    "Make,Price,Weight,Code,b,g\n"
    "Audi,30000,1.5e3,01,1,a\n"
    "BMW,,.,X,1,b\n"
    "\"Chevy, Inc\",12.5,-7,3,2,a\n";

struct Case {
    const char* stepText;
    std::vector<bool> deferred;  // Make Price Weight Code b g
};

TEST_F(DeferredLoad, ColumnsTheStepDoesNotNameAreConvertedWhenFirstRead) {
    write("cars.csv", kCars);
    const std::vector<std::string> whole = contents(openIn("", "cars"));
    const Case cases[] = {
        {"", {false, false, false, false, false, false}},  // no step text: everything
        {" data=cars; scatter x=price y=weight; run;", {true, false, false, true, true, true}},
        {" data=cars; by b; vbar MAKE / response=Code;", {false, true, true, false, false, true}},
        {" data=cars(keep=g); xprice=weight_;", {true, true, true, true, true, false}},  // whole names only
    };
    for (const Case& c : cases) {
        OpenDataSet* ds = openIn(c.stepText, "cars");
        EXPECT_EQ(deferred(ds), c.deferred) << c.stepText;
        EXPECT_EQ(ds->columnInfo(1).type, VarType::Character) << "types are known while deferred";
        EXPECT_EQ(ds->columnInfo(1).length, 10);
        EXPECT_EQ(ds->columnInfo(4).type, VarType::Character) << "character after numeric rows";
        EXPECT_EQ(contents(ds), whole) << c.stepText;
        EXPECT_EQ(deferred(ds), std::vector<bool>(6, false)) << "read once, converted for good";
    }
}

TEST_F(DeferredLoad, BindingAVariableConvertsItsValues) {
    write("cars.csv", kCars);
    OpenDataSet* ds = openIn(" x=Make;", "cars");
    ASSERT_TRUE(ds->table().columns[2].deferred);
    const std::vector<double> weight = readNumbers(ds, 3);
    ASSERT_EQ(weight.size(), 3u);
    EXPECT_EQ(weight[0], 1500.0);
    EXPECT_EQ(weight[2], -7.0);
}

TEST_F(DeferredLoad, ByGroupsOnADeferredVariable) {
    write("cars.csv", kCars);
    OpenDataSet* ds = openIn(" x=Make;", "cars");
    ds->defineBy({5}, false, true);
    EXPECT_EQ(ds->groupCount(), 2);
}

TEST_F(DeferredLoad, ErrorsInColumnsNotNamedAreFoundWhenTheFileLoads) {
    write("bad.csv", "a,n\n1,2\n3,oops\n");
    write("bad.json", R"({"variables": [{"name": "n", "type": "num"}]})");
    setStepText(" x=a;", 1, "QVPLOT");
    EXPECT_THROW(open("bad"), data::DataError);
    write("long.csv", "a,t\n1,x\n2," + std::string(40000, 'y') + "\n");
    EXPECT_THROW(open("long"), data::DataError);
}

TEST_F(DeferredLoad, ShortNumericsAndDatesConvertAsAWholeLoadDoes) {
    write("s.csv", "x,when,other\n0.1,2024-01-31,5\n2.7,2023-12-01,6\n");
    write("s.json", R"({"variables": [{"name": "x", "length": 4}, {"name": "when", "format": "date9."}]})");
    const std::vector<std::string> whole = contents(openIn("", "s"));
    OpenDataSet* ds = openIn(" y=other;", "s");
    EXPECT_EQ(deferred(ds), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(ds->columnInfo(1).length, 4);
    EXPECT_EQ(contents(ds), whole);
}

}  // namespace
