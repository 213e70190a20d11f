/*
 * Gathers figures from /proc and from the process's resource limits and keeps the smallest room
 * found. A source that cannot be read, or a limit that is not set, drops out rather than counting
 * as zero. A separate helper scales a byte count by steps of 1024 for messages.
 */
#include "minihost/support/memory_room.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <sys/resource.h>

namespace minihost::support {

namespace {

// A "Name:   123 kB" field of a /proc file in bytes; nullopt when absent.
std::optional<uint64_t> kilobytesField(const char* file, std::string_view name) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // The colon must follow the name directly, so a longer field name with the same beginning
        // does not match.
        if (line.rfind(name, 0) != 0 || line.size() <= name.size() || line[name.size()] != ':') continue;
        std::istringstream value(line.substr(name.size() + 1));
        uint64_t kilobytes = 0;
        if (value >> kilobytes) return kilobytes * 1024;
        return std::nullopt;
    }
    return std::nullopt;
}

// The room a resource limit leaves above what the process uses of it.
std::optional<uint64_t> limitRoom(int resource, std::optional<uint64_t> used) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || !used) return std::nullopt;
    const auto most = static_cast<uint64_t>(limit.rlim_cur);
    // Use already past the limit gives 0; the unsigned difference would wrap round to a huge room.
    return most > *used ? most - *used : 0;
}

}  // namespace

std::optional<uint64_t> memoryRoom() {
    std::optional<uint64_t> room = kilobytesField("/proc/meminfo", "MemAvailable");
    auto least = [&](std::optional<uint64_t> other) {
        if (other) room = room ? std::min(*room, *other) : *other;
    };
    least(limitRoom(RLIMIT_AS, kilobytesField("/proc/self/status", "VmSize")));
    least(limitRoom(RLIMIT_DATA, kilobytesField("/proc/self/status", "VmData")));
    return room;
}

std::string bytesInWords(double bytes) {
    static constexpr const char* kUnits[] = {"bytes", "KB", "MB", "GB", "TB", "PB"};
    // 1536 is divided once and prints as "1.5 KB". PB is the last unit, so larger sizes stay in
    // it.
    int unit = 0;
    while (bytes >= 1024 && unit < 5) bytes /= 1024, ++unit;
    char text[48];
    if (unit == 0) std::snprintf(text, sizeof text, "%.0f bytes", bytes);
    else std::snprintf(text, sizeof text, bytes < 10 ? "%.1f %s" : "%.0f %s", bytes, kUnits[unit]);
    return text;
}

}  // namespace minihost::support
