// The draw statements of shapes and images: every writer is the same mechanism over its own
// tables. A statement is its head, the coordinates, " /", the options and ";".
#include <span>
#include <string>
#include <string_view>

#include "annotation/qvanno.h"
#include "annotation/qvanno_internal.h"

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

// A coordinate column, its keyword text and the axis it gives (0-based).
struct CoordEntry {
    ColumnName column;
    std::string_view keyword;
    // Columns with the same number are alternatives for one axis, as X1 and XC1 are. It indexes
    // the arrays of four in write and has to stay below 4.
    int axis;
};

// Everything in which one shape differs from another. write reads it and has no shape-specific
// code, so a change to a statement is normally a change to its tables.
struct Writer {
    std::string_view function;  // the name in message 854/70
    std::string_view head;
    std::span<const CoordEntry> coordinates;
    // Axes 0 to axisCount - 1 are all required.
    int axisCount;
    OptionTable options;
};

// The numeric columns have to come before the character ones: write passes over XC1 when X1 has
// already been written, and it can only know that if X1 came first. Each keyword starts with a
// blank, which is what separates it from the text before it.
constexpr CoordEntry kLineCoords[] = {{"X1", " X1", 0},  {"Y1", " Y1", 1},  {"X2", " X2", 2},  {"Y2", " Y2", 3},
                                      {"XC1", " X1", 0}, {"YC1", " Y1", 1}, {"XC2", " X2", 2}, {"YC2", " Y2", 3}};
// WIDTH and HEIGHT count as axes 2 and 3, so a rectangle or an oval needs both. They have no
// character alternative.
constexpr CoordEntry kBoxCoords[] = {{"X1", " X", 0},         {"Y1", " Y", 1},  {"WIDTH", " WIDTH", 2},
                                     {"HEIGHT", " HEIGHT", 3}, {"XC1", " X", 0}, {"YC1", " Y", 1}};
constexpr CoordEntry kPointCoords[] = {{"X1", " X", 0}, {"Y1", " Y", 1}, {"XC1", " X", 0}, {"YC1", " Y", 1}};

