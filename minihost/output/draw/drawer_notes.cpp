#include <algorithm>
#include <unordered_set>

#include "minihost/output/draw/not_drawn.h"
#include "minihost/output/draw/draw_context.h"
#include "minihost/output/draw/drawer_names.h"

namespace minihost::output::draw::drawer {

namespace {

// Options with no part in a still picture: names, legend texts of plots, and what only an
// interactive view shows.
bool withoutPicture(const std::string& upper) {
    static const char* const kNames[] = {"PRIMARY", "NAME", "LEGENDLABEL", "TIP", "TIPFORMAT", "TIPLABEL", "URL",
                                         "ROLENAME", "SUBPIXEL"};
    return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return upper == n; });
}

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

// Options whose value asks for what every picture does anyway: lines clipped to the plot area
// and drawn across it, axes without bin ticks, the groups of a box plot side by side.
bool drawnAnyway(Keyword keyword, const std::string& upper, const std::string& value) {
    if (upper == "CLIP" || upper == "EXTEND") return value == "TRUE";
    if (upper == "BINAXIS" || upper == "XBINAXIS" || upper == "YBINAXIS") return value == "FALSE";
    if (keyword == Keyword::BoxPlot && upper == "GROUPDISPLAY") return value == "CLUSTER";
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
    for (const Statement* s : all) {
        const auto cls = s->info().cls;
        if ((cls != tmpl::StatementClass::Plot && cls != tmpl::StatementClass::Draw) || skipped(*s)) continue;
        const std::string statement(s->info().name);
        if (cls == tmpl::StatementClass::Plot && usesComputedColumns(*s) && !computedColumnsInTable(ctx, *s, all)) {
            note(fig.statementsNotDrawn, statement, "its computed values are missing");
            continue;
        }
        // A statement the drawing never looked at is not drawn at all: named once, its options not
        // one by one (statements shown as placeholders are named already).
        if (!asked.count(&s->items)) {
            const bool placeheld = std::find(fig.placeholders.begin(), fig.placeholders.end(), statement) !=
                                   fig.placeholders.end();
            const bool legend = s->keyword == Keyword::DiscreteLegend || s->keyword == Keyword::ContinuousLegend;
            if (!placeheld)
                note(fig.statementsNotDrawn, statement,
                     legend ? "the plots it names draw nothing" : "the drawer does not draw it");
            continue;
        }
        const bool computed = cls == tmpl::StatementClass::Plot && usesComputedColumns(*s);
        for (const tmpl::Item& item : s->items) {
            if (!item.isOption() || read.count(&item)) continue;
            const std::string upper = upperText(item.name);
            if (withoutPicture(upper) || (computed && computedBy(s->keyword, upper)) ||
                drawnAnyway(s->keyword, upper, upperText(ctx.word(&item.value))))
                continue;
            note(fig.optionsNotDrawn, upper + "=", statement);
        }
    }
}

}  // namespace minihost::output::draw::drawer
