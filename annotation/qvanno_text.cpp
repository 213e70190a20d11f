// Text statements: "DrawText ", one text item per row (the TEXT row's first, then one for each
// TEXTCONT row), " /", the options of the TEXT row and ";". A text item is an optional group of
// text attributes followed by the row's label as rich text.
#include <string>
#include <string_view>

#include "annotation/qvanno.h"
#include "annotation/qvanno_internal.h"
#include "common/rich_text.h"
#include "host/services.h"

namespace zor {

namespace {

using anno::Column;
using anno::ColumnName;
using anno::GroupRule;
using anno::Maps;
using anno::OptionEntry;
using anno::OptionTable;
using anno::Pass;
using anno::Sink;

constexpr OptionEntry kTextAttributes[] = {
    {"TEXTSTYLEELEMENT", " TEXTATTRS"}, {"TEXTCOLOR", " COLOR"},   {"TEXTFONT", " FAMILY"},
    {"TEXTSIZE", " SIZE"},              {"TEXTWEIGHT", " WEIGHT"}, {"TEXTSTYLE", " STYLE"},
};

constexpr OptionEntry kTextOptions[] = {
    {"X1", " X"},                    {"Y1", " Y"},                 {"XC1", " X"},
    {"YC1", " Y"},                   {"X1SPACE", " XSPACE"},       {"Y1SPACE", " YSPACE"},
    {"DISCRETEOFFSET", " DISCRETEOFFSET"}, {"LAYER", " LAYER"},    {"TRANSPARENCY", " TRANSPARENCY"},
    {"JUSTIFY", " JUSTIFY"},         {"BORDER", " BORDER"},        {"XAXIS", " XAXIS"},
    {"YAXIS", " YAXIS"},             {"DRAWSPACE", " DRAWSPACE"},  {"FILLCOLOR", " COLOR"},
    {"FILLTRANSPARENCY", " TRANSPARENCY"}, {"LINESTYLEELEMENT", " BORDERATTRS"},
    {"LINECOLOR", " COLOR"},         {"LINEPATTERN", " PATTERN"},  {"LINETHICKNESS", " THICKNESS"},
    {"ROTATE", " ROTATE"},           {"ANCHOR", " ANCHOR"},        {"WIDTH", " WIDTH"},
    {"WIDTHUNIT", " WIDTHUNIT"},     {"URL", " URL"},
};

// The background group is opened by a written FILLCOLOR only, holds FILLTRANSPARENCY (which is
// left out anywhere else) and is closed with an explicit transparency when none was written.
constexpr GroupRule kTextGroups[] = {
    {{}, {"FILLCOLOR", {}, {}}, " backgroundAttrs=(", "LINESTYLEELEMENT", "FILLTRANSPARENCY", " transparency=0)"},
    {"LINESTYLEELEMENT", {"LINECOLOR", "LINEPATTERN", "LINETHICKNESS"}, " borderAttrs=(", "ROTATE"},
};

// Whether the text may hold an escape function for the rich text parser: it holds the
// context's escape character or the literal escape form. A text without either is one plain
// piece to the parser.
bool mayHoldFunction(const OutputContext* context, std::string_view text) {
    return context == nullptr || text.find(context->escapeChar) != std::string_view::npos ||
           text.find("(*ESC*)") != std::string_view::npos;
}

constexpr ColumnName kLabel = "LABEL";
constexpr ColumnName kTextStyleElement = "TEXTSTYLEELEMENT";
constexpr ColumnName kTextFont = "TEXTFONT";

// One text item of the current row.
void writeTextItem(Pass& pass, Sink& out, const Column& label) {
    bool styled = false;
    bool open = false;
    for (const OptionEntry& entry : kTextAttributes) {
        const Column column = pass.column(entry.column);
        if (!column.present) continue;
        int32_t textLength = 0;
        if (!column.numeric()) {
            textLength = column.stripped();
            if (textLength <= 0) continue;
        }
        if (pass.validate(entry.column, column, textLength) != 0) continue;
        if (entry.column == kTextStyleElement) {
            styled = true;
        } else if (!open) {
            out.put(styled ? std::string_view("(") : std::string_view(" TEXTATTRS=("));
            open = true;
        }
        out.put(entry.keyword);
        out.put("=");
        if (column.numeric()) {
            out.number(column.number());
        } else if (entry.column == kTextFont) {
            out.quoted(column.address, textLength);
        } else {
            out.put(column.address, textLength);
        }
    }
    if (open) out.put(") ");

    const std::string text = anno::textOf(label);
    const OutputContext* context = qmttini(0);
    if (text.empty()) {
        out.put("' '");
    } else if (!mayHoldFunction(context, text)) {
        // What the parser writes for a text of one plain piece: a blank and the quoted text.
        out.put(" ");
        out.quoted(text.data(), static_cast<int32_t>(text.size()));
    } else {
        // The rich text parser writes to the stream itself: what is gathered goes first. A
        // function it finds unclosed is a mistake of the row.
        pass.flush();
        bool unclosed = false;
        parseRichText(context, out.stream(), text.data(), static_cast<int32_t>(text.size()), &unclosed);
        if (unclosed) pass.mistake(17, "LABEL");
    }
}

}  // namespace

namespace anno {

int32_t writeText(Pass& pass, KxObject* stream, KxObject* optionStream) {
    const Column label = pass.column(kLabel);
    if (!label.present) {
        pass.mistake(70, "TEXT", "LABEL");
        return 1;
    }
    Sink out(pass, stream);
    out.put("DrawText ");
    writeTextItem(pass, out, label);
    Sink options(pass, optionStream);
    options.put(" /");
    writeOptions(pass, options, OptionTable{kTextOptions, kTextGroups, true});
    options.put(";");
    return 0;
}

int32_t writeTextcont(Pass& pass, KxObject* stream) {
    const Column label = pass.column(kLabel);
    if (!label.present) {
        pass.mistake(70, "TEXTCONT", "LABEL");
        return 1;
    }
    Sink out(pass, stream);
    writeTextItem(pass, out, label);
    return 0;
}

}  // namespace anno

int32_t processTextFunction(KxObject* values, KxObject* lengths, KxObject* types, void*, KxObject* stream,
                            KxObject* known, KxObject* textOptionStream) {
    Pass pass(anno::Maps{values, lengths, types, known});
    return anno::writeText(pass, stream, textOptionStream);
}

int32_t processTextcontFunction(KxObject* values, KxObject* lengths, KxObject* types, void*, KxObject* stream,
                                KxObject* known) {
    Pass pass(anno::Maps{values, lengths, types, known});
    return anno::writeTextcont(pass, stream);
}

}  // namespace zor
