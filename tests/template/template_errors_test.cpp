// Malformed templates fail with the position, statement keyword and reason of
// the fault, and give no tree.
#include <gtest/gtest.h>

#include <algorithm>

#include "template_test_util.h"

namespace tmpltest {
namespace {

// Opens two blocks, define and begingraph, which E closes again. Both count towards the nesting
// limit, hence the N - 2 in the block cases. These strings must stay above kCases, whose
// initialisers use them.
const std::string G = "define statgraph t;begingraph;";
const std::string E = "endgraph;end;";
// Puts `body` inside one overlay layout of an otherwise complete template, so that the only fault
// is the one in the body.
std::string overlay(const std::string& body) { return G + "layout overlay;" + body + "endlayout;" + E; }
std::string repeat(const std::string& text, std::size_t n) {
    std::string out;
    for (std::size_t k = 0; k < n; ++k) out += text;
    return out;
}
// The number of levels still accepted. The expected reasons in kCases spell it out as 100, so
// changing the limit means changing those texts too.
constexpr std::size_t N = kMaxTemplateNesting;

struct ErrorCase {
    std::string label;
    // Exactly one '@' is expected: the test takes the first one and removes only that, so a second
    // would reach the compiler as part of the template.
    std::string text;  // '@' marks where the error must point; it is removed before compiling
    // Compared in full and in the spelling of the text; empty where the fault belongs to no
    // statement keyword, as with empty text or a statement that starts with '*'.
    std::string keyword;
    std::string reason;  // expected part of the reason
};

// The mark shows which end of a fault is reported. An unclosed bracket or string is reported where
// it opens, a stray closer at itself, a missing ';' at the closing word that follows, though the
// keyword is still that of the unfinished statement. An unclosed block points at its opening
// statement. In the depth cases the mark sits on the first element past the limit: the list case
// opens 100 parentheses and marks the 101st, and the block case has define, begingraph and 98
// layouts before the marked one. Inside eval the 100th inner parenthesis, operator or sign is
// already refused.
const ErrorCase kCases[] = {
    {"unknown keyword", overlay("@Scatterplt x=a;"), "Scatterplt", "unknown statement keyword 'Scatterplt'"},
    {"unknown keyword outside", "@proc template;define statgraph t;end;", "proc", "unknown statement keyword"},
    {"unbalanced (", overlay("ScatterPlot x=a / markerattrs=@(size=5;"), "ScatterPlot", "unbalanced '('"},
    {"unbalanced ( before slash", overlay("ScatterPlot x=@(a / y=b;"), "ScatterPlot", "unbalanced '('"},
    {"unbalanced ( at end of text", G + "layout overlay;ScatterPlot x=@(a", "ScatterPlot", "unbalanced '('"},
    {"unbalanced )", overlay("ScatterPlot x=a@) ;"), "ScatterPlot", "unbalanced ')'"},
    {"unbalanced ) in list", overlay("ScatterPlot x=a / display=(fill)@) ;"), "ScatterPlot", "unbalanced ')'"},
    {"unbalanced {", G + "EntryTitle @{sup 2 ;" + E, "EntryTitle", "unbalanced '{'"},
    {"unbalanced }", G + "EntryTitle \"a\" @};" + E, "EntryTitle", "unbalanced '}'"},
    {"unterminated string", G + "EntryTitle @\"abc;" + E, "EntryTitle", "unterminated string"},
    {"unterminated single quote", overlay("ScatterPlot x=@'abc;"), "ScatterPlot", "unterminated string"},
    {"unterminated string in braces", G + "EntryTitle {unicode @'0022x};" + E, "EntryTitle", "unterminated string"},
    {"no ; at end of text", G + "endgraph;@end", "end", "statement without its ';'"},
    {"no ; in the middle at end of text", G + "layout overlay;@ScatterPlot x=a", "ScatterPlot",
     "statement without its ';'"},
    {"no ; before closer", overlay("ScatterPlot x=a y=b @endlayout;"), "ScatterPlot", "missing ';' before 'endlayout'"},
    {"no ; before map closer", G + "DiscreteAttrMap name=\"m\";Value \"a\" / @EndDiscreteAttrMap;" + E, "Value",
     "missing ';' before 'EndDiscreteAttrMap'"},
    {"no ; between plots", overlay("ScatterPlot x=a / primary=true LoessPlot x=a @/ smooth=0.5;"), "ScatterPlot",
     "second '/' in the statement"},
    {"no ; after layout", G + "layout overlay @ScatterPlot x=a;endlayout;" + E, "layout",
     "unexpected item 'ScatterPlot' (missing ';'?)"},
    {"no ; after closer", G + "layout overlay;endlayout @ScatterPlot x=1;" + E, "endlayout", "takes no items"},
    {"no ; after endgraph", G + "endgraph @end;", "endgraph", "takes no items"},
    {"option without value before /", overlay("ScatterPlot @x= / primary=true;"), "ScatterPlot",
     "option 'x=' has no value"},
    {"option without value before ;", overlay("ScatterPlot x=a @y=;"), "ScatterPlot", "option 'y=' has no value"},
    {"option without value before )", overlay("ScatterPlot x=a / markerattrs=(@size=);"), "ScatterPlot",
     "option 'size=' has no value"},
    {"option without value at end of text", G + "layout overlay;ScatterPlot @x=", "ScatterPlot",
     "option 'x=' has no value"},
    {"= without option name", overlay("ScatterPlot @=a;"), "ScatterPlot", "'=' without an option name"},
    {"text after end", G + E + "@run;", "run", "text after 'end;'"},
    {"non-word after end", G + E + " @\"x\"", "", "text after 'end;'"},
    {"plot directly in begingraph", G + "@ScatterPlot x=a;" + E, "ScatterPlot",
     "cannot stand in begingraph; it belongs in layout, innermargin or sidebar"},
    {"title in a layout", overlay("@EntryTitle \"t\";"), "EntryTitle", "cannot stand in layout"},
    {"dynamic inside begingraph", G + "@dynamic a;" + E, "dynamic", "cannot stand in begingraph"},
    {"dynamic after endgraph", G + "endgraph;@dynamic a;end;", "dynamic", "'dynamic' must come before begingraph"},
    {"value outside its map", G + "@Value \"a\" /;" + E, "Value", "cannot stand in begingraph"},
    {"range in a discrete map", G + "DiscreteAttrMap name=\"m\";@Range 0-1 /;EndDiscreteAttrMap;" + E, "Range",
     "cannot stand in DiscreteAttrMap"},
    {"draw outside a polygon", overlay("@Draw X=1 Y=2;"), "Draw", "cannot stand in layout"},
    {"innermargin in begingraph", G + "@innermargin;endinnermargin;" + E, "innermargin", "cannot stand in begingraph"},
    {"sidebar in innermargin", overlay("innermargin;@sidebar;endsidebar;endinnermargin;"), "sidebar",
     "cannot stand in innermargin"},
    {"layout in define", "define statgraph t;@layout overlay;endlayout;end;", "layout", "cannot stand in define"},
    {"statement before define", "@begingraph;endgraph;", "begingraph", "cannot stand outside define"},
    {"define inside define", "define statgraph t;@define statgraph u;end;", "define", "must be the outermost"},
    {"second begingraph", G + "endgraph;@begingraph;endgraph;end;", "begingraph", "second begingraph"},
    {"missing endlayout", G + "layout overlay;ScatterPlot x=a;@endgraph;end;", "endgraph",
     "while layout is still open (missing 'endlayout;')"},
    {"extra endlayout", G + "layout overlay;endlayout;@endlayout;" + E, "endlayout", "without an open layout"},
    {"wrong polygon closer", G + "BeginPolyline X=1 Y=1;Draw X=2 Y=2;@EndPolygon;" + E, "EndPolygon",
     "'EndPolygon' without an open BeginPolygon"},
    {"end inside begingraph", G + "@end;", "end", "while begingraph is still open"},
    {"define not closed", "@define statgraph t;begingraph;endgraph;", "define",
     "'define' is not closed (missing 'end;')"},
    {"begingraph not closed", "define statgraph t;@begingraph;", "begingraph", "not closed (missing 'endgraph;')"},
    {"empty text", "@", "", "no define statement"},
    {"blank text", "\n  @", "", "no define statement"},
    {"unknown layout kind", G + "layout @overlayx;endlayout;" + E, "layout", "unknown layout kind 'overlayx'"},
    {"layout without kind", G + "@layout / border=true;endlayout;" + E, "layout", "layout without its kind"},
    {"invalid hex string", G + "EntryTitle @'0g'x;" + E, "EntryTitle", "invalid hexadecimal string"},
    {"odd hex string", G + "EntryTitle @'002'x;" + E, "EntryTitle", "invalid hexadecimal string"},
    {"unknown literal suffix", overlay("ScatterPlot x='01jan2020'@d;"), "ScatterPlot", "unknown literal suffix 'd'"},
    {"eval not closed", overlay("ScatterPlot x=a / Freq=eval@(ifn(w>0,f,.);"), "ScatterPlot", "unbalanced '('"},
    {"eval call not closed", overlay("ScatterPlot x=a / Freq=eval(ifn@(w>0,f,.;"), "ScatterPlot", "unbalanced '('"},
    {"eval bad token", overlay("ScatterPlot x=a / Freq=eval(ifn(w>0,f,.)@]);"), "ScatterPlot",
     "unexpected ']' in expression"},
    {"eval dangling operator", overlay("ScatterPlot x=a / Freq=eval(w > @and);"), "ScatterPlot",
     "operator 'and' without its operand"},
    {"empty eval", overlay("ScatterPlot x=a / Freq=eval@();"), "ScatterPlot", "eval without an expression"},
    {"comma in a list", overlay("ScatterPlot x=a / display=(fill@, outline);"), "ScatterPlot", "unexpected ','"},
    {"invalid number", overlay("ScatterPlot x=@12abc;"), "ScatterPlot", "invalid number '12abc'"},
    {"invalid colour", overlay("ScatterPlot x=a / color=@#12345;"), "ScatterPlot", "invalid colour '#12345'"},
    {"style reference without attribute", overlay("ScatterPlot x=a / color=GraphData1@:;"), "ScatterPlot",
     "without its attribute"},
    {"range without upper bound", G + "RangeAttrMap name=\"r\";Range 0@- /;EndRangeAttrMap;" + E, "Range",
     "range without its upper bound"},
    {"define without statgraph", "define @graph t;end;", "define", "expected 'define statgraph <name>;'"},
    {"define without name", "@define statgraph;end;", "define", "without a template name"},
    {"define with extra item", "define statgraph t @u;end;", "define", "unexpected item 'u'"},
    {"dynamic with a string", "define statgraph t;dynamic a @\"x\";end;", "dynamic", "dynamic expects names"},
    {"begingraph with a bare item", "define statgraph t;begingraph @layout;endgraph;end;", "begingraph",
     "unexpected item 'layout'"},
    {"unexpected character", overlay("ScatterPlot x=a @| y=b;"), "ScatterPlot", "unexpected '|'"},
    {"statement starting with a symbol", G + "@*;" + E, "", "expected a statement keyword"},
    {"semicolon after end", G + "endgraph;end;@;", "", "text after 'end;'"},
    // Nesting past the limit: each level is a recursion of the compiler and of the tree.
    {"lists nested too deep", overlay("ScatterPlot x=a / markerattrs=" + repeat("(", N) + "@(size=1" + repeat(")", N + 1) + ";"),
     "ScatterPlot", "values nested more than 100 levels deep"},
    {"thousands of open parentheses", overlay("ScatterPlot x=a / markerattrs=" + repeat("(", N) + "@" + repeat("(", 5000)),
     "ScatterPlot", "values nested more than 100 levels deep"},
    {"calls nested too deep", overlay("ScatterPlot x=" + repeat("f(", N) + "f@(1" + repeat(")", N + 1) + ";"),
     "ScatterPlot", "values nested more than 100 levels deep"},
    {"eval parentheses nested too deep", overlay("ScatterPlot x=eval(" + repeat("(", N - 1) + "@(a" + repeat(")", N + 1) + ";"),
     "ScatterPlot", "expression nested more than 100 levels deep"},
    {"eval operator chain too long", overlay("ScatterPlot x=eval(a" + repeat("+a", N - 1) + "@+a);"), "ScatterPlot",
     "expression nested more than 100 levels deep"},
    {"eval not chain too long", overlay("ScatterPlot x=eval(" + repeat("not ", N - 1) + "@not a);"), "ScatterPlot",
     "expression nested more than 100 levels deep"},
    {"eval sign chain too long", overlay("ScatterPlot x=eval(" + repeat("-", N - 1) + "@-a);"), "ScatterPlot",
     "expression nested more than 100 levels deep"},
    {"eval calls nested too deep", overlay("ScatterPlot x=eval(" + repeat("f(", N - 1) + "f@(a" + repeat(")", N + 1) + ";"),
     "ScatterPlot", "expression nested more than 100 levels deep"},
    {"blocks nested too deep", G + repeat("layout overlay;", N - 2) + "@layout overlay;" + repeat("endlayout;", N - 1) + E,
     "layout", "blocks nested more than 100 levels deep"},
};

TEST(TemplateErrors, EachMalformationIsReported) {
    // The ASSERT checks leave the whole test, so a row that fails one of them hides the rows after
    // it, while a failed EXPECT lets the loop go on.
    for (const ErrorCase& c : kCases) {
        // Adds the row's label to each failure message, since all rows fail at the same source
        // lines.
        SCOPED_TRACE(c.label);
        const std::size_t mark = c.text.find('@');
        ASSERT_NE(mark, std::string::npos);
        std::string text = c.text;
        // Once the mark is gone, its index is that of the character the error must point to, or
        // the end of the text when the mark stood last.
        text.erase(mark, 1);
        // Finds the last newline before the marked position. The search starts one character
        // earlier so that a newline at the position itself does not count, and index 0 is handled
        // apart because 0 - 1 would wrap around to the largest value.
        const std::size_t lineStart = text.rfind('\n', mark == 0 ? 0 : mark - 1);
        const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + mark, '\n'));
        const std::size_t column = lineStart == std::string::npos || mark == 0 ? mark + 1 : mark - lineStart;

