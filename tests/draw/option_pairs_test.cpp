// Every option of both procedures drawn or named: for each statement of a procedure's grammar
// and each option form the grammar gives it (its sub-options one by one), a step with the option
// beside a step without. Where the two templates differ, the pictures differ, or a note of the
// step names the option as written (990/60, or the statement left out with 990/61); where the
// pictures differ, no note names the option as not drawn. Where the option is drawn, the figure
// shows what the option means (a property of its family: axis values and ticks, label
// placement, grid, legend layout, text looks, fills and outlines, formats ...): an option drawn
// as something else fails as one not drawn does. The options that are noted, those whose meaning
// says too little to judge, and the known faults are listed on the test's output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "description.h"
#include "minihost/output/manager.h"
#include "minihost/output/draw/layers/line_geometry.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/layers/marker_label.h"
#include "minihost/output/draw/pages/not_drawn.h"
#include "minihost/output/template/template_compiler.h"
#include "tests/draw/draw_runner.h"
#include "tests/draw/figure_check.h"

namespace {

namespace fs = std::filesystem;
using grammargen::Node;

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// ---------------------------------------------------------------- the options of a grammar

// One option form of a statement: the option's keyword and the texts that write it, one per
// choice the test makes (each sub-option of a list on its own).
struct OptionForm {
    std::string keyword;
    std::vector<std::string> texts;
};

// What a value is written as where the grammar takes a token of a class or a value rule.
struct Writer {
    const grammargen::Description& d;
    std::string numericVariable = "z";

    // The nearest option keyword and the rules entered, innermost last.
    std::vector<std::string> keywords;
    std::vector<std::string> rules;

    bool inRule(const char* name) const { return std::find(rules.begin(), rules.end(), name) != rules.end(); }
    std::string option() const { return keywords.empty() ? std::string() : keywords.back(); }

    std::string token(const std::string& cls) {
        const std::string o = option();
        if (inRule("var") || inRule("varitem") || inRule("numvar")) return numericVariable;
        if (cls == "QS") {
            if (o == "FAMILY") return "'Courier'";
            if (o.find("FORMAT") != std::string::npos) return "'best6.'";
            if (o == "SPLITCHAR") return "' '";
            return "'Text A'";
        }
        if (cls == "NAMEX") {
            if (o == "FAMILY") return "Courier";
            if (inRule("color") || o.find("COLOR") != std::string::npos) return "red";
            if (o == "SYMBOL" || o == "DATASYMBOLS") return "TriangleFilled";
            if (o == "DATTRMAP") return "pairsmap";
            if (o == "RATTRMAP") return "pairsrmap";
            if (o == "QVANNO") return "pairsanno";
            if (o == "DATA") return "pairs";
            if (o == "ATTRID") return "m";
            if (o == "RATTRID") return "r";
            if (inRule("fmtname")) return "dollar8.";
            // A style element where an attribute list may name one.
            if (std::any_of(rules.begin(), rules.end(), [](const std::string& r) { return r.find("attrs") != std::string::npos; }))
                return "GraphFit2";
            return "nm1";
        }
        // Options of a fraction (a transparency, a width of a category, an offset within one)
        // take a whole number of 0 or 1 at most: a fraction stands for them.
        if (cls == "INT" && (o.find("TRANSPARENCY") != std::string::npos || o == "ALPHA" || o == "DISCRETEOFFSET" ||
                             o == "CLUSTERWIDTH" || o == "BARWIDTH" || o == "BOXWIDTH" || o == "DISCRETETHICKNESS"))
            return "0.4";
        if (cls == "INT") return o == "DEGREE" ? "2" : "3";
        if (cls == "NBR") return "0.4";
        if (cls == "DATE") return "'01JAN2020'd";
        if (cls == "TIME") return "'10:00't";
        if (cls == "DATETIME") return "'01JAN2020:10:00:00'dt";
        if (cls == "MISSING") return ".";
        if (cls == "VLITERAL") return "'nm1'n";
        if (cls == "FMT") return "8.2";
        if (cls == "COMPOUND") return "work.pairs";
        return "x";
    }

    static bool enumLike(const Node& alt) {
        // enum(...): each alternative a keyword (or keywords meaning the same) then its action.
        return alt.kind == Node::Alt && !alt.children.empty() &&
               std::all_of(alt.children.begin(), alt.children.end(), [](const Node& s) {
                   return s.kind == Node::Seq && s.children.size() == 2 &&
                          (s.children[0].kind == Node::Keyword || s.children[0].kind == Node::Alt) &&
                          s.children[1].kind == Node::Action &&
                          (s.children[1].actionKind == 33 || s.children[1].actionKind == 24);
               });
    }

    // Whether an alternative begins with a value (a style element's name) rather than a list.
    static bool beginsWithToken(const Node& seq) {
        for (const Node& c : seq.children) {
            if (c.kind == Node::Action || c.kind == Node::Wins) continue;
            if (c.kind == Node::Alt && c.children.size() == 1) return beginsWithToken(c.children[0]);
            return c.kind == Node::TokenClass || (c.kind == Node::Ref && (c.text == "name" || c.text == "nametext"));
        }
        return false;
    }

    // Whether a node can begin with a keyword: an option of a list of sub-options.
    bool startsWithKeyword(const Node& n, int depth = 0) const {
        // Deep enough for a statement whose options are a rule of rules (the axes' options
        // shared by XAXIS and YAXIS, one of them a keyword of two spellings).
        if (depth > 16) return false;
        switch (n.kind) {
            case Node::Keyword: return true;
            case Node::Seq:
                for (const Node& c : n.children) {
                    if (c.kind == Node::Action || c.kind == Node::Wins) continue;
                    return startsWithKeyword(c, depth + 1);
                }
                return false;
            case Node::Alt:
                return !n.children.empty() && std::all_of(n.children.begin(), n.children.end(), [&](const Node& c) {
                    return startsWithKeyword(c, depth + 1);
                });
            case Node::Ref: {
                auto it = d.rules.find(n.text);
                return it != d.rules.end() && startsWithKeyword(it->second.body, depth + 1);
            }
            default: return false;
        }
    }

    // The alternatives of a list of sub-options, each as one choice (a rule of alternatives
    // opened up).
    void subOptions(const Node& alt, std::vector<const Node*>& out, int depth = 0) const {
        for (const Node& s : alt.children) {
            std::vector<const Node*> items;
            for (const Node& c : s.children)
                if (c.kind != Node::Action && c.kind != Node::Wins) items.push_back(&c);
            if (items.size() == 1 && items[0]->kind == Node::Ref && depth < 8) {
                auto it = d.rules.find(items[0]->text);
                if (it != d.rules.end() && it->second.body.children.size() > 1) {
                    subOptions(it->second.body, out, depth + 1);
                    continue;
                }
            }
            out.push_back(&s);
        }
    }

    // The texts a node is written as: one, or one per sub-option where the node is (or holds) a
    // list of them. `variants`: whether this node may give more than one.
    std::vector<std::string> write(const Node& n, bool variants) {
        switch (n.kind) {
            case Node::Keyword: {
                std::string k = n.text;
                if (!k.empty() && k.back() == '$') k.pop_back();
                keywords.push_back(k);
                return {k};
            }
            case Node::TokenClass: return {token(n.text)};
            case Node::Punct: return {n.text};
            case Node::Action:
            case Node::Wins: return {""};
            case Node::Ref: {
                auto it = d.rules.find(n.text);
                if (it == d.rules.end() || rules.size() > 24) return {""};
                rules.push_back(n.text);
                const std::size_t kept = keywords.size();
                std::vector<std::string> out = write(it->second.body, variants);
                rules.pop_back();
                keywords.resize(kept);
                return out;
            }
            case Node::Seq: {
                std::vector<std::string> out{""};
                const std::size_t kept = keywords.size();
                for (const Node& c : n.children) {
                    std::vector<std::string> part = write(c, variants && out.size() == 1);
                    std::vector<std::string> next;
                    if (out.size() == 1)
                        for (const std::string& p : part) next.push_back(join(out[0], p));
                    else
                        for (const std::string& o : out) next.push_back(join(o, part[0]));
                    out = std::move(next);
                }
                keywords.resize(std::max(kept, std::min(kept + 1, keywords.size())));
                return out;
            }
            case Node::Alt: {
                if (n.children.empty()) return {""};
                if (enumLike(n)) {
                    // Up to three of its values (the first is often what is drawn without it).
                    if (!variants) return write(n.children[n.children.size() > 1 ? 1 : 0], false);
                    std::vector<std::string> out;
                    for (std::size_t k : {std::size_t{1}, std::size_t{2}, std::size_t{0}})
                        if (k < n.children.size())
                            for (const std::string& t : write(n.children[k], false)) out.push_back(t);
                    return out;
                }
                // A value of one of several token classes (a number, a date ...): the first.
                const bool tokens = std::all_of(n.children.begin(), n.children.end(), [](const Node& c) {
                    return c.kind == Node::Seq && std::count_if(c.children.begin(), c.children.end(), [](const Node& i) {
                                                      return i.kind != Node::Action;
                                                  }) == 1 &&
                           std::any_of(c.children.begin(), c.children.end(), [](const Node& i) { return i.kind == Node::TokenClass; });
                });
                if (variants && n.children.size() > 1 && !tokens) {
                    // Each way of writing the value on its own (a list of numbers or of texts, a
                    // style element or an attribute list).
                    // An attribute list rather than a style element's name.
                    const bool attrs = std::any_of(rules.begin(), rules.end(), [](const std::string& r) {
                        return r.find("attrs") != std::string::npos;
                    });
                    std::vector<std::string> out;
                    for (const Node& c : n.children) {
                        if (attrs && beginsWithToken(c)) continue;
                        for (const std::string& t : write(c, true))
                            if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
                    }
                    if (out.empty()) return write(n.children[0], variants);
                    return out;
                }
                return write(n.children[0], variants);
            }
            case Node::Opt: return {""};
            case Node::Star:
            case Node::Plus: {
                const Node& inner = n.children[0];
                if (variants && startsWithKeyword(inner)) {
                    // A list of sub-options: each on its own.
                    std::vector<const Node*> choices;
                    subOptions(inner, choices);
                    std::vector<std::string> out;
                    for (const Node* c : choices)
                        for (const std::string& t : write(*c, false))
                            if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
                    return out;
                }
                if (n.kind == Node::Star) return {""};
                return write(inner, false);
            }
        }
        return {""};
    }

    static std::string join(const std::string& a, const std::string& b) {
        if (a.empty()) return b;
        if (b.empty()) return a;
        const char last = a.back(), first = b.front();
        if (last == '(' || last == '=' || first == ')' || first == '=' || (last == '\'' && first == 'x')) return a + b;
        return a + " " + b;
    }

    // The options a statement's body takes: each alternative of its lists of options, opened
    // up through rules of alternatives down to those that begin with a keyword.
    void optionsOf(const Node& n, std::vector<OptionForm>& out, int depth = 0) {
        if (depth > 12) return;
        if (n.kind == Node::Star || n.kind == Node::Plus) {
            std::vector<const Node*> choices;
            if (startsWithKeyword(n.children[0])) {
                subOptions(n.children[0], choices);
                for (const Node* c : choices) {
                    keywords.clear();
                    rules.clear();
                    OptionForm f;
                    f.texts = write(*c, true);
                    f.keyword = firstKeyword(*c);
                    if (!f.keyword.empty()) out.push_back(std::move(f));
                }
            }
            return;
        }
        if (n.kind == Node::Ref) {
            auto it = d.rules.find(n.text);
            if (it != d.rules.end()) optionsOf(it->second.body, out, depth + 1);
            return;
        }
        for (const Node& c : n.children) optionsOf(c, out, depth + 1);
    }

