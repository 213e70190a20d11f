// Pictures of final graphs: small renders through the renderer, checked for what the picture
// holds (the resolved figure: texts, markers, bars, lines and placeholders by part; the PNG read
// back at its size) rather than exact drawing; and programs end to end through the runner.
#include <gtest/gtest.h>

#include <cairo.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "minihost/objects/kx_layer.h"
#include "minihost/output/draw/scales/axis.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/looks/style.h"
#include "minihost/output/draw/layers/marker_layout.h"
#include "minihost/output/draw/layers/line_geometry.h"
#include "minihost/output/draw/backends/cairo_backend.h"
#include "minihost/output/draw/plots/colour_response.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/layers/spline.h"
#include "minihost/output/manager.h"
#include "minihost/output/render_record.h"
#include "minihost/output/settings.h"
#include "minihost/output/template_class.h"
#include "minihost/runner/runner.h"
#include "minihost/stats/computed_columns.h"
#include "minihost/supervisor/host.h"
#include "plot/qvplot_entry.h"
#include "tests/draw/draw_runner.h"
#include "tests/draw/png_pixel.h"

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
    minihost::output::TableBuilder t;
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
            const TableColumn& col = t.columns()[k];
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
    return std::move(t).build();
}

const std::vector<Col> kPeople = {
    {"Name", std::vector<std::string>{"Alice", "Barbara", "Carol", "Alfred", "Henry", "James", "Jane"}},
    {"Sex", std::vector<std::string>{"F", "F", "F", "M", "M", "M", "F"}},
    {"Height", std::vector<double>{56.5, 65.3, 62.8, 69, 63.5, 57.3, 59.8}},
    {"Weight", std::vector<double>{84, 98, 102.5, 112.5, 102.5, 83, 84.5}},
};

// The texts that are plain numbers (tick values), as numbers.
std::vector<double> numbers(const std::vector<std::string>& texts) {
    std::vector<double> out;
    for (const std::string& t : texts) {
        char* end = nullptr;
        const double v = std::strtod(t.c_str(), &end);
        if (end && *end == '\0' && !t.empty()) out.push_back(v);
    }
    return out;
}

// A continuous legend's bar: its steps and its outline.
constexpr std::size_t kRampRects = 61;

// What a resolved figure holds, gathered while its table can still be read: every text,
// marker (layers as drawn at the design size, after reduction), rectangle and line by part.
struct Picture {
    struct Text {
        std::string part, text;
        draw::Anchor anchor;
        double x = 0, y = 0;
        uint32_t colour = 0;
    };
    struct Mark {
        std::string part;
        double x, y;
        uint32_t colour;
        std::string symbol;
    };
    struct Rect {
        std::string part;
        double x, y, w, h;
        bool filled;
        uint32_t fill;
    };
    double width = 0, height = 0;
    std::vector<Text> texts;
    std::vector<Mark> marks;
    std::vector<Rect> rects;
    std::vector<std::pair<std::string, std::vector<draw::Point>>> lines;  // lines and paths
    std::vector<draw::Paint> linePaints;                                  // beside lines (layers: none)
    std::vector<std::string> opParts;                                     // the part of each op, in order
    std::vector<std::pair<std::string, std::size_t>> polygons;            // part, points
    struct Paint {
        std::string part;
        uint32_t colour;
        double alpha, width;
    };
    std::vector<Paint> fills, strokes;  // polygons' fills, lines' and paths' strokes
    std::vector<draw::Point> clip;                                        // the last clip: corner, size
    std::vector<std::string> placeholders;

    explicit Picture(const draw::Figure& f) : width(f.width), height(f.height), placeholders(f.placeholders) {
        for (const draw::FigureOp& op : f.ops) {
            opParts.push_back(op.part);
            switch (op.kind) {
                case draw::FigureOp::Text:
                    texts.push_back({op.part, op.text, op.textStyle.anchor, op.points[0].x, op.points[0].y, op.textStyle.colour});
                    break;
                case draw::FigureOp::Marker:
                    marks.push_back({op.part, op.points[0].x, op.points[0].y, op.marker->color, op.marker->symbol});
                    break;
                case draw::FigureOp::Rect:
                    rects.push_back({op.part, op.points[0].x, op.points[0].y, op.points[1].x, op.points[1].y, op.paint.fill,
                                     op.paint.fillColour});
                    break;
                case draw::FigureOp::Line:
                case draw::FigureOp::Path:
                    lines.push_back({op.part, op.points});
                    linePaints.push_back(op.paint);
                    strokes.push_back({op.part, op.paint.strokeColour, op.paint.strokeAlpha, op.paint.strokeWidth});
                    break;
                case draw::FigureOp::Polygon:
                    polygons.push_back({op.part, op.points.size()});
                    if (op.paint.fill) fills.push_back({op.part, op.paint.fillColour, op.paint.fillAlpha, 0});
                    break;
                case draw::FigureOp::ClipBegin: clip = op.points; break;
                case draw::FigureOp::Polylines: {
                    const draw::PolylineRun& run = f.polylineRuns[op.layer];
                    run.forEach([&](const draw::Point* first, std::size_t n) {
                        lines.push_back({op.part, std::vector<draw::Point>(first, first + n)});
                        linePaints.push_back(run.paint);
                        strokes.push_back({op.part, run.paint.strokeColour, run.paint.strokeAlpha, run.paint.strokeWidth});
                    });
                    break;
                }
                case draw::FigureOp::Lines:
                    draw::forEachLinePath(f.lineLayers[op.layer], [&](std::size_t, const std::vector<draw::Point>& pts) {
                        lines.push_back({op.part, pts});
                        linePaints.push_back({});
                    });
                    break;
                case draw::FigureOp::Markers: {
                    const draw::MarkerLayer& layer = f.layers[op.layer];
                    draw::forEachMarker(f, layer, 1, [&](const draw::PlacedMarker& m) {
                        marks.push_back({op.part, m.x, m.y, layer.styles[m.style].color, layer.styles[m.style].symbol});
                    });
                    // (Its data labels are the text ops after it.)
                    break;
                }
                default: break;
            }
        }
    }
    std::vector<std::string> textsOf(const std::string& part) const {
        std::vector<std::string> out;
        for (const Text& t : texts)
            if (t.part == part) out.push_back(t.text);
        return out;
    }
    bool hasText(const std::string& part, const std::string& text) const {
        for (const Text& t : texts)
            if (t.part == part && t.text == text) return true;
        return false;
    }
    std::vector<Mark> marksOf(const std::string& part) const {
        std::vector<Mark> out;
        for (const Mark& m : marks)
            if (m.part == part) out.push_back(m);
        return out;
    }
    std::vector<Rect> rectsOf(const std::string& part) const {
        std::vector<Rect> out;
        for (const Rect& r : rects)
            if (r.part == part) out.push_back(r);
        return out;
    }
    std::size_t linesOf(const std::string& part) const {
        std::size_t n = 0;
        for (const auto& l : lines) n += l.first == part;
        return n;
    }
    // The lines of a part with their paints.
    std::vector<std::pair<std::vector<draw::Point>, draw::Paint>> linesWithPaint(const std::string& part) const {
        std::vector<std::pair<std::vector<draw::Point>, draw::Paint>> out;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].first == part) out.push_back({lines[i].second, linePaints[i]});
        return out;
    }
    // The tick marks along an axis: its short lines across the axis line.
    std::size_t tickMarks(const std::string& part, bool isX) const {
        std::size_t n = 0;
        for (const auto& [pts, paint] : linesWithPaint(part))
            n += pts.size() == 2 && (isX ? pts[0].x == pts[1].x : pts[0].y == pts[1].y);
        return n;
    }
    // Where the first op of a part stands in the drawing order (ops.size() when none).
    std::size_t firstOp(const std::string& part) const {
        return static_cast<std::size_t>(std::find(opParts.begin(), opParts.end(), part) - opParts.begin());
    }
    std::size_t polygonsOf(const std::string& part) const {
        std::size_t n = 0;
        for (const auto& p : polygons) n += p.first == part;
        return n;
    }
};

// Width and height of a PNG file read back with cairo; (0, 0) when it does not decode.
std::pair<int, int> pngSize(const fs::path& file) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    std::pair<int, int> size{0, 0};
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) size = {cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
    cairo_surface_destroy(s);
    return size;
}

// A well-formedness check of an XML text (elements nest and close in order, attribute values
// quoted, ids unique, every local reference "#id" found among the ids) that also collects the
// elements with their attributes and the stack of elements they sit in.
struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<std::string> within;  // the names of the elements around it, outermost first
    std::string clip;                 // the clip-path of the nearest group that has one
};
struct XmlCheck {
    bool wellFormed = false;
    std::string fault;
    std::vector<XmlElement> elements;
};
XmlCheck checkXml(const std::string& text) {
    XmlCheck out;
    std::vector<std::string> open, clips;
    std::set<std::string> ids;
    std::vector<std::string> references;
    auto fail = [&](const std::string& why, std::size_t at) {
        out.fault = why + " at " + std::to_string(at);
        return out;
    };
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string::npos) {
        if (text.compare(i, 5, "<?xml") == 0) {
            i = text.find("?>", i);
            if (i == std::string::npos) return fail("unclosed declaration", i);
            continue;
        }
        if (text.compare(i, 4, "<!--") == 0) {
            i = text.find("-->", i);
            if (i == std::string::npos) return fail("unclosed comment", i);
            continue;
        }
        const bool closing = text[i + 1] == '/';
        std::size_t p = i + (closing ? 2 : 1);
        std::size_t nameEnd = p;
        while (nameEnd < text.size() && (std::isalnum(static_cast<unsigned char>(text[nameEnd])) || text[nameEnd] == ':' ||
                                         text[nameEnd] == '-' || text[nameEnd] == '_'))
            ++nameEnd;
        if (nameEnd == p) return fail("element without a name", i);
        const std::string name = text.substr(p, nameEnd - p);
        p = nameEnd;
        if (closing) {
            if (open.empty() || open.back() != name) return fail("</" + name + "> closes nothing open", i);
            open.pop_back();
            clips.pop_back();
            i = text.find('>', p);
            if (i == std::string::npos) return fail("unclosed tag", p);
            continue;
        }
        XmlElement e;
        e.name = name;
        e.within = open;
        e.clip = clips.empty() ? std::string() : clips.back();
        while (true) {
            while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
            if (p >= text.size()) return fail("unclosed tag", i);
            if (text[p] == '>' || text.compare(p, 2, "/>") == 0) break;
            const std::size_t eq = text.find('=', p);
            if (eq == std::string::npos || eq + 1 >= text.size() || (text[eq + 1] != '"' && text[eq + 1] != '\''))
                return fail("attribute without a quoted value", p);
            const std::size_t close = text.find(text[eq + 1], eq + 2);
            if (close == std::string::npos) return fail("unclosed attribute value", p);
            const std::string key = text.substr(p, eq - p), value = text.substr(eq + 2, close - eq - 2);
            if (value.find('<') != std::string::npos) return fail("'<' in an attribute value", p);
            if (!e.attributes.emplace(key, value).second) return fail("attribute given twice", p);
            if (key == "id" && !ids.insert(value).second) return fail("id " + value + " given twice", p);
            for (std::size_t h = value.find("#"); h != std::string::npos; h = value.find('#', h + 1)) {
                std::size_t end = h + 1;
                while (end < value.size() && value[end] != ')' && value[end] != '"' && value[end] != ';') ++end;
                if (key == "xlink:href" || key == "href" || value.compare(0, 4, "url(") == 0)
                    references.push_back(value.substr(h + 1, end - h - 1));
            }
            p = close + 1;
        }
        const bool empty = text[p] == '/';
        std::string clip = e.clip;
        if (auto it = e.attributes.find("clip-path"); it != e.attributes.end()) clip = it->second;
        out.elements.push_back(std::move(e));
        if (!empty) {
            open.push_back(name);
            clips.push_back(clip);
        }
        i = p;
    }
    if (!open.empty()) return fail("<" + open.back() + "> never closed", text.size());
    for (const std::string& r : references)
        if (!ids.count(r)) return fail("reference to a missing id " + r, 0);
    out.wellFormed = true;
    return out;
}

std::string fileText(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

using draw_tests::pngPixel;

// A run and a step open around each test; renders go through the renderer with the
// statistics' computed columns; the figure is caught as it is resolved.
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
        draw::setFigureObserver([this](const draw::Figure& f) { pictures_.emplace_back(f); });
    }
    void TearDown() override {
        draw::setFigureObserver({});
        if (minihost::objects::stepOpen()) minihost::objects::endStep();
        minihost::endStep();
        minihost::endProgramRun();
        std::error_code ec;
        if (!std::getenv("DRAW_TEST_KEEP")) fs::remove_all(out_, ec);  // set it to look at the pictures
    }

    // Renders a final graph; returns what its figure holds.
    Picture render(const std::string& source, const std::vector<Col>& data = kPeople,
                   std::vector<DynamicValue> dynamics = {}) {
        return renderTable(source, makeTable(data), std::move(dynamics));
    }
    Picture renderTable(const std::string& source, OutputTable table, std::vector<DynamicValue> dynamics = {}) {
        auto compiled = minihost::tmpl::compileTemplate(source);
        EXPECT_TRUE(compiled) << (compiled.error ? compiled.error->reason : "");
        if (!compiled) return Picture(draw::Figure{});
        templates_.push_back(std::make_unique<minihost::output::CompiledTemplate>("t", *compiled.tree));
        minihost::output::RenderRequest request;
        request.compiled = templates_.back().get();
        request.data = std::make_shared<const OutputTable>(std::move(table));
        request.dynamics = std::move(dynamics);
        request.name = "test";
        const std::size_t before = pictures_.size();
        const auto result = minihost::output::render(request);
        EXPECT_EQ(result.status, 0);
        ++graphs_;
        EXPECT_EQ(pictures_.size(), before + 1);
        return pictures_.empty() ? Picture(draw::Figure{}) : pictures_.back();
    }
    fs::path lastFile(const std::string& ext) const {
        return fs::path(minihost::output::stepFolder()) / ("graph" + std::to_string(graphs_) + ext);
    }

    static std::string graph(const std::string& body, const std::string& begingraph = "",
                             const std::string& layoutOptions = "", const std::string& header = "") {
        return "define statgraph g;" + header + "begingraph" + begingraph + ";" + "layout overlay" + layoutOptions +
               ";" + body + "endlayout;endgraph;end;";
    }

    fs::path out_;
    int graphs_ = 0;
    std::vector<Picture> pictures_;
    std::vector<std::unique_ptr<minihost::output::CompiledTemplate>> templates_;
};

// ---------------------------------------------------------------- scales and styles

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

// A scale over numbers near both ends of the range of doubles, whose span is beyond the largest
// double: round ticks over the whole span, every value placed in order inside the axis, and a
// value far beyond a small view placed far beyond its end, never at an infinite place.
TEST(Scales, SpanTheWholeRangeOfDoubles) {
    constexpr double largest = std::numeric_limits<double>::max();
    struct Case {
        const char* label;
        std::vector<double> values;
        std::optional<draw::ValueFormat> format;
    };
    const Case cases[] = {
        {"both ends", {-largest, largest, 0, 5}, std::nullopt},
        {"near both ends", {-1.7e308, 1.7e308}, std::nullopt},
        {"the top end alone", {largest}, std::nullopt},
        {"dates", {-1e308, 1e308}, draw::ValueFormat{"DATE", 9, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        draw::Scale s;
        if (c.format) s.setFormat(*c.format);
        for (double v : c.values) s.addNumber(v);
        s.fit(draw::AxisType::Linear, 400, 0, std::nullopt, std::nullopt);
        EXPECT_GE(s.ticks().size(), 2u);
        for (const auto& t : s.ticks()) {
            EXPECT_TRUE(std::isfinite(t.value));
            EXPECT_GE(t.position, -1e-6);
            EXPECT_LE(t.position, 400 + 1e-6);
        }
        std::vector<double> sorted = c.values;
        std::sort(sorted.begin(), sorted.end());
        double previous = 401;
        for (double v : sorted) {
            const auto at = s.mapNumber(v);
            ASSERT_TRUE(at);
            EXPECT_GE(*at, -1e-6);
            EXPECT_LE(*at, 400 + 1e-6);
            EXPECT_LE(*at, previous);
            previous = *at;
        }
    }
    draw::Scale small;
    for (double v : {50.0, 150.0}) small.addNumber(v);
    small.fit(draw::AxisType::Linear, 400, 0, std::nullopt, std::nullopt);
    for (double v : {largest, 1e308, -1e308, -largest}) {
        const double at = *small.mapNumber(v);
        EXPECT_TRUE(std::isfinite(at)) << v;
        EXPECT_EQ(at < 0, v > 0) << v;
        EXPECT_LE(std::fabs(at), 400 + draw::Scale::kFar) << v;
    }
}

// The cells of a panel page fit copies of one scale over the same categories again and again:
// they take the categories the first fit settled (one source of tick texts), each at its own
// pixel range; a copy that adds a category, or asks another order or look, settles its own.
TEST(Scales, CopiesOverTheSameCategoriesShareWhatTheFirstFitSettled) {
    draw::Scale shared;
    for (int i = 0; i < 2000; ++i) shared.addCategory("k" + std::to_string(i));
    const std::vector<std::string> order{"k5", "k3"};
    draw::Scale first = shared, second = shared, fresh;
    for (int i = 0; i < 2000; ++i) fresh.addCategory("k" + std::to_string(i));
    first.fit(draw::AxisType::Discrete, 10, 410, std::nullopt, std::nullopt, 10, order);
    second.fit(draw::AxisType::Discrete, 500, 900, std::nullopt, std::nullopt, 10, order);
    fresh.fit(draw::AxisType::Discrete, 500, 900, std::nullopt, std::nullopt, 10, order);
    ASSERT_NE(first.tickTextsSource(), nullptr);
    EXPECT_EQ(first.tickTextsSource(), second.tickTextsSource());
    EXPECT_NE(second.tickTextsSource(), fresh.tickTextsSource());
    // What a shared fit draws is what a scale of its own draws.
    ASSERT_EQ(second.ticks().size(), fresh.ticks().size());
    for (std::size_t i = 0; i < fresh.ticks().size(); ++i) {
        EXPECT_EQ(second.ticks()[i].position, fresh.ticks()[i].position) << i;
        EXPECT_EQ(second.ticks()[i].text, fresh.ticks()[i].text) << i;
    }
    EXPECT_EQ(second.categories().front(), "k5");
    EXPECT_EQ(*second.map(draw::AxisValue::cat("k3")), *fresh.map(draw::AxisValue::cat("k3")));
    EXPECT_NEAR(first.ticks()[0].position - 10, second.ticks()[0].position - 500, 1e-9);
    // Another order, a value more, a display list: settled anew.
    draw::Scale reordered = shared, grown = shared, shown = shared;
    reordered.fit(draw::AxisType::Discrete, 0, 400, std::nullopt, std::nullopt, 10, {"k7"});
    EXPECT_NE(reordered.tickTextsSource(), first.tickTextsSource());
    EXPECT_EQ(reordered.categories().front(), "k7");
    grown.addCategory("new");
    grown.fit(draw::AxisType::Discrete, 0, 400, std::nullopt, std::nullopt, 10, order);
    EXPECT_EQ(grown.categories().back(), "new");
    EXPECT_EQ(shared.categories().size(), 0u);  // the scale copied from is not fitted
    shown.setTickDisplay({"k5"}, {"five"});
    shown.fit(draw::AxisType::Discrete, 0, 400, std::nullopt, std::nullopt, 10, order);
    EXPECT_EQ(shown.ticks()[0].text, "five");
    second.fit(draw::AxisType::Discrete, 0, 400, std::nullopt, std::nullopt, 10, order);
    EXPECT_EQ(second.ticks()[0].text, "k5");
    // A numeric scale has no shared tick texts.
    draw::Scale numbers;
    numbers.addNumber(3);
    numbers.fit(draw::AxisType::Linear, 0, 100, std::nullopt, std::nullopt);
    EXPECT_EQ(numbers.tickTextsSource(), nullptr);
}

TEST(Scales, ViewRangeLogAndDiscreteAxes) {
    draw::Scale view;
    view.addNumber(5);
    view.fit(draw::AxisType::Linear, 0, 200, 0.0, 200.0);
    EXPECT_DOUBLE_EQ(*view.mapNumber(100), 100);

    draw::Scale log;
    for (double v : {-5.0, 1.0, 1000.0}) log.addNumber(v);  // the negative value has no place on it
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

    // Numbers on a discrete axis are categories by their text, in ascending order (11 before
    // 12, not in the order the rows came), or in order of appearance when asked.
    draw::Scale nums;
    for (double v : {13.0, 11.0, 13.0, 12.0}) nums.addNumber(v);
    draw::Scale arrived = nums;
    nums.fit(draw::AxisType::Discrete, 0, 300, std::nullopt, std::nullopt);
    EXPECT_EQ(nums.categories(), (std::vector<std::string>{"11", "12", "13"}));
    arrived.setDataOrder(true);
    arrived.fit(draw::AxisType::Discrete, 0, 300, std::nullopt, std::nullopt);
    EXPECT_EQ(arrived.categories(), (std::vector<std::string>{"13", "11", "12"}));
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
    const draw::StyleElement m = draw::applyAttrs(draw::DrawingState{}, draw::StyleElement{}, s.option("markerattrs"));
    EXPECT_EQ(m.color, draw::groupStyle(draw::DrawingState{}, 2).color);
    EXPECT_DOUBLE_EQ(m.markerSize, 9);
    const draw::StyleElement l = draw::applyAttrs(draw::DrawingState{}, draw::StyleElement{}, s.option("lineattrs"));
    EXPECT_EQ(draw::svgColour(l.color), "#102030");
    EXPECT_FALSE(l.dash.empty());
    const draw::StyleElement f = draw::applyAttrs(draw::DrawingState{}, draw::StyleElement{}, s.option("fillattrs"), true);
    EXPECT_EQ(f.fill, draw::groupStyle(draw::DrawingState{}, 1).color);
    EXPECT_EQ(draw::groupStyle(draw::DrawingState{}, 12).color, draw::groupStyle(draw::DrawingState{}, 0).color);
}

TEST(Polylines, LongRunsKeepFirstLowestHighestAndLastPerQuarterPixel) {
    std::vector<draw::Point> pts;
    for (int i = 0; i < 1000; ++i) pts.push_back({10 + i * 0.0002, std::sin(i * 0.1) * 50});  // one quarter pixel
    for (int i = 0; i < 3; ++i) pts.push_back({20.0 + i, 1.0 * i});
    const auto kept = draw::reducePolyline(pts);
    ASSERT_EQ(kept.size(), 4u + 3u);
    EXPECT_DOUBLE_EQ(kept.front().y, pts.front().y);
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i < 1000; ++i) lo = std::min(lo, pts[static_cast<std::size_t>(i)].y), hi = std::max(hi, pts[static_cast<std::size_t>(i)].y);
    EXPECT_DOUBLE_EQ(std::min(kept[1].y, kept[2].y), lo);
    EXPECT_DOUBLE_EQ(std::max(kept[1].y, kept[2].y), hi);
    EXPECT_DOUBLE_EQ(kept[3].y, pts[999].y);
    EXPECT_DOUBLE_EQ(kept.back().x, 22);
}

// ---------------------------------------------------------------- renders

TEST_F(Drawing, ScatterWithGroupsHasAMarkerPerRowAndALegendEntryPerGroup) {
    const Picture p = render(graph("ScatterPlot X=Height Y=Weight / Group=Sex NAME=\"s\";DiscreteLegend \"s\";"));
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 480);
    const auto marks = p.marksOf("plot SCATTERPLOT");
    ASSERT_EQ(marks.size(), 7u);
    // Females take GraphData1 (circles), males GraphData2 (plus signs); each group is drawn in turn.
    std::size_t circles = 0, pluses = 0;
    for (const auto& m : marks) {
        if (m.symbol == "circle" && m.colour == draw::groupStyle(draw::DrawingState{}, 0).color) ++circles;
        if (m.symbol == "plus" && m.colour == draw::groupStyle(draw::DrawingState{}, 1).color) ++pluses;
    }
    EXPECT_EQ(circles, 4u);
    EXPECT_EQ(pluses, 3u);
    EXPECT_EQ(p.textsOf("legend"), (std::vector<std::string>{"F", "M"}));
    EXPECT_EQ(p.marksOf("legend").size(), 2u);
    EXPECT_TRUE(p.hasText("axis x", "Height"));
    EXPECT_TRUE(p.hasText("axis y", "Weight"));
    EXPECT_EQ(pngSize(lastFile(".png")), std::make_pair(640, 480));
    EXPECT_TRUE(fs::file_size(lastFile(".svg")) > 0);
}