        CompileResult r = compileTemplate(text);
        ASSERT_FALSE(r) << "compiled: " << text;
        // A failed compile must not hand out a partial tree next to its error.
        EXPECT_FALSE(r.tree.has_value());
        // Has to be an ASSERT, because the checks below dereference the error.
        ASSERT_TRUE(r.error.has_value());
        EXPECT_EQ(r.error->line, line) << r.error->reason;
        EXPECT_EQ(r.error->column, column) << r.error->reason;
        EXPECT_EQ(r.error->keyword, c.keyword);
        // Only a part is looked for, so a row can leave out wording that does not matter to it;
        // the full text is printed on a mismatch.
        EXPECT_NE(r.error->reason.find(c.reason), std::string::npos) << "reason: " << r.error->reason;
    }
}

TEST(TemplateErrors, PositionOnLaterLine) {
    const std::string text =
        "define statgraph t;\n"
        "begingraph;\n"
        "  layout overlay;\n"
        "    ScatterPlot x=a y=b / markerattrs=(size=5\n"
        "    ;\n"
        "  endlayout;\n"
        "endgraph;\n"
        "end;\n";
    CompileResult r = compileTemplate(text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error->line, 4u);
    // Four spaces, "ScatterPlot x=a y=b / " and "markerattrs=" fill columns 1 to 38, so the '('
    // stands in column 39.
    EXPECT_EQ(r.error->column, 39u);
    EXPECT_EQ(r.error->keyword, "ScatterPlot");
    // Compared as a whole here, so any text added to this reason fails the test.
    EXPECT_EQ(r.error->reason, "unbalanced '('");
}

