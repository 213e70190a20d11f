// The looks a program gives its data, end to end through the runner: the graph's data colours,
// symbols, line and fill patterns and background, characters as markers, fill patterns on every
// kind of area and the transparency of markers, fills and lines, held as properties of the drawn
// figure (and of the PNG and SVG files where the figure cannot show them).
#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "minihost/output/draw/layers/marker_layout.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/looks/marker_shape.h"
#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "plot/qvplot_entry.h"
#include "tests/draw/draw_runner.h"
#include "tests/draw/png_pixel.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;

// What a drawn figure holds of its looks: the marker styles of its layers in group order, the
// styles of its line layers, and its ops, by part.
struct Looks {
    std::vector<std::vector<draw::StyleElement>> markerStyles, lineStyles;
    draw::FigureOps ops;
    std::vector<draw::Point> marks;  // the layers' markers as placed
    std::vector<std::pair<std::string, std::string>> notDrawn;
    int returnCode = -1;
    std::string log, svg;
    fs::path png;  // a copy of the PNG, removed with the last copy of these looks
    std::shared_ptr<void> pngRemover;

    draw::FigureOps opsOf(draw::FigureOp::Kind kind, const std::string& partStart) const {
        draw::FigureOps out;
        for (const draw::FigureOp& op : ops)
            if (op.kind == kind && op.part.rfind(partStart, 0) == 0) out.push_back(op);
        return out;
    }
    // The fills of the plots' filled rectangles and polygons, distinct, in drawing order.
    std::vector<uint32_t> plotFills() const {
        std::vector<uint32_t> out;
        for (const draw::FigureOp& op : ops)
            if ((op.kind == draw::FigureOp::Rect || op.kind == draw::FigureOp::Polygon) && op.part.rfind("plot", 0) == 0 &&
                op.paint.fill && std::find(out.begin(), out.end(), op.paint.fillColour) == out.end())
                out.push_back(op.paint.fillColour);
        return out;
    }
};

