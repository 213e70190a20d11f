// Compile time of large generated templates.
#include <benchmark/benchmark.h>

#include <string>

#include "minihost/output/template/template_compiler.h"

namespace {

// Each plot gets its own column and name (x0 and p0, then x1 and p1), and its options bring in a
// style reference with overrides, a nested eval call and a dynamic, so the cost covers more than
// plain name=value pairs.
std::string generate(int plots) {
    std::string text = "define statgraph big;dynamic _nbins_;begingraph / collation=binary;layout overlay;";
    for (int i = 0; i < plots; ++i) {
        text += "ScatterPlot X=x" + std::to_string(i) + " Y=y / name=\"p" + std::to_string(i) +
                "\" markerattrs=GraphData1(size=5px) Freq=eval(ifn(w>0,f,.)) nbins=_nbins_;";
    }
    text += "endlayout;endgraph;end;";
    return text;
}

void BM_CompileTemplate(benchmark::State& state) {
    // Built before the loop, so generating the text is not timed.
    const std::string text = generate(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The result lives inside the loop body, so destroying it is part of the measured time as
        // well.
        auto r = minihost::tmpl::compileTemplate(text);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}
// Runs 1000, 10000 and 100000 plots and fits the times to a linear curve; the fit takes its N from
// SetComplexityN above.
BENCHMARK(BM_CompileTemplate)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

// A template as an annotation data set of `rows` lines (texts when `texts`) gives it: one
// drawing statement per row after the plot, as the modules write them.
std::string annotationRows(int rows, bool texts) {
    std::string text =
        "define statgraph qvplot;dynamic _byval_;begingraph / collation=binary;layout overlay;"
        "ScatterPlot X=Height Y=Weight / NAME=\"SCATTER\";";
    for (int i = 0; i < rows; ++i) {
        // The remainders keep coordinates within 0 to 99 while varying them from row to row: row
        // 15 gives x=15 and y=5 (105 % 100), and as a line it ends at 45 and 65.
        const std::string x = std::to_string(i % 100), y = std::to_string((i * 7) % 100);
        if (texts) {
            text += " DrawText  \"t" + std::to_string(i) + "\" / X=" + x + " Y=" + y +
                    " XSPACE=wallpercent YSPACE=wallpercent;";
        } else {
            text += " DrawLine X1=" + x + " Y1=" + y + " X2=" + std::to_string((i * 3) % 100) +
                    " Y2=" + std::to_string((i * 11) % 100) +
                    " / X1SPACE=wallpercent Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=wallpercent;";
        }
    }
    text += "endlayout;endgraph;end;";
    return text;
}

// Shared body of the two row benchmarks. All rows are siblings in one overlay layout, so the run
// measures many statements at a constant depth, not nesting.
void compileRows(benchmark::State& state, bool texts) {
    const std::string text = annotationRows(static_cast<int>(state.range(0)), texts);
    for (auto _ : state) {
        auto r = minihost::tmpl::compileTemplate(text);
        if (!r) state.SkipWithError("template did not compile");
        benchmark::DoNotOptimize(r);
    }
    // One item is one row, so the reported rate reads as drawing statements per second, next to
    // the bytes per second of the same text.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_CompileLineRows(benchmark::State& state) { compileRows(state, false); }
void BM_CompileTextRows(benchmark::State& state) { compileRows(state, true); }
// A single size with no complexity fit; the two runs differ only in the kind of statement, so
// their times can be compared row for row.
BENCHMARK(BM_CompileLineRows)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileTextRows)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
