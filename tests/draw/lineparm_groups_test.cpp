// LINEPARM GROUP=: lines read from the rows take their group's look; a line given by numbers
// is one line, the log names its GROUP= as not drawn and its legend is not titled with the
// group variable (both procedures).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/draw/draw_runner.h"

namespace {

namespace draw = minihost::output::draw;

TEST(LineParmGroups, GroupsDrawnOrNamed) {
    struct Case {
        const char* program;
        bool noted;         // GROUP= named as not drawn
        bool grouped;       // lines in more than one look
        const char* title;  // the legend's title ("": none)
    };
    const Case cases[] = {
        {"proc qvplot data=pairs; scatter x=x y=y; lineparm x=1 y=2 slope=0.5 / group=g; run;", true, false, ""},
        {"proc qvplot data=pairs; scatter x=x y=y; lineparm x=1 y=2 slope=. / group=g; run;", true, false, ""},
        {"proc qvpanel data=pairs; panelby g / columns=2; scatter x=x y=y; lineparm x=1 y=2 slope=0.5 / group=c; run;", true, false, ""},
        {"proc qvplot data=pairs; scatter x=x y=y; lineparm x=x y=y slope=0.5 / group=g; run;", false, true, "g"},
        {"proc qvpanel data=pairs; panelby g / columns=2; scatter x=x y=y; lineparm x=x y=y slope=0.5 / group=g; run;", false, true, "g"},
        // A title the user gives stays.
        {"proc qvplot data=pairs; scatter x=x y=y; lineparm x=1 y=2 slope=0.5 / group=g name='lp'; keylegend 'lp' / title='Lines'; run;",
         true, false, "Lines"},
        // A grouped plot in the same legend keeps the group variable's title.
        {"proc qvplot data=pairs; scatter x=x y=y / group=g name='s'; lineparm x=1 y=2 slope=0.5 / group=g name='lp'; "
         "keylegend 's' 'lp' / title='g'; run;", true, false, "g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::string log;
        std::set<uint32_t> colours;
        std::set<std::string> legendTexts;
        draw_tests::runTakingFigures("lineparm_groups", c.program, log, [&](const draw::Figure& f) {
            for (const draw::FigureOp& op : f.ops) {
                if (op.part.find("LINEPARM") != std::string::npos && op.paint.stroke) colours.insert(op.paint.strokeColour);
                if (op.part == "legend" && op.kind == draw::FigureOp::Text) legendTexts.insert(op.text);
            }
        });
        EXPECT_EQ(log.find("GROUP= of statement LINEPARM") != std::string::npos, c.noted) << log;
        EXPECT_EQ(colours.size() > 1, c.grouped) << log;
        EXPECT_FALSE(colours.empty());
        for (const char* name : {"g", "c", "Lines"})
            EXPECT_EQ(legendTexts.count(name) > 0, std::string(c.title) == name) << name;
    }
}

}  // namespace