    std::string firstKeyword(const Node& n, int depth = 0) const {
        if (depth > 16) return {};
        switch (n.kind) {
            case Node::Keyword: {
                std::string k = n.text;
                if (!k.empty() && k.back() == '$') k.pop_back();
                return k;
            }
            case Node::Seq:
                for (const Node& c : n.children) {
                    if (c.kind == Node::Action || c.kind == Node::Wins) continue;
                    return firstKeyword(c, depth + 1);
                }
                return {};
            case Node::Alt: return n.children.empty() ? std::string() : firstKeyword(n.children[0], depth + 1);
            case Node::Ref: {
                auto it = d.rules.find(n.text);
                return it == d.rules.end() ? std::string() : firstKeyword(it->second.body, depth + 1);
            }
            default: return {};
        }
    }
};

// ---------------------------------------------------------------- what a step draws

// What a figure shows, mark by mark, for the properties an option asks of it: each op (each
// marker of a marker layer on its own, each look of a line layer) with its part, place, looks
// and text. Taken while the figure's context still lives.
struct Mark {
    enum Kind { Shape, Text, Marker, Lines } kind = Shape;
    std::string part;
    double x = 0, y = 0, w = 0, h = 0;  // the box around it (a marker's or text's point, no size)
    bool fill = false, stroke = false;
    std::vector<uint32_t> colours;  // every colour it shows
    double strokeWidth = 0;
    std::string dash;
    double alpha = 1;  // the least opacity it is drawn with
    std::string text, family, symbol;
    double size = 0, rotate = 0;  // a text's size and angle, a marker's size
    std::size_t points = 0;       // the points of a line or shape
    bool bold = false, italic = false;
    bool closed = false;          // a polygon (its last point joined to its first)
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // a line's or path's first and last point
    double tipX = 0, tipY = 0;    // an arrow head's tip: a polygon's first point, a path's middle one
};
using Drawn = std::vector<Mark>;

// A plot area as drawn: the room its data take, and how long the ranges of its x and y axes
// are (the view of a numeric axis, the categories of a discrete one; 0 without that axis).
struct Cell {
    double w = 0, h = 0;
    double xSpan = 0, ySpan = 0;
};
using Cells = std::vector<Cell>;

Cells cellsOf(const minihost::output::draw::Figure& f) {
    namespace draw = minihost::output::draw;
    Cells out(f.audit.areas.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto& a = f.audit.areas[i];
        out[i].w = a.dataRight - a.dataLeft;
        out[i].h = a.dataBottom - a.dataTop;
    }
    for (const draw::FigureAudit::Axis& axis : f.audit.axes) {
        if (axis.area >= out.size() || (axis.name != "x" && axis.name != "y")) continue;
        const double span = axis.kind == draw::FigureAudit::AxisKind::Discrete
                                ? static_cast<double>(axis.scale.categories().size())
                                : std::fabs(axis.scale.viewHigh() - axis.scale.viewLow());
        (axis.name == "x" ? out[axis.area].xSpan : out[axis.area].ySpan) = span;
    }
    return out;
}

// A text op as a mark: its point, text and look.
void takeText(Mark& m, const minihost::output::draw::FigureOp& text) {
    m.kind = Mark::Text;
    m.x = text.points[0].x, m.y = text.points[0].y;
    m.text = text.text;
    m.colours = {text.textStyle.colour};
    m.size = text.textStyle.size;
    m.rotate = text.textStyle.rotate;
    m.bold = text.textStyle.bold, m.italic = text.textStyle.italic;
    m.family = text.textStyle.family;
    m.alpha = text.textStyle.alpha;
}

Drawn drawnOf(const minihost::output::draw::Figure& f) {
    namespace draw = minihost::output::draw;
    Drawn out;
    // The data labels of the marker layers, as their pictures draw them.
    for (const draw::FigureOp& op : f.ops)
        if (op.kind == draw::FigureOp::Markers)
            draw::forEachMarkerLabel(f, op.layer, [&](const draw::Point&, const draw::FigureOp& label) {
                if (label.points.empty()) return;
                Mark m;
                m.part = op.part;
                takeText(m, label);
                out.push_back(std::move(m));
            });
    for (const draw::FigureOp& op : draw_tests::opsWithMarkers(f)) {
        Mark m;
        m.part = op.part;
        const draw::Paint& p = op.paint;
        auto paint = [&] {
            m.fill = p.fill;
            m.stroke = p.stroke;
            if (p.fill) m.colours.push_back(p.fillColour);
            if (p.stroke) m.colours.push_back(p.strokeColour);
            m.strokeWidth = p.stroke ? p.strokeWidth : 0;
            m.dash = p.stroke ? p.dash : std::string();
            m.alpha = std::min(p.fill ? p.fillAlpha : 1.0, p.stroke ? p.strokeAlpha : 1.0);
        };
        switch (op.kind) {
            case draw::FigureOp::Rect:
                if (op.points.size() < 2) continue;
                m.x = op.points[0].x, m.y = op.points[0].y, m.w = op.points[1].x, m.h = op.points[1].y;
                paint();
                break;
            case draw::FigureOp::Line:
            case draw::FigureOp::Path:
            case draw::FigureOp::Polygon: {
                if (op.points.empty()) continue;
                double x0 = op.points[0].x, x1 = x0, y0 = op.points[0].y, y1 = y0;
                for (const draw::Point& q : op.points) {
                    x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
                }
                m.x = x0, m.y = y0, m.w = x1 - x0, m.h = y1 - y0;
                m.points = op.points.size();
                m.closed = op.kind == draw::FigureOp::Polygon;
                m.x0 = op.points.front().x, m.y0 = op.points.front().y;
                m.x1 = op.points.back().x, m.y1 = op.points.back().y;
                m.tipX = op.points[m.closed ? 0 : op.points.size() / 2].x, m.tipY = op.points[m.closed ? 0 : op.points.size() / 2].y;
                paint();
                break;
            }
            case draw::FigureOp::Marker:
                if (op.points.empty()) continue;
                m.kind = Mark::Marker;
                m.x = op.points[0].x, m.y = op.points[0].y;
                m.symbol = upper(op.marker->symbol);
                m.colours = {op.marker->color};
                m.fill = op.marker->filled;
                if (op.marker->filled) m.colours.push_back(op.marker->fill);
                m.size = op.marker->size > 0 ? op.marker->size : op.marker->markerSize;
                // Its outline: how wide and how dashed (a bubble's as its outline look says).
                m.strokeWidth = op.marker->markerOutline;
                m.dash = op.marker->markerDash;
                m.alpha = op.marker->opacity * std::min(op.marker->alpha, op.marker->filled ? op.marker->fillAlpha : 1.0);
                // A character drawn as the marker: its text, face and how it is turned, moved
                // and sized.
                if (const auto& g = op.marker->glyph) {
                    m.text = g->text;
                    m.family = g->family;
                    m.bold = g->bold, m.italic = g->italic;
                    m.rotate = g->rotate;
                    m.x += g->hOffset * m.size, m.y += g->vOffset * m.size;
                    m.size *= g->scale;
                }
                break;
            case draw::FigureOp::Text:
                if (op.points.empty()) continue;
                takeText(m, op);
                break;
            case draw::FigureOp::Lines: {
                if (op.layer >= f.lineLayers.size()) continue;
                // One mark a piece of line as drawn, in its group's look.
                const draw::LineLayer& layer = f.lineLayers[op.layer];
                draw::forEachLinePath(layer, [&](std::size_t g, const std::vector<draw::Point>& pts) {
                    if (g >= layer.styles.size() || pts.empty()) return;
                    const draw::StyleElement& st = layer.styles[g];
                    Mark l;
                    l.kind = Mark::Lines;
                    l.part = op.part;
                    l.x = pts.front().x, l.y = pts.front().y;
                    l.x0 = pts.front().x, l.y0 = pts.front().y;
                    l.x1 = pts.back().x, l.y1 = pts.back().y;
                    l.points = pts.size();
                    l.stroke = true;
                    l.colours = {st.color};
                    l.strokeWidth = st.thickness;
                    l.dash = st.dash;
                    l.alpha = st.alpha;
                    out.push_back(std::move(l));
                });
                continue;
            }
            default: continue;
        }
        out.push_back(std::move(m));
    }
    return out;
}

// The figures drawn while a program runs, in the order drawn.
std::mutex gDrawnLock;
std::vector<Drawn> gDrawn;
std::vector<Cells> gCells;

struct Step {
    int returnCode = 0;
    std::string templateText;
    std::string picture;  // the figures of its graphs, as text
    Drawn drawn;          // the marks of its graphs
    Cells cells;          // the plot areas of its graphs
    std::vector<minihost::LoggedMessage> messages;
};

// The pictures of a step's graphs, as their SVG texts; `count`: how many.
std::string pictureOf(const fs::path& folder, std::size_t* count = nullptr) {
    std::string text;
    for (int k = 1;; ++k) {
        if (count) *count = static_cast<std::size_t>(k - 1);
        std::ifstream in(folder / ("graph" + std::to_string(k) + ".svg"), std::ios::binary);
        if (!in) break;
        std::stringstream svg;
        svg << in.rdbuf();
        text += svg.str();
    }
    return text;
}

// Runs the steps of one program.
std::vector<Step> runSteps(const std::string& program) {
    minihost::output::registerOutputClasses();
    std::vector<Step> steps;
    {
        std::lock_guard<std::mutex> hold(gDrawnLock);
        gDrawn.clear();
        gCells.clear();
    }
    // The steps run one after another: their figures come in their order, as many as the
    // pictures each writes (the marks of a step taken together, in no order of its graphs).
    minihost::output::draw::setFigureObserver([](const minihost::output::draw::Figure& f) {
        Drawn d = drawnOf(f);
        Cells c = cellsOf(f);
        std::lock_guard<std::mutex> hold(gDrawnLock);
        gDrawn.push_back(std::move(d));
        gCells.push_back(std::move(c));
    });
    std::size_t figure = 0;
    bool counted = true;
    draw_tests::runWithPictures("draw_pairs", program, [&](const auto& s) {
        Step step;
        step.returnCode = s.returnCode;
        step.templateText = s.templates.empty() ? std::string() : s.templates.front();
        std::size_t pictures = 0;
        step.picture = pictureOf(s.folder, &pictures);
        std::lock_guard<std::mutex> hold(gDrawnLock);
        for (std::size_t k = 0; k < pictures; ++k, ++figure) {
            if (figure >= gDrawn.size()) {
                counted = false;
                break;
            }
            step.drawn.insert(step.drawn.end(), gDrawn[figure].begin(), gDrawn[figure].end());
            step.cells.insert(step.cells.end(), gCells[figure].begin(), gCells[figure].end());
        }
        step.messages = s.messages;
        steps.push_back(std::move(step));
    });
    minihost::output::draw::setFigureObserver({});
    EXPECT_TRUE(counted && figure == gDrawn.size()) << "figures drawn: " << gDrawn.size() << ", pictures written: " << figure;
    return steps;
}

// ---------------------------------------------------------------- the pairs

// The steps a statement stands in: the procedure's statement with "{}" where an option goes.
// A second step gives the options that show only with others (limits, a colour response, data
// labels, splits) their part, a third those that show only without them or with a table of other
// values (a fill a colour response would recolour, whiskers over values far enough apart to hold
// outliers, a table without values, bars without outlines); an option passes in any.
struct Base {
    const char* keyword;
    const char* step;
    const char* other = nullptr;
    const char* third = nullptr;
    const char* fourth = nullptr;
};

const Base kPlotBases[] = {
    {"PROC", "proc qvplot data=pairs {}; scatter x=x y=y; series x=x y=z; run;"},
    {"SCATTER", "proc qvplot data=pairs; scatter x=x y=y / group=g {}; run;",
     "proc qvplot data=pairs; scatter x=c y=y / datalabel=t yerrorupper=hi yerrorlower=lo colorresponse=z {}; run;"},
    {"TEXT", "proc qvplot data=pairs; text x=x y=y text=t / group=g {}; run;",
     "proc qvplot data=pairs; text x=x y=y text=t / colorresponse=z {}; run;",
     // The box behind each text, whose looks FILLATTRS= and OUTLINEATTRS= give.
     "proc qvplot data=pairs; text x=x y=y text=t / backfill outline {}; run;"},
    {"SERIES", "proc qvplot data=pairs; series x=x y=y / group=g {}; run;",
     "proc qvplot data=pairs; series x=x y=y / markers datalabel=t curvelabel='Curve label' {}; run;",
     "proc qvplot data=pairs; series x=x y=w / {}; run;",  // w misses a value: a line may break
     // Heads a shape shows on, and a thickness response THICKMAX= and THICKMAXRESP= scale.
     "proc qvplot data=pairs; series x=x y=y / arrowpos=end thickresp=z {}; run;"},
    {"SPLINE", "proc qvplot data=pairs; spline x=x y=y / group=g {}; run;", "proc qvplot data=pairs; spline x=x y=w / {}; run;",
     "proc qvplot data=pairs; spline x=x y=y / arrowpos=end thickresp=z {}; run;"},
    {"NEEDLE", "proc qvplot data=pairs; needle x=x y=y / group=g {}; run;",
     "proc qvplot data=pairs; needle x=x y=y / markers datalabel=t {}; run;"},
    {"STEP", "proc qvplot data=pairs; step x=x y=y / group=g {}; run;",
     "proc qvplot data=pairs; step x=x y=y / markers datalabel=t curvelabel='Curve label' {}; run;",
     "proc qvplot data=pairs; step x=x y=w / {}; run;",
     "proc qvplot data=pairs; step x=x y=y / arrowpos=end thickresp=z {}; run;"},
    {"BAND", "proc qvplot data=pairs; band x=x upper=hi lower=lo / group=g {}; run;",
     "proc qvplot data=pairs; band x=x upper=hi lower=lo / outline curvelabelupper='Upper limit' {}; run;",
     // A fit of the name MODELNAME= is written with.
     "proc qvplot data=pairs; reg x=x y=y / name='Text A'; band x=x upper=hi lower=lo / {}; run;"},
    {"DENSITY", "proc qvplot data=pairs; density y / {}; run;"},
    {"BUBBLE", "proc qvplot data=pairs; bubble x=x y=y size=z / group=g {}; run;",
     "proc qvplot data=pairs; bubble x=x y=y size=z / datalabel=t colorresponse=z {}; run;"},
    {"BLOCK", "proc qvplot data=pairs; block x=x block=c / {}; series x=x y=y; run;"},
    {"HISTOGRAM", "proc qvplot data=pairs; histogram y / {}; run;"},
    {"HIGHLOW", "proc qvplot data=pairs; highlow x=x high=hi low=lo / group=g {}; run;",
     "proc qvplot data=pairs; highlow x=c high=hi low=lo / type=bar highlabel=t colorresponse=z {}; run;",
     "proc qvplot data=pairs; highlow x=c high=hi low=lo / type=bar {}; run;"},
    {"HEATMAPPARM", "proc qvplot data=pairs; heatmapparm x=c y=g colorresponse=z / {}; run;"},
    {"HEATMAP", "proc qvplot data=pairs; heatmap x=x y=y / colorresponse=z {}; run;"},
    {"REFLINE", "proc qvplot data=pairs; scatter x=x y=y; refline 5 / label='Five lines' {}; run;"},
    {"ELLIPSEPARM", "proc qvplot data=pairs; scatter x=x y=y; ellipseparm semimajor=2 semiminor=1 / xorigin=6 yorigin=6 {}; run;"},
    {"ELLIPSE", "proc qvplot data=pairs; scatter x=x y=y; ellipse x=x y=y / {}; run;",
     "proc qvplot data=pairs; scatter x=x y=y; ellipse x=x y=y / fill fillpattern {}; run;"},
    {"LOESS", "proc qvplot data=pairs; loess x=x y=y / group=g {}; run;", nullptr, "proc qvplot data=pairs; loess x=x y=y / clm {}; run;"},
    {"REG", "proc qvplot data=pairs; reg x=x y=y / group=g {}; run;", "proc qvplot data=pairs; reg x=x y=y / clm cli {}; run;"},
    {"PBSPLINE", "proc qvplot data=pairs; pbspline x=x y=y / group=g {}; run;", nullptr,
     "proc qvplot data=pairs; pbspline x=x y=y / clm {}; run;"},
    {"VECTOR", "proc qvplot data=pairs; vector x=x y=y / group=g {}; run;",
     "proc qvplot data=pairs; vector x=x y=y / arrowdir=in {}; run;",  // heads away from the tips
     // A thickness response, which THICKMAX= and THICKMAXRESP= scale.
     "proc qvplot data=pairs; vector x=x y=y / thickresp=z {}; run;"},
    {"VBOX", "proc qvplot data=pairs; vbox y / category=c {}; run;", "proc qvplot data=pairs; vbox y / category=c group=g {}; run;",
     "proc qvplot data=pairs; vbox y / {}; run;"},
    {"HBOX", "proc qvplot data=pairs; hbox y / category=c {}; run;", "proc qvplot data=pairs; hbox y / category=c group=g {}; run;",
     "proc qvplot data=pairs; hbox y / {}; run;"},
    {"DOT", "proc qvplot data=pairs; dot c / response=y group=g {}; run;",
     "proc qvplot data=pairs; dot c / response=y stat=mean limits=both datalabel {}; run;"},
    {"VBAR", "proc qvplot data=pairs; vbar c / response=y group=g seglabel {}; run;",
     "proc qvplot data=pairs; vbar c / response=y stat=mean limits=both colorresponse=z datalabel {}; run;"},
    {"HBAR", "proc qvplot data=pairs; hbar c / response=y group=g seglabel {}; run;",
     "proc qvplot data=pairs; hbar c / response=y stat=mean limits=both colorresponse=z datalabel {}; run;"},
    {"VBARBASIC", "proc qvplot data=pairs; vbarbasic c / response=y group=g seglabel {}; run;",
     "proc qvplot data=pairs; vbarbasic c / response=y colorresponse=z datalabel {}; run;"},
    {"HBARBASIC", "proc qvplot data=pairs; hbarbasic c / response=y group=g seglabel {}; run;",
     "proc qvplot data=pairs; hbarbasic c / response=y colorresponse=z datalabel {}; run;"},
    {"VBARPARM", "proc qvplot data=pairs; vbarparm category=c response=y / group=g seglabel {}; run;",
     "proc qvplot data=pairs; vbarparm category=c response=y / limitupper=hi limitlower=lo colorresponse=z datalabel=t {}; run;"},
    {"HBARPARM", "proc qvplot data=pairs; hbarparm category=c response=y / group=g seglabel {}; run;",
     "proc qvplot data=pairs; hbarparm category=c response=y / limitupper=hi limitlower=lo colorresponse=z datalabel=t {}; run;"},
    {"VLINE", "proc qvplot data=pairs; vline c / response=y group=g {}; run;",
     "proc qvplot data=pairs; vline c / response=y stat=mean limits=both markers datalabel curvelabel='Curve label' {}; run;",
     "proc qvplot data=pairs; vline x / response=w stat=mean {}; run;"},
    {"HLINE", "proc qvplot data=pairs; hline c / response=y group=g {}; run;",
     "proc qvplot data=pairs; hline c / response=y stat=mean limits=both markers datalabel curvelabel='Curve label' {}; run;",
     "proc qvplot data=pairs; hline x / response=w stat=mean {}; run;"},
    {"WATERFALL", "proc qvplot data=pairs; waterfall category=c response=y / {}; run;"},
    {"LINEPARM", "proc qvplot data=pairs; scatter x=x y=y; lineparm x=1 y=2 slope=0.5 / {}; run;"},
    {"DROPLINE", "proc qvplot data=pairs; scatter x=x y=y; dropline x=3 y=4 / {}; run;"},
    {"FRINGE", "proc qvplot data=pairs; scatter x=x y=y; fringe x / {}; run;"},
    {"POLYGON", "proc qvplot data=pairs; polygon x=x y=y id=g / {}; run;",
     "proc qvplot data=pairs; polygon x=x y=y id=g / fill label=g {}; run;"},
    // Axes: a third step with grid lines and minor ticks (their looks and counts show), a
    // fourth a discrete axis with colour bands.
    {"XAXIS", "proc qvplot data=pairs; scatter x=x y=y; xaxis {}; run;",
     "proc qvplot data=pairs; vbar c / response=y; xaxis {}; run;",
     "proc qvplot data=pairs; scatter x=x y=y; xaxis grid minor minorgrid {}; run;",
     "proc qvplot data=pairs; vbar c / response=y; xaxis colorbands=odd {}; run;"},
    {"X2AXIS", "proc qvplot data=pairs; scatter x=x y=y; scatter x=x y=z / x2axis; x2axis {}; run;", nullptr,
     "proc qvplot data=pairs; scatter x=x y=y; scatter x=x y=z / x2axis; x2axis grid minor minorgrid {}; run;"},
    {"YAXIS", "proc qvplot data=pairs; scatter x=x y=y; yaxis {}; run;",
     "proc qvplot data=pairs; hbar c / response=y; yaxis {}; run;",
     "proc qvplot data=pairs; scatter x=x y=y; yaxis grid minor minorgrid {}; run;",
     "proc qvplot data=pairs; hbar c / response=y; yaxis colorbands=odd {}; run;"},
    {"Y2AXIS", "proc qvplot data=pairs; scatter x=x y=y; scatter x=x y=z / y2axis; y2axis {}; run;", nullptr,
     "proc qvplot data=pairs; scatter x=x y=y; scatter x=x y=z / y2axis; y2axis grid minor minorgrid {}; run;"},
    {"XAXISTABLE", "proc qvplot data=pairs; scatter x=x y=y; xaxistable z / {}; run;",
     "proc qvplot data=pairs; scatter x=c y=y / group=g; xaxistable z / class=g {}; run;",
     "proc qvplot data=pairs; scatter x=x y=y; xaxistable m z / {}; run;"},
    {"YAXISTABLE", "proc qvplot data=pairs; scatter x=y y=c; yaxistable z / {}; run;",
     "proc qvplot data=pairs; scatter x=y y=c / group=g; yaxistable z / class=g {}; run;",
     "proc qvplot data=pairs; scatter x=y y=c; yaxistable m z / title='Head' {}; run;"},
    {"DISCRETELEGEND", "proc qvplot data=pairs; scatter x=x y=y / group=g name='s'; discretelegend 's' / {}; run;",
     "proc qvplot data=pairs; vbar g / response=y group=c name='s'; discretelegend 's' / {}; run;",
     "proc qvplot data=pairs; vbar g / response=y group=c nooutline name='s'; discretelegend 's' / {}; run;",
     // Inside the plot area: its frame (border, opaque background) is drawn there.
     "proc qvplot data=pairs; scatter x=x y=y / group=g name='s'; discretelegend 's' / location=inside {}; run;"},
    {"GRADLEGEND", "proc qvplot data=pairs; scatter x=x y=y / colorresponse=z name='s'; gradlegend 's' / {}; run;",
     "proc qvplot data=pairs; scatter x=x y=y / colorresponse=f name='s'; gradlegend 's' / {}; run;"},
    {"LEGENDITEM", "proc qvplot data=pairs; scatter x=x y=y; legenditem type=marker name='m' / {}; keylegend 'm'; run;",
     "proc qvplot data=pairs; scatter x=x y=y; legenditem type=fill name='m' / {}; keylegend 'm'; run;"},
    {"INSET", "proc qvplot data=pairs; scatter x=x y=y; inset 'Some text' / {}; run;"},
    {"SYMBOLCHAR", "proc qvplot data=pairs; symbolchar name=s1 char='2660'x / {}; scatter x=x y=y / markerattrs=(symbol=s1); run;"},
    {"SYMBOLIMAGE", "proc qvplot data=pairs; symbolimage name=i1 image='none.png' / {}; scatter x=x y=y / markerattrs=(symbol=i1); run;"},
    {"STYLEATTRS", "proc qvplot data=pairs; styleattrs {}; scatter x=x y=y / group=g; series x=x y=z / group=g; run;",
     "proc qvplot data=pairs; styleattrs {}; vbar c / response=y group=g fillpattern; run;"},
};

const Base kPanelBases[] = {
    {"PROC", "proc qvpanel data=pairs {}; panelby g; scatter x=x y=y; series x=x y=z; run;"},
    {"PANELBY", "proc qvpanel data=pairs; panelby g / {}; scatter x=x y=y; run;",
     "proc qvpanel data=pairs; panelby g c / {}; vbar c / response=y; run;",
     "proc qvpanel data=pairs; panelby g c / sparse {}; scatter x=x y=y; run;",
     // A numeric class whose month format sorts otherwise than its values (FEB1970 before
     // JAN1970), so that the orders by the values and by their texts differ.
     "proc qvpanel data=pairs; panelby k / {}; scatter x=x y=y; run;"},
    {"COLAXIS", "proc qvpanel data=pairs; panelby g; scatter x=x y=y; colaxis {}; run;",
     "proc qvpanel data=pairs; panelby g; vbar c / response=y; colaxis {}; run;",
     "proc qvpanel data=pairs; panelby g; scatter x=x y=y; colaxis grid minor minorgrid {}; run;",
     "proc qvpanel data=pairs; panelby g; vbar c / response=y; colaxis colorbands=odd {}; run;"},
    {"ROWAXIS", "proc qvpanel data=pairs; panelby g; scatter x=x y=y; rowaxis {}; run;",
     "proc qvpanel data=pairs; panelby g; hbar c / response=y; rowaxis {}; run;",
     "proc qvpanel data=pairs; panelby g; scatter x=x y=y; rowaxis grid minor minorgrid {}; run;",
     "proc qvpanel data=pairs; panelby g; hbar c / response=y; rowaxis colorbands=odd {}; run;"},
    {"COLAXISTABLE", "proc qvpanel data=pairs; panelby g; scatter x=x y=y; colaxistable z / {}; run;",
     "proc qvpanel data=pairs; panelby g; scatter x=c y=y; colaxistable z / class=t {}; run;",
     "proc qvpanel data=pairs; panelby g; scatter x=c y=y; colaxistable m z / {}; run;"},
    {"ROWAXISTABLE", "proc qvpanel data=pairs; panelby g; scatter x=y y=c; rowaxistable z / {}; run;",
     "proc qvpanel data=pairs; panelby g; scatter x=y y=c; rowaxistable z / class=t {}; run;",
     "proc qvpanel data=pairs; panelby g; scatter x=y y=c; rowaxistable m z / title='Head' {}; run;"},
    {"KEYLEGEND", "proc qvpanel data=pairs; panelby g; scatter x=x y=y / group=c name='s'; keylegend 's' / {}; run;",
     "proc qvpanel data=pairs; panelby g; vbar c / response=y group=c name='s'; keylegend 's' / {}; run;",
     "proc qvpanel data=pairs; panelby g; vbar c / response=y group=c nooutline name='s'; keylegend 's' / {}; run;"},
    {"GRADLEGEND", "proc qvpanel data=pairs; panelby g; scatter x=x y=y / colorresponse=z name='s'; gradlegend 's' / {}; run;",
     "proc qvpanel data=pairs; panelby g; scatter x=x y=y / colorresponse=f name='s'; gradlegend 's' / {}; run;"},
    {"LEGENDITEM", "proc qvpanel data=pairs; panelby g; scatter x=x y=y; legenditem type=marker name='m' / {}; keylegend 'm'; run;",
     "proc qvpanel data=pairs; panelby g; scatter x=x y=y; legenditem type=fill name='m' / {}; keylegend 'm'; run;"},
    // A lattice page of one cell each, some of them empty (no inset there): an option an inset
    // draws on the pages with data is drawn, whatever the empty pages show.
    {"INSET", "proc qvpanel data=pairs; panelby g; scatter x=x y=y; inset c / {}; run;",
     "proc qvpanel data=pairs; panelby g c / layout=lattice columns=1 rows=1; scatter x=x y=y; inset c / {}; run;"},
    {"SYMBOLCHAR", "proc qvpanel data=pairs; panelby g; symbolchar name=s1 char='2660'x / {}; scatter x=x y=y / markerattrs=(symbol=s1); run;"},
    {"SYMBOLIMAGE", "proc qvpanel data=pairs; panelby g; symbolimage name=i1 image='none.png' / {}; scatter x=x y=y / markerattrs=(symbol=i1); run;"},
    {"STYLEATTRS", "proc qvpanel data=pairs; panelby g; styleattrs {}; scatter x=x y=y / group=c; series x=x y=z / group=c; run;",
     "proc qvpanel data=pairs; panelby g; styleattrs {}; vbar c / response=y group=c fillpattern; run;"},
};

// The QVPANEL plot statements stand in a panel page as the QVPLOT ones stand in a graph.
std::string panelStep(const char* plotStep) {
    const std::string step = plotStep ? plotStep : "";
    const std::string head = "proc qvplot data=pairs;";
    if (step.rfind(head, 0) != 0) return {};
    return "proc qvpanel data=pairs; panelby g;" + step.substr(head.size());
}

std::vector<std::string> stepsOf(const Base& b) {
    std::vector<std::string> out{b.step};
    if (b.other) out.emplace_back(b.other);
    if (b.third) out.emplace_back(b.third);
    if (b.fourth) out.emplace_back(b.fourth);
    return out;
}

std::string replaced(std::string step, const std::string& option) {
    const std::size_t at = step.find("{}");
    step.replace(at, 2, option);
    return step;
}

namespace tmpl = minihost::tmpl;


bool holdsOptions(const tmpl::Value& v) {
    return (v.kind == tmpl::ValueKind::List || v.kind == tmpl::ValueKind::Call) &&
           std::any_of(v.items.begin(), v.items.end(), [](const tmpl::Item& i) { return i.isOption(); });
}

// The options of `b` that `a` lacks or holds otherwise, as paths of names (upper case, "/"
// between a list and its member), down to the members of lists of options.
// `items` and `removed`: the options of `b` changed, and those of `a` that `b` lacks (at the top).
void optionsChanged(const std::vector<tmpl::Item>* a, const std::vector<tmpl::Item>& b, const std::string& prefix,
                    std::set<std::string>& out, std::vector<const tmpl::Item*>* items = nullptr,
                    std::vector<const tmpl::Item*>* removed = nullptr) {
    for (const tmpl::Item& item : b) {
        if (a && std::find(a->begin(), a->end(), item) != a->end()) continue;
        const std::string name = prefix + (item.isOption() ? upper(item.name) : "(value)");
        const tmpl::Item* before = a && item.isOption() ? tmpl::findOption(*a, item.name) : nullptr;
        if (holdsOptions(item.value)) {
            optionsChanged(before && holdsOptions(before->value) ? &before->value.items : nullptr, item.value.items, name + "/", out);
        } else {
            out.insert(name);
            if (items && prefix.empty()) items->push_back(&item);
        }
    }
    if (a)
        for (const tmpl::Item& item : *a)
            if (item.isOption() && !tmpl::findOption(b, item.name)) {
                out.insert(prefix + upper(item.name));
                if (removed && prefix.empty()) removed->push_back(&item);
            }
}

// Marks the changes of a template that ask only for what the picture draws without them.
const std::string kDrawnAnyway = "(drawn anyway)";

// A template with the names the procedure makes up for the statements it writes (a fit's
// bands: "G" and seven digits or capitals, counted on from step to step) numbered in order.
std::string unnamed(const std::string& text) {
    static const std::regex made("\"G[0-9A-Z]{7}\"");
    std::map<std::string, std::string> numbers;
    std::string out;
    std::sregex_iterator it(text.begin(), text.end(), made), end;
    std::size_t at = 0;
    for (; it != end; ++it) {
        out.append(text, at, static_cast<std::size_t>(it->position()) - at);
        auto [found, fresh] = numbers.try_emplace(it->str(), "\"made" + std::to_string(numbers.size() + 1) + "\"");
        out += found->second;
        at = static_cast<std::size_t>(it->position() + it->length());
    }
    out.append(text, at, std::string::npos);
    return out;
}

// What the second template changes of the first: the paths of its options changed, with the
// keyword of each statement ("SCATTERPLOT:X2AXIS"); "(statements)" when the statements
// themselves differ. A legend's positional values name plots: they count as NAME.
std::set<std::string> templateChanges(const std::string& first, const std::string& second) {
    const auto a = tmpl::compileTemplate(unnamed(first)), b = tmpl::compileTemplate(unnamed(second));
    if (!a || !b) return {"(uncompiled)"};
    std::vector<const tmpl::Statement*> sa, sb;
    tmpl::forEachStatement(a.tree->define, [&](const tmpl::Statement& s) { sa.push_back(&s); });
    tmpl::forEachStatement(b.tree->define, [&](const tmpl::Statement& s) { sb.push_back(&s); });
    if (sa.size() != sb.size()) return {"(statements)"};
    std::set<std::string> out;
    bool anyway = true;
    for (std::size_t i = 0; i < sa.size(); ++i) {
        if (sa[i]->keyword != sb[i]->keyword) return {"(statements)"};
        std::set<std::string> changed;
        std::vector<const tmpl::Item*> items, removed;
        optionsChanged(&sa[i]->items, sb[i]->items, "", changed, &items, &removed);
        // Options whose value asks for what is drawn without them, given or taken away.
        std::size_t whole = 0;
        for (const tmpl::Item* item : items)
            whole += minihost::output::draw::drawer::drawnAnyway(sb[i]->keyword, upper(item->name), upper(item->value.text)) ? 1 : 0;
        for (const tmpl::Item* item : removed)
            whole += minihost::output::draw::drawer::drawnAnyway(sa[i]->keyword, upper(item->name), upper(item->value.text)) ? 1 : 0;
        anyway = anyway && whole == changed.size();
        const bool legend = sb[i]->keyword == tmpl::Keyword::DiscreteLegend || sb[i]->keyword == tmpl::Keyword::ContinuousLegend;
        for (const std::string& c : changed)
            out.insert(upper(std::string(sb[i]->info().name)) + ":" + (legend && c == "(value)" ? "NAME" : c));
    }
    if (anyway && !out.empty()) out.insert(kDrawnAnyway);
    return out;
}

// Whether every change is to an option the drawing leaves out on purpose (a plot's name,
// legend label, tips and links).
bool onlyWithoutPicture(const std::set<std::string>& changes) {
    return !changes.empty() && std::all_of(changes.begin(), changes.end(), [](const std::string& c) {
        if (c == kDrawnAnyway) return true;
        // The option itself, or the list holding it (ROLENAME=(_TIPVAR1_=z) for a tip).
        const std::size_t colon = c.find(':');
        if (colon == std::string::npos) return false;
        const std::size_t slash = c.find('/', colon);
        return minihost::output::draw::drawer::withoutPicture(
            c.substr(colon + 1, slash == std::string::npos ? std::string::npos : slash - colon - 1));
    });
}

// ---------------------------------------------------------------- what an option asks of the figure

// What an option drawn must show, taken from what it means: a family of options (axis values
// and ticks, label placement, grid, legend layout, text looks, fills and outlines, formats ...)
// and, between the figure without the option and the figure with it, the change the option
// names. An option that changes the picture in another way is drawn as something else, a
// fault as an option not drawn is. No family: what the option means says too little to judge
// (listed on the test's output).
struct Property {
    std::string family, says;
    std::function<bool(const Drawn& plain, const Drawn& with)> holds;
    // For an option whose effect depends on the data (cells in proportion to ranges that are
    // all alike): whether the step with it shows what it asks, its picture changed or not. A
    // picture the same as without the option is then what the option asks on these data.
    std::function<bool(const Step& with)> shows = {};
};

using MarkTest = std::function<bool(const Mark&)>;

std::size_t countOf(const Drawn& d, const MarkTest& t) {
    return static_cast<std::size_t>(std::count_if(d.begin(), d.end(), t));
}

std::string rounded(double v) { return std::to_string(std::lround(v * 2)); }

// The marks of `d` that pass `t`, each as the key `k` gives, in order (a multiset).
std::vector<std::string> keysOf(const Drawn& d, const MarkTest& t, const std::function<std::string(const Mark&)>& k) {
    std::vector<std::string> out;
    for (const Mark& m : d)
        if (t(m)) out.push_back(k(m));
    std::sort(out.begin(), out.end());
    return out;
}

const MarkTest kAny = [](const Mark&) { return true; };
// A text written, or a character drawn as a marker.
const MarkTest kText = [](const Mark& m) { return m.kind == Mark::Text || (m.kind == Mark::Marker && !m.text.empty()); };
const MarkTest kMarker = [](const Mark& m) { return m.kind == Mark::Marker; };
const MarkTest kStroked = [](const Mark& m) { return m.kind != Mark::Text && m.kind != Mark::Marker && m.stroke; };
const MarkTest kFilled = [](const Mark& m) { return m.kind == Mark::Shape && m.fill; };
// A stroked line or shape, or a marker (whose outline is a line too).
const MarkTest kOutlined = [](const Mark& m) { return kStroked(m) || kMarker(m); };
bool axisPart(const Mark& m) {
    return (m.part.rfind("axis", 0) == 0 && m.part.rfind("axis table", 0) != 0) || m.part.rfind("grid", 0) == 0 ||
           m.part.rfind("bands", 0) == 0;
}
bool legendPart(const Mark& m) { return m.part == "legend"; }
bool plotPart(const Mark& m) { return m.part.rfind("plot ", 0) == 0 || m.part.rfind("margin ", 0) == 0; }
MarkTest both(MarkTest a, MarkTest b) {
    return [a = std::move(a), b = std::move(b)](const Mark& m) { return a(m) && b(m); };
}

std::string placeKey(const Mark& m) { return rounded(m.x) + "," + rounded(m.y) + "," + rounded(m.w) + "," + rounded(m.h); }
std::string wholeKey(const Mark& m) {
    std::string k = std::to_string(m.kind) + "|" + placeKey(m) + "|" + m.text + "|" + rounded(m.size) + "|" + rounded(m.rotate) + "|" +
                    m.symbol + "|" + m.dash + "|" + rounded(m.strokeWidth) + "|" + std::to_string(m.points);
    for (uint32_t c : m.colours) k += "|" + std::to_string(c);
    return k;
}

// More see-through: the marks' transparencies add up to more.
Property seeThrough(std::string family) {
    return {std::move(family), "more see-through marks", [](const Drawn& a, const Drawn& b) {
                const auto sum = [](const Drawn& d) {
                    double t = 0;
                    for (const Mark& m : d) t += 1 - m.alpha;
                    return t;
                };
                return sum(b) > sum(a) + 1e-6;
            }};
}

Property more(std::string family, std::string says, MarkTest t) {
    return {std::move(family), std::move(says), [t](const Drawn& a, const Drawn& b) { return countOf(b, t) > countOf(a, t); }};
}
Property fewer(std::string family, std::string says, MarkTest t) {
    return {std::move(family), std::move(says), [t](const Drawn& a, const Drawn& b) { return countOf(b, t) < countOf(a, t); }};
}
Property differ(std::string family, std::string says, MarkTest t, std::function<std::string(const Mark&)> k) {
    return {std::move(family), std::move(says),
            [t, k](const Drawn& a, const Drawn& b) { return keysOf(a, t, k) != keysOf(b, t, k); }};
}

// Less drawn: fewer marks, fewer outlined or filled, shorter texts, or shapes of less extent.
Property less(std::string family, std::string says) {
    return {std::move(family), std::move(says), [](const Drawn& a, const Drawn& b) {
                const auto chars = [](const Drawn& d) {
                    std::size_t n = 0;
                    for (const Mark& m : d) n += m.text.size();
                    return n;
                };
                const auto extent = [](const Drawn& d) {
                    double e = 0;
                    for (const Mark& m : d)
                        if (m.kind == Mark::Shape) e += std::fabs(m.w) + std::fabs(m.h);
                    return e;
                };
                return b.size() < a.size() || countOf(b, kStroked) < countOf(a, kStroked) ||
                       countOf(b, kFilled) < countOf(a, kFilled) || chars(b) < chars(a) || extent(b) + 0.5 < extent(a);
            }};
}

// Texts of the same content standing elsewhere (or turned otherwise): a text placed anew.
Property textsMove(std::string family, std::string says, MarkTest t) {
    return {std::move(family), std::move(says), [t](const Drawn& a, const Drawn& b) {
                const MarkTest texts = both(kText, t);
                const auto k = [](const Mark& m) { return m.text + "@" + rounded(m.x) + "," + rounded(m.y) + "," + rounded(m.rotate); };
                const std::vector<std::string> before = keysOf(a, texts, k), after = keysOf(b, texts, k);
                std::set<std::string> contents;
                for (const Mark& m : a)
                    if (texts(m)) contents.insert(m.text);
                for (const Mark& m : b)
                    if (texts(m) && contents.count(m.text) &&
                        std::find(before.begin(), before.end(), k(m)) == before.end())
                        return true;
                // Texts split, staggered or thinned where they stood whole before.
                return before != after && keysOf(a, texts, [](const Mark& m) { return m.text; }) !=
                                              keysOf(b, texts, [](const Mark& m) { return m.text; });
            }};
}

// The box around the marks that pass `t`.
std::string boxOf(const Drawn& d, const MarkTest& t) {
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (const Mark& m : d)
        if (t(m)) x0 = std::min(x0, m.x), y0 = std::min(y0, m.y), x1 = std::max(x1, m.x + m.w), y1 = std::max(y1, m.y + m.h);
    return rounded(x0) + "," + rounded(y0) + "," + rounded(x1) + "," + rounded(y1);
}

// The numbers an axis part writes, in their order along it, run from low to high (1), from
// high to low (-1), or neither (0: fewer than two).
std::map<std::string, int> axisRuns(const Drawn& d) {
    std::map<std::string, std::vector<std::pair<double, double>>> values;  // part: (place, value)
    for (const Mark& m : d) {
        if (m.kind != Mark::Text || m.part.rfind("axis ", 0) != 0 || m.part.rfind("axis table", 0) == 0) continue;
        char* end = nullptr;
        std::string t;
        for (char c : m.text)
            if (c != ',') t += c;
        const double v = std::strtod(t.c_str(), &end);
        if (t.empty() || end != t.c_str() + t.size()) continue;
        const bool along = m.part.find(" x") != std::string::npos || m.part.find("col") != std::string::npos;
        values[m.part].push_back({along ? m.x : -m.y, v});
    }
    std::map<std::string, int> out;
    for (auto& [part, vs] : values) {
        std::sort(vs.begin(), vs.end());
        out[part] = vs.size() < 2 || vs.front().second == vs.back().second ? 0 : vs.front().second < vs.back().second ? 1 : -1;
    }
    return out;
}

bool endsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool oneOf(const std::string& s, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return s == w; });
}

