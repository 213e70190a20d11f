// Every option of both procedures drawn or named: for each statement of a procedure's grammar
// and each option form the grammar gives it (its sub-options one by one), a step with the option
// beside a step without. Where the two templates differ, the pictures differ, or a note of the
// step names the option as written (990/60, or the statement left out with 990/61); where the
// pictures differ, no note names the option as not drawn. The options that are noted are listed
// on the test's output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "description.h"
#include "minihost/output/manager.h"
#include "minihost/output/draw/not_drawn.h"
#include "minihost/output/template_compiler.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace fs = std::filesystem;
using grammargen::Node;

// ---------------------------------------------------------------- the options of a grammar

// One option form of a statement: the option's keyword and the texts that write it, one per
// choice the test makes (each sub-option of a list on its own).
struct OptionForm {
    std::string keyword;
    std::vector<std::string> texts;
};

// What a value is written as where the grammar takes a token of a class or a value rule.
struct Writer {
    const grammargen::Description& d;
    std::string numericVariable = "z";

    // The nearest option keyword and the rules entered, innermost last.
    std::vector<std::string> keywords;
    std::vector<std::string> rules;

    bool inRule(const char* name) const { return std::find(rules.begin(), rules.end(), name) != rules.end(); }
    std::string option() const { return keywords.empty() ? std::string() : keywords.back(); }

    std::string token(const std::string& cls) {
        const std::string o = option();
        if (inRule("var") || inRule("varitem") || inRule("numvar")) return numericVariable;
        if (cls == "QS") {
            if (o == "FAMILY") return "'Courier'";
            if (o.find("FORMAT") != std::string::npos) return "'best6.'";
            if (o == "SPLITCHAR") return "' '";
            return "'Text A'";
        }
        if (cls == "NAMEX") {
            if (o == "FAMILY") return "Courier";
            if (inRule("color") || o.find("COLOR") != std::string::npos) return "red";
            if (o == "SYMBOL" || o == "DATASYMBOLS") return "TriangleFilled";
            if (o == "DATTRMAP") return "pairsmap";
            if (o == "RATTRMAP") return "pairsrmap";
            if (o == "QVANNO") return "pairsanno";
            if (o == "DATA") return "pairs";
            if (o == "ATTRID") return "m";
            if (o == "RATTRID") return "r";
            if (inRule("fmtname")) return "dollar8.";
            // A style element where an attribute list may name one.
            if (std::any_of(rules.begin(), rules.end(), [](const std::string& r) { return r.find("attrs") != std::string::npos; }))
                return "GraphFit2";
            return "nm1";
        }
        // Options of a fraction (a transparency, a width of a category, an offset within one)
        // take a whole number of 0 or 1 at most: a fraction stands for them.
        if (cls == "INT" && (o.find("TRANSPARENCY") != std::string::npos || o == "ALPHA" || o == "DISCRETEOFFSET" ||
                             o == "CLUSTERWIDTH" || o == "BARWIDTH" || o == "BOXWIDTH" || o == "DISCRETETHICKNESS"))
            return "0.4";
        if (cls == "INT") return o == "DEGREE" ? "2" : "3";
        if (cls == "NBR") return "0.4";
        if (cls == "DATE") return "'01JAN2020'd";
        if (cls == "TIME") return "'10:00't";
        if (cls == "DATETIME") return "'01JAN2020:10:00:00'dt";
        if (cls == "MISSING") return ".";
        if (cls == "VLITERAL") return "'nm1'n";
        if (cls == "FMT") return "8.2";
        if (cls == "COMPOUND") return "work.pairs";
        return "x";
    }

    static bool enumLike(const Node& alt) {
        // enum(...): each alternative a keyword (or keywords meaning the same) then its action.
        return alt.kind == Node::Alt && !alt.children.empty() &&
               std::all_of(alt.children.begin(), alt.children.end(), [](const Node& s) {
                   return s.kind == Node::Seq && s.children.size() == 2 &&
                          (s.children[0].kind == Node::Keyword || s.children[0].kind == Node::Alt) &&
                          s.children[1].kind == Node::Action &&
                          (s.children[1].actionKind == 33 || s.children[1].actionKind == 24);
               });
    }

    // Whether an alternative begins with a value (a style element's name) rather than a list.
    static bool beginsWithToken(const Node& seq) {
        for (const Node& c : seq.children) {
            if (c.kind == Node::Action || c.kind == Node::Wins) continue;
            if (c.kind == Node::Alt && c.children.size() == 1) return beginsWithToken(c.children[0]);
            return c.kind == Node::TokenClass || (c.kind == Node::Ref && (c.text == "name" || c.text == "nametext"));
        }
        return false;
    }

    // Whether a node can begin with a keyword: an option of a list of sub-options.
    bool startsWithKeyword(const Node& n, int depth = 0) const {
        if (depth > 8) return false;
        switch (n.kind) {
            case Node::Keyword: return true;
            case Node::Seq:
                for (const Node& c : n.children) {
                    if (c.kind == Node::Action || c.kind == Node::Wins) continue;
                    return startsWithKeyword(c, depth + 1);
                }
                return false;
            case Node::Alt:
                return !n.children.empty() && std::all_of(n.children.begin(), n.children.end(), [&](const Node& c) {
                    return startsWithKeyword(c, depth + 1);
                });
            case Node::Ref: {
                auto it = d.rules.find(n.text);
                return it != d.rules.end() && startsWithKeyword(it->second.body, depth + 1);
            }
            default: return false;
        }
    }

    // The alternatives of a list of sub-options, each as one choice (a rule of alternatives
    // opened up).
    void subOptions(const Node& alt, std::vector<const Node*>& out, int depth = 0) const {
        for (const Node& s : alt.children) {
            std::vector<const Node*> items;
            for (const Node& c : s.children)
                if (c.kind != Node::Action && c.kind != Node::Wins) items.push_back(&c);
            if (items.size() == 1 && items[0]->kind == Node::Ref && depth < 8) {
                auto it = d.rules.find(items[0]->text);
                if (it != d.rules.end() && it->second.body.children.size() > 1) {
                    subOptions(it->second.body, out, depth + 1);
                    continue;
                }
            }
            out.push_back(&s);
        }
    }

