#include "grammar.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <sstream>

namespace grammargen {

GrammarError::GrammarError(const std::vector<std::string>& m)
    : std::runtime_error(m.empty() ? std::string("grammar error") : m.front()), messages(m) {}

namespace {

constexpr int kFixedTerminals = 27;
constexpr int kCostInfinity = 127;

const char* const kFixedNames[kFixedTerminals] = {
    "ENDJB", "NAMEX", "QS", "INT", "NBR", "COMPOUND", "FMT", "DATE", "TIME", "DATETIME",
    "MISSING", "VLITERAL", "CATNAME", "ZORDS", "RESERVED1", "RESERVED2", "RESERVED3",
    "RESERVED4", "RESERVED5", "%", "(", ")", ",", "-", "/", ":", "="};

int fixedCode(const std::string& name) {
    if (name == ";") return 1;
    for (int i = 0; i < kFixedTerminals; ++i)
        if (name == kFixedNames[i]) return i + 1;
    return 0;
}

// Deletion and insertion costs of the terminals with their own cost.
int deletionCost(int code, int T) {
    if (code == T) return kCostInfinity;
    switch (code) {
        case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: return 50;
        default: return 10;
    }
}
int insertionCost(int code, int T) {
    if (code == T) return kCostInfinity;
    switch (code) {
        case 2: return 1;    // NAMEX
        case 3: return 2;    // QS
        case 4: return 2;    // INT
        case 7: return 3;    // FMT
        case 5: return 4;    // NBR
        case 6: return 5;    // COMPOUND
        case 8: case 9: case 10: case 11: return 50;  // DATE TIME DATETIME MISSING
        default: return 10;
    }
}

struct Sym {
    enum Type { Term, Nonterm, Act } type = Term;
    int id = 0;          // fixed terminal code, nonterminal index or action index
    std::string keyword; // keywords get their codes once all are known
};

struct RawProd {
    std::vector<Sym> rhs;
    bool wins = false;
    std::string file;
    int line = 0;
    std::string text;
};

using Env = std::map<std::string, int>;

class Expander {
public:
    explicit Expander(const Description& d) : d_(d) {}

    std::vector<std::string> names;
    std::vector<std::vector<RawProd>> prods;
    std::vector<std::string> ruleOf;  // named rule each nonterminal comes from
    std::vector<std::pair<int, std::vector<int>>> actions;
    std::set<std::string> keywords;
    std::vector<std::string> errors;

    void run() {
        newNonterminal("goal", "goal");
        auto it = d_.rules.find("start");
        if (it == d_.rules.end()) {
            errors.push_back("the description has no rule named 'start' (the first statement begins there)");
            return;
        }
        Node at;
        int start = instantiate("start", {}, at);
        RawProd goal;
        goal.rhs.push_back(Sym{Sym::Nonterm, start, {}});
        goal.rhs.push_back(Sym{Sym::Term, -1, {}});  // "$$$", coded later
        goal.text = "start $$$";
        goal.file = it->second.file;
        goal.line = it->second.line;
        prods[0].push_back(goal);
    }

private:
    int newNonterminal(const std::string& name, const std::string& rule) {
        names.push_back(name);
        prods.emplace_back();
        ruleOf.push_back(rule);
        return static_cast<int>(names.size()) - 1;
    }

    int actionId(int kind, std::vector<int> args) {
        auto key = std::make_pair(kind, args);
        auto it = actionIds_.find(key);
        if (it != actionIds_.end()) return it->second;
        int id = static_cast<int>(actions.size());
        actions.push_back(key);
        actionIds_[key] = id;
        return id;
    }

    int resolve(const Arg& a, const Env& env, const Node& at) {
        if (!a.isParam) return a.value;
        auto it = env.find(a.name);
        if (it == env.end()) {
            errors.push_back(at.file + ":" + std::to_string(at.line) + ": parameter '" + a.name + "' has no value here");
            return 0;
        }
        return it->second;
    }

