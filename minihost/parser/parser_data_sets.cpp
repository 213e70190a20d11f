// The parser's data sets: the one a step reads (or the last one), and the data-set options in
// parentheses after a name (see parser_walk.h).
#include "minihost/parser/parser_walk.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "minihost/parser/step_text.h"
#include "minihost/support/text_util.h"

namespace minihost::parser::walk {

void Parser::recordDataSet(const ActionRec& r) {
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

void Parser::defaultDataSet(const ActionRec& r) {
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
void Parser::readDataSetOptions() {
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
                w += '=';  // w is empty here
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
            if (*end != '\0' || n < 0 || errno == ERANGE) {
                // A whole number past the range is out of range; anything else is not a
                // row count at all.
                const std::string largest = std::to_string(std::numeric_limits<long long>::max());
                char* numberEnd = nullptr;
                const double number = std::strtod(v.c_str(), &numberEnd);
                if (!v.empty() && *numberEnd == '\0' && number == std::floor(number))
                    logAt(wordAt[k], msg::m990_40, {v, option + "=", std::string("0"), largest});
                else
                    logAt(wordAt[k], msg::m990_104,
                          {option + "=", "a whole number from 0 to " + largest, v, std::string()});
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

}  // namespace minihost::parser::walk
