// Drives the output classes as a procedure module does: methods through a dispatcher walking
// the class records, fast slots through the class's descriptors, cells built by hand.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "minihost/objects/kx_layer.h"
#include "minihost/objects/text_handles.h"
#include "minihost/output/manager.h"
#include "minihost/output/render_record.h"
#include "minihost/output/table/output_table.h"
#include "minihost/stats/computed_columns.h"
#include "minihost/supervisor/host.h"
#include "minihost/supervisor/services_decl.h"
#include "zor/kx.h"
#include "zor/output.h"
#include "zor/status.h"

namespace outtest {

using zor::MethodArg;

// Looks the method up by walking from the object's own class towards its parents, so an entry in a
// subclass hides one with the same id further up. The bucket is methodId masked with bucketMask:
// with a mask of 7, ids 3 and 11 share bucket 3, which is why the full id is compared along the
// chain. Results come back in the caller's own cells, to be read by index after the call.
// KX_METHOD_NOT_FOUND means that the whole parent chain had no entry.
inline int32_t wobmth(zor::KxObject* object, int32_t methodId, std::vector<MethodArg>& cells) {
    for (zor::KxClass* cls = object->kxClass; cls; cls = cls->parentClass) {
        for (zor::KxMethodEntry* e = cls->methodBuckets[methodId & cls->bucketMask]; e; e = e->nextEntry) {
            if (e->methodId != methodId) continue;
            zor::KxMethodDescriptor* d = e->methodDescriptor;
            // The operation code comes from the descriptor and the data from the matching entry.
            // An empty vector is passed as count 0 with a null pointer.
            return d->methodFunction(object, e->entryData, d->operationCode, static_cast<int32_t>(cells.size()),
                                     cells.empty() ? nullptr : cells.data(), d);
        }
    }
    return zor::KX_METHOD_NOT_FOUND;
}
// Calls a descriptor directly, without a bucket search. Unlike wobmth it takes the operation code
// from its caller and ignores the one in the descriptor. The class must have the slot filled,
// since d is used unchecked.
inline int32_t slot(zor::KxObject* object, zor::KxMethodDescriptor* d, void* data, int32_t op,
                    std::vector<MethodArg>& cells) {
    return d->methodFunction(object, data, op, static_cast<int32_t>(cells.size()), cells.empty() ? nullptr : cells.data(), d);
}
inline int32_t getAttributes(zor::KxObject* o, std::vector<MethodArg>& cells) {
    return slot(o, o->kxClass->getAttributesMethod, o->kxClass->getAttributesData, zor::KX_OP_GET_ATTRIBUTES, cells);
}
inline int32_t setAttributes(zor::KxObject* o, std::vector<MethodArg>& cells) {
    return slot(o, o->kxClass->setAttributesMethod, o->kxClass->setAttributesData, zor::KX_OP_SET_ATTRIBUTES, cells);
}
// Takes the cells by value, so whatever the method writes into them is lost to the caller;
// getAttributes takes a reference because its results are read from the cells.
inline int32_t release(zor::KxObject* o, std::vector<MethodArg> cells = {}) {
    return slot(o, o->kxClass->releaseMethod, o->kxClass->releaseData, zor::KX_OP_RELEASE, cells);
}

// ---- cells ----
inline MethodArg cell(uint16_t id, uint8_t type) {
    // Value-initialised, so the fields a builder leaves alone are zero.
    MethodArg c{};
    c.id = id;
    c.type = type;
    return c;
}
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
// A flag travels in count and not in the value union, so code that reads value.i32 from such a
// cell sees 0.
inline MethodArg flag(int32_t v, uint16_t id) {
    MethodArg c = cell(id, zor::MA_FLAG);
    c.count = v;
    return c;
}
inline MethodArg dbl(double v, uint16_t id = 0) {
    MethodArg c = cell(id, zor::MA_DOUBLE);
    c.value.d = v;
    return c;
}
// The length goes in count without the terminator, and the text itself is borrowed: s must stay
// alive until the call has returned.
inline MethodArg text(const char* s, uint16_t id = 0) {
    MethodArg c = cell(id, zor::MA_TEXT);
    c.count = static_cast<int64_t>(std::strlen(s));
    c.pointer = const_cast<char*>(s);
    return c;
}
inline zor::TextHandle h(const char* s) { return minihost::svc::qmttxt(s, -1); }
inline MethodArg handle(zor::TextHandle t, uint16_t id = 0) {
    MethodArg c = cell(id, zor::MA_HANDLE);
    c.value.cp = t;
    return c;
}
// The cell carries the address of the caller's handle, so the result lands in that variable and
// not in the cell. The variable has to outlive the call.
inline MethodArg handleOut(zor::TextHandle* where, uint16_t id) {
    MethodArg c = cell(id, zor::MA_HANDLE_OUT);
    c.value.p = where;
    return c;
}
// With a null object this doubles as an output slot: the method fills value.p and the caller reads
// it back by index.
inline MethodArg object(zor::KxObject* o, uint16_t id = 0) {
    MethodArg c = cell(id, zor::MA_OBJECT);
    c.value.p = o;
    return c;
}
inline MethodArg address(const void* p, uint16_t id, uint8_t type = zor::MA_DATA) {
    MethodArg c = cell(id, type);
    c.value.cp = p;
    return c;
}
// Points into the vector without copying it, so the vector must neither grow nor go out of scope
// while the cell is in use.
inline MethodArg cellsOf(std::vector<MethodArg>& cs, uint16_t id) {
    MethodArg c = cell(id, zor::MA_CELLS);
    c.count = static_cast<int64_t>(cs.size());
    c.pointer = cs.empty() ? nullptr : cs.data();
    return c;
}
inline std::string str(zor::TextHandle t) { return std::string(minihost::objects::handleText(t)); }
// Copies the bits as they are, because tests compare missing values byte by byte.
inline double missing() {
    double d;
    std::memcpy(&d, &zor::kMissingBits, sizeof d);
    return d;
}

// A fresh program run writing into its own folder, and one open step, around each test.
class OutputTest : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes running at the same time apart; the
    // removal first clears what an earlier run may have left under the same name. The order
    // matters: classes are registered before the run begins, and the root object is fetched once
    // the object step is open.
    void SetUp() override {
        out_ = std::filesystem::temp_directory_path() /
               ("output_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(out_);
        std::filesystem::create_directories(out_);
        minihost::output::registerOutputClasses();
        minihost::beginProgramRun(out_, options());
        minihost::beginStep(1, "QVPLOT");
        minihost::objects::beginStep();
        root_ = minihost::objects::stepRoot();
    }
    // Closes in the reverse order of SetUp. The stepOpen check lets a test end the object step
    // itself without it being ended twice.
    void TearDown() override {
        if (minihost::objects::stepOpen()) minihost::objects::endStep();
        minihost::endStep();
        minihost::endProgramRun();
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(out_, ec);
    }
    // Called from SetUp, when the fixture is fully constructed, so an override in a derived
    // fixture takes effect.
    virtual minihost::RunOptions options() { return {}; }

    // The created object is read from cell 2, so the extra cells are appended behind the three
    // fixed ones. A failed create is recorded without stopping the test, and the result is then
    // null unless the method filled the cell.
    zor::KxObject* make(zor::KxObject* factory, const char* package, const char* cls, std::vector<MethodArg> extra = {}) {
        std::vector<MethodArg> cells{text(package, zor::A_packageName), text(cls, zor::A_className),
                                     object(nullptr, zor::A_createdObject)};
        cells.insert(cells.end(), extra.begin(), extra.end());
        EXPECT_EQ(wobmth(factory, zor::M_create, cells), 0) << package << "/" << cls;
        return static_cast<zor::KxObject*>(cells[2].value.p);
    }
    zor::KxObject* make(const char* package, const char* cls, std::vector<MethodArg> extra = {}) {
        return make(root_, package, cls, std::move(extra));
    }
    zor::KxObject* manager() {
        return make("qmt", "manager", {flag(1, zor::A_managerOption)});
    }
    zor::KxObject* dataObject(zor::KxObject* factory, const char* name = "QVPlot") {
        return make(factory, "qmt", "data",
                    {i32(-1, zor::A_createOption), handle(h(name), zor::A_nameText), handle(h("label"), zor::A_labelText)});
    }
    // compile through "proc"/"template"; the compiled template or NULL.
    zor::KxObject* compile(const std::string& source, int32_t* status = nullptr) {
        zor::KxObject* compiler = make("proc", "template");
        // The source goes in as an address with a separate length, and the compiled template is
        // read from cell 3; moving a cell means changing that index.
        std::vector<MethodArg> cells{address(source.data(), zor::A_sourceText), i32(static_cast<int32_t>(source.size()), zor::A_textLength),
                                     handle(h("qvplot"), zor::A_templateName), object(nullptr, zor::A_createdObject)};
        const int32_t s = wobmth(compiler, zor::M_compile, cells);
        // The status is handed out and not checked here, so a test can also compile a template
        // that is meant to fail.
        if (status) *status = s;
        return static_cast<zor::KxObject*>(cells[3].value.p);
    }
    // Gives the head of a linked list; further columns are reached through next.
    zor::HostColumnRecord* columns(zor::KxObject* data) {
        std::vector<MethodArg> cells{address(nullptr, zor::A_columns, zor::MA_ADDRESS)};
        EXPECT_EQ(getAttributes(data, cells), 0);
        return static_cast<zor::HostColumnRecord*>(cells[0].value.p);
    }
    // The cell starts at -1, so an attribute that was left unwritten reads as -1 and not as a
    // plausible 0.
    int32_t intAttribute(zor::KxObject* o, uint16_t id) {
        std::vector<MethodArg> cells{i32(-1, id)};
        EXPECT_EQ(getAttributes(o, cells), 0);
        return cells[0].value.i32;
    }
    // Binary mode keeps the bytes unchanged. A file that can't be opened gives an empty string.
    std::string readFile(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The folder of the step that SetUp begins with number 1.
    std::filesystem::path stepDir() { return out_ / "step1"; }

    std::filesystem::path out_;
    zor::KxObject* root_ = nullptr;
};

// OutputTest with the statistics computing the plots' columns, as in a run.
class ComputingOutputTest : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        minihost::output::setComputedColumnHook(&minihost::stats::computeColumns);
    }
    void TearDown() override {
        // The hook is set outside the fixture object, so without this it would stay in force for
        // later tests that expect no computed columns.
        minihost::output::setComputedColumnHook(nullptr);
        OutputTest::TearDown();
    }
};

// A column of a table being made: its name, type and value length.
inline minihost::output::TableColumn column(const char* name, int32_t type, int32_t length) {
    minihost::output::TableColumn c;
    c.name = name;
    c.type = type;
    c.length = length;
    return c;
}

}  // namespace outtest
