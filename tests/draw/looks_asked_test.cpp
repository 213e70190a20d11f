// The looks a program asks for, drawn as asked in both procedures: attribute maps whole (their
// Other entry, case-blind values, the map's own legend entries, fills of every plot kind that
// fills), legend swatches with the plot's hatch, a legend laid out in columns standing whole on
// the page, texts in the size, weight, style and font asked, and no room kept for a BY line
// that is not shown; every attribute list of a text of every statement drawn as asked or noted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/layers/marker_label.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "panel/qvpanl_entry.h"
#include "plot/qvplot_entry.h"
#include "tests/draw/figure_check.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;
using Op = draw::FigureOp;

struct Graph {
    draw::FigureOps ops;
    double width = 0, height = 0;
    std::vector<std::string> textFaults;
};

struct Outcome {
    std::vector<Graph> graphs;
    std::string log;
};

// Runs `program` over the data sets given (member name, CSV text) in a scratch folder of its own,
// with every step expected to end well; each figure drawn is kept in drawing order.
Outcome runProgram(const std::string& program, const std::map<std::string, std::string>& data) {
    static int runs = 0;
    const fs::path folder = fs::temp_directory_path() / ("looks_asked_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
    fs::remove_all(folder);
    fs::create_directories(folder / "data");
    for (const auto& [name, text] : data) std::ofstream(folder / "data" / (name + ".csv")) << text;
    Outcome run;
    draw::setFigureObserver([&](const draw::Figure& f) {
        run.graphs.push_back({draw_tests::opsWithMarkers(f), f.width, f.height, draw_tests::textFaults(f)});
    });
    minihost::output::registerOutputClasses();
    {
        minihost::Runner runner;
        runner.registerModule("QVPLOT", &qvplot::mcn_main);
        runner.registerModule("QVPANEL", &qvpanel::mcn_main);
        runner.setData(folder / "data");
        runner.setClock("2024-05-01T10:00:00");
        runner.setOut(folder / "out");
        EXPECT_TRUE(runner.setPictures("png", 96));
        for (const auto& s : runner.run(program).steps) {
            run.log += s.log;
            EXPECT_EQ(s.returnCode, 0) << s.log;
        }
    }
    draw::setFigureObserver(nullptr);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return run;
}

bool plotPart(const Op& op) { return op.part.rfind("plot ", 0) == 0; }

// The colours of the markers of the plots, counted.
std::map<uint32_t, int> markerColours(const Graph& g, bool fill = false) {
    std::map<uint32_t, int> out;
    for (const Op& op : g.ops)
        if (op.kind == Op::Marker && plotPart(op)) ++out[fill ? op.marker->fill : op.marker->color];
    return out;
}

std::vector<std::string> legendTexts(const Graph& g) {
    std::vector<std::string> out;
    for (const Op& op : g.ops)
        if (op.kind == Op::Text && op.part == "legend") out.push_back(op.text);
    return out;
}

// ---------------------------------------------------------------- attribute maps whole

// P puts one row of each group in each panel cell, Q all rows in one.
const char kGroups[] =
    "P,Q,G,X,Y,S\n"
    "p1,q,Alpha,1,1,1\np2,q,Alpha,2,2,2\np1,q,Beta,1,2,1\np2,q,Beta,2,3,2\n"
    "p1,q,Gamma,1,3,1\np2,q,Gamma,2,4,2\np1,q,Delta,1,4,1\np2,q,Delta,2,5,2\n";
// Alpha red, Beta blue, Zulu (no data) green, every other value grey; the legend lists the map.
const char kShowMap[] =
    "ID,Value,Show,MarkerColor,LineColor,FillColor\n"
    "m,Alpha,ATTRMAP,red,red,yellow\n"
    "m,Beta,,blue,blue,cyan\n"
    "m,Zulu,,green,green,green\n"
    "m,_OTHER_,,gray,gray,black\n";
// The same values written in other cases, matched without regard to case.
const char kCaseMap[] =
    "ID,Value,NoCase,MarkerColor,LineColor,FillColor\n"
    "m,ALPHA,true,red,red,yellow\n"
    "m,beta,,blue,blue,cyan\n"
    "m,_other_,,gray,gray,black\n";
// Without NoCase: the values in other cases are not Alpha and Beta, and take the Other look.
const char kCasedMap[] =
    "ID,Value,MarkerColor,LineColor,FillColor\n"
    "m,ALPHA,red,red,yellow\n"
    "m,beta,blue,blue,cyan\n"
    "m,_other_,gray,gray,black\n";

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGrey = 0x808080, kYellow = 0xFFFF00, kCyan = 0x00FFFF, kBlack = 0;

TEST(AttrMapsWhole, OtherNoCaseAndTheMapsLegendHoldInBothProceduresForEveryMarkerPlot) {
    struct Map {
        const char* name;
        const char* text;
        std::map<uint32_t, int> colours;   // of the 8 markers
        std::map<uint32_t, int> fills;     // of the 8 bubbles
        std::vector<std::string> legend;
    };
    const Map maps[] = {
        {"showmap", kShowMap, {{kRed, 2}, {kBlue, 2}, {kGrey, 4}}, {{kYellow, 2}, {kCyan, 2}, {kBlack, 4}}, {"Alpha", "Beta", "Zulu"}},
        {"casemap", kCaseMap, {{kRed, 2}, {kBlue, 2}, {kGrey, 4}}, {{kYellow, 2}, {kCyan, 2}, {kBlack, 4}},
         {"Alpha", "Beta", "Gamma", "Delta"}},
        {"casedmap", kCasedMap, {{kGrey, 8}}, {{kBlack, 8}}, {"Alpha", "Beta", "Gamma", "Delta"}},
    };
    struct Plot {
        const char* statement;
        bool bubbles;
    };
    const Plot plots[] = {{"scatter x=X y=Y / group=G attrid=m name='s';", false},
                          {"series x=X y=Y / group=G attrid=m markers name='s';", false},
                          {"bubble x=X y=Y size=S / group=G attrid=m name='s';", true}};
    for (const Map& map : maps)
        for (const Plot& plot : plots)
            for (const char* proc : {"proc qvplot data=grp dattrmap=", "proc qvpanel data=grp dattrmap="}) {
                const bool panel = std::string(proc).find("qvpanel") != std::string::npos;
                const std::string program = std::string(proc) + map.name + ";" + (panel ? " panelby P / columns=2;" : "") + " " +
                                            plot.statement + " keylegend 's'; run;";
                const Outcome run = runProgram(program, {{"grp", kGroups}, {map.name, map.text}});
                ASSERT_EQ(run.graphs.size(), 1u) << program;
                const Graph& g = run.graphs[0];
                EXPECT_EQ(markerColours(g), map.colours) << program;
                // A bubble's inside in its map entry's fill, in every panel cell alike.
                if (plot.bubbles) {
                    EXPECT_EQ(markerColours(g, true), map.fills) << program;
                }
                EXPECT_EQ(legendTexts(g), map.legend) << program;
                // The legend's swatches show the map's looks too: Zulu green, Alpha red.
                std::vector<uint32_t> swatches;
                for (const Op& op : g.ops)
                    if (op.kind == Op::Marker && op.part == "legend") swatches.push_back(plot.bubbles ? op.marker->fill : op.marker->color);
                ASSERT_EQ(swatches.size(), map.legend.size()) << program;
                EXPECT_EQ(swatches[0], plot.bubbles ? (map.colours.size() == 1 ? kBlack : kYellow) : (map.colours.size() == 1 ? kGrey : kRed))
                    << program;
            }
}

// The fill of an attribute map's entry fills the bars and areas of its value alike.
TEST(AttrMapsWhole, FillColourFillsBarsOfEveryValueTheOtherEntryIncluded) {
    for (const char* proc : {"proc qvplot data=grp dattrmap=showmap;", "proc qvpanel data=grp dattrmap=showmap; panelby P;"}) {
        const std::string program = std::string(proc) + " vbarparm category=X response=Y / group=G attrid=m; run;";
        const Outcome run = runProgram(program, {{"grp", kGroups}, {"showmap", kShowMap}});
        ASSERT_EQ(run.graphs.size(), 1u);
        std::map<uint32_t, int> fills;
        for (const Op& op : run.graphs[0].ops)
            if ((op.kind == Op::Rect || op.kind == Op::Polygon) && plotPart(op) && op.paint.fill) ++fills[op.paint.fillColour];
        EXPECT_EQ(fills, (std::map<uint32_t, int>{{kYellow, 2}, {kCyan, 2}, {kBlack, 4}})) << program;
    }
}

// ---------------------------------------------------------------- legends showing the plot's look

const char kBars[] = "Cat,Grp,V,P\na,g1,3,p1\na,g2,2,p1\na,g3,1,p1\nb,g1,2,p2\nb,g2,4,p2\nb,g3,3,p2\n";

// The hatch lines a legend draws (the hatch of a swatch is drawn as lines clipped to it).
std::size_t legendHatchLines(const Graph& g) {
    std::size_t n = 0;
    for (const Op& op : g.ops)
        if (op.part == "legend" && (op.kind == Op::Line || op.kind == Op::Path)) ++n;
    return n;
}

TEST(LegendLooks, SwatchesOfPatternedBarsCarryTheirGroupsHatch) {
    struct Case {
        const char* plot;
        bool hatched;
    };
    const Case cases[] = {
        {"styleattrs datacolors=(white white white) datafillpatterns=(L1 R1 X1); vbar Cat / response=V group=Grp fillpattern name='b';", true},
        {"vbarparm category=Cat response=V / group=Grp fillpattern fillpatternattrs=(pattern=X3) name='b';", true},
        {"hbar Cat / response=V group=Grp fillpattern name='b';", true},
        {"vbar Cat / response=V group=Grp name='b';", false},  // no hatch asked: plain swatches
    };
    for (const Case& c : cases)
        for (const char* proc : {"proc qvplot data=bars;", "proc qvpanel data=bars; panelby P;"}) {
            const std::string program = std::string(proc) + " " + c.plot + " keylegend 'b'; run;";
            const Outcome run = runProgram(program, {{"bars", kBars}});
            ASSERT_EQ(run.graphs.size(), 1u);
            const std::size_t lines = legendHatchLines(run.graphs[0]);
            if (c.hatched) EXPECT_GE(lines, 3u) << program;  // at least a line in each of the three swatches
            else EXPECT_EQ(lines, 0u) << program;
        }
}

// A legend at the right laid out DOWN= rows (two columns) stands whole on the page: each text
// after its own swatch, none past the page's edge, and no text fault.
TEST(LegendLooks, ALegendInColumnsAtTheRightStandsWholeOnThePage) {
    std::string fleet = "depot,vtype,day,km\n";
    const char* types[] = {"Refrigerated truck", "Walking courier", "Hybrid van", "Electric van", "Cargo bike",
                           "Minibus", "Flatbed lorry", "Tipper truck", "Box van", "Pickup",
                           "Motorcycle courier", "Tanker", "Car transporter", "Panel van"};
    for (int d = 1; d <= 7; ++d)
        for (const char* t : types)
            for (int day = 1; day <= 3; ++day)
                fleet += "Depot " + std::to_string(d) + "," + t + "," + std::to_string(day) + "," + std::to_string(d * 10 + day) + "\n";
    for (const char* proc : {"proc qvpanel data=fleet; panelby depot / columns=2 rows=4;", "proc qvplot data=fleet;"}) {
        const std::string program = std::string(proc) +
                                    " series x=day y=km / group=vtype name='s'; keylegend 's' / position=right down=7 title='Vehicle type'; run;";
        const Outcome run = runProgram(program, {{"fleet", fleet}});
        ASSERT_FALSE(run.graphs.empty());
        const Graph& g = run.graphs[0];
        std::size_t texts = 0;
        for (const Op& op : g.ops) {
            if (op.kind != Op::Text || op.part != "legend") continue;
            ++texts;
            const double w = draw::textWidth(op.text, op.textStyle);
            EXPECT_GE(op.points[0].x, 0) << op.text << "\n" << program;
            EXPECT_LE(op.points[0].x + w, g.width + 0.5) << op.text << "\n" << program;
        }
        EXPECT_EQ(texts, 15u) << program;  // 14 entries and the title
        EXPECT_TRUE(g.textFaults.empty()) << g.textFaults.front() << "\n" << program;
        EXPECT_EQ(run.log.find("990/73"), std::string::npos) << run.log;
    }
}

// ---------------------------------------------------------------- texts as asked

const char kSchool[] = "district,grade,attend\nAltstadt,1,90\nAltstadt,2,85\nRiverside,1,80\nRiverside,2,88\n";

TEST(TextsAsAsked, PanelHeadersTakeTheSizeAskedAndRoomForIt) {
    struct Case {
        const char* attrs;
        double px;
    };
    for (const Case c : {Case{"size=8pt", 8 * 4.0 / 3}, Case{"size=14pt", 14 * 4.0 / 3}, Case{"size=20pt color=red", 20 * 4.0 / 3}}) {
        const std::string program = std::string("proc qvpanel data=school; panelby district / columns=2 rows=1 novarname headerattrs=(") +
                                    c.attrs + "); vbar grade / response=attend; run;";
        const Outcome run = runProgram(program, {{"school", kSchool}});
        ASSERT_EQ(run.graphs.size(), 1u);
        std::size_t headers = 0;
        for (const Op& op : run.graphs[0].ops)
            if (op.kind == Op::Text && op.part == "header") {
                ++headers;
                EXPECT_NEAR(op.textStyle.size, c.px, 0.01) << program;
            }
        EXPECT_EQ(headers, 2u) << program;
        EXPECT_TRUE(run.graphs[0].textFaults.empty()) << run.graphs[0].textFaults.front() << "\n" << program;
        EXPECT_EQ(run.log.find("HEADERATTRS"), std::string::npos) << run.log;
    }
}

const char kXY[] = "X,Y\n1,1\n2,2\n3,3\n4,4\n";
const char kTextRows[] =
    "function,x1,y1,x1space,y1space,label,textweight,textstyle,textfont\n"
    "text,10,90,wallpercent,wallpercent,Plain,,,\n"
    "text,10,75,wallpercent,wallpercent,Bold,bold,,\n"
    "text,10,60,wallpercent,wallpercent,Italic,,italic,\n"
    "text,10,45,wallpercent,wallpercent,Serif,,,DejaVu Serif\n"
    "text,10,30,wallpercent,wallpercent,Mono,,,DejaVu Sans Mono\n";

TEST(TextsAsAsked, AnnotationTextsTakeTheirWeightStyleAndFont) {
    for (const char* proc : {"proc qvplot data=xy qvanno=anno; scatter x=X y=Y; run;",
                             "proc qvpanel data=xy qvanno=anno; panelby X / columns=2; scatter x=X y=Y; run;"}) {
        const Outcome run = runProgram(proc, {{"xy", kXY}, {"anno", kTextRows}});
        ASSERT_FALSE(run.graphs.empty());
        std::map<std::string, draw::TextStyle> looks;
        for (const Op& op : run.graphs[0].ops)
            if (op.kind == Op::Text) looks.emplace(op.text, op.textStyle);
        ASSERT_EQ(looks.count("Plain") + looks.count("Bold") + looks.count("Italic") + looks.count("Serif") + looks.count("Mono"), 5u) << proc;
        EXPECT_FALSE(looks["Plain"].bold || looks["Plain"].italic || !looks["Plain"].family.empty()) << proc;
        EXPECT_TRUE(looks["Bold"].bold) << proc;
        EXPECT_TRUE(looks["Italic"].italic) << proc;
        EXPECT_EQ(looks["Serif"].family, draw::fontFace("DejaVu Serif")) << proc;
        EXPECT_EQ(looks["Mono"].family, draw::fontFace("DejaVu Sans Mono")) << proc;
        EXPECT_NE(looks["Serif"].family, looks["Mono"].family) << proc;
        EXPECT_EQ(run.log.find("990/60"), std::string::npos) << run.log;
    }
}

// ---------------------------------------------------------------- room for what is drawn

const char kSites[] = "Site,X,Y\nA,1,1\nA,2,3\nA,3,2\nB,1,2\nB,2,2\nB,3,4\n";
const char kSiteA[] = "Site,X,Y\nA,1,1\nA,2,3\nA,3,2\n";

std::vector<draw::Point> markerPlaces(const Graph& g) {
    std::vector<draw::Point> out;
    for (const Op& op : g.ops)
        if (op.kind == Op::Marker && plotPart(op)) out.push_back(op.points[0]);
    return out;
}

// With NOBYLINE a BY group's graph is the graph of its rows alone: no band is kept for the BY
// line; with the BY line shown, the plot gives room to that line only.
TEST(RoomForWhatIsDrawn, NoByLineKeepsNoBandWhereTheByLineWouldStand) {
    for (const char* proc : {"proc qvplot data=", "proc qvpanel data="}) {
        const bool panel = std::string(proc).find("qvpanel") != std::string::npos;
        const std::string plot = std::string(panel ? " panelby Site;" : "") + " scatter x=X y=Y; run;";
        const std::string program = std::string("options nobyline; ") + proc + "sites; by Site;" + plot + proc + "site_a;" + plot +
                                    "options byline; " + proc + "sites; by Site;" + plot;
        const Outcome run = runProgram(program, {{"sites", kSites}, {"site_a", kSiteA}});
        ASSERT_EQ(run.graphs.size(), 5u) << program;
        bool line = false;
        for (const Op& op : run.graphs[3].ops) line = line || (op.kind == Op::Text && op.text.find("Site=A") != std::string::npos);
        EXPECT_TRUE(line) << program;
        if (panel) {
            // The BY groups of a panel share their axes' ranges: the cells' headers stand alike.
            const auto headerAt = [](const Graph& g) {
                for (const Op& op : g.ops)
                    if (op.kind == Op::Text && op.part == "header") return op.points[0].y;
                return -1.0;
            };
            EXPECT_GT(headerAt(run.graphs[0]), 0) << program;
            EXPECT_NEAR(headerAt(run.graphs[0]), headerAt(run.graphs[2]), 0.01) << program;
            EXPECT_GT(headerAt(run.graphs[3]), headerAt(run.graphs[2]) + 5) << program;
            continue;
        }
        const auto byGroup = markerPlaces(run.graphs[0]), alone = markerPlaces(run.graphs[2]), withLine = markerPlaces(run.graphs[3]);
        ASSERT_EQ(byGroup.size(), 3u);
        ASSERT_EQ(alone.size(), 3u);
        ASSERT_EQ(withLine.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(byGroup[k].x, alone[k].x, 0.01) << program;
            EXPECT_NEAR(byGroup[k].y, alone[k].y, 0.01) << program;
        }
        // The BY line takes its own room: the highest point stands lower than without it.
        EXPECT_GT(withLine[1].y, alone[1].y + 5) << program;
    }
}

}  // namespace

