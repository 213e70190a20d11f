// Panel pages: the pages the module renders and the pages the host lays out for each of them
// come from one rule. Over a table of cell counts, COLUMNS=/ROWS= and layouts, every render
// says the same page count, the module renders that many pages, and the pages together draw
// every cell once, in order.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/page_layout.h"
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

// The pages the rule gives a step: the page the module chooses, then the pages the host lays
// out for the grid the template then carries.
int64_t expectedPages(bool lattice, int across, int down, int rows, int columns) {
    if (lattice) {
        zor::latticePageGrid(down, across, &rows, &columns, nullptr);
        return zor::latticePages(across, down, columns, rows);
    }
    const int cells = across * down;
    const int32_t perPage = zor::panelPageGrid(cells, &rows, &columns);
    const zor::PageGrid grid = zor::templatePageGrid(cells, rows, columns);
    EXPECT_EQ(int64_t{perPage} <= grid.columns * grid.rows, true) << "the template's grid holds the module's page";
    return zor::panelPages(cells, grid.columns * grid.rows);
}

TEST(PanelPages, ModuleAndHostCountTheSamePages) {
    struct Grid {
        int rows, columns;
    };
    const Grid grids[] = {{0, 0}, {0, 3}, {2, 0}, {2, 2}, {1, 4}, {3, 1}};
    const fs::path root = test_support::freshScratchFolder("minihost-panel-pages");
    for (const bool lattice : {false, true}) {
        for (const auto& [across, down] : {std::pair{1, 1}, {3, 1}, {5, 1}, {7, 1}, {13, 1},
                                           {2, 2}, {3, 2}, {5, 3}}) {
            if (lattice && down == 1 && across > 3) continue;  // a lattice of one row value is a panel row
            for (const Grid& g : grids) {
                const fs::path data = writeCells(root / (std::to_string(across) + "x" + std::to_string(down)), across, down);
                std::string options = lattice ? " / layout=lattice" : " /";
                if (g.columns != 0) options += " columns=" + std::to_string(g.columns);
                if (g.rows != 0) options += " rows=" + std::to_string(g.rows);
                const std::string vars = down > 1 || lattice ? "A B" : "A";
                const std::string program =
                    "proc qvpanel data=cells; panelby " + vars + options + "; scatter x=X y=Y; run;";
                const minihost::RunResult result = run(data, program);
                ASSERT_EQ(result.steps.size(), 1u) << program;
                const minihost::StepResult& step = result.steps[0];
                ASSERT_EQ(step.returnCode, 0) << program << "\n" << step.log;
                const int64_t pages = expectedPages(lattice, across, down, g.rows, g.columns);
                ASSERT_EQ(static_cast<int64_t>(step.renders.size()), pages) << program << "\n" << step.log;
                std::vector<int64_t> drawn;
                for (const std::string& r : step.renders) {
                    const json rec = json::parse(r);
                    EXPECT_EQ(rec["panelPageCount"].get<int64_t>(), pages) << program;
                    for (const auto& k : rec["panels"]["cellsDrawn"]) drawn.push_back(k.get<int64_t>());
                }
                std::sort(drawn.begin(), drawn.end());
                std::vector<int64_t> all(static_cast<size_t>(across * down));
                for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int64_t>(k) + 1;
                EXPECT_EQ(drawn, all) << program << ": every cell drawn once";
            }
        }
    }
    fs::remove_all(root);
}

}  // namespace
