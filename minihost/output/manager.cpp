/*
 * Turns the rows a procedure puts into a data object into stored output items. beginOutput makes a
 * handle holding the pending output and points the data object at it. endOutput gathers the rows
 * into an unchangeable table, then renders it through a compiled template or stores it as a plain
 * table. renderGroup and renderPages start from items already stored, looked up by path, and open
 * lends an item's table as a data set until close. Items, modes and the last final graph live in
 * the shared outputStep(), so a call sees what earlier ones left there.
 */
#include "minihost/output/manager.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "minihost/data/data_sets.h"
#include "minihost/support/resident_memory.h"
#include "minihost/objects/text_handles.h"
#include "minihost/output/data_object.h"
#include "minihost/output/render_record.h"
#include "minihost/output/settings.h"
#include "minihost/output/table_helper.h"
#include "minihost/output/template_class.h"

namespace minihost::output {

using objects::Cells;
using objects::MethodArg;

namespace {

// A cell no text can be read from gives the same empty string as an empty text; callers that need
// a name test for empty and put their default in.
std::string textOf(const MethodArg* cell) {
    auto t = objects::readText(cell);
    return t ? std::string(*t) : std::string();
}

// The memory pool flag records only that its cell is present; the cell's value is not read.
RenderFlags readFlags(Cells& cells) {
    RenderFlags f;
    f.intermediateOutput = objects::readInteger(cells.find(zor::A_intermediateOutput));
    f.inputDataInfo = objects::readInteger(cells.find(zor::A_inputDataInfo));
    f.pageOption = objects::readInteger(cells.find(zor::A_pageOption));
    f.memoryPool = cells.find(zor::A_memoryPool) != nullptr;
    return f;
}

// Name/value pairs of a dynamics cell (type 28: the cells of the pairs).
std::vector<DynamicValue> readDynamics(const MethodArg* cell) {
    std::vector<DynamicValue> out;
    if (!cell || cell->type != zor::MA_CELLS || !cell->pointer || cell->count <= 0) return out;
    const auto* pairs = static_cast<const MethodArg*>(cell->pointer);
    for (int64_t k = 0; k < cell->count; ++k) {
        // A value with no name right before it is skipped here and so dropped.
        if (pairs[k].id != zor::A_itemName) continue;
        DynamicValue d;
        d.name = textOf(&pairs[k]);
        // The value must be the very next cell, and ++k uses it up. A name without one keeps the
        // default type and number. For the cells name, name, value the first name stands alone,
        // the second takes the value at index 2, and the loop goes on at 3.
        if (k + 1 < cell->count && pairs[k + 1].id == zor::A_itemValue) {
            const MethodArg& v = pairs[++k];
            switch (v.type) {
                case zor::MA_HANDLE:
                case zor::MA_TEXT:
                    d.type = 66;
                    d.text = textOf(&v);
                    break;
                case zor::MA_DOUBLE:
                    d.type = 5;
                    d.number = v.value.d;
                    break;
                case zor::MA_INT32:
                    d.type = 3;
                    d.number = v.value.i32;
                    break;
                case zor::MA_INT64:
                case zor::MA_INT64_INT:
                    d.type = 4;
                    // Held as a double, so a 64-bit integer beyond 2^53 may be rounded.
                    d.number = static_cast<double>(v.value.i64);
                    break;
                default: break;
            }
        }
        // A pair with an empty name is dropped whole: its value cell has already been used up
        // above.
        if (!d.name.empty()) out.push_back(std::move(d));
    }
    return out;
}

// The rows of an output in the data object's current layout. Rows captured in that layout (the
// usual case) are taken over as they are; rows of an earlier, shorter layout are copied.
bool sameAttributes(const std::vector<Attribute>& a, const std::vector<Attribute>& b) {
    // Both ends are given, so lists of different length are unequal, and the order of the
    // attributes counts.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Attribute& x, const Attribute& y) { return x.name == y.name && x.value == y.value; });
}

// Whether two columns are alike in every part, their attributes too.
bool sameColumn(const TableColumn& x, const TableColumn& y) {
    // The offset counts too: sameTable compares raw row bytes, which mean the same only when each
    // column lies in the same place.
    return x.name == y.name && x.label == y.label && x.format == y.format && x.type == y.type && x.length == y.length &&
           x.width == y.width && x.decimals == y.decimals && x.flags == y.flags && x.offset == y.offset &&
           sameAttributes(x.attributes, y.attributes);
}

// Whether a built table and a table being built hold the same columns and attributes (their rows
// aside).
bool sameLayout(const OutputTable& a, const TableBuilder& b) {
    // collectRows hands back the earlier table itself when this holds, so a changed label or
    // format must make the layouts differ even though the rows are equal.
    if (a.rowLength() != b.rowLength() || !sameAttributes(a.attributes(), b.attributes)) return false;
    return std::equal(a.columns().begin(), a.columns().end(), b.columns().begin(), b.columns().end(), sameColumn);
}

// Whether two tables hold the same columns, attributes and rows.
bool sameTable(const OutputTable& a, const OutputTable& b) {
    const auto sameColumns = [](const OutputTable& x, const OutputTable& y) {
        return x.rowLength() == y.rowLength() && sameAttributes(x.attributes(), y.attributes()) &&
               std::equal(x.columns().begin(), x.columns().end(), y.columns().begin(), y.columns().end(), sameColumn);
    };
    // The cheap tests come first, and the byte counts must agree before memcmp reads that many
    // bytes from both. A table in more than one part is not compared and counts as different. The
    // comparison is by bytes, so 0.0 and -0.0 differ; the cost is a second copy, not a wrong
    // match.
    return a.onePart() && b.onePart() && a.rows() == b.rows() && a.bytes().size() == b.bytes().size() && sameColumns(a, b) &&
           std::memcmp(a.bytes().data(), b.bytes().data(), a.bytes().size()) == 0;
}

// Gets the table in one of three ways: the earlier table itself, the captured bytes moved into a
// new one, or a copy made column by column. The second way empties `out`, so this runs once per
// output; endOutput sees to that with its `produced` flag.
std::shared_ptr<const OutputTable> collectRows(DataObject& data, PendingOutput& out) {
    TableBuilder layout = data.layout();
    // Every row matched the last table's, and as many: that table, when its layout is the same.
    if (std::shared_ptr<const OutputTable> same = out.sameRowsAs) {
        // Matching rows alone are not enough. If the last table has 100 rows and this output
        // stopped after 60, the counts differ, and takeMatchedRows has to run before the code
        // below, which works from the output's own bytes and runs.
        if (out.rowCount == same->rows() && sameLayout(*same, layout)) {
            out.sameRowsAs.reset();
            return same;
        }
        takeMatchedRows(out);
    }
    const int32_t rowLength = layout.rowLength();
    // A run is a stretch of rows captured at one row length. A single run at the current length
    // means the bytes already lie as the layout wants them; a second run means the layout changed
    // between rows.
    if (out.rowRuns.empty() || (out.rowRuns.size() == 1 && out.rowRuns[0].length == rowLength)) {
        // Keep this wait ahead of the lines below, which move, resize and perhaps shrink the
        // buffer.
        out.resident.wait();
        RowBytes rows = std::move(out.rowBytes);
        rows.resize(static_cast<std::size_t>(out.rowCount * rowLength));
        // Shrinks only when less than half the room is used: with a capacity of 1000 bytes, 400
        // used bytes are shrunk (500 > 400) and 600 are left alone, which spares a copy.
        if (rows.capacity() / 2 > rows.size()) support::shrinkValues(rows);  // room made for rows that never came
        out.rowBytes = {};
        out.rowRuns.clear();
        layout.setRows(out.rowCount, std::move(rows));
        return std::make_shared<const OutputTable>(std::move(layout).build());
    }
    // Zeros first, so that any bytes between columns are the same each time and sameTable can
    // compare whole rows.
    RowBytes rows(static_cast<std::size_t>(out.rowCount * rowLength), 0);
    out.forEachRow([&](int64_t i, const char* row, int32_t length) {
        char* dest = rows.data() + i * rowLength;
        for (const TableColumn& c : layout.columns()) {
            // A column is copied only if it lies wholly inside the captured row. With rows
            // captured at 16 bytes, a column of 8 bytes at offset 16 ends at 24 and gets its empty
            // value instead. This counts on earlier columns keeping their offsets when the layout
            // grows.
            if (c.offset + valueLength(c.type, c.length) <= length)
                std::memcpy(dest + c.offset, row + c.offset, static_cast<std::size_t>(valueLength(c.type, c.length)));
            else
                writeEmptyValue(dest + c.offset, c.type, c.length);
        }
    });
    layout.setRows(out.rowCount, std::move(rows));
    return std::make_shared<const OutputTable>(std::move(layout).build());
}

// The table of an output's rows. A procedure drawing pages of panels hands the same rows over
// for every page: a table equal to the one the data object gave last is that table, so the
// pages share one copy of the rows.
std::shared_ptr<const OutputTable> collectTable(DataObject& data, PendingOutput& out) {
    std::shared_ptr<const OutputTable> t = collectRows(data, out);
    // lastTable does not keep the table alive, so sharing works only while something else, such as
    // a stored item, still holds it. The pointer test catches the case where collectRows returned
    // that very table and saves comparing its bytes.
    if (std::shared_ptr<const OutputTable> last = data.lastTable.lock(); last && (last == t || sameTable(*last, *t)))
        return last;
    data.lastTable = t;
    return t;
}

// The named cell wins over the first positional one, the place where beginOutput writes the
// handle.
OutputHandle* handleOf(Cells& cells) {
    MethodArg* cell = cells.find(zor::A_outputItem);
    if (!cell) cell = cells.positional(0);
    auto object = objects::readObject(cell);
    return object ? objects::liveObject<OutputHandle>(*object) : nullptr;
}

// Built on the first call and shared by all output handles after it.
zor::KxClass* handleClass() {
    static zor::KxClass* cls = objects::ClassBuilder("qmt", "output_handle").build();
    return cls;
}

// The path is an optional result: a caller that passes no cell for it is not an error.
void writePath(Cells& cells, zor::TextHandle path) {
    if (MethodArg* out = cells.find(zor::A_outputPath)) objects::writeOut(*out, objects::valueHandle(path));
}

// An intermediate result keeps the table the render made, a final one the data it was drawn from.
// Only a final graph becomes the step's lastFinalGraph. Callers test r.status before coming here,
// and the pointer returned is not theirs to free, since addItem has taken the item over.
OutputItem* storeRender(const RenderResult& r, const RenderRequest& request, std::shared_ptr<const OutputTable> data) {
    auto item = std::make_unique<OutputItem>();
    item->path = request.path;
    item->name = request.name;
    item->label = request.label;
    item->templateName = request.compiled->name();
    item->render = true;
    item->intermediate = r.intermediate;
    item->table = r.intermediate ? r.table : std::move(data);
    OutputItem* stored = addItem(std::move(item));
    if (!r.intermediate) outputStep().lastFinalGraph = stored->key;
    return stored;
}

}  // namespace

// The only templates beginOutput accepts by name, in any letter case; any other template must be
// given as a compiled object.
bool isTableTemplate(std::string_view name) {
    return support::equalsCaseBlind(name, "base.datastep.table") || support::equalsCaseBlind(name, "base.document.table");
}

// The mode belongs to the step, not to this manager, so it holds for other managers too.
int32_t Manager::setIntermediateMode(Cells& cells) {
    auto mode = objects::readInteger(cells.find(zor::A_intermediateMode));
    if (!mode) mode = objects::readInteger(cells.positional(0));
    if (!mode) return zor::HOST_BAD_ARGUMENT;
    outputStep().intermediateMode = static_cast<int32_t>(*mode);
    return zor::kStatusOk;
}

// Every argument is checked before a path is taken or the handle made, so a refused call leaves
// the step and the data object as they were.
int32_t Manager::beginOutput(Cells& cells) {
    auto dataCell = objects::readObject(cells.find(zor::A_dataItem));
    DataObject* data = dataCell ? objects::liveObject<DataObject>(*dataCell) : nullptr;
    MethodArg* templateCell = cells.find(zor::A_templateRef);
    if (!data || !templateCell) return zor::HOST_BAD_ARGUMENT;

    PendingOutput out;
    if (templateCell->type == zor::MA_HANDLE || templateCell->type == zor::MA_TEXT) {
        out.tableTemplate = textOf(templateCell);
        if (!isTableTemplate(out.tableTemplate)) return zor::HOST_BAD_ARGUMENT;
    } else {
        auto object = objects::readObject(templateCell);
        // Checked here so that a wrong object is refused at once. Only the object is kept, and
        // endOutput looks the template up again, as it may be gone by then.
        if (!object || !objects::liveObject<CompiledTemplate>(*object)) return zor::HOST_BAD_ARGUMENT;
        out.compiled = *object;
    }
    out.dataObject = *dataCell;
    // Unnamed outputs take the data object's name.
    out.name = textOf(cells.find(zor::A_nameText));
    if (out.name.empty()) out.name = data->name();
    if (out.name.empty()) out.name = "Output";
    out.label = textOf(cells.find(zor::A_labelText));
    out.flags = readFlags(cells);
    out.dynamics = readDynamics(cells.find(zor::A_dynamics));
    // Must follow the choice of the name, since the path is made from it.
    out.path = nextOutputPath(out.name);

    auto handle = std::make_unique<OutputHandle>();
    handle->output = std::move(out);
    // Taken before the handle is moved away. currentOutput must point at the output inside the
    // handle, not at the local one, which ends with this call.
    OutputHandle* self = handle.get();
    zor::KxObject* record = objects::makeObject(handleClass(), std::move(handle), objects::Owner::Host);
    data->currentOutput = &self->output;
    // Rows equal to those the last output took are compared with them, not copied.
    self->output.sameRowsAs = data->lastTable.lock();
    if (MethodArg* h = cells.positional(0)) objects::writeOut(*h, objects::valueObject(record));
    writePath(cells, self->output.path);
    return zor::kStatusOk;
}

// Ends an output once. A template that is gone or a failed render returns an error after the rows
// have been collected, and nothing is stored.
int32_t Manager::endOutput(Cells& cells) {
    OutputHandle* handle = handleOf(cells);
    if (!handle) return zor::HOST_BAD_ARGUMENT;
    PendingOutput& out = handle->output;
    if (out.produced) return zor::HOST_BAD_STATE;
    // Set before any work, so a second call gets HOST_BAD_STATE even when the first one failed:
    // the captured rows may already have been moved out.
    out.produced = true;
    DataObject* data = objects::liveObject<DataObject>(out.dataObject);
    if (!data) return zor::HOST_BAD_STATE;
    // Cleared only if it still points here. If a second beginOutput on the same data object came
    // in between, the pointer belongs to that output and must stay.
    if (data->currentOutput == &out) data->currentOutput = nullptr;
    std::shared_ptr<const OutputTable> table = collectTable(*data, out);

    if (out.compiled) {
        auto* compiled = objects::liveObject<CompiledTemplate>(out.compiled);
        if (!compiled) return zor::HOST_RENDER_ERROR;
        RenderRequest request;
        request.compiled = compiled;
        request.data = table;
        request.dynamics = out.dynamics;
        request.flags = out.flags;
        request.name = out.name;
        request.label = out.label;
        request.path = out.path;
        RenderResult r = render(request);
        // Only a negative status is a failure; a positive one still stores the result, and the
        // method then returns kStatusOk.
        if (r.status < 0) return r.status;
        storeRender(r, request, table);
    } else {
        auto item = std::make_unique<OutputItem>();
        item->path = out.path;
        item->name = out.name;
        item->label = out.label;
        item->templateName = out.tableTemplate;
        item->intermediate = out.flags.intermediate();
        item->table = table;
        // Only an intermediate table gets a line in renders.jsonl from here; the item itself is
        // stored either way.
        if (item->intermediate) {
            const std::string line =
                tableOutputLine(std::string(objects::handleText(out.path)), out.tableTemplate, out.flags, *table);
            writeStepFile("renders.jsonl", line + "\n", true);
        }
        addItem(std::move(item));
    }
    writePath(cells, out.path);
    return zor::kStatusOk;
}

// Renders the table of an item already stored, without a data object or a handle. The groupData
// cell holds one path as text here, while renderPages reads an array of handles from the same
// cell.
int32_t Manager::renderGroup(Cells& cells) {
    auto object = objects::readObject(cells.find(zor::A_templateRef));
    auto* compiled = object ? objects::liveObject<CompiledTemplate>(*object) : nullptr;
    if (!compiled) return zor::HOST_BAD_ARGUMENT;
    auto groupPath = objects::readText(cells.find(zor::A_groupData));
    OutputItem* item = groupPath ? findItem(*groupPath) : nullptr;
    if (!item) return zor::HOST_NO_OUTPUT_ITEM;
    RenderRequest request;
    request.compiled = compiled;
    request.data = item->table;
    request.dynamics = readDynamics(cells.find(zor::A_dynamics));
    request.flags = readFlags(cells);
    request.name = textOf(cells.find(zor::A_nameText));
    if (request.name.empty()) request.name = "Output";
    request.label = textOf(cells.find(zor::A_labelText));
    request.path = nextOutputPath(request.name);
    request.groupData = std::string(*groupPath);
    RenderResult r = render(request);
    if (r.status < 0) return r.status;
    // The new item shares the table of the item it was drawn from; no rows are copied.
    storeRender(r, request, item->table);
    return zor::kStatusOk;
}

// Joins the tables of several stored items into one and stores it as an item. Nothing is drawn
// here: the result is a table whose rows follow the order of the handles given.
int32_t Manager::renderPages(Cells& cells) {
    MethodArg* pathOut = cells.find(zor::A_outputPath);
    // Borrowed pointers: the step's items own these tables, and the new item is added only after
    // their last use.
    std::vector<const OutputTable*> tables;
    if (auto array = objects::readArray(cells.find(zor::A_groupData)); array && array->pointer) {
        const auto* handles = static_cast<const zor::TextHandle*>(array->pointer);
        // The step's items by path (the first of a path, as findItem): one look-up per handle,
        // however many items the step holds.
        std::unordered_map<std::string_view, OutputItem*> byPath;
        for (auto& item : outputStep().items) byPath.try_emplace(objects::handleText(item->path), item.get());
        for (int64_t k = 0; k < array->count; ++k) {
            // Null handles and paths with no item are passed over without an error. A path given
            // twice is not filtered, so its rows appear twice.
            if (!handles[k]) continue;
            if (auto it = byPath.find(objects::handleText(handles[k])); it != byPath.end())
                tables.push_back(it->second->table.get());
        }
    }
    if (tables.empty()) {
        // The path is set to null so that the caller does not go on with what the cell held
        // before.
        if (pathOut) objects::writeOut(*pathOut, objects::valueHandle(nullptr));
        return zor::HOST_NO_OUTPUT_ITEM;
    }
    // Columns united by name in first-seen order; a text column takes its longest length.
    TableBuilder united;
    std::vector<TableColumn> columns;
    std::unordered_map<std::string, std::size_t> unitedAt;  // by name in upper case
    for (const OutputTable* t : tables) {
        for (const TableColumn& c : t->columns()) {
            // Names match in any letter case, and the first table that has a column decides its
            // spelling, type, label and format.
            const auto [at, fresh] = unitedAt.try_emplace(support::upperCase(c.name), columns.size());
            if (fresh) {
                columns.push_back(c);
            } else if (TableColumn* it = &columns[at->second]; isTextType(it->type) && isTextType(c.type)) {
                // Only text grows: lengths 8 and then 12 give 12. Where the types differ, the
                // first one stands and convertValue brings the later values to it.
                it->length = std::max(it->length, c.length);
            }
        }
    }
    // Added only now that the lengths are final, because the row length used below depends on
    // them.
    for (TableColumn& c : columns) united.addColumn(std::move(c));
    // Every row at once: each united column takes its value from the table's column of its name,
    // the columns a table lacks their empty value.
    int64_t total = 0;
    for (const OutputTable* t : tables) total += t->rows();
    // Rows are appended table by table (only a table's own rows are cleared before they are
    // written value by value).
    RowBytes rows;
    // Reserves the exact final size, so no later append moves the buffer and the memory passed to
    // makeResident is the memory written. Three tables of 100 rows at 40 bytes need 12000 bytes.
    rows.reserve(static_cast<std::size_t>(total * united.rowLength()));
    support::makeResident(rows.data(), rows.capacity());
    // The number of united rows written so far. Each way of adding a table must raise it by that
    // table's rows, because the value by value copy finds its place from it.
    int64_t at = 0;
    for (const OutputTable* t : tables) {
        // A table whose values lie where the united one's do (the panels of one graph usually
        // do) gives its rows as they are.
        const auto samePlaces = [&] {
            // Labels, formats and attributes may differ, as they do not change the bytes. A text
            // column of length 8 that is 12 in the united table fails the test, and its table is
            // converted value by value.
            return t->rowLength() == united.rowLength() && t->columns().size() == united.columns().size() &&
                   std::equal(t->columns().begin(), t->columns().end(), united.columns().begin(),
                              [](const TableColumn& x, const TableColumn& y) {
                                  return x.offset == y.offset && x.type == y.type && x.length == y.length &&
                                         support::equalsCaseBlind(x.name, y.name);
                              });
        };
        // The size test keeps the append from reading past the end of a table that holds fewer
        // bytes than its row count calls for.
        if (samePlaces() && t->onePart() && t->bytes().size() >= static_cast<std::size_t>(t->rows() * t->rowLength())) {
            support::appendValues(rows, t->bytes().data(), static_cast<std::size_t>(t->rows() * t->rowLength()));
            at += t->rows();
            continue;
        }
        if (samePlaces() && !t->onePart()) {  // a render's table: its data rows and computed rows, row by row
            const std::size_t from = rows.size();
            rows.resize(from + static_cast<std::size_t>(t->rows() * t->rowLength()));  // every byte written now
            t->copyRows(rows.data() + from);
            at += t->rows();
            continue;
        }
        rows.resize(rows.size() + static_cast<std::size_t>(t->rows() * united.rowLength()), 0);
        std::vector<const TableColumn*> from(united.columns().size(), nullptr);
        // from[k] is the table's column for united column k, null where it has none: with X, Y, Z
        // united and a table of Z and X, the entries are X, null, Z.
        for (const TableColumn& c : t->columns()) from[static_cast<std::size_t>(united.findColumn(c.name))] = &c;
        for (int64_t i = 0; i < t->rows(); ++i, ++at) {
            char* dest = rows.data() + at * united.rowLength();
            for (std::size_t k = 0; k < from.size(); ++k) {
                const TableColumn& u = united.columns()[k];
                writeEmptyValue(dest + u.offset, u.type, u.length);
                if (from[k])
                    convertValue(dest + u.offset, u.type, u.length, t->cell(i, *from[k]), from[k]->type, from[k]->length);
            }
        }
    }
    united.setRows(total, std::move(rows));
    auto built = std::make_shared<const OutputTable>(std::move(united).build());
    auto item = std::make_unique<OutputItem>();
    item->name = textOf(cells.find(zor::A_nameText));
    if (item->name.empty()) item->name = "Output";
    item->label = textOf(cells.find(zor::A_labelText));
    item->path = nextOutputPath(item->name);
    item->templateName = "renderPages";
    // Intermediate whatever the flags say; the flags read below only go into the line for
    // renders.jsonl.
    item->intermediate = true;
    item->table = built;
    RenderFlags flags = readFlags(cells);
    const std::string line = tableOutputLine(std::string(objects::handleText(item->path)), "renderPages", flags, *built);
    writeStepFile("renders.jsonl", line + "\n", true);
    OutputItem* stored = addItem(std::move(item));
    // Read from the stored item, because `item` was moved from and is null by now.
    if (pathOut) objects::writeOut(*pathOut, objects::valueHandle(stored->path));
    return zor::kStatusOk;
}

int32_t Manager::open(Cells& cells) {
    auto path = objects::readText(cells.find(zor::A_outputPath));
    MethodArg* out = cells.find(zor::A_dataSet);
    if (!path || !out) return zor::HOST_BAD_ARGUMENT;
    OutputItem* item = findItem(*path);
    if (!item) return zor::HOST_NO_OUTPUT_ITEM;
    // Converted on the first open and kept on the item, so opening the same path again does not
    // convert it again.
    if (!item->dataTable) item->dataTable = toDataTable(item->table, *path);
    data::OpenDataSet* ds = data::openTable(item->dataTable, *path);
    // Remembered because close accepts only data sets that this manager opened.
    opened_.push_back(ds);
    return objects::writeOut(*out, objects::valueData(static_cast<zor::DataSet*>(ds)));
}

int32_t Manager::close(Cells& cells) {
    auto handle = objects::readAddress(cells.find(zor::A_dataSet));
    if (!handle || !*handle) return zor::HOST_BAD_ARGUMENT;
    data::OpenDataSet* ds = data::findOpen(static_cast<const zor::DataSet*>(*handle));
    auto it = std::find(opened_.begin(), opened_.end(), ds);
    // A data set opened elsewhere, or already closed through this manager, is refused here.
    if (!ds || it == opened_.end()) return zor::HOST_BAD_ARGUMENT;
    // Removed from the list before it is closed, so the list does not hold a pointer to a closed
    // data set.
    opened_.erase(it);
    data::closeDataSet(ds);
    return zor::kStatusOk;
}

// Answers managerState alone; other cells are left untouched and the call still succeeds.
int32_t Manager::getAttributes(Cells& cells) {
    for (MethodArg& cell : cells)
        if (cell.id == zor::A_managerState) objects::writeOut(cell, objects::valueFlag(outputStep().managerState));
    return zor::kStatusOk;
}

// A managerState cell with no readable integer leaves the old value in place, and the call still
// returns kStatusOk.
int32_t Manager::setAttributes(Cells& cells) {
    for (MethodArg& cell : cells)
        if (cell.id == zor::A_managerState)
            if (auto v = objects::readInteger(&cell)) outputStep().managerState = static_cast<int32_t>(*v);
    return zor::kStatusOk;
}

namespace {

zor::KxClass* managerClass() {
    // Methods are reached by the ids bound here, so a new method of Manager needs its own entry.
    static zor::KxClass* cls = objects::ClassBuilder("qmt", "manager")
                                   .method(zor::M_create, &objects::createMethod)
                                   .method(zor::M_setIntermediateMode, &Manager::setIntermediateMode)
                                   .method(zor::M_beginOutput, &Manager::beginOutput)
                                   .method(zor::M_endOutput, &Manager::endOutput)
                                   .method(zor::M_renderGroup, &Manager::renderGroup)
                                   .method(zor::M_renderPages, &Manager::renderPages)
                                   .method(zor::M_open, &Manager::open)
                                   .method(zor::M_close, &Manager::close)
                                   .getAttributes(&Manager::getAttributes)
                                   .setAttributes(&Manager::setAttributes)
                                   .build();
    return cls;
}

}  // namespace

// Makes these classes available by name. The output handle's class is not among them, because
// beginOutput makes its handles directly through handleClass.
void registerOutputClasses() {
    objects::registerClass("qmt", "data", objects::simpleFactory<DataObject>(dataClass()));
    objects::registerClass("qmt", "manager", objects::simpleFactory<Manager>(managerClass()));
    objects::registerClass("Qmt", "Table_helper", objects::simpleFactory<TableHelper>(tableHelperClass()));
    objects::registerClass("proc", "template", objects::simpleFactory<TemplateCompiler>(templateCompilerClass()));
}

}  // namespace minihost::output
