/*
 * Turns the parsed graph tree and its render record into a Figure, which the PNG and SVG writers
 * then put out. GraphPicture's constructor does the drawing: it fixes the design size, then
 * GraphDrawer takes titles, footnotes and legends off one shrinking Box and shares what is left
 * among the layouts. Layouts recurse down to drawOverlay, which gathers shapes, fits the scales to
 * them, measures the room for axis texts and then draws from back to front. The drawing methods
 * share fig_.part, the tag of what is being drawn, and the panel fields that drawPanels sets
 * around each cell. If drawing throws, an empty frame takes the picture's place.
 */
#include "minihost/output/draw/graph_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "minihost/output/draw/draw_context.h"
#include "minihost/output/draw/colour_response.h"
#include "minihost/output/draw/error_bars.h"
#include "minihost/output/draw/fill_pattern.h"
#include "minihost/output/draw/cairo_backend.h"
#include "minihost/output/draw/figure.h"

namespace minihost::output::draw {

using nlohmann::json;
using tmpl::Keyword;
using tmpl::LayoutKind;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;

namespace {

// An area in design pixels with x, y at its top left corner and y growing downwards, so taking
// room at the top means raising y and lowering h by the same amount.
struct Box {
    double x = 0, y = 0, w = 0, h = 0;
};

// ---------------------------------------------------------------- text

void appendUtf8(std::string& out, unsigned long cp) {
    // The number of bytes follows from the size of the code point: 0x3B1 lies below 0x800 and
    // gives two, 0xC0 | 0x0E = 0xCE and 0x80 | 0x31 = 0xB1. A value of 0x110000 or more passes all
    // four tests and appends nothing.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x110000) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Text as shown: escape groups "(*ESC*){unicode 'hhhh'x}" become their character, other
// groups "(*ESC*){word 'text'}" their quoted text.
std::string displayText(std::string_view text) {
    // For "(*ESC*){unicode '03B1'x}" the inner part is "unicode '03B1'x": the quotes stand at 8
    // and 13, the x follows at 14, and the group becomes the character 0x3B1. The prefix must
    // match in its exact case, while the word after it may be in either case.
    static constexpr std::string_view kEsc = "(*ESC*){";
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.substr(i, kEsc.size()) == kEsc) {
            // A group with no closing brace, or without two quotes inside it, is no escape here:
            // control falls through to the plain copy below and its characters appear as written.
            const std::size_t close = text.find('}', i);
            if (close != std::string_view::npos) {
                const std::string_view inner = text.substr(i + kEsc.size(), close - i - kEsc.size());
                const std::size_t q1 = inner.find('\''), q2 = inner.rfind('\'');
                const std::string word = upperText(inner.substr(0, inner.find(' ')));
                if (q1 != std::string_view::npos && q2 > q1) {
                    const std::string_view quoted = inner.substr(q1 + 1, q2 - q1 - 1);
                    // The x must stand directly after the closing quote. Without it, even a
                    // unicode group shows its quoted text unchanged.
                    const bool hex = q2 + 1 < inner.size() && (inner[q2 + 1] == 'x' || inner[q2 + 1] == 'X');
                    if (word == "UNICODE" && hex) {
                        const unsigned long cp = std::strtoul(std::string(quoted).c_str(), nullptr, 16);
                        // strtoul gives 0 when the quoted text holds no hexadecimal digits, and a
                        // zero byte must not get into the text, so a question mark stands in for
                        // it.
                        appendUtf8(out, cp == 0 ? '?' : cp);
                    } else {
                        out.append(quoted);
                    }
                    // Go on after the brace, so that nothing of the group is copied a second time.
                    i = close + 1;
                    continue;
                }
            }
        }
        // Copying byte by byte keeps UTF-8 sequences whole, since the prefix looked for is plain
        // ASCII and cannot match inside one.
        out += text[i++];
    }
    return out;
}

// An estimate for layout, with no font asked: 0.55 of the text size for each byte. A tick text
// "100" at 8.5 px counts as 3 * 8.5 * 0.55 = 14.025 px. Margins, legend rows, inset boxes and the
// choice to turn tick texts rest on this figure, so changing the factor moves all of them.
double textWidth(std::string_view text, double size) { return static_cast<double>(text.size()) * size * 0.55; }

// ---------------------------------------------------------------- the drawing

class GraphDrawer {
public:
    // The three arguments are kept as references, so they must outlive the drawer. The drawing
    // goes into `fig`, and the caller sets its width and height before draw() because drawOverlay
    // reads them for annotations.
    GraphDrawer(const GraphInput& in, const DrawContext& ctx, Figure& fig) : in_(in), ctx_(ctx), fig_(fig) {}

    // graph_ and the skipped plots must be in place before titles and legends are drawn, since
    // both walk graph_ and legends leave out skipped plots. Titles, footnotes and legends then
    // take their room in that order, and layouts get the rest.
    void draw(const Statement& graph, double width, double height) {
        fig_.part = "frame";
        graph_ = &graph;
        mapSkips(graph);
        const bool border = upperText(ctx_.word(graph.option("border"))) != "FALSE";
        const StyleElement background = *styleElement("GraphBackground");
        Paint frame;
        frame.fill = true;
        frame.fillColour = background.fill;
        if (border) {
            frame.stroke = true;
            frame.strokeColour = styleElement("GraphOutlines")->color;
        }
        // The half pixel inset lets a line one pixel wide, centred on the edge, cover whole pixels
        // inside the picture instead of being cut in half by its border.
        fig_.rect(0.5, 0.5, width - 1, height - 1, frame);

        // Margins of 8 px at the sides and 6 px at top and bottom. The three calls below take this
        // box by reference and shrink it, so their order decides what lies outermost: legends end
        // up between the titles and the footnotes.
        Box area{8, 6, width - 16, height - 12};
        drawTitles(area);
        drawFootnotes(area);
        drawLegends(area);
        std::vector<const Statement*> layouts;
        for (const Statement& c : graph.children)
            if (c.keyword == Keyword::Layout) layouts.push_back(&c);
        // Layouts directly under the graph are stacked with equal heights: two of them in 400 px
        // get 200 each. The lower bound of 1 avoids a division by zero when there is none.
        const double each = area.h / static_cast<double>(std::max<std::size_t>(layouts.size(), 1));
        for (std::size_t i = 0; i < layouts.size(); ++i)
            drawLayout(*layouts[i], {area.x, area.y + each * static_cast<double>(i), area.w, each});
        std::vector<const Statement*> notes;
        for (const Statement& c : graph.children)
            if (c.info().cls == tmpl::StatementClass::Draw) notes.push_back(&c);
        // Outside an overlay there is no wall, so the layout and wall spaces both mean the area
        // left after titles, footnotes and legends. Without scales, a coordinate given in data
        // values yields nothing and its annotation is left out.
        drawAnnotations(notes, {{0, 0, width, height}, area, area, nullptr, nullptr});
        // Inner margins, side bars and images are not drawn yet: a labelled box each.
        std::vector<std::string> pending;
        // A walk in document order with a stack of its own: children are pushed last to first, so
        // that the first child is taken off next.
        std::vector<const Statement*> stack{&graph};
        while (!stack.empty()) {
            const Statement* st = stack.back();
            stack.pop_back();
            // A side bar that holds legends alone is already drawn by drawLegends, so it needs no
            // placeholder.
            const bool block = st->keyword == Keyword::Sidebar && !legendsOnly(*st);
            const bool drawStatement = st->keyword == Keyword::DrawImage;  // pictures from files are not read
            if (block || drawStatement) {
                pending.emplace_back(st->info().name);
                // The contents of the side bar are covered by its own placeholder, so its children
                // are not visited and do not add boxes of their own.
                if (block) continue;
            }
            for (auto it = st->children.rbegin(); it != st->children.rend(); ++it) stack.push_back(&*it);
        }
        // Repeated names are dropped here, and the boxes that remain go down the right side of the
        // area in steps of 16 px, which leaves 3 px between boxes 13 px high.
        double y = area.y + 4;
        std::vector<std::string> shown;
        for (const std::string& name : pending) {
            if (std::find(shown.begin(), shown.end(), name) != shown.end()) continue;
            shown.push_back(name);
            placeholder(name, area.x + area.w - 4, y, true);
            y += 16;
        }
    }

    // A side bar holding legends only: the legends are drawn with the graph's others.
    static bool legendsOnly(const Statement& block) {
        // Structure statements inside the bar do not count against it, and a bar without children
        // passes as well.
        for (const Statement& c : block.children)
            if (c.keyword != Keyword::DiscreteLegend && c.keyword != Keyword::ContinuousLegend &&
                c.info().cls != tmpl::StatementClass::Structure)
                return false;
        return true;
    }

    // A dashed box labelled with the element's name where an element is not drawn yet; the
    // figure lists each such element once.
    void placeholder(const std::string& name, double x, double y, bool fromRight) {
        // Callers are often in the middle of another part, so the tag is put back at the end.
        const std::string saved = fig_.part;
        fig_.part = "placeholder";
        const std::string label = name + " (not drawn)";
        // The text's estimated width plus 4 px on either side. A label of 21 characters at size 8
        // gives 92.4 + 8 = 100.4 px.
        const double w = textWidth(label, 8) + 8;
        // With fromRight, x is the right edge of the box and it grows to the left, which keeps
        // long names inside the picture.
        const double left = fromRight ? x - w : x;
        Paint box = Paint::stroked(0x808080, 1, "3 2");
        box.fill = true;
        box.fillColour = 0xFFFFFF;
        box.fillAlpha = 0.85;
        fig_.rect(left, y, w, 13, box);
        TextStyle st;
        st.size = 8;
        st.colour = 0x606060;
        st.anchor = Anchor::Start;
        fig_.text(left + 4, y + 9.5, label, st);
        // The box may be drawn several times for the same element, in several panel cells for
        // instance, but its name goes into the figure's list once.
        if (std::find(fig_.placeholders.begin(), fig_.placeholders.end(), name) == fig_.placeholders.end())
            fig_.placeholders.push_back(name);
        fig_.part = saved;
    }

private:
    // References to what the caller owns, valid as long as the caller keeps them.
    const GraphInput& in_;
    const DrawContext& ctx_;
    Figure& fig_;
    // The graph being drawn, null until draw() sets it. recordTexts, legendEntries, parentLayout
    // and drawLegends dereference it without a test, so they must run after that.
    const Statement* graph_ = nullptr;
    // Plots to leave out, kept as addresses inside the statement tree. The tree must not be copied
    // or changed while drawing, or the comparison by address in skipped() no longer finds them.
    std::vector<const Statement*> skipped_;

    // Plots the record marks as skipped (missing or wrong-type role columns).
    void mapSkips(const Statement& graph) {
        // Without a record, or without its list of plots, no plot counts as skipped.
        if (!in_.record || !in_.record->contains("plots")) return;
        const json& plots = (*in_.record)["plots"];
        std::size_t k = 0;
        tmpl::forEachStatement(graph, [&](const Statement& s) {
            // The record lists plots by position, so k must advance once for each plot in document
            // order and stay put for legends. With a scatter plot, a discrete legend and a series
            // plot, the scatter plot is entry 0 and the series plot entry 1. Counting the legend
            // would shift each later mark to the wrong plot.
            if (s.info().cls != tmpl::StatementClass::Plot || s.keyword == Keyword::DiscreteLegend ||
                s.keyword == Keyword::ContinuousLegend)
                return;
            // Plots beyond the end of the record's list are drawn, as are those whose "skipped"
            // entry is null.
            if (k < plots.size() && plots[k].contains("skipped") && !plots[k]["skipped"].is_null()) skipped_.push_back(&s);
            ++k;
        });
    }
    bool skipped(const Statement& s) const { return std::find(skipped_.begin(), skipped_.end(), &s) != skipped_.end(); }

    // A title or footnote: its text, escapes not yet resolved, and its alignment in upper case. An
    // empty alignment means the centre.
    struct Line {
        std::string text;
        std::string halign;
    };
    // Title or footnote lines, from the record if it has an array under `key`, otherwise from the
    // statements of the given keyword. The record wins even when its array is empty, and then no
    // lines are drawn.
    std::vector<Line> recordTexts(const char* key, Keyword keyword) const {
        std::vector<Line> lines;
        if (in_.record && in_.record->contains(key) && (*in_.record)[key].is_array()) {
            for (const json& t : (*in_.record)[key]) {
                Line l;
                // An entry without a usable text still becomes a line, because drawTitles and
                // drawFootnotes keep the height of empty lines.
                if (t.contains("text") && t["text"].is_string()) l.text = t["text"].get<std::string>();
                if (t.contains("options") && t["options"].contains("halign") && t["options"]["halign"].is_string())
                    l.halign = upperText(t["options"]["halign"].get<std::string>());
                lines.push_back(std::move(l));
            }
            return lines;
        }
        tmpl::forEachStatement(*graph_, [&](const Statement& s) {
            if (s.keyword != keyword) return;
            Line l;
            // What follows the slash are options. Before it, the values that are not options are
            // joined without a blank between them.
            const std::size_t end = s.hasSlash() ? s.slashAt : s.items.size();
            for (std::size_t k = 0; k < end; ++k)
                if (!s.items[k].isOption()) l.text += ctx_.word(&s.items[k].value);
            l.halign = upperText(ctx_.word(s.option("halign")));
            lines.push_back(std::move(l));
        });
        return lines;
    }

