// Drives host objects exactly as a procedure module does: methods through a dispatcher that
// walks the class records (bucket chains, parent classes), fast slots through the descriptors
// held in the class record.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "minihost/objects/kx_layer.h"
#include "minihost/supervisor/host.h"
#include "minihost/supervisor/services_decl.h"
#include "zor/kx.h"
#include "zor/status.h"

namespace kxtest {

using zor::MethodArg;

// The module's method dispatch: search the object's class, then its parents.
inline int32_t wobmth(zor::KxObject* object, zor::KxClass* cls, int32_t methodId, int32_t argCount,
                      MethodArg* args) {
    // A null class means start at the object's own class. Passing a class starts the search there
    // instead, which skips whatever the classes below it define.
    if (!cls) cls = object->kxClass;
    // Goes from the class up to its parents, so an entry in a derived class hides one with the
    // same id further up.
    for (; cls; cls = cls->parentClass) {
        for (zor::KxMethodEntry* e = cls->methodBuckets[methodId & cls->bucketMask]; e; e = e->nextEntry) {
            // Different ids can share a bucket, since the mask keeps only the low bits, so the
            // full id has to be compared.
            if (e->methodId != methodId) continue;
            zor::KxMethodDescriptor* d = e->methodDescriptor;
            // The first match decides: its status is returned even if it is a failure, and no
            // parent is tried. The operation code passed along lets one function serve several
            // methods.
            return d->methodFunction(object, e->entryData, d->operationCode, argCount, args, d);
        }
    }
    return zor::KX_METHOD_NOT_FOUND;
}

inline int32_t call(zor::KxObject* object, int32_t methodId, std::vector<MethodArg>& cells) {
    // The method works directly on the caller's cells, which is how results get back; callers read
    // them from the vector afterwards.
    return wobmth(object, nullptr, methodId, static_cast<int32_t>(cells.size()), cells.empty() ? nullptr : cells.data());
}
inline int32_t call(zor::KxObject* object, int32_t methodId) {
    return wobmth(object, nullptr, methodId, 0, nullptr);
}

inline int32_t getAttributes(zor::KxObject* object, std::vector<MethodArg>& cells) {
    zor::KxClass* c = object->kxClass;
    // Takes the function straight from the object's class record, without the bucket search or the
    // climb to parent classes that wobmth does. The slot must therefore be filled in that very
    // class.
    return c->getAttributesMethod->methodFunction(object, c->getAttributesData, zor::KX_OP_GET_ATTRIBUTES,
                                                  static_cast<int32_t>(cells.size()), cells.data(),
                                                  c->getAttributesMethod);
}
inline int32_t setAttributes(zor::KxObject* object, std::vector<MethodArg>& cells) {
    zor::KxClass* c = object->kxClass;
    return c->setAttributesMethod->methodFunction(object, c->setAttributesData, zor::KX_OP_SET_ATTRIBUTES,
                                                  static_cast<int32_t>(cells.size()), cells.data(),
                                                  c->setAttributesMethod);
}
inline int32_t release(zor::KxObject* object) {
    zor::KxClass* c = object->kxClass;
    return c->releaseMethod->methodFunction(object, c->releaseData, zor::KX_OP_RELEASE, 0, nullptr, c->releaseMethod);
}

// --- cells ---
inline MethodArg cell(uint16_t id, uint8_t type) {
    // Zeroes the whole cell first, so count, pointer and value start out empty, as a get with an
    // out cell expects.
    MethodArg c{};
    c.id = id;
    c.type = type;
    return c;
}
// An id of 0 is for arguments known by their place; attribute cells pass the id of the attribute.
inline MethodArg i32(int32_t v, uint16_t id = 0) {
    MethodArg c = cell(id, zor::MA_INT32);
    c.value.i32 = v;
    return c;
}
inline MethodArg i64(int64_t v, uint16_t id = 0) {
    MethodArg c = cell(id, zor::MA_INT64);
    c.value.i64 = v;
    return c;
}
inline MethodArg dbl(double v, uint16_t id = 0) {
    MethodArg c = cell(id, zor::MA_DOUBLE);
    c.value.d = v;
    return c;
}
inline MethodArg text(const char* s, uint16_t id = 0) {
    MethodArg c = cell(id, zor::MA_TEXT);
    // The length stops at the first nul character. Only the address is stored, so the string must
    // outlive the call that uses the cell.
    c.count = static_cast<int64_t>(std::strlen(s));
    c.pointer = const_cast<char*>(s);
    return c;
}
inline MethodArg handle(zor::TextHandle h, uint16_t id = 0) {
    MethodArg c = cell(id, zor::MA_HANDLE);
    c.value.cp = h;
    return c;
}
inline MethodArg object(zor::KxObject* o, uint16_t id = 0) {
    MethodArg c = cell(id, zor::MA_OBJECT);
    c.value.p = o;
    return c;
}
inline MethodArg address(const void* p, uint16_t id = 0, uint8_t type = zor::MA_DATA) {
    MethodArg c = cell(id, type);
    // The address goes into the value and not into the pointer field that text() uses, and the
    // count stays 0; a length has to travel in a cell of its own.
    c.value.cp = p;
    return c;
}
inline MethodArg character(char ch, uint16_t id = 0) {
    MethodArg c = cell(id, zor::MA_CHAR);
    c.value.c = ch;
    return c;
}

// Fresh program run and step around each test.
class StepTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep test processes running side by side out of each other's
        // folders.
        outDir_ = std::filesystem::temp_directory_path() /
                  ("objects_test_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(outDir_);
        // The order matters: the run is opened before the step, and the objects' step before its
        // root is fetched. TearDown closes them in reverse.
        minihost::beginProgramRun(outDir_, minihost::RunOptions{});
        minihost::beginStep(1, "TEST");
        minihost::objects::beginStep();
        root_ = minihost::objects::stepRoot();
    }
    void TearDown() override {
        // A test may have ended the objects' step itself, so it is ended here only if still open.
        if (minihost::objects::stepOpen()) minihost::objects::endStep();
        minihost::endStep();
        minihost::endProgramRun();
        std::error_code ec;
        // With the error code given, a folder that cannot be removed does not throw out of the
        // teardown.
        std::filesystem::remove_all(outDir_, ec);
    }

