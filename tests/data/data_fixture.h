// Fixture of the data tests: a fresh program run whose WORK library is a temporary folder,
// and the data services called through the host's vector tables as a module calls them.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "minihost/data/data_sets.h"
#include "minihost/supervisor/host.h"
#include "minihost/supervisor/vector_tables.h"
#include "zor/data.h"
#include "zor/services.h"
#include "zor/status.h"

// svc::name() is the table entry of service `name`, cast to the signature of the list.
namespace svc {
using namespace zor;
#define ZOR_SERVICE(name, v, s, ret, params, args) \
    inline auto name() { return reinterpret_cast<ret(*) params>(minihost::vectorTables()[v][s]); }
#define ZOR_SERVICE_VA(name, v, s, ret, params, args)
#include "zor/services_data.def"
#undef ZOR_SERVICE
#undef ZOR_SERVICE_VA
}  // namespace svc

class DataTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file into the WORK folder.
    void write(const std::string& file, const std::string& text);
    minihost::data::OpenDataSet* open(const std::string& name, const std::string& options = "");
    // The 990 messages logged so far, as "990/n".
    std::vector<std::string> messageIds() const;

    std::filesystem::path dir_;
};

// Reads every observation of ds through a transfer list binding one numeric variable.
std::vector<double> readNumbers(minihost::data::OpenDataSet* ds, int32_t variable);
