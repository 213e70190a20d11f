// Joining the QVPLOT template: the cell pass of axis tables placed in lattice cells of their
// own, then the header, the begingraph statement with the PROC and STYLEATTRS options, the
// section streams in their fixed order inside the layouts, and the closing statements. The
// template is one run of statements without line breaks.
#include <cstring>
#include <string>

#include "common/attr_text.h"
#include "common/template_text.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplot_driver.h"
#include "common/kx_calls.h"
#include "plot/qvplot_translators.h"

namespace qvplot {

namespace {

// Cell positions of the axis-table cell streams.
constexpr int32_t kCellTop = 1;
constexpr int32_t kCellBottom = 2;
constexpr int32_t kCellLeft = 3;
constexpr int32_t kCellRight = 4;

// Fills one lattice cell with a borderless legend. copyCells writes it beside top and bottom
// tables so that they land in the overlay's column.
constexpr std::string_view kPlaceholder = "discretelegend \"_placeholder_\" / border=false;";

// What the writers of one template share. The wall colour found by writeStyleAttrs during
// writeBegingraph is only used later by writeOverlay, so those two must run in that order.
struct Assembly {
    Run& run;
    KxObject* out;                 // templateStream
    // Indexed by the cell positions 1 to 4, hence five entries. The measuring loop of
    // assembleTemplate sets them, before copyCells reads them.
    bool cellSides[5] = {};
    const char* wallColor = nullptr;
    int32_t wallColorLength = 0;
    bool badName = false;

    void put(std::string_view text) { kx::write(out, text); }

