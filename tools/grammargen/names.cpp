#include "names.h"

#include <algorithm>
#include <map>
#include <set>

namespace grammargen {
namespace {

// A rule argument's number and the name it stands under ("" when the call gave none).
struct Val {
    int value = 0;
    std::string name;
    std::string file;
    int line = 0;
};

using Env = std::map<std::string, Val>;

std::string at(const std::string& file, int line) { return file + ":" + std::to_string(line); }

[[noreturn]] void fail(const std::string& file, int line, const std::string& what) {
    throw DescriptionError(at(file, line) + ": " + what);
}

// Names C++ keeps for itself (a leading "_" and a capital, or "__") cannot be constants.
bool usableName(const std::string& n) {
    if (n.empty() || std::isdigit(static_cast<unsigned char>(n[0]))) return false;
    if (n[0] == '_' || n.find("__") != std::string::npos) return false;
    for (char c : n)
        if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// The cell count a rule's own @open gives (not looking into other rules), -1 for none.
int openedCells(const Node& n) {
    if (n.kind == Node::Action && n.actionKind == 3 && n.args.size() == 1 && !n.args[0].isParam) return n.args[0].value;
    for (const Node& c : n.children)
        if (int k = openedCells(c); k >= 0) return k;
    return -1;
}

// The first keyword of an alternative (inside groups, not inside other rules), "" for none.
std::string firstKeyword(const Node& n) {
    if (n.kind == Node::Keyword) {
        std::string k = n.text;
        if (!k.empty() && k.back() == '$') k.pop_back();
        return k;
    }
    if (n.kind == Node::Ref) return "";
    for (const Node& c : n.children) {
        std::string k = firstKeyword(c);
        if (!k.empty()) return k;
    }
    return "";
}

class Namer {
public:
    explicit Namer(const Description& d) : d_(d) {}

    std::vector<CellSpace> run() {
        for (const std::string& r : d_.ruleOrder) {
            const Rule& rule = d_.rules.at(r);
            if (rule.space.empty()) continue;
            root_ = "rule " + rule.name;
            CellSpace& sp = space(rule.space);
            sp.statements.push_back(rule.name);
            sp.cells = std::max(sp.cells, openedCells(rule.body));
            walkRule(rule, {}, rule.space);
        }
        for (const StatementInfo& s : d_.statements) {
            if (!s.space.empty()) {
                CellSpace& sp = space(s.space);
                sp.statements.insert(sp.statements.end(), s.keywords.begin(), s.keywords.end());
                sp.cells = std::max(sp.cells, s.cells);
            }
            auto it = d_.rules.find(s.bodyRule);
            if (it == d_.rules.end()) continue;
            root_ = "statement " + s.keywords[0];
            walkRule(it->second, {}, s.space);
        }
        for (const ExtraName& e : d_.extraNames) record(e.space, e.flag, e.name, e.number, e.file, e.line);

        std::vector<CellSpace> out;
        for (const std::string& name : spaceOrder_) {
            CellSpace sp = spaces_.at(name);
            for (bool flag : {false, true}) {
                auto& list = flag ? sp.flagNames : sp.cellNames;
                for (const auto& [n, v] : named_[{name, flag}]) list.push_back(v);
                std::sort(list.begin(), list.end(), [](const NamedNumber& a, const NamedNumber& b) {
                    return a.number != b.number ? a.number < b.number : a.name < b.name;
                });
            }
            out.push_back(std::move(sp));
        }
        return out;
    }

private:
    CellSpace& space(const std::string& name) {
        auto it = spaces_.find(name);
        if (it == spaces_.end()) {
            spaceOrder_.push_back(name);
            CellSpace sp;
            sp.name = name;
            it = spaces_.emplace(name, sp).first;
        }
        return it->second;
    }

    void record(const std::string& spaceName, bool flag, const std::string& name, int number, const std::string& file,
                int line) {
        const char* what = flag ? "flag" : "cell";
        if (!usableName(name))
            fail(file, line, std::string(what) + " name '" + name + "' is not usable as a constant (capitals, digits and "
                                                   "'_', not starting with '_' and without '__'); write `as NAME`");
        space(spaceName);
        auto& names = named_[{spaceName, flag}];
        auto it = names.find(name);
        if (it == names.end()) {
            names.emplace(name, NamedNumber{name, number, file, line});
            return;
        }
        if (it->second.number != number)
            fail(file, line, std::string(what) + " name " + name + " of space " + spaceName + " stands for " +
                                 std::to_string(number) + " here and for " + std::to_string(it->second.number) +
                                 " at " + at(it->second.file, it->second.line));
    }

    void walkRule(const Rule& rule, const std::vector<Val>& args, const std::string& spaceName) {
        std::string key = spaceName + "|" + rule.name;
        for (const Val& v : args) key += "|" + std::to_string(v.value) + "=" + v.name;
        if (!walked_.insert(key).second) return;
        Env env;
        for (size_t i = 0; i < rule.params.size() && i < args.size(); ++i) env[rule.params[i]] = args[i];
        for (const Node& alt : rule.body.children) {
            std::string option = rule.optionName.empty() ? firstKeyword(alt) : rule.optionName;
            walk(alt, env, option, spaceName);
        }
    }

    // The name written on a node, with a relative "_PART" joined to the option name.
    std::string written(const Node& n, const std::string& option) const {
        if (n.name.empty() || n.name[0] != '_') return n.name;
        if (option.empty())
            fail(n.file, n.line, "'as " + n.name + "' needs an option name to follow; write the name in full");
        return option + n.name;
    }

    void walk(const Node& n, const Env& env, const std::string& option, const std::string& spaceName) {
        if (n.kind == Node::Action && (n.actionKind == 5 || storesCell(n.actionKind)) && !n.args.empty()) {
            bool flag = n.actionKind == 5;
            const Arg& a = n.args[0];
            Val v;
            if (a.isParam) {
                auto it = env.find(a.name);
                if (it == env.end()) return;  // reported by the table builder
                v = it->second;
            } else {
                v.value = a.value;
                v.name = option;
            }
            std::string name = n.name.empty() ? v.name : written(n, option);
            const char* what = flag ? "flag" : "cell";
            if (spaceName.empty())
                fail(n.file, n.line, root_ + " stores " + what + " " + std::to_string(v.value) +
                                         " but names no cell space (write `in SPACE` after its keywords)");
            if (name.empty())
                fail(a.isParam && !v.file.empty() ? v.file : n.file, a.isParam && !v.file.empty() ? v.line : n.line,
                     std::string(what) + " " + std::to_string(v.value) + " of " + root_ +
                         " has no name (write `as NAME` after it)");
            bool fromCall = a.isParam && n.name.empty() && !v.file.empty();
            record(spaceName, flag, name, v.value, fromCall ? v.file : n.file, fromCall ? v.line : n.line);
            return;
        }
        if (n.kind == Node::Ref) {
            auto it = d_.rules.find(n.text);
            if (it == d_.rules.end()) return;  // reported by the table builder
            const Rule& callee = it->second;
            std::string prefix = n.name.empty() ? option : written(n, option);
            std::vector<Val> args;
            for (size_t i = 0; i < n.args.size(); ++i) {
                const Arg& a = n.args[i];
                if (a.isParam) {
                    auto e = env.find(a.name);
                    args.push_back(e == env.end() ? Val{} : e->second);
                    continue;
                }
                Val v;
                v.value = a.value;
                v.file = n.file;
                v.line = n.line;
                std::string suffix = i < callee.paramSuffixes.size() ? callee.paramSuffixes[i] : std::string();
                if (!prefix.empty()) v.name = suffix.empty() ? prefix : prefix + "_" + suffix;
                args.push_back(v);
            }
            walkRule(callee, args, spaceName);
            return;
        }
        for (const Node& c : n.children) walk(c, env, option, spaceName);
    }

    const Description& d_;
    std::string root_;
    std::set<std::string> walked_;
    std::map<std::string, CellSpace> spaces_;
    std::vector<std::string> spaceOrder_;
    std::map<std::pair<std::string, bool>, std::map<std::string, NamedNumber>> named_;
};

std::string commentSafe(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

}  // namespace

std::vector<CellSpace> collectNames(const Description& description) { return Namer(description).run(); }

void emitNames(const std::vector<CellSpace>& spaces, const std::string& ns, const std::string& descriptionName,
               std::ostream& out) {
    out << "// Generated by grammargen from " << commentSafe(descriptionName) << "; do not edit.\n"
        << "// Cell and flag numbers of the statements, as the grammar stores them and the driver, the\n"
        << "// statistics and the translators read them: " << ns
        << "::<space>::cell::X is OptionCell X of the\n"
        << "// statement's node, ::flag::X is StatementFlags bit X. The names are given in the grammar\n"
        << "// description.\n"
        << "#pragma once\n\n"
        << "namespace " << ns << " {\n";
    for (const CellSpace& sp : spaces) {
        // The statements (or rules) whose cells these are, wrapped at 100 columns.
        std::string line = "//";
        if (sp.statements.empty()) line += " " + sp.name;
        for (size_t i = 0; i < sp.statements.size(); ++i) {
            std::string item = sp.statements[i] + (i + 1 < sp.statements.size() ? "," : "");
            if (line.size() + 1 + item.size() > 100) {
                out << "\n" << line;
                line = "//";
            }
            line += " " + item;
        }
        if (sp.cells >= 0) line += " (" + std::to_string(sp.cells) + " cells)";
        out << "\n" << line << ".\nnamespace " << sp.name << " {\n";
        // The statements' nodes hold cells 0 to kCellCount.
        if (sp.cells >= 0) out << "inline constexpr int kCellCount = " << sp.cells << ";\n";
        for (bool flag : {false, true}) {
            const auto& list = flag ? sp.flagNames : sp.cellNames;
            if (list.empty()) continue;
            out << "namespace " << (flag ? "flag" : "cell") << " {\n";
            for (const NamedNumber& n : list) out << "inline constexpr int " << n.name << " = " << n.number << ";\n";
            out << "}  // namespace " << (flag ? "flag" : "cell") << "\n";
        }
        out << "}  // namespace " << sp.name << "\n";
    }
    out << "\n}  // namespace " << ns << "\n";
}

}  // namespace grammargen