// Options are written in table order and the attribute groups rely on it. The three line columns
// directly follow LINESTYLEELEMENT, and DRAWSPACE, which closes the group, comes right after them.
constexpr OptionEntry kLineOptions[] = {
    {"X1SPACE", " X1SPACE"},        {"Y1SPACE", " Y1SPACE"},   {"X2SPACE", " X2SPACE"},
    {"Y2SPACE", " Y2SPACE"},        {"DISCRETEOFFSET", " DISCRETEOFFSET"},
    {"LAYER", " LAYER"},            {"TRANSPARENCY", " TRANSPARENCY"},
    {"XAXIS", " XAXIS"},            {"YAXIS", " YAXIS"},       {"LINESTYLEELEMENT", " lineAttrs"},
    {"LINECOLOR", " COLOR"},        {"LINEPATTERN", " PATTERN"}, {"LINETHICKNESS", " THICKNESS"},
    {"DRAWSPACE", " DRAWSPACE"},    {"URL", " URL"},
};
// DRAWSPACE stands before the line attributes here, so the column that ends the group is SCALE
// instead.
constexpr OptionEntry kArrowOptions[] = {
    {"X1SPACE", " X1SPACE"},       {"Y1SPACE", " Y1SPACE"},
    {"X2SPACE", " X2SPACE"},       {"Y2SPACE", " Y2SPACE"},
    {"DISCRETEOFFSET", " DISCRETEOFFSET"}, {"LAYER", " LAYER"},
    {"TRANSPARENCY", " TRANSPARENCY"}, {"XAXIS", " XAXIS"},
    {"YAXIS", " YAXIS"},           {"DRAWSPACE", " DRAWSPACE"},
    {"LINESTYLEELEMENT", " lineAttrs"}, {"LINECOLOR", " COLOR"},
    {"LINEPATTERN", " PATTERN"},   {"LINETHICKNESS", " THICKNESS"},
    {"SCALE", " ARROWHEADSCALE"},  {"SHAPE", " ARROWHEADSHAPE"},
    {"DIRECTION", " ARROWHEADDIRECTION"}, {"URL", " URL"},
};
// TRANSPARENCY is a keyword twice. The column TRANSPARENCY comes before the fill group and applies
// to the whole statement, while FILLTRANSPARENCY stands among the fill columns and belongs to
// fillAttrs.
constexpr OptionEntry kRectangleOptions[] = {
    {"X1SPACE", " XSPACE"},          {"Y1SPACE", " YSPACE"},         {"DISCRETEOFFSET", " DISCRETEOFFSET"},
    {"LAYER", " LAYER"},             {"TRANSPARENCY", " TRANSPARENCY"}, {"XAXIS", " XAXIS"},
    {"YAXIS", " YAXIS"},             {"DRAWSPACE", " DRAWSPACE"},    {"FILLSTYLEELEMENT", " fillAttrs"},
    {"FILLCOLOR", " COLOR"},         {"FILLTRANSPARENCY", " TRANSPARENCY"},
    {"LINESTYLEELEMENT", " outlineAttrs"}, {"LINECOLOR", " COLOR"},   {"LINEPATTERN", " PATTERN"},
    {"LINETHICKNESS", " THICKNESS"}, {"ROTATE", " ROTATE"},          {"DISPLAY", " DISPLAY"},
    {"CORNERRADIUS", " CORNERRADIUS"}, {"ANCHOR", " ANCHOR"},        {"WIDTHUNIT", " WIDTHUNIT"},
    {"HEIGHTUNIT", " HEIGHTUNIT"},   {"URL", " URL"},
};
// The rectangle's options without CORNERRADIUS. ROTATE still follows LINETHICKNESS, which lets
// both shapes share kBoxGroups.
constexpr OptionEntry kOvalOptions[] = {
    {"X1SPACE", " XSPACE"},          {"Y1SPACE", " YSPACE"},         {"DISCRETEOFFSET", " DISCRETEOFFSET"},
    {"LAYER", " LAYER"},             {"TRANSPARENCY", " TRANSPARENCY"}, {"XAXIS", " XAXIS"},
    {"YAXIS", " YAXIS"},             {"DRAWSPACE", " DRAWSPACE"},    {"FILLSTYLEELEMENT", " fillAttrs"},
    {"FILLCOLOR", " COLOR"},         {"FILLTRANSPARENCY", " TRANSPARENCY"},
    {"LINESTYLEELEMENT", " outlineAttrs"}, {"LINECOLOR", " COLOR"},   {"LINEPATTERN", " PATTERN"},
    {"LINETHICKNESS", " THICKNESS"}, {"ROTATE", " ROTATE"},          {"DISPLAY", " DISPLAY"},
    {"ANCHOR", " ANCHOR"},           {"WIDTHUNIT", " WIDTHUNIT"},    {"HEIGHTUNIT", " HEIGHTUNIT"},
    {"URL", " URL"},
};
constexpr OptionEntry kPolygonOptions[] = {
    {"X1SPACE", " XSPACE"},          {"Y1SPACE", " YSPACE"},      {"DISCRETEOFFSET", " DISCRETEOFFSET"},
    {"LAYER", " LAYER"},             {"TRANSPARENCY", " TRANSPARENCY"}, {"XAXIS", " XAXIS"},
    {"YAXIS", " YAXIS"},             {"DISPLAY", " DISPLAY"},     {"FILLSTYLEELEMENT", " fillAttrs"},
    {"FILLCOLOR", " COLOR"},         {"FILLTRANSPARENCY", " TRANSPARENCY"},
    {"LINESTYLEELEMENT", " outlineAttrs"}, {"LINECOLOR", " COLOR"}, {"LINEPATTERN", " PATTERN"},
    {"LINETHICKNESS", " THICKNESS"}, {"DRAWSPACE", " DRAWSPACE"}, {"URL", " URL"},
};
// Has no fill columns, and DRAWSPACE follows LINETHICKNESS as in kLineOptions, so the line's
// groups serve here too.
constexpr OptionEntry kPolylineOptions[] = {
    {"X1SPACE", " XSPACE"},          {"Y1SPACE", " YSPACE"},      {"DISCRETEOFFSET", " DISCRETEOFFSET"},
    {"LAYER", " LAYER"},             {"TRANSPARENCY", " TRANSPARENCY"}, {"XAXIS", " XAXIS"},
    {"YAXIS", " YAXIS"},             {"LINESTYLEELEMENT", " lineAttrs"}, {"LINECOLOR", " COLOR"},
    {"LINEPATTERN", " PATTERN"},     {"LINETHICKNESS", " THICKNESS"}, {"DRAWSPACE", " DRAWSPACE"},
    {"URL", " URL"},
};
// A further point takes only the spaces of its coordinates; the look of the figure is set by the
// statement that opened it.
constexpr OptionEntry kPolycontOptions[] = {{"X1SPACE", " XSPACE"}, {"Y1SPACE", " YSPACE"}};
// The position is among the options here, not in a coordinate table, so an image row without one
// is still written.
constexpr OptionEntry kImageOptions[] = {
    {"X1", " X"},                    {"Y1", " Y"},                 {"XC1", " X"},
    {"YC1", " Y"},                   {"X1SPACE", " XSPACE"},       {"Y1SPACE", " YSPACE"},
    {"DISCRETEOFFSET", " DISCRETEOFFSET"}, {"LAYER", " LAYER"},    {"TRANSPARENCY", " TRANSPARENCY"},
    {"IMAGESCALE", " SCALE"},        {"BORDER", " BORDER"},        {"XAXIS", " XAXIS"},
    {"YAXIS", " YAXIS"},             {"DRAWSPACE", " DRAWSPACE"},  {"LINESTYLEELEMENT", " BORDERATTRS"},
    {"LINECOLOR", " COLOR"},         {"LINEPATTERN", " PATTERN"},  {"LINETHICKNESS", " THICKNESS"},
    {"ROTATE", " ROTATE"},           {"ANCHOR", " ANCHOR"},        {"WIDTH", " WIDTH"},
    {"WIDTHUNIT", " SIZEUNIT"},      {"HEIGHT", " HEIGHT"},        {"HEIGHTUNIT", " SIZEUNIT"},
    {"URL", " URL"},
};

