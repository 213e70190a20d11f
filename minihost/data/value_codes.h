// Distinct values of a column, coded: the values of `count` rows, `width` bytes each, back to
// back (a text column's blank-padded bytes, or a numeric column's doubles as their bits) get
// codes 0, 1, ... in the order their first row comes; equal bytes, one code. Stored values are
// padded to one width, so equal bytes mean equal values. A row is coded with one probe of an
// open-addressed table keyed by the value's bytes (a value of up to 8 bytes is its own key), or
// none when it repeats the row before; only a value met for the first time is copied anywhere.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace minihost::data {

// Writes each row's code to codes[0, count) and returns, per code, the first row having it.
std::vector<std::size_t> codeValues(const char* values, std::size_t width, std::size_t count, uint32_t* codes);

}  // namespace minihost::data
