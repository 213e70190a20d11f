// Hostile values end to end through both procedures: numbers too long for their short fields,
// NOCLIP reference values, axis-table groups in summary data, counts at the int32 limit, a
// PANELBY class missing everywhere and plot names of tens of thousands of characters. Each
// program gives its return code, messages, template text and graph records.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "panel/qvpanl_entry.h"
#include "plot/qvplot_entry.h"

namespace {

using minihost::RunResult;
using minihost::StepResult;
using nlohmann::json;
using MessageId = std::pair<int, int>;

RunResult runProgram(const std::string& program) {
    minihost::output::registerOutputClasses();
    minihost::Runner runner;
    runner.registerModule("QVPLOT", &qvplot::mcn_main);
    runner.registerModule("QVPANEL", &qvpanel::mcn_main);
    runner.setData(HOSTILE_E2E_DATA);
    runner.setClock("2024-05-01T10:00:00");
    return runner.run(program);
}

// The messages of a step without the step's end (990/1) and the notes on what its pictures
// leave out (990/60, 990/61: the drawing tests hold them); a note of objects the host had to
// free (990/16) stays in, so that no case here leaves any.
std::vector<MessageId> ids(const StepResult& step) {
    std::vector<MessageId> result;
    for (const auto& m : step.messages)
        if (m.set != 990 || (m.number != 1 && m.number != 60 && m.number != 61)) result.emplace_back(m.set, m.number);
    return result;
}

// Runs a program of one step.
StepResult runStep(const std::string& program) {
    RunResult result = runProgram(program);
    if (result.steps.size() != 1u) {
        ADD_FAILURE() << "expected one step: " << result.log;
        return {};
    }
    return result.steps[0];
}

std::string replaced(std::string text, const std::string& mark, const std::string& by) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
    return text;
}

// The value of a named dynamic of a graph record, null when the record has none.
json dynamicValue(const std::string& record, const std::string& name) {
    const json parsed = json::parse(record);
    for (const json& d : parsed["dynamics"])
        if (d["name"] == name) return d["value"];
    return nullptr;
}

std::vector<std::string> columnNames(const std::string& record) {
    std::vector<std::string> names;
    const json parsed = json::parse(record);
    for (const json& c : parsed["data"]["columns"]) names.push_back(c["name"]);
    return names;
}

// ---- numbers in short fields ----

