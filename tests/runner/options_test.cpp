// OPTIONS items applied to the run's settings.
#include <gtest/gtest.h>

#include "minihost/runner/options.h"

namespace {

using minihost::RunOptions;
using namespace minihost::runner;

// Parses option texts into items, applies them to a RunOptions and checks the result. applyOption
// returns an error that is empty on success. Valued settings land in the text map under their
// upper-case name, while switches and test hooks set fields of their own.
OptionItem item(const char* name) { return optionItemFromText(name); }

TEST(Options, ValuedItemsAreKeptUnderTheirName) {
    RunOptions o;
    for (const char* text : {"DEBUG=SYN SEM", "DEVICE=png", "MISSING=-", "QMTLANGCHG=-2", "DEBUGMODULES=qvplot qvpanel",
                             "namerule=any", "OBSLIMIT=0", "CELLLIMIT=50", "BINLIMIT=7", "SUBPIXEL=off", "LAST=mine.sales",
                             "RECORDROWS=5000"})
        ASSERT_FALSE(applyOption(o, item(text))) << text;
    EXPECT_EQ(o.text.at("DEBUG"), "SYN SEM");
    EXPECT_EQ(o.text.at("DEVICE"), "png");
    EXPECT_EQ(o.text.at("MISSING"), "-");
    EXPECT_EQ(o.text.at("QMTLANGCHG"), "-2");
    EXPECT_EQ(o.text.at("DEBUGMODULES"), "qvplot qvpanel");
    // Keyword values are stored in upper case, so "any" becomes "ANY"; free values such as png and
    // mine.sales keep their case.
    EXPECT_EQ(o.text.at("NAMERULE"), "ANY");
    EXPECT_EQ(o.text.at("SUBPIXEL"), "OFF");
    EXPECT_EQ(o.text.at("LAST"), "mine.sales");
    // Zero is a valid limit, and numbers are kept as text.
    EXPECT_EQ(o.text.at("OBSLIMIT"), "0");
    EXPECT_EQ(o.text.at("RECORDROWS"), "5000");
    EXPECT_TRUE(applyOption(o, item("RECORDROWS=-1"))) << "a row count is 0 or more";
}

TEST(Options, SwitchesAndTestHooksSetTheirFields) {
    RunOptions o;
    EXPECT_TRUE(o.byline);
    ASSERT_FALSE(applyOption(o, item("NOBYLINE")));
    EXPECT_FALSE(o.byline);
    // Option names match in any case, and the plain name undoes its NO form.
    ASSERT_FALSE(applyOption(o, item("byline")));
    EXPECT_TRUE(o.byline);
    ASSERT_FALSE(applyOption(o, item("NOOUTPUTSTORE")));
    ASSERT_FALSE(applyOption(o, item("FAILGATES")));
    ASSERT_FALSE(applyOption(o, item("FAILALLOC=3")));
    EXPECT_TRUE(o.noOutputStore);
    EXPECT_TRUE(o.failGates);
    EXPECT_EQ(o.failAllocAfter, 3);
}

TEST(Options, RefusedItemsLeaveTheSettingsAlone) {
    // All refused items share one RunOptions, so a trace left by any of them shows in the checks
    // after the loop.
    RunOptions o;
    for (const char* text : {"NOSUCH", "NOSUCH=1", "MISSING=", "MISSING=ab", "QMTLANGCHG=1.5", "NAMERULE=LOOSE",
                             "BYLINE=1", "FAILALLOC=-1", "LAST=1abc"}) {
        const auto error = applyOption(o, item(text));
        EXPECT_TRUE(error) << text;
    }
    EXPECT_TRUE(o.text.empty());
    EXPECT_EQ(o.failAllocAfter, 0);
}

}  // namespace