// Nesting up to the limit still compiles and writes back as text that compiles the same.
TEST(TemplateErrors, NestingUpToTheLimitCompiles) {
    // The counterpart of the depth rows in kCases, with each text kept inside the limit: 100 list
    // parentheses, 99 parentheses within eval, 98 additions, and 98 layouts that make 100 blocks
    // together with define and begingraph.
    const std::string cases[] = {
        overlay("ScatterPlot x=a / markerattrs=" + repeat("(", N - 1) + "(size=1" + repeat(")", N) + ";"),
        overlay("ScatterPlot x=eval(" + repeat("(", N - 2) + "(a" + repeat(")", N) + ";"),
        overlay("ScatterPlot x=eval(a" + repeat("+a", N - 2) + ");"),
        G + repeat("layout overlay;", N - 2) + repeat("endlayout;", N - 2) + E,
    };
    for (const std::string& text : cases) {
        CompileResult r = compileTemplate(text);
        // The message after << is evaluated only when the check fails, which is when there is an
        // error to read.
        ASSERT_TRUE(r) << r.error->reason;
        // The written text has to respect the limit as well: if toText added a level of
        // parentheses, the deepest cases would be refused here.
        CompileResult again = compileTemplate(toText(*r.tree));
        ASSERT_TRUE(again) << again.error->reason;
        // Compares the two written forms rather than the input, since writing back need not keep
        // the original spelling.
        EXPECT_EQ(toText(*again.tree), toText(*r.tree));
    }
}

