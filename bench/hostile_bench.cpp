// bench_hostile: inputs whose size the user sets, which must cost time linear in that size: a
// CSV of 100,000 columns with and without a sidecar describing every one, and one word of a
// megabyte fitted to a graph's width, the text check of a figure holding 100,000 axis-table
// values on two rows, each over its neighbours (target: within a second or two, in memory of the
// texts, not of their pairs). Each should take well under a second. A GROUP= variable holding
// 100,000 values (an id given by mistake) on a scatter and a series, and a KEYLEGEND naming one
// plot 100,000 times, drawn end to end as SVG: each in seconds (a group's look and a legend name
// are found by an index, not by a search of all of them). Whole runs through the
// in-process runner, each with its target: a LOESS over a 1,000,000-row scatter, with and
// without CLM, in seconds; 20,000 steps in about ten times what 2,000 take; a step of 200,000
// statements refused within a few hundred MB (the peak counter); 2,000 overlaid REG
// statements (alone and in panels: about four times what 500 take) and a text continued by
// 100,000 TEXTCONT rows in seconds; 100,000 and 400,000 LINE or TEXT annotation rows in time
// and memory linear in the rows, beside a 1,000,000-point scatter, and LINE rows in each drawing
// space within about 1.5 times those in wall percent, and their template written by TMPLOUT= at
// about the cost of the rows alone; panels of every
// combination of six ID-like variables and a CSV value of 2 GiB refused at once.
//
//   bench_hostile [benchmark options]
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "minihost/data/data_sets.h"
#include "minihost/output/draw/check/text_check.h"
#include "minihost/output/draw/texts/text_fit.h"
#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "minihost/supervisor/host.h"
#include "panel/qvpanl_entry.h"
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

// ---- whole runs of programs and data the user sizes ----

// A scratch folder of data sets, made once.
fs::path runFolder() {
    static const fs::path f = [] {
        fs::path p = fs::temp_directory_path() / "bench_hostile_runs";
        fs::create_directories(p);
        std::ofstream people(p / "people.csv");
        people << "Name,Sex,Height,Weight\n";
        for (int i = 0; i < 20; ++i) people << "N" << i << ',' << (i % 2 ? 'F' : 'M') << ',' << 50 + i << ',' << 80 + (i * 7) % 40 << '\n';
        std::ofstream lo(p / "lo.csv");
        lo << "x,y\n";
        for (int64_t i = 0; i < 1000000; ++i) lo << i << ',' << (i * 7919) % 1000 << '\n';
        std::ofstream an(p / "an.csv");
        an << "function,label,x1,y1,x1space,y1space\nTEXT,a,50,50,wallpercent,wallpercent\n";
        for (int i = 0; i < 100000; ++i) an << "TEXTCONT,bc,,,,\n";
        std::ofstream ids(p / "ids.csv");
        ids << "a,b,c,d,e,h,x,y\n";
        for (int i = 0; i < 2000; ++i)
            ids << 'a' << i % 20 << ",b" << i * 7 % 20 << ",c" << i * 3 % 20 << ",d" << i * 11 % 20 << ",e" << i * 13 % 20 << ",h"
                << i * 17 % 20 << ',' << i << ',' << i % 9 << '\n';
        {
            std::ofstream wide(p / "long.csv");
            wide << "a,b\n1,";
        }
        fs::resize_file(p / "long.csv", fs::file_size(p / "long.csv") + (uintmax_t{2} << 30));  // a 2 GiB hole
        std::ofstream(p / "long.csv", std::ios::app) << "\n1,2\n";
        return p;
    }();
    return f;
}