    // Puts the line at the left edge, the right edge or the middle of the area, with the anchor
    // turned to match. Any alignment other than LEFT or RIGHT uses the middle and the anchor that
    // `base` brings.
    void placeText(const Line& l, const Box& area, double y, const TextStyle& base) {
        TextStyle st = base;
        double x = area.x + area.w / 2;
        if (l.halign == "LEFT") {
            st.anchor = Anchor::Start;
            x = area.x;
        } else if (l.halign == "RIGHT") {
            st.anchor = Anchor::End;
            x = area.x + area.w;
        }
        fig_.text(x, y, displayText(l.text), st);
    }

    // Draws the titles from the top down and takes their height off `area`. Two lines cost 14 *
    // 1.35 + 11 * 1.35 + 4 = 37.75 px.
    void drawTitles(Box& area) {
        fig_.part = "titles";
        const auto lines = recordTexts("titles", Keyword::EntryTitle);
        // Without titles the area keeps its full height, and the 4 px gap below them is not taken
        // either.
        if (lines.empty()) return;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            TextStyle st;
            st.size = i == 0 ? 14 : 11;
            st.bold = i == 0;
            st.colour = styleElement("GraphLabelText")->color;
            // The box moves down before the text is placed, so area.y is the lower end of this
            // line and the text sits 0.3 of its size above it. An empty line moves the box too,
            // which makes it a blank line.
            area.y += st.size * 1.35;
            area.h -= st.size * 1.35;
            if (!lines[i].text.empty()) placeText(lines[i], area, area.y - st.size * 0.3, st);
        }
        area.y += 4;
        area.h -= 4;
    }

