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

struct Look {
    std::optional<uint32_t> colour, fill, line;
    std::string symbol, pattern;
    std::string from;  // where it comes from, for the message
};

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
        row.look.fill = colourIn(text("FILLCOLOR"));
        row.look.colour = colourIn(text("MARKERCOLOR"));
        row.look.line = colourIn(text("LINECOLOR"));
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

// The groups of a plot over rows, in the order GROUPORDER= asks.
std::vector<std::string> groupOrder(const StepModel& m, const Plot& p, const std::vector<std::size_t>& rows) {
    const Data& d = *m.data;
    std::vector<std::string> met;
    std::map<std::string, double> smallest;
    for (std::size_t r : rows) {
        if (d.missing(p.group, r)) continue;
        const std::string t = trim(d.shown(p.group, r));
        if (!smallest.count(t)) {
            met.push_back(t);
            smallest[t] = d.numeric(p.group) ? d.number(p.group, r) : 0;
        }
        if (d.numeric(p.group)) smallest[t] = std::min(smallest[t], d.number(p.group, r));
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
std::optional<Look> expectedLook(const StepModel& m, const Plot& p, const std::optional<AttrMap>& map,
                                 const std::string& group, std::size_t index) {
    if (map) {
        const MapRow* row = map->find(group);
        if (!row) row = map->keyword("_OTHER_");
        if (!row) return std::nullopt;
        return row->look;
    }
    Look l;
    const std::vector<std::string> colours = styleList(m, "DATACOLORS"), contrast = styleList(m, "DATACONTRASTCOLORS"),
                                   symbols = styleList(m, "DATASYMBOLS"), patterns = styleList(m, "DATAFILLPATTERNS");
    const DataLook& d = kDataLooks[index % 12];
    l.fill = colours.empty() ? std::optional<uint32_t>(d.fill) : colourIn(colours[index % colours.size()]);
    l.colour = contrast.empty() ? std::optional<uint32_t>(d.colour) : colourIn(contrast[index % contrast.size()]);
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
        if (want.fill && *want.fill != fill) return "fill " + hex(fill) + " where " + want.from + " gives " + hex(*want.fill);
        return {};
    }
    const std::optional<uint32_t> c = p.drawnAs == "SERIESPLOT" || p.drawnAs == "STEPPLOT" ? (want.line ? want.line : want.colour)
                                                                                             : (want.colour ? want.colour : want.line);
    if (c && *c != colour) return "colour " + hex(colour) + " where " + want.from + " gives " + hex(*c);
    return {};
}

void checkGroupLooks(const StepModel& m, const Plot& p, const Graph& g, const std::vector<std::string>& groups,
                     const std::optional<AttrMap>& map) {
    const Seen& s = *g.seen;
    const bool fillKind = fills(p.drawnAs);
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
            const std::string t = trim(label);
            const auto at = std::find(groups.begin(), groups.end(), t);
            if (at == groups.end()) continue;
            const std::optional<Look> want = expectedLook(m, p, map, t, static_cast<std::size_t>(at - groups.begin()));
            auto [it, fresh] = firstSeen.try_emplace(t, colour, fill);
            m.count("looks");
            // The same look wherever the group is drawn (cells, legend, layers).
            const bool same = fillKind ? it->second.second == fill : it->second.first == colour;
            if (!fresh && !same && what == "legend entry") {
                m.fault("looks", p.keyword + ": group \"" + t + "\" drawn in two looks (" +
                                     hex(fillKind ? it->second.second : it->second.first) + " and " +
                                     hex(fillKind ? fill : colour) + ")");
                return;
            }
            if (!want) continue;
            const std::string d = lookDiffers(p, *want, colour, fill, fillKind);
            if (!d.empty()) {
                m.fault("looks", p.keyword + ": group \"" + t + "\" (" + what + ") has " + d);
                return;
            }
        }
    }
}

// The legend of a plot's groups: titled by KEYLEGEND TITLE= or the group variable's label.
void checkGroupLegend(const StepModel& m, const Plot& p, const Graph& g, const std::vector<std::string>& groups,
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
            // Untitled, or titled by the group variable's label.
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
    // The order the legend must list: the groups, or the map's values.
    std::vector<std::string> want = groups;
    if (map && map->showAttrMap) {
        want.clear();
        for (const MapRow& r : map->rows) {
            const std::string u = upperCase(trim(r.value));
            if (u != "_OTHER_" && u != "_MISSING_") want.push_back(trim(r.value));
        }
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
        m.count("legend");
        if (ramp && labels.empty()) {
            if (keyLegend)
                m.fault("legend", "the legend \"" + title + "\" of " + p.keyword + "'s groups shows a colour ramp, not its " +
                                      std::to_string(want.size()) + " groups");
            return;
        }
        // Only legends of this plot's groups alone (a legend may list other plots' entries).
        std::vector<std::string> mine;
        for (const std::string& lbl : labels)
            if (std::find(want.begin(), want.end(), lbl) != want.end()) mine.push_back(lbl);
        if (mine.size() != labels.size() && !named) return;
        std::vector<std::string> expected;
        for (const std::string& w : want)
            if (std::find(labels.begin(), labels.end(), w) != labels.end() || map) expected.push_back(w);
        if (!map) expected = want;
        const auto joined = [](const std::vector<std::string>& v) {
            std::string out;
            for (const std::string& x : v) out += (out.empty() ? "" : ", ") + x;
            return out;
        };
        if (mine != expected) {
            m.fault("legend", "the legend \"" + title + "\" lists " + joined(labels) + " where " + p.keyword + "'s groups" +
                                  (map && map->showAttrMap ? " (Show=ATTRMAP: the map's values)" : "") + " give " +
                                  joined(expected));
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
                    bool patterned = false;
                    for (const SeenBox& b : l.boxes) {
                        if (b.w > 40 || b.h > 40) continue;
                        for (const SeenPath& path : s.paths) {
                            if (path.part != "legend" || path.points.size() < 2) continue;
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

std::optional<bool> groupOrderShown(const StepModel& m) {
    std::optional<bool> shown;
    for (const Plot& p : m.plots) {
        if (p.group < 0 || !p.st->has("GROUPORDER") || attrMapOf(m, p)) continue;
        for (const Graph& g : m.graphs) {
            if (!g.seen) continue;
            const std::vector<std::string> want = groupOrder(m, p, m.panel() ? g.allRows : g.rows);
            for (const SeenLegend& l : g.seen->legends) {
                std::vector<std::string> labels;
                for (const SeenEntry& e : l.entries)
                    if (e.kind != 3 && e.kind != 4 && !trim(e.label).empty()) labels.push_back(trim(e.label));
                if (labels.size() != want.size() ||
                    !std::is_permutation(labels.begin(), labels.end(), want.begin(), want.end()))
                    continue;
                shown = shown.value_or(true) && labels == want;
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
            const std::vector<std::string> groups = groupOrder(m, p, m.panel() ? g.allRows : g.rows);
            if (groups.empty()) continue;
            checkGroupLooks(m, p, g, groups, map);
            if (grouped == 1) checkGroupLegend(m, p, g, groups, map);
        }
    }
}

}  // namespace expect
