/*
 * Scans a step's option texts and its title and footnote lines for BY placeholders and logs a
 * warning for those that will stay as written. The scanner turns one text into records in text
 * order, a grouping step folds identical spellings into a first occurrence and a count, and a last
 * step words the reason. The BY variables of the whole step are gathered before any text is
 * judged, since titles are checked against them. Option texts are warned about whatever the BY
 * statement says. The groups point into the scanned records, so those records must stay alive and
 * unmoved until the warnings are logged.
 */
#include "minihost/runner/by_placeholders.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <string>

#include "minihost/support/text_util.h"
#include "minihost/supervisor/host.h"
#include "zor/spelling.h"

namespace minihost::runner {

namespace {

// Only the text is folded to upper case, so `word` must be given in upper case. `at` must not
// exceed the text's size, or the unsigned subtraction wraps and the length test passes wrongly.
bool startsCaseBlind(std::string_view text, size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(text[at + k])) != word[k]) return false;
    return true;
}

// The result is a view into the caller's characters, not a copy; a text of blanks only gives an
// empty view.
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

// Number 1 is written without its digit: 1 gives TITLE, 2 gives TITLE2.
std::string titleName(bool footnote, int number) {
    return std::string(footnote ? "FOOTNOTE" : "TITLE") + (number == 1 ? std::string() : std::to_string(number));
}

}  // namespace