    int instantiate(const std::string& name, const std::vector<int>& args, const Node& at) {
        std::string key = name;
        if (!args.empty()) {
            key += "(";
            for (size_t i = 0; i < args.size(); ++i) key += (i ? "," : "") + std::to_string(args[i]);
            key += ")";
        }
        auto found = instances_.find(key);
        if (found != instances_.end()) return found->second;
        auto it = d_.rules.find(name);
        if (it == d_.rules.end()) {
            errors.push_back(at.file + ":" + std::to_string(at.line) + ": rule '" + name + "' is not defined");
            int nt = newNonterminal(key, name);
            instances_[key] = nt;
            prods[nt].push_back(RawProd{});
            return nt;
        }
        const Rule& r = it->second;
        if (r.params.size() != args.size()) {
            errors.push_back(at.file + ":" + std::to_string(at.line) + ": rule '" + name + "' takes " +
                             std::to_string(r.params.size()) + " arguments, given " + std::to_string(args.size()));
        }
        int nt = newNonterminal(key, name);
        instances_[key] = nt;
        Env env;
        for (size_t i = 0; i < r.params.size() && i < args.size(); ++i) env[r.params[i]] = args[i];
        addAlternatives(nt, r.body, env, name);
        return nt;
    }

    void addAlternatives(int nt, const Node& alt, const Env& env, const std::string& rule) {
        for (const Node& seq : alt.children) {
            RawProd p;
            p.file = seq.file;
            p.line = seq.line;
            p.text = seq.source;
            for (const Node& item : seq.children) {
                if (item.kind == Node::Wins) {
                    p.wins = true;
                    continue;
                }
                expandItem(item, env, rule, p.rhs);
            }
            prods[nt].push_back(std::move(p));
        }
    }

    int helper(const std::string& rule, const char* what, const Node& at) {
        int n = ++helperCount_[rule];
        return newNonterminal(rule + "." + what + std::to_string(n) + "@" + std::to_string(at.line), rule);
    }

    void expandItem(const Node& item, const Env& env, const std::string& rule, std::vector<Sym>& out) {
        switch (item.kind) {
            case Node::Keyword:
                keywords.insert(item.text);
                out.push_back(Sym{Sym::Term, 0, item.text});
                return;
            case Node::TokenClass:
            case Node::Punct:
                out.push_back(Sym{Sym::Term, fixedCode(item.text), {}});
                return;
            case Node::Action: {
                std::vector<int> args;
                for (const Arg& a : item.args) args.push_back(resolve(a, env, item));
                out.push_back(Sym{Sym::Act, actionId(item.actionKind, args), {}});
                return;
            }
            case Node::Ref: {
                std::vector<int> args;
                for (const Arg& a : item.args) args.push_back(resolve(a, env, item));
                out.push_back(Sym{Sym::Nonterm, instantiate(item.text, args, item), {}});
                return;
            }
            case Node::Alt: {
                if (item.children.size() == 1) {  // plain grouping: inline
                    for (const Node& i : item.children[0].children)
                        if (i.kind != Node::Wins) expandItem(i, env, rule, out);
                    return;
                }
                int nt = helper(rule, "group", item);
                addAlternatives(nt, item, env, rule);
                out.push_back(Sym{Sym::Nonterm, nt, {}});
                return;
            }
            case Node::Opt: {
                int nt = helper(rule, "opt", item);
                addAlternatives(nt, item.children[0], env, rule);
                RawProd empty;
                empty.file = item.file;
                empty.line = item.line;
                empty.text = "(nothing)";
                prods[nt].push_back(empty);
                out.push_back(Sym{Sym::Nonterm, nt, {}});
                return;
            }
            case Node::Star:
            case Node::Plus: {
                int star = helper(rule, "more", item);
                addAlternatives(star, item.children[0], env, rule);
                for (RawProd& p : prods[star]) p.rhs.push_back(Sym{Sym::Nonterm, star, {}});
                RawProd empty;
                empty.file = item.file;
                empty.line = item.line;
                empty.text = "(no more)";
                prods[star].push_back(empty);
                if (item.kind == Node::Star) {
                    out.push_back(Sym{Sym::Nonterm, star, {}});
                    return;
                }
                int plus = helper(rule, "some", item);
                addAlternatives(plus, item.children[0], env, rule);
                for (RawProd& p : prods[plus]) p.rhs.push_back(Sym{Sym::Nonterm, star, {}});
                out.push_back(Sym{Sym::Nonterm, plus, {}});
                return;
            }
            case Node::Seq:
                for (const Node& i : item.children) expandItem(i, env, rule, out);
                return;
            case Node::Wins:
                return;
        }
    }

