// The grammar callback (INSET pairs, SYMBOLCHAR CHAR=, axis RANGES=), the BY statement,
// syntax errors, range checks and the DEBUG=SYN statement trace, through the host parser.
#include <gtest/gtest.h>

#include <limits>

#include "harness.h"
#include "host/kx_args.h"
#include "minihost/objects/collections.h"
#include "plot/qvplot_cells.h"

namespace qvplot_test {
namespace {

using minihost::objects::ListObject;
using minihost::objects::MapObject;
using minihost::objects::liveObject;

// Stands for MAX in a RANGES= pair, and its negative for MIN. It is a finite double, so the
// expected pairs compare with plain equality.
constexpr double kLargest = std::numeric_limits<double>::max();

// A step text begins inside the PROC statement, so a leading semicolon closes that statement with
// no options and text before the first semicolon belongs to it. The PROC statement is therefore
// statements[0], and the first statement written after it is statements[1].
class QvplotParse : public ::testing::Test {
protected:
    StepParser parser;

    // ASSERT_ macros need a void function, so an empty result is recorded with EXPECT_ and handed
    // back as null. Checking rc with ASSERT_EQ first, as most tests do, stops the test before a
    // failed parse gets this far.
    zor::StatementNode* last(const ParseResult& r) {
        EXPECT_FALSE(r.statements.empty());
        return r.statements.empty() ? nullptr : r.statements.back();
    }

    // Reads back the list object that a cell holds. A cell of another kind, or an object that is
    // not a live list, gives an empty vector, so the caller's comparison fails with a readable
    // difference instead of a bad cast.
    static std::vector<std::string> listTexts(const zor::OptionCell* cell) {
        std::vector<std::string> out;
        if (cell->kind != zor::OPTION_OBJECT) return out;
        auto* list = liveObject<ListObject>(static_cast<zor::KxObject*>(cell->value.object));
        if (!list) return out;
        for (size_t k = 0; k < list->size(); ++k) {
            // The text is copied by its stored length, and a null handle becomes a visible marker
            // so that it still takes its place in the list.
            zor::TextHandle h = zor::cellHandle(list->valueAt(k));
            out.emplace_back(h ? std::string(h->text, static_cast<size_t>(h->length)) : "<null>");
        }
        return out;
    }