// Every number written into a short field: the program holds V where the value goes, the
// expected template text T where its text goes. A field of 8 characters shortens the text to
// fewer digits; QVPLOT's FRINGE height and marker outline thickness have full fields, which
// hold every digit the value needs.
TEST(NumberFields, AreShortenedNeverCut) {
    const char* values[] = {"1234567", "-1234567", "12345678", "1.23456e-05"};
    const char* shortTexts[] = {"1.23e+06", "-1.2e+06", "1.23e+07", "1.23e-05"};
    const char* fullTexts[] = {"1.234567e+06", "-1.234567e+06", "1.2345678e+07", "1.23456e-05"};
    struct Field {
        const char* name;
        std::string program;
        std::string expected;
        bool shortField;
        bool integer;     // the option takes integers only
        bool nonNegative;  // the option takes no negative number
    } fields[] = {
        {"PanelSpacing", "proc qvpanel data=people; panelby Sex / spacing=V; scatter x=Height y=Weight; run;",
         " rowgutter=T columngutter=T", true, true, false},
        {"PanelFringeHeight", "proc qvpanel data=people; panelby Sex; fringe Height / height=V; run;",
         "FringePlot Height / LegendLabel=\"Height\" NAME=\"FRINGE\" FringeHeight=T;", true, false, false},
        {"PlotFringeHeight", "proc qvplot data=people; fringe Height / height=V; run;", " FringeHeight=T", false, false,
         false},
        {"PanelRefLineThickness",
         "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; refline 60 / lineattrs=(thickness=V); run;",
         "ReferenceLine y=60 / clip=true Lineattrs=( Thickness=T);", true, false, false},
        {"PlotRefLineThickness",
         "proc qvplot data=people; scatter x=Height y=Weight; refline 60 / lineattrs=(thickness=V); run;",
         "ReferenceLine y=60 / clip=true Lineattrs=( Thickness=T);", true, false, false},
        {"PanelMarkerOutlineThickness",
         "proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight / filledoutlinedmarkers "
         "markeroutlineattrs=(thickness=V); run;",
         " MarkerOutlineattrs=( Thickness=T)", true, false, false},
        {"PlotMarkerOutlineThickness",
         "proc qvplot data=people; scatter x=Height y=Weight / filledoutlinedmarkers markeroutlineattrs=(thickness=V); "
         "run;",
         " MarkerOutlineattrs=( Thickness=T)", false, false, false},
        {"PanelFitMarkerOutlineThickness",
         "proc qvpanel data=people; panelby Sex; reg x=Height y=Weight / filledoutlinedmarkers "
         "markeroutlineattrs=(thickness=V); run;",
         " MarkerOutlineattrs=( Thickness=T)", true, false, false},
        {"PlotFitMarkerOutlineThickness",
         "proc qvplot data=people; reg x=Height y=Weight / filledoutlinedmarkers markeroutlineattrs=(thickness=V); run;",
         " MarkerOutlineattrs=( Thickness=T)", false, false, false},
        {"PanelBandOutlineThickness",
         "proc qvpanel data=people; panelby Sex; reg x=Height y=Weight / clm clmattrs=(clmlineattrs=(thickness=V)); run;",
         " outlineattrs= ( thickness=T)", true, false, false},
        {"PlotBandOutlineThickness",
         "proc qvplot data=people; reg x=Height y=Weight / clm clmattrs=(clmlineattrs=(thickness=V)); run;",
         " outlineattrs= ( thickness=T)", true, false, false},
        {"PlotTitleHeight", "title height=V 'T'; proc qvplot data=people; scatter x=Height y=Weight; run; title;",
         "EntryTitle \"T\" / textattrs=( size=T);", true, false, true},
        {"PanelTitleHeight",
         "title height=V 'T'; proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; run; title;",
         "EntryTitle \"T\" / textattrs=( size=T);", true, false, true},
        {"PlotTitleLineSpace", "title2 lspace=V 'U'; proc qvplot data=people; scatter x=Height y=Weight; run; title;",
         "EntryTitle \"U\" / textattrs=(size=GraphLabelText:fontsize) pad=(top=T);", true, false, true},
        {"PanelTitleLineSpace",
         "title2 lspace=V 'U'; proc qvpanel data=people; panelby Sex; scatter x=Height y=Weight; run; title;",
         "EntryTitle \"U\" / textattrs=(size=GraphLabelText:fontsize) pad=(top=T);", true, false, true},
    };
    for (const Field& f : fields) {
        for (int v = 0; v < 4; ++v) {
            if ((f.integer && v == 3) || (f.nonNegative && v == 1)) continue;
            RunResult result = runProgram(replaced(f.program, "V", values[v]));
            ASSERT_EQ(result.steps.size(), 1u) << f.name << " " << values[v] << "\n" << result.log;
            const StepResult& step = result.steps[0];
            EXPECT_EQ(step.returnCode, 0) << f.name << " " << values[v] << "\n" << step.log;
            EXPECT_EQ(ids(step), std::vector<MessageId>{}) << f.name << " " << values[v] << "\n" << step.log;
            ASSERT_EQ(step.templates.size(), 1u) << f.name << " " << values[v];
            const std::string expected = replaced(f.expected, "=T", std::string("=") + (f.shortField ? shortTexts[v] : fullTexts[v]));
            EXPECT_NE(step.templates[0].find(expected), std::string::npos)
                << f.name << " " << values[v] << ": " << expected << "\n" << step.templates[0];
            EXPECT_FALSE(step.renders.empty()) << f.name << " " << values[v];
        }
    }
}

// ---- NOCLIP reference values ----

