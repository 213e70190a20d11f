// Texts whole, in every script, measured as drawn: each text of a picture is drawn whole in its
// region or left out with the crowded-graph note; headers tell their cells apart; characters
// of any installed font are drawn; named escapes show their characters; and the text check
// holds over every program of the examples and the shared pictures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "minihost/output/draw/backends/cairo_backend.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/check/text_check.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"
#include "tests/draw/png_pixel.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;

// What one run drew: per graph its texts by part, its text faults, and its SVG file; the log.
struct Drawn {
    struct Graph {
        std::vector<std::pair<std::string, std::string>> texts;  // part, text
        std::vector<std::string> faults;
        std::string svg;
    };
    std::vector<Graph> graphs;
    std::string log;

    std::vector<std::string> textsOf(const std::string& part) const {
        std::vector<std::string> out;
        for (const Graph& g : graphs)
            for (const auto& [p, t] : g.texts)
                if (p == part) out.push_back(t);
        return out;
    }
    bool svgHas(const std::string& text) const {
        return std::any_of(graphs.begin(), graphs.end(), [&](const Graph& g) { return g.svg.find(">" + text + "</text>") != std::string::npos; });
    }
};

Drawn runDrawn(const std::string& program) {
    Drawn d;
    draw::setFigureObserver([&](const draw::Figure& f) {
        Drawn::Graph g;
        for (const draw::FigureOp& op : f.ops)
            if (op.kind == draw::FigureOp::Text) g.texts.emplace_back(op.part, op.text);
        g.faults = draw::textFaults(f);
        d.graphs.push_back(std::move(g));
    });
    minihost::output::registerOutputClasses();
    const fs::path out = fs::temp_directory_path() / ("draw_whole_" + std::to_string(::getpid()));
    fs::remove_all(out);
    {
        minihost::Runner runner;
        draw_tests::prepareRunner(runner, out);
        EXPECT_TRUE(runner.setPictures("svg", 96));
        const auto result = runner.run(program);
        for (const auto& step : result.steps) d.log += step.log;
    }
    draw::setFigureObserver({});
    // The SVG files in the order the graphs were drawn: step by step, graph by graph.
    std::size_t k = 0;
    for (int step = 1; step < 50 && k < d.graphs.size(); ++step)
        for (int graph = 1; graph < 50 && k < d.graphs.size(); ++graph) {
            std::ifstream in(out / ("step" + std::to_string(step)) / ("graph" + std::to_string(graph) + ".svg"));
            if (!in) break;
            std::stringstream s;
            s << in.rdbuf();
            d.graphs[k++].svg = s.str();
        }
    std::error_code ec;
    fs::remove_all(out, ec);
    return d;
}

