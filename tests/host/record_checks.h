// Checks shared by the in-process and the loaded-module tests of the module records.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "host/entry.h"

namespace recordchecks {

template <class T>
inline T word(const void* record, size_t offset) {
    T v;
    std::memcpy(&v, static_cast<const char*>(record) + offset, sizeof v);
    return v;
}

// The image record both modules return: fixed content, the procedure list at +96.
inline void expectImageRecord(const void* image) {
    const auto* bytes = static_cast<const unsigned char*>(image);
    EXPECT_EQ(std::memcmp(bytes, "ZOR_Image_Information=\0\0", 24), 0);
    EXPECT_EQ(word<int64_t>(image, 24), int64_t{0xB0BDEBED});
    EXPECT_EQ(word<int64_t>(image, 32), 8);
    EXPECT_EQ(std::memcmp(bytes + 112, "001\0\0\0\0\0", 8), 0);
    const char* notice = word<const char*>(image, 104);
    ASSERT_NE(notice, nullptr);
    EXPECT_GT(std::strlen(notice), 0u);
    EXPECT_EQ(std::strchr(notice, '\n'), nullptr) << "the notice is one line";
    // Text fields are NUL-padded: nothing follows the first NUL.
    for (auto [from, width] : {std::pair{40, 6}, {46, 20}, {66, 30}}) {
        const unsigned char* f = bytes + from;
        size_t n = strnlen(reinterpret_cast<const char*>(f), static_cast<size_t>(width));
        EXPECT_GT(n, 0u);
        for (size_t i = n; i < static_cast<size_t>(width); ++i) EXPECT_EQ(f[i], 0) << "field at " << from;
    }
}

// Two modules' image records are equal byte for byte apart from the two pointers.
inline void expectSameImage(const void* a, const void* b) {
    EXPECT_EQ(std::memcmp(a, b, 96), 0);
    EXPECT_EQ(std::memcmp(static_cast<const char*>(a) + 112, static_cast<const char*>(b) + 112, 8), 0);
    EXPECT_STREQ(word<const char*>(a, 104), word<const char*>(b, 104));
}

// The procedure list of an image: one record, then NULL. Returns the record.
inline const unsigned char* onlyProcedure(const void* image) {
    auto list = word<const void* const*>(image, 96);
    EXPECT_NE(list[0], nullptr);
    EXPECT_EQ(list[1], nullptr);
    return static_cast<const unsigned char*>(list[0]);
}

inline void expectProcedureRecord(const unsigned char* rec, const char* entryName, const void* entry) {
    EXPECT_EQ(word<uint16_t>(rec, 0), 0);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(rec[i], 0xFF);
    EXPECT_EQ(word<int64_t>(rec, 8), 1024);
    EXPECT_EQ(word<int64_t>(rec, 16), 1024);
    char name[16] = {};
    std::memcpy(name, entryName, std::strlen(entryName));
    EXPECT_EQ(std::memcmp(rec + 24, name, 16), 0);
    EXPECT_EQ(word<const void*>(rec, 40), entry);
    EXPECT_EQ(word<int64_t>(rec, 48), 3);
    EXPECT_EQ(word<int64_t>(rec, 56), 9683);
    EXPECT_EQ(word<int64_t>(rec, 72), 15);
}

// Procedure records of the two modules differ only in entry name, entry and stamp.
inline void expectSiblingProcedures(const unsigned char* a, const unsigned char* b) {
    EXPECT_EQ(std::memcmp(a, b, 24), 0);
    EXPECT_NE(std::memcmp(a + 24, b + 24, 16), 0);
    EXPECT_EQ(std::memcmp(a + 48, b + 48, 16), 0);
    EXPECT_NE(word<uint64_t>(a, 64), word<uint64_t>(b, 64));
    EXPECT_EQ(std::memcmp(a + 72, b + 72, 8), 0);
}

// kxvercn1 fills exactly 26 words, the last nine zero.
inline void expectVersionRecord(void (*kxvercn1)(void**)) {
    void* words[30];
    std::memset(words, 0x5A, sizeof words);
    kxvercn1(words);
    unsigned char guard[4 * sizeof(void*)];
    std::memset(guard, 0x5A, sizeof guard);
    EXPECT_EQ(std::memcmp(&words[26], guard, sizeof guard), 0) << "wrote past 208 bytes";
    for (int i = 17; i < 26; ++i) EXPECT_EQ(words[i], nullptr) << i;
    auto text = [&](int i) { return std::string(static_cast<const char*>(words[i])); };
    EXPECT_EQ(text(2), "");
    EXPECT_EQ(reinterpret_cast<intptr_t>(words[3]), 1736899200);  // build time in seconds
    EXPECT_EQ(text(4), "base");
    EXPECT_EQ(text(6), "graph");
    EXPECT_EQ(text(8), "");
    EXPECT_EQ(text(9), "version");
    EXPECT_EQ(text(10), "::");
    EXPECT_EQ(text(11), "");
    EXPECT_EQ(text(12), std::string("ZOR_VERSION_HOTFIX_NUMBER=") + std::string(39, ' '));
    EXPECT_EQ(text(14), std::string("VERCON_IMAGE_DESCRIPTION=") + std::string(40, ' '));
    for (int token : {5, 7, 13}) {
        EXPECT_GE(text(token).size(), 6u);
        EXPECT_LE(text(token).size(), 19u);
    }
    std::string platform = text(15);
    EXPECT_EQ(platform.size(), 5u);
    for (char c : platform) EXPECT_TRUE(c >= 'a' && c <= 'z');
    EXPECT_FALSE(text(16).empty());
}

}  // namespace recordchecks
