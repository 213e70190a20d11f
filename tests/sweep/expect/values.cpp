// Values at their places, and tick texts that read as their values.
//
// "values":
//   - a bar of a summarised chart without groups stands for its category's statistic (FREQ the
//     rows, SUM, MEAN, MEDIAN of the response, PCT the category's share of the rows of its cell)
//     and reaches the place its value axis gives that value, within a pixel and a half;
//   - a waterfall's bars run in the order of its axis: the first from 0, each from where the
//     one before it on the axis ends, each as long as its category's sum;
//   - a bar of a bar-parameter plot without groups stands for one row of its category (the
//     rows of a category are not summed);
//   - every bar stands whole inside its plot area along its value axis, unless the program
//     narrows that axis (MIN=, MAX=, VALUES=);
//   - a histogram's bins stand whole inside their cell's plot area;
//   - a LINEPARM line runs through its point with its slope, read from the axes drawn;
//   - a REG fit (no groups) runs where the least-squares polynomial of its degree over the
//     graph's rows runs, its vertices and the middles of its segments within a pixel and a half,
//     and nowhere on a log axis where the polynomial is 0 or below.
// "ticks":
//   - each tick an axis keeps has its text drawn, or the texts are thinned evenly (every k-th,
//     from one of the first k: an end text that would stand over its neighbour or outside the
//     picture may start the count later), at least two of them where the axis has two ticks,
//     or a NOTE 990/73 says the graph is too crowded;
//   - a tick text reads back as its value: a number within half a unit of its last digit (to
//     six digits where the axis has no format), two values never one text; an axis of dates or
//     times never shows a plain number where its format writes a date or a time.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "host/hist_bins.h"
#include "tests/sweep/expect/model_parts.h"

