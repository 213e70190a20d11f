#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <cstdlib>

#include "minihost/output/draw/axes/axis_drawer.h"
#include "minihost/output/draw/values/display_text.h"
#include "minihost/output/draw/texts/text_fit.h"
#include "minihost/output/draw/texts/text_look.h"
#include "minihost/output/draw/fonts/text_measure.h"
#include "minihost/output/draw/values/value_text.h"

namespace minihost::output::draw::drawer {

using tmpl::LayoutKind;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;

namespace {

// Whether a text writes a number (digits with their signs, separators and units): cut short it
// would read as another number.
bool numberLike(const std::string& text) {
    bool digit = false;
    for (unsigned char c : text) {
        if (std::isdigit(c)) digit = true;
        else if (!(c == '.' || c == ',' || c == '-' || c == '+' || c == '$' || c == '%' || c == 'E' || c == 'e' || c == ' '))
            return false;
    }
    return digit;
}

// Axis options of a layout: every `<axis>axisopts=` it gives, read as one list in their order
// (an option given again counts where it is given last), so that a sort order given apart from
// the tick list keeps holding. The overlays of a panel's prototype take the panel layout's row
// and column axis options. A single list is read where it stands, so that the options the
// drawing does not look at are named as left out; several are read as a merged copy.
struct AxisOpts {
    std::optional<Value> merged;
    const Value* single = nullptr;
    const Value* get() const { return single ? single : merged ? &*merged : nullptr; }
};

AxisOpts axisOpts(const DrawingState& ctx, const Statement& layout, const char* axis, const Statement* panel) {
    const auto merged = [&ctx](const Statement& s, const std::string& name) -> AxisOpts {
        AxisOpts out;
        std::optional<Value>& all = out.merged;
        std::size_t lists = 0;
        for (const tmpl::Item& item : s.items) {
            if (!item.isOption() || !tmpl::equalsIgnoreCase(item.name, name)) continue;
            ++lists;
            if (!all) {
                all = item.value;
                out.single = &item.value;
                continue;
            }
            if (all->kind != ValueKind::List || item.value.kind != ValueKind::List) {
                all = item.value;
                out.single = &item.value;
                lists = 1;
                continue;
            }
            all->items.insert(all->items.end(), item.value.items.begin(), item.value.items.end());
        }
        if (lists > 1) out.single = nullptr;
        // The statement's own look-up, so that the option counts as read.
        if (all) (void)ctx.option(s, name);
        return out;
    };
    AxisOpts own = merged(layout, std::string(axis) + "axisopts");
    if (own.get()) return own;
    if (!panel || layout.layoutKind != LayoutKind::Prototype) return {};
    const std::string a(axis);
    const char* panelAxis = a == "x" ? "column" : a == "y" ? "row" : a == "x2" ? "column2" : a == "y2" ? "row2" : "";
    return merged(*panel, std::string(panelAxis) + "axisopts");
}

}  // namespace

std::vector<std::string> tickValueLines(const AxisSetup& a, const std::string& text, bool tooWide) {
    if (a.fitPolicy != "SPLITALWAYS" && ((a.fitPolicy != "SPLIT" && a.fitPolicy != "SPLITROTATE") || !tooWide)) return {text};
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (a.splitChars.find(c) == std::string::npos) {
            line += c;
            continue;
        }
        if (!line.empty()) lines.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
    // A date-time written whole ("01NOV2023:10:00:00"): its date on one line, its time (from
    // the first colon after a digit) on the next.
    if (a.splitDateTime && lines.size() == 1) {
        const std::string& whole = lines[0];
        const std::size_t colon = whole.find(':');
        if (colon != std::string::npos && colon > 0 && colon + 1 < whole.size() &&
            std::isdigit(static_cast<unsigned char>(whole[colon - 1])) &&
            std::isdigit(static_cast<unsigned char>(whole[colon + 1])) && whole.find(':', colon + 1) != std::string::npos)
            return {whole.substr(0, colon), whole.substr(colon + 1)};
    }
    return lines;
}

AxisSetup ownSplit(AxisSetup a, const Scale& scale) {
    a.fitPolicy = "SPLITROTATE";
    a.splitDateTime = valueUnit(scale.format()) == ValueUnit::Seconds;
    return a;
}

TickSplit tickSplit(const AxisSetup& a, const Scale& scale, double widest, double spacing,
                    const std::function<double(const std::string&)>& width) {
    TickSplit out;
    out.widestLine = widest;
    // A date or time axis's own way with values written in words (a week date) too wide for
    // their place: split at their blanks where the lines then fit, as SPLITROTATE does.
    // Date-times written whole are split between their date and their time where thinning
    // them to every k-th that fits would leave fewer than two (a narrow panel cell).
    const bool wordDates = a.fitPolicy.empty() && a.type != AxisType::Discrete && valueUnit(scale.format()) != ValueUnit::None;
    AxisSetup asked = wordDates ? ownSplit(a, scale) : a;
    const std::string& policy = asked.fitPolicy;
    const bool tooWide = widest > spacing - 2;
    if (asked.splitDateTime) {
        const double every = std::ceil((widest + 6) / std::max(spacing, 0.1));
        asked.splitDateTime = std::ceil(static_cast<double>(scale.ticks().size()) / std::max(every, 1.0)) < 2;
    }
    if (policy != "SPLITALWAYS" && ((policy != "SPLIT" && policy != "SPLITROTATE") || !tooWide)) return out;
    std::size_t lines = 1;
    double widestLine = 0;
    for (const Tick& t : scale.ticks()) {
        const std::vector<std::string> parts = tickValueLines(asked, displayText(t.text), true);
        lines = std::max(lines, parts.size());
        for (const std::string& l : parts) widestLine = std::max(widestLine, width(l));
    }
    if (policy == "SPLITROTATE" && widestLine > spacing - 2) return out;
    return {true, lines, widestLine, asked.splitDateTime};
}

std::vector<std::string> axisLabelLines(const std::string& label, double size, double length) {
    if (label.empty()) return {};
    std::vector<std::string> lines = wrapText(displayText(label), size, false, std::max(length, 1.0));
    if (lines.empty()) lines.emplace_back();
    return lines;
}

std::vector<std::string> tickList(const DrawContext& ctx, const Value* v, std::vector<bool>* words) {
    std::vector<std::string> out;
    if (words) words->clear();
    if (!v) return out;
    const auto add = [&](std::string text, bool word) {
        out.push_back(std::move(text));
        if (words) words->push_back(word);
    };
    if (v->kind == ValueKind::List) {
        for (const tmpl::Item& i : v->items) {
            const Value& item = i.value;
            if (item.kind == ValueKind::Missing) add(std::string(), false);
            else if (const std::optional<double> n = item.kind == ValueKind::Number ? ctx.number(item) : std::nullopt)
                add(keyText(*n), false);
            else add(ctx.dataWord(&item), item.kind == ValueKind::String);
        }
        return out;
    }
    const std::string text = ctx.word(v);
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        if (text[i] == '"' || text[i] == '\'') {
            const char q = text[i];
            std::string item;
            ++i;
            while (i < text.size()) {
                if (text[i] == q) {
                    if (i + 1 < text.size() && text[i + 1] == q) {
                        item += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // A blank text is the missing category.
            const bool blank = item.find_first_not_of(' ') == std::string::npos;
            add(blank ? std::string() : dataText(item), !blank);
        } else {
            const std::size_t end = text.find(' ', i);
            const std::string token = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
            char* stop = nullptr;
            const double d = std::strtod(token.c_str(), &stop);
            // A lone period (or the missing-value character) is a missing number: the missing
            // category.
            add(token == "." || token == missingValueText() ? std::string()
                : stop && *stop == '\0'                     ? keyText(d)
                                                            : token,
                false);
            i = end == std::string::npos ? text.size() : end;
        }
    }
    return out;
}

namespace {

// An option of an axis's list as its type reads it: from the group of its own type
// (discreteOpts= for a discrete axis; linearOpts=, logOpts= or timeOpts= otherwise), else
// given directly in the list, never from the group of the other type.
const Value* typedOption(const DrawContext& ctx, const Value* opts, std::string_view name, bool discrete) {
    if (!opts) return nullptr;
    ctx.noteItemsAsked(opts->items);
    const Value* own = nullptr;
    const tmpl::Item* direct = nullptr;
    for (const tmpl::Item& item : opts->items) {
        if (!item.isOption()) continue;
        const bool discreteGroup = tmpl::equalsIgnoreCase(item.name, "discreteopts");
        const bool numberGroup = tmpl::equalsIgnoreCase(item.name, "linearopts") || tmpl::equalsIgnoreCase(item.name, "logopts") ||
                                 tmpl::equalsIgnoreCase(item.name, "timeopts");
        if (discreteGroup || numberGroup) {
            if (discreteGroup == discrete)
                if (const Value* v = optionWithin(ctx, &item.value, name)) own = v;
        } else if (tmpl::equalsIgnoreCase(item.name, name)) {
            direct = &item;
        }
    }
    if (own) return own;
    if (!direct) return nullptr;
    ctx.noteOptionRead(*direct);
    return &direct->value;
}

}  // namespace

AxisSetup axisSetup(const DrawContext& ctx, const Statement& layout, const char* axis, bool categoryWanted,
                    const Statement* panel) {
    AxisSetup a;
    const AxisOpts given = axisOpts(ctx, layout, axis, panel);
    const Value* opts = given.get();
    const std::string type = upperText(ctx.word(optionWithin(ctx, opts, "type")));
    if (type == "DISCRETE") a.type = AxisType::Discrete;
    else if (type == "LOG") a.type = AxisType::Log;
    else if (type == "LINEAR" || type == "TIME") a.type = AxisType::Linear;
    else a.type = categoryWanted ? AxisType::Discrete : AxisType::Linear;
    if (categoryWanted) a.type = AxisType::Discrete;
    if (const Value* v = optionWithin(ctx, opts, "viewmin")) a.viewMin = ctx.number(*v);
    if (const Value* v = optionWithin(ctx, opts, "viewmax")) a.viewMax = ctx.number(*v);
    if (a.viewMin && isMissing(*a.viewMin)) a.viewMin.reset();
    if (a.viewMax && isMissing(*a.viewMax)) a.viewMax.reset();
    if (const Value* v = optionWithin(ctx, opts, "base"))
        a.base = upperText(ctx.word(v)) == "E" ? std::exp(1.0) : ctx.number(*v).value_or(10);
    // A log axis's view range is given in data units unless valuesType=exponent gives powers;
    // the scale takes powers. A non-positive end has no power: the data decide that end.
    a.powerTexts = a.type == AxisType::Log && upperText(ctx.word(optionWithin(ctx, opts, "valuestype"))) == "EXPONENT";
    if (a.type == AxisType::Log && !a.powerTexts) {
        const double base = a.base > 1 ? a.base : 10;
        for (std::optional<double>* end : {&a.viewMin, &a.viewMax}) {
            if (!*end) continue;
            if (**end > 0 && std::isfinite(**end)) *end = std::log(**end) / std::log(base);
            else end->reset();
        }
    }
    // The tick lists (and the order and colour bands of the categories) are the axis type's
    // own: those of discreteOpts= on an axis drawn discrete, those of linearOpts=, logOpts= or
    // timeOpts= (or given directly) on one drawn with numbers. An axis of automatic type may
    // carry both groups, a list in each.
    const Value* ticks = typedOption(ctx, opts, "tickvaluelist", a.type == AxisType::Discrete);
    a.order = tickList(ctx, ticks, &a.orderWords);
    // A list written out (VALUES=) names the categories first in its order; a procedure's list
    // (a dynamic: the categories over every BY group) takes the order the axis asks.
    a.orderFixed = ticks && ticks->kind == ValueKind::List;
    a.display = tickList(ctx, typedOption(ctx, opts, "tickdisplaylist", a.type == AxisType::Discrete));
    const std::string sort = upperText(ctx.word(typedOption(ctx, opts, "sortorder", a.type == AxisType::Discrete)));
    a.sort = sort == "_INTERNALDATA"          ? CategorySort::Rows
             : sort == "DATA"                 ? CategorySort::Data
             : sort == "ASCENDINGFORMATTED"   ? CategorySort::Formatted
             : sort == "ASCENDINGUNFORMATTED" ? CategorySort::Unformatted
                                              : CategorySort::Default;
    a.internalOrder = a.sort == CategorySort::Rows;
    if (const Value* v = optionWithin(ctx, opts, "label")) a.label = ctx.word(v);
    // display=: NONE, ALL or the list of the parts shown.
    if (const Value* display = optionWithin(ctx, opts, "display"); display && display->kind == ValueKind::List) {
        a.showLine = a.showTicks = a.showValues = a.showLabel = false;
        for (const tmpl::Item& part : display->items) {
            const std::string shown = upperText(ctx.word(&part.value));
            if (shown == "LINE") a.showLine = true;
            else if (shown == "TICKS") a.showTicks = true;
            else if (shown == "TICKVALUES") a.showValues = true;
            else if (shown == "LABEL") a.showLabel = true;
        }
    } else {
        a.hidden = upperText(ctx.word(display)) == "NONE";
    }
    // The label's and the tick values' looks.
    const auto look = [&](const char* option, const char* element, double size) -> std::optional<TextStyle> {
        const Value* attrs = optionWithin(ctx, opts, option);
        if (!attrs) return std::nullopt;
        TextStyle t;
        t.size = size;
        t.colour = applyAttrs(ctx, *styleElement(ctx, element), attrs).color;
        if (const Value* px = optionWithin(ctx, attrs, "size"))
            if (const double n = pixels(*px, 0); n > 0) t.size = std::clamp(n, 4.0, 48.0);
        t.bold = upperText(ctx.word(optionWithin(ctx, attrs, "weight"))) == "BOLD";
        t.italic = upperText(ctx.word(optionWithin(ctx, attrs, "style"))) == "ITALIC";
        if (const Value* family = optionWithin(ctx, attrs, "family")) t.family = fontFace(ctx.word(family));
        return t;
    };
    a.labelLook = look("labelattrs", "GraphLabelText", kAxisLabelSize);
    a.valueLook = look("tickvalueattrs", "GraphValueText", kAxisValueSize);
    a.labelPosition = upperText(ctx.word(optionWithin(ctx, opts, "labelposition")));
    const bool alongX = axis[0] == 'x';
    if (!alongX) a.valueHAlign = upperText(ctx.word(optionWithin(ctx, opts, "tickvaluehalign")));
    if (alongX) {
        const std::string turn = upperText(ctx.word(optionWithin(ctx, opts, "tickvaluerotation")));
        if (turn == "VERTICAL") a.valueRotation = -90;
        else if (turn == "DIAGONAL") a.valueRotation = -45;
        else if (turn == "DIAGONAL2") a.valueRotation = 45;
        a.fitPolicy = upperText(ctx.word(optionWithin(ctx, opts, "tickvaluefitpolicy")));
        if (a.fitPolicy == "SPLIT" || a.fitPolicy == "SPLITALWAYS" || a.fitPolicy == "SPLITROTATE")
            if (const Value* chars = optionWithin(ctx, opts, "tickvaluesplitchar"); chars && !ctx.word(chars).empty())
                a.splitChars = ctx.word(chars);
    }
    a.colorBands = upperText(ctx.word(typedOption(ctx, opts, "colorbands", a.type == AxisType::Discrete)));
    if (a.colorBands == "ODD" || a.colorBands == "EVEN") {
        StyleElement bands = *styleElement(ctx, "GraphWalls");
        bands.fill = 0xDDE2EA;
        a.bandLook = applyAttrs(ctx, bands, optionWithin(ctx, opts, "colorbandsattrs"), true);
    }
    if (a.type == AxisType::Log) {
        const std::string style = upperText(ctx.word(optionWithin(ctx, opts, "tickintervalstyle")));
        a.logStyle = style == "LOGEXPONENT" ? LogStyle::Exponent : style == "LINEAR" ? LogStyle::Linear : LogStyle::Expand;
    }
    if (upperText(ctx.word(optionWithin(ctx, opts, "minorticks"))) == "TRUE") {
        const std::optional<double> count = ctx.number(optionWithin(ctx, opts, "minortickcount") ? *optionWithin(ctx, opts, "minortickcount") : Value{});
        a.minorCount = count && *count >= 1 ? static_cast<int>(std::min(*count, 10.0)) : 1;
    }
    // tickStyle=: tick marks outside the plot area (the default), inside it or across its edge.
    const std::string tickStyle = upperText(ctx.word(optionWithin(ctx, opts, "tickstyle")));
    if (tickStyle == "INSIDE") a.tickOut = 0, a.tickIn = kTickLength;
    else if (tickStyle == "ACROSS") a.tickIn = kTickLength;
    a.reverse = upperText(ctx.word(optionWithin(ctx, opts, "reverse"))) == "TRUE";
    a.integer = upperText(ctx.word(optionWithin(ctx, opts, "integer"))) == "TRUE";
    if (upperText(ctx.word(optionWithin(ctx, opts, "griddisplay"))) == "ON")
        a.grid = applyAttrs(ctx, *styleElement(ctx, "GraphGridLines"), optionWithin(ctx, opts, "gridattrs"));
    if (upperText(ctx.word(optionWithin(ctx, opts, "minorgrid"))) == "TRUE")
        a.minorGrid = applyAttrs(ctx, *styleElement(ctx, "GraphMinorGridLines"), optionWithin(ctx, opts, "minorgridattrs"));
    // Offsets as parts of the axis length (0 to 1); "auto" or none: worked out from what is drawn.
    const auto offset = [&](const char* name) -> std::optional<double> {
        const Value* v = optionWithin(ctx, opts, name);
        const std::optional<double> n = v ? ctx.number(*v) : std::nullopt;
        if (!n || isMissing(*n) || !std::isfinite(*n)) return std::nullopt;
        return std::clamp(*n, 0.0, 0.45);
    };
    a.offsetMin = offset("offsetmin");
    a.offsetMax = offset("offsetmax");
    a.offsetMinAuto = upperText(ctx.word(optionWithin(ctx, opts, "offsetmin"))) == "AUTO";
    a.offsetMaxAuto = upperText(ctx.word(optionWithin(ctx, opts, "offsetmax"))) == "AUTO";
    if (const Value* v = optionWithin(ctx, opts, "tickvalueformat"))
        if (auto f = parseValueFormat(ctx.word(v))) a.format = *f;
    a.interval = calendarInterval(ctx.word(optionWithin(ctx, opts, "interval")));
    a.altPrimary = displayParts(ctx, optionWithin(ctx, opts, "altdisplay"));
    // The parts a primary axis repeats along the opposite edge. A secondary axis repeats none:
    // its opposite edge is the primary axis's; a list asking for some is kept for the log.
    const std::string_view name(axis);
    if (name != "x2" && name != "y2") {
        a.opposite = displayParts(ctx, optionWithin(ctx, opts, "displaysecondary"));
        a.altOpposite = displayParts(ctx, optionWithin(ctx, opts, "altdisplaysecondary"));
    } else if (const tmpl::Item* asked = opts ? ctx.findOption(opts->items, "displaysecondary") : nullptr) {
        if (const std::optional<AxisParts> parts = displayParts(ctx, &asked->value); parts && parts->any())
            a.oppositeNotDrawn = std::pair{tmpl::toText(asked->value), asked->offset};
    }
    return a;
}

std::optional<AxisParts> displayParts(const DrawContext& ctx, const Value* display) {
    if (!display) return std::nullopt;
    AxisParts p;
    if (display->kind == ValueKind::List) {
        p = {false, false, false, false};
        for (const tmpl::Item& part : display->items) {
            const std::string shown = upperText(ctx.word(&part.value));
            if (shown == "LINE") p.line = true;
            else if (shown == "TICKS") p.ticks = true;
            else if (shown == "TICKVALUES") p.values = true;
            else if (shown == "LABEL") p.label = true;
        }
    } else if (upperText(ctx.word(display)) == "NONE") {
        p = {false, false, false, false};
    }
    return p;
}

AxisSetup withParts(AxisSetup a, const AxisParts& parts) {
    a.showLine = parts.line;
    a.showTicks = parts.ticks;
    a.showValues = parts.values;
    a.showLabel = parts.label;
    return a;
}

void prepareScale(Scale& scale, const AxisSetup& a) {
    scale.setIntegerTicks(a.integer);
    scale.setFormat(a.format);
    scale.setDataFormat(a.dataFormat);
    // A tick list of numbers on a numeric axis: the ticks drawn.
    std::vector<double> values;
    if (a.type != AxisType::Discrete)
        for (const std::string& t : a.order) {
            char* end = nullptr;
            const double v = std::strtod(t.c_str(), &end);
            if (t.empty() || !end || *end != '\0' || !std::isfinite(v)) {
                values.clear();
                break;
            }
            values.push_back(v);
        }
    // A bin axis without a tick list of its own: ticks at the bins, their texts to the
    // precision of the bin width (a bin starting at 100.2125 with a width of 2.5 reads 100.2),
    // each within a tenth of a bin of its value (the middle of a bin of one unit, 5.5, reads
    // 5.5: rounded to 6 it would read as its neighbour's).
    scale.setTickDecimals(-1);
    if (values.empty() && a.order.empty() && a.type == AxisType::Linear && !a.binTicks.empty()) {
        values = a.binTicks;
        if (const double width = values.size() > 1 ? std::fabs(values[1] - values[0]) : 0; width > 0 && std::isfinite(width)) {
            // A width that has no short decimal form (a third) gives three decimals more than
            // the ticks need to be told apart.
            const int apart = width >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(width) - 1e-9));
            int decimals = std::min(decimalsOf(width), apart + 3);
            const auto readsNear = [&](int d) {
                const double scale = std::pow(10.0, d);
                return std::all_of(values.begin(), values.end(), [&](double v) {
                    const double shown = std::round(v * scale) / scale;
                    return !std::isfinite(shown) || std::fabs(shown - v) <= width * 0.1 * (1 + 1e-9);
                });
            };
            while (decimals < 12 && !readsNear(decimals)) ++decimals;
            scale.setTickDecimals(decimals);
        }
    }
    scale.setTickValues(std::move(values));
    scale.setTickDisplay(a.display.empty() ? std::vector<std::string>{} : a.order, a.display);
    scale.setInterval(a.interval);
    scale.setDataOrder(a.internalOrder);
    scale.setLogStyle(a.logStyle);
    scale.setPowerTexts(a.powerTexts);
}

CategoryRule categoryRule(const AxisSetup& a) {
    CategoryRule rule;
    if (a.type != AxisType::Discrete) return rule;
    rule.sort = a.sort;
    rule.list = a.order;
    rule.listWords = a.orderWords;
    rule.listFixed = a.orderFixed;
    return rule;
}

namespace {
// Tick values and axis labels: their size, in their style element's colour.
TextStyle axisText(const DrawingState& state, double size, const char* element) {
    TextStyle t;
    t.size = size;
    t.colour = styleElement(state, element)->color;
    return t;
}

// Minor ticks: `count` evenly spaced between each pair of ticks (in the axis's values, so that
// on a log axis they crowd towards the next power), as `mark` draws them at a position.
template <class Mark>
void minorTicks(const Scale& scale, int count, double from, double to, Mark mark) {
    const std::vector<Tick>& ticks = scale.ticks();
    if (count <= 0 || scale.type() == AxisType::Discrete) return;
    for (std::size_t i = 1; i < ticks.size(); ++i)
        for (int k = 1; k <= count; ++k) {
            const double v = ticks[i - 1].value + (ticks[i].value - ticks[i - 1].value) * k / (count + 1);
            const std::optional<double> at = scale.mapNumber(v);
            if (at && *at >= std::min(from, to) - 0.5 && *at <= std::max(from, to) + 0.5) mark(*at);
        }
}

// A label along an axis `from`..`to` (picture units) at `position`: LEFT or TOP at the low
// end's side, RIGHT or BOTTOM at the other, else centred. The anchor and place along the axis.
std::pair<Anchor, double> labelPlace(const std::string& position, double from, double to, bool turned) {
    const bool first = turned ? position == "TOP" : position == "LEFT";
    const bool last = turned ? position == "BOTTOM" : position == "RIGHT";
    if (first) return {turned ? Anchor::End : Anchor::Start, turned ? std::min(from, to) : from};
    if (last) return {turned ? Anchor::Start : Anchor::End, turned ? std::max(from, to) : to};
    return {Anchor::Middle, (from + to) / 2};
}
}  // namespace

// Grid lines across the plot area at an axis's ticks (minor ones at the minor ticks), under
// the plots; whether the axis itself is shown or not.
void AxisDrawer::drawGrid(Figure& fig, const Box& plot, const Scale& scale, const AxisSetup& a, bool isX) const {
    if (!a.grid && !a.minorGrid) return;
    fig.part = isX ? "grid x" : "grid y";
    auto line = [&](double at, const StyleElement& st) {
        const double from = isX ? plot.x : plot.y, to = isX ? plot.x + plot.w : plot.y + plot.h;
        if (!std::isfinite(at) || at < from - 0.5 || at > to + 0.5) return;
        const Paint p = Paint::stroked(st.color, st.thickness, st.dash);
        if (isX) fig.line(at, plot.y, at, plot.y + plot.h, p);
        else fig.line(plot.x, at, plot.x + plot.w, at, p);
    };
    const std::vector<Tick>& ticks = scale.ticks();
    // Minor grid lines stand at the minor ticks (as many as minorTickCount= asks), else halfway
    // between ticks.
    if (a.minorGrid && a.minorCount > 0 && scale.type() != AxisType::Discrete)
        minorTicks(scale, a.minorCount, isX ? plot.x : plot.y, isX ? plot.x + plot.w : plot.y + plot.h,
                   [&](double at) { line(at, *a.minorGrid); });
    else if (a.minorGrid)
        for (std::size_t i = 1; i < ticks.size(); ++i) line((ticks[i - 1].position + ticks[i].position) / 2, *a.minorGrid);
    if (a.grid)
        for (const Tick& t : ticks) line(t.position, *a.grid);
}

void AxisDrawer::drawColorBands(Figure& fig, const Box& plot, const Scale& scale, const AxisSetup& a, bool isX) const {
    if (a.colorBands != "ODD" && a.colorBands != "EVEN") return;
    const std::vector<Tick>& ticks = scale.ticks();
    fig.part = isX ? "bands x" : "bands y";
    const Paint paint = Paint::filled(a.bandLook.fill, a.bandLook.fillAlpha);
    const double low = isX ? plot.x : plot.y, high = isX ? plot.x + plot.w : plot.y + plot.h;
    // Each category's band on a discrete axis, else the intervals between ticks.
    const bool discrete = scale.type() == AxisType::Discrete;
    const std::size_t bands = discrete ? ticks.size() : ticks.size() > 0 ? ticks.size() - 1 : 0;
    for (std::size_t i = a.colorBands == "ODD" ? 0 : 1; i < bands; i += 2) {
        double p0 = discrete ? ticks[i].position - scale.bandWidth() / 2 : ticks[i].position;
        double p1 = discrete ? ticks[i].position + scale.bandWidth() / 2 : ticks[i + 1].position;
        if (p1 < p0) std::swap(p0, p1);
        p0 = std::max(p0, low);
        p1 = std::min(p1, high);
        if (p1 <= p0) continue;
        if (isX) fig.rect(p0, plot.y, p1 - p0, plot.h, paint);
        else fig.rect(plot.x, p0, plot.w, p1 - p0, paint);
    }
}

double AxisDrawer::widestTick(const Scale& scale, double size) {
    std::shared_ptr<const void> source = scale.tickTextsSource();
    if (source)
        for (const TickWidth& known : tickWidths_)
            if (known.source == source && known.size == size) return known.widest;
    double widest = 0;
    for (const Tick& t : scale.ticks()) widest = std::max(widest, draw::textWidth(displayText(t.text), size));
    if (source) {
        constexpr std::size_t kKept = 8;
        if (tickWidths_.size() >= kKept) tickWidths_.erase(tickWidths_.begin());
        tickWidths_.push_back({std::move(source), size, widest});
    }
    return widest;
}

AxisDrawer::XTickFit AxisDrawer::xTickFit(const Box& plot, const Scale& sx, const AxisSetup& ax, const TextStyle& tick,
                                          const TextStyle& label, const std::string& xLabel, const Box& box) {
    XTickFit fit;
    const double valueSize = tick.size;
    // Tick texts wider than their spacing: numbers are thinned, category texts turned to
    // read upwards, then thinned to every k-th where even turned ones would overprint, and
    // shortened with an ellipsis where they would run out of the room below or to the left.
    // tickValueFitPolicy= staggers them on two lines, thins or turns them instead, or
    // leaves them as they are; tickValueRotation= turns them as it says.
    double spacing = plot.w;
    for (std::size_t i = 1; i < sx.ticks().size(); ++i)
        spacing = std::min(spacing, std::fabs(sx.ticks()[i].position - sx.ticks()[i - 1].position));
    spacing = std::max(spacing, 0.1);
    TextStyle xt = tick;
    const double widest = widestTick(sx, valueSize);
    std::size_t every = 1;
    bool stagger = false;
    const std::string& policy = ax.fitPolicy;
    // Values split onto lines (SPLIT, SPLITALWAYS, SPLITROTATE): thinned only where their
    // widest line still does not fit.
    TickSplit splitting =
        ax.valueRotation ? TickSplit{} : tickSplit(ax, sx, widest, spacing, [&](const std::string& l) { return draw::textWidth(l, tick); });
    // Word dates split by the axis's own way only where the room below holds their lines
    // (the room was kept for one line): else thinned as before.
    if (splitting.split && ax.fitPolicy.empty()) {
        const double room = box.y + box.h - (plot.y + plot.h + 6 + valueSize) - (ax.showLabel && !xLabel.empty() ? label.size + 6 : 0);
        if (static_cast<double>(splitting.lines - 1) * valueSize * kTickLineStep > room) splitting = TickSplit{};
    }
    const bool split = splitting.split;
    // The axis's own way of splitting word dates splits as SPLITROTATE does.
    AxisSetup splitAxis = split && ax.fitPolicy.empty() ? ownSplit(ax, sx) : ax;
    splitAxis.splitDateTime = splitting.dateTimes;
    const std::size_t splitLines = splitting.lines;
    if (split && splitting.widestLine > spacing - 2) every = static_cast<std::size_t>(std::ceil((splitting.widestLine + 6) / spacing));
    if (ax.valueRotation) {
        xt.rotate = *ax.valueRotation;
        xt.anchor = xt.rotate < 0 ? Anchor::End : Anchor::Start;
    } else if (split) {
    } else if (widest > spacing - 2 && policy != "NONE") {
        if (policy == "STAGGER" || policy == "STAGGERTHIN") {
            stagger = true;
            every = static_cast<std::size_t>(std::max(1.0, std::ceil((widest + 6) / (2 * spacing))));
        } else if ((ax.type == AxisType::Discrete && policy != "THIN") || policy.find("ROTATE") != std::string::npos) {
            xt.rotate = -45;
            xt.anchor = Anchor::End;
            every = static_cast<std::size_t>(std::ceil(valueSize * 1.15 / (spacing * 0.71)));
        } else {
            every = static_cast<std::size_t>(std::ceil((widest + 6) / spacing));
        }
    }
    fit.look = xt;
    fit.spacing = spacing;
    fit.every = every;
    fit.stagger = stagger;
    fit.split = split;
    fit.splitLines = splitLines;
    fit.splitAxis = std::move(splitAxis);
    return fit;
}

void AxisDrawer::drawXAxis(Figure& fig, const Box& plot, const Scale& sx, const AxisSetup& ax, const std::string& xLabel,
                           double tickSize, double labelSize, const Box& box, bool xTexts) {
    const Paint axisPaint = Paint::stroked(styleElement(state_, "GraphAxisLines")->color);
    fig.part = "axis x";
    if (ax.showLine) fig.line(plot.x, plot.y + plot.h, plot.x + plot.w, plot.y + plot.h, axisPaint);
    const TextStyle tick = ax.valueLook.value_or(axisText(state_, tickSize, "GraphValueText"));
    const TextStyle label = ax.labelLook.value_or(axisText(state_, labelSize, "GraphLabelText"));
    const double valueSize = tick.size, xLabelSize = label.size;
    XTickFit fit = xTickFit(plot, sx, ax, tick, label, xLabel, box);
    TextStyle& xt = fit.look;
    const double spacing = fit.spacing;
    const std::size_t every = fit.every, splitLines = fit.splitLines;
    const bool stagger = fit.stagger, split = fit.split;
    const AxisSetup& splitAxis = fit.splitAxis;
    const double valueRoom = ax.showValues ? valueSize + (stagger ? valueSize + 2 : 0) +
                                                 static_cast<double>(splitLines - 1) * valueSize * kTickLineStep
                                           : 0;
    // A label longer than the axis wraps onto lines under one another.
    const std::vector<std::string> xLines =
        xTexts && ax.showLabel ? axisLabelLines(xLabel, xLabelSize, plot.w) : std::vector<std::string>{};
    const double labelRoom = xLines.empty() ? 0 : xLabelSize + 6 + static_cast<double>(xLines.size() - 1) * xLabelSize * kLabelLineStep;
    const double below = box.y + box.h - (plot.y + plot.h + 6 + valueSize) - labelRoom;
    // Tick marks less than a pixel apart would print as one band (a panel cell over
    // thousands of shared categories): they are thinned with their texts.
    const bool thinMarks = spacing < 1;
    std::size_t shown = 0;
    // The extent of the last upright text drawn on the line: a text moved in at an end of
    // the axis that would now overprint its neighbour is left out (its tick stays). Ticks
    // run from either end (a reversed axis draws its last value first).
    double lastLeft = std::numeric_limits<double>::infinity(), lastRight = -std::numeric_limits<double>::infinity();
    // Where an upright text stands: at its tick, moved in at an end of the axis; none when
    // it would then overprint the text before it (left, right: the extent of that one).
    const auto uprightAt = [&](const Tick& t, const std::string& text, double& left, double& right) -> std::optional<double> {
        double half = draw::textWidth(text, xt) / 2;
        if (split) {
            half = 0;
            for (const std::string& l : tickValueLines(splitAxis, text, true)) half = std::max(half, draw::textWidth(l, xt) / 2);
        }
        const double lo = std::max(half, box.x + half), hi = std::min(fig.width - half, box.x + box.w - half);
        const double at = lo <= hi ? std::clamp(t.position, lo, hi)
                                   : std::clamp(t.position, std::min(half, fig.width / 2), std::max(fig.width - half, fig.width / 2));
        if (!stagger) {
            if (at - half < right + 2 && at + half > left - 2) return std::nullopt;
            left = at - half;
            right = at + half;
        }
        return at;
    };
    const auto inside = [&](const Tick& t) { return t.position >= plot.x - 0.5 && t.position <= plot.x + plot.w + 0.5; };
    // A turned text runs down and to the side of its tick by the sine of its turn, as far as the
    // page's edge (in a panel, under the cell beside, whose own turned texts run parallel to
    // it), or a panel cell standing lower on that side: the length it has there.
    const auto turnedRoom = [&](const Tick& t, double rotate) {
        const double reach = std::max(std::fabs(std::sin(rotate * M_PI / 180)), 0.5);
        const double side = rotate < 0 ? t.position - std::max(0.0, ax.textsLeftEnd) - 2
                                       : std::min(fig.width, ax.textsRightEnd) - 2 - t.position;
        return std::max(std::min(std::max(below, valueSize), rotate == -90 || rotate == 90 ? below : side) / reach, 0.0);
    };
    // The ticks whose texts may be shown, in their order along the axis: inside it, not blank.
    // Thinning counts them.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < sx.ticks().size(); ++i)
        if (inside(sx.ticks()[i]) && displayText(sx.ticks()[i].text).find_first_not_of(' ') != std::string::npos)
            order.push_back(i);
    // Every k-th of them from the `start`-th.
    const auto stride = [&](std::size_t k, std::size_t start) {
        std::vector<char> take(sx.ticks().size(), 0);
        for (std::size_t j = start; j < order.size(); j += k) take[order[j]] = 1;
        return take;
    };
    std::vector<char> labelled = stride(every, 0);
    // Whether every text shown stands whole turned by `rotate`.
    const auto allWhole = [&](double rotate) {
        for (std::size_t i = 0; i < sx.ticks().size(); ++i)
            if (inside(sx.ticks()[i]) && labelled[i] &&
                draw::textWidth(displayText(sx.ticks()[i].text), valueSize) > turnedRoom(sx.ticks()[i], rotate))
                return false;
        return true;
    };
    // Texts the axis turns of itself read upwards to the left; where a panel cell standing lower
    // on the left leaves some of them short and turned to the right all stand whole (a cell at
    // the end of a row with none below it), they read to the right.
    if (xt.rotate == -45 && !ax.valueRotation && xTexts && ax.showValues && std::isfinite(ax.textsLeftEnd) && !allWhole(-45) &&
        allWhole(45)) {
        xt.rotate = 45;
        xt.anchor = Anchor::Start;
    }
    // A turned text that cannot be shown: a value of a numeric axis, or a number as a category,
    // without the room to stand whole (cut, it would read as another value); or one at the very
    // edge of the plot area (an axis's end tick) turned to the left, when the texts of the cell
    // beside on the left run parallel to it closer than a text's depth: the end text of that
    // cell's axis would overprint it. That axis spans as much of its cell as this one does (a
    // table at the side of the cells takes the rest), a pitch before.
    const auto turnedLeftOut = [&](const Tick& t, const std::string& text) {
        if (fitText(text, valueSize, false, turnedRoom(t, xt.rotate)) != text && (ax.type != AxisType::Discrete || numberLike(text)))
            return true;
        if (xt.rotate < 0 && xt.rotate > -90 && ax.textsBesideLeft && t.position - plot.x < 1) {
            const double gap = ax.besideLeftPitch > 0 ? ax.besideLeftPitch - std::fabs(sx.to() - sx.from()) : 0;
            return gap * std::fabs(std::sin(xt.rotate * M_PI / 180)) < valueSize;
        }
        return false;
    };
    // Whether the texts of `ticks` (in their order along the axis) are all drawn, and at least
    // two of them: an upright one moved in at an end of the axis over the one before it is left
    // out, as is a turned one that cannot be shown.
    const auto fits = [&](const std::vector<std::size_t>& ticks) {
        double left = std::numeric_limits<double>::infinity(), right = -std::numeric_limits<double>::infinity();
        for (std::size_t i : ticks) {
            const Tick& t = sx.ticks()[i];
            const std::string text = displayText(t.text);
            if (xt.rotate != 0 ? turnedLeftOut(t, text) : !uprightAt(t, text, left, right)) return false;
        }
        return ticks.size() >= 2;
    };
    const auto strideTicks = [&](std::size_t k, std::size_t start) {
        std::vector<std::size_t> ticks;
        for (std::size_t j = start; j < order.size(); j += k) ticks.push_back(order[j]);
        return ticks;
    };
    const auto only = [&](const std::vector<std::size_t>& ticks) {
        std::vector<char> take(sx.ticks().size(), 0);
        for (std::size_t i : ticks) take[i] = 1;
        return take;
    };
    // Texts are thinned evenly: every k-th from the first, or, where that leaves some of them out
    // (an end text moved in over its neighbour, or without room turned), the fewest k and then
    // the earliest start that shows every text they name, and at least two (an axis reads by
    // two values). Where none does, the first and last texts alone, or, where even they do not
    // stand clear of each other, the graph is noted as too crowded for its texts.
    if (xTexts && ax.showValues && !stagger && order.size() > 1 && !fits(strideTicks(every, 0))) {
        bool found = false;
        // Each k measures about order.size() texts: a bound on the k tried keeps a long axis
        // cheap.
        constexpr std::size_t kTries = 64;
        for (std::size_t k = std::max<std::size_t>(every, 1), tried = 0; !found && k < order.size() && tried < kTries; ++k, ++tried)
            for (std::size_t st = 0; st < k && st + k < order.size() && !found; ++st)
                if (const std::vector<std::size_t> ticks = strideTicks(k, st); fits(ticks)) {
                    labelled = only(ticks);
                    found = true;
                }
        if (!found && fits({order.front(), order.back()})) labelled = only({order.front(), order.back()});
        else if (!found) fig.tickTextsLeftOut.push_back(fig.part);
    }
    for (std::size_t i = 0; i < sx.ticks().size(); ++i) {
        const Tick& t = sx.ticks()[i];
        if (!inside(t)) continue;
        if (thinMarks && i % every != 0) continue;  // alike in every cell, whatever texts it shows
        if (ax.showTicks) fig.line(t.position, plot.y + plot.h - ax.tickIn, t.position, plot.y + plot.h + ax.tickOut, axisPaint);
        if (!labelled[i] || !xTexts || !ax.showValues) continue;
        std::string text = displayText(t.text);
        if (xt.rotate != 0) {
            // A turned text left out keeps its tick; a category text without the room is cut.
            if (turnedLeftOut(t, text)) continue;
            text = fitText(text, valueSize, false, turnedRoom(t, xt.rotate));
        }
        // An upright text at an end of the axis stays on the page and within its overlay's
        // box (in a panel, clear of the cell beside): moved in, whole.
        double at = t.position;
        if (xt.rotate == 0) {
            const std::optional<double> placed = uprightAt(t, text, lastLeft, lastRight);
            if (!placed) continue;
            at = *placed;
        }
        const double lower = stagger && shown++ % 2 == 1 ? valueSize + 2 : 0;
        if (split && xt.rotate == 0) {
            const std::vector<std::string> lines = tickValueLines(splitAxis, text, true);
            for (std::size_t k = 0; k < lines.size(); ++k)
                fig.text(at, plot.y + plot.h + 6 + valueSize + static_cast<double>(k) * valueSize * kTickLineStep, lines[k], xt);
            continue;
        }
        fig.text(at, plot.y + plot.h + 6 + valueSize + lower, text, xt);
    }
    if (ax.showTicks)
        minorTicks(sx, ax.minorCount, plot.x, plot.x + plot.w,
                   [&](double at) { fig.line(at, plot.y + plot.h - ax.tickIn / 2, at, plot.y + plot.h + ax.tickOut / 2, axisPaint); });
    const double turned = xt.rotate != 0 ? box.y + box.h - (plot.y + plot.h) - (valueSize + 10 + labelRoom) : 0;
    const auto [anchor, along] = labelPlace(ax.labelPosition, plot.x, plot.x + plot.w, false);
    TextStyle xl = label;
    xl.anchor = anchor;
    for (std::size_t k = 0; k < xLines.size(); ++k)
        fig.text(along,
                 plot.y + plot.h + 10 + valueRoom + xLabelSize + 2 + std::max(turned, 0.0) + static_cast<double>(k) * xLabelSize * kLabelLineStep,
                 xLines[k], xl);
}

void AxisDrawer::drawYAxis(Figure& fig, const Box& plot, const Scale& sy, const AxisSetup& ay, const std::string& yLabel,
                           double tickSize, double labelSize, const Box& box, bool yTexts) {
    const Paint axisPaint = Paint::stroked(styleElement(state_, "GraphAxisLines")->color);
    fig.part = "axis y";
    if (ay.showLine) fig.line(plot.x, plot.y, plot.x, plot.y + plot.h, axisPaint);
    TextStyle yt = ay.valueLook.value_or(axisText(state_, tickSize, "GraphValueText"));
    const TextStyle label = ay.labelLook.value_or(axisText(state_, labelSize, "GraphLabelText"));
    const double valueSize = yt.size, yLabelSize = label.size;
    // Tick values at the right of their column, or as tickValueHAlign= places them in it.
    yt.anchor = Anchor::End;
    double column = plot.x - 6;
    if (ay.valueHAlign == "LEFT" || ay.valueHAlign == "CENTER") {
        const double widest = widestTick(sy, valueSize);
        yt.anchor = ay.valueHAlign == "LEFT" ? Anchor::Start : Anchor::Middle;
        column = ay.valueHAlign == "LEFT" ? plot.x - 6 - widest : plot.x - 6 - widest / 2;
    }
    // Tick texts closer than a line apart are thinned to every k-th.
    double spacing = plot.h;
    for (std::size_t i = 1; i < sy.ticks().size(); ++i)
        spacing = std::min(spacing, std::fabs(sy.ticks()[i].position - sy.ticks()[i - 1].position));
    const std::size_t every = static_cast<std::size_t>(std::max(1.0, std::ceil(valueSize * 1.2 / std::max(spacing, 0.1))));
    for (std::size_t i = 0; i < sy.ticks().size(); ++i) {
        const Tick& t = sy.ticks()[i];
        if (t.position < plot.y - 0.5 || t.position > plot.y + plot.h + 0.5) continue;
        if (spacing < 1 && i % every != 0) continue;  // marks less than a pixel apart: as the texts
        if (ay.showTicks) fig.line(plot.x - ay.tickOut, t.position, plot.x + ay.tickIn, t.position, axisPaint);
        if (yTexts && ay.showValues && i % every == 0)
            fig.text(column, t.position + valueSize * 0.35, displayText(t.text), yt);
    }
    if (ay.showTicks)
        minorTicks(sy, ay.minorCount, plot.y, plot.y + plot.h, [&](double at) { fig.line(plot.x - ay.tickOut / 2, at, plot.x + ay.tickIn / 2, at, axisPaint); });
    // Turned to read upwards; a label longer than the axis wraps onto lines side by side,
    // the first outermost.
    TextStyle yl = label;
    yl.rotate = -90;
    const auto [anchor, along] = labelPlace(ay.labelPosition, plot.y, plot.y + plot.h, true);
    yl.anchor = anchor;
    const std::vector<std::string> yLines =
        yTexts && ay.showLabel ? axisLabelLines(yLabel, yLabelSize, plot.h) : std::vector<std::string>{};
    for (std::size_t k = 0; k < yLines.size(); ++k)
        fig.text(box.x + yLabelSize + 1 + static_cast<double>(k) * yLabelSize * kLabelLineStep, along, yLines[k], yl);
}

// The grid lines, then the X axis along the bottom of the plot area and the Y axis along its
// left side. Cells of a panel page that share an axis with others show its texts along the
// page's edge only (`texts`).
void AxisDrawer::drawGridAndAxes(Figure& fig, const Box& plot, const Scale& sx, const Scale& sy, const AxisSetup& ax,
                                 const AxisSetup& ay, const std::string& xLabel, const std::string& yLabel, double tickSize,
                                 double labelSize, const Box& box, Texts texts) {
    drawGrid(fig, plot, sx, ax, true);
    drawGrid(fig, plot, sy, ay, false);
    if (!ax.hidden) drawXAxis(fig, plot, sx, ax, xLabel, tickSize, labelSize, box, texts.x);
    if (!ay.hidden) drawYAxis(fig, plot, sy, ay, yLabel, tickSize, labelSize, box, texts.y);
}

// The X2 axis along the top of the plot area or the Y2 axis along its right side.
void AxisDrawer::drawSecondaryAxis(Figure& fig, const Box& plot, const Scale& scale, const AxisSetup& a, bool isX,
                                   const std::string& label, double tickSize, double labelSize, bool texts) const {
    fig.part = isX ? "axis x2" : "axis y2";
    const Paint axisPaint = Paint::stroked(styleElement(state_, "GraphAxisLines")->color);
    TextStyle tick = a.valueLook.value_or(axisText(state_, tickSize, "GraphValueText"));
    TextStyle title = a.labelLook.value_or(axisText(state_, labelSize, "GraphLabelText"));
    tickSize = tick.size;
    labelSize = title.size;
    const bool values = texts && a.showValues;
    if (isX) {
        if (a.showLine) fig.line(plot.x, plot.y, plot.x + plot.w, plot.y, axisPaint);
        // tickValueRotation= turns the values about their tick, away from the plot area.
        double turnedDepth = 0;
        if (a.valueRotation) {
            tick.rotate = *a.valueRotation;
            tick.anchor = tick.rotate < 0 ? Anchor::Start : Anchor::End;
        }
        // Level values wider than the room between their ticks are thinned to every k-th tick
        // (the first kept), so that they never overprint; turned ones stand apart already.
        std::size_t every = 1;
        if (values && !a.valueRotation) {
            double widest = 0, closest = 0;
            std::optional<double> last;
            for (const Tick& t : scale.ticks()) {
                if (t.position < plot.x - 0.5 || t.position > plot.x + plot.w + 0.5) continue;
                widest = std::max(widest, textWidth(displayText(t.text), tick));
                if (last && (closest == 0 || std::fabs(t.position - *last) < closest)) closest = std::fabs(t.position - *last);
                last = t.position;
            }
            if (closest > 0 && widest + 4 > closest) every = static_cast<std::size_t>(std::ceil((widest + 4) / closest));
        }
        std::size_t shown = 0;
        for (const Tick& t : scale.ticks()) {
            if (t.position < plot.x - 0.5 || t.position > plot.x + plot.w + 0.5) continue;
            if (a.showTicks) fig.line(t.position, plot.y + a.tickIn, t.position, plot.y - a.tickOut, axisPaint);
            if (!values || shown++ % every != 0) continue;
            fig.text(t.position, plot.y - 6, displayText(t.text), tick);
            if (a.valueRotation)
                turnedDepth = std::max(turnedDepth, textWidth(displayText(t.text), tickSize) * std::fabs(std::sin(tick.rotate * M_PI / 180)));
        }
        if (a.showTicks) minorTicks(scale, a.minorCount, plot.x, plot.x + plot.w, [&](double at) { fig.line(at, plot.y + a.tickIn / 2, at, plot.y - a.tickOut / 2, axisPaint); });
        // A label longer than the axis wraps, its last line nearest the axis.
        const std::vector<std::string> lines = texts && a.showLabel ? axisLabelLines(label, labelSize, plot.w) : std::vector<std::string>{};
        const auto [anchor, along] = labelPlace(a.labelPosition, plot.x, plot.x + plot.w, false);
        title.anchor = anchor;
        for (std::size_t k = 0; k < lines.size(); ++k)
            fig.text(along, plot.y - tickSize - 12 - turnedDepth - static_cast<double>(lines.size() - 1 - k) * labelSize * kLabelLineStep,
                     lines[k], title);
        return;
    }
    const double x = plot.x + plot.w;
    if (a.showLine) fig.line(x, plot.y, x, plot.y + plot.h, axisPaint);
    double widest = 0;
    for (const Tick& t : scale.ticks())
        if (t.position >= plot.y - 0.5 && t.position <= plot.y + plot.h + 0.5)
            widest = std::max(widest, textWidth(displayText(t.text), tickSize));
    // Tick values at the left of their column, or as tickValueHAlign= places them in it.
    double column = x + 6;
    tick.anchor = Anchor::Start;
    if (a.valueHAlign == "CENTER") {
        tick.anchor = Anchor::Middle;
        column += widest / 2;
    } else if (a.valueHAlign == "RIGHT") {
        tick.anchor = Anchor::End;
        column += widest;
    }
    for (const Tick& t : scale.ticks()) {
        if (t.position < plot.y - 0.5 || t.position > plot.y + plot.h + 0.5) continue;
        if (a.showTicks) fig.line(x - a.tickIn, t.position, x + a.tickOut, t.position, axisPaint);
        if (values) fig.text(column, t.position + tickSize * 0.35, displayText(t.text), tick);
    }
    if (a.showTicks) minorTicks(scale, a.minorCount, plot.y, plot.y + plot.h, [&](double at) { fig.line(x - a.tickIn / 2, at, x + a.tickOut / 2, at, axisPaint); });
    // Turned to read downwards; a label longer than the axis wraps onto lines side by side,
    // the first outermost.
    title.rotate = 90;
    const auto [anchor, along] = labelPlace(a.labelPosition, plot.y + plot.h, plot.y, true);
    title.anchor = anchor == Anchor::Middle ? anchor : anchor == Anchor::Start ? Anchor::End : Anchor::Start;
    const std::vector<std::string> lines = texts && a.showLabel ? axisLabelLines(label, labelSize, plot.h) : std::vector<std::string>{};
    for (std::size_t k = 0; k < lines.size(); ++k)
        fig.text(x + 10 + (values ? widest : 0) + 4 + static_cast<double>(lines.size() - 1 - k) * labelSize * kLabelLineStep, along,
                 lines[k], title);
}

}  // namespace minihost::output::draw::drawer
