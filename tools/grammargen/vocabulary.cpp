#include "vocabulary.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

namespace grammargen {
namespace {

std::string withoutDollar(std::string word) {
    if (!word.empty() && word.back() == '$') word.pop_back();
    return word;
}

// A keyword, or a group of keywords that mean the same ("DESCRIPTION/DES$"): its spellings.
std::vector<std::string> spellingsOf(const Node& n) {
    if (n.kind == Node::Keyword) return {withoutDollar(n.text)};
    if (n.kind != Node::Alt || n.children.empty()) return {};
    std::vector<std::string> out;
    for (const Node& s : n.children) {
        if (s.kind != Node::Seq || s.children.size() != 1 || s.children[0].kind != Node::Keyword) return {};
        out.push_back(withoutDollar(s.children[0].text));
    }
    return out;
}

bool isPunct(const Node& n, const char* text) { return n.kind == Node::Punct && n.text == text; }

// Whether a node reads a "/" anywhere (rules followed).
bool readsSlash(const Description& d, const Node& n, std::set<std::string>& seen) {
    if (isPunct(n, "/")) return true;
    if (n.kind == Node::Ref) {
        auto it = d.rules.find(n.text);
        if (it == d.rules.end() || !seen.insert(n.text).second) return false;
        return readsSlash(d, it->second.body, seen);
    }
    for (const Node& c : n.children)
        if (readsSlash(d, c, seen)) return true;
    return false;
}

// Whether a rule reads values rather than options: variable items, number lists, BY items.
bool isValueRule(const Node& n) {
    if (n.kind == Node::Action && (n.actionKind == 9 || n.actionKind == 10 || n.actionKind == 19 || n.actionKind == 29))
        return true;
    for (const Node& c : n.children)
        if (isValueRule(c)) return true;
    return false;
}

// How the values of a node are written, in the guide's words.
class Describer {
public:
    explicit Describer(const Description& d) : d_(d) {}

    std::string operator()(const std::vector<Node>& items) const {
        Node seq;
        seq.kind = Node::Seq;
        seq.children = items;
        return tidy(describe(seq, 0));
    }

private:
    static std::string tidy(std::string s) {
        auto replaceAll = [&s](const std::string& from, const std::string& to) {
            for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
                s.replace(at, from.size(), to);
        };
        replaceAll("  ", " ");
        replaceAll(" = ", "=");
        replaceAll("( ", "(");
        replaceAll(" )", ")");
        replaceAll(" ,", ",");
        while (!s.empty() && s.front() == ' ') s.erase(s.begin());
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

    static std::string tokenClass(const std::string& c) {
        if (c == "NAMEX") return "name";
        if (c == "QS") return "'text'";
        if (c == "INT") return "whole number";
        if (c == "NBR") return "number";
        if (c == "DATE") return "date";
        if (c == "TIME") return "time";
        if (c == "DATETIME") return "date-time";
        if (c == "COMPOUND") return "library.member";
        if (c == "FMT") return "format";
        if (c == "VLITERAL") return "'name'n";
        if (c == "MISSING") return ".";
        return c;
    }

    std::string describe(const Node& n, int depth) const {
        switch (n.kind) {
            case Node::Keyword: return withoutDollar(n.text);
            case Node::TokenClass: return tokenClass(n.text);
            case Node::Punct: return n.text;
            case Node::Action:
            case Node::Wins: return {};
            case Node::Ref: {
                if (auto doc = d_.valueDocs.find(n.text); doc != d_.valueDocs.end()) return doc->second;
                auto it = d_.rules.find(n.text);
                if (it == d_.rules.end() || depth > 8) return n.text;
                return describe(it->second.body, depth + 1);
            }
            case Node::Opt: return "[" + describe(n.children[0], depth) + "]";
            case Node::Star:
            case Node::Plus: {
                const std::string inner = describe(n.children[0], depth);
                const bool simple = inner.find(' ') == std::string::npos;
                return (simple ? inner : "(" + inner + ")") + " ...";
            }
            case Node::Seq: {
                std::string out, range;
                for (const Node& c : n.children) {
                    if (c.kind == Node::Action && c.actionKind == 20 && !c.args.empty() && !c.args[0].isParam) {
                        range = c.args.size() > 1 && !c.args[1].isParam
                                    ? " from " + std::to_string(c.args[0].value) + " to " + std::to_string(c.args[1].value)
                                    : " of " + std::to_string(c.args[0].value) + " or more";
                        continue;
                    }
                    const std::string part = describe(c, depth);
                    if (part.empty()) continue;
                    out += (out.empty() ? "" : " ") + part + range;
                    range.clear();
                }
                return out;
            }
            case Node::Alt: {
                if (auto words = spellingsOf(n); !words.empty()) return words[0];
                std::vector<std::string> parts;
                for (const Node& c : n.children) {
                    const std::string part = describe(c, depth);
                    if (!part.empty() && std::find(parts.begin(), parts.end(), part) == parts.end())
                        parts.push_back(part);
                }
                std::string out;
                for (const auto& p : parts) out += (out.empty() ? "" : " | ") + p;
                return parts.size() > 1 && depth > 0 ? "(" + out + ")" : out;
            }
        }
        return {};
    }

    const Description& d_;
};

class Collector {
public:
    Collector(const Description& d, StatementEntry& out) : d_(d), out_(out), describe_(d) {}

