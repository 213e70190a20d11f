// Fixture of the parser tests: the test grammar's tables, a fake data layer and helpers that
// parse a step and read its statements.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "minihost/parser/data_access.h"
#include "minihost/parser/parser.h"
#include "minihost/parser/step_text.h"
#include "minihost/supervisor/host.h"
#include "zor/parse.h"

namespace testgrammar {
// Callers of tables() pass nullptr for block and use the descriptor it returns; a test that needs
// altered tables changes its own copy.
const zor::GrammarDescriptor& tablesHeader();
zor::GrammarDescriptor* tables(void* block);
}  // namespace testgrammar

namespace parsertest {

struct FakeVariable {
    std::string name;
    bool numeric;
};

// Data sets by name (upper case); handles are the addresses of the entries.
class FakeData : public minihost::ParserDataAccess {
public:
    // The order of vars is the numbering: the parser sees vars[0] as variable 1.
    struct Set {
        std::vector<FakeVariable> vars;
    };
    // A map keeps each entry at a fixed address while others are added, so handles stay valid.
    // Keys must be upper case with the WORK. prefix, because lookups search for that form.
    std::map<std::string, Set> sets;
    std::string defaultName = "WORK.CARS";
    // Holds each open request with its name as passed in, also when the open fails. Nothing clears
    // it between the parses of one test.
    std::vector<std::pair<std::string, minihost::DataSetOptions>> opened;
    // Holds the variable numbers and the not-sorted mark of each call; a negative number is a
    // descending variable.
    std::vector<std::pair<std::vector<int32_t>, bool>> byDefinitions;
    std::optional<minihost::ByOrderError> byError;

    // toupper is undefined for negative values, hence the step through unsigned char.
    static std::string up(std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    // Adds no prefix: CARS alone finds nothing, work.cars finds WORK.CARS. An unknown name gives
    // nullptr.
    zor::DataSet* handle(const std::string& name) {
        auto it = sets.find(up(name));
        return it == sets.end() ? nullptr : reinterpret_cast<zor::DataSet*>(&it->second);
    }
    // Undoes the cast made in handle(), so ds must be a non-null result of it.
    Set& of(zor::DataSet* ds) { return *reinterpret_cast<Set*>(ds); }

    zor::DataSet* openDataSet(const std::string& name, const minihost::DataSetOptions& options,
                              std::string& error) override {
        opened.emplace_back(name, options);
        std::string n = up(name);
        // A one-level name is looked up in WORK, so cars becomes WORK.CARS, while work.other keeps
        // its own prefix.
        if (n.find('.') == std::string::npos) n = "WORK." + n;
        zor::DataSet* ds = handle(n);
        if (!ds) error = "no such data set";
        return ds;
    }
    zor::DataSet* defaultDataSet(std::string&) override { return defaultName.empty() ? nullptr : handle(defaultName); }
    int variableCount(zor::DataSet* ds) override { return static_cast<int>(of(ds).vars.size()); }
    // Numbers start at 1 and are not checked, so n must lie between 1 and variableCount().
    std::string variableName(zor::DataSet* ds, int n) override { return of(ds).vars[static_cast<size_t>(n - 1)].name; }
    bool variableIsNumeric(zor::DataSet* ds, int n) override { return of(ds).vars[static_cast<size_t>(n - 1)].numeric; }
    // Compares without regard to case and returns the 1-based number, or 0 when nothing matches.
    int findVariable(zor::DataSet* ds, const std::string& name) override {
        auto& v = of(ds).vars;
        for (size_t i = 0; i < v.size(); ++i)
            if (up(v[i].name) == up(name)) return static_cast<int>(i) + 1;
        return 0;
    }
    std::optional<minihost::ByOrderError> defineByGroups(zor::DataSet*, const std::vector<int32_t>& vars,
                                                         bool notSorted) override {
        byDefinitions.emplace_back(vars, notSorted);
        // The prepared order error is returned only when the step did not ask for notsorted.
        return notSorted ? std::nullopt : byError;
    }
};

struct CallbackRecord {
    int kind;
    int cell;
    int tokenKind;
    std::string text;
    std::vector<double> cellsNow;  // cells 14..17 when the call came (RANGES pairs)
};

class ParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        minihost::beginProgramRun({}, {});
        data.sets["WORK.CARS"].vars = {{"make", false}, {"model", false}, {"x1", true},  {"x2", true},
                                       {"x3", true},    {"weight", true}, {"size", true}, {"x", true},
                                       {"my var", true}};
        data.sets["WORK.OTHER"].vars = {{"a", true}};
        minihost::setParserDataAccess(&data);
        // The records are static and outlive a test, so those of the test before must go.
        records().clear();
    }
    void TearDown() override {
        // The data layer is unhooked here because data dies with the fixture.
        minihost::setParserDataAccess(nullptr);
        minihost::parser::releaseParsedStatements();
        minihost::endProgramRun();
    }

