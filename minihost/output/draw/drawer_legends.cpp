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

std::vector<LegendEntry> GraphDrawer::legendEntries(const Statement& legend) {
    std::vector<LegendEntry> entries;
    std::vector<const Statement*> all;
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
        if (e.empty()) return;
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
    for (std::size_t k = 0; k < 4; ++k)
        if (!entries[k].empty()) drawLegendBlock(entries[k], area, sides[k]);
}

void GraphDrawer::drawLegendBlock(const std::vector<LegendEntry>& entries, Box& area, std::string_view side) {
    // Entries flow left to right, in as many rows as they need; at the left or right one a row.
    const bool column = side == "LEFT" || side == "RIGHT";
    const double size = 9, swatch = 14, gap = 14;
    auto entryWidth = [&](const LegendEntry& e) {
        const double mark = e.kind == LegendEntry::Title ? 0 : e.kind == LegendEntry::Ramp ? 3 * swatch + 4 : swatch + 4;
        return mark + textWidth(displayText(e.label), size) + gap;
    };
    std::vector<std::vector<std::size_t>> rows(1);
    double used = 0, widest = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const double w = entryWidth(entries[i]);
        if ((column || used + w > area.w) && !rows.back().empty()) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().push_back(i);
        used += w;
        widest = std::max(widest, used);
    }
    const double rowHeight = 16;
    const double height = rowHeight * static_cast<double>(rows.size()) + 8;
    double y = area.y + area.h - height + 4;
    Box block = area;
    if (side == "TOP") {
        y = area.y + 4;
        area.y += height + 4;
        area.h -= height + 4;
    } else if (column) {
        y = area.y + (area.h - height) / 2 + 4;
        block.w = widest;
        if (side == "RIGHT") block.x = area.x + area.w - widest;
        else area.x += widest + 4;
        area.w -= widest + 4;
    } else {
        area.h -= height + 4;
    }
    for (const auto& row : rows) {
        double rowWidth = 0;
        for (std::size_t i : row) rowWidth += entryWidth(entries[i]);
        double x = column ? block.x : block.x + (block.w - rowWidth + gap) / 2;
        for (std::size_t i : row) {
            const LegendEntry& e = entries[i];
            const double cy = y + rowHeight / 2;
            if (e.kind == LegendEntry::Title) {
                TextStyle st;
                st.size = size;
                st.anchor = Anchor::Start;
                st.bold = true;
                st.colour = styleElement("GraphLabelText")->color;
                fig_.text(x, cy + size * 0.35, displayText(e.label), st);
                x += entryWidth(e);
                continue;
            }
            double markWidth = swatch;
            if (e.kind == LegendEntry::Ramp) {
                // Six steps from the low to the high colour.
                markWidth = 3 * swatch;
                for (int k = 0; k < 6; ++k) {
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

}  // namespace minihost::output::draw::drawer
