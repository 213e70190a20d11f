#include <algorithm>
#include <functional>
#include <set>
#include <unordered_set>

#include "minihost/output/draw/pages/not_drawn.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/base/drawer_names.h"
#include "minihost/support/text_util.h"

namespace minihost::output::draw::drawer {

namespace {

// Options the statistics honour for plots whose values they compute: the computed columns the
// drawer reads carry them. Some of every such plot, some of one kind only (the whiskers of a
// box plot reaching its extremes, an ellipse of the mean or of the predicted values).
bool computedBy(Keyword keyword, const std::string& upper) {
    static const char* const kNames[] = {"ALPHA", "BINSTART", "BINWIDTH", "C", "DEGREE", "MAXPOINTS", "MU", "NBINS",
                                         "NKNOTS", "SIGMA", "SMOOTH", "WHISKERPERCENTILE", "NXBINS", "NYBINS",
                                         "XBINSIZE", "YBINSIZE", "XBINSTART", "YBINSTART", "COLORSTAT", "FREQ",
                                         "WEIGHT", "CLM", "CLI", "KERNEL", "CATEGORY", "COLORRESPONSE"};
    static const std::pair<Keyword, const char*> kOfKind[] = {{Keyword::BoxPlot, "EXTREME"}, {Keyword::Ellipse, "TYPE"}};
    return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return upper == n; }) ||
           std::any_of(std::begin(kOfKind), std::end(kOfKind),
                       [&](const auto& k) { return k.first == keyword && upper == k.second; });
}

}  // namespace

bool drawnAnyway(Keyword keyword, const std::string& upper, const std::string& value) {
    // Reference, drop and parameter lines widen the axes unless clipped, as without the option.
    const bool lines = keyword == Keyword::ReferenceLine || keyword == Keyword::Dropline || keyword == Keyword::LineParm;
    if (upper == "CLIP") return value == "TRUE" || (lines && value == "FALSE");
    if (upper == "EXTEND") return value == "TRUE";
    // A polygon's label stands inside its bounding box unless told otherwise.
    if (upper == "LABELLOCATION" && keyword == Keyword::PolygonPlot) return value == "INSIDEBBOX";
    if (upper == "BINAXIS" || upper == "XBINAXIS" || upper == "YBINAXIS") return value == "FALSE";
    if (upper == "GROUPDISPLAY") return value == (keyword == Keyword::BoxPlot ? "CLUSTER" : "OVERLAY");
    // Panels share the ranges of every cell unless a row's or column's own cells are asked for.
    if (upper == "ROWDATARANGE" || upper == "COLUMNDATARANGE") return value == "UNIONALL";
    return false;
}

bool pageOption(const tmpl::Statement& s, const std::string& upper) {
    if (s.layoutKind != tmpl::LayoutKind::DataPanel && s.layoutKind != tmpl::LayoutKind::DataLattice) return false;
    static const char* const kNames[] = {"CLASSVARS", "COLUMNVAR", "ROWVAR", "SORTORDER", "SPARSE",
                                         "INCLUDEMISSINGCLASS", "SKIPEMPTYCELLS", "COLUMNS", "ROWS", "PANELNUMBER"};
    return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return upper == n; });
}

bool withoutPicture(const std::string& upper) {
    static const char* const kNames[] = {"PRIMARY", "NAME", "LEGENDLABEL", "TIP", "TIPFORMAT", "TIPLABEL", "URL",
                                         "ROLENAME", "SUBPIXEL"};
    return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return upper == n; });
}

namespace {

// An option whose value is a list holding options (axis options, attribute lists).
bool holdsOptions(const tmpl::Value& v) {
    return (v.kind == tmpl::ValueKind::List || v.kind == tmpl::ValueKind::Call) &&
           std::any_of(v.items.begin(), v.items.end(), [](const tmpl::Item& i) { return i.isOption(); });
}

// Whether one of the names a legend lists is the NAME= of a statement of the graph.
bool namesAStatement(const DrawContext& ctx, const Statement& legend, const std::vector<const Statement*>& all) {
    for (std::size_t i = 0; i < legend.positionalCount(); ++i) {
        const std::string named = ctx.word(legend.positional(i));
        for (const Statement* s : all)
            if (const tmpl::Item* n = tmpl::peekOption(s->items, "name"); n && support::equalsCaseBlind(ctx.word(&n->value), named))
                return true;
    }
    return false;
}

}  // namespace

