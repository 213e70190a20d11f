/*
 * Runs short program steps through the parser and checks the statement cells, flags, messages and
 * callbacks that come out. Most tests use the fixture: parse() puts PROC TESTPROC before the text,
 * so a text starting with ";" closes that statement at once and what follows becomes
 * statements()[1]. Variable numbers in the expectations are positions in the fake WORK.CARS. A few
 * tests build a small grammar of their own from a description text, and the last two check the
 * parse table lookup directly, without a program run.
 */
#include <cmath>
#include <cstring>

#include "description.h"
#include "grammar.h"
#include "parser_fixture.h"
#include "zor/parse.h"

using namespace parsertest;

namespace {

// Tables built in the test from a description text, in the same layout the generated source has.
struct BuiltGrammar {
    // d.tables points into the vectors of t, so this object must outlive each parse that uses d. A
    // copy would still point into the vectors of the object it was copied from.
    grammargen::Tables t;
    zor::GrammarDescriptor d{};

    explicit BuiltGrammar(const std::string& text) : t(grammargen::buildTables(grammargen::readDescriptionText(text, "t", "."))) {
        std::memset(static_cast<void*>(&d), 0, sizeof d);
        d.formatVersion = 1;
        d.terminalCount = static_cast<int16_t>(t.terminalCount);
        // Terminals have the codes 1 to terminalCount, so nonterminals start one above.
        d.firstNonterminalCode = static_cast<int16_t>(t.terminalCount + 1);
        d.parseTableLength = static_cast<int16_t>(t.prslst.size());
        d.costInfinity = 127;
        d.insertStringsLength = static_cast<int16_t>(t.instbl.size());
        d.tokenClassCount = 19;
        // The pointers are assigned by position, so their order must follow the members of the
        // tables struct; two swapped tables of the same element type would still compile.
        d.tables = {t.prdlst.data(), t.prdndx.data(), t.lhstbl.data(), t.prslst.data(), t.prsndx.data(),
                    t.actmap.data(), t.argndx.data(), t.argtbl.data(), t.symtbl.data(), t.symndx.data(),
                    t.symmap.data(), t.delcost.data(), t.inscost.data(), t.insndx.data(), t.instbl.data()};
    }
};

// Finds a terminal's code by its name. Codes start at 1, so 0 can mean that no terminal has the
// name.
int terminalCode(const zor::GrammarDescriptor& d, const std::string& name) {
    for (int t = 1; t <= d.terminalCount; ++t) {
        // symndx gives the offset of a length byte in symtbl, and the characters of the name
        // follow it.
        int off = d.tables.symndx[t - 1];
        if (std::string(reinterpret_cast<const char*>(d.tables.symtbl + off + 1), d.tables.symtbl[off]) == name) return t;
    }
    return 0;
}

}  // namespace

// ------------------------------------------------------------------ the PROC statement

TEST_F(ParserTest, ProcStatementOptionsLandInTheirCellsAndFlags) {
    // The odd case of the first word shows that keywords match in either case, and the doubled
    // quotes must come out as single ones. Switches set flags, while options with a value fill
    // cells.
    ASSERT_EQ(parse("cyclEattrs nocycleattrs des='A ''quoted'' text' uniform=scale aspect=2.5 pad=3 px legacy;"), 0)
        << ::testing::PrintToString(loggedTexts());
    auto st = statements();
    ASSERT_EQ(st.size(), 1u);
    zor::StatementNode* proc = st[0];
    EXPECT_EQ(keyword(proc), "TESTPROC");
    // flag 56 is the top bit of byte 7, flag 63 its low bit
    EXPECT_EQ(proc->flags.bytes[7], 0x81);
    EXPECT_TRUE(zor::testFlag(proc->flags, 56));
    EXPECT_TRUE(zor::testFlag(proc->flags, 63));
    // Flag 6 lies in byte 0, away from the two that were set, and must stay clear.
    EXPECT_FALSE(zor::testFlag(proc->flags, 6));
    EXPECT_EQ(proc->cells[2].kind, zor::OPTION_TEXT);
    EXPECT_EQ(text(proc->cells[2]), "A 'quoted' text");
    EXPECT_EQ(proc->cells[3].kind, zor::OPTION_NUMBER);
    // A word from a fixed set is stored as a number: scale gives 2 here, as PX gives 1 in cell 7.
    EXPECT_EQ(proc->cells[3].value.number, 2);
    EXPECT_EQ(proc->cells[4].value.number, 2.5);
    EXPECT_EQ(proc->cells[6].value.number, 3);
    EXPECT_EQ(proc->cells[7].value.number, 1);  // PX
    // the default data set fills cell 1 at the end of the statement
    EXPECT_EQ(proc->cells[1].kind, zor::OPTION_DATASET);
    EXPECT_EQ(proc->cells[1].hostByte, zor::kCellHostDataSet);
    EXPECT_EQ(proc->cells[1].value.dataSet, data.handle("WORK.CARS"));
    EXPECT_EQ(pc.parseError, 0);
}

