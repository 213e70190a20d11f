// Option sections of a plot statement shared by both procedures; see plot_sections.h.
#include "common/plot_sections.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/attr_text.h"
#include "common/kx_calls.h"
#include "common/template_text.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"

namespace zor {

namespace {

// Turns the option cells of one plot statement into template text on the section's stream. The
// PlotSection carries the statement, the stream, the procedure state and the traits of the plot,
// while its calls member supplies the cell numbers, messages and variable writer that differ
// between procedures. The state links the writers: the group roles record groupVarNum, which the
// marker and line writers test before using an automatic style. Markers have to be written before
// lines, since the line writer may advance the style index they share. A non-zero result means
// failure, possibly after part of an option has been written.
std::string_view textOf(const StatementNode* s, int cell) {
    const OptionCell* c = statementCell(s, cell);
    if ((c->kind != OPTION_TEXT && c->kind != OPTION_NAMES) || c->data == nullptr || c->value.count <= 0) return {};
    return {static_cast<const char*>(c->data), static_cast<size_t>(c->value.count)};
}
// A result of 0 stands both for a cell without a number and for the number 0; fractions are
// dropped by the cast.
int32_t codeOf(const StatementNode* s, int cell) {
    const OptionCell* c = statementCell(s, cell);
    return c->kind == OPTION_NUMBER ? static_cast<int32_t>(c->value.number) : 0;
}
// Takes the first variable of the list and ignores the rest. 0 means none, which agrees with
// describeVariable refusing numbers below 1.
int32_t variableOf(const StatementNode* s, int cell) {
    const OptionCell* c = statementCell(s, cell);
    if (c->kind != OPTION_NAMES || c->value.count < 1 || c->data == nullptr) return 0;
    return static_cast<const int32_t*>(c->data)[0];
}

void log(const MessageRef& m) { xpmlog(m.set, m.number); }
void logText(const MessageRef& m, std::string_view insert) {
    xpmlog(m.set, m.number, static_cast<int32_t>(insert.size()), insert.data());
}

VariableInfo* describe(ProcedureState* state, int32_t variable) { return describeVariable(state, variable); }
std::string_view nameOf(const VariableInfo* info) { return variableName(info); }
std::string_view labelOf(const VariableInfo* info) { return variableLabel(info); }

// process_color fills a fixed-length buffer, and the whole length is written without looking for a
// zero byte.
void putColour(KxObject* stream, std::string_view text) {
    char colour[kColourTextLength];
    process_color(text.data(), static_cast<int32_t>(text.size()), colour);
    put(stream, std::string_view(colour, kColourTextLength));
}

// The number is written without testing that the cell was given, so callers test that first. A
// unit cell of 0 means the attribute has no unit.
void putSize(const StatementNode* s, KxObject* stream, const AttrMember& m) {
    putNumber(stream, statementCell(s, m.cell)->value.number, m.field);
    if (m.unitCell != 0 && given(s, m.unitCell)) put(stream, unitText(codeOf(s, m.unitCell)));
}

// Returns 1 so that the writers can hand the failure straight on after the message.
int32_t notAName(std::string_view value, std::string_view option) {
    xpmlog(990, 27, static_cast<int32_t>(value.size()), value.data(), static_cast<int32_t>(option.size()), option.data());
    return 1;
}

}  // namespace

// The result is null for a number below 1 and also when the lookup leaves the pointer unset.
// Callers must test it before asking for the name or label.
VariableInfo* describeVariable(ProcedureState* state, int32_t variable) {
    VariableInfo* info = nullptr;
    if (variable <= 0) return nullptr;
    xvname(state->inputDataSet, variable, &info);
    return info;
}

// The descriptor must not be null. The returned view points into the descriptor's own text, so
// copy it if it has to outlast the descriptor.
std::string_view variableName(const VariableInfo* info) {
    return info->name ? std::string_view(info->name, static_cast<size_t>(info->nameLength)) : std::string_view{};
}

// Accepts a null descriptor, unlike variableName, and then reports an empty name.
void logCharacterInNumericRole(int32_t messageSet, int32_t messageNumber, const VariableInfo* info,
                               std::string_view role) {
    const std::string_view name = info != nullptr ? variableName(info) : std::string_view{};
    xpmlog(messageSet, messageNumber, static_cast<int32_t>(name.size()), name.data(), static_cast<int32_t>(role.size()),
           role.data());
}

// Empty when the variable has no label; callers use that to fall back to the name or to store no
// label.
std::string_view variableLabel(const VariableInfo* info) {
    return info->label && info->labelLength > 0 ? std::string_view(info->label, static_cast<size_t>(info->labelLength))
                                                : std::string_view{};
}

// Changes the descriptor itself, so later users of the same descriptor see BEST with width 6. A
// character variable, or a numeric one that already has a format name or a width, is left as it
// is.
void defaultCategoryFormat(KxObject* stream, VariableInfo* info, int32_t messageSet, int32_t messageNumber) {
    if (info->type != kVarNumeric || info->formatNameLength > 0 || info->formatWidth > 0) return;
    auto* name = static_cast<char*>(vmalcp_handler(stream->kxPool, 4, 8194));
    // Without memory the descriptor stays unchanged and no message is logged.
    if (name == nullptr) return;
    // Four bytes are copied without a terminating zero, so the name is valid only together with
    // formatNameLength.
    std::memcpy(name, "BEST", 4);
    info->formatName = name;
    info->formatNameLength = 4;
    info->formatWidth = 6;
    xpmlog(messageSet, messageNumber);
}

// ---------------------------------------------------------------------------------------------
// Attribute groups
// ---------------------------------------------------------------------------------------------

bool anyGiven(const StatementNode* s, AttrMembers members) {
    for (const AttrMember& m : members)
        if (given(s, m.cell)) return true;
    return false;
}

// A style cell of 0 means that the group has no style element option, so the members alone decide.
bool attrGroupGiven(const StatementNode* s, int styleCell, AttrMembers members) {
    return (styleCell != 0 && given(s, styleCell)) || anyGiven(s, members);
}

// Writes one attribute without asking whether it was given; the callers do that. A symbol that is
// not a plain name is the one case that returns non-zero.
int32_t writeAttrMember(const StatementNode* s, KxObject* stream, const AttrMember& m) {
    switch (m.kind) {
        case AttrKind::Color:
            put(stream, " Color=");
            putColour(stream, textOf(s, m.cell));
            break;
        case AttrKind::FillColor:
            // No leading blank here, unlike the line and marker colour: this member is used
            // directly after an opening parenthesis.
            put(stream, "Color=");
            putColour(stream, textOf(s, m.cell));
            break;
        case AttrKind::Symbol: {
            // A quoted symbol is written bare like a named one, so it must be a name.
            const std::string_view symbol = textOf(s, m.cell);
            // The test precedes the write, so the rejected text does not reach the stream. The
            // group keyword and the parenthesis are already there, so the caller has to give up
            // the statement.
            if (!isPlainName(symbol)) return notAName(symbol, "SYMBOL=");
            put(stream, " Symbol=");
            put(stream, symbol);
            break;
        }
        case AttrKind::Size:
            put(stream, " Size=");
            putSize(s, stream, m);
            break;
        case AttrKind::Thickness:
            put(stream, " Thickness=");
            putSize(s, stream, m);
            break;
        case AttrKind::Pattern:
            put(stream, " Pattern=");
            // Written as a whole number, so a cell value of 26 gives " Pattern=26" with no
            // decimals.
            put(stream, std::to_string(static_cast<int32_t>(statementCell(s, m.cell)->value.number)));
            break;
        case AttrKind::Family:
            put(stream, " Family=");
            putQuoted(stream, textOf(s, m.cell));
            break;
        case AttrKind::Weight:
            put(stream, " Weight=");
            // Code 2 is bold; any other code, and a cell without a number, gives normal.
            put(stream, codeOf(s, m.cell) == 2 ? "bold" : "normal");
            break;
        case AttrKind::Style:
            put(stream, " Style=");
            put(stream, codeOf(s, m.cell) == 2 ? "italic" : "normal");
            break;
    }
    return 0;
}

// The keyword is written unconditionally, so callers ask attrGroupGiven first unless an empty
// group is wanted. A style element GraphData3 with a colour gives the keyword, "GraphData3(", "
// Color=" with its value, and the closing text.
int32_t writeAttrGroup(const StatementNode* s, KxObject* stream, std::string_view keyword, int styleCell,
                       AttrMembers members, std::string_view closing, std::string_view fallbackStyle) {
    put(stream, keyword);
    if (styleCell != 0 && given(s, styleCell))
        put(stream, textOf(s, styleCell));
    else
        put(stream, fallbackStyle);
    // With a style element alone the option ends here, so no empty pair of parentheses is written.
    if (!anyGiven(s, members)) return 0;
    put(stream, "(");
    for (const AttrMember& m : members)
        if (given(s, m.cell))
            if (int32_t rc = writeAttrMember(s, stream, m); rc != 0) return rc;
    put(stream, closing);
    return 0;
}

std::string styleElementName(int32_t index) {
    char buffer[32];
    const int32_t n = xpsstr(buffer, 32, "GraphData%d", index);
    // The reported length is held between 0 and the buffer size, so a failed or over-long
    // formatting cannot make the string read outside the buffer. Index 3 gives "GraphData3".
    return std::string(buffer, static_cast<size_t>(n < 0 ? 0 : (n > 32 ? 32 : n)));
}

// ---------------------------------------------------------------------------------------------
// Group roles
// ---------------------------------------------------------------------------------------------
namespace {

// Writes one group role in one of its three forms: a reference to a discrete attribute map, a
// generated uniform attribute variable, or the plain variable reference. classValue is the
// name handle recorded in uniformClassVars.
int32_t writeGroupRole(PlotSection& p, int32_t variable, std::string_view name, std::string_view roleText,
                       std::string_view id, const MessageRef& unknownId, const MessageRef& otherReference,
                       TextHandle classValue) {
    ProcedureState* st = p.state;
    const ProcessVariableFn processVariable = p.calls->processVariable;
    // The maps are keyed by the upper-case name, so Region and REGION in two statements share one
    // entry.
    const std::string upperName = upperCase(name);
    bool mapFound = false;
    if (!id.empty()) {
        // An unknown id is logged but does not fail the statement; the role falls through to one
        // of the other two forms.
        if (!kx::mapContains(st->discreteAttrIds, textHandle(id))) {
            logText(unknownId, id);
        } else {
            mapFound = true;
            TextHandle recorded = kx::mapGetHandle(st->discreteAttrRefs, textHandle(upperName));
            // A variable may refer to one attribute map in the whole step. If an earlier statement
            // tied it to another reference, that one stays recorded and this role is written
            // without a map.
            if (recorded != nullptr && !sameText(recorded, textHandle(attributeMapKey(st, id, upperName)))) {
                logText(otherReference, name);
                mapFound = false;
            }
        }
    }

    if (!mapFound && st->uniformGroupMode != 1)
        return processVariable(p.stream, roleText.data(), static_cast<int32_t>(roleText.size()), variable, st, nullptr);

    // The variable goes through the variable writer with a blank in place of the role text. The
    // role is written below with the map reference or the generated name, and would otherwise
    // appear twice.
    if (int32_t rc = processVariable(p.stream, " ", 1, variable, st, nullptr); rc != 0) return rc;
    TextHandle key = textHandle(upperName);
    if (mapFound) {
        const std::string reference = attributeMapKey(st, id, upperName);
        put(p.stream, roleText);
        put(p.stream, reference);
        kx::mapAddHandles(st->discreteAttrRefs, key, textHandle(reference));
    } else {
        // A variable already seen reuses its generated name, so the same group gets the same
        // attribute variable in later statements. A new one takes the next number: with the
        // counter at 0 the name is __ATTRVAR1__.
        TextHandle generated = kx::mapGetHandle(st->groupAttrVars, key);
        if (generated == nullptr) {
            char buffer[32];
            const int32_t n = xpsstr(buffer, 32, "__ATTRVAR%d__", ++st->attrVarCounter);
            generated = textHandle(std::string_view(buffer, static_cast<size_t>(n < 0 ? 0 : (n > 32 ? 32 : n))));
            kx::mapAddHandles(st->groupAttrVars, key, generated);
        }
        put(p.stream, roleText);
        put(p.stream, handleText(generated));
    }
    // Reached by the map form and the generated form, but not by the plain reference, which
    // returned earlier.
    kx::mapAddHandles(st->uniformClassVars, key, classValue);
    return 0;
}

// Does nothing when the state has no such set, so callers need not test for it.
void addToGroupVarSet(ProcedureState* st, TextHandle name) {
    if (st->groupVarSet == nullptr) return;
    MethodArg cells[] = {argHandle(0, name), argInt(0, 1)};
    kxCall(st->groupVarSet, M_add, cells);
}

}  // namespace

// Writes the main group role first and then the attribute roles. It settles groupVarNum, on which
// the automatic marker and line styles depend, so it must run before those writers.
int32_t writeGroupRoles(PlotSection& p) {
    StatementNode* s = p.statement;
    ProcedureState* st = p.state;
    const PlotSectionCells& c = p.calls->cells;
    const PlotSectionMessages& msg = p.calls->messages;

    const int32_t variable = variableOf(s, c.group);
    if (variable == 0) {
        // A category chart after a summarised one must agree about GROUP= with it.
        if (p.followsCategoryChart && st->groupVarNum != 0) {
            log(msg.groupAgreement);
            st->groupVarNum = 0;
            return 1;
        }
    } else {
        // The mirror of the case above: this chart has a group and the earlier one had none.
        // Clearing groupVarNum before failing leaves no group recorded in the state.
        if (p.followsCategoryChart && st->groupVarNum == 0) {
            log(msg.groupAgreement);
            st->groupVarNum = 0;
            return 1;
        }
        // A warning, not a failure: the line chart is still written.
        if (p.isLineChart && st->groupVarNum != 0 && st->groupDisplay == kGroupDisplayStack) log(msg.stackedLineGroup);
        VariableInfo* info = describe(st, variable);
        if (info == nullptr) return 1;
        // The name is copied because it is used again after the role writer, which may look up
        // other variables in between.
        const std::string name(nameOf(info));
        st->groupVarName = textHandle(name);
        st->groupVarType = info->type;
        if (p.calls->groupVarSetHoldsGroup) addToGroupVarSet(st, st->groupVarName);
        // Summarised charts must share one group variable: with variable 3 recorded, a second
        // chart grouped by 5 fails. Other plots may use a different one and record theirs only
        // when none is recorded yet.
        if (p.isSummarisedCategory) {
            if (st->groupVarNum != 0 && st->groupVarNum != variable) {
                log(msg.otherGroupVariable);
                return 1;
            }
            st->groupVarNum = variable;
        } else if (st->groupVarNum == 0) {
            st->groupVarNum = variable;
        }
        const std::string_view roleText = p.isWaterfall ? " colorGroup=" : " Group=";
        if (int32_t rc = writeGroupRole(p, variable, name, roleText, p.attrIdText, msg.unknownGroupId,
                                        msg.otherGroupReference, st->groupVarName);
            rc != 0)
            return rc;
        // The first statement with a group sets the label and later ones leave it. A variable
        // without a label is shown by its name.
        if (st->groupLabel == nullptr) {
            // The label of the descriptor looked up again: the role writer may have looked up others.
            VariableInfo* again = describe(st, variable);
            const std::string_view label = again ? labelOf(again) : std::string_view{};
            st->groupLabel = label.empty() ? st->groupVarName : textHandle(label);
        }
        p.groupGiven = true;
    }

    // The per-attribute group roles of SERIES and SPLINE; their messages are the panel set's in
    // both procedures.
    struct AttributeRole {
        int cell;
        int idCell;
        std::string_view roleText;
    };
    // Pairs each role with the cell that holds its own attribute map id, so the four roles can use
    // different maps.
    const AttributeRole roles[] = {{c.groupLineColor, c.lineColorId, " LineColorGroup="},
                                   {c.groupLinePattern, c.linePatternId, " LinePatternGroup="},
                                   {c.groupMarkerColor, c.markerColorId, " MarkerColorGroup="},
                                   {c.groupMarkerSymbol, c.markerSymbolId, " MarkerSymbolGroup="}};
    for (const AttributeRole& role : roles) {
        const int32_t roleVariable = variableOf(s, role.cell);
        if (roleVariable == 0) continue;
        VariableInfo* info = describe(st, roleVariable);
        if (info == nullptr) return 1;
        const std::string name(nameOf(info));
        TextHandle nameHandle = textHandle(name);
        addToGroupVarSet(st, nameHandle);
        // Without a discrete attribute map the id is passed as empty, which makes writeGroupRole
        // skip the lookup and its messages.
        const std::string_view id =
            st->hasDiscreteAttrMap && given(s, role.idCell) ? textOf(s, role.idCell) : std::string_view{};
        if (int32_t rc = writeGroupRole(p, roleVariable, name, role.roleText, id, {860, 73}, {860, 74}, nameHandle);
            rc != 0)
            return rc;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Marker options
// ---------------------------------------------------------------------------------------------
namespace {

// True for code 6 of checkAutoCycle, two or more VLINE or HLINE, as long as no group variable is
// recorded. With a group the colours come from the group values instead.
bool cycledLineChart(const PlotSection& p) {
    return p.state->autoCycleCode == 6 && p.isLineChart && p.state->groupVarNum == 0;
}

}  // namespace

int32_t writeMarkerAttributes(PlotSection& p) {
    StatementNode* s = p.statement;
    ProcedureState* st = p.state;
    const PlotSectionCells& c = p.calls->cells;

    if (const int32_t variable = variableOf(s, c.markerChar); variable != 0) {
        // 17 is the length of " MarkerCharacter=" with its leading blank, so it must change
        // together with the text.
        if (int32_t rc = p.calls->processVariable(p.stream, " MarkerCharacter=", 17, variable, st, nullptr); rc != 0)
            return rc;
        p.markerCharGiven = true;
    }

    const AttrMembers members = {{AttrKind::Color, c.markerColor},
                                 {AttrKind::Symbol, c.markerSymbol},
                                 {AttrKind::Size, c.markerSize, c.markerSizeUnit}};
    const bool markerAttrs = attrGroupGiven(s, c.markerAttrs, members);
    // Element class 3 takes this branch even when marker attributes were given, so those are not
    // written for it.
    if (p.elementClass == 3 || !markerAttrs) {
        // The markers of a cycled line chart share its line's style element.
        if (cycledLineChart(p))
            put(p.stream, " Markerattrs=" + styleElementName(st->styleIndex));
        else if (p.isDotChart && st->groupVarNum == 0 && !stateFlag(st, kFlagAttrCycling))
            put(p.stream, " Markerattrs=(symbol=circlefilled)");
    } else if (p.markerCharGiven) {
        // Characters used as markers take precedence: the marker attributes are reported and
        // dropped, and the statement goes on.
        log(p.calls->messages.markerCharWithAttrs);
    } else {
        // The cycled element is a fallback: a style element given in the statement replaces it.
        // When neither exists the option consists of the parentheses alone.
        const std::string cycled = cycledLineChart(p) ? styleElementName(st->styleIndex) : std::string();
        if (int32_t rc = writeAttrGroup(s, p.stream, " Markerattrs=", c.markerAttrs, members, ")", cycled); rc != 0)
            return rc;
    }
    return 0;
}

void writeFilledOutlinedMarkers(PlotSection& p) {
    StatementNode* s = p.statement;
    const PlotSectionCells& c = p.calls->cells;
    // Element class 1 needs no MARKERS flag, while class 2 must have it for filled outlined
    // markers to be written.
    const bool markers = stateFlag(p.state, c.flagMarkers);
    if (!stateFlag(p.state, c.flagFilledOutlinedMarkers) || !(p.elementClass == 1 || (p.elementClass == 2 && markers)))
        return;
    put(p.stream, " filledOutlinedMarkers=true");
    const AttrMembers fillMembers = {{AttrKind::FillColor, c.markerFillColor}};
    // The result can be ignored here and below, because these groups hold no symbol and a symbol
    // is the only member that can fail.
    if (attrGroupGiven(s, c.markerFill, fillMembers))
        writeAttrGroup(s, p.stream, " MarkerFillattrs=", c.markerFill, fillMembers, ")");
    const AttrMembers outlineMembers = {{AttrKind::Color, c.markerOutlineColor},
                                        {AttrKind::Thickness, c.markerOutlineThickness, c.markerOutlineThicknessUnit,
                                         p.calls->markerOutlineThicknessField}};
    if (attrGroupGiven(s, c.markerOutline, outlineMembers))
        writeAttrGroup(s, p.stream, " MarkerOutlineattrs=", c.markerOutline, outlineMembers, ")");
}

// ---------------------------------------------------------------------------------------------
// Line and outline options
// ---------------------------------------------------------------------------------------------

void writeLineAttributes(PlotSection& p) {
    StatementNode* s = p.statement;
    ProcedureState* st = p.state;
    const PlotSectionCells& c = p.calls->cells;

    // The automatic line styles, tested in this order.
    std::string cycled;    // a "GraphData%d" style
    std::string_view fit;  // "GraphFit" or "GraphFit2"
    // Three cases take a numbered style: line charts under code 6, ellipses under code 7 and
    // densities under code 5. Ellipses do so without regard to a group variable.
    if (cycledLineChart(p) || (st->autoCycleCode == 7 && p.isEllipseOrParm) ||
        (st->autoCycleCode == 5 && p.isDensity && st->groupVarNum == 0))
        cycled = styleElementName(st->styleIndex);
    else if (st->autoCycleCode == 4 && p.isDensity && st->groupVarNum == 0)
        fit = st->styleIndex <= 1 ? "GraphFit" : "GraphFit2";
    // Set where an automatic style is actually written. A statement with its own style element
    // uses up no index, so the next automatic style leaves no gap.
    bool styleHandedOut = false;

    const AttrMember colour{AttrKind::Color, c.lineColor};
    const AttrMember pattern{AttrKind::Pattern, c.linePattern};
    const AttrMember thickness{AttrKind::Thickness, c.lineThickness, c.lineThicknessUnit};
    // For element class 3 the same line options describe the outline of a filled shape, hence the
    // other keyword.
    const std::string_view keyword = p.elementClass == 3 ? " OutLineAttrs=" : " Lineattrs=";
    // Below element class 2 the given line options are not considered, and the automatic styles
    // are used as if none had been given.
    const bool lineOptions = p.elementClass >= 2 && attrGroupGiven(s, c.lineAttrs, {colour, pattern, thickness});

    if (!lineOptions) {
        if (!cycled.empty()) {
            put(p.stream, keyword);
            put(p.stream, cycled);
            // A density keeps the thickness of a fit line, while the rest of its look comes from
            // the numbered style.
            if (p.isDensity) put(p.stream, "(thickness=GraphFit:lineThickness)");
            p.cycledLineStyle = p.isLineChart;
            styleHandedOut = true;
        } else if (!fit.empty()) {
            put(p.stream, " Lineattrs=");
            put(p.stream, fit);
            styleHandedOut = true;
        } else if (p.isDensity) {
            put(p.stream, " LineAttrs=(thickness=GraphFit:lineThickness)");
        }
    } else {
        put(p.stream, keyword);
        // Stays false with a fit style or a style element from the statement, so that their own
        // thickness applies.
        bool densityThickness = false;
        if (given(s, c.lineAttrs)) {
            put(p.stream, textOf(s, c.lineAttrs));
        } else if (!cycled.empty()) {
            put(p.stream, cycled);
            p.cycledLineStyle = p.isLineChart;
            densityThickness = p.isDensity;
            styleHandedOut = true;
        } else if (!fit.empty()) {
            put(p.stream, fit);
            styleHandedOut = true;
        } else {
            densityThickness = p.isDensity;
        }
        if (anyGiven(s, {colour, pattern, thickness}) || densityThickness) {
            put(p.stream, "(");
            if (given(s, colour.cell)) writeAttrMember(s, p.stream, colour);
            if (given(s, pattern.cell)) writeAttrMember(s, p.stream, pattern);
            // A thickness from the statement wins over the density default, so the option holds
            // one thickness at most.
            if (given(s, thickness.cell))
                writeAttrMember(s, p.stream, thickness);
            else if (densityThickness)
                put(p.stream, " Thickness=GraphFit:lineThickness");
            put(p.stream, ")");
        }
    }
    // Advanced once per statement and after the style has been written, so the markers written
    // earlier carry the same number as the line. Starting at 2, this statement uses GraphData2 and
    // the next one GraphData3.
    if (styleHandedOut && p.calls->lineSectionAdvancesStyle) ++st->styleIndex;

    // Outline of bars and TEXT: no defaults and no pattern.
    const AttrMembers outlineMembers = {{AttrKind::Color, c.markerOutlineColor},
                                        {AttrKind::Thickness, c.markerOutlineThickness, c.markerOutlineThicknessUnit}};
    if (p.elementClass == 3 && attrGroupGiven(s, c.markerOutline, outlineMembers))
        writeAttrGroup(s, p.stream, " OutLineAttrs=", c.markerOutline, outlineMembers, ")");
}

// ---------------------------------------------------------------------------------------------
// Colour roles of HEATMAPPARM
// ---------------------------------------------------------------------------------------------

std::string rangeReference(ProcedureState* st, std::string_view id, std::string_view upperName,
                           std::string_view reportedName) {
    // An empty result tells the caller to write the plain role. It covers three cases: no id, an
    // unknown id, and a variable already tied to another range map; the last two are logged.
    if (id.empty()) return {};
    if (!kx::mapContains(st->rangeAttrIds, textHandle(id))) {
        xpmlog(854, 122, static_cast<int32_t>(id.size()), id.data());
        return {};
    }
    std::string reference = rangeReferenceText(id, upperName);
    TextHandle recorded = kx::mapGetHandle(st->rangeAttrRefs, textHandle(upperName));
    if (recorded != nullptr && !sameText(recorded, textHandle(reference))) {
        xpmlog(854, 123, static_cast<int32_t>(reportedName.size()), reportedName.data());
        return {};
    }
    // The reference is not recorded here. The caller does that after the role has been written, so
    // a failed role leaves no entry behind.
    return reference;
}

// Writes at most one colour role. COLORRESPONSE= is tried first, and COLORGROUP= is read only when
// there is no response variable.
int32_t writeHeatMapColourRoles(PlotSection& p) {
    p.colourRolesDone = false;
    StatementNode* s = p.statement;
    ProcedureState* st = p.state;
    const PlotSectionCells& c = p.calls->cells;
    // Passes a role text and its length to the variable writer. A blank as role text is used when
    // the role itself is written afterwards with a map reference.
    auto roleOf = [&p](std::string_view roleText, int32_t variable) {
        return p.calls->processVariable(p.stream, roleText.data(), static_cast<int32_t>(roleText.size()), variable, p.state,
                                        nullptr);
    };

    if (const int32_t variable = variableOf(s, c.colorResponse); variable != 0) {
        VariableInfo* info = describe(st, variable);
        if (info == nullptr) return 1;
        // The colour response needs numbers, so a character variable fails the statement before
        // anything is written or recorded.
        if (info->type == kVarCharacter) {
            logCharacterInNumericRole(p.calls->messages.characterColourResponse.set,
                                      p.calls->messages.characterColourResponse.number, info, " COLORRESPONSE=");
            return 1;
        }
        const std::string_view name = nameOf(info);
        st->colorResponseName = textHandle(name);
        // A null label marks a variable without one; the name is not substituted here.
        st->colorResponseLabel = labelOf(info).empty() ? nullptr : textHandle(labelOf(info));
        const std::string upper = upperCase(name);
        const std::string reference = rangeReference(st, p.rangeAttrIdText, upper, name);
        if (reference.empty()) {
            if (int32_t rc = roleOf(" ColorResponse=", variable); rc != 0) return rc;
        } else {
            if (int32_t rc = roleOf(" ", variable); rc != 0) return rc;
            put(p.stream, " colorResponse=");
            put(p.stream, reference);
            kx::mapAddHandles(st->rangeAttrRefs, textHandle(upper), textHandle(reference));
        }
        // Marking the cell as not given keeps later writers of the same statement from handling
        // the option a second time.
        if (OptionCell* done = writableCell(s, c.colorResponse)) done->kind = OPTION_NOT_GIVEN;
        // Set for a colour response alone; the COLORGROUP= path below leaves it false.
        p.colourRolesDone = true;
        return 0;
    }

    const int32_t variable = variableOf(s, c.group);  // COLORGROUP=
    if (variable == 0) return 0;
    VariableInfo* info = describe(st, variable);
    if (info == nullptr) return 1;
    const std::string_view name = nameOf(info);
    st->groupVarName = textHandle(name);
    st->groupVarType = info->type;

    const std::string upper = upperCase(name);
    std::string reference;
    if (const std::string_view id = p.attrIdText; !id.empty()) {
        // As with the other group roles, an unknown id is logged and the plain role is written.
        if (!kx::mapContains(st->discreteAttrIds, textHandle(id))) {
            xpmlog(854, 80, static_cast<int32_t>(id.size()), id.data());
        } else {
            reference = rangeReferenceText(id, upper);
            TextHandle recorded = kx::mapGetHandle(st->discreteAttrRefs, textHandle(upper));
            if (recorded != nullptr && !sameText(recorded, textHandle(reference))) {
                xpmlog(854, 81, static_cast<int32_t>(name.size()), name.data());
                // Clearing the text selects the plain role below, so the reference recorded by the
                // earlier statement stays in force.
                reference.clear();
            }
        }
    }
    if (reference.empty()) {
        if (int32_t rc = roleOf(" colorGroup=", variable); rc != 0) return rc;
    } else {
        if (int32_t rc = roleOf(" ", variable); rc != 0) return rc;
        put(p.stream, " colorGroup=");
        put(p.stream, reference);
        const TextHandle key = textHandle(upper);
        kx::mapAddHandles(st->discreteAttrRefs, key, textHandle(reference));
        // The mapped group is recorded under the same upper-case key as in writeGroupRole, so both
        // routes feed one list of class variables.
        kx::mapAddHandles(st->uniformClassVars, key, st->groupVarName);
    }
    // With the cell marked as not given, variableOf answers 0. A later writeGroupRoles on this
    // statement then writes no second group role.
    if (OptionCell* done = writableCell(s, c.group)) done->kind = OPTION_NOT_GIVEN;
    p.colourRolesDone = false;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// List cells
// ---------------------------------------------------------------------------------------------

std::string_view listItemText(const StatementNode* s, int cell, int32_t index) {
    // The index counts from 0, while the tip writers count roles from 1 and pass j - 1. A missing
    // or empty item gives an empty view.
    int32_t length = 0;
    const char* text = zparm(statementCell(s, cell), index, &length);
    return text && length > 0 ? std::string_view(text, static_cast<size_t>(length)) : std::string_view{};
}

// A single number is stored in the cell itself and has no data pointer, so it counts as a list of
// one.
int32_t numberListCount(const StatementNode* s, int cell) {
    const OptionCell* c = statementCell(s, cell);
    if (c->kind != OPTION_NUMBER) return 0;
    return c->data == nullptr ? 1 : c->value.count;
}

// An index past the end gives 0, which the keyword tables treat as no keyword. The index must not
// be negative.
int32_t numberListItem(const StatementNode* s, int cell, int32_t index) {
    const OptionCell* c = statementCell(s, cell);
    if (c->kind != OPTION_NUMBER) return 0;
    if (c->data == nullptr) return index == 0 ? static_cast<int32_t>(c->value.number) : 0;
    return index < c->value.count ? static_cast<int32_t>(static_cast<const double*>(c->data)[index]) : 0;
}

bool isAutoItem(std::string_view item) {
    if (item.size() != 4) return false;
    // wzstrup changes its text in place, so the comparison works on a copy and the statement's own
    // text keeps its case.
    std::string upper(item);
    wzstrup(upper.data(), 4);
    return upper == "AUTO";
}

// ---------------------------------------------------------------------------------------------
// Data tips
// ---------------------------------------------------------------------------------------------
namespace {

// The leading blank separates the references when several are written in a row: role 3 gives "
// _tipvar3_".
std::string tipReference(int32_t role) {
    char buffer[20];
    const int32_t n = xpsstr(buffer, 20, " _tipvar%d_", role);
    return std::string(buffer, static_cast<size_t>(n < 0 ? 0 : (n > 20 ? 20 : n)));
}

// Codes count from 1 into the table of the cell's statement kind: 4 from the box cell gives "
// MIN". A code outside the table gives an empty view, so nothing is written for it.
std::string_view keywordItem(const PlotSectionCells& c, int cell, int32_t code) {
    static constexpr std::string_view kBox[] = {" X", " N", " STD", " MIN", " MAX", " Q1", " Q3", " MEAN", " MEDIAN"};
    static constexpr std::string_view kHeatMap[] = {" X", " Y", " COLORRESPONSE"};
    static constexpr std::string_view kBasicBar[] = {" X", " Y", " GROUP"};
    if (cell == c.tipBox) return code >= 1 && code <= 9 ? kBox[code - 1] : std::string_view{};
    if (cell == c.tipHeatMap) return code >= 1 && code <= 3 ? kHeatMap[code - 1] : std::string_view{};
    return code >= 1 && code <= 3 ? kBasicBar[code - 1] : std::string_view{};
}

void reportTipItem(const MessageRef& message, std::string_view value) {
    std::string shown(value);
    if (shown.size() == 4) wzstrup(shown.data(), 4);
    logText(message, shown);
}

// TIPFORMAT= and TIPLABEL= for the first `roles` tip roles; reference(j) names role j.
template <typename Reference>
void writeTipFormatsAndLabels(PlotSection& p, int32_t roles, const MessageRef& message, Reference reference) {
    const StatementNode* s = p.statement;
    const PlotSectionCells& c = p.calls->cells;
    if (given(s, c.tipFormat)) {
        // Formats beyond the number of roles are ignored: with two tips and three formats, the
        // third is not read.
        const int32_t count = std::min(zparmn(statementCell(s, c.tipFormat)), roles);
        bool opened = false;
        for (int32_t j = 1; j <= count; ++j) {
            const std::string_view value = listItemText(s, c.tipFormat, j - 1);
            // An item counts as a format when it contains a period. AUTO is skipped silently but
            // keeps its position, so (AUTO 8.2) gives " tipformat=( _tipvar2_=8.2)". Anything else
            // is reported and left out.
            if (value.find('.') != std::string_view::npos) {
                // The option is opened at the first usable item, so a list of AUTO items writes
                // nothing.
                if (!opened) put(p.stream, " tipformat=(");
                opened = true;
                put(p.stream, reference(j));
                put(p.stream, "=");
                put(p.stream, value);
            } else if (!isAutoItem(value)) {
                reportTipItem(message, value);
            }
        }
        if (opened) put(p.stream, ")");
    }
    if (given(s, c.tipLabel)) {
        const int32_t count = std::min(zparmn(statementCell(s, c.tipLabel)), roles);
        bool opened = false;
        for (int32_t j = 1; j <= count; ++j) {
            const std::string_view value = listItemText(s, c.tipLabel, j - 1);
            // Kind 2 marks an item that is not label text, and AUTO is the one word accepted
            // there. When no kinds are stored the reader gives 0, and the item is written as a
            // label.
            if (numberListItem(s, c.tipLabelKind, j - 1) != 2) {
                if (!opened) put(p.stream, " tiplabel=(");
                opened = true;
                put(p.stream, reference(j));
                put(p.stream, "=");
                // User text inside a quoted template string is escaped.
                putQuoted(p.stream, value);
            } else if (!isAutoItem(value)) {
                reportTipItem(message, value);
            }
        }
        if (opened) put(p.stream, ")");
    }
}

}  // namespace

// A list of tip variables wins over the keyword lists. For it, roles named _tipvar1_, _tipvar2_
// and so on are first bound to the variables and then listed in the tip option; keyword tips need
// no such binding.
void writeDataTips(PlotSection& p) {
    StatementNode* s = p.statement;
    ProcedureState* st = p.state;
    const PlotSectionCells& c = p.calls->cells;
    const ProcessVariableFn processVariable = p.calls->processVariable;

    const OptionCell* variables = statementCell(s, c.tip);
    if (variables->kind == OPTION_NAMES && variables->value.count >= 1 && variables->data != nullptr) {
        const int32_t n = variables->value.count;
        const auto* numbers = static_cast<const int32_t*>(variables->data);
        // Left at 0 for plots that are not summarised, which bind their tip variables directly.
        const int32_t response = p.isSummarisedCategory ? variableOf(s, c.response) : 0;
        bool extraRole = false;
        put(p.stream, " rolename=(");
        for (int32_t i = 1; i <= n; ++i) {
            const int32_t variable = numbers[i - 1];
            put(p.stream, tipReference(i));
            put(p.stream, "=");
            if (!p.isSummarisedCategory) {
                processVariable(p.stream, "  ", 2, variable, st, nullptr);
                continue;
            }
            // Created at the first need, so the state has no list until a summarised chart asks
            // for variable tips.
            if (st->tipVars == nullptr) st->tipVars = kx::createList(kx::rootOf(p.stream));
            // The response variable is shown by its summarised column, not by its raw values, and
            // is not added to tipVars.
            if (response != 0 && variable == response) {
                put(p.stream, handleText(st->lastStatColumn));
            } else if (st->tipVars != nullptr) {
                processVariable(p.stream, "  ", 2, variable, st, nullptr);
                kx::listAddInt(st->tipVars, variable);
                // Without a response the chart shows a count or percentage that no listed variable
                // stands for, so one more role is added for it. Two tip variables give _tipvar3_
                // bound to _FREQUENCY_ or _PERCENT_.
                if (response == 0) extraRole = true;
            }
        }
        if (extraRole) {
            put(p.stream, tipReference(n + 1));
            put(p.stream, p.percentResponse ? "= _PERCENT_" : "= _FREQUENCY_");
        }
        put(p.stream, ")");
        put(p.stream, " tip=(");
        for (int32_t i = 1; i <= n + (extraRole ? 1 : 0); ++i) put(p.stream, tipReference(i));
        put(p.stream, ")");
        // The count passed is n without the added role, so formats and labels apply to the
        // variables named by the user.
        writeTipFormatsAndLabels(p, n, p.calls->messages.variableTipItem, [](int32_t j) { return tipReference(j); });
        return;
    }

    // The first of the three lists that holds a number is written and ends the search.
    for (int cell : {c.tipBox, c.tipHeatMap, c.tipBarBasic}) {
        const int32_t m = numberListCount(s, cell);
        if (m < 1) continue;
        put(p.stream, " tip=(");
        for (int32_t i = 0; i < m; ++i) put(p.stream, keywordItem(c, cell, numberListItem(s, cell, i)));
        put(p.stream, ")");
        writeTipFormatsAndLabels(p, m, p.calls->messages.keywordTipItem,
                                 [&](int32_t j) { return std::string(keywordItem(c, cell, numberListItem(s, cell, j - 1))); });
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Display list, transparency, ALPHA=, fill attributes and the ellipse type
// ---------------------------------------------------------------------------------------------
namespace {

// The display list (box plots write theirs with the box options).
void writeDisplayList(PlotSection& p) {
    const ProcedureState* st = p.state;
    const PlotSectionCells& c = p.calls->cells;
    if (p.isBoxPlot) return;
    const bool outline = stateFlag(st, c.flagOutline), noOutline = stateFlag(st, c.flagNoOutline);
    const bool fill = stateFlag(st, c.flagFill), noFill = stateFlag(st, c.flagNoFill);
    const bool pattern = stateFlag(st, c.flagFillPattern);
    const bool values = stateFlag(st, c.flagValues), noValues = stateFlag(st, c.flagNoValues);
    const bool label = stateFlag(st, c.flagLabel), noLabel = stateFlag(st, c.flagNoLabel);
    // Without any of these flags the option is omitted, which leaves the template's own default
    // display.
    if (!(outline || noOutline || fill || noFill || pattern || values || noValues || label || noLabel)) return;

    if (p.isBlock) {
        // For a block, fill and outline are on until turned off, while values and label have to be
        // asked for. NOFILL with VALUES gives " Display=( Outline Values )".
        if (!noFill || !noOutline || values || label) {
            put(p.stream, " Display=(");
            if (!noFill) put(p.stream, " Fill");
            if (!noOutline) put(p.stream, " Outline");
            if (values) put(p.stream, " Values");
            if (label) put(p.stream, " Label");
            put(p.stream, " )");
        } else {
            // Everything was turned off, so the request is reported and the full display is
            // written instead; the label is part of it only in an inner margin.
            log(p.calls->messages.blockDrawsNothing);
            put(p.stream, p.inInnerMargin ? " Display=(Fill Outline Values Label)" : " Display=(Fill Outline Values)");
        }
        return;
    }
    // Outline and fill are both off and no pattern replaces them. The conflict is logged and no
    // option is written.
    if (noOutline && noFill && !pattern) {
        log(p.calls->messages.drawsNothing);
        return;
    }
    put(p.stream, " Display=(");
    // Turning the fill off implies the outline, so NOFILL alone gives " Display=( Outline )" for
    // element class 3. Other plots call the same part Line, except high-low plots.
    if (outline || (noFill && !pattern)) put(p.stream, p.elementClass == 3 || p.isHighLow ? " Outline" : " Line");
    if (fill || (noOutline && !pattern)) put(p.stream, " Fill");
    // With a pattern, outline and fill stay unless turned off: FILLPATTERN with NOFILL gives "
    // Display=( FillPattern Outline )".
    if (pattern) {
        put(p.stream, " FillPattern");
        if (!noOutline) put(p.stream, " Outline");
        if (!noFill) put(p.stream, " Fill");
    }
    if (p.isWaterfall) put(p.stream, " Finalbar Connect");
    put(p.stream, " )");
}

void putOption(KxObject* stream, std::string_view option, double value) {
    put(stream, option);
    putNumber(stream, value);
}

void writeTransparencyAndAlpha(PlotSection& p) {
    const StatementNode* s = p.statement;
    ProcedureState* st = p.state;
    const PlotSectionCells& c = p.calls->cells;
    if (given(s, c.transparency)) putOption(p.stream, " DataTransparency=", statementCell(s, c.transparency)->value.number);

    // For summarised charts the value is not written here but handed back through limitsAlpha,
    // which may be null when the caller does not want it.
    if (p.isSummarisedCategory && p.limitsAlpha != nullptr) {
        if (given(s, c.alpha)) {
            *p.limitsAlpha = statementCell(s, c.alpha)->value.number;
        } else if (!(st->limitsAlpha > 0)) {
            *p.limitsAlpha = 0.05;
            // The default is also stored in the state. Once the state holds a positive value, a
            // chart without ALPHA= leaves the caller's value untouched.
            st->limitsAlpha = 0.05;
        }
    } else if (p.isEllipse) {
        if (given(s, c.alpha)) {
            const double alpha = statementCell(s, c.alpha)->value.number;
            putOption(p.stream, " Alpha=", alpha);
            char buffer[32];
            // The legend shows the confidence level, not alpha: 0.1 gives "90% ". The trailing
            // blank separates it from the ellipse name added later.
            const int32_t n = xpsstr(buffer, 32, "%g%% ", 100 - 100 * alpha);
            p.legendLabelText.append(buffer, static_cast<size_t>(n < 0 ? 0 : (n > 32 ? 32 : n)));
        } else {
            p.legendLabelText += "95% ";
        }
    }
}

int32_t writeFillAndEllipseType(PlotSection& p) {
    const StatementNode* s = p.statement;
    const ProcedureState* st = p.state;
    const PlotSectionCells& c = p.calls->cells;

    // The members serve here as a list of cells to test, so the kind given for the transparency
    // cell has no effect.
    const bool fillAttrs = p.elementClass == 3 && attrGroupGiven(s, c.fillAttrs,
                                                                 {{AttrKind::Color, c.fillColor},
                                                                  {AttrKind::Color, c.fillTransparency}});
    if (fillAttrs) {
        put(p.stream, " FillAttrs=");
        if (given(s, c.fillAttrs))
            put(p.stream, textOf(s, c.fillAttrs));
        else if (p.fillStyleKind == 2)
            put(p.stream, "GraphConfidence");
        if (given(s, c.fillColor) || given(s, c.fillTransparency)) {
            put(p.stream, "(");
            if (given(s, c.fillColor)) writeAttrMember(s, p.stream, {AttrKind::FillColor, c.fillColor});
            if (statementCell(s, c.fillTransparency)->kind == OPTION_NUMBER)
                putOption(p.stream, " Transparency=", statementCell(s, c.fillTransparency)->value.number);
            put(p.stream, ")");
        }
    } else if (p.calls->cycledEllipseFill && st->autoCycleCode == 7 && p.isEllipseOrParm) {
        char buffer[32];
        const int32_t n = xpsstr(buffer, 32, " FillAttrs=GraphData%d", st->styleIndex);
        put(p.stream, std::string_view(buffer, static_cast<size_t>(n < 0 ? 0 : (n > 32 ? 32 : n))));
    }

    if (p.elementClass == 3 &&
        (given(s, c.fillPatternAttrs) || given(s, c.fillPatternColor) || given(s, c.fillPatternPattern))) {
        put(p.stream, " FillPatternAttrs=");
        if (given(s, c.fillPatternAttrs)) put(p.stream, textOf(s, c.fillPatternAttrs));
        if (given(s, c.fillPatternColor) || given(s, c.fillPatternPattern)) {
            put(p.stream, "(");
            if (given(s, c.fillPatternColor)) writeAttrMember(s, p.stream, {AttrKind::FillColor, c.fillPatternColor});
            if (given(s, c.fillPatternPattern)) {
                // The pattern name is written bare, so it must be a name.
                const std::string_view name = textOf(s, c.fillPatternPattern);
                // Returning here leaves the pattern option open on the stream, so the caller must
                // not go on with the statement.
                if (!isPlainName(name)) return notAName(name, "PATTERN=");
                put(p.stream, " Pattern=");
                put(p.stream, name);
            }
            put(p.stream, ")");
        }
    }

    if (p.isEllipse) {
        // Code 1 selects the mean ellipse; a missing option or another code gives the predicted
        // one.
        const bool mean = given(s, c.ellipseType) && codeOf(s, c.ellipseType) == 1;
        put(p.stream, mean ? " Type=Mean" : " Type=Predicted");
        const MessageRef& name = mean ? p.calls->messages.meanEllipseName : p.calls->messages.predictedEllipseName;
        // Appended to the confidence text that writeTransparencyAndAlpha has already stored, so
        // the level stands before the ellipse name.
        p.legendLabelText += catalogueText(name.set, name.number, 32);
    }
    return 0;
}

}  // namespace

int32_t writeDisplayTransparencyAndFill(PlotSection& p) {
    // The order matters for ellipses: the second call adds the confidence level to the legend
    // label and the third adds the name. The third is also the only one that can fail.
    writeDisplayList(p);
    writeTransparencyAndAlpha(p);
    return writeFillAndEllipseType(p);
}

}  // namespace zor
