/*
 * Turns a read description into the packed LL(1) parse tables, or throws GrammarError with the
 * messages gathered so far. Expander first rewrites the extended BNF as plain productions, giving
 * each rule and argument combination its own nonterminal and making helper nonterminals for
 * options, repetitions and groups. TableBuilder then numbers the symbols, computes FIRST and
 * FOLLOW, chooses a production per nonterminal and terminal, and writes the result into a Tables
 * object. Its phases share member state and must run in the order given in run(), since each reads
 * what earlier ones left. Throughout, terminals are 1 to T, nonterminals follow from T + 1, and
 * actions are negative.
 */
#include "grammar.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace grammargen {

// Only the first message becomes what(); the whole list stays in messages. The fallback text is
// needed because front() on an empty vector is undefined.
GrammarError::GrammarError(const std::vector<std::string>& m)
    : std::runtime_error(m.empty() ? std::string("grammar error") : m.front()), messages(m) {}

namespace {

// Must equal the number of entries in kFixedNames. Keywords are numbered from the next code, 28.
constexpr int kFixedTerminals = 27;
// Upper limit of the costs written to the tables, small enough for their one-byte entries. It
// marks symbols that repair should not delete or insert, and nonterminal costs are cut off at it.
constexpr int kCostInfinity = 127;

// The position gives the code: entry i is terminal i + 1, so NAMEX is 2 and "=" is 27. The cost
// functions and symbolName test these codes as plain numbers, so reordering the list means
// changing them too.
const char* const kFixedNames[kFixedTerminals] = {
    "ENDJB", "NAMEX", "QS", "INT", "NBR", "COMPOUND", "FMT", "DATE", "TIME", "DATETIME",
    "MISSING", "VLITERAL", "CATNAME", "ZORDS", "RESERVED1", "RESERVED2", "RESERVED3",
    "RESERVED4", "RESERVED5", "%", "(", ")", ",", "-", "/", ":", "="};

// Codes start at 1, which leaves 0 free to mean that the name is no fixed terminal.
int fixedCode(const std::string& name) {
    // The statement end is written ";" in a body but stored under its class name ENDJB, so the
    // search below would not find it.
    if (name == ";") return 1;
    for (int i = 0; i < kFixedTerminals; ++i)
        if (name == kFixedNames[i]) return i + 1;
    return 0;
}

// Deletion and insertion costs of the terminals with their own cost.
int deletionCost(int code, int T) {
    // T is the code of "$$$", the last terminal. It depends on the number of keywords, so it is
    // passed in and cannot be a case label.
    if (code == T) return kCostInfinity;
    switch (code) {
        // The classes NAMEX to MISSING cost five times as much to delete as punctuation or a
        // keyword.
        case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: return 50;
        default: return 10;
    }
}
// These costs also decide which alternative stands for a rule in computeInsertionStrings: for (
// <NAMEX> | <QS> ) the name wins with 1 against 2.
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

// One right-side symbol before final numbering. Keyword codes depend on the sorted set of all
// keywords, so a keyword travels as text until numberSymbols replaces it. A terminal with id -1 is
// "$$$", whose code is not known yet either.
struct Sym {
    enum Type { Term, Nonterm, Act } type = Term;
    int id = 0;          // fixed terminal code, nonterminal index or action index
    std::string keyword; // keywords get their codes once all are known
};

// One alternative after expansion. File, line and text lead back to the description for conflict
// messages; wins carries the %wins mark.
struct RawProd {
    std::vector<Sym> rhs;
    bool wins = false;
    std::string file;
    int line = 0;
    std::string text;
};

using Env = std::map<std::string, int>;

// Expands the description from the rule start, following references, so a rule that nothing
// reaches gets no nonterminal and its references go unchecked. Errors are collected and expansion
// goes on, so that one run can report several.
class Expander {
public:
    explicit Expander(const Description& d) : d_(d) {}

