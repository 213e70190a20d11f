// Summary columns of summarised category charts, and the colour column both procedures' plot
// translators write for a chart coloured by a variable (it calls no processVariable).
#include <algorithm>
#include <cstring>
#include <string>

#include "common/kx_calls.h"
#include "common/plot_sections.h"
#include "common/shared_statements.h"
#include "common/template_text.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"

namespace zor {

namespace {

// A null keyword matches no prefix, so callers may pass one without a test of their own. The
// compare covers the prefix's length, so blanks or further letters after it in the keyword do not
// matter.
bool keywordStartsWith(const char* keyword, std::string_view prefix) {
    return keyword != nullptr && std::strncmp(keyword, prefix.data(), prefix.size()) == 0;
}

void logMessage(int32_t number, std::string_view insert) {
    xpmlog(kSharedMessageSet, number, static_cast<int32_t>(insert.size()), insert.data());
}

std::string_view nameOf(const VariableInfo* info) {
    return info->name ? std::string_view(info->name, static_cast<size_t>(info->nameLength)) : std::string_view{};
}

}  // namespace

void addMirroredColumn(KxObject* dataObject, VariableInfo* info) {
    const int32_t stored = info->storedLength;
    // A numeric variable stored in fewer than 8 bytes is described to the data object as 8 bytes
    // long. The info record is used by others too, so its own length is put back after the call: 4
    // becomes 8 for M_addColumn and then 4 again.
    if (info->type == kVarNumeric && stored < 8) info->storedLength = 8;
    MethodArg add[] = {argAddress(A_variableInfo, info)};
    kxCall(dataObject, M_addColumn, add);
    info->storedLength = stored;
}

std::string_view statisticWord(int32_t code) {
    // Codes 1 to 5 and 11 to 15 name the same statistics, so code 2 and code 12 both give Mean.
    // Codes 3 and 13 have no case of their own and reach Frequency through the default, while zero
    // or less gives Sum.
    switch (code) {
        case 1: case 11: return "Sum";
        case 2: case 12: return "Mean";
        case 4: case 14: return "Percent";
        case 5: case 15: return "Median";
        default: return code <= 0 ? "Sum" : "Frequency";
    }
}

std::string summaryColumnName(int32_t statCode, int32_t index, std::string_view variableName) {
    const std::string_view word = statisticWord(statCode);
    // The variable name is cut so that word and name together take at most 27 bytes: Mean leaves
    // 23 for the name. With the three underscores and a one-digit index the column name is then at
    // most 31 bytes. Code 2, index 1 and Height give _Mean1_Height_.
    const size_t keep = std::min<size_t>(variableName.size(), 27 - word.size());
    std::string column =
        "_" + std::string(word) + std::to_string(index) + "_" + std::string(variableName.substr(0, keep)) + "_";
    if (column.size() > 256) column.resize(256);
    return column;
}

int32_t catPlotKindOf(const char* keyword) {
    if (keywordStartsWith(keyword, "VBAR") || keywordStartsWith(keyword, "HBAR")) return kCatPlotBar;
    if (keywordStartsWith(keyword, "VLINE") || keywordStartsWith(keyword, "HLINE")) return kCatPlotLine;
    if (keywordStartsWith(keyword, "DOT")) return kCatPlotDot;
    return kCatPlotOther;
}

std::string rangeReferenceText(std::string_view id, std::string_view upperName) {
    std::string reference = std::string(id) + "_" + std::string(upperName);
    // The cut to 256 bytes comes before plainNameForm, which therefore works on the shortened
    // text.
    if (reference.size() > 256) reference.resize(256);
    return plainNameForm(reference);
}

int32_t processCatColorRespVariable(KxObject* stream, int32_t colourVar, ProcedureState* state, const char* keyword,
                                    int32_t statCode, int32_t requestIndex, std::string_view rangeAttrId) {
    VariableInfo* info = nullptr;
    if (colourVar > 0) xvname(state->inputDataSet, colourVar, &info);
    if (info == nullptr) return 1;
    if (state->catPlotKinds == nullptr) state->catPlotKinds = kx::createList(kx::rootOf(stream));
    kx::listAddInt(state->catPlotKinds, catPlotKindOf(keyword));

    if (info->type == kVarCharacter) {
        logCharacterInNumericRole(kSharedMessageSet, 6, info, " COLORRESPONSE=");
        return 1;
    }
    // A statistic code below 1 is taken as 11, the sum, so index 3 and the variable Sales give
    // _Sum3_Sales_. The index must be the request's own position, since it is what tells two
    // columns of the same variable apart.
    const std::string column = summaryColumnName(statCode < 1 ? 11 : statCode, requestIndex, nameOf(info));

    // A list index of 0 means the variable is not yet a data column. Testing it first keeps a
    // variable used in several roles from being added twice.
    if (kx::listIndexOf(state->columnVarNums, info->number) == 0) {
        if (state->dataObject != nullptr) addMirroredColumn(state->dataObject, info);
        kx::listAddInt(state->columnVarNums, info->number);
    }

    if (!rangeAttrId.empty()) {
        // An unknown attribute id is reported but does not end the call: control falls through to
        // the plain ColorResponse= below.
        if (!kx::mapContains(state->rangeAttrIds, textHandle(rangeAttrId))) {
            logMessage(122, rangeAttrId);
        } else {
            const std::string upper = upperCase(column);
            const std::string reference = rangeReferenceText(rangeAttrId, upper);
            TextHandle recorded = kx::mapGetHandle(state->rangeAttrRefs, textHandle(upper));
            // A summary column keeps one range reference. If another one is already recorded under
            // its upper-case name, the new one is reported and the column is written without a
            // reference; the same reference again is accepted.
            if (recorded != nullptr && !sameText(recorded, textHandle(reference))) {
                logMessage(123, nameOf(info));
            } else {
                put(stream, " colorResponse=");
                put(stream, reference);
                kx::mapAddHandles(state->rangeAttrRefs, textHandle(upper), textHandle(reference));
                return 0;
            }
        }
    }
    put(stream, " ColorResponse=");
    if (stateFlag(state, kFlagNameLiterals))
        writeNameLiteral(stream, column.data(), static_cast<int32_t>(column.size()));
    else
        put(stream, column);
    return 0;
}

// These roles arrive without the leading blank and equals sign that ordinary roles carry. An empty
// result tells the caller that the role is not special and its own text applies.
std::string_view specialRole(std::string_view role) {
    if (role == "XLU" || role == "YLU") return " LimitUpper=";
    if (role == "XLL" || role == "YLL") return " LimitLower=";
    if (role == "XHIGH" || role == "YHIGH") return " High=";
    if (role == "XLOW" || role == "YLOW") return " Low=";
    return {};
}

}  // namespace zor
