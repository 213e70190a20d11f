#include "minihost/support/executor.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace minihost::data {

namespace {

std::atomic<int> budget{0};   // 0: not set yet
std::atomic<int> working{0};  // threads working beside their callers
std::atomic<bool> startFails{false};

int defaultBudget() {
    if (const char* text = std::getenv("MINIHOST_THREADS"))
        if (auto threads = threadBudgetFrom(text)) return *threads;
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(kMostThreads)));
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

int threadsWorking() { return working.load(std::memory_order_relaxed); }

void setThreadStartFails(bool fails) { startFails.store(fails, std::memory_order_relaxed); }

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
            if (startFails.load(std::memory_order_relaxed))
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            state->thread = std::thread([state] {
                state->run();
                giveThreadBack();
            });
            return task;
        } catch (const std::system_error&) {
            giveThreadBack();  // no thread to be had: the work is done here
        }
    }
    if (!elseHere) return Task();
    state->run();
    return task;
}

Task& Task::operator=(Task&& other) noexcept {
    if (this != &other) {
        wait();
        state_ = std::move(other.state_);
    }
    return *this;
}

void Task::wait() noexcept {
    if (state_ && state_->thread.joinable()) state_->thread.join();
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
    for (Task& task : done) task.get();
}

}  // namespace minihost::data