    // names, prods and ruleOf are parallel, indexed by nonterminal; newNonterminal extends all
    // three together.
    std::vector<std::string> names;
    std::vector<std::vector<RawProd>> prods;
    std::vector<std::string> ruleOf;  // named rule each nonterminal comes from
    // The kind and resolved arguments of each distinct action; its index here becomes the negative
    // code -(index + 1).
    std::vector<std::pair<int, std::vector<int>>> actions;
    // A set, so a keyword used in many rules gets one code, and iteration yields the byte order
    // numberSymbols relies on.
    std::set<std::string> keywords;
    std::vector<std::string> errors;

    void run() {
        // The goal must be created first: index 0 is assumed below, in reportGrammarErrors and in
        // writeInsertionStrings.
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
        // Ending the goal with "$$$" puts it into FOLLOW of start, from where it spreads to
        // whatever can end the input.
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

    // Equal kind and arguments share one id, so an action expanded again, as in the two copies of
    // a { a }+ body, adds no table entry.
    int actionId(int kind, std::vector<int> args) {
        auto key = std::make_pair(kind, args);
        auto it = actionIds_.find(key);
        if (it != actionIds_.end()) return it->second;
        int id = static_cast<int>(actions.size());
        actions.push_back(key);
        actionIds_[key] = id;
        return id;
    }

    // Gives the number behind an argument: a literal as it is, a parameter from the values of the
    // current instance. An unknown parameter is recorded as an error and yields 0 just to let
    // expansion continue; the tables are then not built.
    int resolve(const Arg& a, const Env& env, const Node& at) {
        if (!a.isParam) return a.value;
        auto it = env.find(a.name);
        if (it == env.end()) {
            errors.push_back(at.file + ":" + std::to_string(at.line) + ": parameter '" + a.name + "' has no value here");
            return 0;
        }
        return it->second;
    }

    // Returns the nonterminal for a rule with these argument values, making it on first use. The
    // key is also its name: size called with 9 and 14 becomes "size(9,14)", and a second call with
    // the same numbers returns the same index. Arguments are literals or passed-on parameters,
    // never computed, so recursion through parameters yields a finite number of instances.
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
            // The placeholder is remembered under its key, so the same undefined reference is
            // reported once.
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
        // Registered before the body is expanded, so that a rule referring to itself, directly or
        // through others, finds this index; otherwise the expansion would not end.
        instances_[key] = nt;
        Env env;
        // Pairs as many as both lists have. After a count mismatch, parameters left without a
        // value are reported by resolve where they are used.
        for (size_t i = 0; i < r.params.size() && i < args.size(); ++i) env[r.params[i]] = args[i];
        addAlternatives(nt, r.body, env, name);
        return nt;
    }

    // Adds one production per alternative to nt. Helper nonterminals pass the environment and rule
    // name of the enclosing rule, so parameters work inside brackets and messages name the written
    // rule.
    void addAlternatives(int nt, const Node& alt, const Env& env, const std::string& rule) {
        for (const Node& seq : alt.children) {
            RawProd p;
            p.file = seq.file;
            p.line = seq.line;
            p.text = seq.source;
            for (const Node& item : seq.children) {
                // %wins derives nothing, so it becomes a flag of the production and not a symbol.
                if (item.kind == Node::Wins) {
                    p.wins = true;
                    continue;
                }
                // Expansion may create nonterminals and so move the elements of prods. The
                // production is therefore built in the local p and stored afterwards, with no
                // reference into prods held meanwhile.
                expandItem(item, env, rule, p.rhs);
            }
            prods[nt].push_back(std::move(p));
        }
    }

    int helper(const std::string& rule, const char* what, const Node& at) {
        int n = ++helperCount_[rule];
        return newNonterminal(rule + "." + what + std::to_string(n) + "@" + std::to_string(at.line), rule);
    }