// ---------------------------------------------------------------- every map column drawn

// A figure as text: each op's kind, part, place and look, so that two figures that differ in
// anything drawn differ here.
std::string figureText(const Graph& g) {
    std::string out;
    const auto num = [](double v) { return std::to_string(std::lround(v * 4)); };
    for (const Op& op : g.ops) {
        out += std::to_string(op.kind) + " " + op.part + " " + op.text;
        for (const draw::Point& p : op.points) out += " " + num(p.x) + "," + num(p.y);
        out += " p" + std::to_string(op.paint.fill) + std::to_string(op.paint.fillColour) + "/" + num(op.paint.fillAlpha) + "/" +
               std::to_string(op.paint.stroke) + std::to_string(op.paint.strokeColour) + "/" + num(op.paint.strokeWidth) + "/" +
               num(op.paint.strokeAlpha) + op.paint.dash;
        if (op.kind == Op::Marker)
            out += " m" + op.marker->symbol + std::to_string(op.marker->color) + "/" + std::to_string(op.marker->fill) + "/" +
                   num(op.marker->size) + "/" + num(op.marker->opacity) + "/" + num(op.marker->alpha) + "/" + num(op.marker->fillAlpha);
        if (op.kind == Op::Text)
            out += " t" + num(op.textStyle.size) + std::to_string(op.textStyle.colour) + op.textStyle.family +
                   std::to_string(op.textStyle.bold) + std::to_string(op.textStyle.italic);
        out += "\n";
    }
    return out;
}

