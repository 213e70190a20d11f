// The user's guide's programs (docs/guide.md, each in a ```program block) run as written over the
// data sets of examples/: every step ends with return code 0 and draws its pictures, with no
// error or warning. A change that breaks an example of the guide fails here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "minihost/runner/runner.h"

#if HAVE_PROCEDURE_MODULES
namespace {

namespace fs = std::filesystem;

// The text of every ```program block of the guide, in order.
std::vector<std::string> guidePrograms() {
    std::ifstream in(GUIDE_FILE);
    std::vector<std::string> programs;
    std::string line, block;
    bool inBlock = false;
    while (std::getline(in, line)) {
        if (!inBlock && line == "```program") {
            inBlock = true;
            block.clear();
        } else if (inBlock && line == "```") {
            inBlock = false;
            programs.push_back(block);
        } else if (inBlock) {
            block += line + "\n";
        }
    }
    return programs;
}

TEST(Guide, EveryProgramRunsAndDrawsItsGraphs) {
    const std::vector<std::string> programs = guidePrograms();
    ASSERT_GE(programs.size(), 15u) << "the guide's examples are not found in " << GUIDE_FILE;
    const fs::path out = fs::temp_directory_path() / ("minihost-guide-" + std::to_string(::getpid()));
    for (size_t k = 0; k < programs.size(); ++k) {
        SCOPED_TRACE("example " + std::to_string(k + 1) + ":\n" + programs[k]);
        fs::remove_all(out);
        minihost::Runner runner;
        runner.setModulePath("QVPLOT", QVPLOT_MODULE_FILE);
        runner.setModulePath("QVPANEL", QVPANEL_MODULE_FILE);
        runner.setData(EXAMPLES_DIR);
        runner.setOut(out);
        runner.setCollectStepFiles(false);
        runner.setPictures("png");
        const minihost::RunResult r = runner.run(programs[k]);
        EXPECT_EQ(r.exitStatus, 0) << r.log;
        ASSERT_FALSE(r.steps.empty()) << r.log;
        for (const auto& step : r.steps) {
            EXPECT_EQ(step.returnCode, 0) << r.log;
            EXPECT_TRUE(fs::exists(step.folder / "graph1.png")) << step.folder;
        }
        for (const auto& m : r.messages) EXPECT_TRUE(m.level != 'E' && m.level != 'W') << m.text;
    }
    fs::remove_all(out);
}

}  // namespace
#endif