    // Appends the symbols of one item to out. Keywords, tokens, actions and references give one
    // symbol each; options, repetitions and groups with several alternatives give one helper
    // nonterminal that holds their productions.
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
                // A group with one alternative offers no choice, so it needs no nonterminal. A
                // %wins inside it has no production of its own to mark and is dropped.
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
                // The empty production makes the helper nullable, so fillParseTable enters it for
                // the terminals in FOLLOW of the helper.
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
                // Right recursion, since left recursion cannot be parsed by LL(1): { a } becomes
                // more -> a more | nothing. The loop must run before the empty production is
                // added, or that one would refer to itself too.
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
                // One or more is the body once, followed by the zero-or-more helper: some -> a
                // more. The body is expanded a second time here, so brackets inside it get a
                // second set of helpers.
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

// Turns a signed symbol code into text for messages: code -3 is action index 2, shown as its kind
// and arguments, like "@7(1,2)". Codes 1 to 19 are shown as <NAMEX>, 20 to 27 in quotes, keywords
// and "$$$" bare, and nonterminals by their expanded names. Codes out of range give a question
// mark instead of reading past the lists.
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

namespace {

// Builds the tables one phase after the other, as a parser generator reads: the extended BNF
// expanded into productions, the symbols numbered, FIRST and FOLLOW, the LL(1) table with its
// conflicts, the insertion strings of error repair, then the packed tables themselves.
class TableBuilder {
public:
    // Both d_ and ex_ keep references to the description, so it must outlive the builder.
    explicit TableBuilder(const Description& d) : d_(d), ex_(d) {}

    // The order matters in the writing phases too: checkLookups needs the left sides from
    // writeProductions, and writeInsertionStrings appends to the costs that writeTerminals began.
    // The result is moved out, so a builder serves for one run.
    Tables run() {
        expand();
        numberSymbols();
        computeFirstAndFollow();
        findStatementContexts();
        fillParseTable();
        computeInsertionStrings();
        reportGrammarErrors();
        overlayRows();
        writeProductions();
        checkLookups();
        writeActions();
        writeTerminals();
        writeInsertionStrings();
        return std::move(t_);
    }

private:
    // Actions are negative and terminals end at T_, so this one comparison separates nonterminals
    // from both. It holds only after numberSymbols has set T_.
    bool isNt(int c) const { return c > T_; }

    // The extended BNF as productions over terminals, nonterminals and actions.
    void expand() {
        ex_.run();
        if (!ex_.errors.empty()) throw GrammarError(ex_.errors);
    }

    // Terminal codes (fixed classes and punctuation, then the keywords in byte order, then
    // "$$$"), nonterminal codes after them, and the productions in those codes.
    void numberSymbols() {
        t_.grammarName = d_.name;
        t_.hostParameter = d_.hostParameter;
        for (int i = 0; i < kFixedTerminals; ++i) t_.terminalNames.push_back(kFixedNames[i]);
        std::map<std::string, int> keywordCode;
        for (const std::string& k : ex_.keywords) {  // ascending byte order
            keywordCode[k] = static_cast<int>(t_.terminalNames.size()) + 1;
            t_.terminalNames.push_back(k);
        }
        t_.terminalNames.push_back("$$$");
        T_ = static_cast<int>(t_.terminalNames.size());
        t_.terminalCount = T_;
        t_.nonterminalNames = ex_.names;
        t_.actions = ex_.actions;
        N_ = static_cast<int>(ex_.names.size());

        const int T = T_;
        // With 100 keywords, T is 27 + 100 + 1 = 128: "$$$" is 128, the goal 129, and the first
        // action -1.
        auto code = [&](const Sym& s) {
            switch (s.type) {
                case Sym::Term: return s.keyword.empty() ? (s.id < 0 ? T : s.id) : keywordCode[s.keyword];
                case Sym::Nonterm: return T + 1 + s.id;
                default: return -(s.id + 1);
            }
        };
        // Productions of one nonterminal are stored next to each other. Scans start at firstProd_
        // and stop where the left side changes, so this grouping must be kept.
        firstProd_.assign(N_, 0);
        for (int i = 0; i < N_; ++i) {
            firstProd_[i] = static_cast<int>(t_.productions.size());
            for (const RawProd& rp : ex_.prods[i]) {
                ProductionInfo p;
                p.lhs = i;
                for (const Sym& s : rp.rhs) p.rhs.push_back(code(s));
                p.wins = rp.wins;
                p.file = rp.file;
                p.line = rp.line;
                p.text = rp.text;
                t_.productions.push_back(std::move(p));
            }
        }
        P_ = static_cast<int>(t_.productions.size());
    }

