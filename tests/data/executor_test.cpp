// The thread budget: work beside the caller never exceeds it however it nests, runs on the
// calling thread when no thread can be had, and what it throws reaches whoever waits for it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "minihost/support/executor.h"
#include "minihost/support/in_parts.h"

namespace minihost::support {
namespace {

// Sets a budget (and whether starting a thread fails) for one test and puts them back after.
class ExecutorTest : public testing::Test {
protected:
    void TearDown() override {
        setThreadBudget(before_);
        setThreadStartFails(false);
        setThreadStartFailure(nullptr);
        takeUnclaimedErrors();
    }
    const int before_ = threadBudget();
};

// The most pieces of work seen at once, each busy a moment: a thread works on one at a time.
struct Watch {
    std::atomic<int> now{0};
    std::atomic<int> most{0};
    void enter() {
        const int n = ++now;
        for (int m = most.load(); n > m && !most.compare_exchange_weak(m, n);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void leave() { --now; }
};

TEST_F(ExecutorTest, ABudgetIsReadFromText) {
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"1", 1}, {"8", 8}, {"1024", 1024}, {"0", std::nullopt}, {"1025", std::nullopt}, {"-2", std::nullopt},
        {"", std::nullopt}, {"4x", std::nullopt}, {" 4", std::nullopt}, {"99999999999", std::nullopt}};
    for (const auto& [text, threads] : cases) EXPECT_EQ(threadBudgetFrom(text), threads) << text;
}

TEST_F(ExecutorTest, NestedWorkNeverExceedsTheBudget) {
    for (const int budget : {1, 2, 3, 5}) {
        SCOPED_TRACE(budget);
        setThreadBudget(budget);
        Watch watch;
        std::atomic<int> done{0};
        // Four parts, each running four parts of its own (pictures x PNG x bands, say).
        inParts(0, 4, 4, [&](int, int64_t, int64_t) {
            inParts(0, 4, 4, [&](int, int64_t, int64_t) {
                watch.enter();
                ++done;
                watch.leave();
            });
        });
        EXPECT_EQ(done, 16);
        EXPECT_LE(watch.most, budget);
        EXPECT_GE(watch.most, 1);
        EXPECT_EQ(threadsWorking(), 0);
    }
}

TEST_F(ExecutorTest, ABudgetOfOneRunsEverythingOnTheCallingThread) {
    setThreadBudget(1);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::thread::id> ran(8);
    inParts(0, 8, 8, [&](int part, int64_t, int64_t) { ran[static_cast<std::size_t>(part)] = std::this_thread::get_id(); });
    for (const std::thread::id& id : ran) EXPECT_EQ(id, caller);
    bool done = false;
    Task task = Task::start([&] { done = std::this_thread::get_id() == caller; });
    EXPECT_TRUE(done) << "done before start returns";
    task.get();
    EXPECT_FALSE(Task::startBeside([] {}).valid()) << "work that only saves time is left undone";
}

TEST_F(ExecutorTest, WorkRunsHereWhenNoThreadCanBeStarted) {
    setThreadBudget(8);
    setThreadStartFails(true);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<int64_t> sums(4);
    std::vector<std::thread::id> ran(4);
    inParts(0, 1000, 4, [&](int part, int64_t from, int64_t to) {
        ran[static_cast<std::size_t>(part)] = std::this_thread::get_id();
        for (int64_t i = from; i < to; ++i) sums[static_cast<std::size_t>(part)] += i;
    });
    EXPECT_EQ(std::accumulate(sums.begin(), sums.end(), int64_t{0}), 999 * 1000 / 2);
    for (const std::thread::id& id : ran) EXPECT_EQ(id, caller);
    EXPECT_EQ(threadsWorking(), 0) << "the thread that could not start is given back";
    EXPECT_EQ(itemsWhere(10, [](int64_t i) { return i % 3 == 0; }), (std::vector<int64_t>{0, 3, 6, 9}));
    EXPECT_FALSE(Task::startBeside([] {}).valid());
}

TEST_F(ExecutorTest, ExceptionsReachTheCallerInOrder) {
    for (const bool threads : {true, false}) {
        SCOPED_TRACE(threads);
        setThreadBudget(threads ? 8 : 1);
        // The first part (in part order) that throws is the one thrown again; all parts end first.
        std::atomic<int> ended{0};
        try {
            inParts(0, 4, 4, [&](int part, int64_t, int64_t) {
                ++ended;
                if (part >= 2) throw std::runtime_error("part " + std::to_string(part));
            });
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "part 2");
        }
        EXPECT_EQ(ended, 4);
        // Part 0 (the caller's) comes first too.
        EXPECT_THROW(inParts(0, 2, 2, [](int part, int64_t, int64_t) {
                         if (part == 0) throw std::bad_alloc();
                         throw std::runtime_error("later");
                     }),
                     std::bad_alloc);

        TaskGroup group;
        group.run([] {});
        group.run([] { throw std::logic_error("second"); });
        group.run([] { throw std::runtime_error("third"); });
        EXPECT_THROW(group.wait(), std::logic_error);
        group.wait();  // nothing left

        Task task = Task::start([] { throw std::out_of_range("task"); });
        EXPECT_THROW(task.get(), std::out_of_range);
        EXPECT_FALSE(task.valid());
        EXPECT_EQ(threadsWorking(), 0);
    }
}

TEST_F(ExecutorTest, ATaskIsWaitedForWhenItEnds) {
    setThreadBudget(4);
    std::atomic<bool> done{false};
    {
        Task task = Task::start([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            done = true;
        });
        Task other = Task::start([] { throw std::runtime_error("kept when nobody asks"); });
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(takeUnclaimedErrors(), std::vector<std::string>{"kept when nobody asks"});
    // Moving a task over another waits for the one it replaces.
    std::atomic<int> finished{0};
    Task task = Task::start([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++finished;
    });
    task = Task::start([&] { ++finished; });
    EXPECT_GE(finished, 1);
    task.get();
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(threadsWorking(), 0);
}

// An exception nobody takes is kept for the step to log, never dropped: a task ended or replaced
// without get(), the later failures of a group or of a loop in parts beside the one thrown again.
TEST_F(ExecutorTest, ExceptionsNobodyTakesAreKept) {
    for (const bool threads : {true, false}) {
        SCOPED_TRACE(threads);
        setThreadBudget(threads ? 8 : 1);
        takeUnclaimedErrors();
        { Task ended = Task::start([] { throw std::runtime_error("ended"); }); }
        Task replaced = Task::start([] { throw std::runtime_error("replaced"); });
        replaced = Task::start([] {});
        replaced.get();
        TaskGroup group;
        group.run([] { throw std::runtime_error("group first"); });
        group.run([] { throw std::runtime_error("group second"); });
        EXPECT_THROW(group.wait(), std::runtime_error);
        { TaskGroup unwaited; unwaited.run([] { throw std::runtime_error("group never waited"); }); }
        EXPECT_THROW(inParts(0, 2, 2, [](int part, int64_t, int64_t) {
                         throw std::runtime_error(part == 0 ? "part 0" : "part 1");
                     }),
                     std::runtime_error);
        { Task noReason = Task::start([] { throw 7; }); }
        EXPECT_EQ(takeUnclaimedErrors(), (std::vector<std::string>{"ended", "replaced", "group second", "group never waited",
                                                                   "part 1", "a failure that gives no reason"}));
        // What get() hands over is not kept as well.
        Task taken = Task::start([] { throw std::runtime_error("taken"); });
        EXPECT_THROW(taken.get(), std::runtime_error);
        EXPECT_TRUE(takeUnclaimedErrors().empty());
        EXPECT_EQ(threadsWorking(), 0);
    }
}

// However starting a thread fails (no thread to give, no memory, anything else), its slot of the
// budget is given back and the work is done on the calling thread.
TEST_F(ExecutorTest, AFailedThreadStartOfAnyKindGivesItsSlotBack) {
    const std::vector<std::pair<const char*, std::exception_ptr>> failures = {
        {"no thread", std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)))},
        {"no memory", std::make_exception_ptr(std::bad_alloc())},
        {"anything else", std::make_exception_ptr(std::runtime_error("odd"))},
    };
    setThreadBudget(2);
    const std::thread::id caller = std::this_thread::get_id();
    for (const auto& [label, failure] : failures) {
        SCOPED_TRACE(label);
        setThreadStartFailure(failure);
        for (int k = 0; k < 3; ++k) {  // more starts than the budget has threads
            std::thread::id ran;
            Task task = Task::start([&] { ran = std::this_thread::get_id(); });
            task.get();
            EXPECT_EQ(ran, caller);
            EXPECT_FALSE(Task::startBeside([] {}).valid());
            EXPECT_EQ(threadsWorking(), 0);
        }
        setThreadStartFailure(nullptr);
        // The budget is whole again: the next piece of work gets a thread of its own.
        std::thread::id ran;
        Task task = Task::start([&] { ran = std::this_thread::get_id(); });
        task.get();
        EXPECT_NE(ran, caller);
        EXPECT_TRUE(takeUnclaimedErrors().empty());
    }
}

