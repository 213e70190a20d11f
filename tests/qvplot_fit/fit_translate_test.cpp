// The fit-plot translator on hand-built statements of a small data set: the exact template text
// of the bands, the observation scatter and the fit statement on a memory stream, the legend and
// name registries, the group fields of the run and the messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <deque>
#include <string>
#include <vector>

#include "common/procedure_state.h"
#include "host/module_globals.h"
#include "minihost/data/data_sets.h"
#include "minihost/objects/collections.h"
#include "minihost/objects/kx_layer.h"
#include "minihost/objects/streams.h"
#include "minihost/output/manager.h"
#include "minihost/supervisor/host.h"
#include "plot/qvplotp_fit.h"
#include "hand_statement.h"
#include "translate_fixture.h"
#include "zor/kx.h"

namespace {

using namespace zor;

// Variables of fit.csv, by number.
enum Var : int32_t { kName = 1, kSex, kAge, kHeight, kWeight, kWt, kCnt, kKind };

// Cells and flags of the fit statements used below.
constexpr int kX = 2, kY = 3, kNameCell = 9, kLegendLabel = 10, kLineColor = 14, kLinePattern = 15, kGroup = 17,
              kCurveLabelText = 26, kTransparency = 29, kAlpha = 34, kDegree = 37, kSmooth = 38, kWeightCell = 39,
              kReweight = 40, kInterpolation = 41, kMaxPoints = 42, kFreq = 43, kNKnots = 44, kClmText = 45,
              kClmStyle = 47, kLineStyle = 54, kMarkerSymbol = 12, kMarkerSize = 13, kMarkerUnit = 67,
              kCurveLabelLoc = 23, kCurveLabelPos = 24, kCurveLabelSize = 119, kCurveLabelFamily = 120,
              kCurveLabelUnit = 133, kAttrId = 130;
// Flag numbers and cell numbers are separate ranges that overlap: 2 is both kX and fDataLabel, and
// 9 is both kNameCell and fCli. Flags go through flag(), cells through num(), text() or var(); the
// wrong setter compiles but sets another option.
constexpr int fDataLabel = 2, fCurveLabel = 3, fClm = 8, fCli = 9, fX2 = 18, fNoMarkers = 26, fClmNoOutline = 47,
              fClmNoFill = 49, fNameLiterals = 55, fNoLegFit = 58, fCliOutline = 93, fCliFill = 95, fCliNoFill = 96;

// Band names under the fixed clock 2024-03-05T10:20:30, in the order they are made.
constexpr const char* kBand1 = "GI46A9HO";
// Names go on counting within a test and do not restart with the next statement: a second fit with
// two bands gets GI46A9HQ and GI46A9HR.
constexpr const char* kBand2 = "GI46A9HP";

using test_support::Statement;

// Calls the translator directly, with the state that the driver would otherwise prepare built by
// hand. State, registries, messages and stream live through one test, so several statements
// translated in a test influence each other as they would in one step; the next test starts
// afresh.
class FitTranslate : public ::testing::Test {
protected:
    void SetUp() override {
        minihost::RunOptions options;
        options.clock = "2024-03-05T10:20:30";
        // The clock has to be in the options before the run begins, since the band names expected
        // below hold for this time only.
        minihost::beginProgramRun({}, options);
        minihost::data::resetProgramRun();
        minihost::data::defineLibrary("WORK", QVPLOT_FIT_DATA);
        test_support::beginQvplotStep();
        // Must come before open() and the loops below, because it would wipe the data set and
        // collection pointers they store. It also gives the tests their starting point: no group
        // variable, no attribute cycling, counters at zero.
        std::memset(&state_, 0, sizeof state_);
        open("fit");
        // The maps start empty, so a test that needs an earlier entry, such as a known attribute
        // map ID, adds it with addKey().
        for (KxObject** map : {&state_.columnUsage, &state_.legendRegistry, &state_.colorRespRegistry, &state_.nameRegistry,
                               &state_.rangeAttrRefs, &state_.discreteAttrRefs, &state_.groupAttrVars,
                               &state_.uniformClassVars, &state_.discreteAttrIds})
            *map = make("collection", "associativearray");
        for (KxObject** list : {&state_.columnVarNums, &state_.dataLabelVars}) *list = make("collection", "list");
        state_.dataObject = make("qmt", "data");
        // Counting starts at 1. A fit that is translated completely moves it on by one, and tests
        // check for 2 after success and 1 after a failure.
        state_.styleIndex = 1;
        stream_ = make("qmt", "stream_memory");
        // The stream has to be open before the first translate(), which writes to it at once.
        test_support::openForWriting(stream_);
    }
    void TearDown() override { test_support::endStepAndRun(); }

    // Tests also call this halfway to switch between fit and fitsorted. Only the input data set
    // changes; group fields, registries and counters keep what earlier statements left.
    void open(const char* dataSet) {
        state_.inputDataSet = minihost::data::openDataSet(dataSet);
        ASSERT_NE(state_.inputDataSet, nullptr);
    }

