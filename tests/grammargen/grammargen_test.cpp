/*
 * Runs small grammar descriptions, written as strings, through the grammargen library and checks
 * the parse tables, C++ source, name header and option page that come out. Text is first read into
 * a description, which then goes to buildTables for the tables, to collectNames for cell and flag
 * names, or to collectVocabulary for the option page. Helpers turn the exceptions of a bad
 * description into text, and the tests look for fragments of it. Symbol codes start at 1,
 * terminals before nonterminals, while the vectors start at 0, hence the many lookups that
 * subtract one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "description.h"
#include "emit.h"
#include "grammar.h"
#include "names.h"
#include "vocabulary.h"

using grammargen::buildTables;
using grammargen::readDescriptionText;

namespace {

// The name t.grammar is the one that expected error messages cite, as in "t.grammar:2:", so
// changing it here breaks those tests. The directory is where the include lines of a description
// find their files.
grammargen::Tables build(const std::string& text) { return buildTables(readDescriptionText(text, "t.grammar", GRAMMAR_DIR)); }

// Every message of a failed build, joined.
std::string failure(const std::string& text) {
    // A GrammarError carries a list of messages and a DescriptionError a single text, so the two
    // are read differently. An exception of another type passes through and fails the test.
    try {
        build(text);
    } catch (const grammargen::GrammarError& e) {
        std::string all;
        for (const auto& m : e.messages) all += m + "\n";
        return all;
    } catch (const grammargen::DescriptionError& e) {
        return e.what();
    }
    // An empty result means the build succeeded. Callers search it for a non-empty fragment, so a
    // description that should fail but builds is reported as a failed expectation.
    return "";
}

// Gives the 1-based code of a terminal, its place in terminalNames plus one: QS stands third and
// has code 3. An unknown name gives 0, which is no valid code, so check for it before indexing
// with code - 1.
int code(const grammargen::Tables& t, const std::string& name) {
    auto it = std::find(t.terminalNames.begin(), t.terminalNames.end(), name);
    return it == t.terminalNames.end() ? 0 : static_cast<int>(it - t.terminalNames.begin()) + 1;
}

// The shared sample: a repeated option rule, two keywords with a short spelling marked by $, an
// enumeration, a flag and one statement with a single cell. Several tests rely on its exact
// keywords and actions.
const char* const kSmall =
    "grammar SMALL\n"
    "rule start : @proc @open(3) { opt } \";\" @end { @mode(24) statement }\n"
    "rule opt\n"
    "  | DESCRIPTION/DES$ \"=\" <QS>->1:text\n"
    "  | ARROWDIRECTION/ARROWDIR$ \"=\" enum(2: IN 1, OUT 2)\n"
    "  | NOBORDER @flag(6)\n"
    "statement NOTE cells 1 : [ <QS>->1:text ]\n";

}  // namespace

TEST(GrammarTables, TerminalsAreClassesPunctuationThenKeywordsInByteOrder) {
    auto t = build(kSmall);
    const std::vector<std::string> fixed = {"ENDJB", "NAMEX", "QS", "INT", "NBR", "COMPOUND", "FMT", "DATE", "TIME",
                                            "DATETIME", "MISSING", "VLITERAL", "CATNAME", "ZORDS", "RESERVED1",
                                            "RESERVED2", "RESERVED3", "RESERVED4", "RESERVED5", "%", "(", ")", ",",
                                            "-", "/", ":", "="};
    ASSERT_GE(t.terminalNames.size(), fixed.size());
    EXPECT_TRUE(std::equal(fixed.begin(), fixed.end(), t.terminalNames.begin()));
    // The 27 fixed names take codes 1 to 27, so keywords start at index 27. The last entry, $$$,
    // is left out because $ sorts before the letters and would break the ascending order.
    std::vector<std::string> keywords(t.terminalNames.begin() + 27, t.terminalNames.end() - 1);
    EXPECT_TRUE(std::is_sorted(keywords.begin(), keywords.end()));
    // Byte order puts $ before any letter, so a short spelling precedes its long one: after the
    // common ARROWDIR comes $ in one name and E in the other.
    EXPECT_LT(code(t, "ARROWDIR$"), code(t, "ARROWDIRECTION"));
    EXPECT_LT(code(t, "DES$"), code(t, "DESCRIPTION"));
    EXPECT_EQ(t.terminalNames.back(), "$$$");
    // symtbl: length byte and text at symndx; symmap identity
    for (int c = 1; c <= t.terminalCount; ++c) {
        // Offsets in symndx lead to a length followed by the characters. For QS, code 3, symndx[2]
        // points at the value 2, with Q and S in the two places after it.
        int off = t.symndx[c - 1];
        EXPECT_EQ(std::string(t.symtbl.begin() + off + 1, t.symtbl.begin() + off + 1 + t.symtbl[off]),
                  t.terminalNames[c - 1]);
        EXPECT_EQ(t.symmap[c - 1], c);
    }
}

TEST(GrammarTables, CostsAndInsertionStrings) {
    auto t = build(kSmall);
    // The cost vector holds the terminals first and the nonterminals after them, so inscost[T]
    // belongs to the goal and inscost[T + i] to nonterminal i.
    const int T = t.terminalCount;
    struct Cost {
        const char* name;
        int del, ins;
    } costs[] = {{"NAMEX", 50, 1}, {"QS", 50, 2}, {"INT", 50, 2}, {"FMT", 50, 3}, {"NBR", 50, 4},
                 {"COMPOUND", 50, 5}, {"DATE", 50, 50}, {"MISSING", 50, 50}, {"ENDJB", 10, 10},
                 {"=", 10, 10}, {"NOBORDER", 10, 10}, {"$$$", 127, 127}};
    for (const auto& c : costs) {
        int k = code(t, c.name);
        // A missing name would give code 0 and an index of -1 in the two lines that follow, so the
        // test has to stop here.
        ASSERT_GT(k, 0) << c.name;
        EXPECT_EQ(t.delcost[k - 1], c.del) << c.name;
        EXPECT_EQ(t.inscost[k - 1], c.ins) << c.name;
    }
    // the goal inserts nothing at cost 127; every other nonterminal its cheapest string
    EXPECT_EQ(t.inscost[T], 127);
    // Insertion strings are stored with their length first, so a zero here is an empty string.
    EXPECT_EQ(t.instbl[t.insndx[0]], 0);
    // Checked before the loop, which indexes inscost past the terminals and relies on this length.
    ASSERT_EQ(t.inscost.size(), t.terminalNames.size() + t.nonterminalNames.size());
    for (size_t i = 1; i < t.nonterminalNames.size(); ++i) {
        int off = t.insndx[i];
        int sum = 0;
        // The entries after the length are 1-based symbol codes. In rule opt, for instance,
        // NOBORDER alone costs 10, whereas DES$, = and QS together cost 10 + 10 + 2 = 22.
        for (int k = 1; k <= t.instbl[off]; ++k) sum += t.inscost[t.instbl[off + k] - 1];
        // Costs are capped at 127, the same value that the goal and $$$ carry, so a long insertion
        // string cannot exceed it.
        EXPECT_EQ(t.inscost[T + i], std::min(sum, 127)) << t.nonterminalNames[i];
    }
}

TEST(GrammarTables, ProductionsAndActions) {
    auto t = build(kSmall);
    const int T = t.terminalCount;
    // production 0: goal -> start "$$$", stored reversed
    EXPECT_EQ(t.lhstbl[0], 0);
    // A production is stored as its length and then its symbols from last to first. Here that is
    // 2, then $$$ with code T as the last terminal, then start with code T + 2, since the goal
    // itself has T + 1.
    EXPECT_EQ(t.prdlst[t.prdndx[0]], 2);
    EXPECT_EQ(t.prdlst[t.prdndx[0] + 1], T);
    EXPECT_EQ(t.prdlst[t.prdndx[0] + 2], T + 2);
    // Sorted left-hand sides keep the productions of one nonterminal next to each other.
    EXPECT_TRUE(std::is_sorted(t.lhstbl.begin(), t.lhstbl.end()));
    for (size_t p = 0; p < t.productions.size(); ++p) {
        const auto& rhs = t.productions[p].rhs;
        int off = t.prdndx[p];
        ASSERT_EQ(t.prdlst[off], static_cast<int>(rhs.size()));
        // A right-hand side of three symbols a b c is thus stored as 3, c, b, a.
        for (size_t k = 0; k < rhs.size(); ++k) EXPECT_EQ(t.prdlst[off + 1 + k], rhs[rhs.size() - 1 - k]);
    }
    // actions: kinds in actmap, argument lists shared, -1 without arguments
    bool sawOpen = false;
    for (size_t a = 0; a < t.actions.size(); ++a) {
        EXPECT_EQ(t.actmap[a], t.actions[a].first);
        // An action without arguments has -1 in place of an offset. The loop must move on here,
        // because -1 cannot index argtbl.
        if (t.actions[a].second.empty()) {
            EXPECT_EQ(t.argndx[a], -1);
            continue;
        }
        int off = t.argndx[a];
        ASSERT_EQ(t.argtbl[off], static_cast<int>(t.actions[a].second.size()));
        for (size_t k = 0; k < t.actions[a].second.size(); ++k) EXPECT_EQ(t.argtbl[off + 1 + k], t.actions[a].second[k]);
        // Kind 3 with the single argument 3 is what @open(3) in the sample turns into.
        if (t.actions[a].first == 3 && t.actions[a].second == std::vector<int>{3}) sawOpen = true;
    }
    EXPECT_TRUE(sawOpen);
}

// The conflicting description is included from a file, so the message has to cite that file and
// the lines of both competing alternatives, not the t.grammar text that includes it.
TEST(GrammarTables, UndeclaredConflictIsNamedAndFails) {
    std::string m = failure("include \"conflict.grammar\"\n");
    EXPECT_NE(m.find("LL(1) conflict in statement SHOW"), std::string::npos) << m;
    EXPECT_NE(m.find("option SIZE"), std::string::npos) << m;
    EXPECT_NE(m.find("conflict.grammar:6"), std::string::npos) << m;
    EXPECT_NE(m.find("conflict.grammar:7"), std::string::npos) << m;
}

TEST(GrammarTables, DeclaredWinnerSettlesTheConflict) {
    // "-" may start a signed range bound or be the separator that follows: the optional sign wins.
    const std::string body =
        "rule start : @proc @open(3) pair \";\" @end\n"
        "rule pair : bound \"-\" bound\n";
    // After the number of the first bound, a "-" could be the bound's own optional ending or the
    // separator in pair, and one token of lookahead cannot tell them apart. The leading sign is no
    // problem, as an <INT> follows it.
    std::string m = failure(body + "rule bound : [ \"-\" @set(2, 1) ] <INT> [ \"-\" ]\n");
    EXPECT_NE(m.find("LL(1) conflict"), std::string::npos) << m;
    auto t = build(body + "rule bound : [ \"-\" @set(2, 1) ] <INT> [ %wins \"-\" ]\n");
    // A conflict settled by %wins no longer stops the build but is still recorded, so the declared
    // choice stays visible.
    ASSERT_EQ(t.resolvedConflicts.size(), 1u);
    EXPECT_NE(t.resolvedConflicts[0].find("wins"), std::string::npos);
}

// Lower-case words refer to rules and capitals are keywords, which is why "missing" and "junk" are
// reported as undefined rules while A is accepted. The indented "junk here" continues the rule
// above it instead of starting a new one. The loop rule fails because it has no alternative that
// ends.
TEST(GrammarTables, DescriptionErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"rule start : missing\n", "rule 'missing' is not defined"},
        {"rule other : A\n", "no rule named 'start'"},
        {"rule start : @nosuch\n", "t.grammar:1: unknown action @nosuch"},
        {"rule start : A\nrule start : B\n", "t.grammar:2: rule 'start' is defined twice"},
        {"rule start : u(1, 2)\nrule u(c) : A @set(c, 1)\n", "takes 1 arguments, given 2"},
        {"rule start : A @set(q, 1)\n", "'q' is not a parameter"},
        {"include \"nothere.grammar\"\n", "cannot read included file"},
        {"rule start : <WORD>\n", "unknown token class <WORD>"},
        {"rule start : loop\nrule loop : A loop\n", "derives no finite text"},
        {"rule start : A\n  junk here\n", "rule 'junk' is not defined"},
    };
    for (const auto& c : cases) {
        std::string m = failure(c.text);
        EXPECT_NE(m.find(c.expected), std::string::npos) << c.text << " -> " << m;
    }
}

TEST(GrammarTables, ParametersAndSugarExpandToActions) {
    auto t = build(
        "rule start : @proc @open(9) { opt } \";\" @end\n"
        "rule opt\n"
        "  | A \"=\" <INT>->1:num unit(2)\n"
        "  | B \"=\" { <QS>->3+:text }+\n"
        "  | C \"=\" enumlist(4: X 1, Y 2)\n"
        "rule unit(u) : [ enum(u: PX 1, \"%\" 5) ]\n");
    // Looks for an action with exactly this kind and argument list anywhere in the table, so the
    // order in which actions are numbered does not matter.
    auto has = [&](int kind, std::vector<int> args) {
        return std::find(t.actions.begin(), t.actions.end(), std::make_pair(kind, args)) != t.actions.end();
    };
    EXPECT_TRUE(has(6, {1, 1}));
    // The call unit(2) puts 2 in place of u, so its enumeration yields {2, 1} for PX and {2, 5}
    // for the percent sign.
    EXPECT_TRUE(has(33, {2, 1}));
    EXPECT_TRUE(has(33, {2, 5}));
    // The + in ->3+ selects a different action kind, 7, from the plain store into a cell, which is
    // kind 6 above.
    EXPECT_TRUE(has(7, {3, 5}));
    EXPECT_TRUE(has(24, {4, 2}));
}

TEST(GrammarTables, EmittedSourceOpensWithTheLookupRule) {
    auto t = build(kSmall);
    std::ostringstream out;
    // The qualified name is split at its "::": the first part becomes the namespace and the last
    // the function, as the checks below show.
    grammargen::emitSource(t, "ns::small", "small.grammar", out);
    std::string s = out.str();
    EXPECT_NE(s.find("k = prsndx[i] + t"), std::string::npos);
    EXPECT_NE(s.find("lhstbl[|v|-1] != i"), std::string::npos);
    EXPECT_NE(s.find("namespace ns {"), std::string::npos);
    EXPECT_NE(s.find("zor::GrammarDescriptor* small(void* block)"), std::string::npos);
    EXPECT_NE(s.find("d.hostParameter = 0;"), std::string::npos);
}

namespace {

// Names are collected from the description alone, without building tables.
std::vector<grammargen::CellSpace> names(const std::string& text) {
    return grammargen::collectNames(readDescriptionText(text, "t.grammar", GRAMMAR_DIR));
}

// Returns the message of a naming error, or an empty string when the names are accepted. Only
// DescriptionError is caught.
std::string namingFailure(const std::string& text) {
    try {
        names(text);
    } catch (const grammargen::DescriptionError& e) {
        return e.what();
    }
    return "";
}

// Covers the ways a number gets its name. In PAD, size(2, 3) gives PAD = 2 and, through the suffix
// UNIT, PAD_UNIT = 3, while size(4, 5) as _LEFT gives PAD_LEFT = 4 and PAD_LEFT_UNIT = 5. A
// leading underscore appends to the option name; without one, as in TEXT, the name stands by
// itself. The closing cell line names cell 9, which no rule stores.
const char* const kNamed =
    "grammar NAMED\n"
    "rule start : @proc @open(3) \";\" @end { statement }\n"
    "rule size(c, u UNIT) : <INT>->c:num [ enum(u: PX 1, PT 6) ]\n"
    "rule opt\n"
    "  | TITLE \"=\" <QS>->1:text\n"
    "  | PAD \"=\" ( size(2, 3) | \"(\" { LEFT \"=\" size(4, 5) as _LEFT }+ \")\" )\n"
    "  | NOBORDER @flag(6)\n"
    "  | DISPLAY \"=\" @flag(10) NONE @flag(11) as _NONE\n"
    "rule opt2 as TIP_BOX : TIP \"=\" <QS>->8:text\n"
    "statement NOTE, REMARK cells 9 in note : [ <QS>->7:text as TEXT ] [ \"/\" { opt | opt2 } ]\n"
    "cell note PAIRS 9\n";

}  // namespace

// Stores and flags are named after their option, a call's numbers after the call and the
// parameter's suffix, "as" names in full or after the option; the header holds them all.
TEST(GrammarNames, CellsAndFlagsNamedAndWritten) {
    auto spaces = names(kNamed);
    ASSERT_EQ(spaces.size(), 1u);
    const auto& sp = spaces[0];
    EXPECT_EQ(sp.name, "note");
    EXPECT_EQ(sp.statements, (std::vector<std::string>{"NOTE", "REMARK"}));
    EXPECT_EQ(sp.cells, 9);
    // Names are compared in ascending order of number. Cell 6 is stored and named nowhere, so it
    // is absent from the list, though the space still counts 9 cells.
    std::vector<std::pair<std::string, int>> cells, flags;
    for (const auto& n : sp.cellNames) cells.emplace_back(n.name, n.number);
    for (const auto& n : sp.flagNames) flags.emplace_back(n.name, n.number);
    EXPECT_EQ(cells, (std::vector<std::pair<std::string, int>>{{"TITLE", 1}, {"PAD", 2}, {"PAD_UNIT", 3}, {"PAD_LEFT", 4},
                                                                {"PAD_LEFT_UNIT", 5}, {"TEXT", 7}, {"TIP_BOX", 8},
                                                                {"PAIRS", 9}}));
    EXPECT_EQ(flags, (std::vector<std::pair<std::string, int>>{{"NOBORDER", 6}, {"DISPLAY", 10}, {"DISPLAY_NONE", 11}}));

    std::ostringstream out;
    grammargen::emitNames(spaces, "ns::cells", "named.grammar", out);
    std::string h = out.str();
    EXPECT_NE(h.find("namespace ns::cells {"), std::string::npos);
    // One unbroken fragment, so it also fixes the order of the header: statement comment,
    // namespace, cell count, then the cells from the lowest number.
    EXPECT_NE(h.find("// NOTE, REMARK (9 cells).\nnamespace note {\ninline constexpr int kCellCount = 9;\nnamespace cell {\ninline constexpr int TITLE = 1;"),
              std::string::npos)
        << h;
    EXPECT_NE(h.find("namespace flag {\ninline constexpr int NOBORDER = 6;"), std::string::npos) << h;
}

// The names never change the tables: the same description without them builds the same tables.
TEST(GrammarNames, NamesLeaveTheTablesAlone) {
    // Strips the naming parts from a copy of the sample. Each must be found, since erasing at npos
    // throws std::out_of_range, so a change to the names in kNamed has to be repeated in this
    // list. The cell line goes as well, because without " in note" no statement declares that
    // space.
    std::string plain = kNamed;
    for (const char* as : {" as _LEFT", " as _NONE", " as TIP_BOX", " as TEXT", " in note", " UNIT"})
        plain.erase(plain.find(as), std::string(as).size());
    plain.erase(plain.find("cell note PAIRS 9\n"));
    auto a = build(kNamed);
    auto b = build(plain);
    EXPECT_EQ(a.prslst, b.prslst);
    EXPECT_EQ(a.prdlst, b.prdlst);
    EXPECT_EQ(a.argtbl, b.argtbl);
    EXPECT_EQ(a.symtbl, b.symtbl);
}

// Every naming problem is a description error naming the file and line.
TEST(GrammarNames, NamingErrorsNameTheLine) {
    const std::string head = "rule start : @proc @open(3) \";\" @end { statement }\n";
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        // one name, two numbers
        {"rule o\n  | SIZE \"=\" <INT>->1:num\n  | SIZE \"=\" <QS>->2:text\nstatement S cells 3 in s : { o }\n",
         "t.grammar:4: cell name SIZE of space s stands for 2 here and for 1 at t.grammar:3"},
        {"statement S cells 3 in s : A @flag(4) B @flag(5) as A\n",
         "t.grammar:2: flag name A of space s stands for 5 here and for 4 at t.grammar:2"},
        {"statement S cells 3 in s : A <INT>->1:num\ncell s A 2\n",
         "t.grammar:3: cell name A of space s stands for 2 here and for 1 at t.grammar:2"},
        // no name to be had
        {"statement S cells 3 in s : <INT>->1:num\n", "t.grammar:2: cell 1 of statement S has no name"},
        {"statement S cells 3 in s : <INT>->1:num as _PART\n", "t.grammar:2: 'as _PART' needs an option name"},
        // a store outside any space
        {"statement S cells 3 : A <INT>->1:num\n", "t.grammar:2: statement S stores cell 1 but names no cell space"},
        // "as" where nothing is stored, or with a name C++ cannot take
        {"statement S cells 3 in s : A as B\n", "t.grammar:2: 'as B' follows nothing that stores"},
        {"statement S cells 3 in s : A <INT>->1:num as lower\n", "t.grammar:2: a cell or flag name is written in capitals"},
        {"statement S cells 3 in s : __X__ <INT>->1:num\n", "t.grammar:2: cell name '__X__' is not usable"},
        {"statement S cells 3 in S : A <INT>->1:num\n", "t.grammar:2: a cell space name is written in lower case"},
    };
    for (const auto& c : cases) {
        std::string m = namingFailure(head + c.text);
        EXPECT_NE(m.find(c.expected), std::string::npos) << c.text << " -> " << m;
    }
}

// The option table's two indexes: each statement keyword and each option spelling once, every
// link leading to a section anchor the page holds, and the statements that take an option
// under each procedure that has it.
TEST(OptionTable, IndexesLinkToSectionsThatExist) {
    // Differs from the sample on purpose: NOTE exists in both grammars, PANEL and GRID share one
    // section, and the procedure options stand in a proc_statement rule of their own.
    const char* const other =
        "grammar OTHER\n"
        "rule start : @proc @open(3) proc_statement \";\" @end { @mode(24) statement }\n"
        "rule proc_statement : { PAD \"=\" <INT>->1:num | DESCRIPTION/DES$ \"=\" <QS>->2:text }\n"
        "statement NOTE cells 1 : [ \"/\" { DESCRIPTION \"=\" <QS>->1:text } ]\n"
        "statement PANEL, GRID cells 1 : [ \"/\" { NOBORDER @flag(2) } ]\n";
    // The list below keeps pointers to these two descriptions, so they must outlive it.
    const grammargen::Description small = readDescriptionText(kSmall, "small.grammar", GRAMMAR_DIR);
    const grammargen::Description second = readDescriptionText(other, "other.grammar", GRAMMAR_DIR);
    std::vector<std::pair<grammargen::Vocabulary, const grammargen::Description*>> procedures = {
        {{"SMALL", grammargen::collectVocabulary(small)}, &small},
        {{"OTHER", grammargen::collectVocabulary(second)}, &second}};
    std::ostringstream out;
    grammargen::emitOptionTable(procedures, out);
    const std::string page = out.str();
    const auto has = [&](const std::string& text) { return page.find(text) != std::string::npos; };
    EXPECT_TRUE(has("| statement | PROC SMALL | PROC OTHER |")) << page;
    EXPECT_TRUE(has("| `NOTE` | [NOTE](#stmt-small-note) | [NOTE](#stmt-other-note) |")) << page;
    // Statements declared together share one section, whose anchor uses the first name, so GRID
    // links to the PANEL anchor. A procedure without the statement shows a dash.
    EXPECT_TRUE(has("| `GRID` | - | [PANEL, GRID](#stmt-other-panel) |")) << page;
    EXPECT_TRUE(has("| `PANEL` | - | [PANEL, GRID](#stmt-other-panel) |")) << page;
    EXPECT_TRUE(has("| `PROC` | - | [PROC](#stmt-other-proc) |")) << page;
    // The short spelling loses its $ on the page, and an option that takes a value is shown with
    // an equals sign; the flag NOBORDER has none.
    EXPECT_TRUE(has("| `DES=` | OTHER: [PROC](#stmt-other-proc) |")) << page;
    EXPECT_TRUE(has("| `DESCRIPTION=` | OTHER: [PROC](#stmt-other-proc), [NOTE](#stmt-other-note) |")) << page;
    EXPECT_TRUE(has("| `NOBORDER` | OTHER: [PANEL](#stmt-other-panel) |")) << page;
    EXPECT_TRUE(has("| `PAD=` | OTHER: [PROC](#stmt-other-proc) |")) << page;
    // Every link's anchor is on the page, before its section's heading.
    size_t links = 0;
    for (size_t at = page.find("](#"); at != std::string::npos; at = page.find("](#", at + 1)) {
        const size_t end = page.find(')', at);
        // The id starts after the three characters "](#" and ends before the closing parenthesis.
        // With the match at 0 in "](#stmt-other-proc)", the parenthesis is at 18 and the id has 18
        // - 3 = 15 characters.
        const std::string id = page.substr(at + 3, end - at - 3);
        EXPECT_TRUE(has("<a id=\"" + id + "\"></a>\n\n### ")) << id;
        ++links;
    }
    // Five links come from the statement rows (two for NOTE, one each for GRID, PANEL and PROC)
    // and five from the options (two for DESCRIPTION, one each for DES, NOBORDER and PAD). The
    // exact count also keeps the loop from passing on a page without links.
    EXPECT_EQ(links, 10u);
}
