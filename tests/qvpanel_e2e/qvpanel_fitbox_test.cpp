// QVPANEL's fit plots (REG, LOESS, PBSPLINE with their bands, observation scatter and groups)
// and box plots (VBOX, HBOX), end to end through the in-process runner: the template each step
// writes, its messages and its return code.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "panel_steps.h"

namespace {

using minihost::RunResult;
using minihost::StepResult;
using qvpanel_e2e::ids;
using qvpanel_e2e::prototypeOf;
using qvpanel_e2e::MessageId;
using qvpanel_e2e::runProgram;

// The renderer's note that a fit cannot be drawn for the data of a panel (990/41): the small
// test data sets leave groups of one observation, so the panels of a grouped fit give it. The
// template tests compare the module's messages and count these notes apart.
// Notes on the fit's own computation: not drawn (990/41), singular local fits (990/71).
bool isFitNote(const MessageId& m) { return m == MessageId{990, 41} || m == MessageId{990, 71}; }

// The 8-character band names of the text, in order of first appearance, as B1, B2, ...; false
// when one is not made of upper-case letters and digits.
bool nameBands(std::string& text) {
    static const std::regex band("ModelBand \"([^\"]*)\"");
    std::map<std::string, std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), band); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        if (!std::regex_match(name, std::regex("[A-Z0-9]{8}"))) return false;
        names.emplace(name, "B" + std::to_string(names.size() + 1));
    }
    for (const auto& [name, placeholder] : names)
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at))
            text.replace(at, name.size(), placeholder);
    return true;
}

struct Step {
    int returnCode = 0;
    std::vector<MessageId> messages;  // without the renderer's fit notes
    int fitNotes = 0;
    std::string prototype;  // band names as B1, B2, ...
    std::string whole;      // the whole template
};

Step runWholeStep(const std::string& program) {
    RunResult result = runProgram(program);
    Step out;
    if (result.steps.size() != 1u) {
        ADD_FAILURE() << result.log;
        return out;
    }
    const StepResult& step = result.steps[0];
    out.returnCode = step.returnCode;
    for (const MessageId& m : ids(step)) {
        if (isFitNote(m))
            ++out.fitNotes;
        else
            out.messages.push_back(m);
    }
    if (!step.templates.empty()) {
        out.whole = step.templates[0];
        out.prototype = prototypeOf(out.whole);
        EXPECT_TRUE(nameBands(out.prototype)) << out.prototype;
        EXPECT_TRUE(nameBands(out.whole));
    }
    return out;
}

Step runStep(const std::string& statements) {
    return runWholeStep("proc qvpanel data=people; panelby Sex; " + statements + " run;");
}

struct TemplateCase {
    const char* name;
    std::string statements;
    std::string prototype;            // the prototype layout's statements
    std::vector<MessageId> messages;  // before the step's end for want of the panel statistics
};

class FitAndBoxTemplates : public testing::TestWithParam<TemplateCase> {};

TEST_P(FitAndBoxTemplates, WriteTheirStatements) {
    const TemplateCase& c = GetParam();
    const Step step = runStep(c.statements);
    EXPECT_EQ(step.returnCode, 0);
    EXPECT_EQ(step.messages, (c.messages));
    EXPECT_EQ(step.prototype, c.prototype) << step.whole;
}

const std::string kScatter = "ScatterPlot X=Height Y=Weight / primary=true;";

