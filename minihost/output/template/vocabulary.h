// Statement vocabulary of the graph template language: every statement keyword,
// where it may stand and which block it opens or closes. One table, looked up
// case-blind.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace minihost::tmpl {

// Block kinds; also the contexts a statement can stand in.
enum class Block : std::uint8_t {
    None,             // outside everything (before `define`)
    Define,           // define statgraph ... end;
    Graph,            // begingraph ... endgraph;
    Layout,           // layout <kind> ... endlayout;
    InnerMargin,      // innermargin ... endinnermargin;
    Sidebar,          // sidebar ... endsidebar;
    DiscreteAttrMap,  // DiscreteAttrMap ... EndDiscreteAttrMap;
    RangeAttrMap,     // RangeAttrMap ... EndRangeAttrMap;
    Polygon,          // BeginPolygon ... EndPolygon;
    Polyline,         // BeginPolyline ... EndPolyline;
};

constexpr std::uint32_t blockBit(Block b) { return 1u << static_cast<unsigned>(b); }

enum class Keyword : std::uint8_t {
    Define,
    End,
    Dynamic,
    BeginGraph,
    EndGraph,
    Layout,
    EndLayout,
    InnerMargin,
    EndInnerMargin,
    Sidebar,
    EndSidebar,
    DiscreteAttrMap,
    EndDiscreteAttrMap,
    Value,
    RangeAttrMap,
    EndRangeAttrMap,
    Range,
    DiscreteAttrVar,
    RangeAttrVar,
    LegendItem,
    SymbolChar,
    SymbolImage,
    EntryTitle,
    EntryFootnote,
    ScatterPlot,
    SeriesPlot,
    NeedlePlot,
    StepPlot,
    VectorPlot,
    BandPlot,
    BubblePlot,
    EllipseParm,
    Ellipse,
    HighLowPlot,
    HeatMapParm,
    HeatMap,
    BarChart,
    BarChartParm,
    BoxPlot,
    Histogram,
    LineParm,
    DensityPlot,
    WaterfallChart,
    FringePlot,
    PolygonPlot,
    TextPlot,
    BlockPlot,
    ModelBand,
    RegressionPlot,
    LoessPlot,
    PBSplinePlot,
    ReferenceLine,
    Dropline,
    AxisTable,
    DiscreteLegend,
    ContinuousLegend,
    Entry,
    DrawText,
    DrawLine,
    DrawArrow,
    DrawRectangle,
    DrawOval,
    DrawImage,
    BeginPolygon,
    EndPolygon,
    BeginPolyline,
    EndPolyline,
    Draw,
    Count_  // number of keywords; not a keyword
};

constexpr std::size_t keywordCount = static_cast<std::size_t>(Keyword::Count_);

// What a statement is, for consumers walking the tree.
enum class StatementClass : std::uint8_t {
    Structure,    // define/end, begingraph/endgraph and the other block openers/closers
    Declaration,  // dynamic
    GraphItem,    // attribute-map variables, legend items, symbols, titles, footnotes
    MapEntry,     // Value, Range
    Plot,         // plots, lines, axis tables, legends and entries of a layout area
    Draw,         // Draw* annotation statements and the Draw points of polygons
};

struct KeywordInfo {
    Keyword keyword;
    std::string_view name;  // canonical spelling
    std::uint32_t places;   // blockBit() of every block the statement may stand in
    Block opens;            // block it opens, or None
    Block closes;           // block it closes, or None
    StatementClass cls;
};

// The whole table, indexed by Keyword.
std::span<const KeywordInfo> keywordTable();
const KeywordInfo& keywordInfo(Keyword k);
// Case-blind lookup of a statement keyword; nullptr when the word is none.
const KeywordInfo* findKeyword(std::string_view word);
// Canonical statement that closes a block ("endlayout" for Block::Layout).
std::string_view closerName(Block b);
// Human name of a block, as it appears in error reasons ("layout", "begingraph").
std::string_view blockName(Block b);

// Layout kinds accepted after `layout`.
enum class LayoutKind : std::uint8_t { None, Overlay, Lattice, Gridded, DataPanel, DataLattice, Prototype };
LayoutKind findLayoutKind(std::string_view word);
std::string_view layoutKindName(LayoutKind k);

// Case-blind ASCII equality.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace minihost::tmpl
