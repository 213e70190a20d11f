// The module entries linked into this binary, as minihost registers them in process.
#include <gtest/gtest.h>

#include "fake_host.h"
#include "host/module_globals.h"
#include "panel/qvpanl_entry.h"
#include "plot/qvplot_entry.h"
#include "record_checks.h"
#include "zor/step_exit.h"

namespace {

using namespace recordchecks;

// Runs both module entries inside the test binary, against a fake host whose block carries
// kxSystem.
class InProcessEntry : public ::testing::Test {
protected:
    void SetUp() override { host.setKxSystem(&kxSystem); }
    void TearDown() override {
        // These globals belong to the test binary and outlive a test, while pidb and kxSystem die
        // with the fixture, so clearing them leaves no dangling pointers for the next test. The
        // host anchor is not cleared here because the FakeHost destructor restores it.
        v_global_pidb_anchor = nullptr;
        Exported_KXHandle = nullptr;
    }
    fakehost::FakeHost host;
    zor::KxSystem kxSystem{};
    zor::ProcedureIdentity pidb{};
};

TEST_F(InProcessEntry, McnMainKeepsTheAnchorsAndTheKernelHandle) {
    // FakeHost has already put its block in the anchor, so it is emptied first; otherwise the
    // check below would pass even if mcn_main stored nothing.
    v_global_gcb_anchor = nullptr;
    const void* image = qvplot::mcn_main(host.block(), &pidb);
    EXPECT_EQ(image, &qvplot::imageInformation);
    EXPECT_EQ(v_global_gcb_anchor, host.block());
    EXPECT_EQ(v_global_pidb_anchor, &pidb);
    EXPECT_EQ(Exported_KXHandle, &kxSystem);

    EXPECT_EQ(qvpanel::mcn_main(host.block(), &pidb), &qvpanel::imageInformation);
}

TEST_F(InProcessEntry, RecordsOfBothProcedures) {
    const void* plot = qvplot::mcn_main(host.block(), &pidb);
    const void* panel = qvpanel::mcn_main(host.block(), &pidb);
    expectImageRecord(plot);
    expectSameImage(plot, panel);
    const unsigned char* plotProc = onlyProcedure(plot);
    const unsigned char* panelProc = onlyProcedure(panel);
    expectProcedureRecord(plotProc, "zorqvplo", reinterpret_cast<const void*>(&qvplot::zorqvplo));
    expectProcedureRecord(panelProc, "zorqvpan", reinterpret_cast<const void*>(&qvpanel::zorqvpan));
    expectSiblingProcedures(plotProc, panelProc);
}

TEST_F(InProcessEntry, VersionRecord) { expectVersionRecord(&kxvercn1); }

TEST(ExitStep, StopsTheProcessWhenTheExitServiceReturns) {
    fakehost::FakeHost host;
    // The usual fake in this slot throws StepExit. This one simply returns, so exitStep has to end
    // the process itself for the test to pass.
    host.block()->vectors[1][0] = reinterpret_cast<void*>(+[](int32_t, int32_t) {});
    EXPECT_DEATH(zor::exitStep(0, 0), "");
}

}  // namespace
