// A fresh folder for one test under the system's temporary folder, named by a prefix, the
// process and the running test, so that test programs run side by side never share one.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace test_support {

// Emptied and made again; `sub` (when given) made inside it too.
inline std::filesystem::path freshScratchFolder(const std::string& prefix, const std::string& sub = "") {
    std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '-');
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" + test);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(sub.empty() ? folder : folder / sub);
    return folder;
}

}  // namespace test_support