// With LINECOLOR given but no LINESTYLEELEMENT, the group starts as " lineAttrs=(" followed by "
// COLOR=". closeAt has to name the column right after the last opener in the option table: an
// option placed between them would end up inside the parentheses.
constexpr GroupRule lineGroup(ColumnName closeAt) {
    return {"LINESTYLEELEMENT", {"LINECOLOR", "LINEPATTERN", "LINETHICKNESS"}, " lineAttrs=(", closeAt};
}
// Closed at LINESTYLEELEMENT, the marker of the outline group, so the fill's parenthesis ends
// before the outline begins. The empty third opener is an unused place.
constexpr GroupRule kFillGroup{"FILLSTYLEELEMENT", {"FILLCOLOR", "FILLTRANSPARENCY", {}}, " fillAttrs=(",
                               "LINESTYLEELEMENT"};
constexpr GroupRule kPolygonFillGroup{"FILLSTYLEELEMENT", {"FILLCOLOR", {}, {}}, " fillAttrs=(", "LINESTYLEELEMENT"};
// The same columns as lineGroup under another keyword, for shapes whose line is the edge of a
// filled area.
constexpr GroupRule outlineGroup(ColumnName closeAt) {
    return {"LINESTYLEELEMENT", {"LINECOLOR", "LINEPATTERN", "LINETHICKNESS"}, " outlineAttrs=(", closeAt};
}

constexpr GroupRule kLineGroups[] = {lineGroup("DRAWSPACE")};
constexpr GroupRule kArrowGroups[] = {lineGroup("SCALE")};
constexpr GroupRule kBoxGroups[] = {kFillGroup, outlineGroup("ROTATE")};
constexpr GroupRule kPolygonGroups[] = {kPolygonFillGroup, outlineGroup("DRAWSPACE")};
// The image's line columns describe its border. ROTATE is the first column after them in
// kImageOptions.
constexpr GroupRule kImageGroups[] = {
    {"LINESTYLEELEMENT", {"LINECOLOR", "LINEPATTERN", "LINETHICKNESS"}, " borderAttrs=(", "ROTATE"}};

