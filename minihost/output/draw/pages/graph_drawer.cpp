#include "minihost/output/draw/pages/graph_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/plots/colour_response.h"
#include "minihost/output/draw/plots/error_bars.h"
#include "minihost/output/draw/plots/fill_pattern.h"
#include "minihost/output/draw/layers/marker_layout.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/pages/panel_cells.h"
#include "minihost/supervisor/host.h"

namespace minihost::output::draw {
namespace drawer {

// ---------------------------------------------------------------- the drawing

void GraphDrawer::draw(const Statement& graph, double width, double height) {
    fig_.part = "frame";
    graph_ = &graph;
    const bool border = upperText(ctx_.word(ctx_.option(graph, "border"))) != "FALSE";
    const StyleElement background = *styleElement(ctx_, "GraphBackground");
    Paint frame;
    frame.fill = true;
    frame.fillColour = background.fill;
    if (border) {
        frame.stroke = true;
        frame.strokeColour = styleElement(ctx_, "GraphOutlines")->color;
    }
    fig_.rect(0.5, 0.5, width - 1, height - 1, frame);

    Box area{8, 6, width - 16, height - 12};
    // Drawing statements of the graph itself that place points in data values are drawn in the
    // plot areas of its layouts (every panel they fall in); the others on the graph.
    std::vector<const Statement*> notes;
    for (const Statement& c : graph.children) {
        if (c.info().cls != tmpl::StatementClass::Draw) continue;
        (annotations_.inDataValues(c) ? dataNotes_ : notes).push_back(&c);
    }
    texts_.drawTitles(in_.headings, area);
    texts_.drawFootnotes(in_.headings, area);
    drawLegends(area);
    std::vector<const Statement*> layouts;
    for (const Statement& c : graph.children)
        if (c.keyword == Keyword::Layout) layouts.push_back(&c);
    const double each = area.h / static_cast<double>(std::max<std::size_t>(layouts.size(), 1));
    for (std::size_t i = 0; i < layouts.size(); ++i)
        drawLayout(*layouts[i], {area.x, area.y + each * static_cast<double>(i), area.w, each});
    // The wall of the graph's own drawing statements: the plot areas drawn (the block of a
    // panel's cells), not the room kept for titles and legends around them.
    Box wall = area;
    if (!fig_.audit.areas.empty()) {
        double x0 = fig_.audit.areas.front().x, y0 = fig_.audit.areas.front().y, x1 = x0, y1 = y0;
        for (const FigureAudit::Area& a : fig_.audit.areas) {
            x0 = std::min(x0, a.x), y0 = std::min(y0, a.y);
            x1 = std::max(x1, a.x + a.w), y1 = std::max(y1, a.y + a.h);
        }
        wall = {x0, y0, x1 - x0, y1 - y0};
    }
    drawAnnotations(notes, {{0, 0, width, height}, area, wall, nullptr, nullptr});
    // The legends, in the room taken for them, list the looks the plots drew.
    legends_.finish();
    // Inner margins, side bars and images are not drawn yet: a labelled box each.
    std::vector<std::string> pending;
    std::vector<const Statement*> stack{&graph};
    while (!stack.empty()) {
        const Statement* st = stack.back();
        stack.pop_back();
        const bool block = st->keyword == Keyword::Sidebar && !legendsOnly(*st);
        const bool drawStatement = st->keyword == Keyword::DrawImage;  // pictures from files are not read
        if (block || drawStatement) {
            pending.emplace_back(st->info().name);
            if (block) continue;
        }
        for (auto it = st->children.rbegin(); it != st->children.rend(); ++it) stack.push_back(&*it);
    }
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
bool GraphDrawer::legendsOnly(const Statement& block) {
    for (const Statement& c : block.children)
        if (c.keyword != Keyword::DiscreteLegend && c.keyword != Keyword::ContinuousLegend &&
            c.info().cls != tmpl::StatementClass::Structure)
            return false;
    return true;
}

// A dashed box labelled with the element's name where an element is not drawn yet; the
// figure lists each such element once.
void GraphDrawer::placeholder(const std::string& name, double x, double y, bool fromRight) {
    const std::string saved = fig_.part;
    fig_.part = "placeholder";
    const std::string label = name + " (not drawn)";
    const double w = textWidth(label, 8) + 8;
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
    if (std::find(fig_.placeholders.begin(), fig_.placeholders.end(), name) == fig_.placeholders.end())
        fig_.placeholders.push_back(name);
    fig_.part = saved;
}

// Plots the renderer skipped (missing or wrong-type role columns).
bool GraphDrawer::skipped(const Statement& s) const {
    return in_.skippedPlots && std::find(in_.skippedPlots->begin(), in_.skippedPlots->end(), &s) != in_.skippedPlots->end();
}

// Whether the overlay holding a plot cycles attributes, and the plot's rank in it.
const Statement* GraphDrawer::parentLayout(const Statement& plot) const {
    if (ctx_.statementsIndexed()) return ctx_.parentOf(plot);
    const Statement* found = nullptr;
    tmpl::forEachStatement(*graph_, [&](const Statement& s) {
        for (const Statement& c : s.children)
            if (&c == &plot) found = &s;
    });
    return found;
}

bool GraphDrawer::cycles(const Statement& plot) const {
    const Statement* p = parentLayout(plot);
    return p && upperText(ctx_.word(ctx_.option(*p, "cycleattrs"))) == "TRUE";
}

std::size_t GraphDrawer::plotRank(const Statement& plot) const {
    if (const auto known = ranks_.find(&plot); known != ranks_.end()) return known->second;
    const Statement* p = parentLayout(plot);
    if (!p) return 0;
    // The ranks of all the layout's statements at once.
    std::size_t k = 0;
    for (const Statement& c : p->children) {
        ranks_.try_emplace(&c, k);
        if (isDataPlot(c)) ++k;
    }
    const auto known = ranks_.find(&plot);
    return known == ranks_.end() ? 0 : known->second;
}

// The rows a legend reads a plot's entries from: in a data panel or lattice, the rows of the
// page's cells (a row whose class values have no cell, such as a missing class value left out,
// shows in none); elsewhere every row (null).
const RowSet* GraphDrawer::legendRows(const Statement& plot) {
    if (!in_.panels) return nullptr;
    bool inPanel = false;
    for (const Statement* p = parentLayout(plot); p && !inPanel; p = parentLayout(*p))
        inPanel = p->keyword == Keyword::Layout &&
                  (p->layoutKind == tmpl::LayoutKind::DataPanel || p->layoutKind == tmpl::LayoutKind::DataLattice);
    if (!inPanel) return nullptr;
    if (!panelRows_) {
        std::vector<int> cols;
        for (const std::string& name : in_.panels->classVars) cols.push_back(ctx_.columnNamed(name));
        const PanelCellFinder finder(ctx_, cols, in_.panels->drawnCells);
        const std::shared_ptr<const ClassRuns> runs = classRuns(ctx_.table(), cols);
        std::vector<int64_t> cellOfKey(runs->keyFirstRow.size(), -2);  // -2: not looked up yet
        std::vector<RowSet::Run> taken;
        for (const ClassRuns::Run& run : runs->runs) {
            int64_t& cell = cellOfKey[static_cast<std::size_t>(run.key)];
            if (cell == -2) cell = finder.cellOf(runs->keyFirstRow[static_cast<std::size_t>(run.key)]);
            if (cell >= 0 && run.past > run.first) taken.push_back({run.first, run.past});
        }
        panelRows_ = ctx_.table().rows() == 0 ? RowSet() : RowSet::ofRuns(std::move(taken));
    }
    return &*panelRows_;
}

// What the legends need of the drawer: the entries of a plot as the drawer draws it (none for
// a plot it skips), and the layout a statement stands in.
LegendDrawer::Sources GraphDrawer::legendSources() {
    LegendDrawer::Sources sources;
    sources.plotEntries = [this](const Statement& plot,
                                 const std::vector<const Statement*>& all) -> std::optional<std::vector<LegendEntry>> {
        // A plot that draws nothing (skipped, or its computed values all missing) has no entries.
        if (skipped(plot) || computedValuesAllMissing(ctx_, plot, all)) return std::nullopt;
        const RowSet* rows = legendRows(plot);
        return plotShapes(ctx_, plot, rows ? *rows : RowSet(), plotRank(plot), cycles(plot), all).legend;
    };
    sources.drawings = [this](const Statement& plot) -> const std::vector<LegendDrawer::DrawnPlot>* {
        const auto found = drawnPlots_.find(&plot);
        return found == drawnPlots_.end() ? nullptr : &found->second;
    };
    sources.parentOf = [this](const Statement& s) { return parentLayout(s); };
    return sources;
}

}  // namespace drawer

namespace {


// The least room a panel cell is drawn in.
constexpr double kMinCellWidth = 90, kMinCellHeight = 80;

double designSize(const DrawContext& ctx, const Statement& graph, const char* option, double fallback) {
    const Value* v = ctx.option(graph, option);
    if (!v) return fallback;
    double size = fallback;
    if (v->kind == ValueKind::Number) size = pixels(*v, fallback);
    else if (auto n = ctx.number(*v)) size = *n;
    return size >= 16 && size <= 20000 ? size : fallback;
}

}  // namespace

namespace {
std::function<void(const Figure&)>& figureObserver() {
    static std::function<void(const Figure&)> observer;
    return observer;
}
}  // namespace

void setFigureObserver(std::function<void(const Figure&)> observer) { figureObserver() = std::move(observer); }

namespace {
std::function<void()>& drawerFault() {
    static std::function<void()> fault;
    return fault;
}

// Why the drawing failed, from what it threw.
std::string failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        markStepOutOfMemory();
        return "not enough memory";
    } catch (const std::exception& e) {
        if (*e.what()) return e.what();
    } catch (...) {
    }
    return "an unexpected fault";
}

// The rows of a data panel's table read panel by panel: each cell's runs of rows in the order
// of every cell of every page, the runs of no cell after them. The procedure hands each panel's
// rows together, but sorted as its sort asks, which need not be the order the panels are drawn
// in (descending or formatted orders, orders by a statistic): groups then come as the panels
// bring them, the same on every page. Kept with the table, keyed by the class columns and their
// orders.
struct PanelReadingKind {
    using Key = std::vector<int>;
    using Value = DrawContext::RowRuns;
};

std::shared_ptr<const DrawContext::RowRuns> panelReadingOrder(const DrawContext& ctx, const PanelPage& panels) {
    if (panels.lattice || panels.everyCell.size() < 2) return nullptr;
    std::vector<int> cols, key;
    for (const std::string& name : panels.classVars) {
        const int c = ctx.columnNamed(name);
        if (c < 0) return nullptr;
        cols.push_back(c);
        key.push_back(c);
    }
    for (const std::string& order : panels.sortOrders) {
        key.push_back(-1);
        for (const char ch : order) key.push_back(static_cast<unsigned char>(ch));
    }
    auto runs = memoised<PanelReadingKind>(ctx.table(), key, [&] {
        auto out = std::make_shared<DrawContext::RowRuns>();
        const std::shared_ptr<const ClassRuns> classes = classRuns(ctx.table(), cols);
        const drawer::PanelCellFinder finder(ctx, cols, panels.everyCell);
        std::vector<int64_t> cellOfKey(classes->keyFirstRow.size(), -2);  // -2: not looked up yet
        std::vector<std::pair<int64_t, std::pair<int64_t, int64_t>>> placed;
        bool inOrder = true;
        for (const ClassRuns::Run& run : classes->runs) {
            if (run.past <= run.first) continue;
            int64_t& cell = cellOfKey[static_cast<std::size_t>(run.key)];
            if (cell == -2) cell = finder.cellOf(classes->keyFirstRow[static_cast<std::size_t>(run.key)]);
            const int64_t place = cell >= 0 ? cell : std::numeric_limits<int64_t>::max();
            inOrder = inOrder && (placed.empty() || placed.back().first <= place);
            placed.push_back({place, {run.first, run.past}});
        }
        if (inOrder) return std::shared_ptr<const DrawContext::RowRuns>(out);  // the table's own order
        std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        out->reserve(placed.size());
        for (const auto& p : placed) out->push_back(p.second);
        return std::shared_ptr<const DrawContext::RowRuns>(out);
    });
    return runs && !runs->empty() ? runs : nullptr;
}
}  // namespace

