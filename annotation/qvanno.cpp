// Reading the annotation data set: the column maps the writers look values up in, the dispatch
// on FUNCTION, and the rows that continue an earlier one (TEXTCONT after TEXT, POLYCONT after
// POLYGON or POLYLINE).
#include "annotation/qvanno.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "annotation/qvanno_internal.h"
#include "common/kx_calls.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"
#include "zor/data.h"

namespace zor {

namespace {

constexpr int32_t kRowBufferFlags = 0x2000;
constexpr int32_t kInfoRowLength = 8;

// The known columns and the type each must have.
struct KnownColumn {
    std::string_view name;
    int32_t type;
};
// The reader copies this table into the knownColumns map, where a column's expected type is looked
// up by its upper-case name. LINEPATTERN, DISPLAY, LABEL and IMAGE are also read by the writers
// but have no entry here, so the map gives no expected type for them.
constexpr KnownColumn kKnownColumns[] = {
    {"TEXTSTYLEELEMENT", kAnnoCharacter}, {"TEXTCOLOR", kAnnoCharacter},    {"TEXTFONT", kAnnoCharacter},
    {"TEXTSIZE", kAnnoNumeric},           {"TEXTWEIGHT", kAnnoCharacter},   {"TEXTSTYLE", kAnnoCharacter},
    {"X1", kAnnoNumeric},                 {"Y1", kAnnoNumeric},             {"X2", kAnnoNumeric},
    {"Y2", kAnnoNumeric},                 {"X1SPACE", kAnnoCharacter},      {"Y1SPACE", kAnnoCharacter},
    {"DISCRETEOFFSET", kAnnoNumeric},     {"LAYER", kAnnoCharacter},        {"TRANSPARENCY", kAnnoNumeric},
    {"JUSTIFY", kAnnoCharacter},          {"BORDER", kAnnoCharacter},       {"XAXIS", kAnnoCharacter},
    {"YAXIS", kAnnoCharacter},            {"DRAWSPACE", kAnnoCharacter},    {"FILLSTYLEELEMENT", kAnnoCharacter},
    {"FILLCOLOR", kAnnoCharacter},        {"LINESTYLEELEMENT", kAnnoCharacter}, {"LINECOLOR", kAnnoCharacter},
    {"LINETHICKNESS", kAnnoNumeric},      {"ROTATE", kAnnoNumeric},         {"ANCHOR", kAnnoCharacter},
    {"WIDTH", kAnnoNumeric},              {"WIDTHUNIT", kAnnoCharacter},    {"HEIGHT", kAnnoNumeric},
    {"HEIGHTUNIT", kAnnoCharacter},       {"IMAGESCALE", kAnnoCharacter},   {"SCALE", kAnnoNumeric},
    {"SHAPE", kAnnoCharacter},            {"DIRECTION", kAnnoCharacter},    {"CORNERRADIUS", kAnnoNumeric},
    {"X2SPACE", kAnnoCharacter},          {"Y2SPACE", kAnnoCharacter},      {"XC1", kAnnoCharacter},
    {"YC1", kAnnoCharacter},              {"XC2", kAnnoCharacter},          {"YC2", kAnnoCharacter},
    {"FILLTRANSPARENCY", kAnnoNumeric},   {"URL", kAnnoCharacter},
};
static_assert(std::size(kKnownColumns) == 44);

using kx::create;

// Returns null when the stream cannot be created. The caller owns the result and must release it;
// WorkObjects does so.
KxObject* createOptionStream(KxObject* root) {
    KxObject* stream = create(root, "qmt", "stream_memory");
    if (stream != nullptr) {
        MethodArg cells[] = {argChar(0, 'O')};
        kxCall(stream, M_open, cells);
    }
    return stream;
}

void add(KxObject* map, std::string_view key, MethodArg value) {
    MethodArg cells[] = {argText(0, key), value};
    kxCall(map, M_add, cells);
}

// Appends the option part held for the text statement behind its text items.
void completeText(anno::Pass& pass, KxObject* annotationStream) {
    // takeHeld empties the held text as it hands it over, so the next TEXT row starts its option
    // part anew.
    anno::Sink(pass, annotationStream).put(pass.takeHeld());
}

// The lengths are compared first, so wzbcup is not asked to read past the end of the keyword and
// TEXT cannot match the start of TEXTCONT.
bool is(const char* value, int32_t length, std::string_view keyword) {
    return length == static_cast<int32_t>(keyword.size()) && wzbcup(value, keyword.data(), length) == 0;
}

// Owns the reader's maps and option stream, so that every early return of processAnnoDataSet
// releases whatever was created up to then. Members still null are skipped, because creation can
// fail partway.
struct WorkObjects {
    KxObject* columnValues = nullptr;
    KxObject* columnLengths = nullptr;
    KxObject* columnTypes = nullptr;
    KxObject* knownColumns = nullptr;
    KxObject* textOptionStream = nullptr;

