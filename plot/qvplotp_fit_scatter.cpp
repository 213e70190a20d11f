// The observation scatter of a fit plot: a ScatterPlot of X and Y written before the fit
// statement, with its data tips, group role, markers, data labels and the frequency role that
// also carries the WEIGHT= filter.
#include <algorithm>

#include "common/text_escape.h"
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplotp_fit_internal.h"

namespace qvplot {

using namespace zor;

namespace {

// Position 3 gives " _tipvar3_". The leading blank separates the entries when several are written
// in a row, and the clamp keeps the length inside the buffer whatever the formatter returns.
std::string tipRole(int32_t position) {
    char buffer[20];
    const int32_t n = std::clamp(xpsstr(buffer, 20, " _tipvar%d_", position), 0, 20);
    return std::string(buffer, static_cast<size_t>(n));
}

// Item i of a text-list option, or an empty text.
std::string_view listItem(StatementNode* s, int cell, int32_t i) {
    int32_t length = 0;
    const char* text = zparm(statementCell(s, cell), i, &length);
    return text != nullptr && length > 0 ? std::string_view(text, static_cast<size_t>(length)) : std::string_view{};
}

// The option is tested first, so an absent list counts as 0 and the loops over it do not run.
int32_t listCount(StatementNode* s, int cell) { return given(s, cell) ? zparmn(statementCell(s, cell)) : 0; }

// Kind of TIPLABEL= item i: 1 a quoted string, 2 a name.
int32_t tipLabelKind(StatementNode* s, int32_t i) {
    // The cell has three forms. Without a number each item counts as quoted; a single number has
    // no array and describes item 0 only; several numbers sit in an array of doubles. An item past
    // the end counts as quoted.
    const OptionCell* c = statementCell(s, fcell::TIPLABEL_KIND);
    if (c->kind != OPTION_NUMBER) return 1;
    if (c->data == nullptr) return i == 0 ? static_cast<int32_t>(c->value.number) : 1;
    if (i >= c->value.count) return 1;
    return static_cast<int32_t>(static_cast<const double*>(c->data)[i]);
}

bool isAuto(std::string_view item) {
    if (item.size() != 4) return false;
    // Upper-cases a copy, because the view points at the statement's own text, which must stay as
    // the user typed it.
    std::string upper(item);
    wzstrup(upper.data(), 4);
    return upper == "AUTO";
}

void reportTipItem(std::string_view item) { logText(854, 94, item); }

// Each tip variable gets a generated role name, and the tip, format and label lists all refer to
// it by that name. The position in the TIP= list is therefore what links a format or label to its
// variable.
int32_t writeDataTips(FitWork& w) {
    StatementNode* s = w.statement;
    KxObject* out = w.stream;
    const OptionCell* tip = statementCell(s, fcell::TIP);
    // An absent or empty list writes nothing, so the code below can rely on at least one variable.
    if (tip->kind != OPTION_NAMES || tip->data == nullptr || tip->value.count < 1) return 0;
    const int32_t n = tip->value.count;
    const auto* variables = static_cast<const int32_t*>(tip->data);

    int32_t status = 0;
    put(out, " rolename=(");
    for (int32_t j = 1; j <= n; ++j) {
        put(out, tipRole(j));
        put(out, "=");
        status = processVariable(out, "  ", 2, variables[j - 1], w.state, nullptr);
    }
    put(out, ")");
    put(out, " tip=(");
    for (int32_t j = 1; j <= n; ++j) put(out, tipRole(j));
    put(out, ")");

    bool opened = false;
    // Formats beyond the number of tip variables are ignored: with two variables and three formats
    // the third is never read.
    const int32_t formats = std::min(listCount(s, fcell::TIPFORMAT), n);
    for (int32_t i = 0; i < formats; ++i) {
        const std::string_view item = listItem(s, fcell::TIPFORMAT, i);
        // A format is recognised by its period. A word without one is skipped, silently for AUTO
        // and with a message otherwise. Numbering still follows the position, so the list AUTO 8.2
        // writes only _tipvar2_=8.2.
        if (item.find('.') == std::string_view::npos) {
            if (!isAuto(item)) reportTipItem(item);
            continue;
        }
        // The list is opened at the first item really written, so a list of nothing but AUTO
        // leaves no empty parentheses behind.
        put(out, opened ? "" : " tipformat=(");
        opened = true;
        put(out, tipRole(i + 1));
        put(out, "=");
        put(out, item);
    }
    if (opened) put(out, ")");

    opened = false;
    const int32_t labels = std::min(listCount(s, fcell::TIPLABEL), n);
    for (int32_t i = 0; i < labels; ++i) {
        const std::string_view item = listItem(s, fcell::TIPLABEL, i);
        // AUTO has its special meaning only as a bare name; the quoted string "AUTO" is written as
        // an ordinary label.
        if (tipLabelKind(s, i) == 2) {
            if (!isAuto(item)) reportTipItem(item);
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

// Writes the marker style, then the fill and outline attributes. The options of the statement come
// first, and the cycled style fills in where no style was named.
void writeMarkers(FitWork& w) {
    StatementNode* s = w.statement;
    const ProcedureState* st = w.state;
    KxObject* out = w.stream;
    std::string cycled;
    // Only codes 8 and 9 give the markers a cycled style. Codes 2 and 3 style the fit line and the
    // bands but leave the markers to the template's default.
    if (st->autoCycleCode == 9)
        cycled = "GraphData" + std::to_string(st->styleIndex);
    else if (st->autoCycleCode == 8)
        cycled = st->styleIndex <= 1 ? "GraphFit" : "GraphFit2";

    const bool style = given(s, fcell::MARKERATTRS);
    const bool colour = given(s, fcell::MARKERATTRS_COLOR);
    const bool symbol = given(s, fcell::MARKERATTRS_SYMBOL);
    const bool size = given(s, fcell::MARKERATTRS_SIZE);
    if (style || colour || symbol || size) {
        put(out, " Markerattrs=");
        // The base style stands before the parentheses and the single attributes override it. With
        // code 9, index 2 and only a size given, the text starts "Markerattrs=GraphData2( Size=".
        put(out, style ? cellText(s, fcell::MARKERATTRS) : std::string_view(cycled));
        if (colour || symbol || size) {
            put(out, "(");
            if (colour) {
                put(out, " Color=");
                putColour(out, cellText(s, fcell::MARKERATTRS_COLOR));
            }
            if (symbol) {
                put(out, " Symbol=");
                put(out, cellText(s, fcell::MARKERATTRS_SYMBOL));
            }
            if (size) {
                put(out, " Size=");
                putNumber(out, cellNumber(s, fcell::MARKERATTRS_SIZE));
                put(out, unitText(cellCode(s, fcell::MARKERATTRS_SIZE_UNIT)));
            }
            put(out, ")");
        }
    } else if (w.groupVariable == 0 && !cycled.empty()) {
        put(out, " MarkerAttrs=");
        put(out, cycled);
    }

    // The fill and outline attributes count only for filled, outlined markers; without the flag
    // they are passed over without a message.
    if (!flag(st, fflag::FILLEDOUTLINEDMARKERS)) return;
    put(out, " filledOutlinedMarkers=true");
    // Either the style or the colour is enough to write the option, and with both the colour
    // follows the style in parentheses as an override.
    if (given(s, fcell::MARKERFILLATTRS) || given(s, fcell::MARKERFILLATTRS_COLOR)) {
        put(out, " MarkerFillattrs=");
        if (given(s, fcell::MARKERFILLATTRS)) put(out, cellText(s, fcell::MARKERFILLATTRS));
        if (given(s, fcell::MARKERFILLATTRS_COLOR)) {
            put(out, "(Color=");
            putColour(out, cellText(s, fcell::MARKERFILLATTRS_COLOR));
            put(out, ")");
        }
    }
    const bool outlineColour = given(s, fcell::MARKEROUTLINEATTRS_COLOR);
    const bool outlineThickness = given(s, fcell::MARKEROUTLINEATTRS_THICKNESS);
    if (given(s, fcell::MARKEROUTLINEATTRS) || outlineColour || outlineThickness) {
        put(out, " MarkerOutlineattrs=");
        if (given(s, fcell::MARKEROUTLINEATTRS)) put(out, cellText(s, fcell::MARKEROUTLINEATTRS));
        if (outlineColour || outlineThickness) {
            put(out, "(");
            if (outlineColour) {
                put(out, " Color=");
                putColour(out, cellText(s, fcell::MARKEROUTLINEATTRS_COLOR));
            }
            if (outlineThickness) {
                put(out, " Thickness=");
                putNumber(out, cellNumber(s, fcell::MARKEROUTLINEATTRS_THICKNESS));
                put(out, unitText(cellCode(s, fcell::MARKEROUTLINEATTRS_THICKNESS_UNIT)));
            }
            put(out, ")");
        }
    }
}

// The flag switches the labels on and the variable is optional, so the plain option without a
// variable is valid too.
int32_t writeDataLabels(FitWork& w) {
    StatementNode* s = w.statement;
    const ProcedureState* st = w.state;
    KxObject* out = w.stream;
    if (!flag(st, fflag::DATALABEL)) return 0;

    if (int32_t variable = cellVariable(s, fcell::DATALABEL); variable != 0) {
        if (int32_t rc = processVariable(out, " DataLabel=", 11, variable, w.state, nullptr); rc != 0) return rc;
    } else if (cellVariable(s, fcell::Y) != 0) {
        // Labels the points with the response variable. Its name was stored when writeFitScatter
        // wrote the Y role, so this must run after that.
        put(out, " DataLabel=");
        putVariableName(w, w.yVarName);
    }

    const bool split = given(s, fcell::SPLITCHAR);
    if (split) {
        put(out, " DataLabelSplit=true");
        put(out, " DataLabelSplitChar=\"");
        putEscaped(out, cellText(s, fcell::SPLITCHAR));
        put(out, "\"");
        // Dropping the split character is the template's default, so only the opposite needs to be
        // written.
        if (flag(st, fflag::SPLITCHARNODROP)) put(out, " DataLabelSplitCharDrop=false");
        if (given(s, fcell::SPLITJUSTIFY)) {
            put(out, " DataLabelSplitJustify=");
            put(out, justifyWord(cellCode(s, fcell::SPLITJUSTIFY)));
        }
    }
    if (given(s, fcell::DATALABELPOS)) {
        static constexpr std::string_view kPositions[] = {"Top",      "Bottom",     "Left",        "Right", "TopLeft",
                                                          "TopRight", "BottomLeft", "BottomRight", "Center"};
        const int32_t code = cellCode(s, fcell::DATALABELPOS);
        put(out, " dataLabelPosition=");
        // The codes start at 2, so 2 gives Top, 6 gives TopLeft and 10 gives Center. The range
        // test keeps other codes from reading outside the table.
        if (code >= 2 && code <= 10) put(out, kPositions[code - 2]);
    } else if (split) {
        // Split labels need a definite position, so one is supplied here and the message tells the
        // user about it.
        put(out, " dataLabelPosition=TopRight");
        xpmlog(854, 100);
    }

    const bool style = given(s, fcell::DATALABELATTRS);
    const bool colour = given(s, fcell::DATALABELATTRS_COLOR);
    const bool size = given(s, fcell::DATALABELATTRS_SIZE);
    const bool family = given(s, fcell::DATALABELATTRS_FAMILY);
    const bool weight = given(s, fcell::DATALABELATTRS_WEIGHT);
    const bool fontStyle = given(s, fcell::DATALABELATTRS_STYLE);
    if (style || colour || size || family || weight || fontStyle) {
        put(out, " DataLabelAttrs=");
        if (style) put(out, cellText(s, fcell::DATALABELATTRS));
        if (colour || size || family || weight || fontStyle) {
            put(out, "(");
            if (colour) {
                put(out, " Color=");
                putColour(out, cellText(s, fcell::DATALABELATTRS_COLOR));
            }
            // Family comes before size here, while the curve label of the fit statement writes
            // size first.
            if (family) {
                put(out, " Family=\"");
                putEscaped(out, cellText(s, fcell::DATALABELATTRS_FAMILY));
                put(out, "\"");
            }
            if (size) {
                put(out, " Size=");
                putNumber(out, cellNumber(s, fcell::DATALABELATTRS_SIZE));
                put(out, unitText(cellCode(s, fcell::DATALABELATTRS_SIZE_UNIT)));
            }
            if (weight) {
                put(out, " Weight=");
                put(out, fontWeightWord(cellCode(s, fcell::DATALABELATTRS_WEIGHT)));
            }
            if (fontStyle) {
                put(out, " Style=");
                put(out, fontStyleWord(cellCode(s, fcell::DATALABELATTRS_STYLE)));
            }
            put(out, " )");
        }
    }
    return 0;
}

// FREQ= as the frequency role; WEIGHT= keeps only the observations of positive weight, as the
// filter of FREQ= or, without it, as the frequency itself.
int32_t writeFrequency(FitWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const int32_t freq = cellVariable(s, fcell::FREQ);
    const int32_t weight = cellVariable(s, fcell::WEIGHT);
    if (freq != 0) {
        // FREQ=f with WEIGHT=w writes f as the role and leaves w as the filter; WEIGHT=w alone
        // uses w for both. The filter is stored before processVariable is called with the same
        // state.
        if (weight != 0) st->filterVarNum = weight;
        return processVariable(w.stream, " Freq=", 6, freq, st, nullptr);
    }
    if (weight != 0) {
        st->filterVarNum = weight;
        return processVariable(w.stream, " Freq=", 6, weight, st, nullptr);
    }
    return 0;
}

}  // namespace

// Writes the scatter in a fixed order and leaves behind the response name and label, which the
// data labels here and the curve label later read. When a role is refused it returns at once,
// leaving the statement without its semicolon.
int32_t writeFitScatter(FitWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    KxObject* out = w.stream;

    put(out, "ScatterPlot");
    if (int32_t x = cellVariable(s, fcell::X); x != 0)
        if (int32_t rc = processVariable(out, " X=", 3, x, st, nullptr); rc != 0) return rc;
    if (int32_t y = cellVariable(s, fcell::Y); y != 0) {
        if (int32_t rc = processVariable(out, " Y=", 3, y, st, nullptr); rc != 0) return rc;
        // If the variable has no information record, both texts stay empty and the later sections
        // see no response label.
        if (const VariableInfo* info = variableInfo(st, y)) {
            w.yVarName = std::string(nameOf(info));
            w.responseLabel = std::string(labelOrName(info));
        }
    }
    put(out, " /");
    // The scatter takes the primary role when it is drawn; the fit statement claims it only under
    // NOMARKERS, so the two do not both claim it.
    if (w.isPrimary != 0) put(out, " primary=true");
    if (flag(st, fflag::X2AXIS)) put(out, " xaxis=x2");
    if (flag(st, fflag::Y2AXIS)) put(out, " yaxis=y2");
    if (flag(st, fflag::JITTER)) put(out, " jitter=auto");
    if (given(s, fcell::TRANSPARENCY)) {
        put(out, " DataTransparency=");
        putNumber(out, cellNumber(s, fcell::TRANSPARENCY));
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

}  // namespace qvplot
