/*
 * Converts between tagged argument cells and plain C++ values, compares and hashes cells as keys,
 * and keeps host-owned copies of them. A call's inputs pass through the read functions, which give
 * nullopt for a type they do not accept. Results are built by the value functions as cells with id
 * 0 and go to the caller through writeOut, where the out cell's type picks the conversion. The
 * type predicates tie these parts together, since several functions dereference a read result
 * after testing only the predicate. Step cells live in one shared container until releaseStepCells
 * empties it.
 */
#include "minihost/objects/cells.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <string_view>

#include "minihost/objects/text_handles.h"

namespace minihost::objects {

// Linear scan, so with a repeated id the earliest cell wins. An id of 0 would find the first
// positional cell.
MethodArg* Cells::find(uint16_t id) const {
    for (int32_t k = 0; k < count_; ++k)
        if (args_[k].id == id) return &args_[k];
    return nullptr;
}

MethodArg* Cells::positional(int k) const {
    for (int32_t i = 0; i < count_; ++i) {
        // Cells with an id do not use up a position: with ids 0, 7, 0, positional(1) is the third
        // cell.
        if (args_[i].id != 0) continue;
        if (k == 0) return &args_[i];
        --k;
    }
    return nullptr;
}

// readInteger must have a case for each type accepted here, because writeNumeric, keysEqual and
// keyHash dereference its result without a test.
bool isIntegerType(uint8_t type) {
    return type == zor::MA_INT32 || type == zor::MA_INT64 || type == zor::MA_FLAG || type == zor::MA_INT64_INT;
}
bool isNumericType(uint8_t type) { return isIntegerType(type) || type == zor::MA_DOUBLE; }
// readText and readHandle give a value for both types, which writeOut, keysEqual and keyHash rely
// on. MA_HANDLE_OUT stays outside because its cell holds the address of a handle, not a handle.
bool isTextType(uint8_t type) { return type == zor::MA_TEXT || type == zor::MA_HANDLE; }

namespace {

bool isAddressType(uint8_t type) {
    return type == zor::MA_ADDRESS || type == zor::MA_BUFFER || type == zor::MA_OBJECT || type == zor::MA_DATA;
}

// Doubles out of the int64 range (and NaN) convert to the nearest bound (0 for NaN).
int64_t truncateDouble(double d) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(d)) return 0;
    // The largest int64 has no exact double and the literal rounds to 2^63, one above it, so
    // equality must already count as out of range.
    if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

// Clamps instead of wrapping: 3000000000 becomes 2147483647, not a negative number.
int32_t narrow32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Zeroes all fields first, so a built value has id 0 and no stray count or pointer.
MethodArg makeCell(uint8_t type) {
    MethodArg c{};
    c.type = type;
    return c;
}

}  // namespace

std::optional<int64_t> readInteger(const MethodArg* cell) {
    if (!cell) return std::nullopt;
    switch (cell->type) {
        case zor::MA_INT32: return cell->value.i32;
        case zor::MA_INT64:
        case zor::MA_INT64_INT: return cell->value.i64;
        // A flag travels in count, not in the value union, and only its low 32 bits are read.
        case zor::MA_FLAG: return static_cast<int32_t>(cell->count);
        case zor::MA_DOUBLE: return truncateDouble(cell->value.d);
        default: return std::nullopt;
    }
}

std::optional<double> readDouble(const MethodArg* cell) {
    if (!cell) return std::nullopt;
    if (cell->type == zor::MA_DOUBLE) return cell->value.d;
    if (auto v = readInteger(cell)) return static_cast<double>(*v);
    return std::nullopt;
}

std::optional<std::string_view> readText(const MethodArg* cell) {
    if (!cell) return std::nullopt;
    if (cell->type == zor::MA_HANDLE) return handleText(static_cast<zor::TextHandle>(cell->value.cp));
    if (cell->type == zor::MA_TEXT) {
        // An absent pointer or a count of zero or less reads as empty text, not as nullopt, so the
        // caller still sees a text cell.
        if (cell->count <= 0 || !cell->pointer) return std::string_view();
        return std::string_view(static_cast<const char*>(cell->pointer), static_cast<std::size_t>(cell->count));
    }
    return std::nullopt;
}

std::optional<void*> readAddress(const MethodArg* cell) {
    if (!cell || !isAddressType(cell->type)) return std::nullopt;
    return cell->value.p;
}

std::optional<zor::KxObject*> readObject(const MethodArg* cell) {
    if (!cell) return std::nullopt;
    // Narrower than readAddress: a MA_BUFFER cell is an address but is not accepted as an object.
    if (cell->type == zor::MA_OBJECT || cell->type == zor::MA_ADDRESS || cell->type == zor::MA_DATA)
        return static_cast<zor::KxObject*>(cell->value.p);
    return std::nullopt;
}

std::optional<zor::TextHandle> readHandle(const MethodArg* cell) {
    if (!cell) return std::nullopt;
    if (cell->type == zor::MA_HANDLE) return static_cast<zor::TextHandle>(cell->value.cp);
    // The dereference holds because readText gives a value for a MA_TEXT cell even when the text
    // is empty.
    if (cell->type == zor::MA_TEXT) return internText(*readText(cell));
    return std::nullopt;
}

