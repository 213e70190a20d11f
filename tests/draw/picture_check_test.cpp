// The picture check (minihost/output/draw/check/picture_check.h): for each invariant, a right figure
// passes it and a figure made wrong on purpose fails it by that invariant's name; programs drawn
// end to end pass every invariant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/check/picture_check.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace draw = minihost::output::draw;
using Audit = draw::FigureAudit;

// A right figure built by hand: a plot area at (100, 50) 400 x 300, a numeric X axis (0 .. 10)
// and a Y axis (0 .. 100, or categories A, B, C) with their tick texts, one plot of a bar and a
// marker of each of two groups (red, blue) and a legend naming it with both groups.
struct Built {
    // The figure holds two accounts of one picture: `ops`, what is drawn, and `audit`, what the
    // plots, axes and legends meant to draw. Half-open ranges [from, to) of op indices tie the two
    // together. A case below goes wrong by changing one side or both, so a new helper has to keep
    // those ranges in step with the ops it adds.
    draw::Figure f;
    // Refers into the vector of plots, so a push_back to `audit.plots` ends its validity; call it
    // again after a helper has added a plot.
    Audit::Plot& plot() { return f.audit.plots[0]; }
};

// Feeds the scale its values and categories first and then fits it to the pixels `from` .. `to`.
// `from` may be the larger: the Y axis passes 350 and 50, as pixel rows count downwards while
// values grow upwards.
draw::Scale fitted(draw::AxisType type, const std::vector<double>& values, const std::vector<std::string>& categories,
                   double from, double to) {
    draw::Scale s;
    for (double v : values) s.addNumber(v);
    for (const std::string& c : categories) s.addCategory(c);
    s.fit(type, from, to, std::nullopt, std::nullopt);
    return s;
}

// Writes one text op for each tick, in tick order, and records their range. Cases rely on this: op
// `ops.from + i` is the text of tick i. X texts stand 20 pixels below the plot area (350 + 20 =
// 370), Y texts 20 pixels left of it (100 - 20 = 80).
void drawAxis(draw::Figure& f, Audit::Axis& a) {
    a.ops.from = f.ops.size();
    f.part = "axis " + a.name;
    for (const draw::Tick& t : a.scale.ticks()) {
        draw::TextStyle st;
        st.size = 8;
        if (a.name == "x") f.text(t.position, 370, t.text, st);
        else f.text(80, t.position, t.text, st);
    }
    a.ops.to = f.ops.size();
}