namespace expect {

namespace {

constexpr double kPixel = 1.5;

std::string num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// ---------------------------------------------------------------- bars

double statistic(const Data& d, const Plot& p, const std::vector<std::size_t>& rows, std::size_t cellRows) {
    std::vector<double> v;
    std::size_t n = 0;
    for (std::size_t r : rows) {
        if (p.response >= 0 && d.missing(p.response, r)) continue;
        ++n;
        if (p.response >= 0) v.push_back(d.number(p.response, r));
    }
    if (p.stat == "FREQ") return static_cast<double>(n);
    if (p.stat == "PCT") return p.response >= 0 ? std::nan("") : 100.0 * static_cast<double>(n) / static_cast<double>(cellRows);
    if (v.empty()) return std::nan("");
    double s = 0;
    for (double x : v) s += x;
    if (p.stat == "SUM") return s;
    if (p.stat == "MEAN") return s / static_cast<double>(v.size());
    if (p.stat == "MEDIAN") {
        std::sort(v.begin(), v.end());
        const std::size_t k = v.size();
        return k % 2 ? v[k / 2] : (v[k / 2 - 1] + v[k / 2]) / 2;
    }
    return std::nan("");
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

// The rows of the cell drawn in an area (the graph's rows outside panels).
const std::vector<std::size_t>* cellRowsOf(const StepModel& m, const Graph& g, const Seen& s, std::size_t area) {
    if (!m.panel()) return &g.rows;
    const std::vector<std::size_t> order = cellAreas(m, s);
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == area) return i < g.cells.size() ? &g.cells[i].rows : nullptr;
    return nullptr;
}

void checkBars(const StepModel& m, const Plot& p, const Graph& g) {
    if (p.family != Family::Category || p.group >= 0 || p.drawnAs.rfind("BARCHART", 0) != 0) return;
    for (const char* o : {"FREQ", "WEIGHT", "MISSING", "COLORRESPONSE", "CATEGORYORDER"})
        if (p.st->has(o)) return;
    const Data& d = *m.data;
    const Seen& s = *g.seen;
    for (std::size_t pi : figurePlots(s, p)) {
        const SeenPlot& sp = s.plots[pi];
        if (!sp.allMarks) continue;
        const std::vector<std::size_t>* rows = cellRowsOf(m, g, s, sp.area);
        if (!rows) continue;
        const SeenAxis* va = readAxis(s, p.horizontal ? sp.xAxis : sp.yAxis);
        if (!va || va->kind != SeenAxis::Linear) continue;
        std::size_t cellRows = 0;
        std::map<std::string, std::vector<std::size_t>> byCategory;
        for (std::size_t r : *rows) {
            if (d.missing(p.category, r)) continue;
            ++cellRows;
            byCategory[trim(d.shown(p.category, r))].push_back(r);
        }
        for (const SeenMark& mk : sp.marks) {
            if (mk.role != "bar" || mk.points.size() < 2) continue;
            const SeenValue& c = p.horizontal ? mk.points[0].second : mk.points[0].first;
            if (!c.category) continue;
            // The category's rows: its text as the axis shows it.
            const SeenAxis* ca = axisOf(s, p.horizontal ? sp.yAxis : sp.xAxis);
            std::string text = c.text;
            if (ca)
                for (std::size_t k = 0; k < ca->categories.size() && k < ca->ticks.size(); ++k)
                    if (ca->categories[k] == c.text) text = trim(ca->ticks[k].text);
            auto it = byCategory.find(text);
            if (it == byCategory.end()) continue;
            const double want = statistic(d, p, it->second, cellRows);
            if (!std::isfinite(want)) continue;
            const double drawnValue = p.horizontal ? mk.points[1].first.number : mk.points[1].second.number;
            const double base = p.horizontal ? mk.points[0].first.number : mk.points[0].second.number;
            m.count("values");
            const auto place = placeOf(*va, want);
            // Where the bar ends in the picture: the edge of its box away from its base.
            if (place && !mk.boxes.empty()) {
                const SeenBox& b = mk.boxes.front();
                const double e1 = p.horizontal ? b.x : b.y, e2 = p.horizontal ? b.x + b.w : b.y + b.h;
                const auto basePlace = placeOf(*va, base);
                const double end = basePlace && std::fabs(e1 - *basePlace) < std::fabs(e2 - *basePlace) ? e2 : e1;
                const double lo = std::min(va->from, va->to) - kPixel, hi = std::max(va->from, va->to) + kPixel;
                if (*place >= lo && *place <= hi && std::fabs(end - *place) > kPixel) {
                    m.fault("values", p.keyword + ": the bar of \"" + text + "\" ends at " + num(end) + " px where the axis puts " +
                                          p.stat + " " + num(want) + " at " + num(*place) + " px");
                    return;
                }
            }
            if (std::fabs(drawnValue - want) > 1e-6 * std::max(1.0, std::fabs(want))) {
                m.fault("values", p.keyword + ": the bar of \"" + text + "\" stands for " + num(drawnValue) + " where its " +
                                      p.stat + " is " + num(want));
                return;
            }
        }
    }
}

// A bar of a bar-parameter plot without groups is one row of its category: the rows of a
// category are not summed (they stand over one another, the longest reaching furthest).
void checkParmBars(const StepModel& m, const Plot& p, const Graph& g) {
    if (p.family != Family::Parm || p.group >= 0 || p.response < 0 || p.category < 0) return;
    const Data& d = *m.data;
    const Seen& s = *g.seen;
    for (std::size_t pi : figurePlots(s, p)) {
        const SeenPlot& sp = s.plots[pi];
        const std::vector<std::size_t>* rows = cellRowsOf(m, g, s, sp.area);
        const SeenAxis* ca = axisOf(s, p.horizontal ? sp.yAxis : sp.xAxis);
        if (!rows || !ca || ca->kind != SeenAxis::Discrete || !sp.allMarks) continue;
        std::map<std::string, std::vector<double>> byCategory;
        for (std::size_t r : *rows)
            if (!d.missing(p.category, r) && !d.missing(p.response, r))
                byCategory[trim(d.shown(p.category, r))].push_back(d.number(p.response, r));
        for (const SeenMark& mk : sp.marks) {
            if (mk.role != "bar" || mk.points.size() < 2) continue;
            const SeenValue& c = p.horizontal ? mk.points[0].second : mk.points[0].first;
            if (!c.category) continue;
            std::string text = c.text;
            for (std::size_t k = 0; k < ca->categories.size() && k < ca->ticks.size(); ++k)
                if (ca->categories[k] == c.text) text = trim(ca->ticks[k].text);
            const auto it = byCategory.find(text);
            if (it == byCategory.end()) continue;
            const double drawnValue = p.horizontal ? mk.points[1].first.number : mk.points[1].second.number;
            m.count("values");
            const bool aRow = std::any_of(it->second.begin(), it->second.end(), [&](double v) {
                return std::fabs(v - drawnValue) <= 1e-6 * std::max(1.0, std::fabs(v));
            });
            if (!aRow) {
                m.fault("values", p.keyword + ": a bar of \"" + text + "\" stands for " + num(drawnValue) +
                                      ", the value of none of its " + std::to_string(it->second.size()) + " rows");
                return;
            }
        }
    }
}

// Every bar (summarised, given by parameters, stacked, clustered or a waterfall's) stands whole
// inside its plot area along its value axis: the view range reaches each bar's end, unless the
// program itself narrows it (MIN=, MAX= or VALUES= on that axis).
void checkBarsWithinAxis(const StepModel& m, const Plot& p, const Seen& s) {
    if (p.drawnAs.rfind("BARCHART", 0) != 0 && p.family != Family::Waterfall) return;
    std::string axis = p.horizontal ? "x" : "y";
    if (!m.panel() && (p.st->has(p.horizontal ? "X2AXIS" : "Y2AXIS"))) axis += "2";
    if (const Statement* ax = m.axisStatement(axis); ax && (ax->has("MIN") || ax->has("MAX") || ax->has("VALUES")))
        return;
    for (std::size_t pi : figurePlots(s, p)) {
        const SeenPlot& sp = s.plots[pi];
        if (sp.area >= s.areas.size()) continue;
        const SeenArea& a = s.areas[sp.area];
        const SeenAxis* va = axisOf(s, p.horizontal ? sp.xAxis : sp.yAxis);
        if (!va || va->kind != SeenAxis::Linear) continue;
        for (const SeenMark& mk : sp.marks) {
            if (mk.role != "bar") continue;
            for (const SeenBox& b : mk.boxes) {
                if (b.h == 0 && b.w == 0) continue;
                m.count("values");
                const double from = p.horizontal ? std::min(b.x, b.x + b.w) : std::min(b.y, b.y + b.h);
                const double to = p.horizontal ? std::max(b.x, b.x + b.w) : std::max(b.y, b.y + b.h);
                const double lo = p.horizontal ? a.x : a.y, hi = p.horizontal ? a.x + a.w : a.y + a.h;
                if (from < lo - kPixel || to > hi + kPixel) {
                    m.fault("values", p.keyword + ": a bar from " + num(from) + " to " + num(to) + " px reaches past its plot area (" +
                                          num(lo) + " to " + num(hi) + " px): its axis does not reach its end");
                    return;
                }
            }
        }
    }
}

void checkWaterfall(const StepModel& m, const Plot& p, const Graph& g) {
    if (p.family != Family::Waterfall || p.group >= 0 || p.response < 0 || p.category < 0) return;
    for (const char* o : {"MISSING", "COLORRESPONSE", "INITIALBARVALUE", "STAT"})
        if (p.st->has(o)) return;
    const Data& d = *m.data;
    const Seen& s = *g.seen;
    for (std::size_t pi : figurePlots(s, p)) {
        const SeenPlot& sp = s.plots[pi];
        const SeenAxis* ca = axisOf(s, sp.xAxis);
        const std::vector<std::size_t>* rows = cellRowsOf(m, g, s, sp.area);
        if (!ca || ca->kind != SeenAxis::Discrete || !rows || !sp.allMarks) continue;
        std::map<std::string, double> sums;
        for (std::size_t r : *rows)
            if (!d.missing(p.category, r) && !d.missing(p.response, r))
                sums[trim(d.shown(p.category, r))] += d.number(p.response, r);
        // The bars in the axis's order: (start, end) by the category's place.
        std::vector<std::tuple<std::size_t, std::string, double, double>> bars;
        for (const SeenMark& mk : sp.marks) {
            if (mk.points.size() < 2 || !mk.points[0].first.category) continue;
            const auto at = std::find(ca->categories.begin(), ca->categories.end(), mk.points[0].first.text);
            if (at == ca->categories.end()) continue;
            const std::size_t k = static_cast<std::size_t>(at - ca->categories.begin());
            bars.emplace_back(k, k < ca->ticks.size() ? trim(ca->ticks[k].text) : mk.points[0].first.text,
                              mk.points[0].second.number, mk.points[1].second.number);
        }
        std::sort(bars.begin(), bars.end());
        double running = 0;
        for (const auto& [k, text, from, to] : bars) {
            m.count("values");
            const double eps = 1e-6 * std::max(1.0, std::fabs(running));
            if (std::fabs(from - running) > eps) {
                m.fault("values", "WATERFALL: the bar of \"" + text + "\" starts at " + num(from) +
                                      " where the bars before it on the axis end at " + num(running));
                return;
            }
            const auto sum = sums.find(text);
            if (sum != sums.end() && std::fabs((to - from) - sum->second) > 1e-6 * std::max(1.0, std::fabs(sum->second))) {
                m.fault("values", "WATERFALL: the bar of \"" + text + "\" is " + num(to - from) + " long where its sum is " +
                                      num(sum->second));
                return;
            }
            running = to;
        }
    }
}

void checkHistogramBins(const StepModel& m, const Plot& p, const Seen& s) {
    if (p.keyword != "HISTOGRAM") return;
    for (std::size_t pi : figurePlots(s, p)) {
        const SeenPlot& sp = s.plots[pi];
        if (sp.area >= s.areas.size()) continue;
        const SeenArea& a = s.areas[sp.area];
        const SeenAxis* ax = axisOf(s, sp.xAxis);
        if (ax && ax->viewGiven) continue;
        for (const SeenMark& mk : sp.marks) {
            if (mk.role != "bin") continue;
            for (const SeenBox& b : mk.boxes) {
                if (b.h == 0 && b.w == 0) continue;
                m.count("values");
                const double left = std::min(b.x, b.x + b.w), right = std::max(b.x, b.x + b.w);
                if (left < a.x - kPixel || right > a.x + a.w + kPixel) {
                    m.fault("values", "HISTOGRAM: a bin from " + num(left) + " to " + num(right) +
                                          " px reaches past its plot area (" + num(a.x) + " to " + num(a.x + a.w) +
                                          " px): it is cut at the wall");
                    return;
                }
            }
        }
    }
}

void checkLineParm(const StepModel& m, const Plot& p, const Seen& s) {
    if (p.keyword != "LINEPARM") return;
    const auto x0 = p.st->option("X") ? numberIn(p.st->option("X")->text) : std::nullopt;
    const auto y0 = p.st->option("Y") ? numberIn(p.st->option("Y")->text) : std::nullopt;
    const auto slope = p.st->option("SLOPE") ? numberIn(p.st->option("SLOPE")->text) : std::nullopt;
    if (!x0 || !y0 || !slope) return;
    for (std::size_t pi : figurePlots(s, p)) {
        const SeenPlot& sp = s.plots[pi];
        const SeenAxis* ax = readAxis(s, sp.xAxis);
        const SeenAxis* ay = readAxis(s, sp.yAxis);
        if (!ax || !ay || ax->kind != SeenAxis::Linear || ay->kind != SeenAxis::Linear) continue;
        for (const SeenPath& path : s.paths) {
            if (path.part != "plot LINEPARM" || path.points.size() < 2) continue;
            for (const auto& q : {path.points.front(), path.points.back()}) {
                const auto x = valueAt(*ax, q.first);
                if (!x) continue;
                const auto want = placeOf(*ay, *y0 + *slope * (*x - *x0));
                if (!want) continue;
                m.count("values");
                if (std::fabs(*want - q.second) > kPixel) {
                    m.fault("values", "LINEPARM: the line of slope " + num(*slope) + " through (" + num(*x0) + ", " +
                                          num(*y0) + ") is drawn at " + num(q.second) + " px where the axes put it at " +
                                          num(*want) + " px (x " + num(*x) + ")");
                    return;
                }
            }
        }
    }
}

// The least-squares polynomial of degree `k` through (x, y); empty when singular.
std::vector<double> polyFit(const std::vector<double>& x, const std::vector<double>& y, int k) {
    const int n = k + 1;
    std::vector<std::vector<double>> a(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n + 1), 0));
    // Centred and scaled x, for a well-conditioned system.
    double mean = 0, spread = 0;
    for (double v : x) mean += v;
    mean /= static_cast<double>(x.size());
    for (double v : x) spread = std::max(spread, std::fabs(v - mean));
    if (spread == 0) return {};
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = (x[i] - mean) / spread;
        std::vector<double> pw(static_cast<std::size_t>(2 * n), 1);
        for (std::size_t j = 1; j < pw.size(); ++j) pw[j] = pw[j - 1] * t;
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) a[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] += pw[static_cast<std::size_t>(r + c)];
            a[static_cast<std::size_t>(r)][static_cast<std::size_t>(n)] += pw[static_cast<std::size_t>(r)] * y[i];
        }
    }
    for (int c = 0; c < n; ++c) {
        int best = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) > std::fabs(a[static_cast<std::size_t>(best)][static_cast<std::size_t>(c)])) best = r;
        std::swap(a[static_cast<std::size_t>(c)], a[static_cast<std::size_t>(best)]);
        const double piv = a[static_cast<std::size_t>(c)][static_cast<std::size_t>(c)];
        if (std::fabs(piv) < 1e-12) return {};
        for (int r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] / piv;
            for (int j = c; j <= n; ++j) a[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)] -= f * a[static_cast<std::size_t>(c)][static_cast<std::size_t>(j)];
        }
    }
    std::vector<double> coef(static_cast<std::size_t>(n + 2));
    for (int c = 0; c < n; ++c) coef[static_cast<std::size_t>(c)] = a[static_cast<std::size_t>(c)][static_cast<std::size_t>(n)] / a[static_cast<std::size_t>(c)][static_cast<std::size_t>(c)];
    coef[static_cast<std::size_t>(n)] = mean;
    coef[static_cast<std::size_t>(n + 1)] = spread;
    return coef;
}