std::optional<char> readChar(const MethodArg* cell) {
    if (!cell) return std::nullopt;
    if (cell->type == zor::MA_CHAR) return cell->value.c;
    if (cell->type == zor::MA_TEXT) {
        auto text = readText(cell);
        // Empty text has no first character and gives nullopt.
        if (text && !text->empty()) return (*text)[0];
    }
    return std::nullopt;
}

std::optional<CountedArray> readArray(const MethodArg* cell) {
    if (!cell || (cell->type != zor::MA_VALUES && cell->type != zor::MA_CELLS)) return std::nullopt;
    return CountedArray{cell->count, cell->pointer};
}

MethodArg valueInt32(int32_t v) {
    MethodArg c = makeCell(zor::MA_INT32);
    c.value.i32 = v;
    return c;
}
MethodArg valueInt64(int64_t v) {
    MethodArg c = makeCell(zor::MA_INT64);
    c.value.i64 = v;
    return c;
}
MethodArg valueDouble(double v) {
    MethodArg c = makeCell(zor::MA_DOUBLE);
    c.value.d = v;
    return c;
}
MethodArg valueFlag(int64_t v) {
    MethodArg c = makeCell(zor::MA_FLAG);
    c.count = v;
    return c;
}
MethodArg valueAddress(const void* p) {
    MethodArg c = makeCell(zor::MA_ADDRESS);
    c.value.cp = p;
    return c;
}
MethodArg valueData(const void* p) {
    MethodArg c = makeCell(zor::MA_DATA);
    c.value.cp = p;
    return c;
}
MethodArg valueObject(zor::KxObject* object) {
    MethodArg c = makeCell(zor::MA_OBJECT);
    c.value.p = object;
    return c;
}
MethodArg valueHandle(zor::TextHandle handle) {
    MethodArg c = makeCell(zor::MA_HANDLE);
    c.value.cp = handle;
    return c;
}
MethodArg valueText(const char* text, int64_t length) {
    MethodArg c = makeCell(zor::MA_TEXT);
    c.count = length;
    c.pointer = const_cast<char*>(text);
    return c;
}

// Leaves out.id alone, so a caller's cell can still be found by its id after it has taken another
// type. Pointers are copied as they are, so the data behind them must outlive `out`.
void copyCell(MethodArg& out, const MethodArg& value) {
    out.type = value.type;
    std::memcpy(out.unused, value.unused, sizeof out.unused);
    out.value = value.value;
    out.count = value.count;
    out.pointer = value.pointer;
}

namespace {

void writeNumeric(MethodArg& out, const MethodArg& value) {
    const bool isDouble = value.type == zor::MA_DOUBLE;
    const double d = isDouble ? value.value.d : 0.0;
    // Integers stay in int64 and do not pass through double, so values above 2^53 reach a 64-bit
    // cell exactly. A double of 2.9 becomes 2 here.
    const int64_t i = isDouble ? truncateDouble(d) : *readInteger(&value);
    switch (out.type) {
        case zor::MA_INT32: out.value.i32 = narrow32(i); break;
        case zor::MA_INT64:
        case zor::MA_INT64_INT: out.value.i64 = i; break;
        case zor::MA_FLAG: out.count = narrow32(i); break;
        // A double going to a double cell is written from d, since i has already lost the
        // fraction.
        case zor::MA_DOUBLE: out.value.d = isDouble ? d : static_cast<double>(i); break;
        default: break;
    }
}

}  // namespace

int32_t writeOut(MethodArg& out, const MethodArg& value, const MethodArg* fixed) {
    switch (out.type) {
        case zor::MA_INT32:
        case zor::MA_INT64:
        case zor::MA_DOUBLE:
        case zor::MA_FLAG:
        case zor::MA_INT64_INT:
            // Numbers convert and the out cell keeps its type. With any other value, such as a
            // text, the cell takes over the value's type, so the caller must look at the type
            // again.
            if (isNumericType(value.type))
                writeNumeric(out, value);
            else
                copyCell(out, value);
            return zor::kStatusOk;
        case zor::MA_ADDRESS:
        case zor::MA_BUFFER:
        case zor::MA_OBJECT:
        case zor::MA_DATA:
            if (isAddressType(value.type) || value.type == zor::MA_HANDLE)
                out.value.p = value.value.p;
            else
                copyCell(out, value);
            return zor::kStatusOk;
        case zor::MA_HANDLE:
            if (isTextType(value.type))
                out.value.cp = *readHandle(&value);
            else
                copyCell(out, value);
            return zor::kStatusOk;
        case zor::MA_HANDLE_OUT: {
            // A non-text value replaces the whole cell, including the target address it held, and
            // nothing is written through that address.
            if (!isTextType(value.type)) {
                copyCell(out, value);
                return zor::kStatusOk;
            }
            auto* target = static_cast<zor::TextHandle*>(out.value.p);
            if (!target) return zor::HOST_BAD_ARGUMENT;
            *target = *readHandle(&value);
            return zor::kStatusOk;
        }
        case zor::MA_TEXT:
            if (isTextType(value.type)) {
                // The characters are not copied: the out cell points at the value's own text or
                // the handle's, which must stay alive while the caller reads it.
                std::string_view text = *readText(&value);
                out.count = static_cast<int64_t>(text.size());
                // Empty text points at a literal, so the caller does not get a null pointer here.
                out.pointer = const_cast<char*>(text.empty() ? "" : text.data());
            } else {
                copyCell(out, value);
            }
            return zor::kStatusOk;
        case zor::MA_VALUES:
            if (value.type == zor::MA_VALUES) {
                out.count = value.count;
                out.pointer = value.pointer;
            } else {
                copyCell(out, value);
            }
            return zor::kStatusOk;
        case zor::MA_CELLS:
            out.count = 1;
            // `fixed` must hold the same value as `value`. Without it the pointer is good only
            // until releaseStepCells runs.
            out.pointer = const_cast<MethodArg*>(fixed ? fixed : stepCell(value));
            return zor::kStatusOk;
        default:
            copyCell(out, value);
            return zor::kStatusOk;
    }
}

