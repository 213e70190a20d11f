// QVPANEL steps end to end through the in-process runner: each program gives its exact
// template, return code and messages, and the render records show the panels of every page.
#include <gtest/gtest.h>

#include <cairo.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <unistd.h>

#include "minihost/data/data_sets.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "host/page_layout.h"
#include "panel/qvpanl_driver.h"
#include "panel/qvpanl_entry.h"
#include "panel_steps.h"

namespace {

using nlohmann::json;

using minihost::RunResult;
using minihost::StepResult;
using qvpanel_e2e::ids;
using qvpanel_e2e::objectsLeft;
using qvpanel_e2e::MessageId;
using qvpanel_e2e::runProgram;

namespace fs = std::filesystem;

// The head of a data panel over one class variable with no options.
std::string panelHead(const std::string& classVar) {
    // The text stops after start=TopLeft and leaves out the columns= and rows= options, because
    // panelTemplate appends the page grid from its own field. A case that sets PANELBY options
    // affecting the head, such as SORT= or MISSING, has to spell out its whole head instead of
    // calling this function.
    return "layout datapanel classvars=( " + classVar +
           ") / sparse=false includeMissingClass=false rowDataRange=unionall columnDataRange=unionall"
           " panelNumber=_panelnumber_ cellHeightMin=2px cellWidthMin=2px start=TopLeft";
}

// Text that every exact template starts with. It ends just before begingraph, so panelTemplate can
// only describe steps that declare no further dynamics. A step whose title depends on the BY group
// has "dynamic TITLE1;" between these two parts, which is why the BY group test searches for
// fragments and does not build a whole template.
constexpr const char* kHeader =
    "define statgraph qvpanel;dynamic _xviewmin_ _xviewmax_ _yviewmin_ _yviewmax_;"
    "dynamic _x2viewmin_ _x2viewmax_ _y2viewmin_ _y2viewmax_;dynamic _panelnumber_ __byline__;";

// The four default axis option groups of a step with linear axes and no flags.
constexpr const char* kDefaultAxes =
    " rowAxisOpts=( display=all altdisplay=all linearOpts=( viewmin=_yviewmin_ viewmax=_yviewmax_))"
    " columnAxisOpts=( display=all altdisplay=all linearOpts=( viewmin=_xviewmin_ viewmax=_xviewmax_))"
    " row2AxisOpts=( display=all altdisplay=all linearOpts=( viewmin=_y2viewmin_ viewmax=_y2viewmax_))"
    " column2AxisOpts=( display=all altdisplay=all linearOpts=( viewmin=_x2viewmin_ viewmax=_x2viewmax_))";

// The pieces of a template that differ from case to case, with defaults for a step over people
// with PANELBY Sex, which fits two panels side by side on one page. Only plots has no useful
// default. beforeLayout and afterLayout must agree: a case that opens "layout gridded" in the
// first has to close it with its own "endlayout;" in the second, since panelTemplate closes only
// the prototype and the panel layout.
struct Frame {
    std::string head = panelHead("Sex");
    std::string grid = " columns=2 rows=1";
    std::string plots;
    std::string begingraph;            // options after "collation=binary"
    std::string prototype = " wallDisplay=(fill outline)";
    std::string beforeLayout;          // titles, legend grid opening
    std::string afterLayout;           // legends after the panel layout, legend grid end
    std::string footnotes;
};

// Builds a frame from positional arguments for cases that change the head or the grid. The first
// three have to be given; the others default to the same text as the members of Frame, so the two
// sets of defaults must be changed together. For a change to a single field, with() is shorter.
Frame frameOf(std::string head, std::string grid, std::string plots, std::string begingraph = "",
              std::string prototype = " wallDisplay=(fill outline)", std::string beforeLayout = "",
              std::string afterLayout = "", std::string footnotes = "") {
    // Aggregate initialisation fills the members in the order in which Frame declares them. As
    // they are all strings, reordering the members without reordering this list would still
    // compile and put the text into the wrong places of the template.
    return Frame{std::move(head),       std::move(grid),         std::move(plots),       std::move(begingraph),
                 std::move(prototype), std::move(beforeLayout), std::move(afterLayout), std::move(footnotes)};
}

// Joins the pieces in the order the driver writes them: begingraph options, titles or legend grid
// opening, panel head, page grid, axis options, prototype with its plots, legends, footnotes. The
// comparison with the result is exact, so a single missing blank fails a case. For that reason the
// option pieces carry their own leading blank and the statement pieces their own closing
// semicolon.
std::string panelTemplate(const Frame& f) {
    // The first operand has to be a std::string, because two C strings cannot be joined with +.
    // The two "endlayout;" after the plots close the prototype first and the panel layout second;
    // the heat map case with a side bar relies on finding them next to each other.
    return std::string(kHeader) + "begingraph / collation=binary" + f.begingraph + ";" + f.beforeLayout + f.head +
           f.grid + kDefaultAxes + ";layout prototype / __QVPROC" + f.prototype + ";" + f.plots +
           "endlayout;endlayout;" + f.afterLayout + f.footnotes + "endgraph;end;";
}

// The scatter statement shared by many cases. It is a std::string built at start-up, in the order
// of definition within this source file, so it has to stay above kTemplateCases, whose
// initialisers copy it through scatterFrame().
const std::string kScatter =
    "ScatterPlot X=Height Y=Weight / subpixel=off primary=true LegendLabel=\"Weight\" NAME=\"SCATTER\";";

// The default frame with the shared scatter plot, that is the template of the plainest step. Cases
// pass the result through with() to change one field, and each call returns a fresh copy, so no
// case can alter another.
Frame scatterFrame() {
    Frame f;
    f.plots = kScatter;
    return f;
}

// The main road: one PANELBY variable, one scatter plot; one page of two panels.
TEST(QvpanelMainRoad, PanelBySexScatterRendersOnePageOfTwoPanels) {
    // Only the options a step cannot do without are given, so this template shows all the defaults
    // at once. The other tests vary one thing against it.
    RunResult result = runProgram("proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; run;");
    // An ASSERT, not an EXPECT: the next line indexes the vector, and a program that stopped early
    // would leave nothing there to refer to.
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    // No messages at all are expected here, notes included; a return code of 0 alone would not
    // show that, since steps with notes end with 0 as well.
    EXPECT_TRUE(ids(step).empty()) << step.log;
    ASSERT_EQ(step.templates.size(), 1u) << step.log;
    EXPECT_EQ(step.templates[0], panelTemplate(scatterFrame()));
    ASSERT_EQ(step.renders.size(), 1u);
    const std::string& r = step.renders[0];
    // The record lists the class values of the cells in panel order, and cellsDrawn refers to them
    // by their position counted from 1. So [1,2] means that F and M are both on this page.
    EXPECT_NE(r.find("\"cells\":[[\"F\"],[\"M\"]]"), std::string::npos) << r;
    EXPECT_NE(r.find("\"cellsDrawn\":[1,2]"), std::string::npos) << r;
    EXPECT_NE(r.find("\"page\":1,\"panelPageCount\":1"), std::string::npos) << r;
    // Page 1 passes its number as _panelnum_ and the record marks it as ignored, while the panel
    // layout refers to _panelnumber_. The three-page test below checks the switch of names from
    // page 2 on.
    EXPECT_NE(r.find("{\"ignored\":true,\"name\":\"_panelnum_\",\"type\":\"double\",\"value\":1}"), std::string::npos);
    // One table of six observations serves both panels: the rows of F and M are rendered together
    // and are not split into a table for each panel.
    EXPECT_NE(r.find("\"rowCount\":6"), std::string::npos);
    // Every column carries the input's observation count.
    EXPECT_NE(r.find("\"inputNobs\":6"), std::string::npos);
    // Nothing the run made is left for the host to free.
    EXPECT_FALSE(objectsLeft(step)) << step.log;
}

// One program with the whole template it must give. The name becomes part of the test's name, so
// it has to be unique within its instantiation and made of letters and digits only. The messages
// are pairs of set and number, in the order in which the step issues them; an empty list means
// that the step must stay silent.
struct TemplateCase {
    const char* name;
    std::string program;
    std::string expected;
    std::vector<MessageId> messages;
};

// Instantiated twice below, once for the page and layout options and once for the plot options, so
// the body of the test must hold for both tables.
class QvpanelTemplates : public testing::TestWithParam<TemplateCase> {};

// Runs one step and compares its only template character by character. Every case must end with
// return code 0 and render at least one page; programs that stop early belong in kStepEnds. Notes
// are allowed as long as the case lists them.
TEST_P(QvpanelTemplates, GiveTheirExactTemplate) {
    const TemplateCase& c = GetParam();
    RunResult result = runProgram(c.program);
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    // Vector equality checks number, order and repetition of the messages, so a note issued twice
    // fails a case that lists it once.
    EXPECT_EQ(ids(step), c.messages) << step.log;
    ASSERT_EQ(step.templates.size(), 1u) << step.log;
    EXPECT_EQ(step.templates[0], c.expected);
    EXPECT_GE(step.renders.size(), 1u);
}

// Replaces one field of a frame, chosen by a pointer to member, for example with(scatterFrame(),
// &Frame::begingraph, " pad=10px"). The frame is taken by value and returned changed, so calls can
// be nested and the argument stays as it was.
Frame with(Frame f, std::string Frame::*field, std::string value) {
    f.*field = std::move(value);
    return f;
}

// The default frame around other plot statements, for a step over people with PANELBY Sex whose
// plots need no legend.
Frame plotsFrame(std::string plots) { return with(Frame{}, &Frame::plots, std::move(plots)); }

// Page grids and design sizes here follow from the data. The grid data set has five cells for A
// and B, or six when missing values count. Five cells take the default three columns by two rows
// and no design size is written; COLUMNS=2 over six cells gives three rows, and a page taller than
// wide gets designwidth=480 designheight=640. The lattice reaches the same two by three from the
// two values of A and the three of B.
const TemplateCase kTemplateCases[] = {
    {"PanelByTwoClassesSortDataMissing",
     "proc qvpanel data=grid; panelby A B / columns=2 sort=data missing; scatter x=X y=Y; run;",
     panelTemplate(frameOf("layout datapanel classvars=( A B) / sortorder=(_cls_1=Data _cls_2=Data ) rolename=(_cls_1=A _cls_2=B )"
                    " sparse=false includeMissingClass=true rowDataRange=unionall columnDataRange=unionall"
                    " panelNumber=_panelnumber_ cellHeightMin=2px cellWidthMin=2px start=TopLeft",
                    " columns=2 rows=3", "ScatterPlot X=X Y=Y / subpixel=off primary=true LegendLabel=\"Y\" NAME=\"SCATTER\";",
                    " designwidth=480 designheight=640")),
     {}},
    {"Lattice", "proc qvpanel data=grid; panelby A B / layout=lattice; scatter x=X y=Y; run;",
     panelTemplate(frameOf("layout datalattice columnvar=A rowvar=B / includeMissingClass=false rowDataRange=unionall"
                    " columnDataRange=unionall panelNumber=_panelnumber_ cellHeightMin=2px cellWidthMin=2px start=TopLeft",
                    " columns=2 rows=3", "ScatterPlot X=X Y=Y / subpixel=off primary=true LegendLabel=\"Y\" NAME=\"SCATTER\";",
                    " designwidth=480 designheight=640")),
     {}},
    {"StatisticSortOfTwoClassesFallsBackToAuto", "proc qvpanel data=grid; panelby A B / sort=ascmean; scatter x=X y=Y; run;",
     panelTemplate(frameOf("layout datapanel classvars=( A B) / sortorder=(_cls_1=_InternalData _cls_2=_InternalData )"
                    " rolename=(_cls_1=A _cls_2=B ) sparse=false includeMissingClass=false rowDataRange=unionall"
                    " columnDataRange=unionall panelNumber=_panelnumber_ cellHeightMin=2px cellWidthMin=2px start=TopLeft",
                    " columns=3 rows=2", "ScatterPlot X=X Y=Y / subpixel=off primary=true LegendLabel=\"Y\" NAME=\"SCATTER\";")),
     {{860, 85}}},
    {"PadSides", "proc qvpanel data=people pad=(left=5 top=2cm); panelby Sex; scatter x=Height y=Weight; run;",
     panelTemplate(with(scatterFrame(), &Frame::begingraph, " pad=( left=5 top=2cm)")), {}},
    {"PadValueWinsOverSides", "proc qvpanel data=people pad=10px; panelby Sex; scatter x=Height y=Weight; run;",
     panelTemplate(with(scatterFrame(), &Frame::begingraph, " pad=10px")), {}},
    {"DataLinePatterns",
     "proc qvpanel data=people; styleattrs datalinepatterns=(dash 3); panelby Sex; series x=Height y=Weight; run;",
     panelTemplate(with(plotsFrame("SeriesPlot X=Height Y=Weight / primary=true LegendLabel=\"Weight\" NAME=\"SERIES\";"),
                        &Frame::begingraph, " dataLinePatterns=( 20 3 )")),
     {}},
    {"NoWallAndAspectZero", "proc qvpanel data=people aspect=0; panelby Sex / nowall; scatter x=Height y=Weight; run;",
     panelTemplate(with(scatterFrame(), &Frame::prototype, " wallDisplay=(outline)")), {{860, 104}}},
    {"NoBorderNoWallAspect", "proc qvpanel data=people aspect=1.5; panelby Sex / noborder nowall; scatter x=Height y=Weight; run;",
     panelTemplate(with(scatterFrame(), &Frame::prototype, " wallDisplay=none aspectRatio=1.5")), {}},
    {"NoBorder", "proc qvpanel data=people; panelby Sex / noborder; scatter x=Height y=Weight; run;",
     panelTemplate(with(scatterFrame(), &Frame::prototype, " wallDisplay=(fill)")), {}},
    {"TwoUngroupedPlotsGetTheLegendGrid",
     "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight / name='p1'; scatter x=Height y=Age / name='p2'; run;",
     panelTemplate(frameOf(panelHead("Sex"), " columns=2 rows=1",
                    "ScatterPlot X=Height Y=Weight / subpixel=off primary=true LegendLabel=\"Weight\" NAME=\"p1\";"
                    "ScatterPlot X=Height Y=Age / subpixel=off LegendLabel=\"Age\" NAME=\"p2\";",
                    "", " cycleattrs=true wallDisplay=(fill outline)", "layout gridded / rowgutter=5;",
                    "DiscreteLegend \"p1\" \"p2\";endlayout;")),
     {}},
    {"PlotNamesEscapedInTheLegend",
     "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight / name='a\"b'; series x=Height y=Age / name='c'; run;",
     panelTemplate(frameOf(panelHead("Sex"), " columns=2 rows=1",
                    "ScatterPlot X=Height Y=Weight / subpixel=off primary=true LegendLabel=\"Weight\""
                    " NAME=\"a(*ESC*){unicode '0022'x}b\";"
                    "SeriesPlot X=Height Y=Age / LegendLabel=\"Age\" NAME=\"c\";",
                    "", " wallDisplay=(fill outline)", "layout gridded / rowgutter=5;",
                    "DiscreteLegend \"a(*ESC*){unicode '0022'x}b\" \"c\";endlayout;")),
     {}},
    {"TitlesAndFootnotes",
     "title1 'Heights & 100%'; title2 'Second'; footnote 'Notes'; proc qvpanel data=people; panelby Sex; "
     "scatter x=Height y=Weight / legendlabel='W \"kg\"'; run;",
     panelTemplate(frameOf(panelHead("Sex"), " columns=2 rows=1",
                    "ScatterPlot X=Height Y=Weight / subpixel=off primary=true"
                    " LegendLabel=\"W (*ESC*){unicode '0022'x}kg(*ESC*){unicode '0022'x}\" NAME=\"SCATTER\";",
                    "", " wallDisplay=(fill outline)",
                    "EntryTitle \"Heights (*ESC*){unicode '0026'x} 100(*ESC*){unicode '0025'x}\";"
                    "EntryTitle \"Second\" / textattrs=(size=GraphLabelText:fontsize);",
                    "", "EntryFootnote \"Notes\";")),
     {}},
    {"NeedleStepSplineWithSwitches",
     "proc qvpanel data=people; panelby Sex; needle x=Height y=Weight; step x=Height y=Age / markers; "
     "spline x=Height y=Weight / name='s'; series x=Height y=Age / break smoothconnect; run;",
     // STEP comes before NEEDLE in the primary-plot precedence.
     panelTemplate(frameOf(panelHead("Sex"), " columns=2 rows=1",
                    "NeedlePlot X=Height Y=Weight / LegendLabel=\"Weight\" NAME=\"NEEDLE\";"
                    "StepPlot X=Height Y=Age / primary=true display=(markers) LegendLabel=\"Age\" NAME=\"STEP\";"
                    "SeriesPlot X=Height Y=Weight / splineType=quadraticbezier LegendLabel=\"Weight\" NAME=\"s\";"
                    "SeriesPlot X=Height Y=Age / smoothconnect=true break=true LegendLabel=\"Age\" NAME=\"SERIES\";",
                    "", " wallDisplay=(fill outline)", "layout gridded / rowgutter=5;",
                    "DiscreteLegend \"NEEDLE\" \"STEP\" \"s\" \"SERIES\";endlayout;")),
     {}},
    {"SubpixelSettingOn", "options subpixel=on; proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; run;",
     panelTemplate(with(plotsFrame("ScatterPlot X=Height Y=Weight / primary=true LegendLabel=\"Weight\" NAME=\"SCATTER\";"),
                        &Frame::begingraph, " subpixel=on")),
     {}},
    {"NoSubpixelAndNoOpaque", "proc qvpanel data=people nosubpixel noopaque; panelby Sex; series x=Height y=Weight; run;",
     panelTemplate(with(plotsFrame("SeriesPlot X=Height Y=Weight / primary=true LegendLabel=\"Weight\" NAME=\"SERIES\";"),
                        &Frame::begingraph, " subpixel=off opaque=false")),
     {}},
    {"SymbolDefinitionBeforeTheTitles",
     "title 'T'; proc qvpanel data=people; panelby Sex; symbolchar name=sym char=alpha_u / scale=2; "
     "scatter x=Height y=Weight; run;",
     panelTemplate(with(scatterFrame(), &Frame::beforeLayout, "SymbolChar char=alpha_u NAME=SYM /  scale=2;EntryTitle \"T\";")),
     {}},
};

// The lambda names each test after its case, as in
// Programs/QvpanelTemplates.GiveTheirExactTemplate/Lattice, so that a failure tells its program
// and a single case can be run with a filter.
INSTANTIATE_TEST_SUITE_P(Programs, QvpanelTemplates, testing::ValuesIn(kTemplateCases),
                         [](const testing::TestParamInfo<TemplateCase>& info) { return info.param.name; });

// A step over people with one PANELBY Sex: its plots, and the discrete legend the driver adds
// (none when legend is empty).
std::string sexPanel(const std::string& plots, const std::string& legend = "",
                     const std::string& prototype = " wallDisplay=(fill outline)") {
    // Without a legend the panel layout stands directly in the graph; an empty legend must
    // therefore not produce an empty legend grid.
    if (legend.empty()) return panelTemplate(frameOf(panelHead("Sex"), " columns=2 rows=1", plots, "", prototype));
    // The legend is handed over without the end of the grid around it: "layout gridded" opens
    // before the panel head and the "endlayout;" added here closes it after the legend. A caller
    // that adds its own would have one too many.
    return panelTemplate(frameOf(panelHead("Sex"), " columns=2 rows=1", plots, "", prototype,
                                 "layout gridded / rowgutter=5;", legend + "endlayout;"));
}

// Group roles, marker, line and outline attributes of the plot statements.
const TemplateCase kGroupAndAttributeCases[] = {
    {"GroupMarkerAndFilledOutlinedMarkers",
     "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight / group=Age attrid=MYID "
     "markerattrs=(color=red size=8px symbol=circle) filledoutlinedmarkers markerfillattrs=(color=blue) "
     "markeroutlineattrs=(thickness=2); run;",
     // ATTRID= without a DATTRMAP= data set is ignored without a message.
     sexPanel("ScatterPlot X=Height Y=Weight / subpixel=off primary=true Group=Age"
              " Markerattrs=( Color=CXFF0000 Symbol=circle Size=8px) filledOutlinedMarkers=true"
              " MarkerFillattrs=(Color=CX0000FF) MarkerOutlineattrs=( Thickness=2) LegendLabel=\"Weight\" NAME=\"SCATTER\";",
              "DiscreteLegend \"SCATTER\"/ title=\"Age\";"),
     {}},
    {"MarkerCharacterDropsMarkerAttributes",
     "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight / markerchar=Name markerattrs=(color=red); run;",
     sexPanel("ScatterPlot X=Height Y=Weight / subpixel=off primary=true MarkerCharacter=Name LegendLabel=\"Weight\""
              " NAME=\"SCATTER\";"),
     {{860, 32}}},
    {"BandOutlineWithGroup",
     "proc qvpanel data=people; panelby Sex; band x=Height upper=Weight lower=Age / lineattrs=(pattern=dash) group=Name; run;",
     sexPanel("BandPlot X=Height LimitUpper=Weight LimitLower=Age / Group=Name OutLineAttrs=( Pattern=20)"
              " LegendLabel=\"Band\" NAME=\"BAND\";",
              "DiscreteLegend \"BAND\"/ title=\"Name\";"),
     {}},
    {"AttributeGroupRolesAndStyleNames",
     "proc qvpanel data=people; panelby Sex; series x=Height y=Weight / grouplc=Age lineattrs=GraphData3 markers "
     "markerattrs=(size=8pct); series x=Height y=Age / group=Name markers filledoutlinedmarkers "
     "markeroutlineattrs=GraphData2(color=green thickness=1.5mm); run;",
     // GROUPLC= is no GROUP=: the first plot stays out of the grouped legend.
     sexPanel("SeriesPlot X=Height Y=Weight / primary=true display=(markers) LineColorGroup=Age Markerattrs=( Size=8%)"
              " Lineattrs=GraphData3 LegendLabel=\"Weight\" NAME=\"SERIES\";"
              "SeriesPlot X=Height Y=Age / display=(markers) Group=Name filledOutlinedMarkers=true"
              " MarkerOutlineattrs=GraphData2( Color=CX00FF00 Thickness=1.5mm) LegendLabel=\"Age\" NAME=\"SERIES1\";",
              "DiscreteLegend \"SERIES1\"/ title=\"Name\";", " cycleattrs=true wallDisplay=(fill outline)"),
     {}},
    {"LineAndOutlineAttributesOfEachClass",
     "proc qvpanel data=people; panelby Sex; step x=Height y=Weight / lineattrs=(color=red thickness=3); "
     "vector x=Height y=Age / lineattrs=GraphFit; bubble x=Height y=Weight size=Age / lineattrs=(thickness=1in); "
     "lineparm x=0 y=0 slope=.5 / lineattrs=(pattern=shortdash); run;",
     sexPanel("StepPlot X=Height Y=Weight / Lineattrs=( Color=CXFF0000 Thickness=3) LegendLabel=\"Weight\" NAME=\"STEP\";"
              "VectorPlot X=Height Y=Age XOrigin=0 YOrigin=0 / Lineattrs=GraphFit LegendLabel=\"Age\" NAME=\"VECTOR\";"
              "BubblePlot X=Height Y=Weight SIZE=Age / primary=true OutLineAttrs=( Thickness=1in) LegendLabel=\"Weight\""
              " NAME=\"BUBBLE\";"
              "LineParm X=0 Y=0 slope=0.5 / extend=true clip=false Lineattrs=( Pattern=2) LegendLabel=\"LineParm\""
              " NAME=\"LINEPARM\";",
              "DiscreteLegend \"STEP\" \"VECTOR\" \"BUBBLE\" \"LINEPARM\";"),
     {}},
    {"DisplayListsTransparencyAndFill",
     "proc qvpanel data=people; panelby Sex; band x=Height upper=Weight lower=Age / fillattrs=(color=red) nofill; "
     "bubble x=Height y=Weight size=Age / nofill nooutline; "
     "bubble x=Height y=Age size=Weight / nofill nooutline fillpattern fillpatternattrs=(pattern=L1 color=blue) "
     "transparency=0.3; band x=Height upper=10 lower=2 / outline fillpattern fillattrs=(transparency=0.5); run;",
     // NOFILL with NOOUTLINE and no FILLPATTERN: a note and no display list.
     sexPanel("BandPlot X=Height LimitUpper=Weight LimitLower=Age / Display=( Outline ) FillAttrs=GraphConfidence(Color=CXFF0000)"
              " LegendLabel=\"Band\" NAME=\"BAND\";"
              "BubblePlot X=Height Y=Weight SIZE=Age / primary=true LegendLabel=\"Weight\" NAME=\"BUBBLE\";"
              "BubblePlot X=Height Y=Age SIZE=Weight / Display=( FillPattern ) DataTransparency=0.3"
              " FillPatternAttrs=(Color=CX0000FF Pattern=L1) LegendLabel=\"Age\" NAME=\"BUBBLE1\";"
              "BandPlot X=Height LimitUpper=10 LimitLower=2 / extend=true Display=( Outline FillPattern Outline Fill )"
              " FillAttrs=GraphConfidence( Transparency=0.5) LegendLabel=\"Band\" NAME=\"BAND1\";",
              "DiscreteLegend \"BAND\" \"BUBBLE\" \"BUBBLE1\" \"BAND1\";"),
     {{860, 11}}},
    {"TransparencyOfALinePlot",
     "proc qvpanel data=people; panelby Sex; series x=Height y=Weight / transparency=0.25; run;",
     sexPanel("SeriesPlot X=Height Y=Weight / primary=true DataTransparency=0.25 LegendLabel=\"Weight\" NAME=\"SERIES\";"),
     {}},
    {"DataTipsWithFormatsAndLabels",
     "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight / tip=(Name Age) tipformat=(auto dollar8.2 6.1) "
     "tiplabel=('Al\"pha' auto xyzw); series x=Height y=Age / tip=none; run;",
     // Items beyond the tip variables are not looked at; a quote in a label stays inside its string.
     sexPanel("ScatterPlot X=Height Y=Weight / subpixel=off primary=true rolename=( _tipvar1_=  Name _tipvar2_=  Age)"
              " tip=( _tipvar1_ _tipvar2_) tipformat=( _tipvar2_=dollar8.2)"
              " tiplabel=( _tipvar1_=\"Al(*ESC*){unicode '0022'x}pha\") LegendLabel=\"Weight\" NAME=\"SCATTER\";"
              "SeriesPlot X=Height Y=Age / tip=none LegendLabel=\"Age\" NAME=\"SERIES\";",
              "DiscreteLegend \"SCATTER\" \"SERIES\";"),
     {}},
    {"DataTipItemThatIsNeitherFormatNorAuto",
     "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight / tip=(Name) tipformat=(abcd) tiplabel=(auto); run;",
     sexPanel("ScatterPlot X=Height Y=Weight / subpixel=off primary=true rolename=( _tipvar1_=  Name) tip=( _tipvar1_)"
              " LegendLabel=\"Weight\" NAME=\"SCATTER\";"),
     {{860, 88}}},
    {"PerKindSwitchesJitterColourModelAndOffset",
     "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight / jitter=uniform jitterwidth=0.5 discreteoffset=0.5 "
     "nomissinggroup colormodel=(red blue nosuchcolour); scatter x=Height y=Age / jitter discreteoffset=-0.5; "
     "spline x=Height y=Weight / segpoints=20 colormodel=TwoColorRamp; lineparm x=0 y=0 slope=.5; run;",
     // An unknown colour of the list is written grey after the colour parser's message.
     sexPanel("ScatterPlot X=Height Y=Weight / subpixel=off jitter=auto jitteropts=(width=0.5 uniform=true)"
              " ColorModel=(CXFF0000 CX0000FF CX808080 ) primary=true discreteOffset=0.5 includemissinggroup=false"
              " LegendLabel=\"Weight\" NAME=\"SCATTER\";"
              "ScatterPlot X=Height Y=Age / subpixel=off jitter=auto discreteOffset=-0.5 LegendLabel=\"Age\" NAME=\"SCATTER1\";"
              "SeriesPlot X=Height Y=Weight / SplinePoints=20 splineType=quadraticbezier ColorModel=TwoColorRamp"
              " LegendLabel=\"Weight\" NAME=\"SPLINE\";"
              "LineParm X=0 Y=0 slope=0.5 / extend=true clip=false LegendLabel=\"LineParm\" NAME=\"LINEPARM\";",
              "DiscreteLegend \"SCATTER\" \"SCATTER1\" \"SPLINE\" \"LINEPARM\";",
              " cycleattrs=true wallDisplay=(fill outline)"),
     {{854, 79}}},
    {"JitterWidthAlone",
     "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight / jitterwidth=0.5; run;",
     sexPanel("ScatterPlot X=Height Y=Weight / subpixel=off jitteropts=(width=0.5) primary=true LegendLabel=\"Weight\""
              " NAME=\"SCATTER\";"),
     {}},
    {"LabelAttributesErrorBarsAndCurveLabels",
     "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight / yerrorupper=Age xerrorlower=Age noerrorcaps "
     "markerchar=Name labelstrip datalabelattrs=(color=red weight=bold family='Dejavu \"x' size=10pt); "
     "step x=Height y=Age / yerrorupper=Weight justify=right curvelabel curvelabelattrs=(size=10pt color=blue) "
     "curvelabelpos=start splitchar='&' splitcharnodrop splitjustify=center; lineparm x=0 y=0 slope=2 / curvelabel; "
     "band x=Height upper=Weight lower=Age / curvelabelupper='up' curvelabellower='lo'; run;",
     // Plots labelled by a curve label get no generated name and stay out of the legend.
     sexPanel("ScatterPlot X=Height Y=Weight / subpixel=off MarkerCharacter=Name DataLabelAttrs=( Color=CXFF0000 Size=10pt"
              " Family=\"Dejavu (*ESC*){unicode '0022'x}x\" Weight=bold ) LabelStrip=true YErrorUpper=Age XErrorLower=Age"
              " ErrorBarCapShape=none LegendLabel=\"Weight\" NAME=\"SCATTER\";"
              "StepPlot X=Height Y=Age / primary=true ErrorUpper=Weight CurveLabel=\"Age\" CurveLabelAttrs=( Color=CX0000FF"
              " Size=10pt ) CurveLabelPosition=Start CurveLabelSplit=true CurveLabelSplitChar=\"(*ESC*){unicode '0026'x}\""
              " CurveLabelSplitCharDrop=false CurveLabelSplitJustify=Center Justify=Right LegendLabel=\"Age\";"
              "LineParm X=0 Y=0 slope=2 / extend=true clip=false CurveLabel=\"slope=2\" CurveLabelPosition=Max"
              " LegendLabel=\"LineParm\";"
              "BandPlot X=Height LimitUpper=Weight LimitLower=Age / CurveLabelUpper=\"up\" CurveLabelLower=\"lo\""
              " CurveLabelPosition=End LegendLabel=\"Band\" NAME=\"BAND\";",
              "DiscreteLegend \"SCATTER\" \"BAND\";"),
     {}},
    {"CurveLabelsFromTextAndGroupVariable",
     "proc qvpanel data=people; panelby Sex; series x=Height y=Weight / group=Age curvelabel='A & B'; "
     "series x=Height y=Age / curvelabel; run;",
     // A curve label text on a grouped plot keeps the plot's name and gets no position; the next
     // plot's curve label is the latest group variable.
     sexPanel("SeriesPlot X=Height Y=Weight / primary=true Group=Age CurveLabel=\"A (*ESC*){unicode '0026'x} B\""
              " LegendLabel=\"Weight\" NAME=\"SERIES\";"
              "SeriesPlot X=Height Y=Age / CurveLabel=Age CurveLabelPosition=End LegendLabel=\"Age\";",
              "DiscreteLegend \"SERIES\"/ title=\"Age\";", " cycleattrs=true wallDisplay=(fill outline)"),
     {}},
    {"BlockWithNoOptionsWritesItsDefaults",
     "proc qvpanel data=people; panelby Sex; block x=Height block=Age; run;",
     // Fill, outline and values are drawn; a block gets no default legend label or generated name.
     sexPanel("BlockPlot X=Height Block=Age / Display=( Fill Outline Values ) valueFitPolicy=split valueHAlign=center"
              " valueVAlign=top;"),
     {}},
    {"HighLowFringeAndBlockOptions",
     "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; highlow x=Height high=Weight low=Age / type=bar "
     "intervalbarwidth=10; fringe Height / height=5px; block x=Height block=Name / label='A & B' valuehalign=start "
     "valuefitpolicy=none altfillattrs=(color=red transparency=0.5) nofill nooutline novalues; run;",
     sexPanel("ScatterPlot X=Height Y=Weight / subpixel=off LegendLabel=\"Weight\" NAME=\"SCATTER\";"
              "HighLowPlot X=Height High=Weight Low=Age / type=bar primary=true LegendLabel=\"HighLow\" NAME=\"HIGHLOW\""
              " Intervalbarwidth=10;"
              "FringePlot Height / LegendLabel=\"Height\" NAME=\"FRINGE\" FringeHeight=5px;"
              "BlockPlot X=Height Block=Name / Display=( Label ) valueFitPolicy=none valueHAlign=start valueVAlign=top"
              " Label=\"A (*ESC*){unicode '0026'x} B\" AltFillAttrs=(Color=CXFF0000 Transparency=0.5);",
              "DiscreteLegend \"SCATTER\" \"HIGHLOW\" \"FRINGE\";"),
     {}},
    {"PolygonTextAndBaselineOptions",
     "proc qvpanel data=people; panelby Sex; polygon x=Height y=Weight id=Sex / label labelpos=center labelloc=outsidebbox "
     "xoffset=2 rotate=45; text x=Height y=Weight text=Name / pad=(left=3 top=1cm) contributeoffsets=(xmin ymax) outline "
     "backfill backlight splitchar='a' splitpolicy=split position=topright; needle x=Height y=Weight / "
     "baselineattrs=(thickness=2px); run;",
     // A centre label outside the bounding box is dropped with a note; LABEL alone labels by ID=.
     sexPanel("PolygonPlot X=Height Y=Weight ID=Sex / LegendLabel=\"Weight\" NAME=\"POLYGON\" xOffset=2"
              " labelLocation=outsideBBox Label=Sex Rotate=45;"
              "TextPlot X=Height Y=Weight text=Name / Display=( Outline Fill ) LegendLabel=\"Weight\" NAME=\"TEXT\""
              " pad=( left=3 top=1cm) contributeOffsets=( XMIN YMAX) backlight=auto position=TopRight splitpolicy=split"
              " SplitChar=\"a\" Display=( Outline Fill);"
              "NeedlePlot X=Height Y=Weight / primary=true LegendLabel=\"Weight\" NAME=\"NEEDLE\" BaseLineAttrs=( Thickness=2px);",
              "DiscreteLegend \"POLYGON\" \"TEXT\" \"NEEDLE\";"),
     {{860, 98}}},
    {"HeatMapParmColourGroupIsWrittenOnce",
     "proc qvpanel data=grid; panelby A; heatmapparm x=X y=Y colorgroup=B / discretex; run;",
     // The colour group is taken off the statement, so the group section writes no second role.
     panelTemplate(frameOf(panelHead("A"), " columns=2 rows=1",
                           "HeatMapParm X=X Y=Y colorGroup=B / xBinAxis=false yBinAxis=false primary=true discretex=true"
                           " NAME=\"HEATMAPPARM\";",
                           " discreteAxisOffsetPad=false")),
     {}},
    {"HeatMapParmColourResponseGoesToTheGradientLegend",
     "proc qvpanel data=grid; panelby A; heatmapparm x=X y=Y colorresponse=Y / showxbins xendlabels xvalues=leftpoints "
     "nomissingcolor name='h'; scatter x=X y=Y; run;",
     // The gradient legend of the colour response sits beside the panels.
     [] {
         // The usual frame is built first and then changed, because no field of Frame lies inside
         // the panel layout after its prototype, which is where the side bar belongs.
         std::string t = panelTemplate(frameOf(
             panelHead("A"), " columns=2 rows=1",
             "HeatMapParm X=X Y=Y ColorResponse=Y / xBinAxis=true xEndLabels=true yBinAxis=false"
             " includemissingcolor=false xValues=leftpoints primary=true NAME=\"h\";"
             "ScatterPlot X=X Y=Y / subpixel=off LegendLabel=\"Y\" NAME=\"SCATTER\";",
             " discreteAxisOffsetPad=false", " wallDisplay=(fill outline)", "layout gridded / rowgutter=5;",
             "DiscreteLegend \"SCATTER\";endlayout;"));
         // The end of the prototype followed by the end of the panel layout. The first place where
         // the two stand together is the right one, since the legend grid closes only after the
         // legend.
         const std::string panels = "endlayout;endlayout;";
         // The side bar goes in behind both ends and brings another "endlayout;" with it, so for
         // the moment the text holds one end too many.
         t.insert(t.find(panels) + panels.size(),
                  " Sidebar / align=right; ContinuousLegend \"h\" / title=\"Y\"; EndSideBar;endlayout;");
         // Drops the second of the two ends. The text was inserted behind them, so the search
         // finds the same place again. What remains is the end of the prototype, the side bar, the
         // end of the panel layout, and then the discrete legend with the end of the grid: the
         // side bar now lies within the panel layout.
         t.erase(t.find(panels) + std::string("endlayout;").size(), std::string("endlayout;").size());
         return t;
     }(),
     {}},
    {"EllipseParmRolesClipAndConfidenceFill",
     "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; ellipseparm semimajor=5 semiminor=2 / xorigin=60 "
     "yorigin=100 fillattrs=(color=red); run;",
     // Without SLOPE= the slope is 0; fill attributes without a style take the confidence style.
     sexPanel("ScatterPlot X=Height Y=Weight / subpixel=off primary=true LegendLabel=\"Weight\" NAME=\"SCATTER\";"
              "EllipseParm slope=0 SemiMajor=5 SemiMinor=2 XOrigin=60 YOrigin=100 / clip=true"
              " FillAttrs=GraphConfidence(Color=CXFF0000) LegendLabel=\"EllipseParm\" NAME=\"ELLIPSEPARM\";",
              "DiscreteLegend \"SCATTER\" \"ELLIPSEPARM\";"),
     {}},
    {"ArrowsCapsMarkerCharactersAndHighLowCaps",
     "proc qvpanel data=people; panelby Sex; vector x=Height y=Weight / noarrowheads arrowheadshape=filled; "
     "series x=Height y=Age / arrowheadpos=end arrowheadshape=barbed; scatter x=Height y=Weight / errorcapscale=0.5 "
     "yerrorupper=Age errorbarattrs=(pattern=dash thickness=2px color=red) markerchar=Name markercharattrs=(weight=bold); "
     "vector x=Height y=Age / arrowdirection=out; highlow x=Height high=Weight low=Age / type=bar clipcap clipcapshape=serif "
     "highcap=serif lowcap=Age open=Weight; run;",
     // NOARROWHEADS wins over the shape; a clip-cap shape on bars is dropped with a note.
     sexPanel("VectorPlot X=Height Y=Weight XOrigin=0 YOrigin=0 / Arrowheads=false LegendLabel=\"Weight\" NAME=\"VECTOR\";"
              "SeriesPlot X=Height Y=Age / ArrowheadShape=barbed ArrowHeadPosition=end LegendLabel=\"Age\" NAME=\"SERIES\";"
              "ScatterPlot X=Height Y=Weight / subpixel=off MarkerCharacter=Name YErrorUpper=Age errorBarCapScale=0.5"
              " ErrorBarAttrs=( Color=CXFF0000 Pattern=20 Thickness=2px) MarkerCharacterAttrs=( Weight=bold)"
              " LegendLabel=\"Weight\" NAME=\"SCATTER\";"
              "VectorPlot X=Height Y=Age XOrigin=0 YOrigin=0 / ArrowDirection=out LegendLabel=\"Age\" NAME=\"VECTOR1\";"
              "HighLowPlot X=Height High=Weight Low=Age / type=bar primary=true LegendLabel=\"HighLow\" NAME=\"HIGHLOW\""
              " Open=Weight highCap=serif lowCap=Age ClipCap=true;",
              "DiscreteLegend \"VECTOR\" \"SERIES\" \"SCATTER\" \"VECTOR1\" \"HIGHLOW\";"),
     {{860, 99}}},
};

// The same test body over the second table. The prefix has to differ from "Programs", which this
// fixture already uses, and keeps the names of the two groups of cases apart.
INSTANTIATE_TEST_SUITE_P(GroupsAndAttributes, QvpanelTemplates, testing::ValuesIn(kGroupAndAttributeCases),
                         [](const testing::TestParamInfo<TemplateCase>& info) { return info.param.name; });

// Plots whose axes the driver sets up for categories: the exact text of the prototype's plot
// statements, the messages and a rendered step.
struct CategoryPlotCase {
    // Becomes the last part of the test's name, so it must be unique in the table and contain
    // letters and digits only.
    const char* name;
    std::string program;
    // Just the statements between the opening of the prototype and its end, without the
    // "endlayout;" itself. Head, grid and axis options are left out of the comparison.
    std::string plots;
    std::vector<MessageId> messages;
};

// Used in place of QvpanelTemplates where the axis options are not those of kDefaultAxes and
// panelTemplate would therefore not fit.
class QvpanelPlotStatements : public testing::TestWithParam<CategoryPlotCase> {};

// Cuts the plot statements out of the template and compares them alone. Messages, return code and
// the presence of a render are checked as in the exact template test.
TEST_P(QvpanelPlotStatements, WriteTheirExactPlotStatements) {
    const CategoryPlotCase& c = GetParam();
    RunResult result = runProgram(c.program);
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    EXPECT_EQ(ids(step), c.messages) << step.log;
    ASSERT_EQ(step.templates.size(), 1u) << step.log;
    const std::string& t = step.templates[0];
    // The cut starts behind this exact text, so a case works only with the default wall and
    // without other prototype options such as cycleattrs=true or aspectRatio=. PlotStatements
    // below looks for the next semicolon instead and accepts any options.
    const std::string open = "__QVPROC wallDisplay=(fill outline);";
    const size_t from = t.find(open);
    // Stops here when the opening is not found. Otherwise adding its length to npos would wrap
    // round to a small number and the cut would start at a meaningless place near the beginning.
    ASSERT_NE(from, std::string::npos) << t;
    const size_t start = from + open.size();
    // The first "endlayout;" after the opening is the prototype's own, because the plot statements
    // contain no layout. Its position is counted from the start of the template, so start has to
    // be subtracted to get a length.
    EXPECT_EQ(t.substr(start, t.find("endlayout;", start) - start), c.plots);
    EXPECT_GE(step.renders.size(), 1u);
}

// Horizontal bars keep the category in X= and the response in Y=, and only orient=horizontal tells
// them apart from vertical ones. The numeric category Age draws its bars like the character
// variable Name does, but the step adds a note about the format, so that case expects a message
// together with return code 0.
const CategoryPlotCase kCategoryPlotCases[] = {
    {"GivenValueBarsWithLimits",
     "proc qvpanel data=people; panelby Sex; vbarparm category=Name response=Weight / limitupper=Age limitlower=Age "
     "nozerobars; run;",
     "BarChartParm X=Name Y=Weight / displayZeroLengthBar=false ErrorUpper=Age ErrorLower=Age primary=true"
              " LegendLabel=\"Weight\" NAME=\"VBARPARM\";",
     {}},
    {"HorizontalGivenValueBars",
     "proc qvpanel data=people; panelby Sex; hbarparm category=Name response=Weight; run;",
     "BarChartParm X=Name Y=Weight / primary=true orient=horizontal LegendLabel=\"Weight\" NAME=\"HBARPARM\";",
     {}},
    {"BasicBarWithItsStatistic",
     "proc qvpanel data=people; panelby Sex; vbarbasic Name / response=Weight stat=mean; run;",
     "BarChart X=Name Y=Weight / primary=true stat=mean LegendLabel=\"Weight\" NAME=\"VBARBASIC\";",
     {}},
    {"NumericBarCategoryGetsADefaultFormat",
     "proc qvpanel data=people; panelby Sex; vbarparm category=Age response=Weight; run;",
     "BarChartParm X=Age Y=Weight / primary=true LegendLabel=\"Weight\" NAME=\"VBARPARM\";",
     {{854, 45}}},
};

// Its own prefix, as the other tables have, so that these cases can be filtered as
// Bars/QvpanelPlotStatements.
INSTANTIATE_TEST_SUITE_P(Bars, QvpanelPlotStatements, testing::ValuesIn(kCategoryPlotCases),
                         [](const testing::TestParamInfo<CategoryPlotCase>& info) { return info.param.name; });

// Steps that end early, each with its messages and return code, and without a graph; and steps
// whose ending depends on the output settings or on reading renders back. Every step releases
// what it made. The default bin rule may not pass the output settings' bin limit (an explicit
// NBINS= is the user's own choice and is not checked); a pre-pass that cannot read its renders
// back fails the step, also when the failure falls on the last BY group's table.
struct StepEnd {
    // Part of the test's name: unique in the table, letters and digits only.
    const char* name;
    std::string program;
    int returnCode;
    std::vector<MessageId> messages;
    // Left out in most rows, which then expect that the step renders nothing. A row that expects a
    // graph has to say true, even when its return code is 0.
    bool drawn = false;
};

class QvpanelStepEnds : public testing::TestWithParam<StepEnd> {};

// Checks how a step ends, not what it writes: the templates are not looked at. Return code and
// graph are separate columns because neither follows from the other: the step over an empty data
// set ends with 0 and yet draws nothing.
TEST_P(QvpanelStepEnds, EndWithTheirCodeAndMessages) {
    const StepEnd& c = GetParam();
    RunResult result = runProgram(c.program);
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, c.returnCode) << step.log;
    EXPECT_EQ(ids(step), c.messages) << step.log;
    // Compared as two truth values, so a graph that appears where none is expected fails just as a
    // missing one does.
    EXPECT_EQ(!step.renders.empty(), c.drawn);
    // Holds for steps that fail half way too, which is where the release of objects is easiest to
    // lose when a new early return is added.
    EXPECT_FALSE(objectsLeft(step)) << step.log;
}