// Programs whose texts were cut at the edge of a plot area, a panel cell or the page: every text
// asked for is now in the SVG whole, and every graph passes the text check (or is noted).
TEST(TextsWhole, EveryTextAskedForIsDrawnWhole) {
    struct Case {
        const char* name;
        const char* program;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"labels of the first and last points", "proc qvplot data=t50pts; scatter x=X y=Y / datalabel=Name; run;", {"Hana", "Dev"}},
        {"a number at the right end", "proc qvplot data=t50pts; scatter x=X y=Y / datalabel=Y; run;", {"0.96", "5.2"}},
        {"labels at the bottom left", "proc qvplot data=t50pts; scatter x=X y=Y / datalabel=Name datalabelpos=bottomleft; run;",
         {"Hana", "Dev"}},
        {"dates", "proc qvplot data=t50pts; scatter x=Day y=Y / datalabel=Day; run;", {"01MAR2024", "04MAR2024"}},
        {"clustered bar labels in panels",
         "proc qvpanel data=t50bars; panelby qtr / columns=3; vbar cat / response=resp stat=mean limits=both group=g "
         "groupdisplay=cluster datalabel; run;",
         {"7.157"}},
        {"line labels at the cell's edge",
         "proc qvpanel data=t50trial; panelby arm / columns=2; hline week / response=chol stat=mean markers datalabel; run;", {}},
        {"the tallest bar's name in every column",
         "proc qvpanel data=t50stores; panelby region / columns=3; vbar store / response=revenue stat=sum categoryorder=respdesc; run;",
         {}},
        {"Chinese, Japanese and Korean names", "proc qvplot data=t50cities; hbar City / response=Temp datalabel; run;",
         {"東京", "北京", "서울", "Москва"}},
        {"a named escape in a density legend (QVPLOT)",
         "proc qvplot data=t50lab; histogram chol; density chol / type=normal(mu=200 sigma=25); run;", {"Normal, μ=200, σ=25"}},
        {"a named escape in a density legend (QVPANEL)",
         "proc qvpanel data=t50lab; panelby arm / columns=2; histogram chol; density chol / type=normal(mu=200 sigma=25); run;",
         {"Normal, μ=200, σ=25"}},
    };
    for (const Case& c : cases) {
        const Drawn d = runDrawn(c.program);
        ASSERT_FALSE(d.graphs.empty()) << c.name << d.log;
        for (const std::string& t : c.texts) EXPECT_TRUE(d.svgHas(t)) << c.name << ": " << t;
        const bool noted = d.log.find("990/73") != std::string::npos;
        for (const Drawn::Graph& g : d.graphs) {
            if (!noted) {
                EXPECT_TRUE(g.faults.empty()) << c.name << ": " << testing::PrintToString(g.faults);
            }
        }
        EXPECT_EQ(d.log.find("(*ESC*)"), std::string::npos) << c.name;
        for (const Drawn::Graph& g : d.graphs) EXPECT_EQ(g.svg.find("(*ESC*)"), std::string::npos) << c.name;
    }
}

// The first bar of every panel column keeps its whole name (it was cut to "Store…" beside the
// first column).
TEST(TextsWhole, TickTextsOfEveryPanelColumnAreWhole) {
    const Drawn d = runDrawn(
        "proc qvpanel data=t50stores; panelby region / columns=3; vbar store / response=revenue stat=sum categoryorder=respdesc; run;");
    for (const std::string& t : d.textsOf("axis x")) EXPECT_EQ(t.find("\u2026"), std::string::npos) << t;
}

// The labels of needles below their base stand under the needle's end, on its side of the base.
TEST(TextsWhole, LabelsOfNegativeNeedlesStandUnderTheirEnds) {
    draw::FigureOps texts;
    draw::setFigureObserver([&](const draw::Figure& f) {
        for (const draw::FigureOp& op : f.ops)
            if (op.kind == draw::FigureOp::Text) texts.push_back(op);
    });
    minihost::output::registerOutputClasses();
    const fs::path out = fs::temp_directory_path() / ("draw_needles_" + std::to_string(::getpid()));
    {
        minihost::Runner runner;
        draw_tests::prepareRunner(runner, out);
        runner.run("proc qvplot data=t50needles; needle x=x y=y / datalabel=y; run;");
    }
    draw::setFigureObserver({});
    std::error_code ec;
    fs::remove_all(out, ec);
    const auto find = [&](const std::string& part, const std::string& text) {
        for (const draw::FigureOp& op : texts)
            if (op.part.rfind(part, 0) == 0 && op.text == text) return op.points[0].y;
        ADD_FAILURE() << part << " " << text;
        return 0.0;
    };
    const double zero = find("axis y", "0");
    EXPECT_GT(find("plot NEEDLE", "-3"), zero + 8);
    EXPECT_GT(find("plot NEEDLE", "-6"), find("plot NEEDLE", "-3") + 8);
    EXPECT_LT(find("plot NEEDLE", "4"), zero - 8);
}

