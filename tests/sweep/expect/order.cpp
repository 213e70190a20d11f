// The categories of a discrete axis and their order, and the order a line joins them in.
//
// The categories are the formatted values of the category variable over the graph's rows (a
// panel page's: the rows of its BY group that are in some panel); a missing value is left out
// (MISSING makes it a category, which the model does not place). Their order:
//   VALUES= of the axis          the order of the list (QVPLOT: a list of texts only where the
//                                axis is discrete, see valuesListed)
//   CATEGORYORDER=RESPASC/DESC   by the statistic of the response, each category once: over
//                                all of its rows, or for stacked bars the stack's height
//   DISCRETEORDER=DATA           the order the values first come in the data (rows in no panel
//                                left out)
//   DISCRETEORDER=FORMATTED      ascending by the formatted text, byte by byte
//   DISCRETEORDER=UNFORMATTED    ascending by value: numbers by the number (a text several
//                                values share by the smallest of them), texts byte by byte
//   none                         as UNFORMATTED, except the texts of a point plot's X (no
//                                category chart), which keep the order they come in
// A line over a discrete axis (VLINE, HLINE, SERIES, STEP) joins its points in that order:
// each piece of it runs one way along the axis.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "tests/sweep/expect/model_parts.h"

namespace expect {

namespace {

struct Category {
    std::string text;
    double smallest = HUGE_VAL;  // the smallest value that shows as the text
    std::size_t first = 0;       // the first row it comes in
    double statistic = 0;
    std::size_t count = 0;
};

// The axis name a plot's categories stand on.
std::string categoryAxis(const Plot& p) {
    if (p.family == Family::Points) return "x";
    return p.horizontal ? "y" : "x";
}

// Whether the VALUES= list of the axis statement `ax` orders the categories on `axis`. QVPANEL
// writes a list of texts into the discrete options of an axis of any type. QVPLOT writes a list
// of texts only where the axis is discrete: TYPE=DISCRETE, or (no TYPE=) a plot that puts its
// variable on the axis as a category. A WATERFALL's CATEGORY= gives its axis no type: on its
// own it leaves the axis automatic, and the texts are not written at all.
bool valuesListed(const StepModel& m, const Statement& ax, const std::string& axis) {
    const Value* values = ax.option("VALUES");
    if (!values || !values->list) return false;
    const bool texts = std::any_of(values->items.begin(), values->items.end(), [](const Value& v) { return v.quoted; });
    if (m.panel() || !texts) return true;
    if (ax.has("TYPE")) return ax.word("TYPE") == "DISCRETE";
    return std::any_of(m.plots.begin(), m.plots.end(), [&](const Plot& q) {
        return q.category >= 0 && q.family != Family::Waterfall && categoryAxis(q) == axis;
    });
}

// The expected categories of a plot over `rows`, in order; empty when the model cannot say.
std::vector<std::string> expectedOrder(const StepModel& m, const Plot& p, const std::string& axis,
                                       const std::vector<std::size_t>& rows, std::string& rule) {
    const Data& d = *m.data;
    const int c = p.category;
    std::map<std::string, Category> cats;
    std::vector<std::string> met;
    for (std::size_t r : rows) {
        if (d.missing(c, r)) continue;
        const std::string t = trim(d.shown(c, r));
        auto [it, fresh] = cats.try_emplace(t);
        if (fresh) {
            it->second.text = t;
            it->second.first = r;
            met.push_back(t);
        }
        if (d.numeric(c)) it->second.smallest = std::min(it->second.smallest, d.number(c, r));
        if (p.response >= 0 && !d.missing(p.response, r)) {
            it->second.statistic += d.number(p.response, r);
            ++it->second.count;
        }
    }
    std::vector<std::string> out = met;
    const Statement* ax = m.axisStatement(axis);
    if (ax && valuesListed(m, *ax, axis)) {
        rule = "VALUES=";
        std::vector<std::string> listed;
        for (const Value& v : ax->option("VALUES")->items) listed.push_back(trim(v.text));
        return listed;
    }
    const std::string categoryOrder = p.st->word("CATEGORYORDER");
    // Over panels, which cell's statistic orders the shared axis is left open.
    if (!categoryOrder.empty() && m.panel()) return {};
    if (!categoryOrder.empty() && p.family == Family::Category) {
        rule = "CATEGORYORDER=" + categoryOrder;
        if (p.st->has("WEIGHT") || p.st->has("FREQ")) return {};
        const auto statistic = [&](const Category& k) {
            return p.stat == "MEAN" ? (k.count ? k.statistic / static_cast<double>(k.count) : 0)
                   : p.stat == "SUM" ? k.statistic
                                     : std::nan("");
        };
        // Stacked bars are placed by their stack: the total of the group bars, each over its
        // group's rows (rows of no group only with MISSING). Other charts by the statistic over
        // every row of the category.
        const std::string display = p.st->word("GROUPDISPLAY");
        const bool stacked = p.group >= 0 && p.group != c && (p.keyword == "VBAR" || p.keyword == "HBAR") &&
                             (display.empty() || display == "STACK");
        // A mean of a chart that is not stacked stands over every row of its category, rows of
        // a group the chart leaves out among them: where the data hold such rows the model
        // leaves the order open.
        if (!stacked && p.stat == "MEAN" && p.group >= 0 && !p.st->has("MISSING"))
            for (std::size_t r = 0; r < d.rows(); ++r)
                if (d.missing(p.group, r)) return {};
        std::map<std::string, std::map<std::string, Category>> groups;
        if (stacked)
            for (std::size_t r : rows) {
                if (d.missing(c, r) || p.response < 0 || d.missing(p.response, r)) continue;
                if (d.missing(p.group, r) && !p.st->has("MISSING")) continue;
                Category& k = groups[trim(d.shown(c, r))][d.missing(p.group, r) ? std::string() : trim(d.shown(p.group, r))];
                k.statistic += d.number(p.response, r);
                ++k.count;
            }
        std::vector<double> stat;
        for (const std::string& t : out) {
            double v = 0;
            if (stacked) {
                for (const auto& [g, k] : groups[t]) v += statistic(k);
            } else {
                v = statistic(cats[t]);
            }
            if (std::isnan(v)) return {};
            stat.push_back(v);
        }
        std::vector<std::size_t> idx(out.size());
        for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
        std::sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return stat[a] < stat[b]; });
        for (std::size_t i = 1; i < idx.size(); ++i)
            if (stat[idx[i]] == stat[idx[i - 1]]) return {};  // ties: either order
        if (categoryOrder == "RESPDESC") std::reverse(idx.begin(), idx.end());
        std::vector<std::string> sorted;
        for (std::size_t i : idx) sorted.push_back(out[i]);
        return sorted;
    }
    const std::string order = ax ? ax->word("DISCRETEORDER") : std::string();
    if (order == "DATA") {
        rule = "DISCRETEORDER=DATA";
        return out;
    }
    if (order == "FORMATTED") {
        rule = "DISCRETEORDER=FORMATTED";
        std::sort(out.begin(), out.end());
        return out;
    }
    // Without DISCRETEORDER=, the texts of a plot the module does not summarise (or box) keep
    // an order the options leave open.
    const bool sorted = p.summarised || p.family == Family::Box;
    if (!d.numeric(c) && order.empty() && !sorted) return {};
    rule = order.empty() ? "ascending values (no DISCRETEORDER=)" : "DISCRETEORDER=UNFORMATTED";
    if (d.numeric(c))
        std::stable_sort(out.begin(), out.end(),
                         [&](const std::string& a, const std::string& b) { return cats[a].smallest < cats[b].smallest; });
    else
        std::sort(out.begin(), out.end());
    return out;
}