const StepEnd kStepEnds[] = {
    {"PlotBeforePanelBy", "proc qvpanel data=grid; scatter x=X y=Y; panelby A; run;", 112, {{860, 1}}},
    {"PanelByAfterStyleAttrsIsFirst", "proc qvpanel data=grid; styleattrs backcolor=white; panelby A; run;", 112,
     {{860, 15}}},
    {"SecondPanelBy", "proc qvpanel data=grid; panelby A; panelby B; scatter x=X y=Y; run;", 112, {{860, 62}}},
    {"NoPlot", "proc qvpanel data=grid; panelby A; run;", 112, {{860, 15}}},
    {"LatticeWithOneVariable", "proc qvpanel data=grid; panelby A / layout=lattice; scatter x=X y=Y; run;", 112,
     {{860, 20}}},
    {"RowLatticeWithTwoVariables", "proc qvpanel data=grid; panelby A B / layout=rowlattice; scatter x=X y=Y; run;", 112,
     {{860, 66}}},
    {"NoObservations", "proc qvpanel data=empty; panelby Name; scatter x=Height y=Height; run;", 0, {{860, 31}}},
    {"OnlyTheProcStatement", "proc qvpanel data=grid; run;", 112, {{860, 15}}},
    {"CharacterInNumericRole", "proc qvpanel data=people; panelby Sex; scatter x=Height y=Name / xerrorupper=Name; run;",
     112, {{860, 12}}},
    {"OnlyEllipses", "proc qvpanel data=people; panelby Sex; ellipse x=Height y=Weight; run;", 112, {{860, 14}}},
    {"CharacterFrequency", "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight / freq=Name; run;", 112,
     {{860, 12}}},
    {"CharacterColourResponse", "proc qvpanel data=grid; panelby A; heatmapparm x=X y=Y colorresponse=B; run;", 112,
     {{860, 12}}},
    {"DiscreteOffsetAboveHalf",
     "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight / discreteoffset=0.51; run;", 112, {{860, 71}}},
    {"DiscreteOffsetBelowMinusHalf",
     "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight / discreteoffset=-0.51; run;", 112, {{860, 71}}},
    {"SymbolThatIsNotAName",
     "proc qvpanel data=people; panelby Sex; needle x=Height y=Age / markers markerattrs=(symbol='a b'); run;", 112,
     {{990, 27}}},
    {"StyleAttrsSymbolThatIsNotAName",
     "proc qvpanel data=people; styleattrs datasymbols=(circle 'a b'); panelby Sex; scatter x=Height y=Weight; run;",
     112, {{990, 27}}},
    {"CellLimit", "options celllimit=500; proc qvpanel data=many999; panelby K; scatter x=X y=Y; run;", 112,
     {{860, 109}}},
    {"TooManyBins", "options binlimit=2; proc qvpanel data=people; panelby Sex; histogram Height; run;", 112,
     {{860, 107}}},
    // A given count does not fail the step; each panel's render holds it to the limit's bins
    // over the range of the data, every value counted, with one note for the statement.
    {"GivenCountIsNotChecked",
     "options binlimit=2; proc qvpanel data=people; panelby Sex; histogram Height / nbins=3; run;", 0,
     {{990, 117}}, true},
    {"WithinTheLimit", "options binlimit=4; proc qvpanel data=people; panelby Sex; histogram Height; run;", 0, {}, true},
    {"FailureOnTheLastSplitTable",
     "options nooutputstore; proc qvpanel data=onegroup; by G; panelby P; histogram X; run;", 112, {{860, 43}}},
    {"FailureOnTheFirstOfTwoSplitTables",
     "options nooutputstore; proc qvpanel data=bins; by G; panelby P; histogram X; run;", 112, {{860, 43}}},
    {"FailureWithoutBy", "options nooutputstore; proc qvpanel data=bins; panelby P; heatmap x=X y=Y; run;", 112,
     {{860, 44}, {860, 44}}},
    // The parser's repair ends an axis statement and opens one for the keyword it then reads:
    // each statement has the cells of its own keyword, and the clean-up reads no other.
    {"RepairedAxisStatement", "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; rowaxis grid inset; run;",
     112, {{990, 2}, {990, 2}}},
    {"RepairedAxisLabel",
     "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; colaxis label='x' inset 'a'; run;", 112,
     {{990, 2}, {990, 2}}},
    // A bare word where a quoted text goes: one message says so (and how to write it).
    {"BareWordForALabel", "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; rowaxis label=inset; run;",
     112, {{990, 104}}},
};

