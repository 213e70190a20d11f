/*
 * Runs QVPANEL step text through the host parser and compares what each statement holds with a
 * table row. A StepParser opens one program run over a temporary folder with a small CSV; each
 * parse ends the previous step, starts a new one, and returns the return code, the statement nodes
 * and the messages logged meanwhile. checkRow parses a row's statement with and without its
 * option, compares the cells and flags the option added, then has checkCell compare the values.
 * The minihost state is global and the nodes last only until the next parse, so what is needed
 * from one parse is copied out before the next.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "host/module_globals.h"
#include "host/parse_glue.h"
#include "minihost/data/data_sets.h"
#include "minihost/objects/kx_layer.h"
#include "minihost/parser/parser.h"
#include "minihost/parser/step_text.h"
#include "minihost/supervisor/host.h"
#include "panel/qvpanlg.h"
#include "panel/qvpncst.h"

namespace qvpanel_test {

bool ParseResult::logged(int set, int number) const {
    for (const auto& m : messages)
        if (m.first == set && m.second == number) return true;
    return false;
}

StepParser::StepParser() {
    minihost::beginProgramRun({}, minihost::RunOptions{});
    std::random_device rd;
    // Two random numbers in the name keep test processes that run at the same time out of each
    // other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("qvpanel-grammar-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    std::ofstream csv(dir_ / "panel.csv", std::ios::binary);
    // The header order fixes the variable numbers vX to vC that the rows expect, so a new column
    // goes at the end, together with kVariables.
    csv << "X,Y,Z,N,TYPE,G,W,V1,V2,V3,LBL,C\n"
           "1,2,3,4,5,1,1,1,2,3,1,a\n"
           "2,3,4,5,6,2,1,4,5,6,2,b\n";
    // Closed here so that the rows are on disk before a step reads the file.
    csv.close();
    minihost::data::resetProgramRun();
    minihost::data::defineLibrary("WORK", dir_);
    minihost::data::setLastDataSet("WORK.PANEL");
}

StepParser::~StepParser() {
    if (minihost::objects::stepOpen()) minihost::objects::endStep();
    if (minihost::stepOpen()) minihost::endStep();
    minihost::data::closeStepDataSets();
    minihost::data::resetProgramRun();
    minihost::endProgramRun();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

ParseResult StepParser::parse(const std::string& text) {
    if (minihost::objects::stepOpen()) minihost::objects::endStep();
    if (minihost::stepOpen()) minihost::endStep();
    minihost::data::closeStepDataSets();
    minihost::beginStep(1, "QVPANEL");
    minihost::objects::beginStep();
    v_global_gcb_anchor = minihost::controlBlock();
    minihost::setStepText(text, 1, "QVPANEL");
    // The log may already hold messages of earlier parses, so this count marks where the messages
    // of this one begin; the loop at the end copies from that index on.
    const size_t before = minihost::messages().size();

    zor::xinit();
    zor::ParseControl* pc = zor::currentParseControl();
    // The callback has to be in place before xsparse runs, and the control block is fetched only
    // after xinit.
    pc->grammarCallback = qvpanel::qvpncst;
    ParseResult r;
    r.rc = zor::xsparse(qvpanel::qvpanlg(), nullptr);
    r.parseError = pc->parseError;
    for (zor::StatementNode* n = pc->firstStatement; n; n = n->next) r.statements.push_back(n);
    const auto& all = minihost::messages();
    for (size_t k = before; k < all.size(); ++k) r.messages.emplace_back(all[k].set, all[k].number);
    return r;
}

std::string StepParser::log() const { return minihost::logText(); }

std::string keyword(const zor::StatementNode* node) {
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
        // A null item becomes <null>, so it can't be mistaken for an empty text.
        out.emplace_back(t ? std::string(t, static_cast<size_t>(length)) : std::string("<null>"));
    }
    return out;
}

std::vector<int> variables(const zor::OptionCell* cell) {
    std::vector<int> out;
    const auto* v = static_cast<const int32_t*>(cell->data);
    // A null data pointer gives an empty list, and count isn't read in that case.
    for (int32_t k = 0; v && k < cell->value.count; ++k) out.push_back(v[k]);
    return out;
}

std::vector<double> numbers(const zor::OptionCell* cell) {
    std::vector<double> out;
    const auto* v = static_cast<const double*>(cell->data);
    // A cell with one plain number has no data pointer, so it gives an empty list here; checkCell
    // reads such a number from value.number instead.
    for (int32_t k = 0; v && k < cell->value.count; ++k) out.push_back(v[k]);
    return out;
}

std::string text(const zor::OptionCell* cell) {
    if (!cell->data) return "<none>";
    return std::string(static_cast<const char*>(cell->data), static_cast<size_t>(cell->value.count));
}

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << (*r.prefix ? r.prefix : "PROC") << " " << r.option;
}

namespace {

// Option cells of each statement (the count its new-statement action gives).
int cellCount(const std::string& kw) {
    static const std::map<std::string, int> counts = {
        {"QVPANEL", 21}, {"PANELBY", 28}, {"COLAXIS", 56}, {"ROWAXIS", 56}, {"COLAXISTABLE", 57},
        {"ROWAXISTABLE", 57}, {"KEYLEGEND", 43}, {"DISCRETELEGEND", 43}, {"GRADLEGEND", 36},
        {"LEGENDITEM", 36}, {"INSET", 25}, {"STYLEATTRS", 7}, {"SYMBOLCHAR", 12}, {"SYMBOLIMAGE", 12}};
    auto it = counts.find(kw);
    // Keywords not in the table are taken as plot statements, whose last cell is 295.
    return it == counts.end() ? 295 : it->second;
}

int expectedCell(const Expect& e) {
    return std::visit([](const auto& x) -> int {
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, Flag>) return -1;
        else return x.cell;
    }, e);
}

void checkCell(const zor::OptionCell* c, const Expect& e) {
    std::visit([&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        SCOPED_TRACE("cell " + std::to_string(expectedCell(e)));
        if constexpr (std::is_same_v<T, Num>) {
            // ASSERT leaves the lambda at once, so a wrong kind is reported without value being
            // read as something it doesn't hold. The null check on data separates one number from
            // a number list, which has the same kind.
            ASSERT_EQ(c->kind, zor::OPTION_NUMBER);
            ASSERT_EQ(c->data, nullptr);
            EXPECT_DOUBLE_EQ(c->value.number, x.value);
        } else if constexpr (std::is_same_v<T, Nums>) {
            ASSERT_EQ(c->kind, zor::OPTION_NUMBER);
            EXPECT_EQ(numbers(c), x.values);
        } else if constexpr (std::is_same_v<T, Txt>) {
            ASSERT_EQ(c->kind, zor::OPTION_TEXT);
            EXPECT_EQ(c->hostByte & zor::kCellHostTextList, 0);
            EXPECT_EQ(text(c), x.text);
        } else if constexpr (std::is_same_v<T, Txts>) {
            ASSERT_EQ(c->kind, zor::OPTION_TEXT);
            EXPECT_NE(c->hostByte & zor::kCellHostTextList, 0);
            EXPECT_EQ(texts(c), x.items);
        } else if constexpr (std::is_same_v<T, Name>) {
            ASSERT_EQ(c->kind, zor::OPTION_NAMES);
            EXPECT_EQ(text(c), x.text);
        } else if constexpr (std::is_same_v<T, Vars>) {
            ASSERT_EQ(c->kind, zor::OPTION_NAMES);
            EXPECT_EQ(variables(c), x.numbers);
        } else if constexpr (std::is_same_v<T, Data>) {
            EXPECT_EQ(c->kind, zor::OPTION_DATASET);
            EXPECT_NE(c->value.dataSet, nullptr);
        }
    }, e);
}

std::string stepText(const std::string& prefix, const std::string& option) {
    // With no prefix the option carries on the PROC statement; otherwise a leading semicolon ends
    // that statement first. "REG X=X Y=Y /" with CLM becomes "; REG X=X Y=Y / CLM;".
    if (prefix.empty()) return option + ";";
    return "; " + prefix + (option.empty() ? "" : " " + option) + ";";
}

}  // namespace

void checkRow(StepParser& parser, const Row& row) {
    std::string prefix = row.prefix;
    std::string bare = prefix;
    if (bare.size() >= 2 && bare.substr(bare.size() - 2) == " /") bare.resize(bare.size() - 2);

    const std::string step = stepText(prefix, row.option);
    ParseResult r = parser.parse(step);
    ASSERT_EQ(r.rc, 0) << step << "\n" << parser.log();
    ASSERT_EQ(r.parseError, 0) << step;
    ASSERT_EQ(r.statements.size(), prefix.empty() ? 1u : 2u) << step;
    zor::StatementNode* n = r.statements.back();
    const std::string kw = keyword(n);
    EXPECT_EQ(kw, prefix.empty() ? std::string("QVPANEL") : prefix.substr(0, prefix.find(' ')));
    const int cells = cellCount(kw);

    // What the statement holds without the option. A prefix that is not a statement by itself
    // (the option is its required part) holds nothing.
    std::set<int> baseCells;
    zor::StatementFlags baseFlags{};
    ParseResult base = parser.parse(stepText(bare, ""));
    if (base.rc == 0) {
        zor::StatementNode* b = base.statements.back();
        EXPECT_EQ(keyword(b), kw);
        for (int k = 0; k <= cells; ++k)
            if (zor::statementCell(b, k)->kind != zor::OPTION_NOT_GIVEN) baseCells.insert(k);
        baseFlags = b->flags;
    }
    r = parser.parse(step);  // the statements of the first parse live until the next one
    n = r.statements.back();

    std::set<int> wantCells, wantFlags;
    for (const Expect& e : row.expect) {
        if (const Flag* f = std::get_if<Flag>(&e)) wantFlags.insert(f->flag);
        else wantCells.insert(expectedCell(e));
    }
    std::set<int> gotCells, gotFlags;
    for (int k = 0; k <= cells; ++k)
        if (zor::statementCell(n, k)->kind != zor::OPTION_NOT_GIVEN && !baseCells.count(k)) gotCells.insert(k);
    // Flags of the baseline are subtracted and, unlike cells, not added back, so a row can't
    // expect a flag that its prefix already sets.
    for (int f = 0; f < 256; ++f)
        if (zor::testFlag(n->flags, f) && !zor::testFlag(baseFlags, f)) gotFlags.insert(f);
    // An option that overwrites a cell of the prefix would otherwise look missing; its new value
    // is still compared below.
    for (int k : wantCells) if (baseCells.count(k)) gotCells.insert(k);  // also set by the baseline

    EXPECT_EQ(gotCells, wantCells) << step;
    EXPECT_EQ(gotFlags, wantFlags) << step;
    for (const Expect& e : row.expect) {
        if (std::holds_alternative<Flag>(e)) continue;
        const int k = expectedCell(e);
        // A cell number past the statement's last cell already shows up as a difference between
        // the sets, so it isn't read.
        if (k >= 0 && k <= cells) checkCell(zor::statementCell(n, k), e);
    }
}

}  // namespace qvpanel_test
