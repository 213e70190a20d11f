// Insets, axis-table labels, annotations and clustered high-low bars where and what their
// statements ask, in both procedures: an inset at a side stands at the middle of that side, an
// inset of variables names them by their labels, a Y axis table's column is headed by its
// LABEL=, a text placed in wall percent stands in the plot areas (never on the legend), a shape
// placed on a secondary axis is placed by that axis (or left out with a note, never placed by
// the primary one), and a high-low plot's groups stand side by side with GROUPDISPLAY=CLUSTER.
// Each case a program run end to end; it names the texts no message may hold, those one must
// hold, and what its figures show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "minihost/output/draw/base/draw_box.h"
#include "minihost/output/draw/layers/line_geometry.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"
#include "tests/draw/figure_check.h"

namespace {

namespace draw = minihost::output::draw;

// What a figure shows, as much as the cases look at.
struct Shown {
    std::vector<draw::FigureOp> ops;
    std::vector<draw::FigureAudit::Area> areas;
    std::vector<draw::FigureAudit::Axis> axes;
    std::vector<std::string> faults;  // of the text check
    std::vector<std::pair<std::string, double>> uprights;  // the x of each upright line, by part

    // The text ops of a part (its name's beginning) that write `text`.
    std::vector<const draw::FigureOp*> texts(const std::string& part, const std::string& text) const {
        std::vector<const draw::FigureOp*> out;
        for (const draw::FigureOp& op : ops)
            if (op.kind == draw::FigureOp::Text && op.part.rfind(part, 0) == 0 && op.text == text) out.push_back(&op);
        return out;
    }
    // The box of a text op.
    static draw::TextBox box(const draw::FigureOp& op) { return draw::textBox(op.points[0].x, op.points[0].y, op.text, op.textStyle); }
    // The box the plot areas of the figure fill together.
    draw::drawer::Box plotAreas() const {
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (const auto& a : areas) {
            x0 = std::min(x0, a.x), y0 = std::min(y0, a.y);
            x1 = std::max(x1, a.x + a.w), y1 = std::max(y1, a.y + a.h);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    const draw::FigureAudit::Axis* axis(const std::string& name) const {
        for (const auto& a : axes)
            if (a.name == name) return &a;
        return nullptr;
    }
};

using Steps = std::vector<std::vector<Shown>>;  // the figures of each step

struct Case {
    const char* name;
    const char* program;
    std::vector<const char*> never;   // no message of the run holds these texts
    std::vector<const char*> logged;  // a message of the run holds each of these
    std::function<void(const Steps&)> shows;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

double middleX(const draw::TextBox& b) { return b.x + b.w / 2; }
double middleY(const draw::TextBox& b) { return b.y + b.h / 2; }

// The one text of `part` writing `text` in the figure, its box.
draw::TextBox onlyText(const Shown& f, const std::string& part, const std::string& text) {
    const auto found = f.texts(part, text);
    EXPECT_EQ(found.size(), 1u) << part << " \"" << text << "\"";
    return found.empty() ? draw::TextBox{} : Shown::box(*found.front());
}

// The x of each upright line of a plot (a high-low plot's segments), in drawing order.
std::vector<double> uprightLines(const Shown& f, const std::string& part) {
    std::vector<double> xs;
    for (const auto& [p, x] : f.uprights)
        if (p == part) xs.push_back(x);
    return xs;
}

// The upright lines of a figure: line and path ops of two points, and the paths of its line
// layers.
std::vector<std::pair<std::string, double>> uprightsOf(const draw::Figure& f, const draw::FigureOps& ops) {
    std::vector<std::pair<std::string, double>> out;
    const auto take = [&](const std::string& part, const std::vector<draw::Point>& pts) {
        if (pts.size() == 2 && std::abs(pts[0].x - pts[1].x) < 0.01 && std::abs(pts[0].y - pts[1].y) > 0.5)
            out.push_back({part, pts[0].x});
    };
    for (const draw::FigureOp& op : ops) {
        if (op.kind == draw::FigureOp::Line || op.kind == draw::FigureOp::Path)
            take(op.part, std::vector<draw::Point>(op.points.begin(), op.points.end()));
        if (op.kind == draw::FigureOp::Lines && op.layer < f.lineLayers.size())
            draw::forEachLinePath(f.lineLayers[op.layer], [&](std::size_t, const std::vector<draw::Point>& pts) { take(op.part, pts); });
    }
    return out;
}

std::size_t distinct(std::vector<double> xs) {
    std::sort(xs.begin(), xs.end());
    return static_cast<std::size_t>(std::unique(xs.begin(), xs.end(), [](double a, double b) { return std::abs(a - b) < 0.5; }) - xs.begin());
}

const Case kCases[] = {
    // INSET POSITION=TOP, RIGHT, BOTTOM, LEFT: at the middle of their side, none over another.
    {"PlotInsetsAtTheMiddleOfTheirSides",
     "proc qvplot data=insetxy; scatter x=X y=Y; inset 'TOP' / position=top border; inset 'RIGHT' / position=right border;"
     " inset 'BOTTOM' / position=bottom border; inset 'LEFT' / position=left border; run;\n",
     {"990/73", "is not drawn"},
     {},
     [](const Steps& steps) {
         ASSERT_EQ(steps.size(), 1u);
         ASSERT_EQ(steps[0].size(), 1u);
         const Shown& f = steps[0][0];
         const draw::drawer::Box p = f.plotAreas();
         const auto top = onlyText(f, "inset", "TOP"), right = onlyText(f, "inset", "RIGHT");
         const auto bottom = onlyText(f, "inset", "BOTTOM"), left = onlyText(f, "inset", "LEFT");
         EXPECT_NEAR(middleX(top), p.x + p.w / 2, 2);
         EXPECT_LT(top.y, p.y + p.h / 4);
         EXPECT_NEAR(middleX(bottom), p.x + p.w / 2, 2);
         EXPECT_GT(bottom.y, p.y + p.h * 3 / 4);
         EXPECT_NEAR(middleY(left), p.y + p.h / 2, 3);
         EXPECT_LT(left.x, p.x + p.w / 4);
         EXPECT_NEAR(middleY(right), p.y + p.h / 2, 3);
         EXPECT_GT(right.x, p.x + p.w * 3 / 4);
         EXPECT_TRUE(f.faults.empty()) << f.faults.front();
     }},
    // The same sides in a panel's cells.
    {"PanelInsetsAtTheMiddleOfTheirSides",
     "proc qvpanel data=legendframes; panelby G / columns=2 rows=1; scatter x=X y=Y; inset G / position=left; run;\n"
     "proc qvpanel data=legendframes; panelby G / columns=2 rows=1; scatter x=X y=Y; inset G / position=bottom nolabel; run;\n",
     {"990/73", "is not drawn"},
     {},
     [](const Steps& steps) {
         ASSERT_EQ(steps.size(), 2u);
         ASSERT_EQ(steps[0].size(), 1u);
         ASSERT_EQ(steps[1].size(), 1u);
         for (const auto& a : steps[0][0].areas) {
             const auto in = std::count_if(steps[0][0].ops.begin(), steps[0][0].ops.end(), [&](const draw::FigureOp& op) {
                 if (op.kind != draw::FigureOp::Text || op.part != "inset") return false;
                 const auto b = Shown::box(op);
                 return b.x >= a.x && b.x + b.w <= a.x + a.w && std::abs(middleY(b) - (a.y + a.h / 2)) < 3 && b.x < a.x + a.w / 4;
             });
             EXPECT_EQ(in, 1) << "one inset line at the middle of the left side of each cell";
         }
         for (const char* g : {"a", "b"}) {
             const auto b = onlyText(steps[1][0], "inset", g);
             const bool centred = std::any_of(steps[1][0].areas.begin(), steps[1][0].areas.end(), [&](const auto& a) {
                 return std::abs(middleX(b) - (a.x + a.w / 2)) < 2 && b.y > a.y + a.h * 3 / 4;
             });
             EXPECT_TRUE(centred) << g;
         }
     }},
    // Two insets asked for the same corner overprint: the note says the texts have no room.
    {"PlotInsetsOverOneAnotherAreNoted",
     "proc qvplot data=insetxy; scatter x=X y=Y; inset 'First inset' / position=topleft; inset 'Second inset' / position=topleft; run;\n",
     {},
     {"990/73"},
     {}},
    // A QVPANEL inset of variables names each by its label; NOLABEL shows the values alone.
    {"PanelInsetNamesVariablesByTheirLabels",
     "proc qvpanel data=insethotels; panelby city / columns=2 rows=1; scatter x=occ y=adr; inset city cityavg / position=bottomright; run;\n"
     "proc qvpanel data=insethotels; panelby city / columns=2 rows=1; scatter x=occ y=adr; inset city cityavg / position=bottomright nolabel; run;\n",
     {"cityavg =", "city ="},
     {},
     [](const Steps& steps) {
         ASSERT_EQ(steps.size(), 2u);
         ASSERT_EQ(steps[0].size(), 1u);
         ASSERT_EQ(steps[1].size(), 1u);
         EXPECT_EQ(steps[0][0].texts("inset", "City = Kraków").size(), 1u);
         EXPECT_EQ(steps[0][0].texts("inset", "City mean rate = $268.68").size(), 1u);
         EXPECT_EQ(steps[0][0].texts("inset", "cityavg = $268.68").size(), 0u);
         EXPECT_EQ(steps[1][0].texts("inset", "Kraków").size(), 1u);
         EXPECT_EQ(steps[1][0].texts("inset", "$268.68").size(), 1u);
     }},
    // YAXISTABLE LABEL= heads its column as XAXISTABLE LABEL= heads its row; the variable's
    // label heads neither.
    {"AxisTableLabelHeadsTheColumn",
     "proc qvplot data=tablelabel; hbar Cat / response=V stat=mean; yaxistable V / stat=mean label='Mean';"
     " yaxistable V / stat=freq label='N'; run;\n"
     "proc qvplot data=tablelabel; vbar Cat / response=V stat=mean; xaxistable V / stat=mean label='Mean';"
     " xaxistable V / stat=freq label='N'; run;\n",
     {"LABEL="},
     {},
     [](const Steps& steps) {
         ASSERT_EQ(steps.size(), 2u);
         for (const auto& step : steps) {
             ASSERT_EQ(step.size(), 1u);
             EXPECT_EQ(step[0].texts("axis table labels", "Mean").size(), 1u);
             EXPECT_EQ(step[0].texts("axis table labels", "N").size(), 1u);
             EXPECT_EQ(step[0].texts("axis table labels", "Sales volume").size(), 0u);
         }
     }},
    {"PanelAxisTableLabelHeadsTheColumn",
     "proc qvpanel data=tablelabel; panelby Cat; scatter x=V y=Cat; rowaxistable V / label='Volume here'; run;\n",
     {"LABEL="},
     {},
     [](const Steps& steps) {
         ASSERT_EQ(steps.size(), 1u);
         ASSERT_EQ(steps[0].size(), 1u);
         EXPECT_FALSE(steps[0][0].texts("axis table labels", "Volume here").empty());
         EXPECT_EQ(steps[0][0].texts("axis table labels", "Sales volume").size(), 0u);
     }},
    // A text placed in wall percent stands in the plot areas, clear of the legend; a text in
    // data values is drawn in every cell it falls in, and no note says otherwise.
    {"AnnotationInWallPercentStandsInThePlotAreas",
     "proc qvpanel data=annovisits qvanno=annovisitnotes; panelby arm / columns=2 rows=1; series x=week y=chg / group=patient markers; run;\n"
     "proc qvplot data=annovisits qvanno=annovisitnotes; series x=week y=chg / group=patient markers; run;\n",
     {"990/61", "990/73"},
     {},
     [](const Steps& steps) {
         ASSERT_EQ(steps.size(), 2u);
         for (std::size_t k = 0; k < steps.size(); ++k) {
             SCOPED_TRACE(k + 1);
             ASSERT_EQ(steps[k].size(), 1u);
             const Shown& f = steps[k][0];
             const draw::drawer::Box p = f.plotAreas();
             const auto target = onlyText(f, "annotation", "Target");
             EXPECT_GE(target.x, p.x);
             EXPECT_LE(target.x + target.w, p.x + p.w);
             EXPECT_GE(target.y, p.y);
             EXPECT_LE(target.y + target.h, p.y + p.h);
             EXPECT_EQ(f.texts("annotation", "Interim").size(), k == 0 ? 2u : 1u);
             EXPECT_TRUE(f.faults.empty()) << f.faults.front();
         }
     }},
    // A shape on the secondary X axis is placed by it: 10 miles stand where the miles axis
    // shows 10, not where the kilometres axis does. Where there is no secondary axis (a panel
    // has none) it is left out and named, never placed by the primary axis.
    {"AnnotationOnTheSecondaryAxis",
     "proc qvplot data=milesaxis qvanno=milesnotes; scatter x=km y=y; scatter x=mi y=y / x2axis; run;\n"
     "proc qvpanel data=milesaxis qvanno=milesnotes; panelby g; scatter x=km y=y; run;\n",
     {"XAXIS="},
     {"the secondary axis it names (X2) is not in its plot area"},
     [](const Steps& steps) {
         ASSERT_EQ(steps.size(), 2u);
         ASSERT_EQ(steps[0].size(), 1u);
         const Shown& f = steps[0][0];
         const auto* x2 = f.axis("x2");
         ASSERT_NE(x2, nullptr);
         const auto at = x2->scale.mapNumber(10);
         ASSERT_TRUE(at.has_value());
         const auto mark = f.texts("annotation", "10 mi");
         ASSERT_EQ(mark.size(), 1u);
         EXPECT_NEAR(mark.front()->points[0].x, *at, 0.5);
         ASSERT_EQ(steps[1].size(), 1u);
         EXPECT_TRUE(steps[1][0].texts("annotation", "10 mi").empty());
     }},
    // HIGHLOW GROUPDISPLAY=CLUSTER: the groups of a category side by side, as bars are.
    {"HighLowClusters",
     "proc qvplot data=pairs; highlow x=c high=hi low=lo / group=g; run;\n"
     "proc qvplot data=pairs; highlow x=c high=hi low=lo / group=g groupdisplay=cluster; run;\n"
     "proc qvpanel data=pairs; panelby k; highlow x=c high=hi low=lo / group=g; run;\n"
     "proc qvpanel data=pairs; panelby k; highlow x=c high=hi low=lo / group=g groupdisplay=cluster type=bar; run;\n",
     {"GROUPDISPLAY=", "990/72"},
     {},
     [](const Steps& steps) {
         ASSERT_EQ(steps.size(), 4u);
         for (const auto& s : steps) ASSERT_EQ(s.size(), 1u);
         const auto overlaid = uprightLines(steps[0][0], "plot HIGHLOWPLOT");
         const auto clustered = uprightLines(steps[1][0], "plot HIGHLOWPLOT");
         ASSERT_EQ(overlaid.size(), clustered.size());
         // Category B holds both groups: one place overlaid, two side by side.
         EXPECT_EQ(distinct(clustered), distinct(overlaid) + 1);
         // The bars of a panel's cells: no two in a cell overlap (those of the two groups of
         // a category stand side by side).
         std::size_t bars = 0;
         for (const auto& a : steps[3][0].areas) {
             std::vector<std::pair<double, double>> in;
             for (const draw::FigureOp& op : steps[3][0].ops)
                 if (op.part == "plot HIGHLOWPLOT" && op.kind == draw::FigureOp::Rect && op.points[0].x >= a.x &&
                     op.points[0].x <= a.x + a.w && op.points[0].y >= a.y && op.points[0].y <= a.y + a.h)
                     in.push_back({op.points[0].x, op.points[0].x + op.points[1].x});
             bars += in.size();
             for (std::size_t i = 0; i < in.size(); ++i)
                 for (std::size_t j = i + 1; j < in.size(); ++j)
                     EXPECT_TRUE(in[i].second <= in[j].first + 0.5 || in[j].second <= in[i].first + 0.5)
                         << "bars " << i << " and " << j << " of a cell overlap";
         }
         EXPECT_GT(bars, 0u);
     }},
};

class PlacedAsAsked : public ::testing::TestWithParam<Case> {};

TEST_P(PlacedAsAsked, DrawnThereOrNamed) {
    const Case& c = GetParam();
    minihost::output::registerOutputClasses();
    std::mutex lock;
    std::vector<Shown> drawn;
    draw::setFigureObserver([&](const draw::Figure& f) {
        Shown s;
        const draw::FigureOps ops = draw_tests::opsWithMarkers(f);
        s.ops.assign(ops.begin(), ops.end());
        s.areas = f.audit.areas;
        s.axes = f.audit.axes;
        s.faults = draw_tests::textFaults(f);
        s.uprights = uprightsOf(f, ops);
        std::lock_guard<std::mutex> hold(lock);
        drawn.push_back(std::move(s));
    });
    Steps steps;
    std::vector<std::string> texts;
    std::size_t taken = 0;
    draw_tests::runWithPictures(std::string("placed_as_asked_") + c.name, c.program, [&](const minihost::StepResult& s) {
        EXPECT_EQ(s.returnCode, 0) << s.log;
        for (const minihost::LoggedMessage& m : s.messages)
            texts.push_back(std::to_string(m.set) + "/" + std::to_string(m.number) + " " + m.text);
        std::vector<Shown> own;
        std::lock_guard<std::mutex> hold(lock);
        for (int k = 1; std::filesystem::exists(s.folder / ("graph" + std::to_string(k) + ".svg")) && taken < drawn.size(); ++k)
            own.push_back(drawn[taken++]);
        steps.push_back(std::move(own));
    });
    draw::setFigureObserver({});
    for (const char* never : c.never)
        for (const std::string& t : texts) EXPECT_EQ(t.find(never), std::string::npos) << t;
    for (const char* wanted : c.logged)
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(wanted) != std::string::npos; }))
            << "no message holds: " << wanted;
    if (c.shows) c.shows(steps);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacedAsAsked, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
