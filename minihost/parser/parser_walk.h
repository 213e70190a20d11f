// The table-driven walk of a step's text (parser.h is its entry): the Parser that reads tokens
// by the grammar's tables, runs its actions into the module's statement records and repairs
// mistakes, and the storage one parse leaves behind. Internal to the parser room; each grammar
// area has a file of its own:
//   parser.cpp            the entry points, the store, tokens and the driver (actions by kind)
//   parser_user.cpp       each statement as the user wrote it: its options, values and places
//   parser_repair.cpp     syntax errors and repairs, and the slips named as what they are
//   parser_cells.cpp      statement records and their option cells: texts, values, lists
//   parser_numbers.cpp    whole numbers, numbers past a double, number lists and range checks
//   parser_variables.cpp  variable items of every form, and BY
//   parser_data_sets.cpp  data sets and their data-set options
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "minihost/parser/data_access.h"
#include "minihost/parser/grammar.h"
#include "minihost/parser/tokenizer.h"
#include "minihost/parser/user_statements.h"
#include "minihost/parser/wording.h"
#include "minihost/supervisor/host.h"
#include "zor/parse.h"

namespace minihost::parser::walk {

inline constexpr int kMaxListValues = 100000;
// Statements of one step (the PROC statement not counted). Each holds every cell of its
// grammar (some kilobytes) whatever it is given, so the bound keeps the memory of a step in
// proportion to its text: a step of more is refused at its first statement beyond the bound.
inline constexpr std::size_t kMaxStepStatements = 10000;
inline constexpr int kMaxRepairs = 100;
// Day values with calendar steps (MONTH, QTR, YEAR): about 27 million years either side of
// 1970; the bound keeps the calendar arithmetic in range.
inline constexpr double kMaxCalendarDays = 1e10;

// A number as the messages and the trace write it (15 significant digits).
std::string fmtNumber(double v);

// Removes the quotes of a quoted string (and a suffix letter); doubled quotes become one.
std::string unquote(const std::string& text);

// Text list of an option cell (kind 5, host byte 0x01): cell data points to one of these.
struct TextList {
    std::vector<std::string> items;
};

// Storage of one parse: statements, cells, texts and lists live until the next parse.
struct Store {
    std::deque<zor::StatementNode> nodes;
    std::deque<std::vector<zor::OptionCell>> cellArrays;
    std::deque<std::string> texts;
    std::map<const zor::OptionCell*, std::vector<int32_t>> variableLists;
    std::map<const zor::OptionCell*, std::vector<double>> numberLists;
    std::deque<TextList> textLists;
    std::set<const void*> textListAddresses;
    // Where each statement (other than the PROC statement) begins, for the messages logged
    // while it is translated.
    std::map<const zor::StatementNode*, SourcePosition> positions;
    // Each option stored as text, with where its keyword stands, in the order read.
    std::vector<std::pair<std::string, SourcePosition>> textOptions;
    // Each statement as the user wrote it (in the order read), and the one a node stands for.
    std::deque<UserStatement> users;
    std::map<const void*, const UserStatement*> userOf;

    void clear() { *this = Store(); }
};

Store& store();

std::function<void(const std::deque<UserStatement>&)>& stepReadObserver();

class Parser;
// The parser reading a step now (null between parses).
Parser*& activeParser();

class Parser {
    struct NumItem {
        double start = 0, end = 0, step = 1;
        bool hasEnd = false;
        int stepKind = 0;  // 0 none, 1 number, 2 ALT, 3 name
        std::string interval;
        // The start, end and step as written, and where each begins, for the messages.
        std::string startText, endText, stepText;
        size_t startAt = 0, endAt = 0, stepAt = 0;
    };

public:
    Parser(const Grammar& g, zor::ParseControl* pc, int trace) : g_(g), pc_(pc), trace_(trace) {}

    int run();

    // Where a message logged now points: the token a check names, else the token being read.
    SourcePosition messagePosition() const;

private:
    // ---------------------------------------------------------------- tokens (parser.cpp)
    const Token& lookahead();

    // First grammar symbol (not an action) at stack depth index from the top, or 0.
    int grammarSymbol(size_t fromTop = 0) const;

    // The terminal a token is where `symbol` is expected: keywords only where accepted, and a
    // number written w.d as a format only where FMT is accepted and no number is.
    int terminalFor(const Token& t, int symbol) const;

    void consume();

    int lineOf(size_t pos) const { return programPosition(tok_, pos).line; }

    void traceLine(const std::string& s) { logMessage(msg::m990_20, {s}); }

    // Logs a message that points at the token beginning at pos.
    void logAt(size_t pos, msg::Id id, const std::vector<Insert>& inserts);

    // ---------------------------------------------------------------- driver (parser.cpp)
    void step();

    // The token the action acts on, and its terminal where the grammar goes on.
    const Token& actionToken(int& terminal);

    void runAction(int a);

    void modeSwitch(int m);

