// An axis of automatic type reads the options of the type it is drawn as: a category axis of a
// waterfall (or of bars given by parameters over numbers) drawn discrete orders its categories
// by the discrete tick list, never by the list the linear options hold; VALUES= that reach only
// the linear options are noted as not drawn. Both procedures, end to end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "minihost/output/draw/figure/figure.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace draw = minihost::output::draw;

}  // namespace

TEST(AxisOwnLists, ADiscreteAxisReadsItsOwnTickList) {
    struct Case {
        const char* what;
        const char* program;
        std::vector<std::string> texts;  // along X, in every figure
        bool valuesNoted;                // NOTE 990/60 names VALUES=
    };
    const Case cases[] = {
        {"waterfall, values in the linear options only",
         "proc qvplot data=numcats; waterfall category=N response=Y; xaxis values=(100 20 10 5); run;", {"5", "10", "20", "100"},
         true},
        {"waterfall on a discrete axis", "proc qvplot data=numcats; waterfall category=N response=Y; xaxis type=discrete values=(100 20 10 5); run;",
         {"100", "20", "10", "5"}, false},
        {"panel bars, values in both",
         "proc qvpanel data=numcats; panelby Panel; vbarparm category=N response=Y; colaxis values=(100 20 10 5); run;",
         {"100", "20", "10", "5"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::vector<std::vector<std::string>> figures;
        std::string log;
        draw_tests::runTakingFigures("axis_own_lists", c.program, log, [&](const draw::Figure& f) {
            std::vector<std::string> texts;
            for (const draw::FigureOp& op : f.ops)
                // The tick values (the axis's label "N" aside).
                if (op.kind == draw::FigureOp::Text && op.part == "axis x" && op.text != "N") texts.push_back(op.text);
            figures.push_back(texts);
        });
        ASSERT_FALSE(figures.empty()) << c.what;
        // Each cell's axis (a panel's cells one after the other) in the order asked.
        for (const std::vector<std::string>& texts : figures) {
            ASSERT_EQ(texts.size() % c.texts.size(), 0u) << c.what;
            for (std::size_t at = 0; at < texts.size(); at += c.texts.size())
                EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(at),
                                                   texts.begin() + static_cast<std::ptrdiff_t>(at + c.texts.size())),
                          c.texts)
                    << c.what;
        }
        const bool noted = log.find("990/60") != std::string::npos && log.find("VALUES=") != std::string::npos;
        EXPECT_EQ(noted, c.valuesNoted) << c.what << "\n" << log;
    }
}
