// TITLE and FOOTNOTE lines with attribute items as EntryTitle / EntryFootnote statements of the
// template: the items are collected into a block for the whole line and a block for its text
// pieces, and each block is turned into template options.
#pragma once
#include <cstdint>

#include "zor/kx.h"
#include "zor/records.h"

namespace zor {

// Attributes gathered from a line's items; one block for the line, one for its pieces.
struct TitleAttrBlock {
    int16_t fontLength;     // 0 none
    char fontName[256];     // family name, cut before its first style suffix
    char colour[16];        // blank-padded; first byte 0 = none
    char background[16];    // blank-padded; first byte 0 = none
    double height;          // 0 none
    char heightUnit;
    double boxSpacing;      // -1 none
    char boxSpacingUnit;
    double lineSpacing;     // -1 none
    char lineSpacingUnit;
    char justification;     // 'C', 'L', 'R' or 0
    int32_t box;            // 0 no border, 1 border, above 1 border of that thickness
    int32_t bold;
    int32_t italic;
    int32_t normal;
    int32_t centreOnGraph;
};

// A block with nothing set (spacings -1).
TitleAttrBlock clearedTitleAttrBlock();

// Writes one line with items to the stream (titleStream for kind 'T', footnoteStream for 'F'):
// "EntryTitle" or "EntryFootnote", each text piece with the piece attributes before it, then
// " /", the line attributes and ";". A piece holding "#" becomes the dynamic TITLEn_k (or
// FOOTNOTEn_k) when a dynamic map is given, and the map receives that name with the escaped
// piece. A line without text pieces writes nothing. textLength is not read (pieces carry their
// own).
void process_titlefoot(KxObject* stream, char kind, int32_t number, int64_t textLength, const char* text,
                       int64_t itemBytes, const TitleItem* items, KxObject* dynamicMap);

// Writes the template options of one block: pieceIndex 0 a line block, above 0 the piece block
// before that piece.
void scriptTFAttrs(KxObject* stream, char kind, int32_t number, const TitleAttrBlock* block, int32_t pieceIndex);

// Every TITLE ('T') or FOOTNOTE ('F') line of the host's title store as an EntryTitle or
// EntryFootnote statement on the stream: a line with items through process_titlefoot; a plain
// line's text escaped between double quotes, or, when a dynamic map is given and the text holds
// '#', the dynamic TITLEn (FOOTNOTEn) whose text the map receives. Titles after the first end
// with the graph label text size.
void writeTitleLines(KxObject* stream, char kind, KxObject* dynamicMap);

}  // namespace zor