TEST_F(Drawing, LegendEntriesAreTheGroupValuesInOrderOfAppearance) {
    std::vector<std::string> groups;
    std::vector<double> xs, ys;
    const char* names[] = {"delta", "alpha", "charlie", "alpha", "bravo", "delta", "echo"};
    for (std::size_t i = 0; i < 7; ++i) {
        groups.push_back(names[i]);
        xs.push_back(static_cast<double>(i));
        ys.push_back(static_cast<double>(i * i));
    }
    const Picture p = render(graph("ScatterPlot X=x Y=y / Group=g NAME=\"s\";DiscreteLegend \"s\" / title=\"Sex & <Co>\";"),
                             {{"g", groups}, {"x", xs}, {"y", ys}});
    EXPECT_EQ(p.textsOf("legend"), (std::vector<std::string>{"Sex & <Co>", "delta", "alpha", "charlie", "bravo", "echo"}));
}

TEST_F(Drawing, OneMarkerPerDistinctPositionInsideThePlotArea) {
    // 20000 rows on 50 distinct positions: the picture holds one marker for each.
    std::vector<double> xs, ys;
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const int k = static_cast<int>(rng() % 50);
        xs.push_back(k % 10);
        ys.push_back(k / 10 * 3.5);
    }
    const Picture p = render(graph("ScatterPlot X=x Y=y;"), {{"x", xs}, {"y", ys}});
    const auto marks = p.marksOf("plot SCATTERPLOT");
    EXPECT_EQ(marks.size(), 50u);
    std::set<std::pair<long, long>> places;
    ASSERT_EQ(p.clip.size(), 2u);
    for (const auto& m : marks) {
        places.insert({std::lround(m.x * 100), std::lround(m.y * 100)});
        EXPECT_GE(m.x, p.clip[0].x);
        EXPECT_LE(m.x, p.clip[0].x + p.clip[1].x);
        EXPECT_GE(m.y, p.clip[0].y);
        EXPECT_LE(m.y, p.clip[0].y + p.clip[1].y);
    }
    EXPECT_EQ(places.size(), 50u);
    EXPECT_EQ(pngSize(lastFile(".png")), std::make_pair(640, 480));
}

TEST_F(Drawing, SvgIsWellFormedWithOneMarkerReferencePerDistinctPosition) {
    // 20000 rows on 50 distinct positions in two groups (two looks), with a title, a legend and
    // a fit line drawn by the rest of the picture around the marker layers.
    std::vector<double> xs, ys;
    std::vector<std::string> gs;
    std::mt19937 rng(11);
    for (int i = 0; i < 20000; ++i) {
        const int k = static_cast<int>(rng() % 50);
        xs.push_back(k % 10);
        ys.push_back(k / 10 * 3.5);
        gs.push_back(k < 25 ? "A" : "B");
    }
    const Picture p = render(graph("ScatterPlot X=x Y=y / Group=g name='s';RegressionPlot X=x Y=y;"
                                   "DiscreteLegend 's' / title='Points <&> \"rows\"';"),
                             {{"x", xs}, {"y", ys}, {"g", gs}});
    ASSERT_EQ(p.clip.size(), 2u);
    const XmlCheck svg = checkXml(fileText(lastFile(".svg")));
    ASSERT_TRUE(svg.wellFormed) << svg.fault;
    std::set<std::pair<long, long>> places;
    std::map<std::string, std::string> looks;  // id -> colour of the look
    std::size_t uses = 0;
    for (const XmlElement& e : svg.elements) {
        if (e.name == "path" && e.attributes.count("id") && e.attributes.at("id").rfind("mk", 0) == 0)
            looks[e.attributes.at("id")] = e.attributes.at("style");
        if (e.name != "use" || e.attributes.at("xlink:href").rfind("#mk", 0) != 0) continue;
        ++uses;
        const double x = std::stod(e.attributes.at("x")), y = std::stod(e.attributes.at("y"));
        places.insert({std::lround(x * 100), std::lround(y * 100)});
        EXPECT_GE(x, p.clip[0].x);
        EXPECT_LE(x, p.clip[0].x + p.clip[1].x);
        EXPECT_GE(y, p.clip[0].y);
        EXPECT_LE(y, p.clip[0].y + p.clip[1].y);
        EXPECT_FALSE(e.clip.empty()) << "a marker outside the plot area's clip";
    }
    EXPECT_EQ(uses, 50u);
    EXPECT_EQ(places.size(), 50u);
    // One look per group, in the group's colour.
    ASSERT_EQ(looks.size(), 2u);
    std::set<uint32_t> colours;
    for (const auto& m : p.marksOf("plot SCATTERPLOT")) colours.insert(m.colour);
    for (uint32_t c : colours) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06x", static_cast<unsigned>(c));
        bool found = false;
        for (const auto& [id, style] : looks) found = found || style.find(std::string("stroke:#") + hex) != std::string::npos;
        EXPECT_TRUE(found) << hex;
    }
    // The markers sit over the wall and under its outline: the drawing order is kept.
    std::size_t firstUse = 0, lastUse = 0;
    for (std::size_t i = 0; i < svg.elements.size(); ++i)
        if (svg.elements[i].name == "use" && svg.elements[i].attributes.at("xlink:href").rfind("#mk", 0) == 0) {
            if (firstUse == 0) firstUse = i;
            lastUse = i;
        }
    EXPECT_GT(firstUse, 0u);
    EXPECT_LT(lastUse + 1, svg.elements.size());
    // No stand-in is left in the file.
    EXPECT_EQ(fileText(lastFile(".svg")).find("evenodd"), std::string::npos);
}

TEST_F(Drawing, ReductionKeepsWhatShowsAtTheOutputResolution) {
    // Two groups on the same two places, and points a third of a pixel apart.
    const Picture p = render(graph("ScatterPlot X=x Y=y / Group=g;ScatterPlot X=x Y=y / datatransparency=0.5 "
                                   "markerattrs=(transparency=0.5);BubblePlot X=x Y=y Size=y;"),
                             {{"g", std::vector<std::string>{"A", "B", "A", "B", "A", "B"}},
                              {"x", std::vector<double>{1, 1, 1, 1, 2, 2}},
                              {"y", std::vector<double>{1, 1, 1, 1, 2, 2}}});
    // Each group keeps one marker per place; transparent markers and bubbles keep every row
    // (markers drawn over each other show darker).
    EXPECT_EQ(p.marksOf("plot SCATTERPLOT").size(), 4u + 6u);
    EXPECT_EQ(p.marksOf("plot BUBBLEPLOT").size(), 6u);
    // The same points at a finer resolution: places a third of a pixel apart are told apart.
    minihost::output::draw::Figure fig;
    fig.width = 100;
    fig.height = 100;
    const draw::DrawContext ctx(std::make_shared<const OutputTable>(makeTable(
                                    {{"x", std::vector<double>{0, 1, 2, 3}}, {"y", std::vector<double>{0, 0, 0, 0}}})),
                                {});
    draw::MarkerLayer layer;
    layer.ctx = &ctx;
    layer.xColumn = 0;
    layer.yColumn = 1;
    layer.styles = {draw::groupStyle(draw::DrawingState{}, 0)};
    for (double v : {0.0, 3.0}) {
        layer.sx.addNumber(v);
        layer.sy.addNumber(v);
    }
    layer.sx.fit(draw::AxisType::Linear, 50, 51, 0.0, 3.0);  // three points in one pixel
    layer.sy.fit(draw::AxisType::Linear, 50, 40, 0.0, 3.0);
    auto count = [&](double scale) {
        std::size_t n = 0;
        draw::forEachMarker(fig, layer, scale, [&](const draw::PlacedMarker&) { ++n; });
        return n;
    };
    EXPECT_EQ(count(1), 2u);  // x = 50, 50.33, 50.67 share a pixel; 51 is the next one
    EXPECT_EQ(count(4), 4u);
}

TEST_F(Drawing, LongLayersReducedAsReadRowByRow) {
    // Enough rows to be read in several stretches at once, groups first met in a different
    // order in each stretch, and places met again and again across the stretches.
    const int64_t rows = 300000;
    std::vector<std::string> g(static_cast<std::size_t>(rows));
    std::vector<double> x(g.size()), y(g.size());
    const std::vector<std::string> names{"C", "A", "", "B", "D"};
    for (int64_t r = 0; r < rows; ++r) {
        const auto k = static_cast<std::size_t>(r);
        // Only "C" and "A" in the first stretch; "D" first met in the last rows.
        g[k] = r < rows / 4 ? names[k % 2] : r > rows - 10 ? names[4] : names[(k / 7 + k) % 4];
        x[k] = static_cast<double>((r * 7919) % 1000) / 10.0;
        y[k] = static_cast<double>((r * 104729) % 997) / 10.0;
    }
    const draw::DrawContext ctx(std::make_shared<const OutputTable>(makeTable({{"g", g}, {"x", x}, {"y", y}})), {});

    // The text index: texts in order of first appearance, each row's text among them.
    const draw::DrawContext::TextColumnIndex* index = ctx.textIndex(0);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->texts, (std::vector<std::string>{"C", "A", "B", "D"}));
    ASSERT_EQ(index->rowText.size(), g.size());
    for (std::size_t r = 0; r < g.size(); ++r) {
        const uint16_t k = index->rowText[r];
        ASSERT_EQ(k == draw::DrawContext::TextColumnIndex::kNoText ? std::string() : index->texts[k], g[r]) << "row " << r;
    }

    draw::Figure fig;
    fig.width = 100;
    fig.height = 100;
    draw::MarkerLayer layer;
    layer.ctx = &ctx;
    layer.groupColumn = 0;
    layer.groupKeys = {"A", "B", "C"};  // "D" has no style: its rows are not drawn
    layer.xColumn = 1;
    layer.yColumn = 2;
    layer.styles = {draw::groupStyle(draw::DrawingState{}, 0), draw::groupStyle(draw::DrawingState{}, 1), draw::groupStyle(draw::DrawingState{}, 2)};
    for (double v : {0.0, 100.0}) {
        layer.sx.addNumber(v);
        layer.sy.addNumber(v);
    }
    layer.sx.fit(draw::AxisType::Linear, 0, 100, 0.0, 100.0);
    layer.sy.fit(draw::AxisType::Linear, 100, 0, 0.0, 100.0);
    // Expected: group by group in style order, the first row of the group on each pixel.
    std::vector<int64_t> expected;
    for (const std::string& key : layer.groupKeys) {
        std::set<std::pair<double, double>> shown;
        for (int64_t r = 0; r < rows; ++r) {
            const auto k = static_cast<std::size_t>(r);
            if (g[k] != key) continue;
            const double px = std::floor(*layer.sx.mapNumber(x[k])), py = std::floor(*layer.sy.mapNumber(y[k]));
            if (px >= 0 && py >= 0 && px < 100 && py < 100 && !shown.insert({px, py}).second) continue;
            expected.push_back(r);
        }
    }
    std::vector<int64_t> drawn;
    draw::forEachMarker(fig, layer, 1, [&](const draw::PlacedMarker& m) {
        drawn.push_back(m.row);
        EXPECT_EQ(layer.groupKeys[m.style], g[static_cast<std::size_t>(m.row)]);
    });
    EXPECT_EQ(drawn, expected);
    EXPECT_GT(rows, static_cast<int64_t>(expected.size()) * 5);  // most rows share a pixel
}

TEST(Scales, CollectedInPartsAsOneByOne) {
    // Numbers (more distinct ones than a scale keeps, a negative zero among zeros), then
    // categories, collected one by one and in three parts added in order.
    std::vector<double> values;
    for (int i = 0; i < 30000; ++i) values.push_back(static_cast<double>((i * 7919) % 12007) - 6000);
    values.insert(values.begin() + 5, {0.0, -0.0, 1e-9});
    const std::vector<std::string> texts{"b", "a", "b", "c"};
    draw::Scale whole;
    for (double v : values) whole.addNumber(v);
    for (const std::string& t : texts) whole.addCategory(t);
    draw::Scale parts, second, third;
    for (std::size_t i = 0; i < values.size(); ++i) (i < 1000 ? parts : i < 20000 ? second : third).addNumber(values[i]);
    second.addCategory("b");
    third.addCategory("a");
    third.addCategory("b");
    third.addCategory("c");
    parts.addLater(second);
    parts.addLater(third);
    for (const draw::AxisType type : {draw::AxisType::Linear, draw::AxisType::Log, draw::AxisType::Discrete}) {
        draw::Scale a = whole, b = parts;
        a.fit(type, 0, 500, std::nullopt, std::nullopt);
        b.fit(type, 0, 500, std::nullopt, std::nullopt);
        EXPECT_EQ(a.categories(), b.categories());
        ASSERT_EQ(a.ticks().size(), b.ticks().size());
        for (std::size_t i = 0; i < a.ticks().size(); ++i) {
            EXPECT_EQ(a.ticks()[i].text, b.ticks()[i].text);
            EXPECT_EQ(a.ticks()[i].position, b.ticks()[i].position);
        }
        EXPECT_EQ(a.mapNumber(17), b.mapNumber(17));
    }
}

TEST_F(Drawing, DataLabelsBesideTheMarkers) {
    const Picture p = render(graph("ScatterPlot X=Height Y=Weight / DataLabel=Name;"));
    EXPECT_EQ(p.marksOf("plot SCATTERPLOT").size(), 7u);
    EXPECT_EQ(p.textsOf("plot SCATTERPLOT"),
              (std::vector<std::string>{"Alice", "Barbara", "Carol", "Alfred", "Henry", "James", "Jane"}));
}

TEST_F(Drawing, TitlesAndFootnotesWithEscapeGroupsDecoded) {
    const Picture p = render(
        "define statgraph g;begingraph;EntryTitle \"Heights (*ESC*){unicode '0026'x} <100%>\";"
        "EntryTitle \"Second 'quoted'\";layout overlay;ScatterPlot X=Height Y=Weight;endlayout;"
        "EntryFootnote \"Note \"\"a\"\"\" / halign=left;endgraph;end;");
    EXPECT_EQ(p.textsOf("titles"), (std::vector<std::string>{"Heights & <100%>", "Second 'quoted'"}));
    ASSERT_EQ(p.textsOf("footnotes"), (std::vector<std::string>{"Note \"a\""}));
    for (const auto& t : p.texts)
        if (t.part == "footnotes") {
            EXPECT_EQ(t.anchor, draw::Anchor::Start);
        }
}

TEST_F(Drawing, TitleFromADynamic) {
    const Picture p = render(
        "define statgraph g;dynamic TITLE1;begingraph;EntryTitle TITLE1;layout overlay;ScatterPlot X=Height Y=Weight;"
        "endlayout;endgraph;end;",
        kPeople, {DynamicValue{"title1", 66, "From <dynamic>", 0}});
    EXPECT_EQ(p.textsOf("titles"), (std::vector<std::string>{"From <dynamic>"}));
}

TEST_F(Drawing, DesignSizeGivesThePictureSize) {
    const Picture p = render(graph("ScatterPlot X=Height Y=Weight;", " / designwidth=300px designheight=200px"));
    EXPECT_EQ(p.width, 300);
    EXPECT_EQ(p.height, 200);
    EXPECT_EQ(pngSize(lastFile(".png")), std::make_pair(300, 200));
    std::ifstream in(lastFile(".svg"));
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE(ss.str().find("viewBox=\"0 0 300 200\""), std::string::npos);
    // A panel page wider than its hundred cells need keeps its design width (the page is drawn
    // larger only up to 8000 pixels, never smaller than designed).
    const Picture wide = render(
        "define statgraph g;begingraph / designwidth=9000px designheight=200px;layout datapanel classvars=(Sex) / "
        "columns=100 rows=1;layout prototype;ScatterPlot X=Height Y=Weight;endlayout;endlayout;endgraph;end;");
    EXPECT_EQ(wide.width, 9000);
    EXPECT_EQ(wide.height, 200);
}

