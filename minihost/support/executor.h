// The one place the host starts threads. Every piece of work done beside the calling thread (a
// loop cut into parts, a CSV file read in stretches, BY groups summarised side by side, pictures
// written in the background, fresh pages made resident) asks this budget for a thread: at most
// threadBudget() threads work at once, the run's own thread included, however the work nests
// (pictures x PNG beside SVG x bands of a PNG). Work for which no thread can be had, because the
// budget is spent or the system cannot start one, runs at once on the calling thread. Threads
// are started for the work and joined when it is waited for (never detached, never kept idle:
// a process forked between steps starts with none). Every thread body catches what its work
// throws; the exception is thrown again to whoever waits for the work. An exception nobody takes
// (a task ended without get(), a second failure beside the one thrown again) is kept as an
// unclaimed error for the step to log, never dropped.
#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace minihost::support {

// The most threads a budget may name.
inline constexpr int kMostThreads = 1024;

// Threads that may work at once, the calling thread included (1: every piece of work runs on the
// thread that asks for it). Until set, the budget environmentThreadBudget() names, else the
// machine's cores.
int threadBudget();
void setThreadBudget(int threads);
// A budget written as text ("1" .. "1024"); nullopt when the text is not one.
std::optional<int> threadBudgetFrom(std::string_view text);

// The budget MINIHOST_THREADS names, read here only, by one rule for the command, the tests and
// the benches: unset, no budget and no mistake; a whole number from 1 to kMostThreads, that
// budget; anything else, no budget and the mistake in words (the command refuses the run with
// it; elsewhere it is shown once on stderr and the machine's cores are used).
struct EnvironmentBudget {
    std::optional<int> threads;
    std::string mistake;
};
EnvironmentBudget environmentThreadBudget();
inline constexpr std::string_view kThreadsVariable = "MINIHOST_THREADS";

// ---- what the system lets the process start ----
// The threads and processes the system lets this process start now, beyond those running: the
// user's process limit (RLIMIT_NPROC, which counts every thread of every process of the user,
// unless the process is exempt from it) less what the user runs, and the pids limits of the
// process's control groups less what they hold. nullopt when nothing limits them.
std::optional<int> systemThreadRoom();
// Threads of every process whose real user is `uid` now: what the user's process limit counts.
long long threadsOfUser(unsigned uid);
// The text engine starts threads of its own, which it cannot do without: up to this many beside
// each thread that draws (a font match and a font sort for a face it meets first).
inline constexpr int kTextEngineThreads = 2;
// What a run needs at the least: the text engine's threads beside the run's own thread, and one
// more while the engine sets itself up (once in a run).
inline constexpr int kLeastThreadRoom = kTextEngineThreads + 1;
// The budget that leaves the text engine its threads within `room` (none: no limit): each
// thread of the budget draws and may need kTextEngineThreads more. At least 1, at most
// `requested`.
int budgetWithinRoom(int requested, std::optional<int> room);
// Fits the budget to what the system lets the process start now (systemThreadRoom): threadBudget()
// gives at most budgetWithinRoom of it until the next call. Returns the room found; a room below
// kTextEngineThreads leaves not even one thread its text engine's threads.
std::optional<int> fitBudgetToSystem();

// Threads working beside their callers now (for tests).
int threadsWorking();
// For tests: while set, starting a thread fails as it does when the system has none to give.
void setThreadStartFails(bool fails);
// For tests: while set (not null), starting a thread throws this (out of memory, say).
void setThreadStartFailure(std::exception_ptr failure);

// An exception of work that nobody will take: kept, with its reason, until the step takes it.
void keepUnclaimedError(std::exception_ptr error) noexcept;
// The reasons of the unclaimed errors kept since the last call, oldest first; clears them.
std::vector<std::string> takeUnclaimedErrors();

// One piece of work started on a thread of its own when one can be had, else done at once on
// the calling thread. Waiting for it (get, or the destructor) joins the thread.
class Task {
public:
    Task() = default;
    static Task start(std::function<void()> work);
    // Work that only saves the caller time later: started on a thread of its own, or not done
    // at all (the task is not valid) when none can be had.
    static Task startBeside(std::function<void()> work);
    Task(Task&&) noexcept = default;
    Task& operator=(Task&& other) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    // Waits; an exception the work threw is kept as an unclaimed error (call get() to have it).
    ~Task() { end(); }

    bool valid() const { return state_ != nullptr; }
    // Waits for the work, then throws again what it threw. Ends the task.
    void get();
    // Waits for the work; what it threw is kept for get().
    void wait() noexcept;

private:
    struct State;
    static Task start(std::function<void()> work, bool elseHere);
    // Waits, keeps what the work threw as an unclaimed error and lets the task go.
    void end() noexcept;
    std::shared_ptr<State> state_;
};

// Pieces of work waited for together: each is started as a Task; wait() waits for all of them
// and throws again the exception of the first piece (in the order they were run) that threw;
// those of the later pieces are kept as unclaimed errors.
class TaskGroup {
public:
    TaskGroup() = default;
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;
    ~TaskGroup() {
        for (Task& task : tasks_) task.wait();
    }
    void run(std::function<void()> work) { tasks_.push_back(Task::start(std::move(work))); }
    void wait();

private:
    std::vector<Task> tasks_;
};

}  // namespace minihost::support
