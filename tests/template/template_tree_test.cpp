// Representative templates of every block kind compile to the expected tree.
#include <gtest/gtest.h>

#include <vector>

#include "template_test_util.h"

namespace tmpltest {
namespace {

// Gathers pointers in the order forEachStatement visits the tree, which the tests below index as
// source order, a block before its children. The pointers aim into the tree under root, so that
// tree must outlive the result and stay unchanged.
std::vector<const Statement*> collect(const Statement& root, Keyword k) {
    std::vector<const Statement*> out;
    forEachStatement(root, [&](const Statement& s) {
        if (s.keyword == k) out.push_back(&s);
    });
    return out;
}

// Walks one small template from the define statement down to its plot, checking at each level how
// options, nested lists and source positions are stored.
TEST(TemplateTree, SingleScatterOverlay) {
    const std::string text =
        "define statgraph qvplot;begingraph / collation=binary;layout overlay / "
        "xaxisopts=(type=linear linearopts=(viewmin=0 viewmax=10)) yaxisopts=(display=(ticks tickvalues label));"
        "ScatterPlot X=Height Y=Weight / primary=true;endlayout;endgraph;end;";
    TemplateTree t = mustCompile(text);
    EXPECT_EQ(t.name, "qvplot");
    EXPECT_TRUE(t.dynamics.empty());
    // Only begingraph is counted: the closing endgraph and end are not children of define.
    ASSERT_EQ(t.define.children.size(), 1u);
    const Statement* g = t.graph();
    ASSERT_NE(g, nullptr);
    // hasSlash must be checked first, because the slash index of 0 below is also what a slash with
    // nothing before it gives.
    ASSERT_TRUE(g->hasSlash());
    // slashAt is the number of items standing before the slash. Nothing comes between begingraph
    // and its slash, so it is 0.
    EXPECT_EQ(g->slashAt, 0u);
    ASSERT_NE(g->option("COLLATION"), nullptr);
    EXPECT_TRUE(g->option("collation")->isIdentifier("binary"));

    ASSERT_EQ(g->children.size(), 1u);
    const Statement& overlay = g->children[0];
    EXPECT_EQ(overlay.keyword, Keyword::Layout);
    EXPECT_EQ(overlay.layoutKind, LayoutKind::Overlay);
    // The layout kind is itself a positional item, so "layout overlay / ..." has one positional,
    // and the two axis options after the slash do not count.
    EXPECT_EQ(overlay.positionalCount(), 1u);
    const Value* xaxis = overlay.option("xaxisopts");
    ASSERT_NE(xaxis, nullptr);
    ASSERT_EQ(xaxis->kind, ValueKind::List);
    // An option's list is searched with the same findOption at each depth: xaxisopts holds
    // linearopts, which holds viewmax. The ASSERT on each pointer stops the test before a null is
    // followed.
    const Item* linear = findOption(xaxis->items, "LinearOpts");
    ASSERT_NE(linear, nullptr);
    const Item* viewmax = findOption(linear->value.items, "viewmax");
    ASSERT_NE(viewmax, nullptr);
    EXPECT_EQ(viewmax->value.kind, ValueKind::Number);
    EXPECT_EQ(viewmax->value.number, 10.0);
    const Value* yaxis = overlay.option("yaxisopts");
    ASSERT_NE(yaxis, nullptr);
    const Value& display = findOption(yaxis->items, "display")->value;
    ASSERT_EQ(display.items.size(), 3u);
    // Bare words in a list are items without a name that keep their order, so index 2 of (ticks
    // tickvalues label) is label.
    EXPECT_TRUE(display.items[2].value.isIdentifier("label"));

    ASSERT_EQ(overlay.children.size(), 1u);
    const Statement& sc = overlay.children[0];
    EXPECT_EQ(sc.keyword, Keyword::ScatterPlot);
    EXPECT_EQ(sc.info().cls, StatementClass::Plot);
    EXPECT_EQ(sc.ordinal, 1u);
    // X=Height and Y=Weight stand before the slash, so the slash index is 2. Options are found on
    // both sides of it, as primary shows below.
    EXPECT_EQ(sc.slashAt, 2u);
    EXPECT_TRUE(sc.option("x")->isIdentifier("Height"));
    // isIdentifier ignores case on the value too: the template says Weight, the check says weight.
    EXPECT_TRUE(sc.option("Y")->isIdentifier("weight"));
    EXPECT_TRUE(sc.option("PRIMARY")->isIdentifier("true"));
    EXPECT_EQ(sc.line, 1u);
    EXPECT_EQ(sc.column, text.find("ScatterPlot") + 1);
    // The closing keyword is kept as text on the statement it closes rather than as a node of its
    // own.
    EXPECT_EQ(overlay.endKeywordText, "endlayout");
}

// Follows declared dynamics to the places that use them: titles, nested axis options and a
// footnote.
TEST(TemplateTree, DynamicsAndTitles) {
    const std::string text =
        "define statgraph qvplot;dynamic _NEGATIVE_;dynamic _ticklist_;dynamic __BYLINE__;"
        "dynamic __VIEWMIN__ __VIEWMAX__;dynamic TITLE1 FOOTNOTE2 __byline__;"
        "begingraph / collation=binary;"
        "EntryTitle TITLE1;EntryTitle \"Second\" / textattrs=(size=GraphLabelText:fontsize);"
        "EntryTitle __BYLINE__ / textattrs=(size=GraphLabelText:fontsize);"
        "layout overlay / yaxisopts=(linearopts=(viewmin=__VIEWMIN__ viewmax=__viewmax__)) "
        "xaxisopts=(discreteopts=(tickValueList=_ticklist_));"
        "ScatterPlot X=a Y=b;endlayout;EntryFootnote FOOTNOTE2;endgraph;end;";
    TemplateTree t = mustCompile(text);
    // Eight names are declared but seven are kept: the later __byline__ matches __BYLINE__ without
    // regard to case and is dropped. The first spelling and the order of declaration survive.
    EXPECT_EQ(t.dynamics, (std::vector<std::string>{"_NEGATIVE_", "_ticklist_", "__BYLINE__", "__VIEWMIN__",
                                                    "__VIEWMAX__", "TITLE1", "FOOTNOTE2"}));
    EXPECT_TRUE(t.isDynamic("__byline__"));
    EXPECT_FALSE(t.isDynamic("_panelnum_"));
    // Five dynamic statements and begingraph: the declarations stay in the tree as children
    // besides filling the dynamics list.
    ASSERT_EQ(t.define.children.size(), 6u);
    EXPECT_EQ(t.define.children[0].info().cls, StatementClass::Declaration);

    const Statement& g = *t.graph();
    const auto titles = collect(g, Keyword::EntryTitle);
    ASSERT_EQ(titles.size(), 3u);
    // A bare word that names a declared dynamic is flagged as a reference. The quoted "Second" in
    // the next title is a plain string and is not.
    EXPECT_TRUE(titles[0]->positional(0)->dynamicRef);
    EXPECT_EQ(titles[1]->positional(0)->kind, ValueKind::String);
    EXPECT_FALSE(titles[1]->positional(0)->dynamicRef);
    // Ordinals start at 1 and count statements of the same keyword, so the third EntryTitle has
    // ordinal 3.
    EXPECT_EQ(titles[2]->ordinal, 3u);
    const Value& attrs = *titles[2]->option("TextAttrs");
    const Value& size = findOption(attrs.items, "size")->value;
    // GraphLabelText:fontsize splits at the colon: the part before it goes to text and the part
    // after it to aux.
    EXPECT_EQ(size.kind, ValueKind::StyleRef);
    EXPECT_EQ(size.text, "GraphLabelText");
    EXPECT_EQ(size.aux, "fontsize");

    // The template has a single layout statement, so the first one collected is the overlay.
    const Statement& overlay = *collect(g, Keyword::Layout)[0];
    const Value& yaxis = *overlay.option("yaxisopts");
    const Value& linear = findOption(yaxis.items, "linearopts")->value;
    // The flag is set on values nested two lists deep as well, not just on those directly under a
    // statement.
    EXPECT_TRUE(findOption(linear.items, "viewmin")->value.dynamicRef);
    EXPECT_TRUE(findOption(linear.items, "viewmax")->value.dynamicRef);  // case-blind
    const Value& discrete = findOption(overlay.option("xaxisopts")->items, "discreteopts")->value;
    EXPECT_TRUE(findOption(discrete.items, "tickvaluelist")->value.dynamicRef);

    const auto foot = collect(g, Keyword::EntryFootnote);
    ASSERT_EQ(foot.size(), 1u);
    EXPECT_TRUE(foot[0]->positional(0)->dynamicRef);
}

// Nests panel, prototype, sidebar and legend blocks, so that a wrongly matched closing keyword
// would show up in the child counts and in the order of the collected layouts.
TEST(TemplateTree, PanelLayoutsSidebarAndLegendGrid) {
    const std::string text =
        "define statgraph qvpanel;dynamic _xviewmin_ _xviewmax_ _yviewmin_ _yviewmax_;dynamic _panelnumber_ __byline__;"
        "begingraph / collation=binary designwidth=640 designheight=640 pad=(left=10px top=5);"
        "layout gridded / columns=2 columngutter=5;"
        "discretelegend \"_placeholder_\" / border=false;"
        "layout datapanel classvars=( Sex Age) / sortorder=(_cls_1=_InternalData _cls_2=AscendingFormatted ) "
        "rolename=(_cls_1=Sex _cls_2=Age ) sparse=false includeMissingClass=false panelNumber=_panelnumber_ "
        "cellHeightMin=2px cellWidthMin=2px start=TopLeft columns=2 rows=1 "
        "rowaxisopts=(linearopts=(viewmin=_yviewmin_));"
        "layout prototype / __QVPROC wallDisplay=(fill outline);"
        "BarChartParm Category=Region Response=Sales / Name=\"VBAR\";"
        "endlayout;"
        " Sidebar / align=right; ContinuousLegend \"HM\" / title=\"Count\" integer=true; EndSideBar;"
        "endlayout;"
        "layout gridded / rowgutter=5;DiscreteLegend \"VBAR\" / Location=Outside;endlayout;"
        "endlayout;"
        "layout datalattice columnvar=Sex rowvar=Age / panelNumber=_panelnumber_;"
        "layout prototype;ScatterPlot X=a Y=b;endlayout;endlayout;"
        "endgraph;end;";
    TemplateTree t = mustCompile(text);
    const Statement& g = *t.graph();
    const Value* pad = g.option("pad");
    ASSERT_NE(pad, nullptr);
    // A unit is split from its number: left=10px gives 10 with Px, while top=5 gives Unit::None
    // and not a default unit.
    const Value& left = findOption(pad->items, "left")->value;
    EXPECT_EQ(left.number, 10.0);
    EXPECT_EQ(left.unit, Unit::Px);
    EXPECT_EQ(findOption(pad->items, "top")->value.unit, Unit::None);

    const auto layouts = collect(g, Keyword::Layout);
    // In source order these are the outer gridded, the datapanel, its prototype, the legend
    // gridded, the datalattice and its prototype. The indexes below depend on that order.
    ASSERT_EQ(layouts.size(), 6u);
    EXPECT_EQ(layouts[0]->layoutKind, LayoutKind::Gridded);
    const Statement& panel = *layouts[1];
    EXPECT_EQ(panel.layoutKind, LayoutKind::DataPanel);
    EXPECT_EQ(panel.slashAt, 2u);  // kind and classvars stand before the slash
    const Value& classvars = *panel.option("classvars");
    ASSERT_EQ(classvars.items.size(), 2u);
    EXPECT_TRUE(classvars.items[1].value.isIdentifier("Age"));
    EXPECT_TRUE(panel.option("panelnumber")->dynamicRef);
    EXPECT_EQ(panel.option("cellHeightMin")->unit, Unit::Px);
    const Value& sort = *panel.option("sortorder");
    EXPECT_EQ(sort.items[0].name, "_cls_1");
    // Option names such as _cls_1 keep their spelling when read through name, while isIdentifier
    // compares the value _InternalData without regard to case.
    EXPECT_TRUE(sort.items[0].value.isIdentifier("_internaldata"));

    const Statement& proto = *layouts[2];
    EXPECT_EQ(proto.layoutKind, LayoutKind::Prototype);
    // Item 0 is the kind, prototype. Item 1 is the bare word after the slash, which stays a
    // positional item even though it stands among the options.
    EXPECT_TRUE(proto.items[1].value.isIdentifier("__QVPROC"));
    EXPECT_FALSE(proto.items[1].isOption());
    ASSERT_EQ(panel.children.size(), 2u);  // prototype, sidebar
    const Statement& side = panel.children[1];
    EXPECT_EQ(side.keyword, Keyword::Sidebar);
    // The block was opened as Sidebar and closed as EndSideBar. Matching ignores case, and the
    // closer's own spelling is kept.
    EXPECT_EQ(side.endKeywordText, "EndSideBar");
    ASSERT_EQ(side.children.size(), 1u);
    EXPECT_EQ(side.children[0].keyword, Keyword::ContinuousLegend);
    // For a string value, text holds the content without its quotes.
    EXPECT_EQ(side.children[0].positional(0)->text, "HM");

    EXPECT_EQ(layouts[4]->layoutKind, LayoutKind::DataLattice);
    EXPECT_TRUE(layouts[4]->option("columnvar")->isIdentifier("Sex"));
    // The second prototype is written without a slash, which must be told apart from a slash with
    // nothing after it.
    EXPECT_FALSE(layouts[5]->hasSlash());

    const auto legends = collect(g, Keyword::DiscreteLegend);
    ASSERT_EQ(legends.size(), 2u);
    EXPECT_EQ(legends[0]->positional(0)->text, "_placeholder_");
    // Ordinals run through the whole template and do not restart in each block: the two legends
    // sit in different gridded layouts. The ContinuousLegend between them has another keyword and
    // does not advance the count.
    EXPECT_EQ(legends[1]->ordinal, 2u);
}

// Covers lattice cells, inner margins, an inset made of nested gridded layouts, and an entry that
// mixes strings with rich text.
TEST(TemplateTree, LatticeWithInnerMarginAndInset) {
    const std::string text = inGraph(
        "layout lattice / columnweights=preferred rowweights=preferred columndatarange=union rowdatarange=union "
        "columns=3;"
        "discretelegend \"_placeholder_\" / border=false;"
        " Layout Overlay /  walldisplay=none yaxisopts=(display=none griddisplay=off displaySecondary=none);"
        "axistable x=Region value=_Mean1_Sales_ / labelPosition=min display=(label);endlayout;"
        "layout overlay;"
        "InnerMargin / align=top; BlockPlot X=Year Block=Phase / display=(fill outline);endinnermargin;"
        "innermargin / align=bottom opaque=true;axistable x=Region value=_FREQUENCY_;EndInnerMargin;"
        "Layout Gridded / Border=false autoAlign=(TopLeft TopRight BottomRight BottomLeft Bottom Top Right Left);"
        " Entry \"Summary\" / textattrs=GraphLabelText;"
        "Layout Gridded / columns=2 columngutter=5;"
        "Entry halign=left \"N\" / textattrs=GraphValueText;"
        "Entry halign=right \"x\" {sup 2} \"=12\" / textattrs=GraphValueText;"
        "endlayout;endlayout;"
        "endlayout;endlayout;");
    TemplateTree t = mustCompile(text);
    const Statement& g = *t.graph();
    ASSERT_EQ(g.children.size(), 1u);
    const Statement& lattice = g.children[0];
    EXPECT_EQ(lattice.layoutKind, LayoutKind::Lattice);
    EXPECT_EQ(lattice.option("columns")->number, 3.0);
    // The legend and the two overlays. Index 2 is therefore the overlay that holds the inner
    // margins and the inset.
    ASSERT_EQ(lattice.children.size(), 3u);
    const Statement& overlay = lattice.children[2];
    // Two inner margins and the gridded inset. Each margin block must end at its own
    // endinnermargin for the inset to be a sibling of them.
    ASSERT_EQ(overlay.children.size(), 3u);
    EXPECT_EQ(overlay.children[0].keyword, Keyword::InnerMargin);
    EXPECT_EQ(overlay.children[0].children[0].keyword, Keyword::BlockPlot);
    EXPECT_EQ(overlay.children[1].children[0].keyword, Keyword::AxisTable);
    // The first axistable is in the earlier overlay, so this one is number 2 although it is the
    // first in its own block.
    EXPECT_EQ(overlay.children[1].children[0].ordinal, 2u);

    const auto entries = collect(g, Keyword::Entry);
    ASSERT_EQ(entries.size(), 3u);
    const Statement& rich = *entries[2];
    // Four items precede the slash: halign=right, "x", {sup 2} and "=12". An option may stand
    // before the text, and the pieces keep their order.
    ASSERT_EQ(rich.slashAt, 4u);
    EXPECT_EQ(rich.items[0].name, "halign");
    EXPECT_EQ(rich.items[1].value.text, "x");
    EXPECT_EQ(rich.items[2].value.kind, ValueKind::RichText);
    // Rich text keeps its braces, unlike the strings on either side, which lose their quotes.
    EXPECT_EQ(rich.items[2].value.text, "{sup 2}");
    EXPECT_EQ(rich.items[3].value.text, "=12");
}

// Checks the map blocks with their entries, and the range notation, where a minus can be a sign, a
// separator or part of an exponent.
TEST(TemplateTree, AttributeMaps) {
    const std::string text = inGraph(
        "DiscreteAttrVar attrvar=A1_SEX var=SEX attrmap=\"__ATTRMAP__A1\";"
        "DiscreteAttrVar attrvar=__ATTRVAR1__ var=eval(sort('Sex'n, RETAIN=ALL)) attrmap=\"__ATTRMAP__\";"
        "DiscreteAttrMap name=\"__ATTRMAP__A1\" / discreteLegendEntryPolicy=attrmap ignoreCase=true;"
        "Value \"F\" / markerattrs=GraphData2( color=CXFF0000) lineattrs=( pattern=2 thickness=1);"
        "Value \" \" \".\" /;Value Other /;EndDiscreteAttrMap;"
        "RangeAttrVar attrvar=R1_Z var=Z attrmap=\"__RATTRMAP__R1\";"
        "RangeAttrMap name=\"__RATTRMAP__R1\";"
        "Range 0-10 / rangecolormodel=(CXFF0000 CX0000FF );"
        "Range 10<-<20 / rangeColor=red;"
        "Range min -max /;Range negmax <-max /;Range -5--1 /;Range 1e+06-2.5e+06 /;Range Other /;"
        "EndRangeAttrMap;"
        "layout overlay;ScatterPlot X=a Y=b / Group=A1_SEX;endlayout;");
    TemplateTree t = mustCompile(text);
    const Statement& g = *t.graph();
    const auto dmaps = collect(g, Keyword::DiscreteAttrMap);
    ASSERT_EQ(dmaps.size(), 1u);
    // Value entries for "F", for the pair of strings and for Other. EndDiscreteAttrMap closes the
    // block and is not counted.
    ASSERT_EQ(dmaps[0]->children.size(), 3u);
    const Statement& v1 = dmaps[0]->children[0];
    EXPECT_EQ(v1.keyword, Keyword::Value);
    EXPECT_EQ(v1.info().cls, StatementClass::MapEntry);
    const Value& marker = *v1.option("markerattrs");
    // A name followed by a parenthesised list is a Call: the name is in text and the overrides are
    // in items, where findOption can search them.
    EXPECT_EQ(marker.kind, ValueKind::Call);
    EXPECT_EQ(marker.text, "GraphData2");
    EXPECT_EQ(findOption(marker.items, "color")->value.kind, ValueKind::Colour);
    // The six hex digits after CX are read as one red-green-blue number, so CXFF0000 gives
    // 0xFF0000.
    EXPECT_EQ(findOption(marker.items, "color")->value.rgb, 0xFF0000u);
    // One entry may list several values before its slash. Here they are a blank and a dot, and the
    // dot stays a string because it is quoted.
    EXPECT_EQ(dmaps[0]->children[1].positionalCount(), 2u);
    EXPECT_EQ(dmaps[0]->children[1].positional(1)->text, ".");
    EXPECT_TRUE(dmaps[0]->children[2].positional(0)->isIdentifier("other"));

    const auto vars = collect(g, Keyword::DiscreteAttrVar);
    ASSERT_EQ(vars.size(), 2u);
    // The value is recognised as an expression although it contains a name literal, a comma and a
    // named argument.
    EXPECT_EQ(vars[1]->option("var")->kind, ValueKind::Eval);

    const auto ranges = collect(g, Keyword::Range);
    // Six true ranges and the catch-all Other. The table below covers the first six, and Other is
    // checked after the loop.
    ASSERT_EQ(ranges.size(), 7u);
    // Expected reading of one range: the kind and spelling of its low end, whether each end is
    // excluded, and the spelling of its high end.
    struct Expect {
        ValueKind low;
        std::string lowText;
        bool exLow, exHigh;
        std::string highText;
    };
    // In "10<-<20" the signs exclude both ends, and in "negmax <-max" just the low one. "-5--1"
    // reads as sign, separator, sign, giving -5 to -1. In "1e+06-2.5e+06" the plus signs belong to
    // the exponents and the minus separates. Blanks around the separator, as in "min -max", do not
    // split the range.
    const Expect want[] = {
        {ValueKind::Number, "0", false, false, "10"},        {ValueKind::Number, "10", true, true, "20"},
        {ValueKind::Identifier, "min", false, false, "max"}, {ValueKind::Identifier, "negmax", true, false, "max"},
        {ValueKind::Number, "-5", false, false, "-1"},       {ValueKind::Number, "1e+06", false, false, "2.5e+06"}};
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        const Value& r = *ranges[i]->positional(0);
        // A range keeps its low end in items[0] and its high end in items[1]. The kind is asserted
        // first because another kind need not have two items to index.
        ASSERT_EQ(r.kind, ValueKind::Range);
        EXPECT_EQ(r.items[0].value.kind, want[i].low);
        EXPECT_EQ(r.items[0].value.text, want[i].lowText);
        EXPECT_EQ(r.excludeLow, want[i].exLow);
        EXPECT_EQ(r.excludeHigh, want[i].exHigh);
        EXPECT_EQ(r.items[1].value.text, want[i].highText);
    }
    // The table compares spellings. These two lines check that the sign and the exponent also
    // reach the numeric value.
    EXPECT_EQ(ranges[4]->positional(0)->items[0].value.number, -5.0);
    EXPECT_EQ(ranges[5]->positional(0)->items[1].value.number, 2.5e6);
    // A lone word in a Range statement stays an identifier and is not turned into a range with one
    // end.
    EXPECT_TRUE(ranges[6]->positional(0)->isIdentifier("Other"));
    const Value& model = *ranges[0]->option("rangecolormodel");
    EXPECT_EQ(model.items.size(), 2u);
}

// Places drawing statements both inside the overlay and directly in the graph body, with point
// lists, repeated text attributes and two colour notations.
TEST(TemplateTree, AnnotationsAndPolygons) {
    const std::string text = inGraph(
        "layout overlay;ScatterPlot X=a Y=b;"
        " DrawRectangle X=10 Y=20 WIDTH=5 HEIGHT=3 / XSPACE=datavalue fillAttrs=( COLOR=red) outlineAttrs=( "
        "THICKNESS=2) "
        "DISPLAY=(FILL);"
        " BeginPolygon X=1 Y=2 / XSPACE=datavalue fillAttrs=GraphData1; Draw X=3 Y=4; Draw X=5 Y=2; EndPolygon;"
        "endlayout;"
        "DrawText  TEXTATTRS=( COLOR=red SIZE=12)  \"Peak\" TEXTATTRS=( WEIGHT=bold)  \"here\" / X=5 Y=10 "
        "XSPACE=datavalue backgroundAttrs=( COLOR=yellow transparency=0);"
        " DrawImage \"logo.png\" / X=50 Y=50 SIZEUNIT=percent URL=\"http://x/y?a=1\";"
        " BeginPolyline X=0 Y=0 / lineAttrs=( COLOR=#00FF80); Draw X=1 Y=1; EndPolyline;"
        " DrawLine X1=1 Y1=1 X2=2 Y2=\"B\" / LINECOLOR=GraphData3:color;");
    TemplateTree t = mustCompile(text);
    const Statement& g = *t.graph();
    // The overlay, DrawText, DrawImage, the polyline and DrawLine. The Draw points belong to their
    // polygon or polyline and do not appear at this level.
    ASSERT_EQ(g.children.size(), 5u);
    const Statement& overlay = g.children[0];
    ASSERT_EQ(overlay.children.size(), 3u);
    const Statement& poly = overlay.children[2];
    EXPECT_EQ(poly.keyword, Keyword::BeginPolygon);
    // The starting point X=1 Y=2 is held by BeginPolygon's own items, so only the two Draw
    // statements are children.
    ASSERT_EQ(poly.children.size(), 2u);
    EXPECT_EQ(poly.children[1].keyword, Keyword::Draw);
    EXPECT_EQ(poly.children[1].ordinal, 2u);
    EXPECT_EQ(poly.children[1].option("y")->number, 2.0);

    const Statement& text1 = g.children[1];
    EXPECT_EQ(text1.keyword, Keyword::DrawText);
    EXPECT_EQ(text1.info().cls, StatementClass::Draw);
    // Two attribute groups alternate with two strings before the slash. Their order is kept, so a
    // reader of the tree can tell which group stands before which piece of text.
    ASSERT_EQ(text1.slashAt, 4u);
    EXPECT_EQ(text1.items[0].name, "TEXTATTRS");
    EXPECT_EQ(text1.items[1].value.text, "Peak");
    // Of the two TEXTATTRS groups the later one is found.
    EXPECT_TRUE(findOption(text1.option("textattrs")->items, "WEIGHT") != nullptr);
    const Statement& image = g.children[2];
    EXPECT_EQ(image.positional(0)->text, "logo.png");
    // Slashes, the question mark and the equals sign inside a quoted string are plain text: they
    // neither start the option part nor begin another option.
    EXPECT_EQ(image.option("url")->text, "http://x/y?a=1");
    const Statement& line = g.children[3];
    const Value& colour = findOption(line.option("lineattrs")->items, "color")->value;
    EXPECT_EQ(colour.kind, ValueKind::Colour);
    // #00FF80 is read the same way as the CX form, giving 0x00FF80 in rgb.
    EXPECT_EQ(colour.rgb, 0x00FF80u);
    EXPECT_EQ(g.children[4].option("linecolor")->kind, ValueKind::StyleRef);
}

// Plot statements with parameter calls such as kernel(...) and normal(...), and eval expressions
// checked down to the shape of their trees. The dynamics come in through the header argument of
// inGraph.
TEST(TemplateTree, FitPlotsDensityAndExpressions) {
    const std::string text = inGraph(
        "layout overlay;"
        "ModelBand \"N1\" /  display=(outline) OutLineAttrs=GraphPredictionLimits Name=\"MODELBAND\" "
        "LegendLabel=\"95% T33\";"
        "ScatterPlot X=Height Y=Weight / primary=true Freq=eval(ifn(w>0,f,.)) rolename=( _tipvar1_=  Name) "
        "tip=( _tipvar1_) tipformat=( _tipvar1_=6.1) datalabelformat=dollar10.2;"
        "RegressionPlot X=Height Y=Weight / NAME=\"REG\" clm=\"N2\" cli=\"N1\" "
        "Group=eval(sort('Sex'n, RETAIN=ALL)) Lineattrs=GraphData1(thickness=GraphFit:lineThickness);"
        "ScatterPlot X=Height Y=Weight / markerattrs=( Symbol=circle Size=5px) Weight=eval(a + b * c > 2 and not d = 1 "
        "or e ^= _binwidth_);"
        "Histogram Height / dataTransparency=1 binaxis=false nbins=_nbins_ binstart=_binstart_ scale=percent;"
        "DensityPlot Height / kernel( c=0.5 weightFunction=normal) legendlabel=\"Kernel, c=0.5\";"
        "DensityPlot Height / normal( mu=-5 sigma=2) outlineattrs=GraphFit (color=CX000000 pattern=2);"
        "endlayout;",
        "dynamic _nbins_ _binstart_ _binwidth_;");
    TemplateTree t = mustCompile(text);
    const Statement& overlay = t.graph()->children[0];
    // The model band, a scatter plot, the regression plot, a second scatter plot, the histogram
    // and two density plots. The indexes used below follow this order.
    ASSERT_EQ(overlay.children.size(), 7u);
    const Statement& sc1 = overlay.children[1];
    const Statement& sc2 = overlay.children[3];
    // The regression plot between the two scatter plots has its own count, so the second scatter
    // plot is number 2 and not 3.
    EXPECT_EQ(sc1.ordinal, 1u);
    EXPECT_EQ(sc2.ordinal, 2u);
    EXPECT_EQ(overlay.children[6].ordinal, 2u);  // second DensityPlot

    // Freq=eval(ifn(w>0,f,.))
    const Value& freq = *sc1.option("freq");
    ASSERT_EQ(freq.kind, ValueKind::Eval);
    const Expr& ifn = *freq.expression();
    ASSERT_EQ(ifn.kind, ExprKind::Call);
    EXPECT_EQ(ifn.text, "ifn");
    ASSERT_EQ(ifn.args.size(), 3u);
    // The first argument, w>0, is a Binary node whose args hold the left and right operands in
    // that order.
    EXPECT_EQ(ifn.args[0].kind, ExprKind::Binary);
    EXPECT_EQ(ifn.args[0].op, ExprOp::Gt);
    EXPECT_EQ(ifn.args[0].args[0].text, "w");
    EXPECT_EQ(ifn.args[0].args[1].number, 0.0);
    // Inside an expression a bare name is a column, and a lone dot is the missing value, not an
    // unfinished number.
    EXPECT_EQ(ifn.args[1].kind, ExprKind::Column);
    EXPECT_EQ(ifn.args[2].kind, ExprKind::Missing);
    // Blanks after the equals sign do not separate an option from its value: "_tipvar1_=  Name" is
    // one item.
    EXPECT_EQ(findOption(sc1.option("rolename")->items, "_tipvar1_")->value.text, "Name");
    EXPECT_EQ(findOption(sc1.option("tipformat")->items, "_tipvar1_")->value.text, "6.1");
    // A word with a width and decimals, dollar10.2, is taken whole as a format instead of as a
    // name followed by a number.
    EXPECT_EQ(sc1.option("datalabelformat")->kind, ValueKind::Format);

    // Group=eval(sort('Sex'n, RETAIN=ALL))
    const Statement& reg = overlay.children[2];
    const Expr& sort = *reg.option("group")->expression();
    EXPECT_EQ(sort.text, "sort");
    ASSERT_EQ(sort.args.size(), 2u);
    // nameLiteral records that the column was written as 'Sex'n, while text holds the bare name
    // Sex.
    EXPECT_TRUE(sort.args[0].nameLiteral);
    EXPECT_EQ(sort.args[0].text, "Sex");
    EXPECT_EQ(sort.args[1].kind, ExprKind::NamedArg);
    // A named argument keeps its name in text and its value as args[0], so RETAIN=ALL is a node
    // with one child.
    EXPECT_EQ(sort.args[1].text, "RETAIN");
    EXPECT_EQ(sort.args[1].args[0].text, "ALL");
    const Value& line = *reg.option("lineattrs");
    EXPECT_EQ(line.kind, ValueKind::Call);
    EXPECT_EQ(findOption(line.items, "thickness")->value.kind, ValueKind::StyleRef);

    // Precedence: ((a + (b*c)) > 2 and not (d = 1)) or (e ^= _binwidth_)
    const Expr& w = *sc2.option("weight")->expression();
    // "or" binds most loosely, so it is the root: its left side is the whole "and" part and its
    // right side is the last comparison.
    ASSERT_EQ(w.op, ExprOp::Or);
    const Expr& conj = w.args[0];
    ASSERT_EQ(conj.op, ExprOp::And);
    EXPECT_EQ(conj.args[0].op, ExprOp::Gt);
    // The left side of "> 2" is a sum, and its second operand is the product b * c, so
    // multiplication binds tighter than addition and addition tighter than comparison.
    EXPECT_EQ(conj.args[0].args[0].op, ExprOp::Add);
    EXPECT_EQ(conj.args[0].args[0].args[1].op, ExprOp::Mul);
    // "not" applies to the whole comparison d = 1. If it bound tighter than "=", the root of this
    // branch would be Eq and not Not.
    EXPECT_EQ(conj.args[1].op, ExprOp::Not);
    EXPECT_EQ(conj.args[1].args[0].op, ExprOp::Eq);
    EXPECT_EQ(w.args[1].op, ExprOp::Ne);
    // Names in an expression are matched against the declared dynamics as well, so _binwidth_ from
    // the header is flagged instead of being just a column.
    EXPECT_TRUE(w.args[1].args[1].dynamicRef);
    EXPECT_EQ(findOption(sc2.option("markerattrs")->items, "size")->value.unit, Unit::Px);

    const Statement& hist = overlay.children[4];
    EXPECT_TRUE(hist.positional(0)->isIdentifier("Height"));
    EXPECT_TRUE(hist.option("nbins")->dynamicRef);
    const Statement& kernel = overlay.children[5];
    // Positionals are counted across the slash: Height stands before it and kernel(...) after it.
    // legendlabel has a name and is not counted.
    ASSERT_EQ(kernel.positionalCount(), 2u);
    EXPECT_EQ(kernel.positional(1)->kind, ValueKind::Call);
    EXPECT_EQ(kernel.positional(1)->text, "kernel");
    EXPECT_EQ(findOption(kernel.positional(1)->items, "c")->value.number, 0.5);
    const Statement& normal = overlay.children[6];
    // A minus directly after the equals sign is a sign, so mu=-5 is one number.
    EXPECT_EQ(findOption(normal.positional(1)->items, "mu")->value.number, -5.0);
    const Value& outline = *normal.option("outlineattrs");  // element, blank, overrides
    EXPECT_EQ(outline.kind, ValueKind::Call);
    EXPECT_EQ(outline.text, "GraphFit");
    // The blank in "GraphFit (color=... pattern=2)" does not detach the list: both overrides
    // belong to the call.
    EXPECT_EQ(outline.items.size(), 2u);
}

// Runs one table of value spellings through the same statement and compares the kind, and where it
// applies the text, number and unit.
TEST(TemplateTree, ValueForms) {
    // An empty valueText means the text is not compared. The number and unit columns count only
    // for rows of kind Number and are filler elsewhere.
    struct Case {
        std::string text;
        ValueKind kind;
        std::string valueText;
        double number;
        Unit unit;
    };
    // For numbers the text keeps the sign and spelling but drops the unit: 9px gives "9", 9 and
    // Px. Units ignore case, and pct and % remain distinct. Doubled quotes collapse to one, as in
    // 'O''Hara'n. In the nested rich text, the brace inside '}'x is quoted and does not end the
    // group. The unbalanced brace inside a string is just text.
    const Case cases[] = {
        {"12", ValueKind::Number, "12", 12, Unit::None},
        {"-0.5", ValueKind::Number, "-0.5", -0.5, Unit::None},
        {"+3", ValueKind::Number, "+3", 3, Unit::None},
        {".25", ValueKind::Number, ".25", 0.25, Unit::None},
        {"1e-05", ValueKind::Number, "1e-05", 1e-05, Unit::None},
        {"9px", ValueKind::Number, "9", 9, Unit::Px},
        {"2IN", ValueKind::Number, "2", 2, Unit::In},
        {"1.5cm", ValueKind::Number, "1.5", 1.5, Unit::Cm},
        {"3mm", ValueKind::Number, "3", 3, Unit::Mm},
        {"10pt", ValueKind::Number, "10", 10, Unit::Pt},
        {"1pct", ValueKind::Number, "1", 1, Unit::Pct},
        {"5%", ValueKind::Number, "5", 5, Unit::Percent},
        {".", ValueKind::Missing, "", 0, Unit::None},
        {"\"a \"\"b\"\" c\"", ValueKind::String, "a \"b\" c", 0, Unit::None},
        {"' '", ValueKind::String, " ", 0, Unit::None},
        {"'03b1'x", ValueKind::HexString, "03b1", 0, Unit::None},
        {"'O''Hara'n", ValueKind::NameLiteral, "O'Hara", 0, Unit::None},
        {"Weight", ValueKind::Identifier, "Weight", 0, Unit::None},
        {"GraphFit:lineThickness", ValueKind::StyleRef, "GraphFit", 0, Unit::None},
        {"date9.", ValueKind::Format, "date9.", 0, Unit::None},
        {"$CHAR8.", ValueKind::Format, "$CHAR8.", 0, Unit::None},
        {"dollar10.2", ValueKind::Format, "dollar10.2", 0, Unit::None},
        {"CX0A0B0C", ValueKind::Colour, "CX0A0B0C", 0, Unit::None},
        {"cxffffff", ValueKind::Colour, "cxffffff", 0, Unit::None},
        {"CX0A0B0", ValueKind::Identifier, "CX0A0B0", 0, Unit::None},  // too short: a name
        {"#1a2B3c", ValueKind::Colour, "#1a2B3c", 0, Unit::None},
        {"{unicode '0022'x}", ValueKind::RichText, "{unicode '0022'x}", 0, Unit::None},
        {"(*ESC*){unicode alpha}", ValueKind::RichText, "(*ESC*){unicode alpha}", 0, Unit::None},
        {"{sub {unicode '}'x}}", ValueKind::RichText, "{sub {unicode '}'x}}", 0, Unit::None},
        {"\"(*ESC*){unicode '0025'x} of {x\"", ValueKind::String, "(*ESC*){unicode '0025'x} of {x", 0, Unit::None},
        {"(a b=1 (c))", ValueKind::List, "", 0, Unit::None},
        {"()", ValueKind::List, "", 0, Unit::None},
        {"normal()", ValueKind::Call, "normal", 0, Unit::None},
        {"f(1, 2)", ValueKind::Call, "f", 0, Unit::None},
        {"MIN-10", ValueKind::Range, "", 0, Unit::None},
        {"20-MAX", ValueKind::Range, "", 0, Unit::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The value is put where an option value may stand, between "v=" and the semicolon, so its
        // end must be found correctly for the statement to compile.
        TemplateTree t = mustCompile(inGraph("layout overlay;TextPlot v=" + c.text + ";endlayout;"));
        const Statement* g = t.graph();
        // mustCompile returns an empty tree when compilation fails, so the graph is checked before
        // it is followed. A failing ASSERT leaves the test function, and the remaining cases then
        // do not run.
        ASSERT_NE(g, nullptr);
        const Value* v = g->children[0].children[0].option("V");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->kind, c.kind);
        if (!c.valueText.empty()) {
            EXPECT_EQ(v->text, c.valueText);
        }
        if (c.kind == ValueKind::Number) {
            // Compared exactly, not within a tolerance: a spelling such as 1e-05 must give the
            // same double as the C++ literal in the table.
            EXPECT_EQ(v->number, c.number);
            EXPECT_EQ(v->unit, c.unit);
        }
    }
}

// Inside a list a blank followed by a minus starts a new number, while a minus joined to both
// neighbours makes a range. The first list and the includeRanges list show the two readings.
TEST(TemplateTree, ListsWithNegativeNumbersAreNotRanges) {
    TemplateTree t =
        mustCompile(inGraph("layout overlay / yaxisopts=(linearopts=(tickvaluelist=( -1 -0.5 0 0.5 ) viewmin=-1)) "
                            "xaxisopts=(linearopts=(includeRanges=(MIN-10 20-MAX )));endlayout;"));
    const Statement& overlay = t.graph()->children[0];
    const Value& lin = findOption(overlay.option("yaxisopts")->items, "linearopts")->value;
    const Value& ticks = findOption(lin.items, "tickvaluelist")->value;
    // "-1 -0.5 0 0.5" is four numbers. Reading the second minus as a separator would join the
    // first two into one range and leave three items.
    ASSERT_EQ(ticks.items.size(), 4u);
    EXPECT_EQ(ticks.items[0].value.number, -1.0);
    EXPECT_EQ(ticks.items[1].value.number, -0.5);
    const Value& inc =
        findOption(findOption(overlay.option("xaxisopts")->items, "linearopts")->value.items, "includeranges")->value;
    ASSERT_EQ(inc.items.size(), 2u);
    EXPECT_EQ(inc.items[0].value.kind, ValueKind::Range);
    EXPECT_TRUE(inc.items[0].value.items[0].value.isIdentifier("min"));
    // The minus in MIN-10 is the separator, so the high end is plus 10.
    EXPECT_EQ(inc.items[0].value.items[1].value.number, 10.0);
    EXPECT_TRUE(inc.items[1].value.items[1].value.isIdentifier("max"));
}

// Words such as Value, Entry, end and layout are keywords at the start of a statement. After a
// plot keyword they are ordinary variable names.
TEST(TemplateTree, VariablesNamedLikeKeywordsAreValues) {
    TemplateTree t = mustCompile(
        inGraph("layout overlay;Histogram Value / binaxis=false;DensityPlot Entry Freq=f / normal();FringePlot end;"
                "Histogram layout;endlayout;"));
    const Statement& overlay = t.graph()->children[0];
    // Four plots prove that "FringePlot end;" closed nothing and "Histogram layout;" opened
    // nothing. Either mistake would change the nesting or fail to compile.
    ASSERT_EQ(overlay.children.size(), 4u);
    EXPECT_TRUE(overlay.children[0].positional(0)->isIdentifier("Value"));
    EXPECT_TRUE(overlay.children[1].positional(0)->isIdentifier("Entry"));
    EXPECT_TRUE(overlay.children[2].positional(0)->isIdentifier("end"));
    EXPECT_TRUE(overlay.children[3].positional(0)->isIdentifier("layout"));
}

TEST(TemplateTree, OptionLookupIsCaseBlindAndLastWins) {
    TemplateTree t = mustCompile(inGraph(
        "layout overlay;SeriesPlot X=a Y=b Name=\"first\" / name=\"second\" lineattrs=(thickness=1 THICKNESS=2) "
        "UnknownOption=(whatever 1);endlayout;"));
    const Statement& s = t.graph()->children[0].children[0];
    // Name is given once before the slash and once after it. Lookup treats both sides as one
    // sequence and returns the last match.
    EXPECT_EQ(s.option("NAME")->text, "second");
    // The same rule holds inside a nested list: of thickness=1 and THICKNESS=2 the later value is
    // found.
    EXPECT_EQ(findOption(s.option("LineAttrs")->items, "thickness")->value.number, 2.0);
    EXPECT_NE(s.option("unknownoption"), nullptr);  // kept, not rejected
    EXPECT_EQ(s.option("absent"), nullptr);
    // X, Y, both names, lineattrs and UnknownOption. Last-wins is a rule of the lookup and removes
    // nothing from the stored items.
    EXPECT_EQ(s.items.size(), 6u);  // repeated options are all kept, in order
}

// Uses all-capital and all-small keywords together: recognition gives the same Keyword values,
// while the name and keyword texts keep what was written.
TEST(TemplateTree, KeywordsAreCaseBlindAndSpellingIsKept) {
    TemplateTree t =
        mustCompile("DEFINE STATGRAPH Up;BEGINGRAPH;LAYOUT OVERLAY;scatterplot x=a y=b;ENDLAYOUT;ENDGRAPH;END;");
    EXPECT_EQ(t.name, "Up");
    const Statement& overlay = t.graph()->children[0];
    EXPECT_EQ(overlay.layoutKind, LayoutKind::Overlay);
    EXPECT_EQ(overlay.children[0].keyword, Keyword::ScatterPlot);
    EXPECT_EQ(overlay.children[0].keywordText, "scatterplot");
    EXPECT_EQ(overlay.endKeywordText, "ENDLAYOUT");
}

// Spreads one template over several lines to check that line and column point at the first
// character of each statement's keyword, counted from 1.
TEST(TemplateTree, LineBreaksAndPositions) {
    const std::string text =
        "define statgraph qvplot;\n"
        "begingraph / collation=binary;\n"
        "layout lattice / columns=1;\n"
        "   layout overlay;\r\n"
        "      ScatterPlot X=Height\n"
        "         Y=Weight;\n"
        "   endlayout;\n"
        "endlayout;\n"
        "endgraph;\n"
        "end;\n";
    TemplateTree t = mustCompile(text);
    const Statement& lattice = t.graph()->children[0];
    EXPECT_EQ(lattice.line, 3u);
    EXPECT_EQ(lattice.column, 1u);
    const Statement& overlay = lattice.children[0];
    EXPECT_EQ(overlay.line, 4u);
    // Three blanks come before the keyword, so the column is 4.
    EXPECT_EQ(overlay.column, 4u);
    const Statement& sc = overlay.children[0];
    EXPECT_EQ(sc.line, 5u);
    EXPECT_EQ(sc.column, 7u);
    // The statement continues on the next line: a line break is mere spacing, and the semicolon
    // alone ends the statement.
    EXPECT_TRUE(sc.option("y")->isIdentifier("Weight"));
}

// A define block with no begingraph is valid. graph() then returns null, so callers must check it
// before use, while the dynamics are still collected.
TEST(TemplateTree, TemplateWithoutGraphBody) {
    TemplateTree t = mustCompile("define statgraph empty;dynamic a;end;");
    EXPECT_EQ(t.graph(), nullptr);
    EXPECT_EQ(t.dynamics.size(), 1u);
}

// An empty statement (a lone ";") does nothing wherever a statement may stand: the tree is the
// one without it, so a legend grid whose legend row holds only ";" has only its panel layout.
TEST(TemplateTree, EmptyStatementsDoNothing) {
    const std::string plot = "layout overlay;ScatterPlot X=a Y=b;endlayout;";
    // The gridded layout is left open on purpose, so that each use can add, or leave out, a lone
    // semicolon before its own endlayout.
    const std::string grid = "layout gridded / rowgutter=5;" + plot;
    // Each pair is the text with empty statements and the same text without them. Together they
    // cover the end of a block, several in a row, the gaps around the header statements, and the
    // very start before define.
    const std::pair<std::string, std::string> cases[] = {
        {inGraph(grid + ";endlayout;"), inGraph(grid + "endlayout;")},
        {inGraph("layout overlay;ScatterPlot X=a Y=b; ;;endlayout;"), inGraph(plot)},
        {"define statgraph t;;dynamic a;;begingraph;;" + plot + "endgraph;;end;", "define statgraph t;dynamic a;begingraph;" + plot + "endgraph;end;"},
        {";define statgraph t;begingraph;" + plot + "endgraph;end;", inGraph(plot)},
    };
    for (const auto& [withEmpty, without] : cases) {
        const TemplateTree a = mustCompile(withEmpty);
        const TemplateTree b = mustCompile(without);
        // The extra semicolons shift later columns, so this comparison leaves positions out. It
        // does compare ordinals and slash indexes, which empty statements must not change.
        EXPECT_TRUE(sameStatement(a.define, b.define)) << withEmpty;
        EXPECT_EQ(toText(a.define), toText(b.define)) << withEmpty;
    }
}

// The second statement repeats both names in the other case and adds c. The result keeps A and b
// as first written, then c.
TEST(TemplateTree, RepeatedDynamicDeclaredOnce) {
    TemplateTree t = mustCompile("define statgraph d;dynamic A b;dynamic a B c;begingraph;endgraph;end;");
    EXPECT_EQ(t.dynamics, (std::vector<std::string>{"A", "b", "c"}));
}

// Checks each vocabulary entry against the lookup functions, so an entry added with a duplicate
// name or without its closing keyword fails here.
TEST(TemplateTree, VocabularyTableIsConsistent) {
    for (const KeywordInfo& k : keywordTable()) {
        SCOPED_TRACE(std::string(k.name));
        // Addresses are compared, not contents: the lookup must return this very entry. Two
        // entries with the same name would fail, since one lookup can return just one of them.
        EXPECT_EQ(findKeyword(k.name), &k);
        EXPECT_EQ(&keywordInfo(k.keyword), &k);
        // An entry may open a block, close one, or do neither, but not both.
        EXPECT_FALSE(k.opens != Block::None && k.closes != Block::None);
        if (k.opens != Block::None) {
            // The closing name for a block must itself be a known keyword, and that keyword must
            // close the same kind of block it was looked up for.
            const KeywordInfo* closer = findKeyword(closerName(k.opens));
            ASSERT_NE(closer, nullptr);
            EXPECT_EQ(closer->closes, k.opens);
        }
    }
    EXPECT_EQ(findKeyword("SCATTERPLOT")->keyword, Keyword::ScatterPlot);
    // The start of a keyword does not match it: "scatter" is unknown although ScatterPlot exists.
    EXPECT_EQ(findKeyword("scatter"), nullptr);
}

// Builds a long flat overlay to check that counting, dynamics and positions still hold at the
// hundred-thousandth plot.
TEST(TemplateTree, LargeTemplateCompiles) {
    constexpr int kPlots = 100000;
    std::string text = "define statgraph big;dynamic _nbins_;begingraph / collation=binary;layout overlay;";
    // A generated plot takes at most 88 characters with five-digit numbers, so 96 for each also
    // leaves room for the header and closers, and the string need not be moved while it grows. The
    // cast comes first so the product is computed as size_t.
    text.reserve(static_cast<std::size_t>(kPlots) * 96);
    for (int i = 0; i < kPlots; ++i) {
        text += "ScatterPlot X=x";
        text += std::to_string(i);
        text += " Y=y / name=\"p";
        text += std::to_string(i);
        text += "\" markerattrs=GraphData1(size=5px) nbins=_nbins_;";
    }
    text += "endlayout;endgraph;end;";
    TemplateTree t = mustCompile(text);
    const Statement& overlay = t.graph()->children[0];
    ASSERT_EQ(overlay.children.size(), static_cast<std::size_t>(kPlots));
    const Statement& last = overlay.children.back();
    EXPECT_EQ(last.ordinal, static_cast<std::uint32_t>(kPlots));
    // Numbering in the names starts at 0 and ordinals start at 1, so the last plot is p99999 with
    // ordinal 100000.
    EXPECT_EQ(last.option("name")->text, "p" + std::to_string(kPlots - 1));
    EXPECT_TRUE(last.option("nbins")->dynamicRef);
    // rfind gives the start of the last plot. There is no line break in the text, so its column
    // runs to several million and must not be cut to a narrower type.
    EXPECT_EQ(last.column, text.rfind("ScatterPlot") + 1);
}

}  // namespace
}  // namespace tmpltest

