/*
 * Puts a file's new content in place with one rename by default, and answers what stands at a name
 * and whether it is one of a run's inputs or entries. A Folder holds an open descriptor that a
 * PendingFile resolves its names against; without a folder they start from the current one. A
 * PendingFile goes through open, then writes, then commit: the first error sticks, and an object
 * that goes without a commit removes its file. The queries compare device and inode pairs, path
 * spellings or both. The pattern of temporary names ties PendingFile::open to temporaryTarget, so
 * the two must change together.
 */
#include "minihost/supervisor/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>

namespace minihost::files {
namespace {

// These three constants define the temporary name for both sides: open() builds it from them and
// temporaryTarget() parses it with them. Changing one leaves files from earlier runs unrecognised.
constexpr std::string_view kPartSuffix = ".part";
constexpr size_t kTagLength = 6;
constexpr char kTagChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";

std::string randomTag() {
    // Seeded once per thread, so threads share no engine state and need no lock.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    // Both bounds are inclusive. The array holds 36 characters and a terminating null, so sizeof
    // is 37 and the last index picked is 35, the '9'; the null is never picked.
    std::uniform_int_distribution<size_t> pick(0, sizeof kTagChars - 2);
    std::string tag(kTagLength, 'a');
    for (char& c : tag) c = kTagChars[pick(engine)];
    return tag;
}

// The kind of what `st` describes, when it is not a file the run may replace (see foreignKind).
std::optional<std::string> kindOf(const struct stat& st) {
    // A link passes like a regular file because rename and unlink act on the link itself, not on
    // what it points to.
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return std::nullopt;
    if (S_ISDIR(st.st_mode)) return std::string("a folder");
    if (S_ISFIFO(st.st_mode)) return std::string("a FIFO");
    if (S_ISCHR(st.st_mode)) return std::string("a character device");
    if (S_ISBLK(st.st_mode)) return std::string("a block device");
    if (S_ISSOCK(st.st_mode)) return std::string("a socket");
    return std::string("not a regular file");
}

FileId idOf(const struct stat& st) { return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}; }

}  // namespace

bool isMemberName(const std::string& name) {
    const auto dot = name.rfind('.');
    // A name with no dot, or with its only dot in front, has no member part: ".csv" is refused,
    // while "a.b.CSV" gives ".csv" below and is accepted.
    if (dot == std::string::npos || dot == 0) return false;
    std::string extension = name.substr(dot);
    // tolower is undefined for negative values other than EOF, which a plain char can hold for
    // bytes above 127, hence the cast to unsigned char first.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".csv" || extension == ".json";
}

// ---- folders ------------------------------------------------------------------------------------

std::shared_ptr<const Folder> Folder::open(const std::filesystem::path& path, std::string& error) {
    // O_DIRECTORY makes the open itself fail for anything but a folder, so no separate check can
    // go stale. O_CLOEXEC keeps the descriptor out of programs started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = reasonTextAt(errno, AT_FDCWD);
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it; the Folder owns fd from here and
    // closes it in its destructor.
    return std::shared_ptr<const Folder>(new Folder(fd, path));
}

std::shared_ptr<const Folder> Folder::child(const std::string& name, bool& linkRemoved, std::string& error) const {
    linkRemoved = false;
    struct stat st {};
    // A failed lookup is not reported here: a missing name is the normal case, and mkdirat or
    // openat below meets and reports other trouble.
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        // A link where the folder goes is the user's: the link goes, the folder is made.
        if (::unlinkat(fd_, name.c_str(), 0) != 0) {
            error = reasonTextAt(errno, fd_);
            return nullptr;
        }
        linkRemoved = true;
    }
    // EEXIST only says that something has the name. Whether it is a folder is left to the openat
    // that follows, which also covers another process making it first.
    if (::mkdirat(fd_, name.c_str(), 0777) != 0 && errno != EEXIST) {
        error = reasonTextAt(errno, fd_);
        return nullptr;
    }
    // O_NOFOLLOW: a link put there since is not followed (ELOOP or ENOTDIR).
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ENOTDIR || errno == ELOOP ? std::string("it is not a folder") : reasonTextAt(errno, fd_);
        return nullptr;
    }
    return std::shared_ptr<const Folder>(new Folder(fd, path_ / name));
}

