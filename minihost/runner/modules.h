// Procedure modules: finding the module file of a procedure, loading it, and reading the
// image-information record its mcn_main returns.
//
// Image-information record (what mcn_main returns), offsets in bytes:
//   +0   24 bytes  key "ZOR_Image_Information=" (22 characters, then NULs)
//   +24  int64     0xB0BDEBED
//   +32  int64     record format version 8
//   +40  6 bytes   product version text      +46 20 bytes release text
//   +66  30 bytes  build date text           +96 -> procedure list
//   +104 -> notice text (NUL-terminated)     +112 8 bytes "001"
// Procedure list: pointers to 80-byte procedure records, ended by NULL. In a procedure
// record, +24 is the entry name (16 bytes, NUL-padded) and +40 the entry (no arguments).
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace minihost::runner {

using McnMainFn = const void* (*)(void* gcbAnchor, void* pidbAnchor);
using EntryFn = void (*)();

struct ProcedureInfo {
    std::string entryName;
    EntryFn entry = nullptr;
};

struct ImageInfo {
    int64_t formatVersion = 0;
    std::string productVersion;
    std::string release;
    std::string buildDate;
    std::string notice;
    std::string tail;
    std::vector<ProcedureInfo> procedures;
};

// Checks the record mcn_main returned and decodes it; on failure returns the reason.
std::optional<std::string> readImageInformation(const void* record, ImageInfo& out);

// A module file opened with dlopen(RTLD_NOW | RTLD_LOCAL); closed when destroyed.
class ModuleFile {
public:
    // nullptr with `error` set when the file does not load or has no mcn_main.
    static std::unique_ptr<ModuleFile> open(const std::filesystem::path& path, std::string& error);
    ~ModuleFile();
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    McnMainFn mcnMain() const { return mcnMain_; }
    void* handle() const { return handle_; }
    // The exported symbol of that name, or nullptr.
    void* symbol(const std::string& name) const;

private:
    ModuleFile(void* handle, McnMainFn mcnMain) : handle_(handle), mcnMain_(mcnMain) {}
    void* handle_;
    McnMainFn mcnMain_;
};

// Module file name of a procedure served by this project ("" for any other procedure).
std::string defaultModuleFile(const std::string& procedure);
// The procedures that have a default module file, in order.
std::vector<std::string> defaultProcedures();

// Folders searched for a default module file, in order: "modules" beside the running
// program (build/modules next to build/minihost), then the current folder.
std::vector<std::filesystem::path> moduleSearchFolders();

// The first existing file of that name in the search folders.
std::optional<std::filesystem::path> findModuleFile(const std::string& fileName);

}  // namespace minihost::runner
