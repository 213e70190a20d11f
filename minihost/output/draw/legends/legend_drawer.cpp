#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <unordered_map>

#include "minihost/output/draw/legends/legend_drawer.h"
#include "minihost/output/draw/legends/auto_align.h"
#include "minihost/output/draw/plots/colour_response.h"
#include "minihost/output/draw/plots/fill_pattern.h"
#include "minihost/output/draw/values/display_text.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/base/drawer_names.h"
#include "minihost/output/draw/legends/drawn_looks.h"
#include "minihost/output/draw/texts/text_fit.h"
#include "minihost/output/draw/texts/text_look.h"

namespace minihost::output::draw::drawer {

const LegendDrawer::Named& LegendDrawer::namedStatements(const Statement& graph) {
    if (named_.graph == &graph) return named_;
    named_ = Named{};
    named_.graph = &graph;
    tmpl::forEachStatement(graph, [&](const Statement& s) {
        named_.all.push_back(&s);
        const bool item = s.keyword == Keyword::LegendItem;
        if (!item && (s.info().cls != tmpl::StatementClass::Plot || s.keyword == Keyword::DiscreteLegend ||
                      s.keyword == Keyword::ContinuousLegend))
            return;
        std::vector<const Statement*>& list = item ? named_.items : named_.plots;
        if (const tmpl::Item* n = tmpl::peekOption(s.items, "name"))
            (item ? named_.firstItem : named_.firstPlot).try_emplace(upperText(ctx_.word(&n->value)), list.size());
        list.push_back(&s);
    });
    return named_;
}

// A LEGENDITEM: a marker, line or fill swatch in its attributes, or its text (type=text), with
// its label; its LabelAttrs= and TextAttrs= give their texts looks over the legend's.
LegendEntry LegendDrawer::legendItemEntry(const Statement& item, const LegendLooks& looks) const {
    const std::string type = upperText(ctx_.word(ctx_.option(item, "type")));
    LegendEntry e;
    e.label = ctx_.word(ctx_.option(item, "label"));
    if (const Value* attrs = e.label.empty() ? nullptr : ctx_.option(item, "labelattrs"))
        e.look = textLookOver(ctx_, attrs, looks.value);
    StyleElement base = groupStyle(ctx_, 0);
    if (type == "LINE") {
        e.kind = LegendEntry::LineSwatch;
        e.style = applyAttrs(ctx_, base, ctx_.option(item, "lineattrs"));
    } else if (type == "FILL") {
        e.kind = LegendEntry::FillSwatch;
        e.style = applyAttrs(ctx_, base, ctx_.option(item, "fillattrs"), true);
        if (const Value* outline = ctx_.option(item, "outlineattrs")) e.style.color = applyAttrs(ctx_, e.style, outline).color;
    } else if (type == "TEXT") {
        // Its text where a swatch stands, in the colour of the legend's values unless its
        // TextAttrs= say otherwise.
        e.kind = LegendEntry::MarkerSwatch;
        e.style = base;
        e.mark = ctx_.word(ctx_.option(item, "text"));
        e.markLook = textLookOver(ctx_, ctx_.option(item, "textattrs"), looks.value);
    } else {
        e.kind = LegendEntry::MarkerSwatch;
        e.style = applyAttrs(ctx_, base, ctx_.option(item, "markerattrs"));
    }
    return e;
}

LegendDrawer::LegendLooks LegendDrawer::looksOf(const Statement& legend, bool titled) const {
    LegendLooks looks;
    looks.title.colour = styleElement(ctx_, "GraphLabelText")->color;
    looks.value.colour = looks.ramp.colour = styleElement(ctx_, "GraphValueText")->color;
    const Value* title = titled ? ctx_.option(legend, "titleattrs") : nullptr;
    looks.title = textLookOver(ctx_, title, looks.title);
    looks.titleWeightAsked = title && (title->kind == ValueKind::List || title->kind == ValueKind::Call) &&
                             tmpl::peekOption(title->items, "weight");
    const Value* values = ctx_.option(legend, "valueattrs");
    looks.value = textLookOver(ctx_, values, looks.value);
    looks.ramp = textLookOver(ctx_, values, looks.ramp);
    return looks;
}

std::vector<LegendEntry> LegendDrawer::legendEntries(const Statement& graph, const Statement& legend, bool drawn,
                                                     const std::vector<const Statement*>* here) {
    if (!drawn)
        if (auto known = measured_.find(&legend); known != measured_.end()) return known->second;
    std::vector<LegendEntry> listed;
    std::vector<LegendEntry>& entries = drawn ? listed : measured_[&legend];
    // Drawn: what the audit keeps of the legend is worked out anew.
    if (drawn) audited_.erase(&legend);
    bool anyDrawn = false;  // a plot it names is drawn
    const Named& index = namedStatements(graph);
    const std::vector<const Statement*>& all = index.all;
    // A name is looked for among the LEGENDITEMs, then among the plots, as a search in the
    // graph's order would: the names of the statements it passes count as read (once).
    std::size_t itemsPassed = 0, plotsPassed = 0;
    const auto pass = [this](const std::vector<const Statement*>& list, std::size_t& passed, std::size_t upTo) {
        for (; passed < std::min(upTo, list.size()); ++passed) ctx_.option(*list[passed], "name");
    };
    // integer=true: a continuous legend ticks whole numbers only (read once a plot is named).
    std::optional<bool> integers;
    // fillItemOutline=auto: a fill swatch is outlined as its plot outlines its areas; else
    // every fill swatch is outlined in full, so that it shows.
    std::optional<bool> outlineAsPlot;
    // The legend's looks of its texts, read once a LEGENDITEM is named (its texts' looks are
    // given over them).
    std::optional<LegendLooks> looks;
    // The entries each name gives, worked out once however often the legend lists it (by the
    // name in upper case).
    std::unordered_map<std::string, std::vector<LegendEntry>> named;
    for (const tmpl::Item& item : legend.items) {
        if (item.isOption()) continue;
        const std::string name = ctx_.word(&item.value);
        const auto [known, fresh] = named.try_emplace(upperText(name));
        if (!fresh) {
            entries.insert(entries.end(), known->second.begin(), known->second.end());
            continue;
        }
        std::vector<LegendEntry>& shown = known->second;
        const auto legendItem = index.firstItem.find(known->first);
        const bool isItem = legendItem != index.firstItem.end();
        pass(index.items, itemsPassed, isItem ? legendItem->second + 1 : index.items.size());
        if (isItem) {
            if (!looks) looks = looksOf(legend, false);
            shown.push_back(legendItemEntry(*index.items[legendItem->second], *looks));
            anyDrawn = true;
        } else if (const auto plot = index.firstPlot.find(known->first); plot != index.firstPlot.end()) {
            pass(index.plots, plotsPassed, plot->second + 1);
            const Statement& named = *index.plots[plot->second];
            auto fromShapes = plotEntries_.find(&named);
            if (fromShapes == plotEntries_.end()) fromShapes = plotEntries_.emplace(&named, sources_.plotEntries(named, all)).first;
            std::optional<std::vector<LegendEntry>> plotted = fromShapes->second;
            // A plot drawn by groups and coloured by a response gives its groups' entries and
            // its ramp: a discrete legend lists the groups, a continuous one shows the ramp.
            if (plotted && std::any_of(plotted->begin(), plotted->end(), [](const LegendEntry& e) { return e.byResponse; })) {
                const bool ramps = legend.keyword == Keyword::ContinuousLegend;
                std::erase_if(*plotted, [&](const LegendEntry& e) { return (e.kind == LegendEntry::Ramp) != ramps; });
            }
            // Once drawn, the plot lists the looks it drew (a plot drawn in no plot area, as
            // its shapes give them).
            if (drawn && plotted)
                if (const std::vector<DrawnPlot>* drawings = sources_.drawings ? sources_.drawings(named) : nullptr;
                    drawings && !drawings->empty()) {
                    // A plot of the overlay holding the legend: its drawing there, the last.
                    const bool own = here && std::find(here->begin(), here->end(), &named) != here->end();
                    plotted = entriesDrawn(std::move(*plotted), own ? std::vector<DrawnPlot>{drawings->back()} : *drawings);
                }
            if (plotted && drawn && fig_.audit.wanted) {
                FigureAudit::Legend& audited = audited_[&legend];
                audited.plots.push_back(named.offset);
                if (plotted->empty()) audited.emptyNames.emplace_back(named.offset, upperText(named.info().name));
            }
            if (plotted) {
                anyDrawn = true;
                if (!integers) integers = upperText(ctx_.word(ctx_.option(legend, "integer"))) == "TRUE";
                if (!outlineAsPlot) outlineAsPlot = upperText(ctx_.word(ctx_.option(legend, "fillitemoutline"))) == "AUTO";
                for (LegendEntry& e : *plotted) {
                    e.integerTicks = *integers;
                    e.outlined = e.outlined || !*outlineAsPlot;
                }
                shown = std::move(*plotted);
            }
        } else {
            pass(index.plots, plotsPassed, index.plots.size());
        }
        entries.insert(entries.end(), shown.begin(), shown.end());
    }
    // A continuous legend's ramp stands upright with orient=vertical, and without orient= in a
    // legend along the left or right side.
    if (legend.keyword == Keyword::ContinuousLegend) {
        const std::string orient = upperText(ctx_.word(ctx_.option(legend, "orient")));
        const LegendPlace place = legendPlace(legend);
        const bool upright = orient == "VERTICAL" || (orient.empty() && !place.cell && !place.inside &&
                                                      (place.side == "LEFT" || place.side == "RIGHT"));
        for (LegendEntry& e : entries) e.vertical = upright && e.kind == LegendEntry::Ramp && e.high > e.low;
    }
    sortEntries(legend, entries);
    if (drawn && anyDrawn && entries.empty() && !withoutEntries(legend)) emptyOfDrawn_.push_back(&legend);
    return entries;
}

void LegendDrawer::sortEntries(const Statement& legend, std::vector<LegendEntry>& entries) const {
    // Read only where there is something to order: a legend left empty reads none of its
    // options, and is named as not drawn.
    if (entries.empty()) return;
    const Value* order = ctx_.option(legend, "sortorder");
    if (!order) return;
    // sortOrder=: the entries by their texts as shown, up or down (equal texts keep their order),
    // or the order the plots give turned round (reverseAuto); auto keeps that order.
    const std::string way = upperText(ctx_.word(order));
    if (way == "ASCENDINGFORMATTED" || way == "DESCENDINGFORMATTED")
        std::stable_sort(entries.begin(), entries.end(), [up = way == "ASCENDINGFORMATTED"](const LegendEntry& a, const LegendEntry& b) {
            return up ? a.label < b.label : b.label < a.label;
        });
    else if (way == "REVERSEAUTO")
        std::reverse(entries.begin(), entries.end());
}

std::vector<LegendEntry> LegendDrawer::entriesDrawn(std::vector<LegendEntry> shapes, const std::vector<DrawnPlot>& drawings) const {
    // A ramp stands for the range of the plot's values, not for a look of its marks.
    if (std::any_of(shapes.begin(), shapes.end(), [](const LegendEntry& e) { return e.kind == LegendEntry::Ramp; }))
        return shapes;
    const auto colours = [](const LegendEntry& e) { return swatchColours(e.kind, e.style, e.marker); };
    const auto same = [&](const LegendEntry& a) {
        return [&a, &colours](const LegendEntry& b) { return a.kind == b.kind && a.label == b.label && colours(a) == colours(b); };
    };
    // The entries of each drawing whose look it drew a mark in (an entry showing no colour of
    // its own stays as given), each once.
    std::vector<LegendEntry> drew;
    for (const DrawnPlot& d : drawings) {
        std::set<uint32_t> inks;
        drawnColours(fig_, d.from, d.to, inks);
        for (const LegendEntry& e : d.legend) {
            // The ramp of groups coloured by a response is shown by a continuous legend only.
            if (e.kind == LegendEntry::Ramp) continue;
            const std::vector<uint32_t> c = colours(e);
            // A group whose marks take the colours of a response shows no colour of its own; an
            // entry an attribute map lists is shown whether the plot drew its look or not.
            const bool shown = c.empty() || e.byResponse || e.byMap ||
                               std::any_of(c.begin(), c.end(), [&](uint32_t x) { return inks.count(x) > 0; });
            if (shown && std::none_of(drew.begin(), drew.end(), same(e))) drew.push_back(e);
        }
    }
    std::vector<LegendEntry> out;
    for (LegendEntry& e : shapes)
        if (std::any_of(drew.begin(), drew.end(), same(e)) && std::none_of(out.begin(), out.end(), same(e)))
            out.push_back(std::move(e));
    // A look a drawing drew that the page's entries lack (a drawing over fewer rows may give a
    // value another look): after the last entry of its value, else at the end.
    for (const LegendEntry& d : drew) {
        if (std::any_of(out.begin(), out.end(), same(d))) continue;
        const auto last = std::find_if(out.rbegin(), out.rend(), [&](const LegendEntry& e) { return e.label == d.label; });
        out.insert(last == out.rend() ? out.end() : last.base(), d);
    }
    return out;
}

// Where a legend goes: a cell of a gridded or lattice layout (drawn there), inside its overlay's
// plot area (location=inside, placed by halign= and valign=, top right by default), along the side
// a side bar holding it is aligned to, or outside along the side its halign= or valign= names
// (valign=top or bottom: a row there; else halign=left or right: a column there; else below).
LegendDrawer::LegendPlace LegendDrawer::legendPlace(const Statement& legend) const {
    LegendPlace place;
    const Statement* parent = sources_.parentOf(legend);
    if (parent && parent->keyword == Keyword::Layout &&
        (parent->layoutKind == LayoutKind::Gridded || parent->layoutKind == LayoutKind::Lattice)) {
        place.cell = true;
        return place;
    }
    place.halign = upperText(ctx_.word(ctx_.option(legend, "halign")));
    place.valign = upperText(ctx_.word(ctx_.option(legend, "valign")));
    if (parent && parent->keyword == Keyword::Sidebar) {
        place.side = upperText(ctx_.word(ctx_.option(*parent, "align")));
        if (place.side != "TOP" && place.side != "LEFT" && place.side != "RIGHT") place.side = "BOTTOM";
        return place;
    }
    place.inside = upperText(ctx_.word(ctx_.option(legend, "location"))) == "INSIDE";
    if (place.valign == "TOP" || place.valign == "BOTTOM") place.side = place.valign;
    else if (place.halign == "LEFT" || place.halign == "RIGHT") place.side = place.halign;
    else place.side = "BOTTOM";
    return place;
}

// A legend's entries, its title first.
std::vector<LegendEntry> LegendDrawer::legendBlockEntries(const Statement& graph, const Statement& legend, bool drawn,
                                                          const std::vector<const Statement*>* here) {
    std::vector<LegendEntry> entries = legendEntries(graph, legend, drawn, here);
    if (entries.empty()) return entries;
    const Value* title = ctx_.option(legend, "title");
    if (!title) return entries;
    // A legend titled with the group variable of a plot whose group draws one line (a LINEPARM
    // given by numbers: X= and Y= numbers, SLOPE= none, a number or missing, as the plot reads
    // them) shows no groups of it: when none of the plots it names draws groups, the title (the
    // variable's name or label) is left out. The plots' options are looked at, not read.
    const std::string text = ctx_.word(title);
    const Named& index = namedStatements(graph);
    const auto oneLine = [&](const Statement& s) {
        const tmpl::Item* x = tmpl::peekOption(s.items, "x");
        const tmpl::Item* y = tmpl::peekOption(s.items, "y");
        const tmpl::Item* slope = tmpl::peekOption(s.items, "slope");
        return s.keyword == Keyword::LineParm && x && y && ctx_.number(x->value) && ctx_.number(y->value) &&
               (!slope || slope->value.kind == ValueKind::Missing || ctx_.number(slope->value));
    };
    bool titlesOneLine = false, drawsGroups = false;
    for (const tmpl::Item& item : legend.items) {
        if (item.isOption()) continue;
        const auto plot = index.firstPlot.find(upperText(ctx_.word(&item.value)));
        if (plot == index.firstPlot.end()) continue;
        const Statement& s = *index.plots[plot->second];
        const tmpl::Item* group = tmpl::peekOption(s.items, "group");
        if (!group) continue;
        if (!oneLine(s)) {
            drawsGroups = true;
            continue;
        }
        const int column = ctx_.columnNamed(ctx_.word(&group->value));
        if (column < 0) continue;
        const TableColumn& c = ctx_.table().columns()[static_cast<std::size_t>(column)];
        titlesOneLine = titlesOneLine || text == c.name || (!c.label.empty() && text == c.label);
    }
    if (!titlesOneLine || drawsGroups) entries.insert(entries.begin(), LegendEntry{LegendEntry::Title, text, StyleElement{}});
    return entries;
}

// Legends outside the plots, each in its own block, along the side it names: the room is taken
// now, the legend drawn in it by finish().
void LegendDrawer::drawOutside(const Statement& graph, Box& area) {
    tmpl::forEachStatement(graph, [&](const Statement& s) {
        if (s.keyword != Keyword::DiscreteLegend && s.keyword != Keyword::ContinuousLegend) return;
        const LegendPlace place = legendPlace(s);
        if (place.cell || place.inside) return;
        // A legend outside the plots has no border (unless border=true frames it) and no
        // background of its own: border=false and opaque=false ask for what is drawn.
        optionIs(s, "border", "FALSE");
        optionIs(s, "opaque", "FALSE");
        const auto entries = legendBlockEntries(graph, s, false);
        const bool column = place.side == "LEFT" || place.side == "RIGHT";
        const double maxWidth = column ? area.w / 3 : area.w;
        std::optional<std::pair<Box, bool>> block;
        if (!entries.empty()) block = legendBlock(layoutFor(s, entries, maxWidth, column), area, place.side, place);
        pending_.push_back([this, &graph, &s, place, column, maxWidth, block] {
            fig_.part = "legend";
            const auto drawn = legendBlockEntries(graph, s, true);
            if (drawn.empty() || !block) return audit(s, {}, fig_.ops.size());
            const LegendLayout lay = layoutFor(s, drawn, maxWidth, column);
            // Fewer entries than measured: a column stands where its valign= puts it in the room
            // taken, rows from its top.
            Box box = block->first;
            if (column && lay.height < box.h && place.valign != "TOP")
                box.y += place.valign == "BOTTOM" ? box.h - lay.height : (box.h - lay.height) / 2;
            box.h = lay.height;
            const std::size_t from = fig_.ops.size();
            frameIfAsked(s, lay, box, block->second);
            drawLegendLayout(lay, box, block->second);
            audit(s, drawn, from);
        });
    });
}

bool LegendDrawer::optionIs(const Statement& legend, const char* name, const char* value) const {
    const tmpl::Item* item = tmpl::peekOption(legend.items, name);
    if (!item || upperText(ctx_.word(&item->value)) != value) return false;
    ctx_.option(legend, name);  // read: the picture shows it
    return true;
}

void LegendDrawer::finish() {
    const std::string saved = fig_.part;
    for (const std::function<void()>& draw : pending_) draw();
    pending_.clear();
    fig_.part = saved;
}

int LegendDrawer::across(const Statement& legend) const {
    const double a = ctx_.number(legend, "across").value_or(0);
    return a >= 1 && a <= 1000 ? static_cast<int>(a) : 0;
}

// The legends of an overlay placed inside its plot area, over the plots, drawn once they are
// (insets placed after keep clear of them): the plots of the overlay list the looks they drew
// here, a plot of another drew everywhere so far.
void LegendDrawer::drawInside(const Statement& graph, const std::vector<const Statement*>& statements, const Box& plot) {
    const std::string saved = fig_.part;
    fig_.part = "legend";
    std::vector<Box> taken;
    std::optional<std::vector<Box>> marks;
    for (const Statement* s : statements) {
        if (s->keyword != Keyword::DiscreteLegend && s->keyword != Keyword::ContinuousLegend) continue;
        const LegendPlace place = legendPlace(*s);
        if (!place.inside) continue;
        const auto entries = legendBlockEntries(graph, *s, true, &statements);
        if (entries.empty()) {
            audit(*s, entries, fig_.ops.size());
            continue;
        }
        const LegendLayout lay = layoutFor(*s, entries, plot.w * 0.6, false);
        const double w = lay.width + 8, h = lay.height;
        // Top right unless placed; a legend placed only up or down stands in the middle.
        double x = plot.x + plot.w - w - 4, y = plot.y + 4;
        if (place.halign == "LEFT") x = plot.x + 4;
        else if (place.halign == "CENTER" || (place.halign.empty() && !place.valign.empty())) x = plot.x + (plot.w - w) / 2;
        if (place.valign == "BOTTOM") y = plot.y + plot.h - h - 4;
        else if (place.valign == "CENTER") y = plot.y + (plot.h - h) / 2;
        // Not placed: where autoAlign= finds it covers the least of the data.
        if (place.halign.empty() && place.valign.empty())
            if (const std::optional<Point> at = autoAlignPlace(ctx_, fig_, ctx_.option(*s, "autoalign"), plot, w, h, marks, taken)) {
                x = at->x;
                y = at->y;
            }
        // Two legends in one corner: the later one moves down (or up from the bottom).
        for (const Box& b : taken)
            if (x < b.x + b.w && b.x < x + w && y < b.y + b.h && b.y < y + h)
                y = place.valign == "BOTTOM" ? b.y - h - 2 : b.y + b.h + 2;
        taken.push_back({x, y, w, h});
        // Outlined unless border=false; the plots show faintly through the box unless
        // opaque=true hides them.
        Paint frame;
        frame.fill = true;
        frame.fillColour = styleElement(ctx_, "GraphBackground")->fill;
        frame.fillAlpha = optionIs(*s, "opaque", "TRUE") ? 1 : 0.85;
        // Outlined without border=, and with border=true: both ask for what is drawn.
        frame.stroke = !optionIs(*s, "border", "FALSE");
        optionIs(*s, "border", "TRUE");
        frame.strokeColour = styleElement(ctx_, "GraphOutlines")->color;
        frame.strokeWidth = 0.5;
        const std::size_t from = fig_.ops.size();
        fig_.rect(x, y, w, h, frame);
        drawLegendLayout(lay, {x + 4, y, w - 8, h}, false);
        audit(*s, entries, from);
    }
    fig_.part = saved;
}

LegendDrawer::LegendLayout LegendDrawer::layoutLegend(const std::vector<LegendEntry>& entries, double maxWidth, int perRow,
                                                      bool column, const LegendLooks& looks) {
    // Entries flow left to right, in as many rows as they need (at most `perRow` a row when
    // given; one a row in a column); a title stands on a row of its own above a column.
    LegendLayout lay;
    lay.entries = entries;
    lay.looks = looks;
    lay.rows.emplace_back();
    double used = 0;
    std::size_t inRow = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const double w = legendEntryWidth(entries[i], looks);
        const bool title = entries[i].kind == LegendEntry::Title;
        const bool full = (column && inRow >= 1) || (perRow > 0 && inRow >= static_cast<std::size_t>(perRow)) ||
                          used + w > maxWidth;
        if (full && !lay.rows.back().empty()) {
            lay.rows.emplace_back();
            used = 0;
            inRow = 0;
        }
        lay.rows.back().push_back(i);
        used += w;
        lay.width = std::max(lay.width, used);
        if (!title) ++inRow;
        else if (column || perRow > 0) {
            // A title over entries in columns keeps its own row.
            lay.rows.emplace_back();
            used = 0;
            inRow = 0;
        }
    }
    if (lay.rows.back().empty()) lay.rows.pop_back();
    lay.height = 8;
    for (const auto& row : lay.rows) lay.height += rowHeight(lay, row);
    return lay;
}

