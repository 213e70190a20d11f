#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_set>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/plots/colour_response.h"
#include "minihost/output/draw/plots/error_bars.h"
#include "minihost/data/table.h"
#include "minihost/output/draw/plots/plot_builder.h"
#include "minihost/output/draw/texts/text_look.h"
#include "minihost/output/draw/values/value_text.h"

namespace minihost::output::draw::plots {

// The columns a bar plot reads (-1: none).
struct BarPlots::BarColumns {
    int category = -1, response = -1, group = -1, freq = -1;
    int lower = -1, upper = -1;  // limits given by parameters
    int colour = -1;             // a colour response
};

struct BarPlots::BarTotals {
    using Key = std::pair<std::string, std::string>;  // (category, group)
    std::vector<std::string> cats;
    std::map<Key, double> sums, weights;
    std::map<Key, std::pair<double, double>> limits;   // (lower, upper) of each bar's row
    std::map<Key, std::pair<double, double>> colours;  // sum and count of the colour response
    // Each row's value, limits and colour response, in row order (for bars drawn row by row).
    struct Row {
        double value = 0;
        std::optional<std::pair<double, double>> limits;
        std::optional<double> colour;
        int64_t row = 0;
    };
    std::map<Key, std::vector<Row>> rows;
};

BarPlots::BarTotals BarPlots::totalBars(const BarColumns& cols, const GroupKeys& keys) const {
    BarTotals t;
    std::unordered_set<std::string> catSeen;
    const int yc2 = cols.response, gc = cols.group, fc = cols.freq, colourCol = cols.colour;
    for (const int64_t r : taken()) {
        const std::optional<std::string> category = ctx.categoryOf(cols.category, r);
        if (!category) continue;
        double v = 1;
        if (yc2 >= 0) {
            if (ctx.cellMissing(yc2, r)) continue;
            v = ctx.cellNumber(yc2, r);
        }
        if (fc >= 0 && !ctx.cellMissing(fc, r)) v *= ctx.cellNumber(fc, r);
        const std::string& c = *category;
        const std::string group = gc >= 0 ? ctx.cellText(gc, r) : "";
        // A group left out (missing values under includeMissingGroup=false) draws no bar.
        if (gc >= 0 && keys.indexOf(group) == keys.size()) continue;
        if (catSeen.insert(c).second) t.cats.push_back(c);
        const BarTotals::Key key{c, group};
        t.sums[key] += v;
        BarTotals::Row& row = t.rows[key].emplace_back();
        row.value = v;
        row.row = r;
        if (colourCol >= 0 && !ctx.cellMissing(colourCol, r)) row.colour = ctx.cellNumber(colourCol, r);
        if (colourCol >= 0 && !ctx.cellMissing(colourCol, r)) {
            t.colours[key].first += ctx.cellNumber(colourCol, r);
            t.colours[key].second += 1;
        }
        if (cols.lower >= 0 || cols.upper >= 0) {
            t.limits[key] = {cols.lower >= 0 ? ctx.cellNumber(cols.lower, r) : missingDouble(),
                             cols.upper >= 0 ? ctx.cellNumber(cols.upper, r) : missingDouble()};
            row.limits = t.limits[key];
        }
        t.weights[key] += fc >= 0 && !ctx.cellMissing(fc, r) ? ctx.cellNumber(fc, r) : 1;
    }
    return t;
}

// Bars: category -> (group -> value), stacked or clustered.
void BarPlots::bars(bool parm) {
    const int cc = ctx.roleColumn(s, ctx.option(s, "category") ? "category" : "x");
    if (cc < 0) return;
    const int yc = ctx.roleColumn(s, parm ? "y" : "response");
    const int yc2 = yc >= 0 ? yc : (parm ? -1 : ctx.roleColumn(s, "y"));
    if (parm && yc2 < 0) return;
    const int gc = ctx.roleColumn(s, "group");
    const int fc = ctx.roleColumn(s, "freq");
    const bool horiz = horizontal();
    const bool cluster = upperText(ctx.word(ctx.option(s, "groupdisplay"))) == "CLUSTER";
    const GroupKeys keys = groupKeys(gc);
    // stat=mean: the mean response of a bar; otherwise the sum (the count without a response).
    const bool mean = yc2 >= 0 && upperText(ctx.word(ctx.option(s, "stat"))) == "MEAN";
    // Limits of bars given by parameters: (lower, upper) of each bar's row.
    const auto [lowerCol, upperCol] = parm ? errorColumns(ctx, s, "errorlower", "errorupper") : std::pair{-1, -1};
    // A colour response: each bar's sum and count of the column (its colour the mean, or the
    // sum under colorstat=sum).
    const int colourCol = colourResponseColumn(ctx, s);
    BarTotals totals = totalBars({cc, yc2, gc, fc, lowerCol, upperCol, colourCol}, keys);
    const std::vector<std::string>& cats = totals.cats;
    auto& sums = totals.sums;
    auto& weights = totals.weights;
    const auto& limits = totals.limits;
    auto& colours = totals.colours;
    const bool colourSum = upperText(ctx.word(ctx.option(s, "colorstat"))) == "SUM";
    for (auto& [key, c] : colours) c.first = colourSum ? c.first : c.first / c.second;
    ColourRamp ramp;
    ramp.colours = rampColours(ctx, s, false);
    ramp.ranges = responseRanges(ctx, s);
    ramp.format = ctx.columnFormat(colourCol);
    // Bars given by parameters share one range over every row (each panel the same).
    if (parm && colourCol >= 0)
        for (int64_t r = 0; r < ctx.table().rows(); ++r) ramp.add(ctx.cellNumber(colourCol, r));
    else
        for (const auto& [key, c] : colours) ramp.add(c.first);
    const double width = std::clamp(ctx.number(s, "barwidth").value_or(0.8), 0.05, 1.0);
    const Value* attrs = ctx.option(s, "fillattrs");
    // Data labels: each bar's value (the stack's total for stacked groups), or the text of the
    // datalabel= column; segment labels: each segment's value inside it.
    const int labelCol = ctx.roleColumn(s, "datalabel");
    const bool labels = labelsAsked("datalabeltype", "datalabel") || labelsAsked("", "barlabel") || labelCol >= 0;
    // SegmentLabelType= (summarised bars) or SegmentLabel=true (bars of the data as given).
    const bool segLabels = labelsAsked("segmentlabeltype", "seglabel") || labelsAsked("", "segmentlabel");
    // Their looks, read only for labels that are drawn.
    const std::optional<TextStyle> labelLook = labels ? dataLabelLook(ctx, s) : std::nullopt;
    const std::optional<TextStyle> segmentLook = segLabels ? segmentLabelLook(ctx, s) : std::nullopt;
    // The labels' values in SegmentLabelFormat= and BarLabelFormat=, else in the response's
    // format. A format the host does not know is left unread: the log notes it as not drawn.
    const auto labelFormat = [&](const char* option) {
        for (auto it = s.items.rbegin(); it != s.items.rend(); ++it)
            if (it->isOption() && tmpl::equalsIgnoreCase(it->name, option)) {
                if (const std::optional<ValueFormat> f = parseValueFormat(ctx.word(&it->value))) {
                    ctx.option(s, option);
                    return *f;
                }
                break;
            }
        return ctx.columnFormat(yc2);
    };
    const ValueFormat segmentFormat = labelFormat("segmentlabelformat"), barFormat = labelFormat("barlabelformat");
    // A mean worked out here or by the procedure, without a format, reads as other statistics do.
    const bool workedOut = barFormat.empty() && yc2 >= 0 && ctx.numericColumn(yc2) &&
                           (mean || workedOutStatistic(ctx.table().columns()[static_cast<std::size_t>(yc2)]));
    const auto barText = [&](double v) { return workedOut ? computedNumber(v) : valueText(barFormat, v); };
    std::map<std::pair<std::string, std::string>, std::string> labelTexts;
    if (labelCol >= 0)
        for (const int64_t r : taken())
            if (const std::optional<std::string> category = ctx.categoryOf(cc, r); category && !ctx.cellMissing(labelCol, r))
                labelTexts[{*category, gc >= 0 ? ctx.cellText(gc, r) : ""}] = ctx.shownText(labelCol, r);
    const std::vector<std::string> gl = keys.empty() ? std::vector<std::string>{""} : keys.texts();
    const std::size_t firstShape = out.shapes.size();
    std::vector<bool> drawn(keys.size(), false);  // the groups a bar is drawn for
    // Bars stand on BaselineIntercept= (0 by default); stacks start there.
    double base = ctx.number(s, "baselineintercept").value_or(0);
    if (!std::isfinite(base)) base = 0;
    // Bars of the data as given stack the rows of a category only where their groups stack
    // (their segments); otherwise each row is a bar of its own from the base, drawn over the
    // rows before it, so a category's bar reaches its largest row, as far as the view range
    // the procedures send for such bars (the sums reach the axis only for stacked groups).
    const bool groupsStack = gc >= 0 && !cluster && upperText(ctx.word(ctx.option(s, "groupdisplay"))) != "OVERLAY";
    const bool eachRow = parm && !groupsStack;
    out.rowsOverlaid = eachRow;
    for (const std::string& c : cats) {
        // A stack grows away from the base on each side: values at or above zero upwards from
        // the base, negative values downwards from it, so no segment covers another.
        double stackUp = base, stackDown = base;
        const bool stacked = !(cluster && gl.size() > 1) && gl.size() > 1 && !eachRow;
        bool anyInStack = false;
        for (std::size_t g = 0; g < gl.size(); ++g) {
            auto it = sums.find({c, gl[g]});
            if (it == sums.end()) continue;
            if (mean) it->second = weights[it->first] > 0 ? it->second / weights[it->first] : 0;
            // The bars of this category and group: the one of its total, or one a row.
            std::vector<BarTotals::Row> parts;
            if (eachRow) {
                parts = totals.rows[it->first];
            } else {
                BarTotals::Row& whole = parts.emplace_back();
                whole.value = it->second;
                if (auto l = limits.find(it->first); l != limits.end()) whole.limits = l->second;
                if (auto k = colours.find(it->first); k != colours.end()) whole.colour = k->second.first;
                whole.row = -1;
            }
            // Rows standing over one another show the longest on each side of the base: only
            // its end is labelled (a shorter row's label would stand on the longer bar).
            std::size_t longestUp = parts.size(), longestDown = parts.size();
            for (std::size_t k = 0; k < parts.size(); ++k) {
                std::size_t& longest = parts[k].value < 0 ? longestDown : longestUp;
                if (longest == parts.size() || std::fabs(parts[k].value) > std::fabs(parts[longest].value)) longest = k;
            }
            for (std::size_t k = 0; k < parts.size(); ++k) {
            const BarTotals::Row& part = parts[k];
            double lo = base, hi = part.value;
            double left = -width / 2, right = width / 2;
            if (cluster && gl.size() > 1) {
                const auto slot = clusterSlot(width, gl.size(), g);
                left = slot.first;
                right = slot.second;
            } else if (stacked) {
                double& stack = part.value < 0 ? stackDown : stackUp;
                lo = stack;
                hi = stack + part.value;
                stack = hi;
            }
            Shape bar;
            bar.kind = Shape::Rect;
            AxisValue c0 = ctx.categoryAt(cc, c, left), c1 = ctx.categoryAt(cc, c, right);
            if (horiz) bar.points = {{AxisValue::num(lo), c0}, {AxisValue::num(hi), c1}};
            else bar.points = {{c0, AxisValue::num(lo)}, {c1, AxisValue::num(hi)}};
            StyleElement st = styleFor(keys, gl[g], attrs, true);
            if (part.colour) st.fill = ramp.at(*part.colour);
            bar.style = st;
            bar.role = ShapeRole::Bar;
            bar.standsOnBase = true;
            out.shapes.push_back(std::move(bar));
            if (g < drawn.size()) drawn[g] = true;
            // The data label stands beyond the bar's end, or beyond its limit on that side.
            double labelEnd = hi;
            if (part.limits) {
                addErrorBars(out, errorBarLook(ctx, s, keys.empty() ? *styleElement(ctx, "GraphError") : st),
                             ctx.categoryAt(cc, c, (left + right) / 2), hi, part.limits->first, part.limits->second, horiz);
                const double limit = hi < lo ? part.limits->first : part.limits->second;
                if (std::isfinite(limit) && (hi < lo ? limit < hi : limit > hi)) labelEnd = limit;
            }
            const AxisValue mid = ctx.categoryAt(cc, c, (left + right) / 2);
            if (segLabels) barLabel(mid, lo, hi, horiz, valueText(segmentFormat, part.value), true, segmentLook);
            anyInStack = true;
            if (labels && !stacked && (k == longestUp || k == longestDown)) {
                std::string text = barText(part.value);
                if (part.row >= 0 && labelCol >= 0) {
                    if (!ctx.cellMissing(labelCol, part.row)) text = ctx.shownText(labelCol, part.row);
                } else if (auto given = labelTexts.find(it->first); given != labelTexts.end()) {
                    text = given->second;
                }
                barLabel(mid, lo, labelEnd, horiz, text, false, labelLook);
            }
            }
        }
        // A stack's label: its total beyond the end of the side the total lies on.
        if (labels && stacked && anyInStack) {
            const double total = (stackUp - base) + (stackDown - base);
            barLabel(ctx.categoryAt(cc, c), base, total < 0 ? stackDown : stackUp, horiz, valueText(barFormat, total), false, labelLook);
        }
    }
    placeBarLabels(firstShape, horiz);
    (horiz ? out.zeroOnX : out.zeroOnY) = base == 0;
    (horiz ? out.categoryY : out.categoryX) = true;
    const std::string catTitle = columnTitle(cc);
    const std::string valueTitle = yc2 >= 0 ? columnTitle(yc2) : "Frequency";
    out.xLabel = horiz ? valueTitle : catTitle;
    out.yLabel = horiz ? catTitle : valueTitle;
    legendForGroups(keys, LegendEntry::FillSwatch, attrs, true, &drawn);
    // Coloured by a response: the ramp, after the groups' entries.
    if (colourCol >= 0 && ramp.any) responseLegend(ctx, s, ramp, out);
}

void BarPlots::placeBarLabels(std::size_t from, bool horiz) {
    const auto place = textPlaceOf(ctx.word(ctx.option(s, "datalabelposition")));
    if (!place) return;  // Data (or none): at each bar's end
    std::vector<Shape*> labels;
    for (std::size_t i = from; i < out.shapes.size(); ++i)
        if (out.shapes[i].kind == Shape::Text && out.shapes[i].role == ShapeRole::DataLabel) labels.push_back(&out.shapes[i]);
    if (labels.empty()) return;
    auto value = [&](Shape* t) -> AxisValue& { return horiz ? t->points[0].first : t->points[0].second; };
    // Center: in the middle of the bar; Top and Bottom (Right and Left across): every label in
    // one row beyond the highest (lowest) bar end or zero.
    if (*place == TextPlace::Center) {
        for (std::size_t i = from; i < out.shapes.size(); ++i) {
            const Shape& bar = out.shapes[i];
            if (bar.kind != Shape::Rect || bar.points.size() < 2) continue;
            for (Shape* t : labels) {
                const AxisValue& at = horiz ? t->points[0].second : t->points[0].first;
                const AxisValue& lo = horiz ? bar.points[0].second : bar.points[0].first;
                const AxisValue& hi = horiz ? bar.points[1].second : bar.points[1].first;
                if (at.text != lo.text || at.number < std::min(lo.number, hi.number) || at.number > std::max(lo.number, hi.number)) continue;
                const double a = horiz ? bar.points[0].first.number : bar.points[0].second.number;
                const double z = horiz ? bar.points[1].first.number : bar.points[1].second.number;
                value(t).number = (a + z) / 2;
                t->markerSize = 0;
                t->anchor = Anchor::Middle;
                t->place = TextPlace::Center;
                t->beyondBarEnd = false;
                t->placeGap = 0;
            }
        }
        return;
    }
    const bool high = horiz ? *place == TextPlace::Right || *place == TextPlace::TopRight || *place == TextPlace::BottomRight
                            : *place == TextPlace::Top || *place == TextPlace::TopLeft || *place == TextPlace::TopRight;
    double edge = 0;
    for (std::size_t i = from; i < out.shapes.size(); ++i)
        if (out.shapes[i].kind == Shape::Rect)
            for (const auto& [x, y] : out.shapes[i].points) edge = high ? std::max(edge, horiz ? x.number : y.number) : std::min(edge, horiz ? x.number : y.number);
    for (Shape* t : labels) {
        value(t).number = edge;
        if (horiz) t->anchor = high ? Anchor::Start : Anchor::End;
        else t->markerSize = high ? -6 : 6;
    }
}

void BarPlots::histogram() {
    const int xc = computed("X"), yc = computed("Y"), gc = computed("GP");
    if (xc < 0 || yc < 0) return;
    // The bins are the computed rows: read down their columns, not cell by cell over every row
    // of the data beside them (rows past a computed column's own count hold no value).
    const NumberColumn xs(ctx.table(), xc), ys(ctx.table(), yc);
    const RowSet::Rows bins = taken(std::min(ctx.rowsOf(xc), ctx.rowsOf(yc)));
    std::vector<double> mids;
    for (const int64_t r : taken(ctx.rowsOf(xc)))
        if (const double m = xs(r); !isMissing(m)) mids.push_back(m);
    std::vector<double> sorted = mids;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // The bins' width: BINWIDTH=, unless the bins are further apart than it (a width that would
    // pass the bin limit gives the limit's bins over the data); else the closest two midpoints.
    double gap = 0;
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (const double d = sorted[i] - sorted[i - 1]; std::isfinite(d) && (gap == 0 || d < gap)) gap = d;
    double width = ctx.number(s, "binwidth").value_or(0);
    if (!(width > 0) || !std::isfinite(width) || gap > width * 1.001) width = gap > 0 ? gap : 1;
    const GroupKeys keys = groupKeys(gc);
    const Value* attrs = ctx.option(s, "fillattrs");
    // Labels show the bins' heights: on the scale the bins are drawn in (auto, or the label type
    // naming that scale), or each bin's value on the scale the label type names (counts over
    // bins in percent), which the statistics give beside the heights. None: no labels, as asked.
    const std::string scale = upperText(ctx.word(ctx.option(s, "scale")));
    const tmpl::Item* typeItem = tmpl::peekOption(s.items, "datalabeltype");
    const std::string labelType = typeItem ? upperText(ctx.word(&typeItem->value)) : std::string();
    const int otherScale = labelType.empty() || labelType == "AUTO" || labelType == "NONE" ? -1 : computed("DL");
    const bool labels = labelType == "AUTO" || otherScale >= 0 || (!labelType.empty() && labelType == (scale.empty() ? "PERCENT" : scale));
    // A label type of a scale with no values beside the bins stays unread: the notes name it.
    if (labels || labelType == "NONE") ctx.option(s, "datalabeltype");
    const std::optional<TextStyle> labelLook = labels ? dataLabelLook(ctx, s) : std::nullopt;
    std::vector<bool> drawn(keys.size(), false);  // the groups a bin is drawn for
    for (const int64_t r : bins) {
        const double m = xs(r), h = ys(r);
        if (isMissing(m) || isMissing(h)) continue;
        const std::size_t g = gc >= 0 ? keys.indexOf(ctx.cellText(gc, r)) : 0;
        if (gc >= 0 && g == keys.size()) continue;
        if (g < drawn.size()) drawn[g] = true;
        Shape bar;
        bar.kind = Shape::Rect;
        // The bin's edges half its width from its midpoint: the axis collects the midpoint as
        // the value and the edges as the reach of its mark.
        bar.points = {{AxisValue::numOn(m, 0, -width / 2), AxisValue::num(0)}, {AxisValue::numOn(m, 0, width / 2), AxisValue::num(h)}};
        bar.style = styleFor(keys, gc >= 0 ? ctx.cellText(gc, r) : "", attrs, true);
        if (!keys.empty()) bar.opacity = 0.6;
        bar.role = ShapeRole::Bin;
        bar.standsOnBase = true;
        out.shapes.push_back(std::move(bar));
        if (labels && h != 0) {
            const double l = otherScale >= 0 ? ctx.cellNumber(otherScale, r) : h;
            if (!isMissing(l)) barLabel(AxisValue::num(m), 0, h, false, shownNumber(-1, l), false, labelLook);
        }
    }
    // binaxis=true: the X axis ticks at the bins' midpoints (endlabels=true: at their edges).
    if (upperText(ctx.word(ctx.option(s, "binaxis"))) == "TRUE")
        out.binTicksX = binTicks(sorted, width, upperText(ctx.word(ctx.option(s, "endlabels"))) == "TRUE");
    out.zeroOnY = true;
    out.xLabel = columnTitle(analysedColumn());
    out.yLabel = scale == "COUNT" ? "Count" : scale == "PROPORTION" ? "Proportion" : scale == "DENSITY" ? "Density" : "Percent";
    legendForGroups(keys, LegendEntry::FillSwatch, attrs, true, &drawn);
}

// Each category's response as a bar from the running total to the new total, the total running
// along the categories in the order of their axis (WaterfallChain). InitialBarValue= starts the
// total there with a bar of its own from 0 (at InitialBarTickValue=); a final bar from 0 to the
// total closes the chart when FinalBarTickValue= or Display=(Finalbar) asks. Display=(Connect)
// joins each bar's end to the next bar's start.
void BarPlots::waterfall() {
    const int cc = ctx.roleColumn(s, "category"), yc = ctx.roleColumn(s, "response");
    if (cc < 0 || yc < 0) return;
    out.categoryX = true;
    out.zeroOnY = true;
    out.xLabel = columnTitle(cc);
    out.yLabel = columnTitle(yc);
    auto chain = std::make_shared<WaterfallChain>();
    chain->width = std::clamp(ctx.number(s, "barwidth").value_or(0.7), 0.05, 1.0);
    const Value* attrs = ctx.option(s, "fillattrs");
    // The responses of a category are summed; categories as the rows first bring them.
    const bool labels = labelsAsked("datalabeltype", "datalabel") || labelsAsked("", "barlabel");
    std::vector<std::pair<std::string, double>> sums;
    for (const int64_t r : taken()) {
        const std::optional<std::string> category = ctx.categoryOf(cc, r);
        if (!category || ctx.cellMissing(yc, r)) continue;
        const std::string& c = *category;
        auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& e) { return e.first == c; });
        if (it == sums.end()) sums.emplace_back(c, ctx.cellNumber(yc, r));
        else it->second += ctx.cellNumber(yc, r);
    }
    const Value* display = ctx.option(s, "display");
    const std::string shown = display ? upperText(tmpl::toText(*display)) : std::string();
    auto displays = [&](const char* item) { return shown.find(item) != std::string::npos; };
    chain->filled = !display || displays("FILL");
    chain->outlined = !display || displays("OUTLINE") || !chain->filled;
    chain->connect = displays("CONNECT");
    chain->joinLook = *styleElement(ctx, "GraphReference");
    chain->labelStyle = *styleElement(ctx, "GraphDataText");
    if (labels) chain->labelLook = dataLabelLook(ctx, s);
    const StyleElement ends = groupStyle(ctx, 8);
    const auto label = [&](double v) { return labels ? shownNumber(yc, v) : std::string(); };
    if (const auto initial = ctx.number(s, "initialbarvalue"); initial && std::isfinite(*initial)) {
        const Value* tick = ctx.option(s, "initialbartickvalue");
        AxisValue at = AxisValue::wordCat(tick ? ctx.word(tick) : "Initial");
        at.pin = -1;
        chain->initial = WaterfallChain::Step{at, *initial, applyAttrs(ctx, ends, ctx.option(s, "initialbarattrs"), true),
                                              ShapeRole::WaterfallInitial, label(*initial)};
    }
    // colorGroup=: each bar in the colour of its category's group (its first row's), the
    // legend one entry a group; without it every step bar takes the plot's one look, the look
    // of its legend entry.
    const int cg = ctx.roleColumn(s, "colorgroup");
    const GroupKeys keys = groupKeys(cg, true);
    std::vector<std::pair<std::string, std::string>> groupOf;  // category, group
    if (!keys.empty())
        for (const int64_t r : taken()) {
            const std::optional<std::string> category = ctx.categoryOf(cc, r);
            if (!category || ctx.cellMissing(yc, r)) continue;
            const std::string& c = *category;
            if (std::none_of(groupOf.begin(), groupOf.end(), [&](const auto& e) { return e.first == c; }))
                groupOf.emplace_back(c, ctx.cellText(cg, r));
        }
    // ColorResponse=: each category's bar in the ramp's colour of its rows' summed colour
    // response (as its response is summed), the legend the ramp; a category whose colour
    // responses are all missing keeps its colour.
    const int rc = colourResponseColumn(ctx, s);
    std::map<std::string, double> colourSums;
    ColourRamp ramp;
    if (rc >= 0) {
        ramp = responseRamp(ctx, s, rc);
        for (const int64_t r : taken()) {
            const std::optional<std::string> category = ctx.categoryOf(cc, r);
            if (!category || ctx.cellMissing(yc, r) || ctx.cellMissing(rc, r)) continue;
            colourSums[*category] += ctx.cellNumber(rc, r);
        }
        for (const auto& [category, sum] : colourSums) ramp.add(sum);
    }
    double total = chain->initial ? chain->initial->value : 0;
    for (const auto& [c, v] : sums) {
        auto group = std::find_if(groupOf.begin(), groupOf.end(), [&key = c](const auto& e) { return e.first == key; });
        StyleElement look = group != groupOf.end() ? styleFor(keys, group->second, attrs, true)
                                                   : applyAttrs(ctx, base, attrs, true);
        if (const auto coloured = colourSums.find(c); coloured != colourSums.end())
            look.color = look.fill = ramp.at(coloured->second);
        chain->steps.push_back({ctx.categoryAt(cc, c), v, look, ShapeRole::Bar, label(v)});
        total += v;
    }
    const Value* finalTick = ctx.option(s, "finalbartickvalue");
    if (finalTick || displays("FINALBAR")) {
        AxisValue at = AxisValue::wordCat(finalTick ? ctx.word(finalTick) : "Final");
        at.pin = 1;
        chain->final = WaterfallChain::Step{at, total, applyAttrs(ctx, ends, ctx.option(s, "finalbarattrs"), true),
                                            ShapeRole::WaterfallFinal, label(total)};
    }
    // Laid out in the rows' order until the axis gives its own.
    std::vector<std::size_t> asCome(chain->steps.size());
    for (std::size_t i = 0; i < asCome.size(); ++i) asCome[i] = i;
    std::vector<Shape> made = chain->shapes(asCome);
    chain->first = out.shapes.size();
    chain->count = made.size();
    out.shapes.insert(out.shapes.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    out.chain = std::move(chain);
    if (rc >= 0) {
        if (ramp.any) out.legend.push_back(ramp.legend());
    } else if (!keys.empty()) {
        legendForGroups(keys, LegendEntry::FillSwatch, attrs, true);
    } else {
        out.legend.push_back({LegendEntry::FillSwatch, legendLabel(), applyAttrs(ctx, base, attrs, true)});
    }
}

}  // namespace minihost::output::draw::plots

