/*
 * Gives each data test a temporary folder known as library WORK, so that a file written there can
 * be opened by its member name. Setup begins the program run before it defines the library;
 * teardown closes the data sets and ends the run before it deletes the folder. readNumbers takes a
 * data set already open and reads on from its current position.
 */
#include "data_fixture.h"

#include <fstream>
#include <random>

using namespace minihost;

void DataTest::SetUp() {
    beginProgramRun({}, RunOptions{});
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("minihost-data-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    data::resetProgramRun();
    data::defineLibrary("WORK", dir_);
}

void DataTest::TearDown() {
    data::closeStepDataSets();
    data::resetProgramRun();
    endProgramRun();
    // With an error code, a folder that can't be removed doesn't throw out of teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void DataTest::write(const std::string& file, const std::string& text) {
    std::ofstream out(dir_ / file, std::ios::binary);
    out << text;
}

data::OpenDataSet* DataTest::open(const std::string& name, const std::string& options) {
    return data::openDataSet(name, options);
}

std::vector<std::string> DataTest::messageIds() const {
    std::vector<std::string> ids;
    for (const auto& m : messages()) ids.push_back(std::to_string(m.set) + "/" + std::to_string(m.number));
    return ids;
}

std::vector<double> readNumbers(data::OpenDataSet* ds, int32_t variable) {
    zor::TransferList* list = nullptr;
    EXPECT_EQ(svc::xvgeti()(ds, 1, &list), 0);
    double value = 0;
    EXPECT_EQ(svc::xvgetd()(list, variable, 0, &value, 8, 8, 0, 0), 0);
    zor::ReadHolder holder{};
    holder.dataSet = ds;
    std::vector<double> out;
    while (svc::xybyget()(&holder) == 0) {
        // Delivery fills `value` through the address bound above, so it has to come after each
        // read and before the copy.
        EXPECT_EQ(list->deliver(list, 0), 0);
        out.push_back(value);
    }
    return out;
}