    // create through the root, as the modules do; returns the status, object in `out`.
    int32_t create(const char* package, const char* cls, zor::KxObject*& out, std::vector<MethodArg> extra = {}) {
        // The created object is read back from the third cell, so extra cells may only be added
        // behind these three.
        std::vector<MethodArg> cells{text(package, zor::A_packageName), text(cls, zor::A_className),
                                     object(nullptr, zor::A_createdObject)};
        cells.insert(cells.end(), extra.begin(), extra.end());
        const int32_t status = call(root_, zor::M_create, cells);
        out = static_cast<zor::KxObject*>(cells[2].value.p);
        return status;
    }
    zor::KxObject* make(const char* package, const char* cls, std::vector<MethodArg> extra = {}) {
        zor::KxObject* o = nullptr;
        // These are EXPECT checks because ASSERT cannot be used in a function that returns a
        // value. After a failure the test goes on, possibly with a null object.
        EXPECT_EQ(create(package, cls, o, std::move(extra)), 0) << package << "/" << cls;
        EXPECT_NE(o, nullptr);
        return o;
    }
    int32_t elementCount(zor::KxObject* o) {
        std::vector<MethodArg> cells{i32(-1, zor::A_elementCount)};
        EXPECT_EQ(getAttributes(o, cells), 0);
        return cells[0].value.i32;
    }

    std::filesystem::path outDir_;
    zor::KxObject* root_ = nullptr;
};

}  // namespace kxtest
