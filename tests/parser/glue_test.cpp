// The module side: xinit and xsparse against the host's control block and services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/module_globals.h"
#include "host/parse_glue.h"
#include "minihost/parser/parser.h"
#include "minihost/parser/step_text.h"
#include "minihost/supervisor/host.h"
#include "zor/step_exit.h"

namespace testgrammar {
zor::GrammarDescriptor* tables(void* block);
}

namespace {

// Order matters in each test: start() first, then xinit(), which sets up the parse control, and
// only then xsparse(), which fills its statement list.
class GlueTest : public ::testing::Test {
protected:
    // The anchor is set last, from the control block as it stands once run and step have begun. An
    // empty debug text leaves DEBUG unset instead of storing an empty option.
    void start(const std::string& debug, bool failGates = false) {
        minihost::RunOptions options;
        if (!debug.empty()) options.text["DEBUG"] = debug;
        options.failGates = failGates;
        minihost::beginProgramRun({}, options);
        minihost::beginStep(1, "TESTPROC");
        v_global_gcb_anchor = minihost::controlBlock();
    }
    // Statements are released while the run still exists, and the anchor is cleared so that no
    // later test starts with this run's pointer.
    void TearDown() override {
        minihost::parser::releaseParsedStatements();
        minihost::endProgramRun();
        v_global_gcb_anchor = nullptr;
    }
    static int count(int set, int number) {
        const auto& m = minihost::messages();
        return static_cast<int>(std::count_if(m.begin(), m.end(), [&](const minihost::LoggedMessage& x) {
            return x.set == set && x.number == number;
        }));
    }
};

// Words match in either case and anywhere in the text: "SYNTAX" sets the syntax trace, "xsemx" the
// semantic one. In the long case "sem" starts at offset 230 and "Syn" at 253, so a scan stopping
// at 200 would find neither.
TEST_F(GlueTest, DebugWordsSetTheTraceBytes) {
    struct Case {
        std::string debug;
        int syn, sem;
    } cases[] = {
        {"", 0, 0},
        {"   ", 0, 0},
        {"syn", 1, 0},
        {"SYN SEM", 1, 1},
        {"SYNTAX", 1, 0},
        {"xsemx", 0, 1},
        {std::string(230, 'x') + "sem" + std::string(20, ' ') + "Syn", 1, 1},  // over 200: a pool buffer
        {std::string(250, 'y'), 0, 0},
    };
    for (const auto& c : cases) {
        start(c.debug);
        zor::xinit();
        zor::ParseControl* pc = zor::currentParseControl();
        ASSERT_NE(pc, nullptr);
        EXPECT_EQ(minihost::taskContext()->anchorA->b->parseControl, pc);
        EXPECT_EQ(pc->traceSyntax, c.syn) << c.debug;
        EXPECT_EQ(pc->traceSemantics, c.sem) << c.debug;
        EXPECT_GT(pc->logLineSize, 0);
        EXPECT_EQ(pc->firstStatement, nullptr);
        // Each case is a run of its own; after the last one TearDown ends the run a second time.
        minihost::endProgramRun();
    }
}

TEST_F(GlueTest, XsparseRunsTheHostParserWithTheTraceAndMakesGatesOnce) {
    start("syn");
    zor::xinit();
    zor::ParseControl* pc = zor::currentParseControl();
    zor::GrammarDescriptor* d = testgrammar::tables(nullptr);
    minihost::setStepText("; note 'a';", 1, "TESTPROC");
    EXPECT_EQ(zor::xsparse(d, nullptr), 0);
    EXPECT_NE(d->tokenReaderGate, nullptr);
    EXPECT_NE(d->semanticGate, nullptr);
    EXPECT_NE(d->tokenAnchor, nullptr);
    ASSERT_NE(pc->firstStatement, nullptr);
    ASSERT_NE(pc->firstStatement->next, nullptr);
    // The text says "note", so keywords are held in upper case. NOTE is the second entry because a
    // lone ";" comes before it.
    EXPECT_EQ(std::string(pc->firstStatement->next->keyword, 4), "NOTE");
    EXPECT_GT(count(990, 20), 0);  // trace 2: the syntax trace
    // a second run with the same descriptor keeps its gates and anchor
    void* gate = d->tokenReaderGate;
    // Gate and anchor are saved by value, since the second run works on the same descriptor. That
    // run gets no new step text and still returns 0.
    void* anchor = d->tokenAnchor;
    zor::xsctrak(d, anchor);
    EXPECT_EQ(zor::xsparse(d, nullptr), 0);
    EXPECT_EQ(d->tokenReaderGate, gate);
    EXPECT_EQ(d->tokenAnchor, anchor);
}

TEST_F(GlueTest, GateFailureEndsTheStep) {
    start("", true);
    zor::xinit();
    zor::GrammarDescriptor* d = testgrammar::tables(nullptr);
    minihost::setStepText(";", 1, "TESTPROC");
    try {
        zor::xsparse(d, nullptr);
        // Without this, a normal return would skip the exit code check unnoticed.
        FAIL() << "xsparse returned";
    } catch (const zor::StepExit& e) {
        EXPECT_EQ(e.code, 1012);
    }
    // Counted before xsctok runs, so the single message is from xsparse alone.
    EXPECT_EQ(count(129, 54), 1);
    EXPECT_THROW(zor::xsctok(d, nullptr), zor::StepExit);
}

}  // namespace
