/*
 * Streams a CSV file through one growable buffer and hands out its records as string_view fields.
 * next() splits a line without quotes at its commas and passes the others to splitQuoted(). When a
 * record is incomplete, fill() slides the unread bytes to the front, reads more behind them, and
 * the record is split again from its start. Fields point into the buffer, unquoted_ or repaired_,
 * so they are good only until the following call of next(). consumedBytes_ and line_ track the
 * position in the file.
 */
#include "minihost/data/csv_reader.h"

#include <cstring>
#include <string_view>

#include <sys/stat.h>

#include "minihost/data/text_encoding.h"
#include "minihost/supervisor/files.h"

namespace minihost::data {

// The buffer is not cleared: only the bytes read into it are ever looked at.
CsvReader::CsvReader(const std::filesystem::path& path, size_t chunkBytes)
    : buf_(std::make_unique_for_overwrite<char[]>(chunkBytes)), bufSize_(chunkBytes) {
    file_ = std::fopen(path.c_str(), "rb");
    // After a failed open file_ stays null, so descriptor() gives -1 and identity() gives nullopt.
    if (file_ == nullptr) return;
    const std::optional<FileIdentity> opened = identity();
    fileBytes_ = opened ? opened->size : 0;
    // The class does its own buffering, so stdio's would only add a copy; setvbuf must come before
    // the first read.
    std::setvbuf(file_, nullptr, _IONBF, 0);
}

CsvReader::~CsvReader() {
    if (file_ != nullptr) std::fclose(file_);
}

int CsvReader::descriptor() const { return file_ != nullptr ? ::fileno(file_) : -1; }

// Asks the open descriptor, not the path, so the answer is about the file being read even if
// another has since taken its name.
std::optional<FileIdentity> CsvReader::identity() const {
    struct stat st {};
    if (file_ == nullptr || ::fstat(::fileno(file_), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                        static_cast<uint64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                        static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

std::string identityChange(const FileIdentity& read, const FileIdentity& now) {
    // Device and inode are compared first, because a size or time difference means a change to the
    // same file only if both match.
    if (read.device != now.device || read.inode != now.inode) {
        std::string text = "it was replaced by another file";
        if (read.size != now.size)
            text += " (" + std::to_string(now.size) + " bytes where " + std::to_string(read.size) + " were read)";
        return text;
    }
    if (read.size != now.size)
        return "its size changed from " + std::to_string(read.size) + " to " + std::to_string(now.size) + " bytes";
    if (read == now) return "it is the file that was read";
    return "it was written to after it was read (its size is the same, its time of change is not)";
}

// Scales the average record size so far to the whole file, with 2% and 16 records to spare: 10
// records in 1000 bytes of a 100000-byte file give 1000 * 1.02 + 16 = 1036. Returns 0 while there
// is nothing to average.
size_t CsvReader::estimateRecords() const {
    if (records_ == 0 || consumedBytes_ == 0) return 0;
    double perRecord = static_cast<double>(consumedBytes_) / static_cast<double>(records_);
    return static_cast<size_t>(static_cast<double>(fileBytes_) / perRecord * 1.02) + 16;
}

// Returns true only if bytes were added. The unread bytes may move or the buffer may be replaced,
// so pointers into buf_ must be taken again after a call.
bool CsvReader::fill() {
    if (eof_) return false;
    if (begin_ > 0) {
        std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == bufSize_) {  // one record longer than the buffer
        // The limits are checked before the buffer doubles, which keeps an oversized record from
        // growing it further. Dropping the bytes and setting eof_ ends all reading.
        if (beyondLimits()) {
            begin_ = end_ = 0;
            eof_ = true;
            return false;
        }
        auto grown = std::make_unique_for_overwrite<char[]>(bufSize_ * 2);
        std::memcpy(grown.get(), buf_.get(), end_);
        buf_ = std::move(grown);
        bufSize_ *= 2;
    }
    size_t n = std::fread(buf_.get() + end_, 1, bufSize_ - end_, file_);
    if (n == 0) {
        // A read error ends the input just as the end of the file does; only readError_ tells them
        // apart.
        if (std::ferror(file_)) readError_ = true;
        eof_ = true;
        return false;
    }
    // Once set, highBytes_ stays set and later chunks are not scanned. Leading marks are left out
    // of the scan, as they would otherwise turn on the encoding check for a plain ASCII file.
    if (!highBytes_) {
        // A byte-order mark at the start is no text of the file.
        size_t from = 0;
        constexpr std::string_view kMark = files::kByteOrderMark;
        const bool first = consumedBytes_ == 0 && end_ == 0;
        while (first && n - from >= kMark.size() && std::string_view(buf_.get() + from, kMark.size()) == kMark)
            from += kMark.size();
        highBytes_ = hasHighBytes(buf_.get() + end_ + from, n - from);
    }
    end_ += n;
    return true;
}

// Judges the incomplete record in the buffer and notes in overlong_ which bound it breaks. A limit
// of 0 is no limit, and a record exactly at a limit passes.
bool CsvReader::beyondLimits() {
    const char* b = buf_.get();
    if (limits_.recordBytes > 0 && end_ - begin_ > limits_.recordBytes) {
        overlong_ = Overlong::Record;
        return true;
    }
    if (std::memchr(b + begin_, '"', end_ - begin_) == nullptr) {
        // No quotes: the values lie between commas.
        size_t values = 1;
        for (const char* p = b + begin_;;) {
            const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(b + end_ - p)));
            const size_t bytes = static_cast<size_t>((comma ? comma : b + end_) - p);
            // The last value may still be incomplete, but it can only get longer, so exceeding the
            // limit here is final.
            if (limits_.valueBytes > 0 && bytes > limits_.valueBytes) {
                overlong_ = Overlong::Value;
                overlongValue_ = values - 1;
                return true;
            }
            if (!comma) break;
            if (limits_.values > 0 && ++values > limits_.values) {
                overlong_ = Overlong::Values;
                return true;
            }
            p = comma + 1;
        }
        return false;
    }
    // The values so far, as splitQuoted reads them: a value that begins with a quote is quoted
    // up to its closing quote (a doubled quote stands for one).
    size_t values = 1, bytes = 0;
    bool start = true, quoted = false;
    for (size_t i = begin_; i < end_; ++i) {
        const char c = b[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < end_ && b[i + 1] == '"') ++i, ++bytes;
                else quoted = false;
            } else {
                ++bytes;
            }
        } else if (c == ',') {
            ++values, bytes = 0, start = true;
            continue;
        } else if (c == '"' && start) {
            quoted = true;
        } else if (c != '\r') {
            ++bytes;
        }
        start = false;
        if (limits_.values > 0 && values > limits_.values) {
            overlong_ = Overlong::Values;
            return true;
        }
        if (limits_.valueBytes > 0 && bytes > limits_.valueBytes) {
            overlong_ = Overlong::Value;
            // Counted from zero: with a limit of 4 bytes, "a","bbbbbb" stops at the fifth b with
            // values at 2, giving 1.
            overlongValue_ = values - 1;
            return true;
        }
    }
    // A comma skips the checks inside the loop, so one that is the last byte in the buffer is
    // counted against the limit here.
    if (limits_.values > 0 && values > limits_.values) {
        overlong_ = Overlong::Values;
        return true;
    }
    return false;
}

