#include "harness.h"

#include <cstring>

#include "host/module_globals.h"
#include "host/parse_glue.h"
#include "host/services.h"
#include "minihost/objects/kx_layer.h"
#include "minihost/parser/data_access.h"
#include "minihost/parser/parser.h"
#include "minihost/parser/step_text.h"
#include "minihost/supervisor/host.h"
#include "plot/qvplcst.h"
#include "plot/qvplotg.h"

namespace qvplot_test {
namespace {

// Only the address of this int is used, as a non-null data set handle; TestData never reads
// through it.
int dataSetToken = 0;
zor::DataSet* const kDataSet = reinterpret_cast<zor::DataSet*>(&dataSetToken);

// One data set, whatever its name, with the variables of kVariables (C is character).
class TestData : public minihost::ParserDataAccess {
public:
    zor::DataSet* openDataSet(const std::string&, const minihost::DataSetOptions&, std::string&) override {
        return kDataSet;
    }
    zor::DataSet* defaultDataSet(std::string&) override { return kDataSet; }
    int variableCount(zor::DataSet*) override { return static_cast<int>(kVariables.size()); }
    // Numbers start at 1, so number 1 is "X"; at() throws for 0 or a number past the end.
    std::string variableName(zor::DataSet*, int number) override { return kVariables.at(number - 1); }
    bool variableIsNumeric(zor::DataSet*, int number) override { return kVariables.at(number - 1) != "C"; }
    // Ignores case and returns the 1-based number, so "type" gives 5; 0 means no such variable.
    int findVariable(zor::DataSet*, const std::string& name) override {
        for (size_t k = 0; k < kVariables.size(); ++k)
            if (strcasecmp(kVariables[k].c_str(), name.c_str()) == 0) return static_cast<int>(k) + 1;
        return 0;
    }
    std::optional<minihost::ByOrderError> defineByGroups(zor::DataSet*, const std::vector<int32_t>&, bool) override {
        return std::nullopt;
    }
};

TestData testData;

}  // namespace

bool ParseResult::logged(int set, int number) const {
    for (const auto& m : messages)
        if (m.first == set && m.second == number) return true;
    return false;
}

StepParser::StepParser() {
    minihost::beginProgramRun({}, minihost::RunOptions{});
    minihost::setParserDataAccess(&testData);
}

StepParser::~StepParser() {
    if (minihost::objects::stepOpen()) minihost::objects::endStep();
    minihost::endProgramRun();
    minihost::setParserDataAccess(nullptr);
}

ParseResult StepParser::parse(const std::string& text, const std::string& debug) {
    // Steps are closed in the reverse of the order in which they are opened below; on the first
    // call neither is open.
    if (minihost::objects::stepOpen()) minihost::objects::endStep();
    if (minihost::stepOpen()) minihost::endStep();
    // Run options outlive a step, so an empty debug must erase the value left by an earlier call.
    if (debug.empty()) minihost::runOptions().text.erase("DEBUG");
    else minihost::runOptions().text["DEBUG"] = debug;
    minihost::beginStep(1, "QVPLOT");
    minihost::objects::beginStep();
    v_global_gcb_anchor = minihost::controlBlock();
    minihost::setStepText(text, 1, "QVPLOT");
    // Counted after the step is set up, so messages from earlier parses stay out of this result.
    const size_t before = minihost::messages().size();

    zor::xinit();
    zor::ParseControl* pc = zor::currentParseControl();
    // The callback has to be in place before xsparse runs, and the parse control is fetched after
    // xinit.
    pc->grammarCallback = qvplot::qvplcst;
    ParseResult r;
    r.rc = zor::xsparse(qvplot::qvplotg(), nullptr);
    r.parseError = pc->parseError;
    for (zor::StatementNode* n = pc->firstStatement; n; n = n->next) r.statements.push_back(n);
    const auto& all = minihost::messages();
    for (size_t k = before; k < all.size(); ++k) r.messages.emplace_back(all[k].set, all[k].number);
    return r;
}

std::string StepParser::log() const { return minihost::logText(); }

std::string keyword(const zor::StatementNode* node) {
    // The keyword is a fixed-width field padded with blanks, so the copy is bounded by its size
    // and needs no terminator.
    std::string k(node->keyword, sizeof node->keyword);
    while (!k.empty() && k.back() == ' ') k.pop_back();
    return k;
}

std::vector<std::string> texts(const zor::OptionCell* cell) {
    std::vector<std::string> out;
    int32_t n = minihost::parser::textListCount(cell);
    for (int32_t k = 0; k < n; ++k) {
        int32_t length = 0;
        const char* t = minihost::parser::textListItem(cell, k, &length);
        // A null item is shown as "<null>" to keep it apart from an empty text.
        out.emplace_back(t ? std::string(t, static_cast<size_t>(length)) : std::string("<null>"));
    }
    return out;
}

std::vector<int> variables(const zor::OptionCell* cell) {
    std::vector<int> out;
    const auto* v = static_cast<const int32_t*>(cell->data);
    // Null data gives an empty vector, whatever the count says.
    for (int32_t k = 0; v && k < cell->value.count; ++k) out.push_back(v[k]);
    return out;
}

std::vector<double> numbers(const zor::OptionCell* cell) {
    std::vector<double> out;
    const auto* v = static_cast<const double*>(cell->data);
    for (int32_t k = 0; v && k < cell->value.count; ++k) out.push_back(v[k]);
    return out;
}

std::string text(const zor::OptionCell* cell) {
    if (!cell->data) return "<none>";
    return std::string(static_cast<const char*>(cell->data), static_cast<size_t>(cell->value.count));
}

}  // namespace qvplot_test