std::string listText(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& t : v) s += (s.empty() ? "" : ", ") + t;
    return s;
}

// The areas of a figure in the order of its cells (rows from the START= corner, each left to right).
std::vector<std::size_t> areasInOrder(const Seen& s, bool fromBottom) {
    std::vector<std::size_t> out(s.areas.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = i;
    std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
        const SeenArea &x = s.areas[a], &y = s.areas[b];
        if (std::fabs(x.y - y.y) > 2) return fromBottom ? x.y > y.y : x.y < y.y;
        return x.x < y.x;
    });
    return out;
}

void checkAxisOrder(const StepModel& m, const Plot& p, const Graph& g) {
    const std::string axis = categoryAxis(p);
    // The rows the order is worked out over: DATA order over the whole data (QVPLOT: first
    // appearance across BY groups) or the BY group's rows in panels.
    // Only the rows the plot draws count; QVPANEL's data come in either order (model_parts.h).
    std::vector<std::size_t> orderRows, panelRows;
    if (m.panel()) {
        for (std::size_t r : g.dataOrder)
            if (complete(m, p, r)) orderRows.push_back(r);
        for (std::size_t r : g.panelOrder)
            if (complete(m, p, r)) panelRows.push_back(r);
    } else {
        for (std::size_t r = 0; r < m.data->rows(); ++r)
            if (complete(m, p, r)) orderRows.push_back(r);
    }
    std::string rule;
    std::vector<std::string> expected = expectedOrder(m, p, axis, orderRows, rule);
    // A note that the option giving the order is not drawn excuses the order.
    const Statement* ax = m.axisStatement(axis);
    const std::string axisKeyword = ax ? ax->keyword : std::string();
    if (m.noted("DISCRETEORDER", axisKeyword) || m.noted("VALUES", axisKeyword) || m.noted("CATEGORYORDER", p.keyword))
        expected.clear();
    std::vector<std::string> alternative;
    if (m.panel()) {
        std::string other;
        alternative = expectedOrder(m, p, axis, panelRows, other);
    }
    const Seen& s = *g.seen;
    const bool fromBottom = m.panel() && m.panelby->word("START") == "BOTTOMLEFT";
    const std::vector<std::size_t> areas = areasInOrder(s, fromBottom);
    for (std::size_t ai = 0; ai < areas.size(); ++ai) {
        const std::size_t area = areas[ai];
        const SeenAxis* a = nullptr;
        for (const SeenAxis& x : s.axes)
            if (x.area == area && x.name == axis && x.kind == SeenAxis::Discrete && x.used) a = &x;
        if (!a) continue;
        std::vector<std::string> drawn;
        for (const SeenTick& t : a->ticks) drawn.push_back(t.text);
        drawn = present(drawn);
        // The categories the axis holds: its tick texts, and (ticks may be thinned) its
        // categories, numbers as the variable's format shows them.
        std::vector<std::string> held = drawn;
        const Data& d = *m.data;
        for (const std::string& key : a->categories) {
            held.push_back(trim(key));
            if (d.numeric(p.category))
                if (const auto v = numberIn(key))
                    held.push_back(shownNumber(d.format(p.category), d.formatWidth(p.category),
                                               d.formatDecimals(p.category), *v));
        }
        // Each category of the rows this area draws is on its axis.
        const std::vector<std::size_t>& rows = m.panel() && ai < g.cells.size() ? g.cells[ai].rows : g.rows;
        std::set<std::string> wanted;
        for (std::size_t r : rows)
            if (complete(m, p, r) && !d.missing(p.category, r)) wanted.insert(trim(d.shown(p.category, r)));
        for (const std::string& w : wanted) {
            m.count("order");
            if (std::none_of(held.begin(), held.end(), [&](const std::string& h) { return sameCategory(h, w); })) {
                m.fault("order", p.keyword + ": category \"" + w + "\" of the data is not on the " + axis +
                                     " axis (" + listText(drawn) + ")");
                return;
            }
        }
        // The categories drawn that the order names, in the order drawn, against that order.
        std::vector<std::string> a1, b1;
        for (const std::string& d : drawn)
            if (std::any_of(expected.begin(), expected.end(), [&](const std::string& e) { return sameCategory(d, e); }))
                a1.push_back(d);
        for (const std::string& e : expected)
            if (std::any_of(drawn.begin(), drawn.end(), [&](const std::string& d) { return sameCategory(d, e); }))
                b1.push_back(e);
        if (a1.size() < 2 || expected.empty()) continue;
        m.count("order");
        const auto sameAs = [&](const std::vector<std::string>& order) {
            std::vector<std::string> b;
            for (const std::string& e : order)
                if (std::any_of(drawn.begin(), drawn.end(), [&](const std::string& x) { return sameCategory(x, e); }))
                    b.push_back(e);
            bool same = a1.size() == b.size();
            for (std::size_t i = 0; same && i < a1.size(); ++i) same = sameCategory(a1[i], b[i]);
            return same;
        };
        const bool same = sameAs(expected) || (!alternative.empty() && sameAs(alternative));
        if (!same) {
            m.fault("order", p.keyword + ": the " + axis + " axis reads " + listText(a1) + " where " + rule +
                                 " gives " + listText(b1));
            return;  // once per graph
        }
    }
}