    // The texts a node is written as: one, or one per sub-option where the node is (or holds) a
    // list of them. `variants`: whether this node may give more than one.
    std::vector<std::string> write(const Node& n, bool variants) {
        switch (n.kind) {
            case Node::Keyword: {
                std::string k = n.text;
                if (!k.empty() && k.back() == '$') k.pop_back();
                keywords.push_back(k);
                return {k};
            }
            case Node::TokenClass: return {token(n.text)};
            case Node::Punct: return {n.text};
            case Node::Action:
            case Node::Wins: return {""};
            case Node::Ref: {
                auto it = d.rules.find(n.text);
                if (it == d.rules.end() || rules.size() > 24) return {""};
                rules.push_back(n.text);
                const std::size_t kept = keywords.size();
                std::vector<std::string> out = write(it->second.body, variants);
                rules.pop_back();
                keywords.resize(kept);
                return out;
            }
            case Node::Seq: {
                std::vector<std::string> out{""};
                const std::size_t kept = keywords.size();
                for (const Node& c : n.children) {
                    std::vector<std::string> part = write(c, variants && out.size() == 1);
                    std::vector<std::string> next;
                    if (out.size() == 1)
                        for (const std::string& p : part) next.push_back(join(out[0], p));
                    else
                        for (const std::string& o : out) next.push_back(join(o, part[0]));
                    out = std::move(next);
                }
                keywords.resize(std::max(kept, std::min(kept + 1, keywords.size())));
                return out;
            }
            case Node::Alt: {
                if (n.children.empty()) return {""};
                if (enumLike(n)) {
                    // Up to three of its values (the first is often what is drawn without it).
                    if (!variants) return write(n.children[n.children.size() > 1 ? 1 : 0], false);
                    std::vector<std::string> out;
                    for (std::size_t k : {std::size_t{1}, std::size_t{2}, std::size_t{0}})
                        if (k < n.children.size())
                            for (const std::string& t : write(n.children[k], false)) out.push_back(t);
                    return out;
                }
                // A value of one of several token classes (a number, a date ...): the first.
                const bool tokens = std::all_of(n.children.begin(), n.children.end(), [](const Node& c) {
                    return c.kind == Node::Seq && std::count_if(c.children.begin(), c.children.end(), [](const Node& i) {
                                                      return i.kind != Node::Action;
                                                  }) == 1 &&
                           std::any_of(c.children.begin(), c.children.end(), [](const Node& i) { return i.kind == Node::TokenClass; });
                });
                if (variants && n.children.size() > 1 && !tokens) {
                    // Each way of writing the value on its own (a list of numbers or of texts, a
                    // style element or an attribute list).
                    // An attribute list rather than a style element's name.
                    const bool attrs = std::any_of(rules.begin(), rules.end(), [](const std::string& r) {
                        return r.find("attrs") != std::string::npos;
                    });
                    std::vector<std::string> out;
                    for (const Node& c : n.children) {
                        if (attrs && beginsWithToken(c)) continue;
                        for (const std::string& t : write(c, true))
                            if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
                    }
                    if (out.empty()) return write(n.children[0], variants);
                    return out;
                }
                return write(n.children[0], variants);
            }
            case Node::Opt: return {""};
            case Node::Star:
            case Node::Plus: {
                const Node& inner = n.children[0];
                if (variants && startsWithKeyword(inner)) {
                    // A list of sub-options: each on its own.
                    std::vector<const Node*> choices;
                    subOptions(inner, choices);
                    std::vector<std::string> out;
                    for (const Node* c : choices)
                        for (const std::string& t : write(*c, false))
                            if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
                    return out;
                }
                if (n.kind == Node::Star) return {""};
                return write(inner, false);
            }
        }
        return {""};
    }

    static std::string join(const std::string& a, const std::string& b) {
        if (a.empty()) return b;
        if (b.empty()) return a;
        const char last = a.back(), first = b.front();
        if (last == '(' || last == '=' || first == ')' || first == '=' || (last == '\'' && first == 'x')) return a + b;
        return a + " " + b;
    }

    // The options a statement's body takes: each alternative of its lists of options, opened
    // up through rules of alternatives down to those that begin with a keyword.
    void optionsOf(const Node& n, std::vector<OptionForm>& out, int depth = 0) {
        if (depth > 12) return;
        if (n.kind == Node::Star || n.kind == Node::Plus) {
            std::vector<const Node*> choices;
            if (startsWithKeyword(n.children[0])) {
                subOptions(n.children[0], choices);
                for (const Node* c : choices) {
                    keywords.clear();
                    rules.clear();
                    OptionForm f;
                    f.texts = write(*c, true);
                    f.keyword = firstKeyword(*c);
                    if (!f.keyword.empty()) out.push_back(std::move(f));
                }
            }
            return;
        }
        if (n.kind == Node::Ref) {
            auto it = d.rules.find(n.text);
            if (it != d.rules.end()) optionsOf(it->second.body, out, depth + 1);
            return;
        }
        for (const Node& c : n.children) optionsOf(c, out, depth + 1);
    }

    std::string firstKeyword(const Node& n, int depth = 0) const {
        if (depth > 8) return {};
        switch (n.kind) {
            case Node::Keyword: {
                std::string k = n.text;
                if (!k.empty() && k.back() == '$') k.pop_back();
                return k;
            }
            case Node::Seq:
                for (const Node& c : n.children) {
                    if (c.kind == Node::Action || c.kind == Node::Wins) continue;
                    return firstKeyword(c, depth + 1);
                }
                return {};
            case Node::Alt: return n.children.empty() ? std::string() : firstKeyword(n.children[0], depth + 1);
            case Node::Ref: {
                auto it = d.rules.find(n.text);
                return it == d.rules.end() ? std::string() : firstKeyword(it->second.body, depth + 1);
            }
            default: return {};
        }
    }
};

