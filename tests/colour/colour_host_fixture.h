// A minihost program run and step for the colour code: the module side reaches the host's
// services through the control block, as inside a procedure module.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "host/module_globals.h"
#include "minihost/objects/kx_layer.h"
#include "minihost/supervisor/host.h"

namespace zor::colourtest {

class HostStep : public ::testing::Test {
protected:
    void SetUp() override { start({}); }
    void TearDown() override { finish(); }

    void start(minihost::RunOptions options) {
        minihost::beginProgramRun({}, std::move(options));
        minihost::beginStep(1, "QVPLOT");
        minihost::objects::beginStep();
        v_global_gcb_anchor = minihost::controlBlock();
    }
    void finish() {
        if (minihost::objects::stepOpen()) minihost::objects::endStep();
        if (minihost::stepOpen()) minihost::endStep();
        if (minihost::programRunOpen()) minihost::endProgramRun();
        v_global_gcb_anchor = nullptr;
    }

    // Messages (set, number) logged so far in this run.
    int count(int set, int number) const {
        int n = 0;
        for (const auto& m : minihost::messages())
            if (m.set == set && m.number == number) ++n;
        return n;
    }
};

}  // namespace zor::colourtest
