// Loads the built modules the way the host does and checks what they answer.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "fake_host.h"
#include "record_checks.h"
#include "zor/step_exit.h"

namespace {

using namespace recordchecks;
using McnMain = const void* (*)(void*, void*);

// Owns one dlopen handle and closes it on destruction. Copying is disabled because two owners
// would close the same handle twice.
class LoadedModule {
public:
    // RTLD_NOW makes an unresolved function fail here and not at its first call. RTLD_LOCAL keeps
    // the names both modules export, such as mcn_main, from serving other libraries. A failed load
    // is recorded with ADD_FAILURE because the ASSERT macros return, which a constructor does not
    // allow.
    explicit LoadedModule(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) ADD_FAILURE() << dlerror();
    }
    ~LoadedModule() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    bool loaded() const { return handle_ != nullptr; }
    // For names that must exist: a miss fails the test. Use find when absence is an allowed or
    // expected answer.
    void* symbol(const char* name) const {
        void* p = dlsym(handle_, name);
        if (p == nullptr) ADD_FAILURE() << "missing export " << name;
        return p;
    }
    void* find(const char* name) const { return dlsym(handle_, name); }
    template <class T>
    T& global(const char* name) const {
        // T must match the variable's type in the module, as dlsym gives only an untyped address,
        // and the name must be exported because the result is dereferenced at once.
        return *static_cast<T*>(symbol(name));
    }

private:
    void* handle_;
};

class ModuleLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test looks up names
        // through a null handle.
        ASSERT_TRUE(plot.loaded());
        ASSERT_TRUE(panel.loaded());
        host.setKxSystem(&kxSystem);
    }
    const void* enter(const LoadedModule& m) {
        auto mcnMain = reinterpret_cast<McnMain>(m.symbol("mcn_main"));
        return mcnMain(host.block(), &pidb);
    }
    // Declared before the host so that the modules are unloaded last, after the host and the
    // records their globals point to are gone.
    LoadedModule plot{ZORQVPLO_PATH};
    LoadedModule panel{ZORQVPAN_PATH};
    fakehost::FakeHost host;
    zor::KxSystem kxSystem{};
    zor::ProcedureIdentity pidb{};
};

TEST_F(ModuleLoad, McnMainFillsTheModuleGlobals) {
    for (const LoadedModule* m : {&plot, &panel}) {
        // FakeHost has already set the anchor of the test binary; a null here shows that the
        // module has its own copy, which only its mcn_main fills.
        EXPECT_EQ(m->global<void*>("v_global_gcb_anchor"), nullptr) << "zero at load";
        const void* image = enter(*m);
        EXPECT_EQ(image, m->symbol("vi_mcn"));
        EXPECT_EQ(m->global<void*>("v_global_gcb_anchor"), host.block());
        EXPECT_EQ(m->global<void*>("v_global_pidb_anchor"), &pidb);
        EXPECT_EQ(m->global<void*>("Exported_KXHandle"), &kxSystem);
    }
}

TEST_F(ModuleLoad, ImageAndProcedureRecords) {
    const void* plotImage = enter(plot);
    const void* panelImage = enter(panel);
    expectImageRecord(plotImage);
    expectSameImage(plotImage, panelImage);
    // The word at offset 96 of the image record must hold the address of the module's own
    // mcn_pcns.
    EXPECT_EQ(word<const void*>(plotImage, 96), plot.symbol("mcn_pcns"));
    EXPECT_EQ(word<const void*>(panelImage, 96), panel.symbol("mcn_pcns"));

    const unsigned char* plotProc = onlyProcedure(plotImage);
    const unsigned char* panelProc = onlyProcedure(panelImage);
    EXPECT_EQ(plotProc, plot.symbol("pcn_ZORQVPLO"));
    EXPECT_EQ(panelProc, panel.symbol("pcn_ZORQVPAN"));
    expectProcedureRecord(plotProc, "zorqvplo", plot.symbol("zorqvplo"));
    expectProcedureRecord(panelProc, "zorqvpan", panel.symbol("zorqvpan"));
    expectSiblingProcedures(plotProc, panelProc);
}

TEST_F(ModuleLoad, ExportsTheFixedNamesAndHidesTheRest) {
    const char* names[] = {"himodcn", "kxvercn1", "gmemget", "gmemzer", "gmemex", "gmemfre", "gmsize",
                           "gmemmsg", "gmemdef", "gmpoolc", "gmalloc", "gmpoold", "gmrealc", "gmfree",
                           "gymzer", "gymfre"};
    for (const LoadedModule* m : {&plot, &panel}) {
        for (const char* name : names) EXPECT_NE(m->find(name), nullptr) << name;
        // These are mangled C++ names, here zor::wobmth and zor::moduleMain with their parameter
        // types. If a signature changes, the string must change too, or the lookup finds nothing
        // for the wrong reason and the check still passes.
        EXPECT_EQ(m->find("_ZN3zor6wobmthEPNS_8KxObjectEPNS_7KxClassEiiPNS_9MethodArgE"), nullptr);
        EXPECT_EQ(m->find("_ZN3zor10moduleMainEPvS0_PKNS_16ImageInformationE"), nullptr);
    }
    // The entry is reachable under the plain name mcn_main, as enter uses it; its namespaced C++
    // form has to stay hidden.
    EXPECT_EQ(plot.find("_ZN6qvplot8mcn_mainEPvS0_"), nullptr);
    EXPECT_EQ(panel.find("_ZN7qvpanel8mcn_mainEPvS0_"), nullptr);
}

TEST_F(ModuleLoad, VersionRecord) {
    // dlsym returns a plain pointer, so the cast must repeat the real signature of kxvercn1: one
    // void** parameter and no result.
    expectVersionRecord(reinterpret_cast<void (*)(void**)>(plot.symbol("kxvercn1")));
    expectVersionRecord(reinterpret_cast<void (*)(void**)>(panel.symbol("kxvercn1")));
}

}  // namespace
