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

struct Lent {
    std::uintptr_t begin = 0, end = 0;
    std::string bytes;  // what was read there: a block the module has since written over lends nothing
    TextOrigins origins;
};

// The blocks read last: a module reads a few streams at a time (a section into its buffer,
// the joined template into its own block).
constexpr std::size_t kLentKept = 8;
thread_local std::vector<Lent> tLent;

}  // namespace

void lendOrigins(const void* block, std::size_t length, TextOrigins origins) {
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t end = begin + length;
    // A block read again (or overlapped) holds the new text only.
    std::erase_if(tLent, [&](const Lent& l) { return l.begin < end && begin < l.end; });
    if (length == 0) return;
    if (tLent.size() >= kLentKept) tLent.erase(tLent.begin());
    tLent.push_back({begin, end, std::string(static_cast<const char*>(block), length), std::move(origins)});
}

std::optional<TextOrigins> lentOrigins(const void* address, std::size_t length) {
    const auto begin = reinterpret_cast<std::uintptr_t>(address);
    for (auto it = tLent.rbegin(); it != tLent.rend(); ++it)
        if (it->begin <= begin && begin + length <= it->end) {
            const std::size_t from = begin - it->begin;
            if (length > 0 && std::memcmp(it->bytes.data() + from, address, length) != 0) return std::nullopt;
            return sliceOrigins(it->origins, from, from + length);
        }
    return std::nullopt;
}

}  // namespace minihost::objects