// ---------------------------------------------------------------- what a step draws

struct Step {
    int returnCode = 0;
    std::string templateText;
    std::string picture;  // the figures of its graphs, as text
    std::vector<minihost::LoggedMessage> messages;
};

// The pictures of a step's graphs, as their SVG texts.
std::string pictureOf(const fs::path& folder) {
    std::string text;
    for (int k = 1;; ++k) {
        std::ifstream in(folder / ("graph" + std::to_string(k) + ".svg"), std::ios::binary);
        if (!in) break;
        std::stringstream svg;
        svg << in.rdbuf();
        text += svg.str();
    }
    return text;
}

// Runs the steps of one program.
std::vector<Step> runSteps(const std::string& program) {
    minihost::output::registerOutputClasses();
    std::vector<Step> steps;
    draw_tests::runWithPictures("draw_pairs", program, [&](const auto& s) {
        Step step;
        step.returnCode = s.returnCode;
        step.templateText = s.templates.empty() ? std::string() : s.templates.front();
        step.picture = pictureOf(s.folder);
        step.messages = s.messages;
        steps.push_back(std::move(step));
    });
    return steps;
}

// ---------------------------------------------------------------- the pairs

// The steps a statement stands in: the procedure's statement with "{}" where an option goes.
// A second step gives the options that show only with others (limits, a colour response, data
// labels, splits) their part, a third those that show only without them or with a table of other
// values (a fill a colour response would recolour, whiskers over values far enough apart to hold
// outliers, a table without values, bars without outlines); an option passes in any.
struct Base {
    const char* keyword;
    const char* step;
    const char* other = nullptr;
    const char* third = nullptr;
    const char* fourth = nullptr;
};

