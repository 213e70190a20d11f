// Joining the QVPANEL template: the header with its dynamics, the begingraph statement with the
// PROC and STYLEATTRS options, the gridded layout that places the discrete legends around the
// panels, the panel layout statement with its page grid and axis options, the prototype layout
// that holds the plots, and the closing statements; each section stream is copied in at its
// fixed place. The template is one run of statements without line breaks.
#include <algorithm>
#include <string>

#include "common/attr_text.h"
#include "common/driver_support.h"
#include "common/kx_calls.h"
#include "common/template_text.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"
#include "panel/qvpanl_driver.h"
#include "panel/qvpanl_translators.h"

namespace qvpanel {

namespace kx = zor::kx;
namespace pc = cells::proc;
namespace sa = cells::styleattrs;

namespace {

// Logged by writePrototype for an ASPECT= of zero or less; the option is then left out and
// assembly goes on.
constexpr int32_t kMsgAspect = 104;
// Counts cells, not entries. An entry takes two cells, so writeHeader halves it to 17 before
// adding the title dynamics.
constexpr int32_t kFixedDynamicCells = 34;
constexpr int32_t kTransferFlags = 0x2000;
// An empty legend that fills one cell of the legend grid. The gridded layout takes its cells row
// by row, so an unused cell has to hold something or the cells after it would shift.
constexpr std::string_view kPlaceholder = "discretelegend \"_placeholder_\" / border=false;";

// What the writers below share while the template grows. assembleTemplate sets styleAttrs before
// the first write; writeBeginGraph fills badName and the wall colour, which writePrototype needs
// later, so those two must keep their order.
struct Assembly {
    Run& run;
    KxObject* out;
    const StatementNode* styleAttrs = nullptr;
    bool badName = false;
    const char* wallColor = nullptr;
    int32_t wallColorLength = 0;

    void put(std::string_view text) { kx::write(out, text); }