// A scratch folder holding people.csv and an.csv of `rows` annotation rows, LINE or TEXT, as a
// user's generator would write them (a few numbers and words each), made once per size.
fs::path annotationFolder(int64_t rows, bool lines) {
    const fs::path p = fs::temp_directory_path() /
                       ("bench_hostile_annotations_" + std::string(lines ? "line_" : "text_") + std::to_string(rows));
    if (fs::exists(p / "an.csv")) return p;
    fs::create_directories(p);
    fs::copy_file(runFolder() / "people.csv", p / "people.csv", fs::copy_options::overwrite_existing);
    std::ofstream an(p / "an.csv");
    if (lines) {
        an << "function,x1,y1,x2,y2,x1space,y1space,x2space,y2space\n";
        for (int64_t i = 0; i < rows; ++i)
            an << "LINE," << i % 100 << ',' << i * 7 % 100 << ',' << i * 3 % 100 << ',' << i * 11 % 100
               << ",wallpercent,wallpercent,wallpercent,wallpercent\n";
    } else {
        an << "function,label,x1,y1,x1space,y1space\n";
        for (int64_t i = 0; i < rows; ++i) an << "TEXT,t" << i << ',' << i % 100 << ',' << i * 7 % 100 << ",wallpercent,wallpercent\n";
    }
    return p;
}

// A scratch folder holding people.csv and an.csv of `rows` TEXT rows in wall percent, each
// label 3,000 characters (too wide for the graph: each is left out and named). Made once per size.
fs::path longTextFolder(int64_t rows) {
    const fs::path p = fs::temp_directory_path() / ("bench_hostile_long_texts_" + std::to_string(rows));
    if (fs::exists(p / "an.csv")) return p;
    fs::create_directories(p);
    fs::copy_file(runFolder() / "people.csv", p / "people.csv", fs::copy_options::overwrite_existing);
    std::ofstream an(p / "an.csv");
    an << "function,label,x1,y1,x1space,y1space\n";
    std::string label;
    for (int64_t i = 0; i < rows; ++i) {
        label = "w" + std::to_string(i) + " ";
        while (label.size() < 3000) label += "abcdefghij";
        label.resize(3000);
        an << "TEXT," << label << ',' << i % 100 << ',' << i * 7 % 100 << ",wallpercent,wallpercent\n";
    }
    return p;
}

// The drawing spaces an annotation row may place its points in.
constexpr const char* kSpaces[] = {"datavalue",  "datapixel",   "datapercent",   "wallpixel",    "wallpercent",
                                   "layoutpixel", "layoutpercent", "graphpixel", "graphpercent"};

// A scratch folder holding people.csv and an.csv of `rows` LINE rows with every point in one
// drawing space (kSpaces[space]): in data values within the people's heights and weights, in
// pixels within 600 x 400, in percent within 100. Made once per size and space.
fs::path spaceFolder(int64_t rows, int space) {
    const std::string name = kSpaces[space];
    const fs::path p = fs::temp_directory_path() / ("bench_hostile_spaces_" + name + "_" + std::to_string(rows));
    if (fs::exists(p / "an.csv")) return p;
    fs::create_directories(p);
    fs::copy_file(runFolder() / "people.csv", p / "people.csv", fs::copy_options::overwrite_existing);
    std::ofstream an(p / "an.csv");
    an << "function,x1,y1,x2,y2,x1space,y1space,x2space,y2space\n";
    const bool data = name == "datavalue", pixels = name.find("pixel") != std::string::npos;
    for (int64_t i = 0; i < rows; ++i) {
        if (data)
            an << "LINE," << 50 + i % 19 << ',' << 80 + i * 7 % 39 << ',' << 50 + i * 3 % 19 << ',' << 80 + i * 11 % 39;
        else if (pixels)
            an << "LINE," << i % 600 << ',' << i * 7 % 400 << ',' << i * 3 % 600 << ',' << i * 11 % 400;
        else
            an << "LINE," << i % 100 << ',' << i * 7 % 100 << ',' << i * 3 % 100 << ',' << i * 11 % 100;
        an << ',' << name << ',' << name << ',' << name << ',' << name << '\n';
    }
    return p;
}