// QVPLOT's uniform BY axes: a value on X widens the X range written into the template, values
// on X2 widen X2 only, and an axis without data gets no range from reference values alone.
TEST(NoClipReferenceValues, WidenTheDataRangeOfTheirOwnAxis) {
    struct Case {
        const char* statements;
        std::vector<std::string> axisOptions;  // in the template, in order
        std::string absent;
    } cases[] = {
        {"refline 50 / axis=x noclip; refline 1 2 / axis=x2 noclip;",
         {"xaxisopts=( type=linear linearopts=( viewmin=50.000000 viewmax=69.000000))",
          "yaxisopts=( type=linear linearopts=( viewmin=83.000000 viewmax=112.500000))"},
         "x2axisopts"},
        {"scatter x=Age y=Weight / x2axis; refline 1 2 / axis=x2 noclip; dropline x=5 y=200 / x2axis noclip;",
         {"xaxisopts=( type=linear linearopts=( viewmin=56.500000 viewmax=69.000000))",
          "yaxisopts=( type=linear linearopts=( viewmin=83.000000 viewmax=200.000000))",
          "x2axisopts=( type=linear linearopts=( viewmin=1.000000 viewmax=14.000000))"},
         "viewmin=1.000000 viewmax=69"},
    };
    for (const Case& c : cases) {
        const StepResult step = runStep(std::string("proc qvplot data=people uniform=all; by Sex; "
                                                    "scatter x=Height y=Weight; ") +
                                        c.statements + " run;");
        ASSERT_EQ(step.returnCode, 0) << step.log;
        EXPECT_EQ(ids(step), std::vector<MessageId>{}) << step.log;
        ASSERT_EQ(step.templates.size(), 1u);
        size_t from = 0;
        for (const std::string& options : c.axisOptions) {
            const size_t at = step.templates[0].find(options, from);
            EXPECT_NE(at, std::string::npos) << c.statements << ": " << options << "\n" << step.templates[0];
            if (at != std::string::npos) from = at;
        }
        EXPECT_EQ(step.templates[0].find(c.absent), std::string::npos) << c.statements;
        EXPECT_EQ(step.renders.size(), 2u);
    }
}

// ---- axis-table colour and text groups ----

// The group variable of an axis table in a summarised chart is a column of the data the table
// reads, so the render draws the table instead of skipping it (990/11).
TEST(AxisTableGroups, AreCarriedIntoTheSummaryData) {
    struct Case {
        const char* name;
        std::string program;
        std::string table;
        std::vector<std::string> columns;
    } cases[] = {
        {"PanelColourGroup",
         "proc qvpanel data=sales; panelby Region; vbar Quarter / response=Sales; colaxistable Cost / colorgroup=Product; "
         "run;",
         "AxisTable VALUE=_Sum2_Cost_ X=Quarter / labelPosition=min colorGroup=Product Display=(Label)",
         {"Region", "Quarter", "_Sum1_Sales_", "_Sum2_Cost_", "Product"}},
        {"PanelTextGroup",
         "proc qvpanel data=sales dattrmap=attrs; panelby Region; vbar Quarter / response=Sales; "
         "colaxistable Cost / textgroup=Product attrid=P; run;",
         "AxisTable VALUE=_Sum2_Cost_ X=Quarter / labelPosition=min textGroup=P_PRODUCT Display=(Label)",
         {"Region", "Quarter", "_Sum1_Sales_", "_Sum2_Cost_", "Product"}},
        {"PlotColourGroup",
         "proc qvplot data=sales; vbar Quarter / response=Sales; xaxistable Cost / colorgroup=Product; run;",
         "AxisTable VALUE=_Sum2_Cost_ X=Quarter / labelPosition=min colorGroup=Product Display=(Label)",
         {"Quarter", "_Sum1_Sales_", "_Sum2_Cost_", "Product"}},
        {"PlotTextGroup",
         "proc qvplot data=sales dattrmap=attrs; vbar Quarter / response=Sales; xaxistable Cost / textgroup=Product "
         "attrid=P; run;",
         "AxisTable VALUE=_Sum2_Cost_ X=Quarter / labelPosition=min textGroup=P_PRODUCT Display=(Label)",
         {"Quarter", "_Sum1_Sales_", "_Sum2_Cost_", "Product"}},
    };
    for (const Case& c : cases) {
        const StepResult step = runStep(c.program);
        ASSERT_EQ(step.returnCode, 0) << c.name << "\n" << step.log;
        EXPECT_EQ(ids(step), std::vector<MessageId>{}) << c.name << "\n" << step.log;
        ASSERT_EQ(step.templates.size(), 1u) << c.name;
        EXPECT_NE(step.templates[0].find(c.table), std::string::npos) << c.name << "\n" << step.templates[0];
        ASSERT_FALSE(step.renders.empty()) << c.name;
        EXPECT_EQ(columnNames(step.renders[0]), c.columns) << c.name;
    }
}

