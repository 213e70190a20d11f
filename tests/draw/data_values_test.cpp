// Values of the data that meet values of the program or of a map are compared as the user
// wrote them: a value holding a character the template escapes in its quoted strings (&, %, ")
// takes its attribute map entry, stands once on its category axis, and a reference line or an
// axis's VALUES= list naming it finds its category, in both procedures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;

std::vector<draw::FigureOps> drawnFigures(const std::string& program, std::string& log) {
    std::vector<draw::FigureOps> figures;
    draw_tests::runTakingFigures("draw_values", program, log, [&](const draw::Figure& f) { figures.push_back(f.ops); });
    return figures;
}

bool starts(const std::string& text, const char* lead) { return text.rfind(lead, 0) == 0; }

struct ValueCase {
    const char* name;
    const char* value;      // as the data hold it
    const char* inProgram;  // as a quoted string of the program
    uint32_t fill;          // its map entry's fill colour
};

// parties: Greens, Liberal & Progressive, 100% Local, The "Left", Others; partymap gives the
// first four their colours.
const ValueCase kValues[] = {
    {"Ampersand", "Liberal & Progressive", "\"Liberal & Progressive\"", 0xFF8000},
    {"Percent", "100% Local", "\"100% Local\"", 0x00FFFF},
    {"DoubleQuote", "The \"Left\"", "'The \"Left\"'", 0x703070},
    {"Plain", "Greens", "\"Greens\"", 0x00FF00},
};

struct ProcedureCase {
    const char* name;
    // The step with the value's reference line and the axis values; "%V" stands for the value
    // as a quoted string.
    std::string program;
    bool categoriesAlongY;
};

const ProcedureCase kProcedures[] = {
    {"Qvplot",
     "proc qvplot data=parties dattrmap=partymap; hbar Party / response=Votes group=Party attrid=pty; "
     "refline %V / axis=y; yaxis values=('The \"Left\"' \"100% Local\" \"Liberal & Progressive\" \"Greens\" \"Others\"); run;",
     true},
    {"Qvpanel",
     "proc qvpanel data=parties dattrmap=partymap; panelby Votes / columns=5; vbar Party / response=Votes group=Party attrid=pty; "
     "refline %V / axis=x; colaxis values=('The \"Left\"' \"100% Local\" \"Liberal & Progressive\" \"Greens\" \"Others\"); run;",
     false},
};

class DataValues : public testing::TestWithParam<std::tuple<ProcedureCase, ValueCase>> {};

TEST_P(DataValues, MeetTheProgramAndTheMapAsTheDataHoldThem) {
    const ProcedureCase& p = std::get<0>(GetParam());
    const ValueCase& v = std::get<1>(GetParam());
    std::string program = p.program;
    program.replace(program.find("%V"), 2, v.inProgram);
    std::string log;
    const auto figures = drawnFigures(program, log);
    ASSERT_EQ(figures.size(), 1u) << log;
    const draw::FigureOps& ops = figures[0];
    // The map's colour in its bar and in the legend.
    const auto filledIn = [&](const char* part) {
        return std::any_of(ops.begin(), ops.end(), [&](const draw::FigureOp& op) {
            return op.kind == draw::FigureOp::Rect && op.paint.fill && op.paint.fillColour == v.fill && starts(op.part, part);
        });
    };
    EXPECT_TRUE(filledIn("plot")) << log;
    EXPECT_TRUE(filledIn("legend")) << log;
    // Every category once along the axis of each cell: five categories in all, the value's
    // among them (an axis list naming it with the template's escapes added a sixth).
    std::vector<const draw::FigureOp*> ticks;
    const char* axis = p.categoriesAlongY ? "axis y" : "axis x";
    for (const draw::FigureOp& op : ops)
        if (op.kind == draw::FigureOp::Text && starts(op.part, axis) && op.text != "Party") ticks.push_back(&op);
    const auto named = std::count_if(ticks.begin(), ticks.end(), [&](const draw::FigureOp* t) { return t->text == v.value; });
    ASSERT_GE(named, 1) << log;
    EXPECT_EQ(ticks.size(), 5u * static_cast<std::size_t>(named)) << log;
    // The reference line at the value's category (its tick text's middle, across the axis).
    const draw::FigureOp* tick = *std::find_if(ticks.begin(), ticks.end(), [&](const draw::FigureOp* t) { return t->text == v.value; });
    const bool along = std::any_of(ops.begin(), ops.end(), [&](const draw::FigureOp& op) {
        if (op.kind != draw::FigureOp::Line || !starts(op.part, "plot REFERENCELINE")) return false;
        return p.categoriesAlongY ? std::abs(op.points[0].y - op.points[1].y) < 0.01 && std::abs(op.points[0].y - (tick->points[0].y - 3)) < 6
                                  : std::abs(op.points[0].x - op.points[1].x) < 0.01 && std::abs(op.points[0].x - tick->points[0].x) < 30;
    });
    EXPECT_TRUE(along) << log;
}

INSTANTIATE_TEST_SUITE_P(Steps, DataValues, testing::Combine(testing::ValuesIn(kProcedures), testing::ValuesIn(kValues)),
                         [](const testing::TestParamInfo<DataValues::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

}  // namespace
