/*
 * Runs the module's parser and translators inside a host run on a small data set and reads back
 * what they produced. SetUp opens the run and the step, then fills state_ with empty maps and
 * lists and opens stream_. A test turns statement text into nodes with parse or one, passes them
 * to a translator along with state_ and stream_, and reads the results with text, registry,
 * columnNames or messageIds. The text method returns what is new since its last call, from a count
 * per stream that is shared by all fixtures and cleared in SetUp.
 */
#include "fixture.h"

#include <cstring>
#include <fstream>
#include <map>
#include <random>

#include "host/module_globals.h"
#include "host/parse_glue.h"
#include "host/services.h"
#include "minihost/data/data_sets.h"
#include "minihost/objects/collections.h"
#include "minihost/objects/kx_layer.h"
#include "minihost/objects/streams.h"
#include "minihost/output/data_object.h"
#include "minihost/output/manager.h"
#include "minihost/parser/step_text.h"
#include "minihost/supervisor/host.h"
#include "plot/qvplcst.h"
#include "plot/qvplotg.h"
#include "translate_fixture.h"

namespace qvplot_other_test {

using namespace zor;

namespace {

int32_t call(KxObject* object, int32_t method, MethodArg* cells, int32_t count) {
    return test_support::callMethod(object, method, cells, count);
}

// Number of characters text() has already returned, by stream address.
std::map<const KxObject*, std::size_t>& consumedBy() {
    static std::map<const KxObject*, std::size_t> m;
    return m;
}

}  // namespace

void OtherTest::SetUp() {
    dir_ = test_support::beginRunWithWorkFolder("qvplot-other-", false);
    test_support::writeFile(dir_, "class.csv",
                            "Name,Sex,Age,Height,Weight,Region,Sales\n"
                            "Alfred,M,14,69,112.5,East,10\n"
                            "Alice,F,13,56.5,84,West,20\n");
    // Labels are given for Height and Sales alone, so tests can use variables with and without
    // one.
    test_support::writeFile(
        dir_, "class.json",
        R"({"variables": [{"name": "Height", "label": "Height in inches"}, {"name": "Sales", "label": "Total Sales"}]})");
    test_support::beginQvplotStep();
    // A new stream may get the address of one from an earlier test, and a count left over would
    // cut off the start of its text.
    consumedBy().clear();

    // Must come before the handles are stored; fields not filled below stay null or 0, which tests
    // use as "not set".
    std::memset(&state_, 0, sizeof state_);
    state_.dataObject = make("qmt", "data");
    // Loops over the addresses of the members, so each one gets a map of its own.
    for (KxObject** map : {&state_.columnUsage, &state_.legendRegistry, &state_.colorRespRegistry, &state_.nameRegistry,
                           &state_.rangeAttrRefs, &state_.discreteAttrRefs, &state_.groupAttrVars, &state_.uniformClassVars,
                           &state_.discreteAttrIds})
        *map = make("collection", "associativearray");
    for (KxObject** list : {&state_.columnVarNums, &state_.catResponseVars, &state_.catResponseAxis, &state_.catStatCodes,
                            &state_.catLabelFlags, &state_.catLimits, &state_.catPlotKinds})
        *list = make("collection", "list");
    stream_ = newStream();
}

void OtherTest::TearDown() { test_support::endStepAndRun(dir_); }

std::vector<StatementNode*> OtherTest::parse(const std::string& text) {
    // The prefix completes the PROC statement, so tests write just the statements that follow it.
    minihost::setStepText("DATA=class; " + text, 1, "QVPLOT");
    xinit();
    ParseControl* pc = currentParseControl();
    pc->grammarCallback = qvplot::qvplcst;
    const int rc = xsparse(qvplot::qvplotg(), nullptr);
    // A failed parse is recorded with the log, but the code goes on and may return a short or
    // empty list.
    EXPECT_EQ(rc, 0) << text << "\n" << minihost::logText();
    EXPECT_EQ(pc->parseError, 0) << text << "\n" << minihost::logText();
    std::vector<StatementNode*> out;
    // The first node is the PROC statement itself. Its cell 1 supplies the input data set, and the
    // rest is returned: "XAXIS; YAXIS;" gives two nodes.
    StatementNode* proc = pc->firstStatement;
    if (proc == nullptr) return out;
    const OptionCell* data = statementCell(proc, 1);
    state_.inputDataSet = data->value.dataSet;
    for (StatementNode* n = proc->next; n; n = n->next) out.push_back(n);
    return out;
}

StatementNode* OtherTest::one(const std::string& text) {
    std::vector<StatementNode*> all = parse(text);
    // With more than one statement the test fails but the first is still returned; with none the
    // result is null.
    EXPECT_EQ(all.size(), 1u) << text;
    if (all.empty()) return nullptr;
    copyFlags(all[0]);
    return all[0];
}

KxObject* OtherTest::make(const char* package, const char* cls) {
    KxObject* made = test_support::makeObject(package, cls);
    EXPECT_NE(made, nullptr) << package << "/" << cls;
    return made;
}

KxObject* OtherTest::newStream() {
    KxObject* stream = make("qmt", "stream_memory");
    test_support::openForWriting(stream);
    return stream;
}

std::string OtherTest::wholeText(KxObject* stream) { return test_support::streamText(stream); }

std::string OtherTest::text(KxObject* stream) {
    if (stream == nullptr) stream = stream_;
    const std::string all = wholeText(stream);
    std::size_t& done = consumedBy()[stream];
    // If 25 of 40 characters were read before, this returns the last 15 and the count becomes 40.
    // The min keeps substr from throwing when the stream is shorter than the count.
    std::string fresh = all.substr(std::min(done, all.size()));
    done = all.size();
    return fresh;
}

std::vector<int32_t> OtherTest::ints(KxObject* list) {
    std::vector<int32_t> out;
    // Reads the integer member of each cell whatever its type, so the list must hold integers;
    // doubles() has the same rule for its own member.
    for (const MethodArg& c : test_support::listCells(list)) out.push_back(c.value.i32);
    return out;
}

std::vector<double> OtherTest::doubles(KxObject* list) {
    std::vector<double> out;
    for (const MethodArg& c : test_support::listCells(list)) out.push_back(c.value.d);
    return out;
}

std::vector<std::string> OtherTest::registry(KxObject* map) { return test_support::registryEntries(map); }

void OtherTest::mapAdd(KxObject* map, const std::string& key, const std::string& value) {
    MethodArg cells[2] = {};
    cells[0].type = MA_HANDLE;
    cells[0].value.cp = qmttxt(key.data(), static_cast<int32_t>(key.size()));
    cells[1].type = MA_HANDLE;
    // An empty value is stored as a null handle and not as an empty text; the argument is still
    // passed.
    cells[1].value.cp = value.empty() ? nullptr : qmttxt(value.data(), static_cast<int32_t>(value.size()));
    call(map, M_add, cells, 2);
}

std::vector<std::string> OtherTest::columnNames() { return test_support::dataColumnNames(state_.dataObject); }

std::vector<std::string> OtherTest::messageIds() { return test_support::messageIds(); }

// The id has the form "854/96". The first match is returned, or an empty string if there is none.
std::string OtherTest::messageText(const std::string& id) {
    for (const auto& m : minihost::messages())
        if (std::to_string(m.set) + "/" + std::to_string(m.number) == id) return m.text;
    return {};
}

}  // namespace qvplot_other_test