    // Nullable nonterminals, FIRST and FOLLOW (actions derive nothing and are skipped).
    void computeFirstAndFollow() {
        const int T = T_, N = N_;
        nullable_.assign(N, 0);
        // T + 1 places, so that terminal codes index directly; place 0 is unused.
        first_.assign(N, std::vector<char>(T + 1, 0));
        follow_.assign(N, std::vector<char>(T + 1, 0));
        // Repeats until a whole pass changes nothing. Marks are only ever added, so the loop ends,
        // and recursive rules need no special order.
        for (bool changed = true; changed;) {
            changed = false;
            for (const ProductionInfo& p : t_.productions) {
                bool all = true;
                for (int c : p.rhs) {
                    if (c < 0) continue;
                    if (!isNt(c)) {
                        if (!first_[p.lhs][c]) first_[p.lhs][c] = 1, changed = true;
                        all = false;
                        break;
                    }
                    int j = c - T - 1;
                    for (int x = 1; x <= T; ++x)
                        if (first_[j][x] && !first_[p.lhs][x]) first_[p.lhs][x] = 1, changed = true;
                    // A symbol that cannot vanish hides everything behind it, so the scan stops
                    // there. If no symbol stops it, the left side is nullable, as for an empty or
                    // action-only production.
                    if (!nullable_[j]) { all = false; break; }
                }
                if (all && !nullable_[p.lhs]) nullable_[p.lhs] = 1, changed = true;
            }
        }
        // FOLLOW needs the finished FIRST and nullable sets, hence a second loop.
        for (bool changed = true; changed;) {
            changed = false;
            for (const ProductionInfo& p : t_.productions) {
                for (size_t k = 0; k < p.rhs.size(); ++k) {
                    int c = p.rhs[k];
                    if (!isNt(c)) continue;
                    int j = c - T - 1;
                    std::vector<char> f(T + 1, 0);
                    bool rest = firstOf(p.rhs, k + 1, f);
                    // When everything after the symbol can vanish, whatever follows the left side
                    // can follow the symbol too. In x -> a b with b nullable, a gets FIRST of b
                    // and FOLLOW of x.
                    if (rest) for (int x = 1; x <= T; ++x) if (follow_[p.lhs][x]) f[x] = 1;
                    for (int x = 1; x <= T; ++x)
                        if (f[x] && !follow_[j][x]) follow_[j][x] = 1, changed = true;
                }
            }
        }
    }

    // FIRST of rhs[from..] into out; whether that part derives nothing.
    bool firstOf(const std::vector<int>& rhs, size_t from, std::vector<char>& out) const {
        // Marks are added to out without clearing it, so callers pass a zeroed vector.
        for (size_t k = from; k < rhs.size(); ++k) {
            int c = rhs[k];
            if (c < 0) continue;
            if (!isNt(c)) { out[c] = 1; return false; }
            int j = c - T_ - 1;
            for (int x = 1; x <= T_; ++x) if (first_[j][x]) out[x] = 1;
            if (!nullable_[j]) return false;
        }
        return true;
    }

