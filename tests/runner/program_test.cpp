// The program reader: statement splitting, the runner's own statements, step texts, and the
// bad programs it refuses before anything runs.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "minihost/runner/program.h"

namespace {

using namespace minihost::runner;

// Feeds short program texts to readProgram and checks the steps, statements and errors that come
// back. A good program yields steps, each with its blanked text and the statements collected
// before it runs, plus trailing statements that follow the last step. A bad one yields an error
// with line, column and reason. Blanking swaps characters for the same number of spaces, which
// this helper reproduces for the expected texts, so positions in a step's text still match the
// source.
std::string spaces(std::string_view text) { return std::string(text.size(), ' '); }

Program readOk(std::string_view text) {
    auto read = readProgram(text, RUNNER_TEST_DATA);
    // The message after << is evaluated only when the check fails, so error is not dereferenced on
    // success.
    EXPECT_FALSE(read.error) << read.error->line << ": " << read.error->reason;
    return read.program;
}

TEST(ProgramReader, SplitsStepsAndBlanksWhatTheParserMustNotSee) {
    // Holds the cases that make splitting hard: semicolons inside a comment and a string, a title
    // inside a step, and three statements that start or end steps on one line.
    const std::string text =
        "options nobyline;\n"                    // 1
        "/* a comment; with semicolons */\n"     // 2
        "title1 'First';\n"                      // 3
        "proc fake data=a;\n"                    // 4
        "  * a comment statement;\n"             // 5
        "  scatter x=a y=b / name='s;t';\n"      // 6
        "  title3 bold 'Third';\n"               // 7
        "run;\n"                                 // 8
        "proc Other; x; proc fake; quit;\n"      // 9
        "footnote 'end';\n";                     // 10
    const Program p = readOk(text);
    ASSERT_EQ(p.steps.size(), 3u);

    const Step& s1 = p.steps[0];
    EXPECT_EQ(s1.procedure, "FAKE");
    EXPECT_EQ(s1.line, 4);
    EXPECT_EQ(s1.firstLine, 4);
    // The text stops before "run;". A blanked statement loses its semicolon too but keeps its
    // newline, so line numbers hold. The semicolon in 's;t' does not end the statement.
    EXPECT_EQ(s1.text, spaces("proc fake") + " data=a;\n" + spaces("  * a comment statement;") + "\n" +
                           "  scatter x=a y=b / name='s;t';\n" + spaces("  title3 bold 'Third';") + "\n");
    // The title3 written inside the step is collected here as well, after the two statements that
    // precede the PROC.
    ASSERT_EQ(s1.before.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<OptionsStatement>(s1.before[0]));
    EXPECT_EQ(std::get<TitleStatement>(s1.before[1]).number, 1);
    EXPECT_EQ(std::get<TitleStatement>(s1.before[2]).number, 3);

    EXPECT_EQ(p.steps[1].procedure, "OTHER");
    EXPECT_EQ(p.steps[1].line, 9);
    // The next PROC ends this step, with no RUN needed.
    EXPECT_EQ(p.steps[1].text, spaces("proc Other") + "; x; ");
    EXPECT_TRUE(p.steps[1].before.empty());

    EXPECT_EQ(p.steps[2].procedure, "FAKE");
    // Everything earlier on the line is blanked rather than cut. "proc Other; x; " is 15
    // characters and "proc fake" 9, so the semicolon stays in column 25 as in the source.
    EXPECT_EQ(p.steps[2].text, spaces("proc Other; x; proc fake") + "; ");

    // With no later step to attach to, the footnote goes to the trailing statements.
    ASSERT_EQ(p.trailing.size(), 1u);
    EXPECT_TRUE(std::get<TitleStatement>(p.trailing[0]).footnote);
}

TEST(ProgramReader, StepRunsToTheEndWithoutRun) {
    const Program p = readOk("proc fake;\n  plot a*b;\n/* trailing */\n");
    ASSERT_EQ(p.steps.size(), 1u);
    // A block comment inside the step stays in the text, unlike a comment statement, which is
    // blanked.
    EXPECT_EQ(p.steps[0].text, spaces("proc fake") + ";\n  plot a*b;\n/* trailing */\n");
}

TEST(ProgramReader, CommentStatementIgnoresQuotes) {
    // The apostrophe must not open a string, or the rest of the text would be swallowed and no
    // step found. The comment ends at its first semicolon.
    const Program p = readOk("* it's a comment; proc fake; run;");
    ASSERT_EQ(p.steps.size(), 1u);
}

TEST(ProgramReader, OptionsItemsKeepTheirValues) {
    const Program p = readOk("options nobyline Missing='x' debug=\"a 'b'\" last=work.sales obslimit=10;");
    const auto& items = std::get<OptionsStatement>(p.trailing.at(0)).items;
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].name, "NOBYLINE");
    EXPECT_FALSE(items[0].hasValue);
    EXPECT_EQ(items[1].name, "MISSING");
    EXPECT_EQ(items[1].value, "x");
    // The outer quotes are removed, while quotes of the other kind inside them are kept.
    EXPECT_EQ(items[2].value, "a 'b'");
    EXPECT_EQ(items[3].value, "work.sales");
    EXPECT_EQ(items[4].value, "10");
}

