// A CSV file and its JSON sidecar loaded through the data layer, then read the ways the modules
// read a data set: every value of every observation as stored and as displayed, BY groups over
// the first variable with the by line, and a sort into a work data set. A malformed file is an
// ordinary outcome (a numbered data error); a crash, sanitizer finding or leak is a fault.
//
// Input: the CSV text, then optionally a line "%%sidecar" and the sidecar text after it.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string_view>
#include <vector>

#include "fuzz/scratch.h"
#include "minihost/data/data_sets.h"
#include "minihost/data/formats.h"
#include "minihost/supervisor/host.h"

namespace {

namespace fs = std::filesystem;
namespace data = minihost::data;

constexpr std::string_view kSidecarLine = "\n%%sidecar\n";

}  // namespace

// What the reads added up, kept so that they are not optimised away.
std::size_t readSink = 0;

namespace {

void write(const fs::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void readEverything(data::OpenDataSet& ds) {
    std::size_t sink = 0;
    while (ds.next()) {
        const auto row = static_cast<std::size_t>(ds.currentRow());
        for (int32_t v = 1; v <= ds.variableCount(); ++v) {
            const data::Column& column = ds.column(v);
            if (column.type == data::VarType::Numeric)
                sink += static_cast<std::size_t>(ds.number(v) == ds.number(v));
            else
                sink += ds.text(v).size();
            sink += data::formatForDisplay(column, row).size();
        }
    }
    if (ds.variableCount() > 0) {
        ds.defineBy({1}, true, false);
        while (ds.nextGroup()) {
            sink += ds.byLine().size();
            while (ds.next()) ++sink;
        }
        data::OpenDataSet* sorted = data::openWorkDataSet("SORTED");
        const int32_t keys[] = {ds.variableCount()};
        sorted->sortFrom(ds, keys);
        sink += static_cast<std::size_t>(sorted->observationCount());
    }
    readSink = sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const fs::path folder = fuzz::scratchFolder();
    std::string_view input(reinterpret_cast<const char*>(bytes), size);
    std::string_view csv = input;
    std::string_view sidecar;
    const auto split = input.find(kSidecarLine);
    if (split != std::string_view::npos) {
        csv = input.substr(0, split + 1);
        sidecar = input.substr(split + kSidecarLine.size());
    }
    write(folder / "f.csv", csv);
    std::error_code ec;
    fs::remove(folder / "f.json", ec);
    if (split != std::string_view::npos) write(folder / "f.json", sidecar);

    minihost::beginProgramRun({}, minihost::RunOptions{});
    data::resetProgramRun();
    data::defineLibrary("WORK", folder);
    try {
        if (data::OpenDataSet* ds = data::openDataSet("f")) readEverything(*ds);
    } catch (const data::DataError& e) {
        data::logError(e);
    }
    data::closeStepDataSets();
    data::resetProgramRun();
    minihost::endProgramRun();
    return 0;
}
