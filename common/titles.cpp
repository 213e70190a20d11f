// Titles and footnotes with attribute items.
#include "common/titles.h"

#include <cstring>
#include <string_view>

#include "common/attr_text.h"
#include "common/template_text.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "host/text.h"
#include "host/titles.h"

namespace zor {
namespace {

// Conversion of a value by its unit letter: factor and unit text; `write` is false for 'D'.
struct UnitForm {
    double factor;
    std::string_view text;
    bool write;
};

// The factor turns the stored number into the written unit: a height of 2 becomes 18pt with unit
// 'L' or a blank, and 24pt with 'A'. A unit byte of 0, as in a cleared block, reaches the default
// case, so the number is written unscaled with no unit text.
UnitForm heightUnit(char unit) {
    switch (unit) {
        case ' ': case 'L': return {9.0, "pt", true};
        case 'A': return {12.0, "pt", true};
        case 'T': return {1.0, "pt", true};
        case 'C': return {1.0, "cm", true};
        case 'I': return {1.0, "in", true};
        case 'P': return {1.0, "pct", true};
        // With write false the callers leave the whole size or pad option out, even though a
        // number was given.
        case 'D': return {1.0, "", false};
        default: return {1.0, "", true};
    }
}

// Spacings differ from heights only in the blank and 'L' units, which count 2.7 percent each, so a
// spacing of 2 gives 5.4pct where the same height would give 18pt. The remaining letters share the
// height table.
UnitForm spacingUnit(char unit) {
    switch (unit) {
        case ' ': case 'L': return {2.7, "pct", true};
        case 'A': return {12.0, "pt", true};
        default: return heightUnit(unit);
    }
}

// Title sizes and spacings are written in "%g" form in at most 8 characters (fewer digits when
// the full text is longer).
constexpr int32_t kTitleNumberField = 8;

// " color=" style colour text: CX code, or CX808080 after 854/79 for an unknown name.
void putColour(KxObject* stream, const char colour[16]) {
    char code[kColourTextLength];
    // The field is blank-padded and has no terminator, so the length without trailing blanks is
    // what marks the end of the name.
    process_color(colour, wzstrip(colour, 16), code);
    writeText(stream, code, kColourTextLength);
}

// Decides whether a textattrs group is opened at all. Background, border and spacing are left out
// because they are written as options of their own, outside that group.
bool hasTextAttrs(const TitleAttrBlock* b) {
    return b->fontLength > 0 || b->colour[0] != 0 || b->height != 0 || b->bold || b->italic;
}

// Copies a colour name from an item (trailing blanks removed, at most 16) into a blank-filled
// field.
void setColour(char field[16], const TitleItem* item) {
    // The name must have 16 readable bytes, since the blank search looks at all of them. "RED"
    // ends up as those three letters and 13 blanks, and a full 16-character name leaves no room
    // for a terminator.
    const char* name = titleItemColour(item);
    std::memset(field, ' ', 16);
    std::memcpy(field, name, static_cast<size_t>(wzstrip(name, 16)));
}

// Which number was read last. A number and its unit arrive as separate items, so the unit item
// needs this to find its target.
enum class Pending { None, Height, BoxSpacing, LineSpacing };

}  // namespace

TitleAttrBlock clearedTitleAttrBlock() {
    // Value initialisation zeroes all the fields, which means "not set" for most of them. Spacings
    // need -1 instead, because 0 is a real spacing that must still be written.
    TitleAttrBlock block{};
    block.boxSpacing = -1;
    block.lineSpacing = -1;
    return block;
}

void scriptTFAttrs(KxObject* stream, char kind, int32_t number, const TitleAttrBlock* block, int32_t pieceIndex) {
    const bool lineBlock = pieceIndex == 0;
    // Titles after the first take the graph label size unless a height was given. This is decided
    // on the line block alone, so a piece block does not repeat the size.
    const bool laterTitle = lineBlock && kind == 'T' && number > 1;

    switch (block->justification) {
        case 'C': put(stream, " halign=center"); break;
        case 'L': put(stream, " halign=left"); break;
        case 'R': put(stream, " halign=right"); break;
        default: break;
    }

    if (hasTextAttrs(block)) {
        put(stream, " textattrs=(");
        if (block->fontLength > 0) {
            // The family name is outside text inside a quoted string: escaped like any other.
            TextHandle family = CleanChars(block->fontName, block->fontLength);
            const char* chars = nullptr;
            int32_t length = 0;
            qmtgstr(nullptr, family, &chars, &length);
            put(stream, " family=\"");
            writeText(stream, chars, length);
            put(stream, "\"");
        }
        if (block->colour[0] != 0) {
            put(stream, " color=");
            putColour(stream, block->colour);
        }
        if (block->normal) put(stream, " weight=normal style=normal");
        if (block->bold) put(stream, " weight=bold");
        if (block->italic) put(stream, " style=italic");
        if (block->height != 0) {
            const UnitForm unit = heightUnit(block->heightUnit);
            if (unit.write) {
                put(stream, " size=");
                putNumber(stream, block->height * unit.factor, kTitleNumberField);
                put(stream, unit.text);
            }
        } else if (laterTitle) {
            put(stream, " size=GraphLabelText:fontsize");
        }
        put(stream, ")");
        // A piece block ends here, with or without text attributes. The background, border and
        // padding below belong to the whole statement and are written from the line block only.
        if (!lineBlock) return;
    } else {
        if (!lineBlock) return;
        if (laterTitle) put(stream, " textattrs=(size=GraphLabelText:fontsize)");
    }

    if (block->background[0] != 0) {
        put(stream, " backgroundcolor=");
        putColour(stream, block->background);
        put(stream, " opaque=true");
    }
    if (block->box > 0) {
        put(stream, " border=true");
        if (block->box > 1) {
            char digits[12];
            put(stream, " borderattrs=(thickness=");
            writeText(stream, digits, wzcichr(block->box, digits));
            put(stream, ")");
        }
        const UnitForm unit = spacingUnit(block->boxSpacingUnit);
        // A spacing of 0 or more is written as given, including an explicit 0. The -1 of a cleared
        // block leads to the fixed 1pct, so a border gets padding even when no spacing item was
        // present.
        if (block->boxSpacing >= 0) {
            if (unit.write) {
                put(stream, " pad=");
                putNumber(stream, block->boxSpacing * unit.factor, kTitleNumberField);
                put(stream, unit.text);
            }
        } else {
            put(stream, " pad=1pct");
        }
    }
    if (block->centreOnGraph) put(stream, " halignCenter=Graph");
    // Line spacing also uses the pad option, so it is written only without a border, where the box
    // branch has not already written one. It goes above a title and below a footnote.
    if (block->lineSpacing >= 0 && block->box == 0) {
        const UnitForm unit = spacingUnit(block->lineSpacingUnit);
        if (unit.write) {
            put(stream, kind == 'T' ? " pad=(top=" : " pad=(bottom=");
            putNumber(stream, block->lineSpacing * unit.factor, kTitleNumberField);
            put(stream, unit.text);
            put(stream, ")");
        }
    }
}

void process_titlefoot(KxObject* stream, char kind, int32_t number, int64_t /*textLength*/, const char* text,
                       int64_t itemBytes, const TitleItem* items, KxObject* dynamicMap) {
    // Both blocks are filled in one pass over the items. The piece block is not cleared between
    // pieces, so an attribute stays in force for later pieces until another item changes it.
    TitleAttrBlock line = clearedTitleAttrBlock();
    TitleAttrBlock piece = clearedTitleAttrBlock();
    int32_t pieces = 0;
    int32_t dynamicIndex = 1;
    Pending pending = Pending::None;

    // Items are 64 bytes each, and an incomplete one at the end is ignored: 130 bytes give the
    // items at offsets 0 and 64. A null item pointer leaves the loop unentered and nothing is
    // written.
    for (int64_t offset = 0; items != nullptr && offset + 64 <= itemBytes; offset += 64) {
        const TitleItem* item = items + offset / 64;
        // Font, colour and height items before the first text piece describe the line, later ones
        // the pieces. Bold, italic and justification go to the piece block wherever they stand,
        // and spacings to the line block.
        TitleAttrBlock& chosen = pieces == 0 ? line : piece;
        switch (item->kind) {
            case 'B':
                chosen.box = item->box;
                break;
            case 'C':
                setColour(chosen.colour, item);
                break;
            case 'O':
                setColour(chosen.background, item);
                break;
            case 'H':
                chosen.height = item->number;
                pending = Pending::Height;
                break;
            case 'W':
                line.boxSpacing = item->number;
                pending = Pending::BoxSpacing;
                break;
            case 'S':
                line.lineSpacing = item->number;
                pending = Pending::LineSpacing;
                break;
            case 'I':
                // The unit goes to the number read last, so it must follow its number item. A unit
                // with no number before it is ignored.
                if (pending == Pending::Height) chosen.heightUnit = item->unit;
                else if (pending == Pending::BoxSpacing) line.boxSpacingUnit = item->unit;
                else if (pending == Pending::LineSpacing) line.lineSpacingUnit = item->unit;
                break;
            case 'E':
                piece.bold = 1;
                break;
            case 'P':
                piece.italic = 1;
                break;
            case 'J':
                piece.justification = item->text16[0];
                // Centring also marks the line block, and a later 'L' or 'R' does not take that
                // mark back.
                if (item->text16[0] == 'C') line.centreOnGraph = 1;
                break;
            case 'F': {
                int64_t length = item->length;
                if (length < 0 || item->fontName == nullptr) length = 0;
                // A font name longer than the field keeps its first 256 characters.
                if (length > static_cast<int64_t>(sizeof chosen.fontName)) length = sizeof chosen.fontName;
                std::memcpy(chosen.fontName, item->fontName, static_cast<size_t>(length));
                chosen.fontLength = static_cast<int16_t>(length);
                // A font item replaces the style set so far, so a bold or italic item counts only
                // when it comes after the font.
                piece.bold = piece.italic = piece.normal = 0;
                bool anySuffix = false;
                for (int64_t i = 0; i < length; ++i) {
                    if (chosen.fontName[i] != '/') continue;
                    anySuffix = true;
                    const char letter = i + 1 < length ? chosen.fontName[i + 1] : '\0';
                    if (letter == 'B' || letter == 'b') piece.bold = 1;
                    else if (letter == 'I' || letter == 'i') piece.italic = 1;
                    else if (letter == 'N' || letter == 'n') piece.normal = 1;
                    // Turning each slash into '%' lets one search find the first suffix.
                    // "Arial/B/I" sets bold and italic, becomes "Arial%B%I" and is cut at position
                    // 5, leaving "Arial".
                    chosen.fontName[i] = '%';
                }
                if (!anySuffix) piece.normal = 1;
                const int32_t cut = wzstpos(chosen.fontName, chosen.fontLength, '%');
                if (cut >= 0) chosen.fontLength = static_cast<int16_t>(cut);
                break;
            }
            case 'T': {
                if (pieces == 0) {
                    put(stream, kind == 'T' ? "EntryTitle" : "EntryFootnote");
                    dynamicIndex = 1;
                }
                // Counted before the attributes are written, so the first piece passes 1 and is
                // not taken for the line block, which is index 0.
                ++pieces;
                scriptTFAttrs(stream, kind, number, &piece, pieces);
                const char* pieceText = text + item->pieceOffset;
                const int32_t pieceLength = static_cast<int32_t>(item->length);
                TextHandle escaped = CleanChars(pieceText, pieceLength);
                if (dynamicMap != nullptr && zor_memchr(pieceText, '#', pieceLength) >= 0) {
                    char name[16];
                    // The second number counts only the pieces that become dynamics. In title 2,
                    // the pieces "a", "#x" and "#y" give a quoted "a", then TITLE2_1 and TITLE2_2.
                    const int32_t nameLength = xpsstr(name, 15, kind == 'T' ? "TITLE%d_%d" : "FOOTNOTE%d_%d", number,
                                                      dynamicIndex);
                    MethodArg add[] = {argHandle(0, qmttxt(name, nameLength)), argHandle(0, escaped)};
                    if (kxCall(dynamicMap, M_add, add) < 0) return;
                    // The name is written without quotes, so that the template reads it as a
                    // dynamic and not as literal text.
                    put(stream, " ");
                    writeText(stream, name, nameLength);
                    ++dynamicIndex;
                } else {
                    const char* chars = nullptr;
                    int32_t length = 0;
                    qmtgstr(nullptr, escaped, &chars, &length);
                    put(stream, " \"");
                    writeText(stream, chars, length);
                    put(stream, "\"");
                }
                break;
            }
            default:
                break;
        }
    }
    // The statement keyword is written with the first piece, so returning here leaves the stream
    // untouched.
    if (pieces == 0) return;
    put(stream, " /");
    // The line block comes last because items after the text, such as a spacing, can still change
    // it.
    scriptTFAttrs(stream, kind, number, &line, 0);
    put(stream, ";");
}

void writeTitleLines(KxObject* stream, char kind, KxObject* dynamicMap) {
    static constexpr std::string_view kLaterLineEnd = " / textattrs=(size=GraphLabelText:fontsize);";
    const bool title = kind == kTitleKind;
    int32_t highest = 0;
    int64_t length = 0;
    const char* text = nullptr;
    int64_t itemBytes = 0;
    TitleItem* items = nullptr;
    // The first call only finds the highest line number in use, which bounds the loop. A non-zero
    // result ends the function with nothing written.
    if (ggtitle(kind, &highest, &length, &text, &itemBytes, &items) != 0) return;
    for (int32_t i = 1; i <= highest; ++i) {
        // The host takes the number by address, so it gets a copy and the loop counter stays
        // untouched.
        int32_t number = i;
        ggtitle(kind, &number, &length, &text, &itemBytes, &items);
        if (itemBytes != 0) {
            process_titlefoot(stream, kind, i, length, text, itemBytes, items, dynamicMap);
            continue;
        }
        // Numbers below the highest one may have no text, and these gaps produce no statement.
        if (length == 0) continue;
        const int32_t textLength = static_cast<int32_t>(length);
        put(stream, title ? "EntryTitle " : "EntryFootnote ");
        if (dynamicMap != nullptr && zor_memchr(text, '#', textLength) >= 0) {
            // The text is resolved per BY group; the template names the dynamic.
            char name[15];
            const int32_t nameLength = xpsstr(name, sizeof name, title ? "TITLE%d" : "FOOTNOTE%d", i);
            MethodArg cells[] = {argHandle(0, qmttxt(name, nameLength)), argHandle(0, qmttxt(text, textLength))};
            kxCall(dynamicMap, M_add, cells);
            writeText(stream, name, nameLength);
        } else {
            putQuoted(stream, std::string_view(text, static_cast<size_t>(textLength)));
        }
        // The test is on the title's own number, not on which title is written first: title 2 gets
        // the label size even when title 1 is absent.
        put(stream, title && i != 1 ? kLaterLineEnd : std::string_view(";"));
    }
}

}  // namespace zor
