// bench_hostile: inputs whose size the user sets, which must cost time linear in that size: a
// CSV of 100,000 columns with and without a sidecar describing every one, and one word of a
// megabyte fitted to a graph's width, the text check of a figure holding 100,000 axis-table
// values on two rows, each over its neighbours (target: within a second or two, in memory of the
// texts, not of their pairs). Each should take well under a second. A GROUP= variable holding
// 100,000 values (an id given by mistake) on a scatter and a series, and a KEYLEGEND naming one
// plot 100,000 times, drawn end to end as SVG: each in seconds (a group's look and a legend name
// are found by an index, not by a search of all of them).
//
//   bench_hostile [benchmark options]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "minihost/data/data_sets.h"
#include "minihost/output/draw/text_check.h"
#include "minihost/output/draw/text_fit.h"
#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "minihost/supervisor/host.h"
#include "plot/qvplot_entry.h"

namespace fs = std::filesystem;
using namespace minihost;

namespace {

constexpr int kColumns = 100000;

fs::path folder() {
    static const fs::path f = [] {
        fs::path p = fs::temp_directory_path() / ("bench_hostile_" + std::to_string(kColumns));
        fs::create_directories(p);
        std::string header = "a,b", row, sidecar = "{\"variables\":[";
        for (int i = 0; i < kColumns; ++i) {
            header += ",v" + std::to_string(i);
            row += ",1";
            sidecar += std::string(i ? "," : "") + "{\"name\":\"v" + std::to_string(i) + "\",\"label\":\"L" +
                       std::to_string(i) + "\"}";
        }
        std::ofstream(p / "wide.csv") << header << "\n1,2" << row << "\n3,4" << row << "\n";
        std::ofstream(p / "described.csv") << header << "\n1,2" << row << "\n3,4" << row << "\n";
        std::ofstream(p / "described.json") << sidecar << "]}";
        return p;
    }();
    return f;
}

void load(benchmark::State& state, const char* member) {
    const fs::path f = folder();
    for (auto _ : state) {
        data::resetProgramRun();
        data::defineLibrary("WORK", f);
        data::OpenDataSet* ds = data::openDataSet(member);
        benchmark::DoNotOptimize(ds->observationCount());
        data::closeStepDataSets();
    }
}

void BM_WideCsv(benchmark::State& state) { load(state, "wide"); }
void BM_WideCsvWithSidecar(benchmark::State& state) { load(state, "described"); }

void BM_FitMegabyteWord(benchmark::State& state) {
    const std::string word(size_t{1} << 20, 'W');
    for (auto _ : state) benchmark::DoNotOptimize(output::draw::drawer::fitText(word, 11, false, 600));
}

void BM_TextCheck100000Values(benchmark::State& state) {
    output::draw::Figure f;
    f.width = 1e6;
    f.height = 100;
    f.part = "margin AXISTABLE";
    output::draw::TextStyle st;
    st.size = 8;
    for (int i = 0; i < 100000; ++i) f.text(20 + (i / 2) * 5.0, i % 2 ? 40 : 60, "1234.56", st);
    for (auto _ : state) benchmark::DoNotOptimize(output::draw::textFaults(f));
}

// A folder holding gr.csv: `groups` rows, each its own GROUP= value.
fs::path groupsFolder(int groups) {
    const fs::path p = fs::temp_directory_path() / ("bench_hostile_groups_" + std::to_string(groups));
    fs::create_directories(p);
    std::ofstream out(p / "gr.csv");
    out << "x,y,g\n";
    for (int i = 0; i < groups; ++i) out << i % 1000 << ',' << i % 37 << ",g" << i << '\n';
    return p;
}

void runGroups(benchmark::State& state, const std::string& program) {
    const fs::path data = groupsFolder(static_cast<int>(state.range(0)));
    const fs::path out = data / "out";
    output::registerOutputClasses();
    for (auto _ : state) {
        fs::remove_all(out);
        Runner runner;
        runner.registerModule("QVPLOT", &qvplot::mcn_main);
        runner.setData(data);
        runner.setClock("2026-01-01T00:00:00");
        runner.setOut(out);
        runner.setPictures("svg", 96);
        const auto result = runner.run(program);
        if (result.steps.empty() || result.steps[0].returnCode != 0) state.SkipWithError("the step failed");
    }
    fs::remove_all(data);
}

void BM_ManyGroupsScatter(benchmark::State& state) {
    runGroups(state, "proc qvplot data=gr; scatter x=x y=y / group=g; run;");
}
void BM_ManyGroupsSeries(benchmark::State& state) {
    runGroups(state, "proc qvplot data=gr; series x=x y=y / group=g; run;");
}
void BM_KeylegendManyNames(benchmark::State& state) {
    std::string names;
    for (int64_t i = 0; i < state.range(0); ++i) names += " 's'";
    runGroups(state, "proc qvplot data=gr; scatter x=x y=y / name='s'; keylegend" + names + "; run;");
}

}  // namespace

BENCHMARK(BM_WideCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WideCsvWithSidecar)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FitMegabyteWord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TextCheck100000Values)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ManyGroupsScatter)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ManyGroupsSeries)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KeylegendManyNames)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    beginProgramRun({}, RunOptions{});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    endProgramRun();
    return 0;
}
