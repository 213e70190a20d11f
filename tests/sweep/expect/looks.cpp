// The look of each group value and the legend's entries.
//
// The groups of a plot are the formatted values of its GROUP= variable over the graph's rows (a
// panel page's: every panel of its BY group), a missing value left out. Their order:
// GROUPORDER=DATA (the default) the order they first come in, REVERSEDATA the other way,
// ASCENDING and DESCENDING by value (numbers by the number, texts byte by byte).
// The look of a group:
//   - an attribute map (DATTRMAP= and the plot's ATTRID=) gives the rows of its ID: the row whose
//     Value is the group's text (without regard to case when the ID's first row has
//     NoCase=true), else the _OTHER_ row; a missing group the _MISSING_ row; FillColor is the
//     fill, MarkerColor the markers', LineColor the lines', MarkerSymbol the symbol;
//   - STYLEATTRS lists, taken in turn in the groups' order: DATACOLORS= the fills,
//     DATACONTRASTCOLORS= the lines and markers, DATASYMBOLS= the symbols, DATAFILLPATTERNS=
//     the fill patterns;
//   - otherwise the style's data looks in turn (kDataLooks).
// The same group has the same look in every cell and in the legend ("looks"). A legend of the
// groups (titled as KEYLEGEND TITLE= says, else by the group variable's label) lists them in
// their order; with an attribute map whose first row says Show=ATTRMAP, the map's values in the
// map's order. A legend swatch of a plot drawn with fill patterns shows its pattern ("legend").
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "tests/sweep/expect/model_parts.h"