    // Which statements reach each nonterminal (for messages).
    void findStatementContexts() {
        const int T = T_, N = N_, P = P_;
        reachedBy_.assign(N, {});
        int statementNt = -1;
        for (int i = 0; i < N; ++i) if (t_.nonterminalNames[i] == "statement") statementNt = i;
        if (statementNt < 0) return;
        for (int p = firstProd_[statementNt]; p < P && t_.productions[p].lhs == statementNt; ++p) {
            const ProductionInfo& sp = t_.productions[p];
            // Only alternatives that begin with a terminal have a keyword to name the statement
            // by.
            if (sp.rhs.empty() || sp.rhs[0] <= 0 || sp.rhs[0] > T) continue;
            std::string kw = t_.terminalNames[sp.rhs[0] - 1];
            std::vector<int> todo;
            for (int c : sp.rhs) if (isNt(c)) todo.push_back(c - T - 1);
            std::vector<char> seen(N, 0);
            while (!todo.empty()) {
                int j = todo.back();
                todo.pop_back();
                // seen ends the walk on recursive rules. Stopping at statement itself keeps one
                // statement's keyword from being credited to the rules of all the others.
                if (seen[j] || j == statementNt) continue;
                seen[j] = 1;
                reachedBy_[j].insert(kw);
                for (int q = firstProd_[j]; q < P && t_.productions[q].lhs == j; ++q)
                    for (int c : t_.productions[q].rhs) if (isNt(c)) todo.push_back(c - T - 1);
            }
        }
    }

    // Message prefix: up to six statements that reach the nonterminal, then the written rule and
    // the expanded name. It needs reachedBy_, so findStatementContexts must run before conflicts
    // are described.
    std::string context(int nt) const {
        std::string s;
        const auto& st = reachedBy_[nt];
        if (!st.empty()) {
            s = st.size() == 1 ? "statement " : "statements ";
            int n = 0;
            for (const auto& k : st) {
                if (n == 6) { s += ", ..."; break; }
                s += (n++ ? ", " : "") + k;
            }
            s += ", ";
        }
        return s + "rule " + ex_.ruleOf[nt] + " (" + t_.nonterminalNames[nt] + ")";
    }

    // The LL(1) table: wanted_[i][t] = signed production number (p + 1), 0 none. Conflicts a
    // %wins settles are kept for the comment; the others are errors.
    void fillParseTable() {
        const int T = T_, P = P_;
        // Sparse rows keyed by terminal. The production with index 4 is entered as 5 when its
        // FIRST set selects it and as -5 when it derives nothing and FOLLOW selects it; the shift
        // by one keeps 0 free for no entry.
        wanted_.assign(N_, {});
        // Grouping by the pair of productions gives one message per pair with its terminals,
        // instead of one per terminal.
        std::map<std::tuple<int, int, int>, std::vector<int>> conflictTerms;  // (nt, p, q) -> terminals
        for (int p = 0; p < P; ++p) {
            const ProductionInfo& pr = t_.productions[p];
            std::vector<char> f(T + 1, 0);
            bool eps = firstOf(pr.rhs, 0, f);
            auto enter = [&](int x, int v) {
                auto& row = wanted_[pr.lhs];
                auto it = row.find(x);
                if (it == row.end()) { row[x] = v; return; }
                int q = std::abs(it->second) - 1;
                if (q == p) return;  // same production both ways: the first-set entry stays
                const ProductionInfo& other = t_.productions[q];
                // A mark settles the choice only if exactly one of the two has it. With none or
                // both, the conflict is an error and the earlier entry stays for the rest of the
                // analysis.
                if (pr.wins && !other.wins) {
                    t_.resolvedConflicts.push_back(context(pr.lhs) + " on " + symbolName(t_, x) + ": " + where(pr) + " `" +
                                                   pr.text + "` wins over " + where(other) + " `" + other.text + "`");
                    it->second = v;
                } else if (other.wins && !pr.wins) {
                    t_.resolvedConflicts.push_back(context(pr.lhs) + " on " + symbolName(t_, x) + ": " + where(other) +
                                                   " `" + other.text + "` wins over " + where(pr) + " `" + pr.text + "`");
                } else {
                    conflictTerms[{pr.lhs, std::min(p, q), std::max(p, q)}].push_back(x);
                }
            };
            // FIRST entries go in before FOLLOW entries, so a terminal in both sets keeps the
            // positive number of this production.
            for (int x = 1; x <= T; ++x) if (f[x]) enter(x, p + 1);
            if (eps) for (int x = 1; x <= T; ++x) if (follow_[pr.lhs][x]) enter(x, -(p + 1));
        }
        for (const auto& [key, terms] : conflictTerms) {
            auto [nt, p, q] = key;
            const ProductionInfo& a = t_.productions[p];
            const ProductionInfo& b = t_.productions[q];
            std::string on;
            for (size_t k = 0; k < terms.size() && k < 8; ++k) on += (k ? ", " : "") + symbolName(t_, terms[k]);
            if (terms.size() > 8) on += ", ...";
            // A single terminal from 28 to T - 1 is a keyword, which the message can then call an
            // option.
            std::string option = terms.size() == 1 && terms[0] >= kFixedTerminals + 1 && terms[0] < T
                                     ? "option " + t_.terminalNames[terms[0] - 1] + ", "
                                     : std::string();
            errors_.push_back(where(b) + ": LL(1) conflict in " + context(nt) + ", " + option + "on " + on + ": both " +
                              where(a) + " `" + a.text + "` and " + where(b) + " `" + b.text +
                              "` apply; mark the one that wins with %wins");
        }
    }

