// Unique graph names from the date, the hour and a counter kept in the graphics-options block.
#include "host/graph_names.h"

#include <cstring>

#include "host/colour_slots.h"
#include "host/graphics_options.h"
#include "host/services.h"

namespace zor {
namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int64_t kBase = 36;
constexpr int64_t kPerHour = kBase * kBase * kBase;        // three digits: 46656 names
constexpr int64_t kPerDay = kPerHour * kBase;              // with the hour digit: 36 x 46656

// The alphabet character of any integer, taken modulo 36 (never the terminator).
char digit(int64_t value) {
    const int64_t index = ((value % kBase) + kBase) % kBase;
    return kAlphabet[index];
}

// Where the last name's key (characters 2 to 5) and count are kept: the options block of the
// session's graph record, or, without one, storage of the process.
struct LastName {
    char* key;
    unsigned char* count;  // int64, unaligned
};

LastName lastNameStore() {
    static char fallbackKey[4] = {0, 0, 0, 0};
    static unsigned char fallbackCount[8] = {};
    void* context = nullptr;
    if (SlotContext* env = sessionEnv(); env != nullptr) {
        SlotContext* holder = nullptr;
        context = findNamedSlot(env, kGraphSlot, nullptr, nullptr, &holder) ? holder : env;
    }
    ggcbini(&context, 2);
    auto* block = static_cast<unsigned char*>(ggzge_t(nullptr, context));
    if (block == nullptr) return {fallbackKey, fallbackCount};
    return {reinterpret_cast<char*>(block + gopt::kGraphNameDate), block + gopt::kGraphNameCounter};
}

}  // namespace

int32_t ggtd(char* name) {
    LastName last = lastNameStore();

    int32_t first = 0, second = 0, third = 0;
    zdate(&first, &second, &third);
    const double now = ztime();
    const auto hour = static_cast<int64_t>(zhour(now));
    const auto minute = static_cast<int64_t>(zminute(now));
    const auto secs = static_cast<int64_t>(zsecond(now));

    name[0] = 'G';
    name[1] = digit(((third % 34) + 34) % 34);
    name[2] = digit(static_cast<int64_t>(first) + 1);
    name[3] = digit(static_cast<int64_t>(second) + 1);

    // The count within the day: the hour, then tenths of a second within the hour. A name of
    // the same day whose count is not below it moves the count on past that name.
    int64_t count = hour * kPerHour + minute * 600 + secs * 10;
    int64_t lastCount = 0;
    std::memcpy(&lastCount, last.count, sizeof lastCount);
    if (std::memcmp(last.key, name + 1, 3) == 0 && lastCount >= count) count = lastCount + 1;
    count %= kPerDay;

    name[4] = digit(count / kPerHour);
    name[5] = digit(count / (kBase * kBase));
    name[6] = digit(count / kBase);
    name[7] = digit(count);

    std::memcpy(last.key, name + 1, 4);
    std::memcpy(last.count, &count, sizeof count);
    int32_t key = 0;
    std::memcpy(&key, name + 1, sizeof key);
    return key;
}

}  // namespace zor
