// The SVG text and PNG bytes a figure paints, for tests that compare two ways of drawing.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <unistd.h>

#include "minihost/output/draw/backends/cairo_backend.h"
#include "minihost/output/draw/figure/figure.h"

namespace draw_tests {

inline std::string fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The SVG and PNG bytes of a figure, written to files named after `name` and read back.
inline std::pair<std::string, std::string> paintedBytes(const minihost::output::draw::Figure& f, const std::string& name) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string stem = name + "_" + std::to_string(::getpid());
    const std::filesystem::path svg = dir / (stem + ".svg"), png = dir / (stem + ".png");
    EXPECT_TRUE(minihost::output::draw::writeSvg(f, svg.string(), 96));
    EXPECT_TRUE(minihost::output::draw::writePng(f, png.string(), 96));
    std::pair<std::string, std::string> out{fileBytes(svg), fileBytes(png)};
    std::filesystem::remove(svg);
    std::filesystem::remove(png);
    return out;
}

}  // namespace draw_tests
