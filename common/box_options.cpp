// Box-plot options shared by both procedures; see box_options.h.
#include "common/box_options.h"

#include <string>
#include <string_view>

#include "common/option_cells.h"
#include "common/plot_sections.h"
#include "common/template_text.h"

namespace zor {

// Turns the box-plot options of a parsed statement into template text appended to a stream. Values
// come from the statement's cells and switches from the state's flags, both at positions held in a
// BoxOptionCells record, so the same code serves either caller. An option that is not given writes
// nothing, while the display list, once needed, spells out the parts to show. Text goes out as it
// is produced, so a nonzero return from writeBoxDisplayOptions leaves the options written before
// it in the stream.
void writeBoxStatisticOptions(KxObject* stream, const StatementNode* s, ProcedureState* state,
                              const BoxOptionCells& c) {
    if (given(s, c.percentile)) {
        put(stream, " Percentile=");
        // The cast drops any fraction, so 25.7 is written as 25; the widths below keep theirs and
        // go through putNumber.
        put(stream, std::to_string(static_cast<int32_t>(stmt::cellNumber(s, c.percentile))));
    }
    if (stateFlag(state, c.flagExtreme)) put(stream, " extreme=true");
    if (stateFlag(state, c.flagSpread)) put(stream, " spread=true");
    // Raised to 1 here but not cleared: without the flag, the state keeps the value it had on
    // entry.
    if (stateFlag(state, c.flagMissing)) state->catIncludeMissing = 1;
    if (stateFlag(state, c.flagLabelFar)) put(stream, " labelFar=true");
    if (given(s, c.boxWidth)) {
        put(stream, " boxWidth=");
        putNumber(stream, stmt::cellNumber(s, c.boxWidth));
    }
    if (given(s, c.intBoxWidth)) {
        put(stream, " intervalBoxWidth=");
        putNumber(stream, stmt::cellNumber(s, c.intBoxWidth));
        // The unit is looked at only once a width is known, so a unit given alone writes nothing.
        if (given(s, c.intBoxWidthUnit)) put(stream, unitText(stmt::cellCode(s, c.intBoxWidthUnit)));
    }
}

int32_t writeBoxDisplayOptions(KxObject* stream, StatementNode* s, const ProcedureState* state, const BoxOptionCells& c,
                               bool noCaps) {
    const bool notches = stateFlag(state, c.flagNotches), noMean = stateFlag(state, c.flagNoMean),
               noMedian = stateFlag(state, c.flagNoMedian);
    const bool fill = stateFlag(state, c.flagFill), noFill = stateFlag(state, c.flagNoFill),
               pattern = stateFlag(state, c.flagFillPattern);
    const bool noOutliers = stateFlag(state, c.flagNoOutliers);
    // The list names what is shown, so changing one part means writing out all the parts that
    // remain. With only NOMEAN set, the result is " display=( caps median fill outliers)".
    if (notches || noCaps || noMean || noMedian || fill || noFill || pattern || noOutliers || given(s, c.connect)) {
        // A list that would show nothing keeps its caps.
        if (!notches && !fill && !pattern && noCaps && noMean && noMedian && noFill && noOutliers) noCaps = false;
        put(stream, " display=(");
        if (notches) put(stream, " notches");
        if (!noCaps) put(stream, " caps");
        if (!noMean) put(stream, " mean");
        if (!noMedian) put(stream, " median");
        // FILL wins when both FILL and NOFILL are set; with neither, the list still names fill.
        if (fill || !noFill) put(stream, " fill");
        if (pattern) put(stream, " fillpattern");
        if (!noOutliers) put(stream, " outliers");
        if (given(s, c.connect)) put(stream, " connect");
        put(stream, ")");
    }
    if (given(s, c.connect)) {
        static constexpr std::string_view kConnects[] = {"mean", "median", "q1", "q3", "min", "max"};
        const int32_t connect = stmt::cellCode(s, c.connect);
        put(stream, " connect=");
        // Codes count from 1, so 3 picks kConnects[2], "q1". A code outside 1 to 6 falls back to
        // "mean" instead of reading past the table.
        put(stream, connect >= 1 && connect <= 6 ? kConnects[connect - 1] : kConnects[0]);
    }

    if (stateFlag(state, c.flagDisplayStats)) {
        // DISPLAYSTATS without a list, or with an empty one, gives count 0 and asks for the
        // Standard set.
        const int32_t count = given(s, c.displayStats) ? stmt::textCount(s, c.displayStats) : 0;
        if (count < 1) {
            put(stream, " DisplayStats=Standard");
        } else {
            put(stream, " DisplayStats=");
            // Only the first item decides on the parentheses, and the comparison is exact: a
            // leading "ALL" is written bare, while two other items A and B become "(A B)".
            const bool all = stmt::textItem(s, c.displayStats, 0) == "ALL";
            if (!all) put(stream, "(");
            for (int32_t i = 0; i < count; ++i) {
                if (i > 0) put(stream, " ");
                put(stream, stmt::textItem(s, c.displayStats, i));
            }
            if (!all) put(stream, ")");
        }
    }

    // Marker groups can fail, so the status is handed back; a group with nothing given returns 0
    // and writes nothing.
    auto markerGroup = [&](std::string_view keyword, int style, int colour, int symbol, int size, int unit) {
        const AttrMembers members = {
            {AttrKind::Color, colour}, {AttrKind::Symbol, symbol}, {AttrKind::Size, size, unit}};
        return attrGroupGiven(s, style, members) ? writeAttrGroup(s, stream, keyword, style, members, ")") : 0;
    };
    // Line groups of boxes: COLOR, THICKNESS, PATTERN.
    auto lineGroup = [&](std::string_view keyword, int style, int colour, int thickness, int pattern, int unit) {
        const AttrMembers members = {
            {AttrKind::Color, colour}, {AttrKind::Thickness, thickness, unit}, {AttrKind::Pattern, pattern}};
        // The status is dropped here: a line group has no symbol member, and the symbol is what
        // makes a marker group fail.
        if (attrGroupGiven(s, style, members)) writeAttrGroup(s, stream, keyword, style, members, ")");
    };
    // A failed marker group ends the function at once, so the options that follow it are not
    // written.
    if (int32_t rc = markerGroup(" Meanattrs=", c.meanAttrs, c.meanColor, c.meanSymbol, c.meanSize, c.meanSizeUnit);
        rc != 0)
        return rc;
    if (int32_t rc = markerGroup(" Outlierattrs=", c.outlierAttrs, c.outlierColor, c.outlierSymbol, c.outlierSize,
                                 c.outlierSizeUnit);
        rc != 0)
        return rc;
    lineGroup(" Connectattrs=", c.connectAttrs, c.connectColor, c.connectThickness, c.connectPattern,
              c.connectThicknessUnit);
    lineGroup(" Medianattrs=", c.medianAttrs, c.medianColor, c.medianThickness, c.medianPattern, c.medianThicknessUnit);
    if (given(s, c.whiskerPct)) {
        put(stream, " whiskerpercentile=");
        putNumber(stream, stmt::cellNumber(s, c.whiskerPct));
    }
    lineGroup(" Whiskerattrs=", c.whiskerAttrs, c.whiskerColor, c.whiskerThickness, c.whiskerPattern,
              c.whiskerThicknessUnit);

    if (given(s, c.capShape)) {
        static constexpr std::string_view kShapes[] = {"SERIF", "LINE", "BRACKET", "NONE"};
        const int32_t shape = stmt::cellCode(s, c.capShape);
        put(stream, " Capshape=");
        // Same scheme as CONNECT=: code 3 gives "BRACKET", and a code outside 1 to 4 gives
        // "SERIF".
        put(stream, shape >= 1 && shape <= 4 ? kShapes[shape - 1] : kShapes[0]);
    }
    return 0;
}

}  // namespace zor
