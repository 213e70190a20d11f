// toText() gives template text that compiles back to the same tree; quoted
// texts, escapes and name literals survive unchanged.
#include <gtest/gtest.h>

#include "template_test_util.h"

namespace tmpltest {
namespace {

// Compiles template text, prints the tree with toText(), compiles that output again and compares
// the two trees. Whole templates go through expectRoundTrip(), which also requires the second
// printing to equal the first, so the printed form must be stable after one pass. The two table
// tests wrap each entry in a small template and also check what the first compile produced,
// because a round trip alone would pass if both compiles misread the text alike.
void expectRoundTrip(const std::string& text) {
    SCOPED_TRACE(text);
    TemplateTree first = mustCompile(text);
    // The output is never compared with the input, since printing may change the spacing:
    // "ifn(w>0,f,.)" comes back as "ifn(w>0, f, .)".
    const std::string out = toText(first);
    TemplateTree second = mustCompile(out);
    // Name and dynamics belong to the tree rather than to its define statement, so they need their
    // own comparisons.
    EXPECT_EQ(second.name, first.name);
    EXPECT_EQ(second.dynamics, first.dynamics);
    EXPECT_TRUE(sameStatement(first.define, second.define)) << out;
    EXPECT_EQ(toText(second), out);
}

TEST(TemplateRoundTrip, RepresentativeTemplates) {
    const std::string templates[] = {
        "define statgraph qvplot;begingraph / collation=binary;layout overlay;ScatterPlot X=Height Y=Weight / "
        "primary=true;endlayout;endgraph;end;",
        "define statgraph qvpanel;dynamic _panelnumber_ __byline__;dynamic _nbins_;begingraph / collation=binary "
        "designwidth=640 designheight=640 pad=(left=10px top=5pct);EntryTitle __byline__ / "
        "textattrs=(size=GraphLabelText:fontsize);layout datapanel classvars=( Sex Age) / "
        "sortorder=(_cls_1=_InternalData ) panelNumber=_panelnumber_ cellHeightMin=2px;layout prototype / __QVPROC "
        "wallDisplay=(fill outline);Histogram Height / nbins=_nbins_ binaxis=false;endlayout; Sidebar / align=right; "
        "ContinuousLegend \"HM\" / integer=true; EndSideBar;endlayout;EntryFootnote \"f\";endgraph;end;",
        "define statgraph m;begingraph;DiscreteAttrVar attrvar=__ATTRVAR1__ var=eval(sort('O''Hara'n, RETAIN=ALL)) "
        "attrmap=\"__ATTRMAP__\";DiscreteAttrMap name=\"__ATTRMAP__\" / autocycleattrs=1;Value \"F\";Value \" \" \".\" "
        "/ markerattrs=GraphData2( color=CXFF0000 size=9px);Value Other /;EndDiscreteAttrMap;RangeAttrMap "
        "name=\"r\";Range min -max /;Range 0<-<10 / rangecolormodel=(CX000000 CXFFFFFF );Range -5--1 /;Range "
        "negmax <-10 /;Range 1e+06-max /;EndRangeAttrMap;endgraph;end;",
        "define statgraph a;dynamic w;begingraph;layout overlay;InnerMargin / align=top; BlockPlot X=Year Block=Phase; "
        "EndInnerMargin;ScatterPlot X=x Y=y / Freq=eval(ifn(w>0,f,.)) Weight=eval(-(a+b)*c/ -d >= 2 and not e or f "
        "gt 1) tipformat=( _tipvar2_=6.1) format=$char8. tickvalueformat=dollar10.2 size=.5 v=+3;DensityPlot h / "
        "kernel( c=0.5) outlineattrs=GraphFit (color=#00ff00);BeginPolygon X=1 Y=2 / fillAttrs=GraphData1;Draw X=3 "
        "Y=4;EndPolygon;endlayout;DrawText TEXTATTRS=( COLOR=red) \"Peak\" {sup 2} (*ESC*){unicode alpha} / X=5 "
        "URL=\"http://a?b=1&c=2\";endgraph;end;",
    };
    for (const std::string& t : templates) expectRoundTrip(t);
}

TEST(TemplateRoundTrip, QuotesEscapesAndNameLiterals) {
    struct Case {
        std::string literal;
        ValueKind kind;
        // The value without its outer quotes and suffix, with doubled quotes made one: 'O''Hara'n
        // gives O'Hara. Hexadecimal strings keep their digits undecoded, and rich text keeps its
        // whole spelling, braces included.
        std::string content;
    };
    // Escapes inside a quoted string stay as written, so unicode '0022'x does not become a quote
    // character. Separators such as ; / = ( { are plain text there.
    const Case cases[] = {
        {"\"He said \"\"hi\"\"\"", ValueKind::String, "He said \"hi\""},
        {"'it''s'", ValueKind::String, "it's"},
        {"\"it's\"", ValueKind::String, "it's"},
        {"\"\"", ValueKind::String, ""},
        {"\"A(*ESC*){unicode '0026'x}B\"", ValueKind::String, "A(*ESC*){unicode '0026'x}B"},
        {"\"(*ESC*){unicode '0022'x}x(*ESC*){unicode '0025'x}\"", ValueKind::String,
         "(*ESC*){unicode '0022'x}x(*ESC*){unicode '0025'x}"},
        {"\"a;b/c=d(e{f\"", ValueKind::String, "a;b/c=d(e{f"},
        {"\"line\nbreak\"", ValueKind::String, "line\nbreak"},
        {"'O''Hara'n", ValueKind::NameLiteral, "O'Hara"},
        {"'my var'N", ValueKind::NameLiteral, "my var"},
        {"\"x\"\"y\"n", ValueKind::NameLiteral, "x\"y"},
        {"'0022'x", ValueKind::HexString, "0022"},
        {"{unicode '0022'x}", ValueKind::RichText, "{unicode '0022'x}"},
        {"(*ESC*){sup '2'}", ValueKind::RichText, "(*ESC*){sup '2'}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        // The literal stands both as a positional value and as an option value, so both places
        // must read it alike.
        const std::string text =
            "define statgraph q;begingraph;EntryTitle " + c.literal + " / v=" + c.literal + ";endgraph;end;";
        TemplateTree t = mustCompile(text);
        const Statement& title = t.graph()->children[0];
        // A failed ASSERT leaves the whole test, so the remaining cases are not run.
        ASSERT_EQ(title.positional(0)->kind, c.kind);
        EXPECT_EQ(title.positional(0)->text, c.content);
        EXPECT_EQ(title.option("v")->text, c.content);
        const std::string out = toText(t);
        // Equal content is not enough: the quote character and the case of the suffix must survive
        // too, as the N of 'my var'N does.
        EXPECT_NE(out.find(c.literal), std::string::npos) << out;
        TemplateTree back = mustCompile(out);
        EXPECT_TRUE(sameStatement(t.define, back.define));
    }
}

TEST(TemplateRoundTrip, ExpressionTextKeepsMeaning) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Parentheses are printed only where grouping needs them. With a=5, b=3, c=1, a-(b-c) is 3 but
    // a-b-c is 1, so the first keeps them, while (a-b)-c loses them. Word operators keep their
    // spelling and case.
    const Case cases[] = {
        {"ifn(w>0,f,.)", "ifn(w>0, f, .)"},
        {"sort( 'Sex'n , RETAIN = ALL )", "sort('Sex'n, RETAIN=ALL)"},
        {"(a+b)*c", "(a+b)*c"},
        {"a-(b-c)", "a-(b-c)"},
        {"(a-b)-c", "a-b-c"},
        {"not (a and b)", "not (a and b)"},
        {"a GT 1 OR b le 2", "a GT 1 OR b le 2"},
        {"-x ^= - 1", "-x^=-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        TemplateTree t = mustCompile("define statgraph e;begingraph;layout overlay;ScatterPlot y=eval(" + c.in +
                                     ");endlayout;endgraph;end;");
        // The path is graph, layout, ScatterPlot, then option y. The reference points into t,
        // which must outlive it.
        const Value& v = *t.graph()->children[0].children[0].option("y");
        // Checked first because expression() is dereferenced next.
        ASSERT_EQ(v.kind, ValueKind::Eval);
        EXPECT_EQ(toText(*v.expression()), c.out);
        TemplateTree back = mustCompile(toText(t));
        EXPECT_TRUE(sameStatement(t.define, back.define));
    }
}

}  // namespace
}  // namespace tmpltest
