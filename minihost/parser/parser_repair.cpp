// The parser's syntax errors and repairs, and the slips it names as what they are: an unknown
// word, a value of the wrong kind, a missing ";" or "/", an option given twice, an apostrophe that
// ended a text, a colour written as a function (see parser_walk.h).
#include "minihost/parser/parser_walk.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "minihost/parser/procedure_words.h"
#include "minihost/parser/step_text.h"
#include "minihost/support/text_util.h"

namespace minihost::parser::walk {

void Parser::syntaxError(const Token& at, const std::string& repairText) {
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
std::string Parser::statementName() const {
    return statementKeyword_.empty() ? "PROC " + procName_ : statementKeyword_;
}

// A word where the grammar takes only keywords: an unknown statement, option or option
// value. Reports it as such (one message) and repairs: an unknown statement is skipped,
// an unknown option is dropped with its "=" and value, an unknown value is dropped with
// whatever the repair after it takes. Returns false when the mistake is not of these kinds.
bool Parser::unknownWord(const Token& la, int X) {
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
std::string Parser::enclosingListOption() const {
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
bool Parser::runWithoutSemicolon(const Token& la) {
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
std::string Parser::expectedValue(int symbol) const {
    std::string range;  // the range the grammar checked the value against, just now
    if (!g_.isNonterminal(symbol) && lastCheck_.first == (la_ ? la_->begin : pos_) && !lastCheck_.second.args.empty())
        range = Wording::rangeWords(lastCheck_.second);
    return words_.expectedValue(symbol, range);
}

// A value of the wrong kind after "=": a number or a quoted text where a variable goes, a
// word where a number goes, a bare word where a quoted text goes. One message says what
// the option takes; the rest of the statement is not read (what follows would only be
// misread after it).
bool Parser::wrongValue(const Token& la, int X) {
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
void Parser::dropOption(const Token& la) {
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

// An option the statement has already, where the grammar takes no second one (X= of
// SCATTER X=Height Y=Weight X=Age): named as given twice, at both places.
bool Parser::repeatedOption(const Token& la) {
    const bool afterEquals = !consumed_.empty() && consumed_.back().cls == zor::term::EQUALS;
    if (statementStart_ || afterEquals || store().users.empty()) return false;
    const UserOption* first = optionGivenBefore(userNow(), la);
    if (!first) return false;
    logAt(la.begin, msg::m990_32,
          {shownOption(la), statementName(), static_cast<int32_t>(first->at.line),
           static_cast<int32_t>(characterColumn(first->at.line, first->at.column))});
    pc_->parseError = 1;
    quietUntil_ = la.end;
    skipStatement(la, false);
    return true;
}

// A word right after a quoted text ('Height's): the text was ended by an apostrophe.
bool Parser::apostropheAfterText(const Token& la) {
    if (!la.word || consumed_.empty()) return false;
    const Token& text = consumed_.back();
    if (text.cls != zor::term::QS || text.end != la.begin || text.text.empty() || text.text[0] != '\'') return false;
    const std::string written = text.text.substr(0, text.text.size() - 1);
    syntaxError(la, "'" + la.text + "' is not expected here: the quote before it ends the text " + text.text +
                        "; an apostrophe inside a quoted text is written twice (" + written + "''" + la.text +
                        "'), or the text is quoted with \" (\"" + unquote(text.text) + "'" + la.text +
                        "\"); the rest of the statement is skipped");
    quietUntil_ = la.end;
    skipStatement(la, false);
    return true;
}

// A colour written as a function (RGB(255,0,0)): the forms a colour takes instead.
bool Parser::colourFunction(const Token& la) {
    if (la.cls != zor::term::LPAREN || consumed_.empty()) return false;
    const Token& name = consumed_.back();
    static constexpr std::string_view kFunctions[] = {"RGB", "RGBA", "HSL", "HSLA", "HSV", "HSB", "CMYK"};
    if (!name.word || name.end != la.begin ||
        std::find(std::begin(kFunctions), std::end(kFunctions), name.upper) == std::end(kFunctions))
        return false;
    syntaxError(name, name.text + "(...) is not a colour here: a colour is a name (RED, LIGHTBLUE), CXrrggbb "
                      "(CXFF0000), a quoted '#rrggbb' ('#FF0000'), GRAYll (GRAY4F) or Arrggbbaa with an opacity "
                      "(AFF000080); the rest of the statement is skipped");
    quietUntil_ = la.end;
    skipStatement(la, false);
    return true;
}

// An option of the statement written before the "/" that its options follow.
bool Parser::optionBeforeSlash(const Token& la, int X) {
    if (!la.word || !g_.accepts(X, zor::term::SLASH) || !knowsProcedure(procName_)) return false;
    if (!hasOption(procName_, statementWord(), la.upper) || hasOption(procName_, la.upper, "")) return false;
    syntaxError(la, "expected '/' before " + la.upper + ": the options of " + statementWord() + " follow a '/'");
    quietUntil_ = la.end;
    skipStatement(la, false);
    return true;
}

void Parser::repair() {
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
        if (runWithoutSemicolon(la) || repeatedOption(la) || optionBeforeSlash(la, X)) return;
        if (apostropheAfterText(la) || colourFunction(la) || unknownWord(la, X) || wrongValue(la, X)) return;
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
int Parser::lastInsertedTerminal(int sym) const {
    if (!g_.isNonterminal(sym)) return sym;
    const auto& tb = g_.d->tables;
    int off = tb.insndx[sym - g_.T - 1];
    int n = tb.instbl[off];
    return n == 0 ? 0 : tb.instbl[off + n];
}

// The terminals that inserting symbol `sym` puts in, in order.
std::vector<int> Parser::insertedTerminals(int sym) const {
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
void Parser::skipStatement(const Token& at, bool report) {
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

}  // namespace minihost::parser::walk
