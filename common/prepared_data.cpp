// Prepared data columns.
#include "common/prepared_data.h"

#include <cstring>
#include <vector>

#include "common/kx_calls.h"
#include "common/procedure_state.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"

namespace zor {
namespace {

// Copies the input data set into a work table that carries one extra number column per class
// variable, and answers two small questions about the input. addTagColumns drives the copy: it
// builds a tag data object with the input columns first and the tag columns after them, then has
// setupDataIDColumns point the input columns at a row buffer. Only then are the class columns
// described, because their value addresses come from that binding. tagRows delivers each
// observation into the buffer, stores the tags and adds the row. Output has to be begun before the
// rows and ended before the table is opened by its path.
constexpr int kColumnLengthOffset = 52;   // int32 value length in the row buffer
constexpr int kColumnOffsetOffset = 140;  // int32 value offset in the row buffer
constexpr int32_t kValueDouble = 5;
constexpr int32_t kFileCode = 70;
constexpr int32_t kRowBufferFlags = 0x2000;

// The offset counts bytes from the start of the record and is not checked; memcpy lets the field
// be read whatever its alignment.
int32_t int32At(const void* record, int offset) {
    int32_t v;
    std::memcpy(&v, static_cast<const char*>(record) + offset, sizeof v);
    return v;
}
// The link is the pointer stored in the first bytes of the record; a null link ends the walk in
// setupDataIDColumns.
void* nextRecord(const void* record) {
    void* next;
    std::memcpy(&next, record, sizeof next);
    return next;
}

bool isTagName(const char* name, int32_t length) {
    // The prefix has 11 characters, so the shortest tag name, "__ClsFmtIdx1__", has 14, the least
    // that passes. Testing the length first also keeps memcmp inside short names. The characters
    // after the prefix are not examined.
    return length > 13 && std::memcmp(name, kTagColumnPrefix, sizeof kTagColumnPrefix - 1) == 0;
}

// Element `position` (1-based) of a list of int32, or 0.
int32_t listInt(KxObject* list, int32_t position) {
    // A missing list and a failed call both read as 0, so a caller cannot tell them from a stored
    // 0.
    if (list == nullptr) return 0;
    MethodArg cells[] = {argInt(0, position), argIntOut(0)};
    return kxCall(list, M_get, cells) < 0 ? 0 : cellInt(cells[1]);
}
int32_t listCount(KxObject* list) { return kx::elementCount(list); }

using kx::rootOf;

KxObject* createObject(KxObject* factory, const char* package, const char* className) {
    MethodArg cells[] = {argText(A_packageName, package), argText(A_className, className),
                         argObjectOut(A_createdObject)};
    return kxCall(factory, M_create, cells) < 0 ? nullptr : cellObject(cells[2]);
}

// Scratch memory of the task: taken from the current block while it lasts, released to a mark.
struct ScratchMark {
    TaskScratchStack* stack;
    void* mark;
    // The mark is the free position at construction, or null when the stack has no current block;
    // release handles both.
    explicit ScratchMark(TaskScratchStack* s) : stack(s), mark(s && s->current ? s->current->nextFree : nullptr) {}
    void* take(int64_t n) {
        // Rounds up to a multiple of 8 so that the next piece keeps the alignment a double needs:
        // 20 becomes 24, and 24 stays 24.
        n = (n + 7) / 8 * 8;
        ScratchBlock* block = stack->current;
        void* p;
        if (block != nullptr && block->bytesLeft >= n) {
            p = block->nextFree;
            block->nextFree += n;
            block->bytesLeft -= n;
        } else {
            // A missing or too small current block leaves the request to the stack's own
            // allocator.
            p = stack->allocate(stack, n, 0);
        }
        if (p != nullptr) std::memset(p, 0, static_cast<size_t>(n));
        return p;
    }
    void release() {
        ScratchBlock* block = stack->current;
        // The block's usable bytes start right behind its header.
        char* data = block ? reinterpret_cast<char*>(block + 1) : nullptr;
        // The mark can be undone here only if it lies in the block that is current now. The upper
        // bound is inclusive because a block that was full at construction has its free position
        // exactly at its end.
        if (block != nullptr && mark != nullptr && static_cast<char*>(mark) >= data &&
            static_cast<char*>(mark) <= data + block->blockSize) {
            // Gives back what was taken since the mark: if the free position moved on by 24 bytes,
            // bytesLeft grows by 24.
            block->bytesLeft += block->nextFree - static_cast<char*>(mark);
            block->nextFree = static_cast<char*>(mark);
        } else {
            stack->releaseToMark(stack, mark);
        }
    }
};

// What addTagColumns needs of one class column.
struct ClassColumn {
    // Points at the place each observation is delivered to, so the value behind it changes with
    // every row read.
    void* valueAddress = nullptr;
    int32_t length = 0;
    int32_t valueType = 0;
    int32_t width = 0;
    int32_t decimals = 0;
    // Null means the keys are the raw numbers or texts.
    HostFormat* format = nullptr;
    // Copying the struct copies only this pointer; addTagColumns releases the list once, through
    // its vector.
    KxObject* keys = nullptr;  // distinct keys in order of first appearance
};

}  // namespace

// Walks the data object's column records in step with the column numbers, giving each bound column
// its place in the row buffer and entering the matching variable in the transfer list under the
// same address. The mode decides whether n, which sizes the list and the number array, counts
// input variables or data object columns.
TransferList* setupDataIDColumns(DataSet* dataSet, KxObject* dataObject, ProcedureState* state, int32_t mode) {
    int32_t n = 0;
    if (mode == kBindInputVariables) {
        if (xvallvr(dataSet, &n) != 0) return nullptr;
    } else {
        MethodArg count[] = {argIntOut(A_columnCount)};
        if (kxGetAttributes(dataObject, count) < 0) return nullptr;
        n = cellInt(count[0]);
    }
    TransferList* list = nullptr;
    xvsele(dataSet);
    if (xvgeti(dataSet, n, &list) != 0) return nullptr;

    MethodArg attrs[] = {argIntOut(A_rowLength), argAddressOut(A_columns)};
    if (kxGetAttributes(dataObject, attrs) < 0) return nullptr;
    const int32_t rowLength = cellInt(attrs[0]);
    // The buffer comes from the data object's pool and is not freed here, because the columns and
    // the transfer list go on using it after the return. A row length of 0 still gets 8 bytes.
    auto* row = static_cast<char*>(vmalcp_handler(dataObject->kxPool, rowLength > 0 ? rowLength : 8, kRowBufferFlags));
    if (row == nullptr) return nullptr;
    std::memset(row, 0, static_cast<size_t>(rowLength > 0 ? rowLength : 8));
    HostPool* temporary = controlBlock()->temporaryPool;
    // Widened before multiplying so that a large n cannot overflow 32 bits; the same size is
    // handed back when the array is freed.
    const int64_t numbersSize = int64_t{n > 0 ? n : 1} * 4;
    auto* numbers = static_cast<int32_t*>(vmalcp_handler(temporary, numbersSize, 0));
    if (numbers == nullptr) return nullptr;

    int32_t bound = 0;
    int32_t tagIndex = 0;
    int32_t b = 0;
    bool failed = false;
    for (void* record = cellAddress(attrs[1]); record != nullptr && !failed; record = nextRecord(record)) {
        // Counted for every record, skipped ones included, so that b stays the column number of
        // the current record.
        ++b;
        MethodArg column[] = {argInt(A_columnNumber, b), argIntOut(A_valueType), argHandleOut(A_nameText)};
        if (kxCall(dataObject, M_getColumn, column) < 0) {
            failed = true;
            break;
        }
        const char* name = nullptr;
        int32_t nameLength = 0;
        qmtgstr(state->stringManager, cellHandle(column[2]), &name, &nameLength);
        const bool tag = isTagName(name, nameLength);
        // A tag column keeps the address addClassTagColumns gave it. Pointing it at the row buffer
        // would cut it off from the values tagRows stores.
        if (mode == kBindInputVariables && tag) continue;

        char* address = row + int32At(record, kColumnOffsetOffset);
        MethodArg rebind[] = {argInt(A_columnNumber, b), argData(A_valueAddress, address)};
        if (kxCall(dataObject, M_setColumn, rebind) < 0) {
            failed = true;
            break;
        }
        // In input mode the column number is the variable number, since addInputColumns adds
        // variables 1 to n in that order ahead of the tag columns.
        int32_t variable = b;
        // For the input data set in column mode the numbers come from the state's lists. With
        // plain columns 1 and 2 and a tag column 3, the first two take entries 1 and 2 of
        // columnVarNums and the third takes entry 1 of classFmtIndexVars.
        if (mode != kBindInputVariables && dataSet == state->inputDataSet)
            variable = tag ? listInt(state->classFmtIndexVars, ++tagIndex) : listInt(state->columnVarNums, b);
        // The test keeps the write inside the n elements allocated.
        if (bound < n) numbers[bound++] = variable;
        // A number takes 8 bytes whatever length its record holds; a text takes the record's
        // length.
        const int32_t length = cellInt(column[1]) == kValueDouble ? 8 : int32At(record, kColumnLengthOffset);
        xvgetd(list, variable, 0, address, length, 8, 0, 0);
    }
    // The list is completed only when every column was bound; the number array is freed on both
    // paths.
    if (!failed) {
        xvgete(list);
        xffile(state->inputDataSet, kFileCode, numbers, bound);
    }
    vmfree_handler(temporary, numbers, numbersSize, kFreeSized);
    return failed ? nullptr : list;
}

namespace {

// The first columns of the tag data: every input variable.
bool addInputColumns(ProcedureState* state, KxObject* tagData) {
    int32_t variableCount = 0;
    if (xvallvr(state->inputDataSet, &variableCount) != 0) return false;
    // Ascending order matters: setupDataIDColumns binds column v to variable v.
    for (int32_t v = 1; v <= variableCount; ++v) {
        VariableInfo* info = nullptr;
        if (xvname(state->inputDataSet, v, &info) < 0 || info == nullptr) return false;
        MethodArg cells[] = {argAddress(A_variableInfo, info)};
        if (kxCall(tagData, M_addColumn, cells) < 0) return false;
    }
    return true;
}

// Then one number column __ClsFmtIdx<k>__ per class variable (also added to the procedure's
// data object), each reading tags[k - 1]; the columns end there.
bool addClassTagColumns(ProcedureState* state, KxObject* tagData, int32_t nClass, double* tags) {
    for (int32_t k = 1; k <= nClass; ++k) {
        char name[21];
        // The fixed characters take 13 places, which leaves 7 of the 20 for the digits of k.
        const int32_t length = xpsstr(name, 20, "__ClsFmtIdx%d__", k);
        TextHandle handle = qmttxt(name, length);
        // The column is given the address of its tag, not a value, so the array must last until
        // the final row has been added.
        MethodArg tagColumn[] = {argHandle(A_nameText, handle), argHandle(A_labelText, handle),
                                 argInt(A_valueType, kValueDouble), argData(A_valueAddress, &tags[k - 1])};
        if (kxCall(tagData, M_addColumn, tagColumn) < 0) return false;
        MethodArg dataColumn[] = {argHandle(A_nameText, handle), argHandle(A_labelText, handle),
                                  argInt(A_valueType, kValueDouble)};
        if (kxCall(state->dataObject, M_addColumn, dataColumn) < 0) return false;
    }
    return kxCall(tagData, M_endColumns) >= 0;
}

// Reads class variable `variable`'s column of the tag data into `column`: where its value lies,
// its type and length, and the format its keys are written with (a number column with a width
// and no format takes F; a format without a width takes the format's default width).
bool describeClassColumn(ProcedureState* state, KxObject* tagData, int32_t variable, ClassColumn& column) {
    VariableInfo* info = nullptr;
    if (xvname(state->inputDataSet, variable, &info) < 0 || info == nullptr) return false;
    TextHandle columnName = qmttxt(info->name, info->nameLength);
    MethodArg get[] = {argHandle(A_columnName, columnName), argIntOut(A_valueType),  argAddressOut(A_valueAddress),
                       argIntOut(A_textLength),             argHandleOut(A_formatName), argIntOut(A_formatDecimals),
                       argIntOut(A_formatWidth)};
    if (kxCall(tagData, M_getColumn, get) < 0) return false;
    column.valueType = cellInt(get[1]);
    // This is the row buffer address set by setupDataIDColumns, so that call has to come first.
    column.valueAddress = cellAddress(get[2]);
    column.length = cellInt(get[3]);
    TextHandle formatName = cellHandle(get[4]);
    column.decimals = cellInt(get[5]);
    column.width = cellInt(get[6]);
    const char* fmt = nullptr;
    int32_t fmtLength = 0;
    qmtgstr(state->stringManager, formatName, &fmt, &fmtLength);
    if (fmtLength == 0 && column.valueType == kValueDouble && column.width > 0) {
        fmt = "F";
        fmtLength = 1;
    }
    if (fmtLength > 0) {
        FormatInfo formatInfo{};
        SlotContext* env = controlBlock()->task->sessionEnv;
        if (xfrname(env, fmt, fmtLength, kFileCode, &formatInfo, &column.format) == 0) {
            // Zero decimals count as not given and take the format's default.
            if (column.decimals <= 0) column.decimals = formatInfo.defaultDecimals;
            if (column.width <= 0) {
                column.width = formatInfo.defaultWidth;
                MethodArg set[] = {argHandle(A_columnName, columnName), argInt(A_formatWidth, column.width)};
                kxCall(tagData, M_setColumn, set);
            }
        } else {
            // A format that cannot be found is no failure: the keys fall back to the raw values.
            column.format = nullptr;
        }
    }
    return true;
}

// The key of the current row's value of column `c`: its formatted text when it has a format
// (written into `buffer`, 256 bytes of blanks), else the number or the text itself.
MethodArg classKey(const ClassColumn& c, char* buffer) {
    // A width of 12 is used as it is, while 0 or 300 becomes 256, so the text stays within the
    // buffer.
    if (c.format != nullptr) {
        // The formatted value; a format wider than the buffer is held to its 256 bytes.
        const int32_t width = c.width > 0 && c.width <= 256 ? c.width : 256;
        if (c.valueType == kValueDouble) {
            double value;
            std::memcpy(&value, c.valueAddress, sizeof value);
            xfxpn(width, c.decimals, c.format, buffer, value);
        } else {
            xfxpc(static_cast<const char*>(c.valueAddress), c.length, c.format, buffer, width);
        }
        // The key refers to the buffer, which must stay unchanged until the caller has finished
        // with the key.
        return argText(0, buffer, wzstrip(buffer, 256));
    }
    if (c.valueType == kValueDouble) {
        double value;
        std::memcpy(&value, c.valueAddress, sizeof value);
        return argDouble(0, value);
    }
    return argText(0, static_cast<const char*>(c.valueAddress), c.length);
}

// Reads every input row and adds it to the tag data with, per class column, the position of
// its key among the keys seen so far (a new key is added at the end). False when a call fails.
bool tagRows(ProcedureState* state, TransferList* transfer, KxObject* tagData, std::vector<ClassColumn>& columns,
             double* tags) {
    xbyrwnd(state->inputDataSet, kFileCode);
    ReadHolder holder{};
    holder.dataSet = state->inputDataSet;
    char buffer[256];
    std::memset(buffer, ' ', sizeof buffer);
    while (xybyget(&holder) == 0) {
        // Fills the row buffer from the observation just read; the keys below and the added row
        // both take their values from there.
        transfer->deliver(transfer, 0);
        for (size_t k = 0; k < columns.size(); ++k) {
            ClassColumn& c = columns[k];
            MethodArg key[] = {classKey(c, buffer), argIntOut(0)};
            if (kxCall(c.keys, M_indexOf, key) < 0) return false;
            int32_t position = cellInt(key[1]);
            // Position 0 means the key is new, and the count after adding it is its position.
            // Values B, A, B give the tags 1, 2, 1.
            if (position == 0) {
                MethodArg add[] = {key[0]};
                if (kxCall(c.keys, M_add, add) < 0) return false;
                position = listCount(c.keys);
            }
            tags[k] = position;
            // Blanked after the key's last use, so a shorter text never keeps the tail of a longer
            // one.
            std::memset(buffer, ' ', sizeof buffer);
        }
        // Comes after all tags are stored, because the row takes them from the tags array.
        if (kxCall(tagData, M_addRow) < 0) return false;
    }
    return true;
}

// The tag columns' variable numbers in the work data set `opened`, listed in order in the
// procedure's classFmtIndexVars.
void listTagVariables(ProcedureState* state, DataSet* opened, int32_t nClass) {
    for (int32_t k = 1; k <= nClass; ++k) {
        char name[21];
        const int32_t length = xpsstr(name, 20, "__ClsFmtIdx%d__", k);
        int32_t number = 0;
        if (xvfind(opened, name, length, &number, 0) == 0) {
            // The order of k matters, since setupDataIDColumns takes these entries one by one as
            // it meets tag columns.
            MethodArg add[] = {argInt(0, number)};
            kxCall(state->classFmtIndexVars, M_add, add);
        }
    }
}

}  // namespace

DataSet* addTagColumns(ProcedureState* state, int32_t nClass) {
    TextHandle tableTemplate = qmttxt("base.datastep.table", 19);
    TextHandle tempName = qmttxt("tempdata", 8);
    ScratchMark scratch(controlBlock()->task->scratch);
    // Set only after the last step, so every earlier exit through finish returns null.
    DataSet* result = nullptr;
    KxObject* output = nullptr;
    KxObject* tagData = nullptr;
    std::vector<ClassColumn> columns;
    // The tag data object only feeds the work table written here: it goes with the key lists.
    auto finish = [&]() {
        for (ClassColumn& c : columns)
            if (c.keys != nullptr) kxRelease(c.keys);
        if (tagData != nullptr) kxRelease(tagData);
        // Done after the tag data is released, because its columns refer to the tags array in this
        // memory.
        scratch.release();
        return result;
    };

    state->classFmtIndexVars = createObject(rootOf(state->classVars), "collection", "list");
    if (state->classFmtIndexVars == nullptr) return finish();
    {
        MethodArg cells[] = {argText(A_packageName, "qmt"), argText(A_className, "data"),
                             argObjectOut(A_createdObject), argInt(A_createOption, -1), argHandle(A_nameText, tempName),
                             argHandle(A_labelText, tempName)};
        if (kxCall(state->outputManager, M_create, cells) < 0 || cellObject(cells[2]) == nullptr) return finish();
        tagData = cellObject(cells[2]);
    }

    if (!addInputColumns(state, tagData)) return finish();
    // At least one element is requested, so a class count of 0 still gives a usable pointer.
    auto* tags = static_cast<double*>(scratch.take(int64_t{nClass > 0 ? nClass : 1} * 8));
    if (tags == nullptr) return finish();
    if (!addClassTagColumns(state, tagData, nClass, tags)) return finish();

    TransferList* transfer = setupDataIDColumns(state->inputDataSet, tagData, state, kBindInputVariables);
    if (transfer == nullptr) return finish();

    for (int32_t k = 1; k <= nClass; ++k) {
        ClassColumn c;
        c.keys = createObject(rootOf(state->classVars), "collection", "list");
        if (c.keys == nullptr) return finish();
        // Stored before the column is described, so that finish releases the key list even if the
        // description fails.
        columns.push_back(c);
        if (!describeClassColumn(state, tagData, listInt(state->classVars, k), columns.back())) return finish();
    }

    // Passed by address when output is begun and ended, then used to open the finished table.
    TextHandle outputPath = nullptr;
    {
        MethodArg begin[] = {argObjectOut(0),
                             argObject(A_dataItem, tagData),
                             argHandle(A_templateRef, tableTemplate),
                             argHandle(A_nameText, tempName),
                             argHandle(A_labelText, tempName),
                             argHandleAt(A_outputPath, &outputPath),
                             argInt(A_intermediateOutput, 1)};
        if (kxCall(state->outputManager, M_beginOutput, begin) < 0) return finish();
        output = cellObject(begin[0]);
    }
    auto endOutput = [&]() {
        MethodArg end[] = {argObject(0, output), argHandleAt(A_outputPath, &outputPath)};
        return kxCall(state->outputManager, M_endOutput, end);
    };
    if (!tagRows(state, transfer, tagData, columns, tags)) {
        // Output that was begun is also ended when a row fails; its status no longer matters
        // because the result is already null.
        endOutput();
        return finish();
    }
    {
        MethodArg end[] = {argInt(A_endOfRows, 1), argInt(A_endStatus, 0)};
        kxCall(tagData, M_endRows, end);
    }
    // The table is opened only after its output has ended without an error.
    if (endOutput() < 0) return finish();
    DataSet* opened = nullptr;
    {
        MethodArg open[] = {argHandle(A_outputPath, outputPath), argAddressOut(A_dataSet), argInt(A_openOption, 1)};
        if (kxCall(state->outputManager, M_open, open) < 0) return finish();
        opened = static_cast<DataSet*>(cellAddress(open[1]));
    }
    listTagVariables(state, opened, nClass);
    result = opened;
    return finish();
}

// Looks only at the first sort key: a variable that is a later key gives 0, as do a failed look-up
// and sort information not flagged valid.
int32_t isGroupSorted(const ProcedureState* state, int32_t variableNumber) {
    SortInfo info{};
    if (xoinfo(state->inputDataSet, kInfoSortInfo, &info) != 0) return 0;
    if ((info.flags & kSortInfoValid) == 0 || info.keyCount == 0 || info.keys == nullptr) return 0;
    // A negative key number marks the other direction, so keys -3 and 3 both match variable 3.
    const int32_t first = info.keys[0] < 0 ? -info.keys[0] : info.keys[0];
    return first == variableNumber ? 1 : 0;
}

int32_t isClassFormatted(const ProcedureState* state) {
    const int32_t count = listCount(state->classVars);
    for (int32_t k = 1; k <= count; ++k) {
        VariableInfo* info = nullptr;
        if (xvname(state->inputDataSet, listInt(state->classVars, k), &info) < 0 || info == nullptr) return 0;
        // A width without a format name counts as a format too; the first such variable settles
        // the answer.
        if (info->formatNameLength != 0 || info->formatWidth != 0) return 1;
    }
    return 0;
}

}  // namespace zor