double LegendDrawer::legendEntryWidth(const LegendEntry& e, const LegendLooks& looks) {
    // An upright ramp: its bar with ticks and values right of it.
    if (e.kind == LegendEntry::Ramp && e.high > e.low && e.vertical)
        return kRampBar + 4 + rampValuesWidth(e, looks.ramp) + kLegendGap;
    // A ramp with values: its bar with ticks below, the texts of its ends overhanging a little
    // (more for larger values).
    if (e.kind == LegendEntry::Ramp && e.high > e.low)
        return kRampWidth + kLegendGap + 12 * std::max(1.0, looks.ramp.size / kRampValueText);
    // A text item's text where a swatch stands: as wide as the swatch at least.
    const double swatch = e.mark.empty() ? kLegendSwatch : std::max(kLegendSwatch, textWidth(displayText(e.mark), *e.markLook));
    const double mark = e.kind == LegendEntry::Title ? 0 : swatch + 4;
    TextStyle measured = labelLook(e, looks);
    if (e.kind == LegendEntry::Title && !looks.titleWeightAsked) measured.bold = false;
    return mark + textWidth(displayText(e.label), measured) + kLegendGap;
}

// The block of a laid-out legend along a side of `area`, which loses the room it takes.
std::pair<Box, bool> LegendDrawer::legendBlock(const LegendLayout& lay, Box& area, std::string_view side, const LegendPlace& place) {
    const bool column = side == "LEFT" || side == "RIGHT";
    const double height = lay.height, widest = lay.width;
    double y = area.y + area.h - height + 4;
    Box block = area;
    if (side == "TOP") {
        y = area.y + 4;
        area.y += height + 4;
        area.h -= height + 4;
    } else if (column) {
        y = area.y + (area.h - height) / 2 + 4;
        if (place.valign == "TOP") y = area.y + 4;
        else if (place.valign == "BOTTOM") y = area.y + area.h - height;
        block.w = widest;
        if (side == "RIGHT") block.x = area.x + area.w - widest;
        else area.x += widest + 4;
        area.w -= widest + 4;
    } else {
        area.h -= height + 4;
    }
    // A row along the top or the bottom is centred, or at the side halign= names.
    if (!column && (place.halign == "LEFT" || place.halign == "RIGHT")) {
        block.w = widest;
        if (place.halign == "RIGHT") block.x = area.x + area.w - widest;
    }
    return {{block.x, y - 4, block.w, height}, !column};
}

