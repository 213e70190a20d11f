// The pre-pass over an axis table whose translation comes later: every variable the table will
// use is registered as a data column now (before the data binding), and its colour group's
// attribute-map reference is recorded. The role text goes to a scratch stream that is thrown
// away. Both procedures use this pre-pass, each with its own variable-role writer.
#include <cstring>
#include <string>
#include <string_view>

#include "common/kx_calls.h"
#include "common/shared_statements.h"
#include "common/template_text.h"
#include "common/text_escape.h"
#include "host/services.h"

namespace zor {

namespace {

// Returns 0 for no variable: when the cell holds no names, has no data, or has too few entries for
// index. Callers rely on 0 to leave a role out.
int32_t variableAt(const StatementNode* s, int k, int32_t index = 0) {
    const OptionCell* c = statementCell(s, k);
    if (c->kind != OPTION_NAMES || c->data == nullptr || c->value.count <= index) return 0;
    return static_cast<const int32_t*>(c->data)[index];
}

int32_t variableCount(const StatementNode* s, int k) {
    const OptionCell* c = statementCell(s, k);
    return c->kind == OPTION_NAMES && c->data != nullptr ? c->value.count : 0;
}

}  // namespace

// Joins the ID and the variable name with an underscore and makes a plain name of it: ID MYMAP and
// variable SEX start out as MYMAP_SEX.
std::string attributeMapKey(const ProcedureState* /*state*/, std::string_view id, std::string_view upperName) {
    char buffer[257];
    int32_t n = xpsstr(buffer, 256, "%*s_%*s", static_cast<int32_t>(id.size()), id.data(),
                       static_cast<int32_t>(upperName.size()), upperName.data());
    // Keeps the length within 0 to 256, so that the view cannot reach past the buffer, whatever
    // the formatter returned.
    n = n < 0 ? 0 : (n > 256 ? 256 : n);
    return plainNameForm(std::string_view(buffer, static_cast<size_t>(n)));
}

// Goes through the roles once for each table variable. For the colour group it either registers
// the variable as it is or, when an attribute map applies, records the reference that
// DiscreteWriter later turns into a DiscreteAttrVar statement. A table without variables registers
// nothing, not even its colour group.
void parseAxisTableVars(const ProcedureCalls& calls, KxObject* kxRoot, StatementNode* statement,
                        ProcedureState* state, int32_t categoryChart, int32_t horizontal) {
    const ProcessVariableFn processVariable = calls.processVariable;
    StatementNode* s = statement;
    KxObject* scratch = kx::createStream(kxRoot);
    if (scratch == nullptr) return;
    const char* keyword = s->keyword;
    const bool verticalCategory = categoryChart != 0 && horizontal == 0;
    const bool horizontalCategory = categoryChart != 0 && horizontal != 0;

    const int32_t count = variableCount(s, calls.cells.tableVariables);
    for (int32_t i = 0; i < count; ++i) {
        processVariable(scratch, " Value=", 7, variableAt(s, calls.cells.tableVariables, i), state, keyword);
        // On a category chart the category variable takes this axis in place of the table's own X
        // variable; a horizontal chart does the same for Y below.
        if (verticalCategory)
            processVariable(scratch, " X=", 3, state->catVarNum, state, keyword);
        else if (int32_t x = variableAt(s, calls.cells.tableX); x != 0)
            processVariable(scratch, " X=", 3, x, state, keyword);
        if (horizontalCategory)
            processVariable(scratch, " Y=", 3, state->catVarNum, state, keyword);
        else if (int32_t y = variableAt(s, calls.cells.tableY); y != 0)
            processVariable(scratch, " Y=", 3, y, state, keyword);

        const int32_t classVariable = categoryChart != 0 ? state->groupVarNum : variableAt(s, calls.cells.tableClass);
        // A nonzero result ends the loop but not the function, so the scratch stream is still
        // closed and released.
        if (classVariable != 0 && processVariable(scratch, " Class=", 7, classVariable, state, nullptr) != 0) break;

        std::string_view id;
        // Without usable attribute maps id stays empty, which rules out mapping further down.
        if (state->hasDiscreteAttrMap != 0) {
            const OptionCell* c = statementCell(s, calls.cells.tableAttrId);
            if (c->kind != OPTION_NOT_GIVEN && c->data != nullptr && c->value.count > 0)
                id = std::string_view(static_cast<const char*>(c->data), static_cast<size_t>(c->value.count));
        }
        const int32_t group = variableAt(s, calls.cells.tableColorGroup);
        if (group == 0) continue;
        VariableInfo* info = nullptr;
        xvname(state->inputDataSet, group, &info);
        std::string upperName = info != nullptr && info->name != nullptr
                                    ? std::string(info->name, static_cast<size_t>(info->nameLength))
                                    : std::string();
        // The reference maps are keyed by the upper-case name, so one variable has one entry
        // however it is spelt.
        if (!upperName.empty()) wzstrup(upperName.data(), static_cast<int32_t>(upperName.size()));
        std::string key;
        bool mapped = false;
        if (!id.empty() && !upperName.empty() && kx::mapContains(state->discreteAttrIds, textHandle(id))) {
            key = attributeMapKey(state, id, upperName);
            TextHandle recorded = kx::mapGetHandle(state->discreteAttrRefs, textHandle(upperName));
            // The key must be a plain name, as the map writer refuses others, and the variable
            // must not already be tied to a different key. On the second table variable the key
            // recorded by the first is found again and matches, so the group stays mapped.
            mapped = isPlainName(key) && (recorded == nullptr || handleText(recorded) == key);
        }
        if (!mapped) {
            if (processVariable(scratch, " colorGroup=", 12, group, state, nullptr) != 0) break;
            continue;
        }
        // The variable itself is still registered, under no role keyword, because colorGroup=
        // names the key and the map needs the column behind it.
        if (processVariable(scratch, " ", 1, group, state, nullptr) != 0) break;
        writeText(scratch, " colorGroup=", 12);
        writeText(scratch, key.data(), static_cast<int64_t>(key.size()));
        // Variable name to key: the writer uses the key as attrvar= and the name as var=.
        kx::mapAddHandles(state->discreteAttrRefs, textHandle(upperName), textHandle(key));
        kx::mapAddHandles(state->uniformClassVars, textHandle(upperName), state->groupVarName);
    }
    kx::close(scratch);
    kxRelease(scratch);
}

}  // namespace zor
