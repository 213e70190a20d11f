// GRADLEGEND of QVPANEL: a continuous legend for each colour-response plot it names (or for
// every one registered), each in a side bar of the panel layout on its POSITION= side.
#include <string_view>
#include <vector>

#include "common/kx_calls.h"
#include "common/legend_statements.h"
#include "common/option_cells.h"
#include "common/template_text.h"
#include "panel/qvpanel_cells.h"
#include "panel/qvpanl_translators.h"

namespace qvpanel {

namespace {
namespace gc = cells::gradlegend::cell;
namespace gf = cells::gradlegend::flag;
using namespace zor::stmt;
using zor::put;

constexpr int32_t kTop = 1, kRight = 2, kBottom = 3, kLeft = 4;
}  // namespace

// Works in two steps: it first gathers the legends to write, then writes one complete side bar for
// each of them, repeating the statement's options every time. With nothing gathered the stream
// stays untouched.
int32_t parseGradLegend(StatementNode* statement, zor::ProcedureState* state, KxObject* stream) {
    StatementNode* s = statement;
    KxObject* out = stream;
    std::vector<zor::RegistryEntry> legends;
    if (given(s, gc::NAME)) {
        const zor::TextHandle key = zor::textHandle(textItem(s, gc::NAME, 0));
        // The handle stays null when the name is not registered. The legend is still written; the
        // null only means that there is no default title for it below.
        zor::RegistryEntry e{key, nullptr};
        if (state->colorRespRegistry != nullptr && zor::kx::mapContains(state->colorRespRegistry, key))
            e.value = zor::kx::mapGetHandle(state->colorRespRegistry, key);
        legends.push_back(e);
    } else {
        legends = zor::registryEntries(state->colorRespRegistry);
    }

    // Without POSITION= the legend goes to the right side. Only top and bottom bars get
    // orient=horizontal.
    const int32_t position = given(s, gc::POSITION) ? cellCode(s, gc::POSITION) : kRight;
    const bool horizontal = position == kTop || position == kBottom;
    // One given pad is enough to drop the 5px default further down; the given values are then
    // written in its place.
    const bool padGiven = given(s, gc::OUTERPAD) || given(s, gc::OUTERPAD_LEFT) || given(s, gc::OUTERPAD_RIGHT) ||
                          given(s, gc::OUTERPAD_TOP) || given(s, gc::OUTERPAD_BOTTOM);
    for (const zor::RegistryEntry& legend : legends) {
        switch (position) {
            case kTop: put(out, " Sidebar / align=top;"); break;
            case kRight: put(out, " Sidebar / align=right;"); break;
            case kBottom: put(out, " Sidebar / align=bottom;"); break;
            case kLeft: put(out, " Sidebar / align=left;"); break;
            default: break;
        }
        putQuotedAfter(out, "ContinuousLegend ", zor::handleText(legend.key));
        put(out, " /");
        if (horizontal) put(out, " orient=horizontal");
        // TITLE= wins even when NOTITLE is set. NOTITLE only holds back the title that came with
        // the registered plot, and a null value gives no title either.
        if (given(s, gc::TITLE))
            putQuotedAfter(out, " Title=", terminatedText(s, gc::TITLE));
        else if (legend.value != nullptr && !zor::stateFlag(state, gf::NOTITLE))
            putQuotedAfter(out, " title=", zor::handleText(legend.value));
        writeTextAttrGroup(out, s, " TitleAttrs=",
                           {gc::TITLEATTRS, gc::TITLEATTRS_COLOR, gc::TITLEATTRS_SIZE, gc::TITLEATTRS_SIZE_UNIT,
                            gc::TITLEATTRS_FAMILY, gc::TITLEATTRS_WEIGHT, gc::TITLEATTRS_STYLE},
                           ")");
        if (zor::stateFlag(state, gf::EXTRACTSCALE)) {
            put(out, " extractscale=true");
            // The scale type is written only next to extractscale=true. Code 2 becomes scientific
            // and any other given code default; without a code the type is left out.
            if (given(s, gc::EXTRACTSCALE)) {
                put(out, " extractscaletype=");
                put(out, cellCode(s, gc::EXTRACTSCALE) == 2 ? "scientific" : "default");
            }
        }
        if (padGiven) {
            zor::writeOuterPad(out, s,
                               {gc::OUTERPAD,
                                gc::OUTERPAD_UNIT,
                                {{gc::OUTERPAD_LEFT, gc::OUTERPAD_LEFT_UNIT},
                                 {gc::OUTERPAD_RIGHT, gc::OUTERPAD_RIGHT_UNIT},
                                 {gc::OUTERPAD_TOP, gc::OUTERPAD_TOP_UNIT},
                                 {gc::OUTERPAD_BOTTOM, gc::OUTERPAD_BOTTOM_UNIT}}});
        } else if (position == kTop) {
            // The default gap lies between the bar and the panels, so a top bar pads its bottom
            // edge and a bottom bar its top edge. Bars at the left or right get no default.
            put(out, " outerpad=(bottom=5px)");
        } else if (position == kBottom) {
            put(out, " outerpad=(top=5px)");
        }
        if (zor::stateFlag(state, gf::INTEGER)) put(out, " Integer=true");
        // If both flags are set, BORDER wins; if neither is, the option is left out.
        if (zor::stateFlag(state, gf::BORDER))
            put(out, " Border=true");
        else if (zor::stateFlag(state, gf::NOBORDER))
            put(out, " Border=false");
        put(out, "; EndSideBar;");
    }
    return 0;
}

}  // namespace qvpanel
