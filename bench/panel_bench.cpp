// bench_panels: many one-row panel classes over one shared category axis, drawn end to end
// (2,000 classes make 20 pages of 100 cells, each cell over 2,000 categories; 10,000 classes
// make 100 pages). Each page settles its category axis once, so the time grows with cells
// plus categories a page: 2,000 classes should take well under 2 s, PNG or SVG.
// BM_PanelPagesOverRows: 400,000 rows in 8 to 64 panel classes of 4 cells a page, every
// 100th row without its class value (left out of every cell): the ranges the cells of every
// page share are collected over the rows once, so the time grows with the rows drawn and the
// cells, not with pages times rows.
//
//   bench_panels [benchmark options]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "panel/qvpanl_entry.h"
#include "plot/qvplot_entry.h"

namespace fs = std::filesystem;

namespace {

// A folder holding m.csv with `classes` distinct ids, one row each.
fs::path folder(int classes) {
    const fs::path p = fs::temp_directory_path() / ("bench_panels_" + std::to_string(classes));
    fs::create_directories(p);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0, 1);
    std::ofstream out(p / "m.csv");
    out << "id,x,y\n";
    for (int i = 0; i < classes; ++i) out << 'k' << i << ',' << unit(random) << ',' << unit(random) << '\n';
    return p;
}

// Runs `program` over the data in `data` once an iteration, its pictures in `format`; the data
// folder is removed at the end.
void runSteps(benchmark::State& state, const fs::path& data, const char* format, const char* program) {
    const fs::path out = data / "out";
    minihost::output::registerOutputClasses();
    for (auto _ : state) {
        fs::remove_all(out);
        minihost::Runner runner;
        runner.registerModule("QVPLOT", &qvplot::mcn_main);
        runner.registerModule("QVPANEL", &qvpanel::mcn_main);
        runner.setData(data);
        runner.setClock("2026-01-01T00:00:00");
        runner.setOut(out);
        runner.setPictures(format, 96);
        const auto result = runner.run(program);
        if (result.steps.empty() || result.steps[0].returnCode != 0) state.SkipWithError("the step failed");
    }
    fs::remove_all(data);
}

void panels(benchmark::State& state, const char* format) {
    runSteps(state, folder(static_cast<int>(state.range(0))), format,
             "proc qvpanel data=m; panelby id / columns=10 rows=10; vbar id / response=x; run;");
}

// A folder holding r.csv with `rows` rows of x and y over `classes` panel classes (every 100th
// row's class blank).
fs::path rowsFolder(int rows, int classes) {
    const fs::path p = fs::temp_directory_path() / ("bench_panel_rows_" + std::to_string(classes));
    fs::create_directories(p);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0, 1);
    std::ofstream out(p / "r.csv");
    out << "c,x,y\n";
    for (int i = 0; i < rows; ++i) {
        if (i % 100 != 0) out << 'c' << i % classes;
        out << ',' << unit(random) * 100 << ',' << unit(random) * 50 << '\n';
    }
    return p;
}

void BM_PanelPagesOverRows(benchmark::State& state) {
    runSteps(state, rowsFolder(400000, static_cast<int>(state.range(0))), "svg",
             "options obslimit=400000; proc qvpanel data=r; panelby c / columns=2 rows=2; scatter x=x y=y; run;");
}

void BM_PanelClassesPng(benchmark::State& state) { panels(state, "png"); }
void BM_PanelClassesSvg(benchmark::State& state) { panels(state, "svg"); }

}  // namespace

BENCHMARK(BM_PanelClassesPng)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PanelClassesSvg)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PanelPagesOverRows)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