    void callback(const ActionRec& r);

    // ---------------------------------------------------------------- the user's statements
    // (parser_user.cpp)

    // The statement being read as the user wrote it (made when its first token is read, or
    // when it opens before any: the PROC statement).
    UserStatement& userNow();

    // Records a token of the statement as the user wrote it: a keyword outside parentheses
    // that is not a value (not after "=") starts an option; what follows, up to the next one,
    // is its value.
    void noteUserToken(const Token& t, bool first);

    // The option of statement `u` given before as the keyword `t` (its name or an alias); null
    // when none is, or where a keyword may stand more than once (DESCENDING of BY) or is no
    // option of the statement (TO and BY of a number list).
    const UserOption* optionGivenBefore(const UserStatement& u, const Token& t) const;

    // An option word as the user knows it: "X=" when a value follows, else "MARKERS".
    std::string shownOption(const Token& t) const;

    // ---------------------------------------------------------------- errors and repair
    // (parser_repair.cpp)
    void syntaxError(const Token& at, const std::string& repairText);

    // The statement the parser is in, as the user knows it.
    std::string statementName() const;

    // The statement keyword the parser is in, as the word table names it.
    std::string statementWord() const { return statementKeyword_.empty() ? "PROC" : statementKeyword_; }

    // A word where the grammar takes only keywords: an unknown statement, option or option
    // value. Reports it as such (one message) and repairs: an unknown statement is skipped,
    // an unknown option is dropped with its "=" and value, an unknown value is dropped with
    // whatever the repair after it takes. Returns false when the mistake is not of these kinds.
    bool unknownWord(const Token& la, int X);

    // The option whose parentheses the parser is in ("MARKERATTRS=" in MARKERATTRS=(SIZE=9 ...);
    // "" outside any).
    std::string enclosingListOption() const;

    // RUN (or QUIT) where a statement goes on: the ";" before it is missing. The runner ends a
    // step at a RUN statement, so a RUN the parser reads is one the statement before it ran
    // into. Reported as such; the rest of the step is not read.
    bool runWithoutSemicolon(const Token& la);

    // What the user may write where `symbol` is expected after "=", in words ("" when it is not
    // one value of a plain kind).
    std::string expectedValue(int symbol) const;

    // A value of the wrong kind after "=": a number or a quoted text where a variable goes, a
    // word where a number goes, a bare word where a quoted text goes. One message says what
    // the option takes; the rest of the statement is not read (what follows would only be
    // misread after it).
    bool wrongValue(const Token& la, int X);

    // Drops an option word, and "= value" after it (a value in parentheses whole); what it
    // drops was reported, so the repair after it is silent.
    void dropOption(const Token& la);

    // An option the statement has already, where the grammar takes no second one (X= of
    // SCATTER X=Height Y=Weight X=Age): named as given twice, at both places.
    bool repeatedOption(const Token& la);

    // A word right after a quoted text ('Height's): the text was ended by an apostrophe.
    bool apostropheAfterText(const Token& la);

    // A colour written as a function (RGB(255,0,0)): the forms a colour takes instead.
    bool colourFunction(const Token& la);

    // An option of the statement written before the "/" that its options follow.
    bool optionBeforeSlash(const Token& la, int X);

    void repair();

    // The last terminal that inserting symbol `sym` puts in, 0 when it puts in nothing.
    int lastInsertedTerminal(int sym) const;

    // The terminals that inserting symbol `sym` puts in, in order.
    std::vector<int> insertedTerminals(int sym) const;

    // Skips to the next ";" and pops to the nearest nonterminal that accepts the token after it.
    // report: the skip is the mistake's message (false when it was reported already).
    void skipStatement(const Token& at, bool report = true);

    // ---------------------------------------------------------------- statements and cells
    // (parser_cells.cpp)
    zor::StatementNode* current() const { return pc_->currentStatement; }

    zor::OptionCell* cell(int c);

    char* keepText(const std::string& s);

    std::string tokenValueText(const Token& t, int terminal) const;

    void openStatement(int n);

    void endStatement();

    std::string describe(const zor::StatementNode* node) const;

    static bool numeric(int cls);

    void storeText(zor::OptionCell* c, uint8_t kind, const std::string& text);

    void storeValue(int cellNo, int type);

    // Where the option being read is written: the word before the statement's last "=", else
    // the token being read.
    SourcePosition optionPosition() const;

    void appendValue(int cellNo, int type);

    void startList(int cellNo, int type);

    void addToNumberList(zor::OptionCell* c, const std::vector<double>& values);

    void appendNumber(int cellNo, int value);

    // Whether a value appended to cell `c` is the first of an option written anew: an option
    // given twice keeps the values of its last occurrence, as one of a single value does.
    bool freshOccurrence(const zor::OptionCell* c);