// ---- counts at the int32 limit ----

// COLUMNS= and ROWS= (also with ONEPANEL) lie between 1 and the output cell limit, PCTNDEC=
// between 0 and 31: a larger value ends the step with 990/40 naming the option and its range.
TEST(OptionRanges, RefuseCountsBeyondWhatTheyCanMean) {
    struct Case {
        const char* name;
        std::string program;
        int returnCode;
        std::vector<MessageId> messages;
        std::string text;  // in the log
    } cases[] = {
        {"Columns", "proc qvpanel data=people; panelby Sex / columns=2147483647; scatter x=Height y=Weight; run;", 112,
         {{990, 40}}, "The value 2147483647 of option COLUMNS= is out of range: it must lie between 1 and 10000."},
        {"Rows", "proc qvpanel data=people; panelby Sex / rows=2147483647 columns=2; scatter x=Height y=Weight; run;", 112,
         {{990, 40}}, "The value 2147483647 of option ROWS= is out of range: it must lie between 1 and 10000."},
        {"OnePanelColumns",
         "proc qvpanel data=people; panelby Sex / onepanel columns=2147483647; scatter x=Height y=Weight; run;", 112,
         {{990, 40}}, "option COLUMNS= is out of range"},
        {"LimitFollowsCellLimit",
         "options celllimit=20; proc qvpanel data=people; panelby Sex / columns=21; scatter x=Height y=Weight; run;", 112,
         {{990, 40}}, "The value 21 of option COLUMNS= is out of range: it must lie between 1 and 20."},
        // A page that large is drawn at most 8000 pixels a side, and says so.
        {"CountsAtTheLimit",
         "proc qvpanel data=people; panelby Sex / rows=10000 columns=10000; scatter x=Height y=Weight; run;", 0,
         {{990, 48}}, "enlarged to 8000 by 8000 pixels"},
        {"OnePanelAtTheLimit",
         "proc qvpanel data=people; panelby Sex / onepanel columns=10000; scatter x=Height y=Weight; run;", 0,
         {{990, 48}}, "enlarged to 8000 by 480 pixels"},
        {"PanelPercentDecimals", "proc qvpanel data=people pctndec=2147483647; panelby Sex; vbar Age / stat=pct; run;",
         112, {{860, 50}, {990, 40}},
         "The value 2147483647 of option PCTNDEC= is out of range: it must lie between 0 and 31."},
        {"PlotPercentDecimals", "proc qvplot data=people pctndec=2147483647; vbar Age / stat=pct; run;", 112,
         {{854, 45}, {990, 40}}, "The value 2147483647 of option PCTNDEC= is out of range: it must lie between 0 and 31."},
        {"PercentDecimalsAtTheLimit", "proc qvplot data=people pctndec=31; vbar Age / stat=pct; run;", 0, {{854, 45}},
         "ended with return code 0"},
        {"NegativePercentDecimalsAreIgnored", "proc qvpanel data=people pctndec=-2147483647; panelby Sex; vbar Age / "
         "stat=pct; run;", 0, {{860, 50}}, "ended with return code 0"},
    };
    for (const Case& c : cases) {
        RunResult result = runProgram(c.program);
        ASSERT_EQ(result.steps.size(), 1u) << c.name << "\n" << result.log;
        const StepResult& step = result.steps[0];
        EXPECT_EQ(step.returnCode, c.returnCode) << c.name << "\n" << step.log;
        EXPECT_EQ(ids(step), c.messages) << c.name << "\n" << step.log;
        EXPECT_NE(step.log.find(c.text), std::string::npos) << c.name << "\n" << step.log;
        EXPECT_EQ(step.renders.empty(), c.returnCode != 0) << c.name;
    }
}