TEST_F(Drawing, BarHeightsAreProportionalToTheirValues) {
    struct Case {
        const char* what;
        std::string plot;
        const char* part;
        std::vector<double> values;  // in category order
    };
    const Case cases[] = {
        {"counts", "BarChart X=Sex;", "plot BARCHART", {4, 3}},
        {"sums", "BarChart X=Sex Y=Weight;", "plot BARCHART", {369, 298}},
        {"means", "BarChart X=Sex Y=Weight / stat=mean;", "plot BARCHART", {369.0 / 4, 298.0 / 3}},
        {"parameters", "BarChartParm X=Name Y=Height;", "plot BARCHARTPARM", {56.5, 65.3, 62.8, 69, 63.5, 57.3, 59.8}},
    };
    for (const Case& c : cases) {
        const Picture p = render(graph(c.plot));
        const auto bars = p.rectsOf(c.part);
        ASSERT_EQ(bars.size(), c.values.size()) << c.what;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            EXPECT_NEAR(std::fabs(bars[i].h) / std::fabs(bars[0].h), c.values[i] / c.values[0], 1e-6) << c.what << " " << i;
            EXPECT_NEAR(std::max(bars[i].y, bars[i].y + bars[i].h), std::max(bars[0].y, bars[0].y + bars[0].h), 1e-6)
                << c.what;  // one baseline
        }
        EXPECT_EQ(p.textsOf("axis y").front(), "0") << c.what;
    }
    // Horizontal bars run along x from the same base.
    const auto horizontal = render(graph("BarChart X=Sex / orient=horizontal;")).rectsOf("plot BARCHART");
    ASSERT_EQ(horizontal.size(), 2u);
    EXPECT_NEAR(std::fabs(horizontal[0].w) / std::fabs(horizontal[1].w), 4.0 / 3.0, 1e-6);
}

TEST_F(Drawing, BarValueLabelsSeriesMarkersAndWholeNumberTicks) {
    // Bars given by parameters are not summed: the rows of a category stand over one another,
    // the longest labelled.
    const Picture bars = render(graph("BarChartParm X=Sex Y=Weight / DataLabelType=auto;"));
    EXPECT_EQ(bars.textsOf("plot BARCHARTPARM"), (std::vector<std::string>{"102.5", "112.5"}));
    const Picture series = render(graph("SeriesPlot X=Height Y=Weight / Group=Sex display=(markers) NAME=\"s\";"
                                        "DiscreteLegend \"s\";",
                                        "", " / xaxisopts=(type=linear linearopts=(Integer=true))"));
    EXPECT_EQ(series.linesOf("plot SERIESPLOT"), 2u);
    EXPECT_EQ(series.marksOf("plot SERIESPLOT").size(), 7u);
    // Needles carry their markers the same way.
    EXPECT_EQ(render(graph("NeedlePlot X=Height Y=Weight / display=(markers);")).marksOf("plot NEEDLEPLOT").size(), 7u);
    EXPECT_EQ(series.textsOf("legend"), (std::vector<std::string>{"F", "M"}));
    for (const std::string& t : series.textsOf("axis x"))
        if (t != "Height") {
            EXPECT_EQ(t.find('.'), std::string::npos) << t;
        }
}

TEST_F(Drawing, CategoryOrderFromTheTickList) {
    const Picture p = render(graph("BarChart X=Sex;", "", " / xaxisopts=(type=Discrete discreteOpts=(tickValueList=_ticklist_))",
                                   "dynamic _ticklist_;"),
                             kPeople, {DynamicValue{"_ticklist_", 66, "\"M\" \"F\" ", 0}});
    const auto ticks = p.textsOf("axis x");
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_EQ(ticks[0], "M");
    EXPECT_EQ(ticks[1], "F");
}

TEST_F(Drawing, InternalDataOrderKeepsTheRowsOrderOverTheTickList) {
    // Rows sorted by the response (M's 112.5 first): the tick list gives the values, the rows
    // their order.
    const std::vector<Col> rows = {{"Sex", std::vector<std::string>{"M", "F"}}, {"W", std::vector<double>{112.5, 84}}};
    const Picture p = render(graph("BarChartParm X=Sex Y=W;", "",
                                   " / xaxisopts=(type=Discrete discreteOpts=(tickValueList=_ticklist_ "
                                   "sortOrder=_InternalData))",
                                   "dynamic _ticklist_;"),
                             rows, {DynamicValue{"_ticklist_", 66, "\"F\" \"M\" \"X\" ", 0}});
    const auto ticks = p.textsOf("axis x");
    ASSERT_GE(ticks.size(), 3u);
    EXPECT_EQ(ticks[0], "M");
    EXPECT_EQ(ticks[1], "F");
    EXPECT_EQ(ticks[2], "X");
}

TEST_F(Drawing, StatisticalPlotsFromTheirComputedColumns) {
    const Picture box = render(graph("BoxPlot X=Sex Y=Weight;"));
    EXPECT_EQ(box.rectsOf("plot BOXPLOT").size(), 2u);
    EXPECT_EQ(box.linesOf("plot BOXPLOT"), 2u * 5u);  // a median line and two whiskers with caps
    EXPECT_EQ(box.marksOf("plot BOXPLOT").size(), 2u);  // the means
    const Picture hist = render(graph("Histogram Height / nbins=4 binstart=57.5 binwidth=5;"));
    EXPECT_EQ(hist.rectsOf("plot HISTOGRAM").size(), 4u);
    EXPECT_TRUE(hist.hasText("axis y", "Percent"));
    const Picture reg = render(graph(
        "ModelBand \"P\" / display=(outline) OutLineAttrs=GraphPredictionLimits Name=\"MB\" LegendLabel=\"Prediction\";"
        "ModelBand \"C\" / Name=\"MB1\" LegendLabel=\"Confidence\";ScatterPlot X=Height Y=Weight / NAME=\"S\";"
        "RegressionPlot X=Height Y=Weight / NAME=\"REG\" LegendLabel=\"Fit\" clm=\"C\" cli=\"P\";"
        "DiscreteLegend \"S\" \"MB\" \"MB1\" \"REG\";"));
    EXPECT_EQ(reg.linesOf("plot MODELBAND"), 2u);     // the outlined band's two limits
    EXPECT_EQ(reg.polygonsOf("plot MODELBAND"), 1u);  // the filled band
    EXPECT_EQ(reg.linesOf("plot REGRESSIONPLOT"), 1u);
    EXPECT_EQ(reg.textsOf("legend"), (std::vector<std::string>{"Weight", "Prediction", "Confidence", "Fit"}));
    const Picture more = render(
        graph("DensityPlot Height / normal();Ellipse X=Height Y=Weight;ReferenceLine y=100 / curvelabel=\"Limit\";"
              "HeatMap X=Height Y=Weight / nxbins=2 nybins=2 NAME=\"h\";ContinuousLegend \"h\";"));
    EXPECT_EQ(more.linesOf("plot DENSITYPLOT"), 1u);
    EXPECT_EQ(more.linesOf("plot ELLIPSE"), 1u);
    EXPECT_EQ(more.linesOf("plot REFERENCELINE"), 1u);
    EXPECT_EQ(more.textsOf("plot REFERENCELINE"), (std::vector<std::string>{"Limit"}));
    EXPECT_GE(more.rectsOf("plot HEATMAP").size(), 2u);
    EXPECT_EQ(more.rectsOf("legend").size(), kRampRects);  // the colour ramp
}

TEST_F(Drawing, NeedlesBubblesHighLowVectorsFringeAndDroplines) {
    const Picture p = render(graph("NeedlePlot X=Height Y=Weight;BubblePlot X=Height Y=Weight Size=Height;"
                                   "VectorPlot X=Height Y=Weight / xorigin=60 yorigin=90;FringePlot Height;"
                                   "Dropline X=60 Y=100;"));
    EXPECT_EQ(p.linesOf("plot NEEDLEPLOT"), 7u);
    // Needles sharing a column of the picture are drawn as one, from the lowest to the highest end.
    const Picture same = render(graph("NeedlePlot X=x Y=y / baseline=1;"),
                                {{"x", std::vector<double>{1, 1, 1, 2}}, {"y", std::vector<double>{3, -2, 2, 5}}});
    ASSERT_EQ(same.linesOf("plot NEEDLEPLOT"), 2u);
    std::vector<double> spans;  // in x order: y from -2 to 3, then from the base 1 to 5
    for (const auto& [part, pts] : same.lines)
        if (part == "plot NEEDLEPLOT") spans.push_back(std::fabs(pts[1].y - pts[0].y));
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_NEAR(spans[0] / spans[1], 5.0 / 4.0, 1e-9);
    EXPECT_TRUE(same.hasText("axis y", "-2"));
    EXPECT_EQ(p.marksOf("plot BUBBLEPLOT").size(), 7u);
    EXPECT_EQ(p.linesOf("plot VECTORPLOT"), 2u * 7u);  // shafts and heads
    EXPECT_EQ(p.linesOf("plot FRINGEPLOT"), 7u);
    EXPECT_EQ(p.linesOf("plot DROPLINE"), 1u);
    EXPECT_TRUE(p.placeholders.empty());
    const Picture highLow = render(graph("HighLowPlot X=Name High=Weight Low=Height;"));
    EXPECT_EQ(highLow.linesOf("plot HIGHLOWPLOT"), 7u);
    EXPECT_TRUE(highLow.hasText("axis x", "Alice"));
}

TEST_F(Drawing, DataAtTheEndsOfAViewRangeKeepTheirRoomInsideThePlotArea) {
    // Weights 83 .. 112.5 and a view range made to hold them exactly: the markers at both ends
    // stay clear of the wall's edges; a view range inside the data still fixes its ends.
    struct Case {
        const char* range;
        bool room;
    };
    for (const Case& c : {Case{"viewmin=83 viewmax=112.5", true}, Case{"viewmin=90 viewmax=100", false}}) {
        const Picture p = render(graph("ScatterPlot X=Height Y=Weight;", "",
                                       std::string(" / yaxisopts=(linearopts=(") + c.range + "))"));
        ASSERT_EQ(p.clip.size(), 2u);
        const double top = p.clip[0].y, bottom = p.clip[0].y + p.clip[1].y;
        double highest = bottom, lowest = top;
        for (const auto& m : p.marksOf("plot SCATTERPLOT")) {
            highest = std::min(highest, m.y);
            lowest = std::max(lowest, m.y);
        }
        if (c.room) {
            EXPECT_GE(highest - top, 4) << c.range;
            EXPECT_GE(bottom - lowest, 4) << c.range;
        } else {
            const auto ticks = numbers(p.textsOf("axis y"));
            ASSERT_FALSE(ticks.empty());
            EXPECT_GE(*std::min_element(ticks.begin(), ticks.end()), 90) << c.range;
            EXPECT_LE(*std::max_element(ticks.begin(), ticks.end()), 100) << c.range;
        }
    }
}

TEST_F(Drawing, ALineThroughAPointWidensTheAxesUnlessClipped) {
    // Heights 56.5 .. 69: a line through (0, 0) takes the x axis down to 0 unless it is clipped.
    for (const bool clip : {false, true}) {
        const Picture p = render(graph(std::string("ScatterPlot X=Height Y=Weight;LineParm X=0 Y=0 Slope=1 / clip=") +
                                       (clip ? "true;" : "false;")));
        const std::vector<double> ticks = numbers(p.textsOf("axis x"));
        ASSERT_FALSE(ticks.empty());
        if (clip) EXPECT_GE(*std::min_element(ticks.begin(), ticks.end()), 50);
        else EXPECT_LE(*std::min_element(ticks.begin(), ticks.end()), 0);
        // Clipped, the line (y = x for x up to 69) passes below every weight shown (83 and
        // more): nothing of it is drawn.
        EXPECT_EQ(p.linesOf("plot LINEPARM"), clip ? 0u : 1u) << clip;
    }
}

TEST_F(Drawing, WaterfallBlocksPolygonsLineParametersAndInnerMargins) {
    const Picture water = render(graph("WaterfallChart Category=Sex Response=Weight;"));
    const auto steps = water.rectsOf("plot WATERFALLCHART");
    ASSERT_EQ(steps.size(), 2u);  // F sums to 369, then M adds 298 on top
    EXPECT_NEAR(std::fabs(steps[1].h) / std::fabs(steps[0].h), 298.0 / 369.0, 1e-6);
    EXPECT_NEAR(std::min(steps[1].y, steps[1].y + steps[1].h) + std::fabs(steps[1].h),
                std::min(steps[0].y, steps[0].y + steps[0].h), 1e-6);  // the second starts where the first ends
    const Picture p = render(graph("BlockPlot X=Height Block=Sex;PolygonPlot X=Height Y=Weight ID=Sex / display=(fill);"
                                   "LineParm X=60 Y=90 Slope=1;"
                                   "InnerMargin / align=bottom;AxisTable Value=Name X=Height;EndInnerMargin;"),
                             {{"Name", std::vector<std::string>{"a", "b", "c", "d"}},
                              {"Sex", std::vector<std::string>{"F", "F", "M", "F"}},
                              {"Height", std::vector<double>{1, 2, 3, 4}},
                              {"Weight", std::vector<double>{5, 7, 6, 8}}});
    EXPECT_TRUE(p.placeholders.empty());
    EXPECT_EQ(p.rectsOf("plot BLOCKPLOT").size(), 3u);  // F, M, F
    EXPECT_EQ(p.textsOf("plot BLOCKPLOT"), (std::vector<std::string>{"F", "M", "F"}));
    EXPECT_EQ(p.polygonsOf("plot POLYGONPLOT"), 1u);  // M has a single point: no polygon
    EXPECT_EQ(p.linesOf("plot LINEPARM"), 1u);
    EXPECT_EQ(p.textsOf("margin AXISTABLE"), (std::vector<std::string>{"a", "b", "c", "d"}));
}

// ---------------------------------------------------------------- lines, needles, high-low and their labels

using Strings = std::vector<std::string>;
using Numbers = std::vector<double>;

// The polylines a part draws, in order.
std::vector<std::vector<draw::Point>> pathsOf(const Picture& p, const std::string& part) {
    std::vector<std::vector<draw::Point>> out;
    for (const auto& [of, pts] : p.lines)
        if (of == part) out.push_back(pts);
    return out;
}

std::vector<Picture::Text> textItems(const Picture& p, const std::string& part) {
    std::vector<Picture::Text> out;
    for (const auto& t : p.texts)
        if (t.part == part) out.push_back(t);
    return out;
}

// Distance of a point from the line through a and b.
double offLine(draw::Point p, draw::Point a, draw::Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::fabs(dy * (p.x - a.x) - dx * (p.y - a.y)) / std::hypot(dx, dy);
}

TEST(Splines, PassThroughEveryPointCurvedBetweenAndStraightAlongALine) {
    struct Case {
        const char* what;
        std::vector<draw::Point> pts;
        bool curved;
    };
    const Case cases[] = {
        {"x rising", {{0, 100}, {40, 20}, {80, 90}, {120, 10}, {160, 60}}, true},
        {"x falling", {{160, 60}, {120, 10}, {80, 90}, {40, 20}}, true},
        {"y rising only", {{50, 0}, {10, 40}, {90, 80}, {20, 120}}, true},
        {"neither: a loop", {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {50, -20}}, true},
        {"points on a line", {{0, 0}, {30, 15}, {100, 50}, {120, 60}}, false},
        {"points on a line back and forth", {{0, 0}, {100, 50}, {20, 10}, {60, 30}}, false},
    };
    for (const Case& c : cases) {
        const std::vector<draw::Point> out = draw::smoothThrough(c.pts);
        EXPECT_GT(out.size(), 4 * c.pts.size()) << c.what;
        // Every point given, in order; between two of them the curve keeps close to them.
        std::size_t next = 0;
        double off = 0, step = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (next < c.pts.size() && out[i].x == c.pts[next].x && out[i].y == c.pts[next].y) {
                ++next;
                continue;
            }
            ASSERT_GT(next, 0u) << c.what;
            ASSERT_LT(next, c.pts.size()) << c.what;
            off = std::max(off, offLine(out[i], c.pts[next - 1], c.pts[next]));
            if (i > 0) step = std::max(step, std::hypot(out[i].x - out[i - 1].x, out[i].y - out[i - 1].y));
        }
        EXPECT_EQ(next, c.pts.size()) << c.what;
        EXPECT_LT(step, 12) << c.what;
        if (c.curved) EXPECT_GT(off, 2) << c.what;
        else EXPECT_LT(off, 1e-9) << c.what;
        if (std::string(c.what) == "x rising") {
            for (std::size_t i = 1; i < out.size(); ++i) EXPECT_GT(out[i].x, out[i - 1].x);
        }
    }
    // Too few points for a curve, or a point repeated along a curve: as given.
    const std::vector<draw::Point> two = {{0, 0}, {10, 10}}, repeated = {{0, 0}, {10, 10}, {10, 10}, {0, 20}};
    EXPECT_EQ(draw::smoothThrough(two).size(), 2u);
    EXPECT_EQ(draw::smoothThrough(repeated).size(), 4u);
}

TEST_F(Drawing, SplineSeriesDrawsASmoothCurveThroughEachGroupsPoints) {
    const std::vector<Col> data = {{"g", Strings{"a", "a", "a", "a", "b", "b", "b", "b"}},
                                   {"x", Numbers{1, 2, 3, 4, 1, 2, 3, 4}},
                                   {"y", Numbers{1, 5, 2, 6, 10, 8, 9, 7}}};
    const auto straight = pathsOf(render(graph("SeriesPlot X=x Y=y / Group=g;"), data), "plot SERIESPLOT");
    const auto smooth =
        pathsOf(render(graph("SeriesPlot X=x Y=y / splineType=quadraticbezier Group=g;"), data), "plot SERIESPLOT");
    ASSERT_EQ(straight.size(), 2u);
    ASSERT_EQ(smooth.size(), 2u);
    for (std::size_t g = 0; g < 2; ++g) {
        ASSERT_EQ(straight[g].size(), 4u);
        EXPECT_GT(smooth[g].size(), 4u * 4u);
        for (const draw::Point& p : straight[g])
            EXPECT_TRUE(std::any_of(smooth[g].begin(), smooth[g].end(),
                                    [&](const draw::Point& q) { return std::hypot(p.x - q.x, p.y - q.y) < 1e-9; }))
                << g << ": " << p.x << "," << p.y;
        double off = 0;
        for (const draw::Point& q : smooth[g]) {
            EXPECT_GE(q.x, straight[g].front().x - 1e-9);
            EXPECT_LE(q.x, straight[g].back().x + 1e-9);
            for (std::size_t k = 1; k < 4; ++k)
                if (q.x > straight[g][k - 1].x && q.x < straight[g][k].x)
                    off = std::max(off, offLine(q, straight[g][k - 1], straight[g][k]));
        }
        EXPECT_GT(off, 2) << g;  // a curve, not the straight segments
    }
}

TEST_F(Drawing, NeedlesStartAtTheirBaselineInterceptWhichTheAxisTakesIn) {
    const Picture p = render(graph("NeedlePlot X=x Y=y / BaselineIntercept=100;"),
                             {{"x", Numbers{1, 2, 3}}, {"y", Numbers{90, 110, 120}}});
    const auto needles = pathsOf(p, "plot NEEDLEPLOT");
    ASSERT_EQ(needles.size(), 3u);
    auto top = [](const auto& n) { return std::min(n[0].y, n[1].y); };
    auto bottom = [](const auto& n) { return std::max(n[0].y, n[1].y); };
    // The first hangs down from the base, the others rise from it, each as long as its distance.
    const double base = top(needles[0]);
    EXPECT_NEAR(bottom(needles[1]), base, 1e-9);
    EXPECT_NEAR(bottom(needles[2]), base, 1e-9);
    EXPECT_NEAR((bottom(needles[0]) - base) / (base - top(needles[1])), 1.0, 1e-9);
    EXPECT_NEAR((base - top(needles[2])) / (base - top(needles[1])), 2.0, 1e-9);
    // Values all above the base: the axis reaches down to the base, not to zero.
    const Picture above = render(graph("NeedlePlot X=x Y=y / BaselineIntercept=100;"),
                                 {{"x", Numbers{1, 2, 3}}, {"y", Numbers{105, 110, 120}}});
    std::vector<double> ticks;
    for (const std::string& t : above.textsOf("axis y"))
        if (t != "y") ticks.push_back(std::stod(t));
    ASSERT_FALSE(ticks.empty());
    EXPECT_LE(*std::min_element(ticks.begin(), ticks.end()), 100);
    EXPECT_GE(*std::min_element(ticks.begin(), ticks.end()), 90);
}

