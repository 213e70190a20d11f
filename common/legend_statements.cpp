// KEYLEGEND / DISCRETELEGEND translator shared by both procedures (see legend_statements.h).
#include "common/legend_statements.h"

#include <cctype>
#include <string>

#include "common/driver_support.h"
#include "common/kx_calls.h"
#include "common/statement_access.h"
#include "common/template_text.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "zor/spelling.h"

namespace zor {

using namespace stmt;

// Walks the map once and returns its key and value handles in iterator order. A null map, an empty
// one or a missing iterator gives an empty vector, so callers can loop over the result without
// testing the map.
std::vector<RegistryEntry> registryEntries(KxObject* map) {
    std::vector<RegistryEntry> out;
    if (map == nullptr) return out;
    const int32_t n = kx::elementCount(map);
    if (n <= 0) return out;
    KxObject* it = kx::iterator(map);
    if (it == nullptr) return out;
    for (int32_t i = 0; i < n; ++i) {
        RegistryEntry e;
        e.key = cellHandle(kx::current(it, A_currentKey, argHandleOut(0)));
        e.value = cellHandle(kx::current(it, A_currentValue, argHandleOut(0)));
        out.push_back(e);
        // The current entry is stored before the iterator moves, so a negative status here ends
        // the walk without losing it. The count bounds the loop otherwise.
        if (kx::next(it) < 0) break;
    }
    kx::release(it);
    return out;
}

// A single pad value takes precedence: when it is given, the four sides are not written even if
// they are set too.
void writeOuterPad(KxObject* stream, const StatementNode* s, const OuterPadCells& cells) {
    static constexpr std::string_view kSideText[] = {" left=", " right=", " top=", " bottom="};
    bool any = given(s, cells.value);
    for (const auto& side : cells.sides) any = any || given(s, side[0]);
    if (!any) return;
    put(stream, " outerpad=");
    if (given(s, cells.value)) {
        putSizeIn(stream, s, cells.value, cells.valueUnit);
        return;
    }
    put(stream, "(");
    // Sides follow the order of kSideText, so cells.sides must hold left, right, top and bottom in
    // that order, each as a value cell and a unit cell.
    for (int k = 0; k < 4; ++k) {
        if (!given(s, cells.sides[k][0])) continue;
        put(stream, kSideText[k]);
        putSizeIn(stream, s, cells.sides[k][0], cells.sides[k][1]);
    }
    put(stream, ")");
}

namespace {
// Flag number 0 stands for a flag the calling procedure does not have and reads as false. flagOf
// looks in the procedure state, while ownFlag looks in the statement's own flags.
bool flagOf(const ProcedureState* state, int n) { return n != 0 && stateFlag(state, n); }
bool ownFlag(const StatementNode* s, int n) { return n != 0 && testFlag(s->flags, n); }
}  // namespace

// Builds one DiscreteLegend statement in a fixed order: the names, a slash, then the options. The
// caller's LegendCalls supplies the cell numbers, the messages and two optional hooks, which is
// how different procedures share this code. With no names requested and an empty registry it
// writes nothing and returns 0.
int32_t parseDiscreteLegend(const LegendCalls& calls, StatementNode* statement, ProcedureState* state,
                            KxObject* stream, const LegendPlacement& placement) {
    const LegendCells& k = calls.cells;
    StatementNode* s = statement;
    KxObject* out = stream;
    const int32_t names = textCount(s, k.names);
    const std::vector<RegistryEntry> entries = registryEntries(state->legendRegistry);
    if (names == 0 && entries.empty()) return 0;

    put(out, "DiscreteLegend");
    bool groupLegend = false;
    if (names > 0) {
        for (int32_t i = 0; i < names; ++i) {
            // Each requested name is written first, followed by the key of every entry whose value
            // is exactly that name. Asking for "a" when the registry maps "b" to "a" therefore
            // lists "a" and then "b".
            const std::string_view name = textItem(s, k.names, i);
            putQuotedAfter(out, " ", name);
            for (const RegistryEntry& e : entries)
                if (handleText(e.value) == name) putQuotedAfter(out, " ", handleText(e.key));
        }
    } else {
        // With no names requested, every registered key is listed. Only this branch can set
        // groupLegend, which needs a single entry whose value is kLegendGroup and a group
        // variable; it supplies a default title further down.
        for (const RegistryEntry& e : entries) putQuotedAfter(out, " ", handleText(e.key));
        groupLegend = entries.size() == 1 && state->groupVarNum != 0 && handleText(entries[0].value) == kLegendGroup;
    }
    put(out, " /");
    // Records that a layout option was given, whatever its value, and both hooks receive it. Each
    // hook writes at its own place in the option list, so the calls cannot be moved freely.
    const bool layoutRequest = given(s, k.across) || given(s, k.down);
    if (calls.afterSlash != nullptr) calls.afterSlash(out, s, placement, layoutRequest);

    // ACROSS wins over DOWN. If it is given with zero or less, neither option is written, because
    // the else branch is tied to its presence and not to its value.
    if (given(s, k.across)) {
        if (cellNumber(s, k.across) > 0) {
            put(out, " across=");
            putNumber(out, cellNumber(s, k.across));
        }
    } else if (given(s, k.down) && cellNumber(s, k.down) > 0) {
        put(out, " down=");
        putNumber(out, cellNumber(s, k.down));
        put(out, " order=columnMajor");
    }
    static constexpr std::string_view kTypes[] = {"fill",      "line",        "marker",      "fillcolor",
                                                  "linecolor", "linepattern", "markercolor", "markersymbol"};
    // Codes count from 1: code 1 gives "fill" and code 8 "markersymbol". The range test keeps the
    // index inside kTypes, and other codes leave the option out.
    if (const int32_t type = cellCode(s, k.type); type >= 1 && type <= 8) {
        put(out, " type=");
        put(out, kTypes[type - 1]);
    }
    if (calls.afterType != nullptr) calls.afterType(out, s, placement, layoutRequest);

    // An explicit title wins; the group label is used only for the lone group legend found above,
    // and only when there is a label.
    if (given(s, k.title))
        putQuotedAfter(out, " Title=", terminatedText(s, k.title));
    else if (groupLegend && state->groupLabel != nullptr)
        putQuotedAfter(out, " Title=", handleText(state->groupLabel));
    writeTextAttrGroup(out, s, " TitleAttrs=", k.titleAttrs, ")");
    writeTextAttrGroup(out, s, " ValueAttrs=", k.valueAttrs, ")");

    if (const int32_t excluded = textCount(s, k.exclude); excluded > 0) {
        put(out, " Exclude=(");
        for (int32_t i = 0; i < excluded; ++i) putQuotedAfter(out, " ", textItem(s, k.exclude, i));
        put(out, ")");
    }
    if (given(s, k.sortOrder)) {
        const int32_t order = cellCode(s, k.sortOrder);
        put(out, " sortorder=");
        put(out, order == 1   ? "ascendingFormatted"
                 : order == 2 ? "descendingFormatted"
                 : order == 3 ? "reverseauto"
                              : "auto");
    }
    if (given(s, k.lineLength) || given(s, k.fillHeight) || given(s, k.scale) || given(s, k.fillAspect)) {
        put(out, " itemsize=(");
        if (given(s, k.lineLength)) {
            put(out, " linelength=");
            putSizeIn(out, s, k.lineLength, k.lineLengthUnit);
        }
        if (given(s, k.fillHeight)) {
            put(out, " fillHeight=");
            putSizeIn(out, s, k.fillHeight, k.fillHeightUnit);
        }
        if (given(s, k.scale)) {
            put(out, " heightScale=");
            putNumber(out, cellNumber(s, k.scale));
        }
        if (given(s, k.fillAspect)) {
            const double aspect = cellNumber(s, k.fillAspect);
            // The value -999 is the marker for the golden ratio, so it must be tested before the
            // sign. Other values of zero or less log the caller's message and write no ratio, but
            // the statement is still completed.
            if (aspect == -999) {
                put(out, " fillAspectRatio=golden");
            } else if (aspect > 0) {
                put(out, " fillAspectRatio=");
                putNumber(out, aspect);
            } else {
                xpmlog(calls.badAspect.set, calls.badAspect.number);
            }
        }
        put(out, ")");
    }
    writeOuterPad(out, s, k.outerPad);
    // In both flag pairs the positive flag is tested first and wins if both are set; with neither
    // set, nothing is written.
    if (flagOf(state, k.flagBorder))
        put(out, " Border=true");
    else if (flagOf(state, k.flagNoBorder))
        put(out, " Border=false");
    if (ownFlag(s, k.flagOpaque))
        put(out, " Opaque=true");
    else if (ownFlag(s, k.flagNoOpaque))
        put(out, " Opaque=false");
    if (flagOf(state, k.flagAutoItemSize)) put(out, " AutoItemSize=true");
    if (flagOf(state, k.flagAutoOutline)) put(out, " fillItemOutline=auto");
    put(out, ";");
    return 0;
}

// Compares the names requested by each legend statement in the chain with the keys of both
// registries and logs a message for each unknown one. It changes neither statements nor
// registries, and both must be filled before the call or valid names will be reported.
void checkLegendNames(const LegendCalls& calls, StatementNode* first, const ProcedureState* state) {
    std::vector<std::string> known;
    for (KxObject* registry : {state->legendRegistry, state->colorRespRegistry})
        for (const RegistryEntry& e : registryEntries(registry)) known.emplace_back(handleText(e.key));
    // Compares without regard to case, lengths first so that std::equal stays within the second
    // text. The casts matter because toupper is undefined for negative char values.
    const auto sameName = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
               });
    };
    for (StatementNode* s = first; s != nullptr; s = s->next) {
        if (!keywordIs(s, "KEYLEGEND") && !keywordIs(s, "DISCRETELEGEND")) continue;
        // Lives until the end of this pass through the loop, so the messages logged below fall
        // within its lifetime.
        const TranslatingStatement translating(s);
        const int32_t names = textCount(s, calls.cells.names);
        for (int32_t i = 0; i < names; ++i) {
            const std::string_view name = textItem(s, calls.cells.names, i);
            if (std::any_of(known.begin(), known.end(), [&](const std::string& k) { return sameName(k, name); })) continue;
            std::string hint = spelling::didYouMean(name, known);
            // The list of names is a fallback for when no similar spelling is found. If nothing is
            // registered, the hint stays empty and the message carries a zero length.
            if (hint.empty() && !known.empty()) {
                // The names there are (the first ten).
                const size_t shown = std::min<size_t>(known.size(), 10);
                hint = shown == 1 ? " The name the step has is " : " The names the step has are ";
                // Three names give "a, b and c." because " and " goes before the last name only
                // when all are shown. With twelve, the first ten are separated by commas and " and
                // others." ends the list.
                for (size_t k = 0; k < shown; ++k)
                    hint += (k == 0 ? "" : k + 1 == shown && shown == known.size() ? " and " : ", ") + known[k];
                hint += shown < known.size() ? " and others." : ".";
            }
            xpmlog(calls.unknownName.set, calls.unknownName.number, static_cast<int32_t>(name.size()), name.data(),
                   static_cast<int32_t>(hint.size()), hint.data());
        }
    }
}

}  // namespace zor
