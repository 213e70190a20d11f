// The role writer and the category sections both procedures' plot translators share (see
// category_sections.h).
#include "common/category_sections.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "common/attr_text.h"
#include "common/datetime_class.h"
#include "common/kx_calls.h"
#include "common/plot_sections.h"
#include "common/template_text.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/pools.h"
#include "host/services.h"

namespace zor {

namespace {

// The first variable number of a names cell. 0 stands for no variable, and callers test for it.
int32_t variableOf(const StatementNode* s, int cell) {
    const OptionCell* c = statementCell(s, cell);
    if (c->kind != OPTION_NAMES || c->value.count < 1 || c->data == nullptr) return 0;
    return static_cast<const int32_t*>(c->data)[0];
}
// A cell that holds no number gives 0, the same as a stored 0, so callers that need a default ask
// given() first.
int32_t codeOf(const StatementNode* s, int cell) {
    const OptionCell* c = statementCell(s, cell);
    return c->kind == OPTION_NUMBER ? static_cast<int32_t>(c->value.number) : 0;
}
// The kind of the cell is not checked here; the calls in the sections below come after given() has
// confirmed the option.
double numberOf(const StatementNode* s, int cell) { return statementCell(s, cell)->value.number; }
std::string_view textOf(const StatementNode* s, int cell) {
    const OptionCell* c = statementCell(s, cell);
    if ((c->kind != OPTION_TEXT && c->kind != OPTION_NAMES) || c->data == nullptr || c->value.count <= 0) return {};
    return {static_cast<const char*>(c->data), static_cast<size_t>(c->value.count)};
}
// A flag number of zero or less reads as off, so a call table can leave a flag out without a
// special case.
bool flagOn(const ProcedureState* st, int n) { return n > 0 && stateFlag(st, n); }

void logText(MessageRef m, std::string_view insert) {
    xpmlog(m.set, m.number, static_cast<int32_t>(insert.size()), insert.data());
}

// Codes count from 1, so code 2 of stack, cluster, overlay gives cluster, while 0 or 4 gives the
// fallback word.
std::string_view wordOf(int32_t code, std::initializer_list<std::string_view> words, std::string_view otherwise) {
    if (code >= 1 && static_cast<size_t>(code) <= words.size()) return *(words.begin() + (code - 1));
    return otherwise;
}

// The result is a zero record when there is no usage map, the name is not in it, or the stored
// bytes are shorter than a record. Callers can set bits in it without asking which case applied.
ColumnUsage readUsage(ProcedureState* state, TextHandle name) {
    ColumnUsage usage{};
    if (state->columnUsage == nullptr) return usage;
    MethodArg cells[] = {argHandle(0, name), argText(0, nullptr, 0)};
    if (kxCall(state->columnUsage, M_get, cells) != kStatusOk) return usage;
    if (cellText(cells[1]) != nullptr && cellCount(cells[1]) >= static_cast<int64_t>(sizeof usage))
        std::memcpy(&usage, cellText(cells[1]), sizeof usage);
    return usage;
}

// The record is stored as raw bytes under the variable's name and replaces nothing piecemeal:
// callers read it whole, change it and hand it back whole. Without the usage map the change is
// dropped.
void storeUsage(ProcedureState* state, TextHandle name, const ColumnUsage& usage) {
    if (state->columnUsage == nullptr) return;
    MethodArg cells[] = {argHandle(0, name), argText(0, reinterpret_cast<const char*>(&usage), sizeof usage)};
    kxCall(state->columnUsage, M_add, cells);
}

void recordFormat(AxisFormatName& field, int32_t& timeKind, const VariableInfo* info, int32_t dateClass) {
    // The name is cut to 256 bytes before the copy. An empty name records length 0 and leaves the
    // old text bytes in place, so the length must be used when the field is read.
    const int32_t n = std::min<int32_t>(info->formatNameLength, 256);
    field.length = static_cast<int16_t>(n);
    if (n > 0) std::memcpy(field.text, info->formatName, static_cast<size_t>(n));
    timeKind = dateClass;
}

// Adds the axis bit of the side (the secondary axis when its flag is on), sets an unset axis
// type and records the format of a time axis: on Y only for quarters and years unless
// allClasses is set.
void markAxis(ProcedureState* state, bool xSide, int secondaryFlag, ColumnUsage& usage, int32_t code,
              const VariableInfo* info, int32_t dateClass, bool allClasses) {
    const bool second = flagOn(state, secondaryFlag);
    if (xSide) {
        usage.axisBits = static_cast<uint8_t>(usage.axisBits | (second ? kUsageX2 : kUsageX));
        int32_t& type = second ? state->axisTypeX2 : state->axisTypeX;
        // The first variable with a nonzero code fixes the type of the axis; later ones leave it
        // alone. Code 0, which writeCategoryResponse passes for a response without a time format,
        // leaves the type open for a later variable.
        if (type == 0) type = code;
        // The format follows the variable's own code, not the type the axis ended up with. A later
        // time variable on the same axis therefore replaces the recorded format.
        if (code == kAxisTypeTime)
            recordFormat(second ? state->axisFormatX2 : state->axisFormatX,
                         second ? state->axisTimeKindX2 : state->axisTimeKindX, info, dateClass);
    } else {
        usage.axisBits = static_cast<uint8_t>(usage.axisBits | (second ? kUsageY2 : kUsageY));
        int32_t& type = second ? state->axisTypeY2 : state->axisTypeY;
        if (type == 0) type = code;
        if (code == kAxisTypeTime && (allClasses || dateClass == kDateTimeQuarter || dateClass == kDateTimeYear))
            recordFormat(second ? state->axisFormatY2 : state->axisFormatY,
                         second ? state->axisTimeKindY2 : state->axisTimeKindY, info, dateClass);
    }
}

// Registers the variable as a data column unless it is one already (labelled by its name when
// it has no label and labelFromName is set); its usage record, zero for a new column.
ColumnUsage registerColumn(ProcedureState* state, VariableInfo* info, TextHandle name, bool labelFromName) {
    // A nonzero index means the column exists, so its stored usage is read back and earlier axis
    // bits and filters are kept.
    if (kx::listIndexOf(state->columnVarNums, info->number) != 0) return readUsage(state, name);
    if (state->dataObject != nullptr) {
        addMirroredColumn(state->dataObject, info);
        if (labelFromName && variableLabel(info).empty()) {
            MethodArg label[] = {argHandle(A_columnName, name), argHandle(A_labelText, name)};
            kxCall(state->dataObject, M_setColumn, label);
        }
    }
    // The number is listed even when there is no data object, so the next call for this variable
    // takes the readUsage path. The usage record is not stored here; that is left to the caller
    // once it has set its bits.
    kx::listAddInt(state->columnVarNums, info->number);
    return ColumnUsage{};
}

int32_t dateClassOf(const VariableInfo* info) {
    return info->formatName != nullptr && info->formatNameLength > 0 ? isDateTime(info->formatName, info->formatNameLength)
                                                                     : kDateTimeNone;
}

// The variable reference: bare when it is a plain name, else (or in name-literal mode) as a
// name literal.
void putName(KxObject* stream, const ProcedureState* state, std::string_view name) {
    if (stateFlag(state, kFlagNameLiterals) || !isPlainName(name))
        writeNameLiteral(stream, name.data(), static_cast<int32_t>(name.size()));
    else
        put(stream, name);
}

}  // namespace

void markRowFilter(ProcedureState* state, int32_t variable, uint8_t filter) {
    VariableInfo* info = describeVariable(state, variable);
    // Row filters apply to numeric variables. An unknown or character variable is passed over
    // without a message and without being registered.
    if (info == nullptr || info->type == kVarCharacter) return;
    const TextHandle name = textHandle(variableName(info));
    ColumnUsage usage = registerColumn(state, info, name, false);
    // Filter bits are added to those already stored, so requests from several statements for the
    // same variable add up.
    usage.rowFilter |= filter;
    storeUsage(state, name, usage);
}

// This is the one place that forms the names of the limit columns, so the statistics section and
// the limit scatter agree when they pass the same position. Position 2 gives _ERRORUPPER2_ and
// _ERRORLOWER2_.
std::string limitColumnName(bool upper, int32_t position) {
    char buffer[kLimitColumnField];
    const int32_t n = xpsstr(buffer, kLimitColumnField, upper ? "_ERRORUPPER%d_" : "_ERRORLOWER%d_", position);
    // The formatted length is brought into the range from 0 to the buffer size before it is used,
    // so a failed or cut format cannot make the string read past the buffer.
    return std::string(buffer, static_cast<size_t>(n < 0 ? 0 : (n > kLimitColumnField ? kLimitColumnField : n)));
}

// ---------------------------------------------------------------------------------------------
// Role writer
// ---------------------------------------------------------------------------------------------

namespace {

bool startsWithAny(const char* keyword, std::span<const std::string_view> prefixes) {
    for (std::string_view p : prefixes)
        if (keywordStarts(keyword, p)) return true;
    return false;
}

bool needsNumeric(const VariableRoleTable& table, std::string_view role, const char* keyword) {
    if (startsAny(keyword, {"HISTOGRAM", "DENSITY", "FRINGE"})) return true;
    // Whether a Y variable must be numeric depends on the statement, so the procedure's table
    // supplies the keywords for this test.
    if (role == " Y=" && startsWithAny(keyword, table.numericResponseKeywords)) return true;
    if (role == " Freq=" || role == " Weight=") return true;
    // The parts are looked for anywhere in the role, with case respected: LU finds both XLU and
    // YLU, and Error finds a role such as YErrorUpper=.
    for (std::string_view part : {"Error", "XError", "YError", "LU", "LL", "HIGH", "LOW", "Rotate", " XOrigin=", " YOrigin="})
        if (role.find(part) != std::string_view::npos) return true;
    return false;
}

// The role as the user knows it, for the refusal's message.
std::string reportedRole(const VariableRoleTable& table, std::string_view role, const char* keyword) {
    // The order decides which name is reported: first the template word of a special role, so
    // XHIGH is reported as High=, then the statement itself, then a keyword from the table, and
    // last the role text as it came.
    if (std::string_view special = specialRole(role); !special.empty()) return std::string(special);
    // The variable of these statements is written without a role name: the statement names it.
    for (std::string_view p : {"HISTOGRAM", "DENSITY", "FRINGE"})
        if ((role == " X=" || role == " Y=") && keywordStarts(keyword, p)) return " " + std::string(p);
    for (std::string_view p : table.reportedKeywords)
        if (keywordStarts(keyword, p)) return " " + std::string(p);
    return std::string(role);
}

}  // namespace

int32_t writeVariableRole(const VariableRoleTable& table, KxObject* stream, std::string_view role, int32_t variable,
                          ProcedureState* state, const char* keyword) {
    VariableInfo* info = describeVariable(state, variable);
    // The call returns 1 for an unknown variable or a refused character variable, in both cases
    // before anything is written or registered. Past these tests it returns 0.
    if (info == nullptr) return 1;
    const bool character = info->type == kVarCharacter;
    if (character && needsNumeric(table, role, keyword)) {
        const std::string reported = reportedRole(table, role, keyword);
        logCharacterInNumericRole(table.characterInNumericRole.set, table.characterInNumericRole.number, info, reported);
        return 1;
    }

    // Role text, and whether the variable makes its axis discrete: the category of a vertical
    // box, bar or line chart on X, of a horizontal one or DOT on Y; else a character variable
    // in any role but the response of such a chart.
    bool discrete = false;
    // A role of one blank is a request to register the variable as a data column. The call returns
    // further down before a reference is written and before the one-shot filter is used, so the
    // filter stays for the next real role.
    const bool blankRole = role == " ";
    if (std::string_view special = specialRole(role); !special.empty()) {
        put(stream, special);
    } else if (keyword != nullptr && ((role == " X=" && startsAny(keyword, {"VBOX", "VBAR", "VLINE"})) ||
                                      (role == " Y=" && startsAny(keyword, {"HBOX", "HBAR", "HLINE", "DOT"})))) {
        put(stream, role);
        discrete = true;
    } else if (startsAny(keyword, {"HISTOGRAM", "DENSITY", "FRINGE"})) {
        put(stream, " ");  // the statement's positional argument
    } else {
        if (!blankRole) put(stream, role);
        // Without a keyword the statement is unknown, so a character variable does not make its
        // axis discrete here.
        if (character && keyword != nullptr &&
            !((role == " X=" && startsAny(keyword, {"HBOX", "HBAR", "HLINE"})) ||
              (role == " Y=" && startsAny(keyword, {"VBOX", "VBAR", "VLINE"}))))
            discrete = true;
    }
    // The compared text includes the blank after HEATMAP, so a longer keyword such as HEATMAPPARM
    // does not take this path. The keyword must therefore come padded with blanks.
    if (keyword != nullptr && std::strncmp(keyword, "HEATMAP ", 8) == 0 &&
        ((role == " X=" && flagOn(state, table.discreteXFlag)) || (role == " Y=" && flagOn(state, table.discreteYFlag))))
        discrete = true;

    // Data column and axis usage.
    const std::string_view name = variableName(info);
    const TextHandle nameHandle = textHandle(name);
    ColumnUsage usage = registerColumn(state, info, nameHandle, true);
    const int32_t dateClass = dateClassOf(info);
    // Discrete wins over time: the category of a VBAR chart gets the discrete type even when it
    // has a date format. A variable that is neither takes the plain type of the procedure's table.
    const int32_t code =
        discrete ? kAxisTypeDiscrete : (dateClass != kDateTimeNone ? kAxisTypeTime : table.plainAxisType);
    // Roles are compared by their first 10 characters, so a prefix in moreXRoles or moreYRoles can
    // match only if it is no longer than that.
    const std::string_view head = role.substr(0, std::min<size_t>(role.size(), 10));
    auto begins = [head](std::string_view p) { return head.substr(0, p.size()) == p; };
    auto beginsAny = [&begins](std::span<const std::string_view> prefixes) {
        for (std::string_view p : prefixes)
            if (begins(p)) return true;
        return false;
    };
    // The bare X without a leading blank takes in the special roles such as XLU and XHIGH. The Y
    // side below lists its special roles by name instead.
    if (begins("X") || begins(" X=") || begins(" XEr") || beginsAny(table.moreXRoles)) {
        markAxis(state, true, table.x2AxisFlag, usage, code, info, dateClass, false);
        // For a character variable markAxis has already set the axis type in the state, but the
        // usage record with the axis bits is not kept.
        if (!character) storeUsage(state, nameHandle, usage);
    } else if (role.size() >= 2 && (begins(" Y=") || begins(" YEr") || begins(" Err") || begins("YL") ||
                                    begins("YHIGH") || begins("YLOW") || beginsAny(table.moreYRoles))) {
        markAxis(state, false, table.y2AxisFlag, usage, code, info, dateClass, false);
        if (!character) storeUsage(state, nameHandle, usage);
    }
    if (blankRole) return 0;

    // The reference, filtered by the one-shot filter variable when one is set.
    if (state->filterVarNum != 0) {
        // With filter variable F and role variable Y the pieces add up to eval(ifn(F>0,Y,.)), so
        // rows where F is not positive give a missing value.
        put(stream, "eval(ifn(");
        if (VariableInfo* filter = describeVariable(state, state->filterVarNum); filter != nullptr)
            putName(stream, state, variableName(filter));
        put(stream, ">0,");
        // A variable filtered by itself is turned into an indicator, eval(ifn(F>0,1,0)). The call
        // has to clear the filter and return here, or the name and the closing text below would be
        // added as well.
        if (state->filterVarNum == variable) {
            put(stream, "1,0))");
            state->filterVarNum = 0;
            return 0;
        }
    }
    putName(stream, state, name);
    if (state->filterVarNum != 0) {
        put(stream, ",.))");
        // The filter serves a single role. Clearing it keeps the next role that is written from
        // being wrapped too.
        state->filterVarNum = 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Summary-column role
// ---------------------------------------------------------------------------------------------

int32_t writeCategoryResponse(const CategoryCalls& calls, KxObject* stream, int32_t variable, ProcedureState* state,
                              const char* keyword, int32_t statCode, int32_t columnIndex, bool recordKind) {
    VariableInfo* info = describeVariable(state, variable);
    if (info == nullptr) return 1;
    if (state->catPlotKinds == nullptr) state->catPlotKinds = kx::createList(kx::rootOf(stream));

    const bool axisTable = startsAny(keyword, {calls.xTableKeyword, calls.yTableKeyword});
    // DOT charts and the horizontal limit scatter carry the response on X; the axis tables take a
    // value instead of an axis role; all other statements use Y.
    const std::string_view role = startsAny(keyword, {"DOT", "HLIMIT"}) ? " X=" : axisTable ? " VALUE=" : " Y=";
    // The caller decides whether this response gets its own entry in catPlotKinds, so that a
    // second statement for the same request need not add another.
    if (recordKind) kx::listAddInt(state->catPlotKinds, catPlotKindOf(keyword));

    if (info->type == kVarCharacter) {
        logCharacterInNumericRole(kSharedMessageSet, 6, info, axisTable ? " VALUE=" : " RESPONSE=");
        return 1;
    }

    const std::string_view name = variableName(info);
    // Two names are in play: the source variable is registered under its own name, and the stream
    // gets the summary column. Code 2, index 1 and Height register Height and write
    // _Mean1_Height_.
    const std::string column = summaryColumnName(statCode, columnIndex, name);
    const TextHandle nameHandle = textHandle(name);
    ColumnUsage usage = registerColumn(state, info, nameHandle, false);
    const int32_t dateClass = dateClassOf(info);
    // A response without a time format passes 0, which lets markAxis set the axis bit without
    // fixing the axis type.
    const int32_t code = dateClass != kDateTimeNone ? kAxisTypeTime : 0;
    if (!axisTable) {
        const bool xSide = role == " X=";
        // Unlike in writeVariableRole, the format is recorded for all time classes on Y as well,
        // because the last argument is true.
        markAxis(state, xSide, xSide ? calls.x2AxisFlag : calls.y2AxisFlag, usage, code, info, dateClass, true);
        storeUsage(state, nameHandle, usage);
    }

    put(stream, role);
    putName(stream, state, column);
    // A value of an axis table marks no axis and does not become the column that categories are
    // sorted by.
    if (axisTable) return 0;

    const TextHandle columnHandle = textHandle(column);
    // When categories are ordered by response, the first response column becomes the sort key and
    // later ones leave it alone. lastStatColumn below follows the latest response whatever the
    // order.
    if (state->catOrder > 3 && state->sortStatColumn == nullptr) {
        state->sortStatVarName = nameHandle;
        state->sortStatColumn = columnHandle;
        state->sortStatCode = statCode;
    }
    state->lastStatColumn = columnHandle;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Count column and response label
// ---------------------------------------------------------------------------------------------

std::string writeCountColumn(CategorySection& c) {
    StatementNode* s = c.statement;
    ProcedureState* st = c.state;
    const CategoryMessages& m = c.calls->messages;
    // Without a statistic the chart counts. Code 4 asks for percents, and any other code is
    // treated as a count as well.
    const int32_t stat = given(s, c.calls->cells.stat) ? codeOf(s, c.calls->cells.stat) : 3;
    const bool percent = stat == 4;
    const std::string_view column = percent ? "_PERCENT_" : "_FREQUENCY_";
    kx::listAddInt(st->catStatCodes, percent ? 4 : 3);
    // Counts are whole numbers, so the integer flag is set for them; percents may have fractions
    // and leave it as it is.
    if (!percent) setStateFlag(st, kFlagIntegerResponse);
    // This tells writeCategoryStatistics that the statistic code is already in catStatCodes, so
    // this section must run before it or the code would be entered there as well.
    c.frequencyResponse = true;
    c.percentResponse = percent;
    if (st->catPlotKinds == nullptr) st->catPlotKinds = kx::createList(kx::rootOf(c.stream));
    kx::listAddInt(st->catPlotKinds, catPlotKindOf(c.keyword));
    // No variable stands behind a count, but the entry 0 is still needed: the per-request lists
    // are read by position, and the length of this one serves as an index in column names.
    kx::listAddInt(st->catResponseVars, 0);
    kx::listAddInt(st->catResponseAxis, c.onSecondaryResponseAxis ? kResponseAxisSecondary : kResponseAxisPrimary);
    put(c.stream, c.isDotChart ? " X=" : " Y=");
    put(c.stream, column);
    // Ordering by response orders by the column the chart shows: the count or the percent.
    if (st->catOrder > 3 && st->sortStatColumn == nullptr) {
        st->sortStatColumn = textHandle(column);
        st->sortStatCode = percent ? 4 : 3;
    }
    const MessageRef label = percent ? m.percentLabel : m.frequencyLabel;
    return catalogueText(label.set, label.number, 256);
}

std::string responseLabel(CategorySection& c, const VariableInfo* info, int32_t statCode) {
    ProcedureState* st = c.state;
    const CategoryCells& cells = c.calls->cells;
    const std::string_view label = variableLabel(info);
    std::string text(label.empty() ? variableName(info) : label);
    // The caption is wanted when its flag is on, or when neither flag is set and the variable has
    // no label. Either way exactly one of the two flags is on afterwards; writeCategoryStatistics
    // and writeColourResponse read flagNoStatLabel, so they see this decision only if they run
    // later.
    if (stateFlag(st, cells.flagStatLabel) || (!stateFlag(st, cells.flagNoStatLabel) && label.empty())) {
        setStateFlag(st, cells.flagStatLabel);
        clearStateFlag(st, cells.flagNoStatLabel);
    } else {
        setStateFlag(st, cells.flagNoStatLabel);
        clearStateFlag(st, cells.flagStatLabel);
    }
    if (c.isSummarisedCategory && stateFlag(st, cells.flagStatLabel)) {
        const CategoryMessages& m = c.calls->messages;
        // Codes 1 to 5 pick captions 0 to 4, so code 2 takes statCaptions[1]; any other code takes
        // the general caption. The text is then the label followed by the caption in parentheses.
        const MessageRef caption = statCode >= 1 && statCode <= 5 ? m.statCaptions[statCode - 1] : m.otherStatCaption;
        text += " (" + catalogueText(caption.set, caption.number, 32) + ")";
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Statistic, label flag and error-limit request
// ---------------------------------------------------------------------------------------------

void writeCategoryStatistics(CategorySection& c) {
    // Past this test each path leaves one entry for the request in catStatCodes, catLimits and
    // catLabelFlags, with the code of a count coming from writeCountColumn. The lists are matched
    // by position, so a new path must add its entries too, with a null address where there are no
    // limits.
    if (!c.isSummarisedCategory) return;
    StatementNode* s = c.statement;
    ProcedureState* st = c.state;
    const CategoryCells& cells = c.calls->cells;
    const CategoryMessages& m = c.calls->messages;
    const bool limitsAsked = given(s, cells.limits) || given(s, cells.limitStat);
    const int32_t labelFlag = stateFlag(st, cells.flagNoStatLabel) ? 0 : 1;

    if (c.frequencyResponse) {
        // The role section has recorded the statistic; limits make no sense for counts.
        kx::listAddAddress(st->catLimits, nullptr);
        kx::listAddInt(st->catLabelFlags, 0);
        return;
    }
    if (!given(s, cells.stat)) {
        // A response without a statistic is summed, which is code 1. Limits need the mean, so
        // asking for them here brings a message and a null entry.
        kx::listAddInt(st->catStatCodes, 1);
        kx::listAddAddress(st->catLimits, nullptr);
        if (limitsAsked) xpmlog(m.limitsWithoutMean.set, m.limitsWithoutMean.number);
        kx::listAddInt(st->catLabelFlags, labelFlag);
        return;
    }
    const int32_t stat = codeOf(s, cells.stat);
    kx::listAddInt(st->catStatCodes, stat);
    if (stat == 3 && c.calls->freqStatIsIntegerResponse) setStateFlag(st, kFlagIntegerResponse);
    kx::listAddInt(st->catLabelFlags, labelFlag);
    if (!limitsAsked) {
        kx::listAddAddress(st->catLimits, nullptr);
        return;
    }
    // Limits are computed around a mean, code 2. For any other statistic the request is refused
    // with a message, and the null entry keeps the list in step.
    if (stat != 2) {
        kx::listAddAddress(st->catLimits, nullptr);
        xpmlog(m.limitsWithoutMean.set, m.limitsWithoutMean.number);
        return;
    }

    // STAT=MEAN with LIMITS= or LIMITSTAT=: the error-limit request.
    auto* request = st->catLimits ? static_cast<LimitsSpec*>(vmalcp_handler(st->catLimits->kxPool, sizeof(LimitsSpec), 8194))
                               : nullptr;
    if (request == nullptr) {
        // Without the list or its memory there is no request to record; keep the entry.
        kx::listAddAddress(st->catLimits, nullptr);
        return;
    }
    // The list stores the address of the record, whose memory comes from the list's own pool. The
    // fields are filled in below through the same pointer, so the list and c.limits see the
    // finished request.
    kx::listAddAddress(st->catLimits, request);
    c.limits = request;
    // The position of the entry just added numbers the limit columns, and null entries count too.
    // After two requests without limits this one is third and uses _ERRORUPPER3_ and
    // _ERRORLOWER3_.
    c.limitsPosition = kx::elementCount(st->catLimits);
    const std::string upper = limitColumnName(true, c.limitsPosition);
    const std::string lower = limitColumnName(false, c.limitsPosition);

    if (c.isDotChart && stateFlag(st, cells.flagNoLimitCaps)) put(c.stream, " ErrorBarCapShape=none");
    request->side = given(s, cells.limits) ? codeOf(s, cells.limits) : kLimitsBoth;
    // A line chart gets no error roles here, because writeLimitScatter draws its limits as a
    // separate statement from c.limits.
    if (!c.isLineChart) {
        const std::string_view upperRole = c.isDotChart ? " XErrorUpper=" : " ErrorUpper=";
        const std::string_view lowerRole = c.isDotChart ? " XErrorLower=" : " ErrorLower=";
        // Each side is left out only when the other one alone was asked for, so kLimitsBoth passes
        // both tests.
        if (request->side != kLimitsLower) {
            put(c.stream, upperRole);
            put(c.stream, upper);
        }
        if (request->side != kLimitsUpper) {
            put(c.stream, lowerRole);
            put(c.stream, lower);
        }
    }
    // The defaults are confidence limits and a multiplier of 1. The multiplier enters the legend
    // text for standard errors and standard deviations, while confidence limits use the level
    // worked out below.
    request->statistic = given(s, cells.limitStat) ? codeOf(s, cells.limitStat) : kLimitStatClm;
    request->multiplier = given(s, cells.numStd) ? numberOf(s, cells.numStd) : 1.0;

    // The legend text starts from c.responseLabel, so the label must be in place before this
    // section runs.
    c.legendLabelText = std::string(c.responseLabel) + ", ";
    if (request->statistic == kLimitStatStdErr || request->statistic == kLimitStatStdDev) {
        char buffer[32];
        const int32_t n = xpsstr(buffer, 32, "%g ", request->multiplier);
        c.legendLabelText.append(buffer, static_cast<size_t>(n < 0 ? 0 : (n > 32 ? 32 : n)));
        // The plural text needs a multiplier above 1. A multiplier of 2 gives the number 2 and the
        // plural text, while 1 and 0.5 both take the singular.
        const bool several = request->multiplier > 1;
        const MessageRef text = request->statistic == kLimitStatStdErr ? (several ? m.stdErrSeveral : m.stdErrOne)
                                                                    : (several ? m.stdDevSeveral : m.stdDevOne);
        c.legendLabelText += catalogueText(text.set, text.number, 32);
    } else {
        double level = 95;
        // An alpha already in the state wins over the statement's own option. Otherwise the option
        // is used and stored, so later requests share it. An alpha of 0.1 gives 100 - 100 * 0.1, a
        // level of 90.
        if (st->limitsAlpha > 0) {
            level = 100 - 100 * st->limitsAlpha;
        } else if (given(s, cells.alpha)) {
            level = 100 - 100 * numberOf(s, cells.alpha);
            st->limitsAlpha = numberOf(s, cells.alpha);
        }
        char buffer[32];
        // With no alpha from either source the fixed text for 95 percent is used.
        const int32_t n = st->limitsAlpha > 0 || given(s, cells.alpha) ? xpsstr(buffer, 32, "%g%% ", level)
                                                                       : xpsstr(buffer, 32, "95%% ");
        c.legendLabelText.append(buffer, static_cast<size_t>(n < 0 ? 0 : (n > 32 ? 32 : n)));
        c.legendLabelText += catalogueText(m.confidenceLimits.set, m.confidenceLimits.number, 32);
    }
}

// ---------------------------------------------------------------------------------------------
// Limit scatter of summarised line charts
// ---------------------------------------------------------------------------------------------

int32_t writeLimitScatter(CategorySection& c) {
    // This has work to do only for a line chart whose request was recorded by
    // writeCategoryStatistics, so it must run after that section. A nonzero result from a role
    // writer ends the scatter partway and is passed on.
    if (!c.isLineChart || c.limits == nullptr) return 0;
    StatementNode* s = c.statement;
    ProcedureState* st = c.state;
    const CategoryCalls& calls = *c.calls;
    const CategoryCells& cells = calls.cells;
    // Ordinary roles go through the procedure's own processVariable, so both procedures can share
    // this section.
    auto role = [&](std::string_view text, int32_t variable, const char* keyword) {
        return calls.processVariable(c.stream, text.data(), static_cast<int32_t>(text.size()), variable, st, keyword);
    };

    // The length of catResponseVars becomes the index in the summary column's name, so an entry
    // added before this call changes the name. With two entries the mean of Height is
    // _Mean2_Height_, which has to match the column the line itself uses.
    const int32_t request = kx::elementCount(st->catResponseVars);
    const int32_t category = variableOf(s, cells.x);
    const int32_t response = variableOf(s, cells.y);
    const int32_t statCode = given(s, cells.stat) ? codeOf(s, cells.stat) : 1;

    put(c.stream, " Scatterplot");
    // In a horizontal chart the category goes on Y and the response on X. The keyword HLIMIT is
    // what makes writeCategoryResponse choose X; it is padded with blanks to 32 characters and
    // ended with a zero byte. If the kind is recorded, catPlotKindOf files it under kCatPlotOther.
    if (c.isHorizontal) {
        char hlimit[33];
        std::string padded = "HLIMIT";
        padded.resize(32, ' ');
        padded.copy(hlimit, 32);
        hlimit[32] = '\0';
        if (int32_t rc = role(" Y=", category, calls.limitScatterCategoryUnderHLimit ? hlimit : c.keyword); rc != 0)
            return rc;
        if (int32_t rc = writeCategoryResponse(calls, c.stream, response, st, hlimit, statCode, request, calls.limitScatterRecordsKind); rc != 0)
            return rc;
    } else {
        if (int32_t rc = role(" X=", category, c.keyword); rc != 0) return rc;
        if (int32_t rc = writeCategoryResponse(calls, c.stream, response, st, c.keyword, statCode, request, calls.limitScatterRecordsKind);
            rc != 0)
            return rc;
    }
    // Markers of size 0 leave just the error bars of the scatter visible on top of the line.
    put(c.stream, " / markerattrs=(size=0)");

    if (const int32_t group = variableOf(s, cells.group); group != 0 && st->groupVarNum != 0) {
        // Attribute references are kept under the upper-case group name. A discrete attribute
        // reference is preferred, and a group attribute variable is the second choice.
        const TextHandle key = textHandle(upperCase(handleText(st->groupVarName)));
        TextHandle reference = kx::mapGetHandle(st->discreteAttrRefs, key);
        if (reference == nullptr) reference = kx::mapGetHandle(st->groupAttrVars, key);
        if (reference != nullptr) {
            put(c.stream, " Group=");
            put(c.stream, handleText(reference));
            // The reference stands in the text in place of the variable's name, but the variable
            // still has to reach the data, so it is passed on with a blank role.
            if (int32_t rc = role(" ", group, nullptr); rc != 0) return rc;
        } else if (int32_t rc = role(" Group=", group, nullptr); rc != 0) {
            return rc;
        }
    }
    // The display is taken from the state rather than from the statement, so the limits are
    // grouped the way writeGroupLayout last recorded it. A value outside 1 to 3 writes nothing.
    if (st->groupDisplay >= 1 && st->groupDisplay <= 3) {
        put(c.stream, " groupdisplay=");
        put(c.stream, wordOf(st->groupDisplay, {"stack", "cluster", "overlay"}, ""));
    }
    // When categories are ordered by response, the group order option is not written, here or in
    // writeGroupLayout.
    if (given(s, cells.groupOrder) && st->catOrder < kCatOrderRespAsc) {
        const int32_t order = codeOf(s, cells.groupOrder);
        put(c.stream, " grouporder=");
        put(c.stream, wordOf(order, {"data", "ascending", "descending", "reversedata"}, "data"));
        st->groupOrder = order;
    }
    if (given(s, cells.clusterWidth)) {
        put(c.stream, " clusterwidth=");
        putNumber(c.stream, numberOf(s, cells.clusterWidth));
    }
    if (stateFlag(st, cells.flagNoLimitCaps)) put(c.stream, " ErrorBarCapShape=none");

    // The last position in catLimits names the columns below, so the request must still be the
    // last entry. An entry added after writeCategoryStatistics would lead to names other than
    // those of c.limitsPosition.
    const int32_t n = kx::elementCount(st->catLimits);
    const AttrMembers limitMembers = {{AttrKind::Color, cells.limitColor},
                                      {AttrKind::Pattern, cells.limitPattern},
                                      {AttrKind::Thickness, cells.limitThickness, cells.limitThicknessUnit}};
    // The colour of the error bars comes from the first source that applies: the limit attributes,
    // then the line's colour or style element, then the style element of automatic cycling. If
    // none applies, the template's default stands.
    if (attrGroupGiven(s, cells.limitAttrs, limitMembers)) {
        if (int32_t rc = writeAttrGroup(s, c.stream, " ErrorBarAttrs=", cells.limitAttrs, limitMembers, ")"); rc != 0)
            return rc;
    } else if (c.elementClass >= 2 && (given(s, cells.lineColor) || given(s, cells.lineAttrs))) {
        put(c.stream, " ErrorBarAttrs=(color=");
        if (given(s, cells.lineColor)) {
            const std::string_view text = textOf(s, cells.lineColor);
            char colour[kColourTextLength];
            // process_color fills a field of fixed size, and the whole of it is written to the
            // stream.
            process_color(text.data(), static_cast<int32_t>(text.size()), colour);
            put(c.stream, std::string_view(colour, kColourTextLength));
            put(c.stream, ")");
        } else {
            // A style element name: the grammar takes it as a name token.
            put(c.stream, textOf(s, cells.lineAttrs));
            put(c.stream, ":contrastcolor)");
        }
    } else if (c.cycledLineStyle && st->autoCycleCode == 6 && st->groupVarNum == 0) {
        put(c.stream, " errorBarAttrs=(color=");
        char buffer[64];
        // The style element follows the cycled line: style index 2 with an offset of 1 gives
        // GraphData3:contrastcolor. The length is clamped to the buffer before use.
        const int32_t length = xpsstr(buffer, 64, "GraphData%d:contrastcolor)", st->styleIndex + calls.cycledStyleOffset);
        put(c.stream, std::string_view(buffer, static_cast<size_t>(std::clamp(length, 0, 64))));
    }

    const std::string_view upperRole = c.isHorizontal ? " XErrorUpper=" : " YErrorUpper=";
    const std::string_view lowerRole = c.isHorizontal ? " XErrorLower=" : " YErrorLower=";
    // The side is read from the recorded request, so the roles match the choice made in
    // writeCategoryStatistics.
    if (c.limits->side != kLimitsLower) {
        put(c.stream, upperRole);
        put(c.stream, limitColumnName(true, n));
    }
    if (c.limits->side != kLimitsUpper) {
        put(c.stream, lowerRole);
        put(c.stream, limitColumnName(false, n));
    }
    if (flagOn(st, calls.x2AxisFlag)) put(c.stream, " xaxis=x2");
    if (flagOn(st, calls.y2AxisFlag)) put(c.stream, " yaxis=y2");
    if (given(s, cells.transparency)) {
        put(c.stream, " DataTransparency=");
        putNumber(c.stream, numberOf(s, cells.transparency));
    }
    if (given(s, cells.discreteOffset)) {
        put(c.stream, " discreteOffset=");
        putNumber(c.stream, numberOf(s, cells.discreteOffset));
    }
    if (given(s, cells.capScale)) {
        put(c.stream, " errorBarCapScale=");
        putNumber(c.stream, numberOf(s, cells.capScale));
    }
    // The scatter is a statement of its own, so the semicolon is written here and not left to the
    // caller.
    put(c.stream, ";");
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Colour statistic and colour response
// ---------------------------------------------------------------------------------------------

namespace {

// Template word and message word of a colour statistic.
struct ColourStat {
    std::string_view templateWord;
    std::string_view messageWord;
};

// The template word for the median and for unknown codes is supplied by the procedure. Their
// message words differ: 15 is reported as MEDIAN, an unknown code as SUM.
ColourStat colourStat(int32_t code, std::string_view otherWord) {
    switch (code) {
        case 11: return {"sum", "SUM"};
        case 12: return {"mean", "MEAN"};
        case 13: return {"freq", "FREQ"};
        case 14: return {"pct", "PCT"};
        case 15: return {otherWord, "MEDIAN"};
        default: return {otherWord, "SUM"};
    }
}

MessageRef colourCaption(const CategoryMessages& m, int32_t code) {
    // Codes 11 to 15 are shifted to indexes 0 to 4, so 13 takes colourCaptions[2]. Other codes
    // take the general caption.
    return code >= 11 && code <= 15 ? m.colourCaptions[code - 11] : m.otherColourCaption;
}

}  // namespace

// The work has two steps: settle the statistic in c.colorStatCode, then write the column or
// reference and set the names for the legends. The code decides which branch of the second step
// runs, and 0 means no statistic. A variable that is unknown or character gives 1, and a failed
// role writer gives its own code.
int32_t writeColourResponse(CategorySection& c) {
    StatementNode* s = c.statement;
    ProcedureState* st = c.state;
    const CategoryCells& cells = c.calls->cells;
    const CategoryMessages& m = c.calls->messages;
    const int32_t colourVar = variableOf(s, cells.colorResponse);
    const bool hasResponse = colourVar != 0;

    // The colour statistic.
    if (given(s, cells.colorStatBar)) {
        const int32_t code = codeOf(s, cells.colorStatBar);
        c.colorStatCode = code;
        // Without a colour variable there is nothing to sum or average, so only the frequency, 13,
        // and the percent, 14, can stand. Another code is reported and reset to 0, which also
        // keeps it out of the lists below.
        if (!hasResponse && code != 13 && code != 14) {
            logText(m.colourStatNeedsVariable, colourStat(code, c.calls->otherColourStatWord).messageWord);
            c.colorStatCode = 0;
        }
        if (c.colorStatCode != 0) {
            kx::listAddInt(st->catStatCodes, code);
            // The null limits entry is added here only when there is no variable. With one, the
            // colour response step below adds it, and a second entry would put the lists out of
            // step.
            if (!hasResponse) kx::listAddAddress(st->catLimits, nullptr);
            kx::listAddInt(st->catLabelFlags, 0);
        }
    } else if (given(s, cells.colorStatHeatMap)) {
        const int32_t code = codeOf(s, cells.colorStatHeatMap);
        const ColourStat stat = colourStat(code, c.calls->otherColourStatWord);
        put(c.stream, " colorstat=");
        put(c.stream, stat.templateWord);
        st->hasHeatMap = code == 13 ? 1 : 0;
        c.colorStatCode = code;
        // A basic bar coloured by count or percent takes its colours from the bars' own
        // frequencies. A colour variable has no part in that, so it is dropped with a message, and
        // colorByFrequency keeps the step below from writing it.
        if (c.isBasicBar && (code == 13 || code == 14)) {
            put(c.stream, " colorByFreq=true");
            c.colorByFrequency = true;
            if (hasResponse) {
                // Nine characters are read from the keyword whatever its text, so it must be a
                // padded field at least that long.
                const std::string keyword(c.keyword, 9);
                xpmlog(m.colourByFrequencyDrops.set, m.colourByFrequencyDrops.number,
                       static_cast<int32_t>(stat.messageWord.size()), stat.messageWord.data(),
                       static_cast<int32_t>(keyword.size()), keyword.data());
            }
        } else if (c.isHeatMap && !hasResponse && code != 13 && code != 14) {
            logText(m.colourStatNeedsVariable, stat.messageWord);
            c.colorStatCode = 0;
        }
    } else if (c.isSummarisedCategory && hasResponse) {
        // A colour variable without a statistic is summed, code 11. Its limits entry follows in
        // the colour response step.
        kx::listAddInt(st->catStatCodes, 11);
        kx::listAddInt(st->catLabelFlags, 0);
        c.colorStatCode = 11;
    } else {
        c.colorStatCode = 0;
        if (c.isHeatMap && hasResponse) {
            put(c.stream, " colorstat=sum");
            st->hasHeatMap = 0;
        }
    }

    // The colour response.
    if (hasResponse && !c.colorByFrequency) {
        if (c.isHeatMap && c.calls->colourResponseClearsHeatMapCount) st->hasHeatMap = 0;
        VariableInfo* info = describeVariable(st, colourVar);
        if (info == nullptr) return 1;
        if (info->type == kVarCharacter) {
            logCharacterInNumericRole(m.characterColourResponse.set, m.characterColourResponse.number, info,
                                      " COLORRESPONSE=");
            return 1;
        }
        const std::string name(variableName(info));
        if (c.isSummarisedCategory) {
            // The variable has to be added before the count is taken, because its own position is
            // the index of its summary column. If the chart's response was first, the colour
            // variable is second and a sum of Sales becomes _Sum2_Sales_.
            kx::listAddInt(st->catResponseVars, colourVar);
            const int32_t requestIndex = kx::elementCount(st->catResponseVars);
            processCatColorRespVariable(c.stream, colourVar, st, c.keyword, c.colorStatCode, requestIndex, c.rangeAttrIdText);
            // The colour column lies on no response axis and has no limits, but it takes a 0 and a
            // null entry so that its position is the same in all the per-request lists.
            kx::listAddInt(st->catResponseAxis, 0);
            kx::listAddAddress(st->catLimits, nullptr);
        } else {
            const std::string upper = upperCase(name);
            const std::string reference = rangeReference(st, c.rangeAttrIdText, upper, name);
            auto role = [&](std::string_view text) {
                return c.calls->processVariable(c.stream, text.data(), static_cast<int32_t>(text.size()), colourVar, st,
                                                nullptr);
            };
            // An empty reference means that the variable is written by name, under the role that
            // fits the statement.
            if (reference.empty()) {
                if (int32_t rc = role(c.isScatter ? " MarkerColorGradient=" : " ColorResponse="); rc != 0) return rc;
            } else {
                // The blank role brings the variable into the data without writing its name, since
                // the reference takes its place in the text.
                if (int32_t rc = role(" "); rc != 0) return rc;
                put(c.stream, " colorResponse=");
                put(c.stream, reference);
                kx::mapAddHandles(st->rangeAttrRefs, textHandle(upper), textHandle(reference));
            }
        }
        // Names of the colour response for the legends.
        info = describeVariable(st, colourVar);
        if (info != nullptr) {
            // With the statistic's label wanted, a summarised chart uses one title made of label
            // and caption, and the separate label is cleared. Otherwise the variable's name and
            // label are kept apart, with a null label when it has none.
            if (!c.isSummarisedCategory || stateFlag(st, cells.flagNoStatLabel)) {
                st->colorResponseName = textHandle(variableName(info));
                st->colorResponseLabel = variableLabel(info).empty() ? nullptr : textHandle(variableLabel(info));
            } else {
                const std::string_view label = variableLabel(info).empty() ? variableName(info) : variableLabel(info);
                const MessageRef caption = colourCaption(m, c.colorStatCode);
                const std::string title =
                    std::string(label) + " (" + catalogueText(caption.set, caption.number, 10) + ")";
                st->colorResponseName = textHandle(title);
                st->colorResponseLabel = nullptr;
            }
        }
        c.colourResponseDone = true;
    } else if (c.colorStatCode != 0) {
        // A colour by count or percent has no variable of its own. A summarised chart names the
        // column; a bar with colorByFrequency does not, as its colorByFreq option is already
        // written.
        const bool writeColumn = !c.colorByFrequency && c.isSummarisedCategory;
        // Code 14 takes the percent caption and every other code that gets here takes that of the
        // frequency, in line with the column chosen below.
        const MessageRef caption = colourCaption(m, c.colorStatCode == 14 ? 14 : 13);
        if (writeColumn) put(c.stream, c.colorStatCode == 14 ? " ColorResponse=_PERCENT_" : " ColorResponse=_FREQUENCY_");
        st->colorResponseName = textHandle(catalogueText(caption.set, caption.number, 256));
        if (c.isSummarisedCategory) {
            // The colour column's position in every per-request list (a basic bar coloured by
            // frequency has no summary column).
            kx::listAddInt(st->catResponseVars, 0);
            kx::listAddInt(st->catResponseAxis, 0);
            if (st->catPlotKinds == nullptr) st->catPlotKinds = kx::createList(kx::rootOf(c.stream));
            kx::listAddInt(st->catPlotKinds, catPlotKindOf(c.keyword));
        }
        st->colorResponseLabel = nullptr;
        c.colourResponseDone = true;
    } else if (c.isHeatMap) {
        // A heat map with neither variable nor statistic is coloured by count, so the legends get
        // the frequency caption, code 13.
        const MessageRef caption = colourCaption(m, 13);
        st->colorResponseName = textHandle(catalogueText(caption.set, caption.number, 256));
        st->colorResponseLabel = nullptr;
        c.colourResponseDone = true;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Bubble sizes, group display, baseline, group order, cluster width and data skin
// ---------------------------------------------------------------------------------------------

void writeGroupLayout(CategorySection& c) {
    StatementNode* s = c.statement;
    ProcedureState* st = c.state;
    const CategoryCells& cells = c.calls->cells;
    auto putOption = [&](std::string_view option, int cell) {
        put(c.stream, option);
        putNumber(c.stream, numberOf(s, cell));
    };

    if (stateFlag(st, cells.flagProportional)) put(c.stream, " relativeScaleType=Proportional");
    if (given(s, cells.bubbleRadiusMin)) {
        putOption(" bubbleradiusmin=", cells.bubbleRadiusMin);
        // The unit is added straight after its number, so it is looked at only when the radius
        // itself was given.
        if (given(s, cells.bubbleRadiusMinUnit)) put(c.stream, unitText(codeOf(s, cells.bubbleRadiusMinUnit)));
    }
    if (given(s, cells.bubbleRadiusMax)) {
        putOption(" bubbleradiusmax=", cells.bubbleRadiusMax);
        if (given(s, cells.bubbleRadiusMaxUnit)) put(c.stream, unitText(codeOf(s, cells.bubbleRadiusMaxUnit)));
    }

    // These are bars drawn from values summarised beforehand. When they are grouped and stacked,
    // the state is told through stackedBarParm.
    const bool parmBars = c.isPreSummarised && !c.isBasicBar;
    if (given(s, cells.groupDisplay)) {
        const int32_t display = codeOf(s, cells.groupDisplay);
        put(c.stream, " groupdisplay=");
        put(c.stream, wordOf(display, {"stack", "cluster", "overlay"}, "cluster"));
        // The display is stored before the baseline is handled, because the baseline rule below
        // reads it from the state. writeLimitScatter uses the stored value too.
        st->groupDisplay = display;
        if (parmBars && c.groupGiven && display == kGroupDisplayStack) st->stackedBarParm = 1;
    } else if (c.isBoxPlot && c.groupGiven) {
        put(c.stream, " groupdisplay=cluster");
    } else if (c.isBarChart && st->groupVarNum != 0 && given(s, cells.group)) {
        // A grouped bar chart without the option counts as stacked. That is recorded in the state,
        // but no option is written, so the template's own default applies.
        st->groupDisplay = kGroupDisplayStack;
        if (parmBars && c.groupGiven) st->stackedBarParm = 1;
    }

    if (given(s, cells.baseline)) {
        const double baseline = numberOf(s, cells.baseline);
        putOption(" BaselineIntercept=", cells.baseline);
        // The state keeps the smallest baseline of the charts that are not stacked and use the
        // primary response axis. The first one is taken as it is; after that 10, 5 and 8 leave 5.
        // Without baselineSet a first baseline of 10 would be compared with a value no chart had
        // given.
        if (st->groupDisplay != kGroupDisplayStack && !c.onSecondaryResponseAxis) {
            if (st->baselineSet == 0) {
                st->baseline = baseline;
                st->baselineSet = 1;
            } else if (baseline < st->baseline) {
                st->baseline = baseline;
            }
        }
    }
    if (given(s, cells.displayBaseline)) {
        put(c.stream, " displayBaseline=");
        put(c.stream, wordOf(codeOf(s, cells.displayBaseline), {"auto", "on", "off"}, "auto"));
    }

    if (given(s, cells.groupOrder) && st->catOrder < kCatOrderRespAsc) {
        const int32_t order = codeOf(s, cells.groupOrder);
        put(c.stream, " grouporder=");
        put(c.stream, wordOf(order, {"data", "ascending", "descending", "reversedata"}, "data"));
        st->groupOrder = order;
    } else if (st->dataSetInfo159 != 0 && c.isSummarisedCategory && c.groupGiven && st->catOrder >= kCatOrderRespAsc) {
        // This applies when no group order was written and the categories are ordered by response.
        // The groups then follow the order of the prepared data, and the state records it as data
        // order.
        put(c.stream, " grouporder=_InternalData");
        st->groupOrder = kGroupOrderData;
    }

    if (given(s, cells.clusterWidth)) putOption(" clusterwidth=", cells.clusterWidth);
    if (given(s, cells.dataSkin)) {
        put(c.stream, " dataskin=");
        // A code outside the list falls back to none, so the option has a valid word in any case.
        put(c.stream, wordOf(codeOf(s, cells.dataSkin), {"none", "pressed", "sheen", "crisp", "gloss", "matte"}, "none"));
    }
}

void writeFillTypeAndEndColour(CategorySection& c) {
    const StatementNode* s = c.statement;
    const CategoryCells& cells = c.calls->cells;
    if (given(s, cells.fillType)) {
        put(c.stream, " filltype=");
        put(c.stream, wordOf(codeOf(s, cells.fillType), {"solid", "gradient", "alphagradient"}, "solid"));
    }
    // The end colour does not depend on the fill type: it is written when given, even if the type
    // is solid or was not given.
    if (given(s, cells.fillEndColor)) {
        const std::string_view text = textOf(s, cells.fillEndColor);
        char colour[kColourTextLength];
        process_color(text.data(), static_cast<int32_t>(text.size()), colour);
        put(c.stream, " fillEndColor=");
        put(c.stream, std::string_view(colour, kColourTextLength));
    }
}

}  // namespace zor
