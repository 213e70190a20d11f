// The runner the drawing tests run programs with: the procedures, the test data, a fixed clock
// and the output folder.
#pragma once
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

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

}  // namespace draw_tests