constexpr uint32_t kRed = 0xFF0000;

// Arrow heads: two strokes meeting at their tip (a path of three points) or a polygon of three
// or four corners (closed, filled, barbed), among a plot's marks.
bool arrowHead(const Mark& m) {
    if (m.kind != Mark::Shape || !plotPart(m)) return false;
    if (m.closed) return m.points == 3 || m.points == 4;
    if (m.points != 3 || !m.stroke || m.fill) return false;
    // Two strokes of one length meeting at an acute angle; a step's segment (level, then up or
    // down) also runs through three points, at a right angle.
    const double ax = m.x0 - m.tipX, ay = m.y0 - m.tipY, bx = m.x1 - m.tipX, by = m.y1 - m.tipY;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    return la > 0 && lb > 0 && std::abs(la - lb) <= 0.01 * std::max(la, lb) && (ax * bx + ay * by) / (la * lb) > 0.2;
}
// Heads at the ends asked for: some head at each end named (start: a line's first point, end:
// its last; a vector's origin and tip), none at an end not named, and heads placed otherwise
// than without the option.
Property headsAt(bool atStart, bool atEnd, std::string says) {
    return {"arrow heads", std::move(says), [atStart, atEnd](const Drawn& a, const Drawn& b) {
                std::vector<std::pair<double, double>> starts, ends;
                for (const Mark& m : b)
                    if (m.kind == Mark::Lines || (m.kind == Mark::Shape && plotPart(m) && !m.closed && m.points == 2)) {
                        starts.push_back({m.x0, m.y0});
                        ends.push_back({m.x1, m.y1});
                    }
                std::size_t heads = 0, atStarts = 0, atEnds = 0;
                for (const Mark& m : b) {
                    if (!arrowHead(m)) continue;
                    ++heads;
                    const auto at = [&](const std::vector<std::pair<double, double>>& ps) {
                        return std::any_of(ps.begin(), ps.end(),
                                           [&](const auto& p) { return std::hypot(m.tipX - p.first, m.tipY - p.second) <= 0.5; });
                    };
                    const bool s = at(starts), e = at(ends);
                    if ((!s && !e) || (s && !e && !atStart) || (e && !s && !atEnd)) return false;
                    atStarts += s, atEnds += e;
                }
                if (heads == 0 || (atStart && atStarts == 0) || (atEnd && atEnds == 0)) return false;
                return keysOf(a, arrowHead, placeKey) != keysOf(b, arrowHead, placeKey);
            }};
}

