// INSET: a text box inside the plot area. An outer gridded layout carries the border, the
// background and the placement; an optional title entry; an inner gridded layout with one entry
// per text, in one column (texts) or two (label/value pairs, labels left and values right).
#include <cmath>
#include <string>
#include <vector>

#include "common/attr_text.h"
#include "common/rich_text.h"
#include "host/services.h"
#include "plot/qvplot_cells.h"
#include "plot/qvplot_translators.h"
#include "plot/qvplot_other_internal.h"

namespace qvplot {

using namespace zor;
using namespace other;

namespace {

namespace ic = cells::inset::cell;
namespace ifl = cells::inset::flag;

// Turns one inset statement into template text, written to the plot stream strictly from front to
// back. parseInset first copies the box's texts into vectors and looks through them for text that
// needs the Unicode font, because nothing already written can be changed. It then writes the outer
// layout options, the title, the inner layout and the entries. The small writers share one Inset
// value holding the statement, the stream, the output context and the Unicode decision, so that
// decision must be made before either attribute writer runs.
constexpr std::string_view kUnicodeFamily = "family=GraphUnicodeText:FontFamily";

// The unit of a size, from a cell the grammar callback also uses for its scratch texts: only a
// unit value counts.
std::string_view sizeUnit(const StatementNode* s, int unitCell) {
    // When the cell holds scratch text instead of a number, the empty result makes the caller
    // write the size without a unit.
    return cellIsNumber(s, unitCell) ? unitText(cellCode(s, unitCell)) : std::string_view{};
}

// Working state of one box, handed to each writer. The unicode member covers the whole box: one
// text that needs the font switches the fallback family for the title and for all entries alike.
struct Inset {
    StatementNode* s;
    KxObject* out;
    const OutputContext* context;
    bool unicode = false;
};

// The empty test comes first so that checkForDia is not called with a zero length; an absent title
// takes this way out too.
bool needsUnicode(const Inset& in, std::string_view text) {
    return !text.empty() && checkForDia(in.context, text.data(), static_cast<int32_t>(text.size())) != 0;
}

void putRich(const Inset& in, std::string_view text) {
    parseRichText(in.context, in.out, text.data(), static_cast<int32_t>(text.size()));
}

// Code 2 selects bold or italic and any other given code writes normal. A cell that was not given
// writes nothing, which leaves the attribute to the style element.
void putWeightAndStyle(const Inset& in, int weightCell, int styleCell) {
    if (given(in.s, weightCell)) {
        put(in.out, " Weight=");
        put(in.out, cellCode(in.s, weightCell) == 2 ? "bold" : "normal");
    }
    if (given(in.s, styleCell)) {
        put(in.out, " Style=");
        put(in.out, cellCode(in.s, styleCell) == 2 ? "italic" : "normal");
    }
}

// The converted colour has a fixed length, so the whole buffer is written by length and no
// terminator is looked for.
void putColour(const Inset& in, int cell) {
    const std::string_view text = cellText(in.s, cell);
    char colour[kColourTextLength];
    process_color(text.data(), static_cast<int32_t>(text.size()), colour);
    put(in.out, std::string_view(colour, kColourTextLength));
}

// With nothing given, the title gets GraphLabelText, plus the Unicode family in parentheses if the
// box needs it. Otherwise the given style element, or GraphLabelText in its place, is followed by
// the overrides. A bold weight alone gives " textattrs=GraphLabelText( Weight=bold)".
void writeTitleAttrs(const Inset& in) {
    const StatementNode* s = in.s;
    const bool member = given(s, ic::TITLEATTRS_COLOR) || given(s, ic::TITLEATTRS_SIZE) ||
                        given(s, ic::TITLEATTRS_FAMILY) || given(s, ic::TITLEATTRS_WEIGHT) ||
                        given(s, ic::TITLEATTRS_STYLE);
    if (!member && !given(s, ic::TITLEATTRS)) {
        put(in.out, " textattrs=GraphLabelText");
        if (in.unicode) {
            put(in.out, "(");
            put(in.out, kUnicodeFamily);
            put(in.out, ")");
        }
        return;
    }
    put(in.out, " textattrs=");
    put(in.out, given(s, ic::TITLEATTRS) ? cellText(s, ic::TITLEATTRS) : std::string_view("GraphLabelText"));
    // Decided once and used for both parentheses, so they stay balanced. The Unicode case counts
    // here because the family below is then written inside the group even when no member was
    // given.
    const bool open = member || in.unicode;
    if (open) put(in.out, "(");
    if (given(s, ic::TITLEATTRS_COLOR)) {
        put(in.out, " Color=");
        putColour(in, ic::TITLEATTRS_COLOR);
    }
    if (given(s, ic::TITLEATTRS_SIZE)) {
        put(in.out, " Size=");
        putNumber(in.out, cellNumber(s, ic::TITLEATTRS_SIZE));
        put(in.out, sizeUnit(s, ic::TITLEATTRS_SIZE_UNIT));
    }
    // A family given by the user wins; the Unicode family is only the fallback.
    if (given(s, ic::TITLEATTRS_FAMILY)) {
        putQuotedAfter(in.out, " Family=", cellText(s, ic::TITLEATTRS_FAMILY));
    } else if (in.unicode) {
        put(in.out, " ");
        put(in.out, kUnicodeFamily);
    }
    putWeightAndStyle(in, ic::TITLEATTRS_WEIGHT, ic::TITLEATTRS_STYLE);
    if (open) put(in.out, ")");
}

// Text attributes of an entry, after " / textattrs=".
void writeEntryAttrs(const Inset& in) {
    const StatementNode* s = in.s;
    // Unlike in the title, the Unicode case is not part of this test, so the family branch below
    // has to write its own parentheses when no member is given.
    const bool open = given(s, ic::TEXTATTRS_COLOR) || given(s, ic::TEXTATTRS_SIZE) || given(s, ic::TEXTATTRS_FAMILY) ||
                      given(s, ic::TEXTATTRS_WEIGHT) || given(s, ic::TEXTATTRS_STYLE);
    // With members but no style element the group stands alone, for example "( Weight=bold)";
    // GraphValueText is written only when there are no members either.
    if (open) {
        if (given(s, ic::TEXTATTRS)) put(in.out, terminatedText(s, ic::TEXTATTRS));
        put(in.out, "(");
    } else {
        put(in.out, given(s, ic::TEXTATTRS) ? terminatedText(s, ic::TEXTATTRS) : std::string_view("GraphValueText"));
    }
    if (given(s, ic::TEXTATTRS_COLOR)) {
        // A colour name goes through as written; any other colour text is written in its
        // converted form, so nothing but a name stands bare in the template.
        put(in.out, " Color=");
        const std::string_view colour = cellText(s, ic::TEXTATTRS_COLOR);
        if (isPlainName(colour))
            put(in.out, colour);
        else
            putColour(in, ic::TEXTATTRS_COLOR);
    }
    if (given(s, ic::TEXTATTRS_SIZE)) {
        put(in.out, " Size=");
        putNumber(in.out, cellNumber(s, ic::TEXTATTRS_SIZE));
        put(in.out, sizeUnit(s, ic::TEXTATTRS_SIZE_UNIT));
    }
    if (given(s, ic::TEXTATTRS_FAMILY)) {
        putQuotedAfter(in.out, " Family=", cellText(s, ic::TEXTATTRS_FAMILY));
    } else if (in.unicode) {
        // Inside an open group the family is one more member and needs just a separating space.
        // Otherwise it follows the style element as a group of its own, as in
        // GraphValueText(family=GraphUnicodeText:FontFamily).
        if (open) {
            put(in.out, " ");
            put(in.out, kUnicodeFamily);
        } else {
            put(in.out, "(");
            put(in.out, kUnicodeFamily);
            put(in.out, ")");
        }
    }
    putWeightAndStyle(in, ic::TEXTATTRS_WEIGHT, ic::TEXTATTRS_STYLE);
    if (open) put(in.out, ")");
}

// The fallback text is written as it stands, so it must bring its own leading space. For a given
// cell, code 2 is center, 3 is right and any other code is left.
void putAlign(const Inset& in, int alignCell, std::string_view otherwise) {
    if (!given(in.s, alignCell)) {
        put(in.out, otherwise);
        return;
    }
    const int32_t code = cellCode(in.s, alignCell);
    put(in.out, code == 2 ? " halign=center" : code == 3 ? " halign=right" : " halign=left");
}

}  // namespace

// Writes the complete box and returns 0 on every path. It can also set the OPAQUE flag in the
// statement itself, so the statement is not left untouched.
int32_t parseInset(StatementNode* statement, ProcedureState* state, KxObject* plotStream) {
    Inset in{statement, plotStream, qmttini(0)};
    StatementNode* s = statement;
    KxObject* out = plotStream;

    // The texts of the box: the label/value list the grammar callback made, or the text list.
    std::vector<std::string> pairs;
    // Kept apart from the vector's size: a list that exists but has no elements still selects the
    // two-column form and keeps the text list from being read.
    bool havePairs = false;
    if (statementCell(s, ic::PAIRS)->kind == OPTION_OBJECT) {
        auto* list = static_cast<KxObject*>(statementCell(s, ic::PAIRS)->value.object);
        if (list != nullptr) {
            havePairs = true;
            const int32_t n = elementCount(list);
            // List positions start at 1 and vector indexes at 0, so labels land on even indexes
            // and values on odd ones. The k % 2 tests below depend on this.
            for (int32_t k = 1; k <= n; ++k) pairs.emplace_back(handleText(listHandle(list, k)));
        }
    }
    std::vector<std::string> texts;
    if (!havePairs)
        for (int32_t i = 0, n = textCount(s, ic::TEXTS); i < n; ++i) texts.emplace_back(textItem(s, ic::TEXTS, i));
    const bool titled = given(s, ic::TITLE);
    const std::string_view title = titled ? terminatedText(s, ic::TITLE) : std::string_view{};

    if (needsUnicode(in, title)) {
        xpmlog(854, 20);
        in.unicode = true;
    } else {
        // One text is enough to settle the font for the box, so the search stops at the first hit.
        // It runs only when the title did not settle the matter already.
        for (const std::string& t : havePairs ? pairs : texts)
            if (needsUnicode(in, t)) {
                xpmlog(854, 20);
                in.unicode = true;
                break;
            }
    }

    put(out, "Layout Gridded /");
    put(out, flag(state, ifl::BORDER) ? " Border=true" : " Border=false");
    // A background colour implies an opaque box. The flag has to be set before the test that
    // follows, which writes Opaque=true for both cases.
    if (given(s, ic::BACKCOLOR)) {
        put(out, " BackgroundColor=");
        putColour(in, ic::BACKCOLOR);
        setFlag(s->flags, ifl::OPAQUE);
    }
    if (statementFlag(s, ifl::OPAQUE)) put(out, " Opaque=true");
    // Indexed by position code minus 1, running clockwise from the top: code 3 picks index 2, "
    // halign=right".
    static constexpr std::string_view kPlaces[] = {" valign=top",
                                                   " halign=right valign=top",
                                                   " halign=right",
                                                   " halign=right valign=bottom",
                                                   " valign=bottom",
                                                   " halign=left valign=bottom",
                                                   " halign=left",
                                                   " halign=left valign=top"};
    // A given code outside 1 to 8 writes no placement at all; the automatic placement is used only
    // when no position was given.
    if (given(s, ic::POSITION)) {
        if (const int32_t p = cellCode(s, ic::POSITION); p >= 1 && p <= 8) put(out, kPlaces[p - 1]);
    } else {
        put(out, " autoAlign=(TopLeft TopRight BottomRight BottomLeft Bottom Top Right Left)");
    }
    put(out, ";");

    if (titled) {
        put(out, " Entry");
        if (needsUnicode(in, title)) {
            xpmlog(854, 20);
            in.unicode = true;
        }
        putRich(in, title);
        put(out, " /");
        writeTitleAttrs(in);
        put(out, ";");
    }

    put(out, "Layout Gridded");
    if (havePairs) {
        put(out, " / columns=2");
        if (!titled) {
            put(out, " columngutter=5");
        } else {
            // A title longer than the longest label and longest value together widens the box, and
            // the gutter grows to spread the columns under it. Lengths are counted in bytes. With
            // a title of 30, a label of 8 and a value of 7, lv is 15 and the gutter is 7 * 15 * (1
            // - 0.5) = 52.5, cut to 52.
            size_t labels = 0;
            size_t values = 0;
            for (size_t k = 0; k < pairs.size(); ++k) {
                size_t& longest = k % 2 == 0 ? labels : values;
                if (pairs[k].size() > longest) longest = pairs[k].size();
            }
            const double t = static_cast<double>(title.size());
            const double lv = static_cast<double>(labels + values);
            // This also guards the division: lv is never negative, so t is above zero here. When
            // the title is not longer, no gutter option is written.
            if (t > lv) {
                put(out, " columngutter=");
                put(out, std::to_string(static_cast<int64_t>(std::trunc(7.0 * (t - lv) * (1.0 - lv / t)))));
            }
        }
    }
    put(out, ";");

    if (havePairs) {
        for (size_t k = 0; k < pairs.size(); ++k) {
            if (pairs[k].empty()) continue;
            const bool label = k % 2 == 0;
            put(out, "Entry");
            if (label)
                putAlign(in, ic::LABELALIGN, " halign=left");
            else
                putAlign(in, ic::VALUEALIGN, " halign=right");
            putRich(in, pairs[k]);
            put(out, " / textattrs=");
            writeEntryAttrs(in);
            // A label set to the right, or a value set to the left, loses its padding on the side
            // facing the other column, so that only the column gutter separates the two.
            if (label && cellCode(s, ic::LABELALIGN) == 3) put(out, " pad=(right=0)");
            if (!label && cellCode(s, ic::VALUEALIGN) == 1) put(out, " pad=(left=0)");
            put(out, ";");
        }
    } else {
        for (const std::string& t : texts) {
            if (t.empty()) continue;
            put(out, "Entry");
            // Single-column texts use the value alignment cell as well, but fall back to left
            // where the values of pairs fall back to right.
            putAlign(in, ic::VALUEALIGN, " halign=left");
            putRich(in, t);
            put(out, " / textattrs=");
            writeEntryAttrs(in);
            put(out, ";");
        }
    }
    // Closes the inner layout, then the outer one.
    put(out, "endlayout;endlayout;");
    return 0;
}

}  // namespace qvplot
