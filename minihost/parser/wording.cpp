#include "minihost/parser/wording.h"

#include <algorithm>
#include <utility>

#include "minihost/parser/procedure_words.h"
#include "minihost/parser/step_text.h"
#include "minihost/support/text_util.h"
#include "zor/spelling.h"

namespace minihost::parser {

using zor::spelling::closestWord;

// A token as the user wrote it; the end of the step in words.
std::string Wording::shownText(const Token& t) const {
    if (t.cls == g_.T) return "end of step";
    if (t.cls == zor::term::ENDJB) return ";";
    return t.text;
}

// What the user writes for a grammar symbol, in the words of a repair message: a keyword
// as its name, punctuation quoted, a value class by what it takes.
std::string Wording::terminalWords(int code) const {
    switch (code) {
        case zor::term::ENDJB: return "';'";
        case zor::term::NAMEX: return "a name";
        case zor::term::QS: return "a quoted text";
        case zor::term::INT: return "a whole number";
        case zor::term::NBR: return "a number";
        case zor::term::COMPOUND: return "a data set name";
        case zor::term::FMT: return "a format";
        case zor::term::DATE: return "a date";
        case zor::term::TIME: return "a time";
        case zor::term::DATETIME: return "a date-time";
        case zor::term::MISSING: return "'.'";
        case zor::term::VLITERAL: return "a name literal";
        default: break;
    }
    if (code == g_.T) return "the end of the step";
    if (code > zor::term::EQUALS && code < g_.T) {
        std::string name = g_.name(code);
        if (!name.empty() && name.back() == '$') name.pop_back();
        return support::upperCase(name);
    }
    if (code >= zor::term::PERCENT && code <= zor::term::EQUALS) return "'" + g_.name(code) + "'";
    return "a value";
}

// Keywords the symbol accepts next, in the grammar's order, without repeats.
std::vector<std::string> Wording::acceptedKeywords(int symbol) const {
    std::vector<std::string> words;
    for (int k = zor::term::FIRST_KEYWORD; k < g_.T; ++k) {
        if (!g_.accepts(symbol, k)) continue;
        std::string name = g_.name(k);
        if (!name.empty() && name.back() == '$') name.pop_back();
        name = support::upperCase(name);
        if (std::find(words.begin(), words.end(), name) == words.end()) words.push_back(name);
    }
    return words;
}

std::string Wording::joinList(const std::vector<std::string>& words) {
    std::string out;
    for (size_t k = 0; k < words.size(); ++k) out += (k == 0 ? "" : k + 1 == words.size() ? " or " : ", ") + words[k];
    return out;
}

// " Did you mean X?" for a close spelling, else " Valid here: A, B or C." (what follows the
// message's first sentence).
std::string Wording::validHint(const std::string& word, const std::vector<std::string>& valid) {
    if (valid.empty()) return {};
    const std::string close = support::closestWord(word, valid);
    if (!close.empty()) return " Did you mean " + close + "?";
    return " Valid here: " + joinList(valid) + ".";
}

// " from A to B" or " of A or more": the range of a range check.
std::string Wording::rangeWords(const ActionRec& check) {
    if (check.args.size() > 1)
        return " from " + std::to_string(check.args[0]) + " to " + std::to_string(check.args[1]);
    return " of " + std::to_string(check.args[0]) + " or more";
}

// What follows "X is not a statement of PROC P.": a statement of another procedure is named
// as such, with this procedure's statements for the same purpose; else a close spelling (the
// runner's own statements, which a step may hold, included), else the valid statements.
std::string Wording::statementHint(const std::string& word, const std::vector<std::string>& valid) const {
    auto listOf = [&](auto keep) {
        std::vector<std::string> out;
        for (const auto& v : valid)
            if (keep(v)) out.push_back(v);
        return out;
    };
    auto endsWith = [](const std::string& w, const std::string& end) {
        return w.size() > end.size() && w.compare(w.size() - end.size(), end.size(), end) == 0;
    };
    auto isValid = [&](const char* w) { return std::find(valid.begin(), valid.end(), w) != valid.end(); };
    std::string same;
    if (endsWith(word, "AXIS") && isValid("COLAXIS") && isValid("ROWAXIS")) {
        same = " The axis statements of PROC " + procedure_ + " are COLAXIS (the column axes) and ROWAXIS (the row axes).";
    } else if (endsWith(word, "AXIS") || endsWith(word, "AXISTABLE")) {
        const bool table = endsWith(word, "AXISTABLE");
        auto axes = listOf([&](const std::string& v) { return endsWith(v, table ? "AXISTABLE" : "AXIS"); });
        // XAXIS before X2AXIS, the X axes before the Y axes.
        std::sort(axes.begin(), axes.end(), [](const std::string& a, const std::string& b) {
            auto key = [](std::string w) {
                const bool second = w.find('2') != std::string::npos;
                w.erase(std::remove(w.begin(), w.end(), '2'), w.end());
                return std::make_pair(w, second);
            };
            return key(a) < key(b);
        });
        if (!axes.empty()) {
            std::string names;
            for (size_t k = 0; k < axes.size(); ++k)
                names += (k == 0 ? "" : k + 1 == axes.size() ? " and " : ", ") + axes[k];
            same = std::string(" The axis ") + (table ? "tables" : "statements") + " of PROC " + procedure_ + " are " +
                   names + ".";
        }
    }
    const auto others = proceduresWithStatement(word, procedure_);
    if (!others.empty()) return " " + word + " is a statement of PROC " + std::string(others[0]) + "." + same;
    if (!same.empty()) return same;
    std::vector<std::string> candidates = valid;
    for (const char* own : {"TITLE", "FOOTNOTE", "OPTIONS", "LIBNAME", "RUN", "QUIT"}) candidates.push_back(own);
    if (const std::string close = closestWord(word, candidates); !close.empty()) return " Did you mean " + close + "?";
    return validHint(word, valid);
}

// What follows "X is not an option of the S statement." when X is another statement's or
// another procedure's option (with the option of this procedure that serves the same
// purpose); "" when X is none of these, or is an option of this statement written out of
// place, or a statement of this procedure (after a missing ";"), which the repair reports.
std::string Wording::foreignOptionHint(const std::string& word, const std::string& statement, int symbol) const {
    if (!knowsProcedure(procedure_)) return {};
    if (hasOption(procedure_, statement, word) || hasOption(procedure_, word, "")) return {};
    auto named = [](const std::string& st) { return st == "PROC" ? std::string("the PROC statement") : st; };
    auto listed = [&](const std::vector<std::string_view>& statements) {
        std::vector<std::string> names;
        for (const auto& st : statements) names.push_back(named(std::string(st)));
        if (names.size() > 4) names.resize(4), names.push_back("others");
        return joinList(names);
    };
    // Options of one procedure that serve the purpose of another's.
    static const std::pair<const char*, const char*> kCounterparts[] = {
        {"UNIFORM", "UNISCALE"}, {"UNISCALE", "UNIFORM"}, {"TMPLOUT", "__TMPLOUT__"}, {"__TMPLOUT__", "TMPLOUT"}};
    std::string counterpart;
    for (const auto& [from, to] : kCounterparts) {
        if (word != from) continue;
        const auto where = statementsWithOption(procedure_, to);
        if (!where.empty())
            counterpart = " In PROC " + procedure_ + ", " + to + "= of " + listed(where) + " serves that purpose.";
    }
    const auto here = statementsWithOption(procedure_, word);
    if (!here.empty()) {
        // Written in a statement that has no such option, with no close spelling among its own.
        if (!closestWord(word, acceptedKeywords(symbol)).empty()) return {};
        return " It is an option of " + listed(here) + "." + counterpart;
    }
    for (const ProcedureWord* w = kProcedureWords; w != kProcedureWords + kProcedureWordCount; ++w) {
        if (w->procedure == procedure_ || word != w->word) continue;
        const std::string other = w->procedure;
        const auto where = statementsWithOption(other, word);
        const std::string shown = word + (w->takesValue ? "=" : "");
        return " " + shown + " is an option of PROC " + other + " (" + listed(where) + ")." + counterpart;
    }
    return counterpart;
}

std::string Wording::expectedValue(int symbol, const std::string& range) const {
    if (!g_.isNonterminal(symbol)) {
        switch (symbol) {
            case zor::term::QS: return "a quoted text";
            case zor::term::INT: return "a whole number" + range;
            case zor::term::NBR: return "a number" + range;
            default: return {};
        }
    }
    std::vector<ActionRec> actions;
    g_.leadingActions(symbol, zor::term::NAMEX, actions);
    if (g_.accepts(symbol, zor::term::NAMEX))
        for (const ActionRec& a : actions)
            if (a.kind == 9) return "a variable name";
    const bool whole = g_.accepts(symbol, zor::term::INT), real = g_.accepts(symbol, zor::term::NBR);
    if ((whole || real) && !g_.accepts(symbol, zor::term::NAMEX) && !g_.accepts(symbol, zor::term::QS) &&
        acceptedKeywords(symbol).empty()) {
        std::string what = real ? "a number" : "a whole number";
        actions.clear();
        g_.leadingActions(symbol, real ? zor::term::NBR : zor::term::INT, actions);
        for (const ActionRec& a : actions)
            if (a.kind == 20 && !a.args.empty()) what += rangeWords(a);
        return what;
    }
    if (g_.accepts(symbol, zor::term::QS) && !g_.accepts(symbol, zor::term::NAMEX) && !whole && !real)
        return "a quoted text";
    return {};
}

SourcePosition programPosition(const Tokenizer& tok, size_t pos) {
    auto [l, c] = tok.lineCol(pos);
    return {l + stepFirstLine() - 1, c};
}

}  // namespace minihost::parser
