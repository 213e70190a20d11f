// A graph whose texts cannot all be placed (they overlap or leave their region) is named once
// in the step's log, by the same check the drawing tests hold every figure to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/check/text_check.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;

TEST(CrowdedNote, ACrowdedGraphIsNamedOnceAndAClearOneNever) {
    // crowd: twelve long names one unit apart along x: their row of an axis table overprints.
    const std::string program =
        "proc qvplot data=crowd; scatter x=x y=y; xaxistable name / location=inside; run;\n"
        "proc qvplot data=crowd; scatter x=x y=y; run;\n";
    std::vector<std::size_t> faults;
    draw::setFigureObserver([&](const draw::Figure& f) { faults.push_back(draw::textFaults(f).size()); });
    minihost::output::registerOutputClasses();
    const fs::path out = fs::temp_directory_path() / ("draw_crowded_" + std::to_string(::getpid()));
    fs::remove_all(out);
    minihost::Runner runner;
    draw_tests::prepareRunner(runner, out);
    ASSERT_TRUE(runner.setPictures("png", 96));
    const auto result = runner.run(program);
    draw::setFigureObserver({});
    std::error_code ec;
    fs::remove_all(out, ec);
    ASSERT_EQ(result.steps.size(), 2u);
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_GT(faults[0], 1u);  // many faults, one note
    EXPECT_EQ(faults[1], 0u);
    const auto notes = [](const minihost::StepResult& step) {
        std::vector<std::string> texts;
        for (const auto& m : step.messages)
            if (m.set == 990 && m.number == 73) texts.push_back(m.text);
        return texts;
    };
    EXPECT_EQ(result.steps[0].returnCode, 0);
    EXPECT_EQ(notes(result.steps[0]),
              std::vector<std::string>{"Drawing: graph1 is too crowded for its texts: some of them overlap or leave their region."});
    EXPECT_EQ(result.steps[0].log.find("NOTE 990/73"), result.steps[0].log.rfind("NOTE 990/73"));
    EXPECT_EQ(result.steps[1].returnCode, 0);
    EXPECT_TRUE(notes(result.steps[1]).empty()) << result.steps[1].log;
}

// The check itself on figures built by hand: a text off the page, one cut by its clip, two
// overprinting table values; texts side by side and turned texts clear of each other pass.
TEST(CrowdedNote, TheTextCheckFindsWhatLeavesItsRegionOrOverprints) {
    struct Case {
        const char* name;
        std::vector<std::tuple<std::string, double, double, double>> texts;  // part, x, y, rotate
        bool clip;
        std::size_t faults;
    };
    const Case cases[] = {
        {"side by side", {{"margin AXISTABLE", 60, 100, 0}, {"margin AXISTABLE", 140, 100, 0}}, false, 0},
        {"overprinting", {{"margin AXISTABLE", 100, 100, 0}, {"margin AXISTABLE", 110, 100, 0}}, false, 1},
        {"unchecked parts may overlap", {{"plot SCATTER", 100, 100, 0}, {"plot SCATTER", 110, 100, 0}}, false, 0},
        {"off the page", {{"plot TEXTPLOT", 195, 100, 0}}, false, 1},
        {"cut by its clip", {{"plot TEXTPLOT", 60, 100, 0}}, true, 1},
        {"turned alike, apart", {{"axis x", 100, 100, -45}, {"axis x", 130, 100, -45}}, false, 0},
    };
    for (const Case& c : cases) {
        draw::Figure f;
        f.width = 200;
        f.height = 200;
        if (c.clip) f.clip(0, 0, 60, 200);
        for (const auto& [part, x, y, rotate] : c.texts) {
            f.part = part;
            draw::TextStyle st;
            st.size = 8;
            st.rotate = rotate;
            // Placed as given (Figure::text would move a text in whole): the check alone.
            draw::FigureOp op;
            op.kind = draw::FigureOp::Text;
            op.part = part;
            op.points = {{x, y}};
            op.text = "Wide text";
            op.textStyle = st;
            f.ops.push_back(op);
        }
        if (c.clip) f.endClip();
        EXPECT_EQ(draw::textFaults(f).size(), c.faults) << c.name;
    }
}

}  // namespace
