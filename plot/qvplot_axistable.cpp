// XAXISTABLE and YAXISTABLE: one AxisTable statement per VALUE variable, aligned with the primary
// plot's categories or values. Inside tables share one inner margin of the plot stream; outside
// tables get one overlay cell each, handed to the driver with its position in the lattice.
#include <string>

#include "common/attr_text.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "common/shared_statements.h"
#include "plot/qvplot_cells.h"
#include "common/kx_calls.h"
#include "plot/qvplot_translators.h"
#include "plot/qvplot_other_internal.h"

namespace qvplot {

using namespace zor;
using namespace other;

namespace {

namespace tc = cells::axistable::cell;
namespace tf = cells::axistable::flag;

constexpr int32_t kPosTop = 1, kPosBottom = 2, kPosLeft = 3, kPosRight = 4;
constexpr int32_t kStatSum = 11, kStatMean = 12, kStatFreq = 13, kStatPct = 14;

struct Table {
    StatementNode* s;
    ProcedureState* st;
    const char* keyword;
    bool xTable;
    bool categoryChart;
    bool horizontal;
    bool secondary;
};

std::string_view alignWord(int32_t code) { return code == 1 ? "Left" : code == 2 ? "Right" : code == 3 ? "Center" : ""; }

void putAttrGroup(KxObject* out, const StatementNode* s, std::string_view lead, const TextAttrCells& cells) {
    writeTextAttrGroup(out, s, lead, cells, " )");
}

void putSize(KxObject* out, const StatementNode* s, int cell, int unit) { putSizeWithUnit(out, s, cell, unit); }

std::string upperName(ProcedureState* st, int32_t variable) {
    VariableInfo* info = variableInfo(st, variable);
    std::string name = info ? std::string(nameOf(info)) : std::string();
    if (!name.empty()) wzstrup(name.data(), static_cast<int32_t>(name.size()));
    return name;
}

// Whether a group variable takes its reference under the attribute map of `id` (messages
// 854/80 and 854/81 when it cannot); the reference comes back in key.
bool mapped(const Table& t, std::string_view id, const std::string& name, std::string* key) {
    if (id.empty()) return false;
    if (!mapContains(t.st->discreteAttrIds, textHandle(id))) {
        xpmlog(854, 80, static_cast<int32_t>(id.size()), id.data());
        return false;
    }
    *key = zor::attributeMapKey(t.st, id, name);
    TextHandle recorded = mapGetHandle(t.st->discreteAttrRefs, textHandle(name));
    if (recorded != nullptr && handleText(recorded) != *key) {
        xpmlog(854, 81, static_cast<int32_t>(name.size()), name.data());
        return false;
    }
    return zor::isPlainName(*key);
}

// Options of one AxisTable after " /". Returns nonzero when a variable role failed.
int32_t writeOptions(const Table& t, KxObject* out, int32_t valueVariable) {
    StatementNode* s = t.s;
    ProcedureState* st = t.st;
    if (given(s, tc::CLASSDISPLAY)) put(out, cellCode(s, tc::CLASSDISPLAY) == 2 ? " classdisplay=cluster" : " classdisplay=stack");
    if (flag(st, tf::NOMISSINGCHAR)) put(out, " showMissing=false");
    if (flag(st, tf::NOMISSINGCLASS)) put(out, " includeMissingClass=false");
    if (flag(st, tf::DROPONMISSING)) put(out, " droponmissing=true");
    if (given(s, tc::TITLE)) putQuotedAfter(out, " HeaderLabel=", cellText(s, tc::TITLE));

    const int32_t reversed = t.xTable ? (t.secondary ? st->reverseX2 : st->reverseX) : (t.secondary ? st->reverseY2 : st->reverseY);
    bool low;
    if (given(s, tc::LABELPOS)) {
        const int32_t p = cellCode(s, tc::LABELPOS);
        low = p == 2 || p == 3;  // BOTTOM or LEFT
    } else {
        low = t.xTable;
    }
    if (reversed) low = !low;
    put(out, low ? " labelPosition=min" : " labelPosition=max");
    if (t.secondary) put(out, t.xTable ? " xaxis=x2" : " yaxis=y2");

    static constexpr std::string_view kOrders[] = {"data", "ascending", "descending", "reversedata"};
    if (!t.categoryChart) {
        if (int32_t c = cellVariable(s, tc::CLASS); c != 0)
            if (int32_t rc = processVariable(out, " Class=", 7, c, st, nullptr); rc != 0) return rc;
        if (const int32_t o = cellCode(s, tc::CLASSORDER); o >= 1 && o <= 4) {
            put(out, " classorder=");
            put(out, kOrders[o - 1]);
        }
    } else {
        if (given(s, tc::CLASS)) xpmlog(854, 97);
        if (st->groupVarNum != 0) {
            if (int32_t rc = processVariable(out, " Class=", 7, st->groupVarNum, st, nullptr); rc != 0) return rc;
            if (st->groupOrder >= 1 && st->groupOrder <= 4 && st->catOrder < 4) {
                put(out, " classorder=");
                put(out, kOrders[st->groupOrder - 1]);
            }
        }
    }
    if (!t.categoryChart && given(s, tc::STAT)) {
        VariableInfo* info = variableInfo(st, valueVariable);
        if (info != nullptr && info->type != 2) {
            const int32_t code = cellCode(s, tc::STAT);
            put(out, " stat=");
            if (code == kStatMean) {
                put(out, "mean");
            } else {
                if (code != kStatSum) xpmlog(854, 101);
                put(out, "sum");
            }
        }
    }
    putAttrGroup(out, s, " HeaderLabelAttrs=", {tc::TITLEATTRS, tc::TITLEATTRS_COLOR, tc::TITLEATTRS_SIZE,
                 tc::TITLEATTRS_SIZE_UNIT, tc::TITLEATTRS_FAMILY, tc::TITLEATTRS_WEIGHT, tc::TITLEATTRS_STYLE});
    putAttrGroup(out, s, " LabelAttrs=", {tc::LABELATTRS, tc::LABELATTRS_COLOR, tc::LABELATTRS_SIZE,
                 tc::LABELATTRS_SIZE_UNIT, tc::LABELATTRS_FAMILY, tc::LABELATTRS_WEIGHT, tc::LABELATTRS_STYLE});
    putAttrGroup(out, s, " ValueAttrs=", {tc::VALUEATTRS, tc::VALUEATTRS_COLOR, tc::VALUEATTRS_SIZE,
                 tc::VALUEATTRS_SIZE_UNIT, tc::VALUEATTRS_FAMILY, tc::VALUEATTRS_WEIGHT, tc::VALUEATTRS_STYLE});
    const std::pair<int, std::string_view> aligns[] = {{tc::VALUEHALIGN, " ValueHalign="}, {tc::VALUEJUSTIFY, " ValueJustify="},
                                                       {tc::LABELHALIGN, " LabelHalign="}, {tc::LABELJUSTIFY, " LabelJustify="},
                                                       {tc::TITLEHALIGN, " TitleHalign="}, {tc::TITLEJUSTIFY, " TitleJustify="}};
    for (const auto& [cell, lead] : aligns) {
        if (!given(s, cell)) continue;
        put(out, lead);
        put(out, alignWord(cellCode(s, cell)));
    }
    if (given(s, tc::NAME)) putQuotedAfter(out, " NAME=", cellText(s, tc::NAME));
    if (given(s, tc::INDENT)) {
        put(out, " Indent=");
        putSize(out, s, tc::INDENT, tc::INDENT_UNIT);
    }
    if (given(s, tc::INDENTWEIGHT)) {
        if (t.categoryChart) {
            xpmlog(854, 128);
        } else if (int32_t rc = processVariable(out, " indentWeight=", 14, cellVariable(s, tc::INDENTWEIGHT), st, nullptr);
                   rc != 0) {
            return rc;
        }
    }
    const int sides[][2] = {{tc::PAD_LEFT, tc::PAD_LEFT_UNIT},
                            {tc::PAD_RIGHT, tc::PAD_RIGHT_UNIT},
                            {tc::PAD_TOP, tc::PAD_TOP_UNIT},
                            {tc::PAD_BOTTOM, tc::PAD_BOTTOM_UNIT}};
    static constexpr std::string_view kSideText[] = {" left=", " right=", " top=", " bottom="};
    if (given(s, tc::PAD)) {
        put(out, " pad=");
        putSize(out, s, tc::PAD, tc::PAD_UNIT);
    } else if (given(s, sides[0][0]) || given(s, sides[1][0]) || given(s, sides[2][0]) || given(s, sides[3][0])) {
        put(out, " pad=(");
        for (int k = 0; k < 4; ++k) {
            if (!given(s, sides[k][0])) continue;
            put(out, kSideText[k]);
            putSize(out, s, sides[k][0], sides[k][1]);
        }
        put(out, ")");
    }

    const bool mapUsable = st->hasDiscreteAttrMap != 0;
    const std::string_view attrId = mapUsable && given(s, tc::ATTRID) ? cellText(s, tc::ATTRID) : std::string_view{};
    if (int32_t group = cellVariable(s, tc::COLORGROUP); group != 0) {
        const std::string name = upperName(st, group);
        std::string key;
        if (!mapped(t, attrId, name, &key)) {
            if (int32_t rc = processVariable(out, " colorGroup=", 12, group, st, nullptr); rc != 0) return rc;
        } else {
            if (int32_t rc = processVariable(out, " ", 1, group, st, nullptr); rc != 0) return rc;
            put(out, " colorGroup=");
            put(out, key);
            mapAddHandles(st->discreteAttrRefs, textHandle(name), textHandle(key));
            mapAddHandles(st->uniformClassVars, textHandle(name), st->groupVarName);
        }
    }
    if (int32_t group = cellVariable(s, tc::TEXTGROUP); group != 0) {
        const std::string_view textId =
            mapUsable && given(s, tc::TEXTGROUPID) ? cellText(s, tc::TEXTGROUPID) : attrId;
        if (textId.empty()) {
            xpmlog(854, 109);
        } else {
            const std::string name = upperName(st, group);
            std::string key;
            if (mapped(t, textId, name, &key)) {
                if (int32_t rc = processVariable(out, " ", 1, group, st, nullptr); rc != 0) return rc;
                put(out, " textGroup=");
                put(out, key);
                mapAddHandles(st->discreteAttrRefs, textHandle(name), textHandle(key));
                mapAddHandles(st->uniformClassVars, textHandle(name), textHandle(name));
            }
        }
    }

    const bool title = given(s, tc::TITLE), label = flag(st, tf::LABEL), noLabel = flag(st, tf::NOLABEL);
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
    if (given(s, tc::LABEL)) putQuotedAfter(out, " Label=", cellText(s, tc::LABEL));
    return 0;
}

// The value role of one variable. Returns nonzero when a variable role failed.
int32_t writeValueRole(const Table& t, KxObject* out, int32_t variable) {
    StatementNode* s = t.s;
    ProcedureState* st = t.st;
    if (!t.categoryChart) return processVariable(out, " Value=", 7, variable, st, t.keyword);
    VariableInfo* info = variableInfo(st, variable);
    if (info != nullptr && info->type == 2 && variable != st->catVarNum) {
        if (st->axisTableVars == nullptr) st->axisTableVars = kx::createList(kx::rootOf(out));
        listAddInt(st->axisTableVars, variable);
        return processVariable(out, " Value=", 7, variable, st, t.keyword);
    }
    int32_t statistic = given(s, tc::STAT) ? cellCode(s, tc::STAT) : kStatSum;
    const bool category = variable == st->catVarNum;
    if (category) {
        if (statistic != kStatFreq && statistic != kStatPct) {
            xpmlog(854, 133);
            statistic = kStatFreq;
        }
        listAddInt(st->catStatCodes, statistic);
        listAddInt(st->catResponseVars, 0);
    } else {
        listAddInt(st->catStatCodes, statistic);
        listAddInt(st->catResponseVars, variable);
    }
    const bool hasLabel = info != nullptr && info->labelLength > 0;
    if ((!flag(st, tf::NOSTATLABEL) && !hasLabel) || flag(st, tf::STATLABEL)) {
        setFlagOn(st, tf::STATLABEL);
        clearFlag(st, tf::NOSTATLABEL);
    } else {
        setFlagOn(st, tf::NOSTATLABEL);
        clearFlag(st, tf::STATLABEL);
    }
    listAddInt(st->catLabelFlags, flag(st, tf::NOSTATLABEL) ? 0 : 1);
    listAddInt(st->catResponseAxis, t.secondary ? 2 : 1);
    listAddAddress(st->catLimits, nullptr);
    if (category) {
        put(out, statistic == kStatPct ? " Value=_PERCENT_" : " Value=_FREQUENCY_");
        return 0;
    }
    return processCatRespVariable(out, variable, st, t.keyword, statistic, elementCount(st->catResponseVars));
}

// The X or Y role of the table: the category variable of a category chart along this side, the
// table's own X=/Y=, or the primary plot's variable on this side.
int32_t writeSideRole(const Table& t, KxObject* out, bool xRole) {
    StatementNode* s = t.s;
    ProcedureState* st = t.st;
    const int cell = xRole ? tc::X : tc::Y;
    const char* role = xRole ? " X=" : " Y=";
    const bool categorySide = t.categoryChart && (xRole ? !t.horizontal : t.horizontal);
    if (categorySide) {
        if (given(s, cell)) xpmlog(854, 99);
        return processVariable(out, role, 3, st->catVarNum, st, t.keyword);
    }
    if (int32_t v = cellVariable(s, cell); v != 0) return processVariable(out, role, 3, v, st, t.keyword);
    if (xRole == t.xTable) {
        const std::string_view primary = handleText(xRole ? st->axisTableColCat : st->axisTableRowCat);
        if (!primary.empty()) {
            put(out, role);
            if (flag(st, pflag::NAME_LITERALS))
                writeNameLiteral(out, primary.data(), static_cast<int32_t>(primary.size()));
            else
                put(out, primary);
        }
    }
    return 0;
}

void copyAxisText(KxObject* axisStream, KxObject* out) {
    if (axisStream == nullptr) return;
    if (contentLength(axisStream) <= 0) return;
    appendContent(axisStream, out);
}

}  // namespace

void parseAxisTable(StatementNode* statement, ProcedureState* state, KxObject* plotStream, KxObject* cellStreams,
                    int32_t categoryChart, int32_t horizontal, int32_t* leftCount, int32_t* rightCount) {
    StatementNode* s = statement;
    Table t{s, state, s->keyword, keywordIs(s, "XAXISTABLE"), categoryChart != 0, horizontal != 0, false};

    if (t.xTable ? handleText(state->axisTableColCat).empty() : handleText(state->axisTableRowCat).empty()) {
        xpmlog(854, 96, 1, t.xTable ? "X" : "Y");
        return;
    }
    if (t.categoryChart && t.xTable == t.horizontal) {
        xpmlog(854, 98, 10, s->keyword);
        return;
    }
    const bool inside = cellCode(s, tc::LOCATION) == 1;
    int32_t position = given(s, tc::POSITION) ? cellCode(s, tc::POSITION) : 0;
    if (position == 0 && !inside)
        position = t.xTable ? (state->axisTableColAxis == 2 ? kPosTop : kPosBottom)
                            : (state->axisTableRowAxis == 2 ? kPosLeft : kPosRight);
    t.secondary = t.xTable ? (flag(state, tf::X2AXIS) || state->axisTableColAxis == 2)
                           : (flag(state, tf::Y2AXIS) || state->axisTableRowAxis == 2);

    if (inside) {
        int32_t side = position;
        if (side == 0) side = t.xTable ? (t.secondary ? kPosTop : kPosBottom) : (t.secondary ? kPosLeft : kPosRight);
        static constexpr std::string_view kMargins[] = {"InnerMargin / align=top", "InnerMargin / align=bottom",
                                                        "InnerMargin / align=left", "InnerMargin / align=right"};
        put(plotStream, kMargins[side - 1]);
        const bool bands = side <= kPosBottom ? state->colorBandsX != 0 : state->colorBandsY != 0;
        if (!bands) put(plotStream, " opaque=true");
        if (flag(state, tf::SEPARATOR)) put(plotStream, " Separator=true");
        put(plotStream, "; ");
    }

    const OptionCell* list = statementCell(s, tc::VARIABLES);
    const int32_t count = list->kind == OPTION_NAMES && list->data != nullptr ? list->value.count : 0;
    bool failed = false;
    for (int32_t i = 0; i < count && !failed; ++i) {
        const int32_t variable = static_cast<const int32_t*>(list->data)[i];
        KxObject* out = plotStream;
        if (!inside) {
            out = newOutputStream(cellStreams != nullptr ? cellStreams : plotStream);
            if (out == nullptr) break;
            put(out, " Layout Overlay / ");
            KxObject* axisText = position <= kPosBottom
                                     ? (state->axisTableColAxis == 2 && state->axisOptStreamX2 ? state->axisOptStreamX2
                                                                                               : state->axisOptStreamX)
                                     : (state->axisTableRowAxis == 2 && state->axisOptStreamY2 ? state->axisOptStreamY2
                                                                                               : state->axisOptStreamY);
            copyAxisText(axisText, out);
            put(out, " walldisplay=none");
            if (state->catOrder > 3)
                put(out, t.xTable ? " xaxisopts=(discreteOpts=(sortOrder=_InternalData)) "
                                    "x2axisopts=(discreteOpts=(sortOrder=_InternalData))"
                                  : " yaxisopts=(discreteOpts=(sortOrder=_InternalData)) "
                                    "y2axisopts=(discreteOpts=(sortOrder=_InternalData))");
            put(out, t.xTable ? " yaxisopts=(display=none griddisplay=off displaySecondary=none) "
                                "y2axisopts=(display=none griddisplay=off displaySecondary=none);"
                              : " xaxisopts=(display=none griddisplay=off displaySecondary=none) "
                                "x2axisopts=(display=none griddisplay=off displaySecondary=none);");
        }
        put(out, " AxisTable");
        failed = writeValueRole(t, out, variable) != 0 || writeSideRole(t, out, true) != 0 ||
                 writeSideRole(t, out, false) != 0;
        if (!failed) {
            put(out, " /");
            failed = writeOptions(t, out, variable) != 0;
        }
        if (!failed) put(out, ";");
        if (!inside) {
            // A cell whose statement ended early is never handed to the driver.
            if (failed) {
                kx::close(out);
                kxRelease(out);
                break;
            }
            put(out, " endlayout;");
            kx::close(out);
            if (cellStreams != nullptr) {
                MethodArg cells[] = {argObject(0, out), argInt(0, position)};
                kxCall(cellStreams, M_add, cells);
            } else {
                kxRelease(out);
            }
        }
    }
    if (inside) {
        put(plotStream, " EndInnerMargin;");
    } else if (position == kPosLeft || position == kPosRight) {
        if (leftCount != nullptr && rightCount != nullptr) {
            *leftCount = 0;
            *rightCount = 0;
            (position == kPosLeft ? *leftCount : *rightCount) = count;
        }
    }
}

}  // namespace qvplot
