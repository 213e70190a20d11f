// Parses QVPLOT step text with the real host parser and supervisor: the module's grammar
// builder and callback, xinit/xsparse, a small data set of named variables.
#pragma once
#include <string>
#include <vector>

#include "zor/parse.h"

namespace qvplot_test {

// Variables of the test data set, numbered from 1 in this order.
inline const std::vector<std::string> kVariables = {"X", "Y", "Z", "N", "TYPE", "G", "W", "V1", "V2", "V3", "LBL", "C"};

struct ParseResult {
    int rc = -1;
    int16_t parseError = 0;
    std::vector<zor::StatementNode*> statements;
    std::vector<std::pair<int, int>> messages;  // (set, number) logged during the parse
    bool logged(int set, int number) const;
};

class StepParser {
public:
    StepParser();   // opens a program run and a step
    ~StepParser();  // closes them
    // text: everything after "PROC QVPLOT". debug: the DEBUG option's value.
    ParseResult parse(const std::string& text, const std::string& debug = "");
    std::string log() const;
};

// Readers of a parsed statement's cells.
std::string keyword(const zor::StatementNode* node);
std::vector<std::string> texts(const zor::OptionCell* cell);      // a text list, or one text
std::vector<int> variables(const zor::OptionCell* cell);
std::vector<double> numbers(const zor::OptionCell* cell);   // number list
std::string text(const zor::OptionCell* cell);              // a single text (kind 3 or 5)

}  // namespace qvplot_test