// Lattice strips and headers of three class values tell every cell apart: no two alike, none
// shortened, none below the readable size.
TEST(TextsWhole, HeadersTellTheirCellsApart) {
    struct Case {
        const char* name;
        const char* program;
        std::size_t headers;
    };
    const Case cases[] = {
        {"row lattice", "proc qvpanel data=t50sites; panelby site / layout=rowlattice rows=4; hbar half / response=v; run;", 4},
        {"column lattice", "proc qvpanel data=t50sites; panelby site / layout=columnlattice columns=4; vbar half / response=v; run;", 4},
        {"three values, six columns",
         "proc qvpanel data=t50yields; panelby variety rate year / columns=6 rows=4 novarname; scatter x=fert y=yield; run;", 24},
    };
    for (const Case& c : cases) {
        const Drawn d = runDrawn(c.program);
        ASSERT_EQ(d.graphs.size(), 1u) << c.name << d.log;
        // A header of several lines: the lines of one strip follow one another.
        const std::vector<std::string> texts = d.textsOf("header");
        for (const std::string& t : texts) EXPECT_EQ(t.find("\u2026"), std::string::npos) << c.name << ": " << t;
        std::string all;
        for (const std::string& t : texts) all += t + "|";
        if (std::string(c.name) != "three values, six columns") {
            for (int k = 1; k <= 4; ++k)
                EXPECT_NE(all.find("Plant " + std::to_string(k)), std::string::npos) << c.name << ": " << all;
        } else {
            for (const char* v : {"2019", "2020", "Alma", "0.05", "0.1"}) EXPECT_NE(all.find(v), std::string::npos) << all;
        }
        EXPECT_TRUE(d.graphs[0].faults.empty()) << c.name << ": " << testing::PrintToString(d.graphs[0].faults);
    }
}

// Two axis tables with CLASS= the panel variable: each row names its own variable, never the
// class of another cell.
TEST(TextsWhole, AxisTableRowsNameTheirVariable) {
    const Drawn d = runDrawn(
        "proc qvpanel data=t50stock; panelby tk / columns=2; series x=day y=close; colaxistable close open / class=tk label; run;");
    const std::vector<std::string> labels = d.textsOf("axis table labels");
    ASSERT_FALSE(labels.empty());
    for (const std::string& l : labels) EXPECT_TRUE(l == "close" || l == "open") << l;
    EXPECT_NE(std::find(labels.begin(), labels.end(), "open"), labels.end());
}

