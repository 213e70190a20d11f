// Discrete attribute maps that give every value of a group variable one look in all BY groups:
// one map per variable whose values the BY-group pre-pass collected, listing the values in the
// order met and letting the template cycle the style's data elements over them.
#include <cstring>
#include <string>
#include <string_view>

#include "common/attr_map_reader.h"
#include "common/attr_maps.h"
#include "common/text_escape.h"
#include "common/kx_calls.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "host/text.h"

namespace zor {

namespace {

// The generated attribute-variable name recorded for a key of groupAttrVars, or none.
TextHandle generatedName(KxObject* groupAttrVars, std::string_view key, int32_t* status) {
    MethodArg get[] = {argText(0, key), argHandleOut(0)};
    *status = kxCall(groupAttrVars, M_get, get);
    return *status < 0 ? nullptr : cellHandle(get[1]);
}

bool holds(KxObject* map, std::string_view key, int32_t* status) {
    MethodArg contains[] = {argText(0, key), argIntOut(0)};
    *status = kxCall(map, M_containsKey, contains);
    return *status >= 0 && cellInt(contains[1]) != 0;
}

// "eval(sort(V, RETAIN=ALL))", with V as a name literal when name literals are in force.
std::string sortedExpression(std::string_view name, bool nameLiterals) {
    std::string text = "eval(sort(";
    if (nameLiterals) {
        text += "'";
        for (char c : name) {
            text += c;
            if (c == '\'') text += '\'';
        }
        text += "'n";
    } else {
        text += name;
    }
    text += ", RETAIN=ALL))";
    if (text.size() > 256) text.resize(256);
    return text;
}

class UniformWriter {
public:
    UniformWriter(ProcedureState* state, KxObject* stream) : st_(state), out_(stream) {}

    int32_t run() {
        int32_t status = 0;
        const int32_t count = kx::elementCount(st_->uniformClassValues, &status);
        if (status < 0 || count <= 0) return status;
        MethodArg make[] = {argObjectOut(0)};
        status = kxCall(st_->uniformClassValues, M_iterator, make);
        if (status < 0) return status;
        KxObject* iterator = cellObject(make[0]);
        bool complete = true;
        bool open = false;
        for (int32_t i = 0; i < count; ++i) {
            MethodArg entry[] = {argHandleOut(A_currentKey), argObjectOut(A_currentValue)};
            status = kxGetAttributes(iterator, entry);
            if (status < 0) {
                complete = false;
                break;
            }
            status = kxCall(iterator, M_next);
            if (status < 0) {
                complete = false;
                break;
            }
            status = writeMap(std::string(attrmap::handleText(cellHandle(entry[0]))), cellObject(entry[1]), open);
            if (status < 0) {
                complete = false;
                break;
            }
        }
        if (complete && open) put("EndDiscreteAttrMap;");
        kxRelease(iterator);
        return status;
    }

private:
    void put(std::string_view text) { writeText(out_, text); }

    std::string mapName() {
        char field[kNameFieldWidth];
        std::memset(field, ' ', sizeof field);
        std::memcpy(field, "__ATTRMAP__", 11);
        if (st_->nameRegistry != nullptr) defaultName(field, st_);
        const int32_t n = wzstrip(field, kNameFieldWidth);
        return std::string(field, static_cast<size_t>(n));
    }

    void writeVarStatement(TextHandle attrVar, std::string_view variable, bool expression, const std::string& name) {
        const std::string_view attrVarText = attrmap::handleText(attrVar);
        if (!isPlainName(attrVarText)) {
            attrmap::reportNotAName(attrVarText, "UNIFORM=");
            return;
        }
        put("DiscreteAttrVar attrvar=");
        put(attrVarText);
        put(" var=");
        if (expression)
            put(variable);
        else
            attrmap::writeVariableReference(out_, variable, nameLiterals_);
        put(" attrmap=\"");
        put(name);
        put("\";");
    }

    // Writes the map of one variable, closing the one before it (open tells whether a map is
    // open, and becomes true when this one is written).
    int32_t writeMap(const std::string& variable, KxObject* values, bool& open) {
        nameLiterals_ = stateFlag(st_, kFlagNameLiterals);
        // The translators key groupAttrVars by the upper-case name; the values were collected
        // under the name as stored. A variable without a generated name has a DATTRMAP= map of
        // its own in the plots and needs none here.
        int32_t status = 0;
        std::string key = variable;
        if (!holds(st_->groupAttrVars, key, &status)) {
            if (status < 0) return status;
            key = attrmap::upperCase(variable);
            if (!holds(st_->groupAttrVars, key, &status)) return status;
        }
        const TextHandle attrVar = generatedName(st_->groupAttrVars, key, &status);
        if (status < 0) return status;
        if (open) put("EndDiscreteAttrMap;");
        open = true;
        const std::string name = mapName();

        uint8_t type = 0;
        int32_t number = 0;
        VariableInfo* info = nullptr;
        if (st_->inputDataSet != nullptr &&
            xvfind(st_->inputDataSet, variable.data(), static_cast<int32_t>(variable.size()), &number, 0) == 0 &&
            number != 0 && xvname(st_->inputDataSet, number, &info) >= 0 && info != nullptr)
            type = info->type;

        const std::string expression = sortedExpression(key, nameLiterals_);
        const bool sorted = holds(st_->groupAttrVars, expression, &status);
        if (status < 0) return status;

        writeVarStatement(attrVar, variable, false, name);
        if (sorted) {
            const TextHandle sortedVar = generatedName(st_->groupAttrVars, expression, &status);
            if (status < 0) return status;
            writeVarStatement(sortedVar, expression, true, name);
        }
        put("DiscreteAttrMap name=\"");
        put(name);
        put("\" / autocycleattrs=1;");

        const int32_t count = kx::elementCount(values, &status);
        if (status < 0) return status;
        for (int32_t position = 1; position <= count; ++position) {
            MethodArg get[] = {argInt(0, position), argText(0, nullptr, 0)};
            status = kxCall(values, M_get, get);
            if (status < 0) return status;
            const int32_t length = static_cast<int32_t>(cellCount(get[1]));
            const char* text = cellText(get[1]);
            int32_t trimmed = text != nullptr ? wzstrip(text, length) : 0;
            // Formatted numbers come right-aligned in their format width; the value the
            // template compares is the text without the alignment blanks.
            int32_t lead = 0;
            while (lead < trimmed && text[lead] == ' ') ++lead;
            trimmed -= lead;
            put("Value \"");
            if (trimmed > 0) {
                put(attrmap::handleText(CleanChars(text + lead, trimmed)));
            } else if (st_->missingText != nullptr) {
                const std::string_view missing = attrmap::handleText(st_->missingText);
                put(attrmap::handleText(CleanChars(missing.data(), static_cast<int32_t>(missing.size()))));
            } else {
                put(type == kVarCharacter ? " " : ".");
            }
            put("\";");
        }
        return status;
    }

    ProcedureState* st_;
    KxObject* out_;
    bool nameLiterals_ = false;
};

}  // namespace

int32_t createAttrMapsFromVars(ProcedureState* state, KxObject* stream, int32_t) {
    // The cycle flag only numbers style-element names that no statement carries, so it changes
    // nothing that is written.
    if (state == nullptr || state->uniformClassValues == nullptr || state->groupAttrVars == nullptr) return 0;
    UniformWriter writer(state, stream);
    return writer.run();
}

}  // namespace zor