// Each column and keyword of a discrete attribute map, given for the values of the data, changes
// the picture of every plot it reaches (in both procedures), or a note names what is not drawn.
TEST(AttrMapsWhole, EveryMapColumnChangesThePictureOfThePlotsItReaches) {
    struct Column {
        const char* header;  // the column, or a keyword
        const char* alpha;   // its value on Alpha's row
        const char* plot;    // a plot it reaches
    };
    const Column columns[] = {
        {"MarkerColor", "red", "scatter x=X y=Y / group=G attrid=m name='s';"},
        {"MarkerSymbol", "trianglefilled", "scatter x=X y=Y / group=G attrid=m name='s';"},
        {"MarkerSize", "15", "scatter x=X y=Y / group=G attrid=m name='s';"},
        {"MarkerTransparency", "0.7", "scatter x=X y=Y / group=G attrid=m name='s';"},
        {"LineColor", "red", "series x=X y=Y / group=G attrid=m name='s';"},
        {"LineThickness", "5", "series x=X y=Y / group=G attrid=m name='s';"},
        {"LinePattern", "dash", "series x=X y=Y / group=G attrid=m name='s';"},
        {"FillColor", "yellow", "vbarparm category=X response=Y / group=G attrid=m name='s';"},
        {"FillColor", "yellow", "bubble x=X y=Y size=S / group=G attrid=m name='s';"},
        {"FillTransparency", "0.7", "vbarparm category=X response=Y / group=G attrid=m name='s';"},
        {"TextColor", "red", "text x=X y=Y text=G / group=G attrid=m name='s';"},
        {"TextWeight", "bold", "text x=X y=Y text=G / group=G attrid=m name='s';"},
        {"TextStyle", "italic", "text x=X y=Y text=G / group=G attrid=m name='s';"},
        {"TextFamily", "DejaVu Serif", "text x=X y=Y text=G / group=G attrid=m name='s';"},
        {"Show", "ATTRMAP", "scatter x=X y=Y / group=G attrid=m name='s';"},
        {"NoCase", "true", "scatter x=X y=Y / group=G attrid=m name='s';"},
    };
    for (const Column& c : columns)
        for (const char* proc : {"proc qvplot data=grp dattrmap=map;", "proc qvpanel data=grp dattrmap=map; panelby Q;"}) {
            // NoCase is seen on a value written in another case; Show on a value without data.
            // Both maps give a look of another column, so that a value matched shows.
            const std::string alpha = std::string(c.header) == "NoCase" ? "ALPHA" : "Alpha";
            const std::string base = std::string(c.header) == "MarkerColor" ? "MarkerSymbol" : "MarkerColor";
            const std::string look = base == "MarkerColor" ? "green" : "star";
            const std::string with = "ID,Value," + base + "," + c.header + "\nm," + alpha + "," + look + "," + c.alpha +
                                     "\nm,Beta,,\nm,Zulu,,\n";
            const std::string without = "ID,Value," + base + "\nm," + alpha + "," + look + "\nm,Beta,\nm,Zulu,\n";
            const std::string program = std::string(proc) + " " + c.plot + " keylegend 's'; run;";
            const Outcome a = runProgram(program, {{"grp", kGroups}, {"map", with}});
            const Outcome b = runProgram(program, {{"grp", kGroups}, {"map", without}});
            ASSERT_EQ(a.graphs.size(), 1u);
            ASSERT_EQ(b.graphs.size(), 1u);
            EXPECT_NE(figureText(a.graphs[0]), figureText(b.graphs[0])) << c.header << "\n" << program;
            EXPECT_EQ(a.log.find("990/60"), std::string::npos) << a.log;
        }
}

