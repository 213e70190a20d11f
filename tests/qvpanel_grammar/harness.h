// Parses QVPANEL step text with the real host parser, supervisor and data layer: the module's
// grammar builder and callback, xinit/xsparse, and a small CSV data set in a WORK folder.
// Also the table form the statement tests share: a statement, one option form, and the cells
// and flags that option form must set (and no others).
#pragma once
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zor/parse.h"

namespace qvpanel_test {

// Variables of the test data set PANEL, numbered from 1 in this order (C is character).
inline const std::vector<std::string> kVariables = {"X", "Y", "Z", "N", "TYPE", "G", "W", "V1", "V2", "V3", "LBL", "C"};
constexpr int vX = 1, vY = 2, vZ = 3, vN = 4, vTYPE = 5, vG = 6, vW = 7, vV1 = 8, vV2 = 9, vV3 = 10, vLBL = 11,
              vC = 12;

struct ParseResult {
    int rc = -1;
    int16_t parseError = 0;
    std::vector<zor::StatementNode*> statements;
    std::vector<std::pair<int, int>> messages;  // (set, number) logged during the parse
    bool logged(int set, int number) const;
};

class StepParser {
public:
    StepParser();   // opens a program run whose WORK library holds panel.csv
    ~StepParser();  // closes it and removes the folder
    StepParser(const StepParser&) = delete;
    StepParser& operator=(const StepParser&) = delete;
    // text: everything after "PROC QVPANEL".
    ParseResult parse(const std::string& text);
    std::string log() const;

private:
    std::filesystem::path dir_;
};

// Readers of a parsed statement's cells.
std::string keyword(const zor::StatementNode* node);
std::vector<std::string> texts(const zor::OptionCell* cell);  // a text list
std::vector<int> variables(const zor::OptionCell* cell);
std::vector<double> numbers(const zor::OptionCell* cell);     // number list
std::string text(const zor::OptionCell* cell);                // a single text (kind 3 or 5)

// ---- Expectations of one option form.
struct Num { int cell; double value; };                     // kind 1, one number
struct Nums { int cell; std::vector<double> values; };      // kind 1, a number list
struct Txt { int cell; std::string text; };                 // kind 5, one text
struct Txts { int cell; std::vector<std::string> items; };  // kind 5, a text list
struct Name { int cell; std::string text; };                // kind 3, a name text
struct Vars { int cell; std::vector<int> numbers; };        // kind 3, variable numbers
struct Data { int cell; };                                  // kind 17, a data set
struct Flag { int flag; };
using Expect = std::variant<Num, Nums, Txt, Txts, Name, Vars, Data, Flag>;

// One option form. The statement is `prefix option;` (with "/" between them when the prefix
// ends in one); the cells and flags it sets beyond those of `prefix` alone (without the "/")
// must be exactly `expect`. An empty prefix means a PROC statement option.
struct Row {
    const char* prefix;
    const char* option;
    std::vector<Expect> expect;
};
std::ostream& operator<<(std::ostream& os, const Row& r);

// Parses the row and its baseline and reports every difference (gtest failures).
void checkRow(StepParser& parser, const Row& row);

}  // namespace qvpanel_test
