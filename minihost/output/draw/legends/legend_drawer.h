// Legends: the entries of a legend statement, laid out in rows, columns or a grid, and drawn
// along a side of the graph, inside a plot area or in a cell of a layout.
#pragma once
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "minihost/output/draw/scales/axis.h"
#include "minihost/output/draw/base/draw_box.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/figure/figure.h"

namespace minihost::output::draw::drawer {

// The looks of a legend's texts: its title (bold by default), the labels of its entries, and
// the values along a ramp; TitleAttrs= and ValueAttrs= change them. A legend's layout measures
// each text in its look, so that a legend of larger texts takes the room they need.
struct LegendTextLooks {
    static constexpr double kText = 9, kRampText = 7.5;
    TextStyle title = text(kText, true), value = text(kText, false), ramp = text(kRampText, false);
    // The title's room is measured in its look, its weight only when asked for: the default
    // bold title keeps the room of its normal weight (the few pixels more fall within the gap
    // after it), as legends have always been laid out.
    bool titleWeightAsked = false;
    static TextStyle text(double size, bool bold) {
        TextStyle st;
        st.size = size;
        st.bold = bold;
        return st;
    }
};

class LegendDrawer {
public:
    // One drawing of a plot in a plot area (a panel page draws one a cell): the legend entries
    // of its shapes there and the run of ops it drew them with.
    struct DrawnPlot {
        std::vector<LegendEntry> legend;
        std::size_t from = 0, to = 0;
    };
    // What a legend needs of the plots it names: the legend entries of a plot (nullopt when the
    // plot is not drawn; `all`: every statement of the graph), its drawings (null or empty:
    // drawn in no plot area), and the layout or side bar a statement stands in (null: none).
    struct Sources {
        std::function<std::optional<std::vector<LegendEntry>>(const tmpl::Statement& plot,
                                                               const std::vector<const tmpl::Statement*>& all)>
            plotEntries;
        std::function<const std::vector<DrawnPlot>*(const tmpl::Statement& plot)> drawings;
        std::function<const tmpl::Statement*(const tmpl::Statement&)> parentOf;
    };

    LegendDrawer(const DrawContext& ctx, Figure& fig, Sources sources)
        : ctx_(ctx), fig_(fig), sources_(std::move(sources)) {}

    // A legend lists the looks its plots drew: the room of a legend outside the plots or in a
    // cell of a layout is taken before the plots are drawn, from the entries their shapes give,
    // and the legend is drawn there by finish(), once every plot is, with the entries of the
    // looks drawn. A legend inside a plot area is drawn once the plots of its overlay are.
    //
    // The legends of `graph` outside the plots, each in its own block along the side it names;
    // `area` loses the room they take.
    void drawOutside(const tmpl::Statement& graph, Box& area);
    // The legends among an overlay's `statements` placed inside its plot area.
    void drawInside(const tmpl::Statement& graph, const std::vector<const tmpl::Statement*>& statements, const Box& plot);
    // A legend that is a cell of a gridded or lattice layout, and the room it needs there (its
    // width as a column, its height as rows across `width`).
    void drawCell(const tmpl::Statement& graph, const tmpl::Statement& legend, const Box& cell);
    std::pair<double, double> cellSize(const tmpl::Statement& graph, const tmpl::Statement& legend, double width);
    // Draws the legends outside and in cells placed above, in the order placed, once the plots
    // are drawn.
    void finish();

    // Whether a legend the drawing looked at came out without entries though a plot it names is
    // drawn (the legend is not drawn).
    bool withoutEntries(const tmpl::Statement& legend) const {
        return std::find(emptyOfDrawn_.begin(), emptyOfDrawn_.end(), &legend) != emptyOfDrawn_.end();
    }

    // A ramp's length, the thickness of its bar and (upright) the room of its values.
    static constexpr double kRampWidth = 120, kRampBar = 10, kRampValues = 40, kRampValueText = LegendTextLooks::kRampText;
    static constexpr double kLegendText = LegendTextLooks::kText, kLegendSwatch = 14, kLegendGap = 14, kLegendRow = 16;

    using LegendLooks = LegendTextLooks;

    struct LegendLayout {
        std::vector<LegendEntry> entries;
        std::vector<std::vector<std::size_t>> rows;
        double width = 0, height = 0;
        // Entries in columns (down=): each entry's x from the left; empty: entries flow in rows.
        std::vector<double> at;
        LegendLooks looks;
    };
    static LegendLayout layoutLegend(const std::vector<LegendEntry>& entries, double maxWidth, int perRow, bool column,
                                     const LegendLooks& looks = {});
    static LegendLayout legendGrid(const std::vector<LegendEntry>& entries, int down, bool rowMajor,
                                   const LegendLooks& looks = {});
    static double legendEntryWidth(const LegendEntry& e, const LegendLooks& looks = {});
    // The look of an entry's label: a title's, its own, or the legend's look of its values.
    static const TextStyle& labelLook(const LegendEntry& e, const LegendLooks& looks) {
        return e.kind == LegendEntry::Title ? looks.title : e.look ? *e.look : looks.value;
    }

private:
    const DrawContext& ctx_;
    Figure& fig_;
    Sources sources_;
    // A legend's entries as its plots' shapes give them (the room it takes is measured from
    // them), worked out once per picture.
    std::unordered_map<const tmpl::Statement*, std::vector<LegendEntry>> measured_;
    std::vector<const tmpl::Statement*> emptyOfDrawn_;
    // The legends placed, drawn by finish().
    std::vector<std::function<void()>> pending_;
    // The entries each plot's shapes give over the page's rows (nullopt: not drawn).
    std::unordered_map<const tmpl::Statement*, std::optional<std::vector<LegendEntry>>> plotEntries_;