    // Draws the footnotes from the bottom up, so the last one stands lowest, and shortens `area`
    // to end above them. At 12.6 px a line, two footnotes in an area with y = 6 and h = 468 bring
    // y from 474 to 448.8 and leave a height of 440.8.
    void drawFootnotes(Box& area) {
        fig_.part = "footnotes";
        const auto lines = recordTexts("footnotes", Keyword::EntryFootnote);
        if (lines.empty()) return;
        TextStyle st;
        st.size = 9;
        st.colour = styleElement("GraphValueText")->color;
        double y = area.y + area.h;
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            if (!it->text.empty()) placeText(*it, area, y - 2, st);
            y -= st.size * 1.4;
        }
        // y now lies at the top of the uppermost line, so the height left is the distance from the
        // area's top, less a gap of 2 px.
        area.h = y - area.y - 2;
    }

    // ---- legends

    std::vector<LegendEntry> legendEntries(const Statement& legend) {
        // Follows the legend's own order: for each name it lists, the first plot in the document
        // whose name= matches, ignoring case, adds its entries. A name that no plot bears adds
        // nothing.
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
                // A skipped plot ends the search for its name, so a later plot bearing the same
                // name does not take its place in the legend.
                if (skipped(*s)) break;
                // The shapes are built over all rows (the empty mask) with the plot's own rank and
                // cycling, because those two settle the attributes a plot gets when cycleattrs= is
                // on.
                const PlotShapes shapes = plotShapes(ctx_, *s, {}, plotRank(*s), cycles(*s), all);
                entries.insert(entries.end(), shapes.legend.begin(), shapes.legend.end());
                break;
            }
        }
        return entries;
    }

    // Whether the overlay holding a plot cycles attributes, and the plot's rank in it.
    const Statement* parentLayout(const Statement& plot) const {
        // Statements hold no link to their parent, so the tree is searched for the one among whose
        // children this very object stands. The comparison is by address: a copy of a statement
        // has no parent, and null comes back.
        const Statement* found = nullptr;
        tmpl::forEachStatement(*graph_, [&](const Statement& s) {
            for (const Statement& c : s.children)
                if (&c == &plot) found = &s;
        });
        return found;
    }
    // False for a plot without a parent and for any value of cycleattrs= other than true.
    bool cycles(const Statement& plot) const {
        const Statement* p = parentLayout(plot);
        return p && upperText(ctx_.word(p->option("cycleattrs"))) == "TRUE";
    }
    // Counts the data plots standing before this one among its siblings. In a scatter plot, an
    // axis table and a series plot, the series plot has rank 1, since the axis table does not
    // count.
    std::size_t plotRank(const Statement& plot) const {
        const Statement* p = parentLayout(plot);
        if (!p) return 0;
        std::size_t k = 0;
        for (const Statement& c : p->children) {
            if (&c == &plot) return k;
            if (isDataPlot(c)) ++k;
        }
        return 0;
    }
    // The plot kinds that move the rank on. Kinds not named here, such as axis tables and block
    // plots, leave it unchanged for the plots after them. drawOverlay counts with the same test.
    static bool isDataPlot(const Statement& s) {
        switch (s.keyword) {
            case Keyword::ScatterPlot:
            case Keyword::SeriesPlot:
            case Keyword::StepPlot:
            case Keyword::NeedlePlot:
            case Keyword::BubblePlot:
            case Keyword::BarChart:
            case Keyword::BarChartParm:
            case Keyword::BoxPlot:
            case Keyword::Histogram:
            case Keyword::HighLowPlot: return true;
            default: return false;
        }
    }

    // Legends go below the graph, or along the side a side bar holding them is aligned to
    // (align=top, bottom, left or right).
    void drawLegends(Box& area) {
        fig_.part = "legend";
        // The index into this list is also the index into `entries` and the order of drawing.
        // Bottom comes first, so it is both the default side and the first to take its room.
        const char* sides[] = {"BOTTOM", "TOP", "RIGHT", "LEFT"};
        std::vector<LegendEntry> entries[4];
        tmpl::forEachStatement(*graph_, [&](const Statement& s) {
            if (s.keyword != Keyword::DiscreteLegend && s.keyword != Keyword::ContinuousLegend) return;
            auto e = legendEntries(s);
            // A legend whose plots give no entries is dropped whole, so its title does not stand
            // alone.
            if (e.empty()) return;
            // The side comes from align= when the legend lies directly in a side bar. An align=
            // value not in the list leaves it at the bottom.
            std::size_t side = 0;
            if (const Statement* bar = parentLayout(s); bar && bar->keyword == Keyword::Sidebar) {
                const std::string align = upperText(ctx_.word(bar->option("align")));
                for (std::size_t k = 0; k < 4; ++k)
                    if (align == sides[k]) side = k;
            }
            // The title goes in as an entry ahead of the legend's own, so it flows with them.
            // Several legends on the same side follow one another in one block.
            if (const Value* title = s.option("title"))
                entries[side].push_back({LegendEntry::Title, ctx_.word(title), StyleElement{}});
            entries[side].insert(entries[side].end(), e.begin(), e.end());
        });
        // Each block shrinks `area` before the next is placed: the bottom and top blocks span the
        // full width, and those at the right and left get the height that remains between them.
        for (std::size_t k = 0; k < 4; ++k)
            if (!entries[k].empty()) drawLegendBlock(entries[k], area, sides[k]);
    }

    // Breaks the entries into rows, takes the block's room off `area` on the given side, then
    // draws the rows. Both halves must use the same entryWidth, or the rows drawn would not have
    // the width they were broken at.
    void drawLegendBlock(const std::vector<LegendEntry>& entries, Box& area, std::string_view side) {
        // Entries flow left to right, in as many rows as they need; at the left or right one a row.
        const bool column = side == "LEFT" || side == "RIGHT";
        const double size = 9, swatch = 14, gap = 14;
        // Swatch, text and the gap to the next entry. An ordinary entry with a label of 5
        // characters takes 18 + 24.75 + 14 = 56.75 px. A title has no swatch, and a colour ramp
        // takes three swatch widths and 4 px.
        auto entryWidth = [&](const LegendEntry& e) {
            const double mark = e.kind == LegendEntry::Title ? 0 : e.kind == LegendEntry::Ramp ? 3 * swatch + 4 : swatch + 4;
            return mark + textWidth(displayText(e.label), size) + gap;
        };
        std::vector<std::vector<std::size_t>> rows(1);
        double used = 0, widest = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const double w = entryWidth(entries[i]);
            // In a column, each entry after the first opens a new row. Otherwise a row is broken
            // when the next entry would pass the width. The test for an empty row lets an entry
            // wider than the whole area stand alone without leaving a blank row before it.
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
        // The place for a block at the bottom, worked out before `area` shrinks. The other sides
        // replace it below.
        double y = area.y + area.h - height + 4;
        // Keeps the area as it was, since the branches below shrink `area` while the rows still
        // have to be placed within the old extent.
        Box block = area;
        // y must be taken before area.y moves down, or the legend would land on top of the graph.
        if (side == "TOP") {
            y = area.y + 4;
            area.y += height + 4;
            area.h -= height + 4;
        } else if (column) {
            // Side blocks are centred on the area's height and are as wide as their widest entry.
            // On the right the block sits at the far edge and the area just gets narrower; on the
            // left the area's x moves past it as well.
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
            // rowWidth includes the gap after the last entry, which shows nothing, so it is given
            // back for the row to look centred. In a width of 400, a row of 114 with a gap of 14
            // starts at (400 - 114 + 14) / 2 = 150.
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
                        // Runs over 0, 0.2 and so on to 1, so the first and last step show the
                        // exact ends of the ramp. An entry without colours of its own runs from
                        // its line colour to its fill colour.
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
                // The 4 px after the mark are the same 4 px entryWidth counts, so the next entry
                // starts where the row layout expects it.
                fig_.text(x + markWidth + 4, cy + size * 0.35, displayText(e.label), st);
                x += entryWidth(e);
            }
            y += rowHeight;
        }
    }

    // ---- markers

    void marker(double x, double y, const StyleElement& st, double size, bool filled, double opacity) {
        fig_.marker(x, y, st, size, filled, opacity);
    }

    // ---- insets

    // A layout inside an overlay: its entries' texts in a box placed by halign= and valign=
    // (right and top by default) inside the plot area.
    void drawInset(const Statement& inset, const Box& plot) {
        // Carries text and alignment from the walk over the inset to the pairs drawInsetBox takes.
        struct Line {
            std::string text;
            std::string halign;
        };
        std::vector<Line> lines;
        bool plotsInside = false;
        tmpl::forEachStatement(inset, [&](const Statement& e) {
            // Texts are all an inset can show. A plot at any depth inside it raises one
            // placeholder near the lower right corner of the plot area, while its entry texts are
            // still drawn.
            if (e.info().cls == tmpl::StatementClass::Plot && e.keyword != Keyword::Entry &&
                e.keyword != Keyword::DiscreteLegend && e.keyword != Keyword::ContinuousLegend)
                plotsInside = true;
            if (e.keyword != Keyword::Entry) return;
            Line l;
            // Strings and dynamic references make up the text; other positional values are left
            // out. The pieces are joined as they stand, with no blank added.
            for (std::size_t k = 0; k < e.positionalCount(); ++k)
                if (const Value* v = e.positional(k); v && (v->kind == ValueKind::String || v->dynamicRef)) l.text += ctx_.word(v);
            l.halign = upperText(ctx_.word(e.option("halign")));
            lines.push_back(std::move(l));
        });
        if (plotsInside) placeholder("Inset layout", plot.x + plot.w - 4, plot.y + plot.h - 18, true);
        std::vector<std::pair<std::string, std::string>> texts;
        for (Line& l : lines) texts.emplace_back(std::move(l.text), std::move(l.halign));
        drawInsetBox(texts, upperText(ctx_.word(inset.option("halign"))), upperText(ctx_.word(inset.option("valign"))),
                     upperText(ctx_.word(inset.option("border"))) == "TRUE", plot);
    }

    // A box of text lines (text, horizontal alignment) placed by ha and va inside the plot area.
    void drawInsetBox(const std::vector<std::pair<std::string, std::string>>& lines, const std::string& ha,
                      const std::string& va, bool border, const Box& plot) {
        // An inset without lines draws nothing, not even its border. Panel insets come through
        // here too, so both kinds look the same.
        if (lines.empty()) return;
        const std::string saved = fig_.part;
        fig_.part = "inset";
        const double size = 8.5, lineHeight = 12;
        double w = 0;
        // Measured on the text as shown: an escape group is far longer in its source than the
        // character it stands for.
        for (const auto& l : lines) w = std::max(w, textWidth(displayText(l.first), size));
        w += 8;
        const double h = lineHeight * static_cast<double>(lines.size()) + 4;
        // Anything other than LEFT or CENTER goes to the right, and below anything other than
        // BOTTOM or CENTER goes to the top. Both keep 4 px from the edge of the plot area.
        const double x = ha == "LEFT" ? plot.x + 4 : ha == "CENTER" ? plot.x + (plot.w - w) / 2 : plot.x + plot.w - w - 4;
        const double y = va == "BOTTOM" ? plot.y + plot.h - h - 4 : va == "CENTER" ? plot.y + (plot.h - h) / 2 : plot.y + 4;
        if (border) {
            Paint p = Paint::stroked(styleElement("GraphOutlines")->color);
            p.fill = true;
            p.fillColour = styleElement("GraphWalls")->fill;
            fig_.rect(x, y, w, h, p);
        }
        TextStyle st;
        st.size = size;
        st.colour = styleElement("GraphValueText")->color;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Lines are 12 px apart with 2 px above the first and each text 3 px above the end of
            // its line, so the first text lies at y + 11 and the second at y + 23.
            const double ty = y + 2 + lineHeight * (static_cast<double>(i) + 1) - 3;
            st.anchor = lines[i].second == "LEFT" ? Anchor::Start : lines[i].second == "RIGHT" ? Anchor::End : Anchor::Middle;
            // The x must go with the anchor chosen above: 4 px inside the left or right edge, or
            // the middle of the box.
            const double tx = st.anchor == Anchor::Start ? x + 4 : st.anchor == Anchor::End ? x + w - 4 : x + w / 2;
            fig_.text(tx, ty, displayText(lines[i].first), st);
        }
        fig_.part = saved;
    }

    // ---- annotations

    // The areas an annotation's coordinates can be given in.
    struct Spaces {
        // The picture, the box of the layout, and the plot area inside the axes.
        Box graph, layout, wall;
        const Scale* sx;  // data values (null outside an overlay)
        const Scale* sy;
    };

    // A coordinate in the picture: the option's value in the space its space option (or
    // drawspace=, default layoutpercent) names. Percent and pixel spaces count y upwards.
    std::optional<double> coordinate(const Statement& s, const char* option, const char* spaceOption, bool isX,
                                     const Spaces& sp) const {
        // No value comes back when the option is absent, is not a finite number or cannot be
        // placed on the scale; callers then leave the annotation or the point out.
        const Value* v = s.option(option);
        if (!v) return std::nullopt;
        std::string space = upperText(ctx_.word(s.option(spaceOption)));
        if (space.empty()) space = upperText(ctx_.word(s.option("drawspace")));
        if (space.empty()) space = "LAYOUTPERCENT";
        // Data values go through the overlay's scale. What reads as a number is placed as a
        // number, and other text is looked up as a category.
        if (space == "DATAVALUE") {
            const Scale* scale = isX ? sp.sx : sp.sy;
            if (!scale) return std::nullopt;
            if (auto n = ctx_.number(*v)) return scale->mapNumber(*n);
            return scale->map(AxisValue::cat(ctx_.word(v)));
        }
        const auto n = ctx_.number(*v);
        if (!n || !std::isfinite(*n)) return std::nullopt;
        // The start of the name picks the area and PERCENT in it picks the unit; names that begin
        // with neither GRAPH nor LAYOUT mean the wall. For a wall with y = 20 and h = 300, y = 25
        // in WALLPERCENT gives 20 + 300 - 75 = 245.
        const Box& b = space.rfind("GRAPH", 0) == 0 ? sp.graph : space.rfind("LAYOUT", 0) == 0 ? sp.layout : sp.wall;
        const bool percent = space.find("PERCENT") != std::string::npos;
        const double along = percent ? *n / 100 * (isX ? b.w : b.h) : *n;
        return isX ? b.x + along : b.y + b.h - along;
    }

    // A length along x or y: in percent of the area the shape is placed in (the default),
    // pixels, or data units.
    double extent(const Statement& s, const char* option, const char* unitOption, bool isX, const Spaces& sp) const {
        // A length that is absent counts as 0, which the rectangle and oval case takes as nothing
        // to draw.
        const auto n = ctx_.number(s, option);
        if (!n) return 0;
        const std::string unit = upperText(ctx_.word(s.option(unitOption)));
        if (unit == "PIXEL") return *n;
        if (unit == "DATA") {
            // A data length needs a scale to become pixels; outside an overlay it comes out as 0.
            const Scale* scale = isX ? sp.sx : sp.sy;
            return scale ? scale->span(*n) : 0;
        }
        // Percent of the area the shape is placed in.
        std::string space = upperText(ctx_.word(s.option(isX ? "xspace" : "yspace")));
        if (space.empty()) space = upperText(ctx_.word(s.option("drawspace")));
        // Without a space option the percentage is taken of the layout. Data space uses the wall,
        // since that is the area the data fill.
        const Box& b = space.rfind("GRAPH", 0) == 0 ? sp.graph : space.rfind("WALL", 0) == 0 || space.rfind("DATA", 0) == 0 ? sp.wall : sp.layout;
        return *n / 100 * (isX ? b.w : b.h);
    }

    // Line and fill both start from GraphDataText with the statement's own attributes laid over
    // it. With fillWanted false the fill option is not read, so callers drawing lines may pass an
    // empty name.
    Paint annotationPaint(const Statement& s, const char* lineOption, const char* fillOption, bool fillWanted) const {
        const StyleElement line = applyAttrs(*styleElement("GraphDataText"), s.option(lineOption));
        Paint p = Paint::stroked(line.color, line.thickness, line.dash);
        if (fillWanted) {
            const StyleElement fill = applyAttrs(*styleElement("GraphDataText"), s.option(fillOption), true);
            p.fill = true;
            p.fillColour = fill.fill;
            // Transparency runs the other way from alpha: 0.3 gives 0.7. The clamp keeps values
            // outside 0 to 1 usable. It acts on the fill and leaves the outline opaque.
            if (auto t = ctx_.number(s, "transparency")) p.fillAlpha = std::clamp(1 - *t, 0.0, 1.0);
        }
        return p;
    }

    // Draws the statements in the order given, so later ones lie on top. One whose coordinates
    // cannot be resolved is left out without stopping the rest.
    void drawAnnotations(const std::vector<const Statement*>& notes, const Spaces& sp) {
        if (notes.empty()) return;
        const std::string saved = fig_.part;
        fig_.part = "annotation";
        for (const Statement* s : notes) {
            switch (s->keyword) {
                case Keyword::DrawText: {
                    const auto x = coordinate(*s, "x", "xspace", true, sp), y = coordinate(*s, "y", "yspace", false, sp);
                    if (!x || !y) break;
                    std::string text;
                    // String pieces are joined as written; positional values of other kinds are
                    // not part of the text.
                    for (std::size_t k = 0; k < s->positionalCount(); ++k)
                        if (const Value* v = s->positional(k); v && v->kind == ValueKind::String) text += v->text;
                    TextStyle st;
                    st.size = 9;
                    // The size is held between 4 and 72 px, and 9 is used where the value gives no
                    // size. If size= is repeated, the last one counts.
                    if (const Value* attrs = s->option("textattrs"))
                        for (const tmpl::Item& item : attrs->items)
                            if (tmpl::equalsIgnoreCase(item.name, "size")) st.size = std::clamp(pixels(item.value, 9), 4.0, 72.0);
                    st.colour = applyAttrs(*styleElement("GraphDataText"), s->option("textattrs")).color;
                    // The figure turns texts the other way from the option: -90 is what the y axis
                    // label uses to read upwards, so rotate=90 here reads upwards too.
                    st.rotate = -ctx_.number(*s, "rotate").value_or(0);
                    const std::string anchor = upperText(ctx_.word(s->option("anchor")));
                    // The anchor names the point of the text that lies at (x, y), so LEFT means
                    // the text starts there. Searching for the word covers both LEFT and names
                    // such as TOPLEFT.
                    if (anchor.find("LEFT") != std::string::npos) st.anchor = Anchor::Start;
                    if (anchor.find("RIGHT") != std::string::npos) st.anchor = Anchor::End;
                    // How far the text goes down from the given point. At size 9 it is 3.15 px to
                    // centre it, 7.2 px for a TOP anchor, which hangs the text below the point,
                    // and 0 for a BOTTOM anchor.
                    double dy = st.size * 0.35;
                    if (anchor.rfind("TOP", 0) == 0) dy = st.size * 0.8;
                    if (anchor.rfind("BOTTOM", 0) == 0) dy = 0;
                    fig_.text(*x, *y + dy, displayText(text), st);
                    break;
                }
                case Keyword::DrawLine:
                case Keyword::DrawArrow: {
                    const auto x1 = coordinate(*s, "x1", "x1space", true, sp), y1 = coordinate(*s, "y1", "y1space", false, sp);
                    const auto x2 = coordinate(*s, "x2", "x2space", true, sp), y2 = coordinate(*s, "y2", "y2space", false, sp);
                    if (!x1 || !y1 || !x2 || !y2) break;
                    const Paint p = annotationPaint(*s, "lineattrs", "", false);
                    fig_.line(*x1, *y1, *x2, *y2, p);
                    if (s->keyword == Keyword::DrawArrow) {
                        const std::string dir = upperText(ctx_.word(s->option("arrowheaddirection")));
                        // Without a direction, or with one other than IN or BOTH, the head is at
                        // the end point. IN moves it to the start and BOTH draws two.
                        const bool atStart = dir == "IN" || dir == "BOTH", atEnd = dir != "IN";
                        // Takes the tip first and then the point the line comes from.
                        auto head = [&](double tx, double ty, double fx, double fy) {
                            const double dx = tx - fx, dy = ty - fy, len = std::hypot(dx, dy);
                            // So short a line has no usable direction, and a length of zero would
                            // divide by zero below.
                            if (len < 0.5) return;
                            // Turns the line's direction by 0.436 radians either way and steps
                            // back 8 px from the tip. For a line running right to the tip (100,
                            // 50), the barbs end near (92.75, 46.62) and (92.75, 53.38).
                            const double ux = dx / len, uy = dy / len, c = std::cos(0.436), sn = std::sin(0.436), h = 8;
                            fig_.path({{tx - h * (ux * c - uy * sn), ty - h * (uy * c + ux * sn)},
                                       {tx, ty},
                                       {tx - h * (ux * c + uy * sn), ty - h * (uy * c - ux * sn)}},
                                      p);
                        };
                        if (atEnd) head(*x2, *y2, *x1, *y1);
                        if (atStart) head(*x1, *y1, *x2, *y2);
                    }
                    break;
                }
                case Keyword::DrawRectangle:
                case Keyword::DrawOval: {
                    const auto x = coordinate(*s, "x", "xspace", true, sp), y = coordinate(*s, "y", "yspace", false, sp);
                    if (!x || !y) break;
                    const double w = extent(*s, "width", "widthunit", true, sp), h = extent(*s, "height", "heightunit", false, sp);
                    // Written as a negation so that a size that is not a number is turned away as
                    // well as zero and negative ones.
                    if (!(w > 0) || !(h > 0)) break;
                    const std::string display = s->option("display") ? upperText(tmpl::toText(*s->option("display"))) : "";
                    // Without display= the shape has an outline and no fill. FILL alone gives the
                    // fill without the outline, ALL gives both.
                    Paint p = annotationPaint(*s, "outlineattrs", "fillattrs", display.find("FILL") != std::string::npos ||
                                                                                   display.find("ALL") != std::string::npos);
                    if (!display.empty() && display.find("OUTLINE") == std::string::npos && display.find("ALL") == std::string::npos)
                        p.stroke = false;
                    // The anchor names the point of the shape at (x, y); the centre by default.
                    const std::string anchor = upperText(ctx_.word(s->option("anchor")));
                    // With w = 40 and x = 100 the shape spans 80 to 120; a LEFT anchor makes it
                    // 100 to 140 and a RIGHT one 60 to 100. The vertical part works the same way,
                    // with TOP and BOTTOM read at the start of the name.
                    double left = *x - w / 2, top = *y - h / 2;
                    if (anchor.find("LEFT") != std::string::npos) left = *x;
                    if (anchor.find("RIGHT") != std::string::npos) left = *x - w;
                    if (anchor.rfind("TOP", 0) == 0) top = *y;
                    if (anchor.rfind("BOTTOM", 0) == 0) top = *y - h;
                    if (s->keyword == Keyword::DrawRectangle) {
                        fig_.rect(left, top, w, h, p);
                    } else {
                        std::vector<Point> pts;
                        // The oval is a polygon of 72 corners, one at each 5 degrees of the
                        // ellipse that fills the rectangle.
                        for (int k = 0; k < 72; ++k) {
                            const double a = k * 2 * M_PI / 72;
                            pts.push_back({left + w / 2 + w / 2 * std::cos(a), top + h / 2 + h / 2 * std::sin(a)});
                        }
                        fig_.polygon(pts, p);
                    }
                    break;
                }
                case Keyword::BeginPolygon:
                case Keyword::BeginPolyline: {
                    std::vector<Point> pts;
                    auto add = [&](const Statement& st) {
                        const auto x = coordinate(st, "x", "xspace", true, sp), y = coordinate(st, "y", "yspace", false, sp);
                        if (x && y) pts.push_back({*x, *y});
                    };
                    // The opening statement gives the first corner and the draw statements inside
                    // it give the others in order. A corner without both coordinates is dropped
                    // and its neighbours are joined directly.
                    add(*s);
                    for (const Statement& c : s->children)
                        if (c.keyword == Keyword::Draw) add(c);
                    // A single point has neither a line nor an area to show.
                    if (pts.size() < 2) break;
                    if (s->keyword == Keyword::BeginPolyline) {
                        fig_.path(pts, annotationPaint(*s, "lineattrs", "", false));
                    } else {
                        const std::string display = s->option("display") ? upperText(tmpl::toText(*s->option("display"))) : "";
                        Paint p = annotationPaint(*s, "outlineattrs", "fillattrs", display.find("FILL") != std::string::npos ||
                                                                                       display.find("ALL") != std::string::npos);
                        fig_.polygon(pts, p);
                    }
                    break;
                }
                default: break;
            }
        }
        fig_.part = saved;
    }

    // ---- layouts

    void drawLayout(const Statement& layout, const Box& box) {
        // Sends each kind of layout to its own drawing. Lattice and gridded layouts split the box
        // and come back here through drawCell for nested layouts, so the recursion follows the
        // nesting of the tree. Kinds not named are drawn as a single overlay of their children.
        switch (layout.layoutKind) {
            case LayoutKind::DataPanel:
            case LayoutKind::DataLattice: drawPanels(layout, box); return;
            case LayoutKind::Lattice:
            case LayoutKind::Gridded: {
                std::vector<const Statement*> cells;
                std::vector<const Statement*> loose;
                for (const Statement& c : layout.children) {
                    if (c.keyword == Keyword::Layout) cells.push_back(&c);
                    else if (c.info().cls == tmpl::StatementClass::Plot && c.keyword != Keyword::DiscreteLegend)
                        cells.push_back(&c);
                }
                if (cells.empty()) return;
                // At least one column, so that the divisions by it below are valid whatever the
                // option gives.
                const std::size_t columns =
                    static_cast<std::size_t>(std::max(1.0, ctx_.number(layout, "columns").value_or(1)));
                // Rounded up, so a last row that is not full still gets its place: 5 cells in 2
                // columns make (5 + 1) / 2 = 3 rows.
                const std::size_t rows = (cells.size() + columns - 1) / columns;
                const double w = box.w / static_cast<double>(columns);
                // One column of overlays shares its x axis (range and left edge); rows holding
                // only axis tables take the height of a line of text.
                const bool shareX = columns == 1 && layout.layoutKind == LayoutKind::Lattice;
                // A height of 0 marks a row that takes an equal part of what the fixed rows leave.
                std::vector<double> heights(rows, 0);
                std::size_t flexible = 0;
                double fixed = 0;
                for (std::size_t r = 0; r < rows; ++r) {
                    // cells[r] is the cell of row r because shareX holds just for a single column.
                    if (shareX && tableOnly(*cells[r])) {
                        heights[r] = 18;
                        fixed += 18;
                    } else {
                        ++flexible;
                    }
                }
                // With 400 px, three rows and one of them a table row, the others get (400 - 18) /
                // 2 = 191 px each. The lower bound keeps heights from going negative when the
                // table rows alone fill the box.
                const double each = flexible ? std::max(0.0, box.h - fixed) / static_cast<double>(flexible) : 0;
                for (double& h : heights)
                    if (h == 0) h = flexible ? each : box.h / static_cast<double>(rows);
                // Two passes over a shared column: the first draws nothing and gathers the widest
                // side margins and the joint x range, the second draws with them. Drawing in a
                // single pass would fit the first cells before the later ones had been seen.
                OverlayShare share;
                share.measure = true;
                if (shareX)
                    for (const Statement* c : cells) drawCell(layout, *c, box, &share);
                share.measure = false;
                double y = box.y;
                for (std::size_t i = 0; i < cells.size(); ++i) {
                    const std::size_t r = i / columns;
                    const Box cell{box.x + w * static_cast<double>(i % columns), y, w, heights[r]};
                    // Without a shared column each cell finds its own margins and range.
                    drawCell(layout, *cells[i], cell, shareX ? &share : nullptr);
                    // The row ends after its last column, so y moves once a row and not once a
                    // cell.
                    if (i % columns == columns - 1) y += heights[r];
                }
                return;
            }
            default: {
                std::vector<const Statement*> plots;
                for (const Statement& c : layout.children) plots.push_back(&c);
                drawOverlay(layout, plots, box, nullptr, "");
            }
        }
    }

    // What the cells of a lattice column share: the x range and the room on either side.
    struct OverlayShare {
        // True during the first pass, in which drawOverlay records its needs here and returns
        // before drawing. False while drawing, when it reads them.
        bool measure = false;
        // The largest room any cell of the column asked for, in pixels, which lines the walls up
        // at both edges.
        double left = 0, right = 0;
        Scale x;
    };

    // True for an overlay holding axis tables and nothing else drawn.
    static bool tableOnly(const Statement& cell) {
        // At least one axis table is required. Statements that are not plots make no difference
        // either way.
        if (cell.keyword != Keyword::Layout || cell.layoutKind != LayoutKind::Overlay) return false;
        bool any = false;
        for (const Statement& c : cell.children) {
            if (c.info().cls != tmpl::StatementClass::Plot) continue;
            if (c.keyword != Keyword::AxisTable) return false;
            any = true;
        }
        return any;
    }

    // Draws or measures one cell. An overlay takes its own options; a plot standing directly in
    // the lattice is drawn as an overlay of one, with the lattice's options.
    void drawCell(const Statement& lattice, const Statement& cell, const Box& box, OverlayShare* share) {
        if (cell.keyword == Keyword::Layout && cell.layoutKind == LayoutKind::Overlay) {
            std::vector<const Statement*> plots;
            for (const Statement& c : cell.children) plots.push_back(&c);
            drawOverlay(cell, plots, box, nullptr, "", share);
        } else if (cell.keyword == Keyword::Layout) {
            // A nested layout that is not an overlay adds nothing to the shared range, so the
            // measuring pass passes it by. Drawing it there would put it into the figure twice.
            if (!share || !share->measure) drawLayout(cell, box);
        } else {
            drawOverlay(lattice, {&cell}, box, nullptr, "", share);
        }
    }

    // Axis options of a layout: the last `<axis>axisopts=` (a repeated option: the last counts).
    // The overlays of a panel's prototype take the panel layout's row and column axis options.
    const Value* axisOpts(const Statement& layout, const char* axis) const {
        // A layout's own options win outright: if it has any for this axis, those of the panel are
        // not mixed in. For "x" the panel's option is columnaxisopts and for "y" rowaxisopts.
        if (const Value* own = layout.option(std::string(axis) + "axisopts")) return own;
        if (!panelLayout_ || layout.layoutKind != LayoutKind::Prototype) return nullptr;
        const std::string a(axis);
        const char* panelAxis = a == "x" ? "column" : a == "y" ? "row" : a == "x2" ? "column2" : a == "y2" ? "row2" : "";
        return panelLayout_->option(std::string(panelAxis) + "axisopts");
    }
    // Looks for an option inside an axis option list (sub-lists included); the last one wins.
    const Value* axisOption(const Value* opts, std::string_view name) const {
        // Going into the sub-lists lets callers ask for viewmin by its plain name wherever it is
        // nested. Of several matches, the one furthest on in the list is returned. A null list
        // gives null, so callers need not test for an absent option.
        if (!opts) return nullptr;
        const Value* found = nullptr;
        for (const tmpl::Item& item : opts->items) {
            if (item.isOption() && tmpl::equalsIgnoreCase(item.name, name)) found = &item.value;
            else if (const Value* inner = axisOption(&item.value, name)) found = inner;
        }
        return found;
    }
    // Splits a list of ticks into its texts. A true list gives one text per item; a plain string
    // is read as blank separated words and quoted strings. panelInset uses it for lists of
    // variable names as well.
    std::vector<std::string> tickList(const Value* v) const {
        std::vector<std::string> out;
        if (!v) return out;
        if (v->kind == ValueKind::List) {
            for (const tmpl::Item& i : v->items) out.push_back(ctx_.word(&i.value));
            return out;
        }
        const std::string text = ctx_.word(v);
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
                        // A doubled quote inside a quoted item stands for the quote itself:
                        // 'it''s' gives it's. A string that is not closed runs to the end of the
                        // text.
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
                out.push_back(item);
            } else {
                const std::size_t end = text.find(' ', i);
                const std::string token = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
                char* stop = nullptr;
                const double d = std::strtod(token.c_str(), &stop);
                // A word that is a number from start to end is written through numberText, so that
                // 1 and 1.0 give the same tick text. Other words stay as they are.
                out.push_back(stop && *stop == '\0' ? numberText(d) : token);
                i = end == std::string::npos ? text.size() : end;
            }
        }
        return out;
    }

    // What the options of one axis come to, with the defaults that hold where an option is absent.
    struct AxisSetup {
        AxisType type = AxisType::Linear;
        // Empty where the option is absent or missing, which leaves that end of the range to the
        // data.
        std::optional<double> viewMin, viewMax;
        double base = 10;
        // The categories or tick texts of the tick value list, in its order; empty without one.
        std::vector<std::string> order;
        bool sortAscending = false;
        bool internalOrder = false;  // sortOrder=_InternalData: the order of the rows
        std::string label;
        bool hidden = false;
        bool reverse = false;
        bool integer = false;
        // Grid lines the axis options ask for (griddisplay=on, minorgrid=true), in their look.
        std::optional<StyleElement> grid, minorGrid;
    };
    // Reads the axis options of the layout into an AxisSetup. `categoryWanted` says that some plot
    // on the axis brings categories.
    AxisSetup axisSetup(const Statement& layout, const char* axis, bool categoryWanted) const {
        AxisSetup a;
        const Value* opts = axisOpts(layout, axis);
        const std::string type = upperText(ctx_.word(axisOption(opts, "type")));
        if (type == "DISCRETE") a.type = AxisType::Discrete;
        else if (type == "LOG") a.type = AxisType::Log;
        else if (type == "LINEAR" || type == "TIME") a.type = AxisType::Linear;
        else a.type = categoryWanted ? AxisType::Discrete : AxisType::Linear;
        // Categories have no place on a numeric scale, so a plot that brings them overrules
        // type=LINEAR, LOG or TIME.
        if (categoryWanted) a.type = AxisType::Discrete;
        if (const Value* v = axisOption(opts, "viewmin")) a.viewMin = ctx_.number(*v);
        if (const Value* v = axisOption(opts, "viewmax")) a.viewMax = ctx_.number(*v);
        // A missing number would spoil the range, so such a limit counts as not given.
        if (a.viewMin && isMissing(*a.viewMin)) a.viewMin.reset();
        if (a.viewMax && isMissing(*a.viewMax)) a.viewMax.reset();
        if (const Value* v = axisOption(opts, "base")) a.base = ctx_.number(*v).value_or(10);
        a.order = tickList(axisOption(opts, "tickvaluelist"));
        const std::string sort = upperText(ctx_.word(axisOption(opts, "sortorder")));
        // Any sort order whose name begins with ASCENDING counts.
        a.sortAscending = sort.rfind("ASCENDING", 0) == 0;
        a.internalOrder = sort == "_INTERNALDATA";
        if (const Value* v = axisOption(opts, "label")) a.label = ctx_.word(v);
        a.hidden = upperText(ctx_.word(axisOption(opts, "display"))) == "NONE";
        a.reverse = upperText(ctx_.word(axisOption(opts, "reverse"))) == "TRUE";
        a.integer = upperText(ctx_.word(axisOption(opts, "integer"))) == "TRUE";
        if (upperText(ctx_.word(axisOption(opts, "griddisplay"))) == "ON")
            a.grid = applyAttrs(*styleElement("GraphGridLines"), axisOption(opts, "gridattrs"));
        if (upperText(ctx_.word(axisOption(opts, "minorgrid"))) == "TRUE")
            a.minorGrid = applyAttrs(*styleElement("GraphMinorGridLines"), axisOption(opts, "minorgridattrs"));
        return a;
    }

    using Mask = std::shared_ptr<const std::vector<bool>>;

    // Draws one set of axes with what lies in it, or only measures it for a lattice column. The
    // order is fixed: shapes feed the scales, the fitted scales give the tick texts, those give
    // the margins, the margins give the plot area, and the scales are then fitted again to its
    // real pixels. `statements` may also hold insets, inner margins and annotations, each picked
    // out where it is drawn.
    void drawOverlay(const Statement& layout, const std::vector<const Statement*>& statements, const Box& box,
                     const Mask& maskPtr, const std::string& header, OverlayShare* share = nullptr) {
        // Axis tables in a lattice column get a bare row of text: no axes, no wall, and the full
        // height of the row.
        const bool table = share && tableOnly(layout);
        // An empty mask stands for every row. It is static because the reference below must stay
        // valid for the whole call.
        static const std::vector<bool> kAllRows;
        const std::vector<bool>& mask = maskPtr ? *maskPtr : kAllRows;
        // Shapes over every row fix the axes (shared by all cells of a panel), then the shapes of
        // the rows drawn.
        const bool cycle = upperText(ctx_.word(layout.option("cycleattrs"))) == "TRUE";
        std::vector<const Statement*> plots;
        for (const Statement* s : statements) {
            if (s->info().cls != tmpl::StatementClass::Plot || s->keyword == Keyword::DiscreteLegend ||
                s->keyword == Keyword::ContinuousLegend || skipped(*s))
                continue;
            // Columns computed over all rows cannot be split into panels; columns the data bring
            // (merged per panel, each row carrying its panel's values) can.
            if (!mask.empty() && usesComputedColumns(*s) && !computedColumnsInTable(ctx_, *s, statements)) continue;
            plots.push_back(s);
        }
        // A panel whose row or column shares the range of its own cells only (rowDataRange= or
        // columnDataRange=union) takes that axis's domain from those cells' rows.
        std::vector<PlotShapes> domain, domainY, shown;
        // The rank tells plotShapes which place in the attribute cycle a plot has. It moves on
        // just for data plots, so an axis table between two series does not use up a colour.
        std::size_t rank = 0;
        for (const Statement* s : plots) {
            domain.push_back(plotShapes(ctx_, *s, panelDomainX_ ? *panelDomainX_ : kAllRows, rank, cycle, statements));
            // Without a union range both axes take the same rows, so the shapes need not be built
            // a second time.
            domainY.push_back(panelDomainX_ || panelDomainY_
                                  ? plotShapes(ctx_, *s, panelDomainY_ ? *panelDomainY_ : kAllRows, rank, cycle, statements)
                                  : domain.back());
            // Marker and line layers read their rows through their own mask.
            const auto restrict = [](PlotShapes& p, const Mask& rows) {
                // No mask means the layers go on reading every row.
                if (!rows) return;
                for (MarkerLayer& l : p.markerLayers) l.mask = rows;
                for (LineLayer& l : p.lineLayers) l.mask = rows;
            };
            restrict(domain.back(), panelDomainX_);
            restrict(domainY.back(), panelDomainY_);
            // In a panel cell, `domain` covers more rows than the cell shows, so the cell's own
            // shapes are built from its mask. Elsewhere the two are the same.
            shown.push_back(mask.empty() ? domain.back() : plotShapes(ctx_, *s, mask, rank, cycle, statements));
            if (isDataPlot(*s)) ++rank;
        }
        // Plots on the secondary axes (xaxis=x2, yaxis=y2) have scales of their own, drawn along
        // the top and the right; without a plot on a primary axis, the secondary one serves both.
        std::vector<bool> onX2, onY2;
        bool anyX1 = false, anyX2 = false, anyY1 = false, anyY2 = false;
        for (const Statement* st : plots) {
            onX2.push_back(upperText(ctx_.word(st->option("xaxis"))) == "X2");
            onY2.push_back(upperText(ctx_.word(st->option("yaxis"))) == "Y2");
            (onX2.back() ? anyX2 : anyX1) = true;
            (onY2.back() ? anyY2 : anyY1) = true;
        }
        // Secondary axes are used when both axes of the pair have plots. If all plots ask for y2,
        // the flags are cleared below and they are drawn on the left axis.
        const bool useX2 = anyX2 && anyX1, useY2 = anyY2 && anyY1;
        if (!useX2) onX2.assign(onX2.size(), false);
        if (!useY2) onY2.assign(onY2.size(), false);
        // Index 0 holds the primary axis and index 1 the secondary, so the flags in onX2 and onY2
        // serve as the index. One plot with categories, or one that wants zero on the axis,
        // decides for the axis; the label comes from the first plot that has one.
        struct AxisFacts {
            bool category = false, zero = false;
            std::string label;
        } fx[2], fy[2];
        for (std::size_t i = 0; i < domain.size(); ++i) {
            const PlotShapes& p = domain[i];
            AxisFacts& x = fx[onX2[i]];
            AxisFacts& y = fy[onY2[i]];
            x.category = x.category || p.categoryX;
            y.category = y.category || p.categoryY;
            x.zero = x.zero || p.zeroOnX;
            y.zero = y.zero || p.zeroOnY;
            if (x.label.empty()) x.label = p.xLabel;
            if (y.label.empty()) y.label = p.yLabel;
        }
        const bool catX = fx[0].category, catY = fy[0].category, zeroX = fx[0].zero, zeroY = fy[0].zero;
        std::string xLabel = fx[0].label, yLabel = fy[0].label;
        AxisSetup ax = axisSetup(layout, "x", catX), ay = axisSetup(layout, "y", catY);
        // A label among the axis options takes the place of the one the plots bring.
        if (!ax.label.empty()) xLabel = ax.label;
        if (!ay.label.empty()) yLabel = ay.label;
        AxisSetup ax2 = axisSetup(layout, "x2", fx[1].category), ay2 = axisSetup(layout, "y2", fy[1].category);
        std::string x2Label = ax2.label.empty() ? fx[1].label : ax2.label;
        std::string y2Label = ay2.label.empty() ? fy[1].label : ay2.label;
        Scale sx, sy, sx2, sy2;
        for (std::size_t i = 0; i < domain.size(); ++i) {
            Scale& tx = onX2[i] ? sx2 : sx;
            Scale& ty = onY2[i] ? sy2 : sy;
            // The layers fill two scales at once. When x and y take their ranges from different
            // rows, the values not wanted go into these and are thrown away.
            Scale unusedX, unusedY;
            const bool split = panelDomainX_ || panelDomainY_;
            for (const Shape& s : domain[i].shapes)
                for (const auto& [x, y] : s.points) {
                    // A reference line on y has no x value to offer, so it must not widen the x
                    // range. Likewise reference lines on x, fringes and bands along x say nothing
                    // about y.
                    if (s.kind != Shape::RefY) tx.add(x);
                    if (!split && s.kind != Shape::RefX && s.kind != Shape::Fringe && s.kind != Shape::XBand) ty.add(y);
                }
            for (const MarkerLayer& layer : domain[i].markerLayers) addToScales(layer, tx, split ? unusedY : ty);
            for (const LineLayer& layer : domain[i].lineLayers) addToScales(layer, tx, split ? unusedY : ty);
            if (!split) continue;
            for (const Shape& s : domainY[i].shapes)
                for (const auto& [x, y] : s.points)
                    if (s.kind != Shape::RefX && s.kind != Shape::Fringe && s.kind != Shape::XBand) ty.add(y);
            for (const MarkerLayer& layer : domainY[i].markerLayers) addToScales(layer, unusedX, ty);
            for (const LineLayer& layer : domainY[i].lineLayers) addToScales(layer, unusedX, ty);
        }
        // Inner margins: strips along the top or bottom inside the wall for axis tables and
        // blocks on the overlay's x axis; the data take the rest of the height.
        struct Margin {
            bool top = false;
            std::vector<std::pair<const Statement*, PlotShapes>> plots;
            double height = 0;
        };
        // The strips are collected before any scale is fitted, because their plots add to the x
        // range and their heights narrow the room for the data.
        std::vector<Margin> margins;
        double topStrip = 0, bottomStrip = 0;
        for (const Statement* st : statements) {
            if (st->keyword != Keyword::InnerMargin) continue;
            Margin m;
            m.top = upperText(ctx_.word(st->option("align"))) == "TOP";
            for (const Statement& c : st->children) {
                if (c.info().cls != tmpl::StatementClass::Plot) continue;
                PlotShapes shapes = plotShapes(ctx_, c, mask, 0, false, statements);
                // Values found in the margin's plots join the x scale, so that an axis table or
                // block with an x value no other plot has still gets its place.
                for (const Shape& sh : shapes.shapes)
                    for (const auto& pt : sh.points) sx.add(pt.first);
                // These heights must agree with those used when the strips are drawn further down,
                // or strips would overlap or leave gaps.
                m.height += c.keyword == Keyword::BlockPlot ? 16 : 13;
                m.plots.emplace_back(&c, std::move(shapes));
            }
            (m.top ? topStrip : bottomStrip) += m.height;
            margins.push_back(std::move(m));
        }
        // The cell's x values join the shared scale in the measuring pass, and the joint range
        // comes back in the drawing pass. Both must happen before the first fit, so that room and
        // ticks are worked out from the joint range.
        if (share && share->measure) share->x.merge(sx);
        if (share && !share->measure) sx.merge(share->x);
        if (table) ax.hidden = ay.hidden = true;
        // Categories: the tick list first, then as found (sorted when asked). In the rows' own
        // order (the procedure has sorted them) the values found come first, then any tick
        // value no row holds.
        auto orderOf = [](const AxisSetup& a, const Scale& probe, AxisType t) {
            if (t == AxisType::Discrete && a.internalOrder) {
                // Fitted as a copy, on a dummy length from 0 to 1, because just the list of
                // categories is wanted and the caller's scale must stay as it is. With C and A in
                // the data and a tick list of A, B, C the order becomes C, A, B.
                Scale copy = probe;
                copy.fit(AxisType::Discrete, 0, 1, std::nullopt, std::nullopt);
                std::vector<std::string> order = copy.categories();
                for (const std::string& v : a.order)
                    if (std::find(order.begin(), order.end(), v) == order.end()) order.push_back(v);
                return order;
            }
            std::vector<std::string> order = a.order;
            // Sorting applies where no tick list is given, since a list states an order of its
            // own.
            if (t == AxisType::Discrete && order.empty() && a.sortAscending) {
                Scale copy = probe;
                copy.fit(AxisType::Discrete, 0, 1, std::nullopt, std::nullopt);
                order = copy.categories();
                std::sort(order.begin(), order.end());
            }
            return order;
        };

        // Room for tick texts and labels.
        Box plot = box;
        // The panel cell's header strip takes 14 px from the top of the box.
        if (!header.empty()) {
            plot.y += 14;
            plot.h -= 14;
        }
        const double tickSize = 8.5, labelSize = 10;
        // The tick texts are needed before the plot area is known, so a copy is fitted to a dummy
        // length of 100 px to get them.
        Scale probeY = sy;
        probeY.fit(ay.type, 0, 100, ay.viewMin, ay.viewMax, ay.base, orderOf(ay, sy, ay.type), zeroY);
        double yTickWidth = 0;
        for (const Tick& t : probeY.ticks()) yTickWidth = std::max(yTickWidth, textWidth(t.text, tickSize));
        // The widest tick text, 10 px for the tick mark and gaps, and 16 px for a label if there
        // is one. With "100" as the widest text that is 14.025 + 10 + 16 = 40.025 px. A hidden
        // axis leaves 6 px.
        const double left = ay.hidden ? 6 : yTickWidth + 10 + (yLabel.empty() ? 0 : labelSize + 6);
        double right = 10, top = 0;
        if (useY2 && !ay2.hidden) {
            Scale probe = sy2;
            probe.fit(ay2.type, 0, 100, ay2.viewMin, ay2.viewMax, ay2.base, orderOf(ay2, sy2, ay2.type), fy[1].zero);
            double widest = 0;
            for (const Tick& t : probe.ticks()) widest = std::max(widest, textWidth(t.text, tickSize));
            right = widest + 10 + (y2Label.empty() ? 0 : labelSize + 6);
        }
        if (useX2 && !ax2.hidden) top = tickSize + 10 + (x2Label.empty() ? 0 : labelSize + 6);
        // Category texts too wide for their place are turned; they then need more room below.
        double xTurned = 0;
        // The bands are measured over the width that will be left for the data, since whether the
        // texts fit depends on it.
        if (ax.type == AxisType::Discrete) {
            Scale probeX = sx;
            probeX.fit(ax.type, 0, box.w - left - 10, ax.viewMin, ax.viewMax, ax.base, orderOf(ax, sx, ax.type));
            double widest = 0;
            for (const Tick& t : probeX.ticks()) widest = std::max(widest, textWidth(displayText(t.text), tickSize));
            // A text at 45 degrees reaches down about 0.71 of its length, so 60 px of text need
            // 42.6 px. A quarter of the box's height is the limit, so that long texts cannot
            // squeeze out the plot.
            if (widest > probeX.bandWidth() - 2) xTurned = std::min(widest * 0.71, box.h / 4);
        }
        const double bottom = ax.hidden ? 6 : tickSize + 10 + xTurned + (xLabel.empty() ? 0 : labelSize + 6);
        if (share && share->measure) {
            // The end of the measuring pass. Nothing has gone into the figure up to here, and
            // nothing may, since the same cell comes through again to be drawn.
            share->left = std::max(share->left, left);
            share->right = std::max(share->right, right);
            return;
        }
        if (share) {
            // The column's common margins take the place of the cell's own, so that the left and
            // right edges of its walls line up.
            plot.x += share->left;
            plot.w -= share->left + share->right;
        } else {
            plot.x += left;
            plot.w -= left + right;
        }
        plot.y += 6 + top;
        plot.h -= bottom + 6 + top;
        if (table) {  // a line of texts filling its row
            plot.y = box.y;
            plot.h = box.h;
        }
        // A plot area under 10 px either way is left empty, which also keeps negative sizes out of
        // the steps below.
        if (plot.w < 10 || plot.h < 10) return;
        // reverse=true turns an axis end for end.
        // Numeric axes without a view range or a zero base keep markers at the ends of the data
        // clear of the wall's edge.
        auto pad = [](const AxisSetup& a, bool zero, bool end) {
            // A fixed limit, a zero base or a category axis runs right up to the wall; otherwise 6
            // px are kept free at that end.
            const bool fixed = end ? a.viewMax.has_value() : a.viewMin.has_value();
            return a.type == AxisType::Discrete || zero || fixed ? 0.0 : 6.0;
        };
        const double padL = pad(ax, zeroX, false), padR = pad(ax, zeroX, true);
        const double padB = pad(ay, zeroY, false), padT = pad(ay, zeroY, true);
        // Each pad belongs to an end of the data, not to a side of the wall: padL stays with the
        // low end, so it moves to the right side when the axis is reversed.
        const double xFrom = ax.reverse ? plot.x + plot.w - padL : plot.x + padL, xTo = ax.reverse ? plot.x + padR : plot.x + plot.w - padR;
        // Either strip may take at most a third of the height, which leaves the data at least a
        // third.
        const double dataTop = plot.y + std::min(topStrip, plot.h / 3), dataBottom = plot.y + plot.h - std::min(bottomStrip, plot.h / 3);
        // y grows downwards, so the low end of the axis normally starts at the bottom.
        const double yFrom = ay.reverse ? dataTop + padB : dataBottom - padB, yTo = ay.reverse ? dataBottom - padT : dataTop + padT;
        sx.setIntegerTicks(ax.integer);
        sy.setIntegerTicks(ay.integer);
        // The fit that counts, on real pixels. From here on the scales place data, ticks, grid
        // lines and annotations alike.
        sx.fit(ax.type, xFrom, xTo, ax.viewMin, ax.viewMax, ax.base, orderOf(ax, sx, ax.type), zeroX);
        sy.fit(ay.type, yFrom, yTo, ay.viewMin, ay.viewMax, ay.base, orderOf(ay, sy, ay.type), zeroY);
        if (useX2) {
            sx2.setIntegerTicks(ax2.integer);
            sx2.fit(ax2.type, ax2.reverse ? xTo : xFrom, ax2.reverse ? xFrom : xTo, ax2.viewMin, ax2.viewMax, ax2.base,
                    orderOf(ax2, sx2, ax2.type), fx[1].zero);
        }
        if (useY2) {
            sy2.setIntegerTicks(ay2.integer);
            sy2.fit(ay2.type, ay2.reverse ? yTo : yFrom, ay2.reverse ? yFrom : yTo, ay2.viewMin, ay2.viewMax, ay2.base,
                    orderOf(ay2, sy2, ay2.type), fy[1].zero);
        }

        // The strip is 13 px high and starts 1 px down, which fills the 14 px set aside above. It
        // spans the width of the plot area, known just now.
        if (!header.empty()) {
            fig_.part = "header";
            Paint strip;
            strip.fill = true;
            strip.fillColour = 0xE6E9EE;
            strip.stroke = true;
            strip.strokeColour = styleElement("GraphOutlines")->color;
            strip.strokeWidth = 0.5;
            fig_.rect(plot.x, box.y + 1, plot.w, 13, strip);
            TextStyle st;
            st.size = 9;
            fig_.text(plot.x + plot.w / 2, box.y + 11, header, st);
        }
        // From here the order is the order of layers: wall fill, grid lines, axes, plots, margin
        // strips, wall outline, annotations, insets and placeholders.
        if (!table) drawWall(layout, plot, true);
        if (useX2) drawGrid(plot, sx2, ax2, true);
        if (useY2) drawGrid(plot, sy2, ay2, false);
        drawGridAndAxes(plot, sx, sy, ax, ay, xLabel, yLabel, tickSize, labelSize, box);
        if (useX2 && !ax2.hidden) drawSecondaryAxis(plot, sx2, true, x2Label, tickSize, labelSize);
        if (useY2 && !ay2.hidden) drawSecondaryAxis(plot, sy2, false, y2Label, tickSize, labelSize);
        // Lines and areas may run past the range when the view is limited, so plots are cut at the
        // wall. The clip must be closed before the margin strips, outline and annotations.
        fig_.clip(plot.x, plot.y, plot.w, plot.h);
        for (std::size_t i = 0; i < plots.size(); ++i) {
            fig_.part = "plot " + upperText(plots[i]->info().name);
            const Scale& px = onX2[i] ? sx2 : sx;
            const Scale& py = onY2[i] ? sy2 : sy;
            for (const Shape& s : shown[i].shapes) drawShape(s, px, py, plot);
            for (const LineLayer& layer : shown[i].lineLayers) {
                // Layers keep pointing at the data rows instead of holding drawn points, so a copy
                // is given the scales and the row mask of this cell and then handed to the figure.
                // The mask is shared and not copied, and stays alive for as long as a layer holds
                // it.
                LineLayer placed = layer;
                placed.mask = maskPtr;
                placed.sx = px;
                placed.sy = py;
                fig_.lines(std::move(placed));
            }
            for (const MarkerLayer& layer : shown[i].markerLayers) {
                MarkerLayer placed = layer;
                placed.mask = maskPtr;
                placed.sx = px;
                placed.sy = py;
                fig_.markers(std::move(placed));
            }
        }
        fig_.endClip();
        {
            // Top strips are stacked downwards from the upper edge and bottom strips upwards from
            // the lower one, so the first bottom strip lies lowest.
            double above = plot.y, below = plot.y + plot.h;
            for (const Margin& m : margins) {
                for (const auto& [statement, shapes] : m.plots) {
                    const double h = statement->keyword == Keyword::BlockPlot ? 16 : 13;
                    const Box strip{plot.x, m.top ? above : below - h, plot.w, h};
                    (m.top ? above : below) += m.top ? h : -h;
                    fig_.part = "margin " + upperText(statement->info().name);
                    for (const Shape& sh : shapes.shapes) {
                        if (sh.kind == Shape::Text) {
                            TextStyle st;
                            st.size = 8;
                            st.colour = sh.style.color;
                            // A strip has no y scale of its own, so texts take their x from the
                            // data and sit at mid height of the strip. An x with no place on the
                            // axis leaves its text out.
                            if (auto x = sx.map(sh.points[0].first)) fig_.text(*x, strip.y + strip.h / 2 + 3, displayText(sh.text), st);
                        } else {
                            // The strip is passed as the plot area, so that a band along x fills
                            // the strip's height and not the whole wall.
                            drawShape(sh, sx, sy, strip);
                        }
                    }
                }
            }
        }
        if (!table) drawWall(layout, plot, false);
        std::vector<const Statement*> notes;
        for (const Statement* st : statements)
            if (st->info().cls == tmpl::StatementClass::Draw) notes.push_back(st);
        // Here the annotations get all three areas and the scales, so coordinates in data values
        // work.
        drawAnnotations(notes, {{0, 0, fig_.width, fig_.height}, box, plot, &sx, &sy});
        // A layout nested in an overlay is drawn as a box of texts over the plots, and not through
        // drawLayout.
        for (const Statement* st : statements)
            if (st->keyword == Keyword::Layout) drawInset(*st, plot);
        if (!panelInset_.lines.empty())
            drawInsetBox(panelInset_.lines, panelInset_.halign, panelInset_.valign, panelInset_.border, plot);
        // Plots that could not be drawn are named from the top left corner down, 16 px apart.
        double py = plot.y + 4;
        for (std::size_t i = 0; i < plots.size(); ++i)
            if (shown[i].placeholder) {
                placeholder(std::string(plots[i]->info().name), plot.x + 4, py, false);
                py += 16;
            }
    }

    // The wall: its fill under the plots, its outline over them (walldisplay= none, (fill),
    // (outline), or both by default).
    void drawWall(const Statement& layout, const Box& plot, bool fillPass) {
        // Called twice: before the plots for the fill and after them for the outline, so that bars
        // do not cover the frame.
        fig_.part = "wall";
        bool fill = true, outline = true;
        if (const Value* v = layout.option("walldisplay")) {
            const std::string text = upperText(tmpl::toText(*v));
            // NONE wins over any other word, and STANDARD keeps both parts. Otherwise a part is
            // drawn if it is named.
            if (text.find("NONE") != std::string::npos) fill = outline = false;
            else if (text.find("STANDARD") == std::string::npos) {
                fill = text.find("FILL") != std::string::npos;
                outline = text.find("OUTLINE") != std::string::npos;
            }
        }
        const StyleElement walls = *styleElement("GraphWalls");
        Paint p;
        if (fillPass) {
            if (!fill) return;
            p.fill = true;
            p.fillColour = walls.fill;
            // wallcolor= replaces the style's fill when it resolves to a colour; otherwise the
            // style's stays.
            if (const Value* c = layout.option("wallcolor"))
                if (auto rgb = colourOf(*c)) p.fillColour = *rgb;
        } else {
            if (!outline) return;
            p.stroke = true;
            p.strokeColour = walls.color;
        }
        fig_.rect(plot.x, plot.y, plot.w, plot.h, p);
    }

    // Grid lines across the plot area at an axis's ticks (minor ones halfway between), under
    // the plots; whether the axis itself is shown or not.
    void drawGrid(const Box& plot, const Scale& scale, const AxisSetup& a, bool isX) {
        if (!a.grid && !a.minorGrid) return;
        fig_.part = isX ? "grid x" : "grid y";
        auto line = [&](double at, const StyleElement& st) {
            const double from = isX ? plot.x : plot.y, to = isX ? plot.x + plot.w : plot.y + plot.h;
            // Ticks may lie outside the plot area. Half a pixel of tolerance keeps those that miss
            // the edge through rounding.
            if (!std::isfinite(at) || at < from - 0.5 || at > to + 0.5) return;
            const Paint p = Paint::stroked(st.color, st.thickness, st.dash);
            if (isX) fig_.line(at, plot.y, at, plot.y + plot.h, p);
            else fig_.line(plot.x, at, plot.x + plot.w, at, p);
        };
        const std::vector<Tick>& ticks = scale.ticks();
        // Minor lines go first so that the major ones lie on top. Halfway is meant in pixels
        // between neighbouring ticks, and none is drawn beyond the first or the last tick.
        if (a.minorGrid)
            for (std::size_t i = 1; i < ticks.size(); ++i) line((ticks[i - 1].position + ticks[i].position) / 2, *a.minorGrid);
        if (a.grid)
            for (const Tick& t : ticks) line(t.position, *a.grid);
    }

    // Draws the grid lines of both axes and then the axes with ticks, texts and labels. Hiding an
    // axis leaves its grid lines in place. `box` is the whole cell, used to place the labels near
    // its outer edge.
    void drawGridAndAxes(const Box& plot, const Scale& sx, const Scale& sy, const AxisSetup& ax, const AxisSetup& ay,
                         const std::string& xLabel, const std::string& yLabel, double tickSize, double labelSize,
                         const Box& box) {
        drawGrid(plot, sx, ax, true);
        drawGrid(plot, sy, ay, false);
        const Paint axisPaint = Paint::stroked(styleElement("GraphAxisLines")->color);
        TextStyle tick;
        tick.size = tickSize;
        tick.colour = styleElement("GraphValueText")->color;
        TextStyle label;
        label.size = labelSize;
        label.colour = styleElement("GraphLabelText")->color;
        if (!ax.hidden) {
            fig_.part = "axis x";
            fig_.line(plot.x, plot.y + plot.h, plot.x + plot.w, plot.y + plot.h, axisPaint);
            // Tick texts wider than their spacing are turned to read upwards.
            double spacing = plot.w;
            // The closest pair of ticks decides. With a single tick the whole width is free.
            for (std::size_t i = 1; i < sx.ticks().size(); ++i)
                spacing = std::min(spacing, std::fabs(sx.ticks()[i].position - sx.ticks()[i - 1].position));
            TextStyle xt = tick;
            // One text that is too wide turns them all, so the axis reads evenly. The anchor goes
            // to the end of the text, so that a turned text ends at its tick and hangs down to the
            // left.
            for (const Tick& t : sx.ticks())
                if (textWidth(displayText(t.text), tickSize) > spacing - 2) {
                    xt.rotate = -45;
                    xt.anchor = Anchor::End;
                }
            for (const Tick& t : sx.ticks()) {
                if (t.position < plot.x - 0.5 || t.position > plot.x + plot.w + 0.5) continue;
                fig_.line(t.position, plot.y + plot.h, t.position, plot.y + plot.h + 4, axisPaint);
                fig_.text(t.position, plot.y + plot.h + 6 + tickSize, displayText(t.text), xt);
            }
            // The room below the plot beyond what level texts need (34.5 px at the usual sizes).
            // With 80 px below the plot the label moves 45.5 px further down, clear of the turned
            // texts.
            const double turned = xt.rotate != 0 ? box.y + box.h - (plot.y + plot.h) - (tickSize + 10 + labelSize + 6) : 0;
            if (!xLabel.empty())
                fig_.text(plot.x + plot.w / 2, plot.y + plot.h + 10 + tickSize + labelSize + 2 + std::max(turned, 0.0),
                          displayText(xLabel), label);
        }
        if (!ay.hidden) {
            fig_.part = "axis y";
            fig_.line(plot.x, plot.y, plot.x, plot.y + plot.h, axisPaint);
            TextStyle yt = tick;
            yt.anchor = Anchor::End;
            for (const Tick& t : sy.ticks()) {
                if (t.position < plot.y - 0.5 || t.position > plot.y + plot.h + 0.5) continue;
                fig_.line(plot.x - 4, t.position, plot.x, t.position, axisPaint);
                fig_.text(plot.x - 6, t.position + tickSize * 0.35, displayText(t.text), yt);
            }
            if (!yLabel.empty()) {
                TextStyle yl = label;
                yl.rotate = -90;
                // Taken from the cell's box and not from the plot, so the y labels in a lattice
                // column line up even when the cells need different room for their tick texts.
                const double x = box.x + labelSize + 1;
                fig_.text(x, plot.y + plot.h / 2, displayText(yLabel), yl);
            }
        }
    }

    // The X2 axis along the top of the plot area or the Y2 axis along its right side.
    void drawSecondaryAxis(const Box& plot, const Scale& scale, bool isX, const std::string& label, double tickSize,
                           double labelSize) {
        // Plots assigned to this axis use a scale of their own, so it gets its own ticks and
        // texts. The room for them was set aside in drawOverlay, which calls this just when the
        // axis is in use and not hidden.
        fig_.part = isX ? "axis x2" : "axis y2";
        const Paint axisPaint = Paint::stroked(styleElement("GraphAxisLines")->color);
        TextStyle tick;
        tick.size = tickSize;
        tick.colour = styleElement("GraphValueText")->color;
        TextStyle title;
        title.size = labelSize;
        title.colour = styleElement("GraphLabelText")->color;
        if (isX) {
            fig_.line(plot.x, plot.y, plot.x + plot.w, plot.y, axisPaint);
            for (const Tick& t : scale.ticks()) {
                if (t.position < plot.x - 0.5 || t.position > plot.x + plot.w + 0.5) continue;
                fig_.line(t.position, plot.y, t.position, plot.y - 4, axisPaint);
                fig_.text(t.position, plot.y - 6, displayText(t.text), tick);
            }
            if (!label.empty()) fig_.text(plot.x + plot.w / 2, plot.y - tickSize - 12, displayText(label), title);
            return;
        }
        const double x = plot.x + plot.w;
        fig_.line(x, plot.y, x, plot.y + plot.h, axisPaint);
        tick.anchor = Anchor::Start;
        double widest = 0;
        for (const Tick& t : scale.ticks()) {
            if (t.position < plot.y - 0.5 || t.position > plot.y + plot.h + 0.5) continue;
            fig_.line(x, t.position, x + 4, t.position, axisPaint);
            fig_.text(x + 6, t.position + tickSize * 0.35, displayText(t.text), tick);
            // The label stands beyond the widest text drawn, so this must be known before the
            // label is placed.
            widest = std::max(widest, textWidth(displayText(t.text), tickSize));
        }
        if (!label.empty()) {
            // Turned the other way from the label of the left axis, so that it reads downwards.
            title.rotate = 90;
            fig_.text(x + 10 + widest + 4, plot.y + plot.h / 2, displayText(label), title);
        }
    }

    void drawShape(const Shape& s, const Scale& sx, const Scale& sy, const Box& plot) {
        // `plot` is the wall, or the strip when the shape belongs to an inner margin. A shape
        // whose values have no place on the scales is left out.
        if (s.kind == Shape::ErrorBar) return drawErrorBar(fig_, s, sx, sy);
        if (s.kind == Shape::RefX || s.kind == Shape::RefY) {
            Paint p;
            p.stroke = true;
            p.strokeColour = s.style.color;
            p.strokeWidth = s.style.thickness;
            p.dash = s.style.dash;
            TextStyle label;
            label.size = 8;
            label.colour = styleElement("GraphValueText")->color;
            // A reference line runs across the whole plot area at its one value. Its label goes to
            // the top, right of a vertical line, or to the right end, above a horizontal one.
            if (s.kind == Shape::RefX) {
                if (auto x = sx.map(s.points[0].first)) {
                    fig_.line(*x, plot.y, *x, plot.y + plot.h, p);
                    label.anchor = Anchor::Start;
                    fig_.text(*x + 2, plot.y + 9, displayText(s.text), label);
                }
            } else if (auto y = sy.map(s.points[0].second)) {
                fig_.line(plot.x, *y, plot.x + plot.w, *y, p);
                label.anchor = Anchor::End;
                fig_.text(plot.x + plot.w - 2, *y - 2, displayText(s.text), label);
            }
            return;
        }
        if (s.kind == Shape::XBand) {
            auto a = sx.map(s.points[0].first), z = sx.map(s.points[1].first);
            if (!a || !z) return;
            Paint p = Paint::filled(s.style.fill);
            p.stroke = true;
            p.strokeColour = 0xC8CED8;
            p.strokeWidth = 0.5;
            // The two ends may come in either order, as on a reversed axis, so the smaller one is
            // the left edge and the width is the distance between them.
            fig_.rect(std::min(*a, *z), plot.y, std::fabs(*z - *a), plot.h, p);
            TextStyle st;
            st.size = 8;
            st.colour = s.style.color;
            // The band's text is drawn when it fits, with 2 px allowed over, so that texts of
            // narrow neighbouring bands do not run into each other.
            if (!s.text.empty() && textWidth(displayText(s.text), 8) < std::fabs(*z - *a) + 2)
                fig_.text((*a + *z) / 2, plot.y + 10, displayText(s.text), st);
            return;
        }
        if (s.kind == Shape::Slope) {
            // The line is given by a point and a slope in data units. Mapping that point and the
            // one a unit further in x turns the slope into pixels.
            auto x0 = sx.map(s.points[0].first), y0 = sy.map(s.points[0].second);
            auto x1 = sx.map(AxisValue::num(s.points[0].first.number + 1));
            auto y1 = sy.map(AxisValue::num(s.points[0].second.number + s.slope));
            // Two points at the same x would divide by zero below.
            if (!x0 || !y0 || !x1 || !y1 || std::fabs(*x1 - *x0) < 1e-12) return;
            // Pixels of y per pixel of x; the line runs from the left edge to the right edge.
            const double k = (*y1 - *y0) / (*x1 - *x0);
            const Paint p = Paint::stroked(s.style.color, s.style.thickness, s.style.dash);
            fig_.line(plot.x, *y0 + k * (plot.x - *x0), plot.x + plot.w, *y0 + k * (plot.x + plot.w - *x0), p);
            return;
        }
        if (s.kind == Shape::Fringe || s.kind == Shape::DropX || s.kind == Shape::DropY) {
            const Paint p = Paint::stroked(s.style.color, s.style.thickness, s.style.dash);
            auto x = sx.map(s.points[0].first);
            if (!x) return;
            if (s.kind == Shape::Fringe) {
                // A tick up from the lower edge, a twentieth of the height but at most 10 px: 6 px
                // in a plot 120 px high.
                fig_.line(*x, plot.y + plot.h, *x, plot.y + plot.h - std::min(10.0, plot.h / 20), p);
                return;
            }
            auto y = sy.map(s.points[0].second);
            if (!y) return;
            // Drop lines run from the point to the start of the other axis, so they follow that
            // axis when it is reversed.
            if (s.kind == Shape::DropX) fig_.line(*x, *y, *x, sy.from(), p);
            else fig_.line(*x, *y, sx.from(), *y, p);
            return;
        }
        std::vector<Point> pts;
        for (const auto& [x, y] : s.points) {
            auto px = sx.map(x), py = sy.map(y);
            if (!px || !py) {
                // Lines and areas skip a point that cannot be placed and join its neighbours. For
                // other kinds the shape makes no sense without all its points, so it is dropped
                // whole.
                if (s.kind == Shape::Line || s.kind == Shape::Area) continue;
                return;
            }
            pts.push_back({*px, *py});
        }
        if (pts.empty()) return;
        switch (s.kind) {
            case Shape::Marker: marker(pts[0].x, pts[0].y, s.style, s.markerSize, s.filled, s.opacity); break;
            case Shape::Line: {
                Paint p;
                p.stroke = true;
                p.strokeColour = s.style.color;
                p.strokeWidth = s.style.thickness;
                p.dash = s.style.dash;
                p.strokeAlpha = s.opacity;
                fig_.path(pts, p);
                break;
            }
            case Shape::Area: {
                // A pattern takes the place of both the plain fill and the outline.
                if (!s.pattern.empty()) return drawFillPattern(fig_, pts, s.pattern, s.style.color);
                Paint p;
                p.fill = true;
                p.fillColour = s.style.fill;
                p.fillAlpha = s.opacity;
                p.stroke = s.outlined;
                p.strokeColour = s.style.color;
                fig_.polygon(pts, p);
                break;
            }
            case Shape::Rect: {
                if (pts.size() < 2) return;
                Paint p;
                p.fill = s.filled;
                p.fillColour = s.style.fill;
                p.fillAlpha = s.opacity;
                p.stroke = s.outlined;
                p.strokeColour = s.style.color;
                fig_.rect(pts[0].x, pts[0].y, pts[1].x - pts[0].x, pts[1].y - pts[0].y, p);
                break;
            }
            case Shape::Arrow: {
                if (pts.size() < 2) return;
                const Paint p = Paint::stroked(s.style.color, s.style.thickness, s.style.dash);
                fig_.line(pts[0].x, pts[0].y, pts[1].x, pts[1].y, p);
                const double dx = pts[1].x - pts[0].x, dy = pts[1].y - pts[0].y, len = std::hypot(dx, dy);
                if (len > 0.5) {
                    // The head: two strokes 6 px long at 25 degrees either side of the shaft.
                    const double ux = dx / len, uy = dy / len, c = std::cos(0.436), sn = std::sin(0.436);
                    // The head is at most 6 px and no more than half the shaft, so an arrow 8 px
                    // long gets a head of 4 px.
                    const double head = std::min(6.0, len / 2);
                    fig_.path({{pts[1].x - head * (ux * c - uy * sn), pts[1].y - head * (uy * c + ux * sn)},
                               pts[1],
                               {pts[1].x - head * (ux * c + uy * sn), pts[1].y - head * (uy * c - ux * sn)}},
                              p);
                }
                break;
            }
            case Shape::Text: {
                TextStyle st;
                st.size = 8;
                st.colour = s.style.color;
                st.anchor = s.anchor;
                // Text that starts at its point moves 3 px right and is centred on the point's
                // height; centred or right aligned text stays where the point is.
                const double dx = s.anchor == Anchor::Start ? 3 : 0, dy = s.anchor == Anchor::Start ? st.size * 0.35 : 0;
                // A negative markerSize lifts the text by half that size and 2 px more: -10 gives
                // -7.
                fig_.text(pts[0].x + dx, pts[0].y + dy + (s.markerSize < 0 ? s.markerSize / 2 - 2 : 0), displayText(s.text), st);
                break;
            }
            default: break;
        }
    }

    // ---- panels

    const Statement* panelLayout_ = nullptr;  // the panel layout whose cells are being drawn
    // The rows that fix the x and y ranges of the panel cell being drawn; null: every row.
    std::shared_ptr<const std::vector<bool>> panelDomainX_, panelDomainY_;
    // The inset drawn in the panel cell being drawn: lines (text, alignment) and placement.
    struct PanelInset {
        // Empty lines mean there is no inset, and that is what drawOverlay tests.
        std::vector<std::pair<std::string, std::string>> lines;
        std::string halign, valign;
        bool border = false;
    };
    // Set for one cell at a time and emptied after it, so that an inset does not show up in
    // overlays drawn later.
    PanelInset panelInset_;

    void drawPanels(const Statement& layout, const Box& box) {
        panelLayout_ = &layout;
        // Which cells exist and in what grid comes from the record; without its "panels" object
        // nothing is drawn.
        const json* panels = in_.record && in_.record->contains("panels") ? &(*in_.record)["panels"] : nullptr;
        if (!panels || !panels->is_object()) return;
        std::vector<int> cols;
        std::vector<std::string> names;
        for (const json& v : panels->value("classVars", json::array())) {
            names.push_back(v.get<std::string>());
            // A class variable the table does not have gets a negative column. It then narrows no
            // mask but still appears in the header.
            cols.push_back(ctx_.columnNamed(names.back()));
        }
        const json cells = panels->value("cells", json::array());
        // Numbers of the cells on this page, counted from 1, in the order they fill the grid.
        const json drawn = panels->value("cellsDrawn", json::array());
        const int64_t columns = std::max<int64_t>(1, panels->value("columns", int64_t{1}));
        const int64_t rows = std::max<int64_t>(1, panels->value("rows", int64_t{1}));
        // The cell content: the prototype layout's statements, or the panel's own.
        std::vector<const Statement*> content;
        // Statements written directly in the panel layout are the content when there is no
        // prototype.
        const Statement* proto = &layout;
        for (const Statement& c : layout.children)
            if (c.keyword == Keyword::Layout && c.layoutKind == LayoutKind::Prototype) proto = &c;
        for (const Statement& c : proto->children) content.push_back(&c);
        const double w = box.w / static_cast<double>(columns), h = box.h / static_cast<double>(rows);
        // What is needed to draw a cell once all of them are known. The slot is its place on the
        // page, counted from 0 along the rows.
        struct CellMask {
            Mask mask;
            Box box;
            std::string header;
            int64_t slot;
        };
        std::vector<CellMask> cellMasks;
        const bool skipEmpty = panels->value("skipEmptyCells", false);
        int64_t slot = 0;
        for (const json& index : drawn) {
            const int64_t k = index.get<int64_t>() - 1;
            // Numbers outside the list of cells are passed over.
            if (k < 0 || k >= static_cast<int64_t>(cells.size())) continue;
            const json& tuple = cells[static_cast<std::size_t>(k)];
            auto maskOwned = std::make_shared<std::vector<bool>>(static_cast<std::size_t>(ctx_.table().rows), false);
            std::vector<bool>& mask = *maskOwned;
            for (int64_t r = 0; r < ctx_.table().rows; ++r) {
                bool match = true;
                // A row belongs to the cell when it matches the cell's value in each class column.
                // Numbers are compared exactly, null stands for a missing value, and anything else
                // is compared as text.
                for (std::size_t v = 0; v < cols.size() && v < tuple.size() && match; ++v) {
                    if (cols[v] < 0) continue;
                    if (tuple[v].is_number()) match = ctx_.cellNumber(cols[v], r) == tuple[v].get<double>();
                    else if (tuple[v].is_null()) match = ctx_.cellMissing(cols[v], r);
                    else match = ctx_.cellText(cols[v], r) == tuple[v].get<std::string>();
                }
                mask[static_cast<std::size_t>(r)] = match;
            }
            // SkipEmptyCells=true: a cell without rows takes no place on the page.
            if (skipEmpty && std::find(mask.begin(), mask.end(), true) == mask.end()) continue;
            std::string header;
            // Gives headers such as "region = 1, group = A", with a point for a missing value.
            for (std::size_t v = 0; v < names.size() && v < tuple.size(); ++v) {
                if (!header.empty()) header += ", ";
                header += names[v] + " = " +
                          (tuple[v].is_number() ? numberText(tuple[v].get<double>())
                                                : tuple[v].is_string() ? tuple[v].get<std::string>() : ".");
            }
            // Cells fill the page row by row: with 3 columns, slot 4 lies in column 4 % 3 = 1 and
            // row 4 / 3 = 1, both counted from 0.
            const Box cell{box.x + w * static_cast<double>(slot % columns), box.y + h * static_cast<double>(slot / columns), w, h};
            // A header of one blank keeps the strip when there are no class variables to name,
            // because drawOverlay draws it for any header that is not empty.
            cellMasks.push_back({maskOwned, cell, header.empty() ? " " : header, slot});
            ++slot;
        }
        // rowDataRange=union: the cells of one row of the page share the y range of their rows;
        // columnDataRange=union: the cells of one column share the x range.
        const auto unionOf = [&](const char* option) {
            const Value* v = layout.option(option);
            return v && upperText(tmpl::toText(*v)) == "UNION";
        };
        const bool rowUnion = unionOf("rowdatarange"), columnUnion = unionOf("columndatarange");
        // Joins the rows of all cells that `same` puts in one group with the given slot. With 3
        // columns and slots 0 to 5, slot 4 shares its y range with slots 3 and 5 and its x range
        // with slot 1.
        const auto sharedMask = [&](auto same, int64_t of) {
            auto shared = std::make_shared<std::vector<bool>>(static_cast<std::size_t>(ctx_.table().rows), false);
            for (const CellMask& other : cellMasks)
                if (same(other.slot) == same(of))
                    for (std::size_t r = 0; r < shared->size(); ++r)
                        if ((*other.mask)[r]) (*shared)[r] = true;
            return shared;
        };
        // A second loop, because a shared range needs the masks of later cells too.
        for (const CellMask& c : cellMasks) {
            Mask yDomain = rowUnion ? sharedMask([&](int64_t s) { return s / columns; }, c.slot) : nullptr;
            Mask xDomain = columnUnion ? sharedMask([&](int64_t s) { return s % columns; }, c.slot) : nullptr;
            // drawOverlay reads these fields instead of taking them as arguments. They are set
            // before each cell and cleared after it, so a range does not carry over into another
            // overlay.
            panelDomainX_ = xDomain;
            panelDomainY_ = yDomain;
            panelInset_ = panelInset(layout, *c.mask);
            drawOverlay(*proto, content, c.box, c.mask, c.header);
            panelInset_ = {};
            panelDomainX_.reset();
            panelDomainY_.reset();
        }
        panelLayout_ = nullptr;
    }

    // The panel layout's inset=(variables) with its insetOpts=: one line per variable, "name =
    // value" (the value alone with contentDisplay=VALUE), the value of the cell's first row.
    PanelInset panelInset(const Statement& layout, const std::vector<bool>& mask) const {
        PanelInset inset;
        const Value* vars = layout.option("inset");
        if (!vars) return inset;
        const Value* opts = layout.option("insetopts");
        // axisOption serves here as a general search through nested options, and an absent list
        // gives null.
        const bool valueOnly = upperText(ctx_.word(axisOption(opts, "contentdisplay"))) == "VALUE";
        int64_t row = -1;
        for (std::size_t r = 0; r < mask.size(); ++r)
            if (mask[r]) {
                row = static_cast<int64_t>(r);
                break;
            }
        // A cell without rows has no value to show, so it gets no inset.
        if (row < 0) return inset;
        for (const std::string& name : tickList(vars)) {
            const int col = ctx_.columnNamed(name);
            // Variables the table does not have are left out of the inset without a message.
            if (col < 0) continue;
            const std::string value = ctx_.cellMissing(col, row) ? "." : ctx_.cellText(col, row);
            inset.lines.emplace_back(valueOnly ? value : name + " = " + value, "LEFT");
        }
        inset.halign = upperText(ctx_.word(axisOption(opts, "halign")));
        inset.valign = upperText(ctx_.word(axisOption(opts, "valign")));
        // With neither alignment given, the box goes to the right. An empty vertical alignment
        // means the top in drawInsetBox.
        if (inset.halign.empty() && inset.valign.empty()) inset.halign = "RIGHT";
        inset.border = upperText(ctx_.word(axisOption(opts, "border"))) == "TRUE";
        return inset;
    }
};