    // Returns each pair as start and end, taken from the map's key and value. Pairs come out by
    // index, and the tests expect the order written in the statement, not ascending order. As in
    // listTexts, a wrong cell gives an empty vector.
    static std::vector<std::pair<double, double>> mapPairs(const zor::OptionCell* cell) {
        std::vector<std::pair<double, double>> out;
        if (cell->kind != zor::OPTION_OBJECT) return out;
        auto* map = liveObject<MapObject>(static_cast<zor::KxObject*>(cell->value.object));
        if (!map) return out;
        for (size_t k = 0; k < map->size(); ++k) {
            // keyAt needs somewhere to put this second result; the pairs do not use it.
            const zor::MethodArg* fixed = nullptr;
            out.emplace_back(zor::cellDouble(map->keyAt(k, &fixed)), zor::cellDouble(map->valueAt(k)));
        }
        return out;
    }
};

// ---- SYMBOLCHAR CHAR=

TEST_F(QvplotParse, HexCharacterIsKeptLowerCasedInCellTwo) {
    ParseResult r = parser.parse("; SYMBOLCHAR NAME=alpha CHAR='03B1'x;");
    ASSERT_EQ(r.rc, 0) << parser.log();
    const zor::OptionCell* cell = zor::statementCell(last(r), 2);
    EXPECT_EQ(cell->kind, zor::OPTION_NAMES);
    // The count covers the whole literal: two quotes, four digits and the suffix letter make 7.
    EXPECT_EQ(cell->value.count, 7);
    EXPECT_EQ(text(cell), "'03b1'x");
    EXPECT_EQ(zor::statementCell(last(r), 3)->kind, zor::OPTION_NOT_GIVEN);
}

// Swapping the two options must not change their cells. The mixed-case digits and the capital
// suffix are both folded, so '00aF'X is stored as '00af'x.
TEST_F(QvplotParse, HexCharacterAfterNameOrBefore) {
    ParseResult r = parser.parse("; SYMBOLCHAR CHAR='00aF'X NAME=s;");
    ASSERT_EQ(r.rc, 0) << parser.log();
    EXPECT_EQ(text(zor::statementCell(last(r), 2)), "'00af'x");
    EXPECT_EQ(text(zor::statementCell(last(r), 9)), "s");
}

// The value is pasted directly after CHAR=, so it carries its own quotes and suffix. The message
// is the number expected in set 854.
struct BadChar {
    const char* value;
    int message;
};

// The fixture is already a gtest Test, so only the parameter interface is added; deriving from
// TestWithParam as well would bring in a second Test base.
class BadCharacter : public QvplotParse, public ::testing::WithParamInterface<BadChar> {};

TEST_P(BadCharacter, IsRejectedWithItsMessage) {
    ParseResult r = parser.parse(std::string("; SYMBOLCHAR NAME=s CHAR=") + GetParam().value + ";");
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.parseError, zor::CALLBACK_PARSE_ERROR);
    EXPECT_TRUE(r.logged(854, GetParam().message)) << parser.log();
    // Exactly one of the two messages may appear: a row that expects 107 must not log 108, and the
    // reverse.
    EXPECT_FALSE(r.logged(854, GetParam().message == 107 ? 108 : 107));
}

// Message 107 is for a literal of the right shape with a wrong digit, and 108 is for a wrong
// shape. '03G1'x has four characters and so gets 107.
INSTANTIATE_TEST_SUITE_P(Forms, BadCharacter,
                         ::testing::Values(BadChar{"'03B'x", 108},      // three digits
                                           BadChar{"'03G1'x", 107},     // not hexadecimal
                                           BadChar{"'03B1'", 108},      // no suffix: the last quote is lost
                                           BadChar{"'03B12'x", 108},    // five digits
                                           BadChar{"''x", 108}));       // empty

// 'zz'x is both too short and not hexadecimal, and the length decides, giving 108. Parsing goes on
// and INSET still opens the third statement, but its cell 4 gets no list object.
TEST_F(QvplotParse, AfterARejectedCharLaterInsetPairsAreNotCollected) {
    ParseResult r = parser.parse("; SYMBOLCHAR NAME=s CHAR='zz'x; INSET ('N'='10');");
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.logged(854, 108));
    ASSERT_EQ(r.statements.size(), 3u);
    EXPECT_NE(zor::statementCell(r.statements[2], 4)->kind, zor::OPTION_OBJECT);
}

// ---- INSET pairs

TEST_F(QvplotParse, InsetPairsBecomeOneListInCellFour) {
    // The list is flat, with label and value alternating, so two pairs give four entries. The
    // position keyword is stored as a number in cell 2, here 2 for NE.
    ParseResult r = parser.parse("; INSET ('N'='10' 'Mean'='5.2') / POSITION=NE;");
    ASSERT_EQ(r.rc, 0) << parser.log();
    const zor::OptionCell* cell = zor::statementCell(last(r), 4);
    ASSERT_EQ(cell->kind, zor::OPTION_OBJECT);
    EXPECT_EQ(listTexts(cell), (std::vector<std::string>{"N", "10", "Mean", "5.2"}));
    EXPECT_DOUBLE_EQ(zor::statementCell(last(r), 2)->value.number, 2);
}

