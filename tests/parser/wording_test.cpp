// The wording of the parser's messages, read from a grammar without parsing: what the user
// writes for a grammar symbol, the keywords a symbol takes, lists, hints and ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "minihost/parser/grammar.h"
#include "minihost/parser/wording.h"
#include "parser_fixture.h"
#include "zor/parse.h"

namespace {

using minihost::parser::ActionRec;
using minihost::parser::Grammar;
using minihost::parser::Wording;

struct TestGrammar : ::testing::Test {
    Grammar grammar;
    std::string procedure = "TESTPROC";
    void SetUp() override { ASSERT_TRUE(grammar.load(testgrammar::tables(nullptr))); }
    // The terminal code of a keyword of the grammar.
    int keyword(const std::string& word) const {
        auto it = grammar.keywords.find(word);
        return it == grammar.keywords.end() || it->second.empty() ? 0 : it->second.front();
    }
};

TEST_F(TestGrammar, TerminalsAreWordedAsTheUserWritesThem) {
    const Wording words(grammar, procedure);
    struct Case {
        int code;
        std::string expected;
    };
    const Case cases[] = {
        {zor::term::ENDJB, "';'"},
        {zor::term::NAMEX, "a name"},
        {zor::term::QS, "a quoted text"},
        {zor::term::INT, "a whole number"},
        {zor::term::NBR, "a number"},
        {zor::term::COMPOUND, "a data set name"},
        {zor::term::EQUALS, "'='"},
        {grammar.T, "the end of the step"},
        {keyword("DATA"), "DATA"},
    };
    for (const auto& c : cases) EXPECT_EQ(words.terminalWords(c.code), c.expected) << c.code;
}

TEST_F(TestGrammar, ListsHintsAndRangesReadAsSentences) {
    struct ListCase {
        std::vector<std::string> words;
        std::string expected;
    };
    const ListCase lists[] = {
        {{}, ""},
        {{"A"}, "A"},
        {{"A", "B"}, "A or B"},
        {{"A", "B", "C"}, "A, B or C"},
    };
    for (const auto& c : lists) EXPECT_EQ(Wording::joinList(c.words), c.expected);

    struct HintCase {
        std::string word;
        std::vector<std::string> valid;
        std::string expected;
    };
    const HintCase hints[] = {
        {"SCATER", {"SCATTER", "SERIES"}, " Did you mean SCATTER?"},
        {"QQQQQQ", {"SCATTER", "SERIES"}, " Valid here: SCATTER or SERIES."},
        {"SCATER", {}, ""},
    };
    for (const auto& c : hints) EXPECT_EQ(Wording::validHint(c.word, c.valid), c.expected) << c.word;

    EXPECT_EQ(Wording::rangeWords(ActionRec{20, {0, 10}}), " from 0 to 10");
    EXPECT_EQ(Wording::rangeWords(ActionRec{20, {1}}), " of 1 or more");
}

// Where the step begins (the goal), the keywords taken are the PROC statement's options, in
// the order of the grammar's terminals, and no option of another statement; a terminal takes
// itself alone.
TEST_F(TestGrammar, AcceptedKeywordsFollowTheGrammar) {
    const Wording words(grammar, procedure);
    const int goal = grammar.T + 1;
    const std::vector<std::string> accepted = words.acceptedKeywords(goal);
    auto at = [&accepted](const std::string& word) {
        return std::find(accepted.begin(), accepted.end(), word) - accepted.begin();
    };
    const auto count = static_cast<std::ptrdiff_t>(accepted.size());
    for (const char* option : {"DATA", "ANNO", "UNIFORM", "ASPECT"}) EXPECT_LT(at(option), count) << option;
    // In the order of the terminals' codes.
    EXPECT_EQ(at("DATA") < at("ANNO"), keyword("DATA") < keyword("ANNO"));
    EXPECT_EQ(at("UNIFORM") < at("ASPECT"), keyword("UNIFORM") < keyword("ASPECT"));
    EXPECT_EQ(at("SIZE"), count) << "an option of SHOW";
    EXPECT_TRUE(grammar.accepts(goal, keyword("DATA")));
    EXPECT_TRUE(grammar.accepts(zor::term::EQUALS, zor::term::EQUALS));
    EXPECT_FALSE(grammar.accepts(zor::term::EQUALS, zor::term::SLASH));
}

}  // namespace