const Base kPlotBases[] = {
    {"PROC", "proc qvplot data=pairs {}; scatter x=x y=y; series x=x y=z; run;"},
    {"SCATTER", "proc qvplot data=pairs; scatter x=x y=y / group=g {}; run;",
     "proc qvplot data=pairs; scatter x=c y=y / datalabel=t yerrorupper=hi yerrorlower=lo colorresponse=z {}; run;"},
    {"TEXT", "proc qvplot data=pairs; text x=x y=y text=t / group=g {}; run;",
     "proc qvplot data=pairs; text x=x y=y text=t / colorresponse=z {}; run;"},
    {"SERIES", "proc qvplot data=pairs; series x=x y=y / group=g {}; run;",
     "proc qvplot data=pairs; series x=x y=y / markers datalabel=t curvelabel='Curve label' {}; run;"},
    {"SPLINE", "proc qvplot data=pairs; spline x=x y=y / group=g {}; run;"},
    {"NEEDLE", "proc qvplot data=pairs; needle x=x y=y / group=g {}; run;",
     "proc qvplot data=pairs; needle x=x y=y / markers datalabel=t {}; run;"},
    {"STEP", "proc qvplot data=pairs; step x=x y=y / group=g {}; run;",
     "proc qvplot data=pairs; step x=x y=y / markers datalabel=t curvelabel='Curve label' {}; run;"},
    {"BAND", "proc qvplot data=pairs; band x=x upper=hi lower=lo / group=g {}; run;",
     "proc qvplot data=pairs; band x=x upper=hi lower=lo / outline curvelabelupper='Upper limit' {}; run;",
     // A fit of the name MODELNAME= is written with.
     "proc qvplot data=pairs; reg x=x y=y / name='Text A'; band x=x upper=hi lower=lo / {}; run;"},
    {"DENSITY", "proc qvplot data=pairs; density y / {}; run;"},
    {"BUBBLE", "proc qvplot data=pairs; bubble x=x y=y size=z / group=g {}; run;",
     "proc qvplot data=pairs; bubble x=x y=y size=z / datalabel=t colorresponse=z {}; run;"},
    {"BLOCK", "proc qvplot data=pairs; block x=x block=c / {}; series x=x y=y; run;"},
    {"HISTOGRAM", "proc qvplot data=pairs; histogram y / {}; run;"},
    {"HIGHLOW", "proc qvplot data=pairs; highlow x=x high=hi low=lo / group=g {}; run;",
     "proc qvplot data=pairs; highlow x=c high=hi low=lo / type=bar highlabel=t colorresponse=z {}; run;",
     "proc qvplot data=pairs; highlow x=c high=hi low=lo / type=bar {}; run;"},
    {"HEATMAPPARM", "proc qvplot data=pairs; heatmapparm x=c y=g colorresponse=z / {}; run;"},
    {"HEATMAP", "proc qvplot data=pairs; heatmap x=x y=y / colorresponse=z {}; run;"},
    {"REFLINE", "proc qvplot data=pairs; scatter x=x y=y; refline 5 / label='Five lines' {}; run;"},
    {"ELLIPSEPARM", "proc qvplot data=pairs; scatter x=x y=y; ellipseparm semimajor=2 semiminor=1 / xorigin=6 yorigin=6 {}; run;"},
    {"ELLIPSE", "proc qvplot data=pairs; scatter x=x y=y; ellipse x=x y=y / {}; run;",
     "proc qvplot data=pairs; scatter x=x y=y; ellipse x=x y=y / fill fillpattern {}; run;"},
    {"LOESS", "proc qvplot data=pairs; loess x=x y=y / group=g {}; run;", nullptr, "proc qvplot data=pairs; loess x=x y=y / clm {}; run;"},
    {"REG", "proc qvplot data=pairs; reg x=x y=y / group=g {}; run;", "proc qvplot data=pairs; reg x=x y=y / clm cli {}; run;"},
    {"PBSPLINE", "proc qvplot data=pairs; pbspline x=x y=y / group=g {}; run;", nullptr,
     "proc qvplot data=pairs; pbspline x=x y=y / clm {}; run;"},
    {"VECTOR", "proc qvplot data=pairs; vector x=x y=y / group=g {}; run;"},
    {"VBOX", "proc qvplot data=pairs; vbox y / category=c {}; run;", "proc qvplot data=pairs; vbox y / category=c group=g {}; run;",
     "proc qvplot data=pairs; vbox y / {}; run;"},
    {"HBOX", "proc qvplot data=pairs; hbox y / category=c {}; run;", "proc qvplot data=pairs; hbox y / category=c group=g {}; run;",
     "proc qvplot data=pairs; hbox y / {}; run;"},
    {"DOT", "proc qvplot data=pairs; dot c / response=y group=g {}; run;",
     "proc qvplot data=pairs; dot c / response=y stat=mean limits=both datalabel {}; run;"},
    {"VBAR", "proc qvplot data=pairs; vbar c / response=y group=g seglabel {}; run;",
     "proc qvplot data=pairs; vbar c / response=y stat=mean limits=both colorresponse=z datalabel {}; run;"},
    {"HBAR", "proc qvplot data=pairs; hbar c / response=y group=g seglabel {}; run;",
     "proc qvplot data=pairs; hbar c / response=y stat=mean limits=both colorresponse=z datalabel {}; run;"},
    {"VBARBASIC", "proc qvplot data=pairs; vbarbasic c / response=y group=g seglabel {}; run;",
     "proc qvplot data=pairs; vbarbasic c / response=y colorresponse=z datalabel {}; run;"},
    {"HBARBASIC", "proc qvplot data=pairs; hbarbasic c / response=y group=g seglabel {}; run;",
     "proc qvplot data=pairs; hbarbasic c / response=y colorresponse=z datalabel {}; run;"},
    {"VBARPARM", "proc qvplot data=pairs; vbarparm category=c response=y / group=g seglabel {}; run;",
     "proc qvplot data=pairs; vbarparm category=c response=y / limitupper=hi limitlower=lo colorresponse=z datalabel=t {}; run;"},
    {"HBARPARM", "proc qvplot data=pairs; hbarparm category=c response=y / group=g seglabel {}; run;",
     "proc qvplot data=pairs; hbarparm category=c response=y / limitupper=hi limitlower=lo colorresponse=z datalabel=t {}; run;"},
    {"VLINE", "proc qvplot data=pairs; vline c / response=y group=g {}; run;",
     "proc qvplot data=pairs; vline c / response=y stat=mean limits=both markers datalabel curvelabel='Curve label' {}; run;"},
    {"HLINE", "proc qvplot data=pairs; hline c / response=y group=g {}; run;",
     "proc qvplot data=pairs; hline c / response=y stat=mean limits=both markers datalabel curvelabel='Curve label' {}; run;"},
    {"WATERFALL", "proc qvplot data=pairs; waterfall category=c response=y / {}; run;"},
    {"LINEPARM", "proc qvplot data=pairs; scatter x=x y=y; lineparm x=1 y=2 slope=0.5 / {}; run;"},
    {"DROPLINE", "proc qvplot data=pairs; scatter x=x y=y; dropline x=3 y=4 / {}; run;"},
    {"FRINGE", "proc qvplot data=pairs; scatter x=x y=y; fringe x / {}; run;"},
    {"POLYGON", "proc qvplot data=pairs; polygon x=x y=y id=g / {}; run;",
     "proc qvplot data=pairs; polygon x=x y=y id=g / fill label=g {}; run;"},
    {"XAXIS", "proc qvplot data=pairs; scatter x=x y=y; xaxis {}; run;",
     "proc qvplot data=pairs; vbar c / response=y; xaxis {}; run;"},
    {"X2AXIS", "proc qvplot data=pairs; scatter x=x y=y; scatter x=x y=z / x2axis; x2axis {}; run;"},
    {"YAXIS", "proc qvplot data=pairs; scatter x=x y=y; yaxis {}; run;",
     "proc qvplot data=pairs; hbar c / response=y; yaxis {}; run;"},
    {"Y2AXIS", "proc qvplot data=pairs; scatter x=x y=y; scatter x=x y=z / y2axis; y2axis {}; run;"},
    {"XAXISTABLE", "proc qvplot data=pairs; scatter x=x y=y; xaxistable z / {}; run;",
     "proc qvplot data=pairs; scatter x=c y=y / group=g; xaxistable z / class=g {}; run;",
     "proc qvplot data=pairs; scatter x=x y=y; xaxistable m z / {}; run;"},
    {"YAXISTABLE", "proc qvplot data=pairs; scatter x=y y=c; yaxistable z / {}; run;",
     "proc qvplot data=pairs; scatter x=y y=c / group=g; yaxistable z / class=g {}; run;",
     "proc qvplot data=pairs; scatter x=y y=c; yaxistable m z / title='Head' {}; run;"},
    {"DISCRETELEGEND", "proc qvplot data=pairs; scatter x=x y=y / group=g name='s'; discretelegend 's' / {}; run;",
     "proc qvplot data=pairs; vbar g / response=y group=c name='s'; discretelegend 's' / {}; run;",
     "proc qvplot data=pairs; vbar g / response=y group=c nooutline name='s'; discretelegend 's' / {}; run;"},
    {"GRADLEGEND", "proc qvplot data=pairs; scatter x=x y=y / colorresponse=z name='s'; gradlegend 's' / {}; run;",
     "proc qvplot data=pairs; scatter x=x y=y / colorresponse=f name='s'; gradlegend 's' / {}; run;"},
    {"LEGENDITEM", "proc qvplot data=pairs; scatter x=x y=y; legenditem type=marker name='m' / {}; keylegend 'm'; run;",
     "proc qvplot data=pairs; scatter x=x y=y; legenditem type=fill name='m' / {}; keylegend 'm'; run;"},
    {"INSET", "proc qvplot data=pairs; scatter x=x y=y; inset 'Some text' / {}; run;"},
    {"SYMBOLCHAR", "proc qvplot data=pairs; symbolchar name=s1 char='2660'x / {}; scatter x=x y=y / markerattrs=(symbol=s1); run;"},
    {"SYMBOLIMAGE", "proc qvplot data=pairs; symbolimage name=i1 image='none.png' / {}; scatter x=x y=y / markerattrs=(symbol=i1); run;"},
    {"STYLEATTRS", "proc qvplot data=pairs; styleattrs {}; scatter x=x y=y / group=g; series x=x y=z / group=g; run;",
     "proc qvplot data=pairs; styleattrs {}; vbar c / response=y group=g fillpattern; run;"},
};

