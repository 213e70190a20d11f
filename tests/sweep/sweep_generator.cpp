#include "tests/sweep/sweep_generator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

#include "description.h"

namespace sweep {

namespace {

using grammargen::Node;

// ---------------------------------------------------------------- axis kinds and data shapes

enum class Scale { Linear, Log, LogZeros, Reverse, Time, DiscreteText, DiscreteNumber, DiscreteDate };
enum class TimeUnit { None, Days, Seconds, SecondsOfDay };

struct AxisKind {
    const char* name;
    Scale scale;
    const char* format;  // the format of the axis variable x, "" none
    TimeUnit unit;
};

const AxisKind kAxisKinds[] = {
    {"linear", Scale::Linear, "", TimeUnit::None},
    {"log", Scale::Log, "", TimeUnit::None},
    {"logzeros", Scale::LogZeros, "", TimeUnit::None},
    {"reverse", Scale::Reverse, "", TimeUnit::None},
    {"date", Scale::Time, "DATE9.", TimeUnit::Days},
    {"datetime", Scale::Time, "DATETIME18.", TimeUnit::Seconds},
    {"tod", Scale::Time, "TOD8.", TimeUnit::SecondsOfDay},
    {"time", Scale::Time, "TIME8.", TimeUnit::SecondsOfDay},
    {"ddmmyy", Scale::Time, "DDMMYY10.", TimeUnit::Days},
    {"mmddyy", Scale::Time, "MMDDYY10.", TimeUnit::Days},
    {"weekdate", Scale::Time, "WEEKDATE29.", TimeUnit::Days},
    {"monyy", Scale::Time, "MONYY7.", TimeUnit::Days},
    {"yyq", Scale::Time, "YYQ6.", TimeUnit::Days},
    {"text", Scale::DiscreteText, "", TimeUnit::None},
    {"number", Scale::DiscreteNumber, "", TimeUnit::None},
    {"dates", Scale::DiscreteDate, "", TimeUnit::None},
};

enum class Shape { Plain, Mixed, Missing, Blank, OneRow, Ties, Markup, Intl, Tiny, Huge };

struct DataShape {
    const char* name;
    Shape shape;
};

const DataShape kShapes[] = {
    {"plain", Shape::Plain},   {"mixed", Shape::Mixed}, {"missing", Shape::Missing}, {"blank", Shape::Blank},
    {"onerow", Shape::OneRow}, {"ties", Shape::Ties},   {"markup", Shape::Markup},   {"intl", Shape::Intl},
    {"tiny", Shape::Tiny},     {"huge", Shape::Huge},
};

// The variables of every data set: numeric ones, then character ones.
const char* const kNumeric[] = {"x", "y", "lo", "hi", "sz", "n", "cn", "cd"};
const char* const kCharacter[] = {"c", "g", "t", "p1", "p2"};
constexpr int kRows = 12;

// The texts of the character variables, by shape: categories, groups, labels, classes.
struct Texts {
    std::vector<std::string> c, g, t, p1, p2;
};

Texts textsOf(Shape s) {
    Texts t;
    switch (s) {
        case Shape::Markup:
            t.c = {"A & B", "<b>x</b>", "say \"hi\"", "it's"};
            t.g = {"a<b", "x&y", "'q'"};
            t.t = {"R&D", "<1>", "\"q\"", "o'k", "a>b", "&amp;"};
            t.p1 = {"East & <N>", "West \"S\""};
            t.p2 = {"Low's", "High > 5"};
            break;
        case Shape::Intl:
            t.c = {"東京都", "北京", "שלום", "مرحبا"};
            t.g = {"中文", "עברית", "한국어"};
            t.t = {"東", "西", "שלום", "سلام", "大阪", "ירושלים"};
            t.p1 = {"東部", "غرب"};
            t.p2 = {"低", "גבוה"};
            break;
        case Shape::Blank:
            t.c = {"Alpha", "", " ", "Delta"};
            t.g = {"G1", "", "G3"};
            t.t = {"L1", "", " ", "L4", "L5", ""};
            t.p1 = {"East", " "};
            t.p2 = {"Low", "High"};
            break;
        default:
            t.c = {"Alpha", "Beta", "Gamma", "Delta"};
            t.g = {"G1", "G2", "G3"};
            t.t = {"L1", "L2", "L3", "L4", "L5", "L6"};
            t.p1 = {"East", "West"};
            t.p2 = {"Low", "High"};
            break;
    }
    return t;
}

struct Row {
    std::map<std::string, double> num;  // NaN: missing
    std::map<std::string, std::string> text;
};

std::string numberText(double v) {
    if (std::isnan(v)) return "";
    char b[64];
    std::snprintf(b, sizeof b, "%.10g", v);
    return b;
}

std::string csvText(const std::string& v) {
    const bool quote =
        v.find_first_of(",\"\n\r") != std::string::npos || (!v.empty() && (v.front() == ' ' || v.back() == ' '));
    if (!quote) return v;
    std::string out = "\"";
    for (char ch : v) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

std::string jsonText(const std::string& v) {
    std::string out = "\"";
    for (char ch : v) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}

// The rows of the data set of an axis kind and a data shape.
std::vector<Row> rowsOf(const AxisKind& kind, Shape shape) {
    const double magnitude = shape == Shape::Tiny ? 1e-6 : shape == Shape::Huge ? 1e9 : 1;
    const Texts texts = textsOf(shape);
    const int rows = shape == Shape::OneRow ? 1 : kRows;
    std::vector<Row> out;
    for (int i = 0; i < rows; ++i) {
        Row r;
        const int at = shape == Shape::Ties ? i / 2 * 2 : i;  // x values in pairs
        double x = 1 + at * 1.5 + ((at * 7) % 5) * 0.1;
        double y = 3 + ((i * 37) % 11) * 0.7;
        if (shape == Shape::Ties && i < kRows / 2) y = 4;
        if (shape == Shape::Mixed) {
            x = (at - 5.5) * 1.5;
            y = (((i * 37) % 11) - 5) * 1.3;
        }
        x *= magnitude;
        y *= magnitude;
        double d = (0.5 + (i % 3) * 0.3) * magnitude;
        double lo = y - d, hi = y + d;
        double sz = (1 + (i * 5) % 7) * magnitude;
        switch (kind.scale) {
            case Scale::Log:
                x = std::pow(10.0, at * 0.3) * magnitude;
                y = std::pow(10.0, ((i * 37) % 11) * 0.25) * magnitude;
                if (shape == Shape::Ties && i < kRows / 2) y = 10 * magnitude;
                lo = y / 1.6;
                hi = y * 1.6;
                break;
            case Scale::LogZeros:
                if (i == 0) x = y = 0;
                if (i == 1) x = -std::fabs(x);
                if (i == 2) y = -std::fabs(y);
                if (i == 3) lo = 0;
                if (i == 4) lo = -std::fabs(hi);
                break;
            case Scale::Time:
                x = kind.unit == TimeUnit::Days      ? 19500 + at * 41
                    : kind.unit == TimeUnit::Seconds ? 1.7e9 + at * (7 * 3600 + 123)
                                                     : 6 * 3600 + at * 2400;
                break;
            default: break;
        }
        r.num["x"] = x;
        r.num["y"] = y;
        r.num["lo"] = lo;
        r.num["hi"] = hi;
        r.num["sz"] = sz;
        r.num["n"] = ((i * 3) % 7 - 3) * 0.25;
        static const double kMoney[] = {0.5, 12.25, 3, 1250};
        static const double kMoneyMixed[] = {-3.5, 12.25, 0, -1250};
        const int cat = (i / 3) % 4;
        r.num["cn"] = (shape == Shape::Mixed ? kMoneyMixed[cat] : kMoney[cat]) * (shape == Shape::Huge ? 1e6 : 1);
        r.num["cd"] = 19400 + cat * 95;
        r.text["c"] = texts.c[cat];
        r.text["g"] = texts.g[static_cast<std::size_t>(i) % texts.g.size()];
        r.text["t"] = texts.t[static_cast<std::size_t>(i) % texts.t.size()];
        r.text["p1"] = texts.p1[static_cast<std::size_t>(i) % texts.p1.size()];
        r.text["p2"] = texts.p2[static_cast<std::size_t>(i / 2) % texts.p2.size()];
        out.push_back(std::move(r));
    }
    if (shape == Shape::Missing) {
        // Every variable missing somewhere, each in a row of its own where the rows allow.
        int k = 0;
        for (const char* v : kNumeric) out[static_cast<std::size_t>(k++ % rows)].num[v] = std::nan("");
        for (const char* v : kCharacter) out[static_cast<std::size_t>(k++ % rows)].text[v] = "";
    }
    return out;
}

DataSet dataSetOf(const AxisKind& kind, const DataShape& shape) {
    DataSet d;
    d.name = std::string("d_") + kind.name + "_" + shape.name;
    const std::vector<Row> rows = rowsOf(kind, shape.shape);
    std::string head;
    for (const char* v : kNumeric) head += std::string(head.empty() ? "" : ",") + v;
    for (const char* v : kCharacter) head += std::string(",") + v;
    d.csv = head + "\n";
    for (const Row& r : rows) {
        std::string line;
        bool first = true;
        for (const char* v : kNumeric) {
            line += std::string(first ? "" : ",") + numberText(r.num.at(v));
            first = false;
        }
        for (const char* v : kCharacter) line += "," + csvText(r.text.at(v));
        d.csv += line + "\n";
    }
    const std::string moneyFormat = shape.shape == Shape::Huge ? "DOLLAR16.2" : "DOLLAR10.2";
    d.json = "{\"variables\": [";
    bool first = true;
    for (const char* v : kNumeric) {
        std::string format;
        if (std::string(v) == "x") format = kind.format;
        if (std::string(v) == "cn") format = moneyFormat;
        if (std::string(v) == "cd") format = "DATE9.";
        d.json += std::string(first ? "" : ", ") + "{\"name\": \"" + v + "\", \"type\": \"num\"" +
                  (format.empty() ? std::string() : ", \"format\": " + jsonText(format)) + "}";
        first = false;
    }
    for (const char* v : kCharacter)
        d.json += std::string(", {\"name\": \"") + v + "\", \"type\": \"char\", \"length\": 40}";
    d.json += "]}\n";
    return d;
}

// The discrete attribute map of a shape's groups: looks for the first two group values (the
// third draws the default look).
DataSet attrMapOf(const DataShape& shape) {
    DataSet d;
    d.name = std::string("m_") + shape.name;
    const Texts texts = textsOf(shape.shape);
    d.csv = "ID,Value,MarkerColor,LineColor,FillColor,TextColor\n";
    static const char* const kColours[] = {"darkred", "darkgreen"};
    for (std::size_t i = 0; i < 2 && i < texts.g.size(); ++i) {
        const std::string c = kColours[i];
        d.csv += "grp," + csvText(texts.g[i]) + "," + c + "," + c + "," + c + "," + c + "\n";
    }
    d.json = "{\"variables\": [";
    bool first = true;
    for (const char* v : {"ID", "Value", "MarkerColor", "LineColor", "FillColor", "TextColor"}) {
        d.json += std::string(first ? "" : ", ") + "{\"name\": \"" + v + "\", \"type\": \"char\", \"length\": 40}";
        first = false;
    }
    d.json += "]}\n";
    return d;
}

// ---------------------------------------------------------------- the statements

// How a statement draws, for the variables its roles take and the axes it stands on.
enum class Family {
    Points,        // X= and Y= on two continuous axes (or a discrete X, through TYPE=DISCRETE)
    AnyX,          // the same, and a character X makes a discrete axis of it
    Distribution,  // one analysis variable, along X
    Category,      // a category and a response: the category axis, then the response axis
    Box,           // a box variable on the response axis, its CATEGORY= on the category axis
    Reference,     // drawn over a scatter of the data (lines, drops, ellipses, fringes)
};

struct Look {
    const char* keyword;
    Family family;
    bool horizontal = false;  // a category statement whose response axis is X
};

const Look kLooks[] = {
    {"SCATTER", Family::AnyX},
    {"TEXT", Family::AnyX},
    {"SERIES", Family::AnyX},
    {"SPLINE", Family::Points},
    {"NEEDLE", Family::AnyX},
    {"STEP", Family::AnyX},
    {"BAND", Family::Points},
    {"DENSITY", Family::Distribution},
    {"BUBBLE", Family::Points},
    {"BLOCK", Family::Points},
    {"HISTOGRAM", Family::Distribution},
    {"HIGHLOW", Family::AnyX},
    {"HEATMAPPARM", Family::AnyX},
    {"HEATMAP", Family::Points},
    {"REFLINE", Family::Reference},
    {"ELLIPSEPARM", Family::Reference},
    {"ELLIPSE", Family::Reference},
    {"LOESS", Family::Points},
    {"REG", Family::Points},
    {"PBSPLINE", Family::Points},
    {"VECTOR", Family::Points},
    {"VBOX", Family::Box},
    {"HBOX", Family::Box, true},
    {"DOT", Family::Category, true},
    {"VBAR", Family::Category},
    {"HBAR", Family::Category, true},
    {"VBARBASIC", Family::Category},
    {"HBARBASIC", Family::Category, true},
    {"VBARPARM", Family::Category},
    {"HBARPARM", Family::Category, true},
    {"VLINE", Family::Category},
    {"HLINE", Family::Category, true},
    {"WATERFALL", Family::Category},
    {"LINEPARM", Family::Reference},
    {"DROPLINE", Family::Reference},
    {"FRINGE", Family::Distribution},
    {"POLYGON", Family::Points},
};

const Look* lookOf(const std::string& keyword) {
    for (const Look& l : kLooks)
        if (keyword == l.keyword) return &l;
    return nullptr;
}

// One required value of a statement, as the grammar writes it: its keyword ("" for a
// positional one) and whether a variable or literal numbers stand there.
struct Role {
    std::string keyword;
    bool variable = true;
};

std::string stripped(std::string k) {
    if (!k.empty() && k.back() == '$') k.pop_back();
    return k;
}

// The required values of a statement's body: its first way of writing them, up to the
// options after the slash.
void rolesOf(const grammargen::Description& d, const Node& n, std::string& keyword, std::vector<Role>& out,
             int depth = 0) {
    if (depth > 24) return;
    switch (n.kind) {
        case Node::Keyword: keyword = stripped(n.text); return;
        case Node::Seq:
            for (const Node& c : n.children) rolesOf(d, c, keyword, out, depth + 1);
            return;
        case Node::Alt:
            if (!n.children.empty()) rolesOf(d, n.children[0], keyword, out, depth + 1);
            return;
        case Node::Plus:
            if (!n.children.empty()) rolesOf(d, n.children[0], keyword, out, depth + 1);
            return;
        case Node::Ref: {
            if (n.text == "var" || n.text == "varitem" || n.text == "numvar") {
                out.push_back({keyword, true});
                keyword.clear();
                return;
            }
            if (n.text == "numlist" || n.text == "value" || n.text == "number") {
                out.push_back({keyword, false});
                keyword.clear();
                return;
            }
            auto it = d.rules.find(n.text);
            if (it != d.rules.end()) rolesOf(d, it->second.body, keyword, out, depth + 1);
            return;
        }
        default: return;  // options (optional, repeated), actions, punctuation
    }
}

// The first keyword a node can begin with.
std::string firstKeyword(const grammargen::Description& d, const Node& n, int depth = 0) {
    if (depth > 12) return {};
    switch (n.kind) {
        case Node::Keyword: return stripped(n.text);
        case Node::Seq:
            for (const Node& c : n.children) {
                if (c.kind == Node::Action || c.kind == Node::Wins) continue;
                return firstKeyword(d, c, depth + 1);
            }
            return {};
        case Node::Alt: return n.children.empty() ? std::string() : firstKeyword(d, n.children[0], depth + 1);
        case Node::Ref: {
            auto it = d.rules.find(n.text);
            return it == d.rules.end() ? std::string() : firstKeyword(d, it->second.body, depth + 1);
        }
        default: return {};
    }
}

// The keywords of the options a statement takes: the first keyword of each alternative of its
// lists of options, rules of alternatives opened up.
void optionKeywords(const grammargen::Description& d, const Node& n, std::map<std::string, std::string>& out,
                    int depth = 0) {
    if (depth > 16) return;
    switch (n.kind) {
        case Node::Star:
        case Node::Plus:
        case Node::Opt:
        case Node::Seq:
            for (const Node& c : n.children) optionKeywords(d, c, out, depth + 1);
            return;
        case Node::Alt:
            for (const Node& c : n.children) {
                const std::string k = firstKeyword(d, c);
                if (!k.empty()) out.emplace(k, std::string());
                optionKeywords(d, c, out, depth + 1);
            }
            return;
        case Node::Ref: {
            // Only the option rules: not the values inside an option.
            if (n.text.find("option") == std::string::npos && n.text.rfind("o_", 0) != 0) return;
            auto it = d.rules.find(n.text);
            if (it == d.rules.end()) return;
            const std::string k = firstKeyword(d, it->second.body);
            if (!k.empty() && n.text.rfind("o_", 0) == 0)
                out[k] = n.text;
            else if (!k.empty())
                out.emplace(k, std::string());
            optionKeywords(d, it->second.body, out, depth + 1);
            return;
        }
        default: return;
    }
}

// The keywords of an enumeration of values in a rule (the first spelling of each).
std::vector<std::string> enumValues(const grammargen::Description& d, const std::string& rule) {
    std::vector<std::string> out;
    auto it = d.rules.find(rule);
    if (it == d.rules.end()) return out;
    std::vector<const Node*> stack{&it->second.body};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        const bool enumeration =
            n->kind == Node::Alt && n->children.size() > 1 &&
            std::all_of(n->children.begin(), n->children.end(), [](const Node& s) {
                return s.kind == Node::Seq && s.children.size() == 2 && s.children[1].kind == Node::Action;
            });
        if (enumeration) {
            for (const Node& s : n->children) {
                const Node& k = s.children[0];
                if (k.kind == Node::Keyword)
                    out.push_back(stripped(k.text));
                else if (k.kind == Node::Alt && !k.children.empty())
                    out.push_back(firstKeyword(d, k));
            }
            return out;
        }
        for (auto c = n->children.rbegin(); c != n->children.rend(); ++c) stack.push_back(&*c);
    }
    return out;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The options whose forms change what a statement draws (its type, how its groups stand, its
// labels, the class of missing categories): each as the grammar writes it, one text per value
// where it takes one of several.
const char* const kFormOptions[] = {"TYPE", "GROUPDISPLAY", "DATALABEL", "SEGLABEL", "CURVELABEL", "MISSING"};

// The texts an option rule is written as: its keyword alone where nothing must follow it, else
// with each keyword its value may begin with, a variable or a quoted text.
std::vector<std::string> formsOfOption(const grammargen::Description& d, const std::string& rule,
                                       const std::string& keyword) {
    auto it = d.rules.find(rule);
    if (it == d.rules.end() || it->second.body.children.empty()) return {};
    const Node* seq = &it->second.body.children[0];
    std::vector<const Node*> items;
    for (const Node& c : seq->children)
        if (c.kind != Node::Action && c.kind != Node::Wins) items.push_back(&c);
    if (items.size() < 3 || items[1]->kind != Node::Punct || items[1]->text != "=") return {keyword};
    const Node* value = items[2];
    // Through groupings and the storing actions placed before the value.
    for (bool deeper = true;
         deeper && (value->kind == Node::Seq || (value->kind == Node::Alt && value->children.size() == 1));) {
        deeper = false;
        if (value->kind == Node::Alt) {
            value = &value->children[0];
            deeper = true;
            continue;
        }
        for (const Node& c : value->children)
            if (c.kind != Node::Action && c.kind != Node::Wins) {
                value = &c;
                deeper = true;
                break;
            }
    }
    if (value->kind == Node::Ref && (value->text == "var" || value->text == "varitem")) return {keyword + "=t"};
    if (value->kind == Node::TokenClass && value->text == "QS") return {keyword + "='Curve'"};
    std::vector<std::string> out;
    if (value->kind == Node::Alt)
        for (const Node& alt : value->children) {
            const std::string k = firstKeyword(d, alt);
            if (!k.empty()) out.push_back(keyword + "=" + lower(k));
        }
    return out;
}

std::vector<std::string> formsOf(const grammargen::Description& d, const std::map<std::string, std::string>& options) {
    std::vector<std::string> out;
    for (const char* k : kFormOptions) {
        auto it = options.find(k);
        if (it == options.end() || it->second.empty()) continue;
        for (const std::string& f : formsOfOption(d, it->second, lower(k))) out.push_back(f);
    }
    return out;
}

std::uint64_t hashOf(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char ch : s) h = (h ^ ch) * 1099511628211ull;
    return h;
}

// A literal number of the data, as the program writes it.
std::string literal(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.6g", v);
    return b;
}

// Where each axis kind puts the statement's variables, and the axis statements it asks for.
struct Placement {
    std::string axisVariable;       // X of a point plot, the variable of a distribution
    std::string categoryVariable;   // the category of a category plot
    std::vector<std::string> axes;  // axis statements, as QVPLOT writes them
};

bool placementOf(const Look& look, const AxisKind& kind, Placement& p) {
    p.axisVariable = "x";
    p.categoryVariable = "c";
    const bool category = look.family == Family::Category || look.family == Family::Box;
    const std::string response = look.horizontal ? "xaxis" : "yaxis";
    switch (kind.scale) {
        case Scale::Linear: break;
        case Scale::Log:
        case Scale::LogZeros: p.axes.push_back((category ? response : "xaxis") + " type=log"); break;
        case Scale::Reverse: p.axes.push_back((category ? response : "xaxis") + " reverse"); break;
        case Scale::Time:
            if (category) p.categoryVariable = "x";
            break;
        case Scale::DiscreteText:
            if (category) break;
            if (look.family != Family::AnyX) return false;
            p.axisVariable = "c";
            break;
        case Scale::DiscreteNumber:
        case Scale::DiscreteDate: {
            const std::string v = kind.scale == Scale::DiscreteNumber ? "cn" : "cd";
            if (category) {
                p.categoryVariable = v;
                break;
            }
            if (look.family == Family::Distribution) return false;
            p.axisVariable = v;
            p.axes.push_back("xaxis type=discrete");
            break;
        }
    }
    return true;
}

// The variable a role of a statement takes.
std::string variableOf(const Look& look, const Role& role, const Placement& p, std::string& problem) {
    const std::string& k = role.keyword;
    if (k.empty()) {
        if (look.family == Family::Category) return p.categoryVariable;
        if (look.family == Family::Box) return "y";
        return p.axisVariable;  // a distribution's variable, on X
    }
    if (k == "X") return p.axisVariable;
    if (k == "Y" || k == "RESPONSE") return "y";
    if (k == "UPPER" || k == "HIGH") return "hi";
    if (k == "LOWER" || k == "LOW") return "lo";
    if (k == "TEXT") return "t";
    if (k == "SIZE" || k == "SEMIMAJOR" || k == "SEMIMINOR") return "sz";
    if (k == "ID" || k == "COLORGROUP") return "g";
    if (k == "COLORRESPONSE" || k == "SLOPE") return "n";
    if (k == "BLOCK") return "c";
    if (k == "CATEGORY") return p.categoryVariable;
    problem = "no variable for role " + k + "= of " + look.keyword;
    return "y";
}

// Options a statement needs on an axis kind, where it refuses the program without them.
struct Needed {
    const char* keyword;
    Scale scale;
    const char* options;
    const char* why;
};
const Needed kNeeded[] = {
    {"REG", Scale::Log, "degree=2", "a line of degree 1 is refused on a log axis"},
    {"REG", Scale::LogZeros, "degree=2", "a line of degree 1 is refused on a log axis"},
};

enum class Grouping { None, Group, Mapped };  // no GROUP=; GROUP=; GROUP= with an attribute map

struct Variant {
    Grouping grouping = Grouping::None;
    bool legend = false;
    std::string layout;  // QVPLOT: "one", "by"; QVPANEL: "one", "two", "lattice", "by", "sort"
    std::string form;    // an option of the statement's own (formsOf), "" none
};

struct Procedure {
    std::string name;    // QVPLOT, QVPANEL
    std::string short_;  // plot, panel
    grammargen::Description grammar;
    std::vector<std::string> layouts;
    std::vector<std::string> sortValues;  // PANELBY SORT=
};

std::string axisStatement(const Procedure& proc, const std::string& axis) {
    if (proc.name != "QVPANEL") return axis;
    if (axis.rfind("xaxis", 0) == 0) return "colaxis" + axis.substr(5);
    if (axis.rfind("yaxis", 0) == 0) return "rowaxis" + axis.substr(5);
    return axis;
}

// A plot statement's keyword and required values: the variables its roles take where `p` puts
// them, literal numbers from the response of `rows`.
std::string plotHead(const Look& look, const std::vector<Role>& roles, const Placement& p, const std::vector<Row>& rows,
                     std::string& problem) {
    std::string statement = lower(look.keyword);
    for (const Role& r : roles) {
        std::string value;
        if (r.variable) {
            value = variableOf(look, r, p, problem);
        } else {
            // Literal numbers: two values of the response, where the data hold them.
            std::vector<double> ys;
            for (const Row& row : rows)
                if (!std::isnan(row.num.at("y"))) ys.push_back(row.num.at("y"));
            if (ys.empty()) ys.push_back(1);
            value = literal(ys[ys.size() / 3]);
            if (ys.size() > 1) value += " " + literal(ys[ys.size() * 2 / 3]);
        }
        statement += " " + (r.keyword.empty() ? value : lower(r.keyword) + "=" + value);
    }
    return statement;
}

// The options a plot statement needs besides its required values (its response, its category,
// an ellipse's origin), each with a blank before it.
std::string plotOptions(const Look& look, const std::map<std::string, std::string>& options, const Placement& p,
                        const std::vector<Row>& rows) {
    std::string opts;
    if (options.count("RESPONSE") && look.family == Family::Category) opts += " response=y";
    if (options.count("CATEGORY") && look.family == Family::Box) opts += " category=" + p.categoryVariable;
    if (look.family == Family::Reference && options.count("XORIGIN") && options.count("YORIGIN")) {
        // An ellipse about the middle of the data.
        double sx = 0, sy = 0;
        int n = 0;
        for (const Row& row : rows) {
            if (std::isnan(row.num.at("x")) || std::isnan(row.num.at("y"))) continue;
            sx += row.num.at("x");
            sy += row.num.at("y");
            ++n;
        }
        if (n > 0) opts += " xorigin=" + literal(sx / n) + " yorigin=" + literal(sy / n);
    }
    return opts;
}

// The program of a statement over an axis kind and a data shape, in one variant.
std::string programText(const Procedure& proc, const Look& look, const AxisKind& kind, const std::vector<Role>& roles,
                        const std::map<std::string, std::string>& options, const Placement& p, const DataSet& data,
                        const std::vector<Row>& rows, const Variant& v, const std::string& map, std::size_t sortIndex,
                        std::string& problem) {
    std::string s = "proc " + lower(proc.name) + " data=" + data.name;
    if (v.grouping == Grouping::Mapped) s += " dattrmap=" + map;
    s += ";\n";
    if (proc.name == "QVPLOT") {
        if (v.layout == "by") s += "by p1 notsorted;\n";
    } else {
        if (v.layout == "by") s += "by p2 notsorted;\n";
        if (v.layout == "one" || v.layout == "by") s += "panelby p1;\n";
        if (v.layout == "two") s += "panelby p1 p2;\n";
        if (v.layout == "lattice") s += "panelby p1 p2 / layout=lattice;\n";
        if (v.layout == "sort") {
            const std::string value =
                proc.sortValues.empty() ? "DESCFORMAT" : proc.sortValues[sortIndex % proc.sortValues.size()];
            s += "panelby p1 p2 / sort=" + lower(value) + ";\n";
        }
    }
    if (look.family == Family::Reference) s += "scatter x=" + p.axisVariable + " y=y;\n";
    std::string statement = plotHead(look, roles, p, rows, problem);
    std::string opts = plotOptions(look, options, p, rows);
    for (const Needed& n : kNeeded)
        if (look.keyword == std::string(n.keyword) && kind.scale == n.scale) opts += std::string(" ") + n.options;
    if (!v.form.empty()) opts += " " + v.form;
    if (v.grouping != Grouping::None) opts += " group=g";
    if (v.grouping == Grouping::Mapped) opts += " attrid=grp";
    if (v.legend) opts += " name='s1'";
    if (!opts.empty()) statement += " /" + opts;
    s += statement + ";\n";
    for (const std::string& a : p.axes) s += axisStatement(proc, a) + ";\n";
    if (v.legend) s += "keylegend 's1';\n";
    s += "run;\n";
    return s;
}

// ---------------------------------------------------------------- themes: the rules of options

// The programs that cross the rules of the options with the plots, each theme over data sets
// made for it: categories whose order of appearance, values and formatted texts all differ
// (a text, a number in 5.1, a date in DATE9., and dates in DOWNAME9. where several dates show
// one weekday and the first of each in the data is not the earliest), groups that come out of
// order, a panel class with a missing value and two classes tied on their count, date-time
// values, attribute maps with their keywords and an annotation data set.

// The day number of a date (day 0: 1 January 1970).
double daysOf(int y, int m, int d) {
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<double>(era * 146097 + doe - 719468);
}

constexpr int kThemeRows = 18;
const char* const kThemeNumeric[] = {"x", "y", "lo", "hi", "sz", "n", "nf", "cd", "wd", "dt"};
const char* const kThemeCharacter[] = {"c", "g", "t", "p"};

std::vector<Row> themeRows() {
    static const char* const kCats[] = {"Gamma", "Alpha", "Delta", "Beta"};
    static const double kNf[] = {20, 5, 100, 10};
    const double kCd[] = {daysOf(2024, 4, 10), daysOf(2024, 6, 3), daysOf(2024, 3, 4), daysOf(2024, 5, 17)};
    const double kWd[] = {daysOf(2025, 3, 11), daysOf(2025, 3, 3),  daysOf(2025, 3, 5),  daysOf(2025, 3, 6),
                          daysOf(2025, 3, 4),  daysOf(2025, 3, 10), daysOf(2025, 3, 12), daysOf(2025, 3, 13)};
    static const char* const kGroups[] = {"Zeta", "Alpha", "Mid"};
    static const char* const kClasses[] = {"South", "North", "East"};
    std::vector<Row> rows;
    for (int i = 0; i < kThemeRows; ++i) {
        Row r;
        const int k = (i / 2) % 4;
        r.num["x"] = 1 + 1.3 * i;
        r.num["y"] = 1 + ((i * 7) % 11) + 0.1 * i;
        r.num["lo"] = r.num["y"] - 0.5;
        r.num["hi"] = r.num["y"] + 0.7;
        r.num["sz"] = 1 + i % 4;
        r.num["n"] = ((i * 3) % 7 - 3) * 0.25;
        r.num["nf"] = i == 17 ? std::nan("") : kNf[k];
        r.num["cd"] = kCd[k];
        r.num["wd"] = kWd[i % 8];
        r.num["dt"] = daysOf(2024, 11, 4) * 86400 + i * 10800;
        r.text["c"] = i == 16 ? "" : kCats[k];
        r.text["g"] = i == 15 ? "" : kGroups[i % 3];
        r.text["t"] = "L" + std::to_string(i);
        r.text["p"] = i == 17 ? "" : kClasses[i % 3];
        rows.push_back(std::move(r));
    }
    return rows;
}

DataSet themeData(const std::vector<Row>& rows) {
    DataSet d;
    d.name = "t_cats";
    std::string head;
    for (const char* v : kThemeNumeric) head += std::string(head.empty() ? "" : ",") + v;
    for (const char* v : kThemeCharacter) head += std::string(",") + v;
    d.csv = head + "\n";
    for (const Row& r : rows) {
        std::string line;
        for (const char* v : kThemeNumeric) line += (line.empty() ? "" : ",") + numberText(r.num.at(v));
        for (const char* v : kThemeCharacter) line += "," + csvText(r.text.at(v));
        d.csv += line + "\n";
    }
    static const std::map<std::string, std::string> kFormats = {
        {"nf", "5.1"}, {"cd", "DATE9."}, {"wd", "DOWNAME9."}, {"dt", "DATETIME16."}};
    d.json = "{\"variables\": [";
    bool first = true;
    for (const char* v : kThemeNumeric) {
        const auto f = kFormats.find(v);
        d.json += std::string(first ? "" : ", ") + "{\"name\": \"" + v + "\", \"type\": \"num\"" +
                  (f == kFormats.end() ? std::string() : ", \"format\": " + jsonText(f->second)) + "}";
        first = false;
    }
    for (const char* v : kThemeCharacter)
        d.json += std::string(", {\"name\": \"") + v + "\", \"type\": \"char\", \"length\": 40}";
    d.json += "]}\n";
    return d;
}

// A table of texts with a sidecar that declares every column as text.
DataSet textTable(const std::string& name, const std::vector<std::string>& header,
                  const std::vector<std::vector<std::string>>& rows) {
    DataSet d;
    d.name = name;
    for (std::size_t i = 0; i < header.size(); ++i) d.csv += (i ? "," : "") + header[i];
    d.csv += "\n";
    for (const auto& r : rows) {
        for (std::size_t i = 0; i < r.size(); ++i) d.csv += (i ? "," : "") + csvText(r[i]);
        d.csv += "\n";
    }
    d.json = "{\"variables\": [";
    for (std::size_t i = 0; i < header.size(); ++i)
        d.json += std::string(i ? ", " : "") + "{\"name\": \"" + header[i] + "\", \"type\": \"char\", \"length\": 40}";
    d.json += "]}\n";
    return d;
}

// The attribute maps of the themes: one with Show=ATTRMAP on its first row, a value without
// data, _OTHER_ and _MISSING_; one whose first row says NoCase=true, its values in other cases.
std::vector<DataSet> themeMaps() {
    return {textTable("t_map", {"ID", "Value", "Show", "FillColor", "LineColor", "MarkerColor", "MarkerSymbol"},
                      {{"grp", "Mid", "ATTRMAP", "CXE0C000", "CXD01010", "CXD01010", "circlefilled"},
                       {"grp", "Alpha", "", "CX00C0E0", "CX1010D0", "CX1010D0", "squarefilled"},
                       {"grp", "Zulu", "", "CX20A020", "CX20A020", "CX20A020", "trianglefilled"},
                       {"grp", "_OTHER_", "", "CX808080", "CX808080", "CX808080", "x"},
                       {"grp", "_MISSING_", "", "CX404040", "CX404040", "CX404040", "plus"}}),
            textTable("t_mapnc", {"ID", "Value", "NoCase", "FillColor", "LineColor", "MarkerColor"},
                      {{"grp", "ZETA", "true", "CXE08000", "CXE08000", "CXE08000"},
                       {"grp", "alpha", "", "CX8000E0", "CX8000E0", "CX8000E0"},
                       {"grp", "_other_", "", "CX00A0A0", "CX00A0A0", "CX00A0A0"}})};
}

// An annotation data set: texts in every look, in wall percent and in data values.
DataSet themeAnnotation() {
    return textTable("t_anno",
                     {"function", "label", "x1", "y1", "x1space", "y1space", "textsize", "textweight", "textstyle",
                      "textfont", "textcolor", "anchor"},
                     {{"TEXT", "Plain note", "10", "90", "wallpercent", "wallpercent", "10", "", "", "", "black", "left"},
                      {"TEXT", "Bold note", "10", "75", "wallpercent", "wallpercent", "10", "bold", "", "", "black", "left"},
                      {"TEXT", "Italic note", "10", "60", "wallpercent", "wallpercent", "10", "", "italic", "", "black", "left"},
                      {"TEXT", "Serif note", "10", "45", "wallpercent", "wallpercent", "10", "", "", "DejaVu Serif", "black",
                       "left"},
                      {"TEXT", "Data note", "12", "6", "datavalue", "datavalue", "10", "", "", "", "black", "center"}});
}

// A plot statement of a procedure as its grammar writes it.
struct StatementShape {
    const Look* look = nullptr;
    std::vector<Role> roles;
    std::map<std::string, std::string> options;
};

// The theme programs of one procedure.
class Themes {
public:
    Themes(const Procedure& proc, const std::map<std::string, StatementShape>& shapes, const std::vector<Row>& rows, Sweep& out)
        : proc_(proc), shapes_(shapes), rows_(rows), out_(out) {}

    void all() {
        order();
        groupOrder();
        panels();
        maps();
        styleLists();
        dateTimes();
        axisTables();
        legends();
        insets();
        axisLabels();
        annotations();
        byLines();
    }

private:
    bool panel() const { return proc_.name == "QVPANEL"; }
    std::string axis(const std::string& which) const { return axisStatement(proc_, which); }

    // The plot statement `keyword` over the category variable `v` (a point plot's X), with
    // further options; "" when the procedure has no such statement.
    std::string plot(const std::string& keyword, const std::string& v, const std::string& more) {
        auto it = shapes_.find(keyword);
        if (it == shapes_.end()) return {};
        const StatementShape& sh = it->second;
        Placement p;
        p.axisVariable = sh.look->family == Family::AnyX || sh.look->family == Family::Points ? v : "x";
        p.categoryVariable = v;
        std::string problem;
        std::string text = plotHead(*sh.look, sh.roles, p, rows_, problem);
        std::string opts = plotOptions(*sh.look, sh.options, p, rows_) + more;
        if (!problem.empty()) out_.problems.push_back(proc_.name + " " + problem);
        // Lines, drops and ellipses stand over a scatter of the data.
        const std::string base = sh.look->family == Family::Reference ? "scatter x=x y=y;\n" : "";
        return base + text + (opts.empty() ? "" : " /" + opts);
    }

    bool takes(const std::string& keyword, const char* option) const {
        auto it = shapes_.find(keyword);
        return it != shapes_.end() && it->second.options.count(option);
    }

    void add(const std::string& theme, const std::string& id, std::string body, const std::string& procOptions = "",
             const std::string& map = "", const std::string& anno = "") {
        Program p;
        p.procedure = proc_.name;
        p.statement = theme;
        p.id = proc_.short_ + "-" + lower(theme) + "-" + id;
        p.data = "t_cats";
        p.map = map;
        p.anno = anno;
        p.text = "proc " + lower(proc_.name) + " data=t_cats" + procOptions + (map.empty() ? "" : " dattrmap=" + map) +
                 (anno.empty() ? "" : " qvanno=" + anno) + ";\n" + body + "run;\n";
        out_.programs.push_back(std::move(p));
    }

    // The statements of the plots that stand on a category axis, and those that put a point
    // plot's X on a discrete one.
    std::vector<std::string> categoryPlots(bool points) const {
        std::vector<std::string> out;
        for (const auto& [k, sh] : shapes_) {
            const bool category = sh.look->family == Family::Category || sh.look->family == Family::Box;
            if ((points ? sh.look->family == Family::AnyX : category) && k != "HEATMAPPARM") out.push_back(k);
        }
        return out;
    }

    static std::string idOf(std::string s) {
        std::string out;
        for (char c : lower(std::move(s)))
            if (std::isalnum(static_cast<unsigned char>(c)))
                out += c;
            else if (!out.empty() && out.back() != '_')
                out += '_';
        while (!out.empty() && out.back() == '_') out.pop_back();
        return out.empty() ? "none" : out;
    }

    // Discrete axes: each category variable under each order the options give.
    void order() {
        const std::string classes = panel() ? "panelby p;\n" : "";
        for (bool points : {false, true})
            for (const std::string& k : categoryPlots(points)) {
                const Look& look = *shapes_.at(k).look;
                const std::string catAxis = look.horizontal ? "yaxis" : "xaxis";
                for (const char* v : {"c", "nf", "cd", "wd"}) {
                    std::vector<std::pair<std::string, std::string>> orders{  // plot option, axis option
                        {"", ""}, {"", "discreteorder=data"}, {"", "discreteorder=formatted"}, {"", "discreteorder=unformatted"}};
                    if (std::string(v) == "c") orders.push_back({"", "values=('Delta' 'Gamma' 'Beta' 'Alpha')"});
                    if (takes(k, "CATEGORYORDER"))
                        for (const char* o : {"categoryorder=respasc", "categoryorder=respdesc"}) orders.push_back({o, ""});
                    // A response order with groups places a category by its stack (stacked bars)
                    // or by the statistic over all of its rows: means tell the two apart.
                    std::vector<std::string> groupings{"", " group=g"};
                    if (takes(k, "CATEGORYORDER") && takes(k, "GROUP") && takes(k, "STAT")) {
                        groupings.push_back(" group=g stat=mean");
                        if (takes(k, "GROUPDISPLAY")) groupings.push_back(" group=g stat=mean groupdisplay=cluster");
                    }
                    for (const auto& [plotOption, axisOption] : orders)
                        for (const std::string& grouping : groupings) {
                            const bool grouped = !grouping.empty();
                            const bool ordered = plotOption.rfind("categoryorder", 0) == 0;
                            if (grouped && (!takes(k, "GROUP") || (!plotOption.empty() && !ordered))) continue;
                            if (grouping.find("stat=") != std::string::npos && !ordered) continue;
                            const std::string more = (plotOption.empty() ? "" : " " + plotOption) + grouping;
                            const std::string statement = plot(k, v, more);
                            if (statement.empty()) continue;
                            std::string axes;
                            if (points) axes += axis("xaxis type=discrete" + (axisOption.empty() ? "" : " " + axisOption)) + ";\n";
                            else if (!axisOption.empty()) axes += axis(catAxis + " " + axisOption) + ";\n";
                            add("ORDER", lower(k) + "-" + v + "-" + idOf(plotOption + axisOption) +
                                             (grouped ? "-g" : "") + (grouping.size() > 8 ? "-" + idOf(grouping.substr(9)) : ""),
                                classes + statement + ";\n" + axes);
                        }
                }
            }
    }

    // Groups under each GROUPORDER=.
    void groupOrder() {
        const std::string classes = panel() ? "panelby p;\n" : "";
        for (const auto& [k, sh] : shapes_) {
            if (!sh.options.count("GROUP") || !sh.options.count("GROUPORDER")) continue;
            for (const char* o : {"", "data", "ascending", "descending", "reversedata"}) {
                const std::string statement =
                    plot(k, "c", " group=g name='s1'" + (std::string(o).empty() ? "" : std::string(" grouporder=") + o));
                add("GROUPORDER", lower(k) + "-" + (std::string(o).empty() ? "none" : o),
                    classes + statement + ";\nkeylegend 's1';\n");
            }
        }
    }

    // Panels of a class with a missing value and a tie on its count, in every SORT= order,
    // with and without MISSING, from either corner.
    void panels() {
        if (!panel()) return;
        for (const char* k : {"SCATTER", "VBAR", "HISTOGRAM", "VBOX", "SERIES", "REG", "DENSITY"}) {
            if (!shapes_.count(k)) continue;
            for (const std::string& sort : proc_.sortValues)
                for (const char* missing : {"", " missing"})
                    for (const char* start : {"", " start=bottomleft"}) {
                        if (*start && sort != "ASCENDING") continue;
                        add("PANELS", lower(k) + "-" + lower(sort) + (*missing ? "-missing" : "") + (*start ? "-bottomleft" : ""),
                            "panelby p / sort=" + lower(sort) + missing + start + ";\n" + plot(k, "c", "") + ";\n");
                    }
        }
    }

    // Attribute maps with their keywords, for every plot that takes one.
    void maps() {
        const std::string classes = panel() ? "panelby p;\n" : "";
        for (const auto& [k, sh] : shapes_) {
            if (!sh.options.count("GROUP") || !sh.options.count("ATTRID")) continue;
            for (const char* map : {"t_map", "t_mapnc"})
                add("ATTRMAP", lower(k) + "-" + map, classes + plot(k, "c", " group=g attrid=grp name='s1'") + ";\nkeylegend 's1';\n",
                    "", map);
        }
    }

    // STYLEATTRS lists the groups take in turn.
    void styleLists() {
        const std::string classes = panel() ? "panelby p;\n" : "";
        static const char* const kLists[][2] = {
            {"colors", "datacolors=(CXE08000 CX8000E0 CX00A0A0) datacontrastcolors=(CX603000 CX400070 CX005050)"},
            {"symbols", "datasymbols=(square diamond triangle)"},
            {"patterns", "datacolors=(white white white) datafillpatterns=(L1 R1 X1)"}};
        for (const auto& [k, sh] : shapes_) {
            if (!sh.options.count("GROUP")) continue;
            for (const auto& list : kLists) {
                const bool patterns = std::string(list[0]) == "patterns";
                if (patterns && !sh.options.count("FILLPATTERN")) continue;
                add("STYLEATTRS", lower(k) + "-" + list[0],
                    classes + "styleattrs " + list[1] + ";\n" +
                        plot(k, "c", std::string(" group=g name='s1'") + (patterns ? " fillpattern" : "")) + ";\nkeylegend 's1';\n");
            }
        }
    }

    // A date-time axis whose values are written in formats too narrow for them, and others.
    void dateTimes() {
        for (const char* k : {"SCATTER", "SERIES", "NEEDLE", "STEP"}) {
            if (!shapes_.count(k)) continue;
            for (const char* f : {"datetime7.", "datetime9.", "datetime10.", "datetime13.", "datetime16.", "date9.",
                                  "dtdate9.", "tod5."})
                for (const char* interval : {"", " interval=day"})
                    add("DATETIME", lower(k) + "-" + idOf(f) + (*interval ? "-day" : ""),
                        (panel() ? "panelby p;\n" : "") + plot(k, "dt", "") + ";\n" +
                            axis(std::string("xaxis valuesformat=") + f + interval) + ";\n");
        }
    }

    // Axis tables in every position, labelled, with and without classes.
    void axisTables() {
        const std::string x = panel() ? "colaxistable" : "xaxistable", y = panel() ? "rowaxistable" : "yaxistable";
        const std::string classes = panel() ? "panelby p;\n" : "";
        struct Base {
            const char* keyword;
            const char* var;
            bool xTable;
        };
        static const Base kBases[] = {{"SCATTER", "c", true}, {"VBAR", "c", true}, {"HBAR", "c", false}, {"VBOX", "c", true}};
        for (const Base& b : kBases) {
            if (!shapes_.count(b.keyword)) continue;
            const std::string table = b.xTable ? x : y;
            for (const char* position : b.xTable ? std::vector<const char*>{"top", "bottom"} : std::vector<const char*>{"left", "right"})
                for (const char* location : panel() ? std::vector<const char*>{""} : std::vector<const char*>{"outside", "inside"})
                    for (const char* cls : {"", " class=g"}) {
                        const std::string where = b.keyword == std::string("SCATTER") ? " x=x" : "";
                        add("AXISTABLE",
                            lower(b.keyword) + "-" + position + (*location ? std::string("-") + location : "") + (*cls ? "-class" : ""),
                            classes + plot(b.keyword, b.var, "") + ";\n" + table + " y / stat=mean label='Mean of y' position=" +
                                position + (*location ? std::string(" location=") + location : "") + cls + where + ";\n");
                    }
        }
    }

    // Legends: inside and outside, with and without a border and a background, titled.
    void legends() {
        const std::string classes = panel() ? "panelby p;\n" : "";
        if (panel()) {
            for (const char* look : {"border", "noborder"})
                for (const char* position : {"bottom", "right", "top", "left"})
                    add("KEYLEGEND", std::string(look) + "-" + position,
                        classes + plot("SERIES", "x", " group=g name='s1'") + ";\nkeylegend 's1' / position=" + position +
                            " " + look + " title='Groups';\n");
            return;
        }
        for (const char* location : {"outside", "inside"})
            for (const char* look : {"border", "noborder", "opaque", "noopaque"})
                for (const char* position : {"bottom", "right", "topright"}) {
                    if (std::string(location) == "outside" && std::string(position) == "topright") continue;
                    add("KEYLEGEND", std::string(location) + "-" + look + "-" + position,
                        plot("SERIES", "x", " group=g name='s1'") + ";\nkeylegend 's1' / location=" + location +
                            " position=" + position + " " + look + " title='Groups';\n");
                }
    }

    // Insets at every position, with and without a look for their texts: QVPLOT's texts and
    // pairs, QVPANEL's variables; QVPANEL's headers in looks of their own.
    void insets() {
        const std::string classes = panel() ? "panelby p;\n" : "";
        for (const char* position : {"top", "topright", "right", "bottomright", "bottom", "bottomleft", "left", "topleft"})
            for (const char* look : {"", " textattrs=(size=7pt color=red)", " border"}) {
                const std::string id = std::string(position) + (*look ? "-" + idOf(look) : "");
                if (panel()) {
                    add("INSET", "vars-" + id, classes + plot("SCATTER", "x", "") + ";\ninset p / position=" + position + look + ";\n");
                    add("INSET", "nolabel-" + id,
                        classes + plot("SCATTER", "x", "") + ";\ninset p / nolabel position=" + position + look + ";\n");
                } else {
                    add("INSET", "text-" + id, plot("SCATTER", "x", "") + ";\ninset 'Inset text' / position=" + position + look + ";\n");
                    add("INSET", "pairs-" + id,
                        plot("SCATTER", "x", "") + ";\ninset ('Rows' = '18' 'Source' = 'sweep') / position=" + position + look + ";\n");
                }
            }
        if (panel())
            for (const char* attrs : {"(size=14pt color=red)", "(size=8pt weight=bold)", "(style=italic)"})
                for (const char* novarname : {"", " novarname"})
                    add("HEADERS", idOf(attrs) + (*novarname ? "-novarname" : ""),
                        "panelby p / headerattrs=" + std::string(attrs) + novarname + ";\n" + plot("SCATTER", "x", "") + ";\n");
    }

    // Axis labels in a look of their own.
    void axisLabels() {
        const std::string classes = panel() ? "panelby p;\n" : "";
        for (const char* k : {"SCATTER", "SERIES", "VBAR", "HBAR", "VBOX", "HISTOGRAM"}) {
            if (!shapes_.count(k)) continue;
            const bool bars = std::string(k) == "VBAR" || std::string(k) == "HBAR" || std::string(k) == "VBOX";
            for (const char* attrs : {"(size=12pt color=red weight=bold)", "(size=7pt style=italic)"})
                add("AXISLABEL", lower(k) + "-" + idOf(attrs),
                    classes + plot(k, bars ? "c" : "x", "") + ";\n" + axis(std::string("xaxis label='Across' labelattrs=") + attrs) +
                        ";\n" + axis(std::string("yaxis label='Up' labelattrs=") + attrs) + ";\n");
        }
    }

    void annotations() {
        const std::string classes = panel() ? "panelby p;\n" : "";
        for (const char* k : {"SCATTER", "SERIES", "NEEDLE", "STEP", "VBAR", "HBAR"})
            if (shapes_.count(k)) {
                const bool bars = std::string(k) == "VBAR" || std::string(k) == "HBAR";
                add("ANNOTATION", lower(k), classes + plot(k, bars ? "c" : "x", "") + ";\n", "", "", "t_anno");
            }
    }

    // BY groups with and without the BY line, with and without a title.
    void byLines() {
        for (const char* option : {"nobyline", "byline"})
            for (const char* title : {"", "title 'Graphs by class';\n"})
                for (const char* k : {"SCATTER", "VBAR", "HISTOGRAM"}) {
                    if (!shapes_.count(k)) continue;
                    Program p;
                    const std::string body = std::string(panel() ? "panelby g;\n" : "") + plot(k, "c", "") + ";\n";
                    add("BYLINE", std::string(option) + (*title ? "-title" : "") + "-" + lower(k), "by p notsorted;\n" + body);
                    out_.programs.back().text = std::string("options ") + option + ";\n" + title + out_.programs.back().text;
                }
    }

    const Procedure& proc_;
    const std::map<std::string, StatementShape>& shapes_;
    const std::vector<Row>& rows_;
    Sweep& out_;
};

}  // namespace

Sweep generateSweep(const std::string& root) {
    Sweep out;
    std::vector<Procedure> procs;
    procs.push_back({"QVPLOT", "plot", grammargen::readDescription(root + "/plot/qvplot.grammar"), {"one", "by"}, {}});
    procs.push_back({"QVPANEL",
                     "panel",
                     grammargen::readDescription(root + "/panel/qvpanel.grammar"),
                     {"one", "two", "lattice", "by", "sort"},
                     {}});
    procs[1].sortValues = enumValues(procs[1].grammar, "panelby_sort");
    if (procs[1].sortValues.empty()) out.problems.push_back("QVPANEL: no SORT= values found in rule panelby_sort");

    // The data sets, one per axis kind and data shape, and the attribute maps, one per shape.
    std::map<std::string, std::vector<Row>> rowsByData;
    for (const AxisKind& kind : kAxisKinds)
        for (const DataShape& shape : kShapes) {
            DataSet d = dataSetOf(kind, shape);
            rowsByData[d.name] = rowsOf(kind, shape.shape);
            out.data[d.name] = std::move(d);
        }
    for (const DataShape& shape : kShapes) {
        DataSet m = attrMapOf(shape);
        out.data[m.name] = std::move(m);
    }

    for (const Procedure& proc : procs) {
        for (const grammargen::StatementInfo& info : proc.grammar.statements) {
            // The plot statements: those of the plot cell space.
            if (info.space != "plot") continue;
            for (const std::string& keyword : info.keywords) {
                const Look* look = lookOf(keyword);
                if (!look) {
                    out.problems.push_back(proc.name + " " + keyword + ": a plot statement the sweep has no look for");
                    continue;
                }
                const Node& body = proc.grammar.rules.at(info.bodyRule).body;
                std::vector<Role> roles;
                std::string pending;
                rolesOf(proc.grammar, body, pending, roles);
                std::map<std::string, std::string> options;  // keyword, its option rule
                optionKeywords(proc.grammar, body, options);
                const std::vector<std::string> forms = formsOf(proc.grammar, options);
                // Without GROUP=, with it, and with an attribute map for its values, as far as the
                // statement takes them; each named by a legend and not; in each layout.
                std::vector<Grouping> groupings{Grouping::None};
                if (options.count("GROUP")) groupings.push_back(Grouping::Group);
                if (options.count("GROUP") && options.count("ATTRID")) groupings.push_back(Grouping::Mapped);
                for (const AxisKind& kind : kAxisKinds) {
                    Placement placement;
                    if (!placementOf(*look, kind, placement)) continue;
                    for (const DataShape& shape : kShapes) {
                        const DataSet& data = out.data.at(std::string("d_") + kind.name + "_" + shape.name);
                        const std::string base =
                            proc.short_ + "-" + lower(keyword) + "-" + kind.name + "-" + shape.name;
                        const std::uint64_t h = hashOf(base);
                        std::vector<Variant> variants;
                        for (Grouping grouping : groupings)
                            for (bool legend : {false, true})
                                for (const std::string& layout : proc.layouts)
                                    variants.push_back({grouping, legend, layout, ""});
                        // Each form of the statement's own options, grouped where it takes
                        // GROUP=, named by a legend, in two layouts.
                        for (const std::string& form : forms)
                            for (std::size_t l : {std::size_t{0}, std::size_t{1}})
                                variants.push_back({groupings.size() > 1 ? Grouping::Group : Grouping::None, true,
                                                    proc.layouts[(l + h) % proc.layouts.size()], form});
                        for (const Variant& v : variants) {
                            const Grouping grouping = v.grouping;
                            const bool legend = v.legend;
                            const std::string& layout = v.layout;
                            std::string problem;
                            Program p;
                            p.procedure = proc.name;
                            p.statement = keyword;
                            p.data = data.name;
                            if (grouping == Grouping::Mapped) p.map = std::string("m_") + shape.name;
                            p.id = base + "-" +
                                   (grouping == Grouping::None    ? "n"
                                    : grouping == Grouping::Group ? "g"
                                                                  : "m") +
                                   (legend ? "k" : "n") + "-" + layout;
                            if (!v.form.empty()) {
                                // Letters and digits, '_' between words.
                                std::string f;
                                for (char c : lower(v.form))
                                    if (std::isalnum(static_cast<unsigned char>(c)))
                                        f += c;
                                    else if (!f.empty() && f.back() != '_')
                                        f += '_';
                                while (!f.empty() && f.back() == '_') f.pop_back();
                                p.id += "-" + f;
                            }
                            p.text = programText(proc, *look, kind, roles, options, placement, data,
                                                 rowsByData.at(data.name), v, p.map,
                                                 static_cast<std::size_t>(h >> 16) +
                                                     static_cast<std::size_t>(grouping) * 2 + (legend ? 1 : 0),
                                                 problem);
                            if (!problem.empty()) out.problems.push_back(proc.name + " " + problem);
                            out.programs.push_back(std::move(p));
                        }
                    }
                }
            }
        }
    }
    // The themes: the rules of the options crossed with the plots of each procedure.
    const std::vector<Row> themeRowsMade = themeRows();
    out.data["t_cats"] = themeData(themeRowsMade);
    for (DataSet& m : themeMaps()) out.data[m.name] = std::move(m);
    out.data["t_anno"] = themeAnnotation();
    for (const Procedure& proc : procs) {
        std::map<std::string, StatementShape> shapes;
        for (const grammargen::StatementInfo& info : proc.grammar.statements) {
            if (info.space != "plot") continue;
            for (const std::string& keyword : info.keywords) {
                StatementShape sh;
                sh.look = lookOf(keyword);
                if (!sh.look) continue;
                const Node& body = proc.grammar.rules.at(info.bodyRule).body;
                std::string pending;
                rolesOf(proc.grammar, body, pending, sh.roles);
                optionKeywords(proc.grammar, body, sh.options);
                shapes[keyword] = std::move(sh);
            }
        }
        Themes(proc, shapes, themeRowsMade, out).all();
    }
    std::sort(out.problems.begin(), out.problems.end());
    out.problems.erase(std::unique(out.problems.begin(), out.problems.end()), out.problems.end());
    return out;
}

std::vector<Program> sampleOf(const std::vector<Program>& programs, std::size_t perStatement, std::uint64_t seed) {
    // Each statement's programs ranked by a hash of the seed and their id, the first ones taken:
    // a program stays in the sample whatever programs the sweep gains or loses beside it (unless
    // a new one ranks before it), so the list of known violations outlives changes of the sweep.
    std::map<std::string, std::vector<std::pair<std::uint64_t, std::size_t>>> byStatement;
    const std::string salt = std::to_string(seed) + ":";
    for (std::size_t i = 0; i < programs.size(); ++i)
        byStatement[programs[i].procedure + " " + programs[i].statement].emplace_back(hashOf(salt + programs[i].id), i);
    std::vector<std::size_t> chosen;
    for (auto& [statement, ranked] : byStatement) {
        std::sort(ranked.begin(), ranked.end());
        for (std::size_t i = 0; i < ranked.size() && i < perStatement; ++i) chosen.push_back(ranked[i].second);
    }
    std::sort(chosen.begin(), chosen.end());
    std::vector<Program> out;
    for (std::size_t i : chosen) out.push_back(programs[i]);
    return out;
}

}  // namespace sweep
