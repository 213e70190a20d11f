// Overlay compatibility and attribute-cycling codes over statement keyword lists.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "common/overlay_checks.h"
#include "common_fixture.h"
#include "zor/parse.h"

namespace zor::commontest {
namespace {

// A step's statement list: the PROC statement, then one statement per keyword. A keyword
// followed by "/N" carries the NOMARKERS flag.
class Step {
public:
    // The PROC statement always comes first, so an empty keyword list still gives one node and
    // first() has something to point to. Order matters: the tests compare lists such as SCATTER,
    // VBAR and VBAR, SCATTER.
    explicit Step(const std::vector<std::string>& keywords) {
        add("QVPLOT");
        for (const std::string& k : keywords) add(k);
    }
    const StatementNode* first() const { return &nodes_.front(); }

private:
    // Taken by value because the "/N" suffix is cut off in place before the keyword is copied into
    // the node.
    void add(std::string keyword) {
        // A deque keeps references to its elements valid when it grows at the end. The next
        // pointers rely on this; a vector would move the nodes and leave them dangling.
        StatementNode& node = nodes_.emplace_back();
        // Zeroing clears the flags and leaves next null, so the newest node ends the list until
        // another one is added.
        std::memset(&node, 0, sizeof node);
        // "REG/N" becomes "REG" with the flag set. The size test demands at least one character
        // before the suffix.
        if (keyword.size() > 2 && keyword.substr(keyword.size() - 2) == "/N") {
            keyword.resize(keyword.size() - 2);
            setFlag(node.flags, kFlagNoMarkers);
        }
        // The keyword field is padded with blanks and the copy brings no terminating null.
        std::memset(node.keyword, ' ', sizeof node.keyword);
        std::memcpy(node.keyword, keyword.data(), keyword.size());
        // The new node is already at size() - 1, so its predecessor is at size() - 2. The PROC
        // node has no predecessor and skips this step.
        if (nodes_.size() > 1) nodes_[nodes_.size() - 2].next = &node;
    }
    std::deque<StatementNode> nodes_;
};

using OverlayChecks = HostStep;

// Several pairs appear in both orders, as the verdict must not depend on which statement comes
// first. The longer lists show that a conflict with a later statement is found too: LOESS and
// PBSPLINE go together, but HISTOGRAM after them is refused.
TEST_F(OverlayChecks, OverlayMatrix) {
    struct Case {
        std::vector<std::string> keywords;
        int32_t message;  // 0 allowed, else 854/message
    } cases[] = {
        {{}, 0},
        {{"SCATTER", "SERIES", "REG"}, 0},
        {{"VBAR", "HBAR"}, kMsgMixedOrientation},
        {{"HLINE", "VLINE"}, kMsgMixedOrientation},
        {{"VBAR", "VLINE"}, 0},
        {{"HBAR", "DOT", "HLINE"}, 0},
        {{"VBAR", "SCATTER"}, kMsgIncompatiblePlots},
        {{"SCATTER", "VBAR"}, kMsgIncompatiblePlots},
        {{"HISTOGRAM", "DENSITY", "FRINGE"}, 0},
        {{"HISTOGRAM", "SCATTER"}, kMsgIncompatiblePlots},
        {{"HISTOGRAM", "REG"}, kMsgIncompatiblePlots},
        {{"VBOX", "HBOX"}, kMsgIncompatiblePlots},
        {{"VBOX", "SCATTER"}, 0},
        {{"VBOX", "REG"}, kMsgIncompatiblePlots},
        {{"REG", "VBOX"}, kMsgIncompatiblePlots},
        {{"HBARPARM", "FRINGE"}, kMsgIncompatiblePlots},
        {{"FRINGE", "HBARPARM"}, kMsgIncompatiblePlots},
        {{"NEEDLE", "HBARBASIC"}, kMsgIncompatiblePlots},
        {{"VBARPARM", "SCATTER", "STEP"}, 0},
        {{"ELLIPSEPARM", "SCATTER"}, 0},
        {{"LOESS", "PBSPLINE", "HISTOGRAM"}, kMsgIncompatiblePlots},
        {{"XAXIS", "KEYLEGEND", "REFLINE", "SCATTER"}, 0},
        {{"FRINGE", "HBOX"}, kMsgIncompatiblePlots},
        {{"DOT", "FRINGE"}, kMsgIncompatiblePlots},
    };
    for (const Case& c : cases) {
        // The counts run on from case to case, so each case compares against the values taken just
        // before its own call.
        const int before22 = count(854, 22), before24 = count(854, 24);
        Step step(c.keywords);
        std::string label;
        for (const auto& k : c.keywords) label += k + " ";
        // The return value only says refused (1) or allowed (0). The two differences below tell
        // which message was logged, that it was logged once, and that the other one was not.
        EXPECT_EQ(checkOverlays(step.first()), c.message ? 1 : 0) << label;
        EXPECT_EQ(count(854, 22) - before22, c.message == kMsgMixedOrientation ? 1 : 0) << label;
        EXPECT_EQ(count(854, 24) - before24, c.message == kMsgIncompatiblePlots ? 1 : 0) << label;
    }
}

// The code depends on the kind of plot, on how many there are and on NOMARKERS. Two fit plots give
// 8 and three give 9, but one "/N" among them turns these into 2 and 3. DENSITY goes from 4 to 5
// with the third statement, while SCATTER and SERIES give 1 for two or three.
TEST_F(OverlayChecks, AutoCycleCodes) {
    struct Case {
        std::vector<std::string> keywords;
        int32_t code;
    } cases[] = {
        {{}, 0},
        {{"SCATTER"}, 0},
        {{"SCATTER", "SCATTER"}, 1},
        {{"SCATTER", "SERIES"}, 0},
        {{"SERIES", "SERIES", "SERIES"}, 1},
        {{"REG", "LOESS"}, 8},
        {{"REG/N", "LOESS"}, 2},
        {{"REG", "LOESS", "PBSPLINE"}, 9},
        {{"REG", "LOESS/N", "PBSPLINE"}, 3},
        {{"DENSITY", "DENSITY"}, 4},
        {{"DENSITY", "DENSITY", "DENSITY"}, 5},
        {{"VLINE", "VLINE"}, 6},
        {{"VLINE", "HLINE", "VLINE"}, 6},
        {{"ELLIPSE", "ELLIPSEPARM"}, 7},
        {{"REG", "SCATTER"}, 0},
        // The walk stops at the mismatch: the fits after it are not counted.
        {{"SCATTER", "SERIES", "REG", "LOESS"}, 0},
        {{"REG", "LOESS", "SCATTER", "SERIES"}, 8},
        {{"SCATTER", "SCATTER", "REG", "LOESS"}, 1},
    };
    for (const Case& c : cases) {
        Step step(c.keywords);
        std::string label;
        for (const auto& k : c.keywords) label += k + " ";
        EXPECT_EQ(checkAutoCycle(step.first()), c.code) << label;
    }
}

}  // namespace
}  // namespace zor::commontest
