// A file loaded in a step converts the values of the columns the step's text names; the other
// columns are checked as they are read (type, length, errors) and converted when first read.
// Whatever is deferred, every value read back equals a load that converts everything.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>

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
    static std::vector<std::string> contents(OpenDataSet* ds) {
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

// A file that changes between its first read and the read of its deferred columns is refused
// with a message naming it and what changed; the columns stay without values, marked failed, and
// every later read of them fails the same way (never a read of a column that holds nothing). The
// columns read the first time stay readable.
TEST_F(DeferredLoad, AFileThatChangedIsRefusedAndItsColumnsStayFailed) {
    const std::string first = "g,x\na,1\nb,2\nc,3\n";
    struct Case {
        const char* label;
        std::function<void(const std::filesystem::path&)> change;
        const char* said;  // in the reason
    } cases[] = {
        {"Replaced", [&](const std::filesystem::path& f) {
             std::ofstream(f.string() + ".new") << "g,x\nz,9\ny,8\nx,7\n";  // the same size
             std::filesystem::rename(f.string() + ".new", f);
         }, "it was replaced by another file"},
        {"Grown", [](const std::filesystem::path& f) { std::ofstream(f, std::ios::app) << "d,4\n"; },
         "its size changed from 16 to 20 bytes"},
        {"WrittenInPlace", [](const std::filesystem::path& f) {
             std::fstream(f, std::ios::in | std::ios::out) << "g,x\nq";
             // The time of change moves on even where the clock is coarse.
             struct stat st {};
             ::stat(f.c_str(), &st);
             const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 5, st.st_mtim.tv_nsec}};
             ::utimensat(AT_FDCWD, f.c_str(), times, 0);
         }, "it was written to after it was read"},
        {"FewerRowsInPlace", [](const std::filesystem::path& f) { std::ofstream(f) << "g,x\na,1\n"; },
         "its size changed from 16 to 8 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        write("t.csv", first);
        OpenDataSet* ds = openIn(" x=x;", "t");
        ASSERT_EQ(deferred(ds), (std::vector<bool>{true, false}));
        c.change(dir_ / "t.csv");
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                ds->column(1);
                ADD_FAILURE() << "read a changed file";
            } catch (const data::DataError& e) {
                EXPECT_EQ(e.number(), 4);
                const std::string why = e.what();
                EXPECT_NE(why.find((dir_ / "t.csv").string()), std::string::npos) << why;
                EXPECT_NE(why.find("the file changed while the program ran: " + std::string(c.said)), std::string::npos)
                    << why;
            }
        }
        EXPECT_TRUE(ds->table().columns[0].deferred);
        EXPECT_TRUE(ds->table().columns[0].loadFailure);
        EXPECT_FALSE(ds->loadedView(1)) << "a failed column is never readable";
        EXPECT_THROW(ds->defineBy({1}, false, true), data::DataError);
        EXPECT_TRUE(ds->byKeys().empty()) << "no BY groups half defined";
        EXPECT_EQ(readNumbers(ds, 2), (std::vector<double>{1, 2, 3})) << "the columns read first stay";
    }
}

// A sorted copy reads its columns through the source: a source column whose load failed fails
// the copy's read too, every time.
TEST_F(DeferredLoad, ASortedCopyOfAChangedFileFailsItsReads) {
    write("t.csv", "g,x\nb,1\na,2\nc,3\n");
    OpenDataSet* ds = openIn(" x=x;", "t");
    OpenDataSet* sorted = data::openWorkDataSet("_S_");
    ASSERT_TRUE(sorted->sortFrom(*ds, std::vector<int32_t>{2}));
    write("t.csv", "g,x\nb,1\na,2\nc,3\nd,4\n");
    EXPECT_THROW(sorted->columnView(1), data::DataError);
    EXPECT_THROW(sorted->columnView(1), data::DataError);
    EXPECT_FALSE(sorted->loadedView(1));
    EXPECT_EQ(sorted->columnView(2).number(0), 1);
}

// Parts run side by side get loaded columns only: a column not loaded for them is an error of
// the code, never a load from a part.
TEST_F(DeferredLoad, LoadedColumnsGiveOnlyWhatWasLoaded) {
    write("cars.csv", kCars);
    OpenDataSet* ds = openIn(" x=Make;", "cars");
    data::LoadedColumns loaded;
    loaded.add(*ds, 3);
    loaded.add(*ds, 0);  // none
    EXPECT_FALSE(ds->table().columns[2].deferred) << "loaded when added";
    EXPECT_EQ(loaded[3].number(0), 1500.0);
    EXPECT_THROW(loaded[2], std::logic_error);
}

}  // namespace