    // Insertion costs and strings: the cheapest terminal string of each nonterminal.
    void computeInsertionStrings() {
        // INT_MAX means that no finite text is known yet. Nonterminals still holding it at the end
        // derive none.
        ntCost_.assign(N_, INT_MAX);
        ntString_.assign(N_, {});
        // Starts from productions made of terminals and works outward until no cost falls. "="
        // <INT> costs 10 + 2 = 12, while an optional part costs 0 because of its empty production.
        for (bool changed = true; changed;) {
            changed = false;
            for (const ProductionInfo& p : t_.productions) {
                long cost = 0;
                std::vector<int> s;
                bool ok = true;
                for (int c : p.rhs) {
                    if (c < 0) continue;
                    if (!isNt(c)) { cost += insertionCost(c, T_); s.push_back(c); continue; }
                    int j = c - T_ - 1;
                    if (ntCost_[j] == INT_MAX) { ok = false; break; }
                    cost += ntCost_[j];
                    s.insert(s.end(), ntString_[j].begin(), ntString_[j].end());
                }
                // Strictly cheaper only: ties keep the string found earlier, and going round a
                // recursive rule without gain cannot keep the loop alive.
                if (ok && cost < ntCost_[p.lhs]) {
                    ntCost_[p.lhs] = static_cast<int>(std::min<long>(cost, INT_MAX - 1));
                    ntString_[p.lhs] = s;
                    changed = true;
                }
            }
        }
    }

    // Conflicts, rules that derive no finite text and rules that can never be chosen.
    void reportGrammarErrors() {
        for (int i = 0; i < N_; ++i)
            if (ntCost_[i] == INT_MAX)
                errors_.push_back("rule " + ex_.ruleOf[i] + " (" + t_.nonterminalNames[i] +
                                  ") derives no finite text (every alternative refers back to itself)");
        // Starts after the goal. Rules without finite text are left out here because the loop
        // above has reported them.
        for (int i = 1; i < N_; ++i)
            if (wanted_[i].empty() && ntCost_[i] != INT_MAX)
                errors_.push_back("rule " + ex_.ruleOf[i] + " (" + t_.nonterminalNames[i] + ") can never be chosen");
        // Conflicts from fillParseTable are thrown here together with the errors above. Past this
        // point every row has at least one entry, which overlayRows needs to read the first one.
        if (!errors_.empty()) throw GrammarError(errors_);
    }