const TemplateCase kFitCases[] = {
    {"RegressionWithBothBands",
     "reg x=Height y=Weight / clm cli;",
     "ModelBand \"B1\" /  display=(outline) OutLineAttrs=GraphPredictionLimits Name=\"MODELBAND\""
     " LegendLabel=\"95% Prediction Limits\";"
     "ModelBand \"B2\" /  Name=\"MODELBAND1\" LegendLabel=\"95% Confidence Limits\";" +
         kScatter + "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Regression\" clm=\"B2\" cli=\"B1\";",
     {}},
    {"RegressionWithoutBandsTakesTwoPoints",
     "reg x=Height y=Weight;",
     kScatter + "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Regression\" Maxpoints=2;",
     {}},
    {"QuadraticRegressionTakesAllPoints",
     "reg x=Height y=Weight / degree=2;",
     kScatter + "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Regression\" Degree=2;",
     {}},
    {"MaxPointsGiven",
     "reg x=Height y=Weight / maxpoints=50;",
     kScatter + "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Regression\" Maxpoints=50;",
     {}},
    {"LoessSmoothInItsLegendLabel",
     "loess x=Height y=Weight / smooth=0.5 interpolation=linear reweight=3;",
     kScatter + "LoessPlot X=Height Y=Weight / Smooth=0.5 NAME=\"LOESS\" LegendLabel=\"Loess, Smooth=0.5\""
                " Reweight=3 Interpolation=Linear;",
     {}},
    {"SplineWithKnotsAndAlphaBands",
     "pbspline x=Height y=Weight / clm alpha=0.1 nknots=5;",
     "ModelBand \"B1\" /  Name=\"MODELBAND\" LegendLabel=\"90% Confidence Limits\";" + kScatter +
         "PBSplinePlot X=Height Y=Weight / NAME=\"PBSPLINE\" LegendLabel=\"Penalized B-Spline\" clm=\"B1\""
         " Alpha=0.1 NKnots=5;",
     {}},
    {"NoMarkersMakesTheFitPrimary",
     "reg x=Height y=Weight / nomarkers;",
     "RegressionPlot X=Height Y=Weight / primary=true NAME=\"REG\" LegendLabel=\"Regression\" Maxpoints=2;",
     {}},
    {"NoLegendFitStillNamesItsBands",
     "reg x=Height y=Weight / clm nolegfit;",
     "ModelBand \"B1\" /  Name=\"MODELBAND\" LegendLabel=\"95% Confidence Limits\";" + kScatter +
         "RegressionPlot X=Height Y=Weight / clm=\"B1\";",
     {}},
    // Two fits cycle the fit styles: the second takes the second fit style.
    {"SecondFitCyclesItsStyle",
     "reg x=Height y=Weight; reg x=Height y=Age / name='Fit' nomarkers;",
     kScatter +
         "RegressionPlot X=Height Y=Weight / LineAttrs=GraphFit NAME=\"REG\" LegendLabel=\"Regression\""
         " Maxpoints=2;" +
         "RegressionPlot X=Height Y=Age / LineAttrs=GraphFit2 NAME=\"Fit\" LegendLabel=\"Regression\" Maxpoints=2;",
     {}},
    {"SecondUnnamedFitGetsTheNextName",
     "reg x=Height y=Weight / nomarkers; reg x=Height y=Age / nomarkers;",
     "RegressionPlot X=Height Y=Weight / primary=true LineAttrs=GraphFit NAME=\"REG\" LegendLabel=\"Regression\""
     " Maxpoints=2;"
     "RegressionPlot X=Height Y=Age / LineAttrs=GraphFit2 NAME=\"REG1\" LegendLabel=\"Regression\" Maxpoints=2;",
     {}},
    // Outside texts between double quotes are escaped, also where they would go "unchanged".
    {"LegendLabelAndBandTextEscaped",
     "reg x=Height y=Weight / clm='A \"B\"' legendlabel='x&y';",
     "ModelBand \"B1\" /  Name=\"MODELBAND\" LegendLabel=\"A (*ESC*){unicode '0022'x}B(*ESC*){unicode '0022'x}\";" +
         kScatter +
         "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"x(*ESC*){unicode '0026'x}y\" clm=\"B1\";",
     {}},
    {"BandDisplaysFromTheirAttributes",
     "reg x=Height y=Weight / cli clm cliattrs=(fill) clmattrs=(nooutline nofill) clmtransparency=0.4;",
     "ModelBand \"B1\" /  display=( Fill) OutLineAttrs=GraphPredictionLimits Name=\"MODELBAND\""
     " LegendLabel=\"95% Prediction Limits\";"
     "ModelBand \"B2\" /  Name=\"MODELBAND1\" LegendLabel=\"95% Confidence Limits\" DataTransparency=0.4;" +
         kScatter + "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Regression\" clm=\"B2\" cli=\"B1\";",
     {{860, 11}}},
    {"LineAttributesAndCurveLabel",
     "reg x=Height y=Weight / lineattrs=(color=red pattern=dash thickness=2px) curvelabel curvelabelpos=min "
     "curvelabelattrs=(size=8pt family='Serif' weight=bold);",
     kScatter + "RegressionPlot X=Height Y=Weight / Lineattrs=( Color=CXFF0000 Pattern=20 Thickness=2px)"
                " NAME=\"REG\" LegendLabel=\"Regression\" CurveLabel=\"Weight\" CurveLabelPosition=Min"
                " CurveLabelAttrs=( Family=\"Serif\" Size=8pt Weight=bold ) Maxpoints=2;",
     {}},
    // The data label's attributes come before its split character and position.
    {"DataLabelsOnTheScatter",
     "reg x=Height y=Weight / datalabel datalabelattrs=(color=red size=8pt family='Serif') splitchar='/' "
     "splitjustify=center markerattrs=(symbol=circle size=9px);",
     "ScatterPlot X=Height Y=Weight / primary=true Markerattrs=( Symbol=circle Size=9px) DataLabel=Weight"
     " DataLabelAttrs=( Color=CXFF0000 Size=8pt Family=\"Serif\" ) DataLabelSplit=true DataLabelSplitChar=\"/\""
     " DataLabelSplitJustify=Center dataLabelPosition=TopRight;"
     "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Regression\" Maxpoints=2;",
     {{860, 91}}},
    // SPLITCHAR= reaches the curve label only with CURVELABEL.
    {"SplitCurveLabel",
     "reg x=Height y=Weight / curvelabel='Fit' splitchar='/' splitcharnodrop curvelabelpos=end;",
     kScatter + "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Regression\" CurveLabel=\"Fit\""
                " CurveLabelSplit=true CurveLabelSplitChar=\"/\" CurveLabelSplitCharDrop=false"
                " CurveLabelPosition=End Maxpoints=2;",
     {}},
    {"TipsWithFormatsAndLabels",
     "reg x=Height y=Weight / tip=(Name Age) tipformat=(auto best) tiplabel=('Who' auto);",
     "ScatterPlot X=Height Y=Weight / primary=true rolename=( _tipvar1_=  Name _tipvar2_=  Age)"
     " tip=( _tipvar1_ _tipvar2_) tiplabel=( _tipvar1_=\"Who\");"
     "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Regression\" Maxpoints=2;",
     {{860, 88}}},
    {"WeightFiltersTheScatterFrequency",
     "reg x=Height y=Weight / weight=Age;",
     "ScatterPlot X=Height Y=Weight / primary=true Freq=eval(ifn(Age>0,1,0));"
     "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Regression\" Weight=Age Maxpoints=2;",
     {}},
};

