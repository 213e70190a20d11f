// The observation scatter of a fit plot: a ScatterPlot of X and Y written before the fit
// statement, with its data tips, group role, markers, data labels and the frequency role that
// also carries the WEIGHT= filter.
#include <algorithm>

#include "common/fit_plots_internal.h"
#include "common/plot_sections.h"
#include "common/text_escape.h"
#include "host/services.h"
#include "host/text.h"

namespace zor::fit {

namespace {

// Position counts from 1, so 3 gives " _tipvar3_". The leading blank is what separates the entries
// when the names are written one after another in a list. The clamp keeps the formatter's result
// between 0 and the buffer size before it becomes the string's length.
std::string tipRole(int32_t position) {
    char buffer[20];
    const int32_t n = std::clamp(xpsstr(buffer, 20, " _tipvar%d_", position), 0, 20);
    return std::string(buffer, static_cast<size_t>(n));
}

// Item i of a text-list option, or an empty text.
std::string_view listItem(StatementNode* s, int cell, int32_t i) {
    // The index counts from 0. The returned view borrows the text zparm points to, so it must not
    // outlive the option cell; a null pointer or a length of 0 or less gives an empty view.
    int32_t length = 0;
    const char* text = zparm(statementCell(s, cell), i, &length);
    return text != nullptr && length > 0 ? std::string_view(text, static_cast<size_t>(length)) : std::string_view{};
}

// An option that was not given counts as 0 items, so the loops over it do not run.
int32_t listCount(StatementNode* s, int cell) { return given(s, cell) ? zparmn(statementCell(s, cell)) : 0; }

// Kind of TIPLABEL= item i: 1 a quoted string, 2 a name.
int32_t tipLabelKind(StatementNode* s, int cell, int32_t i) {
    // The kinds come in two shapes: one number held in the cell itself, which describes item 0
    // only, or an array of doubles with value.count entries. An item without a kind of its own
    // counts as a quoted string: with two kinds recorded, item index 2 gives 1.
    const OptionCell* c = statementCell(s, cell);
    if (c->kind != OPTION_NUMBER) return 1;
    if (c->data == nullptr) return i == 0 ? static_cast<int32_t>(c->value.number) : 1;
    if (i >= c->value.count) return 1;
    return static_cast<int32_t>(static_cast<const double*>(c->data)[i]);
}

// Gives each TIP= variable a numbered role and refers to it by that role name afterwards. Two
// variables give rolename=( _tipvar1_=... _tipvar2_=...) tip=( _tipvar1_ _tipvar2_), and the
// format and label lists reuse the same names. Without a filled name list nothing is written, so
// TIPFORMAT= and TIPLABEL= have no effect alone.
int32_t writeDataTips(FitWork& w) {
    StatementNode* s = w.statement;
    KxObject* out = w.stream;
    const OptionCell* tip = statementCell(s, w.c->tip);
    if (tip->kind != OPTION_NAMES || tip->data == nullptr || tip->value.count < 1) return 0;
    const int32_t n = tip->value.count;
    const auto* variables = static_cast<const int32_t*>(tip->data);

    int32_t status = 0;
    put(out, " rolename=(");
    for (int32_t j = 1; j <= n; ++j) {
        put(out, tipRole(j));
        put(out, "=");
        // The role text is just two blanks because the role's name and its equals sign are already
        // on the stream.
        status = w.role("  ", 2, variables[j - 1]);
    }
    put(out, ")");
    put(out, " tip=(");
    for (int32_t j = 1; j <= n; ++j) put(out, tipRole(j));
    put(out, ")");

    bool opened = false;
    // Items beyond the number of tip variables are dropped, since they would name a role that was
    // not defined above: three formats for two variables use the first two.
    const int32_t formats = std::min(listCount(s, w.c->tipFormat), n);
    for (int32_t i = 0; i < formats; ++i) {
        const std::string_view item = listItem(s, w.c->tipFormat, i);
        // A format is recognised by its period. Any other item writes nothing, and is reported
        // unless it is the automatic item, but it still uses up its position: AUTO followed by
        // DOLLAR8.2 gives tipformat=( _tipvar2_=DOLLAR8.2).
        if (item.find('.') == std::string_view::npos) {
            if (!isAutoItem(item)) logText(w.calls->messages.tipItem, item);
            continue;
        }
        // The list is opened by the first item that is really written, so a list of automatic
        // items leaves no empty parentheses behind.
        put(out, opened ? "" : " tipformat=(");
        opened = true;
        put(out, tipRole(i + 1));
        put(out, "=");
        put(out, item);
    }
    if (opened) put(out, ")");

    opened = false;
    const int32_t labels = std::min(listCount(s, w.c->tipLabel), n);
    for (int32_t i = 0; i < labels; ++i) {
        const std::string_view item = listItem(s, w.c->tipLabel, i);
        // Only an unquoted name is checked for the automatic item; a quoted string is taken as a
        // label whatever it says.
        if (tipLabelKind(s, w.c->tipLabelKind, i) == 2) {
            if (!isAutoItem(item)) logText(w.calls->messages.tipItem, item);
            continue;
        }
        put(out, opened ? "" : " tiplabel=(");
        opened = true;
        put(out, tipRole(i + 1));
        put(out, "=\"");
        putEscaped(out, item);
        put(out, "\"");
    }
    if (opened) put(out, ")");
    return status;
}

// Markers follow the attribute cycle only under codes 8 and 9, while the fit line also follows it
// under 2 and 3. Code 9 with style index 3 gives GraphData3; code 8 gives GraphFit for an index up
// to 1 and GraphFit2 above. For other codes the cycled style stays empty.
void writeMarkers(FitWork& w) {
    StatementNode* s = w.statement;
    const ProcedureState* st = w.state;
    const FitPlotCells& c = *w.c;
    KxObject* out = w.stream;
    std::string cycled;
    if (st->autoCycleCode == 9)
        cycled = "GraphData" + std::to_string(st->styleIndex);
    else if (st->autoCycleCode == 8)
        cycled = st->styleIndex <= 1 ? "GraphFit" : "GraphFit2";

    const bool style = given(s, c.markerAttrs);
    const bool colour = given(s, c.markerColor);
    const bool symbol = given(s, c.markerSymbol);
    const bool size = given(s, c.markerSize);
    if (style || colour || symbol || size) {
        put(out, " Markerattrs=");
        // A style element from the statement replaces the cycled one; the single colour, symbol
        // and size settings then follow in parentheses as overrides of whichever was written.
        put(out, style ? cellText(s, c.markerAttrs) : std::string_view(cycled));
        if (colour || symbol || size) {
            put(out, "(");
            if (colour) {
                put(out, " Color=");
                putColour(out, cellText(s, c.markerColor));
            }
            if (symbol) {
                put(out, " Symbol=");
                put(out, cellText(s, c.markerSymbol));
            }
            if (size) {
                put(out, " Size=");
                putNumber(out, cellNumber(s, c.markerSize));
                put(out, unitText(cellCode(s, c.markerSizeUnit)));
            }
            put(out, ")");
        }
    } else if (w.groupVariable == 0 && !cycled.empty()) {
        // Reached only when the statement sets no marker attribute. A grouped scatter gets no
        // cycled style here, because one fixed style element would compete with the styles of its
        // groups.
        put(out, " MarkerAttrs=");
        put(out, cycled);
    }

    // The fill and outline options below are written only together with
    // filledOutlinedMarkers=true; without the flag they are ignored.
    if (!flag(w, c.flagFilledOutlinedMarkers)) return;
    put(out, " filledOutlinedMarkers=true");
    if (given(s, c.markerFill) || given(s, c.markerFillColor)) {
        put(out, " MarkerFillattrs=");
        if (given(s, c.markerFill)) put(out, cellText(s, c.markerFill));
        if (given(s, c.markerFillColor)) {
            put(out, "(Color=");
            putColour(out, cellText(s, c.markerFillColor));
            put(out, ")");
        }
    }
    const bool outlineColour = given(s, c.markerOutlineColor);
    const bool outlineThickness = given(s, c.markerOutlineThickness);
    if (given(s, c.markerOutline) || outlineColour || outlineThickness) {
        put(out, " MarkerOutlineattrs=");
        if (given(s, c.markerOutline)) put(out, cellText(s, c.markerOutline));
        if (outlineColour || outlineThickness) {
            put(out, "(");
            if (outlineColour) {
                put(out, " Color=");
                putColour(out, cellText(s, c.markerOutlineColor));
            }
            if (outlineThickness) {
                put(out, " Thickness=");
                putNumber(out, cellNumber(s, c.markerOutlineThickness), w.calls->markerOutlineThicknessField);
                put(out, unitText(cellCode(s, c.markerOutlineThicknessUnit)));
            }
            put(out, ")");
        }
    }
}

// The data labels' split character and position.
void writeDataLabelSplitAndPosition(FitWork& w) {
    StatementNode* s = w.statement;
    const FitPlotCells& c = *w.c;
    KxObject* out = w.stream;
    const bool split = given(s, c.splitChar);
    if (split) putSplitOptions(w, "DataLabel");
    if (given(s, c.dataLabelPos)) {
        static constexpr std::string_view kPositions[] = {"Top",      "Bottom",     "Left",        "Right", "TopLeft",
                                                          "TopRight", "BottomLeft", "BottomRight", "Center"};
        // The codes start at 2, so code 2 takes index 0 ("Top") and code 10 takes index 8
        // ("Center"). The range test keeps the index inside the table.
        const int32_t code = cellCode(s, c.dataLabelPos);
        put(out, " dataLabelPosition=");
        if (code >= 2 && code <= 10) put(out, kPositions[code - 2]);
    } else if (split) {
        // A split character given without a position gets TopRight, and the message tells the user
        // about it.
        put(out, " dataLabelPosition=TopRight");
        log(w.calls->messages.splitWithoutPosition);
    }
}

int32_t writeDataLabels(FitWork& w) {
    StatementNode* s = w.statement;
    const FitPlotCells& c = *w.c;
    KxObject* out = w.stream;
    if (!flag(w, c.flagDataLabel)) return 0;

    // A label variable named by the statement goes through the role writer, which can refuse it.
    // Without one the points are labelled with Y, whose name writeFitScatter stored in yVarName
    // when it wrote the Y role, so this must run after that step.
    if (int32_t variable = cellVariable(s, c.dataLabel); variable != 0) {
        if (int32_t rc = w.role(" DataLabel=", 11, variable); rc != 0) return rc;
    } else if (cellVariable(s, c.y) != 0) {
        put(out, " DataLabel=");
        putVariableName(w, w.yVarName);
    }
    const stmt::TextAttrCells attrs{c.dataLabelAttrs,  c.dataLabelColor,  c.dataLabelSize, c.dataLabelSizeUnit,
                                    c.dataLabelFamily, c.dataLabelWeight, c.dataLabelStyle};
    const bool familyFirst = w.calls->dataLabelFamilyBeforeSize;
    // Both branches write the same two parts; only their order differs between the procedures.
    if (w.calls->dataLabelAttrsFirst) {
        stmt::writeTextAttrGroup(out, s, " DataLabelAttrs=", attrs, " )", familyFirst);
        writeDataLabelSplitAndPosition(w);
    } else {
        writeDataLabelSplitAndPosition(w);
        stmt::writeTextAttrGroup(out, s, " DataLabelAttrs=", attrs, " )", familyFirst);
    }
    return 0;
}

// FREQ= as the frequency role; WEIGHT= keeps only the observations of positive weight, as the
// filter of FREQ= or, without it, as the frequency itself.
int32_t writeFrequency(FitWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const int32_t freq = cellVariable(s, w.c->freq);
    const int32_t weight = cellVariable(s, w.c->weight);
    // The filter is stored in the state before the role call that receives this state. With FREQ=
    // variable 5 and WEIGHT= variable 7, the role gets 5 and the filter 7; with WEIGHT= alone both
    // are 7. Without WEIGHT= the filter field is left as it was.
    if (freq != 0) {
        if (weight != 0) st->filterVarNum = weight;
        return w.role(" Freq=", 6, freq);
    }
    if (weight != 0) {
        st->filterVarNum = weight;
        return w.role(" Freq=", 6, weight);
    }
    return 0;
}

}  // namespace

// Writes the statement from left to right, roles before the slash and options after it. A refused
// role ends it at once, without the closing semicolon. Besides the text it leaves the name and
// label of Y in the work record, which the data labels here and the curve label of the later fit
// statement read.
int32_t writeFitScatter(FitWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    KxObject* out = w.stream;

    put(out, "ScatterPlot");
    if (int32_t x = cellVariable(s, w.c->x); x != 0)
        if (int32_t rc = w.role(" X=", 3, x); rc != 0) return rc;
    if (int32_t y = cellVariable(s, w.c->y); y != 0) {
        if (int32_t rc = w.role(" Y=", 3, y); rc != 0) return rc;
        // When no description is found, both texts stay empty. A variable without a label uses its
        // name as the response label.
        if (const VariableInfo* info = describeVariable(st, y)) {
            w.yVarName = std::string(variableName(info));
            const std::string_view label = variableLabel(info);
            w.responseLabel = std::string(label.empty() ? variableName(info) : label);
        }
    }
    put(out, " /");
    // When a scatter is written it carries the primary mark; the fit statement carries it only
    // under NOMARKERS, so the two do not both claim it.
    if (w.isPrimary != 0) put(out, " primary=true");
    putAxes(w);
    if (flag(w, w.c->flagJitter)) put(out, " jitter=auto");
    if (given(s, w.c->transparency)) {
        put(out, " DataTransparency=");
        putNumber(out, cellNumber(s, w.c->transparency));
    }
    writeDataTips(w);
    if (w.groupVariable != 0)
        if (int32_t rc = writeScatterGroupRole(w); rc != 0) return rc;
    writeMarkers(w);
    if (int32_t rc = writeDataLabels(w); rc != 0) return rc;
    if (int32_t rc = writeFrequency(w); rc != 0) return rc;
    put(out, ";");
    return 0;
}

}  // namespace zor::fit