// A list that carried over between statements would show a and 1 again at the front of the second
// result.
TEST_F(QvplotParse, EachInsetHasItsOwnList) {
    ParseResult r = parser.parse("; INSET ('a'='1'); INSET ('b'='2' 'c'='3');");
    ASSERT_EQ(r.rc, 0) << parser.log();
    ASSERT_EQ(r.statements.size(), 3u);
    EXPECT_EQ(listTexts(zor::statementCell(r.statements[1], 4)), (std::vector<std::string>{"a", "1"}));
    EXPECT_EQ(listTexts(zor::statementCell(r.statements[2], 4)), (std::vector<std::string>{"b", "2", "c", "3"}));
}

// ---- axis RANGES=

TEST_F(QvplotParse, RangesPairsGoToTheMapInCell47) {
    // The hyphen is both separator and minus sign. In -5-MAX the first is a sign and the second
    // separates; in MIN--1 the first separates and the second makes the end -1.
    ParseResult r = parser.parse("; XAXIS RANGES=(0-10 -5-MAX MIN--1);");
    ASSERT_EQ(r.rc, 0) << parser.log();
    const zor::OptionCell* cell = zor::statementCell(last(r), 47);
    ASSERT_EQ(cell->kind, zor::OPTION_OBJECT);
    EXPECT_EQ(mapPairs(cell),
              (std::vector<std::pair<double, double>>{{0, 10}, {-5, kLargest}, {-kLargest, -1}}));
}

// Signs and MIN or MAX must be cleared after each pair. If they stayed set, 3-4 after -5--2 would
// turn negative, or 1.5-2.5 after MIN-MAX would keep the extreme values.
TEST_F(QvplotParse, RangesMarkersApplyToOnePairOnly) {
    ParseResult r = parser.parse("; YAXIS RANGES=(-5--2 3-4 MIN-MAX 1.5-2.5);");
    ASSERT_EQ(r.rc, 0) << parser.log();
    EXPECT_EQ(mapPairs(zor::statementCell(last(r), 47)),
              (std::vector<std::pair<double, double>>{{-5, -2}, {3, 4}, {-kLargest, kLargest}, {1.5, 2.5}}));
}

// ---- BY

TEST_F(QvplotParse, ByStatementFillsTheProcStatement) {
    ParseResult r = parser.parse("; SCATTER X=X Y=Y; BY G DESCENDING N;");
    ASSERT_EQ(r.rc, 0) << parser.log();
    ASSERT_EQ(r.statements.size(), 2u);  // BY opens no statement
    zor::StatementNode* proc = r.statements[0];
    EXPECT_TRUE(zor::testFlag(proc->flags, 7));
    // DESCENDING applies to the variable after it and is stored as a negative number: G stays 6,
    // while N, variable 4, becomes -4.
    EXPECT_EQ(variables(zor::statementCell(proc, 0)), (std::vector<int>{6, -4}));
}

// The range expands to the numbers of both variables, and NOTSORTED adds no entry of its own to
// the list.
TEST_F(QvplotParse, ByWithNotsortedAndRange) {
    ParseResult r = parser.parse("; BY NOTSORTED V1-V2;");
    ASSERT_EQ(r.rc, 0) << parser.log();
    EXPECT_EQ(variables(zor::statementCell(r.statements[0], 0)), (std::vector<int>{8, 9}));
}

// With no DATA= in the PROC statement, its data set cell is still filled.
TEST_F(QvplotParse, DefaultDataSetGoesToCellOne) {
    ParseResult r = parser.parse("NOBORDER;");
    ASSERT_EQ(r.rc, 0) << parser.log();
    EXPECT_EQ(zor::statementCell(r.statements[0], 1)->kind, zor::OPTION_DATASET);
}

