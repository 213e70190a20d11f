#include "minihost/parser/parser.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "minihost/support/text_util.h"
#include "minihost/parser/data_access.h"
#include "minihost/parser/grammar.h"
#include "minihost/parser/procedure_words.h"
#include "minihost/parser/step_text.h"
#include "minihost/parser/tokenizer.h"
#include "minihost/parser/user_statements.h"
#include "minihost/parser/wording.h"
#include "minihost/supervisor/host.h"
#include "zor/spelling.h"

namespace minihost {

namespace {
ParserDataAccess*& accessSlot() {
    static ParserDataAccess* access = nullptr;
    return access;
}
}  // namespace

void setParserDataAccess(ParserDataAccess* access) { accessSlot() = access; }
ParserDataAccess* parserDataAccess() { return accessSlot(); }

namespace parser {
namespace {

constexpr int kMaxListValues = 100000;
// Statements of one step (the PROC statement not counted). Each holds every cell of its
// grammar (some kilobytes) whatever it is given, so the bound keeps the memory of a step in
// proportion to its text: a step of more is refused at its first statement beyond the bound.
constexpr std::size_t kMaxStepStatements = 10000;
constexpr int kMaxRepairs = 100;
// Day values with calendar steps (MONTH, QTR, YEAR): about 27 million years either side of
// 1970; the bound keeps the calendar arithmetic in range.
constexpr double kMaxCalendarDays = 1e10;

std::string fmtNumber(double v) {
    std::ostringstream o;
    o.precision(15);
    o << v;
    return o.str();
}

// Removes the quotes of a quoted string (and a suffix letter); doubled quotes become one.
std::string unquote(const std::string& text) {
    if (text.empty() || (text[0] != '\'' && text[0] != '"')) return text;
    char q = text[0];
    size_t close = text.rfind(q);
    if (close == 0) close = text.size();
    std::string out;
    for (size_t i = 1; i < close; ++i) {
        out += text[i];
        if (text[i] == q && i + 1 < close && text[i + 1] == q) ++i;
    }
    return out;
}

using zor::spelling::closestWord;

// A variable of the data set spelled close to `name`, as the data set spells it.
std::string closeSpelling(ParserDataAccess& access, zor::DataSet* ds, const std::string& name) {
    std::vector<std::string> names;
    const int count = access.variableCount(ds);
    for (int v = 1; v <= count; ++v) names.push_back(access.variableName(ds, v));
    return support::closestWord(name, names);
}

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

Store& store() {
    static Store s;
    return s;
}

std::function<void(const std::deque<UserStatement>&)>& stepReadObserver() {
    static std::function<void(const std::deque<UserStatement>&)> observer;
    return observer;
}

class Parser;
Parser*& activeParser() {
    static Parser* parser = nullptr;
    return parser;
}

class Parser {
    struct NumItem {
        double start = 0, end = 0, step = 1;
        bool hasEnd = false;
        int stepKind = 0;  // 0 none, 1 number, 2 ALT, 3 name
        std::string interval;
    };

public:
    Parser(const Grammar& g, zor::ParseControl* pc, int trace) : g_(g), pc_(pc), trace_(trace) {}

    int run() {
        const std::string& text = stepText();
        tok_.reset(&text, static_cast<int16_t>(g_.T));
        procName_ = support::upperCase(stepProcedureName());
        stack_.push_back(g_.T + 1);  // the goal
        {
            // Cleared however reading ends: a host failure thrown while a statement is read
            // must not leave a parser that no longer exists in place for later messages.
            struct Active {
                explicit Active(Parser* p) { activeParser() = p; }
                ~Active() { activeParser() = nullptr; }
            } active(this);
            while (!stack_.empty() && !stopped_) step();
        }
        // Translation starts at the PROC statement; the modules point this at each statement
        // they translate, so that its messages carry the statement's position.
        pc_->currentStatement = pc_->firstStatement;
        return pc_->parseError != 0 ? 1 : 0;
    }

    // Where a message logged now points: the token a check names, else the token being read.
    SourcePosition messagePosition() const {
        const size_t at = messageAt_ != std::string::npos ? messageAt_ : la_ ? la_->begin : pos_;
        return programPosition(tok_, at);
    }

private:
    // ---------------------------------------------------------------- tokens
    const Token& lookahead() {
        while (!la_) {
            Token t = tok_.read(pos_, mode_, signAllowed_);
            if (t.cls == 0 && t.recoverAs != 0) {
                // A constant of a form not read (a date written 2024-03-01): reported, then read
                // as a missing one, so that the statement goes on without a second message.
                syntaxError(t, t.error);
                t.cls = t.recoverAs;
            } else if (t.cls == 0) {
                syntaxError(t, t.error + "; the step is not run");
                pos_ = t.end;
                continue;
            }
            la_ = std::move(t);
        }
        return *la_;
    }

    // First grammar symbol (not an action) at stack depth index from the top, or 0.
    int grammarSymbol(size_t fromTop = 0) const {
        for (size_t k = fromTop; k < stack_.size(); ++k) {
            int s = stack_[stack_.size() - 1 - k];
            if (s > 0) return s;
        }
        return 0;
    }

    // The terminal a token is where `symbol` is expected: keywords only where accepted, and a
    // number written w.d as a format only where FMT is accepted and no number is.
    int terminalFor(const Token& t, int symbol) const {
        if (t.word) {
            auto it = g_.keywords.find(t.upper);
            if (it != g_.keywords.end())
                for (int k : it->second)
                    if (g_.accepts(symbol, k)) return k;
            return zor::term::NAMEX;
        }
        if (t.formatShaped && g_.accepts(symbol, zor::term::FMT) && !g_.accepts(symbol, zor::term::INT) &&
            !g_.accepts(symbol, zor::term::NBR))
            return zor::term::FMT;
        return t.cls;
    }

    void consume() {
        Token t = *la_;
        la_.reset();
        pos_ = t.end;
        // A "-" after a name, number or ")" is punctuation; after a keyword it may sign a number.
        signAllowed_ = t.word && lastTerminal_ >= zor::term::FIRST_KEYWORD ? Sign::Allowed : signAfter(t);
        mode_.dataSetName = false;
        if (statementStart_) {
            statementKeyword_ = t.word ? t.upper : support::upperCase(t.text);
            statementLine_ = lineOf(t.begin);
            statementColumn_ = tok_.lineCol(t.begin).second;
        }
        noteUserToken(t, statementStart_);
        statementStart_ = t.cls == zor::term::ENDJB;
        consumed_.push_back(t);
        if (trace_ & 2) {
            const SourcePosition at = programPosition(tok_, t.begin);
            traceLine("token " + g_.name(lastTerminal_) + " '" + t.text + "' line " + std::to_string(at.line) +
                      " column " + std::to_string(at.column));
        }
    }

    int lineOf(size_t pos) const { return programPosition(tok_, pos).line; }

    // The statement being read as the user wrote it (made when its first token is read, or
    // when it opens before any: the PROC statement).
    UserStatement& userNow() {
        Store& st = store();
        if (userSerial_ >= st.users.size()) {
            st.users.resize(userSerial_ + 1);
            UserStatement& u = st.users.back();
            u.keyword = statementName();
            // The PROC statement: where the step's messages point (left to the log).
            if (!statementKeyword_.empty()) u.at = SourcePosition{statementLine_, statementColumn_};
            userDepth_ = 0;
            userOptionOpen_ = false;
        }
        return st.users[userSerial_];
    }