    void walk(const Node& n) {
        switch (n.kind) {
            case Node::Seq: walkSeq(n); break;
            case Node::Alt:
            case Node::Opt:
            case Node::Star:
            case Node::Plus:
                for (const Node& c : n.children) walk(c);
                break;
            case Node::Ref: {
                auto it = d_.rules.find(n.text);
                if (it == d_.rules.end() || isValueRule(it->second.body) || !visiting_.insert(n.text).second) break;
                walk(it->second.body);
                visiting_.erase(n.text);
                break;
            }
            case Node::Punct:
                if (n.text == "/") afterSlash_ = true;
                break;
            default: break;
        }
    }

    bool afterSlash() const { return afterSlash_; }

private:
    void walkSeq(const Node& seq) {
        const auto& c = seq.children;
        for (size_t i = 0; i < c.size(); ++i) {
            const std::vector<std::string> words = spellingsOf(c[i]);
            if (words.empty()) {
                walk(c[i]);
                continue;
            }
            OptionEntry option;
            option.spellings = words;
            option.beforeSlash = !afterSlash_;
            if (i + 1 < c.size() && isPunct(c[i + 1], "=")) {
                option.takesValue = true;
                option.values = describe_(std::vector<Node>(c.begin() + static_cast<std::ptrdiff_t>(i) + 2, c.end()));
                add(std::move(option));
                return;  // the rest of the sequence is the value
            }
            // KW [= value], the option's own actions (its flag) before or after the value
            size_t j = i + 1;
            while (j < c.size() && c[j].kind == Node::Action) ++j;
            if (j < c.size() && c[j].kind == Node::Opt) {
                const Node& alt = c[j].children[0];
                if (alt.children.size() == 1 && !alt.children[0].children.empty() &&
                    isPunct(alt.children[0].children[0], "=")) {
                    const auto& inner = alt.children[0].children;
                    option.takesValue = option.valueOptional = true;
                    option.values = describe_(std::vector<Node>(inner.begin() + 1, inner.end()));
                    add(std::move(option));
                    i = j;
                    continue;
                }
            }
            add(std::move(option));
        }
    }

    void add(OptionEntry option) {
        for (OptionEntry& known : out_.options) {
            if (known.spellings[0] != option.spellings[0]) continue;
            // One keyword with several forms (a value or a list, say): each form once.
            if (!option.values.empty() && known.values.find(option.values) == std::string::npos)
                known.values += (known.values.empty() ? "" : " | ") + option.values;
            return;
        }
        out_.options.push_back(std::move(option));
    }

