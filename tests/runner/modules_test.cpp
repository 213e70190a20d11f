// The image-information record check and module-file lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "host/entry.h"
#include "minihost/runner/modules.h"
#include "zor/records.h"

namespace {

using namespace minihost::runner;

// Builds image-information records in memory, passes them to readImageInformation and checks
// either the decoded ImageInfo or the reason for refusal. The reader returns an error that is
// empty on success and fills the ImageInfo it is given. Only the address of entryA matters: it is
// stored in records and compared, not called. The later tests check default module file names and
// load a module file whose main function supplies the image.
void entryA() {}

const zor::ProcedureRecord recordA = zor::makeProcedureRecord("zorfakea", &entryA, 1);
// The null pointer ends the list, so two slots describe one procedure.
const zor::ProcedureRecord* const listA[2] = {&recordA, nullptr};

TEST(ImageInformation, AValidRecordIsDecoded) {
    const zor::ImageInformation image = zor::makeImageInformation(listA);
    ImageInfo info;
    ASSERT_FALSE(readImageInformation(&image, info));
    EXPECT_EQ(info.formatVersion, 8);
    EXPECT_EQ(info.productVersion, zor::kProductVersion);
    EXPECT_EQ(info.release, zor::kReleaseId);
    EXPECT_EQ(info.buildDate, zor::kBuildDate);
    EXPECT_EQ(info.notice, zor::kModuleNotice);
    EXPECT_EQ(info.tail, "001");
    ASSERT_EQ(info.procedures.size(), 1u);
    EXPECT_EQ(info.procedures[0].entryName, "zorfakea");
    EXPECT_EQ(info.procedures[0].entry, &entryA);
}

struct Corruption {
    const char* what;
    // Takes both the image and the record, since a case may spoil either one.
    std::function<void(zor::ImageInformation&, zor::ProcedureRecord&)> change;
    const char* reason;
};

TEST(ImageInformation, EveryCheckedFieldIsChecked) {
    // Static storage lets the captureless lambdas below name emptyList.
    static zor::ProcedureRecord record;
    static const zor::ProcedureRecord* list[2];
    static const zor::ProcedureRecord* emptyList[1] = {nullptr};
    const Corruption cases[] = {
        {"key", [](auto& i, auto&) { i.key[0] = 'X'; }, "key"},
        {"key end", [](auto& i, auto&) { i.key[22] = 'X'; }, "key"},
        {"magic", [](auto& i, auto&) { i.magic = 0xB0BDEBEE; }, "0xB0BDEBED"},
        {"version", [](auto& i, auto&) { i.formatVersion = 7; }, "version 7"},
        {"no list", [](auto& i, auto&) { i.procedures = nullptr; }, "no procedure list"},
        {"empty list", [](auto& i, auto&) { i.procedures = emptyList; }, "empty"},
        {"no entry name", [](auto&, auto& r) { std::memset(r.entryName, 0, 16); }, "no entry name"},
        {"no entry", [](auto&, auto& r) { r.entry = nullptr; }, "has no entry"},
    };
    for (const auto& c : cases) {
        // Restores the record each round, because a previous case may have cleared its name or
        // entry.
        record = recordA;
        list[0] = &record;
        list[1] = nullptr;
        zor::ImageInformation image = zor::makeImageInformation(list);
        // The image reaches the record through list, so a change to the record after the image was
        // built is still seen.
        c.change(image, record);
        ImageInfo info;
        const auto error = readImageInformation(&image, info);
        ASSERT_TRUE(error) << c.what;
        EXPECT_NE(error->find(c.reason), std::string::npos) << c.what << ": " << *error;
    }
    ImageInfo info;
    EXPECT_TRUE(readImageInformation(nullptr, info));
}

TEST(ImageInformation, AFullSixteenCharacterEntryNameIsRead) {
    // The name has 16 characters, as many as the bytes cleared in the "no entry name" case, and
    // must come back whole, with none given up to a terminator.
    static zor::ProcedureRecord record = zor::makeProcedureRecord("abcdefghijklmnop", &entryA, 1);
    static const zor::ProcedureRecord* list[2] = {&record, nullptr};
    const zor::ImageInformation image = zor::makeImageInformation(list);
    ImageInfo info;
    ASSERT_FALSE(readImageInformation(&image, info));
    EXPECT_EQ(info.procedures[0].entryName, "abcdefghijklmnop");
}

TEST(ModuleFiles, DefaultFilesOfTheTwoProcedures) {
    // Both stems are "zor" plus the first five letters in lower case, eight characters in all:
    // QVPLOT gives zorqvplo.
    EXPECT_EQ(defaultModuleFile("QVPLOT"), "zorqvplo.so");
    EXPECT_EQ(defaultModuleFile("QVPANEL"), "zorqvpan.so");
    EXPECT_EQ(defaultModuleFile("FREQ"), "");
}

TEST(ModuleFiles, OpenReportsWhyAFileDoesNotLoad) {
    std::string error;
    EXPECT_FALSE(ModuleFile::open(RUNNER_TEST_DATA "/sales.csv", error));
    EXPECT_FALSE(error.empty());
    // Cleared so that a message printed below can only come from the second open.
    error.clear();
    auto module = ModuleFile::open(FAKE_MODULE_FILE, error);
    ASSERT_TRUE(module) << error;
    ImageInfo info;
    static zor::HostControlBlock block{};
    static zor::ProcedureIdentity identity{};
    ASSERT_FALSE(readImageInformation(module->mcnMain()(&block, &identity), info));
    EXPECT_EQ(info.procedures.at(0).entryName, "fakeproc");
}

}  // namespace
