// A small stand-in for the host's control block: character and translation tables, an encoding
// record, the exit and message services, and the string services of vector 4. Installing it
// points v_global_gcb_anchor at it; the destructor puts the previous anchor back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zor/records.h"
#include "zor/services.h"

namespace fakehost {

struct LoggedMessage {
    int32_t set;
    int32_t number;
    std::string insert;  // the %T insert of messages known to carry one
};

struct ServiceCall {
    std::string name;
    std::string text;  // the bytes the service was given
};

class FakeHost {
public:
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    zor::HostControlBlock* block() { return &block_; }
    void setMultibyte(bool on) { encoding_.multibyte = on ? 1 : 0; }
    void setKxSystem(void* system) { block_.kxSystem = system; }

    static std::vector<LoggedMessage> messages;
    static std::vector<ServiceCall> calls;

private:
    zor::HostControlBlock block_{};
    void** tables_[zor::kServiceVectorCount]{};
    void* slots_[zor::kServiceVectorCount][zor::kServiceSlotsPerVector]{};
    uint8_t flags_[zor::kServiceVectorCount]{};
    uint8_t upper_[256];
    uint8_t lower_[256];
    uint8_t classes_[256];
    uint8_t translation_[5][256];
    const uint8_t* translationTables_[8]{};
    zor::EncodingRecord encoding_{};
    zor::EncodingAnchor encodingAnchor_{};
    void* previousAnchor_;
};

}  // namespace fakehost
