/*
 * Works out which graphs each QVPLOT or QVPANEL step of a program should draw from its statements
 * and data, and holds them against the figures seen. checkProgram deals the figures out to the
 * steps, loads the data and turns each known plot statement into a Plot through kKinds and plotOf.
 * matchGraphs then pairs the figures with BY groups or with pages of panel cells, and the check
 * functions run on the result. StepModel carries all the state between them, so its step, data, BY
 * and class columns and plots must be filled in before matching. The helpers at the top read
 * numbers, colours, lengths and axis positions.
 */
#include "tests/sweep/expect/model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <variant>

#include "minihost/output/colour/colours.h"
#include "tests/sweep/expect/model_parts.h"

namespace expect {

// The list is built once, on the first call, and lives until the program ends, so callers may keep
// the reference. Names passed to count and fault, such as "panels" and "notes" below, come from
// this list.
const std::vector<std::string>& checkNames() {
    static const std::vector<std::string> kNames{"order", "join",   "panels", "cell-rows", "looks",
                                                 "legend", "values", "ticks",  "texts",     "notes"};
    return kNames;
}

// ---------------------------------------------------------------- helpers

std::string trim(const std::string& s) {
    // The cast to unsigned char matters: isspace is undefined for a negative char, which a byte
    // above 127 can be. Text of nothing but spaces ends with a equal to b and gives an empty
    // string.
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Reads a number only when it fills the whole text apart from outer spaces: " 12.5 " gives 12.5,
// while "12abc" gives nothing. strtod also accepts words such as "inf" and "nan", which the
// isfinite test turns away.
std::optional<double> numberIn(const std::string& text) {
    const std::string s = trim(text);
    // Without this test an empty text would pass as 0, because strtod stops at its start, which is
    // also its end.
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Packs the colour as 0xRRGGBB: red 255, green 128 and blue 0 give 0xFF8000. Two spellings of one
// colour can so be compared as plain integers.
std::optional<uint32_t> colourIn(const std::string& text) {
    const auto c = minihost::output::parseColour(trim(text));
    if (!c) return std::nullopt;
    return (uint32_t{c->r} << 16) | (uint32_t{c->g} << 8) | uint32_t{c->b};
}

// Turns a length into pixels at 96 to the inch. A bare number counts as points, so "12" and "12pt"
// both give 16, and "2.54cm" gives 96. Text that is no number once its unit is cut off, such as
// "50%", gives nothing.
std::optional<double> pixelsIn(const std::string& text) {
    std::string s = upperCase(trim(text));
    double unit = 96.0 / 72;  // points
    // Cuts the unit off s when it matches, so the test has a side effect and the chain below must
    // stop at the first hit. A text that is only a unit is left whole and then fails as a number.
    const auto ends = [&](const char* u) {
        const std::size_t n = std::strlen(u);
        if (s.size() > n && s.compare(s.size() - n, n, u) == 0) {
            s.resize(s.size() - n);
            return true;
        }
        return false;
    };
    if (ends("PT")) unit = 96.0 / 72;
    else if (ends("PX")) unit = 1;
    else if (ends("IN")) unit = 96;
    else if (ends("CM")) unit = 96 / 2.54;
    else if (ends("MM")) unit = 96 / 25.4;
    const auto v = numberIn(s);
    if (!v) return std::nullopt;
    return *v * unit;
}

// Compares as text first, then as numbers, so "1" and "1.0" are the same category. The tolerance
// is relative for large values, but the floor of 1.0 makes it an absolute 1e-9 for values between
// -1 and 1.
bool sameCategory(const std::string& a, const std::string& b) {
    const std::string x = trim(a), y = trim(b);
    if (x == y) return true;
    const auto u = numberIn(x), v = numberIn(y);
    return u && v && std::fabs(*u - *v) <= 1e-9 * std::max({1.0, std::fabs(*u), std::fabs(*v)});
}

// Keeps the order and any duplicates; only blank entries and the missing value "." are dropped.
std::vector<std::string> present(const std::vector<std::string>& list) {
    std::vector<std::string> out;
    for (const std::string& s : list) {
        const std::string t = trim(s);
        if (!t.empty() && t != ".") out.push_back(t);
    }
    return out;
}

namespace {

// Two ticks of an axis with different values, far apart, in the axis's own terms (log values
// on a log axis).
std::optional<std::pair<SeenTick, SeenTick>> tickPair(const SeenAxis& axis) {
    if (axis.kind == SeenAxis::Discrete || axis.ticks.size() < 2) return std::nullopt;
    const SeenTick* a = nullptr;
    const SeenTick* b = nullptr;
    for (const SeenTick& t : axis.ticks) {
        // A log axis has no place for zero or negative values, and log10 below would not give a
        // finite number for them.
        if (!std::isfinite(t.value) || (axis.kind == SeenAxis::Log && !(t.value > 0))) continue;
        if (!a || t.value < a->value) a = &t;
        if (!b || t.value > b->value) b = &t;
    }
    // The distance is taken without its sign because positions may fall as values rise, as on an
    // axis measured from the top. Ticks less than one unit apart would make the scale far too
    // coarse to read values from.
    if (!a || !b || !(b->value > a->value) || std::fabs(b->position - a->position) < 1) return std::nullopt;
    // Copies, so that changing the values to logarithms leaves the axis that was seen untouched.
    SeenTick lo = *a, hi = *b;
    if (axis.kind == SeenAxis::Log) {
        lo.value = std::log10(lo.value);
        hi.value = std::log10(hi.value);
    }
    return std::make_pair(lo, hi);
}

}  // namespace

// Finds where a value lies by a straight line through the two outermost ticks, and carries the
// line on beyond them. With 0 at position 100 and 50 at 300, the value 20 lies at 100 + 20 * 200 /
// 50 = 180. On a log axis with 1 at 0 and 100 at 200, the value 10 lies at 100. Discrete axes give
// nothing.
std::optional<double> placeOf(const SeenAxis& axis, double value) {
    const auto pair = tickPair(axis);
    if (!pair || !std::isfinite(value)) return std::nullopt;
    if (axis.kind == SeenAxis::Log) {
        if (!(value > 0)) return std::nullopt;
        value = std::log10(value);
    }
    const auto& [lo, hi] = *pair;
    return lo.position + (value - lo.value) * (hi.position - lo.position) / (hi.value - lo.value);
}

// The inverse of placeOf over the same pair of ticks: in its first example position 180 gives back
// 20. On a log axis the line yields an exponent, which is raised to a value at the end.
std::optional<double> valueAt(const SeenAxis& axis, double position) {
    const auto pair = tickPair(axis);
    if (!pair) return std::nullopt;
    const auto& [lo, hi] = *pair;
    const double v = lo.value + (position - lo.position) * (hi.value - lo.value) / (hi.position - lo.position);
    return axis.kind == SeenAxis::Log ? std::pow(10.0, v) : v;
}

// Null for a negative index or one past the end. The pointer leads into s.axes, so it is good only
// while s lives unchanged.
const SeenAxis* axisOf(const Seen& s, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < s.axes.size() ? &s.axes[static_cast<std::size_t>(index)]
                                                                           : nullptr;
}

// Gives the axis to read values from. A shared axis that shows no values of its own is replaced by
// one of the same name that does, taken from the cell area overlapping it most. When there is
// none, the axis itself comes back, so a caller may still get one without values; null comes only
// from a bad index.
const SeenAxis* readAxis(const Seen& s, int index) {
    const SeenAxis* own = axisOf(s, index);
    if (!own || own->valuesShown || !own->shared || own->area >= s.areas.size()) return own;
    const SeenArea& a = s.areas[own->area];
    const bool isX = own->name[0] == 'x';
    const SeenAxis* best = nullptr;
    double overlapBest = 0;
    for (const SeenAxis& o : s.axes) {
        if (&o == own || o.name != own->name || !o.valuesShown || o.area >= s.areas.size()) continue;
        const SeenArea& b = s.areas[o.area];
        // The same row of cells (Y) or the same column (X): their spans along the axis overlap.
        const double lo = isX ? std::max(a.x, b.x) : std::max(a.y, b.y);
        const double hi = isX ? std::min(a.x + a.w, b.x + b.w) : std::min(a.y + a.h, b.y + b.h);
        // The comparison is strict and starts from 0, so areas that merely touch do not count, and
        // of two equal overlaps the first axis stays.
        if (hi - lo > overlapBest) overlapBest = hi - lo, best = &o;
    }
    return best ? best : own;
}

// Finds the seen plots by the kind they are drawn as, not by the statement they came from. A
// SERIES and a SPLINE in one step both map to SERIESPLOT, so each gets the plots of both.
std::vector<std::size_t> figurePlots(const Seen& s, const Plot& p) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < s.plots.size(); ++i) {
        if (s.plots[i].statement != p.drawnAs) continue;
        out.push_back(i);
    }
    return out;
}

std::string shownValue(const StepModel& m, int column, std::size_t row) { return m.data->shown(column, row); }

// Tells whether a row holds a value in every column the plot uses. With the MISSING option a
// missing category or group still counts as a value, but a missing response does not.
bool complete(const StepModel& m, const Plot& p, std::size_t row) {
    const bool missingKept = p.st->has("MISSING");
    for (int c : p.roles) {
        if (c < 0 || !m.data->missing(c, row)) continue;
        if (missingKept && (c == p.category || c == p.group)) continue;
        // A count needs no response.
        if (c == p.response && p.family == Family::Category && p.stat == "FREQ") continue;
        return false;
    }
    return true;
}

// Picks the statement that sets up an axis, under the name it has in a panel or in a single plot.
// The loop runs to the end on purpose: when a statement is repeated, the last one is returned.
// Null means the step has none.
const Statement* StepModel::axisStatement(const std::string& axis) const {
    std::string want = axis == "x" ? "XAXIS" : axis == "y" ? "YAXIS" : axis == "x2" ? "X2AXIS" : "Y2AXIS";
    if (panel()) want = axis == "x" ? "COLAXIS" : axis == "y" ? "ROWAXIS" : "";
    const Statement* found = nullptr;
    for (const Statement& s : step->statements)
        if (s.keyword == want) found = &s;
    return found;
}

// Looks for message 990/60 about this option on this statement. The logged names are put in
// capitals before comparing, so both arguments must be given in capitals too. Inserts that are not
// text are passed over.
bool StepModel::noted(const std::string& option, const std::string& statement) const {
    for (const minihost::LoggedMessage& x : messages) {
        if (x.set != 990 || x.number != 60 || x.inserts.size() < 2) continue;
        const auto* o = std::get_if<std::string>(&x.inserts[0]);
        const auto* st = std::get_if<std::string>(&x.inserts[1]);
        if (!o || !st) continue;
        std::string name = upperCase(trim(*o));
        // The log may quote an option with its value: "sort=data" is cut to SORT here, and a name
        // followed directly by a bracket is cut by the next line. When the sign is absent, find
        // returns npos and the whole name stays.
        name = name.substr(0, name.find('='));
        name = name.substr(0, name.find('('));
        if (name == option && upperCase(trim(*st)) == statement) return true;
    }
    return false;
}

bool StepModel::logged(int set, int number) const {
    return std::any_of(messages.begin(), messages.end(),
                       [&](const minihost::LoggedMessage& m) { return m.set == set && m.number == number; });
}

namespace {

// ---------------------------------------------------------------- the plot statements

struct Kind {
    const char* keyword;
    Family family;
    // The name the plot carries in the figure, which figurePlots compares with what was seen. It
    // is not unique: VBAR and VBARPARM share one.
    const char* drawnAs;
    bool horizontal;
};

// The only place that ties a statement keyword to how it is modelled. checkProgram makes no Plot
// for a keyword that is not listed, and one listed twice would give two plots for one statement.
const Kind kKinds[] = {
    {"SCATTER", Family::Points, "SCATTERPLOT", false},       {"SERIES", Family::Points, "SERIESPLOT", false},
    {"SPLINE", Family::Points, "SERIESPLOT", false},         {"NEEDLE", Family::Points, "NEEDLEPLOT", false},
    {"STEP", Family::Points, "STEPPLOT", false},             {"VECTOR", Family::Points, "VECTORPLOT", false},
    {"BAND", Family::Points, "BANDPLOT", false},             {"BUBBLE", Family::Points, "BUBBLEPLOT", false},
    {"HIGHLOW", Family::Points, "HIGHLOWPLOT", false},       {"HEATMAPPARM", Family::Points, "HEATMAPPARM", false},
    {"HEATMAP", Family::Points, "HEATMAP", false},           {"TEXT", Family::Points, "TEXTPLOT", false},
    {"POLYGON", Family::Points, "POLYGONPLOT", false},       {"VBARBASIC", Family::Category, "BARCHART", false},
    {"HBARBASIC", Family::Category, "BARCHART", true},       {"VBAR", Family::Category, "BARCHARTPARM", false},
    {"HBAR", Family::Category, "BARCHARTPARM", true},        {"VBARPARM", Family::Parm, "BARCHARTPARM", false},
    {"HBARPARM", Family::Parm, "BARCHARTPARM", true},        {"VLINE", Family::Category, "SERIESPLOT", false},
    {"HLINE", Family::Category, "SERIESPLOT", true},         {"DOT", Family::Category, "SCATTERPLOT", true},
    {"VBOX", Family::Box, "BOXPLOT", false},                 {"HBOX", Family::Box, "BOXPLOT", true},
    {"HISTOGRAM", Family::Distribution, "HISTOGRAM", false}, {"DENSITY", Family::Distribution, "DENSITYPLOT", false},
    {"FRINGE", Family::Distribution, "FRINGEPLOT", false},   {"WATERFALL", Family::Waterfall, "WATERFALLCHART", false},
    {"REG", Family::Fit, "REGRESSIONPLOT", false},           {"LOESS", Family::Fit, "LOESSPLOT", false},
    {"PBSPLINE", Family::Fit, "PBSPLINEPLOT", false},        {"LINEPARM", Family::Other, "LINEPARM", false},
    {"REFLINE", Family::Other, "REFERENCELINE", false},      {"DROPLINE", Family::Other, "DROPLINE", false},
    {"ELLIPSE", Family::Other, "ELLIPSE", false},            {"ELLIPSEPARM", Family::Other, "ELLIPSEPARM", false},
    {"BLOCK", Family::Other, "BLOCKPLOT", false},
};

// Resolves an option or argument to a column of the data. Null, quoted text, lists and empty text
// cannot name a variable and give -1, and callers take any negative number as "no column". The
// data must be loaded before this is called.
int variable(const StepModel& m, const Value* v) {
    if (!v || v->quoted || v->list || v->text.empty()) return -1;
    return m.data->column(v->text);
}

// Builds the model of one plot statement. Where the columns come from depends on the family:
// category and box plots take one from the first argument, points and fits from X= and Y=. It
// needs m.step as well as m.data, since the X axis statement decides whether numeric X values are
// categories.
Plot plotOf(const StepModel& m, const Statement& st, const Kind& k) {
    Plot p;
    p.st = &st;
    p.keyword = st.keyword;
    p.drawnAs = k.drawnAs;
    p.family = k.family;
    p.horizontal = k.horizontal;
    p.group = variable(m, st.option("GROUP"));
    p.name = st.option("NAME") ? st.option("NAME")->text : "";
    const Value* first = st.args.empty() ? nullptr : &st.args.front();
    // Compares the full name, so BARCHARTPARM, SERIESPLOT and SCATTERPLOT count as summarised
    // within this family, and only the two basic bar statements do not.
    p.summarised = k.family == Family::Category && std::string(k.drawnAs) != "BARCHART";
    switch (k.family) {
        case Family::Category:
            p.category = variable(m, first);
            p.response = variable(m, st.option("RESPONSE"));
            p.stat = st.word("STAT");
            // Without STAT= the default depends on the response: a sum when there is one,
            // otherwise a count of rows. This must follow the line that sets the response.
            if (p.stat.empty()) p.stat = p.response >= 0 ? "SUM" : "FREQ";
            if (p.stat == "PERCENT") p.stat = "PCT";
            break;
        case Family::Parm:
        case Family::Waterfall:
            p.category = variable(m, st.option("CATEGORY"));
            p.response = variable(m, st.option("RESPONSE"));
            p.stat = st.word("STAT");
            if (p.stat.empty()) p.stat = "SUM";
            break;
        case Family::Box:
            p.response = variable(m, first);
            p.category = variable(m, st.option("CATEGORY"));
            break;
        case Family::Distribution: p.response = variable(m, first); break;
        case Family::Points:
        case Family::Fit:
            p.x = variable(m, st.option("X"));
            p.y = variable(m, st.option("Y"));
            p.response = p.y;
            if (p.x >= 0 && (k.family == Family::Points)) {
                const Statement* ax = m.axisStatement("x");
                p.discreteX = !m.data->numeric(p.x) || (ax && ax->word("TYPE") == "DISCRETE");
                // A heat map bins its values: the axis shows its bins, not the values. A vector
                // runs from an origin in numbers and has no place on a discrete axis: it is
                // left out there (a note says so), so its values are no categories.
                if (p.discreteX && st.keyword != "HEATMAP" && st.keyword != "VECTOR") p.category = p.x;
            }
            break;
        case Family::Other: break;
    }
    // These are the columns complete() tests. A column may appear twice, as a discrete X does by
    // also being the category; that only repeats a test.
    for (int c : {p.category, p.response, p.x, p.y, p.group})
        if (c >= 0) p.roles.push_back(c);
    if (k.family == Family::Points || k.family == Family::Fit)
        for (const char* role : {"TEXT", "SIZE", "UPPER", "LOWER", "HIGH", "LOW", "ID", "XORIGIN", "YORIGIN"})
            if (const int c = variable(m, st.option(role)); c >= 0) p.roles.push_back(c);
    return p;
}

// ---------------------------------------------------------------- graphs: BY groups and panels

// The rows of each BY group: runs of equal BY values, in the order of the data.
std::vector<std::vector<std::size_t>> byGroups(const StepModel& m) {
    // A new group starts whenever the key differs from that of the row before, so values A, A, B,
    // A give three groups, not two. Without BY variables every key is empty and equal, and all
    // rows fall into one group.
    std::vector<std::vector<std::size_t>> out;
    const Data& d = *m.data;
    std::vector<std::string> last;
    for (std::size_t r = 0; r < d.rows(); ++r) {
        std::vector<std::string> key;
        for (int c : m.byVars) key.push_back(d.numeric(c) ? (d.missing(c, r) ? "." : std::to_string(d.number(c, r))) : d.text(c, r));
        if (out.empty() || key != last) out.emplace_back();
        out.back().push_back(r);
        last = std::move(key);
    }
    // Data without rows still gives one empty group, so at level 0 a plain step over empty data is
    // expected to draw one graph.
    if (out.empty()) out.emplace_back();
    return out;
}

// A class value's place in the ascending unformatted order: numbers by value (missing first),
// texts by their bytes.
struct ClassKey {
    bool numeric = false;
    double number = 0;
    std::string text;
    bool operator<(const ClassKey& o) const {
        if (numeric != o.numeric) return numeric;
        if (numeric) return number < o.number;
        return text < o.text;
    }
};

ClassKey classKey(const Data& d, int c, std::size_t r) {
    ClassKey k;
    k.numeric = d.numeric(c);
    // Minus infinity sorts below every finite number, which puts missing values first.
    if (k.numeric) k.number = d.missing(c, r) ? -HUGE_VAL : d.number(c, r);
    else k.text = d.text(c, r);
    return k;
}

// The statistic of a panel cell a SORT= by statistic orders by.
double cellStatistic(const Data& d, int response, const std::vector<std::size_t>& rows, const std::string& stat) {
    // Without a response each row stands in as a 0, so that a count still gives the number of
    // rows. Rows whose response is missing are left out of every statistic, the count included.
    std::vector<double> v;
    for (std::size_t r : rows)
        if (response < 0 || !d.missing(response, r)) v.push_back(response < 0 ? 0 : d.number(response, r));
    if (stat == "FREQ") return static_cast<double>(v.size());
    if (v.empty()) return std::nan("");
    if (stat == "MEAN") {
        double s = 0;
        for (double x : v) s += x;
        return s / static_cast<double>(v.size());
    }
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    // For an even count the median is the mean of the middle two: 1, 2, 3, 4 give 2.5.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

// The cells of a BY group's rows in the order SORT= asks: each a combination of the class
// values met (a missing one only with MISSING), with its rows; `tied` marks the cells whose
// place ties with the one before (a statistic equal).
std::vector<Cell> panelCells(const StepModel& m, const std::vector<std::size_t>& rows, std::vector<bool>* tied) {
    const Data& d = *m.data;
    const bool missing = m.panelby->has("MISSING");
    std::vector<Cell> cells;
    // Maps the shown values to the cell's place in cells, while keys runs parallel to cells. Rows
    // are joined by what is shown, so different raw values with the same formatted text share a
    // cell, which then sorts by the key of its first row.
    std::map<std::vector<std::string>, std::size_t> index;
    std::vector<std::vector<ClassKey>> keys;
    for (std::size_t r : rows) {
        bool skip = false;
        std::vector<std::string> values;
        std::vector<ClassKey> key;
        for (int c : m.classVars) {
            if (d.missing(c, r) && !missing) skip = true;
            values.push_back(d.shown(c, r));
            key.push_back(classKey(d, c, r));
        }
        if (skip) continue;
        // The size is taken before anything is added, so for a new combination it is exactly the
        // index the cell is about to get.
        auto [it, fresh] = index.try_emplace(values, cells.size());
        if (fresh) {
            Cell cell;
            cell.values = values;
            cells.push_back(std::move(cell));
            keys.push_back(key);
        }
        cells[it->second].rows.push_back(r);
    }
    // SORT=: one word, or one per class variable.
    std::vector<std::string> sorts;
    if (const Value* v = m.panelby->option("SORT")) {
        if (v->list)
            for (const Value& i : v->items) sorts.push_back(i.upper());
        else
            sorts.push_back(v->upper());
    }
    // Reduces the spellings of a sort word to one each. The last word given serves all further
    // class variables, and no word at all means ascending. It reads sorts by reference, so the
    // reset below takes effect in later calls.
    const auto sortOf = [&](std::size_t i) {
        std::string s = sorts.empty() ? "ASCENDING" : sorts[std::min(i, sorts.size() - 1)];
        if (s == "AUTO" || s == "ASCENDINGUNFORMATTED") s = "ASCENDING";
        if (s == "DESCENDINGUNFORMATTED") s = "DESCENDING";
        if (s == "ASCENDINGFORMAT") s = "ASCFORMAT";
        if (s == "DESFORMAT" || s == "DESCENDINGFORMAT") s = "DESCFORMAT";
        if (s == "ASCENDINGMEAN") s = "ASCMEAN";
        if (s == "DESMEAN" || s == "DESCENDINGMEAN") s = "DESCMEAN";
        if (s == "ASCENDINGMEDIAN") s = "ASCMEDIAN";
        if (s == "DESCENDINGMEDIAN") s = "DESCMEDIAN";
        if (s == "ASCENDINGFREQ") s = "ASCFREQ";
        if (s == "DESFREQ" || s == "DESCENDINGFREQ") s = "DESCFREQ";
        return s;
    };
    std::vector<std::size_t> order(cells.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::string first = sortOf(0);
    bool byStat = first.find("MEAN") != std::string::npos || first.find("MEDIAN") != std::string::npos ||
                  first.find("FREQ") != std::string::npos;
    // A statistic orders the panels of one class variable; with more, SORT= is refused (860/85)
    // and the panels come in ascending order.
    if (byStat && m.classVars.size() > 1) {
        byStat = false;
        sorts.assign(1, "ASCENDING");
        first = "ASCENDING";
    }
    // DATA: each variable's values in the order they are first met in the data, the panels
    // ordered by the first variable's, then the second's.
    std::vector<std::map<std::string, std::size_t>> met(m.classVars.size());
    // Ranks run from 0 in order of first meeting, and try_emplace ignores repeats: B, A, B gives B
    // rank 0 and A rank 1. All rows of the data are read, not just those of this BY group, so each
    // group follows the same order.
    for (std::size_t r = 0; r < d.rows(); ++r)
        for (std::size_t k = 0; k < m.classVars.size(); ++k)
            met[k].try_emplace(d.shown(m.classVars[k], r), met[k].size());
    std::vector<double> stat(cells.size(), 0);
    if (byStat) {
        const std::string s = first.find("MEAN") != std::string::npos     ? "MEAN"
                              : first.find("MEDIAN") != std::string::npos ? "MEDIAN"
                                                                          : "FREQ";
        // The first plot that is not of family Other decides, even when it has no response;
        // cellStatistic then works with the rows alone.
        int response = -1;
        for (const Plot& p : m.plots)
            if (p.response >= 0 || p.family != Family::Other) {
                response = p.response;
                break;
            }
        for (std::size_t i = 0; i < cells.size(); ++i) stat[i] = cellStatistic(d, response, cells[i].rows, s);
        // Tests for the prefix, so a bare word such as MEAN sorts upwards.
        const bool down = first.rfind("DESC", 0) == 0;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (stat[a] != stat[b]) return down ? stat[a] > stat[b] : stat[a] < stat[b];
            return false;
        });
    } else {
        // The first class variable that differs decides and later ones only break ties. The sort
        // is stable, so cells equal in all of them stay in the order they were first met.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            for (std::size_t k = 0; k < m.classVars.size(); ++k) {
                const std::string s = sortOf(k);
                if (s == "DATA") {
                    const std::size_t x = met[k][cells[a].values[k]], y = met[k][cells[b].values[k]];
                    if (x != y) return x < y;
                    continue;
                }
                const bool down = s == "DESCENDING" || s == "DESCFORMAT";
                if (s == "ASCFORMAT" || s == "DESCFORMAT") {
                    if (cells[a].values[k] != cells[b].values[k])
                        return down ? cells[a].values[k] > cells[b].values[k] : cells[a].values[k] < cells[b].values[k];
                } else {
                    if (keys[a][k] < keys[b][k]) return !down;
                    if (keys[b][k] < keys[a][k]) return down;
                }
            }
            return false;
        });
    }
    std::vector<Cell> sorted;
    if (tied) tied->clear();
    for (std::size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(cells[order[i]]);
        // The flag looks back one place only: statistics 5, 5, 7 give false, true, false. The
        // first cell is never tied, and without a sort by statistic none is.
        if (tied) tied->push_back(byStat && i > 0 && stat[order[i]] == stat[order[i - 1]]);
    }
    // Headers: "name = value" joined by ", ", or the values alone with NOVARNAME.
    const bool novarname = m.panelby->has("NOVARNAME");
    for (Cell& c : sorted) {
        std::string h;
        for (std::size_t k = 0; k < m.classVars.size(); ++k) {
            if (!h.empty()) h += ", ";
            h += novarname ? c.values[k] : d.name(m.classVars[k]) + " = " + c.values[k];
        }
        c.header = h;
    }
    return sorted;
}