    // ---------------------------------------------------------------- numbers (parser_numbers.cpp)
    // An INT token the grammar takes where no NBR is accepted is an integer option, which the
    // modules read as an int32: it must lie in that range. Out of range: 990/40 naming the
    // option (once per token, also when a range check of the grammar has refused it), parse
    // error, nothing stored.
    bool integerFits(const Token& t);

    // A number written beyond the range of a double reads as infinite: it is out of range
    // wherever it stands (990/40 with the number as written, the option and its range: the
    // grammar's where it checks the value, else that of a double; once per token, also when a
    // range check of the grammar has refused it), parse error, nothing stored.
    bool finiteNumber(const Token& t);

    // The option a number list is given by, in words: "option VALUES=", or "the REFLINE
    // statement" for the values a statement takes without an option word.
    std::string listOption() const;

    // The option the value being read belongs to: the word before the statement's last "="
    // (with the "="), else the statement's keyword.
    std::string optionName() const;

    // Number lists and range checks.
    void numberItem(int what, int detail);

    void closeNumberItem();

    static bool isCalendar(const std::string& s) { return s == "MONTH" || s == "QTR" || s == "YEAR"; }
    static double intervalStep(const std::string& s);
    void calendarSteps(const NumItem& n, std::vector<double>& values) const;

    void rangeCheck(const ActionRec& r);

    // ---------------------------------------------------------------- variables and BY
    // (parser_variables.cpp)
    zor::DataSet* inputDataSet() const { return input_; }

    // Names written in the item (tokens consumed since it started).
    std::vector<std::string> itemNames(size_t from) const;

    std::string itemText(size_t from) const;

    bool resolveItem(int form, size_t from, std::vector<int32_t>& out);

    static bool anyNames();

    // A letter or underscore, then letters, digits or underscores: safe to write bare.
    static bool isPlainName(const std::string& name);

    void variableItem(int form);

    void byAction(int what);

    void finishBy();

    // ---------------------------------------------------------------- data sets
    // (parser_data_sets.cpp)
    void recordDataSet(const ActionRec& r);

    void defaultDataSet(const ActionRec& r);

    // Reads "name=value ..." up to the matching ")"; the ")" becomes the lookahead.
    void readDataSetOptions();

private:
    const Grammar& g_;
    zor::ParseControl* pc_;
    int trace_;
    Tokenizer tok_;
    std::vector<int> stack_;
    std::optional<Token> la_;
    size_t pos_ = 0;
    Sign signAllowed_ = Sign::Allowed;
    LexMode mode_;
    std::vector<Token> consumed_;
    int lastTerminal_ = 0;
    bool stopped_ = false;
    int repairs_ = 0;
    size_t lastRepairAt_ = std::string::npos;
    int repairsHere_ = 0;
    bool grammarFaultReported_ = false;
    size_t rangeErrorAt_ = std::string::npos;  // the token last refused by a range check
    std::pair<size_t, ActionRec> lastCheck_{std::string::npos, {}};  // the last range check run, at its token
    size_t checkedAt_ = std::string::npos;     // the token last range-checked, and its bounds
    double checkedMin_ = 0;
    std::optional<double> checkedMax_;

    std::string procName_;
    Wording words_{g_, procName_};  // the messages' words
    std::size_t userSerial_ = 0;     // the statement being read, among the user's
    int userDepth_ = 0;              // parentheses open in it
    bool userOptionOpen_ = false;    // its last option takes the tokens read
    bool pendingProc_ = false;
    bool statementStart_ = false;
    std::string statementKeyword_;
    int statementLine_ = 0;
    int statementColumn_ = 0;
    size_t messageAt_ = std::string::npos;  // the token a message being logged names
    // The last option word inside the parentheses of the option being read, and the depth of
    // parentheses it stands at (0: none).
    SourcePosition userInnerAt_;
    int userInnerDepth_ = 0;
    SourcePosition userLastWordAt_;  // the last word read in the option, and its depth (-1: not a word)
    int userLastWordDepth_ = -1;
    size_t quietUntil_ = std::string::npos;  // a reported mistake ends here: its repair is silent
    std::size_t optionSerial_ = 0;          // options read so far (each occurrence counts)
    std::map<const zor::OptionCell*, std::size_t> appendedIn_;  // the occurrence a list cell's values are of
    bool dataSetFailed_ = false;            // the step's data set could not be opened (reported)
    zor::StatementNode* procNode_ = nullptr;
    zor::StatementNode* lastNode_ = nullptr;

    zor::OptionCell* listCell_ = nullptr;
    size_t itemStart_ = 0;
    size_t dataSetStart_ = 0;
    DataSetOptions pendingOptions_;
    zor::DataSet* input_ = nullptr;

    bool byActive_ = false;
    bool byDescending_ = false;
    bool byNotSorted_ = false;
    bool byItemOpen_ = false;
    size_t byItemStart_ = 0;
    std::vector<int32_t> byItems_;
    std::vector<size_t> byItemAt_;  // where each BY variable is named in the step text

    NumItem num_;
};

}  // namespace minihost::parser::walk
