#include "minihost/objects/streams.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "minihost/objects/builtin_classes.h"
#include "minihost/parser/parser.h"
#include "minihost/parser/user_statements.h"
#include "minihost/supervisor/files.h"
#include "minihost/supervisor/host.h"

namespace minihost::objects {

// ---------------------------------------------------------------- shared

int32_t StreamObject::write(Cells& cells) {
    auto address = readAddress(cells.find(zor::A_dataItem));
    auto count = readInteger(cells.find(zor::A_byteCount));
    if (!address || !count || *count < 0 || (*count > 0 && !*address)) return zor::HOST_BAD_ARGUMENT;
    if (mode_ != Mode::Writing) return zor::HOST_BAD_STATE;
    if (*count == 0) return zor::kStatusOk;
    const std::size_t length = static_cast<std::size_t>(*count);
    const std::size_t base = static_cast<std::size_t>(contentLength());
    if (!appendBytes(std::string_view(static_cast<const char*>(*address), length))) return zor::HOST_FILE_ERROR;
    // Bytes copied from a stream keep the statements that wrote them; new ones are the
    // statement's being translated.
    if (auto* memory = dynamic_cast<MemoryStream*>(this)) {
        std::optional<TextOrigins> lent = stepLentBlocks().lent(*address, length);
        memory->noteOrigins(base, lent ? *lent : TextOrigins{{0, length, parser::statementBeingTranslated()}});
    }
    return zor::kStatusOk;
}

int32_t StreamObject::close(Cells&) {
    const bool closed = onClose();
    mode_ = Mode::Closed;
    return closed ? zor::kStatusOk : zor::HOST_FILE_ERROR;
}

int32_t StreamObject::getAttributes(Cells& cells) {
    for (MethodArg& cell : cells)
        if (cell.id == zor::A_contentLength) writeOut(cell, valueDouble(static_cast<double>(contentLength())));
    return zor::kStatusOk;
}

// ---------------------------------------------------------------- block text

namespace {

// The bytes of a block. A large one is memory of its own from the system, given back the moment
// the block goes: a text of many such blocks let go while a reader takes it over (or when its
// stream is released) leaves no freed heap behind that the process keeps resident.
std::shared_ptr<char[]> newBlockBytes(std::size_t capacity) {
    if (capacity >= BlockText::kMappedBlock) {
        void* bytes = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (bytes == MAP_FAILED) throw std::bad_alloc();
        return std::shared_ptr<char[]>(static_cast<char*>(bytes), [capacity](char* p) { ::munmap(p, capacity); });
    }
    return std::make_unique_for_overwrite<char[]>(capacity);
}

}  // namespace

void BlockText::append(std::string_view bytes) {
    while (!bytes.empty()) {
        if (blocks_.empty() || blocks_.back().borrowed || blocks_.back().used == blocks_.back().capacity) {
            // Each block as large as the text so far, within [kFirstBlock, kLargestBlock].
            const std::size_t capacity = std::clamp(size_, kFirstBlock, kLargestBlock);
            blocks_.push_back(Block{newBlockBytes(capacity), capacity, 0, size_, false});
        }
        Block& last = blocks_.back();
        const std::size_t n = std::min(bytes.size(), last.capacity - last.used);
        std::memcpy(last.bytes.get() + last.used, bytes.data(), n);
        last.used += n;
        size_ += n;
        bytes.remove_prefix(n);
    }
}

void BlockText::append(const BlockText& other) {
    // The blocks as they are now: when `other` is this text, its blocks grow and fill below.
    const std::vector<Block> blocks = other.blocks_;
    for (const Block& block : blocks) {
        if (block.used == 0) continue;
        if (block.used < kSharedBlock) {
            append(std::string_view(block.bytes.get(), block.used));
            continue;
        }
        blocks_.push_back(Block{block.bytes, block.used, block.used, size_, true});
        size_ += block.used;
    }
}

namespace {

// Copies `count` bytes from offset `at` of `blocks` (each with its offset, bytes and used count)
// to `out`; `readToEnd` is given each block read to its end.
template <class Blocks, class ReadToEnd>
void copyFromBlocks(Blocks& blocks, std::size_t at, std::size_t count, char* out, ReadToEnd readToEnd) {
    if (count == 0) return;
    // The last block that begins at or before `at`.
    auto it = std::upper_bound(blocks.begin(), blocks.end(), at,
                               [](std::size_t offset, const auto& b) { return offset < b.begin; });
    for (--it; count > 0 && it != blocks.end(); ++it) {
        const std::size_t from = at - it->begin;
        const std::size_t n = std::min(count, it->used - from);
        std::memcpy(out, it->bytes.get() + from, n);
        out += n;
        at += n;
        count -= n;
        if (from + n == it->used) readToEnd(*it);
    }
}

}  // namespace

void BlockText::copyOut(std::size_t at, std::size_t count, char* out) const {
    copyFromBlocks(blocks_, at, count, out, [](const auto&) {});
}

void BlockText::moveOut(std::size_t at, std::size_t count, char* out) {
    // A block read to its end is let go (a block shared with another text stays that text's).
    copyFromBlocks(blocks_, at, count, out, [](auto& block) { block.bytes.reset(); });
}

std::string BlockText::str() const {
    std::string out;
    out.reserve(size_);
    forEachPiece(size_, [&](std::string_view piece) { out.append(piece); });
    return out;
}

void BlockText::clear() {
    std::vector<Block>().swap(blocks_);
    size_ = 0;
}

// ---------------------------------------------------------------- memory stream

bool MemoryStream::appendBytes(std::string_view bytes) {
    text_.append(bytes);
    return true;
}

void MemoryStream::onRelease() {
    text_.clear();
    TextOrigins().swap(origins_);
    readPosition_ = 0;
    taking_ = false;
}

int32_t MemoryStream::open(Cells& cells) {
    auto mode = readChar(cells.positional(0));
    if (!mode) return zor::HOST_BAD_ARGUMENT;
    // Part of the text has gone to a reader: what is left can only be read on.
    if (taking_) return zor::HOST_BAD_STATE;
    switch (*mode) {
        case 'O':
        case 'o': mode_ = Mode::Writing; return zor::kStatusOk;
        case 'I':
        case 'i':
        case 'T':
        case 't':
            mode_ = Mode::Reading;
            readPosition_ = 0;
            taking_ = (*mode == 'T' || *mode == 't') && text_.size() > 0;
            return zor::kStatusOk;
        default: return zor::HOST_BAD_ARGUMENT;
    }
}

int32_t MemoryStream::read(Cells& cells) {
    auto buffer = readAddress(cells.find(zor::A_dataItem));
    auto max = readInteger(cells.find(zor::A_byteCount));
    MethodArg* out = cells.find(zor::A_bytesRead);
    if (!buffer || !max || !out || *max < 0 || (*max > 0 && !*buffer)) return zor::HOST_BAD_ARGUMENT;
    if (mode_ != Mode::Reading) return zor::HOST_BAD_STATE;
    const std::size_t left = text_.size() - std::min(readPosition_, text_.size());
    const std::size_t n = std::min(left, static_cast<std::size_t>(*max));
    if (taking_) {
        text_.moveOut(readPosition_, n, static_cast<char*>(*buffer));
    } else {
        text_.copyOut(readPosition_, n, static_cast<char*>(*buffer));
    }
    stepLentBlocks().lend(*buffer, n, sliceOrigins(origins_, readPosition_, readPosition_ + n));
    readPosition_ += n;
    if (taking_ && readPosition_ == text_.size()) {
        // All taken: the stream is empty, as a new one.
        text_.clear();
        TextOrigins().swap(origins_);
        readPosition_ = 0;
        taking_ = false;
    }
    return writeOut(*out, valueInt64(static_cast<int64_t>(n)));
}

int32_t MemoryStream::appendStream(Cells& cells) {
    auto destination = readObject(cells.positional(0));
    if (!destination) return zor::HOST_BAD_ARGUMENT;
    HostObject* h = hostObject(*destination);
    if (h && h->released()) return zor::HOST_BAD_STATE;
    auto* target = dynamic_cast<StreamObject*>(h);
    if (!target) return zor::HOST_BAD_ARGUMENT;
    if (taking_) return zor::HOST_BAD_STATE;
    const std::size_t base = static_cast<std::size_t>(target->contentLength());
    if (auto* memory = dynamic_cast<MemoryStream*>(target)) {
        if (memory->taking_) return zor::HOST_BAD_STATE;
        // Its larger blocks shared, the rest copied (onto itself too: the blocks it reads stay
        // in place while the text grows behind them).
        const TextOrigins origins = target == this ? origins_ : TextOrigins{};
        memory->text_.append(text_);
        memory->noteOrigins(base, target == this ? origins : origins_);
        return zor::kStatusOk;
    }
    // A file takes the text in one piece (a file that is not open is rewritten for each).
    if (!target->appendBytes(text_.str())) return zor::HOST_FILE_ERROR;
    return zor::kStatusOk;
}

// ---------------------------------------------------------------- flat file

bool FlatFileStream::fail(const std::string& reason) {
    const std::string why = !reason.empty() ? reason : pending_ ? pending_->error() : std::string();
    if (pending_) pending_->discard();
    pending_.reset();
    mode_ = Mode::Closed;
    reportFailure(why);
    return false;
}

// Every message about the file is said where the option that names it is written (the
// template file of TMPLOUT=), when the user's step names it; else where the step is.
void FlatFileStream::logAtOption(minihost::msg::Id id, const std::vector<minihost::Insert>& inserts) const {
    if (auto at = parser::optionWithText(named_.empty() ? path_.string() : named_)) {
        minihost::logMessageAt(*at, id, inserts);
    } else {
        minihost::logMessage(id, inserts);
    }
}

void FlatFileStream::reportFailure(const std::string& reason) const {
    // What stands at the name is not a file (a FIFO, a device, a folder): it is left as it is,
    // and the step fails as for one of its own files.
    if (auto problem = folder_ ? files::replaceProblemAt(folder_->fd(), name_) : files::replaceProblem(path_)) {
        minihost::markStepFileFailed();
        logAtOption(msg::m990_45, {path_.string(), *problem});
    } else {
        // With the system's reason. The step goes on: the graph is drawn.
        const std::string why = reason.empty() ? std::string("it cannot be written") : reason;
        logAtOption(msg::m990_106, {path_.string(), why});
    }
    minihost::markStepIncomplete();
}

std::unique_ptr<files::PendingFile> FlatFileStream::newFile() const {
    if (folder_) return std::make_unique<files::PendingFile>(folder_, name_);
    return std::make_unique<files::PendingFile>(path_);
}

// The run's own outputs (its log, a step folder's files) and its inputs (the program, the data
// sets and sidecars of its libraries) are never a module's file.
bool FlatFileStream::refused() {
    const bool output = folder_ ? minihost::isRunOutputAt(folder_->fd(), name_) : minihost::isRunOutput(path_);
    if (!output && !minihost::isRunInput(path_)) return false;
    if (pending_) pending_->discard();
    pending_.reset();
    mode_ = Mode::Closed;
    logAtOption(output ? msg::m990_29 : msg::m990_44, {path_.string()});
    minihost::markStepIncomplete();
    return true;
}

bool FlatFileStream::appendBytes(std::string_view bytes) {
    if (mode_ != Mode::Writing) {
        // Appending to a file that is not open for writing continues the file: its text and the
        // bytes go to a new file that replaces it whole.
        if (refused()) return false;
        // Read through the output folder's handle when the name is relative to it.
        std::string text;
        if (!(folder_ ? files::readRegularFileAt(folder_->fd(), name_, text) : files::readRegularFileAt(AT_FDCWD, path_, text)))
            return fail();
        text.append(bytes);
        auto file = newFile();
        if (!(file->open() && file->write(text) && file->commit())) return fail(file->error());
        written_ += static_cast<int64_t>(bytes.size());
        return true;
    }
    if (!pending_ || !pending_->write(bytes)) return fail();
    written_ += static_cast<int64_t>(bytes.size());
    return true;
}

int32_t FlatFileStream::open(Cells& cells) {
    auto mode = readChar(cells.positional(0));
    if (!mode) return zor::HOST_BAD_ARGUMENT;
    if (*mode == 'I' || *mode == 'i') return zor::HOST_FILE_ERROR;
    if (*mode != 'O' && *mode != 'o') return zor::HOST_BAD_ARGUMENT;
    if (refused()) return zor::HOST_FILE_ERROR;
    // The text goes to a new file, renamed over the old one when the stream is closed: a write
    // that fails on the way leaves the old file whole.
    std::error_code ec;
    pending_ = newFile();
    const bool folder = folder_ ? files::isFolderAt(folder_->fd(), name_) : std::filesystem::is_directory(path_, ec);
    if (!pending_->open() || folder) {
        fail();
        return zor::HOST_FILE_ERROR;
    }
    written_ = 0;
    mode_ = Mode::Writing;
    return zor::kStatusOk;
}

bool FlatFileStream::onClose() {
    if (!pending_) return true;
    const bool committed = pending_->commit();
    const std::string reason = committed ? std::string() : pending_->error();
    pending_.reset();
    if (!committed) reportFailure(reason);
    return committed;
}

void FlatFileStream::onRelease() {
    // Release closes the file: what was written is put into place (unless a write failed).
    onClose();
    mode_ = Mode::Closed;
}

// ---------------------------------------------------------------- classes

void registerStreamClasses() {
    zor::KxClass* memory = ClassBuilder("qmt", "stream_memory")
                               .method(zor::M_open, &MemoryStream::open)
                               .method(zor::M_write, &StreamObject::write)
                               .method(zor::M_read, &MemoryStream::read)
                               .method(zor::M_appendStream, &MemoryStream::appendStream)
                               .method(zor::M_close, &StreamObject::close)
                               .getAttributes(&StreamObject::getAttributes)
                               .build();
    zor::KxClass* flat = ClassBuilder("qmt", "stream_flatfile")
                             .method(zor::M_open, &FlatFileStream::open)
                             .method(zor::M_write, &StreamObject::write)
                             .method(zor::M_close, &StreamObject::close)
                             .getAttributes(&StreamObject::getAttributes)
                             .build();
    zor::KxClass* strings = ClassBuilder("qmt", "string_manager").build();

    registerClass("qmt", "stream_memory", simpleFactory<MemoryStream>(memory));
    registerClass("qmt", "stream_flatfile", [flat](const CreateRequest& request, zor::KxObject*& created) -> int32_t {
        auto path = readText(request.nameText);
        if (!path || path->empty()) return zor::HOST_BAD_ARGUMENT;
        // Used as given: relative paths are taken from the output folder (through its handle,
        // wherever its path leads by now), nothing expanded.
        std::filesystem::path p(*path);
        auto out = minihost::outputFolder();
        created = makeObject(flat, p.is_relative() && out ? std::make_unique<FlatFileStream>(out, p, std::string(*path))
                                                          : std::make_unique<FlatFileStream>(minihost::outputDirectory() / p, std::string(*path)));
        return zor::kStatusOk;
    });
    registerClass("qmt", "string_manager", simpleFactory<StringManager>(strings));
}

}  // namespace minihost::objects