    // Records a token of the statement as the user wrote it: a keyword outside parentheses
    // that is not a value (not after "=") starts an option; what follows, up to the next one,
    // is its value.
    void noteUserToken(const Token& t, bool first) {
        if (first && !store().users.empty()) ++userSerial_;
        const bool afterEquals = !consumed_.empty() && consumed_.back().cls == zor::term::EQUALS;
        UserStatement& u = userNow();
        if (first || t.cls == zor::term::ENDJB) return;
        if (t.cls == zor::term::LPAREN) ++userDepth_;
        if (t.cls == zor::term::RPAREN && userDepth_ > 0) --userDepth_;
        const bool keyword = t.word && lastTerminal_ >= zor::term::FIRST_KEYWORD && lastTerminal_ < g_.T;
        if (keyword && userDepth_ == 0 && !afterEquals) {
            UserOption option;
            option.name = t.upper;
            option.at = SourcePosition{lineOf(t.begin), tok_.lineCol(t.begin).second};
            u.options.push_back(std::move(option));
            userOptionOpen_ = true;
            userInnerDepth_ = 0;
            return;
        }
        if (!userOptionOpen_ || u.options.empty()) {
            if (t.word && !keyword && userDepth_ == 0) u.names.push_back(t.text);
            return;
        }
        UserOption& option = u.options.back();
        if (t.cls == zor::term::SLASH && userDepth_ == 0) {
            userOptionOpen_ = false;
            return;
        }
        if (t.cls == zor::term::EQUALS) {
            if (userDepth_ == 0) option.assigned = true;
            // The word before an "=" inside the parentheses is an option word: the values
            // after it are its own, until its parentheses close.
            if (userDepth_ > 0 && userLastWordDepth_ == userDepth_) {
                userInnerAt_ = userLastWordAt_;
                userInnerDepth_ = userDepth_;
            }
            return;
        }
        const SourcePosition at{lineOf(t.begin), tok_.lineCol(t.begin).second};
        if (t.word && !keyword && userDepth_ == 0) u.names.push_back(t.text);
        if (keyword && userDepth_ > 0 && !afterEquals) option.inner.push_back(t.upper);
        userLastWordAt_ = at;
        userLastWordDepth_ = t.word ? userDepth_ : -1;
        if (userDepth_ < userInnerDepth_) userInnerDepth_ = 0;
        const SourcePosition givenBy = userDepth_ > 0 && userInnerDepth_ > 0 ? userInnerAt_ : option.at;
        const size_t before = option.values.size();
        if (t.word) option.values.push_back(t.upper);
        else if (t.cls == zor::term::QS || t.cls == zor::term::VLITERAL) option.values.push_back(support::upperCase(unquote(t.text)));
        else if (t.cls != zor::term::LPAREN && t.cls != zor::term::RPAREN) option.values.push_back(support::upperCase(t.text));
        if (option.values.size() > before) option.valueOptionAt.push_back(givenBy);
    }

    void traceLine(const std::string& s) { logMessage(msg::m990_20, {s}); }

    // Logs a message that points at the token beginning at pos.
    void logAt(size_t pos, msg::Id id, const std::vector<Insert>& inserts) {
        messageAt_ = pos;
        logMessage(id, inserts);
        messageAt_ = std::string::npos;
    }

    // ---------------------------------------------------------------- driver
    void step() {
        int top = stack_.back();
        if (top < 0) {
            stack_.pop_back();
            runAction(-top - 1);
            return;
        }
        const Token& la = lookahead();
        int t = terminalFor(la, top);
        lastTerminal_ = t;
        if (!g_.isNonterminal(top)) {
            if (t == top) {
                stack_.pop_back();
                if (t == g_.T) {  // end of the step
                    la_.reset();
                    return;
                }
                consume();
            } else {
                repair();
            }
            return;
        }
        int i = top - g_.T - 1;
        int p = g_.lookup(i, t);
        if (p < 0) {
            repair();
            return;
        }
        stack_.pop_back();
        const auto& tb = g_.d->tables;
        int off = tb.prdndx[p];
        int n = tb.prdlst[off];
        for (int k = 1; k <= n; ++k) stack_.push_back(tb.prdlst[off + k]);
        if (trace_ & 2) {
            std::string s = "production " + std::to_string(p) + ": " + g_.name(top) + " ->";
            for (int k = n; k >= 1; --k) s += " " + g_.name(tb.prdlst[off + k]);
            traceLine(s + " on " + g_.name(t));
        }
    }

    // ---------------------------------------------------------------- errors and repair
    void syntaxError(const Token& at, const std::string& repairText) {
        pc_->parseError = 1;
        if (++repairs_ > kMaxRepairs) stopped_ = true;
        // The repair of a mistake already reported (up to the end of what it named) is silent.
        if (quietUntil_ != std::string::npos && at.begin < quietUntil_ && !stopped_) return;
        const SourcePosition where = programPosition(tok_, at.begin);
        logAt(at.begin, msg::m990_2,
              {static_cast<int32_t>(where.line), static_cast<int32_t>(characterColumn(where.line, where.column)),
               words_.shownText(at), repairText});
    }

    // The statement the parser is in, as the user knows it.
    std::string statementName() const {
        return statementKeyword_.empty() ? "PROC " + procName_ : statementKeyword_;
    }

    // A word where the grammar takes only keywords: an unknown statement, option or option
    // value. Reports it as such (one message) and repairs: an unknown statement is skipped,
    // an unknown option is dropped with its "=" and value, an unknown value is dropped with
    // whatever the repair after it takes. Returns false when the mistake is not of these kinds.
    bool unknownWord(const Token& la, int X) {
        if (!la.word || X <= 0 || !g_.isNonterminal(X) || g_.accepts(X, zor::term::NAMEX)) return false;
        if (terminalFor(la, X) != zor::term::NAMEX) return false;
        const std::vector<std::string> valid = words_.acceptedKeywords(X);
        if (valid.empty()) return false;
        const bool afterEquals = !consumed_.empty() && consumed_.back().cls == zor::term::EQUALS;
        // An option of another statement or procedure is named as such and dropped.
        if (!statementStart_ && !afterEquals) {
            if (const std::string hint = words_.foreignOptionHint(la.upper, statementWord(), grammarSymbol()); !hint.empty()) {
                logAt(la.begin, msg::m990_63, {la.upper, statementName(), hint});
                pc_->parseError = 1;
                dropOption(la);
                return true;
            }
        }
        // A keyword of the grammar out of place (a statement after a missing ";", an option
        // before its "/" or of another statement) is left to the repair.
        if (g_.keywords.count(la.upper) && !statementStart_ && !afterEquals) return false;
        if (statementStart_) {
            logAt(la.begin, msg::m990_62, {la.upper, procName_, words_.statementHint(la.upper, valid)});
            quietUntil_ = la.end;
            pc_->parseError = 1;
            skipStatement(la, false);
            return true;
        }
        if (afterEquals) {
            const std::string option = optionName();
            logAt(la.begin, msg::m990_64, {la.upper, option, statementName(), words_.validHint(la.upper, valid)});
            quietUntil_ = la.end;
            pc_->parseError = 1;
            return false;  // the repair goes on, silently for this token
        }
        // Inside an option's parentheses the word is an item of that list (COLR of
        // MARKERATTRS=(COLR=RED)): named as one, with the items the list takes.
        const std::string list = enclosingListOption();
        if (!list.empty())
            logAt(la.begin, msg::m990_184, {la.upper, list, statementName(), words_.validHint(la.upper, valid)});
        else
            logAt(la.begin, msg::m990_63, {la.upper, statementName(), words_.validHint(la.upper, valid)});
        pc_->parseError = 1;
        const bool firstOfList = !list.empty() && !consumed_.empty() && consumed_.back().cls == zor::term::LPAREN;
        dropOption(la);
        // The list's only item dropped leaves it empty: what its repair says of the ")" is the
        // same mistake, already named.
        if (firstOfList)
            if (const Token next = tok_.read(pos_, mode_, Sign::Blocked); next.cls == zor::term::RPAREN)
                quietUntil_ = next.end;
        return true;
    }

    // The option whose parentheses the parser is in ("MARKERATTRS=" in MARKERATTRS=(SIZE=9 ...);
    // "" outside any).
    std::string enclosingListOption() const {
        int depth = 0;
        for (size_t k = consumed_.size(); k-- > 0;) {
            const Token& t = consumed_[k];
            if (t.cls == zor::term::ENDJB) break;
            if (t.cls == zor::term::RPAREN) ++depth;
            if (t.cls != zor::term::LPAREN) continue;
            if (depth > 0) {
                --depth;
                continue;
            }
            if (k >= 2 && consumed_[k - 1].cls == zor::term::EQUALS && consumed_[k - 2].word)
                return support::upperCase(consumed_[k - 2].text) + "=";
            return {};
        }
        return {};
    }

    // RUN (or QUIT) where a statement goes on: the ";" before it is missing. The runner ends a
    // step at a RUN statement, so a RUN the parser reads is one the statement before it ran
    // into. Reported as such; the rest of the step is not read.
    bool runWithoutSemicolon(const Token& la) {
        if (!la.word || (la.upper != "RUN" && la.upper != "QUIT")) return false;
        size_t end = la.end;
        Token next = tok_.read(end, mode_, Sign::Blocked);
        while (next.cls == 0) next = tok_.read(end = next.end, mode_, Sign::Blocked);
        if (next.cls != zor::term::ENDJB && next.cls != g_.T) return false;
        syntaxError(la, "expected ';' before " + la.upper);
        stopped_ = true;
        return true;
    }