namespace tmpltest {
namespace {

// Drawing statements of lines, arrows and texts that hold only plain values are held as rows of
// the statement of that form before them: the block keeps one statement for the run, the rows
// keep their numbers, words, text, place in the source and rank, and the template text of the
// tree compiles to the same rows. Off, every statement stands on its own.
TEST(TemplateTree, PlainDrawingStatementsAreRowsOfTheOneBefore) {
    // The first run has two lines, an arrow and a text; the rectangle interrupts it, and a line
    // and a text form a second run. Different drawing keywords may share one run, as long as each
    // statement holds plain values.
    const std::string text = inGraph(
        "layout overlay;ScatterPlot X=a Y=b;"
        "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=wallpercent Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=wallpercent;"
        "DrawLine X1=5 Y1=6 X2=7 Y2=8 / X1SPACE=graphpixel Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=wallpercent;"
        "DrawArrow X1=-1.5 Y1=2e3 X2=0 Y2=0 / x1space=graphpercent y1space=graphpercent x2space=graphpercent y2space=graphpercent;"
        "DrawText \"a \"\"b\"\"\" / X=10 Y=20 XSPACE=layoutpercent YSPACE=layoutpercent ROTATE=45 ANCHOR=left;"
        "DrawRectangle X=1 Y=1 WIDTH=2 HEIGHT=2;"
        "DrawLine X1=9 Y1=9 X2=9 Y2=9 / X1SPACE=wallpercent Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=wallpercent;"
        "DrawText 'one' / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent;"
        "endlayout;");
    TemplateTree t = mustCompile(text);
    const Statement& overlay = t.graph()->children[0];
    ASSERT_EQ(overlay.children.size(), 4u);  // the plot, a line with its rows, the rectangle, a line with its row
    const Statement& first = overlay.children[1];
    EXPECT_EQ(first.keyword, Keyword::DrawLine);
    EXPECT_EQ(first.ordinal, 1u);
    // drawRows is unset on a statement that carries no rows, so it is tested before it is
    // followed.
    ASSERT_TRUE(first.drawRows);
    const DrawRows& rows = *first.drawRows;
    ASSERT_EQ(rows.rows.size(), 3u);
    EXPECT_EQ(rows.rows[0].keyword, Keyword::DrawLine);
    EXPECT_EQ(rows.rows[0].ordinal, 2u);
    // For lines and arrows the numbers stand in the order X1, Y1, X2, Y2, so index 3 is Y2=8.
    EXPECT_EQ(rows.rows[0].numbers[3], 8.0);
    // A row does not hold its words as text. They are looked up through the DrawRows that owns the
    // row, in the order X1SPACE, Y1SPACE, X2SPACE, Y2SPACE.
    EXPECT_EQ(rows.word(rows.rows[0].words[0]), "graphpixel");
    EXPECT_EQ(rows.word(rows.rows[0].words[1]), "wallpercent");
    EXPECT_EQ(rows.rows[1].keyword, Keyword::DrawArrow);
    EXPECT_EQ(rows.rows[1].numbers[0], -1.5);
    EXPECT_EQ(rows.rows[1].numbers[1], 2000.0);
    EXPECT_EQ(rows.word(rows.rows[1].words[3]), "graphpercent");
    const DrawRow& label = rows.rows[2];
    EXPECT_EQ(label.keyword, Keyword::DrawText);
    // The text is returned with doubled quotes already reduced, so "a ""b""" in the template reads
    // as a "b".
    EXPECT_EQ(rows.textOf(label), "a \"b\"");
    // ROTATE is optional, so a flag records its presence, and its value goes in the number slot
    // after X and Y. ANCHOR likewise follows the two space words, at index 2.
    EXPECT_TRUE(label.hasRotate);
    EXPECT_EQ(label.numbers[2], 45.0);
    EXPECT_EQ(rows.word(label.words[2]), "left");
    // offset is the row's position in the source text, counted from 0, and points at the first
    // letter of its keyword.
    EXPECT_EQ(text.substr(label.offset, 8), "DrawText");
    EXPECT_EQ(overlay.children[2].keyword, Keyword::DrawRectangle);
    const Statement& after = overlay.children[3];
    // This is the third DrawLine although only two stand as statements here: the one stored as a
    // row was counted too.
    EXPECT_EQ(after.ordinal, 3u);
    ASSERT_TRUE(after.drawRows);
    ASSERT_EQ(after.drawRows->rows.size(), 1u);
    // The kind of quote is kept, since the single-quoted 'one' would otherwise be
    // indistinguishable from a double-quoted text.
    EXPECT_EQ(after.drawRows->rows[0].quote, '\'');
    EXPECT_EQ(after.drawRows->rows[0].ordinal, 2u);

    // The template text of the tree holds every row, and compiles to the same rows.
    const std::string again = toText(t);
    TemplateTree u = mustCompile(again);
    const Statement& overlay2 = u.graph()->children[0];
    ASSERT_EQ(overlay2.children.size(), 4u);
    ASSERT_TRUE(overlay2.children[1].drawRows);
    // Writing the recompiled tree gives the same text again, so one pass through the writer and
    // compiler already reaches a stable form.
    EXPECT_EQ(toText(u), again);
    for (std::size_t k = 0; k < 3; ++k) {
        const DrawRow& a = rows.rows[k];
        const DrawRow& b = overlay2.children[1].drawRows->rows[k];
        EXPECT_EQ(a.keyword, b.keyword) << k;
        for (int n = 0; n < 4; ++n) EXPECT_EQ(a.numbers[n], b.numbers[n]) << k;
        // Words are compared as text, each through its own DrawRows, because the stored values in
        // words have a meaning only together with their owner.
        for (int w = 0; w < 4; ++w) EXPECT_EQ(rows.word(a.words[w]), overlay2.children[1].drawRows->word(b.words[w])) << k;
    }

    // The switch affects compilations after it, not trees already built. It is set back right
    // after the one compile and before the checks, so a failing ASSERT cannot leave it off for
    // later tests.
    setCompactDrawRows(false);
    TemplateTree each = mustCompile(text);
    setCompactDrawRows(true);
    const Statement& overlay3 = each.graph()->children[0];
    // All eight statements are children again, against four with rows on.
    ASSERT_EQ(overlay3.children.size(), 8u);
    for (const Statement& s : overlay3.children) EXPECT_FALSE(s.drawRows);
    // The second line has ordinal 2 here as well, the same number it had as a row.
    EXPECT_EQ(overlay3.children[2].ordinal, 2u);
}

// Statements that hold anything but the plain values of their form stay statements of their
// own, and so does a row's next one (it follows no statement of the form).
TEST(TemplateTree, DrawingStatementsOfOtherFormsStandAlone) {
    // A line in the plain form: four bare numbers and all four space words. Two of these in
    // succession would become one statement with one row.
    const std::string line = "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=wallpercent Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=wallpercent;";
    // Each entry departs from the plain form: a unit on a number, the datavalue space, a space
    // option left out, a repeated or extra option, a missing or quoted value, a dynamic in place
    // of a word, a second string, attributes before the text, a quoted anchor, or a rectangle,
    // which has no row form.
    const char* others[] = {
        "DrawLine X1=1px Y1=2 X2=3 Y2=4 / X1SPACE=wallpercent Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=wallpercent;",
        "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=datavalue Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=wallpercent;",
        "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=wallpercent Y1SPACE=wallpercent X2SPACE=wallpercent;",
        "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=wallpercent Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=wallpercent X1=2;",
        "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=wallpercent Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=wallpercent LAYER=back;",
        "DrawLine X1=1 Y1=2 X2=3 Y2=. / X1SPACE=wallpercent Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=wallpercent;",
        "DrawLine X1=1 Y1=2 X2=3 Y2=\"B\" / X1SPACE=wallpercent Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=wallpercent;",
        "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=wallpercent Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=dyn;",
        "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=wallpercent Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=wallpercent lineAttrs=(color=red);",
        "DrawArrow X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=wallpercent Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=wallpercent ARROWHEADDIRECTION=both;",
        "DrawText \"a\" \"b\" / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent;",
        "DrawText TEXTATTRS=(SIZE=12) \"a\" / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent;",
        "DrawText \"a\" / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent ANCHOR=\"left\";",
        "DrawText \"a\" / X=1 Y=2 XSPACE=wallpercent;",
        "DrawText \"a\" / X=1 Y=2 DRAWSPACE=wallpercent;",
        "DrawRectangle X=1 Y=1 WIDTH=2 HEIGHT=2;",
    };
    for (const char* other : others) {
        SCOPED_TRACE(other);
        // The odd statement stands between two plain lines, so the test sees both whether it joins
        // the line before it and whether the line after it joins it. dyn is declared so that
        // Y2SPACE=dyn is a dynamic reference.
        const std::string text = "define statgraph g;dynamic dyn;begingraph;layout overlay;" + line + other + line + "endlayout;endgraph;end;";
        TemplateTree t = mustCompile(text);
        const Statement& overlay = t.graph()->children[0];
        // Had the odd statement become a row of the first line, or the last line a row of either
        // one, fewer than three children would remain.
        ASSERT_EQ(overlay.children.size(), 3u);
        EXPECT_FALSE(overlay.children[0].drawRows);
        EXPECT_FALSE(overlay.children[1].drawRows);
        EXPECT_FALSE(overlay.children[2].drawRows);
    }
}

}  // namespace
}  // namespace tmpltest