TEST_F(Drawing, HighLowBarsAndLinesCarryOpenAndCloseTicksAndTheirEndLabels) {
    const std::vector<Col> data = {{"d", Numbers{1, 2, 3}},     {"hi", Numbers{12, 15, 11}}, {"lo", Numbers{8, 9, 6}},
                                   {"op", Numbers{9, 14, 10}},  {"cl", Numbers{11, 10, 7}},  {"lab", Strings{"a", "b", "c"}}};
    const std::string roles = "HighLowPlot X=d High=hi Low=lo / Open=op Close=cl HighLabel=lab LowLabel=lo";
    const Numbers hi = {12, 15, 11}, lo = {8, 9, 6}, op = {9, 14, 10}, cl = {11, 10, 7};
    const Strings highTexts = {"a", "b", "c"}, lowTexts = {"8", "9", "6"};
    for (const bool bar : {true, false}) {
        const Picture p = render(graph(roles + (bar ? " type=bar;" : ";")), data);
        const auto rects = p.rectsOf("plot HIGHLOWPLOT");
        const auto lines = pathsOf(p, "plot HIGHLOWPLOT");
        ASSERT_EQ(rects.size(), bar ? 3u : 0u);
        ASSERT_EQ(lines.size(), bar ? 6u : 9u);
        const auto texts = textItems(p, "plot HIGHLOWPLOT");
        ASSERT_EQ(texts.size(), 6u);
        for (std::size_t k = 0; k < 3; ++k) {
            // The span from low to high: the bar, or the stem.
            double left, right, top, bottom;
            if (bar) {
                left = std::min(rects[k].x, rects[k].x + rects[k].w), right = std::max(rects[k].x, rects[k].x + rects[k].w);
                top = std::min(rects[k].y, rects[k].y + rects[k].h), bottom = std::max(rects[k].y, rects[k].y + rects[k].h);
                EXPECT_GT(right - left, 5);
            } else {
                const auto& stem = lines[3 * k];
                ASSERT_EQ(stem.size(), 2u);
                EXPECT_EQ(stem[0].x, stem[1].x);
                left = right = stem[0].x;
                top = std::min(stem[0].y, stem[1].y), bottom = std::max(stem[0].y, stem[1].y);
            }
            auto at = [&](double v) { return bottom + (v - lo[k]) / (hi[k] - lo[k]) * (top - bottom); };
            const auto& open = lines[bar ? 2 * k : 3 * k + 1];
            const auto& close = lines[bar ? 2 * k + 1 : 3 * k + 2];
            for (const auto* tick : {&open, &close}) {
                ASSERT_EQ(tick->size(), 2u);
                EXPECT_EQ((*tick)[0].y, (*tick)[1].y);
                EXPECT_GT(std::fabs((*tick)[1].x - (*tick)[0].x), 2);
            }
            EXPECT_NEAR(open[0].y, at(op[k]), 1e-6) << k;
            EXPECT_NEAR(close[0].y, at(cl[k]), 1e-6) << k;
            EXPECT_LE(std::max(open[0].x, open[1].x), left + 1e-9) << k;   // to the left
            EXPECT_GE(std::min(close[0].x, close[1].x), right - 1e-9) << k;  // to the right
            // The high label above the high end, the low label below the low end.
            EXPECT_EQ(texts[2 * k].text, highTexts[k]);
            EXPECT_LT(texts[2 * k].y, top);
            EXPECT_EQ(texts[2 * k + 1].text, lowTexts[k]);
            EXPECT_GT(texts[2 * k + 1].y, bottom);
        }
        if (bar) {  // heights as the spans 4, 6 and 5
            EXPECT_NEAR(std::fabs(rects[1].h) / std::fabs(rects[0].h), 1.5, 1e-9);
            EXPECT_NEAR(std::fabs(rects[2].h) / std::fabs(rects[0].h), 1.25, 1e-9);
        }
    }
}

TEST_F(Drawing, DroplinesRunToEitherOrBothAxesWithTheirLabel) {
    struct Case {
        const char* dropTo;
        bool vertical, horizontal;
    };
    for (const Case& c : {Case{"x", true, false}, Case{"y", false, true}, Case{"both", true, true}}) {
        const Picture p = render(graph("ScatterPlot X=Height Y=Weight;Dropline X=60 Y=100 / DropTo=" + std::string(c.dropTo) +
                                       " Label=\"Fay\";"));
        const auto lines = pathsOf(p, "plot DROPLINE");
        ASSERT_EQ(lines.size(), std::size_t(c.vertical) + std::size_t(c.horizontal)) << c.dropTo;
        // Each runs from the point (its first end) to its axis.
        const draw::Point point = lines[0][0];
        std::optional<std::vector<draw::Point>> down, across;
        for (const auto& l : lines) {
            EXPECT_EQ(l[0].x, point.x);
            EXPECT_EQ(l[0].y, point.y);
            if (l[0].x == l[1].x) down = l;
            if (l[0].y == l[1].y) across = l;
        }
        EXPECT_EQ(down.has_value(), c.vertical) << c.dropTo;
        EXPECT_EQ(across.has_value(), c.horizontal) << c.dropTo;
        // Reaching the axes: the bottom and the left edge of the plot area.
        ASSERT_EQ(p.clip.size(), 2u);
        if (down) { EXPECT_EQ((*down)[1].y, p.clip[0].y + p.clip[1].y) << c.dropTo; }
        if (across) { EXPECT_EQ((*across)[1].x, p.clip[0].x) << c.dropTo; }
        // One label, after the axis end of the line (of the line down when there are two).
        const auto texts = textItems(p, "plot DROPLINE");
        ASSERT_EQ(texts.size(), 1u) << c.dropTo;
        EXPECT_EQ(texts[0].text, "Fay");
        EXPECT_EQ(texts[0].anchor, draw::Anchor::Start);
        const draw::Point end = down ? (*down)[1] : (*across)[1];
        EXPECT_GT(texts[0].x, end.x) << c.dropTo;
        EXPECT_LT(texts[0].x, end.x + 6) << c.dropTo;
        EXPECT_LT(texts[0].y, end.y) << c.dropTo;
        EXPECT_GT(texts[0].y, end.y - 6) << c.dropTo;
    }
    // A label column: each row's value at its own line.
    const Picture rows = render(graph("Dropline X=Height Y=Weight / Label=Name;"));
    EXPECT_EQ(rows.textsOf("plot DROPLINE"), std::get<Strings>(kPeople[0].values));
}

TEST_F(Drawing, CurveLabelsSitAtTheEndOfTheirCurvesInTheirColour) {
    // Rows of each group out of x order: the end in row order is not the end along x.
    const std::vector<Col> data = {{"g", Strings{"a", "a", "a", "a", "b", "b", "b", "b"}},
                                   {"x", Numbers{1, 3, 4, 2, 2, 1, 4, 3}},
                                   {"y", Numbers{1, 5, 2, 6, 10, 8, 9, 7}}};
    struct Case {
        const char* options;
        int which;  // 0 first, 1 last, 2 smallest x, 3 largest x
    };
    const Case cases[] = {{"", 1}, {" CurveLabelPosition=End", 1}, {" CurveLabelPosition=Start", 0},
                          {" CurveLabelPosition=Min", 2}, {" CurveLabelPosition=Max", 3}};
    for (const Case& c : cases) {
        const Picture p = render(graph("SeriesPlot X=x Y=y / Group=g CurveLabel=g" + std::string(c.options) + ";"), data);
        const auto paths = pathsOf(p, "plot SERIESPLOT");
        const auto texts = textItems(p, "plot SERIESPLOT");
        ASSERT_EQ(paths.size(), 2u) << c.options;
        ASSERT_EQ(texts.size(), 2u) << c.options;
        for (std::size_t g = 0; g < 2; ++g) {
            const auto& path = paths[g];
            auto byX = [](const draw::Point& a, const draw::Point& b) { return a.x < b.x; };
            const draw::Point end = c.which == 0   ? path.front()
                                    : c.which == 1 ? path.back()
                                    : c.which == 2 ? *std::min_element(path.begin(), path.end(), byX)
                                                   : *std::max_element(path.begin(), path.end(), byX);
            const bool before = c.which == 0 || c.which == 2;
            EXPECT_EQ(texts[g].text, g == 0 ? "a" : "b");
            EXPECT_EQ(texts[g].colour, draw::groupStyle(draw::DrawingState{}, g).color);
            EXPECT_EQ(texts[g].anchor, before ? draw::Anchor::End : draw::Anchor::Start) << c.options;
            EXPECT_NEAR(texts[g].x, end.x + (before ? -3 : 3), 1e-9) << c.options << " " << g;
            EXPECT_NEAR(texts[g].y, end.y + 8 * 0.35, 1e-9) << c.options << " " << g;
        }
    }
    // Outside: beyond the plot area's right edge, at the height of the curve's right end.
    const Picture outside = render(graph("SeriesPlot X=x Y=y / CurveLabel=\"all\" CurveLabelLocation=Outside;"),
                                   {{"x", Numbers{1, 2, 3}}, {"y", Numbers{1, 3, 2}}});
    const auto out = textItems(outside, "plot SERIESPLOT");
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(outside.clip.size(), 2u);
    EXPECT_EQ(out[0].text, "all");
    EXPECT_GE(out[0].x, outside.clip[0].x + outside.clip[1].x);
    EXPECT_LE(out[0].x + draw::textWidth("all", 8), outside.width);
    EXPECT_NEAR(out[0].y, pathsOf(outside, "plot SERIESPLOT")[0].back().y + 8 * 0.35, 1e-9);

    // Fit lines: at the right end of the fit; a line by parameters (extended across the plot
    // area, as the procedure writes it): at its right end in the plot area, turned back inside
    // and lifted off the line.
    const Picture fits = render(graph("RegressionPlot X=Height Y=Weight / CurveLabel=\"fit\";"
                                      "LineParm X=60 Y=90 Slope=1 / extend=true CurveLabel=\"one\" CurveLabelPosition=Max;"));
    const auto fitLine = pathsOf(fits, "plot REGRESSIONPLOT");
    const auto fitText = textItems(fits, "plot REGRESSIONPLOT");
    ASSERT_EQ(fitLine.size(), 1u);
    ASSERT_EQ(fitText.size(), 1u);
    EXPECT_EQ(fitText[0].text, "fit");
    EXPECT_NEAR(fitText[0].x, fitLine[0].back().x + 3, 1e-9);
    const auto line = pathsOf(fits, "plot LINEPARM");
    const auto lineText = textItems(fits, "plot LINEPARM");
    ASSERT_EQ(line.size(), 1u);
    ASSERT_EQ(lineText.size(), 1u);
    EXPECT_EQ(lineText[0].text, "one");
    EXPECT_EQ(lineText[0].anchor, draw::Anchor::End);
    EXPECT_LT(offLine({lineText[0].x + 3, lineText[0].y + 4}, line[0][0], line[0][1]), 1e-6);
    ASSERT_EQ(fits.clip.size(), 2u);
    EXPECT_LE(lineText[0].x, fits.clip[0].x + fits.clip[1].x);
    EXPECT_GE(lineText[0].y, fits.clip[0].y);
    EXPECT_LE(lineText[0].y, fits.clip[0].y + fits.clip[1].y);
}

TEST_F(Drawing, PolygonLabelsAtTheCentreOrTheSideTheyAskFor) {
    // Two triangles; a scatter over their corners gives their places in the picture.
    const std::vector<Col> data = {{"id", Strings{"p", "p", "p", "q", "q", "q"}}, {"x", Numbers{0, 4, 2, 6, 10, 8}},
                                   {"y", Numbers{0, 0, 4, 1, 1, 5}},          {"name", Strings{"P", "P", "P", "Q", "Q", "Q"}}};
    const char* const cases[] = {"", " labelPosition=xMin", " labelPosition=xMax", " labelPosition=yMin",
                                 " labelPosition=yMax labelLocation=outside"};
    for (const char* options : cases) {
        const Picture p = render(graph("PolygonPlot X=x Y=y ID=id / Label=name" + std::string(options) + ";ScatterPlot X=x Y=y;"), data);
        const auto corners = p.marksOf("plot SCATTERPLOT");
        const auto texts = textItems(p, "plot POLYGONPLOT");
        ASSERT_EQ(corners.size(), 6u);
        ASSERT_EQ(texts.size(), 2u) << options;
        for (std::size_t k = 0; k < 2; ++k) {
            double l = 1e9, r = -1e9, t = 1e9, b = -1e9;
            for (std::size_t i = 3 * k; i < 3 * k + 3; ++i) {
                l = std::min(l, corners[i].x), r = std::max(r, corners[i].x);
                t = std::min(t, corners[i].y), b = std::max(b, corners[i].y);
            }
            EXPECT_EQ(texts[k].text, k == 0 ? "P" : "Q");
            const std::string o = options;
            double x = (l + r) / 2, y = (t + b) / 2 + 8 * 0.35;
            draw::Anchor anchor = draw::Anchor::Middle;
            if (o.find("xMin") != std::string::npos) x = l + 3, anchor = draw::Anchor::Start;
            if (o.find("xMax") != std::string::npos) x = r - 3, anchor = draw::Anchor::End;
            if (o.find("yMin") != std::string::npos) y = b - 3 - 2;            // above the bottom
            if (o.find("yMax") != std::string::npos) y = t - 3 - 2;            // above the top, outside
            EXPECT_EQ(texts[k].anchor, anchor) << options;
            EXPECT_NEAR(texts[k].x, x, 1e-9) << options << " " << k;
            EXPECT_NEAR(texts[k].y, y, 1e-9) << options << " " << k;
            // Inside the plot area: the axis leaves room above a label beyond the top.
            ASSERT_EQ(p.clip.size(), 2u);
            EXPECT_GE(texts[k].y - 8, p.clip[0].y) << options << " " << k;
        }
    }
}

TEST_F(Drawing, ColourResponseColoursStepsNeedlesAndHighLowAlongTheRamp) {
    // Weights: James (row 5) the lightest, Alfred (row 3) the heaviest.
    struct Case {
        const char* plot;
        const char* options;
        std::size_t count;  // lines, or bars
        bool bars;
    };
    const Case cases[] = {{"StepPlot X=Height Y=Weight", "", 6, false},
                          {"NeedlePlot X=Height Y=Weight", "", 7, false},
                          {"NeedlePlot X=Name Y=Weight", " Group=Sex GroupDisplay=Cluster", 7, false},
                          {"HighLowPlot X=Name High=Weight Low=Height", "", 7, false},
                          {"HighLowPlot X=Name High=Weight Low=Height", " type=bar", 7, true}};
    for (const Case& c : cases) {
        const Picture p = render(graph(std::string(c.plot) + " /" + c.options +
                                       " ColorResponse=Weight ColorModel=(CXFF0000 CX0000FF) NAME=\"p\";ContinuousLegend \"p\";"));
        const std::string part = "plot " + draw::upperText(std::string(c.plot).substr(0, std::string(c.plot).find(' ')));
        std::vector<uint32_t> colours;
        if (c.bars)
            for (const auto& r : p.rectsOf(part)) colours.push_back(r.fill);
        else
            for (const auto& st : p.strokes)
                if (st.part == part) colours.push_back(st.colour);
        ASSERT_EQ(colours.size(), c.count) << c.plot;
        EXPECT_GE(std::set<uint32_t>(colours.begin(), colours.end()).size(), 5u) << c.plot;
        if (c.count == 7) {  // one per row, in its own response's colour
            EXPECT_EQ(colours[5], 0xFF0000u) << c.plot;
            EXPECT_EQ(colours[3], 0x0000FFu) << c.plot;
        } else {  // steps: level first, then up or down
            for (const auto& pts : pathsOf(p, part)) {
                ASSERT_EQ(pts.size(), 3u);
                EXPECT_EQ(pts[0].y, pts[1].y);
                EXPECT_EQ(pts[1].x, pts[2].x);
            }
        }
        EXPECT_EQ(p.rectsOf("legend").size(), kRampRects) << c.plot;
    }
}

TEST_F(Drawing, LineNeedleHighLowDroplineAndPolygonOptionsAreDrawnNotNamed) {
    std::vector<std::pair<std::string, std::string>> notDrawn;
    draw::setFigureObserver([&](const draw::Figure& f) {
        pictures_.emplace_back(f);
        notDrawn = f.optionsNotDrawn;
    });
    render(graph("SeriesPlot X=Height Y=Weight / splineType=quadraticbezier CurveLabel=\"s\" CurveLabelLocation=Inside "
                 "CurveLabelPosition=End;NeedlePlot X=Height Y=Weight / BaselineIntercept=80 ColorResponse=Age;"
                 "StepPlot X=Height Y=Weight / ColorResponse=Age;"
                 "HighLowPlot X=Name High=Weight Low=Height / type=bar Open=Age Close=Age HighLabel=Name LowLabel=Age;"
                 "Dropline X=60 Y=90 / DropTo=both Label=\"d\";"
                 "LineParm X=60 Y=90 Slope=1 / CurveLabel=\"l\" CurveLabelPosition=Max CurveLabelLocation=Outside;"
                 "PolygonPlot X=Height Y=Weight ID=Sex / Label=Sex labelPosition=xMin labelLocation=outside;"
                 "LoessPlot X=Height Y=Weight / CurveLabel=\"fit\" CurveLabelPosition=Start;"),
           {{"Name", std::get<Strings>(kPeople[0].values)}, {"Sex", std::get<Strings>(kPeople[1].values)},
            {"Height", std::get<Numbers>(kPeople[2].values)}, {"Weight", std::get<Numbers>(kPeople[3].values)},
            {"Age", Numbers{11, 12, 13, 14, 15, 16, 12}}});
    EXPECT_EQ(notDrawn, (std::vector<std::pair<std::string, std::string>>{}));
}

using draw_tests::prepareRunner;

TEST(DrawEndToEnd, LineNeedleHighLowAndDroplineOptionsOfAProgramAreDrawnWithoutANote) {
    minihost::output::registerOutputClasses();
    const fs::path out = fs::temp_directory_path() / ("draw_e2e_lines_" + std::to_string(::getpid()));
    fs::remove_all(out);
    {
        minihost::Runner runner;
        prepareRunner(runner, out);
        ASSERT_TRUE(runner.setPictures("png", 96));
        std::vector<Picture> figures;
        draw::setFigureObserver([&](const draw::Figure& f) { figures.emplace_back(f); });
        const auto result = runner.run(
            "proc qvplot data=people; spline x=Height y=Weight / group=Sex curvelabel; run;"
            "proc qvplot data=people; needle x=Height y=Weight / baseline=90; run;"
            "proc qvplot data=people; highlow x=Name high=Weight low=Height / type=bar open=Age close=Age highlabel=Name; run;"
            "proc qvplot data=people; scatter x=Height y=Weight; lineparm x=60 y=90 slope=1 / curvelabel='one';"
            "  dropline x=60 y=90 / dropto=both label='Fay'; run;");
        draw::setFigureObserver({});
        ASSERT_EQ(result.steps.size(), 4u);
        const char* const statements[] = {
            "SeriesPlot X=Height Y=Weight / splineType=quadraticbezier primary=true Group=Sex CurveLabel=Sex "
            "CurveLabelLocation=Inside CurveLabelPosition=End",
            "NeedlePlot X=Height Y=Weight / primary=true LegendLabel=\"Weight\" NAME=\"NEEDLE\" BaselineIntercept=90;",
            "HighLowPlot X=Name High=Weight Low=Height / type=bar primary=true LegendLabel=\"HighLow\" NAME=\"HIGHLOW\" "
            "Open=Age Close=Age HighLabel=Name;",
            "Dropline X=60 Y=90 / clip=true DropTo=both Label=\"Fay\";"};
        // The drawing leaves nothing out.
        const std::vector<Strings> notes = {{}, {}, {}, {}};
        for (std::size_t k = 0; k < result.steps.size(); ++k) {
            const auto& step = result.steps[k];
            EXPECT_EQ(step.returnCode, 0) << step.log;
            ASSERT_EQ(step.templates.size(), 1u) << k;
            EXPECT_NE(step.templates[0].find(statements[k]), std::string::npos) << step.templates[0];
            Strings notDrawn;
            for (const auto& m : step.messages)
                if (m.set == 990 && (m.number == 60 || m.number == 61)) notDrawn.push_back(m.text);
            EXPECT_EQ(notDrawn, notes[k]) << k;
        }
        ASSERT_EQ(figures.size(), 4u);
        const auto curves = pathsOf(figures[0], "plot SERIESPLOT");
        ASSERT_EQ(curves.size(), 2u);
        EXPECT_GT(curves[0].size(), 4u * 4u);  // four girls: a curve through them
        EXPECT_EQ(figures[0].textsOf("plot SERIESPLOT"), (Strings{"F", "M"}));
        // Every needle has an end at the base, between the lightest (83) and the heaviest (112.5).
        const auto needles = pathsOf(figures[1], "plot NEEDLEPLOT");
        ASSERT_EQ(needles.size(), 6u);
        const double base = needles[0][0].y == needles[1][0].y || needles[0][0].y == needles[1][1].y ? needles[0][0].y
                                                                                                      : needles[0][1].y;
        std::size_t above = 0;
        for (const auto& needle : needles) {
            EXPECT_TRUE(needle[0].y == base || needle[1].y == base);
            above += std::min(needle[0].y, needle[1].y) < base;
        }
        EXPECT_EQ(above, 4u);  // 98, 102.5, 112.5 and 102.5 rise above it; 84 and 83 hang below
        EXPECT_EQ(figures[2].rectsOf("plot HIGHLOWPLOT").size(), 6u);
        EXPECT_EQ(figures[2].linesOf("plot HIGHLOWPLOT"), 12u);  // open and close ticks
        EXPECT_EQ(figures[2].textsOf("plot HIGHLOWPLOT"),
                  (Strings{"Alice", "Barbara", "Carol", "Alfred", "Henry", "James"}));
        EXPECT_EQ(figures[3].textsOf("plot LINEPARM"), (Strings{"one"}));
        EXPECT_EQ(figures[3].textsOf("plot DROPLINE"), (Strings{"Fay"}));
        EXPECT_EQ(figures[3].linesOf("plot DROPLINE"), 2u);
    }
    std::error_code ec;
    fs::remove_all(out, ec);
}

