// The rows each graph and each panel cell draws. The cells, their order and headers, and the
// pages are matched in model.cpp as the figures are given to the graphs ("panels"); here:
//   - each point a point plot draws in a cell stands where the cell's axes (as its reader reads
//     them: the axis shown along the page's edge for a cell that shares it) put one of the
//     cell's rows, and each row of the cell with both values has its point there ("cell-rows");
//   - an axis over the data of plots that draw their values as they are (points, lines, boxes,
//     a fit's X) reaches no further beyond those values than half their span: rows that belong
//     to no panel, or to no graph, stretch no axis ("cell-rows").
#include <algorithm>
#include <cmath>

#include "tests/sweep/expect/model_parts.h"

namespace expect {

namespace {

constexpr double kPixel = 1.5;

std::string num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// The areas of a figure in the order of the graph's cells.
std::vector<std::size_t> cellAreas(const StepModel& m, const Seen& s) {
    std::vector<std::size_t> out(s.areas.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = i;
    const bool fromBottom = m.panel() && m.panelby->word("START") == "BOTTOMLEFT";
    std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
        const SeenArea &x = s.areas[a], &y = s.areas[b];
        if (std::fabs(x.y - y.y) > 2) return fromBottom ? x.y > y.y : x.y < y.y;
        return x.x < y.x;
    });
    return out;
}

// Whether a point plot draws each row as a marker at its (X, Y): plain scatters only.
bool markerPerRow(const Plot& p) {
    if (p.keyword != "SCATTER" || p.x < 0 || p.y < 0 || p.discreteX) return false;
    for (const char* o : {"JITTER", "COLORRESPONSE", "MARKERCHAR", "FREQ", "DATASKIN"})
        if (p.st->has(o)) return false;
    // Groups side by side over numeric axes are overlaid, each a little off its value.
    if (p.st->word("GROUPDISPLAY") == "CLUSTER") return false;
    return true;
}

void checkPoints(const StepModel& m, const Plot& p, const Graph& g) {
    const Seen& s = *g.seen;
    const Data& d = *m.data;
    if (!d.numeric(p.x) || !d.numeric(p.y)) return;
    const std::vector<std::size_t> areas = cellAreas(m, s);
    std::size_t cellIndex = 0;
    for (std::size_t area : areas) {
        // The plot drawn in this area.
        const SeenPlot* sp = nullptr;
        for (const SeenPlot& q : s.plots)
            if (q.area == area && q.statement == "SCATTERPLOT") sp = &q;
        const std::size_t cell = cellIndex++;
        if (!sp) continue;
        const std::vector<std::size_t>& rows = m.panel() ? (cell < g.cells.size() ? g.cells[cell].rows : g.rows) : g.rows;
        if (m.panel() && cell >= g.cells.size()) continue;
        const SeenAxis* ax = readAxis(s, sp->xAxis);
        const SeenAxis* ay = readAxis(s, sp->yAxis);
        if (!ax || !ay || ax->kind == SeenAxis::Discrete || ay->kind == SeenAxis::Discrete) continue;
        std::vector<std::pair<double, double>> drawn;
        for (const SeenLayer& l : sp->layers)
            for (const SeenMarker& k : l.markers) drawn.emplace_back(k.x, k.y);
        if (drawn.size() >= 20000) continue;
        std::vector<std::pair<double, double>> expected;
        for (std::size_t r : rows) {
            if (d.missing(p.x, r) || d.missing(p.y, r)) continue;
            const auto px = placeOf(*ax, d.number(p.x, r)), py = placeOf(*ay, d.number(p.y, r));
            if (!px || !py) continue;  // not on a log axis
            expected.emplace_back(*px, *py);
        }
        const auto near = [](const std::pair<double, double>& a, const std::pair<double, double>& b) {
            return std::fabs(a.first - b.first) <= kPixel && std::fabs(a.second - b.second) <= kPixel;
        };
        const std::string where = m.panel() ? "panel \"" + g.cells[cell].header + "\"" : "the graph";
        // Points beyond the view are clipped: only those inside the plot area are held.
        const SeenArea& A = s.areas[area];
        const auto inside = [&](const std::pair<double, double>& q) {
            return q.first >= A.x - kPixel && q.first <= A.x + A.w + kPixel && q.second >= A.y - kPixel &&
                   q.second <= A.y + A.h + kPixel;
        };
        for (const auto& e : expected) {
            if (!inside(e)) continue;
            m.count("cell-rows");
            if (std::none_of(drawn.begin(), drawn.end(), [&](const auto& q) { return near(q, e); })) {
                m.fault("cell-rows", p.keyword + ": in " + where + " no marker where a row of it stands (" +
                                         num(e.first) + ", " + num(e.second) + " px, read from the axes drawn)");
                return;
            }
        }
        for (const auto& q : drawn) {
            m.count("cell-rows");
            if (std::none_of(expected.begin(), expected.end(), [&](const auto& e) { return near(q, e); })) {
                m.fault("cell-rows", p.keyword + ": in " + where + " a marker at (" + num(q.first) + ", " +
                                         num(q.second) + " px) stands for no row of it (read from the axes drawn)");
                return;
            }
        }
    }
}

// The plots whose values an axis shows as they are, and the variables they put on it.
void checkExtent(const StepModel& m, const Graph& g) {
    const Seen& s = *g.seen;
    const Data& d = *m.data;
    for (const std::string axis : {"x", "y"}) {
        const Statement* st = m.axisStatement(axis);
        if (st && (st->has("MIN") || st->has("MAX") || st->has("VALUES") || st->has("TYPE") || st->has("OFFSETMIN") ||
                   st->has("OFFSETMAX") || st->has("INTEGER")))
            continue;
        std::vector<int> vars;
        bool known = true;
        for (const Plot& p : m.plots) {
            if (p.keyword == "SCATTER" || p.keyword == "SERIES" || p.keyword == "STEP") {
                if (p.discreteX && axis == "x") known = false;
                vars.push_back(axis == "x" ? p.x : p.y);
            } else if (p.family == Family::Box) {
                if ((axis == "y") != p.horizontal) vars.push_back(p.response);
            } else if (p.family == Family::Fit && axis == "x") {
                vars.push_back(p.x);
            } else {
                known = false;
            }
            for (const char* o : {"JITTER", "XERRORUPPER", "XERRORLOWER", "YERRORUPPER", "YERRORLOWER", "URL",
                                  "DATALABEL", "CURVELABEL", "MARKERCHAR", "CLM", "CLI"})
                if (p.st->has(o)) known = false;
        }
        for (const Statement& other : m.step->statements)
            if (other.keyword == "INSET" || other.keyword.find("AXISTABLE") != std::string::npos) known = false;
        if (!known || vars.empty() || m.step->proc.has("QVANNO")) continue;
        if (std::any_of(vars.begin(), vars.end(), [&](int c) { return c < 0 || !d.numeric(c); })) continue;
        // Panels share their axes across BY groups.
        const std::vector<std::size_t>& rows = m.panel() ? g.panelRows : g.rows;
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (std::size_t r : rows)
            for (int c : vars)
                if (!d.missing(c, r)) lo = std::min(lo, d.number(c, r)), hi = std::max(hi, d.number(c, r));
        if (!(hi > lo)) continue;
        const double span = hi - lo, slack = 0.5 * span + 1e-9 * std::max(std::fabs(lo), std::fabs(hi));
        for (const SeenAxis& a : s.axes) {
            if (a.name != axis || !a.used || a.kind != SeenAxis::Linear || a.hidden) continue;
            m.count("cell-rows");
            if (a.low < lo - slack || a.high > hi + slack) {
                m.fault("cell-rows", "the " + axis + " axis shows " + num(a.low) + " to " + num(a.high) +
                                         " where the rows of the graph" + (m.panel() ? "'s panels" : "") + " hold " +
                                         num(lo) + " to " + num(hi));
                break;
            }
        }
    }
}

}  // namespace

void checkPanels(const StepModel& m) {
    if (!m.graphsKnown) return;
    for (const Graph& g : m.graphs) {
        if (!g.seen) continue;
        // One statement drawing the markers of a cell: a scatter alone (a fit, a dot chart draw
        // markers too).
        std::size_t drawers = 0;
        for (const Plot& p : m.plots) drawers += p.drawnAs == "SCATTERPLOT" || p.family == Family::Fit;
        for (const Plot& p : m.plots)
            if (drawers == 1 && markerPerRow(p)) checkPoints(m, p, g);
        checkExtent(m, g);
    }
}

}  // namespace expect
