// Loading files of many rows: past the first rows the rest of a plain file is read by several
// threads at once; whatever a row holds, the data set is the one a row-by-row reading gives.
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "data_fixture.h"
#include "minihost/support/resident_memory.h"

using namespace minihost;
using data::DataError;
using data::OpenDataSet;
using data::VarType;

namespace {

// A file of `rows` rows: id (1, 2, ...), a name of varying length (trailing blanks on some), and
// x = id / 4. `twist(row, line)` may change the text of a row before it is written (row counts
// from 0; the text has no line break); `crlf` ends lines with CR LF; `lastBreak` ends the file
// with a line break.
template <class Twist>
std::string bigFile(int rows, Twist twist, bool crlf = false, bool lastBreak = true) {
    std::ostringstream out;
    out << "id,name,x" << (crlf ? "\r\n" : "\n");
    for (int r = 0; r < rows; ++r) {
        std::string line = std::to_string(r + 1) + ",n" + std::string(static_cast<size_t>(r % 7), 'a') +
                           (r % 5 == 0 ? "  " : "") + "," + std::to_string((r + 1) / 4.0);
        twist(r, line);
        out << line;
        if (r + 1 < rows || lastBreak) out << (crlf ? "\r\n" : "\n");
    }
    return out.str();
}

}  // namespace

TEST_F(DataTest, ManyRowsLoadAsTheyReadRowByRow) {
    constexpr int kRows = 300000;  // several blocks of the parallel reading
    struct Case {
        const char* what;
        bool crlf, lastBreak;
        int changedRow;           // -1: none
        const char* changedText;  // the row's text
    };
    const Case cases[] = {
        {"plain", false, true, -1, ""},
        {"CR LF, no last line break", true, false, -1, ""},
        {"a quoted value with a comma", false, true, 250000, "250001,\"q, r\",62500.25"},
        {"a text in the numeric column x", false, true, 200000, "200001,nn,abc"},
        {"blanks around a number", false, true, 5000, "5001,n, 1250.25 "},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "big" + std::to_string(k++);
        write(name + ".csv", bigFile(
                                 kRows,
                                 [&](int r, std::string& line) {
                                     if (r == c.changedRow) line = c.changedText;
                                 },
                                 c.crlf, c.lastBreak));
        OpenDataSet* ds = open(name);
        ASSERT_EQ(ds->observationCount(), kRows);
        EXPECT_EQ(ds->column(1).type, VarType::Numeric);
        EXPECT_EQ(ds->column(2).type, VarType::Character);
        EXPECT_EQ(ds->column(2).length, 7);  // "n" and six more: trailing blanks dropped
        const bool xText = c.changedRow >= 0 && std::strstr(c.changedText, "abc") != nullptr;
        EXPECT_EQ(ds->column(3).type, xText ? VarType::Character : VarType::Numeric);
        for (int r : {0, 1023, 1024, 1025, 99999, 100000, 200000, 250000, kRows - 1}) {
            EXPECT_EQ(ds->column(1).number(static_cast<size_t>(r)), r + 1) << r;
            std::string expectName = "n" + std::string(static_cast<size_t>(r % 7), 'a');
            if (r == c.changedRow && std::strstr(c.changedText, "q, r")) expectName = "q, r";
            if (r == c.changedRow && std::strstr(c.changedText, ",nn,")) expectName = "nn";
            if (r == c.changedRow && std::strstr(c.changedText, ",n, ")) expectName = "n";
            EXPECT_EQ(support::trimTrailingBlanks(ds->column(2).text(static_cast<size_t>(r))), expectName) << r;
            if (xText) {
                const std::string expectX = r == c.changedRow ? "abc" : std::to_string((r + 1) / 4.0);
                EXPECT_EQ(support::trimTrailingBlanks(ds->column(3).text(static_cast<size_t>(r))), expectX) << r;
            } else {
                EXPECT_EQ(ds->column(3).number(static_cast<size_t>(r)), (r + 1) / 4.0) << r;
            }
        }
    }
}