// Sets the process's peak resident memory back to what it holds now (the memory the runs
// before gave back first returned to the system), so that a benchmark's peak is its own and
// not the largest of those run before it. False where the system cannot.
bool resetPeakMemory() {
    ::malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// The peak resident memory in MB since the last reset (VmHWM), else since the process began.
double peakMemoryMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

// Runs `program` once per iteration; the peak resident memory of the runs is the counter
// peak_MB (of the process so far where the system cannot set the peak back).
void runProgram(benchmark::State& state, const std::string& program, const char* format = "png",
                fs::path data = fs::path()) {
    if (data.empty()) data = runFolder();
    minihost::output::registerOutputClasses();
    endProgramRun();  // each run below is a program run of its own
    resetPeakMemory();
    for (auto _ : state) {
        fs::remove_all(data / "out");
        minihost::Runner runner;
        runner.registerModule("QVPLOT", &qvplot::mcn_main);
        runner.registerModule("QVPANEL", &qvpanel::mcn_main);
        runner.setData(data);
        runner.setClock("2026-01-01T00:00:00");
        runner.setOut(data / "out");
        runner.setPictures(format, 96);
        benchmark::DoNotOptimize(runner.run(program).exitStatus);
    }
    beginProgramRun({}, RunOptions{});
    state.counters["peak_MB"] = peakMemoryMB();
}

std::string repeated(const std::string& text, int64_t times) {
    std::string out;
    for (int64_t k = 0; k < times; ++k) out += text;
    return out;
}

// Target: seconds, with or without CLM (hours when each local fit searched all rows).
void BM_LoessMillionRows(benchmark::State& state) {
    runProgram(state, state.range(0) ? "proc qvplot data=lo; loess x=x y=y / clm; run;" : "proc qvplot data=lo; loess x=x y=y; run;");
}
// Target: 20,000 steps about ten times 2,000.
void BM_ManySteps(benchmark::State& state) {
    runProgram(state, repeated("proc qvplot data=people; scatter x=Height y=Weight; run;\n", state.range(0)), "svg");
}
// N errors on one long line, shown on the terminal: the echo (counter echo_per_log, stderr bytes
// over log bytes) stays about the size of the log, so stderr and time grow with N, not with N
// times the line's length. Target: echo_per_log under 4 at any N.
void BM_ManyErrorsOnOneLine(benchmark::State& state) {
    const fs::path data = runFolder();
    minihost::output::registerOutputClasses();
    endProgramRun();
    const std::string program =
        "proc qvplot data=people;\n  scatter x=Height y=Weight /" + repeated(" nope=1", state.range(0)) + ";\nrun;\n";
    size_t shownBytes = 0, logBytes = 0;
    for (auto _ : state) {
        fs::remove_all(data / "out");
        minihost::Runner runner;
        runner.registerModule("QVPLOT", &qvplot::mcn_main);
        runner.setData(data);
        runner.setOut(data / "out");
        std::ostringstream shown;
        runner.setEcho(&shown);
        const minihost::RunResult r = runner.run(program);
        shownBytes = shown.str().size();
        logBytes = r.log.size();
    }
    beginProgramRun({}, RunOptions{});
    state.counters["echo_MB"] = static_cast<double>(shownBytes) / 1e6;
    state.counters["echo_per_log"] = static_cast<double>(shownBytes) / static_cast<double>(std::max<size_t>(logBytes, 1));
}
// Target: refused (990/116) within a few hundred MB.
void BM_ManyStatements(benchmark::State& state) {
    runProgram(state, "proc qvplot data=people; scatter x=Height y=Weight;\n" + repeated("refline 50;\n", state.range(0)) + "run;\n");
}
// Target: seconds, about four times what 500 take.
void BM_ManyFits(benchmark::State& state) {
    runProgram(state, "proc qvplot data=people;\n" + repeated("reg x=Height y=Weight / clm cli;\n", state.range(0)) + "run;\n");
}
// The same fits in the panels of a two-valued PANELBY. Target: about four times what 500 take.
void BM_ManyFitsInPanels(benchmark::State& state) {
    runProgram(state, "proc qvpanel data=people;\npanelby Sex;\n" +
                          repeated("reg x=Height y=Weight / clm cli;\n", state.range(0)) + "run;\n");
}
// Target: about the time of as many TEXT rows.
void BM_TextContinuedRows(benchmark::State& state) {
    runProgram(state, "proc qvplot data=people qvanno=an; scatter x=Height y=Weight; run;", "svg");
}
// Annotation rows of the user's data set (range(0) of them, LINE rows when range(1) is 1, else
// TEXT), drawn as SVG over a scatter of 20 points. Target: time and peak memory linear in the
// rows, each row costing about what a data row of a scatter costs (BM_ScatterMillionRows); run
// each size alone (--benchmark_filter) for its own peak.
void BM_AnnotationRows(benchmark::State& state) {
    runProgram(state, "proc qvplot data=people qvanno=an; scatter x=Height y=Weight; run;", "svg",
               annotationFolder(state.range(0), state.range(1) == 1));
    state.counters["rows"] = static_cast<double>(state.range(0));
}
// LINE rows (range(0) of them) in the drawing space kSpaces[range(1)], drawn as SVG over a
// scatter of 20 points. Target: in every space, time and peak memory linear in the rows and
// within about 1.5 times those of the rows in wall percent; run each alone (--benchmark_filter)
// for its own peak.
void BM_AnnotationRowsInSpace(benchmark::State& state) {
    runProgram(state, "proc qvplot data=people qvanno=an; scatter x=Height y=Weight; run;", "svg",
               spaceFolder(state.range(0), static_cast<int>(state.range(1))));
    state.SetLabel(kSpaces[state.range(1)]);
    state.counters["rows"] = static_cast<double>(state.range(0));
}
// The template file's size and the run's peak memory over it, beside the rows.
void countTemplateFile(benchmark::State& state, const fs::path& file) {
    std::error_code ec;
    const double fileMB = static_cast<double>(fs::file_size(file, ec)) / 1e6;
    state.counters["file_MB"] = ec ? 0 : fileMB;
    state.counters["peak_per_file"] = ec || fileMB <= 0 ? 0 : state.counters["peak_MB"] / fileMB;
    state.counters["rows"] = static_cast<double>(state.range(0));
}
// The same LINE rows in data values (range(0) of them) with their template written by TMPLOUT=.
// Target: the file costs about its writing, not copies of the template: time and peak memory
// about those of BM_AnnotationRowsInSpace at the same rows in data values, the peak about twice
// the file or less (file_MB is the file's size, peak_per_file the peak over it).
void BM_TemplateFileOfRows(benchmark::State& state) {
    const fs::path folder = spaceFolder(state.range(0), 0);
    runProgram(state, "proc qvplot data=people qvanno=an tmplout='rows_template.txt'; scatter x=Height y=Weight; run;",
               "svg", folder);
    countTemplateFile(state, folder / "out" / "rows_template.txt");
}
// TEXT rows of 3,000-character labels (range(0) of them) with their template written by
// TMPLOUT=: the labels' bytes are the file's. Target: peak memory about twice the file or less
// (peak_per_file), each label held in as few places as the run needs.
void BM_TemplateFileOfLongTexts(benchmark::State& state) {
    const fs::path folder = longTextFolder(state.range(0));
    runProgram(state, "proc qvplot data=people qvanno=an tmplout='texts_template.txt'; scatter x=Height y=Weight; run;",
               "svg", folder);
    countTemplateFile(state, folder / "out" / "texts_template.txt");
}
// The measure annotation rows are held to: a scatter of 1,000,000 points drawn as SVG.
void BM_ScatterMillionRows(benchmark::State& state) { runProgram(state, "proc qvplot data=lo; scatter x=x y=y; run;", "svg"); }
// Target: refused (860/109) at once.
void BM_EveryCombinationOfIds(benchmark::State& state) {
    runProgram(state, "proc qvpanel data=ids; panelby a b c d e h / sparse; scatter x=x y=y; run;", "svg");
}
// Target: refused (990/4) at once, within some MB.
void BM_CsvValueOfTwoGigabytes(benchmark::State& state) {
    runProgram(state, "proc qvplot data=long; scatter x=a y=b; run;", "svg");
}

}  // namespace

BENCHMARK(BM_LoessMillionRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ManySteps)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ManyErrorsOnOneLine)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ManyStatements)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ManyFits)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ManyFitsInPanels)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TextContinuedRows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnnotationRows)
    ->Args({100000, 1})
    ->Args({400000, 1})
    ->Args({1000000, 1})
    ->Args({100000, 0})
    ->Args({400000, 0})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_AnnotationRowsInSpace)
    ->ArgsProduct({{100000, 400000, 1000000}, {0, 1, 2, 3, 4, 5, 6, 7, 8}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_TemplateFileOfRows)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TemplateFileOfLongTexts)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ScatterMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EveryCombinationOfIds)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CsvValueOfTwoGigabytes)->Unit(benchmark::kMillisecond)->Iterations(1);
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
