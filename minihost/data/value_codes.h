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

struct ColumnView;

// Writes each row's code to codes[0, count) and returns, per code, the first row having it. With
// an order, row r is the value at values + order[r] * width.
std::vector<std::size_t> codeValues(const char* values, std::size_t width, std::size_t count, uint32_t* codes,
                                    const uint32_t* order = nullptr);

// codeValues over rows [first, first + count) of a column (numbers by their bits, texts by
// their padded bytes), read in place or through its order; firsts relative to `first`.
std::vector<std::size_t> codeColumn(const ColumnView& col, std::size_t first, std::size_t count, uint32_t* codes);

}  // namespace minihost::data
