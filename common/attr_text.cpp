/*
 * Turns colours and the outline and fill options of a statement into template text. A colour goes
 * through process_color, which asks the host parser for its bytes and has formatColourText spell
 * them, or falls back to a fixed grey with a log message. parseLineFillAttrs reads the statement's
 * cells through Cells, sends its text through StreamWriter, and uses the writer's flag as its
 * result. Colour texts are eight characters without a terminator, so their length always travels
 * separately.
 */
#include "common/attr_text.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/template_text.h"
#include "host/colour.h"
#include "host/colour_names.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "host/text.h"
#include "zor/parse.h"

namespace zor {

// Each byte gives two digits, high half first: 255, 128, 0 becomes CXFF8000.
void formatColourText(uint8_t red, uint8_t green, uint8_t blue, char out[8]) {
    static const char kHex[] = "0123456789ABCDEF";
    const uint8_t bytes[3] = {red, green, blue};
    out[0] = 'C';
    out[1] = 'X';
    for (int i = 0; i < 3; ++i) {
        out[2 + 2 * i] = kHex[bytes[i] >> 4];
        out[3 + 2 * i] = kHex[bytes[i] & 15];
    }
}

// Fills all eight characters of out on both paths, so callers can write the result without
// checking whether the colour was recognised.
int32_t process_color(const char* text, int32_t length, char out[8]) {
    ColorSpec colour{};
    colour.model = kModelRgbBytes;
    // The parser gets the length without trailing blanks.
    if (ggcolor(text, wzstrip(text, length), &colour, 0) != kColourUnknown) {
        formatColourText(colour.bytes()[0], colour.bytes()[1], colour.bytes()[2], out);
    } else {
        // With the basic colour spelt closest to it, when one is close.
        const std::string close = closestColourName(text, length);
        if (close.empty())
            xpmlog(854, 79, length, text);
        else
            xpmlog(854, 160, length, text, static_cast<int32_t>(close.size()), close.c_str());
        std::memcpy(out, kUnknownColourText, kColourTextLength);
    }
    return 0;
}

namespace {

// The outline thickness is written in at most 8 characters (fewer digits when longer).
constexpr int32_t kOutlineThicknessField = 8;

// Writes to the template stream; write failures are ignored.
struct StreamWriter {
    KxObject* stream;
    bool wrote = false;

    // Sets wrote even for empty text, so the flag tells that a write was made and not that
    // characters came out.
    void write(const char* data, int64_t n) {
        writeText(stream, data, n);
        wrote = true;
    }
    void write(std::string_view text) { write(text.data(), static_cast<int64_t>(text.size())); }
};

// Typed access to the cells of one statement. text and number do not check that the cell was
// given, so callers ask given first.
struct Cells {
    const StatementNode* statement;

    const OptionCell& at(int32_t k) const { return *statementCell(statement, k); }
    bool given(int32_t k) const { return zor::given(statement, k); }
    std::string_view text(int32_t k) const {
        const OptionCell& c = at(k);
        return {static_cast<const char*>(c.data), static_cast<size_t>(c.value.count)};
    }
    double number(int32_t k) const { return at(k).value.number; }
};

void writeColour(StreamWriter& out, const Cells& cells, int32_t k) {
    const OptionCell& c = cells.at(k);
    char colour[kColourTextLength];
    process_color(static_cast<const char*>(c.data), c.value.count, colour);
    out.write("color=");
    out.write(colour, kColourTextLength);
}

}  // namespace

// A style cell settles both options and ends the call, so the single outline and fill cells count
// only without it.
int32_t parseLineFillAttrs(const StatementNode* statement, KxObject* stream, int32_t styleCell, int32_t lineCell,
                           int32_t unitCell, int32_t transparencyCell) {
    const Cells cells{statement};
    StreamWriter out{stream};
    const int32_t l = lineCell;

    if (cells.given(styleCell)) {
        out.write(" fillattrs=");
        out.write(cells.text(styleCell));
        out.write(" outlineattrs=");
        out.write(cells.text(styleCell));
        return 1;
    }

    // Any of colour, thickness or pattern calls for parentheses, with the element, if given, in
    // front. A unit alone does not, since it is written only behind a thickness.
    if (cells.given(l + 1) || cells.given(l + 2) || cells.given(l + 3)) {
        out.write(" outlineattrs=");
        if (cells.given(l)) out.write(cells.text(l));
        out.write(" (");
        if (cells.given(l + 1)) writeColour(out, cells, l + 1);
        if (cells.given(l + 3)) {
            out.write(" pattern=");
            out.write(std::to_string(static_cast<int32_t>(cells.number(l + 3))));
        }
        if (cells.given(l + 2)) {
            out.write(" thickness=");
            out.write(formatG(cells.number(l + 2), kOutlineThicknessField));
            // Follows the number directly, with no blank between.
            if (cells.given(unitCell)) out.write(unitText(static_cast<int32_t>(cells.number(unitCell))));
        }
        out.write(")");
    } else if (cells.given(l)) {
        out.write(" outlineattrs=");
        out.write(cells.text(l));
    }

    // An element alone is written without parentheses; they appear only for a colour or
    // transparency.
    if (cells.given(l + 4) || cells.given(l + 5) || cells.given(transparencyCell)) {
        out.write(" fillattrs=");
        if (cells.given(l + 4)) out.write(cells.text(l + 4));
        if (cells.given(l + 5) || cells.given(transparencyCell)) {
            out.write("(");
            if (cells.given(l + 5)) writeColour(out, cells, l + 5);
            if (cells.given(transparencyCell)) {
                out.write(" Transparency=");
                out.write(formatG(cells.number(transparencyCell)));
            }
            out.write(")");
        }
    }
    return out.wrote ? 1 : 0;
}

}  // namespace zor
