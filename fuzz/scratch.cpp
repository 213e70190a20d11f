/*
 * Makes a temporary folder on the first call, moves the process into it and keeps its path for
 * later calls.
 */
#include "fuzz/scratch.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fuzz {
namespace {

struct Scratch {
    std::filesystem::path folder;
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorfuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
        folder = pattern;
        std::filesystem::current_path(folder);
    }
    // Leaves the folder before deleting it; the error_code overloads keep a failed clean-up from
    // throwing out of the destructor.
    ~Scratch() {
        std::error_code ec;
        std::filesystem::current_path(folder.parent_path(), ec);
        std::filesystem::remove_all(folder, ec);
    }
};

}  // namespace

const std::filesystem::path& scratchFolder() {
    static Scratch scratch;
    return scratch.folder;
}

}  // namespace fuzz
