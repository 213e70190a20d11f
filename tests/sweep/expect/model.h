// The expectation model: from a program's statements and options and its data sets (read
// through the data layer), what each figure must show, compared with what the drawer drew
// (seen.h). It is a second reading of the rules of the options, written apart from the drawer
// and the modules: the order of the categories of a discrete axis and the order a line joins
// them in, the panels of a page and the rows each draws, the look of each group and the
// legend's entries, values at the places their axis gives them, tick texts read back through
// their format, and options drawn as given. Each check counts the things it compared.
#pragma once
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "minihost/supervisor/host.h"
#include "tests/sweep/expect/seen.h"

namespace expect {

struct Fault {
    std::string check;
    std::string what;
};

struct Report {
    std::map<std::string, std::size_t> compared;  // check -> things compared
    std::vector<Fault> faults;
    void count(const std::string& check, std::size_t n = 1) { compared[check] += n; }
    void fault(const std::string& check, std::string what) { faults.push_back({check, std::move(what)}); }
};

// What one step of a run did: its return code, its messages and how many figures it drew
// (the figures of a run come in step order).
struct StepOutcome {
    int returnCode = 0;
    std::vector<minihost::LoggedMessage> messages;
    std::size_t figures = 0;
};

// Every check of the model, by name.
const std::vector<std::string>& checkNames();

// Holds the figures of a program's run to what its text and its data (the folder of its WORK
// library) say.
Report checkProgram(std::string_view programText, const std::filesystem::path& data, const std::vector<Seen>& figures,
                    const std::vector<StepOutcome>& steps);

}  // namespace expect
