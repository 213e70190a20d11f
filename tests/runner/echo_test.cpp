// What the terminal is shown of a message, through the real procedures in process: the line
// the position names (lines end at LF, CRLF or a CR alone), the caret under the token as a
// terminal draws the line (wide characters two cells), columns counted in characters, control
// characters and bidi controls written as escapes, and a long line cut to a window around the
// caret so that the echo stays about the size of the log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "minihost/runner/echo.h"
#include "minihost/runner/runner.h"

#if HAVE_PROCEDURE_MODULES
namespace {

namespace fs = std::filesystem;
using minihost::RunResult;
using minihost::Runner;

const std::string kData = std::string(RUNNER_TEST_DATA) + "/messages";

// True when the text holds a byte a terminal would act on: a C0 control other than a line feed
// or a tab, DEL, a C1 control (U+0080..U+009F), or a bidi control.
bool holdsControls(const std::string& text) {
    for (size_t k = 0; k < text.size(); ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        const auto next = k + 1 < text.size() ? static_cast<unsigned char>(text[k + 1]) : 0u;
        const auto third = k + 2 < text.size() ? static_cast<unsigned char>(text[k + 2]) : 0u;
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return true;
        if (c == 0xC2 && next >= 0x80 && next < 0xA0) return true;
        if (c == 0xE2 && next == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE))) return true;
        if (c == 0xE2 && next == 0x81 && third >= 0xA6 && third <= 0xA9) return true;
    }
    return false;
}

