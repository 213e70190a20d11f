// KEYLEGEND / DISCRETELEGEND, GRADLEGEND, SYMBOLCHAR / SYMBOLIMAGE and INSET: exact statements.
#include "fixture.h"
#include "host/services.h"
#include "plot/qvplot_translators.h"

namespace qvplot_other_test {
namespace {

using zor::StatementNode;

// Turns legend, symbol and inset statements into template text through four wrappers of the same
// shape: parse one statement, call its translator, return the newly written text. Discrete legends
// draw their entries from legendRegistry and gradient legends from colorRespRegistry, so tests
// fill those maps before translating. Symbols need no procedure state, and insets take their
// content from the statement itself. State persists between calls in a test, which lets a test add
// an entry and translate again to see the difference.
class LegendTest : public OtherTest {
protected:
    // The defaults describe a lone legend. With a larger count, index decides the default
    // placement when the statement has no POSITION, so both values go straight to parseLegend.
    std::string legend(const std::string& statement, int32_t count = 1, int32_t index = 0) {
        StatementNode* s = one(statement);
        if (!s) return "<no statement>";
        qvplot::parseLegend(s, &state_, stream_, count, index);
        return text();
    }
    // One call can return several statements run together, because an unnamed GRADLEGEND writes
    // one ContinuousLegend per registered entry.
    std::string gradient(const std::string& statement) {
        StatementNode* s = one(statement);
        if (!s) return "<no statement>";
        qvplot::parseGradLegend(s, &state_, stream_, 1, 0);
        return text();
    }
    std::string symbol(const std::string& statement, int32_t* rc = nullptr) {
        StatementNode* s = one(statement);
        if (!s) return "<no statement>";
        const int32_t r = qvplot::parseSymbolStmt(s, stream_);
        if (rc) *rc = r;
        return text();
    }
    // The result holds the outer layout, the optional title, the inner layout and both endlayout
    // statements as one string, so a layout left open would show up as a mismatch.
    std::string inset(const std::string& statement) {
        StatementNode* s = one(statement);
        if (!s) return "<no statement>";
        qvplot::parseInset(s, &state_, stream_);
        return text();
    }
};

// With nothing to list, the whole statement is dropped rather than written as a DiscreteLegend
// without names; the POSITION option does not change that.
TEST_F(LegendTest, EmptyRegistryWithoutNamesWritesNothing) {
    EXPECT_EQ(legend("KEYLEGEND / POSITION=RIGHT;"), "");
}

// Naming a plot limits the legend to it, so B stays out although it is registered. The right-hand
// position also brings across=1, which stacks the entries in one column.
TEST_F(LegendTest, NamedPlotWithPositionRight) {
    mapAdd(state_.legendRegistry, "A", "<Group>");
    mapAdd(state_.legendRegistry, "B", "<Empty>");
    EXPECT_EQ(legend("KEYLEGEND 'A' / POSITION=RIGHT;"), "DiscreteLegend \"A\" / Location=Outside halign=right across=1;");
}

TEST_F(LegendTest, NamedFitListsItsCompanionBands) {
    mapAdd(state_.legendRegistry, "fit", "<Empty>");
    // The value here is the name of the plot this entry belongs to. Asking for 'fit' therefore
    // also lists CLM and CLI, in registry order, before the next requested name is handled.
    mapAdd(state_.legendRegistry, "CLM", "fit");
    mapAdd(state_.legendRegistry, "CLI", "fit");
    mapAdd(state_.legendRegistry, "other", "<Empty>");
    EXPECT_EQ(legend("DISCRETELEGEND 'fit' 'other';"), "DiscreteLegend \"fit\" \"CLM\" \"CLI\" \"other\" / Location=Outside;");
}

// The group label serves as title only while the legend has a single entry. Adding T to the same
// registry makes the title disappear, although groupVarNum and groupLabel are still set.
TEST_F(LegendTest, SingleGroupedPlotGetsTheGroupLabelAsTitle) {
    mapAdd(state_.legendRegistry, "S", "<Group>");
    state_.groupVarNum = kSex;
    state_.groupLabel = zor::qmttxt("Sex \"M/F\"", -1);
    EXPECT_EQ(legend("KEYLEGEND;"),
              "DiscreteLegend \"S\" / Location=Outside Title=\"Sex (*ESC*){unicode '0022'x}M/F(*ESC*){unicode '0022'x}\";");
    mapAdd(state_.legendRegistry, "T", "<Empty>");
    EXPECT_EQ(legend("KEYLEGEND;"), "DiscreteLegend \"S\" \"T\" / Location=Outside;");
}

TEST_F(LegendTest, OptionsInTheirFixedOrder) {
    mapAdd(state_.legendRegistry, "P", "<Empty>");
    struct Case {
        const char* statement;
        int32_t count, index;
        const char* expected;
    };
    // A side position adds across=1 unless the statement sets its own layout: ACROSS=3 is kept as
    // given, and DOWN=0 writes neither down nor across. Without POSITION, placement follows index
    // when there are several legends: 0 is bottom, 1 right, 2 left, 3 top, and index 4 of 5 gets
    // no alignment. A lone legend gets none either. An inside legend without a position gets the
    // autoAlign list. BORDER wins when NOBORDER is also given.
    const Case cases[] = {
        {"KEYLEGEND / POSITION=RIGHT ACROSS=3;", 1, 0, "DiscreteLegend \"P\" / Location=Outside across=3 halign=right;"},
        {"KEYLEGEND / POSITION=W DOWN=0;", 1, 0, "DiscreteLegend \"P\" / Location=Outside halign=left;"},
        {"KEYLEGEND / DOWN=2 TYPE=MARKERSYMBOL;", 1, 0,
         "DiscreteLegend \"P\" / Location=Outside down=2 order=columnMajor type=markersymbol;"},
        {"KEYLEGEND / LOCATION=INSIDE;", 1, 0,
         "DiscreteLegend \"P\" / Location=Inside autoAlign=(TopLeft TopRight BottomRight BottomLeft Bottom Top Right "
         "Left);"},
        {"KEYLEGEND;", 3, 0, "DiscreteLegend \"P\" / Location=Outside valign=bottom;"},
        {"KEYLEGEND;", 3, 1, "DiscreteLegend \"P\" / Location=Outside halign=right across=1;"},
        {"KEYLEGEND;", 3, 2, "DiscreteLegend \"P\" / Location=Outside halign=left across=1;"},
        {"KEYLEGEND;", 5, 3, "DiscreteLegend \"P\" / Location=Outside valign=top;"},
        {"KEYLEGEND;", 5, 4, "DiscreteLegend \"P\" / Location=Outside;"},
        {"KEYLEGEND / TITLE='50% & more' TITLEATTRS=GraphTitleText VALUEATTRS=(COLOR=red SIZE=8pt FAMILY='Arial' "
         "WEIGHT=BOLD STYLE=ITALIC);",
         1, 0,
         "DiscreteLegend \"P\" / Location=Outside Title=\"50(*ESC*){unicode '0025'x} (*ESC*){unicode '0026'x} more\" "
         "TitleAttrs=GraphTitleText ValueAttrs=( Color=CXFF0000 Size=8pt Family=\"Arial\" Weight=bold Style=italic);"},
        {"KEYLEGEND / EXCLUDE=('a' 'b') SORTORDER=REVERSEAUTO;", 1, 0,
         "DiscreteLegend \"P\" / Location=Outside Exclude=( \"a\" \"b\") sortorder=reverseauto;"},
        {"KEYLEGEND / LINELENGTH=20px FILLHEIGHT=2cm SCALE=0.5 FILLASPECT=GOLDEN OUTERPAD=(LEFT=1 BOTTOM=2mm);", 1, 0,
         "DiscreteLegend \"P\" / Location=Outside itemsize=( linelength=20px fillHeight=2cm heightScale=0.5 "
         "fillAspectRatio=golden) outerpad=( left=1 bottom=2mm);"},
        {"KEYLEGEND / OUTERPAD=4pt FILLASPECT=1.5;", 1, 0,
         "DiscreteLegend \"P\" / Location=Outside itemsize=( fillAspectRatio=1.5) outerpad=4pt;"},
        {"KEYLEGEND / BORDER NOBORDER OPAQUE AUTOITEMSIZE AUTOOUTLINE;", 1, 0,
         "DiscreteLegend \"P\" / Location=Outside Border=true Opaque=true AutoItemSize=true fillItemOutline=auto;"},
        {"KEYLEGEND / NOBORDER NOOPAQUE;", 1, 0, "DiscreteLegend \"P\" / Location=Outside Border=false Opaque=false;"},
    };
    // All cases share one state, so P is registered once before the loop, and the message check
    // after it covers every statement in the table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(legend(c.statement, c.count, c.index), c.expected);
    }
    EXPECT_TRUE(messageIds().empty());
}

// A ratio of 0 is reported and dropped, yet the itemsize group has already been called for and is
// written empty. The rest of the legend is still produced.
TEST_F(LegendTest, NonPositiveFillAspectIsReportedAndLeftOut) {
    mapAdd(state_.legendRegistry, "P", "<Empty>");
    EXPECT_EQ(legend("KEYLEGEND / FILLASPECT=0;"), "DiscreteLegend \"P\" / Location=Outside itemsize=();");
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/126"}));
}

TEST_F(LegendTest, GradientLegends) {
    // Nothing is registered yet, so no statement is written, as with discrete legends.
    EXPECT_EQ(gradient("GRADLEGEND / POSITION=BOTTOM;"), "");
    // The key becomes the legend's name and the value its default title: H with Height gives
    // title="Height".
    mapAdd(state_.colorRespRegistry, "H", "Height");
    EXPECT_EQ(gradient("GRADLEGEND / POSITION=BOTTOM;"),
              "ContinuousLegend \"H\" / Location=Outside valign=bottom orient=horizontal title=\"Height\";");
    mapAdd(state_.colorRespRegistry, "W", "Weight");
    // Two entries and no name in the statement give two complete legends with the same options.
    // NOTITLE suppresses the titles taken from the registry. A side position writes no orient,
    // whereas top and bottom add orient=horizontal.
    EXPECT_EQ(gradient("GRADLEGEND / POSITION=RIGHT NOTITLE;"),
              "ContinuousLegend \"H\" / Location=Outside halign=right;"
              "ContinuousLegend \"W\" / Location=Outside halign=right;");
    // An explicit TITLE is written even though NOTITLE follows it; NOTITLE holds back the registry
    // title only.
    EXPECT_EQ(gradient("GRADLEGEND 'W' / POSITION=TOP TITLE='Mass' NOTITLE TITLEATTRS=(WEIGHT=BOLD) EXTRACTSCALE "
                       "OUTERPAD=(TOP=3px) INTEGER BORDER;"),
              "ContinuousLegend \"W\" / Location=Outside valign=top orient=horizontal Title=\"Mass\" "
              "TitleAttrs=( Weight=bold) extractscale=true outerpad=( top=3px) Integer=true Border=true;");
    // A requested name need not be registered: it is written as given, without a title because
    // there is no entry to take one from. Giving EXTRACTSCALE a value writes both the switch and
    // the scale type.
    EXPECT_EQ(gradient("GRADLEGEND 'nosuch' / POSITION=LEFT EXTRACTSCALE=SCIENTIFIC NOBORDER;"),
              "ContinuousLegend \"nosuch\" / Location=Outside halign=left extractscale=true "
              "extractscaletype=scientific Border=false;");
}

// The character or image comes first in the output and the name second, whatever the order in the
// statement. Names are upper-cased and character names lower-cased; a hex literal such as '03B1'X
// becomes '03b1'x.
TEST_F(LegendTest, SymbolDefinitions) {
    EXPECT_EQ(symbol("SYMBOLCHAR NAME=sym CHAR=ALPHA_U / SCALE=2;"), "SymbolChar char=alpha_u NAME=SYM /  scale=2;");
    EXPECT_EQ(symbol("SYMBOLCHAR CHAR=OMEGA NAME=om;"), "SymbolChar char=omega NAME=OM / ;");
    EXPECT_EQ(symbol("SYMBOLCHAR NAME=h CHAR='03B1'X / HOFFSET=1 VOFFSET=-1 ROTATE=45 TEXTATTRS=GraphValueText;"),
              "SymbolChar char='03b1'x NAME=H /  hOffset=1 vOffset=-1 rotate=45 textattrs=GraphValueText;");
    // A style element with overrides keeps its name in front of the parentheses; the next
    // statement has no element and starts directly with the parentheses.
    EXPECT_EQ(symbol("SYMBOLCHAR NAME=b CHAR=BETA / TEXTATTRS=GraphValueText(WEIGHT=BOLD);"),
              "SymbolChar char=beta NAME=B /  textattrs=GraphValueText( Weight=bold);");
    EXPECT_EQ(symbol("SYMBOLCHAR NAME=b CHAR=BETA / TEXTATTRS=(FAMILY='Symbol' STYLE=ITALIC);"),
              "SymbolChar char=beta NAME=B /  textattrs=( Family=\"Symbol\" Style=italic);");
    EXPECT_EQ(symbol("SYMBOLIMAGE NAME=logo IMAGE='/tmp/logo.png' / SCALE=1.5;"),
              "SymbolImage image=\"/tmp/logo.png\" NAME=LOGO /  scale=1.5;");
    EXPECT_TRUE(messageIds().empty());
}

// The path is put between double quotes, so a quote inside it has to be replaced by its unicode
// escape or it would end the string early.
TEST_F(LegendTest, SymbolImagePathIsEscapedInItsQuotes) {
    EXPECT_EQ(symbol("SYMBOLIMAGE NAME=logo IMAGE='a\"b.png';"),
              "SymbolImage image=\"a(*ESC*){unicode '0022'x}b.png\" NAME=LOGO / ;");
}

// Both nested layouts and their two endlayout statements are written even when there is no text.
// Without POSITION the outer layout gets the autoAlign list.
TEST_F(LegendTest, InsetWithoutAnything) {
    EXPECT_EQ(inset("INSET;"),
              "Layout Gridded / Border=false autoAlign=(TopLeft TopRight BottomRight BottomLeft Bottom Top Right Left);"
              "Layout Gridded;endlayout;endlayout;");
}

// Label and value pairs need two columns, with a gutter of 5 when there is no title. POSITION=NE
// splits into halign=right and valign=top and takes the place of the autoAlign list.
TEST_F(LegendTest, InsetPairsWithoutTitle) {
    EXPECT_EQ(inset("INSET ('N'='19' 'Mean'='62.3') / POSITION=NE BORDER;"),
              "Layout Gridded / Border=true halign=right valign=top;Layout Gridded / columns=2 columngutter=5;"
              "Entry halign=left \"N\" / textattrs=GraphValueText;Entry halign=right \"19\" / textattrs=GraphValueText;"
              "Entry halign=left \"Mean\" / textattrs=GraphValueText;"
              "Entry halign=right \"62.3\" / textattrs=GraphValueText;endlayout;endlayout;");
}

// With a title, the gutter depends on how much wider the title is than the pair. The first title
// has 20 characters against 4 + 6 = 10 in the pair, and the gutter grows to 35. The second has 5
// against 10 + 10 = 20, so no columngutter is written at all, not even the 5 used without a title.
TEST_F(LegendTest, InsetTitleGutter) {
    EXPECT_EQ(inset("INSET ('abcd'='123456') / TITLE='twenty characters ok';"),
              "Layout Gridded / Border=false autoAlign=(TopLeft TopRight BottomRight BottomLeft Bottom Top Right Left);"
              " Entry \"twenty characters ok\" / textattrs=GraphLabelText;"
              "Layout Gridded / columns=2 columngutter=35;"
              "Entry halign=left \"abcd\" / textattrs=GraphValueText;"
              "Entry halign=right \"123456\" / textattrs=GraphValueText;endlayout;endlayout;");
    EXPECT_EQ(inset("INSET ('abcdefghij'='1234567890') / TITLE='short';"),
              "Layout Gridded / Border=false autoAlign=(TopLeft TopRight BottomRight BottomLeft Bottom Top Right Left);"
              " Entry \"short\" / textattrs=GraphLabelText;Layout Gridded / columns=2;"
              "Entry halign=left \"abcdefghij\" / textattrs=GraphValueText;"
              "Entry halign=right \"1234567890\" / textattrs=GraphValueText;endlayout;endlayout;");
}

TEST_F(LegendTest, InsetAttributesAndAlignment) {
    // BACKCOLOR brings Opaque=true by itself. Plain texts have no label and value, so
    // LABELALIGN=RIGHT has no effect on them: each gets its own left-aligned Entry in a layout
    // without columns.
    EXPECT_EQ(inset("INSET 'one' 'two' / BACKCOLOR=white TITLE='T' TITLEATTRS=(COLOR=red) TEXTATTRS=(SIZE=9pt) "
                    "LABELALIGN=RIGHT POSITION=BOTTOMLEFT;"),
              "Layout Gridded / Border=false BackgroundColor=CXFFFFFF Opaque=true halign=left valign=bottom;"
              " Entry \"T\" / textattrs=GraphLabelText( Color=CXFF0000);Layout Gridded;"
              "Entry halign=left \"one\" / textattrs=( Size=9pt);Entry halign=left \"two\" / textattrs=( Size=9pt);"
              "endlayout;endlayout;");
    // Here the alignments do apply, since this is a pair. A label pushed right and a value pushed
    // left meet in the middle, and each gets zero padding on the side facing the other.
    EXPECT_EQ(inset("INSET ('a'='b') / LABELALIGN=RIGHT VALUEALIGN=LEFT TEXTATTRS=GraphDataText(COLOR=blue WEIGHT=BOLD) "
                    "OPAQUE;"),
              "Layout Gridded / Border=false Opaque=true autoAlign=(TopLeft TopRight BottomRight BottomLeft Bottom Top "
              "Right Left);Layout Gridded / columns=2 columngutter=5;"
              "Entry halign=right \"a\" / textattrs=GraphDataText( Color=blue Weight=bold) pad=(right=0);"
              "Entry halign=left \"b\" / textattrs=GraphDataText( Color=blue Weight=bold) pad=(left=0);"
              "endlayout;endlayout;");
    EXPECT_TRUE(messageIds().empty());
}

// 0301 is a combining accent. It is written as a separate unicode item after the "e" rather than
// inside the quoted text. One such mark switches the font family of the title and of every entry,
// not just its own, and is noted once. The doubled quotes in the statement are how a single quote
// is written inside a quoted string.
TEST_F(LegendTest, InsetCombiningMarkNeedsTheUnicodeFont) {
    EXPECT_EQ(inset("INSET ('x'='e(*ESC*){unicode ''0301''x}') / TITLE='Stats';"),
              "Layout Gridded / Border=false autoAlign=(TopLeft TopRight BottomRight BottomLeft Bottom Top Right Left);"
              " Entry \"Stats\" / textattrs=GraphLabelText(family=GraphUnicodeText:FontFamily);"
              "Layout Gridded / columns=2;"
              "Entry halign=left \"x\" / textattrs=GraphValueText(family=GraphUnicodeText:FontFamily);"
              "Entry halign=right \"e\" {unicode '0301'x} / textattrs=GraphValueText(family=GraphUnicodeText:FontFamily);"
              "endlayout;endlayout;");
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/20"}));
}

// The braces in the second text hold a quote and a semicolon, so the sequence is treated as
// ordinary text. Its quote is escaped like any other; left alone it would close the string and let
// the semicolon end the Entry.
TEST_F(LegendTest, InsetTextsAreEscapedAndUnsafeFunctionsStayPlain) {
    EXPECT_EQ(inset("INSET 'a\"b' 'x(*ESC*){bad\";}y';"),
              "Layout Gridded / Border=false autoAlign=(TopLeft TopRight BottomRight BottomLeft Bottom Top Right Left);"
              "Layout Gridded;Entry halign=left \"a(*ESC*){unicode '0022'x}b\" / textattrs=GraphValueText;"
              "Entry halign=left \"x(*ESC*){bad(*ESC*){unicode '0022'x};}y\" / textattrs=GraphValueText;"
              "endlayout;endlayout;");
}

}  // namespace
}  // namespace qvplot_other_test
