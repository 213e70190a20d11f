// The parser's record of each statement as the user wrote it: its options with their spelling,
// place and values, the quoted texts of its own, and an option given twice (see parser_walk.h).
#include "minihost/parser/parser_walk.h"

#include <algorithm>
#include <string>

#include "minihost/parser/procedure_words.h"
#include "minihost/support/text_util.h"

namespace minihost::parser::walk {

// The statement being read as the user wrote it (made when its first token is read, or
// when it opens before any: the PROC statement).
UserStatement& Parser::userNow() {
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
void Parser::noteUserToken(const Token& t, bool first) {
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
        option.terminal = lastTerminal_;
        if (const UserOption* first = optionGivenBefore(u, t)) {
            // Taken again: the last one given is the one that counts (lists too).
            logAt(t.begin, msg::m990_33,
                  {shownOption(t), statementName(), static_cast<int32_t>(first->at.line),
                   static_cast<int32_t>(characterColumn(first->at.line, first->at.column))});
        }
        u.options.push_back(std::move(option));
        // An option with a value starts its values anew (a word of a list of values does not).
        if (tok_.read(t.end, mode_, Sign::Blocked).cls == zor::term::EQUALS) ++optionSerial_;
        userOptionOpen_ = true;
        userInnerDepth_ = 0;
        return;
    }
    if (!userOptionOpen_ || u.options.empty()) {
        if (t.word && !keyword && userDepth_ == 0) u.names.push_back(t.text);
        if (t.cls == zor::term::QS && userDepth_ == 0)
            u.texts.emplace_back(support::upperCase(unquote(t.text)), SourcePosition{lineOf(t.begin), tok_.lineCol(t.begin).second});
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

// The option of statement `u` given before as the keyword `t` (its name or an alias); null
// when none is, or where a keyword may stand more than once (DESCENDING of BY) or is no
// option of the statement (TO and BY of a number list).
const UserOption* Parser::optionGivenBefore(const UserStatement& u, const Token& t) const {
    if (!t.word || statementKeyword_ == "BY" || !knowsProcedure(procName_) ||
        !hasOption(procName_, statementWord(), t.upper))
        return nullptr;
    const auto it = g_.keywords.find(t.upper);
    if (it == g_.keywords.end()) return nullptr;
    for (const UserOption& o : u.options)
        if (std::find(it->second.begin(), it->second.end(), o.terminal) != it->second.end()) return &o;
    return nullptr;
}

// An option word as the user knows it: "X=" when a value follows, else "MARKERS".
std::string Parser::shownOption(const Token& t) const {
    const Token next = tok_.read(t.end, mode_, Sign::Blocked);
    return t.upper + (next.cls == zor::term::EQUALS ? "=" : "");
}

}  // namespace minihost::parser::walk