namespace {

double normalisedZero(double d) { return d == 0.0 ? 0.0 : d; }

}  // namespace

// Keys match only within a kind: int32 5 equals int64 5, but integer 5 and double 5.0 are
// different keys. Any change to these groups must be made in keyHash too.
bool keysEqual(const MethodArg& a, const MethodArg& b) {
    if (isTextType(a.type) && isTextType(b.type)) {
        // One and the same handle is equal without reading its text; different handles still
        // compare by characters.
        if (a.type == zor::MA_HANDLE && b.type == zor::MA_HANDLE && a.value.cp == b.value.cp) return true;
        return *readText(&a) == *readText(&b);
    }
    if (isIntegerType(a.type) && isIntegerType(b.type)) return *readInteger(&a) == *readInteger(&b);
    if (a.type == zor::MA_DOUBLE && b.type == zor::MA_DOUBLE) {
        const double x = normalisedZero(a.value.d), y = normalisedZero(b.value.d);
        // Comparing bits lets a NaN key be found again, which == would prevent. normalisedZero has
        // already made -0.0 and 0.0 the same bits.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    if (isAddressType(a.type) && isAddressType(b.type)) return a.value.p == b.value.p;
    if (a.type == zor::MA_NONE && b.type == zor::MA_NONE) return true;
    if (a.type == zor::MA_CHAR && b.type == zor::MA_CHAR) return a.value.c == b.value.c;
    if (a.type == b.type && (a.type == zor::MA_VALUES || a.type == zor::MA_CELLS))
        return a.pointer == b.pointer && a.count == b.count;
    return false;
}

std::size_t keyHash(const MethodArg& key) {
    // The kind number keeps groups that cannot be equal apart, so integer 0 and double 0.0 do not
    // share a hash merely because their bits agree.
    const auto mix = [](std::size_t kind, std::size_t h) { return h * 31 + kind; };
    if (isTextType(key.type)) return mix(1, std::hash<std::string_view>()(*readText(&key)));
    if (isIntegerType(key.type)) return mix(2, std::hash<int64_t>()(*readInteger(&key)));
    if (key.type == zor::MA_DOUBLE) {
        const double d = normalisedZero(key.value.d);
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return mix(3, std::hash<uint64_t>()(bits));
    }
    if (isAddressType(key.type)) return mix(4, std::hash<const void*>()(key.value.p));
    if (key.type == zor::MA_CHAR) return mix(6, std::hash<char>()(key.value.c));
    if (key.type == zor::MA_VALUES || key.type == zor::MA_CELLS)
        return mix(7, std::hash<const void*>()(key.pointer) ^ std::hash<int64_t>()(key.count));
    return 5;  // null, and kinds equal to nothing
}

void StoredValue::assign(const MethodArg& given) {
    // `given` must not be this value's own cell, which is wiped here before it is read. Text from
    // an earlier assign may be passed, as texts_ still holds it.
    cell_ = MethodArg{};
    copyCell(cell_, given);
    if (given.type == zor::MA_TEXT) {
        std::string_view text = *readText(&given);
        // One extra byte holds a terminating zero that count leaves out. Arrays (MA_VALUES,
        // MA_CELLS) get no such copy; only their pointer and count are kept.
        auto copy = std::make_unique<char[]>(text.size() + 1);
        if (!text.empty()) std::memcpy(copy.get(), text.data(), text.size());
        copy[text.size()] = '\0';
        cell_.count = static_cast<int64_t>(text.size());
        cell_.pointer = copy.get();
        texts_.push_back(std::move(copy));
    }
}

namespace {

std::deque<StoredValue>& stepCells() {
    // A deque leaves its elements in place when it grows at the end, so pointers from stepCell
    // stay valid as more cells are added.
    static std::deque<StoredValue> cells;
    return cells;
}

}  // namespace

MethodArg* stepCell(const MethodArg& value) { return &stepCells().emplace_back(value).cell(); }

void releaseStepCells() { stepCells().clear(); }

}  // namespace minihost::objects