double polyAt(const std::vector<double>& coef, double x) {
    const std::size_t n = coef.size() - 2;
    const double t = (x - coef[n]) / coef[n + 1];
    double v = 0;
    for (std::size_t i = n; i-- > 0;) v = v * t + coef[i];
    return v;
}

void checkFit(const StepModel& m, const Plot& p, const Graph& g) {
    if (p.keyword != "REG" || p.group >= 0 || p.x < 0 || p.y < 0) return;
    for (const char* o : {"FREQ", "WEIGHT", "NOLINE", "CLM", "CLI", "ALPHA"})
        if (p.st->has(o)) return;
    const Data& d = *m.data;
    if (!d.numeric(p.x) || !d.numeric(p.y)) return;
    int degree = 1;
    if (const Value* v = p.st->option("DEGREE"))
        if (const auto n = numberIn(v->text)) degree = static_cast<int>(*n);
    if (degree < 1 || degree > 3) return;
    const Seen& s = *g.seen;
    for (std::size_t pi : figurePlots(s, p)) {
        const SeenPlot& sp = s.plots[pi];
        const std::vector<std::size_t>* rows = cellRowsOf(m, g, s, sp.area);
        const SeenAxis* ax = readAxis(s, sp.xAxis);
        const SeenAxis* ay = readAxis(s, sp.yAxis);
        if (!rows || !ax || !ay || ax->kind != SeenAxis::Linear || ay->kind == SeenAxis::Discrete) continue;
        std::vector<double> xs, ys;
        std::set<double> distinct;
        for (std::size_t r : *rows)
            if (!d.missing(p.x, r) && !d.missing(p.y, r)) {
                xs.push_back(d.number(p.x, r));
                ys.push_back(d.number(p.y, r));
                distinct.insert(xs.back());
            }
        if (distinct.size() <= static_cast<std::size_t>(degree) + 1) continue;
        const std::vector<double> coef = polyFit(xs, ys, degree);
        if (coef.empty()) continue;
        const bool logY = ay->kind == SeenAxis::Log;
        const SeenArea& a = s.areas[sp.area];
        for (const SeenMark& mk : sp.marks) {
            if (mk.role != "fit") continue;
            for (const SeenPath& path : mk.paths) {
                std::vector<std::pair<double, double>> pts = path.points;
                // Vertices, and the middles of segments longer than 4 pixels.
                for (std::size_t i = 0; i < pts.size(); ++i) {
                    // The vertex, and the middle of a segment longer than 4 pixels: where the fit
                    // has no value on a log axis, no segment runs across.
                    std::vector<std::pair<std::pair<double, double>, bool>> probes{{pts[i], true}};
                    if (i + 1 < pts.size() && std::hypot(pts[i + 1].first - pts[i].first, pts[i + 1].second - pts[i].second) > 4)
                        probes.push_back({{(pts[i].first + pts[i + 1].first) / 2, (pts[i].second + pts[i + 1].second) / 2}, false});
                    for (const auto& [q, vertex] : probes) {
                        if (q.second < a.y - kPixel || q.second > a.y + a.h + kPixel) continue;  // clipped
                        const auto x = valueAt(*ax, q.first);
                        if (!x) continue;
                        const double y = polyAt(coef, *x);
                        m.count("values");
                        if (logY && !(y > 0)) {
                            m.fault("values", std::string("REG: the fit is drawn ") + (vertex ? "at" : "across") + " x " + num(*x) +
                                                  " (" + num(q.first) + ", " + num(q.second) + " px) where it is " + num(y) +
                                                  ", which a log axis cannot show");
                            return;
                        }
                        if (!vertex) continue;
                        const auto want = placeOf(*ay, y);
                        if (want && std::fabs(*want - q.second) > 2 * kPixel && *want >= a.y && *want <= a.y + a.h) {
                            m.fault("values", "REG: the fit is drawn at " + num(q.second) + " px at x " + num(*x) +
                                                  " where the least-squares polynomial of degree " + std::to_string(degree) +
                                                  " is " + num(y) + " (" + num(*want) + " px)");
                            return;
                        }
                    }
                }
            }
        }
    }
}

