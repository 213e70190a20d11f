#include "minihost/support/executor.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace minihost::support {

namespace {

std::atomic<int> budget{0};   // 0: not set yet
std::atomic<int> working{0};  // threads working beside their callers
std::atomic<bool> startFails{false};
std::mutex startFailureLock;
std::exception_ptr startFailure;  // thrown when a thread is started, for tests

std::mutex unclaimedLock;
std::vector<std::string> unclaimed;  // reasons of unclaimed errors, oldest first
std::atomic<int> unclaimedUnkept{0};  // unclaimed errors whose reason could not be kept

int defaultBudget() {
    const EnvironmentBudget named = environmentThreadBudget();
    if (named.threads) return *named.threads;
    if (!named.mistake.empty()) std::fprintf(stderr, "%s: %s\n", std::string(kThreadsVariable).c_str(), named.mistake.c_str());
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(kMostThreads)));
}

// Throws as the system does when a thread cannot be started, while a test asks for it.
void failStartForTests() {
    if (startFails.load(std::memory_order_relaxed))
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    std::exception_ptr failure;
    {
        const std::lock_guard lock(startFailureLock);
        failure = startFailure;
    }
    if (failure) std::rethrow_exception(failure);
}

std::string reasonOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "a failure that gives no reason";
    }
}

// A thread of the budget, or false when every one is working.
bool takeThread() {
    const int beside = threadBudget() - 1;
    int now = working.load(std::memory_order_relaxed);
    while (now < beside)
        if (working.compare_exchange_weak(now, now + 1, std::memory_order_relaxed)) return true;
    return false;
}

void giveThreadBack() { working.fetch_sub(1, std::memory_order_relaxed); }

}  // namespace

int threadBudget() {
    int now = budget.load(std::memory_order_relaxed);
    if (now > 0) return now;
    int unset = 0;
    budget.compare_exchange_strong(unset, defaultBudget(), std::memory_order_relaxed);
    return budget.load(std::memory_order_relaxed);
}

void setThreadBudget(int threads) { budget.store(std::clamp(threads, 1, kMostThreads), std::memory_order_relaxed); }

std::optional<int> threadBudgetFrom(std::string_view text) {
    int threads = 0;
    const char* end = text.data() + text.size();
    const auto [past, error] = std::from_chars(text.data(), end, threads);
    if (text.empty() || error != std::errc() || past != end || threads < 1 || threads > kMostThreads) return std::nullopt;
    return threads;
}

EnvironmentBudget environmentThreadBudget() {
    const char* text = std::getenv(std::string(kThreadsVariable).c_str());
    if (!text) return {};
    if (auto threads = threadBudgetFrom(text)) return {threads, {}};
    return {std::nullopt, "'" + std::string(text) + "' is not a whole number from 1 to " + std::to_string(kMostThreads)};
}

int threadsWorking() { return working.load(std::memory_order_relaxed); }

void setThreadStartFails(bool fails) { startFails.store(fails, std::memory_order_relaxed); }

void setThreadStartFailure(std::exception_ptr failure) {
    const std::lock_guard lock(startFailureLock);
    startFailure = std::move(failure);
}

void keepUnclaimedError(std::exception_ptr error) noexcept {
    if (!error) return;
    try {
        std::string reason = reasonOf(error);
        const std::lock_guard lock(unclaimedLock);
        unclaimed.push_back(std::move(reason));
    } catch (...) {
        unclaimedUnkept.fetch_add(1, std::memory_order_relaxed);
    }
}

std::vector<std::string> takeUnclaimedErrors() {
    std::vector<std::string> taken;
    {
        const std::lock_guard lock(unclaimedLock);
        taken.swap(unclaimed);
    }
    for (int n = unclaimedUnkept.exchange(0, std::memory_order_relaxed); n > 0; --n)
        taken.emplace_back("a failure whose reason could not be kept (out of memory)");
    return taken;
}

struct Task::State {
    std::function<void()> work;
    std::thread thread;
    std::exception_ptr error;  // written by the work's thread, read once it is joined

    // Nothing escapes: what the work throws is kept for whoever waits for it.
    void run() noexcept {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
    }
};

Task Task::start(std::function<void()> work) { return start(std::move(work), true); }

Task Task::startBeside(std::function<void()> work) { return start(std::move(work), false); }

Task Task::start(std::function<void()> work, bool elseHere) {
    Task task;
    task.state_ = std::make_shared<State>();
    State* state = task.state_.get();
    state->work = std::move(work);
    if (takeThread()) {
        try {
            failStartForTests();
            state->thread = std::thread([state] {
                state->run();
                giveThreadBack();
            });
            return task;
        } catch (...) {
            // No thread to be had (none to give, or no memory to start one): the slot is given
            // back and the work is done here.
            giveThreadBack();
        }
    }
    if (!elseHere) return Task();
    state->run();
    return task;
}

Task& Task::operator=(Task&& other) noexcept {
    if (this != &other) {
        end();
        state_ = std::move(other.state_);
    }
    return *this;
}

void Task::wait() noexcept {
    if (state_ && state_->thread.joinable()) state_->thread.join();
}

void Task::end() noexcept {
    wait();
    if (state_) keepUnclaimedError(std::exchange(state_->error, nullptr));
    state_.reset();
}

void Task::get() {
    wait();
    const std::exception_ptr error = state_ ? state_->error : nullptr;
    state_.reset();
    if (error) std::rethrow_exception(error);
}

void TaskGroup::wait() {
    for (Task& task : tasks_) task.wait();
    std::vector<Task> done = std::move(tasks_);
    tasks_.clear();
    std::exception_ptr first;
    for (Task& task : done) {
        try {
            task.get();
        } catch (...) {
            if (first)
                keepUnclaimedError(std::current_exception());
            else
                first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace minihost::support