// Heads of the shape named: open (two strokes), closed (an outlined triangle), filled (a filled
// triangle) or barbed (filled, four corners).
Property headsShaped(const std::string& shape) {
    return {"arrow heads", "arrow heads " + shape, [shape](const Drawn&, const Drawn& b) {
                std::size_t heads = 0;
                for (const Mark& m : b) {
                    if (!arrowHead(m)) continue;
                    ++heads;
                    const bool ok = shape == "OPEN"     ? !m.closed
                                    : shape == "CLOSED" ? m.closed && m.stroke && !m.fill && m.points == 3
                                    : shape == "FILLED" ? m.closed && m.fill && m.points == 3
                                                        : m.closed && m.fill && m.points == 4;
                    if (!ok) return false;
                }
                return heads > 0;
            }};
}

// The property of a look's member (COLOR=, SIZE= ... of LINEATTRS=, LABELATTRS= ...), the
// marks it concerns chosen by the look.
Property lookProperty(const std::string& look, const std::string& member, const std::string& value) {
    const bool texts = look.find("LABEL") != std::string::npos || look.find("VALUE") != std::string::npos ||
                       look.find("TITLE") != std::string::npos || look.find("TEXT") != std::string::npos ||
                       look.find("HEADER") != std::string::npos;
    const bool markers = look.find("MARKER") != std::string::npos || look.find("OUTLIER") != std::string::npos ||
                         look.find("MEANATTRS") != std::string::npos;
    const MarkTest own = texts ? kText : kAny;
    const std::string f = texts ? "text looks" : "fills and outlines";
    if (member.empty() || endsWith(member, "ATTRS"))
        return differ(f, "a look of other colours", own, [](const Mark& m) {
            std::string k;
            for (uint32_t c : m.colours) k += std::to_string(c) + " ";
            return k + m.dash + rounded(m.strokeWidth);
        });
    if (member == "COLOR")
        return more(f, "more marks in the colour named", both(own, [](const Mark& m) {
                        return std::find(m.colours.begin(), m.colours.end(), kRed) != m.colours.end();
                    }));
    if (member == "SIZE")
        return differ(f, texts ? "texts of another size" : "marks of another size",
                      texts ? kText : markers ? kMarker : MarkTest([](const Mark& m) { return m.kind == Mark::Text || m.kind == Mark::Marker; }),
                      [](const Mark& m) { return rounded(m.size); });
    if (member == "THICKNESS")
        return differ(f, "lines of another thickness", kOutlined, [](const Mark& m) { return rounded(m.strokeWidth); });
    if (member == "PATTERN" && look.find("FILLPATTERN") == std::string::npos)
        return differ(f, "lines of another pattern", kOutlined, [](const Mark& m) { return m.dash; });
    // A hatch of another kind: its lines stand elsewhere (another slant, spacing or crossing).
    if (member == "PATTERN")
        return differ(f, "a hatch of another kind", kStroked, [](const Mark& m) { return placeKey(m) + "|" + m.dash; });
    if (member == "FAMILY") return differ(f, "texts in another face", kText, [](const Mark& m) { return m.family; });
    if (member == "WEIGHT")
        return value == "BOLD" ? more(f, "more bold texts", [](const Mark& m) { return kText(m) && m.bold; })
                               : fewer(f, "fewer bold texts", [](const Mark& m) { return kText(m) && m.bold; });
    if (member == "STYLE")
        return value == "ITALIC" ? more(f, "more italic texts", [](const Mark& m) { return kText(m) && m.italic; })
                                 : fewer(f, "fewer italic texts", [](const Mark& m) { return kText(m) && m.italic; });
    if (member == "TRANSPARENCY")
        return seeThrough(f);
    if (member == "SYMBOL")
        return more(f, "more markers of the symbol named", [value](const Mark& m) { return m.kind == Mark::Marker && m.symbol == value; });
    return {};
}