Looks runLooks(const std::string& program, const std::string& format = "both") {
    Looks looks;
    draw::setFigureObserver([&](const draw::Figure& f) {
        for (const draw::MarkerLayer& l : f.layers) {
            looks.markerStyles.push_back(l.styles);
            draw::forEachMarker(f, l, 1, [&](const draw::PlacedMarker& m) { looks.marks.push_back({m.x, m.y}); });
        }
        for (const draw::LineLayer& l : f.lineLayers) looks.lineStyles.push_back(l.styles);
        looks.ops = f.ops;
        looks.notDrawn = f.optionsNotDrawn;
    });
    minihost::output::registerOutputClasses();
    static int runs = 0;  // each run's files apart from the others'
    const fs::path out = fs::temp_directory_path() / ("draw_style_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
    fs::remove_all(out);
    {
        minihost::Runner runner;
        draw_tests::prepareRunner(runner, out);
        EXPECT_TRUE(runner.setPictures(format, 96));
        const auto result = runner.run(program);
        if (!result.steps.empty()) {
            looks.returnCode = result.steps[0].returnCode;
            looks.log = result.steps[0].log;
            std::ifstream in(result.steps[0].folder / "graph1.svg");
            std::stringstream text;
            text << in.rdbuf();
            looks.svg = text.str();
            // Kept apart from the run's folder, which goes below.
            const fs::path png = result.steps[0].folder / "graph1.png";
            looks.png = fs::temp_directory_path() / (out.filename().string() + ".png");
            std::error_code ec;
            fs::copy_file(png, looks.png, fs::copy_options::overwrite_existing, ec);
            if (ec) looks.png.clear();
            looks.pngRemover = std::shared_ptr<void>(nullptr, [png = looks.png](void*) {
                std::error_code ignored;
                fs::remove(png, ignored);
            });
        }
    }
    draw::setFigureObserver({});
    std::error_code ec;
    fs::remove_all(out, ec);
    EXPECT_EQ(looks.returnCode, 0) << looks.log;
    return looks;
}

using draw_tests::pngPixel;

const std::string kPeople = "proc qvplot data=people; ";

// ---------------------------------------------------------------- the graph's data lists

struct ListCase {
    const char* name;
    std::string program;
    std::function<std::vector<std::string>(const Looks&)> property;
    std::vector<std::string> expected;
};

std::string hex(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

std::vector<std::string> markerColours(const Looks& l) {
    std::vector<std::string> out;
    for (const draw::StyleElement& st : l.markerStyles.at(0)) out.push_back(hex(st.color));
    return out;
}
std::vector<std::string> markerFills(const Looks& l) {
    std::vector<std::string> out;
    for (const draw::StyleElement& st : l.markerStyles.at(0)) out.push_back(hex(st.fill));
    return out;
}
std::vector<std::string> markerSymbols(const Looks& l) {
    std::vector<std::string> out;
    for (const draw::StyleElement& st : l.markerStyles.at(0)) out.push_back(st.symbol);
    return out;
}
std::vector<std::string> lineDashes(const Looks& l) {
    std::vector<std::string> out;
    for (const draw::StyleElement& st : l.lineStyles.at(0)) out.push_back(st.dash);
    return out;
}
std::vector<std::string> plotFills(const Looks& l) {
    std::vector<std::string> out;
    for (uint32_t c : l.plotFills()) out.push_back(hex(c));
    return out;
}

class DataLists : public testing::TestWithParam<ListCase> {};

TEST_P(DataLists, GroupsTakeTheGraphsListsInOrder) {
    const ListCase& c = GetParam();
    const Looks looks = runLooks(c.program, "png");
    EXPECT_EQ(c.property(looks), c.expected);
}

// Sex: F first, then M, one style each (every row's group is a group of the plot); a group
// past the end of a list starts it again.
INSTANTIATE_TEST_SUITE_P(
    Styles, DataLists,
    testing::Values(
        ListCase{"BarFillsAreTheDataColors",
                 kPeople + "styleattrs datacolors=(red CX00FF00); vbar Sex / response=Weight group=Sex; run;", plotFills,
                 {"FF0000", "00FF00"}},
        ListCase{"DataColorsCycle",
                 kPeople + "styleattrs datacolors=(CX112233); vbar Name / response=Weight group=Sex; run;", plotFills,
                 {"112233"}},
        ListCase{"MarkersAndLinesTakeTheContrastColors",
                 kPeople + "styleattrs datacolors=(red green) datacontrastcolors=(CX0000FF CX00FF00); "
                           "scatter x=Height y=Weight / group=Sex; run;",
                 markerColours, {"0000FF", "00FF00"}},
        ListCase{"FilledOutlinedMarkersTakeTheDataColorsInside",
                 kPeople + "styleattrs datacolors=(red CX00FF00); scatter x=Height y=Weight / group=Sex filledoutlinedmarkers; run;",
                 markerFills, {"FF0000", "00FF00"}},
        ListCase{"MarkersTakeTheDataSymbols",
                 kPeople + "styleattrs datasymbols=(StarFilled homedown); scatter x=Height y=Weight / group=Sex; run;",
                 markerSymbols, {"starfilled", "homedown"}},
        ListCase{"LinesTakeTheDataLinePatterns",
                 "proc qvplot data=msales; styleattrs datalinepatterns=(1 2); series x=Month y=Amount / group=Region; run;",
                 lineDashes, {"", "4 3"}},
        ListCase{"AnAttributeListStillWinsOverTheGraphsList",
                 kPeople + "styleattrs datasymbols=(star); scatter x=Height y=Weight / group=Sex markerattrs=(symbol=tack); run;",
                 markerSymbols, {"tack", "tack"}}),
    [](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

TEST(GraphLooks, BackgroundAndWallColorsFillThePageAndThePlotAreaInThePngAndTheSvg) {
    const Looks looks = runLooks(kPeople + "styleattrs backcolor=CX336699 wallcolor=CX996633; scatter x=Height y=Weight; run;");
    const auto frames = looks.opsOf(draw::FigureOp::Rect, "frame");
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].paint.fillColour, 0x336699u);
    // A corner of the page, inside the border: the figure's first rectangle as drawn; a corner
    // of the plot area (the clip of its plots), inside its outline.
    EXPECT_EQ(pngPixel(looks.png, 4, 4), 0x336699u);
    const auto plots = looks.opsOf(draw::FigureOp::ClipBegin, "");
    ASSERT_FALSE(plots.empty());
    EXPECT_EQ(pngPixel(looks.png, static_cast<int>(plots[0].points[0].x) + 3, static_cast<int>(plots[0].points[0].y) + 3),
              0x996633u);
    EXPECT_NE(looks.svg.find("rgb(20%,40%,60%)"), std::string::npos);
}

// ---------------------------------------------------------------- symbols

TEST(MarkerSymbols, EveryNameTheTemplateMayWriteHasAShapeOfItsOwn) {
    const std::vector<std::string> names = {"circle", "square", "diamond", "triangle", "triangledown", "triangleleft",
                                            "triangleright", "star", "homedown", "plus", "x", "asterisk", "hash",
                                            "union", "tack", "ibeam", "arrowdown", "greaterthan", "lessthan", "tilde",
                                            "y", "z"};
    std::set<std::vector<std::vector<std::pair<double, double>>>> outlines;
    for (const std::string& name : names) {
        ASSERT_TRUE(draw::isMarkerSymbol(name)) << name;
        const draw::MarkerShape& shape = draw::markerShape(name);
        std::vector<std::vector<std::pair<double, double>>> runs;
        for (const auto& run : shape.runs) {
            runs.emplace_back();
            for (const draw::Point& p : run) {
                EXPECT_LE(std::hypot(p.x, p.y), 1.5) << name;  // inside the marker's size
                runs.back().emplace_back(p.x, p.y);
            }
        }
        EXPECT_TRUE(outlines.insert(runs).second || shape.circle) << name << " looks like another symbol";
        bool filled = false;
        EXPECT_EQ(draw::baseSymbol(name + "filled", filled), name);
        EXPECT_TRUE(filled);
    }
    EXPECT_FALSE(draw::isMarkerSymbol("nosuchsymbol"));
}

TEST(MarkerSymbols, CharactersDrawnAsMarkersInTheFigurePngAndSvg) {
    const Looks looks = runLooks(kPeople +
                                 "symbolchar name=heart char='2665'x / scale=2 rotate=90; symbolchar name=al char=alpha_u; "
                                 "symbolchar name=om char=omega; "
                                 "styleattrs datasymbols=(al om); "
                                 "scatter x=Height y=Weight / markerattrs=(symbol=heart color=red); "
                                 "scatter x=Height y=Age / group=Sex; run;");
    ASSERT_EQ(looks.markerStyles.size(), 2u);
    const draw::StyleElement& heart = looks.markerStyles[0][0];
    ASSERT_TRUE(heart.glyph.has_value());
    EXPECT_EQ(heart.glyph->text, "\u2665");
    EXPECT_EQ(heart.glyph->scale, 2);
    EXPECT_EQ(heart.glyph->rotate, 90);
    EXPECT_EQ(heart.color, 0xFF0000u);
    // Group symbols named by the graph's list are characters too: capital alpha, small omega.
    ASSERT_GE(looks.markerStyles[1].size(), 2u);
    ASSERT_TRUE(looks.markerStyles[1][0].glyph && looks.markerStyles[1][1].glyph);
    EXPECT_EQ(looks.markerStyles[1][0].glyph->text, "\u0391");
    EXPECT_EQ(looks.markerStyles[1][1].glyph->text, "\u03C9");
    // The SVG defines each character look once, as text, and places it per marker.
    EXPECT_NE(looks.svg.find("transform=\"rotate(-90)\""), std::string::npos);
    EXPECT_NE(looks.svg.find(">\u2665</text>"), std::string::npos);
    EXPECT_NE(looks.svg.find(">\u0391</text>"), std::string::npos);
    // The PNG shows red where the hearts are (none of the page's own colours is red).
    cairo_surface_t* s = cairo_image_surface_create_from_png(looks.png.c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    cairo_surface_flush(s);
    int red = 0;
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
            uint32_t px;
            std::memcpy(&px, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + 4 * x, 4);
            red += (px & 0xFFFFFF) == 0xFF0000;
        }
    cairo_surface_destroy(s);
    EXPECT_GT(red, 200);
}

TEST(MarkerSymbols, HugeCharacterMarkersAreDrawnAtTheLargestSize) {
    // Sizes, scales and shifts far past any picture: the character and the sprite stamped for it
    // stay within the largest marker (the run would take gigabytes otherwise).
    const Looks looks = runLooks(kPeople + "symbolchar name=big char='2665'x / scale=1e6 hoffset=1e9 voffset=-1e9; "
                                           "scatter x=Height y=Weight / markerattrs=(symbol=big size=1e6); run;");
    const draw::StyleElement& st = looks.markerStyles.at(0).at(0);
    ASSERT_TRUE(st.glyph.has_value());
    EXPECT_LE(draw::glyphHeight(st, 1e6), draw::kMaxMarkerSize);
    EXPECT_LE(draw::markerReach(st, draw::kMaxMarkerSize / 2), 2 * draw::kMaxMarkerSize);
    EXPECT_NE(looks.svg.find("\u2665"), std::string::npos);
}

TEST(MarkerSymbols, CharacterNamesAndCodes) {
    auto glyphOf = [](minihost::tmpl::ValueKind kind, const std::string& text) {
        minihost::tmpl::Value v;
        v.kind = kind;
        v.text = text;
        return draw::symbolCharText(v);
    };
    using K = minihost::tmpl::ValueKind;
    EXPECT_EQ(glyphOf(K::Identifier, "alpha"), "\u03B1");
    EXPECT_EQ(glyphOf(K::Identifier, "RHO_U"), "\u03A1");
    EXPECT_EQ(glyphOf(K::Identifier, "sigma"), "\u03C3");  // past the final sigma
    EXPECT_EQ(glyphOf(K::Identifier, "sigma_u"), "\u03A3");
    EXPECT_EQ(glyphOf(K::Identifier, "omega_u"), "\u03A9");
    EXPECT_EQ(glyphOf(K::HexString, "2665"), "\u2665");
    EXPECT_EQ(glyphOf(K::HexString, "0041"), "A");
    EXPECT_EQ(glyphOf(K::HexString, "0000"), "");
    EXPECT_EQ(glyphOf(K::HexString, "zz12"), "");
    EXPECT_EQ(glyphOf(K::Identifier, "aleph"), "");
}

TEST(MarkerSymbols, FilledOutlinedMarkersTakeTheirFillAndOutlineAttributes) {
    const Looks looks = runLooks(kPeople + "scatter x=Height y=Weight / filledoutlinedmarkers markerattrs=(symbol=diamond) "
                                           "markerfillattrs=(color=CXFF0000) markeroutlineattrs=(color=CX0000FF); run;");
    const draw::StyleElement& st = looks.markerStyles.at(0).at(0);
    EXPECT_EQ(st.fill, 0xFF0000u);
    EXPECT_EQ(st.color, 0x0000FFu);
    EXPECT_NE(looks.svg.find("style=\"fill:#ff0000;fill-opacity:1;stroke:#0000ff;"), std::string::npos);
    EXPECT_EQ(looks.log.find("990/60"), std::string::npos) << looks.log;
}

TEST(MarkerSymbols, MarkersFromImagesAreNamedAsNotDrawn) {
    // So is the look of a text style element given to a character drawn as a marker (it takes
    // the marker's size and colour); the family, weight and style it is given are drawn.
    const Looks looks = runLooks(kPeople + "symbolimage name=logo image='logo.png'; "
                                           "symbolchar name=b char=beta / textattrs=GraphValueText(family='Serif' weight=bold); "
                                           "symbolchar name=c char=chi / textattrs=(style=italic); "
                                           "scatter x=Height y=Weight / markerattrs=(symbol=logo); "
                                           "scatter x=Height y=Age / markerattrs=(symbol=b); "
                                           "scatter x=Weight y=Age / markerattrs=(symbol=c); run;",
                                 "png");
    for (const std::pair<std::string, std::string>& left : {std::pair<std::string, std::string>{"IMAGE=", "SymbolImage"}, {"TEXTATTRS=", "SymbolChar"}})
        EXPECT_NE(std::find(looks.notDrawn.begin(), looks.notDrawn.end(), left), looks.notDrawn.end()) << left.first;
    // Named in the user's words, at the statements that asked for them.
    EXPECT_NE(looks.log.find("990/60 at line 1, column 26: Drawing: option IMAGE= of statement SYMBOLIMAGE"), std::string::npos)
        << looks.log;
    EXPECT_NE(looks.log.find("Drawing: option TEXTATTRS= of statement SYMBOLCHAR"), std::string::npos) << looks.log;
    ASSERT_EQ(looks.markerStyles.size(), 3u);
    EXPECT_EQ(looks.markerStyles[0][0].symbol, "logo");
    EXPECT_FALSE(looks.markerStyles[0][0].glyph.has_value());
    ASSERT_TRUE(looks.markerStyles[1][0].glyph && looks.markerStyles[2][0].glyph);
    EXPECT_TRUE(looks.markerStyles[1][0].glyph->bold);
    EXPECT_EQ(looks.markerStyles[1][0].glyph->family, draw::fontFace("Serif"));
    EXPECT_FALSE(looks.markerStyles[1][0].glyph->family.empty());
    EXPECT_TRUE(looks.markerStyles[2][0].glyph->family.empty());
    EXPECT_TRUE(looks.markerStyles[2][0].glyph->italic);
    EXPECT_FALSE(looks.markerStyles[2][0].glyph->bold);
}

// ---------------------------------------------------------------- fill patterns

// The hatch lines of the plots: each line's slant ('R' rising to the right, 'L' falling) and
// colour.
std::multiset<std::pair<char, uint32_t>> hatches(const Looks& l) {
    std::multiset<std::pair<char, uint32_t>> out;
    for (const draw::FigureOp& op : l.opsOf(draw::FigureOp::Line, "plot")) {
        const double dx = op.points[1].x - op.points[0].x, dy = op.points[1].y - op.points[0].y;
        if (std::fabs(std::fabs(dx) - std::fabs(dy)) > 1e-6 * (std::fabs(dx) + 1) || dx == 0) continue;  // not at 45 degrees
        out.insert({dx * dy < 0 ? 'R' : 'L', op.paint.strokeColour});
    }
    return out;
}

std::set<char> slants(const Looks& l) {
    std::set<char> out;
    for (const auto& h : hatches(l)) out.insert(h.first);
    return out;
}

struct PatternCase {
    const char* name;
    std::string program;
    std::set<char> slants;
    uint32_t colour;  // 0: any
};

class FillPatterns : public testing::TestWithParam<PatternCase> {};

TEST_P(FillPatterns, EveryKindOfAreaDrawsItsPattern) {
    const PatternCase& c = GetParam();
    const Looks looks = runLooks(c.program, "png");
    EXPECT_EQ(slants(looks), c.slants);
    if (c.colour != 0) {
        for (const auto& h : hatches(looks)) EXPECT_EQ(h.second, c.colour);
    }
    // Display= and FillPatternAttrs= are read, not listed as left out.
    for (const auto& [option, statement] : looks.notDrawn) {
        EXPECT_NE(option, "DISPLAY=") << statement;
        EXPECT_NE(option, "FILLPATTERNATTRS=") << statement;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, FillPatterns,
    testing::Values(
        PatternCase{"Bars", kPeople + "vbar Sex / response=Weight fillpattern fillpatternattrs=(pattern=L3 color=red); run;",
                    {'L'}, 0xFF0000},
        PatternCase{"BarGroupsTakeTheDataFillPatterns",
                    kPeople + "styleattrs datafillpatterns=(R1 X2); vbar Sex / response=Weight group=Sex fillpattern; run;",
                    {'L', 'R'}, 0},
        PatternCase{"Histogram", kPeople + "histogram Weight / fillpattern fillpatternattrs=(pattern=R2 color=blue); run;",
                    {'R'}, 0x0000FF},
        PatternCase{"Band", kPeople + "band x=Height upper=Weight lower=Age / fillpattern fillpatternattrs=(pattern=X1 color=red); run;",
                    {'L', 'R'}, 0xFF0000},
        PatternCase{"Polygon", kPeople + "polygon x=Height y=Weight id=Sex / fillpattern fillpatternattrs=(pattern=L1 color=red); run;",
                    {'L'}, 0xFF0000},
        PatternCase{"Ellipse", kPeople + "ellipse x=Height y=Weight / fillpattern fillpatternattrs=(pattern=R4 color=red); run;",
                    {'R'}, 0xFF0000},
        PatternCase{"NoPatternAskedDrawsNone", kPeople + "vbar Sex / response=Weight; run;", {}, 0}),
    [](const testing::TestParamInfo<PatternCase>& info) { return info.param.name; });

TEST(FillPatternsGroups, EachBarGroupHasThePatternOfItsPlaceInTheList) {
    // F's bar hatched one way only, M's both ways: the bar whose fill is the first colour
    // holds only the lines of the first pattern.
    const Looks looks = runLooks(kPeople + "styleattrs datacolors=(CXAA0000 CX00AA00) datacontrastcolors=(CX110000 CX001100) "
                                           "datafillpatterns=(L1 X1); vbar Sex / response=Weight group=Sex fillpattern; run;",
                                 "png");
    const auto h = hatches(looks);
    std::set<char> first, second;
    for (const auto& [slant, colour] : h) (colour == 0x110000 ? first : second).insert(slant);
    EXPECT_EQ(first, std::set<char>{'L'});
    EXPECT_EQ(second, (std::set<char>{'L', 'R'}));
    EXPECT_EQ(looks.plotFills(), (std::vector<uint32_t>{0xAA0000, 0x00AA00}));
}

TEST(FillPatternsGroups, DisplayWithoutFillDrawsThePatternAlone) {
    const Looks looks = runLooks(kPeople + "polygon x=Height y=Weight id=Sex / nofill fillpattern; run;", "png");
    EXPECT_FALSE(slants(looks).empty());
    EXPECT_TRUE(looks.plotFills().empty());
}

// ---------------------------------------------------------------- transparency

TEST(Transparency, MarkersFillsAndLinesFadeByTheirTransparency) {
    {
        // Markers: the whole marker, in the figure and in the SVG's marker look.
        const Looks looks = runLooks(kPeople + "scatter x=Height y=Weight / group=Sex transparency=0.4; run;");
        for (const draw::StyleElement& st : looks.markerStyles.at(0)) EXPECT_DOUBLE_EQ(st.alpha, 0.6);
        EXPECT_NE(looks.svg.find(";opacity:0.6\""), std::string::npos);
    }
    {
        // A series line and its markers.
        const Looks looks = runLooks("proc qvplot data=msales; series x=Month y=Amount / transparency=0.25 markers; run;", "png");
        EXPECT_DOUBLE_EQ(looks.lineStyles.at(0).at(0).alpha, 0.75);
        EXPECT_DOUBLE_EQ(looks.markerStyles.at(0).at(0).alpha, 0.75);
    }
    // Bars and boxes: DataTransparency= fades fill and outline, fillattrs=(transparency=) the fill
    // only (a box's whiskers and median keep their lines).
    const struct {
        const char* options;
        double fill, outline;
    } bars[] = {{"transparency=0.5", 0.5, 0.5}, {"fillattrs=(transparency=0.75)", 0.25, 1}};
    for (const auto& c : bars) {
        const Looks looks = runLooks(kPeople + "vbar Sex / response=Weight " + c.options + "; run;", "png");
        const auto rects = looks.opsOf(draw::FigureOp::Rect, "plot");
        ASSERT_FALSE(rects.empty()) << c.options;
        for (const draw::FigureOp& bar : rects) {
            EXPECT_DOUBLE_EQ(bar.paint.fillAlpha, c.fill) << c.options;
            EXPECT_DOUBLE_EQ(bar.paint.strokeAlpha, c.outline) << c.options;
        }
        const Looks boxes = runLooks(kPeople + "vbox Weight / category=Sex " + c.options + "; run;", "png");
        const auto bodies = boxes.opsOf(draw::FigureOp::Rect, "plot");
        const auto lines = boxes.opsOf(draw::FigureOp::Path, "plot");
        ASSERT_FALSE(bodies.empty() || lines.empty()) << c.options;
        for (const draw::FigureOp& body : bodies) EXPECT_DOUBLE_EQ(body.paint.strokeAlpha, c.outline) << c.options;
        for (const draw::FigureOp& line : lines) EXPECT_DOUBLE_EQ(line.paint.strokeAlpha, c.outline) << c.options;
    }
}

TEST(Transparency, AttributeMapsGiveEachGroupItsSymbolAndTransparency) {
    const Looks markers = runLooks("proc qvplot data=people dattrmap=looks_map; "
                                   "scatter x=Height y=Weight / group=Sex attrid=sx; run;", "png");
    ASSERT_GE(markers.markerStyles.at(0).size(), 2u);
    EXPECT_EQ(markers.markerStyles[0][0].symbol, "trianglefilled");
    EXPECT_DOUBLE_EQ(markers.markerStyles[0][0].alpha, 0.5);
    EXPECT_EQ(markers.markerStyles[0][1].symbol, "homedown");
    EXPECT_DOUBLE_EQ(markers.markerStyles[0][1].alpha, 1);
    const Looks bars = runLooks("proc qvplot data=people dattrmap=looks_map; "
                                "vbar Sex / response=Weight group=Sex attrid=sx; run;", "png");
    std::vector<std::pair<uint32_t, double>> fills;
    for (const draw::FigureOp& bar : bars.opsOf(draw::FigureOp::Rect, "plot"))
        if (bar.paint.fill) fills.emplace_back(bar.paint.fillColour, bar.paint.fillAlpha);
    ASSERT_EQ(fills.size(), 2u);
    // The fill's transparency on the plot's own fill opacity.
    EXPECT_EQ(fills[0].first, 0x112233u);
    EXPECT_EQ(fills[1].first, 0x445566u);
    EXPECT_NEAR(fills[0].second / fills[1].second, 0.75 / 0.25, 1e-9);
}

TEST(Transparency, TransparentMarkerIsBlendedInThePng) {
    // One large square marker alone: its centre pixel lies between the marker's colour and the
    // wall behind.
    const std::string scatter = "proc qvplot data=single; scatter x=X y=Y / markerattrs=(symbol=squarefilled size=40 color=CX0000FF)";
    const Looks opaque = runLooks(scatter + "; run;", "png");
    const Looks faded = runLooks(scatter + " transparency=0.5; run;", "png");
    ASSERT_EQ(opaque.marks.size(), 1u);
    const int cx = static_cast<int>(opaque.marks[0].x), cy = static_cast<int>(opaque.marks[0].y);
    EXPECT_EQ(pngPixel(opaque.png, cx, cy), 0x0000FFu);
    const uint32_t mixed = pngPixel(faded.png, cx, cy);
    EXPECT_GT(mixed & 0xFF, 0xC0u);
    EXPECT_GT((mixed >> 16) & 0xFF, 0x60u);  // the wall's red shows through
    EXPECT_LT((mixed >> 16) & 0xFF, 0xA0u);
}

}  // namespace
