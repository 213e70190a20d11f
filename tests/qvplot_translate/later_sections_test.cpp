// The later option sections of the plot-statement translator on statements parsed by the host
// parser: the hidden histogram of density plots, the colour roles of HEATMAPPARM and the colour
// statistic and response of the other plots, high-low, bar-fill and waterfall options, block,
// fringe and polygon options, baseline, bubble and text-plot options, the error-bar overlay of
// summarised line charts and the statistics margins, as exact template text with the run state
// they record and the messages of their checks.
#include <string_view>

#include "common/text_escape.h"
#include "parsed_statements_fixture.h"

namespace {

using namespace qvplot_translate_test;

// Drives the plot-statement translator one statement at a time and compares the template text it
// returns with exact strings, prefixes, tails or fragments. A test may first set fields of state_
// or extraFlag_, then calls run() or expect(), then reads rc_, messages() and the registries held
// in state_. That state outlives a statement within a test, so NAME suffixes, request numbers and
// attribute bindings depend on the order of the runs; inserting or moving a statement changes
// later expected numbers. Message checks, by contrast, list just what the latest statement
// reported.
class LaterSectionsTest : public ParsedStatementsTest {
protected:
    LaterSectionsTest() : ParsedStatementsTest("qvplot-later-sections-", true) {}