    struct LegendPlace {
        bool cell = false, inside = false;
        std::string side, halign, valign;
    };
    LegendPlace legendPlace(const tmpl::Statement& legend) const;
    // `drawn`: the plots are drawn, and each lists the entries of the looks it drew (a plot among
    // `here`, the statements of the overlay the legend stands in: in its last drawing).
    std::vector<LegendEntry> legendEntries(const tmpl::Statement& graph, const tmpl::Statement& legend, bool drawn,
                                           const std::vector<const tmpl::Statement*>* here = nullptr);
    // The entries of `shapes` (a plot's, over the rows of the page) of the looks its drawings
    // drew a mark in, in their order, with the looks a drawing drew that they lack.
    // The entries in the order the legend's sortOrder= asks.
    void sortEntries(const tmpl::Statement& legend, std::vector<LegendEntry>& entries) const;
    std::vector<LegendEntry> entriesDrawn(std::vector<LegendEntry> shapes, const std::vector<DrawnPlot>& drawings) const;
    // The statements a legend may name, each name's first found without a search of them all:
    // the LEGENDITEMs and the plots other than legends, in the graph's order, by name in upper
    // case. Worked out once per graph.
    struct Named {
        const tmpl::Statement* graph = nullptr;
        std::vector<const tmpl::Statement*> all;  // every statement of the graph
        std::vector<const tmpl::Statement*> items, plots;
        std::unordered_map<std::string, std::size_t> firstItem, firstPlot;
    };
    Named named_;
    const Named& namedStatements(const tmpl::Statement& graph);
    LegendEntry legendItemEntry(const tmpl::Statement& item, const LegendLooks& looks) const;
    // The looks of the texts of `legend`, as its TitleAttrs= (`titled`: it shows a title) and
    // ValueAttrs= ask.
    LegendLooks looksOf(const tmpl::Statement& legend, bool titled) const;
    std::vector<LegendEntry> legendBlockEntries(const tmpl::Statement& graph, const tmpl::Statement& legend, bool drawn,
                                                const std::vector<const tmpl::Statement*>* here = nullptr);
    void drawCellNow(const tmpl::Statement& graph, const tmpl::Statement& legend, const Box& cell);
    int across(const tmpl::Statement& legend) const;
    // Whether the legend's option `name` has `value` (upper case); read only then (the picture
    // draws what that value asks, and not what another would).
    bool optionIs(const tmpl::Statement& legend, const char* name, const char* value) const;
    // A legend's entries laid out as it asks: across= entries a row, down= rows filled down its
    // columns (order=rowMajor: across them), else flowing in rows of `maxWidth` (one a row in a
    // `column`).
    LegendLayout layoutFor(const tmpl::Statement& legend, const std::vector<LegendEntry>& entries, double maxWidth,
                           bool column) const;
    static double rowHeight(const LegendLayout& lay, const std::vector<std::size_t>& row);
    // The height of a row's texts and swatches (a ramp's apart): the row's middle is half that
    // down from its top.
    static double textRowHeight(const LegendLayout& lay, const std::vector<std::size_t>& row);
    // The room of a laid-out legend in a block along a side of `area`, which loses it: the box
    // its layout is drawn in, and whether its rows are centred across it.
    std::pair<Box, bool> legendBlock(const LegendLayout& lay, Box& area, std::string_view side, const LegendPlace& place);
    void drawLegendLayout(const LegendLayout& lay, const Box& box, bool centred);
    // border=true of a legend outside the plots: a frame around its entries as drawLegendLayout
    // places them in `box`.
    void frameIfAsked(const tmpl::Statement& legend, const LegendLayout& lay, const Box& box, bool centred);
    void drawRamp(const LegendEntry& e, double x, double y, const TextStyle& values);
    static std::vector<Tick> rampTicks(const LegendEntry& e, double from, double to, const TextStyle& values);
    static double rampValuesWidth(const LegendEntry& e, const TextStyle& values);
    // Records a legend drawn from ops `from` on in the figure's audit, with the plots it names.
    void audit(const tmpl::Statement& legend, const std::vector<LegendEntry>& entries, std::size_t from);
    std::unordered_map<const tmpl::Statement*, FigureAudit::Legend> audited_;
};

}  // namespace minihost::output::draw::drawer