// A histogram's bins follow the bin rule (host/hist_bins.h) over the values it counts: as many
// values as the rows' FREQ= counts add up to (each row once without FREQ=), over the range of
// the graph's rows (a panel page's: every panel of its BY group, which share their bins).
void checkHistogramBinRule(const StepModel& m, const Plot& p, const Graph& g) {
    if (p.keyword != "HISTOGRAM" || p.response < 0) return;
    for (const char* o : {"BINWIDTH", "BINSTART", "NBINS", "WEIGHT"})
        if (p.st->has(o)) return;
    const Data& d = *m.data;
    if (!d.numeric(p.response) || !m.byVars.empty()) return;
    const int freq = p.st->option("FREQ") ? d.column(p.st->option("FREQ")->text) : -1;
    if (p.st->has("FREQ") && freq < 0) return;
    const std::vector<std::size_t>& rows = m.panel() ? g.allRows : g.rows;
    double n = 0, lo = HUGE_VAL, hi = -HUGE_VAL;
    for (std::size_t r : rows) {
        if (d.missing(p.response, r)) continue;
        double count = 1;
        if (freq >= 0) {
            if (d.missing(freq, r)) continue;
            count = std::floor(d.number(freq, r));
            if (count < 1) continue;
        }
        n += count;
        lo = std::min(lo, d.number(p.response, r));
        hi = std::max(hi, d.number(p.response, r));
    }
    if (n < 2 || !(hi > lo)) return;
    double bins[2] = {0, 0};
    zor::zhist(bins, n, lo, hi);
    const Seen& s = *g.seen;
    for (std::size_t pi : figurePlots(s, p)) {
        const SeenPlot& sp = s.plots[pi];
        std::vector<double> mids;
        for (const SeenMark& mk : sp.marks)
            if (mk.role == "bin" && !mk.points.empty() && !mk.points[0].first.category) mids.push_back(mk.points[0].first.number);
        std::sort(mids.begin(), mids.end());
        mids.erase(std::unique(mids.begin(), mids.end()), mids.end());  // the groups' bars share their bins
        if (mids.size() < 2) continue;
        const double width = mids[1] - mids[0];
        m.count("values");
        if (std::fabs(width - bins[1]) > 1e-6 * bins[1]) {
            m.fault("values", "HISTOGRAM: bins " + num(width) + " wide where the bin rule over the " + num(n) + " values" +
                                  (freq >= 0 ? " FREQ= counts" : "") + " (" + num(lo) + " to " + num(hi) + ") gives " +
                                  num(bins[1]));
            return;
        }
    }
}