const Base kPanelBases[] = {
    {"PROC", "proc qvpanel data=pairs {}; panelby g; scatter x=x y=y; series x=x y=z; run;"},
    {"PANELBY", "proc qvpanel data=pairs; panelby g / {}; scatter x=x y=y; run;",
     "proc qvpanel data=pairs; panelby g c / {}; vbar c / response=y; run;",
     "proc qvpanel data=pairs; panelby g c / sparse {}; scatter x=x y=y; run;",
     // A numeric class whose month format sorts otherwise than its values (FEB1970 before
     // JAN1970), so that the orders by the values and by their texts differ.
     "proc qvpanel data=pairs; panelby k / {}; scatter x=x y=y; run;"},
    {"COLAXIS", "proc qvpanel data=pairs; panelby g; scatter x=x y=y; colaxis {}; run;",
     "proc qvpanel data=pairs; panelby g; vbar c / response=y; colaxis {}; run;"},
    {"ROWAXIS", "proc qvpanel data=pairs; panelby g; scatter x=x y=y; rowaxis {}; run;",
     "proc qvpanel data=pairs; panelby g; hbar c / response=y; rowaxis {}; run;"},
    {"COLAXISTABLE", "proc qvpanel data=pairs; panelby g; scatter x=x y=y; colaxistable z / {}; run;",
     "proc qvpanel data=pairs; panelby g; scatter x=c y=y; colaxistable z / class=t {}; run;",
     "proc qvpanel data=pairs; panelby g; scatter x=c y=y; colaxistable m z / {}; run;"},
    {"ROWAXISTABLE", "proc qvpanel data=pairs; panelby g; scatter x=y y=c; rowaxistable z / {}; run;",
     "proc qvpanel data=pairs; panelby g; scatter x=y y=c; rowaxistable z / class=t {}; run;",
     "proc qvpanel data=pairs; panelby g; scatter x=y y=c; rowaxistable m z / title='Head' {}; run;"},
    {"KEYLEGEND", "proc qvpanel data=pairs; panelby g; scatter x=x y=y / group=c name='s'; keylegend 's' / {}; run;",
     "proc qvpanel data=pairs; panelby g; vbar c / response=y group=c name='s'; keylegend 's' / {}; run;",
     "proc qvpanel data=pairs; panelby g; vbar c / response=y group=c nooutline name='s'; keylegend 's' / {}; run;"},
    {"GRADLEGEND", "proc qvpanel data=pairs; panelby g; scatter x=x y=y / colorresponse=z name='s'; gradlegend 's' / {}; run;",
     "proc qvpanel data=pairs; panelby g; scatter x=x y=y / colorresponse=f name='s'; gradlegend 's' / {}; run;"},
    {"LEGENDITEM", "proc qvpanel data=pairs; panelby g; scatter x=x y=y; legenditem type=marker name='m' / {}; keylegend 'm'; run;",
     "proc qvpanel data=pairs; panelby g; scatter x=x y=y; legenditem type=fill name='m' / {}; keylegend 'm'; run;"},
    {"INSET", "proc qvpanel data=pairs; panelby g; scatter x=x y=y; inset c / {}; run;"},
    {"SYMBOLCHAR", "proc qvpanel data=pairs; panelby g; symbolchar name=s1 char='2660'x / {}; scatter x=x y=y / markerattrs=(symbol=s1); run;"},
    {"SYMBOLIMAGE", "proc qvpanel data=pairs; panelby g; symbolimage name=i1 image='none.png' / {}; scatter x=x y=y / markerattrs=(symbol=i1); run;"},
    {"STYLEATTRS", "proc qvpanel data=pairs; panelby g; styleattrs {}; scatter x=x y=y / group=c; series x=x y=z / group=c; run;",
     "proc qvpanel data=pairs; panelby g; styleattrs {}; vbar c / response=y group=c fillpattern; run;"},
};

// The QVPANEL plot statements stand in a panel page as the QVPLOT ones stand in a graph.
std::string panelStep(const char* plotStep) {
    const std::string step = plotStep ? plotStep : "";
    const std::string head = "proc qvplot data=pairs;";
    if (step.rfind(head, 0) != 0) return {};
    return "proc qvpanel data=pairs; panelby g;" + step.substr(head.size());
}

std::vector<std::string> stepsOf(const Base& b) {
    std::vector<std::string> out{b.step};
    if (b.other) out.emplace_back(b.other);
    if (b.third) out.emplace_back(b.third);
    if (b.fourth) out.emplace_back(b.fourth);
    return out;
}

std::string replaced(std::string step, const std::string& option) {
    const std::size_t at = step.find("{}");
    step.replace(at, 2, option);
    return step;
}

namespace tmpl = minihost::tmpl;

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool holdsOptions(const tmpl::Value& v) {
    return (v.kind == tmpl::ValueKind::List || v.kind == tmpl::ValueKind::Call) &&
           std::any_of(v.items.begin(), v.items.end(), [](const tmpl::Item& i) { return i.isOption(); });
}

// The options of `b` that `a` lacks or holds otherwise, as paths of names (upper case, "/"
// between a list and its member), down to the members of lists of options.
// `items` and `removed`: the options of `b` changed, and those of `a` that `b` lacks (at the top).
void optionsChanged(const std::vector<tmpl::Item>* a, const std::vector<tmpl::Item>& b, const std::string& prefix,
                    std::set<std::string>& out, std::vector<const tmpl::Item*>* items = nullptr,
                    std::vector<const tmpl::Item*>* removed = nullptr) {
    for (const tmpl::Item& item : b) {
        if (a && std::find(a->begin(), a->end(), item) != a->end()) continue;
        const std::string name = prefix + (item.isOption() ? upper(item.name) : "(value)");
        const tmpl::Item* before = a && item.isOption() ? tmpl::findOption(*a, item.name) : nullptr;
        if (holdsOptions(item.value)) {
            optionsChanged(before && holdsOptions(before->value) ? &before->value.items : nullptr, item.value.items, name + "/", out);
        } else {
            out.insert(name);
            if (items && prefix.empty()) items->push_back(&item);
        }
    }
    if (a)
        for (const tmpl::Item& item : *a)
            if (item.isOption() && !tmpl::findOption(b, item.name)) {
                out.insert(prefix + upper(item.name));
                if (removed && prefix.empty()) removed->push_back(&item);
            }
}