    const Description& d_;
    StatementEntry& out_;
    Describer describe_;
    std::set<std::string> visiting_;
    bool afterSlash_ = false;
};

// What a statement body holds before its "/": its first sequence up to the part that reads it.
std::string requiredPart(const Description& d, const Node& body) {
    if (body.kind != Node::Alt || body.children.size() != 1) return {};
    const Node& seq = body.children[0];
    std::set<std::string> seen;
    if (!readsSlash(d, seq, seen)) return {};
    std::vector<Node> before;
    for (const Node& c : seq.children) {
        std::set<std::string> again;
        if (readsSlash(d, c, again)) break;
        before.push_back(c);
    }
    return Describer(d)(before);
}

}  // namespace

std::vector<StatementEntry> collectVocabulary(const Description& d) {
    std::vector<StatementEntry> out;
    if (auto proc = d.rules.find("proc_statement"); proc != d.rules.end()) {
        StatementEntry entry;
        entry.keywords = {"PROC"};
        Collector(d, entry).walk(proc->second.body);
        for (OptionEntry& o : entry.options) o.beforeSlash = false;
        out.push_back(std::move(entry));
    }
    for (const StatementInfo& info : d.statements) {
        auto rule = d.rules.find(info.bodyRule);
        if (rule == d.rules.end()) continue;
        StatementEntry entry;
        entry.keywords = info.keywords;
        Collector collector(d, entry);
        collector.walk(rule->second.body);
        if (collector.afterSlash()) entry.required = requiredPart(d, rule->second.body);
        else
            for (OptionEntry& o : entry.options) o.beforeSlash = false;
        out.push_back(std::move(entry));
    }
    return out;
}

namespace {

std::string cppString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A Markdown table cell: "|" and line ends would break the row.
std::string cell(std::string s) {
    std::string out;
    for (char c : s) {
        if (c == '|') out += "\\|";
        else if (c == '\n') out += ' ';
        else out += c;
    }
    return out;
}

std::string code(const std::string& s) { return s.empty() ? std::string() : "`" + s + "`"; }

// The anchor of a statement's section: "stmt-qvplot-xaxis" for the XAXIS, X2AXIS statement of
// QVPLOT (its first keyword, lower case), written before the section's heading.
std::string anchorOf(const std::string& procedure, const StatementEntry& st) {
    std::string id = "stmt-" + procedure + "-" + st.keywords[0];
    for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return id;
}

std::string linkTo(const std::string& procedure, const StatementEntry& st, const std::string& shown) {
    return "[" + shown + "](#" + anchorOf(procedure, st) + ")";
}

// What an option is written as in the index: its spelling, and "=" when it takes a value.
std::string writtenAs(const OptionEntry& o, const std::string& spelling) {
    return spelling + (o.valueOptional ? "[=]" : o.takesValue ? "=" : "");
}

// The two indexes at the head of the page: every statement of each procedure, linked to its
// section; then every option spelling, alphabetically, with the statements that take it.
void emitIndexes(const std::vector<std::pair<Vocabulary, const Description*>>& procedures, std::ostream& out) {
    // Every statement keyword, alphabetically, with its section in each procedure that has it.
    std::map<std::string, std::vector<std::string>> byStatement;
    for (size_t k = 0; k < procedures.size(); ++k) {
        const auto& [procedure, statements] = procedures[k].first;
        for (const StatementEntry& st : statements)
            for (const std::string& kw : st.keywords) {
                auto& row = byStatement[kw];
                row.resize(procedures.size());
                std::string section;
                for (const auto& name : st.keywords) section += (section.empty() ? "" : ", ") + name;
                row[k] = linkTo(procedure, st, section);
            }
    }
    out << "\n## Index by statement\n\n| statement |";
    for (const auto& p : procedures) out << " PROC " << p.first.first << " |";
    out << "\n|---|";
    for (size_t k = 0; k < procedures.size(); ++k) out << "---|";
    out << "\n";
    for (const auto& [keyword, row] : byStatement) {
        out << "| " << code(keyword) << " |";
        for (const std::string& link : row) out << " " << (link.empty() ? std::string("-") : cell(link)) << " |";
        out << "\n";
    }
    // option as written -> per procedure, the statements taking it (in the grammar's order)
    std::map<std::string, std::vector<std::pair<std::string, std::vector<const StatementEntry*>>>> byOption;
    for (const auto& [vocabulary, description] : procedures) {
        const auto& [procedure, statements] = vocabulary;
        for (const StatementEntry& st : statements)
            for (const OptionEntry& o : st.options)
                for (const std::string& spelling : o.spellings) {
                    auto& perProcedure = byOption[writtenAs(o, spelling)];
                    if (perProcedure.empty() || perProcedure.back().first != procedure)
                        perProcedure.push_back({procedure, {}});
                    auto& list = perProcedure.back().second;
                    if (std::find(list.begin(), list.end(), &st) == list.end()) list.push_back(&st);
                }
    }
    out << "\n## Index by option\n\n"
           "Every option, alphabetically, with the statements that take it.\n\n"
           "| option | statements |\n|---|---|\n";
    for (const auto& [option, perProcedure] : byOption) {
        std::string where;
        for (const auto& [procedure, list] : perProcedure) {
            where += (where.empty() ? "" : "; ") + procedure + ":";
            const char* sep = " ";
            for (const StatementEntry* st : list) {
                where += sep + linkTo(procedure, *st, st->keywords[0]);
                sep = ", ";
            }
        }
        out << "| " << cell(code(option)) << " | " << cell(where) << " |\n";
    }
}

}  // namespace

void emitWords(const std::vector<Vocabulary>& procedures, std::ostream& out) {
    out << "// Generated by grammargen from the procedures' grammar descriptions; do not edit.\n"
           "// One row per procedure, statement keyword and option spelling (an empty word: the statement\n"
           "// itself), in the grammars' order.\n"
           "#include \"minihost/parser/procedure_words.h\"\n\n"
           "namespace minihost::parser {\n\n"
           "const ProcedureWord kProcedureWords[] = {\n";
    size_t rows = 0;
    for (const auto& [procedure, statements] : procedures) {
        for (const StatementEntry& st : statements) {
            for (const std::string& kw : st.keywords) {
                out << "    {" << cppString(procedure) << ", " << cppString(kw) << ", \"\", false},\n";
                ++rows;
                for (const OptionEntry& o : st.options)
                    for (const std::string& spelling : o.spellings) {
                        out << "    {" << cppString(procedure) << ", " << cppString(kw) << ", " << cppString(spelling)
                            << ", " << (o.takesValue ? "true" : "false") << "},\n";
                        ++rows;
                    }
            }
        }
    }
    out << "};\n\nconst std::size_t kProcedureWordCount = " << rows << ";\n\n}  // namespace minihost::parser\n";
}

void emitOptionTable(const std::vector<std::pair<Vocabulary, const Description*>>& procedures, std::ostream& out) {
    out << "<!-- Generated by grammargen from the grammar descriptions (plot/qvplot.grammar,\n"
           "     panel/qvpanel.grammar and the files they include); do not edit: change the\n"
           "     grammar's \"doc\" lines, and the build writes this table anew. -->\n\n"
           "# Statements and options\n\n"
           "Every statement each procedure accepts, with its options, after two indexes: the statements,\n"
           "and every option with the statements that take it. A keyword is written in any case;\n"
           "`A/B` gives two spellings of one option; in the values, `[x]` is optional, `x ...` may be\n"
           "repeated and `a | b` is one or the other. Options of a plot statement follow a `/`. An option\n"
           "given twice takes its last value. The names a value may take (formats, colours, marker symbols,\n"
           "line patterns, annotation functions) are listed in [the lists of names](lists.md).\n";
    emitIndexes(procedures, out);
    for (const auto& [vocabulary, description] : procedures) {
        const auto& [procedure, statements] = vocabulary;
        out << "\n## PROC " << procedure << "\n";
        for (const StatementEntry& st : statements) {
            std::string title;
            for (const auto& kw : st.keywords) title += (title.empty() ? "" : ", ") + kw;
            out << "\n<a id=\"" << anchorOf(procedure, st) << "\"></a>\n\n### " << procedure << " " << title << "\n\n";
            if (auto doc = description->statementDocs.find(st.keywords[0]); doc != description->statementDocs.end())
                out << doc->second << "\n\n";
            if (!st.required.empty()) out << "Written: `" << st.keywords[0] << " " << st.required << "`\n\n";
            if (st.options.empty()) continue;
            out << "| option | values | meaning | default |\n|---|---|---|---|\n";
            for (const OptionEntry& o : st.options) {
                std::string name;
                const std::string equals = o.valueOptional ? "[=]" : o.takesValue ? "=" : "";
                for (const auto& s : o.spellings) name += (name.empty() ? "" : ", ") + code(s + equals);
                if (o.beforeSlash) name += " (before `/`)";
                const OptionDoc* doc = nullptr;
                for (const std::string& kw : st.keywords)
                    if (auto it = description->optionDocs.find(kw + ":" + o.spellings[0]); it != description->optionDocs.end())
                        doc = &it->second;
                if (!doc)
                    if (auto it = description->optionDocs.find(o.spellings[0]); it != description->optionDocs.end())
                        doc = &it->second;
                std::string values = o.takesValue ? o.values : "(no value)";
                if (o.valueOptional) values = "[" + values + "]";
                // A flag is off unless it is given; one of a pair (FILL and NOFILL) is not: with
                // neither given, the statement draws as it does by default.
                const std::string& keyword = o.spellings[0];
                const auto flagNamed = [&st](const std::string& name) {
                    return std::any_of(st.options.begin(), st.options.end(), [&](const OptionEntry& other) {
                        return !other.takesValue && other.spellings[0] == name;
                    });
                };
                const std::string other = keyword.rfind("NO", 0) == 0 ? keyword.substr(2) : "NO" + keyword;
                const bool paired = !o.takesValue && flagNamed(other);
                const std::string byDefault = doc && !doc->defaultValue.empty() ? doc->defaultValue
                                              : o.takesValue                    ? std::string()
                                              : paired ? "neither it nor " + other + ": the statement's own look"
                                                       : std::string("off");
                out << "| " << cell(name) << " | " << cell(values) << " | " << cell(doc ? doc->meaning : "") << " | "
                    << cell(byDefault) << " |\n";
            }
        }
    }
}

}  // namespace grammargen