TEST_F(Drawing, ElementsNotDrawnYetGetALabelledPlaceholderAndOneNote) {
    const Picture p = render(
        "define statgraph g;begingraph;layout overlay;ScatterPlot X=Height Y=Weight;"
        "HeatMapParm X=Height Y=Weight ColorResponse=Weight;EllipseParm Semimajor=2 Semiminor=1 Slope=0 XOrigin=60 YOrigin=90;"
        "Layout Gridded / halign=left;Layout Overlay;ScatterPlot X=Height Y=Weight;endlayout;endlayout;"
        "DrawImage \"a.png\" / x=50 y=50;DrawImage \"b.png\" / x=10 y=10;endlayout;endgraph;end;");
    EXPECT_EQ(p.marksOf("plot SCATTERPLOT").size(), 7u);
    EXPECT_EQ(p.rectsOf("plot HEATMAPPARM").size(), 7u);  // one cell per row
    EXPECT_EQ(p.linesOf("plot ELLIPSEPARM"), 1u);
    const std::set<std::string> named(p.placeholders.begin(), p.placeholders.end());
    EXPECT_EQ(named, (std::set<std::string>{"Inset layout", "DrawImage"}));
    EXPECT_EQ(p.placeholders.size(), 2u);
    EXPECT_TRUE(p.hasText("placeholder", "Inset layout (not drawn)"));
    EXPECT_TRUE(p.hasText("placeholder", "DrawImage (not drawn)"));
    // Named once in the log for the step, however many graphs show them.
    render("define statgraph g;begingraph;layout overlay;ScatterPlot X=Height Y=Weight;DrawImage \"c.png\" / x=5 y=5;"
           "endlayout;endgraph;end;");
    std::size_t notes = 0;
    for (const auto& m : minihost::messages())
        if (m.set == 990 && m.number == 31) ++notes;
    EXPECT_EQ(notes, 2u);
}

TEST_F(Drawing, SecondaryAxesCarryTheirOwnPlots) {
    const Picture p = render(graph("ScatterPlot X=Height Y=Weight;ScatterPlot X=Weight Y=Height / xaxis=x2 yaxis=y2;"));
    // Each plot spans its own axes: the markers of both fill the plot area from side to side.
    const auto marks = p.marksOf("plot SCATTERPLOT");
    ASSERT_EQ(marks.size(), 14u);
    const std::vector<std::string> y2 = p.textsOf("axis y2"), x2 = p.textsOf("axis x2");
    ASSERT_FALSE(y2.empty());
    ASSERT_FALSE(x2.empty());
    EXPECT_EQ(y2.back(), "Height");  // the axis label after its ticks
    EXPECT_EQ(x2.back(), "Weight");
    EXPECT_EQ(y2.front(), "55");
    EXPECT_EQ(p.textsOf("axis y").front(), "80");
    // A plot alone on a secondary axis is drawn on that axis, the primary one left out.
    const Picture alone = render(graph("ScatterPlot X=Height Y=Weight / yaxis=y2;"));
    EXPECT_TRUE(alone.textsOf("axis y").empty());
    const std::vector<std::string> aloneY2 = alone.textsOf("axis y2");
    ASSERT_FALSE(aloneY2.empty());
    EXPECT_EQ(aloneY2.front(), "80");
}

TEST_F(Drawing, AxisTableSharesTheColumnsXAxisAndInsetsShowTheirEntries) {
    const Picture p = render(
        "define statgraph g;begingraph;layout lattice / columndatarange=union columns=1;"
        "layout overlay;ScatterPlot X=Height Y=Weight;"
        "Layout Gridded / halign=left valign=bottom;Entry \"N = 7\";endlayout;endlayout;"
        "layout overlay / walldisplay=none yaxisopts=(display=none);AxisTable Value=Name X=Height;endlayout;"
        "endlayout;endgraph;end;");
    EXPECT_TRUE(p.placeholders.empty());
    EXPECT_EQ(p.textsOf("inset"), (std::vector<std::string>{"N = 7"}));
    // Each name sits right under its marker.
    const auto marks = p.marksOf("plot SCATTERPLOT");
    ASSERT_EQ(marks.size(), 7u);
    std::vector<double> markX, textX;
    for (const auto& m : marks) markX.push_back(m.x);
    for (const auto& t : p.texts)
        if (t.part == "plot AXISTABLE") textX.push_back(t.x);
    EXPECT_EQ(markX, textX);
    EXPECT_EQ(p.textsOf("plot AXISTABLE"), (std::vector<std::string>{"Alice", "Barbara", "Carol", "Alfred", "Henry", "James", "Jane"}));
}

TEST_F(Drawing, AnnotationsInTheirDrawingSpaces) {
    const Picture p = render(graph(
        "ScatterPlot X=Height Y=Weight;"
        "DrawText \"Here\" / x=50 y=50 drawspace=layoutpercent;"
        "DrawText \"At data\" / x=60 y=100 drawspace=datavalue anchor=left;"
        "DrawLine x1=0 y1=0 x2=100 y2=100 / drawspace=wallpercent;"
        "DrawArrow x1=10 y1=10 x2=20 y2=20 / drawspace=graphpixel arrowheaddirection=both;"
        "DrawRectangle x=50 y=50 width=20 height=10 / drawspace=graphpercent display=(fill outline);"
        "DrawOval x=50 y=50 width=10 height=10;"
        "BeginPolygon x=1 y=1 / drawspace=graphpixel;Draw x=20 y=1;Draw x=20 y=20;EndPolygon;"));
    EXPECT_EQ(p.textsOf("annotation"), (std::vector<std::string>{"Here", "At data"}));
    EXPECT_TRUE(p.placeholders.empty());
    // The wall line runs corner to corner of the plot area, bottom left to top right.
    ASSERT_EQ(p.clip.size(), 2u);
    bool wallLine = false;
    for (const auto& [part, pts] : p.lines)
        if (part == "annotation" && pts.size() == 2 && std::fabs(pts[0].x - p.clip[0].x) < 1e-9 &&
            std::fabs(pts[0].y - (p.clip[0].y + p.clip[1].y)) < 1e-9 && std::fabs(pts[1].x - (p.clip[0].x + p.clip[1].x)) < 1e-9 &&
            std::fabs(pts[1].y - p.clip[0].y) < 1e-9)
            wallLine = true;
    EXPECT_TRUE(wallLine);
    EXPECT_EQ(p.linesOf("annotation"), 1u + 1u + 2u);  // the line, the arrow's shaft and two heads
    const auto boxes = p.rectsOf("annotation");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0].w, 0.2 * 640, 1e-9);
    EXPECT_NEAR(boxes[0].x, 0.4 * 640, 1e-9);
    EXPECT_TRUE(boxes[0].filled);
    EXPECT_EQ(p.polygonsOf("annotation"), 2u);  // the oval and the polygon
}

TEST_F(Drawing, GridLinesAtTheTicksUnderThePlotsWhenTheAxisAsks) {
    struct Case {
        const char* layoutOptions;
        bool xGrid, yGrid, yMinor;
        uint32_t xColour;
        double xWidth;
    };
    const Case cases[] = {
        {"", false, false, false, 0, 0},
        {" / xaxisopts=(griddisplay=off) yaxisopts=(griddisplay=auto)", false, false, false, 0, 0},
        {" / xaxisopts=(type=linear griddisplay=on GridAttrs=(Color=CXFF0000 Thickness=2)) "
         "yaxisopts=(type=linear linearopts=(minorgrid=true) griddisplay=on)",
         true, true, true, 0xFF0000, 2},
        {" / xaxisopts=(griddisplay=on display=none GridAttrs=GraphReference)", true, false, false,
         draw::styleElement(draw::DrawingState{}, "GraphReference")->color, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layoutOptions);
        const Picture p = render(graph("ScatterPlot X=Height Y=Weight;", "", c.layoutOptions));
        ASSERT_EQ(p.clip.size(), 2u);
        const draw::Point corner = p.clip[0], size = p.clip[1];
        // The x ticks as drawn on the axis (short lines down from the plot area).
        std::vector<double> xTicks;
        for (const auto& [pts, paint] : p.linesWithPaint("axis x"))
            if (pts.size() == 2 && pts[0].x == pts[1].x) xTicks.push_back(pts[0].x);
        const auto xGrid = p.linesWithPaint("grid x");
        const auto yGrid = p.linesWithPaint("grid y");
        if (!c.xGrid) {
            EXPECT_TRUE(xGrid.empty());
        } else {
            if (!xTicks.empty()) {
                ASSERT_EQ(xGrid.size(), xTicks.size());
                for (std::size_t i = 0; i < xGrid.size(); ++i) EXPECT_DOUBLE_EQ(xGrid[i].first[0].x, xTicks[i]);
            }
            EXPECT_GE(xGrid.size(), 2u);
            for (const auto& [pts, paint] : xGrid) {
                // Vertical, across the whole plot area, in the look asked for.
                EXPECT_EQ(pts[0].x, pts[1].x);
                EXPECT_DOUBLE_EQ(pts[0].y, corner.y);
                EXPECT_DOUBLE_EQ(pts[1].y, corner.y + size.y);
                EXPECT_EQ(paint.strokeColour, c.xColour);
                EXPECT_EQ(paint.strokeWidth, c.xWidth);
            }
            // Over the wall's fill, under the plots.
            EXPECT_LT(p.firstOp("wall"), p.firstOp("grid x"));
            EXPECT_LT(p.firstOp("grid x"), p.firstOp("plot SCATTERPLOT"));
        }
        // Major lines at the ticks, minor ones halfway between: one fewer than the ticks.
        const std::size_t yTicks = p.tickMarks("axis y", false);
        EXPECT_EQ(yGrid.size(), c.yGrid ? yTicks + (c.yMinor ? yTicks - 1 : 0) : 0u);
        for (const auto& [pts, paint] : yGrid) {
            EXPECT_EQ(pts[0].y, pts[1].y);
            EXPECT_DOUBLE_EQ(pts[0].x, corner.x);
            EXPECT_DOUBLE_EQ(pts[1].x, corner.x + size.x);
        }
        // Both files show them: the PNG's pixel halfway down a red line is red, and the SVG
        // strokes a path in that colour.
        if (c.xColour == 0xFF0000) {
            // (Between two horizontal lines: they are drawn over the vertical ones.)
            const double x = xGrid[1].first[0].x;
            std::vector<double> ys;
            for (const auto& [pts, paint] : yGrid) ys.push_back(pts[0].y);
            std::sort(ys.begin(), ys.end());
            ASSERT_GE(ys.size(), 2u);
            EXPECT_EQ(pngPixel(lastFile(".png"), static_cast<int>(x), static_cast<int>((ys[0] + ys[1]) / 2)), 0xFF0000u);
            EXPECT_NE(fileText(lastFile(".svg")).find("stroke:rgb(100%,0%,0%)"), std::string::npos);
        }
    }
}

TEST_F(Drawing, PanelCellsDrawTheGridTheirAxesAskFor) {
    const Picture p = render(
        "define statgraph g;begingraph;layout datapanel classvars=(Sex) / columns=2 rows=1 "
        "rowAxisOpts=(display=all griddisplay=on) columnAxisOpts=(display=all griddisplay=on GridAttrs=(Color=CX00FF00));"
        "layout prototype;ScatterPlot X=Height Y=Weight;endlayout;endlayout;endgraph;end;");
    EXPECT_EQ(p.textsOf("header").size(), 2u);
    // Every cell has a grid line at each of its ticks.
    EXPECT_EQ(p.linesWithPaint("grid y").size(), p.tickMarks("axis y", false));
    EXPECT_EQ(p.linesWithPaint("grid x").size(), p.tickMarks("axis x", true));
    EXPECT_GE(p.linesWithPaint("grid x").size(), 4u);
    for (const auto& [pts, paint] : p.linesWithPaint("grid x")) EXPECT_EQ(paint.strokeColour, 0x00FF00u);
    EXPECT_NE(fileText(lastFile(".svg")).find("stroke:rgb(0%,100%,0%)"), std::string::npos);
}

TEST_F(Drawing, GriddedLayoutDrawsEachCellAsItsOwnOverlay) {
    const Picture p = render(
        "define statgraph g;begingraph;layout gridded / columns=2;"
        "layout overlay;ScatterPlot X=Height Y=Weight;endlayout;"
        "layout overlay;BarChart X=Sex;endlayout;endlayout;endgraph;end;");
    EXPECT_EQ(p.marksOf("plot SCATTERPLOT").size(), 7u);
    EXPECT_EQ(p.rectsOf("plot BARCHART").size(), 2u);
    EXPECT_EQ(p.rectsOf("wall").size(), 4u);  // a fill and an outline each
    // Cells on scales of their own keep their own axes: tick texts along each cell.
    for (const char* axis : {"axis x", "axis y"}) {
        std::size_t left = 0, right = 0;
        for (const auto& t : p.texts)
            if (t.part == axis) ++(t.x < p.width / 2 ? left : right);
        EXPECT_GE(left, 2u) << axis;
        EXPECT_GE(right, 2u) << axis;
    }
}

TEST_F(Drawing, PlotWithAMissingColumnIsLeftOut) {
    const Picture p = render(graph("ScatterPlot X=Height Y=Nothing;SeriesPlot X=Height Y=Weight;"));
    EXPECT_TRUE(p.marksOf("plot SCATTERPLOT").empty());
    EXPECT_EQ(p.linesOf("plot SERIESPLOT"), 1u);
    EXPECT_TRUE(p.placeholders.empty());
}

TEST_F(Drawing, DataPanelDrawsACellPerClassValueWithItsHeader) {
    const Picture p = render(
        "define statgraph g;begingraph;layout datapanel classvars=(Sex) / columns=2 rows=1;"
        "layout prototype;ScatterPlot X=Height Y=Weight;endlayout;endlayout;endgraph;end;");
    EXPECT_EQ(p.textsOf("header"), (std::vector<std::string>{"Sex = F", "Sex = M"}));
    // Each cell draws only its own rows: 4 females, then 3 males, on the same axes.
    const auto marks = p.marksOf("plot SCATTERPLOT");
    ASSERT_EQ(marks.size(), 7u);
    // The two cells share their y axis: its tick marks at the same heights in both, its texts
    // once, left of the first cell.
    std::vector<double> first, second;
    for (const auto& [pts, paint] : p.linesWithPaint("axis y"))
        if (pts.size() == 2 && pts[0].y == pts[1].y) (pts[0].x < p.width / 2 ? first : second).push_back(pts[0].y);
    EXPECT_GE(first.size(), 3u);
    EXPECT_EQ(first, second);
    ASSERT_FALSE(p.textsOf("axis y").empty());
    for (const auto& t : p.texts)
        if (t.part == "axis y") { EXPECT_LT(t.x, p.width / 2) << t.text; }
}

TEST_F(Drawing, DataLatticeDrawsTheFullGridOnSharedAxes) {
    const Picture p = render(
        "define statgraph g;begingraph;layout datalattice columnvar=Sex rowvar=Name / columns=2 rows=2;"
        "layout prototype;ScatterPlot X=Height Y=Weight;endlayout;"
        "sidebar / align=bottom;DiscreteLegend \"x\";endsidebar;endlayout;endgraph;end;",
        {{"Name", std::vector<std::string>{"a", "a", "b", "b"}},
         {"Sex", std::vector<std::string>{"F", "M", "F", "M"}},
         {"Height", std::vector<double>{1, 2, 3, 4}},
         {"Weight", std::vector<double>{4, 3, 2, 1}}});
    EXPECT_EQ(p.textsOf("header").size(), 4u);
    EXPECT_EQ(p.marksOf("plot SCATTERPLOT").size(), 4u);  // one row in each cell
    EXPECT_TRUE(p.placeholders.empty());                  // a side bar of legends only
    // Every cell shows the same axis range: the x tick marks of each cell (by the height of
    // its axis and its side of the page) at the same places along its plot area.
    std::map<std::pair<double, bool>, std::vector<double>> marksOf;
    for (const auto& [pts, paint] : p.linesWithPaint("axis x"))
        if (pts.size() == 2 && pts[0].x == pts[1].x) marksOf[{pts[0].y, pts[0].x > p.width / 2}].push_back(pts[0].x);
    ASSERT_EQ(marksOf.size(), 4u);
    const std::vector<double>& reference = marksOf.begin()->second;
    ASSERT_GE(reference.size(), 3u);
    for (const auto& [cell, at] : marksOf) {
        ASSERT_EQ(at.size(), reference.size());
        for (std::size_t k = 0; k < at.size(); ++k) EXPECT_NEAR(at[k] - at[0], reference[k] - reference[0], 1e-9);
    }
    // Their texts only under the bottom row.
    const double lowestAxis = marksOf.rbegin()->first.first;
    for (const auto& t : p.texts)
        if (t.part == "axis x") { EXPECT_GT(t.y, lowestAxis) << t.text; }
}