namespace expect {

namespace {

// The style's data looks, GraphData1 to 12: line and marker colour, fill, symbol.
struct DataLook {
    uint32_t colour, fill;
    const char* symbol;
};
constexpr DataLook kDataLooks[12] = {
    {0x2A5CAA, 0x8FAADC, "circle"},   {0xC0392B, 0xE59A92, "plus"},     {0x2E8B57, 0x8FCBA8, "x"},
    {0x7D3C98, 0xC3A0D3, "triangle"}, {0xD4880F, 0xF0C584, "square"},   {0x1B9AAA, 0x8DCFD7, "asterisk"},
    {0x7F6A4D, 0xC4B59F, "diamond"},  {0xC2457F, 0xE6A6C4, "circle"},   {0x4D5D6E, 0xA7B1BC, "plus"},
    {0x8C8C1A, 0xCFCF86, "x"},        {0x3B3B98, 0x9D9DD0, "triangle"}, {0xB5651D, 0xDDB28C, "square"},
};

// A colour a look asks for: a code (CXrrggbb, #rrggbb) is drawn as written; a name is read by
// the module's own colour naming, which the model does not repeat, so a named colour is held
// to its hue and its greyness only.
struct Colour {
    uint32_t rgb = 0;
    bool named = false;
};

struct Look {
    std::optional<Colour> colour, fill, line;
    std::string symbol, pattern;
    std::string from;  // where it comes from, for the message
};

std::optional<Colour> colourOf(const std::string& text) {
    const auto c = colourIn(text);
    if (!c) return std::nullopt;
    const std::string t = upperCase(trim(text));
    const bool code = (t.size() == 8 && t.rfind("CX", 0) == 0) || (t.size() == 7 && t[0] == '#');
    return Colour{*c, !code};
}

// Hue in degrees and saturation of a colour.
std::pair<double, double> hueOf(uint32_t rgb) {
    const double r = ((rgb >> 16) & 255) / 255.0, g = ((rgb >> 8) & 255) / 255.0, b = (rgb & 255) / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
    if (d < 1e-9) return {0, 0};
    double h = hi == r ? std::fmod((g - b) / d, 6.0) : hi == g ? (b - r) / d + 2 : (r - g) / d + 4;
    h *= 60;
    if (h < 0) h += 360;
    return {h, d / hi};
}

bool sameColour(const Colour& want, uint32_t drawn) {
    if (!want.named) return want.rgb == drawn;
    const auto [h1, s1] = hueOf(want.rgb);
    const auto [h2, s2] = hueOf(drawn);
    if ((s1 < 0.15) != (s2 < 0.15)) return false;
    if (s1 < 0.15) return true;
    const double dh = std::fabs(h1 - h2);
    return std::min(dh, 360 - dh) <= 15;
}

std::string hex(uint32_t c) {
    char b[16];
    std::snprintf(b, sizeof b, "#%06x", c);
    return b;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct MapRow {
    std::string value;
    Look look;
};

struct AttrMap {
    std::vector<MapRow> rows;
    bool noCase = false, showAttrMap = false;
    const MapRow* find(const std::string& v) const {
        for (const MapRow& r : rows)
            if (noCase ? lower(trim(r.value)) == lower(trim(v)) : trim(r.value) == trim(v)) return &r;
        return nullptr;
    }
    const MapRow* keyword(const char* k) const {
        for (const MapRow& r : rows)
            if (upperCase(trim(r.value)) == k) return &r;
        return nullptr;
    }
};

std::optional<AttrMap> attrMapOf(const StepModel& m, const Plot& p) {
    const Value* id = p.st->option("ATTRID");
    if (!id || !m.map) return std::nullopt;
    const Data& d = *m.map;
    const int cId = d.column("ID"), cValue = d.column("VALUE");
    if (cId < 0 || cValue < 0) return std::nullopt;
    AttrMap out;
    bool first = true;
    for (std::size_t r = 0; r < d.rows(); ++r) {
        if (upperCase(trim(d.text(cId, r))) != upperCase(trim(id->text))) continue;
        MapRow row;
        row.value = d.shown(cValue, r);
        const auto text = [&](const char* name) {
            const int c = d.column(name);
            return c >= 0 ? trim(d.shown(c, r)) : std::string();
        };
        row.look.fill = colourOf(text("FILLCOLOR"));
        row.look.colour = colourOf(text("MARKERCOLOR"));
        row.look.line = colourOf(text("LINECOLOR"));
        row.look.symbol = lower(text("MARKERSYMBOL"));
        row.look.from = "the attribute map's row " + trim(row.value);
        if (first) {
            out.noCase = upperCase(text("NOCASE")) == "TRUE";
            out.showAttrMap = upperCase(text("SHOW")) == "ATTRMAP";
            first = false;
        }
        out.rows.push_back(std::move(row));
    }
    if (out.rows.empty()) return std::nullopt;
    return out;
}

// A STYLEATTRS list's items.
std::vector<std::string> styleList(const StepModel& m, const char* option) {
    std::vector<std::string> out;
    for (const Statement& s : m.step->statements)
        if (s.keyword == "STYLEATTRS")
            if (const Value* v = s.option(option)) {
                out.clear();
                if (v->list)
                    for (const Value& i : v->items) out.push_back(i.text);
                else
                    out.push_back(v->text);
            }
    return out;
}

// The groups of a plot over the rows it draws, in the order GROUPORDER= asks; a missing group
// value, which the plot draws as a group of its own, as ".".
// `drawnOnly`: only rows holding every other variable the plot draws them by count (plots differ
// in whether a row it cannot draw still brings its group in; the model takes either).
// `logX`, `logY`: the plot stands on log axes, which draw no value of 0 or below.
std::vector<std::string> groupOrder(const StepModel& m, const Plot& p, const std::vector<std::size_t>& rows,
                                    bool drawnOnly, bool logX = false, bool logY = false) {
    const Data& d = *m.data;
    std::vector<std::string> met;
    std::map<std::string, double> smallest;
    const int onX = p.family == Family::Distribution ? p.response : p.x;
    for (std::size_t r : rows) {
        bool drawn = true;
        for (int c : p.roles)
            if (c != p.group && c >= 0 && d.missing(c, r) && !(c == p.response && p.stat == "FREQ")) drawn = false;
        if (logX && onX >= 0 && d.numeric(onX) && !d.missing(onX, r) && !(d.number(onX, r) > 0)) drawn = false;
        if (logY && p.y >= 0 && d.numeric(p.y) && !d.missing(p.y, r) && !(d.number(p.y, r) > 0)) drawn = false;
        if (drawnOnly && !drawn) continue;
        const bool missing = d.missing(p.group, r);
        // A missing group value is a group of its own, except in a summary without MISSING.
        if (missing && p.summarised && !p.st->has("MISSING")) continue;
        const std::string t = missing ? "." : trim(d.shown(p.group, r));
        if (!smallest.count(t)) {
            met.push_back(t);
            smallest[t] = d.numeric(p.group) && !missing ? d.number(p.group, r) : -HUGE_VAL;
        }
        if (d.numeric(p.group) && !missing) smallest[t] = std::min(smallest[t], d.number(p.group, r));
    }
    const std::string order = p.st->word("GROUPORDER");
    if (order == "REVERSEDATA") std::reverse(met.begin(), met.end());
    if (order == "ASCENDING" || order == "DESCENDING") {
        if (d.numeric(p.group))
            std::stable_sort(met.begin(), met.end(),
                             [&](const std::string& a, const std::string& b) { return smallest[a] < smallest[b]; });
        else
            std::sort(met.begin(), met.end());
        if (order == "DESCENDING") std::reverse(met.begin(), met.end());
    }
    return met;
}

// The plot kinds whose groups show by their fill.
bool fills(const std::string& drawnAs) {
    return drawnAs == "BARCHART" || drawnAs == "BARCHARTPARM" || drawnAs == "BOXPLOT" || drawnAs == "BANDPLOT" ||
           drawnAs == "BUBBLEPLOT" || drawnAs == "HISTOGRAM" || drawnAs == "WATERFALLCHART" || drawnAs == "POLYGONPLOT";
}

// The look a group must have; nullopt when the model leaves it open.
// `missingGroups`: some row of the graph has no group value; the place of its group among the
// others (and so the turn of the others) is then left open.
std::optional<Look> expectedLook(const StepModel& m, const Plot& p, const std::optional<AttrMap>& map,
                                 const std::string& group, std::size_t index, bool missingGroups) {
    if (map) {
        if (group == ".") {
            const MapRow* missing = map->keyword("_MISSING_");
            if (!missing) return std::nullopt;
            return missing->look;
        }
        const MapRow* row = map->find(group);
        if (!row) row = map->keyword("_OTHER_");
        if (!row) return std::nullopt;
        return row->look;
    }
    Look l;
    if (missingGroups) return std::nullopt;  // where the missing group stands among them is open
    const std::vector<std::string> colours = styleList(m, "DATACOLORS"), contrast = styleList(m, "DATACONTRASTCOLORS"),
                                   symbols = styleList(m, "DATASYMBOLS"), patterns = styleList(m, "DATAFILLPATTERNS");
    const DataLook& d = kDataLooks[index % 12];
    l.fill = colours.empty() ? std::optional<Colour>(Colour{d.fill, false}) : colourOf(colours[index % colours.size()]);
    l.colour = contrast.empty() ? std::optional<Colour>(Colour{d.colour, false}) : colourOf(contrast[index % contrast.size()]);
    l.line = l.colour;
    l.symbol = symbols.empty() ? std::string(d.symbol) : lower(symbols[index % symbols.size()]);
    if (!patterns.empty()) l.pattern = upperCase(patterns[index % patterns.size()]);
    l.from = std::string(colours.empty() && contrast.empty() ? "the style's data look " : "the STYLEATTRS lists' item ") +
             std::to_string(index % 12 + 1);
    // A look the program sets elsewhere (the plot's own attributes, a colour response) is not
    // the cycle's.
    for (const char* o : {"FILLATTRS", "MARKERATTRS", "LINEATTRS", "COLORRESPONSE", "COLORMODEL"})
        if (p.st->has(o)) return std::nullopt;
    (void)m;
    return l;
}

// Compares a drawn look with the expected one: the fill for plots shown by their fill, the
// line or marker colour otherwise. Empty when they agree.
std::string lookDiffers(const Plot& p, const Look& want, uint32_t colour, uint32_t fill, bool fillKind) {
    if (fillKind) {
        if (want.fill && !sameColour(*want.fill, fill))
            return "fill " + hex(fill) + " where " + want.from + " gives " + hex(want.fill->rgb);
        return {};
    }
    const std::optional<Colour> c = p.drawnAs == "SERIESPLOT" || p.drawnAs == "STEPPLOT" ? (want.line ? want.line : want.colour)
                                                                                           : (want.colour ? want.colour : want.line);
    if (c && !sameColour(*c, colour)) return "colour " + hex(colour) + " where " + want.from + " gives " + hex(c->rgb);
    return {};
}

using Orders = std::vector<std::vector<std::string>>;

// Each group drawn has the look its value gives it under some reading of the groups' order,
// the same wherever it is drawn (cells, legend entries, layers).
void checkGroupLooks(const StepModel& m, const Plot& p, const Graph& g, const Orders& orders,
                     const std::optional<AttrMap>& map) {
    const Seen& s = *g.seen;
    const bool fillKind = fills(p.drawnAs);
    bool missingGroups = false;
    for (const auto* rows : {&g.dataOrder, &g.panelRows})
        for (std::size_t r : *rows) missingGroups = missingGroups || m.data->missing(p.group, r);
    std::map<std::string, std::pair<uint32_t, uint32_t>> firstSeen;  // group -> (colour, fill) as first drawn
    for (std::size_t pi : figurePlots(s, p)) {
        const SeenPlot& sp = s.plots[pi];
        // The looks drawn: the legend entries the plot gives, and its layers' group looks.
        std::vector<std::tuple<std::string, uint32_t, uint32_t, std::string>> drawn;  // group, colour, fill, what
        for (const SeenEntry& e : sp.legend)
            if (e.kind == 0 || e.kind == 1 || e.kind == 2) drawn.emplace_back(e.label, e.look.colour, e.look.fill, "legend entry");
        for (const SeenLayer& l : sp.layers)
            for (std::size_t k = 0; k < l.groups.size() && k < l.looks.size(); ++k)
                drawn.emplace_back(l.groups[k], l.looks[k].colour, l.looks[k].fill, l.line ? "line" : "markers");
        for (const auto& [label, colour, fill, what] : drawn) {
            const std::string t = trim(label).empty() ? "." : trim(label);
            std::vector<Look> wanted;
            bool known = false;
            for (const std::vector<std::string>& groups : orders) {
                const auto at = std::find(groups.begin(), groups.end(), t);
                if (at == groups.end()) continue;
                known = true;
                if (const auto want = expectedLook(m, p, map, t, static_cast<std::size_t>(at - groups.begin()), missingGroups))
                    wanted.push_back(*want);
            }
            if (!known) continue;
            auto [it, fresh] = firstSeen.try_emplace(t, colour, fill);
            m.count("looks");
            // The same look wherever the group is drawn.
            const bool same = fillKind ? it->second.second == fill : it->second.first == colour;
            if (!fresh && !same) {
                m.fault("looks", p.keyword + ": group \"" + t + "\" drawn in two looks (" +
                                     hex(fillKind ? it->second.second : it->second.first) + " and " +
                                     hex(fillKind ? fill : colour) + ")");
                return;
            }
            if (wanted.empty()) continue;
            // Where the readings of the order give the group different looks, its look is left open.
            const bool open = std::any_of(wanted.begin(), wanted.end(), [&](const Look& w) {
                return lookDiffers(p, w, colour, fill, fillKind) != lookDiffers(p, wanted.front(), colour, fill, fillKind);
            });
            if (open) continue;
            const std::string differs = lookDiffers(p, wanted.front(), colour, fill, fillKind);
            if (!differs.empty()) {
                m.fault("looks", p.keyword + ": group \"" + t + "\" (" + what + ") has " + differs);
                return;
            }
        }
    }
}

// The legend of a plot's groups: titled by KEYLEGEND TITLE= or the group variable's label (or
// untitled). It lists the groups in their order (the groups a legend leaves out, whose rows
// the plot cannot draw, aside); with Show=ATTRMAP the map's values in the map's order.
void checkGroupLegend(const StepModel& m, const Plot& p, const Graph& g, const Orders& orders,
                      const std::optional<AttrMap>& map) {
    const Seen& s = *g.seen;
    std::vector<std::string> titles;
    bool named = false;
    for (const Statement& st : m.step->statements) {
        if (st.keyword != "KEYLEGEND" && st.keyword != "DISCRETELEGEND") continue;
        bool mine = st.args.empty();
        for (const Value& v : st.args)
            if (v.quoted && v.text == p.name) mine = true;
        if (!mine) continue;
        named = named || !st.args.empty();
        if (const Value* t = st.option("TITLE")) {
            titles.push_back(trim(t->text));
        } else {
            titles.push_back(trim(m.data->label(p.group)));
            titles.push_back("");
        }
    }
    const bool keyLegend = !titles.empty();
    if (titles.empty()) {
        if (m.step->proc.has("NOAUTOLEGEND")) return;
        titles.push_back(trim(m.data->label(p.group)));
        titles.push_back("");
    }
    const bool attrmapOrder = map && map->showAttrMap;
    const auto joined = [](const std::vector<std::string>& v) {
        std::string out;
        for (const std::string& x : v) out += (out.empty() ? "" : ", ") + x;
        return out;
    };
    // What each reading of the order wants the legend to list.
    std::vector<std::vector<std::string>> wants;
    for (const std::vector<std::string>& o : orders) {
        std::vector<std::string> want;
        if (attrmapOrder) {
            for (const MapRow& r : map->rows) {
                const std::string u = upperCase(trim(r.value));
                if (u != "_OTHER_" && u != "_MISSING_") want.push_back(trim(r.value));
            }
        } else {
            for (const std::string& x : o)
                if (x != ".") want.push_back(x);
        }
        wants.push_back(std::move(want));
    }
    for (const SeenLegend& l : s.legends) {
        std::string title;
        std::vector<std::string> labels;
        bool ramp = false;
        for (const SeenEntry& e : l.entries) {
            if (e.kind == 3) title = trim(e.label);
            else if (e.kind == 4) ramp = true;
            else if (!trim(e.label).empty() && trim(e.label) != ".") labels.push_back(trim(e.label));
        }
        if (std::find(titles.begin(), titles.end(), title) == titles.end()) continue;
        if (labels.empty() && !ramp) continue;  // drawn without entries (a note says so)
        m.count("legend");
        if (labels.empty()) {
            if (keyLegend && !wants.front().empty())
                m.fault("legend", "the legend \"" + title + "\" of " + p.keyword + "'s groups shows a colour ramp, not its " +
                                      std::to_string(wants.front().size()) + " groups");
            return;
        }
        // A legend listing other plots' entries too is not this plot's alone.
        const std::vector<std::string>& all = wants.front();
        const bool onlyMine = std::all_of(labels.begin(), labels.end(), [&](const std::string& x) {
            return std::find(all.begin(), all.end(), x) != all.end();
        });
        if (!onlyMine && !named && !attrmapOrder) continue;
        // The order each reading asks of the legend's entries; where the readings differ, the
        // order is left open.
        std::vector<std::vector<std::string>> asked;
        std::vector<std::string> mine;
        for (const std::string& x : labels)
            if (std::find(all.begin(), all.end(), x) != all.end()) mine.push_back(x);
        for (const std::vector<std::string>& want : wants) {
            std::vector<std::string> expected;
            for (const std::string& x : want)
                if (attrmapOrder || std::find(labels.begin(), labels.end(), x) != labels.end()) expected.push_back(x);
            asked.push_back(std::move(expected));
        }
        if (std::any_of(asked.begin(), asked.end(), [&](const auto& a) { return a != asked.front(); })) continue;
        const std::string first = joined(asked.front());
        const bool agrees = (attrmapOrder ? labels : mine) == asked.front();
        // A note that GROUPORDER= is not drawn excuses the order.
        if (!agrees && !attrmapOrder && m.noted("GROUPORDER", p.keyword)) continue;
        if (!agrees) {
            m.fault("legend", "the legend \"" + title + "\" lists " + joined(labels) + " where " + p.keyword + "'s groups" +
                                  (attrmapOrder ? " (Show=ATTRMAP: the map's values)" : "") + " give " + first);
            return;
        }
    }
}

// A plot drawn with fill patterns shows its pattern in each legend swatch.
void checkSwatchPatterns(const StepModel& m, const Plot& p, const Graph& g) {
    if (!p.st->has("FILLPATTERN")) return;
    const Seen& s = *g.seen;
    for (std::size_t pi : figurePlots(s, p)) {
        const SeenPlot& sp = s.plots[pi];
        for (const SeenEntry& e : sp.legend) {
            if (e.kind != 2) continue;
            // The swatch drawn in the legend for this entry: a box and a pattern over it.
            for (const SeenLegend& l : s.legends) {
                for (std::size_t k = 0; k < l.entries.size(); ++k) {
                    if (l.entries[k].label != e.label || l.entries[k].kind != 2) continue;
                    m.count("legend");
                    // A pattern draws lines over its box: paths in the legend's part within it.
                    // The swatch is a small box, or a small filled outline (a hatched swatch is
                    // drawn as the area it stands for).
                    struct Swatch {
                        double x, y, w, h;
                        const SeenPath* outline;
                    };
                    std::vector<Swatch> swatches;
                    for (const SeenBox& b : l.boxes)
                        if (b.w <= 40 && b.h <= 40) swatches.push_back({b.x, b.y, b.w, b.h, nullptr});
                    for (const SeenPath& path : s.paths) {
                        if (path.part != "legend" || !path.fill || path.points.size() < 3) continue;
                        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
                        for (const auto& [px, py] : path.points) {
                            x0 = std::min(x0, px), x1 = std::max(x1, px);
                            y0 = std::min(y0, py), y1 = std::max(y1, py);
                        }
                        if (x1 - x0 <= 40 && y1 - y0 <= 40) swatches.push_back({x0, y0, x1 - x0, y1 - y0, &path});
                    }
                    bool patterned = false;
                    for (const Swatch& b : swatches) {
                        for (const SeenPath& path : s.paths) {
                            if (&path == b.outline || path.part != "legend" || path.points.size() < 2) continue;
                            const auto& q = path.points[0];
                            if (q.first >= b.x - 0.5 && q.first <= b.x + b.w + 0.5 && q.second >= b.y - 0.5 &&
                                q.second <= b.y + b.h + 0.5)
                                patterned = true;
                        }
                    }
                    if (!patterned) {
                        m.fault("legend", p.keyword + ": the legend swatch of \"" + e.label +
                                              "\" shows no fill pattern where the plot draws one");
                        return;
                    }
                }
            }
        }
    }
}

}  // namespace

namespace {

// The readings of the groups' order: over every row of the graph or only those the plot draws
// (plots differ in whether a row they cannot draw brings its group in); for QVPANEL also the
// rows panel by panel, the groups of every BY group's panels, and with BY every row of the data.
Orders orderReadings(const StepModel& m, const Plot& p, const Graph& g) {
    Orders out;
    bool logX = false, logY = false;
    if (g.seen)
        for (std::size_t pi : figurePlots(*g.seen, p)) {
            const SeenAxis* ax = axisOf(*g.seen, g.seen->plots[pi].xAxis);
            const SeenAxis* ay = axisOf(*g.seen, g.seen->plots[pi].yAxis);
            logX = logX || (ax && ax->kind == SeenAxis::Log);
            logY = logY || (ay && ay->kind == SeenAxis::Log);
        }
    const auto add = [&](const std::vector<std::size_t>& rows) {
        for (int drawnOnly : {0, 1, 2}) {
            std::vector<std::string> o = groupOrder(m, p, rows, drawnOnly > 0, drawnOnly == 2 && logX, drawnOnly == 2 && logY);
            if (std::find(out.begin(), out.end(), o) == out.end()) out.push_back(std::move(o));
        }
    };
    add(g.dataOrder);
    if (m.panel()) {
        add(g.panelOrder);
        add(g.panelRows);
        // Over BY groups a group keeps one look in every graph: the values of every row of the
        // data set in the order first met, a BY group that draws nothing included.
        if (!m.byVars.empty() && m.data) {
            std::vector<std::size_t> every(m.data->rows());
            for (std::size_t r = 0; r < every.size(); ++r) every[r] = r;
            add(every);
        }
    }
    return out;
}

}  // namespace

std::optional<bool> groupOrderShown(const StepModel& m) {
    std::optional<bool> shown;
    for (const Plot& p : m.plots) {
        if (p.group < 0 || !p.st->has("GROUPORDER") || attrMapOf(m, p)) continue;
        for (const Graph& g : m.graphs) {
            if (!g.seen) continue;
            for (const SeenLegend& l : g.seen->legends) {
                std::vector<std::string> labels;
                for (const SeenEntry& e : l.entries)
                    if (e.kind != 3 && e.kind != 4 && !trim(e.label).empty() && trim(e.label) != ".")
                        labels.push_back(trim(e.label));
                bool any = false, follows = false;
                for (const std::vector<std::string>& o : orderReadings(m, p, g)) {
                    std::vector<std::string> want;
                    for (const std::string& x : o)
                        if (x != ".") want.push_back(x);
                    if (labels.size() != want.size() ||
                        !std::is_permutation(labels.begin(), labels.end(), want.begin(), want.end()))
                        continue;
                    any = true;
                    follows = follows || labels == want;
                }
                if (any) shown = shown.value_or(true) && follows;
            }
        }
    }
    return shown;
}

void checkLooks(const StepModel& m) {
    if (!m.graphsKnown) return;
    std::size_t grouped = 0;
    for (const Plot& p : m.plots) grouped += p.group >= 0;
    for (const Plot& p : m.plots) {
        for (const Graph& g : m.graphs) {
            if (!g.seen) continue;
            checkSwatchPatterns(m, p, g);
            if (p.group < 0) continue;
            const std::optional<AttrMap> map = attrMapOf(m, p);
            const Orders orders = orderReadings(m, p, g);
            if (orders.front().empty()) continue;
            checkGroupLooks(m, p, g, orders, map);
            if (grouped == 1) checkGroupLegend(m, p, g, orders, map);
        }
    }
}

}  // namespace expect
