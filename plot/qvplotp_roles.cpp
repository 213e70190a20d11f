// Variable roles of the plot statements: the role writer every QVPLOT translator uses (the shared
// one with QVPLOT's table), the two main roles of a plot statement with the category bookkeeping
// of the category charts, and the per-kind role options.
#include "common/shared_statements.h"
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

using namespace zor;


// ---------------------------------------------------------------------------------------------
// Role writer
// ---------------------------------------------------------------------------------------------

namespace {

// Both lists hold the same six keywords but fill separate members of the role table, so one can
// change without the other.
constexpr std::string_view kNumericResponseKeywords[] = {"VBOX", "HBOX", "VBAR", "HBAR", "VLINE", "HLINE"};
constexpr std::string_view kReportedKeywords[] = {"VBOX", "HBOX", "VBAR", "HBAR", "VLINE", "HLINE"};

// The entries are matched to the members of zor::VariableRoleTable by position, so they must keep
// that type's member order. The two {} hold the places of members that stay empty here; dropping
// one would shift every later flag into the wrong member.
const zor::VariableRoleTable kRoleTable{
    {854, 6}, kNumericResponseKeywords, kReportedKeywords, {}, {}, pflag::X2AXIS, pflag::Y2AXIS, pflag::DISCRETEX,
    pflag::DISCRETEY, kAxisTypeLinear,
};

}  // namespace

// The callers here treat 0 as success and pass any other code straight up, which ends the
// translation of the statement. The length travels with the text, so roleText needs no terminating
// null, but a literal length must match its text: " Block=" is 7 characters, " Response=" is 10.
int32_t processVariable(KxObject* stream, const char* roleText, int32_t roleLength, int32_t variable,
                        ProcedureState* state, const char* keyword) {
    return zor::writeVariableRole(kRoleTable, stream, std::string_view(roleText, static_cast<size_t>(roleLength)), variable,
                                  state, keyword);
}

// Passes processVariable and the axis flags to the shared statement code, so that roles written
// from there follow the same table as the roles written in this namespace.
const ProcedureCalls kQvplotCalls{&processVariable, pflag::X2AXIS, pflag::Y2AXIS, ZOR_SHARED_CELLS(cells)};

// ---------------------------------------------------------------------------------------------
// Role variables of plot statements
// ---------------------------------------------------------------------------------------------