TEST_F(Drawing, SameRenderGivesTheSameFiles) {
    const std::string t = graph("ScatterPlot X=Height Y=Weight / Group=Sex;BoxPlot X=Sex Y=Weight;");
    auto bytes = [](const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    render(t);
    const std::string png = bytes(lastFile(".png")), svg = bytes(lastFile(".svg"));
    render(t);
    EXPECT_EQ(bytes(lastFile(".png")), png);
    EXPECT_EQ(bytes(lastFile(".svg")), svg);
    // The surfaces of the SVG are renamed in order: every reference to one finds it.
    std::set<std::string> ids, references;
    const std::regex id("id=\"(surface[0-9]+)\""), reference("href=\"#(surface[0-9]+)\"");
    for (std::sregex_iterator it(svg.begin(), svg.end(), id), end; it != end; ++it) ids.insert((*it)[1]);
    for (std::sregex_iterator it(svg.begin(), svg.end(), reference), end; it != end; ++it) references.insert((*it)[1]);
    EXPECT_TRUE(ids.count("surface1"));
    for (const std::string& r : references) EXPECT_TRUE(ids.count(r)) << r;
}

TEST_F(Drawing, LongSeriesKeepWhatShowsAndStepsGoLevelFirst) {
    std::vector<double> xs, ys;
    for (int i = 0; i < 30000; ++i) {
        xs.push_back(i);
        ys.push_back(std::sin(i * 0.37) * (1 + i % 7));
    }
    const Picture p = render(graph("SeriesPlot X=x Y=y;"), {{"x", xs}, {"y", ys}});
    ASSERT_EQ(p.linesOf("plot SERIESPLOT"), 1u);
    std::size_t points = 0;
    double lo = 1e9, hi = -1e9;
    for (const auto& [part, pts] : p.lines)
        if (part == "plot SERIESPLOT")
            for (const auto& pt : pts) {
                ++points;
                lo = std::min(lo, pt.y);
                hi = std::max(hi, pt.y);
            }
    ASSERT_EQ(p.clip.size(), 2u);
    EXPECT_LE(points, static_cast<std::size_t>(4 * 4 * (p.clip[1].x + 1)));
    // The extremes survive: the line still reaches the top and bottom of the data (markers are
    // kept one per pixel, so they agree within a pixel).
    const Picture all = render(graph("ScatterPlot X=x Y=y;"), {{"x", xs}, {"y", ys}});
    double mlo = 1e9, mhi = -1e9;
    for (const auto& m : all.marksOf("plot SCATTERPLOT")) {
        mlo = std::min(mlo, m.y);
        mhi = std::max(mhi, m.y);
    }
    EXPECT_NEAR(lo, mlo, 1);
    EXPECT_NEAR(hi, mhi, 1);

    const Picture step = render(graph("StepPlot X=x Y=y;"), {{"x", std::vector<double>{1, 2, 3}}, {"y", std::vector<double>{1, 3, 2}}});
    ASSERT_EQ(step.linesOf("plot STEPPLOT"), 1u);
    for (const auto& [part, pts] : step.lines)
        if (part == "plot STEPPLOT") {
            ASSERT_EQ(pts.size(), 5u);
            EXPECT_DOUBLE_EQ(pts[1].y, pts[0].y);  // level to the next x first
            EXPECT_DOUBLE_EQ(pts[1].x, pts[2].x);
        }
}

TEST_F(Drawing, ManyMarkersStampedBandByBandGiveTheSameImage) {
    // Enough markers in two groups for the image to be stamped by several threads, a band of
    // rows each: the pixels equal those of stamping every marker in turn.
    std::vector<double> xs, ys;
    std::vector<std::string> gs;
    std::mt19937 rng(5);
    std::normal_distribution<double> n;
    for (int i = 0; i < 120000; ++i) {
        xs.push_back(n(rng));
        ys.push_back(n(rng));
        gs.push_back(i % 3 ? "A" : "B");
    }
    const fs::path oneByOne = out_ / "one_by_one.png";
    draw::setFigureObserver([&](const draw::Figure& f) {
        pictures_.emplace_back(f);
        draw::Figure copy = f;
        for (draw::MarkerLayer& layer : copy.layers) {
            EXPECT_TRUE(layer.placed && layer.placed->size() > 20000u);
            layer.placed.reset();
        }
        EXPECT_TRUE(draw::writePng(copy, oneByOne.string(), 96));
    });
    render(graph("ScatterPlot X=x Y=y / Group=g;"), {{"x", xs}, {"y", ys}, {"g", gs}});
    EXPECT_EQ(fileText(lastFile(".png")), fileText(oneByOne));
}

TEST_F(Drawing, LargeScatterSvgStaysSmall) {
    // 200000 scattered points: the SVG holds at most one marker per pixel.
    std::vector<double> xs, ys;
    std::mt19937 rng(3);
    std::normal_distribution<double> n;
    for (int i = 0; i < 200000; ++i) {
        xs.push_back(n(rng));
        ys.push_back(n(rng));
    }
    const Picture p = render(graph("ScatterPlot X=x Y=y;"), {{"x", xs}, {"y", ys}});
    EXPECT_LT(p.marksOf("plot SCATTERPLOT").size(), 640u * 480u);
    EXPECT_LT(fs::file_size(lastFile(".svg")), 10u * 1000 * 1000);
    EXPECT_EQ(pngSize(lastFile(".png")), std::make_pair(640, 480));
}

TEST(DrawInput, WithoutATemplateGivesTheEmptyFrame) {
    const draw::GraphPicture picture({});
    EXPECT_EQ(picture.figure().width, 640);
    ASSERT_EQ(picture.figure().ops.size(), 1u);
    const fs::path png = fs::temp_directory_path() / ("draw_empty_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(draw::writePng(picture.figure(), png.string(), 96));
    EXPECT_EQ(pngSize(png), std::make_pair(640, 480));
    EXPECT_FALSE(draw::writePng(picture.figure(), "/nonexistent-folder/x.png", 96));
    fs::remove(png);
}

// ---------------------------------------------------------------- end to end

// Values near both ends of the range of doubles (some exports write the largest double as a
// "no value" mark): the axis spans them with its ticks, and every shape stands where its values
// put it, inside the plot area or at its edges.
TEST(DrawEndToEnd, ValuesAtTheEndsOfTheDoubleRangeAreDrawnWhereTheyAre) {
    minihost::output::registerOutputClasses();
    const fs::path out = fs::temp_directory_path() / ("draw_e2e_ends_" + std::to_string(::getpid()));
    fs::remove_all(out);
    fs::create_directories(out / "data");
    std::ofstream(out / "data" / "ov.csv") << "x,y\n1,-1.7e308\n2,1.7e308\n3,0\n4,5\n";
    // The figures' own operations, and what they draw read while the run's tables exist (lines
    // and markers are read from the rows as they are drawn).
    std::vector<draw::Figure> figures;
    std::vector<Picture> pictures;
    {
        minihost::Runner runner;
        prepareRunner(runner, out / "out");
        runner.setData(out / "data");
        ASSERT_TRUE(runner.setPictures("svg", 96));
        draw::setFigureObserver([&](const draw::Figure& f) {
            figures.push_back(f);
            pictures.emplace_back(f);
        });
        const auto result = runner.run("proc qvplot data=ov; scatter x=x y=y; run;"
                                       "proc qvplot data=ov; series x=x y=y; run;"
                                       "proc qvplot data=ov; vbar x / response=y; run;"
                                       "proc qvplot data=ov; band x=x upper=1e308 lower=-1e308; scatter x=x y=x; run;");
        draw::setFigureObserver({});
        ASSERT_EQ(result.steps.size(), 4u);
        for (const auto& step : result.steps) EXPECT_EQ(step.returnCode, 0) << result.log;
    }
    fs::remove_all(out);
    ASSERT_EQ(figures.size(), 4u);
    ASSERT_EQ(pictures.size(), 4u);
    // The plot area (the clip of the plot's shapes), and every point of a part.
    const auto area = [](const draw::Figure& f) {
        for (const draw::FigureOp& op : f.ops)
            if (op.kind == draw::FigureOp::ClipBegin) return std::vector<draw::Point>(op.points);
        return std::vector<draw::Point>{};
    };
    const auto pointsOf = [](const draw::Figure& f, const std::string& part, draw::FigureOp::Kind kind) {
        std::vector<draw::Point> out;
        for (const draw::FigureOp& op : f.ops)
            if (op.part == part && op.kind == kind) out.insert(out.end(), op.points.begin(), op.points.end());
        return out;
    };
    for (std::size_t k = 0; k < figures.size(); ++k) {
        SCOPED_TRACE("step " + std::to_string(k + 1));
        const Picture& p = pictures[k];
        const std::vector<double> ticks = numbers(p.textsOf("axis y"));
        EXPECT_GE(ticks.size(), 3u) << "the response axis is marked";
        for (double t : ticks) EXPECT_TRUE(std::isfinite(t));
    }
    const std::vector<draw::Point> plot = area(figures[0]);
    ASSERT_EQ(plot.size(), 2u);
    const double top = plot[0].y, bottom = plot[0].y + plot[1].y;
    // Scatter: the largest double at the top edge, the lowest at the bottom, 0 and 5 between.
    const Picture& scatter = pictures[0];
    const auto marks = scatter.marksOf("plot SCATTERPLOT");
    ASSERT_EQ(marks.size(), 4u);
    std::vector<double> ys;
    for (const auto& m : marks) ys.push_back(m.y);
    std::sort(ys.begin(), ys.end());
    EXPECT_NEAR(ys[0], top, 0.5 * (bottom - top) * 0.06);
    EXPECT_NEAR(ys[3], bottom, 0.5 * (bottom - top) * 0.06);
    EXPECT_NEAR(ys[1], (top + bottom) / 2, (bottom - top) * 0.05);
    // Series and bars: every point finite, within the plot area's height.
    std::size_t seriesPoints = 0;
    for (const auto& [part, points] : pictures[1].lines) {
        if (part != "plot SERIESPLOT") continue;
        for (const draw::Point& q : points) {
            ++seriesPoints;
            EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
            EXPECT_GE(q.y, top - 1);
            EXPECT_LE(q.y, bottom + 1);
        }
    }
    EXPECT_EQ(seriesPoints, 4u) << "every point of the series is drawn";
    const Picture& bars = pictures[2];
    // Summed over one row per category: the bars are drawn from the values as they stand.
    const auto rects = bars.rectsOf("plot BARCHARTPARM");
    ASSERT_GE(rects.size(), 4u) << testing::PrintToString(bars.opParts);
    double tallest = 0;
    for (const auto& r : rects) {
        EXPECT_TRUE(std::isfinite(r.y) && std::isfinite(r.h));
        tallest = std::max(tallest, std::fabs(r.h));
    }
    EXPECT_GT(tallest, (bottom - top) * 0.4) << "the bars of the largest values reach the ends";
    // The band between +-1e308 spans the axis from end to end: a rectangle (every point on its
    // top or its bottom), not a triangle.
    const std::vector<draw::Point> band = pointsOf(figures[3], "plot BANDPLOT", draw::FigureOp::Polygon);
    ASSERT_FALSE(band.empty());
    double low = band[0].y, high = band[0].y;
    for (const draw::Point& q : band) {
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
        low = std::min(low, q.y);
        high = std::max(high, q.y);
    }
    for (const draw::Point& q : band) EXPECT_TRUE(q.y == low || q.y == high) << q.y;
    const std::vector<draw::Point> bandArea = area(figures[3]);
    ASSERT_EQ(bandArea.size(), 2u);
    EXPECT_GT(high - low, bandArea[1].y * 0.9);
}

TEST(DrawEndToEnd, ProgramWritesThePicturesBesideTheRecordInTheFormatsAsked) {
    struct Case {
        const char* format;
        double resolution;
        bool png, svg;
        int width;
    };
    const Case cases[] = {{"both", 96, true, true, 640}, {"png", 192, true, false, 1280}, {"svg", 96, false, true, 0}};
    minihost::output::registerOutputClasses();
    for (const Case& c : cases) {
        const fs::path out = fs::temp_directory_path() / ("draw_e2e_" + std::to_string(::getpid()) + c.format);
        fs::remove_all(out);
        {
            minihost::Runner runner;
            prepareRunner(runner, out);
            ASSERT_TRUE(runner.setPictures(c.format, c.resolution));
            std::vector<std::string> titles;
            draw::setFigureObserver([&](const draw::Figure& f) { titles = Picture(f).textsOf("titles"); });
            const auto result =
                runner.run("title1 'Heights & <Weights>'; proc qvplot data=people; scatter x=Height y=Weight; run;");
            draw::setFigureObserver({});
            ASSERT_EQ(result.steps.size(), 1u);
            ASSERT_EQ(result.steps[0].returnCode, 0) << result.steps[0].log;
            const fs::path folder = result.steps[0].folder;
            EXPECT_TRUE(fs::exists(folder / "graph1.json"));
            EXPECT_EQ(fs::exists(folder / "graph1.png"), c.png) << c.format;
            EXPECT_EQ(fs::exists(folder / "graph1.svg"), c.svg) << c.format;
            if (c.png) {
                EXPECT_EQ(pngSize(folder / "graph1.png").first, c.width);
            }
            EXPECT_EQ(titles, (std::vector<std::string>{"Heights & <Weights>"}));
        }
        std::error_code ec;
        fs::remove_all(out, ec);
    }
    minihost::Runner runner;
    EXPECT_FALSE(runner.setPictures("gif"));
    EXPECT_FALSE(runner.setPictures("png", 5));
    EXPECT_FALSE(runner.setPictures("png", NAN));
}

}  // namespace

// ---------------------------------------------------------------- limits, bands and bins

namespace {

// The colour of a pixel of a PNG file (0xRRGGBB); 0xFFFFFFFF when outside or unreadable.
uint32_t pngPixel(const fs::path& file, double x, double y) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    uint32_t out = 0xFFFFFFFF;
    const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && px >= 0 && py >= 0 && px < cairo_image_surface_get_width(s) &&
        py < cairo_image_surface_get_height(s)) {
        cairo_surface_flush(s);
        const unsigned char* row = cairo_image_surface_get_data(s) + py * cairo_image_surface_get_stride(s);
        uint32_t v;
        std::memcpy(&v, row + 4 * px, 4);
        out = v & 0xFFFFFF;
    }
    cairo_surface_destroy(s);
    return out;
}

const std::vector<Col> kLimits = {
    {"Sex", std::vector<std::string>{"F", "M"}},
    {"Weight", std::vector<double>{90, 100}},
    {"Lo", std::vector<double>{80, 95}},
    {"Hi", std::vector<double>{110, NAN}},
};

}  // namespace

TEST_F(Drawing, ErrorBarsRunFromTheBarsAndPointsToTheirLimits) {
    struct Case {
        const char* what;
        std::string plot;
        const char* part;
        std::size_t lines;  // stems and caps
        bool alongX;
    };
    const Case cases[] = {
        {"bars", "BarChartParm X=Sex Y=Weight / ErrorUpper=Hi ErrorLower=Lo;", "plot BARCHARTPARM", 3 * 2, false},
        {"no caps", "BarChartParm X=Sex Y=Weight / ErrorUpper=Hi ErrorLower=Lo ErrorBarCapShape=none;",
         "plot BARCHARTPARM", 3, false},
        {"horizontal bars", "BarChartParm X=Sex Y=Weight / orient=horizontal ErrorUpper=Hi ErrorLower=Lo;",
         "plot BARCHARTPARM", 3 * 2, true},
        {"grouped bars", "BarChartParm X=Sex Y=Weight / Group=Sex ErrorUpper=Hi ErrorLower=Lo;", "plot BARCHARTPARM", 3 * 2,
         false},
        {"invisible points", "Scatterplot X=Sex Y=Weight / markerattrs=(size=0) YErrorUpper=Hi YErrorLower=Lo;",
         "plot SCATTERPLOT", 3 * 2, false},
        {"x limits", "ScatterPlot X=Weight Y=Sex / XErrorUpper=Hi XErrorLower=Lo;", "plot SCATTERPLOT", 3 * 2, true},
    };
    for (const Case& c : cases) {
        const Picture p = render(graph(c.plot), kLimits);
        std::vector<std::vector<draw::Point>> lines;
        for (const auto& [part, pts] : p.lines)
            if (part == c.part) lines.push_back(pts);
        ASSERT_EQ(lines.size(), c.lines) << c.what;
        // Stems run along the value axis; a capped stem is followed by its cap across it.
        const std::size_t step = c.lines == 3 ? 1 : 2;
        for (std::size_t i = 0; i < lines.size(); i += step) {
            const auto& stem = lines[i];
            ASSERT_EQ(stem.size(), 2u);
            EXPECT_NEAR(c.alongX ? stem[0].y : stem[0].x, c.alongX ? stem[1].y : stem[1].x, 1e-9) << c.what;
            if (step == 2) {
                const auto& cap = lines[i + 1];
                EXPECT_NEAR(c.alongX ? cap[0].x : cap[0].y, c.alongX ? stem[1].x : stem[1].y, 1e-9) << c.what;
                EXPECT_NEAR(std::fabs(c.alongX ? cap[1].y - cap[0].y : cap[1].x - cap[0].x), 10, 1e-9) << c.what;
            }
        }
    }
    // The bar's stem starts at its top, at its centre, and reaches above it in the colour asked.
    const Picture p = render(graph("BarChartParm X=Sex Y=Weight / ErrorUpper=Hi ErrorLower=Lo ErrorBarAttrs=(color=CXFF0000);"),
                             kLimits);
    const auto bars = p.rectsOf("plot BARCHARTPARM");
    ASSERT_EQ(bars.size(), 2u);
    const double centre = bars[0].x + bars[0].w / 2, top = std::min(bars[0].y, bars[0].y + bars[0].h);
    // (The stem is 1 px wide and may fall between two pixels: the one at its centre is mostly
    // its colour.)
    // (Of the pixels at and beside the centre, the reddest: a stem on the border of two pixels
    // shares its colour between them, each then more red than anything else.)
    uint32_t reddest = 0xFFFFFF;
    for (const double dx : {-0.5, 0.0, 0.5}) {
        const uint32_t px = pngPixel(lastFile(".png"), centre + dx, top - 5);
        if ((px & 0xFFFF) < (reddest & 0xFFFF)) reddest = px;
    }
    EXPECT_EQ(reddest & 0x808080, 0x800000u);
    EXPECT_NE(pngPixel(lastFile(".png"), centre + 8, top - 5) & 0xF0F0F0, 0xF00000u);
}

TEST_F(Drawing, PanelCellsDrawTheBandsOfTheirFit) {
    const Picture p = render(
        "define statgraph g;begingraph;layout datapanel classvars=(Sex) / columns=2 rows=1;layout prototype;"
        "ModelBand \"C\" / Name=\"MB\";ScatterPlot X=Height Y=Weight;"
        "RegressionPlot X=Height Y=Weight / NAME=\"REG\" clm=\"C\";endlayout;endlayout;endgraph;end;");
    EXPECT_EQ(p.polygonsOf("plot MODELBAND"), 2u);  // one filled band in each cell
    EXPECT_EQ(p.linesOf("plot REGRESSIONPLOT"), 2u);
}

TEST_F(Drawing, BinnedHeatMapCellsInPanelsAreAsWideAsTheBins) {
    // Bin centres merged per panel, as a panel step hands them over: no increment attributes.
    // Without a bin size in the template the closest centres of the whole graph give it.
    const std::vector<Col> bins = {
        {"G", std::vector<std::string>{"a", "a", "b"}},
        {"x", std::vector<double>{1, 2, 3}},
        {"y", std::vector<double>{1, 2, 3}},
        {"BIN2D_HEATMAP__X", std::vector<double>{15, 25, 45}},
        {"BIN2D_HEATMAP__Y", std::vector<double>{105, 115, 145}},
        {"BIN2D_HEATMAP__CR", std::vector<double>{1, 2, 3}},
    };
    for (const std::string options : {" / xbinsize=10 ybinsize=10", ""}) {
        const Picture p = render(
            "define statgraph g;begingraph;layout datapanel classvars=(G) / columns=2 rows=1;layout prototype;"
            "HeatMap X=x Y=y" + options + " NAME=\"HEATMAP\";endlayout;endlayout;endgraph;end;",
            bins);
        const auto cells = p.rectsOf("plot HEATMAP");
        ASSERT_EQ(cells.size(), 3u) << options;
        // The two cells of the first panel touch corner to corner; every cell has their size.
        EXPECT_NEAR(cells[0].x + cells[0].w, cells[1].x, 1e-6) << options;
        EXPECT_NEAR(cells[0].y + cells[0].h, cells[1].y, 1e-6) << options;
        for (const auto& c : cells) {
            EXPECT_NEAR(std::fabs(c.w), std::fabs(cells[0].w), 1e-6) << options;
            EXPECT_NEAR(std::fabs(c.h), std::fabs(cells[0].h), 1e-6) << options;
        }
        EXPECT_GT(std::fabs(cells[0].w), 20) << options;
    }
}

TEST_F(Drawing, AxisTablesWithAStatisticShowOneValuePerPlace) {
    const std::vector<Col> data = {{"C", std::vector<std::string>{"a", "b", "a", "b", "a"}},
                                   {"V", std::vector<double>{1, 2, 3, 4, 5}}};
    struct Case {
        const char* stat;
        std::vector<std::string> texts;
    };
    for (const Case& c : {Case{"sum", {"9", "6"}}, Case{"mean", {"3", "3"}}, Case{"none", {"1", "2", "3", "4", "5"}}}) {
        const Picture p = render(graph("ScatterPlot X=C Y=V;InnerMargin / align=bottom;AxisTable Value=V X=C / stat=" +
                                       std::string(c.stat) + ";EndInnerMargin;"),
                                 data);
        EXPECT_EQ(p.textsOf("margin AXISTABLE"), c.texts) << c.stat;
    }
}