TEST_F(ParserTest, DataSetNamesWithOptions) {
    ASSERT_EQ(parse("data=work.other(maxrows=2 keep=a b) anno='cars';"), 0) << ::testing::PrintToString(loggedTexts());
    ASSERT_EQ(data.opened.size(), 2u);
    // The parser passes the name on as written, with quotes removed but neither upper-cased nor
    // prefixed; the fake data layer does the rest.
    EXPECT_EQ(data.opened[0].first, "work.other");
    EXPECT_EQ(data.opened[0].second.maxRows, 2);
    EXPECT_EQ(data.opened[0].second.keep, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(data.opened[1].first, "cars");
    zor::StatementNode* proc = statements()[0];
    EXPECT_EQ(proc->cells[1].value.dataSet, data.handle("WORK.OTHER"));
    EXPECT_EQ(proc->cells[5].value.dataSet, data.handle("WORK.CARS"));
    // variables resolve in DATA=, not in the second data set
    ASSERT_EQ(parse("data=other; show a;"), 0);
    // The variable a exists only in WORK.OTHER, as its number 1, so looking it up in the default
    // WORK.CARS would fail.
    EXPECT_EQ(variables(statements()[1]->cells[1]), (std::vector<int32_t>{1}));
}

TEST_F(ParserTest, DataSetFailures) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"data=work.nothere;", "990/4"},
        {"data=cars(obs=5);", "990/5"},
    };
    // The first text fails in the data layer, which knows no WORK.NOTHERE. The second names a data
    // set that exists, but with an option the parser does not take.
    for (const auto& c : cases) {
        EXPECT_EQ(parse(c.text), 1) << c.text;
        EXPECT_NE(std::find(logged().begin(), logged().end(), c.message), logged().end())
            << c.text << ::testing::PrintToString(logged());
        EXPECT_EQ(pc.parseError, 1);
    }
    // Without a default data set a bare PROC statement still parses with return code 0; it logs
    // 990/9 and leaves cell 1 not given.
    data.defaultName.clear();
    EXPECT_EQ(parse(";"), 0);
    EXPECT_EQ(logged(), (std::vector<std::string>{"990/9"}));
    EXPECT_EQ(statements()[0]->cells[1].kind, zor::OPTION_NOT_GIVEN);
}

// An option the host does not know is named once, whole: its value in parentheses or quotes,
// with names and "=" of its own, is not read as further options; the options known around it
// still apply.
TEST_F(ParserTest, UnknownDataSetOptionsAreNamedOnceWithTheirValue) {
    const char* const texts[] = {
        "data=cars(where=(make='a b' and x1 = 2) maxrows=2);",
        "data=cars(maxrows=2 label='sales = all');",
    };
    for (const char* text : texts) {
        EXPECT_EQ(parse(text), 1) << text;
        // The exact one-element list matters: names inside the parentheses or quotes, read as
        // options, would add further messages.
        EXPECT_EQ(logged(), (std::vector<std::string>{"990/5"})) << text << ::testing::PrintToString(loggedTexts());
        ASSERT_FALSE(data.opened.empty()) << text;
        // Requests pile up over the loop, so the last one belongs to this text. maxrows stands
        // after the unknown option in one text and before it in the other, and must be applied in
        // both.
        EXPECT_EQ(data.opened.back().second.maxRows, 2) << text;
    }
}

// ------------------------------------------------------------------ variable lists

TEST_F(ParserTest, VariableItemsInAllNineForms) {
    // Numbered ranges follow the names and may run down, so x3-x1 gives 5, 4, 3. A double dash
    // follows positions: make--x1 is 1 to 3. A type word filters such a range, so
    // make-numeric-weight covers 1 to 6 and keeps 3 to 6.
    struct Case {
        const char* items;
        std::vector<int32_t> numbers;
    } cases[] = {
        {"weight", {6}},
        {"x1-x3", {3, 4, 5}},
        {"x3-x1", {5, 4, 3}},
        {"make--x1", {1, 2, 3}},
        {"make-numeric-weight", {3, 4, 5, 6}},
        {"make-char-weight", {1, 2}},
        {"make-character-x2", {1, 2}},
        {"x:", {3, 4, 5, 8}},
        {"_numeric_", {3, 4, 5, 6, 7, 8, 9}},
        {"_char_", {1, 2}},
        {"_character_", {1, 2}},
        {"_all_", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"'my var'n make", {9, 1}},
        {"size x", {7, 8}},  // keywords of other places parse as names here
    };
    minihost::runOptions().text["NAMERULE"] = "ANY";  // "my var" is reached by two of the forms
    for (const auto& c : cases) {
        ASSERT_EQ(parse(std::string("; show ") + c.items + ";"), 0) << c.items << ::testing::PrintToString(loggedTexts());
        auto st = statements();
        // One statement for PROC and one for SHOW; the items are in cell 1 of the second.
        ASSERT_EQ(st.size(), 2u);
        EXPECT_EQ(keyword(st[1]), "SHOW");
        EXPECT_EQ(variables(st[1]->cells[1]), c.numbers) << c.items;
    }
}

