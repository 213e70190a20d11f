/*
 * Locates a procedure's module file, loads it and decodes the image record that its mcn_main
 * returns. A default file name from defaultModuleFile can be resolved by findModuleFile, opened as
 * a ModuleFile, and the record from mcnMain() handed to readImageInformation. The decoded texts
 * are copies, but the entry pointers lead into the loaded module, so the ModuleFile must outlive
 * their use.
 */
#include "minihost/runner/modules.h"

#include <dlfcn.h>

#include <cstring>
#include <system_error>

namespace minihost::runner {
namespace {

constexpr char kImageKey[] = "ZOR_Image_Information=";  // 22 characters
// Compared as a 64-bit value, so the upper four bytes at +24 must be zero.
constexpr int64_t kImageMagic = 0xB0BDEBED;
constexpr int64_t kImageVersion = 8;
constexpr size_t kMaxProcedures = 64;  // a list longer than this is taken as unterminated

// Copies the bytes instead of casting the pointer, so the offset need not be aligned for T; T must
// be trivially copyable.
template <class T>
T word(const void* record, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

// A NUL-padded text field of `width` bytes.
std::string field(const void* record, size_t offset, size_t width) {
    // strnlen stops at the width, so a text that fills its field needs no NUL: six characters at
    // +40 do not run on into the release text at +46.
    const char* p = static_cast<const char*>(record) + offset;
    return std::string(p, strnlen(p, width));
}

}  // namespace

// Key, stamp and version are tested first because the offsets read after them are those of version
// 8. A refusal can leave `out` partly filled.
std::optional<std::string> readImageInformation(const void* record, ImageInfo& out) {
    if (record == nullptr) return "mcn_main returned no record";
    if (std::memcmp(record, kImageKey, sizeof kImageKey) != 0)  // 22 characters and a NUL
        return "key \"ZOR_Image_Information=\" missing at offset 0";
    if (word<int64_t>(record, 24) != kImageMagic) return "stamp 0xB0BDEBED missing at offset 24";
    out.formatVersion = word<int64_t>(record, 32);
    if (out.formatVersion != kImageVersion)
        return "record format version " + std::to_string(out.formatVersion) + ", 8 expected";
    out.productVersion = field(record, 40, 6);
    out.release = field(record, 46, 20);
    out.buildDate = field(record, 66, 30);
    const auto notice = word<const char*>(record, 104);
    out.notice = notice ? notice : "";
    out.tail = field(record, 112, 8);

    const auto list = word<const void* const*>(record, 96);
    if (list == nullptr) return "no procedure list";
    out.procedures.clear();
    for (size_t k = 0;; ++k) {
        // Tested before list[k] is read, so slot 63 is the last one touched: 63 procedures and
        // their NULL pass, 64 do not.
        if (k == kMaxProcedures) return "procedure list not ended by NULL";
        const void* procedure = list[k];
        if (procedure == nullptr) break;
        ProcedureInfo info;
        info.entryName = field(procedure, 24, 16);
        info.entry = word<EntryFn>(procedure, 40);
        if (info.entryName.empty()) return "procedure record " + std::to_string(k + 1) + " has no entry name";
        if (info.entry == nullptr) return "procedure " + info.entryName + " has no entry";
        out.procedures.push_back(std::move(info));
    }
    if (out.procedures.empty()) return "procedure list is empty";
    return std::nullopt;
}

std::unique_ptr<ModuleFile> ModuleFile::open(const std::filesystem::path& path, std::string& error) {
    // Clears any earlier error, so that dlerror below reports on this dlopen.
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason ? reason : "dlopen failed";
        return nullptr;
    }
    auto mcnMain = reinterpret_cast<McnMainFn>(dlsym(handle, "mcn_main"));
    if (mcnMain == nullptr) {
        error = "the module exports no mcn_main";
        dlclose(handle);
        return nullptr;
    }
    // The private constructor rules out make_unique. From here the object owns the handle, which
    // is therefore never null in the destructor.
    return std::unique_ptr<ModuleFile>(new ModuleFile(handle, mcnMain));
}

ModuleFile::~ModuleFile() { dlclose(handle_); }

void* ModuleFile::symbol(const std::string& name) const { return dlsym(handle_, name.c_str()); }

namespace {

// The procedures minihost has a module file for by default, and those files.
constexpr std::pair<std::string_view, std::string_view> kDefaultModules[] = {
    {"QVPLOT", "zorqvplo.so"},
    {"QVPANEL", "zorqvpan.so"},
};

}  // namespace

// The match is exact, case included: "QVPLOT" gives "zorqvplo.so", "qvplot" gives "".
std::string defaultModuleFile(const std::string& procedure) {
    for (const auto& [name, file] : kDefaultModules)
        if (procedure == name) return std::string(file);
    return "";
}

std::vector<std::string> defaultProcedures() {
    std::vector<std::string> out;
    for (const auto& [name, file] : kDefaultModules) out.emplace_back(name);
    return out;
}

std::vector<std::filesystem::path> moduleSearchFolders() {
    std::vector<std::filesystem::path> folders;
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) folders.push_back(self.parent_path() / "modules");
    folders.push_back(std::filesystem::current_path(ec));
    return folders;
}

std::optional<std::filesystem::path> findModuleFile(const std::string& fileName) {
    for (const auto& folder : moduleSearchFolders()) {
        std::error_code ec;
        const auto candidate = folder / fileName;
        // With the error_code overload, a folder that is missing or cannot be read counts as no
        // match and the search goes on.
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

}  // namespace minihost::runner