// ---------------------------------------------------------------- ticks

// The number a tick text reads as (commas, currency and percent signs aside), and half the unit
// of its last shown digit; nullopt for a text that is not a plain number.
std::optional<std::pair<double, double>> readNumber(const std::string& text) {
    std::string clean;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (text.compare(i, 3, "\xE2\x88\x92") == 0) {  // U+2212 minus
            clean += '-';
            i += 2;
            continue;
        }
        if (c != ',' && c != '$' && c != ' ' && c != '%') clean += c;
    }
    if (clean.empty() || clean.find_first_not_of("0123456789.-+eE") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(clean.c_str(), &end);
    if (end != clean.c_str() + clean.size() || !std::isfinite(v)) return std::nullopt;
    double half;
    const std::size_t e = clean.find_first_of("eE");
    if (e != std::string::npos) {
        const std::string mant = clean.substr(0, e);
        const std::size_t dot = mant.find('.');
        const int decimals = dot == std::string::npos ? 0 : static_cast<int>(mant.size() - dot - 1);
        half = 0.5 * std::pow(10.0, -decimals) * std::pow(10.0, std::atof(clean.c_str() + e + 1));
    } else {
        const std::size_t dot = clean.find('.');
        const int decimals = dot == std::string::npos ? 0 : static_cast<int>(clean.size() - dot - 1);
        half = 0.5 * std::pow(10.0, -decimals);
    }
    if (text.find('%') != std::string::npos) return std::make_pair(v / 100, half / 100);
    return std::make_pair(v, half);
}