INSTANTIATE_TEST_SUITE_P(Fits, FitAndBoxTemplates, testing::ValuesIn(kFitCases),
                         [](const testing::TestParamInfo<TemplateCase>& info) { return info.param.name; });

// GROUP= of the fit statements: the scatter's and the fit's group roles, the bands of a grouped
// fit, one group variable for all fits of the step.
const TemplateCase kFitGroupCases[] = {
    // A fit with markers as the primary plot makes the groups uniform across the panels: both
    // roles name one generated attribute variable. Grouped bands come confidence first and
    // carry no legend entries; the curve label needs a text.
    {"GroupedFitWithBands",
     "reg x=Height y=Weight / group=Age clm cli curvelabel;",
     "ModelBand \"B1\" / ;ModelBand \"B2\" /  display=(outline);"
     "ScatterPlot X=Height Y=Weight / primary=true Group=__ATTRVAR1__;"
     "RegressionPlot X=Height Y=Weight / Group=__ATTRVAR1__ NAME=\"REG\" LegendLabel=\"Regression\""
     " clm=\"B1\" cli=\"B2\";",
     // A group of two heights leaves its line no residual degrees of freedom: no limits there.
     {{860, 29}, {990, 98}}},
    // The group role comes before the line attributes.
    {"GroupRoleBeforeLineAttributes",
     "reg x=Height y=Weight / group=Age lineattrs=(color=red) nomarkers;",
     "RegressionPlot X=Height Y=Weight / primary=true Group=eval(sort(Age, RETAIN=ALL)) Lineattrs=( Color=CXFF0000)"
     " NAME=\"REG\" LegendLabel=\"Regression\" Maxpoints=2;",
     {}},
    // A later fit with another group variable loses its GROUP= and is written as ungrouped:
    // default styles and a legend entry for its band.
    {"LaterFitWithAnotherGroupDropsIt",
     "reg x=Height y=Weight / group=Age; loess x=Height y=Weight / group=Name clm;",
     "ScatterPlot X=Height Y=Weight / primary=true Group=__ATTRVAR1__;"
     "RegressionPlot X=Height Y=Weight / Group=__ATTRVAR1__ NAME=\"REG\" LegendLabel=\"Regression\" Maxpoints=2;"
     "ModelBand \"B1\" /  OutLineAttrs=GraphConfidence2 FillAttrs=GraphConfidence2 Name=\"MODELBAND\""
     " LegendLabel=\"95% Confidence Limits\";"
     "ScatterPlot X=Height Y=Weight / MarkerAttrs=GraphFit2;"
     "LoessPlot X=Height Y=Weight / LineAttrs=GraphFit2 NAME=\"LOESS\" LegendLabel=\"Loess\" clm=\"B1\";",
     {{860, 63}}},
    {"LaterFitWithTheSameGroupKeepsItsAttributeVariable",
     "reg x=Height y=Weight / group=Age; reg x=Height y=Age / group=Age nomarkers;",
     "ScatterPlot X=Height Y=Weight / primary=true Group=__ATTRVAR1__;"
     "RegressionPlot X=Height Y=Weight / Group=__ATTRVAR1__ NAME=\"REG\" LegendLabel=\"Regression\" Maxpoints=2;"
     "RegressionPlot X=Height Y=Age / Group=__ATTRVAR1__ NAME=\"REG1\" LegendLabel=\"Regression\" Maxpoints=2;",
     {}},
    // A grouped fit that draws its observations makes the groups of later plots uniform.
    {"GroupedFitMakesLaterGroupsUniform",
     "scatter x=Height y=Age / group=Age; reg x=Height y=Weight / group=Age; scatter x=Height y=Weight / group=Age;",
     "ScatterPlot X=Height Y=Age / subpixel=off primary=true Group=Age LegendLabel=\"Age\" NAME=\"SCATTER\";"
     "ScatterPlot X=Height Y=Weight / Group=Age;"
     "RegressionPlot X=Height Y=Weight / Group=eval(sort(Age, RETAIN=ALL)) NAME=\"REG\" LegendLabel=\"Regression\""
     " Maxpoints=2;"
     "ScatterPlot X=Height Y=Weight / subpixel=off Group=__ATTRVAR2__ LegendLabel=\"Weight\" NAME=\"SCATTER1\";",
     {}},
    // A grouped fit without markers leaves later plots' groups as they are.
    {"GroupedFitWithoutMarkersLeavesGroupsPlain",
     "reg x=Height y=Weight / group=Age nomarkers; scatter x=Height y=Weight / group=Age;",
     "RegressionPlot X=Height Y=Weight / Group=eval(sort(Age, RETAIN=ALL)) NAME=\"REG\" LegendLabel=\"Regression\""
     " Maxpoints=2;"
     "ScatterPlot X=Height Y=Weight / subpixel=off primary=true Group=Age LegendLabel=\"Weight\" NAME=\"SCATTER\";",
     {}},
};

