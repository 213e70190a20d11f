// Bar parameter ranges.
#include "common/barparm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/class_sort.h"
#include "common/kx_calls.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"

namespace zor {
namespace {

constexpr int32_t kEntryFlags = 0x2000;
constexpr char kWorkName[] = "_QVCATS_";
constexpr int kUsageAxisByte = 2;
constexpr int32_t kVariableCharacter = 2;
// A negative sum that has not been started.
constexpr double kNoSum = kRangeStartMin;

int32_t listInt(KxObject* list, int32_t position, int32_t& status) {
    MethodArg get[] = {argInt(0, position), argIntOut(0)};
    status = kxCall(list, M_get, get);
    return cellInt(get[1]);
}

// One variable delivered from the work data set: a double, or a character value with the
// value of the observation before it.
struct Slot {
    int32_t number = 0;
    bool character = false;
    int32_t length = 0;
    char* current = nullptr;
    char* previous = nullptr;
    double value = 0;
    double previousValue = 0;

    bool sameAsPrevious() const {
        if (character) return std::memcmp(current, previous, static_cast<size_t>(length)) == 0;
        const bool missing = wzmis(value) != 0;
        const bool previousMissing = wzmis(previousValue) != 0;
        if (missing || previousMissing) return missing && previousMissing;
        return value == previousValue;
    }
    // A missing number, or a text blank over its length.
    bool missing() const {
        if (!character) return wzmis(value) != 0;
        for (int32_t i = 0; i < length; ++i)
            if (current[i] != ' ' && current[i] != '\0') return false;
        return true;
    }
    void remember() {
        if (character) {
            std::memcpy(previous, current, static_cast<size_t>(length));
        } else {
            previousValue = value;
        }
    }
};

// Describes the variable and binds it into the transfer list; false when it cannot be described.
bool bind(DataSet* work, TransferList* list, HostPool* pool, int32_t number, Slot& slot) {
    VariableInfo* info = nullptr;
    xvname(work, number, &info);
    if (info == nullptr) return false;
    slot.number = number;
    slot.character = info->type == kVariableCharacter;
    if (slot.character) {
        slot.length = info->storedLength > 0 ? info->storedLength : 1;
        slot.current = static_cast<char*>(vmalcp_handler(pool, slot.length, kEntryFlags));
        slot.previous = static_cast<char*>(vmalcp_handler(pool, slot.length, kEntryFlags));
        if (slot.current == nullptr || slot.previous == nullptr) return false;
        xvgetd(list, number, 0, slot.current, slot.length, 8, 0, 0);
    } else {
        xvgetd(list, number, 0, &slot.value, 8, 8, 0, 0);
    }
    return true;
}

// The running stack of one category and the pair it widens.
struct Stack {
    double positiveSum = 0;
    double negativeSum = kNoSum;
    double* minimum = nullptr;
    double* maximum = nullptr;

