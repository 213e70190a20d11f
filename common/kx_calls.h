// Small wrappers over the host's object methods that the procedures call again and again:
// making objects, writing and reading memory streams, counting and walking collections, list and
// map access. Each wrapper makes exactly the method call its name says and hands back the host's
// answer; a NULL object is skipped with an empty answer. Where a caller must see the status of a
// call, the wrapper takes an optional `status` out-parameter.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "zor/kx.h"
#include "zor/status.h"

namespace zor::kx {

// The root object reached from any object (its class's object system); NULL when unknown.
inline KxObject* rootOf(KxObject* object) {
    if (object == nullptr || object->kxClass == nullptr || object->kxClass->kxSystem == nullptr) return nullptr;
    return object->kxClass->kxSystem->rootObject;
}

// `create` (147) of package/class on `on` (the root or the manager); NULL when the host could
// not make it.
inline KxObject* create(KxObject* on, std::string_view package, std::string_view className,
                        int32_t* status = nullptr) {
    if (on == nullptr) return nullptr;
    MethodArg cells[] = {argText(A_packageName, package), argText(A_className, className),
                         argObjectOut(A_createdObject)};
    const int32_t result = kxCall(on, M_create, cells);
    if (status != nullptr) *status = result;
    return cellObject(cells[2]);
}

inline KxObject* createList(KxObject* root) { return create(root, "collection", "list"); }
inline KxObject* createMap(KxObject* root) { return create(root, "collection", "associativearray"); }

// `open` (708) with mode 'O' (write, appending), 'I' (read from the start) or 'T' (read from
// the start, the bytes read leaving the stream).
inline int32_t open(KxObject* stream, char mode) {
    MethodArg cells[] = {argChar(0, mode)};
    return kxCall(stream, M_open, cells);
}

// A memory stream opened for writing at once; NULL when it could not be made.
inline KxObject* createStream(KxObject* root) {
    KxObject* stream = create(root, "qmt", "stream_memory");
    if (stream != nullptr) open(stream, 'O');
    return stream;
}

inline int32_t close(KxObject* stream) { return kxCall(stream, M_close); }

// `write` (899) of exactly `length` bytes.
inline int32_t write(KxObject* stream, const void* data, int64_t length) {
    MethodArg cells[] = {argData(A_dataItem, data), argInt64(A_byteCount, length)};
    return kxCall(stream, M_write, cells);
}
inline int32_t write(KxObject* stream, std::string_view text) {
    return write(stream, text.data(), static_cast<int64_t>(text.size()));
}

// `read` (136) of at most `length` bytes into buffer; the count read.
inline int64_t read(KxObject* stream, void* buffer, int64_t length) {
    MethodArg cells[] = {argData(A_dataItem, buffer), argInt64(A_byteCount, length),
                         argInt64(A_bytesRead, 0)};
    kxCall(stream, M_read, cells);
    return cellInt64(cells[2]);
}

// Attribute `contentLength` (381), a double, as a byte count.
inline int64_t contentLength(KxObject* stream) {
    if (stream == nullptr) return 0;
    MethodArg cells[] = {argDoubleOut(A_contentLength)};
    kxGetAttributes(stream, cells);
    return static_cast<int64_t>(cellDouble(cells[0]));
}

// `appendStream` (168) on `source` (open for reading): its whole text goes to the end of
// `destination` (open for writing).
inline int32_t appendStream(KxObject* source, KxObject* destination) {
    MethodArg cells[] = {argObject(0, destination), argInt(A_appendOption, 1)};
    return kxCall(source, M_appendStream, cells);
}

// Attribute `elementCount` (158) of a collection; 0 for none.
inline int32_t elementCount(KxObject* collection, int32_t* status = nullptr) {
    if (collection == nullptr) return 0;
    MethodArg cells[] = {argIntOut(A_elementCount)};
    const int32_t result = kxGetAttributes(collection, cells);
    if (status != nullptr) *status = result;
    return cellInt(cells[0]);
}

// `iterator` (178); the caller releases it.
inline KxObject* iterator(KxObject* collection) {
    MethodArg cells[] = {argObjectOut(0)};
    kxCall(collection, M_iterator, cells);
    return cellObject(cells[0]);
}
inline int32_t next(KxObject* iterator) { return kxCall(iterator, M_next); }
inline int32_t reset(KxObject* iterator) { return kxCall(iterator, M_reset); }

// `currentKey` (186) / `currentValue` (187) of an iterator into a cell of the given kind.
inline MethodArg current(KxObject* iterator, uint16_t id, MethodArg cell) {
    cell.id = id;
    MethodArg cells[] = {cell};
    kxGetAttributes(iterator, cells);
    return cells[0];
}

inline int32_t clear(KxObject* collection) { return kxCall(collection, M_clear); }

// Releases the object once and forgets it; NULL is skipped.
inline void release(KxObject*& object) {
    if (object != nullptr) kxRelease(object);
    object = nullptr;
}
// `clear` then release (collections that hold entries of their own).
inline void clearAndRelease(KxObject*& collection) {
    if (collection != nullptr) clear(collection);
    release(collection);
}
// A collection whose values are objects of their own (a map of lists, a list of maps): each
// value released, then the collection cleared and released.
inline void releaseWithValues(KxObject*& collection) {
    if (collection == nullptr) return;
    const int32_t n = elementCount(collection);
    if (KxObject* it = n > 0 ? iterator(collection) : nullptr; it != nullptr) {
        for (int32_t i = 0; i < n; ++i) {
            KxObject* value = cellObject(current(it, A_currentValue, argObjectOut(0)));
            release(value);
            next(it);
        }
        release(it);
    }
    clearAndRelease(collection);
}

// ---- lists ----
// Element `position` (1-based) of a list read into the given kind of cell.
inline MethodArg listGet(KxObject* list, int32_t position, MethodArg out) {
    MethodArg cells[] = {argInt(0, position), out};
    if (list != nullptr) kxCall(list, M_get, cells);
    return cells[1];
}
inline int32_t listInt(KxObject* list, int32_t position) { return cellInt(listGet(list, position, argIntOut(0))); }
inline void* listAddress(KxObject* list, int32_t position) {
    return cellAddress(listGet(list, position, argAddressOut(0)));
}
inline void listAdd(KxObject* list, MethodArg value) {
    MethodArg cells[] = {value};
    if (list != nullptr) kxCall(list, M_add, cells);
}
inline void listAddInt(KxObject* list, int32_t value) { listAdd(list, argInt(0, value)); }
inline void listAddAddress(KxObject* list, const void* value) { listAdd(list, argAddress(0, value)); }
inline void listSetInt(KxObject* list, int32_t position, int32_t value) {
    MethodArg cells[] = {argInt(0, position), argInt(0, value)};
    if (list != nullptr) kxCall(list, M_set, cells);
}
// 1-based position of the value in the list, 0 when absent.
inline int32_t indexOf(KxObject* list, MethodArg value) {
    MethodArg cells[] = {value, argIntOut(0)};
    if (list != nullptr) kxCall(list, M_indexOf, cells);
    return cellInt(cells[1]);
}
inline int32_t listIndexOf(KxObject* list, int32_t value) { return indexOf(list, argInt(0, value)); }

// ---- maps keyed by text handles ----
inline bool mapContains(KxObject* map, TextHandle key) {
    if (map == nullptr) return false;
    MethodArg cells[] = {argHandle(0, key), argIntOut(0)};
    kxCall(map, M_containsKey, cells);
    return cellInt(cells[1]) != 0;
}
// The value of the key; none when absent.
inline TextHandle mapGetHandle(KxObject* map, TextHandle key) {
    if (map == nullptr) return nullptr;
    MethodArg cells[] = {argHandle(0, key), argHandleOut(0)};
    if (kxCall(map, M_get, cells) != kStatusOk) return nullptr;
    return cellHandle(cells[1]);
}
inline void mapAddHandles(KxObject* map, TextHandle key, TextHandle value) {
    if (map == nullptr) return;
    MethodArg cells[] = {argHandle(0, key), argHandle(0, value)};
    kxCall(map, M_add, cells);
}

}  // namespace zor::kx
