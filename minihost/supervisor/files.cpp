#include "minihost/supervisor/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace minihost::files {
namespace {

constexpr std::string_view kPartSuffix = ".part";
constexpr size_t kTagLength = 6;
constexpr char kTagChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";

std::string randomTag() {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kTagChars - 2);
    std::string tag(kTagLength, 'a');
    for (char& c : tag) c = kTagChars[pick(engine)];
    return tag;
}

}  // namespace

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

bool PendingFile::open() {
    discard();
    error_.clear();
    if (auto problem = replaceProblem(target_)) {
        error_ = std::move(*problem);
        return false;
    }
    if (way_ == Way::Grow) {
        // A new file under the name: whatever stood there (a link, another file's second name)
        // is not written into.
        if (::unlink(target_.c_str()) != 0 && errno != ENOENT) {
            error_ = reasonText(errno);
            return false;
        }
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ < 0) {
            error_ = reasonText(errno);
            return false;
        }
        temporary_ = target_;
        return true;
    }
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    const std::string name = target_.filename().string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = folder / ("." + name + "." + randomTag() + std::string(kPartSuffix));
        // O_EXCL: a new file, never an existing one and never through a link.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = std::move(candidate);
            return true;
        }
        if (errno != EEXIST) {
            error_ = reasonText(errno);
            return false;
        }
    }
    error_ = "no temporary name is free";
    return false;
}

bool PendingFile::write(std::string_view bytes) {
    if (!error_.empty()) return false;
    if (fd_ < 0) {
        error_ = "the file is not open";
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n < 0 ? reasonText(errno) : "nothing could be written";
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void PendingFile::fail(std::string reason) {
    if (error_.empty()) error_ = reason.empty() ? std::string("the file cannot be written") : std::move(reason);
}

bool PendingFile::commit() {
    if (fd_ < 0) {
        if (error_.empty()) error_ = "the file is not open";
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && error_.empty()) error_ = reasonText(errno);
    // rename() replaces the name itself: a link there is replaced, its target not touched. What
    // stands there is looked at again: it may have changed since the file was opened.
    if (error_.empty() && way_ == Way::Replace) {
        if (auto problem = replaceProblem(target_))
            error_ = std::move(*problem);
        else if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
            error_ = reasonText(errno);
    }
    if (!error_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    temporary_.clear();
    return true;
}

void PendingFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

std::optional<std::string> writeWhole(const std::filesystem::path& target, std::string_view content) {
    PendingFile file(target);
    if (file.open() && file.write(content) && file.commit()) return std::nullopt;
    return file.error();
}

std::optional<std::string> temporaryTarget(std::string_view fileName) {
    const size_t least = 1 + 1 + 1 + kTagLength + kPartSuffix.size();  // ".x." + tag + ".part"
    if (fileName.size() < least || fileName.front() != '.' || !fileName.ends_with(kPartSuffix)) return std::nullopt;
    std::string_view rest = fileName.substr(1, fileName.size() - 1 - kPartSuffix.size());
    const std::string_view tag = rest.substr(rest.size() - kTagLength);
    if (rest[rest.size() - kTagLength - 1] != '.') return std::nullopt;
    for (char c : tag)
        if (std::strchr(kTagChars, c) == nullptr || c == '\0') return std::nullopt;
    return std::string(rest.substr(0, rest.size() - kTagLength - 1));
}

std::string_view withoutByteOrderMarks(std::string_view text) {
    while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return text;
}

bool isLink(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
}

std::optional<std::string> foreignKind(const std::filesystem::path& path, bool followLinks) {
    struct stat st {};
    const int found = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (found != 0) return std::nullopt;  // nothing there (or not reachable)
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return std::nullopt;
    if (S_ISDIR(st.st_mode)) return std::string("a folder");
    if (S_ISFIFO(st.st_mode)) return std::string("a FIFO");
    if (S_ISCHR(st.st_mode)) return std::string("a character device");
    if (S_ISBLK(st.st_mode)) return std::string("a block device");
    if (S_ISSOCK(st.st_mode)) return std::string("a socket");
    return std::string("not a regular file");
}

std::optional<std::string> replaceProblem(const std::filesystem::path& path) {
    auto kind = foreignKind(path);
    if (!kind) return std::nullopt;
    return "it is " + *kind + ", not a regular file; it is left as it is";
}

void removeOwnFile(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) return;
    ::unlink(path.c_str());
}

std::filesystem::path resolvedPath(const std::filesystem::path& path) {
    std::error_code ec;
    auto r = std::filesystem::weakly_canonical(path, ec);
    if (ec) r = std::filesystem::absolute(path, ec).lexically_normal();
    return r;
}

bool isInputFile(const std::filesystem::path& target, const std::vector<std::filesystem::path>& inputFiles,
                 const std::vector<std::filesystem::path>& libraryFolders) {
    for (const auto& file : inputFiles) {
        std::error_code ec;
        if (target == file || std::filesystem::equivalent(target, file, ec)) return true;
    }
    // Members are found without regard to case, so the extension is compared so too.
    std::string extension = target.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".csv" && extension != ".json") return false;
    for (const auto& folder : libraryFolders)
        if (target.parent_path() == folder) return true;
    return false;
}

}  // namespace minihost::files