// Marks the changes of a template that ask only for what the picture draws without them.
const std::string kDrawnAnyway = "(drawn anyway)";

// A template with the names the procedure makes up for the statements it writes (a fit's
// bands: "G" and seven digits or capitals, counted on from step to step) numbered in order.
std::string unnamed(const std::string& text) {
    static const std::regex made("\"G[0-9A-Z]{7}\"");
    std::map<std::string, std::string> numbers;
    std::string out;
    std::sregex_iterator it(text.begin(), text.end(), made), end;
    std::size_t at = 0;
    for (; it != end; ++it) {
        out.append(text, at, static_cast<std::size_t>(it->position()) - at);
        auto [found, fresh] = numbers.try_emplace(it->str(), "\"made" + std::to_string(numbers.size() + 1) + "\"");
        out += found->second;
        at = static_cast<std::size_t>(it->position() + it->length());
    }
    out.append(text, at, std::string::npos);
    return out;
}

// What the second template changes of the first: the paths of its options changed, with the
// keyword of each statement ("SCATTERPLOT:X2AXIS"); "(statements)" when the statements
// themselves differ. A legend's positional values name plots: they count as NAME.
std::set<std::string> templateChanges(const std::string& first, const std::string& second) {
    const auto a = tmpl::compileTemplate(unnamed(first)), b = tmpl::compileTemplate(unnamed(second));
    if (!a || !b) return {"(uncompiled)"};
    std::vector<const tmpl::Statement*> sa, sb;
    tmpl::forEachStatement(a.tree->define, [&](const tmpl::Statement& s) { sa.push_back(&s); });
    tmpl::forEachStatement(b.tree->define, [&](const tmpl::Statement& s) { sb.push_back(&s); });
    if (sa.size() != sb.size()) return {"(statements)"};
    std::set<std::string> out;
    bool anyway = true;
    for (std::size_t i = 0; i < sa.size(); ++i) {
        if (sa[i]->keyword != sb[i]->keyword) return {"(statements)"};
        std::set<std::string> changed;
        std::vector<const tmpl::Item*> items, removed;
        optionsChanged(&sa[i]->items, sb[i]->items, "", changed, &items, &removed);
        // Options whose value asks for what is drawn without them, given or taken away.
        std::size_t whole = 0;
        for (const tmpl::Item* item : items)
            whole += minihost::output::draw::drawer::drawnAnyway(sb[i]->keyword, upper(item->name), upper(item->value.text)) ? 1 : 0;
        for (const tmpl::Item* item : removed)
            whole += minihost::output::draw::drawer::drawnAnyway(sa[i]->keyword, upper(item->name), upper(item->value.text)) ? 1 : 0;
        anyway = anyway && whole == changed.size();
        const bool legend = sb[i]->keyword == tmpl::Keyword::DiscreteLegend || sb[i]->keyword == tmpl::Keyword::ContinuousLegend;
        for (const std::string& c : changed)
            out.insert(upper(std::string(sb[i]->info().name)) + ":" + (legend && c == "(value)" ? "NAME" : c));
    }
    if (anyway && !out.empty()) out.insert(kDrawnAnyway);
    return out;
}

// Whether every change is to an option the drawing leaves out on purpose (a plot's name,
// legend label, tips and links).
bool onlyWithoutPicture(const std::set<std::string>& changes) {
    return !changes.empty() && std::all_of(changes.begin(), changes.end(), [](const std::string& c) {
        if (c == kDrawnAnyway) return true;
        // The option itself, or the list holding it (ROLENAME=(_TIPVAR1_=z) for a tip).
        const std::size_t colon = c.find(':');
        if (colon == std::string::npos) return false;
        const std::size_t slash = c.find('/', colon);
        return minihost::output::draw::drawer::withoutPicture(
            c.substr(colon + 1, slash == std::string::npos ? std::string::npos : slash - colon - 1));
    });
}

// The notes of a step, those the base step gives left aside, that name `keyword`: 990/60
// naming it as written (`options`), and 990/61 for a statement left out or another note of
// the drawing that names the option (`others`).
struct Notes {
    std::vector<std::string> options, others;
};
Notes notesNaming(const Step& step, const Step& base, const std::string& keyword) {
    Notes out;
    for (const auto& m : step.messages) {
        if (m.set != 990 || m.level != 'N' || m.text.rfind("Drawing: ", 0) != 0) continue;
        const bool inBase = std::any_of(base.messages.begin(), base.messages.end(),
                                        [&](const minihost::LoggedMessage& b) { return b.text == m.text; });
        if (inBase) continue;
        const std::string* named = m.inserts.empty() ? nullptr : std::get_if<std::string>(&m.inserts[0]);
        if (m.number == 60) {
            if (named && (named->rfind(keyword + "=", 0) == 0 || *named == keyword)) out.options.push_back(m.text);
        } else if (m.number == 61 || m.text.find(keyword) != std::string::npos) {
            out.others.push_back(m.text);
        }
    }
    return out;
}

// What one option text did in one step standing in.
struct Tried {
    bool ran = false, changed = false, drawn = false, withoutPicture = false;
    std::set<std::string> changes;
    Notes notes;
};

struct Outcome {
    std::vector<std::string> faults, noted, unexercised;
    std::size_t exercised = 0, sameTemplate = 0, withoutPicture = 0;
};

