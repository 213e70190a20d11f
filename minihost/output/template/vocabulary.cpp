/*
 * Holds the statement vocabulary as one constant table, with a row per keyword saying where the
 * statement may stand and which block it opens or closes. Lookup by keyword indexes the table
 * directly, so its row order must match the enumeration, which is checked at compile time. Lookup
 * by word goes through a second array of pointers into the table, sorted case-blind and built on
 * first use, then searched by halving. Layout kinds have a small table of their own that is
 * scanned from the start. Nothing is changed after that first build, and the names handed out are
 * views of string literals, so callers may keep them.
 */
#include "minihost/output/template/vocabulary.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "minihost/support/text_util.h"

namespace minihost::tmpl {

namespace {

// Each mask is a set of blocks, one bit per Block value, so a place is tested with a single AND.
// Block::None counts as a place too: it is value 0 and gives bit 1, so an empty mask would mean
// nowhere rather than the outermost level.
constexpr std::uint32_t kTop = blockBit(Block::None);
constexpr std::uint32_t kDefine = blockBit(Block::Define);
constexpr std::uint32_t kGraph = blockBit(Block::Graph);
// Narrower than kArea: statements with this mask, such as innermargin and sidebar, stand directly
// in a layout but not inside another margin or sidebar.
constexpr std::uint32_t kLayout = blockBit(Block::Layout);
// The three blocks that take plots: bits 3, 4 and 5, so 8 + 16 + 32 = 56.
constexpr std::uint32_t kArea = blockBit(Block::Layout) | blockBit(Block::InnerMargin) | blockBit(Block::Sidebar);
// Annotations may also stand directly in the graph, which plots may not: 4 + 56 = 60.
constexpr std::uint32_t kDrawable = kGraph | kArea;
constexpr std::uint32_t kDiscrete = blockBit(Block::DiscreteAttrMap);
constexpr std::uint32_t kRange = blockBit(Block::RangeAttrMap);
// The points of a polygon and of a polyline share the keyword Draw, so its one row has to admit
// both blocks.
constexpr std::uint32_t kPoly = blockBit(Block::Polygon) | blockBit(Block::Polyline);

using K = Keyword;
using B = Block;
using C = StatementClass;

// Closers carry the bit of the block they close as their place: they may only
// stand directly in that block.
constexpr std::array<KeywordInfo, keywordCount> kTable{{
    {K::Define, "define", kTop, B::Define, B::None, C::Structure},
    {K::End, "end", kDefine, B::None, B::Define, C::Structure},
    {K::Dynamic, "dynamic", kDefine, B::None, B::None, C::Declaration},
    {K::BeginGraph, "begingraph", kDefine, B::Graph, B::None, C::Structure},
    {K::EndGraph, "endgraph", kGraph, B::None, B::Graph, C::Structure},
    {K::Layout, "layout", kGraph | kLayout, B::Layout, B::None, C::Structure},
    {K::EndLayout, "endlayout", kLayout, B::None, B::Layout, C::Structure},
    {K::InnerMargin, "innermargin", kLayout, B::InnerMargin, B::None, C::Structure},
    {K::EndInnerMargin, "endinnermargin", blockBit(B::InnerMargin), B::None, B::InnerMargin, C::Structure},
    {K::Sidebar, "sidebar", kLayout, B::Sidebar, B::None, C::Structure},
    {K::EndSidebar, "endsidebar", blockBit(B::Sidebar), B::None, B::Sidebar, C::Structure},
    {K::DiscreteAttrMap, "DiscreteAttrMap", kGraph, B::DiscreteAttrMap, B::None, C::Structure},
    {K::EndDiscreteAttrMap, "EndDiscreteAttrMap", kDiscrete, B::None, B::DiscreteAttrMap, C::Structure},
    {K::Value, "Value", kDiscrete, B::None, B::None, C::MapEntry},
    {K::RangeAttrMap, "RangeAttrMap", kGraph, B::RangeAttrMap, B::None, C::Structure},
    {K::EndRangeAttrMap, "EndRangeAttrMap", kRange, B::None, B::RangeAttrMap, C::Structure},
    {K::Range, "Range", kRange, B::None, B::None, C::MapEntry},
    {K::DiscreteAttrVar, "DiscreteAttrVar", kGraph, B::None, B::None, C::GraphItem},
    {K::RangeAttrVar, "RangeAttrVar", kGraph, B::None, B::None, C::GraphItem},
    {K::LegendItem, "LegendItem", kGraph, B::None, B::None, C::GraphItem},
    {K::SymbolChar, "SymbolChar", kGraph, B::None, B::None, C::GraphItem},
    {K::SymbolImage, "SymbolImage", kGraph, B::None, B::None, C::GraphItem},
    {K::EntryTitle, "EntryTitle", kGraph, B::None, B::None, C::GraphItem},
    {K::EntryFootnote, "EntryFootnote", kGraph, B::None, B::None, C::GraphItem},
    {K::ScatterPlot, "ScatterPlot", kArea, B::None, B::None, C::Plot},
    {K::SeriesPlot, "SeriesPlot", kArea, B::None, B::None, C::Plot},
    {K::NeedlePlot, "NeedlePlot", kArea, B::None, B::None, C::Plot},
    {K::StepPlot, "StepPlot", kArea, B::None, B::None, C::Plot},
    {K::VectorPlot, "VectorPlot", kArea, B::None, B::None, C::Plot},
    {K::BandPlot, "BandPlot", kArea, B::None, B::None, C::Plot},
    {K::BubblePlot, "BubblePlot", kArea, B::None, B::None, C::Plot},
    {K::EllipseParm, "EllipseParm", kArea, B::None, B::None, C::Plot},
    {K::Ellipse, "Ellipse", kArea, B::None, B::None, C::Plot},
    {K::HighLowPlot, "HighLowPlot", kArea, B::None, B::None, C::Plot},
    {K::HeatMapParm, "HeatMapParm", kArea, B::None, B::None, C::Plot},
    {K::HeatMap, "HeatMap", kArea, B::None, B::None, C::Plot},
    {K::BarChart, "BarChart", kArea, B::None, B::None, C::Plot},
    {K::BarChartParm, "BarChartParm", kArea, B::None, B::None, C::Plot},
    {K::BoxPlot, "BoxPlot", kArea, B::None, B::None, C::Plot},
    {K::Histogram, "Histogram", kArea, B::None, B::None, C::Plot},
    {K::LineParm, "LineParm", kArea, B::None, B::None, C::Plot},
    {K::DensityPlot, "DensityPlot", kArea, B::None, B::None, C::Plot},
    {K::WaterfallChart, "WaterfallChart", kArea, B::None, B::None, C::Plot},
    {K::FringePlot, "FringePlot", kArea, B::None, B::None, C::Plot},
    {K::PolygonPlot, "PolygonPlot", kArea, B::None, B::None, C::Plot},
    {K::TextPlot, "TextPlot", kArea, B::None, B::None, C::Plot},
    {K::BlockPlot, "BlockPlot", kArea, B::None, B::None, C::Plot},
    {K::ModelBand, "ModelBand", kArea, B::None, B::None, C::Plot},
    {K::RegressionPlot, "RegressionPlot", kArea, B::None, B::None, C::Plot},
    {K::LoessPlot, "LoessPlot", kArea, B::None, B::None, C::Plot},
    {K::PBSplinePlot, "PBSplinePlot", kArea, B::None, B::None, C::Plot},
    {K::ReferenceLine, "ReferenceLine", kArea, B::None, B::None, C::Plot},
    {K::Dropline, "Dropline", kArea, B::None, B::None, C::Plot},
    {K::AxisTable, "AxisTable", kArea, B::None, B::None, C::Plot},
    {K::DiscreteLegend, "DiscreteLegend", kArea, B::None, B::None, C::Plot},
    {K::ContinuousLegend, "ContinuousLegend", kArea, B::None, B::None, C::Plot},
    {K::Entry, "Entry", kArea, B::None, B::None, C::Plot},
    {K::DrawText, "DrawText", kDrawable, B::None, B::None, C::Draw},
    {K::DrawLine, "DrawLine", kDrawable, B::None, B::None, C::Draw},
    {K::DrawArrow, "DrawArrow", kDrawable, B::None, B::None, C::Draw},
    {K::DrawRectangle, "DrawRectangle", kDrawable, B::None, B::None, C::Draw},
    {K::DrawOval, "DrawOval", kDrawable, B::None, B::None, C::Draw},
    {K::DrawImage, "DrawImage", kDrawable, B::None, B::None, C::Draw},
    {K::BeginPolygon, "BeginPolygon", kDrawable, B::Polygon, B::None, C::Draw},
    {K::EndPolygon, "EndPolygon", blockBit(B::Polygon), B::None, B::Polygon, C::Draw},
    {K::BeginPolyline, "BeginPolyline", kDrawable, B::Polyline, B::None, C::Draw},
    {K::EndPolyline, "EndPolyline", blockBit(B::Polyline), B::None, B::Polyline, C::Draw},
    {K::Draw, "Draw", kPoly, B::None, B::None, C::Draw},
}};

// Also catches a row left out at the end: the array then fills up with zeroed entries whose
// keyword is value 0, Define, which does not equal their index. A row too many already fails to
// compile, since the array has exactly keywordCount places.
constexpr bool tableInKeywordOrder() {
    for (std::size_t i = 0; i < kTable.size(); ++i)
        if (static_cast<std::size_t>(kTable[i].keyword) != i) return false;
    return true;
}
// Without this, a keyword added to the enumeration but put elsewhere in the table would make
// keywordInfo return another statement's row.
static_assert(tableInKeywordOrder(), "keyword table must follow the Keyword enumeration");

// The detour through unsigned char is needed because std::tolower is undefined for negative values
// other than EOF, which bytes above 127 become where char is signed.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Three-way comparison that both the sorting and the search use; they must share one order or the
// search would miss words.
int compareIgnoreCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = lower(a[i]), y = lower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // With the common part equal, the shorter text comes first: "end" against "endgraph" compares
    // three equal letters, then 3 < 8 gives -1.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Table entries sorted case-blind by name, for binary search.
std::array<const KeywordInfo*, keywordCount> makeSortedIndex() {
    std::array<const KeywordInfo*, keywordCount> idx{};
    for (std::size_t i = 0; i < kTable.size(); ++i) idx[i] = &kTable[i];
    // Names must differ by more than case. Of two that compare equal, findKeyword could return
    // only the one sorted first.
    std::sort(idx.begin(), idx.end(),
              [](const KeywordInfo* a, const KeywordInfo* b) { return compareIgnoreCase(a->name, b->name) < 0; });
    return idx;
}

const std::array<const KeywordInfo*, keywordCount>& sortedIndex() {
    // Initialised once, on the first call, and safely so when several threads arrive together. The
    // pointers stay valid because the table has static storage.
    static const auto idx = makeSortedIndex();
    return idx;
}

struct LayoutName {
    std::string_view name;
    LayoutKind kind;
};
// LayoutKind::None has no row, which lets both lookups below use it, or an empty name, to say that
// nothing matched.
constexpr std::array<LayoutName, 6> kLayouts{{
    {"overlay", LayoutKind::Overlay},
    {"lattice", LayoutKind::Lattice},
    {"gridded", LayoutKind::Gridded},
    {"datapanel", LayoutKind::DataPanel},
    {"datalattice", LayoutKind::DataLattice},
    {"prototype", LayoutKind::Prototype},
}};

}  // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b) { return support::equalsCaseBlind(a, b); }

std::span<const KeywordInfo> keywordTable() { return kTable; }

// Indexes without a range check, so k must be a real keyword; Count_ would read past the end.
const KeywordInfo& keywordInfo(Keyword k) { return kTable[static_cast<std::size_t>(k)]; }

// Finds the first name not less than the word, which is the match or the place where it would
// stand.
const KeywordInfo* findKeyword(std::string_view word) {
    const auto& idx = sortedIndex();
    auto it = std::lower_bound(idx.begin(), idx.end(), word, [](const KeywordInfo* e, std::string_view w) {
        return compareIgnoreCase(e->name, w) < 0;
    });
    // The equality test is needed because the search also stops at near misses: "lay" lands on
    // "layout" and is refused here, while "zzz" runs to the end. "LAYOUT" compares equal and is
    // found.
    if (it != idx.end() && compareIgnoreCase((*it)->name, word) == 0) return *it;
    return nullptr;
}

// Repeats the spellings of the closer rows in the table. Nothing checks that the two agree, so a
// changed name or a new block has to be entered in both.
std::string_view closerName(Block b) {
    switch (b) {
        case Block::Define: return "end";
        case Block::Graph: return "endgraph";
        case Block::Layout: return "endlayout";
        case Block::InnerMargin: return "endinnermargin";
        case Block::Sidebar: return "endsidebar";
        case Block::DiscreteAttrMap: return "EndDiscreteAttrMap";
        case Block::RangeAttrMap: return "EndRangeAttrMap";
        case Block::Polygon: return "EndPolygon";
        case Block::Polyline: return "EndPolyline";
        case Block::None: break;
    }
    // Reached for Block::None, which no statement closes.
    return "";
}

// Names a block by the keyword that opens it, except the outermost level, which has no opener and
// gets a phrase.
std::string_view blockName(Block b) {
    switch (b) {
        case Block::None: return "the outermost level";
        case Block::Define: return "define";
        case Block::Graph: return "begingraph";
        case Block::Layout: return "layout";
        case Block::InnerMargin: return "innermargin";
        case Block::Sidebar: return "sidebar";
        case Block::DiscreteAttrMap: return "DiscreteAttrMap";
        case Block::RangeAttrMap: return "RangeAttrMap";
        case Block::Polygon: return "BeginPolygon";
        case Block::Polyline: return "BeginPolyline";
    }
    return "";
}

// The whole word has to match: "DataPanel" gives DataPanel, while "data" gives None.
LayoutKind findLayoutKind(std::string_view word) {
    for (const auto& l : kLayouts)
        if (equalsIgnoreCase(l.name, word)) return l.kind;
    return LayoutKind::None;
}

// The reverse of findLayoutKind; None yields an empty name.
std::string_view layoutKindName(LayoutKind k) {
    for (const auto& l : kLayouts)
        if (l.kind == k) return l.name;
    return "";
}

}  // namespace minihost::tmpl
