#include "minihost/objects/text_origins.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace minihost::objects {

void appendOrigins(TextOrigins& to, std::size_t base, const TextOrigins& from) {
    for (const TextOrigin& o : from) {
        if (o.end <= o.begin) continue;
        const TextOrigin shifted{o.begin + base, o.end + base, o.statement};
        if (!to.empty() && to.back().end == shifted.begin && to.back().statement == shifted.statement)
            to.back().end = shifted.end;
        else
            to.push_back(shifted);
    }
}

TextOrigins sliceOrigins(const TextOrigins& origins, std::size_t begin, std::size_t end) {
    TextOrigins out;
    auto first = std::upper_bound(origins.begin(), origins.end(), begin,
                                  [](std::size_t at, const TextOrigin& o) { return at < o.end; });
    for (auto it = first; it != origins.end() && it->begin < end; ++it) {
        const std::size_t b = std::max(it->begin, begin), e = std::min(it->end, end);
        if (e > b) out.push_back({b - begin, e - begin, it->statement});
    }
    return out;
}

const void* originAt(const TextOrigins& origins, std::size_t offset) {
    auto it = std::upper_bound(origins.begin(), origins.end(), offset,
                               [](std::size_t at, const TextOrigin& o) { return at < o.end; });
    return it != origins.end() && it->begin <= offset ? it->statement : nullptr;
}

namespace {

// Blocks up to this size are kept byte for byte; a larger one (the joined template of a
// million annotation rows) by a hash of its bytes, so that lending never holds a second copy
// of the template.
constexpr std::size_t kBytesKept = std::size_t{1} << 16;

// The blocks kept: a module reads a few streams at a time (a section into its buffer, the
// joined template into its own block).
constexpr std::size_t kLentKept = 8;

// A 64-bit hash of bytes, eight at a time.
std::uint64_t hashBytes(const char* bytes, std::size_t length) {
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ length;
    auto mix = [&h](std::uint64_t word) {
        h ^= word;
        h *= 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    };
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        mix(word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes + i, length - i);
    mix(tail);
    return h;
}

}  // namespace

void LentBlocks::lend(const void* block, std::size_t length, TextOrigins origins) {
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t end = begin + length;
    // A block read again (or overlapped) holds the new text only.
    std::erase_if(blocks_, [&](const Lent& l) { return l.begin < end && begin < l.end; });
    if (length == 0) return;
    if (blocks_.size() >= kLentKept) blocks_.erase(blocks_.begin());
    Lent lent{begin, end, {}, 0, std::move(origins)};
    const char* bytes = static_cast<const char*>(block);
    if (length <= kBytesKept)
        lent.bytes.assign(bytes, length);
    else
        lent.hash = hashBytes(bytes, length);
    blocks_.push_back(std::move(lent));
}

std::optional<TextOrigins> LentBlocks::lent(const void* address, std::size_t length) const {
    const auto begin = reinterpret_cast<std::uintptr_t>(address);
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
        if (it->begin <= begin && begin + length <= it->end) {
            const std::size_t from = begin - it->begin;
            const std::size_t whole = it->end - it->begin;
            if (whole > kBytesKept) {
                // Only the whole of a large block can be checked against its hash.
                if (from != 0 || length != whole) return std::nullopt;
                if (hashBytes(static_cast<const char*>(address), length) != it->hash) return std::nullopt;
                return it->origins;
            }
            if (length > 0 && std::memcmp(it->bytes.data() + from, address, length) != 0) return std::nullopt;
            return sliceOrigins(it->origins, from, from + length);
        }
    return std::nullopt;
}

}  // namespace minihost::objects