// Failures show up as Programs/QvpanelStepEnds.EndWithTheirCodeAndMessages followed by the name of
// the row.
INSTANTIATE_TEST_SUITE_P(Programs, QvpanelStepEnds, testing::ValuesIn(kStepEnds),
                         [](const testing::TestParamInfo<StepEnd>& info) { return info.param.name; });

// The table above compares only set and number of a message. This test pins the wording for two of
// its rows, so that the names filled into the text are checked as well.
TEST(QvpanelSteps, EarlyEndsNameTheirCause) {
    RunResult result = runProgram("proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight / freq=Name; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    // The message is read by index next, so an empty list must stop the test here.
    ASSERT_FALSE(result.steps[0].messages.empty());
    // The variable and the role it was given, as the user wrote them.
    EXPECT_EQ(result.steps[0].messages[0].text, "Variable Name is character, but Freq= takes a numeric variable.");
    // The same variable is used again for the second program; everything checked about the first
    // has to come before this assignment.
    result = runProgram("proc qvpanel data=people; panelby Sex; ellipse x=Height y=Weight; run;");
    EXPECT_EQ(result.steps[0].messages[0].text, "Only ELLIPSE statements are given; there is nothing to draw them on.");
}

// The text must give the number of cells counted, 999, and not the limit of 500 or the number of
// pages.
TEST(QvpanelSteps, CellLimitMessageNamesThePanelCount) {
    RunResult result = runProgram("options celllimit=500; proc qvpanel data=many999; panelby K; scatter x=X y=Y; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    ASSERT_FALSE(result.steps[0].messages.empty());
    EXPECT_EQ(result.steps[0].messages[0].text, "A graph of 999 panels exceeds the output cell limit.");
}

// The cells are counted before the input is sorted into panel order: a step over more cells
// than the limit ends with the same message and return code without sorting its input.
TEST(QvpanelSteps, TheCellLimitIsCheckedBeforeTheSort) {
    // The counter belongs to the whole process, so tests that ran earlier may already have raised
    // it. Only differences between two readings mean anything.
    int64_t before = minihost::data::sortsMade();
    RunResult result = runProgram("options celllimit=500; proc qvpanel data=many999; panelby K; scatter x=X y=Y; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    EXPECT_EQ(result.steps[0].returnCode, 112);
    EXPECT_EQ(ids(result.steps[0]), (std::vector<MessageId>{{860, 109}}));
    // Reaching the limit must leave the counter where it was. A check moved behind the sort would
    // give the same message and return code, and only this line would notice.
    EXPECT_EQ(minihost::data::sortsMade(), before) << "no sort";
    // Read again, so that the second half does not depend on what the first program did.
    before = minihost::data::sortsMade();
    // The counterpart without the limit shows that the counter does move for this data set;
    // without it the first half would also pass if the counter stood still. The page of 40 by 25
    // has 1000 places, so all 999 panels fit on one page.
    result = runProgram("proc qvpanel data=many999; panelby K / columns=40 rows=25; scatter x=X y=Y; run;");
    EXPECT_EQ(result.steps[0].returnCode, 0);
    // Exactly one sort is expected, so a second, needless one would fail here too.
    EXPECT_EQ(minihost::data::sortsMade(), before + 1) << "within the limit the input is sorted";
}

// Two steps in one program on either side of the threshold, with the same page of 40 by 25 so that
// the number of cells is all that matters: 999 stay without the warning 860/110 and 1000 bring it.
TEST(QvpanelSteps, NineHundredNinetyNineCellsGiveNoWarningAThousandDo) {
    RunResult result =
        runProgram("proc qvpanel data=many999; panelby K / columns=40 rows=25; scatter x=X y=Y; run;"
                   "proc qvpanel data=thousand; panelby K / columns=40 rows=25; scatter x=X y=Y; run;");
    ASSERT_EQ(result.steps.size(), 2u);
    // A page of 40 by 25 cells is drawn larger than designed (a note each step).
    EXPECT_EQ(result.steps[0].returnCode, 0);
    // Only the note about the page size. It appears in both steps, so it has nothing to do with
    // the number of cells.
    EXPECT_EQ(ids(result.steps[0]), (std::vector<MessageId>{{990, 48}})) << result.steps[0].log;
    EXPECT_EQ(result.steps[1].returnCode, 0);
    // The warning about the number of cells comes before the note about the page size; the
    // comparison is in order, so a change in when the cells are counted can show up here.
    EXPECT_EQ(ids(result.steps[1]), (std::vector<MessageId>{{860, 110}, {990, 48}})) << result.steps[1].log;
    // 40 times 25 is 1000, so the page is exactly full and no second one may follow.
    ASSERT_EQ(result.steps[1].renders.size(), 1u);
    EXPECT_NE(result.steps[1].renders[0].find("\"cellCount\":1000"), std::string::npos);
}

// Ten panels on a 2x2 page: three pages, the panel number rising from page to page.
TEST(QvpanelSteps, TenCellsOnTwoByTwoGiveThreePages) {
    // Four cells fit on a page, so ten need three pages: four, four and two.
    RunResult result = runProgram("proc qvpanel data=ten; panelby K / columns=2 rows=2; scatter x=X y=Y; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.templates.size(), 1u);
    // A page with as many rows as columns gets the square design size of 640 by 640.
    EXPECT_NE(step.templates[0].find("begingraph / collation=binary designwidth=640 designheight=640;"), std::string::npos);
    // Both counts are written as given, although the last page fills only half of its places.
    EXPECT_NE(step.templates[0].find(" columns=2 rows=2 rowAxisOpts="), std::string::npos);
    ASSERT_EQ(step.renders.size(), 3u);
    // The cells are numbered through over all pages and do not start again at 1 on each, so page 3
    // draws cells 9 and 10.
    const char* drawn[] = {"\"cellsDrawn\":[1,2,3,4]", "\"cellsDrawn\":[5,6,7,8]", "\"cellsDrawn\":[9,10]"};
    for (int page = 1; page <= 3; ++page) {
        // Pages count from 1 and the renders from 0.
        const std::string& r = step.renders[static_cast<size_t>(page - 1)];
        EXPECT_NE(r.find("\"page\":" + std::to_string(page) + ",\"panelPageCount\":3"), std::string::npos) << r;
        EXPECT_NE(r.find(drawn[page - 1]), std::string::npos) << r;
        // From page 2 on the panel number goes by the name the panel layout refers to.
        const std::string name = page == 1 ? "_panelnum_" : "_panelnumber_";
        // The value is compared together with the name, so a page that carried the right name with
        // the number of its neighbour would fail.
        EXPECT_NE(r.find("\"name\":\"" + name + "\",\"type\":\"double\",\"value\":" + std::to_string(page)),
                  std::string::npos)
            << r;
    }
}

// The template cannot show the direction of the sort: it says _InternalData, which is also what
// the fall-back to the automatic order writes. The direction is therefore read from the record.
TEST(QvpanelSteps, DescendingSortDrawsThePanelsDescending) {
    RunResult result =
        runProgram("proc qvpanel data=people; panelby Sex / sort=descending; scatter x=Height y=Weight; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.templates.size(), 1u);
    EXPECT_NE(step.templates[0].find(" / sortorder=(_cls_1=_InternalData ) rolename=(_cls_1=Sex ) sparse=false"),
              std::string::npos);
    ASSERT_EQ(step.renders.size(), 1u);
    // M before F is the proof of the descending order; the same step without SORT= lists F first
    // in the main road test.
    EXPECT_NE(step.renders[0].find("\"cells\":[[\"M\"],[\"F\"]]"), std::string::npos) << step.renders[0];
}

// The same data drawn twice, where MISSING is the only difference. The observation with a missing
// value of B forms no cell in the first step and a sixth one in the second.
TEST(QvpanelSteps, MissingClassValuesFormPanelsOnlyWithMissing) {
    RunResult result = runProgram("proc qvpanel data=grid; panelby A B; scatter x=X y=Y; run;"
                                  "proc qvpanel data=grid; panelby A B / missing; scatter x=X y=Y; run;");
    ASSERT_EQ(result.steps.size(), 2u);
    ASSERT_EQ(result.steps[0].renders.size(), 1u);
    // The comma belongs to the search text. Without it, a count of 50 or more that begins with a 5
    // would match as well.
    EXPECT_NE(result.steps[0].renders[0].find("\"cellCount\":5,"), std::string::npos) << result.steps[0].renders[0];
    ASSERT_EQ(result.steps[1].renders.size(), 1u);
    EXPECT_NE(result.steps[1].renders[0].find("\"cellCount\":6,"), std::string::npos);
    // The additional cell has q for A and an empty text for B, which is how the record shows a
    // missing character value.
    EXPECT_NE(result.steps[1].renders[0].find("[\"q\",\"\"]"), std::string::npos);
}

// The title contains the value of the BY variable, so its text differs between the groups while
// the template is written once. The template therefore holds the name TITLE1, and each render
// supplies the text for it.
TEST(QvpanelSteps, ByGroupsRenderOneGraphEachWithTheirTitle) {
    RunResult result = runProgram(
        "title 'Group #VALUE(Sex)'; proc qvpanel data=people; by Sex; panelby Age; scatter x=Height y=Weight; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    // One template for both BY groups; a template for each group would make two here.
    ASSERT_EQ(step.templates.size(), 1u);
    // With a title that changes, "dynamic TITLE1;" follows the fixed head and the title statement
    // names the variable without quotes. The BY line comes after it in the smaller title size.
    EXPECT_NE(step.templates[0].find("dynamic _panelnumber_ __byline__;dynamic TITLE1;begingraph / collation=binary;"
                                     "EntryTitle TITLE1; EntryTitle __byline__ / textattrs=(size=GraphLabelText:fontsize);"
                                     "layout datapanel classvars=( Age)"),
              std::string::npos)
        << step.templates[0];
    ASSERT_EQ(step.renders.size(), 2u);
    // Age is numeric, so its values stand without quotes, unlike the values of Sex elsewhere. Each
    // group lists only the ages that occur in it: 13 and 14 for F, 12 and 14 for M.
    EXPECT_NE(step.renders[0].find("\"cells\":[[13],[14]]"), std::string::npos);
    // Here ignored is false, because the template does refer to TITLE1; compare the panel number
    // of page 1, which the record marks as ignored.
    EXPECT_NE(step.renders[0].find("{\"ignored\":false,\"name\":\"TITLE1\",\"type\":\"text\",\"value\":\"Group F\"}"),
              std::string::npos);
    EXPECT_NE(step.renders[0].find("\"name\":\"__byline__\",\"type\":\"text\",\"value\":\"Sex=F\""), std::string::npos);
    EXPECT_NE(step.renders[1].find("\"cells\":[[12],[14]]"), std::string::npos);
    EXPECT_NE(step.renders[1].find("\"value\":\"Group M\"}"), std::string::npos);
}

// ---- panels per page ----

TEST(PanelsPerPage, DefaultGridsForOneToTwentyFiveCells) {
    // Rows by columns for 1 to 25 cells. In each of these grids the last page has at most one
    // empty place. Seven cells get 1x2, which makes four pages with one place free, where 2x3
    // would leave five free on the second page. Eleven cells get 2x3, two pages with one place
    // free.
    const char* expected[] = {"1x1", "1x2", "2x2", "2x2", "2x3", "2x3", "1x2", "2x2", "1x2", "1x2", "2x3", "2x2", "1x2",
                              "1x2", "1x2", "2x2", "1x2", "2x3", "1x2", "2x2", "1x2", "1x2", "2x3", "2x2", "1x2"};
    for (int cells = 1; cells <= 25; ++cells) {
        // A count of 0 stands for one that was not given, so both are chosen here.
        const zor::PageGrid page = zor::pageGrid(cells, 0, 0, zor::PageFill::Pages);
        EXPECT_EQ(std::to_string(page.rows) + "x" + std::to_string(page.columns), expected[cells - 1]) << cells << " cells";
    }
    // No cells give a grid of 0 by 0, so a caller that divides by the number of places on a page
    // has to deal with this case first.
    const zor::PageGrid none = zor::pageGrid(0, 0, 0, zor::PageFill::Pages);
    EXPECT_EQ(none.rows, 0);
    EXPECT_EQ(none.columns, 0);
}

TEST(PanelsPerPage, OneCountGivenChoosesTheOther) {
    // Rows chosen for COLUMNS=3, by number of cells. Six cells give 2 rows and nine give 3, one
    // full page each; twelve give 2 rows, which makes two full pages. Four cells get a single row
    // and go over to a second page.
    const int32_t rowsForThreeColumns[] = {1, 1, 1, 1, 1, 2, 1, 1, 3, 1, 1, 2, 1, 1, 1};
    // The same with ROWS=2 given: six cells get 3 columns and eight get 2, but ten get only 1. The
    // two tables are not mirror images of each other, so neither can be derived from the other.
    const int32_t columnsForTwoRows[] = {1, 1, 1, 2, 1, 3, 1, 2, 1, 1, 3, 2, 1, 1, 1};
    for (int cells = 1; cells <= 15; ++cells) {
        EXPECT_EQ(zor::pageGrid(cells, 0, 3, zor::PageFill::Pages).rows, rowsForThreeColumns[cells - 1]) << cells << " cells, COLUMNS=3";
        EXPECT_EQ(zor::pageGrid(cells, 2, 0, zor::PageFill::Pages).columns, columnsForTwoRows[cells - 1]) << cells << " cells, ROWS=2";
    }
}

// Counts as large as an int32 holds are counted in 64 bits: the cells of a page stop at the
// int32 maximum and the other count is chosen as for small counts.
TEST(PanelsPerPage, CountsAtTheInt32LimitDoNotOverflow) {
    // 2 to the power of 31, less 1: the largest value an int32 holds.
    constexpr int32_t kMost = 2147483647;
    struct Case {
        int32_t cells, rows, columns, wantRows, wantColumns, wantCells;
    };
    // Each row has the cells, the two counts given (0 for none) and then the rows, columns and
    // places wanted. With 2 rows and the largest number of columns the product would be twice what
    // fits, so the number of places stays at the maximum while both counts are kept as given. The
    // last row is an ordinary one, 3 by 3 for nine cells, to show that the 64-bit arithmetic
    // leaves small counts alone.
    const Case cases[] = {{3, 0, kMost, 1, kMost, kMost},    {3, kMost, 0, kMost, 1, kMost},
                          {7, kMost, kMost, kMost, kMost, kMost}, {2, 2, kMost, 2, kMost, kMost},
                          {9, 3, 0, 3, 3, 9}};
    for (const Case& c : cases) {
        const zor::PageGrid page = zor::pageGrid(c.cells, c.rows, c.columns, zor::PageFill::Pages);
        EXPECT_EQ(zor::cellsOfPage(page.rows, page.columns), c.wantCells) << c.rows << "x" << c.columns;
        EXPECT_EQ(page.rows, c.wantRows) << c.rows << "x" << c.columns;
        EXPECT_EQ(page.columns, c.wantColumns) << c.rows << "x" << c.columns;
    }
    // The lattice function takes its counts through pointers and fills in the one that is 0. Its
    // return value is the number of places on a page, which is held at the maximum in the same
    // way.
    int32_t rows = kMost;
    int32_t columns = 0;
    EXPECT_EQ(qvpanel::calcLatticeCellsPerGraph(2, 3, &rows, &columns), kMost);
    // Five cells with a huge number of columns make a page that is wider than tall, kind 0; with a
    // huge number of rows it is taller than wide, kind 1. A product that overflowed could turn the
    // one into the other.
    for (const auto& [columnsGiven, rowsGiven, wantDesign] :
         {std::tuple{kMost, 0, 0}, std::tuple{0, kMost, 1}}) {
        // The braces set all other fields to zero, so the outcome depends only on the two counts
        // set below.
        qvpanel::PanelCensus census{};
        census.panelColumns = columnsGiven;
        census.panelRows = rowsGiven;
        qvpanel::settleOnePanelDesign(census, 5);
        EXPECT_EQ(census.designKind, wantDesign) << columnsGiven << " " << rowsGiven;
    }
}

TEST(PanelsPerPage, LatticeDefaultsAndCaps) {
    struct Case {
        int32_t latticeRows, latticeColumns, rows, columns, wantRows, wantColumns;
    };
    // The first two numbers are the size of the lattice, the next two the counts given. Without
    // counts a lattice of 5 by 7 gets a page of 2 by 3, and one of 7 by 5 a page of 3 by 2. A
    // lattice with a single cell still gets 2 by 2. A given count is kept even above the lattice:
    // 6 rows stay 6 for a lattice of 4.
    const Case cases[] = {{2, 3, 0, 0, 2, 3}, {1, 1, 0, 0, 2, 2}, {5, 7, 0, 0, 2, 3},
                          {7, 5, 0, 0, 3, 2}, {1, 2, 0, 0, 1, 2}, {4, 3, 6, 0, 6, 3}};
    for (const Case& c : cases) {
        // Copies, because the function writes its choice back through the pointers and the table
        // is const.
        int32_t rows = c.rows;
        int32_t columns = c.columns;
        qvpanel::calcLatticeCellsPerGraph(c.latticeRows, c.latticeColumns, &rows, &columns);
        EXPECT_EQ(rows, c.wantRows) << c.latticeRows << "x" << c.latticeColumns;
        EXPECT_EQ(columns, c.wantColumns) << c.latticeRows << "x" << c.latticeColumns;
    }
}

// The lattice of A by B has two columns and three rows. COLUMNS=5 is cut to 2 and noted, while
// ROWS=6 is written as given although it is above the three rows of the lattice, so only one
// message may appear.
TEST(PanelsPerPage, LatticeColumnsAboveTheLatticeAreCutWithAWarning) {
    RunResult result = runProgram("proc qvpanel data=grid; panelby A B / layout=lattice columns=5 rows=6; "
                                  "scatter x=X y=Y; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    EXPECT_EQ(ids(step), (std::vector<MessageId>{{860, 21}}));
    ASSERT_EQ(step.templates.size(), 1u);
    EXPECT_NE(step.templates[0].find(" columns=2 rows=6 rowAxisOpts="), std::string::npos) << step.templates[0];
}

// The head of the panel layout and its page grid for PANELBY options, each written in the
// translator's fixed order whatever the order in the statement.
struct HeadCase {
    // Part of the test's name: unique in the table, letters and digits only.
    const char* name;
    // Everything between the word PANELBY and its semicolon, the class variables included.
    std::string options;
    std::string head;  // from "layout data" up to the axis options
};

// Covers options of the layout head that would be tedious to compare through whole templates;
// plots and axes stay the same for all cases.
class PanelByHeads : public testing::TestWithParam<HeadCase> {};

// Puts the options into a fixed program over the grid data set and compares the part of the
// template from the layout head to the axis options. Messages are not compared, only the return
// code, so an option that is dropped shows by its absence from the text.
TEST_P(PanelByHeads, WriteTheirOptions) {
    const HeadCase& c = GetParam();
    RunResult result = runProgram("proc qvpanel data=grid; panelby " + c.options + "; scatter x=X y=Y; run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.templates.size(), 1u) << step.log;
    const std::string& t = step.templates[0];
    // "layout data" is the common beginning of "layout datapanel" and "layout datalattice", so one
    // search serves both. The prototype and the legend grid start with other words.
    const size_t from = t.find("layout data");
    // The blank in front belongs to the axis options, so the head compared ends without one.
    const size_t to = t.find(" rowAxisOpts=");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(t.substr(from, to - from), c.head);
}

// Some rows show what is left out. UNISCALE=ROW writes unionall for the rows and union for the
// columns, UNISCALE=COLUMN the reverse, and UNISCALE=ALL on a lattice writes neither. A row
// lattice takes no notice of the position for column headers and writes the weight of its rows
// only. A sort list with one entry for two class variables gives _InternalData for both. ONEPANEL
// writes columns=3 for five cells and no rows at all.
const HeadCase kHeadCases[] = {
    {"PanelOptions",
     "A B / start=bottomleft headerattrs=(style=italic weight=bold family='Arial \"X\"' size=8pt color=blue) "
     "uniscale=row spacing=5 headerbackcolor=red noheaderborder noheader proportional skipemptycells sparse",
     "layout datapanel classvars=( A B) / SkipEmptyCells=true sparse=true rowweight=proportional"
     " columnweight=proportional includeMissingClass=false headerLabelDisplay=None headerBorder=false"
     " HeaderBackgroundColor=CXFF0000 rowgutter=5 columngutter=5 rowDataRange=unionall columnDataRange=union"
     " panelNumber=_panelnumber_ cellHeightMin=2px cellWidthMin=2px start=BottomLeft HeaderLabelAttrs=( Color=CX0000FF"
     " Size=8pt Family=\"Arial (*ESC*){unicode '0022'x}X(*ESC*){unicode '0022'x}\" Weight=bold Style=italic ) columns=3 rows=2"},
    {"LatticeHeadersAndListSort",
     "A B / layout=lattice rowheaderpos=both colheaderpos=bottom uniscale=all novarname sort=(descending ascformat)",
     "layout datalattice columnvar=A rowvar=B / sortorder=( columnvar=_InternalData  rowvar=AscendingFormatted )"
     " includeMissingClass=false headerLabelDisplay=Value rowHeaders=both columnHeaders=bottom"
     " panelNumber=_panelnumber_ cellHeightMin=2px cellWidthMin=2px start=TopLeft columns=2 rows=3"},
    {"RowLatticeOneColumn", "A / layout=rowlattice rowheaderpos=left colheaderpos=top proportional",
     "layout datalattice rowvar=A / rowweight=proportional includeMissingClass=false rowHeaders=left"
     " rowDataRange=unionall columnDataRange=unionall panelNumber=_panelnumber_ cellHeightMin=2px cellWidthMin=2px"
     " start=TopLeft columns=1 rows=2"},
    {"ColumnLatticeOneRow", "A / layout=columnlattice uniscale=column headerattrs=GraphLabelText sort=(descformat)",
     "layout datalattice columnvar=A / sortorder=( columnvar=DescendingFormatted ) includeMissingClass=false"
     " columnDataRange=unionall rowDataRange=union panelNumber=_panelnumber_ cellHeightMin=2px cellWidthMin=2px"
     " start=TopLeft HeaderLabelAttrs=GraphLabelText columns=2 rows=1"},
    {"ShortSortListDefaultsToAuto", "A B / sort=(descending)",
     "layout datapanel classvars=( A B) / sortorder=(_cls_1=_InternalData _cls_2=_InternalData )"
     " rolename=(_cls_1=A _cls_2=B ) sparse=false includeMissingClass=false rowDataRange=unionall"
     " columnDataRange=unionall panelNumber=_panelnumber_ cellHeightMin=2px cellWidthMin=2px start=TopLeft columns=3 rows=2"},
    {"OnePanelFiveCellsThreeColumns", "A B / onepanel",
     "layout datapanel classvars=( A B) / sparse=false includeMissingClass=false rowDataRange=unionall"
     " columnDataRange=unionall panelNumber=_panelnumber_ cellHeightMin=2px cellWidthMin=2px start=TopLeft columns=3"},
};

// Failures show up as Statements/PanelByHeads.WriteTheirOptions followed by the name of the row.
INSTANTIATE_TEST_SUITE_P(Statements, PanelByHeads, testing::ValuesIn(kHeadCases),
                         [](const testing::TestParamInfo<HeadCase>& info) { return info.param.name; });

// Two BY groups with two ages each and one panel to a page make four renders. Each page must get
// the whole table of its own group, not what an earlier page left unread.
TEST(QvpanelSteps, ByGroupsOverSeveralPagesReadTheirGroupAgainForEachPage) {
    RunResult result =
        runProgram("proc qvpanel data=people; by Sex; panelby Age / columns=1 rows=1; scatter x=Height y=Weight; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.renders.size(), 4u);
    // The beginning of the first row of each render. Both pages of a group start with the same
    // observation, which shows that the group is read again from its start; a reader that went on
    // from page 1 would have another row here, or none.
    const char* rows[] = {"\"rows\":[[13,56.5,84],", "\"rows\":[[13,56.5,84],", "\"rows\":[[12,57.3,83],",
                          "\"rows\":[[12,57.3,83],"};
    for (size_t k = 0; k < 4; ++k) {
        const std::string& r = step.renders[k];
        EXPECT_NE(r.find(rows[k]), std::string::npos) << r;
        EXPECT_NE(r.find("\"rowCount\":3"), std::string::npos) << r;
        // The page number starts again with each group: the renders 0 to 3 have the pages 1, 2, 1,
        // 2, each out of 2.
        EXPECT_NE(r.find("\"page\":" + std::to_string(k % 2 + 1) + ",\"panelPageCount\":2"), std::string::npos) << r;
        EXPECT_NE(r.find(k < 2 ? "\"value\":\"Sex=F\"" : "\"value\":\"Sex=M\""), std::string::npos) << r;
    }
}

TEST(PanelsPerPage, OnePanelDesignSizes) {
    struct Case {
        int32_t cells, columns, rows, wantColumns, wantDesign;
    };
    // Each row has the cells, the columns and rows given, and then the columns and the kind
    // wanted. Without counts the columns are the square root of the cells, rounded up: five cells
    // give 3, ten give 4. For two cells or more the kind is 0 when the page is wider than tall, 3
    // when it is square and 1 when it is taller. Six cells in 2 columns need 3 rows, hence 1. A
    // single cell leaves the columns at 0, and so do rows that are given.
    const Case cases[] = {{2, 0, 0, 2, 0}, {3, 0, 0, 2, 3}, {4, 0, 0, 2, 3}, {5, 0, 0, 3, 0},  {6, 0, 0, 3, 0},
                          {7, 0, 0, 3, 3}, {9, 0, 0, 3, 3}, {10, 0, 0, 4, 0}, {6, 2, 0, 2, 1}, {4, 2, 0, 2, 3},
                          {1, 0, 0, 0, 0}, {4, 0, 2, 0, 3}, {6, 0, 2, 0, 0}};
    for (const Case& c : cases) {
        // A fresh census for each case, since the function stores its result in it and a column
        // count left over would look like one given by the user.
        qvpanel::PanelCensus census{};
        census.panelColumns = c.columns;
        census.panelRows = c.rows;
        qvpanel::settleOnePanelDesign(census, c.cells);
        EXPECT_EQ(census.panelColumns, c.wantColumns) << c.cells << " cells";
        EXPECT_EQ(census.designKind, c.wantDesign) << c.cells << " cells";
    }
}

// Two things in one pair of runs: the echo of the template, which the option for the module must
// switch on, and the label of the graph, which DESCRIPTION= must replace.
TEST(QvpanelSteps, DebugModulesEchoesTheTemplateToTheLogAndDescriptionLabelsTheGraph) {
    const std::string expected = panelTemplate(scatterFrame());
    RunResult quiet = runProgram("proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; run;");
    RunResult echoed = runProgram("options debugmodules='zorqvpan'; proc qvpanel data=people description='Heights'; "
                                  "panelby Sex; scatter x=Height y=Weight; run;");
    ASSERT_EQ(quiet.steps.size(), 1u);
    ASSERT_EQ(echoed.steps.size(), 1u);
    // Without the option the log must not contain the template, otherwise the next check would
    // prove nothing about the option.
    EXPECT_EQ(quiet.log.find(expected), std::string::npos);
    EXPECT_NE(echoed.log.find(expected), std::string::npos) << echoed.log;
    ASSERT_EQ(quiet.steps[0].renders.size(), 1u);
    // The label of a graph without DESCRIPTION=.
    EXPECT_NE(quiet.steps[0].renders[0].find("\"label\":\"The QVPANEL Procedure\""), std::string::npos);
    ASSERT_EQ(echoed.steps[0].renders.size(), 1u);
    EXPECT_NE(echoed.steps[0].renders[0].find("\"label\":\"Heights\""), std::string::npos);
}

// The plot statements of the prototype layout for the plot kinds whose sections are built.
struct PlotCase {
    // Part of the test's name: unique in the table, letters and digits only.
    const char* name;
    // Each statement has to bring its own semicolon, because the test only adds a blank and "run;"
    // behind them.
    std::string plots;     // statements after PANELBY
    std::string expected;  // the prototype's statements
};

class PlotStatements : public testing::TestWithParam<PlotCase> {};

// Compares the prototype's statements alone, like QvpanelPlotStatements, but accepts any prototype
// options and does not compare messages. A case whose point is a note belongs in one of the other
// tables.
TEST_P(PlotStatements, WriteTheirRolesAndOptions) {
    const PlotCase& c = GetParam();
    RunResult result = runProgram("proc qvpanel data=people; panelby Sex; " + c.plots + " run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    ASSERT_EQ(step.templates.size(), 1u) << step.log;
    const std::string& t = step.templates[0];
    // The first semicolon after the prototype's opening ends its options, and the plots begin one
    // character later. If the opening were not found, the search would give npos and adding 1
    // would wrap to 0, so the comparison would fail and show the beginning of the template.
    const size_t from = t.find(';', t.find("layout prototype / __QVPROC")) + 1;
    const size_t to = t.find("endlayout;", from);
    EXPECT_EQ(t.substr(from, to - from), c.expected);
}

// These rows pin defaults that depend on other options. A band with constant limits is written
// with extend=true, one with variable limits and NOEXTEND without it. A vector with only XORIGIN=
// gets YOrigin=0. A LINEPARM without options has extend=true clip=false, and CLIP NOEXTEND leaves
// only clip=true. The name of the second LINEPARM gets a 1 to stay different from the first.
const PlotCase kPlotCases[] = {
    {"BandWithConstantLimitsAndModelName",
     "band x=Height upper=120 lower=80 / modelname='fit \"a\"' type=step; scatter x=Height y=Weight / name='fit \"a\"';",
     "BandPlot X=Height LimitUpper=120 LimitLower=80 / extend=true type=step"
     " modelName=\"fit (*ESC*){unicode '0022'x}a(*ESC*){unicode '0022'x}\" LegendLabel=\"Band\" NAME=\"BAND\";"
     "ScatterPlot X=Height Y=Weight / subpixel=off primary=true LegendLabel=\"Weight\""
     " NAME=\"fit (*ESC*){unicode '0022'x}a(*ESC*){unicode '0022'x}\";"},
    {"BandOnYWithVariableLimits", "band y=Height upper=Weight lower=Age / noextend; scatter x=Weight y=Height;",
     "BandPlot Y=Height LimitUpper=Weight LimitLower=Age / LegendLabel=\"Height\" NAME=\"BAND\";"
     "ScatterPlot X=Weight Y=Height / subpixel=off primary=true LegendLabel=\"Height\" NAME=\"SCATTER\";"},
    {"VectorOriginsAndBubbleSize", "vector x=Height y=Weight / xorigin=60; bubble x=Height y=Weight size=Age;",
     "VectorPlot X=Height Y=Weight XOrigin=60 YOrigin=0 / LegendLabel=\"Weight\" NAME=\"VECTOR\";"
     "BubblePlot X=Height Y=Weight SIZE=Age / primary=true LegendLabel=\"Weight\" NAME=\"BUBBLE\";"},
    {"LineParmExtendAndClip",
     "lineparm x=0 y=0 slope=1; lineparm x=1 y=2 slope=0.5 / clip noextend; scatter x=Height y=Weight;",
     "LineParm X=0 Y=0 slope=1 / extend=true clip=false LegendLabel=\"LineParm\" NAME=\"LINEPARM\";"
     "LineParm X=1 Y=2 slope=0.5 / clip=true LegendLabel=\"LineParm\" NAME=\"LINEPARM1\";"
     "ScatterPlot X=Height Y=Weight / subpixel=off primary=true LegendLabel=\"Weight\" NAME=\"SCATTER\";"},
};

// Failures show up as Kinds/PlotStatements.WriteTheirRolesAndOptions followed by the name of the
// row.
INSTANTIATE_TEST_SUITE_P(Kinds, PlotStatements, testing::ValuesIn(kPlotCases),
                         [](const testing::TestParamInfo<PlotCase>& info) { return info.param.name; });

// A limit may be a number or a numeric variable; the character variable Name is refused with the
// same message as in the other numeric roles, and the constant lower limit does not save the
// statement.
TEST(QvpanelSteps, CharacterBandLimitIsRefused) {
    RunResult result = runProgram("proc qvpanel data=people; panelby Sex; band x=Height upper=Name lower=80; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 112);
    EXPECT_EQ(ids(step), (std::vector<MessageId>{{860, 12}}));
    // The step must stop before anything is drawn, so not even a graph without the band may
    // appear.
    EXPECT_TRUE(step.renders.empty());
}

// Category orders by response on several charts: the second one is noted once, the panels keep
// one scale per row, and the step draws its graph.
TEST(QvpanelSteps, SecondCategoryOrderNotedOnceAndUniscaleForced) {
    // Three statements carry an order by response, so two of them come after the first. The single
    // 860/76 below shows that the note is given once for the step, not once for each surplus
    // statement.
    RunResult result = runProgram(
        "proc qvpanel data=people; panelby Sex; vbar Name / categoryorder=respasc; vbar Name / categoryorder=respdesc; "
        "vline Name / categoryorder=respasc; run;");
    ASSERT_EQ(result.steps.size(), 1u);
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    EXPECT_EQ(ids(step), (std::vector<MessageId>{{860, 76}, {860, 77}}));
    EXPECT_EQ(step.renders.size(), 1u);
}

// A second DISCRETEORDER= names the statement whose order is dropped: the later one on a vertical
// chart, the earlier one when the later one sits on the category axis of a horizontal chart.
TEST(QvpanelSteps, SecondDiscreteOrderNamesTheStatementDropped) {
    struct Case {
        std::string plot, text;
        int returnCode;
    };
    // The axis statements are the same in both programs and only the chart changes. With the
    // scatter plot the later ROWAXIS loses. With HBAR the categories run along the rows, so the
    // ROWAXIS order is the useful one and COLAXIS loses although it came first.
    const Case cases[] = {{"scatter x=Height y=Weight;", "DISCRETEORDER= of the ROWAXIS statement is ignored.", 0},
                          {"hbar Name;", "DISCRETEORDER= of the COLAXIS statement is ignored.", 0}};
    for (const auto& [plot, text, returnCode] : cases) {
        RunResult result = runProgram("proc qvpanel data=people; panelby Sex; " + plot +
                                      " colaxis discreteorder=data; rowaxis discreteorder=formatted; run;");
        ASSERT_EQ(result.steps.size(), 1u);
        const StepResult& step = result.steps[0];
        EXPECT_EQ(step.returnCode, returnCode);
        // At least one message, as only the first is looked at; others may follow without failing
        // the test.
        ASSERT_GE(step.messages.size(), 1u) << step.log;
        EXPECT_EQ(step.messages[0].set, 860);
        EXPECT_EQ(step.messages[0].number, 92);
        EXPECT_EQ(step.messages[0].text, text);
    }
}

// The picture of the main road: one page, two panels with their headers, each drawing its own
// observations (three girls, three boys). A drawer that writes PNG instead gives a picture file.
// No plot for the automatic discrete legend (a colour response alone, or a group variable whose
// grouped plot has a colour response): the legend row of the legend grid holds only ";", an
// empty statement that draws nothing; the side bar carries the continuous legend.
TEST(QvpanelMainRoad, AutomaticLegendWithoutAPlotIsALoneSemicolon) {
    // Each program comes with the name of the plot that the continuous legend must refer to. The
    // second has a group variable and a further plot without a colour response, and still gets no
    // discrete legend.
    const std::pair<std::string, std::string> cases[] = {
        {"proc qvpanel data=grid; panelby A; heatmapparm x=X y=Y colorresponse=Y; run;", "HEATMAPPARM"},
        {"proc qvpanel data=grid; panelby A; scatter x=X y=Y / group=B colorresponse=Y; series x=X y=Y; run;",
         "SCATTER"}};
    for (const auto& [program, colourPlot] : cases) {
        std::vector<std::string> legendTexts;
        // The observer holds a reference to legendTexts, which lives for one pass of the loop. It
        // therefore has to be replaced before the pass ends.
        minihost::output::draw::setFigureObserver([&](const minihost::output::draw::Figure& f) {
            // Starts again for each figure, so after a step with several pages the texts are those
            // of the last page and not a mixture of all.
            legendTexts.clear();
            for (const auto& op : f.ops)
                if (op.part == "legend" && op.kind == minihost::output::draw::FigureOp::Text) legendTexts.push_back(op.text);
        });
        RunResult result = runProgram(program);
        // An empty observer takes the place of the lambda before legendTexts goes out of scope; a
        // figure drawn later in the process would otherwise write to a vector that no longer
        // exists.
        minihost::output::draw::setFigureObserver({});
        ASSERT_EQ(result.steps.size(), 1u);
        const StepResult& step = result.steps[0];
        EXPECT_EQ(step.returnCode, 0) << step.log;
        EXPECT_TRUE(ids(step).empty()) << step.log;
        ASSERT_EQ(step.templates.size(), 1u);
        const std::string& t = step.templates[0];
        // Looks for the word anywhere in the template, so a legend statement with an empty list of
        // plots would fail as well.
        EXPECT_EQ(t.find("DiscreteLegend"), std::string::npos) << t;
        EXPECT_NE(t.find("layout gridded / rowgutter=5;layout datapanel"), std::string::npos) << t;
        // Read from the left: the end of the side bar, the end of the panel layout, the lone
        // semicolon as the legend row, then the end of the legend grid. The double semicolon is
        // therefore expected text and not a slip of the pen.
        EXPECT_NE(t.find(" ContinuousLegend \"" + colourPlot + "\" / title=\"Y\"; EndSideBar;endlayout;;endlayout;endgraph;end;"),
                  std::string::npos)
            << t;
        ASSERT_FALSE(step.renders.empty());
        // Only the continuous legend is drawn: its title and the values along its ramp.
        ASSERT_GE(legendTexts.size(), 3u) << program;
        EXPECT_EQ(legendTexts[0], "Y");
        // Starts at 1 because the first text is the title. std::stod throws when a text does not
        // begin with a number, which is how a stray legend entry such as a plot's label would be
        // noticed.
        for (std::size_t i = 1; i < legendTexts.size(); ++i)
            EXPECT_NO_THROW((void)std::stod(legendTexts[i])) << legendTexts[i];
    }
}

TEST(QvpanelMainRoad, PictureShowsTwoPanelsWithTheirOwnPoints) {
    // The process number in the name keeps test processes that run at the same time out of each
    // other's directories.
    const fs::path out = fs::temp_directory_path() / ("qvpanel_e2e_picture_" + std::to_string(::getpid()));
    // Clears what a former process with the same number may have left, so that the files checked
    // below can only come from this run.
    fs::remove_all(out);
    // The second argument asks for files: the pictures go to a subdirectory for each step, here
    // step1.
    RunResult result = runProgram("proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; run;", out);
    ASSERT_EQ(result.steps.size(), 1u);
    ASSERT_EQ(result.steps[0].renders.size(), 1u);
    // Parsed as JSON instead of searched as text, because the design size is needed as a number
    // further down.
    const json record = json::parse(result.steps[0].renders[0]);
    // Both panels on the one page, each drawing its own rows.
    EXPECT_EQ(record["panels"]["cells"], json::parse(R"([["F"],["M"]])"));
    EXPECT_EQ(record["panels"]["cellsDrawn"], json::parse("[1,2]"));
    // The picture decodes at the design size; the SVG is written beside it.
    cairo_surface_t* png = cairo_image_surface_create_from_png((out / "step1" / "graph1.png").c_str());
    // For a file it cannot read, cairo returns a surface in an error state and no null pointer, so
    // the status has to be asked for. The size checks that follow mean something only when this
    // one passes.
    EXPECT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    // The expected size comes from the record of the same render and is not written out here, so a
    // change of the default design size does not break the test, but a picture that disagrees with
    // its record does.
    EXPECT_EQ(cairo_image_surface_get_width(png), record["designWidth"].get<int>());
    EXPECT_EQ(cairo_image_surface_get_height(png), record["designHeight"].get<int>());
    // The caller owns the surface that cairo created and has to release it, also when it is in an
    // error state.
    cairo_surface_destroy(png);
    // Only checks that the SVG exists and has content; file_size throws if the file is missing,
    // which fails the test too.
    EXPECT_GT(fs::file_size(out / "step1" / "graph1.svg"), 0u);
    fs::remove_all(out);
}

}  // namespace