void listNotDrawn(const DrawContext& ctx, Figure& fig, const Statement& graph, const tmpl::OptionReadLog& reads,
                  const std::function<bool(const Statement&)>& skipped) {
    const std::unordered_set<const tmpl::Item*> read(reads.found.begin(), reads.found.end());
    const std::unordered_set<const std::vector<tmpl::Item>*> asked(reads.asked.begin(), reads.asked.end());
    std::vector<const Statement*> all;
    tmpl::forEachStatement(graph, [&](const Statement& s) { all.push_back(&s); });
    auto note = [](std::vector<std::pair<std::string, std::string>>& list, std::string what, std::string of) {
        std::pair<std::string, std::string> entry{std::move(what), std::move(of)};
        if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(std::move(entry));
    };
    auto leftOutAt = [&](std::string statement, std::size_t at, std::string why) {
        fig.statementsLeftOut.push_back({statement, why, at});
        note(fig.statementsNotDrawn, std::move(statement), std::move(why));
    };
    auto statementLeftOut = [&](const Statement& s, std::string why) { leftOutAt(std::string(s.info().name), s.offset, std::move(why)); };
    // The statements named as left out whole already (by the part of the drawing that left them
    // out), found by their first byte: a graph may hold a drawing statement for each of a million
    // annotation rows.
    std::set<std::pair<std::size_t, std::string>> leftOutWhole;
    for (const Figure::StatementLeftOut& l : fig.statementsLeftOut) leftOutWhole.emplace(l.at, l.statement);
    for (const Statement* s : all) {
        const auto cls = s->info().cls;
        if (cls == tmpl::StatementClass::Declaration || skipped(*s)) continue;
        if (!leftOutWhole.empty() && leftOutWhole.count({s->offset, std::string(s->info().name)})) continue;
        const bool plotOrDraw = cls == tmpl::StatementClass::Plot || cls == tmpl::StatementClass::Draw;
        const std::string statement(s->info().name);
        if (cls == tmpl::StatementClass::Plot && usesComputedColumns(ctx, *s) && !computedColumnsInTable(ctx, *s, all)) {
            statementLeftOut(*s, "its computed values are missing");
            continue;
        }
        // A plot or drawing statement the drawing never looked at is not drawn at all: named
        // once, its options not one by one (statements shown as placeholders are named
        // already). Layouts, titles and the like may be read by their place alone.
        if (!asked.count(&s->items)) {
            if (!plotOrDraw) continue;
            const bool placeheld = std::find(fig.placeholders.begin(), fig.placeholders.end(), statement) !=
                                   fig.placeholders.end();
            const bool legend = s->keyword == Keyword::DiscreteLegend || s->keyword == Keyword::ContinuousLegend;
            // A legend naming no statement of the graph (a place kept in a grid) leaves nothing out.
            if (legend && !namesAStatement(ctx, *s, all)) continue;
            if (!placeheld) statementLeftOut(*s, legend ? "the plots it names draw nothing" : "the drawer does not draw it");
            // The rows a drawing statement carries go where it goes.
            if (!placeheld && s->drawRows)
                for (const tmpl::DrawRow& row : s->drawRows->rows)
                    leftOutAt(std::string(tmpl::keywordInfo(row.keyword).name), row.offset, "the drawer does not draw it");
            continue;
        }
        const bool computed = cls == tmpl::StatementClass::Plot && usesComputedColumns(ctx, *s);
        // Options nobody read; in a list of options that was looked into, each member nobody
        // read; of a list left out whole, each member, as part of the list left out.
        std::vector<std::string> path;
        std::function<void(const std::vector<tmpl::Item>&, std::size_t)> walk = [&](const std::vector<tmpl::Item>& items,
                                                                                   std::size_t whole) {
            for (const tmpl::Item& item : items) {
                if (!item.isOption()) continue;
                const std::string upper = upperText(item.name);
                path.push_back(upper);
                const bool leftOut = whole < path.size() ||
                                     (!read.count(&item) && !withoutPicture(upper) &&
                                      !(path.size() == 1 && computed && computedBy(s->keyword, upper)) &&
                                      !(path.size() == 1 && pageOption(*s, upper)) &&
                                      !(path.size() == 1 && drawnAnyway(s->keyword, upper, upperText(ctx.word(&item.value)))));
                if (holdsOptions(item.value) && (asked.count(&item.value.items) || leftOut)) {
                    walk(item.value.items, asked.count(&item.value.items) || whole < path.size() ? whole : path.size() - 1);
                } else if (leftOut) {
                    note(fig.optionsNotDrawn, optionPathText(whole < path.size() ? std::vector<std::string>(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(whole) + 1) : path), statement);
                    fig.optionsLeftOut.push_back({path, tmpl::toText(item.value), statement, item.offset, std::min(whole, path.size())});
                } else if (cls != tmpl::StatementClass::Draw) {
                    // Drawing statements come from annotation rows, never from an option of the
                    // user's: what they take stands for no option of a statement.
                    fig.optionsTaken.push_back({path, tmpl::toText(item.value), statement, item.offset, path.size()});
                }
                path.pop_back();
            }
        };
        walk(s->items, static_cast<std::size_t>(-1));
    }
}

}  // namespace minihost::output::draw::drawer
