/*
 * Turns the text of a grammar description into a Description, working in two passes over one text.
 * A Reader first cuts the text into tokens, then walks them by recursive descent: run() picks a
 * directive, and the directive's method reads names, numbers and bodies into rules, statements,
 * docs or extra names. Bodies become trees of Node built by readAlts, readSeq and readItem, which
 * call each other for nested groups. An include runs a second Reader to its end on the same
 * Description, so its results land at the place of the directive. Syntax errors stop the reading
 * at once with a DescriptionError that carries file and line.
 */
#include "description.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace grammargen {

// nameAll uses this list to decide which actions may receive an "as" name. Kind 5 sets a flag
// rather than a cell, so it is absent here and nameAll tests for it separately.
bool storesCell(int kind) {
    switch (kind) {
        case 6: case 7: case 8: case 17: case 18: case 24: case 33: case 41: case 42: case 43: return true;
        default: return false;
    }
}

namespace {

// minArgs and maxArgs bound the argument count that readAction accepts. A maxArgs of 0 has a
// second effect: a "(" after the action's name is then left unread and opens a group.
struct ActionName {
    const char* name;
    int kind;
    int minArgs;
    int maxArgs;
};

// Named forms of the semantic actions; "@<number>(...)" gives any kind directly.
constexpr ActionName kActionNames[] = {
    {"proc", 1, 0, 0},     {"by", 2, 0, 0},        {"open", 3, 1, 1},     {"end", 4, 0, 0},
    {"flag", 5, 1, 1},     {"store", 6, 2, 2},     {"append", 7, 2, 2},   {"list", 8, 2, 2},
    {"var", 9, 0, 0},      {"form", 10, 1, 1},     {"dsname", 15, 0, 0},  {"dataset", 17, 1, 8},
    {"default", 18, 1, 8}, {"item", 19, 1, 2},     {"check", 20, 1, 2},   {"addord", 24, 2, 2},
    {"byitem", 29, 1, 1},  {"mode", 30, 1, 2},     {"set", 33, 2, 2},     {"dsopt", 36, 1, 1},
    {"call41", 41, 0, 0},  {"call42", 42, 1, 1},   {"call43", 43, 0, 0},
};

// These words end a rule body when they stand first on a line, so a rule reference spelled like
// one of them must not start a line at the top level of a body.
const std::set<std::string> kDirectives = {"grammar", "include", "set", "rule", "statement", "cell", "flag", "doc"};
// The tokenizer checks the text between "<" and ">" against this set, so a new class has to be
// added here before a description can use it.
const std::set<std::string> kTokenClasses = {
    "ENDJB", "NAMEX", "QS", "INT", "NBR", "COMPOUND", "FMT", "DATE", "TIME", "DATETIME", "MISSING",
    "VLITERAL", "CATNAME", "ZORDS", "RESERVED1", "RESERVED2", "RESERVED3", "RESERVED4", "RESERVED5"};
// Punctuation is written in quotes in a description. Quoted text found here becomes a Punct node;
// other quoted text in a body has to pass as a keyword.
const std::set<std::string> kPunct = {"%", "(", ")", ",", "-", "/", ":", "=", ";"};

// text holds the token without its "<>" or quotes, and value is set for Int alone. begin and end
// are byte offsets into the Reader's text_, end exclusive, delimiters included; they let a parsed
// alternative be cut out of the original text again.
struct Tok {
    enum Type { Word, Class, Str, Int, Op, End } type = End;
    std::string text;
    int value = 0;
    int line = 0;
    bool firstOnLine = false;
    size_t begin = 0, end = 0;
};

// Needs at least one capital and no lower case letter, and allows "$" just as the last character:
// "ID$" passes, "A$B", "_" and "12" do not. Other characters are let through, which matters for
// quoted keywords such as "A-B" that the tokenizer could not deliver as one word.
bool isKeywordText(const std::string& w) {
    bool letter = false;
    for (size_t i = 0; i < w.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(w[i]);
        if (std::islower(c)) return false;
        if (std::isupper(c)) letter = true;
        if (c == '$' && i + 1 != w.size()) return false;
    }
    return letter;
}

// A cell or flag name: capitals, digits and "_", as a C++ name.
bool isNameText(const std::string& w) {
    // A leading "_" passes here. Callers that need a full name rather than a part test the first
    // character themselves.
    if (w.empty() || std::isdigit(static_cast<unsigned char>(w[0]))) return false;
    for (char c : w)
        if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// A cell space name: lower case, digits and "_", as a C++ name.
bool isSpaceText(const std::string& w) {
    if (w.empty() || !std::islower(static_cast<unsigned char>(w[0]))) return false;
    for (char c : w)
        if (!std::islower(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}


// One Reader handles one text. Parsing state (tokens, position, parameters in scope) is private to
// it, while out_ is shared with the Readers of included files and must outlive them all.
class Reader {
public:
    // Tokenizing happens here, so constructing a Reader can throw, and a lexical error near the
    // end of a text is reported before its first directive takes effect.
    Reader(const std::string& text, std::string file, std::string dir, Description& out, int depth)
        : text_(text), file_(std::move(file)), dir_(std::move(dir)), out_(out), depth_(depth) {
        tokenize();
    }

    void run() {
        while (peek().type != Tok::End) {
            const Tok& t = peek();
            // The firstOnLine test mirrors atDirectiveEnd, so that the two agree on where a
            // directive begins. Two directives on one line are refused.
            if (t.type != Tok::Word || !kDirectives.count(t.text) || !t.firstOnLine)
                fail(t, "expected a directive (grammar, include, set, rule, statement, cell, flag, doc) at the start of a line, found '" +
                            t.text + "'");
            std::string d = next().text;
            if (d == "grammar") {
                out_.name = expect(Tok::Word, "a grammar name").text;
            } else if (d == "include") {
                includeFile(expect(Tok::Str, "a quoted file name"));
            } else if (d == "set") {
                // Name and number are both consumed before the name is checked, so a setting
                // without a number is reported as such even if its name is unknown. A later "set"
                // overwrites an earlier one.
                Tok name = expect(Tok::Word, "a setting name");
                Tok value = expect(Tok::Int, "a number");
                if (name.text != "hostParameter") fail(name, "unknown setting '" + name.text + "'");
                out_.hostParameter = value.value;
            } else if (d == "rule") {
                readRule();
            } else if (d == "cell" || d == "flag") {
                readExtraName(d == "flag");
            } else if (d == "doc") {
                readDoc();
            } else {
                readStatement();
            }
        }
    }

private:
    // file_ is the file of this Reader, so an error inside an included file names that file and
    // not the including one. Being [[noreturn]], it may end a function that has to return a value.
    [[noreturn]] void fail(const Tok& t, const std::string& what) const {
        throw DescriptionError(file_ + ":" + std::to_string(t.line) + ": " + what);
    }

    // The order of the branches matters where tokens share a first character: "-5" is tried as a
    // number before "->", and "}+" before a single "}". A "-" followed by neither a digit nor ">"
    // is an error unless it is quoted.
    void tokenize() {
        size_t i = 0;
        int line = 1;
        bool lineStart = true;
        while (i < text_.size()) {
            char c = text_[i];
            if (c == '\n') { ++line; lineStart = true; ++i; continue; }
            if (std::isspace(static_cast<unsigned char>(c))) { ++i; continue; }
            // Stops in front of the newline, leaving it to the branch above, which counts the line
            // and sets lineStart. A "#" within quotes never gets here, because the quoted-text
            // branch consumes it.
            if (c == '#') { while (i < text_.size() && text_[i] != '\n') ++i; continue; }
            Tok t;
            t.line = line;
            t.firstOnLine = lineStart;
            t.begin = i;
            lineStart = false;
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                size_t j = i;
                while (j < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[j])) || text_[j] == '_')) ++j;
                // One trailing "$" belongs to the word, so "ID$" is a single token.
                if (j < text_.size() && text_[j] == '$') ++j;
                t.type = Tok::Word;
                t.text = text_.substr(i, j - i);
                i = j;
            } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                       (c == '-' && i + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[i + 1])))) {
                // Starting at i + 1 steps over either the first digit or the minus sign, whichever
                // c is.
                size_t j = i + 1;
                while (j < text_.size() && std::isdigit(static_cast<unsigned char>(text_[j]))) ++j;
                t.type = Tok::Int;
                t.text = text_.substr(i, j - i);
                t.value = std::stoi(t.text);
                i = j;
            } else if (c == '<') {
                size_t j = text_.find('>', i);
                // The distance includes the "<", so at most 19 characters fit between the
                // brackets. The limit keeps a stray "<" from pairing with a ">" far below it.
                if (j == std::string::npos || j - i > 20) { t.text = "<"; fail(t, "unterminated token class"); }
                t.type = Tok::Class;
                t.text = text_.substr(i + 1, j - i - 1);
                if (!kTokenClasses.count(t.text)) fail(t, "unknown token class <" + t.text + ">");
                i = j + 1;
            } else if (c == '"') {
                size_t j = text_.find('"', i + 1);
                // Quoted text must close on its own line. If no newline follows, find gives npos,
                // the largest size_t, so text on an unterminated last line still passes. There is
                // no escape, so quoted text cannot contain a quote.
                if (j == std::string::npos || text_.find('\n', i) < j) fail(t, "unterminated quoted text");
                t.type = Tok::Str;
                t.text = text_.substr(i + 1, j - i - 1);
                i = j + 1;
            } else if (c == '-' && i + 1 < text_.size() && text_[i + 1] == '>') {
                t.type = Tok::Op; t.text = "->"; i += 2;
            } else if (c == '}' && i + 1 < text_.size() && text_[i + 1] == '+') {
                // Joined just when the two characters touch; "} +" gives two tokens, and the "+"
                // then has no meaning after a group.
                t.type = Tok::Op; t.text = "}+"; i += 2;
            } else if (c == '%' && text_.compare(i, 5, "%wins") == 0) {
                t.type = Tok::Op; t.text = "%wins"; i += 5;
            } else if (std::string("|[]{}():,@/+").find(c) != std::string::npos) {
                t.type = Tok::Op; t.text = std::string(1, c); ++i;
            } else {
                t.text = std::string(1, c);
                fail(t, std::string("unexpected character '") + c + "'");
            }
            t.end = i;
            toks_.push_back(t);
        }
        // The End token is a sentinel: it makes toks_ non-empty and gives peek and next a place to
        // stop. It counts as first on its line and carries the last line number for messages about
        // text that breaks off.
        Tok end;
        end.type = Tok::End;
        end.line = line;
        end.firstOnLine = true;
        end.begin = end.end = text_.size();
        toks_.push_back(end);
    }

    // Looking past the end yields the End token, so lookahead such as peek(1) needs no bounds
    // check.
    const Tok& peek(size_t k = 0) const { return toks_[std::min(pos_ + k, toks_.size() - 1)]; }
    // Returns a copy and never moves past End, so calling it again there keeps giving End.
    Tok next() { Tok t = peek(); if (pos_ < toks_.size() - 1) ++pos_; return t; }
    // The type is compared as well as the text, which keeps a quoted ":" or "/" from being taken
    // for an operator.
    bool isOp(const char* op, size_t k = 0) const { return peek(k).type == Tok::Op && peek(k).text == op; }
    Tok expect(Tok::Type type, const char* what) {
        if (peek().type != type) fail(peek(), std::string("expected ") + what + ", found '" + peek().text + "'");
        return next();
    }
    void expectOp(const char* op) {
        if (!isOp(op)) fail(peek(), std::string("expected '") + op + "', found '" + peek().text + "'");
        next();
    }
    // A directive word in the middle of a line is an ordinary word, for example a reference to a
    // rule named "doc".
    bool atDirectiveEnd() const {
        const Tok& t = peek();
        return t.type == Tok::End || (t.firstOnLine && t.type == Tok::Word && kDirectives.count(t.text));
    }

    void includeFile(const Tok& t) {
        // The outermost text has depth 0. The limit turns a file that includes itself into an
        // error instead of endless recursion.
        if (depth_ > 20) fail(t, "includes nested too deeply");
        // The name is resolved against the directory of the including file, not the working
        // directory, and the new Reader gets the directory of the included file in turn. An
        // absolute name replaces dir_ altogether.
        std::filesystem::path p = std::filesystem::path(dir_) / t.text;
        std::ifstream in(p, std::ios::binary);
        if (!in) fail(t, "cannot read included file '" + p.string() + "'");
        std::stringstream ss;
        ss << in.rdbuf();
        // The inner Reader has its own tokens, so a directive cannot start in one file and
        // continue in another. Nothing remembers which files were read; a file with rules that is
        // included twice fails in addRule.
        Reader inner(ss.str(), p.string(), p.parent_path().string(), out_, depth_ + 1);
        inner.run();
    }

    bool isWord(const char* w, size_t k = 0) const { return peek(k).type == Tok::Word && peek(k).text == w; }

    // "as NAME" or "as _PART": the name of a cell, a flag or a call.
    std::string readName() {
        // The caller must have seen "as" already, since the word is skipped unchecked. readSpace
        // relies on its "in" in the same way.
        next();  // "as"
        Tok n = expect(Tok::Word, "a cell or flag name after 'as'");
        if (!isNameText(n.text)) fail(n, "a cell or flag name is written in capitals, digits and '_': '" + n.text + "'");
        return n.text;
    }

    std::string readSpace() {
        next();  // "in"
        Tok n = expect(Tok::Word, "a cell space name after 'in'");
        if (!isSpaceText(n.text)) fail(n, "a cell space name is written in lower case: '" + n.text + "'");
        return n.text;
    }

    // doc statement KW "text" / doc option [STMT:]KW "text" [default "text"] / doc value rule "text"
    void readDoc() {
        // Each kind of doc goes into its own table, and emplace reports a second entry for the
        // same key as an error. Whether the statement or rule described exists is not checked
        // here, so docs may come before the things they describe.
        Tok what = expect(Tok::Word, "statement, option or value");
        if (what.text == "statement") {
            Tok kw = expect(Tok::Word, "a statement keyword");
            if (!isKeywordText(kw.text)) fail(kw, "statement keywords are written in capitals: '" + kw.text + "'");
            if (!out_.statementDocs.emplace(kw.text, expect(Tok::Str, "the statement's meaning, quoted").text).second)
                fail(kw, "statement " + kw.text + " is described twice");
        } else if (what.text == "option") {
            Tok kw = expect(Tok::Word, "an option keyword");
            // The key is the option alone or "STMT:KW" when a statement is given: "doc option
            // COPY:OUT" is stored under "COPY:OUT", and a plain "OUT" is a separate entry.
            std::string key = kw.text;
            if (isOp(":")) {
                next();
                key += ":" + expect(Tok::Word, "an option keyword").text;
            }
            OptionDoc doc;
            doc.meaning = expect(Tok::Str, "the option's meaning, quoted").text;
            if (isWord("default")) {
                next();
                doc.defaultValue = expect(Tok::Str, "the default, quoted").text;
            }
            if (!out_.optionDocs.emplace(key, doc).second) fail(kw, "option " + key + " is described twice");
        } else if (what.text == "value") {
            Tok rule = expect(Tok::Word, "a rule name");
            if (!out_.valueDocs.emplace(rule.text, expect(Tok::Str, "how its values are written, quoted").text).second)
                fail(rule, "the values of rule " + rule.text + " are described twice");
        } else {
            fail(what, "expected statement, option or value after doc, found '" + what.text + "'");
        }
    }

    // cell SPACE NAME N / flag SPACE NAME N
    void readExtraName(bool flag) {
        ExtraName e;
        e.flag = flag;
        Tok space = expect(Tok::Word, "a cell space name");
        if (!isSpaceText(space.text)) fail(space, "a cell space name is written in lower case: '" + space.text + "'");
        Tok name = expect(Tok::Word, "a cell or flag name");
        // isNameText lets a leading "_" through, but an extra name must be complete, so it is
        // refused here.
        if (!isNameText(name.text) || name.text[0] == '_')
            fail(name, "a cell or flag name is written in capitals, digits and '_': '" + name.text + "'");
        Tok number = expect(Tok::Int, "a number");
        if (number.value < 0) fail(number, "a negative cell or flag number");
        e.space = space.text;
        e.name = name.text;
        e.number = number.value;
        e.file = file_;
        e.line = name.line;
        out_.extraNames.push_back(e);
    }

    void readRule() {
        Tok name = expect(Tok::Word, "a rule name");
        // readPrimary takes a word in capitals for a keyword, so a rule with such a name could
        // never be referred to.
        if (isKeywordText(name.text)) fail(name, "rule names are written in lower case: '" + name.text + "'");
        Rule r;
        r.name = name.text;
        r.file = file_;
        r.line = name.line;
        if (isOp("(")) {
            next();
            for (;;) {
                // params and paramSuffixes run in parallel: an empty suffix is pushed when none is
                // written. "(c LEN, d)" gives params c and d with suffixes "LEN" and "".
                r.params.push_back(expect(Tok::Word, "a parameter name").text);
                std::string suffix;
                if (peek().type == Tok::Word) {
                    Tok sfx = next();
                    if (!isNameText(sfx.text) || sfx.text[0] == '_')
                        fail(sfx, "a parameter's name suffix is written in capitals: '" + sfx.text + "'");
                    suffix = sfx.text;
                }
                r.paramSuffixes.push_back(suffix);
                if (isOp(",")) { next(); continue; }
                expectOp(")");
                break;
            }
        }
        // "as" is looked for before "in", so the two must be written in that order.
        if (isWord("as")) {
            r.optionName = readName();
            if (r.optionName[0] == '_') fail(name, "a rule's option name is written in full: '" + r.optionName + "'");
        }
        if (isWord("in")) r.space = readSpace();
        if (!isOp("|")) expectOp(":");  // "rule name" may go straight into "| alternative" lines
        // Has to be set before the body is read, because readArg accepts a word as an argument
        // just when it is listed in params_.
        params_ = r.params;
        r.body = readAlts(true);
        addRule(name, std::move(r));
    }

    void addRule(const Tok& at, Rule r) {
        if (r.name == "statement" && r.file.empty()) { /* generated */ }
        // The table is shared with included files, so names must be unique across all of them.
        if (out_.rules.count(r.name)) fail(at, "rule '" + r.name + "' is defined twice");
        out_.ruleOrder.push_back(r.name);
        out_.rules.emplace(r.name, std::move(r));
    }

    // Several keywords may share one body. The body is stored once as the rule "statement." plus
    // the first keyword, and each keyword gets its own alternative in the rule "statement" that
    // refers to it. As a word token cannot contain ".", no written rule can clash with that name.
    void readStatement() {
        std::vector<Tok> keywords;
        for (;;) {
            Tok k = expect(Tok::Word, "a statement keyword");
            if (!isKeywordText(k.text)) fail(k, "statement keywords are written in capitals: '" + k.text + "'");
            keywords.push_back(k);
            if (isOp(",")) { next(); continue; }
            break;
        }
        // -1 stands for "not given" and is told apart from an explicit 0, which still produces the
        // action of kind 3 below.
        int cells = -1;
        if (peek().type == Tok::Word && peek().text == "cells") {
            next();
            cells = expect(Tok::Int, "the cell count").value;
            if (cells < 0) fail(keywords[0], "a negative cell count");
        }
        StatementInfo info;
        if (isWord("in")) info.space = readSpace();
        for (const Tok& k : keywords) info.keywords.push_back(k.text);
        info.cells = cells;
        info.bodyRule = "statement." + keywords[0].text;
        info.file = file_;
        info.line = keywords[0].line;
        out_.statements.push_back(info);
        expectOp(":");
        // A statement has no parameters. Without this, names from the rule read before it would
        // still be accepted as arguments.
        params_.clear();
        Node body = readAlts(true);
        Rule bodyRule;
        bodyRule.name = "statement." + keywords[0].text;
        bodyRule.file = file_;
        bodyRule.line = keywords[0].line;
        bodyRule.body = std::move(body);
        // A repeated first keyword is already caught here, as a rule defined twice. The loop below
        // catches the other repeats, including a keyword listed twice in one directive.
        addRule(keywords[0], std::move(bodyRule));

        Rule& st = statementRule();
        for (const Tok& k : keywords) {
            for (const std::string& seen : out_.statementKeywords)
                if (seen == k.text) fail(k, "statement " + k.text + " is declared twice");
            out_.statementKeywords.push_back(k.text);
            // With "statement A, B cells 7" the alternatives are A, action 3 with 7, a reference
            // to statement.A, ";", action 4, and the same again with B in place of A. The action
            // of kind 3 is left out when no cell count was given.
            Node seq = make(Node::Seq, k.line);
            seq.source = k.text + (cells >= 0 ? " cells " + std::to_string(cells) : std::string()) + " : ...";
            seq.children.push_back(keyword(k.text, k.line));
            if (cells >= 0) seq.children.push_back(action(3, {cells}, k.line));
            Node ref = make(Node::Ref, k.line);
            ref.text = "statement." + keywords[0].text;
            seq.children.push_back(ref);
            Node end = make(Node::Punct, k.line);
            end.text = ";";
            seq.children.push_back(end);
            seq.children.push_back(action(4, {}, k.line));
            st.body.children.push_back(std::move(seq));
        }
    }

    // Creates the rule "statement" on first use with an empty Alt as its body. It bypasses
    // addRule, so a rule created here does not appear in ruleOrder. If a description already
    // defined "statement" itself, the alternatives are appended to that one.
    Rule& statementRule() {
        auto it = out_.rules.find("statement");
        if (it == out_.rules.end()) {
            Rule r;
            r.name = "statement";
            r.file = file_;
            r.line = peek().line;
            r.body = make(Node::Alt, r.line);
            it = out_.rules.emplace("statement", std::move(r)).first;
        }
        return it->second;
    }

    // Nodes are built through here so that they carry the file and line they came from.
    Node make(Node::Kind k, int line) const {
        Node n;
        n.kind = k;
        n.file = file_;
        n.line = line;
        return n;
    }
    Node keyword(const std::string& text, int line) const {
        Node n = make(Node::Keyword, line);
        n.text = text;
        return n;
    }
    // Builds an action with plain numbers as arguments; parameters come in through readArg
    // instead.
    Node action(int kind, std::vector<int> args, int line) const {
        Node n = make(Node::Action, line);
        n.actionKind = kind;
        for (int a : args) n.args.push_back(Arg{false, a, {}});
        return n;
    }

    // A run of white space is remembered and written as one blank just before the next visible
    // character, so leading and trailing space disappears: "A\n   B " becomes "A B".
    static std::string squeeze(const std::string& s) {
        std::string out;
        bool space = false;
        for (char c : s) {
            if (std::isspace(static_cast<unsigned char>(c))) { space = true; continue; }
            if (space && !out.empty()) out += ' ';
            space = false;
            out += c;
        }
        return out;
    }

    // alts := seq ("|" seq)*; at the top level of a directive the list ends at the next directive.
    Node readAlts(bool topLevel) {
        // The result is an Alt even for a single alternative, so callers can rely on its children
        // being sequences.
        Node alt = make(Node::Alt, peek().line);
        // Inside brackets a leading "|" is not skipped and means an empty first alternative, so "[
        // | A ]" has two.
        if (topLevel && isOp("|")) next();  // a leading "|" lines up the alternatives
        for (;;) {
            alt.children.push_back(readSeq(topLevel));
            if (isOp("|")) { next(); continue; }
            break;
        }
        // readSeq also stops at closing brackets. At the top level nothing is open, so a stray ")"
        // or "]" ends up here as an error.
        if (topLevel && !atDirectiveEnd()) fail(peek(), "unexpected '" + peek().text + "'");
        return alt;
    }

    // Reads items up to "|", a closing bracket or the end of the directive, and leaves that token
    // for the caller. No items is valid and gives an empty sequence.
    Node readSeq(bool topLevel) {
        Node seq = make(Node::Seq, peek().line);
        size_t begin = peek().begin;
        size_t end = begin;
        // "%wins" is accepted just at the head of an alternative; further on, readPrimary refuses
        // it. The Wins node is therefore the first child.
        if (isOp("%wins")) {
            next();
            seq.children.push_back(make(Node::Wins, peek().line));
        }
        for (;;) {
            // Checked at the top level alone: within brackets a word such as "set" at the start of
            // a line is read as a rule reference, and the directive goes on until the bracket
            // closes.
            if (topLevel && atDirectiveEnd()) break;
            const Tok& t = peek();
            if (t.type == Tok::End) break;
            if (t.type == Tok::Op && (t.text == "|" || t.text == "]" || t.text == "}" || t.text == "}+" ||
                                      t.text == ")"))
                break;
            seq.children.push_back(readItem());
            // Uses the end of the last token consumed rather than the start of the next one, which
            // keeps trailing comments and blank lines out of source.
            end = toks_[pos_ - 1].end;
        }
        seq.source = squeeze(text_.substr(begin, end > begin ? end - begin : 0));
        if (seq.source.empty()) seq.source = "(empty)";
        return seq;
    }

    // A number is stored by value and a parameter by name with value 0, so a parameter's number is
    // still open at this point.
    Arg readArg() {
        if (peek().type == Tok::Int) return Arg{false, next().value, {}};
        Tok w = expect(Tok::Word, "a number or parameter name");
        for (const auto& p : params_)
            if (p == w.text) return Arg{true, 0, w.text};
        fail(w, "'" + w.text + "' is not a parameter of this rule");
    }

    // A missing list and "()" both give no arguments.
    std::vector<Arg> readArgList() {
        std::vector<Arg> args;
        if (!isOp("(")) return args;
        next();
        if (isOp(")")) { next(); return args; }
        for (;;) {
            args.push_back(readArg());
            if (isOp(",")) { next(); continue; }
            expectOp(")");
            return args;
        }
    }

    // A lone keyword gives a plain Keyword node, while "A/B" gives an Alt with one single-keyword
    // sequence per spelling. A "/" that no keyword follows is left unread.
    Node keywordGroup() {
        Tok first = next();
        if (!isOp("/") || peek(1).type != Tok::Word || !isKeywordText(peek(1).text)) return keyword(first.text, first.line);
        Node alt = make(Node::Alt, first.line);
        Node s = make(Node::Seq, first.line);
        s.source = first.text;
        s.children.push_back(keyword(first.text, first.line));
        alt.children.push_back(s);
        while (isOp("/") && peek(1).type == Tok::Word && isKeywordText(peek(1).text)) {
            next();
            Tok k = next();
            Node s2 = make(Node::Seq, k.line);
            s2.source = k.text;
            s2.children.push_back(keyword(k.text, k.line));
            alt.children.push_back(s2);
        }
        return alt;
    }

    // enum(c: KW v, KW/ALIAS$ v, ...) and enumlist(...)
    Node readEnum(bool list) {
        // The cell is read once and shared by the entries, each of which becomes a keyword
        // followed by a store action. "enum(3: YES 1, NO 0)" yields YES with action 33 (3, 1) or
        // NO with action 33 (3, 0); enumlist uses kind 24 instead.
        Tok at = next();
        expectOp("(");
        Arg cell = readArg();
        expectOp(":");
        Node alt = make(Node::Alt, at.line);
        for (;;) {
            bool quoted = peek().type == Tok::Str;
            if (!quoted && (peek().type != Tok::Word || !isKeywordText(peek().text)))
                fail(peek(), "expected a keyword in " + at.text);
            size_t begin = peek().begin;
            // Quoted entries go through readPrimary, so punctuation such as "=" can be an entry
            // too.
            Node group = quoted ? readPrimary() : keywordGroup();
            Arg v = readArg();
            Node seq = make(Node::Seq, at.line);
            seq.children.push_back(std::move(group));
            Node act = make(Node::Action, at.line);
            act.actionKind = list ? 24 : 33;
            act.args = {cell, v};
            seq.children.push_back(std::move(act));
            // The last token consumed here is the value, so the separating comma stays out of
            // source.
            seq.source = squeeze(text_.substr(begin, toks_[pos_ - 1].end - begin));
            alt.children.push_back(std::move(seq));
            if (isOp(",")) { next(); continue; }
            expectOp(")");
            break;
        }
        return alt;
    }

    Node readAction() {
        Tok at = next();  // "@"
        Node n = make(Node::Action, at.line);
        if (peek().type == Tok::Int) {
            n.actionKind = next().value;
            // The numbered form checks the kind but not the number of arguments. A "(" after it is
            // always read as an argument list, so it cannot open a group as it can after
            // "@call41".
            if (n.actionKind < 1 || n.actionKind > 43) fail(at, "action kind " + std::to_string(n.actionKind) + " outside 1..43");
            n.args = readArgList();
            return n;
        }
        Tok name = expect(Tok::Word, "an action name or kind");
        for (const ActionName& a : kActionNames) {
            if (name.text != a.name) continue;
            n.actionKind = a.kind;
            if (a.maxArgs > 0) n.args = readArgList();  // "@call41 ( a | b )" groups what follows
            if (static_cast<int>(n.args.size()) < a.minArgs || static_cast<int>(n.args.size()) > a.maxArgs)
                fail(name, "@" + name.text + " takes " + std::to_string(a.minArgs) +
                               (a.maxArgs != a.minArgs ? " to " + std::to_string(a.maxArgs) : std::string()) +
                               " arguments");
            return n;
        }
        fail(name, "unknown action @" + name.text);
    }

    // The tests run from the specific to the general: words in capitals are keywords, "enum" and
    // "enumlist" are special just before a "(", and what remains is a rule reference. The
    // reference is not looked up, so a rule may be used before it is defined.
    Node readPrimary() {
        const Tok& t = peek();
        if (t.type == Tok::Word && isKeywordText(t.text)) return keywordGroup();
        if (t.type == Tok::Class) {
            Node n = make(Node::TokenClass, t.line);
            n.text = next().text;
            return n;
        }
        if (t.type == Tok::Str) {
            Tok s = next();
            if (kPunct.count(s.text)) {
                Node n = make(Node::Punct, s.line);
                n.text = s.text;
                return n;
            }
            if (isKeywordText(s.text)) return keyword(s.text, s.line);
            fail(s, "\"" + s.text + "\" is neither punctuation nor a keyword");
        }
        if (t.type == Tok::Word && (t.text == "enum" || t.text == "enumlist") && isOp("(", 1))
            return readEnum(t.text == "enumlist");
        if (t.type == Tok::Word) {
            Tok name = next();
            Node n = make(Node::Ref, name.line);
            n.text = name.text;
            n.args = readArgList();
            return n;
        }
        if (t.type == Tok::Op && t.text == "@") return readAction();
        if (t.type == Tok::Op && (t.text == "[" || t.text == "{" || t.text == "(")) {
            Tok open = next();
            Node inner = readAlts(false);
            // Starts out as Opt for "[" and is changed to Plus or Star once the closing token is
            // known. Parentheses need no node of their own and return the inner Alt.
            Node n = make(Node::Opt, open.line);
            if (open.text == "[") {
                expectOp("]");
            } else if (open.text == "(") {
                expectOp(")");
                return inner;
            } else if (isOp("}+")) {
                next();
                n.kind = Node::Plus;
            } else {
                expectOp("}");
                n.kind = Node::Star;
            }
            n.children.push_back(std::move(inner));
            return n;
        }
        fail(t, "unexpected '" + t.text + "'");
    }

    // Gives `name` to every storing action, flag and call with numbers in `n` that has none.
    static void nameAll(Node& n, const std::string& name, int& named) {
        // Names already present are kept, so an inner "as" wins over one on the group around it.
        // named counts the names given in this pass, which lets readItem reject an "as" that had
        // no effect.
        if (n.kind == Node::Action && (n.actionKind == 5 || storesCell(n.actionKind))) {
            if (n.name.empty()) n.name = name, ++named;
            return;
        }
        if (n.kind == Node::Ref) {
            if (!n.args.empty() && n.name.empty()) n.name = name, ++named;
            return;
        }
        for (Node& c : n.children) nameAll(c, name, named);
    }

    // "as" binds to the single item before it; naming several items at once takes parentheses
    // around them.
    Node readItem() {
        Node item = readStoringItem();
        if (!isWord("as")) return item;
        Tok at = peek();
        std::string name = readName();
        int named = 0;
        nameAll(item, name, named);
        if (named == 0) fail(at, "'as " + name + "' follows nothing that stores a cell, sets a flag or calls a rule with numbers");
        return item;
    }

    // Reads an item with an optional "-> cell : kind", or "-> cell + : kind" to append. The kind
    // becomes an action and a type number: "<INT> -> 4 : num" gives action 6 with (4, 1), and "->
    // 4 + : text" gives action 7 with (4, 5).
    Node readStoringItem() {
        Tok first = peek();
        Node item = readPrimary();
        if (!isOp("->")) return item;
        next();
        Arg cell = readArg();
        bool append = false;
        if (isOp("+")) { next(); append = true; }
        expectOp(":");
        Tok kind = expect(Tok::Word, "a storage kind");
        int act = 6, type = 0;
        if (!append) {
            static const std::map<std::string, std::pair<int, int>> kinds = {
                {"num", {6, 1}}, {"name", {6, 3}}, {"text", {6, 5}},
                {"vars", {8, 3}}, {"numvar", {8, 1}}, {"numlist", {8, 4}}};
            auto it = kinds.find(kind.text);
            if (it == kinds.end()) fail(kind, "unknown storage kind '" + kind.text + "'");
            act = it->second.first;
            type = it->second.second;
        } else {
            act = 7;
            if (kind.text == "text") type = 5;
            else if (kind.text == "int") type = 1;
            else fail(kind, "a list appends text or int, not '" + kind.text + "'");
        }
        Node seq = make(Node::Alt, first.line);
        Node s = make(Node::Seq, first.line);
        s.source = squeeze(text_.substr(first.begin, toks_[pos_ - 1].end - first.begin));
        Node a = make(Node::Action, first.line);
        a.actionKind = act;
        a.args = {cell, Arg{false, type, {}}};
        // The action goes in front of the item it applies to, unlike in readEnum, where it follows
        // the keyword.
        s.children.push_back(std::move(a));
        s.children.push_back(std::move(item));
        seq.children.push_back(std::move(s));
        return seq;  // a one-alternative group is inlined by the expansion
    }

    // An own copy, because token offsets are used to cut source text from it throughout parsing.
    std::string text_;
    std::string file_;
    std::string dir_;
    Description& out_;
    int depth_;
    std::vector<Tok> toks_;
    // Index of the next unread token. Code that looks at toks_[pos_ - 1] relies on at least one
    // token having been consumed.
    size_t pos_ = 0;
    std::vector<std::string> params_;
};

}  // namespace

// fileName is used for messages and for the recorded positions, while includes are resolved
// against baseDirectory. If reading fails, the exception leaves and the partly filled Description
// is dropped with it.
Description readDescriptionText(const std::string& text, const std::string& fileName, const std::string& baseDirectory) {
    Description d;
    Reader r(text, fileName, baseDirectory, d, 0);
    r.run();
    return d;
}

Description readDescription(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DescriptionError(path + ": cannot read the grammar description");
    std::stringstream ss;
    ss << in.rdbuf();
    // A path without a directory has an empty parent, and includes are then looked up relative to
    // the working directory.
    return readDescriptionText(ss.str(), path, std::filesystem::path(path).parent_path().string());
}

}  // namespace grammargen
