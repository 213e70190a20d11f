// bench_data: load a 1,000,000-row, 10-numeric-column CSV file and read it once through the
// bound-buffer path the modules use (transfer list, read holder); compare the load with a bare
// parse of the same file by libcsv and by our own record reader. Prints rows per second and the
// peak memory of a fresh process doing load + pass, against the values held as doubles.
//
//   bench_data [--rows=N] [--file=PATH] [benchmark options]
#include <benchmark/benchmark.h>
#include <csv.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "minihost/data/csv_reader.h"
#include "minihost/data/data_sets.h"
#include "minihost/supervisor/services_decl.h"
#include "minihost/supervisor/vector_tables.h"
#include "zor/data.h"
#include "zor/services.h"

namespace fs = std::filesystem;
using namespace minihost;

namespace {

// Times three ways of reading one CSV file and a pass over the loaded data, and measures the
// memory of load and pass in a child process. main picks or generates the file, takes the two
// forked measurements, runs the benchmarks and then prints the summary. The benchmarks hand their
// best times to that summary through the gSeconds globals, while gRows and gFile carry the options
// to the functions that need them.
constexpr int kColumns = 10;
// The rates and the size as doubles are worked out from this number and not from a count of the
// file, so a file given by --file= must hold as many rows as --rows= says.
int64_t gRows = 1'000'000;
fs::path gFile;

void generate(const fs::path& file, int64_t rows) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) {
        std::perror(file.c_str());
        std::exit(1);
    }
    for (int c = 0; c < kColumns; ++c) std::fprintf(f, "%sv%d", c ? "," : "", c + 1);
    std::fputc('\n', f);
    // The fixed seed makes the same row count give the same values on each run with the same
    // standard library.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> u(-1000.0, 1000.0);
    for (int64_t r = 0; r < rows; ++r)
        for (int c = 0; c < kColumns; ++c) std::fprintf(f, "%.6g%c", u(rng), c + 1 < kColumns ? ',' : '\n');
    std::fclose(f);
}

// ---- bare parses ----

struct Counts {
    int64_t fields = 0, rows = 0;
};

int64_t bareLibcsv() {
    csv_parser p;
    csv_init(&p, 0);
    Counts counts;
    auto field = [](void*, size_t, void* data) { ++static_cast<Counts*>(data)->fields; };
    auto row = [](int, void* data) { ++static_cast<Counts*>(data)->rows; };
    std::FILE* f = std::fopen(gFile.c_str(), "rb");
    std::vector<char> buf(size_t{4} << 20);
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) csv_parse(&p, buf.data(), n, field, row, &counts);
    // Ends a last record that has no newline after it. The header line is counted as a record too,
    // so a generated file of 1,000,000 rows gives 1,000,001.
    csv_fini(&p, field, row, &counts);
    csv_free(&p);
    std::fclose(f);
    return counts.rows;
}

int64_t bareReader() {
    data::CsvReader reader(gFile);
    std::vector<std::string_view> fields;
    int64_t line = 0, rows = 0, total = 0;
    while (reader.next(fields, line)) ++rows, total += static_cast<int64_t>(fields.size());
    benchmark::DoNotOptimize(total);
    return rows;
}

// ---- load and pass ----

// One pass over every observation through a transfer list binding all variables into a row
// buffer, as a module reads; returns the sum of the values (so the pass is not optimised away).
double readPass(zor::DataSet* ds) {
    int32_t count = 0;
    svc::xvallvr(ds, &count);
    zor::TransferList* list = nullptr;
    svc::xvgeti(ds, count, &list);
    std::vector<double> row(static_cast<size_t>(count));
    // Variables are numbered from 1 and the buffer from 0, so v = 1 is bound to row[0]. These
    // addresses are used again during the read loop, so row must not be resized after this.
    for (int32_t v = 1; v <= count; ++v) svc::xvgetd(list, v, 0, &row[static_cast<size_t>(v - 1)], 8, 8, 0, 0);
    svc::xvgete(list);
    zor::ReadHolder holder{};
    holder.dataSet = ds;
    double sum = 0;
    while (svc::xybyget(&holder) == 0) {
        // Puts the observation just read into row, so it has to come between the read and the sum.
        list->deliver(list, 0);
        for (double x : row) sum += x;
    }
    return sum;
}

void freshRun() {
    data::resetProgramRun();
    data::defineLibrary("WORK", gFile.parent_path());
}

std::string memberName() { return gFile.stem().string(); }

double gSecondsLibcsv = 0, gSecondsReader = 0, gSecondsLoad = 0;