TEST_F(Drawing, ContinuousLegendsTickWholeNumbersWhenAskedAndShowOneValueAsOneSwatch) {
    const std::vector<Col> data = {{"x", std::vector<double>{1, 2, 3}},
                                   {"y", std::vector<double>{1, 2, 3}},
                                   {"c", std::vector<double>{1, 1.5, 2}},
                                   {"one", std::vector<double>{4, 4, 4}}};
    for (const bool integer : {false, true}) {
        const Picture p = render(graph(std::string("ScatterPlot X=x Y=y / MarkerColorGradient=c NAME=\"p\";") +
                                       "ContinuousLegend \"p\" / integer=" + (integer ? "true;" : "false;")),
                                 data);
        const std::vector<double> ticks = numbers(p.textsOf("legend"));
        ASSERT_GE(ticks.size(), 2u) << integer;
        const bool whole = std::all_of(ticks.begin(), ticks.end(), [](double t) { return t == std::floor(t); });
        EXPECT_EQ(whole, integer);
        if (integer) { EXPECT_EQ(ticks, (std::vector<double>{1, 2})); }
    }
    // One value throughout: one swatch in the colour the markers take, labelled with the value.
    const Picture p = render(graph("ScatterPlot X=x Y=y / MarkerColorGradient=one NAME=\"p\";ContinuousLegend \"p\";"), data);
    const auto marks = p.marksOf("plot SCATTERPLOT");
    ASSERT_EQ(marks.size(), 3u);
    const auto swatches = p.rectsOf("legend");
    ASSERT_EQ(swatches.size(), 1u);
    EXPECT_EQ(swatches[0].fill, marks[0].colour);
    EXPECT_EQ(p.textsOf("legend"), (std::vector<std::string>{"4"}));
}

TEST_F(Drawing, RangeAttributeMapsColourAResponseByTheBandHoldingEachValue) {
    // Weights in row order: 84 84 .. 112.5; a band of one colour, a band ramped from yellow to red
    // with an open lower end, and Other for the rest.
    const std::string maps =
        "RangeAttrVar attrvar=W_WEIGHT var=Weight attrmap=\"__RATTRMAP__W\";RangeAttrMap name=\"__RATTRMAP__W\";"
        "Range 80-90 / rangeColor=CX00FF00;Range 100<-max / rangecolormodel=(CXFFFF00 CXFF0000);"
        "Range Other / rangeColor=CX0000FF;EndRangeAttrMap;";
    for (const char* role : {"colorResponse", "MarkerColorGradient"}) {
        const Picture p = render("define statgraph g;begingraph;" + maps + "layout overlay;ScatterPlot X=Height Y=Weight / " +
                                 role + "=W_WEIGHT NAME=\"p\";ContinuousLegend \"p\";endlayout;endgraph;end;");
        const auto marks = p.marksOf("plot SCATTERPLOT");
        ASSERT_EQ(marks.size(), 7u) << role;
        // 102.5 lies a fifth of the way from 100 to the largest weight, 112.5.
        const std::vector<uint32_t> want = {0x00FF00, 0x0000FF, 0xFFCC00, 0xFF0000, 0xFFCC00, 0x00FF00, 0x00FF00};
        for (std::size_t i = 0; i < marks.size(); ++i) EXPECT_EQ(marks[i].colour, want[i]) << role << " row " << i;
        EXPECT_EQ(p.rectsOf("legend").size(), kRampRects) << role;
    }
}

TEST_F(Drawing, ColourResponseColoursMarkersAndBarsAlongTheRampWithARampLegend) {
    // Weights 83 (James) .. 112.5 (Alfred): the ends of the ramp; the others between.
    const std::string legend = "ContinuousLegend \"p\" / title=\"W\";";
    const Picture p = render(graph("ScatterPlot X=Height Y=Weight / MarkerColorGradient=Weight NAME=\"p\";" + legend));
    const auto marks = p.marksOf("plot SCATTERPLOT");
    ASSERT_EQ(marks.size(), 7u);
    std::set<uint32_t> distinct;
    for (const auto& m : marks) distinct.insert(m.colour);
    EXPECT_EQ(distinct.size(), 6u);  // Carol and Henry weigh the same
    EXPECT_EQ(marks[5].colour, draw::rampColour({0x2A5CAA, 0xD9B44A, 0xC0392B}, 0));
    EXPECT_EQ(marks[3].colour, draw::rampColour({0x2A5CAA, 0xD9B44A, 0xC0392B}, 1));
    EXPECT_NE(marks[0].colour, marks[1].colour);
    EXPECT_TRUE(p.marksOf("legend").empty());  // a ramp, not a marker entry
    const auto steps = p.rectsOf("legend");
    ASSERT_EQ(steps.size(), kRampRects);
    // A continuous ramp from the low to the high colour, with round values along it below.
    EXPECT_EQ(steps.front().fill, draw::rampColour({0x2A5CAA, 0xD9B44A, 0xC0392B}, 0.5 / 60));
    EXPECT_EQ(steps[59].fill, draw::rampColour({0x2A5CAA, 0xD9B44A, 0xC0392B}, 59.5 / 60));
    std::vector<double> values;
    for (const auto& t : p.texts)
        if (t.part == "legend" && t.text != "W") {
            values.push_back(std::stod(t.text));
            EXPECT_GT(t.y, steps.front().y + steps.front().h) << t.text;  // below the bar
        }
    ASSERT_GE(values.size(), 2u);
    ASSERT_LE(values.size(), 5u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_GE(values.front(), 83);
    EXPECT_LE(values.back(), 112.5);

    // Bars by their colour response, through the colours ColorModel= lists.
    const Picture bars = render(graph("BarChartParm X=Name Y=Height / ColorResponse=Weight "
                                      "ColorModel=(CXFF0000 CX0000FF) NAME=\"p\";" + legend));
    const auto rects = bars.rectsOf("plot BARCHARTPARM");
    ASSERT_EQ(rects.size(), 7u);
    EXPECT_EQ(rects[5].fill, 0xFF0000u);  // the lightest
    EXPECT_EQ(rects[3].fill, 0x0000FFu);  // the heaviest
    EXPECT_EQ(bars.rectsOf("legend").size(), kRampRects);

    // Bubbles keep their sizes; series segments take the mean response of their two ends.
    const Picture bubbles = render(graph("BubblePlot X=Height Y=Weight Size=Height / ColorResponse=Weight "
                                         "ColorModel=(CXFF0000 CX0000FF) NAME=\"p\";" + legend));
    const auto balls = bubbles.marksOf("plot BUBBLEPLOT");
    ASSERT_EQ(balls.size(), 7u);
    EXPECT_EQ(balls[5].colour, 0xFF0000u);
    EXPECT_EQ(balls[3].colour, 0x0000FFu);
    const Picture series = render(graph("SeriesPlot X=Height Y=Weight / ColorResponse=Height "
                                        "ColorModel=(CXFF0000 CX0000FF) NAME=\"p\";" + legend));
    std::vector<uint32_t> segments;
    for (const auto& st : series.strokes)
        if (st.part == "plot SERIESPLOT") segments.push_back(st.colour);
    ASSERT_EQ(segments.size(), 6u);  // seven points in row order
    // Alice (56.5) to Barbara (65.3): the mean 60.9 lies 4.4 / 12.5 along the range 56.5 .. 69.
    EXPECT_EQ(segments[0], draw::rampColour({0xFF0000, 0x0000FF}, 4.4 / 12.5));
    EXPECT_EQ(series.rectsOf("legend").size(), kRampRects);
}

TEST_F(Drawing, LegendsOfASideBarSitAlongItsSide) {
    const std::string body =
        "define statgraph g;begingraph;layout datapanel classvars=(Sex) / columns=2 rows=1;layout prototype;"
        "ScatterPlot X=Height Y=Weight / MarkerColorGradient=Weight NAME=\"p\";endlayout;"
        "sidebar / align=ALIGN;ContinuousLegend \"p\" / title=\"W\";endsidebar;endlayout;endgraph;end;";
    struct Case {
        const char* align;
        bool above, left;  // legend above the headers / left of the first marker
    };
    for (const Case c : {Case{"top", true, false}, Case{"bottom", false, false}, Case{"left", false, true}}) {
        const Picture p = render(std::regex_replace(body, std::regex("ALIGN"), c.align));
        const auto ramp = p.rectsOf("legend");
        ASSERT_EQ(ramp.size(), kRampRects) << c.align;
        double headerY = 1e9, markX = 1e9;
        for (const auto& t : p.texts)
            if (t.part == "header") headerY = std::min(headerY, t.y);
        for (const auto& m : p.marksOf("plot SCATTERPLOT")) markX = std::min(markX, m.x);
        EXPECT_EQ(ramp[0].y < headerY, c.above) << c.align;
        EXPECT_EQ(ramp.back().x + ramp.back().w < markX, c.left) << c.align;
        EXPECT_TRUE(p.placeholders.empty()) << c.align;
    }
}

TEST_F(Drawing, EllipsesDrawTheOutlineAndFillTheirTemplateAsks) {
    struct Case {
        const char* options;
        std::size_t outlines, fills;
        uint32_t outline, fill;  // colours asked
        double alpha;
    };
    const Case cases[] = {
        {"", 1, 0, 0x1F3A68, 0, 1},  // the fit style
        {"OutLineAttrs=GraphData1(Color=CXFF0000 Thickness=2) Display=( Outline Fill ) DataTransparency=0.5 "
         "FillAttrs=(Color=CX00FF00)",
         1, 1, 0xFF0000, 0x00FF00, 0.5},
        {"OutLineAttrs=GraphData1 Display=( Fill ) FillAttrs=(Color=CX0000FF)", 0, 1, 0, 0x0000FF, 1},
        {"OutLineAttrs=GraphData2 FillAttrs=GraphData2", 1, 0, draw::groupStyle(draw::DrawingState{}, 1).color, 0, 1},
    };
    for (const Case& c : cases) {
        const Picture p = render(graph("ScatterPlot X=Height Y=Weight;Ellipse X=Height Y=Weight / " + std::string(c.options) + ";"));
        std::vector<Picture::Paint> strokes, fills;
        for (const auto& s : p.strokes)
            if (s.part == "plot ELLIPSE") strokes.push_back(s);
        for (const auto& f : p.fills)
            if (f.part == "plot ELLIPSE") fills.push_back(f);
        ASSERT_EQ(strokes.size(), c.outlines) << c.options;
        ASSERT_EQ(fills.size(), c.fills) << c.options;
        for (const auto& s : strokes) {
            EXPECT_EQ(s.colour, c.outline) << c.options;
            EXPECT_DOUBLE_EQ(s.alpha, c.alpha) << c.options;
        }
        for (const auto& f : fills) {
            EXPECT_EQ(f.colour, c.fill) << c.options;
            EXPECT_DOUBLE_EQ(f.alpha, c.alpha) << c.options;
        }
    }
    // A fill pattern alone: hatch lines of both slants in the pattern's colour, inside the
    // outline's box, and no fill.
    const Picture hatch = render(graph("Ellipse X=Height Y=Weight / Display=( FillPattern ) "
                                       "FillPatternAttrs=(Color=CXFF0000 Pattern=X1);"));
    EXPECT_TRUE(std::none_of(hatch.fills.begin(), hatch.fills.end(), [](const auto& f) { return f.part == "plot ELLIPSE"; }));
    int rising = 0, falling = 0;
    for (std::size_t i = 0; i < hatch.lines.size(); ++i) {
        if (hatch.lines[i].first != "plot ELLIPSE") continue;
        EXPECT_EQ(hatch.strokes[i].colour, 0xFF0000u);
        const auto& l = hatch.lines[i].second;
        ASSERT_EQ(l.size(), 2u);
        EXPECT_NEAR(std::fabs(l[1].x - l[0].x), std::fabs(l[1].y - l[0].y), 1e-6);  // 45 degrees
        ((l[1].x - l[0].x) * (l[1].y - l[0].y) < 0 ? rising : falling)++;
        for (const auto& pt : l) {
            EXPECT_GE(pt.x, hatch.clip[0].x - 1e-6);
            EXPECT_LE(pt.x, hatch.clip[0].x + hatch.clip[1].x + 1e-6);
        }
    }
    EXPECT_GT(rising, 2);
    EXPECT_GT(falling, 2);

    // Grouped ellipses: one outline per group in the group's colour.
    const Picture g = render(graph("Ellipse X=Height Y=Weight / Group=Sex;"));
    std::set<uint32_t> colours;
    for (const auto& s : g.strokes)
        if (s.part == "plot ELLIPSE") colours.insert(s.colour);
    EXPECT_EQ(colours, (std::set<uint32_t>{draw::groupStyle(draw::DrawingState{}, 0).color, draw::groupStyle(draw::DrawingState{}, 1).color}));
}

TEST_F(Drawing, HorizontalSeriesPutsItsCategoriesOnTheYAxis) {
    // A horizontal line chart: the series and the limits' scatter share a discrete y axis.
    const Picture p = render(graph("SeriesPlot X=Sex Y=Weight / orient=horizontal;"
                                   "Scatterplot Y=Sex X=Weight / markerattrs=(size=0) XErrorUpper=Hi XErrorLower=Lo;"),
                             kLimits);
    EXPECT_EQ(p.textsOf("axis y"), (std::vector<std::string>{"F", "M", "Sex"}));  // ticks, then the label
    ASSERT_EQ(p.linesOf("plot SERIESPLOT"), 1u);
    for (const auto& [part, pts] : p.lines)
        if (part == "plot SERIESPLOT") {
            ASSERT_EQ(pts.size(), 2u);
            EXPECT_LT(pts[0].x, pts[1].x);  // 90 then 100 along x
        }
    EXPECT_EQ(p.linesOf("plot SCATTERPLOT"), 3u * 2u);  // stems along x with their caps
}

// ---------------------------------------------------------------- sizes held to their maxima

TEST_F(Drawing, HugeSizesAreDrawnAtTheStatedMaxima) {
    // Sizes far past any picture (and not numbers at all) are held to the largest drawn sizes,
    // so the files are written at once; the markers still stand where the data put them.
    double largestMarker = 0, widestLine = 0;
    draw::setFigureObserver([&](const draw::Figure& f) {
        pictures_.emplace_back(f);
        for (const draw::MarkerLayer& l : f.layers)
            for (const draw::StyleElement& st : l.styles) largestMarker = std::max(largestMarker, st.markerSize);
        for (const draw::LineLayer& l : f.lineLayers)
            for (const draw::StyleElement& st : l.styles) widestLine = std::max(widestLine, st.thickness);
        for (const draw::FigureOp& op : f.ops) widestLine = std::max(widestLine, op.paint.strokeWidth);
    });
    for (const char* size : {"1e308", "1e300in", "1e5"}) {
        largestMarker = widestLine = 0;
        const std::string s(size);
        const Picture p = render(graph("ScatterPlot X=Height Y=Weight / markerattrs=(size=" + s + ");"
                                       "SeriesPlot X=Height Y=Weight / lineattrs=(thickness=" + s + ");"));
        EXPECT_EQ(largestMarker, draw::kMaxMarkerSize) << size;
        EXPECT_EQ(widestLine, draw::kMaxLineWidth) << size;
        EXPECT_EQ(p.marksOf("plot SCATTERPLOT").size(), 7u) << size;
        EXPECT_EQ(pngSize(lastFile(".png")), std::make_pair(640, 480)) << size;
    }
    struct Case {
        double asked, drawn;
    };
    for (const Case c : {Case{1e308, draw::kMaxTextSize}, Case{-3, 0}, Case{NAN, 0}, Case{12, 12}})
        EXPECT_EQ(draw::boundedSize(c.asked, draw::kMaxTextSize), c.drawn) << c.asked;
}

// ---------------------------------------------------------------- plots on their own scale

TEST_F(Drawing, PanelBarsLogAxesAndParameterPlotsDrawOnTheScaleOfWhatTheyShow) {
    {  // Bars in panels: each panel sums its own rows, so the axis reaches the largest panel's bar, not
        // the sum over the panels (10 + 10 for category p).
        const Picture p = render("define statgraph g;begingraph;layout datapanel classvars=(G) / columns=2 rows=1;"
                                 "layout prototype;BarChart X=C Y=V;endlayout;endlayout;endgraph;end;",
                                 {{"G", std::vector<std::string>{"a", "b", "b"}},
                                  {"C", std::vector<std::string>{"p", "p", "q"}},
                                  {"V", std::vector<double>{10, 10, 4}}});
        ASSERT_EQ(p.rectsOf("plot BARCHART").size(), 3u);
        const auto ticks = numbers(p.textsOf("axis y"));
        ASSERT_FALSE(ticks.empty());
        EXPECT_EQ(*std::max_element(ticks.begin(), ticks.end()), 10);
    }
    {  // A log row axis whose view range is given in data units, as QVPANEL writes it.
        const Picture p = render("define statgraph g;begingraph;layout datapanel classvars=(Sex) / columns=2 rows=1 "
                                 "rowAxisOpts=(type=log logopts=(viewmin=50 viewmax=200));layout prototype;"
                                 "ScatterPlot X=Height Y=Weight;endlayout;endlayout;endgraph;end;");
        const auto marks = p.marksOf("plot SCATTERPLOT");
        ASSERT_EQ(marks.size(), 7u);
        ASSERT_EQ(p.clip.size(), 2u);
        for (const auto& m : marks) {
            EXPECT_GT(m.y, p.clip[0].y);
            EXPECT_LT(m.y, p.clip[0].y + p.clip[1].y);
        }
        for (double t : numbers(p.textsOf("axis y"))) {
            EXPECT_GE(t, 50);
            EXPECT_LE(t, 200);
        }
    }
    {  // Grid cells coloured by a colour group, on numeric and on character positions.
        const std::vector<Col> grid = {{"x", std::vector<double>{1, 2, 1, 2}},
                                       {"y", std::vector<double>{1, 1, 2, 2}},
                                       {"cx", std::vector<std::string>{"a", "b", "a", "b"}},
                                       {"g", std::vector<std::string>{"u", "v", "v", "u"}}};
        for (const char* x : {"x", "cx"}) {
            const Picture p = render(graph(std::string("HeatMapParm X=") + x + " Y=y colorGroup=g;"), grid);
            const auto cells = p.rectsOf("plot HEATMAPPARM");
            ASSERT_EQ(cells.size(), 4u) << x;
            const uint32_t u = draw::groupStyle(draw::DrawingState{}, 0).fill, v = draw::groupStyle(draw::DrawingState{}, 1).fill;
            EXPECT_EQ((std::vector<uint32_t>{cells[0].fill, cells[1].fill, cells[2].fill, cells[3].fill}),
                      (std::vector<uint32_t>{u, v, v, u}))
                << x;
            EXPECT_NEAR(std::fabs(cells[0].w), std::fabs(cells[1].w), 1e-6) << x;
            EXPECT_GT(std::fabs(cells[0].w), 100) << x;  // half the plot area each
        }
    }
    {  // An ellipse per row when its parameters are columns, in each panel its own.
        const Picture p = render("define statgraph g;begingraph;layout datapanel classvars=(G) / columns=2 rows=1;"
                                 "layout prototype;EllipseParm SEMIMAJOR=A SEMIMINOR=B slope=S XOrigin=X YOrigin=Y;"
                                 "endlayout;endlayout;endgraph;end;",
                                 {{"G", std::vector<std::string>{"a", "b"}},
                                  {"A", std::vector<double>{3, 2}},
                                  {"B", std::vector<double>{1, 1.5}},
                                  {"S", std::vector<double>{0.5, -1}},
                                  {"X", std::vector<double>{5, 2}},
                                  {"Y", std::vector<double>{5, 8}}});
        EXPECT_EQ(p.linesOf("plot ELLIPSEPARM"), 2u);
    }
    {  // Binned cells on discrete axes: one per category pair present, a character axis or a
       // numeric one made discrete, coloured by the mean of the response.
        const std::vector<Col> cats = {{"cx", std::vector<std::string>{"b", "a", "b", "a", "b"}},
                                       {"cy", std::vector<std::string>{"u", "u", "v", "u", ""}},
                                       {"nx", std::vector<double>{20, 10, 20, 10, 20}},
                                       {"ny", std::vector<double>{1, 1, 2.5, 1, 7}},
                                       {"r", std::vector<double>{4, 1, 9, 3, 100}}};
        struct Case {
            const char* plot;
            std::size_t cells;
        };
        for (const Case& c : {Case{"HeatMap X=cx Y=cy / colorresponse=r colorstat=mean;", 3},
                              Case{"HeatMap X=nx Y=ny / discretex=true discretey=true colorresponse=r colorstat=mean;", 4},
                              Case{"HeatMap X=cx Y=ny / discretey=true nxbins=7;", 4}}) {
            const Picture p = render(graph(c.plot), cats);
            const auto cells = p.rectsOf("plot HEATMAP");
            ASSERT_EQ(cells.size(), c.cells) << c.plot;
            for (const auto& cell : cells) EXPECT_GT(std::fabs(cell.w), 100) << c.plot;  // a band each, not a sliver
        }
    }
}

// ---------------------------------------------------------------- bar labels

TEST_F(Drawing, BarLabelsShowStackTotalsSegmentValuesAndTheColumnsTheyName) {
    const std::vector<Col> sales = {{"R", std::vector<std::string>{"e", "e", "w", "w"}},
                                    {"P", std::vector<std::string>{"a", "b", "a", "b"}},
                                    {"V", std::vector<double>{1, 2.5, -3, 4}},
                                    {"L", std::vector<std::string>{"one", "two", "three", "four"}}};
    struct Case {
        const char* what;
        std::string plot;
        std::vector<std::string> labels, segments;
    };
    const Case cases[] = {
        {"stacked totals and segments", "BarChartParm X=R Y=V / Group=P SegmentLabelType=auto DataLabelType=auto;",
         {"3.5", "1"}, {"1", "2.5", "-3", "4"}},
        {"clustered, each bar its value", "BarChart X=R Y=V / Group=P groupdisplay=cluster barLabel=TRUE;",
         {"1", "2.5", "-3", "4"}, {}},
        {"a column's texts", "BarChartParm X=R Y=V / Group=P groupdisplay=cluster DataLabel=L;",
         {"one", "two", "three", "four"}, {}},
        {"no labels asked", "BarChart X=R Y=V / Group=P;", {}, {}},
        {"waterfall steps", "WaterfallChart Category=P Response=V / barLabel=TRUE;", {"-2", "6.5"}, {}},
    };
    for (const Case& c : cases) {
        const Picture p = render(graph(c.plot), sales);
        std::vector<std::string> labels, segments;
        for (const auto& t : p.texts) {
            if (t.part.rfind("plot ", 0) != 0) continue;
            labels.push_back(t.text);
        }
        // Segment labels come first within each bar, its data label after the stack.
        std::vector<std::string> expected;
        if (!c.segments.empty()) expected = {c.segments[0], c.segments[1], c.labels[0], c.segments[2], c.segments[3], c.labels[1]};
        else expected = c.labels;
        EXPECT_EQ(labels, expected) << c.what;
    }
    // A label of a bar reaching down stands below its end, one reaching up above it.
    const Picture p = render(graph("BarChart X=R Y=V / Group=P groupdisplay=cluster barLabel=TRUE;"), sales);
    const auto bars = p.rectsOf("plot BARCHART");
    ASSERT_EQ(bars.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& t = p.texts[static_cast<std::size_t>(std::find_if(p.texts.begin(), p.texts.end(), [&](const auto& x) {
                                    return x.part == "plot BARCHART" && x.text == std::vector<std::string>{"1", "2.5", "-3", "4"}[i];
                                }) - p.texts.begin())];
        const double top = std::min(bars[i].y, bars[i].y + bars[i].h), bottom = std::max(bars[i].y, bars[i].y + bars[i].h);
        if (i == 2) EXPECT_GT(t.y, bottom) << i;
        else EXPECT_LT(t.y, top) << i;
        EXPECT_GT(t.y, p.clip[0].y) << i;  // inside the plot area
        EXPECT_LT(t.y, p.clip[0].y + p.clip[1].y) << i;
    }
}

TEST_F(Drawing, HistogramLabelsShowTheBinHeightsOfTheirScale) {
    // Heights in bins of 5 from 55: 3, 2, 2 and an empty one (no label); labels of another
    // scale than the bins' give each bin's value on theirs (percent of the seven values).
    for (const auto& [options, labels] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"scale=count DataLabelType=Count", {"3", "2", "2"}},
             {"scale=count DataLabelType=Percent", {"42.86", "28.57", "28.57"}},
             {"DataLabelType=Count", {"3", "2", "2"}},
             {"scale=count DataLabelType=None", {}},
             {"scale=count", {}}}) {
        const Picture p = render(graph("Histogram Height / nbins=4 binstart=57.5 binwidth=5 " + options + ";"));
        ASSERT_EQ(p.rectsOf("plot HISTOGRAM").size(), 4u) << options;
        EXPECT_EQ(p.textsOf("plot HISTOGRAM"), labels) << options;
    }
}

