// Axis tables drawn end to end through the runner, both procedures: a table's header
// (title=, titleHAlign=, titleAttrs=) beside its heading in room of its own, and a column of a
// table at the side of the data split into a column for each class value (class=).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace draw = minihost::output::draw;

struct Drawn {
    std::string part, text;
    double x = 0, y = 0;
    draw::TextStyle style;
};

struct Picture {
    std::vector<Drawn> texts;
    std::vector<minihost::LoggedMessage> messages;
    std::string templateText;
    int returnCode = -1;

    std::vector<const Drawn*> all(const std::string& part, const std::string& text) const {
        std::vector<const Drawn*> out;
        for (const Drawn& d : texts)
            if (d.part == part && d.text == text) out.push_back(&d);
        return out;
    }
    bool noted(int number) const {
        return std::any_of(messages.begin(), messages.end(), [&](const auto& m) { return m.set == 990 && m.number == number; });
    }
};

// Each step of `program` drawn: the texts of its figure where they stand, its messages.
std::vector<Picture> drawSteps(const std::string& program) {
    std::vector<std::vector<Drawn>> figures;
    draw::setFigureObserver([&](const draw::Figure& f) {
        std::vector<Drawn> texts;
        for (const draw::FigureOp& op : f.ops)
            if (op.kind == draw::FigureOp::Text) texts.push_back({op.part, op.text, op.points[0].x, op.points[0].y, op.textStyle});
        figures.push_back(std::move(texts));
    });
    minihost::output::registerOutputClasses();
    std::vector<Picture> out;
    draw_tests::runWithPictures("axis_table_heads", program, [&](const minihost::StepResult& s) {
        Picture p;
        p.messages = s.messages;
        p.returnCode = s.returnCode;
        if (!s.templates.empty()) p.templateText = s.templates[0];
        out.push_back(std::move(p));
    });
    draw::setFigureObserver({});
    EXPECT_EQ(figures.size(), out.size()) << program;
    for (std::size_t i = 0; i < out.size() && i < figures.size(); ++i) out[i].texts = std::move(figures[i]);
    return out;
}

// The one step of `program`, its template holding `written`, drawn with every option and every
// text whole (no note names an option as not drawn or a text left out or overlapping).
Picture drawnWhole(const std::string& program, const std::string& written) {
    std::vector<Picture> steps = drawSteps(program);
    EXPECT_EQ(steps.size(), 1u) << program;
    if (steps.empty()) return {};
    const Picture& p = steps[0];
    EXPECT_EQ(p.returnCode, 0);
    EXPECT_NE(p.templateText.find(written), std::string::npos) << p.templateText;
    EXPECT_FALSE(p.noted(60)) << "an option named as not drawn";
    EXPECT_FALSE(p.noted(73)) << "a text left out or overlapping";
    return std::move(steps[0]);
}