// N and TYPE are also words of the grammar, yet after an equals sign or inside the TIP= list they
// must resolve to variables 4 and 5. The TIP= cell keeps the order written.
TEST_F(QvplotParse, KeywordNamedVariablesStayNames) {
    ParseResult r = parser.parse("; SCATTER X=X Y=N / GROUP=TYPE DATALABEL=N TIP=(X N TYPE);");
    ASSERT_EQ(r.rc, 0) << parser.log();
    zor::StatementNode* s = last(r);
    EXPECT_EQ(variables(zor::statementCell(s, 2)), (std::vector<int>{1}));
    EXPECT_EQ(variables(zor::statementCell(s, 3)), (std::vector<int>{4}));
    EXPECT_EQ(variables(zor::statementCell(s, 17)), (std::vector<int>{5}));
    EXPECT_EQ(variables(zor::statementCell(s, 18)), (std::vector<int>{4}));
    EXPECT_EQ(variables(zor::statementCell(s, 216)), (std::vector<int>{1, 4, 5}));
}

// Runs all four statements through one parse to show that options stay with their own statement.
// Options with a value land in cells, X2AXIS sets a flag, and BOTTOM is stored as the number 5.
TEST_F(QvplotParse, OptionsAccumulateInOneStatement) {
    ParseResult r = parser.parse(
        "DATA=d NOBORDER; SCATTER X=X Y=Y / GROUP=G NAME='s' TRANSPARENCY=0.5 X2AXIS; "
        "XAXIS GRID LABEL='x'; KEYLEGEND 's' / POSITION=BOTTOM;");
    ASSERT_EQ(r.rc, 0) << parser.log();
    ASSERT_EQ(r.statements.size(), 4u);
    EXPECT_EQ(keyword(r.statements[1]), "SCATTER");
    EXPECT_TRUE(zor::testFlag(r.statements[1]->flags, 18));
    EXPECT_DOUBLE_EQ(zor::statementCell(r.statements[1], 29)->value.number, 0.5);
    EXPECT_EQ(keyword(r.statements[2]), "XAXIS");
    EXPECT_TRUE(zor::testFlag(r.statements[2]->flags, 17));
    EXPECT_EQ(keyword(r.statements[3]), "KEYLEGEND");
    EXPECT_DOUBLE_EQ(zor::statementCell(r.statements[3], 2)->value.number, 5);
}

// ---- syntax errors and range checks

struct BadStep {
    // The whole step text, starting inside the PROC statement.
    const char* text;
    int set, number;
};

class BadSyntax : public QvplotParse, public ::testing::WithParamInterface<BadStep> {};

TEST_P(BadSyntax, FailsTheParse) {
    ParseResult r = parser.parse(GetParam().text);
    EXPECT_EQ(r.rc, 1) << GetParam().text;
    // The rows fail for different reasons, so only a nonzero code is required here; the message
    // set and number tell the cases apart.
    EXPECT_NE(r.parseError, 0);
    EXPECT_TRUE(r.logged(GetParam().set, GetParam().number)) << parser.log();
}

// The limits depend on the statement: DEGREE=3 is already too high for LOESS, while the PBSPLINE
// row uses 11. MINORCOUNT=0 logs 65, not the 40 of the other range rows.
INSTANTIATE_TEST_SUITE_P(
    Steps, BadSyntax,
    ::testing::Values(BadStep{"; FOO X=X;", 990, 62},                               // no such statement
                      BadStep{"; SCATTER X=X Y=Y / NBINS=5;", 990, 63},             // option of another statement
                      BadStep{"; SCATTER X=X;", 990, 2},                             // required Y= missing
                      BadStep{"; YAXIS VALUESROTATE=VERTICAL;", 990, 63},            // X axes only
                      BadStep{"; XAXIS VALUESHALIGN=LEFT;", 990, 63},                // Y axes only
                      BadStep{"; YAXIS FITPOLICY=ROTATE;", 990, 64},                 // X axes only
                      BadStep{"; HBAR G / GROUPDISPLAY=OVERLAY;", 990, 64},          // bars stack or cluster
                      BadStep{"; SCATTER X=X Y=Y / GROUPDISPLAY=STACK;", 990, 64},   // others overlay or cluster
                      BadStep{"; SYMBOLCHAR NAME=s CHAR=abc;", 990, 64},             // unquoted, not a letter
                      BadStep{"; XAXIS LABEL=x;", 990, 104},                         // quoted only
                      BadStep{"; KEYLEGEND / FILLASPECT=SILVER;", 990, 64},
                      BadStep{"; SCATTER X=X Y=Y NAME='a';", 990, 2},                // options need the slash
                      BadStep{"; HISTOGRAM X / NBINS=1;", 990, 40},                   // below 2
                      BadStep{"; HISTOGRAM X / NBINS=10001;", 990, 40},
                      BadStep{"; SCATTER X=X Y=Y / TRANSPARENCY=1.5;", 990, 40},
                      BadStep{"; VBOX Y / WHISKERPCT=26;", 990, 40},
                      BadStep{"; LOESS X=X Y=Y / DEGREE=3;", 990, 40},                 // 1 to 2 for LOESS
                      BadStep{"; PBSPLINE X=X Y=Y / DEGREE=11;", 990, 40},
                      BadStep{"; XAXIS OFFSETMIN=-0.1;", 990, 40},
                      BadStep{"; XAXIS MINORCOUNT=0;", 990, 65},
                      BadStep{"; SCATTER X=X Y=NOSUCH;", 990, 3}));                  // unknown variable