// The Other and Missing entries give their looks to the values they stand for: Missing to the
// missing value, Other to every value no entry lists (the missing one too, without its entry).
TEST(AttrMapsWhole, OtherAndMissingEntriesChangeThePicture) {
    const char kWithMissing[] = "P,G,X,Y\np1,Alpha,1,1\np2,Alpha,2,2\np1,,1,2\np2,,2,3\np1,Gamma,1,3\np2,Gamma,2,4\n";
    struct Case {
        const char* keyword;
        int red;
    };
    for (const auto [keyword, red] : {Case{"_OTHER_", 4}, Case{"_MISSING_", 2}, Case{"_other_", 4}, Case{"_missing_", 2}})
        for (const char* proc : {"proc qvplot data=grp dattrmap=map;", "proc qvpanel data=grp dattrmap=map; panelby P;"}) {
            const std::string with = std::string("ID,Value,MarkerColor\nm,Alpha,green\nm,") + keyword + ",red\n";
            const std::string without = "ID,Value,MarkerColor\nm,Alpha,green\n";
            const std::string program = std::string(proc) + " scatter x=X y=Y / group=G attrid=m name='s'; keylegend 's'; run;";
            const Outcome a = runProgram(program, {{"grp", kWithMissing}, {"map", with}});
            const Outcome b = runProgram(program, {{"grp", kWithMissing}, {"map", without}});
            ASSERT_EQ(a.graphs.size(), 1u);
            ASSERT_EQ(b.graphs.size(), 1u);
            EXPECT_EQ(markerColours(a.graphs[0])[kRed], red) << keyword << "\n" << program;
            EXPECT_EQ(markerColours(b.graphs[0])[kRed], 0) << keyword << "\n" << program;
        }
}

// Each text attribute of an annotation text row changes the picture, in both procedures, and no
// note names it as not drawn.
TEST(TextsAsAsked, EveryAnnotationTextAttributeChangesThePicture) {
    struct Column {
        const char* header;
        const char* value;
    };
    for (const Column c : {Column{"textsize", "16"}, Column{"textweight", "bold"}, Column{"textstyle", "italic"},
                           Column{"textfont", "DejaVu Serif"}, Column{"textcolor", "red"}})
        for (const char* proc : {"proc qvplot data=xy qvanno=anno; scatter x=X y=Y; run;",
                                 "proc qvpanel data=xy qvanno=anno; panelby X / columns=2; scatter x=X y=Y; run;"}) {
            const std::string with = std::string("function,x1,y1,x1space,y1space,label,") + c.header +
                                     "\ntext,30,50,wallpercent,wallpercent,Noted," + c.value + "\n";
            const std::string without = "function,x1,y1,x1space,y1space,label\ntext,30,50,wallpercent,wallpercent,Noted\n";
            const Outcome a = runProgram(proc, {{"xy", kXY}, {"anno", with}});
            const Outcome b = runProgram(proc, {{"xy", kXY}, {"anno", without}});
            ASSERT_FALSE(a.graphs.empty());
            ASSERT_FALSE(b.graphs.empty());
            EXPECT_NE(figureText(a.graphs[0]), figureText(b.graphs[0])) << c.header << "\n" << proc;
            EXPECT_EQ(a.log.find("990/60"), std::string::npos) << a.log;
        }
}

// ---------------------------------------------------------------- every text attribute