    ~WorkObjects() {
        for (KxObject* map : {columnValues, columnLengths, columnTypes, knownColumns}) {
            if (map == nullptr) continue;
            kxCall(map, M_clear);
            kxRelease(map);
        }
        if (textOptionStream != nullptr) kxRelease(textOptionStream);
    }
};

}  // namespace

namespace {

// What a row's FUNCTION value asks for.
enum class Function { None, Text, Line, Oval, Image, Arrow, Polygon, Textcont, Polyline, Polycont, Rectangle };

// Tries the keywords in turn. An empty or unknown value gives None, for which no statement is
// written.
Function functionOf(const char* function, int32_t n) {
    static constexpr std::pair<std::string_view, Function> kFunctions[] = {
        {"TEXT", Function::Text},         {"LINE", Function::Line},         {"OVAL", Function::Oval},
        {"IMAGE", Function::Image},       {"ARROW", Function::Arrow},       {"POLYGON", Function::Polygon},
        {"TEXTCONT", Function::Textcont}, {"POLYLINE", Function::Polyline}, {"POLYCONT", Function::Polycont},
        {"RECTANGLE", Function::Rectangle},
    };
    for (const auto& [name, function_] : kFunctions)
        if (is(function, n, name)) return function_;
    return Function::None;
}

// The function of the rows read: the last FUNCTION value seen and what it asks for (the rows
// of a data set mostly repeat one value).
class FunctionMemo {
public:
    Function of(const char* function, int32_t n) {
        // A negative length is taken as 0, since the cast to size_t would turn it into a huge one.
        const std::string_view value(function, static_cast<size_t>(n > 0 ? n : 0));
        // The comparison is of exact bytes, so a value spelled differently from the last one is
        // merely looked up again.
        if (!known_ || value != last_) {
            last_.assign(value);
            function_ = functionOf(function, n);
            known_ = true;
        }
        return function_;
    }

private:
    // Must be a copy: the caller's pointer leads into the row buffer, which the next row
    // overwrites. A view kept here would compare equal to whatever the buffer holds by then.
    std::string last_;
    Function function_ = Function::None;
    bool known_ = false;
};

// Writes the statement a row's function asks for; a text, polygon or polyline it opens is
// marked open.
void writeFunction(Function function, anno::Pass& pass, const WorkObjects& work, KxObject* annotationStream,
                   bool& textOpen, bool& polygonOpen, bool& polylineOpen) {
    using anno::Shape;
    switch (function) {
        case Function::Text:
            if (work.textOptionStream != nullptr) {
                anno::writeText(pass, annotationStream, work.textOptionStream);
                textOpen = true;
            }
            break;
        case Function::Line: anno::writeShape(Shape::Line, pass, annotationStream); break;
        case Function::Oval: anno::writeShape(Shape::Oval, pass, annotationStream); break;
        case Function::Image: anno::writeImage(pass, annotationStream); break;
        case Function::Arrow: anno::writeShape(Shape::Arrow, pass, annotationStream); break;
        // The polygon counts as open only when its opening statement was written. A POLYGON row
        // with neither Y1 nor YC1 is refused with 1, and no EndPolygon must follow it.
        case Function::Polygon: polygonOpen = anno::writeShape(Shape::Polygon, pass, annotationStream) == 0; break;
        case Function::Textcont:
            if (textOpen) {
                anno::writeTextcont(pass, annotationStream);
            } else {
                // Also reached when the row before was, say, a LINE: the reader has closed the
                // text by then, so there is nothing to continue.
                pass.mistake(69, "TEXTCONT");
            }
            break;
        case Function::Polyline: polylineOpen = anno::writeShape(Shape::Polyline, pass, annotationStream) == 0; break;
        case Function::Polycont: anno::writeShape(Shape::Polycont, pass, annotationStream); break;
        case Function::Rectangle: anno::writeShape(Shape::Rectangle, pass, annotationStream); break;
        case Function::None: break;
    }
}

}  // namespace

// Walks the variables twice: first to size the row buffer, then to give each variable its place in
// it and enter that place in the column maps. After that each observation is delivered into the
// same bytes, and the writers find its values through maps that no longer change.
int32_t processAnnoDataSet(KxObject* kxRoot, DataSet* dataSet, ProcedureState*, KxObject* annotationStream) {
    if (kxRoot == nullptr || dataSet == nullptr || annotationStream == nullptr) return 1;
    // Declared before pass, so it is destroyed after it. The pass still uses the maps and the
    // option stream when it ends.
    WorkObjects work;
    work.columnValues = create(kxRoot, "collection", "associativearray");
    work.columnLengths = create(kxRoot, "collection", "associativearray");
    work.columnTypes = create(kxRoot, "collection", "associativearray");
    work.knownColumns = create(kxRoot, "collection", "associativearray");
    work.textOptionStream = createOptionStream(kxRoot);
    if (work.columnValues == nullptr || work.columnLengths == nullptr || work.columnTypes == nullptr ||
        work.knownColumns == nullptr || work.textOptionStream == nullptr)
        return 1;
    for (const KnownColumn& known : kKnownColumns) add(work.knownColumns, known.name, argInt(0, known.type));

    int32_t count = 0;
    // This status is returned as it stands when the data set has no observations.
    int32_t result = xvallvr(dataSet, &count);

    // The row buffer holds every variable at a running offset. A numeric variable always takes
    // the full 8 bytes of a double (the writers read whole doubles), whatever its stored length.
    struct Slot {
        int32_t length;
        int32_t storedLength;
    };
    std::vector<Slot> slots;
    int64_t rowLength = 0;
    xoinfo(dataSet, kInfoRowLength, &rowLength);
    int64_t needed = 0;
    // This walk must be finished before the buffer is allocated: the second one hands out
    // addresses in it, so it cannot grow later.
    for (int32_t number = 1; number <= count; ++number) {
        VariableInfo* info = nullptr;
        xvname(dataSet, number, &info);
        if (info == nullptr) return 1;
        const int32_t stored = info->storedLength > 0 ? info->storedLength : 0;
        // A character variable of 12 bytes, a numeric one stored in 3 and a character one of 5 get
        // lengths 12, 8 and 5, thus offsets 0, 12 and 20 and a total of 25. Offsets are not
        // rounded up, so a double may start at an address that is not a multiple of 8.
        const int32_t length = info->type == kVarNumeric ? 8 : stored;
        slots.push_back({length, stored});
        needed += length;
    }
    const int64_t size = rowLength > needed ? rowLength : needed;
    char* rowBuffer = nullptr;
    if (size > 0) {
        rowBuffer = static_cast<char*>(vmalcp_handler(work.columnValues->kxPool, size, kRowBufferFlags));
        if (rowBuffer == nullptr) return 1;
        std::memset(rowBuffer, 0, static_cast<size_t>(size));
    }

    TransferList* transfer = nullptr;
    xvsele(dataSet);
    xvgeti(dataSet, count, &transfer);
    // Stays -1 when the data set has no FUNCTION column. Every row then counts as Function::None.
    int32_t functionOffset = -1;
    int32_t functionLength = 0;
    int32_t offset = 0;
    for (int32_t number = 1; number <= count; ++number) {
        VariableInfo* info = nullptr;
        xvname(dataSet, number, &info);
        if (info == nullptr) return 1;
        const Slot slot = slots[static_cast<size_t>(number - 1)];
        const std::string_view name(info->name, static_cast<size_t>(info->nameLength > 0 ? info->nameLength : 0));
        // FUNCTION is used by the row loop alone and is left out of the maps, so the writers
        // cannot look it up.
        if (name.size() == 8 && wzbcup(name.data(), "FUNCTION", 8) == 0) {
            functionOffset = offset;
            functionLength = slot.length;
        } else {
            // Upper-cased in a copy, because wzstrup works in place and the name belongs to the
            // host's descriptor. The writers' tables spell column names in upper case.
            std::string upper(name);
            wzstrup(upper.data(), static_cast<int32_t>(upper.size()));
            // The map holds the address and not the value, which is why one entry serves for all
            // rows.
            add(work.columnValues, upper, argData(0, rowBuffer + offset));
            add(work.columnLengths, upper, argInt(0, slot.length));
            add(work.columnTypes, upper, argInt(0, info->type));
        }
        // Names the buffer place as the variable's target, for FUNCTION too. The offset has to
        // advance by the same length for every variable, in the order of the first walk, or the
        // columns would overlap.
        xvgetd(transfer, number, 0, rowBuffer + offset, slot.length, 8, 0, 0);
        offset += slot.length;
    }
    xvgete(transfer);

    bool polygonOpen = false;
    bool polylineOpen = false;
    bool textOpen = false;
    // The column maps stay as they are for every row, and the rows' text is written in blocks;
    // the option part of an open text statement is held apart (its stream stands for it;
    // nothing is written to it).
    anno::Pass pass(anno::Maps{work.columnValues, work.columnLengths, work.columnTypes, work.knownColumns}, dataSet,
                    annotationStream, work.textOptionStream);

    FunctionMemo functions;
    ReadHolder holder{};
    holder.dataSet = dataSet;
    for (;;) {
        const int32_t status = xybyget(&holder);
        // A nonzero status ends the reading unless xofprc answers 1, in which case the row is
        // processed like the others.
        if (status != 0 && xofprc(&holder, status) != 1) break;
        if (transfer != nullptr) {
            // Either call brings the observation's values into the row buffer, so it has to come
            // before FUNCTION is read.
            if (transfer->deliver != nullptr) {
                transfer->deliver(transfer, 0);
            } else {
                xyvget(transfer, 0);
            }
        }
        const char* function = functionOffset >= 0 ? rowBuffer + functionOffset : "";
        // Trailing blanks are cut because the keywords are matched by exact length: TEXT in a
        // column of 8 bytes has to count as 4.
        const int32_t n = functionOffset >= 0 ? wzstrip(function, functionLength) : 0;
        const Function kind = functions.of(function, n);
        // Comes before anything is written or reported for the row, so that a mistake is counted
        // against this observation. The first row is number 1.
        pass.nextRow();

        // A row ends what the rows before it left open, unless it continues it.
        if (polygonOpen && kind != Function::Polycont) {
            anno::Sink(pass, annotationStream).put("EndPolygon;");
            polygonOpen = false;
        } else if (polylineOpen && kind != Function::Polycont) {
            anno::Sink(pass, annotationStream).put("EndPolyline;");
            polylineOpen = false;
        } else if (textOpen && kind != Function::Textcont) {
            completeText(pass, annotationStream);
            textOpen = false;
        }

        writeFunction(kind, pass, work, annotationStream, textOpen, polygonOpen, polylineOpen);
        result = 0;
    }

    // No further row will close what the last rows left open, so it is done here.
    if (polygonOpen) {
        anno::Sink(pass, annotationStream).put("EndPolygon;");
    } else if (polylineOpen) {
        anno::Sink(pass, annotationStream).put("EndPolyline;");
    } else if (textOpen) {
        completeText(pass, annotationStream);
    }
    pass.flush();
    pass.report();
    return result;
}

int32_t readAnnoDataSetOnce(KxObject* kxRoot, DataSet*& dataSet, ProcedureState* state, KxObject* annotationStream) {
    const int32_t result = processAnnoDataSet(kxRoot, dataSet, state, annotationStream);
    // The data set is closed whatever the status, so a caller cannot try again with it after a
    // failure.
    if (dataSet != nullptr) xoclose(dataSet, kCloseDataSet);
    dataSet = nullptr;
    return result;
}

}  // namespace zor
