// bench_hostile: inputs whose size the user sets, which must cost time linear in that size: a
// CSV of 100,000 columns with and without a sidecar describing every one, and one word of a
// megabyte fitted to a graph's width. Each should take well under a second.
//
//   bench_hostile [benchmark options]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "minihost/data/data_sets.h"
#include "minihost/output/draw/text_fit.h"
#include "minihost/supervisor/host.h"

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

}  // namespace

BENCHMARK(BM_WideCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WideCsvWithSidecar)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FitMegabyteWord)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    beginProgramRun({}, RunOptions{});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    endProgramRun();
    return 0;
}
