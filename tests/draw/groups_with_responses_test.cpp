// Plots with both GROUP= and COLORRESPONSE=, in both procedures: the colour of each mark follows
// the response, the groups keep their other looks (a scatter's marker symbols, a bubble's
// outline), a discrete legend naming the plot lists the groups and a continuous one shows the
// response's ramp; without legend statements the automatic legend is the ramp.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "minihost/output/draw/check/picture_check.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace draw = minihost::output::draw;

struct Seen {
    std::set<std::string> symbols;        // of the plot's markers
    std::set<uint32_t> markerColours;     // their colours (of the fill for filled markers)
    std::set<uint32_t> outlines;          // filled markers: their outlines
    std::vector<std::vector<std::pair<int, std::string>>> legends;  // per legend: (kind, label)
    std::vector<std::string> faults;
    std::string log;
};

Seen run(const std::string& program, const std::string& part) {
    Seen s;
    draw_tests::runTakingFigures("groups_responses", program, s.log, [&](const draw::Figure& f) {
        for (const draw::FigureOp& op : f.ops) {
            if (op.kind != draw::FigureOp::Marker || op.part.find(part) == std::string::npos || !op.marker.has()) continue;
            s.symbols.insert(op.marker->symbol);
            s.markerColours.insert(op.marker->filled ? op.marker->fill : op.marker->color);
            if (op.marker->filled) s.outlines.insert(op.marker->color);
        }
        for (const auto& legend : f.audit.legends) {
            std::vector<std::pair<int, std::string>> entries;
            for (const auto& e : legend.entries) entries.emplace_back(e.kind, e.label);
            s.legends.push_back(entries);
        }
        for (const draw::PictureFault& p : draw::pictureFaults(f))
            if (p.invariant.rfind("legend", 0) == 0) s.faults.push_back(p.text());
    });
    return s;
}

bool listsGroups(const std::vector<std::pair<int, std::string>>& entries) {
    std::set<std::string> labels;
    for (const auto& [kind, label] : entries)
        if (kind != draw::LegendEntry::Ramp && kind != draw::LegendEntry::Title) labels.insert(label);
    return labels == std::set<std::string>{"Alpha", "Beta", "Gamma"};
}

bool onlyRamp(const std::vector<std::pair<int, std::string>>& entries) {
    return !entries.empty() && std::all_of(entries.begin(), entries.end(), [](const auto& e) {
        return e.first == draw::LegendEntry::Ramp || e.first == draw::LegendEntry::Title;
    });
}

// Every plot statement taking both roles, in both procedures, with a KEYLEGEND and a
// GRADLEGEND naming it: one legend lists the three groups (and no ramp), the other is the ramp;
// marker plots draw their groups in three symbols and more colours than groups.
TEST(GroupsWithResponses, GroupsKeepTheirLegendAndLooks) {
    struct Case {
        const char* plot;
        const char* part;  // of its marks
        bool symbols;      // its markers show the groups by their symbols
        bool outlines;     // its filled markers show the groups by their outlines
    };
    const Case cases[] = {
        {"scatter x=X y=Y / group=G colorresponse=Z markerattrs=(size=12) name='s'", "SCATTERPLOT", true, false},
        {"scatter x=X y=Y / group=G colorresponse=Z filledoutlinedmarkers name='s'", "SCATTERPLOT", true, false},
        {"bubble x=X y=Y size=Z / group=G colorresponse=Z name='s'", "BUBBLEPLOT", false, true},
        {"series x=X y=Y / group=G colorresponse=Z name='s'", "SERIESPLOT", false, false},
        {"text x=X y=Y text=G / group=G colorresponse=Z name='s'", "TEXTPLOT", false, false},
        {"vbarparm category=X response=Y / group=G colorresponse=Z name='s'", "BARCHARTPARM", false, false},
        {"vbar X / response=Y group=G colorresponse=Z name='s'", "BARCHART", false, false},
        {"dot X / response=Y group=G colorresponse=Z name='s'", "", false, false},
        {"spline x=X y=Y / group=G colorresponse=Z name='s'", "SPLINEPLOT", false, false},
        {"highlow x=X high=Z low=Y / group=G colorresponse=Z name='s'", "HIGHLOWPLOT", false, false},
        {"vector x=X y=Y / group=G colorresponse=Z name='s'", "VECTORPLOT", false, false},
        {"hbar X / response=Y group=G colorresponse=Z name='s'", "BARCHART", false, false},
        {"hbarparm category=X response=Y / group=G colorresponse=Z name='s'", "BARCHARTPARM", false, false},
        {"vbarbasic X / response=Y group=G colorresponse=Z name='s'", "", false, false},
        {"polygon x=X y=Y id=G / group=G colorresponse=Z fill name='s'", "POLYGONPLOT", false, false},
    };
    const char* const heads[] = {"proc qvplot data=grouppts; ", "proc qvpanel data=grouppts; panelby P; "};
    for (const Case& c : cases)
        for (const char* head : heads) {
            const std::string program =
                std::string(head) + c.plot + "; keylegend 's' / title='Group'; gradlegend 's' / title='Z'; run;";
            SCOPED_TRACE(program);
            const Seen s = run(program, c.part);
            EXPECT_TRUE(s.faults.empty()) << ::testing::PrintToString(s.faults);
            ASSERT_EQ(s.legends.empty(), false) << s.log;
            std::size_t groups = 0, ramps = 0;
            for (const auto& legend : s.legends) {
                if (listsGroups(legend)) {
                    ++groups;
                    EXPECT_TRUE(std::none_of(legend.begin(), legend.end(), [](const auto& e) { return e.first == draw::LegendEntry::Ramp; }));
                }
                if (onlyRamp(legend)) ++ramps;
            }
            EXPECT_GE(groups, 1u) << ::testing::PrintToString(s.legends);
            EXPECT_GE(ramps, 1u) << ::testing::PrintToString(s.legends);
            if (c.symbols) {
                EXPECT_EQ(s.symbols.size(), 3u) << ::testing::PrintToString(s.symbols);
                EXPECT_GT(s.markerColours.size(), 3u);
            }
            if (c.outlines) {
                EXPECT_EQ(s.outlines.size(), 3u);
                EXPECT_GT(s.markerColours.size(), 3u);
            }
        }
}

// The same scatter without legend statements: the automatic legend is the ramp alone (the plot
// is known to the continuous legend only); with a KEYLEGEND alone, that legend lists the groups.
TEST(GroupsWithResponses, AutomaticLegendIsTheRamp) {
    for (const char* head : {"proc qvplot data=grouppts; ", "proc qvpanel data=grouppts; panelby P; "}) {
        const Seen automatic = run(std::string(head) + "scatter x=X y=Y / group=G colorresponse=Z; run;", "SCATTERPLOT");
        ASSERT_EQ(automatic.legends.size(), 1u) << automatic.log;
        EXPECT_TRUE(onlyRamp(automatic.legends[0])) << ::testing::PrintToString(automatic.legends);
        EXPECT_EQ(automatic.symbols.size(), 3u);
        const Seen keyed = run(std::string(head) + "scatter x=X y=Y / group=G colorresponse=Z name='s'; keylegend 's'; run;", "SCATTERPLOT");
        ASSERT_EQ(keyed.legends.size(), 1u) << keyed.log;
        EXPECT_TRUE(listsGroups(keyed.legends[0])) << ::testing::PrintToString(keyed.legends);
    }
}

}  // namespace
