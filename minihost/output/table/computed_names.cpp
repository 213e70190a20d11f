#include "minihost/output/table/computed_names.h"

#include <cctype>
#include <cstdio>
#include <functional>
#include <string_view>

#include "minihost/support/text_util.h"

namespace minihost::output {

using tmpl::Keyword;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;

namespace {

// Whether the statement gives the option, looked up without counting it as read: which computed
// columns a plot has is asked wherever a plot is looked at (a legend naming it too), and says
// nothing of whether the drawing shows what the option asks.
bool hasOption(const Statement& s, std::string_view name) { return tmpl::peekOption(s.items, name) != nullptr; }

bool isDensityKernel(const Statement& s) {
    for (const tmpl::Item& item : s.items)
        if (!item.isOption() && item.value.kind == ValueKind::Call && tmpl::equalsIgnoreCase(item.value.text, "kernel"))
            return true;
    return false;
}

}  // namespace

std::string histogramLabelScale(const Statement& s) {
    const tmpl::Item* type = tmpl::peekOption(s.items, "datalabeltype");
    if (!type || (type->value.kind != ValueKind::Identifier && type->value.kind != ValueKind::String)) return {};
    const std::string label = support::upperCase(support::trimBlanks(type->value.text));
    std::string scale;
    if (const tmpl::Item* given = tmpl::peekOption(s.items, "scale");
        given && (given->value.kind == ValueKind::Identifier || given->value.kind == ValueKind::String))
        scale = support::upperCase(support::trimBlanks(given->value.text));
    if (scale.empty()) scale = "PERCENT";
    const bool known = label == "COUNT" || label == "PERCENT" || label == "PROPORTION" || label == "DENSITY";
    return known && label != scale ? label : std::string();
}

std::string plotId(const Statement& plot, tmpl::OptionReadLog* reads) {
    if (const tmpl::Item* named = tmpl::findOption(plot.items, "name", reads)) {
        const Value* name = &named->value;
        std::string text = name->text.empty() ? tmpl::toText(*name) : name->text;
        std::string id;
        for (char c : text)
            id += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : '_';
        // The id is part of computed column names, which a variable descriptor holds in at most
        // 32767 characters: a longer id keeps its head and ends in a digest of the whole.
        constexpr size_t kLongestId = 32000;
        if (id.size() > kLongestId) {
            char digest[20];
            std::snprintf(digest, sizeof digest, "_%016llX",
                          static_cast<unsigned long long>(std::hash<std::string>{}(id)));
            id = id.substr(0, kLongestId - 17) + digest;
        }
        if (!id.empty()) return id;
    }
    return support::upperCase(plot.info().name) + std::to_string(plot.ordinal);
}

std::vector<ComputedColumn> computedColumns(const Statement& s, tmpl::OptionReadLog* reads) {
    std::string prefix;
    std::vector<std::string> roles;
    const bool grouped = hasOption(s, "group");
    switch (s.keyword) {
        case Keyword::BoxPlot:
            prefix = "BOX_";
            roles = {"ST"};
            if (hasOption(s, "category") || hasOption(s, "x")) roles.push_back("X");  // the category: CATEGORY= or X=
            if (grouped) roles.push_back("GP");
            roles.push_back("Y");
            if (hasOption(s, "datalabel")) roles.push_back("DL");  // the outliers' data labels
            break;
        case Keyword::RegressionPlot:
        case Keyword::LoessPlot:
        case Keyword::PBSplinePlot:
            prefix = s.keyword == Keyword::RegressionPlot ? "REGRESSION_" : s.keyword == Keyword::LoessPlot ? "LOESS_" : "PBSPLINE_";
            roles = {"X", "Y"};
            if (hasOption(s, "clm")) roles.insert(roles.end(), {"CLMLL", "CLMLU"});
            if (hasOption(s, "cli")) roles.insert(roles.end(), {"CLILL", "CLILU"});
            if (grouped) roles.push_back("GP");
            break;
        case Keyword::Histogram:
        case Keyword::DensityPlot:
        case Keyword::Ellipse:
            prefix = s.keyword == Keyword::Histogram ? "BIN_" : s.keyword == Keyword::Ellipse ? "ELLIPSE_"
                     : isDensityKernel(s)             ? "KERNEL_"
                                                      : "NORMLD_";
            roles = {"X", "Y"};
            if (grouped) roles.push_back("GP");
            // Labels of another scale than the bins' (counts over bins in percent): their values.
            if (s.keyword == Keyword::Histogram && !histogramLabelScale(s).empty()) roles.push_back("DL");
            break;
        case Keyword::HeatMap:
            prefix = "BIN2D_";
            roles = {"X", "Y", "CR"};
            break;
        default: return {};
    }
    const std::string id = plotId(s, reads);
    std::vector<ComputedColumn> out;
    for (const std::string& r : roles) out.push_back({prefix + id + "__" + r, r});
    return out;
}

std::vector<ComputedColumn> computedColumns(const tmpl::TemplateTree& tree) {
    std::vector<ComputedColumn> out;
    tmpl::forEachStatement(tree.define, [&](const Statement& s) {
        for (auto& c : computedColumns(s)) out.push_back(std::move(c));
    });
    return out;
}

}  // namespace minihost::output