// Runs the option texts in one step standing in: the tries of each.
std::vector<Tried> tryAll(const std::string& baseStep, std::vector<std::pair<std::string, std::string>>& variants,
                          const std::string& what) {
    std::vector<Tried> tried(variants.size());
    std::string program = replaced(baseStep, "") + "\n";
    for (const auto& v : variants) program += replaced(baseStep, v.second) + "\n";
    std::vector<Step> steps = runSteps(program);
    if (steps.size() != variants.size() + 1) {
        ADD_FAILURE() << what << ": " << steps.size() << " steps run of " << variants.size() + 1;
        return tried;
    }
    const Step& plain = steps[0];
    if (plain.returnCode != 0) {
        ADD_FAILURE() << what << ": the step standing in fails: " << replaced(baseStep, "");
        return tried;
    }
    // Options whose value names a variable: again with a character one where the numeric one fails.
    std::vector<std::size_t> retry;
    std::string again;
    for (std::size_t i = 0; i < variants.size(); ++i) {
        std::string text = variants[i].second;
        bool renamed = false;
        for (std::size_t at = text.find("=z"); at != std::string::npos; at = text.find("=z", at + 2))
            if (at + 2 == text.size() || !std::isalnum(static_cast<unsigned char>(text[at + 2]))) {
                text[at + 1] = 'c';
                renamed = true;
            }
        if (steps[i + 1].returnCode == 0 || !renamed) continue;
        variants[i].second = text;
        retry.push_back(i);
        again += replaced(baseStep, text) + "\n";
    }
    if (!retry.empty()) {
        std::vector<Step> second = runSteps(again);
        for (std::size_t k = 0; k < retry.size() && k < second.size(); ++k) steps[retry[k] + 1] = std::move(second[k]);
    }
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const Step& step = steps[i + 1];
        Tried& t = tried[i];
        t.ran = step.returnCode == 0;
        t.changed = t.ran && unnamed(step.templateText) != unnamed(plain.templateText);
        if (!t.changed) continue;
        t.changes = templateChanges(plain.templateText, step.templateText);
        t.drawn = step.picture != plain.picture;
        t.withoutPicture = onlyWithoutPicture(t.changes) || t.changes.count(kDrawnAnyway) > 0;
        t.notes = notesNaming(step, plain, variants[i].first);
    }
    return tried;
}

// Runs every option form of the procedure's statements in the steps standing in for them.
Outcome checkProcedure(const std::string& grammarFile, const std::vector<Base>& bases, const std::string& procedure,
                       const std::function<bool(const std::string&)>& take) {
    Outcome outcome;
    const grammargen::Description d = grammargen::readDescription(grammarFile);
    std::vector<std::pair<std::string, std::string>> statements;  // keyword, body rule
    statements.emplace_back("PROC", "proc_statement");
    for (const grammargen::StatementInfo& s : d.statements)
        for (const std::string& k : s.keywords) statements.emplace_back(k, s.bodyRule);
    for (const auto& statement : statements) {
        // Named references, not a structured binding: the lambdas below take them.
        const std::string& keyword = statement.first;
        const std::string& bodyRule = statement.second;
        if (!take(keyword)) continue;
        auto base = std::find_if(bases.begin(), bases.end(), [&](const Base& b) { return keyword == b.keyword; });
        Writer writer{d, "z", {}, {}};
        std::vector<OptionForm> forms;
        writer.optionsOf(d.rules.at(bodyRule).body, forms);
        if (forms.empty()) continue;
        if (base == bases.end()) {
            // A statement of the same body as one with a step (KEYLEGEND, DISCRETELEGEND).
            if (std::none_of(statements.begin(), statements.end(), [&](const auto& other) {
                    return other.second == bodyRule && other.first != keyword &&
                           std::any_of(bases.begin(), bases.end(), [&](const Base& b) { return other.first == b.keyword; });
                }))
                ADD_FAILURE() << procedure << " statement " << keyword << " has options but no step to stand in";
            continue;
        }
        std::vector<std::pair<std::string, std::string>> texts;  // option keyword, text
        for (const OptionForm& f : forms)
            for (const std::string& t : f.texts) texts.emplace_back(f.keyword, t);
        // Each step standing in; a text is drawn there when its picture changes, or when another
        // text changes the same options of the template and its picture changes (this one asks
        // for what is drawn without it).
        std::vector<std::vector<Tried>> all;
        std::vector<std::vector<std::pair<std::string, std::string>>> written;
        for (const std::string& step : stepsOf(*base)) {
            std::vector<std::pair<std::string, std::string>> variants = texts;
            all.push_back(tryAll(step, variants, procedure + " " + keyword));
            written.push_back(std::move(variants));
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string what = procedure + " " + keyword + " " + texts[i].second;
            bool ran = false, changed = false, passed = false;
            std::string changes, note;
            for (std::size_t b = 0; b < all.size(); ++b) {
                const std::vector<Tried>& tried = all[b];
                const Tried& t = tried[i];
                ran = ran || t.ran;
                if (!t.changed) continue;
                changed = true;
                const bool drawn = t.drawn || std::any_of(tried.begin(), tried.end(), [&](const Tried& other) {
                    return other.drawn && std::includes(other.changes.begin(), other.changes.end(), t.changes.begin(), t.changes.end());
                });
                const bool named = !t.notes.options.empty() || !t.notes.others.empty();
                // Drawn, yet named: where the option changes one option of the template, the
                // picture changes with it (where it changes several, a note may name a part
                // of it that is not drawn).
                if (t.drawn && !t.notes.options.empty() && t.changes.size() == 1)
                    outcome.faults.push_back(what + ": drawn, yet named as not drawn: " + t.notes.options.front());
                if (drawn || named || t.withoutPicture) passed = true;
                if (t.withoutPicture) ++outcome.withoutPicture;
                if (named && note.empty()) note = (t.notes.options.empty() ? t.notes.others : t.notes.options).front();
                if (changes.empty())
                    for (const std::string& c : t.changes) changes += " " + c;
            }
            if (!ran) {
                outcome.unexercised.push_back(what);
                continue;
            }
            if (!changed) {
                ++outcome.sameTemplate;
                continue;
            }
            ++outcome.exercised;
            if (!passed)
                outcome.faults.push_back(what + ": the template changes (" + changes.substr(1) +
                                         "), the picture does not, and no note names it");
            if (!note.empty()) outcome.noted.push_back(what + "  (" + note + ")");
        }
    }
    return outcome;
}

