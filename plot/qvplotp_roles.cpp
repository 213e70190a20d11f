// Variable roles of the plot statements: the role writer every QVPLOT translator uses, the
// summary-column role of summarised category charts, the two main roles of a plot statement
// with the category bookkeeping of the category charts, and the per-kind role options.
#include <algorithm>
#include <cstring>

#include "common/datetime_class.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"
#include "common/shared_statements.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

using namespace zor;

namespace {

bool roleIs(std::string_view role, std::string_view text) { return role == text; }

using zor::specialRole;
using zor::startsAny;

bool needsNumeric(std::string_view role, const char* keyword) {
    if (startsAny(keyword, {"HISTOGRAM", "DENSITY", "FRINGE"})) return true;
    if (keyword && role == " Y=" && startsAny(keyword, {"VBOX", "HBOX", "VBAR", "HBAR", "VLINE", "HLINE"})) return true;
    if (role == " Freq=" || role == " Weight=") return true;
    for (std::string_view part : {"Error", "XError", "YError", "HIGH", "LOW", "LU", "LL", "Rotate", " XOrigin=", " YOrigin="})
        if (role.find(part) != std::string_view::npos) return true;
    return false;
}

// The role as the user knows it, for message 854/6.
std::string reportedRole(std::string_view role, const char* keyword) {
    if (std::string_view special = specialRole(role); !special.empty()) return std::string(special);
    if (startsAny(keyword, {"VBOX", "HBOX", "VBAR", "HBAR"})) return " " + std::string(keyword, 4);
    if (startsAny(keyword, {"VLINE", "HLINE"})) return " " + std::string(keyword, 5);
    return std::string(role);
}

ColumnUsage readUsage(ProcedureState* state, TextHandle name) {
    ColumnUsage usage{};
    if (state->columnUsage == nullptr) return usage;
    MethodArg cells[] = {argHandle(0, name), argText(0, nullptr, 0)};
    if (kxCall(state->columnUsage, M_get, cells) != kStatusOk) return usage;
    if (cellText(cells[1]) != nullptr && cellCount(cells[1]) >= static_cast<int64_t>(sizeof usage))
        std::memcpy(&usage, cellText(cells[1]), sizeof usage);
    return usage;
}

void storeUsage(ProcedureState* state, TextHandle name, const ColumnUsage& usage) {
    if (state->columnUsage == nullptr) return;
    MethodArg cells[] = {argHandle(0, name), argText(0, reinterpret_cast<const char*>(&usage), sizeof usage)};
    kxCall(state->columnUsage, M_add, cells);
}

// Registers the variable as a data column unless it is one already; returns its usage record
// (zero for a new column or one without an entry).
ColumnUsage registerColumn(ProcedureState* state, VariableInfo* info, TextHandle name, bool labelFromName) {
    if (listIndexOf(state->columnVarNums, info->number) == 0) {
        if (state->dataObject != nullptr) {
            addMirroredColumn(state->dataObject, info);
            if (labelFromName && labelOf(info).empty()) {
                MethodArg label[] = {argHandle(A_columnName, name), argHandle(A_labelText, name)};
                kxCall(state->dataObject, M_setColumn, label);
            }
        }
        listAddInt(state->columnVarNums, info->number);
        return ColumnUsage{};
    }
    return readUsage(state, name);
}

void recordFormat(AxisFormatName& field, int32_t& timeKind, const VariableInfo* info, int32_t dateClass) {
    const int32_t n = std::min<int32_t>(info->formatNameLength, 256);
    field.length = static_cast<int16_t>(n);
    if (n > 0) std::memcpy(field.text, info->formatName, static_cast<size_t>(n));
    timeKind = dateClass;
}

int32_t dateClassOf(const VariableInfo* info) {
    if (info->formatName == nullptr || info->formatNameLength <= 0) return kDateTimeNone;
    return isDateTime(info->formatName, info->formatNameLength);
}

enum class AxisSide { None, X, Y };

// Adds the axis bit, sets an unset axis type and records the format of a time axis. The Y side
// records the format only for quarter and year classes unless allClasses is set.
void markAxis(ProcedureState* state, AxisSide side, ColumnUsage& usage, int32_t code, const VariableInfo* info,
              int32_t dateClass, bool allClasses) {
    if (side == AxisSide::X) {
        const bool second = flag(state, pflag::X2AXIS);
        usage.axisBits = static_cast<uint8_t>(usage.axisBits | (second ? kUsageX2 : kUsageX));
        int32_t& type = second ? state->axisTypeX2 : state->axisTypeX;
        if (type == 0) type = code;
        if (code == kAxisTypeTime)
            recordFormat(second ? state->axisFormatX2 : state->axisFormatX, second ? state->axisTimeKindX2 : state->axisTimeKindX,
                         info, dateClass);
    } else if (side == AxisSide::Y) {
        const bool second = flag(state, pflag::Y2AXIS);
        usage.axisBits = static_cast<uint8_t>(usage.axisBits | (second ? kUsageY2 : kUsageY));
        int32_t& type = second ? state->axisTypeY2 : state->axisTypeY;
        if (type == 0) type = code;
        if (code == kAxisTypeTime && (allClasses || dateClass == kDateTimeQuarter || dateClass == kDateTimeYear))
            recordFormat(second ? state->axisFormatY2 : state->axisFormatY, second ? state->axisTimeKindY2 : state->axisTimeKindY,
                         info, dateClass);
    }
}

void writeName(KxObject* stream, ProcedureState* state, std::string_view name) {
    if (flag(state, zor::kFlagNameLiterals))
        writeNameLiteral(stream, name.data(), static_cast<int32_t>(name.size()));
    else
        put(stream, name);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Role writer
// ---------------------------------------------------------------------------------------------

int32_t processVariable(KxObject* stream, const char* roleText, int32_t roleLength, int32_t variable,
                        ProcedureState* state, const char* keyword) {
    VariableInfo* info = variableInfo(state, variable);
    if (info == nullptr) return 1;
    const std::string_view role(roleText, static_cast<size_t>(roleLength));
    const bool character = info->type == kVarCharacter;

    if (character && needsNumeric(role, keyword)) {
        const std::string reported = reportedRole(role, keyword);
        logText(854, 6, reported);
        return 1;
    }

    // Role text, and whether the variable makes its axis discrete.
    bool discrete = false;
    const bool blankRole = roleIs(role, " ");
    if (std::string_view special = specialRole(role); !special.empty()) {
        put(stream, special);
    } else if (keyword && ((role == " X=" && startsAny(keyword, {"VBOX", "VBAR", "VLINE"})) ||
                           (role == " Y=" && startsAny(keyword, {"HBOX", "HBAR", "HLINE", "DOT"})))) {
        put(stream, role);
        discrete = true;
    } else if (keyword == nullptr) {
        if (!blankRole) put(stream, role);
    } else if (startsAny(keyword, {"HISTOGRAM", "DENSITY", "FRINGE"})) {
        put(stream, " ");
    } else {
        if (!blankRole) put(stream, role);
        // A character variable goes to a discrete axis, except as the response of a vertical or
        // horizontal category chart (which the numeric check refuses anyway).
        if (character && !((role == " X=" && startsAny(keyword, {"HBOX", "HBAR", "HLINE"})) ||
                           (role == " Y=" && startsAny(keyword, {"VBOX", "VBAR", "VLINE"}))))
            discrete = true;
    }
    if (keyword && std::strncmp(keyword, "HEATMAP ", 8) == 0 &&
        ((role == " X=" && flag(state, pflag::DISCRETEX)) || (role == " Y=" && flag(state, pflag::DISCRETEY))))
        discrete = true;

    // Data column and axis usage.
    const std::string_view name = nameOf(info);
    const TextHandle nameHandle = textHandle(name);
    ColumnUsage usage = registerColumn(state, info, nameHandle, true);

    const int32_t dateClass = dateClassOf(info);
    const int32_t code = discrete ? kAxisTypeDiscrete : (dateClass != kDateTimeNone ? kAxisTypeTime : kAxisTypeLinear);

    const std::string_view head = role.substr(0, std::min<size_t>(role.size(), 10));
    auto begins = [head](std::string_view p) { return head.substr(0, p.size()) == p; };
    AxisSide side = AxisSide::None;
    if (begins("X") || begins(" X=") || begins(" XEr"))
        side = AxisSide::X;
    else if (begins(" Y=") || begins(" YEr") || begins(" Err") || begins("YL") || begins("YHIGH") || begins("YLOW"))
        side = AxisSide::Y;
    if (side != AxisSide::None) {
        markAxis(state, side, usage, code, info, dateClass, false);
        if (!character) storeUsage(state, nameHandle, usage);
    }

    if (blankRole) return 0;

    // The reference, filtered by the one-shot filter variable when one is set.
    if (state->filterVarNum != 0) {
        VariableInfo* filter = variableInfo(state, state->filterVarNum);
        put(stream, "eval(ifn(");
        if (filter) writeName(stream, state, nameOf(filter));
        put(stream, ">0,");
        if (state->filterVarNum == variable) {
            put(stream, "1,0))");
            state->filterVarNum = 0;
            return 0;
        }
    }
    writeName(stream, state, name);
    if (state->filterVarNum != 0) {
        put(stream, ",.))");
        state->filterVarNum = 0;
    }
    return 0;
}

const ProcedureCalls kQvplotCalls{&processVariable, pflag::X2AXIS, pflag::Y2AXIS, ZOR_SHARED_CELLS(cells)};

// ---------------------------------------------------------------------------------------------
// Role variables of plot statements
// ---------------------------------------------------------------------------------------------

namespace {

// A numeric category variable without a format is given BEST6 for the rest of the run.
void defaultCategoryFormat(PlotWork& w, VariableInfo* info) { zor::defaultCategoryFormat(w.stream, info, 854, 45); }

int32_t& categoryAxisType(PlotWork& w) {
    ProcedureState* st = w.state;
    if (w.kind.isHorizontal) return flag(st, pflag::Y2AXIS) ? st->axisTypeY2 : st->axisTypeY;
    return flag(st, pflag::X2AXIS) ? st->axisTypeX2 : st->axisTypeX;
}

int32_t responseAxis(PlotWork& w) {
    const int secondaryFlag = w.kind.isHorizontal ? pflag::X2AXIS : pflag::Y2AXIS;
    return flag(w.state, secondaryFlag) ? kResponseAxisSecondary : kResponseAxisPrimary;
}

void takeCategory(PlotWork& w, VariableInfo* info, int32_t variable) {
    w.state->catVarNum = variable;
    w.state->catVarName = textHandle(nameOf(info));
    w.state->primaryXType = info->type;
    defaultCategoryFormat(w, info);
}

int32_t writeXRole(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    const int32_t variable = cellVariable(s, pcell::X);
    if (variable == 0) {
        if (cellIsNumber(s, pcell::X)) {
            put(w.stream, " X=");
            putNumber(w.stream, cellNumber(s, pcell::X));
        }
        return 0;
    }
    if (w.isPrimary) {
        if (VariableInfo* info = variableInfo(st, variable))
            if (k.isBoxPlot || k.isBarChart || k.isSummarisedCategory || k.isWaterfall || info->type == kVarCharacter)
                st->primaryXType = info->type;
    }
    const std::string_view role = k.isDotChart ? " Y=" : k.isWaterfall ? " Category=" : " X=";
    if (int32_t rc = processVariable(w.stream, role.data(), static_cast<int32_t>(role.size()), variable, st, w.keyword); rc != 0)
        return rc;

    if (k.isScatter || k.isSeries) {
        if (st->laterScatterSeen)
            w.laterScatterX = variable;
        else
            st->firstScatterXVar = variable;
    }
    VariableInfo* info = variableInfo(st, variable);
    if (info == nullptr) return 1;
    if (k.isPreSummarised) st->catVarName = textHandle(nameOf(info));

    if (k.isDistribution || k.isFringe) {
        w.analysisLabel = std::string(labelOrName(info));
    } else if (k.isBoxPlot) {
        int32_t& type = categoryAxisType(w);
        if (type <= 0) type = kAxisTypeDiscrete;
        if (st->catVarNum != 0 && st->catVarNum != variable) {
            xpmlog(854, 83);
            return 1;
        }
        takeCategory(w, info, variable);
    } else if (k.isSummarisedCategory) {
        categoryAxisType(w) = kAxisTypeDiscrete;
        if (st->catVarNum != 0 && st->catVarNum != variable) {
            xpmlog(854, 27);
            return 1;
        }
        takeCategory(w, info, variable);
    } else if (k.isPreSummarised) {
        categoryAxisType(w) = kAxisTypeDiscrete;
        st->catVarNumParm = variable;
        listAddInt(st->barParmCatVars, variable);
        st->catVarName = textHandle(nameOf(info));
        st->primaryXType = info->type;
        defaultCategoryFormat(w, info);
    }
    return 0;
}

// BLOCK= with the discrete attribute map named by ATTRID=.
int32_t writeBlockVariable(PlotWork& w, int32_t variable) {
    ProcedureState* st = w.state;
    VariableInfo* info = variableInfo(st, variable);
    if (info == nullptr) return 1;
    std::string name(nameOf(info));
    auto plain = [&] { return processVariable(w.stream, " Block=", 7, variable, st, w.keyword); };
    if (w.attrIdText.empty()) return plain();
    if (!mapContains(st->discreteAttrIds, textHandle(w.attrIdText))) {
        logText(854, 80, w.attrIdText);
        return plain();
    }
    std::string upper = name;
    wzstrup(upper.data(), static_cast<int32_t>(upper.size()));
    const std::string reference = attributeMapKey(st, w.attrIdText, upper);
    const TextHandle key = textHandle(upper);
    const TextHandle referenceHandle = textHandle(reference);
    if (TextHandle recorded = mapGetHandle(st->discreteAttrRefs, key); recorded != nullptr && !sameText(recorded, referenceHandle)) {
        logText(854, 81, name);
        return plain();
    }
    if (int32_t rc = processVariable(w.stream, " ", 1, variable, st, nullptr); rc != 0) return rc;
    put(w.stream, " Block=");
    put(w.stream, reference);
    mapAddHandles(st->discreteAttrRefs, key, referenceHandle);
    return 0;
}

// A summarised category chart without RESPONSE=: its response is the frequency or percent column.
void writeFrequencyResponse(PlotWork& w) {
    zor::CategorySection c = categoryOf(w);
    w.responseLabel = zor::writeCountColumn(c);
    w.frequencyResponse = c.frequencyResponse;
    w.percentResponse = c.percentResponse;
}

int32_t writeYRole(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    const int32_t variable = cellVariable(s, pcell::Y);
    if (variable == 0) {
        if (cellIsNumber(s, pcell::Y) && !k.isSummarisedCategory) {
            put(w.stream, " Y=");
            putNumber(w.stream, cellNumber(s, pcell::Y));
        } else if (!given(s, pcell::Y) && k.isSummarisedCategory) {
            writeFrequencyResponse(w);
        }
        // barParmCatVars holds a category and a response per chart; a chart without a response
        // keeps its pair with a 0.
        if (k.isPreSummarised) listAddInt(st->barParmCatVars, 0);
        return 0;
    }
    VariableInfo* info = variableInfo(st, variable);
    if (info == nullptr) return 1;
    if (w.isPrimary && info->type == kVarCharacter) st->primaryXType = kVarCharacter;
    if (k.isPreSummarised || k.isSummarisedCategory) {
        listAddInt(st->catResponseVars, variable);
        if (k.isPreSummarised) listAddInt(st->barParmCatVars, variable);
    }
    if (k.isScatter || k.isSeries) {
        if (st->laterScatterSeen)
            w.laterScatterY = variable;
        else
            st->firstScatterYVar = variable;
    }

    const int32_t stat = given(s, pcell::STAT) ? cellCode(s, pcell::STAT) : 1;
    if (k.isSummarisedCategory) {
        listAddInt(st->catResponseAxis, responseAxis(w));
        w.responseIndex = elementCount(st->catResponseVars);
        if (given(s, pcell::CATEGORYORDER)) {
            st->sortStatVarName = nullptr;
            st->sortStatColumn = nullptr;
            st->sortStatCode = 0;
        }
        if (int32_t rc = processCatRespVariable(w.stream, variable, st, w.keyword, stat, w.responseIndex); rc != 0) return rc;
    } else if (k.isWaterfall) {
        if (int32_t rc = processVariable(w.stream, " Response=", 10, variable, st, w.keyword); rc != 0) return rc;
    } else if (k.isBlock) {
        if (int32_t rc = writeBlockVariable(w, variable); rc != 0) return rc;
    } else {
        if (int32_t rc = processVariable(w.stream, " Y=", 3, variable, st, w.keyword); rc != 0) return rc;
    }

    w.yVarName = std::string(nameOf(info));
    zor::CategorySection category = categoryOf(w);
    w.responseLabel = zor::responseLabel(category, info, stat);
    if (k.isSummarisedCategory && flag(st, pflag::STATLABEL)) {
        if (w.isPrimary) {
            const auto length = static_cast<int32_t>(w.responseLabel.size());
            if (k.isHorizontal)
                st->maxLabelLenX = length;
            else
                st->maxLabelLenY = length;
        }
    }
    return 0;
}

}  // namespace

int32_t writeRoleVariables(PlotWork& w) {
    if (int32_t rc = writeXRole(w); rc != 0) return rc;
    return writeYRole(w);
}

// ---------------------------------------------------------------------------------------------
// Per-kind role options
// ---------------------------------------------------------------------------------------------

namespace {

int32_t role(PlotWork& w, std::string_view roleText, int32_t variable) {
    return processVariable(w.stream, roleText.data(), static_cast<int32_t>(roleText.size()), variable, w.state, nullptr);
}

void putRoleNumber(PlotWork& w, std::string_view roleText, std::string_view number) {
    put(w.stream, roleText);
    put(w.stream, number);
}

// XORIGIN= / YORIGIN= of VECTOR and ELLIPSEPARM: 0 when absent.
int32_t writeOrigin(PlotWork& w, int cell, std::string_view roleText) {
    StatementNode* s = w.statement;
    if (int32_t variable = cellVariable(s, cell); variable != 0) return role(w, roleText, variable);
    putRoleNumber(w, roleText, cellIsNumber(s, cell) ? formatNumber(cellNumber(s, cell)) : std::string("0"));
    return 0;
}

}  // namespace

int32_t writeKindRoles(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    const bool slopeKind = k.isLineParm || k.isEllipseParm;

    // SLOPE= or BAND's UPPER= (one option cell).
    if (!given(s, pcell::SLOPE)) {
        if (k.isEllipseParm) put(w.stream, " slope=0");
    } else if (int32_t variable = cellVariable(s, pcell::SLOPE); variable != 0) {
        const std::string_view roleText = slopeKind ? " slope=" : (w.yVarName.empty() ? "YLU" : "XLU");
        if (int32_t rc = role(w, roleText, variable); rc != 0) return rc;
    } else if (cellIsNumber(s, pcell::SLOPE)) {
        const double value = cellNumber(s, pcell::SLOPE);
        const std::string text = wzmis(value) ? std::string(k.isEllipseParm ? "0" : ".") : formatNumber(value);
        if (slopeKind) {
            putRoleNumber(w, " slope=", text);
        } else {
            putRoleNumber(w, " LimitUpper=", text);
            w.upperLimitConstant = true;
        }
    }

    // LOWER=.
    if (int32_t variable = cellVariable(s, pcell::LOWER); variable != 0) {
        if (int32_t rc = role(w, w.yVarName.empty() ? "YLL" : "XLL", variable); rc != 0) return rc;
    } else if (cellIsNumber(s, pcell::LOWER)) {
        putRoleNumber(w, " LimitLower=", formatNumber(cellNumber(s, pcell::LOWER)));
        w.lowerLimitConstant = true;
    }

    // Semi-axes of ELLIPSEPARM.
    if (k.isEllipseParm) {
        if (int32_t variable = cellVariable(s, pcell::SEMIMAJOR); variable != 0) {
            if (int32_t rc = role(w, " SEMIMAJOR=", variable); rc != 0) return rc;
        } else if (cellIsNumber(s, pcell::SEMIMAJOR)) {
            putRoleNumber(w, " SemiMajor=", formatNumber(cellNumber(s, pcell::SEMIMAJOR)));
            w.lowerLimitConstant = true;
        }
        if (int32_t variable = cellVariable(s, pcell::SEMIMINOR); variable != 0) {
            if (int32_t rc = role(w, " SEMIMINOR=", variable); rc != 0) return rc;
        } else if (cellIsNumber(s, pcell::SEMIMINOR)) {
            putRoleNumber(w, " SemiMinor=", formatNumber(cellNumber(s, pcell::SEMIMINOR)));
        }
    }

    if (int32_t variable = cellVariable(s, pcell::SIZE); variable != 0)
        if (int32_t rc = role(w, " SIZE=", variable); rc != 0) return rc;

    if (int32_t variable = cellVariable(s, pcell::ID); variable != 0) {
        if (int32_t rc = role(w, " ID=", variable); rc != 0) return rc;
        w.polygonIdVar = variable;
    }

    if (k.isVector || k.isEllipseParm) {
        if (int32_t rc = writeOrigin(w, pcell::XORIGIN, " XOrigin="); rc != 0) return rc;
        if (int32_t rc = writeOrigin(w, pcell::YORIGIN, " YOrigin="); rc != 0) return rc;
    }

    if (k.isHighLow) {
        // A HIGHLOW with Y= is horizontal: its high and low values belong to the X axis.
        const bool xSide = !w.yVarName.empty();
        if (int32_t variable = cellVariable(s, pcell::HIGH); variable != 0)
            if (int32_t rc = role(w, xSide ? "XHIGH" : "YHIGH", variable); rc != 0) return rc;
        if (int32_t variable = cellVariable(s, pcell::LOW); variable != 0)
            if (int32_t rc = role(w, xSide ? "XLOW" : "YLOW", variable); rc != 0) return rc;
    }

    // First-scatter check: two consecutive SCATTER/SERIES statements over the same X and Y.
    if (st->laterScatterSeen) {
        if (w.laterScatterX != 0 && w.laterScatterX == st->firstScatterXVar && w.laterScatterY == st->firstScatterYVar &&
            st->subpixelMode < kSubpixelRequested)
            st->subpixelMode = -1;
        st->laterScatterSeen = 0;
        st->firstScatterXVar = 0;
        st->firstScatterYVar = 0;
    }

    if (int32_t variable = cellVariable(s, pcell::TEXT); variable != 0)
        if (int32_t rc = role(w, " text=", variable); rc != 0) return rc;
    return 0;
}

}  // namespace qvplot
