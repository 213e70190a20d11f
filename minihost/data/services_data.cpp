// The data-set, variable, observation, BY-group, format and sort services (vector 9), served
// over the open data sets of data_sets.h. No exception leaves a service.
#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include "minihost/data/data_sets.h"
#include "minihost/data/formats.h"
#include "minihost/supervisor/services_decl.h"
#include "zor/data.h"
#include "zor/status.h"

namespace minihost::svc {

using data::OpenDataSet;
using data::TransferListImpl;

namespace {

// A null result is how the services learn that a handle is not open, so each caller tests it
// before going on.
OpenDataSet* open(DataSet* ds) { return data::findOpen(ds); }

// A list of a closed data set was freed with it, so the handle is looked up, not read.
TransferListImpl* transfer(TransferList* list) { return data::findTransferList(list); }

// A negative length means the text ends at its zero byte; otherwise exactly that many bytes are
// taken. "AGE" with -1 and "AGES" with 3 both give AGE, and null gives an empty name.
std::string_view counted(const char* text, int32_t length) {
    if (text == nullptr) return {};
    return length < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(length));
}

}  // namespace

int32_t xvallvr(DataSet* ds, int32_t* count) {
    OpenDataSet* d = open(ds);
    if (d == nullptr) return HOST_BAD_STATE;
    if (count != nullptr) *count = d->variableCount();
    return kStatusOk;
}

// An unusable variable still gets its info written to out; only the status differs, so a caller
// may describe it before refusing it.
int32_t xvname(DataSet* ds, int32_t number, VariableInfo** out) {
    OpenDataSet* d = open(ds);
    if (d == nullptr) return HOST_BAD_STATE;
    VariableInfo* info = d->variableInfo(number);
    if (info == nullptr) return HOST_NOT_FOUND;
    if (out != nullptr) *out = info;
    return d->columnInfo(number).unusable ? HOST_VARIABLE_UNUSABLE : kStatusOk;
}

// Drops the infos of the whole data set at once, so a pointer from xvname should not be used after
// this call.
int32_t xvnamfr(DataSet* ds, int32_t) {
    OpenDataSet* d = open(ds);
    if (d == nullptr) return HOST_BAD_STATE;
    d->forgetVariableInfos();
    return kStatusOk;
}

// The number is written on failure too, as 0, so the caller never reads a stale one.
int32_t xvfind(DataSet* ds, const char* name, int32_t length, int32_t* number, int32_t) {
    OpenDataSet* d = open(ds);
    int32_t n = d == nullptr ? 0 : d->findVariable(counted(name, length));
    if (number != nullptr) *number = n;
    if (d == nullptr) return HOST_BAD_STATE;
    return n == 0 ? HOST_NOT_FOUND : kStatusOk;
}

// Returns the variable number itself, not a status: a closed data set and an unknown name both
// come back as 0.
int32_t xvpeek(DataSet* ds, const char* name, int32_t length, int32_t* number, int32_t) {
    OpenDataSet* d = open(ds);
    int32_t n = d == nullptr ? 0 : d->findVariable(counted(name, length));
    if (number != nullptr) *number = n;
    return n;
}

// The item decides how many bytes are written: 8 through put64, 4 through put32, or fields of a
// SortInfo. The caller must supply room of the matching size; memcpy spares it any alignment rule.
int32_t xoinfo(DataSet* ds, int32_t item, void* out) {
    OpenDataSet* d = open(ds);
    if (d == nullptr) return HOST_BAD_STATE;
    if (out == nullptr) return HOST_BAD_ARGUMENT;
    auto put64 = [&](int64_t v) { std::memcpy(out, &v, sizeof v); };
    auto put32 = [&](int32_t v) { std::memcpy(out, &v, sizeof v); };
    switch (item) {
    case kInfoObservationCount:
    case kInfoObservationCount2: put64(d->countAfterSkip()); break;
    case kInfoObservationLength: put64(d->observationLength()); break;
    case kInfoItem28: put32(1); break;
    case kInfoItem35: put32(0); break;
    case kInfoMaxRows: put64(d->maxRows()); break;
    case kInfoValidateVariables: put32(d->table().validateVariables ? 1 : 0); break;
    case kInfoVariableCount: put32(d->variableCount()); break;
    case kInfoNoSideData: put32(d->table().sideDataAllowed ? 0 : 1); break;
    case kInfoObservationLine: {
        const int64_t row = d->currentRow();
        put64(row < 0 ? 0 : d->table().lineOf(static_cast<size_t>(row)));
        break;
    }
    case kInfoSortInfo: {
        auto* info = static_cast<SortInfo*>(out);
        if (d->sortValid()) {
            // The flag is added to those already there, so the caller's other bits survive. The
            // keys are pointed to, not copied.
            info->flags = static_cast<int16_t>(info->flags | kSortInfoValid);
            info->keyCount = static_cast<int32_t>(d->sortKeys().size());
            info->keys = d->sortKeys().data();
        } else {
            info->keyCount = 0;
            info->keys = nullptr;
        }
        break;
    }
    default: return HOST_BAD_ARGUMENT;
    }
    return kStatusOk;
}