    // Overlaid rows: each row at the lowest base where its entries find free slots.
    void overlayRows() {
        const int N = N_;
        std::vector<int> order(N);
        for (int i = 0; i < N; ++i) order[i] = i;
        // Full rows are hardest to place, so they go first and small ones fill the gaps. The
        // stable sort keeps equal rows in nonterminal order, so the layout is reproducible.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return wanted_[a].size() > wanted_[b].size(); });
        std::vector<int16_t> table;
        std::vector<int> base(N, 0);
        for (int i : order) {
            int lo = wanted_[i].begin()->first;
            // Starting at -lo puts the row's lowest terminal at slot 0, so no index is negative
            // although the base may be. Row {28, 30} takes base -28 and slots 0 and 2; row {29}
            // then finds slot 0 taken at base -29 and settles at -28 in slot 1. Slots do not
            // record their row; the left side of the production found there tells it.
            for (int b = -lo;; ++b) {
                bool fits = true;
                for (const auto& [x, v] : wanted_[i]) {
                    size_t k = static_cast<size_t>(b + x);
                    if (k < table.size() && table[k] != 0) { fits = false; break; }
                }
                if (!fits) continue;
                for (const auto& [x, v] : wanted_[i]) {
                    size_t k = static_cast<size_t>(b + x);
                    if (k >= table.size()) table.resize(k + 1, 0);
                    table[k] = static_cast<int16_t>(v);
                }
                base[i] = b;
                break;
            }
        }
        // Entries were already narrowed to 16 bits above; this check rejects the table before it
        // is stored.
        if (table.size() > 32767 || P_ > 32767) throw GrammarError({"the parse table does not fit 16-bit entries"});
        t_.prslst = table;
        for (int i = 0; i < N; ++i) t_.prsndx.push_back(static_cast<int16_t>(base[i]));
    }

    // Productions: count and right side reversed, their offsets and left sides.
    void writeProductions() {
        for (int p = 0; p < P_; ++p) {
            const ProductionInfo& pr = t_.productions[p];
            // Offset of the production's length entry. A right side of 28, -1, 130 is written as
            // 3, 130, -1, 28, and an empty one as a single 0. Pushed onto a stack in that order,
            // the leftmost symbol ends on top.
            t_.prdndx.push_back(static_cast<int16_t>(t_.prdlst.size()));
            t_.lhstbl.push_back(static_cast<int16_t>(pr.lhs));
            t_.prdlst.push_back(static_cast<int16_t>(pr.rhs.size()));
            for (auto it = pr.rhs.rbegin(); it != pr.rhs.rend(); ++it) t_.prdlst.push_back(static_cast<int16_t>(*it));
        }
    }

    // Every entry found by the lookup rule, and nothing else.
    void checkLookups() {
        const int L = static_cast<int>(t_.prslst.size());
        for (int i = 0; i < N_; ++i) {
            for (int x = 1; x <= T_; ++x) {
                int k = t_.prsndx[i] + x;
                int got = 0;
                // Bases can be negative and rows can end before the last terminal, so both bounds
                // must be tested.
                if (k >= 0 && k < L) {
                    int v = t_.prslst[k];
                    // A filled slot may belong to another row. It counts only if the production's
                    // left side is this nonterminal.
                    if (v != 0 && t_.lhstbl[std::abs(v) - 1] == i) got = v;
                }
                auto it = wanted_[i].find(x);
                int want = it == wanted_[i].end() ? 0 : it->second;
                if (got != want)
                    errors_.push_back("table check: row " + t_.nonterminalNames[i] + " on " + symbolName(t_, x) +
                                      " gives " + std::to_string(got) + ", wanted " + std::to_string(want));
            }
        }
        if (!errors_.empty()) throw GrammarError(errors_);
    }