// Under the default STRICT rule a variable reached in any form must have a plain name: the
// modules write it bare into template text. Under ANY the same items resolve.
TEST_F(ParserTest, NamesThatAreNotPlainOnlyUnderNameRuleAny) {
    // The two names added here become variables 10 and 11, after the nine of SetUp. The first
    // holds semicolons, quotes and an equals sign; the second starts with a digit.
    data.sets["WORK.CARS"].vars.push_back({"Height;ReferenceLine y=55 / CURVELABEL=\"X\";ScatterPlot X=Height", true});
    data.sets["WORK.CARS"].vars.push_back({"9lives", true});
    struct Case {
        const char* items;
        std::vector<int32_t> anyNumbers;  // under ANY; under STRICT: 990/43
    } cases[] = {
        {"'my var'n", {9}},
        {"'Height;ReferenceLine y=55 / CURVELABEL=\"X\";ScatterPlot X=Height'n", {10}},
        {"'9lives'n", {11}},
        {"_all_", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"_numeric_", {3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"x--'my var'n", {8, 9}},
        {"my:", {9}},
    };
    for (const auto& c : cases) {
        // Each item runs with the rule unset, with STRICT and with ANY. The pass before leaves ANY
        // behind, so the option must be erased first to get the default.
        minihost::runOptions().text.erase("NAMERULE");
        EXPECT_EQ(parse(std::string("; show ") + c.items + ";"), 1) << c.items;
        // One message is expected even where several names break the rule: _all_ reaches variables
        // 9, 10 and 11.
        EXPECT_EQ(logged(), (std::vector<std::string>{"990/43"})) << c.items;
        minihost::runOptions().text["NAMERULE"] = "STRICT";
        EXPECT_EQ(parse(std::string("; show ") + c.items + ";"), 1) << c.items;
        minihost::runOptions().text["NAMERULE"] = "ANY";
        ASSERT_EQ(parse(std::string("; show ") + c.items + ";"), 0)
            << c.items << ::testing::PrintToString(loggedTexts());
        EXPECT_EQ(variables(statements()[1]->cells[1]), c.anyNumbers) << c.items;
    }
    // A name literal naming a plain name is a plain name.
    minihost::runOptions().text.erase("NAMERULE");
    ASSERT_EQ(parse("; show 'weight'n 'x1'n-'x3'n;"), 0) << ::testing::PrintToString(loggedTexts());
    EXPECT_EQ(variables(statements()[1]->cells[1]), (std::vector<int32_t>{6, 3, 4, 5}));
    EXPECT_TRUE(logged().empty());
}

TEST_F(ParserTest, UnknownVariablesFailTheParse) {
    // Each item fails in its own way: an unknown name, a numbered range whose x4 to x9 do not
    // exist, a range starting at a variable of WORK.OTHER, and a prefix that matches nothing. Each
    // gives a single message.
    for (const char* items : {"nothere", "x1-x9", "a--weight", "q:"}) {
        EXPECT_EQ(parse(std::string("; show ") + items + ";"), 1) << items;
        EXPECT_EQ(logged(), (std::vector<std::string>{"990/3"})) << items;
    }
}

TEST_F(ParserTest, SingleNumericVariableAndKeywordWhereAccepted) {
    // In x=x the first x is the option's keyword and the second a variable, and size is an option
    // here though it also names variable 7. The unit after the number goes to a cell of its own:
    // in gives 2 in cell 4.
    ASSERT_EQ(parse("; show x / x=x size=4 in;"), 0) << ::testing::PrintToString(loggedTexts());
    zor::StatementNode* show = statements()[1];
    EXPECT_EQ(variables(show->cells[1]), (std::vector<int32_t>{8}));
    EXPECT_EQ(variables(show->cells[2]), (std::vector<int32_t>{8}));
    EXPECT_EQ(show->cells[3].value.number, 4);
    EXPECT_EQ(show->cells[4].value.number, 2);
}

// ------------------------------------------------------------------ values

TEST_F(ParserTest, NumberListsWithToAndBy) {
    // Dates count days from 1 January 1970, so 01JAN2024 is 19723 and month steps add 31, 29 and
    // 31 days. From 31 January the steps give 19753, then 19782 (29 February), then 19813 (31
    // March): a short month cuts the day back, but the next step uses the 31st again. The next
    // one, 30 April, is past the end.
    struct Case {
        const char* values;
        std::vector<double> expected;
    } cases[] = {
        {"1 2,3", {1, 2, 3}},
        {"(1 to 5 by 2)", {1, 3, 5}},
        {"(-5 to 5 by 5)", {-5, 0, 5}},
        {"10 to 0 by -5", {10, 5, 0}},
        {"60 -5", {60, -5}},  // a blank between a number and "-": the "-" signs the next one
        {"60 /* gap */ -5.5", {60, -5.5}},
        {"0 to 1 by 0.1", {0, 0.1, 0.2, 0.30000000000000004, 0.4, 0.5, 0.6000000000000001, 0.7000000000000001,
                           0.8, 0.9, 1}},
        {"1 to 3", {1, 2, 3}},
        {"1 to 9 by alt", {1, 9}},
        {"'01JAN2024'd to '01APR2024'd by month", {19723, 19754, 19783, 19814}},
        {"'31JAN2024'd to '01APR2024'd by month", {19753, 19782, 19813}},
        {"0 to 14 by week", {0, 7, 14}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(parse(std::string("; show x / values=") + c.values + ";"), 0)
            << c.values << ::testing::PrintToString(loggedTexts());
        const zor::OptionCell& cell = statements()[1]->cells[6];
        EXPECT_EQ(cell.kind, zor::OPTION_NUMBER);
        auto got = numbers(cell);
        // The sizes must match before the loop below may index both lists.
        ASSERT_EQ(got.size(), c.expected.size()) << c.values;
        // The tolerance absorbs rounding in fractional steps such as 0.1, where the third value
        // above 0 is not exactly 0.3.
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-12) << c.values;
    }
}

// "60-5" (no blank before the "-") is not two numbers: the "-" is punctuation there.
TEST_F(ParserTest, MinusRightAfterANumberIsNotASign) {
    EXPECT_EQ(parse("; show x / values=60-5;"), 1);
    // Only the first message is pinned down; further ones may follow as the parser recovers.
    ASSERT_FALSE(logged().empty());
    EXPECT_EQ(logged().at(0), "990/2");
}

TEST_F(ParserTest, NumberListOverTheLimit) {
    // The range would give 200000 values. The list stops at 100000, which stay in the cell
    // although the parse fails, and the limit is reported once rather than for each value beyond
    // it.
    EXPECT_EQ(parse("; show x / values=1 to 200000;"), 1);
    EXPECT_EQ(logged(), (std::vector<std::string>{"990/7"}));
    EXPECT_EQ(statements()[1]->cells[6].value.count, 100000);
}

TEST_F(ParserTest, RangeChecks) {
    // The message names the option and its range.
    struct Case {
        // Both ends of a range are allowed, so aspect takes 0 and 10 but not 10.5 or -1. SIZE= has
        // a lower bound only, and its message is worded accordingly.
        const char* text;
        int rc;
        const char* message;
    } cases[] = {
        {"aspect=10;", 0, ""},
        {"aspect=0;", 0, ""},
        {"aspect=10.5;", 1, "The value 10.5 of option ASPECT= is out of range: it must lie between 0 and 10."},
        {"aspect=-1;", 1, "The value -1 of option ASPECT= is out of range: it must lie between 0 and 10."},
        {"; show x / size=1;", 0, ""},
        {"; show x / size=0.5;", 1, "The value 0.5 of option SIZE= is out of range: it must be 1 or more."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse(c.text), c.rc) << c.text;
        if (c.rc) {
            EXPECT_EQ(loggedTexts(), (std::vector<std::string>{c.message})) << c.text;
        }
    }
}

// Integers the grammar takes where no decimal number is accepted are read as int32 by the
// modules: one beyond that range is a range error naming its option, and nothing is stored.
TEST_F(ParserTest, IntegerOptionsBeyondInt32AreRangeErrors) {
    // The rows sit on both sides of the limits: 2147483647 and -2147483648 pass, one step beyond
    // either fails. In a list one bad value is enough, as in 1 2147483648 3.
    struct Case {
        const char* text;
        int rc;
        std::vector<std::string> messages;
        int cell;
        double stored;  // when rc is 0
    } cases[] = {
        {"; show x / maxn=2147483647;", 0, {}, 18, 2147483647},
        {"; show x / maxn=2147483648;", 1, {"990/40"}, 18, 0},
        {"; show x / maxn=99999999999999999999;", 1, {"990/40"}, 18, 0},
        {"; show x / counts=1 2147483648 3;", 1, {"990/40"}, 8, 0},
        {"; show x / counts=-2147483649;", 1, {"990/40"}, 8, 0},
        {"; show x / counts=-2147483648 2;", 0, {}, 8, -2147483648.0},
        // The grammar's own check comes first; the value is not reported twice.
        {"; show x / depth=2147483648;", 1, {"990/40"}, 19, 0},
        {"; show x / depth=0;", 1, {"990/40"}, 19, 0},
        {"; show x / depth=10;", 0, {}, 19, 10},
        // A decimal number where decimals are accepted is no integer option.
        {"; show x / size=99999999999999999999;", 0, {}, 3, 1e20},
        {"; show x / values=1 99999999999999999999;", 0, {}, 6, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse(c.text), c.rc) << c.text;
        EXPECT_EQ(logged(), c.messages) << c.text;
        // Failing rows are not checked for a stored value; their 0 is only a filler.
        if (c.rc == 0) {
            const zor::OptionCell& cell = statements()[1]->cells[c.cell];
            // Lists keep their values in the data array and single numbers in value.number, so for
            // a list only the first value is compared.
            const double v = cell.data ? static_cast<const double*>(cell.data)[0] : cell.value.number;
            EXPECT_EQ(v, c.stored) << c.text;
        }
    }
    parse("; show x / maxn=2147483648;");
    const std::vector<std::string> texts = loggedTexts();
    ASSERT_EQ(texts.size(), 1u);
    // The grammar's own lower bound within the int32 range.
    EXPECT_EQ(texts[0], "The value 2147483648 of option MAXN= is out of range: it must lie between 1 and 2147483647.");
    parse("; show x / depth=2147483648;");
    // DEPTH= has an upper bound of its own, so the message gives 1 to 10 and not the int32 limit
    // shown for MAXN=.
    EXPECT_EQ(loggedTexts().at(0), "The value 2147483648 of option DEPTH= is out of range: it must lie between 1 and 10.");
    parse("; show x / counts=1 4294967296;");
    // The message names the offending value, not the first of the list. 4294967296 is 2 to the
    // 32nd, which would turn into 0 if it were cut to 32 bits.
    EXPECT_NE(loggedTexts().at(0).find("4294967296 of option COUNTS="), std::string::npos);
    EXPECT_NE(loggedTexts().at(0).find("-2147483648 and 2147483647"), std::string::npos);
}

// Data-set option counts beyond the 64-bit range and calendar steps from a day no calendar
// holds are refused, never converted.
TEST_F(ParserTest, HugeDataSetOptionsAndCalendarStartsAreRefused) {
    EXPECT_EQ(parse("data=cars(maxrows=99999999999999999999);"), 1);
    EXPECT_EQ(logged(), (std::vector<std::string>{"990/40"}));
    // This is the largest signed 64-bit integer, so the limit itself is still accepted.
    EXPECT_EQ(parse("data=cars(maxrows=9223372036854775807);"), 0);
    // Month and year steps need a calendar date for the start value, and 1e300 days lies far
    // outside any calendar. Both signs are tried.
    for (const char* text : {"; show x / values=1e300 to 1e301 by month;", "; show x / values=-1e300 to 0 by year;"}) {
        EXPECT_EQ(parse(text), 1) << text;
        EXPECT_EQ(logged(), (std::vector<std::string>{"990/6"})) << text;
    }
    EXPECT_EQ(parse("; show x / when='2562047788015216:00't;"), 0);  // hours that fit a long
    // The hours fit 64 bits, but times 3600 they give 9223372036854777600, just above the largest
    // signed 64-bit integer 9223372036854775807. The seconds therefore have to be computed in
    // floating point.
    EXPECT_EQ(statements()[1]->cells[13].value.number, 2562047788015216.0 * 3600);
    EXPECT_EQ(parse("; show x / when='99999999999999999999:00't;"), 1);  // no time constant
    // With twenty digits of hours the text is not taken as a time constant, so this is a syntax
    // error rather than a range error.
    EXPECT_EQ(logged().at(0), "990/2");
}

TEST_F(ParserTest, TextAndIntegerListsAndEnumeratedLists) {
    ASSERT_EQ(parse("; show x / tags='a' \"b\"\"c\" counts=1 2 3 position=top west left label=Name fill=golden;"), 0)
        << ::testing::PrintToString(loggedTexts());
    zor::StatementNode* show = statements()[1];
    zor::OptionCell* tags = &show->cells[7];
    EXPECT_EQ(tags->kind, zor::OPTION_TEXT);
    EXPECT_EQ(tags->hostByte, zor::kCellHostTextList);
    // Items count from 0, so index 1 is the second string; its doubled quote becomes one, which
    // leaves three characters.
    EXPECT_EQ(minihost::parser::textListCount(tags), 2);
    int32_t len = 0;
    EXPECT_STREQ(minihost::parser::textListItem(tags, 1, &len), "b\"c");
    EXPECT_EQ(len, 3);
    // An index past the end returns null and must leave the length alone; 77 is a marker that
    // shows whether it was written.
    len = 77;
    EXPECT_EQ(minihost::parser::textListItem(tags, 2, &len), nullptr);
    EXPECT_EQ(len, 77);
    EXPECT_EQ(numbers(show->cells[8]), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(numbers(show->cells[9]), (std::vector<double>{1, 3, 3}));  // WEST$ is an alias of LEFT
    EXPECT_EQ(show->cells[5].kind, zor::OPTION_NAMES);
    // A name given as a value keeps its case, and it can be read through the text list functions
    // as a list of one.
    EXPECT_EQ(text(show->cells[5]), "Name");
    EXPECT_EQ(minihost::parser::textListCount(&show->cells[5]), 1);
    EXPECT_EQ(show->cells[11].value.number, -999);
    // This cell holds a number, so it counts as a text list of no items.
    EXPECT_EQ(minihost::parser::textListCount(&show->cells[11]), 0);
}

// An option given twice keeps the values of its last occurrence, lists too; a list's words
// after its first are values of the same occurrence.
TEST_F(ParserTest, AnOptionGivenTwiceKeepsItsLastValues) {
    ASSERT_EQ(parse("; show x / tags='a' 'b' counts=1 2 tags='c' counts=3 position=top left;"), 0)
        << ::testing::PrintToString(loggedTexts());
    zor::StatementNode* show = statements()[1];
    // The second tags= drops both a and b instead of adding c to them, and counts= likewise ends
    // as 3 alone. position= occurs once, so both of its words stay.
    EXPECT_EQ(minihost::parser::textListCount(&show->cells[7]), 1);
    int32_t len = 0;
    EXPECT_STREQ(minihost::parser::textListItem(&show->cells[7], 0, &len), "c");
    EXPECT_EQ(numbers(show->cells[8]), (std::vector<double>{3}));
    EXPECT_EQ(numbers(show->cells[9]), (std::vector<double>{1, 3}));
}

TEST_F(ParserTest, FormatOnlyWhereNoNumberIsAccepted) {
    // The same characters 8.2 are read in two ways: as text for format=, which takes no number,
    // and as a number for when=.
    ASSERT_EQ(parse("; show x / format=8.2 when=8.2;"), 0) << ::testing::PrintToString(loggedTexts());
    zor::StatementNode* show = statements()[1];
    EXPECT_EQ(show->cells[12].kind, zor::OPTION_TEXT);
    EXPECT_EQ(text(show->cells[12]), "8.2");
    EXPECT_EQ(show->cells[13].kind, zor::OPTION_NUMBER);
    EXPECT_EQ(show->cells[13].value.number, 8.2);
    ASSERT_EQ(parse("; show x / when='02JAN1970'd;"), 0);
    // Date constants count days from 1 January 1970, so the second of January is 1; time constants
    // count seconds, so one hour is 3600.
    EXPECT_EQ(statements()[1]->cells[13].value.number, 1);
    ASSERT_EQ(parse("; show x / when='01:00't;"), 0);
    EXPECT_EQ(statements()[1]->cells[13].value.number, 3600);
}

TEST_F(ParserTest, LastCellIsUsableAndFlag255IsTheLastBit) {
    ASSERT_EQ(parse("; show x / last=5 nowall nolegend;"), 0) << ::testing::PrintToString(loggedTexts());
    zor::StatementNode* show = statements()[1];
    EXPECT_EQ(show->cells[20].value.number, 5);
    // Flag 255 is in byte 31 (255 / 8) at bit 7 counted from the top, which gives the mask 0x01.
    // By the same rule flag 6 is in byte 0 with the mask 0x80 >> 6 = 0x02.
    EXPECT_EQ(show->flags.bytes[31], 0x01);
    EXPECT_EQ(show->flags.bytes[0], 0x02);  // flag 6
}

TEST_F(ParserTest, ACellPastTheStatementIsAGrammarFaultNotAWrite) {
    // The argument of @open is the highest cell number of the statement, so @open(2) gives cells 0
    // to 2 and a store into cell 3 must be refused.
    BuiltGrammar g("rule start : @proc @open(2) [ K <INT>->3:num ] \";\" @end\n");
    EXPECT_EQ(parse("k 5;", 0, &g.d), 1);
    EXPECT_EQ(logged(), (std::vector<std::string>{"990/17"}));
    // The same grammar with only the cell number changed has to work, which shows that the refusal
    // above came from the cell and not from the built tables.
    BuiltGrammar ok("rule start : @proc @open(2) [ K <INT>->2:num ] \";\" @end\n");
    EXPECT_EQ(parse("k 5;", 0, &ok.d), 0);
    EXPECT_EQ(statements()[0]->cells[2].value.number, 5);
}

// ------------------------------------------------------------------ BY

TEST_F(ParserTest, ByItemsGoToTheProcStatement) {
    ASSERT_EQ(parse("; by descending make x1-x2 notsorted; show x;"), 0) << ::testing::PrintToString(loggedTexts());
    auto st = statements();
    ASSERT_EQ(st.size(), 2u);  // BY opens no statement
    EXPECT_TRUE(zor::testFlag(st[0]->flags, 7));
    // descending applies to the next item only: make becomes -1, while x1-x2 stay positive as 3
    // and 4. The data layer receives the same list.
    EXPECT_EQ(variables(st[0]->cells[0]), (std::vector<int32_t>{-1, 3, 4}));
    ASSERT_EQ(data.byDefinitions.size(), 1u);
    EXPECT_EQ(data.byDefinitions[0].first, (std::vector<int32_t>{-1, 3, 4}));
    EXPECT_TRUE(data.byDefinitions[0].second);
}

TEST_F(ParserTest, ByOrderViolation) {
    // The step has no notsorted, so the fake returns this error and the parse must fail with it.
    data.byError = minihost::ByOrderError{"make", 4};
    EXPECT_EQ(parse("; by make;"), 1);
    EXPECT_EQ(logged(), (std::vector<std::string>{"990/8"}));
}

// ------------------------------------------------------------------ callbacks and modes

TEST_F(ParserTest, CallbacksGetTheTokenAndTheAction) {
    ASSERT_EQ(parse("; show x / char='03B1'x color=red ranges=(0-10 -5-7 1--2);"), 0)
        << ::testing::PrintToString(loggedTexts());
    auto& r = records();
    // One call comes from char=, one from color= and three from the pairs of ranges=.
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].kind, 42);
    EXPECT_EQ(r[0].cell, 10);
    EXPECT_EQ(r[0].tokenKind, zor::term::QS);
    // The callback sees the token as written, with its quotes and suffix.
    EXPECT_EQ(r[0].text, "'03B1'x");
    EXPECT_EQ(r[1].kind, 41);
    EXPECT_EQ(r[1].tokenKind, zor::term::NAMEX);
    EXPECT_EQ(r[1].text, "red");
    // RANGES: "-" is punctuation in mode 14; signs are marked by the grammar in cells 16, 17
    EXPECT_EQ(r[2].kind, 43);
    // Cells 14 and 15 hold the two numbers without sign, 16 and 17 mark a minus before the first
    // and the second. So -5-7 gives 5, 7, 1, 0 and 1--2 gives 1, 2, 0, 1. The same cells serve
    // each pair, which is why the callback copies them at once.
    EXPECT_EQ(r[2].cellsNow, (std::vector<double>{0, 10, 0, 0}));
    EXPECT_EQ(r[3].cellsNow, (std::vector<double>{5, 7, 1, 0}));
    EXPECT_EQ(r[4].cellsNow, (std::vector<double>{1, 2, 0, 1}));
}

