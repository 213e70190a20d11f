#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "minihost/data/category_order.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/base/parallel.h"
#include "minihost/data/table.h"
#include "minihost/output/table/computed_names.h"
#include "minihost/output/draw/plots/plot_builder.h"
#include "minihost/output/draw/values/value_text.h"

// The helpers every plot unit shares.
namespace minihost::output::draw::plots {

namespace {

// The rows of a mask below some row whose values of some columns are all present (none when
// they lie scattered), by the columns, the row they lie below and the mask's runs (none: every
// row).
struct RowsWithValuesKey {
    std::vector<int> columns;
    int64_t past = 0;
    bool every = false;
    std::vector<std::pair<int64_t, int64_t>> runs;
    auto operator<=>(const RowsWithValuesKey&) const = default;
};
struct RowsWithValuesKind {
    using Key = RowsWithValuesKey;
    using Value = RowSet;
};

// The smallest gap between distinct values of a column over every row of its table.
struct SmallestGapKind {
    using Key = int;
    using Value = double;
};

// The groups of a column over every row of a data panel read panel by panel (by the column,
// whether a missing value is a group, and the reading order, which is kept with the same rows).
struct PanelGroupTextsKind {
    using Key = std::tuple<int, bool, std::uintptr_t>;
    using Value = std::vector<std::string>;
};

// The order a summary gives the values of one of its classes (by the class's column).
struct SummaryLevelOrderKind {
    using Key = int;
    using Value = std::vector<std::string>;
};

// The values `texts` of the summary's class column `gc` (as they first come) in the order the
// summary ranks them. A summary holds a row for each combination of its classes, in the order
// of their levels (zor::kColumnFlagClass): within the rows of one combination of its other
// classes (`others`: a panel's, a category's) the class's values come in their levels' order.
// So a value that follows another there follows it everywhere; values the rows never set side
// by side keep the order they first come in. Rows that set two values both ways round keep
// the order they come in.
std::vector<std::string> summaryLevelOrder(const DrawContext& ctx, const std::vector<std::string>& texts, int gc,
                                           const std::vector<int>& others) {
    std::unordered_map<std::string, std::size_t> place;
    for (std::size_t g = 0; g < texts.size(); ++g) place.try_emplace(texts[g], g);
    std::vector<std::vector<std::size_t>> after(texts.size());  // the groups following each
    std::vector<std::size_t> before(texts.size(), 0);           // how many groups precede each
    std::set<std::pair<std::size_t, std::size_t>> known;
    std::vector<std::string> run, last;  // the class values of the run of rows, of the row before
    std::unordered_set<std::size_t> inRun;
    std::size_t previous = SIZE_MAX;
    for (int64_t r = 0; r < ctx.table().rows(); ++r) {
        const auto found = place.find(ctx.cellMissing(gc, r) ? std::string() : ctx.cellText(gc, r));
        if (found == place.end()) continue;
        std::vector<std::string> classes;
        classes.reserve(others.size());
        for (int c : others) classes.push_back(ctx.cellMissing(c, r) ? std::string() : ctx.cellText(c, r));
        const std::size_t g = found->second;
        // A run ends where a class value changes or a group comes again (the next panel's).
        if (classes != run || inRun.contains(g)) {
            run = std::move(classes);
            inRun.clear();
            previous = SIZE_MAX;
        }
        inRun.insert(g);
        if (previous != SIZE_MAX && known.emplace(previous, g).second) {
            after[previous].push_back(g);
            ++before[g];
        }
        previous = g;
    }
    // The groups in that order, the first come first where the rows leave a choice.
    std::set<std::size_t> ready;
    for (std::size_t g = 0; g < texts.size(); ++g)
        if (before[g] == 0) ready.insert(g);
    std::vector<std::string> out;
    out.reserve(texts.size());
    while (!ready.empty()) {
        const std::size_t g = *ready.begin();
        ready.erase(ready.begin());
        out.push_back(texts[g]);
        for (std::size_t next : after[g])
            if (--before[next] == 0) ready.insert(next);
    }
    return out.size() == texts.size() ? out : texts;
}

// The values `texts` of the summary's class column `gc` in the order of the places the summary
// gives them (column `pc`, zor::kColumnFlagGroupPlace): each value at its smallest place, which
// is where the rows, BY group after BY group, first bring it. Where the panels are read in an
// order of their own (DrawContext::panelReadingOrder), the summary's BY groups (its panels) come
// in that order, each value at its first panel and its smallest place there. Values with no place
// follow in the order they first come; none when a place holds two values (the column does not
// place this class).
std::optional<std::vector<std::string>> placedLevelOrder(const DrawContext& ctx, const std::vector<std::string>& texts,
                                                         int gc, int pc) {
    using Place = std::pair<std::size_t, double>;  // (the run of rows in reading order, the place)
    std::unordered_map<std::string, Place> place;
    std::unordered_map<double, std::string> holder;
    place.reserve(texts.size());
    const auto read = [&](std::size_t run, int64_t r) {
        const double p = ctx.cellNumber(pc, r);
        if (isMissing(p)) return true;
        std::string text = ctx.cellMissing(gc, r) ? std::string() : ctx.cellText(gc, r);
        const auto [held, first] = holder.try_emplace(p, text);
        if (!first && held->second != text) return false;
        const Place at{run, p};
        const auto [known, added] = place.try_emplace(std::move(text), at);
        if (!added && at < known->second) known->second = at;
        return true;
    };
    if (const DrawContext::RowRuns* runs = ctx.panelReadingOrder()) {
        for (std::size_t k = 0; k < runs->size(); ++k)
            for (int64_t r = (*runs)[k].first; r < std::min((*runs)[k].second, ctx.table().rows()); ++r)
                if (!read(k, r)) return std::nullopt;
    } else {
        for (int64_t r = 0; r < ctx.table().rows(); ++r)
            if (!read(0, r)) return std::nullopt;
    }
    std::vector<std::size_t> order(texts.size());
    for (std::size_t g = 0; g < order.size(); ++g) order[g] = g;
    const auto placeOf = [&](std::size_t g) {
        const auto found = place.find(texts[g]);
        return found == place.end() ? Place{std::numeric_limits<std::size_t>::max(), 0.0} : found->second;
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return placeOf(a) < placeOf(b); });
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (std::size_t g : order) out.push_back(texts[g]);
    return out;
}

}  // namespace

