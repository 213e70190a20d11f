// Option sections of the plot-statement translator that belong to particular plot kinds: the
// hidden histogram beneath a density plot; high-low values and caps, bar fill types, the
// statistic of basic bars and the waterfall bars; block values and labels, the fringe height
// and the polygon labels; baselines, bubble scaling and the text-plot layout options.
#include <string>

#include "common/attr_text.h"
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

using namespace zor;

namespace {

// Option cells and flags read here.
namespace kc = cells::plot::cell;
namespace kf = cells::plot::flag;

// Passes the role text with its length, so it needs no terminator. A nonzero result comes from
// processVariable, and callers hand it straight back, which ends the translation with the text
// written so far left in the stream.
int32_t roleOf(PlotWork& w, std::string_view roleText, int32_t variable) {
    return processVariable(w.stream, roleText.data(), static_cast<int32_t>(roleText.size()), variable, w.state, nullptr);
}

// Writes the word of an enumerated code (1-based), or otherwise when the code has none.
void putWord(PlotWork& w, int32_t code, std::initializer_list<std::string_view> words, std::string_view otherwise) {
    // Code 0, which cellCode gives for an absent cell, and codes past the list both take the
    // fallback. With {"top", "center", "bottom"}, code 3 reads index 2, "bottom", and code 4 falls
    // back. An empty string inside a list only holds a place: its code is in range, so it writes
    // the empty text and not the fallback.
    put(w.stream, code >= 1 && code <= static_cast<int32_t>(words.size()) ? *(words.begin() + (code - 1)) : otherwise);
}

// The buffer starts uninitialised and is passed on at its full fixed length, not up to a
// terminator, so this relies on process_color filling all of it.
void putColour(PlotWork& w, int cell) {
    const std::string_view text = cellText(w.statement, cell);
    char colour[kColourTextLength];
    process_color(text.data(), static_cast<int32_t>(text.size()), colour);
    put(w.stream, std::string_view(colour, kColourTextLength));
}

// A number followed by the unit of its unit cell (nothing when no unit was given).
void putSized(PlotWork& w, int cell, int unitCell) {
    // The number is written unconditionally, so callers test that the cell is given before they
    // come here.
    putNumber(w.stream, cellNumber(w.statement, cell));
    if (given(w.statement, unitCell)) put(w.stream, unitText(cellCode(w.statement, unitCell)));
}

// Outside text written between double quotes is escaped for a quoted template string.
void putQuotedOption(PlotWork& w, std::string_view option, int cell) {
    put(w.stream, option);
    putQuoted(w.stream, cellText(w.statement, cell));
}

// INITIALBARATTRS= / FINALBARATTRS=: a style element name and/or (COLOR=).
void writeBarColourAttrs(PlotWork& w, std::string_view keyword, int styleCell, int colourCell) {
    StatementNode* s = w.statement;
    // Leaving before the keyword is written keeps a dangling "InitialBarAttrs=" out of the
    // template. Past this test there are three forms: the style name alone, "(Color=...)" alone,
    // or the style name directly followed by "(Color=...)".
    if (!given(s, styleCell) && !given(s, colourCell)) return;
    put(w.stream, keyword);
    if (given(s, styleCell)) put(w.stream, cellText(s, styleCell));
    if (given(s, colourCell)) {
        put(w.stream, "(Color=");
        putColour(w, colourCell);
        put(w.stream, ")");
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Hidden histogram of density plots
// ---------------------------------------------------------------------------------------------

int32_t genHiddenHist(PlotWork& w) {
    // Unlike the other sections here, which append options to a statement already begun, this one
    // writes a whole statement from its keyword to the semicolon. A failing role returns early and
    // leaves that statement unclosed, so the caller has to stop on a nonzero result.
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    put(w.stream, "Histogram");
    // X= calls processVariable directly because it passes the statement keyword, where roleOf
    // passes null. The 3 is the length of " X=" with its leading blank and must change with that
    // text.
    if (const int32_t variable = cellVariable(s, pcell::X); variable != 0)
        if (int32_t rc = processVariable(w.stream, " X=", 3, variable, st, w.keyword); rc != 0) return rc;
    put(w.stream, " /");
    // A data transparency of 1 is fully transparent: the histogram takes part in the graph but its
    // bars are not seen.
    put(w.stream, " dataTransparency=1");
    // Keeps the axis from being laid out by the bins of a histogram nobody sees.
    put(w.stream, " binaxis=false");
    if (const int32_t variable = cellVariable(s, pcell::GROUP); variable != 0)
        if (int32_t rc = roleOf(w, " Group=", variable); rc != 0) return rc;
    if (const int32_t variable = cellVariable(s, kc::FREQ); variable != 0)
        if (int32_t rc = roleOf(w, " Freq=", variable); rc != 0) return rc;
    if (given(s, kc::SCALE_HISTOGRAM)) zor::writeHistogramScale(w.stream, st, cellCode(s, kc::SCALE_HISTOGRAM));
    // The histogram reads the statement's own axis flags, so a request for a secondary axis moves
    // it there too.
    if (flag(st, pflag::X2AXIS)) put(w.stream, " xaxis=x2");
    if (flag(st, pflag::Y2AXIS)) put(w.stream, " yaxis=y2");
    put(w.stream, ";");
    return 0;
}

// ---------------------------------------------------------------------------------------------
// High-low, bar fill and waterfall options
// ---------------------------------------------------------------------------------------------

int32_t writeHighLowBarFillWaterfall(PlotWork& w) {
    // Most parts are gated by the plot kind, so one call serves high-low, bar and waterfall
    // statements alike. Only a failing role variable ends the section early; a rejected option is
    // logged or skipped and writing goes on.
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;

    if (k.isHighLow) {
        static constexpr struct {
            int cell;
            std::string_view role;
        } kValues[] = {{kc::OPEN, " Open="}, {kc::CLOSE, " Close="}, {kc::HIGHLABEL, " HighLabel="}, {kc::LOWLABEL, " LowLabel="}};
        // Roles are written in table order, and the first one that fails ends the translation
        // before the caps are reached.
        for (const auto& v : kValues)
            if (const int32_t variable = cellVariable(s, v.cell); variable != 0)
                if (int32_t rc = roleOf(w, v.role, variable); rc != 0) return rc;

        static constexpr std::string_view kCaps[] = {"none", "serif", "barbedArrow", "filledArrow", "openArrow", "closedArrow"};
        // Each cap is either a variable, written as a role, or a constant code, written as a word.
        // The variable is tested first, so the code is read only when the cell names none.
        for (const auto& [cell, role] : {std::pair<int, std::string_view>{kc::HIGHCAP, " highCap="},
                                         std::pair<int, std::string_view>{kc::LOWCAP, " lowCap="}}) {
            if (const int32_t variable = cellVariable(s, cell); variable != 0) {
                if (int32_t rc = roleOf(w, role, variable); rc != 0) return rc;
            } else if (cellIsNumber(s, cell)) {
                const int32_t code = cellCode(s, cell);
                // The range test guards the array index and also holds back the option name, so an
                // unknown code writes nothing at all. Code 3 reads kCaps[2] and gives "
                // highCap=barbedArrow".
                if (code >= 1 && code <= 6) {
                    put(w.stream, role);
                    put(w.stream, kCaps[code - 1]);
                }
            }
        }

        if (flag(st, kf::CLIPCAP)) {
            put(w.stream, " ClipCap=true");
            // The shape is looked at only under CLIPCAP; given without that flag it has no effect
            // here.
            if (given(s, kc::CLIPCAPSHAPE)) {
                if (w.highLowBar) {
                    // The message does not end the translation: ClipCap=true is already written
                    // and stays, and only the shape is dropped.
                    xpmlog(854, 113);
                } else {
                    put(w.stream, " ClipCapShape=");
                    // This list is numbered differently from kCaps: code 1 is DEFAULT, not "none",
                    // and there is a seventh word. The two cannot share one table.
                    putWord(w, cellCode(s, kc::CLIPCAPSHAPE),
                            {"DEFAULT", "SERIF", "BARBEDARROW", "FILLEDARROW", "OPENARROW", "CLOSEDARROW", "CLIPPEDARROW"}, "DEFAULT");
                }
            }
        }
    }

    {
        // No plot-kind test stands here, so the shared writer is called for every statement that
        // reaches this section. It works on a view of the statement built just for this call.
        zor::CategorySection c = categoryOf(w);
        zor::writeFillTypeAndEndColour(c);
    }
    if (k.isHighLow && given(s, kc::INTERVALBARWIDTH)) {
        put(w.stream, " Intervalbarwidth=");
        putSized(w, kc::INTERVALBARWIDTH, kc::INTERVALBARWIDTH_UNIT);
    }
    if (given(s, kc::STAT_BARBASIC) && (k.isBasicBar || k.isWaterfall)) {
        const int32_t code = cellCode(s, kc::STAT_BARBASIC);
        // Code 5 is refused here, and the empty fifth word below only keeps code 6 lined up with
        // "proportion". Removing that placeholder would push code 6 out of range and write an
        // empty statistic.
        if ((code >= 1 && code <= 4) || code == 6) {
            put(w.stream, " stat=");
            putWord(w, code, {"sum", "mean", "freq", "pct", "", "proportion"}, "");
        }
    }

    if (k.isWaterfall) {
        // Either bar may be styled without the other, since each call writes nothing when neither
        // its style nor its colour cell is given.
        writeBarColourAttrs(w, " InitialBarAttrs=", kc::INITIALBARATTRS, kc::INITIALBARATTRS_COLOR);
        writeBarColourAttrs(w, " FinalBarAttrs=", kc::FINALBARATTRS, kc::FINALBARATTRS_COLOR);
        if (given(s, kc::INITIALBARVALUE)) {
            put(w.stream, " InitialBarValue=");
            putNumber(w.stream, cellNumber(s, kc::INITIALBARVALUE));
        }
        if (given(s, kc::INITIALBARTICKVALUE)) putQuotedOption(w, " InitialBarTickValue=", kc::INITIALBARTICKVALUE);
        if (given(s, kc::FINALBARTICKVALUE)) putQuotedOption(w, " FinalBarTickValue=", kc::FINALBARTICKVALUE);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Block, fringe and polygon options
// ---------------------------------------------------------------------------------------------

int32_t writeBlockFringePolygon(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;

    if (k.isBlock) {
        // The fit policy and both alignments are written for every block plot, requested or not,
        // so the template's own defaults never decide them.
        put(w.stream, " valueFitPolicy=");
        if (given(s, kc::VALUEFITPOLICY))
            putWord(w, cellCode(s, kc::VALUEFITPOLICY), {"truncate", "shrink", "split", "splitalways", "none"}, "split");
        else
            put(w.stream, "split");
        put(w.stream, " valueHAlign=");
        if (given(s, kc::VALUEHALIGN))
            putWord(w, cellCode(s, kc::VALUEHALIGN), {"left", "center", "right", "start"}, "center");
        else
            put(w.stream, "center");
        put(w.stream, " valueVAlign=");
        // The default depends on placement: "center" in the inner margin, "top" elsewhere. That
        // choice applies only when the option is absent; a given code outside 1 to 3 becomes
        // "center" in both places.
        if (given(s, kc::VALUEVALIGN))
            putWord(w, cellCode(s, kc::VALUEVALIGN), {"top", "center", "bottom"}, "center");
        else
            put(w.stream, k.inInnerMargin ? "center" : "top");

        // Both the flag and a text are needed; the flag alone writes no label.
        if (flag(st, pflag::LABEL_BLOCK) && given(s, kc::LABEL_BLOCK)) putQuotedOption(w, " Label=", kc::LABEL_BLOCK);
        if (const int32_t variable = cellVariable(s, kc::BLOCKLABEL); variable != 0)
            if (int32_t rc = roleOf(w, " BlockLabel=", variable); rc != 0) return rc;
        if (const int32_t variable = cellVariable(s, kc::CLASS); variable != 0)
            if (int32_t rc = roleOf(w, " Class=", variable); rc != 0) return rc;
        if (given(s, kc::FILLTYPE_BLOCK)) {
            put(w.stream, " fillType=");
            putWord(w, cellCode(s, kc::FILLTYPE_BLOCK), {"multicolor", "alternate"}, "multicolor");
        }
    }

    // This applies to the whole filled-plot class, not just to blocks, which is why it stands
    // between the two block parts.
    if (k.elementClass == 3 &&
        (given(s, kc::ALTFILLATTRS) || given(s, kc::ALTFILLATTRS_COLOR) || given(s, kc::ALTFILLATTRS_TRANSPARENCY))) {
        put(w.stream, " AltFillAttrs=");
        if (given(s, kc::ALTFILLATTRS)) put(w.stream, cellText(s, kc::ALTFILLATTRS));
        // Computed once so that the opening and closing parentheses stay paired. A style name
        // alone gets none, while a transparency of 0.5 without style or colour gives "
        // AltFillAttrs=( Transparency=0.5)".
        const bool members = given(s, kc::ALTFILLATTRS_COLOR) || given(s, kc::ALTFILLATTRS_TRANSPARENCY);
        if (members) put(w.stream, "(");
        if (given(s, kc::ALTFILLATTRS_COLOR)) {
            put(w.stream, "Color=");
            putColour(w, kc::ALTFILLATTRS_COLOR);
        }
        if (given(s, kc::ALTFILLATTRS_TRANSPARENCY)) {
            put(w.stream, " Transparency=");
            putNumber(w.stream, cellNumber(s, kc::ALTFILLATTRS_TRANSPARENCY));
        }
        if (members) put(w.stream, ")");
    }

    if (k.isBlock) {
        if (given(s, kc::LABELPOS_BLOCK)) {
            put(w.stream, " labelPosition=");
            putWord(w, cellCode(s, kc::LABELPOS_BLOCK), {"left", "right", "top", "bottom"}, "left");
        }
        // The same split-character cell serves block, polygon and text plots, each under its own
        // option name, so a change to the cell touches all three.
        if (given(s, kc::SPLITCHAR)) putQuotedOption(w, " ValueSplitChar=", kc::SPLITCHAR);
        if (flag(st, kf::SPLITCHARNODROP)) put(w.stream, " ValueSplitCharDrop=false");
        if (flag(st, kf::EXTENDMISSING)) put(w.stream, " ExtendBlockOnMissing=true");
    }

    if (k.isFringe && given(s, kc::HEIGHT)) {
        put(w.stream, " FringeHeight=");
        putSized(w, kc::HEIGHT, kc::HEIGHT_UNIT);
    }

    if (k.isPolygon) {
        for (const auto& [cell, role] : {std::pair<int, std::string_view>{kc::XOFFSET, " xOffset="},
                                         std::pair<int, std::string_view>{kc::YOFFSET, " yOffset="}}) {
            // An offset may vary by observation through a variable or be one constant for the
            // plot. Both forms are read from the same cell, and the variable wins.
            if (const int32_t variable = cellVariable(s, cell); variable != 0) {
                if (int32_t rc = roleOf(w, role, variable); rc != 0) return rc;
            } else if (cellIsNumber(s, cell)) {
                put(w.stream, role);
                putNumber(w.stream, cellNumber(s, cell));
            }
        }
        // Stays false when no label location is given, so a centred position is then accepted. The
        // location must be handled before the position, which depends on this value.
        bool labelOutside = false;
        if (given(s, kc::LABELLOC_POLYGON)) {
            const int32_t code = cellCode(s, kc::LABELLOC_POLYGON);
            put(w.stream, " labelLocation=");
            putWord(w, code, {"insideBBox", "outsideBBox", "outside"}, "insideBBox");
            labelOutside = code == 2 || code == 3;
        }
        if (given(s, kc::LABELPOS_POLYGON)) {
            const int32_t code = cellCode(s, kc::LABELPOS_POLYGON);
            if (code == 1) {
                if (labelOutside)
                    xpmlog(854, 112);  // a centred label cannot sit outside the polygon
                else
                    put(w.stream, " labelPosition=Center");
            } else if (code >= 2 && code <= 5) {
                put(w.stream, " labelPosition=");
                // The leading empty word stands for code 1, handled above, so that code 2 reads
                // index 1, "xMin", and code 5 reads "yMax".
                putWord(w, code, {"", "xMin", "xMax", "yMin", "yMax"}, "");
            }
        }
        if (flag(st, pflag::CURVELABEL)) {  // LABEL of POLYGON
            const int32_t variable = cellVariable(s, kc::LABEL_POLYGON);
            // A label request that names no variable falls back to the polygon ID variable, so
            // each polygon is labelled with its ID.
            if (int32_t rc = roleOf(w, " Label=", variable != 0 ? variable : w.polygonIdVar); rc != 0) return rc;
        }
    }

    // Rotation is not tied to a plot kind, and unlike the polygon offsets its variable and its
    // constant sit in separate cells. When both are filled, the variable is used.
    if (const int32_t variable = cellVariable(s, kc::ROTATE_VARIABLE); variable != 0) {
        if (int32_t rc = roleOf(w, " Rotate=", variable); rc != 0) return rc;
    } else if (cellIsNumber(s, kc::ROTATE)) {
        put(w.stream, " Rotate=");
        putNumber(w.stream, cellNumber(s, kc::ROTATE));
    }

    if (k.isPolygon) {
        if (given(s, kc::ROTATELABEL)) {
            put(w.stream, " RotateLabel=");
            putWord(w, cellCode(s, kc::ROTATELABEL), {"Auto", "None", "Vertical"}, "Auto");
        }
        // Giving a split character is what turns label splitting on; the no-drop flag and the
        // justification are ignored without one.
        if (given(s, kc::SPLITCHAR)) {
            put(w.stream, " LabelSplit=true");
            putQuotedOption(w, " LabelSplitChar=", kc::SPLITCHAR);
            if (flag(st, kf::SPLITCHARNODROP)) put(w.stream, " LabelSplitCharDrop=false");
            if (given(s, kc::SPLITJUSTIFY)) {
                put(w.stream, " LabelSplitJustify=");
                putWord(w, cellCode(s, kc::SPLITJUSTIFY), {"Left", "Right", "Center"}, "");
            }
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Baseline, bubble and text-plot options
// ---------------------------------------------------------------------------------------------

int32_t writeBaselineBubbleText(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;

    // The member list is spelled out twice, once for the test and once for the writer, and the two
    // must agree. A member missing from the test would be lost when given alone; one missing from
    // the writer would never be written.
    if (attrGroupGiven(s, kc::BASELINEATTRS,
                       {{AttrKind::Color, kc::BASELINEATTRS_COLOR},
                        {AttrKind::Pattern, kc::BASELINEATTRS_PATTERN},
                        {AttrKind::Thickness, kc::BASELINEATTRS_THICKNESS, kc::BASELINEATTRS_THICKNESS_UNIT}}))
        if (int32_t rc = writeAttrGroup(w, " BaseLineAttrs=", kc::BASELINEATTRS,
                                        {{AttrKind::Color, kc::BASELINEATTRS_COLOR},
                                         {AttrKind::Pattern, kc::BASELINEATTRS_PATTERN},
                                         {AttrKind::Thickness, kc::BASELINEATTRS_THICKNESS, kc::BASELINEATTRS_THICKNESS_UNIT}},
                                        ")");
            rc != 0)
            return rc;

    // The sense is inverted: asking for absolute scaling switches relative scaling off. Without
    // the flag nothing is written.
    if (flag(st, kf::ABSSCALE)) put(w.stream, " RelativeScale=false");

    // A single padding for all sides takes precedence; the per-side cells are consulted only when
    // it is absent.
    if (given(s, kc::PAD)) {
        put(w.stream, " pad=");
        putSized(w, kc::PAD, kc::PAD_UNIT);
    } else if (given(s, kc::PAD + 1) || given(s, kc::PAD + 2) || given(s, kc::PAD + 3) || given(s, kc::PAD + 4)) {
        static constexpr std::string_view kSides[] = {" left=", " right=", " top=", " bottom="};
        put(w.stream, " pad=(");
        for (int side = 0; side < 4; ++side) {
            // Relies on the side cells following PAD, and their units following PAD_UNIT, in the
            // order of kSides. For side 2 the value comes from PAD + 3, the text is " top=" and
            // the unit comes from PAD_UNIT + 3. Renumbering the cells would attach values to the
            // wrong sides.
            const int cell = kc::PAD + 1 + side;
            if (!given(s, cell)) continue;
            put(w.stream, kSides[side]);
            putSized(w, cell, kc::PAD_UNIT + 1 + side);
        }
        put(w.stream, ")");
    }

    if (given(s, kc::CONTRIBUTEOFFSETS)) {
        put(w.stream, " contributeOffsets=");
        putWord(w, cellCode(s, kc::CONTRIBUTEOFFSETS), {"All", "None"}, "All");
    } else if (given(s, kc::CONTRIBUTEOFFSETS_LIST)) {
        static constexpr std::string_view kItems[] = {" XMIN", " XMAX", " YMIN", " YMAX"};
        // The pointer is used without a null test, on the strength of the given() check in the
        // condition above.
        const OptionCell* c = statementCell(s, kc::CONTRIBUTEOFFSETS_LIST);
        put(w.stream, " contributeOffsets=(");
        // A cell without a data array holds one item directly in value.number; otherwise data
        // points to value.count doubles. Items 1 and 4 give " contributeOffsets=( XMIN YMAX)", and
        // items outside 1 to 4 are skipped.
        const int32_t count = c->data == nullptr ? 1 : c->value.count;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t item = c->data == nullptr ? static_cast<int32_t>(c->value.number)
                                                    : static_cast<int32_t>(static_cast<const double*>(c->data)[i]);
            if (item >= 1 && item <= 4) put(w.stream, kItems[item - 1]);
        }
        put(w.stream, ")");
    }

    if (given(s, kc::DRAWORDER)) {
        put(w.stream, " DrawOrder=");
        putWord(w, cellCode(s, kc::DRAWORDER), {"Size", "Data"}, "Size");
    }

    // The flag decides whether anything is written and the cell only refines it: flag alone gives
    // "auto", flag with a number gives that number.
    if (flag(st, kf::BACKLIGHT)) {
        put(w.stream, " backlight=");
        if (given(s, kc::BACKLIGHT))
            putNumber(w.stream, cellNumber(s, kc::BACKLIGHT));
        else
            put(w.stream, "auto");
    }

    // A position variable is written for any plot kind that fills this cell, but a constant code
    // only for text plots.
    if (const int32_t variable = cellVariable(s, kc::POSITION_TEXT); variable != 0) {
        if (int32_t rc = roleOf(w, " position=", variable); rc != 0) return rc;
    } else if (k.isText && cellIsNumber(s, kc::POSITION_TEXT)) {
        const int32_t code = cellCode(s, kc::POSITION_TEXT);
        if (code >= 1 && code <= 9) {
            put(w.stream, " position=");
            // The codes run clockwise from the top, with the centre last: 1 is Top, 3 is Right, 7
            // is Left and 9 is Center.
            putWord(w, code, {"Top", "TopRight", "Right", "BottomRight", "Bottom", "BottomLeft", "Left", "TopLeft", "Center"}, "");
        }
    }

    if (given(s, kc::SPLITWIDTH)) {
        put(w.stream, " splitwidth=");
        putNumber(w.stream, cellNumber(s, kc::SPLITWIDTH));
    }
    if (given(s, kc::VCENTER)) {
        put(w.stream, " vcenter=");
        putWord(w, cellCode(s, kc::VCENTER), {"bbox", "baseline"}, "bbox");
    }

    // TEXT sizes its texts by a response; the line plots that share these cells (THICKRESP=,
    // THICKMAX=, THICKMAXRESP=) size their line thickness by it.
    if (const int32_t variable = cellVariable(s, kc::SIZERESPONSE); variable != 0)
        if (int32_t rc = roleOf(w, k.isText ? " SizeResponse=" : " LineThicknessResponse=", variable); rc != 0) return rc;
    // The minimum is written for text plots only; the line plots sharing these cells get a
    // response, a maximum and a maximum response.
    if (k.isText && given(s, kc::SIZEMIN)) {
        put(w.stream, " SizeMin=");
        putSized(w, kc::SIZEMIN, kc::SIZEMIN_UNIT);
    }
    if (given(s, kc::SIZEMAX)) {
        put(w.stream, k.isText ? " SizeMax=" : " LineThicknessMax=");
        putSized(w, kc::SIZEMAX, kc::SIZEMAX_UNIT);
    }
    if (given(s, kc::SIZEMAXRESPONSE)) {
        put(w.stream, k.isText ? " SizeMaxResponse=" : " LineThicknessMaxResponse=");
        putNumber(w.stream, cellNumber(s, kc::SIZEMAXRESPONSE));
    }

    // For text plots the split policy is the gate: a split character, the no-drop flag or a
    // justification has no effect here unless the policy is given as well.
    if (k.isText && given(s, kc::SPLITPOLICY)) {
        put(w.stream, " splitpolicy=");
        putWord(w, cellCode(s, kc::SPLITPOLICY), {"none", "split", "splitalways"}, "none");
        if (given(s, kc::SPLITCHAR)) putQuotedOption(w, " SplitChar=", kc::SPLITCHAR);
        if (flag(st, kf::SPLITCHARNODROP)) put(w.stream, " SplitCharDrop=false");
        if (given(s, kc::SPLITJUSTIFY)) {
            put(w.stream, " SplitJustify=");
            putWord(w, cellCode(s, kc::SPLITJUSTIFY), {"Left", "Right", "Center"}, "");
        }
    }

    if (given(s, kc::CLUSTERAXIS)) {
        put(w.stream, " clusteraxis=");
        putWord(w, cellCode(s, kc::CLUSTERAXIS), {"X", "Y"}, "X");
    }
    // TEXT closes with its own display list of outline and back fill; it follows the general
    // display list, so it is the one that counts.
    if (k.isText && (flag(st, pflag::OUTLINE) || flag(st, pflag::FILL))) {
        put(w.stream, " Display=(");
        if (flag(st, pflag::OUTLINE)) put(w.stream, " Outline");
        if (flag(st, pflag::FILL)) put(w.stream, " Fill");
        put(w.stream, ")");
    }
    return 0;
}

}  // namespace qvplot