    // The callback is a static function that gets no fixture pointer, so its records and the
    // active control block live in statics.
    static std::vector<CallbackRecord>& records() {
        static std::vector<CallbackRecord> r;
        return r;
    }
    static zor::ParseControl*& active() {
        static zor::ParseControl* pc = nullptr;
        return pc;
    }
    static int32_t callback(void*, zor::ParseToken* token, zor::ParseAction* action) {
        CallbackRecord r{action->actionKind, action->actionCell, token->tokenKind,
                         std::string(token->tokenText, token->tokenLength), {}};
        // The statement being built when the call comes; it needs at least 18 cells, as 14 to 17
        // are read.
        zor::StatementNode* node = active()->currentStatement;
        for (int c = 14; c <= 17; ++c) r.cellsNow.push_back(node->cells[c].value.number);
        records().push_back(r);
        return 0;
    }

    // Parses "PROC TESTPROC <text>" with the generated tables.
    int parse(const std::string& text, int trace = 0, zor::GrammarDescriptor* d = nullptr) {
        // Each parse starts from a zeroed block, so read the statements of one parse before
        // starting the next.
        std::memset(static_cast<void*>(&pc), 0, sizeof pc);
        pc.grammarCallback = &callback;
        active() = &pc;
        // The message list is not emptied between parses; this index lets logged() and
        // loggedTexts() show the last parse alone.
        firstMessage = minihost::messages().size();
        minihost::setStepText(text, 1, "TESTPROC");
        return minihost::parser::parseStep(d ? d : testgrammar::tables(nullptr), &pc, trace);
    }

    // Messages (set/number) logged by the last parse.
    std::vector<std::string> logged() const {
        std::vector<std::string> out;
        const auto& all = minihost::messages();
        for (size_t i = firstMessage; i < all.size(); ++i)
            out.push_back(std::to_string(all[i].set) + "/" + std::to_string(all[i].number));
        return out;
    }
    std::vector<std::string> loggedTexts() const {
        std::vector<std::string> out;
        const auto& all = minihost::messages();
        for (size_t i = firstMessage; i < all.size(); ++i) out.push_back(all[i].text);
        return out;
    }

    std::vector<zor::StatementNode*> statements() const {
        std::vector<zor::StatementNode*> out;
        for (zor::StatementNode* n = pc.firstStatement; n; n = n->next) out.push_back(n);
        return out;
    }
    static std::string keyword(const zor::StatementNode* n) {
        // The keyword fills 32 bytes padded with blanks, and no terminator is relied on.
        std::string k(n->keyword, 32);
        while (!k.empty() && k.back() == ' ') k.pop_back();
        return k;
    }
    static std::vector<int32_t> variables(const zor::OptionCell& c) {
        if (c.kind != zor::OPTION_NAMES) return {};
        const auto* v = static_cast<const int32_t*>(c.data);
        return std::vector<int32_t>(v, v + c.value.count);
    }
    static std::vector<double> numbers(const zor::OptionCell& c) {
        // Where a cell has no data array its number is in value.number, and the result here is
        // empty.
        if (c.kind != zor::OPTION_NUMBER || !c.data) return {};
        const auto* v = static_cast<const double*>(c.data);
        return std::vector<double>(v, v + c.value.count);
    }
    static std::string text(const zor::OptionCell& c) {
        return std::string(static_cast<const char*>(c.data), static_cast<size_t>(c.value.count));
    }

    FakeData data;
    zor::ParseControl pc{};
    size_t firstMessage = 0;
};

}  // namespace parsertest