TEST(ProgramReader, TitleOptionsBecomeItemsInSourceOrder) {
    const Program p = readOk(
        "title2 color=red height=12pt 'A' bold 'B''s' justify=left font='Arial/b' box=2 lspace=1.5 cm bspace=3 "
        "bcolor=CX00FF00 italic;");
    const auto& t = std::get<TitleStatement>(p.trailing.at(0));
    EXPECT_EQ(t.number, 2);
    EXPECT_FALSE(t.footnote);
    std::string kinds;
    for (const auto& part : t.parts) kinds += part.kind;
    EXPECT_EQ(kinds, "CHITETJFBSIWOP");
    EXPECT_EQ(t.parts[0].text, "red");
    EXPECT_EQ(t.parts[1].number, 12);
    EXPECT_EQ(t.parts[2].letter, 'T');
    EXPECT_EQ(t.parts[3].text, "A");
    // A doubled quote inside a string stands for one quote.
    EXPECT_EQ(t.parts[5].text, "B's");
    EXPECT_EQ(t.parts[6].letter, 'L');
    EXPECT_EQ(t.parts[7].text, "Arial/b");
    EXPECT_EQ(t.parts[8].box, 2);
    EXPECT_EQ(t.parts[9].number, 1.5);
    EXPECT_EQ(t.parts[10].letter, 'C');
    EXPECT_EQ(t.parts[11].number, 3);
    EXPECT_EQ(t.parts[12].text, "CX00FF00");
}

TEST(ProgramReader, LibnameTakesRelativeFoldersFromTheProgramFolder) {
    const Program p = readOk("libname Mine '.';");
    const auto& l = std::get<LibnameStatement>(p.trailing.at(0));
    EXPECT_EQ(l.name, "MINE");
    // Path comparison does not resolve the dot, so the folder must be joined as written and not
    // normalised.
    EXPECT_EQ(l.folder, std::filesystem::path(RUNNER_TEST_DATA) / ".");
}

struct BadProgram {
    const char* text;
    int line;
    const char* reason;  // part of the reason
};

