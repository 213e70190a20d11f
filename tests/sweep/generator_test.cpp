// The sweep's generator: every plot statement of both grammars gets programs over every axis
// kind and data shape, in every variant; each program's variables are in its data set; the
// data sets are whole CSV tables; program ids are unique, plain and stable; the sample is
// fixed by its seed and covers every statement.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "description.h"
#include "tests/sweep/sweep_generator.h"

namespace {

const sweep::Sweep& whole() {
    static const sweep::Sweep s = sweep::generateSweep(SWEEP_SOURCE_ROOT);
    return s;
}

// The values of one CSV line (quotes as the reader takes them: a doubled quote stands for one).
std::vector<std::string> csvValues(const std::string& line) {
    std::vector<std::string> out{""};
    bool quoted = false, start = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                out.back() += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                out.back() += c;
        } else if (c == '"' && start) {
            quoted = true;
        } else if (c == ',') {
            out.emplace_back();
            start = true;
            continue;
        } else {
            out.back() += c;
        }
        start = false;
    }
    return out;
}

TEST(SweepGenerator, EveryPlotStatementOfBothGrammarsHasPrograms) {
    EXPECT_TRUE(whole().problems.empty()) << whole().problems.front();
    const struct {
        const char* procedure;
        const char* grammar;
    } kProcedures[] = {{"QVPLOT", "/plot/qvplot.grammar"}, {"QVPANEL", "/panel/qvpanel.grammar"}};
    for (const auto& p : kProcedures) {
        const grammargen::Description d = grammargen::readDescription(std::string(SWEEP_SOURCE_ROOT) + p.grammar);
        std::size_t statements = 0;
        for (const grammargen::StatementInfo& s : d.statements) {
            if (s.space != "plot") continue;
            for (const std::string& k : s.keywords) {
                ++statements;
                const auto n = std::count_if(
                    whole().programs.begin(), whole().programs.end(),
                    [&](const sweep::Program& g) { return g.procedure == p.procedure && g.statement == k; });
                EXPECT_GE(n, 100) << p.procedure << " " << k;
            }
        }
        EXPECT_GE(statements, 30u) << p.procedure;
    }
}

TEST(SweepGenerator, ProgramsCoverEachAxisKindDataShapeAndVariant) {
    // Parts of the ids, and texts the programs hold, that the sweep must reach in each procedure.
    const std::vector<std::string> kIdParts = {
        "-linear-", "-log-",    "-logzeros-", "-reverse-", "-date-",   "-datetime-", "-tod-",    "-time-",
        "-ddmmyy-", "-mmddyy-", "-weekdate-", "-monyy-",   "-yyq-",    "-text-",     "-number-", "-dates-",
        "-plain-",  "-mixed-",  "-missing-",  "-blank-",   "-onerow-", "-ties-",     "-markup-", "-intl-",
        "-tiny-",   "-huge-",   "-nn-",       "-nk-",      "-gn-",     "-gk-",       "-mk-"};
    const std::vector<std::string> kPlotTexts = {
        "by p1 notsorted;", "keylegend 's1';", " group=g", "dattrmap=", "type=log", " reverse;", "type=discrete"};
    const std::vector<std::string> kPanelTexts = {"panelby p1;",      "panelby p1 p2;",  "layout=lattice",
                                                  "by p2 notsorted;", "sort=descformat", "sort=ascfreq",
                                                  "colaxis type=log", "rowaxis type=log"};
    for (const char* procedure : {"QVPLOT", "QVPANEL"}) {
        std::set<std::string> parts, texts;
        for (const sweep::Program& p : whole().programs) {
            if (p.procedure != procedure) continue;
            for (const std::string& part : kIdParts)
                if (p.id.find(part) != std::string::npos) parts.insert(part);
            for (const auto* list : {&kPlotTexts, &kPanelTexts})
                for (const std::string& t : *list)
                    if (p.text.find(t) != std::string::npos) texts.insert(t);
        }
        for (const std::string& part : kIdParts) EXPECT_TRUE(parts.count(part)) << procedure << " " << part;
        for (const std::string& t : std::string(procedure) == "QVPLOT" ? kPlotTexts : kPanelTexts)
            EXPECT_TRUE(texts.count(t)) << procedure << " " << t;
    }
}