INSTANTIATE_TEST_SUITE_P(FitGroups, FitAndBoxTemplates, testing::ValuesIn(kFitGroupCases),
                         [](const testing::TestParamInfo<TemplateCase>& info) { return info.param.name; });

// Group roles on data sorted by the group variable (bysex) and with the DATTRMAP= data set dmap,
// which has the ID myid; the panels are the ages.
TEST(FitAndBoxTemplates, FitGroupRolesBySortOrderAndAttributeMap) {
    struct Case {
        std::string program;
        std::string prototype;
        std::vector<MessageId> messages;
    };
    const std::string fit = "panelby Age; reg x=Height y=Weight / group=Sex";
    const std::string fitTail = " NAME=\"REG\" LegendLabel=\"Regression\" Maxpoints=2;";
    const Case cases[] = {
        // Sorted data, no uniform groups: the plain role.
        {"proc qvpanel data=bysex; " + fit + " nomarkers; run;",
         "RegressionPlot X=Height Y=Weight / primary=true Group=Sex" + fitTail,
         {}},
        // Both roles tied to the map by the same reference.
        {"proc qvpanel data=bysex dattrmap=dmap; " + fit + " attrid=myid; run;",
         "ScatterPlot X=Height Y=Weight / primary=true Group=myid_SEX;"
         "RegressionPlot X=Height Y=Weight / Group=myid_SEX" +
             fitTail,
         {}},
        // Unsorted data: the fit's reference is made of the sort expression, as a name.
        {"proc qvpanel data=people dattrmap=dmap; " + fit + " attrid=myid; run;",
         "ScatterPlot X=Height Y=Weight / primary=true Group=myid_SEX;"
         "RegressionPlot X=Height Y=Weight / Group=myid_eval_sort_SEX__RETAIN_ALL__" +
             fitTail,
         {}},
        // An ID the map lacks: noted by the fit, both roles go without the map.
        {"proc qvpanel data=bysex dattrmap=dmap; " + fit + " attrid=other; run;",
         "ScatterPlot X=Height Y=Weight / primary=true Group=__ATTRVAR1__;"
         "RegressionPlot X=Height Y=Weight / Group=__ATTRVAR1__" +
             fitTail,
         {{860, 73}}},
    };
    for (const Case& c : cases) {
        const Step step = runWholeStep(c.program);
        EXPECT_EQ(step.messages, (c.messages)) << c.program;
        EXPECT_EQ(step.prototype, c.prototype) << c.program;
    }
}