// Draws a laid-out legend in a box: rows from its top, centred across it when asked.
void LegendDrawer::frameIfAsked(const Statement& legend, const LegendLayout& lay, const Box& box, bool centred) {
    if (!optionIs(legend, "border", "TRUE")) return;
    // The entries' width as drawn: a title stands in its own weight, which its measure may not
    // have taken.
    double content = std::max(0.0, lay.width - kLegendGap);
    for (const LegendEntry& e : lay.entries)
        if (e.kind == LegendEntry::Title) content = std::max(content, textWidth(displayText(e.label), lay.looks.title));
    const double left = centred ? box.x + (box.w - content) / 2 : box.x;
    Paint frame;
    frame.stroke = true;
    frame.strokeColour = styleElement(ctx_, "GraphOutlines")->color;
    frame.strokeWidth = 0.5;
    fig_.rect(left - 4, box.y, content + 8, box.h, frame);
}

void LegendDrawer::drawLegendLayout(const LegendLayout& lay, const Box& box, bool centred) {
    const double swatch = kLegendSwatch;
    double y = box.y + 4;
    for (const auto& row : lay.rows) {
        const double height = rowHeight(lay, row);
        double rowWidth = 0;
        for (std::size_t i : row) rowWidth += legendEntryWidth(lay.entries[i], lay.looks);
        if (!lay.at.empty()) rowWidth = lay.width;  // columns line up from row to row
        const double left = centred ? box.x + (box.w - rowWidth + kLegendGap) / 2 : box.x;
        double x = left;
        for (std::size_t i : row) {
            const LegendEntry& e = lay.entries[i];
            if (!lay.at.empty()) x = left + lay.at[i];
            const double cy = y + textRowHeight(lay, row) / 2;
            if (e.kind == LegendEntry::Title) {
                TextStyle st = lay.looks.title;
                st.anchor = Anchor::Start;
                fig_.text(x, cy + st.size * 0.35, displayText(e.label), st);
                x += legendEntryWidth(e, lay.looks);
                continue;
            }
            double markWidth = swatch;
            if (e.kind == LegendEntry::Ramp && e.high > e.low) {
                drawRamp(e, x, e.vertical ? y + 4 : cy - 5, lay.looks.ramp);
                x += legendEntryWidth(e, lay.looks);
                continue;
            }
            if (!e.mark.empty()) {
                // A text item: its text where the swatch stands.
                TextStyle st = *e.markLook;
                st.anchor = Anchor::Start;
                const std::string mark = displayText(e.mark);
                markWidth = std::max(swatch, textWidth(mark, st));
                fig_.text(x + (markWidth - textWidth(mark, st)) / 2, cy + st.size * 0.35, mark, st);
            } else if (e.kind == LegendEntry::Ramp) {
                // A ramp over one value: that value's colour, labelled with the value.
                fig_.rect(x, cy - 5, swatch, 10, Paint::filled(e.style.fill));
            } else if (e.kind == LegendEntry::FillSwatch) {
                // The swatch as the plot fills its areas, outlined (in full, unless it follows
                // a plot that draws no outlines).
                Paint p;
                p.fill = true;
                p.fillColour = e.style.fill;
                p.fillAlpha = std::clamp(e.opacity, 0.0, 1.0);
                p.stroke = e.outlined;
                p.strokeColour = e.style.color;
                if (e.pattern.empty()) fig_.rect(x, cy - 5, swatch, 10, p);
                else
                    drawPatternedArea(fig_, {{x, cy - 5}, {x + swatch, cy - 5}, {x + swatch, cy + 5}, {x, cy + 5}}, p,
                                      e.pattern, e.patternColour, p.fillAlpha);
            } else if (e.kind == LegendEntry::LineSwatch) {
                Paint p;
                p.stroke = true;
                p.strokeColour = e.style.color;
                p.strokeAlpha = std::clamp(e.opacity, 0.0, 1.0);
                p.strokeWidth = e.style.thickness;
                p.dash = e.style.dash;
                fig_.line(x, cy, x + swatch, cy, p);
                // The marker the line carries at its points, on the line's middle.
                if (e.marker) fig_.marker(x + swatch / 2, cy, *e.marker, 0, e.filled, e.opacity);
            } else {
                fig_.marker(x + swatch / 2, cy, e.style, 0, e.filled, e.opacity);
            }
            TextStyle st = labelLook(e, lay.looks);
            st.anchor = Anchor::Start;
            fig_.text(x + markWidth + 4, cy + st.size * 0.35, displayText(e.label), st);
            x += legendEntryWidth(e, lay.looks);
        }
        y += height;
    }
}