    // Makes an ID known to RATTRID= by adding it to state_.rangeAttrIds with the value 1 and
    // raising hasRangeAttrMap. Call it before the statement that names the ID. An ID left out
    // while another is registered draws 854/122; with no ID and no flag, RATTRID= is passed over
    // silently.
    void addRangeAttrMapId(std::string_view id) {
        // The length goes along with the pointer because a string_view need not end in a null
        // character.
        MethodArg cells[] = {argHandle(0, qmttxt(id.data(), static_cast<int32_t>(id.size()))), argInt(0, 1)};
        call(state_.rangeAttrIds, M_add, cells, 2);
        state_.hasRangeAttrMap = 1;
    }
};

// ---------------------------------------------------------------------------------------------
// Hidden histogram of density plots
// ---------------------------------------------------------------------------------------------

TEST_F(LaterSectionsTest, DensityWithAndWithoutTheHiddenHistogram) {
    // This run comes before extraFlag_ is changed, so no histogram is written and flag 40 stays
    // clear. That makes the later check of flag 40 a real change caused by the hidden histogram
    // and not a leftover.
    const std::string plain = run("DENSITY Height / SCALE=COUNT;");
    EXPECT_EQ(rc_, 0) << minihost::logText();
    // rfind with start position 0 can match at the very beginning and nowhere else, so this is a
    // prefix test: the density plot has to be the first thing written.
    EXPECT_EQ(plain.rfind("DensityPlot Height / ", 0), 0u) << plain;
    EXPECT_FALSE(testFlag(state_.stmtFlags, 40));

    // With this value the translator puts a fully transparent histogram in front of the density
    // plot. The setting lasts across runs, so it also serves the scale cases further down.
    extraFlag_ = 52;
    const std::string hidden = run("DENSITY Height / SCALE=COUNT Y2AXIS GROUP=Sex FREQ=Age;");
    EXPECT_EQ(rc_, 0) << minihost::logText();
    // The histogram repeats the variable, group, frequency, scale and axis of the density
    // statement, but in its own order: SCALE=COUNT Y2AXIS GROUP=Sex FREQ=Age comes out as
    // Group=Sex Freq=Age scale=count yaxis=y2.
    const std::string histogram =
        "Histogram Height / dataTransparency=1 binaxis=false Group=Sex Freq=Age scale=count yaxis=y2;";
    EXPECT_EQ(hidden.substr(0, histogram.size()), histogram) << hidden;
    // Cutting off the histogram must leave the density plot at once, with no blank or line break
    // between the two statements.
    EXPECT_EQ(hidden.substr(histogram.size()).rfind("DensityPlot Height / ", 0), 0u) << hidden;
    // SCALE=COUNT makes the response axis an integer one before the density plot's sections.
    EXPECT_TRUE(testFlag(state_.stmtFlags, 40));

    // PERCENT and PROPORTION are written as a scale= option, while SCALE=DENSITY leaves the option
    // out altogether. X2AXIS turns into xaxis=x2 at the end of the histogram.
    const Case cases[] = {
        {"DENSITY Height / SCALE=PERCENT X2AXIS;", "Histogram Height / dataTransparency=1 binaxis=false scale=percent xaxis=x2;"},
        {"DENSITY Height / SCALE=PROPORTION;", "Histogram Height / dataTransparency=1 binaxis=false scale=proportion;"},
        {"DENSITY Height / SCALE=DENSITY;", "Histogram Height / dataTransparency=1 binaxis=false;"},
    };
    for (const Case& c : cases) {
        const std::string out = run(c.statement);
        EXPECT_EQ(rc_, 0) << c.statement;
        // Compares just the leading histogram; the density plot text that follows is not checked
        // in these cases.
        EXPECT_EQ(out.substr(0, c.expected.size()), c.expected) << c.statement;
    }
    EXPECT_TRUE(messages().empty());
}

// A failed check does not take back text already written. The result stops after binaxis=false,
// without the Freq= role, the closing semicolon or the density plot, so a caller has to look at
// rc_ before using the text.
TEST_F(LaterSectionsTest, HiddenHistogramRefusesACharacterFrequency) {
    extraFlag_ = 52;
    const std::string out = run("DENSITY Height / FREQ=Name;");
    EXPECT_EQ(rc_, 1);
    EXPECT_EQ(out, "Histogram Height / dataTransparency=1 binaxis=false");
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/6"}));
    EXPECT_NE(minihost::logText().find(" Freq="), std::string::npos) << minihost::logText();
}

// ---------------------------------------------------------------------------------------------
// Colour roles of HEATMAPPARM
// ---------------------------------------------------------------------------------------------

TEST_F(LaterSectionsTest, HeatMapParmColourResponseUnderRangeAttributeMaps) {
    // Two IDs are registered so that the test can tell a known ID that clashes with an earlier
    // binding (Cool) from an ID that was never registered (Warm).
    addRangeAttrMapId("Heat");
    addRangeAttrMapId("Cool");
    // The bound reference is the ID, an underscore and the variable name in upper case: Heat and
    // Weight give Heat_WEIGHT. The role keyword also differs in case, colorResponse when bound and
    // ColorResponse when unbound, and the comparisons here are case-sensitive.
    EXPECT_EQ(run("HEATMAPPARM X=Age Y=Height COLORRESPONSE=Weight / RATTRID=Heat;"),
              "HeatMapParm X=Age Y=Height colorResponse=Heat_WEIGHT / xBinAxis=false yBinAxis=false NAME=\"HEATMAPPARM\";");
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(handle(state_.colorResponseName), "Weight");
    EXPECT_EQ(handle(state_.colorResponseLabel), "<none>");
    // The binding is keyed by the upper-case variable name, so one variable can hold one range
    // reference for the run. This entry decides what the following statements on Weight may do.
    EXPECT_EQ(registry(state_.rangeAttrRefs), (std::vector<std::string>{"WEIGHT=Heat_WEIGHT"}));
    EXPECT_EQ(registry(state_.colorRespRegistry), (std::vector<std::string>{"HEATMAPPARM=Weight"}));
    // The colour variable has to be among the columns the plot needs. The search leaves its
    // position and the other entries open.
    const std::vector<int32_t> columns = ints(state_.columnVarNums);
    EXPECT_NE(std::find(columns.begin(), columns.end(), kWeight), columns.end());
    EXPECT_TRUE(messages().empty());

    // The same binding again is silent; another known ID or an unknown one is written unbound.
    EXPECT_NE(run("HEATMAPPARM X=Age Y=Height COLORRESPONSE=Weight / RATTRID=Heat;").find(" colorResponse=Heat_WEIGHT /"),
              std::string::npos);
    EXPECT_TRUE(messages().empty());
    // Weight is already bound to Heat, so the first binding wins: Cool is refused with 854/123 and
    // the plain column is written. NAME has the suffix 2 because this is the third HEATMAPPARM of
    // the test; the first has no suffix and the second would be HEATMAPPARM1.
    EXPECT_EQ(run("HEATMAPPARM X=Age Y=Height COLORRESPONSE=Weight / RATTRID=Cool;"),
              "HeatMapParm X=Age Y=Height ColorResponse=Weight / xBinAxis=false yBinAxis=false NAME=\"HEATMAPPARM2\";");
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/123"}));
    // Warm was never registered, so Sales is written as a plain column with 854/122. The statement
    // still records its colour response, including the label checked below.
    EXPECT_NE(run("HEATMAPPARM X=Age Y=Height COLORRESPONSE=Sales / RATTRID=Warm;").find(" ColorResponse=Sales /"),
              std::string::npos);
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/122"}));
    EXPECT_EQ(handle(state_.colorResponseLabel), "Total Sales");
    // Neither refused ID left a trace: Weight keeps its first reference and Sales gets no entry.
    EXPECT_EQ(registry(state_.rangeAttrRefs), (std::vector<std::string>{"WEIGHT=Heat_WEIGHT"}));

    // A character colour response fails the statement.
    run("HEATMAPPARM X=Age Y=Height COLORRESPONSE=Name;");
    // Unlike an ID that cannot be bound, which costs just the binding and a message, a colour
    // variable of the wrong type makes the return code 1.
    EXPECT_EQ(rc_, 1);
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/6"}));
    EXPECT_NE(minihost::logText().find(" COLORRESPONSE"), std::string::npos);
}

// The first statement of the preceding test is repeated here without registering an ID. The output
// falls back to the plain ColorResponse=Weight, and the reference registry must stay empty.
TEST_F(LaterSectionsTest, HeatMapParmRangeIdIgnoredWithoutAnAttributeMap) {
    // RATTRID= while the run has no usable RATTRMAP= data set: unbound, no message.
    EXPECT_EQ(run("HEATMAPPARM X=Age Y=Height COLORRESPONSE=Weight / RATTRID=Heat;"),
              "HeatMapParm X=Age Y=Height ColorResponse=Weight / xBinAxis=false yBinAxis=false NAME=\"HEATMAPPARM\";");
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(registry(state_.rangeAttrRefs).empty());
}

// A colour group is treated as a group and not as a colour response: it fills the group fields and
// the class-variable registry and leaves colorRespRegistry empty. Its bindings live in
// discreteAttrRefs, apart from the range references.
TEST_F(LaterSectionsTest, HeatMapParmColourGroupUnderDiscreteAttributeMaps) {
    addAttrMapId("A1");
    addAttrMapId("B2");
    EXPECT_EQ(run("HEATMAPPARM X=Age Y=Height COLORGROUP=Sex / ATTRID=A1;"),
              "HeatMapParm X=Age Y=Height colorGroup=A1_SEX / xBinAxis=false yBinAxis=false NAME=\"HEATMAPPARM\";");
    EXPECT_EQ(handle(state_.groupVarName), "Sex");
    EXPECT_EQ(state_.groupVarType, 2);
    EXPECT_EQ(registry(state_.discreteAttrRefs), (std::vector<std::string>{"SEX=A1_SEX"}));
    // The key is in upper case for lookup, while the value keeps the spelling of the variable:
    // SEX=Sex.
    EXPECT_EQ(registry(state_.uniformClassVars), (std::vector<std::string>{"SEX=Sex"}));
    EXPECT_TRUE(registry(state_.colorRespRegistry).empty());
    EXPECT_TRUE(messages().empty());
    // Sex is bound to A1 by the first statement, so B2 is refused with 854/81 and the bare
    // variable is written. The keyword is colorGroup in both forms, so just the value tells a
    // bound role from an unbound one.
    EXPECT_NE(run("HEATMAPPARM X=Age Y=Height COLORGROUP=Sex / ATTRID=B2;").find(" colorGroup=Sex /"), std::string::npos);
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/81"}));
    // C3 was never registered, which gives 854/80 and not the clash message. Region is used
    // because Sex already has a binding and would not isolate this case.
    EXPECT_NE(run("HEATMAPPARM X=Age Y=Height COLORGROUP=Region / ATTRID=C3;").find(" colorGroup=Region /"),
              std::string::npos);
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/80"}));
    // A name literal's blank becomes an underscore in the reference written bare.
    extraFlag_ = 55;
    EXPECT_NE(run("HEATMAPPARM X=Age Y=Height COLORGROUP='my var'n / ATTRID=A1;").find(" colorGroup=A1_MY_VAR /"),
              std::string::npos);
    EXPECT_EQ(rc_, 0);
}

// ---------------------------------------------------------------------------------------------
// Colour statistic and colour response
// ---------------------------------------------------------------------------------------------

TEST_F(LaterSectionsTest, ColourColumnOfSummarisedCategoryCharts) {
    // Summary columns are named after the statistic, the request number and the variable. The
    // response is request 1 and becomes _Sum1_Sales_; the colour is request 2 and becomes
    // _Sum2_Amount_.
    EXPECT_EQ(run("VBAR Region / RESPONSE=Sales COLORRESPONSE=Amount;"),
              "BarChartParm X=Region Y=_Sum1_Sales_ / LegendLabel=\"Total Sales\" ColorResponse=_Sum2_Amount_ NAME=\"VBAR\";");
    EXPECT_EQ(rc_, 0);
    // Request 1 is the response, request 2 the colour (summed, no limits, no label, no axis).
    EXPECT_EQ(ints(state_.catResponseVars), (std::vector<int32_t>{kSales, kAmount}));
    // The two sums are recorded under different codes, 1 for the response and 11 for the colour,
    // so a colour request can be told from a response request with the same statistic. The next
    // test shows 13 for FREQ and 14 for PCT.
    EXPECT_EQ(ints(state_.catStatCodes), (std::vector<int32_t>{1, 11}));
    EXPECT_EQ(ints(state_.catLabelFlags), (std::vector<int32_t>{0, 0}));  // Sales has a label: no statistic label
    EXPECT_EQ(ints(state_.catResponseAxis), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(ints(state_.catLimits), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(ints(state_.catPlotKinds), (std::vector<int32_t>{1, 1}));
    // Without statistic labels the colour response keeps its name.
    EXPECT_EQ(handle(state_.colorResponseName), "Amount");
    EXPECT_EQ(handle(state_.colorResponseLabel), "<none>");
    EXPECT_EQ(registry(state_.colorRespRegistry), (std::vector<std::string>{"VBAR=Amount"}));
    // A response without a label shows its statistic, and so does the colour's name.
    run("VBAR Region / RESPONSE=Height COLORRESPONSE=Amount;");
    // Height has no label, so statistic labels are in use and the colour name gets one too. Just
    // the first ten characters of the catalogue text go between the parentheses, hence the substr
    // in the expected value.
    EXPECT_EQ(handle(state_.colorResponseName), "Amount (" + catalogue(854, 51).substr(0, 10) + ")");
    // The request lists grow from statement to statement: two entries from the first VBAR and two
    // from this one.
    EXPECT_EQ(ints(state_.catStatCodes), (std::vector<int32_t>{1, 11, 1, 11}));
    EXPECT_TRUE(messages().empty());
}

TEST_F(LaterSectionsTest, ColourStatisticsOfCategoryCharts) {
    // FREQ needs no colour variable. It still takes a request of its own, with code 13 and
    // variable number 0, but the role points to the fixed column _FREQUENCY_ and not to a numbered
    // summary column.
    EXPECT_EQ(run("VBAR Region / RESPONSE=Sales COLORSTAT=FREQ;"),
              "BarChartParm X=Region Y=_Sum1_Sales_ / LegendLabel=\"Total Sales\" ColorResponse=_FREQUENCY_ NAME=\"VBAR\";");
    // For FREQ and PCT the recorded name is the whole catalogue text, not a variable name with a
    // shortened statistic in parentheses.
    EXPECT_EQ(handle(state_.colorResponseName), catalogue(854, 1));
    EXPECT_EQ(ints(state_.catStatCodes), (std::vector<int32_t>{1, 13}));
    EXPECT_EQ(ints(state_.catResponseVars), (std::vector<int32_t>{kSales, 0}));
    EXPECT_NE(run("VBAR Region / RESPONSE=Sales COLORSTAT=PCT;").find(" ColorResponse=_PERCENT_ "), std::string::npos);
    EXPECT_EQ(handle(state_.colorResponseName), catalogue(854, 2));
    EXPECT_TRUE(messages().empty());
    // MEAN needs a variable: dropped with 854/116, no request, no colour role.
    const std::string mean = run("VBAR Region / RESPONSE=Sales COLORSTAT=MEAN;");
    // The bar chart itself is still produced; what must be missing is the colour role, since no
    // column was requested for it.
    EXPECT_EQ(mean.find("ColorResponse"), std::string::npos) << mean;
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/116"}));
    EXPECT_NE(minihost::logText().find("MEAN"), std::string::npos);
    // Five entries remain: 1 and 13 from FREQ, 1 and 14 from PCT, and a lone 1 from the refused
    // MEAN. The DOT statement below therefore takes request 6 for its response and 7 for its
    // colour, which is where the number in _Mean7_Weight_ comes from.
    EXPECT_EQ(ints(state_.catStatCodes), (std::vector<int32_t>{1, 13, 1, 14, 1}));
    // DOT with COLORSTAT=MEAN and a colour variable: the colour name carries the statistic
    // label, unless NOSTATLABEL.
    EXPECT_NE(run("DOT Region / RESPONSE=Height COLORSTAT=MEAN COLORRESPONSE=Weight;").find(" ColorResponse=_Mean7_Weight_"),
              std::string::npos);
    EXPECT_EQ(handle(state_.colorResponseName), "Weight (" + catalogue(854, 52).substr(0, 10) + ")");
    // NOSTATLABEL removes the statistic from the recorded name, but the label of the variable
    // itself is still recorded, as Sales shows.
    run("DOT Region / RESPONSE=Height COLORSTAT=MEAN COLORRESPONSE=Sales NOSTATLABEL;");
    EXPECT_EQ(handle(state_.colorResponseName), "Sales");
    EXPECT_EQ(handle(state_.colorResponseLabel), "Total Sales");
    EXPECT_TRUE(messages().empty());
}

TEST_F(LaterSectionsTest, ColourOfBasicBarsHeatMapsAndScatterPlots) {
    // With COLORSTAT=FREQ the colour comes from the counts, so the given COLORRESPONSE= is left
    // out with 854/127 and colorByFreq=true is written in its place.
    const std::string freq = run("VBARBASIC Region / COLORSTAT=FREQ COLORRESPONSE=Amount;");
    EXPECT_NE(freq.find(" colorstat=freq colorByFreq=true NAME="), std::string::npos) << freq;
    EXPECT_EQ(freq.find("ColorResponse"), std::string::npos) << freq;
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/127"}));
    EXPECT_NE(minihost::logText().find("VBARBASIC"), std::string::npos);
    // Despite its name, this field follows colouring by frequency and not the plot type: a
    // VBARBASIC sets it here, while the HEATMAP coloured by Weight below leaves it 0.
    EXPECT_EQ(state_.hasHeatMap, 1);

    const std::string sum = run("VBARBASIC Region / COLORSTAT=SUM COLORRESPONSE=Amount;");
    EXPECT_NE(sum.find(" colorstat=sum ColorResponse=Amount NAME="), std::string::npos) << sum;
    // The preceding statement left the field at 1, so the colour section has to clear it as well
    // as set it.
    EXPECT_EQ(state_.hasHeatMap, 0);

    // A colour variable without COLORSTAT= is summed, and the default is spelled out as
    // colorstat=sum.
    EXPECT_EQ(run("HEATMAP X=Age Y=Height / COLORRESPONSE=Weight;"),
              "HeatMap X=Age Y=Height / xBinAxis=false yBinAxis=false colorstat=sum ColorResponse=Weight NAME=\"HEATMAP\";");
    EXPECT_EQ(state_.hasHeatMap, 0);
    // Unlike VBARBASIC above, a HEATMAP coloured by frequency writes no colorByFreq=true. The
    // suffix in HEATMAP1 counts HEATMAP statements alone; the two VBARBASIC runs do not add to it.
    EXPECT_EQ(run("HEATMAP X=Age Y=Height / COLORSTAT=FREQ;"),
              "HeatMap X=Age Y=Height / xBinAxis=false yBinAxis=false colorstat=freq NAME=\"HEATMAP1\";");
    EXPECT_EQ(state_.hasHeatMap, 1);
    EXPECT_EQ(handle(state_.colorResponseName), catalogue(854, 1));
    EXPECT_TRUE(messages().empty());
    // SUM without a variable: the word stays, the statistic is dropped.
    EXPECT_NE(run("HEATMAP X=Age Y=Height / COLORSTAT=SUM;").find(" colorstat=sum NAME="), std::string::npos);
    // The refused statistic still leaves colorstat=sum in the text, and NAME= follows directly, so
    // no colour role was written.
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/116"}));

    // SCATTER has a role name of its own for an unbound colour, MarkerColorGradient. Once the
    // variable is bound to a range ID, as in the next run, the role becomes colorResponse.
    EXPECT_EQ(run("SCATTER X=Age Y=Height / COLORRESPONSE=Weight;"),
              "ScatterPlot X=Age Y=Height / subpixel=off LegendLabel=\"Height\" MarkerColorGradient=Weight NAME=\"SCATTER\";");
    addRangeAttrMapId("Heat");
    EXPECT_NE(run("SCATTER X=Age Y=Sales / COLORRESPONSE=Weight RATTRID=Heat;").find(" colorResponse=Heat_WEIGHT NAME="),
              std::string::npos);
    EXPECT_EQ(registry(state_.rangeAttrRefs), (std::vector<std::string>{"WEIGHT=Heat_WEIGHT"}));
    // The Heat ID is registered by now, but a statement without RATTRID= stays unbound and writes
    // the plain variable.
    EXPECT_NE(run("POLYGON X=Age Y=Height ID=Region / COLORRESPONSE=Sales;").find(" ColorResponse=Sales NAME="),
              std::string::npos);
    EXPECT_TRUE(messages().empty());
}

// The reference is built from the summary column that holds the colour, not from the variable
// behind it. R1, an underscore and _SUM2_AMOUNT_ give R1__SUM2_AMOUNT_, and the double underscore
// is correct. The registry key is that upper-case column name too.
TEST_F(LaterSectionsTest, ColourColumnUnderARangeAttributeMapAndCutNames) {
    addRangeAttrMapId("R1");
    EXPECT_NE(run("VBAR Region / RESPONSE=Sales COLORRESPONSE=Amount RATTRID=R1;").find(" colorResponse=R1__SUM2_AMOUNT_ "),
              std::string::npos);
    EXPECT_EQ(registry(state_.rangeAttrRefs), (std::vector<std::string>{"_SUM2_AMOUNT_=R1__SUM2_AMOUNT_"}));
}

TEST_F(LaterSectionsTest, EllipsesPassTheColourSections) {
    // ELLIPSE and ELLIPSEPARM take no colour options: nothing is written or recorded here.
    expect({
        {"ELLIPSE X=Height Y=Weight;",
         "Ellipse X=Height Y=Weight / Type=Predicted LegendLabel=\"95(*ESC*){unicode '0025'x} " + catalogue(854, 29) +
             "\" NAME=\"ELLIPSE\";"},
    });
    EXPECT_EQ(handle(state_.colorResponseName), "<none>");
    EXPECT_TRUE(registry(state_.colorRespRegistry).empty());
    EXPECT_TRUE(messages().empty());
}

// ---------------------------------------------------------------------------------------------
// High-low, bar fill and waterfall options
// ---------------------------------------------------------------------------------------------

TEST_F(LaterSectionsTest, HighLowBarFillAndWaterfallOptions) {
    // Roles and options follow the translator's order and not that of the statement: OPEN= and
    // CLOSE= come last in the first HIGHLOW but are written first. A cap may be a keyword (SERIF
    // becomes serif) or a variable (Sales keeps its name). 5PCT becomes 5%, while a bare 5 stays
    // 5. The second HIGHLOW names CLIPCAPSHAPE= without CLIPCAP, and neither appears in its text.
    // Bar attributes may be a style element, a list in parentheses or both together.
    expect({
        {"HIGHLOW X=Age HIGH=Height LOW=Weight / HIGHCAP=SERIF LOWCAP=Sales CLIPCAP CLIPCAPSHAPE=OPENARROW "
         "INTERVALBARWIDTH=5PCT OPEN=Amount CLOSE=Sales;",
         "HighLowPlot X=Age High=Height Low=Weight / LegendLabel=\"HighLow\" NAME=\"HIGHLOW\" Open=Amount Close=Sales "
         "highCap=serif lowCap=Sales ClipCap=true ClipCapShape=OPENARROW Intervalbarwidth=5%;"},
        {"HIGHLOW X=Age HIGH=Height LOW=Weight / HIGHCAP=BARBEDARROW CLIPCAPSHAPE=SERIF INTERVALBARWIDTH=5;",
         "HighLowPlot X=Age High=Height Low=Weight / LegendLabel=\"HighLow\" NAME=\"HIGHLOW1\" highCap=barbedArrow "
         "Intervalbarwidth=5;"},
        {"VBAR Region / FILLTYPE=GRADIENT FILLENDCOLOR=red;",
         "BarChartParm X=Region Y=_FREQUENCY_ / LegendLabel=\"Frequency\" NAME=\"VBAR\" filltype=gradient fillEndColor=" +
             colour("red") + ";"},
        {"VBARBASIC Region / RESPONSE=Sales STAT=PROPORTION;",
         "BarChart X=Region Y=Sales / LegendLabel=\"Total Sales\" NAME=\"VBARBASIC\" stat=proportion;"},
        {"WATERFALL CATEGORY=Region RESPONSE=Sales / INITIALBARATTRS=GraphData2(COLOR=blue) FINALBARATTRS=(COLOR=red) "
         "INITIALBARVALUE=100 INITIALBARTICKVALUE='Start' FINALBARTICKVALUE='End' STAT=MEAN;",
         "WaterfallChart Category=Region Response=Sales / LegendLabel=\"Total Sales\" NAME=\"WATERFALL\" stat=mean "
         "InitialBarAttrs=GraphData2(Color=" + colour("blue") + ") FinalBarAttrs=(Color=" + colour("red") +
             ") InitialBarValue=100 InitialBarTickValue=\"Start\" FinalBarTickValue=\"End\";"},
        {"WATERFALL CATEGORY=Region RESPONSE=Sales / INITIALBARATTRS=GraphData1;",
         "WaterfallChart Category=Region Response=Sales / LegendLabel=\"Total Sales\" NAME=\"WATERFALL1\" "
         "InitialBarAttrs=GraphData1;"},
    });
    EXPECT_TRUE(messages().empty());
}

TEST_F(LaterSectionsTest, ClipCapShapeOfHighLowBarsAndTickTextEscapes) {
    // For TYPE=BAR the clip cap is kept and its shape is dropped with 854/113, with return code 0.
    // The semicolon in the searched text proves that no ClipCapShape= follows.
    const std::string bar = run("HIGHLOW X=Age HIGH=Height LOW=Weight / TYPE=BAR CLIPCAP CLIPCAPSHAPE=SERIF;");
    EXPECT_EQ(rc_, 0);
    EXPECT_NE(bar.find(" ClipCap=true;"), std::string::npos) << bar;
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/113"}));
    // Outside text in a quoted template string is escaped.
    const std::string tick = run("WATERFALL CATEGORY=Region RESPONSE=Sales / INITIALBARTICKVALUE='a\"b&c%d';");
    std::string escaped;
    {
        const std::string raw = "a\"b&c%d";
        // The expected text is made with CleanChars and not typed in, so the test checks that the
        // option is escaped without repeating the escape rules.
        TextHandle h = CleanChars(raw.data(), static_cast<int32_t>(raw.size()));
        escaped = handle(h);
    }
    // Guards the next check: if CleanChars returned its input unchanged, the search below would
    // also accept text that had not been escaped.
    EXPECT_NE(escaped, "a\"b&c%d");
    EXPECT_NE(tick.find(" InitialBarTickValue=\"" + escaped + "\";"), std::string::npos) << tick;
}

// ---------------------------------------------------------------------------------------------
// Block, fringe and polygon options
// ---------------------------------------------------------------------------------------------

TEST_F(LaterSectionsTest, BlockFringeAndPolygonOptions) {
    // A plain BLOCK puts its values at the top. POSITION=TOP wraps the plot in an InnerMargin
    // block, centres the values vertically and adds Label to the display list; LABEL= adds it as
    // well. For POLYGON, a bare LABEL takes the ID variable, giving Label=Region, while LABEL=Name
    // uses the named one. Offsets and ROTATE= take a number or a variable, and SPLITCHAR= also
    // switches on LabelSplit=true.
    expect({
        {"BLOCK X=Age BLOCK=Region;",
         "BlockPlot X=Age Block=Region / Display=( Fill Outline Values ) valueFitPolicy=split valueHAlign=center "
         "valueVAlign=top;"},
        {"BLOCK X=Age BLOCK=Region / POSITION=TOP;",
         "InnerMargin / align=top; BlockPlot X=Age Block=Region / Display=( Fill Outline Values Label ) "
         "valueFitPolicy=split valueHAlign=center valueVAlign=center; EndInnerMargin;"},
        {"BLOCK X=Age BLOCK=Region / LABEL='Phase' FILLTYPE=ALTERNATE ALTFILLATTRS=(COLOR=gray TRANSPARENCY=0.5) "
         "EXTENDMISSING VALUEFITPOLICY=NONE VALUEHALIGN=START VALUEVALIGN=BOTTOM LABELPOS=RIGHT BLOCKLABEL=Name CLASS=Sex "
         "SPLITCHAR='/' SPLITCHARNODROP;",
         "BlockPlot X=Age Block=Region / Display=( Fill Outline Values Label ) valueFitPolicy=none valueHAlign=start "
         "valueVAlign=bottom Label=\"Phase\" BlockLabel=Name Class=Sex fillType=alternate AltFillAttrs=(Color=" +
             colour("gray") +
             " Transparency=0.5) labelPosition=right ValueSplitChar=\"/\" ValueSplitCharDrop=false "
             "ExtendBlockOnMissing=true;"},
        {"BLOCK X=Age BLOCK=Region / ALTFILLATTRS=(TRANSPARENCY=0.3);",
         "BlockPlot X=Age Block=Region / Display=( Fill Outline Values ) valueFitPolicy=split valueHAlign=center "
         "valueVAlign=top AltFillAttrs=( Transparency=0.3);"},
        {"FRINGE Height / HEIGHT=3PX;", "FringePlot Height / LegendLabel=\"Height\" NAME=\"FRINGE\" FringeHeight=3px;"},
        {"POLYGON X=Age Y=Height ID=Region / LABELLOC=OUTSIDEBBOX LABELPOS=XMAX SPLITCHAR='/' LABEL ROTATE=45;",
         "PolygonPlot X=Age Y=Height ID=Region / LegendLabel=\"Height\" NAME=\"POLYGON\" labelLocation=outsideBBox "
         "labelPosition=xMax Label=Region Rotate=45 LabelSplit=true LabelSplitChar=\"/\";"},
        {"POLYGON X=Age Y=Height ID=Region / XOFFSET=-0.5 YOFFSET=Weight LABEL=Name ROTATE=Sales ROTATELABEL=VERTICAL "
         "SPLITCHAR='-' SPLITCHARNODROP SPLITJUSTIFY=CENTER LABELPOS=CENTER;",
         "PolygonPlot X=Age Y=Height ID=Region / LegendLabel=\"Height\" NAME=\"POLYGON1\" xOffset=-0.5 yOffset=Weight "
         "labelPosition=Center Label=Name Rotate=Sales RotateLabel=Vertical LabelSplit=true LabelSplitChar=\"-\" "
         "LabelSplitCharDrop=false LabelSplitJustify=Center;"},
    });
    EXPECT_TRUE(messages().empty());
    // CENTER does not go together with a label placed outside, so the position is dropped with
    // 854/112. The semicolon directly after outside shows that no labelPosition= was written.
    const std::string outside = run("POLYGON X=Age Y=Height ID=Region / LABELLOC=OUTSIDE LABELPOS=CENTER;");
    EXPECT_NE(outside.find(" labelLocation=outside;"), std::string::npos) << outside;
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/112"}));
    // BLOCK's label text is escaped between plain double quotes.
    const std::string label = run("BLOCK X=Age BLOCK=Region / LABEL='50% & \"more\"';");
    // The statement above uses single quotes so that the double quotes can be part of the label.
    // The expected form is derived from this unquoted text.
    const std::string raw = "50% & \"more\"";
    EXPECT_NE(label.find(" Label=\"" + handle(CleanChars(raw.data(), static_cast<int32_t>(raw.size()))) + "\""),
              std::string::npos)
        << label;
    // ROTATE= with a character variable fails the statement.
    run("POLYGON X=Age Y=Height ID=Region / ROTATE=Name;");
    // The variable in ROTATE= has to be numeric. Sales is accepted in the list above, while the
    // character variable Name ends the statement with return code 1.
    EXPECT_EQ(rc_, 1);
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/6"}));
}

// ---------------------------------------------------------------------------------------------
// Baseline, bubble and text-plot options
// ---------------------------------------------------------------------------------------------

TEST_F(LaterSectionsTest, BaselineBubbleAndTextOptions) {
    // Several options are translated and not copied. ABSSCALE becomes RelativeScale=false,
    // PATTERN=DASH becomes Pattern=20, and the compass positions NE and W become TopRight and
    // Left, while a variable such as Sex passes through. A bare BACKLIGHT means auto, but
    // BACKLIGHT=0.75 keeps its number. The last TEXT statement gives SPLITCHAR= without
    // SPLITPOLICY=, and its output has no split options.
    expect({
        {"VBAR Region / BASELINEATTRS=(THICKNESS=2 PATTERN=DASH);",
         "BarChartParm X=Region Y=_FREQUENCY_ / LegendLabel=\"Frequency\" NAME=\"VBAR\" BaseLineAttrs=( Pattern=20 "
         "Thickness=2);"},
        {"NEEDLE X=Age Y=Height / BASELINEATTRS=GraphAxisLines;",
         "NeedlePlot X=Age Y=Height / LegendLabel=\"Height\" NAME=\"NEEDLE\" BaseLineAttrs=GraphAxisLines;"},
        {"BUBBLE X=Age Y=Height SIZE=Weight / ABSSCALE DRAWORDER=DATA;",
         "BubblePlot X=Age Y=Height SIZE=Weight / LegendLabel=\"Height\" NAME=\"BUBBLE\" RelativeScale=false DrawOrder=Data;"},
        {"TEXT X=Age Y=Height TEXT=Name / PAD=(LEFT=5PX BOTTOM=2) POSITION=NE BACKLIGHT CONTRIBUTEOFFSETS=(YMAX XMIN);",
         "TextPlot X=Age Y=Height text=Name / LegendLabel=\"Height\" NAME=\"TEXT\" pad=( left=5px bottom=2) "
         "contributeOffsets=( YMAX XMIN) backlight=auto position=TopRight;"},
        {"TEXT X=Age Y=Height TEXT=Name / PAD=10 CONTRIBUTEOFFSETS=NONE BACKLIGHT=0.75 POSITION=W SPLITWIDTH=12 "
         "VCENTER=BASELINE SIZERESPONSE=Weight SIZEMIN=4PT SIZEMAX=12PT SIZEMAXRESPONSE=50 SPLITPOLICY=SPLIT "
         "SPLITCHAR=',' SPLITCHARNODROP SPLITJUSTIFY=RIGHT CLUSTERAXIS=Y;",
         "TextPlot X=Age Y=Height text=Name / LegendLabel=\"Height\" NAME=\"TEXT1\" pad=10 contributeOffsets=None "
         "backlight=0.75 position=Left splitwidth=12 vcenter=baseline SizeResponse=Weight SizeMin=4pt SizeMax=12pt "
         "SizeMaxResponse=50 splitpolicy=split SplitChar=\",\" SplitCharDrop=false SplitJustify=Right clusteraxis=Y;"},
        {"TEXT X=Age Y=Height TEXT=Name / PAD=(TOP=1IN) POSITION=Sex SPLITCHAR=',';",
         "TextPlot X=Age Y=Height text=Name / LegendLabel=\"Height\" NAME=\"TEXT2\" pad=( top=1in) position=Sex;"},
        {"SERIES X=Age Y=Height / THICKRESP=Weight THICKMAX=4;",
         "SeriesPlot X=Age Y=Height / LegendLabel=\"Height\" NAME=\"SERIES\" LineThicknessResponse=Weight "
         "LineThicknessMax=4;"},
    });
    EXPECT_TRUE(messages().empty());
    // TEXT's OUTLINE and BACKFILL close the statement with a display list of their own, after
    // the general one.
    const std::string display = run("TEXT X=Age Y=Height TEXT=Name / BACKFILL;");
    // The two lists differ by one blank: the general one ends in "Fill )" and the closing one in
    // "Fill);". This is how the checks tell them apart.
    EXPECT_NE(display.find(" Display=( Fill )"), std::string::npos) << display;
    // 17 is the length of the expected ending, counting its leading blank and the semicolon. With
    // Outline and a blank added it is 25, the number used below.
    EXPECT_EQ(display.substr(display.size() - 17), " Display=( Fill);") << display;
    const std::string both = run("TEXT X=Age Y=Height TEXT=Name / OUTLINE BACKFILL;");
    EXPECT_EQ(both.substr(both.size() - 25), " Display=( Outline Fill);") << both;
}

// ---------------------------------------------------------------------------------------------
// Error-bar overlay of summarised line charts
// ---------------------------------------------------------------------------------------------

TEST_F(LaterSectionsTest, ErrorBarOverlayOfLineCharts) {
    // Line charts get their limits from a second plot laid over the line. Its markers have size 0,
    // so just the error bars are seen. The limit columns carry the request number of the response,
    // here 1 as in _Mean1_Sales_.
    const std::string vline = run("VLINE Region / RESPONSE=Sales STAT=MEAN LIMITS=BOTH;");
    EXPECT_EQ(rc_, 0) << minihost::logText();
    const std::string overlay =
        "; Scatterplot X=Region Y=_Mean1_Sales_ / markerattrs=(size=0) YErrorUpper=_ERRORUPPER1_ "
        "YErrorLower=_ERRORLOWER1_;";
    // Stops the test when the output is shorter than the overlay. Otherwise the unsigned
    // subtraction below would wrap around and substr would throw.
    ASSERT_GE(vline.size(), overlay.size());
    EXPECT_EQ(vline.substr(vline.size() - overlay.size()), overlay) << vline;
    // The overlay adds a second plot-kind entry for the statement.
    EXPECT_EQ(ints(state_.catPlotKinds), (std::vector<int32_t>{2, 2}));
    EXPECT_TRUE(messages().empty());
}

TEST_F(LaterSectionsTest, ErrorBarOverlayOptions) {
    struct Overlay {
        const char* statement;
        const char* tail;  // the overlay statement written after the line chart's ";"
    };
    // HLINE swaps the roles: the category goes on Y and the limits become XErrorUpper. LIMITATTRS=
    // takes precedence over LINEATTRS=, so the bars are red and not blue; without it they take the
    // contrast colour of the line's style element, GraphData3. LIMITS=UPPER or LOWER writes one of
    // the two error roles. The second statement is request 2, hence _Mean2_Sales_ and
    // _ERRORLOWER2_.
    const Overlay cases[] = {
        {"HLINE Region / RESPONSE=Sales STAT=MEAN LIMITS=UPPER NOLIMITCAPS LIMITATTRS=(COLOR=red) LINEATTRS=(COLOR=blue);",
         " Scatterplot Y=Region X=_Mean1_Sales_ / markerattrs=(size=0) ErrorBarCapShape=none ErrorBarAttrs=( Color=RED) "
         "XErrorUpper=_ERRORUPPER1_;"},
        {"VLINE Region / RESPONSE=Sales STAT=MEAN LIMITSTAT=STDERR LINEATTRS=GraphData3 TRANSPARENCY=0.25 "
         "DISCRETEOFFSET=0.1 LIMITCAPSCALE=2 Y2AXIS CLUSTERWIDTH=0.5 GROUPORDER=DESCENDING LIMITS=LOWER;",
         " Scatterplot X=Region Y=_Mean2_Sales_ / markerattrs=(size=0) grouporder=descending clusterwidth=0.5 "
         "ErrorBarAttrs=(color=GraphData3:contrastcolor) YErrorLower=_ERRORLOWER2_ yaxis=y2 DataTransparency=0.25 "
         "discreteOffset=0.1 errorBarCapScale=2;"},
    };
    for (const Overlay& c : cases) {
        const std::string out = run(c.statement);
        EXPECT_EQ(rc_, 0) << c.statement << minihost::logText();
        std::string tail = c.tail;
        // RED stands in the table for the text that colour("red") returns, which a constant string
        // cannot hold. The second tail has no such mark and is left as it is.
        const size_t at = tail.find("RED");
        if (at != std::string::npos) tail.replace(at, 3, colour("red"));
        ASSERT_GE(out.size(), tail.size()) << out;
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << c.statement;
    }
    // The value comes from GROUPORDER=DESCENDING in the last case, although that statement names
    // no group.
    EXPECT_EQ(state_.groupOrder, 3);
    // Without limits, or for bars, no overlay.
    EXPECT_EQ(run("VLINE Region / RESPONSE=Sales STAT=MEAN;").find("Scatterplot"), std::string::npos);
    // A bar chart carries its limits in its own statement, so even with LIMITS=BOTH it needs no
    // second plot.
    EXPECT_EQ(run("VBAR Region / RESPONSE=Sales STAT=MEAN LIMITS=BOTH;").find("Scatterplot"), std::string::npos);
}

TEST_F(LaterSectionsTest, CycledLineChartsColourTheirErrorBars) {
    // Sets up colour cycling from the first style element. A line chart and its overlay use up one
    // element between them, so two statements take GraphData1 and GraphData2 and leave the index
    // at 3.
    state_.autoCycleCode = 6;
    state_.styleIndex = 1;
    const std::string first = run("VLINE Region / RESPONSE=Sales STAT=MEAN LIMITS=BOTH;");
    // On this path the option starts with a lower-case e, unlike ErrorBarAttrs in the preceding
    // test. The search is case-sensitive, so the two spellings are not interchangeable.
    EXPECT_NE(first.find(" errorBarAttrs=(color=GraphData1:contrastcolor) YErrorUpper="), std::string::npos) << first;
    const std::string second = run("VLINE Region / RESPONSE=Amount STAT=MEAN LIMITS=BOTH;");
    EXPECT_NE(second.find(" errorBarAttrs=(color=GraphData2:contrastcolor) YErrorUpper="), std::string::npos) << second;
    EXPECT_EQ(state_.styleIndex, 3);
}

// The overlay has to repeat the group and its clustering. Otherwise its error bars would not be
// split and shifted along with the lines they belong to.
TEST_F(LaterSectionsTest, ErrorBarOverlayRepeatsTheGroup) {
    const std::string out = run("VLINE Region / RESPONSE=Sales STAT=MEAN LIMITS=BOTH GROUP=Sex GROUPDISPLAY=CLUSTER;");
    EXPECT_EQ(rc_, 0) << minihost::logText();
    EXPECT_NE(out.find(" / markerattrs=(size=0) Group=Sex groupdisplay=cluster YErrorUpper="), std::string::npos) << out;
    // Under a discrete attribute map the overlay takes the reference of the group.
    addAttrMapId("A1");
    // Run state outlives run(), so the test clears this field itself and the second statement
    // starts without the value left by the first.
    state_.catVarNum = 0;
    const std::string mapped = run("VLINE Region / RESPONSE=Sales STAT=MEAN LIMITS=BOTH GROUP=Sex ATTRID=A1;");
    EXPECT_NE(mapped.find(" / markerattrs=(size=0) Group=A1_SEX"), std::string::npos) << mapped;
}

// ---------------------------------------------------------------------------------------------
// Statistics tables in inner margins
// ---------------------------------------------------------------------------------------------

TEST_F(LaterSectionsTest, StatisticsMarginOfABarChartWithLimits) {
    const std::string out = run("VBAR Region / RESPONSE=Sales STAT=MEAN LIMITS=BOTH DATALABEL DATALABELPOS=BOTTOM;");
    EXPECT_EQ(rc_, 0) << minihost::logText();
    // The leading semicolon ends the bar chart. At the bottom the tables run lower limit,
    // response, upper limit. Limit tables have droponmissing=true and put display= before
    // labelPosition=, while the response table has the reverse order and no droponmissing; the
    // comparison is exact, so this order matters.
    const std::string margin =
        "; innermargin / align=bottom opaque=true;"
        "axistable x=Region value=_ERRORLOWER1_ / droponmissing=true display=(label) labelPosition=min "
        "LabelAttrs=GraphDataText ValueAttrs=GraphDataText;"
        "axistable x=Region value=_Mean1_Sales_ / labelPosition=min display=(label) LabelAttrs=GraphDataText "
        "ValueAttrs=GraphDataText;"
        "axistable x=Region value=_ERRORUPPER1_ / droponmissing=true display=(label) labelPosition=min "
        "LabelAttrs=GraphDataText ValueAttrs=GraphDataText; endinnermargin;";
    ASSERT_GE(out.size(), margin.size()) << out;
    EXPECT_EQ(out.substr(out.size() - margin.size()), margin) << out;
    EXPECT_TRUE(messages().empty());
}

TEST_F(LaterSectionsTest, StatisticsMarginSidesTablesAndAttributes) {
    struct Margin {
        const char* statement;
        const char* margin;  // everything after the plot statement's ";"
    };
    // At the top the table order is turned round: upper limit, response, lower limit, as the first
    // and last cases show together. HBAR without DATALABELPOS= goes to the right. An attribute
    // list is added in parentheses to GraphDataText, while a style element such as GraphLabelText
    // replaces it. Limits given as variables are read from those columns, so LIMITLOWER=Weight
    // gives value=Weight and not a numbered error column.
    const Margin cases[] = {
        // Upper limits only, at the top: the upper-limit table first.
        {"VBAR Region / RESPONSE=Sales STAT=MEAN LIMITS=UPPER DATALABEL DATALABELPOS=TOP;",
         " innermargin / align=top opaque=true;"
         "axistable x=Region value=_ERRORUPPER1_ / droponmissing=true display=(label) labelPosition=min "
         "LabelAttrs=GraphDataText ValueAttrs=GraphDataText;"
         "axistable x=Region value=_Mean1_Sales_ / labelPosition=min display=(label) LabelAttrs=GraphDataText "
         "ValueAttrs=GraphDataText; endinnermargin;"},
        // No limits, no response: the frequency column shown as values; text attributes.
        {"VBAR Region / DATALABEL DATALABELPOS=BOTTOM DATALABELATTRS=(SIZE=8PT WEIGHT=BOLD);",
         " innermargin / align=bottom opaque=true;"
         "axistable x=Region value=_FREQUENCY_ / labelPosition=min display=(values) LabelAttrs=GraphDataText( "
         "Size=8pt Weight=bold ) ValueAttrs=GraphDataText( Size=8pt Weight=bold ); endinnermargin;"},
        // A horizontal chart (the third request and limits entry of the run): y tables at the
        // right, centred values.
        {"HBAR Region / RESPONSE=Sales STAT=MEAN LIMITS=BOTH DATALABEL DATALABELATTRS=GraphLabelText;",
         " innermargin / align=right opaque=true;"
         "axistable y=Region value=_ERRORLOWER3_ / droponmissing=true valuehalign=center display=(label) "
         "labelPosition=max LabelAttrs=GraphLabelText ValueAttrs=GraphLabelText;"
         "axistable y=Region value=_Mean3_Sales_ / labelPosition=max display=(label) valuehalign=center "
         "LabelAttrs=GraphLabelText ValueAttrs=GraphLabelText;"
         "axistable y=Region value=_ERRORUPPER3_ / droponmissing=true valuehalign=center display=(label) "
         "labelPosition=max LabelAttrs=GraphLabelText ValueAttrs=GraphLabelText; endinnermargin;"},
        // Pre-summarised limits named by variables; a label variable hides the limit tables.
        {"VBARPARM CATEGORY=Region RESPONSE=Sales / LIMITLOWER=Weight DATALABEL DATALABELPOS=TOP;",
         " innermargin / align=top opaque=true;"
         "axistable x=Region value=Sales / labelPosition=min display=(label) LabelAttrs=GraphDataText "
         "ValueAttrs=GraphDataText;"
         "axistable x=Region value=Weight / droponmissing=true display=(label) labelPosition=min "
         "LabelAttrs=GraphDataText ValueAttrs=GraphDataText; endinnermargin;"},
    };
    for (const Margin& c : cases) {
        // Cleared before each case because the state is shared by the whole loop. The request
        // numbers are not reset, which is why the HBAR case expects columns numbered 3.
        state_.catVarNum = 0;
        const std::string out = run(c.statement);
        EXPECT_EQ(rc_, 0) << c.statement << minihost::logText();
        const std::string margin = c.margin;
        // An ASSERT leaves the whole test, so a result that is too short also skips the remaining
        // cases.
        ASSERT_GE(out.size(), margin.size()) << out;
        EXPECT_EQ(out.substr(out.size() - margin.size()), margin) << c.statement << "\n" << out;
    }
}

TEST_F(LaterSectionsTest, StatisticsMarginWithALabelVariableGroupsAndReversal) {
    // DATALABEL=var on a chart with limits: no limit tables; values shown.
    state_.reverseX = 1;
    // The reversed X axis set above moves the table label to the other end: labelPosition=max
    // appears here where the earlier VBAR margins have min. The values come straight from Amount,
    // the label variable, and not from a summary column.
    const std::string labelled = run("VBAR Region / RESPONSE=Sales STAT=MEAN LIMITS=BOTH DATALABEL=Amount DATALABELPOS=BOTTOM;");
    EXPECT_EQ(rc_, 0) << minihost::logText();
    const std::string margin1 =
        " innermargin / align=bottom opaque=true;axistable x=Region value=Amount / labelPosition=max display=(values) "
        "LabelAttrs=GraphDataText ValueAttrs=GraphDataText; endinnermargin;";
    // std::min keeps the start position from wrapping when the output is shorter than the margin.
    // The whole output is then compared, and the check fails with its text shown.
    EXPECT_EQ(labelled.substr(labelled.size() - std::min(labelled.size(), margin1.size())), margin1) << labelled;
    // A label variable has to be recorded as well as written, so that its column is known to the
    // run. The count leaves position and repetition open.
    const std::vector<int32_t> labelVars = ints(state_.dataLabelVars);
    EXPECT_NE(std::count(labelVars.begin(), labelVars.end(), kAmount), 0);
    // Put back before the grouped chart, whose expected tables have labelPosition=min again.
    state_.reverseX = 0;

    // Grouped and clustered in descending group order: class pieces on every table.
    state_.catVarNum = 0;
    // With colour bands on the X axis the margin is written without opaque=true, as the first line
    // of margin2 shows.
    state_.colorBandsX = 1;
    const std::string grouped =
        run("VBAR Region / RESPONSE=Sales STAT=MEAN LIMITS=UPPER GROUP=Sex GROUPDISPLAY=CLUSTER GROUPORDER=DESCENDING "
            "DATALABEL DATALABELPOS=TOP;");
    EXPECT_EQ(rc_, 0) << minihost::logText();
    // GROUPORDER=DESCENDING turns into classorder=_InternalReverseData, and the class options
    // appear in the limit table and the response table alike. The columns are numbered 2 because
    // the labelled chart before was request 1.
    const std::string margin2 =
        " innermargin / align=top;"
        "axistable x=Region value=_ERRORUPPER2_ / droponmissing=true class=Sex classdisplay=cluster "
        "classorder=_InternalReverseData display=(label) labelPosition=min LabelAttrs=GraphDataText "
        "ValueAttrs=GraphDataText;"
        "axistable x=Region value=_Mean2_Sales_ / labelPosition=min class=Sex display=(label) classdisplay=cluster "
        "classorder=_InternalReverseData LabelAttrs=GraphDataText ValueAttrs=GraphDataText; endinnermargin;";
    EXPECT_EQ(grouped.substr(grouped.size() - std::min(grouped.size(), margin2.size())), margin2) << grouped;

    // Stacked groups: the limit tables are left out.
    state_.catVarNum = 0;
    // The clustered display of the preceding statement would otherwise carry over, since the next
    // statement names no GROUPDISPLAY=, and its groups would not count as stacked.
    state_.groupDisplay = 0;
    const std::string stacked =
        run("VBAR Region / RESPONSE=Sales STAT=MEAN LIMITS=BOTH GROUP=Sex DATALABEL DATALABELPOS=BOTTOM;");
    // find and rfind agree when the text occurs at most once, so a limit table in the margin would
    // make them differ.
    EXPECT_EQ(stacked.find("_ERRORUPPER"), stacked.rfind("_ERRORUPPER")) << stacked;  // only the bar's own role
    EXPECT_NE(stacked.find("class=Sex display=(label)"), std::string::npos) << stacked;
    // Labels placed on the bars make no margin.
    EXPECT_EQ(run("VBAR Region / RESPONSE=Sales DATALABEL;").find("innermargin"), std::string::npos);
}

}  // namespace
