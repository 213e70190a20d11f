// A data file replaced while the program runs, end to end through both procedures: a step that
// reads a column of the file not read before (a BY variable, a PANELBY variable, a role) fails
// with 990/4 naming the file and what changed, draws nothing, and every later step that reads the
// column fails the same way instead of reading a column that holds nothing; the columns read
// before the change stay readable. The stand-in module's step replaces the file between steps,
// as another program would while the run goes on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "panel/qvpanl_entry.h"
#include "plot/qvplot_entry.h"
#include "tests/runner/fake_module.h"

namespace {

namespace fs = std::filesystem;

// A file of `rows` rows: g of four values, x counting, y from x.
std::string rowsOf(int rows, int step) {
    std::string text = "g,x,y\n";
    for (int i = 0; i < rows; ++i)
        text += std::string(1, "abcd"[i % 4]) + "," + std::to_string(i) + "," + std::to_string((i * step) % 97) + "\n";
    return text;
}

class DataChanged : public testing::Test {
protected:
    void SetUp() override {
        minihost::output::registerOutputClasses();
        folder = fs::temp_directory_path() / ("minihost-data-changed-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
        std::ofstream(folder / "data" / "big.csv") << rowsOf(2000, 7);
    }
    void TearDown() override {
        fake::duringStep() = nullptr;
        fs::remove_all(folder);
    }
    minihost::RunResult run(const std::string& program) {
        minihost::Runner runner;
        runner.registerModule("QVPLOT", &qvplot::mcn_main);
        runner.registerModule("QVPANEL", &qvpanel::mcn_main);
        runner.registerModule("FAKE", &fake::mcn_main);
        runner.setData(folder / "data");
        runner.setOut(folder / "out");
        runner.setPictures("svg");
        runner.setClock("2024-05-01T10:00:00");
        return runner.run(program);
    }
    fs::path folder;
};

bool saysChanged(const minihost::StepResult& step, const fs::path& file) {
    for (const auto& m : step.messages)
        if (m.set == 990 && m.number == 4 && m.text.find(file.string()) != std::string::npos &&
            m.text.find("the file changed while the program ran: it was replaced by another file") != std::string::npos)
            return true;
    return false;
}

TEST_F(DataChanged, StepsReadingAColumnOfAReplacedFileFailAndSaySo) {
    // Replaced by a file of other rows (renamed over it, as an editor or a copy does).
    fake::duringStep() = [this] {
        std::ofstream(folder / "data" / "other.csv") << rowsOf(1500, 11);
        fs::rename(folder / "data" / "other.csv", folder / "data" / "big.csv");
    };
    const minihost::RunResult r = run(
        "proc qvplot data=big; scatter x=x y=y; run;\n"
        "proc fake; run;\n"
        "proc qvplot data=big; by g; scatter x=x y=y; run;\n"
        "proc qvpanel data=big; panelby g; scatter x=x y=y; run;\n"
        "proc qvplot data=big; scatter x=x y=g; run;\n"
        "proc qvplot data=big; scatter x=x y=g; run;\n"
        "proc qvplot data=big; scatter x=x y=y; run;\n");
    ASSERT_EQ(r.steps.size(), 7u);
    EXPECT_EQ(r.steps[0].returnCode, 0);
    EXPECT_EQ(r.steps[0].renders.size(), 1u);
    const fs::path file = folder / "data" / "big.csv";
    for (size_t s : {2u, 3u, 4u, 5u}) {
        SCOPED_TRACE("step " + std::to_string(s + 1));
        EXPECT_NE(r.steps[s].returnCode, 0);
        EXPECT_TRUE(saysChanged(r.steps[s], file)) << r.steps[s].log;
        EXPECT_TRUE(r.steps[s].renders.empty()) << "nothing drawn over rows that are not the data's";
    }
    // The columns read before the change are the file as it was read.
    EXPECT_EQ(r.steps[6].returnCode, 0) << r.steps[6].log;
    EXPECT_EQ(r.steps[6].renders.size(), 1u);
    EXPECT_EQ(r.exitStatus, 1);
}

}  // namespace