RowSet::Rows PlotUnit::taken() const { return mask.within(0, ctx.table().rows()); }
RowSet::Rows PlotUnit::taken(int64_t past) const { return mask.within(0, past); }

std::shared_ptr<const RowSet> PlotUnit::rowsWithValues(const std::vector<int>& columns, int64_t past) const {
    RowsWithValuesKey key{columns, past, mask.every(), {}};
    if (!key.every)
        for (const RowSet::Run& run : mask.runs()) key.runs.emplace_back(run.first, run.past);
    return memoised<RowsWithValuesKind>(ctx.table(), key, [&]() -> std::shared_ptr<const RowSet> {
        std::vector<NumberColumn> read;
        read.reserve(columns.size());
        for (const int c : columns) read.emplace_back(ctx.table(), c);
        // Many rows are looked at in parts at once, each part keeping at most a run for every
        // 16 of its rows: more would keep more than a scan costs.
        const std::vector<int64_t> bounds = partBounds(mask, past, kRowsPerScalePart);
        std::vector<std::vector<RowSet::Run>> partRuns(bounds.size() - 1);
        std::vector<char> scattered(bounds.size() - 1, 0);
        inParts(bounds, [&](int part, int64_t from, int64_t to) {
            const int64_t most = std::max<int64_t>(mask.countBelow(to) - mask.countBelow(from), 1024) / 16;
            std::vector<RowSet::Run>& runs = partRuns[static_cast<std::size_t>(part)];
            for (const int64_t r : mask.within(from, to)) {
                if (std::any_of(read.begin(), read.end(), [r](const NumberColumn& n) { return isMissing(n(r)); })) continue;
                if (!runs.empty() && runs.back().past == r) {
                    ++runs.back().past;
                    continue;
                }
                if (static_cast<int64_t>(runs.size()) >= most) {
                    scattered[static_cast<std::size_t>(part)] = 1;
                    return;
                }
                runs.push_back({r, r + 1});
            }
        });
        if (std::find(scattered.begin(), scattered.end(), 1) != scattered.end()) return nullptr;
        std::vector<RowSet::Run> runs;
        for (auto& part : partRuns) runs.insert(runs.end(), part.begin(), part.end());
        return std::make_shared<const RowSet>(RowSet::ofRuns(std::move(runs)));
    });
}