TEST_F(ParserTest, CallbacksStopAfterAnError) {
    // The unknown variable comes before color=red, so the callback that option would normally make
    // must not happen.
    EXPECT_EQ(parse("; show nothere / color=red;"), 1);
    EXPECT_TRUE(records().empty());
}

// ------------------------------------------------------------------ errors

TEST_F(ParserTest, RepairContinuesToTheNextStatementAndReportsEachError) {
    // The first SHOW lacks an equals sign and the second has an unknown option. Each is reported,
    // and the NOTE after them is still parsed with its text.
    EXPECT_EQ(parse("; show x / size 5; show x / bogus=1 2; note 'kept';"), 1);
    auto msgs = logged();
    EXPECT_EQ(std::count(msgs.begin(), msgs.end(), "990/2"), 2) << ::testing::PrintToString(loggedTexts());
    auto st = statements();
    // The two faulty SHOW statements stay in the list, so NOTE is the fourth after PROC.
    ASSERT_EQ(st.size(), 4u);
    EXPECT_EQ(keyword(st[3]), "NOTE");
    EXPECT_EQ(minihost::parser::textListCount(&st[3]->cells[1]), 1);
    // the message names the place and the token
    auto texts = loggedTexts();
    EXPECT_NE(texts[0].find("5"), std::string::npos);
}

