// GROUP= of a fit plot: the group role of its observation scatter and of its fit statement, as
// a plain reference, a reference name tied to a discrete attribute map (ATTRID=), or a generated
// attribute variable that keeps the group attributes equal across BY groups. The fit statement
// also asks for the data sorted by the group when the input is not, and records the group
// variable for the rest of the run.
#include <algorithm>
#include <cctype>

#include "common/fit_plots_internal.h"
#include "common/plot_sections.h"
#include "common/prepared_data.h"
#include "common/template_text.h"
#include "host/services.h"
#include "host/text.h"

namespace zor::fit {

using kx::mapAddHandles;
using kx::mapContains;
using kx::mapGetHandle;

namespace {

// The reference name of a key under the statement's attribute map: the ID, an underscore and
// the key; in the fit form a text holding "(" (a sort expression) is made a valid name by the
// host's name service. The reference is written bare, so every character a name cannot hold
// that is left (the ID's, a name literal's) becomes an underscore.
std::string referenceName(const FitWork& w, std::string_view key, bool fitForm) {
    char buffer[256];
    int32_t n = xpsstr(buffer, 256, "%*s_%*s", static_cast<int32_t>(w.attrIdText.size()), w.attrIdText.data(),
                       static_cast<int32_t>(key.size()), key.data());
    n = std::clamp(n, 0, 256);
    if (fitForm && wzstpos(buffer, n, '(') >= 0) zname(2, buffer, n);
    return plainNameForm(std::string_view(buffer, static_cast<size_t>(n)));
}

// The generated attribute variable recorded for the key, or a new one. A new name takes a
// counter value that no other variable's name has used: the one this statement moved the
// counter to, or the next one when the statement did not move it.
std::string attributeVariable(FitWork& w, TextHandle key) {
    ProcedureState* st = w.state;
    if (TextHandle recorded = mapGetHandle(st->groupAttrVars, key); recorded != nullptr)
        return std::string(handleText(recorded));
    if (!w.attrCounterAdvanced) {
        st->attrVarCounter += 1;
        w.attrCounterAdvanced = true;
    }
    char buffer[32];
    const int32_t n = std::clamp(xpsstr(buffer, 32, "__ATTRVAR%d__", st->attrVarCounter), 0, 32);
    std::string name(buffer, static_cast<size_t>(n));
    mapAddHandles(st->groupAttrVars, key, textHandle(name));
    return name;
}

// Whether the statement's attribute map is used for the key, and its reference name. checkId
// logs an ID that the DATTRMAP= data set does not have (the fit form does, the scatter form
// goes without the map silently).
bool useMap(FitWork& w, std::string_view key, bool fitForm, std::string& reference) {
    ProcedureState* st = w.state;
    if (w.attrIdText.empty()) return false;
    if (!mapContains(st->discreteAttrIds, textHandle(w.attrIdText))) {
        if (fitForm) logText(w.calls->messages.unknownGroupId, w.attrIdText);
        return false;
    }
    reference = referenceName(w, key, fitForm);
    if (TextHandle recorded = mapGetHandle(st->discreteAttrRefs, textHandle(key)); recorded != nullptr) {
        if (!sameText(recorded, textHandle(reference))) {
            logText(w.calls->messages.otherGroupReference, w.groupKeyName);
            return false;
        }
    }
    return true;
}

// " Group=" and the reference tied to the key: the attribute-map reference, recorded for the
// key, or the key's generated attribute variable.
void putBoundGroup(FitWork& w, TextHandle key, bool mapped, const std::string& reference) {
    put(w.stream, " Group=");
    if (mapped) {
        put(w.stream, reference);
        mapAddHandles(w.state->discreteAttrRefs, key, textHandle(reference));
    } else {
        put(w.stream, attributeVariable(w, key));
    }
}

}  // namespace

int32_t writeScatterGroupRole(FitWork& w) {
    ProcedureState* st = w.state;
    const int32_t variable = w.groupVariable;
    const VariableInfo* info = describeVariable(st, variable);
    if (info == nullptr) return w.role(" Group=", 7, variable);
    const std::string_view name = variableName(info);
    w.groupKeyName = upperCase(name);

    std::string reference;
    const bool mapped = useMap(w, w.groupKeyName, false, reference);
    if (!mapped && st->uniformGroupMode == 0) return w.role(" Group=", 7, variable);

    if (int32_t rc = w.role(" ", 1, variable); rc != 0) return rc;
    const TextHandle key = textHandle(w.groupKeyName);
    putBoundGroup(w, key, mapped, reference);
    mapAddHandles(st->uniformClassVars, key, textHandle(name));
    return 0;
}

int32_t writeFitGroupRole(FitWork& w) {
    ProcedureState* st = w.state;
    const int32_t variable = w.groupVariable;
    const VariableInfo* info = describeVariable(st, variable);
    if (info == nullptr) return w.role(" Group=", 7, variable);
    const std::string_view name = variableName(info);
    w.groupKeyName = std::string(name);
    st->groupVarNum = variable;
    st->*(w.calls->fitGroupField) = variable;
    st->groupVarName = textHandle(name);
    st->groupVarType = info->type;
    const bool sorted = isGroupSorted(st, variable) != 0;

    // The key: the upper-cased name, or the expression that sorts the data by it.
    const std::string upper = upperCase(name);
    std::string keyText = upper;
    if (!sorted) {
        char buffer[256];
        const char* form =
            stateFlag(st, kFlagNameLiterals) ? "eval(sort('%*s'n, RETAIN=ALL))" : "eval(sort(%*s, RETAIN=ALL))";
        const int32_t n =
            std::clamp(xpsstr(buffer, 256, form, static_cast<int32_t>(upper.size()), upper.data()), 0, 256);
        keyText.assign(buffer, static_cast<size_t>(n));
    }

    std::string reference;
    bool mapped = false;
    if (!w.attrIdText.empty()) {
        w.groupKeyName = upper;
        mapped = useMap(w, keyText, true, reference);
    }

    if (!mapped && st->uniformGroupMode == 0) {
        int32_t rc = 0;
        if (sorted) {
            rc = w.role(" Group=", 7, variable);
        } else {
            rc = w.role(" Group=eval(sort(", 17, variable);
            put(w.stream, ", RETAIN=ALL))");
        }
        if (rc != 0) return rc;
    } else {
        if (int32_t rc = w.role(" ", 1, variable); rc != 0) return rc;
        w.groupKeyName = upper;
        putBoundGroup(w, textHandle(keyText), mapped, reference);
        mapAddHandles(st->uniformClassVars, textHandle(upper), st->groupVarName);
    }

    if (handleText(st->groupLabel).empty()) {
        const std::string_view label = variableLabel(info);
        st->groupLabel = label.empty() ? st->groupVarName : textHandle(label);
    }
    if (w.calls->groupedFitMakesGroupsUniform && !flag(w, w.c->flagNoMarkers))
        st->uniformGroupMode = kUniformGroupValues;
    return 0;
}

}  // namespace zor::fit