// Options the drawing is known not to draw yet in the steps standing in, though it reads them
// (so no note names them), by statement and option as the generated text begins (both
// procedures). Each is listed on the test's output; any other such option fails the test.
struct KnownGap {
    const char* option;
    const char* why;
};
const std::vector<KnownGap> kKnownGaps = {};

// The known gap a fault ("QVPLOT VBOX EXTREME: ...") is, or null.
const KnownGap* knownGap(const std::string& fault) {
    const std::size_t space = fault.find(' ');
    if (space == std::string::npos) return nullptr;
    for (const KnownGap& k : kKnownGaps)
        if (fault.compare(space + 1, std::strlen(k.option), k.option) == 0) return &k;
    return nullptr;
}

void report(const Outcome& o, const std::string& procedure) {
    std::printf("%s: %zu options change the template (%zu only in what a still picture has no part in), %zu do not "
                "change it here, %zu could not be run\n",
                procedure.c_str(), o.exercised, o.withoutPicture, o.sameTemplate, o.unexercised.size());
    std::printf("%s options noted as not drawn (%zu):\n", procedure.c_str(), o.noted.size());
    for (const std::string& n : o.noted) std::printf("  %s\n", n.c_str());
    if (!o.unexercised.empty()) {
        std::printf("%s options the generated steps do not run with:\n", procedure.c_str());
        for (const std::string& n : o.unexercised) std::printf("  %s\n", n.c_str());
    }
    for (const std::string& f : o.faults) {
        if (const KnownGap* k = knownGap(f)) std::printf("%s known gap (%s): %s\n", procedure.c_str(), k->why, f.c_str());
        else ADD_FAILURE() << f;
    }
}

std::vector<Base> plotBases() { return std::vector<Base>(std::begin(kPlotBases), std::end(kPlotBases)); }

// The panel's own statements, and the plot statements as they stand in a graph (axes apart).
std::vector<Base> panelBases() {
    static std::vector<std::string> texts;
    static std::vector<Base> out;
    if (!out.empty()) return out;
    out.assign(std::begin(kPanelBases), std::end(kPanelBases));
    const auto own = [&](const char* k) {
        return std::any_of(std::begin(kPanelBases), std::end(kPanelBases), [&](const Base& p) { return std::string(p.keyword) == k; });
    };
    texts.reserve(3 * std::size(kPlotBases));
    for (const Base& b : kPlotBases) {
        if (own(b.keyword) || std::string(b.keyword).find("AXIS") != std::string::npos) continue;
        texts.push_back(panelStep(b.step));
        const char* first = texts.back().c_str();
        const char* second = nullptr;
        const char* third = nullptr;
        if (b.other) {
            texts.push_back(panelStep(b.other));
            second = texts.back().c_str();
        }
        if (b.third) {
            texts.push_back(panelStep(b.third));
            third = texts.back().c_str();
        }
        out.push_back({b.keyword, first, second, third});
    }
    return out;
}

// Plot statements apart from the others, so that the parts run side by side.
bool plotStatement(const std::string& keyword) {
    return std::any_of(std::begin(kPlotBases), std::end(kPlotBases), [&](const Base& b) {
        const std::string step = b.step;
        return keyword == b.keyword && step.find("; scatter x=x y=y;") == std::string::npos && step.find(" / ") != std::string::npos &&
               keyword.find("AXIS") == std::string::npos && keyword.find("LEGEND") == std::string::npos &&
               keyword != "LEGENDITEM" && keyword.rfind("SYMBOL", 0) != 0 && keyword != "INSET" && keyword != "PANELBY";
    });
}

// An annotation placed in data values that a panel page has no axes for is drawn, or named as
// a statement left out (990/61); its options are never named one by one as if the rest were
// drawn. QVPLOT draws it with no note.
TEST(OptionPairs, AnnotationInDataValuesIsDrawnOrNamedAsAStatement) {
    const std::vector<Step> steps = runSteps(
        "proc qvpanel data=pairs qvanno=annospaces; panelby g; scatter x=x y=y; run;\n"
        "proc qvplot data=pairs qvanno=annospaces; scatter x=x y=y; run;\n");
    ASSERT_EQ(steps.size(), 2u);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(k == 0 ? "QVPANEL" : "QVPLOT");
        EXPECT_EQ(steps[k].returnCode, 0);
        std::size_t statements = 0;
        for (const minihost::LoggedMessage& m : steps[k].messages) {
            if (m.set != 990) continue;
            EXPECT_NE(m.number, 60) << m.text;
            if (m.number == 61) {
                EXPECT_NE(m.text.find("statement DrawText is not drawn"), std::string::npos) << m.text;
                ++statements;
            }
        }
        EXPECT_LE(statements, k == 0 ? 1u : 0u);
    }
}

TEST(OptionPairs, QvplotPlotStatements) {
    report(checkProcedure(GRAMMAR_ROOT "/plot/qvplot.grammar", plotBases(), "QVPLOT", plotStatement), "QVPLOT");
}

TEST(OptionPairs, QvplotOtherStatements) {
    report(checkProcedure(GRAMMAR_ROOT "/plot/qvplot.grammar", plotBases(), "QVPLOT",
                          [](const std::string& k) { return !plotStatement(k); }),
           "QVPLOT");
}

TEST(OptionPairs, QvpanelPlotStatements) {
    report(checkProcedure(GRAMMAR_ROOT "/panel/qvpanel.grammar", panelBases(), "QVPANEL", plotStatement), "QVPANEL");
}

TEST(OptionPairs, QvpanelOtherStatements) {
    report(checkProcedure(GRAMMAR_ROOT "/panel/qvpanel.grammar", panelBases(), "QVPANEL",
                          [](const std::string& k) { return !plotStatement(k); }),
           "QVPANEL");
}

}  // namespace
