// Reading a file through a folder's handle: what stands at a name (nothing, a file, a folder,
// a loop of links) is told apart from a name that cannot be looked up or read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "minihost/supervisor/files.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
namespace files = minihost::files;

TEST(ReadRegularFileAt, AbsentIsToldFromUnreadable) {
    const fs::path root = test_support::freshScratchFolder("minihost-read-at");
    std::ofstream(root / "file.txt") << "text";
    fs::create_directory(root / "folder");
    fs::create_symlink("loop", root / "loop");
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct Case {
        std::string name;
        bool read;         // what the call answers
        std::string text;  // what it appends
        bool folder;       // isFolderAt
    };
    const Case cases[] = {
        {"file.txt", true, "text", false},
        {"absent.txt", true, "", false},
        {"file.txt/below", true, "", false},  // a folder of the path is a file: absent
        {"folder", true, "", true},           // no regular file there: nothing to read
        {"loop", false, "", false},           // a loop of links cannot be looked up
        {std::string(300, 'n'), false, "", false},  // nor can a name too long
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(files::readRegularFileAt(fd, c.name, text), c.read) << c.name.substr(0, 20);
        EXPECT_EQ(text, c.text) << c.name.substr(0, 20);
        EXPECT_EQ(files::isFolderAt(fd, c.name), c.folder) << c.name.substr(0, 20);
    }
    ::close(fd);
    fs::remove_all(root);
}

}  // namespace