// The cases reach into this figure by index, so its order is a contract: axis 0 is X and axis 1 is
// Y; mark 0 is the red segment, mark 1 the blue one stacked on it, mark 2 the marker, and mark 3
// the marker of C, there with categories only. The legend is drawn last, and one case depends on
// its ops ending the list.
Built rightFigure(bool categoriesOnX = false) {
    Built b;
    draw::Figure& f = b.f;
    f.width = 640;
    f.height = 480;
    // Position and size, then the edges they give: 100 + 400 = 500 and 50 + 300 = 350. The op
    // range stays empty here and is set once the whole figure is drawn.
    f.audit.areas.push_back({100, 50, 400, 300, 100, 50, 500, 350, {0, 0}});
    Audit::Axis x;
    x.name = "x";
    x.used = true;
    if (categoriesOnX) {
        x.kind = Audit::AxisKind::Discrete;
        x.scale = fitted(draw::AxisType::Discrete, {}, {"A", "B", "C"}, 100, 500);
    } else {
        x.scale = fitted(draw::AxisType::Linear, {0, 10}, {}, 100, 500);
    }
    Audit::Axis y;
    y.name = "y";
    y.used = true;
    y.scale = fitted(draw::AxisType::Linear, {0, 100}, {}, 350, 50);
    drawAxis(f, x);
    drawAxis(f, y);
    // Copied only after both are drawn, so that the copies carry their op ranges. From here on the
    // figure's own axes are the ones to read or change; the locals no longer matter.
    f.audit.axes = {x, y};
    Audit::Plot p;
    p.statement = "BARCHART";
    // The legend names its plots by this offset, not by their index, so each plot added to the
    // figure takes an offset of its own.
    p.offset = 7;
    p.xAxis = 0;
    p.yAxis = 1;
    p.ops.from = f.ops.size();
    f.part = "plot BARCHART";
    // The line colour and the fill differ on purpose: the bars are painted in the fill, while the
    // marker's audit records the line colour. A case that gives a bar a foreign look has to change
    // both.
    const draw::StyleElement red = [] {
        draw::StyleElement s;
        s.color = 0xAA0000;
        s.fill = 0xFF0000;
        return s;
    }();
    const draw::StyleElement blue = [] {
        draw::StyleElement s;
        s.color = 0x0000AA;
        s.fill = 0x0000FF;
        return s;
    }();
    // Two stacked segments of one bar (0..40, 40..70) at X = 2 (or category A), and a marker.
    const auto bar = [&](double lo, double hi, const draw::StyleElement& st) {
        // The bar reaches 0.4 to either side of its middle: 2 - 0.4 = 1.6 to 2 + 0.4 = 2.4 on the
        // numeric axis, or the same offsets about the middle of category A.
        const draw::AxisValue c0 = categoriesOnX ? draw::AxisValue::cat("A", -0.4) : draw::AxisValue::num(1.6);
        const draw::AxisValue c1 = categoriesOnX ? draw::AxisValue::cat("A", 0.4) : draw::AxisValue::num(2.4);
        const double left = *f.audit.axes[0].scale.map(c0), right = *f.audit.axes[0].scale.map(c1);
        // The upper value gives the top: it maps to the smaller pixel row, which keeps the height
        // `bottom - top` positive.
        const double top = *f.audit.axes[1].scale.mapNumber(hi), bottom = *f.audit.axes[1].scale.mapNumber(lo);
        Audit::Mark m;
        m.kind = static_cast<int>(draw::Shape::Rect);
        m.role = draw::ShapeRole::Bar;
        // Opposite corners in axis values: point 0 holds the left side and the lower value, point
        // 1 the right side and the upper value. The stacking cases move a segment's ends through
        // these two, without touching the rectangle drawn.
        m.points = {{c0, draw::AxisValue::num(lo)}, {c1, draw::AxisValue::num(hi)}};
        m.colour = st.color;
        m.fill = st.fill;
        m.standsOnBase = true;
        // The range spans exactly the one rectangle, so `ops.from` is the index of the op that
        // draws this mark; cases use it to shift the drawn shape away from its recorded values.
        m.ops.from = f.ops.size();
        f.rect(left, top, right - left, bottom - top, draw::Paint::filled(st.fill));
        m.ops.to = f.ops.size();
        p.marks.push_back(m);
    };
    bar(0, 40, red);
    bar(40, 70, blue);
    Audit::Mark dot;
    dot.kind = static_cast<int>(draw::Shape::Marker);
    // The marker stands apart from the bar, at X = 6 or category B, and at Y = 50.
    const draw::AxisValue mx = categoriesOnX ? draw::AxisValue::cat("B") : draw::AxisValue::num(6);
    dot.points = {{mx, draw::AxisValue::num(50)}};
    dot.colour = blue.color;
    dot.ops.from = f.ops.size();
    f.marker(*f.audit.axes[0].scale.map(mx), *f.audit.axes[1].scale.mapNumber(50), blue, 0, true, 1);
    dot.ops.to = f.ops.size();
    p.marks.push_back(dot);
    if (categoriesOnX) {  // category C holds data too
        // Starts from the marker of B and replaces its place and its op range. Without this mark
        // category C would stand on the axis with no data, which is the very fault one of the
        // cases makes by removing it.
        Audit::Mark c = dot;
        c.points = {{draw::AxisValue::cat("C"), draw::AxisValue::num(20)}};
        c.ops.from = f.ops.size();
        f.marker(*f.audit.axes[0].scale.map(draw::AxisValue::cat("C")), *f.audit.axes[1].scale.mapNumber(20), blue, 0, true, 1);
        c.ops.to = f.ops.size();
        p.marks.push_back(c);
    }
    p.ops.to = f.ops.size();
    // Kept equal to the number of marks; a case that removes a mark sets it again.
    p.shapes = p.marks.size();
    p.legend = {{static_cast<int>(draw::LegendEntry::FillSwatch), "red", red, std::nullopt},
                {static_cast<int>(draw::LegendEntry::FillSwatch), "blue", blue, std::nullopt}};
    f.audit.plots.push_back(p);
    Audit::Legend L;
    L.ops.from = f.ops.size();
    f.part = "legend";
    draw::TextStyle st;
    st.size = 9;
    f.rect(110, 440, 10, 10, draw::Paint::filled(red.fill));
    f.text(130, 448, "red", st);
    f.rect(210, 440, 10, 10, draw::Paint::filled(blue.fill));
    f.text(230, 448, "blue", st);
    L.ops.to = f.ops.size();
    // A copy of the plot's entries, so the same look is held in two places. The case that changes
    // an entry's fill changes both, which leaves the marks as the only thing the entry disagrees
    // with.
    L.entries = p.legend;
    L.plots = {p.offset};
    f.audit.legends.push_back(L);
    // Set last, when the number of ops is final. Helpers that draw more afterwards leave this
    // range as it is.
    f.audit.areas[0].ops = {0, f.ops.size()};
    return b;
}

// A fit drawn through `points` over data whose X run 1 .. 9 and Y over `dataY`.
void addCurve(Built& b, const std::vector<draw::Point>& points, std::pair<double, double> dataY) {
    // `points` are pixels, `dataY` is in axis values. On an axis of 0 to 100 over the rows 350 to
    // 50, a row y reads as (350 - y) / 3: the path from 60 to 340 thus runs from about 97 to 3,
    // far outside data of 40 to 45.
    Audit::Plot fit;
    fit.statement = "REGRESSIONPLOT";
    fit.offset = 9;
    fit.xAxis = 0;
    fit.yAxis = 1;
    fit.curve = true;
    fit.dataX = {{1, 9}};
    fit.dataY = dataY;
    b.f.part = "plot REGRESSIONPLOT";
    fit.ops.from = b.f.ops.size();
    b.f.path(points, draw::Paint::stroked(0));
    fit.ops.to = b.f.ops.size();
    b.f.audit.plots.push_back(fit);
}

