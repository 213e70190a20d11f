// REFLINE and DROPLINE translators shared by both procedures (see line_statements.h).
#include "common/line_statements.h"

#include <string>

#include "common/attr_text.h"
#include "common/kx_calls.h"
#include "common/option_cells.h"
#include "common/template_text.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"

namespace zor {

using namespace stmt;

namespace {

// Turns a parsed reference-line or drop-line statement into template text on the plot stream and
// leaves behind, in ProcedureState, what later steps read: the variables used, the numeric
// positions and the legend names. parseReferenceLine sorts its values into numbers, texts or one
// variable, then writes a complete statement for each; parseDropLine writes a single one. Text is
// appended piece by piece, so an early return leaves the part already written. The lists in the
// state start as null and are created on first use. widenByRefValues reads them, so it has to run
// after the statements are translated.
constexpr double kOffsetLimit = 0.5;

// The list in a state field, created on first use through the stream's root.
KxObject* listField(KxObject*& field, KxObject* stream) {
    // The field is taken by reference, so the new list is stored in the state and later statements
    // append to the same one.
    if (field == nullptr) field = kx::createList(kx::rootOf(stream));
    return field;
}

// A null list is skipped, so callers can pass on the result of listField unchecked. Equal values
// are not filtered out.
void listAddDouble(KxObject* list, double value) {
    if (list == nullptr) return;
    MethodArg cells[] = {argDouble(0, value)};
    kxCall(list, M_add, cells);
}

void listAddVariable(KxObject* list, int32_t variable) {
    if (list != nullptr) kx::listAddInt(list, variable);
}

// Codes count from 1 and the table from 0, so code 2 writes "pressed". cellCode gives 0 for an
// option that is not given, and the range test then returns before the lead is written.
void putDataSkin(KxObject* stream, std::string_view lead, int32_t code) {
    static constexpr std::string_view kSkins[] = {"none", "pressed", "sheen", "crisp", "gloss", "matte"};
    if (code < 1 || code > 6) return;
    put(stream, lead);
    put(stream, kSkins[code - 1]);
}

std::string_view justifyWord(int32_t code) {
    return code == 1 ? "Left" : code == 2 ? "Right" : code == 3 ? "Center" : "";
}

// The two statements share the label cells apart from the style element, which is why that cell is
// passed separately. The unit cell travels beside the size and never opens the group by itself.
void putLabelAttrs(KxObject* stream, const StatementNode* s, const LineStatementCells& k, int styleCell,
                   std::string_view lead, bool familyBeforeSize) {
    writeTextAttrGroup(stream, s, lead,
                       {styleCell, k.labelColor, k.labelSize, k.labelSizeUnit, k.labelFamily, k.labelWeight,
                        k.labelStyle},
                       " )", familyBeforeSize);
}

// The line attribute group: " Lineattrs=", the style element name when given, and, when an
// attribute is given, "(", colour, pattern and thickness (in a field of thicknessField) and
// the closing text.
void putLineAttrs(KxObject* stream, const StatementNode* s, const LineStatementCells& k, std::string_view closing,
                  int thicknessField) {
    // Parentheses are written only around attributes. A style S alone gives " Lineattrs=S"; S with
    // pattern 2 and the closing text ")" gives " Lineattrs=S( Pattern=2)". With neither, the
    // option is left out entirely.
    const bool member = given(s, k.lineColor) || given(s, k.linePattern) || given(s, k.lineThickness);
    if (!member && !given(s, k.lineStyle)) return;
    put(stream, " Lineattrs=");
    if (given(s, k.lineStyle)) put(stream, cellText(s, k.lineStyle));
    if (!member) return;
    put(stream, "(");
    if (given(s, k.lineColor)) putColourOption(stream, s, k.lineColor);
    if (given(s, k.linePattern)) {
        put(stream, " Pattern=");
        // The cell holds a double; without the cast to an integer, to_string would write the
        // pattern with six decimals.
        put(stream, std::to_string(static_cast<int32_t>(cellNumber(s, k.linePattern))));
    }
    if (given(s, k.lineThickness)) {
        put(stream, " Thickness=");
        putSizeIn(stream, s, k.lineThickness, k.lineThicknessUnit, thicknessField);
    }
    put(stream, closing);
}

// Cell records use flag number 0 for a flag the procedure lacks, so 0 must be answered here and
// not looked up in the state.
bool flagOf(const ProcedureState* state, int n) { return n != 0 && stateFlag(state, n); }

// Reports an offset outside [-0.5, 0.5]; true when it was.
bool offsetRefused(const StatementNode* s, int cell, MessageRef message) {
    // cellNumber does not look at the kind of the cell, so callers test given() first.
    const double offset = cellNumber(s, cell);
    // Both ends are allowed: 0.5 and -0.5 pass, 0.51 is reported. A NaN fails both comparisons and
    // is refused as well.
    if (offset <= kOffsetLimit && offset >= -kOffsetLimit) return false;
    xpmlog(message.set, message.number);
    return true;
}

enum class Values { None, Numbers, Texts, Variable };

// What a reference line's values are: numbers, texts, or one variable (count 1).
struct ReferenceValues {
    // Only one kind applies to a statement; variable is meaningful just for Values::Variable and
    // stays 0 for the others.
    Values kind = Values::None;
    int32_t count = 0;
    int32_t variable = 0;
};

// The order of the tests matters: whatever is given but is neither text nor number is taken as a
// variable. Its count is 1 because one ReferenceLine statement covers the whole column, while
// constants need one statement each.
ReferenceValues referenceValues(const StatementNode* s, const LineStatementCells& k) {
    ReferenceValues v;
    const OptionCell* valuesCell = statementCell(s, k.values);
    if (valuesCell->kind == OPTION_TEXT) {
        v.kind = Values::Texts;
        v.count = textCount(s, k.values);
    } else if (valuesCell->kind == OPTION_NUMBER) {
        v.kind = Values::Numbers;
        v.count = numberCount(s, k.values);
    } else if (valuesCell->kind != OPTION_NOT_GIVEN) {
        v.variable = cellVariable(s, k.values);
        v.kind = Values::Variable;
        v.count = 1;
    }
    return v;
}

// How a reference line's label is chosen, the same for each of its lines.
struct ReferenceLabels {
    bool singleLabel = false;  // LABEL='text'
    bool labelList = false;    // LABEL=('text' ...)
    // Read from the labelList cell, which carries either texts or a variable; 0 when it holds
    // texts or nothing.
    int32_t labelVariable = 0;
    bool constantLabelVariableNoted = false;  // a label variable beside constant values, said once
};

// CURVELABEL= of line i: the label variable or the values' variable named, or the label text
// (the one label, the list's i-th, or the line's own value).
void putReferenceLabel(const LineStatementCalls& calls, const StatementNode* s, ProcedureState* state, KxObject* out,
                       const ReferenceValues& values, ReferenceLabels& labels, int32_t i, std::string_view numberText) {
    const LineStatementCells& k = calls.cells;
    // This is the only case where CURVELABEL= takes an unquoted name. Variable values with a
    // constant label skip it and get the quoted text written further down.
    if (values.kind == Values::Variable && !labels.singleLabel && !labels.labelList) {
        if (labels.labelVariable != 0) {
            // The 12 is the length of " CURVELABEL=" and must change together with that text.
            calls.processVariable(out, " CURVELABEL=", 12, labels.labelVariable, state, s->keyword);
            if (state->reflineLabelVars != nullptr) {
                kx::listAddInt(state->reflineLabelVars, labels.labelVariable);
            } else if (labels.labelVariable != values.variable) {
                // A label variable that is also the values' variable was already passed to
                // reflineVars by the caller, so it alone does not open this list.
                listAddVariable(listField(state->reflineLabelVars, out), labels.labelVariable);
            }
        } else {
            // Without a label variable the lines are labelled by the variable that positions them.
            // info stays null when there is no valid variable number, and the option is then left
            // out.
            VariableInfo* info = nullptr;
            if (values.variable > 0) xvname(state->inputDataSet, values.variable, &info);
            if (info != nullptr && info->name != nullptr) {
                put(out, " CURVELABEL=");
                if (stateFlag(state, kFlagNameLiterals))
                    writeNameLiteral(out, info->name, info->nameLength);
                else
                    put(out, std::string_view(info->name, static_cast<size_t>(info->nameLength)));
            }
        }
        return;
    }
    put(out, " CURVELABEL=\"");
    std::string_view labelText;
    if (labels.singleLabel) {
        labelText = cellText(s, k.label);
    } else if (labels.labelList) {
        // A label list may be shorter than the value list. With two labels and three values, i = 2
        // fails the test and the third line gets an empty CURVELABEL="" instead of a read past the
        // list.
        if (i < textCount(s, k.labelList)) labelText = textItem(s, k.labelList, i);
    } else if (values.kind == Values::Texts || values.kind == Values::Numbers) {
        // A constant line is labelled with its own value. numberText is the very string written as
        // its position, so label and position cannot be formatted differently.
        labelText = values.kind == Values::Texts ? textItem(s, k.values, i) : numberText;
        // A label variable cannot be matched to constant values, so it is reported and the value
        // itself is used. The flag lives in the caller's ReferenceLabels, which outlasts the loop,
        // so three values still give one message.
        if (labels.labelVariable != 0 && !labels.constantLabelVariableNoted) {
            xpmlog(calls.labelVariableIgnored.set, calls.labelVariableIgnored.number);
            labels.constantLabelVariableNoted = true;
        }
    }
    if (!labelText.empty()) putEscaped(out, labelText);
    put(out, "\"");
}

// Where the label stands: inside the plot area (at the end of the line, or its start), or
// outside it (automatic, start or end).
void putReferenceLabelPlace(const StatementNode* s, const LineStatementCells& k, KxObject* out) {
    // A labelLoc of 0 means the procedure has no such option. Location then stays 0 and the branch
    // for labels outside is used, writing a position but no location.
    const int32_t location = k.labelLoc != 0 ? cellCode(s, k.labelLoc) : 0;
    const int32_t position = given(s, k.labelPos) ? cellCode(s, k.labelPos) : 0;
    // Position code 1 depends on the location: inside it is reported and becomes "Max", otherwise
    // it is written as "Auto". Code 2 is "Min" in both cases.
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
}

// The statement's options written after each line's value: offset, clipping, thickness, skin,
// secondary axis, legend name and label, line attributes. False when the offset is refused.
bool putReferenceLineOptions(const LineStatementCalls& calls, const StatementNode* s, ProcedureState* state,
                             KxObject* out, int32_t axis, bool noClip) {
    const LineStatementCells& k = calls.cells;
    if (given(s, k.discreteOffset)) {
        // The offset is tested before any option is written, so a refusal leaves the statement's
        // text ending at " /". The caller passes the refusal on as return code 1.
        if (offsetRefused(s, k.discreteOffset, calls.offsetOutOfRange)) return false;
        put(out, " discreteOffset=");
        putNumber(out, cellNumber(s, k.discreteOffset));
    }
    put(out, noClip ? " clip=false" : " clip=true");
    if (given(s, k.discreteThickness)) {
        put(out, " useDiscreteThickness=true discreteLineThickness=");
        putNumber(out, cellNumber(s, k.discreteThickness));
    }
    putDataSkin(out, calls.dataSkinLead, cellCode(s, k.dataSkin));
    // The test for 0 is needed because axis is also 0 when AXIS= is not given. Without it, a
    // procedure that has no secondary axis would match every such line and write yaxis=y2.
    if (calls.y2AxisCode != 0 && axis == calls.y2AxisCode) put(out, " yaxis=y2");
    if (calls.x2AxisCode != 0 && axis == calls.x2AxisCode) put(out, " xaxis=x2");

    const bool named = given(s, k.name);
    if (named) {
        const std::string_view name = cellText(s, k.name);
        putQuotedAfter(out, " NAME=", name);
        // The registry is how a legend statement finds this line by name. The call is made for
        // each value, with the same key each time.
        kx::mapAddHandles(state->legendRegistry, textHandle(name), textHandle(kLegendEmpty));
    }
    // A given label is written whether or not the line has a name. The default text is for named
    // lines only, since those can be listed in a legend.
    if (given(s, k.legendLabel))
        putQuotedAfter(out, " LegendLabel=", cellText(s, k.legendLabel));
    else if (named)
        put(out, " LegendLabel=\"Reference Line\"");

    putLineAttrs(out, s, k, ")", 8);
    return true;
}

}  // namespace

int32_t parseReferenceLine(const LineStatementCalls& calls, StatementNode* statement, ProcedureState* state,
                           KxObject* plotStream) {
    const LineStatementCells& k = calls.cells;
    StatementNode* s = statement;
    KxObject* out = plotStream;
    // Values are classified once, before the loop. A statement without values, or with an empty
    // list, writes nothing and still returns 0.
    const ReferenceValues values = referenceValues(s, k);
    if (values.kind == Values::None || values.count <= 0) return 0;

    const int32_t axis = cellCode(s, k.axis);
    // The axis codes are ordered, with the Y side below firstXAxisCode and the X side from it on,
    // so one comparison picks the side for primary and secondary axes alike.
    const bool xSide = axis >= calls.firstXAxisCode;
    // A value on X2 or Y2 widens the range of its own axis.
    const bool secondaryAxis = axis != 0 && (axis == calls.x2AxisCode || axis == calls.y2AxisCode);
    const bool noClip = flagOf(state, k.flagNoClip);
    const bool labelFlag = flagOf(state, k.flagLabel);
    ReferenceLabels labels;
    // A single label text comes with the kind OPTION_NAMES, which cellText accepts as well as
    // OPTION_TEXT; a list of label texts has the kind OPTION_TEXT.
    labels.singleLabel = statementCell(s, k.label)->kind == OPTION_NAMES;
    labels.labelList = statementCell(s, k.labelList)->kind == OPTION_TEXT;
    labels.labelVariable = !labels.labelList ? cellVariable(s, k.labelList) : 0;

    // Each pass writes a whole statement from "ReferenceLine" to ";". The statement's options are
    // repeated for every value; only the position and a label taken from the list or the value
    // differ.
    for (int32_t i = 0; i < values.count; ++i) {
        put(out, "ReferenceLine");
        if (values.kind == Values::Variable) {
            calls.processVariable(out, xSide ? " X=" : " Y=", 3, values.variable, state, s->keyword);
            listAddVariable(listField(state->reflineVars, out), values.variable);
        } else {
            put(out, xSide ? " x=" : " y=");
        }
        // Kept outside the branch because putReferenceLabel needs it later in the same pass. It
        // stays empty for texts and variables.
        std::string numberText;
        if (values.kind == Values::Numbers) {
            const double value = numberItem(s, k.values, i);
            numberText = formatG(value);
            put(out, numberText);
            // Side and secondary axis together choose one of four lists: a value on X2 goes to
            // refValuesX2, so it never stretches the primary X range.
            KxObject* list = listField(xSide ? (secondaryAxis ? state->refValuesX2 : state->refValuesX)
                                             : (secondaryAxis ? state->refValuesY2 : state->refValuesY),
                                       out);
            // Only a NOCLIP line has to stay in view, so a clipped value is not recorded. The list
            // may still have been created, which is why holdsRefValues counts elements.
            if (noClip) listAddDouble(list, value);
        } else if (values.kind == Values::Texts) {
            // The lead is a single space because " x=" or " y=" is already written; a text value A
            // gives x= "A".
            putQuotedAfter(out, " ", textItem(s, k.values, i));
        }
        put(out, " /");
        if (!putReferenceLineOptions(calls, s, state, out, axis, noClip)) return 1;
        if (labelFlag) putReferenceLabel(calls, s, state, out, values, labels, i, numberText);

        // Dropping and justifying only make sense with a split character, so both are nested here
        // and ignored when none is given.
        if (given(s, k.splitChar)) {
            putQuotedAfter(out, " CurveLabelSplit=true CurveLabelSplitChar=", cellText(s, k.splitChar));
            if (flagOf(state, k.flagSplitNoDrop)) put(out, " CurveLabelSplitCharDrop=false");
            if (given(s, k.splitJustify)) {
                put(out, " CurveLabelSplitJustify=");
                put(out, justifyWord(cellCode(s, k.splitJustify)));
            }
        }
        putLabelAttrs(out, s, k, k.refLabelStyle, " CurveLabelAttrs=", calls.labelFamilyBeforeSize);
        putReferenceLabelPlace(s, k, out);
        if (given(s, k.transparency)) {
            put(out, " DataTransparency=");
            putNumber(out, cellNumber(s, k.transparency));
        }
        put(out, ";");
    }
    return 0;
}


int32_t parseDropLine(const LineStatementCalls& calls, StatementNode* statement, ProcedureState* state,
                      KxObject* plotStream) {
    const LineStatementCells& k = calls.cells;
    StatementNode* s = statement;
    KxObject* out = plotStream;
    const bool noClip = flagOf(state, k.flagNoClip);
    put(out, "Dropline");

    // A coordinate: a quoted text, a variable or a number.
    int32_t coordinateVariables[2] = {0, 0};
    // X is written before Y. A side that is not given matches none of the kinds and writes
    // nothing.
    for (int side = 0; side < 2; ++side) {
        const int cell = side == 0 ? k.x : k.y;
        const char* role = side == 0 ? " X=" : " Y=";
        const OptionCell* c = statementCell(s, cell);
        if (c->kind == OPTION_TEXT) {
            put(out, role);
            putQuotedAfter(out, " ", cellText(s, cell));
        } else if (c->kind == OPTION_NAMES) {
            // The number is only remembered here. It reaches droplineVars after the loop, so a
            // processVariable failure on Y returns before the X variable is recorded.
            coordinateVariables[side] = cellVariable(s, cell);
            if (int32_t rc = calls.processVariable(out, role, 3, coordinateVariables[side], state, s->keyword);
                rc != 0)
                return rc;
        } else if (c->kind == OPTION_NUMBER) {
            // A value on X2 or Y2 widens the range of its own axis.
            KxObject*& field = side == 0 ? (flagOf(state, k.flagX2Axis) ? state->refValuesX2 : state->refValuesX)
                                         : (flagOf(state, k.flagY2Axis) ? state->refValuesY2 : state->refValuesY);
            KxObject* list = listField(field, out);
            // The position is kept for the axis range only with NOCLIP, as for reference lines,
            // while its text is written in either case.
            if (noClip) listAddDouble(list, c->value.number);
            put(out, role);
            putNumber(out, c->value.number);
        }
    }
    // A 0 marks a side given as text or number, or not at all; such a side needs no data column.
    for (int32_t variable : coordinateVariables)
        if (variable != 0) listAddVariable(listField(state->droplineVars, out), variable);

    put(out, " /");
    put(out, noClip ? " clip=false" : " clip=true");
    putDataSkin(out, " DataSkin=", cellCode(s, k.dataSkin));
    if (given(s, k.transparency)) {
        put(out, " DataTransparency=");
        putNumber(out, cellNumber(s, k.transparency));
    }
    if (given(s, k.discreteOffset)) {
        // The check comes after clipping, skin and transparency, so on a refusal these stay in the
        // stream and the statement is not closed. The message is the shared one, not the
        // offsetOutOfRange of the calls record, which belongs to reference lines.
        if (offsetRefused(s, k.discreteOffset, MessageRef{kSharedMessageSet, 67})) return 1;
        put(out, " DiscreteOffset=");
        putNumber(out, cellNumber(s, k.discreteOffset));
    }
    switch (cellCode(s, k.dropTo)) {
        case 1: put(out, " DropTo=x"); break;
        case 2: put(out, " DropTo=y"); break;
        case 3: put(out, " DropTo=both"); break;
        default: break;
    }
    // A text label is cut at its first NUL by terminatedText. A variable goes through
    // processVariable, whose failure ends the statement with that code.
    const OptionCell* label = statementCell(s, k.dropLabel);
    if (label->kind == OPTION_TEXT) {
        putQuotedAfter(out, " Label=", terminatedText(s, k.dropLabel));
    } else if (label->kind == OPTION_NAMES) {
        if (int32_t rc = calls.processVariable(out, " Label=", 7, cellVariable(s, k.dropLabel), state, s->keyword);
            rc != 0)
            return rc;
    }
    putLabelAttrs(out, s, k, k.dropLabelStyle, " LabelAttrs=", false);
    if (given(s, k.legendLabel)) putQuotedAfter(out, " LegendLabel=", cellText(s, k.legendLabel));
    putLineAttrs(out, s, k, " )", 32);
    if (given(s, k.name)) putQuotedAfter(out, " Name=", cellText(s, k.name));
    // The same flags chose refValuesX2 and refValuesY2 above. The two places must agree, or a
    // position would widen an axis other than the one the line is drawn against.
    if (flagOf(state, k.flagX2Axis)) put(out, " XAxis=x2");
    if (flagOf(state, k.flagY2Axis)) put(out, " YAxis=y2");
    put(out, ";");
    return 0;
}

// A list that exists may be empty, since clipped reference lines create it without adding to it;
// the element count decides.
bool holdsRefValues(const ProcedureState* state) {
    for (KxObject* list : {state->refValuesX, state->refValuesY, state->refValuesX2, state->refValuesY2})
        if (list != nullptr && kx::elementCount(list) > 0) return true;
    return false;
}

void widenByRefValues(const ProcedureState* state, AxisRanges* ranges) {
    KxObject* lists[] = {state->refValuesX, state->refValuesY, state->refValuesX2, state->refValuesY2};
    // The pairs stand in the same order as the lists, and the loop joins them by index. A change
    // to one array needs the same change in the other.
    double* pairs[][2] = {{&ranges->xMin, &ranges->xMax},
                          {&ranges->yMin, &ranges->yMax},
                          {&ranges->x2Min, &ranges->x2Max},
                          {&ranges->y2Min, &ranges->y2Max}};
    for (int axis = 0; axis < 4; ++axis) {
        KxObject* list = lists[axis];
        // A pair without a data range stays without one: reference values widen the range of
        // the data and never stand in for it.
        if (list == nullptr || rangeUnseen(*pairs[axis][0], *pairs[axis][1])) continue;
        const int32_t n = kx::elementCount(list);
        // List positions count from 1, unlike the value indexes in the translators.
        for (int32_t i = 1; i <= n; ++i) {
            MethodArg get[] = {argInt(0, i), argDoubleOut(0)};
            const double value = kxCall(list, M_get, get) < 0 ? 0.0 : cellDouble(get[1]);
            // The range only grows: 10 to 50 with values 5 and 60 becomes 5 to 60, and a value of
            // 30 changes nothing. A NaN compares false with both ends and leaves them alone.
            if (value < *pairs[axis][0]) *pairs[axis][0] = value;
            if (value > *pairs[axis][1]) *pairs[axis][1] = value;
        }
    }
}

}  // namespace zor
