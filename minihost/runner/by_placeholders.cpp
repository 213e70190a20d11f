#include "minihost/runner/by_placeholders.h"

#include <cctype>
#include <string>

#include "minihost/support/text_util.h"
#include "minihost/supervisor/host.h"
#include "zor/spelling.h"

namespace minihost::runner {

namespace {

bool startsCaseBlind(std::string_view text, size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(text[at + k])) != word[k]) return false;
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// "Sex", "Sex and Age", "Sex, Age and Site".
std::string listed(const std::vector<std::string>& names) {
    std::string out;
    for (size_t k = 0; k < names.size(); ++k)
        out += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
    return out;
}

std::string titleName(bool footnote, int number) {
    return std::string(footnote ? "FOOTNOTE" : "TITLE") + (number == 1 ? std::string() : std::to_string(number));
}

}  // namespace

std::vector<ByPlaceholder> byPlaceholders(std::string_view text) {
    std::vector<ByPlaceholder> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '#') continue;
        if (startsCaseBlind(text, i, "#GROUPLINE")) {
            out.push_back({std::string(text.substr(i, 10)), std::string(), 0, true});
            i += 9;
            continue;
        }
        for (std::string_view word : {std::string_view("#VALUE"), std::string_view("#NAME")}) {
            if (!startsCaseBlind(text, i, word)) continue;
            size_t j = i + word.size();
            ByPlaceholder p;
            if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
                int n = 0;
                while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) && n < 100000)
                    n = n * 10 + (text[j++] - '0');
                p.number = n;
            } else if (j < text.size() && text[j] == '(') {
                const size_t close = text.find(')', j);
                if (close == std::string_view::npos) break;
                p.name = std::string(trimmed(text.substr(j + 1, close - j - 1)));
                j = close + 1;
            } else {
                break;
            }
            p.written = std::string(text.substr(i, j - i));
            out.push_back(std::move(p));
            i = j - 1;
            break;
        }
    }
    return out;
}

void checkByPlaceholders(const TitleLines& titles, const std::deque<parser::UserStatement>& statements) {
    std::vector<std::string> byVariables;
    bool byStatement = false;
    for (const parser::UserStatement& st : statements) {
        if (st.keyword != "BY") continue;
        byStatement = true;
        byVariables.insert(byVariables.end(), st.names.begin(), st.names.end());
    }
    // An option's text: never replaced.
    for (const parser::UserStatement& st : statements)
        for (const parser::UserOption& option : st.options)
            for (size_t k = 0; k < option.values.size(); ++k)
                for (const ByPlaceholder& p : byPlaceholders(option.values[k])) {
                    const SourcePosition at = k < option.valueOptionAt.size() ? option.valueOptionAt[k] : option.at;
                    const std::string where =
                        option.name + (option.assigned ? "=" : "") + " of the " + st.keyword + " statement";
                    logMessageAt(at, msg::m990_181, {p.written, where});
                }
    // A title or footnote line: replaced when its variable is one of the BY statement's.
    for (const bool footnote : {false, true})
        for (const auto& [number, parts] : footnote ? titles.footnotes() : titles.titles())
            for (const TitlePart& part : parts) {
                if (part.kind != 'T') continue;
                const SourcePosition at{part.line, part.column};
                const std::string line = titleName(footnote, number);
                for (const ByPlaceholder& p : byPlaceholders(part.text)) {
                    if (!byStatement) {
                        logMessageAt(at, msg::m990_182, {p.written, line});
                        continue;
                    }
                    const std::string theirs = byVariables.size() == 1 ? "its BY variable is " + listed(byVariables)
                                                                       : "its BY variables are " + listed(byVariables);
                    if (!p.name.empty()) {
                        bool found = false;
                        for (const std::string& v : byVariables) found = found || support::equalsCaseBlind(v, p.name);
                        if (!found)
                            logMessageAt(at, msg::m990_183,
                                         {p.written, line, p.name + " is not a BY variable of the step (" + theirs + ")",
                                          zor::spelling::didYouMean(p.name, byVariables)});
                    } else if (p.number > 0 && static_cast<size_t>(p.number) > byVariables.size()) {
                        logMessageAt(at, msg::m990_183,
                                     {p.written, line,
                                      "the step has no BY variable " + std::to_string(p.number) + " (" + theirs + ")",
                                      std::string()});
                    } else if (!p.groupLine && p.number == 0 && p.name.empty()) {
                        logMessageAt(at, msg::m990_183,
                                     {p.written, line, "BY variables are numbered from 1 (" + theirs + ")", std::string()});
                    }
                }
            }
}

}  // namespace minihost::runner
