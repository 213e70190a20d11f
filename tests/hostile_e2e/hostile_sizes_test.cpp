// Inputs whose size the user sets, end to end through both procedures: steps of more statements
// than a step may hold, CSV values, header rows and program files far beyond any real one,
// panels of every combination of ID-like class variables, and heat-map bins beyond the bin
// limit. Each is refused, or held to its limit, with a message naming the limit; the sizes that
// must run fast stand in bench/hostile_bench.cpp.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "panel/qvpanl_entry.h"
#include "plot/qvplot_entry.h"
#include "tests/support/file_text.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using minihost::RunResult;

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Appends `text` to a file.
void appendFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// Makes `path` longer by `bytes` NUL bytes that take no disk (a hole).
void appendHole(const fs::path& path, uintmax_t bytes) { fs::resize_file(path, fs::file_size(path) + bytes); }

// Peak resident memory of this process so far, in bytes.
long peakBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

int count(const RunResult& r, int set, int number) {
    return static_cast<int>(std::count_if(r.messages.begin(), r.messages.end(),
                                          [&](const auto& m) { return m.set == set && m.number == number; }));
}

std::string textOf(const RunResult& r, int set, int number) {
    for (const auto& m : r.messages)
        if (m.set == set && m.number == number) return m.text;
    return {};
}

class HostileSizes : public testing::Test {
protected:
    void SetUp() override {
        minihost::output::registerOutputClasses();
        folder = test_support::freshScratchFolder("minihost-hostile-sizes", "data");
        fs::copy_file(fs::path(HOSTILE_E2E_DATA) / "people.csv", folder / "data" / "people.csv");
    }
    void TearDown() override { fs::remove_all(folder); }

    RunResult runFile(const fs::path& program) {
        minihost::Runner runner;
        runner.registerModule("QVPLOT", &qvplot::mcn_main);
        runner.registerModule("QVPANEL", &qvpanel::mcn_main);
        runner.setData(folder / "data");
        runner.setOut(folder / "out");
        runner.setPictures("svg");
        runner.setClock("2024-05-01T10:00:00");
        return runner.runFile(program);
    }
    RunResult run(const std::string& program) {
        writeFile(folder / "program.qv", program);
        return runFile(folder / "program.qv");
    }

    fs::path folder;
};

// ---- statements of one step ---------------------------------------------------------------------