// What the option written as `text` (keyword `option`) of statement `statement` must show;
// `meaning`: its description.
// Panel cells in proportion to their ranges: the widths of the cells to the lengths of their x
// ranges alike (within half a pixel over the widest), and the heights to their y ranges.
bool cellsInProportion(const Cells& cells) {
    const auto alike = [&](double Cell::*room, double Cell::*span) {
        double low = 1e18, high = -1e18, widest = 0;
        std::size_t n = 0;
        for (const Cell& c : cells) {
            if (!(c.*span > 0) || !(c.*room > 0)) continue;
            const double per = c.*room / c.*span;
            low = std::min(low, per), high = std::max(high, per), widest = std::max(widest, c.*span);
            ++n;
        }
        return n >= 2 && (high - low) * widest <= 0.5;
    };
    return alike(&Cell::w, &Cell::xSpan) && alike(&Cell::h, &Cell::ySpan);
}

Property propertyOf(const std::string& statement, const std::string& option, const std::string& text, const std::string& meaning) {
    // The look it names and the member of the look (LINEATTRS=(COLOR=red)), and its value.
    std::string member, value;
    static const std::regex inner(R"(^[A-Z0-9_]+\s*=\s*\(\s*([A-Z0-9_]+)\s*=\s*'?([^')]*))", std::regex::icase);
    static const std::regex plain(R"(^[A-Z0-9_]+\s*=\s*\(?\s*'?([^')]*))", std::regex::icase);
    std::smatch m;
    if (std::regex_search(text, m, inner)) {
        member = upper(m[1].str());
        value = upper(m[2].str());
    } else if (std::regex_search(text, m, plain)) {
        value = upper(m[1].str());
    }
    // Options a still picture has no part in: nothing to show.
    if (minihost::output::draw::drawer::withoutPicture(option)) return {"without picture", "", {}};
    // Cells in proportion to their ranges: where every cell shows the same ranges, the cells of
    // equal sizes drawn without the option are what it asks.
    if (statement == "PANELBY" && option == "PROPORTIONAL")
        return {"panel sizes", "cells in proportion to their axis ranges", {},
                [](const Step& with) { return cellsInProportion(with.cells); }};
    const bool quoted = text.find("'Text A'") != std::string::npos;
    const bool axis = oneOf(statement, {"XAXIS", "YAXIS", "X2AXIS", "Y2AXIS", "COLAXIS", "ROWAXIS", "COLAXIS2", "ROWAXIS2"});
    const bool legend = oneOf(statement, {"DISCRETELEGEND", "KEYLEGEND", "GRADLEGEND"});
    const bool look = endsWith(option, "ATTRS") || meaning.rfind("The look of", 0) == 0;
    // A legend's title is bold without TITLEATTRS=: WEIGHT=BOLD asks for the bold title drawn.
    if (legend && option == "TITLEATTRS" && member == "WEIGHT" && value == "BOLD")
        return {"text looks", "a legend title in bold", {},
                [](const Step& with) { return with.picture.find("font-weight=\"bold\"") != std::string::npos; }};

    // Arrow heads: at the ends named, of the shape named, or none.
    if (oneOf(option, {"ARROWHEADPOS", "ARROWPOS"}))
        return headsAt(value == "START" || value == "BOTH", value == "END" || value == "BOTH", "arrow heads at the lines' " + value + " ends");
    if (oneOf(option, {"ARROWDIRECTION", "ARROWDIR"}))
        return headsAt(value == "IN" || value == "BOTH", value == "OUT" || value == "BOTH", "arrow heads pointing " + value);
    if (oneOf(option, {"ARROWHEADSHAPE", "ARROWSHAPE"})) return headsShaped(value);
    if (option == "NOARROWHEADS")
        return {"arrow heads", "no arrow heads", [](const Drawn& a, const Drawn& b) {
                    return countOf(b, arrowHead) == 0 && countOf(a, arrowHead) > 0;
                }};

    // Looks, in a look's own words (or a style element's look).
    if (look) {
        Property p = lookProperty(option, member, value);
        if (p.holds && axis && option.find("GRID") != std::string::npos)
            return {"grid", p.says + " on the grid", [h = p.holds](const Drawn& a, const Drawn& b) {
                        Drawn ga, gb;
                        for (const Mark& k : a)
                            if (k.part.rfind("grid", 0) == 0) ga.push_back(k);
                        for (const Mark& k : b)
                            if (k.part.rfind("grid", 0) == 0) gb.push_back(k);
                        return h(ga, gb);
                    }};
        return p;
    }
    // Colours named: more marks of that colour.
    if ((endsWith(option, "COLOR") || endsWith(option, "COLORS") || option == "COLORMODEL") && text.find("red") != std::string::npos)
        return more("fills and outlines", "more marks in the colour named",
                    [](const Mark& k) { return std::find(k.colours.begin(), k.colours.end(), kRed) != k.colours.end(); });
    if (option.find("TRANSPARENCY") != std::string::npos)
        return seeThrough("fills and outlines");
    // Formats: the values are written otherwise.
    if (option.find("FORMAT") != std::string::npos || meaning.find("The format") != std::string::npos)
        return differ("formats", "values written otherwise", kText, [](const Mark& k) { return k.text; });
    // A text given: it is written.
    if (quoted && option != "SPLITCHAR" && option != "EXCLUDE" && option != "MODELNAME")
        return more("texts", "the text given written", [](const Mark& k) { return k.kind == Mark::Text && k.text.find("Text A") != std::string::npos; });

    if (axis) {
        if (option == "GRID" || option == "MINORGRID")
            return more("grid", "more grid lines", [](const Mark& k) { return k.part.rfind("grid", 0) == 0; });
        if (option == "REVERSE")
            return {"axis values and ticks", "the axis values run the other way", [](const Drawn& a, const Drawn& b) {
                        const auto before = axisRuns(a), after = axisRuns(b);
                        for (const auto& [part, run] : before) {
                            auto it = after.find(part);
                            if (run != 0 && it != after.end() && it->second == -run) return true;
                        }
                        return false;
                    }};
        if (option == "MINOR" || option == "REFTICKS")
            return more("axis values and ticks", "more ticks", both(axisPart, [](const Mark& k) { return k.kind != Mark::Text; }));
        if (option == "DISPLAY" && (value.rfind("NO", 0) == 0 || value == "NONE"))
            return fewer("axis values and ticks", "fewer parts of the axis", axisPart);
        if (oneOf(option, {"LABELPOS", "VALUESHALIGN", "VALUESROTATE", "FITPOLICY", "ALTERNATE", "SPLITCHAR", "SPLITCHARNODROP",
                           "SPLITJUSTIFY"}))
            return textsMove("label placement", "axis texts placed anew", axisPart);
        return differ("axis values and ticks", "the axis drawn otherwise", axisPart, wholeKey);
    }
    if (legend) {
        if (oneOf(option, {"ACROSS", "DOWN", "SORTORDER", "LABELALIGN", "VALUEALIGN", "TITLEHALIGN", "TITLEJUSTIFY"}))
            return textsMove("legend layout", "the legend's texts placed anew", legendPart);
        if (oneOf(option, {"POSITION", "LOCATION", "OUTERPAD"}))
            return {"legend layout", "the legend placed anew",
                    [](const Drawn& a, const Drawn& b) { return boxOf(a, legendPart) != boxOf(b, legendPart); }};
        if (option == "BORDER") return more("legend layout", "a border", both(legendPart, kStroked));
        if (option == "NOBORDER") return fewer("legend layout", "no border", both(legendPart, kStroked));
        if (option == "OPAQUE")
            return {"legend layout", "a legend box hiding more of what lies under it", [](const Drawn& a, const Drawn& b) {
                        const auto seeThrough = [](const Drawn& d) {
                            double t = 0;
                            for (const Mark& m : d)
                                if (legendPart(m)) t += 1 - m.alpha;
                            return t;
                        };
                        return seeThrough(b) < seeThrough(a) - 1e-6;
                    }};
        if (option == "NOTITLE" || option == "EXCLUDE") return fewer("legend layout", "fewer texts", both(legendPart, kText));
        return differ("legend layout", "the legend drawn otherwise", legendPart, wholeKey);
    }
    // The plot on the second axes: those axes drawn.
    if (option == "X2AXIS" || option == "Y2AXIS")
        return more("axis values and ticks", "marks of the second axis", [option](const Mark& k) {
            return k.part.rfind(option == "X2AXIS" ? "axis x2" : "axis y2", 0) == 0;
        });
    // Rows left out.
    if (meaning.find("left out") != std::string::npos) return less("parts shown", "less drawn");
    // What the values drawn are (a statistic, a fit's parameters, the values a role reads):
    // the marks drawn otherwise.
    if (oneOf(option, {"STAT", "LIMITSTAT", "ALPHA", "MAXPOINTS", "DEGREE", "SMOOTH", "WHISKERPCT", "EXTREME", "TYPE",
                       "RESPONSE", "CATEGORY", "XORIGIN", "YORIGIN", "SLOPE", "OPEN", "CLOSE", "HEIGHT", "BINSTART",
                       "INITIALBARVALUE", "NUMSTD", "REWEIGHT", "NKNOTS", "PERCENTILE", "SHOWBINS", "SHOWXBINS", "SHOWYBINS"}))
        return differ("values drawn", "the values drawn otherwise", kAny, wholeKey);
    // Parts drawn besides the plot's own: limits, bands, joining lines, notches.
    if (oneOf(option, {"LIMITS", "CLM", "CLI", "CONNECT", "NOTCHES"}))
        return {"parts shown", "more drawn", [](const Drawn& a, const Drawn& b) {
                    return countOf(b, plotPart) > countOf(a, plotPart) ||
                           keysOf(a, plotPart, wholeKey) != keysOf(b, plotPart, wholeKey);
                }};
    // Missing values as a category or group of their own.
    if (option == "MISSING")
        return {"parts shown", "more categories or groups", [](const Drawn& a, const Drawn& b) {
                    return b.size() > a.size() || keysOf(a, kText, [](const Mark& k) { return k.text; }) !=
                                                      keysOf(b, kText, [](const Mark& k) { return k.text; });
                }};
    if (option == "FILLEDOUTLINEDMARKERS")
        return more("fills and outlines", "filled markers", [](const Mark& k) { return k.kind == Mark::Marker && k.fill; });
    // An entry of the legend left out.
    if (option.rfind("NOLEG", 0) == 0) return less("legend layout", "fewer legend entries");
    // Where the parts of a panel page stand.
    if (oneOf(option, {"LAYOUT", "START", "SPACING", "SPARSE", "ONEPANEL", "DROPTO", "AXIS", "CLASSDISPLAY", "NOCLIP",
                       "CATEGORYORDER"}))
        return differ("label placement", "marks placed anew", kAny, wholeKey);
    if (option == "NOVARNAME") return less("parts shown", "shorter headers");
    // A missing value breaks the line: more pieces of line.
    if (option == "BREAK") return more("parts shown", "the lines drawn in more pieces", [](const Mark& k) { return k.kind == Mark::Lines; });
    // Cycles of looks the groups take.
    if (oneOf(option, {"DATASYMBOLS", "DATALINEPATTERNS", "DATAFILLPATTERNS", "FILLTYPE"}))
        return differ("fills and outlines", "marks in other looks", kAny, wholeKey);
    // Groups side by side or in another order: the plot's marks placed anew.
    if (option == "GROUPDISPLAY" || option == "GROUPORDER")
        return differ("label placement", "the groups' marks placed anew", plotPart, wholeKey);
    if (option == "COLORSTAT") return differ("fills and outlines", "colours of another statistic", kAny, wholeKey);
    // Groups and colours of the data: the marks in other looks.
    if (option.find("GROUP") != std::string::npos || option == "COLORRESPONSE")
        return differ("fills and outlines", "marks in the looks of their groups or values", plotPart, [](const Mark& k) {
            std::string c;
            for (uint32_t v : k.colours) c += std::to_string(v) + " ";
            return c + k.symbol + k.dash;
        });
    // Line thickness by a response: the plot's lines in more widths than the line's one.
    if (oneOf(option, {"THICKRESP", "THICKNESSRESPONSE"}))
        return {"sizes of marks", "lines of several widths", [](const Drawn& a, const Drawn& b) {
                    const auto widths = [](const Drawn& d) {
                        std::set<std::string> w;
                        for (const Mark& m : d)
                            if (plotPart(m) && kStroked(m)) w.insert(rounded(m.strokeWidth));
                        return w.size();
                    };
                    return widths(b) >= 2 && widths(b) > widths(a);
                }};
    // Values drawn from other variables, counts or bins: the plot's marks placed anew.
    if (meaning.rfind("The variable", 0) == 0 || meaning.rfind("A variable", 0) == 0 || meaning.rfind("The number of", 0) == 0 ||
        meaning.find("bins") != std::string::npos || meaning.find("upper") != std::string::npos || meaning.find("lower") != std::string::npos)
        return differ("values drawn", "the plot's marks placed anew", plotPart, wholeKey);

    // Parts of a plot shown or left out.
    if (option == "BORDER") return more("fills and outlines", "a border", kStroked);
    if (option == "OPAQUE") return more("fills and outlines", "a background", kFilled);
    // FILL and OUTLINE: the part shown (where it was before, the other part may go).
    const auto shows = [](std::string says, MarkTest t) {
        return Property{"fills and outlines", std::move(says), [t](const Drawn& a, const Drawn& b) {
                            const MarkTest own = both(plotPart, t);
                            return countOf(b, own) > 0 && countOf(b, own) >= countOf(a, own);
                        }};
    };
    if (option == "FILL" || option == "BACKFILL") return shows("fills", kFilled);
    // NOFILL and NOOUTLINE: the part left out, or the other shown in its stead (where the part
    // was all there was).
    const auto leaves = [](std::string says, MarkTest gone, MarkTest other) {
        return Property{"fills and outlines", std::move(says), [gone, other](const Drawn& a, const Drawn& b) {
                            const MarkTest g = both(plotPart, gone), o = both(plotPart, other);
                            return countOf(b, g) < countOf(a, g) || countOf(b, o) > countOf(a, o);
                        }};
    };
    const MarkTest outlinedFill = [](const Mark& k) { return kFilled(k) && k.stroke; };
    if (option == "NOFILL") return leaves("fewer fills", kFilled, kStroked);
    if (option == "OUTLINE") return shows("outlines", kStroked);
    if (option == "NOOUTLINE")
        return Property{"fills and outlines", "fewer outlines", [outlinedFill, p = leaves("", kStroked, kFilled)](const Drawn& a, const Drawn& b) {
                            const MarkTest o = both(plotPart, outlinedFill);
                            return countOf(b, o) < countOf(a, o) || p.holds(a, b);
                        }};
    if (option == "FILLPATTERN") return more("fills and outlines", "hatches", [](const Mark& k) { return k.kind != Mark::Text; });
    if (option == "MARKERS") return more("parts shown", "more markers", kMarker);
    if (option == "NOMARKERS") return fewer("parts shown", "fewer markers", kMarker);
    // A polygon's LABEL: a text written for each polygon.
    if (option == "LABEL" && statement == "POLYGON") return differ("parts shown", "texts written", kText, [](const Mark& k) { return k.text; });
    if (oneOf(option, {"DATALABEL", "SEGLABEL", "CURVELABEL", "CURVELABELUPPER", "CURVELABELLOWER", "HIGHLABEL", "LOWLABEL",
                       "BLOCKLABEL", "DISPLAYSTATS", "XENDLABELS", "YENDLABELS"}))
        return differ("parts shown", "texts written", kText, [](const Mark& k) { return k.text; });
    if (meaning.rfind("No ", 0) == 0 || (option.rfind("NO", 0) == 0 && meaning.find(" not ") != std::string::npos))
        return less("parts shown", "less drawn");
    // An order: the same texts in other places.
    static const std::regex order(R"(\b(order|sorted)\b)");
    if (std::regex_search(meaning, order))
        return textsMove("label placement", "texts placed in another order", kAny);
    // How bars are scaled: the values of the response axis.
    if (option == "SCALE" && meaning.find("percent") != std::string::npos)
        return differ("axis values and ticks", "the axis values of another scale", axisPart, wholeKey);
    // Where texts stand.
    if (endsWith(option, "POS") || endsWith(option, "POSITION") || endsWith(option, "LOC") || endsWith(option, "LOCATION") ||
        endsWith(option, "ALIGN") || endsWith(option, "JUSTIFY") || endsWith(option, "ROTATE") || endsWith(option, "OFFSET") ||
        meaning.find("Where") != std::string::npos || meaning.find("line up") != std::string::npos)
        return differ("label placement", "marks placed anew", kAny, [](const Mark& k) { return k.text + "@" + placeKey(k) + rounded(k.rotate); });
    // Sizes of the plot's marks.
    if (endsWith(option, "WIDTH") || endsWith(option, "SCALE") || oneOf(option, {"BRADIUSMAX", "BRADIUSMIN", "SIZEMAX", "SIZEMIN", "THICKMAX", "THICKNESSMAX", "THICKMAXRESP",
                                                                                                  "THICKNESSMAXRESPONSE"}))
        return differ("sizes of marks", "marks of other sizes", plotPart, [](const Mark& k) { return std::to_string(k.kind) + placeKey(k) + rounded(k.size) + rounded(k.strokeWidth); });
    return {};
}