const TemplateCase kBoxCases[] = {
    {"NoOptionsNoDisplayList",
     "vbox Weight;",
     "BoxPlot Y=Weight / primary=true LegendLabel=\"Weight\" NAME=\"VBOX\";",
     {}},
    {"NoOutliersListsTheOtherParts",
     "vbox Weight / nooutliers;",
     "BoxPlot Y=Weight / primary=true LegendLabel=\"Weight\" NAME=\"VBOX\" display=( caps mean median fill);",
     {}},
    {"EveryPartOffKeepsTheCaps",
     "vbox Weight / nocaps nomean nomedian nofill nooutliers;",
     "BoxPlot Y=Weight / primary=true LegendLabel=\"Weight\" NAME=\"VBOX\" display=( caps);",
     {}},
    {"FillPatternWithoutFill",
     "vbox Weight / nofill fillpattern displaystats=all;",
     "BoxPlot Y=Weight / primary=true LegendLabel=\"Weight\" NAME=\"VBOX\""
     " display=( caps mean median fillpattern outliers) DisplayStats=ALL;",
     {}},
    {"HorizontalWithStatisticsAndPartAttributes",
     "hbox Weight / nocaps percentile=2 extreme boxwidth=0.4 displaystats=(mean std) meanattrs=(color=red size=9px) "
     "medianattrs=GraphData2 whiskerattrs=(pattern=dash) capshape=bracket whiskerpct=5 connect=q1;",
     "BoxPlot Y=Weight / primary=true orient=horizontal Percentile=2 extreme=true boxWidth=0.4 LegendLabel=\"Weight\""
     " NAME=\"HBOX\" display=( mean median fill outliers connect) connect=q1 DisplayStats=(MEAN STD)"
     " Meanattrs=( Color=CXFF0000 Size=9px) Medianattrs=GraphData2 whiskerpercentile=5 Whiskerattrs=( Pattern=20)"
     " Capshape=BRACKET;",
     {}},
    {"CategoryGroupsAndWidths",
     "vbox Weight / category=Name group=Age displaystats intboxwidth=12px labelfar spread missing capscale=0.5 "
     "outlierattrs=GraphData3 connectattrs=(thickness=2px color=blue);",
     "BoxPlot X=Name Y=Weight / primary=true Group=Age spread=true labelFar=true intervalBoxWidth=12px capScale=0.5"
     " LegendLabel=\"Weight\" NAME=\"VBOX\" DisplayStats=Standard Outlierattrs=GraphData3"
     " Connectattrs=( Color=CX0000FF Thickness=2px) groupdisplay=cluster;",
     {}},
    // A numeric category without a format is shown with BEST6.
    {"NumericCategoryGetsADefaultFormat",
     "vbox Weight / category=Age;",
     "BoxPlot X=Age Y=Weight / primary=true LegendLabel=\"Weight\" NAME=\"VBOX\";",
     {{860, 50}}},
    // Box tips name statistics; formats beyond the tips are ignored.
    {"TipKeywordsWithFormats",
     "vbox Weight / tip=(mean max) tipformat=(5.1 6.2 7.3);",
     "BoxPlot Y=Weight / primary=true tip=( MEAN MAX) tipformat=( MEAN=5.1 MAX=6.2) LegendLabel=\"Weight\""
     " NAME=\"VBOX\";",
     {}},
    {"SameCategoryOnTwoBoxes",
     "vbox Weight / category=Name; vbox Height / category=Name;",
     "BoxPlot X=Name Y=Weight / primary=true LegendLabel=\"Weight\" NAME=\"VBOX\";"
     "BoxPlot X=Name Y=Height / LegendLabel=\"Height\" NAME=\"VBOX1\";",
     {}},
};