// A string or comment never closed is named where it opens, its line and column.
TEST(ProgramReaderPositions, AnUnclosedStringOrCommentPointsAtWhereItOpens) {
    struct Case {
        const char* text;
        // Both count from 1. In the first case two blanks, "scatter x=a / " and "legendlabel="
        // fill 28 columns, so the quote is at 29.
        int line, column;
        const char* reason;
    };
    const Case cases[] = {
        {"proc fake;\n  scatter x=a / legendlabel='abc;\nrun;\n", 2, 29, "string not closed by ': it runs to the end"},
        {"proc fake;\n  title \"abc;\nrun;\n", 2, 9, "string not closed by \": it runs to the end"},
        {"proc fake;\n  scatter x=a; /* note\nrun;\n", 2, 16, "comment '/*' not closed by '*/': it runs to the end"},
        {"/* note\nproc fake;\nrun;\n", 1, 1, "comment '/*' not closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = readProgram(c.text, RUNNER_TEST_DATA);
        // Stops here when there is no error, since the lines below dereference it.
        ASSERT_TRUE(read.error);
        EXPECT_EQ(read.error->line, c.line);
        EXPECT_EQ(read.error->column, c.column);
        EXPECT_NE(read.error->reason.find(c.reason), std::string::npos) << read.error->reason;
    }
}

// Runs the body below once for each BadProgram in the list at the end.
class ProgramReaderRejects : public testing::TestWithParam<BadProgram> {};

TEST_P(ProgramReaderRejects, WithLineAndReason) {
    const auto& c = GetParam();
    auto read = readProgram(c.text, RUNNER_TEST_DATA);
    ASSERT_TRUE(read.error) << c.text;
    EXPECT_EQ(read.error->line, c.line) << c.text;
    EXPECT_NE(read.error->reason.find(c.reason), std::string::npos) << read.error->reason;
    // One error discards the whole program: "proc fake; run;" followed by an unended comment gives
    // no steps, although the first step is complete.
    EXPECT_TRUE(read.program.steps.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramReaderRejects,
    testing::Values(
        BadProgram{"proc fake;\n/* never closed\nrun;", 2, "comment '/*' not closed"},
        BadProgram{"proc fake;\n title 'abc;\nrun;\n", 2, "string not closed by '"},
        BadProgram{"proc fake;\nrun", 2, "statement not ended by ';'"},
        BadProgram{"proc fake; run;\n* no end", 2, "comment statement not ended"},
        BadProgram{"options\n nosuch;", 2, "unknown option NOSUCH"},
        BadProgram{"options missing='ab';", 1, "MISSING= takes exactly one character"},
        BadProgram{"options namerule=maybe;", 1, "NAMERULE= takes ANY or STRICT"},
        BadProgram{"options debug;", 1, "DEBUG needs a value"},
        BadProgram{"options byline=yes;", 1, "BYLINE takes no value"},
        BadProgram{"options failalloc=0;", 1, "FAILALLOC= takes a whole number from 1 to 2147483647"},
        BadProgram{"options obslimit=lots;", 1, "OBSLIMIT= takes a whole number"},
        BadProgram{"options last=a.b.c;", 1, "LAST= takes a data set name"},
        BadProgram{"options subpixel=maybe;", 1, "SUBPIXEL= takes ON or OFF"},
        BadProgram{"options debug=;", 1, "DEBUG= has no value"},
        BadProgram{"title11 'x';", 1, "1 to 10"},
        BadProgram{"footnote0 'x';", 1, "1 to 10"},
        BadProgram{"title height=12em 'x';", 1, "unit must be PT, CM, IN or PCT"},
        BadProgram{"title height=-1 'x';", 1, "number of 0 or more"},
        BadProgram{"title justify=middle 'x';", 1, "JUSTIFY= takes LEFT, CENTER or RIGHT"},
        BadProgram{"title box=two 'x';", 1, "BOX= takes a whole number"},
        BadProgram{"title 'x' bogus;", 1, "unknown option 'bogus'"},
        BadProgram{"title color 'x';", 1, "COLOR needs '='"},
        BadProgram{"title color='averyveryverylongcolour' 'x';", 1, "1 to 16 characters"},
        BadProgram{"libname;", 1, "LIBNAME needs a library name"},
        BadProgram{"libname lib;", 1, "needs a folder"},
        BadProgram{"libname lib 'no-such-folder';", 1, "not found"},
        BadProgram{"libname lib '.' extra;", 1, "takes a name and one folder"},
        BadProgram{"x = 1;", 1, "not valid outside a PROC step"},
        BadProgram{"\n\nproc;", 3, "PROC needs a procedure name"},
        BadProgram{"proc 'fake';", 1, "PROC needs a procedure name"},
        BadProgram{"proc fake;\n options nosuch=1;\nrun;", 2, "unknown option NOSUCH"}));

}  // namespace
