/*
 * Turns program text into steps in three stages: tokens() cuts the text into words, quoted texts
 * and punctuation, Reader groups the tokens into statements, and readProgram() files the
 * statements under the step open at that point. Names are stored in upper case and the lookups
 * raise the asked name the same way, so matching ignores case. Titles and the byline flag outlive
 * a step: they are carried along the program and copied into a step when its PROC is met.
 */
#include "tests/sweep/expect/program.h"

#include <cctype>

namespace expect {

std::string upperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string Value::upper() const { return upperCase(text); }

// The loop runs on after a match, so of a=1 a=2 the second is returned. The pointer leads into
// `named` and holds only while this Value lives and that list is unchanged.
const Value* Value::find(std::string_view name) const {
    const std::string want = upperCase(name);
    const Value* found = nullptr;
    for (const auto& [n, v] : named)
        if (n == want) found = &v;
    return found;
}

const Value* Statement::option(std::string_view name) const {
    const std::string want = upperCase(name);
    const Value* found = nullptr;
    for (const auto& [n, v] : options)
        if (n == want) found = &v;
    return found;
}

std::string Statement::word(std::string_view name) const {
    const Value* v = option(name);
    return v ? v->upper() : std::string();
}

namespace {

struct Token {
    enum Kind { Word, Quoted, Punct, End } kind = End;
    std::string text;
    int line = 0;
};

// Words, quoted texts and the punctuation a statement is made of; comments left out.
std::vector<Token> tokens(std::string_view s) {
    std::vector<Token> out;
    int line = 1;
    std::size_t i = 0;
    // True at the start of the text and after a ';' until the next token, so a star opens a
    // comment only there and is part of a word in a*b. Blanks and block comments leave it as it
    // is.
    bool statementStart = true;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\n') ++line;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const std::size_t end = s.find("*/", i + 2);
            const std::size_t stop = end == std::string_view::npos ? s.size() : end + 2;
            for (std::size_t k = i; k < stop; ++k)
                if (s[k] == '\n') ++line;
            i = stop;
            continue;
        }
        if (c == '*' && statementStart) {  // a comment statement: * ... ;
            while (i < s.size() && s[i] != ';') {
                if (s[i] == '\n') ++line;
                ++i;
            }
            ++i;
            continue;
        }
        statementStart = false;
        if (c == '\'' || c == '"') {
            Token t{Token::Quoted, {}, line};
            ++i;
            while (i < s.size()) {
                if (s[i] == c) {
                    // A doubled quote stands for one quote character: 'it''s' gives it's.
                    if (i + 1 < s.size() && s[i + 1] == c) {
                        t.text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (s[i] == '\n') ++line;
                t.text += s[i++];
            }
            out.push_back(std::move(t));
            continue;
        }
        if (c == '=' || c == '(' || c == ')' || c == '/' || c == ';' || c == ',') {
            out.push_back({Token::Punct, std::string(1, c), line});
            if (c == ';') statementStart = true;
            ++i;
            continue;
        }
        Token t{Token::Word, {}, line};
        // c is neither blank nor a delimiter here, so at least one character is taken and the
        // outer loop moves on. A slash ends a word: x/y gives three tokens.
        while (i < s.size()) {
            const char d = s[i];
            if (std::isspace(static_cast<unsigned char>(d)) || d == '=' || d == '(' || d == ')' || d == ';' || d == '\'' ||
                d == '"' || d == ',' || d == '/')
                break;
            t.text += d;
            ++i;
        }
        out.push_back(std::move(t));
    }
    // The closing End token lets Reader look one token past a Word without a bounds check, since a
    // Word is never the last token.
    out.push_back({Token::End, {}, line});
    return out;
}

class Reader {
public:
    explicit Reader(std::vector<Token> t) : t_(std::move(t)) {}

    bool atEnd() const { return t_[i_].kind == Token::End; }

