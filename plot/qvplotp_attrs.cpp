// Option sections of the plot-statement translator that split a plot into groups and style its
// elements: the attribute groups shared by the marker, line, label and box options (a style
// element name and/or a member list), the group roles with their attribute-map references, the
// marker options, the line and outline options, and the data-label placement with the label
// text attributes.
#include <cctype>
#include <string>

#include "common/attr_text.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "common/template_text.h"
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

using namespace zor;

// ---------------------------------------------------------------------------------------------
// Attribute groups
// ---------------------------------------------------------------------------------------------

int32_t notAName(std::string_view value, std::string_view option) {
    xpmlog(990, 27, static_cast<int32_t>(value.size()), value.data(), static_cast<int32_t>(option.size()), option.data());
    return 1;
}

void writeVariableName(PlotWork& w, std::string_view name) {
    if (flag(w.state, pflag::NAME_LITERALS))
        writeNameLiteral(w.stream, name.data(), static_cast<int32_t>(name.size()));
    else
        put(w.stream, name);
}

bool anyGiven(const StatementNode* s, AttrMembers members) {
    for (const AttrMember& m : members)
        if (given(s, m.cell)) return true;
    return false;
}

bool attrGroupGiven(const StatementNode* s, int styleCell, AttrMembers members) {
    return (styleCell != 0 && given(s, styleCell)) || anyGiven(s, members);
}

namespace {

void putColour(PlotWork& w, std::string_view text) {
    char colour[kColourTextLength];
    process_color(text.data(), static_cast<int32_t>(text.size()), colour);
    put(w.stream, std::string_view(colour, kColourTextLength));
}

void putSize(PlotWork& w, const AttrMember& m) {
    putNumber(w.stream, cellNumber(w.statement, m.cell));
    if (m.unitCell != 0 && given(w.statement, m.unitCell)) put(w.stream, unitText(cellCode(w.statement, m.unitCell)));
}

}  // namespace

int32_t writeAttrMember(PlotWork& w, const AttrMember& m) {
    const StatementNode* s = w.statement;
    switch (m.kind) {
        case AttrKind::Color:
            put(w.stream, " Color=");
            putColour(w, cellText(s, m.cell));
            break;
        case AttrKind::FillColor:
            put(w.stream, "Color=");
            putColour(w, cellText(s, m.cell));
            break;
        case AttrKind::Symbol: {
            // A quoted symbol is written bare like a named one, so it must be a name.
            const std::string_view symbol = cellText(s, m.cell);
            if (!isPlainName(symbol)) return notAName(symbol, "SYMBOL=");
            put(w.stream, " Symbol=");
            put(w.stream, symbol);
            break;
        }
        case AttrKind::Size:
            put(w.stream, " Size=");
            putSize(w, m);
            break;
        case AttrKind::Thickness:
            put(w.stream, " Thickness=");
            putSize(w, m);
            break;
        case AttrKind::Pattern:
            put(w.stream, " Pattern=");
            put(w.stream, std::to_string(static_cast<int32_t>(cellNumber(s, m.cell))));
            break;
        case AttrKind::Family:
            put(w.stream, " Family=");
            putQuoted(w.stream, cellText(s, m.cell));
            break;
        case AttrKind::Weight:
            put(w.stream, " Weight=");
            put(w.stream, cellCode(s, m.cell) == 2 ? "bold" : "normal");
            break;
        case AttrKind::Style:
            put(w.stream, " Style=");
            put(w.stream, cellCode(s, m.cell) == 2 ? "italic" : "normal");
            break;
    }
    return 0;
}