INSTANTIATE_TEST_SUITE_P(Boxes, FitAndBoxTemplates, testing::ValuesIn(kBoxCases),
                         [](const testing::TestParamInfo<TemplateCase>& info) { return info.param.name; });

// The bands and the fit register their legend names: the automatic legend lists them.
TEST(FitAndBoxTemplates, BandsAndFitEnterTheLegend) {
    const Step step = runStep("reg x=Height y=Weight / clm cli;");
    EXPECT_NE(step.whole.find("DiscreteLegend \"MODELBAND\" \"MODELBAND1\" \"REG\";"), std::string::npos) << step.whole;
    const Step grouped = runStep("reg x=Height y=Weight / clm cli group=Age name='Fit';");
    EXPECT_NE(grouped.whole.find("DiscreteLegend \"Fit\"/ title=\"Age\";"), std::string::npos) << grouped.whole;
}

// NOCAPS shares its statement flag with the mark of an integer-valued response; a box plot's
// NOCAPS must not make the response axis show integers only.
TEST(FitAndBoxTemplates, BoxWithoutCapsKeepsItsResponseAxisContinuous) {
    for (const char* box : {"vbox Weight / nocaps;", "hbox Weight / nocaps nomean;"}) {
        const Step step = runStep(box);
        ASSERT_FALSE(step.whole.empty()) << box;
        EXPECT_EQ(step.whole.find("Integer=true"), std::string::npos) << step.whole;
        EXPECT_NE(step.prototype.find(" display=( "), std::string::npos) << step.prototype;
        EXPECT_EQ(step.prototype.find(" caps"), std::string::npos) << step.prototype;
    }
}

// A group's attribute-map reference is written bare, so every character a name cannot hold
// becomes an underscore: in the ID (dmap has the IDs "my id" and one made of template text) as
// in a name literal. Fit statements with an ID the map lacks note it (860/73) and draw without
// the map, as SCATTER does.
struct ReferenceCase {
    const char* name;
    std::string statements;
    std::string prototype;
    std::vector<MessageId> messages;
    std::string mapVariables = "";  // the DiscreteAttrVar statements, when the step has any
};

class AttributeMapReferences : public testing::TestWithParam<ReferenceCase> {};

