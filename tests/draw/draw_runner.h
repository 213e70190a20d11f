// The runner the drawing tests run programs with: the procedures, the test data, a fixed clock
// and the output folder.
#pragma once
#include <filesystem>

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

}  // namespace draw_tests
