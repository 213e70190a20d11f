// KEYLEGEND / DISCRETELEGEND and GRADLEGEND: a DiscreteLegend statement listing plots by name
// (or every plot of the legend registry), and ContinuousLegend statements for the colour-response
// plots.
#include <string>
#include <vector>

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

struct Entry {
    TextHandle key;
    TextHandle value;
};

// The entries of a registry in its iteration order.
std::vector<Entry> entriesOf(KxObject* map) {
    std::vector<Entry> out;
    const int32_t n = kx::elementCount(map);
    if (n <= 0) return out;
    KxObject* it = kx::iterator(map);
    if (it == nullptr) return out;
    for (int32_t i = 0; i < n; ++i) {
        Entry e;
        e.key = cellHandle(kx::current(it, A_currentKey, argHandleOut(0)));
        e.value = cellHandle(kx::current(it, A_currentValue, argHandleOut(0)));
        out.push_back(e);
        if (kx::next(it) < 0) break;
    }
    kx::release(it);
    return out;
}

void putTitleAttrs(KxObject* out, const StatementNode* s, std::string_view lead, const TextAttrCells& cells) {
    writeTextAttrGroup(out, s, lead, cells, ")");
}

void putSize(KxObject* out, const StatementNode* s, int cell, int unit) { putSizeWithUnit(out, s, cell, unit); }

// OUTERPAD= of both legends (the same cells): one number, or sides.
void putOuterPad(KxObject* out, const StatementNode* s) {
    const int sides[][2] = {{lc::OUTERPAD_LEFT, lc::OUTERPAD_LEFT_UNIT},
                            {lc::OUTERPAD_RIGHT, lc::OUTERPAD_RIGHT_UNIT},
                            {lc::OUTERPAD_TOP, lc::OUTERPAD_TOP_UNIT},
                            {lc::OUTERPAD_BOTTOM, lc::OUTERPAD_BOTTOM_UNIT}};
    static constexpr std::string_view kSideText[] = {" left=", " right=", " top=", " bottom="};
    bool any = given(s, lc::OUTERPAD);
    for (const auto& side : sides) any = any || given(s, side[0]);
    if (!any) return;
    put(out, " outerpad=");
    if (given(s, lc::OUTERPAD)) {
        putSize(out, s, lc::OUTERPAD, lc::OUTERPAD_UNIT);
        return;
    }
    put(out, "(");
    for (int k = 0; k < 4; ++k) {
        if (!given(s, sides[k][0])) continue;
        put(out, kSideText[k]);
        putSize(out, s, sides[k][0], sides[k][1]);
    }
    put(out, ")");
}

}  // namespace