    static int32_t call(KxObject* object, int32_t method, MethodArg* cells, int32_t count) {
        return test_support::callMethod(object, method, cells, count);
    }
    // The cell borrows the characters and does not copy them, so the text must outlive the call
    // that uses the cell. The length travels in count, so no terminating zero is needed.
    static MethodArg textCell(std::string_view text) {
        MethodArg c = {};
        c.type = MA_TEXT;
        c.count = static_cast<int64_t>(text.size());
        c.pointer = const_cast<char*>(text.data());
        return c;
    }
    KxObject* make(const char* package, const char* cls) { return test_support::makeObject(package, cls); }
    // Presets a registry entry as an earlier statement of the step would have left it. The key
    // must be spelled as the translator stores it, for instance KIND in capitals for the variable
    // Kind.
    void addKey(KxObject* map, std::string_view key, std::string_view value) {
        MethodArg cells[2] = {textCell(key), textCell(value)};
        call(map, M_add, cells, 2);
    }

    // The state has to carry the flags of the statement being translated; without this line a
    // second statement would be read with the flags of the one before. Zero means success. Fits
    // are not primary unless the test says so.
    int32_t translate(Statement& s, int32_t isPrimary = 0) {
        state_.stmtFlags = s.node()->flags;
        return qvplot::translateFitPlot(s.node(), &state_, stream_, isPrimary);
    }
    // Returns only what was written since the previous call, with consumed_ remembering how far
    // the stream has been read. A test with several statements can so compare each on its own, and
    // a bare call throws text away.
    std::string text() { return test_support::freshText(stream_, consumed_); }
    // Gives each entry as "key=value" in the order of adding. A legend entry shows <Empty> for an
    // ungrouped plot, <Group> for a grouped one, or the name of the fit that a band belongs to.
    std::vector<std::string> registry(KxObject* map) { return test_support::registryEntries(map); }
    static std::vector<std::string> messageIds() { return test_support::messageIds(); }
    // A null handle reads as an empty string, and the stored length decides where the text ends.
    static std::string handle(TextHandle h) { return h ? std::string(h->text, static_cast<size_t>(h->length)) : ""; }

