// Colour text, band attribute options and gradients, written through a running host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "colour_host_fixture.h"
#include "host/services.h"
#include "common/attr_text.h"
#include "common/gradient.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "zor/parse.h"

namespace zor {
namespace {

using colourtest::HostStep;

// Checks the text produced for colours, band options and gradients, together with the messages
// logged on the way. Band cases fill option cells through BandCells, let parseLineFillAttrs write
// to an in-memory stream, and compare what readBack() returns with the exact expected text. Colour
// cases go through colourText(), and gradient cases compare text handles by way of handleText().
// The message counts rely on the fixture opening a new program run for each test.
class AttrText : public HostStep {
protected:
    std::string colourText(const std::string& text) {
        char out[8];
        EXPECT_EQ(process_color(text.data(), static_cast<int32_t>(text.size()), out), 0);
        // The eight characters fill the buffer and leave no room for a terminator, so the length
        // is given explicitly.
        return std::string(out, 8);
    }

    // Gives back a memory stream already open for output. The caller releases it with kxRelease
    // after reading it.
    KxObject* openStream() {
        KxObject* root = nullptr;
        EXPECT_EQ(xobinit(&root, 0), 0);
        MethodArg create[] = {argText(A_packageName, "qmt"), argText(A_className, "stream_memory"),
                              argObjectOut(A_createdObject)};
        EXPECT_EQ(kxCall(root, M_create, create), 0);
        KxObject* stream = cellObject(create[2]);
        MethodArg open[] = {argChar(0, 'O')};
        EXPECT_EQ(kxCall(stream, M_open, open), 0);
        return stream;
    }
    // What was written can be read once the stream has been closed and opened again for input, so
    // nothing more can be written after this call without another open.
    std::string readBack(KxObject* stream) {
        kxCall(stream, M_close);
        MethodArg open[] = {argChar(0, 'I')};
        EXPECT_EQ(kxCall(stream, M_open, open), 0);
        std::string all;
        char buffer[256];
        for (;;) {
            // The count cell is set to -1 before each read, so a read that leaves it untouched
            // ends the loop instead of repeating forever.
            MethodArg read[] = {argData(A_dataItem, buffer), argInt64(A_byteCount, sizeof buffer),
                                argInt64(A_bytesRead, -1)};
            EXPECT_EQ(kxCall(stream, M_read, read), 0);
            if (read[2].value.i64 <= 0) break;
            all.append(buffer, static_cast<size_t>(read[2].value.i64));
        }
        kxCall(stream, M_close);
        return all;
    }
};

TEST_F(AttrText, ColoursBecomeCxText) {
    EXPECT_EQ(colourText("Red"), "CXFF0000");
    EXPECT_EQ(colourText("black"), "CX000000");
    EXPECT_EQ(colourText("cx0a0b0c"), "CX0A0B0C");
    EXPECT_EQ(colourText("Red   "), "CXFF0000");  // trailing blanks are not part of the colour
    EXPECT_EQ(count(854, 79), 0);
    EXPECT_EQ(colourText("notacolour"), "CX808080");
    EXPECT_EQ(colourText("notacolour"), "CX808080");
    EXPECT_EQ(count(854, 79), 2);  // one message per call
    EXPECT_EQ(std::get<std::string>(minihost::messages().back().inserts.at(0)), "notacolour");
}

// A misspelt colour name is still gray, and its warning names the basic colour spelt closest
// (three letters or more: "rd" is not taken for the one-letter R).
TEST_F(AttrText, AMisspeltColourNamesTheClosestBasicColour) {
    struct Case {
        const char* written;
        const char* closest;  // "" for none
    };
    for (const Case& c : {Case{"rd", "RED"}, Case{"yelow", "YELLOW"}, Case{"Magneta", "MAGENTA"},
                          Case{"chartreuse", ""}}) {
        // Comparing the log size before and after shows that each bad colour adds exactly one
        // message, whichever of the two numbers it gets.
        const size_t before = minihost::messages().size();
        EXPECT_EQ(colourText(c.written), "CX808080") << c.written;
        ASSERT_EQ(minihost::messages().size(), before + 1) << c.written;
        const minihost::LoggedMessage& m = minihost::messages().back();
        // With no close name the message stays number 79. A suggestion changes it to 160, whose
        // text quotes the colour as the caller wrote it, not in upper case.
        if (*c.closest == '\0') {
            EXPECT_EQ(m.number, 79) << c.written;
            continue;
        }
        EXPECT_EQ(m.number, 160) << c.written;
        EXPECT_EQ(m.text, std::string("Colour ") + c.written + " is not recognised; gray is used. Did you mean " +
                              c.closest + "?");
    }
}

// Cells of a band statement, numbered as the caller's grammar numbers them.
struct BandCells {
    // The cases use six neighbouring cells from L: outline element, outline colour, thickness,
    // pattern, fill element and fill colour, so 95 to 100. The highest index used is F at 192,
    // which the 200 cells below cover.
    static constexpr int32_t S = 48, L = 95, U = 70, F = 192;
    std::vector<OptionCell> cells = std::vector<OptionCell>(200);
    std::vector<std::string> texts;
    StatementNode node{};

