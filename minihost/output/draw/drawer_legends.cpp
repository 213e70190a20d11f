/*
 * Collects the entries of a graph's legends and draws them along the edges, cutting the room they
 * take out of the area left for the plots. drawLegends sorts the entries from legendEntries by
 * side and calls drawLegendBlock for each side in use. That function breaks them into rows,
 * shrinks the area it gets by reference and draws the marks and labels, leaving ramps with a value
 * range to drawRamp. The plots have to be laid out in the area as it stands after drawLegends, or
 * they would run into the legends.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "minihost/output/draw/graph_drawer_impl.h"
#include "minihost/output/draw/colour_response.h"

namespace minihost::output::draw::drawer {

using nlohmann::json;
using tmpl::Keyword;
using tmpl::LayoutKind;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;

// Entries follow the order of the names in the legend statement, not that of the plots in the
// graph. A name no plot carries adds nothing.
std::vector<LegendEntry> GraphDrawer::legendEntries(const Statement& legend) {
    std::vector<LegendEntry> entries;
    std::vector<const Statement*> all;
    // The whole list is needed twice: to search for names and as the statements plotShapes is
    // given with each plot.
    tmpl::forEachStatement(*graph_, [&](const Statement& s) { all.push_back(&s); });
    for (std::size_t k = 0; k < legend.positionalCount(); ++k) {
        const Value* v = legend.positional(k);
        if (!v) continue;
        const std::string name = ctx_.word(v);
        for (const Statement* s : all) {
            if (s->info().cls != tmpl::StatementClass::Plot || s->keyword == Keyword::DiscreteLegend ||
                s->keyword == Keyword::ContinuousLegend)
                continue;
            const Value* n = s->option("name");
            if (!n || !tmpl::equalsIgnoreCase(ctx_.word(n), name)) continue;
            // The first plot with the name decides: if it is skipped, the search ends and a later
            // plot of the same name is not tried.
            if (skipped(*s)) break;
            const PlotShapes shapes = plotShapes(ctx_, *s, {}, plotRank(*s), cycles(*s), all);
            entries.insert(entries.end(), shapes.legend.begin(), shapes.legend.end());
            break;
        }
    }
    return entries;
}

// Legends go below the graph, or along the side a side bar holding them is aligned to
// (align=top, bottom, left or right).
void GraphDrawer::drawLegends(Box& area) {
    fig_.part = "legend";
    const char* sides[] = {"BOTTOM", "TOP", "RIGHT", "LEFT"};
    std::vector<LegendEntry> entries[4];
    tmpl::forEachStatement(*graph_, [&](const Statement& s) {
        if (s.keyword != Keyword::DiscreteLegend && s.keyword != Keyword::ContinuousLegend) return;
        auto e = legendEntries(s);
        // A legend without entries is dropped together with its title.
        if (e.empty()) return;
        // Index 0 is BOTTOM, which stays in force without a side bar or with an align value not in
        // the list.
        std::size_t side = 0;
        if (const Statement* bar = parentLayout(s); bar && bar->keyword == Keyword::Sidebar) {
            const std::string align = upperText(ctx_.word(bar->option("align")));
            for (std::size_t k = 0; k < 4; ++k)
                if (align == sides[k]) side = k;
        }
        if (const Value* title = s.option("title"))
            entries[side].push_back({LegendEntry::Title, ctx_.word(title), StyleElement{}});
        entries[side].insert(entries[side].end(), e.begin(), e.end());
    });
    // Each block cuts into what the previous one left. Bottom and top come first, so blocks at the
    // right and left are centred in the height that remains between them.
    for (std::size_t k = 0; k < 4; ++k)
        if (!entries[k].empty()) drawLegendBlock(entries[k], area, sides[k]);
}

// Works in three steps: flow the entries into rows, reserve the space, then draw. entryWidth
// serves both the flow and the drawing, so a mark or label drawn wider than it says would overlap
// its neighbour.
void GraphDrawer::drawLegendBlock(const std::vector<LegendEntry>& entries, Box& area, std::string_view side) {
    // Entries flow left to right, in as many rows as they need; at the left or right one a row.
    const bool column = side == "LEFT" || side == "RIGHT";
    const double size = 9, swatch = 14, gap = 14;
    auto entryWidth = [&](const LegendEntry& e) {
        // A ramp with values: its bar with ticks below, the texts of its ends overhanging a little.
        if (e.kind == LegendEntry::Ramp && e.high > e.low) return kRampWidth + gap + 12;
        // A title has no mark, a plain ramp takes 3 * 14 + 4 = 46 and a swatch 14 + 4 = 18; the
        // mark widths used in drawing below have to agree.
        const double mark = e.kind == LegendEntry::Title ? 0 : e.kind == LegendEntry::Ramp ? 3 * swatch + 4 : swatch + 4;
        return mark + textWidth(displayText(e.label), size) + gap;
    };
    std::vector<std::vector<std::size_t>> rows(1);
    double used = 0, widest = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const double w = entryWidth(entries[i]);
        // With 200 available and entries 90 wide, the third would reach 270 and starts a new row.
        // The test for an empty row lets an entry wider than the area have a row to itself instead
        // of leaving a blank one before it.
        if ((column || used + w > area.w) && !rows.back().empty()) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().push_back(i);
        used += w;
        widest = std::max(widest, used);
    }
    // A row holding a ramp with ticks is taller: the tick texts stand below the bar.
    std::vector<double> rowHeights;
    for (const auto& row : rows) {
        bool ticked = false;
        for (std::size_t i : row) ticked = ticked || (entries[i].kind == LegendEntry::Ramp && entries[i].high > entries[i].low);
        rowHeights.push_back(ticked ? 30 : 16);
    }
    // Four units of margin above the rows and four below.
    double height = 8;
    for (double h : rowHeights) height += h;
    // Worked out before area.h is cut, since it counts from the old bottom edge. One row of 16
    // makes the height 24, so the row starts 20 above that edge and the plots lose 28.
    double y = area.y + area.h - height + 4;
    // A copy of the uncut area: the rows are placed by it while area itself shrinks.
    Box block = area;
    if (side == "TOP") {
        y = area.y + 4;
        area.y += height + 4;
        area.h -= height + 4;
    } else if (column) {
        y = area.y + (area.h - height) / 2 + 4;
        block.w = widest;
        // At the right the plots keep their left edge and lose width; at the left that edge moves
        // as well.
        if (side == "RIGHT") block.x = area.x + area.w - widest;
        else area.x += widest + 4;
        area.w -= widest + 4;
    } else {
        area.h -= height + 4;
    }
    for (std::size_t rowIndex = 0; rowIndex < rows.size(); ++rowIndex) {
        const auto& row = rows[rowIndex];
        const double rowHeight = rowHeights[rowIndex];
        double rowWidth = 0;
        for (std::size_t i : row) rowWidth += entryWidth(entries[i]);
        // rowWidth ends with the gap after the last entry; adding one gap back centres what is
        // visible.
        double x = column ? block.x : block.x + (block.w - rowWidth + gap) / 2;
        for (std::size_t i : row) {
            const LegendEntry& e = entries[i];
            // In a tall row the centre stays 8 below the top, as in a row of 16, so swatches and
            // labels line up with the ramp's bar and not with its tick texts.
            const double cy = y + (rowHeight > 16 ? 8 : rowHeight / 2);
            if (e.kind == LegendEntry::Title) {
                TextStyle st;
                st.size = size;
                st.anchor = Anchor::Start;
                st.bold = true;
                st.colour = styleElement("GraphLabelText")->color;
                // The text is placed by its baseline; moving it down by about a third of its size
                // centres it on cy.
                fig_.text(x, cy + size * 0.35, displayText(e.label), st);
                x += entryWidth(e);
                continue;
            }
            double markWidth = swatch;
            if (e.kind == LegendEntry::Ramp && e.high > e.low) {
                drawRamp(e, x, cy - 5);
                x += entryWidth(e);
                continue;
            }
            if (e.kind == LegendEntry::Ramp) {
                // Six steps from the low to the high colour.
                markWidth = 3 * swatch;
                for (int k = 0; k < 6; ++k) {
                    // Dividing by 5 makes the first of the six steps exactly the low colour and
                    // the last exactly the high one.
                    const double t = k / 5.0;
                    Paint p;
                    p.fill = true;
                    p.fillColour = rampColour(e.ramp.empty() ? std::vector<uint32_t>{e.style.color, e.style.fill} : e.ramp, t);
                    fig_.rect(x + markWidth * k / 6, cy - 5, markWidth / 6, 10, p);
                }
            } else if (e.kind == LegendEntry::FillSwatch) {
                Paint p;
                p.fill = true;
                p.fillColour = e.style.fill;
                p.stroke = true;
                p.strokeColour = e.style.color;
                fig_.rect(x, cy - 5, swatch, 10, p);
            } else if (e.kind == LegendEntry::LineSwatch) {
                Paint p;
                p.stroke = true;
                p.strokeColour = e.style.color;
                p.strokeWidth = e.style.thickness;
                p.dash = e.style.dash;
                fig_.line(x, cy, x + swatch, cy, p);
            } else {
                // Entries of the remaining kind show the plot's marker, centred in the width of a
                // swatch.
                marker(x + swatch / 2, cy, e.style, 0, false, 1);
            }
            TextStyle st;
            st.size = size;
            st.anchor = Anchor::Start;
            st.colour = styleElement("GraphValueText")->color;
            fig_.text(x + markWidth + 4, cy + size * 0.35, displayText(e.label), st);
            x += entryWidth(e);
        }
        y += rowHeight;
    }
}

// A continuous legend: the ramp's colours along a bar from its low to its high value, in
// steps a pixel or two wide, with tick marks and values below it at round numbers.
void GraphDrawer::drawRamp(const LegendEntry& e, double x, double y) {
    // Without a ramp of its own the entry runs from its line colour to its fill colour.
    const std::vector<uint32_t> colours = e.ramp.empty() ? std::vector<uint32_t>{e.style.color, e.style.fill} : e.ramp;
    const int steps = 60;
    const double each = kRampWidth / steps;
    for (int k = 0; k < steps; ++k) {
        // Sampled at the middle of the step: the first of 60 takes its colour at 0.5 / 60.
        Paint p = Paint::filled(rampColour(colours, (k + 0.5) / steps));
        fig_.rect(x + each * k, y, each + 0.25, 10, p);  // a sliver of overlap: no seams between the steps
    }
    // Drawn after the steps so that they don't paint over the outline.
    fig_.rect(x, y, kRampWidth, 10, Paint::stroked(styleElement("GraphOutlines")->color, 0.5));
    Scale scale;
    scale.addNumber(e.low);
    scale.addNumber(e.high);
    // Maps the low value to the left end of the bar and the high one to the right end, so tick
    // positions can be used as x coordinates directly. drawLegendBlock calls this only when high
    // exceeds low, which gives the scale a real span.
    scale.fit(AxisType::Linear, x, x + kRampWidth, e.low, e.high);
    TextStyle st;
    st.size = 7.5;
    st.colour = styleElement("GraphValueText")->color;
    const Paint tick = Paint::stroked(styleElement("GraphAxisLines")->color, 0.75);
    std::vector<Tick> ticks = scale.ticks();
    // At most five values, so that their texts never run into each other.
    while (ticks.size() > 5) {
        std::vector<Tick> every2;
        // Keeping every second tick from the first leaves the spacing even: 11 ticks become 6,
        // then 3.
        for (std::size_t i = 0; i < ticks.size(); i += 2) every2.push_back(ticks[i]);
        ticks = std::move(every2);
    }
    for (const Tick& t : ticks) {
        // Ticks beyond the ends of the bar are left out, with half a unit allowed for rounding.
        if (t.position < x - 0.5 || t.position > x + kRampWidth + 0.5) continue;
        fig_.line(t.position, y + 10, t.position, y + 13, tick);
        fig_.text(t.position, y + 13 + st.size, t.text, st);
    }
}

}  // namespace minihost::output::draw::drawer