    const Description& d_;
    std::map<std::string, int> instances_;
    std::map<std::pair<int, std::vector<int>>, int> actionIds_;
    std::map<std::string, int> helperCount_;
};

std::string where(const ProductionInfo& p) { return p.file + ":" + std::to_string(p.line); }

}  // namespace

std::string symbolName(const Tables& t, int code) {
    if (code < 0) {
        int a = -code - 1;
        if (a >= static_cast<int>(t.actions.size())) return "@?";
        std::string s = "@" + std::to_string(t.actions[a].first);
        if (!t.actions[a].second.empty()) {
            s += "(";
            for (size_t i = 0; i < t.actions[a].second.size(); ++i)
                s += (i ? "," : "") + std::to_string(t.actions[a].second[i]);
            s += ")";
        }
        return s;
    }
    if (code >= 1 && code <= t.terminalCount) {
        const std::string& n = t.terminalNames[code - 1];
        if (code <= 19) return "<" + n + ">";
        if (code <= kFixedTerminals) return "\"" + n + "\"";
        return n;
    }
    int i = code - t.terminalCount - 1;
    if (i >= 0 && i < static_cast<int>(t.nonterminalNames.size())) return t.nonterminalNames[i];
    return "?";
}

Tables buildTables(const Description& d) {
    Expander ex(d);
    ex.run();
    if (!ex.errors.empty()) throw GrammarError(ex.errors);

    Tables t;
    t.grammarName = d.name;
    t.hostParameter = d.hostParameter;
    for (int i = 0; i < kFixedTerminals; ++i) t.terminalNames.push_back(kFixedNames[i]);
    std::map<std::string, int> keywordCode;
    for (const std::string& k : ex.keywords) {  // ascending byte order
        keywordCode[k] = static_cast<int>(t.terminalNames.size()) + 1;
        t.terminalNames.push_back(k);
    }
    t.terminalNames.push_back("$$$");
    const int T = static_cast<int>(t.terminalNames.size());
    t.terminalCount = T;
    t.nonterminalNames = ex.names;
    t.actions = ex.actions;
    const int N = static_cast<int>(ex.names.size());

    auto code = [&](const Sym& s) {
        switch (s.type) {
            case Sym::Term: return s.keyword.empty() ? (s.id < 0 ? T : s.id) : keywordCode[s.keyword];
            case Sym::Nonterm: return T + 1 + s.id;
            default: return -(s.id + 1);
        }
    };
    std::vector<int> firstProd(N);
    for (int i = 0; i < N; ++i) {
        firstProd[i] = static_cast<int>(t.productions.size());
        for (const RawProd& rp : ex.prods[i]) {
            ProductionInfo p;
            p.lhs = i;
            for (const Sym& s : rp.rhs) p.rhs.push_back(code(s));
            p.wins = rp.wins;
            p.file = rp.file;
            p.line = rp.line;
            p.text = rp.text;
            t.productions.push_back(std::move(p));
        }
    }
    const int P = static_cast<int>(t.productions.size());
    std::vector<std::string> errors;

    // ---- nullable, FIRST, FOLLOW (actions derive nothing and are skipped) ----
    std::vector<char> nullable(N, 0);
    std::vector<std::vector<char>> first(N, std::vector<char>(T + 1, 0)), follow(N, std::vector<char>(T + 1, 0));
    auto isNt = [&](int c) { return c > T; };
    for (bool changed = true; changed;) {
        changed = false;
        for (const ProductionInfo& p : t.productions) {
            bool all = true;
            for (int c : p.rhs) {
                if (c < 0) continue;
                if (!isNt(c)) {
                    if (!first[p.lhs][c]) first[p.lhs][c] = 1, changed = true;
                    all = false;
                    break;
                }
                int j = c - T - 1;
                for (int x = 1; x <= T; ++x)
                    if (first[j][x] && !first[p.lhs][x]) first[p.lhs][x] = 1, changed = true;
                if (!nullable[j]) { all = false; break; }
            }
            if (all && !nullable[p.lhs]) nullable[p.lhs] = 1, changed = true;
        }
    }
    // FIRST of rhs[from..] and whether it is nullable.
    auto firstOf = [&](const std::vector<int>& rhs, size_t from, std::vector<char>& out) {
        for (size_t k = from; k < rhs.size(); ++k) {
            int c = rhs[k];
            if (c < 0) continue;
            if (!isNt(c)) { out[c] = 1; return false; }
            int j = c - T - 1;
            for (int x = 1; x <= T; ++x) if (first[j][x]) out[x] = 1;
            if (!nullable[j]) return false;
        }
        return true;
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (const ProductionInfo& p : t.productions) {
            for (size_t k = 0; k < p.rhs.size(); ++k) {
                int c = p.rhs[k];
                if (!isNt(c)) continue;
                int j = c - T - 1;
                std::vector<char> f(T + 1, 0);
                bool rest = firstOf(p.rhs, k + 1, f);
                if (rest) for (int x = 1; x <= T; ++x) if (follow[p.lhs][x]) f[x] = 1;
                for (int x = 1; x <= T; ++x)
                    if (f[x] && !follow[j][x]) follow[j][x] = 1, changed = true;
            }
        }
    }

    // ---- which statements reach each nonterminal (for messages) ----
    std::vector<std::set<std::string>> reachedBy(N);
    {
        int statementNt = -1;
        for (int i = 0; i < N; ++i) if (t.nonterminalNames[i] == "statement") statementNt = i;
        if (statementNt >= 0) {
            for (int p = firstProd[statementNt]; p < P && t.productions[p].lhs == statementNt; ++p) {
                const ProductionInfo& sp = t.productions[p];
                if (sp.rhs.empty() || sp.rhs[0] <= 0 || sp.rhs[0] > T) continue;
                std::string kw = t.terminalNames[sp.rhs[0] - 1];
                std::vector<int> todo;
                for (int c : sp.rhs) if (isNt(c)) todo.push_back(c - T - 1);
                std::vector<char> seen(N, 0);
                while (!todo.empty()) {
                    int j = todo.back();
                    todo.pop_back();
                    if (seen[j] || j == statementNt) continue;
                    seen[j] = 1;
                    reachedBy[j].insert(kw);
                    for (int q = firstProd[j]; q < P && t.productions[q].lhs == j; ++q)
                        for (int c : t.productions[q].rhs) if (isNt(c)) todo.push_back(c - T - 1);
                }
            }
        }
    }
    auto context = [&](int nt) {
        std::string s;
        const auto& st = reachedBy[nt];
        if (!st.empty()) {
            s = st.size() == 1 ? "statement " : "statements ";
            int n = 0;
            for (const auto& k : st) {
                if (n == 6) { s += ", ..."; break; }
                s += (n++ ? ", " : "") + k;
            }
            s += ", ";
        }
        return s + "rule " + ex.ruleOf[nt] + " (" + t.nonterminalNames[nt] + ")";
    };

    // ---- the LL(1) table: wanted[i][t] = signed production number (p + 1), 0 none ----
    std::vector<std::map<int, int>> wanted(N);
    std::map<std::tuple<int, int, int>, std::vector<int>> conflictTerms;  // (nt, p, q) -> terminals
    for (int p = 0; p < P; ++p) {
        const ProductionInfo& pr = t.productions[p];
        std::vector<char> f(T + 1, 0);
        bool eps = firstOf(pr.rhs, 0, f);
        auto enter = [&](int x, int v) {
            auto& row = wanted[pr.lhs];
            auto it = row.find(x);
            if (it == row.end()) { row[x] = v; return; }
            int q = std::abs(it->second) - 1;
            if (q == p) return;  // same production both ways: the first-set entry stays
            const ProductionInfo& other = t.productions[q];
            if (pr.wins && !other.wins) {
                t.resolvedConflicts.push_back(context(pr.lhs) + " on " + symbolName(t, x) + ": " + where(pr) + " `" +
                                              pr.text + "` wins over " + where(other) + " `" + other.text + "`");
                it->second = v;
            } else if (other.wins && !pr.wins) {
                t.resolvedConflicts.push_back(context(pr.lhs) + " on " + symbolName(t, x) + ": " + where(other) + " `" +
                                              other.text + "` wins over " + where(pr) + " `" + pr.text + "`");
            } else {
                conflictTerms[{pr.lhs, std::min(p, q), std::max(p, q)}].push_back(x);
            }
        };
        for (int x = 1; x <= T; ++x) if (f[x]) enter(x, p + 1);
        if (eps) for (int x = 1; x <= T; ++x) if (follow[pr.lhs][x]) enter(x, -(p + 1));
    }
    for (const auto& [key, terms] : conflictTerms) {
        auto [nt, p, q] = key;
        const ProductionInfo& a = t.productions[p];
        const ProductionInfo& b = t.productions[q];
        std::string on;
        for (size_t k = 0; k < terms.size() && k < 8; ++k) on += (k ? ", " : "") + symbolName(t, terms[k]);
        if (terms.size() > 8) on += ", ...";
        std::string option = terms.size() == 1 && terms[0] >= kFixedTerminals + 1 && terms[0] < T
                                 ? "option " + t.terminalNames[terms[0] - 1] + ", "
                                 : std::string();
        errors.push_back(where(b) + ": LL(1) conflict in " + context(nt) + ", " + option + "on " + on + ": both " +
                         where(a) + " `" + a.text + "` and " + where(b) + " `" + b.text +
                         "` apply; mark the one that wins with %wins");
    }

    // ---- insertion costs and strings (cheapest terminal string of each nonterminal) ----
    std::vector<int> ntCost(N, INT_MAX);
    std::vector<std::vector<int>> ntString(N);
    for (bool changed = true; changed;) {
        changed = false;
        for (const ProductionInfo& p : t.productions) {
            long cost = 0;
            std::vector<int> s;
            bool ok = true;
            for (int c : p.rhs) {
                if (c < 0) continue;
                if (!isNt(c)) { cost += insertionCost(c, T); s.push_back(c); continue; }
                int j = c - T - 1;
                if (ntCost[j] == INT_MAX) { ok = false; break; }
                cost += ntCost[j];
                s.insert(s.end(), ntString[j].begin(), ntString[j].end());
            }
            if (ok && cost < ntCost[p.lhs]) {
                ntCost[p.lhs] = static_cast<int>(std::min<long>(cost, INT_MAX - 1));
                ntString[p.lhs] = s;
                changed = true;
            }
        }
    }
    for (int i = 0; i < N; ++i)
        if (ntCost[i] == INT_MAX)
            errors.push_back("rule " + ex.ruleOf[i] + " (" + t.nonterminalNames[i] +
                             ") derives no finite text (every alternative refers back to itself)");
    for (int i = 1; i < N; ++i)
        if (wanted[i].empty() && ntCost[i] != INT_MAX)
            errors.push_back("rule " + ex.ruleOf[i] + " (" + t.nonterminalNames[i] + ") can never be chosen");
    if (!errors.empty()) throw GrammarError(errors);

    // ---- overlaid rows: place each row at the lowest base where its entries find free slots ----
    std::vector<int> order(N);
    for (int i = 0; i < N; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return wanted[a].size() > wanted[b].size(); });
    std::vector<int16_t> table;
    std::vector<int> base(N, 0);
    for (int i : order) {
        int lo = wanted[i].begin()->first;
        for (int b = -lo;; ++b) {
            bool fits = true;
            for (const auto& [x, v] : wanted[i]) {
                size_t k = static_cast<size_t>(b + x);
                if (k < table.size() && table[k] != 0) { fits = false; break; }
            }
            if (!fits) continue;
            for (const auto& [x, v] : wanted[i]) {
                size_t k = static_cast<size_t>(b + x);
                if (k >= table.size()) table.resize(k + 1, 0);
                table[k] = static_cast<int16_t>(v);
            }
            base[i] = b;
            break;
        }
    }
    if (table.size() > 32767 || P > 32767) throw GrammarError({"the parse table does not fit 16-bit entries"});
    t.prslst = table;
    for (int i = 0; i < N; ++i) t.prsndx.push_back(static_cast<int16_t>(base[i]));