// Stands in when the input brings no table. It is static, so a reference to it stays valid for the
// rest of the run.
const OutputTable& emptyTable() {
    static const OutputTable kEmpty;
    return kEmpty;
}

// The same for an input without dynamic values.
const std::vector<DynamicValue>& noDynamics() {
    static const std::vector<DynamicValue> kNone;
    return kNone;
}

// The width or height asked for in design pixels. A plain number goes through pixels(), and
// anything else, such as a dynamic reference, is resolved by the context.
double designSize(const DrawContext& ctx, const Statement& graph, const char* option, double fallback) {
    const Value* v = graph.option(option);
    if (!v) return fallback;
    double size = fallback;
    if (v->kind == ValueKind::Number) size = pixels(*v, fallback);
    else if (auto n = ctx.number(*v)) size = *n;
    // Sizes outside 16 to 20000 px, and values that are not a number, give the fallback: a design
    // width of 10 is drawn as 640.
    return size >= 16 && size <= 20000 ? size : fallback;
}

}  // namespace

namespace {
// Made on first use, so that setting an observer works whatever the order in which the program's
// static objects are built.
std::function<void(const Figure&)>& figureObserver() {
    static std::function<void(const Figure&)> observer;
    return observer;
}
}  // namespace

// Replaces the observer set before. An empty function turns observing off, since the constructor
// tests it before the call.
void setFigureObserver(std::function<void(const Figure&)> observer) { figureObserver() = std::move(observer); }