    // What the user may write where `symbol` is expected after "=", in words ("" when it is not
    // one value of a plain kind).
    std::string expectedValue(int symbol) const {
        std::string range;  // the range the grammar checked the value against, just now
        if (!g_.isNonterminal(symbol) && lastCheck_.first == (la_ ? la_->begin : pos_) && !lastCheck_.second.args.empty())
            range = Wording::rangeWords(lastCheck_.second);
        return words_.expectedValue(symbol, range);
    }

    // A value of the wrong kind after "=": a number or a quoted text where a variable goes, a
    // word where a number goes, a bare word where a quoted text goes. One message says what
    // the option takes; the rest of the statement is not read (what follows would only be
    // misread after it).
    bool wrongValue(const Token& la, int X) {
        const bool afterEquals = !consumed_.empty() && consumed_.back().cls == zor::term::EQUALS;
        if (!afterEquals || X <= 0 || la.cls == g_.T || la.cls == zor::term::ENDJB) return false;
        const std::string wanted = expectedValue(X);
        if (wanted.empty()) return false;
        const std::string option = optionName();
        std::string given, hint;
        if (la.cls == zor::term::QS) {
            given = "the quoted text " + la.text;
            if (wanted == "a variable name") hint = " Write the name without quotes: " + option + unquote(la.text) + ".";
        } else if (la.word) {
            given = la.upper;
            if (wanted == "a quoted text") hint = " Write it in quotes: " + option + "'" + la.text + "'.";
        } else if (numeric(la.cls)) {
            given = "the number " + la.text;
        } else {
            // As written, up to the next blank: "x.txt" reads as more than one token.
            const std::string& text = stepText();
            size_t end = la.begin;
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != ';' &&
                   text[end] != ')' && text[end] != '/')
                ++end;
            const std::string written = text.substr(la.begin, end - la.begin);
            given = written;
            if (wanted == "a quoted text") hint = " Write it in quotes: " + option + "'" + written + "'.";
        }
        logAt(la.begin, msg::m990_104, {option, wanted, given, hint});
        pc_->parseError = 1;
        quietUntil_ = la.end;
        skipStatement(la, false);
        return true;
    }

    // Drops an option word, and "= value" after it (a value in parentheses whole); what it
    // drops was reported, so the repair after it is silent.
    void dropOption(const Token& la) {
        size_t end = la.end;
        Token next = tok_.read(end, mode_, Sign::Blocked);
        if (next.cls == zor::term::EQUALS) {
            end = next.end;
            Token value = tok_.read(end, mode_, Sign::Allowed);
            if (value.cls == zor::term::LPAREN) {
                int depth = 0;
                for (Token t = value; t.cls != g_.T; t = tok_.read(end, mode_, Sign::Allowed)) {
                    end = t.end;
                    if (t.cls == zor::term::LPAREN) ++depth;
                    if (t.cls == zor::term::RPAREN && --depth == 0) break;
                    if (t.cls == zor::term::ENDJB) break;
                }
            } else if (value.cls != 0 && value.cls != g_.T && value.cls != zor::term::ENDJB &&
                       value.cls != zor::term::SLASH) {
                end = value.end;
            }
        }
        quietUntil_ = end;
        pos_ = end;
        signAllowed_ = Sign::Blocked;
        la_.reset();
    }

    // The statement keyword the parser is in, as the word table names it.
    std::string statementWord() const { return statementKeyword_.empty() ? "PROC" : statementKeyword_; }

    // An option of the statement written before the "/" that its options follow.
    bool optionBeforeSlash(const Token& la, int X) {
        if (!la.word || !g_.accepts(X, zor::term::SLASH) || !knowsProcedure(procName_)) return false;
        if (!hasOption(procName_, statementWord(), la.upper) || hasOption(procName_, la.upper, "")) return false;
        syntaxError(la, "expected '/' before " + la.upper + ": the options of " + statementWord() + " follow a '/'");
        quietUntil_ = la.end;
        skipStatement(la, false);
        return true;
    }

    void repair() {
        const Token la = lookahead();
        if (la.begin == lastRepairAt_) {
            if (++repairsHere_ > 4) {  // no progress: fall back on skipping the statement
                skipStatement(la);
                return;
            }
        } else {
            lastRepairAt_ = la.begin;
            repairsHere_ = 0;
        }
        const int X = grammarSymbol();
        if (la.begin >= quietUntil_ || quietUntil_ == std::string::npos) {
            if (runWithoutSemicolon(la) || optionBeforeSlash(la, X)) return;
            if (unknownWord(la, X) || wrongValue(la, X)) return;
        }
        const int inf = g_.d->costInfinity;
        // Deletion of 1..3 tokens: the next token must then be acceptable at X.
        std::vector<Token> ahead{la};
        {
            Sign sign = signAllowed_;
            for (int k = 0; k < 3 && ahead.back().cls != g_.T; ++k) {
                Token next = ahead.back();
                sign = signAfter(next);
                Token t;
                size_t p = next.end;
                for (;;) {
                    t = tok_.read(p, mode_, sign);
                    if (t.cls != 0) break;
                    p = t.end;
                }
                ahead.push_back(t);
            }
        }
        int bestCost = inf, bestDelete = 0, bestPop = 0;
        int cost = 0;
        for (size_t k = 1; k < ahead.size(); ++k) {
            const Token& gone = ahead[k - 1];
            if (gone.cls == g_.T) break;
            int term = terminalFor(gone, X);
            cost += term >= 1 && term <= g_.T ? g_.d->tables.delcost[term - 1] : 10;
            if (g_.accepts(X, terminalFor(ahead[k], X)) && cost < bestCost) {
                bestCost = cost;
                bestDelete = static_cast<int>(k);
            }
        }
        // Insertion: pop up to three grammar symbols (actions on the way are dropped).
        cost = 0;
        size_t depth = 0;
        int popped = 0;
        for (int j = 1; j <= 3; ++j) {
            while (depth < stack_.size() && stack_[stack_.size() - 1 - depth] < 0) ++depth;
            if (depth >= stack_.size()) break;
            int sym = stack_[stack_.size() - 1 - depth];
            cost += g_.d->tables.inscost[sym - 1];
            ++depth;
            ++popped;
            int below = grammarSymbol(depth);
            if (below && g_.accepts(below, terminalFor(la, below)) && cost < bestCost) {
                bestCost = cost;
                bestDelete = 0;
                bestPop = popped;
            }
        }
        if (bestCost >= inf || (bestDelete == 0 && bestPop == 0)) {
            skipStatement(la);
            return;
        }
        if (bestDelete > 0) {
            std::string what;
            for (int k = 0; k < bestDelete; ++k) what += (k ? " " : "") + ahead[static_cast<size_t>(k)].text;
            syntaxError(la, "'" + what + "' is not expected here; the step is not run");
            pos_ = ahead[static_cast<size_t>(bestDelete - 1)].end;
            signAllowed_ = signAfter(ahead[static_cast<size_t>(bestDelete - 1)]);
            la_.reset();
            return;
        }
        std::vector<std::string> inserted;
        for (int j = 0; j < bestPop; ++j) {
            while (!stack_.empty() && stack_.back() < 0) stack_.pop_back();
            int sym = stack_.back();
            stack_.pop_back();
            for (int code : insertedTerminals(sym)) inserted.push_back(words_.terminalWords(code));
            // An inserted statement end makes the next token a statement's keyword.
            if (int last = lastInsertedTerminal(sym); last != 0) statementStart_ = last == zor::term::ENDJB;
        }
        const std::string before = la.cls == g_.T ? "the end of the step" : la.word ? la.upper : "'" + la.text + "'";
        if (inserted.empty()) {
            syntaxError(la, before + " is not expected here");
        } else {
            std::string what;
            for (const std::string& w : inserted) what += (what.empty() ? "" : " ") + w;
            syntaxError(la, "expected " + what + " before " + before);
        }
    }

    // The last terminal that inserting symbol `sym` puts in, 0 when it puts in nothing.
    int lastInsertedTerminal(int sym) const {
        if (!g_.isNonterminal(sym)) return sym;
        const auto& tb = g_.d->tables;
        int off = tb.insndx[sym - g_.T - 1];
        int n = tb.instbl[off];
        return n == 0 ? 0 : tb.instbl[off + n];
    }