int32_t xvsele(DataSet* ds) { return open(ds) == nullptr ? HOST_BAD_STATE : kStatusOk; }

// Starts a transfer: xvgetd then binds variables to destinations on this list, and xyvget delivers
// values through it. The list belongs to the data set and goes when that is closed.
int32_t xvgeti(DataSet* ds, int32_t, TransferList** list) {
    OpenDataSet* d = open(ds);
    if (d == nullptr) return HOST_BAD_STATE;
    if (list == nullptr) return HOST_BAD_ARGUMENT;
    *list = d->newTransferList();
    return kStatusOk;
}

// The list knows its data set through owner, so no data set handle is needed; a refused bind is
// reported as not found.
int32_t xvgetd(TransferList* list, int32_t variable, int32_t, void* dest, int32_t length, int32_t, int32_t, int32_t) {
    TransferListImpl* t = transfer(list);
    if (t == nullptr) return HOST_BAD_STATE;
    return t->owner->bind(t, variable, dest, length) ? kStatusOk : HOST_NOT_FOUND;
}

// These steps of the protocol have no work here beyond confirming that the list still exists.
int32_t xvgete(TransferList* list) { return transfer(list) == nullptr ? HOST_BAD_STATE : kStatusOk; }
int32_t xvgett(TransferList* list) { return transfer(list) == nullptr ? HOST_BAD_STATE : kStatusOk; }
int32_t xffile(DataSet*, int32_t, void*, int32_t) { return kStatusOk; }

// A false result from deliver is the normal end of reading, kept apart from the bad state of a
// list that is gone.
int32_t xyvget(TransferList* list, int32_t) {
    TransferListImpl* t = transfer(list);
    if (t == nullptr) return HOST_BAD_STATE;
    return t->owner->deliver(t) ? kStatusOk : HOST_END_OF_ITERATION;
}

// Moves the data set on by one observation without a transfer list: 0 means there is one, 1 means
// the end.
int32_t xybyget(void* holder) {
    if (holder == nullptr) return HOST_BAD_ARGUMENT;
    OpenDataSet* d = open(static_cast<ReadHolder*>(holder)->dataSet);
    if (d == nullptr) return HOST_BAD_STATE;
    return d->next() ? 0 : 1;
}

int32_t xofprc(void*, int32_t) { return 0; }

int32_t xopnt2(DataSet* ds) {
    OpenDataSet* d = open(ds);
    if (d == nullptr) return HOST_BAD_STATE;
    d->rewind();
    return kStatusOk;
}

int32_t xbyvinf(DataSet* ds, int32_t* count, int32_t** keys, int32_t* flag, void*, void*, void*, int32_t) {
    OpenDataSet* d = open(ds);
    if (d == nullptr) return HOST_BAD_STATE;
    const auto& k = d->byKeys();
    if (count != nullptr) *count = static_cast<int32_t>(k.size());
    // The pointer leads to the data set's own keys, so the caller must neither change nor free
    // them; without BY keys it is null.
    if (keys != nullptr) *keys = k.empty() ? nullptr : const_cast<int32_t*>(k.data());
    if (flag != nullptr) *flag = d->byNotSorted() ? 1 : 0;
    return kStatusOk;
}

// Answers yes or no as 1 or 0, not as a status.
int32_t xbyinit(DataSet* ds) { return open(ds) == nullptr ? 0 : 1; }

int32_t xbydef(DataSet* ds, int32_t count, const int32_t* keys) {
    OpenDataSet* d = open(ds);
    if (d == nullptr) return HOST_BAD_STATE;
    if (count < 0 || (count > 0 && keys == nullptr)) return HOST_BAD_ARGUMENT;
    try {
        // The flags are notSorted and checkOrder, so observations out of order are not looked for
        // here. A count of 0 with null keys makes an empty key list.
        d->defineBy(std::vector<int32_t>(keys, keys + count), false, false);
    } catch (const data::DataError& e) {
        // Said here, where the reason is known (a key that is no variable, the data set's file
        // changed since it was read); the caller ends its step on the status.
        data::logError(e);
        return e.number() == 3 ? HOST_NOT_FOUND : HOST_FILE_ERROR;
    } catch (const std::bad_alloc&) {
        markStepOutOfMemory();
        return HOST_OUT_OF_MEMORY;
    }
    return kStatusOk;
}

// 0 means no further group, and a closed data set gives the same answer, so a loop over groups
// simply ends.
int32_t xbynext(DataSet* ds, int32_t) {
    OpenDataSet* d = open(ds);
    return d != nullptr && d->nextGroup() ? 1 : 0;
}

int32_t xbyrwnd(DataSet* ds, int32_t code) {
    OpenDataSet* d = open(ds);
    if (d == nullptr) return HOST_BAD_STATE;
    d->rewindGroups(code);
    return kStatusOk;
}

int32_t xbyline(DataSet* ds, const char** text) {
    OpenDataSet* d = open(ds);
    if (d == nullptr) {
        // An empty string rather than null lets the caller print the line without a test.
        if (text != nullptr) *text = "";
        return 0;
    }
    const std::string& line = d->byLine();
    if (text != nullptr) *text = line.c_str();
    return static_cast<int32_t>(line.size());
}

