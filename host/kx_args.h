// Builders for the tagged argument cells of method calls and attribute reads and writes, and
// readers for the values the host writes back. All are constexpr and inline: a call site such as
//
//     MethodArg cells[] = {argText(A_packageName, "collection"), argText(A_className, "list"),
//                          argObjectOut(A_createdObject)};
//     int32_t status = kxCall(root, M_create, cells);
//     KxObject* list = cellObject(cells[2]);
//
// compiles to plain stores into the array. Pass id 0 for a positional cell.
#pragma once
#include <cstdint>
#include <string_view>

#include "zor/kx.h"
#include "zor/records.h"

namespace zor {

namespace detail {
constexpr MethodArg makeCell(uint16_t id, MethodArgType type) {
    MethodArg cell{};
    cell.id = id;
    cell.type = type;
    return cell;
}
}  // namespace detail

// A cell without a type: the host writes its own type and value into it (get of any value).
constexpr MethodArg argNone(uint16_t id) { return detail::makeCell(id, MA_NONE); }

// Single character at +8 (stream open mode 'O' or 'I').
constexpr MethodArg argChar(uint16_t id, char c) {
    MethodArg cell = detail::makeCell(id, MA_CHAR);
    cell.value.c = c;
    return cell;
}

// 32-bit integer at +8, in or out.
constexpr MethodArg argInt(uint16_t id, int32_t v) {
    MethodArg cell = detail::makeCell(id, MA_INT32);
    cell.value.i32 = v;
    return cell;
}
constexpr MethodArg argIntOut(uint16_t id) { return argInt(id, 0); }

// 64-bit integer at +8.
constexpr MethodArg argInt64(uint16_t id, int64_t v) {
    MethodArg cell = detail::makeCell(id, MA_INT64);
    cell.value.i64 = v;
    return cell;
}

// Double at +8, in or out.
constexpr MethodArg argDouble(uint16_t id, double v) {
    MethodArg cell = detail::makeCell(id, MA_DOUBLE);
    cell.value.d = v;
    return cell;
}
constexpr MethodArg argDoubleOut(uint16_t id) { return argDouble(id, 0.0); }

// Plain address at +8 (descriptor, record, data set), in or out.
constexpr MethodArg argAddress(uint16_t id, const void* p) {
    MethodArg cell = detail::makeCell(id, MA_ADDRESS);
    cell.value.cp = p;
    return cell;
}
constexpr MethodArg argAddressOut(uint16_t id) { return argAddress(id, nullptr); }

// Address of a buffer the host fills, at +8.
constexpr MethodArg argBuffer(uint16_t id, void* buffer) {
    MethodArg cell = detail::makeCell(id, MA_BUFFER);
    cell.value.p = buffer;
    return cell;
}

// Object at +8, in; argObjectOut leaves it NULL for the host to fill.
constexpr MethodArg argObject(uint16_t id, KxObject* object) {
    MethodArg cell = detail::makeCell(id, MA_OBJECT);
    cell.value.p = object;
    return cell;
}
constexpr MethodArg argObjectOut(uint16_t id) { return argObject(id, nullptr); }

// Integer flag at +16, in or out.
constexpr MethodArg argFlag(uint16_t id, int32_t v) {
    MethodArg cell = detail::makeCell(id, MA_FLAG);
    cell.count = v;
    return cell;
}
constexpr MethodArg argFlagOut(uint16_t id) { return argFlag(id, 0); }

// Address of data at +8 (bytes to write or read, a value address, a data set handle).
constexpr MethodArg argData(uint16_t id, const void* data) {
    MethodArg cell = detail::makeCell(id, MA_DATA);
    cell.value.cp = data;
    return cell;
}

// Counted text: length at +16, characters at +24.
constexpr MethodArg argText(uint16_t id, const char* text, int64_t length) {
    MethodArg cell = detail::makeCell(id, MA_TEXT);
    cell.count = length;
    cell.pointer = const_cast<char*>(text);
    return cell;
}
constexpr MethodArg argText(uint16_t id, std::string_view text) {
    return argText(id, text.data(), static_cast<int64_t>(text.size()));
}

// Counted array of 8-byte values: count at +16, pointer at +24.
constexpr MethodArg argValues(uint16_t id, const void* values, int64_t count) {
    MethodArg cell = detail::makeCell(id, MA_VALUES);
    cell.count = count;
    cell.pointer = const_cast<void*>(values);
    return cell;
}

// Counted array of cells: count at +16, pointer at +24.
constexpr MethodArg argCells(uint16_t id, MethodArg* cells, int64_t count) {
    MethodArg cell = detail::makeCell(id, MA_CELLS);
    cell.count = count;
    cell.pointer = cells;
    return cell;
}

// 64-bit integer at +8 with an int beside it at +16.
constexpr MethodArg argInt64Int(uint16_t id, int64_t v, int32_t i) {
    MethodArg cell = detail::makeCell(id, MA_INT64_INT);
    cell.value.i64 = v;
    cell.count = i;
    return cell;
}

// Host text handle at +8, in or out.
constexpr MethodArg argHandle(uint16_t id, TextHandle handle) {
    MethodArg cell = detail::makeCell(id, MA_HANDLE);
    cell.value.cp = handle;
    return cell;
}
constexpr MethodArg argHandleOut(uint16_t id) { return argHandle(id, nullptr); }

// Address where the host stores an output handle, at +8.
constexpr MethodArg argHandleAt(uint16_t id, TextHandle* where) {
    MethodArg cell = detail::makeCell(id, MA_HANDLE_OUT);
    cell.value.p = where;
    return cell;
}

// Readers of the values the host wrote back.
constexpr int32_t cellInt(const MethodArg& cell) { return cell.value.i32; }
constexpr int64_t cellInt64(const MethodArg& cell) { return cell.value.i64; }
constexpr double cellDouble(const MethodArg& cell) { return cell.value.d; }
constexpr int32_t cellFlag(const MethodArg& cell) { return static_cast<int32_t>(cell.count); }
inline KxObject* cellObject(const MethodArg& cell) { return static_cast<KxObject*>(cell.value.p); }
inline void* cellAddress(const MethodArg& cell) { return cell.value.p; }
inline TextHandle cellHandle(const MethodArg& cell) { return static_cast<TextHandle>(cell.value.cp); }
// Counted text or counted array written back: (pointer at +24, count at +16).
inline const char* cellText(const MethodArg& cell) { return static_cast<const char*>(cell.pointer); }
constexpr int64_t cellCount(const MethodArg& cell) { return cell.count; }

}  // namespace zor