    // ---- productions ----
    for (int p = 0; p < P; ++p) {
        const ProductionInfo& pr = t.productions[p];
        t.prdndx.push_back(static_cast<int16_t>(t.prdlst.size()));
        t.lhstbl.push_back(static_cast<int16_t>(pr.lhs));
        t.prdlst.push_back(static_cast<int16_t>(pr.rhs.size()));
        for (auto it = pr.rhs.rbegin(); it != pr.rhs.rend(); ++it) t.prdlst.push_back(static_cast<int16_t>(*it));
    }

    // ---- every entry found by the lookup rule, and nothing else ----
    const int L = static_cast<int>(t.prslst.size());
    for (int i = 0; i < N; ++i) {
        for (int x = 1; x <= T; ++x) {
            int k = t.prsndx[i] + x;
            int got = 0;
            if (k >= 0 && k < L) {
                int v = t.prslst[k];
                if (v != 0 && t.lhstbl[std::abs(v) - 1] == i) got = v;
            }
            auto it = wanted[i].find(x);
            int want = it == wanted[i].end() ? 0 : it->second;
            if (got != want)
                errors.push_back("table check: row " + t.nonterminalNames[i] + " on " + symbolName(t, x) + " gives " +
                                 std::to_string(got) + ", wanted " + std::to_string(want));
        }
    }
    if (!errors.empty()) throw GrammarError(errors);