int32_t writeAttrGroup(PlotWork& w, std::string_view keyword, int styleCell, AttrMembers members, std::string_view closing,
                       std::string_view fallbackStyle) {
    const StatementNode* s = w.statement;
    put(w.stream, keyword);
    if (styleCell != 0 && given(s, styleCell))
        put(w.stream, cellText(s, styleCell));
    else
        put(w.stream, fallbackStyle);
    if (!anyGiven(s, members)) return 0;
    put(w.stream, "(");
    for (const AttrMember& m : members)
        if (given(s, m.cell))
            if (int32_t rc = writeAttrMember(w, m); rc != 0) return rc;
    put(w.stream, closing);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Group roles
// ---------------------------------------------------------------------------------------------
namespace {

struct GroupRole {
    int cell;
    int idCell;                 // the role's own ID option; 0: the statement's ATTRID=
    std::string_view roleText;  // with its leading blank and "="
};

// Messages of a role whose ID is unknown, or whose variable is tied to another reference.
struct GroupMessages {
    int32_t set;
    int32_t unknownId;
    int32_t otherReference;
};

// The reference name of a variable under a discrete attribute map: the ID, an underscore and
// the upper-cased name. It is written bare, so in name-literal mode every character that a
// name cannot hold (the blank first of all) becomes an underscore.
std::string referenceName(const PlotWork& w, std::string_view id, std::string_view upperName) {
    std::string reference = std::string(id) + "_" + std::string(upperName);
    if (flag(w.state, pflag::NAME_LITERALS))
        for (char& ch : reference)
            if (!(std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '_')) ch = '_';
    return reference;
}

// Writes one group role in one of its three forms: a reference to a discrete attribute map, a
// generated uniform attribute variable, or the plain variable reference. classValue is the
// name handle recorded in uniformClassVars.
int32_t writeGroupRole(PlotWork& w, int32_t variable, std::string_view name, std::string_view roleText, std::string_view id,
                       const GroupMessages& messages, TextHandle classValue) {
    ProcedureState* st = w.state;
    const std::string upperName = zor::upperCase(name);
    bool mapFound = false;
    if (!id.empty()) {
        if (!mapContains(st->discreteAttrIds, textHandle(id))) {
            logText(messages.set, messages.unknownId, id);
        } else {
            mapFound = true;
            TextHandle recorded = mapGetHandle(st->discreteAttrRefs, textHandle(upperName));
            if (recorded != nullptr && !sameText(recorded, textHandle(referenceName(w, id, upperName)))) {
                logText(messages.set, messages.otherReference, name);
                mapFound = false;
            }
        }
    }

    if (!mapFound && st->uniformGroupMode != 1)
        return processVariable(w.stream, roleText.data(), static_cast<int32_t>(roleText.size()), variable, st, nullptr);

    if (int32_t rc = processVariable(w.stream, " ", 1, variable, st, nullptr); rc != 0) return rc;
    TextHandle key = textHandle(upperName);
    if (mapFound) {
        const std::string reference = referenceName(w, id, upperName);
        put(w.stream, roleText);
        put(w.stream, reference);
        mapAddHandles(st->discreteAttrRefs, key, textHandle(reference));
    } else {
        TextHandle generated = mapGetHandle(st->groupAttrVars, key);
        if (generated == nullptr) {
            char buffer[32];
            const int32_t n = xpsstr(buffer, 32, "__ATTRVAR%d__", ++st->attrVarCounter);
            generated = textHandle(std::string_view(buffer, static_cast<size_t>(n < 0 ? 0 : (n > 32 ? 32 : n))));
            mapAddHandles(st->groupAttrVars, key, generated);
        }
        put(w.stream, roleText);
        put(w.stream, handleText(generated));
    }
    mapAddHandles(st->uniformClassVars, key, classValue);
    return 0;
}

std::string_view idText(const PlotWork& w, int idCell) {
    if (idCell == 0) return w.attrIdText;
    if (!w.state->hasDiscreteAttrMap || !given(w.statement, idCell)) return {};
    return cellText(w.statement, idCell);
}

}  // namespace

int32_t writeGroupRoles(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;

    const int32_t variable = cellVariable(s, pcell::GROUP);
    if (variable == 0) {
        // A category chart after a summarised one must agree about GROUP= with it.
        if (k.followsCategoryChart && st->groupVarNum != 0) {
            xpmlog(854, 61);
            st->groupVarNum = 0;
            return 1;
        }
    } else {
        if (k.followsCategoryChart && st->groupVarNum == 0) {
            xpmlog(854, 61);
            st->groupVarNum = 0;
            return 1;
        }
        if (k.isLineChart && st->groupVarNum != 0 && st->groupDisplay == kGroupDisplayStack) xpmlog(854, 95);
        VariableInfo* info = variableInfo(st, variable);
        if (info == nullptr) return 1;
        const std::string name(nameOf(info));
        st->groupVarName = textHandle(name);
        st->groupVarType = info->type;
        if (k.isSummarisedCategory) {
            if (st->groupVarNum != 0 && st->groupVarNum != variable) {
                xpmlog(854, 103);
                return 1;
            }
            st->groupVarNum = variable;
        } else if (st->groupVarNum == 0) {
            st->groupVarNum = variable;
        }
        const std::string_view roleText = k.isWaterfall ? " colorGroup=" : " Group=";
        if (int32_t rc = writeGroupRole(w, variable, name, roleText, w.attrIdText, {854, 80, 81}, st->groupVarName); rc != 0)
            return rc;
        if (st->groupLabel == nullptr) {
            // The label of the descriptor looked up again: the role writer may have looked up others.
            VariableInfo* again = variableInfo(st, variable);
            const std::string_view label = again ? labelOf(again) : std::string_view{};
            st->groupLabel = label.empty() ? st->groupVarName : textHandle(label);
        }
        w.groupRoleGiven = true;
    }

    // The per-attribute group roles of SERIES and SPLINE.
    static constexpr GroupRole kAttributeRoles[] = {{266, 295, " LineColorGroup="},
                                                   {267, 296, " LinePatternGroup="},
                                                   {268, 293, " MarkerColorGroup="},
                                                   {269, 294, " MarkerSymbolGroup="}};
    for (const GroupRole& role : kAttributeRoles) {
        const int32_t roleVariable = cellVariable(s, role.cell);
        if (roleVariable == 0) continue;
        VariableInfo* info = variableInfo(st, roleVariable);
        if (info == nullptr) return 1;
        const std::string name(nameOf(info));
        TextHandle nameHandle = textHandle(name);
        if (st->groupVarSet != nullptr) {
            MethodArg cells[] = {argHandle(0, nameHandle), argInt(0, 1)};
            kxCall(st->groupVarSet, M_add, cells);
        }
        if (int32_t rc = writeGroupRole(w, roleVariable, name, role.roleText, idText(w, role.idCell), {860, 73, 74}, nameHandle);
            rc != 0)
            return rc;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Marker options
// ---------------------------------------------------------------------------------------------
namespace {

constexpr int kMarkerStyle = 53;
constexpr AttrMember kMarkerColour{AttrKind::Color, 11};
constexpr AttrMember kMarkerSymbol{AttrKind::Symbol, 12};
constexpr AttrMember kMarkerSize{AttrKind::Size, 13, 67};
constexpr int kMarkerCharStyle = 76;
constexpr int kMarkerFillStyle = 207;
constexpr int kOutlineStyle = 208;  // MARKEROUTLINEATTRS= and the OUTLINEATTRS= of bars and TEXT
constexpr AttrMember kOutlineColour{AttrKind::Color, 210};
constexpr AttrMember kOutlineThickness{AttrKind::Thickness, 211, 212};

std::string styleName(int32_t index) {
    char buffer[32];
    const int32_t n = xpsstr(buffer, 32, "GraphData%d", index);
    return std::string(buffer, static_cast<size_t>(n < 0 ? 0 : (n > 32 ? 32 : n)));
}

bool cycledLineChart(const PlotWork& w) {
    return w.state->autoCycleCode == 6 && w.kind.isLineChart && w.state->groupVarNum == 0;
}

}  // namespace

int32_t writeMarkerOptions(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;

    const bool markers = flag(st, 1);
    if (markers && !k.isScatter) {
        put(w.stream, " display=(markers)");
        if (st->subpixelMode < kSubpixelRequested) st->subpixelMode = kSubpixelFirstScatter;
    }

    if (const int32_t variable = cellVariable(s, 27); variable != 0) {
        if (int32_t rc = processVariable(w.stream, " MarkerCharacter=", 17, variable, st, nullptr); rc != 0) return rc;
        w.markerCharacters = true;
    }

    const AttrMembers markerMembers = {kMarkerColour, kMarkerSymbol, kMarkerSize};
    const bool markerAttrs = attrGroupGiven(s, kMarkerStyle, markerMembers);
    if (k.elementClass == 3 || !markerAttrs) {
        if (cycledLineChart(w))
            put(w.stream, " Markerattrs=" + styleName(st->styleIndex));
        else if (k.isDotChart && st->groupVarNum == 0 && !flag(st, 56))
            put(w.stream, " Markerattrs=(symbol=circlefilled)");
    } else if (w.markerCharacters) {
        xpmlog(854, 25);
    } else {
        const std::string cycled = cycledLineChart(w) ? styleName(st->styleIndex) : std::string();
        if (int32_t rc = writeAttrGroup(w, " Markerattrs=", kMarkerStyle, markerMembers, ")", cycled); rc != 0) return rc;
    }

    const AttrMembers charMembers = {{AttrKind::Color, 71},      {AttrKind::Family, 72}, {AttrKind::Size, 73, 67},
                                     {AttrKind::Weight, 74},     {AttrKind::Style, 75}};
    if (k.elementClass == 1 && w.markerCharacters && attrGroupGiven(s, kMarkerCharStyle, charMembers))
        if (int32_t rc = writeAttrGroup(w, " MarkerCharacterAttrs=", kMarkerCharStyle, charMembers, ")"); rc != 0) return rc;

    if (flag(st, 64) && (k.elementClass == 1 || (k.elementClass == 2 && markers))) {
        put(w.stream, " filledOutlinedMarkers=true");
        const AttrMembers fillMembers = {{AttrKind::FillColor, 209}};
        if (attrGroupGiven(s, kMarkerFillStyle, fillMembers))
            writeAttrGroup(w, " MarkerFillattrs=", kMarkerFillStyle, fillMembers, ")");
        const AttrMembers outlineMembers = {kOutlineColour, kOutlineThickness};
        if (attrGroupGiven(s, kOutlineStyle, outlineMembers))
            writeAttrGroup(w, " MarkerOutlineattrs=", kOutlineStyle, outlineMembers, ")");
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Line and outline options
// ---------------------------------------------------------------------------------------------

int32_t writeLineOptions(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;

    // The automatic line styles, tested in this order.
    std::string cycled;  // a "GraphData%d" style (rules 1 to 3)
    std::string_view fit;  // "GraphFit" or "GraphFit2" (rule 4)
    if (cycledLineChart(w)) {
        cycled = styleName(st->styleIndex);
    } else if (st->autoCycleCode == 7 && (k.isEllipse || k.isEllipseParm)) {
        cycled = styleName(st->styleIndex);
    } else if (st->autoCycleCode == 5 && k.isDensity && st->groupVarNum == 0) {
        cycled = styleName(st->styleIndex);
    } else if (st->autoCycleCode == 4 && k.isDensity && st->groupVarNum == 0) {
        fit = st->styleIndex <= 1 ? "GraphFit" : "GraphFit2";
    }

    constexpr int kLineStyle = 54;
    const AttrMember colour{AttrKind::Color, 14};
    const AttrMember pattern{AttrKind::Pattern, 15};
    const AttrMember thickness{AttrKind::Thickness, 16, 68};
    const std::string_view keyword = k.elementClass == 3 ? " OutLineAttrs=" : " Lineattrs=";
    const bool lineOptions = k.elementClass >= 2 && attrGroupGiven(s, kLineStyle, {colour, pattern, thickness});

    if (!lineOptions) {
        if (!cycled.empty()) {
            put(w.stream, keyword);
            put(w.stream, cycled);
            if (k.isDensity) put(w.stream, "(thickness=GraphFit:lineThickness)");
            w.cycledLineStyle = k.isLineChart;
        } else if (!fit.empty()) {
            put(w.stream, " Lineattrs=");
            put(w.stream, fit);
        } else if (k.isDensity) {
            put(w.stream, " LineAttrs=(thickness=GraphFit:lineThickness)");
        }
    } else {
        put(w.stream, keyword);
        bool densityThickness = false;
        if (given(s, kLineStyle)) {
            put(w.stream, cellText(s, kLineStyle));
        } else if (!cycled.empty()) {
            put(w.stream, cycled);
            w.cycledLineStyle = k.isLineChart;
            densityThickness = k.isDensity;
        } else if (!fit.empty()) {
            put(w.stream, fit);
        } else {
            densityThickness = k.isDensity;
        }
        const bool members = anyGiven(s, {colour, pattern, thickness});
        if (members || densityThickness) {
            put(w.stream, "(");
            if (given(s, colour.cell)) writeAttrMember(w, colour);
            if (given(s, pattern.cell)) writeAttrMember(w, pattern);
            if (given(s, thickness.cell))
                writeAttrMember(w, thickness);
            else if (densityThickness)
                put(w.stream, " Thickness=GraphFit:lineThickness");
            put(w.stream, ")");
        }
    }

    // Outline of bars and TEXT: no defaults and no pattern.
    const AttrMembers outlineMembers = {kOutlineColour, kOutlineThickness};
    if (k.elementClass == 3 && attrGroupGiven(s, kOutlineStyle, outlineMembers))
        writeAttrGroup(w, " OutLineAttrs=", kOutlineStyle, outlineMembers, ")");
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Data-label placement and label text attributes
// ---------------------------------------------------------------------------------------------

int32_t writeDataLabelPlacement(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    constexpr int kDataLabelPos = 128;
    constexpr int kSplitChar = 205;

    const bool dataLabels = flag(st, pflag::DATALABEL);
    if (k.isBarChart || k.isLineChart || k.isDotChart) {
        w.dataLabelVariable = dataLabels && cellVariable(s, 18) != 0;
        const int32_t statistic = given(s, pcell::STAT) ? cellCode(s, pcell::STAT) : 1;
        const bool forcedByLimits =
            k.isBarChart && ((statistic == 2 && (given(s, pcell::LIMITS) || given(s, pcell::LIMITSTAT))) ||
                             (k.isPreSummarised && (given(s, pcell::LIMITUPPER) || given(s, pcell::LIMITLOWER))));
        const int32_t forced = k.isHorizontal ? 5 : 3;
        if (given(s, kDataLabelPos)) {
            const int32_t position = cellCode(s, kDataLabelPos);
            if (forcedByLimits && position < 2) {
                xpmlog(854, 66, position, statistic);
                w.dataLabelPosition = forced;
            } else {
                w.dataLabelPosition = position;
            }
        } else {
            w.dataLabelPosition = forcedByLimits ? forced : 0;
        }
        if ((k.isLineChart || k.isDotChart) && given(s, kSplitChar) && w.dataLabelPosition < 2) {
            put(w.stream, " dataLabelPosition=TopRight");
            xpmlog(854, 100);
        }
    } else if (given(s, kDataLabelPos)) {
        static constexpr std::string_view kPositions[] = {"Top",      "Bottom",     "Left",        "Right", "TopLeft",
                                                          "TopRight", "BottomLeft", "BottomRight", "Center"};
        const int32_t position = cellCode(s, kDataLabelPos);
        // DATA is where the labels go by default: nothing is written for it.
        if (position >= 2 && position <= 10) {
            put(w.stream, " dataLabelPosition=");
            put(w.stream, kPositions[position - 2]);
        }
    } else if (given(s, kSplitChar) && dataLabels && !k.isBoxPlot && !k.isBlock) {
        put(w.stream, " dataLabelPosition=TopRight");
        xpmlog(854, 100);
    }

    if (flag(st, 79)) put(w.stream, k.isBasicBar ? " SegmentLabel=true" : " SegmentLabelType=auto");

    if (given(s, 277)) {
        static constexpr std::string_view kPolicies[] = {"Thin", "None", "NoClip"};
        const int32_t policy = cellCode(s, 277);
        put(w.stream, " segmentLabelFitPolicy=");
        put(w.stream, policy >= 1 && policy <= 3 ? kPolicies[policy - 1] : kPolicies[0]);
    }

    const AttrMembers labelMembers = {{AttrKind::Color, 112},  {AttrKind::Family, 114}, {AttrKind::Size, 113, 132},
                                      {AttrKind::Weight, 115}, {AttrKind::Style, 116}};
    if (attrGroupGiven(s, 111, labelMembers)) {
        const std::string_view keyword = k.isWaterfall || k.isBasicBar ? " BarLabelAttrs="
                                         : k.isBlock                  ? " ValueAttrs="
                                         : k.isText                   ? " TextAttrs="
                                                                      : " DataLabelAttrs=";
        writeAttrGroup(w, keyword, 111, labelMembers, " )");
    }
    const AttrMembers segmentMembers = {{AttrKind::Color, 271},  {AttrKind::Size, 272, 273}, {AttrKind::Family, 274},
                                        {AttrKind::Weight, 275}, {AttrKind::Style, 276}};
    if (attrGroupGiven(s, 270, segmentMembers)) writeAttrGroup(w, " SegmentLabelAttrs=", 270, segmentMembers, " )");
    return 0;
}

}  // namespace qvplot