// Returns false when there are no more records. True with empty fields marks a record that could
// not be read, either beyond a limit or ending inside quotes; a blank line instead gives one empty
// field.
bool CsvReader::next(std::vector<std::string_view>& fields, int64_t& line) {
    fields.clear();
    unquoted_.clear();
    if (overlong_ != Overlong::None) return false;
    if (records_ == 0 && consumedBytes_ == 0) skipByteOrderMarks();
    for (;;) {
        if (overlong_ != Overlong::None) {  // the record is not read: reading ends with it
            line = line_;
            return true;
        }
        if (begin_ == end_ && !fill()) return overlong_ != Overlong::None ? (line = line_, true) : false;
        const char* base = buf_.get();
        const char* start = base + begin_;
        const char* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        const char* stop = nl ? nl : base + end_;
        if (nl == nullptr && !eof_) {
            if (fill() || overlong_ != Overlong::None) continue;  // the record is not complete yet
            // The file ended without a final line break. fill() may have moved the bytes, so the
            // pointers are set again and the rest is taken as the last record.
            base = buf_.get();
            start = base + begin_;
            stop = base + end_;
        }
        if (limits_.recordBytes > 0 && static_cast<size_t>(stop - start) > limits_.recordBytes) {
            overlong_ = Overlong::Record;  // a whole record within the buffer, but beyond the bound
            continue;
        }
        // Searching up to the first line break is enough: without a quote before it, the record
        // cannot run past it.
        if (std::memchr(start, '"', static_cast<size_t>(stop - start)) == nullptr) {
            // No quotes: split the line at commas.
            const char* lineEnd = stop;
            if (lineEnd > start && lineEnd[-1] == '\r') --lineEnd;
            const char* p = start;
            for (;;) {
                const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(lineEnd - p)));
                if (comma == nullptr) {
                    fields.emplace_back(p, static_cast<size_t>(lineEnd - p));
                    break;
                }
                fields.emplace_back(p, static_cast<size_t>(comma - p));
                p = comma + 1;
            }
            // The line break counts as consumed though it is in no field: a,b with CR LF takes 4 +
            // 1 = 5 bytes.
            size_t consumed = static_cast<size_t>(stop - start) + (nl ? 1 : 0);
            recordStart_ = consumedBytes_;
            begin_ += consumed;
            consumedBytes_ += consumed;
            ++records_;
            line = line_++;
            if (highBytes_) checkEncoding(fields, line);
            return true;
        }
        size_t pos = begin_;
        // Works on a copy of begin_, so a failed attempt leaves the record's start in place for
        // the next one.
        if (!splitQuoted(pos, fields)) {
            fields.clear();
            unquoted_.clear();
            if (unterminated_) {
                // The file ends inside a quoted field.
                line = line_;
                begin_ = end_;
                return true;
            }
            // The result can be ignored: added bytes, eof_ or overlong_ each change what the next
            // pass does.
            fill();  // more bytes, or the end of the file is now known
            continue;
        }
        line = line_;
        for (size_t i = begin_; i < pos; ++i)
            if (buf_[i] == '\n') ++line_;
        if (buf_[pos - 1] != '\n') ++line_;
        recordStart_ = consumedBytes_;
        consumedBytes_ += pos - begin_;
        ++records_;
        begin_ = pos;
        if (highBytes_) checkEncoding(fields, line);
        return true;
    }
}

