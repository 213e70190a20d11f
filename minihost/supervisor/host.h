// minihost's internal API of the supervisor: program-run and step state, the log and
// message catalogue, options, pools and the clock. Every minihost family uses it; the
// modules never see it (they reach the host through the service tables only).
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "minihost/supervisor/message_names.h"
#include "zor/kx.h"
#include "zor/records.h"

namespace minihost {

namespace files {
class Folder;
}

// One insert of a catalogue message: %T text, %I int32, %L int64, %D double.
using Insert = std::variant<std::string, int32_t, int64_t, double>;

// Where in the program a message points: line and column, 1-based; 0 when nowhere.
struct SourcePosition {
    int line = 0;
    int column = 0;
};

struct LoggedMessage {
    int step = 0;           // 1-based step number, 0 outside any step
    int line = 0;           // program line and column the message points at; 0 when none
    int column = 0;
    int set = 0;
    int number = 0;
    char level = 'N';       // 'E', 'W', 'N'
    std::vector<Insert> inserts;
    std::string text;       // the expanded text
};

// Settings of one program run, filled by the runner from OPTIONS and the command line.
struct RunOptions {
    // option name (upper case) -> value as given, quotes removed (MISSING='x' -> "x");
    // read by xoptcgt, xoptbgt, xyrcgef (DEBUGMODULES 4163, NAMERULE 4429) and yyrngef.
    std::map<std::string, std::string> text;
    bool byline = true;
    std::optional<std::string> clock;         // ISO date-time; real clock when absent
    int failAllocAfter = 0;                   // FAILALLOC=n: n-th and later allocations fail (0 off)
    bool failGates = false;                   // FAILGATES
    bool noOutputStore = false;               // NOOUTPUTSTORE
    bool writePng = true;                     // pictures of final graphs: graph<K>.png
    bool writeSvg = true;                     //   and graph<K>.svg
    double resolution = 96;                   // of the pictures, dots per inch (96: design size)
};

// --- program run and step lifecycle (called by the runner) ---
// The output folder of a run: `outDir`, made when missing, opened once and locked for the run
// (one run at a time writes in a folder; the lock goes with the handle's last copy). nullptr
// when it cannot be had, and `problem` says why (another run holds it, it cannot be opened or
// locked). The one place a run's folder is locked.
std::shared_ptr<const files::Folder> openRunFolder(const std::filesystem::path& outDir, std::string& problem);
// Starts a run: fresh log, message list, session environment, named-slot tables (with the
// initial slot "__GCB_GRAPH"), task heap. Every file of the run is made through `out`, a folder
// openRunFolder gave (nullptr: no files, the log kept in memory). Calling it while a run is
// open ends that run first.
void beginProgramRunIn(std::shared_ptr<const files::Folder> out, RunOptions options);
// The same for the folder at `outDir`, through openRunFolder; an empty outDir writes no files.
// When the folder cannot be had (another run holds it, say) the run starts without files and
// the reason is returned.
std::optional<std::string> beginProgramRun(const std::filesystem::path& outDir, RunOptions options);
// Ends a step still open, calls every named-slot clean-up gate as gate(holding table, value)
// (inside a clean-up task context, so gates may use every service), frees the run pools and
// closes the log files. messages() and logText() stay readable until the next run.
void endProgramRun();
// Starts a step: zeroed task context with records A/B, scratch stack, default and temporary
// pools, title-store slot cleared. Starts an implicit run (no files) when none is open.
void beginStep(int stepNumber, std::string_view procedureName);
void endStep();        // frees step pools, step memory, the scratch stack and the task context
// A file the step's module asked for was refused or could not be written (an ERROR was
// logged): the step's return code is then nonzero even when the module ends with 0.
void markStepIncomplete();
bool stepIncomplete();
// One of the step's files (its own, or one a module named) cannot be written: the step fails
// once its files are finished (output::finishStepFiles). The caller logs the message.
void markStepFileFailed();
// Whether a file of the current step failed since the last call; clears the mark.
bool takeStepFileFailed();
// Memory was refused under the step (an allocation of the host, of a pool the modules use, or
// of the drawing, on any thread): the step then ends with the memory message 990/22 and return
// code 1016, whatever part of it ran out and whatever it returned.
void markStepOutOfMemory();
bool stepOutOfMemory();
// Marks the step out of memory and logs 990/22 (`bytes` asked for, 0 when not known) unless
// the step logged it already.
void logOutOfMemory(int64_t bytes);
// What 990/22 says of the size: "4096 bytes requested", or "size not known" for 0.
std::string outOfMemorySize(int64_t bytes);
bool programRunOpen();
bool stepOpen();
RunOptions& runOptions();
const std::filesystem::path& outputDirectory();
// The output folder as opened when the run began (nullptr when the run writes no files): the
// run's files are made through it, whatever its path leads to later.
std::shared_ptr<const files::Folder> outputFolder();
// The run's own outputs, entries of its output folder (files, and folders with everything in
// them), which no file a module names may replace. Set by the runner once the program is read;
// cleared by beginProgramRun.
void protectRunOutputs(std::vector<std::string> entries);
// True when the file `name`, reached from the folder open at `dirFd`, is one of the run's own
// outputs, another name of one, or lies in one of its folders (files::isEntryOfAt: compared
// through the output folder's handle, whatever its path leads to by now).
bool isRunOutputAt(int dirFd, const std::filesystem::path& name);
// The same for `path`, absolute or relative to the current folder.
bool isRunOutput(const std::filesystem::path& path);
// The run's inputs, which no file a module names may replace either: `files` (the program) and
// every data set and sidecar (<member>.csv, <member>.json, any case) directly in one of
// `folders` (the libraries), and the file a member that is a symbolic link leads to. Set by the
// runner once the program is read.
void protectRunInputs(const std::vector<std::filesystem::path>& files,
                      const std::vector<std::filesystem::path>& folders);
// True when `path`, resolved as for isRunOutput, is one of the run's inputs.
bool isRunInput(const std::filesystem::path& path);
// True when the run's log or messages file could not be written (990/46); the run then ends
// with a nonzero exit status and neither file is left.
bool runLogFailed();
int currentStep();

// --- control block and records the modules read ---
zor::HostControlBlock* controlBlock();
zor::HostTaskContext* taskContext();
zor::HostPool* defaultPool();
zor::HostPool* temporaryPool();
zor::SlotContext* sessionEnvironment();
zor::TitleStore* titleStore();
zor::SlotContext* namedSlotTable();  // env+16
// The title store of the current step: stored at block 15, word 18 of the named-slot table.
void setTitleStore(zor::TitleStore* store);
// The objects family's KX system (control block +656) and the step's root object (returned
// by xobinit and xobgscm). The step root is cleared at endStep; the KX system at endProgramRun.
void setKxSystem(void* system);
void setStepRoot(zor::KxObject* root);
zor::KxObject* stepRoot();
const char* currentProcedure();  // procedure name given to beginStep ("" outside a step)

// --- memory ---
// Zeroed memory that lives until endStep (for records the host builds, such as the title
// store). Never NULL; not subject to FAILALLOC.
void* allocateStepMemory(size_t bytes);
// A fresh pool of step lifetime (blocks zeroed, freed at endStep), e.g. an object's kxPool.
zor::HostPool* makeObjectPool();
zor::HostPool* taskHeap();  // xymheap: one pool for the whole run
// Bytes currently held by a host pool (0 for a pool the host does not know); for tests.
int64_t poolBytesHeld(zor::HostPool* pool);
// --- log and catalogue ---
// Logs catalogue message `id` (msg::mSET_NUMBER, named from the catalogue at build time, so
// that no call names a message the catalogue lacks) with its inserts; returns the expanded
// text. Inside a step every message carries a position: that of the statement being read or
// translated (from the position source), else the step's PROC statement.
std::string logMessage(msg::Id id, const std::vector<Insert>& inserts = {});
// Logs a message that points at a program position of its own (a statement the runner reads,
// outside any step); a syntax message names the position in its text, the others in the log
// line's prefix.
std::string logMessageAt(SourcePosition at, msg::Id id, const std::vector<Insert>& inserts = {});
// Logs message (set, number) named only at run time (a module asks for it by number): one the
// catalogue lacks is logged as 990/21 naming the pair.
std::string logNumberedMessage(int set, int number, const std::vector<Insert>& inserts = {});
// Called with every message as it is logged (the command shows errors and warnings on the
// terminal as they come); an empty function removes it. It outlives runs until replaced.
void setMessageEcho(std::function<void(const LoggedMessage&)> echo);
// Turns the byte column of a position in the program into its character column, as positions
// are logged (none set: columns are logged as given).
void setColumnCounter(std::function<int(int line, int byteColumn)> counter);
// The character column of byte column `byteColumn` of program line `line`, as the counter set
// gives it (the column itself when none is set).
int characterColumn(int line, int byteColumn);
// The position of the step's PROC statement; beginStep clears it.
void setStepPosition(SourcePosition position);
// Gives the position of the statement being read or translated, nullopt when there is none
// (the parser sets it; an empty function removes it).
void setStatementPositionSource(std::function<std::optional<SourcePosition>()> source);
// Gives where the option word is written that gave a value of the statement being translated
// (the parser sets it): a module's message that names a value the user wrote (a colour) points
// there rather than at the statement.
void setValuePositionSource(std::function<std::optional<SourcePosition>(std::string_view value)> source);
// Message texts, inserts and log lines are kept and written as valid UTF-8: a byte that is
// not part of a UTF-8 character becomes U+FFFD; control characters are written as escapes
// (visibleText).
void logLine(std::string_view text);         // a raw log line (no prefix)
const std::vector<LoggedMessage>& messages();  // messages of the whole run, in order
std::string logText();                       // whole log so far
std::size_t logSize();                       // bytes of the log so far
std::string logTextFrom(std::size_t offset);  // the log from byte `offset` on
// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string validUtf8(std::string_view text);
// The text as the log shows it: valid UTF-8 (validUtf8), with each control character written
// as an escape, \xHH for U+0000..U+001F and U+007F, \u00HH for U+0080..U+009F, and a bidi
// control or a line or paragraph separator as \uHHHH (U+202E, U+2028), so that none reaches the
// log or a terminal raw and no reader splits a record at it. Tabs stand, and line feeds with
// `keepLineEnds`.
std::string visibleText(std::string_view text, bool keepLineEnds);
std::optional<std::string> catalogueText(int set, int number);
// Level letter of a catalogue entry ('E', 'W', 'N', 'T'); nullopt when absent.
std::optional<char> catalogueLevel(int set, int number);
// Meaning of a status of the shared list (the 990/23 insert, which names what failed and never
// the status number); a general failure otherwise.
std::string statusMeaning(int32_t status);
// Bounded formatting engine of xpsstr/xebug/xpslog: conversions d i u ld lld x X g f e c s %%
// with flags - 0 + blank, width, precision and '*'; "%*s" is counted text (int32 length, then
// pointer; negative length: nothing); hexadecimal with a width pads with zeros.
std::string formatText(const char* format, va_list args);

// --- clock ---
double nowLocalSeconds();  // seconds since 1970-01-01T00:00, local; fixed when --clock given
// Parses an ISO date-time "YYYY-MM-DD[THH:MM[:SS]]" (a blank may replace T) into seconds since
// 1970-01-01T00:00; nullopt when malformed.
std::optional<double> parseClock(std::string_view iso);

}  // namespace minihost