// Every attribute list of a text of every statement, each member on its own (colour, size,
// weight, style, family), in both procedures: the texts it reaches take that look in the
// figure, or a NOTE 990/60 names the option as not drawn (and where they take it, none does).
namespace text_attrs {

// O counted W times: 100 lies far beyond the box of the others, an outlier a box plot labels.
const char kData[] =
    "P,X,Y,G,T,C,H,L,B,Z,O,W\n"
    "all,10,1,a,ta,p,2,0.5,k1,5,1,10\n"
    "all,20,3,a,tb,q,4,2,k1,8,2,10\n"
    "all,30,2,b,tc,p,3,1,k2,6,3,10\n"
    "all,40,4,b,td,q,5,3,k2,9,100,1\n";

// A text drawn, with the part it belongs to.
struct Text {
    std::string part, text;
    draw::TextStyle look;
};

// The steps of a program, each with the texts of its one graph and its log.
struct Step {
    std::vector<Text> texts;
    std::string log;
};

std::vector<Step> runSteps(const std::string& program) {
    static int runs = 0;
    const fs::path folder = fs::temp_directory_path() / ("text_attrs_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
    fs::remove_all(folder);
    fs::create_directories(folder / "data");
    std::ofstream(folder / "data" / "tx.csv") << kData;
    std::vector<std::vector<Text>> figures;
    draw::setFigureObserver([&](const draw::Figure& f) {
        std::vector<Text> texts;
        for (const Op& op : f.ops)
            if (op.kind == Op::Markers)
                draw::forEachMarkerLabel(f, op.layer, [&](const draw::Point&, const Op& label) {
                    texts.push_back({op.part, label.text, label.textStyle});
                });
        for (const Op& op : f.ops)
            if (op.kind == Op::Text) texts.push_back({op.part, op.text, op.textStyle});
        figures.push_back(std::move(texts));
    });
    minihost::output::registerOutputClasses();
    std::vector<Step> steps;
    {
        minihost::Runner runner;
        runner.registerModule("QVPLOT", &qvplot::mcn_main);
        runner.registerModule("QVPANEL", &qvpanel::mcn_main);
        runner.setData(folder / "data");
        runner.setClock("2024-05-01T10:00:00");
        runner.setOut(folder / "out");
        EXPECT_TRUE(runner.setPictures("png", 96));
        for (const auto& s : runner.run(program).steps) {
            EXPECT_EQ(s.returnCode, 0) << s.log;
            steps.push_back({{}, s.log});
        }
    }
    draw::setFigureObserver(nullptr);
    EXPECT_EQ(figures.size(), steps.size()) << program;
    for (std::size_t i = 0; i < steps.size() && i < figures.size(); ++i) steps[i].texts = std::move(figures[i]);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return steps;
}

// One attribute list of a statement: the statements of a step with "{}" where the list goes,
// and the texts it reaches (those of a part beginning `part`, writing `text` where given).
struct Case {
    const char* option;  // as the note names it ("LABELATTRS=")
    const char* statements;
    const char* part;
    const char* text;
};

// One member of the list and what a text drawn with it shows.
struct Member {
    const char* written;
    std::function<bool(const draw::TextStyle&)> shown;
};

const std::vector<Member>& members() {
    static const std::vector<Member> kMembers = {
        {"(color=red)", [](const draw::TextStyle& s) { return s.colour == kRed; }},
        {"(size=14pt)", [](const draw::TextStyle& s) { return std::abs(s.size - 14.0 * 96 / 72) <= 0.5; }},
        {"(weight=bold)", [](const draw::TextStyle& s) { return s.bold; }},
        {"(style=italic)", [](const draw::TextStyle& s) { return s.italic; }},
        {"(family='DejaVu Serif')", [](const draw::TextStyle& s) { return s.family == draw::fontFace("DejaVu Serif"); }},
    };
    return kMembers;
}

std::string with(const std::string& statements, const std::string& list) {
    std::string out = statements;
    const std::size_t at = out.find("{}");
    if (at != std::string::npos) out.replace(at, 2, list);
    return out;
}

// Whether the step's log notes the option as not drawn.
bool noted(const std::string& log, const std::string& option) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find("990/60") != std::string::npos && line.find(option) != std::string::npos) return true;
    return false;
}

// The cases whose texts take no look from the list, each with why: a note naming the list is
// true there. A note for any other case is a fault.
const char* cannotBeDrawn(const Case& c) {
    struct Known {
        const char* option;
        const char* statement;  // the start of the case's statements
        const char* why;
    };
    // None: every text a case reaches is drawn (box plots label their outliers, counts stand
    // over bins drawn as percentages, a block in the plot area shows its label).
    static const std::vector<Known> kKnown;
    for (const Known& k : kKnown)
        if (std::string(c.option) == k.option && std::string(c.statements).rfind(k.statement, 0) == 0) return k.why;
    return nullptr;
}

// Runs the cases of one procedure (`head`: the PROC statement and what every step has before
// the statements): the faults found, and what was noted.
void check(const std::string& head, const std::vector<Case>& cases, std::vector<std::string>& faults,
           std::vector<std::string>& notes) {
    for (const Case& c : cases) {
        std::string program;
        for (const Member& m : members()) program += head + " " + with(c.statements, m.written) + " run;\n";
        const std::string what = head + " " + c.statements;
        const std::vector<Step> steps = runSteps(program);
        if (steps.size() != members().size()) {
            faults.push_back(what + ": " + std::to_string(steps.size()) + " steps ran");
            continue;
        }
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Member& m = members()[i];
            std::vector<const Text*> reached;
            for (const Text& t : steps[i].texts)
                if (t.part.rfind(c.part, 0) == 0 && (!*c.text || t.text == c.text)) reached.push_back(&t);
            const bool shown = !reached.empty() && std::all_of(reached.begin(), reached.end(), [&](const Text* t) { return m.shown(t->look); });
            const bool note = noted(steps[i].log, c.option);
            const std::string name = what + " [" + c.option + m.written + "]";
            if (reached.empty() && !note) faults.push_back(name + ": no text of part '" + c.part + "' writes '" + c.text + "'");
            else if (!shown && !note) faults.push_back(name + ": the text does not take the look, and no note says so");
            else if (shown && note) faults.push_back(name + ": drawn as asked, yet noted as not drawn");
            else if (note && !cannotBeDrawn(c)) faults.push_back(name + ": noted as not drawn, and not a case that cannot be drawn");
            else if (note) notes.push_back(name + "  (" + cannotBeDrawn(c) + ")");
        }
    }
}