int32_t parseLegend(StatementNode* statement, ProcedureState* state, KxObject* legendStream, int32_t legendStatementCount,
                    int32_t outsideIndex) {
    StatementNode* s = statement;
    KxObject* out = legendStream;
    const int32_t names = textCount(s, lc::NAMES);
    const std::vector<Entry> entries = entriesOf(state->legendRegistry);
    if (names == 0 && entries.empty()) return 0;

    put(out, "DiscreteLegend");
    bool groupLegend = false;
    if (names > 0) {
        for (int32_t i = 0; i < names; ++i) {
            const std::string_view name = textItem(s, lc::NAMES, i);
            putQuotedAfter(out, " ", name);
            for (const Entry& e : entries)
                if (handleText(e.value) == name) putQuotedAfter(out, " ", handleText(e.key));
        }
    } else {
        for (const Entry& e : entries) putQuotedAfter(out, " ", handleText(e.key));
        groupLegend = entries.size() == 1 && state->groupVarNum != 0 && handleText(entries[0].value) == kLegendGroup;
    }
    const bool inside = cellCode(s, lc::LOCATION) == 1;
    put(out, " / Location=");
    put(out, inside ? "Inside" : "Outside");

    const bool layoutRequest = given(s, lc::ACROSS) || given(s, lc::DOWN);
    if (given(s, lc::ACROSS)) {
        if (cellNumber(s, lc::ACROSS) > 0) {
            put(out, " across=");
            putNumber(out, cellNumber(s, lc::ACROSS));
        }
    } else if (given(s, lc::DOWN) && cellNumber(s, lc::DOWN) > 0) {
        put(out, " down=");
        putNumber(out, cellNumber(s, lc::DOWN));
        put(out, " order=columnMajor");
    }
    static constexpr std::string_view kTypes[] = {"fill",      "line",        "marker",      "fillcolor",
                                                  "linecolor", "linepattern", "markercolor", "markersymbol"};
    if (const int32_t type = cellCode(s, lc::TYPE); type >= 1 && type <= 8) {
        put(out, " type=");
        put(out, kTypes[type - 1]);
    }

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
    } else if (inside) {
        put(out, " autoAlign=(TopLeft TopRight BottomRight BottomLeft Bottom Top Right Left)");
    } else if (legendStatementCount > 1) {
        switch (outsideIndex) {
            case 0: put(out, " valign=bottom"); break;
            case 1: put(out, " halign=right"); put(out, acrossOne); break;
            case 2: put(out, " halign=left"); put(out, acrossOne); break;
            case 3: put(out, " valign=top"); break;
            default: break;
        }
    }

    if (given(s, lc::TITLE))
        putQuotedAfter(out, " Title=", terminatedText(s, lc::TITLE));
    else if (groupLegend && state->groupLabel != nullptr)
        putQuotedAfter(out, " Title=", handleText(state->groupLabel));
    putTitleAttrs(out, s, " TitleAttrs=", {lc::TITLEATTRS, lc::TITLEATTRS_COLOR, lc::TITLEATTRS_SIZE,
                  lc::TITLEATTRS_SIZE_UNIT, lc::TITLEATTRS_FAMILY, lc::TITLEATTRS_WEIGHT, lc::TITLEATTRS_STYLE});
    putTitleAttrs(out, s, " ValueAttrs=", {lc::VALUEATTRS, lc::VALUEATTRS_COLOR, lc::VALUEATTRS_SIZE,
                  lc::VALUEATTRS_SIZE_UNIT, lc::VALUEATTRS_FAMILY, lc::VALUEATTRS_WEIGHT, lc::VALUEATTRS_STYLE});

    if (const int32_t excluded = textCount(s, lc::EXCLUDE); excluded > 0) {
        put(out, " Exclude=(");
        for (int32_t i = 0; i < excluded; ++i) putQuotedAfter(out, " ", textItem(s, lc::EXCLUDE, i));
        put(out, ")");
    }
    if (given(s, lc::SORTORDER)) {
        const int32_t order = cellCode(s, lc::SORTORDER);
        put(out, " sortorder=");
        put(out, order == 1   ? "ascendingFormatted"
                 : order == 2 ? "descendingFormatted"
                 : order == 3 ? "reverseauto"
                              : "auto");
    }
    if (given(s, lc::LINELENGTH) || given(s, lc::FILLHEIGHT) || given(s, lc::SCALE) || given(s, lc::FILLASPECT)) {
        put(out, " itemsize=(");
        if (given(s, lc::LINELENGTH)) {
            put(out, " linelength=");
            putSize(out, s, lc::LINELENGTH, lc::LINELENGTH_UNIT);
        }
        if (given(s, lc::FILLHEIGHT)) {
            put(out, " fillHeight=");
            putSize(out, s, lc::FILLHEIGHT, lc::FILLHEIGHT_UNIT);
        }
        if (given(s, lc::SCALE)) {
            put(out, " heightScale=");
            putNumber(out, cellNumber(s, lc::SCALE));
        }
        if (given(s, lc::FILLASPECT)) {
            const double aspect = cellNumber(s, lc::FILLASPECT);
            if (aspect == -999) {
                put(out, " fillAspectRatio=golden");
            } else if (aspect > 0) {
                put(out, " fillAspectRatio=");
                putNumber(out, aspect);
            } else {
                xpmlog(854, 126);
            }
        }
        put(out, ")");
    }
    putOuterPad(out, s);
    if (flag(state, lf::BORDER))
        put(out, " Border=true");
    else if (flag(state, lf::NOBORDER))
        put(out, " Border=false");
    if (statementFlag(s, lf::OPAQUE))
        put(out, " Opaque=true");
    else if (statementFlag(s, lf::NOOPAQUE))
        put(out, " Opaque=false");
    if (flag(state, lf::AUTOITEMSIZE)) put(out, " AutoItemSize=true");
    if (flag(state, lf::AUTOOUTLINE)) put(out, " fillItemOutline=auto");
    put(out, ";");
    return 0;
}

int32_t parseGradLegend(StatementNode* statement, ProcedureState* state, KxObject* stream, int32_t, int32_t) {
    StatementNode* s = statement;
    KxObject* out = stream;
    std::vector<Entry> legends;
    if (given(s, gc::NAME)) {
        const std::string_view name = textItem(s, gc::NAME, 0);
        TextHandle key = textHandle(name);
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
        switch (cellCode(s, gc::POSITION)) {
            case 1: put(out, " valign=top orient=horizontal"); break;
            case 3: put(out, " halign=right"); break;
            case 5: put(out, " valign=bottom orient=horizontal"); break;
            case 7: put(out, " halign=left"); break;
            default: break;
        }
        if (given(s, gc::TITLE))
            putQuotedAfter(out, " Title=", terminatedText(s, gc::TITLE));
        else if (legend.value != nullptr && !flag(state, gf::NOTITLE))
            putQuotedAfter(out, " title=", handleText(legend.value));
        putTitleAttrs(out, s, " TitleAttrs=", {gc::TITLEATTRS, gc::TITLEATTRS_COLOR, gc::TITLEATTRS_SIZE,
                      gc::TITLEATTRS_SIZE_UNIT, gc::TITLEATTRS_FAMILY, gc::TITLEATTRS_WEIGHT, gc::TITLEATTRS_STYLE});
        if (flag(state, gf::EXTRACTSCALE)) {
            put(out, " extractscale=true");
            if (given(s, gc::EXTRACTSCALE)) {
                put(out, " extractscaletype=");
                put(out, cellCode(s, gc::EXTRACTSCALE) == 2 ? "scientific" : "default");
            }
        }
        putOuterPad(out, s);
        if (flag(state, gf::INTEGER)) put(out, " Integer=true");
        if (flag(state, gf::BORDER))
            put(out, " Border=true");
        else if (flag(state, gf::NOBORDER))
            put(out, " Border=false");
        put(out, ";");
    }
    return 0;
}

}  // namespace qvplot
