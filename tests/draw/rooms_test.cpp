// The rooms of the drawer (minihost/output/draw/<room>/), from the lowest to the highest: a file
// includes only headers of its own room and of rooms below it, so that nothing runs back up and
// the back ends stand at the top, where only the writers of pictures include them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kRooms = {
    "base",     // points, boxes, the rows a part takes, loops cut into parts
    "fonts",    // faces and the width of a text
    "values",   // values and template texts as shown
    "scales",   // scales from values to the picture, with their ticks
    "looks",    // styles, marker symbols, the drawing state
    "figure",   // the figure (the display list), its methods and its audit
    "context",  // what the drawing reads: the render's table, dynamics, options, the page
    "layers",   // where markers, lines and data labels of the layers stand
    "texts",    // texts fitted, given their look, titles and footnotes
    "plots",    // the plot builders and the shapes they draw
    "axes",     // axes and axis tables
    "legends",  // legends, insets and where they go
    "pages",    // overlays, panel pages, grids, the graph
    "check",    // the checks of a drawn figure
    "backends", // PNG and SVG
};

std::size_t rank(const std::string& room) {
    return static_cast<std::size_t>(std::find(kRooms.begin(), kRooms.end(), room) - kRooms.begin());
}

TEST(DrawerRooms, NothingIncludesARoomAboveItsOwn) {
    const fs::path draw = fs::path(DRAW_TEST_SOURCE) / "minihost" / "output" / "draw";
    const std::regex include(R"re(^\s*#\s*include\s+"minihost/output/draw/([^"/]+)/[^"]+")re");
    std::map<std::string, std::set<std::string>> uses;  // room -> rooms it includes
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(draw)) {
        if (!e.is_regular_file()) continue;
        const fs::path rel = fs::relative(e.path(), draw);
        ASSERT_EQ(std::distance(rel.begin(), rel.end()), 2) << rel << ": every file of the drawer stands in a room";
        const std::string room = rel.begin()->string();
        ASSERT_LT(rank(room), kRooms.size()) << rel << ": a room not in the list";
        ++files;
        std::ifstream in(e.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string used = m[1].str();
            uses[room].insert(used);
            EXPECT_LE(rank(used), rank(room)) << rel.string() << ":" << n << " includes the room " << used << ", above " << room;
        }
    }
    EXPECT_GT(files, 100u);
    if (HasFailure()) {
        for (const auto& [room, used] : uses) {
            std::string list;
            for (const std::string& u : used) list += " " + u;
            std::printf("%s:%s\n", room.c_str(), list.c_str());
        }
    }
}

// The back ends are included only where pictures are written: outside the drawer, by the
// picture writer (and the tests that write pictures).
TEST(DrawerRooms, OnlyThePictureWriterIncludesTheBackEnds) {
    const fs::path minihost = fs::path(DRAW_TEST_SOURCE) / "minihost";
    const std::regex include(R"re(^\s*#\s*include\s+"minihost/output/draw/backends/)re");
    std::set<std::string> including;
    for (const auto& e : fs::recursive_directory_iterator(minihost)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = fs::relative(e.path(), minihost).string();
        if (rel.rfind("output/draw/backends/", 0) == 0) continue;
        std::ifstream in(e.path());
        std::string line;
        while (std::getline(in, line))
            if (std::regex_search(line, include)) including.insert(rel);
    }
    EXPECT_EQ(including, (std::set<std::string>{"output/picture_writer.cpp"}));
}

}  // namespace
