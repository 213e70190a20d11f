// Text streams: "qmt"/"stream_memory" (text kept in memory; written, read back and appended to
// other streams any number of times) and "qmt"/"stream_flatfile" (a file under the output
// directory, written only). Also the "qmt"/"string_manager" token object.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "minihost/objects/kx_layer.h"
#include "minihost/objects/text_origins.h"
#include "minihost/supervisor/files.h"
#include "minihost/supervisor/host.h"

namespace minihost::objects {

class StreamObject : public HostObject {
public:
    enum class Mode { Closed, Writing, Reading };

    // Appends bytes whatever the stream's state (appendStream's destination); false on a
    // file error (already logged).
    virtual bool appendBytes(std::string_view bytes) = 0;
    virtual int64_t contentLength() const = 0;
    Mode mode() const { return mode_; }

    int32_t write(Cells& cells);          // 899: 504 address, 937 count
    int32_t close(Cells& cells);          // 494
    int32_t getAttributes(Cells& cells);  // 381 contentLength (double)

protected:
    virtual bool onClose() { return true; }  // false: the stream's file cannot be completed
    Mode mode_ = Mode::Closed;
};

// The text of a memory stream, held in blocks that are filled and never moved: appending a
// large text (a template of a million annotation rows) copies it once, and the stream never
// holds spare room of more than one block. Blocks grow from small (streams of a few bytes are
// many) to kLargestBlock. The text of one stream appended to another shares its larger blocks
// instead of copying them: the bytes a block holds for a text never change (a text only ever
// writes behind them, into the last block it made itself), so two texts may hold one block.
class BlockText {
public:
    static constexpr std::size_t kFirstBlock = 256;
    static constexpr std::size_t kLargestBlock = std::size_t{1} << 20;
    // Blocks holding fewer bytes are copied rather than shared.
    static constexpr std::size_t kSharedBlock = std::size_t{1} << 12;
    // Blocks of this size or more are mapped from the system (and unmapped when let go).
    static constexpr std::size_t kMappedBlock = std::size_t{1} << 18;

    void append(std::string_view bytes);
    // Appends the whole of `other` (this same text too).
    void append(const BlockText& other);
    std::size_t size() const { return size_; }
    // Copies bytes [at, at + count) into `out` (the range must lie in the text).
    void copyOut(std::size_t at, std::size_t count, char* out) const;
    // The same, letting go of each block as soon as the copy has read it to its end: the text
    // is handed over block by block instead of being held twice. The bytes of those blocks
    // cannot be read again (the caller reads only forward, then clears the text).
    void moveOut(std::size_t at, std::size_t count, char* out);
    // Calls `piece(view)` for the first `length` bytes, block by block, in order. The blocks
    // stay where they are while the text grows, so `piece` may append to this same text.
    template <class Piece>
    void forEachPiece(std::size_t length, Piece&& piece) const {
        for (std::size_t i = 0; i < blocks_.size() && length > 0; ++i) {
            const std::size_t n = blocks_[i].used < length ? blocks_[i].used : length;
            if (blocks_[i].bytes) piece(std::string_view(blocks_[i].bytes.get(), n));  // else taken (moveOut)
            length -= n;
        }
    }
    std::string str() const;
    void clear();

private:
    struct Block {
        std::shared_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
        std::size_t begin = 0;  // offset of its first byte in the text
        bool borrowed = false;  // shared from another text: never written to from this one
    };
    std::vector<Block> blocks_;
    std::size_t size_ = 0;
};

class MemoryStream : public StreamObject {
public:
    MemoryStream() = default;
    explicit MemoryStream(const CreateRequest&) {}

    bool appendBytes(std::string_view bytes) override;
    int64_t contentLength() const override { return static_cast<int64_t>(text_.size()); }
    std::string text() const { return text_.str(); }
    // Which statement wrote which bytes of the text.
    const TextOrigins& origins() const { return origins_; }
    void noteOrigins(std::size_t base, const TextOrigins& origins) { appendOrigins(origins_, base, origins); }

    // 'T' opens for reading as 'I' does, each byte read leaving the stream (which is empty once
    // its last byte is read): the reader takes the text over without both holding it. A stream
    // partly taken cannot be opened again, read from elsewhere or appended to another.
    int32_t open(Cells& cells);          // 708 ['O' | 'I' | 'T']
    int32_t read(Cells& cells);          // 136: 504 buffer, 937 max, 939 read out
    int32_t appendStream(Cells& cells);  // 168 [destination], 943
    // A released stream can no more be read: its text goes at once, not at the end of the step
    // (a module may use one stream for each of a million annotation rows).
    void onRelease() override;

private:
    BlockText text_;
    TextOrigins origins_;
    std::size_t readPosition_ = 0;
    bool taking_ = false;  // opened with 'T' and not read to its end yet
};

class FlatFileStream : public StreamObject {
public:
    // `path`: where the file goes; `named`: the name as the module gave it (its option's value).
    explicit FlatFileStream(std::filesystem::path path, std::string named = {})
        : path_(std::move(path)), named_(std::move(named)) {}
    // The file `name` (relative) of `folder`, reached through the folder's handle.
    FlatFileStream(std::shared_ptr<const files::Folder> folder, const std::filesystem::path& name, std::string named = {})
        : path_(folder->path() / name), folder_(std::move(folder)), name_(name), named_(std::move(named)) {}

    bool appendBytes(std::string_view bytes) override;
    int64_t contentLength() const override { return written_; }
    const std::filesystem::path& path() const { return path_; }

    // 708 'O' starts a new file, which replaces the old one whole when the stream is closed;
    // 'I' 0x80008005.
    int32_t open(Cells& cells);
    void onRelease() override;

private:
    bool onClose() override;
    bool fail(const std::string& reason = {});
    // 990/45 (the step fails) for what is not a file; else 990/106 with the system's reason.
    void reportFailure(const std::string& reason) const;
    void logAtOption(minihost::msg::Id id, const std::vector<minihost::Insert>& inserts) const;
    bool refused();
    std::unique_ptr<files::PendingFile> newFile() const;
    std::filesystem::path path_;
    std::shared_ptr<const files::Folder> folder_;  // with name_, when the path is relative to it
    std::filesystem::path name_;
    std::string named_;
    std::unique_ptr<files::PendingFile> pending_;  // open for writing
    int64_t written_ = 0;
};

// Token object handed to the text-handle services.
class StringManager : public HostObject {
public:
    StringManager() = default;
    explicit StringManager(const CreateRequest&) {}
};

}  // namespace minihost::objects
