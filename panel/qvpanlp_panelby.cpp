// The PANELBY statement: the head of the panel layout statement ("layout datapanel" with its
// class variables, or "layout datalattice" with its row and column variables) and every panel
// option the statement settles; the class variables become data columns and their sort
// requests are recorded for the driver's class sort.
#include <string>
#include <string_view>

#include "common/attr_text.h"
#include "common/kx_calls.h"
#include "common/shared_statements.h"
#include "common/template_text.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "panel/qvpanel_cells.h"
#include "panel/qvpanl_driver.h"
#include "panel/qvpanlp.h"

namespace qvpanel {

namespace kx = zor::kx;
namespace pb = cells::panelby;
using zor::put;

namespace {

constexpr int32_t kMsgLatticeVariables = 20;
constexpr int32_t kMsgOneLatticeVariable = 66;
constexpr int32_t kMsgStatisticSortOneVariable = 85;


// panelSortMode values.
constexpr int32_t kSortModeUnformatted = 1;
constexpr int32_t kSortModeData = 2;
constexpr int32_t kSortModeMean = 3;
constexpr int32_t kSortModeMedian = 4;
constexpr int32_t kSortModeFrequency = 5;
// This and the next constant are codes of the SORT cells, not panelSortMode values. A variable
// gets kSortAuto when the list gives it no code or when a statistic sort is refused.
constexpr int32_t kSortAuto = 1;
constexpr int32_t kSortDescFreq = 12;

// What the writers below share during one call of parsePanelBy. Nothing here is owned: variables
// points into the statement's VARIABLES cell and is only read below index count.
struct Panel {
    StatementNode* statement;
    ProcedureState* state;
    KxObject* stream;
    int32_t layout;  // 0 or 1 PANEL, 2..4 the lattices
    int32_t count;   // class variables
    const int32_t* variables;
};

// Returns null when xvname leaves the pointer unset, so callers must accept null, as registerClass
// and nameOf do.
zor::VariableInfo* describe(ProcedureState* state, int32_t variable) {
    zor::VariableInfo* info = nullptr;
    zor::xvname(state->inputDataSet, variable, &info);
    return info;
}

// The view takes its size from nameLength and does not count on a terminator. A missing descriptor
// or name gives an empty view.
std::string_view nameOf(const zor::VariableInfo* info) {
    return info != nullptr && info->name != nullptr ? std::string_view(info->name, static_cast<size_t>(info->nameLength))
                                                    : std::string_view{};
}

// Registers a class variable once: the class list, the data columns and a column of the data
// object labelled by its name when it has no label.
void registerClass(ProcedureState* state, zor::VariableInfo* info) {
    // An index other than 0 means the variable is already listed. A variable named twice is
    // therefore still written twice in the template, but gets one data column.
    if (info == nullptr || kx::listIndexOf(state->classVars, info->number) != 0) return;
    kx::listAddInt(state->classVars, info->number);
    kx::listAddInt(state->columnVarNums, info->number);
    // The column is added before M_setColumn is called, so that there is a column for the label to
    // go to.
    zor::addMirroredColumn(state->dataObject, info);
    if (info->labelLength == 0) {
        const std::string_view name = nameOf(info);
        zor::TextHandle handle = zor::qmttxt(name.data(), static_cast<int32_t>(name.size()));
        zor::MethodArg label[] = {zor::argHandle(zor::A_columnName, handle), zor::argHandle(zor::A_labelText, handle)};
        zor::kxCall(state->dataObject, zor::M_setColumn, label);
    }
}

// A variable name in the template: a name literal under the name-literal rule, and wherever the
// name is not a plain name (it is written bare, so nothing else may pass).
void putName(const Panel& p, std::string_view name, bool literalsAllowed) {
    if ((literalsAllowed && zor::stateFlag(p.state, zor::kFlagNameLiterals)) || !zor::isPlainName(name))
        zor::writeNameLiteral(p.stream, name.data(), static_cast<int32_t>(name.size()));
    else
        put(p.stream, name);
}

// Writing a role also registers its variable, so classVars fills in the order in which writeHead
// emits the roles.
void putClass(const Panel& p, int32_t index, std::string_view role) {
    zor::VariableInfo* info = describe(p.state, p.variables[index]);
    registerClass(p.state, info);
    put(p.stream, role);
    putName(p, nameOf(info), true);
}

// Returns 1 after a message when a lattice has the wrong number of variables. The count is tested
// before any putClass call, so a refused statement registers no class variable, though the opening
// words are already in the stream.
int32_t writeHead(const Panel& p) {
    if (p.layout >= kLayoutLattice) {
        put(p.stream, "layout datalattice");
        if (p.layout == kLayoutLattice) {
            if (p.count != 2) {
                zor::xpmlog(kMessageSet, kMsgLatticeVariables);
                return 1;
            }
            // The first variable is the column variable and the second the row variable.
            // writeSortOrder relies on the same order when it pairs sort codes with roles.
            putClass(p, 0, " columnvar=");
            putClass(p, 1, " rowvar=");
        } else {
            if (p.count != 1) {
                zor::xpmlog(kMessageSet, kMsgOneLatticeVariable);
                return 1;
            }
            putClass(p, 0, p.layout == kLayoutRowLattice ? " rowvar=" : " columnvar=");
        }
    } else {
        put(p.stream, "layout datapanel");
        put(p.stream, " classvars=(");
        for (int32_t i = 0; i < p.count; ++i) putClass(p, i, " ");
        put(p.stream, ")");
    }
    // The slash separates the required arguments from the options, so everything parsePanelBy
    // writes later must follow it.
    put(p.stream, " /");
    return 0;
}

// Numbers from 1: index 0 gives "_cls_1". The sortorder and rolename lists both use it, so that
// their names match.
std::string roleName(int32_t index) { return "_cls_" + std::to_string(index + 1); }

// Writes one sort entry for each class variable and records its code in panelSortOptions at the
// same time. SORT applies one code to all variables and wins over SORT_LIST, whose codes are
// matched by position.
void writeSortOrder(const Panel& p) {
    const StatementNode* s = p.statement;
    const bool single = cellGiven(s, pb::cell::SORT);
    const bool list = cellGiven(s, pb::cell::SORT_LIST);
    if (!single && !list) return;
    int32_t singleCode = single ? cellOrdinal(s, pb::cell::SORT) : 0;
    // Single codes above 6 sort by a statistic and are accepted for one class variable only. With
    // code 12 and two variables, message 85 is logged, both variables get code 1 and the statement
    // carries on.
    if (single && singleCode > 6 && p.count > 1) {
        zor::xpmlog(kMessageSet, kMsgStatisticSortOneVariable);
        singleCode = kSortAuto;
    }
    const zor::OptionCell& listCell = cellOf(s, pb::cell::SORT_LIST);
    const int32_t listCount = list ? listCell.value.count : 0;
    // The list cell holds its codes as doubles; they are cast to integers when read.
    const double* listCodes = list ? static_cast<const double*>(listCell.data) : nullptr;
    put(p.stream, " sortorder=(");
    for (int32_t i = 0; i < p.count; ++i) {
        int32_t code = singleCode;
        // A list shorter than the variables is filled up with kSortAuto: the list (3) with two
        // variables gives codes 3 and 1, hence AscendingFormatted and _InternalData.
        if (!single) code = listCodes != nullptr && i < listCount ? static_cast<int32_t>(listCodes[i]) : kSortAuto;
        // Stays in place for each code without a template keyword of its own; those requests
        // travel only through panelSortMode and panelSortOptions.
        std::string_view text = "_InternalData";
        switch (code) {
            // panelSortMode is one value for the whole statement, so the last variable whose code
            // sets it decides. Codes 1, 3 and 5 leave it unchanged.
            case 2: case 4: p.state->panelSortMode = kSortModeUnformatted; break;
            case 3: text = "AscendingFormatted"; break;
            case 5: text = "DescendingFormatted"; break;
            case 6: text = "Data"; p.state->panelSortMode = kSortModeData; break;
            case 7: case 8: p.state->panelSortMode = kSortModeMean; break;
            case 9: case 10: p.state->panelSortMode = kSortModeMedian; break;
            case 11: case kSortDescFreq: p.state->panelSortMode = kSortModeFrequency; break;
            default: break;
        }
        // Records the code after any fallback, one entry per variable in variable order, so a
        // refused statistic sort is stored as 1.
        kx::listAddInt(p.state->panelSortOptions, code);
        if (p.layout == kLayoutRowLattice) {
            put(p.stream, " rowvar=");
        } else if (p.layout == kLayoutColumnLattice) {
            put(p.stream, " columnvar=");
        } else if (p.layout == kLayoutLattice) {
            put(p.stream, i == 0 ? " columnvar=" : " rowvar=");
        } else {
            put(p.stream, roleName(i));
            put(p.stream, "=");
        }
        put(p.stream, text);
        put(p.stream, " ");
    }
    put(p.stream, ")");
    // Ties the _cls_ names used in sortorder to the real variables. Lattices need no such list
    // because their entries name rowvar and columnvar directly.
    if (p.layout < kLayoutLattice) {
        put(p.stream, " rolename=(");
        for (int32_t i = 0; i < p.count; ++i) {
            put(p.stream, roleName(i));
            put(p.stream, "=");
            // Passing false keeps the name-literal flag from forcing a literal here; a name that
            // is not plain still becomes one.
            putName(p, nameOf(describe(p.state, p.variables[i])), false);
            put(p.stream, " ");
        }
        put(p.stream, ")");
    }
}

// The converted colour is exactly eight characters with no terminator, so it is written by array
// size and not as a C string.
void putColour(KxObject* stream, std::string_view text) {
    char colour[8];
    zor::process_color(text.data(), static_cast<int32_t>(text.size()), colour);
    put(stream, std::string_view(colour, sizeof colour));
}

// The view points into the cell's own data and must not outlive it. A cell of another kind,
// without data or with a count of 0 or less reads as empty.
std::string_view textOf(const StatementNode* s, int cell) {
    const zor::OptionCell& c = cellOf(s, cell);
    if ((c.kind != zor::OPTION_TEXT && c.kind != zor::OPTION_NAMES) || c.data == nullptr || c.value.count <= 0) return {};
    return {static_cast<const char*>(c.data), static_cast<size_t>(c.value.count)};
}

// Each length precedes its pointer because the views need not be terminated. The fixed result 1
// lets a caller log and fail in one return.
int32_t notAName(std::string_view value, std::string_view option) {
    zor::xpmlog(990, 27, static_cast<int32_t>(value.size()), value.data(), static_cast<int32_t>(option.size()),
                option.data());
    return 1;
}

// A style name comes first and single attributes follow in parentheses; either part may stand
// alone. Weight code 2 without a style gives " HeaderLabelAttrs=( Weight=bold )".
int32_t writeHeaderAttrs(const Panel& p) {
    const StatementNode* s = p.statement;
    const bool style = cellGiven(s, pb::cell::HEADERATTRS);
    const bool any = cellGiven(s, pb::cell::HEADERATTRS_COLOR) || cellGiven(s, pb::cell::HEADERATTRS_SIZE) ||
                     cellGiven(s, pb::cell::HEADERATTRS_FAMILY) || cellGiven(s, pb::cell::HEADERATTRS_WEIGHT) ||
                     cellGiven(s, pb::cell::HEADERATTRS_STYLE);
    if (!style && !any) return 0;
    put(p.stream, " HeaderLabelAttrs=");
    if (style) {
        const std::string_view name = textOf(s, pb::cell::HEADERATTRS);
        // The style name is written bare, so anything but a plain name is refused before it
        // reaches the template.
        if (!zor::isPlainName(name)) return notAName(name, "HEADERATTRS=");
        put(p.stream, name);
    }
    // Stops here when only a style was given, so no empty parentheses are written.
    if (!any) return 0;
    put(p.stream, "(");
    if (cellGiven(s, pb::cell::HEADERATTRS_COLOR)) {
        put(p.stream, " Color=");
        putColour(p.stream, textOf(s, pb::cell::HEADERATTRS_COLOR));
    }
    if (cellGiven(s, pb::cell::HEADERATTRS_SIZE)) {
        put(p.stream, " Size=");
        zor::putNumber(p.stream, cellOf(s, pb::cell::HEADERATTRS_SIZE).value.number);
        put(p.stream, zor::unitText(cellOrdinal(s, pb::cell::HEADERATTRS_SIZE_UNIT)));
    }
    if (cellGiven(s, pb::cell::HEADERATTRS_FAMILY)) {
        const std::string_view family = textOf(s, pb::cell::HEADERATTRS_FAMILY);
        put(p.stream, " Family=");
        zor::putQuoted(p.stream, family);
    }
    // Code 2 selects bold and any other given code normal; the style cell below works the same way
    // with italic.
    if (cellGiven(s, pb::cell::HEADERATTRS_WEIGHT))
        put(p.stream, cellOrdinal(s, pb::cell::HEADERATTRS_WEIGHT) == 2 ? " Weight=bold" : " Weight=normal");
    if (cellGiven(s, pb::cell::HEADERATTRS_STYLE))
        put(p.stream, cellOrdinal(s, pb::cell::HEADERATTRS_STYLE) == 2 ? " Style=italic" : " Style=normal");
    put(p.stream, " )");
    return 0;
}

}  // namespace

// Returns 0, or 1 once a message has been logged for the head or the header style name. Text
// written before a failure stays in the stream.
int32_t parsePanelBy(StatementNode* statement, ProcedureState* state, KxObject* stream) {
    const zor::OptionCell& variables = cellOf(statement, pb::cell::VARIABLES);
    // A VARIABLES cell that does not hold names counts as zero variables, and so does one without
    // data, which keeps the loops off a null pointer.
    Panel p{statement, state, stream, cellOrdinal(statement, pb::cell::LAYOUT),
            variables.kind == zor::OPTION_NAMES ? variables.value.count : 0,
            static_cast<const int32_t*>(variables.data)};
    if (p.variables == nullptr) p.count = 0;
    const bool panel = p.layout < kLayoutLattice;
    auto has = [statement](int n) { return statementFlag(statement, n); };

    // Must run first: it registers the class variables and writes the slash that opens the option
    // part.
    if (writeHead(p) != 0) return 1;
    writeSortOrder(p);
    if (has(pb::flag::SKIPEMPTYCELLS)) put(stream, " SkipEmptyCells=true");
    if (panel) put(stream, has(pb::flag::SPARSE) ? " sparse=true" : " sparse=false");
    if (has(pb::flag::PROPORTIONAL)) {
        // A weight is written only for a direction the layout has: a column lattice gets no
        // rowweight, a row lattice no columnweight, and the other layouts get both.
        if (p.layout != kLayoutColumnLattice) put(stream, " rowweight=proportional");
        if (p.layout != kLayoutRowLattice) put(stream, " columnweight=proportional");
    }
    if (has(pb::flag::MISSING)) {
        put(stream, " includeMissingClass=true");
        // Keeps the choice in the state as well as in the template. It is only ever set here, not
        // cleared in the other branch.
        state->panelMissingClass = 1;
    } else {
        put(stream, " includeMissingClass=false");
    }
    // NOHEADER takes precedence when NOVARNAME is given too.
    if (has(pb::flag::NOHEADER))
        put(stream, " headerLabelDisplay=None");
    else if (has(pb::flag::NOVARNAME))
        put(stream, " headerLabelDisplay=Value");
    if (has(pb::flag::NOHEADERBORDER)) put(stream, " headerBorder=false");
    // Row headers apply only to layouts with a row variable, and column headers below only to
    // those with a column variable.
    if (p.layout == kLayoutLattice || p.layout == kLayoutRowLattice) {
        if (cellGiven(statement, pb::cell::ROWHEADERPOS)) {
            static constexpr std::string_view kRow[] = {"left", "right", "both"};
            const int32_t code = cellOrdinal(statement, pb::cell::ROWHEADERPOS);
            // Guards the table index: code 2 reads kRow[1], "right", while a code outside 1 to 3
            // writes nothing.
            if (code >= 1 && code <= 3) {
                put(stream, " rowHeaders=");
                put(stream, kRow[code - 1]);
            }
        }
    }
    if (p.layout == kLayoutLattice || p.layout == kLayoutColumnLattice) {
        if (cellGiven(statement, pb::cell::COLHEADERPOS)) {
            static constexpr std::string_view kColumn[] = {"top", "bottom", "both"};
            const int32_t code = cellOrdinal(statement, pb::cell::COLHEADERPOS);
            if (code >= 1 && code <= 3) {
                put(stream, " columnHeaders=");
                put(stream, kColumn[code - 1]);
            }
        }
    }
    if (cellGiven(statement, pb::cell::HEADERBACKCOLOR)) {
        put(stream, " HeaderBackgroundColor=");
        putColour(stream, textOf(statement, pb::cell::HEADERBACKCOLOR));
    }
    if (cellGiven(statement, pb::cell::SPACING)) {
        zor::OptionCell& cell = *zor::writableCell(statement, pb::cell::SPACING);
        // Caps the spacing at the largest 32-bit integer and stores it back in the statement's
        // cell, so later readers of that cell see the capped value too.
        if (cell.value.number > 2147483647.0) cell.value.number = 2147483647.0;
        const std::string spacing = zor::formatG(cell.value.number, 8);
        put(stream, " rowgutter=");
        put(stream, spacing);
        put(stream, " columngutter=");
        put(stream, spacing);
    }
    // Code 1 gives unionall to the rows and union to the columns, code 2 the reverse. Code 3
    // writes no range option, and any other value gives unionall to both.
    switch (cellOrdinal(statement, pb::cell::UNISCALE)) {
        case 1: put(stream, " rowDataRange=unionall columnDataRange=union"); break;
        case 2: put(stream, " columnDataRange=unionall rowDataRange=union"); break;
        case 3: break;
        default: put(stream, " rowDataRange=unionall columnDataRange=unionall"); break;
    }
    put(stream, " panelNumber=_panelnumber_");
    put(stream, " cellHeightMin=2px cellWidthMin=2px");
    put(stream, cellOrdinal(statement, pb::cell::START) == 2 ? " start=BottomLeft" : " start=TopLeft");
    // The header attributes come last, and their result becomes the result of the whole statement.
    return writeHeaderAttrs(p);
}

}  // namespace qvpanel
