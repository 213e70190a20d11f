// The parser's statement records and their option cells: statements opened and ended, texts,
// values and lists stored, an option given twice keeping its last values (see parser_walk.h).
#include "minihost/parser/parser_walk.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "minihost/parser/step_text.h"
#include "minihost/support/text_util.h"

namespace minihost::parser::walk {

// While a BY action is active the cell comes from procNode_, otherwise from the current statement.
// Null means no statement is open or the number lies outside the record, so callers must test the
// result. A bad number is logged once, but sets parseError each time.
zor::OptionCell* Parser::cell(int c) {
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

// The pointer goes into cells and must outlive later additions, so the container of texts may not
// move its strings: a short string can hold its characters inside the object itself.
char* Parser::keepText(const std::string& s) {
    store().texts.push_back(s);
    return store().texts.back().data();
}

// Quoted tokens lose their quotes and words are uppercased, except where the grammar asked for
// NAMEX, which keeps the spelling as written.
std::string Parser::tokenValueText(const Token& t, int terminal) const {
    if (t.cls == zor::term::QS || t.cls == zor::term::VLITERAL) return unquote(t.text);
    if (t.word && terminal != zor::term::NAMEX) return t.upper;
    return t.text;
}

// n is the highest cell number, not a count: n = 3 gives cells 0 to 3, and a negative n still
// gives cell 0.
void Parser::openStatement(int n) {
    if (n < 0) n = 0;
    Store& st = store();
    // The size is taken before the new record is added: with a limit of 3, four records pass and
    // the fifth is reported. The record is still opened after the message, so actions that follow
    // have a statement to write to.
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
    // The keyword field is blank padded with no terminating null, and a longer keyword is cut to
    // the field's size; describe() strips the blanks again.
    std::memset(node->keyword, ' ', sizeof node->keyword);
    std::memcpy(node->keyword, kw.data(), std::min(kw.size(), sizeof node->keyword));
    node->sourceLine = pendingProc_ ? stepFirstLine() : statementLine_;
    st.userOf[node] = &userNow();
    if (pendingProc_) procNode_ = node;
    else st.positions[node] = SourcePosition{statementLine_, statementColumn_};
    // Cleared only here because the keyword, the source line and the choice of procNode_ above all
    // depend on it.
    pendingProc_ = false;
    if (!pc_->firstStatement) pc_->firstStatement = node;
    if (lastNode_) lastNode_->next = node;
    lastNode_ = node;
    pc_->currentStatement = node;
    byActive_ = false;
}

void Parser::endStatement() {
    // Runs before byActive_ is cleared, so cell() still resolves to procNode_ during the call.
    if (byActive_) byAction(0);
    byActive_ = false;
    if ((trace_ & 2) && current()) traceLine(describe(current()));
}

std::string Parser::describe(const zor::StatementNode* node) const {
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
        // A list can remain in the store after a single value has overwritten its cell, so the
        // cell counts as a list only if its data still points at that list's storage.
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
            // Reads data as characters, so the cases where it points at numbers, variables or a
            // TextList must be ruled out first.
            s += "text '" + std::string(static_cast<const char*>(cl.data), static_cast<size_t>(cl.value.count)) + "'";
        } else {
            s += "value " + std::to_string(cl.value.word);
        }
        s += ";";
    }
    return s;
}

bool Parser::numeric(int cls) {
    return cls == zor::term::INT || cls == zor::term::NBR || cls == zor::term::DATE || cls == zor::term::TIME ||
           cls == zor::term::DATETIME || cls == zor::term::MISSING;
}

void Parser::storeText(zor::OptionCell* c, uint8_t kind, const std::string& text) {
    c->kind = kind;
    // Clears a text-list mark left by an earlier value; otherwise appendValue() and describe()
    // could consider these characters as a TextList.
    c->hostByte = 0;
    c->value.word = static_cast<int64_t>(text.size());
    c->data = keepText(text);
}

