// The debugging module list, the hex reader and the attribute read-back, through a running host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "colour_host_fixture.h"
#include "host/services.h"
#include "host/debug_modules.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/output_helpers.h"

namespace zor {
namespace {

using colourtest::HostStep;

// Checks host services that need a running minihost step: the DEBUGMODULES list, the hex reader
// and attributes set and read back on an object. The module list is read through zbugi, which sees
// only the options its run was started with, so each table row gets a run of its own. The other
// tests share the fixture's ordinary run and start from values the call must visibly change.
struct DebugCase {
    const char* setting;
    const char* name;
    int32_t answer;
};

class DebugModules : public HostStep {
protected:
    // Left empty because ask opens a run for each case itself, with the option already set.
    void SetUp() override {}
    // The setting has to be in the options before start, and the answer has to be fetched before
    // finish closes the run.
    int32_t ask(const char* setting, const char* name) {
        minihost::RunOptions options;
        options.text["DEBUGMODULES"] = setting;
        start(options);
        const int32_t answer = zbugi(name);
        finish();
        return answer;
    }
};

TEST_F(DebugModules, WordsNameModules) {
    // A word must match the whole name unless it ends in a star, so both zorqvplox and zorqvpl
    // miss zorqvplo. No number, or nothing after the equals sign, means 1. A later word for the
    // same module overrides an earlier one, blanks and commas separate words, and a leading "- "
    // in the asked name is ignored.
    const DebugCase cases[] = {
        {"ZORQVPLO", "zorqvplo", 1},
        {"zor*=3", "zorqvplo", 3},
        {"zorqvplox", "zorqvplo", 0},
        {"zorqvplo=2 zorqvplo=0", "zorqvplo", 0},
        {"zorqvpan zorqvplo=5", "zorqvplo", 5},
        {"zorqvpan", "zorqvplo", 0},
        {"zorqvpl", "zorqvplo", 0},
        {"", "zorqvplo", 0},
        {"  other,  zorqvpan=7  ", "- zorqvpan", 7},
        {"zorqvplo=", "zorqvplo", 1},
    };
    for (const DebugCase& c : cases) EXPECT_EQ(ask(c.setting, c.name), c.answer) << c.setting << " / " << c.name;
}

class Helpers : public HostStep {};

TEST_F(Helpers, HexReaderUpperCasesAndKeepsLastEightDigits) {
    // The reader upper-cases the digits in place, so it needs a writable array and not a literal.
    char ff[] = "ff";
    EXPECT_EQ(gdcvhex(ff, 2), 255u);
    EXPECT_STREQ(ff, "FF");
    char ten[] = "123456789a";
    // Ten digits do not fit 32 bits: the leading 12 is shifted out and 3456789A remains.
    EXPECT_EQ(gdcvhex(ten, 10), 0x3456789Au);
    char none[] = "";
    EXPECT_EQ(gdcvhex(none, 0), 0u);
    char bad[] = "1G";
    EXPECT_EQ(gdcvhex(bad, 2), 15u);  // 1 * 16 - 1
}

TEST_F(Helpers, AttributeReadBack) {
    KxObject* root = nullptr;
    ASSERT_EQ(xobinit(&root, 0), 0);
    MethodArg create[] = {argText(A_packageName, "collection"), argText(A_className, "associativearray"),
                          argObjectOut(A_createdObject)};
    ASSERT_EQ(kxCall(root, M_create, create), 0);
    KxObject* map = cellObject(create[2]);
    const TextHandle absent = qmttxt("XBIN_INCREMENT", 14);
    MethodArg result;
    // The garbage fill proves that the call itself clears the cell when the attribute is absent.
    std::memset(&result, 0x5A, sizeof result);
    EXPECT_EQ(qmtscvl(&result, map, absent, 0), &result);
    const MethodArg zero{};
    EXPECT_EQ(std::memcmp(&result, &zero, sizeof result), 0);

    const TextHandle present = qmttxt("___NOBS___", 10);
    MethodArg value = argDouble(0, 42.0);
    ASSERT_EQ(qmtadvl(map, present, &value, 1), 0);
    qmtscvl(&result, map, present, 1);
    EXPECT_EQ(result.type, MA_DOUBLE);
    EXPECT_EQ(result.value.d, 42.0);
    kxRelease(map);
}

TEST_F(Helpers, NamedValueWithUnknownLetterIsRefused) {
    int32_t value = 7;
    // The refusal shows twice, in the return value 1 and in a log line that names the letter.
    EXPECT_EQ(qmtaddf(nullptr, nullptr, &value, 'q'), 1);
    EXPECT_NE(minihost::logText().find("odsaddfact: unknown format q"), std::string::npos);
}

}  // namespace
}  // namespace zor
