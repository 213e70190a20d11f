// A part of a drawing run on a worker thread draws in the graph's looks, and the options it
// reads are logged as read (the notes on options left out count on that log).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "minihost/output/draw/base/parallel.h"
#include "minihost/output/draw/looks/style.h"
#include "minihost/output/template/template_compiler.h"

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
    const draw::DrawingState builtInLooks;
    const uint32_t builtIn = draw::groupStyle(builtInLooks, 0).color;
    const draw::GraphStyles styles = draw::readGraphStyles(builtInLooks, *graph);

    tmpl::OptionReadLog reads;
    draw::DrawingState state;
    state.useGraphStyles(&styles);
    state.logOptionReads(&reads);
    const uint32_t graphColour = draw::groupStyle(state, 0).color;
    // The drawer's loops in parts, and a thread of its own handed the drawing state.
    const std::vector<int64_t> bounds{0, 1, 2, 3, 4};
    std::vector<uint32_t> colours(bounds.size() - 1);
    const std::size_t parts = colours.size();
    draw::inParts(bounds, [&](int part, int64_t, int64_t) {
        state.findOption(*scatter, "markerattrs");
        colours[static_cast<std::size_t>(part)] = draw::groupStyle(state, 0).color;
    });
    std::thread worker([&] {
        state.findOption(*scatter, "markerattrs");
        colours.push_back(draw::groupStyle(state, 0).color);
    });
    worker.join();
    ASSERT_NE(graphColour, builtIn);
    ASSERT_EQ(colours.size(), parts + 1);
    for (const uint32_t c : colours) EXPECT_EQ(c, graphColour);
    EXPECT_EQ(static_cast<std::size_t>(std::count(reads.found.begin(), reads.found.end(), option)), parts + 1);
    // The built-in looks are the graph's looks of no other state, and a look-up outside any
    // drawing state is logged nowhere.
    EXPECT_EQ(draw::groupStyle(builtInLooks, 0).color, builtIn);
    tmpl::findOption(scatter->items, "markerattrs");
    EXPECT_EQ(reads.found.size(), parts + 1);
}

}  // namespace