    // The cells keep pointers into these strings. Growing the vector would move the strings and
    // leave those pointers dangling, so one object may take at most 16 texts unless the reserve is
    // raised.
    BandCells() { texts.reserve(16); }
    void text(int32_t k, const std::string& value) {
        texts.push_back(value);
        cells[static_cast<size_t>(k)].kind = OPTION_TEXT;
        cells[static_cast<size_t>(k)].value.count = static_cast<int32_t>(value.size());
        cells[static_cast<size_t>(k)].data = texts.back().data();
    }
    void number(int32_t k, double value) {
        cells[static_cast<size_t>(k)].kind = OPTION_NUMBER;
        cells[static_cast<size_t>(k)].value.number = value;
    }
    // The node points into this object's own cells, so the object must outlive the use of the
    // statement.
    StatementNode* statement() {
        node.cells = cells.data();
        node.cellCount = static_cast<int32_t>(cells.size());
        return &node;
    }
};

// The fill member is a plain function pointer, so the lambdas in the table cannot capture
// anything. The text member must match the stream to the last blank.
struct BandCase {
    const char* name;
    void (*fill)(BandCells&);
    int32_t result;
    const char* text;
};

TEST_F(AttrText, BandOutlineAndFillOptions) {
    using B = BandCells;
    // A style element sets both parts and suppresses the colour and transparency given beside it.
    // The pattern number is cut to a whole number, so 4.9 becomes 4. Thickness takes its unit from
    // cell U: 1 gives px, 6 gives pt, and an unset cell gives no unit. A fill colour that cannot
    // be read, such as "junk", is written as gray CX808080.
    const BandCase cases[] = {
        {"nothing given", [](B&) {}, 0, ""},
        {"style element wins", [](B& b) { b.text(B::S, "GraphData1"); b.text(B::L + 1, "red"); b.number(B::F, 0.5); },
         1, " fillattrs=GraphData1 outlineattrs=GraphData1"},
        {"transparency alone", [](B& b) { b.number(B::F, 0.5); }, 1, " fillattrs=( Transparency=0.5)"},
        {"line colour and thickness in pixels",
         [](B& b) { b.text(B::L + 1, "red"); b.number(B::L + 2, 2); b.number(B::U, 1); }, 1,
         " outlineattrs= (color=CXFF0000 thickness=2px)"},
        {"outline element, pattern and thickness without unit",
         [](B& b) { b.text(B::L, "GraphFit"); b.number(B::L + 3, 4.9); b.number(B::L + 2, 0.25); }, 1,
         " outlineattrs=GraphFit ( pattern=4 thickness=0.25)"},
        {"outline element alone", [](B& b) { b.text(B::L, "GraphFit"); }, 1, " outlineattrs=GraphFit"},
        {"fill element, colour and transparency",
         [](B& b) { b.text(B::L + 4, "GraphBand"); b.text(B::L + 5, "junk"); b.number(B::F, 0.25); }, 1,
         " fillattrs=GraphBand(color=CX808080 Transparency=0.25)"},
        {"fill element alone", [](B& b) { b.text(B::L + 4, "GraphBand"); }, 1, " fillattrs=GraphBand"},
        {"units", [](B& b) { b.number(B::L + 2, 1.5); b.number(B::U, 6); }, 1, " outlineattrs= ( thickness=1.5pt)"},
    };
    for (const BandCase& c : cases) {
        // New cells and a new stream for each case keep one case's options and text out of the
        // next.
        BandCells cells;
        c.fill(cells);
        KxObject* stream = openStream();
        EXPECT_EQ(parseLineFillAttrs(cells.statement(), stream, B::S, B::L, B::U, B::F), c.result) << c.name;
        EXPECT_EQ(readBack(stream), c.text) << c.name;
        kxRelease(stream);
    }
    // The unreadable fill colour, with the basic colour spelt closest to it.
    EXPECT_EQ(count(854, 79), 0);
    EXPECT_EQ(count(854, 160), 1);
}

std::string handleText(TextHandle handle) { return handle == nullptr ? "<none>" : std::string(handle->text, 8); }

TEST_F(AttrText, GradientSteps) {
    // Step i of n lies (i - 1) / (n - 1) of the way and the fraction is dropped: 255 / 4 = 63.75
    // gives 3F, 127.5 gives 7F and 191.25 gives BF.
    const char* expected[] = {"CX000000", "CX3F0000", "CX7F0000", "CXBF0000", "CXFF0000"};
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(handleText(gradientStepper("CX000000", "CXFF0000", 5, i)), expected[i - 1]);
    EXPECT_EQ(handleText(gradientStepper("CXFF0000", "CX000000", 5, 2)), "CXBF0000");
    // Halfway, green falls and blue rises to 127.5, and both are cut to 7F.
    EXPECT_EQ(handleText(gradientStepper("CX00FF00", "CX0000FF", 3, 2)), "CX007F7F");
    // A step between the ends has to calculate, so both ends must be in CX form; a colour name at
    // either end gives no handle.
    EXPECT_EQ(handleText(gradientStepper("red     ", "CXFF0000", 5, 2)), "<none>");
    EXPECT_EQ(handleText(gradientStepper("CX000000", "red     ", 5, 2)), "<none>");
    // The first and last steps hand back the end text as given, so names are accepted there, even
    // with a single step.
    EXPECT_EQ(handleText(gradientStepper("red     ", "blue    ", 1, 1)), "red     ");
    EXPECT_EQ(handleText(gradientStepper("red     ", "blue    ", 2, 2)), "blue    ");
    // Unlimited, step 9 of 5 would give 255 * 8 / 4 = 510 for red.
    EXPECT_EQ(handleText(gradientStepper("CX000000", "CXFF0000", 5, 9)), "CXFF0000");  // kept within a byte
    EXPECT_EQ(validCRenderPlatform(), 0);  // the host has no platform symbols
}

}  // namespace
}  // namespace zor