// Type 1 stores a number, 3 a name and other types a text, each replacing what the cell held. A
// token that is not numeric becomes a missing value, while an integer refused by integerFits()
// leaves the cell unchanged.
void Parser::storeValue(int cellNo, int type) {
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
        // The text is recorded with its option's position, so that a later complaint about the
        // value can point at the keyword.
        store().textOptions.emplace_back(tokenValueText(t, terminal), optionPosition());
    }
}

// Where the option being read is written: the word before the statement's last "=", else
// the token being read.
SourcePosition Parser::optionPosition() const {
    size_t at = la_ ? la_->begin : pos_;
    for (size_t k = consumed_.size(); k-- > 0;) {
        // Stops at the end of the previous statement, so an option there is not mistaken for this
        // one. In "x=1 y=2" the scan meets the second "=" first and yields the position of y.
        if (consumed_[k].cls == zor::term::ENDJB) break;
        if (consumed_[k].cls == zor::term::EQUALS && k > 0) {
            at = consumed_[k - 1].begin;
            break;
        }
    }
    return programPosition(tok_, at);
}

void Parser::appendValue(int cellNo, int type) {
    int terminal = 0;
    const Token& t = actionToken(terminal);
    zor::OptionCell* c = cell(cellNo);
    if (!c) return;
    // The call also records the occurrence, so it must be made exactly once per appended value; a
    // second call would answer false and keep the old values.
    const bool fresh = freshOccurrence(c);
    if (type == 1) {
        if (!integerFits(t)) return;
        auto& list = store().numberLists[c];
        if (c->kind != zor::OPTION_NUMBER || c->data != list.data() || fresh) list.clear();
        list.push_back(numeric(t.cls) ? t.number : missingValue());
        c->kind = zor::OPTION_NUMBER;
        c->value.word = static_cast<int64_t>(list.size());
        // Taken again after each push_back, which may have moved the vector's storage.
        c->data = list.data();
        return;
    }
    TextList* tl = nullptr;
    // Only a list this parser registered is extended. A new occurrence gets a new TextList, and
    // the earlier one stays in the store.
    if (!fresh && c->kind == zor::OPTION_TEXT && (c->hostByte & zor::kCellHostTextList) &&
        store().textListAddresses.count(c->data))
        tl = static_cast<TextList*>(c->data);
    if (!tl) {
        store().textLists.emplace_back();
        tl = &store().textLists.back();
        store().textListAddresses.insert(tl);
    }
    tl->items.push_back(tokenValueText(t, terminal));
    c->kind = zor::OPTION_TEXT;
    c->hostByte = zor::kCellHostTextList;
    // For a text list this is the number of items, whereas storeText() puts the length in
    // characters here.
    c->value.word = static_cast<int64_t>(tl->items.size());
    c->data = tl;
}

// Type 4 starts a number list, other types a variable list. The kind is set at once, so an option
// with no values still counts as given, with a count of 0.
void Parser::startList(int cellNo, int type) {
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

void Parser::addToNumberList(zor::OptionCell* c, const std::vector<double>& values) {
    auto& list = store().numberLists[c];
    if (c->kind != zor::OPTION_NUMBER || (c->data != list.data() && !list.empty())) list.clear();
    for (double v : values) {
        // At the limit the values already taken are kept, the rest are dropped after one message,
        // and the cell is still updated below.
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

void Parser::appendNumber(int cellNo, int value) {
    zor::OptionCell* c = cell(cellNo);
    if (!c) return;
    // Clearing must come first, since addToNumberList() extends whatever list the cell already
    // points at.
    if (freshOccurrence(c)) store().numberLists[c].clear();
    addToNumberList(c, {static_cast<double>(value)});
}

// Whether a value appended to cell `c` is the first of an option written anew: an option
// given twice keeps the values of its last occurrence, as one of a single value does.
bool Parser::freshOccurrence(const zor::OptionCell* c) {
    const auto [it, first] = appendedIn_.try_emplace(c, optionSerial_);
    if (first) return true;
    // Stores the current serial and compares the one it replaces. Appends under serials 4, 4 and 7
    // give true, false and true, so the third value starts the list again.
    return std::exchange(it->second, optionSerial_) != optionSerial_;
}

}  // namespace minihost::parser::walk
