// SYMBOLCHAR CHAR= through the grammar callback, BY, the alias keyword of the template file,
// syntax errors and the generated tables' fixed terminals, through the host parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "harness.h"
#include "host/parse_glue.h"
#include "panel/qvpanel_cells.h"
#include "panel/qvpanlg.h"
#include "panel/qvpncst.h"

namespace qvpanel_test {
namespace {

class QvpanelParse : public ::testing::Test {
protected:
    StepParser parser;
};

struct CharCase {
    const char* value;
    int message;  // 0: accepted; else the 860 message
};

class SymbolChar : public ::testing::TestWithParam<CharCase> {
protected:
    static void SetUpTestSuite() { parser = new StepParser; }
    static void TearDownTestSuite() {
        delete parser;
        parser = nullptr;
    }
    static StepParser* parser;
};
StepParser* SymbolChar::parser = nullptr;

// Four hexadecimal digits in quotes with the x suffix are accepted; three digits give 860/97,
// a character that is not a hexadecimal digit or an unquoted value 860/96.
const CharCase kCharCases[] = {
    {"'03B1'x", 0},  {"\"03b1\"x", 0}, {"'ABCD'X", 0},  {"'03B'x", 97},   {"'03B12'x", 97},
    {"''x", 97},     {"'03G1'x", 96},  {"'03 1'x", 96}, {"'0''3B'x", 96}, {"'03B1'", 97},
    {"abcd", 96},    {"1234", 96},     {"12.5", 96},
};

TEST_P(SymbolChar, HexadecimalValueIsCheckedByTheCallback) {
    const CharCase& c = GetParam();
    ParseResult r = parser->parse(std::string("; SYMBOLCHAR NAME=s CHAR=") + c.value + ";");
    zor::StatementNode* node = r.statements.back();
    const zor::OptionCell* cell = zor::statementCell(node, 2);
    if (c.message == 0) {
        ASSERT_EQ(r.rc, 0) << parser->log();
        EXPECT_EQ(r.parseError, 0);
        ASSERT_EQ(cell->kind, zor::OPTION_NAMES);
        std::string lower = c.value;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(text(cell), lower);
        EXPECT_FALSE(r.logged(860, 96) || r.logged(860, 97));
    } else {
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.parseError, zor::CALLBACK_PARSE_ERROR);
        EXPECT_TRUE(r.logged(860, c.message)) << parser->log();
        EXPECT_FALSE(r.logged(860, c.message == 96 ? 97 : 96));
        EXPECT_FALSE(r.logged(990, 2)) << "a callback rejection is not a syntax error";
        EXPECT_EQ(cell->kind, zor::OPTION_NOT_GIVEN);
    }
    EXPECT_EQ(zor::statementCell(node, 3)->kind, zor::OPTION_NOT_GIVEN);
}

INSTANTIATE_TEST_SUITE_P(Values, SymbolChar, ::testing::ValuesIn(kCharCases));

TEST_F(QvpanelParse, GreekNameDoesNotReachTheCallback) {
    ParseResult r = parser.parse("; SYMBOLCHAR NAME=s CHAR=ALPHA_U; SYMBOLCHAR CHAR=PSI NAME=t;");
    ASSERT_EQ(r.rc, 0) << parser.log();
    ASSERT_EQ(r.statements.size(), 3u);
    EXPECT_DOUBLE_EQ(zor::statementCell(r.statements[1], 3)->value.number, 2);
    EXPECT_DOUBLE_EQ(zor::statementCell(r.statements[2], 3)->value.number, 45);
    EXPECT_EQ(zor::statementCell(r.statements[1], 2)->kind, zor::OPTION_NOT_GIVEN);
}

TEST_F(QvpanelParse, AfterARejectionLaterCharValuesAreLeftAlone) {
    ParseResult r = parser.parse("; SYMBOLCHAR NAME=s CHAR='03G1'x; SYMBOLCHAR NAME=t CHAR='03B'x;"
                                 " SYMBOLCHAR NAME=u CHAR='00A9'x;");
    EXPECT_EQ(r.parseError, zor::CALLBACK_PARSE_ERROR);
    EXPECT_TRUE(r.logged(860, 96));
    EXPECT_FALSE(r.logged(860, 97));
    ASSERT_EQ(r.statements.size(), 4u);
    EXPECT_EQ(zor::statementCell(r.statements[3], 2)->kind, zor::OPTION_NOT_GIVEN);
}

// The callback alone, as the host calls it: other action kinds and a set parse error change
// nothing.
TEST_F(QvpanelParse, CallbackActsOnlyOnItsKindAndWithoutAParseError) {
    ParseResult r = parser.parse("; SYMBOLCHAR NAME=s CHAR=PI;");
    ASSERT_EQ(r.rc, 0) << parser.log();
    zor::StatementNode* node = r.statements.back();
    zor::ParseControl* pc = zor::currentParseControl();
    ASSERT_NE(pc, nullptr);
    pc->currentStatement = node;
    zor::ParseToken token{};
    std::string value = "'03B1'x";
    token.tokenKind = zor::term::QS;
    token.tokenText = value.c_str();
    token.tokenLength = static_cast<uint16_t>(value.size());
    zor::ParseAction action{};
    action.actionCell = 2;
    const zor::OptionCell* cell = zor::statementCell(node, 2);

    action.actionKind = 42;
    EXPECT_EQ(qvpanel::qvpncst(nullptr, &token, &action), 0);
    EXPECT_EQ(cell->kind, zor::OPTION_NOT_GIVEN);

    action.actionKind = qvpanel::kCallbackSymbolChar;
    pc->parseError = 1;
    value = "'03G1'x";
    token.tokenText = value.c_str();
    EXPECT_EQ(qvpanel::qvpncst(nullptr, &token, &action), 0);
    EXPECT_EQ(cell->kind, zor::OPTION_NOT_GIVEN);
    EXPECT_EQ(pc->parseError, 1);

    pc->parseError = 0;
    value = "'03B1'x";
    token.tokenText = value.c_str();
    EXPECT_EQ(qvpanel::qvpncst(nullptr, &token, &action), 0);
    EXPECT_EQ(cell->kind, zor::OPTION_NAMES);
    EXPECT_EQ(text(cell), "'03b1'x");
    EXPECT_EQ(pc->parseError, 0);
}

TEST_F(QvpanelParse, ByVariablesGoToTheProcStatement) {
    ParseResult r = parser.parse("; BY G DESCENDING TYPE NOTSORTED; PANELBY X;");
    ASSERT_EQ(r.rc, 0) << parser.log();
    ASSERT_EQ(r.statements.size(), 2u);
    zor::StatementNode* proc = r.statements[0];
    EXPECT_EQ(keyword(proc), "QVPANEL");
    EXPECT_TRUE(zor::testFlag(proc->flags, 7));
    EXPECT_EQ(keyword(r.statements[1]), "PANELBY");
}

TEST_F(QvpanelParse, StatementsKeepTheirOrderAndKeywords) {
    ParseResult r = parser.parse("DATA=panel; PANELBY G / LAYOUT=LATTICE; COLAXIS GRID; ROWAXIS GRID;"
                                 " SCATTER X=X Y=Y; REFLINE 1 2; KEYLEGEND; STYLEATTRS BACKCOLOR=white;");
    ASSERT_EQ(r.rc, 0) << parser.log();
    std::vector<std::string> got;
    for (auto* n : r.statements) got.push_back(keyword(n));
    EXPECT_EQ(got, (std::vector<std::string>{"QVPANEL", "PANELBY", "COLAXIS", "ROWAXIS", "SCATTER", "REFLINE",
                                             "KEYLEGEND", "STYLEATTRS"}));
}

// The named cells the translators read, against what the parser stores for the options whose
// cells differ by statement.
TEST_F(QvpanelParse, NamedCellsMatchTheStoredOptions) {
    namespace c = qvpanel::cells;
    ParseResult r = parser.parse("; DROPLINE X=X Y=Y / LABELATTRS=DL; VBARBASIC G / STAT=PROPORTION COLORSTAT=FREQ;"
                                 " VBAR G / STAT=MEDIAN COLORSTAT=MEDIAN LIMITCAPSCALE=2; SYMBOLCHAR NAME=s CHAR='0041'x;"
                                 " PANELBY G / SORT=DESMEAN HEADERATTRS=(SIZE=3PX); ROWAXIS LABELPOS=TOP;");
    ASSERT_EQ(r.rc, 0) << parser.log();
    ASSERT_EQ(r.statements.size(), 7u);
    EXPECT_EQ(text(zor::statementCell(r.statements[1], c::plot::cell::LABELATTRS_DROPLINE)), "DL");
    EXPECT_DOUBLE_EQ(zor::statementCell(r.statements[2], c::plot::cell::STAT_BARBASIC)->value.number, 6);
    EXPECT_DOUBLE_EQ(zor::statementCell(r.statements[2], c::plot::cell::COLORSTAT_HEATMAP)->value.number, 13);
    EXPECT_DOUBLE_EQ(zor::statementCell(r.statements[3], c::plot::cell::STAT)->value.number, 5);
    EXPECT_DOUBLE_EQ(zor::statementCell(r.statements[3], c::plot::cell::COLORSTAT_BAR)->value.number, 15);
    EXPECT_DOUBLE_EQ(zor::statementCell(r.statements[3], c::plot::cell::LIMITCAPSCALE)->value.number, 2);
    EXPECT_EQ(text(zor::statementCell(r.statements[4], c::symbol::cell::CHAR_TEXT)), "'0041'x");
    EXPECT_DOUBLE_EQ(zor::statementCell(r.statements[5], c::panelby::cell::SORT)->value.number, 8);
    EXPECT_DOUBLE_EQ(zor::statementCell(r.statements[5], c::panelby::cell::HEADERATTRS_SIZE_UNIT)->value.number, 1);
    EXPECT_DOUBLE_EQ(zor::statementCell(r.statements[6], c::axis::cell::LABELPOS_ROW)->value.number, 1);
}

// A handful of syntax errors: each is reported (990/2) and fails the parse.
struct ErrorCase {
    const char* text;
};
class SyntaxError : public ::testing::TestWithParam<ErrorCase> {
protected:
    static void SetUpTestSuite() { parser = new StepParser; }
    static void TearDownTestSuite() {
        delete parser;
        parser = nullptr;
    }
    static StepParser* parser;
};
StepParser* SyntaxError::parser = nullptr;

const ErrorCase kErrors[] = {
    {"; PANELBY / LAYOUT=PANEL;"},              // no class variable
    {"; PANELBY G / LAYOUT=GRID;"},              // not a layout
    {"; PANELBY G / COLUMNS=0;"},                // below its least value
    {"; COLAXIS VALUESHALIGN=LEFT;"},            // ROWAXIS only
    {"; ROWAXIS VALUESROTATE=VERTICAL;"},        // COLAXIS only
    {"; ROWAXIS FITPOLICY=ROTATE;"},             // COLAXIS only
    {"; COLAXISTABLE X / POSITION=LEFT;"},       // ROWAXISTABLE's positions
    {"; COLAXIS OFFSETMIN=2;"},                  // outside 0..1
    {"; SYMBOLCHAR NAME=s;"},                    // CHAR= missing
    {"; SYMBOLIMAGE IMAGE='a.png';"},            // NAME= missing
    {"UNIFORM=ALL;"},                            // a QVPLOT option
    {"; XAXIS GRID;"},                           // a QVPLOT statement
    {"; SCATTER X=X;"},                          // Y= missing
    {"; SCATTER X=X Y=Y / X2AXIS;"},             // no secondary axes in panels
    {"; VBAR X / STAT=PROPORTION;"},             // VBARBASIC's statistic
    {"; HISTOGRAM X / NBINS=1;"},                // below 2
    {"PCTLEVEL=ROW;"},                           // not a level
    // Where statements differ in what they take.
    {"; HEATMAP X=X Y=Y / LEGENDLABEL='a';"},    // no legend label on heat maps and blocks
    {"; BLOCK X=X BLOCK=G / LEGENDLABEL='a';"},
    {"; HBAR G / SPLITCHAR='/';"},                // SPLITCHAR= on the vertical bars only
    {"; VBARBASIC G / DATALABEL=LBL;"},           // DATALABEL alone there
    {"; SPLINE X=X Y=Y / DATALABEL;"},
    {"; LINEPARM X=0 Y=0 SLOPE=1 / CURVELABELPOS=START;"},  // MIN or MAX only
    {"; SERIES X=X Y=Y / CURVELABELPOS=AUTO;"},   // no AUTO for curve labels
    {"; TEXT X=X Y=Y TEXT=LBL / NOOUTLINE;"},     // TEXT takes OUTLINE but not NOOUTLINE
    {"; DENSITY X / GROUPDISPLAY=CLUSTER;"},
    {"; VBAR G / GROUPDISPLAY=OVERLAY;"},         // bars stack or cluster
    {"; SCATTER X=X Y=Y / GROUPDISPLAY=STACK;"},  // the others overlay or cluster
    {"; POLYGON X=X Y=Y ID=G / LABELLOC=OUTSIDE;"},
    {"; REFLINE 1 / AXIS=X2;"},
    {"; HISTOGRAM X / SCALE=DENSITY;"},           // DENSITY's scale
    {"; LOESS X=X Y=Y / DEGREE=3;"},              // 1..2
    {"; REG X=X Y=Y / DEGREE=0;"},                // 1..10
    {"; PBSPLINE X=X Y=Y / DEGREE=11;"},          // 0..10
    {"; SERIES X=X Y=Y / ARROWHEADSHAPE=CLOSED;"},  // CLOSED on VECTOR only
    {"; VBOX Y / TIP=(X);"},                      // the box's own tip items
    {"; VBARBASIC G / COLORSTAT=MEDIAN;"},        // no median colour statistic there
    {"; COLAXISTABLE X / TITLEHALIGN=LEFT;"},     // ROWAXISTABLE only
    {"; KEYLEGEND / POSITION=TOPRIGHT;"},         // four positions only
    {"; INSET X / VALUEALIGN=LEFT;"},             // a QVPLOT inset option
    {"; GRADLEGEND / ACROSS=2;"},
    {"; DROPLINE X=X Y=Y / LABEL;"},              // LABEL= needs its value
    {"; INSET 'text';"},                          // the inset shows variables
};

TEST_P(SyntaxError, IsReportedAndFailsTheParse) {
    ParseResult r = parser->parse(GetParam().text);
    EXPECT_EQ(r.rc, 1) << GetParam().text;
    EXPECT_NE(r.parseError, 0);
    EXPECT_FALSE(r.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, SyntaxError, ::testing::ValuesIn(kErrors));

// The header and the fixed terminals: codes 1 to 27, the keywords in ascending byte order with
// aliases stored with their "$", and "$$$" last.
TEST(QvpanelTables, FixedTerminalsAndKeywordOrder) {
    const zor::GrammarDescriptor& d = qvpanel::grammarTablesHeader();
    EXPECT_EQ(d.formatVersion, zor::kGrammarFormatVersion);
    EXPECT_EQ(d.firstNonterminalCode, d.terminalCount + 1);
    EXPECT_EQ(d.costInfinity, 127);
    EXPECT_EQ(d.hostParameter, 63);
    EXPECT_EQ(d.tokenClassCount, 19);
    alignas(8) unsigned char block[sizeof(zor::GrammarDescriptor)];
    zor::GrammarDescriptor* g = qvpanel::grammarTables(block);
    auto name = [&](int t) {
        const int off = g->tables.symndx[t - 1];
        return std::string(reinterpret_cast<const char*>(g->tables.symtbl + off + 1), g->tables.symtbl[off]);
    };
    for (int t = 1; t <= 27; ++t) EXPECT_EQ(name(t), zor::kFixedTerminalNames[t - 1]) << t;
    EXPECT_EQ(name(g->terminalCount), "$$$");
    for (int t = zor::term::FIRST_KEYWORD + 1; t < g->terminalCount; ++t) EXPECT_LT(name(t - 1), name(t)) << t;
    std::vector<std::string> kws;
    for (int t = zor::term::FIRST_KEYWORD; t < g->terminalCount; ++t) kws.push_back(name(t));
    auto has = [&](const std::string& k) { return std::find(kws.begin(), kws.end(), k) != kws.end(); };
    EXPECT_TRUE(has("__TMPLOUT__$"));
    EXPECT_TRUE(has("DES$"));
    EXPECT_TRUE(has("ARROWDIR$"));
    EXPECT_FALSE(has("TMPLOUT"));
    EXPECT_LT(std::find(kws.begin(), kws.end(), "ARROWDIR$"), std::find(kws.begin(), kws.end(), "ARROWDIRECTION"));
    EXPECT_LT(std::find(kws.begin(), kws.end(), "DES$"), std::find(kws.begin(), kws.end(), "DESCENDING"));
    for (int t = 1; t <= g->terminalCount; ++t) EXPECT_EQ(g->tables.symmap[t - 1], t);
}

}  // namespace
}  // namespace qvpanel_test
