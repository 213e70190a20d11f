// The statements of a graph indexed once before it is drawn: a band's fit and a statement's
// layout found through the index are those a search of the statements finds, whatever list of
// statements is searched (all of them, a layout's own, or a list in another order).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/template/template_compiler.h"

namespace {

namespace draw = minihost::output::draw;
namespace tmpl = minihost::tmpl;

struct IndexCase {
    const char* name;
    const char* graph;  // statements inside begingraph
};

class StatementIndex : public testing::TestWithParam<IndexCase> {};

TEST_P(StatementIndex, FindsWhatASearchOfTheStatementsFinds) {
    const std::string source =
        std::string("define statgraph g;begingraph;") + GetParam().graph + "endgraph;end;";
    const tmpl::CompileResult compiled = tmpl::compileTemplate(source);
    ASSERT_TRUE(compiled) << compiled.error->reason;
    const tmpl::Statement& graph = *compiled.tree->graph();
    const auto table = std::make_shared<const minihost::output::OutputTable>();
    const draw::DrawContext searching(table, {});
    draw::DrawContext indexed(table, {});
    indexed.indexStatements(graph);
    ASSERT_TRUE(indexed.statementsIndexed());

    std::vector<const tmpl::Statement*> all;
    std::vector<std::pair<const tmpl::Statement*, const tmpl::Statement*>> parents;  // statement, layout
    tmpl::forEachStatement(graph, [&](const tmpl::Statement& s) {
        all.push_back(&s);
        for (const tmpl::Statement& c : s.children) parents.emplace_back(&c, &s);
    });
    EXPECT_EQ(indexed.parentOf(graph), nullptr);
    for (const auto& [s, layout] : parents) EXPECT_EQ(indexed.parentOf(*s), layout) << s->info().name;

    std::size_t bands = 0, found = 0;
    for (const tmpl::Statement* band : all) {
        if (band->keyword != tmpl::Keyword::ModelBand) continue;
        ++bands;
        std::vector<const tmpl::Statement*> own;  // the statements of the band's layout
        for (const tmpl::Statement& c : indexed.parentOf(*band)->children) own.push_back(&c);
        std::vector<const tmpl::Statement*> reversed(all.rbegin(), all.rend());
        for (const auto* list : {&all, &own, &reversed}) {
            std::string searched = "none", looked = "none";
            const tmpl::Statement* bySearch = draw::bandFit(searching, *band, *list, &searched);
            const tmpl::Statement* byIndex = draw::bandFit(indexed, *band, *list, &looked);
            EXPECT_EQ(byIndex, bySearch) << "band at " << band->offset << ", list of " << list->size();
            EXPECT_EQ(looked, searched) << "band at " << band->offset;
            if (byIndex) ++found;
            for (const tmpl::Statement* s : *list)
                EXPECT_EQ(indexed.placeAmong(*s, *list),
                          std::find(list->begin(), list->end(), s) - list->begin());
        }
    }
    EXPECT_GT(bands, 0u);
    EXPECT_GT(found, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Graphs, StatementIndex,
    testing::Values(
        IndexCase{"OneFitNamingBothBands",
                  "layout overlay;modelband \"a\";modelband \"b\";regressionplot x=x y=y / clm=\"a\" cli=\"b\";endlayout;"},
        IndexCase{"TheFirstFitNamingABandHoldsIt",
                  "layout overlay;modelband \"a\";loessplot x=x y=y / cli=\"A\";regressionplot x=x y=y / clm=\"a\";"
                  "pbsplineplot x=x y=y / clm=\"a\" cli=\"a\";endlayout;"},
        IndexCase{"ClmBeforeCliInOneFit",
                  "layout overlay;modelband \"m\";regressionplot x=x y=y / cli=\"m\" clm=\"M\";endlayout;"},
        IndexCase{"TheLastOptionOfANameCounts",
                  "layout overlay;modelband \"p\";modelband \"q\";regressionplot x=x y=y / clm=\"p\" clm=\"q\";endlayout;"},
        IndexCase{"FitsInOtherLayoutsAndNoFit",
                  "layout lattice / columns=2;layout overlay;modelband \"a\";modelband \"lone\";"
                  "regressionplot x=x y=y / clm=\"a\";endlayout;layout overlay;modelband \"a\";"
                  "regressionplot x=x y=y / cli=\"a\";scatterplot x=x y=y;endlayout;endlayout;"},
        IndexCase{"OnlyFitsNameBands",
                  "layout overlay;modelband \"a\";scatterplot x=x y=y / clm=\"a\";"
                  "regressionplot x=x y=y / clm=\"a\";endlayout;"}),
    [](const testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

}  // namespace
