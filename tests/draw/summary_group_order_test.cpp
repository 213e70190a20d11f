// The groups of the summarised charts (VBAR, HBAR, VLINE, HLINE, DOT) take their looks and their
// legend places in the order GROUPORDER= asks, the data's order by default, end to end through
// both procedures. The charts draw from summary rows that come by panel, category and group, so
// a group order read back from the rows alone misses the data's order where no panel and
// category holds one group beside another: the data below bring Zeta, Alpha, Mid, while the
// rows of the summary (category a before b and c) meet Alpha first. The order the data bring
// the groups is the one a plot drawn from the rows as they are (SCATTER) takes: in QVPANEL,
// whose rows come panel by panel, the order in which the panels bring them (Alpha, Mid, Zeta).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "minihost/output/draw/figure/figure.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace draw = minihost::output::draw;

struct Entry {
    std::string label;
    std::vector<uint32_t> colours;  // the fill, line and marker colours of its swatch
};

// The legend entries of each figure drawn, and the log of the run.
struct Drawn {
    std::vector<std::vector<Entry>> figures;
    std::string log;
};

Drawn drawProgram(const std::string& program) {
    Drawn d;
    draw_tests::runTakingFigures("summary_group_order", program, d.log, [&](const draw::Figure& f) {
        std::vector<Entry>& entries = d.figures.emplace_back();
        for (const auto& l : f.audit.legends)
            for (const auto& e : l.entries) {
                if (e.label != "Zeta" && e.label != "Alpha" && e.label != "Mid") continue;  // the title
                Entry& x = entries.emplace_back();
                x.label = e.label;
                x.colours = {e.style.fill, e.style.color};
                if (e.marker) x.colours.push_back(e.marker->color);
            }
    });
    return d;
}

std::string labels(const std::vector<Entry>& entries) {
    std::string out;
    for (const Entry& e : entries) out += (out.empty() ? "" : ",") + e.label;
    return out;
}

// The colours of the STYLEATTRS lists below, in turn.
constexpr uint32_t kTurns[] = {0x110000, 0x002200, 0x000033};
const char* const kLooks =
    "styleattrs datacolors=(CX110000 CX002200 CX000033) datacontrastcolors=(CX110000 CX002200 CX000033); ";

const char* const kProcedures[] = {"proc qvplot data=summarygroups; ", "proc qvpanel data=summarygroups; panelby P; "};
const char* const kCharts[] = {"vbar C / response=Y group=G", "hbar C / response=Y group=G groupdisplay=cluster",
                               "vline C / response=Y group=G markers", "hline C / response=Y group=G markers",
                               "dot C / response=Y group=G"};

// Each group takes the turn of its place in the order asked, in the legend and in the looks.
void expectTurns(const std::vector<Entry>& entries, const std::vector<std::string>& order, const std::string& program) {
    EXPECT_EQ(labels(entries), [&] {
        std::string out;
        for (const std::string& g : order) out += (out.empty() ? "" : ",") + g;
        return out;
    }()) << program;
    for (const Entry& e : entries)
        for (std::size_t k = 0; k < order.size(); ++k)
            if (e.label == order[k]) {
                EXPECT_NE(std::find(e.colours.begin(), e.colours.end(), kTurns[k]), e.colours.end())
                    << program << ": " << e.label;
            }
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::string part;
    for (char c : text + ",") {
        if (c != ',') {
            part += c;
            continue;
        }
        out.push_back(part);
        part.clear();
    }
    return out;
}

// The groups of each figure in the order a SCATTER of the same rows takes them.
std::vector<std::vector<std::string>> scatterOrder(const std::string& proc) {
    const Drawn d = drawProgram(proc + "scatter x=X y=Y / group=G; run;");
    std::vector<std::vector<std::string>> out;
    for (const auto& f : d.figures) out.push_back(split(labels(f)));
    return out;
}

