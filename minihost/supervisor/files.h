// How the run writes a file: under a fresh temporary name in the file's own folder, renamed
// over the final name once complete. A failed write leaves no half file (the temporary file is
// removed), the earlier file of that name stays whole until the new one replaces it, and a
// symbolic link at the final name is replaced by the file, never written through. Only nothing,
// a regular file or a link is ever replaced: a folder, device, FIFO or socket at the final name
// is left as it is and the write fails.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace minihost::files {

// A folder opened once. The files the run makes in it are reached through this handle (openat,
// mkdirat, renameat, unlinkat), never again through its path: a rename, or a symbolic link put
// in the place of the folder or of a folder above it while the run goes on, cannot send them
// anywhere else. The path only names the files in messages.
class Folder {
public:
    // The folder at `path` (a symbolic link there is followed: the user named it); nullptr when
    // it is not a folder that can be opened, and `error` says why.
    static std::shared_ptr<const Folder> open(const std::filesystem::path& path, std::string& error);
    // The folder `name` directly in this one, made when missing. A symbolic link standing there
    // is removed (the link, never its target; `linkRemoved` is then set) and a folder made in
    // its place; nothing else is followed. nullptr when it cannot be had (`error` says why).
    std::shared_ptr<const Folder> child(const std::string& name, bool& linkRemoved, std::string& error) const;
    // The folder `name` directly in this one when it is one (a link there is not followed);
    // nullptr otherwise.
    std::shared_ptr<const Folder> existingChild(const std::string& name) const;
    // The names of the entries in the folder ('.' and '..' left out); nullopt when it cannot be
    // listed.
    std::optional<std::vector<std::string>> entryNames() const;
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }

    // Takes the lock on the folder that one run holds while it writes there; the kernel frees
    // it when the handle is closed or the process ends, however it ends. Busy when another
    // holder has it (nothing waits); Failed when the folder cannot be locked (`error`).
    enum class Lock { Taken, Busy, Failed };
    Lock lock(std::string& error) const;

private:
    Folder(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::filesystem::path path_;
    mutable int lockFd_ = -1;  // the lock file, where the file system locks no folder
};

// A file's identity (device and inode), the same for every name and link that leads to it.
struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
    friend auto operator<=>(const FileId&, const FileId&) = default;
};
// The identity of what `path` leads to (links followed); nullopt when nothing is there.
std::optional<FileId> fileId(const std::filesystem::path& path);
// The identity of entry `name` of the folder open at `dirFd`, a link there not followed.
std::optional<FileId> fileIdAt(int dirFd, const std::filesystem::path& name);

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
        : target_(std::move(target)), name_(target_), way_(way) {}
    // The file `name` (relative) of `folder`, reached through the folder's handle; target()
    // names it by the folder's path.
    PendingFile(std::shared_ptr<const Folder> folder, const std::filesystem::path& name, Way way = Way::Replace)
        : target_(folder->path() / name), name_(name), folder_(std::move(folder)), way_(way) {}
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
    // The temporary file's descriptor while it is open (a writer that writes it itself).
    int fd() const { return fd_; }
    bool failed() const { return !error_.empty(); }
    const std::filesystem::path& target() const { return target_; }
    const std::string& error() const { return error_; }
    // Records a failure of a writer that wrote the temporary file by its name (a picture).
    void fail(std::string reason);

private:
    int dirFd() const;
    std::filesystem::path target_;     // as named in messages
    std::filesystem::path name_;       // relative to the folder, else the target itself
    std::shared_ptr<const Folder> folder_;
    Way way_;
    std::filesystem::path temporary_;  // like name_; the target itself when it grows in place
    int fd_ = -1;
    std::string error_;
};

// Writes `content` as the whole of `target`; the reason when it cannot be (nothing then changed).
std::optional<std::string> writeWhole(const std::filesystem::path& target, std::string_view content);
// The same for the file `name` of `folder`.
std::optional<std::string> writeWhole(std::shared_ptr<const Folder> folder, const std::filesystem::path& name,
                                      std::string_view content);

// The final name of a temporary file name made by PendingFile (".<name>.<6 characters>.part");
// nullopt for any other name. Lets a later run recognise what an interrupted run left.
std::optional<std::string> temporaryTarget(std::string_view fileName);