// Hostile texts far past the limit end in a compile error, not in a crash.
TEST(TemplateErrors, VeryDeepTextsFailCleanly) {
    // Two thousand times the limit of 100, so a compiler that recursed once per level before
    // checking the depth would risk exhausting the stack.
    constexpr std::size_t kHuge = 200000;
    // Brackets and blocks are balanced in each text, which leaves depth as the only fault to
    // report. Chains of '*', 'not' and '-' are included because they deepen the expression without
    // any bracket.
    const std::string cases[] = {
        overlay("ScatterPlot x=a / markerattrs=" + repeat("(", kHuge) + repeat(")", kHuge) + ";"),
        overlay("ScatterPlot x=eval(" + repeat("(", kHuge) + "a" + repeat(")", kHuge + 1) + ";"),
        overlay("ScatterPlot x=eval(a" + repeat("*a", kHuge) + ");"),
        overlay("ScatterPlot x=eval(" + repeat("not ", kHuge) + "a);"),
        overlay("ScatterPlot x=eval(" + repeat("-", kHuge) + "a);"),
        G + repeat("layout overlay;", kHuge) + repeat("endlayout;", kHuge) + E,
    };
    for (const std::string& text : cases) {
        CompileResult r = compileTemplate(text);
        ASSERT_FALSE(r);
        // Matches only the words common to the three reasons, which begin with "values",
        // "expression" or "blocks" depending on what is nested.
        EXPECT_NE(r.error->reason.find("nested more than"), std::string::npos) << r.error->reason;
    }
}

// The text holds two unknown statements, Bogus directly in begingraph and Other inside the layout
// after it. The result carries a single error, and it has to be the one that comes first in the
// text.
TEST(TemplateErrors, FirstFaultWins) {
    CompileResult r = compileTemplate(G + "Bogus a;" + "layout overlay;Other b;endlayout;" + E);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error->keyword, "Bogus");
}

}  // namespace
}  // namespace tmpltest