TEST_F(ParserTest, SyntaxErrorsNeverCrash) {
    // The texts cover missing values, a step that ends inside a statement, unclosed quotes and
    // parentheses, stray signs and a value of the wrong type.
    const char* cases[] = {
        "aspect=;", "show;", "; show x / values=(1 to;", "; show", "data=(;", "; show x / ranges=(1-;",
        "; show 'unterminated", "; show x @ y;", "= = = = = = = = ;", "; by descending;", "; ;;;", ")",
        "data=cars(maxrows=1", "; show x / char=5;",
    };
    for (const char* c : cases) {
        EXPECT_EQ(parse(c), 1) << c;
        EXPECT_EQ(pc.parseError, 1) << c;
        auto msgs = logged();
        // Which message appears is left open; what counts is that a failure never passes silently.
        EXPECT_FALSE(msgs.empty()) << c;
    }
}

TEST_F(ParserTest, InvalidDescriptorIsRejected) {
    // The descriptor is copied so that the shared tables stay as they are for other tests. The
    // table pointers in the copy still refer to the same arrays.
    zor::GrammarDescriptor bad = *testgrammar::tables(nullptr);
    bad.formatVersion = 2;
    EXPECT_EQ(parse(";", 0, &bad), 1);
    EXPECT_EQ(logged(), (std::vector<std::string>{"990/17"}));
    // A fresh copy restores the format version, so the second failure is due to the null table
    // alone.
    bad = *testgrammar::tables(nullptr);
    bad.tables.instbl = nullptr;
    EXPECT_EQ(parse(";", 0, &bad), 1);
}