// The box a text covers (unturned texts), by its anchor.
struct TextBox {
    double x0, y0, x1, y1;
};
TextBox boxOf(const Drawn& d) {
    const double w = draw::textWidth(d.text, d.style);
    const double x0 = d.style.anchor == draw::Anchor::Start ? d.x : d.style.anchor == draw::Anchor::End ? d.x - w : d.x - w / 2;
    return {x0, d.y - d.style.size * 0.8, x0 + w, d.y + d.style.size * 0.2};
}
bool overlap(const TextBox& a, const TextBox& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

struct HeaderCase {
    const char* name;
    const char* program;
    std::size_t count;        // headers drawn (one a panel cell)
    draw::Anchor anchor;      // how each stands
    const char* heading;      // the table's heading (its label), drawn inside of the header
    bool atFoot;              // the heading and header at the foot of a column (the header below)
    uint32_t colour = 0x202020;
    double size = 8;
};

class AxisTableHeader : public testing::TestWithParam<HeaderCase> {};

// The header is drawn whole in its look and alignment, beyond the table's heading (above it,
// or below it at a column's foot), and no other text covers it.
TEST_P(AxisTableHeader, StandsBeyondTheHeadingInRoomOfItsOwn) {
    const HeaderCase& c = GetParam();
    const Picture p = drawnWhole(c.program, "HeaderLabel=\"Totals\"");
    const std::vector<const Drawn*> headers = p.all("axis table labels", "Totals");
    ASSERT_EQ(headers.size(), c.count);
    const std::vector<const Drawn*> headings = p.all("axis table labels", c.heading);
    ASSERT_FALSE(headings.empty());
    for (const Drawn* h : headers) {
        EXPECT_EQ(h->style.anchor, c.anchor);
        EXPECT_TRUE(h->style.bold);
        EXPECT_EQ(h->style.colour, c.colour);
        EXPECT_DOUBLE_EQ(h->style.size, c.size);
        // A heading of its table stands a line further in.
        EXPECT_TRUE(std::any_of(headings.begin(), headings.end(), [&](const Drawn* l) {
            const double apart = c.atFoot ? h->y - l->y : l->y - h->y;
            return apart >= (c.atFoot ? h->style.size : l->style.size) && apart < 40;
        })) << c.name << ": no heading beside the header at y " << h->y;
        for (const Drawn& other : p.texts) {
            if (&other != h && other.style.rotate == 0) {
                EXPECT_FALSE(overlap(boxOf(*h), boxOf(other))) << c.name << ": the header covers \"" << other.text << "\"";
            }
        }
        EXPECT_GE(boxOf(*h).y0, 0);
    }
}

const HeaderCase kHeaderCases[] = {
    {"PlotColumnBesideThePlotAtTheLeftOfItsColumn",
     "proc qvplot data=msales; scatter x=amount y=region; yaxistable amount / stat=sum title='Totals' titlehalign=left; run;",
     1, draw::Anchor::Start, "Amount", false},
    {"PlotColumnBesideADownwardAxis",
     "proc qvplot data=msales; scatter x=amount y=month; yaxis reverse; yaxistable amount / stat=sum title='Totals'; run;", 1,
     draw::Anchor::Middle, "Amount", false},
    {"PlotColumnInsideInItsLook",
     "proc qvplot data=msales; scatter x=amount y=region; yaxistable amount / stat=sum location=inside title='Totals' "
     "titleattrs=(color=red size=12pt); run;",
     1, draw::Anchor::Middle, "Amount", false, 0xFF0000, 16},
    {"PlotRowBelowThePlot", "proc qvplot data=msales; scatter x=month y=amount; xaxistable amount / stat=sum title='Totals'; run;", 1,
     draw::Anchor::Start, "Amount", false},
    {"PlotRowInsideAtTheRowLabelsEnd",
     "proc qvplot data=msales; scatter x=month y=amount; xaxistable amount / stat=sum location=inside labelpos=right "
     "title='Totals'; run;",
     1, draw::Anchor::End, "Amount", false},
    {"PanelColumnInEachCellAtTheRightOfItsColumn",
     "proc qvpanel data=msales; panelby region; scatter x=amount y=month; rowaxistable amount / title='Totals' titlehalign=right; run;",
     2, draw::Anchor::End, "Amount", true},
    {"PanelRowInEachCell",
     "proc qvpanel data=msales; panelby region; scatter x=month y=amount; colaxistable amount / title='Totals' "
     "titleattrs=(style=italic); run;",
     2, draw::Anchor::Start, "Amount", false},
};

INSTANTIATE_TEST_SUITE_P(Tables, AxisTableHeader, testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClassCase {
    const char* name;
    const char* program;
    std::size_t columns;  // the tables split (one a panel cell)
    std::vector<const char*> plan, done;  // values of each class
    const char* valuePart = "margin AXISTABLE";  // inside the plot area, or in a column beside it
};

class AxisTableClassColumns : public testing::TestWithParam<ClassCase> {};

// A column of values at the side with class= (inside the plot area or beside it): each class
// value heads a column of its own, and each value stands under its class's heading (none over
// another).
TEST_P(AxisTableClassColumns, EachClassInAColumnOfItsOwn) {
    const ClassCase& c = GetParam();
    const Picture p = drawnWhole(c.program, "Class=Kind");
    const std::vector<const Drawn*> plan = p.all("axis table labels", "Plan"), done = p.all("axis table labels", "Done");
    ASSERT_EQ(plan.size(), c.columns);
    ASSERT_EQ(done.size(), c.columns);
    const auto under = [&](const std::vector<const Drawn*>& heads, const std::string& value) {
        const std::vector<const Drawn*> values = p.all(c.valuePart, value);
        return !values.empty() && std::all_of(values.begin(), values.end(), [&](const Drawn* v) {
            return std::any_of(heads.begin(), heads.end(), [&](const Drawn* h) { return std::abs(h->x - v->x) < 0.5; });
        });
    };
    for (const char* value : c.plan) EXPECT_TRUE(under(plan, value)) << value;
    for (const char* value : c.done) EXPECT_TRUE(under(done, value)) << value;
    for (const Drawn& a : p.texts) {
        for (const Drawn& b : p.texts) {
            if (&a < &b && a.part == c.valuePart && b.part == a.part) {
                EXPECT_FALSE(overlap(boxOf(a), boxOf(b))) << a.text << " over " << b.text;
            }
        }
    }
}

const ClassCase kClassCases[] = {
    {"PanelColumnInEachCell",
     "proc qvpanel data=tabclass; panelby site; scatter x=amount y=month; rowaxistable amount / class=kind; run;", 2,
     {"120", "97"}, {"111", "90"}},
    {"PanelColumnWithHeader",
     "proc qvpanel data=tabclass; panelby site; scatter x=amount y=month; rowaxistable amount / class=kind title='Totals'; run;", 2,
     {"120", "97"}, {"111", "90"}},
    {"PlotColumnInsideSummed",
     "proc qvplot data=tabclass; scatter x=amount y=month / group=kind; "
     "yaxistable amount / class=kind stat=sum location=inside; run;",
     1, {"195", "225"}, {"182", "209"}},
    {"PlotColumnBesideThePlotWithHeader",
     "proc qvplot data=tabclass; scatter x=amount y=month / group=kind; "
     "yaxistable amount / class=kind stat=sum title='Totals'; run;",
     1, {"195", "225"}, {"182", "209"}, "plot AXISTABLE"},
};

INSTANTIATE_TEST_SUITE_P(Tables, AxisTableClassColumns, testing::ValuesIn(kClassCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A column of values beside the plot (its rows' range the plot's) stands at the heights of the
// plot's own values: each day's value level with its tick value on the Y axis, at the ends of
// the axis too, where the column's texts would otherwise keep room of their own.
TEST(AxisTableColumnBesideThePlot, ValuesLevelWithThePlotsTicks) {
    for (const char* program :
         {"proc qvplot data=levels; scatter x=score y=day; yaxistable day; run;",
          "proc qvplot data=levels; scatter x=score y=day; yaxistable day / title='Days'; run;",
          "proc qvplot data=levels; series x=score y=day; yaxis reverse; yaxistable day / position=left; run;"}) {
        const Picture p = drawnWhole(program, "AxisTable Value=Day Y=Day");
        std::size_t level = 0;
        for (const Drawn& tick : p.texts) {
            if (tick.part != "axis y") continue;
            for (const Drawn* v : p.all("plot AXISTABLE", tick.text)) {
                EXPECT_NEAR(v->y, tick.y, 1.0) << program << ": day " << tick.text;
                ++level;
            }
        }
        EXPECT_GE(level, 3u) << program;
    }
}

// Axis tables beside and below the plot together (a lattice of two columns and two rows, the
// fourth cell a place kept by a legend naming nothing): the column stands level with the Y ticks
// beside the plot, the row level with the X ticks below it, and nothing is named as not drawn.
TEST(AxisTablesBesideAndBelowThePlot, EachLevelWithItsAxis) {
    const Picture p = drawnWhole("proc qvplot data=levels; scatter x=day y=day; yaxistable day / title='Days'; xaxistable day; run;",
                                 "discretelegend");
    EXPECT_FALSE(p.noted(61)) << "a legend keeping a place in the grid named as not drawn";
    EXPECT_EQ(p.all("axis table labels", "Days").size(), 1u);
    std::size_t columnLevel = 0, rowLevel = 0;
    for (const Drawn& tick : p.texts) {
        if (tick.part == "axis x")
            for (const Drawn& v : p.texts)
                if (v.part == "plot AXISTABLE" && std::abs(v.x - tick.x) < 1.0) ++rowLevel;
        if (tick.part == "axis y")
            for (const Drawn& v : p.texts)
                if (v.part == "plot AXISTABLE" && std::abs(v.y - tick.y) < 1.0) ++columnLevel;
    }
    EXPECT_GE(rowLevel, 3u) << "row values level with the X ticks";
    EXPECT_GE(columnLevel, 3u) << "column values level with the Y ticks";
}

}  // namespace

namespace {

// valueJustify= lines the values of a column up among themselves: their left ends, their right
// ends or their middles stand at one x, in both procedures, and no note names it as not drawn.
TEST(AxisTableColumnValues, LineUpAsValueJustifyAsks) {
    struct Case {
        const char* program;
        const char* part;
        draw::Anchor anchor;
    };
    const Case cases[] = {
        {"proc qvplot data=pairs; scatter x=x y=c; yaxistable y / stat=mean valuejustify=right; run;", "plot AXISTABLE", draw::Anchor::End},
        {"proc qvplot data=pairs; scatter x=x y=c; yaxistable y / stat=mean valuejustify=left; run;", "plot AXISTABLE", draw::Anchor::Start},
        {"proc qvplot data=pairs; scatter x=x y=c; yaxistable y / stat=mean valuejustify=center; run;", "plot AXISTABLE", draw::Anchor::Middle},
        {"proc qvpanel data=pairs; panelby g; hbar c / response=y; rowaxistable y / stat=mean position=left valuejustify=right; run;",
         "margin AXISTABLE", draw::Anchor::End},
        {"proc qvpanel data=pairs; panelby g; hbar c / response=y; rowaxistable y / stat=mean position=left valuejustify=left; run;",
         "margin AXISTABLE", draw::Anchor::Start},
    };
    for (const Case& c : cases) {
        const std::vector<Picture> steps = drawSteps(c.program);
        ASSERT_EQ(steps.size(), 1u) << c.program;
        const Picture& p = steps[0];
        EXPECT_FALSE(p.noted(60)) << c.program << ": an option named as not drawn";
        // The values of the table's first column (the texts of its part left of the plot area,
        // or any of them in a plot's own strip), their lined-up ends.
        std::vector<double> ends;
        std::size_t widths = 0;
        double firstWidth = -1;
        for (const Drawn& d : p.texts) {
            if (d.part != c.part) continue;
            EXPECT_EQ(d.style.anchor, c.anchor) << c.program << " " << d.text;
            ends.push_back(d.x);
            const double w = draw::textWidth(d.text, d.style);
            if (firstWidth < 0) firstWidth = w;
            if (std::fabs(w - firstWidth) > 1) ++widths;
        }
        ASSERT_GE(ends.size(), 3u) << c.program;
        EXPECT_GT(widths, 0u) << c.program << ": the values are of one width";
        // Within a panel cell's column (or the one column) the lined-up ends stand at one x.
        std::sort(ends.begin(), ends.end());
        std::size_t atOne = 1, most = 1;
        for (std::size_t i = 1; i < ends.size(); ++i) {
            atOne = std::fabs(ends[i] - ends[i - 1]) < 0.5 ? atOne + 1 : 1;
            most = std::max(most, atOne);
        }
        EXPECT_GE(most, 3u) << c.program;
    }
}

}  // namespace