std::string PlotUnit::columnTitle(int col) const {
    if (col < 0) return {};
    const TableColumn& c = ctx.table().columns()[static_cast<std::size_t>(col)];
    return c.label.empty() ? c.name : c.label;
}

std::string PlotUnit::legendLabel() const {
    if (const Value* v = ctx.option(s, "legendlabel")) return ctx.word(v);
    if (const int y = ctx.roleColumn(s, "y"); y >= 0) return columnTitle(y);
    if (const Value* v = ctx.option(s, "name")) return ctx.word(v);
    return std::string(s.info().name);
}

bool PlotUnit::horizontal() const { return upperText(ctx.word(ctx.option(s, "orient"))) == "HORIZONTAL"; }

std::vector<std::string> PlotUnit::distinctTexts(int col, bool useMask, bool blanks, bool missingNumbers) const {
    if (col < 0) return {};
    std::vector<std::string> texts;
    if (const DrawContext::TextColumnIndex* index = ctx.textIndex(col)) {
        if (!useMask || mask.every()) {
            texts = index->texts;
            if (blanks && index->firstEmpty >= 0)
                texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(std::min(index->emptyPlace, texts.size())), std::string());
            return texts;
        }
        // The texts of the rows taken, in the order they first appear.
        std::vector<bool> seen(index->texts.size(), false);
        bool blankSeen = !blanks;
        for (const int64_t r : taken(static_cast<int64_t>(index->rowText.size()))) {
            const uint16_t k = index->rowText[static_cast<std::size_t>(r)];
            if (k == DrawContext::TextColumnIndex::kNoText) {
                if (!blankSeen) texts.emplace_back();
                blankSeen = true;
                continue;
            }
            if (seen[k]) continue;
            seen[k] = true;
            texts.push_back(index->texts[k]);
        }
        return texts;
    }
    TextIndex keys;
    for (const int64_t r : (useMask ? mask : RowSet::all()).within(0, ctx.rowsOf(col))) {
        if (auto view = ctx.textView(col, r)) {
            if (!view->empty() || blanks) keys.add(*view);
            continue;
        }
        if (ctx.cellMissing(col, r)) {
            // The empty text as a view of a real (empty) string: its bytes are copied.
            if (ctx.numericColumn(col) ? missingNumbers : blanks) keys.add(std::string_view(""));
            continue;
        }
        keys.add(ctx.cellText(col, r));
    }
    return keys.texts();
}

std::vector<std::string> PlotUnit::groupTexts(int col, bool useMask, bool withMissing) const {
    const DrawContext::RowRuns* order = ctx.panelReadingOrder();
    // A summary's class keeps the order the summary ranks it in (orderedGroups).
    const bool summaryClass =
        col >= 0 && (ctx.table().columns()[static_cast<std::size_t>(col)].flags & zor::kColumnFlagClass) != 0;
    if (order == nullptr || col < 0 || (useMask && !mask.every()) || summaryClass)
        return distinctTexts(col, useMask, withMissing, withMissing);
    // Worked out once for the rows (every plot of every cell and page asks again).
    const PanelGroupTextsKind::Key key{col, withMissing, reinterpret_cast<std::uintptr_t>(order)};
    return *memoised<PanelGroupTextsKind>(ctx.table(), key, [&] {
        return std::make_shared<const std::vector<std::string>>(panelGroupTexts(col, withMissing));
    });
}

std::vector<std::string> PlotUnit::panelGroupTexts(int col, bool withMissing) const {
    const DrawContext::RowRuns* order = ctx.panelReadingOrder();
    const int64_t rows = ctx.rowsOf(col);
    std::vector<std::string> texts;
    if (const DrawContext::TextColumnIndex* index = ctx.textIndex(col)) {
        std::vector<bool> seen(index->texts.size(), false);
        bool blankSeen = !withMissing;
        const auto held = std::min<int64_t>(rows, static_cast<int64_t>(index->rowText.size()));
        for (const auto& [first, past] : *order)
            for (int64_t r = first; r < std::min(past, held); ++r) {
                const uint16_t k = index->rowText[static_cast<std::size_t>(r)];
                if (k == DrawContext::TextColumnIndex::kNoText) {
                    if (!blankSeen) texts.emplace_back();
                    blankSeen = true;
                } else if (!seen[k]) {
                    seen[k] = true;
                    texts.push_back(index->texts[k]);
                }
            }
        return texts;
    }
    TextIndex keys;
    for (const auto& [first, past] : *order)
        for (int64_t r = first; r < std::min(past, rows); ++r) {
            if (auto view = ctx.textView(col, r)) {
                if (!view->empty() || withMissing) keys.add(*view);
            } else if (ctx.cellMissing(col, r)) {
                if (withMissing) keys.add(std::string_view(""));
            } else {
                keys.add(ctx.cellText(col, r));
            }
        }
    return keys.texts();
}

