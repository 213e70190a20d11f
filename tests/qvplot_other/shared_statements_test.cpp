// The statement functions both procedures compile, called once with QVPLOT's record and once
// with a QVPANEL record in the same binary: each call answers through the caller's own
// processVariable, so with the caller's role rules and messages. QVPANEL's record uses a
// stand-in for its processVariable that records the roles and refuses a character variable
// with the panel message 860/6, and has no secondary axes.
#include <string>
#include <vector>

#include "common/shared_statements.h"
#include "common/template_text.h"
#include "host/services.h"
#include "fixture.h"
#include "minihost/objects/kx_layer.h"
#include "panel/qvpanlg.h"
#include "plot/qvplotp.h"
#include "plot/qvplot_translators.h"

namespace qvplot_other_test {
namespace {

using zor::StatementNode;

// Roles handed to the panel stand-in, as "role:variable".
std::vector<std::string>& panelRoles() {
    static std::vector<std::string> roles;
    return roles;
}

int32_t panelProcessVariable(zor::KxObject*, const char* role, int32_t roleLength, int32_t variable,
                             zor::ProcedureState*, const char*) {
    panelRoles().push_back(std::string(role, static_cast<size_t>(roleLength)) + ":" + std::to_string(variable));
    if (variable != kName) return 0;
    zor::xpmlog(860, 6, 7, " Class=");
    return 1;
}

const zor::ProcedureCalls kPanelCalls{&panelProcessVariable, 0, 0};

class SharedStatements : public OtherTest {
protected:
    void SetUp() override {
        OtherTest::SetUp();
        panelRoles().clear();
    }
};

TEST_F(SharedStatements, BothModulesAreLinkedIntoThisBinary) {
    // The panel module's own grammar tables are here beside QVPLOT's translators.
    EXPECT_NE(qvpanel::qvpanlg(), nullptr);
}

TEST_F(SharedStatements, AxisTablePrePassCallsTheCallersProcessVariable) {
    StatementNode* s = one("XAXISTABLE Age / X=Height CLASS=Sex;");
    zor::parseAxisTableVars(kPanelCalls, minihost::objects::stepRoot(), s, &state_, 0, 0);
    EXPECT_EQ(panelRoles(), (std::vector<std::string>{" Value=:" + std::to_string(kAge),
                                                      " X=:" + std::to_string(kHeight),
                                                      " Class=:" + std::to_string(kSex)}));
    EXPECT_TRUE(columnNames().empty());  // QVPLOT's processVariable was not called

    zor::parseAxisTableVars(qvplot::kQvplotCalls, minihost::objects::stepRoot(), s, &state_, 0, 0);
    EXPECT_EQ(columnNames(), (std::vector<std::string>{"Age", "Height", "Sex"}));
    EXPECT_EQ(panelRoles().size(), 3u);
}

TEST_F(SharedStatements, AxisTablePrePassStopsOnTheCallersRefusal) {
    StatementNode* s = one("XAXISTABLE Age Sales / CLASS=Name;");
    zor::parseAxisTableVars(kPanelCalls, minihost::objects::stepRoot(), s, &state_, 0, 0);
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"860/6"}));
    // The refused class variable ends the pass before the second variable.
    EXPECT_EQ(panelRoles(), (std::vector<std::string>{" Value=:" + std::to_string(kAge),
                                                      " Class=:" + std::to_string(kName)}));
}

// The colour column calls no processVariable; its messages are the shared code's in both
// procedures.
TEST_F(SharedStatements, ColourColumnOfASummarisedChart) {
    const char keyword[] = "VBAR                            ";
    one("VBAR Region / RESPONSE=Sales;");  // opens the data set the variables come from
    zor::KxObject* out = newStream();
    EXPECT_EQ(zor::processCatColorRespVariable(out, kName, &state_, keyword, 12, 1, ""), 1);
    EXPECT_EQ(zor::processCatColorRespVariable(out, kSales, &state_, keyword, 12, 2, "nosuch"), 0);
    EXPECT_EQ(zor::processCatColorRespVariable(out, kSales, &state_, "DOT", 0, 3, ""), 0);
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/6", "854/122"}));
    EXPECT_EQ(text(out), " ColorResponse=_Mean2_Sales_ ColorResponse=_Sum3_Sales_");
    EXPECT_EQ(ints(state_.catPlotKinds), (std::vector<int32_t>{zor::kCatPlotBar, zor::kCatPlotBar, zor::kCatPlotDot}));
    EXPECT_EQ(columnNames(), (std::vector<std::string>{"Sales"}));
}

TEST_F(SharedStatements, AxisTableInfoReadsTheCallersSecondaryAxisFlags) {
    StatementNode* s = one("SCATTER X=Height Y=Weight / Y2AXIS;");
    copyFlags(s);
    zor::getAxisTableInfo(qvplot::kQvplotCalls, s, &state_);
    EXPECT_EQ(state_.axisTableColAxis, 1);
    EXPECT_EQ(state_.axisTableRowAxis, 2);
    zor::getAxisTableInfo(kPanelCalls, s, &state_);
    EXPECT_EQ(state_.axisTableColAxis, 1);
    EXPECT_EQ(state_.axisTableRowAxis, 1);
    EXPECT_EQ(zor::handleText(state_.axisTableColCat), "Height");
    EXPECT_EQ(zor::handleText(state_.axisTableRowCat), "Weight");
}

}  // namespace
}  // namespace qvplot_other_test