// The X axis made one of bins a unit wide about `values` (their edges the reach of the marks),
// with the tick text of `shown` drawn and no other.
void binAxis(Built& b, const std::vector<double>& values, double shown) {
    // Each value adds both edges of its bin, so the scale spans more than the values themselves: 5
    // and 6 reach from 4.5 to 6.5.
    draw::Scale s;
    for (double v : values) {
        s.add(draw::AxisValue::numOn(v, 0, -0.5));
        s.add(draw::AxisValue::numOn(v, 0, 0.5));
    }
    s.fit(draw::AxisType::Linear, 100, 500, std::nullopt, std::nullopt);
    Audit::Axis& x = b.f.audit.axes[0];
    x.scale = s;
    std::string text;
    for (const draw::Tick& t : s.ticks())
        if (std::fabs(t.value - shown) < 1e-9) text = t.text;
    // An empty text means that the new scale has no tick at `shown`; going on would blank the
    // whole axis and test something else. The assertion leaves this helper only, not the calling
    // test, and it needs the helper to return void.
    ASSERT_FALSE(text.empty());
    // Blanks the other texts instead of erasing their ops, as erasing would shift the indices that
    // the marks, plots and legend recorded. The first op takes the wanted text and keeps its old
    // position.
    for (std::size_t k = x.ops.from; k < x.ops.to; ++k) b.f.ops[k].text = k == x.ops.from ? text : "";
}

// A series plot (offset 13) named by the legend, giving it no entry, drawn as a line through
// `points` with a label at its first point.
void addUnlistedSeries(Built& b, const std::vector<draw::Point>& points) {
    Audit::Plot series;
    series.statement = "SERIESPLOT";
    series.offset = 13;
    series.xAxis = 0;
    series.yAxis = 1;
    b.f.part = "plot SERIESPLOT";
    series.ops.from = b.f.ops.size();
    b.f.path(points, draw::Paint::stroked(0x2A5CAA));
    // The label starts 4 pixels right of the first point, so `points` must not be empty. With a
    // single point the path has no length and the label is all that shows, which is what sets the
    // passing use of this helper apart from the failing one.
    b.f.text(points.front().x + 4, points.front().y, "G1", draw::TextStyle{});
    series.ops.to = b.f.ops.size();
    b.f.audit.plots.push_back(series);
    // The legend names the plot and also lists it among the names that gave no entry; its entries
    // stay as they were.
    b.f.audit.legends[0].plots.push_back(13);
    b.f.audit.legends[0].emptyNames.push_back({13, "SERIESPLOT"});
}

// The X axis made a time-of-day axis (TOD5.) with ticks at `values` written as `texts`.
void timeOfDayAxis(Built& b, const std::vector<double>& values, const std::vector<std::string>& texts) {
    Audit::Axis& x = b.f.audit.axes[0];
    x.kind = Audit::AxisKind::Time;
    draw::Scale s;
    for (double v : values) s.addNumber(v);
    draw::ValueFormat tod;
    tod.name = "TOD";
    tod.width = 5;
    s.setFormat(tod);
    std::vector<std::string> keys;
    // Keys and texts pair up by index, so `values` and `texts` need the same length and order. The
    // key of a number is its `keyText`, while a category is keyed by its own name.
    for (double v : values) keys.push_back(draw::keyText(v));
    // Ticks and their texts are set before the fit, the order kept wherever a scale is changed
    // here.
    s.setTickValues(values);
    s.setTickDisplay(keys, texts);
    s.fit(draw::AxisType::Linear, 100, 500, std::nullopt, std::nullopt);
    x.scale = s;
    // The new texts go to the end of the op list and the axis's range moves to them. The old texts
    // are blanked in place, so that the op indices recorded elsewhere still hold.
    const std::size_t from = b.f.ops.size();
    b.f.part = "axis x";
    for (const draw::Tick& t : x.scale.ticks()) b.f.text(t.position, 370, t.text, draw::TextStyle{});
    for (std::size_t k = x.ops.from; k < x.ops.to; ++k) b.f.ops[k].text = "";
    x.ops = {from, b.f.ops.size()};
}

// A filled rectangle drawn last, as part `part`, in `alpha`.
void addFill(Built& b, const std::string& part, double x, double y, double w, double h, double alpha = 1) {
    // The op joins no range of the audit, so the fill is known by its part name and its place in
    // the drawing order alone. The part stays set for whatever is drawn next.
    b.f.part = part;
    b.f.rect(x, y, w, h, draw::Paint::filled(0xE6E9EE, alpha));
}

// A text drawn last, turned by `rotate` degrees and ending at (x, y), as an axis turns its
// tick texts.
void addTurnedText(Built& b, const std::string& text, double x, double y, double rotate) {
    // Drawn under the axis's part name but outside the axis's recorded op range, so it does not
    // count among the tick texts that `ops` spans.
    b.f.part = "axis x";
    draw::TextStyle st;
    st.size = 8;
    st.rotate = rotate;
    st.anchor = draw::Anchor::End;
    b.f.text(x, y, text, st);
}

// A second bar chart in the first plot's area, drawn after it: a bar over (x, y) w x h.
void addLaterBars(Built& b, double x, double y, double w, double h) {
    // Records a range of ops but no marks, and no legend names it. What matters is that the bar
    // belongs to another plot than the label it covers, and is drawn after it.
    Audit::Plot later;
    later.statement = "BARCHART";
    later.offset = 21;
    later.xAxis = 0;
    later.yAxis = 1;
    b.f.part = "plot BARCHART";
    later.ops.from = b.f.ops.size();
    b.f.rect(x, y, w, h, draw::Paint::filled(0xFF0000));
    later.ops.to = b.f.ops.size();
    b.f.audit.plots.push_back(later);
}

