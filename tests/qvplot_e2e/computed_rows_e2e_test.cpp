// Plots that compute columns (histogram bins, regression fits and their bands, fits per group)
// over data of more rows than they compute and of fewer: the render reads the data columns from
// the data's rows and the computed columns from their own rows, the shorter ones read as empty
// past their end (a fit of 201 points over 6 rows draws no data marks past the sixth). Each
// step's template, graph record and picture are compared whole with the ones in expected/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "plot/qvplot_entry.h"

namespace {

namespace fs = std::filesystem;

std::string readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ComputedRowsCase {
    const char* name;     // its folder in expected/
    const char* program;  // one step
};

class ComputedRows : public testing::TestWithParam<ComputedRowsCase> {};

TEST_P(ComputedRows, GiveTheirExactTemplateRecordAndPicture) {
    const ComputedRowsCase& c = GetParam();
    minihost::output::registerOutputClasses();
    const fs::path out = fs::temp_directory_path() / ("qvplot-computed-" + std::to_string(::getpid()) + "-" + c.name);
    fs::remove_all(out);
    minihost::Runner runner;
    runner.registerModule("QVPLOT", &qvplot::mcn_main);
    runner.setData(QVPLOT_E2E_DATA);
    runner.setClock("2024-05-01T10:00:00");
    ASSERT_TRUE(runner.setPictures("svg"));
    runner.setOut(out);
    const minihost::RunResult result = runner.run(c.program);
    ASSERT_EQ(result.steps.size(), 1u);
    const minihost::StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.messages.size(), 1u) << step.log;
    EXPECT_EQ(step.messages[0].set, 990);
    EXPECT_EQ(step.messages[0].number, 1);
    const fs::path expected = fs::path(QVPLOT_E2E_EXPECTED) / c.name;
    for (const char* file : {"template.txt", "graph1.json", "graph1.svg"})
        EXPECT_EQ(readWhole(step.folder / file), readWhole(expected / file)) << c.name << ": " << file;
    fs::remove_all(out);
}

INSTANTIATE_TEST_SUITE_P(
    FitsAndBins, ComputedRows,
    testing::Values(
        // 4 bins over 6 rows, 11 bins over 400 rows: the computed rows end first.
        ComputedRowsCase{"histogram_few_bins_many_rows", "proc qvplot data=people; histogram Height; run;"},
        ComputedRowsCase{"histogram_bins_of_400_rows", "proc qvplot data=ramp; histogram Y; run;"},
        // 201 fit points over 6 rows: the data rows end first, their cells are empty past them.
        ComputedRowsCase{"reg_clm_more_fit_points_than_rows", "proc qvplot data=people; reg x=Height y=Weight / clm; run;"},
        ComputedRowsCase{"reg_clm_fewer_fit_points_than_rows", "proc qvplot data=ramp; reg x=X y=Y / clm; run;"},
        // Fits per group (a computed text column) with the data's text as labels.
        ComputedRowsCase{"reg_groups_text_labels",
                         "proc qvplot data=people; reg x=Height y=Weight / group=Sex datalabel=Name; run;"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
