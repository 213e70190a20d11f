// The plot translator's kind table against the grammar: every plot statement the grammar admits
// is either translated by parsePlot (with its template statement) or one of the statements the
// driver hands to a translator of its own; a keyword that is the start of a longer one maps to
// its own statement.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "panel/qvpanlp.h"

namespace {

// The keywords of the grammar's statements of class "plot", in the order written.
std::vector<std::string> grammarPlotKeywords() {
    std::ifstream in(std::string(QVPANEL_GRAMMAR_DIR) + "/plot_statements.grammar");
    std::vector<std::string> keywords;
    static const std::regex head(R"(^statement ([A-Z0-9, ]+?) cells \d+ in plot\b)");
    static const std::regex word(R"([A-Z0-9]+)");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, head)) continue;
        const std::string names = m[1].str();
        for (std::sregex_iterator it(names.begin(), names.end(), word), end; it != end; ++it)
            keywords.push_back(it->str());
    }
    return keywords;
}

// REFLINE and DROPLINE (the line translators) and the fit plots (the composite translator).
const std::set<std::string> kOwnTranslators = {"REFLINE", "DROPLINE", "REG", "LOESS", "PBSPLINE"};

TEST(PlotKinds, CoverEveryPlotStatementOfTheGrammar) {
    const std::vector<std::string> keywords = grammarPlotKeywords();
    ASSERT_GE(keywords.size(), 30u) << "the plot statements of the grammar were not found";
    for (const std::string& own : kOwnTranslators)
        EXPECT_NE(std::find(keywords.begin(), keywords.end(), own), keywords.end()) << own;
    for (const std::string& keyword : keywords) {
        if (kOwnTranslators.count(keyword) != 0)
            EXPECT_EQ(qvpanel::plotTemplateStatement(keyword), std::string_view{}) << keyword;
        else
            EXPECT_NE(qvpanel::plotTemplateStatement(keyword), std::string_view{}) << keyword << " has no template statement";
    }
}

TEST(PlotKinds, KeywordsThatStartLongerOnesKeepTheirOwnStatement) {
    const struct {
        const char* keyword;
        std::string_view statement;
    } cases[] = {
        {"VBAR", "BarChartParm"},       {"VBARBASIC", "BarChart"},      {"VBARPARM", "BarChartParm"},
        {"HBARBASIC", "BarChart"},      {"ELLIPSE", "Ellipse"},         {"ELLIPSEPARM", "EllipseParm"},
        {"HEATMAP", "HeatMap"},         {"HEATMAPPARM", "HeatMapParm"}, {"VLINE", "SeriesPlot"},
        {"DOT", "ScatterPlot"},         {"SPLINE", "SeriesPlot"},       {"STEP", "StepPlot"},
    };
    for (const auto& c : cases) EXPECT_EQ(qvpanel::plotTemplateStatement(c.keyword), c.statement) << c.keyword;
    // Not plot statements of the table, nor a prefix or blank-padded form of one.
    for (const char* other : {"", "VBA", "VBAR ", "SCATTERX", "PANELBY", "INSET"})
        EXPECT_EQ(qvpanel::plotTemplateStatement(other), std::string_view{}) << '"' << other << '"';
}

}  // namespace