// The statements both procedures share, with what their texts are.
const std::vector<Case> kShared = {
    {"DATALABELATTRS=", "scatter x=X y=Y / datalabel=T datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "series x=X y=Y / datalabel=T datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "step x=X y=Y / datalabel=T datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "needle x=X y=Y / datalabel=T datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "bubble x=X y=Y size=Z / datalabel=T datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "vbar C / response=Y datalabel datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "hbar C / response=Y datalabel datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "vbarparm category=C response=Y / datalabel datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "vline C / response=Y datalabel datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "dot C / response=Y datalabel datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "vbox O / freq=W datalabel=T datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "vbox O / freq=W datalabel datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "histogram Y / datalabel=count datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "histogram Y / datalabel=auto datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "histogram Y / scale=count datalabel=count datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "histogram Y / scale=count datalabel=percent datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "histogram Y / datalabel=proportion datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "hbarparm category=C response=Y / datalabel datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "vbarbasic C / response=Y datalabel datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "hbarbasic C / response=Y datalabel datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "vbar C / response=Y group=G groupdisplay=stack datalabel datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "hline C / response=Y datalabel datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "hbox O / freq=W datalabel=T datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "reg x=X y=Y / datalabel=T datalabelattrs={};", "plot", ""},
    {"DATALABELATTRS=", "vector x=X y=Y / datalabel=T datalabelattrs={};", "plot", ""},
    {"SEGLABELATTRS=", "vbar C / response=Y group=G groupdisplay=stack seglabel seglabelattrs={};", "plot", ""},
    {"SEGLABELATTRS=", "hbarparm category=C response=Y / group=G seglabel seglabelattrs={};", "plot", ""},
    {"SEGLABELATTRS=", "hbar C / response=Y group=G seglabel seglabelattrs={};", "plot", ""},
    {"SEGLABELATTRS=", "vbarparm category=C response=Y / group=G seglabel seglabelattrs={};", "plot", ""},
    {"SEGLABELATTRS=", "vbarbasic C / response=Y group=G seglabel seglabelattrs={};", "plot", ""},
    {"SEGLABELATTRS=", "hbarbasic C / response=Y group=G seglabel seglabelattrs={};", "plot", ""},
    {"CURVELABELATTRS=", "series x=X y=Y / curvelabel='Curve' curvelabelattrs={};", "plot", "Curve"},
    {"CURVELABELATTRS=", "step x=X y=Y / curvelabel='Curve' curvelabelattrs={};", "plot", "Curve"},
    {"CURVELABELATTRS=", "spline x=X y=Y / curvelabel='Curve' curvelabelattrs={};", "plot", "Curve"},
    {"CURVELABELATTRS=", "reg x=X y=Y / curvelabel='Curve' curvelabelattrs={};", "plot", "Curve"},
    {"CURVELABELATTRS=", "pbspline x=X y=Y / curvelabel='Curve' curvelabelattrs={};", "plot", "Curve"},
    {"CURVELABELATTRS=", "band x=X upper=H lower=L / curvelabelupper='Curve' curvelabelattrs={};", "plot", "Curve"},
    {"CURVELABELATTRS=", "band x=X upper=H lower=L / curvelabellower='Curve' curvelabelattrs={};", "plot", "Curve"},
    {"CURVELABELATTRS=", "loess x=X y=Y / curvelabel='Curve' curvelabelattrs={};", "plot", "Curve"},
    {"CURVELABELATTRS=", "hline C / response=Y curvelabel='Curve' curvelabelattrs={};", "plot", "Curve"},
    {"CURVELABELATTRS=", "series x=X y=Y / group=G curvelabel='Curve' curvelabelattrs={};", "plot", "Curve"},
    {"CURVELABELATTRS=", "vline C / response=Y curvelabel='Curve' curvelabelattrs={};", "plot", "Curve"},
    {"CURVELABELATTRS=", "density Y / curvelabel='Curve' curvelabelattrs={};", "plot", "Curve"},
    {"CURVELABELATTRS=", "scatter x=X y=Y; lineparm x=0 y=0 slope=0.1 / curvelabel='Curve' curvelabelattrs={};", "plot", "Curve"},
    {"TEXTATTRS=", "text x=X y=Y text=T / textattrs={};", "plot", ""},
};

const std::vector<Case> kPlotOwn = {
    {"CURVELABELATTRS=", "series x=X y=Y / curvelabel='Curve' curvelabelloc=outside curvelabelattrs={};", "plot", "Curve"},
    {"DATALABELATTRS=", "waterfall category=C response=Y / datalabel datalabelattrs={};", "plot", ""},
    {"TEXTATTRS=", "scatter x=X y=Y; inset 'Inside' / textattrs={};", "inset", "Inside"},
    {"TITLEATTRS=", "scatter x=X y=Y; inset 'Inside' / title='Box' titleattrs={};", "inset", "Box"},
    {"LABELATTRS=", "scatter x=X y=Y; xaxis label='Across' labelattrs={};", "axis", "Across"},
    {"VALUEATTRS=", "scatter x=X y=Y; xaxis valueattrs={};", "axis", "20"},
    {"LABELATTRS=", "scatter x=X y=Y; yaxis label='Upward' labelattrs={};", "axis", "Upward"},
    {"VALUEATTRS=", "scatter x=X y=Y; yaxis valueattrs={};", "axis", "2"},
    {"LABELATTRS=", "scatter x=X y=Y / x2axis; x2axis label='Above' labelattrs={};", "axis", "Above"},
    {"LABELATTRS=", "scatter x=X y=Y; xaxistable T / label='Tab' labelattrs={};", "axis table", "Tab"},
    {"VALUEATTRS=", "scatter x=X y=Y; xaxistable T / valueattrs={};", "", "ta"},
    {"TITLEATTRS=", "scatter x=X y=Y; xaxistable T / title='Head' titleattrs={};", "axis table", "Head"},
    {"LABELATTRS=", "scatter x=Y y=C; yaxistable T / label='Tab' labelattrs={};", "axis table", "Tab"},
    {"VALUEATTRS=", "scatter x=Y y=C; yaxistable T / valueattrs={};", "", "ta"},
    {"TITLEATTRS=", "scatter x=Y y=C; yaxistable T / title='Head' titleattrs={};", "axis table", "Head"},
};

const std::vector<Case> kPanelOwn = {
    {"TEXTATTRS=", "scatter x=X y=Y; inset T / textattrs={};", "inset", ""},
    {"TITLEATTRS=", "scatter x=X y=Y; inset T / title='Box' titleattrs={};", "inset", "Box"},
    {"LABELATTRS=", "scatter x=X y=Y; colaxis label='Across' labelattrs={};", "axis", "Across"},
    {"VALUEATTRS=", "scatter x=X y=Y; colaxis valueattrs={};", "axis", "20"},
    {"LABELATTRS=", "scatter x=X y=Y; rowaxis label='Upward' labelattrs={};", "axis", "Upward"},
    {"VALUEATTRS=", "scatter x=X y=Y; rowaxis valueattrs={};", "axis", "2"},
    {"LABELATTRS=", "scatter x=X y=Y; colaxistable T / label='Tab' labelattrs={};", "axis table", "Tab"},
    {"VALUEATTRS=", "scatter x=X y=Y; colaxistable T / valueattrs={};", "", "ta"},
    {"TITLEATTRS=", "scatter x=X y=Y; colaxistable T / title='Head' titleattrs={};", "axis table", "Head"},
    {"LABELATTRS=", "scatter x=Y y=C; rowaxistable T / label='Tab' labelattrs={};", "axis table", "Tab"},
    {"VALUEATTRS=", "scatter x=Y y=C; rowaxistable T / valueattrs={};", "", "ta"},
    {"TITLEATTRS=", "scatter x=Y y=C; rowaxistable T / title='Head' titleattrs={};", "axis table", "Head"},
};

// The labels of reference, drop and high-low lines, polygons and blocks, the values of blocks,
// and the texts of legends and legend items, in both procedures: each list is drawn, none noted.
const std::vector<Case> kLabelsAndLegends = {
    {"LABELATTRS=", "highlow x=X high=H low=L / highlabel=T labelattrs={};", "plot", ""},
    {"LABELATTRS=", "highlow y=X high=H low=L / type=bar lowlabel=T labelattrs={};", "plot", ""},
    {"LABELATTRS=", "scatter x=X y=Y; refline 2 / axis=y label='Ref' labelattrs={};", "", "Ref"},
    {"LABELATTRS=", "scatter x=X y=Y; refline 25 / axis=x label='Ref' labelattrs={};", "", "Ref"},
    {"LABELATTRS=", "scatter x=X y=Y; dropline x=20 y=3 / label='Drop' labelattrs={};", "", "Drop"},
    {"LABELATTRS=", "scatter x=X y=Y; dropline x=20 y=3 / dropto=y label='Drop' labelattrs={};", "", "Drop"},
    {"VALUEATTRS=", "block x=X block=B / valueattrs={}; scatter x=X y=Y;", "", "k1"},
    {"LABELATTRS=", "block x=X block=B / label labelattrs={}; scatter x=X y=Y;", "", "B"},
    {"LABELATTRS=", "block x=X block=B / label='Phase' labelpos=right labelattrs={}; scatter x=X y=Y;", "", "Phase"},
    {"LABELATTRS=", "polygon x=X y=Y id=G / label labelattrs={};", "plot", ""},
    {"TITLEATTRS=", "scatter x=X y=Y / group=G name='s'; keylegend 's' / title='Groups' titleattrs={};", "legend", "Groups"},
    {"VALUEATTRS=", "scatter x=X y=Y / group=G name='s'; keylegend 's' / valueattrs={};", "legend", "a"},
    {"TITLEATTRS=", "scatter x=X y=Y / colorresponse=Y name='s'; gradlegend 's' / title='Ramp' titleattrs={};", "legend", "Ramp"},
    {"LABELATTRS=", "scatter x=X y=Y; legenditem type=marker name='m' / label='Item' labelattrs={}; keylegend 'm';", "legend", "Item"},
    {"TEXTATTRS=", "scatter x=X y=Y; legenditem type=text name='m' / text='Q' label='Item' textattrs={}; keylegend 'm';", "legend", "Q"},
};

const std::vector<Case> kPlotLabelsAndLegends = {
    {"VALUEATTRS=", "block x=X block=B / position=top valueattrs={}; scatter x=X y=Y;", "", "k1"},
    {"LABELATTRS=", "block x=X block=B / position=top labelattrs={}; scatter x=X y=Y;", "", "B"},
    {"LABELATTRS=", "polygon x=X y=Y id=G / label labelloc=outside labelpos=ymax labelattrs={};", "plot", ""},
    {"VALUEATTRS=", "scatter x=X y=Y / group=G name='s'; keylegend 's' / location=inside valueattrs={};", "legend", "a"},
    {"TITLEATTRS=", "scatter x=X y=Y / group=G name='s'; discretelegend 's' / title='Groups' titleattrs={};", "legend", "Groups"},
    {"VALUEATTRS=", "scatter x=X y=Y / group=G name='s'; discretelegend 's' / valueattrs={};", "legend", "a"},
};

}  // namespace text_attrs