// The notes of a step, those the base step gives left aside, that name `keyword`: 990/60
// naming it as written (`options`), and 990/61 for a statement left out or another note of
// the drawing that names the option (`others`).
struct Notes {
    std::vector<std::string> options, others;
};
Notes notesNaming(const Step& step, const Step& base, const std::string& keyword) {
    Notes out;
    for (const auto& m : step.messages) {
        if (m.set != 990 || m.level != 'N' || m.text.rfind("Drawing: ", 0) != 0) continue;
        const bool inBase = std::any_of(base.messages.begin(), base.messages.end(),
                                        [&](const minihost::LoggedMessage& b) { return b.text == m.text; });
        if (inBase) continue;
        const std::string* named = m.inserts.empty() ? nullptr : std::get_if<std::string>(&m.inserts[0]);
        if (m.number == 60) {
            if (named && (named->rfind(keyword + "=", 0) == 0 || *named == keyword)) out.options.push_back(m.text);
        } else if (m.number == 61 || m.text.find(keyword) != std::string::npos) {
            out.others.push_back(m.text);
        }
    }
    return out;
}

// What one option text did in one step standing in.
struct Tried {
    bool ran = false, changed = false, drawn = false, withoutPicture = false;
    // The picture as without the option, and what the option asks shown by it on these data.
    bool shownAlready = false;
    bool holds = false;  // drawn, and its picture shows what the option asks
    std::set<std::string> changes;
    Notes notes;
};

struct Outcome {
    std::vector<std::string> faults, noted, unexercised, unjudged;
    std::set<std::string> shownAlready;  // drawn as without them, which is what they ask on these data
    std::map<std::string, std::size_t> judged;  // family: options drawn as they ask
    std::size_t exercised = 0, sameTemplate = 0, withoutPicture = 0;
};

// An option text whose figure a test breaks on purpose: drawn as something else (the figure
// without it, each marker of another symbol) though its picture still differs.
std::string gDrawnAsOther;

// Runs the option texts in one step standing in: the tries of each.
std::vector<Tried> tryAll(const std::string& baseStep, std::vector<std::pair<std::string, std::string>>& variants,
                          const std::vector<Property>& properties, const std::string& what) {
    std::vector<Tried> tried(variants.size());
    std::string program = replaced(baseStep, "") + "\n";
    for (const auto& v : variants) program += replaced(baseStep, v.second) + "\n";
    std::vector<Step> steps = runSteps(program);
    if (steps.size() != variants.size() + 1) {
        ADD_FAILURE() << what << ": " << steps.size() << " steps run of " << variants.size() + 1;
        return tried;
    }
    const Step& plain = steps[0];
    if (plain.returnCode != 0) {
        ADD_FAILURE() << what << ": the step standing in fails: " << replaced(baseStep, "");
        return tried;
    }
    // Options whose value names a variable: again with a character one where the numeric one fails.
    std::vector<std::size_t> retry;
    std::string again;
    for (std::size_t i = 0; i < variants.size(); ++i) {
        std::string text = variants[i].second;
        bool renamed = false;
        for (std::size_t at = text.find("=z"); at != std::string::npos; at = text.find("=z", at + 2))
            if (at + 2 == text.size() || !std::isalnum(static_cast<unsigned char>(text[at + 2]))) {
                text[at + 1] = 'c';
                renamed = true;
            }
        if (steps[i + 1].returnCode == 0 || !renamed) continue;
        variants[i].second = text;
        retry.push_back(i);
        again += replaced(baseStep, text) + "\n";
    }
    if (!retry.empty()) {
        std::vector<Step> second = runSteps(again);
        for (std::size_t k = 0; k < retry.size() && k < second.size(); ++k) steps[retry[k] + 1] = std::move(second[k]);
    }
    for (std::size_t i = 0; i < variants.size(); ++i) {
        if (!gDrawnAsOther.empty() && variants[i].second == gDrawnAsOther && steps[i + 1].returnCode == 0) {
            steps[i + 1].drawn = plain.drawn;
            for (Mark& m : steps[i + 1].drawn)
                if (m.kind == Mark::Marker) m.symbol = "TRIANGLEFILLED";
            steps[i + 1].picture = plain.picture + "<!-- another symbol -->";
        }
        const Step& step = steps[i + 1];
        Tried& t = tried[i];
        t.ran = step.returnCode == 0;
        t.changed = t.ran && unnamed(step.templateText) != unnamed(plain.templateText);
        if (!t.changed) continue;
        t.changes = templateChanges(plain.templateText, step.templateText);
        t.drawn = step.picture != plain.picture;
        t.holds = t.drawn && properties[i].holds && properties[i].holds(plain.drawn, step.drawn);
        t.withoutPicture = onlyWithoutPicture(t.changes) || t.changes.count(kDrawnAnyway) > 0;
        t.shownAlready = !t.drawn && properties[i].shows && properties[i].shows(step);
        t.notes = notesNaming(step, plain, variants[i].first);
    }
    return tried;
}