// A bar chart of its own in the plot area (offset 17, named by no legend) drawing a data label
// centred on (x, y); its index among the plots.
std::size_t addDataLabel(Built& b, const std::string& text, double x, double y) {
    Audit::Plot labelled;
    labelled.statement = "BARCHART";
    labelled.offset = 17;
    labelled.xAxis = 0;
    labelled.yAxis = 1;
    draw::TextStyle st;
    st.size = 8;
    b.f.part = "plot BARCHART";
    labelled.ops.from = b.f.ops.size();
    b.f.text(x, y, text, st);
    labelled.ops.to = b.f.ops.size();
    b.f.audit.plots.push_back(labelled);
    // An index rather than a reference, since a reference would not outlive the next plot added. A
    // caller can use it to extend the plot's op range over more ops, making them part of the same
    // plot.
    return b.f.audit.plots.size() - 1;
}

// Gives one name per fault, so an invariant broken twice appears twice; callers look for a name or
// count it instead of comparing the whole list.
std::vector<std::string> invariantsFailed(const draw::Figure& f) {
    std::vector<std::string> names;
    for (const draw::PictureFault& p : draw::pictureFaults(f)) names.push_back(p.invariant);
    return names;
}

// Runs the check again and puts one fault on each line, for the message of a failed expectation.
std::string describe(const draw::Figure& f) {
    std::string s;
    for (const draw::PictureFault& p : draw::pictureFaults(f)) s += p.text() + "\n";
    return s;
}

// The ground the other cases stand on: if an unspoiled figure already had a fault, a spoiled one
// could fail for a reason that is not its own.
TEST(PictureCheck, RightFiguresPass) {
    for (const bool categories : {false, true}) {
        Built b = rightFigure(categories);
        EXPECT_TRUE(draw::pictureFaults(b.f).empty()) << describe(b.f);
    }
}