// ---- a PANELBY class missing in every row ----

// Without MISSING, rows whose class value is missing have no panel: a step where every row is
// such says why nothing is drawn (990/50) and draws nothing; a BY group where every row is such
// says so for the group (860/46) and the other groups are drawn, on every render path.
TEST(MissingPanelClasses, SayWhyNothingIsDrawn) {
    struct Case {
        const char* name;
        std::string program;
        std::vector<MessageId> messages;
        size_t renders;
    } cases[] = {
        {"Raw", "proc qvpanel data=allmissing; panelby Class; scatter x=Height y=Weight; run;",
         {{990, 50}}, 0},
        {"Summarised", "proc qvpanel data=allmissing; panelby Class; vbar Height / response=Weight; run;",
         {{860, 50}, {990, 50}}, 0},
        {"Fit", "proc qvpanel data=allmissing; panelby Class; reg x=Height y=Weight; run;", {{990, 50}}, 0},
        {"MissingIsAClass",
         "proc qvpanel data=allmissing; panelby Class / missing; scatter x=Height y=Weight; run;", {}, 1},
        {"ByRaw", "proc qvpanel data=noclass; by Grp; panelby Class; scatter x=Height y=Weight; run;", {{860, 46}}, 1},
        {"BySummarised", "proc qvpanel data=noclass; by Grp; panelby Class; vbar Class / response=Weight; run;",
         {{860, 46}}, 1},
        {"ByFit", "proc qvpanel data=noclass; by Grp; panelby Class; reg x=Height y=Weight; run;", {{860, 46}}, 1},
        {"ByHistogram", "proc qvpanel data=noclass; by Grp; panelby Class; histogram Weight; run;", {{860, 46}}, 1},
        {"ByBox", "proc qvpanel data=noclass; by Grp; panelby Class; vbox Weight; run;", {{860, 46}}, 1},
    };
    for (const Case& c : cases) {
        const StepResult step = runStep(c.program);
        EXPECT_EQ(step.returnCode, 0) << c.name << "\n" << step.log;
        EXPECT_EQ(ids(step), c.messages) << c.name << "\n" << step.log;
        EXPECT_EQ(step.renders.size(), c.renders) << c.name << "\n" << step.log;
        if (c.messages == std::vector<MessageId>{{860, 46}}) {
            EXPECT_NE(step.log.find("Nothing to draw for the BY group Grp=B."), std::string::npos) << c.name;
            ASSERT_EQ(step.renders.size(), 1u) << c.name;
            EXPECT_EQ(dynamicValue(step.renders[0], "__byline__"), "Grp=A") << c.name;
        }
    }
}

// ---- long plot names ----

// A NAME= of tens of thousands of characters names the computed columns of a plot whose
// statistics are computed; both procedures draw those plots.
TEST(LongPlotNames, NameComputedDataPlots) {
    for (const size_t length : {size_t{32754}, size_t{40000}}) {
        const std::string name(length, 'N');
        const std::string programs[] = {
            "proc qvpanel data=people; panelby Sex; reg x=Height y=Weight / clm name='" + name + "'; run;",
            "proc qvpanel data=people; panelby Sex; histogram Weight / name='" + name + "'; density Weight / name='" +
                name + "D'; run;",
            "proc qvpanel data=people; panelby Sex; vbox Weight / name='" + name + "'; run;",
            "proc qvplot data=people; reg x=Height y=Weight / name='" + name + "'; run;",
        };
        for (const std::string& program : programs) {
            const StepResult step = runStep(program);
            EXPECT_EQ(step.returnCode, 0) << length << " " << program.substr(0, 60) << "\n" << step.log.substr(0, 2000);
            EXPECT_EQ(ids(step), std::vector<MessageId>{}) << length << " " << program.substr(0, 60);
            EXPECT_EQ(step.renders.size(), 1u) << length << " " << program.substr(0, 60);
        }
    }
}

}  // namespace