TEST_P(AttributeMapReferences, AreNamesAndDrawn) {
    const ReferenceCase& c = GetParam();
    RunResult result = runProgram("proc qvpanel data=people dattrmap=dmap; panelby Age; " + c.statements + " run;");
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    EXPECT_EQ(step.returnCode, 0) << step.log;
    std::vector<MessageId> messages;
    for (const MessageId& m : ids(step))
        if (!isFitNote(m)) messages.push_back(m);
    EXPECT_EQ(messages, c.messages) << step.log;
    ASSERT_EQ(step.templates.size(), 1u) << step.log;
    EXPECT_EQ(prototypeOf(step.templates[0]), c.prototype) << step.templates[0];
    std::string mapVariables;
    for (size_t at = step.templates[0].find("DiscreteAttrVar "); at != std::string::npos;
         at = step.templates[0].find("DiscreteAttrVar ", at + 1))
        mapVariables += step.templates[0].substr(at, step.templates[0].find("\";", at) + 2 - at);
    EXPECT_EQ(mapVariables, c.mapVariables);
    EXPECT_FALSE(step.renders.empty());
}

const std::string kGroupFit = " NAME=\"REG\" LegendLabel=\"Regression\" Maxpoints=2;";
const std::string kMyIdSex = "DiscreteAttrVar attrvar=my_id_SEX var=SEX attrmap=\"__ATTRMAP__MY ID\";";
const std::string kGeneratedSex = "DiscreteAttrVar attrvar=__ATTRVAR1__ var=Sex attrmap=\"__ATTRMAP__\";"
                                  "DiscreteAttrVar attrvar=__ATTRVAR1__ var=eval(sort(SEX, RETAIN=ALL)) attrmap=\"__ATTRMAP__\";";

const ReferenceCase kReferenceCases[] = {
    {"IdWithABlank", "scatter x=Height y=Weight / group=Sex attrid='my id';",
     "ScatterPlot X=Height Y=Weight / subpixel=off primary=true Group=my_id_SEX LegendLabel=\"Weight\" NAME=\"SCATTER\";",
     {}, kMyIdSex},
    {"IdMadeOfTemplateText",
     "scatter x=Height y=Weight / group=Sex attrid='Sex;ScatterPlot X=Height Y=Age / markerattrs=(size=20) legendlabel=';",
     "ScatterPlot X=Height Y=Weight / subpixel=off primary=true"
     " Group=Sex_ScatterPlot_X_Height_Y_Age___markerattrs__size_20__legendlabel__SEX LegendLabel=\"Weight\""
     " NAME=\"SCATTER\";",
     {},
     "DiscreteAttrVar attrvar=Sex_ScatterPlot_X_Height_Y_Age___markerattrs__size_20__legendlabel__SEX var=SEX"
     " attrmap=\"__ATTRMAP__SEX;SCATTERPLOT X=HEIGHT Y=AGE / MARKERATTRS=(SIZE=20) LEGENDLABEL=\";"},
    {"BlockIdWithABlank", "block x=Height block=Sex / attrid='my id';",
     "BlockPlot X=Height Block=my_id_SEX / Display=( Fill Outline Values ) valueFitPolicy=split valueHAlign=center"
     " valueVAlign=top;",
     {}, kMyIdSex},
    {"FitIdWithABlank", "reg x=Height y=Weight / group=Sex attrid='my id';",
     "ScatterPlot X=Height Y=Weight / primary=true Group=my_id_SEX;"
     "RegressionPlot X=Height Y=Weight / Group=my_id_eval_sort_SEX__RETAIN_ALL__" + kGroupFit,
     {},
     kMyIdSex + "DiscreteAttrVar attrvar=my_id_eval_sort_SEX__RETAIN_ALL__ var=eval(sort(SEX, RETAIN=ALL))"
                " attrmap=\"__ATTRMAP__MY ID\";"},
    {"ScatterIdTheMapLacks", "scatter x=Height y=Weight / group=Sex attrid='x y';",
     "ScatterPlot X=Height Y=Weight / subpixel=off primary=true Group=Sex LegendLabel=\"Weight\" NAME=\"SCATTER\";",
     {{860, 73}}},
    {"RegIdTheMapLacks", "reg x=Height y=Weight / group=Sex attrid='x y';",
     "ScatterPlot X=Height Y=Weight / primary=true Group=__ATTRVAR1__;"
     "RegressionPlot X=Height Y=Weight / Group=__ATTRVAR1__" + kGroupFit,
     {{860, 73}}, kGeneratedSex},
    {"LoessIdTheMapLacks", "loess x=Height y=Weight / group=Sex attrid='x y';",
     "ScatterPlot X=Height Y=Weight / primary=true Group=__ATTRVAR1__;"
     "LoessPlot X=Height Y=Weight / Group=__ATTRVAR1__ NAME=\"LOESS\" LegendLabel=\"Loess\";",
     {{860, 73}}, kGeneratedSex},
    {"PbsplineIdTheMapLacks", "pbspline x=Height y=Weight / group=Sex attrid='x y';",
     "ScatterPlot X=Height Y=Weight / primary=true Group=__ATTRVAR1__;"
     "PBSplinePlot X=Height Y=Weight / Group=__ATTRVAR1__ NAME=\"PBSPLINE\" LegendLabel=\"Penalized B-Spline\";",
     {{860, 73}}, kGeneratedSex},
};

