// The runner the drawing tests run programs with: the procedures, the test data, a fixed clock
// and the output folder.
#pragma once
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "panel/qvpanl_entry.h"
#include "plot/qvplot_entry.h"

namespace draw_tests {

inline void prepareRunner(minihost::Runner& runner, const std::filesystem::path& out) {
    runner.registerModule("QVPLOT", &qvplot::mcn_main);
    runner.registerModule("QVPANEL", &qvpanel::mcn_main);
    runner.setData(DRAW_TEST_DATA);
    runner.setClock("2024-05-01T10:00:00");
    runner.setOut(out);
}

// Runs a program with SVG pictures in a scratch folder of its own (named after `name`), hands
// each step's result to `each`, and removes the folder.
template <class EachStep>
void runWithPictures(const std::string& name, const std::string& program, EachStep&& each) {
    static int runs = 0;
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
    std::filesystem::remove_all(out);
    {
        minihost::Runner runner;
        prepareRunner(runner, out);
        EXPECT_TRUE(runner.setPictures("svg", 96));
        for (const auto& s : runner.run(program).steps) each(s);
    }
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
}

// Runs a program with PNG pictures in a scratch folder of its own (named after `name`), handing
// each figure drawn to `take` and appending each step's log to `log`; every step is expected to
// end with return code 0.
template <class Take>
void runTakingFigures(const std::string& name, const std::string& program, std::string& log, Take&& take) {
    namespace draw = minihost::output::draw;
    draw::setFigureObserver([&](const draw::Figure& f) { take(f); });
    minihost::output::registerOutputClasses();
    const std::filesystem::path out = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(out);
    {
        minihost::Runner runner;
        prepareRunner(runner, out);
        EXPECT_TRUE(runner.setPictures("png", 96));
        for (const auto& s : runner.run(program).steps) {
            log += s.log;
            EXPECT_EQ(s.returnCode, 0) << s.log;
        }
    }
    draw::setFigureObserver(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
}

}  // namespace draw_tests
