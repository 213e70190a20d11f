// bench_rows: the cost of one observation in a procedure's row loop, as QVPANEL runs it for every
// page of panels: read the next observation of the BY group, deliver it into the bound row
// buffer through the transfer list, and hand the row to the data object (addRow) through the
// module's method dispatcher. The data set is an in-memory table of a text class column and two
// numeric columns, as a panel scatter reads it.
//
//   FirstPage  rows go into a fresh output (copied)
//   SamePage   the output compares each row with the table the previous page took (the rows
//              are equal, so none is copied): the loop of every page after the first
//
//   bench_rows [--rows=N] [benchmark options]          (default 1,000,000 rows)
//   bench_rows [--rows=N] --passes=P [--first]         P repeated pages (or first pages) and no
//                                                      timing: for counting instructions, e.g.
//                                                      under cachegrind, as a difference of two P
//
// Counters: ns_per_row. Aim: 15 ns or less for SamePage.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/kx_dispatch.h"
#include "minihost/data/data_sets.h"
#include "minihost/objects/kx_layer.h"
#include "minihost/output/data_object.h"
#include "minihost/output/manager.h"
#include "minihost/output/table/output_table.h"
#include "minihost/supervisor/host.h"
#include "minihost/supervisor/services_decl.h"
#include "zor/data.h"
#include "zor/kx.h"
#include "zor/output.h"

using namespace minihost;

namespace {

int64_t gRows = 1'000'000;

zor::MethodArg cell(uint16_t id, uint8_t type) {
    zor::MethodArg c{};
    c.id = id;
    c.type = type;
    return c;
}

// Rows sorted by the class column, as the procedure's sorted work data set holds them.
std::shared_ptr<data::Table> makeTable(int64_t rows) {
    auto t = std::make_shared<data::Table>();
    t->rows = static_cast<size_t>(rows);
    data::Column q;
    q.name = "q";
    q.type = data::VarType::Character;
    q.length = 4;
    data::Column x;
    x.name = "x";
    data::Column y;
    y.name = "y";
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0, 100);
    for (int64_t r = 0; r < rows; ++r) {
        char text[8];
        std::snprintf(text, sizeof text, "q%03d", static_cast<int>(r * 128 / rows));
        q.chars.insert(q.chars.end(), text, text + 4);
        x.numbers.push_back(u(rng));
        y.numbers.push_back(u(rng));
    }
    t->columns = {std::move(q), std::move(x), std::move(y)};
    return t;
}

// One step holding the data set, a data object with a column per variable bound into a row
// buffer, and the transfer list delivering into it.
struct Fixture {
    data::OpenDataSet* ds = nullptr;
    zor::KxObject* object = nullptr;
    output::DataObject* data = nullptr;
    zor::TransferList* list = nullptr;
    std::vector<char> row;

    Fixture() {
        output::registerOutputClasses();
        beginProgramRun({}, RunOptions{});
        beginStep(1, "QVPANEL");
        objects::beginStep();
        ds = data::openTable(makeTable(gRows), "WORK.ROWS");
        if (objects::createObject("qmt", "data", object) < 0) std::abort();
        data = objects::liveObject<output::DataObject>(object);
        int32_t count = 0;
        svc::xvallvr(ds, &count);
        for (int32_t v = 1; v <= count; ++v) {
            zor::VariableInfo* info = nullptr;
            svc::xvname(ds, v, &info);
            zor::MethodArg add[] = {cell(zor::A_variableInfo, zor::MA_DATA)};
            add[0].value.p = info;
            zor::kxCall(object, zor::M_addColumn, add);
        }
        zor::kxCall(object, zor::M_endColumns);
        row.assign(static_cast<size_t>(data->rowLength()), 0);
        svc::xvgeti(ds, count, &list);
        for (int32_t v = 1; v <= count; ++v) {
            zor::HostColumnRecord* c = data->column(v - 1);
            char* address = row.data() + c->rowOffset;
            zor::MethodArg rebind[] = {cell(zor::A_columnNumber, zor::MA_INT32), cell(zor::A_valueAddress, zor::MA_DATA)};
            rebind[0].value.i32 = v;
            rebind[1].value.p = address;
            zor::kxCall(object, zor::M_setColumn, rebind);
            svc::xvgetd(list, v, 0, address, c->valueType == zor::kColumnDouble ? 8 : c->valueLength, 8, 0, 0);
        }
        svc::xvgete(list);
    }
    ~Fixture() {
        objects::endStep();
        data::closeStepDataSets();
        endStep();
        endProgramRun();
    }

