// The AxisTable statement of an axis-table statement (see axis_table_writer.h).
#include "common/axis_table_writer.h"

#include <string>
#include <string_view>
#include <utility>

#include "common/kx_calls.h"
#include "common/plot_sections.h"
#include "common/template_text.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"

namespace zor {

namespace {

// Appends the text of one AxisTable statement to an output stream, reading the options from the
// cells of a parsed statement node and the settings from the procedure state. The value role comes
// first, then the X and Y roles, then a slash and the options, and a role that fails ends the
// statement at that point. In a summarised category chart the value role also records its
// statistic in the parallel cat lists of the state, and variables read without a statistic are
// collected in axisTableVars. Attribute map references and statistic label flags stay in the state
// too, so one call affects the next. The inner margin is opened by a separate call.
constexpr int32_t kStatSum = 11, kStatMean = 12, kStatFreq = 13, kStatPct = 14;

std::string_view alignWord(int32_t code) { return code == 1 ? "Left" : code == 2 ? "Right" : code == 3 ? "Center" : ""; }

// Cell 0 marks an option the grammar lacks, so it counts as not given and the node is not asked
// about it.
bool has(const StatementNode* s, int cell) { return cell != 0 && given(s, cell); }

// Works on a copy of the name, because wzstrup changes the characters in place. A variable that
// cannot be described gives an empty name.
std::string upperName(ProcedureState* st, int32_t variable) {
    VariableInfo* info = describeVariable(st, variable);
    std::string name = info ? std::string(variableName(info)) : std::string();
    if (!name.empty()) wzstrup(name.data(), static_cast<int32_t>(name.size()));
    return name;
}

// Whether a group variable takes its reference under the attribute map of `id` (messages
// 854/80 and 854/81 when it cannot); the reference, written bare, comes back in key.
bool mapped(const AxisTable& t, std::string_view id, const std::string& name, std::string* key) {
    // An empty id means that no map applies, which is not an error, so no message is issued.
    if (id.empty()) return false;
    if (!kx::mapContains(t.st->discreteAttrIds, textHandle(id))) {
        xpmlog(kSharedMessageSet, 80, static_cast<int32_t>(id.size()), id.data());
        return false;
    }
    *key = attributeMapKey(t.st, id, name);
    // A variable name can have one reference at a time. If the name is already recorded with
    // another key, the new map is refused; the same key again is accepted.
    TextHandle recorded = kx::mapGetHandle(t.st->discreteAttrRefs, textHandle(name));
    if (recorded != nullptr && handleText(recorded) != *key) {
        xpmlog(kSharedMessageSet, 81, static_cast<int32_t>(name.size()), name.data());
        return false;
    }
    // The key is written without quoting, so one that is not a plain name is refused here, without
    // a message. Callers use key only after a true result.
    return isPlainName(*key);
}

// Adapts a string view to the pointer and length the procedure's own role writer takes, and hands
// back its return code. Option roles pass a null keyword; the value, X and Y roles pass the
// statement's keyword.
int32_t role(const AxisTableProcedure& p, KxObject* out, std::string_view text, int32_t variable, ProcedureState* st,
             const char* keyword) {
    return p.processVariable(out, text.data(), static_cast<int32_t>(text.size()), variable, st, keyword);
}

// Options of one AxisTable after " /". Returns nonzero when a variable role failed.
// A variable that a table in a summarised category chart reads without a statistic (a character
// value, a colour or text group) is carried into the summary data, which the table reads.
void carryIntoSummary(const AxisTable& t, KxObject* out, int32_t variable) {
    if (!t.categoryChart) return;
    // The list is created at first use, under the root of the output object. Nothing here filters
    // duplicates, so a variable used both as value and as colour group is added twice.
    if (t.st->axisTableVars == nullptr) t.st->axisTableVars = kx::createList(kx::rootOf(out));
    kx::listAddInt(t.st->axisTableVars, variable);
}

// Text already written stays in the stream when a role fails, so the caller must give up the
// statement on a nonzero return.
int32_t writeOptions(const AxisTableProcedure& p, const AxisTable& t, KxObject* out, int32_t valueVariable) {
    const AxisTableCells& c = p.cells;
    const AxisTableFlags& f = p.flags;
    StatementNode* s = t.s;
    ProcedureState* st = t.st;
    if (has(s, c.classDisplay))
        put(out, stmt::cellCode(s, c.classDisplay) == 2 ? " classdisplay=cluster" : " classdisplay=stack");
    if (stateFlag(st, f.noMissingChar)) put(out, " showMissing=false");
    if (stateFlag(st, f.noMissingClass)) put(out, " includeMissingClass=false");
    if (stateFlag(st, f.dropOnMissing)) put(out, " droponmissing=true");
    if (has(s, c.title)) stmt::putQuotedAfter(out, " HeaderLabel=", stmt::cellText(s, c.title));

    // Takes the reverse setting of the very axis the table runs along: X or Y, primary or
    // secondary.
    const int32_t reversed =
        t.xTable ? (t.secondary ? st->reverseX2 : st->reverseX) : (t.secondary ? st->reverseY2 : st->reverseY);
    bool low;
    if (has(s, c.labelPos)) {
        const int32_t position = stmt::cellCode(s, c.labelPos);
        low = position == kAxisTableBottom || position == kAxisTableLeft;
    } else {
        // Without LABELPOS= the label goes to the min end, except for a row-side table of a
        // procedure that sets rowLabelAtMax.
        low = t.xTable || !p.rowLabelAtMax;
    }
    // Min and max follow the axis values, not the page, so a reversed axis swaps them. For
    // example, a left label on a row table gives low = true, and with reverseY set it becomes
    // false and is written as labelPosition=max.
    if (reversed) low = !low;
    put(out, low ? " labelPosition=min" : " labelPosition=max");
    if (t.secondary) put(out, t.xTable ? " xaxis=x2" : " yaxis=y2");

    static constexpr std::string_view kOrders[] = {"data", "ascending", "descending", "reversedata"};
    if (!t.categoryChart) {
        if (int32_t v = stmt::cellVariable(s, c.cls); v != 0)
            if (int32_t rc = role(p, out, " Class=", v, st, nullptr); rc != 0) return rc;
        // The codes 1 to 4 index kOrders from zero, so 3 gives "descending". An option not given
        // becomes 0 and writes nothing, as does a code out of range.
        if (const int32_t o = has(s, c.classOrder) ? stmt::cellCode(s, c.classOrder) : 0; o >= 1 && o <= 4) {
            put(out, " classorder=");
            put(out, kOrders[o - 1]);
        }
    } else {
        // In a category chart the class is the chart's group variable, so a CLASS= of the table
        // itself is reported and not used.
        if (has(s, c.cls)) xpmlog(kSharedMessageSet, 97);
        if (st->groupVarNum != 0) {
            if (int32_t rc = role(p, out, " Class=", st->groupVarNum, st, nullptr); rc != 0) return rc;
            if (st->groupOrder >= 1 && st->groupOrder <= 4 && st->catOrder < 4) {
                put(out, " classorder=");
                put(out, kOrders[st->groupOrder - 1]);
            }
        }
    }
    // Category charts are left out because writeValueRole has already dealt with their statistic.
    // A character variable, or one that cannot be described, gets no stat= at all.
    if (!t.categoryChart && has(s, c.stat)) {
        VariableInfo* info = describeVariable(st, valueVariable);
        if (info != nullptr && info->type != kVarCharacter) {
            const int32_t code = stmt::cellCode(s, c.stat);
            put(out, " stat=");
            if (code == kStatMean) {
                put(out, "mean");
            } else {
                // Mean and sum are the statistics written here. Another code, such as 13 for FREQ,
                // is reported and written as sum.
                if (code != kStatSum) xpmlog(kSharedMessageSet, 101);
                put(out, "sum");
            }
        }
    }
    stmt::writeTextAttrGroup(out, s, " HeaderLabelAttrs=", c.titleAttrs, " )");
    stmt::writeTextAttrGroup(out, s, " LabelAttrs=", c.labelAttrs, " )");
    stmt::writeTextAttrGroup(out, s, " ValueAttrs=", c.valueAttrs, " )");
    const std::pair<int, std::string_view> aligns[] = {{c.valueHalign, " ValueHalign="}, {c.valueJustify, " ValueJustify="},
                                                       {c.labelHalign, " LabelHalign="}, {c.labelJustify, " LabelJustify="},
                                                       {c.titleHalign, " TitleHalign="}, {c.titleJustify, " TitleJustify="}};
    for (const auto& [cell, lead] : aligns) {
        if (!has(s, cell)) continue;
        put(out, lead);
        put(out, alignWord(stmt::cellCode(s, cell)));
    }
    if (has(s, c.name)) stmt::putQuotedAfter(out, " NAME=", stmt::cellText(s, c.name));
    if (has(s, c.indent)) {
        put(out, " Indent=");
        stmt::putSizeIn(out, s, c.indent, c.indentUnit);
    }
    if (has(s, c.indentWeight)) {
        // The weight variable is not written in a category chart; the option is reported and the
        // rest of the options go on.
        if (t.categoryChart) {
            xpmlog(kSharedMessageSet, 128);
        } else if (int32_t rc = role(p, out, " indentWeight=", stmt::cellVariable(s, c.indentWeight), st, nullptr);
                   rc != 0) {
            return rc;
        }
    }
    const int sides[][2] = {{c.padLeft, c.padLeftUnit}, {c.padRight, c.padRightUnit}, {c.padTop, c.padTopUnit},
                            {c.padBottom, c.padBottomUnit}};
    static constexpr std::string_view kSideText[] = {" left=", " right=", " top=", " bottom="};
    // A single PAD= size takes precedence over the four sides. Otherwise just the sides given are
    // listed: left and top alone give pad=( left=... top=...).
    if (has(s, c.pad)) {
        put(out, " pad=");
        stmt::putSizeIn(out, s, c.pad, c.padUnit);
    } else if (has(s, sides[0][0]) || has(s, sides[1][0]) || has(s, sides[2][0]) || has(s, sides[3][0])) {
        put(out, " pad=(");
        for (int k = 0; k < 4; ++k) {
            if (!has(s, sides[k][0])) continue;
            put(out, kSideText[k]);
            stmt::putSizeIn(out, s, sides[k][0], sides[k][1]);
        }
        put(out, ")");
    }

    const bool mapUsable = st->hasDiscreteAttrMap != 0;
    // Stays empty unless a discrete attribute map exists and ATTRID= is given; mapped then returns
    // false and the colour group is written as an ordinary role.
    const std::string_view attrId = mapUsable && has(s, c.attrId) ? stmt::cellText(s, c.attrId) : std::string_view{};
    if (int32_t group = stmt::cellVariable(s, c.colorGroup); group != 0) {
        carryIntoSummary(t, out, group);
        const std::string name = upperName(st, group);
        std::string key;
        if (!mapped(t, attrId, name, &key)) {
            if (int32_t rc = role(p, out, " colorGroup=", group, st, nullptr); rc != 0) return rc;
        } else {
            // With a map the variable still goes through the procedure's role writer, but with a
            // blank in place of the option name, since colorGroup= must name the key instead of
            // the variable.
            if (int32_t rc = role(p, out, " ", group, st, nullptr); rc != 0) return rc;
            put(out, " colorGroup=");
            put(out, key);
            // Recording the pair is what lets mapped detect a later use of the same variable with
            // a different key, including by the text group below.
            kx::mapAddHandles(st->discreteAttrRefs, textHandle(name), textHandle(key));
            kx::mapAddHandles(st->uniformClassVars, textHandle(name), st->groupVarName);
        }
    }
    if (int32_t group = stmt::cellVariable(s, c.textGroup); group != 0) {
        carryIntoSummary(t, out, group);
        // TEXTGROUPID= takes precedence, and the id of ATTRID= serves when it is absent.
        const std::string_view textId = mapUsable && has(s, c.textGroupId) ? stmt::cellText(s, c.textGroupId) : attrId;
        if (textId.empty()) {
            xpmlog(kSharedMessageSet, 109);
        } else {
            const std::string name = upperName(st, group);
            std::string key;
            // Unlike the colour group, a text group has no unmapped form: when the map cannot be
            // used, no textGroup= is written.
            if (mapped(t, textId, name, &key)) {
                if (int32_t rc = role(p, out, " ", group, st, nullptr); rc != 0) return rc;
                put(out, " textGroup=");
                put(out, key);
                kx::mapAddHandles(st->discreteAttrRefs, textHandle(name), textHandle(key));
                kx::mapAddHandles(st->uniformClassVars, textHandle(name),
                                  p.textGroupOfGroup ? st->groupVarName : textHandle(name));
            }
        }
    }

    // Chooses the parts shown. With no title, label or nolabel the result is (Label); NOLABEL
    // without a title gives (Values). A title alone gives ( Header Label Values), and a title with
    // NOLABEL gives ( Header Values).
    const bool title = has(s, c.title), label = stateFlag(st, f.label), noLabel = stateFlag(st, f.noLabel);
    if (!label && !noLabel && !title) {
        put(out, " Display=(Label)");
    } else if (noLabel && !title) {
        put(out, " Display=(Values)");
    } else {
        put(out, " Display=(");
        if (title) put(out, " Header");
        if (label || !noLabel) put(out, " Label");
        put(out, " Values)");
    }
    if (has(s, c.label)) stmt::putQuotedAfter(out, " Label=", stmt::cellText(s, c.label));
    return 0;
}

// The value role of one variable; in a category chart its summarised entry. Returns nonzero
// when a variable role failed.
int32_t writeValueRole(const AxisTableProcedure& p, const AxisTable& t, KxObject* out, int32_t variable) {
    StatementNode* s = t.s;
    ProcedureState* st = t.st;
    if (!t.categoryChart) return role(p, out, " Value=", variable, st, t.keyword);
    VariableInfo* info = describeVariable(st, variable);
    // A character value has no statistic to compute, so it is carried along as it is. The category
    // variable is excepted because it can be counted, whatever its type.
    if (info != nullptr && info->type == kVarCharacter && variable != st->catVarNum) {
        carryIntoSummary(t, out, variable);
        return role(p, out, " Value=", variable, st, t.keyword);
    }
    int32_t statistic = has(s, p.cells.stat) ? stmt::cellCode(s, p.cells.stat) : kStatSum;
    const bool category = variable == st->catVarNum;
    if (category) {
        // The category variable can be counted but not summed or averaged. The default of 11 (SUM)
        // also ends up here, so leaving out STAT= for the category variable gives the message and
        // FREQ.
        if (statistic != kStatFreq && statistic != kStatPct) {
            xpmlog(p.categoryStatistic.set, p.categoryStatistic.number);
            statistic = kStatFreq;
        }
        kx::listAddInt(st->catStatCodes, statistic);
        // The response 0 marks an entry that counts the category and has no response variable.
        // Each path adds one element to both lists, which must keep equal positions.
        kx::listAddInt(st->catResponseVars, 0);
    } else {
        kx::listAddInt(st->catStatCodes, statistic);
        kx::listAddInt(st->catResponseVars, variable);
    }
    // The first variable decides the statistic label for the whole statement.
    const bool hasLabel = info != nullptr && info->labelLength > 0;
    // The flags are left exclusive, which makes the choice stick. If the first variable has no
    // label and neither flag is set, statLabel is set, and a later variable with a label still
    // takes this branch. If the first has a label, noStatLabel is set and later ones take the
    // other branch.
    if ((!stateFlag(st, p.flags.noStatLabel) && !hasLabel) || stateFlag(st, p.flags.statLabel)) {
        setStateFlag(st, p.flags.statLabel);
        clearStateFlag(st, p.flags.noStatLabel);
    } else {
        setStateFlag(st, p.flags.noStatLabel);
        clearStateFlag(st, p.flags.statLabel);
    }
    kx::listAddInt(st->catLabelFlags, stateFlag(st, p.flags.noStatLabel) ? 0 : 1);
    kx::listAddInt(st->catResponseAxis, t.secondary ? 2 : 1);
    // The null is a placeholder: this entry has no limits, but catLimits must grow along with the
    // other lists.
    kx::listAddAddress(st->catLimits, nullptr);
    if (category) {
        // The entry takes its place in the plot kinds too, so that the lists stay in step.
        if (st->catPlotKinds == nullptr) st->catPlotKinds = kx::createList(kx::rootOf(out));
        kx::listAddInt(st->catPlotKinds, kCatPlotOther);
        put(out, statistic == kStatPct ? " Value=_PERCENT_" : " Value=_FREQUENCY_");
        return 0;
    }
    // The count is taken after this variable was added above, so it is the one-based position of
    // its own entry: with two entries before it, the column index is 3.
    return p.processCatRespVariable(out, variable, st, t.keyword, statistic, kx::elementCount(st->catResponseVars));
}

// The X or Y role of the table: the category variable of a category chart along this side, the
// table's own X=/Y=, or the primary plot's variable on this side.
int32_t writeSideRole(const AxisTableProcedure& p, const AxisTable& t, KxObject* out, bool xRole) {
    StatementNode* s = t.s;
    ProcedureState* st = t.st;
    const int cell = xRole ? p.cells.x : p.cells.y;
    const std::string_view text = xRole ? " X=" : " Y=";
    // The categories run along X in a vertical chart and along Y in a horizontal one, so at most
    // one of the two calls for a table takes this path.
    const bool categorySide = t.categoryChart && (xRole ? !t.horizontal : t.horizontal);
    if (categorySide) {
        if (has(s, cell)) xpmlog(kSharedMessageSet, 99);
        return role(p, out, text, st->catVarNum, st, t.keyword);
    }
    if (int32_t v = stmt::cellVariable(s, cell); v != 0) return role(p, out, text, v, st, t.keyword);
    // The fallback to the primary plot applies just to the axis the table runs along. On the other
    // side, without a variable of its own, no role is written and the result is still success.
    if (xRole == t.xTable) {
        // The primary plot's variable is written bare: as a name literal, or only when it is a
        // plain name.
        const std::string_view primary = handleText(xRole ? st->axisTableColCat : st->axisTableRowCat);
        // With name literals on, a name of any form can be written. Without them a name that is
        // not plain is left out, together with its X= or Y=.
        if (stateFlag(st, kFlagNameLiterals)) {
            if (!primary.empty()) {
                put(out, text);
                writeNameLiteral(out, primary.data(), static_cast<int32_t>(primary.size()));
            }
        } else if (!primary.empty() && isPlainName(primary)) {
            put(out, text);
            put(out, primary);
        }
    }
    return 0;
}

}  // namespace

void openAxisTableMargin(const AxisTableProcedure& p, const AxisTable& t, KxObject* out, int32_t side) {
    static constexpr std::string_view kMargins[] = {"InnerMargin / align=top", "InnerMargin / align=bottom",
                                                    "InnerMargin / align=left", "InnerMargin / align=right"};
    // Keeps the index into kMargins within bounds and supplies the default side. A side of 0 on a
    // row table becomes 4, which gives align=right.
    if (side < kAxisTableTop || side > kAxisTableRight) side = t.xTable ? kAxisTableBottom : kAxisTableRight;
    put(out, kMargins[side - 1]);
    // Relies on the numbering of the positions: top and bottom (1 and 2) lie along X, left and
    // right (3 and 4) along Y.
    const bool bands = side <= kAxisTableBottom ? t.st->colorBandsX != 0 : t.st->colorBandsY != 0;
    if (!bands) put(out, " opaque=true");
    if (stateFlag(t.st, p.flags.separator)) put(out, " Separator=true");
    put(out, "; ");
}

int32_t writeAxisTable(const AxisTableProcedure& p, const AxisTable& t, KxObject* out, int32_t variable) {
    put(out, " AxisTable");
    // The order of the calls is the order of the text, and the first failure skips the rest. List
    // entries the value role has added to the state are not taken back when a later role fails.
    if (writeValueRole(p, t, out, variable) != 0 || writeSideRole(p, t, out, true) != 0 ||
        writeSideRole(p, t, out, false) != 0)
        return 1;
    put(out, " /");
    // The value variable is passed on because stat= depends on its type.
    if (writeOptions(p, t, out, variable) != 0) return 1;
    put(out, ";");
    return 0;
}

}  // namespace zor
