// Pictures of final graphs: small renders through the renderer, checked for what the picture
// holds (frame size, titles, axes, the shapes of each plot and their counts, legends, panels,
// escaped text) rather than exact drawing; and one program end to end through the runner.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "minihost/objects/kx_layer.h"
#include "minihost/output/draw/axis.h"
#include "minihost/output/draw/graph_drawer.h"
#include "minihost/output/draw/style.h"
#include "minihost/output/draw/svg_writer.h"
#include "minihost/output/manager.h"
#include "minihost/output/render_record.h"
#include "minihost/output/settings.h"
#include "minihost/output/template_class.h"
#include "minihost/runner/runner.h"
#include "minihost/stats/computed_columns.h"
#include "minihost/supervisor/host.h"
#include "plot/qvplot_entry.h"

namespace {

namespace fs = std::filesystem;
using minihost::output::DynamicValue;
using minihost::output::OutputTable;
using minihost::output::TableColumn;
namespace draw = minihost::output::draw;

// ---------------------------------------------------------------- helpers

// A column of the test data: numbers (NaN for missing) or texts.
struct Col {
    std::string name;
    std::variant<std::vector<double>, std::vector<std::string>> values;
};

OutputTable makeTable(const std::vector<Col>& cols) {
    OutputTable t;
    std::size_t rows = 0;
    for (const Col& c : cols) {
        TableColumn col;
        col.name = c.name;
        if (std::holds_alternative<std::vector<double>>(c.values)) {
            col.type = zor::kColumnDouble;
            col.length = 8;
            rows = std::get<std::vector<double>>(c.values).size();
        } else {
            col.type = zor::kColumnTextDefined;
            col.length = 8;
            rows = std::get<std::vector<std::string>>(c.values).size();
        }
        t.addColumn(col);
    }
    for (std::size_t r = 0; r < rows; ++r) {
        char* row = t.appendRow();
        for (std::size_t k = 0; k < cols.size(); ++k) {
            const TableColumn& col = t.columns[k];
            if (auto d = std::get_if<std::vector<double>>(&cols[k].values)) {
                double v = (*d)[r];
                if (std::isnan(v)) v = minihost::output::missingDouble();
                std::memcpy(row + col.offset, &v, sizeof v);
            } else {
                const std::string& s = std::get<std::vector<std::string>>(cols[k].values)[r];
                std::memset(row + col.offset, ' ', static_cast<std::size_t>(col.length));
                std::memcpy(row + col.offset, s.data(), std::min<std::size_t>(s.size(), static_cast<std::size_t>(col.length)));
            }
        }
    }
    return t;
}

const std::vector<Col> kPeople = {
    {"Name", std::vector<std::string>{"Alice", "Barbara", "Carol", "Alfred", "Henry", "James", "Jane"}},
    {"Sex", std::vector<std::string>{"F", "F", "F", "M", "M", "M", "F"}},
    {"Height", std::vector<double>{56.5, 65.3, 62.8, 69, 63.5, 57.3, 59.8}},
    {"Weight", std::vector<double>{84, 98, 102.5, 112.5, 102.5, 83, 84.5}},
};

// The part of the picture inside the group of that class (first one), tags included.
std::string section(const std::string& svg, const std::string& cls) {
    const std::string open = "<g class=\"" + cls + "\"";
    std::size_t at = svg.find(open);
    if (at == std::string::npos) return {};
    std::size_t depth = 0, i = at;
    while (i < svg.size()) {
        const std::size_t nextOpen = svg.find("<g ", i + 1), nextClose = svg.find("</g>", i + 1);
        if (nextClose == std::string::npos) break;
        if (nextOpen != std::string::npos && nextOpen < nextClose) {
            ++depth;
            i = nextOpen;
        } else {
            if (depth == 0) return svg.substr(at, nextClose + 4 - at);
            --depth;
            i = nextClose;
        }
    }
    return svg.substr(at);
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Every <text> content of a section, in order.
std::vector<std::string> texts(const std::string& svg) {
    std::vector<std::string> out;
    static const std::regex re("<text[^>]*>([^<]*)</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}

bool hasText(const std::string& svg, const std::string& t) {
    for (const auto& s : texts(svg))
        if (s == t) return true;
    return false;
}

// A run and a step open around each test; renders go through the renderer with the
// statistics' computed columns, and the picture is read from the step folder.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        out_ = fs::temp_directory_path() / ("draw_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(out_);
        fs::create_directories(out_);
        minihost::output::registerOutputClasses();
        minihost::output::setComputedColumnHook(&minihost::stats::computeColumns);
        minihost::beginProgramRun(out_, {});
        minihost::beginStep(1, "QVPLOT");
        minihost::objects::beginStep();
    }
    void TearDown() override {
        if (minihost::objects::stepOpen()) minihost::objects::endStep();
        minihost::endStep();
        minihost::endProgramRun();
        std::error_code ec;
        fs::remove_all(out_, ec);
    }

    // Renders a final graph; returns the picture written beside its record.
    std::string render(const std::string& source, const std::vector<Col>& data = kPeople,
                       std::vector<DynamicValue> dynamics = {}) {
        auto compiled = minihost::tmpl::compileTemplate(source);
        EXPECT_TRUE(compiled) << (compiled.error ? compiled.error->reason : "");
        if (!compiled) return {};
        templates_.push_back(std::make_unique<minihost::output::CompiledTemplate>(source, "t", *compiled.tree));
        minihost::output::RenderRequest request;
        request.compiled = templates_.back().get();
        request.data = std::make_shared<OutputTable>(makeTable(data));
        request.dynamics = std::move(dynamics);
        request.name = "test";
        const auto result = minihost::output::render(request);
        EXPECT_EQ(result.status, 0);
        const fs::path file = fs::path(minihost::output::stepFolder()) / ("graph" + std::to_string(++graphs_) + ".svg");
        std::ifstream in(file);
        EXPECT_TRUE(in.good()) << file;
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    static std::string graph(const std::string& body, const std::string& begingraph = "",
                             const std::string& layoutOptions = "", const std::string& header = "") {
        return "define statgraph g;" + header + "begingraph" + begingraph + ";" + "layout overlay" + layoutOptions +
               ";" + body + "endlayout;endgraph;end;";
    }

    fs::path out_;
    int graphs_ = 0;
    std::vector<std::unique_ptr<minihost::output::CompiledTemplate>> templates_;
};

// ---------------------------------------------------------------- writer and scales

TEST(SvgText, EscapesMarkupAndDropsControlCharacters) {
    EXPECT_EQ(draw::escapeXml("a<b>&\"c\"'d'"), "a&lt;b&gt;&amp;&quot;c&quot;&apos;d&apos;");
    EXPECT_EQ(draw::escapeXml(std::string("x\x01y\tz")), "xy\tz");
    EXPECT_EQ(draw::escapeXml("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(draw::escapeXml("bad\xC3"), "bad?");
}

TEST(SvgText, NumbersHaveAtMostTwoDecimals) {
    const std::pair<double, const char*> cases[] = {{1, "1"}, {1.5, "1.5"}, {2.345, "2.35"}, {-0.001, "0"},
                                                    {100.10, "100.1"}, {-3.25, "-3.25"}, {NAN, "0"}};
    for (const auto& [v, text] : cases) EXPECT_EQ(draw::fmtNumber(v), text) << v;
}

TEST(Scales, LinearTicksCoverTheDataInWholeSteps) {
    draw::Scale s;
    for (double v : {56.5, 69.0}) s.addNumber(v);
    s.fit(draw::AxisType::Linear, 0, 100, std::nullopt, std::nullopt);
    std::vector<std::string> ticks;
    for (const auto& t : s.ticks()) ticks.push_back(t.text);
    EXPECT_EQ(ticks, (std::vector<std::string>{"55", "57.5", "60", "62.5", "65", "67.5", "70"}));
    EXPECT_DOUBLE_EQ(*s.mapNumber(55), 0);
    EXPECT_DOUBLE_EQ(*s.mapNumber(70), 100);
}

TEST(Scales, ViewRangeLogAndDiscreteAxes) {
    draw::Scale view;
    view.addNumber(5);
    view.fit(draw::AxisType::Linear, 0, 200, 0.0, 200.0);
    EXPECT_DOUBLE_EQ(*view.mapNumber(100), 100);

    draw::Scale log;
    for (double v : {1.0, 1000.0}) log.addNumber(v);
    log.fit(draw::AxisType::Log, 0, 300, std::nullopt, std::nullopt);
    ASSERT_EQ(log.ticks().size(), 4u);
    EXPECT_EQ(log.ticks()[3].text, "1000");
    EXPECT_DOUBLE_EQ(*log.mapNumber(10), 100);
    EXPECT_FALSE(log.mapNumber(-1));

    draw::Scale cat;
    for (const char* c : {"M", "F", "X"}) cat.addCategory(c);
    cat.fit(draw::AxisType::Discrete, 0, 300, std::nullopt, std::nullopt, 10, {"F", "M"});
    EXPECT_EQ(cat.categories(), (std::vector<std::string>{"F", "M", "X"}));
    EXPECT_DOUBLE_EQ(*cat.map(draw::AxisValue::cat("M")), 150);
    EXPECT_DOUBLE_EQ(*cat.map(draw::AxisValue::cat("M", -0.5)), 100);
    EXPECT_FALSE(cat.map(draw::AxisValue::cat("Q")));
}

TEST(Scales, ExtremeRangesGiveABoundedTickList) {
    const std::pair<double, double> ranges[] = {{1e17, 1e17 + 64}, {-1e308, 1e308}, {5, 5}, {0, 1e-300}};
    for (const auto& [lo, hi] : ranges) {
        draw::Scale s;
        s.addNumber(lo);
        s.addNumber(hi);
        s.fit(draw::AxisType::Linear, 0, 100, std::nullopt, std::nullopt);
        EXPECT_LE(s.ticks().size(), 201u) << lo << " " << hi;
    }
}

TEST(Styles, ColoursAndAttributeOptions) {
    auto stmt = [](const std::string& plot) {
        auto r = minihost::tmpl::compileTemplate("define statgraph g;begingraph;layout overlay;" + plot +
                                                 "endlayout;endgraph;end;");
        return r.tree->graph()->children[0].children[0];
    };
    const auto s = stmt("ScatterPlot X=a Y=b / markerattrs=GraphData3(size=9px) lineattrs=(color=CX102030 pattern=2) "
                        "fillattrs=(color=GraphData2:color);");
    const draw::StyleElement m = draw::applyAttrs(draw::StyleElement{}, s.option("markerattrs"));
    EXPECT_EQ(m.color, draw::groupStyle(2).color);
    EXPECT_DOUBLE_EQ(m.markerSize, 9);
    const draw::StyleElement l = draw::applyAttrs(draw::StyleElement{}, s.option("lineattrs"));
    EXPECT_EQ(draw::svgColour(l.color), "#102030");
    EXPECT_FALSE(l.dash.empty());
    const draw::StyleElement f = draw::applyAttrs(draw::StyleElement{}, s.option("fillattrs"), true);
    EXPECT_EQ(f.fill, draw::groupStyle(1).color);
    EXPECT_EQ(draw::groupStyle(12).color, draw::groupStyle(0).color);
}

// ---------------------------------------------------------------- renders

TEST_F(Drawing, ScatterWithGroupsHasAMarkerPerRowAndALegendEntryPerGroup) {
    const std::string svg = render(graph("ScatterPlot X=Height Y=Weight / Group=Sex NAME=\"s\";DiscreteLegend \"s\";"));
    EXPECT_NE(svg.find("viewBox=\"0 0 640 480\""), std::string::npos);
    const std::string plot = section(svg, "plot SCATTERPLOT");
    // Females take GraphData1 (circles), males GraphData2 (plus signs).
    EXPECT_EQ(count(plot, "<circle"), 4u);
    EXPECT_EQ(count(plot, "class=\"marker-lines\""), 3u);
    EXPECT_NE(plot.find(draw::svgColour(draw::groupStyle(0).color)), std::string::npos);
    EXPECT_NE(plot.find(draw::svgColour(draw::groupStyle(1).color)), std::string::npos);
    const std::string legend = section(svg, "legend");
    EXPECT_EQ(count(legend, "class=\"legend-entry\""), 2u);
    EXPECT_EQ(texts(legend), (std::vector<std::string>{"F", "M"}));
    EXPECT_TRUE(hasText(section(svg, "axis x"), "Height"));
    EXPECT_TRUE(hasText(section(svg, "axis y"), "Weight"));
}

TEST_F(Drawing, LegendTitleComesBeforeTheEntries) {
    const std::string svg =
        render(graph("ScatterPlot X=Height Y=Weight / Group=Sex NAME=\"s\";DiscreteLegend \"s\" / title=\"Sex & <Co>\";"));
    EXPECT_EQ(texts(section(svg, "legend")), (std::vector<std::string>{"Sex &amp; &lt;Co&gt;", "F", "M"}));
}

TEST_F(Drawing, ReversedDiscreteAxisAndNarrowLogAxis) {
    // Horizontal bars: the first category at the bottom, or at the top when reversed.
    auto firstTickY = [](const std::string& svg) {
        const std::string axis = section(svg, "axis y");
        const std::regex re("<text x=\"[^\"]*\" y=\"([^\"]*)\"[^>]*>F</text>");
        std::smatch m;
        return std::regex_search(axis, m, re) ? std::stod(m[1].str()) : -1.0;
    };
    auto lastTickY = [](const std::string& svg) {
        const std::string axis = section(svg, "axis y");
        const std::regex re("<text x=\"[^\"]*\" y=\"([^\"]*)\"[^>]*>M</text>");
        std::smatch m;
        return std::regex_search(axis, m, re) ? std::stod(m[1].str()) : -1.0;
    };
    const std::string up = render(graph("BarChart X=Sex / orient=horizontal;"));
    const std::string down = render(graph("BarChart X=Sex / orient=horizontal;", "", " / yaxisopts=(type=Discrete reverse=true)"));
    EXPECT_GT(firstTickY(up), lastTickY(up));
    EXPECT_LT(firstTickY(down), lastTickY(down));
    // Heights span less than a decade: the log axis takes round steps of the values.
    const auto ticks = texts(section(render(graph("ScatterPlot X=Height Y=Weight;", "", " / xaxisopts=(type=log)")), "axis x"));
    EXPECT_EQ(ticks, (std::vector<std::string>{"55", "57.5", "60", "62.5", "65", "67.5", "70", "Height"}));
}

TEST_F(Drawing, DataLabelsBesideTheMarkers) {
    const std::string plot = section(render(graph("ScatterPlot X=Height Y=Weight / DataLabel=Name;")), "plot SCATTERPLOT");
    EXPECT_EQ(count(plot, "<circle"), 7u);
    EXPECT_EQ(texts(plot), (std::vector<std::string>{"Alice", "Barbara", "Carol", "Alfred", "Henry", "James", "Jane"}));
}

TEST_F(Drawing, TitlesAndFootnotesAreEscapedAndEscapeGroupsDecoded) {
    const std::string svg = render(
        "define statgraph g;begingraph;EntryTitle \"Heights (*ESC*){unicode '0026'x} <100%>\";"
        "EntryTitle \"Second 'quoted'\";layout overlay;ScatterPlot X=Height Y=Weight;endlayout;"
        "EntryFootnote \"Note \"\"a\"\"\" / halign=left;endgraph;end;");
    EXPECT_EQ(texts(section(svg, "titles")),
              (std::vector<std::string>{"Heights &amp; &lt;100%&gt;", "Second &apos;quoted&apos;"}));
    const std::string foot = section(svg, "footnotes");
    EXPECT_EQ(texts(foot), (std::vector<std::string>{"Note &quot;a&quot;"}));
    EXPECT_NE(foot.find("text-anchor=\"start\""), std::string::npos);
}

TEST_F(Drawing, TitleFromADynamic) {
    const std::string svg = render(
        "define statgraph g;dynamic TITLE1;begingraph;EntryTitle TITLE1;layout overlay;ScatterPlot X=Height Y=Weight;"
        "endlayout;endgraph;end;",
        kPeople, {DynamicValue{"title1", 66, "From <dynamic>", 0}});
    EXPECT_EQ(texts(section(svg, "titles")), (std::vector<std::string>{"From &lt;dynamic&gt;"}));
}

TEST_F(Drawing, DesignSizeBorderAndWall) {
    struct Case {
        const char* what;
        std::string begingraph, layoutOptions;
        const char* viewBox;
        bool border, wall, wallOutline;
    };
    const Case cases[] = {
        {"defaults", "", "", "0 0 640 480", true, true, true},
        {"pixels", " / designwidth=300px designheight=200", "", "0 0 300 200", true, true, true},
        {"inches", " / designwidth=5in designheight=4in border=false", "", "0 0 480 384", false, true, true},
        {"no wall", "", " / walldisplay=none", "0 0 640 480", true, false, false},
        {"fill only", "", " / walldisplay=(fill)", "0 0 640 480", true, true, false},
        {"outline only", "", " / walldisplay=(outline)", "0 0 640 480", true, false, true},
    };
    for (const Case& c : cases) {
        const std::string svg = render(graph("ScatterPlot X=Height Y=Weight;", c.begingraph, c.layoutOptions));
        EXPECT_NE(svg.find(std::string("viewBox=\"") + c.viewBox + "\""), std::string::npos) << c.what;
        EXPECT_EQ(section(svg, "graph-frame").find("stroke=") != std::string::npos, c.border) << c.what;
        EXPECT_EQ(!section(svg, "wall").empty(), c.wall) << c.what;
        EXPECT_EQ(!section(svg, "wall-outline").empty(), c.wallOutline) << c.what;
    }
}

TEST_F(Drawing, SeriesAndStepAreOneLinePerGroup) {
    const std::string svg = render(graph("SeriesPlot X=Height Y=Weight;StepPlot X=Height Y=Weight / Group=Sex;"));
    const std::string series = section(svg, "plot SERIESPLOT");
    ASSERT_EQ(count(series, "<polyline"), 1u);
    const std::regex points("points=\"([^\"]*)\"");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(series, m, points));
    EXPECT_EQ(count(m[1].str(), ",") , 7u);
    EXPECT_EQ(count(section(svg, "plot STEPPLOT"), "<polyline"), 2u);
}

TEST_F(Drawing, ViewRangeFromDynamics) {
    const std::string svg = render(
        graph("ScatterPlot X=Height Y=Weight;", "",
              " / yaxisopts=(linearopts=(viewmin=__VIEWMIN__ viewmax=__VIEWMAX__))",
              "dynamic __VIEWMIN__ __VIEWMAX__;"),
        kPeople, {DynamicValue{"__VIEWMIN__", 5, "", 0}, DynamicValue{"__VIEWMAX__", 5, "", 200}});
    const auto ticks = texts(section(svg, "axis y"));
    ASSERT_GE(ticks.size(), 3u);
    EXPECT_EQ(ticks.front(), "0");
    EXPECT_EQ(ticks[ticks.size() - 2], "200");  // the last text is the axis label
}

TEST_F(Drawing, BarChartsVerticalHorizontalStackedAndParm) {
    struct Case {
        const char* what;
        std::string plot;
        const char* section;
        std::size_t bars;
        const char* categoryAxis;
    };
    const Case cases[] = {
        {"counts", "BarChart X=Sex;", "plot BARCHART", 2, "axis x"},
        {"horizontal", "BarChart X=Sex / orient=horizontal;", "plot BARCHART", 2, "axis y"},
        {"sums by group", "BarChart X=Sex Y=Weight / Group=Name;", "plot BARCHART", 7, "axis x"},
        {"parameters", "BarChartParm X=Name Y=Height;", "plot BARCHARTPARM", 7, "axis x"},
        {"means", "BarChart X=Sex Y=Weight / stat=mean;", "plot BARCHART", 2, "axis x"},
    };
    for (const Case& c : cases) {
        const std::string svg = render(graph(c.plot));
        EXPECT_EQ(count(section(svg, c.section), "<rect"), c.bars) << c.what;
        EXPECT_TRUE(hasText(section(svg, c.categoryAxis), c.bars == 2 || c.what == std::string("sums by group") ? "F" : "Alice"))
            << c.what;
    }
    // The axis starts at zero and the taller bar is the more frequent category (4 F, 3 M).
    auto heights = [](const std::string& svg) {
        const std::regex re("<rect [^>]*height=\"([0-9.]+)\"");
        std::vector<double> h;
        const std::string bars = section(svg, "plot BARCHART");
        for (auto it = std::sregex_iterator(bars.begin(), bars.end(), re); it != std::sregex_iterator(); ++it)
            h.push_back(std::stod((*it)[1].str()));
        return h;
    };
    const std::string svg = render(graph("BarChart X=Sex;"));
    const auto counts = heights(svg);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_NEAR(counts[0] / counts[1], 4.0 / 3.0, 0.01);
    EXPECT_EQ(texts(section(svg, "axis y")).front(), "0");
    // Mean weights: F (84 + 98 + 102.5 + 84.5) / 4, M (112.5 + 102.5 + 83) / 3.
    const auto means = heights(render(graph("BarChart X=Sex Y=Weight / stat=mean;")));
    ASSERT_EQ(means.size(), 2u);
    EXPECT_NEAR(means[0] / means[1], (369.0 / 4) / (298.0 / 3), 0.01);
}

TEST_F(Drawing, CategoryOrderFromTheTickList) {
    const std::string svg = render(graph("BarChart X=Sex;", "",
                                         " / xaxisopts=(type=Discrete discreteOpts=(tickValueList=_ticklist_))",
                                         "dynamic _ticklist_;"),
                                   kPeople, {DynamicValue{"_ticklist_", 66, "\"M\" \"F\" ", 0}});
    const auto ticks = texts(section(svg, "axis x"));
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_EQ(ticks[0], "M");
    EXPECT_EQ(ticks[1], "F");
}

TEST_F(Drawing, BoxPlotDrawsABoxPerCategoryFromItsComputedColumns) {
    const std::string svg = render(graph("BoxPlot X=Sex Y=Weight;"));
    const std::string box = section(svg, "plot BOXPLOT");
    EXPECT_EQ(count(box, "<rect"), 2u);
    // Each box: a median line and two whiskers with their caps.
    EXPECT_EQ(count(box, "<polyline"), 2u * 5u);
    EXPECT_EQ(count(box, "<polygon"), 2u);  // the mean markers (diamonds)
    EXPECT_TRUE(hasText(section(svg, "axis x"), "F"));
    EXPECT_TRUE(hasText(section(svg, "axis x"), "M"));
}

TEST_F(Drawing, HistogramHasABarPerBin) {
    const std::string svg = render(graph("Histogram Height / nbins=4 binstart=57.5 binwidth=5;"));
    EXPECT_EQ(count(section(svg, "plot HISTOGRAM"), "<rect"), 4u);
    EXPECT_TRUE(hasText(section(svg, "axis y"), "Percent"));
}

TEST_F(Drawing, RegressionWithConfidenceAndPredictionBands) {
    const std::string svg = render(graph(
        "ModelBand \"P\" / display=(outline) OutLineAttrs=GraphPredictionLimits Name=\"MB\" LegendLabel=\"Prediction\";"
        "ModelBand \"C\" / Name=\"MB1\" LegendLabel=\"Confidence\";ScatterPlot X=Height Y=Weight / NAME=\"S\";"
        "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Fit\" clm=\"C\" cli=\"P\";"
        "DiscreteLegend \"S\" \"MB\" \"MB1\" \"REG\";"));
    const std::string bands = section(svg, "plot MODELBAND");
    ASSERT_FALSE(bands.empty());
    // The first band is drawn as its two limit lines, the second as a filled area.
    EXPECT_EQ(count(bands, "<polyline"), 2u);
    const std::size_t second = svg.find("<g class=\"plot MODELBAND\"", svg.find("<g class=\"plot MODELBAND\"") + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(count(section(svg.substr(second), "plot MODELBAND"), "<polygon"), 1u);
    EXPECT_EQ(count(section(svg, "plot REGRESSIONPLOT"), "<polyline"), 1u);
    EXPECT_EQ(texts(section(svg, "legend")), (std::vector<std::string>{"Weight", "Prediction", "Confidence", "Fit"}));
}

TEST_F(Drawing, DensityEllipseReferenceLineAndHeatMap) {
    const std::string svg = render(
        graph("DensityPlot Height / normal();Ellipse X=Height Y=Weight;ReferenceLine y=100;HeatMap X=Height Y=Weight;"));
    EXPECT_EQ(count(section(svg, "plot DENSITYPLOT"), "<polyline"), 1u);
    EXPECT_EQ(count(section(svg, "plot ELLIPSE"), "<polyline"), 1u);
    EXPECT_EQ(count(section(svg, "plot REFERENCELINE"), "<line"), 1u);
    EXPECT_GE(count(section(svg, "plot HEATMAP"), "<rect"), 1u);
}

TEST_F(Drawing, HeatMapWithItsContinuousLegend) {
    const std::string svg = render(graph("HeatMap X=Height Y=Weight / nxbins=2 nybins=2 NAME=\"h\";ContinuousLegend \"h\";"));
    const std::string cells = section(svg, "plot HEATMAP");
    EXPECT_GE(count(cells, "<rect"), 2u);
    EXPECT_LE(count(cells, "<rect"), 4u);
    const std::string legend = section(svg, "legend");
    EXPECT_EQ(count(legend, "<rect"), 6u);
    ASSERT_EQ(texts(legend).size(), 1u);
    EXPECT_NE(texts(legend)[0].find(" - "), std::string::npos);
}

TEST_F(Drawing, NeedlesBubblesAndHighLowLines) {
    const std::string svg = render(graph("NeedlePlot X=Height Y=Weight;BubblePlot X=Height Y=Weight Size=Height;"));
    EXPECT_EQ(count(section(svg, "plot NEEDLEPLOT"), "<polyline"), 7u);
    EXPECT_EQ(count(section(svg, "plot BUBBLEPLOT"), "<circle"), 7u);
    // A text X makes the axis discrete: one line per name.
    const std::string highLow = render(graph("HighLowPlot X=Name High=Weight Low=Height;"));
    EXPECT_EQ(count(section(highLow, "plot HIGHLOWPLOT"), "<polyline"), 7u);
    EXPECT_TRUE(hasText(section(highLow, "axis x"), "Alice"));
}

TEST_F(Drawing, GriddedLayoutDrawsEachCellAsItsOwnOverlay) {
    const std::string svg = render(
        "define statgraph g;begingraph;layout gridded / columns=2;"
        "layout overlay;ScatterPlot X=Height Y=Weight;endlayout;"
        "layout overlay;BarChart X=Sex;endlayout;endlayout;endgraph;end;");
    EXPECT_EQ(count(svg, "<g class=\"overlay\""), 2u);
    EXPECT_EQ(count(section(svg, "plot SCATTERPLOT"), "<circle"), 7u);
    EXPECT_EQ(count(section(svg, "plot BARCHART"), "<rect"), 2u);
}

TEST_F(Drawing, PlotWithAMissingColumnIsLeftOut) {
    const std::string svg = render(graph("ScatterPlot X=Height Y=Nothing;SeriesPlot X=Height Y=Weight;"));
    EXPECT_TRUE(section(svg, "plot SCATTERPLOT").empty());
    EXPECT_FALSE(section(svg, "plot SERIESPLOT").empty());
}

TEST_F(Drawing, DataPanelDrawsACellPerClassValue) {
    const std::string svg = render(
        "define statgraph g;begingraph;layout datapanel classvars=(Sex) / columns=2 rows=1;"
        "layout prototype;ScatterPlot X=Height Y=Weight;endlayout;endlayout;endgraph;end;");
    const std::string panels = section(svg, "panels");
    EXPECT_EQ(count(panels, "class=\"panel-cell\""), 2u);
    EXPECT_NE(panels.find(">Sex = F<"), std::string::npos);
    EXPECT_NE(panels.find(">Sex = M<"), std::string::npos);
    // Each cell draws only its own rows: 4 females, 3 males.
    const std::size_t second = panels.find("class=\"panel-cell\"", panels.find("class=\"panel-cell\"") + 1);
    EXPECT_EQ(count(panels.substr(0, second), "<circle"), 4u);
    EXPECT_EQ(count(panels.substr(second), "<circle"), 3u);
}

TEST_F(Drawing, SameRenderGivesTheSameBytes) {
    const std::string t = graph("ScatterPlot X=Height Y=Weight / Group=Sex;BoxPlot X=Sex Y=Weight;");
    EXPECT_EQ(render(t), render(t));
}

TEST(DrawInput, WithoutATemplateGivesTheEmptyFrame) {
    const std::string svg = draw::drawGraphSvg({});
    EXPECT_NE(svg.find("viewBox=\"0 0 640 480\""), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

// ---------------------------------------------------------------- end to end

TEST(DrawEndToEnd, ProgramWritesThePictureBesideTheRecord) {
    const fs::path out = fs::temp_directory_path() / ("draw_e2e_" + std::to_string(::getpid()));
    fs::remove_all(out);
    minihost::output::registerOutputClasses();
    {
        minihost::Runner runner;
        runner.registerModule("QVPLOT", &qvplot::mcn_main);
        runner.setData(DRAW_TEST_DATA);
        runner.setClock("2024-05-01T10:00:00");
        runner.setOut(out);
        const auto result = runner.run("title1 'Heights & <Weights>'; proc qvplot data=people; scatter x=Height y=Weight; run;");
        ASSERT_EQ(result.steps.size(), 1u);
        ASSERT_EQ(result.steps[0].returnCode, 0) << result.steps[0].log;
        const fs::path svgFile = result.steps[0].folder / "graph1.svg";
        ASSERT_TRUE(fs::exists(result.steps[0].folder / "graph1.json"));
        ASSERT_TRUE(fs::exists(svgFile));
        std::ifstream in(svgFile);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string svg = ss.str();
        EXPECT_TRUE(hasText(section(svg, "titles"), "Heights &amp; &lt;Weights&gt;")) << section(svg, "titles");
        EXPECT_EQ(count(section(svg, "plot SCATTERPLOT"), "<circle"), 6u);
    }
    std::error_code ec;
    fs::remove_all(out, ec);
}

}  // namespace