// A CJK character is drawn as its glyph (a font of the system has it), not as an empty box: the
// middle column of 東, one stroke from top to bottom, is ink almost all the way down.
TEST(TextsWhole, CjkGlyphsAreDrawnFromAFontThatHasThem) {
    EXPECT_FALSE(draw::textLacksGlyphs("東京 서울", 10));
    EXPECT_FALSE(draw::textLacksGlyphs("Zürich Москва μσ", 10));
    EXPECT_GT(draw::textWidth("東京", 10), 15);
    draw::Figure f;
    f.width = 120;
    f.height = 100;
    f.rect(0, 0, 120, 100, draw::Paint::filled(0xFFFFFF));
    draw::TextStyle st;
    st.size = 60;
    f.text(60, 80, "東", st);
    const fs::path png = fs::temp_directory_path() / ("draw_cjk_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(draw::writePng(f, png.string(), 96));
    const draw::InkBox ink = draw::textInk("東", 60, false, false, "");
    ASSERT_GT(ink.h, 30);
    const int middle = static_cast<int>(std::lround(60 - draw::textWidth("東", 60) / 2 + ink.x + ink.w / 2));
    int dark = 0, rows = 0;
    for (int y = static_cast<int>(80 + ink.y) + 2; y < static_cast<int>(80 + ink.y + ink.h) - 2; ++y, ++rows) {
        bool any = false;
        for (int x = middle - 2; x <= middle + 2; ++x) any = any || (draw_tests::pngPixel(png, x, y) & 0xFF) < 0x80;
        dark += any ? 1 : 0;
    }
    fs::remove(png);
    EXPECT_GT(dark, rows * 8 / 10) << dark << " of " << rows;
}

// A text reaching past its region is moved in whole; one too wide for it is left out and said.
TEST(TextsWhole, AFigureTextStandsWholeInItsRegionOrIsLeftOut) {
    draw::Figure f;
    f.width = 200;
    f.height = 100;
    draw::TextStyle st;
    st.size = 10;
    f.part = "plot TEXT";
    f.text(195, 50, "Wide text", st);  // past the page's right edge
    f.clip(20, 20, 100, 60);
    f.text(25, 50, "Inside text", st);   // past the clip's left edge
    f.text(70, 50, std::string(60, 'W'), st);  // wider than the clip
    f.text(500, 50, "Nowhere", st);      // wholly outside
    f.endClip();
    std::vector<draw::TextBox> boxes;
    for (const draw::FigureOp& op : f.ops)
        if (op.kind == draw::FigureOp::Text) boxes.push_back(draw::textBox(op.points[0].x, op.points[0].y, op.text, op.textStyle));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_LE(boxes[0].x + boxes[0].w, 200.5);
    EXPECT_GE(boxes[1].x, 19.5);
    EXPECT_LE(boxes[1].x + boxes[1].w, 120.5);
    ASSERT_EQ(f.textsLeftOut.size(), 1u);
    EXPECT_EQ(draw::textFaults(f).size(), 1u);
}

// A text left out is named by its part and the text; a long one by its start, cut at a
// character's start, and its length, so that a figure leaving out many long texts holds no
// second copy of them. Whatever leaves a text out names it so.
TEST(TextsWhole, ALongTextLeftOutIsNamedByItsStartAndLength) {
    const std::size_t most = draw::kLeftOutShown;
    const std::string ascii(3000, 'a');
    // "é" is two bytes: the 200th byte starts one when the text is led by one 'x'.
    std::string accented = "x";
    while (accented.size() < 3000) accented += "\xC3\xA9";
    struct Case {
        std::string text, named;
    } cases[] = {
        {"Short", "plot TEXT \"Short\""},
        {std::string(most, 'b'), "plot TEXT \"" + std::string(most, 'b') + "\""},
        {std::string(most + 1, 'b'), "plot TEXT \"" + std::string(most, 'b') + "...\" (" + std::to_string(most + 1) + " bytes)"},
        {ascii, "plot TEXT \"" + ascii.substr(0, most) + "...\" (3000 bytes)"},
        {accented, "plot TEXT \"" + accented.substr(0, most - 1) + "...\" (" + std::to_string(accented.size()) + " bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(draw::leftOutName("plot TEXT", c.text), c.named);
        // Too wide for the page: left out, named so, and the check says that name.
        draw::Figure f;
        f.width = 20;
        f.height = 100;
        f.part = "plot TEXT";
        draw::TextStyle st;
        st.size = 10;
        f.text(10, 50, c.text, st);
        ASSERT_EQ(f.textsLeftOut, std::vector<std::string>{c.named});
        const std::vector<std::string> faults = draw::textFaults(f);
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0], "left out, no room whole in its region: " + c.named);
        // A label of the data left out is named the same way.
        st.label = true;
        f.text(10, 50, c.text, st);
        ASSERT_EQ(f.labelsLeftOut.size(), 1u);
        EXPECT_EQ(f.labelsLeftOut[0].what, c.named);
    }
}

// The check of many texts on one row, every one over the next: it stops at the faults asked
// for, and finds those of a few texts among many apart.
TEST(TextsWhole, TheTextCheckSweepsManyTextsAndStopsEarly) {
    draw::Figure f;
    f.width = 1e6;
    f.height = 200;
    draw::TextStyle st;
    st.size = 8;
    f.part = "margin AXISTABLE";
    for (int i = 0; i < 20000; ++i) f.text(20 + i * 5.0, 100, "1234.5", st);  // each over its neighbours
    EXPECT_EQ(draw::textFaults(f, 5).size(), 5u);
    EXPECT_EQ(draw::textFaults(f, 1).size(), 1u);
    draw::Figure apart;
    apart.width = 1e6;
    apart.height = 2000;
    apart.part = "margin AXISTABLE";
    for (int i = 0; i < 20000; ++i) apart.text(20 + (i % 1000) * 60.0, 20 + (i / 1000) * 12.0, "1234.5", st);
    apart.text(20 + 500 * 60.0 + 10, 20 + 7 * 12.0, "99", st);  // over one of them
    const std::vector<std::string> faults = draw::textFaults(apart);
    ASSERT_EQ(faults.size(), 1u) << testing::PrintToString(faults);
    EXPECT_NE(faults[0].find("\"99\""), std::string::npos);
}