namespace {

// A numeric category variable without a format is given BEST6 for the rest of the run.
void defaultCategoryFormat(PlotWork& w, VariableInfo* info) { zor::defaultCategoryFormat(w.stream, info, 854, 45); }

// Returns a reference, so a caller can test the type and set it in place. The category lies on Y
// for a horizontal chart and on X otherwise, and the secondary flag of that axis picks the field:
// a horizontal chart with Y2AXIS set gives axisTypeY2.
int32_t& categoryAxisType(PlotWork& w) {
    ProcedureState* st = w.state;
    if (w.kind.isHorizontal) return flag(st, pflag::Y2AXIS) ? st->axisTypeY2 : st->axisTypeY;
    return flag(st, pflag::X2AXIS) ? st->axisTypeX2 : st->axisTypeX;
}

// The response lies on the axis the category does not use, so the flag tested is the opposite of
// the one in categoryAxisType: X2AXIS for a horizontal chart, Y2AXIS for a vertical one.
int32_t responseAxis(PlotWork& w) {
    const int secondaryFlag = w.kind.isHorizontal ? pflag::X2AXIS : pflag::Y2AXIS;
    return flag(w.state, secondaryFlag) ? kResponseAxisSecondary : kResponseAxisPrimary;
}

// Makes the variable the category shared by the statements that follow. Callers must first compare
// it with catVarNum, because this overwrites the earlier category without a check.
void takeCategory(PlotWork& w, VariableInfo* info, int32_t variable) {
    w.state->catVarNum = variable;
    w.state->catVarName = textHandle(nameOf(info));
    w.state->primaryXType = info->type;
    defaultCategoryFormat(w, info);
}

// Writes the X role and keeps the state later statements depend on. Without a variable, a number
// is written as a constant X= and an empty cell writes nothing; both return 0 before any category
// bookkeeping.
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
        // For box, bar, summarised and waterfall charts the type is recorded whatever it is. For
        // the other kinds only a character variable is recorded, so a numeric X of a primary
        // scatter leaves primaryXType as it was.
        if (VariableInfo* info = variableInfo(st, variable))
            if (k.isBoxPlot || k.isBarChart || k.isSummarisedCategory || k.isWaterfall || info->type == kVarCharacter)
                st->primaryXType = info->type;
    }
    // A dot chart puts its category on the Y axis, so the variable of the X cell is written there
    // as Y=. The leading blank separates the role from the text already in the stream.
    const std::string_view role = k.isDotChart ? " Y=" : k.isWaterfall ? " Category=" : " X=";
    if (int32_t rc = processVariable(w.stream, role.data(), static_cast<int32_t>(role.size()), variable, st, w.keyword); rc != 0)
        return rc;

    // While laterScatterSeen is 0 the variable goes to the state, which outlives this statement;
    // once it is set, the variable stays in w. writeKindRoles compares the two.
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
        // A box plot makes the axis discrete only where no type is set yet, so a positive type set
        // earlier stays. The summarised and pre-summarised branches below overwrite the type in
        // any case.
        int32_t& type = categoryAxisType(w);
        if (type <= 0) type = kAxisTypeDiscrete;
        // Zero means that no category has been taken yet. Repeating the same variable passes, but
        // if an earlier statement took variable 3 and this one names 5, the message is logged and
        // the translation fails.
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
        // Pre-summarised charts keep their category in catVarNumParm and are not compared with
        // catVarNum, so they may differ in category. The category joins barParmCatVars here and
        // writeYRole adds the response after it: category 2 with response 5, then category 2
        // without a response, gives 2, 5, 2, 0.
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
    // The fallback when no attribute map can be used: the block variable is written as an ordinary
    // role, and the result of that write becomes the result of the method.
    auto plain = [&] { return processVariable(w.stream, " Block=", 7, variable, st, w.keyword); };
    if (w.attrIdText.empty()) return plain();
    // An ATTRID= that names no known map is logged but does not fail the statement; the plot is
    // written without the map.
    if (!mapContains(st->discreteAttrIds, textHandle(w.attrIdText))) {
        logText(854, 80, w.attrIdText);
        return plain();
    }
    // The upper-case copy is the key of the reference map, so spellings of one variable that
    // differ in case share an entry. The name itself stays as it was for the message below.
    std::string upper = name;
    wzstrup(upper.data(), static_cast<int32_t>(upper.size()));
    const std::string reference = attributeMapKey(st, w.attrIdText, upper);
    const TextHandle key = textHandle(upper);
    const TextHandle referenceHandle = textHandle(reference);
    // A variable keeps the first map reference recorded for it. A later statement that gives the
    // same reference goes on, while one that gives another is logged and falls back to the plain
    // role.
    if (TextHandle recorded = mapGetHandle(st->discreteAttrRefs, key); recorded != nullptr && !sameText(recorded, referenceHandle)) {
        logText(854, 81, name);
        return plain();
    }
    // The variable goes through the role writer with a blank instead of a role name, because
    // Block= must name the map reference and not the variable. The reference is recorded last, so
    // a failed write leaves no entry behind.
    if (int32_t rc = processVariable(w.stream, " ", 1, variable, st, nullptr); rc != 0) return rc;
    put(w.stream, " Block=");
    put(w.stream, reference);
    mapAddHandles(st->discreteAttrRefs, key, referenceHandle);
    return 0;
}

// A summarised category chart without RESPONSE=: its response is the frequency or percent column.
void writeFrequencyResponse(PlotWork& w) {
    // The two flags are copied out of the local section after writeCountColumn has run; copied
    // earlier, they would miss what that call decides.
    zor::CategorySection c = categoryOf(w);
    w.responseLabel = zor::writeCountColumn(c);
    w.frequencyResponse = c.frequencyResponse;
    w.percentResponse = c.percentResponse;
}