// All the drawing happens here; the write methods put out the finished figure and can be called
// repeatedly. A missing table or missing dynamics are replaced by empty ones.
GraphPicture::GraphPicture(const GraphInput& input)
    : ctx_(std::make_unique<DrawContext>(input.table ? *input.table : emptyTable(),
                                         input.dynamics ? *input.dynamics : noDynamics())) {
    const Statement* graph = input.tree ? input.tree->graph() : nullptr;
    if (graph) {
        // Fixed before the drawing starts, so that the empty frame below has the size asked for
        // even when the drawing fails.
        figure_.width = designSize(*ctx_, *graph, "designwidth", 640);
        figure_.height = designSize(*ctx_, *graph, "designheight", 480);
    }
    try {
        // A missing graph takes the same way out as a failed drawing and ends in the empty frame.
        if (!graph) throw std::invalid_argument("no graph");
        GraphDrawer drawer(input, *ctx_, figure_);
        drawer.draw(*graph, figure_.width, figure_.height);
    } catch (const std::exception&) {
        // A render that cannot be drawn gives its empty frame.
        const double w = figure_.width, h = figure_.height;
        // A new figure drops whatever was drawn before the failure. That resets the size as well,
        // which is why it is saved first.
        figure_ = Figure{};
        figure_.width = w;
        figure_.height = h;
        Paint frame = Paint::filled(0xFFFFFF);
        frame.stroke = true;
        frame.strokeColour = 0x404040;
        figure_.rect(0.5, 0.5, w - 1, h - 1, frame);
    }
    // Runs for the empty frame as well, and before the observer, which therefore sees the figure
    // as the writers get it.
    placeMarkers(figure_);
    if (figureObserver()) figureObserver()(figure_);
}

// Defined where DrawContext is a complete type, which the unique pointer needs in order to delete
// it.
GraphPicture::~GraphPicture() = default;



bool GraphPicture::writePng(const std::string& path, double resolution) const {
    // The namespace must be named here: plain writePng would find this member and not the function
    // that writes a figure.
    return draw::writePng(figure_, path, resolution);
}

bool GraphPicture::writeSvg(const std::string& path, double resolution) const {
    return draw::writeSvg(figure_, path, resolution);
}

}  // namespace minihost::output::draw