namespace {

// The header texts of a figure in the order its cells are laid out: rows from the corner
// START= names, each from left to right.
std::vector<const SeenText*> headersOf(const Seen& s, bool fromBottom) {
    std::vector<const SeenText*> out;
    for (const SeenText& t : s.texts)
        if (t.part == "header") out.push_back(&t);
    std::stable_sort(out.begin(), out.end(), [&](const SeenText* a, const SeenText* b) {
        // Headers whose heights differ by no more than 2 are taken as one row, so small shifts in
        // the drawing do not upset the order from left to right.
        if (std::fabs(a->y - b->y) > 2) return fromBottom ? a->y > b->y : a->y < b->y;
        return a->x < b->x;
    });
    return out;
}

// Whether a row is drawn by the step at `level`: 0 every row; 1 a row whose category and group
// values of the first plot are present (a summary leaves the others out); 2 a row holding every
// variable that plot draws it by.
bool rowCounts(const StepModel& m, std::size_t r, int level) {
    if (level == 0) return true;
    for (const Plot& p : m.plots) {
        // Only the first plot that is not of family Other is asked, as both branches below return.
        // A step without such a plot keeps every row.
        if (p.family == Family::Other) continue;
        if (level == 2) return complete(m, p, r);
        const bool missingKept = p.st->has("MISSING");
        for (int c : {p.category, p.group})
            if (c >= 0 && !missingKept && m.data->missing(c, r)) return false;
        return true;
    }
    return true;
}

// Whether a header drawn reads as the header of a cell: a missing value shows as "." or as
// nothing.
bool sameHeader(const std::string& drawn, const std::string& cell) {
    if (drawn == cell) return true;
    std::string a = drawn, b = cell;
    for (std::string* t : {&a, &b}) {
        std::string out;
        for (std::size_t i = 0; i < t->size(); ++i) {
            // Drops a dot only when a space stands before it and a comma or the end follows: "a =
            // ., b = 2" becomes "a = , b = 2", while the dot in "1.5" stays. The trim afterwards
            // also makes "a = ." equal to a drawn "a =".
            const bool dotAlone = (*t)[i] == '.' && (i + 1 == t->size() || (*t)[i + 1] == ',') && i > 0 && (*t)[i - 1] == ' ';
            if (!dotAlone) out += (*t)[i];
        }
        *t = trim(out);
    }
    return a == b;
}

// Matches the figures of a step with the graphs it must draw over the rows that count at
// `level`; the faults found, none when they match.
std::vector<std::string> matchGraphs(StepModel& m, const std::vector<const Seen*>& figures, int level) {
    // An empty result means a match. The graphs are cleared first because an earlier level may
    // have left some behind when it failed partway.
    std::vector<std::string> faults;
    m.graphs.clear();
    std::vector<std::vector<std::size_t>> groups;
    for (const std::vector<std::size_t>& g : byGroups(m)) {
        std::vector<std::size_t> kept;
        for (std::size_t r : g)
            if (rowCounts(m, r, level)) kept.push_back(r);
        // A BY group none of whose rows is drawn draws no graph (past level 0).
        if (!kept.empty() || level == 0) groups.push_back(std::move(kept));
    }
    if (!m.panel()) {
        for (std::size_t g = 0; g < groups.size(); ++g) {
            Graph graph;
            // This numbers the groups that were kept. Past level 0 a group without rows is
            // dropped, so the number can be lower than the group's place in the data.
            graph.by = g;
            graph.rows = groups[g];
            graph.allRows = groups[g];
            graph.dataOrder = groups[g];
            m.graphs.push_back(std::move(graph));
        }
        // Figures and groups are paired purely by order, which has a meaning only when there are
        // equally many.
        if (figures.size() != m.graphs.size()) {
            faults.push_back("the step draws " + std::to_string(figures.size()) + " graphs for " +
                             std::to_string(m.graphs.size()) + " BY groups");
            m.graphs.clear();
            return faults;
        }
        for (std::size_t i = 0; i < figures.size(); ++i) m.graphs[i].seen = figures[i];
        return faults;
    }
    // QVPANEL: the cells of each BY group, page after page. A lattice lays its cells out by
    // two variables; the model follows the one-variable and panel layouts only.
    const std::string layout = m.panelby->word("LAYOUT");
    if (!(layout.empty() || layout == "PANEL") || m.panelby->has("NOHEADER") || m.panelby->has("SPARSE")) {
        // The empty text keeps the list from looking like a match, while the caller reports no
        // empty texts. The layout is so neither confirmed nor faulted.
        faults.push_back("");  // left open
        return faults;
    }
    const bool fromBottom = m.panelby->word("START") == "BOTTOMLEFT";
    // The rows in panels of every BY group: the panels' axes span them all.
    std::vector<std::size_t> everyPanel;
    // Counts the figures used so far across all BY groups, while next below starts again for each
    // group. No page therefore holds cells of two groups.
    std::size_t f = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::vector<bool> tied;
        std::vector<Cell> cells = panelCells(m, groups[g], &tied);
        if (cells.empty()) continue;
        std::vector<std::size_t> all;
        for (const Cell& c : cells) all.insert(all.end(), c.rows.begin(), c.rows.end());
        // Kept before the sort: byPanel holds the rows cell after cell, and all becomes the same
        // rows in data order, since row numbers rise with the data.
        const std::vector<std::size_t> byPanel = all;
        std::sort(all.begin(), all.end());
        everyPanel.insert(everyPanel.end(), all.begin(), all.end());
        std::size_t next = 0;
        while (next < cells.size()) {
            if (f >= figures.size()) {
                faults.push_back("no page drawn for the panel \"" + cells[next].header + "\" (" +
                                 std::to_string(cells.size() - next) + " panels left)");
                return faults;
            }
            // The page itself tells how many cells it holds, by its headers. With five cells, a
            // page of four headers and then one of a single header use them all up.
            const Seen* s = figures[f++];
            const std::vector<const SeenText*> headers = headersOf(*s, fromBottom);
            if (headers.empty()) {
                faults.push_back("a page without panel headers where \"" + cells[next].header + "\" is next");
                return faults;
            }
            Graph graph;
            graph.by = g;
            graph.allRows = all;
            graph.dataOrder = all;
            graph.panelOrder = byPanel;
            for (const SeenText* h : headers) {
                if (next >= cells.size()) {
                    faults.push_back("a panel \"" + h->text + "\" beyond the " + std::to_string(cells.size()) +
                                     " panels of the data");
                    return faults;
                }
                // Cells tied on the statistic SORT= orders by may come in either order.
                std::size_t take = next;
                if (!sameHeader(h->text, cells[next].header))
                    for (std::size_t k = next + 1; k < cells.size() && tied[k]; ++k)
                        if (sameHeader(h->text, cells[k].header)) {
                            take = k;
                            break;
                        }
                if (!sameHeader(h->text, cells[take].header)) {
                    faults.push_back("panel header \"" + h->text + "\" where the data and SORT= give \"" +
                                     cells[next].header + "\"");
                    return faults;
                }
                std::swap(cells[next], cells[take]);
                if (take != next) std::vector<bool>::swap(tied[next], tied[take]);
                graph.cells.push_back(cells[next]);
                graph.rows.insert(graph.rows.end(), cells[next].rows.begin(), cells[next].rows.end());
                ++next;
            }
            // The rows were gathered cell by cell and go back to data order here. They cover this
            // page only, whereas allRows covers every page of the BY group.
            std::sort(graph.rows.begin(), graph.rows.end());
            graph.seen = s;
            m.graphs.push_back(std::move(graph));
        }
    }
    // Reached with all cells placed, so a difference here means that figures are left over.
    if (f != figures.size()) {
        faults.push_back("the step draws " + std::to_string(figures.size()) + " pages where its panels fill " +
                         std::to_string(f));
        return faults;
    }
    std::sort(everyPanel.begin(), everyPanel.end());
    // Can only be filled in now, because the rows of later BY groups were not known when the first
    // graphs were made.
    for (Graph& g : m.graphs) g.panelRows = everyPanel;
    return faults;
}

