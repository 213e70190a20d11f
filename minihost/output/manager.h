// "qmt"/"manager": the output manager. An output begins on a data object (beginOutput), takes
// its rows there and is produced by endOutput: a compiled template makes a render, a table
// template name makes a table item. renderGroup renders an item's table, renderPages combines
// item tables, open/close hand an item's table to the data layer as a read-only data set.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "minihost/objects/kx_layer.h"
#include "minihost/output/table/pending_output.h"

namespace minihost::data {
class OpenDataSet;
}

namespace minihost::output {

class Manager : public objects::HostObject {
public:
    Manager() = default;
    explicit Manager(const objects::CreateRequest&) {}

    int32_t setIntermediateMode(objects::Cells& cells);  // 431
    int32_t beginOutput(objects::Cells& cells);          // 422
    int32_t endOutput(objects::Cells& cells);            // 428
    int32_t renderGroup(objects::Cells& cells);          // 513
    int32_t renderPages(objects::Cells& cells);          // 943
    int32_t open(objects::Cells& cells);                 // 708
    int32_t close(objects::Cells& cells);                // 494
    int32_t getAttributes(objects::Cells& cells);        // 1334 managerState
    int32_t setAttributes(objects::Cells& cells);

private:
    std::vector<data::OpenDataSet*> opened_;
};

// The output handle beginOutput hands out; endOutput takes it back.
class OutputHandle : public objects::HostObject {
public:
    PendingOutput output;
};

// The table template names that make table items (case-blind).
bool isTableTemplate(std::string_view name);

// Registers every class of the output family with the root factory (once per program run is
// enough; calling it again changes nothing): qmt/data, qmt/manager, Qmt/Table_helper,
// proc/template.
void registerOutputClasses();

}  // namespace minihost::output
