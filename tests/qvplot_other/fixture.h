// Statements of a QVPLOT step parsed by the real host parser over a small data set, handed to
// the translators of the statements other than plots with a fresh ProcedureState, and the exact
// template text they leave on a memory stream.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/procedure_state.h"
#include "zor/kx.h"
#include "zor/parse.h"

namespace qvplot_other_test {

// Variables of the test data set, by number.
enum Var : int32_t { kName = 1, kSex, kAge, kHeight, kWeight, kRegion, kSales };

class OtherTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Parses "PROC QVPLOT DATA=class; <text>" and returns the statements after the PROC
    // statement; the state's input data set is DATA=. Fails the test on a parse error.
    std::vector<zor::StatementNode*> parse(const std::string& text);
    // The single statement of the text.
    zor::StatementNode* one(const std::string& text);
    // Copies the statement's flags into stmtFlags, as the driver does before each translator.
    void copyFlags(zor::StatementNode* statement) { state_.stmtFlags = statement->flags; }

    zor::KxObject* make(const char* package, const char* cls);
    zor::KxObject* newStream();  // a memory stream open for writing
    // Text written to the stream since the last call (for stream_ when none is given).
    std::string text(zor::KxObject* stream = nullptr);
    static std::string wholeText(zor::KxObject* stream);

    std::vector<int32_t> ints(zor::KxObject* list);
    std::vector<double> doubles(zor::KxObject* list);
    std::vector<std::string> registry(zor::KxObject* map);  // "key=value" in insertion order
    std::vector<std::string> columnNames();
    static std::vector<std::string> messageIds();  // "set/number" of everything logged
    static std::string messageText(const std::string& id);  // text of the first message of that id
    void mapAdd(zor::KxObject* map, const std::string& key, const std::string& value);

    std::filesystem::path dir_;
    zor::ProcedureState state_{};
    zor::KxObject* stream_ = nullptr;
    std::size_t consumed_ = 0;
    std::string consumedFor_;
};

}  // namespace qvplot_other_test
