// KEYLEGEND / DISCRETELEGEND and GRADLEGEND: a DiscreteLegend statement listing plots by name
// (or every plot of the legend registry), and ContinuousLegend statements for the colour-response
// plots.
#include <string>
#include <vector>

#include "common/legend_statements.h"
#include "host/services.h"
#include "plot/qvplot_cells.h"
#include "common/kx_calls.h"
#include "plot/qvplot_translators.h"
#include "plot/qvplot_other_internal.h"

namespace qvplot {

using namespace zor;
using namespace other;

namespace {

namespace lc = cells::legend::cell;
namespace lf = cells::legend::flag;
namespace gc = cells::gradlegend::cell;
namespace gf = cells::gradlegend::flag;

using Entry = RegistryEntry;
// Writes the legend statements of a plot from parsed options. Discrete legends go through a shared
// routine, which gets a constant table of cells, flags and message numbers together with two
// callbacks for location and alignment. Gradient legends are written here directly, one
// ContinuousLegend for a named plot or one for each entry of the colour-response registry. Both
// kinds take title text attributes and outer padding from statement cells.
std::vector<Entry> entriesOf(KxObject* map) { return registryEntries(map); }

void putTitleAttrs(KxObject* out, const StatementNode* s, std::string_view lead, const TextAttrCells& cells) {
    writeTextAttrGroup(out, s, lead, cells, ")");
}

// OUTERPAD= of both legends (the same cells): one number, or sides.
void putOuterPad(KxObject* out, const StatementNode* s) {
    // Each side is paired with its own unit cell. parseGradLegend passes its statement here too,
    // so the padding cells of both statements must keep the same numbers.
    writeOuterPad(out, s,
                  {lc::OUTERPAD,
                   lc::OUTERPAD_UNIT,
                   {{lc::OUTERPAD_LEFT, lc::OUTERPAD_LEFT_UNIT},
                    {lc::OUTERPAD_RIGHT, lc::OUTERPAD_RIGHT_UNIT},
                    {lc::OUTERPAD_TOP, lc::OUTERPAD_TOP_UNIT},
                    {lc::OUTERPAD_BOTTOM, lc::OUTERPAD_BOTTOM_UNIT}}});
}

// The legend's place: " Location=" after the slash, and its alignment after its type.
void writeLocation(KxObject* out, const StatementNode* s, const LegendPlacement&, bool) {
    // Only code 1 puts the legend inside; any other code is written as Outside. The unnamed
    // parameters give this callback the same signature as writeAlignment.
    put(out, cellCode(s, lc::LOCATION) == 1 ? " Location=Inside" : " Location=Outside");
}

// A given position wins. Without one, an inside legend is placed automatically, and outside
// legends are spread over the sides only when there are several statements. A single outside
// legend gets no alignment and keeps the template's default.
void writeAlignment(KxObject* out, const StatementNode* s, const LegendPlacement& placement, bool layoutRequest) {
    // Legends at the left or right side are held to one column so that they stay narrow, except
    // for a layout request, where the option is left out.
    const std::string_view acrossOne = layoutRequest ? "" : " across=1";
    if (given(s, lc::POSITION)) {
        switch (cellCode(s, lc::POSITION)) {
            case 1: put(out, " valign=top"); break;
            case 2: put(out, " halign=right valign=top"); break;
            case 3: put(out, " halign=right"); put(out, acrossOne); break;
            case 4: put(out, " halign=right valign=bottom"); break;
            case 5: put(out, " valign=bottom"); break;
            case 6: put(out, " halign=left valign=bottom"); break;
            case 7: put(out, " halign=left"); put(out, acrossOne); break;
            case 8: put(out, " halign=left valign=top"); break;
            default: break;
        }
    } else if (cellCode(s, lc::LOCATION) == 1) {
        put(out, " autoAlign=(TopLeft TopRight BottomRight BottomLeft Bottom Top Right Left)");
    } else if (placement.statementCount > 1) {
        // Legends fill the sides in the order bottom, right, left, top. With three statements, the
        // one at index 2 gets " halign=left across=1" unless this is a layout request; from index
        // 4 on nothing is written.
        switch (placement.outsideIndex) {
            case 0: put(out, " valign=bottom"); break;
            case 1: put(out, " halign=right"); put(out, acrossOne); break;
            case 2: put(out, " halign=left"); put(out, acrossOne); break;
            case 3: put(out, " valign=top"); break;
            default: break;
        }
    }
}

// parseLegend and checkLegendNames share this table, so the name check and the writer read the
// same cells.
constexpr LegendCalls kPlotLegendCalls{ZOR_LEGEND_CELLS(lc, lf, lf::OPAQUE, lf::NOOPAQUE), &writeLocation,
                                       &writeAlignment, {854, 126}, {854, 170}};

}  // namespace

int32_t parseLegend(StatementNode* statement, ProcedureState* state, KxObject* legendStream, int32_t legendStatementCount,
                    int32_t outsideIndex) {
    // The count comes first in the braced pair and the index second. Both are int32_t, so the
    // compiler would not notice them swapped.
    return parseDiscreteLegend(kPlotLegendCalls, statement, state, legendStream, {legendStatementCount, outsideIndex});
}

void checkLegendNames(StatementNode* first, const ProcedureState* state) {
    // The zor:: prefix picks the shared routine that takes the table, not this function of the
    // same name.
    zor::checkLegendNames(kPlotLegendCalls, first, state);
}

// Returns 0 whether or not anything was written; the last two arguments are ignored. Without a
// name, an empty registry ends the call before any output.
int32_t parseGradLegend(StatementNode* statement, ProcedureState* state, KxObject* stream, int32_t, int32_t) {
    StatementNode* s = statement;
    KxObject* out = stream;
    std::vector<Entry> legends;
    if (given(s, gc::NAME)) {
        const std::string_view name = textItem(s, gc::NAME, 0);
        TextHandle key = textHandle(name);
        // Only the first name is used. A name absent from the registry, or a missing registry,
        // leaves the value null: the legend is still written, but without a title from the
        // registry.
        Entry e{key, nullptr};
        if (state->colorRespRegistry != nullptr && mapContains(state->colorRespRegistry, key))
            e.value = mapGetHandle(state->colorRespRegistry, key);
        legends.push_back(e);
    } else {
        legends = entriesOf(state->colorRespRegistry);
        if (legends.empty()) return 0;
    }
    for (const Entry& legend : legends) {
        put(out, "ContinuousLegend");
        putQuotedAfter(out, " ", handleText(legend.key));
        put(out, " / Location=Outside");
        // Legends at the top and bottom are laid horizontally; those at the sides keep the default
        // orientation. Any other code leaves the placement out.
        switch (cellCode(s, gc::POSITION)) {
            case 1: put(out, " valign=top orient=horizontal"); break;
            case 3: put(out, " halign=right"); break;
            case 5: put(out, " valign=bottom orient=horizontal"); break;
            case 7: put(out, " halign=left"); break;
            default: break;
        }
        // A title given in the statement is written even when NOTITLE is set; that flag only holds
        // back the title taken from the registry.
        if (given(s, gc::TITLE))
            putQuotedAfter(out, " Title=", terminatedText(s, gc::TITLE));
        else if (legend.value != nullptr && !flag(state, gf::NOTITLE))
            putQuotedAfter(out, " title=", handleText(legend.value));
        putTitleAttrs(out, s, " TitleAttrs=", {gc::TITLEATTRS, gc::TITLEATTRS_COLOR, gc::TITLEATTRS_SIZE,
                      gc::TITLEATTRS_SIZE_UNIT, gc::TITLEATTRS_FAMILY, gc::TITLEATTRS_WEIGHT, gc::TITLEATTRS_STYLE});
        // The scale type is looked at only when the flag is on. Code 2 means scientific, and any
        // other given code is written as default.
        if (flag(state, gf::EXTRACTSCALE)) {
            put(out, " extractscale=true");
            if (given(s, gc::EXTRACTSCALE)) {
                put(out, " extractscaletype=");
                put(out, cellCode(s, gc::EXTRACTSCALE) == 2 ? "scientific" : "default");
            }
        }
        putOuterPad(out, s);
        if (flag(state, gf::INTEGER)) put(out, " Integer=true");
        // BORDER wins if both flags are set; with neither, the option is left out.
        if (flag(state, gf::BORDER))
            put(out, " Border=true");
        else if (flag(state, gf::NOBORDER))
            put(out, " Border=false");
        put(out, ";");
    }
    return 0;
}

}  // namespace qvplot
