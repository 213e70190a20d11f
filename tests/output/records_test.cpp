// Output context, global block, colour parsing, entry removal and the template compiler class.
#include "output_harness.h"

namespace {

using namespace outtest;
namespace svc = minihost::svc;

using Records = OutputTest;

// The context and the global block come from separate calls but must hand out the same settings
// pointer, so a limit changed through one is seen through the other.
TEST_F(Records, ContextAndGlobalBlockShareOneSettingsBlock) {
    zor::OutputContext* ctx = svc::qmttini(0);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(svc::qmttini(0), ctx) << "one context per step";
    // These characters are read by byte offset from the start of the context, so a layout change
    // that moves them fails here even though named access to the fields would still compile.
    const char* bytes = reinterpret_cast<const char*>(ctx);
    EXPECT_EQ(bytes[629], '^');
    EXPECT_EQ(bytes[631], '{');
    EXPECT_EQ(bytes[632], '}');
    zor::OutputSettings* s = ctx->settings;
    EXPECT_EQ(s->observationLimit, 2000000);
    EXPECT_EQ(s->cellLimit, 10000);
    EXPECT_EQ(s->subpixel, 0);
    EXPECT_EQ(s->panelPageCount, 0);
    EXPECT_EQ(s->histogramBinLimit, 5000);

    zor::OutputGlobalBlock* block = svc::qmtggcb(nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->settings, s);
    EXPECT_EQ(block->flags, 0u);
    ASSERT_NE(block->outputStoreHolder, nullptr);
    // The cell goes in as a null object and the call fills it in place, so the store is read back
    // from the same vector.
    std::vector<MethodArg> cells{object(nullptr, zor::A_outputStore)};
    ASSERT_EQ(getAttributes(block->outputStoreHolder, cells), 0);
    EXPECT_NE(cells[0].value.p, nullptr);
}

TEST_F(Records, EveryStepStartsWithFreshSettings) {
    svc::qmttini(0)->settings->panelPageCount = -99;
    // The object layer is ended before the host's step and begun after the next one, which keeps
    // its lifetime inside the step. The settings are then fetched anew, as the -99 belonged to the
    // block of the step that ended.
    minihost::objects::endStep();
    minihost::endStep();
    minihost::beginStep(2, "QVPANEL");
    minihost::objects::beginStep();
    EXPECT_EQ(svc::qmttini(0)->settings->panelPageCount, 0);
}

class RecordsWithOptions : public OutputTest {
    minihost::RunOptions options() override {
        minihost::RunOptions o;
        o.noOutputStore = true;
        // Option values are text and must arrive converted: "50" and "7" as integers, "on" as 1.
        o.text["OBSLIMIT"] = "50";
        o.text["BINLIMIT"] = "7";
        o.text["SUBPIXEL"] = "on";
        return o;
    }
};

TEST_F(RecordsWithOptions, OptionsSetTheLimitsAndNoOutputStoreHidesTheHolder) {
    zor::OutputSettings* s = svc::qmttini(0)->settings;
    EXPECT_EQ(s->observationLimit, 50);
    EXPECT_EQ(s->histogramBinLimit, 7);
    EXPECT_EQ(s->subpixel, 1);
    // Without an output store the block itself still exists and just its holder is null, so code
    // that reaches the store through the block has to test the holder first.
    EXPECT_EQ(svc::qmtggcb(nullptr)->outputStoreHolder, nullptr);
}

TEST_F(Records, ColourTextsAreClassified) {
    struct Case {
        const char* text;
        char cls;
        int r, g, b, a;
    };
    // Two hex digits make one channel. CXFF8000 gives FF, 80, 00 = 255, 128, 0 with alpha 255 by
    // default; the RGBA and A prefixes take a fourth pair, which is the alpha and comes last.
    // gray4F repeats its one pair in all three channels. CXFF80 is a pair short and #GG0000 has no
    // hex digits in its first pair, so both are refused.
    const Case cases[] = {
        {"CXFF8000", 'x', 255, 128, 0, 255}, {"#00ff7f", 'x', 0, 255, 127, 255},
        {"RGBA10203040", 'x', 0x10, 0x20, 0x30, 0x40}, {"A0A0B0C80", 'x', 0x0A, 0x0B, 0x0C, 0x80},
        {"gray4F", 'x', 0x4F, 0x4F, 0x4F, 255}, {"GREY00", 'x', 0, 0, 0, 255},
        {"navy", 'n', 0, 0, 0x80, 255}, {"LightGray", 'n', 0xD3, 0xD3, 0xD3, 255},
        {"notacolour", 'c', 0, 0, 0, 0}, {"CXFF80", 'c', 0, 0, 0, 0}, {"#GG0000", 'c', 0, 0, 0, 0},
        {"", 'c', 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The result is zeroed for each case so that nothing carries over from the one before.
        // Bytes 0 to 3 take the channels and byte 12 the class letter.
        unsigned char r[24] = {};
        const int32_t status = svc::qmtgtclr(c.text, static_cast<int32_t>(std::strlen(c.text)), r, 0);
        EXPECT_EQ(r[12], static_cast<unsigned char>(c.cls)) << c.text;
        if (c.cls == 'c') {
            // An unknown text still sets its class letter, but the status says not found. The
            // channels of these cases are not compared.
            EXPECT_TRUE(zor::isNotFound(status)) << c.text;
            continue;
        }
        EXPECT_EQ(status, 0) << c.text;
        EXPECT_EQ(r[0], c.r) << c.text;
        EXPECT_EQ(r[1], c.g) << c.text;
        EXPECT_EQ(r[2], c.b) << c.text;
        EXPECT_EQ(r[3], c.a) << c.text;
    }
}

TEST_F(Records, RemovingTheLastGraphAcceptsAnAbsentEntry) {
    EXPECT_TRUE(zor::isNotFound(svc::qmtdels("___graph___", 11)));
    EXPECT_TRUE(minihost::messages().empty()) << "an absent entry logs nothing";
}

TEST_F(Records, TemplateTextIsWrittenAndAFailedCompileReportsWhere) {
    int32_t status = 0;
    // The ScatterPlot line lacks its semicolon, so the statement runs on into endlayout and the
    // compile must fail.
    const std::string bad = "define statgraph t;\nbegingraph;\nlayout overlay;\nScatterPlot X=a Y=b\nendlayout;endgraph;end;";
    EXPECT_EQ(compile(bad, &status), nullptr);
    EXPECT_EQ(status, zor::HOST_COMPILE_ERROR);
    // The text has to be on disk although the compile failed.
    EXPECT_EQ(readFile(stepDir() / "template.txt"), bad);
    ASSERT_FALSE(minihost::messages().empty());
    const minihost::LoggedMessage& m = minihost::messages().back();
    EXPECT_EQ(m.set, 990);
    EXPECT_EQ(m.number, 10);
    ASSERT_EQ(m.inserts.size(), 4u);
    EXPECT_GT(std::get<int32_t>(m.inserts[0]), 0);  // line
    EXPECT_GT(std::get<int32_t>(m.inserts[1]), 0);  // column
    EXPECT_FALSE(std::get<std::string>(m.inserts[3]).empty());

    const std::string good = "define statgraph t;begingraph;layout overlay;ScatterPlot X=a Y=b;endlayout;endgraph;end;";
    zor::KxObject* compiled = compile(good, &status);
    EXPECT_EQ(status, 0);
    ASSERT_NE(compiled, nullptr);
    // The second compile replaces the text of the first; an appended file would not compare equal.
    EXPECT_EQ(readFile(stepDir() / "template.txt"), good);
    std::vector<MethodArg> set{i32(1, zor::A_templateOption), i32(1, zor::A_renderOption)};
    EXPECT_EQ(setAttributes(compiled, set), 0);
    EXPECT_EQ(intAttribute(compiled, zor::A_templateOption), 1);
}

TEST_F(Records, ColumnMapNamesTheComputedColumnsOfThePlots) {
    zor::KxObject* compiled = compile(
        "define statgraph t;begingraph;layout overlay;"
        "BoxPlot Y=w / category=g name='my box';"
        "LoessPlot X=a Y=b / clm=on group=g;"
        "Histogram a;DensityPlot a / kernel();HeatMap X=a Y=b;ScatterPlot X=a Y=b;"
        "endlayout;endgraph;end;");
    ASSERT_NE(compiled, nullptr);
    std::vector<MethodArg> cells{object(nullptr, zor::A_columnMap)};
    ASSERT_EQ(wobmth(compiled, zor::M_getColumnMap, cells), 0);
    zor::KxObject* map = static_cast<zor::KxObject*>(cells[0].value.p);
    ASSERT_NE(map, nullptr);

    // A name is built from a prefix for the kind of computation, the plot's name in capitals with
    // blanks as underscores, two underscores and the role. An unnamed plot uses its statement and
    // a number, as in LOESSPLOT1. clm=on brings the CLMLL and CLMLU columns and group=g the GP
    // column.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"BOX_MY_BOX__ST", "ST"},         {"BOX_MY_BOX__X", "X"},           {"BOX_MY_BOX__Y", "Y"},
        {"LOESS_LOESSPLOT1__X", "X"},      {"LOESS_LOESSPLOT1__Y", "Y"},     {"LOESS_LOESSPLOT1__CLMLL", "CLMLL"},
        {"LOESS_LOESSPLOT1__CLMLU", "CLMLU"}, {"LOESS_LOESSPLOT1__GP", "GP"}, {"BIN_HISTOGRAM1__X", "X"},
        {"BIN_HISTOGRAM1__Y", "Y"},        {"KERNEL_DENSITYPLOT1__Y", "Y"},  {"BIN2D_HEATMAP1__CR", "CR"},
    };
    for (const auto& [name, role] : expected) {
        std::vector<MethodArg> get{handle(h(name)), address(nullptr, 0, zor::MA_ADDRESS)};
        ASSERT_EQ(wobmth(map, zor::M_get, get), 0) << name;
        const auto* entry = static_cast<const zor::ColumnMapEntry*>(get[1].value.p);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->mark, 1) << name;
        EXPECT_EQ(str(entry->role), role) << name;
    }
    std::vector<MethodArg> count{i32(-1, zor::A_elementCount)};
    ASSERT_EQ(getAttributes(map, count), 0);
    // The sum runs over box, loess, histogram, density and heat map, 15 in all. The list above
    // names 12 of them, leaving out one density and two heat map columns.
    EXPECT_EQ(count[0].value.i32, 3 + 5 + 2 + 2 + 3) << "no columns for the scatter plot";
}

}  // namespace
