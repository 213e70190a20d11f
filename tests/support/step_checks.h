// Checks every end-to-end step of both procedures makes: a step releases all it made, so the
// host never has to free objects it left (the host's note 990/16); and every graph it draws
// has its texts whole and apart (no crowded-graph note, 990/73) unless the test expects it.
#pragma once
#include <gtest/gtest.h>

#include "minihost/runner/runner.h"

namespace test_support {

// Fails the running test for each step of the run whose log holds 990/16.
inline void expectNoObjectsLeft(const minihost::RunResult& result) {
    for (const minihost::StepResult& step : result.steps)
        for (const auto& m : step.messages)
            if (m.set == 990 && m.number == 16)
                ADD_FAILURE() << "step " << step.number << " (" << step.procedure << ") left objects to the host:\n"
                              << step.log;
}

// Fails the running test for each graph of the run the host names as crowded (990/73: a text
// of it cut, left out or overprinting another), unless `crowdedExpected`.
inline void expectWholeTexts(const minihost::RunResult& result, bool crowdedExpected = false) {
    if (crowdedExpected) return;
    for (const minihost::StepResult& step : result.steps)
        for (const auto& m : step.messages)
            if (m.set == 990 && m.number == 73)
                ADD_FAILURE() << "step " << step.number << " (" << step.procedure << "): " << m.text << "\n" << step.log;
}

}  // namespace test_support
