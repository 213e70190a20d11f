// Compile time of large generated templates.
#include <benchmark/benchmark.h>

#include <string>

#include "minihost/output/template/template_compiler.h"

namespace {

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
    const std::string text = generate(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto r = minihost::tmpl::compileTemplate(text);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CompileTemplate)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
