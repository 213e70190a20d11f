// A minihost program run with one QVPLOT step seen from the module side, a WORK library in a
// temporary folder, and helpers that build the procedure state the range routines read.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/prepared_data.h"
#include "common/procedure_state.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/module_globals.h"
#include "host/services.h"
#include "minihost/data/data_sets.h"
#include "minihost/objects/kx_layer.h"
#include "minihost/output/manager.h"
#include "minihost/supervisor/host.h"

namespace zor::rangetest {

// Gives each test an open program run and step, so the routines under test find the host state
// they read. SetUp opens run, step and object layer in that order, points v_global_gcb_anchor at
// the control block and makes WORK a temporary folder; TearDown closes the parts in reverse order.
// The object helpers talk to the host through argument cells, and the state helpers hang lists,
// maps and columns on a zeroed ProcedureState. bindColumns needs state->inputDataSet to be set
// before it is called.
class HostStep : public ::testing::Test {
protected:
    void SetUp() override {
        minihost::beginProgramRun({}, {});
        minihost::beginStep(1, "QVPLOT");
        minihost::objects::beginStep();
        v_global_gcb_anchor = minihost::controlBlock();
        // The process id keeps test programs that run at the same time apart. Tests of one process
        // share the name, which works because TearDown removes the folder after each.
        dir_ = std::filesystem::temp_directory_path() / ("zor_ranges_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        minihost::data::resetProgramRun();
        minihost::data::defineLibrary("WORK", dir_);
        minihost::output::registerOutputClasses();
    }
    void TearDown() override {
        minihost::data::closeStepDataSets();
        minihost::data::resetProgramRun();
        // Each end call is made only while its part is still open, so a test that ended the step
        // or the run itself can still be torn down.
        if (minihost::objects::stepOpen()) minihost::objects::endStep();
        if (minihost::stepOpen()) minihost::endStep();
        if (minihost::programRunOpen()) minihost::endProgramRun();
        v_global_gcb_anchor = nullptr;
        std::filesystem::remove_all(dir_);
    }

    KxObject* root() { return xobgscm(); }

    KxObject* create(const char* package, const char* className) {
        // The new object comes back in the third cell, so that cell is read after the call. A
        // failed call is reported with package and class, but does not stop the test.
        MethodArg cells[] = {argText(A_packageName, package), argText(A_className, className),
                             argObjectOut(A_createdObject)};
        EXPECT_EQ(kxCall(root(), M_create, cells), 0) << package << "/" << className;
        return cellObject(cells[2]);
    }
    KxObject* list() { return create("collection", "list"); }
    KxObject* map() { return create("collection", "associativearray"); }

    KxObject* memoryStream() {
        KxObject* stream = create("qmt", "stream_memory");
        MethodArg open[] = {argChar(0, 'O')};
        EXPECT_EQ(kxCall(stream, M_open, open), 0);
        return stream;
    }

    // The whole text of a memory stream; the stream is left open for writing.
    std::string textOf(KxObject* stream) {
        // The length is asked for first, because the read below fills a string that must already
        // have its full size.
        MethodArg length[] = {argDoubleOut(A_contentLength)};
        kxGetAttributes(stream, length);
        std::string text(static_cast<size_t>(cellDouble(length[0])), '\0');
        MethodArg open[] = {argChar(0, 'I')};
        kxCall(stream, M_open, open);
        if (!text.empty()) {
            MethodArg read[] = {argData(A_dataItem, text.data()),
                                argInt64(A_byteCount, static_cast<int64_t>(text.size())), argInt64(A_bytesRead, 0)};
            kxCall(stream, M_read, read);
        }
        MethodArg reopen[] = {argChar(0, 'O')};
        kxCall(stream, M_open, reopen);
        return text;
    }

    ProcedureState* newState() {
        // The deque does not move its elements when it grows at the end, so pointers handed out
        // earlier stay valid.
        states_.emplace_back();
        ProcedureState* state = &states_.back();
        // Fields a test does not set are zero or null, which is how a routine sees that a list or
        // map was not supplied.
        std::memset(state, 0, sizeof *state);
        return state;
    }

    void write(const std::string& file, const std::string& text) {
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // open() reads it. Binary mode keeps line ends as given.
        std::ofstream(dir_ / file, std::ios::binary) << text;
    }
    DataSet* open(const std::string& name) {
        return static_cast<DataSet*>(minihost::data::openDataSet(name, std::string_view{}));
    }

    static TextHandle handle(std::string_view text) { return qmttxt(text.data(), static_cast<int32_t>(text.size())); }
    static std::string text(TextHandle h) {
        const char* p = nullptr;
        int32_t n = 0;
        qmtgstr(nullptr, h, &p, &n);
        // std::string must not be built from a null pointer, so a null text becomes the empty
        // string.
        return std::string(p ? p : "", static_cast<size_t>(n));
    }

    // ASSERT returns from this helper only; after a failed add the calling test goes on.
    void addInt(KxObject* to, int32_t v) {
        MethodArg add[] = {argInt(0, v)};
        ASSERT_EQ(kxCall(to, M_add, add), 0);
    }
    void addDouble(KxObject* to, double v) {
        MethodArg add[] = {argDouble(0, v)};
        ASSERT_EQ(kxCall(to, M_add, add), 0);
    }
    void addText(KxObject* to, std::string_view v) {
        MethodArg add[] = {argText(0, v)};
        ASSERT_EQ(kxCall(to, M_add, add), 0);
    }
    static int32_t count(KxObject* collection) {
        MethodArg cells[] = {argIntOut(A_elementCount)};
        kxGetAttributes(collection, cells);
        return cellInt(cells[0]);
    }
    static std::vector<double> doubles(KxObject* list) {
        std::vector<double> out;
        // List positions start at 1, so the last one equals the count.
        for (int32_t i = 1; i <= count(list); ++i) {
            MethodArg get[] = {argInt(0, i), argDoubleOut(0)};
            kxCall(list, M_get, get);
            out.push_back(cellDouble(get[1]));
        }
        return out;
    }
    static std::vector<std::string> texts(KxObject* list) {
        std::vector<std::string> out;
        for (int32_t i = 1; i <= count(list); ++i) {
            MethodArg get[] = {argInt(0, i), argText(0, nullptr, 0)};
            kxCall(list, M_get, get);
            // The length comes from the cell, so trailing blanks in the list's text are kept and
            // can be tested.
            out.emplace_back(cellText(get[1]), static_cast<size_t>(cellCount(get[1])));
        }
        return out;
    }

    // Binds the input data set to a new data object whose columns mirror the given variables
    // (in that order), as the driver's data binding does.
    void bindColumns(ProcedureState* state, std::initializer_list<int32_t> variables) {
        state->dataObject = create("qmt", "data");
        state->columnVarNums = list();
        for (int32_t v : variables) {
            VariableInfo* info = nullptr;
            ASSERT_EQ(xvname(state->inputDataSet, v, &info), 0);
            const int32_t stored = info->storedLength;
            // A type 1 variable stored in fewer than 8 bytes is presented to addColumn as 8 bytes
            // wide. With a stored length of 4, the record says 8 during the call and 4 again
            // afterwards, since it is changed in place through the pointer from xvname.
            if (info->type == 1 && stored < 8) info->storedLength = 8;
            MethodArg add[] = {argAddress(A_variableInfo, info)};
            ASSERT_EQ(kxCall(state->dataObject, M_addColumn, add), 0);
            info->storedLength = stored;
            // Added in the same pass as the column, so position n of this list names the variable
            // behind column n.
            addInt(state->columnVarNums, v);
        }
        state->varGetHandle = setupDataIDColumns(state->inputDataSet, state->dataObject, state, kBindDataColumns);
        ASSERT_NE(state->varGetHandle, nullptr);
    }

    // Records the axis-role bits (and the row filter) of a numeric variable as the translators do.
    void usage(ProcedureState* state, std::string_view name, uint8_t bits, uint8_t filter = 0) {
        if (state->columnUsage == nullptr) state->columnUsage = map();
        // The role bits go in byte 2 and the filter in byte 3, the rest stays zero: bits 4 and
        // filter 1 give 00 00 04 01 00 00 00 00. The explicit length 8 below is needed because the
        // record contains zero bytes.
        uint8_t record[8] = {};
        record[2] = bits;
        record[3] = filter;
        MethodArg add[] = {argHandle(0, handle(name)), argText(0, reinterpret_cast<const char*>(record), 8)};
        ASSERT_EQ(kxCall(state->columnUsage, M_add, add), 0);
    }

    // BY groups on the input by the given signed variable numbers.
    void byGroups(DataSet* ds, std::vector<int32_t> keys) {
        ASSERT_EQ(xbyinit(ds), 1);
        xbydef(ds, static_cast<int32_t>(keys.size()), keys.data());
    }

    static int messages(int set, int number) {
        int n = 0;
        for (const auto& m : minihost::messages())
            if (m.set == set && m.number == number) ++n;
        return n;
    }

    std::filesystem::path dir_;

private:
    std::deque<ProcedureState> states_;
};

}  // namespace zor::rangetest