bool plainNumber(const std::string& t) {
    const std::string s = trim(t);
    return !s.empty() && s.find_first_not_of("0123456789,.-+ ") == std::string::npos &&
           s.find_first_of("0123456789") != std::string::npos;
}

static const std::string kEllipsis = "\xE2\x80\xA6";

// Whether a tick's text is drawn: whole, shortened with an ellipsis, or split onto lines.
bool labelled(const std::string& text, const std::vector<std::string>& drawn) {
    const std::string t = trim(text);
    if (t.empty()) return true;
    for (const std::string& d : drawn) {
        if (d == t || trim(d) == t) return true;
        if (d.size() > kEllipsis.size() && d.compare(d.size() - kEllipsis.size(), kEllipsis.size(), kEllipsis) == 0 &&
            t.compare(0, d.size() - kEllipsis.size(), d, 0, d.size() - kEllipsis.size()) == 0)
            return true;
    }
    // Split onto lines drawn one after another, at blanks or other split characters, or a
    // date-time between its date and its time: the lines, in turn, are the text, each split
    // character kept at a line's end or dropped (a text is drawn whole or not at all: "0.00001"
    // is not drawn by "0.000015"). A number is never split: its thousands separators are no
    // place to split at.
    if (readNumber(t)) return false;
    const auto isSplit = [](char c) { return c == ' ' || c == '/' || c == '-' || c == ',' || c == ':'; };
    for (std::size_t j = 0; j < drawn.size(); ++j) {
        std::size_t at = 0, lines = 0;
        for (std::size_t k = j; k < drawn.size() && at < t.size(); ++k, ++lines) {
            const std::string d = trim(drawn[k]);
            if (d.empty() || t.compare(at, d.size(), d) != 0) break;
            at += d.size();
            if (at < t.size() && isSplit(t[at]) && !isSplit(d.back())) ++at;
            // A blank after a split character kept at the line's end ("Monday," then "January")
            // is dropped with the split.
            while (at < t.size() && t[at] == ' ') ++at;
        }
        if (at == t.size() && lines >= 2) return true;
    }
    return false;
}

