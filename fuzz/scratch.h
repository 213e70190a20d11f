// A private scratch folder for a fuzz target: made once per process, made the current folder (so
// that anything an input writes by a relative path lands there) and removed at exit.
#pragma once
#include <filesystem>

namespace fuzz {

const std::filesystem::path& scratchFolder();

}  // namespace fuzz