    ProcedureState state_;
    KxObject* stream_ = nullptr;
    size_t consumed_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The four statements and the fit kinds
// ---------------------------------------------------------------------------------------------

TEST_F(FitTranslate, RegressionWithBothBandsWritesFourStatements) {
    Statement reg("REG");
    // Both bands are asked for, so the order of creation matters: the prediction band takes the
    // first name and the confidence band the second. That is why the fit refers to clm as kBand2
    // and to cli as kBand1.
    reg.xy(kHeight, kWeight).flag(fClm).flag(fCli);
    ASSERT_EQ(translate(reg, 1), 0);
    EXPECT_EQ(text(), std::string("ModelBand \"") + kBand1 +
                          "\" /  display=(outline) OutLineAttrs=GraphPredictionLimits Name=\"MODELBAND\" "
                          "LegendLabel=\"95% Prediction Limits\";"
                          "ModelBand \"" + kBand2 + "\" /  Name=\"MODELBAND1\" LegendLabel=\"95% Confidence Limits\";"
                          "ScatterPlot X=Height Y=Weight / primary=true;"
                          "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Regression\" clm=\"" + kBand2 +
                          "\" cli=\"" + kBand1 + "\";");
    // The bands and the fit enter the legend in the order they are written; the observation
    // scatter adds no entry of its own.
    EXPECT_EQ(registry(state_.legendRegistry),
              (std::vector<std::string>{"MODELBAND=<Empty>", "MODELBAND1=<Empty>", "REG=<Empty>"}));
    // The four statements together use up one style, not one each.
    EXPECT_EQ(state_.styleIndex, 2);
    EXPECT_EQ(state_.subpixelMode, kSubpixelPreferred);
}

TEST_F(FitTranslate, EachStatementAndOptionWritesItsText) {
    // Each statement is built inside a function, so a case gets a fresh one; std::move hands the
    // chained object out of the lambda without a copy.
    struct Case {
        const char* what;
        std::function<Statement()> make;
        int32_t isPrimary;
        const char* expected;
    };
    // WEIGHT= reaches the fit as it is, but the scatter turns it into a frequency: 1 for a
    // positive weight and 0 otherwise, or Cnt and missing when FREQ= is given too. The label of a
    // LOESS names the smoothing value only if one was given. Colors are written as hexadecimal
    // codes, so red becomes CXFF0000. With fNoLegFit the fit has neither NAME= nor LegendLabel=.
    const Case cases[] = {
        {"LOESS SMOOTH=", [] { return std::move(Statement("LOESS").xy(kAge, kHeight).num(kSmooth, 0.3)); }, 1,
         "ScatterPlot X=Age Y=Height / primary=true;"
         "LoessPlot X=Age Y=Height / Smooth=0.3 NAME=\"LOESS\" LegendLabel=\"Loess, Smooth=0.3\";"},
        {"PBSPLINE", [] { return std::move(Statement("PBSPLINE").xy(kHeight, kWeight).num(kDegree, 3).num(kNKnots, 5)); }, 0,
         "ScatterPlot X=Height Y=Weight /;"
         "PBSplinePlot X=Height Y=Weight / NAME=\"PBSPLINE\" LegendLabel=\"Penalized B-Spline\" Degree=3 NKnots=5;"},
        {"REG of degree 1 draws two points", [] { return std::move(Statement("REG").xy(kHeight, kWeight)); }, 0,
         "ScatterPlot X=Height Y=Weight /;"
         "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Regression\" Maxpoints=2;"},
        {"REG DEGREE=2", [] { return std::move(Statement("REG").xy(kHeight, kWeight).num(kDegree, 2)); }, 0,
         "ScatterPlot X=Height Y=Weight /;"
         "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Regression\" Degree=2;"},
        {"REG MAXPOINTS=", [] { return std::move(Statement("REG").xy(kHeight, kWeight).num(kDegree, 3).num(kMaxPoints, 500)); }, 0,
         "ScatterPlot X=Height Y=Weight /;"
         "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Regression\" Degree=3 Maxpoints=500;"},
        {"NOMARKERS primary, LOESS options",
         [] {
             // NOMARKERS drops the scatter, so primary=true moves to the fit itself. Reweight
             // takes whole numbers: 3.7 is cut to 3, not rounded to 4. Interpolation code 2 is
             // written as Linear.
             return std::move(Statement("LOESS").xy(kAge, kHeight).flag(fNoMarkers).num(kReweight, 3.7).num(kInterpolation, 2)
                                  .num(kAlpha, 0.1).num(kTransparency, 0.25).flag(fX2));
         },
         1,
         "LoessPlot X=Age Y=Height / primary=true xaxis=x2 DataTransparency=0.25 NAME=\"LOESS\" LegendLabel=\"Loess\" "
         "Alpha=0.1 Reweight=3 Interpolation=Linear;"},
        {"NAME=, LEGENDLABEL= and WEIGHT=",
         [] { return std::move(Statement("REG").xy(kHeight, kWeight).text(kNameCell, "My \"fit\"").text(kLegendLabel, "A & B").var(kWeightCell, kWt)); },
         0,
         "ScatterPlot X=Height Y=Weight / Freq=eval(ifn(Wt>0,1,0));"
         "RegressionPlot X=Height Y=Weight / NAME=\"My (*ESC*){unicode '0022'x}fit(*ESC*){unicode '0022'x}\" "
         "LegendLabel=\"A (*ESC*){unicode '0026'x} B\" Weight=Wt Maxpoints=2;"},
        {"FREQ= filtered by WEIGHT=",
         [] { return std::move(Statement("PBSPLINE").xy(kHeight, kWeight).var(kFreq, kCnt).var(kWeightCell, kWt).flag(fNoLegFit)); },
         0,
         "ScatterPlot X=Height Y=Weight / Freq=eval(ifn(Wt>0,Cnt,.));"
         "PBSplinePlot X=Height Y=Weight / Weight=Wt Freq=Cnt;"},
        {"line attributes given",
         [] { return std::move(Statement("LOESS").xy(kAge, kHeight).num(kLinePattern, 20).text(kLineColor, "red").flag(fNoLegFit)); },
         0, "ScatterPlot X=Age Y=Height /;LoessPlot X=Age Y=Height / Lineattrs=( Color=CXFF0000 Pattern=20);"},
        {"data labels split without a position",
         [] { return std::move(Statement("REG").xy(kHeight, kWeight).flag(fDataLabel).text(205, "*").num(206, 3).flag(57).flag(fNoLegFit)); },
         0,
         "ScatterPlot X=Height Y=Weight / DataLabel=Weight DataLabelSplit=true DataLabelSplitChar=\"*\" "
         "DataLabelSplitCharDrop=false DataLabelSplitJustify=Center dataLabelPosition=TopRight;"
         "RegressionPlot X=Height Y=Weight / Maxpoints=2;"},
        {"bare data label in name-literal mode",
         [] { return std::move(Statement("REG").xy(kHeight, kWeight).flag(fDataLabel).flag(fNameLiterals).flag(fNoLegFit)); },
         0,
         "ScatterPlot X='Height'n Y='Weight'n / DataLabel='Weight'n;RegressionPlot X='Height'n Y='Weight'n / Maxpoints=2;"},
        {"data label variable, position and text attributes",
         [] {
             // Codes become words: position 9 is BottomRight, weight 2 is bold, and unit 6 is pt,
             // giving Size=7pt. With the label variable in cell 18 the scatter shows Name; the
             // bare flag in the cases above falls back to the response, Weight.
             return std::move(Statement("LOESS").xy(kAge, kHeight).flag(fDataLabel).var(18, kName).num(128, 9)
                                  .num(113, 7).num(132, 6).text(114, "Arial").num(115, 2).flag(fNoLegFit));
         },
         0,
         "ScatterPlot X=Age Y=Height / DataLabel=Name dataLabelPosition=BottomRight DataLabelAttrs=( Family=\"Arial\" "
         "Size=7pt Weight=bold );LoessPlot X=Age Y=Height /;"},
        {"filled outlined markers",
         [] {
             // The thickness keeps all six decimals of 0.123456, and unit code 1 gives px, as for
             // the marker size in the next case. The fill color blue is written as CX0000FF.
             return std::move(Statement("LOESS").xy(kAge, kHeight).flag(64).text(209, "blue").num(211, 0.123456).num(212, 1)
                                  .flag(65).flag(fNoLegFit));
         },
         0,
         "ScatterPlot X=Age Y=Height / jitter=auto filledOutlinedMarkers=true MarkerFillattrs=(Color=CX0000FF) "
         "MarkerOutlineattrs=( Thickness=0.123456px);LoessPlot X=Age Y=Height /;"},
        {"marker attributes", [] { return std::move(Statement("LOESS").xy(kAge, kHeight).num(kMarkerSize, 5).num(kMarkerUnit, 1).text(kMarkerSymbol, "circle").flag(fNoLegFit)); },
         0, "ScatterPlot X=Age Y=Height / Markerattrs=( Symbol=circle Size=5px);LoessPlot X=Age Y=Height /;"},
    };
    for (const Case& c : cases) {
        Statement s = c.make();
        ASSERT_EQ(translate(s, c.isPrimary), 0) << c.what;
        EXPECT_EQ(text(), c.expected) << c.what;
        // A new name registry lets the next case start again with REG; otherwise the second one
        // would be written as REG1. The style index keeps rising through the cases, but no text
        // shows it because attribute cycling is off.
        state_.nameRegistry = make("collection", "associativearray");
    }
}

TEST_F(FitTranslate, AttributeCyclingStylesFollowTheStyleIndex) {
    // Code 9 takes the data styles and the index picks the number, so index 2 gives GraphData2 for
    // band, markers and line alike. The given line pattern is put inside the style as an override
    // and does not replace it.
    state_.autoCycleCode = 9;
    state_.styleIndex = 2;
    Statement reg("REG");
    reg.xy(kHeight, kWeight).flag(fClm).num(kLinePattern, 20).flag(fNoLegFit);
    ASSERT_EQ(translate(reg), 0);
    EXPECT_EQ(text(), std::string("ModelBand \"") + kBand1 +
                          "\" /  OutLineAttrs=GraphData2(thickness=GraphConfidence:lineThickness) FillAttrs=GraphData2 "
                          "Name=\"MODELBAND\" LegendLabel=\"95% Confidence Limits\";"
                          "ScatterPlot X=Height Y=Weight / MarkerAttrs=GraphData2;"
                          "RegressionPlot X=Height Y=Weight / Lineattrs=GraphData2( Pattern=20 Thickness=GraphFit:lineThickness) clm=\"" +
                          kBand1 + "\";");
    // The band, scatter and fit shared style 2; only the next statement moves on.
    EXPECT_EQ(state_.styleIndex, 3);

    // Code 8 takes the fit styles. The index is now 3 but the expected name is GraphFit2, so the
    // number in a fit style is not simply the index.
    state_.autoCycleCode = 8;
    Statement loess("LOESS");
    loess.xy(kAge, kHeight).flag(fNoLegFit);
    ASSERT_EQ(translate(loess), 0);
    EXPECT_EQ(text(), "ScatterPlot X=Age Y=Height / MarkerAttrs=GraphFit2;LoessPlot X=Age Y=Height / LineAttrs=GraphFit2;");
}

// ---------------------------------------------------------------------------------------------
// Bands
// ---------------------------------------------------------------------------------------------

TEST_F(FitTranslate, BandOptionsWriteTheirAttributesAndDisplay) {
    struct Case {
        const char* what;
        std::function<void(Statement&)> options;
        // The expected text begins after the slash and the blank that follow the band name, so it
        // starts with the blank before the first option.
        const char* band;  // the band statement after "ModelBand \"<name>\" / "
    };
    // The prediction band is outlined unless FILL is given, and FILL alone removes the outline.
    // Switching off both outline and fill of the confidence band writes no display= at all. The
    // percentage is 100 times one minus ALPHA, so 0.1 gives 90%, but a CLM= text replaces the
    // whole label. The position of xaxis=x2 differs: before display= for CLI, after the legend
    // label for CLM.
    const Case cases[] = {
        {"CLI FILL", [](Statement& s) { s.flag(fCli).flag(fCliFill); },
         " display=( Fill) OutLineAttrs=GraphPredictionLimits Name=\"MODELBAND\" LegendLabel=\"95% Prediction Limits\";"},
        {"CLI OUTLINE FILL", [](Statement& s) { s.flag(fCli).flag(fCliOutline).flag(fCliFill); },
         " display=( Outline Fill) OutLineAttrs=GraphPredictionLimits Name=\"MODELBAND\" LegendLabel=\"95% Prediction Limits\";"},
        {"CLI NOFILL", [](Statement& s) { s.flag(fCli).flag(fCliNoFill); },
         " display=( Outline) OutLineAttrs=GraphPredictionLimits Name=\"MODELBAND\" LegendLabel=\"95% Prediction Limits\";"},
        {"CLM NOOUTLINE", [](Statement& s) { s.flag(fClm).flag(fClmNoOutline); },
         " Name=\"MODELBAND\" LegendLabel=\"95% Confidence Limits\" display=( Fill);"},
        {"CLM NOOUTLINE NOFILL", [](Statement& s) { s.flag(fClm).flag(fClmNoOutline).flag(fClmNoFill); },
         " Name=\"MODELBAND\" LegendLabel=\"95% Confidence Limits\";"},
        {"CLMATTRS=style", [](Statement& s) { s.flag(fClm).text(kClmStyle, "GraphData3"); },
         " fillattrs=GraphData3 outlineattrs=GraphData3 Name=\"MODELBAND\" LegendLabel=\"95% Confidence Limits\";"},
        {"CLM= text and ALPHA=", [](Statement& s) { s.flag(fClm).text(kClmText, "Mean \"band\"").num(kAlpha, 0.1); },
         " Name=\"MODELBAND\" LegendLabel=\"Mean (*ESC*){unicode '0022'x}band(*ESC*){unicode '0022'x}\";"},
        {"CLI ALPHA=0.1 X2AXIS", [](Statement& s) { s.flag(fCli).num(kAlpha, 0.1).flag(fX2); },
         " xaxis=x2 display=(outline) OutLineAttrs=GraphPredictionLimits Name=\"MODELBAND\" LegendLabel=\"90% Prediction Limits\";"},
        {"CLM X2AXIS", [](Statement& s) { s.flag(fClm).flag(fX2); },
         " Name=\"MODELBAND\" LegendLabel=\"95% Confidence Limits\" xaxis=x2;"},
    };
    for (const Case& c : cases) {
        Statement s("REG");
        s.xy(kHeight, kWeight).flag(fNoMarkers).flag(fNoLegFit);
        c.options(s);
        // Keeps the band name at MODELBAND in every case; with the old registry the next one would
        // be numbered.
        state_.nameRegistry = make("collection", "associativearray");
        ASSERT_EQ(translate(s), 0) << c.what;
        const std::string all = text();
        ASSERT_EQ(all.rfind("ModelBand \"", 0), 0u) << c.what << ": " << all;
        // Only the length of this prefix is used. Later cases have other band names, but all are
        // eight characters long, so the options begin at the same place.
        const size_t start = std::string("ModelBand \"GI46A9HO\" / ").size();
        // Cuts out the first statement up to and including its semicolon. This works because no
        // expected band text, escaped quotes included, has a semicolon inside.
        EXPECT_EQ(all.substr(start, all.find(';') + 1 - start), c.band) << c.what;
    }
    const std::vector<std::string> ids = messageIds();
    // Messages pile up over the whole loop, so this says that 854/7 came once in all the cases
    // together.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "854/7"), 1);
}

TEST_F(FitTranslate, GroupedBandsHaveNoLegendAndTheOutlineBandGoesOnTop) {
    Statement reg("REG");
    reg.xy(kHeight, kWeight).var(kGroup, kSex).flag(fClm).flag(fCli).flag(fNoMarkers);
    ASSERT_EQ(translate(reg), 0);
    // The order is the reverse of the ungrouped one: the confidence band comes first and takes the
    // first name, and the outlined prediction band is drawn over it. The bands have no Name= or
    // LegendLabel=, which leaves the fit as the only legend entry. Maxpoints=2 is missing because
    // bands are present.
    EXPECT_EQ(text(), std::string("ModelBand \"") + kBand1 + "\" / ;" + "ModelBand \"" + kBand2 + "\" /  display=(outline);" +
                          "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Regression\" clm=\"" + kBand1 +
                          "\" cli=\"" + kBand2 + "\" Group=eval(sort(Sex, RETAIN=ALL));");
    EXPECT_EQ(registry(state_.legendRegistry), (std::vector<std::string>{"REG=<Group>"}));

    Statement filled("REG");
    // A filled prediction band would cover the confidence band if drawn second, so FILL turns the
    // order round: cli gets GI46A9HQ and is written first, clm gets GI46A9HR.
    filled.xy(kHeight, kWeight).var(kGroup, kSex).flag(fClm).flag(fCli).flag(fCliFill).flag(fNoMarkers).flag(fNoLegFit);
    ASSERT_EQ(translate(filled), 0);
    const std::string all = text();
    EXPECT_EQ(all.substr(0, all.find(';') + 1), "ModelBand \"GI46A9HQ\" /  display=( Fill);");
    // The fit must follow the swapped names. Checking the band statement alone would miss a fit
    // that points at the wrong band.
    EXPECT_NE(all.find("clm=\"GI46A9HR\" cli=\"GI46A9HQ\""), std::string::npos) << all;
}

TEST_F(FitTranslate, BandsOfANamedFitAreRegisteredToIt) {
    Statement reg("REG");
    reg.xy(kHeight, kWeight).text(kNameCell, "Model").flag(fClm).flag(fNoMarkers);
    ASSERT_EQ(translate(reg), 0);
    // The band's value is the NAME= of its fit, where an unnamed fit leaves <Empty>. The band
    // itself is still called MODELBAND.
    EXPECT_EQ(registry(state_.legendRegistry), (std::vector<std::string>{"MODELBAND=Model", "Model=<Empty>"}));
}

// ---------------------------------------------------------------------------------------------
// Groups
// ---------------------------------------------------------------------------------------------

TEST_F(FitTranslate, GroupedFitSortsUnsortedDataAndRecordsTheGroup) {
    Statement reg("REG");
    reg.xy(kHeight, kWeight).var(kGroup, kSex);
    ASSERT_EQ(translate(reg), 0);
    // Only the fit needs its groups in order, so the scatter keeps the plain variable while the
    // fit sorts it in the template.
    EXPECT_EQ(text(), "ScatterPlot X=Height Y=Weight / Group=Sex;"
                      "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Regression\" "
                      "Group=eval(sort(Sex, RETAIN=ALL)) Maxpoints=2;");
    // The first grouped fit leaves its variable in the state, and later fits of the step are
    // compared with it.
    EXPECT_EQ(state_.groupVarNum, kSex);
    EXPECT_EQ(state_.fitAttrCounter, kSex);
    EXPECT_EQ(state_.groupVarType, kVarCharacter);
    EXPECT_EQ(handle(state_.groupVarName), "Sex");
    EXPECT_EQ(handle(state_.groupLabel), "Sex");
    // The counter moves although no __ATTRVAR name appears in the text: a grouped statement
    // without ATTRID= counts even when uniform groups are off.
    EXPECT_EQ(state_.attrVarCounter, 1);
}

TEST_F(FitTranslate, GroupedFitOnSortedDataAndInNameLiteralMode) {
    // Sorted input needs no eval(sort(...)), so scatter and fit name the group alike.
    open("fitsorted");
    Statement sorted("LOESS");
    sorted.xy(kAge, kHeight).var(kGroup, kSex).flag(fNoLegFit);
    ASSERT_EQ(translate(sorted), 0);
    EXPECT_EQ(text(), "ScatterPlot X=Age Y=Height / Group=Sex;LoessPlot X=Age Y=Height / Group=Sex;");

    // Back to unsorted data: the name literal has to go inside the sort call, as 'Sex'n, and not
    // around the whole expression. The group variable is still Sex, so the recorded group of the
    // first statement does not interfere.
    open("fit");
    Statement literal("LOESS");
    literal.xy(kAge, kHeight).var(kGroup, kSex).flag(fNoLegFit).flag(fNameLiterals).flag(fNoMarkers);
    ASSERT_EQ(translate(literal), 0);
    EXPECT_EQ(text(), "LoessPlot X='Age'n Y='Height'n / Group=eval(sort('Sex'n, RETAIN=ALL));");
}

TEST_F(FitTranslate, FitsAreNamedApart) {
    Statement a("REG"), b("REG"), named("REG"), c("REG");
    for (Statement* s : {&a, &b, &named, &c}) s->xy(kHeight, kWeight).var(kGroup, kSex).flag(fNoMarkers);
    named.text(kNameCell, "Mine");
    // All four share one name registry, which is what forces the numbering. A fit with NAME= takes
    // no number, so the one after it is REG2 and not REG3.
    for (Statement* s : {&a, &b, &named, &c}) ASSERT_EQ(translate(*s), 0);
    const std::string all = text();
    std::vector<std::string> names;
    // Collects what stands between NAME=" and the next quote; 6 is the length of that opening. The
    // search is case-sensitive.
    for (size_t at = all.find("NAME=\""); at != std::string::npos; at = all.find("NAME=\"", at + 1))
        names.push_back(all.substr(at + 6, all.find('"', at + 6) - at - 6));
    EXPECT_EQ(names, (std::vector<std::string>{"REG", "REG1", "Mine", "REG2"}));
    EXPECT_EQ(registry(state_.legendRegistry),
              (std::vector<std::string>{"REG=<Group>", "REG1=<Group>", "Mine=<Group>", "REG2=<Group>"}));
}

TEST_F(FitTranslate, AnotherGroupVariableIsDroppedFromLaterFits) {
    Statement reg("REG"), loess("LOESS"), spline("PBSPLINE");
    // The order matters: Sex is recorded first, Kind then conflicts with it, and the last fit
    // returns to Sex.
    reg.xy(kHeight, kWeight).var(kGroup, kSex).flag(fNoMarkers).flag(fNoLegFit);
    loess.xy(kAge, kHeight).var(kGroup, kKind).flag(fNoMarkers).flag(fNoLegFit);
    spline.xy(kHeight, kWeight).var(kGroup, kSex).flag(fNoMarkers).flag(fNoLegFit);
    ASSERT_EQ(translate(reg), 0);
    // Discards the text of the first fit, so the next comparison sees the LOESS statement alone.
    text();
    ASSERT_EQ(translate(loess), 0);
    EXPECT_EQ(text(), "LoessPlot X=Age Y=Height /;");
    // The group is removed from the statement itself and not just left out of the text, so code
    // that reads the statement later finds it ungrouped.
    EXPECT_FALSE(loess.has(kGroup));
    ASSERT_EQ(messageIds(), (std::vector<std::string>{"854/57"}));
    EXPECT_EQ(minihost::messages().back().text, "The fit LOESS GROUP= differs from LOESS; it is dropped.");
    // The dropped variable must not replace the recorded one; if it did, this fit would lose its
    // group too.
    ASSERT_EQ(translate(spline), 0);
    EXPECT_EQ(text(), "PBSplinePlot X=Height Y=Weight / Group=eval(sort(Sex, RETAIN=ALL));");
}

TEST_F(FitTranslate, UniformGroupsUseOneGeneratedAttributeVariable) {
    state_.uniformGroupMode = kUniformGroupValues;
    Statement reg("REG");
    reg.xy(kHeight, kWeight).var(kGroup, kSex).flag(fNoLegFit);
    ASSERT_EQ(translate(reg), 0);
    // Markers and line take their attributes from the same generated variable, so a group looks
    // alike in both, although the fit sorts and the scatter does not.
    EXPECT_EQ(text(), "ScatterPlot X=Height Y=Weight / Group=__ATTRVAR1__;"
                      "RegressionPlot X=Height Y=Weight / Group=__ATTRVAR1__ Maxpoints=2;");
    // Both spellings of the group, plain and sorted, lead to the one variable. Keys are in
    // capitals, and uniformClassVars maps them back to the name as written.
    EXPECT_EQ(registry(state_.groupAttrVars),
              (std::vector<std::string>{"SEX=__ATTRVAR1__", "eval(sort(SEX, RETAIN=ALL))=__ATTRVAR1__"}));
    EXPECT_EQ(registry(state_.uniformClassVars), (std::vector<std::string>{"SEX=Sex"}));
}

// A statement whose ATTRID= is refused does not move the counter at its start; the attribute
// variable it then makes must still not take a name another variable holds.
TEST_F(FitTranslate, GeneratedAttributeVariableIsNeverShared) {
    state_.uniformGroupMode = kUniformGroupValues;
    state_.hasDiscreteAttrMap = 1;
    // Only A1 is known, so the ATTRID= B2 used below is refused with 854/80 and the statement
    // falls back to a generated variable.
    addKey(state_.discreteAttrIds, "A1", "A1");
    addKey(state_.groupAttrVars, "KIND", "__ATTRVAR1__");  // left by an earlier plot grouped by Kind
    // With the counter at 1, the name __ATTRVAR1__ is already held by Kind. Using the counter as
    // it stands would put Sex on the same variable, so the counter has to go to 2 before the name
    // is made.
    state_.attrVarCounter = 1;
    Statement reg("REG");
    reg.xy(kHeight, kWeight).var(kGroup, kSex).text(kAttrId, "B2").flag(fNoLegFit);
    ASSERT_EQ(translate(reg), 0);
    EXPECT_EQ(text(), "ScatterPlot X=Height Y=Weight / Group=__ATTRVAR2__;"
                      "RegressionPlot X=Height Y=Weight / Group=__ATTRVAR2__ Maxpoints=2;");
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/80"}));
    EXPECT_EQ(state_.attrVarCounter, 2);
}

TEST_F(FitTranslate, AttributeMapReferenceNames) {
    state_.hasDiscreteAttrMap = 1;
    addKey(state_.discreteAttrIds, "A1", "A1");
    open("fitsorted");
    Statement sorted("REG");
    sorted.xy(kHeight, kWeight).var(kGroup, kSex).text(kAttrId, "A1").flag(fNoLegFit);
    ASSERT_EQ(translate(sorted), 0);
    // The reference is the map ID, an underscore and the variable name in capitals. With sorted
    // data scatter and fit have the same role, so one reference serves both.
    EXPECT_EQ(text(), "ScatterPlot X=Height Y=Weight / Group=A1_SEX;RegressionPlot X=Height Y=Weight / Group=A1_SEX Maxpoints=2;");
    // An accepted ATTRID= needs no generated variable and leaves the counter alone.
    EXPECT_EQ(state_.attrVarCounter, 0);

    open("fit");
    Statement unsorted("REG");
    unsorted.xy(kHeight, kWeight).var(kGroup, kSex).text(kAttrId, "A1").flag(fNoLegFit);
    ASSERT_EQ(translate(unsorted), 0);
    // Each character that cannot stand in a name becomes an underscore: in eval(sort(SEX,
    // RETAIN=ALL)) the comma and blank give two, the equals sign one and the closing parentheses
    // two, hence A1_eval_sort_SEX__RETAIN_ALL__.
    EXPECT_EQ(text(), "ScatterPlot X=Height Y=Weight / Group=A1_SEX;"
                      "RegressionPlot X=Height Y=Weight / Group=A1_eval_sort_SEX__RETAIN_ALL__ Maxpoints=2;");
    // The entry for SEX was made by the sorted fit and is used again here; only the sorted
    // expression is new.
    EXPECT_EQ(registry(state_.discreteAttrRefs),
              (std::vector<std::string>{"SEX=A1_SEX", "eval(sort(SEX, RETAIN=ALL))=A1_eval_sort_SEX__RETAIN_ALL__"}));
    EXPECT_TRUE(minihost::messages().empty());

    // The variable is already tied to A1; another map ID falls back to the plain roles.
    addKey(state_.discreteAttrIds, "B2", "B2");
    Statement other("REG");
    other.xy(kHeight, kWeight).var(kGroup, kSex).text(kAttrId, "B2").flag(fNoLegFit);
    ASSERT_EQ(translate(other), 0);
    EXPECT_EQ(text(), "ScatterPlot X=Height Y=Weight / Group=Sex;"
                      "RegressionPlot X=Height Y=Weight / Group=eval(sort(Sex, RETAIN=ALL)) Maxpoints=2;");
    // Two messages come from one statement, because the plain role of the scatter and the sorted
    // role of the fit are each tied to A1 already.
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/81", "854/81"}));
}

// ---------------------------------------------------------------------------------------------
// Curve labels
// ---------------------------------------------------------------------------------------------

TEST_F(FitTranslate, CurveLabelFromTheResponseLabelIsEscaped) {
    Statement reg("REG");
    // With no label text given, the label of Weight is used: its quotes, ampersand and percent
    // sign are written as the Unicode escapes 0022, 0026 and 0025, since they would otherwise act
    // on the template text. Location 2 is Outside, position 1 is Auto, and size 8 with unit 6
    // gives 8pt.
    reg.xy(kHeight, kWeight).flag(fCurveLabel).flag(fNoLegFit).num(kCurveLabelLoc, 2).num(kCurveLabelPos, 1)
        .num(kCurveLabelSize, 8).num(kCurveLabelUnit, 6).text(kCurveLabelFamily, "Arial");
    ASSERT_EQ(translate(reg), 0);
    EXPECT_EQ(text(), "ScatterPlot X=Height Y=Weight /;"
                      "RegressionPlot X=Height Y=Weight / CurveLabel=\"Weight (*ESC*){unicode '0022'x}kg(*ESC*){unicode '0022'x} "
                      "(*ESC*){unicode '0026'x} 100(*ESC*){unicode '0025'x}\" CurveLabelLocation=Outside "
                      "CurveLabelPosition=Auto CurveLabelAttrs=( Size=8pt Family=\"Arial\" ) Maxpoints=2;");
}

TEST_F(FitTranslate, CurveLabelCases) {
    struct Case {
        const char* what;
        std::function<void(Statement&)> options;
        const char* piece;
        const char* message;
    };
    // AUTO stays as it is outside, as the test above shows, but inside it is replaced by End with
    // message 854/82. A grouped fit without a text gets no CurveLabel= and message 854/15, yet
    // keeps its position, where code 5 is End.
    const Case cases[] = {
        {"text", [](Statement& s) { s.text(kCurveLabelText, "Fit"); }, " CurveLabel=\"Fit\"", nullptr},
        {"inside AUTO", [](Statement& s) { s.text(kCurveLabelText, "Fit").num(kCurveLabelLoc, 1).num(kCurveLabelPos, 1); },
         " CurveLabel=\"Fit\" CurveLabelLocation=Inside CurveLabelPosition=End", "854/82"},
        {"grouped without text", [](Statement& s) { s.var(kGroup, kSex).num(kCurveLabelPos, 5); },
         " Group=eval(sort(Sex, RETAIN=ALL)) CurveLabelPosition=End", "854/15"},
    };
    for (const Case& c : cases) {
        Statement s("LOESS");
        s.xy(kAge, kHeight).flag(fCurveLabel).flag(fNoLegFit).flag(fNoMarkers);
        c.options(s);
        // Messages of earlier cases are still there, so a case is judged by how many it adds:
        // exactly one, or none where message is null.
        const size_t before = minihost::messages().size();
        ASSERT_EQ(translate(s), 0) << c.what;
        EXPECT_EQ(text(), std::string("LoessPlot X=Age Y=Height /") + c.piece + ";") << c.what;
        if (c.message) {
            ASSERT_EQ(minihost::messages().size(), before + 1) << c.what;
            EXPECT_EQ(messageIds().back(), c.message) << c.what;
        } else {
            EXPECT_EQ(minihost::messages().size(), before) << c.what;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------------------------

TEST_F(FitTranslate, CharacterFrequencyFailsAfterTheBandsAndPartOfTheScatter) {
    Statement reg("REG");
    // FREQ= needs a numeric variable and Name is character. CLM is set to show how far the writing
    // gets before this is found.
    reg.xy(kHeight, kWeight).var(kFreq, kName).flag(fClm);
    EXPECT_NE(translate(reg), 0);
    // What was written before the error stays on the stream: a complete band and a scatter that
    // ends at its slash. A caller must therefore go by the return code and not use the text after
    // a failure.
    EXPECT_EQ(text(), std::string("ModelBand \"") + kBand1 +
                          "\" /  Name=\"MODELBAND\" LegendLabel=\"95% Confidence Limits\";ScatterPlot X=Height Y=Weight /");
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/6"}));
    // The style index moves only when a fit is completed, so a failed one uses up no style.
    EXPECT_EQ(state_.styleIndex, 1);
}

// Style and symbol names go into the template bare; a quoted one that is not a plain name is
// refused before anything is written.
TEST_F(FitTranslate, QuotedNamesThatAreNotNamesAreRefused) {
    struct Case {
        int cell;
        const char* value;
    };
    // The three values hold a semicolon, a further option and a blank. Written bare, each would
    // end or extend the statement in the template instead of naming a style or symbol.
    for (const Case& c : {Case{kMarkerSymbol, "circle;x"}, Case{kClmStyle, "GraphData1 Name=\"x\""}, Case{48, "a b"}}) {
        Statement reg("REG");
        reg.xy(kHeight, kWeight).flag(fClm).flag(fCli).text(c.cell, c.value);
        const size_t before = minihost::messages().size();
        EXPECT_NE(translate(reg), 0) << c.value;
        // In contrast to the frequency error above, these names are checked ahead of all writing,
        // so not even the bands reach the stream.
        EXPECT_EQ(text(), "") << c.value;
        ASSERT_EQ(minihost::messages().size(), before + 1) << c.value;
        EXPECT_EQ(messageIds().back(), "990/27") << c.value;
    }
    // A plain name passes on the same state after three refusals, and is written without quotes
    // and in its own spelling.
    Statement plain("REG");
    plain.xy(kHeight, kWeight).text(kMarkerSymbol, "CircleFilled").flag(fNoLegFit);
    ASSERT_EQ(translate(plain), 0);
    EXPECT_EQ(text(), "ScatterPlot X=Height Y=Weight / Markerattrs=( Symbol=CircleFilled);RegressionPlot X=Height Y=Weight / Maxpoints=2;");
}

}  // namespace
