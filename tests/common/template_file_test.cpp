// The TMPLOUT= file written through the host's flat-file stream.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/template_file.h"
#include "common_fixture.h"
#include "zor/parse.h"

namespace zor::commontest {
namespace {

class TemplateFile : public HostStep {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("zor_tmplout_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        start(dir_, {});
    }
    void TearDown() override {
        finish();
        std::filesystem::remove_all(dir_);
    }

    // Writes the template to `path` (relative to the output folder) and returns the file.
    std::string write(const std::string& templ, const std::string& path = "template.txt") {
        OptionCell cell{};
        cell.kind = OPTION_TEXT;
        cell.value.count = static_cast<int32_t>(path.size());
        cell.data = const_cast<char*>(path.data());
        generate_source(root(), &cell, templ.data(), static_cast<int32_t>(templ.size()));
        std::ifstream in(dir_ / path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;
};

TEST_F(TemplateFile, NestedLayoutsAreIndentedByThreeBlanksPerLevel) {
    const std::string templ =
        "define statgraph qvplot;begingraph /;layout lattice / columns=1;layout overlay;"
        "ScatterPlot X='Height'n Y='Weight'n;endlayout;endlayout;endgraph;end;";
    EXPECT_EQ(write(templ),
              "proc template;\n"
              "define statgraph qvplot;\n"
              "begingraph /;\n"
              "layout lattice / columns=1;\n"
              "   layout overlay;\n"
              "      ScatterPlot X='Height'n Y='Weight'n;\n"
              "   endlayout;\n"
              "endlayout;\n"
              "endgraph;\n"
              "end;\n"
              "run;\n");
    EXPECT_EQ(count(kMsgSetProcedure, kMsgTemplateFileFailed), 0);
}

TEST_F(TemplateFile, StopRulesAndOutdenting) {
    struct Case {
        std::string templ, file;
    } cases[] = {
        // "endlayout " holds "layout ": outdented before, no indent after.
        {"layout overlay;layout overlay;a;endlayout ;b;endlayout;end;",
         "layout overlay;\n   layout overlay;\n      a;\n   endlayout ;\n   b;\nendlayout;\nend;\n"},
        // "end;" after a letter does not stop; after a blank it does, even in a quoted text.
        {"x=legend;EntryTitle \"the end;\" ;y;end;", "x=legend;\nEntryTitle \"the end;\n"},
        // Statements after the stopping one are not written.
        {"end;more;", "end;\n"},
        // More endlayouts than layouts: no indentation while the depth is not positive.
        {"endlayout;layout overlay;a;end;", "endlayout;\nlayout overlay;\na;\nend;\n"},
        // Text without a closing semicolon is written as its last line.
        {"a;b", "a;\nb\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(write(c.templ), "proc template;\n" + c.file + "run;\n") << c.templ;
}

TEST_F(TemplateFile, DeepNestingKeepsIndenting) {
    std::string templ, expected;
    for (int i = 0; i < 12; ++i) {
        templ += "layout overlay;";
        expected += std::string(3 * i, ' ') + "layout overlay;\n";
    }
    templ += "end;";
    expected += std::string(36, ' ') + "end;\n";
    EXPECT_EQ(write(templ), "proc template;\n" + expected + "run;\n");
}

// A template of many megabytes, its lines gathered into larger writes: every line whole and in
// order across the pieces, a statement longer than a piece among them, the indentation kept.
TEST_F(TemplateFile, LargeTemplateIsWrittenWholeAcrossPieces) {
    std::string templ = "layout overlay;", expected = "layout overlay;\n";
    for (int i = 0; i < 60000; ++i) {
        const std::string statement = "drawline x1=" + std::to_string(i) + " y1=" + std::to_string(i % 97) + ";";
        templ += statement;
        expected += "   " + statement + "\n";
        if (i == 20000) {
            const std::string huge = "drawtext \"" + std::string(3u << 20, 'w') + "\";";
            templ += huge;
            expected += "   " + huge + "\n";
        }
    }
    templ += "endlayout;end;";
    expected += "endlayout;\nend;\n";
    EXPECT_EQ(write(templ), "proc template;\n" + expected + "run;\n");
    EXPECT_EQ(count(kMsgSetProcedure, kMsgTemplateFileFailed), 0);
}

// The host names the file and why it cannot be written, at the option; the procedure's own
// "not written" would say it again and is not logged after it.
TEST_F(TemplateFile, UnwritablePathIsReportedAndTheRunGoesOn) {
    write("end;", "no_such_folder/template.txt");
    EXPECT_EQ(count(990, 106), 1);
    EXPECT_EQ(count(kMsgSetProcedure, kMsgTemplateFileFailed), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "no_such_folder"));
}

}  // namespace
}  // namespace zor::commontest