    // The terminals that inserting symbol `sym` puts in, in order.
    std::vector<int> insertedTerminals(int sym) const {
        if (!g_.isNonterminal(sym)) return {sym};
        const auto& tb = g_.d->tables;
        int off = tb.insndx[sym - g_.T - 1];
        int n = tb.instbl[off];
        std::vector<int> codes;
        for (int k = 1; k <= n; ++k) codes.push_back(tb.instbl[off + k]);
        return codes;
    }

    // Skips to the next ";" and pops to the nearest nonterminal that accepts the token after it.
    // report: the skip is the mistake's message (false when it was reported already).
    void skipStatement(const Token& at, bool report = true) {
        Token t = at;
        la_.reset();
        for (;;) {
            if (t.cls == g_.T) break;
            pos_ = t.end;
            signAllowed_ = signAfter(t);
            if (t.cls == zor::term::ENDJB) break;
            do {
                t = tok_.read(pos_, mode_, signAllowed_);
                if (t.cls == 0) pos_ = t.end;
            } while (t.cls == 0);
        }
        statementStart_ = true;
        mode_ = LexMode{};
        const Token& next = lookahead();
        while (!stack_.empty()) {
            int s = stack_.back();
            if (g_.isNonterminal(s) && g_.accepts(s, terminalFor(next, s))) break;
            stack_.pop_back();
        }
        if (stack_.empty()) {
            stopped_ = true;
            syntaxError(at, words_.shownText(at) + " is not expected here; the rest of the step is not read");
            return;
        }
        if (report)
            syntaxError(at, (at.word ? at.upper : "'" + words_.shownText(at) + "'") +
                                " is not expected here; the rest of the statement is skipped");
    }

    // The token the action acts on, and its terminal where the grammar goes on.
    const Token& actionToken(int& terminal) {
        const Token& t = lookahead();
        terminal = terminalFor(t, grammarSymbol());
        return t;
    }

    zor::StatementNode* current() const { return pc_->currentStatement; }

    zor::OptionCell* cell(int c) {
        zor::StatementNode* node = byActive_ && procNode_ ? procNode_ : current();
        if (!node) return nullptr;
        if (!zor::hasCell(node, c)) {
            if (!grammarFaultReported_) logMessage(msg::m990_17);
            grammarFaultReported_ = true;
            pc_->parseError = 1;
            return nullptr;
        }
        return node->cells + c;
    }

    char* keepText(const std::string& s) {
        store().texts.push_back(s);
        return store().texts.back().data();
    }

    std::string tokenValueText(const Token& t, int terminal) const {
        if (t.cls == zor::term::QS || t.cls == zor::term::VLITERAL) return unquote(t.text);
        if (t.word && terminal != zor::term::NAMEX) return t.upper;
        return t.text;
    }

    void runAction(int a) {
        ActionRec r = g_.action(a);
        if (trace_ & 1) {
            std::string s = "action " + std::to_string(a) + " kind " + std::to_string(r.kind);
            if (!r.args.empty()) {
                s += " (";
                for (size_t k = 0; k < r.args.size(); ++k) s += (k ? "," : "") + std::to_string(r.args[k]);
                s += ")";
            }
            traceLine(s);
        }
        switch (r.kind) {
            case 1: pendingProc_ = true; break;
            case 2:
                byActive_ = true;
                byItems_.clear();
                byNotSorted_ = false;
                byDescending_ = false;
                if (procNode_) zor::setFlag(procNode_->flags, 7);
                break;
            case 3: openStatement(r.arg(0)); break;
            case 4: endStatement(); break;
            case 5:
                if (current()) zor::setFlag(current()->flags, r.arg(0));
                break;
            case 6: storeValue(r.arg(0), r.arg(1)); break;
            case 7: appendValue(r.arg(0), r.arg(1)); break;
            case 8: startList(r.arg(0), r.arg(1)); break;
            case 9: itemStart_ = consumed_.size(); break;
            case 10: variableItem(r.arg(0)); break;
            case 15: dataSetStart_ = consumed_.size(); pendingOptions_ = DataSetOptions{}; break;
            case 17: recordDataSet(r); break;
            case 18: defaultDataSet(r); break;
            case 19: numberItem(r.arg(0), r.arg(1)); break;
            case 20: rangeCheck(r); break;
            case 24: appendNumber(r.arg(0), r.arg(1)); break;
            case 29: byAction(r.arg(0)); break;
            case 30: modeSwitch(r.arg(0)); break;
            case 33:
                if (auto* c = cell(r.arg(0))) {
                    c->kind = zor::OPTION_NUMBER;
                    c->value.number = r.arg(1);
                    c->data = nullptr;
                }
                break;
            case 36:
                if (r.arg(0) == 2) readDataSetOptions();
                break;
            case 41: case 42: case 43: callback(r); break;
            default: break;  // kinds without effect here
        }
    }

    void openStatement(int n) {
        if (n < 0) n = 0;
        Store& st = store();
        if (!pendingProc_ && st.nodes.size() > kMaxStepStatements) {
            logMessage(msg::m990_116, {static_cast<int32_t>(kMaxStepStatements)});
            pc_->parseError = 1;
            stopped_ = true;  // the rest of the step is not read
        }
        st.nodes.emplace_back();
        zor::StatementNode* node = &st.nodes.back();
        std::memset(static_cast<void*>(node), 0, sizeof *node);
        st.cellArrays.emplace_back(static_cast<size_t>(n) + 1);
        std::memset(static_cast<void*>(st.cellArrays.back().data()), 0, sizeof(zor::OptionCell) * (static_cast<size_t>(n) + 1));
        node->cells = st.cellArrays.back().data();
        node->cellCount = n + 1;
        std::string kw = pendingProc_ ? procName_ : statementKeyword_;
        std::memset(node->keyword, ' ', sizeof node->keyword);
        std::memcpy(node->keyword, kw.data(), std::min(kw.size(), sizeof node->keyword));
        node->sourceLine = pendingProc_ ? stepFirstLine() : statementLine_;
        st.userOf[node] = &userNow();
        if (pendingProc_) procNode_ = node;
        else st.positions[node] = SourcePosition{statementLine_, statementColumn_};
        pendingProc_ = false;
        if (!pc_->firstStatement) pc_->firstStatement = node;
        if (lastNode_) lastNode_->next = node;
        lastNode_ = node;
        pc_->currentStatement = node;
        byActive_ = false;
    }

    void endStatement() {
        if (byActive_) byAction(0);
        byActive_ = false;
        if ((trace_ & 2) && current()) traceLine(describe(current()));
    }

    std::string describe(const zor::StatementNode* node) const {
        std::string kw(node->keyword, sizeof node->keyword);
        while (!kw.empty() && kw.back() == ' ') kw.pop_back();
        std::string s = "statement " + kw + ":";
        std::string flags;
        for (int f = 0; f < 256; ++f)
            if (zor::testFlag(node->flags, f)) flags += " " + std::to_string(f);
        if (!flags.empty()) s += " flags" + flags + ";";
        for (int c = 0; c < node->cellCount; ++c) {
            const zor::OptionCell& cl = node->cells[c];
            if (cl.kind == zor::OPTION_NOT_GIVEN) continue;
            s += " cell " + std::to_string(c) + " kind " + std::to_string(cl.kind) + " ";
            auto vl = store().variableLists.find(&cl);
            auto nl = store().numberLists.find(&cl);
            if (cl.kind == zor::OPTION_NUMBER && nl != store().numberLists.end() && cl.data == nl->second.data()) {
                s += "numbers";
                for (double v : nl->second) s += " " + fmtNumber(v);
            } else if (cl.kind == zor::OPTION_NUMBER) {
                s += "number " + fmtNumber(cl.value.number);
            } else if (cl.kind == zor::OPTION_NAMES && vl != store().variableLists.end() && cl.data == vl->second.data()) {
                s += "variables";
                for (int32_t v : vl->second) s += " " + std::to_string(v);
            } else if (cl.kind == zor::OPTION_DATASET) {
                s += "data set";
            } else if ((cl.hostByte & zor::kCellHostTextList) && store().textListAddresses.count(cl.data)) {
                s += "texts";
                for (const auto& x : static_cast<const TextList*>(cl.data)->items) s += " '" + x + "'";
            } else if (cl.data) {
                s += "text '" + std::string(static_cast<const char*>(cl.data), static_cast<size_t>(cl.value.count)) + "'";
            } else {
                s += "value " + std::to_string(cl.value.word);
            }
            s += ";";
        }
        return s;
    }

