// The option sections of the plot-statement translator on statements parsed by the host parser
// from step text, so that every option reaches the translator in the cells the grammar gives
// it: groups, markers, lines, labels, display lists, fills, weights, densities, box options,
// bubbles, baselines and data tips, as exact template text with the run state they record
// and the messages of their checks.
#include "parsed_statements_fixture.h"

namespace {

using namespace qvplot_translate_test;

// Runs option statements through the host parser and the translator, then checks the exact
// template text together with the run state and messages they leave. Every test gets a fresh
// object and SetUp, so plot names, registries and style counters start anew. Within one test they
// carry over from statement to statement, so the order of runs matters: the first scatter is named
// SCATTER, the next SCATTER1. The table helper requires a zero result, so statements meant to fail
// go through run directly and their result and messages are read afterwards.
class SectionsTest : public ParsedStatementsTest {
protected:
    // Passing false keeps SetUp from making the range attribute map ids, so state_.rangeAttrIds
    // stays null after the state is zeroed.
    SectionsTest() : ParsedStatementsTest("qvplot-sections-", false) {}
};

// ---------------------------------------------------------------------------------------------
// Group roles
// ---------------------------------------------------------------------------------------------

TEST_F(SectionsTest, GroupRoleWritesTheVariableAndFixesTheGroup) {
    // Weight has no label in class.json, so the legend label falls back to the variable name. Sex
    // does have one, which is why the group label checked below is Gender and not Sex.
    EXPECT_EQ(run("SCATTER X=Height Y=Weight / GROUP=Sex;"),
              "ScatterPlot X=Height Y=Weight / subpixel=off Group=Sex LegendLabel=\"Weight\" NAME=\"SCATTER\";");
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(state_.groupVarNum, kSex);
    EXPECT_EQ(handle(state_.groupVarName), "Sex");
    EXPECT_EQ(state_.groupVarType, 2);
    EXPECT_EQ(handle(state_.groupLabel), "Gender");
    // A grouped plot registers a group marker under its plot name instead of its legend label.
    EXPECT_EQ(registry(state_.legendRegistry), (std::vector<std::string>{"SCATTER=<Group>"}));
    // Columns are listed in the order the statement uses them: X, then Y, then the group, which
    // gives the numbers 4, 5 and 2.
    EXPECT_EQ(ints(state_.columnVarNums), (std::vector<int32_t>{kHeight, kWeight, kSex}));
    // A later plot with another group variable leaves the fixed one; the label stays the first.
    EXPECT_EQ(run("WATERFALL CATEGORY=Region RESPONSE=Sales / COLORGROUP=Name;"),
              "WaterfallChart Category=Region Response=Sales / colorGroup=Name LegendLabel=\"Total Sales\" NAME=\"WATERFALL\";");
    // The number and the name part ways here. The number stays with Sex, the group fixed first,
    // while groupVarName follows the latest plot to Name. Code that needs the fixed group must go
    // by the number.
    EXPECT_EQ(state_.groupVarNum, kSex);
    EXPECT_EQ(handle(state_.groupVarName), "Name");
    EXPECT_EQ(handle(state_.groupLabel), "Gender");
    EXPECT_TRUE(messages().empty());
}

TEST_F(SectionsTest, CategoryChartsMustAgreeAboutGroups) {
    struct Sequence {
        // One row may hold several statements. Translation stops at the first that fails, so rc is
        // the result of the last statement translated, and the messages are those of the whole
        // row.
        const char* statements;
        int32_t rc;
        std::vector<std::string> messages;
    };
    // The order of statements decides the outcome. A grouped and an ungrouped category chart are
    // refused with 854/61 whichever comes first. A scatter grouped by Sex fixes the group, so a
    // later VBAR grouped by Name is refused with 854/103, yet the same pair in reverse order
    // passes. The fifth row shows a scatter's group also counts against ungrouped bars. The last
    // row gives a message but still succeeds.
    const Sequence sequences[] = {
        {"VBAR Region / GROUP=Sex; VLINE Region;", 1, {"854/61"}},
        {"VBAR Region; HBAR Region / GROUP=Sex;", 1, {"854/61"}},
        {"SCATTER X=Height Y=Weight / GROUP=Sex; VBAR Region / GROUP=Name;", 1, {"854/103"}},
        {"VBAR Region / GROUP=Sex; SCATTER X=Height Y=Weight / GROUP=Name;", 0, {}},
        {"SCATTER X=Height Y=Weight / GROUP=Sex; VBAR Region; VBAR Region;", 1, {"854/61"}},
        {"VBAR Region / GROUP=Sex GROUPDISPLAY=STACK; VLINE Region / GROUP=Sex;", 0, {"854/95"}},
    };
    for (const Sequence& q : sequences) {
        // The rows share one run state, so the fixed group, the category variable and the group
        // display are put back to their zero start. Otherwise a row could be refused because of
        // charts from the row before. Plot names keep counting up, which does no harm as the text
        // is not compared here.
        state_.groupVarNum = 0;
        state_.catVarNum = 0;
        state_.groupDisplay = 0;
        run(q.statements);
        EXPECT_EQ(rc_, q.rc) << q.statements;
        // Reading the messages also moves the mark of what has been seen, so this must run once
        // per row to keep one row's messages out of the next.
        EXPECT_EQ(messages(), q.messages) << q.statements;
    }
    // VBAR GROUP=Sex then SCATTER GROUP=Name: the category charts' group stays Sex.
    EXPECT_EQ(state_.groupVarNum, kSex);
}

TEST_F(SectionsTest, GroupRolesUnderAttributeMapsAndUniformGroups) {
    // Registering an ID also switches on state_.hasDiscreteAttrMap, so both IDs must be in place
    // before the first statement is translated.
    addAttrMapId("A1");
    addAttrMapId("B2");
    // The reference name is built from the ID, an underscore and the variable name in upper case,
    // so A1 and Sex give A1_SEX.
    EXPECT_EQ(run("SCATTER X=Height Y=Weight / GROUP=Sex ATTRID=A1;"),
              "ScatterPlot X=Height Y=Weight / subpixel=off Group=A1_SEX LegendLabel=\"Weight\" NAME=\"SCATTER\";");
    // The same variable under another ID: written plainly.
    EXPECT_EQ(run("SCATTER X=Age Y=Weight / GROUP=Sex ATTRID=B2;"),
              "ScatterPlot X=Age Y=Weight / subpixel=off Group=Sex LegendLabel=\"Weight\" NAME=\"SCATTER1\";");
    // The first ID given for a variable wins. Asking for B2 on Sex after A1 leaves a message and
    // the plain variable name, but the statement is still written.
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/81"}));
    // An unknown ID.
    run("SCATTER X=Age Y=Height / GROUP=Region ATTRID=C3;");
    // The text is not compared here, but the plot did take the name SCATTER2: the next scatter
    // below is SCATTER3.
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/80"}));
    // Uniform groups: one generated attribute variable per variable for the whole run,
    // shared by the per-attribute roles of SERIES.
    state_.uniformGroupMode = 1;
    // With uniform groups on, a group without an ID gets a generated name, numbered from 1 by
    // state_.attrVarCounter.
    EXPECT_EQ(run("SCATTER X=Age Y=Height / GROUP=Name;"),
              "ScatterPlot X=Age Y=Height / subpixel=off Group=__ATTRVAR1__ LegendLabel=\"Height\" NAME=\"SCATTER3\";");
    // The three roles take three paths. Name already has a generated variable and reuses number 1.
    // Region asks for the unknown ID C3 and falls back to a new generated variable, number 2. Sex
    // finds A1 and reuses A1_SEX without using up a number.
    EXPECT_EQ(run("SERIES X=Age Y=Height / GROUPLC=Name GROUPLP=Region LPATTRID=C3 GROUPMS=Sex MSATTRID=A1;"),
              "SeriesPlot X=Age Y=Height / LineColorGroup=__ATTRVAR1__ LinePatternGroup=__ATTRVAR2__ "
              "MarkerSymbolGroup=A1_SEX LegendLabel=\"Height\" NAME=\"SERIES\";");
    // An unknown ID gives 860/73 here, where uniform groups supply a replacement, and not the
    // 854/80 seen before that mode was on.
    EXPECT_EQ(messages(), (std::vector<std::string>{"860/73"}));
    EXPECT_EQ(state_.attrVarCounter, 2);
    // Sex was grouped three times, but only the A1 reference is kept, under the variable name in
    // upper case. Neither the refused B2 nor the unknown C3 leaves an entry.
    EXPECT_EQ(registry(state_.discreteAttrRefs), (std::vector<std::string>{"SEX=A1_SEX"}));
    EXPECT_EQ(registry(state_.groupAttrVars), (std::vector<std::string>{"NAME=__ATTRVAR1__", "REGION=__ATTRVAR2__"}));
    // Entries come in order of insertion, with the key in upper case and the value as written. SEX
    // stands first because the first scatter recorded it before uniform mode was set. REGION
    // follows NAME, so the earlier scatter with the unknown ID did not record Region.
    EXPECT_EQ(registry(state_.uniformClassVars),
              (std::vector<std::string>{"SEX=Sex", "NAME=Name", "REGION=Region"}));
}

TEST_F(SectionsTest, ReferenceNamesAreWrittenAsNamesInNameLiteralMode) {
    addAttrMapId("A1");
    // This must be set before run, because it is read twice: parse turns on NAMERULE=ANY so that
    // 'my var'n is accepted, and translate sets the same flag in the statement flags so that names
    // are written as literals.
    extraFlag_ = 55;
    // Column names become name literals, even plain ones such as Height. The reference is a
    // made-up name and stays bare, with the blank turned into an underscore: A1 and 'my var' give
    // A1_MY_VAR.
    EXPECT_EQ(run("SCATTER X=Height Y=Weight / GROUP='my var'n ATTRID=A1;"),
              "ScatterPlot X='Height'n Y='Weight'n / subpixel=off Group=A1_MY_VAR LegendLabel=\"Weight\" NAME=\"SCATTER\";");
    // The variable has no label in class.json, so its name serves as the group label, with case
    // and blank kept.
    EXPECT_EQ(handle(state_.groupLabel), "my var");
}

// ---------------------------------------------------------------------------------------------
// Attribute groups, markers and lines
// ---------------------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------------
// Attribute groups, markers and lines
// ---------------------------------------------------------------------------------------------

TEST_F(SectionsTest, MarkerOptions) {
    // The expected colours come from the same conversion the translator library offers, at its
    // full length of 8 characters, so the cases do not spell out the colour coding.
    const std::string red = colour("red"), blue = colour("blue");
    // Options that lack what they depend on are dropped: marker character attributes without
    // MARKERCHAR, and filled outlined markers on a SERIES without MARKERS. A double quote inside a
    // font family becomes a unicode escape, since the family is written between double quotes. DOT
    // supplies a filled circle only when no marker attributes are given, so COLOR=blue alone also
    // removes that default symbol. The cases run in order, and inserting one would renumber the
    // plot names after it.
    expect({
        {"SCATTER X=Height Y=Weight / MARKERATTRS=(COLOR=red SIZE=9px);",
         "ScatterPlot X=Height Y=Weight / subpixel=off Markerattrs=( Color=" + red + " Size=9px) LegendLabel=\"Weight\" "
         "NAME=\"SCATTER\";"},
        {"SCATTER X=Height Y=Weight / MARKERATTRS=GraphData2;",
         "ScatterPlot X=Height Y=Weight / subpixel=off Markerattrs=GraphData2 LegendLabel=\"Weight\" NAME=\"SCATTER1\";"},
        {"SCATTER X=Height Y=Weight / MARKERATTRS=GraphData2(SYMBOL=star SIZE=0.5);",
         "ScatterPlot X=Height Y=Weight / subpixel=off Markerattrs=GraphData2( Symbol=star Size=0.5) LegendLabel=\"Weight\" "
         "NAME=\"SCATTER2\";"},
        // Marker characters drop the marker attributes; their own text attributes stay.
        {"SCATTER X=Height Y=Weight / MARKERCHAR=Name MARKERATTRS=(SIZE=5) MARKERCHARATTRS=(WEIGHT=BOLD FAMILY='Arial \"x\"');",
         "ScatterPlot X=Height Y=Weight / subpixel=off MarkerCharacter=Name MarkerCharacterAttrs=( Family=\"Arial "
         "(*ESC*){unicode '0022'x}x(*ESC*){unicode '0022'x}\" Weight=bold) LegendLabel=\"Weight\" NAME=\"SCATTER3\";"},
        {"SCATTER X=Height Y=Weight / MARKERCHARATTRS=(WEIGHT=BOLD);",
         "ScatterPlot X=Height Y=Weight / subpixel=off LegendLabel=\"Weight\" NAME=\"SCATTER4\";"},
        {"SCATTER X=Height Y=Weight / FILLEDOUTLINEDMARKERS MARKERFILLATTRS=(COLOR=red) "
         "MARKEROUTLINEATTRS=(COLOR=blue THICKNESS=2);",
         "ScatterPlot X=Height Y=Weight / subpixel=off filledOutlinedMarkers=true MarkerFillattrs=(Color=" + red +
             ") MarkerOutlineattrs=( Color=" + blue + " Thickness=2) LegendLabel=\"Weight\" NAME=\"SCATTER5\";"},
        {"SERIES X=Age Y=Weight / FILLEDOUTLINEDMARKERS MARKERFILLATTRS=(COLOR=red);",
         "SeriesPlot X=Age Y=Weight / LegendLabel=\"Weight\" NAME=\"SERIES\";"},
        {"SERIES X=Age Y=Weight / MARKERS FILLEDOUTLINEDMARKERS MARKERFILLATTRS=GraphData1;",
         "SeriesPlot X=Age Y=Weight / display=(markers) filledOutlinedMarkers=true MarkerFillattrs=GraphData1 "
         "LegendLabel=\"Weight\" NAME=\"SERIES1\";"},
        {"DOT Region;", "ScatterPlot Y=Region X=_FREQUENCY_ / Markerattrs=(symbol=circlefilled) LegendLabel=\"Frequency\" NAME=\"DOT\";"},
        {"DOT Region / MARKERATTRS=(COLOR=blue);",
         "ScatterPlot Y=Region X=_FREQUENCY_ / Markerattrs=( Color=" + blue + ") LegendLabel=\"Frequency\" NAME=\"DOT1\";"},
    });
    // One message for the whole table, so most of the dropped options above go without any notice.
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/25"}));
    EXPECT_EQ(state_.subpixelMode, -1);  // SERIES with MARKERS
    // A symbol is written bare: a quoted one that is not a name is refused.
    run("SCATTER X=Height Y=Weight / MARKERATTRS=(SYMBOL='circle; x');");
    // The quoted symbol contains a semicolon, which in bare template text would end the plot
    // statement early. The statement therefore fails instead of being written without the symbol.
    EXPECT_EQ(rc_, 1);
    EXPECT_EQ(messages(), (std::vector<std::string>{"990/27"}));
}

TEST_F(SectionsTest, CycledMarkerAndLineStylesOfLineCharts) {
    // The cycle code turns on cycled styles and styleIndex is the number of the next one, so the
    // first chart is expected to take GraphData1.
    state_.autoCycleCode = 6;
    state_.styleIndex = 1;
    // One number serves both the marker and the line of a chart and then moves on by one.
    // Attributes given as a list are added to the cycled element, as in GraphData2( Size=4), while
    // a named element replaces it. In the third case GraphFit replaces the line style, yet the
    // marker still takes GraphData3. The pattern name DASH is written as its number, 20.
    expect({
        {"VLINE Region;",
         "SeriesPlot X=Region Y=_FREQUENCY_ / Markerattrs=GraphData1 Lineattrs=GraphData1 LegendLabel=\"Frequency\" "
         "NAME=\"VLINE\";"},
        {"VLINE Region / MARKERATTRS=(SIZE=4) LINEATTRS=(PATTERN=DASH);",
         "SeriesPlot X=Region Y=_FREQUENCY_ / Markerattrs=GraphData2( Size=4) Lineattrs=GraphData2( Pattern=20) "
         "LegendLabel=\"Frequency\" NAME=\"VLINE1\";"},
        {"VLINE Region / LINEATTRS=GraphFit;",
         "SeriesPlot X=Region Y=_FREQUENCY_ / Markerattrs=GraphData3 Lineattrs=GraphFit LegendLabel=\"Frequency\" NAME=\"VLINE2\";"},
    });
    // Three charts from a start of 1 leave 4, so the chart with its own line element used up a
    // number too.
    EXPECT_EQ(state_.styleIndex, 4);
    // Once a group variable is fixed no line chart cycles.
    state_.catVarNum = 0;
    // The earlier line charts had no group, and category charts must agree about groups. Clearing
    // the category and the group makes the HLINE count as a first chart, so its GROUP is accepted.
    state_.groupVarNum = 0;
    EXPECT_EQ(run("HLINE Region / GROUP=Sex;"),
              "SeriesPlot X=Region Y=_FREQUENCY_ / orient=horizontal Group=Sex LegendLabel=\"Frequency\" NAME=\"HLINE\";");
    // The grouped chart wrote no cycled style and so must not use up a number either.
    EXPECT_EQ(state_.styleIndex, 4);
}

TEST_F(SectionsTest, DensityLineStyles) {
    // One density: the fit line thickness.
    EXPECT_EQ(run("DENSITY Height;"), "DensityPlot Height / LineAttrs=(thickness=GraphFit:lineThickness) normal() "
                                      "LegendLabel=\"" + catalogue(854, 31) + "\" NAME=\"DENSITY\";");
    // A list of attributes without a thickness is completed with the fit thickness. A named
    // element, as in the next statement, is taken whole and gets no such addition.
    EXPECT_EQ(run("DENSITY Height / LINEATTRS=(COLOR=red);"),
              "DensityPlot Height / Lineattrs=( Color=" + colour("red") +
                  " Thickness=GraphFit:lineThickness) normal() LegendLabel=\"" + catalogue(854, 31) + "\" NAME=\"DENSITY1\";");
    EXPECT_EQ(run("DENSITY Height / LINEATTRS=GraphData3;"),
              "DensityPlot Height / Lineattrs=GraphData3 normal() LegendLabel=\"" + catalogue(854, 31) + "\" NAME=\"DENSITY2\";");
    // A pair: GraphFit then GraphFit2.
    state_.autoCycleCode = 4;
    // Two statements follow, numbered 1 and 2. The first takes GraphFit and the second GraphFit2.
    // Neither gets the fit thickness added.
    state_.styleIndex = 1;
    EXPECT_NE(run("DENSITY Height;").find(" / Lineattrs=GraphFit normal()"), std::string::npos);
    EXPECT_NE(run("DENSITY Height / LINEATTRS=(THICKNESS=3);").find(" / Lineattrs=GraphFit2( Thickness=3) normal()"),
              std::string::npos);
    // Three or more: cycled styles with the fit thickness.
    state_.autoCycleCode = 5;
    // The pair above used the same counter, so it goes back to 1 for the first density here to
    // take GraphData1 and the second GraphData2.
    state_.styleIndex = 1;
    EXPECT_NE(run("DENSITY Height;").find(" / Lineattrs=GraphData1(thickness=GraphFit:lineThickness) normal()"),
              std::string::npos);
    // The given pattern and the default thickness end up in one list. Only the style part is
    // searched for, so plot names and legend labels play no part in this check.
    EXPECT_NE(run("DENSITY Height / LINEATTRS=(PATTERN=2);")
                  .find(" / Lineattrs=GraphData2( Pattern=2 Thickness=GraphFit:lineThickness) normal()"),
              std::string::npos);
}

TEST_F(SectionsTest, LineAndOutlineGroupsOfFilledPlots) {
    // Where the plot is a filled shape, as with BAND or HIGHLOW with TYPE=BAR, LINEATTRS comes out
    // as the outline attributes. A plain HIGHLOW keeps line attributes. The parts are written as
    // colour, pattern, thickness whatever their order in the statement: THICKNESS=2 PATTERN=4
    // COLOR=red puts the colour first and the thickness last.
    expect({
        {"BAND X=Age UPPER=Height LOWER=Weight / LINEATTRS=(PATTERN=DASH);",
         "BandPlot X=Age LimitUpper=Height LimitLower=Weight / OutLineAttrs=( Pattern=20) LegendLabel=\"Band\" NAME=\"BAND\";"},
        {"VBAR Region / OUTLINEATTRS=(THICKNESS=2PX);",
         "BarChartParm X=Region Y=_FREQUENCY_ / OutLineAttrs=( Thickness=2px) LegendLabel=\"Frequency\" NAME=\"VBAR\";"},
        {"HIGHLOW X=Age HIGH=Height LOW=Weight / TYPE=BAR LINEATTRS=(COLOR=red);",
         "HighLowPlot X=Age High=Height Low=Weight / type=bar OutLineAttrs=( Color=" + colour("red") +
             ") LegendLabel=\"HighLow\" NAME=\"HIGHLOW\";"},
        {"HIGHLOW X=Age HIGH=Height LOW=Weight / LINEATTRS=(THICKNESS=2 PATTERN=4 COLOR=red);",
         "HighLowPlot X=Age High=Height Low=Weight / Lineattrs=( Color=" + colour("red") +
             " Pattern=4 Thickness=2) LegendLabel=\"HighLow\" NAME=\"HIGHLOW1\";"},
    });
    // Two or more ellipses take cycled outline and fill styles, grouped or not.
    state_.autoCycleCode = 7;
    state_.styleIndex = 1;
    // The legend label opens with the confidence level, 95 when no ALPHA= is given, followed by an
    // escaped percent sign and the catalogue text for the ellipse type.
    EXPECT_EQ(run("ELLIPSE X=Height Y=Weight / GROUP=Sex;"),
              "Ellipse X=Height Y=Weight / Group=Sex OutLineAttrs=GraphData1 FillAttrs=GraphData1 Type=Predicted "
              "LegendLabel=\"95(*ESC*){unicode '0025'x} " + catalogue(854, 29) + "\" NAME=\"ELLIPSE\";");
    // Outline and fill share one number, so a single ellipse moves the index from 1 to 2 and not
    // to 3.
    EXPECT_EQ(state_.styleIndex, 2);
}

// ---------------------------------------------------------------------------------------------
// Data-label placement, label formats and curve labels
// ---------------------------------------------------------------------------------------------

TEST_F(SectionsTest, DataLabelPlacementAndTextAttributes) {
    const std::string red = colour("red");
    // Text attributes are written even when no data label is asked for, but a split character
    // alone is dropped. The parts follow the translator's order, not the statement's: WEIGHT,
    // FAMILY, SIZE comes out as Family, Size, Weight. The waterfall names its labels differently,
    // so DATALABELATTRS becomes BarLabelAttrs there.
    expect({
        {"SCATTER X=Height Y=Weight / DATALABELPOS=TOPRIGHT;",
         "ScatterPlot X=Height Y=Weight / subpixel=off dataLabelPosition=TopRight LegendLabel=\"Weight\" NAME=\"SCATTER\";"},
        {"SCATTER X=Height Y=Weight / SPLITCHAR='/';",
         "ScatterPlot X=Height Y=Weight / subpixel=off LegendLabel=\"Weight\" NAME=\"SCATTER1\";"},
        {"VBARBASIC Region / SEGLABEL SEGLABELFITPOLICY=NOCLIP SEGLABELATTRS=(FAMILY='Arial' SIZE=8pt);",
         "BarChart X=Region / SegmentLabel=true segmentLabelFitPolicy=NoClip SegmentLabelAttrs=( Size=8pt Family=\"Arial\" ) "
         "LegendLabel=\"Band\" NAME=\"VBARBASIC\";"},
        {"WATERFALL CATEGORY=Region RESPONSE=Sales / DATALABELATTRS=(COLOR=red);",
         "WaterfallChart Category=Region Response=Sales / BarLabelAttrs=( Color=" + red + " ) LegendLabel=\"Total Sales\" "
         "NAME=\"WATERFALL\";"},
        {"TEXT X=Height Y=Weight TEXT=Name / TEXTATTRS=(SIZE=10PT);",
         "TextPlot X=Height Y=Weight text=Name / TextAttrs=( Size=10pt ) LegendLabel=\"Weight\" NAME=\"TEXT\";"},
        {"SCATTER X=Height Y=Weight / DATALABELATTRS=(WEIGHT=BOLD FAMILY='Arial' SIZE=9);",
         "ScatterPlot X=Height Y=Weight / subpixel=off DataLabelAttrs=( Family=\"Arial\" Size=9 Weight=bold ) "
         "LegendLabel=\"Weight\" NAME=\"SCATTER2\";"},
    });
    EXPECT_TRUE(messages().empty());
    // With data labels and a split character but no position: TopRight and 854/100.
    EXPECT_NE(run("SCATTER X=Height Y=Weight / DATALABEL SPLITCHAR='/';").find(" / subpixel=off dataLabelPosition=TopRight LegendLabel=\"Weight\" DataLabel=Weight"),
              std::string::npos);
    // Reading the message here clears it, so the 854/100 checked after the VLINE can only come
    // from that statement.
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/100"}));
    // A line chart gets it whether or not it labels its data.
    EXPECT_NE(run("VLINE Region / SPLITCHAR='/';").find(" / dataLabelPosition=TopRight LegendLabel"), std::string::npos);
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/100"}));
}

TEST_F(SectionsTest, DataLabelPositionOfBarsWithLimits) {
    // DATA beside limits: the labels move below (or right of) the bars, where they become the
    // statistics tables of the inner margins, and no bar labels are written.
    const std::string vbar = run("VBAR Region / RESPONSE=Sales STAT=MEAN LIMITS=BOTH DATALABEL DATALABELPOS=DATA;");
    EXPECT_EQ(vbar.find("DataLabelType"), std::string::npos) << vbar;
    EXPECT_NE(vbar.find(" innermargin / align=bottom"), std::string::npos) << vbar;
    // The message belongs to the explicit DATALABELPOS=DATA. The HBAR below gives no position, and
    // its labels are moved in the same way without a message.
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/66"}));
    // Zero is the state before a first category chart. It is restored before the HBAR, and again
    // further down, so that each chart is judged without regard to the one before.
    state_.catVarNum = 0;
    const std::string hbar = run("HBAR Region / RESPONSE=Sales STAT=MEAN LIMITS=BOTH DATALABEL;");
    EXPECT_EQ(hbar.find("DataLabelType"), std::string::npos) << hbar;
    EXPECT_NE(hbar.find(" innermargin / align=right"), std::string::npos) << hbar;
    EXPECT_TRUE(messages().empty());
    // Without limits DATA is the default place: bar labels, no message.
    state_.catVarNum = 0;
    const std::string data = run("VBAR Region / RESPONSE=Sales STAT=SUM DATALABEL DATALABELPOS=DATA;");
    EXPECT_NE(data.find(" DataLabelType=auto"), std::string::npos) << data;
    EXPECT_EQ(rc_, 0);
    EXPECT_TRUE(messages().empty());
}

TEST_F(SectionsTest, LabelFormatsErrorVariablesAndCurveLabels) {
    // The escape that stands for a double quote inside double-quoted template text. Written raw,
    // the quote would end the label early.
    const std::string quote = "(*ESC*){unicode '0022'x}";
    // The defaults to keep: curve labels sit Inside, at End for SERIES and at Max for LINEPARM.
    // With OUTSIDE a SERIES writes no position, but a LINEPARM still does. A numeric slope is
    // spelled out as slope=0.5, while a slope variable is named as the label column. An ungrouped
    // SERIES with a curve label is written without a NAME. LABELSTRIP is dropped unless DATALABEL
    // is there too.
    expect({
        {"VBARBASIC Region / SEGLABELFORMAT=dollar8. DATALABELFORMAT=comma6.1;",
         "BarChart X=Region / SegmentLabelFormat=dollar8. BarLabelFormat=comma6.1 LegendLabel=\"Band\" NAME=\"VBARBASIC\";"},
        {"SCATTER X=Height Y=Weight / LABELSTRIP;",
         "ScatterPlot X=Height Y=Weight / subpixel=off LegendLabel=\"Weight\" NAME=\"SCATTER\";"},
        {"SCATTER X=Height Y=Weight / LABELSTRIP DATALABEL=Name;",
         "ScatterPlot X=Height Y=Weight / subpixel=off LabelStrip=true LegendLabel=\"Weight\" DataLabel=Name NAME=\"SCATTER1\";"},
        {"STEP X=Age Y=Weight / YERRORUPPER=Height JUSTIFY=RIGHT;",
         "StepPlot X=Age Y=Weight / ErrorUpper=Height Justify=Right LegendLabel=\"Weight\" NAME=\"STEP\";"},
        {"SCATTER X=Height Y=Weight / XERRORLOWER=Age NOERRORCAPS;",
         "ScatterPlot X=Height Y=Weight / subpixel=off XErrorLower=Age ErrorBarCapShape=none LegendLabel=\"Weight\" "
         "NAME=\"SCATTER2\";"},
        {"SERIES X=Age Y=Weight / CURVELABEL;",
         "SeriesPlot X=Age Y=Weight / CurveLabel=\"Weight\" CurveLabelLocation=Inside CurveLabelPosition=End "
         "LegendLabel=\"Weight\";"},
        {"SERIES X=Age Y=Weight / CURVELABEL='Wt \"kg\"' CURVELABELLOC=OUTSIDE SPLITCHAR='/' SPLITCHARNODROP SPLITJUSTIFY=LEFT "
         "CURVELABELATTRS=(WEIGHT=BOLD);",
         "SeriesPlot X=Age Y=Weight / CurveLabel=\"Wt " + quote + "kg" + quote + "\" CurveLabelAttrs=( Weight=bold ) "
         "CurveLabelLocation=Outside CurveLabelSplit=true CurveLabelSplitChar=\"/\" CurveLabelSplitCharDrop=false "
         "CurveLabelSplitJustify=Left LegendLabel=\"Weight\";"},
        {"LINEPARM X=0 Y=1 SLOPE=0.5 / CURVELABEL;",
         "LineParm X=0 Y=1 slope=0.5 / extend=true clip=false CurveLabel=\"slope=0.5\" CurveLabelLocation=Inside "
         "CurveLabelPosition=Max LegendLabel=\"LineParm\";"},
        {"LINEPARM X=0 Y=1 SLOPE=Age / CURVELABEL CURVELABELLOC=OUTSIDE;",
         "LineParm X=0 Y=1 slope=Age / extend=true clip=false CurveLabel=Age CurveLabelLocation=Outside "
         "CurveLabelPosition=Max LegendLabel=\"LineParm\";"},
        {"BAND X=Age UPPER=Height LOWER=Weight / CURVELABELUPPER='Up' CURVELABELPOS=MIN;",
         "BandPlot X=Age LimitUpper=Height LimitLower=Weight / CurveLabelUpper=\"Up\" CurveLabelLocation=Inside "
         "CurveLabelPosition=Min LegendLabel=\"Band\" NAME=\"BAND\";"},
    });
    EXPECT_TRUE(messages().empty());
    // AUTO is not kept as a position. End is written in its place, and the message tells the user
    // so, which is why its text is searched for END.
    EXPECT_EQ(run("SERIES X=Age Y=Weight / CURVELABEL CURVELABELPOS=AUTO;"),
              "SeriesPlot X=Age Y=Weight / CurveLabel=\"Weight\" CurveLabelLocation=Inside CurveLabelPosition=End "
              "LegendLabel=\"Weight\";");
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/82"}));
    EXPECT_EQ(minihost::messages().back().text.find("END") != std::string::npos, true);
    // A group variable names the curves; a quoted label of a grouped plot is not located.
    EXPECT_EQ(run("SERIES X=Age Y=Weight / GROUP=Sex CURVELABEL;"),
              "SeriesPlot X=Age Y=Weight / Group=Sex CurveLabel=Sex CurveLabelLocation=Inside CurveLabelPosition=End "
              "LegendLabel=\"Weight\";");
    // This is the first SERIES in the test to write a NAME, and it gets SERIES without a number.
    // The earlier ones, written without a NAME, used up no plot names.
    EXPECT_EQ(run("SERIES X=Age Y=Weight / GROUP=Sex CURVELABEL='W';"),
              "SeriesPlot X=Age Y=Weight / Group=Sex CurveLabel=\"W\" LegendLabel=\"Weight\" NAME=\"SERIES\";");
    // An error variable that is not numeric fails the statement.
    run("SCATTER X=Height Y=Weight / YERRORUPPER=Name;");
    // Name is a character variable, so it cannot serve as an error limit, and the statement is
    // refused rather than written without it.
    EXPECT_EQ(rc_, 1);
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/6"}));
}

// ---------------------------------------------------------------------------------------------
// Display lists, fills, weights and densities
// ---------------------------------------------------------------------------------------------

TEST_F(SectionsTest, DisplayListsAndFills) {
    // The default parts of a display list depend on the plot: asking for OUTLINE gives only
    // Outline on a HIGHLOW but also Finalbar and Connect on a WATERFALL. A BAND with NOFILL still
    // writes its fill attributes, based on GraphConfidence when no element is named. For the
    // ellipse, ALPHA=0.1 gives a label of 90, from 100 times (1 - 0.1).
    expect({
        {"HISTOGRAM Height / NOOUTLINE NOFILL FILLPATTERN;",
         "Histogram Height / binaxis=false Display=( FillPattern ) LegendLabel=\"Height\";"},
        {"HIGHLOW X=Age HIGH=Height LOW=Weight / OUTLINE;",
         "HighLowPlot X=Age High=Height Low=Weight / Display=( Outline ) LegendLabel=\"HighLow\" NAME=\"HIGHLOW\";"},
        {"BAND X=Age UPPER=Height LOWER=Weight / NOFILL FILLATTRS=(TRANSPARENCY=0.5);",
         "BandPlot X=Age LimitUpper=Height LimitLower=Weight / Display=( Outline ) FillAttrs=GraphConfidence( "
         "Transparency=0.5) LegendLabel=\"Band\" NAME=\"BAND\";"},
        {"VBAR Region / FILL FILLPATTERN FILLPATTERNATTRS=(PATTERN=R3 COLOR=red) FILLATTRS=GraphData2(COLOR=red);",
         "BarChartParm X=Region Y=_FREQUENCY_ / Display=( Fill FillPattern Outline Fill ) FillAttrs=GraphData2(Color=" +
             colour("red") + ") FillPatternAttrs=(Color=" + colour("red") + " Pattern=R3) LegendLabel=\"Frequency\" NAME=\"VBAR\";"},
        {"WATERFALL CATEGORY=Region RESPONSE=Sales / OUTLINE;",
         "WaterfallChart Category=Region Response=Sales / Display=( Outline Finalbar Connect ) LegendLabel=\"Total Sales\" "
         "NAME=\"WATERFALL\";"},
        {"ELLIPSE X=Height Y=Weight / ALPHA=0.1 TYPE=MEAN;",
         "Ellipse X=Height Y=Weight / Alpha=0.1 Type=Mean LegendLabel=\"90(*ESC*){unicode '0025'x} " + catalogue(854, 28) +
             "\" NAME=\"ELLIPSE\";"},
    });
    EXPECT_TRUE(messages().empty());
    EXPECT_NE(run("HISTOGRAM Height / NOOUTLINE NOFILL;").find(" / binaxis=false LegendLabel"), std::string::npos);
    // With both parts off nothing would be left to show, so the histogram writes no display list
    // at all and a message is given.
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/7"}));
    // BLOCK: the display list is complete.
    EXPECT_NE(run("BLOCK X=Age BLOCK=Region / NOFILL NOOUTLINE NOVALUES;").find(" / Display=(Fill Outline Values)"),
              std::string::npos);
    // Switching off all three parts of a BLOCK brings the full list back with a message. Switching
    // off only the fill, as in the next statement, is honoured.
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/106"}));
    EXPECT_NE(run("BLOCK X=Age BLOCK=Region / NOFILL;").find(" / Display=( Outline Values )"), std::string::npos);
    EXPECT_NE(run("BLOCK X=Age BLOCK=Region / POSITION=TOP;").find(" / Display=( Fill Outline Values Label )"), std::string::npos);
}

TEST_F(SectionsTest, WeightFrequencyBoxSizesAndDistributions) {
    // WEIGHT= and FREQ= appear in the text of the histogram and the scatter, but not in that of
    // the VBAR, which plots summary columns. For bars they are only recorded in the run state.
    // Curve parameters go both into the density call and into its legend label, so C=0.5 adds ",
    // c=0.5" there.
    expect({
        {"HISTOGRAM Height / WEIGHT=Age SCALE=COUNT BOUNDARY=LOWER NBINS=5 BINWIDTH=2;",
         "Histogram Height / binaxis=false Weight=Age scale=count boundary=lower nbins=5 binwidth=2 LegendLabel=\"Height\";"},
        {"VBAR Region / WEIGHT=Age;", "BarChartParm X=Region Y=_FREQUENCY_ / LegendLabel=\"Frequency\" NAME=\"VBAR\";"},
        {"VBAR Region / WEIGHT=Weight FREQ=Amount;",
         "BarChartParm X=Region Y=_FREQUENCY_ / LegendLabel=\"Frequency\" NAME=\"VBAR1\";"},
        {"SCATTER X=Height Y=Weight / FREQ=Amount;",
         "ScatterPlot X=Height Y=Weight / subpixel=off Freq=Amount LegendLabel=\"Weight\" NAME=\"SCATTER\";"},
        {"VBOX Height / CATEGORY=Region PERCENTILE=2 EXTREME SPREAD MISSING LABELFAR BOXWIDTH=0.4 INTBOXWIDTH=12px;",
         "BoxPlot X=Region Y=Height / Percentile=2 extreme=true spread=true labelFar=true boxWidth=0.4 intervalBoxWidth=12px "
         "LegendLabel=\"Height\" NAME=\"VBOX\";"},
        {"DENSITY Height / TYPE=KERNEL;",
         "DensityPlot Height / LineAttrs=(thickness=GraphFit:lineThickness) kernel() LegendLabel=\"" + catalogue(854, 30) +
             "\" NAME=\"DENSITY\";"},
        {"DENSITY Height / TYPE=KERNEL(C=0.5 WEIGHT=TRIANGULAR);",
         "DensityPlot Height / LineAttrs=(thickness=GraphFit:lineThickness) kernel( c=0.5 weightFunction=triangular) "
         "LegendLabel=\"" + catalogue(854, 30) + ", c=0.5\" NAME=\"DENSITY1\";"},
        {"DENSITY Height / TYPE=NORMAL(MU=60 SIGMA=2.5);",
         "DensityPlot Height / LineAttrs=(thickness=GraphFit:lineThickness) normal( mu=60 sigma=2.5) LegendLabel=\"" +
             catalogue(854, 31) + ", (*ESC*){unicode mu}=60, (*ESC*){unicode sigma}=2.5\" NAME=\"DENSITY2\";"},
    });
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/55"}));
    // The first weight variable stays. The second VBAR asks for Weight after Age was recorded, and
    // Age is kept.
    EXPECT_EQ(state_.weightVarNum, kAge);
    EXPECT_EQ(state_.freqVarNum, kAmount);
    // Set by the MISSING option of the VBOX and still there after the densities that follow.
    EXPECT_EQ(state_.catIncludeMissing, 1);
    EXPECT_TRUE(testFlag(state_.stmtFlags, 40) == false);  // the last statement (DENSITY) counts nothing
    // Age is the weight of both the histogram and the first VBAR, yet it must be listed once. The
    // column list holds no repeats for variables that several statements use.
    const std::vector<int32_t> columns = ints(state_.columnVarNums);
    EXPECT_EQ(std::count(columns.begin(), columns.end(), kWeight), 1);
    EXPECT_EQ(std::count(columns.begin(), columns.end(), kAge), 1);
    // SCALE=COUNT tells the driver that the response counts.
    run("HISTOGRAM Height / SCALE=COUNT;");
    // The statement flags are copied afresh from each node before translation, so this flag
    // describes the last statement only and must be read before the next run.
    EXPECT_TRUE(testFlag(state_.stmtFlags, 40));
    // Out-of-range curve parameters are dropped.
    EXPECT_NE(run("DENSITY Height / TYPE=KERNEL(C=150);").find(" kernel() LegendLabel"), std::string::npos);
    // A value out of range costs only the parameter: the kernel is written with empty parentheses,
    // leaving the choice to the template, and a message is given. SIGMA=0 below is treated the
    // same way, with its own message.
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/13"}));
    EXPECT_NE(run("DENSITY Height / TYPE=NORMAL(SIGMA=0);").find(" normal() LegendLabel"), std::string::npos);
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/14"}));
    // A character weight fails the statement.
    run("HISTOGRAM Height / WEIGHT=Name;");
    EXPECT_EQ(rc_, 1);
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/6"}));
    // The same message number serves an error variable as well, so the text is checked for the
    // option it names.
    EXPECT_EQ(minihost::messages().back().text.find("WEIGHT=") != std::string::npos, true);
}

// ---------------------------------------------------------------------------------------------
// Data labels, box options, bubbles and baselines, data tips
// ---------------------------------------------------------------------------------------------

TEST_F(SectionsTest, DataLabelsOfEachKind) {
    // The number inside a summary column name counts the category statistics of the run: Mean1 for
    // the VLINE, then Sum2, Sum3, Median4 and Sum5, so moving a case changes the names after it.
    // DATALABEL=Sales names the response itself and is turned into the summary column, while
    // Amount stays as it is. A split character on bars brings the splitalways policy unless a
    // policy such as ROTATE is given.
    expect({
        {"HISTOGRAM Height / DATALABEL;", "Histogram Height / binaxis=false LegendLabel=\"Height\" DataLabelType=Auto;"},
        {"HISTOGRAM Height / DATALABEL=PROPORTION;",
         "Histogram Height / binaxis=false LegendLabel=\"Height\" DataLabelType=Proportion;"},
        {"VLINE Region / RESPONSE=Sales STAT=MEAN DATALABEL;",
         "SeriesPlot X=Region Y=_Mean1_Sales_ / LegendLabel=\"Total Sales\" DataLabel=_Mean1_Sales_ NAME=\"VLINE\";"},
        {"VBAR Region / RESPONSE=Sales DATALABEL SPLITCHAR='/';",
         "BarChartParm X=Region Y=_Sum2_Sales_ / LegendLabel=\"Total Sales\" DataLabelType=auto "
         "DataLabelFitPolicy=splitalways DataLabelSplitChar=\"/\" NAME=\"VBAR\";"},
        {"VBAR Region / RESPONSE=Sales DATALABEL DATALABELFITPOLICY=ROTATE SPLITCHAR='/';",
         "BarChartParm X=Region Y=_Sum3_Sales_ / LegendLabel=\"Total Sales\" DataLabelType=auto dataLabelFitPolicy=Rotate "
         "DataLabelSplitChar=\"/\" NAME=\"VBAR1\";"},
        {"VBAR Region / RESPONSE=Sales STAT=MEDIAN DATALABEL=Sales;",
         "BarChartParm X=Region Y=_Median4_Sales_ / LegendLabel=\"Total Sales\" DataLabel=_Median4_Sales_ NAME=\"VBAR2\";"},
        {"VBAR Region / RESPONSE=Sales DATALABEL=Amount;",
         "BarChartParm X=Region Y=_Sum5_Sales_ / LegendLabel=\"Total Sales\" DataLabel=Amount NAME=\"VBAR3\";"},
        {"SCATTER X=Height Y=Weight / DATALABEL SPLITCHAR='/' SPLITCHARNODROP SPLITJUSTIFY=CENTER;",
         "ScatterPlot X=Height Y=Weight / subpixel=off dataLabelPosition=TopRight LegendLabel=\"Weight\" DataLabel=Weight "
         "DataLabelSplit=true DataLabelSplitChar=\"/\" DataLabelSplitCharDrop=false DataLabelSplitJustify=Center "
         "NAME=\"SCATTER\";"},
        {"SCATTER X=Height Y=Weight / DATALABEL DATALABELPOS=TOP;",
         "ScatterPlot X=Height Y=Weight / subpixel=off dataLabelPosition=Top LegendLabel=\"Weight\" DataLabel=Weight "
         "NAME=\"SCATTER1\";"},
        {"HBARBASIC Region / DATALABEL DATALABELFITPOLICY=NONE;",
         "BarChart X=Region / orient=horizontal LegendLabel=\"Band\" barLabel=TRUE barLabelFitPolicy=None NAME=\"HBARBASIC\";"},
        {"WATERFALL CATEGORY=Region RESPONSE=Sales / DATALABEL;",
         "WaterfallChart Category=Region Response=Sales / LegendLabel=\"Total Sales\" barLabel=TRUE NAME=\"WATERFALL\";"},
    });
    // Only variables named in DATALABEL= are listed, here Sales and Amount. A bare DATALABEL adds
    // nothing.
    EXPECT_EQ(ints(state_.dataLabelVars), (std::vector<int32_t>{kSales, kAmount}));
    state_.catVarNum = 0;
    // Without a response variable the label column is the statistic's own column, and the label
    // list above is not involved.
    EXPECT_EQ(run("DOT Region / STAT=PERCENT DATALABEL;"),
              "ScatterPlot Y=Region X=_PERCENT_ / Markerattrs=(symbol=circlefilled) LegendLabel=\"Response Percent\" DataLabel=_PERCENT_ "
              "NAME=\"DOT\";");
}

TEST_F(SectionsTest, BoxPlotOptions) {
    // No display list is written while the defaults hold. NOMEAN writes the defaults without the
    // mean. With all five parts off, caps is put back so that the list is not empty, but NOTCHES
    // alone fills the list and caps stays off. FILL wins over NOFILL when both are given. A bare
    // DISPLAYSTATS means Standard.
    expect({
        {"VBOX Height / NOMEAN;", "BoxPlot Y=Height / LegendLabel=\"Height\" NAME=\"VBOX\" display=( caps median fill outliers);"},
        {"VBOX Height / NOCAPS NOMEAN NOMEDIAN NOFILL NOOUTLIERS;",
         "BoxPlot Y=Height / LegendLabel=\"Height\" NAME=\"VBOX1\" display=( caps);"},
        {"VBOX Height / NOCAPS NOMEAN NOMEDIAN NOFILL NOOUTLIERS NOTCHES;",
         "BoxPlot Y=Height / LegendLabel=\"Height\" NAME=\"VBOX2\" display=( notches);"},
        {"VBOX Height / FILL NOFILL CONNECT=Q1;",
         "BoxPlot Y=Height / LegendLabel=\"Height\" NAME=\"VBOX3\" display=( caps mean median fill outliers connect) connect=q1;"},
        {"VBOX Height / DISPLAYSTATS=(MEAN MAX) MEANATTRS=GraphData2 MEDIANATTRS=(THICKNESS=2px PATTERN=DASH) WHISKERPCT=5 "
         "WHISKERATTRS=(COLOR=red) CAPSHAPE=BRACKET;",
         "BoxPlot Y=Height / LegendLabel=\"Height\" NAME=\"VBOX4\" DisplayStats=(MEAN MAX) Meanattrs=GraphData2 "
         "Medianattrs=( Thickness=2px Pattern=20) whiskerpercentile=5 Whiskerattrs=( Color=" + colour("red") + ") Capshape=BRACKET;"},
        {"VBOX Height / DISPLAYSTATS=ALL;", "BoxPlot Y=Height / LegendLabel=\"Height\" NAME=\"VBOX5\" DisplayStats=ALL;"},
        {"VBOX Height / DISPLAYSTATS;", "BoxPlot Y=Height / LegendLabel=\"Height\" NAME=\"VBOX6\" DisplayStats=Standard;"},
    });
    EXPECT_FALSE(testFlag(state_.stmtFlags, 40));
}

TEST_F(SectionsTest, BubbleGroupDisplayBaselineAndOrder) {
    // These options are written after the NAME, unlike most of those in the tests above.
    // GROUPORDER is written even without a group, and a grouped box plot gets groupdisplay=cluster
    // without being asked.
    expect({
        {"BUBBLE X=Height Y=Weight SIZE=Age / PROPORTIONAL BRADIUSMIN=2mm BRADIUSMAX=20 DATASKIN=GLOSS;",
         "BubblePlot X=Height Y=Weight SIZE=Age / LegendLabel=\"Weight\" NAME=\"BUBBLE\" relativeScaleType=Proportional "
         "bubbleradiusmin=2mm bubbleradiusmax=20 dataskin=gloss;"},
        {"VBAR Region / BASELINE=10;", "BarChartParm X=Region Y=_FREQUENCY_ / LegendLabel=\"Frequency\" NAME=\"VBAR\" BaselineIntercept=10;"},
        {"VBAR Region / BASELINE=2 DISPLAYBASELINE=ON CLUSTERWIDTH=0.5;",
         "BarChartParm X=Region Y=_FREQUENCY_ / LegendLabel=\"Frequency\" NAME=\"VBAR1\" BaselineIntercept=2 "
         "displayBaseline=on clusterwidth=0.5;"},
        {"VBAR Region / BASELINE=7 GROUPORDER=DESCENDING;",
         "BarChartParm X=Region Y=_FREQUENCY_ / LegendLabel=\"Frequency\" NAME=\"VBAR2\" BaselineIntercept=7 grouporder=descending;"},
        {"HBAR Region / X2AXIS BASELINE=-3;",
         "BarChartParm X=Region Y=_FREQUENCY_ / xaxis=x2 orient=horizontal LegendLabel=\"Frequency\" NAME=\"HBAR\" "
         "BaselineIntercept=-3;"},
        {"HBOX Height / CATEGORY=Region GROUP=Sex;",
         "BoxPlot X=Region Y=Height / orient=horizontal Group=Sex LegendLabel=\"Height\" NAME=\"HBOX\" groupdisplay=cluster;"},
    });
    // The run keeps one baseline out of the 10, 2, 7 and -3 given above. The value 2 is neither
    // the first nor the last, and the -3 of the chart on the X2 axis does not replace it.
    EXPECT_EQ(state_.baseline, 2);
    EXPECT_EQ(state_.baselineSet, 1);
    // Left by GROUPORDER=DESCENDING on the third VBAR. The later charts without the option do not
    // clear it.
    EXPECT_EQ(state_.groupOrder, 3);
    // A stacked pre-summarised chart.
    EXPECT_NE(run("VBARPARM CATEGORY=Region RESPONSE=Sales / GROUP=Sex GROUPDISPLAY=STACK;").find(" NAME=\"VBARPARM\" groupdisplay=stack;"),
              std::string::npos);
    // A pre-summarised chart that stacks is marked separately, besides the general group display,
    // which is 1 for a stack.
    EXPECT_EQ(state_.stackedBarParm, 1);
    EXPECT_EQ(state_.groupDisplay, 1);
}

TEST_F(SectionsTest, GroupedBarsStackAndResponseOrderHidesGroupOrder) {
    // Both values must be set before the statement is translated, since they are what turns the
    // written group order into _InternalData.
    state_.catOrder = kCatOrderRespDesc;
    state_.dataSetInfo159 = 1;
    EXPECT_NE(run("VBAR Region / GROUP=Sex GROUPORDER=ASCENDING BASELINE=5;").find(" NAME=\"VBAR\" BaselineIntercept=5 grouporder=_InternalData;"),
              std::string::npos);
    // The statement has no GROUPDISPLAY, so a grouped VBAR stacks by default.
    EXPECT_EQ(state_.groupDisplay, 1);
    EXPECT_EQ(state_.baselineSet, 0);  // stacked: the baseline is not recorded
    // The state still records the ASCENDING that was asked for, although the template text says
    // _InternalData.
    EXPECT_EQ(state_.groupOrder, 1);
}

TEST_F(SectionsTest, DataTips) {
    // Tip variables get numbered roles, and a repeated variable gets a second one. Formats and
    // labels are matched by position, and AUTO or an unusable entry skips its place: (AUTO 6.1
    // bad) formats only _tipvar2_. A category chart shows its summary column in place of the
    // response, and STAT=PERCENT adds _PERCENT_ as a further tip. Box statistics and the keywords
    // of basic bars need no roles, with CATEGORY and RESPONSE written as X and Y. Without TIP= the
    // formats and labels are dropped.
    expect({
        {"SCATTER X=Height Y=Weight / TIP=(Name Age Name) TIPFORMAT=(AUTO 6.1 bad) TIPLABEL=('Who' auto);",
         "ScatterPlot X=Height Y=Weight / subpixel=off rolename=( _tipvar1_=  Name _tipvar2_=  Age _tipvar3_=  Name) "
         "tip=( _tipvar1_ _tipvar2_ _tipvar3_) tipformat=( _tipvar2_=6.1) tiplabel=( _tipvar1_=\"Who\") LegendLabel=\"Weight\" "
         "NAME=\"SCATTER\";"},
        {"VBAR Region / STAT=PERCENT TIP=(Name);",
         "BarChartParm X=Region Y=_PERCENT_ / rolename=( _tipvar1_=  Name _tipvar2_= _PERCENT_) tip=( _tipvar1_ _tipvar2_) "
         "LegendLabel=\"Response Percent\" NAME=\"VBAR\";"},
        {"VBAR Region / RESPONSE=Sales TIP=(Sales Age);",
         "BarChartParm X=Region Y=_Sum2_Sales_ / rolename=( _tipvar1_=_Sum2_Sales_ _tipvar2_=  Age) tip=( _tipvar1_ _tipvar2_) "
         "LegendLabel=\"Total Sales\" NAME=\"VBAR1\";"},
        {"VBOX Height / TIP=(MEAN MEDIAN N) TIPFORMAT=(6.2 AUTO) TIPLABEL=('a \"b\"');",
         "BoxPlot Y=Height / tip=( MEAN MEDIAN N) tipformat=( MEAN=6.2) tiplabel=( MEAN=\"a (*ESC*){unicode '0022'x}b"
         "(*ESC*){unicode '0022'x}\") LegendLabel=\"Height\" NAME=\"VBOX\";"},
        {"HBARBASIC Region / TIP=(CATEGORY RESPONSE GROUP);", "BarChart X=Region / orient=horizontal tip=( X Y GROUP) LegendLabel=\"Band\" NAME=\"HBARBASIC\";"},
        {"SCATTER X=Height Y=Weight / TIPFORMAT=(bad) TIPLABEL=(bad);",
         "ScatterPlot X=Height Y=Weight / subpixel=off LegendLabel=\"Weight\" NAME=\"SCATTER1\";"},
    });
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/94"}));
    // Each tip variable is listed once, so the second Name adds nothing. Sales is absent because
    // its summary column took its place. SetUp does not make this list, so the translator creates
    // it when it is needed.
    EXPECT_EQ(ints(state_.tipVars), (std::vector<int32_t>{kName, kAge}));
}

}  // namespace