void CsvReader::checkEncoding(std::vector<std::string_view>& fields, int64_t line) {
    repaired_.clear();
    // Growth would move the strings, and short ones keep their text inside the string object. One
    // slot per field is the most that can be needed.
    repaired_.reserve(fields.size());  // the views below stay valid
    for (std::string_view& f : fields) {
        if (firstInvalidUtf8(f) == std::string_view::npos) continue;
        // Only the first invalid value is kept, cut to 120 bytes; it is recorded whether or not
        // repair_ is on.
        if (invalidLine_ == 0) {
            invalidLine_ = line;
            invalidValue_ = std::string(f.substr(0, 120));
        }
        if (!repair_) continue;
        repaired_.push_back(repairedAsWindows1252(f));
        f = repaired_.back();
    }
}

// A byte-order mark (spreadsheet exports write one) is not part of the first variable's name;
// the bytes it takes still count as the file's, so that offsets stay those of the file.
void CsvReader::skipByteOrderMarks() {
    constexpr std::string_view kMark = files::kByteOrderMark;
    for (;;) {
        // Reads on until a whole mark could be present, so the comparison below stays within the
        // bytes read. A shorter file is left as it is.
        while (end_ - begin_ < kMark.size() && fill()) {
        }
        if (end_ - begin_ < kMark.size() || std::string_view(buf_.get() + begin_, kMark.size()) != kMark) return;
        begin_ += kMark.size();
        consumedBytes_ += kMark.size();
    }
}

// Splits one record that holds quotes, from pos; false when the buffer ends before the record
// does (and the file has more). On success pos is past the record's line break.
bool CsvReader::splitQuoted(size_t& pos, std::vector<std::string_view>& fields) {
    // Quoted fields are unquoted into unquoted_; reserve so views into it stay valid.
    unquoted_.reserve(end_ - pos);
    // Offsets into unquoted_ when quoted, otherwise into the buffer. They become views only once
    // the record is complete, so a failed attempt adds no fields.
    struct Piece {
        bool quoted;
        size_t offset, length;
    };
    std::vector<Piece> pieces;
    const char* b = buf_.get();
    size_t i = pos;
    for (;;) {
        // A quote opens a quoted value only as its first byte; in ab"c it is ordinary text.
        if (i < end_ && b[i] == '"') {
            size_t offset = unquoted_.size();
            ++i;
            for (;;) {
                if (i >= end_) return eof_ ? (unterminated_ = true, false) : false;
                if (b[i] == '"') {
                    // A quote at the end of the buffer may be the closing one or the first half of
                    // a doubled one; the next byte decides.
                    if (i + 1 >= end_ && !eof_) return false;
                    if (i + 1 < end_ && b[i + 1] == '"') {
                        unquoted_.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                unquoted_.push_back(b[i++]);
            }
            // Text after the closing quote up to the separator belongs to the value.
            while (i < end_ && b[i] != ',' && b[i] != '\n' && !(b[i] == '\r' && i + 1 < end_ && b[i + 1] == '\n'))
                unquoted_.push_back(b[i++]);
            // The length includes text after the closing quote, so "ab"cd becomes abcd with length
            // 4.
            pieces.push_back({true, offset, unquoted_.size() - offset});
        } else {
            size_t s = i;
            while (i < end_ && b[i] != ',' && b[i] != '\n') ++i;
            size_t e = i;
            if (i < end_ && b[i] == '\n' && e > s && b[e - 1] == '\r') --e;
            if (i == end_ && e > s && b[e - 1] == '\r') --e;
            pieces.push_back({false, s, e - s});
        }
        if (i >= end_) {
            if (!eof_) return false;
            break;
        }
        if (b[i] == '\r') ++i;
        if (i < end_ && b[i] == ',') {
            // Going round again after a comma gives a trailing comma its empty last value.
            ++i;
            continue;
        }
        if (i < end_ && b[i] == '\n') {
            ++i;
            break;
        }
        if (i >= end_) {
            if (!eof_) return false;
            break;
        }
    }
    for (const auto& p : pieces)
        fields.emplace_back(p.quoted ? unquoted_.data() + p.offset : b + p.offset, p.length);
    pos = i;
    return true;
}

}  // namespace minihost::data