// Each piece of a line over a discrete axis runs one way along it.
void checkJoins(const StepModel& m, const Plot& p, const Graph& g) {
    const bool alongY = p.family == Family::Category && p.horizontal;
    for (std::size_t pi : figurePlots(*g.seen, p)) {
        const SeenPlot& sp = g.seen->plots[pi];
        const SeenAxis* a = axisOf(*g.seen, alongY ? sp.yAxis : sp.xAxis);
        if (!a || a->kind != SeenAxis::Discrete) continue;
        for (const SeenLayer& l : sp.layers) {
            if (!l.line) continue;
            for (std::size_t k = 0; k < l.lines.size(); ++k) {
                const auto& line = l.lines[k];
                if (line.size() < 3) continue;
                m.count("join");
                int way = 0;
                for (std::size_t i = 1; i < line.size(); ++i) {
                    const double d = alongY ? line[i].second - line[i - 1].second : line[i].first - line[i - 1].first;
                    if (std::fabs(d) < 0.5) continue;
                    const int w = d > 0 ? 1 : -1;
                    if (way == 0) way = w;
                    if (w != way) {
                        const double at = alongY ? line[i - 1].second : line[i - 1].first;
                        m.fault("join", p.keyword + ": a line turns back along its category axis at " +
                                            std::to_string(static_cast<long>(std::lround(at))) +
                                            " px: its points are not joined in the axis's order");
                        return;
                    }
                }
            }
        }
    }
}

}  // namespace

void checkOrder(const StepModel& m) {
    if (!m.graphsKnown) return;
    std::set<std::string> axesDone;
    for (const Plot& p : m.plots) {
        if (p.category < 0) continue;
        const std::string axis = categoryAxis(p);
        const bool first = axesDone.insert(axis).second;
        for (const Graph& g : m.graphs) {
            if (!g.seen) continue;
            if (first) checkAxisOrder(m, p, g);
            if (p.keyword == "VLINE" || p.keyword == "HLINE" || p.keyword == "SERIES") checkJoins(m, p, g);
        }
    }
}

}  // namespace expect