// A legend that is a cell of a gridded or lattice layout, in a column at the cell's middle:
// drawn by finish().
void LegendDrawer::drawCell(const Statement& graph, const Statement& legend, const Box& cell) {
    pending_.push_back([this, &graph, &legend, cell] { drawCellNow(graph, legend, cell); });
}

void LegendDrawer::drawCellNow(const Statement& graph, const Statement& legend, const Box& cell) {
    const std::string saved = fig_.part;
    fig_.part = "legend";
    const auto entries = legendBlockEntries(graph, legend, true);
    if (entries.empty()) audit(legend, entries, fig_.ops.size());
    if (!entries.empty()) {
        const bool column = cell.w < cell.h;
        const LegendLayout lay = layoutFor(legend, entries, cell.w, column);
        const std::size_t from = fig_.ops.size();
        const Box box{cell.x + (column ? std::max(0.0, (cell.w - lay.width) / 2) : 0),
                      cell.y + std::max(0.0, (cell.h - lay.height) / 2), column ? lay.width : cell.w, lay.height};
        frameIfAsked(legend, lay, box, !column);
        drawLegendLayout(lay, box, !column);
        audit(legend, entries, from);
    }
    fig_.part = saved;
}

void LegendDrawer::audit(const Statement& legend, const std::vector<LegendEntry>& entries, std::size_t from) {
    if (!fig_.audit.wanted) return;
    // A legend without entries naming no drawn plot is none.
    const auto known = audited_.find(&legend);
    if (entries.empty() && known == audited_.end()) return;
    FigureAudit::Legend a = known == audited_.end() ? FigureAudit::Legend{} : known->second;
    a.ops = {from, fig_.ops.size()};
    for (const LegendEntry& e : entries) a.entries.push_back({static_cast<int>(e.kind), e.label, e.style, e.marker, e.byMap});
    fig_.audit.legends.push_back(std::move(a));
}

