// A graph the drawer fails on is written as its empty frame, an error names the graph and the
// reason, and the step fails with return code 112; the next graph is drawn as usual.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;

TEST(DrawerFailure, TheFrameIsKeptTheGraphNamedAndTheStepFails) {
    struct Case {
        const char* name;
        std::function<void()> fault;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"out_of_range", [] { throw std::out_of_range("a cell past the end of its list"); }, "a cell past the end of its list"},
        {"bad_alloc", [] { throw std::bad_alloc(); }, "not enough memory"},
        {"bad record read", [] { throw std::runtime_error("the record holds no such plot"); }, "the record holds no such plot"},
        {"not an exception", [] { throw 7; }, "an unexpected fault"},
    };
    // Two steps of a graph each: only the first graph's drawing fails.
    const std::string program =
        "proc qvplot data=crowd; scatter x=x y=y; run;\n"
        "proc qvplot data=crowd; series x=x y=y; run;\n";
    minihost::output::registerOutputClasses();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = fs::temp_directory_path() / ("draw_failure_" + std::to_string(::getpid()));
        fs::remove_all(out);
        minihost::Runner runner;
        draw_tests::prepareRunner(runner, out);
        ASSERT_TRUE(runner.setPictures("both", 96));
        int calls = 0;
        draw::setDrawerFault([&] {
            if (calls++ == 0) c.fault();
        });
        std::vector<std::size_t> shapes;
        draw::setFigureObserver([&](const draw::Figure& f) { shapes.push_back(f.ops.size() + f.layers.size()); });
        const auto result = runner.run(program);
        draw::setDrawerFault({});
        draw::setFigureObserver({});
        ASSERT_EQ(result.steps.size(), 2u);
        // The failed graph's pictures hold its frame alone; the other graph is drawn.
        ASSERT_EQ(shapes.size(), 2u);
        EXPECT_EQ(shapes[0], 1u);
        EXPECT_GT(shapes[1], 1u);
        EXPECT_TRUE(fs::exists(out / "step1" / "graph1.png"));
        EXPECT_TRUE(fs::exists(out / "step1" / "graph1.svg"));
        EXPECT_TRUE(fs::exists(out / "step2" / "graph1.png"));
        std::vector<std::string> errors;
        for (const auto& m : result.steps[0].messages)
            if (m.set == 990 && m.number == 130) errors.push_back(m.text);
        EXPECT_EQ(errors, std::vector<std::string>{"Drawing: graph1 cannot be drawn (" + std::string(c.reason) +
                                                   "); its picture shows only the empty frame and the step fails."});
        EXPECT_NE(result.steps[0].log.find("ERROR 990/130"), std::string::npos) << result.steps[0].log;
        // A drawing that ran out of memory ends its step with the memory message and code.
        const bool memory = std::string(c.name) == "bad_alloc";
        EXPECT_EQ(result.steps[0].returnCode, memory ? 1016 : 112);
        EXPECT_EQ(result.steps[0].log.find("ERROR 990/22") != std::string::npos, memory) << result.steps[0].log;
        EXPECT_EQ(result.steps[1].returnCode, 0) << result.steps[1].log;
        EXPECT_EQ(result.exitStatus, 1);
        std::error_code ec;
        fs::remove_all(out, ec);
    }
}

}  // namespace