TEST(TextsAsAsked, LabelsOfLinesPolygonsBlocksAndLegendTextsAreDrawnAsAsked) {
    using namespace text_attrs;
    std::vector<std::string> faults, notes;
    std::vector<Case> plot = kLabelsAndLegends;
    plot.insert(plot.end(), kPlotLabelsAndLegends.begin(), kPlotLabelsAndLegends.end());
    check("proc qvplot data=tx;", plot, faults, notes);
    check("proc qvpanel data=tx; panelby P;", kLabelsAndLegends, faults, notes);
    for (const std::string& n : notes) ADD_FAILURE() << "noted as not drawn: " << n;
    for (const std::string& f : faults) ADD_FAILURE() << f;
}

TEST(TextsAsAsked, EveryTextAttributeOfEveryStatementIsDrawnOrNoted) {
    using namespace text_attrs;
    std::vector<std::string> faults, notes;
    std::vector<Case> plot = kShared, panel = kShared;
    plot.insert(plot.end(), kPlotOwn.begin(), kPlotOwn.end());
    panel.insert(panel.end(), kPanelOwn.begin(), kPanelOwn.end());
    check("proc qvplot data=tx;", plot, faults, notes);
    check("proc qvpanel data=tx; panelby P;", panel, faults, notes);
    // The panel's headers: the PANELBY statement's own list.
    check("proc qvpanel data=tx;", {{"HEADERATTRS=", "panelby P / headerattrs={}; scatter x=X y=Y;", "header", "P = all"}}, faults, notes);
    for (const std::string& n : notes) std::printf("noted as not drawn: %s\n", n.c_str());
    for (const std::string& f : faults) ADD_FAILURE() << f;
}

// Texts grown by their attribute lists still stand whole: a legend's room, a block's row and the
// labels of lines are measured with the texts' own looks, at 14pt and at 24pt, so every text
// lies inside the picture, none overprints another, and a legend's texts keep clear of the axes.
TEST(TextsAsAsked, LargerTextsStillStandWhole) {
    const std::string data =
        "X,Y,G,T,H,L,B\n10,1,a,tall,2,0.5,k1\n20,3,a,tb,4,2,k1\n30,2,b,tc,3,1,k2\n40,4,b,wider text,5,3,k2\n";
    const char* const statements[] = {
        "proc qvplot data=d; scatter x=X y=Y / group=T name='s'; keylegend 's' / title='Groups' valueattrs=(size={}) titleattrs=(size={});",
        "proc qvplot data=d; scatter x=X y=Y / group=T name='s'; keylegend 's' / position=right down=4 valueattrs=(size={});",
        "proc qvplot data=d; scatter x=X y=Y / group=T name='s'; keylegend 's' / position=right down=2 title='Groups' titleattrs=(size={}) valueattrs=(size={});",
        "proc qvplot data=d; scatter x=X y=Y / colorresponse=Y name='s'; gradlegend 's' / title='Ramp' titleattrs=(size={});",
        "proc qvplot data=d; scatter x=X y=Y; legenditem type=text name='m' / text='Q' label='Item' textattrs=(size={}) labelattrs=(size={}); keylegend 'm';",
        "proc qvpanel data=d; panelby G; scatter x=X y=Y / group=T name='s'; keylegend 's' / title='Groups' valueattrs=(size={}) titleattrs=(size={});",
        "proc qvplot data=d; block x=X block=B / position=top valueattrs=(size={}) labelattrs=(size={}); scatter x=X y=Y;",
        "proc qvplot data=d; highlow x=X high=H low=L / highlabel=G lowlabel=G labelattrs=(size={});",
    };
    for (const char* size : {"14pt", "24pt"})
        for (const char* s : statements) {
            std::string program = s;
            for (std::size_t at; (at = program.find("{}")) != std::string::npos;) program.replace(at, 2, size);
            program += " run;";
            const Outcome run = runProgram(program, {{"d", data}});
            ASSERT_EQ(run.graphs.size(), 1u) << program;
            const Graph& g = run.graphs[0];
            EXPECT_EQ(run.log.find("990/60"), std::string::npos) << program << "\n" << run.log;
            for (const std::string& f : g.textFaults) ADD_FAILURE() << program << ": " << f;
            std::vector<draw::TextBox> legend, axes;
            for (const Op& op : g.ops) {
                if (op.kind != Op::Text || op.points.empty()) continue;
                const draw::TextBox b = draw::textBox(op.points[0].x, op.points[0].y, op.text, op.textStyle);
                EXPECT_TRUE(b.x >= -0.5 && b.y >= -0.5 && b.x + b.w <= g.width + 0.5 && b.y + b.h <= g.height + 0.5)
                    << program << ": '" << op.text << "' reaches beyond the picture";
                if (op.part == "legend") legend.push_back(b);
                if (op.part.rfind("axis", 0) == 0) axes.push_back(b);
            }
            for (const draw::TextBox& l : legend)
                for (const draw::TextBox& a : axes) EXPECT_FALSE(l.overlaps(a)) << program << ": a legend text over an axis text";
        }
}

