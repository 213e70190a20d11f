// REFLINE and DROPLINE: reference lines across the plot area at positions of one axis, and drop
// lines from a point to the axes. Each value of a REFLINE becomes one ReferenceLine statement,
// a DROPLINE one Dropline statement, on the plot stream; numeric positions are kept for the axis
// extents and position variables for the summary data.
#include <string>

#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "plot/qvplot_cells.h"
#include "plot/qvplot_translators.h"
#include "plot/qvplot_other_internal.h"

namespace qvplot {

using namespace zor;
using namespace other;
namespace pc = cells::plot::cell;
namespace pf = cells::plot::flag;

namespace {

constexpr double kOffsetLimit = 0.5;

// The list in a state field, created on first use through the stream's root.
KxObject* listField(KxObject*& field, KxObject* stream) {
    if (field == nullptr) field = kx::createList(kx::rootOf(stream));
    return field;
}

void listAddDouble(KxObject* list, double value) {
    if (list == nullptr) return;
    MethodArg cells[] = {argDouble(0, value)};
    kxCall(list, M_add, cells);
}

void putDataSkin(KxObject* stream, int32_t code) {
    static constexpr std::string_view kSkins[] = {" DataSkin=none",  " DataSkin=pressed", " DataSkin=sheen",
                                                  " DataSkin=crisp", " DataSkin=gloss",   " DataSkin=matte"};
    if (code >= 1 && code <= 6) put(stream, kSkins[code - 1]);
}

std::string_view justifyWord(int32_t code) {
    return code == 1 ? "Left" : code == 2 ? "Right" : code == 3 ? "Center" : "";
}

// Label attributes of both statements: colour, size, family, weight and style.
void putLabelAttrs(KxObject* stream, const StatementNode* s, std::string_view lead) {
    writeAttrGroup(stream, s, lead, pc::LABELATTRS,
                   {{AttrKind::Color, pc::LABELATTRS_COLOR},
                    {AttrKind::Size, pc::LABELATTRS_SIZE, pc::LABELATTRS_SIZE_UNIT},
                    {AttrKind::Family, pc::LABELATTRS_FAMILY},
                    {AttrKind::Weight, pc::LABELATTRS_WEIGHT},
                    {AttrKind::Style, pc::LABELATTRS_STYLE}},
                   " )");
}

bool labelAttrsGiven(const StatementNode* s) {
    for (int k = pc::LABELATTRS; k <= pc::LABELATTRS_STYLE; ++k)
        if (given(s, k)) return true;
    return false;
}

void putLineAttrs(KxObject* stream, const StatementNode* s, std::string_view closing, int thicknessField) {
    writeAttrGroup(stream, s, " Lineattrs=", pc::LINEATTRS,
                   {{AttrKind::Color, pc::LINEATTRS_COLOR},
                    {AttrKind::Pattern, pc::LINEATTRS_PATTERN},
                    {AttrKind::Thickness, pc::LINEATTRS_THICKNESS, pc::LINEATTRS_THICKNESS_UNIT}},
                   closing, thicknessField);
}

bool lineAttrsGiven(const StatementNode* s) {
    return given(s, pc::LINEATTRS) || given(s, pc::LINEATTRS_COLOR) || given(s, pc::LINEATTRS_PATTERN) ||
           given(s, pc::LINEATTRS_THICKNESS);
}

enum class Values { None, Numbers, Texts, Variable };

}  // namespace

int32_t parseRefline(StatementNode* statement, ProcedureState* state, KxObject* plotStream) {
    StatementNode* s = statement;
    KxObject* out = plotStream;
    const OptionCell* valuesCell = statementCell(s, pc::REFLINE_VALUES);

    Values kind = Values::None;
    int32_t count = 0;
    int32_t variable = 0;
    if (valuesCell->kind == OPTION_TEXT) {
        kind = Values::Texts;
        count = textCount(s, pc::REFLINE_VALUES);
    } else if (valuesCell->kind == OPTION_NUMBER) {
        kind = Values::Numbers;
        count = numberCount(s, pc::REFLINE_VALUES);
    } else if (valuesCell->kind != OPTION_NOT_GIVEN) {
        variable = cellVariable(s, pc::REFLINE_VALUES);
        kind = Values::Variable;
        count = 1;
    }
    if (kind == Values::None || count <= 0) return 0;

    const int32_t axis = cellCode(s, pc::AXIS);
    const bool xSide = axis > 2;
    const bool noClip = flag(state, pf::NOCLIP);
    const bool labelFlag = flag(state, pf::LABEL_REFLINE);
    const bool singleLabel = statementCell(s, pc::LABEL_REFLINE)->kind == OPTION_NAMES;
    const bool labelList = statementCell(s, pc::LABEL_REFLINE_LIST)->kind == OPTION_TEXT;
    const int32_t labelVariable = !labelList ? cellVariable(s, pc::LABEL_REFLINE_LIST) : 0;
    bool constantLabelVariableNoted = false;

    for (int32_t i = 0; i < count; ++i) {
        put(out, "ReferenceLine");
        if (kind == Values::Variable) {
            processVariable(out, xSide ? " X=" : " Y=", 3, variable, state, s->keyword);
            listAddInt(listField(state->reflineVars, out), variable);
        } else {
            put(out, xSide ? " x=" : " y=");
        }
        std::string numberText;
        if (kind == Values::Numbers) {
            const double value = numberItem(s, pc::REFLINE_VALUES, i);
            numberText = formatNumber(value);
            put(out, numberText);
            KxObject* list = listField(xSide ? state->refValuesX : state->refValuesY, out);
            if (noClip) listAddDouble(list, value);
        } else if (kind == Values::Texts) {
            putQuotedAfter(out, " ", textItem(s, pc::REFLINE_VALUES, i));
        }
        put(out, " /");

        if (given(s, pc::DISCRETEOFFSET)) {
            const double offset = cellNumber(s, pc::DISCRETEOFFSET);
            if (offset > kOffsetLimit || offset < -kOffsetLimit) {
                xpmlog(854, 67);
                return 1;
            }
            put(out, " discreteOffset=");
            putNumber(out, offset);
        }
        put(out, noClip ? " clip=false" : " clip=true");
        if (given(s, pc::DISCRETETHICKNESS)) {
            put(out, " useDiscreteThickness=true discreteLineThickness=");
            putNumber(out, cellNumber(s, pc::DISCRETETHICKNESS));
        }
        putDataSkin(out, cellCode(s, pc::DATASKIN));
        if (axis == 2) put(out, " yaxis=y2");
        if (axis == 4) put(out, " xaxis=x2");

        const bool named = given(s, pc::NAME);
        if (named) {
            const std::string_view name = cellText(s, pc::NAME);
            putQuotedAfter(out, " NAME=", name);
            mapAddHandles(state->legendRegistry, textHandle(name), textHandle(kLegendEmpty));
        }
        if (given(s, pc::LEGENDLABEL))
            putQuotedAfter(out, " LegendLabel=", cellText(s, pc::LEGENDLABEL));
        else if (named)
            put(out, " LegendLabel=\"Reference Line\"");

        if (lineAttrsGiven(s)) putLineAttrs(out, s, ")", 8);

        if (labelFlag) {
            if (kind == Values::Variable && !singleLabel && !labelList) {
                if (labelVariable != 0) {
                    processVariable(out, " CURVELABEL=", 12, labelVariable, state, s->keyword);
                    if (state->reflineLabelVars != nullptr) {
                        listAddInt(state->reflineLabelVars, labelVariable);
                    } else if (labelVariable != variable) {
                        listAddInt(listField(state->reflineLabelVars, out), labelVariable);
                    }
                } else if (VariableInfo* info = variableInfo(state, variable); info != nullptr) {
                    put(out, " CURVELABEL=");
                    if (flag(state, pflag::NAME_LITERALS))
                        writeNameLiteral(out, info->name, info->nameLength);
                    else
                        put(out, nameOf(info));
                }
            } else {
                put(out, " CURVELABEL=\"");
                std::string_view label;
                if (singleLabel) {
                    label = cellText(s, pc::LABEL_REFLINE);
                } else if (labelList) {
                    if (i < textCount(s, pc::LABEL_REFLINE_LIST)) label = textItem(s, pc::LABEL_REFLINE_LIST, i);
                } else if (kind == Values::Texts || kind == Values::Numbers) {
                    label = kind == Values::Texts ? textItem(s, pc::REFLINE_VALUES, i) : std::string_view(numberText);
                    if (labelVariable != 0 && !constantLabelVariableNoted) {
                        xpmlog(854, 93);
                        constantLabelVariableNoted = true;
                    }
                }
                if (!label.empty()) putEscaped(out, label);
                put(out, "\"");
            }
        }

        if (given(s, pc::SPLITCHAR)) {
            putQuotedAfter(out, " CurveLabelSplit=true CurveLabelSplitChar=", cellText(s, pc::SPLITCHAR));
            if (flag(state, pf::SPLITCHARNODROP)) put(out, " CurveLabelSplitCharDrop=false");
            if (given(s, pc::SPLITJUSTIFY)) {
                put(out, " CurveLabelSplitJustify=");
                put(out, justifyWord(cellCode(s, pc::SPLITJUSTIFY)));
            }
        }
        if (labelAttrsGiven(s)) putLabelAttrs(out, s, " CurveLabelAttrs=");

        const int32_t location = cellCode(s, pc::LABELLOC_REFLINE);
        const int32_t position = given(s, pc::LABELPOS_REFLINE) ? cellCode(s, pc::LABELPOS_REFLINE) : 0;
        if (location == 1) {
            put(out, " CurveLabelLocation=Inside");
            if (position != 0) {
                put(out, " CurveLabelPosition=");
                if (position == 2) {
                    put(out, "Min");
                } else {
                    // Inside the plot area a line label has no automatic place: it goes to the end.
                    if (position == 1) xpmlog(854, 82, 3, "MAX");
                    put(out, "Max");
                }
            }
        } else {
            if (location == 2) put(out, " CurveLabelLocation=Outside");
            if (position != 0) {
                put(out, " CurveLabelPosition=");
                put(out, position == 1 ? "Auto" : position == 2 ? "Min" : "Max");
            }
        }
        if (given(s, pc::TRANSPARENCY)) {
            put(out, " DataTransparency=");
            putNumber(out, cellNumber(s, pc::TRANSPARENCY));
        }
        put(out, ";");
    }
    return 0;
}

int32_t parseDropline(StatementNode* statement, ProcedureState* state, KxObject* plotStream) {
    StatementNode* s = statement;
    KxObject* out = plotStream;
    const bool noClip = flag(state, pf::NOCLIP);
    put(out, "Dropline");

    // A coordinate: a quoted text (kind 5), a variable (kind 3) or a number (kind 1).
    int32_t coordinateVariables[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
        const int cell = side == 0 ? pc::X : pc::Y;
        const char* role = side == 0 ? " X=" : " Y=";
        const OptionCell* c = statementCell(s, cell);
        if (c->kind == OPTION_TEXT) {
            put(out, role);
            putQuotedAfter(out, " ", cellText(s, cell));
        } else if (c->kind == OPTION_NAMES) {
            coordinateVariables[side] = cellVariable(s, cell);
            if (int32_t rc = processVariable(out, role, 3, coordinateVariables[side], state, s->keyword); rc != 0)
                return rc;
        } else if (c->kind == OPTION_NUMBER) {
            KxObject* list = listField(side == 0 ? state->refValuesX : state->refValuesY, out);
            if (noClip) listAddDouble(list, c->value.number);
            put(out, role);
            putNumber(out, c->value.number);
        }
    }
    for (int32_t variable : coordinateVariables)
        if (variable != 0) listAddInt(listField(state->droplineVars, out), variable);

    put(out, " /");
    put(out, noClip ? " clip=false" : " clip=true");
    putDataSkin(out, cellCode(s, pc::DATASKIN));
    if (given(s, pc::TRANSPARENCY)) {
        put(out, " DataTransparency=");
        putNumber(out, cellNumber(s, pc::TRANSPARENCY));
    }
    if (given(s, pc::DISCRETEOFFSET)) {
        const double offset = cellNumber(s, pc::DISCRETEOFFSET);
        if (offset > kOffsetLimit || offset < -kOffsetLimit) {
            xpmlog(854, 67);
            return 1;
        }
        put(out, " DiscreteOffset=");
        putNumber(out, offset);
    }
    switch (cellCode(s, pc::DROPTO)) {
        case 1: put(out, " DropTo=x"); break;
        case 2: put(out, " DropTo=y"); break;
        case 3: put(out, " DropTo=both"); break;
        default: break;
    }
    const OptionCell* label = statementCell(s, pc::LABEL_DROPLINE);
    if (label->kind == OPTION_TEXT) {
        putQuotedAfter(out, " Label=", terminatedText(s, pc::LABEL_DROPLINE));
    } else if (label->kind == OPTION_NAMES) {
        if (int32_t rc = processVariable(out, " Label=", 7, cellVariable(s, pc::LABEL_DROPLINE), state, s->keyword);
            rc != 0)
            return rc;
    }
    if (labelAttrsGiven(s)) putLabelAttrs(out, s, " LabelAttrs=");
    if (given(s, pc::LEGENDLABEL)) putQuotedAfter(out, " LegendLabel=", cellText(s, pc::LEGENDLABEL));
    if (lineAttrsGiven(s)) putLineAttrs(out, s, " )", 32);
    if (given(s, pc::NAME)) putQuotedAfter(out, " Name=", cellText(s, pc::NAME));
    if (flag(state, pf::X2AXIS)) put(out, " XAxis=x2");
    if (flag(state, pf::Y2AXIS)) put(out, " YAxis=y2");
    put(out, ";");
    return 0;
}

}  // namespace qvplot