    static bool numeric(int cls) {
        return cls == zor::term::INT || cls == zor::term::NBR || cls == zor::term::DATE || cls == zor::term::TIME ||
               cls == zor::term::DATETIME || cls == zor::term::MISSING;
    }

    void storeText(zor::OptionCell* c, uint8_t kind, const std::string& text) {
        c->kind = kind;
        c->hostByte = 0;
        c->value.word = static_cast<int64_t>(text.size());
        c->data = keepText(text);
    }

    void storeValue(int cellNo, int type) {
        int terminal = 0;
        const Token& t = actionToken(terminal);
        zor::OptionCell* c = cell(cellNo);
        if (!c) return;
        if (type == 1) {
            if (!integerFits(t)) return;
            c->kind = zor::OPTION_NUMBER;
            c->hostByte = 0;
            c->value.number = numeric(t.cls) && !t.word ? t.number : missingValue();
            c->data = nullptr;
        } else {
            storeText(c, type == 3 ? zor::OPTION_NAMES : zor::OPTION_TEXT, tokenValueText(t, terminal));
            store().textOptions.emplace_back(tokenValueText(t, terminal), optionPosition());
        }
    }

    // Where the option being read is written: the word before the statement's last "=", else
    // the token being read.
    SourcePosition optionPosition() const {
        size_t at = la_ ? la_->begin : pos_;
        for (size_t k = consumed_.size(); k-- > 0;) {
            if (consumed_[k].cls == zor::term::ENDJB) break;
            if (consumed_[k].cls == zor::term::EQUALS && k > 0) {
                at = consumed_[k - 1].begin;
                break;
            }
        }
        return programPosition(tok_, at);
    }

    void appendValue(int cellNo, int type) {
        int terminal = 0;
        const Token& t = actionToken(terminal);
        zor::OptionCell* c = cell(cellNo);
        if (!c) return;
        if (type == 1) {
            if (!integerFits(t)) return;
            auto& list = store().numberLists[c];
            if (c->kind != zor::OPTION_NUMBER || c->data != list.data()) list.clear();
            list.push_back(numeric(t.cls) ? t.number : missingValue());
            c->kind = zor::OPTION_NUMBER;
            c->value.word = static_cast<int64_t>(list.size());
            c->data = list.data();
            return;
        }
        TextList* tl = nullptr;
        if (c->kind == zor::OPTION_TEXT && (c->hostByte & zor::kCellHostTextList) && store().textListAddresses.count(c->data))
            tl = static_cast<TextList*>(c->data);
        if (!tl) {
            store().textLists.emplace_back();
            tl = &store().textLists.back();
            store().textListAddresses.insert(tl);
        }
        tl->items.push_back(tokenValueText(t, terminal));
        c->kind = zor::OPTION_TEXT;
        c->hostByte = zor::kCellHostTextList;
        c->value.word = static_cast<int64_t>(tl->items.size());
        c->data = tl;
    }

    // ---- integers
    // An INT token the grammar takes where no NBR is accepted is an integer option, which the
    // modules read as an int32: it must lie in that range. Out of range: 990/40 naming the
    // option (once per token, also when a range check of the grammar has refused it), parse
    // error, nothing stored.
    bool integerFits(const Token& t) {
        if (!finiteNumber(t)) return false;
        if (t.cls != zor::term::INT || t.word) return true;
        const int symbol = grammarSymbol();
        if (!g_.accepts(symbol, zor::term::INT) || g_.accepts(symbol, zor::term::NBR)) return true;
        constexpr double lowest = std::numeric_limits<int32_t>::min(), highest = std::numeric_limits<int32_t>::max();
        if (t.number >= lowest && t.number <= highest) return true;
        if (t.begin != rangeErrorAt_) {
            // The grammar's own bounds, where it checked this value, within those of an int32.
            const bool checked = checkedAt_ == t.begin;
            const double low = checked ? std::max(lowest, checkedMin_) : lowest;
            const double high = checked && checkedMax_ ? std::min(highest, *checkedMax_) : highest;
            logAt(t.begin, msg::m990_40, {t.text, optionName(), fmtNumber(low), fmtNumber(high)});
            rangeErrorAt_ = t.begin;
        }
        pc_->parseError = 1;
        return false;
    }

    // A number written beyond the range of a double reads as infinite: it is out of range
    // wherever it stands (990/40 with the number as written, the option and its range: the
    // grammar's where it checks the value, else that of a double; once per token, also when a
    // range check of the grammar has refused it), parse error, nothing stored.
    bool finiteNumber(const Token& t) {
        if ((t.cls != zor::term::INT && t.cls != zor::term::NBR) || t.word || std::isfinite(t.number)) return true;
        if (t.begin != rangeErrorAt_) {
            constexpr double largest = std::numeric_limits<double>::max();
            const bool checked = checkedAt_ == t.begin;
            if (checked && !checkedMax_)
                logAt(t.begin, msg::m990_65, {t.text, optionName(), fmtNumber(checkedMin_)});
            else
                logAt(t.begin, msg::m990_40,
                      {t.text, optionName(), fmtNumber(checked ? checkedMin_ : -largest),
                       fmtNumber(checked ? *checkedMax_ : largest)});
            rangeErrorAt_ = t.begin;
        }
        pc_->parseError = 1;
        return false;
    }

    // The option the value being read belongs to: the word before the statement's last "="
    // (with the "="), else the statement's keyword.
    std::string optionName() const {
        for (size_t k = consumed_.size(); k-- > 0;) {
            const Token& t = consumed_[k];
            if (t.cls == zor::term::ENDJB) break;
            if (t.cls == zor::term::EQUALS && k > 0) return support::upperCase(consumed_[k - 1].text) + "=";
        }
        return statementKeyword_;
    }

    void startList(int cellNo, int type) {
        zor::OptionCell* c = cell(cellNo);
        listCell_ = c;
        if (!c) return;
        c->hostByte = 0;
        c->value.word = 0;
        if (type == 4) {
            store().numberLists[c].clear();
            c->kind = zor::OPTION_NUMBER;
            c->data = store().numberLists[c].data();
        } else {
            store().variableLists[c].clear();
            c->kind = zor::OPTION_NAMES;
            c->data = store().variableLists[c].data();
        }
    }

    void addToNumberList(zor::OptionCell* c, const std::vector<double>& values) {
        auto& list = store().numberLists[c];
        if (c->kind != zor::OPTION_NUMBER || (c->data != list.data() && !list.empty())) list.clear();
        for (double v : values) {
            if (static_cast<int>(list.size()) >= kMaxListValues) {
                logMessage(msg::m990_7);
                pc_->parseError = 1;
                break;
            }
            list.push_back(v);
        }
        c->kind = zor::OPTION_NUMBER;
        c->value.word = static_cast<int64_t>(list.size());
        c->data = list.data();
    }

    void appendNumber(int cellNo, int value) {
        if (zor::OptionCell* c = cell(cellNo)) addToNumberList(c, {static_cast<double>(value)});
    }

    // ---- variables
    zor::DataSet* inputDataSet() const { return input_; }

    // Names written in the item (tokens consumed since it started).
    std::vector<std::string> itemNames(size_t from) const {
        std::vector<std::string> names;
        for (size_t k = from; k < consumed_.size(); ++k) {
            const Token& t = consumed_[k];
            if (t.cls == zor::term::VLITERAL) names.push_back(unquote(t.text));
            else if (t.word) names.push_back(t.text);
        }
        return names;
    }

    std::string itemText(size_t from) const {
        std::string s;
        for (size_t k = from; k < consumed_.size(); ++k) s += consumed_[k].text;
        return s;
    }