    // Copies the whole text of a stream (closed) into the template.
    void copy(KxObject* stream) { zor::copyStreamText(stream, out); }
    // The same for a stream used once: its text goes into the template and leaves the stream.
    void move(KxObject*& stream) { zor::moveStreamText(stream, out); }
};

// The cell streams of one position, in the iterator's order, with the placeholders of a row.
void copyCells(Assembly& a, int32_t position, bool row) {
    Run& run = a.run;
    if (run.axisTableCellStreams == nullptr) return;
    int32_t n = kx::elementCount(run.axisTableCellStreams);
    // The map holds the stream as key and its position as value, so one walk can pick out the
    // streams of a single position. A null iterator ends the loop at once.
    KxObject* it = kx::iterator(run.axisTableCellStreams);
    for (int32_t i = 0; i < n && it != nullptr; ++i, kx::next(it)) {
        int32_t value = zor::cellInt(kx::current(it, zor::A_currentValue, zor::argIntOut(0)));
        if (value != position) continue;
        KxObject* stream = zor::cellObject(kx::current(it, zor::A_currentKey, zor::argObjectOut(0)));
        // A lattice is filled cell by cell, so a row must account for its side columns too. With
        // leftCellCount 2 and rightCellCount 1 the row becomes two placeholders, the stream and
        // one placeholder: the four cells that latticeColumns counts.
        if (row && a.cellSides[kCellLeft])
            for (int32_t k = 0; k < run.leftCellCount; ++k) a.put(kPlaceholder);
        a.copy(stream);
        if (row && a.cellSides[kCellRight])
            for (int32_t k = 0; k < run.rightCellCount; ++k) a.put(kPlaceholder);
    }
    kx::release(it);
}

// Hands the wall colour found so far to the shared writer and takes back its result, so the value
// passes from one STYLEATTRS statement to the next.
void writeStyleAttrs(Assembly& a, const StatementNode* s) {
    static constexpr zor::StyleAttrsCells kCells{cells::styleattrs::cell::DATACOLORS,       cells::styleattrs::cell::DATACONTRASTCOLORS, cells::styleattrs::cell::DATASYMBOLS,
                                                 cells::styleattrs::cell::DATALINEPATTERNS, cells::styleattrs::cell::DATAFILLPATTERNS,   cells::styleattrs::cell::AXISEXTENT,
                                                 cells::styleattrs::cell::AXISBREAK,        cells::styleattrs::cell::BACKCOLOR,          cells::styleattrs::cell::WALLCOLOR};
    zor::StyleAttrsResult result;
    result.wallColor = a.wallColor;
    result.wallColorLength = a.wallColorLength;
    zor::writeStyleAttrs(a.out, s, kCells, result);
    // Kept once set: a later statement without a bad name must not clear it.
    a.badName = a.badName || result.badName;
    a.wallColor = result.wallColor;
    a.wallColorLength = result.wallColorLength;
}

void writeHeader(Assembly& a) {
    Run& run = a.run;
    const StatementCensus& c = run.census;
    const zor::ProcedureState& st = run.state;
    a.put("define statgraph qvplot;");
    if (c.barChart) a.put("dynamic _NEGATIVE_;");
    // writeTickDetails refers to _ticklist_ when catVarNum is not 0, so this condition has to
    // cover that case.
    if (st.catVarNumParm != 0 || c.boxPrimary || st.catVarNum != 0) a.put("dynamic _ticklist_;");
    // All dynamics below belong to BY runs. The return also protects titleDynamicsMap, which
    // runStages creates only when the BY flag is set.
    if (!statementFlag(run.procStatement, cells::proc::flag::BY)) return;
    a.put("dynamic __BYLINE__;");
    // Mode 2 declares the view range in any case, other nonzero modes only with uniformScaling.
    // These are the names writeViewRange puts after viewmin= and viewmax=; the ones ending in 2
    // serve the X2 and Y2 axes.
    if (c.uniformAxisMode != 0 && (c.uniformAxisMode == 2 || c.uniformScaling)) {
        a.put("dynamic __VIEWMIN__ __VIEWMAX__;");
        a.put("dynamic __VIEWMIN2__ __VIEWMAX2__;");
    }
    if (c.uniformAxisMode == 1) a.put("dynamic _NBINS_ _BINSTART_ _BINWIDTH_;");
    int32_t n = kx::elementCount(run.titleDynamicsMap);
    if (n > 0) {
        a.put("dynamic");
        KxObject* it = kx::iterator(run.titleDynamicsMap);
        for (int32_t i = 0; i < n; ++i, kx::next(it)) {
            // The keys are text handles, not text, so each is resolved before its name is added to
            // the one dynamic statement.
            zor::TextHandle key = zor::cellHandle(kx::current(it, zor::A_currentKey, zor::argHandleOut(0)));
            const char* text = nullptr;
            int32_t length = 0;
            zor::qmtgstr(nullptr, key, &text, &length);
            a.put(" ");
            if (text != nullptr && length > 0) a.put(std::string_view(text, length));
        }
        kx::release(it);
        a.put(";");
    }
}

void writeBegingraph(Assembly& a) {
    Run& run = a.run;
    const StatementNode* proc = run.procStatement;
    zor::ProcedureState& st = run.state;
    a.put("begingraph / collation=binary");
    if (st.catIncludeMissing != 0) a.put(" includeMissingDiscrete=true");
    // An output setting of 0 turns off the automatic choice only. The statement's own flags are
    // tested first, so SUBPIXEL still gives subpixel=on.
    if (run.outputSettings != nullptr && run.outputSettings->subpixel == 0) st.subpixelMode = 0;
    if (statementFlag(proc, cells::proc::flag::SUBPIXEL)) {
        a.put(" subpixel=on");
    } else if (statementFlag(proc, cells::proc::flag::NOSUBPIXEL)) {
        a.put(" subpixel=off");
    } else if (st.subpixelMode > 0) {
        a.put(" subpixel=on");
    }
    if (statementFlag(proc, cells::proc::flag::NOOPAQUE)) a.put(" opaque=false");
    if (run.census.heatMapPrimary) a.put(" discreteAxisOffsetPad=false");
    zor::writePad(a.out, proc, {cells::proc::cell::PAD, cells::proc::cell::PAD_UNIT, cells::proc::cell::PAD_LEFT});
    // The STYLEATTRS options are part of the begingraph statement and must come before its
    // semicolon. The walk stops at the first bad name, and assembleTemplate then gives up.
    for (const StatementNode* s = proc->next; s != nullptr && !a.badName; s = s->next)
        if (keywordIs(s, "STYLEATTRS")) writeStyleAttrs(a, s);
    a.put(";");
}

void writeOverlay(Assembly& a) {
    Run& run = a.run;
    const StatementNode* proc = run.procStatement;
    const zor::ProcedureState& st = run.state;
    bool cycle = statementFlag(proc, cells::proc::flag::CYCLEATTRS);
    bool noBorder = statementFlag(proc, cells::proc::flag::NOBORDER);
    bool noWall = statementFlag(proc, cells::proc::flag::NOWALL);
    bool aspect = cellGiven(proc, cells::proc::cell::ASPECT);
    a.put("layout overlay");
    // The slash opens the option list, so this test has to name every source of options used
    // below. An option added later needs its condition here as well.
    if (kx::contentLength(run.streams.axisOptionStream) > 0 || cycle || st.autoCycleCode == 1 || noBorder || noWall ||
        aspect || a.wallColor != nullptr) {
        a.put(" /");
        if (cycle || (st.autoCycleCode == 1 && !statementFlag(proc, cells::proc::flag::NOCYCLEATTRS)))
            a.put(" cycleattrs=true");
        if (noBorder || noWall) {
            a.put(" walldisplay=");
            // Names what remains visible: without the border the fill stays, without the wall the
            // outline stays, and without both nothing does.
            a.put(noBorder && noWall ? "none" : noBorder ? "(fill)" : "(outline)");
        }
        char colour[8];
        // The converted colour is taken as exactly eight characters, with no terminator. When the
        // conversion does not return 0 the option is left out.
        if (a.wallColor != nullptr && zor::process_color(a.wallColor, a.wallColorLength, colour) == 0) {
            a.put(" WallColor=");
            a.put(std::string_view(colour, 8));
        }
        if (aspect) {
            double value = cellOf(proc, cells::proc::cell::ASPECT).value.number;
            if (value > 0) {
                a.put(" aspectRatio=");
                a.put(zor::formatG(value, 20));
            } else {
                // A ratio of zero or less only logs a message; the template is still built,
                // without the option.
                zor::xpmlog(854, 126);
            }
        }
    }
    // The axis groups are options of the overlay too, so they go in before the semicolon that ends
    // the statement.
    a.copy(run.streams.axisOptionStream);
    a.put(";");
}

}  // namespace

// Translates the axis tables that get lattice cells and counts the columns they need. It starts
// from zero, and runStages calls it after the dispatch pass and before assembleTemplate, which
// uses the counts.
bool runAxisTableCellPass(Run& run) {
    StatementCensus& c = run.census;
    run.latticeColumns = 0;
    run.leftCellCount = 0;
    run.rightCellCount = 0;
    for (StatementNode* s = run.procStatement->next; s != nullptr; s = s->next) {
        if (!keywordIs(s, "XAXISTABLE") && !keywordIs(s, "YAXISTABLE")) continue;
        int32_t left = 0;
        int32_t right = 0;
        // LOCATION= left out means outside, the same as ordinal 2.
        bool outside =
            !cellGiven(s, cells::axistable::cell::LOCATION) || cellOrdinal(s, cells::axistable::cell::LOCATION) == 2;
        bool counted = outside;
        if (!outside && !c.summarisedCategory) continue;  // translated in the dispatch pass
        // Made for the first outside table only. A null map therefore means there are no cell
        // streams, which copyCells and assembleTemplate rely on.
        if (counted && run.axisTableCellStreams == nullptr) {
            run.axisTableCellStreams = kx::createMap(run.kxRoot);
        }
        // The translator is given the state, so the flags of this statement must replace those of
        // the previous one first.
        run.state.stmtFlags = s->flags;
        parseAxisTable(s, &run.state, run.streams.plotStream, run.axisTableCellStreams, c.summarisedCategory,
                       c.horizontalChart, &left, &right);
        if (!counted) continue;
        // The first outside table also counts the column of the overlay itself. A table with left
        // 1 gives 1 + 1 = 2, and a second with right 1 gives 3. A table returning 0 and 0 still
        // gives 1, enough to open the lattice.
        run.latticeColumns = (run.latticeColumns == 0 ? 1 : run.latticeColumns) + left + right;
        run.leftCellCount += left;
        run.rightCellCount += right;
    }
    return true;
}

// Measures first, because the choice of layouts depends on which sections have text, then writes
// the statements in template order. False ends the run.
bool assembleTemplate(Run& run) {
    TemplateStreams& s = run.streams;
    Assembly a{run, s.templateStream};

    // Measuring.
    int64_t longestCell = 0;
    if (run.axisTableCellStreams != nullptr) {
        int32_t n = kx::elementCount(run.axisTableCellStreams);
        KxObject* it = kx::iterator(run.axisTableCellStreams);
        for (int32_t i = 0; i < n && it != nullptr; ++i, kx::next(it)) {
            int32_t position = zor::cellInt(kx::current(it, zor::A_currentValue, zor::argIntOut(0)));
            if (position >= 1 && position <= 4) a.cellSides[position] = true;
            KxObject* stream = zor::cellObject(kx::current(it, zor::A_currentKey, zor::argObjectOut(0)));
            int64_t length = kx::contentLength(stream);
            if (length > longestCell) longestCell = length;
        }
        kx::release(it);
    }
    KxObject* sections[] = {s.plotStream,          s.axisOptionStream,    s.titleStream,      s.footnoteStream,
                            s.legendItemStream,    s.gradientLegendStream, s.outsideLegendStream,
                            s.insideLegendStream,  s.attrMapStream,       s.annotationStream, s.symbolStream};
    // The sections are closed before their lengths are read and their text is copied.
    for (KxObject* section : sections) kx::close(section);
    // With no text in any cell stream the lattice is dropped, both its opening and its endlayout
    // below.
    if (longestCell == 0) run.latticeColumns = 0;

    writeHeader(a);
    writeBegingraph(a);
    if (a.badName) return false;

    // Layouts 1 to 4 wrap the graph in a gridded layout, closed near the end. 1 and 3 stack rows
    // with the legends above or below; 2 and 4 use two columns with the legends right or left.
    int32_t layout = run.census.outsideLegendLayout;
    bool outsideLegends = kx::contentLength(s.outsideLegendStream) > 0;
    a.copy(s.attrMapStream);
    a.copy(s.symbolStream);
    a.copy(s.titleStream);
    a.copy(s.legendItemStream);
    switch (layout) {
        case 1:
            a.put("layout gridded / rowgutter=5;");
            a.copy(s.outsideLegendStream);
            break;
        case 2: a.put("layout gridded / columns=2 columngutter=5;"); break;
        case 3: a.put("layout gridded / rowgutter=5;"); break;
        case 4:
            a.put("layout gridded / columns=2 columngutter=5;");
            // The inner layout keeps several legends together in one cell; otherwise the second
            // would take the column meant for the graph.
            if (outsideLegends) {
                a.put("layout gridded / rowgutter=5;");
                a.copy(s.outsideLegendStream);
                a.put("endlayout;");
            }
            break;
        default: break;
    }
    if (run.latticeColumns > 0) {
        char digits[10];
        int32_t length = zor::xpsstr(digits, sizeof digits, "%d", run.latticeColumns);
        a.put("layout lattice / columnweights=preferred rowweights=preferred columndatarange=union "
              "rowdatarange=union columns=");
        a.put(std::string_view(digits, length));
        a.put(";");
    }
    // Order matters because cells are filled in sequence: the top rows, then left cells, overlay
    // and right cells, then the bottom rows.
    if (a.cellSides[kCellTop]) copyCells(a, kCellTop, true);
    if (a.cellSides[kCellLeft]) copyCells(a, kCellLeft, false);
    writeOverlay(a);
    a.copy(s.plotStream);
    a.copy(s.gradientLegendStream);
    // Without a gridded layout around the graph, the outside legends go into the overlay.
    if (layout == 0) a.copy(s.outsideLegendStream);
    a.copy(s.insideLegendStream);
    a.move(s.annotationStream);
    a.put("endlayout;");
    if (a.cellSides[kCellRight]) copyCells(a, kCellRight, false);
    if (a.cellSides[kCellBottom]) copyCells(a, kCellBottom, true);
    if (run.latticeColumns > 0) a.put("endlayout;");
    // Layouts 1 and 4 have already written their legends before the graph, so only 2 and 3 remain.
    if (outsideLegends) {
        if (layout == 2) {
            a.put("layout gridded / rowgutter=5;");
            a.copy(s.outsideLegendStream);
            a.put("endlayout;");
        } else if (layout == 3) {
            a.copy(s.outsideLegendStream);
        }
    }
    // Closes the gridded layout opened in the switch. The titles and footnotes stay outside it.
    if (layout != 0) a.put("endlayout;");
    a.copy(s.footnoteStream);
    a.put("endgraph;end;");

    // Finishing: the whole text read back into one block, which alone holds it from here on.
    int64_t length = 0;
    run.templateText = zor::takeStreamText(s.templateStream, run.kxRoot, length);
    if (run.templateText == nullptr) {
        // A negative length marks lack of memory; otherwise the return code stays as it was.
        if (length < 0) run.returnCode = kReturnOutOfMemory;
        return false;
    }
    run.templateLength = length;
    return true;
}

}  // namespace qvplot
