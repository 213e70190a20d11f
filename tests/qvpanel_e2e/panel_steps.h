// Running a QVPANEL program in process for the end-to-end tests: the procedure linked into the
// test, the test data folder, a fixed clock.
#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "panel/qvpanl_entry.h"
#include "tests/support/step_checks.h"

namespace qvpanel_e2e {

using MessageId = std::pair<int, int>;

// Runs the program; `out` is the output folder (a fresh temporary one when empty). A step that
// leaves objects to the host fails the test, and so does a graph with texts cut, left out or
// overprinting each other unless `crowded` says the test expects one.
inline minihost::RunResult runProgram(const std::string& program, const std::filesystem::path& out = {}, bool crowded = false) {
    minihost::output::registerOutputClasses();
    minihost::Runner runner;
    runner.registerModule("QVPANEL", &qvpanel::mcn_main);
    runner.setData(QVPANEL_E2E_DATA);
    runner.setClock("2024-05-01T10:00:00");
    if (!out.empty()) runner.setOut(out);
    minihost::RunResult result = runner.run(program);
    test_support::expectNoObjectsLeft(result);
    test_support::expectWholeTexts(result, crowded);
    return result;
}

// The messages of a step, without the step's end (990/1), the objects note (990/16) and the
// notes on what its pictures leave out (990/60, 990/61: the drawing tests hold them).
inline std::vector<MessageId> ids(const minihost::StepResult& step) {
    std::vector<MessageId> result;
    for (const auto& m : step.messages)
        if (m.set != 990 || (m.number != 1 && m.number != 16 && m.number != 60 && m.number != 61))
            result.emplace_back(m.set, m.number);
    return result;
}

// Whether the host had to free objects the step left behind (its note 990/16).
inline bool objectsLeft(const minihost::StepResult& step) {
    for (const auto& m : step.messages)
        if (m.set == 990 && m.number == 16) return true;
    return false;
}

// The statements inside the prototype layout of a panel template (after its options).
inline std::string prototypeOf(const std::string& t) {
    const size_t head = t.find("layout prototype / __QVPROC");
    if (head == std::string::npos) return {};
    const size_t from = t.find(';', head) + 1;
    return t.substr(from, t.find("endlayout;", from) - from);
}

}  // namespace qvpanel_e2e
