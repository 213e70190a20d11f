// Coding a column's rows by their distinct values, against a map of the values met.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "minihost/data/value_codes.h"

namespace {

// Rows of `width` bytes drawn from `distinct` values, in runs of random length: values that
// differ only in their last byte, in their first, or in a middle byte of a long value.
std::string rowsOf(std::size_t width, std::size_t distinct, std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::string> values;
    for (std::size_t k = 0; k < distinct; ++k) {
        std::string v(width, ' ');
        for (std::size_t b = 0; b < width && b < 8; ++b) v[width - 1 - b] = static_cast<char>((k >> (8 * b)) & 0xFF);
        if (width > 8) v[width / 2] ^= static_cast<char>(k & 0x7F);
        values.push_back(v);
    }
    std::string rows;
    while (rows.size() < count * width) {
        const std::string& v = values[random() % distinct];
        for (std::size_t run = 1 + random() % 3; run > 0 && rows.size() < count * width; --run) rows += v;
    }
    return rows;
}

}  // namespace

TEST(ValueCodes, EqualBytesShareACodeNumberedInOrderOfFirstRow) {
    struct Case {
        std::size_t width, distinct, count;
    };
    const Case cases[] = {{1, 1, 50}, {1, 200, 5000}, {3, 16, 20000}, {5, 1000, 30000}, {8, 70000, 200000},
                          {9, 3, 100},  {17, 5000, 40000}, {40, 300, 3000},
                          // enough rows to be coded in parts side by side
                          {3, 16, 3000000}, {12, 50000, 2500000}};
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + ", " + std::to_string(c.distinct) + " values");
        const std::string rows = rowsOf(c.width, c.distinct, c.count, static_cast<unsigned>(c.width * 7 + c.distinct));
        std::vector<uint32_t> codes(c.count, 12345);
        const std::vector<std::size_t> firstRows = minihost::data::codeValues(rows.data(), c.width, c.count, codes.data());

        std::unordered_map<std::string, uint32_t> seen;
        std::vector<std::size_t> expectedFirst;
        for (std::size_t r = 0; r < c.count; ++r) {
            auto [it, added] = seen.try_emplace(rows.substr(r * c.width, c.width), static_cast<uint32_t>(expectedFirst.size()));
            if (added) expectedFirst.push_back(r);
            ASSERT_EQ(codes[r], it->second) << "row " << r;
        }
        EXPECT_EQ(firstRows, expectedFirst);
    }
}

TEST(ValueCodes, NoRowsNoCodes) {
    EXPECT_TRUE(minihost::data::codeValues(nullptr, 4, 0, nullptr).empty());
}
