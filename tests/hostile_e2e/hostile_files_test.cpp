// Hostile files around a run, end to end through both procedures: what stands where the run
// writes (a FIFO, a device, a folder), the run's own files named over its program or data, data
// files that are not regular files or never end, sidecar numbers beyond a double, byte-order
// marks, numbers beyond a double in options, texts of a megabyte and files of 100,000 columns.
// Each row holds a reproducer of a fault once found; every case runs in a scratch folder.
#include <expat.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "panel/qvpanl_entry.h"
#include "plot/qvplot_entry.h"
#include "tests/support/file_text.h"

namespace {

namespace fs = std::filesystem;
using minihost::RunResult;

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The kind of what stands at `path` (a link not followed): 'f' file, 'd' folder, 'p' FIFO, 'c'
// character device, 's' socket, 'l' link, '-' nothing.
char kindAt(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return '-';
    if (S_ISREG(st.st_mode)) return 'f';
    if (S_ISDIR(st.st_mode)) return 'd';
    if (S_ISFIFO(st.st_mode)) return 'p';
    if (S_ISCHR(st.st_mode)) return 'c';
    if (S_ISSOCK(st.st_mode)) return 's';
    if (S_ISLNK(st.st_mode)) return 'l';
    return '?';
}

// Makes a node of `kind` ('p', 'c', 'd', 's') at `path`; false when it cannot (a device needs root).
bool makeNode(const fs::path& path, char kind) {
    switch (kind) {
        case 'p': return ::mkfifo(path.c_str(), 0644) == 0;
        // The null device's numbers, made only inside the test's scratch folder.
        case 'c': return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        case 'd': return fs::create_directory(path);
        case 's': {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (fd < 0 || path.string().size() >= sizeof address.sun_path) return false;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
            const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            return bound;
        }
        default: return false;
    }
}

bool logged(const RunResult& r, int set, int number, const std::string& fragment = {}) {
    for (const auto& m : r.messages)
        if (m.set == set && m.number == number && m.text.find(fragment) != std::string::npos) return true;
    return false;
}

class HostileFiles : public testing::Test {
protected:
    void SetUp() override {
        minihost::output::registerOutputClasses();
        folder = fs::temp_directory_path() / ("minihost-hostile-files-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
        fs::copy_file(fs::path(HOSTILE_E2E_DATA) / "people.csv", folder / "data" / "people.csv");
        out = folder / "out";
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs the program file `program` with WORK `data` into `out`.
    RunResult runFile(const fs::path& program, const fs::path& data, const std::string& format = "svg") {
        minihost::Runner runner;
        runner.registerModule("QVPLOT", &qvplot::mcn_main);
        runner.registerModule("QVPANEL", &qvpanel::mcn_main);
        runner.setData(data);
        runner.setOut(out);
        runner.setPictures(format);
        runner.setClock("2024-05-01T10:00:00");
        return runner.runFile(program);
    }
    RunResult run(const std::string& program) {
        writeFile(folder / "program.qv", program);
        return runFile(folder / "program.qv", folder / "data");
    }

    fs::path folder;
    fs::path out;
};

constexpr const char* kScatter = "proc qvplot data=people; scatter x=Height y=Weight; run;\n";

// ---- only regular files are replaced -----------------------------------------------------------

// A device, FIFO, socket or folder where the run writes (a TMPLOUT= file, a step's file, the log
// or the messages) is never renamed over nor removed: the write is refused with a message naming
// the path and its kind, and the step or the run fails.
TEST_F(HostileFiles, WhatIsNotAFileIsNeverReplaced) {
    struct Case {
        const char* label;
        const char* node;  // relative to the scratch folder
        char kind;
        std::string program;
        int exitStatus;
        int message;  // 990/N naming the node
    } cases[] = {
        {"TmploutFifo", "myfifo", 'p', "proc qvplot data=people tmplout='../myfifo'; scatter x=Height y=Weight; run;\n",
         1, 45},
        {"TmploutDevice", "mydev", 'c', "proc qvplot data=people tmplout='../mydev'; scatter x=Height y=Weight; run;\n",
         1, 45},
        {"TmploutSocket", "mysocket", 's',
         "proc qvplot data=people tmplout='../mysocket'; scatter x=Height y=Weight; run;\n", 1, 45},
        {"TmploutFolder", "myfolder", 'd',
         "proc qvplot data=people tmplout='../myfolder'; scatter x=Height y=Weight; run;\n", 1, 45},
        {"PictureFifo", "out/step1/graph1.svg", 'p', kScatter, 1, 45},
        {"TemplateFifo", "out/step1/template.txt", 'p', kScatter, 1, 45},
        {"RecordFolder", "out/step1/graph1.json", 'd', kScatter, 1, 45},
        {"LogFifo", "out/log.txt", 'p', kScatter, 2, 28},
        {"MessagesDevice", "out/messages.jsonl", 'c', kScatter, 2, 28},
        {"LogFolder", "out/log.txt", 'd', kScatter, 2, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(out);
        fs::create_directories(out / "step1");
        const fs::path node = folder / c.node;
        fs::remove_all(node);
        if (!makeNode(node, c.kind)) {
            if (c.kind == 'c' && ::geteuid() != 0) continue;  // a device needs root
            FAIL() << "cannot make " << node;
        }
        const RunResult r = run(c.program);
        EXPECT_EQ(kindAt(node), c.kind) << "the node is left as it is";
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.log;
        EXPECT_TRUE(logged(r, 990, c.message, node.filename().string())) << r.log;
        EXPECT_NE(r.log.find(" not a regular file"), std::string::npos) << r.log;
        // In a step folder of an earlier run, the kept folder names it for what it is.
        if (std::string(c.node).rfind("out/step1/", 0) == 0) {
            EXPECT_TRUE(logged(r, 990, 124, node.filename().string() + ", which is ")) << r.log;
        }
        if (c.exitStatus == 1) {
            ASSERT_EQ(r.steps.size(), 1u) << r.log;
            EXPECT_NE(r.steps[0].returnCode, 0) << r.log;
        } else {
            EXPECT_TRUE(r.steps.empty()) << r.log;
        }
        // No temporary file is left beside it.
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            EXPECT_NE(entry.path().extension(), ".part") << entry.path();
        fs::remove_all(node);
    }
}

// ---- the run's own files never replace or remove its inputs -------------------------------------

// The program or a sidecar the run reads stands where the run writes its log, messages or a step
// file, or in a stale step folder it would clear: the run is refused before its first step
// (exit status 2) and the file is left as it was.
TEST_F(HostileFiles, TheRunsOwnFilesNeverReplaceItsInputs) {
    const std::string twoSteps = std::string(kScatter) + "proc qvplot data=people; vbar Sex; run;\n";
    struct Case {
        const char* label;
        const char* program;  // where the program file is, relative to the scratch folder
        std::string text;
        const char* data;  // the WORK folder
        const char* input;  // the input that must be left whole
    } cases[] = {
        {"ProgramAsLog", "out/log.txt", kScatter, "data", "out/log.txt"},
        {"ProgramAsMessages", "out/messages.jsonl", kScatter, "data", "out/messages.jsonl"},
        {"ProgramAsTemplate", "out/step1/template.txt", kScatter, "data", "out/step1/template.txt"},
        {"ProgramAsPicture", "out/step1/graph1.svg", kScatter, "data", "out/step1/graph1.svg"},
        {"ProgramInAStaleStepFolder", "out/step3/graph1.json", twoSteps, "data", "out/step3/graph1.json"},
        {"SidecarInAStepFolder", "p.qv", "proc qvplot data=graph1; scatter x=Height y=Weight; run;\n", "out/step1",
         "out/step1/graph1.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(out);
        fs::create_directories(out / "step1");
        fs::create_directories(out / "step3");
        fs::copy_file(folder / "data" / "people.csv", out / "step1" / "graph1.csv");
        writeFile(out / "step1" / "graph1.json", "{\"label\":\"mine\"}");
        writeFile(folder / c.program, c.text);
        const std::string input = readFile(folder / c.input);
        const RunResult r = runFile(folder / c.program, folder / c.data);
        EXPECT_EQ(r.exitStatus, 2) << r.log;
        EXPECT_TRUE(r.steps.empty());
        EXPECT_TRUE(logged(r, 990, 28, (fs::path(c.input).filename()).string())) << r.log;
        EXPECT_EQ(readFile(folder / c.input), input) << "the input is left whole";
        EXPECT_TRUE(fs::is_regular_file(folder / c.input));
    }
}

// A run whose output folder holds its data but nothing the run writes is run as usual.
TEST_F(HostileFiles, DataBesideTheOutputsIsRead) {
    fs::create_directories(out);
    fs::copy_file(folder / "data" / "people.csv", out / "people.csv");
    writeFile(folder / "program.qv", kScatter);
    const RunResult r = runFile(folder / "program.qv", out);
    EXPECT_EQ(r.exitStatus, 0) << r.log;
    EXPECT_TRUE(fs::is_regular_file(out / "people.csv"));
}

// ---- data files that are not regular files --------------------------------------------------

// A CSV or sidecar that is a FIFO, a device, a folder or a link to one is refused at once, naming
// what it is; a sidecar over 64 MiB is refused with its size, before it is read.
TEST_F(HostileFiles, DataFilesThatAreNotFilesAreRefused) {
    struct Case {
        const char* label;
        const char* file;
        std::function<bool(const fs::path&)> make;
        std::string reason;
    } cases[] = {
        {"CsvFifo", "x.csv", [](const fs::path& p) { return makeNode(p, 'p'); }, "x.csv: the file is a FIFO, not a regular file"},
        {"CsvFolder", "x.csv", [](const fs::path& p) { return makeNode(p, 'd'); }, "x.csv: the file is a folder, not a regular file"},
        {"CsvLinkToADevice", "x.csv", [](const fs::path& p) { return fs::exists("/dev/zero") && ::symlink("/dev/zero", p.c_str()) == 0; },
         "x.csv: the file is a character device, not a regular file"},
        {"SidecarLinkToADevice", "x.json",
         [](const fs::path& p) { return fs::exists("/dev/zero") && ::symlink("/dev/zero", p.c_str()) == 0; },
         "x.json: the sidecar is a character device, not a regular file"},
        {"SidecarFifo", "x.json", [](const fs::path& p) { return makeNode(p, 'p'); }, "x.json: the sidecar is a FIFO, not a regular file"},
        {"SidecarFolder", "x.json", [](const fs::path& p) { return makeNode(p, 'd'); }, "x.json: the sidecar is a folder, not a regular file"},
        {"SidecarTooLarge", "x.json",
         [](const fs::path& p) {
             writeFile(p, "{}");
             fs::resize_file(p, (uintmax_t{64} << 20) + 1);  // sparse: no disk taken
             return true;
         },
         "x.json: the sidecar has 67108865 bytes, more than the 67108864 a sidecar may have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(folder / "data" / "x.csv");
        fs::remove_all(folder / "data" / "x.json");
        if (std::string(c.file) == "x.json") fs::copy_file(folder / "data" / "people.csv", folder / "data" / "x.csv");
        ASSERT_TRUE(c.make(folder / "data" / c.file));
        const RunResult r = run("proc qvplot data=x; scatter x=Height y=Weight; run;\n");
        ASSERT_EQ(r.steps.size(), 1u) << r.log;
        EXPECT_NE(r.steps[0].returnCode, 0);
        EXPECT_TRUE(logged(r, 990, 4, c.reason)) << r.log;
    }
}

// ---- sidecar numbers beyond a double ----------------------------------------------------------

TEST_F(HostileFiles, SidecarNumbersOutOfRangeAreABadSidecar) {
    struct Case {
        const char* label;
        std::string sidecar;
        std::string reason;
    } cases[] = {
        {"Length", "{\"variables\":[{\"name\":\"Weight\",\n\"length\":1e400}]}",
         "people.json, line 2: the number 1e400 is out of range"},
        {"Label", "{\n\"label\": " + std::string(5000, '9') + "}",
         "people.json, line 2: the number " + std::string(40, '9') + "... is out of range"},
        // The input the CSV fuzz target once aborted on.
        {"Fuzz", "{\"variables\": [{\"name\": \"x\", \"length\": \n1e316\n-3.5e-300", "people.json, line 2: the number 1e316"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(folder / "data" / "people.json", c.sidecar);
        const RunResult r = run(kScatter);
        ASSERT_EQ(r.steps.size(), 1u) << r.log;
        EXPECT_NE(r.steps[0].returnCode, 0);
        EXPECT_TRUE(logged(r, 990, 4, c.reason)) << r.log;
        EXPECT_EQ(r.log.find("json.exception"), std::string::npos) << r.log;
    }
}

// ---- byte-order marks -------------------------------------------------------------------------

// A UTF-8 byte-order mark at the start of a CSV, a sidecar or the program is skipped.
TEST_F(HostileFiles, ByteOrderMarksAreSkipped) {
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        const char* label;
        std::string csv, sidecar, program;
    } cases[] = {
        {"Csv", mark + "a,b\n1,2\n3,5\n", "", "proc qvplot data=t; scatter x=a y=b; run;\n"},
        {"CsvTwoMarks", mark + mark + "a,b\n1,2\n3,5\n", "", "proc qvplot data=t; scatter x=a y=b; run;\n"},
        {"Sidecar", "a,b\n1,2\n3,5\n", mark + "{\"label\":\"marked\"}", "proc qvplot data=t; scatter x=a y=b; run;\n"},
        {"Program", "a,b\n1,2\n3,5\n", "", mark + "proc qvplot data=t; scatter x=a y=b; run;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(folder / "data" / "t.csv", c.csv);
        fs::remove(folder / "data" / "t.json");
        if (!c.sidecar.empty()) writeFile(folder / "data" / "t.json", c.sidecar);
        const RunResult r = run(c.program);
        EXPECT_EQ(r.exitStatus, 0) << r.log;
        ASSERT_EQ(r.steps.size(), 1u) << r.log;
        ASSERT_FALSE(r.steps[0].templates.empty());
        EXPECT_NE(r.steps[0].templates[0].find("ScatterPlot X=a Y=b"), std::string::npos) << r.steps[0].templates[0];
    }
}

// ---- numbers beyond a double in options ---------------------------------------------------------

TEST_F(HostileFiles, OptionNumbersBeyondADoubleAreOutOfRange) {
    // The number as written, the option and its range: the option's own, else that of a double.
    const std::pair<const char*, const char*> cases[] = {
        {"markerattrs=(size=-1e400)", "The value -1e400 of option SIZE= is out of range: it must lie between "},
        {"markerattrs=(size=1e400)", "The value 1e400 of option SIZE= is out of range: it must lie between "},
        {"transparency=1e400", "The value 1e400 of option TRANSPARENCY= is out of range: it must lie between 0 and 1."},
    };
    for (const auto& [option, said] : cases) {
        SCOPED_TRACE(option);
        const RunResult r = run(std::string("proc qvplot data=people; scatter x=Height y=Weight / ") + option + "; run;\n");
        ASSERT_EQ(r.steps.size(), 1u) << r.log;
        EXPECT_NE(r.steps[0].returnCode, 0);
        int outOfRange = 0;
        for (const auto& m : r.messages) outOfRange += m.set == 990 && (m.number == 6 || m.number == 40);
        EXPECT_EQ(outOfRange, 1) << r.log;
        EXPECT_TRUE(logged(r, 990, 40, said)) << r.log;
        EXPECT_FALSE(logged(r, 990, 10)) << "no template compile error";
        EXPECT_TRUE(r.steps[0].templates.empty() || r.steps[0].templates[0].find("inf") == std::string::npos);
    }
}

// ---- texts of a megabyte ----------------------------------------------------------------------

// One word of 32,768 characters as an axis label and of a megabyte as a title is cut with an
// ellipsis to the graph's width (a few measurements, not one per character).
TEST_F(HostileFiles, LongWordsAreCutToTheGraph) {
    struct Case {
        const char* label;
        std::string program;
    } cases[] = {
        {"AxisLabel", "proc qvplot data=people; scatter x=Height y=Weight; xaxis label='" + std::string(32768, 'W') +
                          "'; run;\n"},
        {"Title", "title '" + std::string(1 << 20, 'T') + "';\n" + kScatter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RunResult r = run(c.program);
        ASSERT_EQ(r.steps.size(), 1u) << r.log.substr(0, 2000);
        EXPECT_EQ(r.steps[0].returnCode, 0) << r.log.substr(0, 2000);
        const std::string svg = readFile(out / "step1" / "graph1.svg");
        const char letter = c.label[0] == 'A' ? 'W' : 'T';
        // The longest run of the letter in the picture, which ends in the ellipsis.
        const std::string shortRun(8, letter), longRun(400, letter);
        const size_t at = svg.find(shortRun);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(svg.find(longRun), std::string::npos) << "cut to the width";
        const size_t end = svg.find_first_not_of(letter, at);
        EXPECT_EQ(svg.compare(end, 3, "\u2026"), 0) << svg.substr(at, 200);
    }
}

// ---- pictures whatever bytes a text holds --------------------------------------------------------

// Whether `text` is a well-formed XML document (expat's answer).
bool wellFormed(const std::string& text, std::string& error) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    if (!ok)
        error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                std::to_string(XML_GetCurrentLineNumber(parser));
    XML_ParserFree(parser);
    return ok;
}

// Bytes that are no character of valid UTF-8 (overlong forms, surrogates, code points above
// U+10FFFF, cut or stray bytes), characters XML does not allow, controls and markup, in every
// kind of text a picture shows: each SVG stays a well-formed document.
TEST_F(HostileFiles, EverySvgIsWellFormedWhateverBytesATextHolds) {
    const std::pair<const char*, std::string> sequences[] = {
        {"overlong", "\xC0\xAF"},        {"surrogate", "\xED\xA0\x80"}, {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"U+FFFE", "\xEF\xBF\xBE"},     {"U+FFFF", "\xEF\xBF\xBF"},    {"stray", "\xFF\xFE\x80"},
        {"cut", "\xE2\x82"},             {"five bytes", "\xF8\x88\x80\x80\x80"},
        {"controls", "\x01\x0B\x0C"},   {"markup", "<&>\"]]>"},
    };
    for (const auto& [label, bytes] : sequences) {
        SCOPED_TRACE(label);
        const std::string t = "a" + bytes + "z";
        // A category value, a PANELBY value and a column label of the data.
        writeFile(folder / "data" / "odd.csv", "Group,Cell,x,y\n" + t + "," + t + ",1,2\nb,c,3,4\n");
        writeFile(folder / "data" / "odd.json", nlohmann::json({{"variables", {{{"name", "y"}, {"label", t}}}}})
                                                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::ignore));
        const RunResult r = run("title '" + t + "';\nproc qvplot data=odd;\n  vbar Group / response=y legendlabel='" + t +
                                "' name='b';\n  xaxis label='" + t + "';\n  inset '" + t +
                                "';\n  keylegend 'b';\nrun;\nfootnote '" + t +
                                "';\nproc qvpanel data=odd;\n  panelby Cell;\n  scatter x=x y=y;\nrun;\n");
        ASSERT_EQ(r.steps.size(), 2u) << r.log;
        for (const auto& step : r.steps) {
            EXPECT_EQ(step.returnCode, 0) << r.log;
            const std::string svg = readFile(step.folder / "graph1.svg");
            std::string error;
            EXPECT_TRUE(wellFormed(svg, error)) << "step " << step.number << ": " << error;
            // The replacement character stands where a character could not be.
            if (bytes[0] != '\x01' && bytes[0] != '<') {
                EXPECT_NE(svg.find("a\xEF\xBF\xBD"), std::string::npos) << "step " << step.number;
            }
        }
    }
}

// ---- files of 100,000 columns ------------------------------------------------------------------

// A CSV of 100,000 columns, all described by its sidecar, loads (names checked once each, the
// sidecar's lines found in one pass); a name given twice is still found.
TEST_F(HostileFiles, WideFilesLoad) {
    constexpr int kColumns = 100000;
    std::string header = "a,b", row, sidecar = "{\"variables\":[";
    for (int i = 0; i < kColumns; ++i) {
        header += ",v" + std::to_string(i);
        sidecar += std::string(i ? "," : "") + "\n{\"name\":\"v" + std::to_string(i) + "\",\"label\":\"L" +
                   std::to_string(i) + "\"}";
    }
    for (int i = 0; i < kColumns; ++i) row += ",1";
    writeFile(folder / "data" / "w.csv", header + "\n1,2" + row + "\n3,4" + row + "\n");
    const RunResult plain = run("proc qvplot data=w; scatter x=a y=b; run;\n");
    EXPECT_EQ(plain.exitStatus, 0) << plain.log.substr(0, 2000);

    writeFile(folder / "data" / "w.json", sidecar + "]}");
    const RunResult described = run("proc qvplot data=w; scatter x=a y=v99999; run;\n");
    EXPECT_EQ(described.exitStatus, 0) << described.log.substr(0, 2000);
    ASSERT_EQ(described.steps.size(), 1u);
    ASSERT_EQ(described.steps[0].renders.size(), 1u);
    EXPECT_NE(described.steps[0].renders[0].find("\"L99999\""), std::string::npos);

    // The same name twice: the line of its second description.
    writeFile(folder / "data" / "w.json", sidecar + ",\n{\"name\":\"V5\"}]}");
    const RunResult twice = run("proc qvplot data=w; scatter x=a y=b; run;\n");
    EXPECT_TRUE(logged(twice, 990, 4, "w.json, line 100002: variable V5: described twice")) << twice.log.substr(0, 2000);
    writeFile(folder / "data" / "w.csv", header + ",V7\n");
    fs::remove(folder / "data" / "w.json");
    const RunResult header2 = run("proc qvplot data=w; scatter x=a y=b; run;\n");
    EXPECT_TRUE(logged(header2, 990, 4, "line 1: variable V7 is named twice in the header row")) << header2.log.substr(0, 2000);
}

}  // namespace