template <class F>
void timed(benchmark::State& state, double& best, F&& body) {
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        body();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Zero stands for no time yet. Times of 0.9, 0.7 and 0.8 s leave 0.7.
        if (best == 0 || s < best) best = s;
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(gRows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BareParseLibcsv(benchmark::State& state) {
    timed(state, gSecondsLibcsv, [] { benchmark::DoNotOptimize(bareLibcsv()); });
}

void BM_BareParseOwnReader(benchmark::State& state) {
    timed(state, gSecondsReader, [] { benchmark::DoNotOptimize(bareReader()); });
}

void BM_Load(benchmark::State& state) {
    timed(state, gSecondsLoad, [] {
        freshRun();
        data::OpenDataSet* ds = data::openDataSet(memberName());
        benchmark::DoNotOptimize(ds->observationCount());
        data::closeStepDataSets();
    });
}

void BM_Pass(benchmark::State& state) {
    freshRun();
    data::OpenDataSet* ds = data::openDataSet(memberName());
    double unused = 0;
    timed(state, unused, [&] {
        // The pass before left the data set at its end, so each iteration has to go back to the
        // first row to read them all again.
        ds->rewind();
        benchmark::DoNotOptimize(readPass(ds));
    });
    data::closeStepDataSets();
}

// Peak resident memory (bytes) of a child process that loads the file and makes one pass.
long peakBytesOfLoadAndPass() {
    pid_t pid = fork();
    if (pid == 0) {
        freshRun();
        data::OpenDataSet* ds = data::openDataSet(memberName());
        volatile double sum = readPass(ds);
        (void)sum;
        // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent;
        // with exit, text still buffered there could be printed twice.
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    // On Linux ru_maxrss is in units of 1024 bytes, and wait4 fills it for this child alone.
    return usage.ru_maxrss * 1024L;
}

long peakBytesOfNothing() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss * 1024L;
}

}  // namespace

BENCHMARK(BM_BareParseLibcsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareParseOwnReader)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Pass)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    std::vector<char*> rest;
    // Starts at 0 so that the program name stays first in rest, where benchmark::Initialize
    // expects it.
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0) gRows = std::atoll(argv[i] + 7);
        else if (std::strncmp(argv[i], "--file=", 7) == 0) gFile = argv[i] + 7;
        else rest.push_back(argv[i]);
    }
    // Set after the loop, so --rows= counts wherever it stands. The row count in the name keeps
    // files of different sizes apart, and an existing file is reused as it is.
    if (gFile.empty()) gFile = fs::temp_directory_path() / ("bench_data_" + std::to_string(gRows) + ".csv");
    if (!fs::exists(gFile)) {
        std::printf("generating %s (%lld rows, %d numeric columns)\n", gFile.c_str(), static_cast<long long>(gRows), kColumns);
        generate(gFile, gRows);
    }
    beginProgramRun({}, RunOptions{});
    // Both children are forked before the benchmarks run; later they would start with the memory
    // the parent had gathered by then, and it would blur the peaks.
    const long peak = peakBytesOfLoadAndPass();
    const long base = peakBytesOfNothing();

    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // For 1,000,000 rows this is 1,000,000 x 10 x 8 = 80,000,000 bytes.
    const double doubles = static_cast<double>(gRows) * kColumns * 8;
    std::printf("\nfile %s: %.1f MB, %lld rows x %d numeric columns\n", gFile.c_str(),
                static_cast<double>(fs::file_size(gFile)) / 1e6, static_cast<long long>(gRows), kColumns);
    std::printf("load (best of runs): %.3f s = %.0f rows/s; bare libcsv parse %.3f s, own reader split %.3f s\n",
                gSecondsLoad, static_cast<double>(gRows) / gSecondsLoad, gSecondsLibcsv, gSecondsReader);
    std::printf("load / bare libcsv parse = %.2f (aim <= 1.5)\n", gSecondsLoad / gSecondsLibcsv);
    // With a peak of 160 MB, a baseline of 8 MB and 80 MB of doubles, the two ratios are 2.00 and
    // 1.90.
    std::printf("peak memory of load + pass: %.1f MB (process baseline %.1f MB); values as doubles %.1f MB; "
                "ratio %.2f (aim <= 2), %.2f without the baseline\n",
                static_cast<double>(peak) / 1e6, static_cast<double>(base) / 1e6, doubles / 1e6,
                static_cast<double>(peak) / doubles, static_cast<double>(peak - base) / doubles);
    endProgramRun();
    return 0;
}