// The room a legend cell needs: its width as a column and its height as rows across `width`.
std::pair<double, double> LegendDrawer::cellSize(const Statement& graph, const Statement& legend, double width) {
    const auto entries = legendBlockEntries(graph, legend, false);
    if (entries.empty()) return {0, 0};
    const LegendLayout column = layoutFor(legend, entries, width, true);
    const LegendLayout rows = layoutFor(legend, entries, width, false);
    return {column.width + 8, rows.height};
}

// A row of entries is as high as its tallest: a ramp with ticks takes room for the tick texts
// below its bar, an upright ramp its length.
double LegendDrawer::rowHeight(const LegendLayout& lay, const std::vector<std::size_t>& row) {
    double height = textRowHeight(lay, row);
    const double values = lay.looks.ramp.size;
    for (std::size_t i : row)
        if (const LegendEntry& e = lay.entries[i]; e.kind == LegendEntry::Ramp && e.high > e.low)
            height = std::max(height, e.vertical ? kRampWidth + std::max(12.0, values * 1.2) : 22.5 + values);
    return height;
}

// A row of texts is as high as its largest text asks, and at least kLegendRow.
double LegendDrawer::textRowHeight(const LegendLayout& lay, const std::vector<std::size_t>& row) {
    double height = kLegendRow;
    for (std::size_t i : row) {
        const LegendEntry& e = lay.entries[i];
        if (e.kind == LegendEntry::Ramp && e.high > e.low) continue;
        height = std::max(height, labelLook(e, lay.looks).size + 7);
        if (!e.mark.empty()) height = std::max(height, e.markLook->size + 7);
    }
    return height;
}