// Matches the figures with the graphs: over every row, else over the rows a summary keeps;
// the faults of the first reading when none matches.
void matchGraphs(StepModel& m, const std::vector<const Seen*>& figures) {
    // Level 0 is kept for the report because it is the plainest reading of the data; the stricter
    // levels only serve to find a match. When all fail, the graphs are emptied and graphsKnown is
    // not set here, yet the later checks still run.
    std::vector<std::string> first;
    for (int level = 0; level <= 2; ++level) {
        std::vector<std::string> faults = matchGraphs(m, figures, level);
        if (faults.empty()) {
            m.graphsKnown = true;
            m.count("panels", m.graphs.size());
            return;
        }
        if (level == 0) first = std::move(faults);
    }
    m.graphs.clear();
    for (const std::string& f : first)
        if (!f.empty()) m.fault("panels", f);
}

// Finds MAXROWS among the options after the data set name. An entry that is no number is passed
// over in favour of a later one, and a fraction is cut off, so 10.9 gives 10. Nothing found means
// no limit was asked for.
std::optional<long> maxRowsOf(const Value& v) {
    if (!v.after) return std::nullopt;
    for (const Value& list : *v.after)
        if (const Value* n = list.find("MAXROWS"))
            if (const auto x = numberIn(n->text)) return static_cast<long>(*x);
    return std::nullopt;
}