INSTANTIATE_TEST_SUITE_P(Ids, AttributeMapReferences, testing::ValuesIn(kReferenceCases),
                         [](const testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });

// A name literal's characters that a name cannot hold become underscores in the reference.
TEST(FitAndBoxTemplates, NameLiteralReferencesArePlainNames) {
    const Step odd = runWholeStep(
        "options namerule=any; proc qvpanel data=odd dattrmap=dmap; panelby Sex; "
        "reg x=Height y=Weight / group='my;grp'n attrid=myid; run;");
    EXPECT_TRUE(odd.messages.empty());
    EXPECT_EQ(odd.prototype,
              "ScatterPlot X='Height'n Y='Weight'n / primary=true Group=myid_MY_GRP;"
              "RegressionPlot X='Height'n Y='Weight'n / Group=myid_eval_sort__MY_GRP_n__RETAIN_ALL__ NAME=\"REG\""
              " LegendLabel=\"Regression\" Maxpoints=2;");
}

// Statements refused before the template is made: the step ends with the error alone.
struct RefusedCase {
    const char* name;
    std::string statements;
    std::vector<MessageId> messages;
};

class FitAndBoxRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(FitAndBoxRefused, EndTheStep) {
    const RefusedCase& c = GetParam();
    const Step step = runStep(c.statements);
    EXPECT_EQ(step.returnCode, 112);
    EXPECT_EQ(step.messages, c.messages);
    EXPECT_TRUE(step.whole.empty()) << step.whole;
}

const RefusedCase kRefusedCases[] = {
    {"BoxCategoryDiffersFromTheFirst", "vbox Weight / category=Name; vbox Height / category=Sex;", {{860, 75}}},
    {"CharacterBoxAnalysisVariable", "vbox Name;", {{860, 12}}},
    {"CharacterFitFrequency", "reg x=Height y=Weight / freq=Name;", {{860, 12}}},
    {"CharacterFitWeight", "loess x=Height y=Weight / weight=Name nomarkers;", {{860, 12}}},
    // A marker symbol is written bare, so it must be a name.
    {"MarkerSymbolNotAName", "reg x=Height y=Weight / markerattrs=(symbol='a b');", {{990, 27}}},
    {"BoxMarkerSymbolNotAName", "vbox Weight / meanattrs=(symbol='a;b');", {{990, 27}}},
};

INSTANTIATE_TEST_SUITE_P(Errors, FitAndBoxRefused, testing::ValuesIn(kRefusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace

namespace {

// A grouped fit whose groups hold one observation in a panel: the step still ends well, and the
// renderer notes the fit it cannot draw once for each panel's render.
TEST(FitAndBoxTemplates, OnePointGroupsAreNotedPerPanel) {
    const Step grouped =
        runWholeStep("proc qvpanel data=people; panelby Sex; reg x=Height y=Weight / group=Age; run;");
    EXPECT_EQ(grouped.returnCode, 0);
    EXPECT_EQ(grouped.fitNotes, 2);
    const Step plain = runWholeStep("proc qvpanel data=people; panelby Sex; reg x=Height y=Weight; run;");
    EXPECT_EQ(plain.returnCode, 0);
    EXPECT_EQ(plain.fitNotes, 0);
}

}  // namespace