// A bar of a look the legend does not show fails the figure where it is drawn, and passes where
// it draws nothing (a value a log axis cannot show leaves it out, though its plot made it).
TEST(PictureCheck, BarsThatDrawNothingNeedNoEntry) {
    struct Case {
        const char* bar;
        bool drawn;
    };
    const Case cases[] = {{"drawn", true}, {"drawing nothing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        Built b = rightFigure(false);
        draw::FigureAudit::Mark& bar = b.plot().marks[0];
        ASSERT_EQ(bar.role, draw::ShapeRole::Bar);
        // Green is neither of the legend's looks, red and blue, so this bar has no entry to answer
        // for it.
        bar.fill = 0x00FF00;
        bar.colour = 0x00AA00;
        // An empty range says that the mark drew nothing. The rectangle's op stays in the figure,
        // now claimed by no mark.
        if (!c.drawn) bar.ops.to = bar.ops.from;
        const std::vector<std::string> names = invariantsFailed(b.f);
        EXPECT_EQ(std::count(names.begin(), names.end(), "legend-look") > 0, c.drawn) << describe(b.f);
    }
}

// Each invariant against a figure made wrong on purpose in one way.
TEST(PictureCheck, EachInvariantCatchesItsFault) {
    // `spoil` changes a fresh figure, built with categories on X where `categories` is set. The
    // named invariant has to be among those that fail; others may fail with it, as one change can
    // break several.
    struct Case {
        const char* invariant;
        const char* wrong;
        bool categories;
        std::function<void(Built&)> spoil;
    };
    const Case cases[] = {
        {"non-finite", "a marker at NaN", false,
         [](Built& b) { b.f.ops[b.plot().marks[2].ops.from].points[0].x = std::nan(""); }},
        {"mark-outside", "a marker below the plot area", false,
         [](Built& b) { b.f.ops[b.plot().marks[2].ops.from].points[0].y = 420; }},
        {"mark-outside", "a bar reaching past the right edge", false,
         [](Built& b) { b.f.ops[b.plot().marks[0].ops.from].points[1].x = 500; }},
        {"axis-ticks", "an X axis with one tick text drawn", false,
         [](Built& b) {
             for (std::size_t k = b.f.audit.axes[0].ops.from + 1; k < b.f.audit.axes[0].ops.to; ++k) b.f.ops[k].text = "";
         }},
        {"axis-ticks", "an X axis whose tick texts are drawn split onto lines, only the first line of each", true,
         [](Built& b) {
             // The scale holds the full texts while each op gets the first line alone, so the rest
             // of every text is nowhere on the axis. The passing counterpart below draws all the
             // lines.
             draw::Scale& s = b.f.audit.axes[0].scale;
             s.setTickDisplay({"A", "B", "C"}, {"Monday, April 15", "Tuesday, May 23", "Friday, June 2"});
             s.fit(draw::AxisType::Discrete, 100, 500, std::nullopt, std::nullopt);
             const char* firsts[] = {"Monday,", "Tuesday,", "Friday,"};
             for (std::size_t k = b.f.audit.axes[0].ops.from, i = 0; k < b.f.audit.axes[0].ops.to && i < 3; ++k, ++i)
                 b.f.ops[k].text = firsts[i];
         }},
        {"axis-label", "a time-of-day axis writing one time for two values less than a day apart", false,
         [](Built& b) { timeOfDayAxis(b, {0, 3600 * 6, 3600 * 12}, {"00:00", "00:00", "12:00"}); }},
        {"axis-ticks", "a Y axis whose texts all start alike with one of them drawn", false,
         [](Built& b) {
             // Copied before the scale is given new texts: the loop at the end finds the drawn op
             // by the old text, which the refitted scale no longer holds. A tick written 40
             // becomes 2040, so all the texts share their first two characters.
             const draw::Tick first = b.f.audit.axes[1].scale.ticks().front();
             draw::Scale& s = b.f.audit.axes[1].scale;
             std::vector<std::string> keys, texts;
             for (const draw::Tick& t : s.ticks()) keys.push_back(draw::keyText(t.value)), texts.push_back("20" + t.text);
             s.setTickDisplay(keys, texts);
             s.fit(draw::AxisType::Linear, 350, 50, std::nullopt, std::nullopt);
             for (std::size_t k = b.f.audit.axes[1].ops.from; k < b.f.audit.axes[1].ops.to; ++k)
                 b.f.ops[k].text = b.f.ops[k].text == first.text ? "20" + first.text : "";
         }},
        {"axis-ticks", "an axis over the bins of two values with one tick text drawn", false,
         [](Built& b) { binAxis(b, {5, 6}, 5); }},
        {"axis-order", "a reversed axis drawn the usual way", false, [](Built& b) { b.f.audit.axes[0].reversed = true; }},
        {"axis-label", "a tick text that reads as another number", false,
         [](Built& b) {
             // A copy, since the old text of the second tick is still needed after the refit to
             // find its op. Adding a zero makes a text such as 20 read as 200 while the tick keeps
             // its value and place. The scale and the drawn op change together, so the two agree
             // on the wrong text.
             std::vector<draw::Tick> ticks = b.f.audit.axes[1].scale.ticks();
             draw::Scale& s = b.f.audit.axes[1].scale;
             std::vector<std::string> keys, texts;
             for (const draw::Tick& t : ticks) keys.push_back(draw::keyText(t.value)), texts.push_back(t.text);
             texts[1] = texts[1] + "0";
             s.setTickDisplay(keys, texts);
             s.fit(draw::AxisType::Linear, 350, 50, std::nullopt, std::nullopt);
             for (std::size_t k = b.f.audit.axes[1].ops.from; k < b.f.audit.axes[1].ops.to; ++k)
                 if (b.f.ops[k].text == ticks[1].text) b.f.ops[k].text = texts[1];
         }},
        {"axis-label", "overflow stars", false,
         [](Built& b) {
             draw::Scale& s = b.f.audit.axes[1].scale;
             s.setTickDisplay({"0"}, {"****"});
             s.fit(draw::AxisType::Linear, 350, 50, std::nullopt, std::nullopt);
         }},
        {"category-axis", "a category without data", true,
         [](Built& b) { b.plot().marks.pop_back(); b.plot().shapes = b.plot().marks.size(); }},
        {"category-slot", "a marker of B drawn in C's slot", true,
         [](Built& b) { b.f.ops[b.plot().marks[2].ops.from].points[0].x = *b.f.audit.axes[0].scale.map(draw::AxisValue::cat("C")); }},
        {"category-slot", "a bar of a category the axis does not show", true,
         [](Built& b) {
             // Both corners are renamed, or the bar would begin in one category and end in
             // another.
             for (auto& pt : b.plot().marks[0].points) pt.first.text = "Z";
         }},
        {"stack-overlap", "a negative segment stacked on the positive one", false,
         [](Built& b) { b.plot().marks[1].points[1].second.number = 20; }},
        {"stack-overlap", "two segments over one another", false,
         [](Built& b) { b.plot().marks[1].points[0].second.number = 30; }},
        {"stack-overlap", "rows standing over one another, one lifted off the base", false,
         [](Built& b) {
             // Overlaid rows may cover one another only when each starts at the base. Here the
             // second spans 30 to 70 over the first's 0 to 40; the passing counterpart starts it
             // at 0.
             b.plot().rowsOverlaid = true;
             b.plot().marks[1].points[0].second.number = 30;
         }},
        {"legend-look", "a legend entry no mark is drawn in", false,
         [](Built& b) { b.f.audit.legends[0].entries[0].style.fill = 0x00FF00; b.plot().legend[0].style.fill = 0x00FF00; }},
        {"legend-look", "bars of a look the legend does not show", false,
         [](Built& b) { b.plot().marks[0].fill = 0x00FF00; b.plot().marks[0].colour = 0x00AA00; }},
        {"legend-entry", "a legend naming a drawn statement that gives no entry", false,
         [](Built& b) { b.f.audit.legends[0].emptyNames.push_back({7, "REFERENCELINE"}); }},
        {"text-overlap", "two legend texts over one another", false,
         [](Built& b) {
             // Moves the text from 230 to 132, two pixels from where "red" is placed on the same
             // line.
             for (draw::FigureOp& op : b.f.ops)
                 if (op.text == "blue") op.points[0].x = 132;
         }},
        {"text-cut", "a legend text past the image's edge", false,
         [](Built& b) {
             for (draw::FigureOp& op : b.f.ops)
                 if (op.text == "blue") op.points[0].x = 636;
         }},
        {"number-cut", "a tick value cut short", false,
         [](Built& b) { b.f.ops[b.f.audit.axes[1].ops.from + 1].text = "2\xE2\x80\xA6"; }},
        {"curve-envelope", "a fit rising far above its data", false,
         [](Built& b) {
             // By (350 - y) / 3 the path climbs from 50 to 250, against data that ends at 45.
             addCurve(b, {{150, 200}, {300, -400}}, {40, 45});
         }},
        {"curve-envelope", "a fit on many points swinging past their range inside the plot area", false,
         [](Built& b) { addCurve(b, {{150, 60}, {300, 340}}, {40, 45}); }},
        {"attr-map", "a value of the map drawn in the default look", false,
         [](Built& b) { b.plot().mapped.push_back({"A & B", true, 0xFF0000, 0x445694, "marker"}); }},
        {"legend-entry", "a legend naming a plot that draws a line, yet gives it no entry", false,
         [](Built& b) { addUnlistedSeries(b, {{200, 200}, {300, 150}}); }},
        {"text-covered", "a header strip drawn over the far end of a tick text turned by 45 degrees", false,
         [](Built& b) {
             addTurnedText(b, "JAN2023", 600, 360, -45);
             addFill(b, "header", 380, 378, 210, 14);
         }},
        {"text-covered", "a legend background drawn over a whole tick text", false,
         [](Built& b) {
             // Refers into the op list, which `addFill` grows. Its position is read while the
             // arguments are formed, before the call; using `tick` after the call would not be
             // valid.
             const draw::FigureOp& tick = b.f.ops[b.f.audit.axes[0].ops.from];
             addFill(b, "legend", tick.points[0].x - 20, 360, 40, 20);
         }},
        {"text-covered", "a bar of a plot drawn over a data label of its own", false,
         [](Built& b) {
             const std::size_t p = addDataLabel(b, "1234", 250, 200);
             b.f.part = "plot BARCHART";
             b.f.rect(245, 150, 20, 200, draw::Paint::filled(0xFF0000));
             // Extends the plot's range over the bar just drawn, which makes label and bar one
             // plot's work. The same bar drawn by a later plot passes, as a case further down
             // shows.
             b.f.audit.plots[p].ops.to = b.f.ops.size();
         }},
        {"text-covered", "an opaque polygon drawn over a legend text", false,
         [](Built& b) {
             b.f.part = "plot POLYGONPLOT";
             // At the row of the legend texts, 448, the triangle spans about 118 to 162, over the
             // text "red" placed at 130.
             b.f.polygon({{100, 470}, {140, 420}, {180, 470}}, draw::Paint::filled(0x00FF00));
         }},
    };
    for (const Case& c : cases) {
        Built b = rightFigure(c.categories);
        c.spoil(b);
        const std::vector<std::string> failed = invariantsFailed(b.f);
        EXPECT_NE(std::find(failed.begin(), failed.end(), c.invariant), failed.end())
            << c.wrong << ": expected " << c.invariant << ", got:\n" << describe(b.f);
    }
}

// Where the right look passes: a curve within its data's envelope, a map's value in its look.
TEST(PictureCheck, RightCasesOfTheHarderInvariantsPass) {
    struct Case {
        const char* right;
        std::function<void(Built&)> set;
    };
    const Case cases[] = {
        {"a fit through a few far-apart points swinging past their range", [](Built& b) {
             // The same path and data as in the failing case of a fit on many points; `fewPoints`
             // alone turns it into a right one.
             addCurve(b, {{150, 60}, {300, 340}}, {40, 45});
             b.f.audit.plots.back().fewPoints = true;
         }},
        {"a category without data in this cell that another cell sharing the axis holds", [](Built& b) {
             b = rightFigure(true);
             // Copied before it is removed, as the second cell takes over the mark of C. The first
             // cell then has no data in C, and the category is justified only by the other plot on
             // the shared axis.
             Audit::Mark c = b.plot().marks.back();
             b.plot().marks.pop_back();
             b.plot().shapes = b.plot().marks.size();
             b.f.audit.axes[0].shared = true;
             Audit::Axis other = b.f.audit.axes[0];
             other.ops = {0, 0};
             other.valuesShown = false;  // the page shows its texts along the first cell only
             b.f.audit.axes.push_back(other);
             Audit::Plot cell;
             cell.statement = "SCATTERPLOT";
             cell.offset = 11;
             // Index 2 is the copy of the X axis just added; the Y axis is the first cell's own.
             cell.xAxis = 2;
             cell.yAxis = 1;
             c.ops = {0, 0};
             cell.marks = {c};
             cell.shapes = 1;
             b.f.audit.plots.push_back(cell);
         }},
        {"tick texts too wide for their place split at their blanks onto lines, each line a text", [](Built& b) {
             // The figure is replaced before any reference into it is taken; `x` would not survive
             // the assignment.
             b = rightFigure(true);
             Audit::Axis& x = b.f.audit.axes[0];
             x.scale.setTickDisplay({"A", "B", "C"}, {"Monday, April 15", "Tuesday,  May 23", "Friday, June 2"});
             x.scale.fit(draw::AxisType::Discrete, 100, 500, std::nullopt, std::nullopt);
             const std::vector<std::vector<std::string>> lines = {{"Monday,", "April", "15"}, {"Tuesday,", "May", "23"}, {"Friday,", "June", "2"}};
             const std::size_t from = b.f.ops.size();
             b.f.part = "axis x";
             for (std::size_t i = 0; i < lines.size(); ++i)
                 for (std::size_t k = 0; k < lines[i].size(); ++k)
                     b.f.text(x.scale.ticks()[i].position, 370 + 10 * static_cast<double>(k), lines[i][k], draw::TextStyle{});
             // The texts drawn whole before are left out: the axis's ops are its split lines.
             for (std::size_t k = x.ops.from; k < x.ops.to; ++k) b.f.ops[k].text = "";
             x.ops = {from, b.f.ops.size()};
         }},
        {"a time-of-day axis over more than a day, writing its times again each day",
         [](Built& b) { timeOfDayAxis(b, {0, 43200, 86400}, {"00:00", "12:00", "00:00"}); }},
        {"a legend naming a text plot without groups, which gives no entry", [](Built& b) {
             Audit::Plot text;
             text.statement = "TEXTPLOT";
             text.offset = 12;
             text.xAxis = 0;
             text.yAxis = 1;
             b.f.part = "plot TEXTPLOT";
             text.ops.from = b.f.ops.size();
             b.f.text(300, 200, "note", draw::TextStyle{});
             text.ops.to = b.f.ops.size();
             b.f.audit.plots.push_back(text);
             b.f.audit.legends[0].plots.push_back(12);
             b.f.audit.legends[0].emptyNames.push_back({12, "TEXTPLOT"});
         }},
        // A line through one point shows nothing: only its label is drawn, which stands for no
        // look a legend entry could show.
        {"a legend naming a plot that draws only a label beside a line of one point, which gives no entry",
         [](Built& b) { addUnlistedSeries(b, {{200, 200}}); }},
        {"a fit within its data's range", [](Built& b) {
             addCurve(b, {{150, 300}, {450, 100}}, {10, 90});
         }},
        {"a map's value in its look", [](Built& b) { b.plot().mapped.push_back({"A & B", true, 0xFF0000, 0xFF0000, "marker"}); }},
        {"a bar past the edge of an axis showing a fixed range", [](Built& b) {
             // The same overlong bar as in the failing mark-outside case. The fixed range is the
             // one difference: there a bar may reach past the edge.
             b.f.audit.axes[0].viewGiven = true;
             b.f.ops[b.plot().marks[0].ops.from].points[1].x = 500;
         }},
        {"a single bin about one value, its axis reading by that value's one tick", [](Built& b) { binAxis(b, {5}, 5); }},
        {"rows of a category standing over one another, each from the base", [](Built& b) {
             b.plot().rowsOverlaid = true;
             b.plot().marks[1].points[0].second.number = 0;
         }},
        {"negative and positive segments stacked from the base", [](Built& b) {
             // The second segment now runs from 0 down to -30 and the first from 0 up to 40, so
             // they meet at the base without sharing any values.
             b.plot().marks[1].points[0].second.number = 0;
             b.plot().marks[1].points[1].second.number = -30;
         }},
        {"a translucent fill over a tick text: the text shows through", [](Built& b) {
             const draw::FigureOp& tick = b.f.ops[b.f.audit.axes[0].ops.from];
             addFill(b, "legend", tick.points[0].x - 20, 360, 40, 20, 0.5);
         }},
        {"a legend's background drawn before its texts", [](Built& b) {
             b.f.part = "legend";
             b.f.rect(100, 430, 200, 30, draw::Paint::filled(0xFFFFFF));
             // Moves the background, drawn last, to the front of the legend's ops, so that the
             // texts come after it. This works because the legend's ops end the list; with other
             // ops behind them, the range set next would take those in too.
             std::rotate(b.f.ops.begin() + static_cast<std::ptrdiff_t>(b.f.audit.legends[0].ops.from), b.f.ops.end() - 1, b.f.ops.end());
             b.f.audit.legends[0].ops.to = b.f.ops.size();
         }},
        {"a bar clipped to its plot area whose rectangle reaches over a tick text outside it", [](Built& b) {
             // The bar covers the rows 300 to 400 and so reaches the tick texts at 370, but the
             // clip stops at 350. The end of the clip is added by hand as an op of its own.
             b.f.clip(100, 50, 400, 300);
             addFill(b, "plot BARCHART", 200, 300, 30, 100);
             b.f.ops.push_back({});
             b.f.ops.back().kind = draw::FigureOp::ClipEnd;
         }},
        {"a bar of a later plot of the area over a data label of an earlier one", [](Built& b) {
             addDataLabel(b, "1234", 250, 200);
             addLaterBars(b, 245, 150, 20, 200);
         }},
        {"a header strip grazing the bottom of a tick text's box", [](Built& b) {
             const draw::FigureOp& tick = b.f.ops[b.f.audit.axes[0].ops.from];
             // For a text at row 370 in size 8 the strip begins at 370 + 1.76 - 0.8 = 370.96,
             // which overlaps the box by 0.8 pixels: a touch that has to be tolerated.
             addFill(b, "header", tick.points[0].x - 20, tick.points[0].y + 0.22 * 8 - 0.8, 40, 14);
         }},
        {"a strip beside the end of a turned text, inside the box around it but clear of the text", [](Built& b) {
             // The text runs from (600, 360) down to the left; the strip stands above its far
             // end, where the box around the turned text reaches and the text does not.
             addTurnedText(b, "JAN2023", 600, 360, -45);
             // The strip covers 568 to 580 across and 352 to 364 down. At 580 the line of the
             // text, falling by 45 degrees from (600, 360), is already at row 380.
             addFill(b, "header", 568, 352, 12, 12);
         }},
        {"a text drawn over a fill drawn before it", [](Built& b) {
             // The strip and the text of the failing header case in the opposite order: what is
             // drawn later lies on top, so the text stays readable.
             addFill(b, "header", 380, 378, 210, 14);
             addTurnedText(b, "JAN2023", 600, 360, -45);
         }},
    };
    for (const Case& c : cases) {
        Built b = rightFigure();
        c.set(b);
        EXPECT_TRUE(draw::pictureFaults(b.f).empty()) << c.right << ":\n" << describe(b.f);
    }
}

// Programs drawn end to end: their figures pass every invariant.
TEST(PictureCheck, DrawnProgramsPass) {
    const char* const programs[] = {
        "proc qvplot data=marks; scatter x=x y=y / group=level; run;",
        "proc qvplot data=marks; vbar level / response=val; run;",
        "proc qvplot data=fruit; vbar fruit / response=tons group=year; run;",
        "proc qvplot data=fruit; hbar fruit / response=tons group=year groupdisplay=cluster; run;",
        "proc qvplot data=marks; vbox val / category=level; run;",
        "proc qvplot data=marks; series x=x y=y / group=level; run;",
        "proc qvplot data=fits; scatter x=x y=y; reg x=x y=y; run;",
        "proc qvplot data=marks; scatter x=x y=y / group=level name='s'; keylegend 's'; run;",
    };
    minihost::output::registerOutputClasses();
    for (const char* program : programs) {
        std::vector<std::string> faults;
        // Counted so that a program drawing no figure cannot pass by having no faults.
        std::size_t figures = 0;
        draw::setFigureObserver([&](const draw::Figure& f) {
            ++figures;
            for (const draw::PictureFault& p : draw::pictureFaults(f)) faults.push_back(p.text());
        });
        draw_tests::runWithPictures("picture_check", program, [](const auto&) {});
        // The observer holds references to this round's locals, so it is taken away before they go
        // out of scope.
        draw::setFigureObserver({});
        EXPECT_EQ(figures, 1u) << program;
        std::string all;
        for (const std::string& s : faults) all += s + "\n";
        EXPECT_TRUE(faults.empty()) << program << "\n" << all;
    }
}

// The audit is recorded for a figure a check observes only, and recording it changes nothing
// drawn: each program gives the same pictures and log with and without an observer, and the
// observed figure holds its audit (its plots, and the axes of its first plot area).
TEST(PictureCheck, AuditOnlyWhenObservedChangesNothingDrawn) {
    const char* const programs[] = {
        "proc qvplot data=fits; scatter x=x y=y / group=p; reg x=x y=y / group=p degree=2 clm name='r'; keylegend 'r'; run;",
        "proc qvplot data=fits; loess x=x y=y / group=p; run;",
        "proc qvplot data=marks; histogram val; density val; run;",
        "proc qvplot data=fruit; vbar fruit / response=tons group=year; run;",
        "proc qvplot data=depts dattrmap=ampmap; scatter x=x y=y / group=dept attrid=sx; run;",
        "proc qvpanel data=fits; panelby p; reg x=x y=y / clm; run;",
    };
    minihost::output::registerOutputClasses();
    // Every SVG picture of a run's steps, and their logs, in order.
    const auto run = [](const std::string& program) {
        std::vector<std::string> drawn;
        draw_tests::runWithPictures("picture_audit", program, [&](const auto& step) {
            std::vector<std::filesystem::path> files;
            for (const auto& e : std::filesystem::recursive_directory_iterator(step.folder))
                if (e.path().extension() == ".svg") files.push_back(e.path());
            // A directory is walked in no fixed order; sorting makes the lists of two runs
            // comparable.
            std::sort(files.begin(), files.end());
            for (const std::filesystem::path& file : files) {
                std::ifstream in(file, std::ios::binary);
                drawn.push_back(file.filename().string() + "\n" +
                                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
            }
            // The log names the step's own folder, which differs between runs.
            std::string log = step.log;
            const std::string folder = step.folder.parent_path().string();
            // The search resumes where the replacement was put, so every mention of the folder is
            // replaced. It relies on `folder` not being empty, as an empty text would be found
            // again without end.
            for (std::size_t at = log.find(folder); at != std::string::npos; at = log.find(folder, at))
                log.replace(at, folder.size(), "OUT");
            drawn.push_back(log);
        });
        return drawn;
    };
    for (const char* program : programs) {
        // No observer is set at this point: the previous round cleared its own. That makes this
        // the run without an audit.
        const std::vector<std::string> plain = run(program);
        std::size_t plots = 0, axes = 0;
        draw::setFigureObserver([&](const draw::Figure& f) {
            plots += f.audit.plots.size();
            axes += f.audit.axes.size();
        });
        const std::vector<std::string> observed = run(program);
        draw::setFigureObserver({});
        // At least one picture and one log, so that two runs producing nothing do not count as
        // equal.
        EXPECT_GE(plain.size(), 2u) << program;
        EXPECT_EQ(plain, observed) << program;
        EXPECT_GT(plots, 0u) << program;
        EXPECT_GE(axes, 2u) << program;
    }
}

// A group role reading a discrete attribute map: each value the map holds is recorded with the
// colour its entry gives, values written with special characters (escaped in the template) too;
// a value the map does not hold is not.
TEST(PictureCheck, AttributeMapLooksAreRecorded) {
    minihost::output::registerOutputClasses();
    for (const char* plot : {"scatter", "series"}) {
        std::vector<std::pair<std::string, uint32_t>> mapped;
        draw::setFigureObserver([&](const draw::Figure& f) {
            // Collects the colour the map asks for, not the one drawn; whether the two agree is
            // the concern of the attr-map invariant.
            for (const Audit::Plot& p : f.audit.plots)
                for (const Audit::MappedGroup& g : p.mapped) mapped.push_back({g.value, g.expected});
        });
        draw_tests::runWithPictures("picture_check_map",
                                    std::string("proc qvplot data=depts dattrmap=ampmap; ") + plot +
                                        " x=x y=y / group=dept attrid=sx; run;",
                                    [](const auto&) {});
        draw::setFigureObserver({});
        std::sort(mapped.begin(), mapped.end());
        const std::vector<std::pair<std::string, uint32_t>> expected = {
            {"Ops", 0x0000FF}, {"R & D", 0xFF0000}, {"Sales <EU>", 0x00FF00}};
        // Compares the whole sorted list, so a value recorded twice, one missing from the map or
        // one left in its escaped spelling each fails the test.
        EXPECT_EQ(mapped, expected) << plot;
    }
}

}  // namespace
