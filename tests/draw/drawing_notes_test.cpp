// Notes of the drawing at the statement that asked for what they name, and the numbers of axis
// tables that are worked out from the data shown as other statistics are.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"
#include "tests/draw/step_texts.h"

namespace {

namespace fs = std::filesystem;

std::vector<minihost::LoggedMessage> messagesOf(const std::string& program) {
    minihost::output::registerOutputClasses();
    std::vector<minihost::LoggedMessage> messages;
    draw_tests::runWithPictures("drawing_notes", program, [&](const auto& s) {
        EXPECT_EQ(s.returnCode, 0) << s.log;
        messages.insert(messages.end(), s.messages.begin(), s.messages.end());
    });
    return messages;
}

struct NoteCase {
    const char* name;
    const char* program;
    int number;  // of set 990
    int line, column;
    const char* names;  // a text the note holds
    bool once = true;   // once in the step (else once for each panel's render)
};

class NoteAtStatement : public testing::TestWithParam<NoteCase> {};

// The note is given at the statement that asked for the plot, not at the PROC line or at the
// program's first line; a bar note once in the step.
TEST_P(NoteAtStatement, OnceAtTheStatement) {
    const NoteCase& c = GetParam();
    std::vector<minihost::LoggedMessage> notes;
    for (const auto& m : messagesOf(c.program))
        if (m.set == 990 && m.number == c.number) notes.push_back(m);
    ASSERT_FALSE(notes.empty()) << c.program;
    if (c.once) {
        EXPECT_EQ(notes.size(), 1u) << c.program;
    }
    for (const auto& note : notes) {
        EXPECT_EQ(note.line, c.line) << note.text;
        EXPECT_EQ(note.column, c.column) << note.text;
        EXPECT_NE(note.text.find(c.names), std::string::npos) << note.text;
    }
}

const NoteCase kNoteCases[] = {
    {"BarsAtZeroOnLogAxis", "proc qvplot data=pairs;\n  vbar c / response=y;\n  yaxis type=log;\nrun;", 145, 2, 3,
     "statement VBAR"},
    {"BarParmsBelowZeroOnLogAxis",
     "proc qvplot data=pairs;\n  title 'Parameters';\n  hbarparm category=c response=lo;\n  xaxis type=log;\nrun;", 145, 3, 3,
     "statement HBARPARM"},
    {"PanelBarsAtZeroOnLogAxis", "proc qvpanel data=pairs;\n  panelby g;\n  vbar c / response=lo;\n  rowaxis type=log;\nrun;",
     145, 3, 3, "statement VBAR"},
    {"FitComputesNothing", "proc qvplot data=pairs;\n  scatter x=x y=y;\n  loess x=x y=y / smooth=0;\nrun;", 41, 3, 3,
     "SMOOTH=0"},
    {"PanelFitComputesNothing", "proc qvpanel data=pairs;\n  panelby g;\n  loess x=x y=y / smooth=0;\nrun;", 41, 3, 3,
     "SMOOTH=0", false},
};

INSTANTIATE_TEST_SUITE_P(Drawing, NoteAtStatement, testing::ValuesIn(kNoteCases),
                         [](const testing::TestParamInfo<NoteCase>& i) { return std::string(i.param.name); });

// Bars above zero on a log axis are drawn and named in no note.
TEST(NoteAtStatement, BarsAboveZeroOnLogAxisGiveNoNote) {
    for (const auto& m : messagesOf("proc qvplot data=pairs;\n  vbar c / response=x;\n  yaxis type=log;\nrun;"))
        EXPECT_FALSE(m.set == 990 && m.number == 145) << m.text;
}

// The texts of axis tables in a step's picture.
std::vector<std::string> tableTexts(const draw_tests::Step& step) {
    std::vector<std::string> out;
    for (const auto& [part, text] : step.texts)
        if (part.find("AXISTABLE") != std::string::npos && part.find("labels") == std::string::npos) out.push_back(text);
    return out;
}

// A mean worked out for an axis table, by the procedure or by the drawing, reads as other
// statistics do (four significant digits: 224.29 reads 224.3, as 458.0 beside it); sums and
// values as written keep their digits.
TEST(AxisTableNumbers, MeansReadAsStatistics) {
    struct Case {
        const char* program;
        std::vector<std::string> shown, notShown;
    };
    const Case cases[] = {
        {"proc qvplot data=tabmeans; vbar k / response=v; xaxistable v / stat=mean; run;", {"117.2", "2.75"}, {"117.22"}},
        {"proc qvpanel data=tabmeans; panelby p; scatter x=k y=v; colaxistable v / stat=mean; run;",
         {"224.3", "2", "10.15", "3.5"}, {"224.29"}},
        {"proc qvpanel data=tabmeans; panelby p; scatter x=k y=v; colaxistable v / stat=sum; run;", {"448.58", "4", "20.3", "7"}, {}},
        {"proc qvplot data=tabmeans; scatter x=k y=v; xaxistable v; run;", {"224.28", "224.3"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::vector<std::string> texts = tableTexts(draw_tests::runOne(c.program, "table_means"));
        for (const std::string& t : c.shown) EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
        for (const std::string& t : c.notShown) EXPECT_EQ(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    }
}

}  // namespace

namespace {

// labelHAlign= of a column of table values: its heading stands at the column's left edge, its
// middle or its right edge, in QVPANEL's columns beside the cells and QVPLOT's column cells.
TEST(AxisTableHeadings, LabelHAlignPlacesTheHeading) {
    const char* const steps[] = {
        "proc qvpanel data=pairs; panelby g; scatter x=y y=c; rowaxistable z / labelhalign=%s; run;",
        "proc qvplot data=pairs; scatter x=y y=c; yaxistable z / labelhalign=%s; run;",
    };
    for (const char* step : steps) {
        std::vector<double> at;  // the heading's anchor, and the side it is anchored by
        std::vector<minihost::output::draw::Anchor> anchors;
        for (const char* align : {"left", "center", "right"}) {
            char program[200];
            std::snprintf(program, sizeof program, step, align);
            SCOPED_TRACE(program);
            std::vector<std::pair<double, minihost::output::draw::Anchor>> headings;
            minihost::output::draw::setFigureObserver([&](const minihost::output::draw::Figure& f) {
                for (const auto& op : f.ops)
                    if (op.kind == minihost::output::draw::FigureOp::Text && op.part == "axis table labels" && op.text == "z")
                        headings.emplace_back(op.points[0].x, op.textStyle.anchor);
            });
            messagesOf(program);
            minihost::output::draw::setFigureObserver({});
            ASSERT_FALSE(headings.empty());
            at.push_back(headings[0].first);
            anchors.push_back(headings[0].second);
        }
        EXPECT_LT(at[0], at[1]);
        EXPECT_LT(at[1], at[2]);
        EXPECT_EQ(anchors[0], minihost::output::draw::Anchor::Start);
        EXPECT_EQ(anchors[1], minihost::output::draw::Anchor::Middle);
        EXPECT_EQ(anchors[2], minihost::output::draw::Anchor::End);
    }
}

}  // namespace

namespace {

// AUTOOUTLINE: a legend's fill swatches are outlined as the bars they stand for are; without it
// every fill swatch is outlined.
TEST(LegendSwatches, AutoOutlineFollowsTheBars) {
    struct Case {
        const char* program;
        bool outlined;
    };
    const Case cases[] = {
        {"proc qvplot data=pairs; vbar g / response=y group=c nooutline name='s'; discretelegend 's'; run;", true},
        {"proc qvplot data=pairs; vbar g / response=y group=c nooutline name='s'; discretelegend 's' / autooutline; run;", false},
        {"proc qvplot data=pairs; vbar g / response=y group=c name='s'; discretelegend 's' / autooutline; run;", true},
        {"proc qvpanel data=pairs; panelby g; vbar c / response=y group=c nooutline name='s'; keylegend 's' / autooutline; run;",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::vector<bool> strokes;
        minihost::output::draw::setFigureObserver([&](const minihost::output::draw::Figure& f) {
            for (const auto& op : f.ops)
                if (op.kind == minihost::output::draw::FigureOp::Rect && op.part == "legend" && op.paint.fill)
                    strokes.push_back(op.paint.stroke);
        });
        messagesOf(c.program);
        minihost::output::draw::setFigureObserver({});
        ASSERT_FALSE(strokes.empty());
        for (bool s : strokes) EXPECT_EQ(s, c.outlined);
    }
}

}  // namespace

namespace {

// Every note about a statement names it as the user wrote it (LOESS, not the LoessPlot the
// procedure wrote for it), at that statement, in both procedures; a statement the procedure
// wrote on its own (an automatic legend) keeps its own name. The notes of a step, each once, in
// the order first logged.
struct UserWordsCase {
    const char* name;
    const char* program;
    std::vector<std::string> notes;  // "990/N line:column text"
};

class NotesNameTheUsersStatement : public testing::TestWithParam<UserWordsCase> {};

TEST_P(NotesNameTheUsersStatement, AsWritten) {
    const UserWordsCase& c = GetParam();
    std::vector<std::string> notes;
    for (const auto& m : messagesOf(c.program)) {
        if (m.set != 990 || m.number == 1) continue;
        const std::string line = "990/" + std::to_string(m.number) + " " + std::to_string(m.line) + ":" +
                                 std::to_string(m.column) + " " + m.text;
        if (std::find(notes.begin(), notes.end(), line) == notes.end()) notes.push_back(line);
    }
    EXPECT_EQ(notes, c.notes);
}

const UserWordsCase kUserWordsCases[] = {
    // Labels of a scale other than the bins' (counts over percentages) are drawn as those of
    // the bins' scale are: nothing to note.
    {"HistogramCountLabelsOnAPercentScale", "proc qvplot data=pairs;\n  title 'Bins';\n  histogram x / datalabel=count;\nrun;", {}},
    {"PanelHistogramCountLabelsOnAPercentScale", "proc qvpanel data=pairs;\n  panelby g;\n  histogram x / datalabel=count;\nrun;", {}},
    {"HistogramLabelsOfItsScale", "proc qvplot data=pairs;\n  histogram x / datalabel=percent;\n  histogram y / datalabel;\nrun;", {}},
    {"LoessOverOneValue", "proc qvplot data=single;\n  loess x=x y=y;\nrun;",
     {"990/41 2:3 Render: the fit of statement LOESS is not drawn: a local fit needs 2 distinct X values and the data have 1."}},
    {"PanelLoessWithItsLegend", "proc qvpanel data=single;\n  panelby x;\n  loess x=x y=y / name='f';\n  keylegend 'f';\nrun;",
     {"990/41 3:3 Render: the fit of statement LOESS is not drawn: a local fit needs 2 distinct X values and the data have 1.",
      "990/61 4:3 Drawing: statement KEYLEGEND is not drawn: the plots it names draw nothing."}},
    {"PanelLoessWithTheAutomaticLegend", "proc qvpanel data=single;\n  panelby x;\n  loess x=x y=y;\nrun;",
     {"990/41 3:3 Render: the fit of statement LOESS is not drawn: a local fit needs 2 distinct X values and the data have 1.",
      "990/61 1:1 Drawing: statement DiscreteLegend is not drawn: the plots it names draw nothing."}},
    {"RegressionOverOneValue", "proc qvplot data=single;\n  reg x=x y=y / clm;\nrun;",
     {"990/41 2:3 Render: the fit of statement REG is not drawn: a polynomial of degree 1 needs 2 distinct X values and the data have 1."}},
    {"PanelSplineSmoothNegative", "proc qvpanel data=pairs;\n  panelby g;\n  pbspline x=x y=y / smooth=-1 nolegfit;\nrun;",
     {"990/41 3:3 Render: the fit of statement PBSPLINE is not drawn: SMOOTH=-1 is negative.",
      "990/61 3:3 Drawing: statement PBSPLINE is not drawn: its computed values are missing."}},
    {"EllipseOverOneObservation", "proc qvplot data=single;\n  ellipse x=x y=y;\nrun;",
     {"990/70 2:3 Render: statement ELLIPSE computes no values: an ellipse needs 3 observations and the data have 1."}},
    {"PanelEllipseOverOneObservation", "proc qvpanel data=single;\n  panelby x;\n  scatter x=x y=y;\n  ellipse x=x y=y;\nrun;",
     {"990/70 4:3 Render: statement ELLIPSE computes no values: an ellipse needs 3 observations and the data have 1."}},
    {"ClusterOverNumbers", "proc qvplot data=pairs;\n  scatter x=x y=y / group=g groupdisplay=cluster;\nrun;",
     {"990/72 2:3 Drawing: GROUPDISPLAY=CLUSTER of statement SCATTER sets groups side by side along categories only; over "
      "numeric X and Y values its groups are overlaid."}},
    {"PanelClusterOverNumbers", "proc qvpanel data=pairs;\n  panelby g;\n  series x=x y=y / group=c groupdisplay=cluster;\nrun;",
     {"990/72 3:3 Drawing: GROUPDISPLAY=CLUSTER of statement SERIES sets groups side by side along categories only; over "
      "numeric X and Y values its groups are overlaid."}},
    {"HistogramPastTheBinLimit", "options binlimit=5;\nproc qvplot data=pairs;\n  histogram y / nbins=50;\nrun;",
     {"990/117 3:3 Render: NBINS=50 of statement HISTOGRAM puts the data in 50 bins; the output's bin limit (OPTIONS "
      "BINLIMIT=) gives them 5 bins over the range of the data."}},
};

INSTANTIATE_TEST_SUITE_P(Drawing, NotesNameTheUsersStatement, testing::ValuesIn(kUserWordsCases),
                         [](const testing::TestParamInfo<UserWordsCase>& i) { return std::string(i.param.name); });

}  // namespace