    bool resolveItem(int form, size_t from, std::vector<int32_t>& out) {
        ParserDataAccess* access = parserDataAccess();
        zor::DataSet* ds = inputDataSet();
        std::vector<std::string> names = itemNames(from);
        std::string shown = itemText(from);
        auto notFound = [&](const std::string& what) {
            const std::string name = what.empty() ? shown : what;
            std::string dataSet = access && ds ? access->dataSetName(ds) : std::string();
            if (dataSet.empty()) dataSet = "(none)";
            const size_t at = from < consumed_.size() ? consumed_[from].begin : pos_;
            // What follows the item: "x=Height" where a statement takes its variable bare, or
            // the second word of a name with a blank ("Body Weight").
            if (!consumed_.empty() && from < consumed_.size() && names.size() == 1) {
                const Token next = tok_.read(consumed_.back().end, LexMode{}, Sign::Blocked);
                if (next.cls == zor::term::EQUALS) {
                    const Token value = tok_.read(next.end, LexMode{}, Sign::Allowed);
                    const bool named = value.word || value.cls == zor::term::VLITERAL;
                    logAt(at, msg::m990_175,
                          {statementName(), support::upperCase(name), statementName(), named ? value.text : std::string("variable")});
                    quietUntil_ = named ? value.end : next.end;
                    pc_->parseError = 1;
                    return false;
                }
                if (next.word && access && ds) {
                    const std::string spaced = name + " " + next.text;
                    if (access->findVariable(ds, spaced) > 0) {
                        logAt(at, msg::m990_176, {name, dataSet, spaced, spaced});
                        quietUntil_ = next.end;
                        pc_->parseError = 1;
                        return false;
                    }
                }
            }
            const std::string close = access && ds ? closeSpelling(*access, ds, name) : std::string();
            logAt(from < consumed_.size() ? consumed_[from].begin : pos_, msg::m990_3,
                  {name, dataSet, close.empty() ? std::string() : " Did you mean " + close + "?"});
            pc_->parseError = 1;
            return false;
        };
        // A data set that could not be opened (or was lost to a syntax error) was reported once;
        // its variables are not checked.
        if (!ds && (dataSetFailed_ || pc_->parseError != 0)) {
            pc_->parseError = 1;
            return false;
        }
        if (!access || !ds) return notFound(shown);
        int count = access->variableCount(ds);
        auto find = [&](const std::string& n) { return access->findVariable(ds, n); };
        auto range = [&](int a, int b, int want) {  // want: 0 any, 1 numeric, 2 character
            int step = a <= b ? 1 : -1;
            for (int v = a;; v += step) {
                bool num = access->variableIsNumeric(ds, v);
                if (want == 0 || (want == 1 && num) || (want == 2 && !num)) out.push_back(v);
                if (v == b) break;
            }
        };
        size_t before = out.size();
        switch (form) {
            case 1: {
                if (names.empty()) return notFound(shown);
                int v = find(names[0]);
                if (v <= 0) return notFound(names[0]);
                out.push_back(v);
                break;
            }
            case 2: {
                if (names.size() < 2) return notFound(shown);
                auto split = [](const std::string& n, std::string& prefix, std::string& digits) {
                    size_t k = n.size();
                    while (k > 0 && std::isdigit(static_cast<unsigned char>(n[k - 1]))) --k;
                    prefix = n.substr(0, k);
                    digits = n.substr(k);
                    return !digits.empty() && digits.size() < 10;
                };
                std::string p1, d1, p2, d2;
                if (!split(names[0], p1, d1) || !split(names.back(), p2, d2) || !support::equalsCaseBlind(p1, p2))
                    return notFound(shown);
                long a = std::stol(d1), b = std::stol(d2);
                size_t width = d1.size() > 1 && d1[0] == '0' ? d1.size() : 0;
                long step = a <= b ? 1 : -1;
                for (long k = a;; k += step) {
                    std::string digits = std::to_string(k);
                    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
                    int v = find(p1 + digits);
                    if (v <= 0) return notFound(p1 + digits);
                    out.push_back(v);
                    if (k == b) break;
                }
                break;
            }
            case 3: case 4: case 5: {
                if (names.size() < 2) return notFound(shown);
                int a = find(names[0]);
                if (a <= 0) return notFound(names[0]);
                int b = find(names.back());
                if (b <= 0) return notFound(names.back());
                range(a, b, form == 3 ? 0 : form == 4 ? 1 : 2);
                break;
            }
            case 6: {
                if (names.empty()) return notFound(shown);
                std::string prefix = support::upperCase(names[0]);
                for (int v = 1; v <= count; ++v)
                    if (support::upperCase(access->variableName(ds, v)).rfind(prefix, 0) == 0) out.push_back(v);
                break;
            }
            case 7: if (count > 0) range(1, count, 1); break;
            case 8: if (count > 0) range(1, count, 2); break;
            case 9: if (count > 0) range(1, count, 0); break;
            default: return true;  // other forms are not variable items
        }
        if (out.size() == before) return notFound(shown);
        // The modules write a variable's name bare into template text unless NAMERULE=ANY, so
        // under STRICT every variable an item reaches (by a name literal, a range or a list)
        // must have a plain name.
        if (!anyNames()) {
            for (size_t k = before; k < out.size(); ++k) {
                const std::string name = access->variableName(ds, out[k]);
                if (!isPlainName(name)) {
                    logMessage(msg::m990_43, {name});
                    pc_->parseError = 1;
                    out.resize(before);
                    return false;
                }
            }
        }
        return true;
    }

    static bool anyNames() {
        const auto& options = runOptions().text;
        auto it = options.find("NAMERULE");
        return it != options.end() && support::upperCase(it->second) == "ANY";
    }

    // A letter or underscore, then letters, digits or underscores: safe to write bare.
    static bool isPlainName(const std::string& name) {
        if (name.empty()) return false;
        for (size_t i = 0; i < name.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(name[i]);
            const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
            if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
        }
        return true;
    }

    void variableItem(int form) {
        size_t from = itemStart_;
        itemStart_ = consumed_.size();
        if (form < 1 || form > 9) return;
        std::vector<int32_t> found;
        if (!resolveItem(form, from, found)) {
            byItemOpen_ = false;
            return;
        }
        if (byActive_) {
            for (int32_t v : found) byItems_.push_back(byDescending_ ? -v : v);
            byDescending_ = false;
            byItemOpen_ = false;
            return;
        }
        if (!listCell_) return;
        auto& list = store().variableLists[listCell_];
        if (listCell_->kind != zor::OPTION_NAMES || (listCell_->data != list.data() && !list.empty())) list.clear();
        list.insert(list.end(), found.begin(), found.end());
        listCell_->kind = zor::OPTION_NAMES;
        listCell_->value.word = static_cast<int64_t>(list.size());
        listCell_->data = list.data();
    }

    // ---- BY
    void byAction(int what) {
        if (byItemOpen_ && consumed_.size() > byItemStart_) {  // a bare name after 29(1)
            size_t from = byItemStart_;
            byItemOpen_ = false;
            std::vector<int32_t> found;
            if (resolveItem(1, from, found)) {
                for (int32_t v : found) byItems_.push_back(byDescending_ ? -v : v);
                byDescending_ = false;
            }
        }
        switch (what) {
            case 1: byItemOpen_ = true; byItemStart_ = consumed_.size(); break;
            case 2: byDescending_ = true; break;
            case 3: byNotSorted_ = true; break;
            case 0: finishBy(); break;
            default: break;
        }
    }

    void finishBy() {
        if (!byActive_) return;
        byActive_ = false;
        if (!procNode_) return;
        zor::setFlag(procNode_->flags, 7);
        zor::OptionCell* c = zor::writableCell(procNode_, 0);
        if (!c) return;
        auto& list = store().variableLists[c];
        list = byItems_;
        c->kind = zor::OPTION_NAMES;
        c->hostByte = 0;
        c->value.word = static_cast<int64_t>(list.size());
        c->data = list.data();
        ParserDataAccess* access = parserDataAccess();
        if (access && input_ && !list.empty()) {
            if (auto err = access->defineByGroups(input_, list, byNotSorted_)) {
                if (!err->reason.empty()) logMessage(msg::m990_4, {err->dataSet, err->reason});
                else logMessage(msg::m990_8, {err->variable, err->observation});
                pc_->parseError = 1;
            }
        }
    }

