// Template compiler: parses graph template source text into a tree of
// statements, or reports the first malformation with its position.
//
// Source: statements `Keyword items [/ items];`, one after the other, on one
// line or many. Keywords, option names and layout kinds are case-blind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "minihost/output/template/vocabulary.h"

namespace minihost::tmpl {

enum class Unit : std::uint8_t { None, Px, In, Cm, Mm, Pt, Pct, Percent };

enum class ValueKind : std::uint8_t {
    Number,       // 12, -0.5, 1e+06, 9px, 5% (text = spelling without unit, number, unit)
    Missing,      // .
    String,       // "..." or '...' (text = content with doubled quotes undone; escapes kept)
    HexString,    // '0022'x (text = the hexadecimal digits)
    NameLiteral,  // 'My Var'n (text = the name)
    Identifier,   // bare word (text); dynamicRef when it names a declared dynamic
    StyleRef,     // GraphFit:lineThickness (text = element, aux = attribute)
    Format,       // date9. $char8. dollar10.2 (text as written)
    Colour,       // CXrrggbb or #rrggbb (text as written, rgb decoded)
    Call,         // Name( items ) (text = Name, items = arguments)
    Eval,         // eval( expression ) (text = spelling of "eval", expression())
    List,         // ( items )
    Range,        // 0-10, 0<-<10, min -max (items[0] low, items[1] high, excludeLow/High)
    RichText,     // {...} or (*ESC*){...} group outside strings (text verbatim)
};

enum class ExprKind : std::uint8_t {
    Number,    // text = spelling, number
    Missing,   // .
    String,    // text = content, quote
    Column,    // text = name; nameLiteral when written '...'n; dynamicRef
    Call,      // text = function name, args
    Unary,     // op (Neg, Plus, Not), args[0]
    Binary,    // op, args[0] op args[1]
    NamedArg,  // text = name, args[0] = value (as in sort(x, RETAIN=ALL))
};

enum class ExprOp : std::uint8_t { None, Neg, Plus, Not, Add, Sub, Mul, Div, Eq, Ne, Lt, Le, Gt, Ge, And, Or };

struct Expr {
    ExprKind kind = ExprKind::Missing;
    ExprOp op = ExprOp::None;
    std::string text;    // see ExprKind
    std::string opText;  // operator as written ("gt", ">", "^=", "and")
    double number = 0;
    char quote = '"';
    bool nameLiteral = false;
    bool dynamicRef = false;
    std::vector<Expr> args;

    bool operator==(const Expr&) const = default;
};

struct Item;

struct Value {
    ValueKind kind = ValueKind::Missing;
    std::string text;  // see ValueKind
    std::string aux;   // StyleRef: attribute; Number: unit as written; HexString/NameLiteral: suffix letter
    double number = 0;
    Unit unit = Unit::None;
    char quote = '"';          // String, HexString, NameLiteral
    bool dynamicRef = false;   // Identifier naming a declared dynamic
    bool excludeLow = false;   // Range: '<' before '-'
    bool excludeHigh = false;  // Range: '<' after '-'
    std::uint32_t rgb = 0;     // Colour: 0xRRGGBB
    std::vector<Item> items;   // Call arguments, List members, Range bounds
    std::vector<Expr> expr;    // Eval: exactly one expression

    const Expr* expression() const { return expr.empty() ? nullptr : &expr.front(); }
    bool isIdentifier(std::string_view word) const;  // case-blind
    bool operator==(const Value&) const = default;
};

// One item of a statement, list or call: `name=value` (an option) or a value.
struct Item {
    std::string name;  // empty: positional value
    Value value;
    std::size_t offset = 0;  // where the item begins in the source (not compared)

    bool isOption() const { return !name.empty(); }
    bool operator==(const Item& o) const { return name == o.name && value == o.value; }
};

// Case-blind lookup of an option among items; the last one of that name wins.
const Item* findOption(const std::vector<Item>& items, std::string_view name);
// The same lookup, for an index built ahead of the reads it stands for (which a reader keeping
// a log of its reads notes when they are made).
const Item* peekOption(const std::vector<Item>& items, std::string_view name);
// The options a reader of a template looked at: the item lists asked and the options found.
// Several threads may add to one log (the parts of one drawing): entries are added under its lock.
struct OptionReadLog {
    std::vector<const std::vector<Item>*> asked;
    std::vector<const Item*> found;
    // For readers that walk a list's items themselves: the list looked into, an option taken.
    void noteAsked(const std::vector<Item>& items);
    void noteRead(const Item& item);

private:
    std::mutex lock_;
};
// findOption, logged in `reads` (null: not logged).
const Item* findOption(const std::vector<Item>& items, std::string_view name, OptionReadLog* reads);

// Drawing statements of lines, arrows and texts that hold nothing but plain values (numbers,
// words and one string) and place their points in the graph, layout or wall, held as one row
// each instead of a Statement each (an annotation data set may give a block a million of them).
// Such rows follow the drawing statement of that form that carries them (its drawRows), in the
// order of the source, and share its place and fate: whoever draws, or leaves out, that
// statement draws, or leaves out, them right after it.
//   DrawLine, DrawArrow: numbers X1 Y1 X2 Y2; words X1SPACE Y1SPACE X2SPACE Y2SPACE.
//   DrawText: numbers X Y ROTATE; words XSPACE YSPACE ANCHOR; the text.
struct DrawRow {
    static constexpr std::uint8_t kNoWord = 0xFF;
    Keyword keyword = Keyword::DrawLine;
    char quote = '"';                                          // DrawText: the text's quote
    std::uint8_t words[4] = {kNoWord, kNoWord, kNoWord, kNoWord};  // indexes into DrawRows::words
    bool hasRotate = false;                                    // DrawText: ROTATE= given
    std::uint32_t ordinal = 0;                                 // as Statement::ordinal
    std::uint32_t textLength = 0;                              // DrawText: bytes in DrawRows::text
    std::size_t offset = 0;                                    // where the keyword begins in the source
    std::size_t textAt = 0;
    double numbers[4] = {0, 0, 0, 0};
};

// The texts of a statement's DrawText rows, one after the other in blocks that never move: each
// block as large as the texts so far (at least 4 KB, at most 8 MB, or one text's size), so the
// store takes about the texts' own size and no text is copied again while it grows. A text lies
// whole in one block; its place is the block's number in the high 32 bits and where it begins
// in the low ones.
class RowTexts {
public:
    // Appends the text as pieces (the pieces of one text together); returns its place.
    std::size_t add(std::string_view text) { return add(std::initializer_list<std::string_view>{text}); }
    std::size_t add(std::initializer_list<std::string_view> pieces);
    // Appends the text as written between its quotes, each doubled quote made one.
    std::size_t addUndoubled(std::string_view asWritten, char quote);
    std::string_view at(std::size_t place, std::uint32_t length) const {
        const std::size_t block = place >> 32;
        if (block >= blocks_.size()) return {};
        return std::string_view(blocks_[block].bytes.get() + (place & 0xFFFFFFFFu), length);
    }
    std::size_t size() const { return size_; }  // bytes of all the texts
    friend bool operator==(const RowTexts& a, const RowTexts& b);

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };
    char* room(std::size_t length, std::size_t& place);
    std::vector<Block> blocks_;
    std::size_t size_ = 0;
};

