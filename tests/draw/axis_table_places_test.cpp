// Axis tables beside a plot on a discrete axis, and boxes hatched in their groups' patterns,
// drawn end to end through the runner in both procedures.
//
// An axis table stands at the categories its plots give the axis: its X= values that are none
// of them add no categories (the axis keeps the plots' own), and the values there are named in
// a note as not drawn. Boxes drawn with Display=(fillpattern) carry their group's hatch, and so
// do their legend swatches.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "minihost/output/draw/figure/figure.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace draw = minihost::output::draw;

const std::set<std::string> kCategories = {"Alpha", "Beta", "Delta", "Gamma"};

struct Seen {
    std::vector<std::set<std::string>> xCategories;  // of each discrete x axis of a plot area
    std::set<std::string> tableTexts;                // the texts drawn outside any axis or legend
    std::size_t legendLines = 0, plotPolygons = 0;
    std::string log;
};

Seen drawnOnce(const std::string& program) {
    Seen seen;
    std::size_t figures = 0;
    draw_tests::runTakingFigures("axis_table_places", program, seen.log, [&](const draw::Figure& f) {
        ++figures;
        for (const draw::FigureAudit::Axis& a : f.audit.axes)
            if (a.name == "x" && a.kind == draw::FigureAudit::AxisKind::Discrete && a.used)
                seen.xCategories.emplace_back(a.scale.categories().begin(), a.scale.categories().end());
        for (const draw::FigureOp& op : f.ops) {
            if (op.kind == draw::FigureOp::Text && op.part.rfind("axis", 0) != 0 && op.part != "legend")
                seen.tableTexts.insert(op.text);
            if (op.part == "legend" && op.kind == draw::FigureOp::Line) ++seen.legendLines;
            if (op.part.rfind("plot", 0) == 0 && op.kind == draw::FigureOp::Polygon) ++seen.plotPolygons;
        }
    });
    EXPECT_EQ(figures, 1u) << program;
    return seen;
}

struct TableCase {
    const char* name;
    const char* proc;    // the PROC statement (and PANELBY)
    const char* table;   // the axis table statement, without its X=
};

const TableCase kTables[] = {
    {"plot_bottom_outside", "proc qvplot data=tablecats;\n", "xaxistable y / stat=mean position=bottom location=outside"},
    {"plot_top_outside", "proc qvplot data=tablecats;\n", "xaxistable y / stat=mean position=top location=outside"},
    {"plot_bottom_inside", "proc qvplot data=tablecats;\n", "xaxistable y / stat=mean position=bottom location=inside"},
    {"plot_top_inside_class", "proc qvplot data=tablecats;\n", "xaxistable y / stat=mean position=top location=inside class=g"},
    {"plot_bottom_outside_class", "proc qvplot data=tablecats;\n",
     "xaxistable y / stat=mean position=bottom location=outside class=g"},
    {"panel_top", "proc qvpanel data=tablecats;\npanelby p;\n", "colaxistable y / stat=mean position=top"},
    {"panel_bottom_class", "proc qvpanel data=tablecats;\npanelby p;\n", "colaxistable y / stat=mean position=bottom class=g"},
};

class AxisTablePlaces : public ::testing::TestWithParam<TableCase> {};

// X= a numeric variable beside a scatter over text categories: the axis keeps the scatter's
// four categories, no table value is drawn, and a note says why.
TEST_P(AxisTablePlaces, ValuesAtNoCategoryAddNoneAndAreNoted) {
    const TableCase& c = GetParam();
    const Seen seen = drawnOnce(std::string(c.proc) + "scatter x=c y=y;\n" + c.table + " x=x;\nrun;\n");
    ASSERT_FALSE(seen.xCategories.empty());
    for (const auto& cats : seen.xCategories) EXPECT_EQ(cats, kCategories) << c.name;
    EXPECT_NE(seen.log.find("990/61"), std::string::npos) << seen.log;
    EXPECT_NE(seen.log.find("AXISTABLE is not drawn: its X= values (x) are none of the categories"), std::string::npos)
        << seen.log;
    // The means of y by x (each row its own x) are not drawn anywhere.
    EXPECT_FALSE(seen.tableTexts.count("11")) << c.name;
    EXPECT_FALSE(seen.tableTexts.count("12")) << c.name;
}