std::vector<std::string> PlotUnit::groups(int col, bool useMask) const { return distinctTexts(col, useMask, false, true); }

GroupKeys::GroupKeys(std::vector<std::string> texts, std::vector<std::size_t> cyclePlaces)
    : texts_(std::move(texts)), cycle_(std::move(cyclePlaces)) {
    index_.reserve(texts_.size());
    for (std::size_t g = 0; g < texts_.size(); ++g) index_.try_emplace(texts_[g], g);
}

std::size_t GroupKeys::indexOf(std::string_view text) const {
    const auto it = index_.find(text);
    return it == index_.end() ? texts_.size() : it->second;
}

std::string groupLabel(const std::string& key) { return key.empty() ? missingValueText() : key; }

namespace {
// The role a plot's groups come in: Group=, or a waterfall's colorGroup=.
const char* groupRole(const DrawingState& ctx, const Statement& s) { return ctx.option(s, "group") || !ctx.option(s, "colorgroup") ? "group" : "colorgroup"; }
}  // namespace

namespace {
// Charts by category whose bars or boxes stand for the rows of a category and group: a missing
// group value (a blank text, or a missing number) is left out as a missing category is, unless
// missing categories are shown (or includeMissingGroup= says otherwise).
bool groupsFollowCategories(Keyword keyword) {
    return keyword == Keyword::BoxPlot || keyword == Keyword::BarChart || keyword == Keyword::BarChartParm ||
           keyword == Keyword::WaterfallChart;
}
}  // namespace