    // The module's loop over the observations of one page.
    void pass() {
        svc::xbyrwnd(ds, zor::kRewindFirstGroup);
        svc::xbynext(ds, 0);
        zor::ReadHolder holder{};
        holder.dataSet = ds;
        for (;;) {
            if (svc::xybyget(&holder) != 0) break;
            list->deliver(list, 0);
            zor::kxCall(object, zor::M_addRow);
        }
    }

    // The rows of an output as the table the next output compares with.
    static std::shared_ptr<const output::OutputTable> tableOf(const output::DataObject& d, output::PendingOutput& out) {
        output::TableBuilder t = d.layout();
        t.setRows(out.rowCount, std::move(out.rowBytes));
        return std::make_shared<const output::OutputTable>(std::move(t).build());
    }
};

// Nanoseconds a row of the timed passes took.
struct Clock {
    std::chrono::steady_clock::duration spent{};
    template <class F>
    void time(F&& body) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        spent += std::chrono::steady_clock::now() - t0;
    }
    void report(benchmark::State& state) const {
        state.counters["ns_per_row"] = std::chrono::duration<double, std::nano>(spent).count() /
                                       (static_cast<double>(gRows) * static_cast<double>(state.iterations()));
    }
};

void BM_FirstPage(benchmark::State& state) {
    Fixture f;
    Clock clock;
    for (auto _ : state) {
        output::PendingOutput out;
        f.data->currentOutput = &out;
        clock.time([&] { f.pass(); });
        f.data->currentOutput = nullptr;
        benchmark::DoNotOptimize(out.rowCount);
    }
    clock.report(state);
}

void BM_SamePage(benchmark::State& state) {
    Fixture f;
    output::PendingOutput first;
    f.data->currentOutput = &first;
    f.pass();
    std::shared_ptr<const output::OutputTable> last = Fixture::tableOf(*f.data, first);
    Clock clock;
    for (auto _ : state) {
        output::PendingOutput out;
        out.sameRowsAs = last;
        f.data->currentOutput = &out;
        clock.time([&] { f.pass(); });
        f.data->currentOutput = nullptr;
        if (out.rowCount != gRows || !out.sameRowsAs) state.SkipWithError("rows were not matched");
    }
    clock.report(state);
}

}  // namespace

BENCHMARK(BM_FirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SamePage)->Unit(benchmark::kMillisecond);

// P passes of one kind, outside the benchmark library.
int runPasses(int passes, bool first) {
    Fixture f;
    output::PendingOutput initial;
    f.data->currentOutput = &initial;
    f.pass();
    std::shared_ptr<const output::OutputTable> last = Fixture::tableOf(*f.data, initial);
    int64_t rows = 0;
    for (int p = 0; p < passes; ++p) {
        output::PendingOutput out;
        if (!first) out.sameRowsAs = last;
        f.data->currentOutput = &out;
        f.pass();
        f.data->currentOutput = nullptr;
        rows += out.rowCount;
    }
    std::printf("%d %s passes, %lld rows\n", passes, first ? "first" : "repeated", static_cast<long long>(rows));
    return 0;
}

int main(int argc, char** argv) {
    std::vector<char*> rest;
    int passes = -1;
    bool first = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0) gRows = std::atoll(argv[i] + 7);
        else if (std::strncmp(argv[i], "--passes=", 9) == 0) passes = std::atoi(argv[i] + 9);
        else if (std::strcmp(argv[i], "--first") == 0) first = true;
        else rest.push_back(argv[i]);
    }
    if (passes >= 0) return runPasses(passes, first);
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