// X= the scatter's own category variable: the table's means stand under the categories, the
// axis as before, and nothing is noted.
TEST_P(AxisTablePlaces, ValuesAtTheCategoriesAreDrawn) {
    const TableCase& c = GetParam();
    const Seen seen = drawnOnce(std::string(c.proc) + "scatter x=c y=y;\n" + c.table + " x=c;\nrun;\n");
    ASSERT_FALSE(seen.xCategories.empty());
    for (const auto& cats : seen.xCategories) EXPECT_EQ(cats, kCategories) << c.name;
    EXPECT_EQ(seen.log.find("990/61"), std::string::npos) << seen.log;
    EXPECT_FALSE(seen.tableTexts.empty()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Tables, AxisTablePlaces, ::testing::ValuesIn(kTables),
                         [](const auto& info) { return std::string(info.param.name); });

struct BoxCase {
    const char* name;
    const char* program;
};

const BoxCase kBoxes[] = {
    {"plot_vbox", "proc qvplot data=tablecats;\nstyleattrs datafillpatterns=(L1 R1 X1);\n"
                  "vbox y / category=c group=g fillpattern name='b';\nkeylegend 'b';\nrun;\n"},
    {"plot_hbox", "proc qvplot data=tablecats;\nstyleattrs datafillpatterns=(L1 R1 X1);\n"
                  "hbox y / category=c group=g fillpattern name='b';\nkeylegend 'b';\nrun;\n"},
    {"plot_vbox_attrs", "proc qvplot data=tablecats;\n"
                        "vbox y / category=c group=g fillpattern fillpatternattrs=(pattern=X3) name='b';\nkeylegend 'b';\nrun;\n"},
    {"panel_vbox", "proc qvpanel data=tablecats;\npanelby p;\nstyleattrs datafillpatterns=(L1 R1 X1);\n"
                   "vbox y / category=c group=g fillpattern name='b';\nkeylegend 'b';\nrun;\n"},
    {"panel_hbox", "proc qvpanel data=tablecats;\npanelby p;\nstyleattrs datafillpatterns=(L1 R1 X1);\n"
                   "hbox y / category=c group=g fillpattern name='b';\nkeylegend 'b';\nrun;\n"},
};

class HatchedBoxes : public ::testing::TestWithParam<BoxCase> {};

// The boxes are hatched (drawn as outlined areas with lines over them) and each legend swatch
// carries lines of its hatch; without FILLPATTERN neither is.
TEST_P(HatchedBoxes, BoxesAndSwatchesCarryTheirPattern) {
    const BoxCase& c = GetParam();
    const Seen hatched = drawnOnce(c.program);
    EXPECT_GT(hatched.plotPolygons, 0u) << c.name;
    EXPECT_GE(hatched.legendLines, 3u) << c.name;  // three groups, each swatch hatched
    std::string plain = c.program;
    plain.replace(plain.find(" fillpattern "), std::string(" fillpattern ").size(), " ");
    if (const auto at = plain.find(" fillpatternattrs=(pattern=X3)"); at != std::string::npos)
        plain.erase(at, std::string(" fillpatternattrs=(pattern=X3)").size());
    const Seen flat = drawnOnce(plain);
    EXPECT_EQ(flat.legendLines, 0u) << plain;
    EXPECT_EQ(flat.plotPolygons, 0u) << plain;
}

INSTANTIATE_TEST_SUITE_P(Boxes, HatchedBoxes, ::testing::ValuesIn(kBoxes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
