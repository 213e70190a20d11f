// Reader of grammar descriptions: the text a procedure's statements are written in, turned into
// rules of an extended BNF with semantic actions.
//
// A description is a sequence of directives, each starting at the beginning of a line:
//
//   grammar NAME                      name used in comments of the generated source
//   include "file"                    reads another description (path relative to this one)
//   set hostParameter 63              header value handed to the host parser unchanged
//   rule name[(p, q)] : body          a rule; the parameters stand for numbers in actions
//   rule name                         (or alternatives on the following lines, each after "|")
//     | alternative
//   rule name[(p, q SUFFIX)] [as NAME] [in SPACE] : body
//                                     the same, with the names of its cells (see below)
//   statement KW[, KW] [cells N] [in SPACE] : body
//                                     one alternative of the rule `statement` per keyword:
//                                     KW @open(N) body ";" @end   (no @open without cells)
//   cell SPACE NAME N                 a cell the grammar does not store itself (a callback or
//   flag SPACE NAME N                 the host does), named for the header of SPACE
//   doc statement KW "text"           the user's guide's words: what a statement does,
//   doc option [STMT:]KW "text" [default "text"]
//                                     what an option means (in every statement, or in STMT
//                                     only) and its default,
//   doc value rule "text"             and how the values of a rule are written
//
// A body is a list of alternatives separated by "|" and may run over several lines. Items:
//   KEYWORD, KW/ALIAS$        a keyword (upper case); "/" joins keywords that mean the same;
//                             a trailing "$" marks an alias keyword (matched without the "$")
//   <NAMEX> <QS> <INT> ...    a token class
//   "=" "(" ")" "," "-" "/" ":" "%" ";"
//                             punctuation (";" is the statement end, token class ENDJB)
//   name, name(1, p)          another rule (with numbers or parameters for its parameters)
//   [ a | b ]  { a | b }  { a }+  ( a | b )
//                             optional, zero or more, one or more, grouping
//   @kind(args) / @name(args) a semantic action (see kActionNames in description.cpp)
//   item->c:num|name|text|vars|numvar|numlist, item->c+:text|int
//                             the storing action placed before the item (it acts on the value)
//   enum(c: KW 1, KW/KW2$ 2)  one of the keywords, its ordinal stored in cell c (action 33)
//   enumlist(c: KW 1, ...)    one of the keywords, its ordinal appended to cell c (action 24)
//   %wins                     at the start of an alternative: this alternative's table entry is
//                             the one kept where it conflicts with another (LL(1) choice)
// "#" starts a comment.
//
// Names of cells and flags (for the generated header of named numbers, see names.h). Every
// statement whose body stores cells or sets flags names its cell space with "in SPACE";
// statements sharing a space share its names. A rule entered other than through a statement
// (the PROC statement's) takes "in SPACE" after its name. Each storing action (->c:kind,
// enum, enumlist, @set, @store, @append, @list, @addord, @dataset, @default, and the callbacks
// 41 to 43 when given a cell) and each @flag gets a name:
//   item as NAME, @flag(n) as NAME    the name written after the item or action
//   item as _PART                     the option name followed by _PART
//   (nothing written)                 the option name: the rule's "as NAME" if it has one
//                                     ("rule o_tip_box as TIP_BOX : ..."), otherwise the first
//                                     keyword of the rule's alternative that holds the item
// A parameter of a rule may carry a suffix: "rule size(c, u UNIT)". Where the rule is called
// with numbers, the call's name (written "size(9, 14) as _LEFT", or the option name) names a
// parameter without suffix, and NAME_SUFFIX one with; a parameter passed on keeps its name.
// "as" applies to every storing action, flag and call with numbers inside the item that has
// no name of its own. One name stands for one number within a space (cells and flags apart);
// one number may have several names.
#pragma once
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace grammargen {

struct DescriptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A number in an action or rule argument, or the name of a rule parameter.
struct Arg {
    bool isParam = false;
    int value = 0;
    std::string name;
};

struct Node {
    enum Kind { Seq, Alt, Opt, Star, Plus, Keyword, TokenClass, Punct, Ref, Action, Wins };
    Kind kind = Seq;
    std::string text;              // keyword (stored form), token class, punctuation, rule name
    std::vector<Node> children;    // Seq: items; Alt: alternatives (Seq); Opt/Star/Plus: one Alt
    std::vector<Arg> args;         // Ref and Action arguments
    int actionKind = 0;
    std::string name;              // Action: the cell or flag name; Ref: the call's name
    std::string file;
    int line = 0;
    std::string source;            // Seq: the alternative as written (for messages)
};

struct Rule {
    std::string name;
    std::vector<std::string> params;
    std::vector<std::string> paramSuffixes;  // parallel to params, "" for none
    std::string optionName;                  // "as NAME" after the rule name
    std::string space;                       // "in SPACE" after the rule name
    Node body;  // Alt
    std::string file;
    int line = 0;
};

// A statement directive, as written.
struct StatementInfo {
    std::vector<std::string> keywords;
    int cells = -1;
    std::string space;     // "in SPACE"
    std::string bodyRule;  // "statement.KW"
    std::string file;
    int line = 0;
};

// A "cell" or "flag" directive.
struct ExtraName {
    std::string space;
    bool flag = false;
    std::string name;
    int number = 0;
    std::string file;
    int line = 0;
};

// What a "doc" directive says of an option: its meaning and its default.
struct OptionDoc {
    std::string meaning;
    std::string defaultValue;
};

struct Description {
    std::string name;
    int hostParameter = 0;
    std::map<std::string, Rule> rules;
    std::vector<std::string> statementKeywords;  // in the order written
    std::vector<StatementInfo> statements;       // in the order written
    std::vector<ExtraName> extraNames;           // in the order written
    std::vector<std::string> ruleOrder;          // rule names in the order written
    // The user's guide's words ("doc" directives): what a statement does, what an option means
    // ("KW", or "STATEMENT:KW" for one statement's own) and its default, and how a value rule
    // is written.
    std::map<std::string, std::string> statementDocs;
    std::map<std::string, OptionDoc> optionDocs;
    std::map<std::string, std::string> valueDocs;
};

// Whether an action of this kind stores into the cell given as its first argument (@store,
// @append, @list, @dataset, @default, @addord, @set, and the callbacks 41 to 43 when given one).
bool storesCell(int kind);

// Reads a description file (and what it includes).
Description readDescription(const std::string& path);
// Reads description text; includes are resolved relative to baseDirectory.
Description readDescriptionText(const std::string& text, const std::string& fileName,
                                const std::string& baseDirectory);

}  // namespace grammargen
