// Fixture of the translator tests on statements parsed by the host parser from step text: a
// small data set, the run state the driver would hold, and the template text, registries and
// messages each statement leaves.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/attr_text.h"
#include "common/procedure_state.h"
#include "host/kx_args.h"
#include "host/module_globals.h"
#include "host/parse_glue.h"
#include "host/services.h"
#include "minihost/data/data_sets.h"
#include "minihost/data/parser_access.h"
#include "minihost/objects/collections.h"
#include "minihost/objects/kx_layer.h"
#include "minihost/objects/streams.h"
#include "minihost/output/manager.h"
#include "minihost/parser/step_text.h"
#include "minihost/supervisor/host.h"
#include "plot/qvplcst.h"
#include "plot/qvplotg.h"
#include "plot/qvplotp.h"
#include "translate_fixture.h"
#include "zor/kx.h"

namespace qvplot_translate_test {

using namespace zor;

// Variables of the test data set, by number.
enum Var : int32_t { kName = 1, kSex, kAge, kHeight, kWeight, kRegion, kSales, kDay, kAmount, kMyVar };

struct Case {
    const char* statement;
    std::string expected;
};

// The template colour text of a colour name.
inline std::string colour(std::string_view name) {
    char out[8];
    process_color(name.data(), static_cast<int32_t>(name.size()), out);
    return std::string(out, 8);
}

class ParsedStatementsTest : public ::testing::Test {
protected:
    // The run's folder is named after the prefix; the range attribute map ids are made only for
    // the tests that use them.
    ParsedStatementsTest(const char* folderPrefix, bool withRangeAttrIds)
        : folderPrefix_(folderPrefix), withRangeAttrIds_(withRangeAttrIds) {}

    // Runs each case in turn on the shared run state and compares the last statement's text.
    void expect(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            EXPECT_EQ(run(c.statement), c.expected) << c.statement;
            EXPECT_EQ(rc_, 0) << c.statement << ": " << minihost::logText();
        }
    }

    void SetUp() override {
        dir_ = test_support::beginRunWithWorkFolder(folderPrefix_, true);
        test_support::writeFile(dir_, "class.csv",
                                "Name,Sex,Age,Height,Weight,Region,Sales,Day,Amount,my var\n"
                                "Alfred,M,14,69,112.5,East,10,2024-01-01,3,1\n"
                                "Alice,F,13,56.5,84,West,20,2024-01-02,4,2\n");
        test_support::writeFile(dir_, "class.json", R"({"variables": [
            {"name": "Sex", "label": "Gender"},
            {"name": "Sales", "label": "Total Sales"},
            {"name": "Day", "format": "date9."}]})");
        test_support::beginQvplotStep();

        std::memset(&state_, 0, sizeof state_);
        state_.inputDataSet = minihost::data::openDataSet("class");
        ASSERT_NE(state_.inputDataSet, nullptr);
        state_.dataObject = make("qmt", "data");
        for (KxObject** map : {&state_.columnUsage, &state_.legendRegistry, &state_.colorRespRegistry, &state_.nameRegistry,
                               &state_.rangeAttrRefs, &state_.discreteAttrRefs, &state_.groupAttrVars, &state_.uniformClassVars,
                               &state_.discreteAttrIds})
            *map = make("collection", "associativearray");
        if (withRangeAttrIds_) state_.rangeAttrIds = make("collection", "associativearray");
        for (KxObject** list : {&state_.columnVarNums, &state_.dataLabelVars, &state_.catResponseVars, &state_.catResponseAxis,
                                &state_.catStatCodes, &state_.catLabelFlags, &state_.catLimits, &state_.urlVars,
                                &state_.barParmCatVars})
            *list = make("collection", "list");
        stream_ = make("qmt", "stream_memory");
        test_support::openForWriting(stream_);
    }

    void TearDown() override { test_support::endStepAndRun(dir_); }

    static int32_t call(KxObject* object, int32_t method, MethodArg* cells, int32_t count) {
        return test_support::callMethod(object, method, cells, count);
    }

    KxObject* make(const char* package, const char* cls) {
        KxObject* made = test_support::makeObject(package, cls);
        EXPECT_NE(made, nullptr) << package << "/" << cls;
        return made;
    }

    // Parses the plot statements (step text after the PROC statement's DATA=) with the host
    // parser; the nodes live until the next parse.
    std::vector<StatementNode*> parse(const std::string& statements) {
        // Name-literal mode (flag 55) is how the driver reads NAMERULE=ANY; the host parses under it too.
        if (extraFlag_ == 55) minihost::runOptions().text["NAMERULE"] = "ANY";
        else minihost::runOptions().text.erase("NAMERULE");
        minihost::setStepText(" DATA=class; " + statements, 1, "QVPLOT");
        xinit();
        ParseControl* pc = currentParseControl();
        pc->grammarCallback = qvplot::qvplcst;
        EXPECT_EQ(xsparse(qvplot::qvplotg(), nullptr), 0) << minihost::logText();
        std::vector<StatementNode*> nodes;
        for (StatementNode* n = pc->firstStatement; n; n = n->next) nodes.push_back(n);
        if (!nodes.empty()) nodes.erase(nodes.begin());  // the PROC statement
        return nodes;
    }

    // Translates one node as the driver does: its flags copied into stmtFlags first.
    int32_t translate(StatementNode* node, int32_t isPrimary = 0) {
        state_.stmtFlags = node->flags;
        if (extraFlag_ != 0) setFlag(state_.stmtFlags, extraFlag_);
        return qvplot::parsePlot(node, &state_, stream_, isPrimary);
    }

    // Parses and translates each statement in turn; returns the template text of the last one
    // (rc_ holds its result; a failing statement stops the run).
    std::string run(const std::string& statements) {
        std::string last;
        for (StatementNode* node : parse(statements)) {
            rc_ = translate(node);
            last = text();
            if (rc_ != 0) break;
        }
        return last;
    }

    // Text appended to the plot stream since the last call.
    std::string text() { return test_support::freshText(stream_, consumed_); }

    std::vector<int32_t> ints(KxObject* list) {
        std::vector<int32_t> out;
        for (const MethodArg& c : test_support::listCells(list)) out.push_back(c.value.i32);
        return out;
    }

    // Registry entries as "key=value", in insertion order.
    std::vector<std::string> registry(KxObject* map) { return test_support::registryEntries(map); }

    void addAttrMapId(std::string_view id) {
        MethodArg cells[] = {argHandle(0, qmttxt(id.data(), static_cast<int32_t>(id.size()))), argInt(0, 1)};
        call(state_.discreteAttrIds, M_add, cells, 2);
        state_.hasDiscreteAttrMap = 1;
    }

    // Logged messages since the last call, as "set/number".
    std::vector<std::string> messages() {
        std::vector<std::string> ids = test_support::messageIds(seen_);
        seen_ = minihost::messages().size();
        return ids;
    }
    static std::string handle(TextHandle h) { return h ? std::string(h->text, static_cast<size_t>(h->length)) : "<none>"; }

    // Catalogue text of a message (the label pieces the translator fetches).
    static std::string catalogue(int32_t set, int32_t number) {
        char buffer[32];
        xpmstr(buffer, 32, set, number);
        std::string text(buffer, 32);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }

    std::filesystem::path dir_;
    ProcedureState state_;
    KxObject* stream_ = nullptr;
    size_t consumed_ = 0;
    size_t seen_ = 0;
    int32_t rc_ = 0;
    int extraFlag_ = 0;

private:
    const char* folderPrefix_;
    bool withRangeAttrIds_;
};

}  // namespace qvplot_translate_test
