// A minihost program run with one QVPLOT step, seen from the module side: services through the
// control block, objects through the step's root, memory streams read back as text.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <deque>
#include <vector>

#include "common/procedure_state.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/module_globals.h"
#include "host/services.h"
#include "minihost/objects/kx_layer.h"
#include "minihost/supervisor/host.h"

namespace zor::commontest {

// Gives each test an open program run with one step and points the module's global anchor at
// minihost's control block, through which the code under test finds its services. SetUp opens a
// default run; a test that needs other options calls start again, which closes the first run
// before opening the next. Objects are created through the step's root, so the helpers for objects
// and streams work only between start and finish.
class HostStep : public ::testing::Test {
protected:
    void SetUp() override { start({}, {}); }
    void TearDown() override { finish(); }

    void start(const std::filesystem::path& outDir, minihost::RunOptions options) {
        finish();
        minihost::beginProgramRun(outDir, std::move(options));
        // The step needs an open run, and the object layer is opened inside the step; finish
        // undoes them in reverse.
        minihost::beginStep(1, "QVPLOT");
        minihost::objects::beginStep();
        v_global_gcb_anchor = minihost::controlBlock();
    }
    // Each layer is closed only if it is open, so this may be called before the first start, or
    // after a test has closed layers itself. Clearing the anchor keeps a control block of an ended
    // run from being used.
    void finish() {
        if (minihost::objects::stepOpen()) minihost::objects::endStep();
        if (minihost::stepOpen()) minihost::endStep();
        if (minihost::programRunOpen()) minihost::endProgramRun();
        v_global_gcb_anchor = nullptr;
    }

    KxObject* root() { return xobgscm(); }

    KxObject* create(const char* package, const char* className) {
        MethodArg cells[] = {argText(A_packageName, package), argText(A_className, className),
                             argObjectOut(A_createdObject)};
        // EXPECT is used because ASSERT cannot appear in a function that returns a value.
        EXPECT_EQ(kxCall(root(), M_create, cells), 0) << package << "/" << className;
        return cellObject(cells[2]);
    }

    // A memory stream opened for writing.
    KxObject* memoryStream() {
        KxObject* stream = create("qmt", "stream_memory");
        MethodArg open[] = {argChar(0, 'O')};
        EXPECT_EQ(kxCall(stream, M_open, open), 0);
        return stream;
    }

    // The whole text of a memory stream.
    std::string textOf(KxObject* stream) {
        // The length is asked for first, to size the buffer; the stream is then opened for input
        // and read in one call.
        MethodArg length[] = {argDoubleOut(A_contentLength)};
        kxGetAttributes(stream, length);
        std::string text(static_cast<size_t>(cellDouble(length[0])), '\0');
        MethodArg open[] = {argChar(0, 'I')};
        kxCall(stream, M_open, open);
        // An empty stream is not read at all.
        if (!text.empty()) {
            MethodArg read[] = {argData(A_dataItem, text.data()), argInt64(A_byteCount, static_cast<int64_t>(text.size())),
                                argInt64(A_bytesRead, 0)};
            kxCall(stream, M_read, read);
        }
        // The stream goes back to output mode, the mode memoryStream hands it out in.
        MethodArg reopen[] = {argChar(0, 'O')};
        kxCall(stream, M_open, reopen);
        return text;
    }

    // A ProcedureState with the collections the utilities here use.
    ProcedureState* newState() {
        states_.emplace_back();
        ProcedureState* state = &states_.back();
        // Zeroed as a whole, so members a test does not set are null or 0.
        std::memset(state, 0, sizeof *state);
        state->nameRegistry = create("collection", "associativearray");
        return state;
    }

    static std::string text(TextHandle handle) {
        const char* p = nullptr;
        int32_t n = 0;
        qmtgstr(nullptr, handle, &p, &n);
        // The text is cut by the returned length and not by a terminator.
        return std::string(p ? p : "", static_cast<size_t>(n));
    }

    // Messages (set, number) logged so far in this run.
    static int count(int set, int number) {
        int n = 0;
        for (const auto& m : minihost::messages())
            if (m.set == set && m.number == number) ++n;
        return n;
    }

private:
    // A deque keeps earlier elements in place when it grows, so pointers from newState stay valid;
    // a vector would move them.
    std::deque<ProcedureState> states_;
};

}  // namespace zor::commontest
