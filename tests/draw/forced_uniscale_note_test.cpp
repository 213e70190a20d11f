// QVPANEL forces UNISCALE= where a chart orders its categories by their response: the response
// axes are shared by the page, the category axis only by the cells along one row (horizontal
// bars) or column, in the order of the first of them. The note says which value is forced, why,
// and what is still shared.
#include <gtest/gtest.h>

#include <string>

#include "tests/draw/draw_runner.h"

namespace {

namespace draw = minihost::output::draw;

TEST(ForcedUniscale, TheNoteSaysWhy) {
    struct Case {
        const char* program;
        const char* forced;  // "" no note
    };
    const Case cases[] = {
        {"proc qvpanel data=pairs; panelby g / uniscale=column; vbar c / response=y categoryorder=respdesc; run;", "ROW"},
        {"proc qvpanel data=pairs; panelby g; vbar c / response=y categoryorder=respasc; run;", "ROW"},
        {"proc qvpanel data=pairs; panelby g; hbar c / response=y categoryorder=respasc; run;", "COLUMN"},
        {"proc qvpanel data=pairs; panelby g / uniscale=row; vbar c / response=y categoryorder=respdesc; run;", ""},
        {"proc qvpanel data=pairs; panelby g; vbar c / response=y; run;", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::string log;
        draw_tests::runTakingFigures("forced_uniscale", c.program, log, [](const draw::Figure&) {});
        const std::size_t at = log.find("860/77");
        ASSERT_EQ(at != std::string::npos, *c.forced != '\0') << log;
        if (at == std::string::npos) continue;
        const std::string note = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(note.find(std::string("UNISCALE=") + c.forced + " is forced"), std::string::npos) << note;
        EXPECT_NE(note.find("orders the categories by their response"), std::string::npos) << note;
        EXPECT_NE(note.find("take the order of the first of them"), std::string::npos) << note;
    }
}

}  // namespace