// A step holds at most 10,000 statements besides its PROC statement: at the next one the step is
// refused (990/116, once, naming the limit) and the rest of its text is not read; the next step
// runs. Each statement holds every cell of its grammar, so without the bound a step's memory
// would grow by kilobytes for every few bytes of program.
TEST_F(HostileSizes, AStepOfMoreStatementsThanItMayHoldIsRefused) {
    struct Case {
        const char* procedure;
        std::string statement;
    } cases[] = {
        {"qvplot data=people", "refline 50;"},
        {"qvplot data=people", "yaxis;"},
        {"qvpanel data=people; panelby Sex", "refline 50;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure + std::string(" ") + c.statement);
        std::string program = "proc " + std::string(c.procedure) + "; scatter x=Height y=Weight;\n";
        for (int k = 0; k < 10000; ++k) program += c.statement + "\n";  // 10,001 with the scatter
        program += "run;\nproc qvplot data=people; scatter x=Height y=Weight; run;\n";
        const RunResult r = run(program);
        ASSERT_EQ(r.steps.size(), 2u) << r.log.substr(0, 2000);
        EXPECT_NE(r.steps[0].returnCode, 0);
        EXPECT_EQ(count(r, 990, 116), 1);
        EXPECT_EQ(textOf(r, 990, 116),
                  "A step holds more than 10000 statements; the rest of the step is not read and the step is not run.");
        EXPECT_EQ(r.steps[1].returnCode, 0) << r.steps[1].log;
    }
}

// ---- files far beyond any real one --------------------------------------------------------------

// A CSV value longer than the 32,767 bytes a value may have is refused once the reader holds a
// few megabytes of it, wherever it stands (a header name, a value of the first rows or of the
// rows read by several threads at once, quoted or not), and a row of more values than the header
// names as soon as it has them: a file of a gigabyte without line breaks costs neither the
// gigabyte of memory nor the time to read it. No message names a library's own failure.
TEST_F(HostileSizes, AFileWithoutLineBreaksIsRefusedEarly) {
    const uintmax_t gigabyte = uintmax_t{1} << 30;
    std::string rows;  // enough rows for the rest of the file to be read by several threads
    for (int i = 0; i < 3000; ++i) rows += std::to_string(i) + "," + std::to_string(i % 7) + "\n";
    std::string commas(size_t{5} << 20, ',');
    struct Case {
        const char* label;
        std::string before;    // the file up to the long stretch
        uintmax_t hole;        // NUL bytes (no disk) after it
        std::string stretch;   // or written bytes
        std::string reason;
    } cases[] = {
        {"HeaderName", "a,b", gigabyte, "", "x.csv, line 1: a variable name in the header row is longer than 32767 bytes"},
        {"FirstRow", "a,b\n1,", gigabyte, "", "x.csv, line 2: value of variable b is longer than 32767 bytes"},
        {"QuotedValue", "a,b\n1,\"", gigabyte, "", "x.csv, line 2: value of variable b is longer than 32767 bytes"},
        {"AfterManyRows", "a,b\n" + rows + "1,", gigabyte, "",
         "x.csv, line 3002: value of variable b is longer than 32767 bytes"},
        {"ManyValues", "a,b\n1,2", 0, commas, "x.csv, line 2: more than 2 values where the header row names 2"},
        {"ManyValuesAfterManyRows", "a,b\n" + rows + "1,2", 0, commas,
         "x.csv, line 3002: more than 2 values where the header row names 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path csv = folder / "data" / "x.csv";
        writeFile(csv, c.before + c.stretch);
        if (c.hole > 0) appendHole(csv, c.hole);
        appendFile(csv, "\n1,2\n");
        const long before = peakBytes();
        const RunResult r = run("proc qvplot data=x; scatter x=a y=b; run;\n");
        ASSERT_EQ(r.steps.size(), 1u) << r.log;
        EXPECT_NE(r.steps[0].returnCode, 0);
        EXPECT_NE(textOf(r, 990, 4).find(c.reason), std::string::npos) << r.log;
        EXPECT_EQ(r.log.find("std::"), std::string::npos) << r.log;
        EXPECT_LT(peakBytes() - before, 256L << 20) << "the long line is not held in memory";
    }
}

// A header row of more than 64 MiB (of short names) is refused by its size, before its names are
// looked at.
TEST_F(HostileSizes, AHeaderFarBeyondAnyRealOneIsRefusedByItsSize) {
    const fs::path csv = folder / "data" / "x.csv";
    writeFile(csv, "v" + std::string((size_t{64} << 20) + 1, ',') + "z\n");
    const RunResult r = run("proc qvplot data=x; scatter x=v1 y=v2; run;\n");
    ASSERT_EQ(r.steps.size(), 1u) << r.log;
    EXPECT_NE(textOf(r, 990, 4).find("x.csv, line 1: the header row has more than the 67108864 bytes a header row may have"),
              std::string::npos)
        << r.log.substr(0, 2000);
}

// A program file of more than 64 MiB is refused by its size before any of it is read; one just
// within the size is read.
TEST_F(HostileSizes, AProgramFarBeyondAnyRealOneIsRefusedByItsSize) {
    const fs::path program = folder / "big.qv";
    writeFile(program, "proc qvplot data=people; scatter x=Height y=Weight; run;\n");
    appendHole(program, uintmax_t{64} << 20);
    const long before = peakBytes();
    const RunResult r = runFile(program);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(textOf(r, 990, 66), "Command line: " + program.string() +
                                      ": the program file has more than the 67108864 bytes a program may have.");
    EXPECT_LT(peakBytes() - before, 32L << 20) << "the program is not read";
}

// ---- panels of every combination ----------------------------------------------------------------

// SPARSE and LATTICE ask for every combination of the class values: their count, the product of
// the level counts, is compared with the cell limit before any combination is made, so a step
// over ID-like variables ends at once with 860/109 naming that count. Within the limit the
// panels are made as before.
TEST_F(HostileSizes, EveryCombinationIsCountedBeforeItIsMade) {
    std::string ids = "a,b,c,d,x,y\n";
    for (int i = 0; i < 60; ++i)
        ids += "a" + std::to_string(i) + ",b" + std::to_string(i) + ",c" + std::to_string(i) + ",d" + std::to_string(i % 3) +
               "," + std::to_string(i) + "," + std::to_string(i % 5) + "\n";
    writeFile(folder / "data" / "ids.csv", ids);
    struct Case {
        const char* label;
        const char* program;
        int panels;  // 0: the step runs
    } cases[] = {
        {"Sparse", "proc qvpanel data=ids; panelby a b c / sparse; scatter x=x y=y; run;", 216000},
        {"SparseOverTheLimit", "options celllimit=100; proc qvpanel data=ids; panelby a d / sparse; scatter x=x y=y; run;",
         180},
        {"Lattice", "options celllimit=1000; proc qvpanel data=ids; panelby a b / layout=lattice; scatter x=x y=y; run;",
         3600},
        {"LatticeOverTheLimit", "options celllimit=50; proc qvpanel data=ids; panelby d a / layout=lattice; scatter x=x y=y; run;",
         180},
        {"SparseWithin", "proc qvpanel data=ids; panelby d a / sparse; scatter x=x y=y; run;", 0},
        {"LatticeWithin", "proc qvpanel data=ids; panelby d a / layout=lattice; scatter x=x y=y; run;", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RunResult r = run(c.program);
        ASSERT_EQ(r.steps.size(), 1u) << r.log;
        if (c.panels == 0) {
            EXPECT_EQ(r.steps[0].returnCode, 0) << r.log;
            EXPECT_EQ(count(r, 860, 109), 0);
            continue;
        }
        EXPECT_NE(r.steps[0].returnCode, 0);
        EXPECT_EQ(count(r, 860, 109), 1) << r.log;
        EXPECT_EQ(textOf(r, 860, 109), "A graph of " + std::to_string(c.panels) + " panels exceeds the output cell limit.");
    }
}

// A limit raised to its maximum lets through work that no memory holds: histogram bins of a tiny
// BINWIDTH=, the panels of every combination of six class variables (64,000,000). It is refused
// at once, naming the limit and the memory it would take (990/198), and the step ends as out of
// memory; work a raised limit lets through that memory holds is done.
TEST_F(HostileSizes, WorkARaisedLimitAllowsButMemoryCannotHoldIsRefusedAtOnce) {
    std::string p6 = "a,b,c,d,e,f,y\n";
    for (int i = 0; i < 2000; ++i) {
        for (const int step : {1, 3, 7, 9, 11, 13}) p6 += "v" + std::to_string((i * step + step) % 20) + ",";
        p6 += std::to_string(i) + "\n";
    }
    writeFile(folder / "data" / "p6.csv", p6);
    struct Case {
        const char* label;
        const char* program;
        const char* said;  // the start of 990/198; "" where the step runs
    } cases[] = {
        {"Bins", "options binlimit=100000000; proc qvplot data=people; histogram Weight / binwidth=1e-6; run;",
         "BINLIMIT=100000000 lets HISTOGRAM of Weight make "},
        {"BinsAtTheMaximum", "options binlimit=2147483647; proc qvplot data=people; histogram Weight / binwidth=1e-9; run;",
         "BINLIMIT=2147483647 lets HISTOGRAM of Weight make 2147483647 bins"},
        {"Panels",
         "options celllimit=2147483647; proc qvpanel data=p6; panelby a b c d e f / sparse; scatter x=y y=y; run;",
         "CELLLIMIT=2147483647 lets every combination of 6 class variables make 64000000 panels"},
        {"BinsWithin", "options binlimit=100000; proc qvplot data=people; histogram Weight / binwidth=0.01; run;", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto started = std::chrono::steady_clock::now();
        const RunResult r = run(c.program);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        ASSERT_EQ(r.steps.size(), 1u) << r.log;
        if (*c.said == 0) {
            EXPECT_EQ(r.steps[0].returnCode, 0) << r.log;
            EXPECT_EQ(count(r, 990, 198), 0);
            continue;
        }
        EXPECT_EQ(r.steps[0].returnCode, 1016) << r.log;
        EXPECT_EQ(count(r, 990, 198), 1) << r.log;
        EXPECT_EQ(textOf(r, 990, 198).rfind(c.said, 0), 0u) << textOf(r, 990, 198);
        EXPECT_NE(textOf(r, 990, 198).find(" of memory; about "), std::string::npos);
        EXPECT_LT(seconds, 30) << "refused before the work is made";
        EXPECT_LT(peakBytes(), 2L << 30);
    }
}

// ---- heat-map bins ---------------------------------------------------------------------------------

// XBINSIZE= or YBINSIZE= so small (or NXBINS=, NYBINS= so large: up to 10,000) that the data would span more
// bins than the output's bin limit holds the axis to the limit's bins over the range of the data,
// with a note (990/117); the bins stay where the data are. Sizes within the limit are as asked.
TEST_F(HostileSizes, HeatMapBinsAreHeldToTheBinLimit) {
    // Height runs from 56.5 to 69, Weight from 83 to 112.5.
    const double held = (69.0 - 56.5) / 5000;
    struct Case {
        const char* options;
        const char* note;  // "" none
        double xSize;      // the x bins' size
    } cases[] = {
        {"xbinsize=1e-10", "XBINSIZE=1e-10 of statement ", held},
        {"xbinsize=1e-100", "XBINSIZE=1e-100 of statement ", held},
        {"xbinsize=1e-320", " puts the data in more than 1e308 bins", held},
        {"nxbins=10000", "NXBINS=10000 of statement ", held},
        {"xbinsize=2", "", 2},
        {"xbinsize=2 ybinsize=1e-9", "YBINSIZE=1e-09 of statement ", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const RunResult r = run(std::string("proc qvplot data=people; heatmap x=Height y=Weight / ") + c.options + "; run;");
        ASSERT_EQ(r.steps.size(), 1u) << r.log;
        EXPECT_EQ(r.steps[0].returnCode, 0) << r.log;
        const std::string note = textOf(r, 990, 117);
        if (*c.note == 0) {
            EXPECT_EQ(note, "");
        } else {
            EXPECT_NE(note.find(c.note), std::string::npos) << note;
            EXPECT_NE(note.find("the output's bin limit (OPTIONS BINLIMIT=) gives them 5000 bins over the range of the data"),
                      std::string::npos)
                << note;
        }
        const nlohmann::json graph = nlohmann::json::parse(readFile(folder / "out" / "step1" / "graph1.json"));
        std::vector<double> xs, ys;
        for (const auto& column : graph["data"]["computed"]) {
            const std::string name = column["name"];
            if (name.size() > 3 && name.substr(name.size() - 3) == "__X") xs = column["values"].get<std::vector<double>>();
            if (name.size() > 3 && name.substr(name.size() - 3) == "__Y") ys = column["values"].get<std::vector<double>>();
        }
        ASSERT_FALSE(xs.empty());
        // Every bin centre lies within the data's range but for half a bin.
        for (double x : xs) {
            EXPECT_GE(x, 56.5 - c.xSize / 2 - 1e-9);
            EXPECT_LE(x, 69.0 + c.xSize / 2 + 1e-9);
        }
        for (double y : ys) {
            EXPECT_GE(y, 83 - 1.5);
            EXPECT_LE(y, 112.5 + 1.5);
        }
    }
}

}  // namespace