// ---------------------------------------------------------------- groups

TEST_F(Drawing, GroupsKeepTheirColoursThroughAttributeVariablesMapsAndEveryGroupedPlot) {
    const uint32_t first = draw::groupStyle(draw::DrawingState{}, 0).color, second = draw::groupStyle(draw::DrawingState{}, 1).color;
    auto colours = [](const std::vector<Picture::Mark>& marks) {
        std::vector<uint32_t> out;
        for (const auto& m : marks) out.push_back(m.colour);
        return out;
    };
    // Sexes F F F M M M F: the markers of a group given through an attribute variable.
    const std::string attrVar =
        "DiscreteAttrVar attrvar=__ATTRVAR1__ var=Sex attrmap=\"__ATTRMAP__\";"
        "DiscreteAttrVar attrvar=__ATTRVAR1__ var=eval(sort(SEX, RETAIN=ALL)) attrmap=\"__ATTRMAP__\";"
        "DiscreteAttrMap name=\"__ATTRMAP__\" / autocycleattrs=1;Value \"F\";Value \"M\";EndDiscreteAttrMap;";
    const Picture p = render("define statgraph g;begingraph;" + attrVar +
                             "layout overlay;ScatterPlot X=Height Y=Weight / Group=__ATTRVAR1__;endlayout;endgraph;end;");
    const auto placed = colours(p.marksOf("plot SCATTERPLOT"));
    EXPECT_EQ(std::count(placed.begin(), placed.end(), first), 4);  // four females
    EXPECT_EQ(std::count(placed.begin(), placed.end(), second), 3);
    // An attribute map's looks for the values win over the group colours, symbols included.
    const std::string map =
        "DiscreteAttrVar attrvar=sx_SEX var=SEX attrmap=\"__ATTRMAP__SX\";DiscreteAttrMap name=\"__ATTRMAP__SX\" /;"
        "Value \"F\" / markerattrs=( color=CX703070 symbol=trianglefilled);"
        "Value \"M\" / markerattrs=( color=CXFF8000 symbol=squarefilled);EndDiscreteAttrMap;";
    const Picture m = render("define statgraph g;begingraph;" + map +
                             "layout overlay;ScatterPlot X=Height Y=Weight / Group=sx_SEX NAME=\"S\";"
                             "DiscreteLegend \"S\";endlayout;endgraph;end;");
    const auto marks = m.marksOf("plot SCATTERPLOT");
    ASSERT_EQ(marks.size(), 7u);
    std::map<std::pair<uint32_t, std::string>, int> looks;
    for (const auto& mark : marks) ++looks[{mark.colour, mark.symbol}];
    EXPECT_EQ(looks, (std::map<std::pair<uint32_t, std::string>, int>{{{0x703070u, "trianglefilled"}, 4},
                                                                       {{0xFF8000u, "squarefilled"}, 3}}));
    EXPECT_EQ(m.textsOf("legend"), (std::vector<std::string>{"F", "M"}));
    // High-low bars, parameter lines and texts: each group its colour, a legend entry each.
    struct Case {
        std::string plot;
        const char* part;
    };
    for (const Case& c : {Case{"HighLowPlot X=Height High=Weight Low=Height / Group=Sex NAME=\"L\";", "plot HIGHLOWPLOT"},
                          Case{"LineParm X=Height Y=Weight slope=1 / Group=Sex NAME=\"L\";", "plot LINEPARM"},
                          Case{"TextPlot X=Height Y=Weight text=Name / Group=Sex NAME=\"L\";", "plot TEXTPLOT"}}) {
        const Picture g = render(graph(c.plot + "DiscreteLegend \"L\";"));
        EXPECT_EQ(g.textsOf("legend"), (std::vector<std::string>{"F", "M"})) << c.plot;
        std::set<uint32_t> seen;
        for (const auto& s : g.strokes)
            if (s.part == c.part) seen.insert(s.colour);
        for (const auto& t : g.texts)
            if (t.part == c.part) seen.insert(t.colour);
        EXPECT_EQ(seen, (std::set<uint32_t>{first, second})) << c.plot;
    }
}

// ---------------------------------------------------------------- nothing left out without a word

TEST_F(Drawing, EveryPlotAndDrawingStatementIsDrawnOrNamedWithWhatItLeavesOut) {
    // Each plot and drawing statement of the template language, with an option no drawing knows:
    // the figure names that option of it, or the statement itself as not drawn or as a placeholder.
    draw::Figure last;
    draw::setFigureObserver([&](const draw::Figure& f) {
        pictures_.emplace_back(f);
        last.placeholders = f.placeholders;
        last.optionsNotDrawn = f.optionsNotDrawn;
        last.statementsNotDrawn = f.statementsNotDrawn;
    });
    std::size_t checked = 0;
    for (const minihost::tmpl::KeywordInfo& info : minihost::tmpl::keywordTable()) {
        using C = minihost::tmpl::StatementClass;
        if ((info.cls != C::Plot && info.cls != C::Draw) || info.closes != minihost::tmpl::Block::None) continue;
        const std::string name(info.name);
        std::string body = name + " X=Height Y=Weight / Zork=1";
        if (info.keyword == minihost::tmpl::Keyword::Draw) body = "BeginPolygon x=1 y=1;Draw x=2 y=2 / Zork=1;EndPolygon";
        else if (info.opens != minihost::tmpl::Block::None)
            body += ";Draw x=2 y=2;" + std::string(minihost::tmpl::closerName(info.opens));
        if (info.keyword == minihost::tmpl::Keyword::DiscreteLegend || info.keyword == minihost::tmpl::Keyword::ContinuousLegend)
            body = "ScatterPlot X=Height Y=Weight / NAME=\"S\" MarkerColorGradient=Weight;" + name + " \"S\" / Zork=1";
        last = {};
        render(graph(body + ";"));
        const std::string statement = info.keyword == minihost::tmpl::Keyword::Draw ? "Draw" : name;
        const bool option = std::find(last.optionsNotDrawn.begin(), last.optionsNotDrawn.end(),
                                      std::make_pair(std::string("ZORK="), statement)) != last.optionsNotDrawn.end();
        const bool whole = std::any_of(last.statementsNotDrawn.begin(), last.statementsNotDrawn.end(),
                                       [&](const auto& e) { return e.first == statement; }) ||
                           std::find(last.placeholders.begin(), last.placeholders.end(), statement) != last.placeholders.end();
        EXPECT_TRUE(option || whole) << name;
        // Options it draws are never named: a scatter plot's X= and Y=.
        if (info.keyword == minihost::tmpl::Keyword::ScatterPlot) {
            EXPECT_EQ(last.optionsNotDrawn, (std::vector<std::pair<std::string, std::string>>{{"ZORK=", name}}));
        }
        ++checked;
    }
    EXPECT_GE(checked, 40u);
    // Named in the step's log once however many graphs leave it out; options the statistics or
    // every picture honour are not named.
    const std::size_t before = minihost::messages().size();
    for (int k = 0; k < 2; ++k)
        render(graph("TextPlot X=Height Y=Weight text=Name / rotate=45 backlight=0.5 primary=true;"
                     "ReferenceLine y=90 / clip=true;Histogram Height / nbins=3 binaxis=false;"));
    std::vector<std::string> notes;
    for (std::size_t i = before; i < minihost::messages().size(); ++i) {
        const auto& m = minihost::messages()[i];
        if (m.set == 990 && (m.number == 60 || m.number == 61)) notes.push_back(m.text);
    }
    EXPECT_EQ(notes, (std::vector<std::string>{"Drawing: option BACKLIGHT= of statement TextPlot is not drawn."}));
}

TEST_F(Drawing, BarLabelsStandInTheBarsOrInOneRowWhereTheirPositionSays) {
    struct Case {
        std::string position;
        bool horizontal;
    };
    const Case cases[] = {{"Top", false}, {"Bottom", false}, {"Center", false}, {"Right", true}, {"Left", true}, {"Center", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position + (c.horizontal ? " horizontal" : ""));
        const Picture p = render(graph(std::string("BarChart X=Sex Y=Height / barlabel=true dataLabelPosition=") + c.position +
                                       (c.horizontal ? " orient=horizontal" : "") + ";"));
        const auto bars = p.rectsOf("plot BARCHART");
        std::vector<Picture::Text> labels;
        for (const auto& t : p.texts)
            if (t.part == "plot BARCHART") labels.push_back(t);
        ASSERT_EQ(bars.size(), 2u);
        ASSERT_EQ(labels.size(), 2u);
        // Along the value axis: y of upright bars, x of horizontal ones; rect ends either way.
        auto value = [&](const Picture::Text& t) { return c.horizontal ? t.x : t.y; };
        auto ends = [&](const Picture::Rect& r) {
            const double a = c.horizontal ? r.x : r.y, z = a + (c.horizontal ? r.w : r.h);
            return std::make_pair(std::min(a, z), std::max(a, z));
        };
        if (c.position == "Center") {
            for (std::size_t i = 0; i < 2; ++i) {
                const auto [lo, hi] = ends(bars[i]);
                EXPECT_GT(value(labels[i]), lo + (hi - lo) / 4);
                EXPECT_LT(value(labels[i]), hi - (hi - lo) / 4);
            }
            continue;
        }
        // One row (column) beyond every bar: above or right of the highest end, below or left of zero.
        EXPECT_DOUBLE_EQ(value(labels[0]), value(labels[1]));
        const bool beyondHigh = c.position == "Right" || c.position == "Bottom";  // in picture units
        for (const auto& b : bars) {
            const auto [lo, hi] = ends(b);
            if (beyondHigh) EXPECT_GE(value(labels[0]), hi);
            else EXPECT_LE(value(labels[0]), lo);
        }
    }
}

TEST_F(Drawing, SecondaryAxesOfALatticeStandAlongItsTopAndRight) {
    const Picture p = render(
        "define statgraph g;begingraph;layout datalattice columnvar=Sex rowvar=Age / columns=2 rows=3;"
        "layout prototype;ScatterPlot X=Height Y=Weight;SeriesPlot X=Weight Y=Height / xaxis=x2 yaxis=y2;endlayout;"
        "endlayout;endgraph;end;",
        {{"Age", std::vector<double>{1, 1, 2, 2, 3, 3, 3}},
         {"Sex", std::vector<std::string>{"F", "M", "F", "M", "F", "M", "M"}},
         {"Height", std::vector<double>{56.5, 65.3, 62.8, 69, 63.5, 57.3, 59.8}},
         {"Weight", std::vector<double>{84, 98, 102.5, 112.5, 102.5, 83, 84.5}}});
    // The cells' walls: the top of the highest and the right side of the rightmost.
    double top = 1e9, right = 0;
    for (const auto& r : p.rectsOf("wall")) {
        top = std::min(top, r.y);
        right = std::max(right, r.x + r.w);
    }
    ASSERT_EQ(p.rectsOf("wall").size(), 12u);  // six cells, a fill and an outline each
    // Two columns of x2 texts (ticks and label) above the first row only, three rows of y2
    // texts right of the last column only.
    std::size_t x2 = 0, y2 = 0;
    for (const auto& t : p.texts) {
        if (t.part == "axis x2") {
            ++x2;
            EXPECT_LT(t.y, top) << t.text;
        }
        if (t.part == "axis y2") {
            ++y2;
            EXPECT_GT(t.x, right) << t.text;
        }
    }
    EXPECT_GE(x2, 2u * 3);
    EXPECT_GE(y2, 3u * 3);
    // Every cell keeps the tick marks of both.
    EXPECT_GE(p.tickMarks("axis x2", true), 6u * 3);
    EXPECT_GE(p.tickMarks("axis y2", false), 6u * 3);
}

// ---------------------------------------------------------------- texts in the PNG

// The glyphs of a small text stand at their own fractional places in the PNG: the gaps within
// "1111111" at 8 px are even (drawn at whole pixels each, they differed by up to a pixel, and
// 3892060 read as "38 92060"), wherever across a pixel the text begins.
TEST(TextsInThePng, GlyphsOfASmallTextStandEvenlyApart) {
    const fs::path png = fs::temp_directory_path() / ("glyph-places-" + std::to_string(::getpid()) + ".png");
    for (const double start : {10.0, 10.25, 10.5, 10.8}) {
        draw::Figure fig;
        fig.width = 120;
        fig.height = 30;
        fig.rect(0, 0, 120, 30, draw::Paint::filled(0xFFFFFF));
        draw::TextStyle st;
        st.size = 8;
        st.anchor = draw::Anchor::Start;
        fig.text(start, 20, "1111111", st);
        ASSERT_TRUE(draw::writePng(fig, png.string(), 96));
        // The ink of each column (darkness summed down the rows), then each glyph's centre: the
        // ink-weighted mean of a run of inked columns.
        cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
        ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
        cairo_surface_flush(s);
        std::vector<double> ink(static_cast<std::size_t>(cairo_image_surface_get_width(s)), 0);
        for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
            for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
                uint32_t v;
                std::memcpy(&v, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + 4 * x, 4);
                ink[static_cast<std::size_t>(x)] += 255 - (v & 0xFF);
            }
        cairo_surface_destroy(s);
        // Columns of faint ink (the smoothed edges two glyphs share) part the glyphs.
        const double faint = 0.1 * *std::max_element(ink.begin(), ink.end());
        std::vector<double> centres;
        double mass = 0, moment = 0;
        for (std::size_t x = 0; x <= ink.size(); ++x) {
            const double d = x < ink.size() ? ink[x] : 0;
            if (d > faint) {
                mass += d;
                moment += d * (static_cast<double>(x) + 0.5);
            } else if (mass > 0) {
                centres.push_back(moment / mass);
                mass = moment = 0;
            }
        }
        ASSERT_EQ(centres.size(), 7u) << "start " << start;
        const double advance = draw::textWidth("1111111", st) / 7;
        for (std::size_t i = 1; i < centres.size(); ++i)
            EXPECT_NEAR(centres[i] - centres[i - 1], advance, 0.25) << "start " << start << ", glyph " << i;
    }
    fs::remove(png);
}

// An axis of automatic type may carry the options of both types, a tick list in each: drawn
// discrete it reads its discrete list (a waterfall's category axis read the linear one), drawn
// with numbers its linear list, each the other's never.
TEST_F(Drawing, AnAxisReadsTheTickListOfItsOwnType) {
    struct Case {
        const char* what;
        const char* plot;
        const char* axes;
        const char* part;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"waterfall, both lists", "WaterfallChart Category=Sex Response=Weight;",
         " / xaxisopts=(type=auto discreteopts=(tickvaluelist=(\"M\" \"F\")) linearopts=(tickvaluelist=(1 2) viewmin=1 viewmax=2))",
         "axis x", {"M", "F", "Sex"}},
        {"bars, both lists", "BarChartParm X=Sex Y=Weight;",
         " / xaxisopts=(type=auto discreteopts=(tickvaluelist=(\"M\" \"F\")) linearopts=(tickvaluelist=(1 2)))", "axis x",
         {"M", "F", "Sex"}},
        {"waterfall, a linear list only", "WaterfallChart Category=Sex Response=Weight;",
         " / xaxisopts=(type=auto discreteopts=(TickValueFitPolicy=SplitRotate) linearopts=(tickvaluelist=(\"M\" \"F\")))",
         "axis x", {"F", "M", "Sex"}},
        {"a linear axis beside a discrete list", "BarChartParm X=Sex Y=Weight;",
         " / yaxisopts=(type=auto linearopts=(tickvaluelist=(0 60 120)) discreteopts=(tickvaluelist=(\"5\" \"7\")))", "axis y",
         {"0", "60", "120", "Weight"}},
    };
    for (const Case& c : cases) {
        const Picture p = render(graph(c.plot, "", c.axes));
        EXPECT_EQ(p.textsOf(c.part), c.texts) << c.what;
    }
}
