// A CSV record reader over a file read in chunks: fields separated by commas, records by LF or
// CRLF, fields in double quotes may hold commas, line breaks and doubled quotes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace minihost::data {

// Bounds of what one record may hold (0: no bound): the bytes of one value, the count of values
// and the bytes of the whole record. They are looked at while a record is longer than what was
// read of it at once (some megabytes), so a record far beyond them (a file without line breaks)
// is refused after that much rather than read whole; a record within that size is returned as
// it is, for its reader to check.
struct CsvLimits {
    size_t valueBytes = 0;
    size_t values = 0;
    size_t recordBytes = 0;
};

// What tells one state of a file from another: the file (device and inode), its size and the
// time it was last written. Two equal identities are one file with the same contents, as far as
// the system tells.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};
// What differs between the identity a file was read with and the one it has now, in words
// ("it was replaced by another file", "its size changed from 10 to 12 bytes", ...).
std::string identityChange(const FileIdentity& read, const FileIdentity& now);

class CsvReader {
public:
    explicit CsvReader(const std::filesystem::path& path, size_t chunkBytes = size_t{4} << 20);
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    bool ok() const { return file_ != nullptr; }
    // The open file: its descriptor (for reads at offsets, which leave the reader's place alone)
    // and its identity now (nullopt when it cannot be asked).
    int descriptor() const;
    std::optional<FileIdentity> identity() const;
    // The next record's fields (valid until the next call) and the line it starts on (1-based);
    // false at the end of the file.
    bool next(std::vector<std::string_view>& fields, int64_t& line);
    // The last record ended inside a quoted field (at the end of the file).
    bool unterminatedQuote() const { return unterminated_; }
    bool readError() const { return readError_; }
    // Records the whole file probably holds, from the bytes per record read so far.
    size_t estimateRecords() const;
    // Where the record returned last starts in the file.
    uint64_t recordStart() const { return recordStart_; }
    void setLimits(const CsvLimits& limits) { limits_ = limits; }
    // What the record returned last, without fields, goes beyond (reading ends there): a value
    // (overlongValue() tells which, from 0), the count of values or the record's bytes.
    enum class Overlong { None, Value, Values, Record };
    Overlong overlong() const { return overlong_; }
    size_t overlongValue() const { return overlongValue_; }
    // Bytes that are not UTF-8 (a file saved as Windows-1252 or Latin-1): the first record met
    // that holds some, its line and the value holding them (up to 120 bytes). With
    // `repairEncoding`, each such value is returned with those bytes read as Windows-1252.
    bool invalidUtf8() const { return invalidLine_ > 0; }
    int64_t invalidLine() const { return invalidLine_; }
    const std::string& invalidValue() const { return invalidValue_; }
    void setRepairEncoding(bool repair) { repair_ = repair; }
    // Ends the reading: next() returns false from now on.
    void skipToEnd() {
        begin_ = end_ = 0;
        eof_ = true;
    }

private:
    bool fill();  // moves the unread bytes to the front and reads more; false at the end
    bool splitQuoted(size_t& pos, std::vector<std::string_view>& fields);
    void skipByteOrderMarks();  // at the start of the file
    // Whether the part of a record in the buffer goes beyond the limits (sets overlong_).
    bool beyondLimits();
    // Checks the fields of the record just read for bytes that are not UTF-8 (once the file
    // has shown a byte above 0x7F), repairing them when asked.
    void checkEncoding(std::vector<std::string_view>& fields, int64_t line);

    std::FILE* file_ = nullptr;
    uint64_t fileBytes_ = 0;
    uint64_t consumedBytes_ = 0;  // bytes of records returned
    uint64_t recordStart_ = 0;    // where the record returned last starts
    uint64_t records_ = 0;
    std::unique_ptr<char[]> buf_;
    size_t bufSize_ = 0;
    size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
    bool unterminated_ = false;
    bool readError_ = false;
    int64_t line_ = 1;  // line of the next record
    std::string unquoted_;  // quoted fields with their quotes removed, for the current record
    CsvLimits limits_;
    Overlong overlong_ = Overlong::None;
    size_t overlongValue_ = 0;
    bool highBytes_ = false;  // a byte above 0x7F was read
    bool repair_ = false;
    int64_t invalidLine_ = 0;
    std::string invalidValue_;
    std::vector<std::string> repaired_;  // the values of the current record read as Windows-1252
};

}  // namespace minihost::data