void setDrawerFault(std::function<void()> fault) { drawerFault() = std::move(fault); }

GraphPicture::GraphPicture(const GraphInput& input) {
    // The options the drawing looks at, from the graph's own looks on: the others are listed
    // as not drawn.
    tmpl::OptionReadLog reads;
    // Everything that reads the render is inside: whatever fails gives the empty frame.
    try {
        ctx_ = std::make_unique<DrawContext>(input.table, input.dynamics ? *input.dynamics : std::vector<DynamicValue>{});
        const Statement* graph = input.tree ? input.tree->graph() : nullptr;
        if (graph) ctx_->indexStatements(*graph);
        if (input.panels) ctx_->readPanelsInOrder(panelReadingOrder(*ctx_, *input.panels));
        ctx_->logOptionReads(&reads);
        if (graph) {
            ctx_->readAttrVars(*graph);
            if (const Value* missing = ctx_->option(*graph, "includemissingdiscrete"))
                ctx_->showMissingCategories(upperText(ctx_->word(missing)) == "TRUE");
            figure_.width = designSize(*ctx_, *graph, "designwidth", 640);
            figure_.height = designSize(*ctx_, *graph, "designheight", 480);
            // A page of panel cells too small to draw in is drawn larger: each cell gets room for
            // its axes and a few marks (at most 8000 pixels each way; a larger design size stays).
            if (input.panels) {
                const double columns = std::clamp(static_cast<double>(input.panels->columns), 1.0, 100.0);
                const double rows = std::clamp(static_cast<double>(input.panels->rows), 1.0, 100.0);
                const double width = std::max(figure_.width, std::min(columns * kMinCellWidth + 40, 8000.0));
                const double height = std::max(figure_.height, std::min(rows * kMinCellHeight + 80, 8000.0));
                figure_.enlarged = width > figure_.width || height > figure_.height;
                figure_.width = width;
                figure_.height = height;
            }
        }
        // The graph's data colours, symbols and patterns hold for every look resolved below.
        styles_ = graph ? readGraphStyles(*ctx_, *graph) : GraphStyles{};
        ctx_->useGraphStyles(&styles_);
        if (!graph) throw std::invalid_argument("no graph");
        // The audit the picture check reads is recorded for a figure a check observes only.
        figure_.audit.wanted = static_cast<bool>(figureObserver());
        if (drawerFault()) drawerFault()();
        drawer::GraphDrawer drawer(input, *ctx_, figure_);
        drawer.draw(*graph, figure_.width, figure_.height);
        ctx_->logOptionReads(nullptr);
        drawer.listNotDrawn(*graph, reads);
        figure_.optionsNotDrawn.insert(figure_.optionsNotDrawn.end(), styles_.optionsNotDrawn.begin(),
                                       styles_.optionsNotDrawn.end());
        figure_.optionsLeftOut.insert(figure_.optionsLeftOut.end(), styles_.optionsLeftOut.begin(),
                                      styles_.optionsLeftOut.end());
    } catch (...) {
        // A render that cannot be drawn gives its empty frame, and says why.
        failure_ = failureText(std::current_exception());
        const double w = figure_.width, h = figure_.height;
        figure_ = Figure{};
        figure_.width = w;
        figure_.height = h;
        Paint frame = Paint::filled(0xFFFFFF);
        frame.stroke = true;
        frame.strokeColour = 0x404040;
        figure_.rect(0.5, 0.5, w - 1, h - 1, frame);
    }
    // The log ends with this constructor (a failed drawing may leave it set).
    if (ctx_) ctx_->logOptionReads(nullptr);
    placeMarkers(figure_);
    if (figureObserver()) figureObserver()(figure_);
}

GraphPicture::~GraphPicture() = default;

}  // namespace minihost::output::draw
