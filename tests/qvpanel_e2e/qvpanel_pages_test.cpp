// Panel pages: the pages the module renders and the pages the host lays out for each of them
// come from one rule. Over a table of cell counts, COLUMNS=/ROWS= and layouts, each with the
// pages and the panels of the last page written out, every render says the same page count,
// the module renders that many pages, and the pages together draw every cell once.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "panel/qvpanl_entry.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/step_checks.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A data set of `across` x `down` cells: class variables A (across values) and B (down values).
fs::path writeCells(const fs::path& folder, int across, int down) {
    fs::create_directories(folder);
    std::ofstream csv(folder / "cells.csv");
    csv << "A,B,X,Y\n";
    for (int a = 1; a <= across; ++a)
        for (int b = 1; b <= down; ++b) csv << "a" << (a < 10 ? "0" : "") << a << ",b" << b << "," << a << "," << b << "\n";
    return folder;
}

minihost::RunResult run(const fs::path& data, const std::string& program) {
    minihost::output::registerOutputClasses();
    minihost::Runner runner;
    runner.registerModule("QVPANEL", &qvpanel::mcn_main);
    runner.setData(data);
    runner.setClock("2024-05-01T10:00:00");
    runner.setPictures("svg", 24);  // the pages are counted, not looked at
    minihost::RunResult result = runner.run(program);
    test_support::expectNoObjectsLeft(result);
    return result;
}

// What each step must give, written out: the pages the graph runs over, every render saying
// that count, and the panels on its last page.
struct PagesCase {
    bool lattice;
    int across, down;  // class values of A and B (one class variable when down is 1, no lattice)
    int rows, columns;  // ROWS= and COLUMNS= (0: not given)
    int64_t pages, lastPage;
};
const PagesCase kPagesCases[] = {
        {false, 1, 1, 0, 0, 1, 1},
        {false, 1, 1, 0, 3, 1, 1},
        {false, 1, 1, 2, 0, 1, 1},
        {false, 1, 1, 2, 2, 1, 1},
        {false, 1, 1, 1, 4, 1, 1},
        {false, 1, 1, 3, 1, 1, 1},
        {false, 3, 1, 0, 0, 1, 3},
        {false, 3, 1, 0, 3, 1, 3},
        {false, 3, 1, 2, 0, 2, 1},
        {false, 3, 1, 2, 2, 1, 3},
        {false, 3, 1, 1, 4, 1, 3},
        {false, 3, 1, 3, 1, 1, 3},
        {false, 5, 1, 0, 0, 1, 5},
        {false, 5, 1, 0, 3, 2, 2},
        {false, 5, 1, 2, 0, 3, 1},
        {false, 5, 1, 2, 2, 2, 1},
        {false, 5, 1, 1, 4, 2, 1},
        {false, 5, 1, 3, 1, 2, 2},
        {false, 7, 1, 0, 0, 4, 1},
        {false, 7, 1, 0, 3, 3, 1},
        {false, 7, 1, 2, 0, 4, 1},
        {false, 7, 1, 2, 2, 2, 3},
        {false, 7, 1, 1, 4, 2, 3},
        {false, 7, 1, 3, 1, 3, 1},
        {false, 13, 1, 0, 0, 7, 1},
        {false, 13, 1, 0, 3, 5, 1},
        {false, 13, 1, 2, 0, 7, 1},
        {false, 13, 1, 2, 2, 4, 1},
        {false, 13, 1, 1, 4, 4, 1},
        {false, 13, 1, 3, 1, 5, 1},
        {false, 2, 2, 0, 0, 1, 4},
        {false, 2, 2, 0, 3, 2, 1},
        {false, 2, 2, 2, 0, 1, 4},
        {false, 2, 2, 2, 2, 1, 4},
        {false, 2, 2, 1, 4, 1, 4},
        {false, 2, 2, 3, 1, 2, 1},
        {false, 3, 2, 0, 0, 1, 6},
        {false, 3, 2, 0, 3, 1, 6},
        {false, 3, 2, 2, 0, 1, 6},
        {false, 3, 2, 2, 2, 2, 2},
        {false, 3, 2, 1, 4, 2, 2},
        {false, 3, 2, 3, 1, 2, 3},
        {false, 5, 3, 0, 0, 8, 1},
        {false, 5, 3, 0, 3, 5, 3},
        {false, 5, 3, 2, 0, 8, 1},
        {false, 5, 3, 2, 2, 4, 3},
        {false, 5, 3, 1, 4, 4, 3},
        {false, 5, 3, 3, 1, 5, 3},
        {true, 1, 1, 0, 0, 1, 1},
        {true, 1, 1, 0, 3, 1, 1},
        {true, 1, 1, 2, 0, 1, 1},
        {true, 1, 1, 2, 2, 1, 1},
        {true, 1, 1, 1, 4, 1, 1},
        {true, 1, 1, 3, 1, 1, 1},
        {true, 3, 1, 0, 0, 1, 3},
        {true, 3, 1, 0, 3, 1, 3},
        {true, 3, 1, 2, 0, 1, 3},
        {true, 3, 1, 2, 2, 2, 1},
        {true, 3, 1, 1, 4, 1, 3},
        {true, 3, 1, 3, 1, 3, 1},
        {true, 2, 2, 0, 0, 1, 4},
        {true, 2, 2, 0, 3, 1, 4},
        {true, 2, 2, 2, 0, 1, 4},
        {true, 2, 2, 2, 2, 1, 4},
        {true, 2, 2, 1, 4, 2, 2},
        {true, 2, 2, 3, 1, 2, 2},
        {true, 3, 2, 0, 0, 1, 6},
        {true, 3, 2, 0, 3, 1, 6},
        {true, 3, 2, 2, 0, 1, 6},
        {true, 3, 2, 2, 2, 2, 2},
        {true, 3, 2, 1, 4, 2, 3},
        {true, 3, 2, 3, 1, 3, 2},
        {true, 5, 3, 0, 0, 5, 3},
        {true, 5, 3, 0, 3, 2, 6},
        {true, 5, 3, 2, 0, 10, 1},
        {true, 5, 3, 2, 2, 6, 1},
        {true, 5, 3, 1, 4, 6, 1},
        {true, 5, 3, 3, 1, 5, 3},
};