    void add(double response) {
        if (response >= 0) {
            positiveSum += response;
        } else if (negativeSum == kNoSum) {
            negativeSum = response;
        } else {
            negativeSum += response;
        }
    }
    void restart(double response) {
        positiveSum = 0;
        negativeSum = kNoSum;
        add(response);
    }
    void flush() {
        if (minimum == nullptr) return;
        if (negativeSum == kNoSum) {
            if (positiveSum < *minimum) *minimum = positiveSum;
        } else if (negativeSum < *minimum) {
            *minimum = negativeSum;
        }
        if (positiveSum > *maximum) *maximum = positiveSum;
    }
};

// The text a numeric category with a format shows for the value in its slot. Such a category
// may show several stored values as one (a weekday name, a month of a date): those are one bar.
// Without a format (or for a character category) each stored value is its own category.
class CategoryText {
public:
    CategoryText(DataSet* work, int32_t variable, const Slot& slot) : slot_(slot) {
        VariableInfo* info = nullptr;
        xvname(work, variable, &info);
        if (info == nullptr || slot.character || info->formatName == nullptr || info->formatNameLength <= 0) return;
        FormatInfo about{};
        xfrname(controlBlock()->task->sessionEnv, info->formatName, info->formatNameLength, kFormatLookup, &about, &format_);
        width_ = std::clamp<int32_t>(info->formatWidth > 0 ? info->formatWidth : about.defaultWidth, 1, kWidest);
        decimals_ = info->formatDecimals > 0 ? info->formatDecimals : 0;
    }
    bool merges() const { return format_ != nullptr; }
    std::string text() const {
        if (wzmis(slot_.value) != 0) return std::string();
        char buffer[kWidest + 1] = {};
        xfxpn(width_, decimals_, format_, buffer, slot_.value);
        const int32_t t = wzstrip(buffer, width_);
        return std::string(buffer, static_cast<size_t>(t > 0 ? t : 0));
    }

private:
    static constexpr int32_t kWidest = 256;
    const Slot& slot_;
    HostFormat* format_ = nullptr;
    int32_t width_ = 1, decimals_ = 0;
};

enum class ChartEnd { Done, OpenFailed, NotDescribed };

class BarParmRange {
public:
    BarParmRange(ProcedureState* state, AxisRanges* ranges, int32_t mode) : st_(state), ranges_(ranges), mode_(mode) {}

    int32_t run() {
        startRange(ranges_->xMin, ranges_->xMax);
        startRange(ranges_->yMin, ranges_->yMax);
        startRange(ranges_->x2Min, ranges_->x2Max);
        startRange(ranges_->y2Min, ranges_->y2Max);

        int32_t keyCount = 0;
        const int32_t* keys = nullptr;
        if (mode_ == kBarParmPanels) {
            SortInfo info{};
            xoinfo(st_->inputDataSet, kInfoSortInfo, &info);
            if (info.keyCount == 0 || info.keys == nullptr) return 1;
            keyCount = info.keyCount;
            keys = info.keys;
        } else {
            int32_t* byKeys = nullptr;
            int32_t flag = 0;
            xbyvinf(st_->inputDataSet, &keyCount, &byKeys, &flag, nullptr, nullptr, nullptr, kByVariableInfo);
            keys = byKeys;
            if (keys == nullptr) keyCount = 0;
        }
        keys_.assign(keys, keys + keyCount);

        int32_t status = 0;
        const int32_t count = kx::elementCount(st_->barParmCatVars, &status);
        const int32_t n = status < 0 ? 0 : count;
        for (int32_t first = 1; status >= 0 && first <= n; first += 2) {
            const int32_t category = listInt(st_->barParmCatVars, first, status);
            if (status < 0) break;
            const int32_t response = listInt(st_->barParmCatVars, first + 1, status);
            if (status < 0) break;
            // A chart of counts (a basic bar without a response) has no values to stack.
            if (response == 0) continue;
            switch (chart(category, response, status)) {
                case ChartEnd::OpenFailed: return 0;
                case ChartEnd::NotDescribed: return 1;
                case ChartEnd::Done: break;
            }
        }
        if (st_->inputDataSet != nullptr) xbyrwnd(st_->inputDataSet, kRewindFirstGroup);
        return status;
    }

private:
    HostPool* pool() const { return st_->barParmCatVars->kxPool; }

    // The pair the response widens, from its axis-role bits: Y, X, Y2, X2 in that order of
    // precedence. status takes the get's status; a response without an entry widens nothing.
    void choosePair(VariableInfo* info, Stack& stack, int32_t& status) {
        stack.minimum = stack.maximum = nullptr;
        TextHandle name = qmttxt(info->name, info->nameLength);
        MethodArg cells[] = {argHandle(0, name), argText(0, nullptr, 0)};
        status = kxCall(st_->columnUsage, M_get, cells);
        if (isNotFound(status)) status = kStatusOk;
        if (status < 0 || cellText(cells[1]) == nullptr || cellCount(cells[1]) <= kUsageAxisByte) return;
        const auto bits = static_cast<uint8_t>(cellText(cells[1])[kUsageAxisByte]);
        if (bits & 0x04) {
            stack.minimum = &ranges_->yMin;
            stack.maximum = &ranges_->yMax;
        } else if (bits & 0x08) {
            stack.minimum = &ranges_->xMin;
            stack.maximum = &ranges_->xMax;
        } else if (bits & 0x10) {
            stack.minimum = &ranges_->y2Min;
            stack.maximum = &ranges_->y2Max;
        } else if (bits & 0x20) {
            stack.minimum = &ranges_->x2Min;
            stack.maximum = &ranges_->x2Max;
        }
    }

