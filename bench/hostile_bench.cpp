// bench_hostile: inputs whose size the user sets, which must cost time linear in that size: a
// CSV of 100,000 columns with and without a sidecar describing every one, and one word of a
// megabyte fitted to a graph's width, the text check of a figure holding 100,000 axis-table
// values on two rows, each over its neighbours (target: within a second or two, in memory of the
// texts, not of their pairs). Each should take well under a second.
//
//   bench_hostile [benchmark options]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "minihost/data/data_sets.h"
#include "minihost/output/draw/text_check.h"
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

}  // namespace

BENCHMARK(BM_WideCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WideCsvWithSidecar)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FitMegabyteWord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TextCheck100000Values)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    beginProgramRun({}, RunOptions{});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    endProgramRun();
    return 0;
}