// The tick marks of a ramp from `from` (its low value) to `to`: round numbers in the ramp's
// format, at most five, and along a lying ramp no more than stand side by side with a gap
// between their texts (long formatted values take every other one, and so on), so that the
// texts never run into each other.
std::vector<Tick> LegendDrawer::rampTicks(const LegendEntry& e, double from, double to, const TextStyle& values) {
    Scale scale;
    scale.setFormat(e.format);
    scale.addNumber(e.low);
    scale.addNumber(e.high);
    scale.fit(AxisType::Linear, from, to, e.low, e.high);
    std::vector<Tick> ticks = scale.ticks();
    if (e.integerTicks)
        std::erase_if(ticks, [](const Tick& t) { return t.value != std::floor(t.value); });
    const auto crowded = [&] {
        if (ticks.size() > 5) return true;
        if (e.vertical) return false;
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            const double half = (textWidth(ticks[i - 1].text, values) + textWidth(ticks[i].text, values)) / 2;
            if (std::abs(ticks[i].position - ticks[i - 1].position) < half + 4) return true;
        }
        return false;
    };
    while (ticks.size() > 1 && crowded()) {
        std::vector<Tick> every2;
        for (std::size_t i = 0; i < ticks.size(); i += 2) every2.push_back(ticks[i]);
        ticks = std::move(every2);
    }
    return ticks;
}