// Writes the response and keeps the lists that the category charts share. It must follow
// writeXRole, since barParmCatVars expects the category before its response.
int32_t writeYRole(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    const int32_t variable = cellVariable(s, pcell::Y);
    if (variable == 0) {
        // The frequency or percent column stands in only when Y is absent altogether; a constant
        // Y= is written only for kinds that do not summarise.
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
    // A character Y also marks the primary type as character, overriding a type that writeXRole
    // may have set from X.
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

    // Without STAT= code 1 is used, both for the response column and for its label further down.
    const int32_t stat = given(s, pcell::STAT) ? cellCode(s, pcell::STAT) : 1;
    if (k.isSummarisedCategory) {
        listAddInt(st->catResponseAxis, responseAxis(w));
        // The count is taken after the variable was appended above, so it includes this response
        // and serves as its index.
        w.responseIndex = elementCount(st->catResponseVars);
        // With CATEGORYORDER= given, the sort column left by an earlier chart is cleared first, so
        // processCatRespVariable starts without one.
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

    // Set only when Y is a variable. writeKindRoles reads an empty name as "no Y variable" and
    // chooses the axis of limits and high-low values by it.
    w.yVarName = std::string(nameOf(info));
    zor::CategorySection category = categoryOf(w);
    w.responseLabel = zor::responseLabel(category, info, stat);
    if (k.isSummarisedCategory && flag(st, pflag::STATLABEL)) {
        if (w.isPrimary) {
            // The length is counted in bytes of the label. The response of a horizontal chart lies
            // on X, so its length goes to maxLabelLenX.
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

// Must run before writeKindRoles, which relies on the Y name and the scatter variables stored
// here. If X fails, Y is not attempted.
int32_t writeRoleVariables(PlotWork& w) {
    if (int32_t rc = writeXRole(w); rc != 0) return rc;
    return writeYRole(w);
}

// ---------------------------------------------------------------------------------------------
// Per-kind role options
// ---------------------------------------------------------------------------------------------

namespace {

// Passes no statement keyword to the role writer, unlike the X and Y roles, which hand over
// w.keyword.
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

// Writes the remaining options after the main roles. Most cells are handled alike: a variable
// becomes a role, a number becomes constant text, and an empty cell writes nothing unless the kind
// needs a default. The first role that fails ends the method.
int32_t writeKindRoles(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    const bool slopeKind = k.isLineParm || k.isEllipseParm;

    // SLOPE= or BAND's UPPER= (one option cell).
    if (!given(s, pcell::SLOPE)) {
        if (k.isEllipseParm) put(w.stream, " slope=0");
    } else if (int32_t variable = cellVariable(s, pcell::SLOPE); variable != 0) {
        // Without a Y variable the band runs along X, so its limits are Y values and the role is
        // YLU; with one, the limits are X values and the role is XLU. LOWER= below follows the
        // same rule.
        const std::string_view roleText = slopeKind ? " slope=" : (w.yVarName.empty() ? "YLU" : "XLU");
        if (int32_t rc = role(w, roleText, variable); rc != 0) return rc;
    } else if (cellIsNumber(s, pcell::SLOPE)) {
        const double value = cellNumber(s, pcell::SLOPE);
        // A missing value does not go through formatNumber: an ellipse gets slope 0, a line or a
        // band limit gets a period.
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
        // Stored only once the ID role has been written, so a failed role leaves no polygon
        // variable behind.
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
        // The test for 0 keeps a later statement without an X variable from matching a first one
        // that has none either. X 3 and Y 4 in both statements sets the mode to -1, while Y 5 in
        // the later one leaves it alone; a mode of at least kSubpixelRequested is kept in both
        // cases.
        if (w.laterScatterX != 0 && w.laterScatterX == st->firstScatterXVar && w.laterScatterY == st->firstScatterYVar &&
            st->subpixelMode < kSubpixelRequested)
            st->subpixelMode = -1;
        // Cleared whether or not the variables matched, so one pair is compared only once.
        st->laterScatterSeen = 0;
        st->firstScatterXVar = 0;
        st->firstScatterYVar = 0;
    }

    if (int32_t variable = cellVariable(s, pcell::TEXT); variable != 0)
        if (int32_t rc = role(w, " text=", variable); rc != 0) return rc;
    return 0;
}

}  // namespace qvplot