TEST(SummaryGroupOrder, GroupsTakeTheirTurnsInTheOrderAsked) {
    struct Order {
        std::string option;
        std::vector<std::string> groups;
    };
    const std::vector<std::string> dataOrders[] = {{"Zeta", "Alpha", "Mid"}, {"Alpha", "Mid", "Zeta"}};
    for (std::size_t at = 0; at < 2; ++at) {
        const char* proc = kProcedures[at];
        const std::vector<std::string>& data = dataOrders[at];
        ASSERT_EQ(scatterOrder(proc), std::vector<std::vector<std::string>>{data}) << proc;
        const Order orders[] = {
            {"", data},
            {" grouporder=data", data},
            {" grouporder=reversedata", {data.rbegin(), data.rend()}},
            {" grouporder=ascending", {"Alpha", "Mid", "Zeta"}},
            {" grouporder=descending", {"Zeta", "Mid", "Alpha"}},
        };
        for (const char* chart : kCharts)
            for (const Order& o : orders) {
                const std::string program = std::string(proc) + kLooks + chart + o.option + "; run;";
                const Drawn d = drawProgram(program);
                ASSERT_EQ(d.figures.size(), 1u) << program << "\n" << d.log;
                expectTurns(d.figures[0], o.groups, program);
            }
    }
}

// Each BY group's figure takes the order in which its own rows bring the groups: the second
// brings Alpha before Zeta although the data as a whole bring Zeta first.
TEST(SummaryGroupOrder, EachByGroupTakesTheOrderOfItsOwnRows) {
    for (const char* proc : kProcedures) {
        const auto orders = scatterOrder(std::string(proc) + "by B; ");
        ASSERT_EQ(orders.size(), 2u) << proc;
        if (std::string(proc).find("qvplot") != std::string::npos) {
            EXPECT_EQ(orders[0], (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));
            EXPECT_EQ(orders[1], (std::vector<std::string>{"Alpha", "Zeta", "Mid"}));
        }
        for (const char* chart : kCharts) {
            const std::string program = std::string(proc) + "by B; " + kLooks + chart + "; run;";
            const Drawn d = drawProgram(program);
            ASSERT_EQ(d.figures.size(), 2u) << program << "\n" << d.log;
            expectTurns(d.figures[0], orders[0], program);
            expectTurns(d.figures[1], orders[1], program);
        }
    }
}

// Panels drawn in an order of their own (SORT=DESCFORMAT: P2 before P1) bring the groups in the
// order of the panels drawn, as a SCATTER of the same rows takes them; rows of no panel (a blank
// class value without MISSING) bring none.
TEST(SummaryGroupOrder, PanelsSortedTheirOwnWayBringTheGroupsInTheirDrawnOrder) {
    const std::vector<std::string> drawn = {"Zeta", "Mid", "Alpha"};
    for (const char* data : {"summarygroups", "summarygroupsblank"}) {
        const std::string proc = std::string("proc qvpanel data=") + data + "; panelby P / sort=descformat; ";
        ASSERT_EQ(scatterOrder(proc), std::vector<std::vector<std::string>>{drawn}) << proc;
        for (const char* chart : kCharts) {
            const std::string program = proc + kLooks + chart + "; run;";
            const Drawn d = drawProgram(program);
            ASSERT_EQ(d.figures.size(), 1u) << program << "\n" << d.log;
            expectTurns(d.figures[0], drawn, program);
        }
    }
}

// An attribute map gives each group its own look whatever its place; the legend lists the
// groups in the data's order. The same colours given as STYLEATTRS lists in the data's order
// draw the same looks.
TEST(SummaryGroupOrder, AnAttributeMapAndTheListsInTheDataOrderAgree) {
    for (const char* proc : kProcedures) {
        const std::vector<std::string> data = scatterOrder(proc).at(0);
        for (const char* chart : kCharts) {
            // The map gives each group the colour of its turn in the data's order.
            std::string mapped = proc;
            mapped.replace(mapped.find("summarygroups"), 13, "summarygroups dattrmap=" +
                                                                 std::string(data[0] == "Zeta" ? "summarygroupsmap" : "summarygroupsmap2"));
            const std::string program = mapped + chart + " attrid=sg; run;";
            const Drawn d = drawProgram(program);
            ASSERT_EQ(d.figures.size(), 1u) << program << "\n" << d.log;
            expectTurns(d.figures[0], data, program);
            const std::string listed = std::string(proc) + kLooks + chart + "; run;";
            const Drawn l = drawProgram(listed);
            ASSERT_EQ(l.figures.size(), 1u) << listed << "\n" << l.log;
            expectTurns(l.figures[0], data, listed);
        }
    }
}

}  // namespace