    // ---- data sets
    void recordDataSet(const ActionRec& r) {
        std::string name;
        for (size_t k = dataSetStart_; k < consumed_.size(); ++k) {
            const Token& t = consumed_[k];
            if (t.cls == zor::term::LPAREN) break;
            if (t.cls == zor::term::QS || t.cls == zor::term::VLITERAL) name += unquote(t.text);
            else if (t.cls == zor::term::FMT && !t.text.empty() && t.text.back() == '.') name += t.text.substr(0, t.text.size() - 1);
            else name += t.text;
        }
        zor::OptionCell* c = cell(r.arg(0));
        if (!c) return;
        ParserDataAccess* access = parserDataAccess();
        std::string error = "no data sets are available";
        // What reading the data set logs (a column read as text, say) points at its name.
        messageAt_ = dataSetStart_ < consumed_.size() ? consumed_[dataSetStart_].begin : std::string::npos;
        zor::DataSet* ds = access ? access->openDataSet(name, pendingOptions_, error) : nullptr;
        messageAt_ = std::string::npos;
        pendingOptions_ = DataSetOptions{};
        if (!ds) {
            logAt(dataSetStart_ < consumed_.size() ? consumed_[dataSetStart_].begin : pos_, msg::m990_4, {name, error});
            pc_->parseError = 1;
            dataSetFailed_ = true;
            return;
        }
        c->kind = zor::OPTION_DATASET;
        c->hostByte = zor::kCellHostDataSet;
        c->value.dataSet = ds;
        c->data = nullptr;
        if (r.args.size() < 3 || r.args[2] == 1) {
            input_ = ds;
            access->noteStepInput(ds);
        }
    }

    void defaultDataSet(const ActionRec& r) {
        zor::OptionCell* c = cell(r.arg(0));
        // A DATA= that could not be opened was reported; no default stands in for it.
        if (!c || c->kind != zor::OPTION_NOT_GIVEN || dataSetFailed_) return;
        ParserDataAccess* access = parserDataAccess();
        std::string error;
        zor::DataSet* ds = access ? access->defaultDataSet(error) : nullptr;
        if (!ds) {
            if (!error.empty()) logMessage(msg::m990_4, {std::string("(default data set)"), error});
            else logMessage(msg::m990_9);
            dataSetFailed_ = true;
            return;
        }
        c->kind = zor::OPTION_DATASET;
        c->hostByte = zor::kCellHostDataSet;
        c->value.dataSet = ds;
        if (r.args.size() < 3 || r.args[2] == 1) input_ = ds;
    }

    // Reads "name=value ..." up to the matching ")"; the ")" becomes the lookahead.
    void readDataSetOptions() {
        la_.reset();
        const std::string& s = stepText();
        size_t i = pos_;
        int depth = 0;
        size_t close = std::string::npos;
        for (size_t k = i; k < s.size(); ++k) {
            char ch = s[k];
            if (ch == '\'' || ch == '"') {
                size_t e = s.find(ch, k + 1);
                if (e == std::string::npos) break;
                k = e;
            } else if (ch == '(') {
                ++depth;
            } else if (ch == ')') {
                if (depth == 0) { close = k; break; }
                --depth;
            }
        }
        if (close == std::string::npos) return;  // the missing ")" is a syntax error
        std::string raw = s.substr(i, close - i);
        pos_ = close;
        // Split into NAME = values; a value in parentheses (with its quotes) is one word, so an
        // option this host does not know, where=(x='a'), is named once and its value not read
        // as names of its own.
        std::vector<std::string> words;
        std::vector<size_t> wordAt;  // where each word begins in the step text, for its messages
        std::string w;
        size_t wStart = i;
        int nested = 0;
        char quote = 0;
        const auto push = [&] {
            words.push_back(w);
            wordAt.push_back(wStart);
            w.clear();
        };
        for (size_t r = 0; r < raw.size(); ++r) {
            const char ch = raw[r];
            if (quote != 0 || nested > 0) {
                w += ch;
                if (quote != 0) {
                    if (ch == quote) quote = 0;
                } else if (ch == '\'' || ch == '"') {
                    quote = ch;
                } else if (ch == '(') {
                    ++nested;
                } else if (ch == ')') {
                    --nested;
                }
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(ch)) || ch == '=') {
                if (!w.empty()) push();
                if (ch == '=') {
                    w = "=";
                    wStart = i + r;
                    push();
                }
                continue;
            }
            if (w.empty()) wStart = i + r;
            if (ch == '(') ++nested;
            else if (ch == '\'' || ch == '"') quote = ch;
            w += ch;
        }
        if (!w.empty()) push();
        std::string option;
        size_t optionAt = i;
        for (size_t k = 0; k < words.size(); ++k) {
            bool isName = k + 1 < words.size() && words[k + 1] == "=";
            if (isName) {
                option = support::upperCase(words[k]);
                optionAt = wordAt[k];
                ++k;
                if (option != "MAXROWS" && option != "SKIPROWS" && option != "KEEP" && option != "DROP") {
                    logAt(optionAt, msg::m990_5, {option, dataSetOptionHint(option)});
                    pc_->parseError = 1;
                }
                continue;
            }
            if (words[k] == "=") continue;
            const std::string& v = words[k];
            if (option == "MAXROWS" || option == "SKIPROWS") {
                char* end = nullptr;
                errno = 0;
                long long n = std::strtoll(v.c_str(), &end, 10);
                if (*end != '\0' || n < 0) {
                    logAt(optionAt, msg::m990_5, {option + "=" + v, std::string()});
                    pc_->parseError = 1;
                    continue;
                }
                if (errno == ERANGE) {
                    logAt(wordAt[k], msg::m990_40, {v, option, std::string("0"),
                                         std::to_string(std::numeric_limits<long long>::max())});
                    pc_->parseError = 1;
                    continue;
                }
                (option == "MAXROWS" ? pendingOptions_.maxRows : pendingOptions_.skipRows) = n;
            } else if (option == "KEEP") {
                pendingOptions_.keep.push_back(v);
            } else if (option == "DROP") {
                pendingOptions_.drop.push_back(v);
            } else if (option.empty()) {
                logAt(wordAt[k], msg::m990_5, {v, std::string()});
                pc_->parseError = 1;
            }
        }
    }

    // ---- number lists and range checks
    void numberItem(int what, int detail) {
        int terminal = 0;
        switch (what) {
            case 1: {
                const Token& t = actionToken(terminal);
                num_ = NumItem{};
                finiteNumber(t);
                num_.start = numeric(t.cls) ? t.number : missingValue();
                break;
            }
            case 2: {
                const Token& t = actionToken(terminal);
                num_.hasEnd = true;
                finiteNumber(t);
                num_.end = numeric(t.cls) ? t.number : num_.start;
                break;
            }
            case 3: {
                const Token& t = actionToken(terminal);
                num_.stepKind = 1;
                finiteNumber(t);
                num_.step = numeric(t.cls) ? t.number : 1;
                break;
            }
            case 5:
                if (detail == 99) {
                    num_.stepKind = 2;
                } else {
                    const Token& t = actionToken(terminal);
                    num_.stepKind = 3;
                    num_.interval = t.word ? t.upper : support::upperCase(t.text);
                }
                break;
            case 4: closeNumberItem(); break;
            default: break;
        }
    }

    void closeNumberItem() {
        std::vector<double> values;
        const NumItem n = num_;
        num_ = NumItem{};
        if (std::isinf(n.start) || std::isinf(n.end) || std::isinf(n.step)) return;  // refused when read
        if (!n.hasEnd || n.stepKind == 2) {
            values.push_back(n.start);
            if (n.hasEnd) values.push_back(n.end);
        } else if (n.stepKind == 3 && isCalendar(n.interval)) {
            if (!(std::fabs(n.start) <= kMaxCalendarDays)) {  // no calendar there (also infinite or missing)
                logMessage(msg::m990_6, {n.start});
                pc_->parseError = 1;
                return;
            }
            calendarSteps(n, values);
        } else {
            double step = n.stepKind == 1 ? n.step : intervalStep(n.interval);
            if (n.stepKind == 0 && n.end < n.start) step = -step;
            if (step == 0 || !std::isfinite(step) || !std::isfinite(n.start) || !std::isfinite(n.end)) {
                logMessage(msg::m990_6, {step});
                pc_->parseError = 1;
                return;
            }
            double tol = 1e-9 * std::fabs(step);
            for (long k = 0;; ++k) {
                double v = n.start + static_cast<double>(k) * step;
                if (step > 0 ? v > n.end + tol : v < n.end - tol) break;
                if (k >= kMaxListValues) {
                    values.push_back(0);  // over the limit: reported below
                    break;
                }
                values.push_back(v);
            }
        }
        if (listCell_) addToNumberList(listCell_, values);
    }

    static bool isCalendar(const std::string& s) { return s == "MONTH" || s == "QTR" || s == "YEAR"; }
    static double intervalStep(const std::string& s) {
        if (s == "DAY") return 1;
        if (s == "WEEK") return 7;
        if (s == "HOUR") return 3600;
        if (s == "MINUTE") return 60;
        if (s == "SECOND") return 1;
        return 1;
    }
    void calendarSteps(const NumItem& n, std::vector<double>& values) const;