// Runs every option form of the procedure's statements in the steps standing in for them.
Outcome checkProcedure(const std::string& grammarFile, const std::vector<Base>& bases, const std::string& procedure,
                       const std::function<bool(const std::string&)>& take,
                       const std::function<bool(const std::string&)>& takeOption = {}) {
    Outcome outcome;
    const grammargen::Description d = grammargen::readDescription(grammarFile);
    std::vector<std::pair<std::string, std::string>> statements;  // keyword, body rule
    statements.emplace_back("PROC", "proc_statement");
    for (const grammargen::StatementInfo& s : d.statements)
        for (const std::string& k : s.keywords) statements.emplace_back(k, s.bodyRule);
    for (const auto& statement : statements) {
        // Named references, not a structured binding: the lambdas below take them.
        const std::string& keyword = statement.first;
        const std::string& bodyRule = statement.second;
        if (!take(keyword)) continue;
        auto base = std::find_if(bases.begin(), bases.end(), [&](const Base& b) { return keyword == b.keyword; });
        Writer writer{d, "z", {}, {}};
        std::vector<OptionForm> forms;
        writer.optionsOf(d.rules.at(bodyRule).body, forms);
        if (forms.empty()) continue;
        if (base == bases.end()) {
            // A statement of the same body as one with a step (KEYLEGEND, DISCRETELEGEND).
            if (std::none_of(statements.begin(), statements.end(), [&](const auto& other) {
                    return other.second == bodyRule && other.first != keyword &&
                           std::any_of(bases.begin(), bases.end(), [&](const Base& b) { return other.first == b.keyword; });
                }))
                ADD_FAILURE() << procedure << " statement " << keyword << " has options but no step to stand in";
            continue;
        }
        std::vector<std::pair<std::string, std::string>> texts;  // option keyword, text
        for (const OptionForm& f : forms)
            for (const std::string& t : f.texts)
                if (!takeOption || takeOption(f.keyword)) texts.emplace_back(f.keyword, t);
        if (texts.empty()) continue;
        std::vector<Property> properties;
        for (const auto& text : texts) {
            auto doc = d.optionDocs.find(keyword + ":" + text.first);
            if (doc == d.optionDocs.end()) doc = d.optionDocs.find(text.first);
            properties.push_back(propertyOf(keyword, text.first, text.second, doc == d.optionDocs.end() ? std::string() : doc->second.meaning));
        }
        // Each step standing in; a text is drawn there when its picture changes, or when another
        // text changes the same options of the template and its picture changes (this one asks
        // for what is drawn without it).
        std::vector<std::vector<Tried>> all;
        std::vector<std::vector<std::pair<std::string, std::string>>> written;
        for (const std::string& step : stepsOf(*base)) {
            std::vector<std::pair<std::string, std::string>> variants = texts;
            all.push_back(tryAll(step, variants, properties, procedure + " " + keyword));
            written.push_back(std::move(variants));
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string what = procedure + " " + keyword + " " + texts[i].second;
            bool ran = false, changed = false, passed = false, drawnHere = false, holds = false;
            std::string changes, note;
            for (std::size_t b = 0; b < all.size(); ++b) {
                const std::vector<Tried>& tried = all[b];
                const Tried& t = tried[i];
                ran = ran || t.ran;
                if (!t.changed) continue;
                changed = true;
                const bool drawn = t.drawn || std::any_of(tried.begin(), tried.end(), [&](const Tried& other) {
                    return other.drawn && std::includes(other.changes.begin(), other.changes.end(), t.changes.begin(), t.changes.end());
                });
                const bool named = !t.notes.options.empty() || !t.notes.others.empty();
                // Drawn, yet named: where the option changes one option of the template, the
                // picture changes with it (where it changes several, a note may name a part
                // of it that is not drawn).
                if (t.drawn && !t.notes.options.empty() && t.changes.size() == 1)
                    outcome.faults.push_back(what + ": drawn, yet named as not drawn: " + t.notes.options.front());
                // The picture the same as without it, and that is what it asks on these data
                // (cells of one range are equal in proportion to it): drawn, never to be named.
                if (t.shownAlready && !t.notes.options.empty())
                    outcome.faults.push_back(what + ": the picture shows what it asks, yet named as not drawn: " + t.notes.options.front());
                if (t.shownAlready) outcome.shownAlready.insert(what);
                if (drawn || named || t.withoutPicture || t.shownAlready) passed = true;
                // Drawn and named by no note: drawn as the option says, where it is drawn.
                if (t.drawn && !named) {
                    drawnHere = true;
                    holds = holds || t.holds;
                }
                if (t.withoutPicture) ++outcome.withoutPicture;
                if (named && note.empty()) note = (t.notes.options.empty() ? t.notes.others : t.notes.options).front();
                if (changes.empty())
                    for (const std::string& c : t.changes) changes += " " + c;
            }
            if (!ran) {
                outcome.unexercised.push_back(what);
                continue;
            }
            if (!changed) {
                ++outcome.sameTemplate;
                continue;
            }
            ++outcome.exercised;
            if (!passed)
                outcome.faults.push_back(what + ": the template changes (" + changes.substr(1) +
                                         "), the picture does not, and no note names it");
            if (properties[i].family == "without picture") {
            } else if (drawnHere && !properties[i].holds) outcome.unjudged.push_back(what);
            else if (drawnHere && !holds)
                outcome.faults.push_back(what + ": drawn as something else: the picture does not show " + properties[i].says +
                                         " (" + properties[i].family + ")");
            else if (drawnHere) ++outcome.judged[properties[i].family];
            if (!note.empty()) outcome.noted.push_back(what + "  (" + note + ")");
        }
    }
    return outcome;
}

// Options the drawing is known not to draw yet in the steps standing in, though it reads them
// (so no note names them), by statement and option as the generated text begins (both
// procedures). Each is listed on the test's output; any other such option fails the test.
struct KnownGap {
    const char* option;
    const char* why;
};
const std::vector<KnownGap> kKnownGaps = {};

// KNOWN FAULTS: what the check finds wrong with the axes and is not mended yet, each listed on
// the test's output instead of failing it; an option mended leaves its entry unused. By the
// axis statements of both procedures (`statements`: their keywords) and the option as the
// generated text begins.
struct KnownFault {
    std::vector<std::string> statements;
    const char* option;
    const char* why;
};
const std::vector<std::string> kAxes = {"XAXIS", "X2AXIS", "YAXIS", "Y2AXIS", "COLAXIS", "ROWAXIS"};
const std::vector<KnownFault> kKnownFaults = {
    // What the steps cannot show: their tick values fit their place (nothing to thin, turn or
    // split, the split characters unused), their ticks are whole numbers already and their
    // categories sort alike in every order.
    {kAxes, "FITPOLICY=", "the steps' tick values fit their place"},
    {kAxes, "SPLITCHAR", "the steps' tick values fit their place and are never split"},
    {kAxes, "INTEGER", "the steps' ticks are whole numbers already"},
    {kAxes, "DISCRETEORDER=", "the steps' categories sort alike in every order"},
    // Rows of a missing block value left out: the panel's steps' block values are never missing.
    {{"BLOCK"}, "NOMISSINGCLASS", "the steps' block values hold no missing class"},
    // The steps' one row of a missing category has a missing class g too: in a panel by g it
    // stands in no panel cell, so keeping missing categories draws nothing more.
    {{"VBARBASIC", "HBARBASIC", "VBARPARM", "HBARPARM", "VBOX", "HBOX"}, "MISSING", "the steps' missing category stands in no panel cell"},
    // Rows of an axis table's missing class left out: the steps' class values are never missing.
    {{"XAXISTABLE", "YAXISTABLE", "COLAXISTABLE", "ROWAXISTABLE"}, "NOMISSINGCLASS", "the steps' axis tables hold no missing class"},
    // The steps' one row of a missing group is a spline of one point, which draws nothing: its
    // group has no entry in the legend, so leaving it out changes nothing drawn.
    {{"SPLINE"}, "NOMISSINGGROUP", "the steps' missing group draws no spline"},
    // In a panel by the group variable the missing group's row stands in no cell: its vector or
    // band is drawn nowhere, so the legend (listing the looks the cells draw) gives it no entry,
    // and leaving the group out changes nothing drawn.
    {{"VECTOR", "BAND"}, "NOMISSINGGROUP", "the steps' missing group stands in no panel cell and draws nothing"},
    // In a panel by the group variable, the missing group's row stands in no cell, so it has
    // no legend entry; yet it keeps its place in the cycle of looks, and leaving it out moves
    // the other groups' colours instead of drawing less.
    {{"SCATTER", "BUBBLE", "TEXT", "HIGHLOW", "SERIES", "STEP", "NEEDLE"}, "NOMISSINGGROUP", "a group in no panel cell keeps its place among the looks"},
};

const KnownFault* knownFault(const std::string& fault) {
    const std::size_t space = fault.find(' ');
    if (space == std::string::npos) return nullptr;
    const std::size_t second = fault.find(' ', space + 1);
    if (second == std::string::npos) return nullptr;
    const std::string statement = fault.substr(space + 1, second - space - 1);
    for (const KnownFault& k : kKnownFaults)
        if (std::find(k.statements.begin(), k.statements.end(), statement) != k.statements.end() &&
            fault.compare(second + 1, std::strlen(k.option), k.option) == 0)
            return &k;
    return nullptr;
}

// The known gap a fault ("QVPLOT VBOX EXTREME: ...") is, or null.
const KnownGap* knownGap(const std::string& fault) {
    const std::size_t space = fault.find(' ');
    if (space == std::string::npos) return nullptr;
    for (const KnownGap& k : kKnownGaps)
        if (fault.compare(space + 1, std::strlen(k.option), k.option) == 0) return &k;
    return nullptr;
}

void report(const Outcome& o, const std::string& procedure) {
    std::printf("%s: %zu options change the template (%zu only in what a still picture has no part in), %zu do not "
                "change it here, %zu could not be run\n",
                procedure.c_str(), o.exercised, o.withoutPicture, o.sameTemplate, o.unexercised.size());
    std::printf("%s options noted as not drawn (%zu):\n", procedure.c_str(), o.noted.size());
    for (const std::string& n : o.noted) std::printf("  %s\n", n.c_str());
    std::printf("%s options drawn as they ask, by family:", procedure.c_str());
    for (const auto& [family, n] : o.judged) std::printf(" %s %zu;", family.c_str(), n);
    std::printf("\n%s options whose picture is the one without them, which is what they ask on these data (%zu):\n",
                procedure.c_str(), o.shownAlready.size());
    for (const std::string& n : o.shownAlready) std::printf("  %s\n", n.c_str());
    std::printf("%s options drawn that what they mean cannot judge (%zu):\n", procedure.c_str(), o.unjudged.size());
    for (const std::string& n : o.unjudged) std::printf("  %s\n", n.c_str());
    if (!o.unexercised.empty()) {
        std::printf("%s options the generated steps do not run with:\n", procedure.c_str());
        for (const std::string& n : o.unexercised) std::printf("  %s\n", n.c_str());
    }
    for (const std::string& f : o.faults) {
        if (const KnownGap* k = knownGap(f)) std::printf("%s known gap (%s): %s\n", procedure.c_str(), k->why, f.c_str());
        else if (const KnownFault* k = knownFault(f)) std::printf("%s KNOWN FAULT (%s): %s\n", procedure.c_str(), k->why, f.c_str());
        else ADD_FAILURE() << f;
    }
}

std::vector<Base> plotBases() { return std::vector<Base>(std::begin(kPlotBases), std::end(kPlotBases)); }

// The panel's own statements, and the plot statements as they stand in a graph (axes apart).
std::vector<Base> panelBases() {
    static std::vector<std::string> texts;
    static std::vector<Base> out;
    if (!out.empty()) return out;
    out.assign(std::begin(kPanelBases), std::end(kPanelBases));
    const auto own = [&](const char* k) {
        return std::any_of(std::begin(kPanelBases), std::end(kPanelBases), [&](const Base& p) { return std::string(p.keyword) == k; });
    };
    texts.reserve(4 * std::size(kPlotBases));
    for (const Base& b : kPlotBases) {
        if (own(b.keyword) || std::string(b.keyword).find("AXIS") != std::string::npos) continue;
        texts.push_back(panelStep(b.step));
        const char* first = texts.back().c_str();
        const char* second = nullptr;
        const char* third = nullptr;
        const char* fourth = nullptr;
        // A legend inside the plot area is QVPLOT's alone: that step does not stand in here.
        const auto inPanel = [](const char* step) {
            return step && std::string(step).find("location=inside") == std::string::npos ? step : nullptr;
        };
        if (b.other) {
            texts.push_back(panelStep(b.other));
            second = texts.back().c_str();
        }
        if (b.third) {
            texts.push_back(panelStep(b.third));
            third = texts.back().c_str();
        }
        if (inPanel(b.fourth)) {
            texts.push_back(panelStep(b.fourth));
            fourth = texts.back().c_str();
        }
        out.push_back({b.keyword, first, second, third, fourth});
    }
    return out;
}