    // Actions and their arguments (equal lists shared).
    void writeActions() {
        std::map<std::vector<int>, int> argAt;
        for (const auto& [kind, args] : t_.actions) {
            t_.actmap.push_back(static_cast<int16_t>(kind));
            // -1 marks an action without arguments, as 0 is a valid offset.
            if (args.empty()) { t_.argndx.push_back(-1); continue; }
            auto it = argAt.find(args);
            // The first use of a list writes its length and values: 9 and 14 at offset 0 become 2,
            // 9, 14, and the next new list starts at 3.
            if (it == argAt.end()) {
                it = argAt.emplace(args, static_cast<int>(t_.argtbl.size())).first;
                t_.argtbl.push_back(static_cast<int16_t>(args.size()));
                for (int a : args) t_.argtbl.push_back(static_cast<int16_t>(a));
            }
            t_.argndx.push_back(static_cast<int16_t>(it->second));
        }
    }

    // Terminal names and their deletion and insertion costs.
    void writeTerminals() {
        for (int c = 1; c <= T_; ++c) {
            const std::string& n = t_.terminalNames[c - 1];
            // The name is stored behind a one-byte length, which can hold at most 255.
            if (n.size() > 255) throw GrammarError({"keyword " + n + " is too long"});
            t_.symndx.push_back(static_cast<int16_t>(t_.symtbl.size()));
            t_.symtbl.push_back(static_cast<uint8_t>(n.size()));
            t_.symtbl.insert(t_.symtbl.end(), n.begin(), n.end());
            t_.symmap.push_back(static_cast<int16_t>(c));
            t_.delcost.push_back(static_cast<uint8_t>(deletionCost(c, T_)));
            // Terminals fill the first T_ places of inscost and the nonterminals follow, so a
            // symbol's cost is at index code - 1.
            t_.inscost.push_back(static_cast<uint8_t>(insertionCost(c, T_)));
        }
    }

    // The nonterminals' insertion costs and strings (equal strings shared).
    void writeInsertionStrings() {
        std::map<std::vector<int>, int> stringAt;
        for (int i = 0; i < N_; ++i) {
            // The goal gets an empty string and the highest cost, as it stands for the entire
            // input and is no candidate for insertion.
            std::vector<int> s = i == 0 ? std::vector<int>{} : ntString_[i];
            // Costs above 127 are cut off to fit: thirteen required keywords add up to 130 and are
            // stored as 127, while their string is kept whole.
            int cost = i == 0 ? kCostInfinity : std::min(ntCost_[i], kCostInfinity);
            t_.inscost.push_back(static_cast<uint8_t>(cost));
            auto it = stringAt.find(s);
            if (it == stringAt.end()) {
                it = stringAt.emplace(s, static_cast<int>(t_.instbl.size())).first;
                t_.instbl.push_back(static_cast<int16_t>(s.size()));
                for (int c : s) t_.instbl.push_back(static_cast<int16_t>(c));
            }
            t_.insndx.push_back(static_cast<int16_t>(it->second));
        }
        // Checked last, when all four tables are complete. Offsets narrowed earlier may already
        // have wrapped, but the exception keeps such tables from being returned.
        if (t_.symtbl.size() > 32767 || t_.prdlst.size() > 32767 || t_.argtbl.size() > 32767 || t_.instbl.size() > 32767)
            throw GrammarError({"a table does not fit 16-bit offsets"});
    }

    const Description& d_;
    // Declared after d_ and kept for the whole run, since messages still need its rule names after
    // expansion.
    Expander ex_;
    Tables t_;
    int T_ = 0;  // terminals
    int N_ = 0;  // nonterminals
    int P_ = 0;  // productions
    std::vector<int> firstProd_;  // first production of each nonterminal
    std::vector<char> nullable_;
    std::vector<std::vector<char>> first_, follow_;
    std::vector<std::set<std::string>> reachedBy_;
    std::vector<std::map<int, int>> wanted_;
    std::vector<int> ntCost_;
    std::vector<std::vector<int>> ntString_;
    std::vector<std::string> errors_;
};

}  // namespace

// Uses a fresh builder per call, so calls share no state. GrammarError passes through to the
// caller.
Tables buildTables(const Description& d) { return TableBuilder(d).run(); }

}  // namespace grammargen