std::vector<ByPlaceholder> byPlaceholders(std::string_view text) {
    std::vector<ByPlaceholder> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '#') continue;
        if (startsCaseBlind(text, i, "#GROUPLINE")) {
            ByPlaceholder p;
            p.written = std::string(text.substr(i, 10));
            p.at = i;
            p.groupLine = true;
            out.push_back(std::move(p));
            // With the loop's own increment this steps over all 10 characters of the word.
            i += 9;
            continue;
        }
        for (std::string_view word : {std::string_view("#VALUE"), std::string_view("#NAME")}) {
            if (!startsCaseBlind(text, i, word)) continue;
            size_t j = i + word.size();
            ByPlaceholder p;
            p.at = i;
            if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
                // The data layer reads up to the digit that passes 100000 and, finding no BY
                // variable of that number, leaves the whole placeholder as written.
                int n = 0;
                const size_t first = j;
                while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
                    // Stopping the sum keeps it within an int however many digits follow, while
                    // `j` still passes them all. For #VALUE1234567 the number stays at 123456 and
                    // `digits` keeps all seven for the message.
                    if (n < 100000) n = n * 10 + (text[j] - '0');
                    ++j;
                }
                p.number = n;
                p.digits = std::string(text.substr(first, j - first));
            } else if (j < text.size() && text[j] == '(') {
                const size_t close = text.find(')', j);
                // Only the text up to the parenthesis is taken, so placeholders later in the same
                // text are still found.
                if (close == std::string_view::npos) {
                    p.unclosed = true;
                    j += 1;
                } else {
                    // Blanks inside the parentheses are dropped from the name but stay in
                    // `written`: "#VALUE( Sex )" names "Sex".
                    p.name = std::string(trimmed(text.substr(j + 1, close - j - 1)));
                    j = close + 1;
                }
            } else {
                // A bare #VALUE or #NAME is no placeholder; `i` is unchanged, so the scan goes on
                // at the next character.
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

namespace {

// The placeholders of one text that stand as written, each as written once: the first, and how
// many times it stands there.
struct Repeated {
    const ByPlaceholder* first;
    int count;
};
// Groups keep the order of first appearance. Spellings are compared exactly, so #value1 and
// #VALUE1 are two groups and get a warning each.
std::vector<Repeated> eachOnce(const std::vector<ByPlaceholder>& found) {
    std::vector<Repeated> out;
    for (const ByPlaceholder& p : found) {
        auto same = std::find_if(out.begin(), out.end(), [&](const Repeated& r) { return r.first->written == p.written; });
        if (same != out.end())
            ++same->count;
        else
            out.push_back({&p, 1});
    }
    return out;
}

// "TITLE", or "TITLE, 3000 times," for a placeholder written more than once there.
std::string whereWritten(const std::string& where, int count) {
    return count > 1 ? where + ", " + std::to_string(count) + " times," : where;
}

// Why a placeholder of a step with a BY statement stands as written; "" when it is replaced.
std::pair<std::string, std::string> whyNotReplaced(const ByPlaceholder& p, const std::vector<std::string>& byVariables) {
    const std::string theirs = byVariables.size() == 1 ? "its BY variable is " + listed(byVariables)
                                                       : "its BY variables are " + listed(byVariables);
    // Tested first because an unclosed placeholder also has no name and number 0, which the last
    // test would take for a number below 1.
    if (p.unclosed)
        return {"its parenthesis is not closed (" + p.written + "name) names a BY variable; " + theirs + ")", std::string()};
    if (!p.name.empty()) {
        for (const std::string& v : byVariables)
            if (support::equalsCaseBlind(v, p.name)) return {};
        return {p.name + " is not a BY variable of the step (" + theirs + ")", zor::spelling::didYouMean(p.name, byVariables)};
    }
    // With two BY variables, #VALUE3 fails here as 3 > 2. The message uses the digits as written
    // because `number` may be cut short.
    if (p.number > 0 && static_cast<size_t>(p.number) > byVariables.size())
        return {"the step has no BY variable " + p.digits + " (" + theirs + ")", std::string()};
    if (!p.groupLine && p.number == 0 && p.name.empty())
        return {"BY variables are numbered from 1 (" + theirs + ")", std::string()};
    return {};
}

}  // namespace

void checkByPlaceholders(const TitleLines& titles, const std::deque<parser::UserStatement>& statements) {
    std::vector<std::string> byVariables;
    bool byStatement = false;
    for (const parser::UserStatement& st : statements) {
        if (st.keyword != "BY") continue;
        // Kept apart from the list of names, which alone could not tell a missing BY statement
        // from one without names.
        byStatement = true;
        byVariables.insert(byVariables.end(), st.names.begin(), st.names.end());
    }
    // An option's text: never replaced.
    for (const parser::UserStatement& st : statements)
        for (const parser::UserOption& option : st.options)
            for (size_t k = 0; k < option.values.size(); ++k) {
                const std::vector<ByPlaceholder> found = byPlaceholders(option.values[k]);
                for (const Repeated& r : eachOnce(found)) {
                    // An option may have fewer recorded positions than values; the rest are
                    // reported at the option itself.
                    const SourcePosition at = k < option.valueOptionAt.size() ? option.valueOptionAt[k] : option.at;
                    const std::string where =
                        option.name + (option.assigned ? "=" : "") + " of the " + st.keyword + " statement";
                    logMessageAt(at, msg::m990_181, {r.first->written, whereWritten(where, r.count)});
                }
            }
    // A title or footnote line: replaced when its variable is one of the BY statement's. Each
    // placeholder is named where it stands in the line's texts.
    for (const bool footnote : {false, true})
        for (const auto& [number, parts] : footnote ? titles.footnotes() : titles.titles()) {
            // `found` and `where` grow in step, one position for each placeholder. Offsets count
            // from the start of their own part, so each is turned into a program position before
            // the parts are merged.
            std::vector<ByPlaceholder> found;
            std::vector<SourcePosition> where;
            for (const TitlePart& part : parts) {
                if (part.kind != 'T') continue;
                for (ByPlaceholder& p : byPlaceholders(part.text)) {
                    where.push_back(part.positionOf(p.at));
                    found.push_back(std::move(p));
                }
            }
            const std::string line = titleName(footnote, number);
            for (const Repeated& r : eachOnce(found)) {
                // The pointer's distance from the start of `found` is the index of its position.
                // This holds because grouping starts only after `found` has stopped growing.
                const SourcePosition at = where[static_cast<size_t>(r.first - found.data())];
                const std::string in = whereWritten(line, r.count);
                // Without a BY statement nothing can be filled in, so even #GROUPLINE is warned
                // about; with one, #GROUPLINE gets an empty reason and no warning.
                if (!byStatement) {
                    logMessageAt(at, msg::m990_182, {r.first->written, in});
                    continue;
                }
                const auto [why, hint] = whyNotReplaced(*r.first, byVariables);
                if (!why.empty()) logMessageAt(at, msg::m990_183, {r.first->written, in, why, hint});
            }
        }
}

}  // namespace minihost::runner