    // ---- actions and their arguments (equal lists shared) ----
    std::map<std::vector<int>, int> argAt;
    for (const auto& [kind, args] : t.actions) {
        t.actmap.push_back(static_cast<int16_t>(kind));
        if (args.empty()) { t.argndx.push_back(-1); continue; }
        auto it = argAt.find(args);
        if (it == argAt.end()) {
            it = argAt.emplace(args, static_cast<int>(t.argtbl.size())).first;
            t.argtbl.push_back(static_cast<int16_t>(args.size()));
            for (int a : args) t.argtbl.push_back(static_cast<int16_t>(a));
        }
        t.argndx.push_back(static_cast<int16_t>(it->second));
    }

    // ---- terminal names and costs ----
    for (int c = 1; c <= T; ++c) {
        const std::string& n = t.terminalNames[c - 1];
        if (n.size() > 255) throw GrammarError({"keyword " + n + " is too long"});
        t.symndx.push_back(static_cast<int16_t>(t.symtbl.size()));
        t.symtbl.push_back(static_cast<uint8_t>(n.size()));
        t.symtbl.insert(t.symtbl.end(), n.begin(), n.end());
        t.symmap.push_back(static_cast<int16_t>(c));
        t.delcost.push_back(static_cast<uint8_t>(deletionCost(c, T)));
        t.inscost.push_back(static_cast<uint8_t>(insertionCost(c, T)));
    }
    std::map<std::vector<int>, int> stringAt;
    for (int i = 0; i < N; ++i) {
        std::vector<int> s = i == 0 ? std::vector<int>{} : ntString[i];
        int cost = i == 0 ? kCostInfinity : std::min(ntCost[i], kCostInfinity);
        t.inscost.push_back(static_cast<uint8_t>(cost));
        auto it = stringAt.find(s);
        if (it == stringAt.end()) {
            it = stringAt.emplace(s, static_cast<int>(t.instbl.size())).first;
            t.instbl.push_back(static_cast<int16_t>(s.size()));
            for (int c : s) t.instbl.push_back(static_cast<int16_t>(c));
        }
        t.insndx.push_back(static_cast<int16_t>(it->second));
    }
    if (t.symtbl.size() > 32767 || t.prdlst.size() > 32767 || t.argtbl.size() > 32767 || t.instbl.size() > 32767)
        throw GrammarError({"a table does not fit 16-bit offsets"});
    return t;
}

}  // namespace grammargen