// A repair that ends an axis statement early opens the next statement for the keyword read
// after it: every statement has the cells of its own keyword, and a cell past them reads as
// not given (the INSET statement has no cell 47, where an axis statement keeps RANGES=).
TEST_F(QvplotParse, RepairedStatementsHaveTheCellsOfTheirOwnKeyword) {
    for (const char* text : {"; SCATTER X=X Y=Y; YAXIS GRID INSET;", "; XAXIS LABEL='x' INSET 'a';"}) {
        ParseResult r = parser.parse(text);
        EXPECT_EQ(r.rc, 1) << text;
        EXPECT_TRUE(r.logged(990, 2)) << parser.log();
        // The first text gives at least the PROC, SCATTER, YAXIS and INSET statements, the second
        // one fewer. The axis and INSET statements are therefore found from the end.
        ASSERT_GE(r.statements.size(), 3u) << text;
        const zor::StatementNode* axis = r.statements[r.statements.size() - 2];
        const zor::StatementNode* inset = r.statements.back();
        // Dropping the first letter lets one check serve both XAXIS and YAXIS.
        EXPECT_EQ(keyword(axis).substr(1), "AXIS") << text;
        EXPECT_EQ(axis->cellCount, qvplot::cells::axis::kCellCount + 1) << text;
        EXPECT_EQ(keyword(inset), "INSET") << text;
        EXPECT_EQ(inset->cellCount, qvplot::cells::inset::kCellCount + 1) << text;
        // Compares addresses, not contents: an index past the cells, or a negative one, must give
        // the shared absent cell itself.
        EXPECT_EQ(zor::statementCell(inset, qvplot::cells::axis::cell::RANGES_PAIRS), &zor::kAbsentCell) << text;
        EXPECT_EQ(zor::statementCell(inset, -1), &zor::kAbsentCell);
    }
}

// ---- DEBUG=SYN

TEST_F(QvplotParse, SyntaxTraceShowsStatementsAndCells) {
    // The second argument switches the trace on. The same TRANSPARENCY value that other tests read
    // from cell 29 must appear in the log, and the parse must still succeed.
    ParseResult r = parser.parse("; SCATTER X=X Y=Y / TRANSPARENCY=0.5 X2AXIS;", "SYN");
    ASSERT_EQ(r.rc, 0) << parser.log();
    std::string log = parser.log();
    EXPECT_NE(log.find("statement SCATTER:"), std::string::npos) << log;
    EXPECT_NE(log.find("flags 18"), std::string::npos);
    EXPECT_NE(log.find("cell 29 kind 1 number 0.5"), std::string::npos);
}

}  // namespace
}  // namespace qvplot_test
