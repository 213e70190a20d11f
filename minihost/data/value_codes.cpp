#include "minihost/data/value_codes.h"

#include <cstring>

#include "minihost/support/in_parts.h"
#include "minihost/data/table.h"

namespace minihost::data {

using support::inParts;
using support::partsFor;

namespace {

constexpr uint32_t kEmpty = UINT32_MAX;

// Slots of an open-addressed table (linear probing) holding each distinct value's key and
// code; kept at most half full.
class CodeTable {
public:
    CodeTable() { resize(64); }

    // The code of the value with this key when it is in the table; otherwise adds it with code
    // `fresh`, found true when it was there. `same(code)` tells whether the value that has that
    // code is the one looked up (it is asked only when the keys are equal).
    template <class Same>
    uint32_t find(uint64_t key, uint32_t fresh, bool& found, Same&& same) {
        for (std::size_t i = hashOf(key) >> shift_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.code == kEmpty) {
                s = Slot{key, fresh};
                found = false;
                if (++used_ * 2 > slots_.size()) grow();
                return fresh;
            }
            if (s.key == key && same(s.code)) {
                found = true;
                return s.code;
            }
        }
    }

private:
    static uint64_t hashOf(uint64_t key) { return key * 0x9E3779B97F4A7C15ull; }
    struct Slot {
        uint64_t key = 0;
        uint32_t code = kEmpty;
    };
    void resize(std::size_t size) {
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        shift_ = 64;
        for (std::size_t s = size; s > 1; s >>= 1) --shift_;
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        resize(old.size() * 2);
        for (const Slot& s : old) {
            if (s.code == kEmpty) continue;
            std::size_t i = hashOf(s.key) >> shift_;
            while (slots_[i].code != kEmpty) i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    unsigned shift_ = 0;
    std::size_t used_ = 0;
};

// Values of exactly W bytes (1 to 8): the bytes are the key, equal keys are equal values.
template <std::size_t W, class Row>
std::vector<std::size_t> codeShort(Row row, std::size_t count, uint32_t* codes) {
    std::vector<std::size_t> firstRows;
    CodeTable table;
    uint64_t lastKey = 0;
    uint32_t lastCode = kEmpty;
    for (std::size_t r = 0; r < count; ++r) {
        uint64_t key = 0;
        std::memcpy(&key, row(r), W);
        if (key != lastKey || lastCode == kEmpty) {
            bool found = false;
            const auto fresh = static_cast<uint32_t>(firstRows.size());
            lastCode = table.find(key, fresh, found, [](uint32_t) { return true; });
            if (!found) firstRows.push_back(r);
            lastKey = key;
        }
        codes[r] = lastCode;
    }
    return firstRows;
}

// Longer values: keyed by a hash of all their bytes, compared in full when the hashes meet.
template <class Row>
std::vector<std::size_t> codeLong(Row row, std::size_t width, std::size_t count, uint32_t* codes) {
    std::vector<std::size_t> firstRows;
    CodeTable table;
    uint32_t lastCode = kEmpty;
    const char* last = nullptr;
    for (std::size_t r = 0; r < count; ++r) {
        const char* v = row(r);
        if (lastCode != kEmpty && std::memcmp(v, last, width) == 0) {
            codes[r] = lastCode;
            continue;
        }
        uint64_t key = 0xCBF29CE484222325ull;
        std::size_t k = 0;
        for (; k + 8 <= width; k += 8) {
            uint64_t word;
            std::memcpy(&word, v + k, 8);
            key = (key ^ word) * 0x100000001B3ull;
            key ^= key >> 29;
        }
        for (; k < width; ++k) key = (key ^ static_cast<unsigned char>(v[k])) * 0x100000001B3ull;
        bool found = false;
        const auto fresh = static_cast<uint32_t>(firstRows.size());
        lastCode = table.find(key, fresh, found,
                              [&](uint32_t code) { return std::memcmp(row(firstRows[code]), v, width) == 0; });
        if (!found) firstRows.push_back(r);
        codes[r] = lastCode;
        last = v;
    }
    return firstRows;
}

template <class Row>
std::vector<std::size_t> codeRange(Row row, std::size_t width, std::size_t count, uint32_t* codes) {
    switch (width) {
        case 1: return codeShort<1>(row, count, codes);
        case 2: return codeShort<2>(row, count, codes);
        case 3: return codeShort<3>(row, count, codes);
        case 4: return codeShort<4>(row, count, codes);
        case 5: return codeShort<5>(row, count, codes);
        case 6: return codeShort<6>(row, count, codes);
        case 7: return codeShort<7>(row, count, codes);
        case 8: return codeShort<8>(row, count, codes);
        default: return codeLong(row, width, count, codes);
    }
}

// Many rows are coded in parts side by side, each part with a table of its own; then the parts'
// codes are put into one numbering. The values each part met first, listed part after part,
// are in the order of their rows: coding that list numbers every value by its first row in all
// the rows, as one pass would.
template <class Row>
std::vector<std::size_t> codeRows(Row row, std::size_t width, std::size_t count, uint32_t* codes) {
    const int parts = partsFor(static_cast<int64_t>(count), int64_t{1} << 20);
    if (parts <= 1) return codeRange(row, width, count, codes);
    std::vector<std::vector<std::size_t>> partFirsts(static_cast<std::size_t>(parts));
    std::vector<std::size_t> partStart(static_cast<std::size_t>(parts) + 1, count);
    inParts(0, static_cast<int64_t>(count), parts, [&](int k, int64_t from, int64_t to) {
        const auto first = static_cast<std::size_t>(from);
        partStart[static_cast<std::size_t>(k)] = first;
        partFirsts[static_cast<std::size_t>(k)] = codeRange([&row, first](std::size_t r) { return row(first + r); }, width,
                                                            static_cast<std::size_t>(to - from), codes + first);
    });
    std::vector<std::size_t> listed;       // rows: each part's first rows of its values, part after part
    std::vector<std::size_t> partListed;   // where each part's entries begin in `listed`
    for (std::size_t k = 0; k < partFirsts.size(); ++k) {
        partListed.push_back(listed.size());
        for (std::size_t r : partFirsts[k]) listed.push_back(partStart[k] + r);
    }
    std::vector<uint32_t> listedCodes(listed.size());
    const std::vector<std::size_t> firstListed =
        codeRange([&](std::size_t i) { return row(listed[i]); }, width, listed.size(), listedCodes.data());
    std::vector<std::size_t> firstRows;
    firstRows.reserve(firstListed.size());
    for (std::size_t i : firstListed) firstRows.push_back(listed[i]);
    inParts(0, static_cast<int64_t>(count), parts, [&](int k, int64_t from, int64_t to) {
        const uint32_t* codeOf = listedCodes.data() + partListed[static_cast<std::size_t>(k)];
        for (auto r = static_cast<std::size_t>(from); r < static_cast<std::size_t>(to); ++r) codes[r] = codeOf[codes[r]];
    });
    return firstRows;
}

}  // namespace

std::vector<std::size_t> codeValues(const char* values, std::size_t width, std::size_t count, uint32_t* codes,
                                    const uint32_t* order) {
    if (order != nullptr)
        return codeRows([=](std::size_t r) { return values + order[r] * width; }, width, count, codes);
    return codeRows([=](std::size_t r) { return values + r * width; }, width, count, codes);
}

std::vector<std::size_t> codeColumn(const ColumnView& col, std::size_t first, std::size_t count, uint32_t* codes) {
    const Column& c = col.info();
    const std::size_t width = c.numeric() ? sizeof(double) : static_cast<std::size_t>(c.length);
    const char* values = c.numeric() ? reinterpret_cast<const char*>(c.numbers.data()) : c.chars.data();
    if (col.order() != nullptr) return codeValues(values + col.offset() * width, width, count, codes, col.order() + first);
    return codeValues(values + first * width, width, count, codes);
}

}  // namespace minihost::data