// Labels of the data never overprint: one that would steps aside a line the way its style
// allows, or is left out (and the check says so); labels apart stay where they are.
TEST(TextsWhole, DataLabelsStepAsideOrAreLeftOut) {
    draw::Figure f;
    f.width = 200;
    f.height = 200;
    f.part = "plot BARCHARTPARM";
    draw::TextStyle st;
    st.size = 8;
    st.label = true;
    st.labelStep = -1;
    f.text(100, 100, "7.15667", st);
    f.text(104, 100, "8.35333", st);  // over the first: a line up
    f.text(30, 100, "1.5", st);       // apart: where it is asked
    st.labelStep = 0;
    f.text(100, 100, "2.02333", st);  // may not step: left out
    std::vector<std::pair<std::string, double>> drawn;
    for (const draw::FigureOp& op : f.ops)
        if (op.kind == draw::FigureOp::Text) drawn.emplace_back(op.text, op.points[0].y);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], (std::pair<std::string, double>{"7.15667", 100}));
    EXPECT_EQ(drawn[1].first, "8.35333");
    EXPECT_LT(drawn[1].second, 100 - 8);
    EXPECT_EQ(drawn[2], (std::pair<std::string, double>{"1.5", 100}));
    // Left out among the labels: a fault until the plot drawing it names it (its statement is
    // then noted instead of the graph).
    EXPECT_TRUE(f.textsLeftOut.empty());
    ASSERT_EQ(f.labelsLeftOut.size(), 1u);
    EXPECT_NE(f.labelsLeftOut[0].what.find("2.02333"), std::string::npos);
    EXPECT_FALSE(draw::textFaults(f).empty());
    f.labelsLeftOut[0].statement = "BarChartParm";
    f.labelsLeftOut[0].at = 0;
    EXPECT_TRUE(draw::textFaults(f).empty());
}

// A label that finds no room the way it steps (at its region's edge, or over the labels of
// ties) steps the other way, a line or two; only then is it left out.
TEST(TextsWhole, DataLabelsStepTheOtherWayWhenTheirWayIsFull) {
    struct Case {
        const char* name;
        double y;           // where the labels are asked for (all at one point)
        int step;           // the way they step
        std::size_t count;  // labels asked for
        std::size_t drawn;  // of them drawn
    };
    const Case cases[] = {
        {"down at the bottom edge: up instead", 195, 1, 3, 3},
        {"up at the top edge: down instead", 12, -1, 3, 3},
        {"ties in the middle: two each way", 100, -1, 7, 5},
        {"may not step", 100, 0, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw::Figure f;
        f.width = 200;
        f.height = 200;
        f.part = "plot SERIESPLOT";
        draw::TextStyle st;
        st.size = 8;
        st.label = true;
        st.labelStep = c.step;
        for (std::size_t k = 0; k < c.count; ++k) f.text(100, c.y, "L" + std::to_string(k), st);
        std::vector<draw::TextBox> boxes;
        for (const draw::FigureOp& op : f.ops)
            if (op.kind == draw::FigureOp::Text) boxes.push_back(draw::textBox(op.points[0].x, op.points[0].y, op.text, op.textStyle));
        EXPECT_EQ(boxes.size(), c.drawn);
        EXPECT_EQ(f.labelsLeftOut.size(), c.count - c.drawn);
        for (const draw::TextBox& b : boxes) {
            EXPECT_GE(b.y, -0.5);
            EXPECT_LE(b.y + b.h, 200.5);
        }
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j) EXPECT_FALSE(boxes[i].overlaps(boxes[j], 0.5)) << i << " " << j;
    }
}

// Graphs crowded by design: more texts than their page can hold whole and apart, so some are
// left out and the log says so (990/73). Program (under the repository), step, graph, and why.
struct CrowdedByDesign {
    const char* program;
    int step, graph;
    const char* why;
};
// None today: every graph of the corpus has room for its texts (labels that would overprint
// step aside a line). An entry reads {"tests/pictures/s5/NAME/program.qv", 1, 1, "why"}.
const std::vector<CrowdedByDesign> kCrowdedByDesign = {};

