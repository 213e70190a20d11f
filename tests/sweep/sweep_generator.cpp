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