void checkAxisTicks(const StepModel& m, const Seen& s, const SeenAxis& a) {
    if (!a.used || a.hidden || a.ticks.empty() || a.area >= s.areas.size()) return;
    const SeenArea& area = s.areas[a.area];
    const bool isX = a.name[0] == 'x';
    const double lo = isX ? area.x : area.y, hi = isX ? area.x + area.w : area.y + area.h;
    std::vector<const SeenTick*> inside;
    for (const SeenTick& t : a.ticks)
        if (t.position >= lo - 0.5 && t.position <= hi + 0.5 && !trim(t.text).empty()) inside.push_back(&t);
    if (inside.empty()) return;
    // Each tick kept has its text, or they are thinned evenly: every k-th, from one of the first k.
    if (a.valuesShown && !m.logged(990, 73)) {
        std::vector<std::size_t> shown;
        for (std::size_t i = 0; i < inside.size(); ++i)
            if (labelled(inside[i]->text, a.drawn)) shown.push_back(i);
        m.count("ticks");
        bool even = !shown.empty();
        if (even && shown.size() < inside.size()) {
            const std::size_t k = shown.size() > 1 ? shown[1] - shown[0] : inside.size();
            even = k > 0 && shown[0] < k;
            for (std::size_t i = 1; even && i < shown.size(); ++i) even = shown[i] - shown[i - 1] == k;
            even = even && shown.back() + k >= inside.size() && (shown.size() > 1 || inside.size() == 1);
        }
        if (!even) {
            std::string missing;
            for (std::size_t i = 0, j = 0; i < inside.size(); ++i) {
                if (j < shown.size() && shown[j] == i) {
                    ++j;
                    continue;
                }
                missing += (missing.empty() ? "\"" : ", \"") + inside[i]->text + "\"";
            }
            m.fault("ticks", "the " + a.name + " axis draws " + std::to_string(shown.size()) + " of its " +
                                 std::to_string(inside.size()) + " tick texts (without " + missing +
                                 "), not thinned evenly, and no note says the graph is too crowded");
            return;
        }
    }
    if (a.kind == SeenAxis::Discrete) return;
    // Each text reads as its value.
    std::map<std::string, double> seenTexts;
    const bool timeAxis = a.kind == SeenAxis::Time || timeFormat(a.format);
    for (const SeenTick* t : inside) {
        const std::string text = trim(t->text);
        m.count("ticks");
        if (timeAxis) {
            const std::string own = shownNumber(a.format, a.formatWidth, std::max(0, a.formatDecimals), t->value);
            // A value beyond the calendar (the format writes stars however wide) has no date to show.
            const std::string wide = shownNumber(a.format, 40, std::max(0, a.formatDecimals), t->value);
            const bool writable = wide.find_first_not_of("* ") != std::string::npos;
            if (plainNumber(text) && writable && !plainNumber(own) && std::fabs(t->value) >= 1000) {
                m.fault("ticks", "the " + a.name + " axis of " + a.format + std::to_string(a.formatWidth) +
                                     ". values shows the plain number \"" + text + "\" for " + num(t->value) +
                                     ", not a date or a time");
                return;
            }
            continue;
        }
        if (a.kind == SeenAxis::Log) continue;
        auto [it, fresh] = seenTexts.try_emplace(text, t->value);
        if (!fresh && it->second != t->value) {
            m.fault("ticks", "the " + a.name + " axis shows \"" + text + "\" for both " + num(it->second) + " and " +
                                 num(t->value));
            return;
        }
        const auto read = readNumber(text);
        if (!read) continue;
        const bool fixed = !a.format.empty() && a.format != "BEST";
        const double v = t->value;
        const double allowed = fixed ? read->second * 1.000001 + 1e-12 * std::fabs(v)
                                     : std::max(read->second * 0.999, 5e-7 * std::fabs(v)) + 1e-12;
        if (std::fabs(read->first - v) > allowed && std::fabs(read->first - v) > 1e-9 * std::max(1.0, std::fabs(v))) {
            m.fault("ticks", "the " + a.name + " axis shows \"" + text + "\" for the value " + num(v) +
                                 (a.format.empty() ? std::string(" (no format)") : " (format " + a.format + ")"));
            return;
        }
    }
}

}  // namespace

void checkValues(const StepModel& m) {
    // What a figure shows by itself: its ticks, bins and lines given by their parameters.
    for (const Seen* s : m.figures) {
        for (const Plot& p : m.plots) {
            checkHistogramBins(m, p, *s);
            checkBarsWithinAxis(m, p, *s);
            checkLineParm(m, p, *s);
        }
        for (const SeenAxis& a : s->axes) checkAxisTicks(m, *s, a);
    }
    // What needs the rows of each graph and cell.
    if (!m.graphsKnown) return;
    for (const Graph& g : m.graphs) {
        if (!g.seen) continue;
        for (const Plot& p : m.plots) {
            checkBars(m, p, g);
            checkParmBars(m, p, g);
            checkWaterfall(m, p, g);
            checkFit(m, p, g);
            checkHistogramBinRule(m, p, g);
        }
    }
}

}  // namespace expect