TEST(PanelPages, ModuleAndHostCountTheSamePages) {
    const fs::path root = test_support::freshScratchFolder("minihost-panel-pages");
    for (const PagesCase& c : kPagesCases) {
        const fs::path data = writeCells(root / (std::to_string(c.across) + "x" + std::to_string(c.down)), c.across, c.down);
        std::string options = c.lattice ? " / layout=lattice" : " /";
        if (c.columns != 0) options += " columns=" + std::to_string(c.columns);
        if (c.rows != 0) options += " rows=" + std::to_string(c.rows);
        const std::string vars = c.down > 1 || c.lattice ? "A B" : "A";
        const std::string program = "proc qvpanel data=cells; panelby " + vars + options + "; scatter x=X y=Y; run;";
        const minihost::RunResult result = run(data, program);
        ASSERT_EQ(result.steps.size(), 1u) << program;
        const minihost::StepResult& step = result.steps[0];
        ASSERT_EQ(step.returnCode, 0) << program << "\n" << step.log;
        ASSERT_EQ(static_cast<int64_t>(step.renders.size()), c.pages) << program << "\n" << step.log;
        std::vector<int64_t> drawn;
        int64_t onLast = 0;
        for (const std::string& r : step.renders) {
            const json rec = json::parse(r);
            EXPECT_EQ(rec["panelPageCount"].get<int64_t>(), c.pages) << program;
            onLast = static_cast<int64_t>(rec["panels"]["cellsDrawn"].size());
            for (const auto& k : rec["panels"]["cellsDrawn"]) drawn.push_back(k.get<int64_t>());
        }
        EXPECT_EQ(onLast, c.lastPage) << program << ": the panels of the last page";
        std::sort(drawn.begin(), drawn.end());
        std::vector<int64_t> all(static_cast<size_t>(c.across * c.down));
        for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int64_t>(k) + 1;
        EXPECT_EQ(drawn, all) << program << ": every cell drawn once";
    }
    fs::remove_all(root);
}

}  // namespace