const Writer kLine{"LINE", " DrawLine", kLineCoords, 4, {kLineOptions, kLineGroups}};
const Writer kArrow{"ARROW", " DrawArrow", kLineCoords, 4, {kArrowOptions, kArrowGroups}};
const Writer kRectangle{"RECTANGLE", " DrawRectangle", kBoxCoords, 4, {kRectangleOptions, kBoxGroups}};
const Writer kOval{"OVAL", " DrawOval", kBoxCoords, 4, {kOvalOptions, kBoxGroups}};
// Only opens the figure. The reader writes the matching EndPolygon or EndPolyline once a row comes
// that does not continue it.
const Writer kPolygon{"POLYGON", " BeginPolygon", kPointCoords, 2, {kPolygonOptions, kPolygonGroups}};
const Writer kPolyline{"POLYLINE", " BeginPolyline", kPointCoords, 2, {kPolylineOptions, kLineGroups}};
const Writer kPolycont{"POLYCONT", " Draw", kPointCoords, 2, {kPolycontOptions, {}}};

constexpr ColumnName kImage = "IMAGE";

// The columns that can give an axis, as a message names them ("X1 or XC1").
std::string axisColumns(const Writer& writer, int axis) {
    std::string names;
    for (const CoordEntry& entry : writer.coordinates)
        if (entry.axis == axis) names += (names.empty() ? "" : " or ") + std::string(entry.column.name);
    return names;
}

// Goes through the coordinates twice: first to check them all with nothing written, then to write
// them. That is how a refused row leaves no part of a statement in the stream.
int32_t write(const Writer& writer, Pass& pass, KxObject* stream) {
    // Every axis must be given by a valid value; a coordinate column that fails its check ends
    // the row (the check reports it).
    bool given[4] = {false, false, false, false};
    for (const CoordEntry& entry : writer.coordinates) {
        const Column column = pass.column(entry.column);
        // A column the data set lacks is no mistake in itself, since its alternative may give the
        // axis.
        if (!column.present) continue;
        // Every coordinate column present is checked, needed or not. A rejected XC1 therefore ends
        // the row even when X1 gives a valid value.
        if (pass.validate(entry.column, column, column.numeric() ? 0 : column.length) != 0) return 1;
        // A missing number or blank text that gets this far does not count as giving its axis.
        if (column.numeric() ? column.missing() : column.blank()) continue;
        given[entry.axis] = true;
    }
    for (int axis = 0; axis < writer.axisCount; ++axis) {
        // The first axis lacking ends the row, so only one is reported. A RECTANGLE row without
        // WIDTH fails at axis 2, and the message names WIDTH.
        if (!given[axis]) {
            pass.mistake(70, writer.function, axisColumns(writer, axis));
            return 1;
        }
    }

    // Nothing below can refuse the row any more, so the statement is always completed.
    Sink out(pass, stream);
    out.put(writer.head);
    // Set by numeric columns only, to keep a character column from giving the same axis again.
    bool written[4] = {false, false, false, false};
    for (const CoordEntry& entry : writer.coordinates) {
        const Column column = pass.column(entry.column);
        if (!column.present) continue;
        // X1=10, Y1=20, X2=30 and Y2=40 give " DrawLine X1=10 Y1=20 X2=30 Y2=40". When XC1 gives
        // the first axis instead of X1, its " X1=" follows the numeric coordinates, since it
        // stands later in the table.
        if (column.numeric()) {
            if (column.missing()) continue;
            out.put(entry.keyword);
            out.put("=");
            out.number(column.number());
            written[entry.axis] = true;
        } else {
            if (written[entry.axis] || column.blank()) continue;
            out.put(entry.keyword);
            out.put("=");
            // The stripped length keeps the column's padding out of the quoted value.
            out.quoted(column.address, column.stripped());
        }
    }
    // Written even when no option follows: a POLYCONT row with X1=5, Y1=10 and no space columns
    // gives " Draw X=5 Y=10 /;".
    out.put(" /");
    anno::writeOptions(pass, out, writer.options);
    out.put(";");
    return 0;
}

