// Program text run end to end through the in-process runner, with QVPLOT and QVPANEL registered
// and a few small data sets in the WORK library. Any crash, sanitizer finding, leak or runaway
// allocation is a fault; error messages and non-zero return codes are ordinary outcomes.
//
// The runner writes into a fresh temporary folder per run and removes it. Relative paths a
// program names (LIBNAME, TMPLOUT=) resolve inside the target's scratch folder; inputs naming an
// absolute path or a parent folder are skipped, so that no input reads or writes elsewhere.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "fuzz/scratch.h"
#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "panel/qvpanl_entry.h"
#include "plot/qvplot_entry.h"

namespace {

namespace fs = std::filesystem;

bool staysInScratch(std::string_view text) {
    return text.find("'/") == std::string_view::npos && text.find("\"/") == std::string_view::npos &&
           text.find("..") == std::string_view::npos && text.find('\\') == std::string_view::npos &&
           text.find('~') == std::string_view::npos;
}

const fs::path& dataFolder() {
    static const fs::path folder = [] {
        fs::path data = fuzz::scratchFolder() / "data";
        fs::copy(FUZZ_DATA, data, fs::copy_options::recursive);
        return data;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dataFolder();
    minihost::output::registerOutputClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    if (!staysInScratch(text)) return -1;  // not added to the corpus
    minihost::Runner runner;
    runner.registerModule("QVPLOT", &qvplot::mcn_main);
    runner.registerModule("QVPANEL", &qvpanel::mcn_main);
    runner.setData(dataFolder());
    runner.setClock("2024-05-01T10:00:00");
    runner.run(text);
    return 0;
}