    ChartEnd chart(int32_t category, int32_t response, int32_t& status) {
        // a. the work data set
        DataSet* work = openWorkDataSet(kWorkName);
        if (work == nullptr) return ChartEnd::OpenFailed;

        // b. sort by the keys (descending ones after a marker), then the category
        auto* entries = static_cast<int32_t*>(
            vmalcp_handler(pool(), static_cast<int64_t>(2 * keys_.size() + 1) * 4, kEntryFlags));
        if (entries == nullptr) return ChartEnd::OpenFailed;
        int32_t count = 0;
        for (int32_t key : keys_) {
            if (key < 0) entries[count++] = kSortDescendingMarker;
            entries[count++] = std::abs(key);
        }
        entries[count++] = category;
        // c. sorted, reopened for reading
        if (!sortInto(st_->inputDataSet, work, entries, count)) return ChartEnd::OpenFailed;
        xvsele(work);

        // d. transfer list: the keys that mark a new stack, the category, the response. In
        // panel mode the last panel key; with BY groups every BY key, so that a stack never
        // runs from one BY group into the next.
        std::vector<int32_t> keyVariables;
        if (mode_ == kBarParmPanels) {
            keyVariables.push_back(std::abs(keys_.back()));
        } else {
            for (int32_t key : keys_) keyVariables.push_back(std::abs(key));
        }
        // The class variables too, where a row whose class value is missing is in no panel
        // (without MISSING): such a row stacks on no bar.
        std::vector<int32_t> classVariables;
        if (mode_ == kBarParmPanels && st_->panelMissingClass == 0)
            for (int32_t k = 1, n = kx::elementCount(st_->classVars); k <= n; ++k)
                classVariables.push_back(kx::listInt(st_->classVars, k));
        TransferList* list = nullptr;
        xvgeti(work, static_cast<int32_t>(keyVariables.size() + classVariables.size()) + 2, &list);
        std::vector<Slot> keySlots(keyVariables.size());
        for (size_t k = 0; k < keyVariables.size(); ++k)
            if (!bind(work, list, pool(), keyVariables[k], keySlots[k])) return ChartEnd::NotDescribed;
        std::vector<Slot> classSlots(classVariables.size());
        for (size_t k = 0; k < classVariables.size(); ++k)
            if (!bind(work, list, pool(), classVariables[k], classSlots[k])) return ChartEnd::NotDescribed;
        Slot categorySlot;
        if (!bind(work, list, pool(), category, categorySlot)) return ChartEnd::NotDescribed;
        Slot responseSlot;
        VariableInfo* responseInfo = nullptr;
        xvname(work, response, &responseInfo);
        if (responseInfo == nullptr) return ChartEnd::NotDescribed;
        responseSlot.number = response;
        xvgetd(list, response, 0, &responseSlot.value, 8, 8, 0, 0);
        xvgete(list);

        // A numeric category with a format stands where its shown text does: values that format
        // alike (the days of two weeks under a weekday format) are one category, one stack.
        CategoryText shown(work, category, categorySlot);

        // e. the pair to widen
        Stack stack;
        choosePair(responseInfo, stack, status);
        if (status < 0) {
            xoclose(work, kCloseDataSet);
            return ChartEnd::Done;
        }

        // f.-i. read, summing the stacks per category
        if (mode_ != kBarParmPanels) keyRemembered_ = false;
        bool categoryStarted = false;
        // Stacks of shown categories several stored values fall in, within the current keys.
        std::map<std::string, Stack> merged;
        const auto flushMerged = [&] {
            for (auto& [text, m] : merged) m.flush();
            merged.clear();
        };
        ReadHolder holder{};
        holder.dataSet = work;
        for (;;) {
            const int32_t read = xybyget(&holder);
            if (read != 0 && xofprc(&holder, read) != 1) break;
            if (list->deliver != nullptr) {
                list->deliver(list, 0);
            } else {
                xyvget(list, 0);
            }
            const double value = responseSlot.value;
            if (wzmis(value) != 0) continue;
            if (std::any_of(classSlots.begin(), classSlots.end(), [](const Slot& c) { return c.missing(); })) continue;

            if (shown.merges()) {
                if (newKeys(keySlots)) flushMerged();
                auto [at, fresh] = merged.try_emplace(shown.text());
                if (fresh) {
                    at->second.minimum = stack.minimum;
                    at->second.maximum = stack.maximum;
                }
                at->second.add(value);
                continue;
            }
            if (newKeys(keySlots)) {
                stack.flush();
                stack.restart(value);
                categorySlot.remember();
                categoryStarted = true;
                continue;
            }
            if (!categoryStarted) {
                categorySlot.remember();
                categoryStarted = true;
                stack.restart(value);
                continue;
            }
            if (categorySlot.sameAsPrevious()) {
                stack.add(value);
            } else {
                stack.flush();
                stack.restart(value);
                categorySlot.remember();
            }
        }
        if (shown.merges()) flushMerged();
        else stack.flush();
        xoclose(work, kCloseDataSet);
        return ChartEnd::Done;
    }