// The room of an upright ramp's values: its widest value, and at least kRampValues.
double LegendDrawer::rampValuesWidth(const LegendEntry& e, const TextStyle& values) {
    double widest = 0;
    for (const Tick& t : rampTicks(e, kRampWidth, 0, values)) widest = std::max(widest, textWidth(t.text, values));
    return std::max(kRampValues, widest + 5);
}

// A continuous legend: the ramp's colours along a bar from its low to its high value, in
// steps a pixel or two wide, with tick marks and values below it at round numbers.
void LegendDrawer::drawRamp(const LegendEntry& e, double x, double y, const TextStyle& values) {
    const std::vector<uint32_t> colours = e.ramp.empty() ? std::vector<uint32_t>{e.style.color, e.style.fill} : e.ramp;
    const int steps = 60;
    const double each = kRampWidth / steps;
    const bool up = e.vertical;
    for (int k = 0; k < steps; ++k) {
        Paint p = Paint::filled(rampColour(colours, (k + 0.5) / steps));
        // A sliver of overlap: no seams between the steps. Upright, the low value is at the bottom.
        if (up) fig_.rect(x, y + kRampWidth - each * (k + 1), kRampBar, each + 0.25, p);
        else fig_.rect(x + each * k, y, each + 0.25, kRampBar, p);
    }
    const Paint outline = Paint::stroked(styleElement(ctx_, "GraphOutlines")->color, 0.5);
    if (up) fig_.rect(x, y, kRampBar, kRampWidth, outline);
    else fig_.rect(x, y, kRampWidth, kRampBar, outline);
    const std::vector<Tick> ticks = rampTicks(e, up ? y + kRampWidth : x, up ? y : x + kRampWidth, values);
    TextStyle st = values;
    st.anchor = Anchor::Middle;
    const Paint tick = Paint::stroked(styleElement(ctx_, "GraphAxisLines")->color, 0.75);
    for (const Tick& t : ticks) {
        if (up) {
            if (t.position < y - 0.5 || t.position > y + kRampWidth + 0.5) continue;
            fig_.line(x + kRampBar, t.position, x + kRampBar + 3, t.position, tick);
            TextStyle left = st;
            left.anchor = Anchor::Start;
            // Whole: the entry is as wide as its widest value (rampValuesWidth).
            fig_.text(x + kRampBar + 5, t.position + st.size * 0.35, t.text, left);
            continue;
        }
        if (t.position < x - 0.5 || t.position > x + kRampWidth + 0.5) continue;
        fig_.line(t.position, y + kRampBar, t.position, y + kRampBar + 3, tick);
        fig_.text(t.position, y + 13 + st.size, t.text, st);  // its top a little below the ticks
    }
}