namespace minihost::output::draw {

std::vector<Shape> WaterfallChain::shapes(const std::vector<std::size_t>& order) const {
    std::vector<Shape> out;
    const auto along = [](AxisValue at, double offset) {
        at.number = offset;
        return at;
    };
    const auto bar = [&](const Step& step, double from, double to) {
        Shape b;
        b.kind = Shape::Rect;
        b.points = {{along(step.at, -width / 2), AxisValue::num(from)}, {along(step.at, width / 2), AxisValue::num(to)}};
        b.style = step.look;
        b.filled = filled;
        b.outlined = outlined;
        b.role = step.role;
        b.standsOnBase = true;
        out.push_back(std::move(b));
        if (step.label.empty()) return;
        out.push_back(plots::barLabelShape(along(step.at, 0), from, to, false, step.label, false, labelStyle, labelLook));
    };
    // Display=(Connect): a line at the running total from the end of one bar to the next.
    const Step* previous = nullptr;
    const auto join = [&](const Step& step, double total) {
        if (connect && previous) {
            Shape l;
            l.kind = Shape::Line;
            l.points = {{along(previous->at, width / 2), AxisValue::num(total)}, {along(step.at, -width / 2), AxisValue::num(total)}};
            l.style = joinLook;
            l.role = ShapeRole::WaterfallConnect;
            out.push_back(std::move(l));
        }
        previous = &step;
    };
    double total = 0;
    if (initial) {
        bar(*initial, 0, initial->value);
        total = initial->value;
        previous = &*initial;
    }
    for (std::size_t i : order) {
        if (i >= steps.size()) continue;
        const Step& step = steps[i];
        join(step, total);
        bar(step, total, total + step.value);
        total += step.value;
    }
    if (final) {
        join(*final, total);
        bar(*final, 0, total);
    }
    return out;
}

}  // namespace minihost::output::draw