class Echo : public testing::Test {
protected:
    void SetUp() override {
        out = fs::temp_directory_path() / ("minihost-echo-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(testing::UnitTest::GetInstance()->random_seed()));
        fs::remove_all(out);
        runner.setModulePath("QVPLOT", QVPLOT_MODULE_FILE);
        runner.setModulePath("QVPANEL", QVPANEL_MODULE_FILE);
        runner.setData(kData);
        runner.setOut(out / "o");
    }
    void TearDown() override { fs::remove_all(out); }
    // The echo of a run of `program`, up to the summary lines.
    std::string echoOf(const std::string& program, RunResult* result = nullptr) {
        std::ostringstream shown;
        runner.setEcho(&shown);
        RunResult r = runner.run(program);
        runner.setEcho(nullptr);
        if (result) *result = std::move(r);
        return shown.str();
    }
    Runner runner;
    fs::path out;
};

// Each program's first message as the terminal is shown it: its prefix, the line the position
// names, the caret under the token.
TEST_F(Echo, TheLineShownIsTheLineThePositionNames) {
    struct Case {
        const char* name;
        std::string program;
        std::string shown;  // the first message's lines
        int line, column;   // of the first message
    };
    const Case cases[] = {
        // A CR alone in a comment ends line 2: the message and the echo name line 3.
        {"CarriageReturnInAComment",
         "proc qvplot data=people;\n  scatter x=Height y=Weight; /* a\rb */ series x=Nope y=Weight;\nrun;\n",
         "(program text):3:15: error 990/3: Variable Nope not found in data set WORK.PEOPLE.",
         3, 15},
        {"CarriageReturnLineEnds", "proc qvplot data=people;\r  scatter x=Height y=Nope;\rrun;\r",
         "(program text):2:22: error 990/3: Variable Nope not found in data set WORK.PEOPLE.", 2, 22},
        {"CarriageReturnLineFeed", "proc qvplot data=people;\r\n  scatter x=Height y=Nope;\r\nrun;\r\n",
         "(program text):2:22: error 990/3: Variable Nope not found in data set WORK.PEOPLE.", 2, 22},
        // Six characters two cells wide before the option: column 52 (characters), 57 cells.
        {"WideCharacters",
         "proc qvplot data=people;\n  scatter x=Height y=Weight / legendlabel='\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5"
         "\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97' nope=1;\nrun;\n",
         "(program text):2:52: error 990/63: NOPE is not an option of the SCATTER statement.", 2, 52},
        // A combining accent takes no cell; "é" written as one character takes one.
        {"CombiningAndComposed", "proc qvplot data=people;\n  scatter x=Height y=Weight / legendlabel='e\xCC\x81\xC3\xA9' nope=1;\nrun;\n",
         "(program text):2:49: error 990/63: NOPE is not an option of the SCATTER statement.", 2, 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r;
        const std::string shown = echoOf(c.program, &r);
        ASSERT_EQ(shown.substr(0, std::string(c.shown).size()), c.shown) << shown;
        // The source line shown is the line named, and the caret stands under the token.
        std::istringstream lines(shown);
        std::string first, source, caret;
        std::getline(lines, first);
        std::getline(lines, source);
        std::getline(lines, caret);
        const std::string number = std::to_string(c.line);
        const std::string prefix = std::string(4 - number.size(), ' ') + number + " | ";
        ASSERT_EQ(source.substr(0, prefix.size()), prefix) << shown;
        const std::string wanted = c.name == std::string("WideCharacters") ? "nope=1"
                                   : c.name == std::string("CombiningAndComposed") ? "nope=1"
                                                                                   : "Nope";
        const size_t token = source.find(wanted, prefix.size());
        ASSERT_NE(token, std::string::npos) << shown;
        // Cells before the token: wide characters count two, a combining one none.
        size_t cells = 0;
        for (size_t k = prefix.size(); k < token;) {
            const auto b = static_cast<unsigned char>(source[k]);
            const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            cells += n == 3 && b == 0xE5 ? 2 : n == 3 && b == 0xE6 ? 2 : (b == 0xCC ? 0 : 1);
            k += n;
        }
        EXPECT_EQ(caret, "     | " + std::string(cells, ' ') + "^") << shown;
        ASSERT_FALSE(r.messages.empty());
        EXPECT_EQ(r.messages[0].line, c.line);
        EXPECT_EQ(r.messages[0].column, c.column);
        // The log says the same column.
        EXPECT_NE(r.log.find("at line " + number + ", column " + std::to_string(c.column) + ":"), std::string::npos) << r.log;
    }
}

// Control characters and bidi controls of the program, in a comment, a string, or the program's
// file name, reach the terminal as escapes; the caret still stands under the token.
TEST_F(Echo, ControlCharactersAreShownAsEscapes) {
    struct Case {
        const char* name;
        std::string line2;   // the program's line 2, with the error at "Nope"
        std::string escaped;  // what the echo shows of the bytes
    };
    const Case cases[] = {
        {"EscapesInAComment", "  scatter x=Height y=Weight; /* \x1B[2J\x1B]0;pwned\x07\b\b */ series x=Nope y=Weight;",
         "/* \\x1B[2J\\x1B]0;pwned\\x07\\x08\\x08 */"},
        {"ColoursAndDeleteInAString", "  scatter x=Height y=Weight / legendlabel='\x1B[31mred\x1B[0m\x7F\xC2\x9B'; series x=Nope y=Weight;",
         "'\\x1B[31mred\\x1B[0m\\x7F\\u009B'"},
        {"BidiControls", "  scatter x=Height y=Weight / legendlabel='ab\xE2\x80\xAE" "cd\xE2\x81\xA6" "e\xE2\x81\xA9\xE2\x80\xAC'; series x=Nope y=Weight;",
         "'ab\\u202Ecd\\u2066e\\u2069\\u202C'"},
        {"LineSeparators", "  scatter x=Height y=Weight / legendlabel='a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\xC2\x85" "d'; series x=Nope y=Weight;",
         "'a\\u2028b\\u2029c\\u0085d'"},
        {"NulByte", std::string("  scatter x=Height y=Weight; /* \0 */ series x=Nope y=Weight;", 59), "/* \\x00 */"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r;
        const std::string shown = echoOf("proc qvplot data=people;\n" + c.line2 + "\nrun;\n", &r);
        EXPECT_FALSE(holdsControls(shown)) << shown;
        EXPECT_FALSE(holdsControls(r.log)) << r.log;
        EXPECT_NE(shown.find(c.escaped), std::string::npos) << shown;
        // The caret under "Nope", each escape as wide as it is shown.
        const size_t lineAt = shown.find("   2 | ", shown.find("error 990/3:"));
        ASSERT_NE(lineAt, std::string::npos) << shown;
        const size_t end = shown.find('\n', lineAt);
        const std::string source = shown.substr(lineAt, end - lineAt);
        const size_t caretEnd = shown.find('\n', end + 1);
        const std::string caret = shown.substr(end + 1, caretEnd - end - 1);
        size_t cells = 0;
        for (size_t k = 0; k < source.find("Nope"); ++k) cells += (static_cast<unsigned char>(source[k]) & 0xC0) != 0x80;
        EXPECT_EQ(caret, std::string(cells, ' ').replace(5, 1, "|") + "^") << shown;
    }
    // The program's file name, with an escape sequence, a bell and a line feed in it.
    for (const std::string& name : {std::string("p\x1B[31m\x07.qv"), std::string("p\nq.qv"), std::string("p\xE2\x80\xAEvq.qv")}) {
        SCOPED_TRACE(name);
        fs::create_directories(out);
        const fs::path file = out / name;
        std::ofstream(file) << "proc qvplot data=people;\n  scatter x=Height y=Nope;\nrun;\n";
        std::ostringstream shown;
        runner.setEcho(&shown);
        const RunResult r = runner.runFile(file);
        runner.setEcho(nullptr);
        EXPECT_FALSE(holdsControls(shown.str())) << shown.str();
        // Each message is one line and its source line and caret: the name does not split it.
        const std::string text = shown.str();
        const size_t firstEnd = text.find('\n');
        ASSERT_NE(firstEnd, std::string::npos);
        EXPECT_NE(text.substr(0, firstEnd).find(":2:22: error 990/3:"), std::string::npos) << text;
    }
}

// N errors on one long line: each is shown with a window of the line around its caret, so the
// echo grows with N, not with N times the line's length.
TEST_F(Echo, ALongLineIsShownAsAWindowAroundTheCaret) {
    for (const int n : {100, 400}) {
        SCOPED_TRACE(n);
        std::string options;
        for (int k = 0; k < n; ++k) options += " nope=1";
        RunResult r;
        const std::string shown = echoOf("proc qvplot data=people;\n  scatter x=Height y=Weight /" + options + ";\nrun;\n", &r);
        size_t errors = 0;
        for (const auto& m : r.messages) errors += m.level == 'E';
        EXPECT_EQ(errors, static_cast<size_t>(n));
        // About the size of the log: each message's line once, and two lines of the window.
        EXPECT_LT(shown.size(), r.log.size() + static_cast<size_t>(n) * 300) << shown.substr(0, 2000);
        // The last error: the window ends with the line's end, the caret under its token.
        const size_t last = shown.rfind(":2:" + std::to_string(31 + 7 * (n - 1)) + ": error 990/63");
        ASSERT_NE(last, std::string::npos) << shown.substr(shown.size() - 2000);
        std::istringstream lines(shown.substr(last));
        std::string first, source, caret;
        std::getline(lines, first);
        std::getline(lines, source);
        std::getline(lines, caret);
        EXPECT_EQ(source.substr(0, 10), "   2 | ...") << source;
        EXPECT_EQ(source.substr(source.size() - 7), "nope=1;") << source;
        EXPECT_EQ(caret.size(), source.size() - 6) << source << "\n" << caret;
        EXPECT_EQ(caret.back(), '^');
    }
}

// A step that draws nothing, or leaves a plot out, says why on the terminal: the note or warning
// with its line, then a line for each step without a picture; a step that draws says nothing.
TEST_F(Echo, NothingDrawnIsSaidOnTheTerminal) {
    const fs::path data = out / "data";
    fs::create_directories(data);
    std::ofstream(data / "empty.csv") << "x,y,t\n";
    std::ofstream(data / "small.csv") << "x,y,t\n1,2,a\n2,3,b\n3,5,c\n";
    runner.setData(data);
    struct Case {
        const char* name;
        const char* program;
        std::vector<std::string> shown;  // in the echo, in order; none: the echo is empty
    };
    const Case cases[] = {
        {"EmptyDataSet", "proc qvplot data=empty;\n  scatter x=x y=y;\nrun;\n",
         {":1:1: note 860/31: The DATA= data set has no observations.\n", ":1: step 1 (PROC QVPLOT) drew no picture\n"}},
        {"EmptyDataSetInPanels", "proc qvpanel data=empty;\n  panelby t;\n  scatter x=x y=y;\nrun;\n",
         {":1:1: note 860/31: The DATA= data set has no observations.\n", ":1: step 1 (PROC QVPANEL) drew no picture\n"}},
        {"OverTheObservationLimit", "options obslimit=2;\nproc qvplot data=small;\n  scatter x=x y=y;\nrun;\n",
         {":2:1: warning 580/1301: The output limit of 2 observations (OPTIONS OBSLIMIT=) is exceeded (3 observations)",
          "OPTIONS OBSLIMIT=N; in the program, or --option OBSLIMIT=N on the command line",
          ":2: step 1 (PROC QVPLOT) drew no picture\n"}},
        {"OverTheObservationLimitInPanels", "options obslimit=2;\nproc qvpanel data=small;\n  panelby t;\n  scatter x=x y=y;\nrun;\n",
         {":2:1: warning 580/1301: The output limit of 2 observations (OPTIONS OBSLIMIT=)", ":2: step 1 (PROC QVPANEL) drew no picture\n"}},
        {"FitOnATextX", "proc qvplot data=small;\n  reg x=t y=y;\nrun;\n",
         {":2:3: note 990/61: Drawing: statement REG is not drawn: ", "   2 |   reg x=t y=y;\n"}},
        {"Drawn", "proc qvplot data=small;\n  reg x=x y=y;\nrun;\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r;
        const std::string shown = echoOf(c.program, &r);
        if (c.shown.empty()) {
            EXPECT_EQ(shown, "") << r.log;
            continue;
        }
        size_t at = 0;
        for (const std::string& part : c.shown) {
            at = shown.find(part, at);
            EXPECT_NE(at, std::string::npos) << shown << "\nlacks: " << part;
        }
        ASSERT_EQ(r.steps.size(), 1u);
        EXPECT_EQ(r.steps[0].returnCode, 0);
    }
}

// On a terminal a long step shows a progress line (the step, how long, the graphs written),
// erased before a message and when the step ends; off a terminal, or before two seconds, none.
TEST_F(Echo, ALongStepShowsProgressOnATerminalOnly) {
    fs::create_directories(out / "step2");
    std::ofstream(out / "step2" / "graph1.json") << "{}";
    minihost::LoggedMessage warning;
    warning.level = 'W';
    warning.set = 990;
    warning.number = 12;
    warning.text = "Style element X is not known.";
    struct Case {
        const char* name;
        bool terminal;
        std::string shown;
    };
    const std::string progress = "\rminihost: step 2 (PROC QVPLOT) running for 3 s, 1 graph written\x1B[K";
    const std::string erase = "\r\x1B[K";
    const Case cases[] = {
        {"Terminal", true,
         progress + erase + "minihost: warning 990/12: Style element X is not known.\n" + progress + erase},
        {"NotATerminal", false, "minihost: warning 990/12: Style element X is not known.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream shown;
        {
            minihost::runner::MessageEcho echo(shown, "p.qv", "");
            echo.setTerminal(c.terminal, std::chrono::milliseconds(0));
            echo.showProgress(5);  // outside a step: nothing
            echo.stepStarted(2, "QVPLOT", out / "step2");
            echo.showProgress(1);  // too early: nothing
            echo.showProgress(3);
            echo.message(warning);
            echo.showProgress(3);
            echo.stepEnded();
            echo.showProgress(9);  // after the step: nothing
        }
        EXPECT_EQ(shown.str(), c.shown);
    }
}

}  // namespace
#endif
