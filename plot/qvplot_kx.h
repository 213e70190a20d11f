// Small wrappers over the host's object methods that the QVPLOT driver calls again and again:
// making objects, writing and reading memory streams, counting and walking collections. Each
// wrapper makes exactly the method call its name says and hands back the host's answer.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "zor/kx.h"

namespace qvplot::kx {

using zor::KxObject;
using zor::MethodArg;

// `create` (147) of package/class on `on` (the root or the manager); NULL when the host could
// not make it.
inline KxObject* create(KxObject* on, std::string_view package, std::string_view className) {
    if (on == nullptr) return nullptr;
    MethodArg cells[] = {zor::argText(zor::A_packageName, package), zor::argText(zor::A_className, className),
                         zor::argObjectOut(zor::A_createdObject)};
    zor::kxCall(on, zor::M_create, cells);
    return zor::cellObject(cells[2]);
}

inline KxObject* createList(KxObject* root) { return create(root, "collection", "list"); }
inline KxObject* createMap(KxObject* root) { return create(root, "collection", "associativearray"); }

// `open` (708) with mode 'O' (write, appending) or 'I' (read from the start).
inline int32_t open(KxObject* stream, char mode) {
    MethodArg cells[] = {zor::argChar(0, mode)};
    return zor::kxCall(stream, zor::M_open, cells);
}

// A memory stream opened for writing at once; NULL when it could not be made.
inline KxObject* createStream(KxObject* root) {
    KxObject* stream = create(root, "qmt", "stream_memory");
    if (stream != nullptr) open(stream, 'O');
    return stream;
}

inline int32_t close(KxObject* stream) { return zor::kxCall(stream, zor::M_close); }

// `write` (899) of exactly `length` bytes.
inline int32_t write(KxObject* stream, const void* data, int64_t length) {
    MethodArg cells[] = {zor::argData(zor::A_dataItem, data), zor::argInt64(zor::A_byteCount, length)};
    return zor::kxCall(stream, zor::M_write, cells);
}
inline int32_t write(KxObject* stream, std::string_view text) {
    return write(stream, text.data(), static_cast<int64_t>(text.size()));
}

// `read` (136) of at most `length` bytes into buffer; the count read.
inline int64_t read(KxObject* stream, void* buffer, int64_t length) {
    MethodArg cells[] = {zor::argData(zor::A_dataItem, buffer), zor::argInt64(zor::A_byteCount, length),
                         zor::argInt64(zor::A_bytesRead, 0)};
    zor::kxCall(stream, zor::M_read, cells);
    return zor::cellInt64(cells[2]);
}

// Attribute `contentLength` (381), a double, as a byte count.
inline int64_t contentLength(KxObject* stream) {
    if (stream == nullptr) return 0;
    MethodArg cells[] = {zor::argDoubleOut(zor::A_contentLength)};
    zor::kxGetAttributes(stream, cells);
    return static_cast<int64_t>(zor::cellDouble(cells[0]));
}

// `appendStream` (168) on `source` (open for reading): its whole text goes to the end of
// `destination` (open for writing).
inline int32_t appendStream(KxObject* source, KxObject* destination) {
    MethodArg cells[] = {zor::argObject(0, destination), zor::argInt(zor::A_appendOption, 1)};
    return zor::kxCall(source, zor::M_appendStream, cells);
}

// Attribute `elementCount` (158) of a collection; 0 for none.
inline int32_t elementCount(KxObject* collection) {
    if (collection == nullptr) return 0;
    MethodArg cells[] = {zor::argIntOut(zor::A_elementCount)};
    zor::kxGetAttributes(collection, cells);
    return zor::cellInt(cells[0]);
}

// `iterator` (178); the caller releases it.
inline KxObject* iterator(KxObject* collection) {
    MethodArg cells[] = {zor::argObjectOut(0)};
    zor::kxCall(collection, zor::M_iterator, cells);
    return zor::cellObject(cells[0]);
}
inline int32_t next(KxObject* iterator) { return zor::kxCall(iterator, zor::M_next); }
inline int32_t reset(KxObject* iterator) { return zor::kxCall(iterator, zor::M_reset); }

// `currentKey` (186) / `currentValue` (187) of an iterator into a cell of the given kind.
inline MethodArg current(KxObject* iterator, uint16_t id, MethodArg cell) {
    cell.id = id;
    MethodArg cells[] = {cell};
    zor::kxGetAttributes(iterator, cells);
    return cells[0];
}

inline int32_t clear(KxObject* collection) { return zor::kxCall(collection, zor::M_clear); }

// Releases the object once and forgets it; NULL is skipped.
inline void release(KxObject*& object) {
    if (object != nullptr) zor::kxRelease(object);
    object = nullptr;
}
// `clear` then release (collections that hold entries of their own).
inline void clearAndRelease(KxObject*& collection) {
    if (collection != nullptr) clear(collection);
    release(collection);
}

}  // namespace qvplot::kx
