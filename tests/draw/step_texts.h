// A program run through the runner for the texts of its pictures: per step (each drawing one
// graph) the texts of the figure by part, the data labels of its markers, the SVG and the log.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/layers/marker_label.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"

namespace draw_tests {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;

// One step's picture: the texts of its figure by part, its data labels, its SVG text, its log and
// its template.
struct Step {
    std::vector<std::pair<std::string, std::string>> texts;  // part, text
    std::vector<std::string> dataLabels;
    std::vector<std::string> rectParts;  // the part of each rectangle drawn
    std::string svg, log, templateText;
    int returnCode = -1;

    std::vector<std::string> textsOf(const std::string& part) const {
        std::vector<std::string> out;
        for (const auto& [p, t] : texts)
            if (p == part) out.push_back(t);
        return out;
    }
    bool shows(const std::string& part, const std::string& text) const {
        const auto all = textsOf(part);
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // Rectangles drawn by a part (bars: "plot BARCHARTPARM").
    std::size_t rectsOf(const std::string& part) const {
        return static_cast<std::size_t>(std::count(rectParts.begin(), rectParts.end(), part));
    }
    // The SVG draws the text as a whole text element.
    bool svgHas(const std::string& text) const { return svg.find(">" + text + "</text>") != std::string::npos; }
};

// Runs the program on the test data (or the folder `data`) into a fresh temporary folder named
// after `name`; every step is to end with return code 0.
inline std::vector<Step> runSteps(const std::string& program, const std::string& name,
                                  const fs::path& data = DRAW_TEST_DATA) {
    std::vector<Step> steps;
    draw::setFigureObserver([&](const draw::Figure& f) {
        Step s;
        for (const draw::FigureOp& op : f.ops) {
            if (op.kind == draw::FigureOp::Text) s.texts.emplace_back(op.part, op.text);
            if (op.kind == draw::FigureOp::Rect) s.rectParts.push_back(op.part);
            if (op.kind != draw::FigureOp::Markers) continue;
            draw::forEachMarkerLabel(f, op.layer, [&](const draw::Point&, const draw::FigureOp& label) {
                s.dataLabels.push_back(label.text);
            });
        }
        steps.push_back(std::move(s));
    });
    minihost::output::registerOutputClasses();
    const fs::path out = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    fs::remove_all(out);
    {
        minihost::Runner runner;
        prepareRunner(runner, out);
        runner.setData(data);
        EXPECT_TRUE(runner.setPictures("svg", 96));
        const auto result = runner.run(program);
        EXPECT_EQ(steps.size(), result.steps.size()) << program;
        for (std::size_t i = 0; i < result.steps.size() && i < steps.size(); ++i) {
            steps[i].returnCode = result.steps[i].returnCode;
            steps[i].log = result.steps[i].log;
            if (!result.steps[i].templates.empty()) steps[i].templateText = result.steps[i].templates[0];
            std::ifstream in(fs::path(result.steps[i].folder) / "graph1.svg");
            std::stringstream text;
            text << in.rdbuf();
            steps[i].svg = text.str();
            EXPECT_EQ(steps[i].returnCode, 0) << steps[i].log;
        }
    }
    draw::setFigureObserver({});
    std::error_code ec;
    fs::remove_all(out, ec);
    return steps;
}

inline Step runOne(const std::string& program, const std::string& name, const fs::path& data = DRAW_TEST_DATA) {
    std::vector<Step> steps = runSteps(program, name, data);
    EXPECT_EQ(steps.size(), 1u) << program;
    return steps.empty() ? Step{} : steps[0];
}

}  // namespace draw_tests
