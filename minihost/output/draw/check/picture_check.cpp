#include "minihost/output/draw/check/picture_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "minihost/output/draw/layers/line_geometry.h"
#include "minihost/output/draw/layers/marker_layout.h"
#include "minihost/output/draw/values/display_text.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/legends/drawn_looks.h"
#include "minihost/output/draw/check/text_check.h"
#include "minihost/output/draw/values/value_text.h"

namespace minihost::output::draw {

std::string PictureFault::text() const {
    std::string s = invariant + ": " + plot;
    if (!value.empty()) s += " value " + value;
    if (!place.empty()) s += " at " + place;
    return s;
}

namespace {

using Audit = FigureAudit;

std::string num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

std::string at(double x, double y) { return "(" + num(x) + ", " + num(y) + ")"; }

// Faults found so far, at most `most`.
struct Faults {
    std::vector<PictureFault>& out;
    std::size_t most;
    bool full() const { return out.size() >= most; }
    void add(std::string invariant, std::string plot, std::string value, std::string place) {
        if (!full()) out.push_back({std::move(invariant), std::move(plot), std::move(value), std::move(place)});
    }
};

std::string plotName(const Audit::Plot& p, std::size_t index) { return "plot " + p.statement + " #" + std::to_string(index); }

std::string axisName(const Audit::Axis& a) { return "axis " + a.name + " of area " + std::to_string(a.area); }

const Audit::Axis* axisOf(const Figure& f, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < f.audit.axes.size() ? &f.audit.axes[static_cast<std::size_t>(i)] : nullptr;
}

// Every point an op draws at (a rect's four corners).
template <class Fn>
void opPoints(const FigureOp& op, Fn&& fn) {
    switch (op.kind) {
        case FigureOp::Rect:
            if (op.points.size() >= 2) {
                const Point a = op.points[0], s = op.points[1];
                fn(Point{a.x, a.y});
                fn(Point{a.x + s.x, a.y + s.y});
            }
            break;
        case FigureOp::Line:
        case FigureOp::Path:
        case FigureOp::Polygon:
        case FigureOp::Marker:
        case FigureOp::Text:
            for (const Point& p : op.points) fn(p);
            break;
        default: break;
    }
}

// Plots whose marks are tied to the plot area's edges or drawn across it by their own rule
// (reference lines, lines given by a slope, fringes along the bottom, drop lines to the axes,
// blocks and axis tables filling their band): not data marks held to the area.
bool edgePlot(const std::string& statement) {
    static const char* const kEdge[] = {"REFERENCELINE", "LINEPARM", "FRINGEPLOT", "DROPLINE", "BLOCKPLOT", "AXISTABLE"};
    return std::any_of(std::begin(kEdge), std::end(kEdge), [&](const char* k) { return statement == k; });
}

}  // namespace

// Every data mark of a plot lies in its plot area, unless the axis across which it leaves the
// area shows a range the template fixes (it is clipped there by that rule); nothing of the
// figure stands at a non-finite place.
static void checkMarksInArea(const Figure& f, Faults& faults) {
    for (std::size_t i = 0; i < f.ops.size() && !faults.full(); ++i) {
        const FigureOp& op = f.ops[i];
        bool bad = false;
        opPoints(op, [&](const Point& p) { bad = bad || !std::isfinite(p.x) || !std::isfinite(p.y); });
        if (op.kind == FigureOp::Polylines && op.layer < f.polylineRuns.size())
            for (const Point& p : f.polylineRuns[op.layer].points) bad = bad || !std::isfinite(p.x) || !std::isfinite(p.y);
        if (bad) faults.add("non-finite", op.part, op.text, "op " + std::to_string(i));
    }
    for (std::size_t pi = 0; pi < f.audit.plots.size() && !faults.full(); ++pi) {
        const Audit::Plot& p = f.audit.plots[pi];
        if (p.area >= f.audit.areas.size() || edgePlot(p.statement)) continue;
        const Audit::Area& a = f.audit.areas[p.area];
        const Audit::Axis* ax = axisOf(f, p.xAxis);
        const Audit::Axis* ay = axisOf(f, p.yAxis);
        const bool xFree = ax && ax->viewGiven, yFree = ay && ay->viewGiven;
        // Ops of marks drawn beyond the area by their own rule: curve labels outside it, shapes
        // that do not widen the axes (drawn within what the others set), and texts with the box
        // behind them (Display=(Fill Outline) of a text plot): a text stands at its point and
        // may reach past the area's edge, its box a little further round it.
        std::set<std::size_t> exempt;
        for (const Audit::Mark& m : p.marks)
            if (!m.scaled || m.kind == static_cast<int>(Shape::Label) || m.kind == static_cast<int>(Shape::Slope) ||
                m.kind == static_cast<int>(Shape::Text) ||
                m.kind == static_cast<int>(Shape::RefX) || m.kind == static_cast<int>(Shape::RefY) ||
                m.kind == static_cast<int>(Shape::XBand) || m.kind == static_cast<int>(Shape::Fringe))
                for (std::size_t k = m.ops.from; k < m.ops.to; ++k) exempt.insert(k);
        constexpr double kSlack = 1.5;
        const double left = a.x - kSlack, right = a.x + a.w + kSlack, top = a.dataTop - kSlack, bottom = a.dataBottom + kSlack;
        const auto outside = [&](const Point& q) {
            return (!xFree && (q.x < left || q.x > right)) || (!yFree && (q.y < top || q.y > bottom));
        };
        const std::string name = plotName(p, pi);
        std::size_t said = 0;
        for (std::size_t k = p.ops.from; k < p.ops.to && k < f.ops.size() && !faults.full() && said < 5; ++k) {
            const FigureOp& op = f.ops[k];
            if (op.kind == FigureOp::Text || exempt.count(k)) continue;
            if (op.kind == FigureOp::Markers) {
                const MarkerLayer& layer = f.layers[op.layer];
                forEachMarker(f, layer, 1, [&](const PlacedMarker& m) {
                    if (said >= 5) return;
                    if (!std::isfinite(m.x) || !std::isfinite(m.y)) {
                        faults.add("non-finite", name, "row " + std::to_string(m.row), at(m.x, m.y));
                        ++said;
                    } else if (outside({m.x, m.y})) {
                        faults.add("mark-outside", name, "marker of row " + std::to_string(m.row), at(m.x, m.y));
                        ++said;
                    }
                });
                continue;
            }
            if (op.kind == FigureOp::Lines) {
                forEachLinePath(f.lineLayers[op.layer], [&](std::size_t, const std::vector<Point>& pts) {
                    for (const Point& q : pts) {
                        if (said >= 5) return;
                        if (!std::isfinite(q.x) || !std::isfinite(q.y)) {
                            faults.add("non-finite", name, "line vertex", at(q.x, q.y));
                            ++said;
                        } else if (outside(q)) {
                            faults.add("mark-outside", name, "line vertex", at(q.x, q.y));
                            ++said;
                        }
                    }
                });
                continue;
            }
            bool out = false;
            Point where;
            opPoints(op, [&](const Point& q) {
                if (!out && std::isfinite(q.x) && std::isfinite(q.y) && outside(q)) {
                    out = true;
                    where = q;
                }
            });
            if (out) {
                static const char* const kKinds[] = {"rect", "line", "path", "polygon", "marker", "text", "", "", "", ""};
                faults.add("mark-outside", name, kKinds[op.kind], at(where.x, where.y) + " outside " + at(a.x, a.dataTop) + "-" +
                                                                    at(a.x + a.w, a.dataBottom));
                ++said;
            }
        }
    }
}

namespace {

// The number a tick text reads as (commas, a currency sign and a percent sign aside), and the
// half of its last shown digit; nullopt for a text that is not a number.
std::optional<std::pair<double, double>> readNumber(std::string text, bool percent) {
    std::string clean;
    for (char c : text)
        if (c != ',' && c != '$' && c != ' ' && c != '%') clean += c;
    // A minus sign written as U+2212.
    if (clean.rfind("\xE2\x88\x92", 0) == 0) clean = "-" + clean.substr(3);
    if (clean.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(clean.c_str(), &end);
    if (end != clean.c_str() + clean.size() || !std::isfinite(v)) return std::nullopt;
    double half;
    const std::size_t e = clean.find_first_of("eE");
    if (e != std::string::npos) {
        half = std::fabs(v) * 5e-6;
    } else {
        const std::size_t dot = clean.find('.');
        const int decimals = dot == std::string::npos ? 0 : static_cast<int>(clean.size() - dot - 1);
        half = 0.5 * std::pow(10.0, -decimals);
    }
    if (percent) return std::make_pair(v / 100, half / 100);
    return std::make_pair(v, half);
}

// Whether a text holds a shown number cut short (its end replaced by an ellipsis).
bool cutNumber(const std::string& text) {
    static const std::string kEllipsis = "\xE2\x80\xA6";
    std::string t = text;
    if (t.size() >= kEllipsis.size() && t.compare(t.size() - kEllipsis.size(), kEllipsis.size(), kEllipsis) == 0)
        t.resize(t.size() - kEllipsis.size());
    else if (t.size() > 3 && t.compare(t.size() - 3, 3, "...") == 0)
        t.resize(t.size() - 3);
    else
        return false;
    if (t.empty()) return false;
    return std::all_of(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == ',' || c == '-' || c == '$' || c == '%'; }) &&
           std::any_of(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

// Every visible axis with data shows at least two labelled ticks (one when its data hold one
// value), its tick values and positions run strictly one way (reversed axes the other way),
// and each tick text reads as its value (no overflow stars).
static void checkAxisTicks(const Figure& f, Faults& faults) {
    for (const Audit::Axis& a : f.audit.axes) {
        if (faults.full()) return;
        if (!a.used || a.hidden || a.scale.empty() || a.area >= f.audit.areas.size()) continue;
        const Audit::Area& area = f.audit.areas[a.area];
        const bool isX = a.name[0] == 'x';
        const double lo = isX ? area.x : area.y, hi = isX ? area.x + area.w : area.y + area.h;
        std::vector<const Tick*> inside;
        for (const Tick& t : a.scale.ticks())
            if (t.position >= lo - 0.5 && t.position <= hi + 0.5) inside.push_back(&t);
        const std::string part = "axis " + a.name;
        // The tick texts drawn along the axis.
        std::multiset<std::string> drawn;
        for (std::size_t k = a.ops.from; k < a.ops.to && k < f.ops.size(); ++k)
            if (f.ops[k].kind == FigureOp::Text && f.ops[k].part == part) drawn.insert(f.ops[k].text);
        // A tick is labelled by its text, or by the text shortened with an ellipsis to fit.
        static const std::string kEllipsis = "\xE2\x80\xA6";
        const auto shortened = [](const std::string& d, const std::string& shown) {
            if (d.size() <= kEllipsis.size() || d.compare(d.size() - kEllipsis.size(), kEllipsis.size(), kEllipsis) != 0) return false;
            const std::string kept = d.substr(0, d.size() - kEllipsis.size());
            return kept.size() < shown.size() && shown.compare(0, kept.size(), kept) == 0;
        };
        // A tick value too wide for its place may be split at its split characters onto lines
        // (SPLIT, SPLITALWAYS, SPLITROTATE): each line drawn as a text of its own, the one or
        // two split characters between them dropped. Such a tick is labelled when its text is
        // two or more drawn lines in order with those characters between; a tick none of whose
        // lines is drawn stays unlabelled.
        const auto splitDrawn = [&](const std::string& shown) {
            // reach[i]: the lines drawn cover shown[0, i) (with the characters dropped between).
            std::vector<int> lines(shown.size() + 1, -1);
            lines[0] = 0;
            for (std::size_t i = 0; i < shown.size(); ++i) {
                if (lines[i] < 0) continue;
                for (const std::string& d : drawn) {
                    if (d.empty() || shown.compare(i, d.size(), d) != 0) continue;
                    const std::size_t end = i + d.size();
                    if (end == shown.size()) {
                        if (lines[i] >= 1) return true;
                        continue;
                    }
                    // A split character is never a letter, a digit or a number's point or
                    // comma: "5" drawn alone does not label "5.5".
                    for (std::size_t dropped = 1; dropped <= 2 && end + dropped <= shown.size(); ++dropped) {
                        const unsigned char c = static_cast<unsigned char>(shown[end + dropped - 1]);
                        if (std::isalnum(c) || c == '.' || c == ',') break;
                        if (end + dropped < shown.size()) lines[end + dropped] = std::max(lines[end + dropped], lines[i] + 1);
                    }
                }
            }
            return false;
        };
        std::size_t labelled = 0;
        for (const Tick* t : inside) {
            const std::string shown = drawer::displayText(t->text);
            if (!shown.empty() && (drawn.count(shown) || std::any_of(drawn.begin(), drawn.end(), [&](const std::string& d) {
                                       return shortened(d, shown);
                                   }) || splitDrawn(shown)))
                ++labelled;
        }
        bool oneValue = false;
        if (a.kind == Audit::AxisKind::Discrete) oneValue = a.scale.categories().size() <= 1;
        // One value of the data, not of the marks drawn: a single bin, cell or bar is drawn as
        // wide as a step of its axis (a day on a date axis, a second on a time axis), and
        // calendar ticks do not divide a step of the format, so its value's tick is the one
        // that reads right; an axis over more values than one still wants two.
        else if (const auto r = a.scale.valueRange()) oneValue = r->first == r->second;
        const std::size_t wanted = oneValue ? 1 : 2;
        if (a.valuesShown && labelled < wanted)
            faults.add("axis-ticks", axisName(a), std::to_string(labelled) + " labelled ticks",
                       "wants " + std::to_string(wanted) + " of " + std::to_string(inside.size()) + " ticks");
        // Positions run one way: along X rightwards, along Y upwards, turned for reversed axes.
        const double sign = (isX ? 1 : -1) * (a.reversed ? -1 : 1);
        for (std::size_t i = 1; i < inside.size(); ++i) {
            const Tick &p = *inside[i - 1], &q = *inside[i];
            if ((q.position - p.position) * sign <= 0) {
                faults.add("axis-order", axisName(a), "\"" + p.text + "\" then \"" + q.text + "\"",
                           "positions " + num(p.position) + ", " + num(q.position));
                break;
            }
            if (a.kind != Audit::AxisKind::Discrete && !(q.value > p.value)) {
                faults.add("axis-order", axisName(a), num(p.value) + " then " + num(q.value), "positions " + num(p.position) + ", " + num(q.position));
                break;
            }
        }
        // Each text reads as its value.
        const ValueFormat& format = a.scale.format();
        const bool plain = format.empty() || format.name == "BEST" || format.name == "COMMA" || format.name == "DOLLAR" ||
                           format.name == "F" || format.name == "PERCENT" || format.name == "COMMAX";
        std::map<std::string, double> seen;
        // A date or time format that writes no text for one of the ticks (a date beyond the
        // years it writes) leaves them all written as numbers, alike.
        const bool asNumbers = valueUnit(format) != ValueUnit::None && std::any_of(inside.begin(), inside.end(), [&](const Tick* t) {
            return a.scale.shownValue(t->value).find_first_not_of("* ") == std::string::npos;
        });
        for (const Tick* t : inside) {
            if (t->text.find("**") != std::string::npos) {
                faults.add("axis-label", axisName(a), "\"" + t->text + "\"", "tick at " + num(t->position));
                continue;
            }
            if (a.kind == Audit::AxisKind::Discrete) continue;
            // A time-of-day format (TOD, TIMEAMPM) writes the same time again each day: alike
            // texts of values whole days apart read right.
            const auto daysApart = [&](double a, double b) {
                const double days = (b - a) / 86400;
                return timeOfDayFormat(format) && std::fabs(days - std::round(days)) < 1e-9;
            };
            if (auto [it, fresh] = seen.try_emplace(t->text, t->value); !fresh && it->second != t->value && !daysApart(it->second, t->value))
                faults.add("axis-label", axisName(a), "\"" + t->text + "\" for " + num(it->second) + " and " + num(t->value),
                           "tick at " + num(t->position));
            // A date, time or date-time axis reads as dates and times: a tick written as the
            // number behind its date (the seconds of a date-time) is no text its format writes.
            if (valueUnit(format) != ValueUnit::None) {
                const auto read = readNumber(drawer::displayText(t->text), false);
                const std::string shown = a.scale.shownValue(t->value);
                if (!asNumbers && read && std::fabs(read->first - t->value) <= read->second * 1.000001 + 1e-12 * std::fabs(t->value) &&
                    t->text != shown)
                    faults.add("axis-label", axisName(a), "\"" + t->text + "\" for " + num(t->value) + " under " + format.name,
                               "tick at " + num(t->position));
                continue;
            }
            if (!plain || a.kind == Audit::AxisKind::Time) continue;
            const auto read = readNumber(drawer::displayText(t->text), format.name == "PERCENT");
            if (!read) continue;
            const double v = t->value;
            const auto near = [&](double want) { return std::fabs(read->first - want) <= read->second * 1.000001 + 1e-12 * std::fabs(want); };
            // A log axis may mark its powers by their exponents.
            if (!near(v) && !(a.kind == Audit::AxisKind::Log && v > 0 && near(std::log10(v))))
                faults.add("axis-label", axisName(a), "\"" + t->text + "\" for " + num(v), "tick at " + num(t->position));
        }
    }
}

// A category axis shows each category once as formatted, and only categories of its data
// (unless its categories are given as a list); each mark of a category stands in that
// category's slot.
static void checkCategorySlots(const Figure& f, Faults& faults) {
    std::vector<std::set<std::string>> used(f.audit.axes.size());
    std::vector<bool> known(f.audit.axes.size(), true);
    for (std::size_t ai = 0; ai < f.audit.axes.size() && !faults.full(); ++ai) {
        const Audit::Axis& a = f.audit.axes[ai];
        if (a.kind != Audit::AxisKind::Discrete || !a.used) continue;
        std::map<std::string, std::string> byText;
        for (const Tick& t : a.scale.ticks()) {
            if (t.text.empty()) continue;
            auto [it, fresh] = byText.try_emplace(t.text, t.text);
            if (!fresh) faults.add("category-axis", axisName(a), "\"" + t.text + "\" shown twice", "tick at " + num(t.position));
        }
    }
    for (std::size_t pi = 0; pi < f.audit.plots.size() && !faults.full(); ++pi) {
        const Audit::Plot& p = f.audit.plots[pi];
        const Audit::Axis* axes[2] = {axisOf(f, p.xAxis), axisOf(f, p.yAxis)};
        const bool cut = std::any_of(p.marks.begin(), p.marks.end(), [](const Audit::Mark& m) { return m.pointsCut; });
        if (p.marks.size() < p.shapes || cut)
            for (int k : {p.xAxis, p.yAxis})
                if (k >= 0) known[static_cast<std::size_t>(k)] = false;
        // Marker and line layers: their columns' categories.
        for (std::size_t k = p.ops.from; k < p.ops.to && k < f.ops.size(); ++k) {
            const FigureOp& op = f.ops[k];
            if (op.kind != FigureOp::Markers && op.kind != FigureOp::Lines) continue;
            const DrawContext* ctx = op.kind == FigureOp::Markers ? f.layers[op.layer].ctx : f.lineLayers[op.layer].ctx;
            const RowSet* mask = op.kind == FigureOp::Markers ? f.layers[op.layer].mask.get() : f.lineLayers[op.layer].mask.get();
            const int cols[2] = {op.kind == FigureOp::Markers ? f.layers[op.layer].xColumn : f.lineLayers[op.layer].xColumn,
                                 op.kind == FigureOp::Markers ? f.layers[op.layer].yColumn : f.lineLayers[op.layer].yColumn};
            for (int d = 0; d < 2; ++d) {
                const int axisIndex = d == 0 ? p.xAxis : p.yAxis;
                if (!axes[d] || axes[d]->kind != Audit::AxisKind::Discrete || axisIndex < 0) continue;
                const std::size_t ai = static_cast<std::size_t>(axisIndex);
                const int64_t rows = ctx ? ctx->rowsOf(cols[d]) : 0;
                if (!ctx || rows > 1000000) {
                    known[ai] = false;
                    continue;
                }
                for (const int64_t r : RowSet::orAll(mask).within(0, rows))
                    if (const std::optional<AxisValue> v = ctx->axisPlace(cols[d], r))
                        used[ai].insert(v->category ? v->text : keyText(v->number));
            }
        }
        for (const Audit::Mark& m : p.marks) {
            for (int d = 0; d < 2; ++d) {
                const Audit::Axis* a = axes[d];
                if (!a || a->kind != Audit::AxisKind::Discrete) continue;
                const std::size_t ai = static_cast<std::size_t>(d == 0 ? p.xAxis : p.yAxis);
                for (const auto& point : m.points) {
                    const AxisValue& v = d == 0 ? point.first : point.second;
                    const std::string key = v.category ? v.text : keyText(v.number);
                    const double offset = v.category ? v.number : v.offset;
                    used[ai].insert(key);
                    const std::optional<double> middle = a->scale.map(AxisValue::cat(key));
                    if (!middle) {
                        if (m.scaled && (m.kind == static_cast<int>(Shape::Rect) || m.kind == static_cast<int>(Shape::Marker)))
                            faults.add("category-slot", plotName(p, pi), "\"" + key + "\"", "not a category of " + axisName(*a));
                        continue;
                    }
                    if (std::fabs(offset) > 0.5 + 1e-9)
                        faults.add("category-slot", plotName(p, pi), "\"" + key + "\" offset " + num(offset), axisName(*a));
                }
                // The ops of a bar, a box, a marker or an error bar stand within their category's band.
                const bool held = m.kind == static_cast<int>(Shape::Rect) || m.kind == static_cast<int>(Shape::Marker) ||
                                  m.kind == static_cast<int>(Shape::ErrorBar);
                if (!held || m.points.empty()) continue;
                const AxisValue& v = d == 0 ? m.points[0].first : m.points[0].second;
                const std::string key = v.category ? v.text : keyText(v.number);
                const auto lo = a->scale.map(AxisValue::cat(key, -0.5)), hi = a->scale.map(AxisValue::cat(key, 0.5));
                if (!lo || !hi) continue;
                const double from = std::min(*lo, *hi) - 1, to = std::max(*lo, *hi) + 1;
                for (std::size_t k = m.ops.from; k < m.ops.to && k < f.ops.size(); ++k) {
                    const FigureOp& op = f.ops[k];
                    if (op.kind == FigureOp::Text) continue;
                    bool out = false;
                    double where = 0;
                    opPoints(op, [&](const Point& q) {
                        const double c = d == 0 ? q.x : q.y;
                        if (!out && (c < from || c > to)) {
                            out = true;
                            where = c;
                        }
                    });
                    if (out) {
                        faults.add("category-slot", plotName(p, pi), "\"" + key + "\" drawn at " + num(where),
                                   "slot " + num(from) + ".." + num(to) + " of " + axisName(*a));
                        break;
                    }
                }
            }
        }
    }
    // The cells of a panel page share their axes: a category holds data when any cell's marks
    // along the axis of that name hold it.
    std::map<std::string, std::set<std::string>> sharedUse;
    std::map<std::string, bool> sharedKnown;
    for (std::size_t ai = 0; ai < f.audit.axes.size(); ++ai) {
        const Audit::Axis& a = f.audit.axes[ai];
        if (!a.shared) continue;
        sharedUse[a.name].insert(used[ai].begin(), used[ai].end());
        sharedKnown.try_emplace(a.name, true).first->second &= known[ai];
    }
    for (std::size_t ai = 0; ai < f.audit.axes.size() && !faults.full(); ++ai) {
        const Audit::Axis& a = f.audit.axes[ai];
        const std::set<std::string>& inData = a.shared ? sharedUse[a.name] : used[ai];
        if (a.kind != Audit::AxisKind::Discrete || !a.used || a.ticksGiven || inData.empty()) continue;
        if (!(a.shared ? sharedKnown[a.name] : known[ai])) continue;
        for (const std::string& c : a.scale.categories())
            if (!inData.count(c)) faults.add("category-axis", axisName(a), "\"" + c + "\"", "a category without data");
    }
}

// Stacked segments of one bar never overlap: positive values stack up from the base, negative
// ones down from it. Rows standing over one another (bars given by parameters that do not
// stack) each stand on the base.
static void checkStacks(const Figure& f, Faults& faults) {
    for (std::size_t pi = 0; pi < f.audit.plots.size() && !faults.full(); ++pi) {
        const Audit::Plot& p = f.audit.plots[pi];
        // A plot of more shapes than are kept has only some segments of each bar recorded.
        if (p.marks.size() < p.shapes) continue;
        // Segments by their bar: category and slot, and which axis holds the values.
        std::map<std::tuple<std::string, double, double, bool>, std::vector<std::pair<double, double>>> bars;
        for (const Audit::Mark& m : p.marks) {
            if (m.role != ShapeRole::Bar || m.points.size() < 2) continue;
            const auto& [a, b] = std::pair{m.points[0], m.points[1]};
            const bool horiz = !a.first.category && a.second.category;
            const AxisValue& c0 = horiz ? a.second : a.first;
            const AxisValue& c1 = horiz ? b.second : b.first;
            const double lo = horiz ? a.first.number : a.second.number, hi = horiz ? b.first.number : b.second.number;
            // A bar's place along the category axis: its category and its slot in it, or its ends.
            bars[{c0.category ? c0.text : keyText(c0.number) + ".." + keyText(c1.number), c0.category ? c0.number : 0,
                  c1.category ? c1.number : 0, horiz}]
                .push_back({lo, hi});
        }
        for (const auto& [key, segments] : bars) {
            if (segments.size() < 2) continue;
            const double base = segments.front().first;
            for (std::size_t i = 0; i < segments.size() && !faults.full(); ++i) {
                const auto [lo, hi] = segments[i];
                const double a = std::min(lo, hi), b = std::max(lo, hi);
                const double eps = 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
                if ((hi > lo && lo < base - eps) || (hi < lo && lo > base + eps) || (p.rowsOverlaid && std::fabs(lo - base) > eps))
                    faults.add("stack-overlap", plotName(p, pi), num(hi - lo) + " from " + num(lo),
                               "bar \"" + std::get<0>(key) + "\" on base " + num(base));
                for (std::size_t j = 0; j < i && !p.rowsOverlaid; ++j) {
                    const double c = std::min(segments[j].first, segments[j].second), d = std::max(segments[j].first, segments[j].second);
                    if (std::min(b, d) - std::max(a, c) > eps) {
                        faults.add("stack-overlap", plotName(p, pi), num(a) + ".." + num(b) + " over " + num(c) + ".." + num(d),
                                   "bar \"" + std::get<0>(key) + "\"");
                        break;
                    }
                }
            }
        }
    }
}

namespace {

// The colours a legend entry shows its look by.
std::vector<uint32_t> entryColours(const Audit::Look& e) { return swatchColours(e.kind, e.style, e.marker); }

}  // namespace

// Each group look a plot draws appears in the legend naming the plot, and each legend entry
// has a drawn mark of its look; a legend naming a drawn statement gets that statement's entry.
static void checkLegends(const Figure& f, Faults& faults) {
    for (std::size_t li = 0; li < f.audit.legends.size() && !faults.full(); ++li) {
        const Audit::Legend& L = f.audit.legends[li];
        const std::string name = "legend #" + std::to_string(li);
        std::set<uint32_t> drawn, shown;
        bool anyDrawn = false, ramp = false;
        std::vector<const Audit::Plot*> named;
        for (const Audit::Plot& p : f.audit.plots)
            if (std::find(L.plots.begin(), L.plots.end(), p.offset) != L.plots.end()) named.push_back(&p);
        // A plot draws where it shows a colour: layers whose rows show no point draw nothing.
        std::set<std::size_t> showing;  // the offsets of the plots that draw
        for (const Audit::Plot* p : named) {
            std::set<uint32_t> own;
            drawnColours(f, p->ops.from, p->ops.to, own);
            // Whether it draws a mark of its data: labels beside points or curves whose marks
            // show nothing (a line through one point) stand for no look a legend could show.
            // A text plot's marks are its texts.
            bool marks = false;
            for (std::size_t k = p->ops.from; k < p->ops.to && k < f.ops.size() && !marks; ++k) {
                const FigureOp& op = f.ops[k];
                if (op.kind == FigureOp::Markers) marks = !layerColours(f, f.layers[op.layer]).empty();
                else if (op.kind == FigureOp::Lines) marks = !layerColours(f.lineLayers[op.layer]).empty();
                else if (op.kind == FigureOp::Line || op.kind == FigureOp::Path)
                    marks = std::any_of(op.points.begin(), op.points.end(), [&](const Point& q) {
                        return q.x != op.points.front().x || q.y != op.points.front().y;
                    });
                else marks = op.kind != FigureOp::Text || p->statement == "TEXTPLOT";
            }
            if (marks) {
                anyDrawn = true;
                showing.insert(p->offset);
            }
            drawn.insert(own.begin(), own.end());
            for (const Audit::Look& e : p->legend) ramp = ramp || e.kind == LegendEntry::Ramp;
        }
        for (const auto& empty : L.emptyNames) {
            const auto& offset = empty.first;
            const auto& statement = empty.second;
            // A text plot without groups draws texts in one look, which no swatch repeats: the
            // legend naming it is not asked to show it.
            const bool hasOps = std::any_of(named.begin(), named.end(), [&](const Audit::Plot* p) {
                return p->offset == offset && showing.count(p->offset) && !(p->statement == "TEXTPLOT" && p->legend.empty());
            });
            if (hasOps) faults.add("legend-entry", name, statement, "names the statement, which gets no entry");
        }
        if (!anyDrawn || ramp) continue;
        for (const Audit::Look& e : L.entries) {
            const std::vector<uint32_t> colours = entryColours(e);
            shown.insert(colours.begin(), colours.end());
        }
        // Entries of the plots the legend names that show no colour drawn.
        for (const Audit::Look& e : L.entries) {
            const std::vector<uint32_t> colours = entryColours(e);
            if (colours.empty() || e.byMap) continue;
            // Entries of legend items stand for no plot.
            const bool ofPlot = std::any_of(named.begin(), named.end(), [&](const Audit::Plot* p) {
                return std::any_of(p->legend.begin(), p->legend.end(), [&](const Audit::Look& own) {
                    return own.label == e.label && own.kind == e.kind;
                });
            });
            if (!ofPlot) continue;
            if (std::none_of(colours.begin(), colours.end(), [&](uint32_t c) { return drawn.count(c); }))
                faults.add("legend-look", name, "entry \"" + e.label + "\" " + svgColour(colours[0]), "no mark drawn in its look");
        }
        // Group looks drawn that the legend does not show (an attribute map listing its own
        // entries decides what the legend shows).
        if (std::any_of(L.entries.begin(), L.entries.end(), [](const Audit::Look& e) { return e.byMap; })) continue;
        for (const Audit::Plot* p : named)
            for (std::size_t k = p->ops.from; k < p->ops.to && k < f.ops.size(); ++k) {
                const FigureOp& op = f.ops[k];
                if (op.kind == FigureOp::Markers) {
                    const MarkerLayer& layer = f.layers[op.layer];
                    if (layer.groupColumn < 0) continue;
                    const std::vector<bool> marked = layerStylesDrawn(f, layer);
                    for (std::size_t g = 0; g < layer.styles.size() && g < layer.groupKeys.size(); ++g)
                        if (marked[g] && !shown.count(layer.styles[g].color))
                            faults.add("legend-look", name, "group \"" + layer.groupKeys[g] + "\" " + svgColour(layer.styles[g].color),
                                       "drawn by " + p->statement + ", not in the legend");
                } else if (op.kind == FigureOp::Lines) {
                    const LineLayer& layer = f.lineLayers[op.layer];
                    if (layer.groupColumn < 0) continue;
                    const std::vector<bool> marked = layerStylesDrawn(layer);
                    for (std::size_t g = 0; g < layer.styles.size() && g < layer.groupKeys.size(); ++g)
                        if (marked[g] && !shown.count(layer.styles[g].color))
                            faults.add("legend-look", name, "group \"" + layer.groupKeys[g] + "\" " + svgColour(layer.styles[g].color),
                                       "drawn by " + p->statement + ", not in the legend");
                }
            }
        // A bar that draws nothing (its value off a log axis) shows no look, though its plot made it.
        for (const Audit::Plot* p : named)
            for (const Audit::Mark& m : p->marks)
                if ((m.role == ShapeRole::Bar || m.role == ShapeRole::Bin) && m.ops.to > m.ops.from && !shown.count(m.fill) && !shown.count(m.colour)) {
                    faults.add("legend-look", name, svgColour(m.fill), "bar drawn by " + p->statement + ", not in the legend");
                    break;
                }
    }
}

// No text overprints another or is cut by the image's edge or its region; a number is never
// shown cut short.
static void checkTexts(const Figure& f, Faults& faults) {
    for (std::string& t : textFaults(f, faults.most)) {
        const bool overprint = t.rfind("overprint", 0) == 0;
        faults.add(overprint ? "text-overlap" : "text-cut", "", std::move(t), "");
    }
    for (const FigureOp& op : f.ops)
        if (op.kind == FigureOp::Text && cutNumber(op.text))
            faults.add("number-cut", op.part, "\"" + op.text + "\"", at(op.points[0].x, op.points[0].y));
}

// A computed curve stays within its data's range widened by that range's span on either side.
static void checkCurves(const Figure& f, Faults& faults) {
    for (std::size_t pi = 0; pi < f.audit.plots.size() && !faults.full(); ++pi) {
        const Audit::Plot& p = f.audit.plots[pi];
        // A fit through a few far-apart points may swing past their range as its polynomial
        // must (a quadratic through three points dips between them on a log axis's spacing).
        if (!p.curve || p.fewPoints) continue;
        const auto band = [&](const std::optional<std::pair<double, double>>& data, int axis, bool isX)
            -> std::optional<std::pair<double, double>> {
            const Audit::Axis* a = axisOf(f, axis);
            // Data of one value give no span to measure a curve by.
            if (!data || !a || a->kind == Audit::AxisKind::Discrete || !(data->second > data->first)) return std::nullopt;
            const double span = data->second - data->first;
            double lo = data->first - span, hi = data->second + span;
            if (a->kind == Audit::AxisKind::Log) lo = data->first / 10;
            const auto from = a->scale.mapNumber(lo), to = a->scale.mapNumber(hi);
            if (!from || !to) return std::nullopt;
            (void)isX;
            return std::make_pair(std::min(*from, *to) - 1, std::max(*from, *to) + 1);
        };
        const auto bx = band(p.dataX, p.xAxis, true), by = band(p.dataY, p.yAxis, false);
        for (std::size_t k = p.ops.from; k < p.ops.to && k < f.ops.size(); ++k) {
            const FigureOp& op = f.ops[k];
            if (op.kind != FigureOp::Path && op.kind != FigureOp::Line && op.kind != FigureOp::Polygon) continue;
            bool out = false;
            Point where;
            for (const Point& q : op.points)
                if ((bx && (q.x < bx->first || q.x > bx->second)) || (by && (q.y < by->first || q.y > by->second))) {
                    out = true;
                    where = q;
                    break;
                }
            if (out) {
                faults.add("curve-envelope", plotName(p, pi), "vertex " + at(where.x, where.y),
                           "data y " + (p.dataY ? num(p.dataY->first) + ".." + num(p.dataY->second) : std::string("?")));
                break;
            }
        }
    }
}

// A value of a discrete attribute map draws its map's look; one the map does not hold draws
// the default look.
static void checkAttributeMaps(const Figure& f, Faults& faults) {
    for (std::size_t pi = 0; pi < f.audit.plots.size() && !faults.full(); ++pi) {
        const Audit::Plot& p = f.audit.plots[pi];
        for (const Audit::MappedGroup& g : p.mapped)
            if (g.expected != g.drawn)
                faults.add("attr-map", plotName(p, pi), "\"" + g.value + "\" " + g.what + " " + svgColour(g.drawn),
                           std::string(g.inMap ? "its map gives " : "the default look is ") + svgColour(g.expected));
    }
}

namespace {

// A box on the page from (x0, y0) to (x1, y1); empty when it holds no area.
struct Region {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return !(x1 > x0 && y1 > y0); }
    bool holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    Region meet(const Region& o) const { return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)}; }
    bool meets(const Region& o) const { return !meet(o).empty(); }
};

// Whether (x, y) lies inside a polygon filled by the nonzero winding rule (as the back ends
// fill one).
bool insidePolygon(std::span<const Point> pts, double x, double y) {
    int winding = 0;
    for (std::size_t i = 0, n = pts.size(); i < n; ++i) {
        const Point& a = pts[i];
        const Point& b = pts[(i + 1) % n];
        const double side = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
        if (a.y <= y) {
            if (b.y > y && side > 0) ++winding;
        } else if (b.y <= y && side < 0) {
            --winding;
        }
    }
    return winding != 0;
}

// An opaque fill of the figure: a filled rectangle or polygon, as far as its clips let it show.
struct Cover {
    std::size_t op = 0;
    Region shown;  // its extent within its clips
    bool holds(const FigureOp& fill, double x, double y) const {
        if (!shown.holds(x, y)) return false;
        return fill.kind == FigureOp::Rect || insidePolygon(fill.points, x, y);
    }
};

// Which plot of the audit each op was drawn by (-1: none).
std::vector<int> plotOfOps(const Figure& f) {
    std::vector<int> of(f.ops.size(), -1);
    for (std::size_t pi = 0; pi < f.audit.plots.size(); ++pi) {
        const Audit::Span& s = f.audit.plots[pi].ops;
        for (std::size_t k = s.from; k < s.to && k < of.size(); ++k) of[k] = static_cast<int>(pi);
    }
    return of;
}

}  // namespace

// A text stays readable: no opaque fill drawn after it (a header strip, a legend's or an
// inset's background, a bar, a band) covers part of it. What does not count as covering:
//   - a fill that is not opaque (its alpha below 1): the text shows through it;
//   - the part of a fill its clips leave out (a bar clipped to its plot area does not reach an
//     axis text outside it), and the part of a text its own clips leave out;
//   - a fill that only grazes the text's box: the box runs from the top of the capitals to
//     the bottom of the descenders, so a pixel along its edge holds little of any glyph; the
//     box is taken a pixel in from each edge, and a text counts as covered from 4 square
//     pixels of it under fills on;
//   - a fill of a later plot of the same plot area over a text of an earlier one (a data label,
//     a curve label): the overlay draws its plots in the order the user gave, a later plot
//     standing over the marks of an earlier one and over their labels alike. A fill of the
//     same plot over its own text is not so ordered by the user, and counts.
static void checkCoveredTexts(const Figure& f, Faults& faults) {
    const std::vector<int> plotOf = plotOfOps(f);
    const Region page{0, 0, f.width, f.height};
    // The opaque fills and the texts, each with the region its clips let show.
    std::vector<Cover> covers;
    std::vector<std::pair<std::size_t, Region>> texts;
    std::vector<Region> clips{page};
    for (std::size_t i = 0; i < f.ops.size(); ++i) {
        const FigureOp& op = f.ops[i];
        if (op.kind == FigureOp::ClipBegin && op.points.size() >= 2) {
            clips.push_back(clips.back().meet({op.points[0].x, op.points[0].y, op.points[0].x + op.points[1].x,
                                               op.points[0].y + op.points[1].y}));
        } else if (op.kind == FigureOp::ClipEnd) {
            if (clips.size() > 1) clips.pop_back();
        } else if (op.kind == FigureOp::Text) {
            if (!op.text.empty() && op.textStyle.alpha > 0 && !op.points.empty() && !clips.back().empty())
                texts.push_back({i, clips.back()});
        } else if ((op.kind == FigureOp::Rect || op.kind == FigureOp::Polygon) && op.paint.fill && op.paint.fillAlpha >= 1) {
            Region extent;
            if (op.kind == FigureOp::Rect) {
                if (op.points.size() < 2) continue;
                const Point a = op.points[0], s = op.points[1];
                extent = {std::min(a.x, a.x + s.x), std::min(a.y, a.y + s.y), std::max(a.x, a.x + s.x), std::max(a.y, a.y + s.y)};
            } else {
                if (op.points.size() < 3) continue;
                extent = {op.points[0].x, op.points[0].y, op.points[0].x, op.points[0].y};
                for (const Point& q : op.points)
                    extent = {std::min(extent.x0, q.x), std::min(extent.y0, q.y), std::max(extent.x1, q.x), std::max(extent.y1, q.y)};
            }
            const Region shown = extent.meet(clips.back());
            if (!shown.empty() && std::isfinite(shown.x0) && std::isfinite(shown.y0) && std::isfinite(shown.x1) &&
                std::isfinite(shown.y1))
                covers.push_back({i, shown});
        }
    }
    if (covers.empty() || texts.empty()) return;
    // The fills by the square cells of the page they reach, so that a text is compared only
    // with those near it (cells as large as keep their count to a few hundred thousand).
    const double cell = std::max(32.0, std::sqrt(std::max(1.0, f.width * f.height) / 250000.0));
    const auto cellOf = [&](double v) { return static_cast<int64_t>(std::floor(std::clamp(v, -1.0, 1e7) / cell)); };
    std::unordered_map<int64_t, std::vector<std::size_t>> cells;
    const auto key = [](int64_t cx, int64_t cy) { return cx * 1000003 + cy; };
    for (std::size_t c = 0; c < covers.size(); ++c) {
        const Region r = covers[c].shown.meet(page);
        if (r.empty()) continue;
        for (int64_t cx = cellOf(r.x0); cx <= cellOf(r.x1); ++cx)
            for (int64_t cy = cellOf(r.y0); cy <= cellOf(r.y1); ++cy) cells[key(cx, cy)].push_back(c);
    }
    constexpr double kInset = 1, kCoveredArea = 4;
    for (const auto& [i, clip] : texts) {
        if (faults.full()) return;
        const FigureOp& op = f.ops[i];
        const TextStyle& st = op.textStyle;
        const TextBox around = textBox(op.points[0].x, op.points[0].y, op.text, st);
        const Region reach = Region{around.x, around.y, around.x + around.w, around.y + around.h}.meet(clip).meet(page);
        if (reach.empty()) continue;
        // The later fills near the text, less those of a later plot of its plot area.
        std::vector<std::size_t> near;
        for (int64_t cx = cellOf(reach.x0); cx <= cellOf(reach.x1); ++cx)
            for (int64_t cy = cellOf(reach.y0); cy <= cellOf(reach.y1); ++cy) {
                const auto it = cells.find(key(cx, cy));
                if (it == cells.end()) continue;
                for (const std::size_t c : it->second) {
                    const std::size_t j = covers[c].op;
                    if (j <= i || !covers[c].shown.meets(reach)) continue;
                    const int tp = plotOf[i], fp = plotOf[j];
                    if (tp >= 0 && fp >= 0 && tp != fp &&
                        f.audit.plots[static_cast<std::size_t>(tp)].area == f.audit.plots[static_cast<std::size_t>(fp)].area)
                        continue;
                    near.push_back(c);
                }
            }
        if (near.empty()) continue;
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
        // Points over the text's box in its own frame (upright about its anchor point, then
        // turned with it), a pixel apart or closer, at most about a thousand of them.
        TextStyle upright = st;
        upright.rotate = 0;
        const TextBox own = textBox(op.points[0].x, op.points[0].y, op.text, upright);
        const double w = own.w - 2 * kInset, h = own.h - 2 * kInset;
        if (w <= 0 || h <= 0) continue;
        const double du = std::max(1.0, w / 80), dv = std::max(1.0, h / 12);
        const double a = st.rotate * M_PI / 180, c = std::cos(a), s = std::sin(a);
        const double ox = op.points[0].x, oy = op.points[0].y;
        double covered = 0;
        std::size_t by = near.front();
        for (double u = own.x + kInset + du / 2; u < own.x + own.w - kInset; u += du)
            for (double v = own.y + kInset + dv / 2; v < own.y + own.h - kInset; v += dv) {
                const double px = ox + (u - ox) * c - (v - oy) * s, py = oy + (u - ox) * s + (v - oy) * c;
                if (!clip.holds(px, py)) continue;
                for (const std::size_t k : near)
                    if (covers[k].holds(f.ops[covers[k].op], px, py)) {
                        covered += du * dv;
                        by = k;
                        break;
                    }
            }
        if (covered < kCoveredArea) continue;
        const Region& r = covers[by].shown;
        faults.add("text-covered", op.part, "\"" + op.text + "\" under a fill of " + f.ops[covers[by].op].part,
                   at(op.points[0].x, op.points[0].y) + ", " + num(covered) + " px2 covered, fill " + at(r.x0, r.y0) + "-" +
                       at(r.x1, r.y1));
    }
}

std::vector<PictureFault> pictureFaults(const Figure& f, std::size_t most) {
    std::vector<PictureFault> out;
    Faults faults{out, most};
    checkMarksInArea(f, faults);
    checkAxisTicks(f, faults);
    checkCategorySlots(f, faults);
    checkStacks(f, faults);
    checkLegends(f, faults);
    checkTexts(f, faults);
    checkCoveredTexts(f, faults);
    checkCurves(f, faults);
    checkAttributeMaps(f, faults);
    return out;
}

}  // namespace minihost::output::draw
