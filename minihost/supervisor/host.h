// minihost's internal API of the supervisor: program-run and step state, the log and
// message catalogue, options, pools and the clock. Every minihost family uses it; the
// modules never see it (they reach the host through the service tables only).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zor/records.h"

namespace minihost {

// One insert of a catalogue message: %T text, %I int32, %L int64, %D double.
using Insert = std::variant<std::string, int32_t, int64_t, double>;

struct LoggedMessage {
    int step = 0;           // 1-based step number, 0 outside any step
    int set = 0;
    int number = 0;
    char level = 'N';       // 'E', 'W', 'N'
    std::vector<Insert> inserts;
    std::string text;       // the expanded text
};

// Settings of one program run, filled by the runner from OPTIONS and the command line.
struct RunOptions {
    std::map<std::string, std::string> text;  // option name (upper case) -> value as given
    bool byline = true;
    std::optional<std::string> clock;         // ISO date-time; real clock when absent
    int failAllocAfter = 0;                   // FAILALLOC=n: n-th and later allocations fail (0 off)
    bool failGates = false;                   // FAILGATES
    bool noOutputStore = false;               // NOOUTPUTSTORE
};

// --- program run and step lifecycle (called by the runner) ---
void beginProgramRun(const std::filesystem::path& outDir, RunOptions options);
void endProgramRun();  // runs the named-slot clean-up gates, frees run pools, flushes the log
void beginStep(int stepNumber, std::string_view procedureName);
void endStep();        // frees step pools and the scratch stack
RunOptions& runOptions();
const std::filesystem::path& outputDirectory();
int currentStep();

// --- control block and records the modules read ---
zor::HostControlBlock* controlBlock();
zor::HostTaskContext* taskContext();
zor::HostPool* defaultPool();
zor::HostPool* temporaryPool();
zor::SlotContext* sessionEnvironment();
zor::TitleStore* titleStore();

// --- log and catalogue ---
// Logs catalogue message (set, number) with its inserts; returns the expanded text.
std::string logMessage(int set, int number, const std::vector<Insert>& inserts = {});
void logLine(std::string_view text);         // a raw log line (no prefix)
const std::vector<LoggedMessage>& messages();  // messages of the whole run, in order
std::string logText();                       // whole log so far
std::optional<std::string> catalogueText(int set, int number);

// --- clock ---
double nowLocalSeconds();  // seconds since 1970-01-01T00:00, local; fixed when --clock given

}  // namespace minihost
