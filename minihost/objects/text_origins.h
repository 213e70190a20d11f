// Which statement of the user's step wrote which bytes of a text stream: a module writes its
// template into streams while it translates each statement, and joins them; the spans follow
// the bytes from stream to stream, through the blocks the module reads a stream into, to the
// template the host compiles.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace minihost::objects {

struct TextOrigin {
    std::size_t begin = 0, end = 0;  // bytes [begin, end) of the text
    const void* statement = nullptr;  // the statement node being translated (null: none)
};
using TextOrigins = std::vector<TextOrigin>;

// Appends `from` (spans of a text `length` long) to `to`, shifted by `base`: the text was
// appended at `base`. Neighbouring spans of one statement become one.
void appendOrigins(TextOrigins& to, std::size_t base, const TextOrigins& from);
// The spans of bytes [begin, end) of a text, counted from `begin`.
TextOrigins sliceOrigins(const TextOrigins& origins, std::size_t begin, std::size_t end);
// The statement that wrote the byte at `offset` (null: none known).
const void* originAt(const TextOrigins& origins, std::size_t offset);

// A stream read into a block of memory lends the block its spans, until another read
// overwrites the block; bytes written from that block, or compiled from it, take them. The
// blocks lent belong to the step whose streams were read (stepLentBlocks), and go with it.
class LentBlocks {
public:
    // Lends `length` bytes at `block` the spans `origins`; a block read again (or overlapped)
    // holds the new text only.
    void lend(const void* block, std::size_t length, TextOrigins origins);
    // The spans of `length` bytes at `address` when they lie in a block read last and still hold
    // what was read; nullopt else. A block larger than 64 KB is checked whole only: a part of it
    // lends nothing.
    std::optional<TextOrigins> lent(const void* address, std::size_t length) const;

private:
    struct Lent {
        std::uintptr_t begin = 0, end = 0;
        std::string bytes;        // what was read there (small blocks): a block the module has
                                  // since written over lends nothing
        std::uint64_t hash = 0;   // large blocks: the hash of what was read there
        TextOrigins origins;
    };
    std::vector<Lent> blocks_;  // the blocks read last, oldest first
};

// The blocks lent by the current step's streams (kept by the object layer's step).
LentBlocks& stepLentBlocks();

}  // namespace minihost::objects
