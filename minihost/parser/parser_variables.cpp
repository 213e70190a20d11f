// The parser's variables: variable items of every form resolved against the step's data set,
// the name rule, and the BY statement with its groups (see parser_walk.h).
#include "minihost/parser/parser_walk.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "minihost/support/text_util.h"

namespace minihost::parser::walk {

namespace {

// A variable of the data set spelled close to `name`, as the data set spells it.
std::string closeSpelling(ParserDataAccess& access, zor::DataSet* ds, const std::string& name) {
    std::vector<std::string> names;
    const int count = access.variableCount(ds);
    for (int v = 1; v <= count; ++v) names.push_back(access.variableName(ds, v));
    return support::closestWord(name, names);
}

// A variable whose name is `name` (case-blind) followed by a blank or a sign that no plain
// name holds ("Revenue (€)", "Weight [kg]"); "" when none is.
std::string variableStartingWith(ParserDataAccess& access, zor::DataSet* ds, const std::string& name) {
    const int count = access.variableCount(ds);
    for (int v = 1; v <= count; ++v) {
        const std::string full = access.variableName(ds, v);
        if (full.size() <= name.size() || !support::equalsCaseBlind(std::string_view(full).substr(0, name.size()), name)) continue;
        const auto next = static_cast<unsigned char>(full[name.size()]);
        if (!(std::isalnum(next) || next == '_')) return full;
    }
    return {};
}

}  // namespace

// Names written in the item (tokens consumed since it started).
std::vector<std::string> Parser::itemNames(size_t from) const {
    std::vector<std::string> names;
    for (size_t k = from; k < consumed_.size(); ++k) {
        const Token& t = consumed_[k];
        if (t.cls == zor::term::VLITERAL) names.push_back(unquote(t.text));
        else if (t.word) names.push_back(t.text);
    }
    return names;
}

std::string Parser::itemText(size_t from) const {
    std::string s;
    for (size_t k = from; k < consumed_.size(); ++k) s += consumed_[k].text;
    return s;
}

bool Parser::resolveItem(int form, size_t from, std::vector<int32_t>& out) {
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
        // A name that a variable's starts with before a blank or a sign ("Revenue" for
        // "Revenue (€)"): the name literal that names it.
        if (access && ds && names.size() == 1) {
            if (const std::string longer = variableStartingWith(*access, ds, name); !longer.empty()) {
                std::string literal = "'";
                for (char c : longer) literal += c == '\'' ? std::string("''") : std::string(1, c);
                logAt(at, msg::m990_199, {name, dataSet, longer, literal + "'n"});
                pc_->parseError = 1;
                return false;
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

bool Parser::anyNames() {
    const auto& options = runOptions().text;
    auto it = options.find("NAMERULE");
    return it != options.end() && support::upperCase(it->second) == "ANY";
}

// A letter or underscore, then letters, digits or underscores: safe to write bare.
bool Parser::isPlainName(const std::string& name) {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

void Parser::variableItem(int form) {
    size_t from = itemStart_;
    itemStart_ = consumed_.size();
    if (form < 1 || form > 9) return;
    std::vector<int32_t> found;
    if (!resolveItem(form, from, found)) {
        byItemOpen_ = false;
        return;
    }
    if (byActive_) {
        for (int32_t v : found) {
            byItems_.push_back(byDescending_ ? -v : v);
            byItemAt_.push_back(from < consumed_.size() ? consumed_[from].begin : pos_);
        }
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

void Parser::byAction(int what) {
    if (byItemOpen_ && consumed_.size() > byItemStart_) {  // a bare name after 29(1)
        size_t from = byItemStart_;
        byItemOpen_ = false;
        std::vector<int32_t> found;
        if (resolveItem(1, from, found)) {
            for (int32_t v : found) {
                byItems_.push_back(byDescending_ ? -v : v);
                byItemAt_.push_back(from < consumed_.size() ? consumed_[from].begin : pos_);
            }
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

void Parser::finishBy() {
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
            if (!err->reason.empty()) {
                logMessage(msg::m990_4, {err->dataSet, err->reason});
                pc_->parseError = 1;
                return;
            }
            // Said at the variable out of order, where the BY statement names it.
            size_t at = std::string::npos;
            for (size_t k = 0; k < list.size() && k < byItemAt_.size() && at == std::string::npos; ++k)
                if (support::equalsCaseBlind(access->variableName(input_, std::abs(list[k])), err->variable))
                    at = byItemAt_[k];
            if (at != std::string::npos)
                logAt(at, msg::m990_8, {err->variable, err->observation});
            else
                logMessage(msg::m990_8, {err->variable, err->observation});
            pc_->parseError = 1;
        }
    }
}

}  // namespace minihost::parser::walk