// Appends to `text` the bytes of the regular file `name` of the folder open at `dirFd`
// (AT_FDCWD: the current folder; a link there is followed). Nothing is appended when nothing
// stands there, or something other than a regular file; false when the name cannot be looked
// up (a loop of links, a name too long) or the file cannot be read whole.
bool readRegularFileAt(int dirFd, const std::filesystem::path& name, std::string& text);

// True when `name`, reached from the folder open at `dirFd` (a link followed), is a folder.
bool isFolderAt(int dirFd, const std::filesystem::path& name);

// True when the file `name`, reached from the folder open at `dirFd` (AT_FDCWD: the current
// folder), is one of the entries `entries` of `folder`, another name of one (a link, a hard
// link), or lies inside one that is a folder. Named from `folder` itself, a first element that
// is one of the entries counts whether or not it exists yet; the temporary name of an entry
// (see temporaryTarget) stands for the entry. Identities are compared, never resolved paths:
// the folder may have been renamed, or a link put in its place, since it was opened.
bool isEntryOfAt(const Folder& folder, const std::vector<std::string>& entries, int dirFd,
                 const std::filesystem::path& name);

// True when a symbolic link stands at `path` (the link itself, whatever it points to).
bool isLink(const std::filesystem::path& path);
// The same for entry `name` of the folder open at `dirFd`.
bool isLinkAt(int dirFd, const std::filesystem::path& name);
// True for the name of a data set or sidecar: <member>.csv or <member>.json, in any case.
bool isMemberName(const std::string& name);

// What stands at `path` when it is not a file the run may replace, remove or read as a file: "a
// folder", "a FIFO", "a character device", "a block device", "a socket" or "not a regular file";
// nullopt for nothing, a regular file or a symbolic link. With `followLinks`, a link stands for
// what it points to (nullopt for a link that points nowhere).
std::optional<std::string> foreignKind(const std::filesystem::path& path, bool followLinks = false);
// The same for entry `name` of the folder open at `dirFd` (AT_FDCWD: the current folder).
std::optional<std::string> foreignKindAt(int dirFd, const std::filesystem::path& name, bool followLinks = false);

// Why the run may not put a file of its own at `path` (its kind, see foreignKind); nullopt when
// it may.
std::optional<std::string> replaceProblem(const std::filesystem::path& path);
std::optional<std::string> replaceProblemAt(int dirFd, const std::filesystem::path& name);

// Removes `name` in the folder `dirFd` when it is a regular file or a symbolic link (the link
// itself); anything else is left as it is.
void removeOwnFileAt(int dirFd, const std::filesystem::path& name);

// The path with '.', '..' and symbolic links of its existing part resolved, so that two
// spellings of one file compare equal; the path made absolute when that fails.
std::filesystem::path resolvedPath(const std::filesystem::path& path);

// True when `target` (resolved) is one of a run's inputs: one of `inputFiles` (resolved; also
// another name of the same file), or a data set or sidecar (<member>.csv, <member>.json, any
// case) directly in one of `libraryFolders` (resolved).
bool isInputFile(const std::filesystem::path& target, const std::vector<std::filesystem::path>& inputFiles,
                 const std::vector<std::filesystem::path>& libraryFolders);

// The files a run reads, by identity (so that every name and link leading to one counts): the
// program, and every data set and sidecar (<member>.csv, <member>.json, any case) directly in
// one of its library folders; and the library folders themselves.
struct InputFiles {
    std::optional<FileId> program;
    std::set<FileId> members;
    std::set<FileId> folders;

    static InputFiles of(const std::optional<std::filesystem::path>& program,
                         const std::vector<std::filesystem::path>& libraryFolders);
    bool empty() const { return !program && members.empty() && folders.empty(); }
    // What `id` is among the inputs: "the program being run", "a data set or sidecar the run
    // reads", or nullopt when it is none of them.
    std::optional<std::string> whatIs(const FileId& id) const;
};

// The UTF-8 byte-order mark some editors and spreadsheet exports put at the start of a text file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// `text` without the byte-order marks at its start.
std::string_view withoutByteOrderMarks(std::string_view text);

// The text of an errno value, for messages.
std::string reasonText(int error);
// The same for a file of the folder open at `dirFd` (AT_FDCWD: the current folder): a name too
// long also gives the limits the folder's file system sets.
std::string reasonTextAt(int error, int dirFd);

}  // namespace minihost::files