    void rangeCheck(const ActionRec& r) {
        int terminal = 0;
        const Token& t = actionToken(terminal);
        lastCheck_ = {t.begin, r};
        if (!numeric(t.cls) || t.cls == zor::term::MISSING) return;
        double v = t.number;
        checkedAt_ = t.begin;
        checkedMin_ = r.arg(0);
        checkedMax_ = r.args.size() > 1 ? std::optional<double>(r.args[1]) : std::nullopt;
        if (v < r.arg(0) || (r.args.size() > 1 && v > r.args[1])) {
            if (t.begin != rangeErrorAt_) {
                // The option and its range, as the user wrote them.
                if (checkedMax_)
                    logAt(t.begin, msg::m990_40, {t.text, optionName(), fmtNumber(checkedMin_), fmtNumber(*checkedMax_)});
                else
                    logAt(t.begin, msg::m990_65, {t.text, optionName(), fmtNumber(checkedMin_)});
            }
            pc_->parseError = 1;
            rangeErrorAt_ = t.begin;
        }
    }

    void modeSwitch(int m) {
        switch (m) {
            case 24: mode_ = LexMode{}; break;
            case 208: case 108: mode_.dataSetName = true; break;
            case 14: mode_.minusPunct = true; break;
            case 114: mode_.minusPunct = false; break;
            default: return;  // 18, 118 and others: nothing to change
        }
        la_.reset();  // read the lookahead again in the new mode
    }

    void callback(const ActionRec& r) {
        if (pc_->parseError != 0 || !pc_->grammarCallback) return;
        int terminal = 0;
        const Token& t = actionToken(terminal);
        std::string text = t.text;
        zor::ParseToken token;
        std::memset(static_cast<void*>(&token), 0, sizeof token);
        token.tokenKind = static_cast<int16_t>(terminal);
        token.tokenLength = static_cast<uint16_t>(std::min<size_t>(text.size(), 65535));
        token.tokenText = text.c_str();
        zor::ParseAction act;
        std::memset(static_cast<void*>(&act), 0, sizeof act);
        act.actionKind = static_cast<int16_t>(r.kind);
        act.actionCell = static_cast<int16_t>(r.arg(0));
        pc_->grammarCallback(nullptr, &token, &act);
    }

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

    NumItem num_;
};

// MONTH, QTR, YEAR steps on day values: the same day of the month (or the month's last day).
void Parser::calendarSteps(const NumItem& n, std::vector<double>& values) const {
    int months = n.interval == "MONTH" ? 1 : n.interval == "QTR" ? 3 : 12;
    if (!std::isfinite(n.start) || !std::isfinite(n.end) || std::fabs(n.start) > kMaxCalendarDays) return;
    int64_t y;
    unsigned m, d;
    civilFromDays(static_cast<int64_t>(std::floor(n.start)), y, m, d);
    bool down = n.end < n.start;
    for (long k = 0; k <= kMaxListValues; ++k) {
        int64_t total = y * 12 + (m - 1) + (down ? -k : k) * months;
        int64_t yy = total >= 0 ? total / 12 : (total - 11) / 12;
        unsigned mm = static_cast<unsigned>(total - yy * 12) + 1;
        static const unsigned mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        unsigned last = mdays[mm - 1] + ((mm == 2 && ((yy % 4 == 0 && yy % 100 != 0) || yy % 400 == 0)) ? 1 : 0);
        double v = static_cast<double>(daysFromCivil(yy, mm, std::min(d, last)));
        if (down ? v < n.end : v > n.end) break;
        values.push_back(v);
    }
}

}  // namespace

int lookupProduction(const zor::GrammarDescriptor& d, int nonterminal, int terminal) {
    Grammar g;
    g.d = &d;
    g.T = d.terminalCount;
    g.L = d.parseTableLength;
    return g.lookup(nonterminal, terminal);
}

void releaseParsedStatements() { store().clear(); }

// The position of the statement being read (while a step is parsed) or translated (the
// statement the module's ParseControl points at).
std::optional<SourcePosition> statementPosition() {
    if (const Parser* p = activeParser()) return p->messagePosition();
    zor::HostTaskContext* task = taskContext();
    if (!task || !task->anchorA || !task->anchorA->b) return std::nullopt;
    const auto* pc = static_cast<const zor::ParseControl*>(task->anchorA->b->parseControl);
    if (!pc || !pc->currentStatement) return std::nullopt;
    const auto& positions = store().positions;
    auto it = positions.find(pc->currentStatement);
    if (it == positions.end()) return std::nullopt;
    return it->second;
}

const UserStatement* userStatement(const void* node) {
    const auto& users = store().userOf;
    auto it = users.find(node);
    return it == users.end() ? nullptr : it->second;
}

std::optional<SourcePosition> optionGivingValue(const UserStatement& user, std::string_view value) {
    const std::string wanted = support::upperCase(value);
    for (const UserOption& option : user.options)
        for (size_t k = 0; k < option.values.size() && k < option.valueOptionAt.size(); ++k)
            if (option.values[k] == wanted) return option.valueOptionAt[k];
    return std::nullopt;
}

const void* statementBeingTranslated() {
    if (activeParser()) return nullptr;
    zor::HostTaskContext* task = taskContext();
    if (!task || !task->anchorA || !task->anchorA->b) return nullptr;
    const auto* pc = static_cast<const zor::ParseControl*>(task->anchorA->b->parseControl);
    return pc ? pc->currentStatement : nullptr;
}

int parseStep(zor::GrammarDescriptor* descriptor, zor::ParseControl* control, int32_t trace) {
    if (!control) return 1;
    setStatementPositionSource(statementPosition);
    // The statement being translated first; a value the module reads while it writes the
    // graph as a whole (the colours of STYLEATTRS) is found in the statement that gave it.
    setValuePositionSource([](std::string_view value) -> std::optional<SourcePosition> {
        if (const UserStatement* user = userStatement(statementBeingTranslated()))
            if (auto at = optionGivingValue(*user, value)) return at;
        for (const UserStatement& user : store().users)
            if (auto at = optionGivingValue(user, value)) return at;
        return std::nullopt;
    });
    releaseParsedStatements();
    control->firstStatement = nullptr;
    control->currentStatement = nullptr;
    Grammar g;
    if (!descriptor || !g.load(descriptor)) {
        logMessage(msg::m990_17);
        control->parseError = 1;
        return 1;
    }
    Parser p(g, control, trace);
    const int result = p.run();
    if (result == 0 && stepReadObserver()) stepReadObserver()(store().users);
    return result;
}

void setStepReadObserver(std::function<void(const std::deque<UserStatement>&)> observer) {
    stepReadObserver() = std::move(observer);
}

std::optional<SourcePosition> optionWithText(std::string_view text) {
    for (const auto& [value, at] : store().textOptions)
        if (value == text) return at;
    return std::nullopt;
}

int32_t textListCount(const zor::OptionCell* cell) {
    if (!cell) return 0;
    if (cell->kind == zor::OPTION_TEXT && (cell->hostByte & zor::kCellHostTextList) &&
        store().textListAddresses.count(cell->data))
        return static_cast<int32_t>(static_cast<const TextList*>(cell->data)->items.size());
    if ((cell->kind == zor::OPTION_TEXT || cell->kind == zor::OPTION_NAMES) && cell->data) return 1;
    return 0;
}

const char* textListItem(const zor::OptionCell* cell, int32_t index, int32_t* length) {
    if (!cell || index < 0) return nullptr;
    if (cell->kind == zor::OPTION_TEXT && (cell->hostByte & zor::kCellHostTextList) &&
        store().textListAddresses.count(cell->data)) {
        const auto& items = static_cast<const TextList*>(cell->data)->items;
        if (static_cast<size_t>(index) >= items.size()) return nullptr;
        if (length) *length = static_cast<int32_t>(items[static_cast<size_t>(index)].size());
        return items[static_cast<size_t>(index)].c_str();
    }
    if ((cell->kind == zor::OPTION_TEXT || cell->kind == zor::OPTION_NAMES) && cell->data && index == 0) {
        if (length) *length = cell->value.count;
        return static_cast<const char*>(cell->data);
    }
    return nullptr;
}

}  // namespace parser
}  // namespace minihost
