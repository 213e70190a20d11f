#include "minihost/support/executor.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

namespace minihost::support {

namespace {

std::atomic<int> budget{0};   // 0: not set yet
std::atomic<int> systemCap{kMostThreads};  // the most the system's room allows (fitBudgetToSystem)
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
    const int cap = systemCap.load(std::memory_order_relaxed);
    int now = budget.load(std::memory_order_relaxed);
    if (now > 0) return std::min(now, cap);
    int unset = 0;
    budget.compare_exchange_strong(unset, defaultBudget(), std::memory_order_relaxed);
    return std::min(budget.load(std::memory_order_relaxed), cap);
}

namespace {

// A whole number read from the start of a text; nullopt when there is none.
std::optional<long long> leadingNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    long long value = 0;
    const auto [past, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || past == text.data()) return std::nullopt;
    return value;
}

// The first line of a small file; "" when it cannot be read.
std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Whether the process is exempt from the user's process limit: the system's first user, or a
// process holding either capability that lifts it (CAP_SYS_ADMIN, CAP_SYS_RESOURCE).
bool exemptFromProcessLimit() {
    if (::getuid() == 0) return true;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("CapEff:", 0) != 0) continue;
        const std::string_view hex = std::string_view(line).substr(line.find_first_not_of(" \t", 7));
        unsigned long long caps = 0;
        std::from_chars(hex.data(), hex.data() + hex.size(), caps, 16);
        constexpr unsigned long long kSysAdmin = 1ull << 21, kSysResource = 1ull << 24;
        return (caps & (kSysAdmin | kSysResource)) != 0;
    }
    return false;
}

// The least room the pids limits of the process's control group and the groups above it leave
// (the unified hierarchy, or the pids controller's own); nullopt when none is set.
std::optional<long long> controlGroupRoom() {
    std::ifstream groups("/proc/self/cgroup");
    std::string group, root;
    for (std::string line; std::getline(groups, line);) {
        const size_t colon = line.find(':'), second = line.find(':', colon + 1);
        if (colon == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(colon + 1, second - colon - 1);
        if (controllers.empty() && root.empty()) group = line.substr(second + 1), root = "/sys/fs/cgroup";
        if (controllers == "pids") group = line.substr(second + 1), root = "/sys/fs/cgroup/pids";
    }
    if (group.empty()) return std::nullopt;
    std::optional<long long> room;
    for (std::string at = group;; at = at.substr(0, at.rfind('/'))) {
        const std::string folder = root + (at == "/" ? std::string() : at);
        const auto most = leadingNumber(firstLine(folder + "/pids.max"));  // "max": none
        const auto now = leadingNumber(firstLine(folder + "/pids.current"));
        if (most && now) room = std::min(room.value_or(*most - *now), *most - *now);
        if (at.empty() || at == "/" || at.rfind('/') == std::string::npos) break;
    }
    return room;
}

}  // namespace

long long threadsOfUser(unsigned uid) {
    long long threads = 0;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return 0;
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
        bool mine = false;
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Uid:", 0) == 0) {
                const auto real = leadingNumber(std::string_view(line).substr(4));
                mine = real && *real == static_cast<long long>(uid);
                if (!mine) break;
            } else if (mine && line.rfind("Threads:", 0) == 0) {
                threads += leadingNumber(std::string_view(line).substr(8)).value_or(1);
                break;
            }
        }
    }
    ::closedir(proc);
    return threads;
}

std::optional<int> systemThreadRoom() {
    std::optional<long long> room;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && !exemptFromProcessLimit()) {
        const long long most = limit.rlim_cur > static_cast<rlim_t>(1) << 40 ? 1ll << 40 : static_cast<long long>(limit.rlim_cur);
        room = most - threadsOfUser(::getuid());
    }
    if (const auto groups = controlGroupRoom()) room = std::min(room.value_or(*groups), *groups);
    if (!room) return std::nullopt;
    return static_cast<int>(std::clamp<long long>(*room, 0, kMostThreads * 4));
}

int budgetWithinRoom(int requested, std::optional<int> room) {
    requested = std::clamp(requested, 1, kMostThreads);
    if (!room) return requested;
    // b threads drawing need b - 1 beside the run's own and up to kTextEngineThreads each for
    // the text engine: b * (1 + kTextEngineThreads) - 1 <= room.
    return std::clamp((*room + 1) / (1 + kTextEngineThreads), 1, requested);
}

std::optional<int> fitBudgetToSystem() {
    const std::optional<int> room = systemThreadRoom();
    // Threads working now are counted in the room already; they are given back when done.
    const int cap = room ? budgetWithinRoom(kMostThreads, *room + threadsWorking()) : kMostThreads;
    systemCap.store(cap, std::memory_order_relaxed);
    return room;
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