struct DrawRows {
    // The most distinct words the rows of one statement refer to (a row with another word is a
    // Statement of its own).
    static constexpr std::size_t kMaxWords = 255;
    std::deque<DrawRow> rows;  // grows without moving what it holds (no second copy while it grows)
    std::vector<std::string> words;  // as written
    RowTexts text;                   // the texts of DrawText rows

    std::string_view word(std::uint8_t index) const {
        return index < words.size() ? std::string_view(words[index]) : std::string_view();
    }
    std::string_view textOf(const DrawRow& row) const { return text.at(row.textAt, row.textLength); }
};

struct Statement {
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    Keyword keyword = Keyword::Define;
    std::string keywordText;     // as written
    std::vector<Item> items;     // in source order, on both sides of '/'
    std::size_t slashAt = npos;  // items [0, slashAt) stand before '/'; npos: no '/'
    std::size_t line = 0;        // 1-based position of the keyword
    std::size_t column = 0;
    std::size_t offset = 0;      // where the keyword begins in the source
    std::uint32_t ordinal = 0;                 // 1-based rank among the statements of the same keyword
    LayoutKind layoutKind = LayoutKind::None;  // layout statements only
    std::vector<Statement> children;           // statements of the block a block statement opens
    std::string endKeywordText;                // block statements: closing keyword as written
    std::shared_ptr<DrawRows> drawRows;        // the rows this drawing statement carries (see DrawRow)

    const KeywordInfo& info() const { return keywordInfo(keyword); }
    bool hasSlash() const { return slashAt != npos; }
    // Last option of that name on either side of '/', case-blind; nullptr when absent.
    const Item* findOption(std::string_view name) const { return tmpl::findOption(items, name); }
    const Value* option(std::string_view name) const {
        const Item* it = findOption(name);
        return it ? &it->value : nullptr;
    }
    // Positional (unnamed) values, in source order.
    std::size_t positionalCount() const;
    const Value* positional(std::size_t index) const;
};

struct TemplateTree {
    std::string name;                   // define statgraph <name>
    std::vector<std::string> dynamics;  // declared dynamics, in order, each once
    Statement define;                   // children: dynamic statements and begingraph

    const Statement* graph() const;               // the begingraph statement, nullptr when absent
    bool isDynamic(std::string_view name) const;  // case-blind
};

struct CompileError {
    std::size_t line = 0;    // 1-based
    std::size_t column = 0;  // 1-based, in bytes
    std::string keyword;     // keyword of the statement at fault, as written; empty when none
    std::string reason;
};

struct CompileResult {
    std::optional<TemplateTree> tree;   // set on success
    std::optional<CompileError> error;  // set on failure
    explicit operator bool() const { return tree.has_value(); }
};

// How deep blocks, and values and expressions, may nest: deeper nesting is a compile error
// (the parser recurses, and the tree nests, as deep as the text).
constexpr std::size_t kMaxTemplateNesting = 100;

// Parses a whole template. Linear in the length of the source.
CompileResult compileTemplate(std::string_view source);
// While off (tests only; on by default), every drawing statement is a Statement of its own.
void setCompactDrawRows(bool on);
// While off (tests only; on by default), a row is read as any statement is, its values made and
// then taken into the row, instead of straight from the source: the same rows either way.
void setDirectDrawRows(bool on);

// Template text of one row (as its statement would be written).
std::string toText(const DrawRows& rows, const DrawRow& row);

// Template text of a tree (one line; statements separated by nothing), such that
// compiling it gives the same tree apart from source positions.
std::string toText(const TemplateTree& tree);
std::string toText(const Statement& statement);  // with its block, closers included
std::string toText(const Value& value);
std::string toText(const Expr& expr);

// Visits a statement and every statement nested in it, in source order.
template <class F>
void forEachStatement(const Statement& s, F&& f) {
    f(s);
    for (const Statement& c : s.children) forEachStatement(c, f);
}

}  // namespace minihost::tmpl