TEST(SweepGenerator, ProgramIdsAreUniqueAndPlain) {
    std::set<std::string> ids;
    const std::regex plain("[a-z0-9_-]+");
    for (const sweep::Program& p : whole().programs) {
        EXPECT_TRUE(ids.insert(p.id).second) << p.id;
        EXPECT_TRUE(std::regex_match(p.id, plain)) << p.id;
    }
}

TEST(SweepGenerator, EveryVariableOfAProgramIsInItsDataSet) {
    // The names after a role or option's "=" and the words of a category statement, against the
    // header of the data set.
    const std::regex named(
        "\\b(x|y|upper|lower|high|low|text|size|id|colorgroup|colorresponse|block|category|response|"
        "semimajor|semiminor|slope|group)=([a-z_0-9]+)");
    std::size_t checked = 0;
    for (std::size_t i = 0; i < whole().programs.size(); i += 37) {
        const sweep::Program& p = whole().programs[i];
        const sweep::DataSet& d = whole().data.at(p.data);
        const std::vector<std::string> header = csvValues(d.csv.substr(0, d.csv.find('\n')));
        const std::set<std::string> variables(header.begin(), header.end());
        for (std::sregex_iterator it(p.text.begin(), p.text.end(), named), end; it != end; ++it) {
            const std::string v = (*it)[2];
            if (std::isdigit(static_cast<unsigned char>(v[0]))) continue;  // a literal value
            EXPECT_TRUE(variables.count(v)) << p.id << ": " << v;
            ++checked;
        }
        if (!p.map.empty()) {
            EXPECT_TRUE(whole().data.count(p.map)) << p.id;
        }
    }
    EXPECT_GT(checked, 1000u);
}

TEST(SweepGenerator, DataSetsAreWholeTables) {
    for (const auto& [name, d] : whole().data) {
        std::istringstream in(d.csv);
        std::string line;
        std::getline(in, line);
        const std::size_t columns = csvValues(line).size();
        std::size_t rows = 0;
        while (std::getline(in, line)) {
            EXPECT_EQ(csvValues(line).size(), columns) << name << ": " << line;
            ++rows;
        }
        EXPECT_GE(rows, 1u) << name;
        EXPECT_EQ(d.json.front(), '{') << name;
    }
    // Each shape of data holds what it is named for.
    const std::string& markup = whole().data.at("d_linear_markup").csv;
    for (const char* c : {"&", "<", ">", "\"\"", "'"}) EXPECT_NE(markup.find(c), std::string::npos) << c;
    EXPECT_NE(whole().data.at("d_linear_intl").csv.find("東京"), std::string::npos);
    EXPECT_NE(whole().data.at("d_linear_intl").csv.find("שלום"), std::string::npos);
    EXPECT_NE(whole().data.at("d_linear_huge").csv.find("000000000,"), std::string::npos);
    EXPECT_NE(whole().data.at("d_linear_tiny").csv.find("e-06"), std::string::npos);
    EXPECT_NE(whole().data.at("d_logzeros_plain").csv.find("\n0,0,"), std::string::npos);
    EXPECT_NE(whole().data.at("d_weekdate_plain").json.find("WEEKDATE"), std::string::npos);
}

TEST(SweepGenerator, TheSampleIsFixedBySeedAndCoversEveryStatement) {
    const std::vector<sweep::Program> a = sweep::sampleOf(whole().programs, 5, 11),
                                      b = sweep::sampleOf(whole().programs, 5, 11);
    const std::vector<sweep::Program> smaller = sweep::sampleOf(whole().programs, 2, 11);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].id, b[i].id);
    std::set<std::string> ids, statements, all;
    for (const sweep::Program& p : a) ids.insert(p.id), statements.insert(p.procedure + " " + p.statement);
    for (const sweep::Program& p : whole().programs) all.insert(p.procedure + " " + p.statement);
    EXPECT_EQ(statements, all);
    EXPECT_EQ(a.size(), 5 * all.size());
    // A smaller sample of the same seed is part of the larger (the sanitized run's sample is part
    // of CI's, so that one list of known violations serves both).
    for (const sweep::Program& p : smaller) EXPECT_TRUE(ids.count(p.id)) << p.id;
    EXPECT_NE(sweep::sampleOf(whole().programs, 5, 12).front().id + sweep::sampleOf(whole().programs, 5, 12).back().id,
              a.front().id + a.back().id);
}

}  // namespace