    // Copies the whole text of a closed section stream into the template; an empty one is skipped.
    void copy(KxObject* stream) { zor::copyStreamText(stream, out); }
    // The same for a stream used once: its text goes into the template and leaves the stream.
    void move(KxObject*& stream) { zor::moveStreamText(stream, out); }
};

// A non-zero census entry means that legends were placed there. It does not say how many, which is
// why legendsAt counts the streams themselves.
bool legendAt(const Run& run, int32_t position) { return run.census.legendPositions[position] != 0; }

// The legend streams of one position, in the map's order, each with the placeholders of its row.
void copyLegends(Assembly& a, int32_t position, bool placeholders) {
    Run& run = a.run;
    const int32_t n = kx::elementCount(run.legendStreams);
    KxObject* it = kx::iterator(run.legendStreams);
    for (int32_t i = 0; i < n && it != nullptr; ++i, kx::next(it)) {
        // The map is keyed by the legend stream and holds its position as the value, so streams of
        // other positions are passed over here.
        if (zor::cellInt(kx::current(it, zor::A_currentValue, zor::argIntOut(0))) != position) continue;
        KxObject* stream = zor::cellObject(kx::current(it, zor::A_currentKey, zor::argObjectOut(0)));
        // Pads each legend to a full grid row. With legends on the left only, the grid has two
        // columns and the row is placeholder, legend; with both sides in use it is placeholder,
        // legend, placeholder. The legend so lands in the column of the panels.
        if (placeholders && legendAt(run, kPositionLeft)) a.put(kPlaceholder);
        a.copy(stream);
        if (placeholders && legendAt(run, kPositionRight)) a.put(kPlaceholder);
    }
    // The iterator belongs to this function and is released on its only way out; an early return
    // added above would have to release it too.
    kx::release(it);
}

int32_t legendsAt(const Run& run, int32_t position) {
    int32_t count = 0;
    const int32_t n = kx::elementCount(run.legendStreams);
    KxObject* it = kx::iterator(run.legendStreams);
    for (int32_t i = 0; i < n && it != nullptr; ++i, kx::next(it))
        if (zor::cellInt(kx::current(it, zor::A_currentValue, zor::argIntOut(0))) == position) ++count;
    kx::release(it);
    return count;
}

// A side column of legends: wrapped in its own gridded layout when it holds two or more.
void copySideColumn(Assembly& a, int32_t position) {
    const int32_t count = legendsAt(a.run, position);
    // A side has just one grid cell beside the panels. Two or more legends are stacked in a nested
    // layout so that they still count as one cell; a single legend fills the cell by itself.
    if (count >= 2) a.put("layout gridded / rowgutter=5;");
    copyLegends(a, position, false);
    if (count >= 2) a.put("endlayout;");
}

// The section streams are closed.
void prepareSections(Assembly& a) {
    Run& run = a.run;
    TemplateStreams& s = run.streams;
    // The order here has no bearing on the template, which is set by the copies in
    // assembleTemplate. What matters is that each stream is closed before copy reads it.
    KxObject* sections[] = {s.panelLayoutStream, s.plotStream,       s.titleStream,          s.footnoteStream,
                            s.attrMapStream,     s.legendItemStream, s.gradientLegendStream, s.annotationStream,
                            s.symbolStream,      s.insetStream};
    for (KxObject* stream : sections) kx::close(stream);
}

// Declares the dynamics that the statements written later refer to by name. A dynamic used in a
// new option has to be declared here under a condition at least as wide as that of its use.
void writeHeader(Assembly& a) {
    Run& run = a.run;
    const PanelCensus& c = run.census;
    const zor::ProcedureState& st = run.state;
    a.put("define statgraph qvpanel;");
    a.put("dynamic _xviewmin_ _xviewmax_ _yviewmin_ _yviewmax_;");
    a.put("dynamic _x2viewmin_ _x2viewmax_ _y2viewmin_ _y2viewmax_;");
    a.put("dynamic _panelnumber_ __byline__;");
    // The same plots make writeAxisOptions ask for axis offsets, whose options refer to these two
    // names.
    if (c.hasHistogram || c.hasBar) a.put("dynamic _offsetmin_ _offsetmax_;");
    if (c.hasHistogram) a.put("dynamic _nbins_ _binstart_ _binwidth_;");
    if (c.binnedHeatMapPrimary) a.put("dynamic _xbinsize_ _ybinsize_;");
    int32_t titleEntries = 0;
    // The title dynamics are declared only with a BY statement. Their count stays 0 otherwise, and
    // so adds nothing to the entry array sized at the end.
    if (statementFlag(run.procStatement, pc::flag::BY) && kx::elementCount(run.titleDynamics) > 0) {
        titleEntries = kx::elementCount(run.titleDynamics);
        a.put("dynamic");
        KxObject* it = kx::iterator(run.titleDynamics);
        for (int32_t i = 0; i < titleEntries && it != nullptr; ++i, kx::next(it)) {
            a.put(" ");
            a.put(zor::handleText(zor::cellHandle(kx::current(it, zor::A_currentKey, zor::argHandleOut(0)))));
        }
        kx::release(it);
        a.put(";");
    }
    // Covers the category conditions under which setDefaultAxis and parseAxes write a tick value
    // list from _ticklist_.
    if (st.catVarNum != 0 || st.catVarNumParm != 0 || c.hasBox) a.put("dynamic _ticklist_;");

    // 34 cells (17 entries of two cells) plus one entry per dynamic title.
    const int32_t entries = kFixedDynamicCells / 2 + titleEntries;
    // With three title dynamics this asks for 34 / 2 + 3 = 20 entries. A failed allocation is not
    // reported from here; it leaves a capacity of 0, so code that fills the array has to go by the
    // capacity.
    run.dynamics.cells = static_cast<zor::DynamicEntry*>(zor::vmalcp_handler(
        run.kxRoot->kxPool, static_cast<int64_t>(entries) * static_cast<int64_t>(sizeof(zor::DynamicEntry)),
        kTransferFlags));
    run.dynamics.capacity = run.dynamics.cells != nullptr ? entries : 0;
    run.dynamics.count = 0;
}

// QVPANEL's STYLEATTRS has no axis-line extent or axis-break cells (cell 0 is never given).
constexpr zor::StyleAttrsCells kStyleAttrsCells{sa::cell::DATACOLORS,     sa::cell::DATACONTRASTCOLORS, sa::cell::DATASYMBOLS,
                                                sa::cell::DATALINEPATTERNS, sa::cell::DATAFILLPATTERNS, 0,
                                                0,                     sa::cell::BACKCOLOR,          sa::cell::WALLCOLOR};
constexpr zor::PadCells kPadCells{pc::cell::PAD, pc::cell::PAD_UNIT, pc::cell::PAD_LEFT};

void writeBeginGraph(Assembly& a) {
    Run& run = a.run;
    PanelCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    const StatementNode* proc = run.procStatement;
    a.put("begingraph / collation=binary");
    // Without output settings, or with subpixel rendering off in them, the mode in the state is
    // cleared for good, not just for this statement. The PROC options tested next can still turn
    // it on.
    if (run.outputSettings == nullptr || run.outputSettings->subpixel == 0) st.subpixelMode = 0;
    // An explicit option beats the mode in the state, and SUBPIXEL is tested before NOSUBPIXEL.
    // With neither given and a mode of 0 or less, nothing is written and the default of the
    // template language holds.
    if (statementFlag(proc, pc::flag::SUBPIXEL) || (!statementFlag(proc, pc::flag::NOSUBPIXEL) && st.subpixelMode > 0))
        a.put(" subpixel=on");
    else if (statementFlag(proc, pc::flag::NOSUBPIXEL))
        a.put(" subpixel=off");
    if (statementFlag(proc, pc::flag::NOOPAQUE)) a.put(" opaque=false");
    if (c.heatMapSeen) a.put(" discreteAxisOffsetPad=false");
    constexpr std::string_view kSquare = " designwidth=640 designheight=640";
    constexpr std::string_view kPortrait = " designwidth=480 designheight=640";
    // The design size follows the shape of the grid: as many rows as columns gives a square, more
    // rows than columns a portrait. Two columns by three rows gives 480 by 640, while three
    // columns by two rows writes no size and keeps the default.
    if (!c.onePanel) {
        if (c.panelColumns == c.panelRows) a.put(kSquare);
        else if (c.panelRows > c.panelColumns) a.put(kPortrait);
    } else if (c.panelLayout == kLayoutLattice) {
        // When everything fits one panel, a lattice is judged by its own column and row counts
        // instead of the page grid.
        if (c.latticeColumns == c.latticeRows) a.put(kSquare);
        else if (c.latticeRows > c.latticeColumns) a.put(kPortrait);
    } else if (c.designKind == 3) {
        a.put(kSquare);
    } else if (c.designKind == 1) {
        a.put(kPortrait);
    }
    if (st.catIncludeMissing) a.put(" includeMissingDiscrete=true");
    zor::writePad(a.out, run.procStatement, kPadCells);
    if (a.styleAttrs != nullptr) {
        zor::StyleAttrsResult result;
        zor::writeStyleAttrs(a.out, a.styleAttrs, kStyleAttrsCells, result);
        // The result is local, so what later steps need is taken over here: badName makes
        // assembleTemplate give up, and the wall colour goes into the prototype statement.
        a.badName = result.badName;
        a.wallColor = result.wallColor;
        a.wallColorLength = result.wallColorLength;
    }
    a.put(";");
}

// The legend grid around the panel layout: its statement, the top row and the left column.
int32_t openLegendGrid(Assembly& a) {
    Run& run = a.run;
    // A result of 0 says that no grid was opened, and closeLegendGrid then writes nothing. Any
    // other result is the column count, and an endlayout is owed for it.
    if (kx::elementCount(run.legendStreams) < 1) return 0;
    const bool left = legendAt(run, kPositionLeft);
    const bool right = legendAt(run, kPositionRight);
    const bool topOrBottom = legendAt(run, kPositionTop) || legendAt(run, kPositionBottom);
    int32_t columns = 1;
    if (!left && !right) {
        a.put("layout gridded / rowgutter=5;");
    } else if (left != right) {
        // One column for the side legends and one for the panels. The row gutter is given only
        // when a top or bottom legend adds a further row.
        columns = 2;
        a.put(topOrBottom ? "layout gridded / columns=2 rowgutter=5 columngutter=5;"
                          : "layout gridded / columns=2 columngutter=5;");
    } else {
        columns = 3;
        a.put(topOrBottom ? "layout gridded / columns=3 rowgutter=5 columngutter=5;"
                          : "layout gridded / columns=3 columngutter=5;");
    }
    // Three placeholders fill the whole first row when both sides are in use and no legend stands
    // on top, so the left legends, the panels and the right legends share the second row.
    if (columns == 3 && !legendAt(run, kPositionTop))
        for (int i = 0; i < 3; ++i) a.put(kPlaceholder);
    if (legendAt(run, kPositionTop)) copyLegends(a, kPositionTop, true);
    // Has to be the last thing written before the panel layout, since the cell order alone puts
    // the left legends beside the panels.
    if (left) copySideColumn(a, kPositionLeft);
    return columns;
}

void closeLegendGrid(Assembly& a, int32_t columns) {
    if (columns == 0) return;
    // The right cell completes the row that the left legends and the panels began, so it comes
    // before the bottom rows.
    if (legendAt(a.run, kPositionRight)) copySideColumn(a, kPositionRight);
    if (legendAt(a.run, kPositionBottom)) copyLegends(a, kPositionBottom, true);
    a.put("endlayout;");
}

// The option groups of the four axes, each from its axis statement or the defaults.
void writeAxisOptions(Assembly& a) {
    Run& run = a.run;
    const PanelCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    // A kind of 0 gives a linear axis in setDefaultAxis and any other a discrete one. A dot plot
    // is tested first because its kind of 1 also turns on the grid of the row axis, which 2 does
    // not.
    const int32_t rowKind = c.hasDot ? 1 : c.horizontal ? 2 : 0;
    const int32_t columnKind = c.horizontal ? 0 : c.hasLineChart ? 1 : 0;
    // Integer ticks belong to the response axis: the row axis for vertical plots, the column axis
    // for horizontal ones.
    const bool rowInteger = c.integerResponse && !c.horizontal;
    const bool columnInteger = c.integerResponse && c.horizontal;
    // Vertical bars and histograms get row offsets only in the layouts listed here; a plain
    // lattice qualifies only with a single row of panels.
    const bool rowOffsets = (c.hasBar || c.hasHistogram) && !c.horizontal &&
                            (c.panelLayout <= kLayoutPanel || c.panelLayout == kLayoutColumnLattice ||
                             (c.panelLayout == kLayoutLattice && c.panelRows == 1));
    const bool columnOffsets = c.hasBar && c.horizontal && c.panelColumns == 1;
    struct Axis {
        // Null selects setDefaultAxis. The two secondary axes below have no statement, so they are
        // written from the defaults.
        StatementNode* statement;
        // Has to match the order of the tables in setDefaultAxis: row, column, second row, second
        // column.
        int32_t number;
        int32_t kind;
        bool integer;
        bool offsets;
    };
    const Axis axes[] = {{run.axes.row, 1, rowKind, rowInteger, rowOffsets},
                         {run.axes.column, 2, columnKind, columnInteger, columnOffsets},
                         {nullptr, 3, rowKind, rowInteger, rowOffsets},
                         {nullptr, 4, columnKind, columnInteger, columnOffsets}};
    for (const Axis& axis : axes) {
        if (axis.statement != nullptr) {
            // parseAxes tests the options through the state, not the statement, so the flags have
            // to be loaded before it is called.
            st.stmtFlags = axis.statement->flags;
            if (axis.number == 1 && c.hasDot) zor::setStateFlag(&st, zor::kFlagForceGrid);
        }
        if (axis.integer) zor::setStateFlag(&st, zor::kFlagIntegerResponse);
        if (axis.offsets) zor::setStateFlag(&st, zor::kFlagAxisOffsets);
        if (axis.statement != nullptr)
            parseAxes(axis.statement, &st, a.out, c.horizontal);
        else
            setDefaultAxis(axis.number, &st, a.out, axis.kind);
        // Cleared again after each axis so that nothing carries over to the next. With a vertical
        // integer response, axes 1 and 3 get the integer ticks while 2 and 4 must not.
        if (axis.integer) zor::clearStateFlag(&st, zor::kFlagIntegerResponse);
        if (axis.offsets) zor::clearStateFlag(&st, zor::kFlagAxisOffsets);
    }
}

void writePanelLayout(Assembly& a) {
    Run& run = a.run;
    const PanelCensus& c = run.census;
    const zor::ProcedureState& st = run.state;
    // This text opens the layout statement without ending it: the inset, grid and axis options
    // that follow still belong to it, up to the semicolon written last.
    a.copy(run.streams.panelLayoutStream);
    a.copy(run.streams.insetStream);
    // A count of 0 means not set, and the option is left out instead of being written as zero.
    if (c.panelColumns != 0) a.put(" columns=" + std::to_string(c.panelColumns));
    if (c.panelRows != 0) a.put(" rows=" + std::to_string(c.panelRows));
    // Orders 1 to 3 are the ones DISCRETEORDER= can ask for; from 4 on the category order is the
    // one already in the data, so the axis must not sort again.
    if (st.catOrder >= 4) {
        if (st.catOrderAxis == zor::kCatOrderAxisX) a.put(" columnaxisopts=(discreteOpts=(sortOrder=_InternalData))");
        else if (st.catOrderAxis == zor::kCatOrderAxisY) a.put(" rowaxisopts=(discreteOpts=(sortOrder=_InternalData))");
    }
    writeAxisOptions(a);
    a.put(";");
}

void writePrototype(Assembly& a) {
    Run& run = a.run;
    const PanelCensus& c = run.census;
    const StatementNode* proc = run.procStatement;
    a.put("layout prototype / __QVPROC");
    if (statementFlag(proc, pc::flag::CYCLEATTRS) || run.state.autoCycleCode == 1) a.put(" cycleattrs=true");
    static constexpr std::string_view kWalls[] = {" wallDisplay=(fill outline)", " wallDisplay=(fill)",
                                                  " wallDisplay=(outline)", " wallDisplay=none"};
    // The clamp keeps the index inside the table: a mode of 0 is read as 1, fill and outline, and
    // a mode of 9 as 4, no wall at all.
    a.put(kWalls[std::clamp(c.wallBorderMode, 1, 4) - 1]);
    if (a.wallColor != nullptr) {
        // Written by its fixed length of eight characters, so the buffer has no room for a
        // terminator and needs none.
        char colour[8];
        zor::process_color(a.wallColor, a.wallColorLength, colour);
        a.put(" WallColor=");
        a.put(std::string_view(colour, sizeof colour));
    }
    if (cellGiven(proc, pc::cell::ASPECT)) {
        const double aspect = cellOf(proc, pc::cell::ASPECT).value.number;
        if (aspect > 0) {
            a.put(" aspectRatio=");
            a.put(zor::formatG(aspect, 20));
        } else {
            zor::xpmlog(kMessageSet, kMsgAspect);
        }
    }
    a.put(";");
}

// The finished template read back into one block of its exact length, which alone holds it
// from here on.
bool readTemplate(Assembly& a) {
    Run& run = a.run;
    int64_t length = 0;
    // A null text comes with a negative length when memory ran out, and only that case sets the
    // return code. Any other null text just makes the function return false, so callers have to
    // check the result as well as the code.
    run.templateText = zor::takeStreamText(run.streams.templateStream, run.kxRoot, length);
    if (run.templateText == nullptr) {
        if (length < 0) run.returnCode = kReturnOutOfMemory;
        return false;
    }
    run.templateLength = length;
    return true;
}

}  // namespace

bool assembleTemplate(Run& run) {
    Assembly a{run, run.streams.templateStream};
    // Stops at the first STYLEATTRS after the PROC statement; later ones have no effect on the
    // template.
    for (StatementNode* s = run.procStatement->next; s != nullptr && a.styleAttrs == nullptr; s = s->next)
        if (keywordIs(s, "STYLEATTRS")) a.styleAttrs = s;
    prepareSections(a);
    TemplateStreams& s = run.streams;
    writeHeader(a);
    writeBeginGraph(a);
    // A bad name ends the assembly with the template half written; it is never read back, so
    // templateText is not set from it.
    if (a.badName) return false;
    a.copy(s.symbolStream);
    a.copy(s.attrMapStream);
    a.copy(s.titleStream);
    a.copy(s.legendItemStream);
    // The column count has to reach closeLegendGrid below, which owes the matching endlayout only
    // if a grid was opened.
    const int32_t gridColumns = openLegendGrid(a);
    writePanelLayout(a);
    writePrototype(a);
    a.copy(s.plotStream);
    // Ends the prototype. The gradient legends come between this and the next endlayout, which
    // ends the panel layout, so they belong to the panel layout and not to each cell.
    a.put("endlayout;");
    a.copy(s.gradientLegendStream);
    a.put("endlayout;");
    closeLegendGrid(a, gridColumns);
    a.copy(s.footnoteStream);
    a.move(s.annotationStream);
    // Ends the begingraph block; the final end closes the define statement that writeHeader
    // opened.
    a.put("endgraph;");
    a.put("end;");
    return readTemplate(a);
}

// ---------------------------------------------------------------------------------------------
// Default axis options
// ---------------------------------------------------------------------------------------------

int32_t setDefaultAxis(int32_t axis, zor::ProcedureState* state, KxObject* stream, int32_t kind) {
    static constexpr std::string_view kOpenings[] = {" rowAxisOpts=(", " columnAxisOpts=(", " row2AxisOpts=(",
                                                     " column2AxisOpts=("};
    static constexpr std::string_view kViews[] = {" viewmin=_yviewmin_ viewmax=_yviewmax_",
                                                  " viewmin=_xviewmin_ viewmax=_xviewmax_",
                                                  " viewmin=_y2viewmin_ viewmax=_y2viewmax_",
                                                  " viewmin=_x2viewmin_ viewmax=_x2viewmax_"};
    // Keeps the table lookups in range; a bad number writes nothing at all, not even an opening
    // parenthesis.
    if (axis < 1 || axis > 4) return 0;
    const bool row = axis == 1 || axis == 3;
    zor::put(stream, kOpenings[axis - 1]);
    // A discrete X axis overrides the kind of the caller. Axis 2 with kind 0 then becomes "
    // columnAxisOpts=(type=Discrete discreteopts=(tickvaluefitpolicy=SplitRotate) display=all
    // altdisplay=all)" when no offsets, category variable or internal order are set.
    if (axis == 2 && state->axisTypeX == zor::kAxisTypeDiscrete) kind = 3;
    if (axis == 4 && state->axisTypeX2 == zor::kAxisTypeDiscrete) kind = 3;
    if (kind != 0) {
        zor::put(stream, "type=Discrete");
        if (axis == 1 && kind == 1) zor::put(stream, " griddisplay=on");
        // Row axes run upwards by default, so a discrete one is reversed to list its first
        // category at the top.
        if (row) zor::put(stream, " reverse=true");
        if (state->catOrder > 3) zor::put(stream, " discreteOpts=(sortOrder=_InternalData)");
        if (kind == 3) zor::put(stream, " discreteopts=(tickvaluefitpolicy=SplitRotate)");
    }
    if (zor::stateFlag(state, zor::kFlagAxisOffsets)) zor::put(stream, " offsetmin=_offsetmin_ offsetmax=_offsetmax_");
    zor::put(stream, " display=all altdisplay=all");
    // The view range dynamics exist only for a linear axis. Axis 1 picks the _yviewmin_ pair and
    // axis 4 the _x2viewmin_ pair, in step with the openings.
    if (kind == 0) {
        zor::put(stream, " linearOpts=(");
        zor::put(stream, kViews[axis - 1]);
        if (zor::stateFlag(state, zor::kFlagIntegerResponse)) zor::put(stream, " Integer=true");
        zor::put(stream, ")");
    }
    if (state->catVarNum != 0 || state->catVarNumParm != 0) {
        zor::put(stream, " discreteOpts=(tickValueList=_ticklist_ tickValueListPolicy=Union");
        // Sorting is left out from order 4 on, where the internal data order has to stand.
        if (state->primaryXType == 2 && state->catOrder < 4) zor::put(stream, " sortOrder=AscendingFormatted");
        zor::put(stream, ")");
    }
    return kx::write(stream, ")");
}

}  // namespace qvpanel
