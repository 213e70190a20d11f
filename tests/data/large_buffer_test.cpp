// The allocator of the buffers that grow with the rows: large ones start on a huge-page boundary
// with the advice to back them with huge pages, small ones are plain; column values and row
// codes take it; and the check that tells parts run side by side a column needs no loading.
#include <gtest/gtest.h>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "minihost/support/large_buffer.h"
#include "minihost/data/table.h"

namespace {

using minihost::support::allocateLargeBuffer;
using minihost::support::freeLargeBuffer;
using minihost::support::kHugePageBytes;
using minihost::support::kLargeBufferFrom;

bool onHugePageBoundary(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % kHugePageBytes == 0; }

// The flags of the mapping holding `p` as the system lists them ("" where it lists none).
std::string mappingFlags(const void* p) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
            inside = from <= at && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line;
    }
    return {};
}

TEST(LargeBuffers, FromTheThresholdOnABufferStartsOnAHugePageAdvisedSo) {
    // A block freed once raises the size the library's allocator serves from its own heap to
    // it: large buffers must not come from there even so.
    std::free(std::malloc(24 << 20));
    for (const std::size_t bytes : {kLargeBufferFrom, kLargeBufferFrom + 1, 3 * kLargeBufferFrom + 12345}) {
        void* p = allocateLargeBuffer(bytes);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(onHugePageBoundary(p)) << bytes;
        std::memset(p, 0x5A, bytes);  // all of it is there to write
        EXPECT_EQ(static_cast<unsigned char*>(p)[bytes - 1], 0x5A);
#ifdef MADV_HUGEPAGE
        const std::string flags = mappingFlags(p);
        if (!flags.empty()) {
            EXPECT_NE(flags.find(" hg"), std::string::npos) << bytes << ": " << flags;
        }
#endif
        freeLargeBuffer(p, bytes);
        // Given back whole: no mapping holds it any more (a buffer in the library's heap would
        // stay, and leave a gap the heap cannot hand out again).
        EXPECT_TRUE(mappingFlags(p).empty()) << bytes;
    }
}

TEST(LargeBuffers, SmallBuffersArePlainAndImpossibleSizesFail) {
    for (const std::size_t bytes : {std::size_t{0}, std::size_t{1}, kLargeBufferFrom - 1}) {
        void* p = allocateLargeBuffer(bytes);
        ASSERT_NE(p, nullptr);
        std::memset(p, 1, bytes);
        freeLargeBuffer(p, bytes);
    }
    EXPECT_THROW(allocateLargeBuffer(static_cast<std::size_t>(-1) - 16), std::bad_alloc);
    minihost::support::LargeBufferAllocator<double> doubles;
    EXPECT_THROW(doubles.allocate(static_cast<std::size_t>(-1) / 4), std::bad_array_new_length);
    EXPECT_THROW(minihost::support::makeLargeArray<uint32_t>(static_cast<std::size_t>(-1) / 2), std::bad_array_new_length);
}

// The big buffers of a data set take the allocator: a column of a million values, a row order,
// the codes of a column's rows, and a clearing buffer (LargeVector).
TEST(LargeBuffers, ColumnValuesRowOrdersAndCodesTakeTheHugePagePath) {
    minihost::data::NumberValues numbers(std::size_t{1} << 20);
    EXPECT_TRUE(onHugePageBoundary(numbers.data()));
    minihost::support::UnclearedVector<uint32_t> order(std::size_t{1} << 20);
    EXPECT_TRUE(onHugePageBoundary(order.data()));
    auto codes = minihost::support::makeLargeArray<uint32_t>(std::size_t{1} << 20);
    EXPECT_TRUE(onHugePageBoundary(codes.get()));
    minihost::support::LargeVector<char> rows(kLargeBufferFrom + 1);
    EXPECT_TRUE(onHugePageBoundary(rows.data()));
    EXPECT_EQ(rows[kLargeBufferFrom], 0) << "a clearing buffer clears what resize makes";
    minihost::data::TextValues small(100);
    EXPECT_FALSE(small.empty());
}

// Values appended by one copy of their bytes: pieces of every size, across the buffer's growth
// into the huge-page path, keep their order and contents, as do the values held when room is
// made ahead; nothing appended leaves the buffer as it was.
TEST(LargeBuffers, AppendedValuesKeepTheirOrderAcrossGrowth) {
    using minihost::support::appendValues;
    using minihost::support::reserveValues;
    minihost::support::UnclearedVector<char> bytes;
    std::string expected;
    std::string piece;
    for (std::size_t k = 0; expected.size() <= 2 * kLargeBufferFrom; ++k) {
        piece.assign(k % 37 == 0 ? 0 : 1 + (k * 7919) % 3000, static_cast<char>('a' + k % 26));
        appendValues(bytes, piece.data(), piece.size());
        expected += piece;
    }
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.begin()));
    EXPECT_TRUE(onHugePageBoundary(bytes.data()));
    EXPECT_GE(bytes.capacity(), bytes.size());

    minihost::support::UnclearedVector<uint16_t> sizes;
    for (uint16_t v = 0; v < 1000; ++v) sizes.push_back(v);
    reserveValues(sizes, std::size_t{4} << 20);
    ASSERT_EQ(sizes.size(), 1000u);
    EXPECT_GE(sizes.capacity(), std::size_t{4} << 20);
    for (uint16_t v = 0; v < 1000; ++v) ASSERT_EQ(sizes[v], v);
    const uint16_t* room = sizes.data();
    reserveValues(sizes, 10);  // room enough already: nothing moves
    EXPECT_EQ(sizes.data(), room);
    const uint16_t more[] = {7, 8, 9};
    appendValues(sizes, more, 3);
    EXPECT_EQ(sizes.data(), room) << "appending within the room made moves nothing";
    EXPECT_EQ(sizes.back(), 9);
    appendValues(sizes, more, 0);
    EXPECT_EQ(sizes.size(), 1003u);

    // Room made for rows that never came is given back; the rows stay.
    minihost::support::shrinkValues(sizes);
    EXPECT_EQ(sizes.capacity(), 1003u);
    EXPECT_EQ(sizes[999], 999);
    EXPECT_EQ(sizes.back(), 9);
    minihost::support::UnclearedVector<char> none;
    reserveValues(none, 100);
    minihost::support::shrinkValues(none);
    EXPECT_EQ(none.capacity(), 0u);
}

// Parts run side by side may read a column only when reading it loads nothing: a deferred
// column is not readable until loaded; a column of a table in another order is readable
// through the order once its source column is.
TEST(ReadableColumns, ADeferredColumnIsReadableOnceLoaded) {
    using minihost::data::Table;
    auto source = std::make_shared<Table>();
    source->rows = 2;
    source->columns.resize(1);
    source->columns[0].name = "x";
    source->columns[0].deferred = true;
    source->loadDeferred = [](Table& t) {
        t.columns[0].numbers = {1, 2};
        t.columns[0].deferred = false;
    };
    Table sorted;
    sorted.rows = 2;
    sorted.columns.resize(1);
    sorted.columns[0].deferred = true;
    auto order = std::make_shared<minihost::data::RowOrder>();
    order->source = source;
    order->vars = {0};
    order->order = {1, 0};
    sorted.reordered = order;
    EXPECT_FALSE(source->readable(0));
    EXPECT_FALSE(sorted.readable(0));
    source->ensureValues(0);
    EXPECT_TRUE(source->readable(0));
    EXPECT_TRUE(sorted.readable(0));
    EXPECT_EQ(sorted.view(0).number(0), 2);
}

}  // namespace