TEST_F(DataTest, FaultsFarDownAManyRowFileNameTheirLine) {
    constexpr int kRows = 100000;
    struct Case {
        const char* what;
        int row;
        const char* text;
        const char* reasonPart;
    };
    const Case cases[] = {
        {"empty line", 60000, "", "line 60002: an empty line"},
        {"too few values", 70000, "70001,n", "line 70002: 2 values where the header row names 3"},
        {"too many values", 99999, "1,2,3,4", "line 100001: 4 values"},
        {"unclosed quote", 99999, "1,\"n,2", "line 100001: a quoted value is not closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("bad.csv", bigFile(kRows, [&](int r, std::string& line) {
                  if (r == c.row) line = c.text;
              }));
        try {
            open("bad");
            ADD_FAILURE() << "no error";
        } catch (const DataError& e) {
            ASSERT_EQ(e.inserts().size(), 2u);
            const auto& reason = std::get<std::string>(e.inserts()[1]);
            EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
        }
    }
    // Empty lines at the end of the file are not rows.
    write("tail.csv", bigFile(kRows, [](int, std::string&) {}) + "\n\n");
    EXPECT_EQ(open("tail")->observationCount(), kRows);
}

// Texts of every length up to the longest a value may have keep the values after them in
// place, on the rows read one by one (the first rows) and on those read by the threads; a
// longer text is refused on either. The stored length, from the sidecar, is shorter than the
// long texts: each is cut to it.
TEST_F(DataTest, LongestTextsKeepTheRowsAfterThemInPlace) {
    constexpr int kRows = 3000;
    const std::string longest(32767, 'z');
    const std::set<int> longRows = {10, 11, 2000, 2001, kRows - 1};
    auto file = [&](const std::string& tooLong, int at) {
        return bigFile(kRows, [&](int r, std::string& line) {
            // Odd rows: the longest value, three of its bytes trailing blanks.
            if (longRows.count(r))
                line = std::to_string(r + 1) + "," + (r % 2 ? longest.substr(3) + "   " : longest) + ",1.5";
            if (r == at) line = std::to_string(r + 1) + "," + tooLong + ",1.5";
        });
    };
    write("long.json", R"({"variables": [{"name": "name", "length": 9}]})");
    write("long.csv", file("", -1));
    OpenDataSet* ds = open("long");
    ASSERT_EQ(ds->observationCount(), kRows);
    ASSERT_EQ(ds->column(2).length, 9);
    for (int r = 0; r < kRows; ++r) {
        ASSERT_EQ(ds->column(1).number(static_cast<size_t>(r)), r + 1) << r;
        const std::string expect = longRows.count(r) ? std::string(9, 'z') : "n" + std::string(static_cast<size_t>(r % 7), 'a');
        ASSERT_EQ(support::trimTrailingBlanks(ds->column(2).text(static_cast<size_t>(r))), expect) << r;
        ASSERT_EQ(ds->column(3).number(static_cast<size_t>(r)), longRows.count(r) ? 1.5 : (r + 1) / 4.0) << r;
    }
    for (int at : {20, 2500}) {
        SCOPED_TRACE(at);
        write("toolong.json", R"({"variables": [{"name": "name", "length": 9}]})");
        write("toolong.csv", file(longest + "z", at));
        try {
            open("toolong");
            ADD_FAILURE() << "no error";
        } catch (const DataError& e) {
            const auto& reason = std::get<std::string>(e.inserts()[1]);
            EXPECT_NE(reason.find("line " + std::to_string(at + 2) + ": value of variable name is longer than 32767 bytes"),
                      std::string::npos)
                << reason;
        }
    }
}

// Making a block's pages resident, now in parts or on another thread, leaves its bytes as they
// are, whatever the block's bounds (pages shared with other blocks are left alone).
TEST(LargeBlocks, BlocksMadeResidentKeepTheirBytes) {
    constexpr size_t kBytes = size_t{80} << 20;
    std::vector<unsigned char> block(kBytes + 3);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 131 + 7);
    const std::vector<unsigned char> before = block;
    support::makeResident(block.data() + 1, kBytes);
    support::makeResidentInBackground(block.data() + 3, kBytes - 5);
    support::makeResident(block.data(), 100);  // less than a page
    EXPECT_TRUE(block == before);
}