// A step that draws no figure says why.
void checkDrawsOrSays(const StepModel& m, std::size_t figures, int returnCode) {
    // A step that failed with a return code is not judged here; the rule is for one that ends
    // normally and still draws nothing.
    if (figures > 0 || returnCode != 0) return;
    m.count("notes");
    // Any error or warning is reason enough, but a note is not if it is 990/1 or 990/60, the
    // latter being the one noted() reads about a single option.
    const bool said = std::any_of(m.messages.begin(), m.messages.end(), [](const minihost::LoggedMessage& x) {
        return x.level == 'E' || x.level == 'W' ||
               (x.level == 'N' && !(x.set == 990 && (x.number == 1 || x.number == 60)));
    });
    if (!said) m.fault("notes", "the step draws no graph and no message says why");
}

}  // namespace

Report checkProgram(std::string_view programText, const std::filesystem::path& folder, const std::vector<Seen>& figures,
                    const std::vector<StepOutcome>& outcomes) {
    Report report;
    const std::vector<Step> steps = readProgram(programText);
    std::size_t total = 0;
    for (const StepOutcome& o : outcomes) total += o.figures;
    // Figures are given to steps purely by count, so one mismatch would shift all later ones. The
    // report then goes back empty rather than full of false faults.
    if (total != figures.size() || outcomes.size() != steps.size()) return report;
    std::size_t at = 0;
    for (std::size_t si = 0; si < steps.size(); ++si) {
        const Step& step = steps[si];
        const StepOutcome& outcome = outcomes[si];
        std::vector<const Seen*> mine;
        for (std::size_t k = 0; k < outcome.figures; ++k) mine.push_back(&figures[at + k]);
        // Moved on before any step is skipped, so the figures of other procedures are passed over
        // too. With counts 2, 0 and 1 the third step gets the figure at index 2.
        at += outcome.figures;
        if (step.procedure != "QVPLOT" && step.procedure != "QVPANEL") continue;
        StepModel m;
        m.step = &step;
        // All steps write to the one report that is returned. The pointer must be set before
        // checkDrawsOrSays, which already counts and may add a fault.
        m.report = &report;
        m.messages = outcome.messages;
        m.figures = mine;
        checkDrawsOrSays(m, mine.size(), outcome.returnCode);
        if (outcome.returnCode != 0 || mine.empty()) continue;
        const Value* data = step.proc.option("DATA");
        if (!data) continue;
        std::string why;
        m.data = Data::read(folder, data->text, maxRowsOf(*data), &why);
        // A step whose data cannot be read is passed over without a fault; only the check for a
        // missing graph has been made by then.
        if (!m.data) continue;
        if (const Value* map = step.proc.option("DATTRMAP")) m.map = Data::read(folder, map->text, std::nullopt, &why);
        // This comes after the data is loaded, since names are resolved to columns here. An axis
        // statement may stand after the plot it affects, because plotOf searches the whole step
        // and not just the statements read so far.
        for (const Statement& st : step.statements) {
            if (st.keyword == "BY")
                for (const Value& v : st.args)
                    if (const int c = variable(m, &v); c >= 0) m.byVars.push_back(c);
            if (st.keyword == "PANELBY") {
                m.panelby = &st;
                for (const Value& v : st.args)
                    if (const int c = variable(m, &v); c >= 0) m.classVars.push_back(c);
            }
            for (const Kind& k : kKinds)
                if (st.keyword == k.keyword) m.plots.push_back(plotOf(m, st, k));
        }
        // Panel cells are built from the PANELBY statement and its class columns; panelCells uses
        // that pointer without testing it.
        if (m.panel() && (!m.panelby || m.classVars.empty())) continue;
        // Has to run first, as it fills m.graphs with the rows and cells that belong to each
        // figure.
        matchGraphs(m, mine);
        checkOrder(m);
        checkPanels(m);
        checkLooks(m);
        checkValues(m);
        checkOptions(m, folder);
    }
    return report;
}

}  // namespace expect