// ------------------------------------------------------------------ traces

TEST_F(ParserTest, SyntaxTraceShowsTokensProductionsAndStatements) {
    ASSERT_EQ(parse("; show x1 / size=2;", 2), 0);
    auto texts = loggedTexts();
    // texts is captured by reference, so after it is assigned again below the same lambda searches
    // the messages of the second parse.
    auto has = [&](const std::string& s) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(s) != std::string::npos; });
    };
    EXPECT_TRUE(has("token"));
    EXPECT_TRUE(has("production"));
    EXPECT_TRUE(has("statement SHOW:"));
    // x1 is variable 3 of WORK.CARS, hence the 3 at the end.
    EXPECT_TRUE(has("cell 1 kind 3 variables 3"));
    EXPECT_TRUE(has("cell 3 kind 1 number 2"));
    EXPECT_FALSE(has("action "));
    // With no other message number present, the trace lines are all that this parse logged.
    for (const auto& m : logged()) EXPECT_EQ(m, "990/20");
    ASSERT_EQ(parse("; show x1;", 1), 0);
    texts = loggedTexts();
    // Level 1 shows actions and level 2 tokens and productions; neither includes the other's
    // lines.
    EXPECT_TRUE(has("action "));
    EXPECT_FALSE(has("production"));
}