// The labels a box plot, a histogram and a block in the plot area ask for, end to end in both
// procedures: the outliers of box plots labelled with the DATALABEL= variable of their own rows
// (the analysed value without a variable), bins drawn in percent labelled with their counts
// (and the other label types on other scales), a block's label in the plot area; each in the
// look asked, whole and clear of the other labels, and none noted as not drawn.
namespace labels_asked {

// Box p: 1 to 5 and 40 (40 lies beyond its whiskers); box q: 10 to 13 and -20. X counts 3, 2
// and 1 values in bins of width 1 from 1 (50, 33.3 and 16.7 percent of six).
const char kData[] =
    "P,C,Y,T,X,B\n"
    "all,p,1,a1,1,k1\nall,p,2,a2,1,k1\nall,p,3,a3,1,k1\nall,p,4,a4,2,k2\nall,p,5,a5,2,k2\nall,p,40,far,3,k2\n"
    "all,q,10,b1,1,k1\nall,q,11,b2,1,k1\nall,q,12,b3,1,k1\nall,q,13,b4,2,k2\nall,q,-20,low,2,k2\n";
// Six values of H for the histograms: 1 1 1 2 2 3.
const char kBins[] = "P,H\nall,1\nall,1\nall,1\nall,2\nall,2\nall,3\n";
// A box of 1 to 8 with 16 beyond its whiskers (within three box heights: not far out) and 40
// far out.
const char kNearAndFar[] =
    "P,C,Y,T\nall,p,1,v1\nall,p,2,v2\nall,p,3,v3\nall,p,4,v4\nall,p,5,v5\nall,p,6,v6\nall,p,7,v7\nall,p,8,v8\n"
    "all,p,16,near\nall,p,40,far\n";

struct LabelCase {
    const char* statements;
    const char* data;                 // "d" or "h"
    std::vector<std::string> labels;  // the labels of the data drawn, in any order
    bool red = false;                 // drawn in red at 12pt (16 px)
};

const std::vector<LabelCase> kCases = {
    {"vbox Y / category=C datalabel=T;", "d", {"far", "low"}},
    {"vbox Y / category=C datalabel;", "d", {"-20", "40"}},
    {"hbox Y / category=C datalabel=T datalabelattrs=(color=red size=12pt);", "d", {"far", "low"}, true},
    {"vbox Y / category=C datalabel=T datalabelattrs=(color=red size=12pt);", "d", {"far", "low"}, true},
    {"vbox Y / category=C;", "d", {}},
    {"vbox Y / category=C datalabel=T nooutliers;", "d", {}},
    {"histogram H / binstart=1 binwidth=1 datalabel=count;", "h", {"1", "2", "3"}},
    {"histogram H / binstart=1 binwidth=1 datalabel=count datalabelattrs=(color=red size=12pt);", "h", {"1", "2", "3"}, true},
    {"histogram H / binstart=1 binwidth=1 scale=count datalabel=proportion;", "h", {"0.5", "0.3333", "0.1667"}},
    {"histogram H / binstart=1 binwidth=1 scale=proportion datalabel=count;", "h", {"1", "2", "3"}},
    {"histogram H / binstart=1 binwidth=1 scale=count datalabel=count;", "h", {"1", "2", "3"}},
    {"histogram H / binstart=1 binwidth=1 datalabel=none;", "h", {}},
    // LABELFAR keeps the labels to the far-out points.
    {"vbox Y / category=C datalabel=T;", "n", {"far", "near"}},
    {"vbox Y / category=C datalabel=T labelfar;", "n", {"far"}},
    {"hbox Y / category=C datalabel labelfar;", "n", {"40"}},
};

TEST(LabelsAsAsked, OutliersBinsInAnotherScaleAndTheirLooksInBothProcedures) {
    for (const char* head : {"proc qvplot data=", "proc qvpanel data="})
        for (const LabelCase& c : kCases) {
            const bool panel = std::string(head).find("qvpanel") != std::string::npos;
            const std::string program = std::string(head) + c.data + ";" + (panel ? " panelby P;" : "") + " " + c.statements + " run;";
            const Outcome run = runProgram(program, {{"d", kData}, {"h", kBins}, {"n", kNearAndFar}});
            ASSERT_EQ(run.graphs.size(), 1u) << program << "\n" << run.log;
            const Graph& g = run.graphs[0];
            EXPECT_EQ(run.log.find("990/60"), std::string::npos) << program << "\n" << run.log;
            for (const std::string& f : g.textFaults) ADD_FAILURE() << program << ": " << f;
            std::vector<std::string> drawn;
            std::vector<draw::TextBox> boxes;
            for (const Op& op : g.ops) {
                if (op.kind != Op::Text || !op.textStyle.label || op.points.empty()) continue;
                drawn.push_back(op.text);
                const draw::TextBox b = draw::textBox(op.points[0].x, op.points[0].y, op.text, op.textStyle);
                for (const draw::TextBox& other : boxes) EXPECT_FALSE(b.overlaps(other)) << program << ": '" << op.text << "' over another label";
                boxes.push_back(b);
                EXPECT_TRUE(b.x >= -0.5 && b.y >= -0.5 && b.x + b.w <= g.width + 0.5 && b.y + b.h <= g.height + 0.5) << program << ": '" << op.text << "'";
                if (c.red) {
                    EXPECT_EQ(op.textStyle.colour, kRed) << program << ": '" << op.text << "'";
                    EXPECT_NEAR(op.textStyle.size, 16, 0.5) << program << ": '" << op.text << "'";
                }
            }
            std::vector<std::string> want = c.labels;
            std::sort(want.begin(), want.end());
            std::sort(drawn.begin(), drawn.end());
            EXPECT_EQ(drawn, want) << program << "\n" << run.log;
        }
}

// A block in the plot area draws its label (label=, else its variable's name) in the corner of
// the plot area at the start of the x axis, or its end with labelPosition=right, in the look
// LABELATTRS= gives; NOLABEL (and no LABEL) draws none.
TEST(LabelsAsAsked, ABlockInThePlotAreaDrawsItsLabelInACorner) {
    struct BlockCase {
        const char* options;
        const char* label;  // "" none
        bool atRight;
    };
    const BlockCase cases[] = {
        {"label", "B", false},
        {"label='Phase' labelattrs=(color=red weight=bold)", "Phase", false},
        {"label='Phase' labelpos=right", "Phase", true},
        {"", "", false},
        {"nolabel", "", false},
    };
    for (const char* head : {"proc qvplot data=d;", "proc qvpanel data=d; panelby P;"})
        for (const BlockCase& c : cases) {
            const std::string program = std::string(head) + " block x=Y block=B / " + c.options + "; scatter x=Y y=X; run;";
            const Outcome run = runProgram(program, {{"d", kData}});
            ASSERT_EQ(run.graphs.size(), 1u) << program << "\n" << run.log;
            const Graph& g = run.graphs[0];
            EXPECT_EQ(run.log.find("990/60"), std::string::npos) << program << "\n" << run.log;
            for (const std::string& f : g.textFaults) ADD_FAILURE() << program << ": " << f;
            std::vector<const Op*> found;
            for (const Op& op : g.ops)
                if (op.kind == Op::Text && plotPart(op) && (op.text == "B" || op.text == "Phase")) found.push_back(&op);
            if (!*c.label) {
                EXPECT_TRUE(found.empty()) << program;
                continue;
            }
            ASSERT_EQ(found.size(), 1u) << program << "\n" << run.log;
            const Op& t = *found[0];
            EXPECT_EQ(t.text, c.label) << program;
            const draw::TextBox b = draw::textBox(t.points[0].x, t.points[0].y, t.text, t.textStyle);
            EXPECT_EQ(b.x + b.w / 2 > g.width / 2, c.atRight) << program << ": '" << t.text << "' at " << b.x;
            if (std::string(c.options).find("red") != std::string::npos) {
                EXPECT_EQ(t.textStyle.colour, kRed) << program;
                EXPECT_TRUE(t.textStyle.bold) << program;
            }
            // Clear of the block values drawn at the top of the bands.
            for (const Op& op : g.ops)
                if (op.kind == Op::Text && &op != &t && (op.text == "k1" || op.text == "k2"))
                    EXPECT_FALSE(b.overlaps(draw::textBox(op.points[0].x, op.points[0].y, op.text, op.textStyle))) << program;
        }
}

}  // namespace labels_asked
