// A part of a drawing run on a worker thread draws in the graph's looks, and the options it
// reads are logged as read (the notes on options left out count on that log).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "minihost/output/draw/parallel.h"
#include "minihost/output/draw/style.h"
#include "minihost/output/template_compiler.h"

namespace {

namespace draw = minihost::output::draw;
namespace tmpl = minihost::tmpl;

const tmpl::Statement* findStatement(const tmpl::Statement& s, tmpl::Keyword keyword) {
    if (s.keyword == keyword) return &s;
    for (const tmpl::Statement& c : s.children)
        if (const tmpl::Statement* found = findStatement(c, keyword)) return found;
    return nullptr;
}

TEST(DrawingState, APartOnAWorkerThreadIsLoggedAsReadingItsOptionAndDrawsInTheGraphsLooks) {
    const auto compiled = tmpl::compileTemplate(
        "define statgraph g; begingraph / datacontrastcolors=(red green); layout overlay; "
        "scatterplot x=a y=b / markerattrs=(size=9); endlayout; endgraph; end;");
    ASSERT_TRUE(compiled) << compiled.error->reason;
    const tmpl::Statement* graph = compiled.tree->graph();
    ASSERT_NE(graph, nullptr);
    const tmpl::Statement* scatter = findStatement(*graph, tmpl::Keyword::ScatterPlot);
    ASSERT_NE(scatter, nullptr);
    const tmpl::Item* option = tmpl::peekOption(scatter->items, "markerattrs");
    ASSERT_NE(option, nullptr);
    const uint32_t builtIn = draw::groupStyle(0).color;
    const draw::GraphStyles styles = draw::readGraphStyles(*graph);

    tmpl::OptionReadLog reads;
    tmpl::setOptionReadLog(&reads);
    std::vector<uint32_t> colours;
    std::size_t parts = 0;
    uint32_t graphColour = 0;
    {
        const draw::GraphStylesInUse inUse(styles);
        graphColour = draw::groupStyle(0).color;
        // The drawer's loops in parts, and a thread of its own that takes the drawing state on.
        const std::vector<int64_t> bounds{0, 1, 2, 3, 4};
        std::vector<uint32_t> partColours(bounds.size() - 1);
        draw::inParts(bounds, [&](int part, int64_t, int64_t) {
            tmpl::findOption(scatter->items, "markerattrs");
            partColours[static_cast<std::size_t>(part)] = draw::groupStyle(0).color;
        });
        colours = partColours;
        parts = partColours.size();
        const draw::DrawingState state;
        std::thread worker([&] {
            const draw::DrawingState::On on(state);
            tmpl::findOption(scatter->items, "markerattrs");
            colours.push_back(draw::groupStyle(0).color);
        });
        worker.join();
    }
    tmpl::setOptionReadLog(nullptr);
    ASSERT_NE(graphColour, builtIn);
    ASSERT_EQ(colours.size(), parts + 1);
    for (const uint32_t c : colours) EXPECT_EQ(c, graphColour);
    EXPECT_EQ(static_cast<std::size_t>(std::count(reads.found.begin(), reads.found.end(), option)), parts + 1);
    // The state taken on is given back: this thread and a fresh one use the built-in looks.
    EXPECT_EQ(draw::groupStyle(0).color, builtIn);
    EXPECT_EQ(draw::graphStylesInUse(), nullptr);
}

}  // namespace