// Unlike child(), this neither makes a folder nor removes a link; every failure gives nullptr
// without a reason.
std::shared_ptr<const Folder> Folder::existingChild(const std::string& name) const {
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::shared_ptr<const Folder>(new Folder(fd, path_ / name));
}

std::optional<std::vector<std::string>> Folder::entryNames() const {
    // Opening "." gives a read position separate from fd_, where dup would share one and a second
    // listing would start at the end of the first.
    const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // a listing of its own
    if (fd < 0) return std::nullopt;
    // On success the stream owns fd and closedir closes it; on failure fd is still ours, hence the
    // close by hand.
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        // The lock file that lock() may make is an ordinary entry and appears in this list too.
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

Folder::~Folder() {
    // Closing these descriptors is also what gives up the lock taken by lock(), so the lock lasts
    // as long as the last shared_ptr to this Folder.
    if (lockFd_ >= 0) ::close(lockFd_);
    if (fd_ >= 0) ::close(fd_);
}

Folder::Lock Folder::lock(std::string& error) const {
    // flock belongs to the open descriptor, not to the process: a second Folder opened on the same
    // path gets Busy even within one process, while asking again through this one gives Taken.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return Lock::Taken;
    if (errno == EWOULDBLOCK) return Lock::Busy;
    // A file system that locks no folder (some network ones need a file open for writing): a
    // lock file in the folder stands for it.
    if (lockFd_ < 0) {
        // The descriptor stays in lockFd_ even after Busy or Failed, so a later call tries the
        // same file again without reopening it. O_NOFOLLOW refuses a link under this name.
        lockFd_ = ::openat(fd_, ".minihost.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (lockFd_ < 0) {
            error = reasonTextAt(errno, fd_);
            return Lock::Failed;
        }
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return Lock::Taken;
    if (errno == EWOULDBLOCK) return Lock::Busy;
    error = reasonTextAt(errno, fd_);
    return Lock::Failed;
}

namespace {

// A descriptor closed when it goes.
struct OwnedFd {
    // May be -1 from a failed open, so callers build it straight from openat and test fd
    // afterwards. isEntryOfAt also swaps the value while walking upwards.
    int fd = -1;
    explicit OwnedFd(int from) : fd(from) {}
    ~OwnedFd() {
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same descriptor number twice, the second time perhaps one that has
    // been reused.
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
};

std::optional<FileId> idOfOpen(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return idOf(st);
}

}  // namespace

bool isFolderAt(int dirFd, const std::filesystem::path& name) {
    struct stat st {};
    return ::fstatat(dirFd, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool readRegularFileAt(int dirFd, const std::filesystem::path& name, std::string& text) {
    struct stat st {};
    // Absent (no such entry, or a folder of its path is a file): nothing to read. Any other
    // failure (a loop of links, a name too long, a folder that cannot be searched) cannot be read.
    if (::fstatat(dirFd, name.c_str(), &st, 0) != 0) return errno == ENOENT || errno == ENOTDIR;
    // Something that is not a regular file counts as nothing to read, so the result is true with
    // text unchanged.
    if (!S_ISREG(st.st_mode)) return true;
    // Not blocking: should something else have taken the name since, opening it never waits.
    OwnedFd in(::openat(dirFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.fd < 0) return false;
    // The name may have changed hands between the lookup and the open, so the type is checked
    // again on the descriptor, which cannot change.
    if (::fstat(in.fd, &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) return true;
    char buffer[1 << 16];
    for (;;) {
        // A read may return fewer bytes than asked, so only 0 means the end. After a failure, text
        // may already hold the blocks read before it.
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

bool isEntryOfAt(const Folder& folder, const std::vector<std::string>& entries, int dirFd,
                 const std::filesystem::path& name) {
    if (entries.empty()) return false;
    // Taken by value so that a temporary name can be swapped for its final one:
    // ".a.csv.k3x9qz.part" is looked up as "a.csv".
    const auto isEntry = [&entries](std::string entry) {
        if (auto target = temporaryTarget(entry)) entry = *target;
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    };
    // Named from the folder: its first element, '.' and '..' taken by their spelling.
    if (dirFd == folder.fd()) {
        // The normal form works on spelling alone, so it also answers for files that do not exist
        // yet: "./x/../a.csv" becomes "a.csv". A name that starts with ".." leaves the folder and
        // is left to the identity checks below.
        const std::filesystem::path normal = name.lexically_normal();
        if (!normal.empty() && *normal.begin() != "..") {
            const bool alone = std::next(normal.begin()) == normal.end();
            const std::string first = normal.begin()->string();
            // Only a name of one element can be a temporary file of an entry. In a longer one the
            // first element is a folder and is compared as spelled: "plots/p.png" matches the
            // entry "plots".
            if (alone ? isEntry(first) : std::find(entries.begin(), entries.end(), first) != entries.end()) return true;
        }
    }
    // The folder the name lands in, reached the way a write would reach it.
    std::filesystem::path parent = name.parent_path();
    std::string leaf = name.filename().string();
    // With a trailing slash, "." or ".." there is no file name to split off, so the whole name is
    // the landing folder and only the walk upwards decides.
    if (leaf.empty() || leaf == "." || leaf == "..") {
        parent = name;
        leaf.clear();
    }
    // A name without a parent lands in dirFd itself, spelled "." because openat does not accept an
    // empty path. If the landing folder cannot be opened, the answer is false.
    OwnedFd at(::openat(dirFd, parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (at.fd < 0) return false;
    std::set<FileId> ids, folderIds;  // what the entries are, links followed
    for (const auto& entry : entries) {
        struct stat st {};
        // An entry that does not exist yet has no identity; it can be matched by its spelling
        // only.
        if (::fstatat(folder.fd(), entry.c_str(), &st, 0) != 0) continue;
        ids.insert(idOf(st));
        if (S_ISDIR(st.st_mode)) folderIds.insert(idOf(st));
    }
    if (!leaf.empty()) {
        // The name may reach the folder by another route, such as an absolute path, so the folders
        // are compared by identity and then the leaf by spelling.
        if (idOfOpen(at.fd) == idOfOpen(folder.fd()) && isEntry(leaf)) return true;
        struct stat st {};
        // Catches a hard link or a symbolic link that leads to an entry under some other name.
        if (::fstatat(at.fd, leaf.c_str(), &st, 0) == 0 && ids.count(idOf(st))) return true;
    }
    // Inside an entry that is a folder: it is one of the folders above the landing folder.
    OwnedFd current(::dup(at.fd));
    // Climbs through "..", checking the landing folder first. For "plots/a/p.png" the ids seen are
    // those of a, then plots, which matches the entry. The depth limit bounds the climb should the
    // tree change meanwhile.
    for (int depth = 0; depth < 4096 && current.fd >= 0; ++depth) {
        const auto id = idOfOpen(current.fd);
        if (!id) break;
        if (folderIds.count(*id)) return true;
        const int up = ::openat(current.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (up < 0) break;
        ::close(current.fd);
        // The old descriptor was closed just before, so current owns exactly one at each step and
        // its destructor closes the last.
        current.fd = up;
        if (idOfOpen(up) == id) break;  // the root is its own parent
    }
    return false;
}

std::optional<FileId> fileId(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return idOf(st);
}

std::optional<FileId> fileIdAt(int dirFd, const std::filesystem::path& name) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return idOf(st);
}

InputFiles InputFiles::of(const std::optional<std::filesystem::path>& program,
                          const std::vector<std::filesystem::path>& libraryFolders) {
    InputFiles inputs;
    if (program) inputs.program = fileId(*program);
    for (const auto& folder : libraryFolders) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A library folder that cannot be opened is skipped without an error and adds nothing to
        // the sets.
        if (fd < 0) continue;
        struct stat st {};
        // The folder's own identity is taken from the open descriptor, so it belongs to the same
        // folder that is listed next.
        if (::fstat(fd, &st) == 0) inputs.folders.insert(idOf(st));
        DIR* listing = ::fdopendir(fd);  // owns fd from here
        if (listing == nullptr) {
            ::close(fd);
            continue;
        }
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            // A member reached through a link counts as what the link leads to.
            if (isMemberName(name) && ::fstatat(::dirfd(listing), name.c_str(), &st, 0) == 0)
                inputs.members.insert(idOf(st));
        }
        ::closedir(listing);
    }
    return inputs;
}

std::optional<std::string> InputFiles::whatIs(const FileId& id) const {
    // The program is tested first, so a file that is both the program and a member is named as the
    // program. The folders set is not consulted here.
    if (program && *program == id) return std::string("the program being run");
    if (members.count(id)) return std::string("a data set or sidecar the run reads");
    return std::nullopt;
}

// ---- files --------------------------------------------------------------------------------------

std::string reasonTextAt(int error, int dirFd) {
    std::string text = reasonText(error);
    if (error == ENAMETOOLONG) {
        // pathconf returns -1 for an error or for no fixed limit; the message then falls back to
        // 255. The limit comes from the file system of the folder in question, so it can differ
        // between folders.
        const long name = dirFd == AT_FDCWD ? ::pathconf(".", _PC_NAME_MAX) : ::fpathconf(dirFd, _PC_NAME_MAX);
        // PATH_MAX counts the terminating null, so one less is what a path can hold: 4095 where
        // PATH_MAX is 4096.
        text += " (a name holds at most " + std::to_string(name > 0 ? name : 255) + " bytes, a path " +
                std::to_string(PATH_MAX - 1) + ")";
    }
    return text;
}

std::string reasonText(int error) {
    char buffer[256];
    // The GNU variant returns the text (maybe not in the buffer); the other writes the buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return strerror_r(error, buffer, sizeof buffer);
#else
    if (strerror_r(error, buffer, sizeof buffer) != 0) return "error " + std::to_string(error);
    return buffer;
#endif
}

// With AT_FDCWD a relative name_ starts at the current folder, and an absolute one ignores the
// descriptor.
int PendingFile::dirFd() const { return folder_ ? folder_->fd() : AT_FDCWD; }

bool PendingFile::open() {
    // Lets one object be opened again: an uncommitted file of the earlier use is closed and
    // removed, and its error forgotten.
    discard();
    error_.clear();
    const int dir = dirFd();
    // Checked before anything is made, so a folder or device at the target costs no temporary
    // file; commit() checks again.
    if (auto problem = replaceProblemAt(dir, name_)) {
        error_ = std::move(*problem);
        return false;
    }
    if (way_ == Way::Grow) {
        // A new file under the name: whatever stood there (a link, another file's second name)
        // is not written into.
        if (::unlinkat(dir, name_.c_str(), 0) != 0 && errno != ENOENT) {
            error_ = reasonTextAt(errno, dir);
            return false;
        }
        // O_EXCL covers the moment after the unlink: if something takes the name in between, this
        // fails with EEXIST and does not write into it.
        fd_ = ::openat(dir, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ < 0) {
            error_ = reasonTextAt(errno, dir);
            return false;
        }
        // Recording the target as the temporary file lets discard() and a failed commit() remove
        // it with the same code as in the other way.
        temporary_ = name_;
        return true;
    }
    // The temporary file goes in the target's own folder because rename cannot move a file across
    // file systems.
    const std::filesystem::path folder = name_.has_parent_path() ? name_.parent_path() : std::filesystem::path();
    const std::string name = name_.filename().string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For the target "out/a.csv" this gives a name like "out/.a.csv.k3x9qz.part".
        std::filesystem::path candidate = folder / ("." + name + "." + randomTag() + std::string(kPartSuffix));
        // O_EXCL: a new file, never an existing one and never through a link.
        const int fd = ::openat(dir, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = std::move(candidate);
            return true;
        }
        // Only a taken name is worth another tag. Other errors, such as no permission or a full
        // disk, would come back on every attempt.
        if (errno != EEXIST) {
            error_ = reasonTextAt(errno, dir);
            return false;
        }
    }
    error_ = "no temporary name is free";
    return false;
}

bool PendingFile::write(std::string_view bytes) {
    // Refusing after an error keeps a later piece from landing after a gap left by a failed one.
    if (!error_.empty()) return false;
    if (fd_ < 0) {
        error_ = "the file is not open";
        return false;
    }
    while (!bytes.empty()) {
        // write may take only part of the bytes: if 4 of 10 are accepted, the prefix is dropped
        // and the loop goes on with the other 6.
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 for a non-empty request counts as a failure; going on could loop forever.
        if (n <= 0) {
            error_ = n < 0 ? reasonText(errno) : "nothing could be written";
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void PendingFile::fail(std::string reason) {
    // The first reason is kept, as later ones tend to follow from it. An empty reason gets a text,
    // because an empty error_ means no failure.
    if (error_.empty()) error_ = reason.empty() ? std::string("the file cannot be written") : std::move(reason);
}

bool PendingFile::commit() {
    if (fd_ < 0) {
        if (error_.empty()) error_ = "the file is not open";
        return false;
    }
    const int fd = fd_;
    // Cleared before the close so that a later discard() cannot close the same number again,
    // whatever close returns.
    fd_ = -1;
    // close can report a write error held back until then, so its result is checked before the
    // rename.
    if (::close(fd) != 0 && error_.empty()) error_ = reasonText(errno);
    // rename() replaces the name itself: a link there is replaced, its target not touched. What
    // stands there is looked at again: it may have changed since the file was opened.
    if (error_.empty() && way_ == Way::Replace) {
        // An error from an earlier write or fail() skips this step, so incomplete content never
        // replaces the target.
        if (auto problem = replaceProblemAt(dirFd(), name_))
            error_ = std::move(*problem);
        else if (::renameat(dirFd(), temporary_.c_str(), dirFd(), name_.c_str()) != 0)
            error_ = reasonTextAt(errno, dirFd());
    }
    if (!error_.empty()) {
        ::unlinkat(dirFd(), temporary_.c_str(), 0);
        temporary_.clear();
        return false;
    }
    // Without this the destructor's discard() would unlink the name, which for a growing file is
    // the finished file itself.
    temporary_.clear();
    return true;
}

// May be called repeatedly, since each part is reset once dealt with. error_ stays, so the reason
// can still be read afterwards.
void PendingFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlinkat(dirFd(), temporary_.c_str(), 0);
        temporary_.clear();
    }
}

std::optional<std::string> writeWhole(const std::filesystem::path& target, std::string_view content) {
    PendingFile file(target);
    // The chain stops at the first step that fails, and that step has set error(). If write fails,
    // the destructor removes the temporary file.
    if (file.open() && file.write(content) && file.commit()) return std::nullopt;
    return file.error();
}

std::optional<std::string> writeWhole(std::shared_ptr<const Folder> folder, const std::filesystem::path& name,
                                      std::string_view content) {
    PendingFile file(std::move(folder), name);
    if (file.open() && file.write(content) && file.commit()) return std::nullopt;
    return file.error();
}

std::optional<std::string> temporaryTarget(std::string_view fileName) {
    // 1 + 1 + 1 + 6 + 5 = 14 characters. The check against it keeps the subtractions below from
    // wrapping around, as rest then has at least 8.
    const size_t least = 1 + 1 + 1 + kTagLength + kPartSuffix.size();  // ".x." + tag + ".part"
    if (fileName.size() < least || fileName.front() != '.' || !fileName.ends_with(kPartSuffix)) return std::nullopt;
    // Traced for ".a.csv.k3x9qz.part", 18 characters: rest is the 12 of "a.csv.k3x9qz", the tag
    // its last 6, the dot stands at index 5, and "a.csv" is returned.
    std::string_view rest = fileName.substr(1, fileName.size() - 1 - kPartSuffix.size());
    const std::string_view tag = rest.substr(rest.size() - kTagLength);
    if (rest[rest.size() - kTagLength - 1] != '.') return std::nullopt;
    // strchr also finds the terminating null of kTagChars, so a null character in the name has to
    // be refused separately.
    for (char c : tag)
        if (std::strchr(kTagChars, c) == nullptr || c == '\0') return std::nullopt;
    return std::string(rest.substr(0, rest.size() - kTagLength - 1));
}

// Takes off repeated marks as well as a single one. The result views the same characters without a
// copy, so they must outlive it.
std::string_view withoutByteOrderMarks(std::string_view text) {
    while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return text;
}

bool isLink(const std::filesystem::path& path) {
    std::error_code ec;
    // symlink_status does not follow the link, and with ec a missing path gives false where it
    // could otherwise throw.
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
}

bool isLinkAt(int dirFd, const std::filesystem::path& name) {
    struct stat st {};
    return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

std::optional<std::string> foreignKind(const std::filesystem::path& path, bool followLinks) {
    return foreignKindAt(AT_FDCWD, path, followLinks);
}

std::optional<std::string> foreignKindAt(int dirFd, const std::filesystem::path& name, bool followLinks) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;  // nothing there (or not reachable)
    return kindOf(st);
}

std::optional<std::string> replaceProblem(const std::filesystem::path& path) { return replaceProblemAt(AT_FDCWD, path); }

std::optional<std::string> replaceProblemAt(int dirFd, const std::filesystem::path& name) {
    // Links are not followed here, so even a link to a folder is no problem: it is the link that
    // would be replaced.
    auto kind = foreignKindAt(dirFd, name);
    if (!kind) return std::nullopt;
    return "it is " + *kind + ", not a regular file; it is left as it is";
}

void removeOwnFileAt(int dirFd, const std::filesystem::path& name) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        return;
    ::unlinkat(dirFd, name.c_str(), 0);
}

std::filesystem::path resolvedPath(const std::filesystem::path& path) {
    std::error_code ec;
    // Resolves links in the part that exists and only tidies the rest, so a file still to be
    // written can be compared too.
    auto r = std::filesystem::weakly_canonical(path, ec);
    // The fallback works on spelling alone; links stay unresolved in it.
    if (ec) r = std::filesystem::absolute(path, ec).lexically_normal();
    return r;
}

bool isInputFile(const std::filesystem::path& target, const std::vector<std::filesystem::path>& inputFiles,
                 const std::vector<std::filesystem::path>& libraryFolders) {
    for (const auto& file : inputFiles) {
        std::error_code ec;
        // The plain comparison comes first because equivalent reports an error when neither file
        // exists, and with ec that reads as false.
        if (target == file || std::filesystem::equivalent(target, file, ec)) return true;
    }
    // Members are found without regard to case, so the extension is compared so too.
    std::string extension = target.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".csv" && extension != ".json") return false;
    // Only the direct parent counts: with the library folder "/lib", "/lib/a.csv" is an input and
    // "/lib/sub/a.csv" is not. The file need not exist.
    for (const auto& folder : libraryFolders)
        if (target.parent_path() == folder) return true;
    return false;
}

}  // namespace minihost::files