// ------------------------------------------------------------------ the table lookup

TEST(ParseTableLookup, EdgesOfTheOverlaidTable) {
    grammargen::Tables t = grammargen::buildTables(grammargen::readDescription(TEST_GRAMMAR_DIR "/testproc.grammar"));
    const zor::GrammarDescriptor& d = *testgrammar::tables(nullptr);
    // The tables built now from the description must equal the compiled ones; only then may the
    // nonterminal count of t be used with d.
    ASSERT_EQ(t.prslst, std::vector<int16_t>(d.tables.prslst, d.tables.prslst + d.parseTableLength));
    const int T = d.terminalCount, L = d.parseTableLength;
    const int nonterminals = static_cast<int>(t.nonterminalNames.size());
    int below = 0, past = 0, overlaid = 0;
    for (int i = 0; i < nonterminals; ++i) {
        for (int t = 1; t <= T; ++t) {
            // Rows of the table overlap to save space: prsndx gives a row's offset, and adding the
            // terminal code may land before the table, past its end or on an entry of another row.
            int k = d.tables.prsndx[i] + t;
            int got = minihost::parser::lookupProduction(d, i, t);
            if (k < 0) { ++below; EXPECT_EQ(got, -1); continue; }
            if (k >= L) { ++past; EXPECT_EQ(got, -1); continue; }
            int v = d.tables.prslst[k];
            // An entry is a production number counted from 1, with a sign. lhstbl names the
            // nonterminal that the production belongs to, which tells whether the entry is this
            // row's.
            if (v != 0 && d.tables.lhstbl[std::abs(v) - 1] != i) {
                ++overlaid;
                EXPECT_EQ(got, -1);  // another row's entry: rejected by the left-side test
            } else {
                // Zero means no production; otherwise the sign is dropped and the number made
                // 0-based, so -5 gives 4.
                EXPECT_EQ(got, v == 0 ? -1 : std::abs(v) - 1);
            }
        }
    }
    // These counts prove that the tables really contain each edge case, as the checks above would
    // otherwise pass without testing it.
    EXPECT_GT(below, 0);
    EXPECT_GT(past, 0);
    EXPECT_GT(overlaid, 0);
}

