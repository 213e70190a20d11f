// An output between beginOutput and endOutput: what it was begun with and the rows it took.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "minihost/support/large_buffer.h"
#include "minihost/support/executor.h"
#include "zor/kx.h"
#include "zor/records.h"

namespace minihost::output {

class OutputTable;

// One dynamic value as handed to a render (name, then a value of type 66, 5, 3 or 4).
struct DynamicValue {
    std::string name;
    int32_t type = 0;      // 66 text, 5 double, 3 int32, 4 int64; 0 no value (NULL handle)
    std::string text;      // 66
    double number = 0;     // 5, 3, 4 (as a double)
    bool hasValue() const { return type != 0; }
};

// Flags a render records as given (absent when the cell was not passed).
struct RenderFlags {
    std::optional<int64_t> intermediateOutput;  // 2640
    std::optional<int64_t> inputDataInfo;       // 6745
    std::optional<int64_t> pageOption;          // 4265
    bool memoryPool = false;                    // 118 given
    bool intermediate() const { return intermediateOutput && *intermediateOutput == 1; }
};

struct PendingOutput {
    zor::KxObject* dataObject = nullptr;
    zor::KxObject* compiled = nullptr;  // compiled template, or NULL for a table output
    std::string tableTemplate;          // table template name as given
    std::string name;
    std::string label;
    zor::TextHandle path = nullptr;
    RenderFlags flags;
    std::vector<DynamicValue> dynamics;
    // Captured rows, in the data object's layout, back to back in one buffer (a row per
    // allocation would cost more than the row itself); each run holds rows of one length.
    struct RowRun {
        int64_t firstRow = 0;
        std::size_t firstByte = 0;
        int32_t length = 0;
    };
    support::UnclearedVector<char> rowBytes;
    // Where rowBytes (its buffer at residentBase) has been made resident up to, ahead of the
    // rows appended.
    const char* residentBase = nullptr;
    std::size_t residentTo = 0;
    std::size_t expectedBytes = 0;  // what rowBytes was made room for, for the rows expected
    // The pages of rowBytes being made resident ahead of the rows: waited for before the buffer
    // moves or goes (declared after it, so it ends first).
    support::Task resident;

    // Room in rowBytes for `rows` rows of `length` bytes, the rows expected.
    void makeRoom(int32_t length, int64_t rows) {
        expectedBytes = static_cast<std::size_t>(length) * static_cast<std::size_t>(rows);
        resident.wait();
        rowBytes.reserve(expectedBytes);
    }
    std::vector<RowRun> rowRuns;
    int64_t rowCount = 0;
    // The table the data object's last output took, while every row captured so far equals
    // its row of the same number (a procedure hands the same rows over for each page of
    // panels): such rows are counted, not copied. The first row that differs takes the
    // matched rows over into rowBytes and ends the comparison.
    std::shared_ptr<const OutputTable> sameRowsAs;

    // Appends a row of `length` bytes copied from `bytes` (no zero-filling of bytes about to
    // be written).
    void appendRow(const char* bytes, int32_t length) {
        if (rowRuns.empty() || rowRuns.back().length != length)
            rowRuns.push_back(RowRun{rowCount, rowBytes.size(), length});
        if (rowBytes.capacity() - rowBytes.size() < static_cast<std::size_t>(length)) resident.wait();  // about to move
        support::appendValues(rowBytes, bytes, static_cast<std::size_t>(length));
        ++rowCount;
    }
    // Calls f(row number, row bytes, row length) for every row, in order.
    template <class F>
    void forEachRow(F&& f) const {
        for (std::size_t k = 0; k < rowRuns.size(); ++k) {
            const RowRun& run = rowRuns[k];
            const int64_t end = k + 1 < rowRuns.size() ? rowRuns[k + 1].firstRow : rowCount;
            const char* bytes = rowBytes.data() + run.firstByte;
            for (int64_t i = run.firstRow; i < end; ++i, bytes += run.length) f(i, bytes, run.length);
        }
    }
    bool rowsEnded = false;
    bool produced = false;
};

}  // namespace minihost::output
