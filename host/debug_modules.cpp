/*
 * Holds two independent helpers: a binary search over tables with a fixed stride, and a scan of
 * the host's debugging module list. The search takes its ordering from wzstcom, so a table must be
 * sorted the way that call compares. The scan copies the setting into a local buffer, walks its
 * words from left to right and lets a later match replace an earlier one.
 */
#include "host/debug_modules.h"

#include <cstring>

#include "host/services.h"
#include "host/text.h"

namespace zor {

int32_t zlkupc2(const char* key, int32_t keyLength, const void* table, int32_t count, int32_t width, int32_t stride) {
    const auto* base = static_cast<const char*>(table);
    int32_t low = 0, high = count - 1, mid = 0;
    bool keyLarger = false;
    while (low <= high) {
        mid = (low + high) / 2;
        const char* entry = base + static_cast<int64_t>(mid) * stride;
        const int32_t entryLength = width >= 0 ? width : static_cast<int32_t>(std::strlen(entry));
        const int32_t cmp = wzstcom(key, keyLength, entry, entryLength);
        if (cmp == 0) return mid;
        keyLarger = cmp > 0;
        if (keyLarger)
            low = mid + 1;
        else
            high = mid - 1;
    }
    // The key belongs at the last entry compared or just after it. For B, D, F and key E the
    // search ends at mid 2 with the key smaller, so the insertion index is 2 and the result -3.
    // The extra -1 keeps insertion 0 apart from a match at row 0.
    const int32_t insertion = count <= 0 ? 0 : mid + (keyLarger ? 1 : 0);
    return -insertion - 1;
}

namespace {

constexpr int32_t kDebugSettingMax = 1024;

bool isNameCharacter(const uint8_t* classes, unsigned char c) {
    return (classes[c] & (kClassUpper | kClassLower | kClassDigit)) != 0 || c == '_';
}

}  // namespace

int32_t zbugi(const char* name) {
    HostControlBlock* cb = controlBlock();
    char buffer[kDebugSettingMax + 1];
    int32_t length = kDebugSettingMax;
    void* env = cb->task != nullptr ? cb->task->sessionEnv : nullptr;
    if (xyrcgef(nullptr, kSettingDebugModules, nullptr, nullptr, nullptr, buffer, &length, nullptr, env) != 0) return 0;
    if (length <= 0) return 0;
    // Clamped so that the terminator fits in the buffer's spare last byte.
    if (length > kDebugSettingMax) length = kDebugSettingMax;
    buffer[length] = '\0';

    if (*name == '-') {
        ++name;
        while (*name == ' ') ++name;
    }
    const int32_t nameLength = static_cast<int32_t>(std::strlen(name));
    const uint8_t* upper = cb->upperTable;
    const uint8_t* classes = cb->classTable;

    auto at = [&](int32_t i) { return static_cast<unsigned char>(buffer[i]); };
    int32_t answer = 0;
    int32_t i = 0;
    while (i < length) {
        while (i < length && (classes[at(i)] & kClassSeparator) != 0) ++i;
        if (i >= length) break;
        int32_t j = 0;
        while (i < length && j < nameLength && upper[at(i)] == upper[static_cast<unsigned char>(name[j])]) {
            ++i;
            ++j;
        }
        bool nameUsed = j >= nameLength || name[j] == ' ';
        // A star accepts whatever part of the name has matched so far, even none, so a lone "*"
        // names every module.
        if (i < length && buffer[i] == '*') {
            ++i;
            nameUsed = true;
        }
        // Keeps the word PLOT2 from naming the module PLOT.
        const bool stopEndsName = i >= length || !isNameCharacter(classes, at(i));
        if (nameUsed && stopEndsName) {
            answer = 1;
            int32_t end = i;
            while (end < length && buffer[end] != ' ') ++end;
            for (int32_t k = i; k < end; ++k) {
                if (buffer[k] != '=') continue;
                int32_t used = 0;
                int64_t value = 0;
                // A number that does not parse leaves the answer at 1, while "=0" sets it to 0 and
                // so cancels an earlier word.
                if (wzrlchr(buffer + k + 1, end - k - 1, 0, &used, &value) == 0) answer = static_cast<int32_t>(value);
                break;
            }
            i = end;
        } else {
            while (i < length && buffer[i] != ' ') ++i;
        }
    }
    if (answer != 0) {
        xpselec(nullptr, -1);
        xpopset(nullptr, 28, 1);
        xpselec(nullptr, 0);
    }
    return answer;
}

}  // namespace zor