// Plot statements apart from the others, so that the parts run side by side.
bool plotStatement(const std::string& keyword) {
    return std::any_of(std::begin(kPlotBases), std::end(kPlotBases), [&](const Base& b) {
        const std::string step = b.step;
        return keyword == b.keyword && step.find("; scatter x=x y=y;") == std::string::npos && step.find(" / ") != std::string::npos &&
               keyword.find("AXIS") == std::string::npos && keyword.find("LEGEND") == std::string::npos &&
               keyword != "LEGENDITEM" && keyword.rfind("SYMBOL", 0) != 0 && keyword != "INSET" && keyword != "PANELBY";
    });
}

// An annotation placed in data values that a panel page has no axes for is drawn, or named as
// a statement left out (990/61); its options are never named one by one as if the rest were
// drawn. QVPLOT draws it with no note.
TEST(OptionPairs, AnnotationInDataValuesIsDrawnOrNamedAsAStatement) {
    const std::vector<Step> steps = runSteps(
        "proc qvpanel data=pairs qvanno=annospaces; panelby g; scatter x=x y=y; run;\n"
        "proc qvplot data=pairs qvanno=annospaces; scatter x=x y=y; run;\n");
    ASSERT_EQ(steps.size(), 2u);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(k == 0 ? "QVPANEL" : "QVPLOT");
        EXPECT_EQ(steps[k].returnCode, 0);
        std::size_t statements = 0;
        for (const minihost::LoggedMessage& m : steps[k].messages) {
            if (m.set != 990) continue;
            EXPECT_NE(m.number, 60) << m.text;
            if (m.number == 61) {
                EXPECT_NE(m.text.find("statement DrawText is not drawn"), std::string::npos) << m.text;
                ++statements;
            }
        }
        EXPECT_LE(statements, k == 0 ? 1u : 0u);
    }
}

// An option drawn as something else fails the check as an option not drawn does: the figure
// of MARKERATTRS=(COLOR=red) broken on purpose (its markers of another symbol, in the colour
// they had) changes the picture, yet not as a colour asks.
TEST(OptionPairs, AnOptionDrawnAsSomethingElseFails) {
    const auto markerLooks = [](const std::string& k) { return k == "MARKERATTRS"; };
    const auto scatter = [](const std::string& k) { return k == "SCATTER"; };
    const Outcome right = checkProcedure(GRAMMAR_ROOT "/plot/qvplot.grammar", plotBases(), "QVPLOT", scatter, markerLooks);
    EXPECT_EQ(right.faults, std::vector<std::string>{});
    EXPECT_GT(right.judged.count("fills and outlines"), 0u);
    gDrawnAsOther = "MARKERATTRS=(COLOR=red)";
    const Outcome broken = checkProcedure(GRAMMAR_ROOT "/plot/qvplot.grammar", plotBases(), "QVPLOT", scatter, markerLooks);
    gDrawnAsOther.clear();
    ASSERT_EQ(broken.faults.size(), 1u);
    EXPECT_EQ(broken.faults[0].rfind("QVPLOT SCATTER MARKERATTRS=(COLOR=red): drawn as something else", 0), 0u) << broken.faults[0];
    // The property itself: it holds for the figure drawn as the option says, not for one drawn
    // as another option says, nor for the figure without it.
    const std::vector<Step> steps = runSteps(
        "proc qvplot data=pairs; scatter x=x y=y; run;\n"
        "proc qvplot data=pairs; scatter x=x y=y / markerattrs=(color=red); run;\n"
        "proc qvplot data=pairs; scatter x=x y=y / markerattrs=(symbol=TriangleFilled); run;\n");
    ASSERT_EQ(steps.size(), 3u);
    const Property colour = propertyOf("SCATTER", "MARKERATTRS", "MARKERATTRS=(COLOR=red)", "The look of the markers.");
    ASSERT_TRUE(colour.holds);
    EXPECT_TRUE(colour.holds(steps[0].drawn, steps[1].drawn));
    EXPECT_FALSE(colour.holds(steps[0].drawn, steps[2].drawn));
    EXPECT_FALSE(colour.holds(steps[0].drawn, steps[0].drawn));
    const Property symbol = propertyOf("SCATTER", "MARKERATTRS", "MARKERATTRS=(SYMBOL=TriangleFilled)", "The look of the markers.");
    ASSERT_TRUE(symbol.holds);
    EXPECT_TRUE(symbol.holds(steps[0].drawn, steps[2].drawn));
    EXPECT_FALSE(symbol.holds(steps[0].drawn, steps[1].drawn));
}

// The arrow-head properties tell the ends and shapes apart: each holds for the figure drawn as
// its option says and fails for heads at the other end, of another shape, or none.
TEST(OptionPairs, ArrowHeadPropertiesTellEndsAndShapesApart) {
    const std::vector<Step> steps = runSteps(
        "proc qvplot data=pairs; series x=x y=y; run;\n"
        "proc qvplot data=pairs; series x=x y=y / arrowpos=start; run;\n"
        "proc qvplot data=pairs; series x=x y=y / arrowpos=end; run;\n"
        "proc qvplot data=pairs; series x=x y=y / arrowpos=end arrowshape=filled; run;\n"
        "proc qvplot data=pairs; series x=x y=y / arrowpos=end arrowshape=barbed; run;\n"
        "proc qvplot data=pairs; vector x=x y=y; run;\n"
        "proc qvplot data=pairs; vector x=x y=y / arrowdir=in; run;\n"
        "proc qvplot data=pairs; vector x=x y=y / noarrowheads; run;\n"
        "proc qvplot data=pairs; vector x=x y=y / arrowshape=closed; run;\n");
    ASSERT_EQ(steps.size(), 9u);
    const auto& plain = steps[0].drawn;
    const auto& start = steps[1].drawn;
    const auto& end = steps[2].drawn;
    const auto& filled = steps[3].drawn;
    const auto& barbed = steps[4].drawn;
    const auto& out = steps[5].drawn;
    const auto& in = steps[6].drawn;
    const auto& none = steps[7].drawn;
    const auto& closed = steps[8].drawn;
    const Property atStart = propertyOf("SERIES", "ARROWHEADPOS", "ARROWHEADPOS=START", "");
    const Property atEnd = propertyOf("SERIES", "ARROWHEADPOS", "ARROWHEADPOS=END", "");
    const Property both = propertyOf("SERIES", "ARROWHEADPOS", "ARROWHEADPOS=BOTH", "");
    ASSERT_TRUE(atStart.holds && atEnd.holds && both.holds);
    EXPECT_TRUE(atStart.holds(plain, start));
    EXPECT_FALSE(atStart.holds(plain, end));
    EXPECT_FALSE(atStart.holds(plain, plain));
    EXPECT_TRUE(atEnd.holds(plain, end));
    EXPECT_TRUE(atEnd.holds(start, end));
    EXPECT_FALSE(atEnd.holds(plain, start));
    EXPECT_FALSE(both.holds(plain, end));
    const Property shapeFilled = propertyOf("SERIES", "ARROWHEADSHAPE", "ARROWHEADSHAPE=FILLED", "");
    const Property shapeBarbed = propertyOf("SERIES", "ARROWHEADSHAPE", "ARROWHEADSHAPE=BARBED", "");
    const Property shapeOpen = propertyOf("SERIES", "ARROWHEADSHAPE", "ARROWHEADSHAPE=OPEN", "");
    const Property shapeClosed = propertyOf("VECTOR", "ARROWHEADSHAPE", "ARROWHEADSHAPE=CLOSED", "");
    ASSERT_TRUE(shapeFilled.holds && shapeBarbed.holds && shapeOpen.holds && shapeClosed.holds);
    EXPECT_TRUE(shapeFilled.holds(end, filled));
    EXPECT_FALSE(shapeFilled.holds(end, barbed));
    EXPECT_FALSE(shapeFilled.holds(end, end));
    EXPECT_TRUE(shapeBarbed.holds(end, barbed));
    EXPECT_FALSE(shapeBarbed.holds(end, filled));
    EXPECT_TRUE(shapeOpen.holds(filled, end));
    EXPECT_FALSE(shapeOpen.holds(end, filled));
    EXPECT_TRUE(shapeClosed.holds(out, closed));
    EXPECT_FALSE(shapeClosed.holds(out, out));
    const Property dirIn = propertyOf("VECTOR", "ARROWDIRECTION", "ARROWDIRECTION=IN", "");
    const Property dirOut = propertyOf("VECTOR", "ARROWDIRECTION", "ARROWDIRECTION=OUT", "");
    ASSERT_TRUE(dirIn.holds && dirOut.holds);
    EXPECT_TRUE(dirIn.holds(out, in));
    EXPECT_FALSE(dirIn.holds(in, out));
    EXPECT_TRUE(dirOut.holds(in, out));
    EXPECT_FALSE(dirOut.holds(out, in));
    const Property noHeads = propertyOf("VECTOR", "NOARROWHEADS", "NOARROWHEADS", "No arrow heads.");
    ASSERT_TRUE(noHeads.holds);
    EXPECT_TRUE(noHeads.holds(out, none));
    EXPECT_FALSE(noHeads.holds(none, out));
}

// Thickness by a response must show lines of several widths: a line drawn in other colours by a
// colour response, or thicker as a whole, does not pass for it.
TEST(OptionPairs, ThicknessByResponseShowsLinesOfSeveralWidths) {
    for (const char* statement : {"series x=x y=y", "step x=x y=y", "vector x=x y=y"}) {
        SCOPED_TRACE(statement);
        const std::string p = std::string("proc qvplot data=pairs; ") + statement;
        const std::vector<Step> steps = runSteps(p + "; run;\n" + p + " / thickresp=z; run;\n" + p +
                                                 " / colorresponse=z; run;\n" + p + " / lineattrs=(thickness=3); run;\n");
        ASSERT_EQ(steps.size(), 4u);
        for (const char* option : {"THICKRESP", "THICKNESSRESPONSE"}) {
            const Property thick = propertyOf("SERIES", option, std::string(option) + "=z", "A variable whose values set the line thickness.");
            ASSERT_TRUE(thick.holds);
            EXPECT_TRUE(thick.holds(steps[0].drawn, steps[1].drawn));
            EXPECT_FALSE(thick.holds(steps[0].drawn, steps[2].drawn));
            EXPECT_FALSE(thick.holds(steps[0].drawn, steps[3].drawn));
            EXPECT_FALSE(thick.holds(steps[0].drawn, steps[0].drawn));
        }
    }
}

TEST(OptionPairs, QvplotPlotStatements) {
    report(checkProcedure(GRAMMAR_ROOT "/plot/qvplot.grammar", plotBases(), "QVPLOT", plotStatement), "QVPLOT");
}

TEST(OptionPairs, QvplotOtherStatements) {
    report(checkProcedure(GRAMMAR_ROOT "/plot/qvplot.grammar", plotBases(), "QVPLOT",
                          [](const std::string& k) { return !plotStatement(k); }),
           "QVPLOT");
}

TEST(OptionPairs, QvpanelPlotStatements) {
    report(checkProcedure(GRAMMAR_ROOT "/panel/qvpanel.grammar", panelBases(), "QVPANEL", plotStatement), "QVPANEL");
}

TEST(OptionPairs, QvpanelOtherStatements) {
    report(checkProcedure(GRAMMAR_ROOT "/panel/qvpanel.grammar", panelBases(), "QVPANEL",
                          [](const std::string& k) { return !plotStatement(k); }),
           "QVPANEL");
}


// PANELBY PROPORTIONAL on cells that all show one range: the picture is the one without it,
// which is what it asks (equal ranges, equal cells). The check takes that for drawn, and fails
// a note naming it; cells of equal size over ranges of different lengths do not show it.
TEST(OptionPairs, AnOptionWhoseEffectTheDataCannotShowIsDrawnWhenTheFigureShowsIt) {
    const auto panelBy = [](const std::string& k) { return k == "PANELBY"; };
    const auto proportional = [](const std::string& k) { return k == "PROPORTIONAL"; };
    const Outcome o = checkProcedure(GRAMMAR_ROOT "/panel/qvpanel.grammar", panelBases(), "QVPANEL", panelBy, proportional);
    EXPECT_EQ(o.faults, std::vector<std::string>{});
    EXPECT_EQ(o.noted, std::vector<std::string>{});
    EXPECT_FALSE(o.shownAlready.empty());
    const std::vector<Step> steps = runSteps("proc qvpanel data=pairs; panelby g / proportional; scatter x=x y=y; run;\n");
    ASSERT_EQ(steps.size(), 1u);
    ASSERT_GE(steps[0].cells.size(), 2u);
    EXPECT_TRUE(cellsInProportion(steps[0].cells));
    Cells unequal = steps[0].cells;
    unequal[0].xSpan *= 2;
    EXPECT_FALSE(cellsInProportion(unequal));
    Cells taller = steps[0].cells;
    taller[1].h += 20;
    EXPECT_FALSE(cellsInProportion(taller));
}

}  // namespace