// Every program of the examples and of the picture corpus (tests/pictures): each graph passes
// the text check, or it is one of the few crowded by design and its step's log names it with
// the crowded-graph note. A graph of the list that passes the check must leave the list.
TEST(TextsWhole, TheTextCheckHoldsOverEveryProgram) {
    struct Program {
        fs::path file, data;
    };
    const fs::path source(DRAW_TEST_SOURCE);
    std::vector<Program> programs;
    for (const auto& e : fs::directory_iterator(source / "examples"))
        if (e.path().extension() == ".prog") programs.push_back({e.path(), e.path().parent_path()});
    const fs::path pictures = source / "tests" / "pictures";
    for (const auto& e : fs::directory_iterator(pictures))
        if (e.path().extension() == ".prog") programs.push_back({e.path(), pictures / "data"});
    for (const char* round : {"s4", "s5"})
        for (const auto& e : fs::directory_iterator(pictures / round))
            if (fs::exists(e.path() / "program.qv")) programs.push_back({e.path() / "program.qv", e.path()});
    std::sort(programs.begin(), programs.end(), [](const Program& a, const Program& b) { return a.file < b.file; });
    ASSERT_GT(programs.size(), 60u);
    std::set<std::string> listedSeen;
    minihost::output::registerOutputClasses();
    for (const Program& p : programs) {
        const std::string name = fs::relative(p.file, source).string();
        std::vector<std::vector<std::string>> faults;
        draw::setFigureObserver([&](const draw::Figure& f) { faults.push_back(draw::textFaults(f, 3)); });
        const fs::path out = fs::temp_directory_path() / ("draw_every_" + std::to_string(::getpid()));
        fs::remove_all(out);
        minihost::RunResult result;
        {
            minihost::Runner runner;
            draw_tests::prepareRunner(runner, out);
            runner.setData(p.data);
            runner.setCollectStepFiles(false);
            EXPECT_TRUE(runner.setPictures("png", 96));
            result = runner.runFile(p.file);
        }
        draw::setFigureObserver({});
        // The graphs were drawn step by step, graph by graph: each picture file names its figure.
        std::vector<std::tuple<int, int, const std::string*>> graphs;  // step, graph, the step's log
        for (const minihost::StepResult& step : result.steps)
            for (int k = 1; fs::exists(out / ("step" + std::to_string(step.number)) / ("graph" + std::to_string(k) + ".png")); ++k)
                graphs.emplace_back(step.number, k, &step.log);
        std::error_code ec;
        fs::remove_all(out, ec);
        ASSERT_EQ(graphs.size(), faults.size()) << name;
        for (std::size_t i = 0; i < graphs.size(); ++i) {
            const int step = std::get<0>(graphs[i]), graph = std::get<1>(graphs[i]);
            const std::string* const log = std::get<2>(graphs[i]);
            const auto listed = std::find_if(std::begin(kCrowdedByDesign), std::end(kCrowdedByDesign), [&](const CrowdedByDesign& c) {
                return name == c.program && step == c.step && graph == c.graph;
            });
            const std::string where = name + " step " + std::to_string(step) + " graph " + std::to_string(graph);
            if (listed != std::end(kCrowdedByDesign)) listedSeen.insert(where);
            if (faults[i].empty()) {
                EXPECT_EQ(listed, std::end(kCrowdedByDesign)) << where << " is listed as crowded but its texts all stand whole";
                continue;
            }
            EXPECT_NE(listed, std::end(kCrowdedByDesign)) << where << ": " << testing::PrintToString(faults[i]);
            EXPECT_NE(log->find("graph" + std::to_string(graph) + " is too crowded for its texts"), std::string::npos)
                << where << " has faults but no crowded-graph note:\n" << *log;
        }
    }
    EXPECT_EQ(listedSeen.size(), std::size(kCrowdedByDesign)) << "a graph listed as crowded was not drawn";
}

}  // namespace