// MINIHOST_THREADS is read by one rule wherever the budget comes from it.
TEST_F(ExecutorTest, TheBudgetVariableIsReadByOneRule) {
    const char* const was = std::getenv("MINIHOST_THREADS");
    const std::string kept = was ? was : "";
    struct Case {
        const char* text;  // nullptr: unset
        std::optional<int> threads;
        std::string mistake;
    };
    const Case cases[] = {
        {nullptr, std::nullopt, ""},
        {"3", 3, ""},
        {"1024", 1024, ""},
        {"0", std::nullopt, "'0' is not a whole number from 1 to 1024"},
        {"many", std::nullopt, "'many' is not a whole number from 1 to 1024"},
        {"", std::nullopt, "'' is not a whole number from 1 to 1024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        if (c.text)
            ::setenv("MINIHOST_THREADS", c.text, 1);
        else
            ::unsetenv("MINIHOST_THREADS");
        const EnvironmentBudget named = environmentThreadBudget();
        EXPECT_EQ(named.threads, c.threads);
        EXPECT_EQ(named.mistake, c.mistake);
    }
    if (was)
        ::setenv("MINIHOST_THREADS", kept.c_str(), 1);
    else
        ::unsetenv("MINIHOST_THREADS");
}

}  // namespace
}  // namespace minihost::support