const Writer& writerOf(anno::Shape shape) {
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a Shape is added. Polycont leaves the switch and takes the final return, which gives
    // every path a result.
    switch (shape) {
        case anno::Shape::Line: return kLine;
        case anno::Shape::Arrow: return kArrow;
        case anno::Shape::Rectangle: return kRectangle;
        case anno::Shape::Oval: return kOval;
        case anno::Shape::Polygon: return kPolygon;
        case anno::Shape::Polyline: return kPolyline;
        case anno::Shape::Polycont: break;
    }
    return kPolycont;
}

// A writer called on its own: one pass over the current row.
int32_t writeAlone(anno::Shape shape, KxObject* values, KxObject* lengths, KxObject* types, KxObject* stream,
                   KxObject* known) {
    // The pass ends on return, and any mistake is reported then. It belongs to no data set, so the
    // report has no observation to name.
    Pass pass(Maps{values, lengths, types, known});
    return anno::writeShape(shape, pass, stream);
}

}  // namespace

namespace anno {

int32_t writeShape(Shape shape, Pass& pass, KxObject* stream) { return write(writerOf(shape), pass, stream); }

int32_t writeImage(Pass& pass, KxObject* stream) {
    const Column image = pass.column(kImage);
    if (!image.present) {
        // The first IMAGE is the function and the second the column it lacks.
        pass.mistake(70, "IMAGE", "IMAGE");
        return 1;
    }
    // The file name is data for the template: written as quoted text, never opened here.
    Sink out(pass, stream);
    // Ends in a blank, unlike the other heads, because the quoted name follows directly and no
    // keyword brings a blank with it.
    out.put(" DrawImage ");
    const std::string name = textOf(image);
    out.quoted(name.data(), static_cast<int32_t>(name.size()));
    out.put(" /");
    // The last value turns on axisOptions: XC1 and YC1 are then written only when X1 and Y1 were
    // not.
    writeOptions(pass, out, OptionTable{kImageOptions, kImageGroups, true});
    out.put(";");
    return 0;
}

}  // namespace anno

int32_t processLineFunction(KxObject* values, KxObject* lengths, KxObject* types, void*, KxObject* stream,
                            KxObject* known) {
    return writeAlone(anno::Shape::Line, values, lengths, types, stream, known);
}
int32_t processArrowFunction(KxObject* values, KxObject* lengths, KxObject* types, void*, KxObject* stream,
                             KxObject* known) {
    return writeAlone(anno::Shape::Arrow, values, lengths, types, stream, known);
}
int32_t processRectangleFunction(KxObject* values, KxObject* lengths, KxObject* types, void*, KxObject* stream,
                                 KxObject* known) {
    return writeAlone(anno::Shape::Rectangle, values, lengths, types, stream, known);
}
int32_t processOvalFunction(KxObject* values, KxObject* lengths, KxObject* types, void*, KxObject* stream,
                            KxObject* known) {
    return writeAlone(anno::Shape::Oval, values, lengths, types, stream, known);
}
// Writes the opening statement only. Called outside the reader, it leaves the further points and
// "EndPolygon;" to the caller.
int32_t processPolygonFunction(KxObject* values, KxObject* lengths, KxObject* types, void*, KxObject* stream,
                               KxObject* known) {
    return writeAlone(anno::Shape::Polygon, values, lengths, types, stream, known);
}
// As with the polygon, the caller has to write "EndPolyline;" after the last point.
int32_t processPolylineFunction(KxObject* values, KxObject* lengths, KxObject* types, void*, KxObject* stream,
                                KxObject* known) {
    return writeAlone(anno::Shape::Polyline, values, lengths, types, stream, known);
}
// The statement continues a figure, so the caller must have written an opening polygon or polyline
// to the same stream before.
int32_t processPolycontFunction(KxObject* values, KxObject* lengths, KxObject* types, void*, KxObject* stream,
                                KxObject* known) {
    return writeAlone(anno::Shape::Polycont, values, lengths, types, stream, known);
}

// Images are not a Shape and have no Writer, so this makes its own pass instead of going through
// writeAlone.
int32_t processImageFunction(KxObject* values, KxObject* lengths, KxObject* types, void*, KxObject* stream,
                             KxObject* known) {
    Pass pass(Maps{values, lengths, types, known});
    return anno::writeImage(pass, stream);
}

}  // namespace zor
