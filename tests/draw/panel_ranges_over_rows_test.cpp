// The ranges panel cells share over many rows (enough to be collected in parts at once, and kept
// with the rows for every page): every page of a panel graph shows the same axes, taken over the
// rows in a cell only (a row whose class value is left out widens no axis), and each column of a
// lattice keeping its own X range takes it over its own rows, never over another column's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "panel/qvpanl_entry.h"
#include "plot/qvplot_entry.h"

namespace {

namespace draw = minihost::output::draw;
namespace fs = std::filesystem;

// More rows than one part of a collection takes (parts of 65,536 rows, two at least).
constexpr int kRows = 280000;

// A scratch folder holding big.csv as `write` writes it; removed with the value.
struct DataFolder {
    fs::path path;
    DataFolder(const std::string& name, const std::function<void(std::ofstream&)>& write)
        : path(fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
        std::ofstream out(path / "big.csv");
        write(out);
    }
    ~DataFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The numbers along the X axes of each figure a program draws over the data of `data`.
std::vector<std::vector<double>> xTickNumbers(const DataFolder& data, const std::string& program) {
    std::vector<std::vector<double>> figures;
    draw::setFigureObserver([&](const draw::Figure& f) {
        std::vector<double> numbers;
        for (const draw::FigureOp& op : f.ops) {
            if (op.kind != draw::FigureOp::Text || op.part != "axis x") continue;
            char* end = nullptr;
            const double v = std::strtod(op.text.c_str(), &end);
            if (end && end != op.text.c_str() && *end == '\0') numbers.push_back(v);
        }
        figures.push_back(std::move(numbers));
    });
    minihost::output::registerOutputClasses();
    {
        minihost::Runner runner;
        runner.registerModule("QVPLOT", &qvplot::mcn_main);
        runner.registerModule("QVPANEL", &qvpanel::mcn_main);
        runner.setData(data.path);
        runner.setClock("2024-05-01T10:00:00");
        runner.setOut(data.path / "out");
        EXPECT_TRUE(runner.setPictures("png", 96));
        for (const auto& s : runner.run(program).steps) EXPECT_EQ(s.returnCode, 0) << s.log;
    }
    draw::setFigureObserver(nullptr);
    return figures;
}

std::string listed(const std::vector<double>& v) {
    std::string s;
    for (double d : v) s += std::to_string(d) + " ";
    return s;
}

// Six panel classes over two pages of four cells, x from 0 to 100; every 500th row has no
// class value and an x of 5000. Without MISSING that row is in no cell: the axes of both pages
// stop near 100 and are the same on both. With MISSING it has a cell of its own, and the axes
// of both pages reach it.
TEST(PanelRangesOverRows, EveryPageSharesTheRangeOfTheRowsInCells) {
    const DataFolder data("panel_ranges_left_out", [](std::ofstream& out) {
        out << "c,x,y\n";
        for (int i = 0; i < kRows; ++i) {
            if (i % 500 == 0) out << ",5000,-900\n";
            else out << 'k' << i % 6 << ',' << (i % 1000) / 10.0 << ',' << (i % 700) / 14.0 << '\n';
        }
    });
    const std::string options = "options obslimit=" + std::to_string(kRows) + ";\n";
    const auto left = xTickNumbers(data, options + "proc qvpanel data=big; panelby c / columns=2 rows=2; scatter x=x y=y; run;");
    ASSERT_EQ(left.size(), 2u) << "two pages";
    for (const std::vector<double>& ticks : left) {
        ASSERT_FALSE(ticks.empty());
        EXPECT_LE(*std::max_element(ticks.begin(), ticks.end()), 200) << listed(ticks);
        EXPECT_EQ(ticks, left[0]) << "the pages' axes differ";
    }
    const auto kept =
        xTickNumbers(data, options + "proc qvpanel data=big; panelby c / columns=2 rows=2 missing; scatter x=x y=y; run;");
    ASSERT_EQ(kept.size(), 2u) << "two pages";
    for (const std::vector<double>& ticks : kept) {
        ASSERT_FALSE(ticks.empty());
        EXPECT_GE(*std::max_element(ticks.begin(), ticks.end()), 5000) << listed(ticks);
        EXPECT_EQ(ticks, kept[0]) << "the pages' axes differ";
    }
}

// A lattice whose columns keep their own X ranges (UNISCALE=ROW): the rows of column L hold x
// from 0 to 10, those of column R from 500 to 600. Each column's axis covers its own rows only:
// no tick between them, where an axis over both columns' rows would stand.
TEST(PanelRangesOverRows, EachLatticeColumnTakesItsOwnRows) {
    const DataFolder data("panel_ranges_lattice", [](std::ofstream& out) {
        out << "a,b,x,y\n";
        for (int i = 0; i < kRows; ++i) {
            const bool right = i % 2 == 1;
            const double x = right ? 500 + (i % 1000) / 10.0 : (i % 1000) / 100.0;
            out << (right ? 'R' : 'L') << ',' << (i % 3 == 0 ? 'u' : 'v') << ',' << x << ',' << (i % 700) / 14.0 << '\n';
        }
    });
    const std::string program = "options obslimit=" + std::to_string(kRows) +
                                ";\nproc qvpanel data=big; panelby a b / layout=lattice uniscale=row; scatter x=x y=y; run;";
    const auto figures = xTickNumbers(data, program);
    ASSERT_EQ(figures.size(), 1u);
    const std::vector<double>& ticks = figures[0];
    ASSERT_FALSE(ticks.empty());
    EXPECT_TRUE(std::any_of(ticks.begin(), ticks.end(), [](double v) { return v <= 20; })) << listed(ticks);
    EXPECT_TRUE(std::any_of(ticks.begin(), ticks.end(), [](double v) { return v >= 480; })) << listed(ticks);
    EXPECT_TRUE(std::none_of(ticks.begin(), ticks.end(), [](double v) { return v > 50 && v < 450; })) << listed(ticks);
}

}  // namespace