// buf must have room for kTitleBufferBytes whatever the current length, since that is the limit
// passed on. An exception counts as nothing substituted.
int32_t xbytitl(DataSet* ds, char* buf, int32_t* length) {
    OpenDataSet* d = open(ds);
    if (d == nullptr || buf == nullptr || length == nullptr) return 0;
    try {
        return d->substituteTitle(buf, *length, kTitleBufferBytes) ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

int32_t xfrname(void*, const char* name, int32_t length, int32_t, FormatInfo* info, HostFormat** format) {
    const data::FormatDef* f = data::findFormat(counted(name, length));
    // Written before the not-found return, so an unknown name leaves a null handle rather than an
    // old one; info is left untouched then.
    if (format != nullptr) *format = f == nullptr ? nullptr : data::toHandle(f);
    if (f == nullptr) return HOST_NOT_FOUND;
    if (info != nullptr) {
        info->kind = f->kind;
        info->defaultWidth = f->defaultWidth;
        info->defaultDecimals = f->defaultDecimals;
    }
    return kStatusOk;
}

int32_t xfxpn(int32_t width, int32_t decimals, HostFormat* format, char* buf, double value) {
    if (buf == nullptr || width <= 0) return HOST_BAD_ARGUMENT;
    try {
        std::string s = data::formatNumber(data::fromHandle(format), width, decimals, value);
        // Exactly width bytes are copied and no zero byte is added, so formatNumber must return at
        // least width characters.
        std::memcpy(buf, s.data(), static_cast<size_t>(width));
    } catch (const std::exception&) {
        // The field is filled even on failure: a width of 5 shows *****, which cannot be mistaken
        // for a number.
        std::memset(buf, '*', static_cast<size_t>(width));
        return HOST_OUT_OF_MEMORY;
    }
    return kStatusOk;
}

int32_t xfxpc(const char* value, int32_t length, HostFormat* format, char* buf, int32_t width) {
    if (buf == nullptr || width <= 0) return HOST_BAD_ARGUMENT;
    try {
        // A null value or a length of 0 or less is formatted as empty text, not refused.
        std::string_view v = value == nullptr || length <= 0 ? std::string_view() : std::string_view(value, static_cast<size_t>(length));
        std::string s = data::formatText(data::fromHandle(format), v, width);
        std::memcpy(buf, s.data(), static_cast<size_t>(width));
    } catch (const std::exception&) {
        std::memset(buf, ' ', static_cast<size_t>(width));
        return HOST_OUT_OF_MEMORY;
    }
    return kStatusOk;
}

int32_t xoopen(DataSet** handle, const void* block) {
    if (handle == nullptr || block == nullptr) return HOST_BAD_ARGUMENT;
    const auto* b = static_cast<const WorkOpenBlock*>(block);
    // The length comes from the caller's block, so it is held within the name field: -1 becomes 0,
    // and one too large becomes the field's size. The name needs no zero byte.
    const auto n = static_cast<size_t>(std::clamp<int>(b->nameLength, 0, static_cast<int>(sizeof b->name)));
    try {
        *handle = data::openWorkDataSet(std::string_view(b->name, n));
    } catch (const std::exception&) {
        return HOST_OUT_OF_MEMORY;
    }
    return kStatusOk;
}

// Sorts the input into the output, both of which must already be open. Every failure gives the
// same status; only a DataError is also logged, so its handler must come before the general one.
int32_t zsortxo(void* request) {
    if (request == nullptr) return HOST_SORT_FAILED;
    const auto* r = static_cast<const SortRequest*>(request);
    OpenDataSet* in = open(r->input);
    OpenDataSet* out = open(r->output);
    if (in == nullptr || out == nullptr || r->entryCount < 0 || (r->entryCount > 0 && r->entries == nullptr))
        return HOST_SORT_FAILED;
    try {
        std::span<const int32_t> entries(r->entries, static_cast<size_t>(r->entryCount));
        // Counted before sorting, so a sort that then fails is counted too.
        data::countSort();
        return out->sortFrom(*in, entries) ? kStatusOk : HOST_SORT_FAILED;
    } catch (const data::DataError& e) {
        // A key's values cannot be read (the data set's file changed since it was read): said
        // here, where the reason is known.
        data::logError(e);
        return HOST_SORT_FAILED;
    } catch (const std::exception&) {
        return HOST_SORT_FAILED;
    }
}

// Reopening keeps the same open data set and handle and only goes back to the start, as xopnt2
// does.
int32_t xoreopn(DataSet* ds, int32_t) {
    OpenDataSet* d = open(ds);
    if (d == nullptr) return HOST_BAD_STATE;
    d->rewind();
    return kStatusOk;
}

// Closing also frees the data set's transfer lists, so neither the handle nor those lists may be
// used afterwards.
int32_t xoclose(DataSet* ds, int32_t) {
    OpenDataSet* d = open(ds);
    if (d == nullptr) return HOST_BAD_STATE;
    data::closeDataSet(d);
    return kStatusOk;
}

}  // namespace minihost::svc
