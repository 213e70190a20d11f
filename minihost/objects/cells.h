// Reading and writing the tagged argument cells (zor::MethodArg) of method calls.
//
// Every host-side method implementation reads its inputs and writes its outputs through these
// helpers so that all classes follow the same conversions:
//   integer in   3 (int32 @8), 4 (int64 @8), 13 (int @16), 50 (int64 @8), 5 (double @8, truncated)
//   text in      66 (handle @8; NULL = empty), 20 (length @16, characters @24)
//   address in   7, 11, 17 (and 12) @8; object in 12 (and 7, 17) @8
//   out          by the out cell's own type (see writeOut)
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zor/kx.h"
#include "zor/status.h"

namespace minihost::objects {

using zor::MethodArg;

// View over the cells of one call. Cells are found by argument id or, for positional cells
// (id 0), by their order among the positional ones.
class Cells {
public:
    Cells(MethodArg* args, int32_t count) : args_(args), count_(args ? (count > 0 ? count : 0) : 0) {}

    int32_t size() const { return count_; }
    MethodArg* begin() const { return args_; }
    MethodArg* end() const { return args_ + count_; }
    MethodArg& operator[](int32_t k) const { return args_[k]; }

    // First cell carrying this id, or nullptr.
    MethodArg* find(uint16_t id) const;
    // k-th (0-based) positional cell, or nullptr.
    MethodArg* positional(int k) const;

private:
    MethodArg* args_;
    int32_t count_;
};

// --- reading one cell; nullopt when the cell is absent (nullptr) or its type carries no such value ---
std::optional<int64_t> readInteger(const MethodArg* cell);
std::optional<double> readDouble(const MethodArg* cell);       // 5, or any integer type
std::optional<std::string_view> readText(const MethodArg* cell);
std::optional<void*> readAddress(const MethodArg* cell);
std::optional<zor::KxObject*> readObject(const MethodArg* cell);
std::optional<zor::TextHandle> readHandle(const MethodArg* cell);  // 66 as is, 20 interned
std::optional<char> readChar(const MethodArg* cell);               // 1; 20 of length >= 1 (first character)

struct CountedArray {
    int64_t count;
    void* pointer;
};
std::optional<CountedArray> readArray(const MethodArg* cell);  // 27, 28

// --- values the host hands out ---
// A value is a cell-shaped record (id 0): type, value at 8, count at 16, pointer at 24.
MethodArg valueInt32(int32_t v);
MethodArg valueInt64(int64_t v);
MethodArg valueDouble(double v);
MethodArg valueFlag(int64_t v);                           // type 13
MethodArg valueAddress(const void* p);                    // type 7
MethodArg valueData(const void* p);                       // type 17
MethodArg valueObject(zor::KxObject* object);             // type 12
MethodArg valueHandle(zor::TextHandle handle);            // type 66
MethodArg valueText(const char* text, int64_t length);    // type 20 (not copied)

bool isIntegerType(uint8_t type);  // 3 4 13 50
bool isNumericType(uint8_t type);  // 3 4 5 13 50
bool isTextType(uint8_t type);     // 20 66

// Writes value into the out cell according to the out cell's type:
//   3/4/5/13/50  numeric conversion (13 at 16, the others at 8)
//   7/11/12/17   the value's address word at 8 (value of type 7, 11, 12, 17 or 66)
//   66           handle at 8 (a counted text is interned)
//   67           handle stored at the address the cell holds at 8
//   20           length at 16, characters at 24 (a handle gives its text)
//   27           count at 16, pointer at 24
//   28           count 1 at 16, pointer at 24 to a host-owned cell holding the value
//   0 and any pair that does not convert: the whole cell is overwritten with the value
//   (the cell keeps its id).
// `fixed` names a host-owned cell with a stable address holding the value (used for 28);
// without it a step-lifetime copy is made. Returns 0, or HOST_BAD_ARGUMENT for a 67 cell
// without an address.
int32_t writeOut(MethodArg& out, const MethodArg& value, const MethodArg* fixed = nullptr);

// Overwrites type, value, count and pointer of `out` with those of `value` (id kept).
void copyCell(MethodArg& out, const MethodArg& value);

// Key equality: 66 and 20 by text (a counted-text key equals a handle of the same text);
// 3/4/13/50 by value; 5 by bit pattern after -0.0 -> +0.0; 7/11/12/17 by identity;
// 0 (null) equals only another null; 1 by character.
bool keysEqual(const MethodArg& a, const MethodArg& b);
// A hash agreeing with keysEqual: equal keys hash alike.
std::size_t keyHash(const MethodArg& key);

// A value kept by the host at a fixed address (collections, attribute stores). A counted text
// (20) is copied; its copy keeps its address until the value is dropped.
class StoredValue {
public:
    explicit StoredValue(const MethodArg& given) { assign(given); }
    StoredValue(const StoredValue&) = delete;
    StoredValue& operator=(const StoredValue&) = delete;

    // Replaces the value in place; the previous text copy stays valid as long as this value.
    void assign(const MethodArg& given);
    const MethodArg& cell() const { return cell_; }
    MethodArg& cell() { return cell_; }

private:
    MethodArg cell_{};
    std::vector<std::unique_ptr<char[]>> texts_;
};

// Step-lifetime copy of a value cell (text copied), for out cells of type 28 that need a stable
// host-owned cell. Freed by the step's end (releaseStepCells).
MethodArg* stepCell(const MethodArg& value);
void releaseStepCells();

}  // namespace minihost::objects
