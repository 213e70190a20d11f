// How the run writes a file: under a fresh temporary name in the file's own folder, renamed
// over the final name once complete. A failed write leaves no half file (the temporary file is
// removed), the earlier file of that name stays whole until the new one replaces it, and a
// symbolic link at the final name is replaced by the file, never written through. Only nothing,
// a regular file or a link is ever replaced: a folder, device, FIFO or socket at the final name
// is left as it is and the write fails.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace minihost::files {

class PendingFile {
public:
    enum class Way {
        Replace,  // written under a temporary name, renamed over the target when complete
        // For files that grow while the run goes on (the log, renders.jsonl) and are read as
        // they grow: the target's name is removed (a link there as a link, a second name of
        // another file as that name) and a new file is made under it, written in place; a
        // failure, or discard(), removes it.
        Grow,
    };
    explicit PendingFile(std::filesystem::path target, Way way = Way::Replace)
        : target_(std::move(target)), way_(way) {}
    ~PendingFile() { discard(); }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Makes the temporary file (exclusively: never an existing file, never through a link);
    // false when it cannot be made, or when the target is not a file the run may replace
    // (error() says why).
    bool open();
    // Appends bytes to the temporary file; false on a failed write (error()). After a failure
    // every later write fails too.
    bool write(std::string_view bytes);
    // Closes the temporary file and renames it over the target; false when any write, the close
    // or the rename failed (error()), and then the temporary file is removed (a growing file:
    // closes it, removed on failure).
    bool commit();
    // Closes and removes the temporary file (nothing when none is open).
    void discard();

    bool isOpen() const { return fd_ >= 0; }
    bool failed() const { return !error_.empty(); }
    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& temporary() const { return temporary_; }
    const std::string& error() const { return error_; }
    // Records a failure of a writer that wrote the temporary file by its name (a picture).
    void fail(std::string reason);

private:
    std::filesystem::path target_;
    Way way_;
    std::filesystem::path temporary_;  // the target itself when it grows in place
    int fd_ = -1;
    std::string error_;
};

// Writes `content` as the whole of `target`; the reason when it cannot be (nothing then changed).
std::optional<std::string> writeWhole(const std::filesystem::path& target, std::string_view content);

// The final name of a temporary file name made by PendingFile (".<name>.<6 characters>.part");
// nullopt for any other name. Lets a later run recognise what an interrupted run left.
std::optional<std::string> temporaryTarget(std::string_view fileName);

// True when a symbolic link stands at `path` (the link itself, whatever it points to).
bool isLink(const std::filesystem::path& path);

// What stands at `path` when it is not a file the run may replace, remove or read as a file: "a
// folder", "a FIFO", "a character device", "a block device", "a socket" or "not a regular file";
// nullopt for nothing, a regular file or a symbolic link. With `followLinks`, a link stands for
// what it points to (nullopt for a link that points nowhere).
std::optional<std::string> foreignKind(const std::filesystem::path& path, bool followLinks = false);

// Why the run may not put a file of its own at `path` (its kind, see foreignKind); nullopt when
// it may.
std::optional<std::string> replaceProblem(const std::filesystem::path& path);

// Removes `path` when it is a regular file or a symbolic link (the link itself); anything else
// is left as it is.
void removeOwnFile(const std::filesystem::path& path);

// The path with '.', '..' and symbolic links of its existing part resolved, so that two
// spellings of one file compare equal; the path made absolute when that fails.
std::filesystem::path resolvedPath(const std::filesystem::path& path);

// True when `target` (resolved) is one of a run's inputs: one of `inputFiles` (resolved; also
// another name of the same file), or a data set or sidecar (<member>.csv, <member>.json, any
// case) directly in one of `libraryFolders` (resolved).
bool isInputFile(const std::filesystem::path& target, const std::vector<std::filesystem::path>& inputFiles,
                 const std::vector<std::filesystem::path>& libraryFolders);

// The UTF-8 byte-order mark some editors and spreadsheet exports put at the start of a text file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// `text` without the byte-order marks at its start.
std::string_view withoutByteOrderMarks(std::string_view text);

// The text of an errno value, for messages.
std::string reasonText(int error);

}  // namespace minihost::files