LegendDrawer::LegendLayout LegendDrawer::layoutFor(const Statement& legend, const std::vector<LegendEntry>& entries,
                                                   double maxWidth, bool column) const {
    const int perRow = across(legend);
    // TitleAttrs= is read where there is a title to draw in its look.
    const LegendLooks looks = looksOf(legend, std::any_of(entries.begin(), entries.end(), [](const LegendEntry& e) {
        return e.kind == LegendEntry::Title;
    }));
    if (perRow == 0) {
        const double down = ctx_.number(legend, "down").value_or(0);
        if (down >= 1 && down <= 1000)
            return legendGrid(entries, static_cast<int>(down), upperText(ctx_.word(ctx_.option(legend, "order"))) == "ROWMAJOR", looks);
    }
    return layoutLegend(entries, maxWidth, perRow, column && perRow == 0, looks);
}

LegendDrawer::LegendLayout LegendDrawer::legendGrid(const std::vector<LegendEntry>& entries, int down, bool rowMajor,
                                                    const LegendLooks& looks) {
    // `down` rows; entry k of n stands in row k mod down and column k / down (across a row:
    // row k / columns, column k mod columns). A title stands on a row of its own above them.
    LegendLayout lay;
    lay.entries = entries;
    lay.looks = looks;
    lay.at.assign(entries.size(), 0);
    std::vector<std::size_t> items;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind != LegendEntry::Title) {
            items.push_back(i);
            continue;
        }
        lay.rows.push_back({i});
        lay.width = std::max(lay.width, legendEntryWidth(entries[i], looks));
    }
    const std::size_t n = items.size();
    const std::size_t rows = std::min<std::size_t>(static_cast<std::size_t>(down), n);
    if (rows > 0) {
        const std::size_t columns = (n + rows - 1) / rows;
        auto place = [&](std::size_t k) {
            return rowMajor ? std::pair{k / columns, k % columns} : std::pair{k % rows, k / rows};
        };
        std::vector<double> widths(columns, 0);
        for (std::size_t k = 0; k < n; ++k)
            widths[place(k).second] = std::max(widths[place(k).second], legendEntryWidth(entries[items[k]], looks));
        std::vector<double> starts(columns, 0);
        for (std::size_t c = 1; c < columns; ++c) starts[c] = starts[c - 1] + widths[c - 1];
        const std::size_t first = lay.rows.size();
        lay.rows.resize(first + rows);
        for (std::size_t k = 0; k < n; ++k) {
            const auto [row, column] = place(k);
            lay.rows[first + row].push_back(items[k]);
            lay.at[items[k]] = starts[column];
        }
        lay.width = std::max(lay.width, starts.back() + widths.back());
        while (!lay.rows.empty() && lay.rows.back().empty()) lay.rows.pop_back();
    }
    lay.height = 8;
    for (const auto& row : lay.rows) lay.height += rowHeight(lay, row);
    return lay;
}

}  // namespace minihost::output::draw::drawer