    // Whether the row starts other keys than the rows before it (a new panel or BY group, a
    // stack of its own); the first row's keys are remembered.
    bool newKeys(const std::vector<Slot>& slots) {
        if (slots.empty()) return false;
        if (!keyRemembered_) {
            rememberKeys(slots);
            keyRemembered_ = true;
            return false;
        }
        if (!keyChanged(slots)) return false;
        rememberKeys(slots);
        return true;
    }

    // The remembered keys outlive the chart in panel mode: the first observation of a later
    // chart is compared with the last key of the chart before.
    void rememberKeys(const std::vector<Slot>& slots) {
        rememberedText_.resize(slots.size());
        rememberedValue_.resize(slots.size());
        for (size_t k = 0; k < slots.size(); ++k) {
            if (slots[k].character) {
                rememberedText_[k].assign(slots[k].current, slots[k].current + slots[k].length);
            } else {
                rememberedValue_[k] = slots[k].value;
            }
        }
    }

    // A numeric key has changed when it is not missing and the remembered one is missing or
    // differs; a character key when its bytes differ.
    bool keyChanged(const std::vector<Slot>& slots) const {
        for (size_t k = 0; k < slots.size() && k < rememberedValue_.size(); ++k) {
            const Slot& s = slots[k];
            if (s.character) {
                const std::vector<char>& before = rememberedText_[k];
                if (before.size() != static_cast<size_t>(s.length) ||
                    std::memcmp(s.current, before.data(), before.size()) != 0)
                    return true;
            } else {
                const double before = rememberedValue_[k];
                if (wzmis(s.value) == 0 && (wzmis(before) != 0 || s.value != before)) return true;
            }
        }
        return false;
    }

    ProcedureState* st_;
    AxisRanges* ranges_;
    int32_t mode_;
    std::vector<int32_t> keys_;
    bool keyRemembered_ = false;
    std::vector<std::vector<char>> rememberedText_;
    std::vector<double> rememberedValue_;
};

}  // namespace

int32_t calcBarParmRange(ProcedureState* state, AxisRanges* ranges, int32_t mode) {
    if (state == nullptr || ranges == nullptr) return 0;
    return BarParmRange(state, ranges, mode).run();
}

}  // namespace zor
