// Bars over several rows of one category: bars given by parameters stack the rows of a category
// only where their groups stack, and otherwise stand over one another (the longest row reaching
// furthest), so the view range each procedure sends (the largest row, or a stack's total) holds
// every bar; summarised bars, stacks, clusters and waterfalls the same. Every bar ends inside
// its wall in both procedures, and its label is drawn or the log says it is left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "minihost/output/draw/figure/figure.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace draw = minihost::output::draw;

struct BarsSeen {
    std::vector<draw::TextBox> walls, bars;
    std::vector<std::pair<std::string, draw::TextBox>> labels;
    std::size_t labelsLeftOut = 0;
};

draw::TextBox boxOf(const draw::FigureOp& op) {
    return {std::min(op.points[0].x, op.points[0].x + op.points[1].x), std::min(op.points[0].y, op.points[0].y + op.points[1].y),
            std::abs(op.points[1].x), std::abs(op.points[1].y)};
}

BarsSeen barsSeen(const draw::Figure& f) {
    BarsSeen out;
    for (const draw::FigureOp& op : f.ops) {
        if (op.kind == draw::FigureOp::Rect && op.part == "wall" && op.paint.stroke) out.walls.push_back(boxOf(op));
        else if (op.kind == draw::FigureOp::Rect && op.paint.fill && op.part.rfind("plot", 0) == 0) out.bars.push_back(boxOf(op));
        else if (op.kind == draw::FigureOp::Text && op.textStyle.label)
            out.labels.emplace_back(op.text, draw::textBox(op.points[0].x, op.points[0].y, op.text, op.textStyle));
    }
    out.labelsLeftOut = f.labelsLeftOut.size();
    return out;
}

}  // namespace

TEST(BarRows, EveryBarEndsInsideItsAxisInBothProcedures) {
    struct Case {
        const char* what;
        const char* program;
        bool horizontal;
        std::vector<std::string> shown;  // label texts that must be drawn
        std::vector<std::string> never;  // label texts that must not (sums of rows that are not stacked)
    };
    const Case cases[] = {
        {"bars of rows", "proc qvplot data=barrows; vbarparm category=Cat response=Amt / datalabel; run;", false,
         {"4000", "3500", "-3000"}, {"10500", "4500", "-5300"}},
        {"panel bars of rows", "proc qvpanel data=barrows; panelby Panel; vbarparm category=Cat response=Amt / datalabel; run;",
         false, {"4000", "3500", "-3000"}, {"7000", "-3500", "-1800"}},
        {"panel bars of rows across",
         "proc qvpanel data=barrows; panelby Panel; hbarparm category=Cat response=Amt / datalabel; run;", true,
         {"4000", "3500"}, {"7000", "-3500", "-1800"}},
        {"panel clusters of rows",
         "proc qvpanel data=barrows; panelby Panel; vbarparm category=Cat response=Amt / group=Grp groupdisplay=cluster datalabel; run;",
         false, {"4000", "3500"}, {"-3500"}},
        {"panel stacks of rows", "proc qvpanel data=barrows; panelby Panel; vbarparm category=Cat response=Amt / group=Grp datalabel; run;",
         false, {"7000", "4000"}, {}},
        {"stacks of rows across",
         "proc qvplot data=barrows; hbarparm category=Cat response=Amt / group=Grp groupdisplay=stack datalabel; run;", true,
         {"10500"}, {}},
        {"panel summed bars", "proc qvpanel data=barrows; panelby Panel; vbar Cat / response=Amt datalabel; run;", false,
         {"7000", "4000"}, {}},
        {"panel summed stacks", "proc qvpanel data=barrows; panelby Panel; vbar Cat / response=Amt group=Grp datalabel; run;",
         false, {"7000"}, {}},
        {"panel summed clusters",
         "proc qvpanel data=barrows; panelby Panel; hbar Cat / response=Amt group=Grp groupdisplay=cluster datalabel; run;", true,
         {"4000"}, {}},
        {"panel basic bars", "proc qvpanel data=barrows; panelby Panel; vbarbasic Cat / response=Amt; run;", false, {}, {}},
        {"waterfall of rows", "proc qvplot data=barrows; waterfall category=Cat response=Amt / datalabel; run;", false, {}, {}},
        {"bars of rows over BY groups on one scale",
         "proc qvplot data=barrows uniform=all; by Panel; vbarparm category=Cat response=Amt / datalabel; run;", false,
         {"4000", "3500"}, {"7000"}},
        // Days of two weeks shown as one weekday are one category: their rows stack in one bar,
        // and the range the procedure sends reaches its top.
        {"panel stacks of days shown as one weekday",
         "proc qvpanel data=barweekdays; panelby Panel; vbarparm category=Day response=Amt / group=Grp datalabel; run;", false,
         {"8000"}, {}},
        {"stacks of rows over BY groups on one scale",
         "proc qvplot data=barrows uniform=all; by Panel; vbarparm category=Cat response=Amt / group=Grp datalabel; run;", false,
         {"7000"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::vector<BarsSeen> figures;
        std::string log;
        draw_tests::runTakingFigures("bar_rows", c.program, log, [&](const draw::Figure& f) { figures.push_back(barsSeen(f)); });
        ASSERT_FALSE(figures.empty()) << c.what;
        std::vector<std::string> texts;
        for (const BarsSeen& f : figures) {
            ASSERT_FALSE(f.bars.empty()) << c.what;
            for (const draw::TextBox& bar : f.bars) {
                // Its wall: the one its middle stands in.
                const double mx = bar.x + bar.w / 2, my = bar.y + bar.h / 2;
                const auto wall = std::find_if(f.walls.begin(), f.walls.end(), [&](const draw::TextBox& w) {
                    return mx > w.x && mx < w.x + w.w && my > w.y && my < w.y + w.h;
                });
                ASSERT_NE(wall, f.walls.end()) << c.what;
                if (c.horizontal) {
                    EXPECT_GE(bar.x, wall->x - 1) << c.what;
                    EXPECT_LE(bar.x + bar.w, wall->x + wall->w + 1) << c.what;
                } else {
                    EXPECT_GE(bar.y, wall->y - 1) << c.what;
                    EXPECT_LE(bar.y + bar.h, wall->y + wall->h + 1) << c.what;
                }
            }
            for (const auto& [text, box] : f.labels) {
                texts.push_back(text);
                const bool inside = std::any_of(f.walls.begin(), f.walls.end(), [&](const draw::TextBox& w) {
                    return box.x >= w.x - 0.5 && box.x + box.w <= w.x + w.w + 0.5 && box.y >= w.y - 0.5 && box.y + box.h <= w.y + w.h + 0.5;
                });
                EXPECT_TRUE(inside) << c.what << ": " << text;
            }
            // A label left out is named in the log.
            if (f.labelsLeftOut > 0) EXPECT_NE(log.find("990/73"), std::string::npos) << c.what << "\n" << log;
        }
        for (const std::string& t : c.shown) EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << c.what << ": " << t;
        for (const std::string& t : c.never) EXPECT_EQ(std::find(texts.begin(), texts.end(), t), texts.end()) << c.what << ": " << t;
    }
}