GroupKeys PlotUnit::groupKeys(int col, bool useMask) const {
    if (col < 0) return {};
    const Value* given = ctx.option(s, "includemissinggroup");
    const bool withMissing = given ? upperText(ctx.word(given)) != "FALSE"
                                   : !groupsFollowCategories(s.keyword) || ctx.missingCategoriesShown();
    std::vector<std::string> texts = orderedGroups(col, groupTexts(col, useMask, withMissing));
    // An attribute map cycling the data looks over its entries: its values in its order, each
    // in its entry's look; values it does not list follow in their own order.
    const char* role = groupRole(ctx, s);
    const std::size_t entries = ctx.cyclingEntries(s, role);
    if (entries == 0) return GroupKeys(std::move(texts));
    std::vector<std::pair<std::size_t, std::string>> placed;
    placed.reserve(texts.size());
    std::size_t unlisted = 0;
    for (std::string& t : texts) {
        std::size_t entry = 0;
        placed.emplace_back(ctx.attrLook(s, role, t, &entry) ? entry : entries + unlisted++, std::move(t));
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::size_t> cycle;
    texts.clear();
    for (auto& [place, t] : placed) {
        cycle.push_back(place);
        texts.push_back(std::move(t));
    }
    return GroupKeys(std::move(texts), std::move(cycle));
}

std::vector<std::string> PlotUnit::orderedGroups(int col, std::vector<std::string> texts) const {
    // The data's order: the rows', or for a summary's class the order the summary ranks it in.
    const auto classOfSummary = [&](int c) {
        return c >= 0 && (ctx.table().columns()[static_cast<std::size_t>(c)].flags & zor::kColumnFlagClass) != 0;
    };
    if (classOfSummary(col) && texts.size() > 1) {
        std::vector<int> others;
        int places = -1;
        for (int c = 0; c < static_cast<int>(ctx.table().columns().size()); ++c) {
            if (c != col && classOfSummary(c)) others.push_back(c);
            if ((ctx.table().columns()[static_cast<std::size_t>(c)].flags & zor::kColumnFlagGroupPlace) != 0) places = c;
        }
        // Worked out once a table over every value (the missing one too), then taken for the
        // values asked: by the places the summary gives its group's values, else (a class it
        // places not) as its rows rank them.
        const auto ranked = memoised<SummaryLevelOrderKind>(ctx.table(), col, [&] {
            std::vector<std::string> every = distinctTexts(col, false, true, true);
            if (places >= 0)
                if (auto placed = placedLevelOrder(ctx, every, col, places))
                    return std::make_shared<const std::vector<std::string>>(std::move(*placed));
            return std::make_shared<const std::vector<std::string>>(summaryLevelOrder(ctx, every, col, others));
        });
        if (ranked) {
            std::unordered_set<std::string> asked(texts.begin(), texts.end());
            std::vector<std::string> inOrder;
            inOrder.reserve(texts.size());
            for (const std::string& t : *ranked)
                if (asked.erase(t) > 0) inOrder.push_back(t);
            for (const std::string& t : texts)
                if (asked.contains(t)) inOrder.push_back(t);
            texts = std::move(inOrder);
        }
    }
    // GroupOrder=: by value up or down, or the data's order turned round.
    const std::string order = upperText(ctx.word(ctx.option(s, "grouporder")));
    if (order == "ASCENDING" || order == "DESCENDING") {
        const bool numeric = ctx.numericColumn(col);
        std::vector<data::CategoryKey> keys(texts.size());
        for (std::size_t g = 0; g < texts.size(); ++g) {
            data::CategoryKey& k = keys[g];
            k.missing = texts[g].empty();
            const std::optional<double> v = numeric && !k.missing ? wholeNumber(texts[g]) : std::nullopt;
            k.number = v.has_value();
            k.value = v.value_or(0);
            k.text = texts[g];
            k.first = static_cast<int64_t>(g);
        }
        std::vector<std::size_t> places(texts.size());
        for (std::size_t g = 0; g < places.size(); ++g) places[g] = g;
        std::stable_sort(places.begin(), places.end(), [&](std::size_t a, std::size_t b) {
            return data::categoryBefore(keys[a], keys[b], data::CategoryOrder::Unformatted);
        });
        std::vector<std::string> sorted;
        sorted.reserve(texts.size());
        for (std::size_t g : places) sorted.push_back(std::move(texts[g]));
        texts = std::move(sorted);
        if (order == "DESCENDING") std::reverse(texts.begin(), texts.end());
    } else if (order == "REVERSEDATA") {
        std::reverse(texts.begin(), texts.end());
    }
    return texts;
}

std::vector<std::vector<int64_t>> PlotUnit::rowsByGroup(const GroupKeys& keys, int gc, RowSet::Rows rows) const {
    std::vector<std::vector<int64_t>> out(std::max<std::size_t>(keys.size(), 1));
    for (const int64_t r : rows) {
        if (gc < 0) {
            out[0].push_back(r);
            continue;
        }
        const std::optional<std::string_view> view = ctx.textView(gc, r);
        const std::size_t g = view ? keys.indexOf(*view) : keys.indexOf(ctx.cellText(gc, r));
        if (g < out.size()) out[g].push_back(r);
    }
    return out;
}

StyleElement PlotUnit::styleFor(const GroupKeys& keys, std::string_view key, const Value* attrs, bool fill) const {
    // A group's look wins over a style element; what a list gives (also one after a style
    // element's name) still applies.
    if (keys.empty()) return applyAttrs(ctx, base, attrs, fill);
    const std::size_t g = keys.indexOf(key);
    StyleElement st = groupStyle(ctx, g < keys.size() ? keys.cyclePlace(g) : g);
    st.thickness = base.thickness;
    st = applyAttrMembers(ctx, st, attrs, fill);
    // An attribute map's look for the value wins over both.
    if (const DrawContext::AttrLook* look = ctx.attrLook(s, groupRole(ctx, s), key)) {
        if (fill) return applyAttrs(ctx, applyAttrs(ctx, st, look->line), look->fill, true);
        return applyAttrs(ctx, applyAttrs(ctx, st, look->line), look->marker);
    }
    return st;
}

StyleElement PlotUnit::lineStyleFor(const GroupKeys& keys, std::string_view key, const Value* attrs) const {
    StyleElement st = styleFor(keys, key, attrs);
    // A line takes the line look of its map entry over the marker look (LineColor over MarkerColor).
    if (keys.empty()) return st;
    const DrawContext::AttrLook* look = ctx.attrLook(s, groupRole(ctx, s), key);
    return look && look->line ? applyAttrs(ctx, st, look->line) : st;
}

StyleElement PlotUnit::mapFill(std::string_view key, StyleElement st) const {
    const DrawContext::AttrLook* look = ctx.attrLook(s, groupRole(ctx, s), key);
    return look ? applyAttrs(ctx, st, look->fill, true) : st;
}

void PlotUnit::legendForGroups(const GroupKeys& keys, LegendEntry::Kind kind, const Value* attrs, bool fill,
                               const std::vector<bool>* drawn, std::vector<std::string>* entryKeys) {
    if (keys.empty()) {
        out.legend.push_back({kind, legendLabel(), applyAttrs(ctx, base, attrs, fill)});
        if (entryKeys) entryKeys->emplace_back();
        return;
    }
    // Each group as its value is shown: a number through the group variable's format, a
    // missing value as the missing mark.
    int col = ctx.roleColumn(s, "group");
    if (col < 0) col = ctx.roleColumn(s, "colorgroup");
    // A map asking for its own entries in the legend: its values in its order, with data or not.
    if (const std::vector<std::string>* listed = ctx.mapLegendValues(s, groupRole(ctx, s))) {
        for (const std::string& k : *listed) {
            out.legend.push_back({kind, groupLabel(col >= 0 ? ctx.keyShown(col, k) : k),
                                  kind == LegendEntry::LineSwatch ? lineStyleFor(keys, k, attrs) : styleFor(keys, k, attrs, fill)});
            out.legend.back().byMap = true;
            if (entryKeys) entryKeys->push_back(k);
        }
        return;
    }
    out.legend.reserve(out.legend.size() + keys.size());
    for (std::size_t g = 0; g < keys.size(); ++g) {
        if (drawn && (g >= drawn->size() || !(*drawn)[g])) continue;
        const std::string& k = keys[g];
        out.legend.push_back({kind, groupLabel(col >= 0 ? ctx.keyShown(col, k) : k),
                                  kind == LegendEntry::LineSwatch ? lineStyleFor(keys, k, attrs) : styleFor(keys, k, attrs, fill)});
        if (entryKeys) entryKeys->push_back(k);
    }
}

std::vector<bool> PlotUnit::groupsWithPoints(const GroupKeys& keys, int gc, int xc, int yc, std::size_t least,
                                             int sizeColumn) const {
    std::vector<bool> drawn(keys.size(), false);
    std::vector<std::size_t> points(keys.size(), 0);
    std::size_t groupsDrawn = 0;
    if (gc < 0) return drawn;
    for (const int64_t r : taken()) {
        if (groupsDrawn == keys.size()) break;
        const std::size_t g = keys.indexOf(ctx.cellText(gc, r));
        if (g >= drawn.size() || drawn[g] || !ctx.axisPlace(xc, r) || !ctx.axisPlace(yc, r)) continue;
        if (sizeColumn >= 0 && ctx.cellMissing(sizeColumn, r)) continue;
        if (++points[g] < least) continue;
        drawn[g] = true;
        ++groupsDrawn;
    }
    return drawn;
}

// The analysed data column: X=, or the first positional value of histograms and density plots.
int PlotUnit::analysedColumn() const {
    if (const int x = ctx.roleColumn(s, "x"); x >= 0) return x;
    const Value* v = s.positional(0);
    if (v && (v->kind == ValueKind::Identifier || v->kind == ValueKind::NameLiteral))
        return ctx.columnNamed(v->kind == ValueKind::Identifier ? ctx.word(v) : v->text);
    return -1;
}

int PlotUnit::computed(const std::string& role) const {
    for (const ComputedColumn& c : computedColumns(s, ctx.optionReads()))
        if (c.role == role) return ctx.columnNamed(c.name);
    return -1;
}

// The smallest gap between distinct values of a numeric column (1 without two values).
double PlotUnit::smallestGap(int col, bool rowsTaken) const {
    // Over every row: worked out once per table and column (each cell of a panel page asks).
    if (!rowsTaken)
        return *memoised<SmallestGapKind>(ctx.table(), col, [&] { return std::make_shared<const double>(gapOf(col, RowSet::all())); });
    return gapOf(col, mask);
}

double PlotUnit::gapOf(int col, const RowSet& rows) const {
    std::vector<double> v;
    for (const int64_t r : rows.within(0, ctx.table().rows()))
        if (!ctx.cellMissing(col, r)) v.push_back(ctx.cellNumber(col, r));
    std::sort(v.begin(), v.end());
    double gap = 0;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (v[i] > v[i - 1] && (gap == 0 || v[i] - v[i - 1] < gap)) gap = v[i] - v[i - 1];
    return gap > 0 ? gap : 1;
}

bool displayOutlineOnly(const DrawingState& ctx, const tmpl::Statement& s) {
    const Value* d = ctx.option(s, "display");
    if (!d) return false;
    std::string all = upperText(tmpl::toText(*d));
    return all.find("OUTLINE") != std::string::npos && all.find("FILL") == std::string::npos;
}

std::vector<double> PlotUnit::clusterOffsets(std::size_t groupCount) const {
    if (upperText(ctx.word(ctx.option(s, "groupdisplay"))) != "CLUSTER" || groupCount < 2) return {};
    const double width = std::clamp(ctx.number(s, "clusterwidth").value_or(0.8), 0.0, 1.0);
    std::vector<double> offsets;
    for (std::size_t g = 0; g < groupCount; ++g) {
        const auto [left, right] = clusterSlot(width, groupCount, g);
        offsets.push_back((left + right) / 2);
    }
    return offsets;
}

void PlotUnit::toClusterSlot(std::pair<AxisValue, AxisValue>& point, bool xNumeric, bool yNumeric, double offset) const {
    if (!xNumeric) {
        point.first.number = offset;
    } else if (!yNumeric) {
        point.second.number = offset;
    } else {
        point.first.offset = offset;
        point.second.offset = offset;
    }
}

bool PlotUnit::labelsAsked(const char* typeOption, const char* flagOption) const {
    if (*typeOption && ctx.option(s, typeOption) && upperText(ctx.word(ctx.option(s, typeOption))) != "NONE") return true;
    return upperText(ctx.word(ctx.option(s, flagOption))) == "TRUE";
}

void PlotUnit::barLabel(const AxisValue& at, double from, double to, bool horiz, std::string text, bool inside,
                        const std::optional<TextStyle>& look) {
    out.shapes.push_back(barLabelShape(at, from, to, horiz, std::move(text), inside, *styleElement(ctx, "GraphDataText"), look));
}

Shape barLabelShape(const AxisValue& at, double from, double to, bool horiz, std::string text, bool inside,
                    const StyleElement& style, const std::optional<TextStyle>& look) {
    Shape t;
    t.kind = Shape::Text;
    const AxisValue end = AxisValue::num(inside ? (from + to) / 2 : to);
    t.points = {horiz ? std::make_pair(end, at) : std::make_pair(at, end)};
    t.text = std::move(text);
    t.style = style;
    t.look = look;
    const bool down = to < from;
    // Text shapes: a negative marker size lifts the text above its point, a positive one puts it below.
    t.markerSize = horiz || inside ? 0 : down ? 6 : -6;
    if (horiz && !inside) t.anchor = down ? Anchor::End : Anchor::Start;
    t.role = inside ? ShapeRole::SegmentLabel : ShapeRole::DataLabel;
    return t;
}

// A cell as it is shown: numbers in their variable's format when it has one.
std::string PlotUnit::shownText(int col, int64_t r) const { return ctx.shownText(col, r); }

std::string PlotUnit::shownNumber(int col, double v) const { return valueText(ctx.columnFormat(col), v); }

std::vector<double> binTicks(const std::vector<double>& centres, double width, bool edges) {
    if (!edges) return centres;
    std::vector<double> out;
    for (double m : centres) {
        // An edge shared by two bins is one tick.
        if (out.empty() || out.back() < binEdge(m, -width / 2) - width * 1e-6) out.push_back(binEdge(m, -width / 2));
        out.push_back(binEdge(m, width / 2));
    }
    return out;
}

double binEdge(double centre, double offset) {
    constexpr double largest = std::numeric_limits<double>::max();
    return std::clamp(centre + offset, -largest, largest);
}

}  // namespace minihost::output::draw::plots