    // One statement, up to its ';'.
    Statement statement() {
        Statement st;
        st.line = t_[i_].line;
        if (t_[i_].kind == Token::Word) st.keyword = upperCase(t_[i_++].text);
        // For VBAR x / GROUP=g NOGRID; the keyword is VBAR, args holds x, and options holds X,
        // GROUP=g and NOGRID. The slash only stops args from growing; options are gathered on both
        // sides of it.
        bool afterSlash = false;
        while (!atEnd() && !punct(";")) {
            if (punct("/")) {
                afterSlash = true;
                ++i_;
                continue;
            }
            if (punct(")") || punct(",") || punct("=")) {
                ++i_;
                continue;
            }
            // NAME=value
            if (t_[i_].kind == Token::Word && t_[i_ + 1].kind == Token::Punct && t_[i_ + 1].text == "=") {
                const std::string name = upperCase(t_[i_].text);
                i_ += 2;
                st.options.emplace_back(name, value());
                continue;
            }
            Value v = value();
            // A bare word is stored with an empty Value, so has() finds it while word() gives "".
            // This has to come before the push below, which moves v away.
            if (!v.list && !v.quoted && !v.text.empty()) st.options.emplace_back(v.upper(), Value{});
            if (!afterSlash) st.args.push_back(std::move(v));
        }
        if (punct(";")) ++i_;
        return st;
    }

private:
    bool punct(const char* p) const { return t_[i_].kind == Token::Punct && t_[i_].text == p; }

    Value value() {
        Value v;
        if (punct("(")) {
            ++i_;
            v.list = true;
            v.items = {};
            // Ends at ';' as well, so a list left open does not run into the next statement; that
            // ';' is left for statement() to consume.
            while (!atEnd() && !punct(")") && !punct(";")) {
                if (punct(",") || punct("/")) {
                    ++i_;
                    continue;
                }
                if (punct("=")) {  // 'a' = 'b' pairs of a list (INSET)
                    ++i_;
                    continue;
                }
                if (t_[i_].kind == Token::Word && t_[i_ + 1].kind == Token::Punct && t_[i_ + 1].text == "=") {
                    const std::string name = upperCase(t_[i_].text);
                    i_ += 2;
                    v.named.emplace_back(name, value());
                    continue;
                }
                v.items.push_back(value());
            }
            if (punct(")")) ++i_;
            return v;
        }
        if (t_[i_].kind == Token::Quoted) {
            v.quoted = true;
            v.text = t_[i_++].text;
            return v;
        }
        if (t_[i_].kind == Token::Word) {
            v.text = t_[i_++].text;
            // White space is gone by now, so name(options) and name (options) read alike. `after`
            // gets a single element, the list itself, with its entries in items and named.
            if (punct("(")) {
                Value inner = value();
                v.after = std::vector<Value>{inner};
            }
            return v;
        }
        ++i_;
        return v;
    }

    std::vector<Token> t_;
    std::size_t i_ = 0;
};

}  // namespace

std::vector<Step> readProgram(std::string_view text) {
    Reader r(tokens(text));
    std::vector<Step> steps;
    std::map<int, std::string> titles;
    bool byline = true;
    // Points into `steps`, where push_back may move the elements, so it has to be set anew after
    // each one.
    Step* open = nullptr;
    while (!r.atEnd()) {
        Statement st = r.statement();
        // A reference into st: k must not be read once st has been moved, which is why both moves
        // below come after its last use.
        const std::string& k = st.keyword;
        if (k.empty()) continue;
        if (k == "PROC") {
            Step s;
            s.line = st.line;
            s.procedure = st.args.empty() ? std::string() : st.args.front().upper();
            // The procedure name leaves args but stays in options as a bare word, so after PROC
            // QVPLOT DATA=a; has("QVPLOT") is true.
            if (!st.args.empty()) st.args.erase(st.args.begin());
            s.proc = std::move(st);
            s.titles = titles;
            s.byline = byline;
            steps.push_back(std::move(s));
            open = &steps.back();
            continue;
        }
        if (k == "RUN" || k == "QUIT") {
            open = nullptr;
            continue;
        }
        if (k.rfind("TITLE", 0) == 0 && (k.size() == 5 || std::isdigit(static_cast<unsigned char>(k[5])))) {
            const int n = k.size() == 5 ? 1 : std::atoi(k.c_str() + 5);
            std::string t;
            for (const Value& v : st.args)
                if (v.quoted) t += (t.empty() ? "" : " ") + v.text;
            // A TITLEn clears the titles after it.
            for (auto it = titles.lower_bound(n); it != titles.end();) it = titles.erase(it);
            // Without a quoted text nothing is stored: TITLE2; removes titles 2 and up and keeps
            // title 1.
            if (!t.empty()) titles[n] = t;
            // A title given inside a step counts for that step too, so the copy made at its PROC
            // is replaced.
            if (open) open->titles = titles;
            continue;
        }
        if (k == "OPTIONS") {
            for (const auto& [name, v] : st.options) {
                if (name == "NOBYLINE") byline = false;
                if (name == "BYLINE") byline = true;
            }
            continue;
        }
        if (open) open->statements.push_back(std::move(st));
    }
    return steps;
}

}  // namespace expect
