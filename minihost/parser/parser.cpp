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
#include "minihost/parser/parser_walk.h"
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

namespace parser::walk {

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

Store& store() {
    static Store s;
    return s;
}

std::function<void(const std::deque<UserStatement>&)>& stepReadObserver() {
    static std::function<void(const std::deque<UserStatement>&)> observer;
    return observer;
}

Parser*& activeParser() {
    static Parser* parser = nullptr;
    return parser;
}

int Parser::run() {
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
SourcePosition Parser::messagePosition() const {
    const size_t at = messageAt_ != std::string::npos ? messageAt_ : la_ ? la_->begin : pos_;
    return programPosition(tok_, at);
}

const Token& Parser::lookahead() {
    while (!la_) {
        Token t = tok_.read(pos_, mode_, signAllowed_);
        if (t.cls == 0 && t.recoverAs != 0) {
            // A constant of a form not read (a date written 2024-03-01, a colour #FF0000):
            // reported, then read as what it stands for, so that the statement goes on
            // without a second message.
            syntaxError(t, t.error);
            quietUntil_ = t.end;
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
int Parser::grammarSymbol(size_t fromTop) const {
    for (size_t k = fromTop; k < stack_.size(); ++k) {
        int s = stack_[stack_.size() - 1 - k];
        if (s > 0) return s;
    }
    return 0;
}

// The terminal a token is where `symbol` is expected: keywords only where accepted, and a
// number written w.d as a format only where FMT is accepted and no number is.
int Parser::terminalFor(const Token& t, int symbol) const {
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

void Parser::consume() {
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

// Logs a message that points at the token beginning at pos.
void Parser::logAt(size_t pos, msg::Id id, const std::vector<Insert>& inserts) {
    messageAt_ = pos;
    logMessage(id, inserts);
    messageAt_ = std::string::npos;
}

void Parser::step() {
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

// The token the action acts on, and its terminal where the grammar goes on.
const Token& Parser::actionToken(int& terminal) {
    const Token& t = lookahead();
    terminal = terminalFor(t, grammarSymbol());
    return t;
}

void Parser::runAction(int a) {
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
            byItemAt_.clear();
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

void Parser::modeSwitch(int m) {
    switch (m) {
        case 24: mode_ = LexMode{}; break;
        case 208: case 108: mode_.dataSetName = true; break;
        case 14: mode_.minusPunct = true; break;
        case 114: mode_.minusPunct = false; break;
        default: return;  // 18, 118 and others: nothing to change
    }
    la_.reset();  // read the lookahead again in the new mode
}

void Parser::callback(const ActionRec& r) {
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

}  // namespace parser::walk

namespace parser {

using walk::activeParser;
using walk::Parser;
using walk::store;
using walk::stepReadObserver;
using walk::TextList;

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
    for (const auto& [text, at] : user.texts)
        if (text == wanted) return at;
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