TEST(ParseTableLookup, EmptyProductionOnAFollowingTerminalIsNegative) {
    // varafter -> @form(1) is chosen on a following name (another item of the list): negative entry;
    // varafter -> ":" @form(6) on ":" begins its right side: positive entry.
    BuiltGrammar g(
        "rule start : @proc @open(1) { item } \";\" @end\n"
        "rule item : @var <NAMEX> after\n"
        "rule after : @form(1) | \":\" @form(6)\n");
    const zor::GrammarDescriptor& d = g.d;
    int afterIndex = -1;
    for (size_t i = 0; i < g.t.nonterminalNames.size(); ++i)
        if (g.t.nonterminalNames[i] == "after") afterIndex = static_cast<int>(i);
    ASSERT_GE(afterIndex, 0);
    // Reads the raw entry with its sign, which lookupProduction drops. There is no bounds or
    // left-side check, so it suits only terminals that have an entry in this row.
    auto entry = [&](int t) { return d.tables.prslst[d.tables.prsndx[afterIndex] + t]; };
    EXPECT_LT(entry(zor::term::NAMEX), 0);
    EXPECT_LT(entry(zor::term::ENDJB), 0);
    EXPECT_GT(entry(zor::term::COLON), 0);
    int pEmpty = minihost::parser::lookupProduction(d, afterIndex, zor::term::NAMEX);
    ASSERT_GE(pEmpty, 0);
    EXPECT_EQ(d.tables.prdlst[d.tables.prdndx[pEmpty]], 1);  // only the action
    // The terminal named $$$ has the highest code, so it equals the number of terminals.
    EXPECT_EQ(terminalCode(d, "$$$"), d.terminalCount);
}
